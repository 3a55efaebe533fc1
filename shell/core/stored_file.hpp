// The files the application keeps of its own (the permission answers) and the web
// engine's stores it looks after (the cookie store): read without exceptions and only
// when they are regular files, written whole or not at all, and a damaged one kept
// aside under a name of its own, never deleted.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shell/core/result.hpp"
#include "shell/core/window_handle.hpp"

namespace shell {

// The whole file at `path`: nullopt when there is none; an error naming the file
// when something else is there (a folder, a FIFO, a device, ...) or it cannot be
// read. A FIFO or a device is never opened, so reading never blocks.
Result<std::optional<std::string>> read_stored_file(const std::string& path);

// Writes `contents` to `path` so that a reader sees either the old file or the new
// one whole, never a part: a temporary file beside it, flushed to disk, renamed
// over it. Missing folders are made (mode 0700); the file is private (0600).
Result<void> write_file_atomically(const std::string& path, std::string_view contents);

// The name a damaged `path` is kept under: "<path>.damaged-<YYYYMMDD-HHMMSS>" of the
// local time `when`, with "-2", "-3", ... after it when `attempt` is 2, 3, ...
std::string damaged_name(const std::string& path, std::time_t when, int attempt = 1);

// Moves what is at `path` (a file or a folder) to damaged_name(path, when), or the
// next free one of those names: nothing there is ever replaced. The name it now has,
// or nullopt when nothing is at `path`.
Result<std::optional<std::string>> keep_aside(const std::string& path, std::time_t when);

// Writes one file off the main thread, whole each time (write_file_atomically) and in
// the order asked: while a write is under way the next waits, and of several waiting
// only the latest is written, since each holds everything. Destroying the writer
// waits for the write under way and writes the one waiting, so that nothing asked for
// is lost at exit.
class FileWriter {
 public:
  struct Outcome {
    Result<void> written;
    // Where the damaged file was kept, when this write kept it aside first.
    std::optional<std::string> kept_aside;
  };
  // Called on the main thread after each write.
  using Written = std::function<void(const Outcome&)>;

  FileWriter(std::string path, std::shared_ptr<MainDispatcher> main, Written written);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Main thread.
  void write(std::string contents);
  // What is at the path now is damaged: the next write keeps it aside first (and
  // writes nothing when it cannot).
  void keep_aside_first() { keep_aside_ = true; }

  const std::string& path() const { return path_; }

 private:
  struct Job {
    std::string contents;
    bool keep_aside = false;
    Outcome outcome;
  };
  static void run(Job& job, const std::string& path);
  void start(std::string contents);
  void finished();

  std::string path_;
  std::shared_ptr<MainDispatcher> main_;
  Written written_;
  // The job the thread works on; the main thread looks at it only once it has joined.
  std::unique_ptr<Job> running_;
  std::thread thread_;
  std::optional<std::string> waiting_;
  bool keep_aside_ = false;
  // A finished write reaches this writer only while it lives.
  std::shared_ptr<FileWriter*> alive_;
};

}  // namespace shell
