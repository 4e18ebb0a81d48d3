// YImageList: owns one common-controls image list and fills it from icons, bitmaps, other
// image lists or image files, and saves it to and loads it from a file. The host's tool bars
// and tree panels make one per window and hand its handle to their controls; controls that
// draw their buttons themselves take the process-wide empty list of
// GetDummyHandleForCustomDraw, so that the control still reserves the image space.
// UI thread. The object owns its list and destroys it with itself.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "platform/commctrl.h"

class YYX_API YImageList : public YObject {
 public:
  YImageList();
  ~YImageList() override;
  // A copy would destroy the one list twice.
  YImageList(const YImageList&) = delete;
  YImageList& operator=(const YImageList&) = delete;

  // Destroys any list first; 24-bit colour with masks, growing by 8.
  bool Create(int width, int height);
  void Destroy();
  HIMAGELIST GetSafeHandle();
  int GetImageCount();
  // Appends a copy of the icon; the caller keeps its icon.
  bool Add(HICON icon);
  // Appends the bitmap's images, the mask colour transparent; the caller keeps the bitmap.
  bool Add(HBITMAP bitmap, COLORREF mask);
  // Appends every image of the other list, in order.
  bool Add(HIMAGELIST list);
  // Loads an ".ico" file as an icon, anything else as a bitmap with magenta transparent,
  // through the host's resource-manager module. True also when the module cannot load the file.
  bool Add(const WCHAR* fileName);
  bool SaveToFile(const WCHAR* fileName);
  // Refuses an object that already holds a list.
  bool LoadFromFile(const WCHAR* fileName);
  // An empty 16 by 16 list that lives until the library is unloaded.
  static HIMAGELIST GetDummyHandleForCustomDraw();

 protected:
  HIMAGELIST m_hImageList;
};
