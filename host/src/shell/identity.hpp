#pragma once
// The application's identity, fixed at build time. The version comes from
// the CMake project, the one place it is written.
#include "common/i18n.hpp"

namespace tolvane::shell {

struct Identity {
  static constexpr const char* kProductName = "Tolvane";
  static constexpr const char* kVersion = TOLVANE_VERSION;
  static constexpr int kVersionMajor = TOLVANE_VERSION_MAJOR;
  static constexpr int kVersionMinor = TOLVANE_VERSION_MINOR;
  static constexpr int kVersionPatch = TOLVANE_VERSION_PATCH;
  static constexpr const char* kIdentifier = "com.tolvane.app";
  static constexpr const char* kDescription = N_("Tolvane, a tiny code and Markdown editor");
  static constexpr const char* kLicense =
      N_("Tolvane is released under the MIT License.\n\n"
         "It may be used, copied, changed and shared freely, and comes with absolutely no warranty.");
};

}  // namespace tolvane::shell
