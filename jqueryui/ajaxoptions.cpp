/*
 * Storing the converters option first writes the text as a JSON value. Then every string in the
 * "converters" object that reads as a dotted script name is rewritten through TSuperObject::Create
 * with its flag set. The option classes themselves get only their macro-generated implementations.
 */
#include "jqueryui/ajaxoptions.h"

#include <utility>
#include <vector>

#include "foundation/superobject.h"

namespace zq {

namespace {

// "name" or "name.name..." with script identifier characters.
bool IsDottedName(std::string_view s) {
  // Dots separate segments. A segment starts with a letter, '_' or '$', and later characters may
  // also be digits. Example: "jQuery.parseJSON" passes, while "", "a..b", "a." and "1a" fail.
  bool start = true;
  for (char ch : s) {
    bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '$';
    bool digit = ch >= '0' && ch <= '9';
    if (ch == '.') {
      if (start) return false;
      start = true;
    } else if (letter || (digit && !start)) {
      start = false;
    } else {
      return false;
    }
  }
  return !start;
}

}  // namespace

void TIWZQJQAjaxOptions::SetConverters(const std::string& AValue) {
  SetJSonValue(kConverters, AValue);
  ISuperObject doc = Document();
  // Without a document, an object root or an object "converters" member, there is nothing to
  // rewrite.
  TSuperTableString* tab = doc ? doc->AsObject() : nullptr;
  ISuperObject node = tab ? tab->GetO("converters") : ISuperObject();
  TSuperTableString* conv = node ? node->AsObject() : nullptr;
  if (!conv) return;
  // Matches are collected first and written after ForEach, so the table is not changed while it is
  // being walked.
  std::vector<std::pair<std::string, std::string>> refs;
  conv->ForEach([&](const std::string& name, const ISuperObject& v) {
    // Non-string values such as true, and strings that are not dotted names, stay as they are.
    if (v && v->GetDataType() == stString && IsDottedName(v->AsString())) refs.emplace_back(name, v->AsString());
    return true;
  });
  for (auto& [name, text] : refs) conv->PutO(name, TSuperObject::Create(text, true));
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQAjaxOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQCookieOptions) {}

}  // namespace zq
