#include "shell/font_families.hpp"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <array>
#include <string_view>

namespace tolvane::shell {
namespace {

// The names WebKit takes whatever fontconfig matches for them.
bool is_generic(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kGeneric{
      "sans", "sans-serif", "serif", "monospace", "fantasy", "cursive", "-webkit-system-font", "-webkit-system-ui"};
  for (std::string_view g : kGeneric)
    if (name.size() == g.size() && strncasecmp(name.data(), g.data(), g.size()) == 0) return true;
  return false;
}

// The steps WebKit takes for one family (configuration, then the best
// match), and its test of the match: the family the configuration put first,
// or one bound strongly. Weight, slant and size are the page's usual ones;
// they never decide whether a family is there.
bool takes(const std::string& name) {
  if (is_generic(name)) return true;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return true;
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, 13.0);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // Unsure answers keep the family: one kept needlessly costs time only.
  bool taken = true;
  FcChar8* configured = nullptr;
  FcResult result = FcResultNoMatch;
  FcPattern* match = nullptr;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &configured) == FcResultMatch &&
      (match = FcFontMatch(nullptr, pattern, &result)) != nullptr) {
    taken = false;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; !taken && FcPatternGetWithBinding(match, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
      taken = binding == FcValueBindingStrong ||
              (value.type == FcTypeString &&
               strcasecmp(reinterpret_cast<const char*>(value.u.s), reinterpret_cast<const char*>(configured)) == 0);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return taken;
}

}  // namespace

std::vector<std::string> families_web_view_takes(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  // Without a font configuration nothing can be said: every name stays.
  if (!FcInit()) return names;
  for (const std::string& name : names)
    if (takes(name)) out.push_back(name);
  return out;
}

}  // namespace tolvane::shell
