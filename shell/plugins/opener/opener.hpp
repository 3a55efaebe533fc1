// Opens URLs and files with the user's default application for them, through the
// backend's launcher (App::launcher()).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/core/launcher.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"

namespace shell::plugins {

class Opener final : public Plugin {
 public:
  using Done = Launcher::Done;

  std::string_view name() const override { return "opener"; }
  Result<void> initialize(App& app, const nlohmann::json* settings) override;
  std::vector<std::string> page_scripts(const page_channel::Names& channel) const override;
  void add_commands(CommandTable& table) override;

  // Asks the desktop to open `target` with its default handler, without waiting.
  // `done` (may be empty) runs on the main thread with the outcome, which also goes
  // to the diagnostics (without the target).
  void open_url(const std::string& target, Done done = {});

  // Shows `path` selected in the file manager (or opens its folder where the file
  // manager offers no selection), without waiting; `done` as for open_url.
  void reveal_item_in_dir(const std::string& path, Done done = {});

 private:
  Launcher* launcher_ = nullptr;  // the application's, from initialize
};

}  // namespace shell::plugins
