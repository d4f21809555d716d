// The host's standard control properties: docking (Align) and anchors as
// CSS offsets, the hint as title (ShowHint / ParentShowHint), TabStop, extra
// tag attributes (escaped, no event handlers), OnHTMLTag, OnCreate, and the
// edit's Editable / NonEditableAsLabel, which the server enforces.
#include <gtest/gtest.h>

#include <string>

#include "foundation/html.h"
#include "host/context.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

// Creates a T owned by AForm, then names it and sets its visual parent. Ownership and parent are
// separate, so AParent may be the form itself or a region inside it.
template <class T>
T* Place(TIWAppForm* AForm, TIWBaseControl* AParent, const char* AName) {
  auto* c = Create<T>(AForm);
  c->SetName(AName);
  c->SetParent(AParent);
  return c;
}

// The 400x300 region gets six docked labels and two anchored ones. For a docked label only the
// height (top or bottom) or the width (left or right) of its bounds counts; its left and top are
// replaced by offsets from the edges.
TIWAppForm* DockForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("DockForm");
  auto* box = Place<TIWRegion>(f, f, "Box");
  box->SetBounds(0, 0, 400, 300);
  auto* top = Place<TIWLabel>(f, box, "LblTop");
  top->SetBounds(5, 5, 50, 30);
  top->Align = TIWAlign::alTop;
  auto* left = Place<TIWLabel>(f, box, "LblLeft");
  left->SetBounds(5, 5, 80, 20);
  left->Align = TIWAlign::alLeft;
  auto* client = Place<TIWLabel>(f, box, "LblClient");
  // A client dock has no bounds of its own: it fills what the other docks leave.
  client->Align = TIWAlign::alClient;
  auto* bottom = Place<TIWLabel>(f, box, "LblBottom");
  bottom->SetBounds(5, 5, 50, 25);
  bottom->Align = TIWAlign::alBottom;
  auto* right = Place<TIWLabel>(f, box, "LblRight");
  right->SetBounds(5, 5, 60, 20);
  right->Align = TIWAlign::alRight;
  // Added after the bottom and right docks, this top dock still stacks under LblTop. So top docks
  // sit at 0 and 30, and left, right and client start at 30 + 12 = 42.
  auto* top2 = Place<TIWLabel>(f, box, "LblTop2");
  top2->SetBounds(0, 0, 10, 12);
  top2->Align = TIWAlign::alTop;
  // Anchored: stretches with the parent's width, keeps to its bottom.
  auto* stretch = Place<TIWLabel>(f, box, "LblStretch");
  stretch->SetBounds(10, 250, 300, 20);
  // Worked from the 400x300 parent: right = 400 - (10 + 300) = 90, and bottom = 300 - (250 + 20) =
  // 30. With left and right both anchored, no width is written, so the label stretches.
  stretch->Anchors = akLeft | akRight | akBottom;
  auto* corner = Place<TIWLabel>(f, box, "LblCorner");
  corner->SetBounds(350, 270, 40, 20);
  // Only right and bottom are anchored, so width and height stay. right = 400 - (350 + 40) = 10,
  // and bottom = 300 - (270 + 20) = 10.
  corner->Anchors = akRight | akBottom;
  return f;
}

// This needs the style attribute to follow the id attribute directly; a tag with a title in
// between is not found. Adding 7 skips the text style=" itself. A missing id returns a marker
// string, so a failed EXPECT_EQ still prints something readable.
std::string StyleOf(const std::string& APage, const std::string& AId) {
  const size_t at = APage.find("id=\"" + AId + "\" style=\"");
  if (at == std::string::npos) return "(no " + AId + ")";
  const size_t b = APage.find("style=\"", at) + 7;
  return APage.substr(b, APage.find('"', b) - b);
}

TEST(HostControlProperties, AlignDocksToTheEdgesInOrder) {
  THostFixture host(DockForm);
  const std::string& page = host.FirstPage().Body();
  EXPECT_EQ(StyleOf(page, "LBLTOP"), "position:absolute;left:0px;right:0px;top:0px;height:30px;font-size:10pt;");
  // The second top dock sits below the first.
  EXPECT_EQ(StyleOf(page, "LBLTOP2"), "position:absolute;left:0px;right:0px;top:30px;height:12px;font-size:10pt;");
  EXPECT_EQ(StyleOf(page, "LBLBOTTOM"), "position:absolute;left:0px;right:0px;bottom:0px;height:25px;font-size:10pt;");
  // Left and right docks lie between every top and bottom dock.
  EXPECT_EQ(StyleOf(page, "LBLLEFT"), "position:absolute;left:0px;top:42px;bottom:25px;width:80px;font-size:10pt;");
  EXPECT_EQ(StyleOf(page, "LBLRIGHT"), "position:absolute;right:0px;top:42px;bottom:25px;width:60px;font-size:10pt;");
  // The client takes what remains.
  EXPECT_EQ(StyleOf(page, "LBLCLIENT"), "position:absolute;left:80px;right:60px;top:42px;bottom:25px;font-size:10pt;");
  EXPECT_EQ(StyleOf(page, "LBLSTRETCH"), "position:absolute;left:10px;right:90px;bottom:30px;height:20px;font-size:10pt;");
  EXPECT_EQ(StyleOf(page, "LBLCORNER"), "position:absolute;right:10px;bottom:10px;width:40px;height:20px;font-size:10pt;");
}

// The region hides hints and has one of its own. One button leaves ShowHint unset and so inherits
// the hidden state; the other sets it and has a hint with markup. The label carries a hint,
// TabStop off, a mixed list of extra attributes and a tag hook.
TIWAppForm* PropsForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("PropsForm");
  auto* box = Place<TIWRegion>(f, f, "HintBox");
  // Turning ShowHint off hides the region's own hint. It also hides the hint of any child that
  // does not set ShowHint itself, as BtnInherits shows.
  box->SetShowHint(false);
  box->Hint = "region hint";
  auto* inherits = Place<TIWButton>(f, box, "BtnInherits");
  inherits->Hint = "not shown";
  auto* own = Place<TIWButton>(f, box, "BtnOwn");
  own->Hint = "shown <b>\"here\"</b>";
  own->SetShowHint(true);
  auto* label = Place<TIWLabel>(f, f, "LblHint");
  label->Hint = "label hint";
  // TabStop off renders as tabindex="-1".
  label->TabStop = false;
  // Of these seven pairs, only data-role (escaped) and aria-label reach the tag. On-handler names
  // in any letter case, a name with a space, and style and id, which the host writes itself, are
  // all dropped.
  label->ExtraTagParams = {{"data-role", "x\"><script>alert(1)</script>"},
                           {"aria-label", "Greeting"},
                           {"onclick", "steal()"},
                           {"OnMouseOver", "steal()"},
                           {"bad name", "1"},
                           {"style", "display:none"},
                           {"id", "OTHER"}};
  // The hook runs after the extra attributes are added, so its attribute comes last in the tag.
  // HTMLName is the upper-case id.
  label->OnHTMLTag = [](TIWBaseControl& c, TIWHTMLTag& tag) {
    tag.AddStringParam("data-from-hook", c.HTMLName());
  };
  return f;
}

TEST(HostControlProperties, HintTabStopExtraParamsAndTheTagHook) {
  THostFixture host(PropsForm);
  const std::string& page = host.FirstPage().Body();
  EXPECT_EQ(page.find("region hint"), std::string::npos);
  EXPECT_EQ(page.find("not shown"), std::string::npos);  // from the parent's ShowHint
  EXPECT_NE(page.find("title=\"shown &lt;b&gt;&quot;here&quot;&lt;/b&gt;\""), std::string::npos);
  // Attribute order is id, title, style, tabindex, the extra attributes, then the hook's. A label
  // with no bounds gets left and top 0 and no width or height.
  EXPECT_NE(page.find("<span id=\"LBLHINT\" title=\"label hint\" style=\"position:absolute;"
                      "left:0px;top:0px;font-size:10pt;\" tabindex=\"-1\" "
                      "data-role=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\" "
                      "aria-label=\"Greeting\" data-from-hook=\"LBLHINT\">"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("steal()"), std::string::npos);
  EXPECT_EQ(page.find("OTHER"), std::string::npos);
  EXPECT_EQ(page.find("display:none"), std::string::npos);
  EXPECT_EQ(page.find("bad name"), std::string::npos);
}

TEST(HostControlProperties, OnCreateFiresOnceBeforeTheFirstRender) {
  int fired = 0;
  std::string parentAtCreate;
  // The form factory is a lambda here, so the counter and the captured parent name can be checked
  // after requests. Both outlive the fixture, because they are declared before it in the same
  // scope.
  THostFixture host([&](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("CreateForm");
    auto* l = Place<TIWLabel>(f, f, "LblCreate");
    // The caption set here shows in the first page, so OnCreate runs before rendering. At that
    // point the parent is already the form.
    l->OnCreate = TNotifyEvent(l, [&, l](TObject*) {
      ++fired;
      parentAtCreate = l->Parent() ? l->Parent()->GetName() : "";
      l->SetCaption("made in OnCreate");
    });
    return f;
  });
  EXPECT_NE(host.FirstPage().Body().find("made in OnCreate"), std::string::npos);
  // A second page request leaves the count at one: OnCreate does not run again.
  EXPECT_EQ(host.Get("/").Code(), 200);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(parentAtCreate, "CreateForm");
}

// Five edits cover a read-only edit, a disabled one, one shown as a label, a password shown as a
// label, and an open one. The button's empty async handler only gives a callback a target to post
// the fields to.
TIWAppForm* EditForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("EditForm");
  auto* ro = Place<TIWEdit>(f, f, "EdReadOnly");
  ro->SetText("fixed");
  ro->Editable = false;
  auto* off = Place<TIWEdit>(f, f, "EdDisabled");
  off->SetText("off");
  off->Enabled = false;
  auto* shown = Place<TIWEdit>(f, f, "EdAsLabel");
  shown->SetText("a <label> & text");
  shown->Editable = false;
  shown->NonEditableAsLabel = true;
  auto* secret = Place<TIWEdit>(f, f, "EdSecret");
  secret->SetText("hunter2");
  // A password edit shown as a label must not put its text anywhere in the page.
  secret->PasswordPrompt = true;
  secret->Editable = false;
  secret->NonEditableAsLabel = true;
  auto* open = Place<TIWEdit>(f, f, "EdOpen");
  open->SetText("old");
  auto* go = Place<TIWButton>(f, f, "BtnEdits");
  go->OnAsyncClick = TNotifyEvent(go, [](TObject*) {});
  return f;
}

TEST(HostControlProperties, NonEditableEditsRenderReadOnlyOrAsLabelAndTakeNoPostedValue) {
  THostFixture host(EditForm);
  const std::string& page = host.FirstPage().Body();
  // A read-only edit still has a name, so a browser posts it; the callback below shows the server
  // ignores that value.
  EXPECT_NE(page.find("id=\"EDREADONLY\" name=\"EDREADONLY\" value=\"fixed\" readonly "),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<span id=\"EDASLABEL\" style=\""), std::string::npos);
  EXPECT_NE(page.find(">a &lt;label&gt; &amp; text</span>"), std::string::npos);
  EXPECT_EQ(page.find("hunter2"), std::string::npos);
  // Shown as a label, the edit is a span with no name, so it is not a form field.
  EXPECT_EQ(page.find("name=\"EDASLABEL\""), std::string::npos);
  // A client posts values for every edit: only the editable one takes its value.
  auto r = host.Callback("BTNEDITS.DoOnAsyncClick", {{"EDREADONLY", "hacked"},
                                                     {"EDDISABLED", "hacked"},
                                                     {"EDASLABEL", "hacked"},
                                                     {"EDSECRET", "hacked"},
                                                     {"EDOPEN", "new"}});
  EXPECT_EQ(r.Code, 200);
  auto* form = host.Session().GetActiveForm();
  // Looks controls up by the names given at creation, not by the upper-case HTML ids the page and
  // the posted fields use.
  auto text = [&](const char* n) { return dynamic_cast<TIWEdit*>(form->FindComponent(n))->GetText(); };
  // Read-only, disabled and label-shown edits, including the password one, keep their server-side
  // text; only EdOpen takes the posted value.
  EXPECT_EQ(text("EdReadOnly"), "fixed");
  EXPECT_EQ(text("EdDisabled"), "off");
  EXPECT_EQ(text("EdAsLabel"), "a <label> & text");
  EXPECT_EQ(text("EdSecret"), "hunter2");
  EXPECT_EQ(text("EdOpen"), "new");
}

}  // namespace
}  // namespace zq
