#include "shell/core/window_handle.hpp"

#include <gtest/gtest.h>

#include <memory>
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
  // Two threads at once: each one's requests keep their order, whatever the
  // interleaving between them; hand-back loads keep their place among the others.
  const auto make = [&](const std::string& prefix, bool focus) {
    return std::thread([&handle, prefix, focus] {
      for (int i = 0; i < 200; ++i) {
        const std::string target = "http://127.0.0.1/" + prefix + std::to_string(i);
        if (focus || i % 2 == 0) {
          handle.navigate(must_parse(target.c_str()));
        } else {
          handle.hand_back(must_parse(target.c_str()));
        }
        if (focus) handle.focus();
      }
    });
  };
  std::thread first = make("a/", true);
  std::thread second = make("b/", false);
  first.join();
  second.join();
  std::vector<std::string> expected_first;
  std::vector<std::string> expected_second;
  for (int i = 0; i < 200; ++i) {
    expected_first.push_back("navigate http://127.0.0.1/a/" + std::to_string(i));
    expected_first.push_back("focus");
    expected_second.push_back((i % 2 == 0 ? "navigate" : "hand_back") +
                              std::string(" http://127.0.0.1/b/") + std::to_string(i));
  }
  fake.dispatcher->flush();
  std::vector<std::string> got_first;
  std::vector<std::string> got_second;
  for (const std::string& call : fake.window.calls()) {
    (call.find("/b/") != std::string::npos ? got_second : got_first).push_back(call);
  }
  EXPECT_EQ(got_first, expected_first);
  EXPECT_EQ(got_second, expected_second);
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
  // Both reach the one window, in the order the requests were made.
  first.navigate(must_parse("http://127.0.0.1/first"));
  copy.focus();
  first.focus();
  fake->dispatcher->flush();
  const std::vector<std::string> before = {"navigate http://127.0.0.1/first", "focus", "focus"};
  EXPECT_EQ(fake->window.calls(), before);

  // Once the window is gone nothing reaches it; the request is simply dropped.
  fake->dispatcher->run_sync([&] { fake->channel->detach(); });
  copy.navigate(must_parse("http://127.0.0.1/late"));
  first.focus();
  fake->dispatcher->flush();
  EXPECT_EQ(fake->window.calls(), before);

  // The handles outlive the window and whoever made it: requests are still dropped
  // quietly (a sanitizer build would see a use after free).
  const std::shared_ptr<testing_support::ThreadDispatcher> dispatcher = fake->dispatcher;
  fake.reset();
  copy.navigate(must_parse("http://127.0.0.1/later"));
  first.focus();
  dispatcher->flush();
  EXPECT_EQ(copy.label(), "main");
  EXPECT_EQ(first.label(), "main");
}

TEST(WindowHandle, AnEmptyHandleDropsEverything) {
  const WindowHandle none;
  none.navigate(must_parse("http://127.0.0.1/"));
  none.focus();
  EXPECT_EQ(none.label(), "");
}

}  // namespace
}  // namespace shell
