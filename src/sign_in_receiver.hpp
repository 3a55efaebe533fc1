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

#include <sys/types.h>

#include "shell/core/window_handle.hpp"

namespace brivane {

// The body of the receiver thread. Serves every connection together on one event
// loop for the life of the process. While another program holds the port it tries
// again every few seconds, so sign-ins work once the port is free. Silent in every
// case.
void run_sign_in_receiver(shell::WindowHandle window);

// The parts run_sign_in_receiver is made of, open to tests and benchmarks.

inline constexpr std::uint16_t kSignInPort = 47291;
// A request is read until its first line is complete or this many bytes have come.
inline constexpr std::size_t kSignInReceiveSize = 4096;

struct SignInReceiverBounds {
  // How long an accepted connection may take to deliver its first line before it is
  // closed unanswered. Browsers open connections ahead of need and may use them many
  // seconds later; common HTTP servers allow a head tens of seconds.
  std::chrono::milliseconds request_wait{30000};
  // After answering a request that may not be over, or that left input unread, what
  // the client still sends is read and dropped, for at most this long and this many
  // bytes, so that closing does not reset the connection under the page the browser
  // has yet to read.
  std::chrono::milliseconds drain_wait{1000};
  std::size_t drain_bytes = 64 * 1024;
  // Connections open at once; when one more comes, the longest silent is closed.
  std::size_t max_connections = 256;
  // Accept failing for want of descriptors or memory is tried again after a pause
  // that doubles from the first to the last value while the failures go on.
  std::chrono::milliseconds accept_pause_first{5};
  std::chrono::milliseconds accept_pause_last{1000};
  // While the port is taken, binding is tried again this often.
  std::chrono::milliseconds bind_retry{2000};
};

// The fixed answer to every request of this user's processes: status line, three
// headers, empty line and the success page.
std::string sign_in_response();
// The answer to every request of any other user's: 403 Forbidden, no body.
std::string sign_in_refusal();

// Who sent the request on `connection`: the user owning the socket at its other end,
// or nothing when that cannot be told. Empty: the system's lookup
// (shell::platform::loopback_peer_owner).
using PeerOwner = std::function<std::optional<uid_t>(int connection)>;

// Whether a request whose sender is owned by `owner` gets the success page and its
// token handed back, in a receiver of `user`. Every user of the machine shares the
// loopback interface, and the first instance of the application holds the port for
// all of them: another user's browser ending a sign-in would otherwise hand that
// user's token to this user's window. So only this user's senders are granted. A
// sender that cannot be told is refused too: on a system that tells owners, that
// happens when it closed its end before it was looked up (so that no one waits for
// the answer), and a sender must not pass for this user by closing at once. Where
// the system tells no owner at all (`owners_told` false: no such call), every sender
// is granted, as without the check, rather than no sign-in ever coming back.
bool sent_by_this_user(std::optional<uid_t> owner, uid_t user, bool owners_told = true);

// What one connection has done so far and what it waits for, without the socket: the
// event loop carries out the receives and sends it asks for and reports their
// outcome here.
//
//   reading   -> the first line is complete, 4,096 bytes came, the client ended its
//                sending or the receive failed: the token (if any) is handed back;
//                or the deadline passed: closed unanswered
//   answering -> every byte of the answer is sent; a failed send closes
//   answered  -> the loop tells whether input is left unread: draining or closed
//   draining  -> the client ends its sending, or the drain bounds run out: closed
class SignInConnection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Phase { kReading, kAnswering, kAnswered, kDraining, kClosed };

  SignInConnection(const SignInReceiverBounds& bounds, Clock::time_point now);

  Phase phase() const { return phase_; }
  // When the current phase runs out; the loop calls expire() then.
  Clock::time_point deadline() const { return deadline_; }
  // When the client last sent anything, or connected: the longest silent connection
  // is the one to give up when there are too many.
  Clock::time_point last_heard() const { return last_heard_; }
  // How many bytes the next receive may take (reading or draining).
  std::size_t receive_room() const;

  // A receive brought `bytes` (not empty). Returns the token to hand back when these
  // bytes end the reading and the request carries one.
  std::optional<std::string> received(std::string_view bytes, Clock::time_point now);
  // The client ended its sending. Ends the reading with what came so far.
  std::optional<std::string> end_of_input(Clock::time_point now);
  // A receive failed: no token is looked for; the answer is still tried.
  void receive_failed(Clock::time_point now);

  // The part of `response` still to send.
  std::string_view unsent(std::string_view response) const;
  void sent(std::size_t count, std::string_view response, Clock::time_point now);
  void send_failed();

  // Answered: closes at once when the request was whole and nothing is left unread,
  // and drains otherwise.
  void answered(bool input_unread, Clock::time_point now);

  // The deadline passed.
  void expire();

 private:
  std::optional<std::string> end_reading(bool look_for_token, Clock::time_point now);

  const SignInReceiverBounds* bounds_;
  Phase phase_ = Phase::kReading;
  Clock::time_point deadline_;
  Clock::time_point last_heard_;
  std::string received_;
  bool request_whole_ = false;  // nothing more is to come from the client
  std::size_t answer_sent_ = 0;
  std::size_t drain_left_ = 0;
};

// A listening TCP socket on 127.0.0.1, close-on-exec and non-blocking, with address
// reuse on.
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

// Serves all connections on `listener` together, calling `on_token` on this thread
// for each request of this user's processes (as `owner` tells) that carries a token,
// in the order their reading ends, before answering it. Returns only once `stop` is
// requested (never, with the default token).
void serve_sign_ins(const SignInListener& listener, const SignInReceiverBounds& bounds,
                    const TokenSink& on_token, std::stop_token stop = {},
                    const PeerOwner& owner = {});

// Opens the listener on `port`, trying again every `bounds.bind_retry` while that
// fails, then serves as above.
void serve_sign_ins(std::uint16_t port, const SignInReceiverBounds& bounds,
                    const TokenSink& on_token, std::stop_token stop = {},
                    const PeerOwner& owner = {});

}  // namespace brivane
