// The control's file download: the answers it saves instead of showing, and its "File Download"
// dialog. The dialog lives on the thread that opened it and owns the fetched contents until it
// ends; it writes the file whole through a replacement, so a failed save leaves nothing half
// written where the user asked for the file.
#include "platform/net/download.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/atl/dialog.h"
#include "platform/com.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace tw::net {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of the answer's header of that name (the first one), empty without one.
std::string_view HeaderValue(std::string_view headers, std::string_view name) {
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && Trimmed(line.substr(0, colon)).size() == name.size() &&
        StartsWithNoCase(Trimmed(line.substr(0, colon)), name))
      return Trimmed(line.substr(colon + 1));
    start = end + 1;
  }
  return {};
}

// The value of `name=` among the header value's ";"-separated parameters, quotes taken off.
std::string DispositionParameter(std::string_view value, std::string_view name) {
  std::size_t start = value.find(';');
  while (start != std::string_view::npos) {
    std::size_t end = value.find(';', start + 1);
    const std::string_view part = Trimmed(value.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    const std::size_t equals = part.find('=');
    if (equals != std::string_view::npos && Trimmed(part.substr(0, equals)).size() == name.size() &&
        StartsWithNoCase(Trimmed(part.substr(0, equals)), name)) {
      std::string_view given = Trimmed(part.substr(equals + 1));
      if (given.size() >= 2 && given.front() == '"' && given.back() == '"') given = given.substr(1, given.size() - 2);
      return std::string(given);
    }
    start = end;
  }
  return {};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The name's last part after any folder separator, with what a file name cannot hold replaced,
// so that a server can never place the file outside the folder the user chose.
std::u16string SafeFileName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  std::u16string safe = Utf8ToUtf16(name);
  for (char16_t& c : safe) {
    if (c < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|') c = u'_';
  }
  if (safe == u"." || safe == u"..") safe.clear();
  return safe;
}

std::string_view HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  return rest;
}

// The dialog's words in the user's language: Japanese, else English.
struct DownloadTexts {
  const char16_t* title;
  const char16_t* question;
  const char16_t* name;
  const char16_t* from;
  const char16_t* save;
  const char16_t* cancel;
  const char16_t* doneTitle;
  const char16_t* saved;
  const char16_t* close;
  const char16_t* failed;
};
const DownloadTexts& Texts() {
  static const DownloadTexts japanese{u"ファイルのダウンロード", u"このファイルを保存しますか?", u"名前: ", u"送信元: ",
                                      u"保存(&S)", u"キャンセル", u"ダウンロードが完了しました", u"保存しました: ",
                                      u"閉じる", u"ファイルを保存できませんでした。"};
  static const DownloadTexts english{u"File Download", u"Do you want to save this file?", u"Name: ", u"From: ",
                                     u"&Save", u"Cancel", u"Download complete", u"Saved: ", u"Close",
                                     u"The file could not be saved."};
  return GetUserDefaultUILanguage() == 1041 ? japanese : english;
}

constexpr int kFromId = 0x1003;

struct DownloadDialog {
  HWND over = nullptr;
  std::u16string url;
  std::u16string fileName;
  std::string body;
  bool saved = false;
};

// The dialogs open now, each with what it offers. A dialog whose thread ends before the user
// closed it (the program ending meanwhile) gets no end of its own: its contents stay held here.
struct OpenDialogs {
  std::mutex lock;
  std::map<HWND, std::unique_ptr<DownloadDialog>> dialogs;
};
void ForgetOpenDialogs();
OpenDialogs& Open() {
  static OpenDialogs* open = [] {
    RegisterPlatformResetHandler(&ForgetOpenDialogs);
    return new OpenDialogs;
  }();
  return *open;
}
// The platform's windows start afresh: the dialogs went with them.
void ForgetOpenDialogs() {
  OpenDialogs& open = Open();
  std::lock_guard<std::mutex> hold(open.lock);
  open.dialogs.clear();
}

std::u16string DownloadFolder() {
  PWSTR folder = nullptr;
  std::u16string path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder)) && folder) path = folder;
  CoTaskMemFree(folder);
  return path;
}

// Asks where the file goes and writes it there; the dialog then says how it went.
void Save(HWND dialog, DownloadDialog& download) {
  const DownloadTexts& texts = Texts();
  std::u16string buffer = download.fileName;
  buffer.resize(MAX_PATH * 4, u'\0');
  const std::u16string folder = DownloadFolder();
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return;  // the user changed their mind: the dialog stays
  const std::u16string path(buffer.c_str());
  if (!ReplaceFileContents(path.c_str(), download.body)) {
    SetDlgItemTextW(dialog, kFileDownloadMessageId, texts.failed);
    return;
  }
  download.saved = true;
  download.body = std::string();
  SetWindowTextW(dialog, texts.doneTitle);
  SetDlgItemTextW(dialog, kFileDownloadMessageId, texts.saved);
  SetDlgItemTextW(dialog, kFileDownloadNameId, path.c_str());
  SetDlgItemTextW(dialog, kFromId, u"");
  ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
  SetDlgItemTextW(dialog, IDCANCEL, texts.close);
}

// Centred over the window the download came from, else over the screen.
void Place(HWND dialog, HWND over) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (over && IsWindow(over)) GetWindowRect(GetAncestor(over, GA_ROOT), &area);
  RECT box{};
  GetWindowRect(dialog, &box);
  const int width = box.right - box.left, height = box.bottom - box.top;
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR DownloadDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* download = reinterpret_cast<DownloadDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Place(dialog, reinterpret_cast<DownloadDialog*>(lParam)->over);
      return TRUE;
    case WM_COMMAND:
      if (!download) return FALSE;
      if (LOWORD(wParam) == IDOK && !download->saved) {
        Save(dialog, *download);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
      }
      return FALSE;
    case WM_NCDESTROY: {
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      std::unique_ptr<DownloadDialog> gone;
      OpenDialogs& open = Open();
      std::lock_guard<std::mutex> hold(open.lock);
      if (auto found = open.dialogs.find(dialog); found != open.dialogs.end()) {
        gone = std::move(found->second);
        open.dialogs.erase(found);
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

bool IsDownloadResponse(std::string_view contentType, std::string_view headers) {
  if (StartsWithNoCase(Trimmed(HeaderValue(headers, "Content-Disposition")), "attachment")) return true;
  const std::string_view type = Trimmed(contentType.substr(0, contentType.find(';')));
  if (type.empty()) return false;
  return !StartsWithNoCase(type, "text/") && !StartsWithNoCase(type, "image/") &&
         !StartsWithNoCase(type, "application/xhtml+xml");
}

std::u16string DownloadFileName(std::string_view url, std::string_view headers) {
  const std::string_view disposition = HeaderValue(headers, "Content-Disposition");
  std::u16string name = SafeFileName(DispositionParameter(disposition, "filename"));
  if (name.empty()) {
    std::string_view path = url;
    if (const std::size_t scheme = path.find("://"); scheme != std::string_view::npos) {
      path = path.substr(scheme + 3);
      const std::size_t slash = path.find('/');
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    // Escapes are undone before the last part is taken, so an escaped slash is a separator too.
    name = SafeFileName(PercentDecoded(path));
  }
  return name.empty() ? std::u16string(u"download") : name;
}

HWND OpenFileDownloadDialog(HWND over, std::u16string url, std::u16string fileName, std::string body) {
  const DownloadTexts& texts = Texts();
  const std::string host(HostOf(Utf16ToUtf8(url)));
  const std::u16string nameLine = std::u16string(texts.name) + fileName;
  const std::u16string fromLine = std::u16string(texts.from) + Utf8ToUtf16(host);
  WTL::CMemDlgTemplate dialogTemplate;
  dialogTemplate.Create(false, texts.title, 0, 0, 260, 84,
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT, 0,
                        u"MS Shell Dlg", 9);
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kFileDownloadMessageId, 7, 7, 246, 10,
                               WS_CHILD | WS_VISIBLE, 0, texts.question);
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kFileDownloadNameId, 7, 24, 246, 10,
                               WS_CHILD | WS_VISIBLE, 0, nameLine.c_str());
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kFromId, 7, 38, 246, 10, WS_CHILD | WS_VISIBLE, 0,
                               fromLine.c_str());
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDOK, 149, 62, 50, 14,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, texts.save);
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDCANCEL, 203, 62, 50, 14,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, texts.cancel);
  auto download = std::make_unique<DownloadDialog>();
  download->over = over;
  download->url = std::move(url);
  download->fileName = std::move(fileName);
  download->body = std::move(body);
  // Owned by the window it came from, so that it stays above it: that window may be raised after
  // the dialog shows (its activation by the click that started the download can come later, from
  // another thread), and an unowned dialog would then be hidden behind it.
  HWND owner = over && IsWindow(over) ? GetAncestor(over, GA_ROOT) : nullptr;
  HWND dialog = CreateDialogIndirectParamW(nullptr, dialogTemplate.GetTemplatePtr(), owner, &DownloadDialogProc,
                                           reinterpret_cast<LPARAM>(download.get()));
  if (!dialog) return nullptr;
  OpenDialogs& open = Open();
  std::lock_guard<std::mutex> hold(open.lock);
  open.dialogs[dialog] = std::move(download);
  return dialog;
}

}  // namespace tw::net
