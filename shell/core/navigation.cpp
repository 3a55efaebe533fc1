#include "shell/core/navigation.hpp"

#include "shell/core/history_guard.hpp"
#include "shell/core/origin.hpp"
#include "url/url.hpp"

namespace shell {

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
    const NavigationAsker asker{
        request.user_gesture,
        request.by_application || (!request.own_origin.empty() && request.referrer &&
                                   same_origin(*request.referrer, request.own_origin))};
    allowed = parsed && (!policy || policy(*parsed, asker));
  }
  if (request.type == NavigationType::kNewWindow) return NavigationVerdict::kCancel;
  return allowed ? NavigationVerdict::kProceed : NavigationVerdict::kCancel;
}

}  // namespace shell
