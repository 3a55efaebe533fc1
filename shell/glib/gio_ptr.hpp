// GIO's resources that end with their owner: a D-Bus signal subscription, and a
// cancellable that cancels what it was handed to when its owner goes.
#pragma once

#include <gio/gio.h>

#include <utility>

#include "shell/glib/glib_ptr.hpp"

namespace shell::glib {

class DBusSubscription {
 public:
  DBusSubscription() = default;
  DBusSubscription(GDBusConnection* bus, guint id) : bus_(retain(bus)), id_(id) {}
  ~DBusSubscription() { reset(); }
  DBusSubscription(DBusSubscription&& other) noexcept
      : bus_(std::move(other.bus_)), id_(std::exchange(other.id_, 0)) {}
  DBusSubscription& operator=(DBusSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      bus_ = std::move(other.bus_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  void reset() {
    if (bus_ && id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), id_);
    bus_.reset();
    id_ = 0;
  }

 private:
  GObjectPtr<GDBusConnection> bus_;
  guint id_ = 0;
};

// Cancels the operations it was handed to when it goes, so that none of their
// callbacks runs on an owner that is gone.
class Cancellation {
 public:
  Cancellation() : cancellable_(g_cancellable_new()) {}
  ~Cancellation() {
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
  }
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  GCancellable* get() const { return cancellable_.get(); }

 private:
  GObjectPtr<GCancellable> cancellable_;
};

}  // namespace shell::glib
