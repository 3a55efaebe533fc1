/*
 * Checks the table that maps command names to window queries, and the JSON answers built from a
 * fake window's facts. Answers and refusals go through one helper that turns an error into text,
 * so a single comparison covers both. The tests change fields of the fake to see how missing facts
 * or a fixed size alter the outcome, and read back what the fake recorded where the answer alone
 * would not tell.
 */
#include "shell/core/window_state.hpp"

#include <gtest/gtest.h>

#include <set>

#include "tests/unit/support/fake_window_state.hpp"

namespace shell {
namespace {

using Json = nlohmann::json;
using testing::FakeWindowState;

// The label list is fixed here, which is why both queries for all windows and all webviews expect
// "main" and "other". A refusal comes back as a string starting with "error: ".
Json answer(WindowQuery query, FakeWindowState& window, const Json& args = Json::object()) {
  auto result = answer_window_query(query, window, {"main", "other"}, args);
  return result ? result.value() : Json("error: " + result.error().message);
}

TEST(WindowQueries, EachCommandIsNamedOnceAndEveryQueryHasOne) {
  std::set<std::string_view> commands;
  std::set<WindowQuery> queries;
  for (const auto& entry : window_queries()) {
    // insert() reports false in second when the value was already there, so a repeated command or
    // query fails on its own entry.
    EXPECT_TRUE(commands.insert(entry.command).second) << entry.command;
    EXPECT_TRUE(queries.insert(entry.query).second) << entry.command;
    EXPECT_TRUE(entry.command.starts_with("plugin:window|") ||
                entry.command.starts_with("plugin:webview|"))
        << entry.command;
  }
  // Relies on kWebviewSize being the last enumerator and on values running from 0 without a break;
  // its value plus one is then the number of queries, and a set of distinct ones of that size
  // leaves none out.
  EXPECT_EQ(queries.size(), static_cast<size_t>(WindowQuery::kWebviewSize) + 1);
}

TEST(WindowQueries, AnswersFromTheBackendsTypedFacts) {
  FakeWindowState window;
  const Json primary = {{"name", "DP-1"},
                        {"position", {{"x", 0}, {"y", 0}}},
                        {"size", {{"width", 3840}, {"height", 2160}}},
                        {"scaleFactor", 2.0}};
  // A monitor without a name is answered with a null name, not an empty text or a left-out key. It
  // starts at x 3840, exactly where the primary one ends.
  const Json second = {{"name", nullptr},
                       {"position", {{"x", 3840}, {"y", 0}}},
                       {"size", {{"width", 1920}, {"height", 1080}}},
                       {"scaleFactor", 1.0}};
  struct Case {
    WindowQuery query;
    Json expected;
  };
  // The numbers fit together: the inner area starts 10 right of and 50 below the outer corner (120
  // against 110, 90 against 40), and the webview starts 60 down inside it, which leaves 1640 - 60
  // = 1580 of height. Mixing up two of these rectangles therefore gives a wrong number.
  const Case cases[] = {
      {WindowQuery::kTitle, "Main"},
      {WindowQuery::kScaleFactor, 2.0},
      {WindowQuery::kInnerSize, {{"width", 2560}, {"height", 1640}}},
      {WindowQuery::kOuterSize, {{"width", 2580}, {"height", 1700}}},
      {WindowQuery::kInnerPosition, {{"x", 120}, {"y", 90}}},
      {WindowQuery::kOuterPosition, {{"x", 110}, {"y", 40}}},
      {WindowQuery::kIsMaximized, true},
      {WindowQuery::kIsMinimized, false},
      {WindowQuery::kIsMaximizable, true},
      {WindowQuery::kTheme, "dark"},
      {WindowQuery::kActivityName, nullptr},
      {WindowQuery::kCurrentMonitor, primary},
      {WindowQuery::kAvailableMonitors, Json::array({primary, second})},
      {WindowQuery::kCursorPosition, {{"x", 400}, {"y", 300}}},
      {WindowQuery::kGetAllWindows, Json::array({"main", "other"})},
      {WindowQuery::kGetAllWebviews, Json::array({"main", "other"})},
      {WindowQuery::kWebviewSize, {{"width", 2560}, {"height", 1580}}},
      {WindowQuery::kWebviewPosition, {{"x", 0}, {"y", 60}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(c.query, window), c.expected) << static_cast<int>(c.query);
  }
}

TEST(WindowQueries, APositionTheWindowSystemDoesNotTellIsRefusedNotMadeUp) {
  FakeWindowState window;
  // Just the three positions are taken away; the sizes and the webview's place inside the window
  // stay known and must not be refused along with them.
  window.inner_at = std::nullopt;
  window.outer_at = std::nullopt;
  window.cursor = std::nullopt;
  struct Case {
    WindowQuery query;
    Json expected;
  };
  const Case cases[] = {
      {WindowQuery::kInnerPosition,
       "error: the window's position is not known: the window system does not tell it"},
      {WindowQuery::kOuterPosition,
       "error: the window's position is not known: the window system does not tell it"},
      {WindowQuery::kCursorPosition,
       "error: the pointer's position is not known: the window system does not tell it"},
      // What the window system does tell is answered as before.
      {WindowQuery::kInnerSize, {{"width", 2560}, {"height", 1640}}},
      {WindowQuery::kWebviewPosition, {{"x", 0}, {"y", 60}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(c.query, window), c.expected) << static_cast<int>(c.query);
  }
}

TEST(WindowQueries, MonitorFromPointTakesDevicePixelsAndNeedsNumbers) {
  FakeWindowState window;
  // x 4000 lies past the primary monitor's 3840 device pixels, so the second one answers. Divided
  // by the primary's scale of 2 it would be 2000 and land on the wrong monitor.
  EXPECT_EQ(answer(WindowQuery::kMonitorFromPoint, window, {{"x", 4000}, {"y", 10}})["size"],
            Json({{"width", 1920}, {"height", 1080}}));
  // A point left of both monitors is a valid question whose answer is null, not an error.
  EXPECT_EQ(answer(WindowQuery::kMonitorFromPoint, window, {{"x", -5}, {"y", 10}}), Json());
  EXPECT_EQ(window.asked_points, (std::vector<PixelPoint>{{4000, 10}, {-5, 10}}));
  // No arguments, a number given as text, and a missing y are all refused with the same message;
  // nothing is converted or filled in.
  for (const Json& args : {Json::object(), Json{{"x", "1"}, {"y", 2}}, Json{{"x", 1}}}) {
    EXPECT_EQ(answer(WindowQuery::kMonitorFromPoint, window, args),
              "error: monitor_from_point needs numeric \"x\" and \"y\"")
        << args.dump();
  }
}

TEST(WindowQueries, TheMaximiseToggleLeavesAFixedSizeWindowAlone) {
  FakeWindowState window;
  // The answer is null whether or not anything was toggled, so the fake's counter is what shows
  // the difference.
  EXPECT_EQ(answer(WindowQuery::kToggleMaximize, window), Json());
  EXPECT_EQ(window.toggles, 1);
  window.is_resizable = false;
  EXPECT_EQ(answer(WindowQuery::kToggleMaximize, window), Json());
  EXPECT_EQ(window.toggles, 1);
}

}  // namespace
}  // namespace shell
