/*
 * Checks posted form values on the server against the same rules the browser plug-in runs.
 * ZQValidateForm gathers, through the component tree, the inputs that carry validate options.
 * ZQValidateInputs looks up each input's posted value and passes it to ZQValidateInput, which runs
 * that input's rules in order. "required" is handled first, then the server methods the options
 * provide, then the built-in rules of CheckRule. Rules with a user script, and rules the server
 * does not know, are left to the browser. The message of a broken rule has its "{n}" placeholders
 * filled from the rule's parameter by ZQValidateFormat.
 */
#include "components/validate/servervalidate.h"

#include <charconv>
#include <cmath>
#include <regex>

#include "foundation/component.h"
#include "foundation/jqcommon.h"
#include "host/http.h"

namespace zq {

namespace {

// Regular expressions run on values of at most this many bytes; a longer
// value breaks a rule checked by one (libstdc++'s matcher recurses per
// character).
constexpr std::size_t kMaxRegexValue = 4096;

bool Matches(const std::string& AValue, const std::regex& ARe) {
  // regex_match must cover the whole value; a value over the limit counts as not matching.
  return AValue.size() <= kMaxRegexValue && std::regex_match(AValue, ARe);
}

// The length the plug-in sees: UTF-16 code units of the value.
std::int64_t Utf16Length(const std::string& AText) {
  // Continuation bytes are skipped, and a 4-byte lead (from 0xF0) counts 2 as a surrogate pair:
  // "é" counts 1 and an emoji counts 2, as the browser's length does.
  std::int64_t n = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const auto c = static_cast<unsigned char>(AText[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// A number as JavaScript's Number() reads a form value: trimmed, decimal.
bool ToNumber(const std::string& AText, double& AOut) {
  const std::string t = ZQTrim(AText);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars rejects a leading "+", so it is skipped here.
  if (*b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, AOut);
  // The whole trimmed text must be read and the number must be finite: "12abc", "inf" and "nan"
  // fail, while "1e3" gives 1000.
  return ec == std::errc() && p == e && std::isfinite(AOut);
}

double NumberOf(const ISuperObject& ANode) {
  // NaN stands for a missing or non-numeric parameter; every comparison with NaN is false, so the
  // rule fails.
  if (!ANode) return std::nan("");
  if (ANode->IsType(stString)) {
    double d = 0;
    return ToNumber(ANode->AsString(), d) ? d : std::nan("");
  }
  return ANode->AsDouble();
}

ISuperObject Element(const ISuperObject& AParam, int AIndex) {
  if (!AParam || !AParam->IsType(stArray)) return nullptr;
  auto* a = AParam->AsArray();
  // An index out of range or a non-array parameter gives null, which NumberOf turns into NaN.
  return AIndex >= 0 && static_cast<std::size_t>(AIndex) < a->Length() ? a->GetO(static_cast<std::size_t>(AIndex)) : nullptr;
}

std::int64_t WordCount(const std::string& AValue) {
  static const std::regex tags("<.[^<>]*>");
  static const std::regex word("\\b\\w+\\b");
  // Tags become spaces so "a<br>b" counts two words; a value over the regex limit is counted with
  // its tags left in.
  std::string stripped = AValue.size() <= kMaxRegexValue ? std::regex_replace(AValue, tags, " ") : AValue;
  return std::distance(std::sregex_iterator(stripped.begin(), stripped.end(), word),
                       std::sregex_iterator());
}

// Only digits, spaces and hyphens are allowed, with 13 to 19 digits. From the right, every second
// digit is doubled, minus 9 when above 9. "4111 1111 1111 1111" gives 8 + 14 + 8 = 30, which
// divides by 10, so it passes.
bool LuhnValid(const std::string& AValue) {
  std::string digits;
  for (char ch : AValue) {
    if (ch >= '0' && ch <= '9')
      digits += ch;
    else if (ch != ' ' && ch != '-')
      return false;
  }
  if (digits.size() < 13 || digits.size() > 19) return false;
  int sum = 0;
  bool even = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (even && (d *= 2) > 9) d -= 9;
    sum += d;
    even = !even;
  }
  return sum % 10 == 0;
}

bool DateValid(const std::string& AValue) {
  // The forms Date() reads alike in every browser: ISO dates (with a time),
  // m/d/yyyy, and "d Mon yyyy" / "Mon d, yyyy".
  static const std::regex iso(
      "\\d{4}-(0[1-9]|1[012])-(0[1-9]|[12]\\d|3[01])(T([01]\\d|2[0-3]):[0-5]\\d(:[0-5]\\d(\\.\\d+)?)?(Z|[+-]\\d\\d:\\d\\d)?)?");
  static const std::regex us("(0?[1-9]|1[012])/(0?[1-9]|[12]\\d|3[01])/\\d{4}");
  static const std::regex named(
      "((0?[1-9]|[12]\\d|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]* \\d{4})|"
      "((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]* (0?[1-9]|[12]\\d|3[01]),? \\d{4})",
      std::regex::icase);
  // The three forms are tried in turn; any match passes.
  return Matches(AValue, iso) || Matches(AValue, us) || Matches(AValue, named);
}

// The check of a built-in rule; false when the value breaks it. AKnown is
// cleared for a rule the server leaves to the browser.
bool CheckRule(const std::string& AKey, const std::string& AValue, const ISuperObject& AParam,
               const TZQPostedValues& AValues, bool& AKnown) {
  // Set up front and cleared only when no key below matches.
  AKnown = true;
  static const std::regex email(
      "[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
      "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*");
  static const std::regex hostUrl(
      "(?:(?:https?|ftp):)?//(?:[^\\s/?#@]+@)?"
      "(?:(?:(?:[a-z0-9\\x80-\\xff][a-z0-9\\x80-\\xff_-]{0,62})?[a-z0-9\\x80-\\xff]\\.)+"
      "(?:[a-z\\x80-\\xff]{2,}\\.?)|(?:\\d{1,3}\\.){3}\\d{1,3})(?::\\d{2,5})?(?:[/?#]\\S*)?",
      std::regex::icase);
  static const std::regex dateISO("\\d{4}[/\\-](0?[1-9]|1[012])[/\\-](0?[1-9]|[12][0-9]|3[01])");
  static const std::regex number("(?:-?\\d+|-?\\d{1,3}(?:,\\d{3})+)?(?:-?\\.\\d+)?");
  static const std::regex digits("\\d+");
  static const std::regex letters("[a-z]+", std::regex::icase);
  static const std::regex basicPunc("[a-z\\-.,()'\"\\s]+", std::regex::icase);
  static const std::regex alnum("\\w+");
  static const std::regex noSpace("\\S+");
  static const std::regex integer("-?\\d+");
  static const std::regex ipv4(
      "(25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\.(25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\."
      "(25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\.(25[0-5]|2[0-4]\\d|[01]?\\d\\d?)");
  static const std::regex time("([01]\\d|2[0-3]|[0-9])(:[0-5]\\d){1,2}");
  static const std::regex time12h("((0?[1-9]|1[012])(:[0-5]\\d){1,2}( ?[AP]M))", std::regex::icase);
  static const std::regex phoneUS(
      "(\\+?1-?)?(\\([2-9]([02-9]\\d|1[02-9])\\)|[2-9]([02-9]\\d|1[02-9]))-?[2-9]\\d{2}-?\\d{4}");

  const std::int64_t len = Utf16Length(AValue);
  double n = 0;
  // Lengths are UTF-16 units, so server and browser agree on a value's length.
  if (AKey == "minlength") return len >= NumberOf(AParam);
  if (AKey == "maxlength") return len <= NumberOf(AParam);
  if (AKey == "rangelength")
    return len >= NumberOf(Element(AParam, 0)) && len <= NumberOf(Element(AParam, 1));
  // The value itself must parse as a number, so "  5 " passes min 3 while "5kg" fails.
  if (AKey == "min") return ToNumber(AValue, n) && n >= NumberOf(AParam);
  if (AKey == "max") return ToNumber(AValue, n) && n <= NumberOf(AParam);
  if (AKey == "range")
    return ToNumber(AValue, n) && n >= NumberOf(Element(AParam, 0)) &&
           n <= NumberOf(Element(AParam, 1));
  if (AKey == "email") return Matches(AValue, email);
  if (AKey == "url" || AKey == "url2") return Matches(AValue, hostUrl);
  if (AKey == "date") return DateValid(AValue);
  if (AKey == "dateISO") return Matches(AValue, dateISO);
  if (AKey == "number") return Matches(AValue, number);
  if (AKey == "digits") return Matches(AValue, digits);
  if (AKey == "creditcard") return LuhnValid(AValue);
  if (AKey == "equalTo") {
    // The parameter is the other input's selector, "#NAME".
    std::string other = AParam && AParam->IsType(stString) ? AParam->AsString() : std::string();
    // The leading "#" of the selector is dropped to get the posted name. A posted value missing
    // under that name fails the rule.
    if (!other.empty() && other[0] == '#') other.erase(0, 1);
    auto it = AValues.find(other);
    return it != AValues.end() && it->second == AValue;
  }
  if (AKey == "maxWords") return WordCount(AValue) <= NumberOf(AParam);
  if (AKey == "minWords") return WordCount(AValue) >= NumberOf(AParam);
  if (AKey == "rangeWords") {
    const std::int64_t w = WordCount(AValue);
    return w >= NumberOf(Element(AParam, 0)) && w <= NumberOf(Element(AParam, 1));
  }
  if (AKey == "lettersonly") return Matches(AValue, letters);
  if (AKey == "letterswithbasicpunc") return Matches(AValue, basicPunc);
  if (AKey == "alphanumeric") return Matches(AValue, alnum);
  if (AKey == "nowhitespace") return Matches(AValue, noSpace);
  if (AKey == "integer") return Matches(AValue, integer);
  if (AKey == "ipv4") return Matches(AValue, ipv4);
  if (AKey == "ipv6") {
    // Eight groups, or fewer around one "::", or a trailing IPv4 address.
    if (AValue.size() > 45) return false;
    std::string v = AValue;
    std::size_t dc = v.find("::");
    if (dc != std::string::npos && v.find("::", dc + 1) != std::string::npos) return false;
    int groups = 0;
    std::size_t i = 0;
    while (i <= v.size()) {
      std::size_t j = v.find(':', i);
      std::string part = v.substr(i, j == std::string::npos ? std::string::npos : j - i);
      if (!part.empty()) {
        if (j == std::string::npos && part.find('.') != std::string::npos) {
          if (!Matches(part, ipv4)) return false;
          groups += 2;
        } else {
          if (part.size() > 4 || part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
          ++groups;
        }
      }
      if (j == std::string::npos) break;
      i = j + 1;
    }
    return dc == std::string::npos ? groups == 8 : groups < 8;
  }
  if (AKey == "time") return Matches(AValue, time);
  if (AKey == "time12h") return Matches(AValue, time12h);
  if (AKey == "phoneUS") {
    std::string compact;
    // Whitespace is removed before the length and pattern checks, so "212 555 1234" is tested as
    // "2125551234".
    for (char ch : AValue)
      if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') compact += ch;
    return compact.size() > 9 && Matches(compact, phoneUS);
  }
  if (AKey == "pattern") {
    if (!AParam || !AParam->IsType(stString)) return true;  // a RegExp object: the browser's
    try {
      // The user pattern is grouped so that an alternation in it cannot escape the anchors.
      const std::regex re("^(?:" + AParam->AsString() + ")$");
      return Matches(AValue, re);
    } catch (const std::regex_error&) {
      return false;  // a pattern the server cannot read refuses rather than passes
    }
  }
  // The result is then ignored by the caller.
  AKnown = false;
  return true;
}

}  // namespace

std::string ZQValidateDefaultMessage(const std::string& AKey) {
  static const std::map<std::string, std::string> messages{
      {"required", "This field is required."},
      {"email", "Please enter a valid email address."},
      {"url", "Please enter a valid URL."},
      {"url2", "Please enter a valid URL."},
      {"date", "Please enter a valid date."},
      {"dateISO", "Please enter a valid date (ISO)."},
      {"number", "Please enter a valid number."},
      {"digits", "Please enter only digits."},
      {"creditcard", "Please enter a valid credit card number."},
      {"equalTo", "Please enter the same value again."},
      {"maxlength", "Please enter no more than {0} characters."},
      {"minlength", "Please enter at least {0} characters."},
      {"rangelength", "Please enter a value between {0} and {1} characters long."},
      {"range", "Please enter a value between {0} and {1}."},
      {"max", "Please enter a value less than or equal to {0}."},
      {"min", "Please enter a value greater than or equal to {0}."},
      {"maxWords", "Please enter {0} words or less."},
      {"minWords", "Please enter at least {0} words."},
      {"rangeWords", "Please enter between {0} and {1} words."},
      {"letterswithbasicpunc", "Letters or punctuation only please."},
      {"alphanumeric", "Letters, numbers, and underscores only please."},
      {"lettersonly", "Letters only please."},
      {"nowhitespace", "No white space please."},
      {"integer", "A positive or negative non-decimal number please."},
      {"ipv4", "Please enter a valid IP v4 address."},
      {"ipv6", "Please enter a valid IP v6 address."},
      {"time", "Please enter a valid time, between 00:00 and 23:59."},
      {"time12h", "Please enter a valid time in 12-hour am/pm format."},
      {"phoneUS", "Please specify a valid phone number."},
      {"pattern", "Invalid format."}};
  auto it = messages.find(AKey);
  // An unknown key gives an empty string, and the caller falls back to a generic message.
  return it == messages.end() ? std::string() : it->second;
}

std::string ZQValidateFormat(const std::string& AText, const ISuperObject& AParam) {
  std::string r;
  // "{n}" becomes element n of an array parameter, or the whole parameter for {0} when it is not
  // an array. A string is inserted as text and any other value as JSON. A placeholder without a
  // value stays literal. "between {0} and {1}" with [2,5] gives "between 2 and 5".
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '{') {
      std::size_t j = i + 1;
      while (j < AText.size() && AText[j] >= '0' && AText[j] <= '9') ++j;
      if (j > i + 1 && j < AText.size() && AText[j] == '}') {
        const int n = std::stoi(AText.substr(i + 1, j - i - 1));
        ISuperObject v = AParam && AParam->IsType(stArray) ? Element(AParam, n)
                                                           : (n == 0 ? AParam : nullptr);
        if (v) {
          r += v->IsType(stString) ? v->AsString() : v->AsJSon(false, false, false);
          i = j;
          continue;
        }
      }
    }
    r += AText[i];
  }
  return r;
}

std::vector<std::string> ZQValidateInput(TIWZQJQValidateOptions* AOptions,
                                         const std::string& AValue,
                                         const TZQPostedValues& AValues) {
  std::vector<std::string> out;
  // Without options there is nothing to check.
  if (!AOptions) return out;
  // The plug-in reads a value without its carriage returns.
  std::string value;
  // Carriage returns are dropped, so "a\r\nb" has length 3 as in the browser.
  for (char ch : AValue)
    if (ch != '\r') value += ch;
  TIWZQJQValidateOptionsRules* rules = AOptions->GetRules();
  for (int i = 0; i < rules->Count(); ++i) {
    TIWZQJQValidateOptionsRule* rule = rules->Items(i);
    // A rule depending on a browser script is skipped entirely, "required" included.
    if (rule->GetDepends() && rule->GetDepends()->GetHasUserScript()) continue;  // browser script
    const std::string key = rule->GetRuleKey();
    if (key.empty()) continue;
    const std::string paramText = rule->GetValue();
    ISuperObject param = SO(paramText);
    bool ok = true;
    std::string message = rule->GetErrorMessage();
    // A value of spaces only fails "required".
    if (key == "required") {
      ok = !ZQTrim(value).empty();
    } else if (value.empty()) {
      continue;  // an empty value passes every other rule
    } else if (const auto* method = AOptions->FindServerMethod(key)) {
      ok = method->Check(value, param, AValues);
      if (message.empty()) message = method->Message;
    } else {
      bool known = true;
      ok = CheckRule(key, value, param, AValues, known);
      if (!known) continue;
    }
    if (ok) continue;
    // The message comes from the rule first, then the server method, then the default for the key,
    // then a generic text.
    if (message.empty()) message = ZQValidateDefaultMessage(key);
    if (message.empty()) message = "Please fix this field.";
    out.push_back(ZQValidateFormat(message, param));
  }
  return out;
}

TZQValidationResult ZQValidateInputs(
    const std::vector<std::pair<std::string, TIWZQJQValidateOptions*>>& AInputs,
    const TZQPostedValues& AValues) {
  TZQValidationResult r;
  for (const auto& [name, options] : AInputs) {
    // Null or disabled options are skipped. A missing posted value is checked as empty, so only
    // "required" can fail for it.
    if (!options || !options->GetEnable()) continue;
    auto it = AValues.find(name);
    std::vector<std::string> m =
        ZQValidateInput(options, it == AValues.end() ? std::string() : it->second, AValues);
    if (m.empty()) continue;
    // Valid is only ever set to false here, and each failing input's messages are kept under its
    // name.
    r.Valid = false;
    r.Messages[name] = std::move(m);
  }
  return r;
}

namespace {
void CollectInputs(TComponent* AOwner,
                   std::vector<std::pair<std::string, TIWZQJQValidateOptions*>>& AOut) {
  // Depth first: each owned component is looked at, then its own components, in ComponentCount
  // order.
  for (int i = 0; i < AOwner->ComponentCount(); ++i) {
    TComponent* c = AOwner->Components(i);
    if (auto* v = dynamic_cast<IIWZQJQValidate*>(c))
      if (TIWZQJQValidateOptions* o = v->GetValidateOptions())
        AOut.emplace_back(v->GetValidateInputName(), o);
    CollectInputs(c, AOut);
  }
}
}  // namespace

TZQPostedValues ZQPostedValues(const THTTPRequest& ARequest) {
  TZQPostedValues r;
  // Repeated names are joined with commas in order, so a=1&a=2 gives "1,2".
  for (const auto& [name, value] : ARequest.Params().Items()) {
    auto it = r.find(name);
    if (it == r.end())
      r.emplace(name, value);
    else
      it->second += "," + value;
  }
  return r;
}

TZQValidationResult ZQValidateForm(TComponent* AForm, const TZQPostedValues& AValues) {
  std::vector<std::pair<std::string, TIWZQJQValidateOptions*>> inputs;
  // A null form yields no inputs and so no messages.
  if (AForm) CollectInputs(AForm, inputs);
  return ZQValidateInputs(inputs, AValues);
}

}  // namespace zq
