// Helpers the chart option classes share (internal: included by their
// implementation files only).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "components/chart/chart.h"
#include "components/chart/chartoptions.h"
#include "foundation/exception.h"
#include "foundation/html.h"

namespace zq::chartopt {

using ClassFn = const ClassInfo& (*)();

// Kind-to-class tables, in enumeration order.
inline const ClassFn kSeriesRendererClasses[] = {
    &TIWZQJQPlotBarRendererOptions::StaticClass,
    &TIWZQJQPlotBlockRendererOptions::StaticClass,
    &TIWZQJQPlotBubbleRendererOptions::StaticClass,
    &TIWZQJQPlotDonutRendererOptions::StaticClass,
    &TIWZQJQPlotFunnelRendererOptions::StaticClass,
    &TIWZQJQPlotLineRendererOptions::StaticClass,
    &TIWZQJQPlotMekkoRendererOptions::StaticClass,
    &TIWZQJQPlotMeterGaugeRendererOptions::StaticClass,
    &TIWZQJQPlotOHLCRendererOptions::StaticClass,
    &TIWZQJQPlotPieRendererOptions::StaticClass,
    &TIWZQJQPlotBezierCurveRendererOptions::StaticClass};
inline const ClassFn kAxesRendererClasses[] = {
    &TIWZQJQPlotDateAxisRendererOptions::StaticClass,
    &TIWZQJQPlotLinearAxisRendererOptions::StaticClass,
    &TIWZQJQPlotLogAxisRendererOptions::StaticClass,
    &TIWZQJQPlotMekkoAxisRendererOptions::StaticClass,
    &TIWZQJQPlotCategoryAxisRendererOptions::StaticClass};
inline const ClassFn kTickRendererClasses[] = {
    &TIWZQJQPlotCanvasAxisTickRendererOptions::StaticClass,
    &TIWZQJQPlotAxisTickRendererOptions::StaticClass};
inline const ClassFn kLabelRendererClasses[] = {
    &TIWZQJQPlotCanvasAxisLabelRendererOptions::StaticClass,
    &TIWZQJQPlotAxisLabelRendererOptions::StaticClass};
inline const ClassFn kLegendRendererClasses[] = {
    &TIWZQJQPlotEnhancedLegendRendererOptions::StaticClass,
    &TIWZQJQPlotLegendRendererDefault::StaticClass};

template <std::size_t N>
const ClassInfo& KindClass(const ClassFn (&ATable)[N], int AKind) {
  return ATable[static_cast<std::size_t>(AKind) < N ? AKind : 0]();
}

// The options object of a switch, created for the current kind on first use.
template <class Base, std::size_t N>
Base* SlotOptions(TIWZQJSon* AOwner, TZQPlotRendererSlot& ASlot, const ClassFn (&ATable)[N],
                  const char* APropName) {
  if (!ASlot.Options)
    ASlot.Options.reset(TIWZQJSon::CreateSingle(KindClass(ATable, ASlot.Kind), AOwner, APropName));
  return static_cast<Base*>(ASlot.Options.get());
}

// A new kind frees the options object; the next read creates one of the
// new kind's class. The same kind changes nothing.
inline void SlotSetKind(TZQPlotRendererSlot& ASlot, int AKind) {
  if (ASlot.Kind == AKind) return;
  ASlot.Options.reset();
  ASlot.Kind = AKind;
}

template <class Base, std::size_t N>
inline void SlotAssign(TIWZQJSon* AOwner, TZQPlotRendererSlot& ASlot,
                       const TZQPlotRendererSlot& ASource, const ClassFn (&ATable)[N],
                       const char* APropName) {
  SlotSetKind(ASlot, ASource.Kind);
  if (ASource.Options)
    SlotOptions<Base>(AOwner, ASlot, ATable, APropName)->Assign(ASource.Options.get());
}

template <class T>
T* View(TIWZQJSon* AOptions) {
  auto* t = dynamic_cast<T*>(AOptions);
  if (!t) throw EInvalidCast("Invalid class typecast");
  return t;
}

inline bool IsEmpty(const ISuperObject& ANode) {
  return !ANode || (ANode->GetDataType() == stObject && SOIsEmptyObject(ANode));
}

inline ISuperObject Raw(const std::string& AScript) {
  return TSuperObject::Create(AScript, true);
}

inline ISuperObject ObjectOrEmpty(ISuperObject ANode) {
  return ANode ? ANode : SO();
}

// The renderer name and options of a switch: "renderer" (raw script) unless
// the kind is the default one or the name is empty, then the options' JSON
// unless empty (or always, with AAlways).
inline void PutRenderer(const ISuperObject& AJSon, TIWZQJQPlotPluginBase* AOptions, bool AIsDefault,
                        const char* ARendererName, const char* AOptionsName, bool AAlways) {
  if (!AIsDefault && !AOptions->GetRendererJSon().empty())
    AJSon->PutO(ARendererName, Raw(AOptions->GetRendererJSon()));
  ISuperObject o = AOptions->GetJSon();
  if (AAlways || !IsEmpty(o)) AJSon->PutO(AOptionsName, ObjectOrEmpty(o));
}

inline bool RawHTMLAllowed(const TPersistent* AObject) {
  TIWZQJQCustomPlot* plot = ZQFindOwningPlot(AObject);
  return plot && plot->GetRawHTMLTexts();
}

// Texts jqPlot inserts as HTML with no escaping of its own (the title),
// escaped here unless the chart allows raw HTML: string members, and the
// string elements of array members.
inline void EscapeTexts(const TPersistent* AObject, const ISuperObject& AJSon,
                        std::initializer_list<const char*> ANames) {
  if (!AJSon || AJSon->GetDataType() != stObject) return;
  if (RawHTMLAllowed(AObject)) return;
  for (const char* name : ANames) {
    ISuperObject v = AJSon->AsObject()->GetO(name);
    if (!v) continue;
    if (v->GetDataType() == stString) {
      AJSon->AsObject()->PutO(name, TSuperObject::Create(HTMLEscape(v->AsString())));
    } else if (TSuperArray* a = v->AsArray()) {
      for (std::size_t i = 0; i < a->Length(); ++i) {
        const ISuperObject& e = (*a)[i];
        if (e && e->GetDataType() == stString)
          a->PutO(i, TSuperObject::Create(HTMLEscape(e->AsString())));
      }
    }
  }
}

// Texts that jqPlot can escape itself (legend labels, tick and axis labels,
// point labels, bubble and block labels) are written as they are, and the
// plug-in's own switch is set, so that it escapes them once where it
// inserts them as HTML: texts that come from the chart's data (categories,
// pie slice names) as well as the options. The canvas renderers draw the
// same texts as they are and ignore the switch. AInner names the renderer
// options object that takes the switch ("tickOptions"), or none for AJSon
// itself.
inline void EscapeInPlugin(const TPersistent* AObject, const ISuperObject& AJSon,
                           const char* AInner, const char* ASwitch) {
  if (!AJSon || AJSon->GetDataType() != stObject || RawHTMLAllowed(AObject)) return;
  ISuperObject target = AJSon;
  if (AInner) {
    target = AJSon->AsObject()->GetO(AInner);
    if (!target || target->GetDataType() != stObject) {
      target = TSuperObject::Create(stObject);
      AJSon->AsObject()->PutO(AInner, target);
    }
  }
  target->AsObject()->PutO(ASwitch, TSuperObject::Create(true));
}

inline std::string FixedFor(TObject* AFunc, const char* AProp, const char* AScript) {
  auto* f = dynamic_cast<TIWZQFunc*>(AFunc);
  return f && f->PropName() == AProp ? std::string(AScript) : std::string();
}

inline constexpr const char* kDefaultTickFormatter = "$.jqplot.DefaultTickFormatter";

}  // namespace zq::chartopt
