/*
 * Checks how the registry finds, lists and gives up the windows it owns, using three small windows
 * of which two share a label. The view number is what tells those two apart. Order of adding
 * matters throughout: it decides which "main" a label lookup returns and how the lists read before
 * and after a window is taken out.
 */
#include "shell/core/window_registry.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {

struct FakeWindow {
  std::string name;
  int view = 0;
  const std::string& label() const { return name; }
};

WindowRegistry<FakeWindow> three_windows() {
  WindowRegistry<FakeWindow> registry;
  registry.add(std::make_unique<FakeWindow>(FakeWindow{"main", 1}));
  registry.add(std::make_unique<FakeWindow>(FakeWindow{"help", 2}));
  registry.add(std::make_unique<FakeWindow>(FakeWindow{"main", 3}));  // a second "main"
  return registry;
}

TEST(WindowRegistry, LooksUpByLabelAndByWhatAWindowHolds) {
  auto registry = three_windows();
  struct Case {
    std::string label;
    int view;  // of the window found, 0 for none
  };
  const Case cases[] = {{"main", 1}, {"help", 2}, {"other", 0}, {"", 0}};
  for (const auto& c : cases) {
    const FakeWindow* found = registry.labelled(c.label);
    // Views start at 1, so 0 can stand for a null result without being mistaken for a window.
    EXPECT_EQ(found != nullptr ? found->view : 0, c.view) << c.label;
  }
  // A predicate reaches the second "main", which a lookup by label hides behind the first.
  EXPECT_EQ(registry.find([](const FakeWindow& w) { return w.view == 3; })->name, "main");
  EXPECT_EQ(registry.find([](const FakeWindow& w) { return w.view == 9; }), nullptr);
  EXPECT_EQ(registry.labels(), (std::vector<std::string>{"main", "help", "main"}));
}

TEST(WindowRegistry, ATakenWindowIsGoneFromEveryLookupAndHandedOver) {
  auto registry = three_windows();
  FakeWindow* first = registry.labelled("main");
  const std::unique_ptr<FakeWindow> taken = registry.take(first);
  ASSERT_EQ(taken.get(), first);
  EXPECT_EQ(registry.labels(), (std::vector<std::string>{"help", "main"}));
  // With view 1 gone, the label now leads to the next window that carries it.
  EXPECT_EQ(registry.labelled("main")->view, 3);
  // The pointer still refers to a live object, since taken owns it.
  EXPECT_EQ(registry.take(first), nullptr);  // not in the list any more
  std::vector<int> seen;
  registry.for_each([&](FakeWindow& w) { seen.push_back(w.view); });
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace shell
