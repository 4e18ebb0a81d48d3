/*
 * Finds the tab or group to step to and makes it current. Stepping by position is modular
 * arithmetic on the index, while stepping by creation compares the tabs' "construct-index" texts,
 * whatever their order in the group. Both tab steps start from the target tab of the manager's
 * target group and end in that group's SetActiveTab.
 */
#include "TabControllerSelection.h"

#include "TabController.h"
#include "TabManager.h"
#include "TabModelSupport.h"

namespace tab {
namespace {

ULONGLONG ConstructIndex(YzITab* tab) {
  LONGLONG value = ParseDecimal(TabText(tab, u"construct-index"));
  // A negative number counts as 0, so that the cast cannot turn it into a huge key that sorts
  // last.
  return value < 0 ? 0 : ULONGLONG(value);
}

}  // namespace

HRESULT TabSelection::NeighbourByCreation(YzITab* tab, bool next, YzITab** neighbour) {
  if (!tab) return E_INVALIDARG;
  if (!neighbour) return E_POINTER;
  *neighbour = nullptr;
  ComPtr<YzITabGroup> group;
  if (FAILED(tab->GetGroup(group.Put())) || !group) return E_INVALIDARG;
  INT count = 0;
  group->GetTabCount(&count);
  if (count < 2) {
    *neighbour = ComPtr<YzITab>(tab).Detach();
    return S_FALSE;
  }
  ULONGLONG own = ConstructIndex(tab);
  ComPtr<YzITab> best, wrap;
  ULONGLONG bestKey = 0, wrapKey = 0;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> each;
    if (FAILED(group->GetTab(i, each.Put())) || !each || each.Get() == tab) continue;
    ULONGLONG key = ConstructIndex(each.Get());
    // Strict comparison: a tab with the same key as the starting one is a neighbour only through
    // the wrap.
    bool inRange = next ? key > own : key < own;
    if (inRange && (!best || (next ? key < bestKey : key > bestKey))) best = each, bestKey = key;
    // The extreme of all the other tabs, for when none is in range. With keys 3, 7 and 12, next
    // from 7 finds 12 as best, while next from 12 finds no best and wraps to 3.
    if (!wrap || (next ? key < wrapKey : key > wrapKey)) wrap = each, wrapKey = key;
  }
  ComPtr<YzITab> chosen = best ? best : wrap;
  if (!chosen) return E_FAIL;
  *neighbour = chosen.Detach();
  return S_OK;
}

HRESULT TabSelection::SelectNeighbour(bool next) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target;
  TabManager* owner = controller_.Owner();
  if (!owner || FAILED(owner->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(target.Put())) || !target)
    return E_FAIL;
  INT count = 0, index = 0;
  group->GetTabCount(&count);
  if (count <= 0) return E_FAIL;
  if (FAILED(group->GetTabIndex(target.Get(), &index))) index = 0;
  // Of 4 tabs, next from 3 gives 0 and previous from 0 gives 3. The count was checked above, so
  // the remainder never divides by zero.
  INT chosen = next ? (index + 1) % count : (index == 0 ? count - 1 : index - 1);
  ComPtr<YzITab> tab;
  if (FAILED(group->GetTab(chosen, tab.Put())) || !tab) return E_FAIL;
  return group->SetActiveTab(tab.Get());
}

HRESULT TabSelection::SelectNeighbourByCreation(bool next) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target, neighbour;
  TabManager* owner = controller_.Owner();
  if (!owner || FAILED(owner->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(target.Put())) || !target)
    return E_FAIL;
  HRESULT hr = NeighbourByCreation(target.Get(), next, neighbour.Put());
  // S_FALSE is no failure: a lone tab comes back as its own neighbour and is activated again.
  if (FAILED(hr) || !neighbour) return FAILED(hr) ? hr : E_FAIL;
  return group->SetActiveTab(neighbour.Get());
}

HRESULT TabSelection::SelectGroupBy(int step) {
  TabManager* owner = controller_.Owner();
  if (!owner) return E_FAIL;
  ComPtr<YzITabGroup> current;
  owner->GetCurrentGroupOrFirst(current.Put());
  if (!current) return E_FAIL;
  INT count = 0;
  owner->GetGroupCount(&count);
  if (count <= 0) return E_FAIL;
  INT index = 0;
  if (FAILED(owner->GetGroupIndex(current.Get(), &index)) || index < 0) index = 0;
  // Adding the count keeps a backward step from going negative: of 3 groups, -1 from 0 gives 2. A
  // step must not reach back further than the count.
  const INT next = (index + step + count) % count;
  ComPtr<YzITabGroup> target;
  if (FAILED(owner->GetGroup(next, target.Put())) || !target) return E_FAIL;
  owner->SetCurrentGroup(target.Get());
  return S_OK;
}

}  // namespace tab
