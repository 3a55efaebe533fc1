// The web engine's cookie store is an SQLite database in the application's data
// folder. The engine opens it as it is: a damaged one (random bytes, cut short, a
// folder in its place) fails every write, so no sign-in would ever be kept again.
// At start it is checked; a damaged one is kept aside and the engine starts anew.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace shell {

enum class StoreHealth {
  kAbsent,     // nothing there: the engine makes a new one
  kSound,      // opens as an SQLite database and passes SQLite's quick check
  kDamaged,    // not a database, or a damaged one
  kUnchecked,  // could not be looked at (locked, unreadable, ...): left as it is
};

struct StoreCheck {
  StoreHealth health = StoreHealth::kAbsent;
  std::string why;  // for kDamaged and kUnchecked
};

// Opens the database at `path` and runs SQLite's quick check on it; writes nothing.
StoreCheck check_sqlite_store(const std::string& path);

// Checks the store at `path`; a damaged one is moved aside (with its journal files)
// under stored_file's damaged name of `now`, never deleted. The line to tell the
// user, or nullopt when there is nothing to tell.
std::optional<std::string> look_after_cookie_store(const std::string& path, std::time_t now);

}  // namespace shell
