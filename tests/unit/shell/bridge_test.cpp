#include "shell/core/bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/support/fake_app.hpp"

namespace shell {
namespace {

// Group "probe": "echo" answers with its arguments. Group "tray" is declared not
// available here.
struct Probe {
  std::vector<Invocation> seen;

  CommandTable table() {
    CommandTable commands;
    commands.add("probe", "echo", [this](App&, const Invocation& invocation, const Reply& reply) {
      seen.push_back(invocation);
      reply(invocation.args);
    });
    commands.add_unavailable_group("tray");
    return commands;
  }
};

struct Outcome {
  bool ok = false;
  std::string text;  // the error, or the value's JSON
};

Outcome dispatch(Bridge& bridge, const char* message, bool local) {
  Outcome outcome;
  const auto request = nlohmann::json::parse(message);
  const auto args = request.find("args");
  Caller caller{"main", "main", local ? "brivane-local://localhost/" : "https://app/",
                local ? PageKind::kLocal : PageKind::kRemote};
  const std::string args_text = args == request.end() ? "{}" : args->dump();
  bridge.dispatch_text(request.at("cmd").get<std::string>(), args_text, caller,
                       [&](Result<nlohmann::json> result) {
    outcome.ok = result.ok();
    outcome.text = result ? result.value().dump() : result.error().message;
  });
  return outcome;
}

TEST(Bridge, TheAuthorityDecidesAndTheCommandsHandlerAnswers) {
  testing_support::FakeApp app;
  Probe probe;
  // Allows local callers only, and hands the group a scope.
  Authority authority = [](Invocation& invocation) -> Result<void> {
    if (invocation.caller.page_kind != PageKind::kLocal) {
      return Error{acl_refusal(invocation.command)};
    }
    invocation.scope.allow.push_back({{"url", "https://*"}});
    return success();
  };
  Bridge bridge(app, authority, probe.table());

  struct Case {
    const char* message;
    bool local;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {R"({"cmd": "plugin:probe|echo", "args": {"a": 1}})", true, true, R"({"a":1})"},
      {R"({"cmd": "plugin:probe|echo"})", true, true, "{}"},
      {R"({"cmd": "plugin:probe|echo", "args": {"a": 1}})", false, false,
       "Command plugin:probe|echo not allowed by ACL"},
      {R"({"cmd": "plugin:probe|other"})", true, false,
       "Command plugin:probe|other not allowed by ACL"},
      {R"({"cmd": "plugin:nobody|thing"})", true, false,
       "Command plugin:nobody|thing not allowed by ACL"},
      {R"({"cmd": "greet"})", true, false, "Command greet not allowed by ACL"},
      {R"({"cmd": "plugin:|x"})", true, false, "Command plugin:|x not allowed by ACL"},
      {R"({"cmd": "plugin:tray|new"})", true, false,
       "plugin:tray|new is not available on this platform"},
      {R"({"cmd": "plugin:tray|new"})", false, false, "Command plugin:tray|new not allowed by ACL"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dispatch(bridge, c.message, c.local);
    EXPECT_EQ(outcome.ok, c.ok) << c.message;
    EXPECT_EQ(outcome.text, c.text) << c.message;
  }
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_EQ(probe.seen[0].group, "probe");
  EXPECT_EQ(probe.seen[0].operation, "echo");
  EXPECT_EQ(probe.seen[0].scope.allow.size(), 1u);
}

TEST(Bridge, WithoutAnAuthorityNothingIsAllowed) {
  testing_support::FakeApp app;
  Probe probe;
  Bridge bridge(app, Authority(), probe.table());
  const Outcome outcome = dispatch(bridge, R"({"cmd": "plugin:probe|echo"})", true);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text, "Command plugin:probe|echo not allowed by ACL");
}

}  // namespace
}  // namespace shell
