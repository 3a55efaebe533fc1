// Prints the package kind of this executable, so that a test can mark a copy of it
// and see the answer change.
#include <cstdio>
#include <string_view>

#include "shell/core/package_kind.hpp"

int main() {
  const std::string_view name = shell::package_kind_name(shell::package_kind());
  std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
  return 0;
}
