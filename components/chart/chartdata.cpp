// Strict JSON text of chart data: from a tree, and written point by point.
#include "components/chart/chartdata.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/exception.h"

namespace zq {

namespace {

// Depth limit for AppendStrict: a node nested deeper than this under the root is written as null,
// so the recursion stops at a fixed depth.
constexpr int kStrictMaxDepth = 64;

// A finite double as std::to_chars writes it (the shortest text that reads
// back as the same value). Values below 1e9 with at most three decimals, most
// chart data, are written directly: such a value is the double nearest to
// n / 1000, its shortest text is that decimal (any shorter one is at least
// 0.001 away, far beyond the value's precision), and the fixed form is never
// longer than the exponent form (integers are kept below 100000 for that).
void AppendDouble(std::string& AOut, double d) {
  char buf[32];
  char* end = nullptr;
  const double scaled = d * 1000.0;
  // Negative zero takes the general path so that std::to_chars keeps its sign as "-0". The 1e9
  // bound keeps n well inside long long.
  if (std::fabs(d) < 1e9 && scaled == std::nearbyint(scaled) && !(d == 0 && std::signbit(d))) {
    const long long n = static_cast<long long>(scaled);
    const long long whole = (n < 0 ? -n : n) / 1000;
    int frac = static_cast<int>((n < 0 ? -n : n) % 1000);
    // Reading n / 1000 back as exactly d proves the three-decimal form is exact. An integer from
    // 100000 up goes to std::to_chars, which may write it shorter with an exponent.
    if (static_cast<double>(n) / 1000.0 == d && (frac != 0 || whole < 100000)) {
      char* p = buf;
      if (n < 0) *p++ = '-';
      p = std::to_chars(p, buf + sizeof buf, whole).ptr;
      // Trace of -0.05: n = -50, whole = 0, frac = 50. The digits are '0', then '5'; the trailing
      // zero is dropped, giving "-0.05". For 2.125, n = 2125 gives "2.125".
      if (frac != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + frac / 100);
        frac %= 100;
        if (frac != 0) {
          *p++ = static_cast<char>('0' + frac / 10);
          if (frac % 10 != 0) *p++ = static_cast<char>('0' + frac % 10);
        }
      }
      end = p;
    }
  }
  // Values outside the fast path, such as 1e-07 or 123456, are written by std::to_chars in its
  // shortest round-trip form. 32 bytes hold the longest such text.
  if (!end) end = std::to_chars(buf, buf + sizeof buf, d).ptr;
  AOut.append(buf, end);
}

void AppendStrict(std::string& AOut, const TSuperObject* ANode, int ADepth) {
  // A missing node, like one past the depth limit, becomes null rather than an error.
  if (!ANode || ADepth > kStrictMaxDepth) {
    AOut += "null";
    return;
  }
  switch (ANode->GetDataType()) {
    case stBoolean:
      AOut += ANode->AsBoolean() ? "true" : "false";
      return;
    case stInt: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, ANode->AsInteger());
      AOut.append(buf, r.ptr);
      return;
    }
    case stDouble:
      ZQAppendStrictNumber(AOut, ANode->AsDouble());
      return;
    case stCurrency: {
      std::string text;
      ANode->AsCurrency().AppendTo(text);
      // A trailing '.' is removed, so "5." becomes "5"; an empty text is written as "0".
      if (!text.empty() && text.back() == '.') text.pop_back();
      AOut += text.empty() ? "0" : text;
      return;
    }
    case stString:
      AOut.push_back('"');
      SuperAppendEscaped(AOut, ANode->TextRef(), true);
      AOut.push_back('"');
      return;
    case stArray: {
      const TSuperArray* a = ANode->AsArray();
      AOut.push_back('[');
      for (std::size_t i = 0; i < a->Length(); ++i) {
        if (i) AOut.push_back(',');
        AppendStrict(AOut, (*a)[i].get(), ADepth + 1);
      }
      AOut.push_back(']');
      return;
    }
    case stObject: {
      AOut.push_back('{');
      bool first = true;
      // Members are written in the order Entries() yields them.
      for (const TSuperTableString::Entry* e : ANode->AsObject()->Entries()) {
        if (!first) AOut.push_back(',');
        first = false;
        AOut.push_back('"');
        SuperAppendEscaped(AOut, e->Name, true);
        AOut += "\":";
        AppendStrict(AOut, e->Value.get(), ADepth + 1);
      }
      AOut.push_back('}');
      return;
    }
    default:  // null, and script values, which are not data
      AOut += "null";
      return;
  }
}

}  // namespace

void ZQAppendStrictJSon(std::string& AOut, const ISuperObject& ANode) {
  AppendStrict(AOut, ANode.get(), 0);
}

std::string ZQStrictJSonText(const ISuperObject& ANode) {
  std::string out;
  ZQAppendStrictJSon(out, ANode);
  return out;
}

// JSON has no literal for NaN or infinity, so any value that is not finite is written as null.
void ZQAppendStrictNumber(std::string& AOut, double AValue) {
  if (std::isfinite(AValue))
    AppendDouble(AOut, AValue);
  else
    AOut += "null";
}

// ---------------------------------------------------------------- writer

void TZQChartDataWriter::BeginArray() {
  // Separate writes a comma only if a sibling came before. Resetting FNeedComma afterwards keeps
  // the first element from getting a comma.
  Separate();
  FOut->push_back('[');
  FNeedComma = false;
}
void TZQChartDataWriter::EndArray() {
  // Setting FNeedComma means a value after the closed array is preceded by a comma.
  FOut->push_back(']');
  FNeedComma = true;
}
void TZQChartDataWriter::BeginObject() {
  Separate();
  FOut->push_back('{');
  FNeedComma = false;
}
void TZQChartDataWriter::EndObject() {
  FOut->push_back('}');
  FNeedComma = true;
}
void TZQChartDataWriter::Key(std::string_view AName) {
  Separate();
  FOut->push_back('"');
  SuperAppendEscaped(*FOut, AName, true);
  FOut->append("\":");
  // The value that follows the colon gets no comma; the next Key does get one. Example: Key("a"),
  // Number(1), Key("b"), Number(2) writes "a":1,"b":2.
  FNeedComma = false;
}
void TZQChartDataWriter::Number(double AValue) {
  Separate();
  ZQAppendStrictNumber(*FOut, AValue);
}
void TZQChartDataWriter::Integer(long long AValue) {
  Separate();
  char buf[24];
  FOut->append(buf, std::to_chars(buf, buf + sizeof buf, AValue).ptr);
}
void TZQChartDataWriter::Text(std::string_view AValue) {
  Separate();
  FOut->push_back('"');
  SuperAppendEscaped(*FOut, AValue, true);
  FOut->push_back('"');
}
void TZQChartDataWriter::Boolean(bool AValue) {
  Separate();
  FOut->append(AValue ? "true" : "false");
}
void TZQChartDataWriter::Null() {
  Separate();
  FOut->append("null");
}
// The pair counts as one value, so points in a series are separated by commas.
void TZQChartDataWriter::Point(double AX, double AY) {
  Separate();
  FOut->push_back('[');
  ZQAppendStrictNumber(*FOut, AX);
  FOut->push_back(',');
  ZQAppendStrictNumber(*FOut, AY);
  FOut->push_back(']');
}
void TZQChartDataWriter::Point(std::string_view ALabel, double AY) {
  Separate();
  FOut->push_back('[');
  FOut->push_back('"');
  SuperAppendEscaped(*FOut, ALabel, true);
  FOut->append("\",");
  ZQAppendStrictNumber(*FOut, AY);
  FOut->push_back(']');
}

// ---------------------------------------------------------------- stream

void TZQChartDataStream::AddSeries(std::size_t ACount, TPointWriter AWritePoint) {
  // A series of zero points needs no writer and is written as [].
  if (ACount > 0 && !AWritePoint) throw Exception("A chart series needs a point writer.");
  FSeries.push_back({ACount, std::move(AWritePoint)});
}

bool TZQChartDataStream::WriteSome(std::string& AOut, std::size_t AChunk) {
  if (FState == TState::Done) return false;
  // The output is set on every call because the caller may pass a different text each time. The
  // comma state carries over.
  FWriter.SetOutput(&AOut);
  if (FState == TState::Start) {
    FWriter.BeginArray();
    FState = TState::Points;
  }
  while (FSeriesIndex < FSeries.size()) {
    TSeries& s = FSeries[FSeriesIndex];
    // FSeriesOpen keeps a series open across calls, so a chunk boundary inside a series never
    // writes its '[' twice.
    if (!FSeriesOpen) {
      FWriter.BeginArray();
      FSeriesOpen = true;
    }
    while (FPointIndex < s.Count) {
      // The check runs before each point, against the whole of AOut, including text already there.
      // A chunk can therefore exceed AChunk by one point's text. The next call resumes at
      // FPointIndex.
      if (AOut.size() >= AChunk) return true;
      s.Write(FPointIndex++, FWriter);
    }
    FWriter.EndArray();
    s.Write = nullptr;  // what it holds goes now, not with the reply
    FSeriesOpen = false;
    FPointIndex = 0;
    ++FSeriesIndex;
  }
  // After the outer ']' the state is Done, so later calls return false and append nothing.
  FWriter.EndArray();
  FState = TState::Done;
  return false;
}

std::string TZQChartDataStream::Text() {
  std::string out;
  // With SIZE_MAX as the chunk, one call writes everything. An empty stream gives "[]", and one
  // empty series gives "[[]]".
  while (WriteSome(out, SIZE_MAX)) {
  }
  return out;
}

}  // namespace zq
