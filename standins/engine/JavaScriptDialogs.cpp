#include "JavaScriptDialogs.h"

#include <thread>

#include "BrowserCommands.h"
#include "platform/atl/dialog.h"
#include "platform/utf16.h"

namespace engine_standin {

DialogBox DialogOf(const std::string& type, const std::string& message, const std::string& url,
                   const std::string& defaultPrompt) {
  DialogBox box;
  // The caption names who asks, so a page cannot pass its box off as the browser's own.
  const std::string site = SiteOf(url);
  const std::size_t scheme = site.find("://");
  box.caption = tw::Utf8ToUtf16((scheme == std::string::npos ? site : site.substr(scheme + 3)) + " says");
  box.text = tw::Utf8ToUtf16(message);
  if (type == "alert") {
    box.style = MB_OK;
  } else if (type == "beforeunload") {
    // Chromium no longer hands over the page's own text for this one.
    box.text = u"Leave this page? Changes you made may not be saved.";
    box.style = MB_OKCANCEL | MB_ICONQUESTION;
  } else {
    box.style = MB_OKCANCEL | (type == "confirm" ? MB_ICONQUESTION : 0u);
  }
  if (type == "prompt") {
    box.field = true;
    box.fieldText = tw::Utf8ToUtf16(defaultPrompt);
  }
  return box;
}

bool DialogAccepted(int pressed) { return pressed == IDOK || pressed == IDYES; }

namespace {

struct PromptState {
  const DialogBox* box;
  std::u16string text;
};

std::u16string FieldText(HWND dialog) {
  HWND field = GetDlgItem(dialog, kPromptFieldId);
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
  return text;
}

INT_PTR PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* state = reinterpret_cast<PromptState*>(lParam);
    SetWindowTextW(dialog, state->box->caption.c_str());
    SetDlgItemTextW(dialog, kPromptTextId, state->box->text.c_str());
    HWND field = GetDlgItem(dialog, kPromptFieldId);
    SetWindowTextW(field, state->box->fieldText.c_str());
    // The default text is there to be typed over, as in every browser's prompt.
    SendMessageW(field, EM_SETSEL, 0, -1);
    SetFocus(field);
    // In the middle of the screen, where the message boxes of the other dialogs stand.
    RECT shown{};
    GetWindowRect(dialog, &shown);
    const int width = shown.right - shown.left, height = shown.bottom - shown.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    return FALSE;  // the focus is set
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (LOWORD(wParam) == IDOK) {
    if (state) state->text = FieldText(dialog);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool RunPromptBox(HWND owner, const DialogBox& box, std::u16string& text) {
  WTL::CMemDlgTemplate layout;
  layout.Create(false, box.caption.c_str(), 0, 0, 260, 82,
                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, u"MS Shell Dlg", 8);
  using T = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  layout.AddStdControl(T::CTRL_STATIC, kPromptTextId, 7, 7, 246, 26, child | SS_LEFT, 0, u"");
  layout.AddStdControl(T::CTRL_EDIT, kPromptFieldId, 7, 36, 246, 14, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  layout.AddStdControl(T::CTRL_BUTTON, IDOK, 140, 59, 55, 16, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK");
  layout.AddStdControl(T::CTRL_BUTTON, IDCANCEL, 198, 59, 55, 16, child | WS_TABSTOP, 0, u"Cancel");
  PromptState state{&box, {}};
  const INT_PTR pressed = DialogBoxIndirectParamW(nullptr, layout.GetTemplatePtr(), owner, PromptProc,
                                                  reinterpret_cast<LPARAM>(&state));
  if (pressed != IDOK) return false;
  text = std::move(state.text);
  return true;
}

JavaScriptDialogs::JavaScriptDialogs(Poster post) : sink_(AnswerSink::Make(std::move(post))) {}

JavaScriptDialogs::~JavaScriptDialogs() { sink_->Close(); }

void JavaScriptDialogs::Show(HWND owner, const DialogBox& box, Answered answered) {
  std::thread([sink = sink_, owner, box, answered = std::move(answered)] {
    // The platform's boxes keep the page from input while they ask and answer Enter, Escape
    // and their buttons; without a display nobody can answer, and they take their default.
    HWND shownOver = owner && IsWindow(owner) ? owner : nullptr;
    bool accepted;
    std::u16string text;
    if (box.field) {
      accepted = RunPromptBox(shownOver, box, text);
    } else {
      accepted = DialogAccepted(MessageBoxW(shownOver, box.text.c_str(), box.caption.c_str(), box.style));
    }
    sink->Post([answered, accepted, text] { answered(accepted, text); });
  }).detach();
}

}  // namespace engine_standin
