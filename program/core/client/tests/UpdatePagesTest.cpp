// The pages written for the outside updater from its templates: the checking and up-to-date
// pages, and the notice of the server's components newer than what is installed.
#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "UpdatePages.h"
#include "core_library/FileVersionInfo.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using namespace client_testing;
namespace fs = std::filesystem;

class UpdatePagesTest : public MainWindowTest {
 protected:
  UpdatePagesTest() {
    folderPath = fs::path(temp.path()) / "OmbrixUpdate";
    fs::create_directories(folderPath);
    for (const auto& entry : fs::directory_iterator(UPDATER_TEMPLATES_DIR)) fs::copy(entry.path(), folderPath / entry.path().filename());
    folder = tw::Utf8ToUtf16(folderPath.string() + "/");
    extensions = fs::path(temp.path()) / "extensions";
    fs::create_directories(extensions);
    directories->SetPath(u"user.setting.extensions", tw::Utf8ToUtf16(extensions.string() + "/").c_str());
    properties->SetValue(u"app.product.name", u"Tarnwick");
  }
  std::string Page() const { return FileText(folderPath / "OmbrixUpdate.html"); }

  tw::testing::ScopedTempDir temp;
  fs::path folderPath, extensions;
  std::u16string folder;
  client::UpdaterEventNames names{u"ready_name", u"Abort_ready_name"};
};

TEST_F(UpdatePagesTest, TheUpToDatePageShowsTheVersionAndItsTestNumber) {
  const struct {
    const char16_t* version;
    const char* shown;
    const char* test;
  } cases[] = {{u"1.2.3.4005", "1.2.3 (1.2.3.4005) Test 5", nullptr},
               {u"1.2.3.4000", "1.2.3 (1.2.3.4000) ", "Test"},
               {u"7", "7 (7) ", "Test"}};
  for (const auto& c : cases) {
    properties->SetValue(u"app.product.version", c.version);
    ASSERT_EQ(client::BuildStatusPage(false, folder, names), S_OK);
    const std::string page = Page();
    EXPECT_NE(page.find(c.shown), std::string::npos) << page;
    if (c.test) {
      EXPECT_EQ(page.find(std::string(c.shown) + c.test), std::string::npos) << page;
    }
    EXPECT_NE(page.find("name=\"readyEventName\" value=\"ready_name\""), std::string::npos);
    EXPECT_NE(page.find("name=\"appRestartCommand\" value=\"event:Client.Action.Restart\""), std::string::npos);
  }
  ASSERT_EQ(client::BuildStatusPage(true, folder, names), S_OK);
  EXPECT_NE(Page().find("class=\"connecting\""), std::string::npos);
}

constexpr char kList[] = R"(<components>
  <component><type>client</type><id>client</id><name>Tarnwick</name><version64>%CLIENT%</version64>
    <display-version>6.5</display-version><preview>http://p/one.png</preview><preview2></preview2></component>
  <component><type>plugin</type><id>plug</id><name>Plug</name><version64>999999999999999</version64></component>
  <component><type>info</type><id>news</id><name>News</name><version64>%INFO%</version64>
    <manifest>http://server/manifests/news.xml</manifest><preview>http://p/a.png</preview><preview2>http://p/b.png</preview2></component>
</components>)";

std::string List(std::uint64_t client, std::uint64_t info) {
  std::string list = kList;
  list.replace(list.find("%CLIENT%"), 8, std::to_string(client));
  list.replace(list.find("%INFO%"), 6, std::to_string(info));
  return list;
}

TEST_F(UpdatePagesTest, OnlyNewerClientAndInfoComponentsAreOffered) {
  const std::uint64_t installed = PackVersion(6, 5, 0, 0, 0);
  properties->SetValue(u"app.ver.code64", tw::WideFormat(u"%I64u", installed).c_str());
  properties->SetValue(u"app.product.version", u"6.5.0.0");
  std::ofstream(extensions / "news.xml") << "<manifest><version>1.0.0.1000</version></manifest>";
  const std::uint64_t newsInstalled = PackVersion(1, 0, 0, 1, 0);

  // Nothing newer: no page.
  std::string list = List(installed, newsInstalled);
  EXPECT_EQ(client::BuildUpdatePage(&list, folder, names), S_FALSE);
  EXPECT_FALSE(fs::exists(folderPath / "OmbrixUpdate.html"));

  list = List(PackVersion(6, 5, 1, 0, 3), newsInstalled);
  ASSERT_EQ(client::BuildUpdatePage(&list, folder, names), S_OK);
  std::string page = Page();
  EXPECT_NE(page.find("id=\"client\""), std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"http://p/one.png\">"), std::string::npos) << "the first preview stands in for an empty second";
  EXPECT_NE(page.find("class=\"version-style-s\">6.5</span> Test 3"), std::string::npos) << page;
  EXPECT_EQ(page.find("id=\"news\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"plug\""), std::string::npos) << "a plug-in is never offered";
  EXPECT_NE(page.find("name=\"closeEventName\" value=\"Abort_ready_name\""), std::string::npos);

  list = List(installed, PackVersion(1, 0, 0, 2, 0));
  ASSERT_EQ(client::BuildUpdatePage(&list, folder, names), S_OK);
  page = Page();
  EXPECT_NE(page.find("id=\"news\""), std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"http://p/b.png\">"), std::string::npos);
  EXPECT_NE(page.find("class=\"version-style-l\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"client\""), std::string::npos);

  const std::string broken = "<components><component>";
  EXPECT_EQ(client::BuildUpdatePage(&broken, folder, names), E_FAIL);
  EXPECT_EQ(client::BuildUpdatePage(nullptr, folder, names), E_INVALIDARG);
}

TEST(UpdatePageText, RunsOfBlankLinesAreShortenedInThreePasses) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\n\r\n\r\nb", "a\r\n\r\nb"},
      {"a\r\n\r\nb", "a\r\n\r\nb"},
      // Ten pairs: 10 -> 7 -> 5 -> 4 in the three passes.
      {"a\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nb", "a\r\n\r\n\r\n\r\nb"},
      {"a\n\n\n\nb", "a\n\n\n\nb"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(client::ShortenBlankLines(text), expected);
}

}  // namespace
