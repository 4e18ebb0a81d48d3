/*
 * Keeps ordered lists in an INI file by reading a whole list into memory, changing it there and
 * writing it back from key 1. An entry string is parsed into section, item and position, and
 * adding or removing it works on that section's list. A description counts as enabled when every
 * one of its entries is found in the lists, and that answer is cached in the object. Functions
 * that change files first ask whether files may be changed, and give up if not.
 */
#include "installer/StyleRegistration.h"

#include <sys/stat.h>

#include <vector>

#include "installer/InstallerSupport.h"
#include "installer/YSiDescription.h"
#include "platform/kernel/file.h"
#include "platform/kernel/profile.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kItemUnits = 1024;

// Empty parts are kept, so "a//b" gives three parts and an empty text gives one empty part; the
// result is never empty.
std::vector<std::u16string> SplitAt(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
    if (at == std::u16string::npos) return parts;
    start = at + 1;
  }
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) { return tw::WideCompareNoCase(a, b) == 0; }

bool WriteList(const std::u16string& section, const std::vector<std::u16string>& items, bool deleteNext) {
  const std::u16string file = PluginsIniPath();
  bool ok = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::u16string key = section + tw::WideFormat(u"%d", static_cast<int>(i + 1));
    // The write stands before `&& ok` so that one failed item does not stop the later ones from
    // being written.
    ok = installer::PrivilegedWriteProfileString(section.c_str(), key.c_str(), items[i].c_str(), file) && ok;
  }
  if (deleteNext) {
    // A null value deletes the key. ReadStyleList stops at the first missing key, so this is what
    // shortens the list: with 3 of 4 items kept, keys 1 to 3 are rewritten and key 4 goes.
    const std::u16string key = section + tw::WideFormat(u"%d", static_cast<int>(items.size() + 1));
    installer::PrivilegedWriteProfileString(section.c_str(), key.c_str(), nullptr, file);
  }
  installer::PrivilegedJoin();
  return ok;
}

bool IsLink(const std::u16string& path) {
  struct stat status {};
  // lstat describes the link itself; stat would describe its target and the link would go
  // unnoticed.
  return ::lstat(tw::Utf16ToUtf8(path).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

std::u16string PluginsIniPath() { return installer::Folder(u"file.plugins.ini"); }

std::u16string CurrentStyleName() {
  WCHAR buffer[kItemUnits] = {};
  GetPrivateProfileStringW(u"General", u"Style", u"default", buffer, kItemUnits,
                           installer::Folder(u"file.prefs.ini").c_str());
  // The default passed above covers only a missing key; a "Style" key with no value gives an empty
  // buffer and is caught here.
  return buffer[0] ? buffer : u"default";
}

std::u16string StyleFilePath(const std::u16string& style) {
  return installer::Folder(u"client.styles") + style + u".ini";
}

// An existing file is never overwritten, since it holds the lists as changed so far. Without the
// setting file or the style's own file there is nothing to copy, and the result is false.
bool EnsurePluginsIni() {
  if (!installer::CanChangeFiles()) return false;
  const std::u16string target = PluginsIniPath();
  if (target.empty()) return false;
  if (installer::FileExists(target)) return true;
  if (!installer::FileExists(installer::Folder(u"file.prefs.ini"))) return false;
  const std::u16string source = StyleFilePath(CurrentStyleName());
  if (!installer::FileExists(source)) return false;
  const bool copied = installer::PrivilegedCopyFile(source, target);
  installer::PrivilegedJoin();
  return copied;
}

bool ParseStyleEntry(const std::u16string& entry, std::u16string& section, std::u16string& item, int& mode,
                     std::vector<std::u16string>& anchors) {
  // "Menu/Item" means last place and "Menu/Item/after(A,B)" names anchors. That position has 10
  // units, so substr(6, 3) yields "A,B" and the anchors are A and B. Neither section, item nor
  // anchor can contain a slash, because a fourth part is refused.
  const std::vector<std::u16string> parts = SplitAt(entry, u'/');
  if (parts.size() < 2 || parts.size() > 3) return false;
  section = parts[0];
  item = parts[1];
  anchors.clear();
  if (section.empty() || item.empty()) return false;
  if (parts.size() == 2) {
    mode = kStyleLast;
    return true;
  }
  const std::u16string& position = parts[2];
  std::u16string list;
  if (position == u"first") {
    mode = kStyleFirst;
    return true;
  }
  if (position == u"last") {
    mode = kStyleLast;
    return true;
  }
  if (position.size() > 6 && position.compare(0, 6, u"after(") == 0 && position.back() == u')') {
    mode = kStyleAfter;
    list = position.substr(6, position.size() - 7);
  } else if (position.size() >= 8 && position.compare(0, 7, u"before(") == 0 && position.back() == u')') {
    mode = kStyleBefore;
    list = position.substr(7, position.size() - 8);
  } else {
    return false;
  }
  // Splitting an empty list would yield one empty anchor, so "after()" and "before()" are left
  // with none.
  if (!list.empty()) {
    for (std::u16string& anchor : SplitAt(list, u',')) anchors.push_back(std::move(anchor));
  }
  return true;
}

std::vector<std::u16string> ReadStyleList(const std::u16string& file, const std::u16string& section) {
  std::vector<std::u16string> items;
  for (int n = 1;; ++n) {
    WCHAR buffer[kItemUnits] = {};
    const std::u16string key = section + tw::WideFormat(u"%d", n);
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", buffer, kItemUnits, file.c_str());
    // A missing key and an empty value look the same here and both end the list, so items behind a
    // gap in the numbering are not seen.
    if (!buffer[0]) return items;
    items.emplace_back(buffer);
  }
}

bool InsertPluginsIniValue(const std::u16string& section, const std::u16string& item, int mode,
                           const std::vector<std::u16string>& anchors) {
  if (!installer::CanChangeFiles()) return false;
  std::vector<std::u16string> items = ReadStyleList(PluginsIniPath(), section);
  for (const std::u16string& present : items) {
    // An item already listed, in whatever case, stays where it is, even when another position is
    // asked for.
    if (SameNoCase(present, item)) return true;
  }
  std::size_t at = items.size();
  auto isAnchor = [&](const std::u16string& value) {
    for (const std::u16string& anchor : anchors) {
      if (value == anchor) return true;
    }
    return false;
  };
  if (mode == kStyleFirst) {
    at = 0;
  } else if (mode == kStyleAfter) {
    // Searching from the back puts the item behind the last anchor present, hence behind all of
    // them: X, Y, Z with after(X,Y) gives X, Y, item, Z. With no anchor in the list, `at` stays at
    // the end.
    for (std::size_t i = items.size(); i > 0; --i) {
      if (isAnchor(items[i - 1])) {
        at = i;
        break;
      }
    }
  } else if (mode == kStyleBefore) {
    // Searching from the front puts the item ahead of every anchor present; with none found it
    // goes last.
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (isAnchor(items[i])) {
        at = i;
        break;
      }
    }
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return WriteList(section, items, false);
}

// Drops every match regardless of case. An item that was not listed still gives true.
bool DeletePluginsIniValue(const std::u16string& section, const std::u16string& item) {
  if (!installer::CanChangeFiles()) return false;
  std::vector<std::u16string> kept;
  for (std::u16string& present : ReadStyleList(PluginsIniPath(), section)) {
    if (!SameNoCase(present, item)) kept.push_back(std::move(present));
  }
  WriteList(section, kept, true);
  return true;
}

bool AddPluginsIniEntry(const std::u16string& entry) {
  std::u16string section, item;
  int mode = kStyleLast;
  std::vector<std::u16string> anchors;
  return ParseStyleEntry(entry, section, item, mode, anchors) && InsertPluginsIniValue(section, item, mode, anchors);
}

bool RemovePluginsIniEntry(const std::u16string& entry) {
  std::u16string section, item;
  int mode = kStyleLast;
  std::vector<std::u16string> anchors;
  // The position plays no part in the removal, but an entry with a malformed one is still refused.
  return ParseStyleEntry(entry, section, item, mode, anchors) && DeletePluginsIniValue(section, item);
}

bool RemoveFolderTree(const std::u16string& folder) {
  if (!installer::CanChangeFiles() || !installer::FolderExists(folder) || IsLink(folder)) return false;
  std::u16string base = folder;
  if (base.back() != u'/' && base.back() != u'\\') base += u'/';
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((base + u"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = found.cFileName;
      // Without this skip the recursion would enter the folder again and then its parent.
      if (name == u"." || name == u"..") continue;
      const std::u16string path = base + name;
      // A link is removed as itself: following it would delete what lies outside the tree.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(path)) {
        RemoveFolderTree(path + u"/");
      } else {
        installer::PrivilegedDeleteFile(path);
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // The contents go first, depth by depth; the result is that of removing this folder itself.
  const bool removed = installer::PrivilegedRemoveDirectory(base);
  installer::PrivilegedJoin();
  return removed;
}

bool YSiDescription::IsEnabled() {
  if (enabledKnown) return enabled;
  std::u16string file = PluginsIniPath();
  if (!installer::FileExists(file)) {
    if (!installer::FileExists(installer::Folder(u"file.prefs.ini"))) return false;
    // Until plugins.ini exists the style's own file is consulted, the same one EnsurePluginsIni
    // would copy.
    file = StyleFilePath(CurrentStyleName());
  }
  for (const YString& entry : addStyles) {
    std::u16string section, item;
    int mode = kStyleLast;
    std::vector<std::u16string> anchors;
    if (!ParseStyleEntry(entry.c_str(), section, item, mode, anchors)) return false;
    bool found = false;
    for (const std::u16string& present : ReadStyleList(file, section)) {
      if (SameNoCase(present, item)) found = true;
    }
    if (!found) return false;
  }
  // Only a positive answer is cached here; every false above is worked out again on the next call.
  // A description without style entries arrives here at once and counts as enabled.
  enabledKnown = true;
  enabled = true;
  return true;
}

void YSiDescription::SetEnabled(bool on) {
  if (!installer::CanChangeFiles() || !loaded || !EnsurePluginsIni()) return;
  for (const YString& entry : addStyles) {
    if (on) {
      AddPluginsIniEntry(entry.c_str());
    } else {
      RemovePluginsIniEntry(entry.c_str());
    }
  }
  // From here on IsEnabled answers from these fields without reading the lists again.
  enabledKnown = true;
  enabled = on;
}
