/*
 * Decides which page notifications reach the desktop, under which name and how soon, and keeps the
 * books for later clicks and closes. show() checks the origin, then the burst bound, then the
 * spacing of a tag's replacements, and only then records the notification. A tagged name moves
 * from holders_ to closing_ when its notification closes, and leaves closing_ when show() reuses
 * it or withdraw_closed() settles it.
 */
#include "shell/core/notifications.hpp"

#include <algorithm>

#include "shell/core/origin.hpp"

namespace shell {
namespace {

// Untagged names are "web-" and digits, so none begins with this and tagged() can go by the prefix
// alone.
constexpr std::string_view kTagged = "web-tag-";

}  // namespace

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
  Shown shown;
  // The tag is the page's text: the name keeps it apart from untagged names.
  shown.desktop_id =
      tag.empty() ? desktop_id(id) : std::string(kTagged) + origin + "#" + std::string(tag);
  // A name in closing_ counts too: the engine closes the earlier notification just before showing
  // its successor, which would otherwise use up the origin's burst.
  const bool replacing =
      !tag.empty() && (holders_.contains(shown.desktop_id) || closing_.contains(shown.desktop_id));
  if (!replacing) {
    auto& recent = recent_[origin];
    while (!recent.empty() && now - recent.front() >= kBurstSpan) recent.pop_front();
    // Dropped before anything is recorded, so refused attempts do not prolong the wait.
    if (recent.size() >= kBurst) return std::nullopt;
    recent.push_back(now);
  }
  if (!tag.empty()) {
    closing_.erase(shown.desktop_id);
    auto holder = holders_.find(shown.desktop_id);
    if (holder != holders_.end() && holder->second != id) {
      shown.replaced = holder->second;
      shown_.erase(holder->second);
    }
    holders_[shown.desktop_id] = id;
    auto sent = sent_.find(shown.desktop_id);
    if (sent == sent_.end()) {
      sent_.emplace(shown.desktop_id, now);
    } else if (sent->second > now) {
      shown.send_after = sent->second - now;  // in the place of the one held
    } else {
      // Sent at 0 s and replaced at 0.5 s, the name gets the slot at 2 s and a hold of 1.5 s.
      // Another replacement at 1 s finds that slot still ahead, takes it over and waits 1 s.
      const auto next = std::max(now, sent->second + kReplaceSpacing);
      shown.send_after = next - now;
      sent->second = next;
    }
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
  // A notification that show() replaced is forgotten by now: its late close answers its untagged
  // name, and the successor keeps the tagged one.
  if (found == shown_.end()) return desktop_id(id);
  const std::string name = found->second.desktop_id;
  shown_.erase(found);
  if (auto holder = holders_.find(name); holder != holders_.end() && holder->second == id) {
    holders_.erase(holder);
    closing_.insert(name);
  }
  return name;
}

bool Notifications::tagged(std::string_view desktop_id) { return desktop_id.starts_with(kTagged); }

bool Notifications::withdraw_closed(std::string_view desktop_id) {
  // Settled whatever the answer; a holder means that a newer notification uses the name and must
  // stay.
  if (auto found = closing_.find(desktop_id); found != closing_.end()) closing_.erase(found);
  return !holders_.contains(desktop_id);
}

void Notifications::window_gone(WindowId window) {
  // The entry stays, so a click still reaches the page but brings no window forward.
  for (auto& [id, entry] : shown_) {
    if (entry.window == window) entry.window.reset();
  }
}

}  // namespace shell
