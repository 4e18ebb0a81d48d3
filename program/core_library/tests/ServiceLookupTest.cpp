/*
 * Looks services up by contract, first through the real core module and then through a test core,
 * and goes on to the text lookup that reads paths from a directory service. The stored core is
 * shared by the whole process, so tests check what is stored before or after they run. Message
 * boxes are recorded, which lets a test prove that a core was searched for, or that none was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

// The test program's folder has no Core.yx; the build's Core.yx is found by the search order
// (the platform library's folder).
TEST(ServiceLookup, FirstLookupFindsTheCoreOnceAndWarnsThatItIsNotBesideTheProgram) {
  // The recorder has to exist before the first lookup, because the warning is shown during that
  // call.
  tw::testing::ScriptedBoxes boxes;
  // The test depends on no core being stored yet; with one in place the lookup would have no
  // reason to load the module and warn.
  EXPECT_EQ(StoredServiceCore(), nullptr);
  UnknownPtr service;
  ASSERT_EQ(GetServiceByContract(service.Put(), MakeContract("PropertyService").c_str()), S_OK);
  EXPECT_TRUE(service.As<YzIPropertyService>());
  EXPECT_NE(StoredServiceCore(), nullptr);
  EXPECT_NE(GetModuleHandleW(u"Core.yx"), nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"WARNING");
  EXPECT_EQ(boxes.shown()[0].text, u"'Core.yx' is not exists in the same folder!");

  ComPtr<YzIFactoryService> factory = ServiceByName<YzIFactoryService>("FactoryService");
  EXPECT_TRUE(factory);
  // The second lookup uses the stored core, so the warning is not repeated.
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// A service that, given a flag, looks the earlier one up as it goes, as a window's clean-up
// asks for a folder.
class LooksUpAsItGoes final : public tw::ComObject<LooksUpAsItGoes, YzIService> {
 public:
  // The flag is borrowed: the destructor writes to it, so it must outlive the service. Null turns
  // the lookup off.
  explicit LooksUpAsItGoes(bool* found) : found_(found) {}
  ~LooksUpAsItGoes() override {
    if (found_) *found_ = bool(ServiceByName<YzIService>("EarlierService"));
  }
  STDMETHODIMP Reserved() override { return E_NOTIMPL; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }

 private:
  bool* found_;
};

// The services of a test's core go while the core is still the one stored: their last lookups
// find it, and no real core module is looked for (with its box) to start a second core.
TEST(ServiceLookup, ServicesGoingWithATestCoreFindItAndLoadNoOther) {
  tw::testing::ScriptedBoxes boxes;
  bool found = false;
  {
    // The inner scope ends the core's life, and with it the services, before the results are read.
    TestServiceCore core;
    core.Add("EarlierService", static_cast<YzIService*>(new LooksUpAsItGoes(nullptr)));
    core.Add("LaterService", static_cast<YzIService*>(new LooksUpAsItGoes(&found)));
  }
  // The flag starts false and is set in the later service's destructor, so true proves both that
  // the service was destroyed and that its lookup worked.
  EXPECT_TRUE(found) << "the later service did not find the earlier one as it went";
  EXPECT_EQ(StoredServiceCore(), nullptr);
  // GoogleTest evaluates the streamed message just on failure, when the list has an entry, so
  // front() is not called on an empty list.
  EXPECT_TRUE(boxes.shown().empty()) << tw::Utf16ToUtf8(boxes.shown().front().text);
}

TEST(ServiceLookup, AContractTheCoreDoesNotKnowGivesNoInterface) {
  tw::testing::ScriptedBoxes boxes;
  IUnknown* service = nullptr;
  // The core is found but has no such service, hence E_NOINTERFACE; the plugin lookup below
  // answers E_FAIL because the service it would ask is itself absent.
  EXPECT_EQ(GetServiceByContract(&service, MakeContract("NoSuchService").c_str()), E_NOINTERFACE);
  EXPECT_EQ(service, nullptr);
}

TEST(PluginLookup, WithoutPluginServiceThereIsNoPlugin) {
  tw::testing::ScriptedBoxes boxes;
  IUnknown* plugin = nullptr;
  EXPECT_EQ(GetPluginByContract(&plugin, MakeContract("NoSuchPlugin").c_str()), E_FAIL);
  EXPECT_EQ(plugin, nullptr);
  EXPECT_EQ(GetPluginHolder(MakeContract("NoSuchPlugin").c_str()), nullptr);
}


// Answers one key with a path; any other key fails the way the service does.
class OneKeyDirectory final : public tw::OwnedComObject<YzIDirectoryService> {
 public:
  STDMETHODIMP GetPath(LPCWSTR key, YzIString** path) override {
    // The null check must come first, since a string view cannot be built from a null pointer.
    if (!key || std::u16string_view(key) != u"rc.langs") return E_INVALIDARG;
    *path = YziString::FromChars(u"/opt/tarnwick/langs/");
    return S_OK;
  }
  STDMETHODIMP SetPath(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemovePath(LPCWSTR) override { return E_NOTIMPL; }
};

TEST(ServiceTextLookup, AFoundPathReplacesTheTextAndAFailedLookupKeepsIt) {
  // Declared outside the inner scope so that it outlives the lookup and its count can be read at
  // the end.
  OneKeyDirectory directory;
  {
    ServiceTextLookup lookup;
    lookup.InitWithChars(u"fallback");
    // With no service set there is nothing to ask, and the text stays as it was.
    EXPECT_EQ(lookup.Lookup(u"rc.langs"), E_NOINTERFACE);
    EXPECT_EQ(lookup.GetText(), CStringW(u"fallback"));

    lookup.InitWithService(&directory);
    // The lookup takes its own reference, 1 to 2, and starts with empty text.
    EXPECT_EQ(directory.RefCount(), 2u);
    EXPECT_TRUE(lookup.GetText().IsEmpty());
    lookup.TextStorage() = u"default";
    // The service rejects this key, so the default set just above survives.
    EXPECT_EQ(lookup.Lookup(u"user.caches"), E_INVALIDARG);
    EXPECT_EQ(lookup.GetText(), CStringW(u"default"));
    EXPECT_EQ(lookup.Lookup(u"rc.langs"), S_OK);
    EXPECT_EQ(lookup.GetText(), CStringW(u"/opt/tarnwick/langs/"));

    lookup.InitWithTextCopy(u"copy");
    // Switching to plain text releases the service, 2 to 1, and clears the earlier result.
    EXPECT_EQ(directory.RefCount(), 1u);
    EXPECT_EQ(lookup.GetResult(), S_OK);
    lookup.InitAndLookup(&directory, u"rc.langs");
    EXPECT_EQ(lookup.GetResult(), S_OK);
    EXPECT_EQ(lookup.GetText(), CStringW(u"/opt/tarnwick/langs/"));
  }
  EXPECT_EQ(directory.RefCount(), 1u);
}

// With false the last part of the path is a file name and just its parent folders are made; with
// true the whole path is a folder. A path ending in a slash has no file name, so "/e/" makes "e"
// even with false.
TEST(ServiceTextLookup, CreateFoldersMakesTheFolderOrTheFilesFolderAndKeepsAFailure) {
  tw::testing::ScopedTempDir dir;
  const std::string base = dir.path();
  ServiceTextLookup lookup;
  lookup.InitWithTextCopy(tw::Utf8ToUtf16(base + "/a/b/file.txt"));
  EXPECT_TRUE(lookup.CreateFolders(false));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b"));
  EXPECT_FALSE(std::filesystem::exists(base + "/a/b/file.txt"));
  EXPECT_TRUE(lookup.CreateFolders(false));  // already there

  lookup.InitWithTextCopy(tw::Utf8ToUtf16(base + "/c/d"));
  EXPECT_TRUE(lookup.CreateFolders(true));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/c/d"));
  lookup.InitWithTextCopy(tw::Utf8ToUtf16(base + "/e/"));
  EXPECT_TRUE(lookup.CreateFolders(false));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/e"));

  // A file where a folder must go.
  std::ofstream(base + "/plain") << "x";
  lookup.InitWithTextCopy(tw::Utf8ToUtf16(base + "/plain/sub/file.txt"));
  // "plain" is a file, so "sub" cannot be made below it. The system error is kept as a Win32
  // HRESULT and the text is left unchanged.
  EXPECT_FALSE(lookup.CreateFolders(false));
  EXPECT_EQ(HRESULT_FACILITY(lookup.GetResult()), FACILITY_WIN32);
  EXPECT_EQ(lookup.GetText(), CStringW(tw::Utf8ToUtf16(base + "/plain/sub/file.txt").c_str()));
}

}  // namespace
