/*
 * Keeps one process-wide sink behind a mutex and hands messages to it.
 */
#include "shell/core/diagnostics.hpp"

#include <memory>
#include <mutex>

namespace shell {
namespace {

std::mutex& sink_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const DiagnosticSink>& installed() {
  static std::shared_ptr<const DiagnosticSink> sink;
  return sink;
}

}  // namespace

void set_diagnostic_sink(DiagnosticSink sink) {
  auto held = sink ? std::make_shared<const DiagnosticSink>(std::move(sink)) : nullptr;
  const std::lock_guard guard(sink_lock());
  installed() = std::move(held);
}

void diagnose(std::string_view message) {
  std::shared_ptr<const DiagnosticSink> sink;
  {
    const std::lock_guard guard(sink_lock());
    // Copying the pointer lets the sink run outside the lock: it may itself call diagnose, and one
    // replaced meanwhile lives until its call ends.
    sink = installed();
  }
  if (sink) (*sink)(message);
}

}  // namespace shell
