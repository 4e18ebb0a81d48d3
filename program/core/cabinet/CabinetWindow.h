// The cabinet's covering window: a layered, topmost popup over the main window's bars and page
// area that shows a copy of the screen from just before the cabinet page replaced the tab (or the
// tab the page), so that the switch is not seen. On entering it fades once the page says it is
// ready (or after a second at the latest), in seven steps of 40 ms run as delayed UI tasks; on
// leaving it goes as soon as the engine reports the tab's browser in front. It also hides the
// bars the cabinet covers and brings them back. UI thread only; owns its window, the copy of the
// screen and its listeners.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core_library/DibImage.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "platform/user.h"

namespace cabinet {

class CabinetWindow {
 public:
  CabinetWindow();
  ~CabinetWindow();
  CabinetWindow(const CabinetWindow&) = delete;
  CabinetWindow& operator=(const CabinetWindow&) = delete;

  // Makes the hidden window over the main window; false without a main window.
  bool Create();
  // Covers the switch into the cabinet page (entering) or back to the active tab. The keyboard
  // stays at the cover's end where the user put it after `focusAtAsk`, where the keyboard was
  // when the switch was asked (now, when not given).
  void Show(bool entering, std::optional<HWND> focusAtAsk = std::nullopt);
  // The bars the cabinet hides while it shows, and brings back as the user had them.
  void SetBarsForCabinet(bool entering);
  // Fades the cover away, one step each 40 ms.
  void StartFade();

  HWND window() const { return window_; }
  BYTE alpha() const { return alpha_; }
  bool shown() const { return cabinetShown_; }
  const RECT& barsRect() const { return barsRect_; }
  SIZE curtainSize() const { return SIZE{curtain_ ? curtain_->width : 0, curtain_ ? curtain_->height : 0}; }

 private:
  void Subscribe();
  void OnAcknowledged();
  void FadeStep();
  void Uncover(bool cabinetPage);
  // Whether the user gave the keyboard to another window than the main window since the cover
  // went up (a group's name to rename, the address field).
  bool KeyboardMovedSinceCover() const;
  void SetCurtain(std::shared_ptr<DibImage> image);

  HWND window_ = nullptr;
  BYTE alpha_ = 0;
  bool cabinetShown_ = false;
  bool bookmarkBarWasShown_ = false;
  bool cabinetBarWasShown_ = false;
  bool dockWasShown_ = false;
  // The first entry of a run that starts on the cabinet takes the bars from the last run's exit:
  // they were hidden under the cabinet then. One window is made a run.
  bool firstEntry_ = true;
  RECT barsRect_{0, 0, 0, 0};
  HBITMAP curtainBitmap_ = nullptr;
  HWND focusAtCover_ = nullptr;  // where the keyboard was when the cover went up
  std::shared_ptr<DibImage> curtain_;
  ComPtr<IUnknown> snapshot_;
  ComPtr<EventSubscriptions> subscriptions_;
  WeakSelf<CabinetWindow> self_{this};
};

// The snapshot of the page in front when the cabinet was entered, and its blurred copy that the
// page shows behind itself; both in the cache folder's "cabinet" folder.
std::u16string CabinetStartImagePath(bool makeFolder);
std::u16string CabinetBackgroundPath();

}  // namespace cabinet
