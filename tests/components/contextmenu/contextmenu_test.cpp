/*
 * Tests a context-menu component: the JSON of its options and items given to the jQuery
 * contextMenu plug-in, the selectors it gathers from bound controls, the scripts it writes, and
 * how it drops freed controls. Each test runs in a THostFixture whose builder creates MainForm,
 * the menu MENU1 and the panels PANEL1 and PANEL2. AddItem adds captioned items, and ItemsJSon
 * parses the written items back for checks. InCallback runs an action inside a registered probe
 * callback and returns the scripts the host queued there. Scripts written outside a callback come
 * from GetRenderScript and the js* methods.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/contextmenu/contextmenu.h"
#include "events/func.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/region.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/log.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

// A control that gives the menu selectors of its own parts.
class TPartsControl : public TIWLabel, public IIWZQJQContextMenuGridIntf {
  // A label that also implements the menu's grid interface, so the menu can ask it for selectors
  // of its parts rather than its own id.
  ZQ_CLASS(TPartsControl, TIWLabel)
 public:
  using TIWLabel::TIWLabel;
  void GetContextMenuSelectors(std::vector<std::string>& ASelectors) override {
    // Both selectors are appended on every call; the menu must not repeat them when it renders
    // more than once.
    ASelectors.push_back("#GRID1 tr");
    ASelectors.push_back("#GRID1 td.cell");
  }
};
ZQ_IMPLEMENT_CLASS(TPartsControl) {}

size_t CountOf(const std::string& AText, const std::string& APart) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count; for example,
  // "aa" in "aaa" gives 2.
  for (size_t p = AText.find(APart); p != std::string::npos; p = AText.find(APart, p + 1)) ++n;
  return n;
}

// The form MainForm with the menu MENU1 and two panels PANEL1 and PANEL2.
class ContextMenu : public ::testing::Test {
 protected:
  ContextMenu()
      : host([this](TIWApplication& app) {
          auto* f = Create<TIWAppForm>(&app);
          f->SetName("MainForm");
          menu = Create<TIWZQJQContextMenu>(f);
          menu->SetName("MENU1");
          panel1 = Create<TIWZQJSContainer>(f);
          panel1->SetName("PANEL1");
          // The panels get the form as parent, so they render with the page; the menu is owned by
          // the form but has no parent.
          panel1->SetParent(f);
          panel2 = Create<TIWZQJSContainer>(f);
          panel2->SetName("PANEL2");
          panel2->SetParent(f);
          return f;
        }) {}

  TIWZQJQContextMenuItems* Items() { return menu->GetJQContextMenuOptions()->GetItems(); }
  // Adds an item to the given list, top-level or sub-items, and sets its caption.
  TIWZQJQContextMenuItem* AddItem(TIWZQJQContextMenuItems* AItems, const std::string& ACaption) {
    TIWZQJQContextMenuItem* item = AItems->Add();
    item->SetCaption(ACaption);
    return item;
  }
  // The JSON of the items, parsed back (entries keyed by unique name).
  ISuperObject ItemsJSon() {
    ISuperObject o = SO(Items()->GetJSonText());
    // A failed parse marks the test failed but still returns the null result, so callers may stop
    // with ASSERT.
    EXPECT_TRUE(o && SOIsObject(o)) << Items()->GetJSonText();
    return o;
  }
  std::vector<std::string> InCallback(std::function<void()> action) {
    // The action is called inside the probe callback, so changes made there are queued as scripts
    // rather than written into the JSON.
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { action(); });
    auto r = host.Callback("Probe");
    // A non-200 answer prints the host's error text.
    EXPECT_EQ(r.Code, 200) << r.Error;
    return r.Scripts;
  }
  static std::string Joined(const std::vector<std::string>& AScripts) {
    // Joins the scripts with a line break after each, so the tests can search across all of them.
    std::string s;
    for (const auto& x : AScripts) s += x + "\n";
    return s;
  }

  TIWZQJQContextMenu* menu = nullptr;
  TIWZQJSContainer* panel1 = nullptr;
  TIWZQJSContainer* panel2 = nullptr;
  THostFixture host;
};

TEST_F(ContextMenu, OptionsWriteOnlyChangedMembersAndTheItems) {
  TIWZQJQContextMenuOptions* o = menu->GetJQContextMenuOptions();
  // Only the callback, which always marks the menu changed first.
  EXPECT_EQ(o->GetJSon()->AsJSon(false, true, false),
            "{callback:function (key, opt){AddChangedControl(\"MENU1\");}}");
  o->SetTrigger(TIWZQJQContextMenuTrigger::jqcmtLeft);
  o->SetDelay(300);
  o->GetAnimation()->SetDuration(100);
  o->SetBuildOnDemand(true);  // server side only
  o->SetUITheme(true);
  AddItem(Items(), "Open");
  ISuperObject json = o->GetJSon();
  EXPECT_EQ(json->GetS("trigger"), "left");
  EXPECT_EQ(json->GetI("delay"), 300);
  EXPECT_EQ(json->GetO("animation")->GetI("duration"), 100);
  EXPECT_TRUE(json->GetB("uiTheme"));
  EXPECT_FALSE(json->AsObject()->Exists("BuildOnDemand"));
  // Untouched members such as zIndex are not written.
  EXPECT_FALSE(json->AsObject()->Exists("zIndex"));
  ASSERT_TRUE(json->AsObject()->Exists("items"));
  // The items inside the options are exactly the text the item list writes on its own.
  EXPECT_EQ(json->GetO("items")->AsJSon(false, true, true), Items()->GetJSonText());
}

TEST_F(ContextMenu, ItemsKeepTheirOrderNestingAndUniqueNames) {
  TIWZQJQContextMenuItem* open = AddItem(Items(), "Open");
  AddItem(open->GetSubItems(), "In tab");
  TIWZQJQContextMenuItem* deep = AddItem(open->GetSubItems(), "In window");
  AddItem(deep->GetSubItems(), "Left");
  // The separator still takes an index, so Quit becomes MENU1_2.
  Items()->Add()->SetSeparator(true);
  AddItem(Items(), "Quit")->SetAccessKey("q");

  // Unique names are the menu name followed by each index on the path; for example, the second
  // sub-item of the first item is MENU1_0_1.
  EXPECT_EQ(open->GetUniqueName(), "MENU1_0");
  EXPECT_EQ(deep->GetUniqueName(), "MENU1_0_1");
  EXPECT_EQ(deep->GetSubItems()->Items(0)->GetUniqueName(), "MENU1_0_1_0");

  const std::string text = Items()->GetJSonText();
  // Entries in item order (the plug-in shows them in key order).
  const size_t a = text.find("\"MENU1_0\":"), b = text.find("\"MENU1_1\":"),
               c = text.find("\"MENU1_2\":");
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // A separator is the text ------ and nothing else.
  EXPECT_NE(text.find("\"MENU1_1\":\"------\""), std::string::npos);

  ISuperObject json = ItemsJSon();
  ISuperObject sub = json->GetO("MENU1_0")->GetO("items");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->GetO("MENU1_0_0")->GetS("name"), "In tab");
  EXPECT_EQ(sub->GetO("MENU1_0_1")->GetO("items")->GetO("MENU1_0_1_0")->GetS("name"), "Left");
  EXPECT_EQ(json->GetO("MENU1_2")->GetS("accesskey"), "q");
  // A plain item reads disabled as false and writes no type.
  EXPECT_FALSE(json->GetO("MENU1_2")->GetB("disabled"));
  EXPECT_FALSE(json->GetO("MENU1_2")->AsObject()->Exists("type"));
}

TEST_F(ContextMenu, EveryKindWritesItsTypeAndOptions) {
  TIWZQJQContextMenuItem* text = AddItem(Items(), "Name");
  text->SetType_(jqcmitText);
  text->TypeTextOptions()->SetValue(Variant("Ann"));
  TIWZQJQContextMenuItem* area = AddItem(Items(), "Notes");
  area->SetType_(jqcmitTextarea);
  area->TypeTextareaOptions()->SetHeight(40);
  area->TypeTextareaOptions()->SetValue(Variant(12));
  TIWZQJQContextMenuItem* check = AddItem(Items(), "Bold");
  check->SetType_(jqcmitCheckbox);
  check->TypeCheckboxOptions()->SetSelected(true);
  TIWZQJQContextMenuItem* radio = AddItem(Items(), "Small");
  radio->SetType_(jqcmitRadio);
  radio->TypeRadioOptions()->SetGroupName("size");
  radio->TypeRadioOptions()->SetValue(Variant("s"));
  TIWZQJQContextMenuItem* html = AddItem(Items(), "<b>Bold</b>");
  html->SetType_(jqcmitHTML);
  TIWZQJQContextMenuItem* custom = AddItem(Items(), "Hosted");
  custom->SetType_(jqcmitZQCustom);
  // The custom kind hosts a control, which is written by its id.
  custom->TypeZQCustomOptions()->SetControl(panel1);
  // The accessor for another kind throws EInvalidCast.
  EXPECT_THROW(text->TypeSelectOptions(), EInvalidCast);

  ISuperObject json = ItemsJSon();
  EXPECT_EQ(json->GetO("MENU1_0")->GetS("type"), "text");
  EXPECT_EQ(json->GetO("MENU1_0")->GetS("value"), "Ann");
  EXPECT_EQ(json->GetO("MENU1_1")->GetS("type"), "textarea");
  EXPECT_EQ(json->GetO("MENU1_1")->GetI("height"), 40);
  EXPECT_EQ(json->GetO("MENU1_1")->GetI("value"), 12);
  EXPECT_EQ(json->GetO("MENU1_2")->GetS("type"), "checkbox");
  EXPECT_TRUE(json->GetO("MENU1_2")->GetB("selected"));
  EXPECT_EQ(json->GetO("MENU1_3")->GetS("type"), "radio");
  // The radio group name is written under the key "radio".
  EXPECT_EQ(json->GetO("MENU1_3")->GetS("radio"), "size");
  EXPECT_EQ(json->GetO("MENU1_3")->GetS("value"), "s");
  // A radio item that is not selected writes no selected member.
  EXPECT_FALSE(json->GetO("MENU1_3")->AsObject()->Exists("selected"));
  EXPECT_EQ(json->GetO("MENU1_4")->GetS("type"), "html");
  EXPECT_EQ(json->GetO("MENU1_4")->GetS("html"), "<b>Bold</b>");
  EXPECT_EQ(json->GetO("MENU1_5")->GetS("type"), "zqcustom");
  // The hosted control is written as a selector built from its name, "#PANEL1".
  EXPECT_EQ(json->GetO("MENU1_5")->GetS("zqcustomId"), "#PANEL1");

  // Changing the kind replaces the options; the same kind keeps them.
  TIWZQJQContextMenuItemTypeBase* before = check->GetTypeOptions();
  check->SetType_(jqcmitCheckbox);
  // Setting the kind the item already has keeps the same options object.
  EXPECT_EQ(check->GetTypeOptions(), before);
  check->SetType_(jqcmitDefault);
  // Going back to the default kind drops the checkbox options, so selected is no longer written.
  EXPECT_FALSE(ItemsJSon()->GetO("MENU1_2")->AsObject()->Exists("selected"));
}

TEST_F(ContextMenu, SelectOptionsAreJSonStringsThatCannotInjectScript) {
  TIWZQJQContextMenuItem* item = AddItem(Items(), "Size");
  item->SetType_(jqcmitSelect);
  TIWZQJQContextMenuItemTypeSelect* sel = item->TypeSelectOptions();
  sel->GetOptions()->Add("a b.c", "He said \"hi\"");
  sel->GetOptions()->Add("1st", "line\nbreak");
  sel->GetOptions()->Add("x", "</script><script>alert(1)</script>");
  sel->SetSelectedIndex(1);
  // Index 5 is past the last option, index 2, so the selection stays at 1.
  sel->SetSelectedIndex(5);  // past the last option: kept as it was
  EXPECT_EQ(sel->GetSelectedIndex(), 1);

  ISuperObject json = ItemsJSon()->GetO("MENU1_0");
  // The selection is written as the key of option 1, "1st", not as its number.
  EXPECT_EQ(json->GetS("selected"), "1st");
  ISuperObject options = json->GetO("options");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->AsObject()->GetO("a b.c")->AsString(), "He said \"hi\"");
  EXPECT_EQ(options->AsObject()->GetO("1st")->AsString(), "line\nbreak");
  // The JSON holds each value unchanged, including quotes, a line break and script tags.
  EXPECT_EQ(options->AsObject()->GetO("x")->AsString(), "</script><script>alert(1)</script>");

  panel1->SetContextMenu(menu);
  const std::string script = menu->GetRenderScript();
  // In the render script the same values are escaped, so no closing script tag and no raw line
  // break appear.
  EXPECT_EQ(script.find("</script"), std::string::npos) << script;
  EXPECT_EQ(script.find('\n'), std::string::npos) << "a raw line break ends a script line";
}

TEST_F(ContextMenu, CaptionsAreTextUnlessHTMLIsAskedFor) {
  TIWZQJQContextMenuItem* item = AddItem(Items(), "<img src=x onerror=alert(1)> \"quoted\"");
  ISuperObject json = ItemsJSon()->GetO("MENU1_0");
  // A caption containing HTML is written as the plain text name.
  EXPECT_EQ(json->GetS("name"), "<img src=x onerror=alert(1)> \"quoted\"");
  // isHtmlName is written only once CaptionIsHTML is set, as the next two lines show.
  EXPECT_FALSE(json->AsObject()->Exists("isHtmlName"));
  item->SetCaptionIsHTML(true);
  EXPECT_TRUE(ItemsJSon()->GetO("MENU1_0")->GetB("isHtmlName"));
}

TEST_F(ContextMenu, HiddenItemsCarryTheHiddenClass) {
  TIWZQJQContextMenuItem* item = AddItem(Items(), "Secret");
  item->SetVisible(false);
  ISuperObject json = ItemsJSon()->GetO("MENU1_0");
  // A hidden item's class is " ui-helper-hidden", with a leading space, and visible is written as
  // false.
  EXPECT_EQ(json->GetS("className"), " ui-helper-hidden");
  EXPECT_FALSE(json->GetB("visible"));
  item->SetClassName_("warn");
  item->SetVisible(true);
  json = ItemsJSon()->GetO("MENU1_0");
  // Once the item is visible again, the class is only the item's own class, and visible is no
  // longer written.
  EXPECT_EQ(json->GetS("className"), "warn");
  EXPECT_FALSE(json->AsObject()->Exists("visible"));
}

TEST_F(ContextMenu, SelectorTextAndRenderScript) {
  AddItem(Items(), "Open");
  // With no bound control and no selector string, the selector text is empty.
  EXPECT_EQ(menu->GetSelectors(), "");
  panel1->SetContextMenu(menu);
  panel2->SetContextMenu(menu);
  menu->GetJQContextMenuOptions()->GetSelectorStringList()->AddSelector(".note");
  // The selector strings come first, then the bound controls by id in the order they were bound.
  EXPECT_EQ(menu->GetSelectors(), ".note,#PANEL1,#PANEL2");
  // Adding a null control to the selector list throws EIWZQJQuery.
  EXPECT_THROW(menu->GetJQContextMenuOptions()->GetSelectorList()->Add(nullptr, false),
               EIWZQJQuery);

  const std::string js = menu->GetRenderScript();
  EXPECT_EQ(js.rfind("$(function(){", 0), 0u) << js;
  // The plug-in's old menu is destroyed for the same selectors first, and only if the plug-in is
  // loaded.
  EXPECT_NE(js.find("if ($.contextMenu) { $.contextMenu(\"destroy\",\".note,#PANEL1,#PANEL2\"); }"),
            std::string::npos);
  EXPECT_NE(js.find("$.contextMenu({"), std::string::npos);
  // The menu list gets the ui-widget class through the menu's class name, MENU1.
  EXPECT_NE(js.find("$(\".MENU1.context-menu-list\").addClass(\"ui-widget\");"), std::string::npos);
  EXPECT_EQ(js.substr(js.size() - 3), "});");
  // The argument given to the plug-in carries the class name, the selectors and the items.
  ISuperObject arg = menu->GetCustomJSon();
  EXPECT_EQ(arg->GetS("className"), "MENU1");
  EXPECT_EQ(arg->GetS("selector"), ".note,#PANEL1,#PANEL2");
  EXPECT_TRUE(arg->AsObject()->Exists("items"));

  // Moving a panel to another menu takes its selector along.
  panel2->SetContextMenu(nullptr);
  // Unbinding PANEL2 removes its selector; PANEL1 and the string selector stay.
  EXPECT_EQ(menu->GetSelectors(), ".note,#PANEL1");

  // The page links the plug-in, our scripts and the stylesheet.
  THTTPReply page = host.Get("/");
  // The page served at "/" must link the plug-in, the helper scripts and the stylesheet.
  for (const char* file :
       {"contextMenu/jquery.contextMenu.min.js", "contextMenu/tavrin.contextMenu.utilities.min.js",
        "contextMenu/tavrin.jquery.contextMenu.min.js", "contextMenu/jquery.contextMenu.css"})
    EXPECT_NE(page.Body().find(file), std::string::npos) << file;
}

TEST_F(ContextMenu, NoItemsOrNoSelectorsRenderNoPluginCall) {
  // With no items and no selectors, no plug-in call is written.
  EXPECT_EQ(menu->GetRenderScript().find("$.contextMenu("), std::string::npos);
  AddItem(Items(), "Open");
  // Items alone are not enough for the plug-in call; a selector is needed too.
  EXPECT_EQ(menu->GetRenderScript().find("$.contextMenu("), std::string::npos);
  panel1->SetContextMenu(menu);
  EXPECT_NE(menu->GetRenderScript().find("$.contextMenu("), std::string::npos);
}

TEST_F(ContextMenu, SelectorsOfInternalControlsAreAddedOnce) {
  AddItem(Items(), "Open");
  auto* grid = Create<TPartsControl>(&host.Form());
  grid->SetName("GRID1");
  EXPECT_EQ(menu->AddInternalControl(grid), 0);
  // The grid is already in the list, so it is not added again; the result is its position plus
  // one.
  EXPECT_EQ(menu->AddInternalControl(grid), 1);  // already there: position + 1
  EXPECT_EQ(menu->InternalControls().size(), 1u);
  const std::string first = menu->GetRenderScript();
  const std::string destroy = menu->GetPluginDestroyJs();
  // Rendering again gives the same text, so the grid's selectors are not appended a second time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->GetRenderScript(), first);
  EXPECT_EQ(menu->GetPluginDestroyJs(), destroy);
  // Only the selectors the grid gives are used, never the grid's own id.
  EXPECT_EQ(menu->GetSelectors(), "#GRID1 tr,#GRID1 td.cell");
  EXPECT_EQ(CountOf(first, "#GRID1 tr"),
            2u);  // once in the destroy call, once in the plug-in argument
}

TEST_F(ContextMenu, RemovedControlLeavesEveryItemSelectorAndList) {
  auto* hosted = Create<TIWZQJSContainer>(&host.Form());
  hosted->SetName("HOSTED");
  TIWZQJQContextMenuItem* top = AddItem(Items(), "Top");
  top->SetType_(jqcmitZQCustom);
  top->TypeZQCustomOptions()->SetControl(hosted);
  TIWZQJQContextMenuItem* parent = AddItem(Items(), "Parent");
  TIWZQJQContextMenuItem* child =
      AddItem(AddItem(parent->GetSubItems(), "Middle")->GetSubItems(), "Deep");
  child->SetType_(jqcmitZQCustom);
  child->TypeZQCustomOptions()->SetControl(hosted);
  hosted->SetContextMenu(menu);
  // A second selector-list entry for the same control; both entries must go when the control is
  // freed.
  menu->GetJQContextMenuOptions()->GetSelectorList()->Add(hosted, false);  // a second entry for it
  menu->AddInternalControl(hosted);
  panel1->SetContextMenu(menu);

  // Freeing the control clears it from custom items at any depth, from every selector entry and
  // from the internal controls.
  Free(hosted);
  EXPECT_EQ(top->TypeZQCustomOptions()->GetControl(), nullptr);
  EXPECT_EQ(child->TypeZQCustomOptions()->GetControl(), nullptr);
  EXPECT_EQ(menu->GetJQContextMenuOptions()->GetSelectorList()->Count(), 1);
  EXPECT_TRUE(menu->InternalControls().empty());
  EXPECT_EQ(menu->GetSelectors(), "#PANEL1");
  // Rendering after the removal reads no freed control (the address
  // sanitizer build proves it).
  const std::string js = menu->GetRenderScript();
  // The render script no longer names the freed control.
  EXPECT_EQ(js.find("HOSTED"), std::string::npos);
}

TEST_F(ContextMenu, ControlsOfAnotherOwnerFreedLeaveNoTrace) {
  // A panel owns the targets: none of them is a sibling of the menu.
  auto* panel = Create<TIWZQCompRegion>(&host.Form());
  panel->SetName("PANEL3");
  panel->SetParent(&host.Form());
  // These controls are owned by the region PANEL3 and not by the form, so the menu learns of their
  // freeing without being their sibling.
  auto* inPanel = Create<TIWZQJSContainer>(panel);
  inPanel->SetName("INPANEL");
  inPanel->SetParent(panel);
  auto* hosted = Create<TIWZQJSContainer>(panel);
  hosted->SetName("HOSTEDINPANEL");
  hosted->SetParent(panel);
  TIWZQJQContextMenuSelectorList* selectors = menu->GetJQContextMenuOptions()->GetSelectorList();
  selectors->Add(inPanel, false);
  selectors->Add(panel1, false);
  TIWZQJQContextMenuItem* item = AddItem(Items(), "Hosted");
  item->SetType_(jqcmitZQCustom);
  item->TypeZQCustomOptions()->SetControl(hosted);
  panel->SetContextMenu(menu);
  // String selectors first, then the selector list's controls, then the region bound as a control.
  EXPECT_EQ(menu->GetSelectors(), "#INPANEL,#PANEL1,#PANEL3");
  // Freeing the region frees the controls it owns as well. INPANEL's entry, the hosted control and
  // PANEL3's own binding all go.
  Free(panel);
  EXPECT_EQ(selectors->Count(), 1);
  EXPECT_EQ(selectors->Items(0)->GetControl(), panel1);
  EXPECT_EQ(item->TypeZQCustomOptions()->GetControl(), nullptr);
  EXPECT_EQ(menu->GetSelectors(), "#PANEL1");
  const std::string js = menu->GetRenderScript();
  EXPECT_EQ(js.find("INPANEL"), std::string::npos) << js;
  // The page still renders after the controls are freed.
  EXPECT_EQ(host.Get("/").Code(), 200);
  // The menu's operations in a callback still run.
  const std::string cb = Joined(InCallback([&] {
    menu->RebuildContextMenu();
    menu->ShowContextMenuOnCenter(panel1);
  }));
  EXPECT_EQ(cb.find("INPANEL"), std::string::npos) << cb;
  EXPECT_NE(cb.find("#PANEL1"), std::string::npos) << cb;
}

TEST_F(ContextMenu, MenuFreedBeforeTheRegionOfAnotherOwnerThatUsesIt) {
  auto* otherForm = Create<TIWAppForm>(&host.Session());
  otherForm->SetName("OtherForm");
  auto* region = Create<TIWZQCompRegion>(otherForm);
  region->SetName("REGIONX");
  region->SetParent(otherForm);
  // A region on another form uses the menu, which is owned by MainForm.
  region->SetContextMenu(menu);
  EXPECT_EQ(region->GetContextMenu(), menu);
  // Freeing the menu clears the region's reference. The local pointer is set to null because the
  // fixture no longer owns a live menu.
  Free(menu);
  menu = nullptr;
  EXPECT_EQ(region->GetContextMenu(), nullptr);
  // With no menu, show and hide on the region do nothing.
  region->ShowContextMenu(1, 2);  // no menu: nothing
  region->HideContextMenu();
  Free(otherForm);
}

TEST_F(ContextMenu, ControlsFreedWhileTheMenuIsBeingDestroyedAreDropped) {
  // The owner marks every component as being destroyed, then frees them one
  // by one: controls freed before the menu must not stay in its lists.
  auto* grid = Create<TPartsControl>(&host.Form());
  grid->SetName("GRID1");
  TIWZQJQContextMenuItem* item = AddItem(Items(), "Hosted");
  item->SetType_(jqcmitZQCustom);
  item->TypeZQCustomOptions()->SetControl(grid);
  menu->AddInternalControl(grid);
  menu->GetJQContextMenuOptions()->GetSelectorList()->Add(grid, false);
  // The menu is marked as being destroyed before the grid is freed. The grid's removal must still
  // clear the internal list, the custom item and the selector entry.
  menu->Destroying();
  Free(grid);
  EXPECT_TRUE(menu->InternalControls().empty());
  EXPECT_EQ(item->TypeZQCustomOptions()->GetControl(), nullptr);
  EXPECT_EQ(menu->GetJQContextMenuOptions()->GetSelectorList()->Count(), 0);
}

TEST_F(ContextMenu, ItemChangesInACallbackAddressTheItemByKey) {
  TIWZQJQContextMenuItem* first = AddItem(Items(), "With sub-menu");
  AddItem(first->GetSubItems(), "Child");
  TIWZQJQContextMenuItem* second = AddItem(Items(), "Second");
  TIWZQJQContextMenuItem* child = first->GetSubItems()->Items(0);
  panel1->SetContextMenu(menu);

  const std::string js = Joined(InCallback([&] {
    // Hiding and then showing the same item in one callback queues two calls, one for each state.
    second->SetVisible(false);
    child->SetDisabled(true);
    second->SetVisible(true);
  }));
  // Each queued call addresses the item by its unique key inside the menu list, never by its
  // position.
  EXPECT_NE(js.find("ZQCMSetItem(\".MENU1.context-menu-list\",\"MENU1_1\",\"visible\",false);"),
            std::string::npos)
      << js;
  EXPECT_NE(js.find("ZQCMSetItem(\".MENU1.context-menu-list\",\"MENU1_0_0\",\"disabled\",true);"),
            std::string::npos);
  EXPECT_NE(js.find("ZQCMSetItem(\".MENU1.context-menu-list\",\"MENU1_1\",\"visible\",true);"),
            std::string::npos);
  // No position-based jQuery selector is written.
  EXPECT_EQ(js.find("li:eq("), std::string::npos);
  // Outside a callback nothing is queued, the state goes into the JSON.
  second->SetVisible(false);
  EXPECT_EQ(ItemsJSon()->GetO("MENU1_1")->GetS("className"), " ui-helper-hidden");
}

TEST_F(ContextMenu, ShowHideCentreAndRebuildScripts) {
  AddItem(Items(), "Open");
  panel1->SetContextMenu(menu);
  // The known prefix is stripped from the script, so the position argument can be parsed as JSON.
  ISuperObject pos = SO(menu->jsShowContextMenu("#BTN1", 10, 20)
                            .substr(std::string("$(\"#BTN1\").contextMenu(").size()));
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->GetI("x"), 10);
  EXPECT_EQ(pos->GetI("y"), 20);
  // An empty selector gives no script.
  EXPECT_EQ(menu->jsShowContextMenu("", 1, 2), "");
  EXPECT_EQ(menu->jsHideContextMenu("#PANEL1"), "$(\"#PANEL1\").contextMenu(\"hide\");");

  // Centres on PANEL1 with the offsets 3 and -4.
  const std::string centre = menu->jsShowContextMenuOnCenter("#PANEL1", 3, -4);
  EXPECT_NE(centre.find("$cmpopup = $(\".MENU1.context-menu-list\");"), std::string::npos);
  // The script checks that the element exists before it positions the menu.
  EXPECT_NE(centre.find("if ($el.length) {"), std::string::npos) << centre;
  // A missing menu list counts as width 0, so the centring still computes.
  EXPECT_NE(centre.find("$cmpopup.length ? $cmpopup.outerWidth() : 0"), std::string::npos);
  // The x offset 3 is added after half the menu width, giving "(mw / 2) + 3"; the y offset -4 on
  // the next line gives "(mh / 2) + -4".
  EXPECT_NE(centre.find("(mw / 2) + 3;"), std::string::npos);
  EXPECT_NE(centre.find("(mh / 2) + -4;"), std::string::npos);
  EXPECT_EQ(centre.find("if (($cmpopup) && ($el))"), std::string::npos);

  const std::string js = Joined(InCallback([&] {
    menu->ShowContextMenu(panel1, 5, 6);
    menu->HideContextMenu(panel1);
    // A null component is passed while in a callback; the test only checks the scripts of the
    // other calls.
    menu->ShowContextMenuOnCenter(static_cast<TComponent*>(nullptr));
    // Showing on the centre through the panel itself produces the centring script with its element
    // variable.
    panel1->ShowContextMenuOnCenter();
  }));
  EXPECT_NE(js.find("$(\"#PANEL1\").contextMenu({"), std::string::npos) << js;
  EXPECT_NE(js.find("$(\"#PANEL1\").contextMenu(\"hide\");"), std::string::npos);
  EXPECT_NE(js.find("var $el = $(\"#PANEL1\")"), std::string::npos);

  // Without build-on-demand a rebuild destroys and creates the menu again
  // (no variable that was never declared).
  const std::string rebuild = menu->jsRebuildContextMenu();
  // Without build-on-demand, the rebuild does not use the options variable.
  EXPECT_EQ(rebuild.find("_OPTS"), std::string::npos);
  // The rebuild destroys the menu for its selectors and then calls the plug-in again.
  EXPECT_NE(rebuild.find("$.contextMenu(\"destroy\",\"#PANEL1\")"), std::string::npos);
  EXPECT_NE(rebuild.find("$.contextMenu({"), std::string::npos);
}

TEST_F(ContextMenu, BuildOnDemandUsesTheOptionsVariable) {
  AddItem(Items(), "Open");
  panel1->SetContextMenu(menu);
  menu->GetJQContextMenuOptions()->SetBuildOnDemand(true);
  const std::string js = menu->GetRenderScript();
  // Build-on-demand declares MENU1_OPTS before the ready wrapper, so later rebuild scripts can
  // assign to it.
  EXPECT_EQ(js.rfind("var MENU1_OPTS = {};$(function(){", 0), 0u) << js;
  EXPECT_NE(js.find("MENU1_OPTS = {"), std::string::npos);
  // The plug-in's build function returns the variable each time the menu opens.
  EXPECT_NE(js.find("build:function($trigger, e) {  return MENU1_OPTS;}"), std::string::npos) << js;
  const std::string rebuild = menu->jsRebuildContextMenu();
  // The rebuild only reassigns the variable and destroys nothing; the next opening builds from the
  // new value.
  EXPECT_EQ(rebuild.rfind("MENU1_OPTS = {", 0), 0u) << rebuild;
  EXPECT_EQ(rebuild.find("destroy"), std::string::npos);
}

TEST_F(ContextMenu, ItemCallbackReachesItsHandlerWithKeyAndValues) {
  TIWZQJQContextMenuItem* parent = AddItem(Items(), "Parent");
  TIWZQJQContextMenuItem* item = AddItem(parent->GetSubItems(), "Child");
  TIWZQJQContextMenuItem* name = AddItem(Items(), "Name");
  name->SetType_(jqcmitText);
  panel1->SetContextMenu(menu);
  std::string gotKey, gotName;
  item->GetOnCallback()->SetOnEvent(TIWZQEvent(menu, [&](TObject*, TStringList* p) {
    gotKey = p->Values("key");
    // ZQContextMenuInputValues parses the values parameter into an object keyed by unique item
    // name.
    gotName = ZQContextMenuInputValues(p)->GetS("MENU1_1");
  }));
  const std::string id = item->GetOnCallback()->GetEventID();
  // The event id is the path of the handler's member from the menu down through the nested item
  // lists.
  EXPECT_EQ(id, "JQContextMenuOptions.Items.Items[0].SubItems.Items[0].OnCallback");

  const std::string script = Items()->GetJSonText();
  // An item's callback also starts by marking MENU1 changed.
  EXPECT_NE(script.find("\"callback\":function(key,obj){AddChangedControl(\"MENU1\");"),
            std::string::npos)
      << script;
  const std::string cb = item->GetOnCallback()->GetScript(true);
  EXPECT_EQ(cb.rfind("function(key,obj){AddChangedControl(\"MENU1\");", 0), 0u) << cb;
  // The key and the values are URL-encoded before the request is sent.
  EXPECT_NE(cb.find("encodeURIComponent(key)"), std::string::npos);
  EXPECT_NE(cb.find("encodeURIComponent(ZQCMInputValues(obj))"), std::string::npos);
  // The request goes to the menu's DoAjaxRequest callback.
  EXPECT_NE(cb.find("executeAjaxEvent(url,MENU1IWCL,\"MENU1.DoAjaxRequest\""), std::string::npos);

  auto r = host.Callback(
      "MENU1.DoAjaxRequest",
      {{"ajaxevent", id}, {"key", "MENU1_0_0"}, {"values", "{\"MENU1_1\":\"Ann \\\"B\\\"\"}"}});
  EXPECT_EQ(r.Code, 200) << r.Error;
  EXPECT_EQ(gotKey, "MENU1_0_0");
  // The escaped quotes in the values arrive unescaped.
  EXPECT_EQ(gotName, "Ann \"B\"");
  // With no parameters, the values are an empty object.
  EXPECT_TRUE(ZQContextMenuInputValues(nullptr)->AsJSon() == "{}");
  // An item without a handler writes no callback; the options' callback
  // marks the menu changed first.
  EXPECT_FALSE(ItemsJSon()->GetO("MENU1_1")->AsObject()->Exists("callback"));
  menu->GetJQContextMenuOptions()->GetOnCallback()->SetScript(
      "function(key, opt){ window.k = key; }");
  const std::string all = menu->GetJQContextMenuOptions()->GetJSon()->AsJSon(false, true, false);
  // The application's own callback script follows the mark-changed call inside the same function
  // body.
  EXPECT_NE(all.find("{AddChangedControl(\"MENU1\"); window.k = key; }"), std::string::npos) << all;
}

TEST_F(ContextMenu, TypedCallbackGetsTheKeyAndTheInputValues) {
  TIWZQJQContextMenuItem* item = AddItem(Items(), "Send");
  std::vector<TContextMenuEvent> got;
  // A typed handler receives the key, the parsed values and the sender in one event.
  item->OnCallback([&](const TContextMenuEvent& e) { got.push_back(e); });
  const std::string cb = item->GetOnCallback()->GetScript(true);
  // The values are sent once, as the JSON object the menu's inputs give.
  EXPECT_NE(
      cb.find("\"&values=\"+encodeURIComponent(JSON.stringify(JSON.parse(ZQCMInputValues(obj))))"),
      std::string::npos)
      << cb;
  // The values parameter appears only once in the script.
  EXPECT_EQ(cb.find("&values="), cb.rfind("&values=")) << cb;
  const std::string id = item->GetOnCallback()->GetEventID();
  auto r =
      host.Callback("MENU1.DoAjaxRequest", {{"ajaxevent", id},
                                            {"key", "MENU1_0"},
                                            {"values", "{\"MENU1_1\":\"Ann\",\"MENU1_2\":true}"}});
  EXPECT_EQ(r.Code, 200) << r.Error;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Key, "MENU1_0");
  EXPECT_EQ(got[0].Values->GetS("MENU1_1"), "Ann");
  EXPECT_TRUE(got[0].Values->GetB("MENU1_2"));
  // The sender of the typed event is the menu, not the item.
  EXPECT_EQ(got[0].Sender, menu);
  // Values that are not a JSON object, or missing, reach no handler.
  std::vector<TZQLogRecord> records;
  TZQLogHook saved = ZQSetLogHook([&](const TZQLogRecord& rec) { records.push_back(rec); });
  // Three bad values: a JSON array, cut-off JSON and a JSON string. Each is logged, and the
  // handler is not called.
  for (const char* bad : {"[1,2]", "{\"a\":", "\"text\""})
    host.Callback("MENU1.DoAjaxRequest", {{"ajaxevent", id}, {"key", "MENU1_0"}, {"values", bad}});
  // A call with no key is logged as well, giving the fourth record.
  host.Callback("MENU1.DoAjaxRequest", {{"ajaxevent", id}, {"values", "{}"}});
  // The saved log hook is put back before the checks, so a failed check does not leave the test
  // hook in place.
  ZQSetLogHook(saved);
  EXPECT_EQ(got.size(), 1u);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Message,
            "TContextMenuEvent: parameter \"values\" (JSON) is not a JSON object: \"[1,2]\"; the "
            "handler was not called");
  EXPECT_EQ(records[1].Message,
            "TContextMenuEvent: parameter \"values\" (JSON) is not JSON: \"{\"a\":\"; the handler "
            "was not called");
  EXPECT_EQ(records[3].Message,
            "TContextMenuEvent: parameter \"key\" (text) is missing; the handler was not called");
}

TEST_F(ContextMenu, IconScripts) {
  TIWZQJQContextMenuItem* top = AddItem(Items(), "Top");
  TIWZQJQContextMenuItem* child = AddItem(top->GetSubItems(), "Child");
  AddItem(Items(), "Plain")->SetIcon("edit");
  panel1->SetContextMenu(menu);
  top->GetCustomIcon()->SetUIIcon("ui-icon-folder-open");
  const std::string js = menu->GetRenderScript();
  // A top-level item is addressed by its index, 0, in the icon script.
  EXPECT_NE(js.find("ZQAddCMCustomIcon(\".MENU1.context-menu-list\",0,\"ui-icon-folder-open\");"),
            std::string::npos)
      << js;
  // A plain icon name is written in the item's JSON as icon.
  EXPECT_EQ(ItemsJSon()->GetO("MENU1_1")->GetS("icon"), "edit");
  const std::string cb = Joined(InCallback([&] {
    // Setting the same icon again inside a callback still queues its script.
    top->GetCustomIcon()->SetUIIcon("ui-icon-folder-open");  // unchanged: written again
    child->GetCustomIcon()->SetUIIcon("ui-icon-star");
  }));
  EXPECT_NE(cb.find("ZQAddCMCustomIcon(\".MENU1.context-menu-list\",0,\"ui-icon-folder-open\");"),
            std::string::npos);
  // A sub-item is addressed by its unique key, not by its index.
  EXPECT_NE(
      cb.find("ZQAddCMCustomIcon(\".MENU1.context-menu-list\",\"MENU1_0_0\",\"ui-icon-star\");"),
      std::string::npos)
      << cb;
  // A custom icon defaults to a width of 16.
  EXPECT_EQ(top->GetCustomIcon()->GetPictureWidth(), 16);
  // A picture given by its address: the list's selector and the icon's size
  // (an icon of 0 x 0 pixels would not show).
  child->GetCustomIcon()->GetPicture()->SetUrl("data:image/png;base64,AAAA");
  const std::string pic = child->GetCustomIcon()->GetIconScript();
  // A picture given by address writes true and its 16 by 16 size after the address. The slash in
  // the address is written as \/.
  EXPECT_EQ(pic,
            "ZQAddCMCustomIcon(\".MENU1.context-menu-list\",\"MENU1_0_0\","
            "\"data:image\\/png;base64,AAAA\",true,16,16);")
      << pic;
}

TEST_F(ContextMenu, SelectorDisabledInACallback) {
  AddItem(Items(), "Open");
  panel1->SetContextMenu(menu);
  // Binding PANEL1 made it entry 0 of the selector list.
  TIWZQJQContextMenuSelector* s = menu->GetJQContextMenuOptions()->GetSelectorList()->Items(0);
  const std::string js = Joined(InCallback([&] { s->SetContextMenuDisabled(true); }));
  // Disabling the selector in a callback queues a call that turns the plug-in off on PANEL1.
  EXPECT_NE(js.find("$(\"#PANEL1\").contextMenu(false);"), std::string::npos) << js;
}

}  // namespace
TEST_F(ContextMenu, FreedDuringACallbackDestroysThePluginForItsSelectors) {
  panel1->SetContextMenu(menu);
  menu->GetJQContextMenuOptions()->GetSelectorStringList()->AddSelector(".note");
  const std::string js = Joined(InCallback([&] {
    // The menu is freed inside the callback; the pointer is cleared because the fixture no longer
    // holds a live menu.
    Free(menu);
    menu = nullptr;
  }));
  // Freeing queues the plug-in's destroy call for every selector the menu had.
  EXPECT_NE(js.find("if ($.contextMenu) { $.contextMenu(\"destroy\",\".note,#PANEL1\"); }"),
            std::string::npos)
      << js;
  // The panel's reference to the menu is cleared.
  EXPECT_EQ(panel1->GetContextMenu(), nullptr);
}

}  // namespace zq
