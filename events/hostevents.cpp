/*
 * Installs a typed click handler on a host button: the callback URL sends the click fields, and
 * the notify event converts them into a TClickEvent before calling the handler.
 */
#include "events/hostevents.h"

#include <memory>
#include <utility>

#include "host/controls.h"

namespace zq {

void ZQSetOnAsyncClick(TIWButton* AButton, TZQTypedHandler<TClickEvent> AHandler) {
  if (!AButton) return;
  if (!AHandler) {
    AButton->OnAsyncClick = nullptr;
    AButton->SetAsyncClickUrlScript({});
    return;
  }
  AButton->SetAsyncClickUrlScript(ZQEventUrlScript(ZQEventFieldInfos<TClickEvent>()));
  // The shared cell gives each handler its own delegate identity, and the lambda's copy keeps the
  // handler alive.
  auto cell = std::make_shared<const TZQTypedHandler<TClickEvent>>(std::move(AHandler));
  AButton->OnAsyncClick = TNotifyEvent(cell.get(), [cell](TObject* ASender) {
    auto* button = dynamic_cast<TIWButton*>(ASender);
    if (!button) return;
    TClickEvent e;
    e.Sender = ASender;
    if (ZQConvertEvent(button->AsyncClickParams(), e)) (*cell)(e);
  });
}

}  // namespace zq
