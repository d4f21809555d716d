// Option sets handed to jQuery's ajax call and to the cookie plug-in by the
// controls that need them. They have no behaviour beyond their members: only
// members that differ from their defaults are written, event functions as raw
// script. The "converters" default is a JSON member whose values are script
// references (window.String, jQuery.parseJSON ...), written unquoted; set
// back to the default text, it is left out of the literal.
#pragma once

#include "options/jsonlist.h"
#include "options/optionrows.h"

namespace zq {

#define ZQ_AJAX_DATA_TYPE_VALUES(X)                                                          \
  X(ajdtAutomatic, "") X(ajdtXML, "xml") X(ajdtJSON, "json") X(ajdtScript, "script")         \
      X(ajdtHTML, "html") X(ajdtJSONP, "jsonp") X(ajdtText, "text")
ZQ_OPTION_ENUM(TIWZQJQAjaxDataType, ZQ_AJAX_DATA_TYPE_VALUES)

#define ZQ_AJAX_TYPE_VALUES(X) X(ajtGET, "GET") X(ajtPOST, "POST")
ZQ_OPTION_ENUM(TIWZQJQAjaxType, ZQ_AJAX_TYPE_VALUES)

// jQuery's own converters, as the default of "converters".
inline constexpr const char* kZQAjaxDefaultConverters =
    "{\"* text\": window.String, \"text html\": true, \"text json\": jQuery.parseJSON, "
    "\"text xml\": jQuery.parseXML}";

#define ZQ_AJAX_OPTION_ROWS(X)                                                                   \
  X(JSon, Accepts, "accepts", "null")                                                            \
  X(Boolean, Async, "async", true)                                                               \
  X(Func, OnBeforeSend, "beforeSend", "jqXHR, settings", kZQFixedScript)                         \
  X(Boolean, Cache, "cache", true)                                                               \
  X(Func, OnComplete, "complete", "jqXHR, textStatus", kZQFixedScript)                           \
  X(JSon, Contents, "contents", "null")                                                          \
  X(String, ContentTypeString, "contentType", "application/x-www-form-urlencoded")               \
  X(String, Context, "context", "")                                                              \
  X(Custom, Converters, "converters", JSon, kZQAjaxDefaultConverters)                            \
  X(Boolean, CrossDomain, "crossDomain", false)                                                  \
  X(JSon, Data, "data", "null")                                                                  \
  X(Func, OnDataFilter, "dataFilter", "data, type", kZQFixedScript)                              \
  X(Enum, DataType, "dataType", TIWZQJQAjaxDataType, TIWZQJQAjaxDataType::ajdtAutomatic)         \
  X(Func, OnError, "error", "jqXHR, textStatus, errorThrown", kZQFixedScript)                    \
  X(Boolean, Global, "global", true)                                                             \
  X(DynObjList, Headers, "headers")                                                              \
  X(Boolean, IfModified, "ifModified", false)                                                    \
  X(Boolean, IsLocal, "isLocal", false)                                                          \
  X(String, JSonp, "jsonp", "")                                                                  \
  X(Func, OnJSonpCallback, "jsonpCallback", "", kZQFixedScript)                                  \
  X(String, MimeType, "mimeType", "")                                                            \
  X(String, Password, "password", "")                                                            \
  X(Boolean, ProcessData, "processData", true)                                                   \
  X(String, ScriptCharset, "scriptCharset", "")                                                  \
  X(DynObjList, StatusCode, "statusCode")                                                        \
  X(Func, OnSuccess, "success", "data, textStatus, jqXHR", kZQFixedScript)                       \
  X(Integer, Timeout, "timeout", 0)                                                              \
  X(Boolean, Traditional, "traditional", false)                                                  \
  X(Enum, Type_, "type", TIWZQJQAjaxType, TIWZQJQAjaxType::ajtGET)                               \
  X(String, Url, "url", "")                                                                      \
  X(String, Username, "username", "")                                                            \
  X(Func, OnXhr, "xhr", "")                                                                      \
  X(DynObjList, XhrFields, "xhrFields")

class TIWZQJQAjaxOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQAjaxOptions, TIWZQJSon, ZQ_AJAX_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;
  // A converter is a function (or true): every value of the object that is
  // a dotted name (window.String, jQuery.parseJSON, my.conv) is kept as a
  // script reference and written unquoted, whether the text quoted it or
  // not.
  std::string GetConverters() { return GetJSonValue(kConverters); }
  void SetConverters(const std::string& AValue);
};

#define ZQ_COOKIE_OPTION_ROWS(X)      \
  X(Integer, Expires, "expires", 0)   \
  X(String, Path, "path", "")         \
  X(String, Domain, "domain", "")     \
  X(Boolean, Secure, "secure", false) \
  X(Boolean, Raw, "raw", false)

class TIWZQJQCookieOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQCookieOptions, TIWZQJSon, ZQ_COOKIE_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

}  // namespace zq
