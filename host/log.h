// The server's error log: one process-wide hook that every failure of
// application code goes through (a callback handler, a submit, an action-map
// or content handler, a page render). The library start-up installs the
// default writer, one line on stderr per failure; an application that keeps
// its own log sets its hook with ZQSetLogHook, before or after start-up.
//
// The browser never gets the text of an exception from outside the library's
// hierarchy: ZQExceptionReplyText gives it a generic message instead, unless
// the server controller's ShowErrorDetails switch is on. Exceptions of the
// library's hierarchy (zq::Exception) carry the library's own messages, which
// are written for the user, and are shown as they are.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace zq {

class TIWApplication;
class THTTPRequest;

// What one failure says.
struct TZQLogRecord {
  std::chrono::system_clock::time_point Time;
  std::string SessionLabel;    // ZQLogSessionLabel, "-" without a session
  std::string Path;            // the request's path, without its query
  std::string Where;           // "callback", "submit", "render", "request"
  std::string ExceptionClass;  // demangled type name, "unknown" for a non-std exception
  std::string Message;         // what(), "" for a non-std exception
  // A failure ("zq error"), or an event of the application's life such as its
  // start and stop ("zq info", ZQLogEvent).
  bool Error = true;
};

using TZQLogHook = std::function<void(const TZQLogRecord&)>;

// Sets the hook every record goes to and returns the one it replaces. An
// empty hook means the default writer (ZQFormatLogRecord on stderr).
TZQLogHook ZQSetLogHook(TZQLogHook AHook);
// The library's start-up step: the default writer, unless the application
// already set its own hook (then that stays). Shutdown empties the hook.
void ZQInstallLog();
void ZQRemoveLog();

// The default line: "<UTC time> zq error session=<label> path=<path>
// where=<where> <class>: <message>" ("zq info" for an event that is no
// failure, and no "<class>: " when there is no exception class). Control characters (CR and LF among
// them) of the path and the message are written as "\xNN", so that no text a
// client sends can start a line of its own.
std::string ZQFormatLogRecord(const TZQLogRecord& ARecord);

// One record of the application's life outside a request (the runner's
// start, stop, or a setting it refuses), through the same hook: Where names
// the step ("start", "stop"), no exception class, the message as given.
void ZQLogEvent(std::string_view AWhere, std::string_view AMessage, bool AError = false);

// The name a log line gives a session: its label (TIWApplication::Label),
// no secret (not the cookie's value).
std::string ZQLogSessionLabel(const TIWApplication& ASession);

// Logs the exception being handled (call it inside a catch block) with the
// session and request it failed in (either may be null). A silent abort
// (EAbort) is not a failure and is not logged.
void ZQLogCurrentException(const TIWApplication* ASession, const THTTPRequest* ARequest,
                           std::string_view AWhere);

// Whether the exception being handled is a silent abort (EAbort).
bool ZQIsSilentAbort();

// The text the browser gets for the exception being handled: its message
// for an exception of the library's hierarchy or when ADetails is on,
// otherwise ZQGenericErrorMessage.
std::string ZQExceptionReplyText(bool ADetails);

// What the browser is told when application code failed.
inline constexpr std::string_view ZQGenericErrorMessage =
    "The server could not complete this request. The error has been logged.";

}  // namespace zq
