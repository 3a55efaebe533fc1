/*
 * Tracks running downloads and puts their progress into words. started adds an entry, received
 * overwrites its byte counts and ended removes it; rows and launcher work out their figures from
 * these entries on each call and change nothing. An expected size of 0 stands for an unknown
 * total: such a download gets no fraction or time left, and it adds to the launcher's count but
 * not to its progress.
 */
#include "shell/core/download_progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "shell/core/translate.hpp"

namespace shell {
namespace {

// The one "%s" of a translated pattern replaced by `piece`.
std::string with(std::string_view pattern, std::string_view piece) {
  std::string text(pattern);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, piece);
  return text;
}

std::string number(double value, bool one_decimal) {
  char buffer[32];
  // The largest 64-bit count comes to 18446744 TB, so the buffer holds any value size_text passes.
  std::snprintf(buffer, sizeof buffer, one_decimal ? "%.1f" : "%.0f", value);
  return buffer;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1000) {
    return with(tr_plural("%s byte", "%s bytes", static_cast<unsigned long>(bytes)),
                std::to_string(bytes));
  }
  struct Unit {
    double size;
    const char* pattern;
  };
  const Unit units[] = {{1e3, SHELL_TEXT("%s kB")},
                        {1e6, SHELL_TEXT("%s MB")},
                        {1e9, SHELL_TEXT("%s GB")},
                        {1e12, SHELL_TEXT("%s TB")}};
  // The units ascend, so the last one that fits wins: 999400 bytes stay "999 kB", while 999600
  // pass the 999500 mark and become "1.0 MB".
  const Unit* unit = &units[0];
  for (const Unit& candidate : units) {
    // A value that would round to 1000 of a unit is shown in the next one.
    if (static_cast<double>(bytes) >= candidate.size * 0.9995) unit = &candidate;
  }
  const double value = static_cast<double>(bytes) / unit->size;
  // Rounded as shown, so that 9.96 MB reads "10 MB" rather than "10.0 MB".
  const bool one_decimal = std::round(value * 10) / 10 < 10;
  return with(tr(unit->pattern), number(value, one_decimal));
}

std::string received_text(std::uint64_t received, std::uint64_t expected) {
  if (expected == 0) return size_text(received);
  // The placeholders are numbered and searched for separately, so a translation may name the total
  // first.
  std::string text = tr("%1 of %2");
  const std::string first = size_text(received);
  const std::string second = size_text(expected);
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (const auto at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

std::string time_left_text(std::chrono::seconds left) {
  const auto seconds = left.count() < 1 ? 1 : left.count();
  // Rounds up to whole units: 61 seconds give 2 minutes.
  const auto up = [seconds](long long unit) { return (seconds + unit - 1) / unit; };
  if (seconds < 60) {
    const auto n = static_cast<unsigned long>(seconds);
    return with(tr_plural("%s second left", "%s seconds left", n), std::to_string(n));
  }
  if (seconds < 3600) {
    const auto n = static_cast<unsigned long>(up(60));
    // 3541 to 3599 seconds round up to 60 minutes, which falls through to "1 hour left".
    if (n < 60) return with(tr_plural("%s minute left", "%s minutes left", n), std::to_string(n));
  }
  const auto n = static_cast<unsigned long>(up(3600));
  return with(tr_plural("%s hour left", "%s hours left", n), std::to_string(n));
}

std::string launcher_app_uri(std::string_view application_id) {
  return "application://" + std::string(application_id) + ".desktop";
}

void DownloadProgress::started(Id id, std::string name, Clock::time_point now) {
  // An id started again begins anew, with its counts at 0 and its clock at `now`.
  running_[id] = Running{std::move(name), now, 0, 0};
}

void DownloadProgress::received(Id id, std::uint64_t received, std::uint64_t expected) {
  auto found = running_.find(id);
  // A report for an id that is not running is dropped, so a late one cannot bring back an ended
  // download.
  if (found == running_.end()) return;
  found->second.received = received;
  found->second.expected = expected;
}

void DownloadProgress::ended(Id id) { running_.erase(id); }

std::map<DownloadProgress::Id, DownloadProgress::Row> DownloadProgress::rows(
    Clock::time_point now) const {
  std::map<Id, Row> rows;
  for (const auto& [id, running] : running_) {
    Row row{id, running.name, received_text(running.received, running.expected), std::nullopt, -1};
    if (running.expected > 0) {
      // When more arrives than was announced, the cap holds the fraction at 1 and keeps the
      // unsigned subtraction below from wrapping.
      const std::uint64_t got = std::min(running.received, running.expected);
      row.fraction = static_cast<double>(got) / static_cast<double>(running.expected);
      const auto elapsed = std::chrono::duration<double>(now - running.since);
      // With nothing received the rate would be 0 and could not serve as a divisor. 25 of 100 MB
      // in 10 seconds make 2.5 MB a second, so the other 75 MB take 30 seconds.
      if (got > 0 && elapsed >= kSettle) {
        const double rate = static_cast<double>(got) / elapsed.count();  // bytes a second
        const double rest = static_cast<double>(running.expected - got) / rate;
        row.left = time_left_text(std::chrono::seconds(static_cast<long long>(std::ceil(rest))));
      }
    }
    rows.emplace(id, std::move(row));
  }
  return rows;
}

DownloadProgress::Launcher DownloadProgress::launcher() const {
  Launcher launcher;
  std::uint64_t got = 0;
  std::uint64_t expected = 0;
  for (const auto& [id, running] : running_) {
    ++launcher.count;
    if (running.expected == 0) continue;
    // Summing bytes weights downloads by size: 50 of 100 MB and 0 of 300 MB make 50/400, or 0.125,
    // not the mean of the two fractions.
    got += std::min(running.received, running.expected);
    expected += running.expected;
  }
  launcher.visible = launcher.count > 0;
  if (expected > 0) launcher.progress = static_cast<double>(got) / static_cast<double>(expected);
  return launcher;
}

}  // namespace shell
