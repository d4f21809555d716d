// Typed events: an event's arguments declared once, beside the event, as rows
// of (C++ type, member, request parameter, client expression). From the rows
// come the argument struct, the browser parameters the event's script sends,
// and the conversion of the posted texts into the struct.
//
//   #define ZQ_CHART_CLICK_FIELDS(X)                          (each line but the
//     X(int, SeriesIndex, "seriesIndex", "seriesIndex")       last ends with a
//     X(int, PointIndex, "pointIndex", "pointIndex")          backslash)
//     X(double, Value, "value", "data[1]")
//   ZQ_TYPED_EVENT(TChartClickEvent, ZQ_CHART_CLICK_FIELDS)
//
// declares
//
//   struct TChartClickEvent {
//     TObject* Sender = nullptr;   // the object that raised the event
//     int SeriesIndex{}; int PointIndex{}; double Value{};
//     static const TZQEventFields<TChartClickEvent>& Fields();
//   };
//
// A component then offers its handler setter:
//
//   void OnDataClick(TZQTypedHandler<TChartClickEvent> AHandler) {
//     ZQSetTypedEvent(GetJQPlotEvents()->GetOnDataClick(), std::move(AHandler));
//   }
//
// and an application writes
//
//   chart->OnDataClick([](const TChartClickEvent& e) { ... e.SeriesIndex ... });
//
// Field types: int, std::int64_t, double, bool, std::string, ISuperObject
// (any JSON value) and std::vector<std::string> (a JSON array of texts). The
// last two are sent by the browser as JSON.stringify of the expression.
// Three row types narrow a member's values further (the member keeps the
// plain type):
//   ZQPixels      int: a position or size in CSS pixels, an integer within
//                 -kZQMaxEventPixels..kZQMaxEventPixels;
//   ZQElementId   std::string: an element's id, "" (the element has none) or
//                 an ASCII letter then letters, digits, "_", "-", ":", ".",
//                 at most kZQMaxElementIdLength characters in all;
//   ZQElementIds  std::vector<std::string>: a JSON array (sent as
//                 JSON.stringify) of at most kZQMaxElementIds element ids,
//                 each of that form; one bad element rejects the list.
//
// Conversion is strict: an integer is an optional "-" and digits within the
// type's range, a number is finite, a boolean is "true" or "false", a JSON
// field parses (an array of texts holds only texts). A parameter that is
// missing or does not convert rejects the whole event: the handler is not
// called and one line goes to the log hook (host/log.h, where=event) naming
// the event, the parameter, the expected type and (shortened) the text
// received. Nothing is sent back to the browser: a forged request gets the
// same quiet answer as a handled one.
//
// The name=value form (TIWZQEvent, TStringList) keeps working for every event
// function; ZQConvertEvent is there for code that reads its own callback's
// parameters into a typed struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/superobject.h"

namespace zq {

class TObject;
class TStringList;
class TIWZQFunc;

// The first seven in the order of the member types of TZQEventField::Member.
enum class TZQEventFieldType {
  ftInteger,
  ftInt64,
  ftDouble,
  ftBoolean,
  ftString,
  ftJSon,
  ftStringArray,
  ftPixels,
  ftElementId,
  ftElementIds
};

// "integer", "64-bit integer", "number", "boolean", "text", "JSON", "array of
// texts", "pixels", "element id", "array of element ids".
const char* ZQEventFieldTypeName(TZQEventFieldType AType);

// The bounds of the narrowed row types.
inline constexpr int kZQMaxEventPixels = 1000000;
inline constexpr std::size_t kZQMaxElementIdLength = 128;
inline constexpr std::size_t kZQMaxElementIds = 10000;

// The row types (see the file comment) and the member type each gives.
struct ZQPixels {};
struct ZQElementId {};
struct ZQElementIds {};
template <class T>
struct TZQEventRowType {
  using Member = T;
  static constexpr int kNarrowed = -1;
};
template <>
struct TZQEventRowType<ZQPixels> {
  using Member = int;
  static constexpr int kNarrowed = static_cast<int>(TZQEventFieldType::ftPixels);
};
template <>
struct TZQEventRowType<ZQElementId> {
  using Member = std::string;
  static constexpr int kNarrowed = static_cast<int>(TZQEventFieldType::ftElementId);
};
template <>
struct TZQEventRowType<ZQElementIds> {
  using Member = std::vector<std::string>;
  static constexpr int kNarrowed = static_cast<int>(TZQEventFieldType::ftElementIds);
};

// One conversion per field type: true and the value set when the text fits,
// else false and the reason (the value untouched).
bool ZQConvertEventText(std::string_view AText, int& AValue, std::string& AReason);
bool ZQConvertEventText(std::string_view AText, std::int64_t& AValue, std::string& AReason);
bool ZQConvertEventText(std::string_view AText, double& AValue, std::string& AReason);
bool ZQConvertEventText(std::string_view AText, bool& AValue, std::string& AReason);
bool ZQConvertEventText(std::string_view AText, std::string& AValue, std::string& AReason);
bool ZQConvertEventText(std::string_view AText, ISuperObject& AValue, std::string& AReason);
bool ZQConvertEventText(std::string_view AText, std::vector<std::string>& AValue,
                        std::string& AReason);
// The narrowed conversions.
bool ZQConvertEventPixels(std::string_view AText, int& AValue, std::string& AReason);
bool ZQIsElementId(std::string_view AText);
bool ZQConvertEventElementId(std::string_view AText, std::string& AValue, std::string& AReason);
bool ZQConvertEventElementIds(std::string_view AText, std::vector<std::string>& AValue,
                              std::string& AReason);

// One field of event E.
template <class E>
class TZQEventField {
 public:
  using Member = std::variant<int E::*, std::int64_t E::*, double E::*, bool E::*, std::string E::*,
                              ISuperObject E::*, std::vector<std::string> E::*>;

  template <class T>
  TZQEventField(const char* AParam, const char* AScript, T E::*AMember)
      : FParam(AParam), FScript(AScript), FMember(AMember) {
    FType = static_cast<TZQEventFieldType>(FMember.index());
  }
  // A field of a narrowed row type (ZQPixels, ZQElementId, ZQElementIds).
  template <class T>
  TZQEventField(const char* AParam, const char* AScript, T E::*AMember, TZQEventFieldType AType)
      : TZQEventField(AParam, AScript, AMember) {
    FType = AType;
  }
  // The field of the row (TYPE, member): the narrowed form for the row types.
  template <class Row, class T>
  static TZQEventField Make(const char* AParam, const char* AScript, T E::*AMember) {
    if constexpr (TZQEventRowType<Row>::kNarrowed >= 0)
      return TZQEventField(AParam, AScript, AMember,
                           static_cast<TZQEventFieldType>(TZQEventRowType<Row>::kNarrowed));
    else
      return TZQEventField(AParam, AScript, AMember);
  }

  // The request parameter's name.
  const char* Param() const { return FParam; }
  // The client expression, evaluated in the event's script.
  const char* Script() const { return FScript; }
  TZQEventFieldType Type() const { return FType; }
  // Sent as JSON.stringify(expression).
  bool SendJSon() const {
    return FType == TZQEventFieldType::ftJSon || FType == TZQEventFieldType::ftStringArray ||
           FType == TZQEventFieldType::ftElementIds;
  }

  bool Convert(E& AEvent, std::string_view AText, std::string& AReason) const {
    switch (FType) {
      case TZQEventFieldType::ftPixels:
        return ZQConvertEventPixels(AText, AEvent.*std::get<int E::*>(FMember), AReason);
      case TZQEventFieldType::ftElementId:
        return ZQConvertEventElementId(AText, AEvent.*std::get<std::string E::*>(FMember), AReason);
      case TZQEventFieldType::ftElementIds:
        return ZQConvertEventElementIds(
            AText, AEvent.*std::get<std::vector<std::string> E::*>(FMember), AReason);
      default:
        return std::visit([&](auto m) { return ZQConvertEventText(AText, AEvent.*m, AReason); },
                          FMember);
    }
  }

 private:
  const char* FParam;
  const char* FScript;
  Member FMember;
  TZQEventFieldType FType;
};

template <class E>
using TZQEventFields = std::vector<TZQEventField<E>>;

template <class E>
using TZQTypedHandler = std::function<void(const E&)>;

// ---- the non-template part (events/typedevent.cpp)

// A field as the browser-parameter and logging code sees it.
struct TZQEventFieldInfo {
  const char* Param;
  const char* Script;
  bool SendJSon;
};

// Adds the fields as the function's internal browser parameters (those the
// control fills; never stored), skipping a name already declared with the
// same expression.
void ZQDeclareEventParams(TIWZQFunc* AFunc, const std::vector<TZQEventFieldInfo>& AFields);

// For events a component sends with its own script (not an event function):
// the expression that appends every field to a URL text,
// '+"&name="+encodeURIComponent(expr)' for each (JSON.stringify for JSON
// fields). Append it to a script string expression.
std::string ZQEventUrlScript(const std::vector<TZQEventFieldInfo>& AFields);

// The value of a parameter; false when the list does not hold it.
bool ZQFindEventParam(const TStringList* AParams, std::string_view AName, std::string& AValue);

// Logs a rejected event through the log hook (where=event), with the current
// thread's session and request.
void ZQLogRejectedEvent(std::string_view AEvent, std::string_view AParam, TZQEventFieldType AType,
                        const std::string* AText, std::string_view AReason);

// The message of that line (exposed for tests and other logs): a missing
// parameter when AText is null.
std::string ZQRejectedEventMessage(std::string_view AEvent, std::string_view AParam,
                                   TZQEventFieldType AType, const std::string* AText,
                                   std::string_view AReason);

// ---- conversion and binding

// Fills AEvent from the parameters. On the first field that is missing or
// does not convert, logs it and returns false (AEvent then partly filled:
// do not use it).
template <class E>
bool ZQConvertEvent(const TStringList* AParams, E& AEvent) {
  std::string text, reason;
  for (const TZQEventField<E>& f : E::Fields()) {
    if (!ZQFindEventParam(AParams, f.Param(), text)) {
      ZQLogRejectedEvent(E::kEventName, f.Param(), f.Type(), nullptr, "missing");
      return false;
    }
    if (!f.Convert(AEvent, text, reason)) {
      ZQLogRejectedEvent(E::kEventName, f.Param(), f.Type(), &text, reason);
      return false;
    }
  }
  return true;
}

template <class E>
std::vector<TZQEventFieldInfo> ZQEventFieldInfos() {
  std::vector<TZQEventFieldInfo> r;
  for (const TZQEventField<E>& f : E::Fields()) r.push_back({f.Param(), f.Script(), f.SendJSon()});
  return r;
}

// Installs the handler on the function (declared in events/typedevent.cpp
// so that this header does not need events/func.h).
void ZQSetTypedEventHandler(
    TIWZQFunc* AFunc, std::shared_ptr<const std::function<void(TObject*, TStringList*)>> AHandler);

// Declares E's fields as the function's browser parameters and makes
// AHandler its server handler (the function stays ajax or submit as it is), replacing any handler
// it had (an empty AHandler removes it). The handler gets the typed arguments, with Sender the
// function's owner.
template <class E>
void ZQSetTypedEvent(TIWZQFunc* AFunc, TZQTypedHandler<E> AHandler) {
  if (!AFunc) return;
  if (!AHandler) {
    ZQSetTypedEventHandler(AFunc, nullptr);
    return;
  }
  ZQDeclareEventParams(AFunc, ZQEventFieldInfos<E>());
  auto h = std::make_shared<const std::function<void(TObject*, TStringList*)>>(
      [handler = std::move(AHandler)](TObject* ASender, TStringList* AParams) {
        E e;
        e.Sender = ASender;
        if (ZQConvertEvent(AParams, e)) handler(e);
      });
  ZQSetTypedEventHandler(AFunc, std::move(h));
}

}  // namespace zq

// ---- the declaration macro

#define ZQ_EVENT_MEMBER_(TYPE, Name, Param, Script) ::zq::TZQEventRowType<TYPE>::Member Name{};
#define ZQ_EVENT_FIELD_(TYPE, Name, Param, Script) \
  ::zq::TZQEventField<ZQSelf>::Make<TYPE>(Param, Script, &ZQSelf::Name),

// Declares struct E with a Sender, one member per row and Fields().
#define ZQ_TYPED_EVENT(E, FIELDS) ZQ_TYPED_EVENT_EX(E, FIELDS)
// The same with further members that the server fills itself (not sent by
// the browser), written as member declarations:
//   ZQ_TYPED_EVENT_EX(TUploadEvent, ZQ_UPLOAD_FIELDS, std::uint64_t Size = 0;)
#define ZQ_TYPED_EVENT_EX(E, FIELDS, ...)                                   \
  struct E {                                                                \
    static constexpr const char* kEventName = #E;                           \
    ::zq::TObject* Sender = nullptr;                                        \
    FIELDS(ZQ_EVENT_MEMBER_)                                                \
    __VA_ARGS__                                                             \
    static const ::zq::TZQEventFields<E>& Fields() {                        \
      using ZQSelf = E;                                                     \
      static const ::zq::TZQEventFields<E> fields{FIELDS(ZQ_EVENT_FIELD_)}; \
      return fields;                                                        \
    }                                                                       \
  };
