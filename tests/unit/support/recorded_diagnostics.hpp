// Collects the diagnostics written while it lives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/diagnostics.hpp"

namespace testing_support {

// Installs a sink that copies each message into `messages`, in order of arrival.
class RecordedDiagnostics {
 public:
  RecordedDiagnostics() {
    shell::set_diagnostic_sink(
        [this](std::string_view message) { messages.emplace_back(message); });
  }
  // Leaves an empty sink, not the one set before, so recorders must not overlap in time.
  ~RecordedDiagnostics() { shell::set_diagnostic_sink({}); }
  // The sink holds `this`, so a copy would not be the one recording.
  RecordedDiagnostics(const RecordedDiagnostics&) = delete;
  RecordedDiagnostics& operator=(const RecordedDiagnostics&) = delete;

  std::vector<std::string> messages;
};

}  // namespace testing_support
