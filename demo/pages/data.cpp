// Data: a grid of customers a page at a time, a detail form of data-aware
// controls for the selected customer (a lookup of countries that narrows as
// you type among them), a navigator and an action, over a SQLite database the
// demo creates and seeds when it starts.
//
// Each session has its own connection and dataset over the one database, so
// a row changed by another session since it was read is reported on post,
// never overwritten. After each post the page reads the row again on a
// connection of its own and shows what the database now holds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "components/chart/chart.h"
#include "components/contextmenu/contextmenu.h"
#include "components/dbcontrols/dbcontrols.h"
#include "controls/dblookup.h"
#include "data/actions.h"
#include "data/sqldataset.h"
#include "data/sqlite/sqliteconnection.h"
#include "demoform.h"
#include "framework/scriptcontainer.h"
#include "host/flowcontrols.h"
#include "host/application.h"
#include "host/zqhelpers.h"

namespace zqdemo {

namespace {

using namespace zq;

// The demo's database: a file in the temporary folder, created and seeded once
// per process (customers and their orders) and removed when the demo exits.
const std::string& DemoDatabase() {
  static std::string path;
  static std::once_flag once;
  std::call_once(once, [] {
    path = (std::filesystem::temp_directory_path() / ("zqjq-demo-" + std::to_string(::getpid()) + ".db")).string();
    std::remove(path.c_str());
    TSQLiteConnection db(path);
    db.ExecuteScript(
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, country TEXT, city TEXT,"
        " balance NUMERIC NOT NULL DEFAULT 0 CHECK (balance >= 0), vip INTEGER NOT NULL DEFAULT 0,"
        " email TEXT, since DATE);"
        "CREATE TABLE countries (code TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers(id)"
        " ON DELETE CASCADE, ordered TEXT NOT NULL, amount NUMERIC NOT NULL);"
        "BEGIN;");
    const char* first[] = {"Ada", "Ben", "Chloé", "Dmitri", "Eva", "Farid", "Greta", "Hiro", "Inès", "Jonas"};
    const char* last[] = {"Martin", "Schmidt", "García", "Rossi", "Novak", "Dubois", "Silva", "Tanaka", "Berg",
                          "O'Neill"};
    const char* places[][2] = {{"France", "Lyon"},   {"Germany", "Bremen"}, {"Spain", "Sevilla"},
                               {"Italy", "Torino"},  {"Japan", "Osaka"},    {"Portugal", "Porto"},
                               {"Norway", "Bergen"}, {"Ireland", "Cork"}};
    unsigned seed = 20240611;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < 300; ++i) {
      const auto* place = places[next() % 8];
      db.Execute("INSERT INTO customers (name, country, city, balance, vip) VALUES (?, ?, ?, ?, ?)",
                 {std::string(first[i % 10]) + " " + last[(i / 10) % 10], place[0], place[1],
                  std::to_string(next() % 5000) + "." + std::to_string(10 + next() % 90),
                  std::to_string(next() % 7 == 0 ? 1 : 0)});
      char since[16];
      std::snprintf(since, sizeof since, "20%02u-%02u-%02u", 15 + next() % 10, 1 + next() % 12, 1 + next() % 28);
      db.Execute("UPDATE customers SET email = ?, since = ? WHERE id = ?",
                 {std::string(first[i % 10]) + "." + std::to_string(i + 1) + "@example.com", std::string(since),
                  std::to_string(i + 1)});
      for (unsigned o = 0, n = 1 + next() % 6; o < n; ++o) {
        char date[16];
        std::snprintf(date, sizeof date, "2024-%02u-%02u", 1 + next() % 12, 1 + next() % 28);
        db.Execute("INSERT INTO orders (customer_id, ordered, amount) VALUES (?, ?, ?)",
                   {std::to_string(i + 1), std::string(date), std::to_string(5 + next() % 400) + ".00"});
      }
    }
    // The lookup's list: more countries than it shows at once.
    const char* countries[][2] = {
        {"AT", "Austria"}, {"BE", "Belgium"},  {"CH", "Switzerland"}, {"CZ", "Czechia"},  {"DE", "Germany"},
        {"DK", "Denmark"}, {"ES", "Spain"},    {"FI", "Finland"},     {"FR", "France"},   {"GR", "Greece"},
        {"HU", "Hungary"}, {"IE", "Ireland"},  {"IS", "Iceland"},     {"IT", "Italy"},    {"JP", "Japan"},
        {"LU", "Luxembourg"}, {"NL", "Netherlands"}, {"NO", "Norway"}, {"PL", "Poland"}, {"PT", "Portugal"},
        {"RO", "Romania"}, {"SE", "Sweden"},   {"SI", "Slovenia"},    {"SK", "Slovakia"}, {"GB", "United Kingdom"}};
    for (const auto* c : countries) db.Execute("INSERT INTO countries (code, name) VALUES (?, ?)", {c[0], c[1]});
    db.ExecuteScript("COMMIT;");
    std::atexit([] {
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    });
  });
  return path;
}

// A plain button an action drives (caption, enabled, hint, visibility, click).
class TActionButton : public TIWButton, public IIWZQActionControl {
 public:
  using TIWButton::TIWButton;
  void SetAction(TBasicAction* AAction) {
    if (!link_) link_.reset(Create<TIWZQActionLink>(static_cast<TObject*>(this)));
    link_->SetAction(AAction);
    if (auto* a = dynamic_cast<TCustomAction*>(AAction)) {
      SetCaption(a->GetCaption());
      Enabled = a->GetEnabled();
    }
    // The server asks the action, which runs only while enabled.
    OnAsyncClick = TNotifyEvent(this, [this](TObject*) {
      if (link_) link_->Execute();
    });
  }
  void BeforeDestruction() override {
    link_.reset();
    TIWButton::BeforeDestruction();
  }

  std::string GetControlCaption() override { return GetCaption(); }
  void SetControlCaption(const std::string& AValue) override { SetCaption(AValue); }
  bool GetControlEnabled() override { return Enabled; }
  void SetControlEnabled(bool AValue) override {
    if (Enabled == AValue) return;
    Enabled = AValue;
    Invalidate();
  }
  std::string GetControlHint() override { return Hint; }
  void SetControlHint(const std::string& AValue) override { Hint = AValue; }
  int GetControlImageIndex() override { return -1; }
  void SetControlImageIndex(int) override {}
  int GetControlShortCut() override { return 0; }
  void SetControlShortCut(int) override {}
  bool GetControlVisible() override { return GetVisible(); }
  void SetControlVisible(bool AValue) override { SetVisible(AValue); }
  TNotifyEvent GetControlOnClick() override { return onClick_; }
  void SetControlOnClick(TNotifyEvent AValue) override { onClick_ = AValue; }

 private:
  Owned<TIWZQActionLink> link_;
  TNotifyEvent onClick_;
};

// ---------------------------------------------------------------- orders chart
// Below the grid: a bar chart of the selected customer's orders per month.
// Its own data link follows the dataset: when the current row changes (a
// click in the grid, the navigator) the months are counted again, with the
// customer's key as a bound parameter, and during a callback the client
// chart is replotted with them.
class TOrdersChart : public TDataLink {
 public:
  static constexpr int kHeight = 260;

  void Build(TDemoForm& AForm, TDBConnection* AConnection, TDataSource* ASource) {
    conn_ = AConnection;
    chart_ = Create<TIWZQJQPlot>(&AForm);
    chart_->SetName("ChartOrders");
    chart_->SetParent(&AForm);
    chart_->SetBounds(0, 0, 520, kHeight);
    TIWZQJQPlotOptions* o = chart_->GetJQPlotOptions();
    o->GetTitle()->SetText("Orders per month");
    o->GetSeriesDefaults()->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
    TIWZQJQPlotOptionsAxesItem* x = o->GetAxes()->Add();
    x->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
    x->GetOptions()->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
    TIWZQJQPlotOptionsAxesItem* y = o->GetAxes()->Add();
    y->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis);
    y->GetOptions()->SetMin(Variant(0));
    y->GetOptions()->SetTickInterval(Variant(1));
    SetDataSource(ASource);
  }

 protected:
  void DataEvent(TDataEvent AEvent, std::intptr_t AInfo) override {
    TDataLink::DataEvent(AEvent, AInfo);
    if (AEvent == deDataSetChange || AEvent == deDataSetScroll || AEvent == deFieldListChange) Follow();
  }

 private:
  // [["Jan",n],...,["Dec",n]] for the current customer (all zero without one).
  void Follow() {
    TDataSet* ds = DataSet();
    if (!chart_ || !conn_) return;
    std::string key;
    if (ds && ds->Active() && !ds->IsEmpty() && ds->State() != dsInsert)
      key = ds->FieldByName("id")->AsString();
    if (key == key_ && !data_.empty()) return;
    key_ = key;
    int counts[12] = {};
    if (!key.empty()) {
      TQueryResult r = conn_->Query(
          "SELECT CAST(substr(ordered, 6, 2) AS INTEGER) AS m, COUNT(*) FROM orders WHERE customer_id = ? "
          "GROUP BY m ORDER BY m",
          {key});
      for (const TRecord& row : r.Rows) {
        const int m = std::atoi(row[0].value_or("0").c_str());
        if (m >= 1 && m <= 12) counts[m - 1] = std::atoi(row[1].value_or("0").c_str());
      }
    }
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    data_ = "[[";
    for (int m = 0; m < 12; ++m)
      data_ += std::string(m ? "," : "") + "[\"" + kMonths[m] + "\"," + std::to_string(counts[m]) + "]";
    data_ += "]]";
    chart_->SetJQPlotData(data_);
    // The page's first render carries the data; a callback replots.
    if (ZQIsCallBackProcessing()) chart_->Replot(SO("{\"data\":" + data_ + ",\"resetAxes\":true}"));
  }

  TDBConnection* conn_ = nullptr;
  TIWZQJQPlot* chart_ = nullptr;
  std::string key_;
  std::string data_;
};

class TDataPage;

// The detail area's link: shows the current row, writes the edits back.
class TDetailLink : public TDataLink {
 public:
  explicit TDetailLink(TDataPage* APage) : page_(APage) {}

 protected:
  void DataEvent(TDataEvent AEvent, std::intptr_t AInfo) override;

 private:
  TDataPage* page_;
};

class TDataPage : public TDemoPage {
 public:
  ~TDataPage() override {
    link_.SetDataSource(nullptr);
    ordersChart_.SetDataSource(nullptr);
    countrySource_.reset();
    countries_.reset();
    source_.reset();
    customers_.reset();
  }

  // The page flows: the grid and the detail side by side (one below the
  // other on a phone), the navigator's row, what was stored, the chart.
  int Build(TDemoForm& AForm, int) override {
    form_ = &AForm;
    conn_ = std::make_unique<TSQLiteConnection>(DemoDatabase());
    customers_.reset(Create<TSQLDataSet>(nullptr));
    customers_->SetConnection(conn_.get());
    customers_->SetTableName("customers");
    customers_->OnAfterPost = TNotifyEvent(customers_.get(), [this](TObject*) { Posted(); });
    source_.reset(Create<TDataSource>(nullptr));
    source_->SetDataSet(customers_.get());

    auto* top = ZQFlowRow(&AForm, "DataTop", &AForm);
    top->Flow.Gap = 16;
    top->Flow.AlignItems = "flex-start";
    grid_ = Create<TIWZQDBGrid>(&AForm);
    grid_->SetName("GridCustomers");
    grid_->SetParent(top);
    grid_->SetColumns("id,name,country,city,balance");
    grid_->SetPageSize(10);
    grid_->SetDataSource(source_.get());
    grid_->SetBounds(0, 0, 520, 330);

    nav_ = Create<TIWZQDBNavigator>(&AForm);
    nav_->SetName("NavCustomers");
    auto* bar = ZQFlowRow(&AForm, "DataBar", &AForm);
    nav_->SetParent(bar);
    nav_->SetDataSource(source_.get());
    nav_->SetBounds(0, 0, 700, 60);

    // The detail: a panel of data-aware controls (they show the current row
    // and write what the user changes into it, starting the edit) whose
    // context menu holds the action's item.
    detail_ = Create<TIWZQJSContainer>(&AForm);
    detail_->SetName("PnlCustomer");
    detail_->SetParent(top);
    detail_->SetBounds(0, 0, 380, 330);
    detail_->Flow.Kind = TZQFlowLayout::TKind::Grid;
    detail_->Flow.MinColumnWidth = 170;
    detail_->Flow.Padding = 8;
    countries_.reset(Create<TSQLDataSet>(nullptr));
    countries_->SetConnection(conn_.get());
    countries_->SetTableName("countries");
    countries_->SetOrderBy("name");
    countrySource_.reset(Create<TDataSource>(nullptr));
    countrySource_->SetDataSet(countries_.get());
    Field<TIWZQDBEdit>("name", "Name");
    Field<TIWZQDBEdit>("email", "E-mail");
    Field<TIWZQDBEdit>("city", "City");
    Field<TIWZQDBNumberInput>("balance", "Balance")->Min = 0;
    auto* country = Field<TIWZQDBLookupSelect>("country", "Country");
    country->SetBounds(0, 0, 176, 80);  // its search box above the list
    country->SetListSource(countrySource_.get());
    country->SetListFieldNames("name,code");
    country->SetListSelectFieldName("name");
    country->MaxItems = 8;
    Field<TIWZQDBDateInput>("since", "Customer since");
    Field<TIWZQDBCheckBox>("vip", "VIP");
    vipLabel_ = ZQFlowLabel(&AForm, "LblCustVip", "", detail_);
    orders_ = ZQFlowLabel(&AForm, "LblCustOrders", "", detail_);

    // The action: its caption and enabled state follow the row; two buttons
    // and a context-menu item take them over.
    vip_ = Create<TAction>(&AForm);
    vip_->SetName("ActVip");
    vip_->SetOnExecute(TNotifyEvent(vip_, [this](TObject*) { ToggleVip(); }));
    for (int i = 0; i < 2; ++i) {
      auto* b = Create<TActionButton>(&AForm);
      b->SetName(i == 0 ? "BtnVip1" : "BtnVip2");
      b->SetParent(i == 0 ? static_cast<TIWBaseControl*>(detail_) : bar);
      b->SetBounds(0, 0, 190, 28);
      b->SetAction(vip_);
    }
    auto* menu = Create<TIWZQJQContextMenu>(&AForm);
    menu->SetName("MenuCustomer");
    menu->GetJQContextMenuOptions()->GetItems()->Add()->SetAction(vip_);
    detail_->SetContextMenu(menu);

    stored_ = ZQFlowLabel(&AForm, "LblCustStored", "Nothing posted yet", &AForm, 900);

    ordersChart_.Build(AForm, conn_.get(), source_.get());
    link_.SetDataSource(source_.get());
    countries_->Open();
    customers_->Open();
    Show();
    return 0;
  }

  // What the detail's labels and the action say about the current row (the
  // data-aware controls follow the row themselves).
  void Show() {
    TDataSet* ds = customers_.get();
    const bool active = ds && ds->Active();
    const bool onRow = active && !ds->IsEmpty() && ds->State() == dsBrowse;
    const bool isVip = active && ds->FieldByName("vip")->AsString() == "1";
    vipLabel_->SetCaption(isVip ? "VIP customer" : "Regular customer");
    vip_->SetCaption(isVip ? "Remove the VIP mark" : "Mark as VIP");
    vip_->SetEnabled(onRow);
    std::string id = active ? ds->FieldByName("id")->AsString() : std::string();
    if (!onRow || id.empty()) {
      orders_->SetCaption("");
    } else {
      TQueryResult r =
          conn_->Query("SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM orders WHERE customer_id = ?", {id});
      orders_->SetCaption("Orders: " + r.Rows[0][0].value_or("0") + ", total " + r.Rows[0][1].value_or("0"));
    }
  }

  // What the database holds for the row just posted, read on a new connection.
  void Posted() {
    TSQLiteConnection check(DemoDatabase());
    TQueryResult r = check.Query("SELECT name, country, city, balance, email, since, vip FROM customers WHERE id = ?",
                                 {customers_->FieldByName("id")->Value()});
    if (r.Rows.empty()) return stored_->SetCaption("The row is not in the database");
    std::string s = "Stored:";
    for (const TFieldValue& v : r.Rows[0]) s += " " + v.value_or("(null)") + " |";
    s.resize(s.size() - 2);
    stored_->SetCaption(s);
  }

 private:
  // A data-aware control of the detail, in the panel's grid.
  template <class T>
  T* Field(const char* AField, const char* ACaption) {
    auto* c = Create<T>(form_);
    c->SetName(std::string("EditCust_") + AField);
    c->SetParent(detail_);
    c->Caption = ACaption;
    c->SetBounds(0, 0, 176, 46);
    c->SetDataSource(source_.get());
    c->SetDataField(AField);
    return c;
  }

  void ToggleVip() {
    TDataSet* ds = customers_.get();
    try {
      ds->Edit();
      ds->FieldByName("vip")->SetAsString(ds->FieldByName("vip")->AsString() == "1" ? "0" : "1");
      ds->Post();
    } catch (const EDatabaseError& e) {
      if (ds->State() != dsBrowse) ds->Cancel();
      stored_->SetCaption(e.what());
    }
  }

  std::unique_ptr<TSQLiteConnection> conn_;
  Owned<TSQLDataSet> customers_;
  Owned<TDataSource> source_;
  TDetailLink link_{this};
  TOrdersChart ordersChart_;
  TIWZQDBGrid* grid_ = nullptr;
  TIWZQDBNavigator* nav_ = nullptr;
  TIWZQJSContainer* detail_ = nullptr;
  Owned<TSQLDataSet> countries_;
  Owned<TDataSource> countrySource_;
  TDemoForm* form_ = nullptr;
  TIWLabel* vipLabel_ = nullptr;
  TIWLabel* orders_ = nullptr;
  TIWLabel* stored_ = nullptr;
  TAction* vip_ = nullptr;
};

void TDetailLink::DataEvent(TDataEvent AEvent, std::intptr_t AInfo) {
  TDataLink::DataEvent(AEvent, AInfo);
  if (AEvent != deUpdateRecord && AEvent != deCheckBrowseMode) page_->Show();
}

}  // namespace

ZQDEMO_PAGE(TDataPage, "data", 85);

}  // namespace zqdemo
