/*
 * Follows deep links from the plug-in to the window. A payload is a JSON array of URLs;
 * handle_deep_link_payload turns a token in a link of the application's scheme into a hand_back
 * load and a focus request, which FakeWindow records as text. Further tests cover
 * install_deep_link_intake, which takes up links delivered before it ran, listens for later ones
 * and reports whether the desktop sends the schemes here, and the plug-in's own order of work and
 * settings.
 */
#include "src/deep_link_intake.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/deep_link/deep_link.hpp"
#include "tests/unit/support/fake_app.hpp"
#include "tests/unit/support/fake_window.hpp"
#include "tests/unit/support/recorded_diagnostics.hpp"

namespace brivane {
namespace {

using namespace std::string_view_literals;
using testing_support::FakeApp;
using testing_support::FakeWindow;

// The start of a recorded hand_back call; the encoded token follows it directly.
const std::string kHandBack =
    std::string("hand_back ") + BRIVANE_TEST_ORIGIN_TEXT + "/?desktopToken=";

// What the window was asked to do for one delivery made on the main thread.
std::vector<std::string> deliver(std::string_view payload) {
  // On the main thread the handle carries requests out at once, so the calls can be read without a
  // flush.
  FakeWindow fake;
  fake.dispatcher->run_sync([&] { handle_deep_link_payload(fake.handle(), payload); });
  return fake.window.calls();
}

// Takes tokens already percent-encoded and gives two calls for each, in order: the load, then the
// focus.
std::vector<std::string> handed_back(std::initializer_list<std::string> tokens) {
  std::vector<std::string> calls;
  for (const auto& t : tokens) {
    calls.push_back(kHandBack + t);
    calls.push_back("focus");
  }
  return calls;
}

// The payload is a string_view so that the rows with the sv suffix keep their NUL bytes; a plain C
// string would end at the first one.
struct LinkCase {
  const char* what;
  std::string_view payload;
  std::vector<std::string> expected;
};

TEST(DeepLinkPayload, HandsBackTheFirstTokenOfEachLinkOfOurScheme) {
  // Bad input and foreign input are treated differently. An element that is no string or no URL
  // discards the whole batch, even the good link before it, while a valid URL such as "x:y" is
  // passed over and its neighbours still count. Tokens are decoded and encoded again: "a+b%2Bc" is
  // read as "a b+c" and sent on as "a%20b%2Bc". An empty token is still handed back, unlike a
  // missing one.
  const LinkCase cases[] = {
      {"plain", R"(["brivane://auth?token=abc"])", handed_back({"abc"})},
      {"scheme in capitals", R"(["BRIVANE://auth?token=abc"])", handed_back({"abc"})},
      {"no query", R"(["brivane://auth"])", {}},
      {"token only in the fragment", R"(["brivane://auth#token=abc"])", {}},
      {"percent-escaped name", R"(["brivane://auth?%74oken=abc"])", handed_back({"abc"})},
      {"name differing in case", R"(["brivane://auth?Token=abc"])", {}},
      {"bare name", R"(["brivane://auth?token"])", handed_back({""})},
      {"name and equals only", R"(["brivane://auth?token="])", handed_back({""})},
      {"plus is a space, %2B a plus", R"(["brivane://auth?token=a+b%2Bc"])",
       handed_back({"a%20b%2Bc"})},
      {"first of two tokens", R"(["brivane://auth?token=one&token=two"])", handed_back({"one"})},
      {"empty pieces are skipped", R"(["brivane://auth?&&x=1&&token=t&"])", handed_back({"t"})},
      {"another scheme", R"(["https://auth?token=abc"])", {}},
      {"three links, the second with a token",
       R"(["brivane://a", "brivane://b?token=mid", "brivane://c?x=1"])", handed_back({"mid"})},
      {"two tokens in one batch, in order", R"(["brivane://a?token=1","brivane://b?token=2"])",
       handed_back({"1", "2"})},
      {"whitespace around and between tokens", " [ \"brivane://a?token=w\" ,\n\t\"x:y\" ] ",
       handed_back({"w"})},
      {"one string that is not a URL spoils the batch",
       R"(["brivane://a?token=1", "not a url"])",
       {}},
      {"a non-string element spoils the batch", R"(["brivane://a?token=1", 7])", {}},
      {"text after the closing bracket", R"(["brivane://a?token=1"] x)", {}},
      {"two arrays", R"(["brivane://a?token=1"]["brivane://b?token=2"])", {}},
      {"not an array: string", R"("brivane://a?token=1")", {}},
      {"not an array: object", R"({"url": "brivane://a?token=1"})", {}},
      {"not JSON", "brivane://a?token=1", {}},
      {"truncated", R"(["brivane://a?token=1")", {}},
      {"empty payload", "", {}},
      {"empty array", "[]", {}},
      {"invalid UTF-8 inside the string", "[\"brivane://a?token=\xff\"]", {}},
      {"text after a NUL after the closing bracket", "[\"brivane://a?token=1\"]\0 x"sv, {}},
      {"a NUL after the closing bracket", "[\"brivane://a?token=1\"]\0"sv, {}},
      {"a raw NUL inside the string", "[\"brivane://a?token=1\0\"]"sv, {}},
      {"an escaped NUL is a character of the token", R"(["brivane://a?token=1\u0000z"])",
       handed_back({"1%00z"})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deliver(c.payload), c.expected) << c.what;
  }
}

TEST(DeepLinkIntake, TheLastBatchBeforeInstallationIsHandledOnceThenEveryLaterOne) {
  FakeApp app;
  app.add(std::make_unique<shell::plugins::DeepLink>());
  // A borrowed pointer: the app took ownership of the plug-in in add.
  auto* plugin = app.plugin_as<shell::plugins::DeepLink>("deep-link");
  FakeWindow fake;
  // With nobody listening yet, the plug-in keeps just its latest batch, so "before" replaces
  // "early". Installation handles that one, and "after" arrives through the event. Expecting
  // exactly two hand-backs also shows that "before" is not handled a second time.
  fake.dispatcher->run_sync([&] {
    plugin->deliver(app, {"brivane://a?token=early"});
    plugin->deliver(app, {"brivane://a?token=before"});
    install_deep_link_intake(app, fake.handle());
    plugin->deliver(app, {"brivane://a?token=after"});
  });
  EXPECT_EQ(fake.window.calls(), handed_back({"before", "after"}));
  EXPECT_EQ(plugin->get_current(), std::vector<std::string>{"brivane://a?token=after"});
}

TEST(DeepLinkIntake, AnEventRaisedByAnyoneReachesTheHandler) {
  FakeApp app;
  app.add(std::make_unique<shell::plugins::DeepLink>());
  FakeWindow fake;
  // No link has been delivered at this point, so installation itself must ask nothing of the
  // window.
  fake.dispatcher->run_sync([&] { install_deep_link_intake(app, fake.handle()); });
  // As a local page's emit does it: from another thread, with the same payload form.
  app.events().emit(shell::plugins::kNewUrlEvent, R"(["brivane://x?token=t"])");
  // The event was raised off the main thread, so the window requests are queued and need the flush
  // before they can be seen.
  fake.dispatcher->flush();
  EXPECT_EQ(fake.window.calls(), handed_back({"t"}));
}

TEST(DeepLinkPlugin, RaisesTheEventBeforeReplacingTheCurrentLinks) {
  FakeApp app;
  app.add(std::make_unique<shell::plugins::DeepLink>());
  auto* plugin = app.plugin_as<shell::plugins::DeepLink>("deep-link");
  EXPECT_EQ(plugin->get_current(), std::nullopt);
  std::vector<std::string> payloads;
  std::optional<std::vector<std::string>> current_during;
  // The listener reads the plug-in's current links while the event is being raised. It must still
  // find the old value, here nullopt; the new batch shows after deliver returns.
  app.events().listen(shell::plugins::kNewUrlEvent, [&](const std::string& payload) {
    payloads.push_back(payload);
    current_during = plugin->get_current();
  });
  // The plug-in tidies the batch before raising the event: the scheme is put in lower case and the
  // text that is no URL is dropped. One stray argument therefore does not spoil the batch here, as
  // it would in a raw payload.
  plugin->deliver(app, {"BRIVANE://auth?token=a", "brivane:x", "not a url"});
  EXPECT_EQ(payloads, (std::vector<std::string>{R"(["brivane://auth?token=a","brivane:x"])"}));
  EXPECT_EQ(current_during, std::nullopt);
  EXPECT_EQ(plugin->get_current(),
            (std::vector<std::string>{"brivane://auth?token=a", "brivane:x"}));
}

TEST(DeepLinkIntake, ReportsWhetherTheDesktopSendsEachSchemeHere) {
  struct Case {
    const char* what;
    std::vector<std::string> schemes;
    std::set<std::string> sent_here;
    std::string diagnostic;
  };
  // With no schemes configured there is none to be missing, so that row expects the same message
  // as full success.
  const Case cases[] = {
      {"every scheme sent here",
       {"brivane", "brivane-beta"},
       {"brivane", "brivane-beta"},
       "deep links: the desktop sends the application's links to it"},
      {"one sent elsewhere",
       {"brivane", "brivane-beta"},
       {"brivane"},
       "deep links: links of the scheme \"brivane-beta\" are not sent to com.example.app"},
      {"no schemes", {}, {}, "deep links: the desktop sends the application's links to it"},
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.mutable_context().identifier = "com.example.app";
    // The fake launcher names this handler for the schemes in sent_here; it equals the
    // application's identifier, so those schemes count as sent here.
    app.fake_launcher.handler = "com.example.app";
    app.fake_launcher.handled = c.sent_here;
    auto plugin = std::make_unique<shell::plugins::DeepLink>();
    const nlohmann::json settings = {{"desktop", {{"schemes", c.schemes}}}};
    // The schemes come from the settings, so the plug-in is initialized before the intake is
    // installed and asks for them.
    ASSERT_TRUE(plugin->initialize(app, &settings)) << c.what;
    app.add(std::move(plugin));
    // Set up before the installation, whose message it has to catch.
    testing_support::RecordedDiagnostics diagnostics;
    FakeWindow fake;
    fake.dispatcher->run_sync([&] { install_deep_link_intake(app, fake.handle()); });
    // Exactly one message is expected for each installation, whatever the number of schemes.
    EXPECT_EQ(diagnostics.messages, std::vector<std::string>{c.diagnostic}) << c.what;
  }
}

TEST(DeepLinkPlugin, ReadsItsSchemesFromItsSettings) {
  FakeApp app;
  shell::plugins::DeepLink plugin;
  const auto settings = nlohmann::json::parse(R"({"desktop": {"schemes": ["brivane"]}})");
  ASSERT_TRUE(plugin.initialize(app, &settings).ok());
  EXPECT_EQ(plugin.schemes(), std::vector<std::string>{"brivane"});
  // A lone string in place of the array must be an error, not a list of one.
  const auto wrong = nlohmann::json::parse(R"({"desktop": {"schemes": "brivane"}})");
  EXPECT_FALSE(plugin.initialize(app, &wrong).ok());
}

}  // namespace
}  // namespace brivane
