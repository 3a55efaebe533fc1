/*
 * Carries a page's request from its command name to a handler or an error reply. Both entry points
 * start with admit, which bounds the name and asks the authority, so argument text is looked at
 * after the command is permitted and not before. A step that refuses has already replied, and its
 * caller then just returns; this keeps a refused request at one answer.
 */
#include "shell/core/bridge.hpp"

#include "shell/core/app.hpp"
#include "shell/core/json_text.hpp"
#include "shell/core/request_bounds.hpp"

namespace shell {

std::string acl_refusal(std::string_view command) {
  std::string text = "Command ";
  text += command;
  text += " not allowed by ACL";
  return text;
}

Bridge::Bridge(App& app, Authority authority, CommandTable commands)
    : app_(app), authority_(std::move(authority)), commands_(std::move(commands)) {}

std::optional<Invocation> Bridge::admit(std::string command, Caller caller, const Reply& reply) {
  // Comes before authorize because its refusals repeat the command name; an over-long name gets
  // the size error instead. A name of exactly max_bytes passes.
  if (command.size() > kRequestBounds.max_bytes) {
    reply(Error{request_too_large_error()});
    return std::nullopt;
  }
  Invocation invocation;
  invocation.command = std::move(command);
  invocation.caller = std::move(caller);
  if (!authorize(invocation, reply)) return std::nullopt;
  return invocation;
}

void Bridge::dispatch_text(std::string command, std::string_view args_text, Caller caller,
                           const Reply& reply) {
  auto invocation = admit(std::move(command), std::move(caller), reply);
  if (!invocation) return;
  if (auto bounded = check_request_text(args_text); !bounded) {
    reply(bounded.error());
    return;
  }
  auto args = parse_json_text(args_text);
  // JSON null stands for no arguments and becomes {}, so a handler is given an object in every
  // case. A list, number or text is refused below.
  if (args && args->is_null()) args = nlohmann::json::object();
  if (!args || !args->is_object()) {
    reply(Error{"malformed request"});
    return;
  }
  invocation->args = std::move(*args);
  run(*invocation, reply);
}

void Bridge::dispatch_over_bound(std::string command, RequestBound bound, Caller caller,
                                 const Reply& reply) {
  if (!admit(std::move(command), std::move(caller), reply)) return;
  reply(Error{bound == RequestBound::kTooLarge ? request_too_large_error()
                                               : request_too_deep_error()});
}

bool Bridge::authorize(Invocation& invocation, const Reply& reply) {
  const auto name = split_command(invocation.command);
  // The authority_ test is needed: calling an empty std::function would throw instead of refusing.
  if (!name || !authority_) {
    reply(Error{acl_refusal(invocation.command)});
    return false;
  }
  // Copied into strings of the invocation's own, because the views in name point into
  // invocation.command.
  invocation.group = std::string(name->group);
  invocation.operation = std::string(name->operation);
  if (auto allowed = authority_(invocation); !allowed) {
    reply(Error{allowed.error().message});
    return false;
  }
  return true;
}

void Bridge::run(const Invocation& invocation, const Reply& reply) {
  // From here the handler owes the page its reply; run adds none.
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
