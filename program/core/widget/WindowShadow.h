// WindowShadow: the soft shadow behind a window that draws its own frame ("MainWindow"). A
// layered tool popup that covers the owner's rectangle widened on every side, painted from the
// skin's nine-slice picture, and a resize border: over the band round the owner it shows the
// sizing cursors and a press there starts the system's size loop on the owner. It neither
// takes the focus nor activates. Owned by the widget window it follows; UI thread only.
#pragma once

#include <map>

#include "core_library/RefHolder.h"
#include "core_library/YzWindow.h"
#include "platform/user.h"

class WindowShadow final : public YzWindow {
 public:
  // The skin picture: corner squares of 25 design pixels, edge strips between them.
  static constexpr const char16_t* kPicture = u"skin://widget/common/WindowShadow.png";
  static constexpr int kCornerSide = 25;
  // How far the shadow reaches beyond the owner, and the resize band round it (design pixels).
  static constexpr int kMargin = 17;
  static constexpr int kResizeBand = 5;

  // Creates the hidden shadow window for `owner`; null when the window cannot be made.
  static ComPtr<WindowShadow> Create(HWND owner);

  // Paints the picture into the window at its current size; nothing without
  // GraphicResourceService, a readable picture or a size.
  void RenderShadow();
  // Sets the cursor for the pointer's position over the band round the owner.
  void ChooseResizeCursor();
  // Starts sizing the owner from the band under the screen point, when the point is in one.
  void StartResize(int x, int y);
  // Places the shadow round the owner, behind it; `flags` are added to SWP_NOACTIVATE.
  void PlaceAroundOwner(UINT flags);
  // Places and shows the shadow round the owner.
  void ShowShadowAround() { PlaceAroundOwner(SWP_SHOWWINDOW); }

  HWND Owner() const { return ownerWindow_; }
  // The WMSZ_ side of the band round `owner` (screen rectangle) that holds the point; 0 for
  // none. Corners before edges, so each corner square sizes both of its edges.
  static int ResizeSideAt(const RECT& owner, POINT point);

 private:
  explicit WindowShadow(HWND owner) : ownerWindow_(owner) {}
  ~WindowShadow() override = default;
  void AddHandlers();

  HWND ownerWindow_;
  // The system cursors loaded so far, by IDC_ number; destroyed with the window.
  std::map<WORD, HCURSOR> cursorCache_;
};
