/*
 * Turns a container's TZQFlowLayout into CSS text through two stateless functions: the container's
 * own flex or grid declarations, and a page media rule that makes a row or grid one column below
 * the StackBelow width.
 */
#include "host/flow.h"

#include "foundation/format.h"

namespace zq {

namespace {

// align-items takes a CSS keyword; anything else is left out.
bool IsKeyword(const std::string& AText) {
  // Accepts only 1 to 32 lowercase letters or hyphens: "flex-start" passes, while "Center" or
  // "center;x" is dropped.
  if (AText.empty() || AText.size() > 32) return false;
  for (char c : AText)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

}  // namespace

std::string ZQFlowContainerCSS(const TZQFlowLayout& AFlow) {
  // A negative Gap is written as 0.
  const int gap = AFlow.Gap < 0 ? 0 : AFlow.Gap;
  std::string s;
  switch (AFlow.Kind) {
    case TZQFlowLayout::TKind::None:
      return {};
    case TZQFlowLayout::TKind::Row:
      s = Format("display:flex;flex-direction:row;flex-wrap:%s;gap:%dpx;",
                 AFlow.Wrap ? "wrap" : "nowrap", gap);
      break;
    case TZQFlowLayout::TKind::Column:
      s = Format("display:flex;flex-direction:column;gap:%dpx;", gap);
      break;
    case TZQFlowLayout::TKind::Grid:
      if (AFlow.Columns > 0)
        s = Format("display:grid;grid-template-columns:repeat(%d,minmax(0,1fr));gap:%dpx;",
                   AFlow.Columns, gap);
      else
        s = Format("display:grid;grid-template-columns:repeat(auto-fill,minmax(min(%dpx,100%%),1fr));gap:%dpx;",
                   AFlow.MinColumnWidth > 0 ? AFlow.MinColumnWidth : 200, gap);
      break;
  }
  if (IsKeyword(AFlow.AlignItems)) s += "align-items:" + AFlow.AlignItems + ";";
  if (AFlow.Padding > 0) s += Format("padding:%dpx;", AFlow.Padding);
  return s;
}

std::string ZQFlowStackRule(const std::string& AElementID, const TZQFlowLayout& AFlow) {
  // A column already stacks and None has no flow, so neither gets a rule.
  if (AFlow.StackBelow <= 0 || AFlow.Kind == TZQFlowLayout::TKind::None ||
      AFlow.Kind == TZQFlowLayout::TKind::Column)
    return {};
  const std::string body = AFlow.Kind == TZQFlowLayout::TKind::Grid
                               ? "grid-template-columns:minmax(0,1fr)"
                               : "flex-direction:column;flex-wrap:nowrap;align-items:stretch";
  // StackBelow 600 gives "@media (max-width:599px){#ID{...}}", so stacking starts strictly below
  // 600.
  return Format("@media (max-width:%dpx){#%s{%s}}", AFlow.StackBelow - 1, AElementID.c_str(),
                body.c_str());
}

}  // namespace zq
