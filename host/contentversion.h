// The "?v=" of the client files the host links: a short hash of the file's
// bytes, so that a URL changes exactly when its file does (an npm upgrade of a
// plug-in reaches browsers that cached the old file for a year, and a release
// that leaves a file alone keeps it cached).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zq {

// The version of web root file `webPath` ("jq/jquery.min.js", "/css/x.css";
// relative to `contentPath`, the web root): 12 hex digits of a hash of its
// bytes. `fallback` when the file is not there or cannot be read, or the path
// leaves the web root. Computed once per file and kept while the file's size
// and modification time stay as they were, so a page pays one stat() a link.
std::string ZQContentVersion(std::string_view contentPath, std::string_view webPath,
                             std::string_view fallback);

// The number of files whose version is kept (at most kMaxContentVersions;
// the whole cache is dropped when it would grow past that).
inline constexpr size_t kMaxContentVersions = 4096;
size_t ZQContentVersionsKept();

}  // namespace zq
