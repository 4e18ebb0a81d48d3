// The settings files through the ClientProfile plug-in and the start's default settings: how
// values are read, what a save writes, and which profile is rebuilt or gets the Chromium engine.
#include "ClientTestSupport.h"
#include "Client.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzITranslatorService.h"

namespace {

using namespace client_testing;

using ClientProfileTest = ClientStartTest;

TEST_F(ClientProfileTest, ValuesLoseTheirOuterBlanksThenOneQuoteAtEachEnd) {
  auto profile = Plugin<YzIClientProfile>("ClientProfile");
  ASSERT_TRUE(profile);
  const fs::path file = setting_ / "test.ini";
  std::ofstream(file) << "[S]\r\nquoted=  \" a b \"  \r\nleft=\"open\r\nright=close\"\r\nplain=\tvalue\t\r\n";
  EXPECT_EQ(profile->HasSection(u"t"), S_FALSE);
  ASSERT_EQ(profile->LoadSection(u"t", Wide(file.string()).c_str()), S_OK);
  EXPECT_EQ(profile->HasSection(u"t"), S_OK);
  EXPECT_EQ(Setting(u"t.S-quoted"), " a b ");
  EXPECT_EQ(Setting(u"t.S-left"), "open");
  EXPECT_EQ(Setting(u"t.S-right"), "close");
  EXPECT_EQ(Setting(u"t.S-plain"), "value");
}

TEST_F(ClientProfileTest, ASaveWritesOnlyWhatDiffersFromTheDefaultsAndKeepsThePreviousFile) {
  auto profile = Plugin<YzIClientProfile>("ClientProfile");
  ASSERT_TRUE(profile);
  const fs::path file = setting_ / "test.ini";
  std::ofstream(file) << "[S]\r\nsame=\"1\"\r\n";
  ASSERT_EQ(profile->LoadSection(u"t", Wide(file.string()).c_str()), S_OK);
  properties_->SetValue2(u"t.S-same", u"1");
  // Everything equal to its defaults: a file without values, the previous one kept.
  ASSERT_EQ(profile->SaveSection(u"t", nullptr), S_OK);
  EXPECT_EQ(Contents(file).find("same"), std::string::npos) << Contents(file);
  EXPECT_NE(Contents(fs::path(file.string() + ".old")).find("same=\"1\""), std::string::npos);

  // A missing file falls back to the copy the last save left.
  fs::remove(file);
  properties_->RemoveValue(u"t.S-same");
  ASSERT_EQ(profile->LoadSection(u"t", Wide(file.string()).c_str()), S_OK);
  StringPtr same;
  EXPECT_EQ(properties_->GetValue1(u"t.S-same", same.Put()), S_OK);

  properties_->SetValue(u"t.S-lines", u"one\r\ntwo");
  properties_->SetValue(u"t.S-new", u" spaced ");
  properties_->SetValue(u"other.S-key", u"x");
  ASSERT_EQ(profile->SaveSection(u"t", nullptr), S_OK);
  const std::string saved = Contents(file);
  EXPECT_NE(saved.find("lines=\"onetwo\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("new=\" spaced \""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("other"), std::string::npos) << saved;
  EXPECT_EQ(profile->SaveSection(u"never-loaded", nullptr), E_INVALIDARG);
}

TEST_F(ClientProfileTest, AProfileFromBeforeThreeFiveTakesTheChromiumEngineAsItsDefault) {
  const struct {
    unsigned long long stored;  // client.General-ClientVersion64; 0 for none
    const char* engine;
  } cases[] = {
      {PackVersion(3, 0, 0, 0, 0), "{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}"},
      {PackVersion(3, 4, 99, 9, 9), "{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}"},
      {0, "{7522A327-26B5-4034-B065-B941EC37B171}"},
      {PackVersion(3, 5, 0, 0, 0), "{7522A327-26B5-4034-B065-B941EC37B171}"},
  };
  // The installation's override makes the Trident engine the default; the profile is built
  // before, as a build lays the override file out anew.
  ASSERT_EQ(Client()->ExpandProfile(true), S_OK);
  fs::create_directories(setting_ / "override");
  std::ofstream(setting_ / "override" / "default_setting.ini")
      << "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n";
  for (const auto& c : cases) {
    std::ofstream ini(setting_ / "user.ini");
    ini << "[General]\r\nAgreeVersion64=\"" << kRunningVersion << "\"\r\n";
    if (c.stored) ini << "ClientVersion64=\"" << c.stored << "\"\r\n";
    ini.close();
    ComPtr<YzIClient> client = Client();
    ASSERT_TRUE(client);
    ASSERT_EQ(client->Initialize(0), S_OK);
    client->Finalize();
    StringPtr engine;
    const bool found = properties_->GetValue2(u"client.ClientSetting-DefaultBrowserGuid", engine.Put()) == S_OK;
    EXPECT_EQ(found ? Text(engine.Get()) : std::string("<none>"), c.engine) << c.stored;
    client.Reset();
    RestartCore();
  }
}

TEST_F(ClientProfileTest, AnUnchangedProfileIsNotRebuiltButAChangedLanguageIs) {
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->ExpandProfile(false), S_OK);
  EXPECT_EQ(Setting(u"app.status.expanded"), "true");
  ASSERT_EQ(client->ExpandProfile(false), S_OK);
  EXPECT_EQ(Setting(u"app.status.expanded"), "false");

  // Another interface language asks for the profile built for it.
  auto translator = Service<YzITranslatorService>("TranslatorService");
  ASSERT_TRUE(translator);
  StringPtr current;
  translator->GetCurrentLanguage(current.Put());
  ASSERT_EQ(translator->SetCurrentLanguage(Text(current.Get()) == "1033" ? u"1041" : u"1033"), S_OK);
  client->ExpandProfile(false);
  EXPECT_EQ(Setting(u"app.status.expanded"), "true");
}

TEST_F(ClientProfileTest, TheUiLanguageIsTheUsersChoiceElseTheLocalesAndItsTextsComeWithTheProfile) {
  const std::pair<const char16_t*, const char16_t*> settings[] = {
      {u"japanese", u"1041"}, {u"English", u"1033"}, {u"simplified_chinese", u"2052"}, {u"1031", u"1031"},
      {u"(auto)", u""},       {u"", u""},           {u"klingon", u""},              {u"70000", u""},
      {u"12a", u""}};
  for (const auto& [value, language] : settings)
    EXPECT_EQ(client::LanguageOfSetting(value), language) << Narrow(value);

  auto translator = Service<YzITranslatorService>("TranslatorService");
  ASSERT_TRUE(translator);
  auto current = [&] {
    StringPtr language;
    translator->GetCurrentLanguage(language.Put());
    return Text(language.Get());
  };
  // The tests run with a Japanese locale; nothing chosen, the locale decides.
  client::SelectUiLanguage();
  EXPECT_EQ(current(), "1041");

  // The user's choice wins; a language without a table of its own reads English.
  WriteUserIni("Language=english\r\n");
  client::SelectUiLanguage();
  EXPECT_EQ(current(), "1033");
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->ExpandProfile(false), S_OK);
  ASSERT_EQ(client::LoadTranslator(u"1033"), S_OK);
  EXPECT_EQ(std::u16string(TranslateText(u"新しいタブ", "test", 0)), u"New tab");
  EXPECT_EQ(std::u16string(TranslateText(u"ツールバーのカスタマイズ", "test", 0)), u"Customize toolbar");
  WriteUserIni("Language=1031\r\n");
  client::SelectUiLanguage();
  EXPECT_EQ(current(), "1033");

  // Back to Japanese: the profile is built again with the Japanese table, which has the texts
  // as they are written.
  WriteUserIni("Language=japanese\r\n");
  client::SelectUiLanguage();
  EXPECT_EQ(current(), "1041");
  ASSERT_EQ(client->ExpandProfile(false), S_OK);
  EXPECT_EQ(Setting(u"app.status.expanded"), "true");
  ASSERT_EQ(client::LoadTranslator(u"1041"), S_OK);
  EXPECT_EQ(std::u16string(TranslateText(u"新しいタブ", "test", 0)), u"新しいタブ");
}

}  // namespace
