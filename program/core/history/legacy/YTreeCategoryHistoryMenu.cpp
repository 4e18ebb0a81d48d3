// The history tree's context menus, read from the skin's menu files, and their commands: a
// page opened in a tab or in the current group, a folder's pages opened as tabs, deletion.
#include <algorithm>

#include "YTreeCategoryHistory.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIXml.h"
#include "ombrixlib/YTreeCtrl.h"

namespace history {
namespace {

// Entry p gets the command id 100 + p. Starting above zero keeps the first entry apart from the 0
// that TrackPopupMenu returns when the menu is dismissed.
constexpr UINT kFirstCommand = 100;

std::u16string OwnText(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnTextByName(name, &text, u"")) || !text) return {};
  return text;
}

// x moved into the work area of the nearest monitor when the point lies on none, so that a
// menu opened at a row scrolled out of sight still shows.
int ClampToNearestMonitorX(int x, int y) {
  // For a work area from 0 to 1920 and no monitor further right, the point (2500, 300) gives 1920.
  // A point on a monitor keeps its x even outside the work area, for example over the taskbar.
  const POINT point{x, y};
  if (MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) return x;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) return x;
  return std::clamp<int>(x, info.rcWork.left, info.rcWork.right);
}

// Null for a missing manager as well as for a failed call. A caller that has checked the
// controller may therefore use the manager without a check of its own.
ComPtr<YzITabController> TabControllerOf(YzITabManager* tabs) {
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  return controller;
}

}  // namespace

// Gives the pairs of "name" and "event" in the order of the menu file. Whatever fails on the way,
// from the services to the XML, ends in an empty list, which ShowContextMenu turns into false.
std::vector<std::pair<std::u16string, std::u16string>> YTreeCategoryHistory::MenuEntries(HTREEITEM row) {
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  RowData* record = Record(row);
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  // The popup plug-in is only asked for as a condition: without it there is no menu, though
  // nothing here calls it.
  if (!record || !resources || !xml || !PluginByName<IUnknown>("XmlWidgetPopup")) return entries;
  const char16_t* address = record->kind == 2 ? u"menu://Panel/HistoryItem.xml" : u"menu://Panel/HistoryFolder.xml";
  StringPtr path;
  if (FAILED(resources->GetResourcePath(address, path.Put(), 0)) || !path) return entries;
  std::u16string text;
  if (FAILED(ReadUtf8TextFileChecked(GetStdStringFromInterface(path.Get(), u"").c_str(), text))) return entries;
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> root;
  if (FAILED(xml->CreateDocument(text.c_str(), document.Put())) || !document || FAILED(document->GetRoot(root.Put())) ||
      !root)
    return entries;
  INT count = 0;
  if (FAILED(root->GetChildCount(&count))) return entries;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> item;
    // An unreadable child is left out rather than ending the menu, so positions in the list can
    // differ from those in the file. Command ids are counted from the list.
    if (SUCCEEDED(root->GetChild(UINT(i), item.Put())) && item)
      entries.emplace_back(OwnText(item.Get(), u"name"), OwnText(item.Get(), u"event"));
  }
  return entries;
}

// The value of how picks the place: 16 puts the menu at the row's text, 1 at the mouse pointer,
// and another value shows none. False means that no menu could be built, or is passed on from the
// chosen command; a dismissed menu gives true.
bool YTreeCategoryHistory::ShowContextMenu(HTREEITEM row, int how) {
  if (!Record(row)) return true;
  POINT point{};
  if (how == 16) {
    RECT text{};
    if (!tree_.GetItemRect(row, &text, true)) return true;
    // Left edge and middle height of the text: a row from 40 to 58 gives y = 49. The rectangle is
    // in the tree's client coordinates and has to be converted, because TrackPopupMenu expects
    // screen coordinates.
    point = POINT{text.left, (text.top + text.bottom) / 2};
    ::ClientToScreen(tree_.GetHwnd(), &point);
    // A row scrolled out to the left or above can give negative screen coordinates, and these are
    // raised to 0 before the monitor is looked up.
    point.x = std::max<LONG>(point.x, 0);
    point.y = std::max<LONG>(point.y, 0);
  } else if (how == 1) {
    ::GetCursorPos(&point);
  } else {
    return true;
  }
  const auto entries = MenuEntries(row);
  if (entries.empty()) return false;
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return false;
  for (std::size_t p = 0; p < entries.size(); ++p) {
    // A separator uses up its index like a command does. In a menu of open, "-" and delete, the
    // last has id 102 and is found at entries[2] without any further mapping.
    if (entries[p].first == u"-") {
      ::InsertMenuW(menu, UINT(p), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    } else {
      const char16_t* label = TranslateText(entries[p].first.c_str(), "panel\\history_panel\\TreeCategoryHistory", 1053);
      ::InsertMenuW(menu, UINT(p), MF_BYPOSITION | MF_STRING, kFirstCommand + p, label);
    }
  }
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the tree,
  // so the choice is handled right here, after the menu has been destroyed.
  const UINT chosen = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ClampToNearestMonitorX(point.x, point.y),
                                            point.y, 0, tree_.GetHwnd(), nullptr));
  ::DestroyMenu(menu);
  // The lower bound must be tested first: the ids are unsigned, and 0 - 100 would wrap to a huge
  // number.
  if (chosen < kFirstCommand || chosen - kFirstCommand >= entries.size()) return true;
  return RunMenuEvent(row, entries[chosen - kFirstCommand].second);
}

// Maps the "event" text of the menu file to a method. An unknown event does nothing and returns
// true, the same answer as for a dismissed menu.
bool YTreeCategoryHistory::RunMenuEvent(HTREEITEM row, const std::u16string& event) {
  if (event == u"open-all-to-group") return OpenAllToGroup(row);
  if (event == u"open-tab") return OpenFromMenu(row, false);
  if (event == u"open-group") return OpenFromMenu(row, true);
  if (event == u"delete") return DeleteRow(row);
  return true;
}

// Returns true even when nothing could be opened, unlike OpenAllToGroup, which answers false in
// that case.
bool YTreeCategoryHistory::OpenFromMenu(HTREEITEM row, bool inGroup) {
  RowData* record = Record(row);
  if (!record || record->kind != 2 || !record->entry) return true;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  if (!properties || !controller) return true;
  ComPtr<YzITabGroup> group;
  // A failure to find the current group does not stop the command: the page is then opened with a
  // null group, just as for "open-tab".
  if (inGroup && FAILED(tabs->GetCurrentGroup(group.Put()))) group.Reset();
  auto options = YziStringDictionary::Create();
  if (!options) return true;
  // Both settings are read anew for each page opened, so a change applies at once. Both count as
  // false when unset, and they travel as the texts "true" and "false" because the dictionary holds
  // strings.
  const bool createNew = ReadSettingFlag(properties.Get(), u"client.PersonalBar-OpenInNewWindow", false);
  const bool activate = ReadSettingFlag(properties.Get(), u"client.PersonalBar-ActivateNewWindow", false);
  options->SetValue(u"new", createNew ? u"true" : u"false");
  options->SetValue(u"activate", activate ? u"true" : u"false");
  ComPtr<YzITab> opened;
  controller->OpenUri(EntryText(record->entry.Get(), u"uri").c_str(), group.Get(), options.Get(), opened.Put());
  if (group) tabs->SetCurrentGroup(group.Get());
  return true;
}

// Collects all pages first and opens them with a single call, so a failure halfway through the
// list returns false with no tab opened.
bool YTreeCategoryHistory::OpenAllToGroup(HTREEITEM folder) {
  RowData* record = Record(folder);
  if (!record || record->kind == 2) return false;
  // Has to come before the walk over the child rows: a folder that was not filled yet would
  // otherwise look empty.
  if (!record->populated) Populate(record->folder);
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  ComPtr<YzITabGroup> group;
  if (!PluginByName<IUnknown>("HistoryManager") || !controller || FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) ||
      !group)
    return false;
  // Taken before the new tabs exist, so it is the index just past the group's present tabs: with
  // three tabs open, 3 is passed on.
  INT position = 0;
  group->GetTabCount(&position);
  auto list = YziArray::Create();
  if (!list) return false;
  // Visits direct children in the order the tree shows them and does not descend into their own
  // children.
  for (HTREEITEM child = tree_.GetChildItem(folder); child; child = tree_.GetNextSiblingItem(child)) {
    RowData* page = Record(child);
    // A row without its record means the folder is not what it shows: open nothing.
    if (!page) return false;
    auto tab = YziDictionary::Create();
    if (!tab) return false;
    const std::u16string title = EntryText(page->entry.Get(), u"name");
    const std::u16string uri = EntryText(page->entry.Get(), u"uri");
    // FromStdString returns a reference the caller owns. Adopt takes it over without counting
    // again, so the temporary releases it at the end of the statement.
    tab->SetValue(u"title", ComPtr<YzIString>::Adopt(YziString::FromStdString(title)).Get());
    tab->SetValue(u"uri", ComPtr<YzIString>::Adopt(YziString::FromStdString(uri)).Get());
    list->Add(static_cast<YzIDictionary*>(tab.Get()));
  }
  controller->OpenTabsAnnounced(group.Get(), list.Get(), position);
  tabs->SetCurrentGroup(group.Get());
  return true;
}

}  // namespace history
