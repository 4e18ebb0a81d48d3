#include "ImporterDialog.h"

#include <algorithm>

#include "ChromeImporter.h"
#include "FirefoxImporter.h"
#include "HtmlImporter.h"
#include "ImportMessageBox.h"
#include "InternetExplorerImporter.h"
#include "LunascapeImporter.h"
#include "OldVersionImporters.h"
#include "OperaImporter.h"
#include "TarnwickFourImporter.h"
#include "core_library/RefHolder.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemFunctions.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowTexts.h"
#include "core_library/YzIAssociationManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "platform/commdlg.h"
#include "platform/shell.h"

#define TR(text) TranslateText(text, "ImporterDialog", __LINE__)

namespace importer {
namespace {

constexpr COLORREF kFallbackBackground = RGB(0xE4, 0xE4, 0xE4);

std::u16string OutcomeText(StageOutcome outcome) {
  switch (outcome) {
    case StageOutcome::kFailed:
      return TR(u"失敗しました");
    case StageOutcome::kCancelled:
      return TR(u"中止しました");
    default:
      return TR(u"成功しました");
  }
}

void DrawLine(HDC dc, const std::u16string& text, HFONT font, COLORREF colour, RECT box, UINT format) {
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), int(text.size()), &box, format | DT_NOPREFIX);
  if (previous) SelectObject(dc, previous);
}

ComPtr<YzIStringDictionary> ImportParameters(bool firstRun, bool withTiming) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return parameters;
  if (withTiming) parameters->SetValue(u"timing", u"after");
  parameters->SetValue(u"first-run-import", firstRun ? u"true" : u"false");
  return parameters;
}

}  // namespace

std::u16string ProgIdOfDesktopId(std::u16string_view desktopId) {
  static const struct {
    std::u16string_view desktopId, progId;
  } kBrowsers[] = {
      {u"google-chrome.desktop", u"ChromeHTML"},     {u"com.google.Chrome.desktop", u"ChromeHTML"},
      {u"chromium.desktop", u"ChromiumHTM"},         {u"chromium-browser.desktop", u"ChromiumHTM"},
      {u"org.chromium.Chromium.desktop", u"ChromiumHTM"}, {u"firefox.desktop", u"FirefoxHTML"},
      {u"firefox-esr.desktop", u"FirefoxHTML"},      {u"org.mozilla.firefox.desktop", u"FirefoxHTML"},
      {u"opera.desktop", u"Opera.HTML"},             {u"com.opera.Opera.desktop", u"Opera.HTML"},
  };
  for (const auto& browser : kBrowsers)
    if (browser.desktopId == desktopId) return std::u16string(browser.progId);
  return std::u16string(desktopId);
}

std::u16string DefaultBrowserProgId() {
  std::u16string application;
  if (FAILED(tw::QueryCurrentDefaultApplication(u".html", application))) return {};
  return ProgIdOfDesktopId(application);
}

std::vector<std::unique_ptr<Importer>> AvailableImporters(const std::u16string& defaultProgId) {
  std::vector<std::pair<std::u16string_view, std::unique_ptr<Importer>>> all;
  all.emplace_back(u"IE.AssocFile.HTM", std::make_unique<InternetExplorerImporter>());
  all.emplace_back(u"Tarnwick3.AssocFile.HTM", std::make_unique<TarnwickFourImporter>());
  all.emplace_back(u"Tarnwick2", std::make_unique<TarnwickTwoImporter>());
  all.emplace_back(u"", std::make_unique<TarnwickOneImporter>());
  all.emplace_back(u"ChromeHTML", std::make_unique<ChromeImporter>(u"Google Chrome", u"google-chrome"));
  all.emplace_back(u"ChromiumHTM", std::make_unique<ChromeImporter>(u"Chromium", u"chromium"));
  all.emplace_back(u"FirefoxHTML", std::make_unique<FirefoxImporter>());
  all.emplace_back(u"Opera.HTML", std::make_unique<OperaImporter>());
  all.emplace_back(u"Lunascape6.HTML", std::make_unique<LunascapeImporter>());
  all.emplace_back(u"", std::make_unique<HtmlImporter>());
  // The browser in use comes first; the rest keep their order.
  std::stable_partition(all.begin(), all.end(),
                        [&](const auto& entry) { return !entry.first.empty() && entry.first == defaultProgId; });
  std::vector<std::unique_ptr<Importer>> found;
  for (auto& entry : all)
    if (entry.second->IsAvailable()) found.push_back(std::move(entry.second));
  return found;
}

ImporterDialog::ImporterDialog(std::vector<std::unique_ptr<Importer>> importers, bool firstRun)
    : importers_(std::move(importers)), firstRun_(firstRun) {}

ImporterDialog::~ImporterDialog() {
  if (boldFont_) DeleteObject(boldFont_);
  if (brush_) DeleteObject(brush_);
}

void ImporterDialog::BuildTemplate() {
  using T = WTL::CMemDlgTemplate;
  const bool newer = IsOsVersionAtLeast(6, 0, 0);
  template_.Reset();
  // No system menu, so no close box: the wizard ends through its own button or Escape.
  template_.Create(false, u"ブックマークや履歴の読み込み", 0, 0, 365, 210, WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | DS_MODALFRAME | DS_SETFONT,
                   0, newer ? u"Segoe UI" : u"Tahoma", newer ? 9 : 8, 400);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD check = child | WS_TABSTOP | BS_AUTOCHECKBOX;
  template_.AddStdControl(T::CTRL_STATIC, kSourceLabel, 7, 48, 125, 8, child | SS_RIGHT, 0, u"このブラウザから読み込む:");
  template_.AddStdControl(T::CTRL_COMBOBOX, kSourceList, 136, 46, 94, 30, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, u"");
  template_.AddStdControl(T::CTRL_BUTTON, kBookmarks, 136, 65, 222, 10, check, 0, u"ブックマーク");
  template_.AddStdControl(T::CTRL_BUTTON, kHistory, 136, 79, 222, 10, check, 0, u"履歴");
  template_.AddStdControl(T::CTRL_STATIC, kOtherData, 136, 92, 222, 8, child, 0, u"その他のデータ");
  template_.AddStdControl(T::CTRL_BUTTON, kExtensions, 147, 104, 62, 10, check, 0, u"拡張機能");
  template_.AddStdControl(T::CTRL_BUTTON, kLoginData, 211, 104, 66, 10, check, 0, u"ログイン情報");
  template_.AddStdControl(T::CTRL_BUTTON, kCookies, 286, 104, 62, 10, check, 0, u"Cookie");
  template_.AddStdControl(T::CTRL_BUTTON, kDefaultBrowser, 136, 123, 222, 10, check, 0, u"既定のブラウザに設定");
  template_.AddStdControl(T::CTRL_BUTTON, kTaskbar, 136, 136, 222, 10, check, 0, u"タスクバーに追加");
  template_.AddStdControl(T::CTRL_BUTTON, kChooseFile, 144, 78, 42, 14, child | WS_TABSTOP | BS_PUSHBUTTON, 0, u"選択...");
  template_.AddStdControl(T::CTRL_STATIC, kFileHint, 144, 96, 214, 24, child, 0,
                          u"もとのブラウザでブックマークを HTML 形式で書き出して\nそのファイルを指定してください。");
}

INT_PTR ImporterDialog::DoModal(HWND owner) {
  BuildTemplate();
  owner_ = owner;
  return DialogBoxIndirectParamW(nullptr, template_.GetTemplatePtr(), owner, &ImporterDialog::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR ImporterDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<ImporterDialog*>(lParam);
    self->dialog_ = dialog;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<ImporterDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR ImporterDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kSourceList && code == CBN_SELCHANGE) ApplySelected();
      else if (id == kChooseFile && code == BN_CLICKED) ChooseFile();
      else if (id == IDOK) OnResultPage() ? Close() : StartImport();
      else if (id == IDCANCEL) Close();
      else return FALSE;
      return TRUE;
    }
    case kFinishMessage:
      Finish();
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(dialog_, &paint);
      Paint(dc);
      EndPaint(dialog_, &paint);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      if (!brush_) brush_ = CreateSolidBrush(SkinPictures::CentreColour(pictures_.Get(u"bg02.png"), kFallbackBackground));
      return reinterpret_cast<INT_PTR>(brush_);
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      OnMouse(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return TRUE;
    case WM_ACTIVATEAPP:
      if (wParam && IsIconic(dialog_)) ShowWindow(dialog_, SW_RESTORE);
      return FALSE;
    default:
      return FALSE;
  }
}

void ImporterDialog::OnInitDialog() {
  TranslateWindowTexts(nullptr, dialog_, false);
  LOGFONTW font{};
  if (HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
      dialogFont && GetObjectW(dialogFont, sizeof font, &font)) {
    font.lfHeight += font.lfHeight < 0 ? -ScaleByDpi(3) : ScaleByDpi(3);
    font.lfWeight = FW_BOLD;
    boldFont_ = CreateFontIndirectW(&font);
  }
  CentreOverOwner(dialog_, owner_);
  HWND list = GetDlgItem(dialog_, kSourceList);
  for (auto& importer : importers_) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(importer->GetName().c_str()));
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  for (int id = kBookmarks; id <= kCookies; ++id)
    if (id != kOtherData) CheckDlgButton(dialog_, id, BST_CHECKED);
  if (auto associations = PluginByName<YzIAssociationManager>("AssociationManager")) {
    bool state = false;
    if (SUCCEEDED(associations->IsDefaultBrowser(&state))) initialDefault_ = state;
    state = false;
    if (SUCCEEDED(associations->IsPinnedToTaskbar(&state))) initialPinned_ = state;
  }
  const bool firstBoot =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.status.firstboot") == u"true";
  if (firstBoot || initialDefault_) CheckDlgButton(dialog_, kDefaultBrowser, BST_CHECKED);
  if (firstBoot || initialPinned_) CheckDlgButton(dialog_, kTaskbar, BST_CHECKED);
  if (!firstRun_) {
    HWND other = GetDlgItem(dialog_, kOtherData);
    std::u16string text(std::size_t(GetWindowTextLengthW(other)) + 1, u'\0');
    text.resize(std::size_t(GetWindowTextW(other, text.data(), int(text.size()))));
    SetWindowTextW(other, (text + u"     " + TR(u"※再起動が必要")).c_str());
  }
  if (!IsOsVersionAtLeast(6, 1, 0)) ShowWindow(GetDlgItem(dialog_, kTaskbar), SW_HIDE);
  ApplySelected();
}

Importer* ImporterDialog::Selected() const {
  const LRESULT index = SendDlgItemMessageW(dialog_, kSourceList, CB_GETCURSEL, 0, 0);
  if (index < 0 || std::size_t(index) >= importers_.size()) return nullptr;
  return importers_[std::size_t(index)].get();
}

void ImporterDialog::SetEnabledRemembering(int id, bool enabled) {
  HWND box = GetDlgItem(dialog_, id);
  if ((IsWindowEnabled(box) != FALSE) == enabled) return;
  if (!enabled) {
    remembered_[id] = IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
    CheckDlgButton(dialog_, id, BST_UNCHECKED);
  } else if (auto kept = remembered_.find(id); kept != remembered_.end()) {
    CheckDlgButton(dialog_, id, kept->second ? BST_CHECKED : BST_UNCHECKED);
  }
  EnableWindow(box, enabled ? TRUE : FALSE);
}

void ImporterDialog::ApplySelected() {
  Importer* importer = Selected();
  if (!importer) return;
  SetEnabledRemembering(kHistory, importer->CanImportHistory());
  const bool needsFile = importer->NeedsSourceFile();
  auto show = [&](int id, bool visible) { ShowWindow(GetDlgItem(dialog_, id), visible ? SW_SHOWNA : SW_HIDE); };
  show(kChooseFile, needsFile);
  show(kFileHint, needsFile);
  for (int id : {kHistory, kOtherData, kExtensions, kLoginData, kCookies}) show(id, !needsFile);
  const bool profileData = importer->CanImportProfileData();
  for (int id : {kOtherData, kExtensions, kLoginData, kCookies}) show(id, profileData);
  InvalidateRect(dialog_, nullptr, TRUE);
}

bool ImporterDialog::VisibleAndChecked(int id) const {
  HWND box = GetDlgItem(dialog_, id);
  return box && IsWindowVisible(box) && IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

void ImporterDialog::ChooseFile() {
  const std::u16string filter = std::u16string(TR(u"HTML ファイル")) + u" (*.htm;*.html)" + u'\0' + u"*.htm;*.html" + u'\0' + u'\0';
  WCHAR path[MAX_PATH] = {};
  const std::u16string initial = chosenFile_.empty() ? u"bookmarks.html" : chosenFile_;
  initial.copy(path, MAX_PATH - 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"html";
  ofn.Flags = OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) return;
  chosenFile_ = path;
  InvalidateRect(dialog_, nullptr, TRUE);
}

void ImporterDialog::StartImport() {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = ImportParameters(firstRun_, false);
  if (!events || !parameters) {
    EndDialog(dialog_, IDOK);
    return;
  }
  events->FireEventNow(u"Importer.PreExecute", parameters.Get(), nullptr);
  if (auto associations = PluginByName<YzIAssociationManager>("AssociationManager")) {
    const bool wantDefault = VisibleAndChecked(kDefaultBrowser);
    if (wantDefault == initialDefault_) {
      // The setting helper started to answer the question is told it is not needed now.
      if (HWND helper = FindWindowW(u"OmbrixSettingHelperHiddenMessageWindow", nullptr))
        SendCopyDataString(helper, u"/Exit", 0, nullptr);
    } else {
      associations->SetDefaultBrowser(wantDefault);
    }
    const bool wantPinned = VisibleAndChecked(kTaskbar);
    if (wantPinned != initialPinned_) associations->PinToTaskbar(wantPinned);
  }
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  Importer* importer = Selected();
  if (!tasks || !importer) return;
  DWORD choices = 0;
  if (VisibleAndChecked(kBookmarks)) choices |= kImportBookmarks;
  if (VisibleAndChecked(kHistory)) choices |= kImportHistory;
  if (VisibleAndChecked(kExtensions)) choices |= kImportExtensions;
  if (VisibleAndChecked(kLoginData)) choices |= kImportLoginData;
  if (VisibleAndChecked(kCookies)) choices |= kImportCookies;
  chooseBookmarks_ = choices & kImportBookmarks;
  chooseHistory_ = choices & kImportHistory;
  chooseOther_ = choices & kImportProfileDataMask;
  if (!choices) {
    PostMessageW(dialog_, kFinishMessage, 0, 0);
    return;
  }
  progress_.SetFonts(reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)), boldFont_);
  progress_.SetStages(chooseBookmarks_, chooseHistory_, chooseOther_);
  RECT screen{};
  GetWindowRect(dialog_, &screen);
  DWORD style = DWORD(GetWindowLongPtrW(dialog_, GWL_STYLE));
  if (!style) style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!progress_.Create(dialog_, screen, style | WS_VISIBLE, DWORD(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)))) return;
  importer->SetOwnerWindow(progress_.window());
  ImportSettings settings;
  settings.choices = choices;
  settings.firstRun = firstRun_;
  settings.chosenFile = chosenFile_;
  ImportJob::Callbacks callbacks;
  callbacks.stageDone = [this] { progress_.AdvanceStage(); };
  callbacks.finished = [this](const ImportOutcomes& outcomes) {
    outcomes_ = outcomes;
    if (progress_.window()) PostMessageW(progress_.window(), WM_CLOSE, 0, 0);
    PostMessageW(dialog_, kFinishMessage, 0, 0);
  };
  job_ = ImportJob::Start(tasks.Get(), importer, settings, callbacks);
  if (!job_) {
    DestroyWindow(progress_.window());
    return;
  }
  progress_.OnCancel([job = job_] { job->Cancel(); });
  ShowWindow(dialog_, SW_HIDE);
}

void ImporterDialog::Finish() {
  job_.reset();
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = ImportParameters(firstRun_, true);
  if (!events || !parameters) return;
  events->FireEvent(u"V2ActionImport.DoImport", nullptr, parameters.Get(), false, false, nullptr);
  events->FireEventNow(u"Importer.LaterExecute", parameters.Get(), nullptr);
  if (outcomes_.AllCompleted()) {
    EndDialog(dialog_, IDOK);
    return;
  }
  for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ShowWindow(child, SW_HIDE);
  ShowWindow(dialog_, SW_SHOW);
  // The keyboard was with a control that is hidden now: Escape and Enter must reach the page.
  SetFocus(dialog_);
  InvalidateRect(dialog_, nullptr, TRUE);
  UpdateWindow(dialog_);
}

void ImporterDialog::Close() {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (auto parameters = YziStringDictionary::Create(); events && parameters)
    events->FireEvent(u"V2ActionImport.DoImport.Cancel", nullptr, parameters.Get(), false, false, nullptr);
  EndDialog(dialog_, IDCANCEL);
}

RECT ImporterDialog::MainButton() const {
  RECT client{};
  GetClientRect(dialog_, &client);
  const DibImage* button = const_cast<SkinPictures&>(pictures_).Get(u"btn_normal.png");
  const int width = button ? button->width : ScaleByDpi(160), height = button ? button->height : ScaleByDpi(40);
  const int left = (client.right - width) / 2, centre = client.bottom - ScaleByDpi(50);
  return RECT{left, centre - height / 2, left + width, centre - height / 2 + height};
}

void ImporterDialog::OnMouse(UINT message, POINT point) {
  const RECT button = MainButton();
  const bool inside = PtInRect(&button, point) != FALSE;
  const bool was = pressed_;
  // The press is followed from its own button-down, not from the capture: a quick click on a
  // window just shown can release before the capture is known.
  if (message == WM_LBUTTONDOWN && inside) {
    SetCapture(dialog_);
    tracking_ = true;
    pressed_ = true;
  } else if (message == WM_MOUSEMOVE && tracking_) {
    pressed_ = inside;
  } else if (message == WM_LBUTTONUP && tracking_) {
    if (GetCapture() == dialog_) ReleaseCapture();
    tracking_ = false;
    pressed_ = false;
    if (inside) PostMessageW(dialog_, WM_COMMAND, OnResultPage() ? IDCANCEL : IDOK, 0);
  }
  if (was != pressed_) InvalidateRect(dialog_, &button, FALSE);
}

void ImporterDialog::Paint(HDC dc) {
  RECT client{};
  GetClientRect(dialog_, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HBRUSH fill = CreateSolidBrush(kFallbackBackground);
  FillRect(memory, &client, fill);
  DeleteObject(fill);
  SkinPictures::DrawBands(memory, pictures_.Get(u"bg02.png"), client);
  if (OnResultPage()) PaintResultPage(memory, client);
  else PaintFirstPage(memory, client);
  const RECT button = MainButton();
  SkinPictures::Draw(memory, pictures_.Get(pressed_ ? u"btn_press.png" : u"btn_normal.png"), button.left, button.top);
  const std::u16string label = OnResultPage() ? TR(u"完了") : firstRun_ ? TR(u"始める") : TR(u"読み込む");
  DrawLine(memory, label, reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)), RGB(255, 255, 255), button,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

void ImporterDialog::PaintFirstPage(HDC dc, const RECT& client) {
  const std::u16string header = firstRun_ ? std::u16string(ExpandAppPlaceholders(TR(u"{appdisp} をすぐに使えるように準備します")).GetString())
                                          : std::u16string(TR(u"ブックマークや履歴を読み込みます"));
  DrawLine(dc, header, boldFont_, RGB(0, 0, 0), RECT{0, 0, client.right, ScaleByDpi(82)},
           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Importer* importer = Selected();
  HWND choose = GetDlgItem(dialog_, kChooseFile);
  if (!importer || !importer->NeedsSourceFile() || !choose) return;
  RECT button{};
  GetWindowRect(choose, &button);
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&button), 2);
  RECT line{button.right + ScaleByDpi(10), button.top, client.right, button.bottom};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
  if (!chosenFile_.empty()) {
    const std::size_t slash = chosenFile_.find_last_of(u"/\\");
    DrawLine(dc, slash == std::u16string::npos ? chosenFile_ : chosenFile_.substr(slash + 1), font, RGB(0, 0, 0), line,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    return;
  }
  const DibImage* required = pictures_.Get(u"ImportRequired.png");
  if (required) SkinPictures::Draw(dc, required, line.left, line.top + (line.bottom - line.top - required->height) / 2);
  line.left += ScaleByDpi(20);
  DrawLine(dc, TR(u"ファイルが未設定です"), font, SkinPictures::CentreColour(required, RGB(0xC0, 0x30, 0x30)), line,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void ImporterDialog::PaintResultPage(HDC dc, const RECT& client) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
  DrawLine(dc, TR(u"読み込めない情報がありました"), boldFont_, RGB(0, 0, 0), RECT{0, 0, client.right, ScaleByDpi(82)},
           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const RECT note{ScaleByDpi(90), ScaleByDpi(85), client.right - ScaleByDpi(90), ScaleByDpi(150)};
  DrawLine(dc,
           TR(u"あとからでも、ファイルメニューの \"データのインポート\" を選択して\nいつでも読み直すことができます。"),
           font, RGB(0, 0, 0), note, DT_LEFT | DT_WORDBREAK);
  HBRUSH rule = CreateSolidBrush(RGB(0x9F, 0x9F, 0x9F));
  const RECT bottom{note.left, note.bottom - 1, note.right, note.bottom};
  FillRect(dc, &bottom, rule);
  DeleteObject(rule);
  int y = ScaleByDpi(185);
  const struct {
    bool chosen;
    const char16_t* label;
    StageOutcome outcome;
  } rows[] = {{chooseBookmarks_, TR(u"ブックマーク"), outcomes_.bookmarks},
              {chooseHistory_, TR(u"履歴"), outcomes_.history},
              {chooseOther_, TR(u"その他データ"), outcomes_.other}};
  for (const auto& row : rows) {
    if (!row.chosen) continue;
    const int height = ScaleByDpi(30);
    DrawLine(dc, row.label, font, RGB(0, 0, 0), RECT{ScaleByDpi(190), y, ScaleByDpi(320), y + height}, DT_LEFT | DT_SINGLELINE);
    DrawLine(dc, OutcomeText(row.outcome), font, RGB(0, 0, 0), RECT{ScaleByDpi(320), y, client.right, y + height},
             DT_LEFT | DT_SINGLELINE);
    y += height;
  }
}

}  // namespace importer
