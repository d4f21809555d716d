// Interaction options: the options of the jQuery UI interactions a jQuery
// container (framework/jqcontainer.h) attaches to its element - draggable,
// droppable, resizable, sortable - and of the position utility that places
// the element relative to another one.
//
// Each class is an option object (options/jsonobj.h): its members become the
// options literal of the widget call, values equal to their defaults are left
// out, event members are raw script. What the classes add:
//   - drag "stop" and resize "stop" carry a fixed script that reports the new
//     position / size through the container's hidden inputs NAME_POS /
//     NAME_SIZE (when SavePosition / SaveSize);
//   - drag "helper" is written as the HelperFunc script when that has one;
//     drop "activeClass" / "hoverClass" default to "ui-state-hover";
//   - a sortable option changed during a callback becomes
//     ui.sortable("option", name, value) in the ajax response;
//   - every assignment of drag Disabled moves the container's z-index by one.
#pragma once

#include <cstdint>
#include <string>

#include "events/typedevent.h"
#include "foundation/properties.h"
#include "jqueryui/optionset.h"

namespace zq {

// The control an interaction option object belongs to, as the options see
// it (the jQuery container implements it).
class IIWZQJQInteractionOwner {
 public:
  virtual ~IIWZQJQInteractionOwner() = default;
  // Adds ADelta to the control's z-index.
  virtual void ChangeZIndex(int ADelta) = 0;
};

// ---------------------------------------------------------------- typed events

// The typed arguments of the interactions' events (the container's
// OnDragStop, OnResizeStop, OnDrop and OnSortUpdate). Positions and sizes are
// CSS pixels rounded to integers (ZQPixels: within -1000000..1000000), Left /
// Top relative to the offset parent, OffsetLeft / OffsetTop to the document.
// Ids are element ids (ZQElementId: "" when the element has none); a value
// outside its form rejects the event with a log line.

// Drag "stop": where the element was left.
#define ZQ_DRAG_STOP_FIELDS(X)                                        \
  X(ZQPixels, Left, "left", "Math.round(ui.position.left)")           \
  X(ZQPixels, Top, "top", "Math.round(ui.position.top)")              \
  X(ZQPixels, OffsetLeft, "offsetLeft", "Math.round(ui.offset.left)") \
  X(ZQPixels, OffsetTop, "offsetTop", "Math.round(ui.offset.top)")
ZQ_TYPED_EVENT(TDragStopEvent, ZQ_DRAG_STOP_FIELDS)
// Resize "stop": the new size, the size before the resize, and the position
// (a resize from the left or top edge moves the element).
#define ZQ_RESIZE_STOP_FIELDS(X)                                                      \
  X(ZQPixels, Width, "width", "Math.round(ui.size.width)")                            \
  X(ZQPixels, Height, "height", "Math.round(ui.size.height)")                         \
  X(ZQPixels, OriginalWidth, "originalWidth", "Math.round(ui.originalSize.width)")    \
  X(ZQPixels, OriginalHeight, "originalHeight", "Math.round(ui.originalSize.height)") \
  X(ZQPixels, Left, "left", "Math.round(ui.position.left)")                           \
  X(ZQPixels, Top, "top", "Math.round(ui.position.top)")
ZQ_TYPED_EVENT(TResizeStopEvent, ZQ_RESIZE_STOP_FIELDS)
// Drop: the id of the element dropped and where its helper was let go.
#define ZQ_DROP_FIELDS(X)                                             \
  X(ZQElementId, Dragged, "dragged", "ui.draggable.attr('id') || ''") \
  X(ZQPixels, Left, "left", "Math.round(ui.position.left)")           \
  X(ZQPixels, Top, "top", "Math.round(ui.position.top)")              \
  X(ZQPixels, OffsetLeft, "offsetLeft", "Math.round(ui.offset.left)") \
  X(ZQPixels, OffsetTop, "offsetTop", "Math.round(ui.offset.top)")
ZQ_TYPED_EVENT(TDropEvent, ZQ_DROP_FIELDS)
// Sort "update": the ids of the sortable's items in their new order (a list
// field: a JSON array, each element an element id, at most 10000) and the
// id of the item moved.
#define ZQ_SORT_UPDATE_FIELDS(X)                                 \
  X(ZQElementIds, Order, "order", "$(this).sortable('toArray')") \
  X(ZQElementId, Item, "item", "ui.item.attr('id') || ''")
ZQ_TYPED_EVENT(TSortUpdateEvent, ZQ_SORT_UPDATE_FIELDS)

// ---------------------------------------------------------------- enumerations

#define ZQ_JQ_CURSOR_TYPES_VALUES(X) \
  X(jqctAuto, "auto") \
  X(jqctCrosshair, "crosshair") \
  X(jqctDefault, "default") \
  X(jqctEResize, "e-resize") \
  X(jqctHelp, "help") \
  X(jqctMove, "move") \
  X(jqctNResize, "n-resize") \
  X(jqctNeResize, "ne-resize") \
  X(jqctNwResize, "nw-resize") \
  X(jqctPointer, "pointer") \
  X(jqctProgress, "progress") \
  X(jqctSResize, "s-resize") \
  X(jqctSeResize, "se-resize") \
  X(jqctSwResize, "sw-resize") \
  X(jqctText, "text") \
  X(jqctWResize, "w-resize") \
  X(jqctWait, "wait")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQCursorTypes, ZQ_JQ_CURSOR_TYPES_VALUES)

#define ZQ_JQ_POSITION_OPTIONS_POS_VALUES(X) \
  X(jqpoLeftTop, "left top") \
  X(jqpoLeftCenter, "left center") \
  X(jqpoLeftBottom, "left bottom") \
  X(jqpoCenterTop, "center top") \
  X(jqpoCenterCenter, "center center") \
  X(jqpoCenterBottom, "center bottom") \
  X(jqpoRightTop, "right top") \
  X(jqpoRightCenter, "right center") \
  X(jqpRightBottom, "right bottom")
// The same texts as the style helpers' ZQPositionArray (checked by the tests).
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQPositionOptionsPos, ZQ_JQ_POSITION_OPTIONS_POS_VALUES)

#define ZQ_JQ_SORTABLE_OPTIONS_TOLERANCE_VALUES(X) \
  X(jqsortTIntersect, "intersect") \
  X(jqsortTPointer, "pointer")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQSortableOptionsTolerance, ZQ_JQ_SORTABLE_OPTIONS_TOLERANCE_VALUES)

// ---------------------------------------------------------------- cursor-at

#define ZQ_CURSORAT_ROWS(X)        \
  X(Integer, Top, "top", 0)     \
  X(Integer, Left, "left", 0)   \
  X(Integer, Right, "right", 0) \
  X(Integer, Bottom, "bottom", 0)

// The "cursorAt" sub-object of the drag and sortable options.
class TIWZQJQCursorAt : public TIWZQJQOptionSet {
  ZQ_OPTIONS(TIWZQJQCursorAt, TIWZQJQOptionSet, ZQ_CURSORAT_ROWS)
  using TIWZQJQOptionSet::TIWZQJQOptionSet;

};

// The base of the interaction option classes: its element is the
// container's jQuery element.
class TIWZQJQInteractionOptions : public TIWZQJQOptionSet {
  ZQ_CLASS(TIWZQJQInteractionOptions, TIWZQJQOptionSet)
  using TIWZQJQOptionSet::TIWZQJQOptionSet;
  // The container's GetJQHTMLName (empty without a container).
  std::string GetHTMLName() override;
};

// ---------------------------------------------------------------- draggable

#define ZQ_DRAG_ROWS(X)                                        \
  X(Custom, Disabled, "disabled", Boolean, true)                 \
  X(Boolean, AddClasses, "addClasses", true)                \
  X(String, AppendTo, "appendTo", "parent")                 \
  X(Variant, Axis, "axis", false)                           \
  X(String, Cancel, "cancel", ":input,option")              \
  X(Variant, ConnectToSortable, "connectToSortable", false) \
  X(Variant, Containment, "containment", false)             \
  X(Enum, Cursor, "cursor", TIWZQJQCursorTypes, jqctPointer) \
  X(Obj, CursorAt, "cursorAt", TIWZQJQCursorAt)         \
  X(Integer, Delay, "delay", 0)                             \
  X(DynObjList, Grid, "grid")                            \
  X(Variant, Handle, "handle", false)                       \
  X(Variant, Helper, "helper", "original")                  \
  X(Boolean, IFrameFix, "iframeFix", false)                 \
  X(Variant, Opacity, "opacity", false)                     \
  X(Boolean, RefreshPositions, "refreshPositions", false)   \
  X(Variant, Revert, "revert", false)                       \
  X(Integer, RevertDuration, "revertDuration", 500)         \
  X(String, Scope, "scope", "default")                      \
  X(Boolean, Scroll, "scroll", true)                        \
  X(Integer, ScrollSensitivity, "scrollSensitivity", 20)    \
  X(Integer, ScrollSpeed, "scrollSpeed", 20)                \
  X(Variant, Snap, "snap", false)                           \
  X(String, SnapMode, "snapMode", "both")                   \
  X(Integer, SnapTolerance, "snapTolerance", 20)            \
  X(Variant, Stack, "stack", false)                         \
  X(Integer, zIndex, "zIndex", 0)                           \
  X(Func, OnCreate, "create", "event, ui")                  \
  X(Func, OnStart, "start", "event, ui", kZQFixedScript)            \
  X(Func, OnDrag, "drag", "event, ui", kZQFixedScript)              \
  X(Func, OnStop, "stop", "event, ui", kZQFixedScript)              \
  X(Integer, Distance, "distance", 1)                       \
  X(Func, HelperFunc, "helperFunc", "", kZQFixedScript | kZQServerOnly)

class TIWZQJQDragOptions : public TIWZQJQInteractionOptions {
  ZQ_OPTIONS(TIWZQJQDragOptions, TIWZQJQInteractionOptions, ZQ_DRAG_ROWS)
  using TIWZQJQInteractionOptions::TIWZQJQInteractionOptions;
  bool GetDisabled() { return GetBooleanValue(kDisabled); }
  // Every assignment moves the container's z-index by one.
  virtual void SetDisabled(bool AValue);
  // Whether the stop event reports the position (NAME_POS). Base: true.
  virtual bool SavePosition() { return true; }
  // "stop" with SavePosition: the position into the NAME_POS input.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
  // "Helper": the HelperFunc script, unquoted, when HelperFunc has one.
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;

};
using TIWZQJQDragOptionsClass = const ClassInfo*;

// ---------------------------------------------------------------- droppable

#define ZQ_DROP_ROWS(X)                               \
  X(Boolean, Disabled, "disabled", true)           \
  X(Func, OnAccept, "accept", "")                  \
  X(String, ActiveClass, "activeClass", "")        \
  X(Boolean, AddClasses, "addClasses", true)       \
  X(Boolean, Greedy, "greedy", false)              \
  X(String, HoverClass, "hoverClass", "")          \
  X(String, Scope, "scope", "default")             \
  X(String, Tolerance, "tolerance", "intersect")   \
  X(Func, OnCreate, "create", "event, ui")         \
  X(Func, OnActivate, "activate", "event, ui")     \
  X(Func, OnDeactivate, "deactivate", "event, ui") \
  X(Func, OnOver, "over", "event, ui")             \
  X(Func, OnOut, "out", "event, ui")               \
  X(Func, OnDrop, "drop", "event, ui", kZQFixedScript)

class TIWZQJQDropOptions : public TIWZQJQInteractionOptions {
  ZQ_OPTIONS(TIWZQJQDropOptions, TIWZQJQInteractionOptions, ZQ_DROP_ROWS)
  using TIWZQJQInteractionOptions::TIWZQJQInteractionOptions;
  // "ActiveClass" / "HoverClass" when not stored: "ui-state-hover".
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;

};
using TIWZQJQDropOptionsClass = const ClassInfo*;

// ---------------------------------------------------------------- resizable

#define ZQ_RESIZE_ROWS(X)                                   \
  X(Boolean, Disabled, "disabled", true)              \
  X(String, AlsoResize, "alsoResize", "")                \
  X(Boolean, Animate, "animate", false)                  \
  X(Variant, AnimateDuration, "animateDuration", "slow") \
  X(String, AnimateEasing, "animateEasing", "swing")     \
  X(Variant, AspectRatio, "aspectRatio", false)          \
  X(Boolean, AutoHide, "autoHide", false)                \
  X(String, Cancel, "cancel", ":input,option")           \
  X(String, Containment, "containment", "")              \
  X(Integer, Delay, "delay", 0)                          \
  X(Integer, Distance, "distance", 1)                    \
  X(Boolean, Ghost, "ghost", false)                      \
  X(SimpleArray, Grid, "grid", false)                    \
  X(String, Handles, "handles", "e, s, se")              \
  X(String, Helper, "helper", "")                        \
  X(Integer, MaxHeight, "maxHeight", 0)                  \
  X(Integer, MaxWidth, "maxWidth", 0)                    \
  X(Integer, MinHeight, "minHeight", 10)                 \
  X(Integer, MinWidth, "minWidth", 10)                   \
  X(Func, OnCreate, "create", "event,ui")                \
  X(Func, OnResize, "resize", "event,ui")                \
  X(Func, OnStart, "start", "event,ui")                  \
  X(Func, OnStop, "stop", "event,ui", kZQFixedScript)

class TIWZQJQResizeOptions : public TIWZQJQInteractionOptions {
  ZQ_OPTIONS(TIWZQJQResizeOptions, TIWZQJQInteractionOptions, ZQ_RESIZE_ROWS)
  using TIWZQJQInteractionOptions::TIWZQJQInteractionOptions;
  // Whether the stop event reports the size (NAME_SIZE). Base: true.
  virtual bool SaveSize() { return true; }
  // "stop" with SaveSize: the size into the NAME_SIZE input.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;

};
using TIWZQJQResizeOptionsClass = const ClassInfo*;

// ---------------------------------------------------------------- position

#define ZQ_POSITION_ROWS(X)                                      \
  X(Custom, Enable, "enable", Boolean, false, kZQServerOnly)                \
  X(Enum, My, "my", TIWZQJQPositionOptionsPos, jqpoLeftTop)    \
  X(Enum, At, "at", TIWZQJQPositionOptionsPos, jqpoLeftBottom) \
  X(String, Of_, "of", "")                                    \
  X(String, OffSet, "offset", "0")                            \
  X(String, Collision, "collision", "flip")                   \
  X(Func, OnUsing, "using", "hash")

// Placement of the container's element relative to another element. The
// container renders the placement while Enable is false (the default).
class TIWZQJQPositionOptions : public TIWZQJQInteractionOptions {
  ZQ_OPTIONS(TIWZQJQPositionOptions, TIWZQJQInteractionOptions, ZQ_POSITION_ROWS)
  using TIWZQJQInteractionOptions::TIWZQJQInteractionOptions;
  bool GetEnable() { return GetBooleanValue(kEnable); }
  void SetEnable(bool AValue) { SetEnableValue(AValue); }
  virtual void SetEnableValue(bool AValue) { SetBooleanValue(kEnable, AValue); }

};

// The placement of a validation error box: at "right top", my "left top";
// its literal is "{}" unless Enable is true, then every member is written.
class TIWZQJQValidateErrorPosOptions : public TIWZQJQPositionOptions {
  ZQ_CLASS(TIWZQJQValidateErrorPosOptions, TIWZQJQPositionOptions)
  using TIWZQJQPositionOptions::TIWZQJQPositionOptions;
  void Initialize() override;
  bool IsAtStored() { return GetAt() != jqpoRightTop; }
  bool IsMyStored() { return GetMy() != jqpoLeftTop; }
  ISuperObject GetJSon() override;
};

// ---------------------------------------------------------------- sortable

#define ZQ_SORTABLE_ROWS(X)                                                            \
  X(Boolean, Disabled, "disabled", DefaultDisabledValue())                          \
  X(String, AppendTo, "appendTo", "parent")                                         \
  X(String, Axis, "axis", "")                                                       \
  X(String, Cancel, "cancel", ":input,option")                                      \
  X(String, ConnectWith, "connectWith", "")                                         \
  X(String, Containment, "containment", "")                                         \
  X(Enum, Cursor, "cursor", TIWZQJQCursorTypes, jqctAuto)                            \
  X(Obj, CursorAt, "cursorAt", TIWZQJQCursorAt)                                 \
  X(Integer, Delay, "delay", 0)                                                     \
  X(Integer, Distance, "distance", 1)                                               \
  X(Boolean, DropOnEmpty, "dropOnEmpty", true)                                      \
  X(Boolean, ForceHelperSize, "forceHelperSize", false)                             \
  X(Boolean, ForcePlaceholderSize, "forcePlaceholderSize", false)                   \
  X(DynObjList, Grid, "grid")                                                    \
  X(Variant, Handle, "handle", false)                                               \
  X(Variant, Helper, "helper", "original")                                          \
  X(String, Items, "items", "> *")                                                  \
  X(Variant, Opacity, "opacity", false)                                             \
  X(String, Placeholder, "placeholder", "")                                         \
  X(Variant, Revert, "revert", false)                                               \
  X(Boolean, Scroll, "scroll", true)                                                \
  X(Integer, ScrollSensitivity, "scrollSensitivity", 20)                            \
  X(Integer, ScrollSpeed, "scrollSpeed", 20)                                        \
  X(Enum, Tolerance, "tolerance", TIWZQJQSortableOptionsTolerance, jqsortTIntersect) \
  X(Integer, zIndex, "zIndex", 1000)                                                \
  X(Func, OnCreate, "create", "event, ui")                                          \
  X(Func, OnStart, "start", "event, ui")                                            \
  X(Func, OnChange, "change", "event, ui")                                          \
  X(Func, OnBeforeStop, "beforeStop", "event, ui")                                  \
  X(Func, OnStop, "stop", "event, ui", kZQFixedScript)                                      \
  X(Func, OnUpdate, "update", "event, ui")                                          \
  X(Func, OnReceive, "receive", "event, ui")                                        \
  X(Func, OnRemove, "remove", "event, ui")                                          \
  X(Func, OnOver, "over", "event, ui")                                              \
  X(Func, OnOut, "out", "event, ui")                                                \
  X(Func, OnActivate, "activate", "event, ui")                                      \
  X(Func, OnDeactivate, "deactivate", "event, ui")                                  \
  X(Func, OnSort, "sort", "event, ui")

class TIWZQJQSortableOptions : public TIWZQJQInteractionOptions {
  ZQ_OPTIONS(TIWZQJQSortableOptions, TIWZQJQInteractionOptions, ZQ_SORTABLE_ROWS)
  using TIWZQJQInteractionOptions::TIWZQJQInteractionOptions;
  void Initialize() override;
  // The default of Disabled. Base: true.
  virtual bool DefaultDisabledValue() { return true; }

  // The widget commands: sent through the container (check and raise) ...
  void Enable() { Send(jsEnable()); }
  void Disable() { Send(jsDisable()); }
  void Refresh() { Send(JsRefresh()); }
  void RefreshPositions() { Send(JsRefreshPositions()); }
  void Cancel_() { Send(JsCancel_()); }
  // ... or returned as text: GetIDJQuery + ".sortable(\"enable\")" and so on.
  std::string jsEnable() { return Command("enable"); }
  std::string jsDisable() { return Command("disable"); }
  std::string JsRefresh() { return Command("refresh"); }
  std::string JsRefreshPositions() { return Command("refreshPositions"); }
  std::string JsCancel_() { return Command("cancel"); }

  // ".sortable".
  static std::string GetJsPrefix() { return ".sortable"; }
  // "Disabled": "disabled":true only when Disabled is true.
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  // Every change during a callback becomes ui.sortable("option",...).
  bool SupportsSetter(TIWZQJSon* AObject, TZQJSonMember* AMember) override;
  void GetMemberSetterScriptParts(TIWZQResponseMemberList* AMembers, TStringList* AScript) override;


 private:
  std::string Command(const char* AName);
  void Send(const std::string& AScript);
};

}  // namespace zq
