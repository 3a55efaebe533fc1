/*
 * Drives a Runtime subclass that records what it is asked to do, and checks the order of setup and
 * activation, the start of plug-ins, the scripts pages get, who may call which command and how
 * events reach a page. A page request enters through ask(), goes to page_message() and comes back
 * as text through a callback. The dispatcher runs work in place, so whatever a call causes has
 * happened when it returns and the tests compare logs without waiting. Hooks and plug-ins have to
 * be registered before the builder is moved into the Backend.
 */
#include "shell/core/runtime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/core/page_channel.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/request_bounds.hpp"
#include "tests/unit/support/fake_launcher.hpp"
#include "tests/unit/support/fake_window_state.hpp"

namespace shell {
namespace {

using Json = nlohmann::json;

// Everything runs where it is asked for: the tests are the main thread.
class InlineDispatcher final : public MainDispatcher {
 public:
  bool on_main_thread() const override { return true; }
  // Runs the work before returning, which lets callers hand in lambdas that refer to their own
  // locals.
  void post(std::function<void()> work) override { work(); }
};

// Remembers the settings it was started with; "broken" fails its start.
class Recorder final : public Plugin {
 public:
  // The name also selects the behaviour: any name but "broken" starts successfully.
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  Result<void> initialize(App&, const Json* settings) override {
    // Set before the failure below, so it tells whether the start was reached, not whether it
    // succeeded.
    started = true;
    // A null pointer is recorded as the JSON string "none", which differs from the JSON null that
    // `seen` holds in a plug-in that was never started.
    seen = settings != nullptr ? *settings : Json("none");
    if (name_ == "broken") return Error{"broken: no settings"};
    return success();
  }
  std::vector<std::string> page_scripts(const page_channel::Names& channel) const override {
    // Carries both the plug-in's name and the channel's function name, so one comparison shows
    // whose script it is and which channel names were passed in.
    return {"/* " + name_ + " " + channel.shell_function + " */"};
  }
  void on_open_urls(App&, const std::vector<std::string>& urls) override {
    opened = urls;
    // The log is optional: tests that look only at `opened` leave it null.
    if (log != nullptr) log->push_back("links to " + name_);
  }

  bool started = false;
  Json seen;
  // Replaced by each call, so it holds the last batch of links and not a sum of them.
  std::vector<std::string> opened;
  // Not owned. It points at the Backend's log in the ordering test, and so must be set again for
  // each new Backend.
  std::vector<std::string>* log = nullptr;  // what happens, in order

 private:
  std::string name_;
};

// A Runtime without a desktop behind it: it refuses windows, knows the one label "main" and keeps
// what the base class asks of it in public vectors. The using-declarations below open the
// protected steps to the tests, which call them in the order they want to check.
class Backend final : public Runtime {
 public:
  Backend(AppBuilder builder, Context context)
      : Runtime(std::move(builder), std::move(context), std::make_shared<InlineDispatcher>()) {}

  Result<WindowHandle> create_window(const WindowDescription&) override {
    return Error{"no windows here"};
  }
  void exit() override {}
  void tell_user(const std::string&) override {}
  Launcher& launcher() override { return launcher_; }

  WindowState* window_state(std::string_view label) override {
    // Recorded before the label is compared, so a lookup of an unknown label counts too.
    queries.push_back(std::string(label));
    // The pointer leads to a member, which lives as long as this Backend; any other label gives
    // null.
    return label == "main" ? &main_window : nullptr;
  }
  std::vector<std::string> window_labels() const override { return {"main"}; }
  void deliver_event(std::string_view label, const std::string& detail) override {
    // Label and detail are joined by one space, as in `main {"event":"ping",...}`.
    delivered.push_back(std::string(label) + " " + detail);
  }
  // Goes to the same log as the setup hook and the links, so that the order between them can be
  // compared.
  void present_windows() override { log.push_back("windows forward"); }

  // The answer a page gets for `body`, sent from `view_uri` in window "main".
  std::string ask(const Json& body, const std::string& view_uri) {
    std::string answer;
    // The callback writes to a local by reference. That holds because the answer comes before
    // page_message() returns; an answer that came later would write to a string that is gone. With
    // no answer at all the result is an empty string.
    page_message(PageMessage{"main", view_uri, body}, [&](Result<Json> result) {
      // A success is dumped as JSON, so a string keeps its quotes: the name Example comes back as
      // "Example" with them. A failure has the prefix "error: " and no quotes, which keeps the two
      // apart.
      answer = result ? result.value().dump() : "error: " + result.error().message;
    });
    return answer;
  }

  using Runtime::activated;
  using Runtime::initialize_plugins;
  using Runtime::opened;
  using Runtime::open_urls;
  using Runtime::page_committed;
  using Runtime::run_setup_once;
  using Runtime::shell_world_scripts;

  std::vector<std::string> queries;
  testing::FakeWindowState main_window;
  std::vector<std::string> delivered;
  std::vector<std::string> log;

 private:
  testing_support::FakeLauncher launcher_;
};

// The scheme has to equal local_scheme in test_context(), or this page would count as remote and
// the permitted cases would be refused.
constexpr char kLocal[] = "brivane-local://localhost/index.html";
constexpr char kRemote[] = "https://app.example/";

// Local pages of the main window may ask for the app's name, a window query and the
// event commands; no page may ask for anything else.
std::shared_ptr<const PermissionSet> local_main_permissions() {
  PermissionTables tables;
  // One entry serves all the commands below: it asks for a local page and for the window "main".
  const AclEntry local_main{PageKind::kLocal, "", {"main"}, {}, std::nullopt};
  // The tray command is permitted although this runtime has no answer for it, so a request for it
  // passes the permission set and shows what the command tables say. plugin:app|version is left
  // out on purpose of the tests: it is refused even to a local page.
  for (const char* command : {"plugin:app|name", "plugin:window|title", "plugin:event|listen",
                              "plugin:event|emit", "plugin:tray|new"}) {
    tables.allowed[command] = {local_main};
  }
  return std::make_shared<PermissionSet>(std::move(tables));
}

Context test_context() {
  Context context;
  context.identifier = "com.example.app";
  context.package.name = "Example";
  // Page scripts derive their names from this: "example" gives the function __example_invoke.
  context.channel_name = "example";
  context.local_scheme = "brivane-local";
  context.permissions = local_main_permissions();
  return context;
}

// As the shell's script world posts a request past a bound: the name alone.
Json over_bound(const std::string& command, const char* bound, const char* page) {
  // `bound` says which limit was passed: "large" is answered with the size error and "deep" with
  // the depth error, provided the command is permitted. The arguments are null because they are
  // not sent.
  return Json{{"cmd", command}, {"args", nullptr}, {"page", page}, {"bound", bound}};
}

// As the shell's script world posts it: the arguments as JSON text.
Json request(const std::string& command, const Json& args, const char* page) {
  // An empty {} passed as `args` makes a null Json, so the text sent is "null" and not "{}". The
  // runtime takes it as a call without arguments.
  return Json{{"cmd", command}, {"args", args.dump()}, {"page", page}};
}

// Takes the text as it is, so a test can send what dump() would not write: cut-off JSON, a run of
// blanks or an embedded NUL.
Json request_text(const std::string& command, const std::string& args_text, const char* page) {
  return Json{{"cmd", command}, {"args", args_text}, {"page", page}};
}

TEST(Runtime, RunsTheSetupHookOnceHoweverOftenTheDesktopActivates) {
  AppBuilder builder;
  int runs = 0;
  // The hook holds `runs` by reference, so the counter is declared before the backend and outlives
  // it.
  builder.setup([&](App&) {
    ++runs;
    return success();
  });
  Backend backend(std::move(builder), test_context());
  backend.run_setup_once();
  backend.run_setup_once();
  EXPECT_EQ(runs, 1);
}

TEST(Runtime, ActivationAndOpeningRunTheSetupOnceInTheirOrder) {
  // Each case is a sequence of desktop signals and the whole log expected after it. Comparing
  // whole logs catches a step that ran twice as well as one that ran too early.
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "activate" or "open"
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a launch", {"activate"}, {"setup", "windows forward"}},
      {"a launch, then another",
       {"activate", "activate"},
       {"setup", "windows forward", "windows forward"}},
      {"a link first: the plug-in has it before the setup",
       {"open", "activate"},
       {"links to deep-link", "setup", "windows forward"}},
      {"a launch, then a link", {"activate", "open"}, {"setup", "windows forward", "links to deep-link"}},
  };
  for (const auto& c : cases) {
    AppBuilder builder;
    auto plugin = std::make_unique<Recorder>("deep-link");
    // Taken before the plug-in is moved into the builder; it stays valid while the backend, which
    // receives the builder, is alive.
    Recorder* recorder = plugin.get();
    builder.plugin(std::move(plugin));
    // The hook must be registered before the backend exists, yet it writes to the backend's log.
    // It therefore captures this pointer by reference, and the pointer is filled in after
    // construction and before the first step.
    std::vector<std::string>* log = nullptr;
    builder.setup([&log](App&) {
      log->push_back("setup");
      return success();
    });
    Backend backend(std::move(builder), test_context());
    log = &backend.log;
    recorder->log = log;
    for (const auto& step : c.steps) {
      if (step == "activate") {
        backend.activated();
      } else {
        backend.opened({"brivane://x?token=t"});
      }
    }
    EXPECT_EQ(backend.log, c.log) << c.name;
  }
}

TEST(Runtime, StartsEachPluginWithItsOwnSettingsAndStopsAtTheFirstFailure) {
  AppBuilder builder;
  builder.plugin(std::make_unique<Recorder>("first"));
  builder.plugin(std::make_unique<Recorder>("broken"));
  builder.plugin(std::make_unique<Recorder>("last"));
  Context context = test_context();
  // Only "first" has an entry. The plug-in "broken" is started with a null pointer, which the
  // Recorder keeps as "none".
  context.plugin_settings = Json{{"first", {{"a", 1}}}};
  Backend backend(std::move(builder), std::move(context));

  auto started = backend.initialize_plugins();
  ASSERT_FALSE(started.ok());
  // The plug-in's own message comes out unchanged.
  EXPECT_EQ(started.error().message, "broken: no settings");
  EXPECT_EQ(backend.plugin_as<Recorder>("first")->seen, (Json{{"a", 1}}));
  EXPECT_EQ(backend.plugin_as<Recorder>("broken")->seen, "none");
  // Plug-ins start in the order they were added, so the failure of the second leaves the third
  // untouched.
  EXPECT_FALSE(backend.plugin_as<Recorder>("last")->started);
}

TEST(Runtime, GivesPagesTheRelayFirstThenThePluginsScriptsAndHandsLinksToPlugins) {
  AppBuilder builder;
  builder.plugin(std::make_unique<Recorder>("first"));
  Backend backend(std::move(builder), test_context());
  // Comparing the whole vector fixes the order and the number of scripts: the relay's first, then
  // one from the single plug-in.
  EXPECT_EQ(backend.shell_world_scripts(),
            (std::vector<std::string>{
                page_channel::shell_world_script(page_channel::names_for("example")),
                "/* first __example_invoke */"}));
  backend.open_urls({"brivane://a"});
  EXPECT_EQ(backend.plugin_as<Recorder>("first")->opened, std::vector<std::string>{"brivane://a"});
}

TEST(CallingPageKind, IsLocalOnlyWhenTheViewAndThePagesOwnReportAgreeOnALocalAddress) {
  struct Case {
    const char* view;
    const char* reported;
    PageKind expected;
  };
  // Both addresses must be the same, with the local scheme and the host localhost. A different
  // path is enough to make the caller remote, and so is another host even when both addresses
  // agree.
  const Case cases[] = {
      {kLocal, kLocal, PageKind::kLocal},
      {kLocal, "brivane-local://localhost/other.html", PageKind::kRemote},  // a frame's report
      {kRemote, kRemote, PageKind::kRemote},
      {kRemote, kLocal, PageKind::kRemote},  // a remote page claiming to be local
      {"", "", PageKind::kRemote},
      {"brivane-local://elsewhere/index.html", "brivane-local://elsewhere/index.html",
       PageKind::kRemote},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calling_page_kind(c.view, c.reported, "brivane-local"), c.expected) << c.view << " / " << c.reported;
  }
}

TEST(Runtime, AnswersPageMessagesThroughThePermissionSetAndTheCommandTables) {
  Backend backend(AppBuilder(), test_context());
  struct Case {
    Json body;
    const char* view;
    const char* answer;
  };
  // In the third case the body claims a local page while the view shows a remote one. The refusal
  // shows that the page's own report alone earns nothing.
  const Case cases[] = {
      {request("plugin:app|name", {}, kLocal), kLocal, R"("Example")"},
      {request("plugin:app|name", {}, kRemote), kRemote,
       "error: Command plugin:app|name not allowed by ACL"},
      {request("plugin:app|name", {}, kLocal), kRemote,
       "error: Command plugin:app|name not allowed by ACL"},
      {request("plugin:app|version", {}, kLocal), kLocal,
       "error: Command plugin:app|version not allowed by ACL"},
      {request("plugin:window|title", {}, kLocal), kLocal, R"("Main")"},
      {request("plugin:tray|new", {}, kLocal), kLocal,
       "error: plugin:tray|new is not available on this platform"},
      {Json{{"args", Json::object()}}, kLocal, "error: malformed request"},
      {Json("plugin:app|name"), kLocal, "error: malformed request"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backend.ask(c.body, c.view), c.answer) << c.body.dump() << " from " << c.view;
  }
  // One backend serves all eight cases, so this counts the lookups of the whole table. Only the
  // permitted title command looked up its window; the refused and malformed requests did not.
  EXPECT_EQ(backend.queries, std::vector<std::string>{"main"});
}

// The cases pin the order of the checks: the name's length, the permission, the size and depth of
// the arguments, and last their parsing. A refused caller thus gets the same answer whatever
// arguments it sent.
TEST(Runtime, DecidesOnTheCommandBeforeItBoundsAndReadsTheArguments) {
  Backend backend(AppBuilder(), test_context());
  // One byte past the limit.
  const std::string huge(kRequestBounds.max_bytes + 1, ' ');
  // One level past the limit and correctly closed, so it is valid JSON. Being an array it would
  // also be malformed as arguments, so the depth error expected for it shows that depth is judged
  // first.
  const std::string deep = std::string(kRequestBounds.max_depth + 1, '[') +
                           std::string(kRequestBounds.max_depth + 1, ']');
  // The length is given because a string made from the bare literal would end at the NUL: 13
  // characters, the NUL and 2 more make 16.
  const std::string nul_name("plugin:app|na\0me", 16);
  const std::string too_large = "error: " + request_too_large_error();
  const std::string too_deep = "error: " + request_too_deep_error();
  struct Case {
    const char* what;
    Json body;
    const char* view;
    std::string answer;
  };
  // The arguments with a NUL are four bytes: a complete "{}", the NUL and a stray "{". A reader
  // that stopped at the NUL would accept them, so the expected error shows that the whole length
  // is read. Missing arguments are fine, while an object in place of text is malformed.
  const Case cases[] = {
      {"a refused command's oversized arguments are not looked at",
       request_text("plugin:app|name", huge, kRemote), kRemote,
       "error: Command plugin:app|name not allowed by ACL"},
      {"nor its deep ones", request_text("plugin:app|name", deep, kRemote), kRemote,
       "error: Command plugin:app|name not allowed by ACL"},
      {"a permitted command with too much", request_text("plugin:app|name", huge, kLocal), kLocal,
       too_large},
      {"a permitted command nested too deeply", request_text("plugin:event|emit", deep, kLocal),
       kLocal, too_deep},
      {"a name too long to decide on", request_text(std::string(huge.size(), 'x'), "{}", kLocal),
       kLocal, too_large},
      // What the page side sends for a request past a bound: the name alone.
      {"a refused command sent past a bound", over_bound("plugin:app|name", "large", kRemote),
       kRemote, "error: Command plugin:app|name not allowed by ACL"},
      {"a refused command sent past the depth bound",
       over_bound("plugin:app|name", "deep", kRemote), kRemote,
       "error: Command plugin:app|name not allowed by ACL"},
      {"a permitted command sent past a bound", over_bound("plugin:app|name", "large", kLocal),
       kLocal, too_large},
      {"a permitted command sent past the depth bound",
       over_bound("plugin:app|name", "deep", kLocal), kLocal, too_deep},
      {"an unknown command sent past a bound", over_bound("plugin:nobody|x", "deep", kLocal),
       kLocal, "error: Command plugin:nobody|x not allowed by ACL"},
      {"the refusal holds the whole name, NUL and all", request(nul_name, {}, kLocal), kLocal,
       "error: Command " + nul_name + " not allowed by ACL"},
      {"arguments that are not an object", request_text("plugin:app|name", "[1]", kLocal), kLocal,
       "error: malformed request"},
      {"arguments that are not JSON", request_text("plugin:app|name", "{", kLocal), kLocal,
       "error: malformed request"},
      {"text after a NUL in the arguments",
       request_text("plugin:app|name", std::string("{}\0{", 4), kLocal), kLocal,
       "error: malformed request"},
      {"arguments written out rather than as text",
       Json{{"cmd", "plugin:app|name"}, {"args", Json::object()}, {"page", kLocal}}, kLocal,
       "error: malformed request"},
      {"no arguments at all", Json{{"cmd", "plugin:app|name"}, {"page", kLocal}}, kLocal,
       R"("Example")"},
  };
  for (const auto& c : cases) EXPECT_EQ(backend.ask(c.body, c.view), c.answer) << c.what;
}

TEST(Runtime, DeliversEventsToAPagesSubscriptionUntilItsWindowShowsAnotherDocument) {
  Backend backend(AppBuilder(), test_context());
  // The answer is the subscription's id, a JSON number printed as text. The same 1 returns as "id"
  // in each delivery below.
  ASSERT_EQ(backend.ask(request("plugin:event|listen", {{"event", "ping"}}, kLocal), kLocal), "1");
  backend.events().emit("ping", R"({"n":1})");
  // Nobody listens to "pong", so nothing is delivered for it.
  backend.events().emit("pong", "ignored");
  // A payload that does not parse as JSON is not dropped; it arrives as a JSON string.
  backend.events().emit("ping", "not json");
  EXPECT_EQ(backend.delivered,
            (std::vector<std::string>{R"(main {"event":"ping","id":1,"payload":{"n":1}})",
                                      R"(main {"event":"ping","id":1,"payload":"not json"})"}));
  // A new document in the window ends the subscriptions of the one before, so the count stays at
  // the two earlier deliveries.
  backend.page_committed("main");
  backend.events().emit("ping", "late");
  EXPECT_EQ(backend.delivered.size(), 2u);
}

TEST(MainDispatcher, RunsWorkAtOnceOnTheMainThreadAndPostsItFromElsewhere) {
  // Counts posted work without running it, so work run at once and work posted show up in
  // different counters.
  struct Recording final : MainDispatcher {
    bool main = true;
    int posted = 0;
    bool on_main_thread() const override { return main; }
    void post(std::function<void()>) override { ++posted; }
  } dispatcher;
  int ran = 0;
  dispatcher.run_or_post([&] { ++ran; });
  dispatcher.main = false;
  dispatcher.run_or_post([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dispatcher.posted, 1);
}

}  // namespace
}  // namespace shell
