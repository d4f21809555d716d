// The data-aware inputs on SQLite and PostgreSQL: they show the current row,
// follow the dataset's state, write what the user posts back into the field
// (starting the edit), show the field's refusal in the control, and let go of
// freed data sources and datasets. The lookup select narrows its list by
// callback with terms taken literally and takes only keys of its list.
#include "controls/dblookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "data/dbfixture.h"
#include "data/sqldataset.h"
#include "host/application.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
using zqtest::DbTest;
using zqtest::QueryOne;

// A form with the customers dataset, one data-aware control per kind and a
// country lookup over a second dataset.
struct TForm {
  std::unique_ptr<TDBConnection> conn;
  TSQLDataSet* ds = nullptr;
  TDataSource* src = nullptr;
  TSQLDataSet* countries = nullptr;
  TDataSource* countrySrc = nullptr;
  TIWZQDBEdit* name = nullptr;
  TIWZQDBMemo* note = nullptr;
  TIWZQDBCheckBox* vip = nullptr;
  TIWZQDBSelect* tier = nullptr;
  TIWZQDBDateInput* since = nullptr;
  TIWZQDBNumberInput* balance = nullptr;
  TIWZQDBEdit* balanceText = nullptr;
  TIWZQDBLookupSelect* country = nullptr;
};

template <class T>
T* Place(TIWAppForm* f, const char* name, TDataSource* src, const char* field) {
  auto* c = Create<T>(f);
  c->SetName(name);
  c->SetParent(f);
  c->Font()->Size = 0;
  c->SetDataSource(src);
  c->SetDataField(field);
  return c;
}

void CreateTables(zqtest::TestDb& db) {
  db.Script("CREATE TABLE people (id " + db.Serial() +
            ", name VARCHAR(100) NOT NULL, country VARCHAR(60), balance NUMERIC(12,2) CHECK (balance >= 0),"
            " vip BOOLEAN NOT NULL DEFAULT FALSE, since DATE, tier VARCHAR(10), note TEXT);"
            "INSERT INTO people (name, country, balance, vip, since, tier, note) VALUES"
            " ('Alice', 'France', 10.50, TRUE, '2024-02-29', 'gold', 'first\nline'),"
            " ('Bob', 'Germany', 0, FALSE, NULL, NULL, NULL);"
            "CREATE TABLE countries (id " +
            db.Serial() + ", name VARCHAR(80) NOT NULL, code VARCHAR(8));");
  auto c = db.Connect();
  for (const char* n : {"France", "Germany", "Fr_nce", "100% Cotton", "O'Hara Land", "semi;colon",
                        "dash -- comment", "Frxnce", "1000 Cotton"})
    c->Execute("INSERT INTO countries (name, code) VALUES (?, ?)", {std::string(n), std::string(n).substr(0, 2)});
}

THostFixture MakeHost(zqtest::TestDb& db, TForm& p) {
  return THostFixture([&db, &p](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    p.conn = db.Connect();
    p.ds = Create<TSQLDataSet>(f);
    p.ds->SetConnection(p.conn.get());
    p.ds->SetTableName("people");
    p.ds->SetOrderBy("id");
    p.src = Create<TDataSource>(f);
    p.src->SetDataSet(p.ds);
    p.countries = Create<TSQLDataSet>(f);
    p.countries->SetConnection(p.conn.get());
    p.countries->SetTableName("countries");
    p.countries->SetOrderBy("name");
    p.countrySrc = Create<TDataSource>(f);
    p.countrySrc->SetDataSet(p.countries);
    p.name = Place<TIWZQDBEdit>(f, "Name1", p.src, "name");
    p.name->Caption = "Name";
    p.note = Place<TIWZQDBMemo>(f, "Note1", p.src, "note");
    p.vip = Place<TIWZQDBCheckBox>(f, "Vip1", p.src, "vip");
    p.tier = Place<TIWZQDBSelect>(f, "Tier1", p.src, "tier");
    p.tier->Items = {"Gold <b>", "Silver"};
    p.tier->Values = {"gold", "silver"};
    p.tier->NoSelectionText = "none";
    p.since = Place<TIWZQDBDateInput>(f, "Since1", p.src, "since");
    p.since->DateFormat = "dd.mm.yyyy";
    p.balance = Place<TIWZQDBNumberInput>(f, "Balance1", p.src, "balance");
    p.balanceText = Place<TIWZQDBEdit>(f, "BalanceText1", p.src, "balance");
    p.country = Place<TIWZQDBLookupSelect>(f, "Country1", p.src, "country");
    p.country->SetListSource(p.countrySrc);
    p.country->SetListFieldNames("name,code");
    p.country->SetListSelectFieldName("name");
    p.country->MaxItems = 5;
    p.countries->Open();
    p.ds->Open();
    return f;
  });
}

std::string UpdateOf(const hosttest::TCallbackResult& r, const std::string& AId) {
  for (const auto& [id, html] : r.Updates)
    if (id == AId) return html;
  return {};
}

std::string Scripts(const hosttest::TCallbackResult& r) {
  std::string s;
  for (const auto& x : r.Scripts) s += x + "\n";
  return s;
}

std::string Change(THostFixture& host, const std::string& AName, const std::string& AValue) {
  auto r = host.Callback(AName + ".DoOnAsyncChange", {{AName, AValue}});
  EXPECT_EQ(r.Code, 200) << r.Body;
  return r.Body;
}

// ------------------------------------------------------------ showing the row

TEST_P(DbTest, DBInputsShowTheCurrentRowAndFollowScrolling) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  EXPECT_EQ(p.name->GetText(), "Alice");
  EXPECT_EQ(p.note->GetText(), "first\nline");
  EXPECT_TRUE(p.vip->GetChecked());
  EXPECT_EQ(p.tier->GetItemIndex(), 0);
  EXPECT_EQ(p.since->GetText(), "29.02.2024");
  EXPECT_EQ(p.balance->GetValue(), 10.5);
  EXPECT_EQ(p.country->GetKey(), "France");
  const std::string& page = host.FirstPage().Body();
  EXPECT_NE(page.find("<span id=\"NAME1\" class=\"zqinput zq-dbinput\"><label for=\"NAME1_INPUT\">Name</label>"
                      "<input type=\"text\" id=\"NAME1_INPUT\" name=\"NAME1\" value=\"Alice\" "
                      "data-zq-input=\"text\" data-zq-change=\"NAME1.DoOnAsyncChange\"></span>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<option value=\"0\" selected>Gold &lt;b&gt;</option>"), std::string::npos);
  EXPECT_TRUE(hosttest::InlineEventHandlers(page).empty());

  // The next row: every control shows it, the server sends their new markup.
  host.Session().CallBacks().Register("Next", [&](TStringList&) { p.ds->Next(); });
  auto r = host.Callback("Next");
  EXPECT_EQ(p.name->GetText(), "Bob");
  EXPECT_FALSE(p.vip->GetChecked());
  EXPECT_EQ(p.tier->GetItemIndex(), -1);
  EXPECT_FALSE(p.since->GetValue().has_value());
  EXPECT_EQ(p.balance->GetValue(), 0.0);
  EXPECT_EQ(p.note->GetText(), "");
  EXPECT_NE(UpdateOf(r, "NAME1").find("value=\"Bob\""), std::string::npos) << r.Body;
  EXPECT_NE(UpdateOf(r, "COUNTRY1").find("<option value=\"Germany\" selected>"), std::string::npos) << r.Body;
  // A closed dataset leaves the controls empty and closed for typing.
  p.ds->Close();
  EXPECT_EQ(p.name->GetText(), "");
  const std::string again = host.Form().RenderPage();
  EXPECT_NE(again.find("value=\"\" data-zq-input=\"text\" data-zq-change=\"NAME1.DoOnAsyncChange\" disabled>"),
            std::string::npos)
      << again;
}

// ------------------------------------------------------------ writing back

TEST_P(DbTest, PostedValuesGoIntoTheFieldsAndPostStoresThem) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  const std::string hostile = "Zo\u00eb <b>\"x\"</b> 'y'; DROP TABLE people; -- 100% _";
  std::string body = Change(host, "NAME1", hostile);
  // The edit started on the change; the other controls only change their class.
  EXPECT_EQ(p.ds->State(), dsEdit);
  EXPECT_EQ(p.ds->FieldByName("name")->AsString(), hostile);
  EXPECT_NE(body.find("$(\"#NOTE1\").toggleClass(\"zq-datalink-editing\",true);"), std::string::npos) << body;
  Change(host, "NOTE1", "two\r\nlines");
  Change(host, "VIP1", "0");
  Change(host, "TIER1", "1");
  Change(host, "SINCE1", "01.03.2025");
  Change(host, "BALANCE1", "12.25");
  Change(host, "COUNTRY1", "O'Hara Land");
  for (auto* c : std::initializer_list<TIWZQCustomInput*>{p.name, p.note, p.vip, p.tier, p.since, p.balance,
                                                          p.country})
    EXPECT_TRUE(c->IsValid()) << c->GetName() << ": " << c->ErrorMessage();
  const std::string page = host.Form().RenderPage();
  EXPECT_NE(page.find("class=\"zqinput zq-dbinput zq-datalink-editing\""), std::string::npos);
  p.ds->Post();
  auto row = db->Connect()->Query("SELECT name, note, vip, since, tier, balance, country FROM people WHERE id = 1", {});
  ASSERT_EQ(row.Rows.size(), 1u);
  const TRecord& v = row.Rows[0];
  EXPECT_EQ(v[0], hostile);
  EXPECT_EQ(v[1], "two\nlines");
  EXPECT_TRUE(v[2] == "0" || v[2] == "f") << *v[2];
  EXPECT_EQ(v[3], "2025-03-01");
  EXPECT_EQ(v[4], "silver");
  EXPECT_EQ(v[5], "12.25");
  EXPECT_EQ(v[6], "O'Hara Land");
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM people"), "2");
  EXPECT_NE(host.Form().RenderPage().find("class=\"zqinput zq-dbinput\"><label for=\"NAME1_INPUT\""),
            std::string::npos);
}

TEST_P(DbTest, AValueTheFieldRefusesIsShownInTheControlAndChangesNothing) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  // Text into a number field, through a plain edit.
  const std::string balanceBefore = p.ds->FieldByName("balance")->AsString();
  auto r = host.Callback("BALANCETEXT1.DoOnAsyncChange", {{"BALANCETEXT1", "12 apples<script>"}});
  EXPECT_FALSE(p.balanceText->IsValid());
  EXPECT_EQ(p.balanceText->ErrorMessage(), "'12 apples<script>' is not a valid number for field 'balance'");
  EXPECT_EQ(p.ds->State(), dsBrowse);  // the edit it started is dropped
  EXPECT_EQ(p.ds->FieldByName("balance")->AsString(), balanceBefore);
  const std::string html = UpdateOf(r, "BALANCETEXT1");
  EXPECT_NE(html.find("<span id=\"BALANCETEXT1_ERROR\" class=\"zq-dbinput-error\" role=\"alert\">"
                      "&#39;12 apples&lt;script&gt;&#39; is not a valid number for field &#39;balance&#39;</span>"),
            std::string::npos)
      << r.Body;
  EXPECT_NE(html.find("aria-describedby=\"BALANCETEXT1_ERROR\""), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // A good value clears the message.
  Change(host, "BALANCETEXT1", "7,5");
  EXPECT_TRUE(p.balanceText->IsValid());
  EXPECT_EQ(p.ds->FieldByName("balance")->AsString(), "7.5");
  EXPECT_EQ(p.balance->GetValue(), 7.5);  // the other control on the field follows
  // A server check that refuses a value takes the field's value back.
  p.name->OnServerCheck = [](TIWZQCustomInput&, std::string& AMessage) {
    AMessage = "Names are checked";
    return false;
  };
  Change(host, "NAME1", "Mallory");
  EXPECT_FALSE(p.name->IsValid());
  EXPECT_EQ(p.ds->FieldByName("name")->AsString(), "Alice");
  // A date that does not exist never reaches the field.
  Change(host, "SINCE1", "30.02.2024");
  EXPECT_FALSE(p.since->IsValid());
  EXPECT_EQ(p.ds->FieldByName("since")->AsString(), "2024-02-29");
  // Typing the field's own value again takes the message off the page.
  auto back = host.Callback("SINCE1.DoOnAsyncChange", {{"SINCE1", "29.02.2024"}});
  EXPECT_TRUE(p.since->IsValid());
  const std::string since = UpdateOf(back, "SINCE1");
  EXPECT_NE(since.find("value=\"29.02.2024\""), std::string::npos) << back.Body;
  EXPECT_EQ(since.find("zq-dbinput-error"), std::string::npos) << since;
  // The post stops while a control shows a refused value (the row would be
  // stored with a name other than the one the form shows) and says which.
  try {
    p.ds->Post();
    ADD_FAILURE() << "posted while the name showed a refused value";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Name: Names are checked");
  }
  EXPECT_EQ(p.ds->State(), dsEdit);
  p.name->OnServerCheck = nullptr;
  Change(host, "NAME1", "Alice");
  EXPECT_TRUE(p.name->IsValid());
  p.ds->Post();
  EXPECT_EQ(QueryOne(*db, "SELECT name FROM people WHERE id = 1"), "Alice");
}

// The value went into the field (starting the edit) before the check ran:
// the refusal takes it out again and leaves the dataset browsing.
TEST(DBInputs, AServerCheckRefusalLeavesNoEditBehind) {
  zqtest::TestDb db("sqlite");
  CreateTables(db);
  TForm p;
  THostFixture host = MakeHost(db, p);
  p.name->OnServerCheck = [](TIWZQCustomInput&, std::string& AMessage) {
    AMessage = "Not <this> one";
    return false;
  };
  Change(host, "NAME1", "Mallory");
  EXPECT_EQ(p.name->ErrorMessage(), "Not <this> one");
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_EQ(p.ds->FieldByName("name")->AsString(), "Alice");
  const std::string page = host.Form().RenderPage();
  EXPECT_NE(page.find("<span id=\"NAME1_ERROR\" class=\"zq-dbinput-error\" role=\"alert\">Not &lt;this&gt; one</span>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("value=\"Mallory\""), std::string::npos);  // what the user typed, to correct it
}

TEST_P(DbTest, ReadOnlyDataNeitherRendersOpenNorTakesPostedValues) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  p.ds->SetReadOnly(true);
  p.ds->Refresh();
  p.vip->DataLink()->SetStateChangeOperation(scoReadOnly);
  p.name->DataLink()->SetStateChangeOperation(scoReadOnly);
  p.note->DataLink()->SetStateChangeOperation(scoNone);
  const std::string page = host.Form().RenderPage();
  EXPECT_NE(page.find("id=\"NAME1_INPUT\" name=\"NAME1\" value=\"Alice\" data-zq-input=\"text\" "
                      "data-zq-change=\"NAME1.DoOnAsyncChange\" readonly>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("type=\"checkbox\" id=\"VIP1_INPUT\" checked data-zq-input=\"check\" "
                      "data-zq-change=\"VIP1.DoOnAsyncChange\" data-zq-field=\"VIP1\" disabled"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<input type=\"number\" id=\"BALANCE1_INPUT\" name=\"BALANCE1\" value=\"10.5\" step=\"any\" "
                      "inputmode=\"decimal\" data-zq-input=\"number\" data-zq-change=\"BALANCE1.DoOnAsyncChange\" "
                      "disabled>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<textarea id=\"NOTE1_INPUT\" name=\"NOTE1\" rows=\"4\" data-zq-input=\"text\" "
                      "data-zq-change=\"NOTE1.DoOnAsyncChange\">"),
            std::string::npos)
      << page;
  // A forged post is refused all the same.
  Change(host, "NOTE1", "forged");
  Change(host, "VIP1", "0");
  EXPECT_FALSE(p.note->IsValid());
  EXPECT_EQ(p.note->ErrorMessage(), "This field cannot be changed.");
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_FALSE(p.vip->IsValid());
  EXPECT_TRUE(ZQFieldTextIsTrue(p.ds->FieldByName("vip")->AsString()));
  // A read-only field of a writable dataset is closed too.
  p.ds->SetReadOnly(false);
  p.ds->Refresh();
  p.ds->FieldByName("name")->SetReadOnly(true);
  p.name->DataLink()->SetReadOnly(false);  // the field's own flag is what counts
  Change(host, "NAME1", "forged");
  EXPECT_EQ(p.ds->FieldByName("name")->AsString(), "Alice");
  EXPECT_EQ(p.ds->State(), dsBrowse);
}

// ------------------------------------------------------------ free notification

TEST_P(DbTest, DeletedSourcesAndDatasetsLeaveNoDanglingPointer) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  ASSERT_NE(p.name->Field(), nullptr);
  delete p.src;  // a plain delete: no owner is told first
  EXPECT_EQ(p.name->GetDataSource(), nullptr);
  EXPECT_EQ(p.name->Field(), nullptr);
  delete p.ds;  // the fields the controls showed go with it
  delete p.countrySrc;
  EXPECT_EQ(p.country->GetListSource(), nullptr);
  delete p.countries;
  std::string page = host.Form().RenderPage();
  EXPECT_NE(page.find("id=\"NAME1_INPUT\" name=\"NAME1\" value=\"\" data-zq-input"), std::string::npos) << page;
  Change(host, "NAME1", "no field");
  EXPECT_EQ(p.name->ErrorMessage(), "There is no field to write to.");
  Change(host, "COUNTRY1", "France");
  EXPECT_FALSE(p.country->IsValid());
  auto r = host.Callback("COUNTRY1.DoLookupFilter", {{"term", "Fr"}});
  EXPECT_EQ(r.Code, 200) << r.Body;
  EXPECT_NE(Scripts(r).find("ZQDBLookupFill(\"COUNTRY1_INPUT\",[],null)"), std::string::npos) << r.Body;
}

TEST(DBInputs, DeletedDatasetLeavesTheSourceAndControlUnbound) {
  zqtest::TestDb db("sqlite");
  CreateTables(db);
  TForm p;
  THostFixture host = MakeHost(db, p);
  delete p.ds;  // the source stays, without a dataset
  EXPECT_EQ(p.name->Field(), nullptr);
  EXPECT_EQ(p.src->DataSet(), nullptr);
  EXPECT_NE(host.Form().RenderPage().find("id=\"NAME1_INPUT\" name=\"NAME1\" value=\"\""), std::string::npos);
  // A control freed before its source: the source forgets the link.
  Free(p.name);
  EXPECT_EQ(p.src->LinkCount(), 7);
}

// ------------------------------------------------------------ the lookup

std::string Fill(THostFixture& host, const std::string& ATerm) {
  auto r = host.Callback("COUNTRY1.DoLookupFilter", {{"term", ATerm}});
  EXPECT_EQ(r.Code, 200) << r.Body;
  return Scripts(r);
}

TEST_P(DbTest, LookupNarrowsByCallbackWithTermsTakenLiterally) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  // Five entries at most, and a note that there are more.
  const std::string all = Fill(host, "");
  EXPECT_EQ(p.country->ListItems().size(), 5u);
  EXPECT_NE(all.find(",\"More rows: type to narrow the list\");"), std::string::npos) << all;
  EXPECT_NE(all.find("[\"100% Cotton\",\"100% Cotton \\u00b7 10\"]"), std::string::npos) << all;
  struct Case {
    std::string term;
    std::string found;  // keys, in order
  };
  const std::vector<Case> cases = {
      {"fr", "Fr_nce|France|Frxnce|"},
      {"_", "Fr_nce|"},
      {"%", "100% Cotton|"},
      {"'", "O'Hara Land|"},
      {";", "semi;colon|"},
      {"--", "dash -- comment|"},
      {"' OR '1'='1", ""},
      {"x'); DELETE FROM countries; --", ""},
      {"/*", ""},
      {std::string("Fr\0nce", 6), ""},
      {std::string(101, 'a'), ""},
  };
  for (const Case& c : cases) {
    Fill(host, c.term);
    std::vector<std::string> sorted;
    for (const TIWZQLookupItem& i : p.country->ListItems()) sorted.push_back(i.Key);
    std::sort(sorted.begin(), sorted.end());
    std::string keys;
    for (const std::string& k : sorted) keys += k + "|";
    EXPECT_EQ(keys, c.found) << c.term;
  }
  EXPECT_EQ(QueryOne(*db, "SELECT COUNT(*) FROM countries"), "9");
  // What reaches the browser is script text: every "<" escaped, quotes too.
  db->Connect()->Execute("INSERT INTO countries (name, code) VALUES (?, ?)",
                         {std::string("</script><b>\"Evil\""), std::string("EV")});
  p.countries->Refresh();
  const std::string evil = Fill(host, "evil");
  EXPECT_NE(evil.find("[\"\\u003c\\/script>\\u003cb>\\\"Evil\\\"\",\"\\u003c\\/script>\\u003cb>\\\"Evil\\\" \\u00b7 EV\"]"),
            std::string::npos)
      << evil;
  EXPECT_EQ(evil.find("</script>"), std::string::npos);
}

TEST_P(DbTest, LookupTakesOnlyKeysOfItsList) {
  CreateTables(*db);
  TForm p;
  THostFixture host = MakeHost(*db, p);
  Change(host, "COUNTRY1", "Atlantis");
  EXPECT_FALSE(p.country->IsValid());
  EXPECT_EQ(p.country->ErrorMessage(), "Please choose one of the listed values.");
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_EQ(p.ds->FieldByName("country")->AsString(), "France");
  Change(host, "COUNTRY1", "semi;colon");
  EXPECT_TRUE(p.country->IsValid());
  EXPECT_EQ(p.ds->FieldByName("country")->AsString(), "semi;colon");
  // No country: the field is emptied.
  Change(host, "COUNTRY1", "");
  EXPECT_TRUE(p.country->IsValid());
  p.ds->Post();
  EXPECT_EQ(QueryOne(*db, "SELECT country FROM people WHERE id = 1"), "");
}

INSTANTIATE_TEST_SUITE_P(Databases, DbTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zq
