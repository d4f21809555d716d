/*
 * Turns the texts a browser posts for a typed event into member values, and turns field rows into
 * the scripts that send them, as internal browser parameters of an event function or as a URL
 * fragment. Each conversion returns true or a short reason, and the narrowed pixel and element-id
 * checks reuse the plain ones. When ZQConvertEvent meets a missing or failing field,
 * ZQLogRejectedEvent builds the message here and routes it through the exception log hook.
 * ZQSetTypedEventHandler wraps the handler so that it receives the owning component as sender.
 */
#include "events/typedevent.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "events/browserparams.h"
#include "events/func.h"
#include "foundation/component.h"
#include "foundation/exception.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/log.h"
#include "host/zqhelpers.h"

namespace zq {

namespace {

// The exception class a rejected event is logged as.
class EZQEventArgument : public Exception {
 public:
  using Exception::Exception;
};

// Empty text is caught first so it reports "empty", not "not an integer". from_chars takes only an
// optional "-" and digits, so "+5" or " 5" fail, and the whole text must be consumed: "12a" stops
// at "a". With I = int, "3000000000" gives out of range, and AValue is written only on success.
template <class I>
bool ConvertInteger(std::string_view AText, I& AValue, std::string& AReason) {
  const char* first = AText.data();
  const char* last = first + AText.size();
  if (AText.empty()) {
    AReason = "empty";
    return false;
  }
  I v{};
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec == std::errc::result_out_of_range) {
    AReason = "out of range";
    return false;
  }
  if (ec != std::errc() || ptr != last) {
    AReason = "not an integer";
    return false;
  }
  AValue = v;
  return true;
}

// The most bytes of a rejected text quoted in the log message; a longer text is cut and ends with
// "...".
constexpr std::size_t kLoggedTextMax = 64;

}  // namespace

const char* ZQEventFieldTypeName(TZQEventFieldType AType) {
  switch (AType) {
    case TZQEventFieldType::ftInteger:
      return "integer";
    case TZQEventFieldType::ftInt64:
      return "64-bit integer";
    case TZQEventFieldType::ftDouble:
      return "number";
    case TZQEventFieldType::ftBoolean:
      return "boolean";
    case TZQEventFieldType::ftString:
      return "text";
    case TZQEventFieldType::ftJSon:
      return "JSON";
    case TZQEventFieldType::ftStringArray:
      return "array of texts";
    case TZQEventFieldType::ftPixels:
      return "pixels";
    case TZQEventFieldType::ftElementId:
      return "element id";
    case TZQEventFieldType::ftElementIds:
      return "array of element ids";
  }
  return "value";
}

bool ZQConvertEventText(std::string_view AText, int& AValue, std::string& AReason) {
  return ConvertInteger(AText, AValue, AReason);
}

bool ZQConvertEventText(std::string_view AText, std::int64_t& AValue, std::string& AReason) {
  return ConvertInteger(AText, AValue, AReason);
}

// general accepts fixed and exponent forms ("1e3" gives 1000); from_chars also parses infinity and
// NaN spellings, which the isfinite check rejects.
bool ZQConvertEventText(std::string_view AText, double& AValue, std::string& AReason) {
  if (AText.empty()) {
    AReason = "empty";
    return false;
  }
  double v = 0;
  auto [ptr, ec] =
      std::from_chars(AText.data(), AText.data() + AText.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    AReason = "out of range";
    return false;
  }
  if (ec != std::errc() || ptr != AText.data() + AText.size()) {
    AReason = "not a number";
    return false;
  }
  if (!std::isfinite(v)) {
    AReason = "not a finite number";
    return false;
  }
  AValue = v;
  return true;
}

// Only the exact lowercase words pass: "1", "True" and " true" are rejected.
bool ZQConvertEventText(std::string_view AText, bool& AValue, std::string& AReason) {
  if (AText == "true")
    AValue = true;
  else if (AText == "false")
    AValue = false;
  else {
    AReason = "not true or false";
    return false;
  }
  return true;
}

bool ZQConvertEventText(std::string_view AText, std::string& AValue, std::string&) {
  AValue.assign(AText);
  return true;
}

// Empty text is rejected without calling SO; a parse that yields no object counts as not JSON.
bool ZQConvertEventText(std::string_view AText, ISuperObject& AValue, std::string& AReason) {
  ISuperObject v = AText.empty() ? nullptr : SO(AText);
  if (!v) {
    AReason = "not JSON";
    return false;
  }
  AValue = std::move(v);
  return true;
}

// One element that is not a string, such as a number, null or nested array, rejects the whole
// list; results build in a local vector so AValue stays untouched on failure.
bool ZQConvertEventText(std::string_view AText, std::vector<std::string>& AValue,
                        std::string& AReason) {
  ISuperObject v = AText.empty() ? nullptr : SO(AText);
  const TSuperArray* a = v ? v->AsArray() : nullptr;
  if (!a) {
    AReason = "not a JSON array";
    return false;
  }
  std::vector<std::string> r;
  r.reserve(a->Length());
  for (std::size_t i = 0; i < a->Length(); ++i) {
    const ISuperObject& item = (*a)[i];
    if (!item || !item->IsType(stString)) {
      AReason = "an element is not a text";
      return false;
    }
    r.push_back(item->AsString());
  }
  AValue = std::move(r);
  return true;
}

// Parses as an int first, then bounds it: "2000000" is a valid int but gives "outside
// -1000000..1000000".
bool ZQConvertEventPixels(std::string_view AText, int& AValue, std::string& AReason) {
  int v = 0;
  if (!ConvertInteger(AText, v, AReason)) return false;
  if (v < -kZQMaxEventPixels || v > kZQMaxEventPixels) {
    AReason =
        "outside -" + std::to_string(kZQMaxEventPixels) + ".." + std::to_string(kZQMaxEventPixels);
    return false;
  }
  AValue = v;
  return true;
}

// Empty is valid, for an element without an id. "row-1.a" passes; "1row" fails on its first
// character and "a b" on the blank.
bool ZQIsElementId(std::string_view AText) {
  if (AText.empty()) return true;
  if (AText.size() > kZQMaxElementIdLength) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(AText[0])) return false;
  for (char c : AText)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != ':' && c != '.')
      return false;
  return true;
}

bool ZQConvertEventElementId(std::string_view AText, std::string& AValue, std::string& AReason) {
  if (!ZQIsElementId(AText)) {
    AReason = "not an element id";
    return false;
  }
  AValue.assign(AText);
  return true;
}

// The count and each id are checked only after the JSON parse; the index in the reason counts from
// zero.
bool ZQConvertEventElementIds(std::string_view AText, std::vector<std::string>& AValue,
                              std::string& AReason) {
  std::vector<std::string> r;
  if (!ZQConvertEventText(AText, r, AReason)) return false;
  if (r.size() > kZQMaxElementIds) {
    AReason = "longer than " + std::to_string(kZQMaxElementIds) + " elements";
    return false;
  }
  for (std::size_t i = 0; i < r.size(); ++i)
    if (!ZQIsElementId(r[i])) {
      AReason = "not a list of element ids (element " + std::to_string(i) + ")";
      return false;
    }
  AValue = std::move(r);
  return true;
}

// An internal parameter of the same name, left by an earlier call, is updated in place rather than
// added twice. Because the script already wraps JSON.stringify, each parameter written here has
// SendJSon off.
void ZQDeclareEventParams(TIWZQFunc* AFunc, const std::vector<TZQEventFieldInfo>& AFields) {
  if (!AFunc) return;
  TIWZQBrowserParams* params = AFunc->GetInternalBrowserParams();
  for (const TZQEventFieldInfo& f : AFields) {
    // JSON fields call the browser's own JSON.stringify in the expression:
    // the parameter's SendJSon switch would link the json2 fallback script,
    // which no browser the library serves needs.
    const std::string script =
        f.SendJSon ? "JSON.stringify(" + std::string(f.Script) + ")" : std::string(f.Script);
    if (TIWZQBrowserParam* p = params->GetItemByName(f.Param)) {
      p->SetBrowserScript(script);
      p->SetSendJSon(false);
      continue;
    }
    // A parameter the application declared itself with the same name and
    // expression is sent once.
    if (TIWZQBrowserParam* user = AFunc->GetBrowserParams()->GetItemByName(f.Param)) {
      // A user parameter with SendJSon on stringifies its own raw script, so it matches a JSON
      // field with the same raw script; one without it must equal the wrapped script.
      const bool same = user->GetSendJSon() ? f.SendJSon && user->GetBrowserScript() == f.Script
                                            : user->GetBrowserScript() == script;
      if (same) continue;
    }
    params->AddParam(f.Param, script, false);
  }
}

// Each field adds +"&clientX="+encodeURIComponent(expr), with JSON fields wrapped in
// JSON.stringify; the leading + is why the result must be appended to a string expression.
std::string ZQEventUrlScript(const std::vector<TZQEventFieldInfo>& AFields) {
  std::string r;
  for (const TZQEventFieldInfo& f : AFields) {
    r += "+\"&";
    r += f.Param;
    r += "=\"+encodeURIComponent(";
    if (f.SendJSon) r += "JSON.stringify(";
    r += f.Script;
    if (f.SendJSon) r += ")";
    r += ")";
  }
  return r;
}

// A null list counts as not holding the name.
bool ZQFindEventParam(const TStringList* AParams, std::string_view AName, std::string& AValue) {
  const int i = AParams ? AParams->IndexOfName(AName) : -1;
  if (i < 0) return false;
  AValue = AParams->ValueFromIndex(i);
  return true;
}

// Example: TClickEvent, clientX, ftPixels, text "abc" and reason "not an integer" give:
// TClickEvent: parameter "clientX" (pixels) is not an integer: "abc"; the handler was not called.
// A null AText gives "is missing" and ignores AReason.
std::string ZQRejectedEventMessage(std::string_view AEvent, std::string_view AParam,
                                   TZQEventFieldType AType, const std::string* AText,
                                   std::string_view AReason) {
  std::string m(AEvent);
  m += ": parameter \"";
  m += AParam;
  m += "\" (";
  m += ZQEventFieldTypeName(AType);
  m += ") ";
  if (!AText) {
    m += "is missing";
  } else {
    m += "is ";
    m += AReason;
    m += ": \"";
    // The size exceeds 64, so byte 64 exists; stepping back over UTF-8 continuation bytes
    // (10xxxxxx) keeps a multibyte character whole, so one spanning bytes 63 and 64 makes n 63.
    if (AText->size() > kLoggedTextMax) {
      // Cut on a character boundary.
      std::size_t n = kLoggedTextMax;
      while (n > 0 && (static_cast<unsigned char>((*AText)[n]) & 0xC0) == 0x80) --n;
      m.append(*AText, 0, n);
      m += "...";
    } else {
      m += *AText;
    }
    m += "\"";
  }
  m += "; the handler was not called";
  return m;
}

void ZQLogRejectedEvent(std::string_view AEvent, std::string_view AParam, TZQEventFieldType AType,
                        const std::string* AText, std::string_view AReason) {
  // Thrown and caught at once so the log hook sees a current exception of class EZQEventArgument.
  // The request is the session's when it has one, else the thread's current web request; the
  // session may be null.
  try {
    throw EZQEventArgument(ZQRejectedEventMessage(AEvent, AParam, AType, AText, AReason));
  } catch (...) {
    TIWApplication* session = gGetWebApplicationThreadVar();
    const THTTPRequest* request =
        session && session->Request() ? session->Request() : GetCurrentThreadWebRequest();
    ZQLogCurrentException(session, request, "event");
  }
}

void ZQSetTypedEventHandler(
    TIWZQFunc* AFunc, std::shared_ptr<const std::function<void(TObject*, TStringList*)>> AHandler) {
  if (!AFunc) return;
  // An empty handler clears OnEvent rather than installing a wrapper.
  if (!AHandler) {
    AFunc->SetOnEvent(nullptr);
    return;
  }
  // Each handler is its own identity, so that a new one always replaces the
  // old (delegates of one callable type and one identity compare equal).
  const void* identity = AHandler.get();
  AFunc->SetOnEvent(
      TIWZQEvent(identity, [h = std::move(AHandler)](TObject* ASender, TStringList* AParams) {
        // The sender a handler sees is the component, not the option object
        // that holds the function.
        TObject* sender = ASender;
        // If ASender is not a TPersistent, or no owner up the chain is a TComponent, the handler
        // gets ASender unchanged.
        for (auto* p = dynamic_cast<TPersistent*>(ASender); p; p = p->GetOwner()) {
          if (dynamic_cast<TComponent*>(p)) {
            sender = p;
            break;
          }
        }
        (*h)(sender, AParams);
      }));
}

}  // namespace zq
