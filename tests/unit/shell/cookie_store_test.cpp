/*
 * Checks that a damaged SQLite cookie store is told from a usable one, and that the damaged one is
 * moved aside. The fixture builds a real database in the scratch folder; the first test derives
 * broken copies from its bytes and passes each path to check_sqlite_store. The second passes a
 * sound, an absent and a damaged path to look_after_cookie_store and expects a message for the
 * damaged one alone.
 */
#include "shell/core/cookie_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "shell/core/stored_file.hpp"
#include "tests/unit/shell/scratch_folder.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

class CookieStoreTest : public ScratchFolderTest {
 protected:
  // A store the way the engine's cookie jar makes one, with enough rows for many pages.
  std::string make_store(const std::string& name) {
    const std::string path = (folder_ / name).string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* script =
        "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT,"
        " path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER,"
        " isHttpOnly INTEGER, sameSite INTEGER);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
        " INSERT INTO moz_cookies (name, value, host, path) SELECT 'session' || i,"
        " hex(randomblob(40)), '127.0.0.1', '/' FROM n;";
    EXPECT_EQ(sqlite3_exec(db, script, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
  }
};

TEST_F(CookieStoreTest, TellsASoundStoreFromADamagedOne) {
  const std::string sound = make_store("sound.sqlite");
  const std::string whole = read(sound);
  ASSERT_GT(whole.size(), 100'000u);
  // SQLite takes a file of zero bytes as an empty database, which is why this one counts as sound.
  write(folder_ / "empty.sqlite", "");
  write(folder_ / "random.sqlite", std::string(8192, '\x5a'));
  // Half the file plus 100 bytes ends inside a page, while the header at the front still describes
  // the full database.
  write(folder_ / "cut.sqlite", whole.substr(0, whole.size() / 2 + 100));
  std::string scribbled = whole;
  // Bytes 12288 to 24575 are overwritten and the pages before them stay intact, so the damage lies
  // beyond the header. The size assertion above keeps these offsets inside the string.
  for (std::size_t at = 4096 * 3; at < 4096 * 6; ++at) scribbled[at] = '\x7f';
  write(folder_ / "scribbled.sqlite", scribbled);
  fs::create_directory(folder_ / "folder.sqlite");
  const struct {
    const char* name;
    StoreHealth health;
  } cases[] = {
      {"sound.sqlite", StoreHealth::kSound},     {"empty.sqlite", StoreHealth::kSound},
      {"absent.sqlite", StoreHealth::kAbsent},   {"random.sqlite", StoreHealth::kDamaged},
      {"cut.sqlite", StoreHealth::kDamaged},     {"scribbled.sqlite", StoreHealth::kDamaged},
      {"folder.sqlite", StoreHealth::kDamaged},
  };
  for (const auto& c : cases) {
    const StoreCheck check = check_sqlite_store((folder_ / c.name).string());
    EXPECT_EQ(check.health, c.health) << c.name << ": " << check.why;
    if (c.health == StoreHealth::kDamaged) {
      EXPECT_FALSE(check.why.empty()) << c.name;
    }
  }
  // The check wrote nothing.
  EXPECT_EQ(read(sound), whole);
  // Looking for a store that is not there must not leave an empty database in its place.
  EXPECT_FALSE(fs::exists(folder_ / "absent.sqlite"));
}

TEST_F(CookieStoreTest, ADamagedStoreIsKeptAsideWithItsJournalAndASoundOneLeft) {
  const std::time_t now = std::time(nullptr);
  const std::string sound = make_store("cookies.sqlite");
  EXPECT_EQ(look_after_cookie_store(sound, now), std::nullopt);
  EXPECT_TRUE(fs::exists(sound));
  EXPECT_EQ(look_after_cookie_store((folder_ / "absent.sqlite").string(), now), std::nullopt);

  const std::string damaged = (folder_ / "damaged.sqlite").string();
  write(damaged, "not a database at all, but long enough to be read as a header of one");
  write(damaged + "-wal", "its journal");
  const auto told = look_after_cookie_store(damaged, now);
  ASSERT_TRUE(told);
  // The name is worked out from the same time that was passed to look_after_cookie_store; a second
  // reading of the clock could give another name.
  const std::string aside = damaged_name(damaged, now);
  EXPECT_NE(told->find(damaged), std::string::npos) << *told;
  EXPECT_NE(told->find(aside), std::string::npos) << *told;
  EXPECT_FALSE(fs::exists(damaged));
  // SQLite finds a write-ahead log by the database's name plus "-wal", so the log has to move with
  // its store and keep that suffix.
  EXPECT_FALSE(fs::exists(damaged + "-wal"));
  EXPECT_EQ(read(aside), "not a database at all, but long enough to be read as a header of one");
  EXPECT_EQ(read(aside + "-wal"), "its journal");
}

}  // namespace
}  // namespace shell
