#include "shell/core/window_handle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/unit/support/fake_window.hpp"

namespace shell {
namespace {

using testing_support::FakeWindow;

url::Url must_parse(const char* text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return *parsed;
}

TEST(WindowHandle, RequestsFromOtherThreadsRunOnTheMainThreadInOrder) {
  FakeWindow fake;
  const WindowHandle handle = fake.handle();
  std::vector<std::string> expected;
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      const std::string target = "http://127.0.0.1/" + std::to_string(i);
      // Hand-back loads keep their place among the others.
      if (i % 2 == 0) {
        handle.navigate(must_parse(target.c_str()));
      } else {
        handle.hand_back(must_parse(target.c_str()));
      }
      handle.focus();
    }
  });
  worker.join();
  for (int i = 0; i < 200; ++i) {
    expected.push_back((i % 2 == 0 ? "navigate http://127.0.0.1/" : "hand_back http://127.0.0.1/") +
                       std::to_string(i));
    expected.push_back("focus");
  }
  fake.dispatcher->flush();
  EXPECT_EQ(fake.window.calls(), expected);
  EXPECT_TRUE(fake.window.all_on_main_thread());
}

TEST(WindowHandle, RequestsOnTheMainThreadRunAtOnce) {
  FakeWindow fake;
  const WindowHandle handle = fake.handle();
  std::vector<std::string> during;
  fake.dispatcher->run_sync([&] {
    handle.navigate(must_parse("http://127.0.0.1/now"));
    during = fake.window.calls();  // already carried out, before returning to the loop
  });
  EXPECT_EQ(during, (std::vector<std::string>{"navigate http://127.0.0.1/now"}));
}

TEST(WindowHandle, CopiesShareTheWindowAndOutliveIt) {
  auto fake = std::make_unique<FakeWindow>();
  const WindowHandle first = fake->handle();
  const WindowHandle copy = first;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.label(), "main");
  copy.focus();
  fake->dispatcher->flush();
  EXPECT_EQ(fake->window.calls(), (std::vector<std::string>{"focus"}));

  // Once the window is gone nothing reaches it; the request is simply dropped.
  fake->dispatcher->run_sync([&] { fake->channel->detach(); });
  copy.navigate(must_parse("http://127.0.0.1/late"));
  fake->dispatcher->flush();
  EXPECT_EQ(fake->window.calls(), (std::vector<std::string>{"focus"}));
}

TEST(WindowHandle, AnEmptyHandleDropsEverything) {
  const WindowHandle none;
  none.navigate(must_parse("http://127.0.0.1/"));
  none.focus();
  EXPECT_EQ(none.label(), "");
}

}  // namespace
}  // namespace shell
