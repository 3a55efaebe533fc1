// Each call's Linux form and its POSIX form; BRIVANE_PLATFORM_LINUX (1 or 0, set for
// this file alone) chooses. The only portable source that may name Linux-only calls.
#include "shell/core/platform.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#if BRIVANE_PLATFORM_LINUX
#include <sys/eventfd.h>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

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

}  // namespace shell::platform
