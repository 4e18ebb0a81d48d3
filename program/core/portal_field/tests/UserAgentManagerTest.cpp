#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PortalFieldTestSupport.h"
#include "TranslatorService.h"
#include "UserAgentManager.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using portal_field::UserAgentManager;

class UserAgentManagerTest : public ::testing::Test {
 protected:
  UserAgentManagerTest() {
    fs::create_directories(User());
    fs::create_directories(Shipped());
    fields.model.directories.paths[u"user.setting.override"] = tw::Utf8ToUtf16(User().string());
    fields.model.directories.paths[u"rc.langs"] = tw::Utf8ToUtf16(Shipped().string());
    fields.model.core.Add("TranslatorService", ComPtr<YzITranslatorService>(translator.Get()).Detach());
  }
  ~UserAgentManagerTest() override {
    if (made_) fields.model.events->RemoveEventListener(u"Client.Visible", static_cast<YzIEventListener*>(made_.Get()));
  }
  fs::path User() const { return fs::path(temp.path()) / "user"; }
  fs::path Shipped() const { return fs::path(temp.path()) / "langs"; }
  static void Write(const fs::path& path, const std::string& entries) {
    std::ofstream(path, std::ios::binary) << "{\"UserAgent\": [" << entries << "]}";
  }
  ComPtr<UserAgentManager> Make() {
    made_ = UserAgentManager::Make();
    return made_;
  }
  // The entries as "id|name|user-agent|embed", in list order.
  static std::vector<std::string> Entries(UserAgentManager* agents) {
    ComPtr<YzIArray> list;
    EXPECT_EQ(agents->GetUserAgents(list.Put()), S_OK);
    std::vector<std::string> rows;
    VisitArray(list.Get(), [&](IUnknown* item) {
      auto texts = portal_field_testing::TextsOf(UnknownPtr(item).As<YzIStringDictionary>().Get());
      rows.push_back(tw::Utf16ToUtf8(texts[u"id"] + u"|" + texts[u"name"] + u"|" + texts[u"user-agent"] + u"|" +
                                     texts[u"embed"]));
    });
    return rows;
  }

  tw::testing::ScopedTempDir temp;
  portal_field_testing::FieldModel fields;
  ComPtr<TranslatorService> translator = TranslatorService::Create();
  ComPtr<UserAgentManager> made_;
};

constexpr const char* kShipped =
    "{\"id\": \"a\", \"name\": \"Shipped A\", \"user-agent\": \"UA-A\", \"embed\": \"true\"},"
    "{\"id\": \"\", \"name\": \"\", \"user-agent\": \"\", \"embed\": \"true\"},"
    "{\"id\": \"b\", \"name\": \"Shipped B\", \"user-agent\": \"UA-B\", \"embed\": \"true\"}";

TEST_F(UserAgentManagerTest, WithoutAUserFileTheShippedEntriesComeInTheirOrderWithSeparators) {
  Write(Shipped() / "1041_UserAgent.json", kShipped);
  EXPECT_EQ(Entries(Make().Get()),
            (std::vector<std::string>{"a|Shipped A|UA-A|true", "|||true", "b|Shipped B|UA-B|true"}));
}

TEST_F(UserAgentManagerTest, ShippedEntriesWinForTheirIdsAndAreAppendedAgainAfterARemoval) {
  Write(Shipped() / "1041_UserAgent.json", kShipped);
  Write(User() / "1041_UserAgent.json",
        "{\"id\": \"mine\", \"name\": \"Mine\", \"user-agent\": \"UA-M\", \"embed\": \"false\"},"
        "{\"id\": \"a\", \"name\": \"Renamed\", \"user-agent\": \"old\", \"embed\": \"true\"}");
  auto agents = Make();
  EXPECT_EQ(Entries(agents.Get()), (std::vector<std::string>{"mine|Mine|UA-M|false", "a|Shipped A|UA-A|true",
                                                             "b|Shipped B|UA-B|true"}));
  EXPECT_EQ(agents->RemoveUserAgent(u"b"), S_OK);
  EXPECT_EQ(agents->Load(), S_OK);
  EXPECT_EQ(Entries(agents.Get()).back(), "b|Shipped B|UA-B|true");
}

TEST_F(UserAgentManagerTest, ChangesAreWrittenToTheUsersFileOfTheLanguage) {
  translator->SetCurrentLanguage(u"1033");
  Write(Shipped() / "1033_UserAgent.json", kShipped);
  auto agents = Make();
  StringPtr id;
  ASSERT_EQ(agents->AddUserAgent(u"Added", u"UA-N", id.Put()), S_OK);
  const std::u16string added = tab::TextOf(id.Get());
  EXPECT_EQ(added.size(), 38u) << "a GUID with braces";
  // A second manager reads what the first one wrote, the shipped entries included.
  auto again = UserAgentManager::Make();
  EXPECT_EQ(Entries(again.Get()).size(), 4u);
  ASSERT_EQ(agents->EditUserAgent(added.c_str(), u"Edited", u"UA-E"), S_OK);
  ComPtr<YzIStringDictionary> entry;
  ASSERT_EQ(UserAgentManager::Make()->GetUserAgent(added.c_str(), entry.Put()), S_OK);
  auto texts = portal_field_testing::TextsOf(entry.Get());
  EXPECT_EQ(texts[u"name"], u"Edited");
  EXPECT_EQ(texts[u"user-agent"], u"UA-E");
  EXPECT_EQ(texts[u"embed"], u"false");
  EXPECT_FALSE(fs::exists(User() / "1041_UserAgent.json"));
}

TEST_F(UserAgentManagerTest, UnknownIdsAndMissingArgumentsAreRefused) {
  auto agents = Make();
  ComPtr<YzIStringDictionary> entry;
  StringPtr id;
  EXPECT_EQ(agents->GetUserAgent(u"none", entry.Put()), E_FAIL);
  EXPECT_EQ(agents->GetUserAgent(nullptr, entry.Put()), E_INVALIDARG);
  EXPECT_EQ(agents->GetUserAgent(u"none", nullptr), E_POINTER);
  EXPECT_EQ(agents->RemoveUserAgent(u"none"), E_FAIL);
  EXPECT_EQ(agents->EditUserAgent(u"none", u"n", u"u"), E_FAIL);
  EXPECT_EQ(agents->EditUserAgent(u"none", nullptr, u"u"), E_INVALIDARG);
  EXPECT_EQ(agents->AddUserAgent(u"n", nullptr, id.Put()), E_INVALIDARG);
  EXPECT_EQ(agents->AddUserAgent(u"n", u"u", nullptr), E_POINTER);
}

}  // namespace
