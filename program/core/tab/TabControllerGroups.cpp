/*
 * Runs commands on tab groups, reading and writing a group's state as text properties such as
 * title, z-order and private. The methods that need the tab model fetch the TabManager from the
 * controller on each call, and give an error or S_FALSE when there is none. Once the arguments
 * pass, an out parameter is cleared before the work starts, so a failed call leaves null behind. A
 * group handed out carries its own reference, which the caller must release.
 */
#include "TabControllerGroups.h"

#include <cstdio>
#include <string>

#include "TabController.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/InputBox.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"

namespace tab {
namespace {

constexpr char16_t kSearchResultGroup[] = u"SearchResultGroup";

ULONGLONG ZOrderOf(YzITabGroup* group) { return ParseUnsigned(GroupText(group, u"z-order")); }

}  // namespace

HRESULT TabGroupActions::RenameGroup(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  const std::u16string title = GroupText(group, u"title");
  InputBox box;
  box.SetCaption(
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.product.name").c_str());
  box.SetMessage(TranslateText(u"このタブグループの名前を入力してください。", "TabController", 4738));
  box.SetInput(true, title.c_str(), false, false);
  // The box opens over the group's item in the group bar when the bar told where it is.
  const std::u16string rect = GroupText(group, u"rect");
  // Only left and top are used, so two numbers are enough: "10, 20, 300, 40" puts the box at 10,
  // 20. With fewer than two the position is not set at all.
  if (!rect.empty()) {
    int left = 0, top = 0, right = 0, bottom = 0;
    const std::string narrow(rect.begin(), rect.end());
    if (std::sscanf(narrow.c_str(), "%d%*[ ,]%d%*[ ,]%d%*[ ,]%d", &left, &top, &right, &bottom) >= 2)
      box.SetPosition(left, top);
  }
  if (box.DoModal(GetActiveWindow()) != IDOK) return S_FALSE;
  const std::u16string entered = box.GetInputText();
  // An emptied or unchanged name is not an error. S_FALSE tells the caller that nothing was
  // renamed, just as it does for a cancelled box.
  if (entered.empty() || entered == title) return S_FALSE;
  return group->SetProperty(u"title", entered.c_str());
}

HRESULT TabGroupActions::AddGroupToBookmarks(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  // The facade picks the label colour that matches the group's and is still free among the labels.
  const LONGLONG color =
      BookmarkFacadeV3::LabelColorForTabGroupColor(INT(ParseDecimal(GroupText(group, u"color-index"))));
  const std::string digits = std::to_string(color);
  auto parameters = MakeParameters({{u"group-id", IdOf(group)},
                                    {u"title", GroupText(group, u"title")},
                                    {u"color-index", std::u16string(digits.begin(), digits.end())}});
  // Checked before the event is fired, so that the caller gets E_FAIL when the dialog plugin is
  // absent.
  if (!PluginByName<IUnknown>("BookmarkDialog")) return E_FAIL;
  return FireNow(u"AddAllToBookmarkDialog", parameters.Get());
}

HRESULT TabGroupActions::GetGroupForNewTab(YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  TabManager* owner = controller_.Owner();
  if (!owner) return S_FALSE;
  ComPtr<YzITabGroup> current;
  owner->GetCurrentGroupOrFirst(current.Put());
  // Only a current search-result group leads to a redirect. In other cases S_FALSE with a null
  // group says that this method names no target.
  if (!current || GroupText(current.Get(), u"name") != kSearchResultGroup) return S_FALSE;
  const std::u16string setting =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.TabGroup-TabGroupForNewTab");
  if (setting == u"default") {
    owner->GetDefaultGroup(group);
    return S_OK;
  }
  if (setting == u"new") {
    owner->GetCurrentGroup(group);  // writes the current group (or the first) despite its answer
    return S_OK;
  }
  if (setting == u"before") {
    // The group that was current before the search results: the latest activated one below them.
    const ULONGLONG searchOrder = ZOrderOf(current.Get());
    YzITabGroup* best = nullptr;
    ULONGLONG bestOrder = 0;
    for (auto& each : owner->Groups()) {
      if (GroupText(each.Get(), u"name") == kSearchResultGroup) continue;
      const ULONGLONG order = ZOrderOf(each.Get());
      // With the search group at 7 and others at 3, 5 and 9, the 9 is skipped for lying above it
      // and 5 beats 3. The test for a null best lets a first candidate of order 0 be taken.
      if (order < searchOrder && (!best || order > bestOrder)) {
        best = each.Get();
        bestOrder = order;
      }
    }
    // best is only borrowed from the owner's list, so the temporary ComPtr adds the reference that
    // goes to the caller. When no group lies below the search one, the answer is S_OK with a null
    // group.
    if (best) *group = ComPtr<YzITabGroup>(best).Detach();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT TabGroupActions::CreateGroupWithOptions(YzIStringDictionary* options, YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  TabManager* owner = controller_.Owner();
  if (!owner) return E_FAIL;
  ComPtr<YzITabGroup> made;
  HRESULT hr = owner->SilentNewGroup(made.Put(), 0);
  if (FAILED(hr)) return hr;
  TabGroup* own = owner->FindGroupObject(made.Get());
  if (!own) return E_FAIL;
  // A private group's first tab is private too: the setting goes before the tab.
  StringPtr privateValue;
  const std::u16string privateText =
      options && SUCCEEDED(options->GetValue(u"private", privateValue.Put())) && privateValue ? TextOf(privateValue.Get())
                                                                                              : std::u16string();
  if (!privateText.empty()) made->SetProperty(u"private", privateText.c_str());
  ComPtr<YzITab> tab;
  hr = owner->NewTab(tab.Put());
  if (FAILED(hr) || !tab) return FAILED(hr) ? hr : E_FAIL;
  made->AddTab(tab.Get());
  own->SetActiveTabQuietly(tab.Get());
  *group = made.Detach();
  return S_OK;
}

// Searches the existing groups only. The first exact match on the name is returned, and no match
// gives E_ABORT, the same code as a missing TabManager.
HRESULT TabGroupActions::FindOrCreateGroupByName(LPCWSTR name, YzITabGroup** group) {
  if (!name) return E_INVALIDARG;
  if (!group) return E_POINTER;
  *group = nullptr;
  TabManager* owner = controller_.Owner();
  if (!owner) return E_ABORT;
  for (auto& each : owner->Groups())
    if (GroupText(each.Get(), u"name") == name) {
      *group = ComPtr<YzITabGroup>(each.Get()).Detach();
      return S_OK;
    }
  return E_ABORT;
}

}  // namespace tab
