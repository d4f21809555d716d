// Input decoration options: exact literals and scripts, the edge cases of
// each set, hostile texts, a pop element freed while the box points at it.
#include "controls/decoration.h"

#include <gtest/gtest.h>

#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/servercontroller.h"
#include "host/testing.h"

namespace zq {

// A container subclass with nothing of its own beyond the class macros and the base's
// constructors; the option objects in these tests are created with one of these as owner and
// target it.
class TDecoBox : public TIWZQJSContainer {
  ZQ_CLASS(TDecoBox, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
};
ZQ_IMPLEMENT_CLASS(TDecoBox) {}

namespace {

using hosttest::THostFixture;

// Builds one host whose main form holds two boxes, "Phone" and "Help"; the expected scripts show
// each name upper-cased as its element id, so "Phone" is targeted as "#PHONE".
struct Fixture {
  TDecoBox* box = nullptr;
  TDecoBox* help = nullptr;
  // If the builder runs while host is being constructed, box and help must already be initialised;
  // their place above host guarantees that, since members are initialised in declaration order.
  // The builder captures this, so a Fixture must stay where it was built.
  THostFixture host{[this](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    box = Create<TDecoBox>(f);
    box->SetName("Phone");
    box->SetParent(f);
    help = Create<TDecoBox>(f);
    help->SetName("Help");
    help->SetParent(f);
    return f;
  }};
  // Registers a callback named "Probe" that runs AFn, then fires it, so setters that only send
  // script while a callback is underway can be seen in the returned Scripts.
  hosttest::TCallbackResult InCallback(const std::function<void()>& AFn) {
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    return host.Callback("Probe");
  }
};

// Creates one option object for owner under the property name prop and holds it in Owned<T> for
// the rest of the test.
template <class T>
Owned<T> Make(TPersistent* owner, const char* prop) {
  return Owned<T>(TIWZQJSon::CreateSingle<T>(owner, prop));
}

TEST(DecorationMask, WithAndWithoutDefinitions) {
  Fixture fx;
  // A new mask option starts active.
  auto m = Make<TIWZQJQMaskOptions>(fx.box, "MaskOptions");
  EXPECT_TRUE(m->GetActive());
  m->SetMask("99/99");
  // With an empty target the box's own id is used, and the mask's slash is written as \/ inside
  // the string.
  EXPECT_EQ(m->GetScript(""), "$(\"#PHONE\").mask(\"99\\/99\",{});");
  m->GetDefinitions()->Add("9", Variant(std::string("0-9")));
  m->GetDefinitions()->Add("x", Variant(std::string("")));  // no value: no line
  // The definition's value is wrapped in brackets as a character class, so "0-9" becomes "[0-9]".
  EXPECT_EQ(m->GetDefinitionsJS(), "$.mask.definitions['9']=\"[0-9]\";");
  m->SetPlaceHolder(" ");
  // A target that is not empty is used as written. The definitions come before the mask call, and
  // PlaceHolder is the one option written into the literal.
  EXPECT_EQ(m->GetScript("$el"), "$.mask.definitions['9']=\"[0-9]\";$el.mask(\"99\\/99\",{placeholder:\" \"});");
  // The definitions are never part of the literal; Enable, Active and Mask neither.
  EXPECT_EQ(m->GetJSonText(), "{placeholder:\" \"}");
  // In debug mode statements are joined with CR LF, and the literal is spread over lines with one
  // space of indent.
  fx.host.Controller().JavaScriptDebug = true;
  EXPECT_EQ(m->GetScript("$el"),
            "$.mask.definitions['9']=\"[0-9]\";\r\n$el.mask(\"99\\/99\",{\r\n placeholder: \" \"\r\n});");
  fx.host.Controller().JavaScriptDebug = false;
}

TEST(DecorationMask, HostileMaskAndDefinitionStayInsideTheirStrings) {
  Fixture fx;
  auto m = Make<TIWZQJQMaskOptions>(fx.box, "MaskOptions");
  m->SetMask("9\");alert(1)</script>");
  m->GetDefinitions()->Add("'];x('", Variant(std::string("a\"]</script>")));
  EXPECT_EQ(m->GetScript(""),
            "$.mask.definitions['\\'];x(\\'']=\"[a\\\"]\\u003c\\/script>]\";"
            "$(\"#PHONE\").mask(\"9\\\");alert(1)\\u003c\\/script>\",{});");
}

TEST(DecorationMask, ActiveDuringACallbackOnly) {
  Fixture fx;
  auto m = Make<TIWZQJQMaskOptions>(fx.box, "MaskOptions");
  m->SetMask("99");
  m->SetActive(false);  // outside a callback: stored only
  EXPECT_FALSE(m->GetActive());
  // Inside a callback the same setter also sends one script: unmask for false, and the full mask
  // call for true.
  auto r = fx.InCallback([&] { m->SetActive(false); });
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "$(\"#PHONE\").unmask();");
  r = fx.InCallback([&] { m->SetActive(true); });
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "$(\"#PHONE\").mask(\"99\",{});");
}

TEST(DecorationFormat, EnableIsNeverWritten) {
  Fixture fx;
  auto f = Make<TIWZQJQFormatOptions>(fx.box, "FormatOptions");
  // Enable is set, yet the literal stays empty.
  f->SetEnable(true);
  EXPECT_EQ(f->GetJSonText(), "{}");
  f->SetType_(TIWZQJQFormatType::ftPhoneNumber);
  f->SetPrecision(2);
  f->SetAllowNegative(false);
  // The literal's order is precision, allow_negative, type, not the order the setters ran in;
  // ftPhoneNumber is written as "phone-number".
  EXPECT_EQ(f->GetScript(""), "$(\"#PHONE\").format({precision:2,allow_negative:false,type:\"phone-number\"});");
}

TEST(DecorationWatermark, DefaultsWriteAnEmptyObjectAndTextIsEscaped) {
  Fixture fx;
  // Built directly with the box as owner, not through Make.
  TIWZQJQWatermarkOptions w(fx.box);
  w.Text = "Your notes \"here\" </script>";
  // With every option at its default the literal is {}; the text is the first argument, escaped as
  // in the mask test.
  EXPECT_EQ(w.GetScript(""), "$(\"#PHONE\").watermark(\"Your notes \\\"here\\\" \\u003c\\/script>\",{});");
  w.UseNative = false;
  w.Color = "#123456";
  w.ClassName = "wm";
  w.HideBeforeUnload = false;
  // Only the four options changed from their defaults are written.
  EXPECT_EQ(w.GetScript("$x"),
            "$x.watermark(\"Your notes \\\"here\\\" \\u003c\\/script>\","
            "{hideBeforeUnload:false,useNative:false,color:\"#123456\",className:\"wm\"});");
  // These two are static and act on every watermark of the page, so they take no target.
  EXPECT_EQ(TIWZQJQWatermarkOptions::jsShowAll(), "$.watermark.ShowAll();");
  EXPECT_EQ(TIWZQJQWatermarkOptions::jsHideAll(), "$.watermark.HideAll();");
  // A copy with no owner; Assign brings over the changed Color and UseNative, and Color counts as
  // stored on the copy.
  TIWZQJQWatermarkOptions copy;
  copy.Assign(&w);
  EXPECT_EQ(copy.Color, "#123456");
  EXPECT_FALSE(copy.UseNative);
  EXPECT_TRUE(IsStoredProp(&copy, "Color"));
  EXPECT_FALSE(IsStoredProp(&w, "Color") && w.Color == "#aaa");
}

TEST(DecorationWatermark, ActiveOutsideACallbackOnlyStores) {
  Fixture fx;
  TIWZQJQWatermarkOptions w(fx.box);
  // Outside a callback SetActive(false) only stores the flag, as with the mask.
  w.SetActive(false);
  EXPECT_FALSE(w.GetActive());
  auto r = fx.InCallback([&] { w.SetActive(false); });
  ASSERT_EQ(r.Scripts.size(), 1u);
  // Inside a callback the watermark has its own pair of calls, WatermarkUnactivate and
  // WatermarkActivate, in place of unmask and mask.
  EXPECT_EQ(r.Scripts[0], "$(\"#PHONE\").WatermarkUnactivate();");
  r = fx.InCallback([&] { w.SetActive(true); });
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "$(\"#PHONE\").WatermarkActivate();");
}

TEST(DecorationClearButton, PictureIconUrlAndScripts) {
  Fixture fx;
  auto b = Make<TIWZQJQClearButtonOptions>(fx.box, "ClearButton");
  // onClear always carries its fixed script: the server hears of the change.
  EXPECT_EQ(b->GetScript(), "$(\"#PHONE\").inputClearBtn({onClear:function (input){AddChangedControl(\"PHONE\");}});");
  // The picture's name is the box's id with "_ClearBtn" appended.
  EXPECT_EQ(b->GetPicture()->Name, "PHONE_ClearBtn");
  b->GetPicture()->Source = "/img/clear.png";
  b->SetShowButton(true);  // server side only
  // Setting Source adds iconurl after onClear, with its slashes escaped; ShowButton leaves the
  // script as it was.
  EXPECT_EQ(b->GetScript(), "$(\"#PHONE\").inputClearBtn({onClear:function (input){AddChangedControl(\"PHONE\");},"
            "iconurl:\"\\/img\\/clear.png\"});");
  TIWZQClearButtonPicture other;
  other.Source = "x.png";
  b->SetPicture(&other);
  EXPECT_EQ(b->GetPicture()->Source, "x.png");
  // Each of these three calls its method only when the element exists and the plug-in has stored
  // its inputMethods data on it, so a call made before the plug-in is set up does nothing.
  EXPECT_EQ(b->jsShowClearButton(true),
            "var $el = $(\"#PHONE\");if (($el.length) && ($el.data(\"inputMethods\"))) "
            "{ $el.data(\"inputMethods\").showbutton(true); }");
  EXPECT_EQ(b->jsHideButton(),
            "var $el = $(\"#PHONE\");if (($el.length) && ($el.data(\"inputMethods\"))) "
            "{ $el.data(\"inputMethods\").hidebutton(); }");
  EXPECT_EQ(b->jsAdjustPosition(),
            "var $el = $(\"#PHONE\");if (($el.length) && ($el.data(\"inputMethods\"))) "
            "{ $el.data(\"inputMethods\").adjustPosition(); }");
  bool after = false;
  // GetFixedScript returns only the body of the onClear handler and sets after to true.
  EXPECT_EQ(b->GetFixedScript(b->GetOnClear(), after), "AddChangedControl(\"PHONE\");");
  EXPECT_TRUE(after);
}

TEST(DecorationPopupBox, WithoutAndWithAPopElementWhichMayBeFreed) {
  Fixture fx;
  auto p = Make<TIWZQJQPopupBoxOptions>(fx.box, "PopupBox");
  // With no pop element, popboxElem is an empty string; control names the box the options belong
  // to.
  EXPECT_EQ(p->GetJSonText(), "{popboxElem:\"\",control:\"PHONE\"}");
  p->SetPopElement(fx.help);
  p->SetPopBoxWidth(300);
  // Once set, popboxWidth is written between popboxElem and control.
  EXPECT_EQ(p->GetJSonText(), "{popboxElem:\"#HELP\",popboxWidth:300,control:\"PHONE\"}");
  EXPECT_FALSE(p->GetEnable());  // not designing: left as it was
  // The pop element of the same form is freed: the box forgets it.
  Free(fx.help);
  fx.help = nullptr;
  EXPECT_EQ(p->GetPopElement(), nullptr);
  // Only popboxElem changes; the width set earlier stays in the literal.
  EXPECT_EQ(p->GetJSonText(), "{popboxElem:\"\",popboxWidth:300,control:\"PHONE\"}");
  std::vector<std::string> links{"a.js"};
  // Called twice on a list that started with one file, the list ends with two entries, so the
  // second call adds no duplicate.
  TIWZQJQPopupBoxOptions::AddValidateJSFiles(links);
  TIWZQJQPopupBoxOptions::AddValidateJSFiles(links);
  EXPECT_EQ(links.size(), 2u);
}

TEST(DecorationBootstrapIcon, ClassText) {
  TIWZQBootstrapIcon i;
  EXPECT_EQ(i.GetCssClass(), "");
  // The class text is "bs-icon", then "bs-icon-white" when White is set, then the icon name.
  i.SetIcon("glass");
  i.SetWhite(true);
  EXPECT_EQ(i.GetCssClass(), "bs-icon bs-icon-white glass");
  i.SetWhite(false);
  EXPECT_EQ(i.GetCssClass(), "bs-icon glass");
  // Reset clears both the icon and White, so the text is empty again.
  i.Reset();
  EXPECT_EQ(i.GetCssClass(), "");
  EXPECT_FALSE(i.GetWhite());
}

// The row census, with the library started (its event function classes registered).
TEST(DecorationRows, CensusHolds) {
  // The fixture is built only so the host and library are started before the check runs.
  Fixture fx;
  EXPECT_NO_THROW(ZQCheckOptionClasses());
}

}  // namespace
}  // namespace zq
