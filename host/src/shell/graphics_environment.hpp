#pragma once
// Starting without the GL driver. Nothing in this program draws with GL:
// the web view composites without it. Yet GTK 3 loads the driver while it
// opens the display (to pick its visuals), and WebKit sets up GL buffer
// sharing before it launches the page's process; with a software driver
// that is a few hundred milliseconds of every start spent before the page
// can load, and a shader cache written on the first start. Both toolkits
// take this choice only from the environment. A choice the user made there
// wins, and programs we launch get the environment we were given.
#include <gio/gio.h>

namespace tolvane::shell {

// First thing, before any thread exists and before the display is opened.
void choose_graphics_environment();
// Takes what choose_graphics_environment added out of a launched program's environment.
void restore_launch_environment(GAppLaunchContext* context);

}  // namespace tolvane::shell
