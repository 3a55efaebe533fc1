/*
 * Carries window requests from any thread to the window's target on the main thread. A handle
 * wraps each call in a closure for its shared channel, which runs it directly or queues it for a
 * posted drain.
 */
#include "shell/core/window_handle.hpp"

#include <utility>

namespace shell {

WindowChannel::WindowChannel(std::string label, std::shared_ptr<MainDispatcher> dispatcher)
    : label_(std::move(label)), dispatcher_(std::move(dispatcher)) {}

void WindowChannel::attach(WindowTarget* target) { target_ = target; }

void WindowChannel::detach() { target_ = nullptr; }

void WindowChannel::request(Request request) {
  if (dispatcher_->on_main_thread()) {
    if (target_ != nullptr) request(*target_);
    return;
  }
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(request));
    post = !std::exchange(drain_posted_, true);
  }
  // One drain per burst: the queue keeps the order; the dispatcher need not.
  if (post) {
    // The captured shared_ptr keeps the channel alive until the drain has run, even if every
    // handle is gone by then.
    dispatcher_->post([channel = shared_from_this()]() { channel->drain(); });
  }
}

void WindowChannel::drain() {
  std::deque<Request> batch;
  {
    // Swapping the queue out lets the requests run unlocked, so one of them may itself lead to a
    // new request without deadlock.
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    drain_posted_ = false;
  }
  for (auto& request : batch) {
    // Tested for each request, as an earlier one in the batch may have detached the window.
    if (target_ != nullptr) request(*target_);
  }
}

void WindowHandle::navigate(const url::Url& target) const {
  if (!channel_) return;
  channel_->request([target](WindowTarget& window) { window.navigate(target); });
}

void WindowHandle::hand_back(const url::Url& target) const {
  if (!channel_) return;
  channel_->request([target](WindowTarget& window) { window.hand_back(target); });
}

void WindowHandle::focus() const {
  if (!channel_) return;
  channel_->request([](WindowTarget& window) { window.focus(); });
}

const std::string& WindowHandle::label() const {
  static const std::string kNone;
  return channel_ ? channel_->label() : kNone;
}

}  // namespace shell
