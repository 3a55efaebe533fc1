// Notifications a page shows: which go to the desktop, the name the desktop knows
// each by, and what a click on one does. The backend reports what happened and
// carries out the answer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class Notifications {
 public:
  using NotificationId = std::uint64_t;  // the engine's, unique in the run
  using WindowId = std::uint64_t;

  // The application action a click on a desktop notification activates, with the
  // notification's id as its target.
  static constexpr std::string_view kClickedAction = "web-notification-clicked";

  // The name the desktop knows notification `id` by, to replace or withdraw it.
  static std::string desktop_id(NotificationId id);

  // The page at `page_uri` in `window`, whose own origin is `own_origin`, shows
  // notification `id`. Whether it goes to the desktop: only a page of the window's
  // own origin may show one, as only it may be allowed to.
  bool show(NotificationId id, WindowId window, std::string_view page_uri,
            std::optional<std::string_view> own_origin);

  struct Click {
    // The page hears of the click first; its handler may close the notification.
    bool tell_page = false;
    // Then its window comes forward, unless it went meanwhile.
    std::optional<WindowId> bring_forward;
  };
  // The user clicked the desktop notification of `id`.
  Click clicked(NotificationId id) const;

  // The page closed notification `id`, or it went. Answers the desktop
  // notification to withdraw.
  std::string closed(NotificationId id);

  void window_gone(WindowId window);

 private:
  // The window of each notification shown, none once it went.
  std::map<NotificationId, std::optional<WindowId>> shown_;
};

}  // namespace shell
