// The data links of data-aware controls: field lookup, editing state, the
// decimal rule of SetFieldText, the lookup link's filter formats, free
// notification of data sources and datasets.
#include <gtest/gtest.h>

#include "data/datalinks.h"
#include "data/sqlite/sqliteconnection.h"
#include "foundation/properties.h"
#include "foundation/proppath.h"

using namespace zq;

namespace {

// A control bound to one field: counts the link's calls and writes its text
// into the field when asked.
class TTestDBControl : public TComponent, public IIWZQDBContainer {
 public:
  // The owner defaults to null, so the fixture can create the control without an owner.
  explicit TTestDBControl(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  TComponent* GetImplComponent() override { return this; }
  void DataLinkActiveChange() override { ++Active; }
  void DataLinkEditingChange() override { ++EditingChanges; }
  // Copies the current field's text into Shown, which tests read to see the row the link shows.
  // The check matters because the field is null after a failed lookup or while the dataset is
  // closed.
  void DataLinkDataChange() override {
    ++DataChanges;
    if (Link && Link->Field()) Shown = Link->Field()->AsString();
  }
  // Writes Text through SetFieldText. A Post, which asks the control for its value first,
  // therefore passes through the decimal rule and can throw.
  void DataLinkUpdateData() override {
    ++Updates;
    if (Link) Link->SetFieldText(Text);
  }
  void SetFocus() override { ++Focused; }
  // Set by the fixture right after the link is built. The link needs the control as its owner, so
  // it cannot exist before it.
  TIWZQFieldDataLink* Link = nullptr;
  std::string Text, Shown;
  int Active = 0, EditingChanges = 0, DataChanges = 0, Updates = 0, Focused = 0;
};

// Counts the field lookups.
class TCountingLink : public TIWZQLookupFieldDataLink {
 public:
  using TIWZQLookupFieldDataLink::TIWZQLookupFieldDataLink;
  int Lookups = 0;

 protected:
  // Counts each lookup, then does the real one, so a test can tell whether SetFieldName resolved
  // the field again.
  void UpdateField() override {
    ++Lookups;
    TIWZQLookupFieldDataLink::UpdateField();
  }
};

// An in-memory SQLite table with two rows, (pen, 1.5, 10) and (ink, 7.25, 3). A dataset opened on
// it, a source over the dataset, and a control with its counting link. The link is not attached to
// the source here; each test calls SetDataSource itself.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = std::make_unique<TSQLiteConnection>(":memory:");
    conn->ExecuteScript(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price DECIMAL(10,2), qty "
        "INTEGER);"
        "INSERT INTO items (name, price, qty) VALUES ('pen', 1.5, 10), ('ink', 7.25, 3);");
    ds = CreateOwned<TSQLDataSet>();
    ds->SetConnection(conn.get());
    ds->SetTableName("items");
    ds->Open();
    src = CreateOwned<TDataSource>();
    src->SetDataSet(ds.get());
    control = CreateOwned<TTestDBControl>();
    link = std::make_unique<TCountingLink>(control.get());
    control->Link = link.get();
  }
  // Frees the link before the control it was built with, and the source before its dataset. The
  // connection is a member and outlives them all.
  void TearDown() override {
    link.reset();
    control.reset();
    src.reset();
    ds.reset();
  }
  std::unique_ptr<TSQLiteConnection> conn;
  Owned<TSQLDataSet> ds;
  Owned<TDataSource> src;
  Owned<TTestDBControl> control;
  std::unique_ptr<TCountingLink> link;
};

}  // namespace

TEST_F(LinkTest, OwnerMustImplementTheContainerInterface) {
  auto plain = CreateOwned<TComponent>();
  // A plain component is refused, and so is a null owner. Both raise EInvalidCast.
  EXPECT_THROW(TIWZQFieldDataLink l(plain.get()), EInvalidCast);
  EXPECT_THROW(TIWZQDataLink l(nullptr), EInvalidCast);
}

TEST_F(LinkTest, FieldNameLookupRules) {
  link->SetDataSource(src.get());
  // Attaching a source reports an active change to the control at least once.
  EXPECT_GE(control->Active, 1);  // told about the new source
  link->SetFieldName("name");
  ASSERT_NE(link->Field(), nullptr);
  EXPECT_EQ(link->Field()->FieldName(), "name");
  // The lookup also shows the first row's value, "pen".
  EXPECT_EQ(control->Shown, "pen");
  int lookups = link->Lookups;
  link->SetFieldName("name");  // same text: not looked up again
  EXPECT_EQ(link->Lookups, lookups);
  link->SetFieldName("missing");  // a missing name leaves no field
  EXPECT_EQ(link->Field(), nullptr);
  EXPECT_FALSE(link->GetCanModify());
  link->SetFieldName("price");
  ASSERT_NE(link->Field(), nullptr);
  // Scrolling shows the new row's value.
  ds->Next();
  EXPECT_EQ(control->Shown, "7.25");
  // Closing the dataset forgets the field (its fields are freed).
  ds->Close();
  EXPECT_EQ(link->Field(), nullptr);
  EXPECT_FALSE(link->Active());
  ds->Open();
  ASSERT_NE(link->Field(), nullptr);
  EXPECT_EQ(link->Field(), ds->FieldByName("price"));
}

TEST_F(LinkTest, EditingFollowsTheDatasetAndReadOnlyNeverEdits) {
  link->SetDataSource(src.get());
  link->SetFieldName("name");
  EXPECT_FALSE(link->Editing());
  ds->Edit();
  EXPECT_TRUE(link->Editing());
  // Each change of the dataset state is reported once: Edit brings the count to 1 and Cancel to 2.
  EXPECT_EQ(control->EditingChanges, 1);
  ds->Cancel();
  EXPECT_FALSE(link->Editing());
  EXPECT_EQ(control->EditingChanges, 2);
  // With the link read-only, neither Edit nor Insert makes it editing, and no further change is
  // reported: the count stays at 2.
  link->SetReadOnly(true);
  ds->Edit();
  EXPECT_FALSE(link->Editing());
  ds->Insert();
  EXPECT_FALSE(link->Editing());
  ds->Cancel();
  EXPECT_EQ(control->EditingChanges, 2);
  // A read-only field: never editing either.
  link->SetReadOnly(false);
  link->SetFieldName("id");
  ds->FieldByName("id")->SetReadOnly(true);
  ds->Edit();
  EXPECT_FALSE(link->Editing());
  ds->Cancel();
}

TEST_F(LinkTest, SetFieldTextAppliesTheDecimalRuleOnlyToDecimalFields) {
  link->SetDataSource(src.get());
  link->SetFieldName("price");
  ASSERT_EQ(link->Field()->DataType(), ftFMTBcd);
  ds->Edit();
  // For a decimal (ftFMTBcd) field, a trailing comma or point is taken as the decimal separator,
  // so "5," and "6." become 5.0 and 6.0.
  link->SetFieldText("5,");
  EXPECT_EQ(link->Field()->AsString(), "5.0");
  link->SetFieldText("6.");
  EXPECT_EQ(link->Field()->AsString(), "6.0");
  link->SetFieldName("name");
  // A text field stores the same text as it stands.
  link->SetFieldText("5,");
  EXPECT_EQ(link->Field()->AsString(), "5,");
  // An integer field takes no decimal comma: the text is refused, naming the field.
  link->SetFieldName("qty");
  try {
    link->SetFieldText("5,");
    FAIL() << "5, taken for an integer";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "'5,' is not a valid integer for field 'qty'");
  }
  // The refused text leaves the integer field at its old value, 10.
  EXPECT_EQ(link->Field()->AsString(), "10");
  // Post writes the last price, 6, and the name "5,", because both were set in the same edit.
  ds->Post();
  auto r = conn->Query("SELECT price, name FROM items WHERE id = 1", {});
  EXPECT_EQ(std::stod(*r.Rows[0][0]), 6.0);
  EXPECT_EQ(r.Rows[0][1], "5,");
  // No field: nothing happens.
  link->SetFieldName("");
  link->SetFieldName("missing");
  ds->Edit();
  link->SetFieldText("x");
  EXPECT_FALSE(ds->Modified());
}

TEST_F(LinkTest, NonNumberTextLeavesTheRecordAndPostWritesTheControlValue) {
  link->SetDataSource(src.get());
  link->SetFieldName("price");
  ds->Edit();
  control->Text = "twelve";
  try {
    ds->Post();  // asks the control for its value first
    FAIL() << "a non-number was posted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "'twelve' is not a valid number for field 'price'");
  }
  // The failed Post leaves the dataset in dsEdit and the price at 1.5, so the user can correct the
  // text.
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(link->Field()->AsString(), "1.5");
  control->Text = "12,5";
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(std::stod(*conn->Query("SELECT price FROM items WHERE id = 1", {}).Rows[0][0]), 12.5);
  // Each Post asked the control for its value, so at least two updates were counted.
  EXPECT_GE(control->Updates, 2);
}

TEST_F(LinkTest, FreedSourceAndDatasetAreForgotten) {
  link->SetDataSource(src.get());
  link->SetFieldName("name");
  ASSERT_TRUE(link->Active());
  // Freeing the dataset also clears the source's dataset. The link becomes inactive and holds no
  // field.
  ds.reset();  // the dataset goes: the link is inactive and holds no field
  EXPECT_FALSE(link->Active());
  EXPECT_EQ(link->Field(), nullptr);
  EXPECT_EQ(src->DataSet(), nullptr);
  src.reset();  // the source goes: the link forgets it
  EXPECT_EQ(link->DataSource(), nullptr);
  // With no source left, SetFieldText has no dataset to write to.
  link->SetFieldText("x");  // harmless
  // CheckRemove clears both sources of a lookup link.
  auto s1 = CreateOwned<TDataSource>();
  auto s2 = CreateOwned<TDataSource>();
  link->SetDataSource(s1.get());
  link->SetListDataSource(s2.get());
  // CheckRemove clears only the source that matches its argument, whether it is the main source or
  // the list source.
  link->CheckRemove(s2.get());
  EXPECT_EQ(link->GetListDataSource(), nullptr);
  EXPECT_EQ(link->DataSource(), s1.get());
  link->CheckRemove(s1.get());
  EXPECT_EQ(link->DataSource(), nullptr);
  link->SetListDataSource(s2.get());
  // Freeing the list source clears it from the link as well.
  s2.reset();
  EXPECT_EQ(link->GetListDataSource(), nullptr);
}

TEST_F(LinkTest, ControlsEnabledAndHiddenDatasets) {
  // Before a source is set, the link reports controls as disabled.
  EXPECT_FALSE(link->GetControlsEnabled());
  link->SetDataSource(src.get());
  link->SetFieldName("name");
  EXPECT_TRUE(link->GetControlsEnabled());
  ds->DisableControls();
  EXPECT_FALSE(link->GetControlsEnabled());
  int changes = control->DataChanges;
  ds->Next();  // not told while disabled
  EXPECT_EQ(control->DataChanges, changes);
  // Moves made while controls are disabled are reported as exactly one data change on enabling,
  // which shows the current row, "ink".
  ds->EnableControls();  // one change afterwards
  EXPECT_EQ(control->DataChanges, changes + 1);
  EXPECT_EQ(control->Shown, "ink");
  // After SetDesignInfo(-1) the link reports controls disabled and ignores the dataset's moves, so
  // Shown stays "ink" after First. A control in design mode reports them enabled again.
  ds->SetDesignInfo(-1);
  EXPECT_FALSE(link->GetControlsEnabled());
  ds->First();  // events of a hidden dataset are ignored
  EXPECT_EQ(control->Shown, "ink");
  control->SetDesigning(true);
  EXPECT_TRUE(link->GetControlsEnabled());
}

TEST_F(LinkTest, FocusGoesToTheControlOfTheField) {
  link->SetDataSource(src.get());
  link->SetFieldName("name");
  // Focusing another field does not reach the control; only the link's own field calls SetFocus
  // once.
  ds->FocusField(ds->FieldByName("qty"));
  EXPECT_EQ(control->Focused, 0);
  ds->FocusField(ds->FieldByName("name"));
  EXPECT_EQ(control->Focused, 1);
}

TEST_F(LinkTest, StateEditCssAndAssign) {
  EXPECT_EQ(link->GetStateEditCss(), "zq-datalink-editing");
  // The default CSS class is not stored; a changed one is.
  EXPECT_FALSE(PropIsStored(link.get(), "StateEditCss"));
  EXPECT_EQ(link->GetStateChangeOperation(), scoEnable);
  link->SetStateEditCss("busy");
  EXPECT_TRUE(PropIsStored(link.get(), "StateEditCss"));
  link->SetDataSource(src.get());
  link->SetFieldName("name");
  link->SetStateChangeOperation(scoReadOnly);
  link->SetListFilterOperation(lfoCustom);
  link->SetListFilterFormat("[<FieldName>] = '<Term>'");
  link->SetListFieldNames("name,qty");
  TNotifyEvent ev(control.get(), [](TObject*) {});
  link->SetOnUpdateControl(ev);
  auto other = CreateOwned<TTestDBControl>();
  TIWZQLookupFieldDataLink copy(other.get());
  // Assign copies the source, the field name, the CSS class, both operations, the custom format,
  // the list field names and the update handler.
  copy.Assign(link.get());
  EXPECT_EQ(copy.DataSource(), src.get());
  EXPECT_EQ(copy.GetFieldName(), "name");
  EXPECT_EQ(copy.GetStateEditCss(), "busy");
  EXPECT_EQ(copy.GetStateChangeOperation(), scoReadOnly);
  EXPECT_EQ(copy.GetListFilterOperation(), lfoCustom);
  EXPECT_EQ(copy.GetListFilterFormat(), "[<FieldName>] = '<Term>'");
  EXPECT_EQ(copy.GetListFieldNames(), "name,qty");
  EXPECT_TRUE(copy.GetOnUpdateControl() == ev);
}

TEST_F(LinkTest, LookupFilterOperationsAndFormats) {
  TIWZQLookupFieldDataLink l(control.get());
  EXPECT_EQ(l.GetListFilterOperation(), lfoContains);
  EXPECT_EQ(l.GetListFilterFormat(), "[<FieldName>] like '%<Term>%'");
  EXPECT_FALSE(PropIsStored(&l, "ListFilterFormat"));
  // A format is taken only in lfoCustom mode. Otherwise the format follows the operation.
  l.SetListFilterFormat("ignored");  // not custom: ignored
  EXPECT_EQ(l.GetListFilterFormat(), "[<FieldName>] like '%<Term>%'");
  l.SetListFilterOperation(lfoBeginsWith);
  EXPECT_EQ(l.GetListFilterFormat(), "[<FieldName>] like '<Term>%'");
  l.SetListFilterOperation(lfoGrEqualThan);
  EXPECT_EQ(l.GetListFilterFormat(), "[<FieldName>] >= <Term>");
  // Switching to lfoCustom keeps the format of the previous operation, here the ">=" one, until a
  // new format is set.
  l.SetListFilterOperation(lfoCustom);
  EXPECT_EQ(l.GetListFilterFormat(), "[<FieldName>] >= <Term>");  // kept
  l.SetListFilterFormat("[<FieldName>] = '<Term>'");
  EXPECT_EQ(l.GetListFilterFormat(), "[<FieldName>] = '<Term>'");
  EXPECT_TRUE(PropIsStored(&l, "ListFilterFormat"));
  // lfoNone leaves an empty format and ignores any later one.
  l.SetListFilterOperation(lfoNone);  // clears the custom format
  EXPECT_EQ(l.GetListFilterFormat(), "");
  l.SetListFilterFormat("x");
  EXPECT_EQ(l.GetListFilterFormat(), "");
  // Field names split at "," only; empty frees the list.
  l.SetListFieldNames("a, b,c");
  ASSERT_EQ(l.ListFieldNameList().size(), 3u);
  // Names are split at commas without trimming, so "a, b,c" gives "a", " b" and "c".
  EXPECT_EQ(l.ListFieldNameList()[1], " b");
  l.SetListFieldNames("");
  EXPECT_TRUE(l.ListFieldNameList().empty());
}

TEST_F(LinkTest, FilterHandlerTakesPrecedence) {
  TIWZQLookupFieldDataLink l(control.get());
  l.SetListDataSource(src.get());
  l.SetListFieldNames("name");
  std::string seen;
  TDataSet* seenDs = nullptr;
  l.SetOnFilterDataSet(TIWZQLookupFilterEvent(
      control.get(),
      [&](TObject*, TDataSet* d, const std::string& term) { seen = term, seenDs = d; }));
  // With a handler set, FilterList passes it the term and the list source's dataset. The link does
  // not filter itself, so both rows remain.
  l.FilterList("pe");
  EXPECT_EQ(seen, "pe");
  EXPECT_EQ(seenDs, ds.get());
  EXPECT_EQ(ds->RecordCount(), 2);  // the handler did not filter
}
