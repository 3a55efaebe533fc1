/*
 * Turns permission requests into wording and into a queue of prompts. A request passes from
 * requested() through the remembered decisions; if they leave it open, it joins waiting_, whose
 * front is the one a prompt is up for while prompting_ is set. answered(), window_gone() and
 * change() take requests out of that queue, and settle() and prompt_next() then fill in the Steps
 * that the caller carries out. Between calls a non-empty queue means that a prompt is up, so each
 * method that takes a prompt away has to end by trying to show the next. The free functions at the
 * top build the texts from one table.
 */
#include "shell/core/permission_prompt.hpp"

#include <array>
#include <initializer_list>
#include <utility>

#include "shell/core/diagnostics.hpp"
#include "shell/core/origin.hpp"
#include "shell/core/translate.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

struct PermissionText {
  SitePermission permission;
  // Completes "<site> wants to ...". A permission that follows one with the same
  // verb is named by `alone`: "use your camera and microphone".
  std::string_view verb;
  // Holds the verb again, so that it is translated as a whole; `verb` itself is compared but not
  // shown.
  const char* phrase;
  const char* alone;
  const char* name;  // a row's permission in the Site Permissions window
};

// Rows are found by their permission, not by position, but the first one is also what text_of()
// falls back on.
constexpr std::array<PermissionText, 8> kTexts{{
    {SitePermission::kNotifications, "show", SHELL_TEXT("show notifications"),
     SHELL_TEXT("notifications"), SHELL_TEXT("Notifications")},
    {SitePermission::kGeolocation, "know", SHELL_TEXT("know your location"),
     SHELL_TEXT("location"), SHELL_TEXT("Location")},
    {SitePermission::kCamera, "use", SHELL_TEXT("use your camera"), SHELL_TEXT("camera"),
     SHELL_TEXT("Camera")},
    {SitePermission::kMicrophone, "use", SHELL_TEXT("use your microphone"),
     SHELL_TEXT("microphone"), SHELL_TEXT("Microphone")},
    {SitePermission::kScreen, "share", SHELL_TEXT("share your screen"), SHELL_TEXT("screen"),
     SHELL_TEXT("Screen sharing")},
    {SitePermission::kClipboardRead, "read", SHELL_TEXT("read your clipboard"),
     SHELL_TEXT("clipboard"), SHELL_TEXT("Clipboard")},
    {SitePermission::kPointerLock, "lock", SHELL_TEXT("lock your mouse pointer"),
     SHELL_TEXT("mouse pointer"), SHELL_TEXT("Mouse pointer")},
    {SitePermission::kProtectedMedia, "play", SHELL_TEXT("play protected content"),
     SHELL_TEXT("protected content"), SHELL_TEXT("Protected content")},
}};

const PermissionText& text_of(SitePermission permission) {
  for (const auto& entry : kTexts) {
    if (entry.permission == permission) return entry;
  }
  // A permission without a row gets the first row's texts, so a new SitePermission needs a row of
  // its own to be named properly.
  return kTexts.front();
}

std::string site_of(std::string_view origin) {
  auto parsed = url::parse(origin);
  // An origin that does not parse is shown as it stands rather than left out.
  return parsed ? std::string(parsed->host()) : std::string(origin);
}

// `pattern` with each "%s" replaced by the next of `pieces`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> pieces) {
  // For "%s wants to %s." the marks are at 0 and 12: the first piece goes in, then " wants to ",
  // then the second piece, and the last pass adds ".". Inserted pieces are not searched, so a "%s"
  // within a site's name stays as text. Marks beyond the last piece stay too, and surplus pieces
  // are dropped. As marks are filled by position, a translated pattern has to keep their order.
  std::string out;
  auto piece = pieces.begin();
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t mark = pattern.find("%s", at);
    if (mark == std::string_view::npos || piece == pieces.end()) {
      out += pattern.substr(at);
      break;
    }
    out += pattern.substr(at, mark - at);
    out += *piece++;
    at = mark + 2;
  }
  return out;
}

}  // namespace

std::vector<SitePermission> permissions_asked(const PermissionRequest& request) {
  switch (request.type) {
    case PermissionRequestType::kNotifications:
      return {SitePermission::kNotifications};
    case PermissionRequestType::kGeolocation:
      return {SitePermission::kGeolocation};
    case PermissionRequestType::kUserMedia: {
      std::vector<SitePermission> asked;
      // This order is the order of the question. Camera and microphone stay neighbours so that
      // they can share their verb. With no device set the list is empty, and requested() refuses
      // it.
      if (request.screen) asked.push_back(SitePermission::kScreen);
      if (request.camera) asked.push_back(SitePermission::kCamera);
      if (request.microphone) asked.push_back(SitePermission::kMicrophone);
      return asked;
    }
    case PermissionRequestType::kClipboardRead:
      return {SitePermission::kClipboardRead};
    case PermissionRequestType::kPointerLock:
      return {SitePermission::kPointerLock};
    case PermissionRequestType::kProtectedMedia:
      return {SitePermission::kProtectedMedia};
    // Device information is empty here as well, but requested() decides it from earlier answers
    // instead of refusing it outright.
    case PermissionRequestType::kDeviceInfo:
    case PermissionRequestType::kOther:
      return {};
  }
  return {};
}

std::string permission_question(std::string_view origin, std::span<const SitePermission> asked) {
  std::string list;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const PermissionText& text = text_of(asked[i]);
    // Screen, camera and microphone give "share your screen", then ", use your camera", then " and
    // microphone": the last joint is " and ", and the third shares its verb with the one just
    // before it.
    if (i > 0) list += i + 1 == asked.size() ? tr(" and ") : tr(", ");
    const bool same_verb = i > 0 && text_of(asked[i - 1]).verb == text.verb;
    list += tr(same_verb ? text.alone : text.phrase);
  }
  return fill(tr("%s wants to %s."), {site_of(origin), list});
}

PromptTexts prompt_texts(std::string_view origin, std::span<const SitePermission> asked,
                         std::string_view product) {
  return {
      .title = tr("Permission Request"),
      .question = permission_question(origin, asked),
      .detail =
          fill(tr("%s remembers your answer for this site; pages it embeds and lets ask share it."),
               {product.empty() ? std::string_view(tr("The application")) : product}),
      .not_now = tr("_Not Now"),
      .deny = tr("_Block"),
      .allow = tr("_Allow"),
  };
}

SitePermissionTexts site_permission_texts() {
  return {
      .title = tr("Site Permissions"),
      .explanation = tr("What you answered when a site asked for a permission. Switch an "
                        "answer to change it; forget it to be asked again."),
      .empty = tr("No answers are remembered."),
      .forget = tr("_Forget"),
      .allowed = tr("Allowed"),
      .denied = tr("Denied"),
  };
}

std::string answers_not_kept_notice(std::string_view why, std::string_view product) {
  const std::string_view name = product.empty() ? std::string_view(tr("the application")) : product;
  return fill(tr("Your answer to the site could not be saved (%s). It holds until you quit %s; "
                 "after that, the site asks again."),
              {why, name});
}

PermissionPrompts::PermissionPrompts(PermissionDecisions remembered, Keep keep, std::string product)
    : decisions_(std::move(remembered)), keep_(std::move(keep)), product_(std::move(product)) {}

PermissionPrompts::Steps PermissionPrompts::requested(RequestId id, WindowId window,
                                                      const PermissionRequest& request,
                                                      std::string_view page_uri,
                                                      std::optional<std::string_view> own_origin) {
  Steps steps;
  const std::vector<SitePermission> asked = permissions_asked(request);
  const bool own_page = own_origin && same_origin(page_uri, *own_origin);
  // Device information has an empty list too, so it is let past this check and handled below.
  if (!own_page || (asked.empty() && request.type != PermissionRequestType::kDeviceInfo)) {
    steps.answers.push_back({id, false});
    return steps;
  }
  const std::string origin = origin_of(page_uri).value_or("");
  if (request.type == PermissionRequestType::kDeviceInfo) {
    // Knowing which cameras and microphones there are follows from having been
    // allowed one of them.
    const SitePermission camera[] = {SitePermission::kCamera};
    const SitePermission microphone[] = {SitePermission::kMicrophone};
    // Two separate lookups, so that either grant is enough. A device not yet decided counts as no:
    // the request is refused without a prompt.
    steps.answers.push_back(
        {id, decisions_.lookup(origin, camera) == PermissionAnswer::kAllow ||
                 decisions_.lookup(origin, microphone) == PermissionAnswer::kAllow});
    return steps;
  }
  switch (decisions_.lookup(origin, asked)) {
    case PermissionAnswer::kAllow:
      steps.answers.push_back({id, true});
      return steps;
    case PermissionAnswer::kDeny:
      steps.answers.push_back({id, false});
      return steps;
    case PermissionAnswer::kAsk:
      break;
  }
  // Queued before prompt_next(), which reads the front. If another prompt is up, the steps come
  // back empty and the request is answered by a later call.
  waiting_.push_back({id, window, origin, asked});
  if (!prompting_) prompt_next(steps);
  return steps;
}

PermissionPrompts::Steps PermissionPrompts::answered(PromptAnswer answer) {
  Steps steps;
  // An answer that comes when no prompt is up, for instance after it was withdrawn, changes
  // nothing.
  if (!prompting_ || waiting_.empty()) return steps;
  prompting_ = false;
  // Taken out of the queue before settle() runs, or this request would be answered twice.
  const Waiting asked = std::move(waiting_.front());
  waiting_.pop_front();
  if (answer == PromptAnswer::kDismissed) {
    // Closed without an answer: refused this time, asked again next time.
    steps.answers.push_back({asked.id, false});
  } else {
    const bool allowed = answer == PromptAnswer::kAllow;
    // Recorded before settle(), which looks the waiting requests up in these decisions. A
    // dismissal records nothing, so others waiting for the same permission still get their own
    // prompt.
    decisions_.record(asked.origin, asked.asked, allowed);
    keep();
    steps.answers.push_back({asked.id, allowed});
    settle(steps);
  }
  prompt_next(steps);
  return steps;
}

PermissionPrompts::Steps PermissionPrompts::window_gone(WindowId window) {
  Steps steps;
  // Checked before the queue is rebuilt, while the front is still the request being asked about.
  if (prompting_ && !waiting_.empty() && waiting_.front().window == window) {
    steps.withdraw_prompt = true;
    prompting_ = false;
  }
  std::deque<Waiting> open;
  for (auto& waiting : waiting_) {
    if (waiting.window == window) {
      steps.answers.push_back({waiting.id, false});
    } else {
      open.push_back(std::move(waiting));
    }
  }
  waiting_ = std::move(open);
  // A prompt of another window stays up: the rebuild keeps the order, so its request is still at
  // the front.
  if (!prompting_) prompt_next(steps);
  return steps;
}

std::vector<std::string> PermissionPrompts::notification_origins(bool allowed) const {
  return decisions_.origins(SitePermission::kNotifications, allowed);
}

std::vector<SitePermissionRow> PermissionPrompts::site_permissions() const {
  std::vector<SitePermissionRow> rows;
  const SitePermissionTexts texts = site_permission_texts();
  for (auto& answer : decisions_.all()) {
    // The texts are read from `answer` before it is moved into the row.
    std::string site = site_of(answer.origin);
    std::string permission = tr(text_of(answer.permission).name);
    std::string state = answer.allowed ? texts.allowed : texts.denied;
    rows.push_back({std::move(answer), std::move(site), std::move(permission), std::move(state)});
  }
  return rows;
}

PermissionPrompts::Steps PermissionPrompts::change(const RememberedAnswer& answer) {
  Steps steps;
  // When the decisions report no change, nothing is saved and no request is touched.
  if (!decisions_.change(answer.origin, answer.permission, answer.allowed)) return steps;
  keep();
  // The one being asked about may be settled now: its prompt goes with it.
  if (prompting_ && !waiting_.empty() &&
      decisions_.lookup(waiting_.front().origin, waiting_.front().asked) !=
          PermissionAnswer::kAsk) {
    // The request itself stays in the queue; with prompting_ cleared, the branch below settles it
    // along with the others.
    steps.withdraw_prompt = true;
    prompting_ = false;
  }
  if (prompting_) {
    // The prompt stays up for its own request; those behind it may be settled.
    Waiting asked = std::move(waiting_.front());
    waiting_.pop_front();
    settle(steps);
    waiting_.push_front(std::move(asked));
  } else {
    settle(steps);
    prompt_next(steps);
  }
  return steps;
}

void PermissionPrompts::forget(std::string_view origin, SitePermission permission) {
  // Saved only when something was in fact forgotten. The queue is left alone.
  if (decisions_.forget(origin, permission)) keep();
}

void PermissionPrompts::keep() const {
  // Hands over the full set of answers each time, not just the change. Without a Keep function
  // they last for this run; calling an empty std::function would throw.
  if (keep_) keep_(decisions_.serialize());
}

std::optional<std::string> PermissionPrompts::keeping_ended(const Result<void>& outcome) {
  if (outcome) {
    told_unkept_ = false;
    return std::nullopt;
  }
  diagnose("the permission answers could not be kept: " + outcome.error().message);
  // exchange() gives the old value while setting the new one. For the outcomes failed, failed,
  // kept, failed, the first and the fourth return the notice, while all three failures are
  // diagnosed.
  if (std::exchange(told_unkept_, true)) return std::nullopt;
  return answers_not_kept_notice(outcome.error().message, product_);
}

// Requests that waited behind a prompt may have been answered by it.
void PermissionPrompts::settle(Steps& steps) {
  std::deque<Waiting> open;
  for (auto& waiting : waiting_) {
    // Requests still undecided keep their order; the others are answered and leave the queue.
    // prompting_ is not looked at, so the caller must first clear it or set the prompted request
    // aside.
    const PermissionAnswer known = decisions_.lookup(waiting.origin, waiting.asked);
    if (known == PermissionAnswer::kAsk) {
      open.push_back(std::move(waiting));
    } else {
      steps.answers.push_back({waiting.id, known == PermissionAnswer::kAllow});
    }
  }
  waiting_ = std::move(open);
}

void PermissionPrompts::prompt_next(Steps& steps) {
  // Call this with no prompt up, as that is not checked here. The request stays at the front until
  // it is answered, its window goes or a changed answer settles it.
  if (waiting_.empty()) return;
  const Waiting& next = waiting_.front();
  prompting_ = true;
  steps.prompt = Prompt{next.id, next.window, prompt_texts(next.origin, next.asked, product_)};
}

}  // namespace shell
