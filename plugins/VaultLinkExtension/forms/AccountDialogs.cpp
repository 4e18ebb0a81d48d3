#include "forms/AccountDialogs.h"

#include <algorithm>

#include "framework/DataProtection.h"
#include "framework/MessageDialogs.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/WindowUtilities.h"
#include "platform/utf16.h"

namespace {

constexpr int kPromptWidth = 80;
constexpr COLORREF kLinkColour = RGB(0x00, 0x66, 0xCC);
constexpr COLORREF kHeadingLineColour = RGB(0xD5, 0xDF, 0xE5);

std::u16string FormatText(const std::u16string& format, const std::u16string& a, const std::u16string& b = u"") {
  return tw::WideFormat(format.c_str(), a.c_str(), b.c_str());
}

// The dialog frame's extra size around a client area.
RECT FramedBounds(HWND owner, int clientWidth, int clientHeight) {
  RECT bounds{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&bounds, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
  OffsetRect(&bounds, -bounds.left, -bounds.top);
  return bounds;
}

}  // namespace

TAccountDialogBase::TAccountDialogBase(const TVaultExtLangEx* lang, HWND owner, bool withMessage)
    : lang_(lang), ownerHandle_(owner), withMessage_(withMessage) {}

TAccountDialogBase::~TAccountDialogBase() {
  if (font_) DeleteObject(font_);
}

bool TAccountDialogBase::Prepare(const std::u16string& serviceName, const std::u16string& displayName,
                                 const std::u16string& message, bool showSkip) {
  serviceName_ = serviceName;
  auto text = [&](const char16_t* key) { return lang_ ? (*lang_)[key] : std::u16string(); };
  const int height = withMessage_ ? 203 : 156;
  font_ = CreateUiFont(nullptr);
  SetFormFont(font_);
  if (!CreateForm(ownerHandle_, WS_EX_DLGMODALFRAME, WS_POPUP | WS_CAPTION | WS_SYSMENU, FramedBounds(ownerHandle_, 360, height),
                  FormatText(text(u"ACC_DLG_CAPTION_FMT"), displayName)))
    return false;
  const int top = withMessage_ ? 51 : 0;
  if (withMessage_) AddControl(u"STATIC", message, SS_LEFT, 0, RECT{9, 12, 351, 62});
  const std::u16string userPrompt = text(u"ACC_DLG_USERNAME_PROMPT"), passwordPrompt = text(u"ACC_DLG_PASSWORD_PROMPT");
  const int w = int(std::max(GetTextWidthInFont(font_, userPrompt), GetTextWidthInFont(font_, passwordPrompt)));
  // Long prompts push the edits right and narrow them by as much.
  const int excess = std::max(0, w - kPromptWidth);
  AddControl(u"STATIC", userPrompt, SS_RIGHT, 0, RECT{15 + excess - 10, 21 + top, 15 + excess + kPromptWidth - 10, 38 + top});
  userName_ = AddControl(u"EDIT", u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kUserNameId,
                         RECT{99 + excess, 17 + top, 349, 38 + top});
  AddControl(u"STATIC", passwordPrompt, SS_RIGHT, 0, RECT{21 + excess - 16, 59 + top - 2, 21 + excess + kPromptWidth - 16, 74 + top});
  password_ = AddControl(u"EDIT", u"", WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, kPasswordId,
                         RECT{99 + excess, 53 + top, 349, 74 + top});
  SendMessageW(password_, EM_SETPASSWORDCHAR, WPARAM(u'●'), 0);
  const int buttons = height - 44 + 9;
  if (withMessage_) {
    skip_ = AddControl(u"BUTTON", text(u"ACC_DLG2_SKIP"), BS_PUSHBUTTON | WS_TABSTOP, kSkipId, RECT{133, buttons, 236, buttons + 26});
    const int confirmLeft = showSkip ? 19 : 133 - 5;
    confirm_ = AddControl(u"BUTTON", text(u"ACC_DLG_ACCESS_CAPTION"), BS_DEFPUSHBUTTON | WS_TABSTOP, kConfirmId,
                          RECT{confirmLeft, buttons, confirmLeft + 108, buttons + 26});
    if (!showSkip) ShowWindow(skip_, SW_HIDE);
    cancel_ = AddControl(u"BUTTON", text(u"MSGDLG_CAPTION_CANCEL"), BS_PUSHBUTTON | WS_TABSTOP, kCancelId,
                         RECT{242, buttons, 350, buttons + 26});
  } else {
    confirm_ = AddControl(u"BUTTON", text(u"ACC_DLG_ACCESS_CAPTION"), BS_DEFPUSHBUTTON | WS_TABSTOP, kConfirmId,
                          RECT{148, buttons, 246, buttons + 26});
    cancel_ = AddControl(u"BUTTON", text(u"MSGDLG_CAPTION_CANCEL"), BS_PUSHBUTTON | WS_TABSTOP, kCancelId,
                         RECT{252, buttons, 350, buttons + 26});
  }
  CenterFormOnWindow(ownerHandle_, Handle());
  UpdateConfirm();
  return true;
}

void TAccountDialogBase::UpdateConfirm() {
  EnableWindow(confirm_, GetWindowTextLengthW(userName_) > 0 && GetWindowTextLengthW(password_) > 0);
}

void TAccountDialogBase::EnableAll(bool enabled) {
  for (HWND control : {userName_, password_, confirm_, skip_, cancel_})
    if (control) EnableWindow(control, enabled);
  if (HMENU menu = GetSystemMenu(Handle(), FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void TAccountDialogBase::Confirm() {
  if (!IsWindowEnabled(confirm_)) return;
  const std::u16string user = WindowText(userName_);
  const std::u16string protectedPassword = ProtectString(WindowText(password_));
  EnableAll(false);
  bool accepted = false;
  try {
    accepted = OnAuthenticate && OnAuthenticate(Handle(), serviceName_, user, protectedPassword);
  } catch (...) {
    accepted = false;
  }
  EnableAll(true);
  UpdateConfirm();
  if (!accepted) return;
  acceptedUserName_ = user;
  acceptedPassword_ = protectedPassword;
  Close(IDOK);
}

LRESULT TAccountDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kUserNameId || id == kPasswordId) && code == EN_CHANGE) UpdateConfirm();
    if (id == kConfirmId && code == BN_CLICKED) Confirm();
    if (id == kSkipId && code == BN_CLICKED) Close(IDIGNORE);
    if (id == kCancelId && code == BN_CLICKED) Close(IDCANCEL);
    return 0;
  }
  if (message == WM_CLOSE && IsWindowEnabled(cancel_) == FALSE) return 0;  // no closing while the check runs
  return TVaultLinkForm::WindowProc(message, wParam, lParam);
}

void TAccountDialog::Execute(const std::u16string& displayName, const std::u16string& serviceName) {
  if (Prepare(serviceName, displayName, u"", false)) ShowModal();
}

TAccountDialog2Result TAccountDialog2::Execute(IServiceCoreWrap* wrap, const std::u16string& serviceName,
                                               const std::u16string& displayName, bool showSkipButton, std::u16string& userName,
                                               std::u16string& password) {
  const std::u16string locale = wrap ? wrap->GetLocaleDisplayName() : u"";
  const std::u16string format = lang_ ? (*lang_)[u"ACC_DLG2_MSG"] : u"";
  if (!Prepare(serviceName, displayName, FormatText(format, displayName, locale), showSkipButton)) return adrCancel;
  const int result = ShowModal();
  if (result == IDOK) {
    userName = AcceptedUserName();
    password = AcceptedPassword();
    return adrAccess;
  }
  return result == IDIGNORE ? adrSkip : adrCancel;
}

TClientAuthDialog::TClientAuthDialog(IServiceCoreWrap* wrap, TServiceIconMgr& icons, const TVaultExtLangEx* lang,
                                     TOmbrixPassImageRes& images, HWND owner)
    : wrap_(wrap), icons_(icons), lang_(lang), images_(images), ownerHandle_(owner) {}

TClientAuthDialog::~TClientAuthDialog() {
  if (font_) DeleteObject(font_);
}

bool TClientAuthDialog::Prepare(const TVaultLinkServiceDefList& share, const TVaultLinkServiceDefList& save,
                                const TVaultLinkServiceDefList& readLater, const TVaultLinkServiceDefList& subscribe) {
  auto text = [&](const char16_t* key) { return lang_ ? (*lang_)[key] : std::u16string(); };
  font_ = CreateUiFont(wrap_);
  SetFormFont(font_);
  if (!CreateForm(ownerHandle_, WS_EX_DLGMODALFRAME, WS_POPUP | WS_CAPTION | WS_SYSMENU, FramedBounds(ownerHandle_, 497, 377),
                  text(u"CLIENT_AUTH_LIST_CAPTION")))
    return false;
  RECT client{};
  GetClientRect(Handle(), &client);
  // The list's box fills the panel, 1 px inside its frame.
  if (!servicesBox_.Create(Handle(), RECT{13, 17, client.right - 13, client.bottom - 44}, RGB(0xFF, 0xFF, 0xFF))) return false;
  servicesBox_.OnPaint = [this](HDC dc, int scrollTop) { PaintServices(dc, scrollTop); };
  servicesBox_.OnClick = [this](POINT at) {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (PtInRect(&items_[i].Button, at)) return PressRowButton(i);
  };
  BuildServices(share, save, readLater, subscribe);
  AddControl(u"BUTTON", text(u"MSGDLG_CAPTION_OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, kOkId, RECT{389, 342, 485, 367});
  const std::u16string link = text(u"SERVICE_LIST_LABEL");
  linkRect_ = RECT{13, 346, 13 + int(GetTextWidthInFont(font_, link)), 362};
  CenterFormOnWindow(ownerHandle_, Handle());
  return true;
}

// The four groups, one after another from the box's top, in the box's content coordinates.
void TClientAuthDialog::BuildServices(const TVaultLinkServiceDefList& share, const TVaultLinkServiceDefList& save,
                                      const TVaultLinkServiceDefList& readLater, const TVaultLinkServiceDefList& subscribe) {
  items_.clear();
  headings_.clear();
  headingTops_.clear();
  rowTops_.clear();
  RECT box{};
  GetClientRect(servicesBox_.Handle(), &box);
  const TPngImage* entry = images_.Get(u"Acc_Dlg_Entry_Normal");
  const int buttonW = entry ? entry->Width() : 80, buttonH = entry ? entry->Height() : 22;
  int y = 0, contentHeight = 0;
  const std::pair<const char16_t*, const TVaultLinkServiceDefList*> groups[] = {
      {u"Share", &share}, {u"Read later", &readLater}, {u"Save", &save}, {u"Subscribe", &subscribe}};
  for (const auto& [heading, defs] : groups) {
    bool any = false;
    for (int i = 0; i < defs->Count(); ++i) any = any || (*defs)[i].AuthType == atClient;
    if (!any) continue;
    headings_.push_back(heading);
    headingTops_.push_back(y + 2);
    y += 2 + 15;
    for (int i = 0; i < defs->Count(); ++i) {
      const TVaultLinkServiceDef& def = (*defs)[i];
      if (def.AuthType != atClient) continue;
      y += 11;
      ISharedWICImage* icon = GetServiceIcon(wrap_, icons_, images_, true, def.ServiceName);
      const int ih = icon ? icon->GetHeight() : 24;
      TAccountItem item{def.ServiceName, def.ServiceDisplayName, def.ServiceUserName, def.ServicePassword, RECT{}};
      const int bt = y + (ih - buttonH) / 2;
      item.Button = RECT{box.right - 10 - buttonW, bt, box.right - 10, bt + buttonH};
      rowTops_.push_back(y);
      items_.push_back(item);
      y += ih;
    }
    // The group's last row keeps 6 px below it in the scroll range.
    contentHeight = y + 6;
    y += 11;
  }
  servicesBox_.SetContentHeight(contentHeight);
}

TClientAuthDialog::TClientAuthDialogResult TClientAuthDialog::Execute(const TVaultLinkServiceDefList& share,
                                                                      const TVaultLinkServiceDefList& save,
                                                                      const TVaultLinkServiceDefList& readLater,
                                                                      const TVaultLinkServiceDefList& subscribe) {
  if (!Prepare(share, save, readLater, subscribe)) return drNormal;
  ShowModal();
  return ret_;
}

void TClientAuthDialog::PressRowButton(std::size_t row) {
  if (row >= items_.size()) return;
  TAccountItem& item = items_[row];
  if (item.HasAccount()) {
    const std::u16string question = tw::WideFormat((lang_ ? (*lang_)[u"ACC_DEL_CONFIRM"] : u"%s").c_str(), item.UserName.c_str());
    const bool ok = OnConfirm ? OnConfirm(question)
                              : TaskMessageDlg(lang_ ? &lang_->MsgDlgLang() : nullptr, Handle(), question, u"", nullptr, 0,
                                               {mbOK, mbCancel}, mtCustom) == IDOK;
    if (!ok) return;
    item.UserName.clear();
    item.Password.clear();
    if (OnAccountDelete) OnAccountDelete(item.ServiceName);
  } else {
    TAccountDialog dialog(lang_, Handle());
    std::u16string user, password;
    dialog.OnAuthenticate = [&](HWND owner, const std::u16string& service, const std::u16string& name, const std::u16string& pass) {
      const bool accepted = OnAuthenticate && OnAuthenticate(owner, service, name, pass);
      if (accepted) user = name, password = pass;
      return accepted;
    };
    dialog.Execute(item.ServiceDisplayName, item.ServiceName);
    if (!user.empty()) {
      item.UserName = user;
      item.Password = password;
    }
  }
  InvalidateRect(servicesBox_.Handle(), nullptr, FALSE);
}

void TClientAuthDialog::PressLink() {
  ret_ = drOpenSettingWebPage;
  Close(IDOK);
}

void TClientAuthDialog::Paint(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH frame = CreateSolidBrush(RGB(0x89, 0x8C, 0x95));
  RECT panel{12, 16, client.right - 12, client.bottom - 43};
  FillRect(dc, &panel, frame);
  DeleteObject(frame);
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const std::u16string link = lang_ ? (*lang_)[u"SERVICE_LIST_LABEL"] : u"";
  SetTextColor(dc, kLinkColour);
  RECT at = linkRect_;
  DrawTextW(dc, link.c_str(), int(link.size()), &at, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void TClientAuthDialog::PaintServices(HDC dc, int scrollTop) {
  RECT box{};
  GetClientRect(servicesBox_.Handle(), &box);
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  HBRUSH line = CreateSolidBrush(kHeadingLineColour);
  for (std::size_t i = 0; i < headings_.size(); ++i) {
    RECT at{6, headingTops_[i] - scrollTop, box.right, headingTops_[i] - scrollTop + 15};
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, headings_[i].c_str(), int(headings_[i].size()), &at, DT_SINGLELINE | DT_NOPREFIX);
    const int lineLeft = at.left + int(GetTextWidthInFont(font_, headings_[i])) + 3;
    RECT rule{lineLeft, at.top + 7, box.right - 7, at.top + 8};
    FillRect(dc, &rule, line);
  }
  DeleteObject(line);
  auto text = [&](const char16_t* key) { return lang_ ? (*lang_)[key] : std::u16string(); };
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TAccountItem& item = items_[i];
    const int top = rowTops_[i] - scrollTop;
    ISharedWICImage* icon = GetServiceIcon(wrap_, icons_, images_, true, item.ServiceName);
    DrawServiceIcon(dc, icon, 16, top);
    const int iw = icon ? icon->GetWidth() : 24, ih = icon ? icon->GetHeight() : 24;
    RECT button = item.Button;
    OffsetRect(&button, 0, -scrollTop);
    RECT name{16 + iw + 5, top, button.left - 4, top + ih};
    DrawTextW(dc, item.ServiceDisplayName.c_str(), int(item.ServiceDisplayName.size()), &name, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (const TPngImage* look = images_.Get(item.HasAccount() ? u"Acc_Dlg_Delete_Normal" : u"Acc_Dlg_Entry_Normal"))
      look->StretchDraw(dc, button);
    const std::u16string caption = text(item.HasAccount() ? u"ACC_DEL_BTN_CAPTION" : u"ACC_REG_BTN_CAPTION");
    DrawTextW(dc, caption.c_str(), int(caption.size()), &button, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, old);
}

LRESULT TClientAuthDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(Handle(), &paint);
      Paint(dc);
      EndPaint(Handle(), &paint);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&linkRect_, at)) PressLink();
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The list scrolls wherever the pointer is; at its ends the wheel is left to others.
      if (servicesBox_.Wheel(short(HIWORD(wParam)))) return 0;
      return TVaultLinkForm::WindowProc(message, wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == kOkId) Close(IDOK);
      return 0;
    default: return TVaultLinkForm::WindowProc(message, wParam, lParam);
  }
}
