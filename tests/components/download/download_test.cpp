/*
 * Tests the download component DL1 end to end. The fixture builds a host whose form owns DL1 and
 * starts the action map with the server. It also keeps a temp folder named by process id,
 * recreated for each test and removed after it. A test queues a server file or a stream with
 * jsDownloadFileName or jsDownloadStream, reads the 32-character fid from the returned call with
 * FidOf, then requests the component's map URL with Fetch. It checks the body, headers, cookie and
 * pending list. The pending-list limits ZQDownloadPendingMax and ZQDownloadPendingMaxAge are
 * globals a test may lower; the fixture destructor restores them, and TearDown shuts the action
 * map down after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "actionmap/map.h"
#include "components/download/download.h"
#include "error_message.h"
#include "events/func.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/http.h"
#include "host/testing.h"
#include "options/jsonlist.h"

namespace zq {
namespace {

using hosttest::THostFixture;
namespace fs = std::filesystem;

// A host whose form holds the download component DL1, with the action map
// started before the first page made the component.
class Download : public ::testing::Test {
 protected:
  // The first lambda builds the main form and stores the component in dl, so dl is set only once
  // the host has made its form. The second lambda starts the action map with the server
  // controller, before the first page creates DL1 and its GetFile map entry.
  Download()
      : host(
            [this](TIWApplication& app) {
              auto* f = Create<TIWAppForm>(&app);
              f->SetName("MainForm");
              dl = Create<TIWZQJQDownload>(f);
              dl->SetName("DL1");
              return f;
            },
            [](TIWServerController& c) { ZQActionMapStartup(&c); }) {
    // The process id in the folder name keeps separate test processes apart; create_directories
    // does nothing when the folder already exists.
    dir = fs::temp_directory_path() / ("zq_download_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~Download() override {
    // Puts back the defaults of 64 pending items and a 15-minute age, because PendingListIsBounded
    // lowers the cap to 3 and the globals outlive the test.
    ZQDownloadPendingMax = 64;
    ZQDownloadPendingMaxAge = std::chrono::seconds(15 * 60);
    // The error_code overload keeps remove_all from throwing in the destructor when the folder is
    // busy or already gone.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs before the destructor, while host and dl still exist.
  void TearDown() override { ZQActionMapShutdown(); }

  std::string WriteFile(const std::string& name, const std::string& content) {
    fs::path p = dir / name;
    // Binary mode writes the bytes unchanged, so content with zero or newline bytes reaches the
    // server as given; the temporary stream is closed, and the file flushed, before the path is
    // returned.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  // Runs the action in a callback and returns the response's scripts.
  std::vector<std::string> InCallback(std::function<void()> action) {
    // The lambda captures action by reference; it is called only inside host.Callback below, while
    // action is still alive.
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { action(); });
    auto r = host.Callback("Probe");
    EXPECT_EQ(r.Code, 200) << r.Error;
    return r.Scripts;
  }
  // The fid of the call "ZQDownload_DL1('<fid>');".
  static std::string FidOf(const std::string& js) {
    // Takes the text between the first "('" and the next "')". For "ZQDownload_DL1('abc');", a is
    // the index of "(", the text starts two characters later, and b - a - 2 = 3 characters give
    // abc. Without the pair it returns an empty string.
    size_t a = js.find("('");
    size_t b = js.find("')", a);
    return a == std::string::npos || b == std::string::npos ? std::string()
                                                            : js.substr(a + 2, b - a - 2);
  }
  THTTPReply Fetch(const std::string& query, const std::string& cookie = {}) {
    // Sends a GET to the component's map URL with the query after "/?". A Cookie header is set
    // only when extra cookies are given, and then the session cookie is written first so the
    // request stays in the session.
    THTTPRequest req = host.MakeRequest("GET", dl->GetMapUrl() + "/?" + query);
    if (!cookie.empty()) req.SetHeader("Cookie", "ZQSESSION=" + host.Cookie() + "; " + cookie);
    return host.Send(req);
  }
  static const THTTPCookie* CookieNamed(const THTTPReply& r, const std::string& name) {
    // The returned pointer points into r's cookie list and is valid only while r lives.
    for (const auto& c : r.Cookies())
      if (c.Name == name) return &c;
    return nullptr;
  }

  TIWZQJQDownload* dl = nullptr;
  THostFixture host;
  fs::path dir;
};

TEST_F(Download, MapEntryAndPageFunction) {
  // The map id has 32 characters and is embedded in the URL /IWZQJQ/ID<id>ActionGetFile; the entry
  // is text-typed and belongs to this session's application.
  ASSERT_EQ(dl->GetMapID().size(), 32u);
  EXPECT_EQ(dl->GetMapUrl(), "/IWZQJQ/ID" + dl->GetMapID() + "ActionGetFile");
  auto entry = ZQFindMapEvent(dl->GetMapID(), "GetFile");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetResType(), mrtText);
  EXPECT_EQ(entry->GetAppID(), host.Session().AppID());
  EXPECT_EQ(dl->GetPluginVersion(), "v1.4.3");
  // The URL is a script string literal ("/" written "\/" so that no "</" can occur).
  EXPECT_EQ(dl->GetRenderScript(), "function ZQDownload_DL1(fid){$.fileDownload(\"\\/IWZQJQ\\/ID" +
                                       dl->GetMapID() +
                                       "ActionGetFile\\/?fid=\"+encodeURIComponent(fid),{});}");
  // The page links the plug-in and defines the function.
  THTTPReply page = host.Get("/");
  EXPECT_NE(page.Body().find("jquery_ui/plugins/jquery.filedownload.min.js"), std::string::npos);
  EXPECT_NE(page.Body().find("function ZQDownload_DL1(fid)"), std::string::npos);
}

TEST_F(Download, ComponentFreedTakesItsEntryAlong) {
  std::string id = dl->GetMapID();
  // Freeing DL1 inside a callback takes its GetFile entry out of the map, so neither the lookup
  // nor a request to the old URL finds it; dl is not used again.
  InCallback([&] { Free(dl); });
  EXPECT_EQ(ZQFindMapEvent(id, "GetFile"), nullptr);
  THTTPReply r = host.Get("/IWZQJQ/ID" + id + "ActionGetFile/?fid=x");
  EXPECT_EQ(r.Code(), 500);
}

TEST_F(Download, OptionsJSon) {
  TIWZQJQDownloadOptions* o = dl->GetJQDownloadOptions();
  // Each setter adds one member to the options literal. The expected text shows the order
  // httpMethod, failCallback, checkInterval, cookieName. It also shows that a backslash in the URL
  // becomes a slash, which like every slash is then written \/.
  o->SetCheckInterval(250);
  o->SetHttpMethod(jqfdhmPOST);
  o->SetCookieName("dl");
  o->SetAlertOnFail(true);  // server side only, but adds the alert to failCallback
  std::string js = dl->jsDownloadUrl("http://x/a\\b.txt");
  EXPECT_EQ(js,
            "$.fileDownload(\"http:\\/\\/x\\/a\\/"
            "b.txt\",{httpMethod:\"POST\",failCallback:function (responseHtml, url){"
            "alert($(responseHtml)[0].outerHTML);},checkInterval:250,cookieName:\"dl\"});")
      << js;
  // The alert flag only shapes failCallback; its own member never appears in the literal.
  EXPECT_EQ(js.find("alertoOnFail"), std::string::npos);
  // A success script is inserted unquoted as the successCallback member, so it must be a function
  // expression.
  o->GetOnSuccess()->SetScript("function(url){done(url);}");
  EXPECT_NE(dl->jsDownloadUrl("u").find("successCallback:function(url){done(url);}"),
            std::string::npos)
      << dl->jsDownloadUrl("u");
  EXPECT_EQ(o->GetJQDownload(), dl);
}

TEST_F(Download, ScriptsAreEscapedLiterals) {
  // An empty URL yields no script at all.
  EXPECT_EQ(dl->jsDownloadUrl(""), "");
  EXPECT_EQ(dl->jsDownloadUrl("/f?a='1'\"</script>"),
            "$.fileDownload(\"\\/f?a='1'\\\"\\u003c\\/script>\",{});");
  // Queuing a server file returns a call with a new 32-character fid and adds a pending item in
  // state zqdisNew. Backslashes in the stored path become slashes, so the name part of
  // C:\data\a.txt is a.txt.
  std::string js = dl->jsDownloadFileName("C:\\data\\a.txt", "");
  std::string fid = FidOf(js);
  ASSERT_EQ(fid.size(), 32u);
  EXPECT_EQ(js, "ZQDownload_DL1('" + fid + "');");
  auto* item = dl->GetInternalMapFileList()->GetItemByUID(fid);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->FServerFileName, "C:/data/a.txt");
  EXPECT_EQ(item->FState, zqdisNew);
  EXPECT_EQ(ZQDownloadFileNamePart(item->FServerFileName), "a.txt");
  // Every call gets a fresh fid, even for another file queued right after.
  EXPECT_NE(FidOf(dl->jsDownloadFileName("b", "")), fid);
}

TEST_F(Download, QueuedIntoTheCallbackResponse) {
  auto scripts = InCallback([&] {
    // The empty URL queues nothing, as the missing fileDownload("" check shows; the file download
    // queues one ZQDownload_DL1 call and one pending item.
    dl->DownloadUrl("");
    dl->DownloadFileName(WriteFile("a.txt", "x"), "a.txt");
  });
  std::string all;
  for (auto& s : scripts) all += s;
  EXPECT_NE(all.find("ZQDownload_DL1('"), std::string::npos) << all;
  EXPECT_EQ(all.find("fileDownload(\"\""), std::string::npos);
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 1);
}

TEST_F(Download, ServesTheFileOnceWithCookieAndHeaders) {
  // One million bytes of i*7 cut to a char. Since 7 and 256 share no factor, every byte value,
  // zero included, occurs, and the whole-body compare checks the transfer byte for byte.
  std::string content(1000000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  // The file on disk is data.bin but the browser name is report.pdf, so the content type and both
  // filename forms come from the browser name.
  std::string fid = FidOf(dl->jsDownloadFileName(WriteFile("data.bin", content), "report.pdf"));
  THTTPReply r = Fetch("fid=" + fid);
  EXPECT_EQ(r.Code(), 200);
  EXPECT_TRUE(r.Body() == content);
  EXPECT_EQ(r.ContentType(), "application/pdf");
  EXPECT_EQ(r.GetHeader("Content-Disposition"),
            "attachment;filename=\"report.pdf\";filename*=UTF-8''report.pdf");
  // The fileDownload=true cookie the jQuery fileDownload plug-in looks for: path / and expiring
  // more than 23 hours ahead.
  const THTTPCookie* c = CookieNamed(r, "fileDownload");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Value, "true");
  EXPECT_EQ(c->Path, "/");
  ASSERT_TRUE(c->Expires.has_value());
  EXPECT_GT(*c->Expires, std::chrono::system_clock::now() + std::chrono::hours(23));
  // A served item leaves the pending list, so each fid works only once; a second request gets the
  // other error text and no cookie.
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 0);
  // Replay of a used fid.
  THTTPReply again = Fetch("fid=" + fid);
  EXPECT_EQ(again.Body(), "Detected hacking attempt on file request!");
  EXPECT_EQ(CookieNamed(again, "fileDownload"), nullptr);
}

TEST_F(Download, FailureRows) {
  EXPECT_EQ(Fetch("fid=abc").Body(), "The file can not be returned by server!");  // nothing pending
  // A path in a folder that does not exist; its folder name is later checked to be absent from the
  // error body.
  std::string missing = (dir / "secret-folder" / "gone.txt").string();
  std::string fid = FidOf(dl->jsDownloadFileName(missing, ""));
  EXPECT_EQ(Fetch("").Body(), "The file can not be returned by server!");  // no fid
  // While an item is pending, an unknown fid (here the real one with an extra 0) gets the other
  // message, unlike fid=abc with nothing pending.
  EXPECT_EQ(Fetch("fid=" + fid + "0").Body(), "Detected hacking attempt on file request!");
  // A file that cannot be opened: no server path in the body, the item stays.
  THTTPReply r = Fetch("fid=" + fid);
  EXPECT_EQ(r.Body(), "The file can not be returned by server!");
  // the body says what it is: a message, not JSON, not the file
  EXPECT_EQ(r.ContentType(), "text/plain; charset=utf-8");
  EXPECT_EQ(r.GetHeader("Content-Disposition"), "");
  // The body is plain text, with nosniff so the browser keeps that type.
  EXPECT_EQ(r.GetHeader("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r.Body().find("secret-folder"), std::string::npos);
  EXPECT_EQ(CookieNamed(r, "fileDownload"), nullptr);
  // The unopened item stays pending, so the same fid can be tried again.
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 1);
  // A failure after opening removes the item.
  dl->OnGetContentType =
      TIWZQJQDownloadGetContentTypeEvent(this, [](TObject*, const std::string&, std::string&) {
        // The exception's message is sent as the body in place of the generic text.
        throw EIWZQJQuery("No type for this file!");
      });
  // jsDownloadStream takes a factory for the stream and the name the browser sees.
  std::string sfid = FidOf(
      dl->jsDownloadStream([] { return std::make_unique<std::istringstream>("abc"); }, "x.txt"));
  THTTPReply typeless = Fetch("fid=" + sfid);
  EXPECT_EQ(typeless.Body(), "No type for this file!");
  EXPECT_EQ(typeless.ContentType(), "text/plain; charset=utf-8");
  EXPECT_EQ(dl->GetInternalMapFileList()->IndexOfUID(sfid), -1);
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 1);  // the unopened one stays
}

TEST_F(Download, AndroidWithoutCookieMayComeAgain) {
  std::string fid = FidOf(dl->jsDownloadFileName(WriteFile("a.txt", "abc"), ""));
  // With android set (TRUE here, 1 below) and no fileDownload cookie in the request, the file is
  // served but the item stays zqdisNew. The same fid can then be fetched again; the second fetch
  // sends the cookie, and the item is removed.
  EXPECT_EQ(Fetch("fid=" + fid + "&android=TRUE").Body(), "abc");
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 1);
  EXPECT_EQ(dl->GetInternalMapFileList()->Items(0)->FState, zqdisNew);
  // With the cookie the download counts as done.
  EXPECT_EQ(Fetch("fid=" + fid + "&android=1", "fileDownload=true").Body(), "abc");
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 0);
}

TEST_F(Download, ContentTypes) {
  std::string file = WriteFile("plain", "1");
  // A name with no extension and one with an unknown extension both give application/octet-stream.
  EXPECT_EQ(Fetch("fid=" + FidOf(dl->jsDownloadFileName(file, ""))).ContentType(),
            "application/octet-stream");
  EXPECT_EQ(Fetch("fid=" + FidOf(dl->jsDownloadFileName(file, "x.unknownext"))).ContentType(),
            "application/octet-stream");
  std::string answer = "text/csv";
  // answer is captured by reference, so clearing it changes what the next fetch gets. A non-empty
  // answer overrides the type from the extension; an empty one lets .pdf give application/pdf
  // again.
  dl->OnGetContentType = TIWZQJQDownloadGetContentTypeEvent(
      this, [&](TObject*, const std::string&, std::string& type) { type = answer; });
  EXPECT_EQ(Fetch("fid=" + FidOf(dl->jsDownloadFileName(file, "a.pdf"))).ContentType(), "text/csv");
  answer.clear();
  EXPECT_EQ(Fetch("fid=" + FidOf(dl->jsDownloadFileName(file, "a.pdf"))).ContentType(),
            "application/pdf");
}

TEST_F(Download, AnyFileNameKeepsTheHeaderWhole) {
  // Two forms are written. In the quoted filename, ü and ß are two UTF-8 bytes each, hence the
  // four underscores in Gr____e, and the quotes and the semicolon become _. In filename* the UTF-8
  // bytes, space, quote and semicolon are percent-encoded.
  EXPECT_EQ(ZQContentDisposition("Grüße \"x\";y.txt"),
            "attachment;filename=\"Gr____e "
            "_x__y.txt\";filename*=UTF-8''Gr%C3%BC%C3%9Fe%20%22x%22%3By.txt");
  std::string file = WriteFile("n.txt", "n");
  // CR and LF in the browser name become __ in the quoted form and %0D%0A in filename*, so the
  // header stays one line.
  THTTPReply r = Fetch("fid=" + FidOf(dl->jsDownloadFileName(file, "a\r\nSet-Cookie x=1.txt")));
  std::string cd = r.GetHeader("Content-Disposition");
  EXPECT_EQ(cd.find('\r'), std::string::npos);
  EXPECT_EQ(cd,
            "attachment;filename=\"a__Set-Cookie "
            "x=1.txt\";filename*=UTF-8''a%0D%0ASet-Cookie%20x%3D1.txt");
  // A browser name with folders gives only its last part.
  r = Fetch("fid=" + FidOf(dl->jsDownloadFileName(file, "..\\..\\etc/passwd")));
  // Both backslash and slash count as separators, so ..\..\etc/passwd leaves passwd.
  EXPECT_EQ(r.GetHeader("Content-Disposition"),
            "attachment;filename=\"passwd\";filename*=UTF-8''passwd");
}

TEST_F(Download, NoCookieWithoutCookieName) {
  // With an empty cookie name the file is still served, but no fileDownload cookie is set.
  dl->GetJQDownloadOptions()->SetCookieName("");
  THTTPReply r = Fetch("fid=" + FidOf(dl->jsDownloadFileName(WriteFile("a.txt", "a"), "")));
  EXPECT_EQ(r.Body(), "a");
  EXPECT_TRUE(r.Cookies().empty() || CookieNamed(r, "fileDownload") == nullptr);
}

TEST_F(Download, StreamDownloads) {
  int opened = 0;
  // The factory runs once, when the fid is fetched, and opened counts that; the .csv name gives
  // text/csv.
  std::string fid = FidOf(dl->jsDownloadStream(
      [&] {
        ++opened;
        return std::make_unique<std::istringstream>("a,b\n1,2\n");
      },
      "table.csv"));
  THTTPReply r = Fetch("fid=" + fid);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(r.Body(), "a,b\n1,2\n");
  EXPECT_EQ(r.ContentType(), "text/csv");
  EXPECT_EQ(r.GetHeader("Content-Disposition"),
            "attachment;filename=\"table.csv\";filename*=UTF-8''table.csv");
}

TEST_F(Download, PendingListIsBounded) {
  // With a cap of 3, six queued items leave the three newest; the first one queued is dropped
  // first.
  ZQDownloadPendingMax = 3;
  std::string first = FidOf(dl->jsDownloadFileName("a", ""));
  for (int i = 0; i < 5; ++i) dl->jsDownloadFileName("b", "");
  EXPECT_EQ(dl->GetInternalMapFileList()->Count(), 3);
  EXPECT_EQ(dl->GetInternalMapFileList()->IndexOfUID(first), -1);  // the oldest went first
  // Items older than the age limit are dropped.
  TIWZQJQDownloadList list;
  auto now = std::chrono::steady_clock::now();
  auto old = std::make_unique<TIWZQJQDownloadItem>();
  old->FUID = "OLD";
  old->FCreated = now - std::chrono::hours(1);
  list.Add(std::move(old));
  auto fresh = std::make_unique<TIWZQJQDownloadItem>();
  fresh->FUID = "NEW";
  list.Add(std::move(fresh));
  // Prune takes the current time, the age limit and the cap. OLD is an hour old, past the
  // 15-minute limit, and goes. NEW keeps the creation time it was made with, stays, and becomes
  // index 0.
  list.Prune(now, std::chrono::minutes(15), 10);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.IndexOfUID("NEW"), 0);
  EXPECT_EQ(list.GetItemByUID("OLD"), nullptr);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(DownloadOptionRows, TheOptionsAreWrittenInTheRowForm) {
  // The census is read after ZQRegisterEventFunctions; the download options must appear in it with
  // RowsEnd 15.
  ZQRegisterEventFunctions();
  bool found = false;
  for (const TZQOptionClassEntry& e : ZQRegisteredOptionClasses())
    if (std::string(e.Class().Name()) == "TIWZQJQDownloadOptions") {
      found = true;
      EXPECT_EQ(e.RowsEnd, 15);
    }
  EXPECT_TRUE(found) << "TIWZQJQDownloadOptions is not in the row census";
  // A standalone options object with no owner, made by CreateSingle and freed by Owned.
  Owned<TIWZQJSon> o(TIWZQJSon::CreateSingle<TIWZQJQDownloadOptions>(nullptr, ""));
  auto* d = static_cast<TIWZQJQDownloadOptions*>(o.get());
  EXPECT_EQ(d->GetClassData()->MemberCount(), TIWZQJQDownloadOptions::kZQRowsEnd);
  // The server-side switch is a property but never part of the literal.
  d->SetAlertOnFail(true);
  d->SetHttpMethod(jqfdhmPOST);
  // AlertOnFail is a published property but adds no member to the JSON text, while httpMethod
  // does.
  const std::string text = ZQOptionJSonText(d->GetJSon(), false);
  EXPECT_EQ(text.find("alerto"), std::string::npos) << text;
  EXPECT_NE(text.find("httpMethod:\"POST\""), std::string::npos) << text;
  EXPECT_NE(d->ClassType().FindProperty("AlertOnFail"), nullptr);
}

}  // namespace
}  // namespace zq
