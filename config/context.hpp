// The application context: everything compiled in, built once at start.
#pragma once

#include "shell/core/context.hpp"

namespace brivane {

// Builds the context on the calling thread. A failure is fatal.
shell::Context build_context();

// Builds the context on a builder thread of its own with an 8 MiB stack and waits
// for it. A failure, or a thread that cannot be started, is fatal.
shell::Context build_context_on_builder_thread();

}  // namespace brivane
