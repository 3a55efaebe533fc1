/*
 * Passes links and file paths to the launcher and reports what came of it. open_url and
 * reveal_item_in_dir first wrap the caller's callback with reporting, so early failures as well as
 * the launcher's outcome reach the diagnostics and then the caller. Pages come in through the
 * commands, which check the arguments; the script from page_scripts sends diverted clicks to the
 * open_url command. The URL scope is checked in that command, not in the open_url method.
 */
#include "shell/plugins/opener/opener.hpp"

#include <sys/stat.h>

#include <utility>

#include "shell/core/app.hpp"
#include "shell/core/commands.hpp"
#include "shell/core/diagnostics.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/permissions.hpp"
#include "shell/plugins/opener/link_click_script.hpp"
#include "url/url.hpp"

namespace shell::plugins {
namespace {

// Success has no value to return, so the page gets JSON null.
void reply_with(const Reply& reply, Result<void> outcome) {
  if (outcome) {
    reply(nlohmann::json());
  } else {
    reply(Error{outcome.error().message});
  }
}

// `text` with every `secret` in it replaced: a desktop's error may quote the link or
// path it was given, which the diagnostics never carry.
std::string without(std::string text, std::string_view secret, std::string_view stand_in) {
  // An empty text is found at every position, so the loop below would not end.
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + stand_in.size())) {
    text.replace(at, secret.size(), stand_in);
  }
  return text;
}

// Reports the outcome to the diagnostics, then to `done`.
Opener::Done reporting(std::string what, std::string secret, Opener::Done done) {
  // The callback owns its texts and `done`, because the launcher may call it after the opening
  // method has returned.
  return [what = std::move(what), secret = std::move(secret),
          done = std::move(done)](Result<void> outcome) {
    if (outcome) {
      diagnose("opener: " + what + ": done");
    } else {
      // Only the diagnostics get the shortened text; `done` receives the outcome with its full
      // message.
      diagnose("opener: " + what + ": " + without(outcome.error().message, secret, "…"));
    }
    if (done) done(std::move(outcome));
  };
}

// Gives the diagnostics something to name the link by without quoting it, such as "https".
std::string scheme_of(const std::string& target) {
  auto parsed = url::parse(target);
  return parsed ? std::string(parsed->scheme()) : std::string("unreadable");
}

// stat follows symbolic links, so a link whose target is gone counts as missing.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Result<void> Opener::initialize(App& app, const nlohmann::json*) {
  launcher_ = &app.launcher();
  return success();
}

std::vector<std::string> Opener::page_scripts(const page_channel::Names& channel) const {
  // The script is a function expression, so it is put in parentheses and called at once. dump()
  // turns the function's name into a quoted and escaped string literal for the call.
  return {"(" + std::string(kLinkClickScript) + ")(" +
          nlohmann::json(channel.shell_function).dump() + ");"};
}

void Opener::open_url(const std::string& target, Done done) {
  // `done` is moved into the wrapper here, so from this point on outcomes must go through
  // `report`.
  auto report = reporting("opening a " + scheme_of(target) + " link", target, std::move(done));
  if (launcher_ == nullptr) {
    report(Error{"the opener is not started"});
    return;
  }
  launcher_->open_uri(target, std::move(report));
}

void Opener::reveal_item_in_dir(const std::string& path, Done done) {
  auto report = reporting("showing a file in its folder", path, std::move(done));
  // The order matters: front() must not be called on an empty string. Relative paths are refused
  // without touching the disk.
  if (path.empty() || path.front() != '/' || !exists(path)) {
    report(Error{"no such file: " + path});
    return;
  }
  if (launcher_ == nullptr) {
    report(Error{"the opener is not started"});
    return;
  }
  launcher_->reveal_file(path, std::move(report));
}

void Opener::add_commands(CommandTable& table) {
  table.add(name(), "open_url", [this](App&, const Invocation& invocation, const Reply& reply) {
    auto target = invocation.args.find("url");
    if (target == invocation.args.end() || !target->is_string()) {
      reply(Error{"open_url needs a \"url\" text"});
      return;
    }
    const std::string text = target->get<std::string>();
    if (auto allowed = check_open_url_scope(invocation.scope, text); !allowed) {
      reply(Error{allowed.error().message});
      return;
    }
    // `reply` is captured by value, since the outcome may arrive after this handler has returned.
    open_url(text, [reply](Result<void> outcome) { reply_with(reply, std::move(outcome)); });
  });
  table.add(name(), "reveal_item_in_dir",
            [this](App&, const Invocation& invocation, const Reply& reply) {
              auto path = invocation.args.find("path");
              if (path == invocation.args.end() || !path->is_string()) {
                reply(Error{"reveal_item_in_dir needs a \"path\" text"});
                return;
              }
              reveal_item_in_dir(path->get<std::string>(), [reply](Result<void> outcome) {
                reply_with(reply, std::move(outcome));
              });
            });
}

}  // namespace shell::plugins
