// What the shell needs from the application's compiled-in context. The application
// builds one at start; it is read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/semver.hpp"

namespace shell {

class PageSet;       // shell/core/page_set.hpp
class PermissionSet; // shell/core/permissions.hpp

struct PackageInfo {
  std::string name;          // shown in the menu and the About dialog
  Version version;
  std::string authors;
  std::string description;
  std::string package_name;  // the distribution package's name
};

struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // straight alpha, 4 bytes a pixel
};

struct Context {
  std::string product_name;
  // A lower-case word the shell makes the page channel's names from (page_channel::Names).
  std::string channel_name;
  // The scheme the local pages are served under.
  std::string local_scheme;
  std::string identifier;           // reverse-domain application id
  PackageInfo package;
  nlohmann::json plugin_settings;   // keyed by plug-in name
  Icon default_window_icon;
  std::shared_ptr<const PageSet> pages;
  std::shared_ptr<const PermissionSet> permissions;
  // A running download is written into a hidden folder of the download folder whose
  // name starts with this, so that a failed one leaves nothing under its own name.
  std::string download_workspace_prefix;
};

}  // namespace shell
