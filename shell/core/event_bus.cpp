/*
 * Keeps the list of listeners under a mutex and calls the matching ones with an event's payload.
 */
#include "shell/core/event_bus.hpp"

#include <algorithm>

namespace shell {

EventBus::ListenerId EventBus::listen(std::string event, Handler handler) {
  std::lock_guard lock(mutex_);
  ListenerId id = next_id_++;
  listeners_.push_back({id, std::move(event), std::move(handler)});
  return id;
}

void EventBus::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void EventBus::emit(std::string_view event, const std::string& payload) {
  // Call outside the lock: a handler may listen, unlisten or emit in turn.
  std::vector<Handler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) {
      if (l.event == event) handlers.push_back(l.handler);
    }
  }
  // Works on copies: a listener removed after they were taken, even by an earlier handler, is
  // still called this once, and one added meanwhile waits for the next emit.
  for (const auto& handler : handlers) handler(payload);
}

}  // namespace shell
