#include "BookmarkExport.h"

#include "TabModelSupport.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace input {

namespace {

constexpr char16_t kBookmarkFolder[] = u"{00000000-0000-0000-1000-000000000001}";
constexpr char16_t kUnsortedFolder[] = u"{00000000-0000-0000-1000-000000000003}";
constexpr char16_t kLineEnd[] = u"\r\n";

std::u16string StringProperty(YzIBookmarkManagerV3* store, LPCWSTR id, LPCWSTR key) {
  StringPtr value;
  if (FAILED(store->GetStringProperty(id, key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

LONGLONG IntProperty(YzIBookmarkManagerV3* store, LPCWSTR id, LPCWSTR key) {
  LONGLONG value = 0;
  return SUCCEEDED(store->GetIntProperty(id, key, &value)) ? value : 0;
}

std::u16string Decimal(LONGLONG value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

ComPtr<YzIStringArray> Children(YzIBookmarkManagerV3* store, LPCWSTR id) {
  ComPtr<YzIStringArray> children;
  if (FAILED(store->GetChildren(id, u"_children", children.Put()))) children.Reset();
  return children;
}

}  // namespace

std::u16string HtmlText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\r': case u'\n': out += u' '; break;
      default: out += c;
    }
  }
  return out;
}

std::u16string HtmlAttributeUri(std::u16string_view uri) {
  std::u16string out;
  out.reserve(uri.size());
  for (const char16_t c : uri) {
    switch (c) {
      case u'"': out += u"%22"; break;
      case u'\r': out += u"%0D"; break;
      case u'\n': out += u"%0A"; break;
      default: out += c;
    }
  }
  return out;
}

void WriteBookmarkFolderHtml(YzIBookmarkManagerV3* store, LPCWSTR folderId, std::u16string& out,
                             const std::u16string& indent) {
  ComPtr<YzIStringArray> children = Children(store, folderId);
  UINT count = 0;
  if (!children || FAILED(children->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    StringPtr idText;
    if (FAILED(children->GetAt(i, idText.Put()))) continue;
    const std::u16string id = tab::TextOf(idText.Get());
    LONGLONG type = 0;
    if (FAILED(store->GetIntProperty(id.c_str(), u"type", &type))) continue;
    if (type == 2) {
      if (id == kUnsortedFolder) {
        ComPtr<YzIStringArray> unsorted = Children(store, id.c_str());
        UINT inside = 0;
        if (!unsorted || FAILED(unsorted->GetCount(&inside)) || inside == 0) continue;
      }
      out += indent + u"<DT><H3 FOLDED ADD_DATE=\"" + Decimal(IntProperty(store, id.c_str(), u"addtime")) + u"\">" +
             HtmlText(StringProperty(store, id.c_str(), u"_displayname")) + u"</H3>" + kLineEnd;
      out += indent + u"<DL><p>" + kLineEnd;
      WriteBookmarkFolderHtml(store, id.c_str(), out, indent + u"    ");
      out += indent + u"</DL><p>" + kLineEnd;
    } else if (type == 1) {
      const std::u16string name = StringProperty(store, id.c_str(), u"name");
      if (name == u"-") {
        out += indent + u"<HR>" + kLineEnd;
        continue;
      }
      out += indent + u"<DT><A HREF=\"" + HtmlAttributeUri(StringProperty(store, id.c_str(), u"uri")) +
             u"\" ADD_DATE=\"" + Decimal(IntProperty(store, id.c_str(), u"addtime")) + u"\" LAST_MODIFIED=\"" +
             Decimal(IntProperty(store, id.c_str(), u"lastupdatetime")) + u"\" >" + HtmlText(name) + u"</A>" + kLineEnd;
    }
  }
}

std::u16string ComposeBookmarkHtml(YzIBookmarkManagerV3* store) {
  std::u16string out;
  for (const char16_t* line :
       {u"<!DOCTYPE NETSCAPE-Bookmark-file-1>", u"<!-- This is an automatically generated file.",
        u"     It will be read and overwritten.", u"     DO NOT EDIT! -->",
        u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">", u"<TITLE>Bookmarks</TITLE>",
        u"<H1>Bookmarks</H1>", u"<DL><p>"})
    out += std::u16string(line) + kLineEnd;
  WriteBookmarkFolderHtml(store, kBookmarkFolder, out, u"    ");
  out += std::u16string(u"</DL><p>") + kLineEnd;
  return out;
}

namespace {

// The folder the user picks for the file, empty when the dialog was cancelled.
std::u16string AskForExportFolder() {
  const CStringW description = TranslateText(
      u"ブックマークを HTML 形式でエクスポートします。\nラベル情報はエクスポートできません。", "ActionImplSub2", 0);
  BROWSEINFOW info{};
  info.hwndOwner = GetWidgetHwnd(u"MainWindow");
  if (!info.hwndOwner) info.hwndOwner = GetActiveWindow();
  info.lpszTitle = description.GetString();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_VALIDATE | BIF_NEWDIALOGSTYLE | BIF_UAHINT;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return {};
  WCHAR path[MAX_PATH] = {};
  const bool fileSystem = SHGetPathFromIDListW(chosen, path) != FALSE;
  ILFree(chosen);
  return fileSystem ? std::u16string(path) : std::u16string();
}

// The wait cursor while the export runs, the previous one back however it ends.
class WaitCursor {
 public:
  explicit WaitCursor(bool show) : shown_(show), previous_(show ? SetCursor(LoadCursorW(nullptr, IDC_WAIT)) : nullptr) {}
  ~WaitCursor() {
    if (shown_) SetCursor(previous_);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_;
  HCURSOR previous_;
};

}  // namespace

HRESULT ExportBookmarksAsHtml(const std::u16string& given, bool interactive) {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store) return E_FAIL;
  const std::u16string folder = given.empty() && interactive ? AskForExportFolder() : given;
  if (folder.empty()) return E_ABORT;
  const std::u16string name = std::u16string(ExpandAppPlaceholders(TranslateText(u"{appdisp}", "ActionImplSub2", 0)).GetString()) +
                              u" " + TranslateText(u"ブックマーク", "ActionImplSub2", 0);
  WaitCursor wait(interactive);
  std::u16string path = tab::JoinPath(folder, {name});
  if (path.empty()) return E_FAIL;
  // As the shell adds an extension: not to a name that already ends in one.
  const LPCWSTR extension = PathFindExtensionW(path.c_str());
  if (!extension || !*extension) path += u".html";
  const HRESULT written = WriteUtf8TextFile(path.c_str(), ComposeBookmarkHtml(store.Get()).c_str());
  if (FAILED(written)) return written;
  if (interactive) {
    const CStringW caption = ExpandAppPlaceholders(u"{appdisp}");
    ShowMessageBox(TranslateText(u"ブックマークのエクスポートが完了しました。", "ActionImplSub2", 0), MB_OK, 0,
                   caption.GetString(), 0, 0);
  }
  return S_OK;
}

}  // namespace input
