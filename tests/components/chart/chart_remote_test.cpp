// The chart's remote data: the GetData entry of the action map, strict JSON
// replies (streamed ones too), failures kept from the browser, and the reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixture.h"

namespace zq {
namespace {

// ---------------------------------------------------------------- remote data

TEST_F(Chart, DataRepliesAreStrictJson) {
  chart->SetOnGetJQPlotData(TIWZQJQPlotGetDataEvent(chart, [](TObject*, ISuperObject& AData) {
    AData = SO("[[3.0,0.05,1e-7,-2.5e20],[\"a/b\\\"\",true,null]]");
  }));
  THTTPReply r = host.Get(chart->RegisterDataUrl());
  EXPECT_EQ(r.Code(), 200);
  EXPECT_EQ(r.ContentType(), "application/json");
  EXPECT_EQ(r.Body(), "[[3,0.05,1e-07,-2.5e+20],[\"a\\/b\\\"\",true,null]]");
  // Page script keeps the script-literal numbers.
  EXPECT_EQ(ZQStrictJSonText(SO("{\"a b\":1.5}")), "{\"a b\":1.5}");
}

// A streamed handler's reply: the text a tree of the same points gives; a
// reply of one chunk goes whole with its length, a longer one as a stream
// that needs nothing of the chart (freed before the rest is read, it still
// completes) and leaves no copy of the whole text behind.
TEST_F(Chart, StreamedDataRepliesMatchTheTreeAndOutliveTheChart) {
  constexpr int kPoints = 50000;
  auto y = [](int i) { return i % 3 == 0 ? i * 0.25 : i / 7.0; };
  chart->SetOnGetJQPlotDataStream(
      TIWZQJQPlotGetDataStreamEvent(chart, [&](TObject*, TZQChartDataStream& AData) {
        AData.AddSeries(kPoints, [y](std::size_t i, TZQChartDataWriter& w) {
          w.Point(static_cast<double>(i), y(static_cast<int>(i)));
        });
        AData.AddSeries(2, [](std::size_t i, TZQChartDataWriter& w) {
          w.Point(i ? "</script>\"" : "Q1", i ? std::nan("") : 1.5);
        });
      }));
  EXPECT_TRUE(chart->GetJQPlotOptions()->GetRemoteSource());
  ISuperObject tree = TSuperObject::Create(stArray);
  ISuperObject series = TSuperObject::Create(stArray);
  for (int i = 0; i < kPoints; ++i) {
    ISuperObject p = TSuperObject::Create(stArray);
    p->AsArray()->Add(TSuperObject::Create(static_cast<double>(i)));
    p->AsArray()->Add(TSuperObject::Create(y(i)));
    series->AsArray()->Add(p);
  }
  tree->AsArray()->Add(series);
  tree->AsArray()->Add(SO("[[\"Q1\",1.5],[\"</script>\\\"\",null]]"));
  const std::string expected = ZQStrictJSonText(tree);

  THTTPReply r = host.Get(chart->RegisterDataUrl());
  EXPECT_EQ(r.Code(), 200);
  EXPECT_EQ(r.ContentType(), "application/json");
  EXPECT_EQ(r.Body(), expected);

  THTTPRequest q;
  THTTPReply direct;
  chart->UrlHandler("GetData", nullptr, q, direct);
  ASSERT_TRUE(direct.HasStream());
  EXPECT_LE(direct.Body().size(), 0u);
  std::unique_ptr<THTTPReplyStream> stream = direct.TakeStream();
  Free(chart);
  chart = nullptr;
  std::string body;
  char buf[4096];
  std::size_t biggest = 0;
  while (std::size_t n = stream->Read(buf, sizeof buf)) {
    body.append(buf, n);
    biggest = std::max(biggest, n);
  }
  EXPECT_EQ(body, expected);
  EXPECT_LE(biggest, sizeof buf);
}

TEST_F(Chart, SmallStreamedRepliesGoWholeAndFailuresAreNotShown) {
  chart->SetOnGetJQPlotDataStream(
      TIWZQJQPlotGetDataStreamEvent(chart, [](TObject*, TZQChartDataStream& AData) {
        AData.AddSeries(3, [](std::size_t i, TZQChartDataWriter& w) { w.Number(i * 0.5); });
      }));
  THTTPRequest q;
  THTTPReply small;
  chart->UrlHandler("GetData", nullptr, q, small);
  EXPECT_FALSE(small.HasStream());
  EXPECT_EQ(small.Body(), "[[0,0.5,1]]");
  EXPECT_EQ(small.ContentType(), "application/json");

  // A handler or a point writer that raises in the first chunk: a 500 with
  // no detail; the detail in the log.
  ZQSetChartLog(&CaptureLog);
  gLog.clear();
  chart->SetOnGetJQPlotDataStream(
      TIWZQJQPlotGetDataStreamEvent(chart, [](TObject*, TZQChartDataStream& AData) {
        AData.AddSeries(10, [](std::size_t i, TZQChartDataWriter& w) {
          if (i == 5) throw Exception("secret dsn");
          w.Number(1);
        });
      }));
  THTTPReply failed = host.Get(chart->RegisterDataUrl());
  EXPECT_EQ(failed.Code(), 500);
  EXPECT_EQ(failed.Body().find("secret"), std::string::npos);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_NE(gLog[0].find("secret dsn"), std::string::npos);

  // One that raises after the first chunk cuts the stream off (the server
  // then closes the connection): the reader sees the exception, the log the
  // detail, and the text sent so far is no complete JSON.
  gLog.clear();
  chart->SetOnGetJQPlotDataStream(
      TIWZQJQPlotGetDataStreamEvent(chart, [](TObject*, TZQChartDataStream& AData) {
        AData.AddSeries(1000000, [](std::size_t i, TZQChartDataWriter& w) {
          if (i == 200000) throw Exception("late secret");
          w.Number(static_cast<double>(i));
        });
      }));
  THTTPReply late;
  chart->UrlHandler("GetData", nullptr, q, late);
  ASSERT_TRUE(late.HasStream());
  EXPECT_EQ(late.Code(), 200);
  auto stream = late.TakeStream();
  char buf[65536];
  std::string sent;
  EXPECT_THROW(
      {
        while (std::size_t n = stream->Read(buf, sizeof buf)) sent.append(buf, n);
      },
      Exception);
  EXPECT_EQ(sent.find(']'), std::string::npos);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_NE(gLog[0].find("late secret"), std::string::npos);
}

// Numbers of data replies are written as std::to_chars writes them, the
// quick path for short decimals included: compared over values around its
// edges (integers near 100000, three decimals, 1e9, negative zero) and over
// a spread of others.
TEST(ChartData, NumbersAreWrittenAsTheirShortestText) {
  std::vector<double> values = {0.0,           -0.0,
                                1.0,           -1.0,
                                0.5,           0.001,
                                -0.001,        0.0005,
                                0.1,           0.2,
                                0.3,           1.125,
                                2.5e20,        1e-7,
                                99999.0,       100000.0,
                                -100000.0,     120000,
                                99999.5,       1e9,
                                1e9 - 0.5,     999999999.999,
                                123456789.125, 0.1 + 0.2,
                                1.0 / 3,       4503599627370496.0};
  for (long long k = -3000; k <= 3000; k += 7) values.push_back(static_cast<double>(k) / 1000.0);
  for (int i = 0; i < 2000; ++i) values.push_back(i * 0.25 + (i % 7) * 0.125);
  for (int i = 1; i < 400; ++i) values.push_back(static_cast<double>(i) * 1234.567 / 7.0);
  for (int e = -12; e <= 12; ++e) values.push_back(std::pow(10.0, e));
  for (double v : values) {
    char buf[32];
    const std::string expected(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    ISuperObject node = TSuperObject::Create(v);
    EXPECT_EQ(ZQStrictJSonText(node), expected) << v;
  }
}

TEST_F(Chart, DataHandlersAnswerTheirDefaults) {
  chart->SetOnGetJQPlotData(TIWZQJQPlotGetDataEvent(chart, [](TObject*, ISuperObject&) {}));
  EXPECT_EQ(host.Get(chart->RegisterDataUrl()).Body(), "[]");
  chart->SetOnGetJQPlotData({});
  EXPECT_FALSE(chart->GetJQPlotOptions()->GetRemoteSource());
  chart->SetOnGetJQPlotDataEx(TIWZQJQPlotGetDataExEvent(chart, [](TObject*, TStringList* AData) {
    AData->Add("[1,2]");
    AData->Add("x\"y");
  }));
  EXPECT_TRUE(chart->GetJQPlotOptions()->GetRemoteSource());
  EXPECT_EQ(host.Get(chart->RegisterDataUrl()).Body(), "[\"[1,2]\",\"x\\\"y\"]");
}

TEST_F(Chart, FailingDataHandlerAnswers500WithoutTheDetail) {
  ZQSetChartLog(&CaptureLog);
  gLog.clear();
  chart->SetOnGetJQPlotData(TIWZQJQPlotGetDataEvent(
      chart, [](TObject*, ISuperObject&) { throw Exception("secret connection string"); }));
  THTTPReply r = host.Get(chart->RegisterDataUrl());
  EXPECT_EQ(r.Code(), 500);
  EXPECT_EQ(r.Body().find("secret"), std::string::npos);
  EXPECT_EQ(r.CodeText().find("secret"), std::string::npos);
  EXPECT_EQ(r.Body().find("ERROR"), std::string::npos);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_NE(gLog[0].find("secret connection string"), std::string::npos);
}

TEST_F(Chart, DestroyedChartLeavesTheActionMap) {
  chart->SetOnGetJQPlotData(TIWZQJQPlotGetDataEvent(chart, [](TObject*, ISuperObject&) {}));
  const std::string id = chart->GetMapID();
  chart->RegisterDataUrl();
  EXPECT_TRUE(ZQFindMapEvent(id, "GetData"));
  Free(chart);
  EXPECT_FALSE(ZQFindMapEvent(id, "GetData"));
}

TEST_F(Chart, ResetClearsTheStreamedDataHandler) {
  chart->SetOnGetJQPlotDataStream(
      TIWZQJQPlotGetDataStreamEvent(chart, [](TObject*, TZQChartDataStream&) {}));
  EXPECT_EQ(host.Get(chart->RegisterDataUrl()).Body(), "[]");
  chart->ResetJSonProps();
  EXPECT_FALSE(chart->GetOnGetJQPlotDataStream());
  EXPECT_FALSE(chart->GetJQPlotOptions()->GetRemoteSource());
}

TEST_F(Chart, ResetClearsDataHandlersAndOptions) {
  chart->SetJQPlotData("[[1]]");
  chart->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
      TIWZQJQPlotSeriesRenders::jqprPieRenderer);
  chart->GetJQPlotOptions()->GetSeries()->Add();
  chart->SetOnGetJQPlotDataEx(TIWZQJQPlotGetDataExEvent(chart, [](TObject*, TStringList*) {}));
  chart->ResetJSonProps();
  EXPECT_EQ(chart->GetJQPlotData(), "[]");
  EXPECT_FALSE(chart->GetJQPlotOptions()->GetRemoteSource());
  EXPECT_EQ(chart->GetJQPlotOptions()->GetSeriesDefaults()->GetRenderer(),
            TIWZQJQPlotSeriesRenders::jqprLineRenderer);
  EXPECT_EQ(chart->GetJQPlotOptions()->GetSeries()->Count(), 0);
  EXPECT_EQ(chart->GetRenderScript(), "");
}

}  // namespace
}  // namespace zq
