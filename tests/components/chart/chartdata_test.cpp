// Chart data written point by point: the text equals the one written from a
// tree of the same data (numbers, hostile labels, non-finite values, empty
// series), whatever the chunk size it is written in.
#include "components/chart/chartdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exception.h"

namespace zq {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Labels a page or a user could hand a chart: script ends, quotes,
// backslashes, control characters, line separators, bytes beyond ASCII.
const std::vector<std::string> kHostileLabels = {"</script><script>alert(1)</script>",
                                                 "a\"b\\c/d",
                                                 std::string("nul\0byte", 8),
                                                 "tab\tnew\nline\rcr\x01\x1f",
                                                 "\xe2\x80\xa8line\xe2\x80\xa9para",
                                                 "caf\xc3\xa9 \xf0\x9f\x93\x88",
                                                 "",
                                                 "<!-- -->&amp;"};

const std::vector<double> kValues = {
    0,     -0.0, 1,    -2.5, 0.1 + 0.2, 1.0 / 3, 1e-7,          2.5e20,  1e21,
    99999, 1e5,  kNaN, kInf, -kInf,     0.125,   123456789.125, -1e-300, 4503599627370496.0};

// The same series as a tree, and as a stream.
struct TSample {
  ISuperObject Tree = TSuperObject::Create(stArray);
  TZQChartDataStream Stream;
};

void AddLabelled(TSample& S) {
  auto labels = std::make_shared<std::vector<std::string>>(kHostileLabels);
  ISuperObject series = TSuperObject::Create(stArray);
  for (std::size_t i = 0; i < labels->size(); ++i) {
    ISuperObject p = TSuperObject::Create(stArray);
    p->AsArray()->Add(TSuperObject::Create((*labels)[i]));
    p->AsArray()->Add(TSuperObject::Create(kValues[kValues.size() - 1 - i]));
    series->AsArray()->Add(p);
  }
  S.Tree->AsArray()->Add(series);
  S.Stream.AddSeries(labels->size(), [labels](std::size_t i, TZQChartDataWriter& w) {
    w.Point((*labels)[i], kValues[kValues.size() - 1 - i]);
  });
}

void AddXY(TSample& S) {
  ISuperObject series = TSuperObject::Create(stArray);
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    ISuperObject p = TSuperObject::Create(stArray);
    p->AsArray()->Add(TSuperObject::Create(kValues[kValues.size() - 1 - i]));
    p->AsArray()->Add(TSuperObject::Create(kValues[i]));
    series->AsArray()->Add(p);
  }
  S.Tree->AsArray()->Add(series);
  S.Stream.AddSeries(kValues.size(), [](std::size_t i, TZQChartDataWriter& w) {
    w.Point(kValues[kValues.size() - 1 - i], kValues[i]);
  });
}

void AddValues(TSample& S) {
  ISuperObject series = TSuperObject::Create(stArray);
  for (double v : kValues) series->AsArray()->Add(TSuperObject::Create(v));
  S.Tree->AsArray()->Add(series);
  S.Stream.AddSeries(kValues.size(),
                     [](std::size_t i, TZQChartDataWriter& w) { w.Number(kValues[i]); });
}

void AddEmpty(TSample& S) {
  S.Tree->AsArray()->Add(TSuperObject::Create(stArray));
  S.Stream.AddSeries(0, nullptr);
}

// Points of every other kind a writer can write: integers, booleans, null,
// objects with hostile names, nested arrays. (One member an object: a tree
// keeps its members in an order of its own.)
void AddMixed(TSample& S) {
  ISuperObject series = TSuperObject::Create(stArray);
  for (std::size_t i = 0; i < kHostileLabels.size(); ++i) {
    ISuperObject o = TSuperObject::Create(stObject);
    o->PutO(kHostileLabels[i] + "k", TSuperObject::Create(static_cast<std::int64_t>(i) - 3));
    ISuperObject inner = TSuperObject::Create(stArray);
    inner->AsArray()->Add(TSuperObject::Create(i % 2 == 0));
    inner->AsArray()->Add(TSuperObject::Create(stNull));
    inner->AsArray()->Add(TSuperObject::Create(stArray));
    ISuperObject wrap = TSuperObject::Create(stObject);
    wrap->PutO("in", inner);
    ISuperObject point = TSuperObject::Create(stArray);
    point->AsArray()->Add(o);
    point->AsArray()->Add(wrap);
    series->AsArray()->Add(point);
  }
  S.Tree->AsArray()->Add(series);
  S.Stream.AddSeries(kHostileLabels.size(), [](std::size_t i, TZQChartDataWriter& w) {
    w.BeginArray();
    w.BeginObject();
    w.Key(kHostileLabels[i] + "k");
    w.Integer(static_cast<long long>(i) - 3);
    w.EndObject();
    w.BeginObject();
    w.Key("in");
    w.BeginArray();
    w.Boolean(i % 2 == 0);
    w.Null();
    w.BeginArray();
    w.EndArray();
    w.EndArray();
    w.EndObject();
    w.EndArray();
  });
}

TEST(ChartDataStream, WritesTheTextATreeOfTheSameDataGives) {
  {
    TSample s;
    EXPECT_EQ(s.Stream.Text(), ZQStrictJSonText(s.Tree));
    EXPECT_EQ(s.Stream.Text(), "");  // done: nothing more
  }
  {
    TSample s;
    AddEmpty(s);
    EXPECT_EQ(s.Stream.Text(), "[[]]");
  }
  {
    TSample s;
    AddLabelled(s);
    AddEmpty(s);
    AddXY(s);
    AddValues(s);
    AddEmpty(s);
    AddMixed(s);
    const std::string text = s.Stream.Text();
    EXPECT_EQ(text, ZQStrictJSonText(s.Tree));
    // Nothing in it can end a script block or break JSON.parse.
    EXPECT_EQ(text.find("</"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(std::string(1, '\0')), std::string::npos);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("Infinity"), std::string::npos);
    EXPECT_NE(text.find("[\"\",null]"), std::string::npos);  // the NaN of the 7th label
  }
}

// Whatever the chunk, the pieces join to the same text, and each piece stops
// at the first point after its chunk is full.
TEST(ChartDataStream, PiecesJoinToTheWholeTextAndStayNearTheirChunk) {
  auto build = [](TSample& s) {
    AddLabelled(s);
    AddXY(s);
    AddEmpty(s);
    AddValues(s);
  };
  TSample whole;
  build(whole);
  const std::string expected = whole.Stream.Text();
  for (std::size_t chunk : {1u, 7u, 64u, 1000u}) {
    TSample s;
    build(s);
    std::string joined, piece;
    std::size_t pieces = 0;
    bool more = true;
    while (more) {
      piece.clear();
      more = s.Stream.WriteSome(piece, chunk);
      EXPECT_LT(piece.size(), chunk + 80) << chunk;  // one point past the chunk at most
      joined += piece;
      ASSERT_LT(++pieces, 10000u);
    }
    EXPECT_EQ(joined, expected) << chunk;
    EXPECT_FALSE(s.Stream.WriteSome(piece, chunk));
  }
}

// A series' writer (and what it holds) is released once its points are out.
TEST(ChartDataStream, ReleasesEachSeriesWriterWhenItsPointsAreWritten) {
  auto first = std::make_shared<std::vector<double>>(1000, 1.5);
  auto second = std::make_shared<std::vector<double>>(1000, 2.5);
  TZQChartDataStream s;
  s.AddSeries(first->size(),
              [first](std::size_t i, TZQChartDataWriter& w) { w.Number((*first)[i]); });
  s.AddSeries(second->size(),
              [second](std::size_t i, TZQChartDataWriter& w) { w.Number((*second)[i]); });
  std::string out;
  while (first.use_count() > 1) ASSERT_TRUE(s.WriteSome(out, out.size() + 512));
  EXPECT_EQ(second.use_count(), 2);  // still to be written
  while (s.WriteSome(out, out.size() + 512)) {
  }
  EXPECT_EQ(second.use_count(), 1);
  EXPECT_EQ(out.size(), 2 + 2 * (2 + 1000 * 3 + 999) + 1);
}

TEST(ChartDataStream, ASeriesWithPointsNeedsAWriter) {
  TZQChartDataStream s;
  EXPECT_THROW(s.AddSeries(3, nullptr), Exception);
  EXPECT_NO_THROW(s.AddSeries(0, nullptr));
  EXPECT_EQ(s.Text(), "[[]]");
}

}  // namespace
}  // namespace zq
