// One tab of the main window: a fixed id, a dictionary of named properties, the link to the
// engine's browser that shows it, a back-reference to its group and an optional auto-refresh
// timer. Made only by the tab manager; every change of a property or of the browser link is
// announced as "Tab.Changed". UI thread; owns its properties and a reference of its browser.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "TabProperties.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"
#include "core_library/RefHolder.h"

class YzIPageDataManager;

namespace tab {

class TabManager;
class TabController;
class SessionJsonText;
class SavedTabRecord;

class Tab final : public tw::ComObject<Tab, YzITab> {
 public:
  // A new tab with a new id, the placeholder id, or the given id.
  static ComPtr<Tab> Create(TabManager* owner, bool placeholder, std::u16string id = {});
  // A tab from a saved tab entry.
  static ComPtr<Tab> CreateFromRecord(TabManager* owner, SavedTabRecord& entry);

  STDMETHODIMP GetId(YzIString** id) override;
  STDMETHODIMP GetGroup(YzITabGroup** group) override;
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override;
  STDMETHODIMP SetBrowser(YzIBrowser* browser) override;
  STDMETHODIMP Reserved(IUnknown** out) override;
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override;
  STDMETHODIMP SetProperty(LPCWSTR key, YzIVariant* value) override;
  STDMETHODIMP GetSection(YzITabSection** section) override;

  HRESULT CopyFrom(Tab* other);
  // 1 when unchanged, else 0.
  int SetGroup(YzITabGroup* group);
  YzITabGroup* Group() const { return group_; }
  ComPtr<YzIDictionary> Serialize();
  // The same with the page-data store a caller that saves many tabs looked up once (null when
  // there is none).
  ComPtr<YzIDictionary> Serialize(YzIPageDataManager* pages);
  // The tab's record in the session file's text, as the element that `next` opens.
  void WriteSessionRecord(SessionJsonText& json, const std::function<int()>& next, YzIPageDataManager* pages);
  ComPtr<YzIDictionary> GetEngineHistory();
  void Deserialize(YzIDictionary* entry);
  void Deserialize(SavedTabRecord& entry);
  bool HasBrowser() const { return static_cast<bool>(browser_); }
  YzIBrowser* BrowserPointer() const { return browser_.Get(); }
  bool IsSessionDirty() const { return sessionDirty_; }
  void ClearSessionDirty() { sessionDirty_ = false; }
  void SetAutoRefresh(UINT milliseconds);
  void StopAutoRefresh();
  // Holds no NUL.
  const std::u16string& IdText() const { return idText_; }
  // The property's text as TabText gives it, read without a reference of its value.
  std::u16string PropertyText(std::u16string_view key) const;
  // Whether the property reads as the text, as TabText would give it, compared in place.
  bool PropertyTextIs(std::u16string_view key, std::u16string_view text) const;
  // Calls `visit` with each saved property's key (its place in the saved keys) and its text to
  // save (never empty), in the table's order; `held` when the text is the property's own, which
  // lasts as long as the property, else it lasts for the call.
  void VisitSavedTexts(const std::function<void(std::size_t key, LPCWSTR text, bool held)>& visit) const;
  // Stores without announcement or dirty mark.
  void StoreProperty(std::u16string_view key, YzIVariant* value);
  // The manager is going: no announcements and no owner calls from now on.
  void ForgetOwner() {
    owner_ = nullptr;
    controller_ = nullptr;
    indexedBy_ = nullptr;
  }
  // The manager whose id index holds this tab under the id it has now, which then finds it with
  // no look-up (a load asks for every tab of a session more than once); null when none does.
  // Set and cleared by the manager; a new id clears it.
  const TabManager* IndexedBy() const { return indexedBy_; }
  void SetIndexedBy(const TabManager* manager) { indexedBy_ = manager; }

 private:
  friend ComObject;
  Tab(TabManager* owner, bool placeholder, std::u16string id);
  ~Tab() override;
  void SetIdText(std::u16string id);
  YzIString* IdObject();
  void NotifyChanged(bool before, LPCWSTR eventName, YzIStringDictionary* parameters);

  TabManager* owner_;
  TabController* controller_;
  const TabManager* indexedBy_ = nullptr;
  bool placeholder_;
  bool browserAttached_ = false;
  bool browserReleased_ = false;
  StringPtr idObject_;
  std::u16string idText_;
  // The properties every new tab starts with, made once: their values never change.
  static const TabProperties& DefaultProperties();
  TabProperties properties_;
  YzITabGroup* group_ = nullptr;  // not counted: the group's sections hold the tab
  bool sessionDirty_ = false;
  ComPtr<YzIBrowser> browser_;
  UINT_PTR autoRefreshTimer_ = 0;
};

// The timer procedure's work, reachable for tests: reloads the tab the timer belongs to.
void RunAutoRefresh(UINT_PTR timerId);

}  // namespace tab
