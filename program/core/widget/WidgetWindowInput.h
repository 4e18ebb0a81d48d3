// WidgetWindowInput: the pointer, wheel and key input of a widget window. The elements under
// the pointer that handle mouse events form the hover chain, their hover and press states follow
// the pointer, and the event names their handler attributes give are fired with the pointer's
// coordinates; a left press arms the window's drag, and the tooltip follows the pointer. It
// owns the hover, press and capture chains and the name of the popup menu open over the window.
// Owned by its window; UI thread.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXml.h"
#include "platform/user.h"

class XmlWidgetWindow;

using ElementChain = std::vector<ComPtr<YzIXmlElement>>;

class WidgetWindowInput {
 public:
  explicit WidgetWindowInput(XmlWidgetWindow& window) : window_(window) {}
  WidgetWindowInput(const WidgetWindowInput&) = delete;
  WidgetWindowInput& operator=(const WidgetWindowInput&) = delete;

  // The elements under a client point, innermost first; and of them those that take mouse
  // events (the mouse chain).
  ElementChain ElementsAt(int x, int y) const;
  ElementChain CollectMouseChain(int x, int y) const;

  // The dispatch of pointer, wheel and key messages to the elements' named events. A press that
  // came to the window by where the pointer was (no capture held) is the window's own, whatever
  // lies under the pointer by the time it is handled: `routedHere` says so.
  LRESULT DispatchMouseEvent(HWND window, UINT message, WPARAM wParam, int x, int y, bool routedHere = false);
  LRESULT DispatchMouseWheel(HWND window, UINT message, WPARAM wParam, int x, int y);
  LRESULT DispatchKeyEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Fires the element's "button-click" command for a left release on it, with the element's id
  // as "combo-id"; true when the window is to be drawn again.
  bool FireButtonClick(YzIXmlElement* element, const std::u16string& windowName, HWND window, int x, int y);
  bool FireMouseEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window, UINT message, int x,
                      int y);
  bool FireWheelEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window, WPARAM wParam, int x,
                      int y);
  bool FireKeyEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window, UINT message, UINT key,
                    bool shift, bool ctrl, bool alt);
  static void FillPointerParams(YzIStringDictionary* parameters, const std::u16string& eventType,
                                const std::u16string& elementId, const std::u16string& windowName, HWND window,
                                int x, int y);

  // The hover chain; a rebuild of the layout gives it the elements of the same ids.
  const ElementChain& HoverChain() const { return hoverChain_; }
  void SetHoverChain(ElementChain chain) { hoverChain_ = std::move(chain); }
  // Where the pointer rests as the window comes up (screen coordinates): a move to that point
  // is only the window's appearance under it, while a move anywhere else is the user's.
  void NotePointerAt(POINT screen) { lastMousePoint_ = screen; }

  // --- message handlers: straight to the dispatch (WidgetWindowInput.cpp) ---
  LRESULT OnMouseLeave(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- before the dispatch: drag, tooltips, focus and capture (WidgetWindowMouse.cpp) ---
  LRESULT OnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseHover(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- the popup menu over the window: its name, and the frame held active while it shows ---
  HRESULT OnShowMenuEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnMenuHideEvent(LPCWSTR eventId, YzIEvent* event);

 private:
  XmlWidgetWindow& window_;
  ElementChain hoverChain_;
  ElementChain pressChain_;
  ElementChain captureChain_;
  POINT lastMousePoint_{-1, -1};
  std::u16string popupName_;
};
