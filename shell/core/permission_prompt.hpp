// What happens to a page's request for a permission (notifications, location, camera
// and microphone, the clipboard, ...). Only a page of its window's own origin is
// asked, once, with a prompt naming the site and the permission; the answer is kept
// across restarts. Every other page and frame is refused without a prompt. One prompt
// is up at a time; requests that come meanwhile wait, and an answer settles those it
// covers. The backend reports what happened and carries out the steps answered.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/permission_decisions.hpp"
#include "shell/core/result.hpp"

namespace shell {

// What the engine says a request is for; the backend maps its own request types
// onto these.
enum class PermissionRequestType {
  kNotifications,
  kGeolocation,
  kUserMedia,
  kClipboardRead,
  kPointerLock,
  kProtectedMedia,
  // Which cameras and microphones there are.
  kDeviceInfo,
  // Anything else: always refused.
  kOther,
};

struct PermissionRequest {
  PermissionRequestType type = PermissionRequestType::kOther;
  // For kUserMedia: which devices are asked for.
  bool screen = false;
  bool camera = false;
  bool microphone = false;
};

// The permissions a prompt for `request` asks about, in the order it names them;
// empty for a request that is never put to the user.
std::vector<SitePermission> permissions_asked(const PermissionRequest& request);

// The question a prompt asks, e.g. "127.0.0.1:47380 wants to use your camera and
// microphone." The site is the origin's host (and port).
std::string permission_question(std::string_view origin, std::span<const SitePermission> asked);

enum class PromptAnswer { kAllow, kDeny, kDismissed };

// Every text of a prompt; the buttons carry their mnemonic ("_Allow").
struct PromptTexts {
  std::string title;
  std::string question;
  std::string detail;
  std::string not_now;  // refused this time, asked again next time
  std::string deny;     // refused and remembered
  std::string allow;    // allowed and remembered
};

// `product` names the application in the detail line; empty for a neutral name.
PromptTexts prompt_texts(std::string_view origin, std::span<const SitePermission> asked,
                         std::string_view product);

// One row of the Site Permissions window: a remembered answer, in the user's words.
struct SitePermissionRow {
  RememberedAnswer answer;  // what a change or forgetting names
  std::string site;         // the origin's host (and port)
  std::string permission;   // "Location", "Camera", ...
  std::string state;        // "Allowed" or "Denied"
};

// The window's own texts; the button carries its mnemonic.
struct SitePermissionTexts {
  std::string title;
  std::string explanation;
  std::string empty;   // shown when no answer is remembered
  std::string forget;  // forgets the row's answer
  std::string allowed;  // a row's state, as its switch sets it
  std::string denied;
};
SitePermissionTexts site_permission_texts();

// The window's notice when answers cannot be kept; `why` says what failed.
std::string answers_not_kept_notice(std::string_view why, std::string_view product);

class PermissionPrompts {
 public:
  using RequestId = std::uint64_t;
  using WindowId = std::uint64_t;
  // Keeps the answers' file text, now or soon; how it went comes back through
  // keeping_ended().
  using Keep = std::function<void(std::string text)>;

  struct Answer {
    RequestId request;
    bool allowed;
    bool operator==(const Answer&) const = default;
  };
  struct Prompt {
    RequestId request;
    WindowId window;  // the prompt's parent
    PromptTexts texts;
    // What Return and Escape choose: this time only, since a remembered answer, either
    // way, takes a deliberate choice.
    PromptAnswer default_answer = PromptAnswer::kDismissed;
  };
  // What to do, in this order.
  struct Steps {
    bool withdraw_prompt = false;  // take the prompt that is up down, unanswered
    std::vector<Answer> answers;   // answer these requests now
    std::optional<Prompt> prompt;  // then show this one
  };

  PermissionPrompts(PermissionDecisions remembered, Keep keep, std::string product);

  // Request `id` came from the page at `page_uri` (empty when unknown) in `window`,
  // whose own origin is `own_origin` (none: no page of it may ask). The request does
  // not say which frame made it; the engine itself keeps frames of other origins from
  // asking for what the page has not delegated to them.
  Steps requested(RequestId id, WindowId window, const PermissionRequest& request,
                  std::string_view page_uri, std::optional<std::string_view> own_origin);

  // The user answered the prompt that is up.
  Steps answered(PromptAnswer answer);

  // `window` went: its requests are refused, a prompt for one of them taken down.
  Steps window_gone(WindowId window);

  // Origins whose answer about notifications is `allowed`, for the engine to know
  // before any page asks.
  std::vector<std::string> notification_origins(bool allowed) const;

  // Every remembered answer, for the Site Permissions window.
  std::vector<SitePermissionRow> site_permissions() const;
  // The user switched a remembered answer; it is kept as a prompt's answer is. Requests
  // waiting for a prompt that the new answer covers are answered (and a prompt up for
  // one taken down).
  Steps change(const RememberedAnswer& answer);
  // The user forgot a remembered answer: the page is asked again next time.
  void forget(std::string_view origin, SitePermission permission);

  // A text handed to Keep was written, or could not be. A failure is a diagnostic,
  // and the answers still hold for this run; the first failure, and the first again
  // after a text was kept, also gives the notice to show the user in the window.
  std::optional<std::string> keeping_ended(const Result<void>& outcome);

 private:
  struct Waiting {
    RequestId id;
    WindowId window;
    std::string origin;
    std::vector<SitePermission> asked;
  };

  void settle(Steps& steps);
  void prompt_next(Steps& steps);
  void keep() const;

  PermissionDecisions decisions_;
  Keep keep_;
  std::string product_;
  std::deque<Waiting> waiting_;  // the front one is being asked while prompting_
  bool prompting_ = false;
  bool told_unkept_ = false;  // the user knows the answers are not being kept
};

}  // namespace shell
