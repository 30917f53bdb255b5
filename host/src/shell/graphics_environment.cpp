/*
 * Sets two environment variables where the user has not, remembers which ones it set, and unsets
 * just those for launched programs.
 */
#include "shell/graphics_environment.hpp"

#include <array>

namespace tolvane::shell {
namespace {

struct Choice {
  const char* name;
  const char* value;
  // True only when g_setenv succeeded here; a variable already present, even if empty, leaves it
  // false.
  bool set_here;
};

std::array<Choice, 2> choices{{
    {"GDK_GL", "disable", false},                    // GDK's GL support
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1", false},  // WebKit's GL buffer sharing
}};

}  // namespace

void choose_graphics_environment() {
  for (Choice& choice : choices)
    if (!g_getenv(choice.name)) choice.set_here = g_setenv(choice.name, choice.value, FALSE);
}

void restore_launch_environment(GAppLaunchContext* context) {
  for (const Choice& choice : choices)
    if (choice.set_here) g_app_launch_context_unsetenv(context, choice.name);
}

}  // namespace tolvane::shell
