/*
 * Tests a data-aware navigator and grid that reach a SQL dataset over a SQLite table through a
 * data source. Each test makes a TDb holding a fresh file with N rows. MakeHost then builds a form
 * inside a host fixture and records the dataset, source, navigator and grid in a TPage. Tests
 * either drive the dataset directly or send the NAV1.DoNavClick and GRID1.DoGridClick callbacks.
 * They then check button states, dataset position and state, the HTML returned for NAV1 and GRID1,
 * and the file as read through a second connection. The TDb is declared before the host, so C++
 * destroys it after the host.
 */
#include "components/dbcontrols/dbcontrols.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "data/sqldataset.h"
#include "data/sqlite/sqliteconnection.h"
#include "host/application.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

// A SQLite file of its own with a customers table of ARows rows.
class TDb {
 public:
  // The static counter and the process id together keep paths distinct between TDbs in one test
  // run and between test processes running at once. Ids start at 1 on the empty table, so row i
  // has id i, name "Customer i" and balance i.
  explicit TDb(int ARows) {
    static int counter = 0;
    path_ = ::testing::TempDir() + "zqdbctl_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".db";
    // A file left over from an earlier run would still hold the table, and the CREATE TABLE would
    // then fail.
    std::remove(path_.c_str());
    conn = std::make_unique<TSQLiteConnection>(path_);
    // The CHECK on balance is what the failed-post tests rely on to make a post fail.
    conn->ExecuteScript(
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, balance NUMERIC CHECK (balance >= 0))");
    for (int i = 1; i <= ARows; ++i)
      conn->Execute("INSERT INTO customers (name, balance) VALUES (?, ?)",
                    {"Customer " + std::to_string(i), std::to_string(i)});
  }
  ~TDb() {
    // The connection is closed before its file is removed.
    conn.reset();
    std::remove(path_.c_str());
  }
  // Opens a separate connection to the same file, so a test can see what was really written or act
  // as another session.
  std::unique_ptr<TSQLiteConnection> Other() const { return std::make_unique<TSQLiteConnection>(path_); }
  std::unique_ptr<TSQLiteConnection> conn;

 private:
  std::string path_;
};

// A form with a dataset over the table, a navigator and a grid.
struct TPage {
  // These pointers are set by the form builder in MakeHost and are null until then.
  TSQLDataSet* ds = nullptr;
  TDataSource* src = nullptr;
  TIWZQDBNavigator* nav = nullptr;
  TIWZQDBGrid* grid = nullptr;
};

// The builder captures db and p by reference, so both must outlive the returned fixture. When
// AOpen is false, the dataset is left closed.
THostFixture MakeHost(TDb& db, TPage& p, int APageSize = 10, bool AOpen = true) {
  return THostFixture([&db, &p, APageSize, AOpen](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    p.ds = Create<TSQLDataSet>(f);
    p.ds->SetConnection(db.conn.get());
    p.ds->SetTableName("customers");
    p.src = Create<TDataSource>(f);
    p.src->SetDataSet(p.ds);
    p.nav = Create<TIWZQDBNavigator>(f);
    p.nav->SetName("Nav1");
    p.nav->SetParent(f);
    p.nav->SetDataSource(p.src);
    p.grid = Create<TIWZQDBGrid>(f);
    p.grid->SetName("Grid1");
    p.grid->SetParent(f);
    p.grid->SetPageSize(APageSize);
    // The rendered heading row has only name and balance, so the unknown field nosuchfield is
    // dropped.
    p.grid->SetColumns("name, balance, nosuchfield");
    p.grid->SetDataSource(p.src);
    if (AOpen) p.ds->Open();
    return f;
  });
}

// Returns the HTML of the first update for AId, or an empty string, so find on a missing update
// gives npos.
std::string UpdateOf(const hosttest::TCallbackResult& r, const std::string& AId) {
  for (const auto& [id, html] : r.Updates)
    if (id == AId) return html;
  return {};
}

// Builds one '1' or '0' per button, in enum order from nbFirst to nbRefresh. This assumes those
// enum values are contiguous. The legend in the first test gives the ten positions.
std::string Enabled(const TIWZQDBNavigator& nav) {
  std::string s;
  for (int i = nbFirst; i <= nbRefresh; ++i) s += nav.ButtonEnabled(static_cast<TIWZQNavigateBtn>(i)) ? '1' : '0';
  return s;
}

// ------------------------------------------------------------ navigator state rules

TEST(DBNavigator, ButtonsFollowTheDataSetsState) {
  TDb db(3);
  TPage p;
  THostFixture host = MakeHost(db, p);
  //                      F P N L I D E P C R
  EXPECT_EQ(Enabled(*p.nav), "0011111001");  // on the first row
  p.ds->Next();
  EXPECT_EQ(Enabled(*p.nav), "1111111001");
  p.ds->Last();
  EXPECT_EQ(Enabled(*p.nav), "1100111001");  // on the last row
  p.ds->Edit();
  EXPECT_EQ(Enabled(*p.nav), "0000000110");  // only post and cancel while editing
  p.ds->Cancel();
  p.ds->Insert();
  EXPECT_EQ(Enabled(*p.nav), "0000000110");
  p.ds->Cancel();
  p.ds->SetReadOnly(true);
  // The Cancel left the dataset on the last row, so Next and Last also stay off.
  EXPECT_EQ(Enabled(*p.nav), "1100000001");  // nothing that writes on a read-only dataset
  p.ds->SetReadOnly(false);
  // A hidden button counts as disabled even when the state would allow it.
  p.nav->SetButtonVisible(nbDelete, false);
  EXPECT_FALSE(p.nav->ButtonEnabled(nbDelete));
  p.ds->Close();
  EXPECT_EQ(Enabled(*p.nav), "0000000000");
  p.ds->Open();
  p.nav->SetDataSource(nullptr);
  EXPECT_EQ(Enabled(*p.nav), "0000000000");
}

TEST(DBNavigator, EmptyTableOffersInsertAndRefreshOnly) {
  TDb db(0);
  TPage p;
  THostFixture host = MakeHost(db, p);
  // With no rows, nothing can move or change, so only Insert and Refresh remain.
  EXPECT_EQ(Enabled(*p.nav), "0000100001");
}

TEST(DBNavigator, RendersButtonsWithoutInlineHandlers) {
  TDb db(2);
  TPage p;
  THostFixture host = MakeHost(db, p);
  const std::string& page = host.FirstPage().Body();
  EXPECT_NE(page.find("<div id=\"NAV1\" class=\"zq-dbnav\" data-zq-dbnav=\"NAV1.DoNavClick\" role=\"toolbar\" style=\"position:absolute;left:0px;top:0px;font-size:10pt;\">"
                      "<button type=\"button\" data-btn=\"first\" disabled>First</button>"
                      "<button type=\"button\" data-btn=\"prior\" disabled>Prior</button>"
                      "<button type=\"button\" data-btn=\"next\">Next</button>"
                      "<button type=\"button\" data-btn=\"last\">Last</button>"
                      "<button type=\"button\" data-btn=\"insert\">Insert</button>"
                      "<button type=\"button\" data-btn=\"delete\">Delete</button>"
                      "<button type=\"button\" data-btn=\"edit\">Edit</button>"
                      "<button type=\"button\" data-btn=\"post\" disabled>Post</button>"
                      "<button type=\"button\" data-btn=\"cancel\" disabled>Cancel</button>"
                      "<button type=\"button\" data-btn=\"refresh\">Refresh</button></div>"),
            std::string::npos)
      << page;
  // The one delegated listener, once.
  const std::string listener = "jQuery(document).on(\"click\",\"[data-zq-dbnav] button[data-btn]\"";
  // Searching again just past the first match proves the listener is emitted exactly once.
  ASSERT_NE(page.find(listener), std::string::npos);
  EXPECT_EQ(page.find(listener, page.find(listener) + 1), std::string::npos);
  // Scans only the slice from the navigator div to the end of the grid's table.
  for (const char* inl : {" onclick=", " onmousedown=", " onchange="}) {
    const size_t nav = page.find("id=\"NAV1\"");
    // This is the first "</table>" after the grid's id, which closes the grid's own table.
    const size_t end = page.find("</table>", page.find("id=\"GRID1\""));
    EXPECT_EQ(page.substr(nav, end - nav).find(inl), std::string::npos) << inl;
  }
}

TEST(DBNavigator, CallbacksMoveAndEditTheDataSet) {
  TDb db(3);
  TPage p;
  THostFixture host = MakeHost(db, p);
  // "last" moves to record 3. The grid's data-row is zero-based, so that record shows as row 2.
  auto r = host.Callback("NAV1.DoNavClick", {{"btn", "last"}});
  EXPECT_EQ(r.Code, 200) << r.Error;
  EXPECT_EQ(p.ds->RecNo(), 3);
  // The navigator and the grid show the new state.
  EXPECT_NE(UpdateOf(r, "NAV1").find("data-btn=\"last\" disabled"), std::string::npos);
  EXPECT_NE(UpdateOf(r, "GRID1").find("<tr data-row=\"2\" class=\"zq-dbgrid-selected\""), std::string::npos);
  host.Callback("NAV1.DoNavClick", {{"btn", "edit"}});
  EXPECT_EQ(p.ds->State(), dsEdit);
  p.ds->FieldByName("name")->SetAsString("Changed");
  host.Callback("NAV1.DoNavClick", {{"btn", "post"}});
  EXPECT_EQ(p.ds->State(), dsBrowse);
  // The second connection sees "Changed", so the post reached the file.
  EXPECT_EQ(db.Other()->Query("SELECT name FROM customers WHERE id = 3", {}).Rows[0][0], "Changed");
  // This deletes record 3, which leaves 2 rows.
  host.Callback("NAV1.DoNavClick", {{"btn", "delete"}});
  EXPECT_EQ(db.Other()->Query("SELECT COUNT(*) FROM customers", {}).Rows[0][0], "2");
  host.Callback("NAV1.DoNavClick", {{"btn", "insert"}});
  EXPECT_EQ(p.ds->State(), dsInsert);
  p.ds->FieldByName("name")->SetAsString("New one");
  // Cancelling the insert discards it, so the count stays 2.
  host.Callback("NAV1.DoNavClick", {{"btn", "cancel"}});
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_EQ(db.Other()->Query("SELECT COUNT(*) FROM customers", {}).Rows[0][0], "2");
}

TEST(DBNavigator, TheServerRefusesButtonsTheStateDisables) {
  TDb db(3);
  TPage p;
  THostFixture host = MakeHost(db, p);
  // With the dataset read-only, delete and edit are disabled. Prior is also disabled on row 1, and
  // "<script>" names no button.
  p.ds->SetReadOnly(true);
  // A forged click on a button shown disabled does nothing.
  host.Callback("NAV1.DoNavClick", {{"btn", "delete"}});
  host.Callback("NAV1.DoNavClick", {{"btn", "edit"}});
  host.Callback("NAV1.DoNavClick", {{"btn", "prior"}});
  host.Callback("NAV1.DoNavClick", {{"btn", "<script>"}});
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_EQ(p.ds->RecNo(), 1);
  EXPECT_EQ(db.Other()->Query("SELECT COUNT(*) FROM customers", {}).Rows[0][0], "3");
  // A disabled control takes no clicks at all.
  p.ds->SetReadOnly(false);
  // Turning off the control's Enabled field blocks even a click that the dataset state allows.
  p.nav->Enabled = false;
  host.Callback("NAV1.DoNavClick", {{"btn", "next"}});
  EXPECT_EQ(p.ds->RecNo(), 1);
}

TEST(DBNavigator, AFailedPostShowsTheMessageAndKeepsTheEdit) {
  TDb db(2);
  TPage p;
  THostFixture host = MakeHost(db, p);
  host.Callback("NAV1.DoNavClick", {{"btn", "edit"}});
  // -5 breaks CHECK (balance >= 0), so the post must fail inside the database.
  p.ds->FieldByName("balance")->SetAsString("-5");  // the check constraint refuses it
  auto r = host.Callback("NAV1.DoNavClick", {{"btn", "post"}});
  EXPECT_EQ(p.ds->State(), dsEdit);
  EXPECT_EQ(p.ds->FieldByName("balance")->AsString(), "-5");
  EXPECT_FALSE(p.nav->ErrorMessage().empty());
  EXPECT_NE(UpdateOf(r, "NAV1").find("<div class=\"zq-dbcontrol-error\" role=\"alert\">"), std::string::npos);
  // Row 1 still holds its original balance of 1.
  EXPECT_EQ(db.Other()->Query("SELECT balance FROM customers WHERE id = 1", {}).Rows[0][0], "1");

  // Changed by another session meanwhile: reported, never overwritten.
  p.ds->FieldByName("balance")->SetAsString("7");
  // This write goes through a separate connection, so it acts as a concurrent session changing the
  // row under the edit.
  db.Other()->Execute("UPDATE customers SET name = ? WHERE id = 1", {"Theirs"});
  host.Callback("NAV1.DoNavClick", {{"btn", "post"}});
  EXPECT_EQ(p.ds->State(), dsEdit);
  EXPECT_NE(p.nav->ErrorMessage(), "");
  // Their name survives, and the edited balance of 7 is not written.
  EXPECT_EQ(db.Other()->Query("SELECT name, balance FROM customers WHERE id = 1", {}).Rows[0],
            (TRecord{"Theirs", "1"}));
  // A successful action clears the message.
  host.Callback("NAV1.DoNavClick", {{"btn", "cancel"}});
  EXPECT_EQ(p.nav->ErrorMessage(), "");
  auto r2 = host.Callback("NAV1.DoNavClick", {{"btn", "refresh"}});
  EXPECT_EQ(UpdateOf(r2, "NAV1").find("zq-dbcontrol-error"), std::string::npos);
}

TEST(DBNavigator, AFreedDataSourceLeavesNoDanglingPointer) {
  TDb db(2);
  TPage p;
  THostFixture host = MakeHost(db, p);
  // Deleting the source must null both links. Afterwards a callback still answers 200 and the grid
  // shows no pages.
  delete p.src;  // the owner lets go: the link is told
  EXPECT_EQ(p.nav->GetDataSource(), nullptr);
  EXPECT_EQ(p.grid->GetDataSource(), nullptr);
  auto r = host.Callback("NAV1.DoNavClick", {{"btn", "next"}});
  EXPECT_EQ(r.Code, 200) << r.Error;
  EXPECT_NE(UpdateOf(r, "GRID1").find("Page 0 of 0"), std::string::npos);
}

// ------------------------------------------------------------ grid

TEST(DBGrid, EscapesEveryCellAndHeading) {
  TDb db(0);
  const std::string hostile = "<script>alert(1)</script>\"&'<img src=x onerror=alert(2)>";
  // The value is bound as a parameter, so the hostile text is stored verbatim.
  db.conn->Execute("INSERT INTO customers (name, balance) VALUES (?, 1)", {hostile});
  TPage p;
  THostFixture host = MakeHost(db, p);
  const std::string& page = host.FirstPage().Body();
  EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  // Each of < > " & ' appears as an entity in the cell.
  EXPECT_NE(page.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;&quot;&amp;&#39;&lt;img src=x onerror=alert(2)&gt;</td>"),
            std::string::npos)
      << page;
}

TEST(DBGrid, RendersTheCurrentPageWithTheSelectedRow) {
  TDb db(3);
  TPage p;
  // With a page size of 2 and 3 rows, page 1 holds rows 0 and 1 and there are 2 pages. The pager's
  // data-page values are zero-based, but its label counts from 1.
  THostFixture host = MakeHost(db, p, 2);
  EXPECT_NE(host.FirstPage().Body().find(
                "<div id=\"GRID1\" class=\"zq-dbgrid\" data-zq-dbgrid=\"GRID1.DoGridClick\" style=\"position:absolute;left:0px;top:0px;font-size:10pt;\"><table>"
                "<thead><tr><th>name</th><th>balance</th></tr></thead><tbody>"
                "<tr data-row=\"0\" class=\"zq-dbgrid-selected\" aria-selected=\"true\"><td>Customer 1</td><td>1</td></tr>"
                "<tr data-row=\"1\"><td>Customer 2</td><td>2</td></tr></tbody></table>"
                "<div class=\"zq-dbgrid-pager\"><button type=\"button\" data-page=\"-1\" disabled>\u2039</button>"
                "<span class=\"zq-dbgrid-pageinfo\">Page 1 of 2</span>"
                "<button type=\"button\" data-page=\"1\">\u203a</button></div></div>"),
            std::string::npos)
      << host.FirstPage().Body();
}

TEST(DBGrid, PagingStaysWithinThePages) {
  TDb db(25);
  TPage p;
  THostFixture host = MakeHost(db, p, 10);
  // 25 rows at 10 per page round up to 3 pages, numbered 0 to 2.
  EXPECT_EQ(p.grid->PageCount(), 3);
  EXPECT_EQ(p.grid->Page(), 0);
  // Out-of-range pages are clamped: 99 becomes 2 and -4 becomes 0.
  p.grid->SetPage(99);
  EXPECT_EQ(p.grid->Page(), 2);
  p.grid->SetPage(-4);
  EXPECT_EQ(p.grid->Page(), 0);
  // Page 2 holds rows 20 to 24, so row 24 is present and rows 19 and 25 are absent. The forward
  // button points at data-page 3 and is disabled.
  auto r = host.Callback("GRID1.DoGridClick", {{"page", "2"}});
  EXPECT_EQ(p.grid->Page(), 2);
  EXPECT_EQ(p.ds->RecNo(), 1);  // paging does not move the dataset
  const std::string html = UpdateOf(r, "GRID1");
  EXPECT_NE(html.find("data-row=\"24\""), std::string::npos);
  EXPECT_EQ(html.find("data-row=\"25\""), std::string::npos);
  EXPECT_EQ(html.find("data-row=\"19\""), std::string::npos);
  EXPECT_NE(html.find("Page 3 of 3"), std::string::npos);
  EXPECT_NE(html.find("data-page=\"3\" disabled"), std::string::npos);
  // Values outside int range, non-numbers, an empty value and exponent notation all leave the page
  // at 2.
  for (const char* bad : {"2147483648", "-2147483649", "abc", "", "1e3"}) {
    host.Callback("GRID1.DoGridClick", {{"page", bad}});
    EXPECT_EQ(p.grid->Page(), 2) << bad;
  }
  // A parseable but too-large page still leaves the grid on the last page.
  host.Callback("GRID1.DoGridClick", {{"page", "1000000"}});
  EXPECT_EQ(p.grid->Page(), 2);
  // The page follows the dataset when it moves.
  p.ds->SetRecNo(15);
  EXPECT_EQ(p.grid->Page(), 1);
  // A page size of 0 is raised to 1, which gives 25 pages.
  p.grid->SetPageSize(0);
  EXPECT_EQ(p.grid->PageSize(), 1);
  EXPECT_EQ(p.grid->PageCount(), 25);
}

TEST(DBGrid, ClickingARowMovesTheDataSetAndOnlyToARealRow) {
  TDb db(25);
  TPage p;
  THostFixture host = MakeHost(db, p, 10);
  int selected = 0;
  // Counts OnSelect calls, so the test can confirm that rejected clicks never fire it.
  p.grid->OnSelect = TNotifyEvent(&p, [&selected](TObject*) { ++selected; });
  host.Callback("GRID1.DoGridClick", {{"page", "1"}});
  // Row indexes are absolute rather than page-relative, so row 12 on page 1 is record 13. The
  // navigator then leaves First enabled.
  auto r = host.Callback("GRID1.DoGridClick", {{"row", "12"}});
  EXPECT_EQ(p.ds->RecNo(), 13);
  EXPECT_EQ(p.ds->FieldByName("name")->AsString(), "Customer 13");
  EXPECT_EQ(selected, 1);
  EXPECT_NE(UpdateOf(r, "GRID1").find("<tr data-row=\"12\" class=\"zq-dbgrid-selected\""), std::string::npos);
  EXPECT_NE(UpdateOf(r, "NAV1").find("data-btn=\"first\">"), std::string::npos);
  // -1 and 25 fall outside indexes 0 to 24. The rest overflow or are not plain integers. None of
  // them moves the dataset, fires OnSelect or touches the table.
  for (const char* bad : {"-1", "25", "99999999999", "abc", "3;DROP TABLE customers"}) {
    host.Callback("GRID1.DoGridClick", {{"row", bad}});
    EXPECT_EQ(p.ds->RecNo(), 13) << bad;
  }
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(db.Other()->Query("SELECT COUNT(*) FROM customers", {}).Rows[0][0], "25");
}

TEST(DBGrid, ClickingAnotherRowWhileEditingPostsFirstOrKeepsTheEdit) {
  TDb db(3);
  TPage p;
  THostFixture host = MakeHost(db, p);
  p.ds->Edit();
  // -1 breaks the CHECK, so the post that a move to another row requires will fail.
  p.ds->FieldByName("balance")->SetAsString("-1");
  host.Callback("GRID1.DoGridClick", {{"row", "2"}});
  // The post the move needs fails: the edit stays, the row stays, the grid says why.
  EXPECT_EQ(p.ds->State(), dsEdit);
  EXPECT_EQ(p.ds->RecNo(), 1);
  EXPECT_FALSE(p.grid->ErrorMessage().empty());
  p.ds->FieldByName("balance")->SetAsString("42");
  // With a valid value, the post succeeds and the move goes to row index 2, which is RecNo 3. The
  // grid's error message clears and the file holds 42.
  host.Callback("GRID1.DoGridClick", {{"row", "2"}});
  EXPECT_EQ(p.ds->RecNo(), 3);
  EXPECT_EQ(p.grid->ErrorMessage(), "");
  EXPECT_EQ(db.Other()->Query("SELECT balance FROM customers WHERE id = 1", {}).Rows[0][0], "42");
}

// Each host has its own page and dataset over one file. Row 20 becomes RecNo 21 on page 20 / 10 =
// 2, and row 3 becomes RecNo 4 on page 0.
TEST(DBGrid, TwoSessionsBrowseTheirOwnDataSets) {
  TDb db(25);
  TPage a, b;
  THostFixture hostA = MakeHost(db, a, 10);
  THostFixture hostB = MakeHost(db, b, 10);
  hostA.Callback("GRID1.DoGridClick", {{"row", "20"}});
  hostB.Callback("GRID1.DoGridClick", {{"row", "3"}});
  EXPECT_EQ(a.ds->RecNo(), 21);
  EXPECT_EQ(b.ds->RecNo(), 4);
  EXPECT_EQ(a.grid->Page(), 2);
  EXPECT_EQ(b.grid->Page(), 0);
}

}  // namespace
}  // namespace zq
