// Keyboard navigation over a module's skin buttons without window focus: a ring of controls of
// which at most one holds the virtual focus. UI thread.
#pragma once

#include <functional>
#include <vector>

#include "core_library/RefHolder.h"

class TTntSpeedButton;
class TVirtualFocusControlManager;

using TVirtualKeyEvent = std::function<void(WORD& key, UINT shift)>;

class IVirtualFocusControl : public IUnknown {
 public:
  STDMETHOD_(TVirtualKeyEvent, GetOnVirtualKeyDown)() = 0;
  STDMETHOD_(void, SetOnVirtualKeyDown)(TVirtualKeyEvent handler) = 0;
  STDMETHOD_(TVirtualKeyEvent, GetOnVirtualKeyUp)() = 0;
  STDMETHOD_(void, SetOnVirtualKeyUp)(TVirtualKeyEvent handler) = 0;
  STDMETHOD_(TVirtualFocusControlManager*, GetFocusManager)() = 0;
  STDMETHOD_(void, SetFocusManager)(TVirtualFocusControlManager* manager) = 0;
  STDMETHOD_(bool, GetVirtualFocused)() = 0;
  // Focusing a control unfocuses the others of its manager.
  STDMETHOD_(void, SetVirtualFocused)(bool focused) = 0;
  // The control itself, for its visibility and enabled state.
  STDMETHOD_(TTntSpeedButton*, GetControl)() = 0;
  STDMETHOD_(void, DoVirtualKeyDown)(WORD& key, UINT shift) = 0;
  STDMETHOD_(void, DoVirtualKeyUp)(WORD& key, UINT shift) = 0;
};
TW_DECLARE_INTERFACE_ID(IVirtualFocusControl, "B70631C5-587F-4542-AAAE-4440AA7C03FE")

class TVirtualFocusControlList {
 public:
  void Add(IVirtualFocusControl* control) { items_.emplace_back(control); }
  void Remove(IVirtualFocusControl* control);
  int IndexOf(IVirtualFocusControl* control) const;
  int Count() const { return int(items_.size()); }
  IVirtualFocusControl* operator[](int index) const { return items_[std::size_t(index)].Get(); }
  // Every control leaves its manager first.
  void Clear();

 private:
  std::vector<ComPtr<IVirtualFocusControl>> items_;
};

class TVirtualFocusControlManager {
 public:
  TVirtualFocusControlManager() = default;
  ~TVirtualFocusControlManager() { Clear(); }
  TVirtualFocusControlManager(const TVirtualFocusControlManager&) = delete;
  TVirtualFocusControlManager& operator=(const TVirtualFocusControlManager&) = delete;

  void AddControl(IVirtualFocusControl* control);
  void RemoveControl(IVirtualFocusControl* control);
  void Clear() { list_.Clear(); }
  int Count() const { return list_.Count(); }
  // The first focused control in list order, or -1.
  int FocusedControlIndex() const;
  IVirtualFocusControl* FocusedControl() const;
  bool IsFocused() const { return FocusedControlIndex() >= 0; }
  // The next (previous) visible and enabled control, wrapping around; the focus stays when
  // none qualifies.
  void SetNextControl();
  void SetPrevControl();
  void UnSetFocus();
  void UnsetFocusExcept(IVirtualFocusControl* control);
  // Kept for the manager's users; the manager never reads it.
  bool Locking = false;

 private:
  bool TryFocus(int index);

  TVirtualFocusControlList list_;
};
