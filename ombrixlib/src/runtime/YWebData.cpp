#include "ombrixlib/YWebData.h"

#include <cstring>
#include <string>
#include <vector>

#include "ombrixlib/ProductPlaceholders.h"
#include "ombrixlib/YCharConv.h"
#include "ombrixlib/YMisc.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/user.h"

namespace {

// The shell's file group descriptor: a count, then 592-byte descriptors whose file name
// starts 72 bytes in.
constexpr size_t kDescriptorNameOffset = 4 + 72;
constexpr size_t kDescriptorNameLength = 260;

// The one place both the writer and the clean-up take the temporary folder from, so that the
// clean-up always looks where the shortcuts were written.
std::u16string TempShortcutFolder() {
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  ATL::CStringW product = ExpandProductPlaceholders(TranslateAppPlaceholder());
  std::u16string folder = temp;
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  folder += std::u16string(product.GetString(), size_t(product.GetLength())) + u"TemporaryFolder/";
  return folder;
}

// The title Explorer shows for a file: its name without folder and extension.
std::u16string FileTitle(const std::u16string& path) {
  size_t separator = path.find_last_of(u"/\\");
  std::u16string name = separator == std::u16string::npos ? path : path.substr(separator + 1);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

// The first file of a drop block.
bool FirstDroppedFile(HGLOBAL block, std::u16string& path) {
  if (!block) return false;
  SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  if (!bytes) return false;
  bool found = false;
  if (size >= sizeof(DROPFILES)) {
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.pFiles < size) {
      if (header.fWide) {
        const auto* wide = reinterpret_cast<const char16_t*>(bytes + header.pFiles);
        size_t room = (size - header.pFiles) / sizeof(char16_t), count = 0;
        while (count < room && wide[count]) ++count;
        path.assign(wide, count);
      } else {
        const auto* ansi = reinterpret_cast<const char*>(bytes + header.pFiles);
        size_t count = strnlen(ansi, size - header.pFiles);
        YCharConv conv;
        std::string text(ansi, count);
        const WCHAR* converted = conv.a2t(text.c_str());
        path = converted ? converted : u"";
      }
      found = !path.empty();
    }
  }
  GlobalUnlock(block);
  return found;
}

HGLOBAL SharedBlock(const void* data, size_t bytes, size_t room) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, room);
  if (!block) return nullptr;
  if (void* target = GlobalLock(block)) {
    std::memcpy(target, data, bytes);
    GlobalUnlock(block);
  }
  return block;
}

}  // namespace

YWebDataObjectAnalyzer::YWebDataObjectAnalyzer(YIOleDataObject* data) : m_pDataObject(data) {
  if (m_pDataObject) m_pDataObject->AddRef();
}

YWebDataObjectAnalyzer::~YWebDataObjectAnalyzer() {
  if (m_pDataObject) m_pDataObject->Release();
}

bool YWebDataObjectAnalyzer::GetName(YString& name) {
  if (!m_pDataObject) return false;
  UINT descriptor = RegisterClipboardFormatW(u"FileGroupDescriptorW");
  if (m_pDataObject->IsDataAvailable(descriptor, -1)) {
    HGLOBAL block = m_pDataObject->GetGlobalData(descriptor, -1);
    bool read = false;
    if (block) {
      SIZE_T size = GlobalSize(block);
      const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
      DWORD count = 0;
      if (bytes && size >= kDescriptorNameOffset + kDescriptorNameLength * 2) {
        std::memcpy(&count, bytes, sizeof count);
        if (count > 0) {
          std::u16string file(kDescriptorNameLength, 0);
          std::memcpy(file.data(), bytes + kDescriptorNameOffset, kDescriptorNameLength * 2);
          file.resize(std::char_traits<char16_t>::length(file.c_str()));
          name = FileTitle(file).c_str();
          read = true;
        }
      }
      if (bytes) GlobalUnlock(block);
      GlobalFree(block);
    }
    if (read) return true;
  }
  if (m_pDataObject->IsDataAvailable(CF_HDROP, -1)) {
    HGLOBAL block = m_pDataObject->GetGlobalData(CF_HDROP, -1);
    std::u16string path;
    bool found = FirstDroppedFile(block, path);
    if (block) GlobalFree(block);
    if (found) {
      name = FileTitle(path).c_str();
      return true;
    }
  }
  return false;
}

bool YWebDataObjectAnalyzer::GetUri(YString& uri) {
  if (!m_pDataObject) return false;
  if (m_pDataObject->IsDataAvailable(CF_HDROP, -1)) {
    HGLOBAL block = m_pDataObject->GetGlobalData(CF_HDROP, -1);
    std::u16string path;
    bool found = FirstDroppedFile(block, path);
    if (block) GlobalFree(block);
    if (!found) return false;
    YString address = GetInternetShortcutUrl(path.c_str());
    uri = address.IsEmpty() ? YString(path.c_str()) : address;
    return true;
  }
  bool wide = m_pDataObject->IsDataAvailable(CF_UNICODETEXT, -1);
  if (!wide && !m_pDataObject->IsDataAvailable(CF_TEXT, -1)) return false;
  HGLOBAL block = m_pDataObject->GetGlobalData(wide ? CF_UNICODETEXT : CF_TEXT, -1);
  if (!block) return true;
  SIZE_T size = GlobalSize(block);
  if (const void* bytes = GlobalLock(block)) {
    if (wide) {
      const auto* text = static_cast<const char16_t*>(bytes);
      size_t count = 0;
      while (count < size / 2 && text[count]) ++count;
      uri = std::u16string(text, count).c_str();
    } else {
      std::string text(static_cast<const char*>(bytes), strnlen(static_cast<const char*>(bytes), size));
      YCharConv conv;
      const WCHAR* converted = conv.a2t(text.c_str());
      uri = converted ? converted : u"";
    }
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return true;
}

YString YWebDataObjectAnalyzer::GetInternetShortcutUrl(const WCHAR* path) { return YMisc::GetInternetShortcutUrl(path); }

YWebDataSourceFactory::YWebDataSourceFactory() = default;
YWebDataSourceFactory::~YWebDataSourceFactory() = default;

void YWebDataSourceFactory::SetUri(const WCHAR* uri) { m_strUri = uri ? uri : u""; }
void YWebDataSourceFactory::SetTitle(const WCHAR* title) { m_strTitle = title ? title : u""; }

bool YWebDataSourceFactory::CreateDataSource(YIOleDataSource* source) {
  if (m_strUri.IsEmpty() || !source) return false;
  if (m_strTitle.IsEmpty()) m_strTitle = m_strUri;
  YString path = CreateTempShortcutFile(m_strTitle.c_str(), m_strUri.c_str());
  if (path.IsEmpty()) return false;
  m_strTempFile = path;
  source->Empty();
  if (HGLOBAL wide = CreateUriTextW(m_strUri.c_str())) source->CacheGlobalData(CF_UNICODETEXT, wide, -1);
  if (HGLOBAL ansi = CreateUriText(m_strUri.c_str())) source->CacheGlobalData(CF_TEXT, ansi, -1);
  if (HGLOBAL drop = CreateDropSourceData(path.c_str())) source->CacheGlobalData(CF_HDROP, drop, -1);
  return true;
}

YString YWebDataSourceFactory::CreateTempShortcutFile(const WCHAR* title, const WCHAR* uri) {
  std::u16string folder = TempShortcutFolder();
  CreateDirectoryW(folder.c_str(), nullptr);
  std::u16string name = YMisc::MakeSurePrettyFileName((std::u16string(title ? title : u"") + u".url").c_str(), u"-",
                                                      u"_")
                            .c_str();
  std::u16string path = folder + name;
  if (!CreateInternetShortcutFile(path.c_str(), uri)) return YString();
  return YString(path.c_str());
}

HGLOBAL YWebDataSourceFactory::CreateDropSourceData(const WCHAR* path) {
  std::u16string file = path ? path : u"";
  size_t room = 2 * file.size() + 24;
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, room);
  if (!block) return nullptr;
  if (auto* bytes = static_cast<BYTE*>(GlobalLock(block))) {
    DROPFILES header{20, {0, 0}, FALSE, TRUE};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + 20, file.data(), file.size() * 2);  // the zero fill ends the list
    GlobalUnlock(block);
  }
  return block;
}

HGLOBAL YWebDataSourceFactory::CreateUriText(const WCHAR* uri) {
  if (!uri || !*uri) return nullptr;
  YCharConv conv;
  const char* ansi = conv.t2a(uri);
  if (!ansi) return nullptr;
  size_t length = std::strlen(ansi);
  return SharedBlock(ansi, length, length + 1);
}

HGLOBAL YWebDataSourceFactory::CreateUriTextW(const WCHAR* uri) {
  if (!uri || !*uri) return nullptr;
  size_t length = std::char_traits<char16_t>::length(uri);
  return SharedBlock(uri, length * 2, length * 2 + 2);
}

bool YWebDataSourceFactory::CreateInternetShortcutFile(const WCHAR* path, const WCHAR* uri) {
  return YMisc::CreateInternetShortcutFile(path, uri);
}

void YWebDataSourceFactory::DeleteTemp() {
  if (m_strTempFile.IsEmpty()) return;
  DeleteFileW(m_strTempFile.c_str());
  m_strTempFile = u"";
}

void YWebDataSourceFactory::ClearTempShortcutFile() {
  std::u16string folder = TempShortcutFolder();
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((folder + u"*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::u16string name = entry.cFileName;
      if (YMisc::IsFileExt(name.c_str(), u".url") || name.find(u'.') == std::u16string::npos)
        DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}
