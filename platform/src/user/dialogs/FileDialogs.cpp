// The common file dialogs as a model: the request is read from OPENFILENAMEW, a chooser (the
// test script, a plain dialog on the display, or nobody) picks a name, and the result is
// written back as the system's dialog writes it.
#include <algorithm>
#include <mutex>

#include "platform/atl/dialog.h"
#include "platform/commdlg.h"
#include "platform/kernel/path.h"
#include "platform/user.h"
#include "platform/user/display.h"
#include "platform/user/edit_listbox.h"

namespace {

// Guards g_script, which any thread may replace. It is held just long enough to copy or store the
// function, not while a chooser runs.
std::mutex g_scriptLock;
tw::FileDialogScript g_script;
// Per thread, so a dialog on one thread does not disturb the error another is about to read.
thread_local DWORD t_lastError = 0;

constexpr WORD kNameEditId = 0x0480;  // the name field of the system's dialog templates
constexpr WORD kPromptId = 0x0442;

std::u16string TextOrEmpty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Walks a list in which each string ends in a null and an empty string ends the whole.
// "Text\0*.txt\0\0" gives one pair: the description is 4 long, so `at` moves 5 to the pattern,
// then 6 to the closing null. The caller must supply that last null, since nothing else bounds the
// walk.
std::vector<std::pair<std::u16string, std::u16string>> ParseFilter(LPCWSTR filter) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  if (!filter) return pairs;
  const char16_t* at = filter;
  while (*at) {
    std::u16string description(at);
    at += description.size() + 1;
    if (!*at) break;  // a description without its pattern ends the list
    std::u16string pattern(at);
    at += pattern.size() + 1;
    pairs.emplace_back(std::move(description), std::move(pattern));
  }
  return pairs;
}

// Lives on AskOnDisplay's stack; the dialog holds a bare pointer to it, valid because the modal
// call returns before the state goes.
struct PlainDialogState {
  std::u16string name;
};

INT_PTR PlainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Only WM_INITDIALOG carries the pointer, so it is kept here for the IDOK branch to find.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      auto* state = reinterpret_cast<PlainDialogState*>(lParam);
      SetDlgItemTextW(dialog, kNameEditId, state->name.c_str());
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        auto* state = reinterpret_cast<PlainDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        // The field's text is cut to MAX_PATH - 1 characters, leaving room for the terminator.
        WCHAR buffer[MAX_PATH] = {};
        GetDlgItemTextW(dialog, kNameEditId, buffer, MAX_PATH);
        state->name = buffer;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// A name field with OK and Cancel, for a person at the display.
std::optional<tw::FileDialogChoice> AskOnDisplay(const tw::FileDialogRequest& request) {
  std::u16string caption = request.title;
  if (caption.empty()) caption = request.save ? u"名前を付けて保存" : u"開く";
  WTL::CMemDlgTemplate dialogTemplate;
  dialogTemplate.Create(false, caption.c_str(), 0, 0, 260, 62,
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, u"MS Shell Dlg", 9);
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kPromptId, 7, 9, 50, 10, WS_CHILD | WS_VISIBLE, 0,
                               u"ファイル名:");
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_EDIT, kNameEditId, 60, 7, 193, 14,
                               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDOK, 149, 40, 50, 14,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK");
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDCANCEL, 203, 40, 50, 14,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, u"キャンセル");
  PlainDialogState state{request.initialName};
  const INT_PTR answer = DialogBoxIndirectParamW(nullptr, dialogTemplate.GetTemplatePtr(), request.owner,
                                                 &PlainDialogProc, reinterpret_cast<LPARAM>(&state));
  // Cancel, a dialog that could not be created and OK on an empty field all come out as "no
  // choice".
  if (answer != IDOK || state.name.empty()) return std::nullopt;
  // Index 0 means no filter was picked, so the caller's nFilterIndex stays as it was.
  return tw::FileDialogChoice{state.name, 0};
}

// A dot anywhere counts, so "notes." and ".profile" get no default extension. Callers pass the
// name without its folder, or a dot in a folder would count too.
bool HasExtension(std::u16string_view fileName) { return fileName.find(u'.') != std::u16string_view::npos; }

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save) {
  // Cleared first, so that a cancel reads as 0 and not as the error of an earlier call.
  t_lastError = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  tw::FileDialogRequest request;
  request.save = save;
  request.owner = ofn->hwndOwner;
  request.title = TextOrEmpty(ofn->lpstrTitle);
  request.filter = ParseFilter(ofn->lpstrFilter);
  request.filterIndex = ofn->nFilterIndex;
  request.defaultExtension = TextOrEmpty(ofn->lpstrDefExt);
  request.flags = ofn->Flags;
  // The initial name is whatever the caller left in the buffer, up to its end.
  std::u16string_view initial(ofn->lpstrFile, ofn->nMaxFile);
  // With no null in the buffer, find gives npos and substr takes all nMaxFile characters, never
  // more.
  request.initialName = std::u16string(initial.substr(0, initial.find(u'\0')));
  request.initialDirectory = TextOrEmpty(ofn->lpstrInitialDir);

  tw::FileDialogScript script;
  {
    // The script is copied and run outside the lock, so it may itself call SetFileDialogScript
    // without a deadlock.
    std::lock_guard<std::mutex> guard(g_scriptLock);
    script = g_script;
  }
  // A script wins over the display. With neither, the choice stays empty and the call ends like a
  // cancel.
  std::optional<tw::FileDialogChoice> choice;
  if (script)
    choice = script(request);
  else if (tw::DisplayActive())
    choice = AskOnDisplay(request);
  if (!choice || choice->name.empty()) return FALSE;  // cancel: no error

  std::u16string path = choice->name;
  if (PathIsRelativeW(path.c_str())) {
    std::u16string folder = request.initialDirectory;
    if (folder.empty()) {
      WCHAR current[MAX_PATH] = {};
      GetCurrentDirectoryW(MAX_PATH, current);
      folder = current;
    }
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    path = folder + path;
  }
  // For "/home/a/notes" the last slash is at 7, so the name starts at 8. This must precede the
  // extension test, which looks at the name alone.
  std::size_t nameStart = path.rfind(u'/');
  nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
  if (!request.defaultExtension.empty() && !HasExtension(std::u16string_view(path).substr(nameStart)))
    path += u"." + request.defaultExtension;

  // The terminator needs a place too: "/home/a/notes.txt" has 17 characters and needs nMaxFile of
  // 18.
  if (path.size() + 1 > ofn->nMaxFile) {
    // The caller learns the size to retry with, in the first character, as the system tells it.
    ofn->lpstrFile[0] = static_cast<WCHAR>(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
    t_lastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  path.copy(ofn->lpstrFile, path.size());
  // copy() writes no terminator; the size check above guarantees room for this one.
  ofn->lpstrFile[path.size()] = u'\0';
  ofn->nFileOffset = static_cast<WORD>(nameStart);
  // The search covers the whole path, so a dot before nameStart belongs to a folder.
  // "/home/a/notes.txt" has its dot at 13 and gives 14; "/a.b/c" gives 6, its length.
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos || dot < nameStart)
    ofn->nFileExtension = static_cast<WORD>(path.size());  // the terminator: no extension
  else if (dot + 1 == path.size())
    ofn->nFileExtension = 0;  // a name ending in a dot
  else
    ofn->nFileExtension = static_cast<WORD>(dot + 1);
  if (choice->filterIndex != 0) ofn->nFilterIndex = choice->filterIndex;
  // The zero test also keeps nMaxFileTitle - 1 from wrapping round. A long title is cut without an
  // error: with room for 5, "notes.txt" becomes "note".
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::u16string title = path.substr(nameStart);
    const std::size_t count = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
    title.copy(ofn->lpstrFileTitle, count);
    ofn->lpstrFileTitle[count] = u'\0';
  }
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return t_lastError; }

// An empty function removes the script. A dialog that has already taken its copy goes on with the
// old one.
void tw::SetFileDialogScript(FileDialogScript script) {
  std::lock_guard<std::mutex> guard(g_scriptLock);
  g_script = std::move(script);
}
