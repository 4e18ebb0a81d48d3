// The Bookmark Editor over a document of 20 000 bookmarks in 200 folders, each path against the
// least the same work needs, in the same run:
// - one search pass for two words (the results node made and every bookmark tested) against
//   upper-casing the same three fields of every bookmark and looking for both words in them;
// - one undo snapshot (the document's text with the folders open and the rows chosen) against
//   the document's text alone;
// - painting a screen of the list's rows, their texts asked for row by row, against drawing
//   the same texts in the same font.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "editor/BookmarkEditorForm.h"
#include "framework/Graphics.h"
#include "platform/commctrl/listview.h"
#include "platform/gdi.h"
#include "platform/utf16.h"
#include "tests/BookmarkEditorServices.h"

namespace {

constexpr int kFolders = 200, kBookmarks = 20000;

std::string Id(char kind, int n) {
  std::string digits = std::to_string(n);
  return "{" + std::string(1, kind) + "0000000-0000-0000-0000-" + std::string(12 - digits.size(), '0') + digits + "}";
}

std::u16string DocumentText() {
  std::string items = "\"{00000000-0000-0000-1000-000000000001}\":{\"type\":\"folder\",\"name\":\"\",\"permanent\":1}";
  std::string tree;
  for (int f = 0; f < kFolders; ++f) {
    items += ",\"" + Id('A', f) + "\":{\"type\":\"folder\",\"name\":\"folder " + std::to_string(f) + "\"}";
    tree += std::string(f ? "," : "") + "{\"" + Id('A', f) + "\":[";
    for (int b = f; b < kBookmarks; b += kFolders) {
      items += ",\"" + Id('B', b) + "\":{\"type\":\"item\",\"name\":\"Page \\u00e9 " + std::to_string((b * 7919) % kBookmarks) +
               "\",\"uri\":\"https://site" + std::to_string(b) + ".example/path\",\"comment\":\"note " + std::to_string(b % 97) +
               "\",\"addtime\":1700000000,\"lastupdatetime\":1700000001}";
      tree += std::string(b == f ? "" : ",") + "\"" + Id('B', b) + "\"";
    }
    tree += "]}";
  }
  return tw::Utf8ToUtf16("{\"Items\":{" + items + "},\"TreeStructures\":{\"{00000000-0000-0000-1000-000000000001}\":[" + tree +
                         "]}}");
}

// One editor shown over the document for the whole run, with the first folder open in the list.
struct Editor {
  Editor() {
    services.store.document = DocumentText();
    form = std::make_unique<TBookmarkEditorForm>(services.wrap.Get(), nullptr, bookmarkLang.Get(),
                                                 TRecoveryManLangFactory::GetLang(1041, nullptr));
    form->ShowForm();
    if (form->Document()) form->SelectFolder(form->Document()->Get_RootFolder()->Get_Items()->Get_Item(0).Get());
  }
  BookmarkEditorServices services;
  ComPtr<IBookmarkItemLang> bookmarkLang = TBookmarkItemLangImpl::Make();
  std::unique_ptr<TBookmarkEditorForm> form;
};

Editor& TheEditor() {
  static Editor* editor = new Editor;  // the windows go with the process
  return *editor;
}

// Every bookmark's title, address and comment, in the document's order.
std::vector<std::u16string> Fields() {
  std::vector<std::u16string> fields;
  bool stop = false;
  TheEditor().form->Document()->Get_RootFolder()->ForEach(
      [&](IBookmarkItem* item, bool&) {
        if (auto bookmark = item->AsBookmark()) {
          fields.push_back(bookmark->Get_Name());
          fields.push_back(bookmark->Get_URL());
          fields.push_back(bookmark->Get_Comment());
        }
      },
      stop);
  return fields;
}

void EditorSearchPassForTwoWords(benchmark::State& state) {
  TBookmarkEditorForm& form = *TheEditor().form;
  // The two orders of the words find the same; the text differs, so each pass searches again.
  const char16_t* texts[] = {u"site 123", u"123 site"};
  int pass = 0;
  for (auto _ : state) {
    SetWindowTextW(form.SearchBox(), texts[pass++ % 2]);
    form.SearchNow();
  }
  if (form.ListItems() == nullptr || form.ListItems()->Count() == 0) state.SkipWithError("the search found nothing");
}

void UpperCasedScanOfTheSameFields(benchmark::State& state) {
  const std::vector<std::u16string> fields = Fields();
  const std::u16string first = u"SITE", second = u"123";
  for (auto _ : state) {
    int found = 0;
    for (std::size_t i = 0; i < fields.size(); i += 3)
      for (std::size_t field = i; field < i + 3; ++field) {
        const std::u16string upper = tw::WideUpper(fields[field]);
        if (upper.find(first) != std::u16string::npos && upper.find(second) != std::u16string::npos) {
          ++found;
          break;
        }
      }
    benchmark::DoNotOptimize(found);
  }
}

void EditorUndoSnapshot(benchmark::State& state) {
  TBookmarkEditorForm& form = *TheEditor().form;
  for (auto _ : state) {
    form.BeginEdit();
    form.EndEdit(false);
  }
}

void DocumentTextAlone(benchmark::State& state) {
  IBookmarkData* document = TheEditor().form->Document();
  for (auto _ : state) {
    std::u16string text = document->GetJSONText();
    benchmark::DoNotOptimize(text.data());
  }
}

// The list shows the first folder's rows (a search before shows its results).
RECT ListClient() {
  IBookmarkData* document = TheEditor().form->Document();
  TheEditor().form->SelectFolder(document->Get_RootFolder()->Get_Items()->Get_Item(0).Get());
  RECT client{};
  GetClientRect(TheEditor().form->List(), &client);
  return client;
}

void EditorListScreenOfRows(benchmark::State& state) {
  HWND list = TheEditor().form->List();
  const RECT client = ListClient();
  TBitmap screen(client.right, client.bottom);
  for (auto _ : state) SendMessageW(list, WM_PAINT, reinterpret_cast<WPARAM>(screen.Canvas()), 0);
}

// The texts of the rows the list shows, cell by cell, drawn where the list puts them.
void TextsOfTheSameRowsAlone(benchmark::State& state) {
  HWND list = TheEditor().form->List();
  const RECT client = ListClient();
  TBitmap screen(client.right, client.bottom);
  struct Cell {
    std::u16string text;
    RECT rect;
  };
  std::vector<Cell> cells;
  const int top = int(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  const int shown = int(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)) + 1;
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = top; row < std::min(count, top + shown); ++row) {
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds));
    int left = bounds.left;
    for (int column = 0; column < 3; ++column) {
      char16_t text[260] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 260;
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      const int width = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
      cells.push_back({text, RECT{left, bounds.top, left + width, bounds.bottom}});
      left += width;
    }
  }
  HDC dc = screen.Canvas();
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  for (auto _ : state)
    for (Cell& cell : cells)
      DrawTextW(dc, cell.text.c_str(), int(cell.text.size()), &cell.rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, font);
  if (cells.empty()) state.SkipWithError("the list shows no rows");
}

BENCHMARK(EditorSearchPassForTwoWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UpperCasedScanOfTheSameFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorUndoSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DocumentTextAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorListScreenOfRows)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TextsOfTheSameRowsAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp = [] { return TheEditor().form->Document() != nullptr && TheEditor().form->ListItems() != nullptr; },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nthe editor's paths against the least the same work needs (time; below 1 is faster):\n");
          tw::bench::PrintTimeRatio(times, "search pass for two words", "EditorSearchPassForTwoWords",
                                    "UpperCasedScanOfTheSameFields");
          tw::bench::PrintTimeRatio(times, "undo snapshot", "EditorUndoSnapshot", "DocumentTextAlone");
          tw::bench::PrintTimeRatio(times, "a screen of rows", "EditorListScreenOfRows", "TextsOfTheSameRowsAlone");
        },
});

}  // namespace
