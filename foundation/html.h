// HTML (and XML) tags and the render stream they are written to.
//
// A TIWHTMLTag has a name, attributes in the order added and contents: escaped
// text, raw markup and child tags. Attribute values and text are escaped for
// & < > " ' when rendered; raw markup is written as it is.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq {

// Escapes & < > " ' for HTML text and attribute values.
std::string HTMLEscape(std::string_view text);

// The text made fit for an XML document: every byte sequence that is not
// well-formed UTF-8 (a stray continuation byte, a truncated or overlong
// sequence, a surrogate, a value past U+10FFFF) becomes U+FFFD, and the
// characters XML 1.0 does not allow (controls other than tab, line feed and
// carriage return; U+FFFE and U+FFFF) are removed. Markup characters are
// left alone: escape them for their context as well.
std::string XMLCharsOnly(std::string_view text);
// True when XMLCharsOnly would return the text unchanged.
bool IsXMLCharsOnly(std::string_view text);

// Puts ` nonce="ANonce"` into every opening "<script" tag of the text that
// has no nonce yet. Only for markup the library composed itself (its head
// section, its page script): a text that came from the application's data is
// never given a nonce, so that a script smuggled into it does not run.
std::string AddScriptNonce(std::string_view html, std::string_view nonce);

// True for an event-handler attribute name ("onclick", "onSubmit"): "on"
// followed by letters only.
bool IsEventHandlerAttribute(std::string_view name);

// The handler texts of the tags rendered on this thread while the object
// lives. A tag never writes an event-handler attribute: `onclick="CODE"` is
// written as `data-zq-onclick="CODE"` and CODE is recorded here; the page (or
// the callback response) then defines CODE as a function in a script that
// carries the page's nonce, and the client runtime's one delegated listener
// runs the function of the attribute's text, and nothing else. Collectors
// nest: an inner one hands its texts to the outer one when it ends.
class TIWHandlerScripts {
 public:
  TIWHandlerScripts();
  ~TIWHandlerScripts();
  TIWHandlerScripts(const TIWHandlerScripts&) = delete;
  TIWHandlerScripts& operator=(const TIWHandlerScripts&) = delete;
  static TIWHandlerScripts* Current();
  void Add(std::string_view text);
  // The texts in the order first recorded, each once.
  const std::vector<std::string>& Texts() const { return texts_; }
  // Takes the texts recorded so far (emptying the list).
  std::vector<std::string> Take();

 private:
  TIWHandlerScripts* outer_;
  std::vector<std::string> texts_;
};

class TIWRenderStream {
 public:
  TIWRenderStream() = default;
  void WriteString(std::string_view s) { text_ += s; }
  void WriteLine(std::string_view s) {
    text_ += s;
    text_ += "\r\n";
  }
  TIWRenderStream& operator<<(std::string_view s) {
    text_ += s;
    return *this;
  }
  const std::string& AsString() const { return text_; }
  std::string Extract() { return std::move(text_); }
  size_t Size() const { return text_.size(); }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

class TIWHTMLTag {
 public:
  // How the tag is closed: "<br>" (none), "<a></a>" (full, the default) or
  // "<control/>" (self-closed when empty, for XML tags).
  enum class TClosingTag { ctdNone, ctdFull, ctdAuto };

  explicit TIWHTMLTag(std::string name, TClosingTag closing = TClosingTag::ctdFull);
  TIWHTMLTag(const TIWHTMLTag&) = delete;
  TIWHTMLTag& operator=(const TIWHTMLTag&) = delete;
  virtual ~TIWHTMLTag();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TClosingTag ClosingTag() const { return closing_; }
  void SetClosingTag(TClosingTag c) { closing_ = c; }

  // Attributes. A second Add... of the same name replaces the value in place.
  void AddStringParam(std::string_view name, std::string_view value);
  void AddIntegerParam(std::string_view name, long long value);
  void AddBoolParam(std::string_view name);  // attribute without a value, e.g. "disabled"
  void AddClassParam(std::string_view cls);  // appends to "class", blank-separated
  bool HasParam(std::string_view name) const;
  std::string GetParam(std::string_view name) const;  // unescaped value, empty when absent
  void RemoveParam(std::string_view name);
  size_t ParamCount() const { return params_.size(); }

  // Contents.
  void AddText(std::string_view text);     // escaped
  void AddRawText(std::string_view html);  // written as is
  TIWHTMLTag* AddTag(std::string name, TClosingTag closing = TClosingTag::ctdFull);
  TIWHTMLTag* AddTag(std::unique_ptr<TIWHTMLTag> tag);
  void ClearContents();
  bool HasContents() const { return !contents_.empty(); }
  // The child tags, in order.
  std::vector<TIWHTMLTag*> ChildTags() const;

  // Async styles ("name:value"), written joined by ";" as the "style"
  // attribute of an XML tag sent in an ajax response.
  void AddAsyncStyle(std::string_view style) { asyncStyles_.emplace_back(style); }
  const std::vector<std::string>& AsyncStyles() const { return asyncStyles_; }

  virtual void Render(TIWRenderStream& stream) const;
  std::string RenderToString() const;

 private:
  struct Param {
    std::string name, value;
    bool hasValue;
  };
  struct Content {
    enum Kind { Text, Raw, Tag } kind;
    std::string text;
    std::unique_ptr<TIWHTMLTag> tag;
  };
  std::string name_;
  TClosingTag closing_;
  std::vector<Param> params_;
  std::vector<Content> contents_;
  std::vector<std::string> asyncStyles_;
};

// An XML tag for ajax responses: closed with "/>" when it has no contents.
class TIWXMLTag : public TIWHTMLTag {
 public:
  explicit TIWXMLTag(std::string name) : TIWHTMLTag(std::move(name), TClosingTag::ctdAuto) {}
};

}  // namespace zq
