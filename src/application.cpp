/*
 * Puts the application together. application_builder registers the two plug-ins and names
 * setup_application as the setup step. That step creates the main window first, because the
 * sign-in thread and the deep-link intake both need its handle; if creation fails, neither is
 * started and the error is returned.
 */
#include "src/application.hpp"

#include <pthread.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "shell/core/builder.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/platform.hpp"
#include "shell/plugins/deep_link/deep_link.hpp"
#include "shell/plugins/opener/opener.hpp"
#include "src/deep_link_intake.hpp"
#include "src/main_window.hpp"
#include "src/sign_in_receiver.hpp"

namespace brivane {
namespace {

// The receiver lives as long as the process: a detached thread with its own copy of
// the main window handle.
void start_sign_in_receiver(const shell::WindowHandle& window) {
  // pthread_create passes a single pointer, so the copy goes on the heap. The new thread takes
  // ownership of it through `own`; if no thread starts, it is deleted here.
  auto* handle = new shell::WindowHandle(window);
  pthread_t thread;
  const int error = pthread_create(
      &thread, nullptr,
      [](void* data) -> void* {
        shell::platform::name_this_thread("sign-in");
        std::unique_ptr<shell::WindowHandle> own(static_cast<shell::WindowHandle*>(data));
        run_sign_in_receiver(std::move(*own));
        return nullptr;
      },
      handle);
  if (error != 0) {
    delete handle;
    // pthread_create returns its error number and does not set errno, so the number is passed on
    // explicitly.
    shell::fatal(shell::platform::errno_text("failed to spawn thread", error));
  }
  pthread_detach(thread);
}

}  // namespace

shell::Result<void> setup_application(shell::App& app) {
  auto window = create_main_window(app);
  if (!window) return window.error();
  start_sign_in_receiver(window.value());
  install_deep_link_intake(app, window.value());
  return shell::success();
}

shell::AppBuilder application_builder() {
  shell::AppBuilder builder;
  builder.plugin(std::make_unique<shell::plugins::Opener>());
  builder.plugin(std::make_unique<shell::plugins::DeepLink>());
  builder.setup(setup_application);
  return builder;
}

}  // namespace brivane
