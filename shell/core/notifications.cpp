#include "shell/core/notifications.hpp"

#include "shell/core/origin.hpp"

namespace shell {

std::string Notifications::desktop_id(NotificationId id) { return "web-" + std::to_string(id); }

bool Notifications::show(NotificationId id, WindowId window, std::string_view page_uri,
                         std::optional<std::string_view> own_origin) {
  if (!own_origin || !same_origin(page_uri, *own_origin)) return false;
  shown_[id] = window;
  return true;
}

Notifications::Click Notifications::clicked(NotificationId id) const {
  auto found = shown_.find(id);
  if (found == shown_.end()) return {};
  return {.tell_page = true, .bring_forward = found->second};
}

std::string Notifications::closed(NotificationId id) {
  shown_.erase(id);
  return desktop_id(id);
}

void Notifications::window_gone(WindowId window) {
  for (auto& [id, shown_in] : shown_) {
    if (shown_in == window) shown_in.reset();
  }
}

}  // namespace shell
