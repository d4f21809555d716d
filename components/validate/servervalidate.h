// Validation on the server: the rules of the validation options run again on
// the posted values, with the messages the browser shows. The "_ISVALID"
// input the browser fills is a hint only; a value that breaks a rule is
// reported here whatever the browser sent.
//
//   TZQPostedValues posted{{"EMAIL", "not-an-email"}, {"EMAIL_ISVALID", "true"}};
//   TZQValidationResult r = ZQValidateInputs({{"EMAIL", emailOptions}}, posted);
//   // r.Valid == false, r.Messages["EMAIL"] == {"Please enter a valid email address."}
//
//   TZQValidationResult f = ZQValidateForm(form, posted);   // every input of the form
//
// Server rules: required, minlength, maxlength, rangelength, min, max, range,
// email, email2, url, url2, date, dateISO, number, digits, equalTo, creditcard,
// maxWords, minWords, rangeWords, letterswithbasicpunc, alphanumeric,
// lettersonly, nowhitespace, integer, time, time12h, phoneUS, ipv4, ipv6,
// pattern, and custom methods added with a C++ check (AddMethod).
// Rules the server cannot judge (a "depends" condition, which is browser
// script; file types; custom methods without a C++ check) are left to the
// browser. As in the plug-in, an empty value passes every rule but "required".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "components/validate/validate.h"
#include "foundation/superobject.h"

namespace zq {

class TComponent;
class THTTPRequest;

struct TZQValidationResult {
  bool Valid = true;
  // Input name -> the messages of the rules it breaks, in rule order.
  std::map<std::string, std::vector<std::string>> Messages;
};

// The default message of a rule key ("required" -> "This field is
// required."), "{0}"... not yet filled; empty for an unknown key.
std::string ZQValidateDefaultMessage(const std::string& AKey);
// $.validator.format on the server: "{n}" replaced by element n of the
// parameter (the parameter itself when it is not an array).
std::string ZQValidateFormat(const std::string& AText, const ISuperObject& AParam);

// The messages of the rules AValue breaks (empty: valid).
std::vector<std::string> ZQValidateInput(TIWZQJQValidateOptions* AOptions,
                                         const std::string& AValue,
                                         const TZQPostedValues& AValues);

// Each input (name, its options) checked against the posted values; an input
// whose options are not enabled is skipped, an input that was not posted is
// checked as empty.
TZQValidationResult ZQValidateInputs(
    const std::vector<std::pair<std::string, TIWZQJQValidateOptions*>>& AInputs,
    const TZQPostedValues& AValues);

// The posted values of a request: the fields of a POST's body (of a GET's
// query); several values of one name (a multiple select) are joined with ",".
TZQPostedValues ZQPostedValues(const THTTPRequest& ARequest);

// Every component owned by AForm (at any depth) that implements
// IIWZQJQValidate and gives its options, checked under its input name.
TZQValidationResult ZQValidateForm(TComponent* AForm, const TZQPostedValues& AValues);

}  // namespace zq
