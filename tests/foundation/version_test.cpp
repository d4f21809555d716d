#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/jqcommon.h"
#include "foundation/zq_version.h"

using namespace zq;

namespace {

std::string ReadFile(const std::string& rel) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

std::string VersionFile() { return FirstLine(ReadFile("VERSION")); }

}  // namespace

// The one version number: the VERSION file. Everything that reports the
// library's version says the same.
TEST(Version, EveryReportEqualsTheVersionFile) {
  const std::string v = VersionFile();
  ASSERT_FALSE(v.empty()) << "VERSION is missing or empty";
  EXPECT_EQ(std::string(ZQ_VERSION_STRING), v);
  EXPECT_EQ(std::string(ZQLibraryVersion), v);
  EXPECT_EQ(ZQGetLibraryVersion(), v);
  // The web root's version file, which the start-up check compares.
  EXPECT_EQ(FirstLine(ReadFile("webroot/jq/ZQVersion.txt")), v);
  // Major and minor come from the same number.
  EXPECT_EQ(std::to_string(ZQ_VERSION_MAJOR) + "." + std::to_string(ZQ_VERSION_MINOR),
            v.substr(0, v.find('.', v.find('.') + 1)));
}

// The npm manifests carry no version of their own (there would be two
// numbers) and state the project's licence.
TEST(Version, PackageManifestsCarryNoOtherVersionAndTheLicence) {
  for (const char* f : {"webroot/package.json", "e2e/package.json"}) {
    const std::string text = ReadFile(f);
    ASSERT_FALSE(text.empty()) << f;
    EXPECT_EQ(text.find("\"version\""), std::string::npos) << f;
    EXPECT_NE(text.find("\"license\": \"MIT\""), std::string::npos) << f;
  }
}

// A release names its version in the changelog; the notices exist and say
// what they are for.
TEST(Version, NoticesShipWithTheRelease) {
  EXPECT_NE(ReadFile("CHANGELOG.md").find("## [" + VersionFile() + "]"), std::string::npos);
  EXPECT_NE(ReadFile("LICENSE").find("MIT License"), std::string::npos);
  EXPECT_NE(ReadFile("LICENSE").find("the zqjq authors"), std::string::npos);
  const std::string third = ReadFile("THIRD-PARTY.md");
  // Every npm package the web root serves is listed with its licence.
  const std::string manifest = ReadFile("webroot/thirdparty.txt");
  std::istringstream lines(manifest);
  std::string line;
  int packages = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string pkg = line.substr(0, line.find('/'));
    ++packages;
    EXPECT_NE(third.find("| " + pkg + " |"), std::string::npos) << pkg << " is served but not in THIRD-PARTY.md";
  }
  EXPECT_GT(packages, 10);
  for (const char* lib : {"Boost", "zlib", "libpng", "SQLite", "libpq", "GoogleTest"})
    EXPECT_NE(third.find(lib), std::string::npos) << lib;
}
