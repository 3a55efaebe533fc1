#include "src/sign_in_receiver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "src/hand_back_token.hpp"
#include "src/sign_in_request.hpp"

namespace brivane {
namespace {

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
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

enum class Wait { kReadable, kTimedOut, kFailed };

Wait wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Wait::kTimedOut;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return Wait::kReadable;
    if (ready == 0) return Wait::kTimedOut;
    if (errno != EINTR) return Wait::kFailed;
  }
}

// Sends until everything is out, the peer has gone or a send fails; the outcome is
// of no interest. MSG_NOSIGNAL because a vanished peer must not raise SIGPIPE.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Closing a socket that still has unread input makes the kernel reset the
// connection, and a reset can destroy the answer before the browser reads it. So the
// write side is ended first, and whatever the client still sends is dropped until it
// closes or the bounds run out.
void drain(int fd, const SignInReceiverBounds& bounds) {
  ::shutdown(fd, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + bounds.drain_wait;
  char scratch[4096];
  std::size_t left = bounds.drain_bytes;
  while (left > 0) {
    if (wait_readable(fd, deadline) != Wait::kReadable) return;
    const ssize_t got = ::recv(fd, scratch, std::min(sizeof scratch, left), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    left -= static_cast<std::size_t>(got);
  }
}

void serve_connection(int fd, std::string_view response, const SignInReceiverBounds& bounds,
                      const TokenSink& on_token) {
  const auto deadline = std::chrono::steady_clock::now() + bounds.request_wait;
  const Wait wait = wait_readable(fd, deadline);
  // Nothing came: a connection opened on speculation. Closing it is all it needs;
  // a client that did mean to use it retries on a new one.
  if (wait == Wait::kTimedOut) return;
  bool nothing_to_come = false;
  if (wait == Wait::kReadable) {
    char buffer[kSignInReceiveSize];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      const std::string_view received(buffer, static_cast<std::size_t>(got));
      if (auto token = token_from_request(received)) on_token(*token);
      nothing_to_come = is_whole_request(received);
    } else {
      nothing_to_come = got == 0;  // the client has closed its side
    }
  }
  send_all(fd, response);
  // Draining costs a wait for the client to close; a whole request with nothing
  // unread behind it can be closed at once without a reset.
  int unread = 0;
  if (nothing_to_come && ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0) return;
  drain(fd, bounds);
}

}  // namespace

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

std::optional<SignInListener> SignInListener::open(std::uint16_t port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::nullopt;
  // Linux has no socket option against SIGPIPE; every send passes MSG_NOSIGNAL.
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

void serve_sign_ins(const SignInListener& listener, const SignInReceiverBounds& bounds,
                    const TokenSink& on_token, std::stop_token stop) {
  const std::string response = sign_in_response();
  // Shutting a listening socket down wakes a blocked accept, which then fails and
  // sees the stop.
  std::stop_callback wake(stop, [fd = listener.fd()] { ::shutdown(fd, SHUT_RDWR); });
  while (!stop.stop_requested()) {
    const int accepted = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) continue;  // interrupted or failed: accept again either way
    Fd connection(accepted);
    serve_connection(connection.get(), response, bounds, on_token);
  }
}

void run_sign_in_receiver(shell::WindowHandle window) {
  auto listener = SignInListener::open(kSignInPort);
  if (!listener) return;
  serve_sign_ins(*listener, SignInReceiverBounds{},
                 [&window](std::string_view token) { hand_back_token(window, token); });
}

}  // namespace brivane
