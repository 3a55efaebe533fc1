// The native end of the page-to-native channel: turns a page's request into an
// Invocation, asks the authority whether the calling page may make it, and hands it
// to the command's handler.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/commands.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/request_bounds.hpp"
#include "shell/core/result.hpp"

namespace shell {

class App;

// The refusal a page sees for a command it may not call (or that does not exist).
std::string acl_refusal(std::string_view command);

// Decides whether `invocation` may run, and attaches the scope it is granted. The
// default (empty) authority refuses everything.
using Authority = std::function<Result<void>(Invocation& invocation)>;

class Bridge {
 public:
  Bridge(App& app, Authority authority, CommandTable commands);

  // Any thread. `reply` is called exactly once. The arguments are JSON text, as
  // pages send them: the command is decided first, and only a permitted command's arguments are
  // bounded (kRequestBounds) and read.
  void dispatch_text(std::string command, std::string_view args_text, Caller caller,
                     const Reply& reply);

  // A request the page side found past a bound and sent as its command name alone:
  // a command the caller may not make is refused as such, a permitted one gets the
  // bound's error.
  void dispatch_over_bound(std::string command, RequestBound bound, Caller caller,
                           const Reply& reply);

 private:
  // A command name within the bound, named and allowed for `caller`; nullopt when
  // it was refused (and answered).
  std::optional<Invocation> admit(std::string command, Caller caller, const Reply& reply);
  // Names the invocation's group and operation and asks the authority; false when
  // the request was refused (and answered).
  bool authorize(Invocation& invocation, const Reply& reply);
  void run(const Invocation& invocation, const Reply& reply);

  App& app_;
  Authority authority_;
  CommandTable commands_;
};

}  // namespace shell
