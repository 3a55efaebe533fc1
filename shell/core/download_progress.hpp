// What the user sees of downloads while they run: one line each (name, bytes so far
// of the expected size, time left once it can be told), and the total the desktop's
// dock or task bar shows on the application's icon. Times come from the backend's
// monotonic clock, so that this stays testable and portable.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// "512 bytes", "980 kB", "1.2 MB", "50 MB", "3.1 GB": decimal units, one decimal
// below ten of a unit.
std::string size_text(std::uint64_t bytes);

// "1.2 MB of 50 MB", or "1.2 MB" while the size is not known (expected == 0).
std::string received_text(std::uint64_t received, std::uint64_t expected);

// "2 minutes left", "1 hour left", "30 seconds left"; rounded up, so that it never
// says less than is left.
std::string time_left_text(std::chrono::seconds left);

// The application as the launcher-entry interface names it: by its desktop file.
std::string launcher_app_uri(std::string_view application_id);

class DownloadProgress {
 public:
  using Id = std::uint64_t;
  using Clock = std::chrono::steady_clock;

  // No estimate before this much of a download has been seen: the first moments of
  // a transfer say little about its rate.
  static constexpr std::chrono::seconds kSettle{2};

  struct Row {
    Id id;
    std::string name;
    std::string received;             // received_text()
    std::optional<std::string> left;  // time_left_text(), once it can be told
    double fraction = -1;             // 0..1, or -1 while the size is not known
  };
  // What the launcher entry shows: the count of running downloads and their progress
  // together (over those whose size is known); nothing once none runs.
  struct Launcher {
    unsigned count = 0;
    double progress = 0;
    bool visible = false;
    bool operator==(const Launcher&) const = default;
  };

  void started(Id id, std::string name, Clock::time_point now);
  void received(Id id, std::uint64_t received, std::uint64_t expected);
  void ended(Id id);

  bool empty() const { return running_.empty(); }
  // In the order they started.
  std::map<Id, Row> rows(Clock::time_point now) const;
  Launcher launcher() const;

 private:
  struct Running {
    std::string name;
    Clock::time_point since;
    std::uint64_t received = 0;
    std::uint64_t expected = 0;
  };
  std::map<Id, Running> running_;
};

}  // namespace shell
