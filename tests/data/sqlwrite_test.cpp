// How a SQL dataset writes an edited row, on SQLite and on PostgreSQL: one
// statement checks and writes; values the database stores in another form,
// and rows a trigger changes, come back into the dataset so that the next
// post still matches the row; the statements a PostgreSQL connection keeps
// prepared stay bounded and survive a table that changed shape.
#include <gtest/gtest.h>

#include "data/sqldataset.h"
#include "dbfixture.h"

using namespace zq;
using zqtest::DbTest;
using zqtest::QueryOne;

namespace {

Owned<TSQLDataSet> OpenTable(TDBConnection& c, const std::string& table) {
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(&c);
  ds->SetTableName(table);
  ds->Open();
  return ds;
}

void EditField(TDataSet& ds, const char* field, const std::string& value) {
  ds.Edit();
  ds.FieldByName(field)->SetAsString(value);
  ds.Post();
}

}  // namespace

class DbWriteTest : public DbTest {};

TEST_P(DbWriteTest, ValuesTheDatabaseRespellsAreShownAsStoredAndTheNextPostMatches) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = OpenTable(*c, "customers");
  // A number the database keeps in its own spelling ("7.50" or 7.5).
  EditField(*ds, "balance", "7,5");
  EXPECT_EQ(ds->FieldByName("balance")->Value(),
            QueryOne(*db, "SELECT balance FROM customers WHERE id = 1"));
  // Text is kept as written, blanks and all.
  const std::string text = "  Ünïcode 'quoted' \"name\"  ";
  EditField(*ds, "name", text);
  EXPECT_EQ(ds->FieldByName("name")->AsString(), text);
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), text);
  // The dataset's copy still matches the row: further posts go through.
  EditField(*ds, "country", "Chile");
  EditField(*ds, "balance", "8");
  EXPECT_EQ(QueryOne(*db, "SELECT country FROM customers WHERE id = 1"), "Chile");
  EXPECT_EQ(ds->FieldByName("balance")->Value(),
            QueryOne(*db, "SELECT balance FROM customers WHERE id = 1"));
  // And a change by another session is still caught by the one statement.
  auto other = db->Connect();
  other->Execute("UPDATE customers SET note = ? WHERE id = 1", {std::string("theirs")});
  ds->Edit();
  ds->FieldByName("name")->SetAsString("Mine");
  try {
    ds->Post();
    FAIL() << "a row changed by another session was overwritten";
  } catch (const EUpdateConflict& e) {
    EXPECT_STREQ(e.what(), "The record was changed by another user since it was read");
  }
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), text);
  ds->Cancel();
  // Deleted meanwhile: the other message, nothing written.
  other->Execute("DELETE FROM customers WHERE id = 2", {});
  ds->Next();
  ds->Edit();
  ds->FieldByName("name")->SetAsString("Ghost");
  try {
    ds->Post();
    FAIL() << "the post of a deleted row succeeded";
  } catch (const EUpdateConflict& e) {
    EXPECT_STREQ(e.what(), "The record was deleted by another user since it was read");
  }
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE id = 2"), "0");
}

TEST_P(DbWriteTest, RowsATriggerChangesAreReadBackSoTheNextPostMatches) {
  db->CreateCustomers();
  if (db->Kind() == "sqlite") {
    db->Script(
        "CREATE TRIGGER stamp AFTER UPDATE OF name ON customers BEGIN "
        "UPDATE customers SET note = 'renamed to ' || NEW.name WHERE id = NEW.id; END;");
  } else {
    db->Script(
        "CREATE FUNCTION stamp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.name IS DISTINCT FROM OLD.name THEN NEW.note := 'renamed to ' || NEW.name; END IF; "
        "RETURN NEW; END $$;"
        "CREATE TRIGGER stamp BEFORE UPDATE ON customers FOR EACH ROW EXECUTE FUNCTION stamp();");
  }
  auto c = db->Connect();
  EXPECT_TRUE(c->RewritesRows("customers"));
  auto ds = OpenTable(*c, "customers");
  EditField(*ds, "name", "Alicia");
  EXPECT_EQ(ds->FieldByName("note")->AsString(), "renamed to Alicia");
  // Without the read-back the dataset would hold the old note and this post
  // would be refused as a change by another user.
  EditField(*ds, "country", "Peru");
  EXPECT_EQ(QueryOne(*db, "SELECT country FROM customers WHERE id = 1"), "Peru");
  EXPECT_EQ(QueryOne(*db, "SELECT note FROM customers WHERE id = 1"), "renamed to Alicia");
}

TEST_P(DbWriteTest, OnlyTablesWithTriggersOrGeneratedColumnsAreReadBackWhole) {
  db->CreateCustomers();
  auto c = db->Connect();
  EXPECT_FALSE(c->RewritesRows("customers"));
  // A trigger on another table, or one named like a table in other case, is not this table's.
  db->Script("CREATE TABLE log (id " + db->Serial() + ", what TEXT);");
  if (db->Kind() == "sqlite") {
    db->Script(
        "CREATE TRIGGER keep AFTER INSERT ON log BEGIN SELECT 1; END;"
        "CREATE TABLE parts (id INTEGER PRIMARY KEY, price NUMERIC, doubled NUMERIC "
        "GENERATED ALWAYS AS (price * 2) STORED);");
  } else {
    db->Script(
        "CREATE FUNCTION keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;"
        "CREATE TRIGGER keep BEFORE INSERT ON log FOR EACH ROW EXECUTE FUNCTION keep();"
        "CREATE TABLE parts (id SERIAL PRIMARY KEY, price NUMERIC, doubled NUMERIC "
        "GENERATED ALWAYS AS (price * 2) STORED);");
  }
  EXPECT_FALSE(c->RewritesRows("customers"));
  EXPECT_TRUE(c->RewritesRows("log"));
  EXPECT_TRUE(c->RewritesRows("parts"));
}

INSTANTIATE_TEST_SUITE_P(Databases, DbWriteTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- PostgreSQL

class DbPreparedTest : public DbTest {};

TEST_P(DbPreparedTest, KeptStatementsAreBoundedAndFollowATableThatChangedShape) {
  auto c = db->Connect();
  auto* pg = dynamic_cast<TPGConnection*>(c.get());
  ASSERT_NE(pg, nullptr);
  // Many different statements: each answers right, the kept ones stay bounded.
  const int many = static_cast<int>(TPGConnection::kCacheSize) * 2;
  for (int i = 0; i < many; ++i) {
    auto r = c->Query("SELECT CAST(? AS integer) + " + std::to_string(i), {std::string("1")});
    ASSERT_EQ(r.Rows.at(0).at(0), std::to_string(i + 1));
  }
  EXPECT_LE(pg->PreparedCount(), TPGConnection::kCacheSize);
  // The first one was released and is prepared again.
  EXPECT_EQ(c->Query("SELECT CAST(? AS integer) + 0", {std::string("41")}).Rows.at(0).at(0), "41");
  EXPECT_LE(pg->PreparedCount(), TPGConnection::kCacheSize);

  // The same statement text after the table was made again with another column type.
  db->Script("CREATE TABLE shape (id integer PRIMARY KEY, v integer); INSERT INTO shape VALUES (1, 5);");
  EXPECT_EQ(c->Query("SELECT v FROM shape WHERE id = ?", {std::string("1")}).Rows.at(0).at(0), "5");
  db->Script("DROP TABLE shape; CREATE TABLE shape (id integer PRIMARY KEY, v text);"
             "INSERT INTO shape VALUES (1, 'five');");
  EXPECT_EQ(c->Query("SELECT v FROM shape WHERE id = ?", {std::string("1")}).Rows.at(0).at(0),
            "five");

  // Inside a failed transaction nothing new is kept, and the error stays the database's.
  pg->ExecuteScript("BEGIN");
  EXPECT_THROW(c->Query("SELECT v FROM no_such_table", {}), EDatabaseError);
  const size_t kept = pg->PreparedCount();
  EXPECT_THROW(c->Query("SELECT 1 + CAST(? AS integer)", {std::string("1")}), EDatabaseError);
  EXPECT_EQ(pg->PreparedCount(), kept);
  pg->ExecuteScript("ROLLBACK");
  EXPECT_EQ(c->Query("SELECT 1 + CAST(? AS integer)", {std::string("1")}).Rows.at(0).at(0), "2");
}

INSTANTIATE_TEST_SUITE_P(Databases, DbPreparedTest, ::testing::Values("postgres"),
                         [](const auto& info) { return info.param; });
