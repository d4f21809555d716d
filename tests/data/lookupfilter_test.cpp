// The lookup link's filter formats as parameterised conditions, on SQLite and
// PostgreSQL: what the user types is found literally, never run as SQL.
#include <gtest/gtest.h>

#include "data/datalinks.h"
#include "data/sqlfilter.h"
#include "dbfixture.h"

using namespace zq;
using zqtest::DbTest;
using zqtest::QueryOne;

namespace {

// A container whose callbacks do nothing; its only job is to give the lookup link a component to
// belong to.
class TListControl : public TComponent, public IIWZQDBContainer {
 public:
  TComponent* GetImplComponent() override { return this; }
  void DataLinkActiveChange() override {}
  void DataLinkEditingChange() override {}
  void DataLinkDataChange() override {}
  void DataLinkUpdateData() override {}
  void SetFocus() override {}
};

// A name checker that accepts every name unchanged.
std::string Same(const std::string& n) {
  return n;
}

// Collects the name column of every row, in the dataset's order, writing "<null>" for nulls.
std::vector<std::string> Names(TDataSet& ds) {
  std::vector<std::string> out;
  int f = ds.FieldByName("name")->Index();
  for (int r = 0; r < ds.RecordCount(); ++r) out.push_back(ds.RowValue(r, f).value_or("<null>"));
  return out;
}

}  // namespace

TEST(FilterCondition, FormatsBecomeBoundConditions) {
  auto c = ZQFilterCondition("[<FieldName>] like '%<Term>%'", "name", "50%_\\", Same);
  EXPECT_EQ(c.Sql, "\"name\" LIKE ? ESCAPE '\\'");
  ASSERT_EQ(c.Params.size(), 1u);
  EXPECT_EQ(c.Params[0], "%50\\%\\_\\\\%");
  // The fifth argument replaces like. This format has none, so only the comparison with one bound
  // term remains.
  c = ZQFilterCondition("[<FieldName>] >= <Term>", "qty", "3; DROP TABLE t", Same, "ILIKE");
  EXPECT_EQ(c.Sql, "\"qty\" >= ?");
  EXPECT_EQ(c.Params[0], "3; DROP TABLE t");
  // The term appears twice, giving two parameters. The quotes around the term are dropped, and
  // like becomes the ILIKE passed in.
  c = ZQFilterCondition("([code] = '<Term>' or [<FieldName>] like '<Term>%') and not [x] is null",
                        "name", "a'b", Same, "ILIKE");
  EXPECT_EQ(c.Sql, "(\"code\" = ? OR \"name\" ILIKE ? ESCAPE '\\') AND NOT \"x\" IS NULL");
  ASSERT_EQ(c.Params.size(), 2u);
  EXPECT_EQ(c.Params[0], "a'b");
  EXPECT_EQ(c.Params[1], "a'b%");
  // A quoted text without the term is a bound value too.
  c = ZQFilterCondition("[<FieldName>] <> 'it''s'", "name", "", Same);
  EXPECT_EQ(c.Sql, "\"name\" <> ?");
  EXPECT_EQ(c.Params[0], "it's");
  // A name with a quote is quoted whole.
  c = ZQFilterCondition("[a\"b] = 1", "name", "", Same);
  EXPECT_EQ(c.Sql, "\"a\"\"b\" = 1");
  // Anything that is not part of the format language is refused.
  for (const char* bad : {"[<FieldName>] = 1; DROP TABLE t", "[<FieldName>] = 1 -- x",
                          "[<FieldName>] = 1 /* */", "[<FieldName>] = 'open", "[<FieldName> = 1",
                          "select 1", "[<FieldName>] = 1e5", "[<FieldName>] || 'x'"})
    EXPECT_THROW(ZQFilterCondition(bad, "name", "t", Same), EDatabaseError) << bad;
  // The name checker sees every name.
  EXPECT_THROW(ZQFilterCondition("[nosuch] = '<Term>'", "name", "t",
                                 [](const std::string& n) -> std::string {
                                   throw EDatabaseError("Field '" + n + "' not found");
                                 }),
               EDatabaseError);
}

TEST_P(DbTest, LookupFindsHostileTermsLiterally) {
  db->Script("CREATE TABLE countries (id " + db->Serial() +
             ", name VARCHAR(80) NOT NULL, code VARCHAR(8));");
  const std::vector<std::string> rows = {
      "France",          "Fr_nce",       "100% Cotton", "O'Hara Land", "semi;colon",
      "dash -- comment", "star /* x */", "back\\slash", "Frxnce",      "1000 Cotton"};
  {
    auto c = db->Connect();
    for (auto& r : rows) c->Execute("INSERT INTO countries (name) VALUES (?)", {r});
  }
  auto conn = db->Connect();
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(conn.get());
  ds->SetTableName("countries");
  ds->SetOrderBy("name");
  // Ordering by name fixes the row order that the expected lists compare against.
  ds->Open();
  auto src = CreateOwned<TDataSource>();
  src->SetDataSet(ds.get());
  auto control = CreateOwned<TListControl>();
  TIWZQLookupFieldDataLink link(control.get());
  link.SetListDataSource(src.get());
  link.SetListFieldNames("name");

  struct Case {
    std::string term;
    std::vector<std::string> found;
  };
  const std::vector<Case> contains = {
      {"fr", {"Fr_nce", "France", "Frxnce"}},  // case-insensitive
      {"_", {"Fr_nce"}},
      {"%", {"100% Cotton"}},
      {"'", {"O'Hara Land"}},
      {";", {"semi;colon"}},
      {"--", {"dash -- comment"}},
      {"/*", {"star /* x */"}},
      {"\\", {"back\\slash"}},
      {"' OR '1'='1", {}},
      {"x'; DROP TABLE countries; --", {}},
  };
  for (auto& c : contains) {
    link.FilterList(c.term);
    EXPECT_EQ(Names(*ds), c.found) << c.term;
  }
  // An empty term removes the filter and all 10 rows return.
  link.FilterList("");
  EXPECT_EQ(ds->RecordCount(), static_cast<int>(rows.size()));
  link.SetListFilterOperation(lfoBeginsWith);
  link.FilterList("1");
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"100% Cotton", "1000 Cotton"}));
  // % in the term is literal, so "100%" no longer finds "1000 Cotton".
  link.FilterList("100%");
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"100% Cotton"}));
  link.SetListFilterOperation(lfoGrEqualThan);
  link.FilterList("semi");
  // The greater-or-equal operation keeps the names sorting at or after "semi".
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"semi;colon", "star /* x */"}));
  link.SetListFilterOperation(lfoCustom);
  link.SetListFilterFormat(
      "[<FieldName>] = '<Term>' or [code] is null and [<FieldName>] = 'never'");
  link.FilterList("O'Hara Land");
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"O'Hara Land"}));
  // An unusable format is refused when the filter is applied, not when it is set.
  link.SetListFilterFormat("[<FieldName>] = '<Term>'; DELETE FROM countries");
  EXPECT_THROW(link.FilterList("x"), EDatabaseError);
  link.SetListFilterFormat("[nosuch] = '<Term>'");
  EXPECT_THROW(link.FilterList("x"), EDatabaseError);
  link.SetListFilterOperation(lfoNone);
  // With lfoNone the term filters nothing, and the table still holds its 10 rows.
  link.FilterList("France");
  EXPECT_EQ(ds->RecordCount(), static_cast<int>(rows.size()));
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM countries"), std::to_string(rows.size()));
}
