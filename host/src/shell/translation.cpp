/*
 * Finds the gettext catalogues relative to the running executable, and copies out GLib's language
 * list.
 */
#include "shell/translation.hpp"

#include <clocale>

namespace tolvane::shell {

void set_up_translations() {
  std::setlocale(LC_ALL, "");
  g_autofree gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  g_autofree gchar* dir = self ? g_path_get_dirname(self) : nullptr;
  g_autofree gchar* beside = dir ? g_build_filename(dir, "locale", nullptr) : nullptr;
  g_autofree gchar* installed = dir ? g_build_filename(dir, TOLVANE_INSTALLED_LOCALE, nullptr) : nullptr;
  // When the executable's link cannot be read, both paths are null and gettext keeps its default
  // folder.
  const gchar* folder = beside && g_file_test(beside, G_FILE_TEST_IS_DIR) ? beside : installed;
  if (folder) bindtextdomain("tolvane", folder);
  // GTK takes only UTF-8 text, whatever charset the locale names.
  bind_textdomain_codeset("tolvane", "UTF-8");
  textdomain("tolvane");
}

std::vector<std::string> user_languages() {
  std::vector<std::string> names;
  // GLib owns this null-terminated array, so the names are copied.
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  return names;
}

}  // namespace tolvane::shell
