/*
 * Draws random bytes from getrandom, falling back to /dev/urandom, and shapes them into
 * hexadecimal identifiers and Base64 script nonces, beside an equality test for secret texts.
 */
#include "host/security.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/exception.h"

namespace zq {

void SecureRandomBytes(void* buffer, size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(p + done, size - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // After a short read the loop goes on and after an interrupted call it retries; any other
    // failure, or a zero result, leaves the rest to /dev/urandom from where getrandom stopped.
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (done == size) return;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception("No secure random source available");
  while (done < size) {
    ssize_t n = read(fd, p + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      close(fd);
      throw Exception("No secure random source available");
    }
  }
  close(fd);
}

std::string SecureRandomHex(size_t bytes) {
  static const char* hex = "0123456789abcdef";
  std::string raw(bytes, '\0');
  SecureRandomBytes(raw.data(), bytes);
  std::string r;
  r.reserve(bytes * 2);
  for (unsigned char c : raw) {
    r.push_back(hex[c >> 4]);
    r.push_back(hex[c & 15]);
  }
  return r;
}

std::string NewScriptNonce() {
  static constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  unsigned char raw[18];
  SecureRandomBytes(raw, sizeof raw);
  std::string r;
  r.reserve(24);
  // Each 3 bytes form a 24-bit number cut into four 6-bit table indices, highest first; 18 bytes
  // make 6 groups, exactly 24 characters with no padding.
  for (size_t i = 0; i < sizeof raw; i += 3) {
    const unsigned n = (unsigned{raw[i]} << 16) | (unsigned{raw[i + 1]} << 8) | raw[i + 2];
    for (int k = 3; k >= 0; --k) r.push_back(kTable[(n >> (6 * k)) & 63]);
  }
  return r;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // The length check returns early, so only texts of equal length compare in content-independent
  // time; the OR of all XORs is zero only when every byte matches.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace zq
