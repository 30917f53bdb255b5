#pragma once
// The user's language for the host's own texts (gettext, domain "tolvane")
// and for the page's, which looks its strings up in the languages named here.
#include <glib/gi18n.h>

#include <string>
#include <vector>

namespace tolvane::shell {

// Binds the catalogues: those of the build tree beside the program when it
// runs from there, else the installed ones. Call before the first _().
void set_up_translations();

// The languages the user reads, most wanted first, as GLib reads them from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8", "de_DE", "de", "C").
std::vector<std::string> user_languages();

}  // namespace tolvane::shell
