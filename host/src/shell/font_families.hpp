#pragma once
// Which font families the web view would take. WebKit on Linux looks every
// family of a font-family list up in fontconfig, for each size and weight a
// page shows, until one is installed; the style sheet names families for
// every desktop, so most of those lookups find nothing, and together they
// cost tens of milliseconds before the page's first frame. The page asks
// once which of its families are there and keeps only those.
#include <string>
#include <vector>

namespace tolvane::shell {

// The families among names that the web view's font matching accepts, in
// their order: installed ones, those the font configuration binds strongly
// to an installed one, and the generic families.
std::vector<std::string> families_web_view_takes(const std::vector<std::string>& names);

}  // namespace tolvane::shell
