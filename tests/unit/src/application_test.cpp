/*
 * Drives setup_application into two failures with a FakeApp. When the window is refused, its error
 * must come back before any thread or deep-link work has begun. When a window is there but the
 * receiver thread cannot be created, the process must end with a message.
 */
#include "src/application.hpp"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "shell/core/builder.hpp"
#include "shell/plugins/deep_link/deep_link.hpp"
#include "tests/unit/support/fake_app.hpp"
#include "tests/unit/support/no_new_thread.hpp"

namespace brivane {
namespace {

using testing_support::FakeApp;

// Linux lists one directory per thread under /proc/self/task; the dot entries are skipped. If the
// directory cannot be opened the count is 0, which the caller's assertion catches.
std::size_t thread_count() {
  std::size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

TEST(SetupApplication, WhenTheMainWindowCannotBeBuiltItReturnsThatErrorAndStartsNothingElse) {
  FakeApp app;  // refuses every window
  app.add(std::make_unique<shell::plugins::DeepLink>());
  const std::size_t threads = thread_count();
  ASSERT_GT(threads, 0u);

  const auto result = setup_application(app);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "no windows here");
  EXPECT_EQ(app.windows_asked, 1);
  // No receiver thread, and no deep-link intake: it would have looked up its plug-in.
  EXPECT_EQ(thread_count(), threads);
  EXPECT_THAT(app.plugins_asked, testing::IsEmpty());
}

TEST(SetupApplicationDeathTest, AReceiverThreadThatCannotStartIsFatal) {
  if (!testing_support::kCanCapAddressSpace) GTEST_SKIP() << "not under a sanitizer";
  // The threadsafe style runs the test binary afresh for the child. The address space cap is set
  // inside the death statement, so it never touches this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeApp app;
  app.add(std::make_unique<shell::plugins::DeepLink>());
  // An empty handle is enough to get past the window step and on to the thread.
  app.window = shell::WindowHandle();
  EXPECT_DEATH(
      {
        testing_support::cap_address_space_below_a_thread_stack();
        (void)setup_application(app);
      },
      "^failed to spawn thread: Resource temporarily unavailable\n$");
}

}  // namespace
}  // namespace brivane
