/*
 * Routes the host's failure and event records through one process-wide hook kept under a mutex,
 * and turns each record into a single log line. ZQInstallLog, ZQSetLogHook and ZQRemoveLog change
 * the shared hook; ZQLogCurrentException and ZQLogEvent build a TZQLogRecord and pass it to Emit,
 * which uses the stderr writer when no hook is set. ZQLogCurrentException, ZQIsSilentAbort and
 * ZQExceptionReplyText rethrow the exception in flight to sort it by type, so each must be called
 * from inside a catch block.
 */
#include "host/log.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "foundation/exception.h"
#include "host/application.h"
#include "host/http.h"

namespace zq {

namespace {

struct TLogState {
  std::mutex Lock;
  TZQLogHook Hook;
};

TLogState& State() {
  static TLogState* s = new TLogState;  // never freed: used up to process exit
  return *s;
}

void WriteDefault(const TZQLogRecord& ARecord) {
  const std::string line = ZQFormatLogRecord(ARecord) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Printable ASCII and UTF-8 stay; control bytes become "\xNN".
void AppendClean(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : text) {
    // The backslash is escaped too, so a literal "\x0a" typed in the text cannot pass for an
    // escaped byte; a line feed becomes "\x0a", and bytes from 0x80 up pass unchanged, so UTF-8
    // survives.
    if (c < 0x20 || c == 0x7F || c == '\\') {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

std::string Demangle(const char* AName) {
  // __cxa_demangle allocates its result with malloc, so std::free releases it; on any nonzero
  // status the mangled name is kept as it is.
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(AName, nullptr, nullptr, &status),
                                           std::free);
  return status == 0 && d ? std::string(d.get()) : std::string(AName);
}

// Hands a record to the hook; before start-up (or after shutdown) nothing is
// lost: the default line.
void Emit(const TZQLogRecord& ARecord) {
  TZQLogHook hook;
  {
    TLogState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    // The hook is copied under the lock and called after the lock is released, so a slow hook does
    // not hold up ZQSetLogHook, and a hook that logs or sets a hook itself cannot deadlock on the
    // mutex.
    hook = s.Hook;
  }
  if (!hook) hook = &WriteDefault;
  try {
    hook(ARecord);
  } catch (...) {
    // A failing log hook does not turn into a second failure of the request.
  }
}

}  // namespace

TZQLogHook ZQSetLogHook(TZQLogHook AHook) {
  TLogState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  TZQLogHook old = std::move(s.Hook);
  s.Hook = std::move(AHook);
  return old;
}

void ZQInstallLog() {
  TLogState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  if (!s.Hook) s.Hook = &WriteDefault;
}

void ZQRemoveLog() {
  TLogState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  s.Hook = nullptr;
}

std::string ZQFormatLogRecord(const TZQLogRecord& ARecord) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      ARecord.Time.time_since_epoch())
                      .count();
  // Whole seconds feed gmtime_r and the remainder gives the milliseconds: 1500 ms after the epoch
  // prints as 1970-01-01T00:00:01.500Z.
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  std::string line = stamp;
  line += ARecord.Error ? " zq error session=" : " zq info session=";
  AppendClean(line, ARecord.SessionLabel.empty() ? "-" : ARecord.SessionLabel);
  line += " path=";
  AppendClean(line, ARecord.Path.empty() ? "-" : ARecord.Path);
  line += " where=";
  AppendClean(line, ARecord.Where);
  line += " ";
  if (!ARecord.ExceptionClass.empty()) {
    AppendClean(line, ARecord.ExceptionClass);
    line += ": ";
  }
  AppendClean(line, ARecord.Message);
  return line;
}

std::string ZQLogSessionLabel(const TIWApplication& ASession) {
  // The session's own label: random, unrelated to the cookie's value.
  return ASession.Label();
}

void ZQLogCurrentException(const TIWApplication* ASession, const THTTPRequest* ARequest,
                           std::string_view AWhere) {
  TZQLogRecord r;
  try {
    throw;
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    r.ExceptionClass = Demangle(typeid(e).name());
    r.Message = e.what();
  } catch (...) {
    r.ExceptionClass = "unknown";
  }
  r.Time = std::chrono::system_clock::now();
  r.SessionLabel = ASession ? ZQLogSessionLabel(*ASession) : std::string("-");
  // Only the part before the first '?' is kept, so query values stay out of the log: "/a?id=7"
  // gives "/a"; without a '?', find returns npos and the whole URL stays.
  if (ARequest) r.Path = ARequest->URL.substr(0, ARequest->URL.find('?'));
  r.Where = std::string(AWhere);
  Emit(r);
}

void ZQLogEvent(std::string_view AWhere, std::string_view AMessage, bool AError) {
  TZQLogRecord r;
  r.Time = std::chrono::system_clock::now();
  r.SessionLabel = "-";
  r.Where = std::string(AWhere);
  r.Message = std::string(AMessage);
  r.Error = AError;
  Emit(r);
}

bool ZQIsSilentAbort() {
  try {
    throw;
  } catch (const EAbort&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::string ZQExceptionReplyText(bool ADetails) {
  try {
    throw;
  } catch (const Exception& e) {
    return e.what();
  } catch (const std::exception& e) {
    if (ADetails) return e.what();
  } catch (...) {
  }
  return std::string(ZQGenericErrorMessage);
}

}  // namespace zq
