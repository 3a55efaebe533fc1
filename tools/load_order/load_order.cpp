// Build-time generator of the order in which the program names its shared libraries.
//
// Before main runs, the dynamic loader binds every symbol the web engine's libraries
// import, and it looks each one up library by library through the process's global
// scope: the program, then its own libraries in the order the link named them, then
// theirs, breadth first. Some of the engine's libraries bind tens of thousands of
// symbols to themselves (a speech voice's data tables, for one), and each of those
// lookups walks past most of the hundred and fifty libraries ahead of them. Naming
// the libraries that answer the most lookups first makes those walks short; it
// loads nothing that was not loaded already.
//
//   brivane_load_order OUTPUT PROBE
//     Runs PROBE, a program linked with the same libraries as the application, under
//     the loader's binding trace, and writes OUTPUT: a compiler response file that
//     names the libraries that answered lookups, most lookups first. The order is
//     then tried with the libraries placed ahead through LD_PRELOAD; a library that
//     would take over a symbol another library answered before is left where it was,
//     so every symbol still binds where it did. Without the trace (a C library other
//     than glibc's), OUTPUT is empty.
//
//   brivane_load_order --check [--at-least N] ORDER PROBE PROGRAM [ARGUMENT]...
//     Fails unless PROGRAM loads the libraries of ORDER first, in that order, and every
//     symbol that PROBE's and PROGRAM's libraries both import binds to the same
//     library in both. The two must share at least N imports (1000, the web engine's
//     libraries among them), so that the comparison covers something.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "brivane_load_order: " << message << "\n";
  std::exit(1);
}

// (the library that imports, the symbol with its version) -> the library that answered.
using Bindings = std::map<std::pair<std::string, std::string>, std::string>;

struct Trace {
  Bindings bindings;
  std::map<std::string, long> answered;  // per library, how many lookups it answered
};

// Runs argv with the extra environment and waits for it. Returns its process id.
pid_t run(const std::vector<std::string>& argv,
          const std::vector<std::pair<std::string, std::string>>& environment,
          const fs::path& output = {}) {
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const char* out = output.empty() ? "/dev/null" : output.c_str();
    if (std::freopen(out, "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(126);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) fail("waitpid failed");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) fail("could not run " + argv[0]);
  return pid;
}

// A folder of its own for a run's files, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/brivane-load-order-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fail("no temporary folder");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The runtime's own pieces stay where the compiler driver puts them.
bool is_runtime(std::string_view path) {
  const std::string name = fs::path(path).filename().string();
  return name.starts_with("libc.so") || name.starts_with("ld-linux") ||
         name.starts_with("linux-vdso") || name.starts_with("libc_nonshared");
}

// One line of the binding trace:
//   PID:\tbinding file A [0] to B [0]: normal symbol `NAME' [VERSION]
bool parse_binding(std::string_view line, std::string& from, std::string& to,
                   std::string& symbol) {
  constexpr std::string_view kFile = "binding file ";
  const auto start = line.find(kFile);
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start + kFile.size());
  const auto from_end = line.find(" [");
  const auto to_start = line.find(" to ");
  if (from_end == std::string_view::npos || to_start == std::string_view::npos) return false;
  from = std::string(line.substr(0, from_end));
  line.remove_prefix(to_start + 4);
  const auto to_end = line.find(" [");
  const auto quote = line.find('`');
  if (to_end == std::string_view::npos || quote == std::string_view::npos) return false;
  to = std::string(line.substr(0, to_end));
  line.remove_prefix(quote + 1);
  const auto close = line.find('\'');
  if (close == std::string_view::npos) return false;
  symbol = std::string(line.substr(0, close));
  line.remove_prefix(close + 1);
  if (const auto version = line.find('['); version != std::string_view::npos) {
    symbol += "@" + std::string(line.substr(version + 1, line.find(']', version) - version - 1));
  }
  return true;
}

// The program's bindings, or nullopt when the loader wrote no trace.
std::optional<Trace> trace(const std::vector<std::string>& argv,
                           const std::vector<std::string>& preload = {}) {
  const ScratchFolder folder;
  const fs::path prefix = folder.path() / "bindings";
  std::vector<std::pair<std::string, std::string>> environment = {
      {"LD_DEBUG", "bindings"}, {"LD_DEBUG_OUTPUT", prefix.string()}};
  if (!preload.empty()) {
    std::string list;
    for (const auto& library : preload) list += (list.empty() ? "" : ":") + library;
    environment.emplace_back("LD_PRELOAD", list);
  }
  const pid_t pid = run(argv, environment);
  std::ifstream in(prefix.string() + "." + std::to_string(pid));
  std::optional<Trace> result;
  if (in) {
    result.emplace();
    std::string line, from, to, symbol;
    while (std::getline(in, line)) {
      if (!parse_binding(line, from, to, symbol)) continue;
      result->bindings[{from, symbol}] = to;
      ++result->answered[to];
    }
  }
  if (result && result->bindings.empty()) result.reset();
  return result;
}

// Keys both traces hold whose answer differs, for libraries (not the programs) asking.
std::vector<std::string> differences(const Bindings& before, const Bindings& after,
                                     const std::vector<std::string>& programs,
                                     std::vector<std::string>* took_over = nullptr) {
  std::vector<std::string> found;
  for (const auto& [key, library] : before) {
    if (std::find(programs.begin(), programs.end(), key.first) != programs.end()) continue;
    const auto other = after.find(key);
    if (other == after.end() || other->second == library) continue;
    // A program that exports a symbol answers for it whatever the order.
    if (std::find(programs.begin(), programs.end(), other->second) != programs.end()) continue;
    found.push_back(key.first + " imports " + key.second + ": " + library + " before, " +
                    other->second + " now");
    if (took_over != nullptr) took_over->push_back(other->second);
  }
  return found;
}

std::vector<std::string> read_order(const fs::path& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path.string());
  std::vector<std::string> libraries;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() != '-') libraries.push_back(line);
  }
  return libraries;
}

int generate(const fs::path& output, const std::string& probe) {
  const auto first = trace({probe});
  std::vector<std::string> order;
  if (!first) {
    std::cerr << "brivane_load_order: the loader wrote no binding trace; the link order "
                 "stays the default\n";
  } else {
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto& [library, count] : first->answered) {
      if (library == probe || is_runtime(library) || !fs::path(library).is_absolute()) continue;
      ranked.emplace_back(count, library);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& entry : ranked) order.push_back(entry.second);
    // A library placed ahead of one that answered a symbol before it would answer it
    // itself from then on: such a library keeps its place.
    for (int attempt = 0; !order.empty(); ++attempt) {
      const auto moved = trace({probe}, order);
      if (!moved) fail("the binding trace of the ordered libraries is missing");
      std::vector<std::string> took_over;
      const auto changed = differences(first->bindings, moved->bindings, {probe}, &took_over);
      if (changed.empty()) break;
      if (attempt == 8) {
        std::cerr << "brivane_load_order: " << changed.front()
                  << "; the link order stays the default\n";
        order.clear();
        break;
      }
      for (const auto& library : took_over) std::erase(order, library);
    }
  }
  std::ofstream out(output);
  if (!out) fail("cannot write " + output.string());
  if (!order.empty()) {
    out << "-Wl,--push-state,--no-as-needed\n";
    for (const auto& library : order) out << library << "\n";
    out << "-Wl,--pop-state\n";
  }
  return out.good() ? 0 : 1;
}

// The libraries the loader maps for the program, in the order of its global scope.
std::vector<std::string> loaded_libraries(const std::string& program) {
  const ScratchFolder folder;
  const fs::path listing = folder.path() / "libraries";
  run({program}, {{"LD_TRACE_LOADED_OBJECTS", "1"}}, listing);
  std::ifstream in(listing);
  std::vector<std::string> libraries;
  std::string line;
  while (std::getline(in, line)) {
    // "\tlibname.so.1 => /path/libname.so.1 (0x...)"
    const auto arrow = line.find(" => ");
    if (arrow == std::string::npos) continue;
    const auto end = line.find(" (", arrow);
    libraries.push_back(line.substr(arrow + 4, end - arrow - 4));
  }
  return libraries;
}

int check(const fs::path& order_file, const std::string& probe,
          const std::vector<std::string>& program, long at_least) {
  const auto order = read_order(order_file);
  int failures = 0;
  const auto loaded = loaded_libraries(program.front());
  std::vector<std::string> ahead;
  for (const auto& library : loaded) {
    if (!is_runtime(library)) ahead.push_back(library);
  }
  ahead.resize(std::min(ahead.size(), order.size()));
  if (ahead != order) {
    std::cerr << program.front() << " does not load the ordered libraries first\n";
    ++failures;
  }
  const auto from_probe = trace({probe});
  const auto from_program = trace(program);
  if (!from_probe || !from_program) fail("the loader wrote no binding trace");
  long shared = 0;
  for (const auto& [key, library] : from_probe->bindings) {
    if (key.first != probe && from_program->bindings.contains(key)) ++shared;
  }
  if (shared < at_least) {
    std::cerr << "only " << shared << " imports in common between the probe and the program\n";
    ++failures;
  }
  for (const auto& line :
       differences(from_probe->bindings, from_program->bindings, {probe, program.front()})) {
    std::cerr << line << "\n";
    ++failures;
  }
  std::cout << shared << " imports compared, " << order.size() << " libraries ahead\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--check") {
    long at_least = 1000;
    size_t next = 1;
    if (args.size() > 2 && args[1] == "--at-least") {
      at_least = std::strtol(args[2].c_str(), nullptr, 10);
      next = 3;
    }
    if (args.size() >= next + 3) {
      return check(args[next], fs::absolute(args[next + 1]).string(),
                   std::vector<std::string>(args.begin() + static_cast<long>(next) + 2, args.end()),
                   at_least);
    }
  }
  if (args.size() == 2 && !args[0].starts_with("-")) {
    return generate(args[0], fs::absolute(args[1]).string());
  }
  std::cerr << "usage: brivane_load_order OUTPUT PROBE\n"
               "       brivane_load_order --check [--at-least N] ORDER PROBE PROGRAM "
               "[ARGUMENT]...\n";
  return 2;
}
