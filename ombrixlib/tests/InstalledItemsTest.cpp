// The installed extensions as the host lists them (the three managers over the installed
// descriptions and the built-in skins and styles), the update workers against the extension
// site, marking for removal, the first start's check, the change of style and the installer's
// dialogs answered by script.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "ExtensionSiteSupport.h"
#include "FakeClient.h"
#include "InstallerTestSupport.h"
#include "installer/InstallerDialogs.h"
#include "installer/PendingChanges.h"
#include "installer/StyleRegistration.h"
#include "installer/YSiDescription.h"
#include "ombrixlib/YSmartInstallerManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using namespace ombrixlib_test;

// Makes the parent folders first, since WriteBytes cannot, so a test may name a path several
// folders deep.
void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  WriteBytes(path, bytes);
}

// Takes over a text that a getter allocated: the value is copied out before YyxFree releases the
// buffer, so the pointer must not be used afterwards. Null becomes an empty string.
std::u16string Taken(WCHAR* text) {
  std::u16string value = text ? text : u"";
  YyxFree(text);
  return value;
}

std::u16string NameOf(YSmartInstallerItemBase* item) {
  WCHAR* text = nullptr;
  item->GetName(&text);
  return Taken(text);
}

// Keeps the manager's index order, so a comparison with an expected vector checks the sorting as
// well as the contents.
std::vector<std::u16string> Names(YSmartInstallerManager* manager) {
  std::vector<std::u16string> names;
  for (unsigned i = 0; i < manager->GetCount(); ++i) names.push_back(NameOf(manager->GetItem(i)));
  return names;
}

// The status bar texts the update worker shows, in order.
class StatusClient : public FakeClient {
 public:
  // Locked because the update worker may report from its own thread while the test thread reads. A
  // null text is recorded as an empty one.
  void SetStatusText(const WCHAR* text) override {
    std::lock_guard<std::mutex> guard(lock);
    texts.emplace_back(text ? text : u"");
  }
  // Returns a copy made under the lock, so the caller can compare it without holding anything.
  std::vector<std::u16string> Texts() {
    std::lock_guard<std::mutex> guard(lock);
    return texts;
  }
  std::mutex lock;
  std::vector<std::u16string> texts;
};

// A worker's one call, waited for.
struct Outcome {
  // A promise can be set once and hands out its future once, so an Outcome serves one started call
  // and one Wait().
  std::promise<bool> done;
  // The data pointer is the address of the Outcome given when the worker was started. That Outcome
  // has to stay alive until the worker has called back, which is why tests wait before leaving its
  // scope.
  static void Callback(void* data, YSmartInstallerItemBase*, bool ok) { static_cast<Outcome*>(data)->done.set_value(ok); }
  bool Wait() {
    auto future = done.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
  }
};

class InstalledItemsTest : public ::testing::Test {
 protected:
  // The sandbox comes first because the key and the site are built in its root. YyxInit runs in
  // the body, when client_ is already constructed and its address can be handed over.
  InstalledItemsTest() : key_(sandbox_.root()), site_(sandbox_.root()) { YyxInit(&client_, nullptr); }
  // The managers are finalized before the library is terminated, and both happen before the
  // members go, so the client and the sandbox's folders still exist during shutdown.
  ~InstalledItemsTest() override {
    YSmartInstallerManager::SmartInstallerFinalize();
    YyxTerminate();
  }

  std::string Prefix() const { return tw::Utf16ToUtf8(site_.Prefix()); }
  // The extra text goes last. Plain keys such as "ToolBarButtonHeight=24" therefore still belong
  // to [Property], while a text starting with "[AddStyle]" opens a section of its own; keys meant
  // for [Property] have to precede such a section.
  std::string Description(const std::string& kind, const std::string& name, int version, const std::string& extra = "") {
    return "[Property]\nProductKind=" + kind + "\nProductName=" + name + "\nVersion=" + std::to_string(version) +
           "\nSpec=100\nSiUri=" + Prefix() + "plugins/" + name + ".si\nSarUri=" + Prefix() + "plugins/" + name +
           ".sar\n" + extra;
  }
  // The same description at the format level before the current one: its level is the one
  // line of it that reads "=100".
  static std::string AtOlderFormatLevel(std::string text) {
    // Replaces the first match, so "Spec=100" becomes "Spec=99". Version stands before Spec in the
    // description, so a version of 100 would be changed in its place; callers pass other versions.
    const std::size_t at = text.find("=100\n");
    if (at != std::string::npos) text.replace(at, 5, "=99\n");
    return text;
  }
  // An installed description, as a pass leaves it.
  void Installed(const char* kind, const std::string& file, const std::string& text) {
    // Call this before the manager is first asked for its list: the list is loaded once and does
    // not pick up later files until it is cleared.
    Put(sandbox_.information(kind) / file, text);
  }
  // The site's newer package of the plug-in "Sample", signed.
  void PublishSample(int version, const std::string& extra = "") {
    // The same description and members go into the served files and into the manifest's hashes, so
    // the signature matches. The archive and its signature are served below "unicode/", although
    // SarUri names the folder above it.
    const std::string description = Description("Plugin", "Sample", version, extra);
    const std::vector<std::string> members{"sample module"};
    site_.Serve("/plugins/Sample.si", description);
    site_.Serve("/plugins/unicode/Sample.sar", MakeSarArchive(members));
    site_.Serve("/plugins/unicode/Sample.sar.sig", key_.Manifest(description, members));
  }
  // Looks the item up again on each call and takes index 0, so it suits tests where Sample is the
  // first plug-in listed. Null means the list is empty.
  YSmartInstallerItemBase* Sample() {
    YSmartInstallerManager* plugins = YSmartInstallerManager::GetPluginManager();
    return plugins->GetCount() ? plugins->GetItem(0) : nullptr;
  }

  // Declaration order matters: the key and the site use the sandbox's root, so the sandbox must be
  // built before them and destroyed after them.
  InstallerSandbox sandbox_;
  TestPackageKey key_;
  ExtensionSite site_;
  StatusClient client_;
};

TEST_F(InstalledItemsTest, ManagersListTheInstalledDescriptionsAndTheBuiltInSkinsAndStyles) {
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 3, "Author=Someone\n[AddStyle]\n00000=Toolbar/S\n"));
  Installed("skins", "Blue.si", Description("Skin", "Blue", 1, "ToolBarButtonHeight=24\nToolBarButtonWidth=30\n"));
  // Blue has both a description and a skin file and must still be listed once. The folder without
  // skin.ini, made next, must not appear at all.
  for (const char* skin : {"Blue", "default", "Green"}) Put(sandbox_.setting() / "skins" / skin / "skin.ini", "");
  fs::create_directories(sandbox_.setting() / "skins" / "NoSkinFile");
  // Together with the sandbox's own tarnwick.ini there are five style files but two expected
  // names: safe.ini and default.ini are left out, and the two tarnwick files, differing in letter
  // case, count as one style.
  Put(sandbox_.setting() / "styles" / "safe.ini", "[General]\nName=Safe\n");
  Put(sandbox_.setting() / "styles" / "default.ini", "");
  Put(sandbox_.setting() / "styles" / "named.ini", "[General]\nName=Fancy\n");
  Put(sandbox_.setting() / "styles" / "TARNWICK.ini", "[General]\nName=\n");  // the same style by its name

  YSmartInstallerManager* plugins = YSmartInstallerManager::GetPluginManager();
  ASSERT_EQ(Names(plugins), std::vector<std::u16string>{u"Sample"});
  auto* plugin = static_cast<YPluginItem*>(plugins->GetItem(0));
  EXPECT_EQ(plugin->GetVersion(), 3);
  EXPECT_EQ(plugin->GetFormatLevel(), 100);
  WCHAR* text = nullptr;
  plugin->GetAuthor(&text);
  EXPECT_EQ(Taken(text), u"Someone");
  EXPECT_EQ(plugin->GetAddStyleCount(), 1u);
  EXPECT_TRUE(plugin->IsEnabled());
  EXPECT_FALSE(plugin->IsChanged());

  YSmartInstallerManager* skins = YSmartInstallerManager::GetSkinManager();
  EXPECT_EQ(Names(skins), (std::vector<std::u16string>{u"default", u"Blue", u"Green"})) << "default first";
  EXPECT_EQ(static_cast<YSkinItem*>(skins->GetItem(1))->GetToolBarButtonHeight(), 24);
  EXPECT_EQ(static_cast<YSkinItem*>(skins->GetItem(1))->GetToolBarButtonWidth(), 30);
  EXPECT_EQ(skins->GetItem(0)->GetVersion(), 0) << "a built-in skin has no description";

  YSmartInstallerManager* styles = YSmartInstallerManager::GetStyleManager();
  EXPECT_EQ(Names(styles), (std::vector<std::u16string>{u"TARNWICK", u"Fancy"}));

  EXPECT_EQ(YSmartInstallerManager::GetPluginManager()->GetCount(), 1u) << "loaded once";
  // Clearing empties the list without reloading it: the NotInit getter shows 0, and the ordinary
  // getter then reads the descriptions again and shows 1.
  plugins->Clear();
  EXPECT_EQ(YSmartInstallerManager::GetPluginManagerNotInit()->GetCount(), 0u);
  EXPECT_EQ(YSmartInstallerManager::GetPluginManager()->GetCount(), 1u);
}

TEST_F(InstalledItemsTest, UpdateCheckTellsWhetherANewerVersionThisClientRunsIsThere) {
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 1));
  struct Case {
    int version;
    std::string extra;
    bool served;
    bool ok;
    int status;
    int result;
  };
  // Version 1 is installed. Status 2 goes with a check that got its answer, 3 with one that
  // failed; result 1 means an update is offered, 2 that none is, and 0 that nothing was learned.
  const Case cases[] = {
      {2, "", true, true, 2, 1},
      {1, "", true, true, 2, 2},
      {2, "TarnwickVersion=999999999\n", true, true, 2, 2},  // newer, but for a later client
      {2, "", false, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    if (c.served) {
      site_.Serve("/plugins/Sample.si", Description("Plugin", "Sample", c.version, c.extra));
    } else {
      // The rounds before this one left a description on the site, so it has to be taken away for
      // the check to fail.
      site_.Drop("/plugins/Sample.si");
    }
    Outcome outcome;
    ASSERT_TRUE(Sample()->StartUpdateCheck(&outcome, &Outcome::Callback));
    EXPECT_EQ(outcome.Wait(), c.ok);
    EXPECT_EQ(Sample()->GetStatus(), c.status);
    EXPECT_EQ(Sample()->GetUpdateCheckResult(), c.result);
  }
}

TEST_F(InstalledItemsTest, OneWorkerAtATimeAndNoneWithoutADescription) {
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 1));
  Put(sandbox_.setting() / "skins" / "default" / "skin.ini", "");
  site_.Serve("/plugins/Sample.si", Description("Plugin", "Sample", 2));
  // Holding the answer keeps the check running, so status 1 and the refused update below do not
  // depend on timing.
  site_.Hold("/plugins/Sample.si");
  Outcome check;
  ASSERT_TRUE(Sample()->StartUpdateCheck(&check, &Outcome::Callback));
  EXPECT_EQ(Sample()->GetStatus(), 1);
  Outcome update;
  EXPECT_FALSE(Sample()->StartUpdate(&update, &Outcome::Callback)) << "the check has not called back";
  site_.Release();
  EXPECT_TRUE(check.Wait());
  // The default skin has a skin.ini but no description, so there is no address to ask: the start
  // is refused and the status stays 0.
  YSmartInstallerItemBase* skin = YSmartInstallerManager::GetSkinManager()->GetItem(0);
  EXPECT_FALSE(skin->StartUpdateCheck(&update, &Outcome::Callback));
  EXPECT_EQ(skin->GetStatus(), 0);
}

TEST_F(InstalledItemsTest, UpdateFetchesTheSignedNewerPackageForTheNextStartAndShowsItsSteps) {
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 1));
  PublishSample(2);
  Outcome outcome;
  ASSERT_TRUE(Sample()->StartUpdate(&outcome, &Outcome::Callback));
  EXPECT_TRUE(outcome.Wait());
  EXPECT_EQ(Sample()->GetStatus(), 2);
  EXPECT_TRUE(Sample()->IsChanged());
  EXPECT_TRUE(Sample()->IsNewlyInstalled());
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "Sample.si"));
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "Sample.sar"));
  EXPECT_TRUE(fs::exists(sandbox_.runonce("") / "UserSettingFolder.txt"));
  // The expected texts are built from the same localized choice the worker's language setting
  // gives, so the test holds in either language. The closing empty text clears the status bar.
  const std::u16string base = SelectLocalizedText(u"Updating", u"更新中").c_str();
  const std::vector<std::u16string> steps{base + u"... 0%", base + u"... 40%", base + u"... 60%", base + u"... 100%", u""};
  EXPECT_EQ(client_.Texts(), steps);
}

TEST_F(InstalledItemsTest, UpdateOfNothingNewerOrOfATamperedPackageLeavesNothingPending) {
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 2));
  PublishSample(2);
  Outcome same;
  ASSERT_TRUE(Sample()->StartUpdate(&same, &Outcome::Callback));
  // Version 2 is offered and 2 is installed. Unlike a check, which succeeds with "nothing newer",
  // an update that finds nothing to fetch counts as failed, with status 3.
  EXPECT_FALSE(same.Wait());
  EXPECT_EQ(Sample()->GetStatus(), 3);
  PublishSample(3);
  // Replaces the archive after signing: the manifest still carries the hash of "sample module", so
  // the changed member does not match it.
  site_.Serve("/plugins/unicode/Sample.sar", MakeSarArchive({"changed module"}));
  Outcome tampered;
  ASSERT_TRUE(Sample()->StartUpdate(&tampered, &Outcome::Callback)) << "the last worker has called back";
  EXPECT_FALSE(tampered.Wait());
  EXPECT_EQ(Sample()->GetStatus(), 3);
  EXPECT_FALSE(Sample()->IsChanged());
  EXPECT_TRUE(fs::is_empty(sandbox_.runonce("plugins")));
}

TEST_F(InstalledItemsTest, ReservedRemovalMovesTheDescriptionAndAnswersFalse) {
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 1));
  Installed("plugins", "Gone.si", Description("Plugin", "Gone", 1));
  YSmartInstallerManager* plugins = YSmartInstallerManager::GetPluginManager();
  ASSERT_EQ(Names(plugins), (std::vector<std::u16string>{u"Gone", u"Sample"}));
  // The return value is false even though the removal is reserved, so success has to be read from
  // IsUninstallReserved() and the moved file.
  EXPECT_FALSE(plugins->GetItem(1)->ReserveUninstall());
  EXPECT_TRUE(plugins->GetItem(1)->IsUninstallReserved());
  EXPECT_TRUE(plugins->GetItem(1)->IsChanged());
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "uninstall_Sample.si"));
  EXPECT_FALSE(fs::exists(sandbox_.information("plugins") / "Sample.si"));
  EXPECT_TRUE(fs::exists(sandbox_.runonce("") / "UserSettingFolder.txt"));
  // A description that is no longer there cannot be moved: no removal is claimed for it.
  fs::remove(sandbox_.information("plugins") / "Gone.si");
  EXPECT_FALSE(plugins->GetItem(0)->ReserveUninstall());
  EXPECT_FALSE(plugins->GetItem(0)->IsUninstallReserved());
  EXPECT_FALSE(plugins->GetItem(0)->IsChanged());
}

TEST_F(InstalledItemsTest, FirstStartMarksPlugInsOfAnOlderInterfaceForRemoval) {
  // Old and Kept are both at level 99 and Current is at 100; Kept differs from Old in being
  // pre-installed, so the three separate the two conditions.
  Installed("plugins", "Old.si", AtOlderFormatLevel(Description("Plugin", "Old", 1)));
  Installed("plugins", "Kept.si", AtOlderFormatLevel(Description("Plugin", "Kept", 1, "PreInstall=True\n")));
  Installed("plugins", "Current.si", Description("Plugin", "Current", 1));
  YSmartInstallerManager::CheckInitialStartup();
  EXPECT_FALSE(fs::exists(sandbox_.runonce("plugins") / "uninstall_Old.si")) << "no marker, no check";

  // The marker is an empty file: its presence is what turns the check on.
  Put(sandbox_.runonce("") / "initial_startup", "");
  YSmartInstallerManager::CheckInitialStartup();
  EXPECT_TRUE(fs::exists(sandbox_.runonce("plugins") / "uninstall_Old.si"));
  EXPECT_FALSE(fs::exists(sandbox_.runonce("plugins") / "uninstall_Kept.si")) << "pre-installed";
  EXPECT_FALSE(fs::exists(sandbox_.runonce("plugins") / "uninstall_Current.si"));
  const std::string bytes = ReadBytes(fs::path(tw::Utf16ToUtf8(TemporaryLogPath())));
  // The log holds UTF-16 text, so its bytes are viewed as two-byte units before searching.
  const std::u16string log(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  EXPECT_NE(log.find(u"Old"), std::u16string::npos);
  EXPECT_EQ(log.find(u"Kept"), std::u16string::npos);
  EXPECT_EQ(YSmartInstallerManager::GetPluginManagerNotInit()->GetCount(), 0u) << "the check's list is let go";
}

TEST_F(InstalledItemsTest, ADownloadedExtensionIsListedAsNewlyInstalled) {
  PublishSample(3);
  const std::u16string address = site_.Prefix() + u"plugins/Sample.si";
  {
    // The answers are given in the order the windows come: first the question, then the progress
    // window.
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(1104);  // "&Install"
    boxes.LeaveOpen();  // the progress window ends with its task
    ASSERT_TRUE(YSmartInstallerManager::Download(address.c_str(), kPermissionTrusted));
  }
  ASSERT_NE(Sample(), nullptr);
  EXPECT_EQ(NameOf(Sample()), u"Sample");
  EXPECT_TRUE(Sample()->IsNewlyInstalled());
  EXPECT_TRUE(Sample()->IsChanged());
  EXPECT_EQ(Sample()->GetVersion(), 3);
}

TEST_F(InstalledItemsTest, ChangingTheStyleGivesItsOwnListWithTheEnabledPlugInsEntries) {
  // Sample's entry should join the new toolbar list, while the entry of the pre-installed Builtin
  // should not.
  Installed("plugins", "Sample.si", Description("Plugin", "Sample", 1, "[AddStyle]\n00000=Toolbar/SampleBar\n"));
  Installed("plugins", "Builtin.si", Description("Plugin", "Builtin", 1, "PreInstall=True\n[AddStyle]\n00000=Toolbar/Own\n"));
  Put(sandbox_.setting() / "styles" / "compact.ini", "[Toolbar]\nToolbar1=X\n");
  Put(sandbox_.pluginsIni(), "[Toolbar]\nToolbar1=A\nToolbar2=SampleBar\n");
  // Taken before any change, to show that the two calls which must do nothing leave the
  // preferences byte for byte as they were.
  const std::string prefs = ReadBytes(sandbox_.setting() / "profile" / "prefs.ini");

  YSmartInstallerManager::ChangeStyle(u"tarnwick");  // the current one
  YSmartInstallerManager::ChangeStyle(u"missing");   // no file of its own
  EXPECT_EQ(ReadBytes(sandbox_.setting() / "profile" / "prefs.ini"), prefs);
  EXPECT_FALSE(fs::exists(sandbox_.setting() / "plugins.ini.old"));

  YSmartInstallerManager::ChangeStyle(u"compact");
  EXPECT_EQ(ReadBytes(sandbox_.setting() / "plugins.ini.old"), "[Toolbar]\nToolbar1=A\nToolbar2=SampleBar\n");
  // X comes from compact.ini and SampleBar from the plug-in. A was in the old list alone, so it is
  // gone, and remains in plugins.ini.old.
  EXPECT_EQ(ReadStyleList(Wide(sandbox_.pluginsIni()), u"Toolbar"), (std::vector<std::u16string>{u"X", u"SampleBar"}));
  EXPECT_EQ(CurrentStyleName(), u"compact");
}

TEST_F(InstalledItemsTest, InstallerDialogsAnswerAsTheUserChose) {
  YSiDescription skin;
  skin.kind = kSiSkin;
  // A fresh ScriptedBoxes in each round makes the count of shown boxes cover that round's dialog
  // alone.
  for (const auto& [button, restart] : {std::pair{1018, true}, std::pair{IDCANCEL, false}}) {
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(button);
    EXPECT_EQ(installer::RunRestartDialog(nullptr, skin, u"Tarnwick"), restart) << button;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Tarnwick");
  }
  tw::testing::ScriptedBoxes none;
  EXPECT_TRUE(installer::WaitForOtherInstances(nullptr)) << "alone: no waiting";
  EXPECT_TRUE(none.shown().empty());
}

TEST_F(InstalledItemsTest, TheLogOfTheLastPassIsShownOnceAndKept) {
  const std::u16string line = u"Install Sample Failed.\r\n";
  // The raw UTF-16 bytes without a terminator, two for each unit, as the log file holds them.
  const std::string bytes(reinterpret_cast<const char*>(line.data()), line.size() * 2);
  const fs::path temporary(tw::Utf16ToUtf8(TemporaryLogPath()));
  const fs::path kept = temporary.parent_path() / "SmartInstaller.log";
  Put(kept, "earlier");
  Put(temporary, bytes);
  std::u16string shown;
  {
    tw::testing::ScriptedBoxes boxes;
    // Reads the text while the dialog is open, then posts OK instead of sending it, so the dialog
    // closes after this handler has returned.
    boxes.Do([&](const tw::ModalBoxInfo& info) {
      WCHAR text[256] = {};
      GetDlgItemTextW(info.box, 1002, text, 256);
      shown = text;
      PostMessageW(info.box, WM_COMMAND, IDOK, 0);
    });
    YSmartInstallerManager::ShowInstallLogDialog();
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  EXPECT_EQ(shown, line);
  // The new log is appended to the kept one as bytes, so the earlier content stays in front
  // unchanged.
  EXPECT_EQ(ReadBytes(kept), "earlier" + bytes);
  EXPECT_FALSE(fs::exists(temporary));
  tw::testing::ScriptedBoxes none;
  YSmartInstallerManager::ShowInstallLogDialog();
  EXPECT_TRUE(none.shown().empty()) << "no log, no dialog";
}

}  // namespace
