/*
 * Builds HTML and XML markup and cleans text for it. TIWHTMLTag::Render walks a tree of tags, each
 * owning its child tags through its contents list. It escapes values and text with HTMLEscape and
 * writes the result to a TIWRenderStream. While rendering, handler attributes of non-XML tags
 * become data attributes, and their texts go to the thread's innermost TIWHandlerScripts. These
 * collectors form a chain through a thread-local pointer that each constructor pushes and each
 * destructor pops. AddScriptNonce works separately on finished markup.
 */
#include "foundation/html.h"

#include <cctype>

namespace zq {

// Tests each '<' in turn. A match must spell "<script" in any case followed by a blank or '>', so
// "<scripts>" or a "<script" at the very end is copied unchanged. An empty nonce returns the text
// as it is.
std::string AddScriptNonce(std::string_view html, std::string_view nonce) {
  if (nonce.empty()) return std::string(html);
  std::string r;
  r.reserve(html.size() + 64);
  size_t pos = 0;
  for (;;) {
    size_t at = html.find('<', pos);
    if (at == std::string_view::npos) break;
    auto lower = [&](size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(html[i]))); };
    bool tag = at + 7 <= html.size();
    for (size_t i = 0; tag && i < 7; ++i) tag = lower(at + i) == "<script"[i];
    tag = tag && at + 7 < html.size() &&
          (html[at + 7] == ' ' || html[at + 7] == '>' || html[at + 7] == '\t' || html[at + 7] == '\r' || html[at + 7] == '\n');
    if (!tag) {
      r.append(html.substr(pos, at + 1 - pos));
      pos = at + 1;
      continue;
    }
    // The nonce goes after the first seven characters unless the lowercased tag already holds "
    // nonce=". Example: "<SCRIPT src=a.js>" becomes "<SCRIPT nonce="N" src=a.js>". pos stops on
    // the '>', so the next append copies it. A tag with no '>' ends the scan, and the rest is
    // copied unchanged.
    size_t close = html.find('>', at);
    if (close == std::string_view::npos) break;
    std::string open(html.substr(at, close - at));
    std::string low = open;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.append(html.substr(pos, at - pos));
    r += open.substr(0, 7);
    if (low.find(" nonce=") == std::string::npos) r += " nonce=\"" + HTMLEscape(nonce) + "\"";
    r += open.substr(7);
    pos = close;
  }
  r.append(html.substr(pos));
  return r;
}

// Needs at least one character after "on", so "on" alone is false. "on-click" and "on1" are also
// false, because every later character must be a letter.
bool IsEventHandlerAttribute(std::string_view name) {
  if (name.size() < 3 || (name[0] != 'o' && name[0] != 'O') || (name[1] != 'n' && name[1] != 'N')) return false;
  for (char c : name.substr(2))
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

namespace {
thread_local TIWHandlerScripts* tHandlerScripts = nullptr;
}

TIWHandlerScripts::TIWHandlerScripts() : outer_(tHandlerScripts) { tHandlerScripts = this; }

// Restores outer_ as current, then passes each text to outer_, whose Add drops texts it already
// has. The thread's collectors must therefore end in reverse order of creation, as scoped objects
// do.
TIWHandlerScripts::~TIWHandlerScripts() {
  tHandlerScripts = outer_;
  if (outer_)
    for (const std::string& t : texts_) outer_->Add(t);
}

TIWHandlerScripts* TIWHandlerScripts::Current() { return tHandlerScripts; }

// Linear search keeps first-recorded order and stores each text once.
void TIWHandlerScripts::Add(std::string_view text) {
  for (const std::string& t : texts_)
    if (t == text) return;
  texts_.emplace_back(text);
}

// The swap hands the strings over and leaves texts_ empty for later Adds.
std::vector<std::string> TIWHandlerScripts::Take() {
  std::vector<std::string> r;
  r.swap(texts_);
  return r;
}

// Each of the five markup characters becomes an entity, and every other byte, UTF-8 included, is
// copied. The reserve allows an eighth more for the longer entities.
std::string HTMLEscape(std::string_view text) {
  std::string r;
  r.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '\'':
        r += "&#39;";
        break;
      default:
        r.push_back(c);
    }
  }
  return r;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code point,
// or 0 when the bytes there are not one.
size_t Utf8Sequence(std::string_view text, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below min 0x800, so it is rejected. ED A0 80 decodes to
  // U+D800, a surrogate, and is rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsXMLChar(char32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return cp != 0xFFFE && cp != 0xFFFF;
}

// The position of the first byte XMLCharsOnly has to change.
size_t FirstNonXML(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const size_t len = Utf8Sequence(text, i, cp);
    if (len == 0 || !IsXMLChar(cp)) return i;
    i += len;
  }
  return i;
}

}  // namespace

bool IsXMLCharsOnly(std::string_view text) {
  return FirstNonXML(text) == text.size();
}

std::string XMLCharsOnly(std::string_view text) {
  // Text that needs no change is copied once and returned. Otherwise the clean prefix is kept and
  // the rest is rebuilt.
  size_t i = FirstNonXML(text);
  std::string r(text.substr(0, i));
  if (i == text.size()) return r;
  r.reserve(text.size() + 8);
  while (i < text.size()) {
    char32_t cp;
    const size_t len = Utf8Sequence(text, i, cp);
    // Each rejected byte gets its own replacement, and the scan advances one byte. So a truncated
    // E2 82 gives two U+FFFD, because 82 alone is no lead byte.
    if (len == 0) {
      r += "\xEF\xBF\xBD";  // U+FFFD for the one byte that starts no sequence
      ++i;
      continue;
    }
    // A well-formed character XML forbids, such as U+0001, is dropped with no replacement.
    if (IsXMLChar(cp)) r.append(text.substr(i, len));
    i += len;
  }
  return r;
}

TIWHTMLTag::TIWHTMLTag(std::string name, TClosingTag closing)
    : name_(std::move(name)), closing_(closing) {}

TIWHTMLTag::~TIWHTMLTag() = default;

// A repeated name keeps its position and takes the new value, turning a bare flag back into a
// valued attribute.
void TIWHTMLTag::AddStringParam(std::string_view name, std::string_view value) {
  for (auto& p : params_)
    if (p.name == name) {
      p.value = std::string(value);
      p.hasValue = true;
      return;
    }
  params_.push_back({std::string(name), std::string(value), true});
}

void TIWHTMLTag::AddIntegerParam(std::string_view name, long long value) {
  AddStringParam(name, std::to_string(value));
}

void TIWHTMLTag::AddBoolParam(std::string_view name) {
  for (auto& p : params_)
    if (p.name == name) {
      p.hasValue = false;
      p.value.clear();
      return;
    }
  params_.push_back({std::string(name), std::string(), false});
}

void TIWHTMLTag::AddClassParam(std::string_view cls) {
  if (cls.empty()) return;
  std::string cur = GetParam("class");
  AddStringParam("class", cur.empty() ? std::string(cls) : cur + " " + std::string(cls));
}

bool TIWHTMLTag::HasParam(std::string_view name) const {
  for (const auto& p : params_)
    if (p.name == name) return true;
  return false;
}

// A bare flag and an absent name both read as empty; HasParam tells them apart.
std::string TIWHTMLTag::GetParam(std::string_view name) const {
  for (const auto& p : params_)
    if (p.name == name) return p.value;
  return {};
}

void TIWHTMLTag::RemoveParam(std::string_view name) {
  for (auto it = params_.begin(); it != params_.end(); ++it)
    if (it->name == name) {
      params_.erase(it);
      return;
    }
}

void TIWHTMLTag::AddText(std::string_view text) {
  contents_.push_back({Content::Text, std::string(text), nullptr});
}

void TIWHTMLTag::AddRawText(std::string_view html) {
  contents_.push_back({Content::Raw, std::string(html), nullptr});
}

TIWHTMLTag* TIWHTMLTag::AddTag(std::string name, TClosingTag closing) {
  return AddTag(std::make_unique<TIWHTMLTag>(std::move(name), closing));
}

// The tag takes ownership. The returned pointer stays valid until ClearContents or this tag's
// destruction. A null pointer adds nothing.
TIWHTMLTag* TIWHTMLTag::AddTag(std::unique_ptr<TIWHTMLTag> tag) {
  TIWHTMLTag* raw = tag.get();
  if (!raw) return nullptr;
  contents_.push_back({Content::Tag, std::string(), std::move(tag)});
  return raw;
}

void TIWHTMLTag::ClearContents() {
  contents_.clear();
}

std::vector<TIWHTMLTag*> TIWHTMLTag::ChildTags() const {
  std::vector<TIWHTMLTag*> r;
  for (const auto& c : contents_)
    if (c.kind == Content::Tag) r.push_back(c.tag.get());
  return r;
}

void TIWHTMLTag::Render(TIWRenderStream& stream) const {
  if (name_.empty()) {  // a tag without a name writes only its contents
    for (const auto& c : contents_) {
      if (c.kind == Content::Tag)
        c.tag->Render(stream);
      else
        stream.WriteString(c.kind == Content::Text ? HTMLEscape(c.text) : c.text);
    }
    return;
  }
  std::string open = "<" + name_;
  for (const auto& p : params_) {
    // XML (ctdAuto) tags keep handler attributes as they are. Example: onClick="go()" is written
    // as data-zq-onclick="go()", and go() is recorded in the current collector, if the thread has
    // one.
    if (closing_ != TClosingTag::ctdAuto && IsEventHandlerAttribute(p.name)) {
      // No inline handlers (see TIWHandlerScripts).
      std::string event = p.name.substr(2);
      for (char& c : event) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      open += " data-zq-on" + event + "=\"" + HTMLEscape(p.value) + "\"";
      if (TIWHandlerScripts* h = TIWHandlerScripts::Current()) h->Add(p.value);
      continue;
    }
    open += " " + p.name;
    if (p.hasValue) open += "=\"" + HTMLEscape(p.value) + "\"";
  }
  // Written after all attributes as one style attribute: "left:1px" and "top:2px" give
  // style="left:1px;top:2px".
  if (!asyncStyles_.empty()) {
    std::string style;
    for (const auto& s : asyncStyles_) {
      if (!style.empty()) style += ";";
      style += s;
    }
    open += " style=\"" + HTMLEscape(style) + "\"";
  }
  // Only ctdAuto self-closes, and only with no contents; async styles do not count as contents.
  if (closing_ == TClosingTag::ctdAuto && contents_.empty()) {
    stream.WriteString(open + "/>");
    return;
  }
  stream.WriteString(open + ">");
  // A ctdNone tag writes its opening tag only, whatever contents it holds.
  if (closing_ == TClosingTag::ctdNone) return;
  for (const auto& c : contents_) {
    if (c.kind == Content::Tag)
      c.tag->Render(stream);
    else
      stream.WriteString(c.kind == Content::Text ? HTMLEscape(c.text) : c.text);
  }
  stream.WriteString("</" + name_ + ">");
}

std::string TIWHTMLTag::RenderToString() const {
  TIWRenderStream s;
  Render(s);
  return s.Extract();
}

}  // namespace zq
