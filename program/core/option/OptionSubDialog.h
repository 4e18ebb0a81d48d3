// The small modal dialog in which a classic, window-based option page is shown over the option
// dialog (the key bindings, the mouse gestures), and the adapter that turns such a page into a
// page of the dialog. The dialog knows nothing of what the page edits: the page stores its
// values in its own Apply. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core_library/YzIValueObjects.h"
#include "platform/atl/dialog.h"
#include "platform/commctrl.h"
#include "platform/user.h"

// A page of the sub-dialog. GetSize's out values arrive holding the dialog's own size.
class OptionSubPage {
 public:
  virtual HRESULT GetSize(short* width, short* height) = 0;
  virtual HRESULT SetFont(WORD pointSize, LPCWSTR face, WORD weight, BYTE italic, BYTE charset) = 0;
  // Makes the page window under the parent (a window handle object) and hands out its handle
  // object (type kYzHandleWindow).
  virtual HRESULT Create(YzIHandle* parent, YzIHandle** page) = 0;
  virtual HRESULT Initialize() = 0;
  // A failure of either keeps the dialog open.
  virtual HRESULT Close() = 0;
  virtual HRESULT Apply() = 0;

 protected:
  ~OptionSubPage() = default;
};

class OptionSubDialog {
 public:
  OptionSubDialog();
  OptionSubDialog(const OptionSubDialog&) = delete;
  OptionSubDialog& operator=(const OptionSubDialog&) = delete;

  // The page lives until this dialog is gone.
  void SetPage(OptionSubPage* page) { page_ = page; }
  // The first button's text; an empty one keeps "適用".
  void SetOkText(const std::u16string& text) {
    if (!text.empty()) okText_ = text;
  }
  // 1 after the page applied and closed, 2 after it closed on Cancel; -1 without a page or when
  // the dialog cannot run; -2, -3, -4 when the page gave no window, one of another type, or a
  // null one.
  INT_PTR DoModal(HWND owner, LPARAM parameter);
  // The window while it runs, for tests.
  HWND Window() const { return window_; }

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void BuildTemplate();
  BOOL OnInitDialog();
  void OnPaint();
  void OnCommand(WORD id);

  HWND window_ = nullptr;
  OptionSubPage* page_ = nullptr;
  short width_ = 363, height_ = 283;
  std::u16string okText_;
  std::u16string cancelText_;
  WTL::CMemDlgTemplate template_;
};

// A classic page as the adapter drives it: its title and controls in the page's template, its
// commands and notifications, its initialisation, closing check and saving.
class ClassicOptionPage {
 public:
  virtual ~ClassicOptionPage() = default;
  virtual std::u16string Title() = 0;
  virtual void AddControls(WTL::CMemDlgTemplate& page) = 0;
  virtual bool Initialize(HWND page) = 0;
  // True when the page handled it; `result` is then the message's answer.
  virtual bool Command(WORD code, WORD id, HWND control, LRESULT* result) = 0;
  virtual bool Notify(const NMHDR& header, LRESULT* result) = 0;
  virtual bool CanClose() { return true; }
  virtual bool Save() = 0;
  // The page's height in dialog units (its width is 289).
  virtual short Height() const { return 184; }
};

// The adapter: a modeless child dialog of 289 x 184 units holding the classic page's controls.
std::unique_ptr<OptionSubPage, void (*)(OptionSubPage*)> MakeSubOptionPage(std::unique_ptr<ClassicOptionPage> page);

// The keyboard shortcut page ("キーボード"): key chords bound to the registered actions, saved
// through InputHandler.
std::unique_ptr<ClassicOptionPage> MakeKeyBindPage();

// The mouse gesture page ("マウスジェスチャ"): stroke sequences bound to the actions and the
// recognition tolerance, saved through InputHandler and PropertyService.
std::unique_ptr<ClassicOptionPage> MakeMouseGesturePage();

// The search-engine editor: the engine with the identifier (a new one when empty) edited into the
// option dialog's pending values; after OK `result` holds the JSON text of the stored engine.
class OptionValueStore;
std::unique_ptr<ClassicOptionPage> MakeSearchEnginePage(OptionValueStore& store, std::u16string guid,
                                                        std::u16string* result);

// Runs the sub-dialog with the page over the active window: true when it ended with OK. An
// empty OK text keeps "適用".
bool RunClassicOptionPage(std::unique_ptr<ClassicOptionPage> page, const std::u16string& okText = u"");
