// The flow layout of a container (a form, a region, a frame): besides the
// absolute bounds of its children, a container can lay them out as a flow,
// so that a page written without pixel positions works from a 360 px phone to
// a desktop.
//
//   region->Flow.Kind = TZQFlowLayout::TKind::Row;   // CSS flex, wrapping
//   region->Flow.Gap = 12;
//   region->Flow.StackBelow = 600;                   // one column below 600 px
//
// Row: the children side by side, wrapping onto new lines (flex-wrap), each
// as wide as its Width but never wider than the container. Column: one below
// the other. Grid: Columns equal columns (or, with Columns 0, as many of
// MinColumnWidth as fit). Below StackBelow pixels of viewport width a row or a
// grid becomes one column. A child of a flowing container is rendered in the
// flow (position:relative, no left/top, also in callback updates); its Width
// becomes its preferred width (max-width:100%) and its Height stays.
#pragma once

#include <string>

namespace zq {

struct TZQFlowLayout {
  enum class TKind { None, Row, Column, Grid };
  TKind Kind = TKind::None;
  int Gap = 8;              // pixels between children (rows and columns)
  bool Wrap = true;         // Row: wrap onto new lines
  int Columns = 0;          // Grid: number of equal columns; 0: MinColumnWidth decides
  int MinColumnWidth = 200; // Grid with Columns 0: the narrowest column (pixels)
  int StackBelow = 0;       // viewport width (pixels) below which children stack; 0: never
  std::string AlignItems;   // CSS align-items ("center", "flex-start", ...); "" the default
  int Padding = 0;          // pixels inside the container's edge
  bool Active() const { return Kind != TKind::None; }
};

// The container's CSS declarations for its flow ("" when none).
std::string ZQFlowContainerCSS(const TZQFlowLayout& AFlow);
// The page rule that stacks the container of that element ID below the
// breakpoint ("" without one).
std::string ZQFlowStackRule(const std::string& AElementID, const TZQFlowLayout& AFlow);

}  // namespace zq
