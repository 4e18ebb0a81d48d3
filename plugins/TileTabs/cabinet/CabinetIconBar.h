// The cabinet icon bar, the module's second plug-in ("CabinetIconBarControl"): a strip in the
// cabinet bar with one site icon over each run of the tab strip's tabs of a site the cabinet
// counts among its sites; a click on an icon shows its tab. The tab strip tells it of every
// layout, width and activation change through ICabinetIconBar; it reads the strip through
// ITileTabs. UI thread; the plug-in owns its window, the window its icons and favicon cache.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/CabinetIconLayout.h"
#include "framework/FloatAnimation.h"
#include "framework/PluginImpl.h"
#include "framework/ResourceReleaser.h"
#include "core_library/YzIControl.h"
#include "images/FaviconCache.h"
#include "images/TabbarImageRes.h"
#include "tabbar/BaseForm.h"
#include "tabbar/TileTabsIntf.h"

class TTabImage;

class ICabinetIconBar : public IUnknown {
 public:
  STDMETHOD_(void, UpdateIcon)(TTabImage* tab) = 0;
  STDMETHOD_(bool, ExistIcon)(TTabImage* tab) = 0;
  STDMETHOD_(void, layoutCabinetIcon)(bool animated, float duration, TAnimationType type, TTabImage* dragTarget) = 0;
  STDMETHOD_(void, ChangeActiveState)(bool active) = 0;
  STDMETHOD_(void, NotifyScrollBoxRect)(const TRectD& rect) = 0;
  STDMETHOD_(void, DebugPrintIconPosition)() = 0;
  STDMETHOD_(bool, MouseInCabinetBar)() = 0;
};
TW_DECLARE_INTERFACE_ID(ICabinetIconBar, "4A0F3061-066D-4007-BBDC-C831D8984873")

// The part of the strip an icon of the tab may use: its visible part, or for the dragged tab its
// whole picture where the pointer carries it, the standard tab's width.
TRectD IconAreaOfTab(const TTabImage& view, bool dragTarget, double height);

// One picture of an icon's state and where it goes, in the bar's coordinates.
struct TIconStatePicture {
  std::u16string Name;
  RECT Rect;
};
// The pictures of an icon's state over its content (the favicon, and the title when `title`),
// lowest first: a shown title's back of three slices across the content while hovered or
// pressed, the small back at the favicon's place while hovered or pressed, and the favicon's
// base; each vertically centred in the content. `faviconLeft` is the favicon's left; `sizeOf`
// gives a picture's size, empty when the skin lacks it.
std::vector<TIconStatePicture> IconStatePictures(const RECT& content, int faviconLeft, bool title, bool pressed, bool hovered,
                                                 const std::function<SIZE(const std::u16string&)>& sizeOf);

inline constexpr char16_t kCabinetIconBarControlId[] = u"{24EFC42F-EFBA-48E1-BD98-02D213D883DD}";

class TCabinetIconBarImageRes : public TTarnwickBitmapResourceManager {
 public:
  using TTarnwickBitmapResourceManager::TTarnwickBitmapResourceManager;
  // "CabinetbarBackground", "FaviconBaseHovered", ... and the slices "CabinetbarItemHoveredLeft"
  // and the like cut from their three-column strips; null when the skin lacks it.
  TBitmap* Image(const std::u16string& name);

 private:
  std::map<std::u16string, std::unique_ptr<TBitmap>> Images_;
};

class TCabinetIconBarForm final : public TBaseFormXE7 {
 public:
  TCabinetIconBarForm(TCabinetIconBarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND clientWindow);
  ~TCabinetIconBarForm() override;

  void UpdateFrameWidth(double screenLeft, double width);
  void UpdateIcon(TTabImage* tab);
  bool ExistIcon(TTabImage* tab) const;
  void layoutCabinetIcon(bool animated, double duration, TAnimationType type, TTabImage* dragTarget);
  bool MouseInCabinetBar() const;
  void ChangeActiveState(bool active);
  bool Active() const { return Active_; }
  void NotifyScrollBoxRect(const TRectD& rect) { UpdateFrameWidth(rect.Left, rect.Right - rect.Left); }
  TRectD GetChildFrameRect() const;
  void FormResize();
  // The icons as the last layout placed them, their left in the form's client coordinates.
  const TCabinetIconLayout& Layout() const { return Layout_; }
  // Where an icon stands in the form now (its animation included).
  RECT IconRect(const TCabinetIcon2& icon) const;
  ITileTabs* TileTabs();

 private:
  struct TIconView {
    ComPtr<YzITab> Tab;
    ComPtr<ISharedFMXBitmap> Favicon;
    TFloatAnimation LeftAnimation, WidthAnimation;
    double Left = 0, Width = 0;
    bool Set = false;
  };
  void Paint(HDC dc, const RECT& client) override;
  bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void Place(TIconView& view, double left, double width, bool animated, double duration, TAnimationType type);
  const TCabinetIcon2* IconAt(POINT client) const;
  void PaintIcon(Gdiplus::Graphics& canvas, const TCabinetIcon2& icon, const TIconView& view);

  TCabinetIconBarImageRes* ImageRes_;
  ComPtr<IServiceCoreWrap> ServiceCore_;
  HWND ClientWindowHandle_;
  ComPtr<IUnknown> TabControl_;
  ComPtr<ITileTabs> TileTabs_;
  std::unique_ptr<TFaviconCacheFMX> FaviconCache_;
  TCabinetIconLayout Layout_;
  std::map<std::u16string, std::unique_ptr<TIconView>> Views_;
  double FrameLeft() const;
  double FrameScreenLeft_ = 0, FrameWidth_ = 0;
  bool Active_ = true;
  std::u16string FontName_;
  int FontSize_ = 0;
  bool InitFont_ = false;
  std::u16string Hovered_, Pressed_;
  ComPtr<YzIEventListener> UpdateContentWidthListener_, CabinetExitListener_;
};

class TCabinetIconBarPluginImpl final : public TYzIPluginImpl, public ICabinetIconBar, public YzIControl {
 public:
  explicit TCabinetIconBarPluginImpl(YzIServiceCore* serviceCore) : TYzIPluginImpl(serviceCore) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return TYzIPluginImpl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return TYzIPluginImpl::Release(); }

  STDMETHODIMP_(void) UpdateIcon(TTabImage* tab) override;
  STDMETHODIMP_(bool) ExistIcon(TTabImage* tab) override;
  STDMETHODIMP_(void) layoutCabinetIcon(bool animated, float duration, TAnimationType type, TTabImage* dragTarget) override;
  STDMETHODIMP_(void) ChangeActiveState(bool active) override;
  STDMETHODIMP_(void) NotifyScrollBoxRect(const TRectD& rect) override;
  STDMETHODIMP_(void) DebugPrintIconPosition() override {}
  STDMETHODIMP_(bool) MouseInCabinetBar() override;

  STDMETHODIMP CreateControlWindow(YzIHandle* parent, YzIHandle** window) override;
  STDMETHODIMP DestroyControlWindow() override;
  STDMETHODIMP NotifyLoaded() override { return S_OK; }
  STDMETHODIMP NotifyFinalize() override { return S_OK; }
  STDMETHODIMP GetControlId(YzIString** id) override;
  STDMETHODIMP GetContentLeft(INT* value) override;
  STDMETHODIMP GetContentRight(INT* value) override;
  STDMETHODIMP GetContentTop(INT* value) override;
  STDMETHODIMP GetContentBottom(INT* value) override;

  TCabinetIconBarForm* Form() const { return CabinetIconBarForm_.get(); }

 protected:
  ~TCabinetIconBarPluginImpl() override;
  std::u16string GetVersionText() override { return u"0.1"; }
  std::u16string GetGUIDText() override { return kCabinetIconBarControlId; }
  void HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) override;

 private:
  HRESULT ContentEdge(INT* value, double TRectD::*edge);
  void ReleaseWindow();

  std::unique_ptr<TCabinetIconBarImageRes> ImageRes_;
  std::unique_ptr<TCabinetIconBarForm> CabinetIconBarForm_;
  ComPtr<IResourceReleaser> ResourceReleaser_;
  bool Finalized_ = false;
};
