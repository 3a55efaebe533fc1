#include "src/sign_in_receiver.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "src/hand_back_token.hpp"
#include "tests/unit/support/fake_window.hpp"

namespace brivane {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Written out independently of the code under test.
const std::string kSuccessPage =
    "<!doctype html><meta charset=utf-8><title>Brivane</title><body style='font-family:"
    "-apple-system,system-ui,sans-serif;text-align:center;padding:4rem;color:#102F48'>"
    "<h2>Connexion r\xC3\xA9ussie</h2><p>Vous pouvez revenir \xC3\xA0 l'application "
    "Brivane.</p><script>setTimeout(function(){window.close()},800)</script>";
const std::string kResponse =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 301\r\n"
    "Connection: close\r\n\r\n" +
    kSuccessPage;

TEST(SignInResponseTest, IsTheFixed400ByteAnswerWithA301ByteBody) {
  ASSERT_EQ(kSuccessPage.size(), 301u);
  ASSERT_EQ(kResponse.size(), 400u);
  EXPECT_EQ(sign_in_response(), kResponse);
}

// Tokens handed over by the receiver, with the time each arrived.
class TokenLog {
 public:
  void add(std::string_view token) {
    std::lock_guard lock(mutex_);
    tokens_.emplace_back(token);
    times_.push_back(std::chrono::steady_clock::now());
    cv_.notify_all();
  }
  // Waits until `count` tokens have come, at most `limit`.
  bool wait_for(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return tokens_.size() >= count; });
  }
  std::vector<std::string> tokens() {
    std::lock_guard lock(mutex_);
    return tokens_;
  }
  std::chrono::steady_clock::time_point time(std::size_t i) {
    std::lock_guard lock(mutex_);
    return times_.at(i);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> tokens_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

// A receiver on a port of the system's choosing, serving on a thread of its own.
class RunningReceiver {
 public:
  explicit RunningReceiver(TokenSink sink, SignInReceiverBounds bounds = {})
      : listener_(SignInListener::open(0)), sink_(std::move(sink)), bounds_(bounds) {
    if (listener_) {
      thread_ = std::jthread(
          [this](std::stop_token stop) { serve_sign_ins(*listener_, bounds_, sink_, stop); });
    }
  }
  bool ok() const { return listener_.has_value(); }
  std::uint16_t port() const { return listener_->port(); }

 private:
  std::optional<SignInListener> listener_;
  TokenSink sink_;
  SignInReceiverBounds bounds_;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

// A client connection with a receive time limit, so a broken receiver fails a test
// instead of hanging it.
class Client {
 public:
  explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval limit{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { ::close(fd_); }

  bool connected() const { return connected_; }
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ASSERT_GT(sent, 0);
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  void end_sending() { ::shutdown(fd_, SHUT_WR); }
  // Closes with a reset, as a client that gives up does.
  void abort() {
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(std::exchange(fd_, -1));
  }

  struct Reply {
    std::string bytes;
    int error = 0;  // errno of the receive that ended reading, 0 for an orderly end
  };
  // Reads until the receiver closes.
  Reply read_all() {
    Reply reply;
    char buffer[1024];
    while (true) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got > 0) {
        reply.bytes.append(buffer, static_cast<std::size_t>(got));
      } else {
        if (got < 0) reply.error = errno;
        return reply;
      }
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

struct ExchangeCase {
  const char* name;
  std::string request;
  std::vector<std::string> tokens;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

class ReceiverExchangeTest : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ReceiverExchangeTest, AnswersTheFixedPageAndHandsBackWhatTheRequestCarries) {
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  {
    Client client(receiver.port());
    ASSERT_TRUE(client.connected());
    client.send(GetParam().request);
    const auto reply = client.read_all();
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.bytes, kResponse);
  }
  // The hand-back happens before the answer, so the log is complete by now.
  EXPECT_EQ(log.tokens(), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ReceiverExchangeTest,
    ::testing::Values(
        ExchangeCase{"root_get", "GET /?token=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {"abc"}},
        ExchangeCase{
            "post_elsewhere", "POST /done?state=1&token=a+b%2B HTTP/1.1\r\n\r\n", {"a b+"}},
        ExchangeCase{"empty_token", "GET /?token= HTTP/1.1\r\n\r\n", {""}},
        ExchangeCase{"favicon", "GET /favicon.ico HTTP/1.1\r\n\r\n", {}},
        ExchangeCase{"method_alone", "GET\r\n\r\n", {}},
        ExchangeCase{"post_with_body",
                     "POST /?token=p HTTP/1.1\r\nContent-Length: 9\r\n\r\ntoken=no!",
                     {"p"}},
        ExchangeCase{"pipelined",
                     "GET /?token=one HTTP/1.1\r\n\r\nGET /?token=two HTTP/1.1\r\n\r\n",
                     {"one"}},
        // A first line past the buffer: the token is cut where the one receive ended,
        // and the unread rest must not cost the client its page.
        ExchangeCase{"request_line_past_the_buffer",
                     "GET /?token=" + std::string(5000, 'z') + " HTTP/1.1\r\n\r\n",
                     {std::string(4096 - 12, 'z')}}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return info.param.name; });

TEST(SignInReceiverTest, APeerThatSendsNothingAndClosesStillGetsThePage) {
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  Client client(receiver.port());
  ASSERT_TRUE(client.connected());
  client.end_sending();
  EXPECT_EQ(client.read_all().bytes, kResponse);
  EXPECT_TRUE(log.tokens().empty());
}

TEST(SignInReceiverTest, TheSameTokenTwiceIsHandedBackTwice) {
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  for (int i = 0; i < 2; ++i) {
    Client client(receiver.port());
    client.send("GET /?token=same HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.read_all().bytes, kResponse);
  }
  EXPECT_THAT(log.tokens(), ElementsAre("same", "same"));
}

// The token comes from the first receive only; what the client sends after it is
// dropped and does not cost the client its page.
TEST(SignInReceiverTest, ARequestSplitOverTwoSendsIsReadAsFarAsTheFirstReceive) {
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  Client client(receiver.port());
  client.send("GET /?token=ab");
  ASSERT_TRUE(log.wait_for(1, 5s));
  client.send("cd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const auto reply = client.read_all();
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.bytes, kResponse);
  EXPECT_THAT(log.tokens(), ElementsAre("ab"));
}

// Browsers open connections on speculation that never carry a request; one of them
// must not keep a sign-in queued behind it waiting for longer than the bound.
TEST(SignInReceiverTest, AnIdleConnectionIsClosedUnansweredAfterTheBound) {
  TokenLog log;
  const SignInReceiverBounds bounds;  // the ones the application runs with
  RunningReceiver receiver([&](std::string_view token) { log.add(token); }, bounds);
  ASSERT_TRUE(receiver.ok());

  Client idle(receiver.port());
  ASSERT_TRUE(idle.connected());
  Client sign_in(receiver.port());
  ASSERT_TRUE(sign_in.connected());
  const auto sent = std::chrono::steady_clock::now();
  sign_in.send("GET /?token=late HTTP/1.1\r\n\r\n");

  ASSERT_TRUE(log.wait_for(1, bounds.request_wait + 500ms));
  EXPECT_LE(log.time(0) - sent, bounds.request_wait + 500ms);
  EXPECT_EQ(sign_in.read_all().bytes, kResponse);
  const auto idle_reply = idle.read_all();
  EXPECT_EQ(idle_reply.error, 0);
  EXPECT_EQ(idle_reply.bytes, "");
  EXPECT_THAT(log.tokens(), ElementsAre("late"));
}

// A whole request leaves nothing to drain: the connection is closed at once, so a
// client that keeps its end open after reading holds nothing up.
TEST(SignInReceiverTest, AWholeRequestIsClosedWithoutWaitingForTheClient) {
  TokenLog log;
  SignInReceiverBounds bounds;
  bounds.drain_wait = 10s;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); }, bounds);
  ASSERT_TRUE(receiver.ok());
  Client lingering(receiver.port());
  lingering.send("GET /?token=first HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(lingering.read_all().bytes, kResponse);

  Client next(receiver.port());
  next.send("GET /?token=second HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(log.wait_for(2, 5s));
  EXPECT_EQ(next.read_all().bytes, kResponse);
}

// Clients that reset their connections before the receiver gets to them make the
// receive or the answer fail; that must neither raise SIGPIPE nor stop the receiver.
// The first request holds the receiver until the others are gone.
TEST(SignInReceiverTest, APeerThatVanishesDoesNotStopTheReceiver) {
  TokenLog log;
  std::promise<void> gone;
  std::shared_future<void> gone_future = gone.get_future().share();
  RunningReceiver receiver([&](std::string_view token) {
    log.add(token);
    if (token == "hold") gone_future.wait_for(5s);
  });
  ASSERT_TRUE(receiver.ok());

  Client holding(receiver.port());
  holding.send("GET /?token=hold HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(log.wait_for(1, 5s));
  {
    Client asked_then_vanished(receiver.port());
    ASSERT_TRUE(asked_then_vanished.connected());
    asked_then_vanished.send("GET /?token=gone HTTP/1.1\r\n\r\n");
    asked_then_vanished.abort();
    Client vanished(receiver.port());
    ASSERT_TRUE(vanished.connected());
    vanished.abort();
  }
  gone.set_value();
  EXPECT_EQ(holding.read_all().bytes, kResponse);

  for (int i = 0; i < 2; ++i) {
    Client next(receiver.port());
    next.send("GET /?token=next HTTP/1.1\r\n\r\n");
    EXPECT_EQ(next.read_all().bytes, kResponse);
  }
  // Whether a reset connection still yields what was sent before the reset is the
  // kernel's affair; either way the receiver serves on.
  const auto tokens = log.tokens();
  ASSERT_GE(tokens.size(), 3u);
  EXPECT_EQ(tokens.front(), "hold");
  EXPECT_THAT(std::vector<std::string>(tokens.end() - 2, tokens.end()),
              ElementsAre("next", "next"));
}

TEST(SignInReceiverTest, HandsTheTokenBackToTheMainWindowBeforeAnswering) {
  testing_support::FakeWindow fake;
  const shell::WindowHandle window = fake.handle();
  RunningReceiver receiver([&](std::string_view token) { hand_back_token(window, token); });
  ASSERT_TRUE(receiver.ok());
  Client client(receiver.port());
  client.send("GET /?token=a%20b%2F HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.read_all().bytes, kResponse);
  fake.dispatcher->flush();
  EXPECT_THAT(fake.window.calls(),
              ElementsAre("navigate " BRIVANE_TEST_ORIGIN_TEXT "/?desktopToken=a%20b%2F", "focus"));
  EXPECT_TRUE(fake.window.all_on_main_thread());
}

TEST(SignInListenerTest, IsCloseOnExecWithAddressReuse) {
  auto listener = SignInListener::open(0);
  ASSERT_TRUE(listener);
  EXPECT_NE(listener->port(), 0);
  EXPECT_TRUE(::fcntl(listener->fd(), F_GETFD) & FD_CLOEXEC);
  int reuse = 0;
  socklen_t length = sizeof reuse;
  ASSERT_EQ(::getsockopt(listener->fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
  EXPECT_EQ(reuse, 1);
  sockaddr_in address{};
  length = sizeof address;
  ASSERT_EQ(::getsockname(listener->fd(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
}

TEST(SignInListenerTest, CannotBeOpenedOnAPortThatIsTaken) {
  auto first = SignInListener::open(0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(SignInListener::open(first->port()));
}

// The application's port: if it is free, this test holds it for a moment, so the
// receiver meets a taken port either way and must return at once.
TEST(RunSignInReceiverTest, ReturnsAndReleasesTheHandleWhenThePortIsTaken) {
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kSignInPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool held =
      ::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(holder, 1) == 0;
  if (!held && errno != EADDRINUSE) {
    ::close(holder);
    GTEST_SKIP() << "cannot take the port: " << std::strerror(errno);
  }

  testing_support::FakeWindow fake;
  const long holders_before = fake.channel.use_count();
  auto returned = std::make_shared<std::promise<void>>();
  auto came_back_future = returned->get_future();
  std::thread receiver([handle = fake.handle(), returned]() mutable {
    run_sign_in_receiver(std::move(handle));
    returned->set_value();
  });
  const bool came_back = came_back_future.wait_for(5s) == std::future_status::ready;
  ::close(holder);
  if (!came_back) {
    receiver.detach();  // it serves now; nothing else can be done from here
    FAIL() << "run_sign_in_receiver did not return on a taken port";
  }
  receiver.join();
  EXPECT_EQ(fake.channel.use_count(), holders_before);
  EXPECT_TRUE(fake.window.calls().empty());
}

}  // namespace
}  // namespace brivane
