#include "shell/core/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace shell {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

// The guarded thread's name and the address range that only an overflow of its
// stack can fault in: the guard area below the stack and its lowest page.
char g_thread_name[16];
std::uintptr_t g_guard_low = 0;
std::uintptr_t g_guard_high = 0;

void write_all(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void on_fault(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= g_guard_low && address < g_guard_high) {
    write_all("\nthread '");
    write_all(g_thread_name);
    write_all("' has overflowed its stack\nfatal runtime error: stack overflow\n");
    std::abort();
  }
  // Any other fault: let the default action happen when the instruction re-runs.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
}

void reopen_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open(2) takes the lowest free number, which is this one.
      const int opened = open("/dev/null", O_RDWR);
      if (opened != fd) std::abort();
    }
  }
}

void install_stack_guard() {
  const long page = sysconf(_SC_PAGESIZE);
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* stack = nullptr;
  size_t size = 0;
  size_t guard = 0;
  pthread_attr_getstack(&attributes, &stack, &size);
  pthread_attr_getguardsize(&attributes, &guard);
  pthread_attr_destroy(&attributes);
  const auto low = reinterpret_cast<std::uintptr_t>(stack);
  const std::uintptr_t guard_size = guard > 0 ? guard : static_cast<std::uintptr_t>(page);
  g_guard_low = low - guard_size;
  g_guard_high = low + static_cast<std::uintptr_t>(page);

  // The handler needs a stack of its own: the thread's is used up.
  static char alternate[64 * 1024];
  stack_t alt{};
  alt.ss_sp = alternate;
  alt.ss_size = sizeof alternate;
  if (sigaltstack(&alt, nullptr) != 0) return;
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

void prepare_process(const char* thread_name) {
  reopen_standard_descriptors();
  signal(SIGPIPE, SIG_IGN);
  std::strncpy(g_thread_name, thread_name, sizeof g_thread_name - 1);
  install_stack_guard();
  pthread_setname_np(pthread_self(), g_thread_name);
}

void set_process_arguments(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

std::span<char*> process_arguments() { return {g_argv, static_cast<size_t>(g_argc)}; }

void forget_process_arguments() {
  for (int i = 1; i < g_argc; ++i) {
    if (g_argv[i] != nullptr) std::memset(g_argv[i], 0, std::strlen(g_argv[i]));
  }
}

}  // namespace shell
