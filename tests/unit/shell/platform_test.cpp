// The platform seam's calls, as the build has them: the Linux forms here, the POSIX
// forms in the same tests linked with them (the posix/ tests).
#include "shell/core/platform.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/unit/support/temp_folder.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Long enough for any busy machine; a broken wake-up fails instead of hanging.
constexpr int kPatienceMs = 30'000;

class Folder : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& contents) {
    const fs::path path = root_ / name;
    std::ofstream(path) << contents;
    return path.string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::TempFolder folder_{"platform-test"};
  const fs::path& root_ = folder_.path();
};

TEST_F(Folder, AMoveNeverReplacesWhatIsThere) {
  struct Case {
    const char* what;
    bool target_file;    // a file of that name is there
    bool target_folder;  // a folder of that name is there
    int error;           // what the move answers
  };
  const Case cases[] = {
      {"a free name", false, false, 0},
      {"a file there", true, false, EEXIST},
      {"a folder there", false, true, EEXIST},
  };
  for (const auto& c : cases) {
    const std::string from = write("partial", "new");
    const std::string to = (root_ / "report.csv").string();
    if (c.target_file) write("report.csv", "old");
    if (c.target_folder) fs::create_directory(to);

    EXPECT_EQ(platform::move_no_replace(from.c_str(), to.c_str()), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_FALSE(fs::exists(from)) << c.what;
      EXPECT_EQ(read(to), "new") << c.what;
    } else {
      EXPECT_EQ(read(from), "new") << c.what;
      if (c.target_file) {
        EXPECT_EQ(read(to), "old") << c.what;
      }
      if (c.target_folder) {
        EXPECT_TRUE(fs::is_directory(to)) << c.what;
      }
    }
    fs::remove_all(to);
    fs::remove(from);
  }
  const std::string absent = (root_ / "absent").string();
  const std::string to = (root_ / "to").string();
  EXPECT_EQ(platform::move_no_replace(absent.c_str(), to.c_str()), ENOENT);

  // A folder moves too, and never over what is there.
  const std::string folder = (root_ / "store").string();
  fs::create_directory(folder);
  write("store/inside", "kept");
  write("taken", "old");
  EXPECT_EQ(platform::move_no_replace(folder.c_str(), (root_ / "taken").c_str()), EEXIST);
  EXPECT_EQ(read((root_ / "taken").string()), "old");
  EXPECT_EQ(platform::move_no_replace(folder.c_str(), to.c_str()), 0);
  EXPECT_EQ(read((root_ / "to" / "inside").string()), "kept");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Folder, WriteAllWritesEverythingOrSaysWhy) {
  // More than a pipe holds at once, so the writes come in parts.
  const std::string bytes(1 << 20, 'x');
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(platform::write_all(ends[1], bytes));
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received, bytes);

  const int read_only = ::open(write("file", "").c_str(), O_RDONLY);
  ASSERT_GE(read_only, 0);
  errno = 0;
  EXPECT_FALSE(platform::write_all(read_only, "x"));
  EXPECT_EQ(errno, EBADF);
  ::close(read_only);
}

bool readable_within(int fd, int ms) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, ms) == 1 && (entry.revents & POLLIN) != 0;
}

bool nonblocking_and_private(int fd) {
  return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0 && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST(WakeUp, WakesAPollFromAnotherThreadUntilDrained) {
  auto wake = platform::WakeUp::open();
  ASSERT_TRUE(wake.has_value());
  EXPECT_FALSE(readable_within(wake->fd(), 0));

  std::thread waker([&] { wake->wake(); });
  EXPECT_TRUE(readable_within(wake->fd(), kPatienceMs));
  waker.join();
  wake->drain();
  EXPECT_FALSE(readable_within(wake->fd(), 0));

  // Wakes before a poll are not lost, and one drain takes them all.
  for (int i = 0; i < 3; ++i) wake->wake();
  EXPECT_TRUE(readable_within(wake->fd(), 0));
  wake->drain();
  EXPECT_FALSE(readable_within(wake->fd(), 0));
  EXPECT_TRUE(nonblocking_and_private(wake->fd()));
}

// A listener, a client connected to it and the connection it accepted, all made by
// the seam.
struct Loopback {
  int listener = -1;
  int client = -1;
  int accepted = -1;

  Loopback() {
    listener = platform::open_socket(AF_INET, SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    client = platform::open_socket(AF_INET, SOCK_STREAM);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
      return;
    }
    if (readable_within(listener, kPatienceMs)) accepted = platform::accept_connection(listener);
    pollfd connected{client, POLLOUT, 0};
    if (::poll(&connected, 1, kPatienceMs) != 1) accepted = -1;
  }
  ~Loopback() {
    for (int fd : {listener, client, accepted}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

TEST(Sockets, AreNonBlockingAndClosedOnExec) {
  const Loopback loopback;
  ASSERT_GE(loopback.accepted, 0);
  EXPECT_TRUE(nonblocking_and_private(loopback.listener));
  EXPECT_TRUE(nonblocking_and_private(loopback.client));
  EXPECT_TRUE(nonblocking_and_private(loopback.accepted));
  // Nothing waiting: the accept does not block.
  errno = 0;
  EXPECT_EQ(platform::accept_connection(loopback.listener), -1);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

// Exits 0 when sends to a peer that has gone fail with EPIPE, the failure that raises
// SIGPIPE, and the process is still there to say so.
[[noreturn]] void send_to_a_peer_that_has_gone() {
  ::signal(SIGPIPE, SIG_DFL);
  Loopback loopback;
  if (loopback.accepted < 0) std::_Exit(2);
  ::close(std::exchange(loopback.accepted, -1));
  // The first send still goes out, and the peer answers it with a reset.
  if (platform::send_without_signal(loopback.client, "x", 1) != 1) std::_Exit(3);
  pollfd reset{loopback.client, 0, 0};
  if (::poll(&reset, 1, kPatienceMs) != 1) std::_Exit(4);
  for (int i = 0; i < 10; ++i) {
    if (platform::send_without_signal(loopback.client, "x", 1) < 0 && errno == EPIPE) {
      std::_Exit(0);
    }
  }
  std::_Exit(1);
}

TEST(SocketsDeathTest, ASendToAPeerThatHasGoneRaisesNoSigpipe) {
  EXPECT_EXIT(send_to_a_peer_that_has_gone(), ::testing::ExitedWithCode(0), "");
}

TEST(PeerOwner, IsTheUserOfTheProcessHoldingTheOtherEndWhileItIsOpen) {
  Loopback loopback;
  ASSERT_GE(loopback.accepted, 0);
  const auto owner = platform::loopback_peer_owner(loopback.accepted);
  if (!platform::tells_peer_owners()) {
    EXPECT_FALSE(owner);
    return;
  }
  ASSERT_TRUE(owner);
  EXPECT_EQ(*owner, ::geteuid());
  // A listener has no other end; nor has a descriptor that is no socket.
  EXPECT_FALSE(platform::loopback_peer_owner(loopback.listener));
  EXPECT_FALSE(platform::loopback_peer_owner(STDIN_FILENO));
  // Closed, the other end belongs to no process any more (the kernel keeps it for a
  // while, and would name root as its owner).
  ::close(std::exchange(loopback.client, -1));
  pollfd ended{loopback.accepted, POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, kPatienceMs), 1);
  EXPECT_FALSE(platform::loopback_peer_owner(loopback.accepted));
}

sockaddr_in end_at(const char* address, std::uint16_t port) {
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &end.sin_addr);
  return end;
}

TEST(PeerOwner, IsReadFromTheKernelsTcpTableRowOfAnOpenSocket) {
  // Rows as an x86 Linux writes them: 127.0.0.1 is 0100007F, port 47291 is B8BB.
  if (std::endian::native != std::endian::little) GTEST_SKIP() << "rows of a little-endian kernel";
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n";
  const std::string listener =
      "   0: 0100007F:B8BB 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
      "1111 1 0000000000000000 100 0 0 10 0\n";
  // The receiver's own end of the connection, and the client's (user 1000).
  const std::string accepted =
      "   1: 0100007F:B8BB 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 "
      "2222 1 0000000000000000 20 4 30 10 -1\n";
  const std::string client =
      "   2: 0100007F:D431 0100007F:B8BB 01 00000000:00000000 00:00000000 00000000  1000        0 "
      "3333 1 0000000000000000 20 4 30 10 -1\n";
  const std::string closed =
      "   2: 0100007F:D431 0100007F:B8BB 06 00000000:00000000 03:00001770 00000000     0        0 "
      "0 3 0000000000000000\n";
  const std::string orphan =
      "   2: 0100007F:D431 0100007F:B8BB 05 00000000:00000000 00:00000000 00000000     0        0 "
      "0 1 0000000000000000 20 4 30 10 -1\n";
  const sockaddr_in own = end_at("127.0.0.1", 0xD431);
  const sockaddr_in other = end_at("127.0.0.1", 47291);
  const struct {
    const char* what;
    std::string table;
    std::optional<uid_t> owner;
  } cases[] = {
      {"the client's row", header + listener + accepted + client, 1000},
      {"no row of the client: the receiver's own end is not the client's", header + accepted,
       std::nullopt},
      {"closed, in TIME_WAIT", header + accepted + closed, std::nullopt},
      {"closed by its process, no descriptor left", header + orphan, std::nullopt},
      {"an empty table", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::tcp_table_owner(c.table, own, other, false), c.owner) << c.what;
  }
  // A dual-stack client's socket, in tcp6 with the addresses mapped.
  const std::string mapped =
      "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:B8BB 01 "
      "00000000:00000000 00:00000000 00000000  1001        0 4444 1 0000000000000000 20 4 30 10 "
      "-1\n";
  EXPECT_EQ(platform::tcp_table_owner(header + mapped, own, other, true), uid_t{1001});
  EXPECT_FALSE(platform::tcp_table_owner(header + mapped, own, other, false));
}

}  // namespace
TEST(Platform, TheUsableMemoryIsKnownAndNoMoreThanTheMachineHas) {
  const std::uint64_t usable = platform::usable_memory_bytes();
  EXPECT_GT(usable, 64ull * 1024 * 1024);
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  EXPECT_LE(usable, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size));
}

TEST(Platform, ChildProcessesAreFoundByProgramWhileTheyRun) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_TRUE(platform::process_running(child));
  if (platform::names_threads()) {  // the Linux forms list processes too
    std::vector<pid_t> found;
    for (int i = 0; i < 200 && found.empty(); ++i) {
      found = platform::child_processes("sleep");
      if (found.empty()) ::usleep(10'000);  // until the exec is done
    }
    EXPECT_EQ(found, std::vector<pid_t>{child});
    EXPECT_TRUE(platform::child_processes("no-such-program").empty());
  }
  ::kill(child, SIGKILL);
  // A zombie has ended, before and after it is reaped.
  for (int i = 0; i < 200 && platform::process_running(child) && platform::names_threads(); ++i) {
    ::usleep(10'000);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(platform::process_running(child));
}

}  // namespace shell
