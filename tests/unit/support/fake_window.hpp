// A stand-in for the backend's main loop and window, for tests of code that talks to
// a window through shell::WindowHandle.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/window_handle.hpp"

namespace testing_support {

// A "main thread" of its own that runs posted work in order.
class ThreadDispatcher : public shell::MainDispatcher {
 public:
  ThreadDispatcher() : thread_([this] { loop(); }) {}
  ~ThreadDispatcher() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == thread_.get_id(); }

  void post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
    }
    cv_.notify_all();
  }

  // Runs `work` on the main thread and waits for it.
  void run_sync(const std::function<void()>& work) {
    std::mutex m;
    std::condition_variable done_cv;
    bool done = false;
    post([&] {
      work();
      std::lock_guard lock(m);
      done = true;
      done_cv.notify_all();
    });
    std::unique_lock lock(m);
    done_cv.wait(lock, [&] { return done; });
  }

  // Waits until everything posted so far has run.
  void flush() {
    run_sync([] {});
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      cv_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;
      auto work = std::move(work_.front());
      work_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the members above exist
};

// Records what the window was asked to do, and on which thread.
class RecordingWindow : public shell::WindowTarget {
 public:
  explicit RecordingWindow(const shell::MainDispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void navigate(const url::Url& target) override {
    record("navigate " + std::string(target.href()));
  }
  void hand_back(const url::Url& target) override {
    record("hand_back " + std::string(target.href()));
  }
  void focus() override { record("focus"); }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool all_on_main_thread() const {
    std::lock_guard lock(mutex_);
    return all_on_main_;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    all_on_main_ = all_on_main_ && dispatcher_.on_main_thread();
    calls_.push_back(std::move(call));
  }

  const shell::MainDispatcher& dispatcher_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  bool all_on_main_ = true;
};

// A window "label" attached to a RecordingWindow on a ThreadDispatcher.
struct FakeWindow {
  std::shared_ptr<ThreadDispatcher> dispatcher = std::make_shared<ThreadDispatcher>();
  RecordingWindow window{*dispatcher};
  std::shared_ptr<shell::WindowChannel> channel =
      std::make_shared<shell::WindowChannel>("main", dispatcher);

  FakeWindow() {
    dispatcher->run_sync([this] { channel->attach(&window); });
  }
  ~FakeWindow() {
    dispatcher->run_sync([this] { channel->detach(); });
  }
  shell::WindowHandle handle() const { return shell::WindowHandle(channel); }
};

}  // namespace testing_support
