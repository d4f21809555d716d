// Interaction options: member tables, enumeration texts, custom JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/properties.h"
#include "jqueryui/interaction.h"
#include "options/jsonmember.h"
#include "option_rows_support.h"

namespace zq {
namespace {


// The drag table has 33 rows. HelperFunc is the only row with " nojson", and Create is the only
// event without fixed script.
TEST(InteractionOptions, DragMemberTable) {
  auto d = Make<TIWZQJQDragOptions>();
  EXPECT_EQ(Rows(d.get()),
            (std::vector<std::string>{"Disabled=disabled:Boolean",
                                      "AddClasses=addClasses:Boolean",
                                      "AppendTo=appendTo:String",
                                      "Axis=axis:Variant",
                                      "Cancel=cancel:String",
                                      "ConnectToSortable=connectToSortable:Variant",
                                      "Containment=containment:Variant",
                                      "Cursor=cursor:Enum",
                                      "CursorAt=cursorAt:JSonObj",
                                      "Delay=delay:Integer",
                                      "Grid=grid:JSonDynObjList",
                                      "Handle=handle:Variant",
                                      "Helper=helper:Variant",
                                      "IFrameFix=iframeFix:Boolean",
                                      "Opacity=opacity:Variant",
                                      "RefreshPositions=refreshPositions:Boolean",
                                      "Revert=revert:Variant",
                                      "RevertDuration=revertDuration:Integer",
                                      "Scope=scope:String",
                                      "Scroll=scroll:Boolean",
                                      "ScrollSensitivity=scrollSensitivity:Integer",
                                      "ScrollSpeed=scrollSpeed:Integer",
                                      "Snap=snap:Variant",
                                      "SnapMode=snapMode:String",
                                      "SnapTolerance=snapTolerance:Integer",
                                      "Stack=stack:Variant",
                                      "zIndex=zIndex:Integer",
                                      "OnCreate=create:JSonFunc",
                                      "OnStart=start:JSonFunc fixed",
                                      "OnDrag=drag:JSonFunc fixed",
                                      "OnStop=stop:JSonFunc fixed",
                                      "Distance=distance:Integer",
                                      "HelperFunc=helperFunc:JSonFunc nojson fixed"}));
}

// Among the drop events only OnDrop carries fixed script. Its table has 14 rows.
TEST(InteractionOptions, DropResizePositionSortableMemberTables) {
  auto drop = Make<TIWZQJQDropOptions>();
  EXPECT_EQ(
      Rows(drop.get()),
      (std::vector<std::string>{
          "Disabled=disabled:Boolean", "OnAccept=accept:JSonFunc", "ActiveClass=activeClass:String",
          "AddClasses=addClasses:Boolean", "Greedy=greedy:Boolean", "HoverClass=hoverClass:String",
          "Scope=scope:String", "Tolerance=tolerance:String", "OnCreate=create:JSonFunc",
          "OnActivate=activate:JSonFunc", "OnDeactivate=deactivate:JSonFunc",
          "OnOver=over:JSonFunc", "OnOut=out:JSonFunc", "OnDrop=drop:JSonFunc fixed"}));
  // Resize's Grid is a simple array rather than drag's dynamic object list, so its items are
  // written bare.
  auto rs = Make<TIWZQJQResizeOptions>();
  EXPECT_EQ(Rows(rs.get()), (std::vector<std::string>{"Disabled=disabled:Boolean",
                                                      "AlsoResize=alsoResize:String",
                                                      "Animate=animate:Boolean",
                                                      "AnimateDuration=animateDuration:Variant",
                                                      "AnimateEasing=animateEasing:String",
                                                      "AspectRatio=aspectRatio:Variant",
                                                      "AutoHide=autoHide:Boolean",
                                                      "Cancel=cancel:String",
                                                      "Containment=containment:String",
                                                      "Delay=delay:Integer",
                                                      "Distance=distance:Integer",
                                                      "Ghost=ghost:Boolean",
                                                      "Grid=grid:JSonSimpleArray",
                                                      "Handles=handles:String",
                                                      "Helper=helper:String",
                                                      "MaxHeight=maxHeight:Integer",
                                                      "MaxWidth=maxWidth:Integer",
                                                      "MinHeight=minHeight:Integer",
                                                      "MinWidth=minWidth:Integer",
                                                      "OnCreate=create:JSonFunc",
                                                      "OnResize=resize:JSonFunc",
                                                      "OnStart=start:JSonFunc",
                                                      "OnStop=stop:JSonFunc fixed"}));
  // Position's Enable is nojson, so it never reaches the literal, whatever its value.
  auto pos = Make<TIWZQJQPositionOptions>();
  EXPECT_EQ(Rows(pos.get()),
            (std::vector<std::string>{"Enable=enable:Boolean nojson", "My=my:Enum", "At=at:Enum",
                                      "Of_=of:String", "OffSet=offset:String",
                                      "Collision=collision:String", "OnUsing=using:JSonFunc"}));
  // The sortable table is checked by count (38) and at sampled indices, because row positions are
  // the member indices.
  auto so = Make<TIWZQJQSortableOptions>();
  std::vector<std::string> rows = Rows(so.get());
  ASSERT_EQ(rows.size(), 38u);
  EXPECT_EQ(rows[6], "Cursor=cursor:Enum");
  EXPECT_EQ(rows[13], "Grid=grid:JSonDynObjList");
  EXPECT_EQ(rows[23], "Tolerance=tolerance:Enum");
  EXPECT_EQ(rows[24], "zIndex=zIndex:Integer");
  EXPECT_EQ(rows[25], "OnCreate=create:JSonFunc");
  EXPECT_EQ(rows[29], "OnStop=stop:JSonFunc fixed");
  EXPECT_EQ(rows[30], "OnUpdate=update:JSonFunc");
  EXPECT_EQ(rows[37], "OnSort=sort:JSonFunc");
  // CursorAt has four integer rows and is written as drag's "cursorAt" sub-object.
  auto at = Make<TIWZQJQCursorAt>();
  EXPECT_EQ(Rows(at.get()),
            (std::vector<std::string>{"Top=top:Integer", "Left=left:Integer", "Right=right:Integer",
                                      "Bottom=bottom:Integer"}));
}

// The JSON texts follow the enum order, 17 cursor kinds. ZqEnumNames gives the identifier for each
// enum value by index.
TEST(InteractionOptions, EnumerationTexts) {
  EXPECT_EQ(ZqJsonTexts(TIWZQJQCursorTypes{}),
            (TZQStringArray{"auto", "crosshair", "default", "e-resize", "help", "move", "n-resize",
                            "ne-resize", "nw-resize", "pointer", "progress", "s-resize",
                            "se-resize", "sw-resize", "text", "w-resize", "wait"}));
  EXPECT_EQ(ZqEnumNames(TIWZQJQCursorTypes{}).size(), 17u);
  EXPECT_EQ(ZqEnumNames(TIWZQJQCursorTypes{})[jqctSeResize], "jqctSeResize");
  // The nine positions run through left, then center, then right, each with top, center and
  // bottom.
  EXPECT_EQ(ZqJsonTexts(TIWZQJQPositionOptionsPos{}),
            (TZQStringArray{"left top", "left center", "left bottom", "center top", "center center",
                            "center bottom", "right top", "right center", "right bottom"}));
  EXPECT_EQ(ZqEnumNames(TIWZQJQPositionOptionsPos{})[jqpRightBottom], "jqpRightBottom");
  EXPECT_EQ(ZqJsonTexts(TIWZQJQSortableOptionsTolerance{}),
            (TZQStringArray{"intersect", "pointer"}));
  // The enumeration members write the texts.
  auto d = Make<TIWZQJQDragOptions>();
  // se-resize is written. Pointer is the default, so setting it removes cursor from the literal.
  d->SetCursor(jqctSeResize);
  EXPECT_EQ(Text(d.get()), "{cursor:\"se-resize\"}");
  d->SetCursor(jqctPointer);
  EXPECT_EQ(Text(d.get()), "{}");
}

// Every drag default here, including Disabled true, leaves the literal empty.
TEST(InteractionOptions, DefaultsWriteAnEmptyLiteral) {
  auto d = Make<TIWZQJQDragOptions>();
  EXPECT_TRUE(d->GetDisabled());
  EXPECT_EQ(d->GetAppendTo(), "parent");
  EXPECT_EQ(d->GetHelper().ToString(), "original");
  EXPECT_EQ(d->GetRevertDuration(), 500);
  EXPECT_EQ(d->GetDistance(), 1);
  EXPECT_EQ(Text(d.get()), "{}");
  d->SetDisabled(false);
  d->SetAxis(Variant("x"));
  d->GetCursorAt()->SetLeft(5);
  // The changed members are written as cursorAt, disabled, axis. Axis is a Variant, written here
  // as a string.
  EXPECT_EQ(Text(d.get()), "{cursorAt:{left:5},disabled:false,axis:\"x\"}");
  auto r = Make<TIWZQJQResizeOptions>();
  // Handles defaults to the text "e, s, se" and MinWidth to 10.
  EXPECT_EQ(r->GetHandles(), "e, s, se");
  EXPECT_EQ(r->GetMinWidth(), 10);
  EXPECT_EQ(Text(r.get()), "{}");
  // Grid items are added as strings, but "10" and "20" are written as bare numbers.
  r->GetGrid()->Add("10");
  r->GetGrid()->Add("20");
  EXPECT_EQ(Text(r.get()), "{grid:[10,20]}");
  auto p = Make<TIWZQJQPositionOptions>();
  // Position's At defaults to jqpoLeftBottom.
  EXPECT_EQ(p->GetAt(), jqpoLeftBottom);
  p->SetEnable(true);
  p->SetOf_("#TARGET");
  EXPECT_EQ(Text(p.get()), "{of:\"#TARGET\"}");  // Enable is never written
}

// Unlike the other classes, drop writes activeClass and hoverClass even at their "ui-state-hover"
// default.
TEST(InteractionOptions, DropClassesDefaultToHover) {
  auto d = Make<TIWZQJQDropOptions>();
  EXPECT_EQ(Text(d.get()), "{activeClass:\"ui-state-hover\",hoverClass:\"ui-state-hover\"}");
  d->SetActiveClass("glow");
  EXPECT_EQ(Text(d.get()), "{activeClass:\"glow\",hoverClass:\"ui-state-hover\"}");
}

// Sortable's Disabled defaults to true and is written only when true. Drag's default true, by
// contrast, writes nothing.
TEST(InteractionOptions, SortableDisabledWrittenOnlyWhenTrue) {
  auto s = Make<TIWZQJQSortableOptions>();
  EXPECT_TRUE(s->GetDisabled());
  EXPECT_EQ(Text(s.get()), "{disabled:true}");
  s->SetDisabled(false);
  EXPECT_EQ(Text(s.get()), "{}");
  s->SetTolerance(jqsortTPointer);
  s->SetItems("li");
  EXPECT_EQ(Text(s.get()), "{items:\"li\",tolerance:\"pointer\"}");
  // GetJsPrefix is static and gives ".sortable".
  EXPECT_EQ(TIWZQJQSortableOptions::GetJsPrefix(), ".sortable");
}

// Once HelperFunc has a script, it is written unquoted under the "helper" key in place of the
// Variant helper.
TEST(InteractionOptions, DragHelperFuncReplacesHelper) {
  auto d = Make<TIWZQJQDragOptions>();
  d->SetHelper(Variant("clone"));
  EXPECT_EQ(Text(d.get()), "{helper:\"clone\"}");
  d->GetHelperFunc()->SetScript("function(){ return $('<div/>'); }");
  EXPECT_EQ(Text(d.get()), "{helper:function(){ return $('<div/>'); }}");
}

// At and My are not stored while at their defaults. While Enable is off, nothing is written at
// all.
TEST(InteractionOptions, ErrorPlacementWritesAllOrNothing) {
  auto e = Make<TIWZQJQValidateErrorPosOptions>();
  EXPECT_EQ(e->GetAt(), jqpoRightTop);
  EXPECT_EQ(e->GetMy(), jqpoLeftTop);
  EXPECT_FALSE(IsStoredProp(e.get(), "At"));
  EXPECT_FALSE(IsStoredProp(e.get(), "My"));
  EXPECT_EQ(Text(e.get()), "{}");
  e->SetEnable(true);
  // With Enable on, every member is written, defaults included (offset "0", collision "flip", an
  // empty "of"), but not enable itself. Parts are matched by substring, since no order is
  // asserted.
  const std::string all = Text(e.get());
  for (const char* part :
       {"my:\"left top\"", "at:\"right top\"", "offset:\"0\"", "collision:\"flip\"", "of:\"\""})
    EXPECT_NE(all.find(part), std::string::npos) << all;
  EXPECT_EQ(all.find("enable"), std::string::npos) << all;
  e->SetAt(jqpoLeftBottom);
  // Moving At off its default makes it a stored property.
  EXPECT_TRUE(IsStoredProp(e.get(), "At"));
}

}  // namespace
}  // namespace zq
