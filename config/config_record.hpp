// The application's configuration record and package information, compiled in from
// app.json and package.json beside this file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/context.hpp"
#include "shell/core/result.hpp"

namespace brivane {

struct ConfigRecord {
  // Identity
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_executable_name;
  // Front end: a folder of local pages, relative to the configuration folder.
  std::string front_end_directory;
  std::optional<std::string> development_url;
  // Application settings
  std::optional<nlohmann::json> tray_icon;
  std::optional<std::string> content_security_policy;
  std::optional<std::string> development_content_security_policy;
  std::optional<nlohmann::json> custom_response_headers;
  std::string page_isolation;  // "plain" or "isolated"
  std::vector<std::string> capabilities;
  // Packaging
  std::vector<std::string> icons;
  std::string macos_minimum_system_version;
  // Plug-in settings, keyed by plug-in name.
  nlohmann::json plugins;

  // The settings of one plug-in, or null when the record has none for it.
  const nlohmann::json* plugin_settings(std::string_view plugin) const;
};

// The compiled-in texts.
std::string_view config_record_text();
std::string_view package_info_text();

// Strict readings of the two texts. Errors name what is wrong.
shell::Result<ConfigRecord> parse_config_record(std::string_view text);
shell::Result<shell::PackageInfo> parse_package_info(std::string_view text);

}  // namespace brivane
