#include "shell/core/bridge.hpp"

#include "shell/core/app.hpp"
#include "shell/core/request_bounds.hpp"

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
  if (authorize(invocation, reply)) run(invocation, reply);
}

void Bridge::dispatch_text(std::string command, std::string_view args_text, Caller caller,
                           const Reply& reply) {
  if (command.size() > kRequestBounds.max_bytes) {
    reply(Error{request_too_large_error()});
    return;
  }
  Invocation invocation;
  invocation.command = std::move(command);
  invocation.caller = std::move(caller);
  if (!authorize(invocation, reply)) return;
  if (auto bounded = check_request_text(args_text); !bounded) {
    reply(bounded.error());
    return;
  }
  // The JSON reader would take a NUL byte for the end of the text.
  auto args = args_text.find('\0') == std::string_view::npos
                  ? nlohmann::json::parse(args_text, nullptr, /*allow_exceptions=*/false)
                  : nlohmann::json(nlohmann::json::value_t::discarded);
  if (args.is_null()) args = nlohmann::json::object();
  if (!args.is_object()) {
    reply(Error{"malformed request"});
    return;
  }
  invocation.args = std::move(args);
  run(invocation, reply);
}

bool Bridge::authorize(Invocation& invocation, const Reply& reply) {
  const auto name = split_command(invocation.command);
  if (!name || !authority_) {
    reply(Error{acl_refusal(invocation.command)});
    return false;
  }
  invocation.group = std::string(name->group);
  invocation.operation = std::string(name->operation);
  if (auto allowed = authority_(invocation); !allowed) {
    reply(Error{allowed.error().message});
    return false;
  }
  return true;
}

void Bridge::run(const Invocation& invocation, const Reply& reply) {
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
