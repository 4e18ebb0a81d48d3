// The data object of a drag that starts on a widget: six texts taken from the widget's drag
// attributes, offered in registered and standard clipboard formats, with media that receivers
// store through SetData. A dragged address becomes an Internet shortcut file in the window's
// temporary folder when CF_HDROP is first asked for; the object deletes its shortcut files
// when it goes. UI thread (OLE calls it there); the count is atomic.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "WidgetDragHost.h"
#include "core_library/RefHolder.h"
#include "platform/com/object.h"
#include "platform/shell/dragdrop.h"

class WidgetDataObject final : public tw::ComObject<WidgetDataObject, IDataObject> {
 public:
  // The bitmap (or null) is taken over: it becomes the drag image when the shell's drag-image
  // object exists, else it is deleted. `host` is borrowed for the object's life.
  WidgetDataObject(WidgetDragHost* host, HBITMAP bitmap, int width, int height, int offsetX, int offsetY);
  ~WidgetDataObject() override;

  // The creator writes the texts right after construction.
  void SetTexts(const WidgetDragTexts& texts, const std::u16string& direction);
  WidgetDragTexts Texts() const { return texts_; }
  std::u16string Direction() const { return direction_; }

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP QueryGetData(FORMATETC* format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) override;
  STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
  STDMETHODIMP DUnadvise(DWORD connection) override;
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** advises) override;

 private:
  // A medium kept for a format: always the object's own (a copy of the block, a reference of
  // the stream, or the medium handed over with its release object), released when replaced
  // and when the object goes.
  using StoredMedium = STGMEDIUM;

  // Writes the Internet shortcut of the address into the temporary folder; its path, or empty.
  std::u16string CreateUrlFile(const std::u16string& baseName, const std::u16string& address);

  WidgetDragHost* host_;  // borrowed
  ComPtr<IDragSourceHelper> dragImage_;
  std::unordered_map<CLIPFORMAT, StoredMedium> stored_;
  WidgetDragTexts texts_;
  std::u16string direction_;
  ComPtr<IDataAdviseHolder> adviseHolder_;  // made at the first DAdvise
  std::vector<std::u16string> temporaryFiles_;

  CLIPFORMAT urlW_, url_, fileNameW_, fileName_, objectW_;
};
