// Opens URLs and files with the user's default application for them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"

namespace shell::plugins {

class Opener final : public Plugin {
 public:
  using Done = std::function<void(Result<void>)>;
  // Hands a URI to the desktop; the default asks GIO for the default application.
  using Launcher = std::function<void(const std::string& uri, Done done)>;

  Opener();
  explicit Opener(Launcher launcher) : launch_(std::move(launcher)) {}

  std::string_view name() const override { return "opener"; }
  std::vector<std::string> page_scripts(const page_channel::Names& channel) const override;
  void add_commands(CommandTable& table) override;

  // Asks the desktop to open `target` with its default handler, without waiting.
  // `done` (may be empty) runs on the main thread with the outcome.
  void open_url(const std::string& target, Done done = {});

  // Shows `path` selected in the file manager (or opens its folder where the file
  // manager offers no selection).
  void reveal_item_in_dir(const std::string& path, Done done = {});

 private:
  Launcher launch_;
};

}  // namespace shell::plugins
