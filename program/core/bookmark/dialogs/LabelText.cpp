/*
 * Keeps a comma-separated label text and the picked rows of a label list in step through one
 * vector of names. A text is parsed into names, the difference between two selections edits them,
 * and they are joined into a text again; in the other direction names are looked up as rows. Row
 * numbers handed in by a caller pass IsLabelRow before their text is read, so headers and numbers
 * out of range drop out.
 */
#include "LabelText.h"

#include <algorithm>

namespace bookmark_dialogs {

namespace {

bool Contains(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

void AddOnce(std::vector<std::u16string>& names, const std::u16string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

bool IsLabelRow(const std::vector<LabelRow>& rows, int index) {
  return index >= 0 && std::size_t(index) < rows.size() && !rows[std::size_t(index)].header;
}

}  // namespace

std::vector<std::u16string> ParseLabelText(const std::u16string& text, const std::u16string& placeholder) {
  std::vector<std::u16string> names;
  if (text.empty() || text == placeholder) return names;
  std::size_t start = 0;
  // For "a,,b" the pieces are 0-1, 2-2 and 3-4: the empty middle one fails comma > start, and
  // start then becomes 5, past the size of 4, which ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(u',', start), text.size());
    if (comma > start) names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

std::u16string JoinLabelNames(const std::vector<std::u16string>& names) {
  std::u16string text;
  for (const std::u16string& name : names) text += (text.empty() ? u"" : u",") + name;
  return text;
}

void ApplySelectionChange(const std::vector<LabelRow>& rows, const std::vector<int>& before, const std::vector<int>& after,
                          std::vector<std::u16string>& names) {
  // Names that belong to no changed row, such as ones typed by hand, stay where they are.
  for (int row : after)
    if (!Contains(before, row) && IsLabelRow(rows, row)) AddOnce(names, rows[std::size_t(row)].text);
  for (int row : before)
    if (!Contains(after, row) && IsLabelRow(rows, row)) std::erase(names, rows[std::size_t(row)].text);
}

std::vector<int> RowsNamed(const std::vector<LabelRow>& rows, const std::vector<std::u16string>& names) {
  std::vector<int> selected;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (std::find(names.begin(), names.end(), rows[i].text) != names.end()) selected.push_back(int(i));
  return selected;
}

std::vector<std::u16string> LabelsToAttach(const std::vector<std::u16string>& textNames, const std::vector<LabelRow>& rows,
                                           const std::vector<int>& selection) {
  std::vector<std::u16string> names;
  // The text's names go in first, so they keep their typed order and a selected row adds just what
  // the text lacks.
  for (const std::u16string& name : textNames) AddOnce(names, name);
  for (int row : selection)
    if (IsLabelRow(rows, row)) AddOnce(names, rows[std::size_t(row)].text);
  return names;
}

}  // namespace bookmark_dialogs
