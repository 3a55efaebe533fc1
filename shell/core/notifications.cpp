#include "shell/core/notifications.hpp"

#include "shell/core/origin.hpp"

namespace shell {

std::string markup_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Notifications::Notifications() : Notifications([] { return std::chrono::steady_clock::now(); }) {}

Notifications::Notifications(Clock clock) : clock_(std::move(clock)) {}

std::string Notifications::desktop_id(NotificationId id) { return "web-" + std::to_string(id); }

std::optional<Notifications::Shown> Notifications::show(NotificationId id, WindowId window,
                                                        std::string_view page_uri,
                                                        std::optional<std::string_view> own_origin,
                                                        std::string_view tag) {
  if (!own_origin || !same_origin(page_uri, *own_origin)) return std::nullopt;
  const std::string origin = origin_of(page_uri).value_or("");
  const auto now = clock_();
  auto& recent = recent_[origin];
  while (!recent.empty() && now - recent.front() >= kBurstSpan) recent.pop_front();
  if (recent.size() >= kBurst) return std::nullopt;
  recent.push_back(now);

  Shown shown;
  // The tag is the page's text: the name keeps it apart from untagged names.
  shown.desktop_id = tag.empty() ? desktop_id(id) : "web-tag-" + origin + "#" + std::string(tag);
  if (!tag.empty()) {
    auto holder = holders_.find(shown.desktop_id);
    if (holder != holders_.end() && holder->second != id) {
      shown.replaced = holder->second;
      shown_.erase(holder->second);
    }
    holders_[shown.desktop_id] = id;
  }
  shown_[id] = Entry{window, shown.desktop_id};
  return shown;
}

Notifications::Click Notifications::clicked(NotificationId id) const {
  auto found = shown_.find(id);
  if (found == shown_.end()) return {};
  return {.tell_page = true, .bring_forward = found->second.window};
}

std::string Notifications::closed(NotificationId id) {
  auto found = shown_.find(id);
  if (found == shown_.end()) return desktop_id(id);
  const std::string name = found->second.desktop_id;
  shown_.erase(found);
  if (auto holder = holders_.find(name); holder != holders_.end() && holder->second == id) {
    holders_.erase(holder);
  }
  return name;
}

void Notifications::window_gone(WindowId window) {
  for (auto& [id, entry] : shown_) {
    if (entry.window == window) entry.window.reset();
  }
}

}  // namespace shell
