#include "shell/core/navigation.hpp"

#include "shell/core/history_guard.hpp"
#include "shell/core/origin.hpp"
#include "url/url.hpp"

#include <array>
#include <span>

namespace shell {
namespace {

// Handed to the desktop only on a user gesture, and then under the one launch of each
// gesture the browser is under too: a page cannot start a mail or phone application
// by itself, nor many with one click. A text message link is a phone link's kin.
constexpr std::array<std::string_view, 3> kDesktopSchemes{"mailto", "tel", "sms"};
constexpr std::array<std::string_view, 5> kShownSchemes{"http", "https", "about", "data", "blob"};

bool one_of(std::string_view scheme, std::span<const std::string_view> list) {
  for (auto entry : list) {
    if (entry == scheme) return true;
  }
  return false;
}

bool asked_by_own_page(const NavigationRequest& request) {
  if (request.by_application) return true;
  if (request.own_origin.empty()) return false;
  if (request.referrer) return same_origin(*request.referrer, request.own_origin);
  return same_origin(request.shown, request.own_origin) &&
         (request.main_frame || !request.other_origins_shown);
}

}  // namespace

bool web_view_shows_scheme(std::string_view scheme, std::string_view local_scheme) {
  return one_of(scheme, kShownSchemes) || (!local_scheme.empty() && scheme == local_scheme);
}

NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    const NavigationCallback& policy) {
  // Every history step asks here, page-cache restores included: a remote page does
  // not get a local page back.
  if (request.type == NavigationType::kHistoryStep &&
      (!request.target ||
       !history_step_allowed(request.shown, *request.target, request.local_scheme))) {
    return NavigationVerdict::kCancel;
  }
  bool allowed = true;
  if (request.target) {
    const auto parsed = url::parse(*request.target);
    if (!parsed) return NavigationVerdict::kCancel;
    const std::string_view scheme = parsed->scheme();
    const NavigationAsker asker{request.user_gesture, asked_by_own_page(request),
                                request.gestures};
    if (!web_view_shows_scheme(scheme, request.local_scheme)) {
      const bool hand_over = request.type == NavigationType::kOther &&
                             one_of(scheme, kDesktopSchemes) &&
                             asker.take_user_launch(parsed->href());
      return hand_over ? NavigationVerdict::kHandToDesktop : NavigationVerdict::kCancel;
    }
    allowed = !policy || policy(*parsed, asker);
  }
  if (request.type == NavigationType::kNewWindow) return NavigationVerdict::kCancel;
  return allowed ? NavigationVerdict::kProceed : NavigationVerdict::kCancel;
}

bool ApplicationLoad::is_own(const Decision& decision) {
  if (decision.type != NavigationType::kOther || !decision.main_frame) return false;
  switch (state_) {
    case State::kNone:
      return false;
    case State::kAsked:
      // Its first decision: a redirect here belongs to a load before it.
      if (decision.redirect || decision.referrer) return false;
      state_ = State::kUnderWay;
      return true;
    case State::kUnderWay:
      if (decision.redirect) return !decision.referrer;
      state_ = State::kNone;  // the top frame goes elsewhere: the load is given up
      return false;
  }
  return false;
}

// A load asked for but not yet decided outlives the end of the one before it.
void ApplicationLoad::committed() {
  if (state_ == State::kUnderWay) state_ = State::kNone;
}

void ApplicationLoad::ended() { committed(); }

}  // namespace shell
