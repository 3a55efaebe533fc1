#include "shell/core/fatal.hpp"

#include <unistd.h>

#include <cstdlib>

namespace shell {

void fatal(std::string_view message) {
  // write(2) only: stdio buffers or locks may be in any state on the failing thread.
  const char* data = message.data();
  size_t left = message.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  (void)!::write(STDERR_FILENO, "\n", 1);
  std::abort();
}

}  // namespace shell
