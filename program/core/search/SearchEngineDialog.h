// The engine form of the option dialog's search page ("search_engin_new", "search_engin_edit"):
// the fields of one engine, filled from the option dialog's pending values when an engine is
// given, and written back on OK: a new engine is appended, an edited one replaced where it
// stands. The option dialog's sub-dialog frame supplies the window, OK and Cancel and the modal
// loop and calls these operations. UI thread; the value store is borrowed from the frame.
#pragma once

#include <string>

#include "platform/atl/dialog.h"
#include "platform/user.h"

namespace search {

// The option dialog's values: a pending value, else the user setting "client." + name (empty
// when neither); SetValue records a pending value that the dialog applies later.
class OptionValueStore {
 public:
  virtual std::u16string GetValue(const std::u16string& name) = 0;
  virtual void SetValue(const std::u16string& name, const std::u16string& value) = 0;

 protected:
  ~OptionValueStore() = default;
};

class SearchEngineDialog {
 public:
  static constexpr WORD kNameEdit = 4181;
  static constexpr WORD kRequestEdit = 4182;
  static constexpr WORD kShortcutEdit = 4183;
  static constexpr WORD kEncodeList = 4184;
  static constexpr WORD kMethodList = 4185;

  // guid: the engine to show; empty for a new one.
  SearchEngineDialog(OptionValueStore& values, std::u16string guid);

  std::u16string Caption() const;
  // The controls, in tab order, on a child template in the frame's font.
  void BuildTemplate(WTL::CMemDlgTemplate& dialogTemplate) const;
  bool Initialize(HWND dialog);
  // Stores the engine; the JSON text of what was stored becomes the result.
  bool Ok(HWND dialog);
  bool Cancel(HWND) { return true; }
  // Commands are taken without action; notifications are left to the frame.
  bool HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  const std::u16string& Result() const { return result_; }
  bool IsBuiltIn() const { return builtIn_; }

 private:
  void LoadEngine(HWND dialog);
  // The stored item's index of the engine shown; -1 when it is new or no longer stored.
  int FindShownItem() const;

  OptionValueStore& values_;
  std::u16string guid_;
  std::u16string result_;
  bool builtIn_ = false;
};

}  // namespace search
