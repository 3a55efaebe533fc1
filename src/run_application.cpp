// The application on the platform backend; linked into the executables only, so
// that the rest of the application builds and tests without a backend.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "config/context.hpp"
#include "src/application.hpp"

namespace brivane {

void run_application() {
  shell::Context context = build_context_on_builder_thread();
  auto status = shell::run(application_builder(), std::move(context));
  if (!status) {
    // A start the application refuses (its data folders are not the user's own, say)
    // is no crash: the reason, and the failure status.
    std::fprintf(stderr, "error while running the application: %s\n",
                 status.error().message.c_str());
    std::exit(EXIT_FAILURE);
  }
  std::exit(status.value());
}

}  // namespace brivane
