/*
 * Tests the page-script helpers and two rendered pages. ZQPageIndicatorBlock builds one script
 * block from header lines and indicator scripts. ZQDeferClientObjectInit moves the client init
 * calls into a ready handler. ZQRemoveScriptTag and ZQReplaceScriptTag edit script tags in page
 * text. The last two tests turn on a global setting or a thread setting around a render and turn
 * it off again right after, so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/jqcommon.h"
#include "framework/pagescripts.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/http.h"
#include "host/testing.h"
#include "host/zqhelpers.h"

namespace zq {
namespace {

TEST(PageScripts, NoIndicatorGivesNoBlock) {
  // An empty indicator list gives an empty string even when header lines are given.
  EXPECT_EQ(ZQPageIndicatorBlock({"function a() {}"}, {}, " "), "");
}

TEST(PageScripts, IndicatorBlockStepsInOrder) {
  // Only the first field of an entry goes straight after the header lines; an empty first field,
  // as in the form entry, adds no piece and no separator. The other four fields fill the four
  // progress functions in that order, entries in list order.
  TZQPageIndicatorScripts sc{"ZQCreateLock(\"a.gif\");", "SCAB", "SCAE", "SCSB", "SCSE"};
  TZQPageIndicatorScripts form{"", "FAB", "FAE", "FSB", "FSE"};
  const std::string r = ZQPageIndicatorBlock({"H1", "H2"}, {sc, form}, "|");
  // The block always starts with "\r\n" whatever the separator is, and the separator follows every
  // piece, the closing tag included.
  EXPECT_EQ(
      r,
      "\r\n<script type=\"text/javascript\">|H1|H2|ZQCreateLock(\"a.gif\");|var "
      "PreAsyncScript=true;|"
      "var PostAsyncScript=true;|function PreAsyncProgressScript(params,handler) {|SCAB|FAB|}|"
      "function PostAsyncProgressScript(params,handler) {|SCAE|FAE|}|var PreScript=true;|var "
      "PostScript=true;|"
      "function PreProgressScript(params,handler) {|ReleaseLock();|SCSB|FSB|}|"
      "function PostProgressScript(params,handler) {|SCSE|FSE|}|</script>|");
}

TEST(PageScripts, DeferredInitMovesTheMarkedTextIntoAReadyHandler) {
  std::string body = "InitRects();\r\nInitIWCLObjects();\r\nInitialize();";
  std::string ready = "X();";
  // The text from "InitRects();" through "InitIWCLObjects();" leaves the body, while the separator
  // before "Initialize();" stays. It is wrapped in "$(function(){...});", and the given separator
  // joins that wrapper to the old ready text.
  ASSERT_TRUE(ZQDeferClientObjectInit(body, ready, "$", "\r\n"));
  EXPECT_EQ(body, "\r\nInitialize();");
  EXPECT_EQ(ready, "$(function(){\r\nInitRects();\r\nInitIWCLObjects();});\r\nX();");
  std::string noEnd = "InitRects(); Initialize();";
  std::string r2;
  // Without the "InitIWCLObjects();" end marker the call returns false and changes neither string.
  EXPECT_FALSE(ZQDeferClientObjectInit(noEnd, r2, "$", ""));
  EXPECT_EQ(noEnd, "InitRects(); Initialize();");
  EXPECT_EQ(r2, "");
}

TEST(PageScripts, MaskedInputTagIsRemovedWholeAndOtherTextKept) {
  std::string s =
      "<script type=\"text/javascript\" src=\"/jq/jquery.js\"></script>\r\n"
      "<script type=\"text/javascript\" src=\"/js/jquerymaskedinput_1.js\"></script>\r\n<b>";
  // The whole matching tag is removed with its trailing "\r\n", and the other tag is kept.
  ASSERT_TRUE(ZQRemoveScriptTag(s, "js/jquerymaskedinput_"));
  EXPECT_EQ(s, "<script type=\"text/javascript\" src=\"/jq/jquery.js\"></script>\r\n<b>");
  // A second removal finds no match, so it returns false and leaves the text as it is.
  EXPECT_FALSE(ZQRemoveScriptTag(s, "js/jquerymaskedinput_"));
  EXPECT_EQ(s, "<script type=\"text/javascript\" src=\"/jq/jquery.js\"></script>\r\n<b>");
}

TEST(PageScripts, MobileJQueryTagTakesTheHostTagsPlace) {
  const std::string host =
      "<script type=\"text/javascript\" src=\"/js/jquery_1.4.js\"></script>\r\n";
  const std::string mid = "<script type=\"text/javascript\" src=\"/js/iw.js\"></script>\r\n";
  const std::string lib =
      "<script type=\"text/javascript\" src=\"/jq/jquery-1.10.2.min.js\"></script>\r\n";
  std::string s = "<head>" + host + mid + lib + "<b>";
  // The library tag moves into the host tag's place and is dropped from its own place, so the tag
  // between them ends up after it.
  ASSERT_TRUE(ZQReplaceScriptTag(s, "js/jquery_", "jquery-1.10.2.min.js"));
  EXPECT_EQ(s, "<head>" + lib + mid + "<b>");
  // Either tag missing: nothing changes. A library tag before the host's is
  // not the one meant.
  for (std::string t : {"<head>" + host + mid, "<head>" + mid + lib, "<head>" + lib + host}) {
    const std::string before = t;
    // Covers a missing library tag, a missing host tag, and a library tag that comes before the
    // host tag.
    EXPECT_FALSE(ZQReplaceScriptTag(t, "js/jquery_", "jquery-1.10.2.min.js"));
    EXPECT_EQ(t, before);
  }
}

TEST(PageScripts, EveryPageGetsTheDebugFlagWhileTheSettingIsOn) {
  using hosttest::THostFixture;
  // The setting is on only while the fixture is built. The first page, read after the setting is
  // off again, is still expected to carry the flag.
  ZQJSErrorHandler = true;
  THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    return f;
  });
  ZQJSErrorHandler = false;
  // The flag's script tag carries the page's nonce, as every library script.
  const std::string nonce = " nonce=\"" + host.Session().ScriptNonce() + "\"";
  std::string page = host.FirstPage().Body();
  // Strips every nonce attribute so that the flag script can be found by its text without the
  // nonce.
  for (std::size_t at; (at = page.find(nonce)) != std::string::npos;) page.erase(at, nonce.size());
  const std::size_t flag = page.find(std::string(kZQDebugFlagScript));
  ASSERT_NE(flag, std::string::npos);
  // In front of the host's own script section.
  EXPECT_LT(flag, page.find("zq.runtime"));
  // A page requested after the setting is turned off has no "IWZQDEBUG" text.
  EXPECT_EQ(host.Get("/").Body().find("IWZQDEBUG"), std::string::npos);
}

TEST(PageScripts, DeferredInitOnEveryPageWhenTheThreadAsksForIt) {
  using hosttest::THostFixture;
  THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    return f;
  });
  const std::string plain = host.FirstPage().Body();
  // With the thread setting off, the three init calls stay together in the page body.
  EXPECT_NE(plain.find("InitRects();\r\nInitIWCLObjects();\r\nInitialize();"), std::string::npos);
  // Turned on only around this one render and turned off right after, so other renders on this
  // thread are not affected.
  SetZQLoadIWCLProcOnReady(true);
  const std::string page = host.Form().RenderPage();
  SetZQLoadIWCLProcOnReady(false);
  // The first two calls now sit in a ready handler, and the plain three-call sequence is gone.
  EXPECT_NE(page.find("$(function(){InitRects();\r\nInitIWCLObjects();});"), std::string::npos);
  EXPECT_EQ(page.find("InitRects();\r\nInitIWCLObjects();\r\nInitialize();"), std::string::npos);
}

}  // namespace
}  // namespace zq
