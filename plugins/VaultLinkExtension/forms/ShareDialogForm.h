// The modal dialog in which the user confirms one sharing action: the action's title and icon,
// the message with its character counter (sharing kinds), the check box (include the address,
// or do not ask next time), a toggle button per web service the action can go to, and Share
// and Cancel. Made for one action, owned by the curtain over the browser area. UI thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "account/OmbrixPassImageRes.h"
#include "account/ServiceIcons.h"
#include "account/VaultExtLang.h"
#include "actions/SharingActions.h"
#include "forms/PartialTransRgnForm.h"
#include "forms/ShareDialogButtons.h"
#include "forms/TransparentCheckBox.h"

class TDownloadImageThread;

class TShareDialogForm : public TPartialTransRgnForm {
 public:
  enum : int { kMemoId = 101, kCheckBoxId = 102, kShareId = IDOK, kCancelId = IDCANCEL };
  // Posted by the image's download thread when it ends.
  static constexpr UINT kImageDownloadedMessage = WM_APP + 0x41;
  static constexpr int kWidth = 322;
  static constexpr COLORREF kCounterRed = RGB(0xEE, 0x00, 0x00);

  TShareDialogForm(IServiceCoreWrap* wrap, TServiceIconMgr& icons, TButtonImageManager& buttonImages,
                   const TVaultExtLangEx* lang, TOmbrixPassImageRes& images, HWND owner);
  ~TShareDialogForm() override;

  TCheckClientAuthEvent OnCheckClientAuth;
  // Asks OPEN_WEB_WARNING before an edited message is given up; true to go on.
  std::function<bool(const std::u16string& text)> OnConfirm;
  // Tells IMAGE_LOAD_FAILED before the dialog closes; the framework's message box without it.
  std::function<void(const std::u16string& text)> OnImageLoadFailed;

  // Runs the dialog: Prepare, the modal loop, then Collect.
  TShareDialogResult Execute(TShareDialogArgs& args);
  // Makes and lays out the window for the arguments, not yet shown.
  bool Prepare(const TShareDialogArgs& args);
  // What the user chose, into the arguments, and the result of a closed dialog.
  TShareDialogResult Collect(TShareDialogArgs& args, int modalResult);
  void UpdateServiceDefs(const TVaultLinkServiceDefList& defs);

  // The state the controls show, for the flows' callers and tests.
  int MaxCharCount() const { return maxCharCount_; }
  int CurrentCharCount() const { return currentCharCount_; }
  bool CounterVisible() const;
  std::u16string CounterText() const;
  COLORREF CounterColour() const { return currentCharCount_ > maxCharCount_ ? kCounterRed : RGB(0, 0, 0); }
  HWND Memo() const { return memo_; }
  HWND CheckBox() const { return checkBox_; }
  HWND ShareButton() const { return shareButton_; }
  bool ServiceSelectable(const std::u16string& name) const;
  bool ServiceSelected(const std::u16string& name) const;
  // The service's toggle button in client coordinates; empty when it is not shown.
  RECT ServiceButtonRect(const std::u16string& name) const;
  RECT PlusButtonRect() const { return plusVisible_ ? plusRect_ : RECT{}; }
  // As a press on the button: the toggle of a service, or the plus button.
  void PressServiceButton(const std::u16string& name);
  void PressPlusButton();
  void PressShare();
  // The image of an image action: at hand, or once its download has ended; null before.
  ISharedWICImage* Image() const { return image_.Get(); }
  const std::u16string& ImageFileName() const { return imageFileName_; }
  // Where the previews draw the image, in client coordinates; empty while they show none.
  RECT LargePreviewImageRect();
  RECT SmallPreviewImageRect();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PaintContent(HDC dc) override;
  void OnClosed() override;

 private:
  bool IsSharingType() const;
  bool IsImageType() const { return dialogType_ == sdstImageShare || dialogType_ == sdstImageSave; }
  int DialogHeight() const;
  void Layout();
  void Refresh();  // limit, count, counter, buttons and Share after any change
  void ComputeMaxCharCount();
  std::u16string MemoText() const;
  bool Sends(const TVaultLinkServiceDef& def) const;
  void ButtonPicture(HDC dc, const TVaultLinkServiceDef& def, const RECT& at, bool hot);
  void TakeImage(ComPtr<ISharedWICImage> image, ComPtr<IStream> stream);
  void ImageDownloaded();
  void ResetPreviews();
  void PaintPreview(HDC dc, const RECT& box, std::unique_ptr<TBitmap>& scaled, bool centreVertically);
  RECT PreviewImageRect(const RECT& box, bool centreVertically) const;

  IServiceCoreWrap* const wrap_;
  TServiceIconMgr& icons_;
  TButtonImageManager& buttonImages_;
  const TVaultExtLangEx* const lang_;
  TOmbrixPassImageRes& images_;
  HWND const ownerHandle_;
  HFONT font_ = nullptr;
  HWND memo_ = nullptr, checkBox_ = nullptr, shareButton_ = nullptr, cancelButton_ = nullptr;
  TTransparentCheckBox checkBoxLook_;
  TVaultLinkServiceType action_ = stShare;
  TVaultLinkDetailedServiceType dialogType_ = sdstPageShare;
  RECT browserArea_{};
  std::u16string pageUrl_, imageUrl_, title_, orgText_;
  TVaultLinkServiceDefList serviceDefs_;
  ComPtr<ILockedStringList> preferedServices_;
  ComPtr<ILockedStringList> sendServices_;
  ComPtr<IStream> imageStream_;
  ComPtr<ISharedWICImage> image_;
  std::unique_ptr<TBitmap> imageBitmap_, smallImageBitmap_;  // the image scaled for each preview
  std::unique_ptr<TDownloadImageThread> imageThread_;
  std::u16string imageFileName_, referer_;
  std::map<std::u16string, RECT> buttons_;
  RECT plusRect_{};
  bool plusVisible_ = false;
  std::u16string hotService_;
  bool showSkipNextTimeCheck_ = false;
  bool openSettingPage_ = false;
  bool finishing_ = false;
  bool closing_ = false;
  int maxCharCount_ = 0;
  int currentCharCount_ = 0;
};
