// WidgetWindowDragDrop: the drag and drop of a widget window. It owns the window's OLE drop
// source and drop target (the target registered once the native window exists, revoked at
// WM_DESTROY), the data object of the drag that runs from the window, the drag a left press
// arms and a move past the threshold starts, and the chain of elements under a drag. The drag
// stages the OLE objects report become the named events of the elements. Owned by its window;
// UI thread.
#pragma once

#include <string>
#include <vector>

#include "WidgetDataObject.h"
#include "WidgetDragHost.h"
#include "WidgetDropSource.h"
#include "WidgetDropTarget.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"
#include "platform/gdi.h"
#include "platform/user.h"

class XmlWidgetWindow;

class WidgetWindowDragDrop final : private WidgetDragHost {
 public:
  // Makes the drop source and the drop target.
  explicit WidgetWindowDragDrop(XmlWidgetWindow& window);
  WidgetWindowDragDrop(const WidgetWindowDragDrop&) = delete;
  WidgetWindowDragDrop& operator=(const WidgetWindowDragDrop&) = delete;
  ~WidgetWindowDragDrop() { ReleaseObjects(); }

  void RegisterDropTarget();
  void RevokeDropTarget();
  void ReleaseObjects();

  // A left press at the client point arms the drag; the point of the press before it.
  POINT Arm(POINT point);
  void Disarm() { armed_ = false; }
  // A move with the keys held: the armed drag ends without the left button and starts beyond
  // the threshold. E_FAIL when it could not start without TaskService.
  HRESULT FollowPointer(POINT point, WPARAM keys);
  // The drag of the element under the press point, posted as the task that runs DoDragDrop;
  // E_FAIL without TaskService, S_FALSE when no element there carries drag data.
  HRESULT StartDrag(POINT point);

  // The drag bitmap (the caller owns it) with its size; none when the main window or a
  // service is missing.
  struct DragImage {
    HBITMAP bitmap = nullptr;
    SIZE size{0, 0};
  };
  int BuildDragImage(DragImage* image, RECT* sourceRect, SIZE* iconSize, const std::u16string& iconSource,
                     const std::u16string& text);
  // The window's temporary folder for dragged files, created on demand; empty when it cannot
  // be had.
  std::u16string GetTemporaryFolder();

  // The drag stages as events of the elements (WidgetDragHost).
  bool NotifyDragSource(YzIXmlElement* element, const std::u16string& windowName, HWND window, UINT code, int x, int y,
                        const std::u16string& sourceId, const WidgetDragTexts& texts,
                        const std::u16string& direction) override;
  void NotifyDropTarget(HWND window, UINT code, int reserved, int x, int y, const WidgetDragTexts& texts,
                        const std::u16string& direction) override;
  void QueryDropEffect(HWND window, int x, int y, const WidgetDragTexts& texts, DWORD* effect) override;

 private:
  void RunDragTask(const std::u16string& effectText);

  // WidgetDragHost, for the window's drop source, drop target and data objects.
  HWND DragWindowHandle() override;
  std::u16string DragTemporaryFolder() override { return GetTemporaryFolder(); }
  WidgetDataObject* CurrentDragDataObject() override { return dragDataObject_.Get(); }
  ComPtr<YzIXmlElement> FindDragElement(const std::u16string& id) override;

  XmlWidgetWindow& window_;
  bool armed_ = false;
  POINT start_{0, 0};
  std::vector<ComPtr<YzIXmlElement>> dragChain_;  // the elements under the drag that came in
  ComPtr<WidgetDropSource> dropSource_;           // OLE drop source of drags that start here
  ComPtr<WidgetDropTarget> dropTarget_;           // OLE drop target registered for the window
  ComPtr<WidgetDataObject> dragDataObject_;       // while the window's own drag runs
};
