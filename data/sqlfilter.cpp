/*
 * Turns a filter format into SQL text with "?" placeholders and a matching parameter list, reading
 * one token at a time and appending to c. Bracketed names and <FieldName> are checked by
 * ACheckName and quoted. Quoted texts and <Term> become parameters, while operators, numbers and
 * keywords are copied. afterLike marks a like or ilike just read, so the next quoted text gets its
 * term escaped and an ESCAPE clause. Anything unrecognised raises EDatabaseError naming the
 * format.
 */
#include "data/sqlfilter.h"

#include "data/sqldataset.h"
#include "foundation/asciicase.h"

namespace zq {

namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // Stepping past the inserted text keeps a replacement that itself contains the searched text
  // from being found again.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
  return s;
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

TSQLCondition ZQFilterCondition(const std::string& AFormat, const std::string& AFieldName,
                                const std::string& ATerm,
                                const std::function<std::string(const std::string&)>& ACheckName,
                                const std::string& ALike) {
  auto fail = [&](const std::string& what) -> EDatabaseError {
    return EDatabaseError("Filter format \"" + AFormat + "\": " + what);
  };
  TSQLCondition c;
  bool afterLike = false;
  auto name = [&](const std::string& n) {
    // The bare <FieldName> and "[<FieldName>]" both arrive here and stand for AFieldName before
    // the check.
    std::string col = ACheckName(n == "<FieldName>" ? AFieldName : n);
    c.Sql += QuoteIdentifier(col);
  };
  const std::string& f = AFormat;
  size_t i = 0;
  while (i < f.size()) {
    char ch = f[i];
    bool like = false;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      // A run of blanks becomes one space, and none is written before the first token.
      if (!c.Sql.empty() && c.Sql.back() != ' ') c.Sql += ' ';
      ++i;
      continue;
    }
    if (ch == '[') {
      size_t e = f.find(']', i);
      if (e == std::string::npos) throw fail("unclosed [");
      name(f.substr(i + 1, e - i - 1));
      i = e + 1;
    } else if (ch == '\'') {
      std::string lit;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= f.size()) throw fail("unclosed quote");
        if (f[j] == '\'') {
          // A doubled quote is one quote in the text: 'it''s' gives it's.
          if (j + 1 < f.size() && f[j + 1] == '\'') {
            lit += '\'';
            ++j;
            continue;
          }
          break;
        }
        lit += f[j];
      }
      bool hasTerm = lit.find("<Term>") != std::string::npos;
      c.Sql += '?';
      // Only the term is escaped, so the format's own % and _ stay wildcards: '%<Term>%' still
      // matches the typed text anywhere.
      c.Params.push_back(ReplaceAll(lit, "<Term>", afterLike ? EscapeLike(ATerm) : ATerm));
      if (afterLike && hasTerm) c.Sql += " ESCAPE '\\'";
      i = j + 1;
    } else if (f.compare(i, 6, "<Term>") == 0) {
      c.Sql += '?';
      c.Params.push_back(ATerm);
      i += 6;
    } else if (f.compare(i, 11, "<FieldName>") == 0) {
      name("<FieldName>");
      i += 11;
    } else if (ch == '(' || ch == ')' || ch == '=') {
      c.Sql += ch;
      ++i;
    } else if (ch == '<' || ch == '>' || ch == '!') {
      std::string op(1, ch);
      if (i + 1 < f.size() && (f[i + 1] == '=' || (ch == '<' && f[i + 1] == '>'))) op += f[i + 1];
      if (op == "!") throw fail("unexpected \"!\"");
      c.Sql += op;
      i += op.size();
    } else if (ch >= '0' && ch <= '9') {
      size_t j = i;
      while (j < f.size() && ((f[j] >= '0' && f[j] <= '9') || f[j] == '.')) ++j;
      // A number running into a letter, as in 12ab, is refused; the message shows the digits and
      // that first letter ("12a").
      if (j < f.size() && IsWordChar(f[j]))
        throw fail("unexpected \"" + f.substr(i, j - i + 1) + "\"");
      c.Sql += f.substr(i, j - i);
      i = j;
    } else if (IsWordChar(ch)) {
      size_t j = i;
      while (j < f.size() && IsWordChar(f[j])) ++j;
      std::string w = LowerAscii(f.substr(i, j - i));
      if (w == "like" || w == "ilike") {
        c.Sql += ALike;
        like = true;
      } else if (w == "and" || w == "or" || w == "not" || w == "is" || w == "null") {
        c.Sql += UpperAscii(w);
      } else {
        throw fail("unexpected \"" + f.substr(i, j - i) + "\"");
      }
      i = j;
    } else {
      throw fail(std::string("unexpected \"") + ch + "\"");
    }
    // Blanks never reach this step, so in "like '%<Term>%'" the flag still holds when the quoted
    // text comes.
    afterLike = like;
  }
  while (!c.Sql.empty() && c.Sql.back() == ' ') c.Sql.pop_back();
  return c;
}

}  // namespace zq
