// What the side panel's parts share: the tab identifiers it knows, settings through
// PropertyService, events fired at once or posted, the widget system's plug-ins and the
// building of layout elements. Free functions without state; UI thread only.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace panel {

inline constexpr char16_t kBookmarkTab[] = u"{B17D5384-28A8-4825-B689-EB96E194E4B0}";
inline constexpr char16_t kHistoryTab[] = u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}";
inline constexpr char16_t kFeedReaderTab[] = u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}";
// The popup menus the panel shows in: the panel itself and the sub-panel beside the docked one.
inline constexpr char16_t kPanelPopupMenu[] = u"panel-popup";
inline constexpr char16_t kSubPanelPopupMenu[] = u"subpanel-popup";

// "bookmark", "history", "feedreader" for the three tabs the panel knows; empty for any other.
std::u16string TabTypeWord(const std::u16string& tabId);
// The tab of a type word; empty for any other word.
std::u16string TabOfTypeWord(const std::u16string& word);

using EventTexts = std::initializer_list<std::pair<const char16_t*, std::u16string>>;

ComPtr<YzIPropertyService> Properties();
std::optional<std::u16string> FindSetting(const char16_t* key);
std::u16string SettingOr(const char16_t* key, std::u16string_view fallback);
// The setting's leading decimal number; nothing when it is missing or is not a number.
std::optional<long long> SettingNumber(const char16_t* key);
void WriteSetting(const std::u16string& key, const std::u16string& value);

// Fired at once; the texts of its result list when asked for. E_FAIL without EventService.
HRESULT FireNow(const char16_t* name, EventTexts texts, std::vector<std::u16string>* results = nullptr);
// Posted to the UI thread's queue.
void PostEvent(const char16_t* name, EventTexts texts);
// "XmlWidget.Update", or "XmlWidget.UpdateNow" when immediate, for the element of the window.
void RequestRedraw(const std::u16string& targetId, const std::u16string& windowId, bool now);

ComPtr<YzIClientWidgetFactory> ClientWidgets();
ComPtr<YzIXmlWidgetPopup> WidgetPopup();
bool IsMenuOpen(const char16_t* menuId);
// A widget attribute as the main window computes it; empty when it cannot be read.
std::u16string ComputedWidgetAttribute(const char16_t* id, const char16_t* name);
// The first number of a "x,y" pair text; 0 when there is none.
int FirstNumberOf(const std::u16string& pair);
// Both numbers of a "x,y" pair text; nothing unless both are there.
std::optional<std::pair<int, int>> NumberPairOf(const std::u16string& pair);

// A child element appended to the parent with its tag and id; null when it cannot be made.
ComPtr<YzIXmlElement> AppendElement(YzIXmlElement* parent, const char16_t* tag, const std::u16string& id);
void RemoveChildren(YzIXmlElement* element);

// The height in pixels of the docked panel in the main window: the sub-panel popup opens beside
// the panel at its top and ends where the panel ends. The main window's client area when the
// panel has no size yet.
int DockedPanelHeight();

}  // namespace panel
