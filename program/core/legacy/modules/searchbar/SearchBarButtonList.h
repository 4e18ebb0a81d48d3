// SearchBarButtonList: the search bar's buttons in display order, each a command with the name,
// icon, request or shortcut of the engine it runs. Rebuilt from the bar's engine list when the
// bar's window is asked for; on a first start without engines, from the style's defaults file
// or three default engines. UI thread; owned by the module.
#pragma once

#include <optional>
#include <string>
#include <vector>

class SearchBarEngineList;

struct SearchBarButton {
  std::u16string icon;
  std::u16string command;
  std::u16string name;
  std::u16string request;
  std::u16string shortcut;
};

class SearchBarButtonList {
 public:
  int GetCount() const { return int(buttons_.size()); }
  std::optional<std::u16string> GetCommand(int index) const;
  // Before the entry at the index, or at the end for the count; false for any other index and
  // for a command that names no built-in button and no engine of the legacy list.
  bool Insert(int index, const std::u16string& command);
  bool Remove(int index);
  const std::vector<SearchBarButton>& Buttons() const { return buttons_; }

  void Rebuild(SearchBarEngineList& engines);
  void LoadDefaults();

 private:
  std::vector<SearchBarButton> buttons_;
};

// The button of a command, resolved as Insert resolves it; nullopt when it names nothing.
std::optional<SearchBarButton> ButtonOfCommand(const std::u16string& command);
