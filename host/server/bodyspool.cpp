/*
 * Spools request bodies to nameless temporary files, charging their size against a byte budget
 * shared through an atomic counter. SpoolFile::Open takes an up-front reserve, Append charges only
 * growth beyond what is already counted, and the destructor returns all of it; SpoolBodySource
 * reads a file sequentially through ReadAt.
 */
#include "host/server/bodyspool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zq::detail_server {

namespace {

bool Take(std::atomic<uint64_t>& budget, uint64_t bytes, uint64_t limit) {
  // Adding first lets concurrent takers see each other's bytes, and an overshoot is undone: with
  // 90 in use, limit 100 and 20 asked, the sum 110 fails and the counter goes back to 90.
  if (budget.fetch_add(bytes) + bytes <= limit) return true;
  budget.fetch_sub(bytes);
  return false;
}

// A file with no name in `folder` (made when missing); -1 when none can be made.
int OpenNameless(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path dir =
      folder.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(folder);
  if (ec) return -1;
  std::filesystem::create_directories(dir, ec);
  // O_TMPFILE gives a file with no directory entry, so it vanishes when the descriptor closes; a
  // failed create_directories shows up here as a failed open.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without nameless files: a named one, unlinked at once.
    std::string name = (dir / "zq-body-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  return fd;
}

}  // namespace

std::unique_ptr<SpoolFile> SpoolFile::Open(const std::string& folder, SpoolBudget budget,
                                           uint64_t budgetLimit, uint64_t reserve) {
  if (!Take(*budget, reserve, budgetLimit)) return nullptr;
  const int fd = OpenNameless(folder);
  if (fd < 0) {
    // The reserve taken above goes back when no file opens, so a failed Open leaves the budget
    // unchanged.
    budget->fetch_sub(reserve);
    return nullptr;
  }
  return std::unique_ptr<SpoolFile>(new SpoolFile(fd, std::move(budget), budgetLimit, reserve));
}

SpoolFile::~SpoolFile() {
  ::close(fd_);
  budget_->fetch_sub(counted_);
}

bool SpoolFile::Append(std::string_view bytes) {
  if (bytes.empty()) return true;
  const uint64_t size = size_ + bytes.size();
  // With a reserve of 1000 and 900 bytes stored, appending 200 makes 1100, so 100 more are taken
  // and counted_ becomes 1100.
  if (size > counted_) {
    if (!Take(*budget_, size - counted_, limit_)) return false;
    counted_ = size;
  }
  size_ = size;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

size_t SpoolFile::ReadAt(uint64_t offset, char* buffer, size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw EHTTPBodyError(500, "The request body could not be read back");
  }
}

size_t SpoolBodySource::ReadSome(char* buffer, size_t size) {
  const size_t n = file_->ReadAt(pos_, buffer, size);
  pos_ += n;
  return n;
}

}  // namespace zq::detail_server
