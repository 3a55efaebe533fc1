/*
 * Checks that an event reaches just its own listeners, in the order they were added, as a direct
 * call on the emitting thread.
 */
#include "shell/core/event_bus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace shell {
namespace {

TEST(EventBus, CallsListenersOfTheEventInOrderOnTheEmittingThread) {
  EventBus bus;
  std::vector<std::string> seen;
  std::thread::id where;
  bus.listen("deep-link://new-url", [&](const std::string& p) {
    seen.push_back("a:" + p);
    where = std::this_thread::get_id();
  });
  bus.listen("other", [&](const std::string& p) { seen.push_back("other:" + p); });
  bus.listen("deep-link://new-url", [&](const std::string& p) { seen.push_back("b:" + p); });

  std::thread emitter([&] { bus.emit("deep-link://new-url", "[\"x\"]"); });
  const auto emitter_id = emitter.get_id();
  // Joining first makes it sound to read seen and where here without a lock.
  emitter.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"a:[\"x\"]", "b:[\"x\"]"}));
  EXPECT_EQ(where, emitter_id);
}

TEST(EventBus, UnlistenStopsDeliveryAndHandlersMayReenter) {
  EventBus bus;
  int calls = 0;
  EventBus::ListenerId id = 0;
  // The handler captures id by reference, because listen returns the value only after the handler
  // has been built.
  id = bus.listen("e", [&](const std::string&) {
    ++calls;
    bus.unlisten(id);  // from inside its own call
    bus.emit("unrelated", "");
  });
  bus.emit("e", "");
  bus.emit("e", "");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace shell
