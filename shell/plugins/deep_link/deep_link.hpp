// Links of the application's own URL schemes: the schemes come from the plug-in's
// settings; the links the desktop hands over are kept (the last batch) and announced
// as the event kNewUrlEvent with a JSON array of the links as payload.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/launcher.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"

namespace shell::plugins {

inline constexpr char kNewUrlEvent[] = "deep-link://new-url";

class DeepLink final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  Result<void> initialize(App& app, const nlohmann::json* settings) override;
  void on_open_urls(App& app, const std::vector<std::string>& urls) override;
  void add_commands(CommandTable& table) override;

  const std::vector<std::string>& schemes() const { return schemes_; }

  // Checks, through the backend's launcher, that the desktop sends this application's
  // schemes to it. On Linux the installed desktop entry declares them; this reports an
  // error where it does not, and changes no setting of the user's.
  Result<void> register_all() const;

  // A copy of the last batch of links (their serializations), or nothing before the
  // first delivery.
  std::optional<std::vector<std::string>> get_current() const;

  // A batch arrives: raise the event (listeners run now, on this thread), then keep
  // the batch as the current links. Texts that are not URLs are dropped.
  void deliver(App& app, const std::vector<std::string>& urls);

 private:
  std::string application_id_;
  Launcher* launcher_ = nullptr;  // the application's, from initialize
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;  // guarded by mutex_
};

// The event payload for a batch: a JSON array of strings without whitespace.
std::string new_url_payload(const std::vector<std::string>& links);

}  // namespace shell::plugins
