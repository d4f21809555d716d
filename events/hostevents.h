// Typed events of the host controls (host/controls.h) that carry what the
// browser computes: the button's callback click with its modifier keys and
// pointer position. The host layer sits below the events layer, so the rows
// and their setters live here; the host button only sends the fields' script
// and keeps the callback's parameters while its handler runs.
//
//   ZQSetOnAsyncClick(button, [](const TClickEvent& e) { ... e.ShiftKey ... });
//
// The host controls' argument-free forms (TIWClickEvent, TIWChangeEvent with
// the edit's new and old text) stay in host/controls.h.
#pragma once

#include "events/typedevent.h"

namespace zq {

class TIWButton;

// A click: the modifier keys held and where the pointer was, in CSS pixels
// from the window's top left corner (0, 0 for a click by keyboard).
#define ZQ_CLICK_FIELDS(X)                                        \
  X(bool, ShiftKey, "shiftKey", "!!event.shiftKey")               \
  X(bool, CtrlKey, "ctrlKey", "!!event.ctrlKey")                  \
  X(bool, AltKey, "altKey", "!!event.altKey")                     \
  X(bool, MetaKey, "metaKey", "!!event.metaKey")                  \
  X(ZQPixels, ClientX, "clientX", "Math.round(event.clientX||0)") \
  X(ZQPixels, ClientY, "clientY", "Math.round(event.clientY||0)")
ZQ_TYPED_EVENT(TClickEvent, ZQ_CLICK_FIELDS)

// Makes AHandler the button's OnAsyncClick (a callback, no page submit),
// replacing any handler; the click then sends TClickEvent's fields. An
// empty handler removes the event. A click whose fields do not convert is
// logged and not handled.
void ZQSetOnAsyncClick(TIWButton* AButton, TZQTypedHandler<TClickEvent> AHandler);

}  // namespace zq
