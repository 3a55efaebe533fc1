#include "src/sign_in_receiver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "shell/core/diagnostics.hpp"
#include "shell/core/platform.hpp"
#include "src/hand_back_token.hpp"
#include "src/sign_in_request.hpp"

namespace brivane {
namespace {

using Clock = SignInConnection::Clock;
using Phase = SignInConnection::Phase;

constexpr int kBacklog = 128;
constexpr std::string_view kSuccessPage =
    "<!doctype html><meta charset=utf-8><title>Brivane</title>"
    "<body style='font-family:-apple-system,system-ui,sans-serif;text-align:center;"
    "padding:4rem;color:#102F48'><h2>Connexion réussie</h2>"
    "<p>Vous pouvez revenir à l'application Brivane.</p>"
    "<script>setTimeout(function(){window.close()},800)</script>";

// Closes the descriptor it holds when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct Connection {
  Fd fd;
  SignInConnection state;
  std::string_view answer;  // chosen once the request is read
};

// The two answers, and who may have the first.
struct Answers {
  std::string granted = sign_in_response();
  std::string refused = sign_in_refusal();
  const PeerOwner& owner;
  uid_t user = ::geteuid();
  bool owners_told = owner || shell::platform::tells_peer_owners();
};

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Carries out the receives and sends the connection asks for until one would block
// or the connection is done.
void advance(Connection& connection, const Answers& answers, const TokenSink& on_token) {
  auto& state = connection.state;
  const int fd = connection.fd.get();
  char buffer[kSignInReceiveSize];
  // Whether the last receive of the request may have left input unread: unknown
  // until one is made here.
  bool maybe_unread = true;
  while (true) {
    const auto now = Clock::now();
    switch (state.phase()) {
      case Phase::kReading:
      case Phase::kDraining: {
        const std::size_t room = std::min(sizeof buffer, state.receive_room());
        const ssize_t got = ::recv(fd, buffer, room, 0);
        std::optional<std::string> token;
        // A receive that did not fill its room took all there was.
        if (got >= 0) maybe_unread = static_cast<std::size_t>(got) == room;
        if (got > 0) {
          token = state.received({buffer, static_cast<std::size_t>(got)}, now);
        } else if (got == 0) {
          token = state.end_of_input(now);
        } else if (errno == EINTR) {
          continue;
        } else if (would_block()) {
          return;
        } else {
          state.receive_failed(now);
        }
        if (state.phase() == Phase::kAnswering && connection.answer.empty()) {
          // Read: the sender is known now or never.
          const auto owner =
              answers.owner ? answers.owner(fd) : shell::platform::loopback_peer_owner(fd);
          if (sent_by_this_user(owner, answers.user, answers.owners_told)) {
            connection.answer = answers.granted;
            if (token) on_token(*token);
          } else {
            connection.answer = answers.refused;
            shell::diagnose(owner ? "sign-in receiver: a request of another user is refused"
                                  : "sign-in receiver: a request whose sender cannot be told "
                                    "is refused");
          }
        }
        break;
      }
      case Phase::kAnswering: {
        // A vanished peer must not raise SIGPIPE.
        const auto rest = state.unsent(connection.answer);
        const ssize_t sent = shell::platform::send_without_signal(fd, rest.data(), rest.size());
        if (sent > 0) {
          state.sent(static_cast<std::size_t>(sent), connection.answer, now);
        } else if (sent < 0 && errno == EINTR) {
          continue;
        } else if (sent < 0 && would_block()) {
          return;
        } else {
          state.send_failed();
        }
        break;
      }
      case Phase::kAnswered: {
        int unread = 0;
        if (maybe_unread && (::ioctl(fd, FIONREAD, &unread) != 0 || unread > 0)) {
          state.answered(true, now);
        } else {
          state.answered(false, now);
        }
        // Closing a socket that still has unread input makes the kernel reset the
        // connection, and a reset can destroy the answer before the browser reads it.
        // So the write side is ended first and the rest is read and dropped.
        if (state.phase() == Phase::kDraining) ::shutdown(fd, SHUT_WR);
        break;
      }
      case Phase::kClosed:
        return;
    }
  }
}

// Accept failures that go away by themselves (the client gave up, a signal came) are
// retried at once. Any other, chiefly running out of descriptors or memory, would
// fail again at once while the connection stays pending, so the listener rests.
bool accept_failure_passes(int error) {
  return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

std::chrono::milliseconds next_pause(std::chrono::milliseconds pause,
                                     const SignInReceiverBounds& bounds) {
  if (pause.count() == 0) return bounds.accept_pause_first;
  return std::min(pause * 2, bounds.accept_pause_last);
}

int poll_timeout(std::optional<Clock::time_point> until, Clock::time_point now) {
  if (!until) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

}  // namespace

std::string sign_in_refusal() {
  return "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

bool sent_by_this_user(std::optional<uid_t> owner, uid_t user, bool owners_told) {
  if (!owners_told) return true;
  return owner.has_value() && *owner == user;
}

std::string sign_in_response() {
  std::string response =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Length: ";
  response += std::to_string(kSuccessPage.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += kSuccessPage;
  return response;
}

// ---------------------------------------------------------------------------
// One connection

SignInConnection::SignInConnection(const SignInReceiverBounds& bounds, Clock::time_point now)
    : bounds_(&bounds), deadline_(now + bounds.request_wait), last_heard_(now) {}

std::size_t SignInConnection::receive_room() const {
  if (phase_ == Phase::kReading) return kSignInReceiveSize - received_.size();
  if (phase_ == Phase::kDraining) return drain_left_;
  return 0;
}

std::optional<std::string> SignInConnection::received(std::string_view bytes,
                                                      Clock::time_point now) {
  last_heard_ = now;
  if (phase_ == Phase::kDraining) {
    drain_left_ -= std::min(drain_left_, bytes.size());
    if (drain_left_ == 0) phase_ = Phase::kClosed;
    return std::nullopt;
  }
  if (phase_ != Phase::kReading) return std::nullopt;
  bytes = bytes.substr(0, receive_room());
  received_ += bytes;
  // The token is in the first line, so reading stops there; a line longer than the
  // buffer is read as far as the buffer reaches.
  if (bytes.find('\n') == std::string_view::npos && received_.size() < kSignInReceiveSize) {
    return std::nullopt;
  }
  request_whole_ = is_whole_request(received_);
  return end_reading(true, now);
}

std::optional<std::string> SignInConnection::end_of_input(Clock::time_point now) {
  if (phase_ == Phase::kDraining) phase_ = Phase::kClosed;
  if (phase_ != Phase::kReading) return std::nullopt;
  request_whole_ = true;  // the client has nothing more to send
  return end_reading(true, now);
}

void SignInConnection::receive_failed(Clock::time_point now) {
  if (phase_ == Phase::kDraining) phase_ = Phase::kClosed;
  if (phase_ == Phase::kReading) end_reading(false, now);
}

std::optional<std::string> SignInConnection::end_reading(bool look_for_token,
                                                         Clock::time_point now) {
  std::optional<std::string> token;
  if (look_for_token) token = token_from_request(received_);
  std::string().swap(received_);
  phase_ = Phase::kAnswering;
  deadline_ = now + bounds_->request_wait;
  return token;
}

std::string_view SignInConnection::unsent(std::string_view response) const {
  return response.substr(std::min(answer_sent_, response.size()));
}

void SignInConnection::sent(std::size_t count, std::string_view response, Clock::time_point) {
  if (phase_ != Phase::kAnswering) return;
  answer_sent_ += count;
  if (answer_sent_ >= response.size()) phase_ = Phase::kAnswered;
}

void SignInConnection::send_failed() { phase_ = Phase::kClosed; }

void SignInConnection::answered(bool input_unread, Clock::time_point now) {
  if (phase_ != Phase::kAnswered) return;
  // Draining costs a wait for the client to close; a whole request with nothing
  // unread behind it can be closed at once without a reset.
  if (request_whole_ && !input_unread) {
    phase_ = Phase::kClosed;
    return;
  }
  phase_ = Phase::kDraining;
  deadline_ = now + bounds_->drain_wait;
  drain_left_ = bounds_->drain_bytes;
  if (drain_left_ == 0) phase_ = Phase::kClosed;
}

void SignInConnection::expire() { phase_ = Phase::kClosed; }

// ---------------------------------------------------------------------------
// The listener

std::optional<SignInListener> SignInListener::open(std::uint16_t port) {
  Fd fd(shell::platform::open_socket(AF_INET, SOCK_STREAM));
  if (fd.get() < 0) return std::nullopt;
  const int on = 1;
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return std::nullopt;

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  if (::listen(fd.get(), kBacklog) != 0) return std::nullopt;

  socklen_t length = sizeof address;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return SignInListener(fd.release(), ntohs(address.sin_port));
}

SignInListener::SignInListener(SignInListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

SignInListener& SignInListener::operator=(SignInListener&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

SignInListener::~SignInListener() {
  if (fd_ >= 0) ::close(fd_);
}

// ---------------------------------------------------------------------------
// The event loop

void serve_sign_ins(const SignInListener& listener, const SignInReceiverBounds& bounds,
                    const TokenSink& on_token, std::stop_token stop, const PeerOwner& owner) {
  const Answers answers{.owner = owner};
  // Wakes the loop when a stop is asked for; the application's receiver never stops
  // and needs none. Without it (no descriptor left) the loop looks at the stop now
  // and then instead.
  const std::optional<shell::platform::WakeUp> wake =
      stop.stop_possible() ? shell::platform::WakeUp::open() : std::nullopt;
  std::stop_callback on_stop(stop, [&wake] {
    if (wake) wake->wake();
  });
  const bool look_now_and_then = !wake && stop.stop_possible();

  std::vector<Connection> connections;
  std::vector<pollfd> polled;
  std::chrono::milliseconds pause{0};
  Clock::time_point listen_again{};

  while (!stop.stop_requested()) {
    auto now = Clock::now();
    for (auto& c : connections) {
      if (c.state.phase() != Phase::kClosed && now >= c.state.deadline()) c.state.expire();
    }
    std::erase_if(connections,
                  [](const Connection& c) { return c.state.phase() == Phase::kClosed; });

    const bool listening = now >= listen_again;
    std::optional<Clock::time_point> until;
    if (!listening) until = listen_again;
    polled.clear();
    polled.push_back({wake ? wake->fd() : -1, POLLIN, 0});
    polled.push_back({listening ? listener.fd() : -1, POLLIN, 0});
    for (const auto& c : connections) {
      const bool writing = c.state.phase() == Phase::kAnswering;
      polled.push_back({c.fd.get(), static_cast<short>(writing ? POLLOUT : POLLIN), 0});
      until = until ? std::min(*until, c.state.deadline()) : c.state.deadline();
    }
    int timeout = poll_timeout(until, now);
    if (look_now_and_then && (timeout < 0 || timeout > 100)) timeout = 100;

    if (::poll(polled.data(), polled.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      // Out of memory, or more descriptors than the limit allows: rest like a failed
      // accept rather than try again at once.
      pause = next_pause(pause, bounds);
      std::this_thread::sleep_for(pause);
      continue;
    }
    now = Clock::now();
    if (polled[0].revents != 0) wake->drain();

    // Connections first, in the order they came; their hand-backs follow the order in
    // which their requests complete.
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (polled[i + 2].revents != 0) advance(connections[i], answers, on_token);
    }

    if (!listening || polled[1].revents == 0) continue;
    // One connection a turn: the listener stays ready while more wait, and a turn
    // that serves the open connections comes between any two.
    int accepted = -1;
    while (true) {
      accepted = shell::platform::accept_connection(listener.fd());
      if (accepted >= 0) break;
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) break;
      if (accept_failure_passes(error)) continue;
      pause = next_pause(pause, bounds);
      listen_again = Clock::now() + pause;
      break;
    }
    if (accepted < 0) continue;
    pause = std::chrono::milliseconds{0};
    Fd fd(accepted);
    std::erase_if(connections,
                  [](const Connection& c) { return c.state.phase() == Phase::kClosed; });
    if (connections.size() >= std::max<std::size_t>(bounds.max_connections, 1)) {
      // Full: the connection that has been silent longest goes, unanswered; one still
      // waiting for its request before one being answered.
      const auto longest_silent = std::min_element(
          connections.begin(), connections.end(), [](const Connection& a, const Connection& b) {
            const bool a_answered = a.state.phase() != Phase::kReading;
            const bool b_answered = b.state.phase() != Phase::kReading;
            if (a_answered != b_answered) return !a_answered;
            return a.state.last_heard() < b.state.last_heard();
          });
      connections.erase(longest_silent);
    }
    connections.push_back({std::move(fd), SignInConnection(bounds, Clock::now()), {}});
    // The request often came with the connection; no need to wait for a poll.
    advance(connections.back(), answers, on_token);
  }
}

void serve_sign_ins(std::uint16_t port, const SignInReceiverBounds& bounds,
                    const TokenSink& on_token, std::stop_token stop, const PeerOwner& owner) {
  std::mutex mutex;
  std::condition_variable_any stopped;
  while (!stop.stop_requested()) {
    if (auto listener = SignInListener::open(port)) {
      serve_sign_ins(*listener, bounds, on_token, stop, owner);
      return;
    }
    std::unique_lock lock(mutex);
    stopped.wait_for(lock, stop, bounds.bind_retry, [] { return false; });
  }
}

void run_sign_in_receiver(shell::WindowHandle window) {
  serve_sign_ins(kSignInPort, SignInReceiverBounds{},
                 [&window](std::string_view token) { hand_back_token(window, token); });
}

}  // namespace brivane
