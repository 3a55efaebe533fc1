#include "shell/core/builder.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/unit/support/fake_launcher.hpp"

namespace shell {
namespace {

// An application with nothing in it: the hook under test only needs something to
// be handed.
class EmptyApp final : public App {
 public:
  const Context& context() const override { return context_; }
  EventBus& events() override { return events_; }
  Plugin* plugin(std::string_view) const override { return nullptr; }
  std::shared_ptr<MainDispatcher> dispatcher() const override { return nullptr; }
  Launcher& launcher() override { return launcher_; }
  Result<WindowHandle> create_window(const WindowDescription&) override {
    return Error{"the system refused to create the window"};
  }
  void exit() override {}
  void tell_user(const std::string&) override {}

 private:
  Context context_;
  EventBus events_;
  testing_support::FakeLauncher launcher_;
};

TEST(RunSetupHook, ASucceedingHookRunsOnceAndReturns) {
  EmptyApp app;
  int runs = 0;
  const App* handed = nullptr;
  run_setup_hook(
      [&](App& given) {
        ++runs;
        handed = &given;
        return success();
      },
      app);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(handed, &app);
}

TEST(RunSetupHookDeathTest, AFailingHookEndsTheProcessWithItsReason) {
  EmptyApp app;
  const SetupHook hook = [](App& a) -> Result<void> {
    auto window = a.create_window(WindowDescription{});
    if (!window) return window.error();
    return success();
  };
  // A fatal error: the message alone on standard error, then an abort.
  EXPECT_EXIT(run_setup_hook(hook, app), testing::KilledBySignal(SIGABRT),
              "^Failed to setup app: the system refused to create the window\n$");
}

}  // namespace
}  // namespace shell
