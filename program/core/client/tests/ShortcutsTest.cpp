// The task-bar pins of the program: found by their target and marked at start with the
// process's AppUserModelID, and only those of the program.
#include "ClientTestSupport.h"
#include "core_library/FileProperties.h"
#include "core_library/ShellHelpers.h"
#include "core_library/YzIAssociationManager.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"

namespace {

using namespace client_testing;

// Gives LinkFilePropertyStore the signature SetFilePropertyString expects of its opener; the bind
// context is not used.
HRESULT OpenLinkStore(LPCWSTR path, IBindCtx*, GETPROPERTYSTOREFLAGS flags, REFIID iid, void** store) {
  return tw::LinkFilePropertyStore(path, flags, iid, store);
}

// Builds a program file and a task-bar pin folder below the test's own directories. Pin writes
// shortcuts there and IdOf reads their AppUserModelID back through the same property key.
class PinnedShortcutTest : public ClientStartTest {
 protected:
  void SetUp() override {
    ClientStartTest::SetUp();
    program_ = fs::path(temp_.path()) / "install" / "tarnwick";
    fs::create_directories(program_.parent_path());
    std::ofstream(program_) << "program";
    ASSERT_EQ(directories_->SetPath(u"client.exec.path", Wide(program_.string()).c_str()), S_OK);
    pinned_ = fs::path(Narrow(CStringToStdString(GetSpecialFolderPath(CSIDL_APPDATA)))) / "Microsoft" / "Internet Explorer" /
              "Quick Launch" / "User Pinned" / "TaskBar";
    // The folder exists but is empty at first, so the test's first query meets no pins rather than
    // no folder.
    fs::create_directories(pinned_);
    ASSERT_EQ(tw::PropertyKeyFromName(u"System.AppUserModel.ID", &key_), S_OK);
  }

  fs::path Pin(const char* name, const fs::path& target, const char16_t* id) {
    ComPtr<IShellLinkW> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(link.Put())),
              S_OK);
    link->SetPath(Wide(target.string()).c_str());
    const fs::path file = pinned_ / name;
    // The link must be saved first, because the id is then written into the file on disk.
    EXPECT_EQ(link.As<IPersistFile>()->Save(Wide(file.string()).c_str(), TRUE), S_OK);
    EXPECT_EQ(SetFilePropertyString(Wide(file.string()).c_str(), key_, id, &OpenLinkStore), S_OK);
    return file;
  }

  std::u16string IdOf(const fs::path& file) {
    ComPtr<IPropertyStore> store;
    PROPVARIANT value{};
    if (FAILED(OpenLinkStore(Wide(file.string()).c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore,
                             reinterpret_cast<void**>(store.Put()))) ||
        FAILED(store->GetValue(key_, &value)))
      return u"<none>";
    // Copied before PropVariantClear frees the string.
    const std::u16string id = value.vt == VT_LPWSTR && value.pwszVal ? value.pwszVal : u"";
    PropVariantClear(&value);
    return id;
  }

  fs::path program_, pinned_;
  PROPERTYKEY key_{};
};

TEST_F(PinnedShortcutTest, TheProgramsPinsAreFoundAndTakeTheProcesssId) {
  auto manager = Plugin<YzIAssociationManager>("AssociationManager");
  ASSERT_TRUE(manager);
  // Starts as true so that the failing call is seen to reset it.
  bool pinned = true;
  EXPECT_EQ(manager->IsPinnedToTaskbar(&pinned), E_FAIL);
  EXPECT_FALSE(pinned);

  const fs::path ours = Pin("Tarnwick.lnk", program_, u"Old.Id");
  // Both pins carry the same old id and differ in target, so only the target can decide which one
  // is changed.
  const fs::path other = Pin("Other.lnk", fs::path(temp_.path()) / "other-browser", u"Old.Id");
  EXPECT_EQ(manager->IsPinnedToTaskbar(&pinned), S_OK);
  EXPECT_TRUE(pinned);

  properties_->SetValue(u"app.product.appusermodelid", u"Tarnwick.Browser");
  // The id has to be in the user's settings before the client is created and initialized, as
  // Initialize is what marks the pins.
  WriteUserIni();
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->Initialize(0), S_OK);
  EXPECT_EQ(Narrow(IdOf(ours)), "Tarnwick.Browser");
  EXPECT_EQ(Narrow(IdOf(other)), "Old.Id");
  client->Finalize();
}

}  // namespace
