// The server's check of a form's input controls, run before the
// application's handler: every input of the form is checked on its current
// value (the values just posted, and those kept from earlier requests, so a
// field the browser did not send is checked too), with the rules of its
// validation options (TIWZQCustomInput::ValidateOptions) and the messages the
// browser's plug-in shows. A value a control could not read (or its
// OnServerCheck refused) is reported with that reason. What the browser said
// ("_ISVALID") plays no part.
//
//   button->OnAsyncClick = TNotifyEvent(button, ZQValidatedHandler(form,
//       [](const TZQValidationResult& r) {
//         if (!r.Valid) return;       // the messages are shown beside the fields
//         ... the typed values of the controls ...
//       }));
//
// During a callback the messages are shown in place, where the plug-in
// shows its own (its showErrors), and the messages of fields that now pass
// are taken away.
#pragma once

#include <functional>
#include <string>

#include "components/validate/servervalidate.h"
#include "foundation/object.h"

namespace zq {

class TIWAppForm;
class TIWZQCustomInput;

// Checks every input control of AForm. Each input's RuleMessages() are set
// anew; the result holds, by validated input name, the messages of every
// input that is not valid.
TZQValidationResult ZQCheckInputs(TIWAppForm* AForm);

// The values the rules see: each input's ValidationText() under its
// validated name and under its element's id (an equalTo rule names the
// other input as "#id").
TZQPostedValues ZQInputValues(TIWAppForm* AForm);

// The script that shows AResult's messages in place and clears those of
// the other validated inputs of AForm (empty when AForm has none).
std::string ZQShowInputMessagesScript(TIWAppForm* AForm, const TZQValidationResult& AResult);

// A click handler that runs ZQCheckInputs (and, in a callback, shows the
// messages) and then AHandler with the result.
std::function<void(TObject*)> ZQValidatedHandler(
    TIWAppForm* AForm, std::function<void(const TZQValidationResult&)> AHandler);

}  // namespace zq
