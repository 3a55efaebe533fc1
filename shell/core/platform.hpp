// The operating system as the portable code uses it. Where Unix systems differ, each
// call has two forms in platform.cpp, side by side: the Linux one and the POSIX one
// (what macOS and the BSDs offer). The build compiles one of them (the CMake option
// BRIVANE_PLATFORM_LINUX); no other source sees that choice, and none may name a
// Linux-only call (cmake/posix_only.hpp makes that a compile error).
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::platform {

// "<what>: <the system's text for error>".
std::string errno_text(std::string_view what, int error);

// Writes all of `bytes` to `fd`, again after an interrupted or short write. False when
// a write fails; errno then says why. Safe in a signal handler.
bool write_all(int fd, std::string_view bytes) noexcept;

// Renames `from` to `to` unless `to` exists, as one step: a file created at `to`
// meanwhile is never replaced. 0, or the errno value (EEXIST when `to` is taken).
int move_no_replace(const char* from, const char* to);

// A socket of `domain` and `type` (SOCK_STREAM, ...) that does not block, is closed
// on exec, and whose sends never raise SIGPIPE (see send_without_signal). -1 with
// errno on failure.
int open_socket(int domain, int type);

// accept(2) on `listener`: the connection's socket is of the same kind as
// open_socket's. -1 with errno on failure (EAGAIN when none is waiting).
int accept_connection(int listener);

// send(2) to a socket of open_socket or accept_connection: a peer that has gone
// gives EPIPE (or ECONNRESET), never a SIGPIPE.
ssize_t send_without_signal(int fd, const void* data, std::size_t size);

// The user that owns the socket at the other end of `connection`, a TCP connection
// accepted from the IPv4 loopback interface: the user of the process that made that
// socket. Nothing when it cannot be told: the other end is not on loopback, it is no
// longer an open socket of any process (it closed meanwhile), or the system does not
// say. The Linux form asks the kernel's socket diagnostics (NETLINK_SOCK_DIAG,
// inet_diag), then reads /proc/net/tcp (and tcp6, for a dual-stack socket); the
// POSIX form has no such call and never tells.
std::optional<uid_t> loopback_peer_owner(int connection);
// Whether loopback_peer_owner can tell here.
bool tells_peer_owners();

// The owner of the open socket whose own end is `own_end` and whose other end is
// `other_end` in a table of the kind of Linux's /proc/net/tcp or /proc/net/tcp6
// (`ipv6`: its addresses are those of a dual-stack socket, the IPv4 ones mapped).
// Nothing when no row of an open socket (one with an inode, not in TIME_WAIT) has
// them. The Linux form of loopback_peer_owner reads those files with it.
std::optional<uid_t> tcp_table_owner(std::string_view table, const sockaddr_in& own_end,
                                     const sockaddr_in& other_end, bool ipv6);

// A descriptor that poll(2) reports readable once wake() was called, until drain().
class WakeUp {
 public:
  // Nothing when the system has no descriptor left.
  static std::optional<WakeUp> open();

  WakeUp(WakeUp&& other) noexcept;
  WakeUp& operator=(WakeUp&&) = delete;
  ~WakeUp();

  int fd() const { return read_fd_; }
  // From any thread, also from a signal handler.
  void wake() const;
  // Takes back every wake so far.
  void drain() const;

 private:
  WakeUp(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {}
  int read_fd_;
  int write_fd_;  // the same descriptor where one serves both ends
};

// The addresses at the end of the calling thread's stack: a fault there means the
// stack ran out. Nothing when the system does not say where the stack is. The POSIX
// form knows only the main thread's, and reckons it from the stack size limit.
struct StackEnd {
  std::uintptr_t low = 0;   // the first address of the range
  std::uintptr_t high = 0;  // one past its last
};
std::optional<StackEnd> calling_thread_stack_end();

// The running children of the calling process whose program is `program` (the file
// name of their first argument). Empty where the system lists no processes to a
// program (the POSIX form): callers then do without.
std::vector<pid_t> child_processes(std::string_view program);

// The memory the calling process may use: the machine's physical memory, or the limit
// of the process's control group where that is lower (the Linux form). 0 when unknown.
std::uint64_t usable_memory_bytes();

// Whether `pid` is a process that has not ended (a zombie has, where the system says).
bool process_running(pid_t pid);

// Names the calling thread for debuggers and process lists (at most 15 bytes are
// kept); does nothing where the system has no such call.
void name_this_thread(const char* name);
// Whether name_this_thread names threads here.
bool names_threads();

}  // namespace shell::platform
