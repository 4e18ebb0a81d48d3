// The bookmark settings dialog and its individual settings dialog. The first edits the name,
// address and comment of one item given as the store's JSON text of it, and gives the changed
// JSON text back after OK; the second edits the item's per-item settings text ("individual":
// JavaScript, plug-ins, images, automatic refresh, tab protection, folder colour). Each object
// serves one modal run on the UI thread and owns nothing beyond its texts.
#pragma once

#include <map>
#include <string>

#include "platform/user.h"

namespace bookmark_dialogs {

using IndividualSettings = std::map<std::u16string, std::u16string>;

// "key:value" pairs in key order joined by ","; pairs with an empty value are left out.
std::u16string BuildIndividualText(const IndividualSettings& settings);

class IndividualSettingsDialog {
 public:
  static constexpr int kJavaScript = 1001, kPlugin = 1002, kImage = 1003, kEnabled = 1004;
  static constexpr int kRefresh = 1005, kTabProtect = 1006, kFolderColor = 1007;

  IndividualSettingsDialog(bool enabled, const std::u16string& text, bool isFolder);
  INT_PTR DoModal(HWND owner);
  bool Enabled() const { return enabled_; }
  const IndividualSettings& Settings() const { return settings_; }

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void EnableControls();
  void ReadChecks();
  void WriteSettings();

  HWND window_ = nullptr;
  bool enabled_, isFolder_;
  bool javaScript_ = true, plugin_ = true, image_ = true;
  IndividualSettings settings_;
};

class BookmarkPropertyExDialog {
 public:
  static constexpr int kName = 1003, kAddress = 1004, kComment = 1005, kIndividual = 1006;

  explicit BookmarkPropertyExDialog(const std::u16string& propertyJson);
  INT_PTR DoModal(HWND owner);
  // The input JSON with the edited name, address, comment and settings; empty when the input
  // did not parse.
  std::u16string ResultJson() const;

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  std::u16string json_, type_, name_, uri_, comment_, individual_;
  bool individualEnabled_ = false;
  bool permanent_ = false;
};

}  // namespace bookmark_dialogs
