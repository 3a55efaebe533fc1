#include "shell/core/bridge.hpp"

#include "shell/core/app.hpp"

namespace shell {

std::optional<BridgeRequest> parse_bridge_message(const nlohmann::json& message) {
  if (!message.is_object()) return std::nullopt;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return std::nullopt;
  BridgeRequest request;
  request.command = cmd->get<std::string>();
  auto args = message.find("args");
  if (args == message.end() || args->is_null()) {
    request.args = nlohmann::json::object();
  } else if (args->is_object()) {
    request.args = *args;
  } else {
    return std::nullopt;
  }
  return request;
}

std::optional<CommandName> split_command(std::string_view command) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!command.starts_with(kPrefix)) return std::nullopt;
  command.remove_prefix(kPrefix.size());
  const size_t bar = command.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == command.size()) return std::nullopt;
  return CommandName{command.substr(0, bar), command.substr(bar + 1)};
}

std::string acl_refusal(std::string_view command) {
  std::string text = "Command ";
  text += command;
  text += " not allowed by ACL";
  return text;
}

Bridge::Bridge(App& app, Authority authority, CommandTable commands)
    : app_(app), authority_(std::move(authority)), commands_(std::move(commands)) {}

void Bridge::dispatch(BridgeRequest request, Caller caller, const Reply& reply) {
  Invocation invocation;
  invocation.command = std::move(request.command);
  invocation.args = std::move(request.args);
  invocation.caller = std::move(caller);
  const auto name = split_command(invocation.command);
  if (!name || !authority_) {
    reply(Error{acl_refusal(invocation.command)});
    return;
  }
  invocation.group = std::string(name->group);
  invocation.operation = std::string(name->operation);
  if (auto allowed = authority_(invocation); !allowed) {
    reply(Error{allowed.error().message});
    return;
  }
  if (const CommandHandler* handler = commands_.find(invocation.command)) {
    (*handler)(app_, invocation, reply);
  } else if (commands_.unavailable(invocation.command)) {
    reply(Error{invocation.command + " is not available on this platform"});
  } else {
    // Permitted but offered by nobody: the same answer as for an unknown command.
    reply(Error{acl_refusal(invocation.command)});
  }
}

}  // namespace shell
