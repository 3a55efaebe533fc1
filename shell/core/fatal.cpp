#include "shell/core/fatal.hpp"

#include <unistd.h>

#include <cstdlib>

#include "shell/core/platform.hpp"

namespace shell {

void fatal(std::string_view message) {
  // write(2) only: stdio buffers or locks may be in any state on the failing thread.
  platform::write_all(STDERR_FILENO, message);
  platform::write_all(STDERR_FILENO, "\n");
  std::abort();
}

}  // namespace shell
