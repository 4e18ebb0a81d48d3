// The built-in plug-in "StatusTextBar" and the status text: components fire
// "StatusTextBarWidget.SetText" with "text" (empty clears it). While the status bar line shows,
// the widget "StatusTextBarWidget" carries the text; otherwise a floating chip does, the
// StatusMessageWindow: a layered tool window at the lower left of the page area, shown only
// while the main window is in front, that widens after a second, moves out of the pointer's way,
// hides when the pointer leaves the page area and fades out when the text goes. UI thread only;
// the widget owns its subscriptions and shares the chip, which owns its window and pictures.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "NavigationSupport.h"
#include "core_library/DibImage.h"
#include "core_library/YzWindow.h"

namespace toolbar {

// The text the chip shows: the completion messages clear it, an "http://" in front and a '/' at
// the end go.
std::u16string FilterStatusText(const std::u16string& text);

// The chip's opacity after one step of its fade: 25 less, never below 0.
inline int NextFadeAlpha(int alpha) { return alpha > 25 ? alpha - 25 : 0; }

class StatusMessageWindow final : public YzWindow {
 public:
  static constexpr int kShownAlpha = 204;
  static ComPtr<StatusMessageWindow> Make();

  // Creates the window, owned by the main window, and reads the page area.
  bool CreateChip();
  void SetText(const std::u16string& text);
  // Places the chip at the page area's lower left, out of the pointer's way.
  void UpdateWindowPos();
  // One step of the fade (timer 0); public for the tests, which step it by hand.
  void FadeStep();

  int Alpha() const { return alpha_; }
  const std::u16string& Text() const { return text_; }
  bool ShortMode() const { return shortMode_; }
  RECT PageArea() const;
  void SetPageArea(const RECT& area);
  // The chip's width for the text width at the current modes.
  int ChipWidth(int textWidth) const;

 private:
  StatusMessageWindow() = default;
  ~StatusMessageWindow() override;
  void AddHandlers();
  void Render();
  bool LoadSkin();
  void OnTimer(UINT_PTR id);
  // UpdateWindowPos again in 2 ms, on the task service.
  void UpdateWindowPosLater();

  std::u16string text_;
  int alpha_ = 0;
  int chipHeight_ = 23;
  bool shortMode_ = true;
  bool fixedWidth_ = false;
  int fixedWidthValue_ = 0;
  RECT pageArea_{};
  mutable std::mutex pageAreaLock_;
  std::unique_ptr<DibImage> skinCaption_, skinFullScreen_;
  ComPtr<EventSubscriptions> subscriptions_;
};

class StatusTextBarWidget final : public tw::ComObject<StatusTextBarWidget, DocumentWidget> {
 public:
  static ComPtr<StatusTextBarWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  const std::u16string& Text() const { return text_; }
  StatusMessageWindow* Chip() const { return chip_.Get(); }
  HRESULT OnSetText(YzIEvent* event);

 private:
  friend ComObject;
  StatusTextBarWidget();
  ~StatusTextBarWidget() override;
  void ClearChip();

  ComPtr<EventSubscriptions> subscriptions_;
  std::u16string text_;
  ComPtr<StatusMessageWindow> chip_;
};

}  // namespace toolbar

IUnknown* CreateStatusTextBar();
