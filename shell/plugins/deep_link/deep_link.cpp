/*
 * Keeps the application's link schemes and the last batch of links it was sent. initialize has to
 * run first, as it stores the launcher and the schemes that register_all checks. Batches enter
 * through on_open_urls and deliver, and leave through the event and the get_current command. The
 * mutex covers the stored batch alone, not the schemes or the launcher.
 */
#include "shell/plugins/deep_link/deep_link.hpp"

#include "shell/core/app.hpp"
#include "shell/core/commands.hpp"
#include "url/url.hpp"

namespace shell::plugins {

Result<void> DeepLink::initialize(App& app, const nlohmann::json* settings) {
  application_id_ = app.context().identifier;
  launcher_ = &app.launcher();
  // Cleared first, so a repeated call replaces the list. Absent settings are no error and leave it
  // empty.
  schemes_.clear();
  if (settings == nullptr || !settings->is_object()) return success();
  auto desktop = settings->find("desktop");
  if (desktop == settings->end() || !desktop->is_object()) return success();
  auto schemes = desktop->find("schemes");
  if (schemes == desktop->end()) return success();
  if (!schemes->is_array()) return Error{"deep-link: \"schemes\" must be a list of texts"};
  for (const auto& scheme : *schemes) {
    if (!scheme.is_string()) return Error{"deep-link: \"schemes\" must be a list of texts"};
    schemes_.push_back(scheme.get<std::string>());
  }
  return success();
}

Result<void> DeepLink::register_all() const {
  if (launcher_ == nullptr) return Error{"deep-link: the plug-in is not started"};
  // Stops at the first scheme that goes elsewhere; with no schemes the check succeeds.
  for (const auto& scheme : schemes_) {
    if (!launcher_->handles_scheme(scheme, application_id_)) {
      return Error{"links of the scheme \"" + scheme + "\" are not sent to " + application_id_};
    }
  }
  return success();
}

std::optional<std::vector<std::string>> DeepLink::get_current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void DeepLink::on_open_urls(App& app, const std::vector<std::string>& urls) { deliver(app, urls); }

void DeepLink::deliver(App& app, const std::vector<std::string>& urls) {
  std::vector<std::string> links;
  links.reserve(urls.size());
  for (const auto& text : urls) {
    if (auto parsed = url::parse(text)) links.emplace_back(parsed->href());
  }
  // Emitted before the lock is taken: a listener that calls get_current on this thread would
  // otherwise block on mutex_. Such a listener still sees the previous batch. A batch with no
  // valid URL is announced as an empty array and replaces the old one too.
  app.events().emit(kNewUrlEvent, new_url_payload(links));
  std::lock_guard lock(mutex_);
  current_ = std::move(links);
}

void DeepLink::add_commands(CommandTable& table) {
  table.add(name(), "get_current", [this](App&, const Invocation&, const Reply& reply) {
    auto links = get_current();
    // Null means that no batch has come yet, as distinct from an empty array.
    reply(links ? nlohmann::json(*links) : nlohmann::json());
  });
}

std::string new_url_payload(const std::vector<std::string>& links) {
  return nlohmann::json(links).dump();
}

}  // namespace shell::plugins
