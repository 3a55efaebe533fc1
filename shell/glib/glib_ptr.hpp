// Owning references to GObjects and GLib allocations, weak references, signal
// connections and main-loop sources that end with their owner. GLib and GObject only,
// so that GIO code uses it as well as the GTK backend. Everything here is for the
// thread that runs the main loop.
#pragma once

#include <glib-object.h>
#include <glib-unix.h>

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace shell::glib {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Holds one reference. Adopt a new (transfer-full) reference with GObjectPtr<T>(p),
// take an extra one of a borrowed object with retain(p).
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <class T>
GObjectPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

// An owned GLib value of a type with its own free function (boxed types, GVariant,
// GBytes, strings).
template <class T, auto Free>
struct FreeWith {
  void operator()(T* value) const {
    if (value != nullptr) Free(value);
  }
};
template <class T, auto Free>
using GlibPtr = std::unique_ptr<T, FreeWith<T, Free>>;

inline void free_chars(gchar* text) { g_free(text); }
inline void free_strv(gchar** list) { g_strfreev(list); }

using GCharPtr = GlibPtr<gchar, free_chars>;
using GStrvPtr = GlibPtr<gchar*, free_strv>;
using GErrorPtr = GlibPtr<GError, g_error_free>;
using GBytesPtr = GlibPtr<GBytes, g_bytes_unref>;
using GVariantPtr = GlibPtr<GVariant, g_variant_unref>;

// A GList whose cells are owned; the elements are not (borrowed, or freed by the
// element deleter of GListOf).
using GListPtr = GlibPtr<GList, g_list_free>;

// A GList that owns its cells and its elements, each freed with `FreeElement`.
template <class T, auto FreeElement>
struct FreeListOf {
  void operator()(GList* list) const {
    g_list_free_full(list, [](gpointer element) { FreeElement(static_cast<T*>(element)); });
  }
};
template <class T, auto FreeElement>
using GListOf = std::unique_ptr<GList, FreeListOf<T, FreeElement>>;

// Turns an owning pointer into a shared one that frees with the same deleter, for
// values that several callbacks hold.
template <class T, class D>
std::shared_ptr<T> share(std::unique_ptr<T, D> owned) {
  return std::shared_ptr<T>(owned.release(), D());
}

// A weak reference: reads as null once the object is finalized. Holds no reference.
template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;
  explicit WeakPtr(T* object) { reset(object); }
  ~WeakPtr() { reset(); }
  WeakPtr(WeakPtr&&) noexcept = default;
  WeakPtr& operator=(WeakPtr&& other) noexcept {
    if (this != &other) {
      reset();
      cell_ = std::move(other.cell_);
    }
    return *this;
  }
  WeakPtr(const WeakPtr&) = delete;
  WeakPtr& operator=(const WeakPtr&) = delete;

  void reset(T* object = nullptr) {
    if (cell_ && cell_->object != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(cell_->object), &cell_->object);
    }
    cell_.reset();
    if (object == nullptr) return;
    // The cell stays where it is while this is moved, as GObject writes to it.
    cell_ = std::make_unique<Cell>();
    cell_->object = object;
    g_object_add_weak_pointer(G_OBJECT(object), &cell_->object);
  }

  T* get() const { return cell_ ? static_cast<T*>(cell_->object) : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  struct Cell {
    gpointer object = nullptr;
  };
  std::unique_ptr<Cell> cell_;
};

// One signal handler; disconnected when this goes, unless its instance went first.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : instance_(G_OBJECT(instance)), id_(id) {}
  ~SignalConnection() { disconnect(); }
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  void disconnect() {
    if (GObject* instance = instance_.get(); instance != nullptr && id_ != 0) {
      g_signal_handler_disconnect(instance, id_);
    }
    instance_.reset();
    id_ = 0;
  }
  bool connected() const { return id_ != 0 && instance_; }

 private:
  WeakPtr<GObject> instance_;
  gulong id_ = 0;
};

// g_signal_connect with the handler's type checked: `handler` is a plain function
// whose first parameter takes the instance and whose last one is the data pointer's
// type. The connection ends when the returned value goes.
template <class Instance, class R, class... Args, class Data>
[[nodiscard]] SignalConnection connect_signal(Instance* instance, const char* signal,
                                              R (*handler)(Args...), Data* data) {
  static_assert(sizeof...(Args) >= 2, "a handler takes the instance and the data pointer");
  using First = std::tuple_element_t<0, std::tuple<Args...>>;
  using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
  static_assert(std::is_pointer_v<First>, "a handler's first parameter is the instance");
  static_assert(std::is_same_v<Last, Data*> || std::is_same_v<Last, gpointer>,
                "a handler's last parameter is the data pointer");
  const gulong id = g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler),
                                          const_cast<void*>(static_cast<const void*>(data)),
                                          nullptr, GConnectFlags{});
  return SignalConnection(instance, id);
}

// Several connections that end together.
class SignalConnections {
 public:
  void add(SignalConnection connection) { items_.push_back(std::move(connection)); }
  void clear() { items_.clear(); }

 private:
  std::vector<SignalConnection> items_;
};

// A one-shot timer on the default main context, stopped when this goes. `fire` runs
// once, after the delay; it may destroy the Timeout.
class Timeout {
 public:
  Timeout() = default;
  ~Timeout() { stop(); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;

  void start_ms(guint delay_ms, std::function<void()> fire) {
    stop();
    fire_ = std::move(fire);
    id_ = g_timeout_add(delay_ms, &Timeout::on_fire, this);
  }
  void start_seconds(guint delay_s, std::function<void()> fire) {
    stop();
    fire_ = std::move(fire);
    id_ = g_timeout_add_seconds(delay_s, &Timeout::on_fire, this);
  }
  void stop() {
    if (id_ != 0) g_source_remove(id_);
    id_ = 0;
    fire_ = nullptr;
  }
  bool running() const { return id_ != 0; }

 private:
  static gboolean on_fire(gpointer data) {
    auto* self = static_cast<Timeout*>(data);
    self->id_ = 0;
    auto fire = std::move(self->fire_);
    self->fire_ = nullptr;
    if (fire) fire();
    return G_SOURCE_REMOVE;
  }

  guint id_ = 0;
  std::function<void()> fire_;
};

// Calls `told` on the default main context each time the process gets `signal`
// (SIGTERM, SIGINT, SIGHUP, ...: those g_unix_signal_add takes), until this goes.
class UnixSignalWatch {
 public:
  UnixSignalWatch(int signal, std::function<void()> told) : told_(std::move(told)) {
    id_ = g_unix_signal_add(signal, &UnixSignalWatch::on_signal, this);
  }
  ~UnixSignalWatch() {
    if (id_ != 0) g_source_remove(id_);
  }
  UnixSignalWatch(const UnixSignalWatch&) = delete;
  UnixSignalWatch& operator=(const UnixSignalWatch&) = delete;

 private:
  static gboolean on_signal(gpointer data) {
    static_cast<UnixSignalWatch*>(data)->told_();
    return G_SOURCE_CONTINUE;
  }

  guint id_ = 0;
  std::function<void()> told_;
};

// Runs `work` once on the default main context at idle priority (or `priority`),
// independently of any owner: for work that must outlive the caller.
inline void post_idle(std::function<void()> work, int priority = G_PRIORITY_DEFAULT_IDLE) {
  using Work = std::function<void()>;
  g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

// Runs `work` once after `delay_ms`, independently of any owner.
inline void post_after(guint delay_ms, std::function<void()> work) {
  using Work = std::function<void()>;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, delay_ms,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace shell::glib
