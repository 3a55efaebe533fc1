/*
 * Links take two ways to `handle_link`: those already waiting at installation, and those the
 * new-URL event delivers later. Either way, a link with a token ends in `hand_back_token`, and
 * everything else is dropped silently.
 */
#include "src/deep_link_intake.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/diagnostics.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/json_text.hpp"
#include "shell/plugins/deep_link/deep_link.hpp"
#include "src/hand_back_token.hpp"
#include "url/encoding.hpp"

namespace brivane {

void handle_link(const shell::WindowHandle& window, const url::Url& link) {
  if (link.scheme() != kLinkScheme) return;
  const auto query = link.query();
  if (!query) return;
  for (const auto& pair : url::parse_form_urlencoded(*query)) {
    // The search ends at the first match, even one with an empty value: `?token=a&token=b` hands
    // back only `a`.
    if (pair.name == "token") {
      hand_back_token(window, pair.value);
      return;
    }
  }
}

void handle_deep_link_payload(const shell::WindowHandle& window, std::string_view payload) {
  // A strict parse: anything after the closing bracket makes the text invalid.
  const auto value = shell::parse_json_text(payload);
  if (!value || !value->is_array()) return;
  std::vector<url::Url> links;
  links.reserve(value->size());
  for (const auto& element : *value) {
    if (!element.is_string()) return;
    auto link = url::parse(element.get_ref<const std::string&>());
    if (!link) return;
    links.push_back(std::move(*link));
  }
  for (const auto& link : links) handle_link(window, link);
}

void install_deep_link_intake(shell::App& app, const shell::WindowHandle& window) {
  auto* deep_link = app.plugin_as<shell::plugins::DeepLink>("deep-link");
  if (deep_link == nullptr) shell::fatal("the deep-link plug-in is not registered");
  // The desktop entry declares the schemes; a desktop that sends them elsewhere is
  // only reported.
  if (auto registered = deep_link->register_all(); registered) {
    shell::diagnose("deep links: the desktop sends the application's links to it");
  } else {
    shell::diagnose("deep links: " + registered.error().message);
  }
  if (auto current = deep_link->get_current()) {
    for (const auto& text : *current) {
      // Unlike in an event delivery, a text that does not parse is skipped alone; the others are
      // still handled.
      if (auto link = url::parse(text)) handle_link(window, *link);
    }
  }
  // The handle is captured by value because the listener runs after this call has returned.
  app.events().listen(shell::plugins::kNewUrlEvent, [window](const std::string& payload) {
    handle_deep_link_payload(window, payload);
  });
}

}  // namespace brivane
