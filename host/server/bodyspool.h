// Request bodies too large to keep in memory: the server writes them, as they
// arrive, into a file that has no name (O_TMPFILE, or one unlinked as soon as
// it is made) in its spool folder, and hands the handler a body source over
// the whole file once the last byte is in. Nothing is left behind whatever
// happens to the connection or the process: the file goes with its last
// descriptor. The bytes all spool files hold at once are counted against one
// budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/http.h"

namespace zq::detail_server {

// Bytes held by the spool files of one server.
using SpoolBudget = std::shared_ptr<std::atomic<uint64_t>>;

class SpoolFile {
 public:
  // Opens a nameless file in `folder` (made when missing), with `reserve`
  // bytes (a declared length) taken from the budget at once; nullptr when the
  // budget cannot give them or no file can be made.
  static std::unique_ptr<SpoolFile> Open(const std::string& folder, SpoolBudget budget,
                                         uint64_t budgetLimit, uint64_t reserve);
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Appends bytes; false when the disk refuses them or the budget is spent.
  bool Append(std::string_view bytes);
  // Reads up to `size` bytes at `offset`; 0 at the end.
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) const;
  uint64_t Size() const { return size_; }

 private:
  SpoolFile(int fd, SpoolBudget budget, uint64_t limit, uint64_t reserved)
      : fd_(fd), budget_(std::move(budget)), limit_(limit), counted_(reserved) {}
  int fd_;
  SpoolBudget budget_;
  uint64_t limit_;
  uint64_t counted_;  // bytes taken from the budget: the reserve, or the size past it
  uint64_t size_ = 0;
};

// The whole body, read back from its spool file.
class SpoolBodySource : public THTTPBodySource {
 public:
  SpoolBodySource(std::unique_ptr<SpoolFile> file, std::optional<uint64_t> declared)
      : file_(std::move(file)), declared_(declared) {}
  std::optional<uint64_t> Length() const override { return declared_; }
  uint64_t Size() const { return file_->Size(); }

 protected:
  size_t ReadSome(char* buffer, size_t size) override;

 private:
  std::unique_ptr<SpoolFile> file_;
  std::optional<uint64_t> declared_;
  uint64_t pos_ = 0;
};

}  // namespace zq::detail_server
