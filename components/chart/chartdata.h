// A chart's data as strict JSON text, written as it is produced.
//
// A data handler that streams (OnGetJQPlotDataStream) describes its series
// and says how to write each point; the reply is then written point by point,
// in chunks as the client takes them, and no JSON tree or whole text of the
// data is ever built:
//
//   chart->SetOnGetJQPlotDataStream(TIWZQJQPlotGetDataStreamEvent(
//       chart, [prices](TObject*, TZQChartDataStream& AData) {
//         AData.AddSeries(prices->size(), [prices](std::size_t i, TZQChartDataWriter& w) {
//           w.Point(static_cast<double>(i), (*prices)[i]);
//         });
//       }));
//
// The text is the one ZQStrictJSonText writes for the same data as a tree:
// numbers in their shortest exact form, non-finite numbers as null, strings
// escaped for JSON ("/" as "\/").
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/superobject.h"

namespace zq {

// JSON text for a reply parsed by JSON.parse: numbers in the shortest form
// that reads back (3, 0.05, 1e-07), names quoted, script values as null.
std::string ZQStrictJSonText(const ISuperObject& ANode);
void ZQAppendStrictJSon(std::string& AOut, const ISuperObject& ANode);
// A number as ZQAppendStrictJSon writes one (null when it is not finite).
void ZQAppendStrictNumber(std::string& AOut, double AValue);

// Writes JSON values one after another, with the commas between them, to
// the end of a text. The caller keeps the nesting balanced.
class TZQChartDataWriter {
 public:
  explicit TZQChartDataWriter(std::string* AOut = nullptr) : FOut(AOut) {}
  // Where the next values go (the separator state is kept).
  void SetOutput(std::string* AOut) { FOut = AOut; }

  void BeginArray();
  void EndArray();
  void BeginObject();
  void EndObject();
  // A member name inside an object; its value follows.
  void Key(std::string_view AName);
  void Number(double AValue);
  void Integer(long long AValue);
  void Text(std::string_view AValue);
  void Boolean(bool AValue);
  void Null();
  // [x,y] and ["label",y].
  void Point(double AX, double AY);
  void Point(std::string_view ALabel, double AY);

 private:
  void Separate() {
    if (FNeedComma) FOut->push_back(',');
    FNeedComma = true;
  }
  std::string* FOut;
  bool FNeedComma = false;
};

// The series of a streamed data reply and the writer of their points; the
// text is produced piece by piece by WriteSome. A point writer runs when its
// part of the text is wanted: for a server reply, on a worker thread after
// the data handler has returned and outside the session's lock. It must
// therefore hold (by value or shared ownership) everything it reads and touch
// no control. Each series' writer is released as soon as its last point is
// written.
class TZQChartDataStream {
 public:
  using TPointWriter = std::function<void(std::size_t AIndex, TZQChartDataWriter& AWriter)>;

  // A series of ACount points: AWritePoint(i, w) writes point i as one value
  // (a number, a Point, an array of its own).
  void AddSeries(std::size_t ACount, TPointWriter AWritePoint);
  std::size_t SeriesCount() const { return FSeries.size(); }

  // Appends the next part of the text to AOut, stopping at the first point
  // boundary once AOut holds AChunk bytes or more. False once the text is
  // complete (WriteSome then appends nothing more).
  bool WriteSome(std::string& AOut, std::size_t AChunk);
  // The whole (remaining) text at once.
  std::string Text();

 private:
  struct TSeries {
    std::size_t Count;
    TPointWriter Write;
  };
  enum class TState { Start, Points, Done };
  std::vector<TSeries> FSeries;
  TZQChartDataWriter FWriter;
  TState FState = TState::Start;
  std::size_t FSeriesIndex = 0;
  std::size_t FPointIndex = 0;
  bool FSeriesOpen = false;
};

}  // namespace zq
