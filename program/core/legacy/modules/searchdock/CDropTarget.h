// The page-search window's drop target: whatever is dragged onto the bar is offered copy, move
// and link, and a drop becomes one text (an address, a file path or plain text) announced with
// the event "CDropTarget.OnDrop" under the target name "searchdock". UI thread (OLE calls it on
// the thread that registered it); holds the dragged data object between enter and drop and the
// shell's drop-target helper when there is one.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "platform/com/object.h"
#include "platform/com/dragdrop.h"
#include "platform/shell/dragdrop.h"

inline constexpr IID kSearchDropTargetId = tw::GuidFromText("17FA8EE6-04FF-402A-A4A3-CA902F1BCA42");

class CDropTarget final : public tw::ComObject<CDropTarget, tw::AlsoAnswers<IDropTarget, kSearchDropTargetId>> {
 public:
  explicit CDropTarget(HWND window);

  HRESULT Register();
  void Revoke();

  STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // The text a drop of the data gives, and whether any format was present at all.
  static std::u16string DropText(IDataObject* data, bool* anyFormat);

 private:
  ~CDropTarget() override = default;

  HWND window_;
  const std::u16string name_ = u"searchdock";
  ComPtr<IDataObject> dragged_;
  ComPtr<IDropTargetHelper> helper_;
};
