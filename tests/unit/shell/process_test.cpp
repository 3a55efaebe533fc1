#include "shell/core/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "shell/core/platform.hpp"

namespace shell {
namespace {

// Runs through any stack; the volatile frame keeps the calls from being folded
// into a loop. The limit only keeps the compiler from calling it endless.
volatile int g_limit = 1 << 30;
int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_limit) return frame[0];
  return recurse(depth + 1) + frame[0];
}

TEST(PrepareProcessDeathTest, AStackOverflowIsReportedBeforeTheAbort) {
  EXPECT_DEATH(
      {
        prepare_process("main");
        recurse(0);
      },
      "thread 'main' has overflowed its stack");
}

TEST(PrepareProcessDeathTest, ReopensClosedStandardDescriptorsAndNamesTheThread) {
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        prepare_process("main");
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        struct sigaction pipe_action {};
        sigaction(SIGPIPE, nullptr, &pipe_action);
        // Where the system has no call for it, the thread keeps the program's name.
        const bool named = std::strcmp(name, "main") == 0;
        const bool ok = ::fcntl(STDIN_FILENO, F_GETFD) != -1 &&
                        named == platform::names_threads() && pipe_action.sa_handler == SIG_IGN;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcessArguments, ForgottenInPlaceAfterTheProgramsName) {
  char program[] = "brivane";
  char link[] = "brivane://auth?token=secret";
  char flag[] = "--x";
  char* argv[] = {program, link, flag, nullptr};
  set_process_arguments(3, argv);
  forget_process_arguments();
  EXPECT_STREQ(argv[0], "brivane");
  // The same memory, every byte overwritten: what the system shows of it.
  EXPECT_EQ(argv[1], link);
  for (char c : link) EXPECT_EQ(c, '\0');
  for (char c : flag) EXPECT_EQ(c, '\0');
  EXPECT_EQ(process_arguments().size(), 3u);
  set_process_arguments(0, nullptr);
  forget_process_arguments();  // nothing to overwrite
}

}  // namespace
}  // namespace shell
