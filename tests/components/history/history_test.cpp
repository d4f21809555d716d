/*
 * Tests the browser-history component, which keeps the URL's hash fragment in step with the
 * server. jsAddHash builds a script that sets window.location.hash or, when the hash is already
 * equal, fires hashchange itself. The render script binds hashchange to an ajax call that carries
 * location.hash as the Hash parameter. MakeHost builds a host whose main form owns one History1,
 * optionally with a starting Hash. The tests check the scripts the page and callbacks carry, and
 * post HISTORY1.DoAjaxRequest callbacks to see Hash reach the untyped and typed handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/history/history.h"
#include "events/browserparams.h"
#include "events/func.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/log.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

// h is the caller's pointer, captured by reference and set when the host builds its form; the
// tests use it right after MakeHost returns.
THostFixture MakeHost(TIWZQJQAjaxBrowserHistory*& h, std::string hash = {}) {
  return THostFixture([&h, hash](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    h = Create<TIWZQJQAjaxBrowserHistory>(f);
    h->SetName("History1");
    h->Hash = hash;
    return f;
  });
}

TEST(BrowserHistory, AddHashScripts) {
  Owned<TIWZQJQAjaxBrowserHistory> h(Create<TIWZQJQAjaxBrowserHistory>(nullptr));
  // A missing # is added and an existing one kept, so both calls give the same script. The else
  // branch fires hashchange, so setting the current hash still reaches the handler.
  EXPECT_EQ(h->jsAddHash("page2"),
            "if (window.location.hash != \"#page2\") {window.location.hash = \"#page2\";} else "
            "{$(window).trigger(\"hashchange\");}");
  EXPECT_EQ(h->jsAddHash("#page2"),
            "if (window.location.hash != \"#page2\") {window.location.hash = \"#page2\";} else "
            "{$(window).trigger(\"hashchange\");}");
  // An empty hash is compared and set as "" with no #.
  EXPECT_EQ(h->jsAddHash(""),
            "if (window.location.hash != \"\") {window.location.hash = \"\";} else "
            "{$(window).trigger(\"hashchange\");}");
  // A fragment from the browser cannot break out of the string.
  EXPECT_EQ(h->jsAddHash("#\"+alert(1)+\"</script>"),
            "if (window.location.hash != \"#\\\"+alert(1)+\\\"\\u003c\\/script>\") {window.location.hash "
            "= \"#\\\"+alert(1)+\\\"\\u003c\\/script>\";} else {$(window).trigger(\"hashchange\");}");
}

TEST(BrowserHistory, ConstructionSetsUpTheAjaxFunction) {
  Owned<TIWZQJQAjaxBrowserHistory> h(Create<TIWZQJQAjaxBrowserHistory>(nullptr));
  // The constructor makes OnHashChange an ajax function with one browser parameter. It is sent to
  // the server as Hash and read in the browser from the variable hash, which the render script
  // sets from location.hash.
  TIWZQFunc* f = h->GetOnHashChange();
  EXPECT_TRUE(f->GetAjax());
  ASSERT_EQ(f->GetBrowserParams()->Count(), 1);
  EXPECT_EQ(f->GetBrowserParams()->Items(0)->GetServerName(), "Hash");
  EXPECT_EQ(f->GetBrowserParams()->Items(0)->GetBrowserScript(), "hash");
  // No property name and an item index of -1 by default.
  EXPECT_EQ(h->GetPropName(), "");
  EXPECT_EQ(h->GetItemIndex(), -1);
}

TEST(BrowserHistory, RenderScriptOnlyWithHandler) {
  TIWZQJQAjaxBrowserHistory* h = nullptr;
  THostFixture host = MakeHost(h);
  // With no handler there is no render script and no hashchange binding on the page, yet the
  // hashchange plug-in is still linked.
  EXPECT_EQ(h->GetRenderScript(), "");
  EXPECT_EQ(host.FirstPage().Body().find("hashchange\",function"), std::string::npos);
  EXPECT_NE(host.FirstPage().Body().find("src=\"/jq/bbq/jquery.ba-hashchange.min.js?v=2.6.0.86\""),
            std::string::npos);

  // Once a handler is set, GetScriptToExecute yields the ajax call to HISTORY1.DoAjaxRequest; it
  // is read with the host's session made current by the switch.
  h->GetOnHashChange()->SetOnEvent(TIWZQEvent(h, [](TObject*, TStringList*) {}));
  TIWThreadSessionSwitch sw(&host.Session());
  const std::string exec = h->GetOnHashChange()->GetScriptToExecute();
  ASSERT_FALSE(exec.empty());
  EXPECT_NE(exec.find("executeAjaxEvent("), std::string::npos);
  EXPECT_NE(exec.find("HISTORY1.DoAjaxRequest"), std::string::npos);
  // On document ready the script binds hashchange, sets hash from location.hash, marks HISTORY1
  // changed and then runs the ajax call.
  EXPECT_EQ(h->GetRenderScript(),
            "$(function(){ "
            "  $(window).bind(\"hashchange\",function() { "
            "    var hash = location.hash; "
            "    AddChangedControl(\"HISTORY1\"); "
            "    " +
                exec +
                "; "
                "  }); "
                "}); ");
}

TEST(BrowserHistory, HashQueuedAtEveryRender) {
  TIWZQJQAjaxBrowserHistory* h = nullptr;
  THostFixture host = MakeHost(h, "start");
  // A non-empty Hash is queued on each render, so both the first page and a later GET of / carry
  // the set-hash script for #start.
  const std::string set =
      "if (window.location.hash != \"#start\") {window.location.hash = \"#start\";} else "
      "{$(window).trigger(\"hashchange\");}";
  EXPECT_NE(host.FirstPage().Body().find(set), std::string::npos);
  auto again = host.Get("/");
  EXPECT_NE(again.Body().find(set), std::string::npos);
}

TEST(BrowserHistory, HashChangeReachesHandlerAndEchoIsSafe) {
  TIWZQJQAjaxBrowserHistory* h = nullptr;
  THostFixture host = MakeHost(h);
  std::vector<std::string> got;
  // The handler records Hash and ComponentName and echoes the hash back; ComponentName is the Name
  // History1, not the upper-case id HISTORY1.
  h->GetOnHashChange()->SetOnEvent(TIWZQEvent(h, [&](TObject* sender, TStringList* p) {
    EXPECT_EQ(sender, h);
    got.push_back(p->Values("Hash"));
    got.push_back(p->Values("ComponentName"));
    h->AddHash(p->Values("Hash"));  // echo what came from the browser
  }));
  // The posted hash holds a quote and </script>. The one script in the response escapes it as
  // jsAddHash does, and queued scripts end with an extra ;.
  auto r = host.Callback("HISTORY1.DoAjaxRequest",
                         {{"ajaxevent", "OnHashChange"}, {"Hash", "#p\"</script>"}});
  ASSERT_EQ(r.Code, 200) << r.Error;
  EXPECT_EQ(got, (std::vector<std::string>{"#p\"</script>", "History1"}));
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0],
            "if (window.location.hash != \"#p\\\"\\u003c\\/script>\") {window.location.hash = "
            "\"#p\\\"\\u003c\\/script>\";} else {$(window).trigger(\"hashchange\");};");
  // DeleteHash during a callback.
  h->GetOnHashChange()->SetOnEvent(TIWZQEvent(h, [&](TObject*, TStringList*) { h->DeleteHash(); }));
  // DeleteHash queues the same script with an empty hash.
  r = host.Callback("HISTORY1.DoAjaxRequest", {{"ajaxevent", "OnHashChange"}, {"Hash", ""}});
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0],
            "if (window.location.hash != \"\") {window.location.hash = \"\";} else "
            "{$(window).trigger(\"hashchange\");};");
}

TEST(BrowserHistory, TypedHashChange) {
  TIWZQJQAjaxBrowserHistory* h = nullptr;
  THostFixture host = MakeHost(h);
  std::vector<THashChangeEvent> got;
  // The typed handler receives a THashChangeEvent holding Hash and Sender.
  h->OnHashChange([&](const THashChangeEvent& e) { got.push_back(e); });
  // The component's own parameter (Hash = hash) is sent once.
  const std::string script = h->GetRenderScript();
  // Registering the typed handler must not add a second Hash parameter to the call, so &Hash=
  // occurs exactly once.
  EXPECT_NE(script.find("&Hash="), std::string::npos) << script;
  EXPECT_EQ(script.find("&Hash="), script.rfind("&Hash=")) << script;
  auto r = host.Callback("HISTORY1.DoAjaxRequest",
                         {{"ajaxevent", "OnHashChange"}, {"Hash", "#p\"</script>"}});
  ASSERT_EQ(r.Code, 200) << r.Error;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Hash, "#p\"</script>");
  EXPECT_EQ(got[0].Sender, h);
  // Without the hash the handler is not called and the log says why.
  std::vector<TZQLogRecord> records;
  // The hook is swapped in around the one callback and the old hook restored, so records holds
  // only what that callback logged.
  TZQLogHook saved = ZQSetLogHook([&](const TZQLogRecord& rec) { records.push_back(rec); });
  r = host.Callback("HISTORY1.DoAjaxRequest", {{"ajaxevent", "OnHashChange"}});
  ZQSetLogHook(saved);
  // A missing Hash still answers 200; the handler is skipped and one log record names the
  // parameter and its type.
  EXPECT_EQ(r.Code, 200);
  EXPECT_EQ(got.size(), 1u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Message,
            "THashChangeEvent: parameter \"Hash\" (text) is missing; the handler was not called");
}

}  // namespace
}  // namespace zq
