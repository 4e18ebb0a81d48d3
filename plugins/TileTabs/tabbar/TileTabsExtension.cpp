/*
 * Makes the tab bar's form when the core asks for the control, hosts it in the core's window, and
 * takes it down on whichever closing step comes first. CreateControlWindow sets the module's DPI,
 * then makes the skin images and the form that borrows them; ReleaseWindow frees the form before
 * those images. The strip's getters and the content edges read through the form on each call and
 * give null, empty or 0 results without one.
 */
#include "tabbar/TileTabsExtension.h"

#include <cmath>

#include "core_library/YzIValueObjects.h"
#include "images/TabImage.h"
#include "layout/ModuleDpi.h"
#include "platform/com/object.h"
#include "platform/kernel.h"

TTileTabsPluginImpl::TTileTabsPluginImpl(YzIServiceCore* serviceCore)
    : TYzIPluginImpl(serviceCore) {}

void TTileTabsPluginImpl::RegisterClientEvents() {
  TYzIPluginImpl::RegisterClientEvents();
  // Made at most once, and not after the window's release, which has already dropped it.
  if (!SmartSearch_ && !Finalized_) SmartSearch_ = std::make_unique<TSmartSearch>(ServiceCoreWrap().Get());
}

TTileTabsPluginImpl::~TTileTabsPluginImpl() {
  // The form borrows ImageRes_, which is declared after it and so would be destroyed first;
  // freeing the form here keeps that order right. ResourceReleaser_ is still set only when
  // ReleaseWindow has not run since the use was taken.
  TabbarForm_.reset();
  if (ResourceReleaser_) ResourceReleaser_->ReleaseUse();
}

STDMETHODIMP TTileTabsPluginImpl::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIPlugin, ITileTabs, YzIControl>::Query(this, iid, out);
}

TTabImageSectionList* TTileTabsPluginImpl::GetTabList() {
  TTabbarFrame* frame = TabbarForm_ ? TabbarForm_->ChildFrame() : nullptr;
  return frame ? &frame->TabList() : nullptr;
}

TTabImage* TTileTabsPluginImpl::GetActiveTab() {
  TTabbarFrame* frame = TabbarForm_ ? TabbarForm_->ChildFrame() : nullptr;
  return frame ? frame->ActiveTab() : nullptr;
}

void TTileTabsPluginImpl::TabScrollBoxScreenRect(TRectD* rect) {
  if (!rect) return;
  TTabbarFrame* frame = TabbarForm_ ? TabbarForm_->ChildFrame() : nullptr;
  *rect = frame ? frame->TabScrollBoxScreenRect() : TRectD();
}

void TTileTabsPluginImpl::HideTitleForm(float duration) {
  if (TTabbarFrame* frame = TabbarForm_ ? TabbarForm_->ChildFrame() : nullptr) frame->HideTitleForm(duration);
}

STDMETHODIMP TTileTabsPluginImpl::CreateControlWindow(YzIHandle* parent, YzIHandle** window) {
  if (window) *window = nullptr;
  const ComPtr<IServiceCoreWrap>& wrap = ServiceCoreWrap();
  SetModuleDpi(wrap ? wrap->GetPropertyInt(u"client.ClientSetting-DPI", 0) : 0);
  if (!ImageRes_) ImageRes_ = std::make_unique<TTabbarImageRes>(wrap.Get(), u"skin://widget/toolbar/TileTabs/");
  // A repeated call keeps the existing form and takes no second use of the resources; the out
  // value stays null.
  if (TabbarForm_) return S_OK;
  ResourceReleaser_ = GetResourceReleaser();
  if (ResourceReleaser_) ResourceReleaser_->AddUse();
  const HWND mainWindow = wrap ? wrap->GetMainWindowHandle() : nullptr;
  TabbarForm_ = std::make_unique<TTabbarParentForm>(ImageRes_.get(), wrap.Get(), mainWindow, ThumbnailFolder());
  const HWND form = TabbarForm_->Handle();
  if (!form) return S_OK;
  HostAsChildControl(form, parent, wrap.Get(), window);
  return S_OK;
}

STDMETHODIMP TTileTabsPluginImpl::DestroyControlWindow() {
  if (Finalized_) return S_OK;
  // The flag is shared with HandleClientFinalize, so the release runs once whichever of the two
  // comes first. Only this path saves the thumbnails.
  Finalized_ = true;
  ReleaseWindow(true);
  return S_OK;
}

void TTileTabsPluginImpl::HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) {
  if (!Finalized_) {
    Finalized_ = true;
    ReleaseWindow(false);
  }
  TYzIPluginImpl::HandleClientFinalize(eventId, event);
}

void TTileTabsPluginImpl::ReleaseWindow(bool saveThumbnails) {
  if (TabbarForm_) {
    if (saveThumbnails) TabbarForm_->SaveThumbnailCache(ServiceCoreWrap().Get());
    // Detached from the core's window before it is destroyed. The thumbnails are saved earlier,
    // while the form still has its tabs.
    if (TabbarForm_->Handle()) ::SetParent(TabbarForm_->Handle(), nullptr);
    TabbarForm_.reset();
  }
  SmartSearch_.reset();
  ImageRes_.reset();
  FreeBlankTabBitmap();
  if (ResourceReleaser_) {
    ResourceReleaser_->ReleaseUse();
    // Cleared so that the destructor does not give the same use back twice.
    ResourceReleaser_.Reset();
  }
}

// The client settings folder's "thumbnail" folder, made when missing (a failure leaves the cache
// working in memory).
std::u16string TTileTabsPluginImpl::ThumbnailFolder() {
  const ComPtr<IServiceCoreWrap>& wrap = ServiceCoreWrap();
  if (!wrap) return {};
  const std::u16string settings = wrap->GetDirectory(u"user.setting.client", true);
  if (settings.empty()) return {};
  const std::u16string folder = settings + u"thumbnail/";
  // Fails harmlessly when the folder already exists. The path keeps its final delimiter, which the
  // form's constructor expects.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

STDMETHODIMP TTileTabsPluginImpl::GetControlId(YzIString** id) {
  if (!id) return S_OK;
  *id = nullptr;
  if (const ComPtr<IServiceCoreWrap>& wrap = ServiceCoreWrap()) wrap->CreateString(kTileTabsControlId, id);
  return S_OK;
}

HRESULT TTileTabsPluginImpl::ContentEdge(INT* value, double TRectD::*edge) {
  if (!value) return S_OK;
  *value = 0;
  // The member pointer picks the edge, so the four getters share this code. Halves round away from
  // zero: 100.5 gives 101.
  if (TabbarForm_ && TabbarForm_->Handle()) *value = static_cast<INT>(std::lround(TabbarForm_->GetChildFrameRect().*edge));
  return S_OK;
}

STDMETHODIMP TTileTabsPluginImpl::GetContentLeft(INT* value) { return ContentEdge(value, &TRectD::Left); }
STDMETHODIMP TTileTabsPluginImpl::GetContentRight(INT* value) { return ContentEdge(value, &TRectD::Right); }
STDMETHODIMP TTileTabsPluginImpl::GetContentTop(INT* value) { return ContentEdge(value, &TRectD::Top); }
STDMETHODIMP TTileTabsPluginImpl::GetContentBottom(INT* value) { return ContentEdge(value, &TRectD::Bottom); }
