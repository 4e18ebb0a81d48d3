#include "WidgetDragData.h"

#include <atomic>
#include <cstring>

#include "core_library/ShellHelpers.h"
#include "platform/codepage.h"
#include "platform/root.h"
#include "platform/shell/dragdrop.h"
#include "platform/user.h"

namespace {

// The id "ObjectW" got when the first data object registered it; a platform reset starts the
// registered names afresh, and with them this.
std::atomic<CLIPFORMAT> g_objectFormat{0};
const bool g_resetRegistered = [] {
  tw::RegisterPlatformResetHandler([] { g_objectFormat = 0; });
  return true;
}();

// CF_HDROP paths are read into a buffer of this many characters.
constexpr UINT kDroppedPathCapacity = 2084;

// The medium of a format the data object says it has and gives as global memory; the caller
// releases it.
bool GetGlobalMedium(IDataObject* data, CLIPFORMAT format, STGMEDIUM* medium) {
  if (!format) return false;
  FORMATETC etc = DragFormatEtc(format);
  if (data->QueryGetData(&etc) != S_OK) return false;
  *medium = STGMEDIUM{};
  if (data->GetData(&etc, medium) != S_OK) return false;
  if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) return true;
  ReleaseStgMedium(medium);
  return false;
}

// A zero-terminated text of the format, read within its block: another program's data object
// may hand a block without the terminator.
bool ReadText(IDataObject* data, CLIPFORMAT format, bool wide, std::u16string* out) {
  STGMEDIUM medium{};
  if (!GetGlobalMedium(data, format, &medium)) return false;
  const SIZE_T size = GlobalSize(medium.hGlobal);
  const auto* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
  if (bytes) {
    if (wide) {
      std::u16string text;
      for (SIZE_T at = 0; at + 2 <= size; at += 2) {
        char16_t c;
        std::memcpy(&c, bytes + at, 2);
        if (c == 0) break;
        text += c;
      }
      *out = std::move(text);
    } else {
      *out = tw::CodePageToWide(CP_ACP, std::string(bytes, strnlen(bytes, size)));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return bytes != nullptr;
}

// The file name of the first descriptor of a "FileGroupDescriptorW" block.
std::u16string FirstDescriptorName(IDataObject* data, CLIPFORMAT format) {
  STGMEDIUM medium{};
  std::u16string name;
  if (!GetGlobalMedium(data, format, &medium)) return name;
  const SIZE_T size = GlobalSize(medium.hGlobal);
  if (const auto* group = static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(medium.hGlobal))) {
    if (size >= offsetof(FILEGROUPDESCRIPTORW, fgd) + sizeof(FILEDESCRIPTORW) && group->cItems > 0) {
      const WCHAR* file = group->fgd[0].cFileName;
      name.assign(file, std::char_traits<char16_t>::length(file) < MAX_PATH ? std::char_traits<char16_t>::length(file)
                                                                             : MAX_PATH);
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return name;
}

}  // namespace

CLIPFORMAT WidgetDragFormats::Register(const char16_t* name) { return CLIPFORMAT(RegisterClipboardFormatW(name)); }
CLIPFORMAT WidgetDragFormats::KnownObjectFormat() { return g_objectFormat; }
void WidgetDragFormats::NoteObjectFormat(CLIPFORMAT format) { g_objectFormat = format; }

FORMATETC DragFormatEtc(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

WidgetDragData::WidgetDragData(IDataObject* data) {
  if (!data) return;
  const CLIPFORMAT urlW = WidgetDragFormats::Register(u"UniformResourceLocatorW");
  const CLIPFORMAT url = WidgetDragFormats::Register(u"UniformResourceLocator");
  const CLIPFORMAT fileNameW = WidgetDragFormats::Register(u"FileNameW");
  const CLIPFORMAT fileNameA = WidgetDragFormats::Register(u"FileName");
  const CLIPFORMAT descriptors = WidgetDragFormats::Register(u"FileGroupDescriptorW");

  if (!ReadText(data, urlW, true, &uri)) ReadText(data, url, false, &uri);
  if (!ReadText(data, fileNameW, true, &fileName)) ReadText(data, fileNameA, false, &fileName);
  if (!ReadText(data, CF_UNICODETEXT, true, &text)) ReadText(data, CF_TEXT, false, &text);
  ReadText(data, WidgetDragFormats::KnownObjectFormat(), true, &object);

  STGMEDIUM medium{};
  if (GetGlobalMedium(data, CF_HDROP, &medium)) {
    HDROP drop = reinterpret_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    WCHAR path[kDroppedPathCapacity];
    for (UINT i = 0; i < count; ++i) {
      const UINT length = DragQueryFileW(drop, i, path, kDroppedPathCapacity);
      files.emplace_back(path, length);
    }
    if (!files.empty()) fileName = files.front();
    ReleaseStgMedium(&medium);
  }

  if (uri.empty()) {
    if (!fileName.empty()) {
      CStringW address = ReadInternetShortcutUrl(CStringW(fileName.c_str()));
      if (!address.IsEmpty()) {
        uri.assign(address.GetString(), size_t(address.GetLength()));
        title = GetFileTitle(fileName);
      }
    }
    if (uri.empty() && !text.empty() &&
        (StartsWithText(text, u"http://") || StartsWithText(text, u"https://") || StartsWithText(text, u"ftp://")))
      uri = text;
    if (uri.empty()) return;
  }
  if (title.empty()) {
    const std::u16string name = FirstDescriptorName(data, descriptors);
    if (!name.empty()) title = GetFileTitle(name);
  }
}

std::u16string GetFileTitle(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"/\\");
  std::u16string_view name = separator == std::u16string_view::npos ? path : path.substr(separator + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::u16string(name);
}

bool StartsWithText(std::u16string_view text, std::u16string_view prefix) {
  return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
}
