/*
 * Adds extension entries to the main menu files and takes them out again. ParseMenuEntry splits an
 * entry into a piece file and a position; ApplyMenuEntry then loads, for each language of a style,
 * a source menu and the piece, merges them in memory and stores the result as an override copy.
 * RemoveMenuEntry walks the existing override copies and prunes them. Both directions go by the
 * action attribute: it tells whether a piece is merged already and which elements to remove.
 */
#include "installer/MenuMerge.h"

#include <algorithm>
#include <set>
#include <vector>

#include "installer/InstallerSupport.h"
#include "installer/StyleRegistration.h"
#include "installer/YSiDescription.h"
#include "core_library/SkinNames.h"
#include "ombrixlib/YXmlDocument.h"
#include "platform/kernel/file.h"
#include "platform/kernel/profile.h"

namespace {

using ActionSet = std::set<std::u16string>;

std::u16string Text(const YString& text) { return std::u16string(text.c_str(), text.GetLength()); }

std::u16string Attribute(YXmlElement* element, const char16_t* name) { return Text(element->GetValue(name)); }

// Elements with an empty action add nothing, so the empty string never enters the set. Prune
// relies on that: separators and other leaves without an action would otherwise match and be
// deleted.
void CollectActions(YXmlElement* element, ActionSet& actions) {
  if (!element) return;
  const std::u16string action = Attribute(element, u"action");
  if (!action.empty()) actions.insert(action);
  for (YXmlElement* child : element->m_children) CollectActions(child, actions);
}

// The document's root element; null for a document that holds none.
YXmlElement* TopElement(YXmlDocument& document) {
  YXmlElement* root = document.GetRootElement();
  return root && root->m_strName.GetLength() ? root : nullptr;
}

// The folder must end with a slash, as the wildcard is appended directly. Names beginning with a
// dot are skipped, which drops "." and ".." along with hidden folders.
std::vector<std::u16string> SubFolders(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((folder + u"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != u'.') {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

std::u16string OverrideFolder() { return installer::Folder(u"user.setting.override"); }
std::u16string OverrideMenu(const std::u16string& style, const std::u16string& language) {
  return OverrideFolder() + style + u"/" + language + u"/MainMenu.xml";
}
std::u16string BuiltInFolder() { return installer::ParentFolder(installer::Folder(u"client.exec")) + u"resources/languages/"; }
std::u16string BuiltInMenu(const std::u16string& style, const std::u16string& language) {
  return BuiltInFolder() + style + u"/" + language + u"/MainMenu.xml";
}
std::u16string PiecePath(const std::u16string& language, const std::u16string& piece) {
  const std::u16string base = installer::Folder(u"client.resources") + u"languages/default/";
  const std::u16string own = base + language + u"/" + piece;
  return installer::FileExists(own) ? own : base + u"english/" + piece;
}

std::u16string PluginMenuLabel(const std::u16string& language) {
  const std::u16string base = BuiltInFolder() + u"default/";
  std::u16string table = base + language + u"/Client.ini";
  if (!installer::FileExists(table)) table = base + u"english/Client.ini";
  WCHAR buffer[260] = {};
  GetPrivateProfileStringW(u"StringTable", u"SmartInstallerPluginMenuLabel", u"Plugin", buffer, 260, table.c_str());
  return buffer[0] ? buffer : u"Plugin";
}

// The first existing file wins. Starting from an override keeps what was merged into it before;
// the built-in menus follow, and the default English one is returned without a test that it
// exists.
std::u16string SourceMenu(const std::u16string& language) {
  const std::u16string current = ReadSkinStyleName();
  for (const std::u16string& candidate :
       {OverrideMenu(current, language), OverrideFolder() + u"MainMenu.xml", BuiltInMenu(current, language),
        BuiltInMenu(current, u"english"), BuiltInMenu(u"default", language)}) {
    if (installer::FileExists(candidate)) return candidate;
  }
  return BuiltInMenu(u"default", u"english");
}

}  // namespace

void MergeMenuPiece(YXmlDocument& menu, YXmlDocument& piece, int mode, const std::u16string& anchor,
                    const std::u16string& pluginLabel) {
  YXmlElement* pieceRoot = TopElement(piece);
  if (!pieceRoot) return;
  ActionSet actions;
  CollectActions(pieceRoot, actions);
  ActionSet present;
  CollectActions(TopElement(menu), present);
  // One action the menu lacks is enough to merge the whole piece. With a piece of a and b and a
  // menu holding a, both go in; a second run finds both and stops here, as does a piece without
  // actions.
  bool fresh = false;
  for (const std::u16string& action : actions) fresh = fresh || !present.count(action);
  if (!fresh) return;
  YXmlElement* root = TopElement(menu);
  if (!root) {
    root = menu.GetRootElement();
    root->m_strName = u"menu";
  }
  YXmlElement* target = nullptr;
  // The piece goes into the child that has the piece root's id, else into the first child with the
  // id "plugin", else into a new folder. An empty id is not looked up, as it would match children
  // without one.
  const std::u16string pieceId = Attribute(pieceRoot, u"id");
  for (YXmlElement* child : root->m_children) {
    if (!pieceId.empty() && Attribute(child, u"id") == pieceId) {
      target = child;
      break;
    }
  }
  for (YXmlElement* child : root->m_children) {
    if (!target && Attribute(child, u"id") == u"plugin") target = child;
  }
  if (!target) {
    const std::u16string attributes = u"name=\"" + pluginLabel + u"\" id=\"plugin\"";
    target = menu.AddElement(root, u"folder", u"", attributes.c_str());
  }
  auto& children = target->m_children;
  std::size_t at = children.size();
  if (mode == kMenuFirst) at = 0;
  // An anchor that is not found puts the piece at the start for kMenuAfter and at the end for
  // kMenuBefore. With children a, b, c and the anchor b the index is 2 or 1.
  if (mode == kMenuAfter || mode == kMenuBefore) {
    at = mode == kMenuAfter ? 0 : children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (Attribute(children[i], u"action") == anchor) {
        at = mode == kMenuAfter ? i + 1 : i;
        break;
      }
    }
  }
  // The elements are moved, not copied: the piece's list is emptied so that no element hangs in
  // both trees.
  std::vector<YXmlElement*> moved = std::move(pieceRoot->m_children);
  pieceRoot->m_children.clear();
  for (YXmlElement* element : moved) element->m_pParent = target;
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
}

namespace {

bool IsSeparator(YXmlElement* element) {
  return Text(element->m_strName) == u"item" && Attribute(element, u"name") == u"-";
}

// Works from the leaves up and returns how many children remain, so that the caller can delete a
// folder left with none. Separators are tidied before the count, so a folder holding only
// separators counts 0 too.
std::size_t Prune(YXmlElement* element, const ActionSet& actions) {
  auto& children = element->m_children;
  std::vector<YXmlElement*> kept;
  for (YXmlElement* child : children) {
    const std::u16string name = Text(child->m_strName);
    bool remove = false;
    // Any element with children is a folder to the merge, which may have put a piece into it,
    // so it is pruned as one.
    if (name == u"folder" || name == u"menu" || !child->m_children.empty()) {
      remove = Prune(child, actions) == 0;
    } else {
      remove = actions.count(Attribute(child, u"action")) != 0;
    }
    if (remove) {
      delete child;
    } else {
      kept.push_back(child);
    }
  }
  // Separators are judged after the removals, since a removal can bring two together. From -, A,
  // -, B, -, C without B, kept is -, A, -, -, C, and tidy becomes A, -, C.
  std::vector<YXmlElement*> tidy;
  for (YXmlElement* child : kept) {
    const bool separator = IsSeparator(child);
    if (separator && (tidy.empty() || IsSeparator(tidy.back()))) {
      delete child;
      continue;
    }
    tidy.push_back(child);
  }
  if (!tidy.empty() && IsSeparator(tidy.back())) {
    delete tidy.back();
    tidy.pop_back();
  }
  // Until this line the old list still holds pointers to deleted elements, so nothing may walk it
  // earlier.
  children = std::move(tidy);
  return children.size();
}

}  // namespace

void PruneMenuWithPiece(YXmlDocument& menu, YXmlDocument& piece) {
  ActionSet actions;
  CollectActions(TopElement(piece), actions);
  if (YXmlElement* root = TopElement(menu)) Prune(root, actions);
}

namespace {

// The menu file is replaced only by a complete new one, renamed over it.
void StoreReplacing(YXmlDocument& document, const std::u16string& path, const char16_t* suffix) {
  // The temporary file lies beside the target, so the rename stays within one folder. On failure
  // the old menu remains and the caller is not told.
  const std::u16string temporary = path + suffix;
  if (document.Store(temporary.c_str()) != 1) {
    DeleteFileW(temporary.c_str());
    return;
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileW(temporary.c_str());
}

}  // namespace

// The position after the slash is first, last, after(name=action) or before(name=action). A
// missing or empty position, or empty brackets, means last; a second slash or other text is
// refused.
bool ParseMenuEntry(const std::u16string& entry, std::u16string& piece, int& mode, std::u16string& anchor) {
  const std::size_t slash = entry.find(u'/');
  piece = entry.substr(0, slash);
  anchor.clear();
  mode = kMenuLast;
  if (piece.empty() || !IsSafeFileName(piece)) return false;
  if (slash == std::u16string::npos) return true;
  const std::u16string position = entry.substr(slash + 1);
  if (position.find(u'/') != std::u16string::npos) return false;
  if (position.empty() || position == u"last") return true;
  if (position == u"first") {
    mode = kMenuFirst;
    return true;
  }
  std::u16string inside;
  if (position.size() > 6 && position.compare(0, 6, u"after(") == 0) {
    mode = kMenuAfter;
    // For after(action=open), 18 characters, the count is 18 - 7 = 11, which takes action=open;
    // the text behind the equals sign, open, becomes the anchor.
    inside = position.substr(6, position.size() - 7);
  } else if (position.size() >= 8 && position.compare(0, 7, u"before(") == 0) {
    mode = kMenuBefore;
    inside = position.substr(7, position.size() - 8);
  } else {
    return false;
  }
  if (inside.empty()) {
    mode = kMenuLast;
    return true;
  }
  const std::size_t equals = inside.find(u'=');
  anchor = equals == std::u16string::npos ? std::u16string() : inside.substr(equals + 1);
  return true;
}

bool ApplyMenuEntry(const std::u16string& entry, const std::u16string& style) {
  std::u16string piece, anchor;
  int mode = kMenuLast;
  if (!ParseMenuEntry(entry, piece, mode, anchor)) return false;
  std::set<std::u16string> languages;
  for (const std::u16string& name : SubFolders(OverrideFolder() + style + u"/")) languages.insert(name);
  for (const std::u16string& name : SubFolders(BuiltInFolder() + style + u"/")) languages.insert(name);
  for (const std::u16string& language : languages) {
    YXmlDocument menu;
    menu.Load(SourceMenu(language).c_str());
    YXmlDocument pieceDocument;
    pieceDocument.Load(PiecePath(language, piece).c_str());
    MergeMenuPiece(menu, pieceDocument, mode, anchor, PluginMenuLabel(language));
    const std::u16string target = OverrideMenu(style, language);
    // The folder must exist before the store, as a language known only from the built-in menus may
    // have none here. The menu is stored even when the merge left it unchanged.
    installer::MakeFolders(OverrideFolder() + style + u"/" + language + u"/");
    StoreReplacing(menu, target, u"0");
  }
  return true;
}

// The piece file must still be in place, because its actions alone say what to remove. The entry's
// position is parsed but not used.
bool RemoveMenuEntry(const std::u16string& entry) {
  std::u16string piece, anchor;
  int mode = kMenuLast;
  if (!ParseMenuEntry(entry, piece, mode, anchor)) return false;
  for (const std::u16string& style : SubFolders(OverrideFolder())) {
    for (const std::u16string& language : SubFolders(OverrideFolder() + style + u"/")) {
      const std::u16string path = OverrideMenu(style, language);
      if (!installer::FileExists(path)) continue;
      YXmlDocument pieceDocument;
      pieceDocument.Load(PiecePath(language, piece).c_str());
      YXmlDocument menu;
      menu.Load(path.c_str());
      PruneMenuWithPiece(menu, pieceDocument);
      StoreReplacing(menu, path, u".tmp");
    }
  }
  return true;
}

bool YSiDescription::ApplyMenus(const WCHAR* style) {
  if (!loaded) return false;
  // Stops at the first entry that cannot be parsed; the entries before it stay merged.
  for (const std::u16string& entry : ReadListSection(path.c_str(), u"AddMenu")) {
    if (!ApplyMenuEntry(entry, style ? style : u"")) {
      WriteInstallLog(log, u"Add Menu Error: %s", entry.c_str());
      return false;
    }
  }
  return true;
}
