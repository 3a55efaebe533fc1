// A shell::App without a backend: plug-ins, events, a context and a launcher that only
// takes notes, and windows that are refused unless a test hands one in. It notes which
// plug-ins were looked up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/app.hpp"
#include "shell/core/plugin.hpp"
#include "tests/unit/support/fake_launcher.hpp"

namespace testing_support {

class FakeApp final : public shell::App {
 public:
  void add(std::unique_ptr<shell::Plugin> plugin) { plugins_.add(std::move(plugin)); }

  shell::Context& mutable_context() { return context_; }
  const shell::Context& context() const override { return context_; }
  shell::EventBus& events() override { return events_; }
  shell::Plugin* plugin(std::string_view name) const override {
    plugins_asked.emplace_back(name);
    return plugins_.find(name);
  }
  std::shared_ptr<shell::MainDispatcher> dispatcher() const override { return nullptr; }
  shell::Launcher& launcher() override { return fake_launcher; }
  shell::Result<shell::WindowHandle> create_window(const shell::WindowDescription&) override {
    ++windows_asked;
    if (window) return *window;
    return shell::Error{"no windows here"};
  }
  void exit() override {}
  void tell_user(const std::string& notice) override { told.push_back(notice); }

  std::optional<shell::WindowHandle> window;  // what create_window answers, if set
  int windows_asked = 0;
  std::vector<std::string> told;  // every notice, in order
  FakeLauncher fake_launcher;
  mutable std::vector<std::string> plugins_asked;

 private:
  shell::Context context_;
  shell::EventBus events_;
  shell::PluginList plugins_;
};

}  // namespace testing_support
