/*
 * Keeps an ordered list of controls and moves a virtual focus among them. The focus is a flag in
 * the controls themselves; the manager stores no index and scans for the first control that has it
 * set. Moving on only sets the flag of the new control, while UnSetFocus and UnsetFocusExcept do
 * the clearing.
 */
#include "framework/VirtualFocus.h"

#include <algorithm>

#include "framework/SkinButtons.h"

void TVirtualFocusControlList::Remove(IVirtualFocusControl* control) {
  auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.Get() == control; });
  if (found != items_.end()) items_.erase(found);
}

int TVirtualFocusControlList::IndexOf(IVirtualFocusControl* control) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Get() == control) return int(i);
  return -1;
}

// The controls lose their manager pointer before the list lets go of them, as one that lives on
// would otherwise keep it.
void TVirtualFocusControlList::Clear() {
  for (const auto& item : items_) item->SetFocusManager(nullptr);
  items_.clear();
}

void TVirtualFocusControlManager::AddControl(IVirtualFocusControl* control) {
  if (!control) return;
  list_.Add(control);
  control->SetFocusManager(this);
}

// The control is used again after it has left the list, so the caller must hold a reference of its
// own.
void TVirtualFocusControlManager::RemoveControl(IVirtualFocusControl* control) {
  if (!control) return;
  list_.Remove(control);
  control->SetFocusManager(nullptr);
}

int TVirtualFocusControlManager::FocusedControlIndex() const {
  for (int i = 0; i < list_.Count(); ++i)
    if (list_[i]->GetVirtualFocused()) return i;
  return -1;
}

IVirtualFocusControl* TVirtualFocusControlManager::FocusedControl() const {
  const int index = FocusedControlIndex();
  return index >= 0 ? list_[index] : nullptr;
}

// The index must be valid. A control without a button, or with a hidden or disabled one, is passed
// over.
bool TVirtualFocusControlManager::TryFocus(int index) {
  TTntSpeedButton* control = list_[index]->GetControl();
  if (!control || !control->Visible || !control->Enabled) return false;
  list_[index]->SetVirtualFocused(true);
  return true;
}

// With four controls and the focus on 1, the order is 2, 3, 0. The focused one isn't tried again,
// so it keeps the focus if the others refuse. Without a focus the search starts at 0.
void TVirtualFocusControlManager::SetNextControl() {
  const int count = list_.Count(), focused = FocusedControlIndex();
  if (count == 0) return;
  for (int i = focused + 1; i < count; ++i)
    if (TryFocus(i)) return;
  for (int i = 0; i < focused; ++i)
    if (TryFocus(i)) return;
}

void TVirtualFocusControlManager::SetPrevControl() {
  const int count = list_.Count(), focused = FocusedControlIndex();
  if (count == 0) return;
  if (focused < 0) {
    for (int i = count - 1; i >= 0; --i)
      if (TryFocus(i)) return;
    return;
  }
  // With four controls and the focus on 1, the order is 0, 3, 2.
  for (int i = focused - 1; i >= 0; --i)
    if (TryFocus(i)) return;
  for (int i = count - 1; i > focused; --i)
    if (TryFocus(i)) return;
}

void TVirtualFocusControlManager::UnSetFocus() {
  for (int i = 0; i < list_.Count(); ++i) {
    try {
      list_[i]->SetVirtualFocused(false);
    } catch (...) {
      // A control that fails to repaint keeps the others from nothing.
    }
  }
}

// A null control matches no entry, so the flag is cleared on the whole list.
void TVirtualFocusControlManager::UnsetFocusExcept(IVirtualFocusControl* control) {
  for (int i = 0; i < list_.Count(); ++i)
    if (list_[i] != control) list_[i]->SetVirtualFocused(false);
}
