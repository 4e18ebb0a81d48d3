// What a drop on the tab bar opens: the links of its files, its address or its text's lines,
// each in a new tab in order, and nothing for plain paths and words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BuilderFactory.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/codepage.h"
#include "platform/com/dragdrop.h"
#include "platform/shell.h"
#include "platform/shell/dragdrop.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"
#include "tabbar/TabUtilities.h"

namespace {

// A drag object with the formats given, each as its text; CF_HDROP holds `files`.
class DroppedData final : public tw::ComObject<DroppedData, IDataObject> {
 public:
  // Format and text pairs, where a lookup takes the first pair of a format. Texts stay UTF-16 here
  // even for the narrow formats, as GetData converts them on the way out.
  std::vector<std::pair<CLIPFORMAT, std::u16string>> offered;
  // While this is empty, CF_HDROP counts as not offered.
  std::vector<std::u16string> files;

  // Builds the bytes the clipboard format prescribes and hands them over in a fresh global block.
  // The block belongs to the caller: the medium names no release object, so ReleaseStgMedium frees
  // the memory itself.
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // The comparison is with S_OK itself because S_FALSE, the answer for a missing format, is a
    // success code and would pass SUCCEEDED.
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    std::string bytes;
    if (format->cfFormat == CF_HDROP) {
      bytes.resize(sizeof(DROPFILES));
      // The file list starts right behind the header, and the last field, TRUE, marks its names as
      // UTF-16.
      DROPFILES head{DWORD(sizeof(DROPFILES)), {0, 0}, FALSE, TRUE};
      std::memcpy(bytes.data(), &head, sizeof(head));
      std::u16string list;
      // Each name ends with a null and one more null ends the list, so the files "a" and "b" give
      // a, 0, b, 0, 0: five units, ten bytes.
      for (const std::u16string& file : files) list += file + u'\0';
      list += u'\0';
      bytes.append(reinterpret_cast<const char*>(list.data()), list.size() * 2);
    } else {
      const std::u16string& text = TextOf(format->cfFormat);
      // Both forms carry their terminator: the narrow one has it appended, the wide one copies the
      // null that c_str() guarantees, so "ab" becomes six bytes.
      if (Narrow(format->cfFormat)) bytes = tw::WideToAnsi(text) + '\0';
      else bytes.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
    }
    // A movable block is known by a handle, not an address, so it has to be locked before the copy
    // and unlocked before it is handed over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
  }
  // Looks at the clipboard format alone; the medium and aspect a caller asks for play no part.
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (format->cfFormat == CF_HDROP) return files.empty() ? S_FALSE : S_OK;
    for (const auto& entry : offered)
      if (entry.first == format->cfFormat) return S_OK;
    return S_FALSE;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  const std::u16string& TextOf(CLIPFORMAT format) const {
    for (const auto& entry : offered)
      if (entry.first == format) return entry.second;
    // Static, so that the reference returned for a format without an entry stays valid after the
    // call.
    static const std::u16string none;
    return none;
  }
  // Registering a name again gives the same number within a session, so this matches the value
  // that Format() put into `offered`. The name ending in W is a different format and counts as
  // wide.
  static bool Narrow(CLIPFORMAT format) {
    return format == CF_TEXT || format == CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocator"));
  }
};

// The tab controller that every new tab is opened through, keeping the addresses.
class OpeningController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  // Reports success without making a tab; the group, the options and the tab pointer are ignored.
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup*, YzIStringDictionary* options, YzITab**) override {
    opened.emplace_back(uri);
    return S_OK;
  }
  std::vector<std::u16string> opened;
};

// Leads the code under test to the recording controller, which is a member and so lives as long as
// the manager does.
class OpeningManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetTabController(YzITabController** out) override { return *out = &controller, S_OK; }
  OpeningController controller;
};

// Registered formats are numbered from 0xC000 to 0xFFFF, so the cast to the 16-bit CLIPFORMAT
// loses nothing.
CLIPFORMAT Format(const char16_t* name) { return CLIPFORMAT(RegisterClipboardFormatW(name)); }

// Wires up the path a dropped link takes: the wrap reaches the core, the core its plugin service,
// that the tab manager, and the manager the controller that records the address.
class DroppedLinksTest : public ::testing::Test {
 protected:
  DroppedLinksTest() {
    plugins.Add("TabManager", static_cast<YzITabManager*>(&manager));
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    wrap = CreateServiceCoreWrap(&core, false);
    // The shell link object is made in the thread's apartment, as on the program's UI thread.
    comInitialized = SUCCEEDED(CoInitialize(nullptr));
  }
  ~DroppedLinksTest() override {
    // CoInitialize also succeeds with S_FALSE when the thread was already initialized, and that
    // call needs its CoUninitialize too; only a failed one must not be balanced.
    if (comInitialized) CoUninitialize();
  }
  std::u16string InRoot(const char* name) const { return tw::Utf8ToUtf16(root.path() + "/" + name); }
  // Clears the record first, so that each result holds the addresses of this drop only, and
  // returns a copy that the next drop cannot change.
  std::vector<std::u16string> Drop(DroppedData* data) {
    manager.controller.opened.clear();
    OpenDroppedLinks(wrap.Get(), data);
    return manager.controller.opened;
  }

  tw::testing::ScopedPlatformRoot root;
  OpeningManager manager;
  BuilderFactory factory;
  core_library::testing::FakePropertyService properties;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;
  // Members are destroyed in reverse order, so the wrap goes before the core and the services it
  // was made over.
  ComPtr<IServiceCoreWrap> wrap;
  bool comInitialized = false;
};

TEST_F(DroppedLinksTest, TextsOpenByTheirLinkPrefixAndPlainPathsAndWordsOpenNothing) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> opened;
  };
  // A lost leading "h" is put back, while the case of an address stays as given. In the last text
  // CR LF, LF and a lone CR each end a line: of its six lines, the words and the empty one are
  // skipped and four open.
  const std::vector<Case> cases = {
      {u"ttp://a.example/x", {u"http://a.example/x"}},
      {u"HTTPS://B.EXAMPLE/Path", {u"HTTPS://B.EXAMPLE/Path"}},
      {u"/home/user/notes.txt", {}},
      {u"just words", {}},
      {u"javascript:alert(1)", {}},
      {u"http://one.example/\r\nwords\nmailto:me@example.org\rFTP://f.example/\r\n\r\nfile:///tmp/x.html",
       {u"http://one.example/", u"mailto:me@example.org", u"FTP://f.example/", u"file:///tmp/x.html"}},
  };
  for (const Case& c : cases) {
    auto data = DroppedData::Make();
    data->offered = {{CF_UNICODETEXT, c.text}};
    EXPECT_EQ(Drop(data.Get()), c.opened) << tw::Utf16ToUtf8(c.text);
  }
  // The narrow form when the wide one is missing.
  auto narrow = DroppedData::Make();
  narrow->offered = {{CF_TEXT, u"ttp://narrow.example/"}};
  EXPECT_EQ(Drop(narrow.Get()), std::vector<std::u16string>{u"http://narrow.example/"});
}

TEST_F(DroppedLinksTest, FilesComeFirstAsTheAddressesOfShortcutsAndTheLinksOfLinkFiles) {
  // The extensions are written in both cases, here and for the link files below, to show that case
  // does not matter in recognizing them.
  const std::u16string shortcut = InRoot("Site.URL"), second = InRoot("second.url");
  ASSERT_EQ(tw::WriteInternetShortcut(shortcut.c_str(), u"http://shortcut.example/page"), S_OK);
  ASSERT_EQ(tw::WriteInternetShortcut(second.c_str(), u"https://second.example/"), S_OK);
  const std::u16string toPlainPath = InRoot("plain.lnk"), toShortcut = InRoot("to-shortcut.LNK");
  tw::ShellLinkData plain;
  // This file is never created: the link needs only its path, and the expected result is that
  // nothing opens.
  plain.target = InRoot("notes.txt");
  ASSERT_EQ(tw::WriteShellLink(toPlainPath.c_str(), plain), S_OK);
  tw::ShellLinkData linked;
  linked.target = shortcut;
  ASSERT_EQ(tw::WriteShellLink(toShortcut.c_str(), linked), S_OK);

  struct Case {
    const char* what;
    std::vector<std::u16string> files;
    std::vector<std::u16string> opened;
  };
  // The cases that expect nothing matter as much as the others: once files are dropped, the
  // address and the text stay unused even if no file yields a link.
  const std::vector<Case> cases = {
      {"a shortcut", {shortcut}, {u"http://shortcut.example/page"}},
      {"two files in order", {second, shortcut}, {u"https://second.example/", u"http://shortcut.example/page"}},
      {"a link to a plain path", {toPlainPath}, {}},
      {"a link to a shortcut", {toShortcut}, {u"http://shortcut.example/page"}},
      {"a plain file", {InRoot("notes.txt")}, {}},
      {"a shortcut that is not there", {InRoot("gone.url")}, {}},
  };
  for (const Case& c : cases) {
    auto data = DroppedData::Make();
    data->files = c.files;
    // The files win over the address and the text the same drag brings.
    data->offered = {{Format(u"UniformResourceLocatorW"), u"http://address.example/"}, {CF_UNICODETEXT, u"http://text.example/"}};
    EXPECT_EQ(Drop(data.Get()), c.opened) << c.what;
  }
}

TEST_F(DroppedLinksTest, AnAddressFormatWinsOverTheTextAndTheNarrowFormServesWithoutTheWide) {
  auto wide = DroppedData::Make();
  // The text is listed first, so the address can win only by the preference between formats, not
  // by its place in the drag.
  wide->offered = {{CF_UNICODETEXT, u"http://text.example/"}, {Format(u"UniformResourceLocatorW"), u"http://wide.example/"},
                   {Format(u"UniformResourceLocator"), u"http://narrow.example/"}};
  EXPECT_EQ(Drop(wide.Get()), std::vector<std::u16string>{u"http://wide.example/"});
  auto narrow = DroppedData::Make();
  narrow->offered = {{CF_UNICODETEXT, u"http://text.example/"}, {Format(u"UniformResourceLocator"), u"http://narrow.example/"}};
  EXPECT_EQ(Drop(narrow.Get()), std::vector<std::u16string>{u"http://narrow.example/"});
  // An empty address leaves the text to speak.
  auto empty = DroppedData::Make();
  // The empty address is still an offered format: GetData succeeds with a lone terminator, so its
  // content has to be looked at before the text is passed over.
  empty->offered = {{CF_UNICODETEXT, u"http://text.example/"}, {Format(u"UniformResourceLocatorW"), u""}};
  EXPECT_EQ(Drop(empty.Get()), std::vector<std::u16string>{u"http://text.example/"});
  // With neither files nor texts, every format is refused and the drop opens nothing.
  auto nothing = DroppedData::Make();
  EXPECT_TRUE(Drop(nothing.Get()).empty());
}

TEST_F(DroppedLinksTest, ALinkThroughTheRedirectServiceOpensTheAddressItWraps) {
  const std::u16string wrapped = u"http://Redirect.Example/site.example/path?q=1";
  EXPECT_EQ(NormalizeDroppedLink(wrap.Get(), wrapped), wrapped) << "no service set: nothing is unwrapped";
  properties.values[kLinkRedirectPrefixKey] = u"http://redirect.example/";
  EXPECT_EQ(NormalizeDroppedLink(wrap.Get(), wrapped), u"http://site.example/path?q=1");
  EXPECT_EQ(NormalizeDroppedLink(wrap.Get(), u"http://other.example/site.example/"), u"http://other.example/site.example/");
  // What follows the service's address is kept to 999 characters.
  const std::u16string longTail(1200, u'a');
  EXPECT_EQ(NormalizeDroppedLink(wrap.Get(), u"http://redirect.example/" + longTail), u"http://" + longTail.substr(0, 999));
  // An https link is never the service's.
  EXPECT_EQ(NormalizeDroppedLink(wrap.Get(), u"https://redirect.example/site.example/"), u"https://redirect.example/site.example/");
}

}  // namespace
