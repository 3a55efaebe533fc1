// Named events with text payloads. Listeners are called synchronously, on the
// thread that emits, in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class EventBus {
 public:
  using Handler = std::function<void(const std::string& payload)>;
  using ListenerId = std::uint64_t;

  ListenerId listen(std::string event, Handler handler);
  void unlisten(ListenerId id);
  void emit(std::string_view event, const std::string& payload);

 private:
  struct Listener {
    ListenerId id;
    std::string event;
    Handler handler;
  };
  std::mutex mutex_;
  std::vector<Listener> listeners_;  // guarded by mutex_
  ListenerId next_id_ = 1;           // guarded by mutex_
};

}  // namespace shell
