// A copyable reference to a window and its web view, usable from any thread.
//
// Requests made on the main thread are carried out at once. Requests made on any
// other thread are queued and carried out on the main thread in the order they were
// made. Once the window is gone, requests have no effect.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "url/url.hpp"

namespace shell {

// What a live window can be asked to do. Implemented by the backend; only ever
// called on the main thread.
class WindowTarget {
 public:
  virtual ~WindowTarget() = default;
  virtual void navigate(const url::Url& target) = 0;
  // A load whose address carries a secret (a sign-in token): it goes to the page
  // like navigate(), but the backend writes that address to no store on disk.
  virtual void hand_back(const url::Url& target) = 0;
  virtual void focus() = 0;
};

// Carries work to the main thread. The backend wraps its main loop in one; the
// tests use a thread of their own.
class MainDispatcher {
 public:
  virtual ~MainDispatcher() = default;
  virtual bool on_main_thread() const = 0;
  // Calls `work` on the main thread soon. Safe from any thread.
  virtual void post(std::function<void()> work) = 0;
  // Calls `work` now when on the main thread, else posts it.
  void run_or_post(std::function<void()> work) {
    if (on_main_thread()) {
      work();
    } else {
      post(std::move(work));
    }
  }
};

// State shared by every copy of one window's handle.
class WindowChannel : public std::enable_shared_from_this<WindowChannel> {
 public:
  using Request = std::function<void(WindowTarget&)>;

  WindowChannel(std::string label, std::shared_ptr<MainDispatcher> dispatcher);

  const std::string& label() const { return label_; }

  // Main thread only: the backend attaches the window once it is built and detaches
  // it when it is destroyed.
  void attach(WindowTarget* target);
  void detach();

  void request(Request request);

 private:
  void drain();

  const std::string label_;
  const std::shared_ptr<MainDispatcher> dispatcher_;
  WindowTarget* target_ = nullptr;  // touched on the main thread only

  std::mutex mutex_;
  std::deque<Request> queue_;  // guarded by mutex_
  bool drain_posted_ = false;  // guarded by mutex_
};

class WindowHandle {
 public:
  WindowHandle() = default;  // refers to no window: every request is dropped
  explicit WindowHandle(std::shared_ptr<WindowChannel> channel) : channel_(std::move(channel)) {}

  void navigate(const url::Url& target) const;
  void hand_back(const url::Url& target) const;
  void focus() const;

  // The window's label ("" for an empty handle).
  const std::string& label() const;

 private:
  std::shared_ptr<WindowChannel> channel_;
};

}  // namespace shell
