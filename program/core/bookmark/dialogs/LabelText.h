// The label text of the edit bookmark popup ("a,b,c") and its two-way link with the rows of the
// label list: which names a text holds, what a change of the list's selection does to the text,
// which rows a typed text selects, and the names OK attaches. Plain values; no state.
#pragma once

#include <string>
#include <vector>

namespace bookmark_dialogs {

struct LabelRow {
  bool header = false;       // a group's name or "no group": never a label
  std::u16string text;       // the group's or the label's name
  long long color = 0;       // a label's colour index; 0 for headers
};

// The names of the text in text order: split at ",", empty pieces dropped, nothing trimmed. An
// empty text or the placeholder holds none.
std::vector<std::u16string> ParseLabelText(const std::u16string& text, const std::u16string& placeholder);
std::u16string JoinLabelNames(const std::vector<std::u16string>& names);
// Adds the names of label rows newly selected (once each) and removes every occurrence of the
// names of label rows no longer selected.
void ApplySelectionChange(const std::vector<LabelRow>& rows, const std::vector<int>& before, const std::vector<int>& after,
                          std::vector<std::u16string>& names);
// The rows, headers included, whose text is one of the names.
std::vector<int> RowsNamed(const std::vector<LabelRow>& rows, const std::vector<std::u16string>& names);
// The names to attach on OK, each once: those of the text, then those of the selected label rows.
std::vector<std::u16string> LabelsToAttach(const std::vector<std::u16string>& textNames, const std::vector<LabelRow>& rows,
                                           const std::vector<int>& selection);

}  // namespace bookmark_dialogs
