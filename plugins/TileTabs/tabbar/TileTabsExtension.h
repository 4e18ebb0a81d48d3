// TTileTabsPluginImpl, the plug-in "TileTabsPlugin": the thumbnail tab bar whose top-level form
// the core hosts as a child window of its main window through YzIControl. It owns the form and
// the bar's skin images, and holds one use of the module's window resources while its window
// lives. UI thread.
#pragma once

#include <memory>

#include "core_library/YzIControl.h"
#include "framework/PluginImpl.h"
#include "framework/ResourceReleaser.h"
#include "images/TabbarImageRes.h"
#include "smartsearch/SmartSearch.h"
#include "tabbar/TabbarParentForm.h"
#include "tabbar/TileTabsIntf.h"

inline constexpr char16_t kTileTabsControlId[] = u"{B44F6CDA-9925-40E8-9B8F-9227DA15ED4C}";

class TTileTabsPluginImpl : public TYzIPluginImpl, public ITileTabs, public YzIControl {
 public:
  explicit TTileTabsPluginImpl(YzIServiceCore* serviceCore);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return TYzIPluginImpl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return TYzIPluginImpl::Release(); }

  // YzIControl: every operation answers S_OK; without a window the out values stay empty or 0.
  STDMETHODIMP CreateControlWindow(YzIHandle* parent, YzIHandle** window) override;
  STDMETHODIMP DestroyControlWindow() override;
  STDMETHODIMP NotifyLoaded() override { return S_OK; }
  STDMETHODIMP NotifyFinalize() override { return S_OK; }
  STDMETHODIMP GetControlId(YzIString** id) override;
  STDMETHODIMP GetContentLeft(INT* value) override;
  STDMETHODIMP GetContentRight(INT* value) override;
  STDMETHODIMP GetContentTop(INT* value) override;
  STDMETHODIMP GetContentBottom(INT* value) override;

  // ITileTabs.
  STDMETHODIMP_(TTabImageSectionList*) GetTabList() override;
  STDMETHODIMP_(TTabImage*) GetActiveTab() override;
  STDMETHODIMP_(void) TabScrollBoxScreenRect(TRectD* rect) override;
  STDMETHODIMP_(void) HideTitleForm(float duration) override;

  TTabbarParentForm* TabbarForm() const { return TabbarForm_.get(); }

 protected:
  ~TTileTabsPluginImpl() override;
  std::u16string GetVersionText() override { return u"0.1"; }
  std::u16string GetGUIDText() override { return kTileTabsControlId; }
  // A client that ends without its closing steps still gets its services back: the window, its
  // tabs and the wrapper go here, or the core's plug-in table and this plug-in keep each other.
  void HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) override;
  // The smart search needs the wrapper, which the second phase of the making gives.
  void RegisterClientEvents() override;

 private:
  // Frees the form and what only its window needs; the thumbnails are saved first when asked.
  void ReleaseWindow(bool saveThumbnails);
  HRESULT ContentEdge(INT* value, double TRectD::*edge);
  std::u16string ThumbnailFolder();

  std::unique_ptr<TTabbarParentForm> TabbarForm_;
  std::unique_ptr<TTabbarImageRes> ImageRes_;
  bool Finalized_ = false;
  tw::ComRef<IResourceReleaser> ResourceReleaser_;
  std::unique_ptr<TSmartSearch> SmartSearch_;
};
