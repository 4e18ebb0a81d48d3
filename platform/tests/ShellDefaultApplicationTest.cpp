// The default program for web pages, as the desktop's mimeapps.list names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell.h"
#include "platform/testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

struct Answer {
  HRESULT result;
  std::u16string association;
};

Answer Query(const char16_t* extension) {
  Answer answer{E_FAIL, u"stale"};
  answer.result = tw::QueryCurrentDefaultApplication(extension, answer.association);
  return answer;
}

TEST(ShellDefaultApplication, WebPagesOpenWithTheDesktopsDefaultForHtml) {
  const fs::path config = fs::path(std::getenv("HOME")) / "xdg-config";
  tw::testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string());
  const HRESULT none = HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  EXPECT_EQ(Query(u".html").result, none) << "no mimeapps.list";
  fs::create_directories(config);
  const struct {
    const char* list;
    const char16_t* query;
    HRESULT result;
    const char16_t* association;
  } cases[] = {
      {"[Default Applications]\ntext/html=firefox.desktop;chromium.desktop;\n", u".html", S_OK, u"firefox.desktop"},
      {"[Default Applications]\ntext/html=firefox.desktop\n", u".HTM", S_OK, u"firefox.desktop"},
      {"[Added Associations]\ntext/html=opera.desktop;\n[Default Applications]\r\n text/html = ;google-chrome.desktop;\r\n",
       u".html", S_OK, u"google-chrome.desktop"},
      {"[Added Associations]\ntext/html=opera.desktop;\n", u".html", none, u""},
      {"[Default Applications]\ntext/html=\nx-scheme-handler/http=firefox.desktop\n", u".html", none, u""},
      {"[Default Applications]\ntext/html=firefox.desktop\n", u".txt", none, u""},
  };
  for (const auto& c : cases) {
    std::ofstream(config / "mimeapps.list", std::ios::binary) << c.list;
    const Answer answer = Query(c.query);
    EXPECT_EQ(answer.result, c.result) << c.list;
    EXPECT_EQ(answer.association, c.association) << c.list;
  }
  EXPECT_EQ(Query(nullptr).result, none);
}

}  // namespace
