// Texts placed in a script block: whatever a string holds, the JSON writer
// (escaping on) and the script-string escaper write nothing that can end the
// block ("</script") or switch the HTML parser into its "script data
// escaped" states ("<!--" then "<script"), no raw U+2028/U+2029, and the
// literal reads back as the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/jqcommon.h"
#include "foundation/superobject.h"

namespace zq {
namespace {

// Only ASCII from the blank on (DEL is harmless): no "<", no line or
// paragraph separator, no control.
void ExpectScriptSafe(const std::string& AText, const std::string& AWhat) {
  EXPECT_EQ(AText.find('<'), std::string::npos) << AWhat << ": " << AText;
  for (unsigned char c : AText) {
    ASSERT_TRUE(c >= 0x20 && c <= 0x7F) << AWhat << ": byte " << int(c) << " in " << AText;
  }
}

const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> v = {
      "<", ">", "/", "!", "-", "--", "<!--", "-->", "<script>", "</script", "</SCRIPT>", "<sCrIpT ",
      "]]>", "&", "\"", "'", "`", "\\", "\\u003c", "\n", "\r", "\t", "\x01", "\x7f",
      "\xe2\x80\xa8", "\xe2\x80\xa9", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", " ", "a", "${"};
  return v;
}

TEST(ScriptEscape, KnownSequences) {
  EXPECT_EQ(ZQJsEscape("</script><!--<script>"),
            "\"\\u003c\\/script>\\u003c!--\\u003cscript>\"");
  EXPECT_EQ(ZQJsEscape("a\xe2\x80\xa8" "b\xe2\x80\xa9"), "\"a\\u2028b\\u2029\"");
  // Member names and strings nested in arrays alike.
  ISuperObject o = SO();
  o->AsObject()->PutO("</script>", SO("[\"<!--\",{\"<x\":\"<script>\"}]"));
  const std::string json = o->AsJSon(false, true, false);
  EXPECT_EQ(json, "{\"\\u003c\\/script>\":[\"\\u003c!--\",{\"\\u003cx\":\"\\u003cscript>\"}]}");
  // Escaping off (values read back as text, never placed in a script) is as it was.
  EXPECT_EQ(TSuperObject::Create("<a>")->AsJSon(false, false), "\"<a>\"");
}

TEST(ScriptEscape, NameLiterals) {
  EXPECT_EQ(ZQJsNameLiteral("CHART1"), "\"CHART1\"");
  EXPECT_EQ(ZQJsNameLiteral("\"CHART1\""), "\"CHART1\"");  // the earlier, quoted form
  EXPECT_EQ(ZQJsNameLiteral("\"a\\u003cb\""), "\"a\\u003cb\"");
  // Not one complete literal: a text, quoted as a whole.
  EXPECT_EQ(ZQJsNameLiteral("\"a\"+b+\"c\""), ZQJsEscape("\"a\"+b+\"c\""));
  EXPECT_EQ(ZQJsNameLiteral("x\");alert(1);//"), "\"x\\\");alert(1);\\/\\/\"");
  EXPECT_EQ(ZQJsNameLiteral("\""), "\"\\\"\"");
  EXPECT_EQ(ZQJsNameLiteral(""), "\"\"");
}

// Random texts from the troublesome pieces, through the script-string
// escaper, as a string node, as a member name and inside an array.
TEST(ScriptEscape, RandomTextsAreScriptSafeAndReadBackUnchanged) {
  unsigned seed = 20261213;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const unsigned n = next() % 12;
    for (unsigned i = 0; i < n; ++i) text += Pieces()[next() % Pieces().size()];
    const std::string what = "round " + std::to_string(round);

    const std::string lit = ZQJsEscape(text);
    ExpectScriptSafe(lit, what);
    ISuperObject back = SO(lit);
    ASSERT_TRUE(back) << what << ": " << lit;
    EXPECT_EQ(back->AsString(), text) << what;
    if (text.empty() || text.front() != '"') EXPECT_EQ(ZQJsNameLiteral(text), lit) << what;

    ISuperObject o = SO();
    ISuperObject arr = TSuperObject::Create(stArray);
    arr->AsArray()->Add(TSuperObject::Create(text));
    o->AsObject()->PutO(text, arr);
    for (bool names : {false, true}) {
      const std::string json = o->AsJSon(false, true, names);
      ExpectScriptSafe(json, what);
      ISuperObject parsed = SO(json);
      ASSERT_TRUE(parsed) << what << ": " << json;
      ASSERT_TRUE(parsed->AsObject()) << what << ": " << json;
      ISuperObject member = parsed->AsObject()->GetO(text);
      ASSERT_TRUE(member && member->AsArray()) << what << ": " << json;
      EXPECT_EQ(member->AsArray()->GetO(0)->AsString(), text) << what;
    }
  }
}

}  // namespace
}  // namespace zq
