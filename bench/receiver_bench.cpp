// Sign-in requests, one new connection each, against the sign-in receiver and, in the
// same run, against the plainest C responder sending the same bytes: first one
// client at a time, then many clients at once, with and without connections that
// stay silent (which the plain responder, serving one connection at a time, cannot
// take part in). Prints requests per second, median and p99 latency from connect to
// the last byte of the answer, and the ratios of the rates; then the time from a
// request being sent to the hand-back navigation being issued on a GLib main loop.
//
//   receiver_bench [requests per round, default 500] [rounds, default 12]
//                  [clients at once, default 64] [silent connections, default 8]
#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/receiver_baseline.h"
#include "shell/core/window_handle.hpp"
#include "src/hand_back_token.hpp"
#include "src/sign_in_receiver.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A main thread running a GLib main loop, as the application's is.
class GlibDispatcher : public shell::MainDispatcher {
 public:
  GlibDispatcher()
      : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), thread_([this] {
          g_main_context_push_thread_default(context_);
          g_main_loop_run(loop_);
          g_main_context_pop_thread_default(context_);
        }) {}
  ~GlibDispatcher() override {
    post([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == thread_.get_id(); }
  pthread_t native_handle() { return thread_.native_handle(); }

  void post(std::function<void()> work) override {
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// Notes when each navigation is issued; touched on the main thread only.
class TimingWindow : public shell::WindowTarget {
 public:
  void navigate(const url::Url&) override {
    times.push_back(Clock::now());
    count.fetch_add(1, std::memory_order_release);
  }
  void hand_back(const url::Url& target) override { navigate(target); }
  void focus() override {}

  std::vector<Clock::time_point> times;
  std::atomic<std::size_t> count{0};
};

const std::string kRequest =
    "GET /?token=eyJhbGciOiJIUzI1NiJ9.c2lnbi1pbg.Q2hlY2s%2Bc3Vt HTTP/1.1\r\n"
    "Host: 127.0.0.1:47291\r\n"
    "Connection: keep-alive\r\n"
    "Upgrade-Insecure-Requests: 1\r\n"
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Encoding: gzip, deflate, br\r\n"
    "Accept-Language: fr-FR,fr;q=0.9,en;q=0.8\r\n\r\n";

struct Sample {
  double connect_to_last_byte_us;
  Clock::time_point sent;
};

// One request on a new connection; nullopt-like failure is fatal to the benchmark.
Sample one_request(std::uint16_t port, std::size_t response_size) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = Clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  const auto sent = Clock::now();
  if (::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(kRequest.size())) {
    std::perror("send");
    std::exit(1);
  }
  char buffer[1024];
  std::size_t got = 0;
  while (got < response_size) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      std::fprintf(stderr, "short answer: %zu bytes\n", got);
      std::exit(1);
    }
    got += static_cast<std::size_t>(n);
  }
  const auto last = Clock::now();
  ::close(fd);
  return {std::chrono::duration<double, std::micro>(last - start).count(), sent};
}

// CPU time a thread has used so far: unlike wall time, hardly moved by whatever
// else the machine runs.
double cpu_seconds(pthread_t thread) {
  clockid_t clock;
  timespec now{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<double> cpu_seconds(const std::vector<pthread_t>& threads) {
  std::vector<double> each;
  for (const auto thread : threads) each.push_back(cpu_seconds(thread));
  return each;
}

struct Round {
  double seconds = 0;
  std::vector<double> server_cpu_seconds;  // per serving thread
  std::vector<Sample> samples;
};

// A connection that is opened and never sends anything, as browsers open ahead of need.
class SilentConnection {
 public:
  explicit SilentConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address)) {
      std::perror("connect");
      std::exit(1);
    }
  }
  SilentConnection(const SilentConnection&) = delete;
  SilentConnection& operator=(const SilentConnection&) = delete;
  ~SilentConnection() { ::close(fd_); }

 private:
  int fd_;
};

struct Load {
  std::size_t clients = 1;  // each making its share of the requests one after another
  std::size_t silent = 0;   // connections kept open and silent during the round
};

// `servers`: the threads whose CPU time serving the round costs.
Round run_round(std::uint16_t port, std::size_t requests, std::size_t response_size,
                const std::vector<pthread_t>& servers, const Load& load = {}) {
  std::vector<std::unique_ptr<SilentConnection>> silent;
  for (std::size_t i = 0; i < load.silent; ++i) {
    silent.push_back(std::make_unique<SilentConnection>(port));
  }
  std::vector<std::vector<Sample>> per_client(load.clients);
  Round round;
  const auto cpu_start = cpu_seconds(servers);
  auto start = Clock::now();
  // Every client thread is started before the clock is.
  std::latch go(1);
  {
    std::vector<std::jthread> clients;
    for (std::size_t c = 0; c < load.clients; ++c) {
      const std::size_t share = requests / load.clients + (c < requests % load.clients ? 1 : 0);
      auto& samples = per_client[c];
      samples.reserve(share);
      auto make = [&samples, &go, share, port, response_size] {
        go.wait();
        for (std::size_t i = 0; i < share; ++i) samples.push_back(one_request(port, response_size));
      };
      if (load.clients == 1) {
        go.count_down();
        start = Clock::now();
        make();
      } else {
        clients.emplace_back(make);
      }
    }
    if (load.clients > 1) {
      start = Clock::now();
      go.count_down();
    }
  }
  round.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  round.server_cpu_seconds = cpu_seconds(servers);
  for (std::size_t t = 0; t < servers.size(); ++t) round.server_cpu_seconds[t] -= cpu_start[t];
  for (const auto& samples : per_client) {
    round.samples.insert(round.samples.end(), samples.begin(), samples.end());
  }
  return round;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

struct Contender {
  const char* name;
  std::uint16_t port;
  std::vector<pthread_t> servers;
  std::vector<Round> rounds;
  Load load;
};

// Each round visits every contender, starting with a different one each time.
void run_rounds(std::vector<Contender>& contenders, std::size_t requests, int rounds,
                std::size_t response_size) {
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      auto& c = contenders[(k + static_cast<std::size_t>(r)) % contenders.size()];
      c.rounds.push_back(run_round(c.port, requests, response_size, c.servers, c.load));
    }
  }
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

void print_row(const Contender& c) {
  std::vector<double> rates;
  std::vector<double> latencies;
  std::vector<double> cpu(c.servers.size(), 0.0);
  std::size_t count = 0;
  for (const auto& round : c.rounds) {
    rates.push_back(static_cast<double>(round.samples.size()) / round.seconds);
    for (const auto& sample : round.samples) latencies.push_back(sample.connect_to_last_byte_us);
    for (std::size_t t = 0; t < cpu.size(); ++t) cpu[t] += round.server_cpu_seconds[t];
    count += round.samples.size();
  }
  std::string cpu_text;
  for (const double seconds : cpu) {
    if (!cpu_text.empty()) cpu_text += " + ";
    cpu_text += std::to_string(static_cast<int>(seconds * 1e6 / static_cast<double>(count)));
  }
  std::printf("%-24s %12.0f %12.1f %12.1f   %s\n", c.name, median(rates),
              percentile(latencies, 0.5), percentile(latencies, 0.99), cpu_text.c_str());
}

// Rounds are taken side by side, so the ratio of each round's rates cancels most of
// the drift of a shared machine; the median of those ratios is reported.
double rate_ratio(const Contender& a, const Contender& b) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < a.rounds.size(); ++r) {
    ratios.push_back(a.rounds[r].seconds / b.rounds[r].seconds);  // b's rate over a's
  }
  return median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t requests = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 12;
  const std::size_t clients = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 64;
  const std::size_t silent = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 8;
  const std::string response = brivane::sign_in_response();

  auto dispatcher = std::make_shared<GlibDispatcher>();
  TimingWindow window;
  auto channel = std::make_shared<shell::WindowChannel>("main", dispatcher);
  window.times.reserve(requests * static_cast<std::size_t>(rounds + 1));
  dispatcher->post([&] { channel->attach(&window); });
  const shell::WindowHandle handle(channel);

  auto receiver_listener = brivane::SignInListener::open(0);
  auto quiet_listener = brivane::SignInListener::open(0);
  auto baseline_listener = brivane::SignInListener::open(0);
  if (!receiver_listener || !quiet_listener || !baseline_listener) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 1;
  }
  // The receiver as the application runs it, and the same without the hand-back,
  // which the baseline has no counterpart for.
  std::jthread receiver([&](std::stop_token stop) {
    brivane::serve_sign_ins(
        *receiver_listener, brivane::SignInReceiverBounds{},
        [&handle](std::string_view token) { brivane::hand_back_token(handle, token); }, stop);
  });
  std::jthread quiet([&](std::stop_token stop) {
    brivane::serve_sign_ins(
        *quiet_listener, brivane::SignInReceiverBounds{}, [](std::string_view) {}, stop);
  });
  // The plain responder blocks in accept; the receiver's listener is non-blocking.
  const int baseline_flags = ::fcntl(baseline_listener->fd(), F_GETFL);
  ::fcntl(baseline_listener->fd(), F_SETFL, baseline_flags & ~O_NONBLOCK);
  std::thread baseline(
      [&] { receiver_baseline_serve(baseline_listener->fd(), response.data(), response.size()); });

  std::vector<Contender> contenders = {
      {"baseline (C)", baseline_listener->port(), {baseline.native_handle()}, {}, {}},
      {"receiver, no hand-back", quiet_listener->port(), {quiet.native_handle()}, {}, {}},
      {"receiver",
       receiver_listener->port(),
       {receiver.native_handle(), dispatcher->native_handle()},
       {},
       {}},
  };
  const std::size_t warm_up = requests / 5;
  for (const auto& c : contenders) run_round(c.port, warm_up, response.size(), c.servers);
  run_rounds(contenders, requests, rounds, response.size());

  // Every request to the receiver carried a token: wait for the last navigation.
  const std::size_t expected = warm_up + requests * static_cast<std::size_t>(rounds);
  while (window.count.load(std::memory_order_acquire) < expected) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<double> hand_back_us;
  std::size_t index = warm_up;
  for (const auto& round : contenders[2].rounds) {
    for (const auto& sample : round.samples) {
      hand_back_us.push_back(
          std::chrono::duration<double, std::micro>(window.times[index++] - sample.sent).count());
    }
  }

  std::printf("%zu requests x %d rounds each, one connection per request, %zu-byte request\n",
              requests, rounds, kRequest.size());
  std::printf("%-24s %12s %12s %12s %14s\n", "", "requests/s", "median us", "p99 us",
              "server CPU us/request");
  for (const auto& c : contenders) print_row(c);
  std::printf(
      "rate ratio to the baseline: receiver %.3f, receiver without hand-back %.3f "
      "(goal >= 0.9)\n",
      rate_ratio(contenders[0], contenders[2]), rate_ratio(contenders[0], contenders[1]));
  std::printf("(server CPU: of the serving thread; for the receiver, + that of its main loop)\n");
  std::printf(
      "request sent -> navigation issued on the main loop: median %.1f us, p99 %.1f us "
      "(goal: median < 1000 us)\n",
      median(hand_back_us), percentile(hand_back_us, 0.99));

  // Many clients at once. The receiver with the hand-back is left out: its
  // navigations are timed above, one at a time.
  std::vector<Contender> together = {
      {"baseline (C)", baseline_listener->port(), {baseline.native_handle()}, {}, {clients, 0}},
      {"receiver, no hand-back", quiet_listener->port(), {quiet.native_handle()}, {}, {clients, 0}},
      {"  + silent connections",
       quiet_listener->port(),
       {quiet.native_handle()},
       {},
       {clients, silent}},
  };
  run_rounds(together, requests, rounds, response.size());
  std::printf(
      "\n%zu clients at once, %zu requests a round in all; the plain responder cannot\n"
      "take silent connections (it would wait on the first for ever); %zu of them:\n",
      clients, requests, silent);
  std::printf("%-24s %12s %12s %12s %14s\n", "", "requests/s", "median us", "p99 us",
              "server CPU us/request");
  for (const auto& c : together) print_row(c);
  std::printf("rate ratio to the baseline: receiver %.3f, with silent connections %.3f\n",
              rate_ratio(together[0], together[1]), rate_ratio(together[0], together[2]));

  ::shutdown(baseline_listener->fd(), SHUT_RDWR);
  baseline.join();
  return 0;
}
