// The desktop's services for links and files, through GIO: the default application
// for a URI (the desktop entries and mimeapps.list), the freedesktop file manager
// interface on the session bus, and the scheme handlers the desktop entries declare.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/launcher.hpp"

namespace shell::gtk {

class GioLauncher final : public Launcher {
 public:
  void open_uri(const std::string& uri, Done done) override;
  // Asks the file manager on the session bus to select the file, and opens the folder
  // with its default application when no file manager answers in time.
  void reveal_file(const std::string& path, Done done) override;
  // The desktop entry named after the application id is the default for the scheme.
  bool handles_scheme(std::string_view scheme, std::string_view application_id) override;
};

}  // namespace shell::gtk
