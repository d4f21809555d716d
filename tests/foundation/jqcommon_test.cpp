/*
 * Tests the shared script helpers and the process-wide settings they read: quoting and escaping
 * texts for scripts, building selectors and log calls, reverse search, joining CSS classes, random
 * identifiers, unique component names, Base64 decoding and saving, nil nodes and the event
 * monitor. Tests that change the quote style or the selector function name hold a SettingsGuard,
 * so every later test again sees the defaults checked first. Base64Files gives each test its own
 * empty temporary folder and removes it afterwards.
 */
#include "foundation/jqcommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/component.h"
#include "foundation/stringlist.h"
#include "foundation/variant.h"

namespace zq {
namespace {

// Restores the process-wide settings a test changes.
struct SettingsGuard {
  // Both values are copied when the guard is built and written back in its destructor, so they are
  // restored even when an assertion ends the test early.
  TIWZQJQQuoteStyle quote = IWZQJQQuoteStyle;
  std::string jq = ZQJQuery;
  ~SettingsGuard() {
    IWZQJQQuoteStyle = quote;
    ZQJQuery = jq;
  }
};

// Only holds while every test that changes these globals restores them, as SettingsGuard does.
TEST(JQCommon, DefaultsOfTheSettings) {
  EXPECT_EQ(IWZQJQQuoteStyle, qsDouble);
  EXPECT_FALSE(ZQScriptDebugCatch);
  EXPECT_EQ(ZQJQuery, "$");
  EXPECT_TRUE(ZQResizeFix);
  EXPECT_FALSE(ZQJSErrorHandler);
  EXPECT_EQ(ZQJsUrlBase, "jq/");
  EXPECT_EQ(ZQCssUrlBase, "css/");
  EXPECT_EQ(ZQThemeUrlBase, "ui-themes/");
  EXPECT_EQ(ZQGetLibraryVersion(), "2.6.0.86");
}

TEST(JQCommon, QuotedStrRemovesCRLFAndQuotesByStyle) {
  SettingsGuard g;
  // In double style the CR LF pair is removed and the text is wrapped in double quotes.
  EXPECT_EQ(JQQuotedStr("a\r\nb"), "\"ab\"");
  EXPECT_EQ(JQQuotedStr("say \"hi\""), "\"say \"hi\"\"");  // double style: content not escaped
  EXPECT_EQ(JQQuotedStr("a\nb\r"), "\"a\nb\r\"");        // only CR LF pairs go
  // From here single quotes wrap the text; the removal of CR LF pairs works the same way.
  IWZQJQQuoteStyle = qsSingle;
  EXPECT_EQ(JQQuotedStr("a\r\nb"), "'ab'");
  EXPECT_EQ(JQQuotedStr("plain text"), "'plain text'");
  EXPECT_EQ(JQQuotedStr(""), "''");
}

TEST(JQCommon, QuotedStrSingleEscapesQuoteAndBackslash) {
  SettingsGuard g;
  IWZQJQQuoteStyle = qsSingle;
  // Single style escapes both the quote and the backslash, so each of them costs two characters.
  EXPECT_EQ(JQQuotedStr("it's"), "'it\\'s'");
  EXPECT_EQ(JQQuotedStr("C:\\dir\\"), "'C:\\\\dir\\\\'");
  // A trailing backslash cannot swallow the closing quote.
  EXPECT_EQ(JQQuotedStr("x\\'"), "'x\\\\\\''");
}

TEST(JQCommon, SmallTextHelpers) {
  EXPECT_EQ(JQBoolStr(true), "true");
  EXPECT_EQ(JQBoolStr(false), "false");
  // Each CR LF pair becomes one space by default, or is dropped entirely when the second argument
  // is true.
  EXPECT_EQ(ZQJsNoLineBreaks("a\r\nb\r\nc"), "a b c");
  EXPECT_EQ(ZQJsNoLineBreaks("a\r\nb", true), "ab");
  // The semicolon is added only when the text does not already end with one; an empty text stays
  // empty.
  EXPECT_EQ(ZQInsertSemiColon("x()"), "x();");
  EXPECT_EQ(ZQInsertSemiColon("x();"), "x();");
  EXPECT_EQ(ZQInsertSemiColon(""), "");
  // Outer spaces are trimmed and the quotes removed only when both ends carry one; a lone quote,
  // or one at the start alone, is kept as it was.
  EXPECT_EQ(ZQUnQuotedStr("  \"abc\" "), "abc");
  EXPECT_EQ(ZQUnQuotedStr("\"abc"), "\"abc");
  EXPECT_EQ(ZQUnQuotedStr("\""), "\"");
  EXPECT_EQ(IfStr(true, "a", "b"), "a");
  EXPECT_EQ(ZQIfStr(false, "a", "b"), "b");
  EXPECT_EQ(ZQIfVar(false, Variant(1), Variant("x")).ToString(), "x");
}

TEST(JQCommon, JsEscapeIsAJsonStringLiteral) {
  // The quoted form escapes like a JSON string; the unquoted form also writes the less-than sign
  // and the slash as escapes, so "</script>" cannot close a script element.
  EXPECT_EQ(ZQJsEscape("a\"b\\c\r\n"), "\"a\\\"b\\\\c\\r\\n\"");
  EXPECT_EQ(ZQJsEscapeUnquoted("</script>"), "\\u003c\\/script>");
  EXPECT_EQ(ZQJsEscape(""), "\"\"");
}

TEST(JQCommon, JQuerySelectorsAndLogMessages) {
  SettingsGuard g;
  // The selector wraps "#" plus the id in a call to the function named by ZQJQuery, as the change
  // at 796 shows.
  EXPECT_EQ(ZQGetJQuery("EDIT1"), "$(\"#EDIT1\")");
  EXPECT_EQ(ZQGetJQueryElem("EDIT1"), "$(\"#EDIT1\")[0]");
  ZQJQuery = "jQuery";
  EXPECT_EQ(ZQGetJQuery("A"), "jQuery(\"#A\")");
  // The message type picks the debug method: plain log by default, then warn, error and info.
  EXPECT_EQ(ZQLogMessage("hello"), "debug.log(\"Tavrin: hello\");");
  EXPECT_EQ(ZQLogMessage("w", zqlmtWarning), "debug.warn(\"Tavrin: w\");");
  EXPECT_EQ(ZQLogMessage("e", zqlmtError), "debug.error(\"Tavrin: e\");");
  EXPECT_EQ(ZQLogMessage("i", zqlmtInfo), "debug.info(\"Tavrin: i\");");
}

TEST(JQCommon, InvPos) {
  // Returns the 1-based start of the last match, or 0 when there is none: the dots in "2.15.3" sit
  // at 2 and 5, so the result is 5.
  EXPECT_EQ(ZQInvPos(".", "2.15.3"), 5);
  EXPECT_EQ(ZQInvPos(".", "2.15.3", 4), 2);   // must end at or before 4
  EXPECT_EQ(ZQInvPos(".", "2.15.3", 5), 5);
  EXPECT_EQ(ZQInvPos(".", "2.15.3", 99), 5);  // beyond the end: the end
  EXPECT_EQ(ZQInvPos(".", "2.15.3", -1), 5);
  // "15" occupies 3..4, so with a limit of 3 it ends too late and is not found; a limit of 4 finds
  // it at 3.
  EXPECT_EQ(ZQInvPos("15", "2.15.3", 3), 0);  // "15" ends at 4
  EXPECT_EQ(ZQInvPos("15", "2.15.3", 4), 3);
  EXPECT_EQ(ZQInvPos("", "abc"), 0);
  EXPECT_EQ(ZQInvPos("x", "abc"), 0);
  // Positions count UTF-16 code units: "é" is one unit, "😀" two.
  EXPECT_EQ(ZQInvPos(".", "\xC3\xA9.a"), 2);
  EXPECT_EQ(ZQInvPos(".", "\xF0\x9F\x98\x80.a"), 3);
  EXPECT_EQ(ZQInvPosA(".", "\xC3\xA9.a"), 3);  // the 8-bit form counts bytes
  EXPECT_EQ(ZQInvPosA(".", "2.15.3", 4), 2);
}

TEST(JQCommon, AddCssClassUsesASubstringTest) {
  // The check is a substring test: "ui" occurs inside "ui-widget", so nothing is added. The third
  // argument puts a new class in front instead of at the end.
  EXPECT_EQ(ZQAddCssClass("ui", "ui-widget"), "ui-widget");
  EXPECT_EQ(ZQAddCssClass("a", ""), "a");
  EXPECT_EQ(ZQAddCssClass("new", "x y"), "x y new");
  EXPECT_EQ(ZQAddCssClass("new", "x y", true), "new x y");
}

TEST(JQCommon, Identifiers) {
  EXPECT_EQ(ZQEmptyGUIDString(), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(ZQGUIDHTMLMapIDLen(), 32);
  std::string a = ZQNewGUIDString();
  ASSERT_EQ(a.size(), 38u);
  EXPECT_EQ(a.front(), '{');
  EXPECT_EQ(a[9], '-');
  // In the braced 38-character form, index 15 is the first digit of the third group.
  EXPECT_EQ(a[15], '4');  // version 4
  for (int i = 0; i < 50; ++i) {
    std::string id = ZQNewGUIDHTMLMapID();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
  }
  EXPECT_NE(ZQNewGUIDHTMLMapID(), ZQNewGUIDHTMLMapID());
  // A zero or negative length gives an empty text; any other length draws only ASCII letters and
  // digits.
  EXPECT_EQ(ZQRandomString(0), "");
  EXPECT_EQ(ZQRandomString(-3), "");
  std::string r = ZQRandomString(200);
  ASSERT_EQ(r.size(), 200u);
  EXPECT_EQ(r.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  std::string auto1 = ZQGenAutoID();
  EXPECT_EQ(auto1.rfind("autoid", 0), 0u);
  EXPECT_GT(std::stoll(auto1.substr(6)), 1700000000LL);
}

TEST(JQCommon, FindUniqueComponentName) {
  TComponent owner;
  // A free name comes back unchanged; a taken one gets the smallest free number appended. The
  // lookup ignores case, but the requested casing is kept: "chart" becomes "chart2" because
  // "Chart" and "Chart1" exist.
  EXPECT_EQ(ZQFindUniqueComponentName(&owner, "Chart"), "Chart");
  auto* c = Create<TComponent>(&owner);
  c->SetName("Chart");
  EXPECT_EQ(ZQFindUniqueComponentName(&owner, "Chart"), "Chart1");
  Create<TComponent>(&owner)->SetName("Chart1");
  EXPECT_EQ(ZQFindUniqueComponentName(&owner, "chart"), "chart2");
}

TEST(JQCommon, Base64RoundTripAndErrors) {
  // Line breaks inside the input are skipped, while a character outside the alphabet, such as "*",
  // throws.
  EXPECT_EQ(ZQBase64Decode("aGVsbG8="), "hello");
  EXPECT_EQ(ZQBase64Decode("aGVs\r\nbG8h"), "hello!");
  EXPECT_EQ(ZQBase64Decode(""), "");
  std::string bin("\x00\xff\x10\x80", 4);
  EXPECT_EQ(ZQBase64Decode(ZQBase64Encode(bin)), bin);
  EXPECT_EQ(ZQBase64Encode("ab"), "YWI=");
  EXPECT_THROW(ZQBase64Decode("a*b="), EIWZQJQuery);
}

class Base64Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs apart; remove_all clears anything left
    // behind by an earlier run.
    dir_ = std::filesystem::temp_directory_path() /
           ("zq_b64_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "inner");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(Base64Files, SaveTruncatesAndEmptyDataLeavesAnEmptyFile) {
  auto file = (dir_ / "a.bin").string();
  // Each save replaces the whole file instead of appending to it.
  ZQSaveBase64Data(file, "aGVsbG8gd29ybGQ=");
  EXPECT_EQ(Read(file), "hello world");
  ZQSaveBase64Data(file, "aGk=");
  EXPECT_EQ(Read(file), "hi");
  ZQSaveBase64Data(file, "");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(Base64Files, ConfinedSaveWritesOnlyInsideTheFolder) {
  std::string path = ZQSaveBase64DataIn((dir_ / "inner").string(), "pic.png", "aGk=");
  EXPECT_EQ(path, (dir_ / "inner" / "pic.png").string());
  EXPECT_EQ(Read(path), "hi");
  // Names are refused when they point upward, have no name, contain a separator or a drive prefix,
  // or are absolute; each is reported with the exact message built from the name.
  for (const char* bad : {"../x.png", "..", ".", "", "a/b.png", "a\\b.png", "C:x.png", "/etc/passwd"}) {
    try {
      ZQSaveBase64DataIn((dir_ / "inner").string(), bad, "aGk=");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const EIWZQJQuery& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid file name: \"") + bad + "\"!");
    }
  }
  // Nothing was written beside the folder by the "../x.png" attempt.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.png"));
  EXPECT_THROW(ZQSaveBase64DataIn((dir_ / "missing").string(), "a.png", "aGk="), EIWZQJQuery);
  // A symbolic link under the target name is refused instead of followed.
  std::filesystem::create_symlink(dir_ / "outside.txt", dir_ / "inner" / "link.txt");
  EXPECT_THROW(ZQSaveBase64DataIn((dir_ / "inner").string(), "link.txt", "aGk="), EIWZQJQuery);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "outside.txt"));
}

TEST(JQCommon, NilNodes) {
  ISuperObject n;
  // CheckNilSO puts a null node into an empty pointer and leaves a pointer that already holds a
  // node alone.
  CheckNilSO(n);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->GetDataType(), stNull);
  ISuperObject s = TSuperObject::Create("x");
  CheckNilSO(s);
  EXPECT_EQ(s->AsString(), "x");
  // SONil2Null returns a null node for an empty pointer and the same pointer otherwise.
  EXPECT_EQ(SONil2Null(ISuperObject())->GetDataType(), stNull);
  EXPECT_EQ(SONil2Null(s), s);
}

class MonitorSink {
 public:
  void Handle(TObject*, const std::string& name, TStringList* params, bool ajax) {
    last = name + "|" + (params ? params->Values("ComponentName") : "") + "|" + (ajax ? "ajax" : "submit");
  }
  std::string last;
};

// Setting the monitor from another thread throws and leaves it unset; only the later call on the
// test's own thread takes effect.
TEST(JQCommon, EventMonitorOnlyFromTheMainThread) {
  MonitorSink sink;
  TIWZQEventMonitorEvent m(&sink, &MonitorSink::Handle);
  std::string error;
  std::thread t([&] {
    try {
      SetZQEventMonitor(m);
    } catch (const EIWZQJQuery& e) {
      error = e.what();
    }
  });
  t.join();
  EXPECT_EQ(error, "You can only set ZQEventMonitor in the Main Thread!");
  EXPECT_FALSE(GetZQEventMonitor());
  SetZQEventMonitor(m);
  EXPECT_TRUE(GetZQEventMonitor() == m);
  TStringList params;
  params.Add("ComponentName=Chart1");
  // The sink records the event name, the ComponentName parameter and whether the call came by
  // ajax.
  ZQCallEventMonitor(nullptr, "OnClick", &params, true);
  EXPECT_EQ(sink.last, "OnClick|Chart1|ajax");
  SetZQEventMonitor(nullptr);
  ZQCallEventMonitor(nullptr, "Other", &params, false);  // unassigned: nothing happens
  EXPECT_EQ(sink.last, "OnClick|Chart1|ajax");
}

}  // namespace
}  // namespace zq
