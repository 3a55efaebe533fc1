// The application on the platform backend; linked into the executables only, so
// that the rest of the application builds and tests without a backend.
#include <cstdlib>
#include <utility>

#include "config/context.hpp"
#include "shell/core/fatal.hpp"
#include "src/application.hpp"

namespace brivane {

void run_application() {
  shell::Context context = build_context_on_builder_thread();
  auto status = shell::run(application_builder(), std::move(context));
  if (!status) shell::fatal("error while running the application: " + status.error().message);
  std::exit(status.value());
}

}  // namespace brivane
