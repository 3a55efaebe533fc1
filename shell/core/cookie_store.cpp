#include "shell/core/cookie_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "shell/core/platform.hpp"
#include "shell/core/stored_file.hpp"

namespace shell {
namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

bool damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

StoreCheck failed(int code, sqlite3* db) {
  return {damage(code) ? StoreHealth::kDamaged : StoreHealth::kUnchecked,
          db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
}

// The journals SQLite keeps beside a database: they belong to it, and one left
// beside a new database would be played into it.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

}  // namespace

StoreCheck check_sqlite_store(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {StoreHealth::kAbsent, {}};
    return {StoreHealth::kUnchecked, platform::errno_text("stat", errno)};
  }
  if (S_ISDIR(info.st_mode)) return {StoreHealth::kDamaged, "a folder is in its place"};
  if (!S_ISREG(info.st_mode)) return {StoreHealth::kDamaged, "it is not a regular file"};
  sqlite3* raw = nullptr;
  // Read only: nothing is changed. A journal left by a write that was cut short makes
  // it unchecked (SQLite would have to play it back first), and the engine plays it
  // back when it opens the store; the next start checks what that gave.
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, CloseDatabase> db(raw);
  if (opened != SQLITE_OK) return failed(opened, db.get());
  sqlite3_busy_timeout(db.get(), 1000);
  sqlite3_stmt* raw_statement = nullptr;
  const int prepared = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &raw_statement, nullptr);
  const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(raw_statement);
  if (prepared != SQLITE_OK) return failed(prepared, db.get());
  const int stepped = sqlite3_step(statement.get());
  if (stepped != SQLITE_ROW) return failed(stepped, db.get());
  const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  const std::string verdict = result != nullptr ? result : "";
  if (verdict == "ok") return {StoreHealth::kSound, {}};
  return {StoreHealth::kDamaged, verdict.empty() ? std::string("its check failed") : verdict};
}

std::optional<std::string> look_after_cookie_store(const std::string& path, std::time_t now) {
  const StoreCheck check = check_sqlite_store(path);
  if (check.health == StoreHealth::kAbsent || check.health == StoreHealth::kSound) {
    return std::nullopt;
  }
  if (check.health == StoreHealth::kUnchecked) {
    return "the cookie store " + path + " could not be checked (" + check.why + "); it is used as it is";
  }
  const auto kept = keep_aside(path, now);
  if (!kept) {
    return "the cookie store " + path + " is damaged (" + check.why +
           ") and could not be kept aside: " + kept.error().message +
           "; sign-ins will not be kept";
  }
  if (!kept.value()) return std::nullopt;  // gone meanwhile
  for (const char* companion : kCompanions) {
    const std::string journal = path + companion;
    const std::string aside = *kept.value() + companion;
    (void)platform::move_no_replace(journal.c_str(), aside.c_str());
  }
  return "the cookie store " + path + " was damaged (" + check.why + "): it is kept as " +
         *kept.value() + " and a new one is started, so sites will ask you to sign in again";
}

}  // namespace shell
