/*
 * Wraps one libpq connection behind TDBConnection: the constructor connects and fixes the client
 * encoding, and Query, Execute, Columns and RewritesRows all pass through Run. Run binds every
 * parameter as text and asks Prepared for a server-side statement name. That name is cached by SQL
 * text in FPrepared, with FOrder holding the texts in the order they were prepared; when Prepared
 * returns an empty name, Run sends the statement unnamed instead. At kCacheSize entries, Forget
 * deallocates the earliest statement before a new one is prepared. ExecuteScript bypasses the
 * cache and parameters entirely.
 */
#include "data/postgres/pgconnection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

namespace zq {

struct TPGConnection::Result {
  // Owns a PGresult and frees it with PQclear on reset or destruction, so the throws below still
  // release a failed result.
  std::unique_ptr<PGresult, void (*)(PGresult*)> Res{nullptr, &PQclear};
};

TPGConnection::TPGConnection(const std::string& AConnInfo) {
  FConn = PQconnectdb(AConnInfo.c_str());
  // A constructor that throws never runs the destructor, so the half-made connection is finished
  // and cleared here before raising.
  if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
    std::string msg = FConn ? PQerrorMessage(FConn) : "out of memory";
    PQfinish(FConn);
    FConn = nullptr;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    throw EDatabaseError("Cannot connect to the database: " + msg);
  }
  // Fixes the encoding of every text value exchanged from now on to UTF-8, whatever the server's
  // default.
  PQsetClientEncoding(FConn, "UTF8");
}

TPGConnection::~TPGConnection() {
  PQfinish(FConn);
}

std::string TPGConnection::NumberPlaceholders(const std::string& ASql) {
  std::string out;
  int n = 0;
  char quote = 0;
  // Scans once while tracking an open quote; only the same quote character closes it. Example:
  // SELECT ?, 'a?', "b?", ? becomes SELECT $1, 'a?', "b?", $2.
  for (char c : ASql) {
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += "$" + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {
std::string Trimmed(std::string AMsg) {
  while (!AMsg.empty() && (AMsg.back() == '\n' || AMsg.back() == ' ')) AMsg.pop_back();
  return AMsg;
}
}  // namespace

std::string TPGConnection::Prepared(const std::string& ASql, int AParamCount) {
  auto it = FPrepared.find(ASql);
  // A hit does not move the text within FOrder, so eviction follows the order of first
  // preparation, not of last use.
  if (it != FPrepared.end()) return it->second;
  // A failed transaction takes no new statement and cannot release one.
  if (PQtransactionStatus(FConn) == PQTRANS_INERROR) return {};
  // With kCacheSize 64, preparing a 65th distinct text first deallocates the one prepared
  // earliest.
  if (FPrepared.size() >= kCacheSize) Forget(FOrder.front());
  // FNextName only grows, so names (zq_s1, zq_s2, ...) are never reused on this connection, even
  // after eviction.
  std::string name = "zq_s" + std::to_string(++FNextName);
  Result r;
  r.Res.reset(
      PQprepare(FConn, name.c_str(), NumberPlaceholders(ASql).c_str(), AParamCount, nullptr));
  // A null result means libpq itself failed, so the connection's message replaces the result's.
  if (!r.Res || PQresultStatus(r.Res.get()) != PGRES_COMMAND_OK)
    throw EDatabaseError("Statement failed: " +
                         Trimmed(r.Res ? PQresultErrorMessage(r.Res.get()) : PQerrorMessage(FConn)));
  // Recorded only after a successful prepare, so a failing text is never cached and is prepared
  // again on its next call.
  FPrepared.emplace(ASql, name);
  FOrder.push_back(ASql);
  return name;
}

void TPGConnection::Forget(const std::string& ASql) {
  auto it = FPrepared.find(ASql);
  if (it == FPrepared.end()) return;
  Result r;
  // The DEALLOCATE result is freed without inspecting its status; the entry then leaves both
  // FOrder and FPrepared either way.
  r.Res.reset(PQexec(FConn, ("DEALLOCATE " + it->second).c_str()));
  FOrder.remove(ASql);
  FPrepared.erase(it);
}

TPGConnection::Result TPGConnection::Run(const std::string& ASql,
                                         const std::vector<TFieldValue>& AParams) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (auto& p : AParams) {
    // libpq passes text parameters as C strings: a NUL would cut the value short.
    if (p && p->find('\0') != std::string::npos)
      throw EDatabaseError("A text value for PostgreSQL cannot hold the NUL character");
    // A null TFieldValue becomes a null pointer, which libpq sends as SQL NULL.
    values.push_back(p ? p->c_str() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  const int n = static_cast<int>(values.size());
  Result r;
  // At most two passes: the second runs only after Forget has dropped the statement, so Prepared
  // prepares it afresh.
  for (int attempt = 0;; ++attempt) {
    std::string name = Prepared(ASql, n);
    // An empty name means nothing may be prepared now, so the same text and values run unnamed.
    if (name.empty())
      r.Res.reset(PQexecParams(FConn, NumberPlaceholders(ASql).c_str(), n, nullptr, values.data(),
                               lengths.data(), nullptr, 0));
    else
      r.Res.reset(
          PQexecPrepared(FConn, name.c_str(), n, values.data(), lengths.data(), nullptr, 0));
    // A missing result counts as fatal, which sends it to the error path below, where
    // PQerrorMessage supplies the text.
    ExecStatusType st = r.Res ? PQresultStatus(r.Res.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) return r;
    // A kept statement whose table changed shape since ("cached plan must not
    // change result type"): prepared again once, outside a transaction.
    const char* state = r.Res ? PQresultErrorField(r.Res.get(), PG_DIAG_SQLSTATE) : nullptr;
    if (!name.empty() && attempt == 0 && state && std::string(state) == "0A000" &&
        PQtransactionStatus(FConn) == PQTRANS_IDLE) {
      Forget(ASql);
      continue;
    }
    throw EDatabaseError("Statement failed: " + Trimmed(r.Res ? PQresultErrorMessage(r.Res.get())
                                                              : PQerrorMessage(FConn)));
  }
}

namespace {
// Gives a result column's type id a name that FieldTypeOfDeclared understands; any id not listed
// reads as text.
std::string TypeName(Oid t) {
  switch (t) {
    case 16:
      return "boolean";
    case 20:
    case 21:
    case 23:
      return "integer";
    case 700:
    case 701:
      return "double precision";
    case 1700:
      return "numeric";
    case 1082:
      return "date";
    case 1083:
      return "time";
    case 1114:
    case 1184:
      return "timestamp";
    case 17:
      return "bytea";
    default:
      return "text";
  }
}
}  // namespace

TQueryResult TPGConnection::Query(const std::string& ASql,
                                  const std::vector<TFieldValue>& AParams) {
  Result r = Run(ASql, AParams);
  PGresult* res = r.Res.get();
  TQueryResult q;
  int nf = PQnfields(res), nr = PQntuples(res);
  for (int i = 0; i < nf; ++i) {
    q.Columns.push_back(PQfname(res, i));
    q.DeclaredTypes.push_back(TypeName(PQftype(res, i)));
  }
  q.Rows.reserve(static_cast<size_t>(nr));
  for (int r2 = 0; r2 < nr; ++r2) {
    // Each row starts with nf empty values; SQL NULL stays empty, and anything else is copied
    // using its reported length.
    TRecord row(static_cast<size_t>(nf));
    for (int i = 0; i < nf; ++i)
      if (!PQgetisnull(res, r2, i))
        row[static_cast<size_t>(i)] =
            std::string(PQgetvalue(res, r2, i), static_cast<size_t>(PQgetlength(res, r2, i)));
    q.Rows.push_back(std::move(row));
  }
  return q;
}

long long TPGConnection::Execute(const std::string& ASql, const std::vector<TFieldValue>& AParams) {
  Result r = Run(ASql, AParams);
  const char* n = PQcmdTuples(r.Res.get());
  // PQcmdTuples yields the count as text and is empty for commands that report none; that case
  // gives 0.
  return (n && *n) ? std::atoll(n) : 0;
}

std::vector<TColumnInfo> TPGConnection::Columns(const std::string& ATable) {
  // The name is a bound value, quoted by the server to find exactly that table.
  TQueryResult r = Query(
      "SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
      "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary AND "
      "a.attnum = ANY(i.indkey)), "
      "a.attnotnull, a.atthasdef OR a.attidentity <> '' "
      "FROM pg_attribute a WHERE a.attrelid = to_regclass(quote_ident(?)) AND a.attnum > 0 AND NOT "
      "a.attisdropped "
      "ORDER BY a.attnum",
      {ATable});
  // When no such table exists, to_regclass yields NULL, no row matches and the list is empty.
  // Boolean columns arrive as "t" or "f".
  std::vector<TColumnInfo> cols;
  for (auto& row : r.Rows) {
    TColumnInfo c;
    c.Name = row[0].value_or("");
    c.DeclaredType = row[1].value_or("");
    c.PrimaryKey = row[2].value_or("f") == "t";
    c.NotNull = row[3].value_or("f") == "t";
    c.HasDefault = row[4].value_or("f") == "t";
    cols.push_back(std::move(c));
  }
  return cols;
}

bool TPGConnection::RewritesRows(const std::string& ATable) {
  TQueryResult r = Query(
      "SELECT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass(quote_ident(?)) AND NOT "
      "tgisinternal) OR EXISTS (SELECT 1 FROM pg_rewrite WHERE ev_class = "
      "to_regclass(quote_ident(?)) AND rulename <> '_RETURN') OR EXISTS (SELECT 1 FROM "
      "pg_attribute WHERE attrelid = to_regclass(quote_ident(?)) AND attgenerated <> '' AND NOT "
      "attisdropped)",
      {ATable, ATable, ATable});
  // True when any of the three checks holds; an empty or null answer also gives true, which makes
  // the dataset read rows back.
  return r.Rows.empty() || r.Rows[0][0].value_or("t") != "f";
}

void TPGConnection::ExecuteScript(const std::string& ASql) {
  Result r;
  // Sent without parameters, so several semicolon-separated statements may run in one call,
  // outside the statement cache.
  r.Res.reset(PQexec(FConn, ASql.c_str()));
  ExecStatusType st = r.Res ? PQresultStatus(r.Res.get()) : PGRES_FATAL_ERROR;
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
    std::string msg = r.Res ? PQresultErrorMessage(r.Res.get()) : PQerrorMessage(FConn);
    throw EDatabaseError("Statement failed: " + msg);
  }
}

}  // namespace zq
