// The windows a backend has open, in the order they opened: the one list that every
// lookup of a window (by label, by what it holds) and the list of labels read, so
// that every backend finds its windows the same way. `Window` has `label()`.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

template <class Window>
class WindowRegistry {
 public:
  void add(std::unique_ptr<Window> window) { windows_.push_back(std::move(window)); }

  // The first open window of that label; null when none is.
  Window* labelled(std::string_view label) const {
    return find([label](const Window& w) { return w.label() == label; });
  }

  // The first open window for which `matches(window)` holds; null when none does.
  template <class Predicate>
  Window* find(Predicate matches) const {
    for (const auto& w : windows_) {
      if (matches(*w)) return w.get();
    }
    return nullptr;
  }

  // Every open window's label, in the order they opened.
  std::vector<std::string> labels() const {
    std::vector<std::string> labels;
    labels.reserve(windows_.size());
    for (const auto& w : windows_) labels.emplace_back(w->label());
    return labels;
  }

  // Runs `act(window)` for every open window, in the order they opened.
  template <class Action>
  void for_each(Action act) const {
    for (const auto& w : windows_) act(*w);
  }

  // Takes `window` out of the list and hands it to the caller, which frees it when
  // the platform lets it (a window is often still inside its own destroy handler);
  // null when it is not in the list.
  std::unique_ptr<Window> take(const Window* window) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [window](const auto& w) { return w.get() == window; });
    if (it == windows_.end()) return nullptr;
    std::unique_ptr<Window> taken = std::move(*it);
    windows_.erase(it);
    return taken;
  }

 private:
  std::vector<std::unique_ptr<Window>> windows_;
};

}  // namespace shell
