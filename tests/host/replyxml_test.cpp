// Every callback reply is well-formed XML, whatever bytes the values shown in
// it hold: each reply here is read by expat, a validating-grade XML parser.
#include <expat.h>
#include <gtest/gtest.h>

#include "foundation/html.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/callback.h"
#include "host/context.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::TCallbackResult;
using hosttest::THostFixture;

// The parser's error, or an empty text for a well-formed document.
std::string XmlError(const std::string& doc) {
  XML_Parser p = XML_ParserCreate(nullptr);
  std::string err;
  if (XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_ERROR)
    err = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at byte " +
          std::to_string(XML_GetCurrentByteIndex(p));
  XML_ParserFree(p);
  return err;
}

// Hostile values a browser, or a file name, can bring.
const std::vector<std::string>& BadValues() {
  static const std::vector<std::string> v = {
      "a\xff" "b",                       // a byte that starts nothing
      "c\xc3",                           // a sequence cut short
      "\xc0\xaf",                        // an overlong "/"
      "\xed\xa0\x80",                    // a surrogate
      "\xf4\x90\x80\x80",                // past U+10FFFF
      std::string("nul\0", 4) + "x",     // NUL
      "bell\x07 esc\x1b vt\x0b ff\x0c",  // controls XML forbids
      "\xef\xbf\xbe\xef\xbf\xbf",        // U+FFFE, U+FFFF
      "]]\x01>",                         // removing the control must not end a CDATA section
      "\xe2\x80\xa8 sep \xe2\x80\xa9 <!--<script>",
  };
  return v;
}

}  // namespace

// Registers "SHOW1.DoAjaxRequest" when the page renders: the value of the
// edit lands in an update (the label's HTML), in a script built by hand and,
// on request, in the error message.
class TReplyXmlShow : public TIWComponent {
  ZQ_CLASS(TReplyXmlShow, TIWComponent)
 public:
  using TIWComponent::TIWComponent;
  TIWLabel* Label = nullptr;
  TIWEdit* Edit = nullptr;
  void RenderScripts(TIWCompContext& ctx) override {
    ctx.WebApplication()->CallBacks().Register(HTMLName() + ".DoAjaxRequest", [this](TStringList& params) {
      Label->SetCaption(Edit->GetText());
      gGetWebApplicationThreadVar()->CallBackResponse().AddJavaScriptToExecute("show('" + Edit->GetText() +
                                                                               "');");
      if (params.Values("fail") == "1") throw Exception("failed on " + Edit->GetText());
    });
  }
};
ZQ_IMPLEMENT_CLASS(TReplyXmlShow) {}

namespace {

THostFixture MakeHost(TIWLabel*& label) {
  return THostFixture([&label](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    label = Create<TIWLabel>(f);
    label->SetName("Label1");
    label->SetParent(f);
    auto* edit = Create<TIWEdit>(f);
    edit->SetName("Edit1");
    edit->SetParent(f);
    auto* show = Create<TReplyXmlShow>(f);
    show->SetName("Show1");
    show->Label = label;
    show->Edit = edit;
    return f;
  });
}

TEST(ReplyXml, CallbacksWithBadUtf8AndControlsAnswerWellFormedXml) {
  TIWLabel* label = nullptr;
  THostFixture host = MakeHost(label);
  for (const std::string& bad : BadValues()) {
    SCOPED_TRACE(testing::PrintToString(bad));
    TCallbackResult r = host.Callback("SHOW1.DoAjaxRequest", {{"EDIT1", bad}});
    ASSERT_EQ(r.Code, 200) << r.Body;
    EXPECT_EQ(XmlError(r.Body), "");
    ASSERT_EQ(r.Updates.size(), 1u);
    // A later reply that shows the value again (the edit keeps it) still
    // reads, and so does a failure.
    TCallbackResult later = host.Callback("SHOW1.DoAjaxRequest", {{"x", "1"}});
    EXPECT_EQ(XmlError(later.Body), "");
    TCallbackResult fail = host.Callback("SHOW1.DoAjaxRequest", {{"EDIT1", bad}, {"fail", "1"}});
    EXPECT_EQ(fail.Code, 500);
    EXPECT_EQ(XmlError(fail.Body), "");
  }
}

TEST(ReplyXml, GoodTextIsKeptAndBadBytesAreReplacedOnce) {
  TIWLabel* label = nullptr;
  THostFixture host = MakeHost(label);
  TCallbackResult r = host.Callback("SHOW1.DoAjaxRequest", {{"EDIT1", "caf\xc3\xa9 \xe2\x82\xac\t\xf0\x9f\x98\x80 a\xff" "b\x01"}});
  ASSERT_EQ(XmlError(r.Body), "");
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "show('caf\xc3\xa9 \xe2\x82\xac\t\xf0\x9f\x98\x80 a\xef\xbf\xbd" "b');");
}

TEST(ReplyXml, TheDocumentParts) {
  TIWCallBackResponse resp;
  resp.AddUpdate("ID\x01\xff", "<b>\x02</b>]]\x03>");
  auto tag = std::make_unique<TIWXMLTag>("control");
  tag->AddStringParam("title", "t\x04\xfe");
  tag->AddText("x\x05\xef\xbf\xbe");
  resp.AddControlTag(std::move(tag));
  resp.AddJavaScriptToExecute("s('\x1f');");
  const std::string doc = resp.Render();
  EXPECT_EQ(XmlError(doc), "");
  EXPECT_TRUE(IsXMLCharsOnly(doc));
  EXPECT_NE(doc.find("<update id=\"ID\xef\xbf\xbd\"><![CDATA[<b></b>]]]]><![CDATA[>]]></update>"),
            std::string::npos);
  EXPECT_EQ(XmlError(TIWCallBackResponse::RenderError("no\x06 \xc3")), "");
}

TEST(XmlCharsOnly, ReplacesBadSequencesAndDropsForbiddenCharacters) {
  EXPECT_EQ(XMLCharsOnly("plain <text> & \t\r\n"), "plain <text> & \t\r\n");
  EXPECT_EQ(XMLCharsOnly("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(XMLCharsOnly("a\xff" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(XMLCharsOnly("c\xc3"), "c\xef\xbf\xbd");
  EXPECT_EQ(XMLCharsOnly("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(XMLCharsOnly("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(XMLCharsOnly("\xf4\x90\x80\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(XMLCharsOnly(std::string("a\0b\x7f\x1b", 5)), "ab\x7f");
  EXPECT_EQ(XMLCharsOnly("\xef\xbf\xbe.\xef\xbf\xbf.\xef\xbf\xbd"), "..\xef\xbf\xbd");
  EXPECT_TRUE(IsXMLCharsOnly("\xc2\x85 \xe2\x80\xa8"));
  EXPECT_FALSE(IsXMLCharsOnly("\x08"));
}

// Random bytes, biased to the troublesome ones: the result is always
// well-formed inside an element, and cleaning twice changes nothing.
TEST(XmlCharsOnly, RandomBytesAlwaysMakeWellFormedText) {
  const unsigned char pool[] = {'a', '<', ']', '>', 0x00, 0x01, 0x1f, 0x7f, 0x80, 0xbf, 0xc0, 0xc3,
                                0xe2, 0xed, 0xef, 0xbe, 0xbf, 0xf0, 0xf4, 0xf8, 0xff, 0xa0, 0x9f, 0x90};
  unsigned seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    const int len = static_cast<int>(seed % 24);
    for (int i = 0; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      s.push_back(static_cast<char>(pool[(seed >> 16) % sizeof(pool)]));
    }
    seed = seed * 1103515245u + 12345u;
    const std::string clean = XMLCharsOnly(s);
    ASSERT_TRUE(IsXMLCharsOnly(clean)) << testing::PrintToString(s);
    ASSERT_EQ(XMLCharsOnly(clean), clean);
    ASSERT_EQ(XmlError("<r>" + CDataSection(s) + "<a v=\"" + HTMLEscape(clean) + "\"/></r>"), "")
        << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace zq
