// The icons a metadata reply asks for: class by class in their order, only the states a service
// gives an address for, each with the stamp kept for it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "account/ServiceIcons.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The test writes one stamp to an ini file under its own root, parses a reply and passes it to
// CollectIconDownloads with the path of that ini. The list that comes back is compared entry by
// entry. The stamp has to be on disk before the collection, which takes the earlier ones from
// there.
TEST(VaultLinkServiceIcons, TheMetadataAsksForTheGivenStatesOfEachServiceWithTheirStamps) {
  tw::testing::ScopedPlatformRoot root;
  const std::u16string ini = tw::Utf8ToUtf16(root.path()) + u"/service_icons.ini";
  WriteServiceIconStamp(ini, u"drive", false, u"stamp of drive");
  std::u16string error;
  // The classes stand here in another order than in the expected list, so the order cannot come
  // from the reply. The save list also holds a service without addresses, a plain string and an
  // entry without a name; these and the readlater text add nothing.
  const ComPtr<IJSONValue> state = TJSONParser::ParseJSONText(uR"({
      "subscribe":[{"name":"feeds","icon_enable":"https://i/feeds.png"}],
      "save":[{"name":"drive","icon_disable":"https://i/drive_off.png"},{"name":"bare"},"not a service",{"icon_enable":"https://i/x"}],
      "share":[{"name":"x","icon_enable":"https://i/x.png","icon_disable":"https://i/x_off.png"}],
      "readlater":"not a list"})",
                                                                error);
  ASSERT_TRUE(state && state->IsObject()) << tw::Utf16ToUtf8(error);
  const TDownloadIconThreadDataList list = CollectIconDownloads(state->QueryObject().Get(), ini);
  struct Expected {
    std::u16string name;
    bool enabled;
    std::u16string url, stamp;
  };
  // Where a service gives both addresses, the enabled icon comes first.
  const std::vector<Expected> expected = {{u"x", true, u"https://i/x.png", u""},
                                          {u"x", false, u"https://i/x_off.png", u""},
                                          {u"drive", false, u"https://i/drive_off.png", u"stamp of drive"},
                                          {u"feeds", true, u"https://i/feeds.png", u""}};
  // The loop indexes expected by the length of list, so unequal sizes must end the test here.
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].ServiceName, expected[i].name) << i;
    EXPECT_EQ(list[i].Enabled, expected[i].enabled) << i;
    EXPECT_EQ(list[i].Url, expected[i].url) << i;
    EXPECT_EQ(list[i].LastModified, expected[i].stamp) << i;
  }
  EXPECT_EQ(GetServiceIconFileName(u"drive", false, true), u"ws_drive_Disable.png");
  EXPECT_EQ(GetServiceIconPath(nullptr, u"drive", true), u"") << "no settings folder, no icon file";
}

}  // namespace
