// The session's label: what per-session folders and URLs carry in place of
// the session's ID, which is the cookie's secret.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/testing.h"

namespace zq {
namespace {

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

TEST(SessionLabel, RandomAndUnrelatedToTheSecrets) {
  hosttest::THostFixture host(PlainForm);
  const TIWApplication& s = host.Session();
  EXPECT_EQ(s.Label().size(), 24u);
  EXPECT_EQ(s.Label().find_first_not_of("0123456789abcdef"), std::string::npos);
  // neither the cookie's value nor the token, nor a part of either
  EXPECT_NE(s.Label(), host.Cookie());
  EXPECT_EQ(host.Cookie().find(s.Label().substr(0, 8)), std::string::npos);
  EXPECT_EQ(s.Token().find(s.Label().substr(0, 8)), std::string::npos);
  EXPECT_EQ(s.Label().find(host.Cookie().substr(0, 8)), std::string::npos);
  // every session its own; a session keeps its label
  const std::string first = s.Label();
  std::set<std::string> labels{first};
  for (int i = 0; i < 50; ++i) {
    auto other = host.Controller().NewSession();
    EXPECT_TRUE(labels.insert(other->Label()).second);
    host.Controller().EndSession(other->AppID());
  }
  host.Get("/");
  EXPECT_EQ(host.Session().Label(), first);
  // the page sent to the browser does not carry the cookie's value
  EXPECT_EQ(host.FirstPage().Body().find(host.Cookie()), std::string::npos);
}

}  // namespace
}  // namespace zq
