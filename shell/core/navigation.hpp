// What a window does with a navigation its web view is about to make: every
// navigation and new-window request of every frame comes here before it starts.
#pragma once

#include <optional>
#include <string_view>

#include "shell/core/window.hpp"

namespace shell {

enum class NavigationType {
  kOther,        // a link, a form, a script, a redirect, a reload
  kHistoryStep,  // back or forward, restores from the page cache included
  kNewWindow,    // window.open, target=_blank and the like
};

struct NavigationRequest {
  NavigationType type = NavigationType::kOther;
  std::optional<std::string_view> target;  // the address asked for, when the engine tells it
  std::string_view shown;                  // the document the window shows now
  std::string_view local_scheme;           // the application's local pages' scheme
  bool user_gesture = false;               // a click or a key of the user's started it
  // The asking page, when the request names it.
  std::optional<std::string_view> referrer{};
  // The request is the top frame's (false: a frame's, or the backend cannot tell).
  bool main_frame = false;
  // A frame of another origin than the window's own has been in the document shown.
  bool other_origins_shown = false;
  // The window's own origin (empty: none).
  std::string_view own_origin{};
  // The application itself started it (its start page, a link handed over, the
  // hand-back), or it is a redirect of such a load: it names no asking page.
  bool by_application = false;
  // The window's launches by the user's gestures (null: none bounded).
  GestureLaunches* gestures = nullptr;
};

enum class NavigationVerdict {
  kProceed,
  kCancel,
  kHandToDesktop,  // not loaded: the desktop's handler for its scheme gets the address
};

// Whether the web view can show a document of `scheme` (lower case, no colon): the
// web's own schemes, the local pages' one, about:, data: and blob:.
bool web_view_shows_scheme(std::string_view scheme, std::string_view local_scheme);

// The window's answer. History steps meet the history guard first; every other
// request with a target meets `policy` (the window's navigation callback; none lets
// everything through). A new-window request never opens a window: a window has
// exactly one web view, but the request still meets the policy, so a sign-in page
// asked for that way still goes where the policy sends it. A target the URL parser
// refuses is cancelled: the engine might read it as an address the policy never saw.
// The policy hears the asking page as the window's own when the application asked,
// when the request names a page of the own origin as referrer, or, when it names none
// (a page whose referrer policy sends none), by the document the navigating frame
// shows as the window knows it: the document shown, if it is of the own origin, for
// the top frame's request or its redirects, and for any frame's while no frame of
// another origin has been in that document (then every frame's document is the
// own origin's). A frame's request without a referrer in a document that has held a
// frame of another origin could be that frame's, and is not the own page's.
// A target of a scheme the web view cannot show is never loaded, in any frame (the
// engine would replace the page with an error after asking to leave it); a mailto: or
// tel: link the user clicked goes to the desktop instead, nothing else does, and only
// when the click has launched nothing yet: one launch per gesture, as for the
// policy's (NavigationAsker::take_user_launch).
NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    const NavigationCallback& policy);

// Which of a window's navigations are the application's own load (its start page, a
// link handed over, the hand-back) rather than a page's: such a load names no asking
// page, so it is told to the policy as the window's own. Only the top frame's
// navigation can be it: the first top-frame decision after the application asked,
// then that load's redirects that name no asking page, until it commits or ends. No
// frame's navigation ever is, whenever it comes.
class ApplicationLoad {
 public:
  struct Decision {
    NavigationType type = NavigationType::kOther;
    bool main_frame = false;  // the top frame's (false when the backend cannot tell)
    bool redirect = false;    // a server redirect of a navigation under way
    bool referrer = false;    // the request names an asking page
  };

  // The application asks the window to load a page; a load asked before is
  // forgotten.
  void asked() { state_ = State::kAsked; }
  // Whether `decision` is the application's own load. A top-frame navigation of
  // the page's own ends the application's load under way.
  bool is_own(const Decision& decision);
  // The top frame's load committed, or ended without committing.
  void committed();
  void ended();

 private:
  enum class State { kNone, kAsked, kUnderWay };
  State state_ = State::kNone;
};

}  // namespace shell
