// The built-in plug-in "DockManager": the docks of the main window, plug-in views placed in the
// four dock areas around the page, each with its order, visibility, sizes and resizable flag,
// and their layout kept in the user settings ("client.DockManager-dock." keys). The docked
// windows belong to the legacy host's dock plug-ins, which it drives only through the
// "DockManagerHelper." events; the four area widgets it registers lay the areas out from this
// model. UI thread only, no lock; owns the model, the area widgets' registrations and its
// subscriptions.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIDockManager.h"
#include "platform/com/object.h"

namespace panel {

class DockManagerToolBarWidget;

inline constexpr char16_t kSearchDockId[] = u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}";
// Sizes of this value leave the dimension unconstrained.
inline constexpr INT kUnconstrained = 30000;

// "top", "bottom", "left", "right"; nothing for any other text (exact comparison).
std::optional<INT> AreaFromText(const std::u16string& text);
// "top" for any value outside the four areas.
const char16_t* AreaToText(INT area);

struct DockRecord {
  std::u16string id;
  std::u16string name;
  INT area = kYzDockTop;
  bool visible = false;
  INT width = 0, height = 0;
  bool resizable = false;
  INT minWidth = 0, minHeight = 0;
};

class DockManager final : public tw::ComObject<DockManager, YzIDockManager, CorePluginPart, YzIEventListener> {
 public:
  DockManager();

  STDMETHODIMP AddDock(LPCWSTR id, LPCWSTR name) override;
  STDMETHODIMP RemoveDock(LPCWSTR id) override;
  STDMETHODIMP HasDock(LPCWSTR id) override;
  STDMETHODIMP GetDockIdByName(LPCWSTR name, YzIString** id) override;
  STDMETHODIMP SetDockVisible(LPCWSTR id, UINT flags) override;
  STDMETHODIMP IsDockVisible(LPCWSTR id) override;
  STDMETHODIMP SetDockPosition(LPCWSTR id, INT area) override;
  STDMETHODIMP GetDockPosition(LPCWSTR id, INT* area) override;
  STDMETHODIMP SetDockSize(LPCWSTR id, INT width, INT height) override;
  STDMETHODIMP GetDockSize(LPCWSTR id, INT* width, INT* height) override;
  STDMETHODIMP SetDockMinSize(LPCWSTR id, INT minWidth, INT minHeight) override;
  STDMETHODIMP GetDockMinSize(LPCWSTR id, INT* minWidth, INT* minHeight) override;
  STDMETHODIMP SetDockResizable(LPCWSTR id, bool resizable) override;
  STDMETHODIMP IsDockResizable(LPCWSTR id) override;
  STDMETHODIMP GetDocks(INT area, YzIStringArray** ids) override;
  STDMETHODIMP SetDockIndex(INT area, LPCWSTR id, INT index) override;
  STDMETHODIMP AddDockToolBarItem(LPCWSTR dockId, LPCWSTR itemId, LPCWSTR icon, LPCWSTR command) override;
  STDMETHODIMP RemoveDockToolBarItem(LPCWSTR dockId, LPCWSTR itemId) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

  HRESULT SaveState();
  void LoadState();
  // Stops the subscriptions and unregisters the area widgets, which hold no reference to the
  // manager; the plug-in service's end of the run.
  void Terminate();
  bool layoutSuspended() const { return layoutSuspended_; }

 private:
  ~DockManager() override;

  DockRecord* Find(LPCWSTR id);
  std::vector<std::u16string>* AreaList(INT area);
  HRESULT FireChanged(bool before, LPCWSTR operation, LPCWSTR id, const std::u16string* state = nullptr);
  HRESULT UpdateLayout(bool immediate);
  HRESULT InvokeHelper(LPCWSTR id, LPCWSTR method, std::u16string* result = nullptr,
                       const std::vector<std::pair<LPCWSTR, std::u16string>>& extra = {});
  void InvokeAll(LPCWSTR method);
  HRESULT GetInitDockState(DockRecord& record);
  HRESULT SetFocusDock(const std::u16string& id, const std::u16string& name, bool deferred);
  template <class Change>
  HRESULT SetPair(LPCWSTR id, INT first, INT second, LPCWSTR operation, INT DockRecord::*a, INT DockRecord::*b,
                  Change during);

  bool layoutSuspended_ = true;
  bool terminated_ = false;
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<DockManagerToolBarWidget> toolBarWidget_;
  std::map<std::u16string, std::set<std::u16string>> toolBarItems_;
  std::unordered_map<std::u16string, DockRecord> docks_;
  std::array<std::vector<std::u16string>, 4> areaDocks_;
};

}  // namespace panel

IUnknown* CreateDockManager();
