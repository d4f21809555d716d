/*
 * Helpers for generated JavaScript and jQuery calls: quoting and escaping, trimming, and reverse
 * search in byte or UTF-16 positions. It also makes random strings and version-4 GUIDs from the
 * kernel's random source, and handles Base64 coding with file saving and null super-object nodes.
 * The globals at the top are read at each call, so changing ZQJQuery or IWZQJQQuoteStyle affects
 * later calls of ZQGetJQuery or JQQuotedStr. A process-wide event monitor may be set only on the
 * thread that loaded the library, and ZQCallEventMonitor forwards each report to it.
 */
#include "foundation/jqcommon.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/component.h"
#include "foundation/format.h"
#include "foundation/superobject_utf.h"
#include "foundation/variant.h"

namespace zq {

// qsDouble wraps JQQuotedStr's text in double quotes. Any other value gives a single-quoted,
// backslash-escaped string.
TIWZQJQQuoteStyle IWZQJQQuoteStyle = qsDouble;
bool ZQScriptDebugCatch = false;
std::string ZQJQuery = "$";
bool ZQResizeFix = true;
bool ZQJSErrorHandler = false;
std::string ZQJsUrlBase = "jq/";
std::string ZQCssUrlBase = "css/";
std::string ZQThemeUrlBase = "ui-themes/";

// Copied once into a function-local static, so the returned reference stays valid for the life of
// the process.
const std::string& ZQGetLibraryVersion() {
  static const std::string version = ZQLibraryVersion;
  return version;
}

namespace {

// Drops each CR LF pair entirely; a lone CR or LF is kept.
std::string RemoveCRLF(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    r.push_back(text[i]);
  }
  return r;
}

// Space and control bytes count as blank. The unsigned cast keeps UTF-8 bytes from 0x80 up from
// being trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Loops because getrandom may return fewer bytes than asked, and retries after a signal. Any other
// failure reads the remaining bytes from /dev/urandom, and throws when those cannot all be read.
void SecureRandom(void* buffer, size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::ifstream urandom("/dev/urandom", std::ios::binary);
      if (!urandom.read(reinterpret_cast<char*>(p), static_cast<std::streamsize>(size)))
        throw EIWZQJQuery("No secure random source available!");
      return;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

// Positions of the UTF-16 code units: starts[k] is the byte offset where
// unit k begins (both units of a surrogate pair start at the same byte);
// starts[count] is the text's size.
std::vector<size_t> UnitStarts(std::string_view text) {
  std::vector<size_t> starts;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    size_t at = i;
    std::uint32_t cp = superobject_detail::DecodeUtf8(s, text.size(), i);
    starts.push_back(at);
    // A code point above U+FFFF takes a surrogate pair in UTF-16, so it gets a second entry at the
    // same offset. Example: "a" then U+1F600 gives starts 0, 1, 1, 5.
    if (cp >= 0x10000) starts.push_back(at);
  }
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::string ZQTrim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(text[b])) ++b;
  while (e > b && IsTrimmed(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// CR LF pairs are removed first. In the single-quote style, a backslash or quote gets a backslash
// before it, so it's becomes 'it\'s'.
std::string JQQuotedStr(std::string_view text) {
  std::string t = RemoveCRLF(text);
  if (IWZQJQQuoteStyle == qsDouble) return "\"" + t + "\"";
  std::string r = "'";
  for (char c : t) {
    if (c == '\\' || c == '\'') r.push_back('\\');
    r.push_back(c);
  }
  r.push_back('\'');
  return r;
}

std::string JQBoolStr(bool value) { return value ? "true" : "false"; }

std::string ZQJsEscape(std::string_view text) {
  std::string r = "\"";
  SuperAppendEscaped(r, text, true);
  r.push_back('"');
  return r;
}

namespace {

// True when the text is one double-quoted string literal: its first
// unescaped quote after the opening one is its last character.
bool IsOneStringLiteral(std::string_view text) {
  if (text.size() < 2 || text.front() != '"') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    // A backslash skips the next character, so an escaped quote does not end the literal. "a"+"b"
    // fails: its first closing quote is not the last character.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i == text.size() - 1;
  }
  return false;
}

}  // namespace

// A name that is already one string literal is parsed, and its decoded value is escaped afresh, so
// it is not quoted twice. Any other text is escaped whole.
std::string ZQJsNameLiteral(std::string_view name) {
  if (IsOneStringLiteral(name)) {
    ISuperObject literal = SO(name);
    if (literal && literal->GetDataType() == stString) return ZQJsEscape(literal->AsString());
  }
  return ZQJsEscape(name);
}

// Strips the quote ZQJsEscape puts at each end.
std::string ZQJsEscapeUnquoted(std::string_view text) {
  std::string r = ZQJsEscape(text);
  return r.substr(1, r.size() - 2);
}

// Each CR LF pair becomes a blank, or nothing with removeAll; lone CR and LF stay.
std::string ZQJsNoLineBreaks(std::string_view text, bool removeAll) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      if (!removeAll) r.push_back(' ');
      continue;
    }
    r.push_back(text[i]);
  }
  return r;
}

// Empty text stays empty rather than becoming ";".
std::string ZQInsertSemiColon(std::string_view text) {
  std::string r(text);
  if (!r.empty() && r.back() != ';') r.push_back(';');
  return r;
}

// Trims, then strips one pair of enclosing double quotes; a lone '"' stays.
std::string ZQUnQuotedStr(std::string_view text) {
  std::string r = ZQTrim(text);
  if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
  return r;
}

std::string IfStr(bool flag, std::string_view a, std::string_view b) { return std::string(flag ? a : b); }
std::string ZQIfStr(bool flag, std::string_view a, std::string_view b) { return IfStr(flag, a, b); }
Variant ZQIfVar(bool flag, const Variant& a, const Variant& b) { return flag ? a : b; }

// Example: with ZQJQuery "$" and id "btn", gives $("#btn").
std::string ZQGetJQuery(std::string_view id) { return Format("%s(\"#%s\")", ZQJQuery, id); }
std::string ZQGetJQueryElem(std::string_view id) { return ZQGetJQuery(id) + "[0]"; }

// A type outside the four known values falls back to log.
std::string ZQLogMessage(std::string_view message, TZQLogMessageType type) {
  static const char* const kWords[] = {"log", "warn", "error", "info"};
  int t = static_cast<int>(type);
  if (t < 0 || t > 3) t = 0;
  return Format("debug.%s(\"Tavrin: %s\");", kWords[t], message);
}

// Positions are 1-based bytes. start is the last position a match may reach; zero, negative or
// past the end means the whole text. Example: "ab" in "abcab" gives 4 with start 0 and 1 with
// start 4. Returns 0 for no match or empty input.
int ZQInvPosA(std::string_view sub, std::string_view text, int start) {
  if (sub.empty() || text.empty()) return 0;
  int len = static_cast<int>(text.size());
  if (start <= 0 || start > len) start = len;
  // last occurrence ending at or before 'start' (1-based end position)
  if (static_cast<int>(sub.size()) > start) return 0;
  size_t pos = text.substr(0, static_cast<size_t>(start)).rfind(sub);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

// Same search counted in UTF-16 units. starts[start] is the byte just after the first start units,
// and lower_bound maps the byte offset of the match back to a unit index. Example: "a" in U+1F600
// "ab" gives 3, since the emoji fills units 1 and 2.
int ZQInvPos(std::string_view sub, std::string_view text, int start) {
  if (sub.empty() || text.empty()) return 0;
  std::vector<size_t> starts = UnitStarts(text);
  int units = static_cast<int>(starts.size()) - 1;
  if (start <= 0 || start > units) start = units;
  size_t endByte = starts[static_cast<size_t>(start)];
  // An end inside a surrogate pair cannot match a whole sub-text ending there.
  size_t pos = text.substr(0, endByte).rfind(sub);
  if (pos == std::string_view::npos) return 0;
  auto it = std::lower_bound(starts.begin(), starts.end(), pos);
  return static_cast<int>(it - starts.begin()) + 1;
}

// If cls occurs anywhere in list as a substring, even inside a longer name, list is returned
// unchanged. Otherwise cls is joined with a blank, before or after.
std::string ZQAddCssClass(std::string_view cls, std::string_view list, bool prepend) {
  std::string r(list);
  if (cls.empty() || r.find(cls) != std::string::npos) return r;
  if (r.empty()) return std::string(cls);
  return prepend ? std::string(cls) + " " + r : r + " " + std::string(cls);
}

// Seconds since the epoch, shifted by the local UTC offset and rounded, so the text changes at
// most once a second.
std::string ZQGenAutoID() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double secs = duration<double>(now.time_since_epoch()).count() + static_cast<double>(local.tm_gmtoff);
  return "autoid" + std::to_string(static_cast<long long>(std::llround(secs)));
}

// Draws 64 bytes per round until length characters are collected; each of the 62 characters comes
// from exactly four byte values. A length below 1 gives an empty string.
std::string ZQRandomString(int length) {
  static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string r;
  if (length < 1) return r;
  r.reserve(static_cast<size_t>(length));
  while (static_cast<int>(r.size()) < length) {
    unsigned char buf[64];
    SecureRandom(buf, sizeof buf);
    for (unsigned char b : buf) {
      if (b >= 248) continue;  // 248 = 4 * 62: keeps the draw uniform
      r.push_back(kChars[b % kChars.size()]);
      if (static_cast<int>(r.size()) == length) break;
    }
  }
  return r;
}

std::string GUIDToString(const TGUID& g) {
  return Format("{%0.8X-%0.4X-%0.4X-%0.2X%0.2X-%0.2X%0.2X%0.2X%0.2X%0.2X%0.2X}", g.D1, g.D2, g.D3, g.D4[0],
                g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
}

TGUID ZQEmptyGUID() { return TGUID{}; }
std::string ZQEmptyGUIDString() { return GUIDToString(ZQEmptyGUID()); }

// Forces the version nibble to 4 and the top bits of byte 8 to binary 10. It then packs bytes 0-3,
// 4-5 and 6-7 big-endian into D1, D2 and D3, so the 4 leads the third group.
TGUID ZQNewGUID() {
  unsigned char b[16];
  SecureRandom(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
  TGUID g;
  g.D1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  g.D2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  return g;
}

std::string ZQNewGUIDString() { return GUIDToString(ZQNewGUID()); }

namespace {
std::string HTMLMapID(const std::string& guid) {
  std::string r;
  for (char c : guid)
    if (c != '{' && c != '}' && c != '-') r.push_back(c);
  return r;
}
}  // namespace

std::string ZQNewGUIDHTMLMapID() { return HTMLMapID(ZQNewGUIDString()); }
// Measured on the empty GUID, whose text has the same length as any other.
int ZQGUIDHTMLMapIDLen() { return static_cast<int>(HTMLMapID(ZQEmptyGUIDString()).size()); }

// Tries baseName, then baseName1, baseName2 and so on until owner finds no component by that name.
// Without an owner, baseName is returned unchecked.
std::string ZQFindUniqueComponentName(const TComponent* owner, std::string_view baseName) {
  std::string name(baseName);
  if (!owner) return name;
  for (int i = 1; owner->FindComponent(name); ++i) name = std::string(baseName) + std::to_string(i);
  return name;
}

// ---------------------------------------------------------------- Base64

namespace {
// Takes both the standard alphabet and the URL-safe one, where '-' and '_' stand for 62 and 63.
int B64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}
}  // namespace

// Whitespace is skipped, and '=' only marks the end: a data character after it throws. Bits gather
// six at a time, a byte is written whenever eight are ready, and leftover bits are dropped. Only
// acc's low bits are read, so its wraparound does no harm. Example: TWE= holds 18 bits, giving M
// and a.
std::string ZQBase64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    int v = B64Value(c);
    if (v < 0 || padding) throw EIWZQJQuery("Invalid Base64 data!");
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// Each three-byte group becomes four characters. A one-byte tail gives two characters plus "==",
// and a two-byte tail three plus "=", so Ma encodes as TWE=.
std::string ZQBase64Encode(std::string_view data) {
  static constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t n = (std::uint32_t{static_cast<unsigned char>(data[i])} << 16) |
                      (std::uint32_t{static_cast<unsigned char>(data[i + 1])} << 8) |
                      static_cast<unsigned char>(data[i + 2]);
    for (int k = 3; k >= 0; --k) out.push_back(kTable[(n >> (6 * k)) & 63]);
  }
  size_t rest = data.size() - i;
  if (rest) {
    std::uint32_t n = std::uint32_t{static_cast<unsigned char>(data[i])} << 16;
    if (rest == 2) n |= std::uint32_t{static_cast<unsigned char>(data[i + 1])} << 8;
    out.push_back(kTable[(n >> 18) & 63]);
    out.push_back(kTable[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kTable[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

void ZQSaveBase64Data(const std::string& fileName, std::string_view base64) {
  std::string bytes = ZQBase64Decode(base64);  // decode first: bad data leaves no file behind
  // Truncates any existing file of that name.
  std::ofstream f(fileName, std::ios::binary | std::ios::trunc);
  if (!f) throw EIWZQJQuery(Format("Cannot create file \"%s\"!", fileName));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw EIWZQJQuery(Format("Cannot write file \"%s\"!", fileName));
}

std::string ZQSaveBase64DataIn(const std::string& folder, std::string_view fileName, std::string_view base64) {
  namespace fs = std::filesystem;
  std::string name(fileName);
  // The name must be one path component. Empty, ".", ".." and any name holding '/', '\\', ':' or
  // NUL are refused. The explicit length of 4 is what keeps the NUL in the set.
  bool bad = name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos;
  if (bad) throw EIWZQJQuery(Format("Invalid file name: \"%s\"!", name));
  std::error_code ec;
  // An error while checking is swallowed, and is_directory then yields false, so it reports the
  // folder as not found.
  if (folder.empty() || !fs::is_directory(folder, ec))
    throw EIWZQJQuery(Format("Folder not found: \"%s\"!", folder));
  fs::path path = fs::path(folder) / name;
  // A symbolic link placed under that name must not lead the write outside.
  if (fs::is_symlink(fs::symlink_status(path, ec))) throw EIWZQJQuery(Format("Invalid file name: \"%s\"!", name));
  ZQSaveBase64Data(path.string(), base64);
  return path.string();
}

// Replaces an empty interface in place with a new stNull object. SONil2Null returns the same
// substitute without changing its argument.
void CheckNilSO(ISuperObject& node) {
  if (!node) node = TSuperObject::Create(stNull);
}

ISuperObject SONil2Null(const ISuperObject& node) { return node ? node : TSuperObject::Create(stNull); }

// ---------------------------------------------------------------- event monitor

namespace {
// Captured while the library is loaded (static initialisation runs on the
// main thread, before any request thread exists).
const std::thread::id gMainThread = std::this_thread::get_id();
TIWZQEventMonitorEvent gEventMonitor;
}  // namespace

// Throws unless called on the thread that ran static initialisation.
void SetZQEventMonitor(const TIWZQEventMonitorEvent& monitor) {
  if (std::this_thread::get_id() != gMainThread)
    throw EIWZQJQuery("You can only set ZQEventMonitor in the Main Thread!");
  gEventMonitor = monitor;
}

const TIWZQEventMonitorEvent& GetZQEventMonitor() { return gEventMonitor; }

// Does nothing while no monitor is set.
void ZQCallEventMonitor(TObject* sender, const std::string& eventName, TStringList* params, bool isAjax) {
  if (gEventMonitor) gEventMonitor(sender, eventName, params, isAjax);
}

}  // namespace zq
