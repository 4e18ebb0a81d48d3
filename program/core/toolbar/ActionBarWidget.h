// The built-in plug-ins "ActionBarWidget" and "AddressButtonWidget" (with the empty
// "AddressManager"): the tool-bar buttons beside the address field. The action bar's one button
// adds the shown page to the bookmarks (it glows while the page is one already) and turns every
// bookmark-dialog request into the BookmarkDialog plug-in's dialog, just below the button. The
// address button shows the shown page's host with a lock for SSL pages and opens the address
// field in its place. UI thread only; each widget owns its subscriptions.
#pragma once

#include <string>

#include "NavigationSupport.h"

namespace toolbar {

class ActionBarWidget final : public tw::ComObject<ActionBarWidget, DocumentWidget> {
 public:
  static ComPtr<ActionBarWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  bool PageBookmarked() const { return pageBookmarked_; }
  // "BookmarkStatusItem.OpenBookmarkDialog": the dialog below the button; a request while one
  // is up is dropped.
  HRESULT OnOpenBookmarkDialog(YzIEvent* event);

 private:
  friend ComObject;
  ActionBarWidget();
  ~ActionBarWidget() override;
  HRESULT OnButtonClicked(YzIEvent* event);
  HRESULT OnModelChanged(const std::u16string& name, YzIEvent* event);

  ComPtr<EventSubscriptions> subscriptions_;
  bool pageBookmarked_ = false;
  bool windowActive_ = true;
};

// The text the address button shows for an address: its host, a local file's name, or the
// whole text without a scheme; empty when a scheme has no "/" after its host.
std::u16string AddressDisplayText(const std::u16string& uri);

class AddressButtonWidget final : public tw::ComObject<AddressButtonWidget, DocumentWidget> {
 public:
  static ComPtr<AddressButtonWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  const std::u16string& AddressText() const { return addressText_; }
  bool ButtonShown() const { return buttonShown_; }
  bool Editing() const { return editing_; }
  int Secure() const { return secure_; }
  // The display, the button's state and the lock from the address of the shown page.
  void UpdateFromAddress(const std::u16string& uri);

 private:
  friend ComObject;
  AddressButtonWidget();
  ~AddressButtonWidget() override;
  void Subscribe();
  void RefreshFromShownTab();
  std::u16string Tooltip(const std::u16string& uri) const;

  ComPtr<EventSubscriptions> subscriptions_;
  bool editing_ = false;
  bool buttonShown_ = true;
  std::u16string addressText_;
  int secure_ = 0;
  bool iconHover_ = false;
  int width_ = 305;
};

}  // namespace toolbar

IUnknown* CreateActionBarWidget();
IUnknown* CreateAddressButtonWidget();
IUnknown* CreateAddressManager();
