// What the drag-and-drop objects of a widget window (WidgetDataObject, WidgetDropSource,
// WidgetDropTarget) need of the window they belong to: its handle, its temporary folder, the
// data object of its own drag, its elements by id, and the three operations that turn drag
// stages into widget events. The widget window's drag part implements it; the objects borrow
// it for their life, which ends before the window's. UI thread.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"
#include "platform/com/dragdrop.h"

class WidgetDataObject;

// The drag stages as the drag objects report them to the window: private message-style
// numbers, WM_APP plus 10 to 16.
enum DragNotifyCode : UINT {
  kDragStart = 0x800A,
  kDragEnd = 0x800B,
  kDragEnter = 0x800C,
  kDragLeave = 0x800D,
  kDragOver = 0x800E,
  kDrop = 0x800F,
  kDragMove = 0x8010,
};

// The payload texts a drag carries, UTF-16, each possibly empty.
struct WidgetDragTexts {
  std::u16string title;
  std::u16string uri;
  std::u16string text;
  std::u16string fileName;
  std::u16string object;
};

class WidgetDragHost {
 public:
  virtual HWND DragWindowHandle() = 0;
  // The window's temporary folder, created on demand; empty when it cannot be had.
  virtual std::u16string DragTemporaryFolder() = 0;
  // The data object of the drag that runs from this window, or null; borrowed.
  virtual WidgetDataObject* CurrentDragDataObject() = 0;
  virtual ComPtr<YzIXmlElement> FindDragElement(const std::u16string& id) = 0;

  // Fires the element's event for the drag stage; whether the window wants a redraw.
  virtual bool NotifyDragSource(YzIXmlElement* element, const std::u16string& windowName, HWND hwnd, UINT code, int x,
                                int y, const std::u16string& sourceId, const WidgetDragTexts& texts,
                                const std::u16string& direction) = 0;
  // Fires leave, enter and the stage at the elements under the client point.
  virtual void NotifyDropTarget(HWND hwnd, UINT code, int reserved, int x, int y, const WidgetDragTexts& texts,
                                const std::u16string& direction) = 0;
  // Lets the elements under the client point choose the drop effect, starting from *effect.
  virtual void QueryDropEffect(HWND hwnd, int x, int y, const WidgetDragTexts& texts, DWORD* effect) = 0;

 protected:
  ~WidgetDragHost() = default;
};
