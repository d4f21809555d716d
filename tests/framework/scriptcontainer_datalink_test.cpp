// The script container's data link: made on first use from GetDataLinkClass,
// copied by SetDataLink, let go of a removed data source of any owner, freed
// with the control; the container's hooks follow the dataset.
#include <gtest/gtest.h>

#include "data/sqlite/sqliteconnection.h"
#include "foundation/properties.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/testing.h"

namespace zq {

class TTestDataBox : public TIWZQJSContainer {
  ZQ_CLASS(TTestDataBox, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
  int ActiveChanges = 0, EditingChanges = 0, DataChanges = 0;
  std::string Shown;
  void DataLinkActiveChange() override { ++ActiveChanges; }
  void DataLinkEditingChange() override { ++EditingChanges; }
  void DataLinkDataChange() override {
    ++DataChanges;
    auto* l = static_cast<TIWZQFieldDataLink*>(GetDataLink());
    Shown = l->Field() ? l->Field()->AsString() : "";
  }
};
ZQ_IMPLEMENT_CLASS(TTestDataBox) {}

// A container whose link lists values from another dataset.
class TTestLookupBox : public TTestDataBox {
  ZQ_CLASS(TTestLookupBox, TTestDataBox)
 public:
  using TTestDataBox::TTestDataBox;
  const ClassInfo& GetDataLinkClass() const override {
    return TIWZQLookupFieldDataLink::StaticClass();
  }
};
ZQ_IMPLEMENT_CLASS(TTestLookupBox) {}

namespace {

using hosttest::THostFixture;

struct DataFixture {
  TTestDataBox* box = nullptr;
  TTestLookupBox* lookup = nullptr;
  TIWAppForm* form = nullptr;
  THostFixture host;
  DataFixture()
      : host([this](TIWApplication& app) {
          form = Create<TIWAppForm>(&app);
          form->SetName("MainForm");
          box = Create<TTestDataBox>(form);
          box->SetName("Box");
          box->SetParent(form);
          lookup = Create<TTestLookupBox>(form);
          lookup->SetName("Lookup");
          lookup->SetParent(form);
          return form;
        }) {}
};

}  // namespace

TEST(ScriptContainerDataLink, MadeOnFirstUseFromTheLinkClass) {
  DataFixture fx;
  EXPECT_FALSE(fx.box->GetHasDataLink());
  TIWZQDataLink* l = fx.box->GetDataLink();
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(fx.box->GetHasDataLink());
  EXPECT_EQ(l, fx.box->GetDataLink());
  EXPECT_EQ(&l->ClassType(), &TIWZQFieldDataLink::StaticClass());
  EXPECT_EQ(l->Owner(), fx.box);
  EXPECT_EQ(&fx.lookup->GetDataLink()->ClassType(), &TIWZQLookupFieldDataLink::StaticClass());
}

TEST(ScriptContainerDataLink, FollowsTheDatasetAndLetsGoOfARemovedSource) {
  DataFixture fx;
  TSQLiteConnection conn(":memory:");
  conn.ExecuteScript(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t (name) VALUES ('one'), "
      "('two');");
  // The dataset and source belong to another owner (a data module, here none).
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(&conn);
  ds->SetTableName("t");
  auto src = CreateOwned<TDataSource>();
  src->SetDataSet(ds.get());
  auto* l = static_cast<TIWZQFieldDataLink*>(fx.box->GetDataLink());
  l->SetDataSource(src.get());
  l->SetFieldName("name");
  ds->Open();
  EXPECT_GE(fx.box->ActiveChanges, 1);
  EXPECT_EQ(fx.box->Shown, "one");
  ds->Next();
  EXPECT_EQ(fx.box->Shown, "two");
  ds->Edit();
  EXPECT_TRUE(l->Editing());
  EXPECT_EQ(fx.box->EditingChanges, 1);
  ds->Cancel();
  // SetDataLink copies another link's settings.
  auto other = CreateOwned<TTestDataBox>(nullptr);
  TIWZQFieldDataLink model(other.get());
  model.SetFieldName("id");
  model.SetDataSource(src.get());
  fx.lookup->SetDataLink(&model);
  EXPECT_EQ(fx.lookup->GetDataLink()->DataSource(), src.get());
  EXPECT_EQ(static_cast<TIWZQFieldDataLink*>(fx.lookup->GetDataLink())->GetFieldName(), "id");
  auto* ll = static_cast<TIWZQLookupFieldDataLink*>(fx.lookup->GetDataLink());
  ll->SetListDataSource(src.get());
  // The source goes: both links let go, nothing dangles.
  src.reset();
  EXPECT_EQ(l->DataSource(), nullptr);
  EXPECT_EQ(ll->DataSource(), nullptr);
  EXPECT_EQ(ll->GetListDataSource(), nullptr);
  EXPECT_FALSE(l->Active());
  EXPECT_EQ(l->Field(), nullptr);
  ds->Next();  // no link is told any more
}

TEST(ScriptContainerDataLink, ASourceOwnedByTheFormIsLetGoWhenRemoved) {
  DataFixture fx;
  auto* src = Create<TDataSource>(fx.form);
  fx.box->GetDataLink()->SetDataSource(src);
  Free(src);
  EXPECT_EQ(fx.box->GetDataLink()->DataSource(), nullptr);
}

TEST(ScriptContainerDataLink, ControlFreedBeforeItsSource) {
  DataFixture fx;
  auto src = CreateOwned<TDataSource>();
  fx.box->GetDataLink()->SetDataSource(src.get());
  EXPECT_EQ(src->LinkCount(), 1);
  Free(fx.box);
  EXPECT_EQ(src->LinkCount(), 0);  // the freed control's link is gone from the source
}

}  // namespace zq
