// Script helpers shared by the context menu's sources (not part of its API).
#pragma once

#include <string>
#include <string_view>

#include "foundation/jqcommon.h"
#include "host/zqhelpers.h"

namespace zq::contextmenu_script {

// A script string literal of the text (JSON string: quotes, backslashes, "/"
// and control characters escaped, so no "</script>" can occur).
inline std::string Lit(std::string_view AText) {
  return ZQJsEscape(AText);
}

// The line break of script debugging ("" without it).
inline std::string Dbg() {
  return ZQIfDebug("\r\n");
}

}  // namespace zq::contextmenu_script
