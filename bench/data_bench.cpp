// The dataset against plain sqlite3 calls doing the same work, in the same
// run, on the same kind of database (in memory, so that the figures compare
// the code and not the disk):
//   browse: 10,000 rows read page by page (20 rows a page, every field's text;
//           the dataset reads its rows once and moves through them, the
//           plain side asks for each page);
//   post:   1,000 edits of one field, each written on its own.
// Rounds alternate between the two; the median of each is taken. The ratio
// is plain time / dataset time (1 = as fast as plain calls). Times are the
// thread's CPU time: the work is in memory and single-threaded, so this is
// all of it, and other processes on a shared machine do not skew one side.
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "data/sqlite/sqliteconnection.h"

using namespace zq;
using zq::benchtiming::gSink;

namespace {

constexpr int kRows = 10000;
constexpr int kPage = 20;
constexpr int kEdits = 1000;
constexpr int kRounds = 11;

void Seed(TSQLiteConnection& c) {
  c.ExecuteScript(
      "DROP TABLE IF EXISTS customers;"
      "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, country TEXT, balance "
      "NUMERIC);"
      "BEGIN;");
  for (int i = 1; i <= kRows; ++i)
    c.Execute("INSERT INTO customers (name, country, balance) VALUES (?, ?, ?)",
              {"Customer " + std::to_string(i), std::string(i % 2 ? "France" : "Spain"),
               std::to_string(i % 500)});
  c.ExecuteScript("COMMIT;");
}

double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Seconds(double t0) { return CpuNow() - t0; }

double BrowseDataset(TSQLiteConnection& c) {
  double t0 = CpuNow();
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(&c);
  ds->SetTableName("customers");
  ds->Open();
  for (int page = 0; page * kPage < ds->RecordCount(); ++page) {
    ds->SetRecNo(page * kPage + 1);
    for (int r = 0; r < kPage && !ds->Eof(); ++r) {
      for (int f = 0; f < ds->FieldCount(); ++f) gSink = gSink + ds->Fields(f)->AsString().size();
      ds->Next();
    }
  }
  return Seconds(t0);
}

double BrowsePlain(sqlite3* db) {
  double t0 = CpuNow();
  sqlite3_stmt* st = nullptr;
  // Keyset paging (the fastest plain way): the rows after the last key seen.
  sqlite3_prepare_v2(
      db, "SELECT id, name, country, balance FROM customers WHERE id > ? ORDER BY id LIMIT ?", -1,
      &st, nullptr);
  sqlite3_int64 last = 0;
  for (int page = 0; page * kPage < kRows; ++page) {
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, last);
    sqlite3_bind_int(st, 2, kPage);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int f = 0; f < 4; ++f) {
        if (f == 0) last = sqlite3_column_int64(st, 0);
        const unsigned char* t = sqlite3_column_text(st, f);
        gSink =
            gSink +
            (t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, f)).size()
               : 0);
      }
  }
  sqlite3_finalize(st);
  return Seconds(t0);
}

double PostDataset(TSQLiteConnection& c, int round) {
  auto ds = CreateOwned<TSQLDataSet>();
  ds->SetConnection(&c);
  ds->SetTableName("customers");
  ds->Open();
  double t0 = CpuNow();
  for (int i = 1; i <= kEdits; ++i) {
    ds->SetRecNo(i);
    ds->Edit();
    ds->FieldByName("name")->SetAsString("Edited " + std::to_string(round) + " " +
                                         std::to_string(i));
    ds->Post();
  }
  return Seconds(t0);
}

double PostPlain(sqlite3* db, int round) {
  double t0 = CpuNow();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE customers SET name = ? WHERE id = ?", -1, &st, nullptr);
  for (int i = 1; i <= kEdits; ++i) {
    std::string v = "Plain " + std::to_string(round) + " " + std::to_string(i);
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, i);
    sqlite3_step(st);
  }
  sqlite3_finalize(st);
  return Seconds(t0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  TSQLiteConnection mine(":memory:");
  Seed(mine);
  // The plain side gets the same table (seeded the same way), then only
  // sqlite3 calls on its handle.
  TSQLiteConnection plainConn(":memory:");
  Seed(plainConn);
  sqlite3* plain = plainConn.Handle();

  std::vector<double> browseMine, browsePlain, postMine, postPlain;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2) {
      browsePlain.push_back(BrowsePlain(plain));
      browseMine.push_back(BrowseDataset(mine));
      postPlain.push_back(PostPlain(plain, round));
      postMine.push_back(PostDataset(mine, round));
    } else {
      browseMine.push_back(BrowseDataset(mine));
      browsePlain.push_back(BrowsePlain(plain));
      postMine.push_back(PostDataset(mine, round));
      postPlain.push_back(PostPlain(plain, round));
    }
  }
  std::printf(
      "data browse vs_sqlite=%.2f (dataset %.1f ms, plain %.1f ms, %d rows in pages of %d)\n",
      Median(browsePlain) / Median(browseMine), Median(browseMine) * 1e3, Median(browsePlain) * 1e3,
      kRows, kPage);
  std::printf("data post vs_sqlite=%.2f (dataset %.1f ms, plain %.1f ms, %d edits)\n",
              Median(postPlain) / Median(postMine), Median(postMine) * 1e3, Median(postPlain) * 1e3,
              kEdits);
  return 0;
}
