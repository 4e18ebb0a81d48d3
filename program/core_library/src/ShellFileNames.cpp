// The shell helpers that OmbrixLib shares with the core: file names made from titles, Internet
// shortcut files and the folders they go in, and the global blocks of the clipboard. Apart from
// the other shell helpers, so that the library links these alone.
#include "core_library/ShellHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/com/stream.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

bool IsForbiddenFileNameCharacter(WCHAR c) {
  return c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'/' || c == u'\\' || c == u'|' || c == u'?' ||
         c == u'*';
}

// Every occurrence of the name, in any case, replaced by the prefix and the name in capitals.
CStringW ReplaceNoCase(const CStringW& text, const CStringW& name, const CStringW& replacement) {
  const std::u16string lower = tw::WideLower(text.GetString());
  const std::u16string lowerName = tw::WideLower(name.GetString());
  CStringW result;
  std::size_t start = 0;
  for (std::size_t at = lower.find(lowerName); at != std::u16string::npos; at = lower.find(lowerName, start)) {
    result += std::u16string(text.GetString() + start, at - start).c_str();
    result += replacement;
    start = at + lowerName.size();
  }
  result += text.GetString() + start;
  return result;
}

}  // namespace

HGLOBAL GlobalCopy(const void* data, SIZE_T bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return nullptr;
  void* target = GlobalLock(block);
  if (!target) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, data, bytes);
  GlobalUnlock(block);
  return block;
}

bool CreateFolderForPath(LPCWSTR path) {
  if (!path || !*path) return false;
  CStringW folder(path);
  const WCHAR end = folder[folder.GetLength() - 1];
  if (end != u'/' && end != u'\\') {
    const int last = std::max(folder.ReverseFind(u'/'), folder.ReverseFind(u'\\'));
    if (last < 0) return false;
    folder = folder.Left(last + 1);
  }
  const int result = SHCreateDirectoryExW(nullptr, folder, nullptr);
  return result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS || result == ERROR_ALREADY_EXISTS;
}

CStringW MakeValidFileName(LPCWSTR title, LPCWSTR replacement, LPCWSTR prefix) {
  // A null text means the default: with no replacement the refused characters would run the
  // words together, and with no prefix a device name would stay a device name.
  const CStringW prefixText(prefix ? prefix : u"_");
  if (!title || !*title) return prefixText;
  const CStringW whole(title);
  const CStringW replacementText(replacement ? replacement : u"-");
  const int dot = whole.ReverseFind(u'.');
  const CStringW base = dot < 0 ? whole : whole.Left(dot);
  const CStringW extension = dot < 0 ? CStringW() : whole.Mid(dot);

  CStringW name;
  for (int i = 0; i < base.GetLength() && name.GetLength() < 80; ++i) {
    if (IsForbiddenFileNameCharacter(base[i])) name += replacementText;
    else name += base[i];
  }
  for (int i = 0; i < extension.GetLength(); ++i) {
    if (IsForbiddenFileNameCharacter(extension[i])) name += replacementText;
    else name += extension[i];
  }

  static constexpr const char16_t* kDeviceNames[] = {
      u"CON",  u"PRN",  u"AUX",  u"NUL",  u"COM1", u"COM2", u"COM3", u"COM4", u"COM5", u"COM6", u"COM7",
      u"COM8", u"COM9", u"LPT1", u"LPT2", u"LPT3", u"LPT4", u"LPT5", u"LPT6", u"LPT7", u"LPT8", u"LPT9"};
  for (const char16_t* device : kDeviceNames) {
    const int nameDot = name.ReverseFind(u'.');
    const CStringW stem = nameDot < 0 ? name : name.Left(nameDot);
    if (tw::WideCompareNoCase(stem.GetString(), device) == 0) name = ReplaceNoCase(name, device, prefixText + device);
  }
  return name;
}

bool CreateInternetShortcut(CStringW& path, LPCWSTR url) {
  if (!url) return false;
  const int last = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
  const CStringW target = path.Left(last + 1) + MakeValidFileName(CStringW(path.Mid(last + 1)));
  CreateFolderForPath(target);
  if (FAILED(tw::WriteInternetShortcut(target, url))) return false;
  path = target;
  return true;
}

CStringW ReadInternetShortcutUrl(const CStringW& path) {
  std::u16string url;
  if (FAILED(tw::ReadInternetShortcut(path, url))) return CStringW();
  return CStringW(url.c_str());
}
