// The loopback sign-in receiver: a minimal HTTP/1.1 responder on 127.0.0.1 that the
// browser reaches at the end of a sign-in. Every request gets the same success page;
// each token found in a request is handed back to the main window.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "shell/core/window_handle.hpp"

namespace brivane {

// The body of the receiver thread. Serves one connection at a time for the life of
// the process; returns, releasing `window`, only when the listener cannot be set up
// (for example another instance holds the port). Silent in every case.
void run_sign_in_receiver(shell::WindowHandle window);

// The parts run_sign_in_receiver is made of, open to tests and benchmarks.

inline constexpr std::uint16_t kSignInPort = 47291;
// One receive per connection, of at most this many bytes.
inline constexpr std::size_t kSignInReceiveSize = 4096;

struct SignInReceiverBounds {
  // How long an accepted connection may stay silent before it is closed unanswered.
  // Browsers open speculative connections that never carry a request; served one at
  // a time, each would otherwise hold up the sign-in queued behind it.
  std::chrono::milliseconds request_wait{1000};
  // After answering a request that may not be over, or that left input unread, what
  // the client still sends is read and dropped, for at most this long and this many
  // bytes, so that closing does not reset the connection under the page the browser
  // has yet to read.
  std::chrono::milliseconds drain_wait{250};
  std::size_t drain_bytes = 64 * 1024;
};

// The fixed answer to every request: status line, three headers, empty line and the
// success page.
std::string sign_in_response();

// A listening TCP socket on 127.0.0.1, close-on-exec, with address reuse on.
class SignInListener {
 public:
  // `port` 0 lets the system pick a free port. nullopt when any step fails; nothing
  // is left open then.
  static std::optional<SignInListener> open(std::uint16_t port);

  SignInListener(SignInListener&& other) noexcept;
  SignInListener& operator=(SignInListener&& other) noexcept;
  SignInListener(const SignInListener&) = delete;
  SignInListener& operator=(const SignInListener&) = delete;
  ~SignInListener();

  std::uint16_t port() const { return port_; }
  int fd() const { return fd_; }

 private:
  SignInListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}

  int fd_ = -1;
  std::uint16_t port_ = 0;
};

using TokenSink = std::function<void(std::string_view token)>;

// Serves connections on `listener` one at a time, calling `on_token` on this thread
// for each request that carries a token, before answering it. Returns only once
// `stop` is requested (never, with the default token), after finishing the
// connection at hand.
void serve_sign_ins(const SignInListener& listener, const SignInReceiverBounds& bounds,
                    const TokenSink& on_token, std::stop_token stop = {});

}  // namespace brivane
