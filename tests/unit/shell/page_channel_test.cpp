/*
 * Checks the messages and scripts that link a web page with the shell. Replies are turned into
 * JSON text and compared whole, and the relay script is searched for the fields those replies
 * carry. The last test derives a set of names from one channel name and looks for them in the
 * generated scripts.
 */
#include "shell/core/page_channel.hpp"

#include <gtest/gtest.h>

namespace shell::page_channel {
namespace {

using Json = nlohmann::json;

TEST(PageChannelReply, IsAlwaysAValueTheRelayCanRead) {
  struct Case {
    Result<Json> result;
    // The keys stand in alphabetical order, as nlohmann::json sorts object keys by default:
    // "error" comes before "ok", and "ok" before "value".
    std::string expected;
  };
  const Case cases[] = {
      {Json{{"a", 1}}, R"({"ok":true,"value":{"a":1}})"},
      {Json(), R"({"ok":true,"value":null})"},
      {Error{"Command plugin:x|y not allowed by ACL"},
       R"({"error":"Command plugin:x|y not allowed by ACL","ok":false})"},
      // A NUL travels as an escape, so the text after it is not lost.
      {Error{std::string("before\0after", 12)}, R"({"error":"before\u0000after","ok":false})"},
      // Bytes that are not UTF-8 become replacement characters instead of failing.
      {Error{"bad \xff byte"}, "{\"error\":\"bad \xEF\xBF\xBD byte\",\"ok\":false}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_json(c.result), c.expected);
  }
}

TEST(PageChannelReply, TheRelayReadsTheFieldsTheReplyWrites) {
  const std::string relay = shell_world_script(names_for("app"));
  // The script is searched as text and not run, so even a harmless respelling of these expressions
  // fails here and has to be matched in the test.
  EXPECT_NE(relay.find("reply.ok === true"), std::string::npos);
  EXPECT_NE(relay.find("reply.value"), std::string::npos);
  EXPECT_NE(relay.find("reply.error"), std::string::npos);
  const Json parsed = Json::parse(reply_json(Error{"x"}));
  EXPECT_EQ(parsed.at("ok"), false);
  EXPECT_EQ(parsed.at("error"), "x");
}

TEST(PageChannelNames, AreAllMadeFromTheApplicationsChannelName) {
  const Names names = names_for("my-app");
  EXPECT_EQ(names.script_world, "my-app-shell");
  EXPECT_EQ(names.handler, "my-app");
  // Upper case with the hyphen turned into an underscore, while shell_function below keeps my-app
  // unchanged.
  EXPECT_EQ(names.page_global, "__MY_APP_IPC__");
  EXPECT_EQ(names.shell_function, "__my-app_invoke");
  EXPECT_EQ(names.invoke_event, "my-app:invoke");
  EXPECT_EQ(names.reply_event, "my-app:reply");
  EXPECT_EQ(names.delivery_event, "my-app:event");
  // Each name reaches the scripts as a string literal, and no other channel's does.
  const std::string relay = shell_world_script(names);
  const std::string page = page_world_script(names);
  EXPECT_NE(relay.find(R"("my-app")"), std::string::npos);
  EXPECT_NE(relay.find(R"("__my-app_invoke")"), std::string::npos);
  EXPECT_NE(page.find(R"("__MY_APP_IPC__")"), std::string::npos);
  EXPECT_NE(delivery_script(names, "{}").find(R"("my-app:event")"), std::string::npos);
  for (const std::string& script : {relay, page}) {
    EXPECT_EQ(script.find('$'), std::string::npos) << "a placeholder left in the script";
    // The channel here is my-app, so a name written into the script text instead of being filled
    // in would show up.
    EXPECT_EQ(script.find("brivane"), std::string::npos);
  }
}

}  // namespace
}  // namespace shell::page_channel
