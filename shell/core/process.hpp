// Process-wide preparation, and the command line kept for the backend (on Linux the
// desktop hands links to the application as arguments).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace shell {

// Before anything else runs: reopens closed standard descriptors on /dev/null,
// ignores SIGPIPE, installs the stack-overflow guard for the calling thread and
// gives that thread `thread_name`.
void prepare_process(const char* thread_name);

void set_process_arguments(int argc, char** argv);
std::span<char*> process_arguments();
// Overwrites the arguments after the program's name in place, byte by byte: the
// process's command line is readable by every user (/proc/<pid>/cmdline), and a
// link's token is in it. Call it once the arguments have been read and copied.
void forget_process_arguments();

// The line --help shows above the options, in the user's language.
std::string command_line_summary(std::string_view product);

}  // namespace shell
