// Validation on the server: every rule on valid and invalid values, the
// browser's "_ISVALID" hint ignored, custom methods with a C++ check, and the
// form-wide check over the inputs of a form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/validate/servervalidate.h"
#include "events/func.h"

namespace zq {
namespace {

using Messages = std::vector<std::string>;

class ServerValidate : public ::testing::Test {
 protected:
  // The event functions are registered before the options object is created, and the options are
  // enabled because disabled options are never checked.
  ServerValidate() {
    ZQRegisterEventFunctions();
    options.reset(TIWZQJSon::CreateSingle<TIWZQJQValidateOptions>(nullptr, ""));
    options->SetEnable(true);
  }
  // One rule (with its JSON parameter) checked on each value.
  Messages Check(TIWZQJQValidateOptionsRulesValidator ARule, const std::string& AParam,
                 const std::string& AValue, const TZQPostedValues& AOthers = {}) {
    // Clearing first means each Check sees exactly one rule. An empty AParam leaves the rule's
    // value unset.
    options->GetRules()->Clear();
    auto* r = options->GetRules()->Add();
    r->SetRule(ARule);
    if (!AParam.empty()) r->SetValue(AParam);
    // The returned list holds one message per broken rule, so an empty list means the value is
    // valid.
    return ZQValidateInput(options.get(), AValue, AOthers);
  }
  bool Valid(TIWZQJQValidateOptionsRulesValidator ARule, const std::string& AParam,
             const std::string& AValue, const TZQPostedValues& AOthers = {}) {
    return Check(ARule, AParam, AValue, AOthers).empty();
  }
  Owned<TIWZQJQValidateOptions> options;
};

TEST_F(ServerValidate, RequiredAndLengths) {
  EXPECT_EQ(Check(jqvorvRequired, "", ""), Messages{"This field is required."});
  // A value of only spaces counts as empty for required.
  EXPECT_EQ(Check(jqvorvRequired, "", "   "), Messages{"This field is required."});
  EXPECT_TRUE(Valid(jqvorvRequired, "", "x"));
  EXPECT_EQ(Check(jqvorvMinLength, "5", "abcd"), Messages{"Please enter at least 5 characters."});
  EXPECT_TRUE(Valid(jqvorvMinLength, "5", "abcde"));
  // Lengths are counted as the browser counts them: UTF-16 units, no CR.
  EXPECT_TRUE(Valid(jqvorvMinLength, "5", "h\xC3\xA9llo"));
  // The emoji takes two UTF-16 units; with "a" that makes 3, which is over 2.
  EXPECT_FALSE(Valid(jqvorvMaxLength, "2", "\xF0\x9F\x98\x80"
                                            "a"));
  // The CR is not counted, so "a\r\nb" has length 3.
  EXPECT_TRUE(Valid(jqvorvMaxLength, "3", "a\r\nb"));
  EXPECT_EQ(Check(jqvorvMaxLength, "3", "abcd"), Messages{"Please enter no more than 3 characters."});
  EXPECT_EQ(Check(jqvorvRangeLength, "[2,4]", "a"),
            Messages{"Please enter a value between 2 and 4 characters long."});
  EXPECT_TRUE(Valid(jqvorvRangeLength, "[2,4]", "abc"));
  EXPECT_FALSE(Valid(jqvorvRangeLength, "[2,4]", "abcde"));
  // An empty value passes every rule but "required".
  EXPECT_TRUE(Valid(jqvorvMinLength, "5", ""));
  EXPECT_TRUE(Valid(jqvorvEMail, "", ""));
}

TEST_F(ServerValidate, NumbersAndRanges) {
  EXPECT_EQ(Check(jqvorvMin, "18", "17"), Messages{"Please enter a value greater than or equal to 18."});
  EXPECT_TRUE(Valid(jqvorvMin, "18", "18"));
  // A value that is not a number fails the min rule.
  EXPECT_FALSE(Valid(jqvorvMin, "18", "abc"));
  EXPECT_EQ(Check(jqvorvMax, "10", "10.5"), Messages{"Please enter a value less than or equal to 10."});
  // Spaces around the number are ignored.
  EXPECT_TRUE(Valid(jqvorvMax, "10", " 9.5 "));
  EXPECT_EQ(Check(jqvorvRange, "[1,100]", "0"), Messages{"Please enter a value between 1 and 100."});
  EXPECT_TRUE(Valid(jqvorvRange, "[1,100]", "100"));
  EXPECT_FALSE(Valid(jqvorvRange, "[1,100]", "1e9"));
  // "nan" is not accepted as a number.
  EXPECT_FALSE(Valid(jqvorvMax, "10", "nan"));
  // Thousands separators and a sign are accepted.
  EXPECT_TRUE(Valid(jqvorvNumber, "", "-1,234.5"));
  EXPECT_TRUE(Valid(jqvorvNumber, "", ".5"));
  EXPECT_EQ(Check(jqvorvNumber, "", "12a"), Messages{"Please enter a valid number."});
  EXPECT_TRUE(Valid(jqvorvDigits, "", "0123"));
  EXPECT_EQ(Check(jqvorvDigits, "", "-1"), Messages{"Please enter only digits."});
  EXPECT_TRUE(Valid(jqvorvInteger, "", "-42"));
  EXPECT_FALSE(Valid(jqvorvInteger, "", "4.2"));
}

TEST_F(ServerValidate, EmailUrlDates) {
  EXPECT_TRUE(Valid(jqvorvEMail, "", "ann@example.com"));
  EXPECT_EQ(Check(jqvorvEMail, "", "ann@"), Messages{"Please enter a valid email address."});
  EXPECT_FALSE(Valid(jqvorvEMail, "", "ann example.com"));
  // EMail2 refuses markup before the "@".
  EXPECT_FALSE(Valid(jqvorvEMail2, "", "<script>@x"));
  EXPECT_TRUE(Valid(jqvorvUrl, "", "https://example.com/a?b=c"));
  EXPECT_TRUE(Valid(jqvorvUrl, "", "http://10.0.0.1:8080/"));
  // The javascript scheme is refused, and per the next check a scheme is also required.
  EXPECT_EQ(Check(jqvorvUrl, "", "javascript:alert(1)"), Messages{"Please enter a valid URL."});
  EXPECT_FALSE(Valid(jqvorvUrl, "", "example.com"));
  // 29 February is accepted in a leap year.
  EXPECT_TRUE(Valid(jqvorvDateISO, "", "2024-02-29"));
  EXPECT_EQ(Check(jqvorvDateISO, "", "29.02.2024"), Messages{"Please enter a valid date (ISO)."});
  EXPECT_TRUE(Valid(jqvorvDate, "", "02/29/2024"));
  // The general date rule also takes a date with a time.
  EXPECT_TRUE(Valid(jqvorvDate, "", "2024-02-29T10:30"));
  EXPECT_EQ(Check(jqvorvDate, "", "yesterday"), Messages{"Please enter a valid date."});
}

TEST_F(ServerValidate, EqualToComparesWithTheOtherPostedInput) {
  TZQPostedValues posted{{"PASSWORD", "s3cret"}, {"CONFIRM", "s3cret"}};
  // The parameter is a JSON string holding "#" followed by the name of another posted input.
  EXPECT_TRUE(Valid(jqvorvEqualTo, "\"#PASSWORD\"", "s3cret", posted));
  EXPECT_EQ(Check(jqvorvEqualTo, "\"#PASSWORD\"", "other", posted),
            Messages{"Please enter the same value again."});
  // The other input missing from the post: not equal.
  EXPECT_FALSE(Valid(jqvorvEqualTo, "\"#MISSING\"", "s3cret", posted));
}

TEST_F(ServerValidate, PureTextAdditionalMethods) {
  EXPECT_TRUE(Valid(jqvorvLettersOnly, "", "Abc"));
  EXPECT_EQ(Check(jqvorvLettersOnly, "", "Ab1"), Messages{"Letters only please."});
  EXPECT_TRUE(Valid(jqvorvLettersWithBasicPunc, "", "O'Neil, Jr."));
  EXPECT_FALSE(Valid(jqvorvLettersWithBasicPunc, "", "a;b"));
  EXPECT_TRUE(Valid(jqvorvAlphaNumeric, "", "a_1"));
  EXPECT_EQ(Check(jqvorvAlphaNumeric, "", "a-1"), Messages{"Letters, numbers, and underscores only please."});
  EXPECT_TRUE(Valid(jqvorvNoWhiteSpace, "", "abc"));
  EXPECT_EQ(Check(jqvorvNoWhiteSpace, "", "a c"), Messages{"No white space please."});
  EXPECT_TRUE(Valid(jqvorvIPv4, "", "192.168.0.255"));
  // 256 is beyond the range of an octet.
  EXPECT_EQ(Check(jqvorvIPv4, "", "256.1.1.1"), Messages{"Please enter a valid IP v4 address."});
  EXPECT_TRUE(Valid(jqvorvIPv6, "", "2001:db8::1"));
  EXPECT_TRUE(Valid(jqvorvIPv6, "", "1:2:3:4:5:6:7:8"));
  // "::" may appear only once, and a group has at most four hex digits.
  EXPECT_FALSE(Valid(jqvorvIPv6, "", "1::2::3"));
  EXPECT_FALSE(Valid(jqvorvIPv6, "", "12345::1"));
  EXPECT_TRUE(Valid(jqvorvTime, "", "23:59"));
  EXPECT_EQ(Check(jqvorvTime, "", "24:00"),
            Messages{"Please enter a valid time, between 00:00 and 23:59."});
  EXPECT_TRUE(Valid(jqvorvTime12h, "", "11:30 pm"));
  EXPECT_FALSE(Valid(jqvorvTime12h, "", "13:30 PM"));
  EXPECT_TRUE(Valid(jqvorvPhoneUS, "", "(212) 555-1234"));
  // A number of the right shape can still be refused, as this one is.
  EXPECT_EQ(Check(jqvorvPhoneUS, "", "111-123-5434"), Messages{"Please specify a valid phone number."});
  EXPECT_TRUE(Valid(jqvorvMaxWords, "3", "one two three"));
  EXPECT_EQ(Check(jqvorvMaxWords, "3", "one two three four"), Messages{"Please enter 3 words or less."});
  // Tags are not counted as words, so "<b>one</b>" has fewer than 2 words.
  EXPECT_FALSE(Valid(jqvorvMinWords, "2", "<b>one</b>"));
  EXPECT_TRUE(Valid(jqvorvRangeWords, "[1,2]", "one two"));
  EXPECT_EQ(Check(jqvorvRangeWords, "[1,2]", "a b c"), Messages{"Please enter between 1 and 2 words."});
  EXPECT_TRUE(Valid(jqvorvCreditCard, "", "4111 1111 1111 1111"));
  // Changing only the last digit makes the number invalid, so that digit is checked against the
  // others.
  EXPECT_EQ(Check(jqvorvCreditCard, "", "4111 1111 1111 1112"),
            Messages{"Please enter a valid credit card number."});
}

TEST_F(ServerValidate, PatternIsAnchoredAndHostileValuesFail) {
  // The C++ literal gives the JSON string "AR\\d{4}", which is the pattern AR\d{4}.
  EXPECT_TRUE(Valid(jqvorvPattern, "\"AR\\\\d{4}\"", "AR1004"));
  // The match covers the whole value, so a leading character makes it fail.
  EXPECT_EQ(Check(jqvorvPattern, "\"AR\\\\d{4}\"", "xAR1004"), Messages{"Invalid format."});
  // A pattern the server cannot read refuses the value.
  EXPECT_FALSE(Valid(jqvorvPattern, "\"(\"", "anything"));
  // A very long value breaks a rule checked by an expression, without
  // exhausting the server's stack.
  EXPECT_FALSE(Valid(jqvorvNoWhiteSpace, "", std::string(1 << 20, 'a')));
  // A 1 MiB local part with the address rule.
  EXPECT_FALSE(Valid(jqvorvEMail, "", std::string(1 << 20, 'a') + "@example.com"));
}

TEST_F(ServerValidate, CustomMessagesAndCustomMethods) {
  auto* r = options->GetRules()->Add();
  r->SetRule(jqvorvMinLength);
  r->SetValue("3");
  // "{0}" in the message is replaced by the rule's value.
  r->SetErrorMessage("Need {0}+ characters");
  EXPECT_EQ(ZQValidateInput(options.get(), "ab", {}), Messages{"Need 3+ characters"});
  // A custom method with a C++ check runs on the server too.
  options->AddMethod("even", "function(v){return v % 2 === 0;}", "Enter an even number", false,
                     [](const std::string& v, const ISuperObject&, const TZQPostedValues&) {
                       // The parity of the last character decides: "1234" ends in 4, which is
                       // even.
                       return !v.empty() && (v.back() - '0') % 2 == 0;
                     });
  auto* c = options->GetRules()->Add();
  c->SetCustomRule("even");
  // Rules pile up on the options, so "1234" must also meet the earlier minimum length of 3.
  EXPECT_EQ(ZQValidateInput(options.get(), "1234", {}), Messages{});
  EXPECT_EQ(ZQValidateInput(options.get(), "1235", {}), Messages{"Enter an even number"});
  // A custom method without a C++ check is the browser's alone.
  auto* b = options->GetRules()->Add();
  // No C++ check is registered for this name, so it never fails on the server.
  b->SetCustomRule("browserOnly");
  EXPECT_EQ(ZQValidateInput(options.get(), "1234", {}), Messages{});
}

TEST_F(ServerValidate, TheBrowsersVerdictIsOnlyAHint) {
  auto* r = options->GetRules()->Add();
  r->SetRule(jqvorvEMail);
  // A raw post that skipped the browser's checks and claims the form valid.
  TZQPostedValues posted{{"EMAIL", "not-an-email"}, {"EMAIL_ISVALID", "true"}};
  // ZQValidateInputs maps each input name to its options and collects messages per input.
  TZQValidationResult res = ZQValidateInputs({{"EMAIL", options.get()}}, posted);
  EXPECT_FALSE(res.Valid);
  EXPECT_EQ(res.Messages["EMAIL"], Messages{"Please enter a valid email address."});
  posted["EMAIL"] = "ann@example.com";
  // A browser claim of invalid does not fail a value the server accepts.
  posted["EMAIL_ISVALID"] = "false";
  res = ZQValidateInputs({{"EMAIL", options.get()}}, posted);
  EXPECT_TRUE(res.Valid);
  EXPECT_TRUE(res.Messages.empty());
  // An input missing from the post is checked as empty.
  auto* req = options->GetRules()->Add();
  req->SetRule(jqvorvRequired);
  // EMAIL is absent, so it is checked as empty: the email rule passes on empty and only required
  // fails.
  res = ZQValidateInputs({{"EMAIL", options.get()}}, {{"EMAIL_ISVALID", "true"}});
  EXPECT_FALSE(res.Valid);
  EXPECT_EQ(res.Messages["EMAIL"], Messages{"This field is required."});
  // Options that are not enabled are not checked (the browser does not either).
  options->SetEnable(false);
  EXPECT_TRUE(ZQValidateInputs({{"EMAIL", options.get()}}, {}).Valid);
}

}  // namespace
}  // namespace zq
