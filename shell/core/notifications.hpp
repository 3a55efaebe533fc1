// Notifications a page shows: which go to the desktop, the name the desktop knows
// each by, and what a click on one does. The backend reports what happened and
// carries out the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace shell {

// `text` as plain text in markup (for a desktop whose notifications read their
// body as markup): "&", "<" and ">" escaped. Not escape_html (error_page.hpp): the
// servers' markup is a small one of their own, whose readers are not all sure to know
// HTML's references for quotes, and a body has no attribute a quote could end.
std::string markup_escaped(std::string_view text);

class Notifications {
 public:
  using NotificationId = std::uint64_t;  // the engine's, unique in the run
  using WindowId = std::uint64_t;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // At most this many notifications of one origin reach the desktop within any span
  // of kBurstSpan; the rest are dropped, so that no page floods the desktop.
  static constexpr std::size_t kBurst = 5;
  static constexpr std::chrono::seconds kBurstSpan{10};
  // A replacement goes to the desktop at least this long after the one before it
  // under the same name, the latest of those asked for meanwhile: the desktop names
  // a notification only in its answer, and one sent before that answer would stand
  // beside the one it replaces.
  static constexpr std::chrono::seconds kReplaceSpacing{2};

  Notifications();
  explicit Notifications(Clock clock);

  // The application action a click on a desktop notification activates, with the
  // notification's id as its target.
  static constexpr std::string_view kClickedAction = "web-notification-clicked";

  // The name the desktop knows notification `id` by, to replace or withdraw it,
  // when it has no tag.
  static std::string desktop_id(NotificationId id);

  struct Shown {
    std::string desktop_id;  // a tagged one replaces the origin's earlier one of its tag
    std::optional<NotificationId> replaced;  // that earlier one, forgotten now
    // How long to hold it first; one held under the same name meanwhile is dropped
    // for it, and it goes when that one would have.
    std::chrono::steady_clock::duration send_after{};
  };
  // The page at `page_uri` in `window`, whose own origin is `own_origin`, shows
  // notification `id` with `tag` (empty: none). Whether it goes to the desktop, and
  // under which name: only a page of the window's own origin may show one, as only
  // it may be allowed to, and only within the bound; one replacing another of its
  // tag adds nothing to the desktop, and is held to the spacing instead.
  std::optional<Shown> show(NotificationId id, WindowId window, std::string_view page_uri,
                            std::optional<std::string_view> own_origin, std::string_view tag = {});

  struct Click {
    // The page hears of the click first; its handler may close the notification.
    bool tell_page = false;
    // Then its window comes forward, unless it went meanwhile.
    std::optional<WindowId> bring_forward;
  };
  // The user clicked the desktop notification of `id`.
  Click clicked(NotificationId id) const;

  // The page closed notification `id`, or it went. Answers the desktop
  // notification to withdraw: at once, or, for a tagged one, once withdraw_closed()
  // says so after the engine's current work (the engine closes the earlier one of a
  // tag just before it shows the one that replaces it).
  std::string closed(NotificationId id);
  static bool tagged(std::string_view desktop_id);
  // Whether the tagged desktop notification closed earlier is still to be withdrawn:
  // no notification of the page has taken its name since.
  bool withdraw_closed(std::string_view desktop_id);

  void window_gone(WindowId window);

 private:
  struct Entry {
    std::optional<WindowId> window;  // none once it went
    std::string desktop_id;
  };
  Clock clock_;
  std::map<NotificationId, Entry> shown_;
  std::map<std::string, NotificationId, std::less<>> holders_;  // of each tagged name
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> recent_;
  std::set<std::string, std::less<>> closing_;  // tagged names closed, not settled
  // When each tagged name last went, or is to go, to the desktop.
  std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> sent_;
};

}  // namespace shell
