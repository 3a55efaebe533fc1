/*
 * Reads a file whole, replaces one through a temporary file, moves a damaged one aside, and does
 * the last two on a thread for FileWriter. The main thread starts one job at a time; the thread
 * fills in the job's outcome and posts finished(), which joins it, starts the waiting write and
 * reports. Contents that arrive meanwhile wait in waiting_, the newest replacing the one before. A
 * request to keep the file aside stays pending until a job has met it or found nothing to keep.
 */
#include "shell/core/stored_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "shell/core/platform.hpp"
#include "shell/core/private_folder.hpp"

namespace shell {
namespace {

// A folder that is there is left as it is; a missing one is made private.
Result<void> make_folders(const std::string& folder) {
  struct stat info;
  if (folder.empty() || ::stat(folder.c_str(), &info) == 0) return success();
  return make_private_folder(folder);
}

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

Error not_readable(const std::string& path, const std::string& why) {
  return Error{path + " cannot be read: " + why};
}

}  // namespace

Result<std::optional<std::string>> read_stored_file(const std::string& path) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and opening a
  // device may do something.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return not_readable(path, platform::errno_text("stat", errno));
  }
  if (!S_ISREG(info.st_mode)) return not_readable(path, "it is " + kind_of(info.st_mode));
  // Non-blocking all the same, in case something else was put there in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Removed since the stat above: the same answer as for a file that was never there.
    if (errno == ENOENT) return std::optional<std::string>();
    return not_readable(path, platform::errno_text("open", errno));
  }
  std::string text;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return not_readable(path, "it is not a regular file");
  }
  // The size is only a hint for the allocation; the loop reads until read returns 0, so a file
  // that grows meanwhile is still read to its end.
  text.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, as close may change errno.
      const int error = errno;
      ::close(fd);
      return not_readable(path, platform::errno_text("read", error));
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

Result<void> write_file_atomically(const std::string& path, std::string_view contents) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (auto made = make_folders(folder); !made) return made;
  // Beside the target, so that the rename stays within one file system, where it is atomic.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{platform::errno_text("cannot write " + path, errno)};
  // The chain stops at the first step that fails, which leaves its errno for the next line. The
  // flush comes before the rename, so that the name does not move to contents still on their way
  // to disk.
  const bool written =
      ::fchmod(fd, 0600) == 0 && platform::write_all(fd, contents) && ::fsync(fd) == 0;
  const int error = errno;  // of the step that failed
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    // When the write went through, it was the rename that failed, and errno is its own.
    const int failure = written ? errno : error;
    ::unlink(temp.c_str());
    return Error{platform::errno_text("cannot write " + path, failure)};
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return success();
}

std::string damaged_name(const std::string& path, std::time_t when, int attempt) {
  std::tm local{};
  ::localtime_r(&when, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
  std::string name = path + ".damaged-" + stamp.data();
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name;
}

Result<std::optional<std::string>> keep_aside(const std::string& path, std::time_t when) {
  constexpr int kAttempts = 100;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    std::string aside = damaged_name(path, when, attempt);
    const int error = platform::move_no_replace(path.c_str(), aside.c_str());
    if (error == 0) return std::optional<std::string>(std::move(aside));
    if (error == ENOENT) return std::optional<std::string>();
    if (error != EEXIST) {
      return Error{platform::errno_text("cannot keep " + path + " aside", error)};
    }
  }
  return Error{"cannot keep " + path + " aside: every name for it is taken"};
}

FileWriter::FileWriter(std::string path, std::shared_ptr<MainDispatcher> main, Written written)
    : path_(std::move(path)),
      main_(std::move(main)),
      written_(std::move(written)),
      alive_(std::make_shared<FileWriter*>(this)) {}

FileWriter::~FileWriter() {
  // Dropped before the join, so that a finished() posted by the thread finds no writer.
  alive_.reset();
  if (thread_.joinable()) thread_.join();
  // finished() will not run for this job, so its unmet request to keep the file aside passes to
  // the last write here.
  if (running_ && running_->keep_aside && !running_->outcome.kept_aside) keep_aside_ = true;
  if (!waiting_) return;
  // Runs on the destroying thread, and written_ is not told of it.
  Job last{std::move(*waiting_), keep_aside_, {}};
  run(last, path_);
}

void FileWriter::write(std::string contents) {
  // Joinable from start() until finished() joins, so a thread that has done its work but is not
  // yet joined still counts as busy.
  if (thread_.joinable()) {
    waiting_ = std::move(contents);
    return;
  }
  start(std::move(contents));
}

void FileWriter::start(std::string contents) {
  // The job takes the flag over; a keep_aside_first() called while it runs then counts for the
  // next job.
  running_ = std::make_unique<Job>(Job{std::move(contents), std::exchange(keep_aside_, false), {}});
  Job* job = running_.get();
  std::weak_ptr<FileWriter*> alive = alive_;
  // The raw job pointer stays good because running_ is released only after a join.
  thread_ = std::thread([job, path = path_, main = main_, alive] {
    run(*job, path);
    main->post([alive] {
      if (auto self = alive.lock()) (*self)->finished();
    });
  });
}

void FileWriter::run(Job& job, const std::string& path) {
  if (job.keep_aside) {
    auto kept = keep_aside(path, std::time(nullptr));
    if (!kept) {
      // Written over, the damaged file would be lost: nothing is written.
      job.outcome.written = kept.error();
      return;
    }
    job.outcome.kept_aside = std::move(kept).value();
    if (!job.outcome.kept_aside) job.keep_aside = false;  // gone meanwhile: nothing to keep
  }
  job.outcome.written = write_file_atomically(path, job.contents);
}

void FileWriter::finished() {
  thread_.join();
  const std::unique_ptr<Job> job = std::move(running_);
  // Set before the waiting write starts below, so that write already takes it.
  if (job->keep_aside && !job->outcome.kept_aside) keep_aside_ = true;  // again next time
  if (waiting_) {
    std::string next = std::move(*waiting_);
    waiting_.reset();
    start(std::move(next));
  }
  if (written_) written_(job->outcome);
}

}  // namespace shell
