// Message boxes whose captions and button texts come from the module's language tables, and the
// keeper that gives the keyboard focus back after a modal box. The platform has no task dialog
// of the system's visual style, so the boxes are the classic message form, centred on their
// owner. UI thread, except the TMsgDlgLang texts, which any thread may read under their lock.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/UtilityWindow.h"

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = std::set<TMsgDlgBtn>;
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using TButtonCaptionMap = std::map<TMsgDlgBtn, std::u16string>;

// The modal result of each button (Help keeps the box open).
int ModalResultOf(TMsgDlgBtn button);

class TMsgDlgLang {
 public:
  std::u16string GetButtons(TMsgDlgBtn button) const;
  void SetButtons(TMsgDlgBtn button, const std::u16string& text);  // Close keeps its fixed text
  // Empty for the custom type.
  std::u16string GetCaptions(TMsgDlgType type) const;
  void SetCaptions(TMsgDlgType type, const std::u16string& text);

 private:
  mutable std::mutex lock_;
  std::u16string captions_[4] = {u"Warning", u"Error", u"Information", u"Confirm"};
  std::u16string buttons_[11] = {u"&Yes", u"&No",    u"OK",         u"Cancel",      u"&Abort", u"&Retry",
                                 u"&Ignore", u"&All", u"N&o to All", u"Yes to &All", u"&Help"};
};

TMsgDlgLang& GetDefaultMsgDlgLang();

// Puts the keyboard focus back on the window that had it before a box: 200 ms and again 400 ms
// after the box closed, unless the window has gone or been hidden, and only while its top-level
// window is the active one.
class TDialogFocusManager final : private TUtilityWindowHandler {
 public:
  TDialogFocusManager() = default;
  ~TDialogFocusManager();
  void SaveFocus();
  void RestoreFocus();

 private:
  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<HWND> saved_;
  HWND window_ = nullptr;
  HWND restore_ = nullptr;
  int attempts_ = 0;
};

TDialogFocusManager& GetDialogFocusManager();

// The owner of boxes shown without one; none unless the module sets it.
extern HWND g_defaultMsgDlgOwner;

// The pressed button's modal result, 0 when the box could not be shown. `lang` none: the
// module's default texts.
int TaskMessageDlg(const TMsgDlgLang* lang, HWND owner, const std::u16string& message, const std::u16string& caption,
                   const TButtonCaptionMap* buttonCaptions, int helpContext, const TMsgDlgButtons& buttons,
                   TMsgDlgType type);
// The caption, or the language's caption of the type when empty; shown without an icon.
int MessageDlgWithType(const TMsgDlgLang* lang, HWND owner, const std::u16string& message,
                       const std::u16string& caption, const TMsgDlgButtons& buttons, TMsgDlgType type);
// Yes and No; true for Yes.
bool ConfirmDlg(const TMsgDlgLang* lang, const std::u16string& message, TMsgDlgType type,
                const std::u16string& caption = {}, HWND owner = nullptr);
void ShowMessageDlg(const TMsgDlgLang* lang, const std::u16string& message, TMsgDlgType type,
                    const std::u16string& caption = {}, HWND owner = nullptr);

// The default and the cancel button of a box with these buttons.
TMsgDlgBtn DefaultButtonOf(const TMsgDlgButtons& buttons);
TMsgDlgBtn CancelButtonOf(const TMsgDlgButtons& buttons);
