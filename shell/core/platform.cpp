// Each call's Linux form and its POSIX form; BRIVANE_PLATFORM_LINUX (1 or 0, set for
// this file alone) chooses. The only portable source that may name Linux-only calls.
#include "shell/core/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#if BRIVANE_PLATFORM_LINUX
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/eventfd.h>
#endif

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace shell::platform {
namespace {

// Both of the descriptor's flags that the Linux calls set at creation.
[[maybe_unused]] bool make_nonblocking_and_private(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  const int descriptor = ::fcntl(fd, F_GETFD);
  return status != -1 && descriptor != -1 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
         ::fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) == 0;
}

// Where the socket itself can be told not to raise SIGPIPE, it is.
[[maybe_unused]] bool keep_sigpipe_away(int fd) {
#if defined(SO_NOSIGPIPE)
  const int on = 1;
  return ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) == 0;
#else
  (void)fd;
  return true;
#endif
}

// The new descriptor made of the POSIX kind, or closed (-1, errno kept) when that fails.
[[maybe_unused]] int finish_socket(int fd) {
  if (fd < 0) return fd;
  if (make_nonblocking_and_private(fd) && keep_sigpipe_away(fd)) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// A hard link cannot replace anything: link(2) fails with EEXIST when the name is taken.
int link_then_unlink(const char* from, const char* to) {
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  const int error = errno;
  // A folder has no second name: it is renamed once nothing is at `to` (a folder made
  // there in between would be replaced only when empty).
  struct stat info;
  if (error != EPERM || ::lstat(from, &info) != 0 || !S_ISDIR(info.st_mode)) return error;
  if (::lstat(to, &info) == 0) return EEXIST;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// A TCP state of the kernel's tables: an end that has closed and only waits out
// packets still on their way; no process owns it any more.
constexpr unsigned kTcpTimeWait = 6;

// An address of the kernel's TCP tables as /proc/net/tcp writes it: each 32-bit word
// of the address as the machine reads it, in hexadecimal, then the port.
[[maybe_unused]] std::string table_address(const sockaddr_in& end, bool ipv6) {
  char text[48];
  const std::uint32_t address = end.sin_addr.s_addr;
  const unsigned port = ntohs(end.sin_port);
  if (ipv6) {
    const std::uint32_t mapped = htonl(0xFFFFu);
    std::snprintf(text, sizeof text, "0000000000000000%08X%08X:%04X", mapped, address, port);
  } else {
    std::snprintf(text, sizeof text, "%08X:%04X", address, port);
  }
  return text;
}

#if BRIVANE_PLATFORM_LINUX
// Closes the descriptor it holds when it goes.
struct OwnedFd {
  int fd;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

// What the kernel's socket diagnostics answer of the one socket with these ends.
struct DiagnosticsAnswer {
  bool answered = false;  // false: they cannot be asked here (no such kernel part)
  bool found = false;     // such a socket is there
  std::optional<uid_t> owner;
};

DiagnosticsAnswer diagnostics_owner(const sockaddr_in& own_end, const sockaddr_in& other_end,
                                    bool ipv6) {
  // One socket for each thread that asks, kept: opening one costs about as much as
  // the question.
  thread_local const OwnedFd netlink{[] {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    // The kernel answers at once; the bound only keeps a broken one from holding us.
    const timeval limit{1, 0};
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
  }()};
  if (netlink.fd < 0) return {};
  static std::atomic<std::uint32_t> sequence{0};

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = ++sequence;
  message.request.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  inet_diag_sockid& id = message.request.id;
  id.idiag_sport = own_end.sin_port;
  id.idiag_dport = other_end.sin_port;
  const int word = ipv6 ? 3 : 0;
  if (ipv6) id.idiag_src[2] = id.idiag_dst[2] = htonl(0xFFFFu);
  id.idiag_src[word] = own_end.sin_addr.s_addr;
  id.idiag_dst[word] = other_end.sin_addr.s_addr;
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(netlink.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
    return {};
  }
  alignas(nlmsghdr) char reply[8192];
  ssize_t got;
  while (true) {
    got = ::recv(netlink.fd, reply, sizeof reply, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    // An answer to an earlier question, whose wait ran out, is passed over.
    const auto* first = reinterpret_cast<const nlmsghdr*>(reply);
    if (!NLMSG_OK(first, static_cast<unsigned>(got)) ||
        first->nlmsg_seq == message.header.nlmsg_seq) {
      break;
    }
  }
  auto left = static_cast<unsigned>(got);
  for (auto* header = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(header, left);
       header = NLMSG_NEXT(header, left)) {
    if (header->nlmsg_type == NLMSG_ERROR) {
      // No socket with these ends: an answer. Anything else: no answer here.
      const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
      const bool answered = header->nlmsg_len >= NLMSG_LENGTH(sizeof *error) &&
                            error->error == -ENOENT;
      return {answered, false, std::nullopt};
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      return {};
    }
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    const inet_diag_sockid& ends = found->id;
    if (ends.idiag_sport != id.idiag_sport || ends.idiag_dport != id.idiag_dport ||
        std::memcmp(ends.idiag_src, id.idiag_src, sizeof id.idiag_src) != 0 ||
        std::memcmp(ends.idiag_dst, id.idiag_dst, sizeof id.idiag_dst) != 0) {
      return {};
    }
    // An end in TIME_WAIT, or one no descriptor holds, reports no owner of its own.
    if (found->idiag_inode == 0 || found->idiag_state == kTcpTimeWait) return {true, true, {}};
    return {true, true, static_cast<uid_t>(found->idiag_uid)};
  }
  return {};
}

std::optional<uid_t> table_file_owner(const char* path, const sockaddr_in& own_end,
                                      const sockaddr_in& other_end, bool ipv6) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return tcp_table_owner(table, own_end, other_end, ipv6);
}
#endif

#if BRIVANE_PLATFORM_LINUX
// A file of /proc, whole; empty when it cannot be read.
std::string read_small_file(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}
#endif

}  // namespace

std::string errno_text(std::string_view what, int error) {
  std::string text(what);
  text += ": ";
  text += std::strerror(error);
  return text;
}

bool write_all(int fd, std::string_view bytes) noexcept {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

int move_no_replace(const char* from, const char* to) {
#if BRIVANE_PLATFORM_LINUX
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // File systems without the flag answer EINVAL.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  return link_then_unlink(from, to);
#else
  return link_then_unlink(from, to);
#endif
}

int open_socket(int domain, int type) {
#if BRIVANE_PLATFORM_LINUX
  // Linux has no socket option against SIGPIPE; send_without_signal passes MSG_NOSIGNAL.
  return ::socket(domain, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
#else
  return finish_socket(::socket(domain, type, 0));
#endif
}

int accept_connection(int listener) {
#if BRIVANE_PLATFORM_LINUX
  return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
  // Between accept and fcntl a program started by another thread could inherit the
  // descriptor; nothing here starts programs while the receiver runs.
  return finish_socket(::accept(listener, nullptr, nullptr));
#endif
}

ssize_t send_without_signal(int fd, const void* data, std::size_t size) {
#if BRIVANE_PLATFORM_LINUX || defined(MSG_NOSIGNAL)
  return ::send(fd, data, size, MSG_NOSIGNAL);
#else
  // The socket itself keeps SIGPIPE away (keep_sigpipe_away).
  return ::send(fd, data, size, 0);
#endif
}

// --- Who is at the other end ------------------------------------------------------

std::optional<uid_t> tcp_table_owner(std::string_view table, const sockaddr_in& own_end,
                                     const sockaddr_in& other_end, bool ipv6) {
  const std::string own = table_address(own_end, ipv6);
  const std::string other = table_address(other_end, ipv6);
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    std::vector<std::string_view> fields;
    while (fields.size() < 10) {
      const std::size_t start = line.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      const std::size_t stop = line.find(' ');
      fields.push_back(line.substr(0, stop));
      line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
    }
    if (fields.size() < 10 || fields[1] != own || fields[2] != other) continue;
    unsigned state = 0;
    unsigned long uid = 0;
    unsigned long inode = 0;
    const auto hex = [](std::string_view text, unsigned& value) {
      return std::from_chars(text.data(), text.data() + text.size(), value, 16).ec == std::errc();
    };
    const auto decimal = [](std::string_view text, unsigned long& value) {
      const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      return error == std::errc() && rest == text.data() + text.size();
    };
    if (!hex(fields[3], state) || !decimal(fields[7], uid) || !decimal(fields[9], inode)) {
      return std::nullopt;
    }
    if (inode == 0 || state == kTcpTimeWait) return std::nullopt;
    return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

std::optional<uid_t> loopback_peer_owner(int connection) {
  sockaddr_storage own{};
  sockaddr_storage other{};
  socklen_t own_size = sizeof own;
  socklen_t other_size = sizeof other;
  if (::getsockname(connection, reinterpret_cast<sockaddr*>(&own), &own_size) != 0 ||
      ::getpeername(connection, reinterpret_cast<sockaddr*>(&other), &other_size) != 0 ||
      own.ss_family != AF_INET || other.ss_family != AF_INET) {
    return std::nullopt;
  }
  [[maybe_unused]] const auto& here = reinterpret_cast<const sockaddr_in&>(own);
  const auto& there = reinterpret_cast<const sockaddr_in&>(other);
  // 127.0.0.0/8: only a socket of this machine can be at the other end.
  if ((ntohl(there.sin_addr.s_addr) >> 24) != 127) return std::nullopt;
#if BRIVANE_PLATFORM_LINUX
  // The socket at the other end has our peer as its own end. A dual-stack client's
  // is an IPv6 socket with the IPv4 addresses mapped.
  bool answered = true;
  for (const bool ipv6 : {false, true}) {
    const DiagnosticsAnswer answer = diagnostics_owner(there, here, ipv6);
    if (answer.found) return answer.owner;
    answered = answered && answer.answered;
  }
  // The tables are read only where the diagnostics cannot be asked: with many
  // connections open, or just closed, the kernel takes milliseconds to write them.
  if (answered) return std::nullopt;
  for (const bool ipv6 : {false, true}) {
    if (auto owner = table_file_owner(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp", there, here,
                                      ipv6)) {
      return owner;
    }
  }
  return std::nullopt;
#else
  return std::nullopt;
#endif
}

bool tells_peer_owners() {
#if BRIVANE_PLATFORM_LINUX
  return true;
#else
  return false;
#endif
}

// --- The wake-up descriptor -------------------------------------------------------

std::optional<WakeUp> WakeUp::open() {
#if BRIVANE_PLATFORM_LINUX
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return std::nullopt;
  return WakeUp(fd, fd);
#else
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  if (!make_nonblocking_and_private(ends[0]) || !make_nonblocking_and_private(ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  return WakeUp(ends[0], ends[1]);
#endif
}

WakeUp::WakeUp(WakeUp&& other) noexcept
    : read_fd_(std::exchange(other.read_fd_, -1)), write_fd_(std::exchange(other.write_fd_, -1)) {}

WakeUp::~WakeUp() {
  if (write_fd_ >= 0 && write_fd_ != read_fd_) ::close(write_fd_);
  if (read_fd_ >= 0) ::close(read_fd_);
}

void WakeUp::wake() const {
#if BRIVANE_PLATFORM_LINUX
  (void)::eventfd_write(write_fd_, 1);
#else
  // A full pipe is awake already.
  const char byte = 1;
  while (::write(write_fd_, &byte, 1) < 0 && errno == EINTR) {
  }
#endif
}

void WakeUp::drain() const {
#if BRIVANE_PLATFORM_LINUX
  eventfd_t ignored;
  (void)::eventfd_read(read_fd_, &ignored);
#else
  char bytes[64];
  while (true) {
    const ssize_t n = ::read(read_fd_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
#endif
}

// --- Threads ----------------------------------------------------------------------

std::optional<StackEnd> calling_thread_stack_end() {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
#if BRIVANE_PLATFORM_LINUX
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return std::nullopt;
  void* stack = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  ::pthread_attr_getstack(&attributes, &stack, &size);
  ::pthread_attr_getguardsize(&attributes, &guard);
  ::pthread_attr_destroy(&attributes);
  const auto low = reinterpret_cast<std::uintptr_t>(stack);
  // The guard area below the stack, and its lowest page.
  return StackEnd{low - (guard > 0 ? guard : page), low + page};
#else
  // POSIX does not say where a thread's stack is. The main thread's (the one
  // prepare_process runs on) may grow to the stack size limit below its top, and its
  // top is just above this frame, apart from the program's arguments and
  // environment, which the kernel keeps within a quarter of the limit.
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const volatile char here = 0;
  const auto near_top = reinterpret_cast<std::uintptr_t>(&here);
  const auto size = static_cast<std::uintptr_t>(limit.rlim_cur);
  if (size >= near_top) return std::nullopt;
  const std::uintptr_t lowest = near_top - size;
  return StackEnd{lowest - page, lowest + size / 4 + 16 * page};
#endif
}

void name_this_thread(const char* name) {
#if BRIVANE_PLATFORM_LINUX
  char kept[16] = {};
  std::strncpy(kept, name, sizeof kept - 1);
  ::pthread_setname_np(::pthread_self(), kept);
#elif defined(__APPLE__)
  ::pthread_setname_np(name);
#else
  (void)name;
#endif
}

bool names_threads() {
#if BRIVANE_PLATFORM_LINUX || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

std::vector<pid_t> child_processes(std::string_view program) {
  std::vector<pid_t> found;
#if BRIVANE_PLATFORM_LINUX
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return found;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    const std::string folder = std::string("/proc/") + entry->d_name;
    // The fields after the command name's closing parenthesis are fixed: state, parent.
    const std::string stat = read_small_file(folder + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent != self || state == 'Z') continue;
    const std::string command = read_small_file(folder + "/cmdline");
    const std::string first = command.substr(0, command.find('\0'));
    const std::size_t slash = first.rfind('/');
    if (std::string_view(first).substr(slash == std::string::npos ? 0 : slash + 1) == program) {
      found.push_back(static_cast<pid_t>(pid));
    }
  }
  ::closedir(processes);
#else
  (void)program;
#endif
  return found;
}

bool process_running(pid_t pid) {
  if (pid <= 0) return false;
#if BRIVANE_PLATFORM_LINUX
  const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close != std::string::npos && close + 2 < stat.size()) return stat[close + 2] != 'Z';
#endif
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::uint64_t usable_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  std::uint64_t usable = pages > 0 && page_size > 0
                             ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                             : 0;
#if BRIVANE_PLATFORM_LINUX
  // The control group's limit: cgroup v2 ("0::/path", its memory.max, a byte count or
  // "max") or v1's memory controller ("N:memory:/path", memory.limit_in_bytes).
  const std::string groups = read_small_file("/proc/self/cgroup");
  for (std::size_t start = 0; start < groups.size();) {
    std::size_t end = groups.find('\n', start);
    if (end == std::string::npos) end = groups.size();
    const std::string line = groups.substr(start, end - start);
    start = end + 1;
    std::string limit_file;
    if (line.starts_with("0::")) {
      limit_file = "/sys/fs/cgroup" + line.substr(3) + "/memory.max";
    } else if (const std::size_t at = line.find(":memory:"); at != std::string::npos) {
      limit_file = "/sys/fs/cgroup/memory" + line.substr(at + 8) + "/memory.limit_in_bytes";
    } else {
      continue;
    }
    const std::string text = read_small_file(limit_file);
    char* parsed = nullptr;
    const unsigned long long limit = std::strtoull(text.c_str(), &parsed, 10);
    if (parsed != text.c_str() && limit > 0 && (usable == 0 || limit < usable)) usable = limit;
  }
#endif
  return usable;
}

}  // namespace shell::platform
