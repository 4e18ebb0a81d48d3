#include "ombrixlib/YWebData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "ombrixlib/ProductPlaceholders.h"
#include "ombrixlib/YMisc.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

HGLOBAL Block(const void* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

std::vector<BYTE> Bytes(HGLOBAL block) {
  const auto* data = static_cast<const BYTE*>(GlobalLock(block));
  std::vector<BYTE> bytes(data, data + GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

HGLOBAL DropBlock(const std::u16string& path) {
  std::vector<BYTE> bytes(20 + (path.size() + 2) * 2, 0);
  DROPFILES header{20, {0, 0}, FALSE, TRUE};
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + 20, path.data(), path.size() * 2);
  return Block(bytes.data(), bytes.size());
}

// The data interfaces have no id of their own: their stand-ins answer IUnknown alone.
template <class Interface>
struct UnknownOnly : Interface {
  using ComInterface = IUnknown;
};

// Dropped data: each format answers a fresh copy of its bytes, as the host's wrapper does.
class FakeDataObject : public tw::ComObject<FakeDataObject, UnknownOnly<YIOleDataObject>> {
 public:
  std::map<UINT, std::vector<BYTE>> formats;
  void Set(UINT format, HGLOBAL block) {
    formats[format] = Bytes(block);
    GlobalFree(block);
  }
  bool STDMETHODCALLTYPE GetData(UINT, STGMEDIUM*, int) override { return false; }
  HGLOBAL STDMETHODCALLTYPE GetGlobalData(UINT format, int) override {
    auto it = formats.find(format);
    return it == formats.end() ? nullptr : Block(it->second.data(), it->second.size());
  }
  bool STDMETHODCALLTYPE IsDataAvailable(UINT format, int) override { return formats.count(format) != 0; }
  ULONG refs() const { return RefCount(); }
};

class FakeDataSource : public tw::ComObject<FakeDataSource, UnknownOnly<YIOleDataSource>> {
 public:
  ~FakeDataSource() override { Empty(); }
  std::vector<std::pair<UINT, HGLOBAL>> cached;
  int empties = 0;
  void STDMETHODCALLTYPE CacheGlobalData(UINT format, HGLOBAL block, int) override { cached.push_back({format, block}); }
  void STDMETHODCALLTYPE Empty() override {
    ++empties;
    for (auto& entry : cached) GlobalFree(entry.second);
    cached.clear();
  }
};

std::u16string Text(const YString& text) { return text.c_str(); }

// Where the shortcuts of a drag go: the product name followed by "TemporaryFolder".
std::u16string ShortcutFolder() {
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::u16string folder = temp;
  if (folder.back() != u'/') folder += u'/';
  ATL::CStringW product = ExpandProductPlaceholders(u"{app}");
  return folder + std::u16string(product.GetString(), size_t(product.GetLength())) + u"TemporaryFolder/";
}

TEST(YWebDataSourceFactoryTest, DragSourceCarriesTextAndAShortcut) {
  tw::testing::ScriptedBoxes boxes;  // the build's Core.yx is not beside the test program
  auto* source = new FakeDataSource;
  YWebDataSourceFactory factory;
  EXPECT_FALSE(factory.CreateDataSource(source));  // no address
  const std::u16string address = u"http://example.com/\u65E5\u672C?a=b";
  factory.SetUri(address.c_str());
  ASSERT_TRUE(factory.CreateDataSource(source));
  EXPECT_EQ(source->empties, 1);
  ASSERT_EQ(source->cached.size(), 3u);
  EXPECT_EQ(source->cached[0].first, UINT(CF_UNICODETEXT));
  EXPECT_EQ(source->cached[1].first, UINT(CF_TEXT));
  EXPECT_EQ(source->cached[2].first, UINT(CF_HDROP));

  std::vector<BYTE> wide = Bytes(source->cached[0].second);
  ASSERT_EQ(wide.size(), address.size() * 2 + 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.data())), address);
  // The whole address in the ANSI code page, characters beyond ASCII included.
  std::vector<BYTE> ansi = Bytes(source->cached[1].second);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), tw::WideToAnsi(address));

  std::vector<BYTE> drop = Bytes(source->cached[2].second);
  DROPFILES header;
  std::memcpy(&header, drop.data(), sizeof header);
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_TRUE(header.fWide);
  std::u16string path(reinterpret_cast<const char16_t*>(drop.data() + 20));
  EXPECT_EQ(drop.size(), path.size() * 2 + 24);
  // Named after the address, made safe for the file system.
  EXPECT_EQ(path, ShortcutFolder() + u"http---example.com-\u65E5\u672C-a=b.url");
  EXPECT_EQ(Text(YMisc::GetInternetShortcutUrl(path.c_str())), address);
  source->Release();
}

TEST(YWebDataSourceFactoryTest, CleanUpRemovesTheShortcutsItWroteAndKeepsOtherFiles) {
  tw::testing::ScriptedBoxes boxes;
  auto* source = new FakeDataSource;
  YWebDataSourceFactory factory;
  factory.SetUri(u"http://example.com/");
  factory.SetTitle(u"Example");
  ASSERT_TRUE(factory.CreateDataSource(source));
  source->Release();
  std::string folder = tw::Utf16ToUtf8(ShortcutFolder());
  ASSERT_TRUE(fs::exists(folder + "Example.url"));
  std::ofstream(folder + "NOEXT") << "x";
  std::ofstream(folder + "keep.txt") << "x";

  YWebDataSourceFactory::ClearTempShortcutFile();
  EXPECT_FALSE(fs::exists(folder + "Example.url"));
  EXPECT_FALSE(fs::exists(folder + "NOEXT"));
  EXPECT_TRUE(fs::exists(folder + "keep.txt"));  // and so the folder stays

  fs::remove(folder + "keep.txt");
  YWebDataSourceFactory::ClearTempShortcutFile();
  EXPECT_FALSE(fs::exists(folder));
}

TEST(YWebDataObjectAnalyzerTest, DroppedFileWinsOverText) {
  fs::path root(tw::testing::CurrentTestRoot());
  std::u16string shortcut = tw::Utf8ToUtf16((root / "Some Page.url").string());
  ASSERT_EQ(tw::WriteInternetShortcut(shortcut.c_str(), u"http://example.com/page"), S_OK);
  auto* data = new FakeDataObject;
  data->Set(CF_HDROP, DropBlock(shortcut));
  std::u16string text = u"http://text.example/";
  data->Set(CF_UNICODETEXT, Block(text.c_str(), (text.size() + 1) * 2));
  {
    YWebDataObjectAnalyzer analyzer(data);
    YString uri, name;
    ASSERT_TRUE(analyzer.GetUri(uri));
    EXPECT_EQ(Text(uri), u"http://example.com/page");
    ASSERT_TRUE(analyzer.GetName(name));
    EXPECT_EQ(Text(name), u"Some Page");
  }
  // A plain file gives its path.
  std::u16string plain = tw::Utf8ToUtf16((root / "notes.txt").string());
  data->Set(CF_HDROP, DropBlock(plain));
  {
    YWebDataObjectAnalyzer analyzer(data);
    YString uri;
    ASSERT_TRUE(analyzer.GetUri(uri));
    EXPECT_EQ(Text(uri), plain);
  }
  EXPECT_EQ(data->refs(), 1u);
  data->Release();
}

TEST(YWebDataObjectAnalyzerTest, TextFormatsAndTheirAbsence) {
  auto* data = new FakeDataObject;
  YString uri(u"before"), name;
  {
    YWebDataObjectAnalyzer analyzer(data);
    EXPECT_FALSE(analyzer.GetUri(uri));
    EXPECT_FALSE(analyzer.GetName(name));
  }
  std::string ansi = tw::WideToAnsi(u"http://\u65E5\u672C.example/");
  data->Set(CF_TEXT, Block(ansi.c_str(), ansi.size() + 1));
  {
    YWebDataObjectAnalyzer analyzer(data);
    ASSERT_TRUE(analyzer.GetUri(uri));
    EXPECT_EQ(Text(uri), u"http://\u65E5\u672C.example/");
    EXPECT_FALSE(analyzer.GetName(name));
  }
  // A drop without files is a failure, whatever text there is.
  data->Set(CF_HDROP, DropBlock(u""));
  {
    YWebDataObjectAnalyzer analyzer(data);
    EXPECT_FALSE(analyzer.GetUri(uri));
  }
  data->Release();
}

TEST(YWebDataObjectAnalyzerTest, FileGroupDescriptorNamesTheFirstFile) {
  std::vector<BYTE> descriptor(4 + 592, 0);
  DWORD count = 1;
  std::memcpy(descriptor.data(), &count, 4);
  std::u16string file = u"Linked Page.url";
  std::memcpy(descriptor.data() + 4 + 72, file.data(), file.size() * 2);
  auto* data = new FakeDataObject;
  data->Set(RegisterClipboardFormatW(u"FileGroupDescriptorW"), Block(descriptor.data(), descriptor.size()));
  {
    YWebDataObjectAnalyzer analyzer(data);
    YString name;
    ASSERT_TRUE(analyzer.GetName(name));
    EXPECT_EQ(Text(name), u"Linked Page");
  }
  data->Release();
}

}  // namespace
