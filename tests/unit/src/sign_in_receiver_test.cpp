#include "src/sign_in_receiver.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/platform.hpp"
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
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
    std::to_string(kSuccessPage.size()) + "\r\nConnection: close\r\n\r\n" + kSuccessPage;

TEST(SignInResponseTest, IsTheFixedAnswerWithTheSuccessPage) {
  EXPECT_EQ(sign_in_response(), kResponse);
}

// ---------------------------------------------------------------------------
// One connection's state, driven as the event loop drives it

using Phase = SignInConnection::Phase;
using Clock = SignInConnection::Clock;

// What the client does, in order: send bytes (each a segment of its own), wait, or
// end its sending.
struct Step {
  enum Kind { kSend, kWait, kEnd } kind;
  std::string bytes;
  std::chrono::milliseconds wait{0};
};
Step send(std::string bytes) { return {Step::kSend, std::move(bytes)}; }
Step wait(std::chrono::milliseconds how_long) { return {Step::kWait, {}, how_long}; }
Step end() { return {Step::kEnd, {}}; }

struct StateCase {
  const char* name;
  std::vector<Step> steps;
  std::optional<std::string> token;
  // Index of the step after which the token is handed back (and the answer sent);
  // -1 when the connection is closed unanswered.
  int answered_after;
  Phase last;  // once every step is done
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  std::vector<std::optional<std::string>> tokens;  // one per end of reading
  int answered_after = -1;
  std::string answer;
  Phase last = Phase::kReading;
};

// Feeds the steps to a connection the way the loop does: a receive takes at most the
// room the connection offers, the rest stays with the kernel and comes before the
// end of input; answers go out in small pieces.
Outcome run(const std::vector<Step>& steps, const SignInReceiverBounds& bounds) {
  const std::string response = sign_in_response();
  auto now = Clock::time_point{} + 1h;
  SignInConnection connection(bounds, now);
  Outcome outcome;
  std::string in_kernel;
  bool ended = false;
  auto step_loop = [&](int index) {
    while (true) {
      switch (connection.phase()) {
        case Phase::kReading:
        case Phase::kDraining: {
          std::optional<std::string> token;
          const bool was_reading = connection.phase() == Phase::kReading;
          if (!in_kernel.empty()) {
            const std::size_t take = std::min(in_kernel.size(), connection.receive_room());
            EXPECT_GT(take, 0u);
            token = connection.received(std::string_view(in_kernel).substr(0, take), now);
            in_kernel.erase(0, take);
          } else if (ended) {
            token = connection.end_of_input(now);
          } else {
            return;  // would block
          }
          if (was_reading && connection.phase() != Phase::kReading &&
              connection.phase() != Phase::kClosed) {
            outcome.tokens.push_back(token);
            outcome.answered_after = index;
          } else {
            EXPECT_FALSE(token);
          }
          break;
        }
        case Phase::kAnswering: {
          const auto rest = connection.unsent(response);
          const std::size_t piece = std::min<std::size_t>(rest.size(), 150);
          outcome.answer += rest.substr(0, piece);
          connection.sent(piece, response, now);
          break;
        }
        case Phase::kAnswered:
          connection.answered(!in_kernel.empty(), now);
          break;
        case Phase::kClosed:
          return;
      }
    }
  };
  for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
    const Step& step = steps[static_cast<std::size_t>(i)];
    if (step.kind == Step::kSend) in_kernel += step.bytes;
    if (step.kind == Step::kEnd) ended = true;
    if (step.kind == Step::kWait) {
      now += step.wait;
      if (connection.phase() != Phase::kClosed && now >= connection.deadline()) {
        connection.expire();
      }
    }
    step_loop(i);
  }
  outcome.last = connection.phase();
  return outcome;
}

class SignInConnectionTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(SignInConnectionTest, ReadsTheFirstLineHandsBackAndAnswersOnce) {
  const StateCase& c = GetParam();
  const SignInReceiverBounds bounds;  // the ones the application runs with
  const Outcome outcome = run(c.steps, bounds);
  EXPECT_EQ(outcome.answered_after, c.answered_after);
  if (c.answered_after >= 0) {
    ASSERT_EQ(outcome.tokens.size(), 1u);
    EXPECT_EQ(outcome.tokens[0], c.token);
    EXPECT_EQ(outcome.answer, kResponse);
  } else {
    EXPECT_TRUE(outcome.tokens.empty());
    EXPECT_EQ(outcome.answer, "");
  }
  EXPECT_EQ(outcome.last, c.last);
}

const std::string kLongLine = "GET /?token=" + std::string(5000, 'z') + " HTTP/1.1\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, SignInConnectionTest,
    ::testing::Values(
        // A whole request with nothing behind it is closed as soon as it is answered.
        StateCase{"whole_request",
                  {send("GET /?token=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")},
                  "abc",
                  0,
                  Phase::kClosed},
        // The token is read once the line is complete, however it was cut; the rest of
        // the head is still to come, so the connection drains until the client ends.
        StateCase{"request_line_split",
                  {send("GET /?tok"), send("en=ab"), wait(2s), send("cd HTTP/1.1\r"),
                   send("\nHost: 127.0.0.1\r\n"), send("\r\n"), end()},
                  "abcd",
                  4,
                  Phase::kClosed},
        StateCase{"head_past_the_buffer",
                  {send(kLongLine.substr(0, 1000)), send(kLongLine.substr(1000, 3000)),
                   send(kLongLine.substr(4000))},
                  std::string(kSignInReceiveSize - 12, 'z'),
                  2,
                  Phase::kDraining},
        StateCase{"silent_then_speaking",
                  {wait(20s), send("GET /?token=late HTTP/1.1\r\n\r\n")},
                  "late",
                  1,
                  Phase::kClosed},
        StateCase{"silent_past_the_bound",
                  {wait(20s), wait(11s), send("GET /?token=too-late HTTP/1.1\r\n\r\n")},
                  std::nullopt,
                  -1,
                  Phase::kClosed},
        // Only the first request counts; the second is drained.
        StateCase{"pipelined",
                  {send("GET /?token=one HTTP/1.1\r\n\r\nGET /?token=two HTTP/1.1\r\n\r\n")},
                  "one",
                  0,
                  Phase::kDraining},
        StateCase{"client_ends_inside_the_line",
                  {send("GET /?token=ab"), end()},
                  "ab",
                  1,
                  Phase::kClosed},
        StateCase{"client_ends_without_a_word", {end()}, std::nullopt, 0, Phase::kClosed},
        StateCase{"body_after_the_head",
                  {send("POST /?token=p HTTP/1.1\r\nContent-Length: 9\r\n\r\ntoken=no!")},
                  "p",
                  0,
                  Phase::kDraining},
        // Draining ends with the client's end of input, or when its time runs out.
        StateCase{"body_then_end",
                  {send("POST /?token=p HTTP/1.1\r\nContent-Length: 2\r\n\r\n"), send("ok"), end()},
                  "p",
                  0,
                  Phase::kClosed},
        StateCase{"body_then_silence",
                  {send("POST /?token=p HTTP/1.1\r\nContent-Length: 2\r\n\r\nok"), wait(2s)},
                  "p",
                  0,
                  Phase::kClosed}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST(SignInConnectionTest, DrainsNoMoreThanItsBytes) {
  SignInReceiverBounds bounds;
  bounds.drain_bytes = 10;
  const Outcome outcome = run(
      {send("POST /?token=x HTTP/1.1\r\nContent-Length: 12\r\n\r\n"), send(std::string(12, 'a'))},
      bounds);
  EXPECT_EQ(outcome.answer, kResponse);
  EXPECT_EQ(outcome.last, Phase::kClosed);
}

// ---------------------------------------------------------------------------
// The receiver on a socket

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
  explicit RunningReceiver(TokenSink sink, SignInReceiverBounds bounds = {},
                           PeerOwner owner = {})
      : listener_(SignInListener::open(0)),
        sink_(std::move(sink)),
        bounds_(bounds),
        owner_(std::move(owner)) {
    if (listener_) {
      thread_ = std::jthread([this](std::stop_token stop) {
        serve_sign_ins(*listener_, bounds_, sink_, stop, owner_);
      });
    }
  }
  bool ok() const { return listener_.has_value(); }
  std::uint16_t port() const { return listener_->port(); }

 private:
  std::optional<SignInListener> listener_;
  TokenSink sink_;
  SignInReceiverBounds bounds_;
  PeerOwner owner_;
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
  // Something to read, or the receiver's end of the connection, is there already.
  bool readable_now() {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
  }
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

// Browsers open connections ahead of need and may use them many seconds later: a
// silent connection holds up no other, and its request, late and cut in pieces, is
// still read whole.
TEST(SignInReceiverTest, ASilentConnectionHoldsUpNoOtherAndIsServedWhenItSpeaks) {
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  Client silent(receiver.port());
  ASSERT_TRUE(silent.connected());
  {
    Client sign_in(receiver.port());
    sign_in.send("GET /?token=first HTTP/1.1\r\n\r\n");
    EXPECT_EQ(sign_in.read_all().bytes, kResponse);
  }
  EXPECT_THAT(log.tokens(), ElementsAre("first"));
  EXPECT_FALSE(silent.readable_now());
  std::this_thread::sleep_for(300ms);
  silent.send("GET /?token=la");
  std::this_thread::sleep_for(100ms);
  silent.send("te HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const auto reply = silent.read_all();
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.bytes, kResponse);
  EXPECT_THAT(log.tokens(), ElementsAre("first", "late"));
}

TEST(SignInReceiverTest, AConnectionSilentPastTheBoundIsClosedUnanswered) {
  TokenLog log;
  SignInReceiverBounds bounds;
  bounds.request_wait = 200ms;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); }, bounds);
  ASSERT_TRUE(receiver.ok());
  Client idle(receiver.port());
  ASSERT_TRUE(idle.connected());
  const auto reply = idle.read_all();
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.bytes, "");
  EXPECT_TRUE(log.tokens().empty());
}

// With every place taken, a new connection makes the one silent longest go.
TEST(SignInReceiverTest, WhenFullTheLongestSilentConnectionIsClosed) {
  TokenLog log;
  SignInReceiverBounds bounds;
  bounds.max_connections = 2;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); }, bounds);
  ASSERT_TRUE(receiver.ok());
  Client oldest(receiver.port());
  Client spoke_a_little(receiver.port());
  std::this_thread::sleep_for(50ms);
  spoke_a_little.send("GET /?tok");
  std::this_thread::sleep_for(50ms);
  Client newest(receiver.port());
  newest.send("GET /?token=new HTTP/1.1\r\n\r\n");
  EXPECT_EQ(newest.read_all().bytes, kResponse);
  EXPECT_EQ(oldest.read_all().bytes, "");
  spoke_a_little.send("en=old HTTP/1.1\r\n\r\n");
  EXPECT_EQ(spoke_a_little.read_all().bytes, kResponse);
  EXPECT_THAT(log.tokens(), ElementsAre("new", "old"));
}

TEST(SignInReceiverTest, ManyClientsAtOnceAllGetTheWholeAnswer) {
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  constexpr int kClients = 100;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Client>(receiver.port()));
    ASSERT_TRUE(clients.back()->connected());
  }
  // Each sends its request in two pieces, the first of them all before any second.
  for (int i = 0; i < kClients; ++i) clients[i]->send("GET /?token=" + std::to_string(i));
  for (int i = 0; i < kClients; ++i) clients[i]->send(" HTTP/1.1\r\n\r\n");
  std::vector<std::string> expected;
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(clients[i]->read_all().bytes, kResponse) << i;
    expected.push_back(std::to_string(i));
  }
  EXPECT_THAT(log.tokens(), ::testing::UnorderedElementsAreArray(expected));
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
              ElementsAre("hand_back " BRIVANE_TEST_ORIGIN_TEXT "/?desktopToken=a%20b%2F", "focus"));
  EXPECT_TRUE(fake.window.all_on_main_thread());
}

// ---------------------------------------------------------------------------
// Who sent the request

TEST(SentByThisUserTest, OnlyASenderOfThisUserIsThisUsers) {
  const uid_t me = 1000;
  const struct {
    const char* what;
    std::optional<uid_t> owner;
    bool owners_told;
    bool granted;
  } cases[] = {
      {"the same user", me, true, true},
      {"another user", uid_t{1001}, true, false},
      {"root is another user too", uid_t{0}, true, false},
      {"the lookup failed", std::nullopt, true, false},
      {"a system that tells no owner at all", std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sent_by_this_user(c.owner, me, c.owners_told), c.granted) << c.what;
  }
}

const std::string kRefusal =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

struct SenderCase {
  const char* name;
  std::optional<uid_t> owner;  // what the lookup says of every connection
  std::string answer;
  std::vector<std::string> tokens;
};

void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class ReceiverSenderTest : public ::testing::TestWithParam<SenderCase> {};

TEST_P(ReceiverSenderTest, HandsBackAndAnswersTheSuccessPageOnlyToThisUsersProcesses) {
  TokenLog log;
  std::vector<int> looked_up;
  std::mutex mutex;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); }, {},
                           [&](int connection) {
                             std::lock_guard lock(mutex);
                             looked_up.push_back(connection);
                             return GetParam().owner;
                           });
  ASSERT_TRUE(receiver.ok());
  for (const char* request : {"GET /?token=first HTTP/1.1\r\n\r\n", "GET /favicon.ico\r\n\r\n"}) {
    Client client(receiver.port());
    ASSERT_TRUE(client.connected());
    client.send(request);
    const auto reply = client.read_all();
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.bytes, GetParam().answer);
  }
  EXPECT_EQ(log.tokens(), GetParam().tokens);
  std::lock_guard lock(mutex);
  EXPECT_EQ(looked_up.size(), 2u);  // once a connection, its own socket
  for (int fd : looked_up) EXPECT_GE(fd, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ReceiverSenderTest,
    ::testing::Values(SenderCase{"same_user", ::geteuid(), kResponse, {"first"}},
                      SenderCase{"other_user", ::geteuid() + 1, kRefusal, {}},
                      SenderCase{"lookup_failed", std::nullopt, kRefusal, {}}),
    [](const ::testing::TestParamInfo<SenderCase>& info) { return info.param.name; });

TEST(ReceiverSenderTest, TheSystemsLookupGrantsThisUsersOwnRequests) {
  // No fake: the receiver asks the system who is at the other end, and this test's
  // own client is this user's (or, where the system tells no one's, every client is
  // granted).
  TokenLog log;
  RunningReceiver receiver([&](std::string_view token) { log.add(token); });
  ASSERT_TRUE(receiver.ok());
  Client client(receiver.port());
  client.send("GET /?token=mine HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.read_all().bytes, kResponse);
  EXPECT_EQ(log.tokens(), std::vector<std::string>{"mine"});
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

// A port another program holds at start is tried again until it is free.
TEST(SignInReceiverTest, ListensOnceThePortIsFreed) {
  auto holder = SignInListener::open(0);
  ASSERT_TRUE(holder);
  const std::uint16_t port = holder->port();
  TokenLog log;
  SignInReceiverBounds bounds;
  bounds.bind_retry = 50ms;
  std::jthread receiver([&](std::stop_token stop) {
    serve_sign_ins(
        port, bounds, [&](std::string_view token) { log.add(token); }, stop);
  });
  std::this_thread::sleep_for(200ms);
  holder.reset();

  std::optional<Client::Reply> reply;
  for (int attempt = 0; attempt < 100 && !reply; ++attempt) {
    Client client(port);
    if (client.connected()) {
      client.send("GET /?token=after HTTP/1.1\r\n\r\n");
      reply = client.read_all();
    } else {
      std::this_thread::sleep_for(50ms);
    }
  }
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, kResponse);
  EXPECT_THAT(log.tokens(), ElementsAre("after"));
}

}  // namespace
}  // namespace brivane
