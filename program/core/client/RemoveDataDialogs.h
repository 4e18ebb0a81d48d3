// The two dialogs that remove user data, built from in-memory templates and run modally on the
// UI thread, one object per showing: the check-list dialog of the remove-browsing-data command,
// and the dialog that deletes the user's account at the account service through the bookmark
// store. Also the command itself, which fills the check list and fires the deletions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/atl/dialog.h"
#include "platform/user.h"

namespace client {

// Centres the window over its parent, or over the work area without one, keeping its size.
void CentreOverParent(HWND window);

// A title, a label and a column of check boxes over OK and Cancel. The template is built on the
// first DoModal; the settings below replace their defaults before that.
class RemoveBrowsingHistoryDialog {
 public:
  RemoveBrowsingHistoryDialog();

  void SetTitle(std::u16string title) { title_ = std::move(title); }
  void SetLabel(std::u16string label) { label_ = std::move(label); }
  void AddCheckItem(std::u16string text, bool checked);
  void SetOkText(std::u16string text) { okText_ = std::move(text); }
  void SetCancelText(std::u16string text) { cancelText_ = std::move(text); }
  // (-1, -1) centres the dialog over its owner; any other point places its top-left corner.
  void SetPlacement(POINT point) { placement_ = point; }
  void SetRect(short x, short y, short cx, short cy) { rect_ = {x, y, cx, cy}; }
  void SetStyle(DWORD style, DWORD exStyle) { style_ = style, exStyle_ = exStyle; }
  void SetFont(std::u16string face, WORD size, WORD weight, BYTE italic, BYTE charset);

  // IDOK or IDCANCEL, -1 when the dialog cannot be made.
  INT_PTR DoModal(HWND owner);
  // One state per item, in the order added; Cancel writes the boxes back too.
  std::vector<bool> GetCheckStates() const { return checks_; }

 private:
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void ReadBack();

  HWND window_ = nullptr;
  std::u16string title_, label_, okText_, cancelText_;
  std::vector<std::u16string> items_;
  std::vector<bool> checks_;
  POINT placement_{-1, -1};
  struct {
    short x, y, cx, cy;
  } rect_{0, 0, 187, 119};
  DWORD style_, exStyle_ = 0;
  std::u16string fontFace_ = u"Segoe UI";
  WORD fontSize_ = 9, fontWeight_ = FW_NORMAL;
  BYTE italic_ = FALSE, charset_ = DEFAULT_CHARSET;
  WTL::CMemDlgTemplate template_;
};

// What the account dialog and the about report need of the bookmark store, so that both can be
// run against a store other than the plug-in.
class AccountStore {
 public:
  virtual ~AccountStore() = default;
  // S_OK when the account service deleted the account; E_FAIL leaves the answer as "lasterror".
  virtual HRESULT RemoveAccount(const std::u16string& user, const std::u16string& password) = 0;
  // "statuslist", "lasterror"; a failure for an unknown key.
  virtual HRESULT GetStatus(const char16_t* key, std::u16string& text) = 0;
  // The bookmark tree's revision counter; a failure before the tree exists.
  virtual HRESULT GetRevision(unsigned long long& revision) = 0;
};

// The bookmark store of the running client, or none when its plug-in is missing.
std::unique_ptr<AccountStore> FindAccountStore();

// Deletes the signed-in account after asking for its password. IDOK once the account is gone,
// IDCANCEL otherwise; -1 when the dialog cannot be made.
class RemoveOnlineAccountDialog {
 public:
  explicit RemoveOnlineAccountDialog(std::unique_ptr<AccountStore> store = FindAccountStore());
  ~RemoveOnlineAccountDialog();
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnInitDialog();
  void OnDelete();
  void EnableControls(bool enable);
  INT_PTR ControlColour(HDC dc);

  std::unique_ptr<AccountStore> store_;
  HWND window_ = nullptr;
  bool busy_ = false;
  HFONT font_ = nullptr;
  HBRUSH brush_ = nullptr;
  HCURSOR wait_ = nullptr;
};

// The remove-browsing-data command: the check list of the seven kinds of data, preset from the
// user's settings; after OK the deletion events and the settings. Nothing without the property
// and event services.
HRESULT RunRemoveBrowsingDataCommand();

}  // namespace client
