#include "host/contentversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace zq {

namespace {

// Files larger than this are not hashed (no client file is near it).
constexpr uint64_t kMaxHashedBytes = 256ull << 20;

struct TKept {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  std::string version;
};

struct TContentVersions {
  std::mutex Lock;
  std::unordered_map<std::string, TKept> Items;
};

TContentVersions& Versions() {
  static TContentVersions* v = new TContentVersions;  // asked up to process exit
  return *v;
}

// A path that stays inside the web root: no "..", no empty or hidden part
// beyond a leading "/".
bool InsideRoot(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return false;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty() || part.front() == '.' || part.find('\\') != std::string_view::npos ||
        part.find('\0') != std::string_view::npos)
      return false;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return true;
}

// FNV-1a, 64 bits, over the file's bytes: 12 hex digits of it.
std::optional<std::string> HashFile(int fd) {
  uint64_t h = 14695981039346656037ull;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      h ^= static_cast<unsigned char>(buf[i]);
      h *= 1099511628211ull;
    }
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return std::string(out, 12);
}

}  // namespace

std::string ZQContentVersion(std::string_view contentPath, std::string_view webPath,
                             std::string_view fallback) {
  if (contentPath.empty() || !InsideRoot(webPath)) return std::string(fallback);
  while (!webPath.empty() && webPath.front() == '/') webPath.remove_prefix(1);
  std::string path(contentPath);
  if (path.back() != '/') path += '/';
  path += webPath;
  // Non-blocking: a FIFO put in the web root must not hang the page.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string(fallback);
  struct stat st {};
  std::string version(fallback);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) <= kMaxHashedBytes) {
    const int64_t mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    TContentVersions& v = Versions();
    {
      std::lock_guard<std::mutex> g(v.Lock);
      auto it = v.Items.find(path);
      if (it != v.Items.end() && it->second.size == st.st_size && it->second.mtimeNs == mtimeNs) {
        ::close(fd);
        return it->second.version;
      }
    }
    // Hashed outside the lock: two first uses of one file both hash it.
    if (std::optional<std::string> h = HashFile(fd)) {
      version = *h;
      std::lock_guard<std::mutex> g(v.Lock);
      if (v.Items.size() >= kMaxContentVersions && !v.Items.count(path)) v.Items.clear();
      v.Items[path] = TKept{st.st_size, mtimeNs, version};
    }
  }
  ::close(fd);
  return version;
}

size_t ZQContentVersionsKept() {
  TContentVersions& v = Versions();
  std::lock_guard<std::mutex> g(v.Lock);
  return v.Items.size();
}

}  // namespace zq
