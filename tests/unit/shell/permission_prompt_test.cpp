#include "shell/core/permission_prompt.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/diagnostics.hpp"
#include "shell/core/translate.hpp"

namespace shell {
namespace {

using P = SitePermission;
using Type = PermissionRequestType;
using Answer = PermissionPrompts::Answer;
constexpr const char* kOwn = "http://127.0.0.1:47380";
// Has a path where kOwn is a bare origin, so the tests also need the page address to be reduced to
// its origin before the two are compared.
constexpr const char* kPage = "http://127.0.0.1:47380/app";

const PermissionRequest kNotifications{Type::kNotifications};
const PermissionRequest kGeolocation{Type::kGeolocation};
// The flags stand for screen, camera and microphone, in that order, which the test of
// permissions_asked() below confirms.
const PermissionRequest kCamera{Type::kUserMedia, false, true, false};
const PermissionRequest kCameraAndMicrophone{Type::kUserMedia, false, true, true};
const PermissionRequest kDeviceInfo{Type::kDeviceInfo};

// Dumping sorts the keys, so the expected texts list permissions alphabetically, whatever order
// they were answered in.
std::string compact(std::string_view text) { return nlohmann::json::parse(text).dump(); }

// The prompts with a store that records each text kept, or fails.
class Prompts {
 public:
  explicit Prompts(std::string_view remembered = "{}")
      : prompts_(
            PermissionDecisions::parse(remembered),
            [this](std::string text) { kept.push_back(std::move(text)); },
            "Brivane") {}
  Prompts(const Prompts&) = delete;

  // The own origin is fixed to kOwn here; a test that has to vary it calls requested() directly.
  PermissionPrompts::Steps ask(PermissionPrompts::RequestId id, const PermissionRequest& request,
                               PermissionPrompts::WindowId window = 1,
                               std::string_view page = kPage) {
    return prompts_.requested(id, window, request, page, std::string_view(kOwn));
  }
  PermissionPrompts& operator*() { return prompts_; }
  // Lets a test write prompts.ask() for the fixture's shorthand and prompts->answered() for the
  // class under test.
  PermissionPrompts* operator->() { return &prompts_; }

  std::vector<std::string> kept;

 private:
  PermissionPrompts prompts_;
};

// Answers these requests and shows no prompt.
void expect_answers(const PermissionPrompts::Steps& steps, const std::vector<Answer>& answers) {
  // With an empty list this asserts that nothing happened at all, which is how the tests show that
  // a request is left waiting or that a call had no effect.
  EXPECT_FALSE(steps.withdraw_prompt);
  EXPECT_EQ(steps.answers, answers);
  EXPECT_FALSE(steps.prompt);
}

void expect_prompt(const PermissionPrompts::Steps& steps, PermissionPrompts::RequestId request,
                   PermissionPrompts::WindowId window) {
  // Guards the two reads below. It leaves only this helper; the calling test runs on.
  ASSERT_TRUE(steps.prompt);
  EXPECT_EQ(steps.prompt->request, request);
  EXPECT_EQ(steps.prompt->window, window);
}

TEST(PermissionPrompts, OneRequestIsRefusedAnsweredFromMemoryOrPutToTheUser) {
  enum Outcome { kPrompt, kAllow, kDeny };
  // Each row starts from a fresh store. A page whose origin is not the window's own is refused
  // even if memory holds an allow for it, and a window without an own origin gets nothing. A
  // device-names request has no answer of its own: a remembered allow for the camera or the
  // microphone lets it through, and otherwise it is refused without a prompt.
  const struct {
    const char* what;
    const char* remembered;
    PermissionRequest request;
    const char* page;
    std::optional<std::string_view> own;
    Outcome outcome;
  } cases[] = {
      {"own origin, nothing remembered", "{}", kNotifications, kPage, kOwn, kPrompt},
      {"remembered allow", R"({"http://127.0.0.1:47380":{"notifications":"allow"}})",
       kNotifications, kPage, kOwn, kAllow},
      {"remembered deny", R"({"http://127.0.0.1:47380":{"geolocation":"deny"}})", kGeolocation,
       kPage, kOwn, kDeny},
      {"remembered for another origin only", R"({"http://other.test":{"notifications":"allow"}})",
       kNotifications, kPage, kOwn, kPrompt},
      {"half of it remembered", R"({"http://127.0.0.1:47380":{"camera":"allow"}})",
       kCameraAndMicrophone, kPage, kOwn, kPrompt},
      {"one of it refused", R"({"http://127.0.0.1:47380":{"camera":"allow","microphone":"deny"}})",
       kCameraAndMicrophone, kPage, kOwn, kDeny},
      {"a page of another origin, even one allowed before",
       R"({"http://other.test":{"notifications":"allow"}})", kNotifications, "http://other.test/",
       kOwn, kDeny},
      {"the same host on another port", "{}", kNotifications, "http://127.0.0.1:47381/", kOwn,
       kDeny},
      {"a window without an own origin", "{}", kNotifications, kPage, std::nullopt, kDeny},
      {"no page shown", "{}", kNotifications, "", kOwn, kDeny},
      {"an opaque page", "{}", kNotifications, "about:blank", kOwn, kDeny},
      {"a request of a type not known", "{}", PermissionRequest{Type::kOther}, kPage, kOwn, kDeny},
      {"a media request naming no device", "{}", PermissionRequest{Type::kUserMedia}, kPage, kOwn,
       kDeny},
      {"device names, nothing allowed", "{}", kDeviceInfo, kPage, kOwn, kDeny},
      {"device names once the camera is allowed",
       R"({"http://127.0.0.1:47380":{"camera":"allow"}})", kDeviceInfo, kPage, kOwn, kAllow},
      {"device names once the microphone is allowed",
       R"({"http://127.0.0.1:47380":{"microphone":"allow"}})", kDeviceInfo, kPage, kOwn, kAllow},
      {"device names with the camera refused",
       R"({"http://127.0.0.1:47380":{"camera":"deny","notifications":"allow"}})", kDeviceInfo,
       kPage, kOwn, kDeny},
      {"device names for a page of another origin", R"({"http://other.test":{"camera":"allow"}})",
       kDeviceInfo, "http://other.test/", kOwn, kDeny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prompts prompts(c.remembered);
    // Request 7 and window 3 differ from each other and from the fixture's defaults, so mixing up
    // the two numbers would show in the prompt.
    const auto steps = prompts->requested(7, 3, c.request, c.page, c.own);
    if (c.outcome == kPrompt) {
      EXPECT_TRUE(steps.answers.empty());
      expect_prompt(steps, 7, 3);
    } else {
      expect_answers(steps, {{7, c.outcome == kAllow}});
    }
    // Looking an answer up, refusing or putting up a prompt saves nothing; a save needs an answer
    // from the user.
    EXPECT_TRUE(prompts.kept.empty());
  }
}

TEST(PermissionPrompts, OnePromptAtATimeAndAnAnswerSettlesTheRequestsItCovers) {
  Prompts prompts;
  auto steps = prompts.ask(1, kNotifications);
  expect_prompt(steps, 1, 1);
  EXPECT_EQ(steps.prompt->texts.question, "127.0.0.1:47380 wants to show notifications.");
  // While the prompt is up, the others wait, whichever window they come from.
  expect_answers(prompts.ask(2, kNotifications, 2), {});
  expect_answers(prompts.ask(3, kGeolocation), {});
  expect_answers(prompts.ask(4, kCamera, 2), {});

  // Allowed: the same origin's waiting notification request is answered with it, the
  // next one is asked about.
  steps = prompts->answered(PromptAnswer::kAllow);
  // Request 2 came from window 2 but is settled too, because answers belong to an origin and a
  // permission, not to a window.
  EXPECT_EQ(steps.answers, (std::vector<Answer>{{1, true}, {2, true}}));
  expect_prompt(steps, 3, 1);
  EXPECT_EQ(steps.prompt->texts.question, "127.0.0.1:47380 wants to know your location.");
  // Two requests were answered but the user decided once, so there is one save.
  ASSERT_EQ(prompts.kept.size(), 1u);
  EXPECT_EQ(compact(prompts.kept[0]), R"({"http://127.0.0.1:47380":{"notifications":"allow"}})");

  steps = prompts->answered(PromptAnswer::kDeny);
  EXPECT_EQ(steps.answers, (std::vector<Answer>{{3, false}}));
  // Requests are asked about in order of arrival: the camera request of window 2 had to wait until
  // the location request ahead of it was settled.
  expect_prompt(steps, 4, 2);
  ASSERT_EQ(prompts.kept.size(), 2u);
  EXPECT_EQ(compact(prompts.kept[1]),
            R"({"http://127.0.0.1:47380":{"geolocation":"deny","notifications":"allow"}})");

  expect_answers(prompts->answered(PromptAnswer::kAllow), {{4, true}});
  // Answered from memory from now on, without a prompt.
  expect_answers(prompts.ask(5, kGeolocation), {{5, false}});
  expect_answers(prompts.ask(6, kNotifications), {{6, true}});
  // Allowed because the answer to request 4 allowed the camera; no answer about device names was
  // ever given.
  expect_answers(prompts.ask(7, kDeviceInfo), {{7, true}});
  EXPECT_EQ(prompts->notification_origins(true), std::vector<std::string>{kOwn});
  EXPECT_TRUE(prompts->notification_origins(false).empty());
}

TEST(PermissionPrompts, ARequestOfAnotherOriginWhileAPromptIsUpIsRefusedAtOnce) {
  Prompts prompts;
  expect_prompt(prompts.ask(1, kNotifications), 1, 1);
  // A request that could never lead to a prompt does not join the queue, so its page has the
  // refusal while the prompt for request 1 stays up and can still be answered.
  expect_answers(prompts.ask(2, kNotifications, 2, "http://other.test/"), {{2, false}});
  expect_answers(prompts->answered(PromptAnswer::kAllow), {{1, true}});
}

TEST(PermissionPrompts, ADismissedPromptRefusesThisTimeAndAsksAgain) {
  Prompts prompts;
  expect_prompt(prompts.ask(1, kNotifications), 1, 1);
  expect_answers(prompts.ask(2, kNotifications), {});
  auto steps = prompts->answered(PromptAnswer::kDismissed);
  // Request 2 asks for the same permission but is not refused along with request 1. A dismissal
  // records nothing, so there is no answer to cover it and it gets a prompt of its own.
  EXPECT_EQ(steps.answers, (std::vector<Answer>{{1, false}}));
  expect_prompt(steps, 2, 1);
  EXPECT_TRUE(prompts.kept.empty());
  expect_answers(prompts->answered(PromptAnswer::kAllow), {{2, true}});
}

TEST(PermissionPrompts, AWindowThatGoesTakesItsPromptAndItsWaitingRequestsWithIt) {
  Prompts prompts;
  expect_prompt(prompts.ask(1, kNotifications, 1), 1, 1);
  expect_answers(prompts.ask(2, kGeolocation, 2), {});
  expect_answers(prompts.ask(3, kCamera, 1), {});
  expect_answers(prompts.ask(4, kCamera, 3), {});

  // A window whose request only waits: refused, the prompt stays.
  expect_answers(prompts->window_gone(3), {{4, false}});

  auto steps = prompts->window_gone(1);
  EXPECT_TRUE(steps.withdraw_prompt);
  // Window 1 owned the request being asked about and a waiting one, and both are refused in a
  // single step.
  EXPECT_EQ(steps.answers, (std::vector<Answer>{{1, false}, {3, false}}));
  // The same Steps withdraws the old prompt and carries the next one, so a caller has to act on
  // both fields.
  expect_prompt(steps, 2, 2);
  EXPECT_TRUE(prompts.kept.empty());

  // The answer goes to the request asked about now.
  expect_answers(prompts->answered(PromptAnswer::kAllow), {{2, true}});
  // Request 2 was already answered, so closing its window must not answer it a second time.
  expect_answers(prompts->window_gone(2), {});
  // Nothing about the gone window's requests was kept.
  expect_prompt(prompts.ask(5, kNotifications, 4), 5, 4);
}

TEST(PermissionPrompts, AnAnswerWithoutAPromptChangesNothing) {
  Prompts prompts;
  // Nothing has been asked yet, so there is no request this answer could belong to.
  expect_answers(prompts->answered(PromptAnswer::kAllow), {});
  expect_prompt(prompts.ask(1, kNotifications), 1, 1);
  expect_answers(prompts->answered(PromptAnswer::kDeny), {{1, false}});
  // An answer that comes after the prompt was settled must not turn the recorded refusal into an
  // allow; the single save and the refusal of request 2 show that it did not.
  expect_answers(prompts->answered(PromptAnswer::kAllow), {});
  EXPECT_EQ(prompts.kept.size(), 1u);
  expect_answers(prompts.ask(2, kNotifications), {{2, false}});
}

TEST(PermissionPrompts, AnAnswerThatCannotBeKeptIsToldOnceAndHoldsForThisRun) {
  std::vector<std::string> diagnostics;
  set_diagnostic_sink([&](std::string_view message) { diagnostics.emplace_back(message); });
  Prompts prompts;
  expect_prompt(prompts.ask(1, kGeolocation), 1, 1);
  expect_answers(prompts->answered(PromptAnswer::kAllow), {{1, true}});
  ASSERT_EQ(prompts.kept.size(), 1u);
  const Error full{"cannot write permissions.json: No space left on device"};
  // Told once for a run of failures, again after a success, never for a success.
  const struct {
    bool written;
    bool told;
  } outcomes[] = {{false, true}, {false, false}, {false, false}, {true, false},
                  {true, false}, {false, true},  {false, false}};
  for (std::size_t i = 0; i < std::size(outcomes); ++i) {
    const auto notice =
        prompts->keeping_ended(outcomes[i].written ? Result<void>() : Result<void>(full));
    EXPECT_EQ(notice.has_value(), outcomes[i].told) << i;
    if (notice) {
      EXPECT_NE(notice->find("No space left on device"), std::string::npos) << *notice;
      EXPECT_NE(notice->find("until you quit Brivane"), std::string::npos) << *notice;
    }
  }
  set_diagnostic_sink(nullptr);
  // Each failure leaves a diagnostic, naming why but not the site.
  ASSERT_EQ(diagnostics.size(), 5u);
  EXPECT_NE(diagnostics[0].find("No space left"), std::string::npos) << diagnostics[0];
  EXPECT_EQ(diagnostics[0].find("127.0.0.1"), std::string::npos) << diagnostics[0];
  // The answer holds for this run.
  expect_answers(prompts.ask(2, kGeolocation), {{2, true}});
}

TEST(PermissionPrompts, QuestionsNameTheSiteAndEveryPermissionAsked) {
  // Permissions that share a verb are joined under it: camera and microphone give "use your camera
  // and microphone". The screen has a verb of its own, so screen and microphone give two phrases
  // joined by "and", and with the camera as well the screen phrase is set off by a comma.
  const struct {
    std::vector<P> asked;
    const char* question;
  } cases[] = {
      {{P::kNotifications}, "127.0.0.1:47380 wants to show notifications."},
      {{P::kCamera, P::kMicrophone}, "127.0.0.1:47380 wants to use your camera and microphone."},
      {{P::kGeolocation}, "127.0.0.1:47380 wants to know your location."},
      {{P::kClipboardRead}, "127.0.0.1:47380 wants to read your clipboard."},
      {{P::kScreen, P::kMicrophone},
       "127.0.0.1:47380 wants to share your screen and use your "
       "microphone."},
      {{P::kScreen, P::kCamera, P::kMicrophone},
       "127.0.0.1:47380 wants to share your screen, use your camera and microphone."},
      {{P::kPointerLock}, "127.0.0.1:47380 wants to lock your mouse pointer."},
      {{P::kProtectedMedia}, "127.0.0.1:47380 wants to play protected content."},
  };
  for (const auto& c : cases) EXPECT_EQ(permission_question(kOwn, c.asked), c.question);
  // The scheme is left out of the site name, and a port appears only where the origin has one.
  EXPECT_EQ(permission_question("https://app.brivane.com", std::vector<P>{P::kNotifications}),
            "app.brivane.com wants to show notifications.");
}

TEST(PermissionPrompts, MediaRequestsAskForTheirDevicesScreenFirst) {
  // The order matters beyond this list, since the question names the permissions in the order it
  // is given them.
  EXPECT_EQ(permissions_asked({Type::kUserMedia, true, true, true}),
            (std::vector<P>{P::kScreen, P::kCamera, P::kMicrophone}));
  EXPECT_EQ(permissions_asked({Type::kUserMedia, false, false, true}),
            std::vector<P>{P::kMicrophone});
}

TEST(PermissionPrompts, ThePromptNamesTheApplicationAndRefusesOnlyThisTimeOnReturn) {
  const std::vector<P> asked{P::kNotifications};
  const PromptTexts texts = prompt_texts(kOwn, asked, "Brivane");
  EXPECT_EQ(texts.title, "Permission Request");
  EXPECT_EQ(texts.question, "127.0.0.1:47380 wants to show notifications.");
  EXPECT_EQ(texts.detail,
            "Brivane remembers your answer for this site; pages it embeds and lets ask share it.");
  EXPECT_EQ(texts.not_now, "_Not Now");
  EXPECT_EQ(texts.deny, "_Block");
  EXPECT_EQ(texts.allow, "_Allow");
  // An empty application name falls back to "The application", so the sentence never starts with a
  // gap.
  EXPECT_EQ(prompt_texts(kOwn, asked, "").detail,
            "The application remembers your answer for this site; pages it embeds and lets ask "
            "share it.");

  Prompts prompts;
  const auto steps = prompts.ask(1, kNotifications);
  ASSERT_TRUE(steps.prompt);
  // Accepting the default refuses this one request and records nothing, so an answer given by
  // accident is not remembered.
  EXPECT_EQ(steps.prompt->default_answer, PromptAnswer::kDismissed);
  // The fixture passes the same name to its constructor, so equal texts show that the name reaches
  // the prompt.
  EXPECT_EQ(steps.prompt->texts.detail, texts.detail);
}

// Stands in for a real translator by putting brackets around whatever it is asked to translate.
// The returned pointer has to outlive the call, so the static map owns the strings; inserting into
// a std::map does not move existing entries, which keeps earlier pointers valid.
const char* bracketed(const char* message) {
  static std::map<std::string, std::string> texts;
  return texts.try_emplace(message, std::string("[") + message + "]").first->second.c_str();
}

TEST(PermissionPrompts, EveryTextOfThePromptIsTranslated) {
  set_translator({bracketed, nullptr});
  const std::vector<P> asked{P::kCamera, P::kMicrophone};
  const PromptTexts texts = prompt_texts(kOwn, asked, "Brivane");
  // The translator is set for the whole process, so it is taken off as soon as the texts are made
  // and before anything is checked.
  set_translator({});
  EXPECT_EQ(texts.title, "[Permission Request]");
  // Each pair of brackets is one text that was looked up: the sentence, the first device, the
  // joining word and the last device. A piece that skipped translation would stand here without
  // brackets.
  EXPECT_EQ(texts.question, "[127.0.0.1:47380 wants to [use your camera][ and ][microphone].]");
  EXPECT_EQ(
      texts.detail,
      "[Brivane remembers your answer for this site; pages it embeds and lets ask share it.]");
  EXPECT_EQ(texts.not_now, "[_Not Now]");
  EXPECT_EQ(texts.deny, "[_Block]");
  EXPECT_EQ(texts.allow, "[_Allow]");
}

TEST(SitePermissions, EveryRememberedAnswerIsListedInTheUsersWords) {
  Prompts prompts(R"({"http://127.0.0.1:47380": {"geolocation": "deny", "camera": "allow"},
                      "https://app.example": {"notifications": "allow"}})");
  const auto rows = prompts->site_permissions();
  // Stops the test before the indexing below if rows are missing.
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::vector<std::string>> shown{
      {rows[0].site, rows[0].permission, rows[0].state},
      {rows[1].site, rows[1].permission, rows[1].state},
      {rows[2].site, rows[2].permission, rows[2].state},
  };
  EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                       {"127.0.0.1:47380", "Location", "Denied"},
                       {"127.0.0.1:47380", "Camera", "Allowed"},
                       {"app.example", "Notifications", "Allowed"},
                   }));
  // The row shows the site without its scheme, but the answer it carries holds the full origin,
  // which is the form change() and forget() take in the tests below.
  EXPECT_EQ(rows[0].answer, (RememberedAnswer{kOwn, P::kGeolocation, false}));
  EXPECT_TRUE(Prompts()->site_permissions().empty());
}

TEST(SitePermissions, ASwitchedAnswerIsKeptAndAnswersTheNextRequest) {
  Prompts prompts(R"({"http://127.0.0.1:47380": {"geolocation": "deny"}})");
  expect_answers(prompts.ask(1, kGeolocation), {{1, false}});
  // No request is waiting, so the switch yields no steps, yet it is saved at once.
  expect_answers(prompts->change({kOwn, P::kGeolocation, true}), {});
  ASSERT_EQ(prompts.kept.size(), 1u);
  EXPECT_EQ(compact(prompts.kept[0]), R"({"http://127.0.0.1:47380":{"geolocation":"allow"}})");
  expect_answers(prompts.ask(2, kGeolocation), {{2, true}});
  // Only a remembered answer can be switched: none is made for a page that never asked.
  expect_answers(prompts->change({kOwn, P::kCamera, true}), {});
  expect_answers(prompts->change({"http://other.test", P::kGeolocation, true}), {});
  EXPECT_EQ(prompts.kept.size(), 1u);
  // A prompt here proves that the refused switch left no camera answer behind.
  expect_prompt(prompts.ask(3, kCamera), 3, 1);
}

TEST(SitePermissions, AForgottenAnswerIsAskedForAgain) {
  Prompts prompts(R"({"http://127.0.0.1:47380": {"geolocation": "allow", "camera": "deny"}})");
  prompts->forget(kOwn, P::kGeolocation);
  ASSERT_EQ(prompts.kept.size(), 1u);
  EXPECT_EQ(compact(prompts.kept[0]), R"({"http://127.0.0.1:47380":{"camera":"deny"}})");
  // With the answer forgotten the request is a question again; it is not treated as refused.
  expect_prompt(prompts.ask(1, kGeolocation), 1, 1);
  expect_answers(prompts.ask(2, kCamera), {{2, false}});  // still remembered
  // Forgetting what is not remembered keeps nothing; the last answer of a site takes
  // the site with it.
  prompts->forget(kOwn, P::kGeolocation);
  EXPECT_EQ(prompts.kept.size(), 1u);
  prompts->forget(kOwn, P::kCamera);
  ASSERT_EQ(prompts.kept.size(), 2u);
  // The site's key is gone as well: the text is an empty object, not one holding an empty entry
  // for the origin.
  EXPECT_EQ(compact(prompts.kept[1]), "{}");
  EXPECT_TRUE(prompts->site_permissions().empty());
}

TEST(SitePermissions, ASwitchSettlesWaitingRequestsAndAPromptItAnswers) {
  // Camera and microphone together are asked while only the camera is remembered.
  Prompts prompts(R"({"http://127.0.0.1:47380": {"camera": "allow"}})");
  // This prompt is about the location, so it has nothing to do with the camera switched below.
  // Request 2 waits because its microphone half has no answer.
  expect_prompt(prompts.ask(1, kGeolocation), 1, 1);
  expect_answers(prompts.ask(2, kCameraAndMicrophone, 2), {});
  // Denying the camera answers the request waiting behind the prompt; the prompt stays.
  expect_answers(prompts->change({kOwn, P::kCamera, false}), {{2, false}});
  // The prompt survived the switch, so the user's answer still reaches request 1.
  expect_answers(prompts->answered(PromptAnswer::kAllow), {{1, true}});

  // The request the prompt is up for is settled: the prompt goes with it.
  expect_answers(prompts->change({kOwn, P::kCamera, true}), {});
  // Allowing the camera again leaves the microphone open, so the pair is still a question and this
  // time gets the prompt itself.
  expect_prompt(prompts.ask(3, kCameraAndMicrophone, 2), 3, 2);
  // One refused permission refuses the whole request, so the open microphone question no longer
  // matters.
  const auto steps = prompts->change({kOwn, P::kCamera, false});
  EXPECT_TRUE(steps.withdraw_prompt);
  EXPECT_EQ(steps.answers, (std::vector<Answer>{{3, false}}));
  EXPECT_FALSE(steps.prompt);
  // An answer arriving from the withdrawn prompt finds no request and gives no steps.
  expect_answers(prompts->answered(PromptAnswer::kAllow), {});
}

}  // namespace
}  // namespace shell
