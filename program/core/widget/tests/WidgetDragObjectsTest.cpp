// The drag-and-drop objects of widget windows against a recording window: the outgoing data
// object and its formats, the payload read from any data object, the drop source's answers and
// the drop target's reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WidgetDataObject.h"
#include "WidgetDragData.h"
#include "WidgetDropSource.h"
#include "WidgetDropTarget.h"
#include "core_library/ShellHelpers.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/file.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// A window of the drag objects that records what they report.
class RecordingHost final : public WidgetDragHost {
 public:
  // One call to the host, cut down to the code, the client point and the texts. Element, ids and
  // window handle are dropped, so no test here can check them.
  struct Report {
    UINT code;
    int x, y;
    WidgetDragTexts texts;
  };
  // A popup without caption or border has its client origin at its window origin, here screen
  // point 100,100. The expected client coordinates are therefore the screen coordinates less 100:
  // a cursor at 110,120 must be reported as 10,20.
  tw::testing::TestWindow window{{.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200}};
  std::u16string folder;
  // Stands for the drag the window itself has started. It holds no reference, so a test that sets
  // it must keep the data object alive; null means that no such drag runs.
  WidgetDataObject* current = nullptr;
  // Kept in order of arrival, since the tests check the sequence of stages as well as their
  // contents.
  std::vector<Report> sourceReports, targetReports;
  std::vector<POINT> effectQueries;
  // Link differs from the copy the tests pass in and from the move given on entering, so a link in
  // the result can only come from this answer.
  DWORD effectAnswer = DROPEFFECT_LINK;

  HWND DragWindowHandle() override { return window; }
  std::u16string DragTemporaryFolder() override {
    // Runs only when a test has named a folder. An empty name is passed on as it is, and that is
    // how a test plays a window without a temporary folder.
    if (!folder.empty()) CreateFolderForPath((folder + u"/").c_str());
    return folder;
  }
  WidgetDataObject* CurrentDragDataObject() override { return current; }
  // Every non-empty id yields the same object and an empty one yields null. The result is no real
  // element behind its cast, so nothing may be called on it beyond counting references; the
  // notification below leaves its element argument unread.
  ComPtr<YzIXmlElement> FindDragElement(const std::u16string& id) override {
    // Any element object will do: the reports carry the id the source gave.
    return id.empty() ? nullptr : ComPtr<YzIXmlElement>(reinterpret_cast<YzIXmlElement*>(&element_));
  }
  bool NotifyDragSource(YzIXmlElement*, const std::u16string&, HWND, UINT code, int x, int y, const std::u16string&,
                        const WidgetDragTexts& texts, const std::u16string&) override {
    sourceReports.push_back({code, x, y, texts});
    return true;
  }
  void NotifyDropTarget(HWND, UINT code, int, int x, int y, const WidgetDragTexts& texts,
                        const std::u16string&) override {
    targetReports.push_back({code, x, y, texts});
  }
  // Notes the point of each question before answering, so that a test can count how often the drop
  // target really asked and how often it used an effect it had kept.
  void QueryDropEffect(HWND, int x, int y, const WidgetDragTexts&, DWORD* effect) override {
    effectQueries.push_back({x, y});
    *effect = effectAnswer;
  }

 private:
  // Stands for an element; counted so that the holder's release is harmless.
  struct FakeElement final : tw::OwnedComObject<IUnknown> {
  } element_;
};

// Only builds a path below the temporary folder, for a folder or a file alike, and creates
// nothing. The separator is added only when the system's path doesn't end with one.
std::u16string TempFolder(const char16_t* name) {
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::u16string folder = temp;
  if (folder.back() != u'/') folder += u'/';
  return folder + name;
}

// Lists the formats in the order the object offers them, which matters because receivers commonly
// take the first one they can use. A refused enumeration gives an empty list. The fetched count
// may be null only because one entry is requested at a time.
std::vector<CLIPFORMAT> Enumerated(IDataObject* data) {
  std::vector<CLIPFORMAT> out;
  ComPtr<IEnumFORMATETC> list;
  if (data->EnumFormatEtc(DATADIR_GET, list.Put()) != S_OK) return out;
  FORMATETC f{};
  while (list->Next(1, &f, nullptr) == S_OK) out.push_back(f.cfFormat);
  return out;
}

std::u16string WideOf(IDataObject* data, CLIPFORMAT format) {
  FORMATETC etc = DragFormatEtc(format);
  STGMEDIUM medium{};
  if (data->GetData(&etc, &medium) != S_OK) return u"<none>";
  std::u16string text(static_cast<const char16_t*>(GlobalLock(medium.hGlobal)));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return text;
}

CLIPFORMAT Format(const char16_t* name) { return WidgetDragFormats::Register(name); }

// Follows one address from the offer to the file and its removal: the formats are listed first,
// then a query for files makes the shortcut, then the file list is fetched, and at last the object
// goes and takes the file with it.
TEST(WidgetDataObject, ADraggedAddressBecomesAShortcutFileWhenFilesAreAskedFor) {
  RecordingHost host;
  host.folder = TempFolder(u"TarnwickTemporaryFolder");
  // Declared outside the block because the path is needed once more after the data object has been
  // released.
  std::u16string shortcut;
  {
    auto data = WidgetDataObject::Make(&host, nullptr, 0, 0, 0, 0);
    data->SetTexts({.title = u"Example: Home", .uri = u"https://example.com/"}, u"right");
    // Files are on offer from the start, although no file has been written yet. The wide address
    // comes before the ANSI one.
    EXPECT_EQ(Enumerated(data.Get()), (std::vector<CLIPFORMAT>{Format(u"UniformResourceLocatorW"),
                                                               Format(u"UniformResourceLocator"), CF_HDROP}));
    EXPECT_EQ(WideOf(data.Get(), Format(u"UniformResourceLocatorW")), u"https://example.com/");

    FORMATETC drop = DragFormatEtc(CF_HDROP);
    EXPECT_EQ(data->QueryGetData(&drop), S_FALSE);  // writes the file, answers from stored media
    // Must be read after the query above, which is what gives the object its file.
    shortcut = data->Texts().fileName;
    // The name comes from the title: the ':' can't stand in a Windows file name and turns into
    // '-', and ".url" is appended.
    EXPECT_EQ(shortcut, host.folder + u"/Example- Home.url");
    EXPECT_EQ(tw::Utf16ToUtf8(ReadInternetShortcutUrl(CStringW(shortcut.c_str())).GetString()), "https://example.com/");
    // The same question now finds the file list stored by the first one, so the answer changes
    // from S_FALSE to S_OK.
    EXPECT_EQ(data->QueryGetData(&drop), S_OK);

    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&drop, &medium), S_OK);
    WCHAR path[MAX_PATH];
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 1u);
    DragQueryFileW(reinterpret_cast<HDROP>(medium.hGlobal), 0, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), shortcut);
    ReleaseStgMedium(&medium);
  }
  EXPECT_EQ(GetFileAttributesW(shortcut.c_str()), INVALID_FILE_ATTRIBUTES);  // gone with the object
  // Comes after the block, since the folder is empty only once the object has removed its
  // shortcut.
  RemoveEmptyFolderTree(host.folder.c_str());
}

TEST(WidgetDataObject, WithoutATemporaryFolderAnAddressOffersNoFile) {
  RecordingHost host;  // no folder
  auto data = WidgetDataObject::Make(&host, nullptr, 0, 0, 0, 0);
  data->SetTexts({.uri = u"https://example.com/"}, u"");
  FORMATETC drop = DragFormatEtc(CF_HDROP);
  EXPECT_EQ(data->QueryGetData(&drop), S_FALSE);
  // Asked twice on purpose: with a folder the second answer would be S_OK, as the file would have
  // been stored by then. Here nothing is made, so the refusal stays and the file name remains
  // empty.
  EXPECT_EQ(data->QueryGetData(&drop), S_FALSE);
  EXPECT_EQ(data->Texts().fileName, u"");
}

// Checks first the texts the object serves by itself, then media that a caller stores in it under
// another format, and last the calls it refuses.
TEST(WidgetDataObject, TextIsServedInBothFormsAndStoredMediaAfterTheTexts) {
  RecordingHost host;
  auto data = WidgetDataObject::Make(&host, nullptr, 0, 0, 0, 0);
  data->SetTexts({.text = u"plain words"}, u"");
  EXPECT_EQ(Enumerated(data.Get()), (std::vector<CLIPFORMAT>{CF_UNICODETEXT, CF_TEXT}));
  EXPECT_EQ(WideOf(data.Get(), CF_UNICODETEXT), u"plain words");
  FORMATETC ansi = DragFormatEtc(CF_TEXT);
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&ansi, &medium), S_OK);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(medium.hGlobal)), "plain words");
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);

  // A receiver's own format, stored as a copy, then replaced by a block handed over.
  const CLIPFORMAT custom = Format(u"TarnwickTestFormat");
  FORMATETC etc = DragFormatEtc(custom);
  EXPECT_EQ(data->QueryGetData(&etc), S_FALSE);
  // Until something is stored under the format, fetching it fails just as the query does.
  EXPECT_EQ(data->GetData(&etc, &medium), E_FAIL);
  // The flag decides who owns the block. With FALSE the caller keeps it and frees it below; with
  // TRUE the object takes it over, and freeing it here as well would release it twice.
  for (BOOL release : {FALSE, TRUE}) {
    STGMEDIUM given{};
    given.tymed = TYMED_HGLOBAL;
    given.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Both words have three UTF-16 units, so with the terminator they fill 3 * 2 + 2 = 8 bytes
    // exactly.
    std::memcpy(GlobalLock(given.hGlobal), release ? u"new" : u"old", 8);
    GlobalUnlock(given.hGlobal);
    ASSERT_EQ(data->SetData(&etc, &given, release), S_OK);
    if (!release) ReleaseStgMedium(&given);  // the object keeps a copy of its own
    // In the first round the caller's block is already freed at this point, so reading "old"
    // proves a separate copy. In the second round "new" shows that storing under the same format
    // replaces the earlier medium.
    EXPECT_EQ(WideOf(data.Get(), custom), release ? u"new" : u"old");
  }
  EXPECT_EQ(data->QueryGetData(&etc), S_OK);
  STGMEDIUM file{};
  // Only global memory was accepted above; a medium of type file is turned down, whatever else it
  // holds.
  file.tymed = TYMED_FILE;
  EXPECT_EQ(data->SetData(&etc, &file, FALSE), E_FAIL);

  ComPtr<IEnumFORMATETC> list;
  // Listing works in the direction of getting only, and a null result pointer is reported as such.
  // Change notifications are refused too.
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, list.Put()), S_FALSE);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
  EXPECT_EQ(data->DUnadvise(1), E_FAIL);
  ComPtr<IEnumSTATDATA> advises;
  EXPECT_EQ(data->EnumDAdvise(advises.Put()), E_FAIL);
}

// A data object of another program: the formats it was given, as global blocks.
class OfferedData final : public tw::OwnedComObject<IDataObject> {
 public:
  // Searched from the front, so if a format were offered twice the first block would be served.
  std::vector<std::pair<CLIPFORMAT, std::vector<unsigned char>>> blocks;

  void Offer(CLIPFORMAT format, const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    blocks.emplace_back(format, std::vector<unsigned char>(p, p + size));
  }
  void OfferWide(const char16_t* name, std::u16string text) {
    Offer(Format(name), text.c_str(), 2 * text.size() + 2);
  }

  // Matches by clipboard format alone and ignores the medium, aspect and index requested. Every
  // call makes a new block, which then belongs to the caller: with a null pUnkForRelease,
  // ReleaseStgMedium frees the memory itself.
  STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
    for (auto& [format, bytes] : blocks) {
      if (format != f->cfFormat) continue;
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      std::memcpy(GlobalLock(m->hGlobal), bytes.data(), bytes.size());
      GlobalUnlock(m->hGlobal);
      m->pUnkForRelease = nullptr;
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  STDMETHODIMP QueryGetData(FORMATETC* f) override {
    for (auto& block : blocks)
      if (block.first == f->cfFormat) return S_OK;
    return S_FALSE;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // As enumeration isn't supported here, a reader gets at the payload only by asking for each
  // format it knows.
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// Builds the block of a CF_HDROP: the header, each path with its terminator, and one more
// terminator that ends the list.
std::vector<unsigned char> DropFilesOf(std::initializer_list<std::u16string> paths) {
  std::vector<unsigned char> block(sizeof(DROPFILES));
  // The paths begin right behind the header, hence its own size as the offset. The last field
  // marks them as wide; without it they would be read as ANSI text.
  DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
  std::memcpy(block.data(), &head, sizeof(head));
  for (const auto& p : paths) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(p.c_str());
    block.insert(block.end(), bytes, bytes + 2 * p.size() + 2);
  }
  // Two zero bytes make one wide terminator. Following the one of the last path, it forms the
  // empty string at which the list stops.
  block.push_back(0);
  block.push_back(0);
  return block;
}

TEST(WidgetDragData, ReadsFilesTextAndTheTitleOfAVirtualFile) {
  {
    // Dropped files: every path, the first also as the file name; a shortcut among them gives
    // its address and its title.
    const std::u16string shortcut = TempFolder(u"Dropped Page.url");
    CStringW path(shortcut.c_str());
    // The file has to exist while the payload is read, because the address is found inside it;
    // only the title can be had from its name.
    ASSERT_TRUE(CreateInternetShortcut(path, u"https://example.org/page"));
    OfferedData offered;
    auto block = DropFilesOf({shortcut, u"/tmp/second.txt"});
    offered.Offer(CF_HDROP, block.data(), block.size());
    WidgetDragData read(&offered);
    EXPECT_EQ(read.files, (std::vector<std::u16string>{shortcut, u"/tmp/second.txt"}));
    EXPECT_EQ(read.fileName, shortcut);
    EXPECT_EQ(read.uri, u"https://example.org/page");
    EXPECT_EQ(read.title, u"Dropped Page");
    DeleteFileW(shortcut.c_str());
  }
  struct TextCase {
    std::u16string text;
    std::u16string uri;
  };
  for (const TextCase& c : {TextCase{u"http://", u""}, TextCase{u"http://a", u"http://a"},
                            TextCase{u"FTP://host", u""}, TextCase{u"https://x.test/", u"https://x.test/"}}) {
    OfferedData offered;
    offered.Offer(CF_UNICODETEXT, c.text.c_str(), 2 * c.text.size() + 2);
    WidgetDragData read(&offered);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.uri, c.uri) << tw::Utf16ToUtf8(c.text);
  }
  {
    // A link from a browser: the address and a descriptor of the shortcut it would make.
    OfferedData offered;
    offered.OfferWide(u"UniformResourceLocatorW", u"https://example.net/");
    FILEGROUPDESCRIPTORW group{};
    group.cItems = 1;
    // The size includes the terminator: nine units, 18 bytes. The expected title is this name
    // without its extension.
    std::memcpy(group.fgd[0].cFileName, u"Page.url", sizeof(u"Page.url"));
    offered.Offer(Format(u"FileGroupDescriptorW"), &group, sizeof(group));
    WidgetDragData read(&offered);
    EXPECT_EQ(read.uri, u"https://example.net/");
    EXPECT_EQ(read.title, u"Page");
  }
  {
    // An ANSI address and text without a terminator within their blocks.
    OfferedData offered;
    // The address has exactly 17 characters, and "unended" has 7 units or 14 bytes, so neither
    // size leaves room for a terminator. The reader has to stop at the end of the block.
    offered.Offer(Format(u"UniformResourceLocator"), "http://ansi.test/", 17);
    offered.Offer(CF_UNICODETEXT, u"unended", 14);
    WidgetDragData read(&offered);
    EXPECT_EQ(read.uri, u"http://ansi.test/");
    EXPECT_EQ(read.text, u"unended");
  }
}

TEST(WidgetDragData, FileTitleAndPrefixRules) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  };
  // The title starts after the last separator, slash or backslash, and ends before the last dot,
  // so "/a/b.c.d" gives "b.c". A dot at the very start cuts nothing off, which keeps ".profile"
  // whole, and a path that ends in a separator has an empty title.
  for (const Case& c : {Case{u"/home/u/.profile", u".profile"}, Case{u"/a/b.c.d", u"b.c"}, Case{u"C:\\x\\Page.url", u"Page"},
                        Case{u"plain", u"plain"}, Case{u"/dir.d/", u""}})
    EXPECT_EQ(GetFileTitle(c.path), c.title) << tw::Utf16ToUtf8(c.path);
  // The prefix alone doesn't count as a match: text must follow it. Case matters as well.
  EXPECT_FALSE(StartsWithText(u"http://", u"http://"));
  EXPECT_TRUE(StartsWithText(u"http://x", u"http://"));
  EXPECT_FALSE(StartsWithText(u"HTTP://x", u"http://"));
}

// Each query gives two things, an answer to the system and perhaps a report to the host. The steps
// cover a held button, a cursor at rest, Escape and a release, and then the choice of cursor.
TEST(WidgetDropSource, EndsOnEscapeOrReleaseAndReportsMovesOfTheDraggedWidget) {
  RecordingHost host;
  auto source = WidgetDropSource::Make(&host);
  source->SetDragSource(u"item", u"Window", u"");
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);  // no drag of the window's own: no report
  EXPECT_TRUE(host.sourceReports.empty());

  auto data = WidgetDataObject::Make(&host, nullptr, 0, 0, 0, 0);
  data->SetTexts({.text = u"t"}, u"left");
  host.current = data.Get();
  SetCursorPos(110, 120);
  // The first query with a drag of the window's own reports a move to the cursor, 110,120 on the
  // screen and 10,20 in the window.
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);  // the same point: no report
  // Escape cancels even while the button is still held. Both this and the release below report an
  // end but no move, as the cursor has stayed at the reported point; that makes three reports in
  // all.
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  ASSERT_EQ(host.sourceReports.size(), 3u);
  EXPECT_EQ(host.sourceReports[0].code, UINT(kDragMove));
  EXPECT_EQ(host.sourceReports[0].x, 10);
  EXPECT_EQ(host.sourceReports[0].y, 20);
  EXPECT_EQ(host.sourceReports[0].texts.text, u"t");
  EXPECT_EQ(host.sourceReports[1].code, UINT(kDragEnd));
  EXPECT_EQ(host.sourceReports[2].code, UINT(kDragEnd));

  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  source->SetDragSource(u"item", u"Window", u"sizewe");
  // Clears the cursor first, so that the one found below must have been set by GiveFeedback.
  SetCursor(nullptr);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_NONE), S_OK);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
  // Cursor names are matched with their case: "sizewe" is known, "SizeWE" isn't and falls back to
  // the system's cursors.
  source->SetDragSource(u"item", u"Window", u"SizeWE");
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_NONE), DRAGDROP_S_USEDEFAULTCURSORS);
}

TEST(WidgetDropSource, AReleaseThatComesWithAnUnreportedMoveCarriesTheDragThereFirst) {
  RecordingHost host;
  auto source = WidgetDropSource::Make(&host);
  source->SetDragSource(u"item", u"Window", u"");
  auto data = WidgetDataObject::Make(&host, nullptr, 0, 0, 0, 0);
  host.current = data.Get();
  SetCursorPos(110, 120);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  // No query comes between this move and the release, so the release is the first to see the new
  // point. The reports must be a move to 10, a move to 170 - 100 = 70 and the end at 70.
  SetCursorPos(170, 120);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  ASSERT_EQ(host.sourceReports.size(), 3u);
  EXPECT_EQ(host.sourceReports[1].code, UINT(kDragMove));
  EXPECT_EQ(host.sourceReports[1].x, 70);
  EXPECT_EQ(host.sourceReports[2].code, UINT(kDragEnd));
  EXPECT_EQ(host.sourceReports[2].x, 70);
}

// Walks one target through hovering, entering, moving, leaving and dropping, and checks after each
// step which effect it wrote and whether it asked the host.
TEST(WidgetDropTarget, ReportsStagesAndAsksForTheEffectOncePerPoint) {
  RecordingHost host;
  auto target = WidgetDropTarget::Make(&host);
  OfferedData offered;
  offered.OfferWide(u"UniformResourceLocatorW", u"https://example.com/");
  // Starts as copy, so that the "none" expected first shows that DragOver really writes the
  // effect.
  DWORD effect = DROPEFFECT_COPY;

  // Nothing asked at the client origin before any point was reported: the kept effect, none.
  ASSERT_EQ(target->DragOver(MK_LBUTTON, POINTL{100, 100}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  EXPECT_TRUE(host.effectQueries.empty());

  ASSERT_EQ(target->DragEnter(&offered, MK_LBUTTON, POINTL{120, 130}, &effect), S_OK);
  // Entering answers with move by itself; the host isn't asked until the first DragOver at a new
  // point.
  EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
  target->DragOver(MK_LBUTTON, POINTL{125, 130}, &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_LINK));
  // The point hasn't changed, so the link answered before is given again and the count of
  // questions stays at one.
  target->DragOver(MK_LBUTTON, POINTL{125, 130}, &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_LINK));
  EXPECT_EQ(host.effectQueries.size(), 1u);
  target->DragLeave();
  target->Drop(&offered, 0, POINTL{130, 140}, &effect);
  // A drop is answered with copy, whatever the host said while the drag was moving.
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));

  std::vector<std::vector<int>> reports;
  for (const auto& r : host.targetReports) reports.push_back({int(r.code), r.x, r.y});
  // Leaving has no point of its own and reports -10000 for both coordinates. The very first
  // DragOver is missing here because it lay at the client origin and was not reported.
  EXPECT_EQ(reports, (std::vector<std::vector<int>>{{kDragEnter, 20, 30}, {kDragOver, 25, 30},
                                                    {kDragLeave, -10000, -10000}, {kDrop, 30, 40}}));
  EXPECT_EQ(host.targetReports.back().texts.uri, u"https://example.com/");  // the payload read at enter
}

}  // namespace
