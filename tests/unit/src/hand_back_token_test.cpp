/*
 * Checks that handing back a token loads the application's address with the token in its query and
 * then focuses the window, and that holds_token() recognises such addresses. A fake window records
 * each request as text, so address, order and count can be compared exactly. Requests made off the
 * main thread are queued, which is why the tests flush the dispatcher before reading the record;
 * those made inside run_sync() are read at once. The last test joins both halves by feeding the
 * addresses produced by one to the other.
 */
#include "src/hand_back_token.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/unit/support/fake_window.hpp"

namespace brivane {
namespace {

using ::testing::ElementsAre;

const std::string kOrigin = BRIVANE_TEST_ORIGIN_TEXT;

// Takes the token already encoded, so the expected text is written out by hand in the cases and
// does not pass through the encoder being tested.
std::string navigation_to(std::string_view encoded_token) {
  return "hand_back " + kOrigin + "/?desktopToken=" + std::string(encoded_token);
}

struct EncodingCase {
  std::string token;
  std::string encoded;
};

class HandBackEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(HandBackEncodingTest, NavigatesToTheEncodedTokenThenFocuses) {
  testing_support::FakeWindow fake;
  hand_back_token(fake.handle(), GetParam().token);
  fake.dispatcher->flush();
  EXPECT_THAT(fake.window.calls(), ElementsAre(navigation_to(GetParam().encoded), "focus"));
  EXPECT_TRUE(fake.window.all_on_main_thread());
}

// Encoding works byte by byte: letters, digits and - . _ ~ stay, the two UTF-8 bytes C3 A9 become
// %C3%A9, and a plus becomes %2B because a form reader would take a bare one for a space. The last
// token is built with an explicit length of 3, since its leading zero byte would otherwise end the
// string at once.
INSTANTIATE_TEST_SUITE_P(
    Tokens, HandBackEncodingTest,
    ::testing::Values(EncodingCase{"AZaz09-._~", "AZaz09-._~"}, EncodingCase{"a b", "a%20b"},
                      EncodingCase{"+", "%2B"}, EncodingCase{"/", "%2F"}, EncodingCase{"=", "%3D"},
                      EncodingCase{"%", "%25"}, EncodingCase{"\xC3\xA9", "%C3%A9"},
                      EncodingCase{"", ""}, EncodingCase{"a&b#c?d", "a%26b%23c%3Fd"},
                      EncodingCase{std::string("\0\x7F\xFF", 3), "%00%7F%FF"}));

TEST(HandBackTokenTest, OnTheMainThreadBothRequestsAreCarriedOutAtOnce) {
  testing_support::FakeWindow fake;
  std::vector<std::string> seen_before_returning;
  fake.dispatcher->run_sync([&] {
    hand_back_token(fake.handle(), "t");
    // Copied while still inside the main-thread task, so requests that had merely been queued
    // would be absent here.
    seen_before_returning = fake.window.calls();
  });
  EXPECT_THAT(seen_before_returning, ElementsAre(navigation_to("t"), "focus"));
}

TEST(HandBackTokenTest, TheSameTokenTwiceNavigatesTwice) {
  testing_support::FakeWindow fake;
  hand_back_token(fake.handle(), "same");
  hand_back_token(fake.handle(), "same");
  fake.dispatcher->flush();
  EXPECT_THAT(fake.window.calls(),
              ElementsAre(navigation_to("same"), "focus", navigation_to("same"), "focus"));
}

// Off the main thread the call must only queue: it returns while the main thread is
// busy, and what it queued runs later in the order made, from its own copy of the
// token.
TEST(HandBackTokenTest, OffTheMainThreadQueuesInOrderWithoutWaiting) {
  testing_support::FakeWindow fake;
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  // Keeps the main thread waiting until release is set, so that nothing queued after this task can
  // run in the meantime.
  fake.dispatcher->post([&] {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return release; });
  });

  std::string token = "first";
  hand_back_token(fake.handle(), token);
  token = "second";
  hand_back_token(fake.handle(), token);
  token.assign(64, 'x');  // the queued requests must not read the caller's text
  // Reached while the main thread is still held, which proves both calls returned without waiting
  // for it.
  EXPECT_TRUE(fake.window.calls().empty());

  {
    // The flag is set under the mutex so the waiting task cannot miss it between testing the
    // condition and going to sleep. This must come before flush(), as the queue cannot drain while
    // that task waits.
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  fake.dispatcher->flush();
  EXPECT_THAT(fake.window.calls(),
              ElementsAre(navigation_to("first"), "focus", navigation_to("second"), "focus"));
  EXPECT_TRUE(fake.window.all_on_main_thread());
}

TEST(HandBackTokenTest, AHandleToNoWindowDropsBothRequests) {
  hand_back_token(shell::WindowHandle(), "t");  // must neither crash nor block
  testing_support::FakeWindow fake;
  // The second kind of dead handle: it once had a window, which is detached on the main thread,
  // where window requests run.
  fake.dispatcher->run_sync([&] { fake.channel->detach(); });
  hand_back_token(fake.handle(), "t");
  fake.dispatcher->flush();
  EXPECT_TRUE(fake.window.calls().empty());
}

// The query is split into pairs and the decoded name must match whole and in the same case: %54 is
// T, so desktop%54oken counts, while xdesktopToken and desktoptoken do not. The value plays no
// part, and text that does not parse as an address holds no token.
TEST(HoldsTokenTest, AnAddressHoldsATokenWhenItsQueryHasADesktopTokenPair) {
  const struct {
    const char* address;
    bool holds;
  } cases[] = {
      {"https://app.brivane.com/?desktopToken=t", true},
      {"https://app.brivane.com/?desktopToken=", true},  // the empty token too
      {"https://app.brivane.com/home?a=1&desktopToken=t%20u#x", true},
      {"https://app.brivane.com/?desktop%54oken=t", true},  // named as a form reads it
      {"https://app.brivane.com/", false},
      {"https://app.brivane.com/?desktoptoken=t", false},
      {"https://app.brivane.com/?xdesktopToken=t", false},
      {"https://app.brivane.com/#desktopToken=t", false},  // a fragment is never sent
      {"https://app.brivane.com/desktopToken=t", false},
      {"not an address ?desktopToken=t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holds_token(c.address), c.holds) << c.address;
}

TEST(HoldsTokenTest, EveryHandBackAddressHoldsItsToken) {
  testing_support::FakeWindow fake;
  for (const char* token : {"t", "", "a b+c/é"}) {
    hand_back_token(fake.handle(), token);
  }
  fake.dispatcher->flush();
  int navigations = 0;
  for (const auto& call : fake.window.calls()) {
    if (call.rfind("hand_back ", 0) != 0) continue;
    ++navigations;
    // sizeof counts the literal's closing zero byte, so subtracting 1 gives 10, the length of the
    // prefix, and leaves the bare address.
    EXPECT_TRUE(holds_token(call.substr(sizeof "hand_back " - 1))) << call;
  }
  // Without this count the loop would also pass if no navigation had been recorded at all.
  EXPECT_EQ(navigations, 3);
}

}  // namespace
}  // namespace brivane
