/*
 * Runs the share dialog from its arguments to its result. Prepare copies the arguments, creates
 * the controls, finds or downloads the image and calls Layout; Refresh then derives the limit, the
 * button positions and the state of Share from the controls and the service list. User input comes
 * through WindowProc to the Press methods, which change the dialog's own lists and either refresh
 * or close. Collect writes the choices back to the caller's arguments only after a confirmed
 * share. Visibility of the memo and check box is itself state that Refresh and Collect read, so
 * Layout has to run before the first Refresh.
 */
#include "forms/ShareDialogForm.h"

#include <algorithm>

#include "account/FileNames.h"
#include "api/DownloadDataThread.h"
#include "forms/MessageMemo.h"
#include "framework/MessageDialogs.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/WICImage.h"
#include "framework/WindowUtilities.h"
#include "platform/utf16.h"

namespace {

constexpr COLORREF kSharePanelColour = RGB(0x94, 0x9B, 0xA5);
constexpr COLORREF kCheckBoxColour = RGB(0xE3, 0xEE, 0xFD);
constexpr COLORREF kPreviewColour = RGB(0xE3, 0xEE, 0xFD);
// Distance between the left edges of neighbouring buttons, not the empty space: 32 px buttons
// stand 4 px apart.
constexpr int kButtonGap = 36;

// Title, ShareButton and CheckBox are keys into the language table, while Icon names a skin image.
// CheckBox is null for the kinds that share nothing, and Prepare turns a null key into an empty
// caption.
struct TDialogTexts {
  const char16_t* Title;
  const char16_t* ShareButton;
  const char16_t* Icon;
  const char16_t* CheckBox;  // for the sharing kinds
};

TDialogTexts TextsOf(TVaultLinkDetailedServiceType type) {
  switch (type) {
    case sdstPageReadLater: return {u"TITLE_PAGE_READ_LATER", u"DIALOG_BUTTON_READ_LATER", u"PassDialog_Later", nullptr};
    case sdstPageSave: return {u"TITLE_PAGE_SAVE", u"DIALOG_BUTTON_SAVE", u"PassDialog_Save", nullptr};
    case sdstLinkSave: return {u"TITLE_LINK_SAVE", u"DIALOG_BUTTON_SAVE", u"PassDialog_Save", nullptr};
    case sdstSelectedText: return {u"TITLE_SELECTED_TEXT", u"DIALOG_BUTTON_SHARE", u"PassDialog_Share", u"INCLUDE_PAGEURL"};
    case sdstLinkShare: return {u"TITLE_LINK_SHARE", u"DIALOG_BUTTON_SHARE", u"PassDialog_Share", u"INCLUDE_LINKURL"};
    case sdstLinkReadLater: return {u"TITLE_LINK_READ_LATER", u"DIALOG_BUTTON_READ_LATER", u"PassDialog_Later", nullptr};
    case sdstImageShare: return {u"TITLE_IMAGE_SHARE", u"DIALOG_BUTTON_SHARE", u"PassDialog_Share", u"INCLUDE_PAGEURL"};
    case sdstImageSave: return {u"TITLE_IMAGE_SAVE", u"DIALOG_BUTTON_SAVE", u"PassDialog_Save", nullptr};
    // sdstPageShare is handled here, as it has no case of its own.
    default: return {u"TITLE_SHARE_PAGE", u"DIALOG_BUTTON_SHARE", u"PassDialog_Share", u"INCLUDE_PAGEURL"};
  }
}

// Sets the control's own visible flag as well as its place. Shown reads that flag later, so a
// wrong value here also changes the counter, the limit and the result.
void PlaceControl(HWND control, int x, int y, int w, int h, bool visible) {
  if (!control) return;
  SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

// A control's own visibility: IsWindowVisible also asks the dialog, which is hidden while it is
// laid out.
bool Shown(HWND control) { return control && (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE); }

// A hidden box counts as unchecked whatever its stored check mark, so an option the user cannot
// see has no effect.
bool Checked(HWND box) { return Shown(box) && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

// The two string lists are created here and belong to the dialog, so toggles do not reach the
// caller's lists before Collect copies them.
TShareDialogForm::TShareDialogForm(IServiceCoreWrap* wrap, TServiceIconMgr& icons, TButtonImageManager& buttonImages,
                                   const TVaultExtLangEx* lang, TOmbrixPassImageRes& images, HWND owner)
    : wrap_(wrap), icons_(icons), buttonImages_(buttonImages), lang_(lang), images_(images), ownerHandle_(owner),
      preferedServices_(CreateLockedStringList()), sendServices_(CreateLockedStringList()) {}

// The destructor is defined here because TDownloadImageThread is only forward declared in the
// header and must be complete for unique_ptr to delete it.
TShareDialogForm::~TShareDialogForm() {
  imageThread_.reset();
  if (font_) DeleteObject(font_);
}

bool TShareDialogForm::IsSharingType() const {
  return dialogType_ == sdstPageShare || dialogType_ == sdstSelectedText || dialogType_ == sdstLinkShare ||
         dialogType_ == sdstImageShare;
}

// Layout places the lower controls upwards from this height, and Refresh does the same for the
// service buttons, so a change here moves them all.
int TShareDialogForm::DialogHeight() const {
  switch (dialogType_) {
    case sdstPageReadLater:
    case sdstPageSave:
    case sdstLinkSave:
    case sdstLinkReadLater: return showSkipNextTimeCheck_ ? 155 : 128;
    // The height follows the image at preview width. An image of 588 x 400 is shown 294 wide and
    // 200 high, giving 169 + 200 = 369; the preview box is then 369 - 167 = 202 high, the image
    // plus a 1 px frame above and below. The result is capped at the browser area's height less
    // 36. Until an image is there, 155 is used.
    case sdstImageSave: {
      if (!image_ || image_->IsEmpty() || image_->GetWidth() <= 0) return 155;
      const double width = std::min(image_->GetWidth(), 294);
      const int fitted = 169 + int(image_->GetHeight() * width / image_->GetWidth() + 0.5);
      return std::min(fitted, int(browserArea_.bottom - browserArea_.top) - 36);
    }
    default: return 252;
  }
}

// The order matters: the controls must exist before text and check state are set, the check box's
// visibility must be set before Layout, which passes it on, and Layout must precede
// UpdateServiceDefs, whose Refresh asks whether the memo is shown.
bool TShareDialogForm::Prepare(const TShareDialogArgs& args) {
  action_ = args.Action;
  dialogType_ = args.DialogType;
  browserArea_ = args.BrowserArea;
  pageUrl_ = args.PageUrl;
  imageUrl_ = args.ImageUrl;
  title_ = args.Title;
  showSkipNextTimeCheck_ = args.ShowSkipNextTimeCheck;
  if (args.PreferedServices) preferedServices_->Assign(args.PreferedServices.Get());
  referer_ = args.Referrer;
  font_ = CreateUiFont(wrap_);
  SetFormFont(font_);
  // The height of 252 is provisional; Layout sets the real one once the image, if at hand, is
  // known.
  if (!CreateForm(ownerHandle_, WS_EX_TOOLWINDOW, WS_POPUP | WS_CLIPCHILDREN, RECT{0, 0, kWidth, 252}, u"Share")) return false;
  const TDialogTexts texts = TextsOf(dialogType_);
  auto text = [&](const char16_t* key) { return key && lang_ ? (*lang_)[key] : std::u16string(); };
  memo_ = AddControl(u"EDIT", u"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, kMemoId, RECT{});
  MakeMessageMemo(memo_);
  const bool shareAction = action_ == stShare;
  // One check box serves two roles: for stShare it includes the address, for other actions it
  // means not asking again. Its caption, initial state, visibility and the argument written in
  // Collect all follow action_.
  checkBox_ = AddControl(u"BUTTON", text(shareAction ? texts.CheckBox : u"NO_CONFIRM_NEXTTIME"), BS_AUTOCHECKBOX | WS_TABSTOP,
                         kCheckBoxId, RECT{});
  checkBoxLook_.Attach(checkBox_);
  checkBoxLook_.SetColours(kCheckBoxColour, RGB(0, 0, 0));
  checkBoxLook_.SetBKPng(images_.Get(u"PassDialog_Center"));
  shareButton_ = AddControl(u"BUTTON", text(texts.ShareButton), BS_DEFPUSHBUTTON | WS_TABSTOP, kShareId, RECT{});
  cancelButton_ = AddControl(u"BUTTON", text(u"CANCEL_BUTTON_TEXT"), BS_PUSHBUTTON | WS_TABSTOP, kCancelId, RECT{});
  if (IsSharingType()) SetWindowTextW(memo_, args.Message.c_str());
  // Read back from the control rather than taken from the arguments, so PressPlusButton compares
  // two texts that both came out of the memo.
  orgText_ = MemoText();
  const bool boxShown = shareAction ? IsSharingType() : showSkipNextTimeCheck_;
  SendMessageW(checkBox_, BM_SETCHECK, (shareAction ? args.UseURL : args.SkipNextTime) ? BST_CHECKED : BST_UNCHECKED, 0);
  ShowWindow(checkBox_, boxShown ? SW_SHOW : SW_HIDE);
  if (IsImageType()) {
    if (args.ImageStream) {
      // The stream is kept beside the decoded image because Collect returns the stream to the
      // caller and TakeImage uses it to form the file name.
      TakeImage(CreateSharedWICImage(std::make_unique<TWICShellImageFromIStream>(args.ImageStream.Get(), wioNone)),
                args.ImageStream);
    } else {
      // A picture at hand (a file, a data address, the cache) needs no download.
      ComPtr<IStream> stream;
      ComPtr<ISharedWICImage> image;
      LoadImageFromUrl(imageUrl_, stream, image);
      if (image && !image->IsEmpty()) {
        TakeImage(image, stream);
      } else {
        imageThread_ = std::make_unique<TDownloadImageThread>(imageUrl_, referer_, false, TResponseHeaders{},
                                                              std::vector<std::u16string>{});
        // The callback captures only the window handle and posts a message, so the result is
        // handled in WindowProc on the dialog's own thread and the thread object never touches the
        // dialog's members.
        const HWND dialog = Handle();
        imageThread_->OnTerminate = [dialog] { PostMessageW(dialog, kImageDownloadedMessage, 0, 0); };
        imageThread_->Start();
      }
    }
  }
  Layout();
  if (args.ServiceDefs) UpdateServiceDefs(*args.ServiceDefs);
  // Puts the caret after the prefilled message with nothing selected, so typing adds to the text
  // instead of replacing it.
  const int end = GetWindowTextLengthW(memo_);
  SendMessageW(memo_, EM_SETSEL, WPARAM(end), LPARAM(end));
  return true;
}

// A null or empty image leaves the present one in place. The file name is made from imageStream_
// because the parameter has already been moved from, and the previews are dropped because they
// were scaled from the previous image.
void TShareDialogForm::TakeImage(ComPtr<ISharedWICImage> image, ComPtr<IStream> stream) {
  if (!image || image->IsEmpty()) return;
  image_ = std::move(image);
  imageStream_ = std::move(stream);
  imageFileName_ = MakeDownloadFileName(imageUrl_, title_, imageStream_.Get(), u"", u"", u"image");
  ResetPreviews();
}

void TShareDialogForm::ResetPreviews() {
  imageBitmap_.reset();
  smallImageBitmap_.reset();
}

// The message may still be queued when the dialog is closing or the thread is gone, so both are
// checked before the thread is used.
void TShareDialogForm::ImageDownloaded() {
  if (closing_ || !imageThread_ || !imageThread_->Finished()) return;
  imageThread_->WaitFor();
  ComPtr<ISharedWICImage> image = imageThread_->Image();
  if (image && !image->IsEmpty()) {
    TakeImage(image, imageThread_->DataStream());
    // An image to save changes the dialog's height, so Layout comes first; Refresh then recomputes
    // the button positions from the new height and lets Share be enabled.
    Layout();
    Refresh();
    return;
  }
  const std::u16string failed = lang_ ? (*lang_)[u"IMAGE_LOAD_FAILED"] : u"";
  if (OnImageLoadFailed)
    OnImageLoadFailed(failed);
  else
    TaskMessageDlg(lang_ ? &lang_->MsgDlgLang() : nullptr, Handle(), failed, u"", nullptr, 0, {mbOK, mbCancel}, mtCustom);
  // Without its image the action cannot go on, so the dialog ends as cancelled once the user has
  // been told.
  Close(IDCANCEL);
}

void TShareDialogForm::OnClosed() {
  // Set before the thread is released, so that a download message arriving from now on is ignored.
  closing_ = true;
  imageThread_.reset();
  TPartialTransRgnForm::OnClosed();
}

void TShareDialogForm::Layout() {
  const int H = DialogHeight();
  const LONG centre = (browserArea_.left + browserArea_.right) / 2;
  // Centred on the browser area, 19 px below its top: an area from 0 to 1000 gives a left edge of
  // 500 - 161 = 339 and a right edge of 661. KeepRectOnDesktop may then shift it; only its left
  // and top are used below.
  RECT bounds{centre - kWidth / 2, browserArea_.top + 19, centre - kWidth / 2 + kWidth, browserArea_.top + 19 + H};
  bounds = KeepRectOnDesktop(bounds);
  SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, kWidth, H, SWP_NOZORDER | SWP_NOACTIVATE);
  static const char16_t* const kSkin[kPartCount] = {u"PassDialog_TopLeft",    u"PassDialog_TopCenter", u"PassDialog_TopRight",
                                                    u"PassDialog_MiddleLeft", u"PassDialog_Center",    u"PassDialog_MiddleRight",
                                                    u"PassDialog_BottomLeft", u"PassDialog_BottomCenter",
                                                    u"PassDialog_BottomRight"};
  for (int part = 0; part < kPartCount; ++part) SetImage(TPart(part), images_.Get(kSkin[part]));
  UpdateRgn();
  // For an image share the memo starts at 90 to leave room for the small preview, which spans 13
  // to 83. The memo lies 1 px inside the frame that PaintContent draws: with a left of 13 it
  // covers 14 to 308 within a frame of 13 to 309. Change both places together.
  const int memoLeft = dialogType_ == sdstImageShare ? 90 : 13;
  PlaceControl(memo_, memoLeft + 1, 39, 309 - memoLeft - 2, 91, IsSharingType());
  const std::u16string caption = WindowText(checkBox_);
  std::u16string plain;
  // An ampersand marks the access key and is not drawn as a character, so it is left out of the
  // measured width.
  for (char16_t c : caption)
    if (c != u'&') plain += c;
  const int boxWidth = int(GetTextWidthInFont(font_, plain)) + 18;
  const bool shareAction = action_ == stShare;
  // Under the memo when sharing (252 - 114 = 138, the frame ending at 131), under the large
  // preview when saving an image, and otherwise just below the title, where there is neither.
  const int boxTop = shareAction ? H - 114 : (dialogType_ == sdstImageSave ? H - 115 : 41);
  PlaceControl(checkBox_, kWidth - 12 - boxWidth, boxTop, boxWidth, 17, Shown(checkBox_));
  PlaceControl(shareButton_, 12, H - 91, 145, 30, true);
  PlaceControl(cancelButton_, 165, H - 91, 145, 30, true);
}

std::u16string TShareDialogForm::MemoText() const { return WindowText(memo_); }

bool TShareDialogForm::CounterVisible() const { return Shown(memo_) && maxCharCount_ != 0; }

// Shows the characters left, which goes negative past the limit: 150 typed against 140 gives -10.
std::u16string TShareDialogForm::CounterText() const {
  return CounterVisible() ? tw::Utf8ToUtf16(std::to_string(maxCharCount_ - currentCharCount_)) : u"";
}

// Depends on the memo's current text: a service with TextRequired becomes selectable with the
// first character, one with NotSupportText stops being so. An edit therefore has to lead to
// Refresh. A name missing from the list is not selectable.
bool TShareDialogForm::ServiceSelectable(const std::u16string& name) const {
  const TVaultLinkServiceDef* def = serviceDefs_.FindServiceDef(name);
  if (!def) return false;
  const bool image = IsImageType();
  const bool noMessage = MemoText().empty();
  return !(def->ImageRequired && !image) && !(def->TextRequired && noMessage) && !(def->NotSupportImage && image) &&
         !(def->NotSupportText && !noMessage);
}

bool TShareDialogForm::ServiceSelected(const std::u16string& name) const { return preferedServices_->IndexOf(name) >= 0; }

// A chosen service that does not suit the present content stays chosen but is not sent, and counts
// again once the content suits it.
bool TShareDialogForm::Sends(const TVaultLinkServiceDef& def) const {
  return def.Active && ServiceSelected(def.ServiceName) && ServiceSelectable(def.ServiceName);
}

// The tightest limit among the active, chosen services wins, and 0 means that none sets one. With
// MaxCharCount 140, SUrl_Limit 23 and the address included, 117 remain; an image share with
// SIUrl_Limit 24 leaves 93. A negative address limit means that the address counts with its full
// length.
void TShareDialogForm::ComputeMaxCharCount() {
  maxCharCount_ = 0;
  const bool urlCounts = action_ == stShare && Checked(checkBox_);
  for (int i = 0; i < serviceDefs_.Count(); ++i) {
    const TVaultLinkServiceDef& def = serviceDefs_[i];
    if (!def.Active || !ServiceSelected(def.ServiceName) || def.MaxCharCount <= 0) continue;
    int limit = def.MaxCharCount;
    if (urlCounts) limit -= def.SUrl_Limit >= 0 ? def.SUrl_Limit : int(pageUrl_.size());
    if (dialogType_ == sdstImageShare) limit -= def.SIUrl_Limit >= 0 ? def.SIUrl_Limit : int(imageUrl_.size());
    if (maxCharCount_ == 0 || limit < maxCharCount_) maxCharCount_ = limit;
  }
}

// Recomputes what depends on the text, the check box, the chosen services and the image. It reads
// the control windows directly, so call it after the change has been made.
void TShareDialogForm::Refresh() {
  ComputeMaxCharCount();
  const std::u16string text = MemoText();
  int breaks = 0;
  // A line break is two characters in the edit control but counts as one: a, CR LF, b has a size
  // of 4 and counts as 3.
  for (std::size_t at = 0; (at = text.find(u"\r\n", at)) != std::u16string::npos; at += 2) ++breaks;
  currentCharCount_ = int(text.size()) - breaks;
  const int H = DialogHeight();
  buttons_.clear();
  int active = 0;
  const int side = images_.Get(u"ws_SelectedN") ? images_.Get(u"ws_SelectedN")->Width() : kServiceButtonSide;
  for (int i = 0; i < serviceDefs_.Count(); ++i) {
    if (!serviceDefs_[i].Active) continue;
    // Only active services take a place, so there are no gaps: the third active one starts at 9 +
    // 36 * 2 = 81, and the plus button follows the last.
    const int x = 9 + kButtonGap * active++;
    buttons_[serviceDefs_[i].ServiceName] = RECT{x, H - 42, x + side, H - 42 + side};
  }
  // An empty list does not count as all active, so the plus button is shown then too.
  bool allActive = serviceDefs_.Count() > 0;
  for (int i = 0; i < serviceDefs_.Count(); ++i) allActive = allActive && serviceDefs_[i].Active;
  plusVisible_ = !allActive;
  const int plusX = 9 + kButtonGap * active;
  plusRect_ = RECT{plusX, H - 42, plusX + side, H - 42 + side};
  bool anySent = false;
  for (int i = 0; i < serviceDefs_.Count(); ++i) anySent = anySent || Sends(serviceDefs_[i]);
  const bool memoShown = Shown(memo_);
  const bool haveImage = image_ && !image_->IsEmpty();
  const bool withinLimit = !(memoShown && maxCharCount_ > 0) || currentCharCount_ <= maxCharCount_;
  // A share needs an image, some text or the included address; other actions need none of these.
  const bool somethingShared = action_ != stShare || (dialogType_ == sdstImageShare && haveImage) ||
                               (memoShown && !text.empty()) || Checked(checkBox_);
  // PressShare relies on this enabled state as its only check of these conditions, so a new
  // condition for sharing belongs here.
  EnableWindow(shareButton_, (!IsImageType() || haveImage) && withinLimit && somethingShared && anySent);
  InvalidateRect(Handle(), nullptr, FALSE);
}

// Once Collect has begun, later updates are ignored so that the controls and the limit no longer
// change under it.
void TShareDialogForm::UpdateServiceDefs(const TVaultLinkServiceDefList& defs) {
  if (finishing_) return;
  serviceDefs_.Assign(defs);
  Refresh();
}

RECT TShareDialogForm::ServiceButtonRect(const std::u16string& name) const {
  const auto found = buttons_.find(name);
  return found == buttons_.end() ? RECT{} : found->second;
}

// The name may be a reference to a key in buttons_, which Refresh clears, so it must not be used
// after that call.
void TShareDialogForm::PressServiceButton(const std::u16string& name) {
  if (buttons_.find(name) == buttons_.end() || !ServiceSelectable(name)) return;
  if (ServiceSelected(name))
    preferedServices_->Remove(name);
  else
    preferedServices_->Add(name);
  Refresh();
}

void TShareDialogForm::PressPlusButton() {
  if (!plusVisible_) return;
  // The warning is asked only when the message differs from the one the dialog opened with, as
  // leaving for the setting page loses the edit.
  if (Shown(memo_) && MemoText() != orgText_) {
    const std::u16string warning = lang_ ? (*lang_)[u"OPEN_WEB_WARNING"] : u"";
    const bool goOn = OnConfirm ? OnConfirm(warning)
                                : TaskMessageDlg(lang_ ? &lang_->MsgDlgLang() : nullptr, Handle(), warning, u"", nullptr, 0,
                                                 {mbOK, mbCancel}, mtCustom) == IDOK;
    if (!goOn) return;
  }
  // Must be set before Close: Collect tests it ahead of the modal result, leaves the arguments
  // alone and returns sdrOpenSettingPage although the dialog closes with IDCANCEL.
  openSettingPage_ = true;
  Close(IDCANCEL);
}

void TShareDialogForm::PressShare() {
  if (!IsWindowEnabled(shareButton_)) return;
  // A second press after a cancelled check starts from the dialog's choice again.
  sendServices_->Clear();
  for (int i = 0; i < serviceDefs_.Count(); ++i)
    if (Sends(serviceDefs_[i])) sendServices_->Add(serviceDefs_[i].ServiceName);
  bool cancel = false;
  // The handler receives the list itself, so what it removes or adds is what Collect hands on.
  // Setting cancel keeps the dialog open.
  if (OnCheckClientAuth) OnCheckClientAuth(Handle(), action_, sendServices_.Get(), cancel);
  if (!cancel) Close(IDOK);
}

// Reads the memo and the check box, so their windows must still exist. On cancel or a move to the
// setting page the arguments stay as they were, including the preferred services the user toggled.
TShareDialogResult TShareDialogForm::Collect(TShareDialogArgs& args, int modalResult) {
  finishing_ = true;
  if (modalResult == IDOK && !openSettingPage_) {
    if (IsImageType()) {
      args.ImageStream = imageStream_;
      args.SaveFileName = imageFileName_;
    }
    if (IsSharingType()) args.Message = MemoText();
    if (action_ == stShare)
      args.UseURL = Checked(checkBox_);
    else if (showSkipNextTimeCheck_)
      args.SkipNextTime = Checked(checkBox_);
    if (args.PreferedServices) args.PreferedServices->Assign(preferedServices_.Get());
    if (args.SendServices) args.SendServices->Assign(sendServices_.Get());
  }
  if (openSettingPage_) return sdrOpenSettingPage;
  return modalResult == IDOK ? sdrShare : sdrCancel;
}

// If the window cannot be made, the action counts as cancelled and the arguments are unchanged.
TShareDialogResult TShareDialogForm::Execute(TShareDialogArgs& args) {
  if (!Prepare(args)) return sdrCancel;
  return Collect(args, ShowModal());
}

// The picture is borrowed from the shared cache and only read here. It is premultiplied, as
// AC_SRC_ALPHA requires.
void TShareDialogForm::ButtonPicture(HDC dc, const TVaultLinkServiceDef& def, const RECT& at, bool hot) {
  const TServicePrefference pref = ServiceSelected(def.ServiceName) ? spPreffered : spNotPreffered;
  const TBitmap* picture = buttonImages_.GetButton(wrap_, icons_, images_, pref, hot ? sbisHot : sbisNormal, def.ServiceName,
                                                   ServiceSelectable(def.ServiceName));
  if (!picture) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, at.left, at.top, picture->Width(), picture->Height(), const_cast<TBitmap*>(picture)->Canvas(), 0, 0,
             picture->Width(), picture->Height(), blend);
}

// The image fitted into the box less its frame, never enlarged: centred both ways in the
// large preview, across the top in the small one.
RECT TShareDialogForm::PreviewImageRect(const RECT& box, bool centreVertically) const {
  if (!image_ || image_->IsEmpty() || image_->GetWidth() <= 0 || image_->GetHeight() <= 0) return RECT{};
  const int boxWidth = box.right - box.left - 2;
  const int boxHeight = box.bottom - box.top - (centreVertically ? 2 : 0);
  if (boxWidth <= 0 || boxHeight <= 0) return RECT{};
  // The smaller ratio wins and 1.0 prevents enlarging. In the small box, 68 x 93 usable, an image
  // of 136 x 100 gets min(1, 0.5, 0.93) = 0.5 and is drawn 68 x 50 at 14, 38. The lower bound of 1
  // below keeps a very flat image from rounding to nothing.
  const double zoom = std::min({1.0, double(boxWidth) / image_->GetWidth(), double(boxHeight) / image_->GetHeight()});
  const int w = std::max(1, int(image_->GetWidth() * zoom + 0.5)), h = std::max(1, int(image_->GetHeight() * zoom + 0.5));
  const int x = box.left + (box.right - box.left - w) / 2;
  const int y = centreVertically ? box.top + (box.bottom - box.top - h) / 2 : box.top;
  return RECT{x, y, x + w, y + h};
}

RECT TShareDialogForm::LargePreviewImageRect() {
  if (dialogType_ != sdstImageSave) return RECT{};
  RECT client{};
  GetClientRect(Handle(), &client);
  // The same box as in PaintContent; the two must agree for this to report where the image is
  // drawn.
  return PreviewImageRect(RECT{13, 38, 13 + 296, 38 + client.bottom - 167}, true);
}

RECT TShareDialogForm::SmallPreviewImageRect() {
  return dialogType_ == sdstImageShare ? PreviewImageRect(RECT{13, 38, 13 + 70, 38 + 93}, false) : RECT{};
}

// The box is filled first, so it shows as a plain area while there is no image. The scaled
// parameter refers to the member that caches this preview; it is remade when the size differs or
// ResetPreviews has emptied it.
void TShareDialogForm::PaintPreview(HDC dc, const RECT& box, std::unique_ptr<TBitmap>& scaled, bool centreVertically) {
  HBRUSH fill = CreateSolidBrush(kPreviewColour);
  FillRect(dc, &box, fill);
  DeleteObject(fill);
  const RECT at = PreviewImageRect(box, centreVertically);
  if (at.right <= at.left) return;
  const int w = at.right - at.left, h = at.bottom - at.top;
  // Scaled once, with care, and kept for the dialog's later paints.
  if (!scaled || scaled->Width() != w || scaled->Height() != h) scaled = image_->GetImage()->CreateSizedBitmap(w, h, true, false);
  if (!scaled) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, at.left, at.top, w, h, scaled->Canvas(), 0, 0, w, h, blend);
  HBRUSH frame = CreateSolidBrush(kSharePanelColour);
  // The frame lies 1 px outside the image, which is why PreviewImageRect holds back 2 px of the
  // box's width.
  RECT around = at;
  InflateRect(&around, 1, 1);
  FrameRect(dc, &around, frame);
  DeleteObject(frame);
}

void TShareDialogForm::PaintContent(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  const int H = client.bottom;
  if (const TPngImage* icon = images_.Get(TextsOf(dialogType_).Icon)) icon->Draw(dc, 14, 9);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  std::u16string title = lang_ ? (*lang_)[TextsOf(dialogType_).Title] : u"";
  RECT titleRect{44, 11, kWidth - 12, 33};
  DrawTextW(dc, title.c_str(), int(title.size()), &titleRect, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (Shown(memo_)) {
    const int left = dialogType_ == sdstImageShare ? 90 : 13;
    HBRUSH panel = CreateSolidBrush(kSharePanelColour);
    RECT frame{left, 38, 309, 131};
    FrameRect(dc, &frame, panel);
    DeleteObject(panel);
  }
  if (dialogType_ == sdstImageSave && image_) PaintPreview(dc, RECT{13, 38, 13 + 296, 38 + H - 167}, imageBitmap_, true);
  if (dialogType_ == sdstImageShare) PaintPreview(dc, RECT{13, 38, 13 + 70, 38 + 93}, smallImageBitmap_, false);
  if (CounterVisible()) {
    SetTextColor(dc, CounterColour());
    const std::u16string counter = CounterText();
    RECT at{dialogType_ == sdstImageShare ? 89 : 13, H - 114, 150, H - 96};
    DrawTextW(dc, counter.c_str(), int(counter.size()), &at, DT_SINGLELINE | DT_NOPREFIX);
  }
  // The old font goes back before the context is released, because a font still selected into a
  // context cannot be deleted properly.
  SelectObject(dc, oldFont);
  // Inactive services have no entry in buttons_ and are skipped.
  for (int i = 0; i < serviceDefs_.Count(); ++i)
    if (auto found = buttons_.find(serviceDefs_[i].ServiceName); found != buttons_.end())
      ButtonPicture(dc, serviceDefs_[i], found->second, hotService_ == serviceDefs_[i].ServiceName);
  if (plusVisible_)
    if (const TPngImage* plus = images_.Get(u"ws_ExpanderNone")) plus->Draw(dc, plusRect_.left, plusRect_.top);
}

LRESULT TShareDialogForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kImageDownloadedMessage: ImageDownloaded(); return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kMemoId && HIWORD(wParam) == EN_CHANGE) Refresh();
      if (LOWORD(wParam) == kCheckBoxId && HIWORD(wParam) == BN_CLICKED) Refresh();
      // BN_CLICKED is 0 and the ids are IDOK and IDCANCEL, so a plain OK or Cancel command without
      // a button click takes the same path. PressShare itself turns away a press while Share is
      // disabled.
      if (LOWORD(wParam) == kShareId && HIWORD(wParam) == BN_CLICKED) PressShare();
      if (LOWORD(wParam) == kCancelId && HIWORD(wParam) == BN_CLICKED) Close(IDCANCEL);
      return 0;
    case WM_LBUTTONDOWN: {
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (const auto& [name, rect] : buttons_)
        if (PtInRect(&rect, at)) {
          // The press can rebuild buttons_, which invalidates the loop's iterator and name, so the
          // handler returns at once.
          PressServiceButton(name);
          return 0;
        }
      if (plusVisible_ && PtInRect(&plusRect_, at)) PressPlusButton();
      return 0;
    }
    case WM_MOUSEMOVE: {
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      std::u16string hot;
      for (const auto& [name, rect] : buttons_)
        if (PtInRect(&rect, at)) hot = name;
      // Repaints only when the pointer enters another button or leaves one, not on each move.
      if (hot != hotService_) {
        hotService_ = hot;
        InvalidateRect(Handle(), nullptr, FALSE);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Only the check box is coloured by its own look; other controls go on to the base class.
      if (reinterpret_cast<HWND>(lParam) == checkBox_) return checkBoxLook_.CtlColorStatic(reinterpret_cast<HDC>(wParam));
      break;
    default: break;
  }
  return TPartialTransRgnForm::WindowProc(message, wParam, lParam);
}
