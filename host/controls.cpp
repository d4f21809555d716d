/*
 * Gives the control classes their published properties, converts colour texts to colour numbers
 * and colour numbers to CSS, and builds the script that registers event handler texts. It also
 * implements the base component and control classes. Non-visual components register with the
 * container that owns them, and visual controls join the child list of their Parent. A container
 * renders each child through its form and moves the resulting tags into its own tag. A control's
 * tag gets an id, class, style, hint, tabindex and the allowed extra attributes, with its position
 * taken from Align, Anchors or the parent's flow layout.
 */
#include "host/controls.h"

#include <algorithm>
#include <cctype>

#include "foundation/asciicase.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/properties.h"
#include "host/application.h"
#include "host/context.h"
#include "foundation/html.h"
#include "host/http.h"
#include "host/security.h"

namespace zq {

// Each block lists the properties a class exposes under a string name through c.Prop, given either
// as a field or as a getter and setter pair.
ZQ_IMPLEMENT_CLASS(TIWBaseHTML40Component) {
  c.Prop("Css", &TIWBaseHTML40Component::Css);
  c.Prop("Visible", &TIWBaseHTML40Component::GetVisible, &TIWBaseHTML40Component::SetVisible);
}
ZQ_IMPLEMENT_CLASS(TIWComponent) {}
ZQ_IMPLEMENT_CLASS(TIWFont) {
  c.Prop("Enabled", &TIWFont::Enabled);
  c.Prop("Color", &TIWFont::Color);
  c.Prop("Size", &TIWFont::Size);
  c.Prop("FontName", &TIWFont::FontName);
}
ZQ_IMPLEMENT_CLASS(TIWBaseControl) {
  c.Prop("Left", &TIWBaseControl::Left);
  c.Prop("Top", &TIWBaseControl::Top);
  c.Prop("Width", &TIWBaseControl::Width);
  c.Prop("Height", &TIWBaseControl::Height);
  c.Prop("ZIndex", &TIWBaseControl::ZIndex);
  c.Prop("TabOrder", &TIWBaseControl::TabOrder);
  c.Prop("Hint", &TIWBaseControl::Hint);
  c.Prop("Enabled", &TIWBaseControl::Enabled);
}
ZQ_IMPLEMENT_CLASS(TIWCustomRegion) { c.Prop("Color", &TIWCustomRegion::Color); }
ZQ_IMPLEMENT_CLASS(TIWRegion) {}
ZQ_IMPLEMENT_CLASS(TIWFrame) {}
ZQ_IMPLEMENT_CLASS(TIWAppForm) { c.Prop("Title", &TIWAppForm::Title); }
ZQ_IMPLEMENT_CLASS(TIWLabel) { c.Prop("Caption", &TIWLabel::GetCaption, &TIWLabel::SetCaption); }
ZQ_IMPLEMENT_CLASS(TIWButton) {
  c.Prop("Caption", &TIWButton::GetCaption, &TIWButton::SetCaption);
  c.Prop("OnClick", &TIWButton::OnClick);
  c.Prop("OnAsyncClick", &TIWButton::OnAsyncClick);
}
ZQ_IMPLEMENT_CLASS(TIWEdit) {
  c.Prop("Text", &TIWEdit::GetText, &TIWEdit::SetText);
  c.Prop("MaxLength", &TIWEdit::MaxLength);
  c.Prop("OnChange", &TIWEdit::OnChange);
}

namespace {

struct NamedColor {
  const char* name;
  int rgb;  // 0xRRGGBB
};
const NamedColor kColors[] = {
    {"black", 0x000000}, {"maroon", 0x800000}, {"green", 0x008000}, {"olive", 0x808000},
    {"navy", 0x000080},  {"purple", 0x800080}, {"teal", 0x008080},  {"gray", 0x808080},
    {"silver", 0xC0C0C0}, {"red", 0xFF0000},   {"lime", 0x00FF00},  {"yellow", 0xFFFF00},
    {"blue", 0x0000FF},  {"fuchsia", 0xFF00FF}, {"aqua", 0x00FFFF}, {"white", 0xFFFFFF},
    {"orange", 0xFFA500}, {"grey", 0x808080},
};

// Swaps the lowest and highest bytes, so it turns 0xRRGGBB into the stored order and back again:
// 0xFF8000 becomes 0x0080FF, and applying it twice restores the input.
int RGBToColor(int rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// Indexed by the TIWCursor value, so the order here must follow that enumeration; "pointer"
// appears at two positions.
const char* const kCursorCSS[] = {"auto",      "crosshair", "default",   "pointer",  "move",      "e-resize",
                                  "ne-resize", "nw-resize", "n-resize",  "se-resize", "sw-resize", "s-resize",
                                  "w-resize",  "text",      "wait",      "pointer",  "help"};

}  // namespace

// Only spaces are trimmed, not tabs. Worked example: "#FF0000" is lowered to "#ff0000", which
// parses to 0xFF0000 and returns 0x0000FF. "clRed" loses its "cl" and matches "red". A "#" text
// without exactly six digits, a bad digit or an unknown name all give clNone.
int StringToIWColor(std::string_view text) {
  std::string t = LowerAscii(text);
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return clNone;
  if (t[0] == '#' && t.size() == 7) {
    int v = 0;
    for (size_t i = 1; i < 7; ++i) {
      char c = t[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return clNone;
      v = v * 16 + d;
    }
    return RGBToColor(v);
  }
  if (t.rfind("cl", 0) == 0 && t != "clnone") t = t.substr(2);
  for (const auto& nc : kColors)
    if (t == nc.name) return RGBToColor(nc.rgb);
  return clNone;
}

// Each text serves both as the key, quoted by JSString, and as the body of its function(event)
// wrapper; the entries are joined with a comma and CR LF. An empty list gives an empty string, so
// no call is written at all.
std::string ZQHandlerTableScript(const std::vector<std::string>& ATexts) {
  if (ATexts.empty()) return {};
  std::string r = "ZQAddHandlers({";
  bool first = true;
  for (const std::string& text : ATexts) {
    // The code stays as it is; only a "</" or "<!--" that would end or
    // change the script element is written with an escape, which means the
    // same inside a string, a regular expression or a comment.
    std::string code;
    for (size_t i = 0; i < text.size(); ++i) {
      code += text[i];
      // "</" becomes "<\/" and "<!" becomes "<\!". Inside JavaScript source these escapes mean the
      // same characters, but the HTML parser no longer sees them as the end of the script element.
      if (text[i] == '<' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '!')) code += '\\';
    }
    r += first ? "\r\n" : ",\r\n";
    first = false;
    r += JSString(text) + ":function(event){\r\n" + code + "\r\n}";
  }
  return r + "});";
}

std::string IWColorToCSS(int color) {
  // clNone and negative numbers give an empty string, and callers test for that to leave the CSS
  // property out. The number is cut to 24 bits and its bytes are swapped back, so 0x0000FF becomes
  // "#ff0000".
  if (color == clNone || color < 0) return {};
  int rgb = RGBToColor(color & 0xFFFFFF);
  return Format("#%0.6x", rgb);
}

// ---------------------------------------------------------------- interfaces

bool IIWInputControl::IsForThisControl(std::string_view AName) const {
  // An exact, case-sensitive match against any of the names the control reports.
  for (const auto& n : GetInputControlNames())
    if (n == AName) return true;
  return false;
}

// By default the field name is ignored and every value goes to SetValue.
void IIWInputControl::SetValueByName(const std::string&, const std::string& AValue) { SetValue(AValue); }
// By default uploaded files are ignored.
void IIWInputControl::SetFileValue(const THTTPFile&) {}

IIWBaseContainer::~IIWBaseContainer() = default;

void IIWBaseContainer::IWAddComponent(TComponent* AComponent) {
  // Null components and components already listed are ignored, so each appears once.
  if (AComponent && std::find(components_.begin(), components_.end(), AComponent) == components_.end())
    components_.push_back(AComponent);
}

void IIWBaseContainer::IWRemoveComponent(TComponent* AComponent) {
  // Removes every occurrence; removing an absent component does nothing.
  components_.erase(std::remove(components_.begin(), components_.end(), AComponent), components_.end());
}

void IIWBaseContainer::AddControl(TIWBaseControl* c) {
  if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
}

void IIWBaseContainer::RemoveControl(TIWBaseControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

TIWContainerContext* IIWBaseContainer::InitContainerContext(TIWPageContext40* page) {
  // The dynamic_cast gives null when this container is not also an HTML component. Any earlier
  // context is destroyed.
  containerContext_ = std::make_unique<TIWContainerContext>(dynamic_cast<TIWBaseHTML40Component*>(this), page);
  return containerContext_.get();
}

void IIWBaseContainer::SetContainerContext(std::unique_ptr<TIWContainerContext> ctx) {
  containerContext_ = std::move(ctx);
}

void IIWBaseContainer::ResetContainerContext() { containerContext_.reset(); }

// Renders all listed controls first, then the non-visual components. Does nothing when the page
// has no form. With a target tag, each rendered tag is moved out of the context into that tag, so
// afterwards Tag() is null for those children. Without a target tag, the rendered tags stay in the
// context.
void IIWBaseContainer::RenderComponents(TIWContainerContext& AContext, TIWPageContext40& APage, TIWHTMLTag* ATag) {
  TIWAppForm* form = APage.Form();
  if (!form) return;
  // Iterates over a copy, so that a render that adds or removes children does not invalidate the
  // loop.
  for (TIWBaseControl* child : std::vector<TIWBaseControl*>(controls_)) {
    bool visible = child->GetVisible();
    // Invisible children are skipped unless RenderInvisibleControls is set; in that case they are
    // rendered but hidden.
    if (!visible && !RenderInvisibleControls) continue;
    TIWHTMLTag* tag = form->RenderComponent(child, AContext);
    // The hidden rule is put in front of the existing style text, so the control's own rules
    // follow it.
    if (tag && !visible) tag->AddStringParam("style", "visibility: hidden; " + tag->GetParam("style"));
    if (ATag) {
      if (auto owned = AContext.TakeTag(child)) ATag->AddTag(std::move(owned));
    }
  }
  for (TComponent* comp : std::vector<TComponent*>(components_)) {
    auto* html = dynamic_cast<TIWBaseHTML40Component*>(comp);
    // Skips anything that is not an HTML component, and skips visual controls, which the first
    // loop has already rendered.
    if (!html || dynamic_cast<TIWBaseControl*>(comp)) continue;
    form->RenderComponent(html, AContext);
    if (ATag) {
      if (auto owned = AContext.TakeTag(html)) ATag->AddTag(std::move(owned));
    }
  }
}

void IIWBaseContainer::DoPostRenderProcessing(TIWHTMLTag*, TIWCompContext&, TComponent*) {}

// ---------------------------------------------------------------- TIWBaseHTML40Component

TIWBaseHTML40Component::TIWBaseHTML40Component(TComponent* AOwner) : TComponent(AOwner) {}
TIWBaseHTML40Component::~TIWBaseHTML40Component() = default;

void TIWBaseHTML40Component::AfterConstruction() {
  TComponent::AfterConstruction();
  // InitControl runs only after the base construction is complete, so Owner() is already
  // available.
  InitControl();
}

void TIWBaseHTML40Component::BeforeDestruction() {
  // Dispose runs before the base teardown, while the container registration is still valid.
  Dispose(true);
  TComponent::BeforeDestruction();
}

// The id is the upper-cased name: "Button1" gives "BUTTON1".
std::string TIWBaseHTML40Component::HTMLName() const { return UpperAscii(GetName()); }

TIWAppForm* TIWBaseHTML40Component::OwnerForm() const {
  // The walk starts at this component itself, so a form returns itself.
  for (TComponent* o = const_cast<TIWBaseHTML40Component*>(this); o; o = o->Owner())
    if (auto* f = dynamic_cast<TIWAppForm*>(o)) return f;
  return nullptr;
}

TIWApplication* TIWBaseHTML40Component::WebApplication() const {
  // Falls back to the thread's application when there is no owning form or the form has no
  // application.
  if (TIWAppForm* f = OwnerForm())
    if (f->Application()) return f->Application();
  return gGetWebApplicationThreadVar();
}

void TIWBaseHTML40Component::SetVisible(bool v) {
  // Setting the current value again does not invalidate.
  if (v == visible_) return;
  visible_ = v;
  Invalidate();
}

std::unique_ptr<TIWHTMLTag> TIWBaseHTML40Component::RenderHTML(TIWCompContext&) { return nullptr; }
void TIWBaseHTML40Component::RenderScripts(TIWCompContext&) {}

std::unique_ptr<TIWHTMLTag> TIWBaseHTML40Component::RenderMarkupLanguageTag(TIWCompContext& AContext) {
  auto tag = RenderHTML(AContext);
  // A null result from RenderHTML means the component writes no tag.
  if (!tag) return nullptr;
  if (!tag->HasParam("id")) tag->AddStringParam("id", HTMLName());
  tag->AddClassParam(RenderCSSClass(AContext));
  std::string style = RenderStyle(AContext);
  // Style is appended to the existing style text without a separator, so each piece must end in
  // ";".
  if (!style.empty()) tag->AddStringParam("style", tag->GetParam("style") + style);
  return tag;
}

std::string TIWBaseHTML40Component::RenderCSSClass(TIWCompContext&) { return Css; }
std::string TIWBaseHTML40Component::RenderStyle(TIWCompContext&) { return {}; }
std::unique_ptr<TIWHTMLTag> TIWBaseHTML40Component::RenderAsync(TIWCompContext&) { return nullptr; }

std::unique_ptr<TIWHTMLTag> TIWBaseHTML40Component::RenderAsyncComponent(TIWCompContext& AContext) {
  return RenderAsync(AContext);
}

void TIWBaseHTML40Component::InitControl() {
  if (dynamic_cast<TIWBaseControl*>(this)) return;  // visual controls are placed by their Parent
  // A non-visual component registers with its owner only when that owner is a container; placedIn_
  // remembers that container for Dispose.
  if (auto* c = dynamic_cast<IIWBaseContainer*>(Owner())) {
    c->IWAddComponent(this);
    placedIn_ = c;
  }
}

void TIWBaseHTML40Component::Dispose(bool) {
  // placedIn_ is cleared, so a second Dispose does nothing.
  if (placedIn_) {
    placedIn_->IWRemoveComponent(this);
    placedIn_ = nullptr;
  }
}

// ---------------------------------------------------------------- font, borders

std::string TIWFont::RenderCSS() const {
  // A disabled font adds no CSS. With Size 10, bold, underline and strike-out set, the result is
  // "font-size:10pt;font-weight:bold;text-decoration:underline line-through;". A size of zero or
  // less and an empty name are left out.
  if (!Enabled) return {};
  std::string r;
  if (!FontName.empty()) r += "font-family:" + FontName + ";";
  if (Size > 0) r += Format("font-size:%dpt;", Size);
  std::string color = IWColorToCSS(Color);
  if (!color.empty()) r += "color:" + color + ";";
  if (Style & fsBold) r += "font-weight:bold;";
  if (Style & fsItalic) r += "font-style:italic;";
  if (Style & (fsUnderline | fsStrikeOut))
    r += std::string("text-decoration:") + ((Style & fsUnderline) ? "underline" : "") +
         ((Style & fsUnderline) && (Style & fsStrikeOut) ? " " : "") + ((Style & fsStrikeOut) ? "line-through" : "") +
         ";";
  return r;
}

void TIWFont::Assign(const TPersistent* Source) {
  // Copies only from another TIWFont; any other source goes to the base Assign.
  if (auto* f = dynamic_cast<const TIWFont*>(Source)) {
    Enabled = f->Enabled;
    Color = f->Color;
    Size = f->Size;
    Style = f->Style;
    FontName = f->FontName;
    return;
  }
  TPersistent::Assign(Source);
}

void TIWContainerBorderOptions::InitForRender(int backgroundColor, bool horzScrollBar, bool vertScrollBar) {
  // Must be called before CreateFrameTag, which reads these three values.
  background_ = backgroundColor;
  horz_ = horzScrollBar;
  vert_ = vertScrollBar;
}

std::unique_ptr<TIWHTMLTag> TIWContainerBorderOptions::CreateFrameTag(TIWPageContext40*) const {
  // Indexed by the TIWBorderStyle value, so the order here must follow that enumeration.
  static const char* const kStyles[] = {"none", "solid", "dotted", "dashed", "double", "inset", "outset"};
  auto tag = std::make_unique<TIWHTMLTag>("div");
  std::string s;
  // A border is written only for a style other than none with a positive width; otherwise the
  // border is explicitly turned off.
  if (Style != TIWBorderStyle::bsNone && BorderWidth > 0) {
    s += Format("border-style:%s;border-width:%dpx;", kStyles[static_cast<int>(Style)], BorderWidth);
    std::string c = IWColorToCSS(Color);
    if (!c.empty()) s += "border-color:" + c + ";";
  } else {
    s += "border-style:none;";
  }
  std::string bg = IWColorToCSS(background_);
  if (!bg.empty()) s += "background-color:" + bg + ";";
  // A scroll bar that is switched on gives "auto"; one that is off gives "hidden", which clips the
  // content.
  s += std::string("overflow-x:") + (horz_ ? "auto" : "hidden") + ";";
  s += std::string("overflow-y:") + (vert_ ? "auto" : "hidden") + ";";
  tag->AddStringParam("style", s);
  return tag;
}

// ---------------------------------------------------------------- TIWBaseControl

TIWBaseControl::TIWBaseControl(TComponent* AOwner) : TIWBaseHTML40Component(AOwner) {}

TIWBaseControl::~TIWBaseControl() {
  // Detaching in the destructor keeps the parent's child list from holding a pointer to this
  // control after it is gone.
  if (parent_) dynamic_cast<IIWBaseContainer*>(parent_)->RemoveControl(this);
}

void TIWBaseControl::Initialize() {
  TIWBaseHTML40Component::Initialize();
  // The font comes from the virtual CreateFont, so a subclass can supply its own kind; reset
  // replaces any font made earlier.
  font_.reset(CreateFont());
}

void TIWBaseControl::BeforeDestruction() {
  // Children placed in this container but owned elsewhere lose their parent.
  if (auto* self = dynamic_cast<IIWBaseContainer*>(this))
    for (TIWBaseControl* c : std::vector<TIWBaseControl*>(self->ControlList())) c->SetParent(nullptr);
  // The children are detached first, then this control leaves its own parent.
  SetParent(nullptr);
  TIWBaseHTML40Component::BeforeDestruction();
}

TIWFont* TIWBaseControl::CreateFont() { return Create<TIWFont>(); }

// Every check runs before anything changes, so a throw leaves the old parent in place. Example: if
// B's parent is A, then A.SetParent(B) walks up B, A, finds itself and throws. On success the
// control moves to the end of the new parent's list, and that order drives docking.
void TIWBaseControl::SetParent(TIWBaseControl* AParent) {
  if (AParent == parent_) return;
  IIWBaseContainer* to = nullptr;
  if (AParent) {
    to = dynamic_cast<IIWBaseContainer*>(AParent);
    if (!to) throw EInvalidCast(Format("Control \"%s\" cannot be the parent of \"%s\"", AParent->GetName(), GetName()));
    for (TIWBaseControl* p = AParent; p; p = p->Parent())
      if (p == this) throw EInvalidCast(Format("Control \"%s\" cannot be its own parent", GetName()));
  }
  if (parent_) dynamic_cast<IIWBaseContainer*>(parent_)->RemoveControl(this);
  parent_ = AParent;
  if (to) to->AddControl(this);
}

TIWAppForm* TIWBaseControl::ParentForm() const {
  // Returns the first form on the Parent chain, counting this control itself.
  for (const TIWBaseControl* c = this; c; c = c->Parent())
    if (auto* f = dynamic_cast<const TIWAppForm*>(c)) return const_cast<TIWAppForm*>(f);
  return nullptr;
}

void TIWBaseControl::SetBounds(int l, int t, int w, int h) {
  Left = l;
  Top = t;
  Width = w;
  Height = h;
  // Invalidates once, after all four values are set.
  Invalidate();
}

std::string TIWBaseControl::RenderCSSClass(TIWCompContext&) { return Css; }

// The two out flags are only ever set to true, never cleared, so callers must start them at false.
// Example: in a child list holding a top dock 30 high, a left dock 100 wide, this client control,
// and then a bottom dock 20 high, the result is "left:100px;right:0px;top:30px;bottom:20px;".
std::string TIWBaseControl::EdgeCSS(bool& AWidthSet, bool& AHeightSet) const {
  const auto* box = dynamic_cast<const IIWBaseContainer*>(parent_);
  if (Align != TIWAlign::alNone && box) {
    // The room the controls docked before this one (in the parent's order)
    // took: top and bottom first, then left and right, as the host docks.
    int top = 0, bottom = 0, left = 0, right = 0;
    // Counts only visible docks listed before this control, which is what stacks top and bottom
    // docks in list order.
    for (const TIWBaseControl* c : box->ControlList()) {
      if (c == this) break;
      if (!c->GetVisible()) continue;
      switch (c->Align) {
        case TIWAlign::alTop: top += c->Height; break;
        case TIWAlign::alBottom: bottom += c->Height; break;
        case TIWAlign::alLeft: left += c->Width; break;
        case TIWAlign::alRight: right += c->Width; break;
        default: break;
      }
    }
    // Left and right docks sit between every top and bottom dock.
    if (Align == TIWAlign::alLeft || Align == TIWAlign::alRight || Align == TIWAlign::alClient) {
      // Unlike the first loop, this one counts every other visible top and bottom dock, whether it
      // comes before or after this control.
      top = bottom = 0;
      for (const TIWBaseControl* c : box->ControlList()) {
        if (!c->GetVisible() || c == this) continue;
        if (c->Align == TIWAlign::alTop) top += c->Height;
        if (c->Align == TIWAlign::alBottom) bottom += c->Height;
      }
    }
    if (Align == TIWAlign::alClient) {
      left = right = 0;
      for (const TIWBaseControl* c : box->ControlList()) {
        if (!c->GetVisible() || c == this) continue;
        if (c->Align == TIWAlign::alLeft) left += c->Width;
        if (c->Align == TIWAlign::alRight) right += c->Width;
      }
    }
    switch (Align) {
      case TIWAlign::alTop:
        AWidthSet = true;
        return Format("position:absolute;left:0px;right:0px;top:%dpx;", top);
      case TIWAlign::alBottom:
        AWidthSet = true;
        return Format("position:absolute;left:0px;right:0px;bottom:%dpx;", bottom);
      case TIWAlign::alLeft:
        AHeightSet = true;
        return Format("position:absolute;left:%dpx;top:%dpx;bottom:%dpx;", left, top, bottom);
      case TIWAlign::alRight:
        AHeightSet = true;
        return Format("position:absolute;right:%dpx;top:%dpx;bottom:%dpx;", right, top, bottom);
      case TIWAlign::alClient:
        AWidthSet = AHeightSet = true;
        return Format("position:absolute;left:%dpx;right:%dpx;top:%dpx;bottom:%dpx;", left, right,
                      top, bottom);
      default:
        break;
    }
  }
  // The default anchors, or having no parent, give an empty result, and the caller then writes
  // plain left and top values.
  if (Anchors == (akLeft | akTop) || !parent_) return {};
  // Distances to the parent's right and bottom edges, from the bounds.
  std::string s = "position:absolute;";
  const bool l = Anchors & akLeft, r = Anchors & akRight, t = Anchors & akTop, b = Anchors & akBottom;
  // Example: parent width 400, Left 10, Width 100 and left plus right anchors give
  // "left:10px;right:290px;" and set the width flag, so no width is written. A right anchor alone
  // gives only "right:290px;", and the width is still written.
  if (l || !r) s += Format("left:%dpx;", Left);
  if (r) s += Format("right:%dpx;", parent_->Width - Left - Width);
  if (t || !b) s += Format("top:%dpx;", Top);
  if (b) s += Format("bottom:%dpx;", parent_->Height - Top - Height);
  AWidthSet = l && r;
  AHeightSet = t && b;
  return s;
}

bool TIWBaseControl::GetShowHint() const {
  // With ParentShowHint set, the setting comes from the parent, and so on up the chain; a control
  // without a parent uses its own value.
  if (ParentShowHint && parent_) return parent_->GetShowHint();
  return showHint_;
}

void TIWBaseControl::SetShowHint(bool AValue) {
  // Setting the value explicitly stops the control from inheriting it.
  showHint_ = AValue;
  ParentShowHint = false;
}

namespace {

// An attribute name an application may add: letters, digits, "-", "_", ":",
// ".", starting with a letter; never an event handler.
bool IsExtraParamName(const std::string& AName) {
  // Allows up to 64 characters, the first of which must be a letter.
  if (AName.empty() || AName.size() > 64 || !std::isalpha(static_cast<unsigned char>(AName[0])))
    return false;
  for (char c : AName)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != ':' && c != '.')
      return false;
  // Rejects any name that starts with "on" in any letter case, such as "onclick" or "OnLoad", and
  // also names like "open".
  return !(AName.size() >= 2 && std::tolower(static_cast<unsigned char>(AName[0])) == 'o' &&
           std::tolower(static_cast<unsigned char>(AName[1])) == 'n');
}

}  // namespace

std::unique_ptr<TIWHTMLTag> TIWBaseControl::RenderMarkupLanguageTag(TIWCompContext& AContext) {
  // OnCreate fires once, on the first render, before the tag is built.
  if (!created_) {
    created_ = true;
    if (OnCreate) OnCreate(this);
  }
  auto tag = TIWBaseHTML40Component::RenderMarkupLanguageTag(AContext);
  if (!tag) return tag;
  // With hints off, the title is removed even if RenderHTML set one. With hints on, Hint is added
  // only when the tag has no title yet.
  if (!GetShowHint()) {
    tag->RemoveParam("title");
  } else if (!Hint.empty() && !tag->HasParam("title")) {
    tag->AddStringParam("title", Hint);
  }
  // A control that is not a tab stop always gets tabindex -1, whatever RenderHTML wrote.
  if (!TabStop) {
    tag->RemoveParam("tabindex");
    tag->AddStringParam("tabindex", "-1");
  }
  for (const auto& [name, value] : ExtraTagParams) {
    // Names are written in lower case. Names already on the tag, and the reserved id, style, class
    // and name, are skipped, so an extra attribute can never override what the control rendered.
    const std::string lower = LowerAscii(name);
    if (!IsExtraParamName(name) || tag->HasParam(lower) || lower == "id" || lower == "style" ||
        lower == "class" || lower == "name")
      continue;
    tag->AddStringParam(lower, value);
  }
  // OnHTMLTag runs last, so it sees the finished tag and can still change it.
  if (OnHTMLTag) OnHTMLTag(*this, *tag);
  return tag;
}

bool TIWBaseControl::IsInFlow() const {
  // Whether this control sits in a parent container whose flow layout is active.
  const auto* box = dynamic_cast<const IIWBaseContainer*>(parent_);
  return box && box->Flow.Active();
}

std::string TIWBaseControl::RenderStyle(TIWCompContext& AContext) {
  std::string s;
  const auto& o = StyleRenderOptions;
  // A child of a flowing container takes its place in the flow (host/flow.h).
  const bool inFlow = IsInFlow();
  const auto* self = dynamic_cast<const IIWBaseContainer*>(this);
  // `flows` means this control is itself a flowing container, while `inFlow` means its parent is
  // one.
  const bool flows = self && self->Flow.Active();
  bool widthSet = false, heightSet = false;
  if (o.RenderAbsolute && o.RenderPosition) {
    // In a flow the edge and dock CSS is not computed; the browser places the control.
    if (inFlow) {
      s += "position:relative;";
    } else {
      std::string edges = EdgeCSS(widthSet, heightSet);
      s += edges.empty() ? Format("position:absolute;left:%dpx;top:%dpx;", Left, Top) : edges;
    }
  }
  if (o.RenderSize) {
    if (Width > 0 && !widthSet)
      s += Format(inFlow || flows ? "width:%dpx;max-width:100%%;" : "width:%dpx;", Width);
    // A flowing container grows with its children.
    if (Height > 0 && !heightSet) s += Format(flows ? "min-height:%dpx;" : "height:%dpx;", Height);
  }
  if (o.RenderZIndex && ZIndex != 0) s += Format("z-index:%d;", ZIndex);
  if (o.RenderFont && font_) s += font_->RenderCSS();
  // The cursor CSS comes from kCursorCSS, indexed by the cursor value.
  if (Cursor != TIWCursor::crAuto) s += std::string("cursor:") + kCursorCSS[static_cast<int>(Cursor)] + ";";
  if (flows) {
    s += ZQFlowContainerCSS(self->Flow);
    // A form uses "SubmitForm" as the id in its flow rule; any other control uses its HTML name.
    const std::string id = dynamic_cast<const TIWAppForm*>(this) ? std::string("SubmitForm") : HTMLName();
    const std::string rule = ZQFlowStackRule(id, self->Flow);
    TIWPageContext40* page = AContext.PageContext();
    // The rule is added only if the page's styles do not already contain it, so each rule is
    // written once per page.
    if (!rule.empty() && page && page->GetStyles().find(rule) == std::string::npos) page->AddStyle(rule);
  }
  return s;
}

// Each set bit in removeMask, indexed by TIWAsyncCommonProperty, leaves that property out; for
// example, a mask with the acpVisible bit set writes no "visible" attribute.
void TIWBaseControl::RenderAsyncCommonProperties(TIWHTMLTag& ATag, unsigned removeMask) const {
  // In a flow the browser places the control: no left and top.
  if (IsInFlow()) removeMask |= (1u << acpLeft) | (1u << acpTop);
  auto on = [&](TIWAsyncCommonProperty p) { return (removeMask & (1u << p)) == 0; };
  // Visibility and enabled state are sent as the strings "true" and "false", while position and
  // size are sent as async style entries.
  if (on(acpVisible)) ATag.AddStringParam("visible", GetVisible() ? "true" : "false");
  if (on(acpEnabled)) ATag.AddStringParam("enabled", Enabled ? "true" : "false");
  if (on(acpLeft)) ATag.AddAsyncStyle(Format("left:%dpx", Left));
  if (on(acpTop)) ATag.AddAsyncStyle(Format("top:%dpx", Top));
  if (on(acpWidth)) ATag.AddAsyncStyle(Format("width:%dpx", Width));
  if (on(acpHeight)) ATag.AddAsyncStyle(Format("height:%dpx", Height));
  if (on(acpZIndex)) ATag.AddAsyncStyle(Format("z-index:%d", ZIndex));
}

}  // namespace zq
