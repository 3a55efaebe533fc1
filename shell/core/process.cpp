#include "shell/core/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell/core/platform.hpp"

#include "shell/core/translate.hpp"
namespace shell {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

// The guarded thread's name and the address range that only an overflow of its
// stack can fault in (platform::calling_thread_stack_end).
char g_thread_name[16];
std::uintptr_t g_guard_low = 0;
std::uintptr_t g_guard_high = 0;

void write_text(const char* text) {
  (void)platform::write_all(STDERR_FILENO, std::string_view(text, std::strlen(text)));
}

void on_fault(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= g_guard_low && address < g_guard_high) {
    write_text("\nthread '");
    write_text(g_thread_name);
    write_text("' has overflowed its stack\nfatal runtime error: stack overflow\n");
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
  const auto end = platform::calling_thread_stack_end();
  if (!end) return;
  g_guard_low = end->low;
  g_guard_high = end->high;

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
  platform::name_this_thread(g_thread_name);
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

std::string command_line_summary(std::string_view product) {
  // TRANSLATORS: %s is the application's name.
  std::string summary = tr("Opens %s in a window of its own.");
  if (const auto at = summary.find("%s"); at != std::string::npos) {
    summary.replace(at, 2, product);
  }
  return summary;
}

}  // namespace shell
