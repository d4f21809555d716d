// The SQL dataset on SQLite and on PostgreSQL: browsing, editing, the
// optimistic check between two sessions, failed posts, checked names.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "data/sqldataset.h"
#include "dbfixture.h"

using namespace zq;
using zqtest::DbTest;
using zqtest::QueryOne;

namespace {

// Builds a dataset over a whole table, wired to the given connection, and opens it. It throws if
// the table is not found, so the returned dataset is always active.
Owned<TSQLDataSet> OpenTable(TDBConnection& c, const std::string& table) {
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(&c);
  ds->SetTableName(table);
  ds->Open();
  return ds;
}

// The numeric text of a value, whatever the database's spelling ("10.50", "10.5").
double Num(const TFieldValue& v) {
  // A missing value gives -1, which no expected balance in these tests equals. std::stod reads
  // "10.50" and "10.5" as the same number, so the two databases' spellings compare equal.
  return v ? std::stod(*v) : -1;
}

}  // namespace

TEST_P(DbTest, OpensATableAndNavigates) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = OpenTable(*c, "customers");
  ASSERT_EQ(ds->FieldCount(), 5);
  // The lookup ignores case, but the field keeps the column's own spelling.
  EXPECT_EQ(ds->FieldByName("ID")->FieldName(), "id");  // case-insensitive lookup
  EXPECT_EQ(ds->FieldByName("id")->DataType(), ftInteger);
  EXPECT_EQ(ds->FieldByName("balance")->DataType(), ftFMTBcd);
  EXPECT_EQ(ds->FieldByName("name")->DataType(), ftString);
  EXPECT_EQ(ds->FindField("missing"), nullptr);
  EXPECT_THROW(ds->FieldByName("missing"), EDatabaseError);
  // CreateCustomers inserts four rows, Alice through Dave.
  EXPECT_EQ(ds->RecordCount(), 4);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Alice");
  // After Open the cursor is on the first row and Bof is set.
  EXPECT_TRUE(ds->Bof());
  ds->Next();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Bob");
  ds->Last();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Dave");
  EXPECT_TRUE(ds->Eof());
  // Next on the last row does not move: RecNo counts from 1 and stays at 4.
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 4);
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Carol");
  ds->First();
  // Prior on the first row leaves RecNo at 1 and sets Bof again.
  ds->Prior();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_TRUE(ds->Locate("country", std::string("Spain")));
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Carol");
  // A failed Locate returns false and leaves the cursor where it was.
  EXPECT_FALSE(ds->Locate("country", std::string("Italy")));
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Carol");  // no move
  EXPECT_TRUE(ds->FieldByName("note")->IsNull());
  ds->Close();
  EXPECT_EQ(ds->State(), dsInactive);
  // Closing also drops the field list, so FieldCount goes from 5 to 0.
  EXPECT_EQ(ds->FieldCount(), 0);
}

TEST_P(DbTest, EditPostCancelInsertDeleteReachTheDatabase) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = OpenTable(*c, "customers");
  // Edit and post.
  ds->Edit();
  EXPECT_EQ(ds->State(), dsEdit);
  ds->FieldByName("name")->SetAsString("Alicia");
  ds->FieldByName("balance")->SetAsString("12,25");  // a decimal comma is taken
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), "Alicia");
  EXPECT_DOUBLE_EQ(Num(QueryOne(*db, "SELECT balance FROM customers WHERE id = 1")), 12.25);
  // Cancel restores the values read.
  ds->Edit();
  ds->FieldByName("name")->SetAsString("Nobody");
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Nobody");
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Alicia");
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), "Alicia");
  // Insert: the database gives the key.
  ds->Insert();
  EXPECT_EQ(ds->State(), dsInsert);
  ds->FieldByName("name")->SetAsString("Eve");
  ds->Post();
  // The count goes from 4 to 5. A non-empty id shows that the key generated by the database was
  // read back into the current record.
  EXPECT_EQ(ds->RecordCount(), 5);
  std::string id = ds->FieldByName("id")->AsString();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = ?", {id}), "Eve");
  // Delete.
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 4);
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE id = ?", {id}), "0");
  // A field outside edit state cannot be written.
  EXPECT_THROW(ds->FieldByName("name")->SetAsString("x"), EDatabaseError);
}

// Each connection is its own session. The other session changes only country, but Post still
// conflicts, so the check covers more than the columns this session edited.
TEST_P(DbTest, RowChangedByAnotherSessionIsReportedNotOverwritten) {
  db->CreateCustomers();
  auto c1 = db->Connect();
  auto c2 = db->Connect();
  auto mine = OpenTable(*c1, "customers");
  auto theirs = OpenTable(*c2, "customers");
  mine->Edit();
  mine->FieldByName("name")->SetAsString("Mine");
  theirs->Edit();
  theirs->FieldByName("country")->SetAsString("Italy");
  theirs->Post();
  try {
    mine->Post();
    FAIL() << "the post of a row changed since it was read succeeded";
  } catch (const EUpdateConflict& e) {
    EXPECT_STREQ(e.what(), "The record was changed by another user since it was read");
  }
  // Still editing, with the user's value; the other session's change kept.
  EXPECT_EQ(mine->State(), dsEdit);
  EXPECT_EQ(mine->FieldByName("name")->AsString(), "Mine");
  // The conflicting Post wrote nothing: name is still Alice while country keeps the other
  // session's Italy.
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), "Alice");
  EXPECT_EQ(QueryOne(*db, "SELECT country FROM customers WHERE id = 1"), "Italy");
  // After a refresh the edit goes through.
  mine->Cancel();
  mine->Refresh();
  mine->Edit();
  mine->FieldByName("name")->SetAsString("Mine");
  mine->Post();
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), "Mine");
  EXPECT_EQ(QueryOne(*db, "SELECT country FROM customers WHERE id = 1"), "Italy");
}

TEST_P(DbTest, RowDeletedOrChangedByAnotherProcessIsReportedOnDeleteAndPost) {
  db->CreateCustomers();
  auto c1 = db->Connect();
  auto mine = OpenTable(*c1, "customers");
  mine->Next();  // Bob
  // Another process changes Bob, then deletes Carol.
  db->Script("UPDATE customers SET note = 'changed' WHERE name = 'Bob'");
  // A change to any column (here note) since the read makes Delete conflict. Bob's row stays in
  // the database and in the dataset.
  EXPECT_THROW(mine->Delete(), EUpdateConflict);
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE name = 'Bob'"), "1");
  EXPECT_EQ(mine->RecordCount(), 4);
  mine->Next();  // Carol
  db->Script("DELETE FROM customers WHERE name = 'Carol'");
  mine->Edit();
  mine->FieldByName("note")->SetAsString("x");
  try {
    mine->Post();
    FAIL() << "posting a deleted row succeeded";
  } catch (const EUpdateConflict& e) {
    EXPECT_STREQ(e.what(), "The record was deleted by another user since it was read");
  }
  EXPECT_EQ(mine->State(), dsEdit);
  // Carol's row was removed by the other process and the refused Post wrote nothing: 4 - 1 = 3
  // rows.
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers"), "3");
}

TEST_P(DbTest, FailedPostKeepsTheEditAndTheDatabase) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = OpenTable(*c, "customers");
  ds->Edit();
  ds->FieldByName("name")->SetAsString("Changed");
  // The table's CHECK (balance >= 0) rejects this. The error arrives as EDatabaseError, and the
  // user's typed values survive it.
  ds->FieldByName("balance")->SetAsString("-1");  // violates the check constraint
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Changed");
  EXPECT_EQ(ds->FieldByName("balance")->AsString(), "-1");
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), "Alice");
  // The stored row is untouched: Alice and 10.5.
  EXPECT_DOUBLE_EQ(Num(QueryOne(*db, "SELECT balance FROM customers WHERE id = 1")), 10.5);
  // Corrected, it posts.
  ds->FieldByName("balance")->SetAsString("1");
  ds->Post();
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM customers WHERE id = 1"), "Changed");
  // A required field left empty on insert: refused before the database.
  ds->Insert();
  // name is NOT NULL and nothing was set, so the insert is refused and the row count stays at 4.
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers"), "4");
}

TEST_P(DbTest, TextThatIsNotANumberNamesTheFieldAndLeavesTheRecord) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = OpenTable(*c, "customers");
  ds->Edit();
  std::string before = ds->FieldByName("balance")->AsString();
  // The list covers letters, trailing junk, repeated commas, a lone trailing comma, a double sign
  // and exponent notation. Each must be refused with a message naming the text and the field.
  for (const char* bad : {"abc", "12abc", "1,2,3", "", "5,", "--1", "1e5"}) {
    if (std::string(bad).empty()) continue;  // empty clears a number field
    try {
      ds->FieldByName("balance")->SetAsString(bad);
      FAIL() << bad << " was taken as a number";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("'") + bad + "' is not a valid number for field 'balance'");
    }
    EXPECT_EQ(ds->FieldByName("balance")->AsString(), before);
  }
  EXPECT_FALSE(ds->Modified());
  // An integer field refuses trailing text in the same way.
  EXPECT_THROW(ds->FieldByName("id")->SetAsString("7x"), EDatabaseError);
  // Empty edit text sets a number field to null instead of being refused.
  ds->FieldByName("balance")->SetEditText("");
  EXPECT_TRUE(ds->FieldByName("balance")->IsNull());
}

TEST_P(DbTest, NamesAreCheckedAgainstTheSchema) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(c.get());
  for (const char* name : {"customers; DROP TABLE customers", "customers\" --", "nosuch"}) {
    ds->SetTableName(name);
    try {
      ds->Open();
      FAIL() << name << " opened";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Table '") + name + "' not found");
    }
  }
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers"), "4");
  ds->SetTableName("customers");
  // An order-by that is not just a column name is refused when the dataset opens.
  ds->SetOrderBy("name; DROP TABLE customers");
  EXPECT_THROW(ds->Open(), EDatabaseError);
  // "NAME" resolves to the name column regardless of case; ordered by name, Dave is last.
  ds->SetOrderBy("NAME");
  ds->Open();
  ds->Last();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "Dave");
}

TEST_P(DbTest, QueryDatasetIsReadOnlyAndBindsItsParameters) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(c.get());
  // The parameter is bound, not pasted in: France matches Alice and Dave, giving 2 rows.
  ds->SetSQL("SELECT name, country FROM customers WHERE country = ? ORDER BY name",
             {std::string("France")});
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 2);
  // A dataset built from SQL text cannot be modified; Edit, Insert and Delete each throw.
  EXPECT_FALSE(ds->CanModify());
  EXPECT_THROW(ds->Edit(), EDatabaseError);
  EXPECT_THROW(ds->Insert(), EDatabaseError);
  EXPECT_THROW(ds->Delete(), EDatabaseError);
  ds->Close();
  // The quote-laden text is bound as one value, so it matches no name rather than every row.
  ds->SetSQL("SELECT name FROM customers WHERE name = ?", {std::string("x' OR '1'='1")});
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 0);
}

TEST_P(DbTest, RowCapIsEnforced) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(c.get());
  ds->SetTableName("customers");
  // A cap below the table's 4 rows makes Open throw and leaves the dataset inactive. A cap of
  // exactly 4 opens.
  ds->SetMaxRows(3);
  EXPECT_THROW(ds->Open(), EDatabaseError);
  EXPECT_FALSE(ds->Active());
  ds->SetMaxRows(4);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 4);
}

TEST_P(DbTest, HostileTextIsStoredLiterally) {
  db->CreateCustomers();
  auto c = db->Connect();
  auto ds = OpenTable(*c, "customers");
  const std::vector<std::string> hostile = {"O'Brien",
                                            "50% off",
                                            "under_score",
                                            "a; DROP TABLE customers; --",
                                            "x' OR '1'='1",
                                            "/* c */ -- d",
                                            "back\\slash",
                                            "\"quoted\"",
                                            "?",
                                            "$1"};
  // Each string is written into both name and note. It must read back unchanged and match exactly
  // one row through bound parameters, so the final count is 4 + 10 = 14.
  for (auto& h : hostile) {
    ds->Insert();
    ds->FieldByName("name")->SetAsString(h);
    ds->FieldByName("note")->SetAsString(h);
    ds->Post();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), h);
    EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE name = ? AND note = ?", {h, h}),
              "1")
        << h;
  }
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers"), std::to_string(4 + hostile.size()));
  // A NUL: SQLite stores it; PostgreSQL text cannot hold one, which is said
  // instead of storing a cut value.
  std::string nul("a\0b", 3);
  ds->Insert();
  ds->FieldByName("name")->SetAsString(nul);
  if (db->Kind() == "sqlite") {
    ds->Post();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), nul);
    EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE name = ?", {nul}), "1");
    // No row named just "a" exists, so the value was not cut at the NUL.
    EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE name = 'a'"), "0");
  } else {
    // On PostgreSQL the Post is refused, the dataset stays in insert state, and no cut value is
    // stored.
    EXPECT_THROW(ds->Post(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM customers WHERE name = 'a'"), "0");
  }
}

// Two sessions (threads, each its own connection) add to one balance at the
// same time, retrying after a conflict: no increment may be lost.
TEST_P(DbTest, TwoSessionsAtOnceLoseNoUpdate) {
  db->CreateCustomers();
  constexpr int kEach = 25;
  std::atomic<int> conflicts{0};
  std::atomic<bool> failed{false};
  // Each thread opens its own connection and dataset and keeps going until 25 posts have
  // succeeded.
  auto worker = [&] {
    try {
      auto c = db->Connect();
      auto ds = OpenTable(*c, "customers");
      for (int done = 0; done < kEach;) {
        // Refresh before each attempt, so that after a conflict the next read sees the other
        // thread's committed balance.
        ds->Refresh();
        ds->First();
        ds->Edit();
        // The cast truncates. The first read of 10.5 gives 10, so 0.5 is dropped once and later
        // reads are whole numbers.
        int v = static_cast<int>(std::stod(ds->FieldByName("balance")->AsString()));
        ds->FieldByName("balance")->SetAsString(std::to_string(v + 1));
        try {
          ds->Post();
          ++done;
        } catch (const EUpdateConflict&) {
          ++conflicts;
          ds->Cancel();
        }
      }
    } catch (const std::exception& e) {
      // A failure inside a thread is recorded here and the flag is checked after both threads have
      // joined.
      ADD_FAILURE() << e.what();
      failed = true;
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  ASSERT_FALSE(failed);
  // 10.5 - 0.5 + 2 × 25 = 60: every successful post added exactly one.
  EXPECT_DOUBLE_EQ(Num(QueryOne(*db, "SELECT balance FROM customers WHERE id = 1")),
                   10.5 + 2 * kEach - 0.5);
}

// The parameter string is used as the test name suffix, so each test runs once per database as
// .../sqlite and .../postgres.
INSTANTIATE_TEST_SUITE_P(Databases, DbTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });
