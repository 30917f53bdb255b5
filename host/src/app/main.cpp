// Tolvane: a tiny code and Markdown editor.
#include <cstring>
#include <vector>

#include "shell/application.hpp"

int main(int argc, char** argv) {
  tolvane::shell::Options options;
  // --automation lets WebKitWebDriver drive the window; never on by default.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
      options.automation = true;
      continue;
    }
    // Tests of the second launch keep single-instance behaviour under automation.
    if (i > 0 && std::strcmp(argv[i], "--automation-unique") == 0) {
      options.automation_unique = true;
      continue;
    }
    args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  tolvane::shell::Application app(options);
  return app.run(static_cast<int>(args.size() - 1), args.data());
}
