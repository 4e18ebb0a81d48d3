#include "TabSessionJson.h"

#include <algorithm>

#include "core_library/ValueConversions.h"
#include "core_library/WideJsonValue.h"

namespace tab {

std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

void SessionJsonText::NewLine(int depth) {
  out_.push_back(u'\n');
  out_.append(static_cast<std::size_t>(depth), u'\t');
}

void SessionJsonText::Quoted(std::u16string_view text) {
  // The writer's quoting takes a whole string: one reused for every text costs no block each.
  scratch_.assign(UpToNul(text));
  WideJsonValue::SerializeString(scratch_, out_);
}

void SessionJsonText::Object(std::vector<Member>& members, int depth) {
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  if (members.empty()) {
    out_.append(u"{}");
    return;
  }
  out_.push_back(u'{');
  const bool oneLine = members.size() == 1;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out_.push_back(u',');
    if (!oneLine) NewLine(depth + 1);
    Quoted(members[i].key);
    out_.push_back(u':');
    if (members[i].write) (*members[i].write)(oneLine ? depth : depth + 1);
    else Quoted(members[i].text);
  }
  if (!oneLine) NewLine(depth);
  out_.push_back(u'}');
}

void SessionJsonText::Array(const std::function<void(const std::function<int()>& next)>& each, int depth) {
  out_.push_back(u'[');
  std::size_t count = 0;
  each([&] {
    if (count++) out_.push_back(u',');
    NewLine(depth + 1);
    return depth + 1;
  });
  if (count == 0) {
    out_.push_back(u']');
    return;
  }
  NewLine(depth);
  out_.push_back(u']');
}

void SessionJsonText::Nested(YzIDictionary* record, int depth) {
  // Every line break of the writer's text is its layout's (a string's own are escaped): each
  // takes the record's depth in tabs more.
  const std::u16string text = ValueToJsonText(record);
  for (char16_t c : text) {
    out_.push_back(c);
    if (c == u'\n') out_.append(static_cast<std::size_t>(depth), u'\t');
  }
}

}  // namespace tab

namespace tab {

bool SessionJsonText::HasDuplicateTabIds() {
  // Gathered and sorted once, as the load's own check does.
  std::sort(ids_.begin(), ids_.end());
  return std::adjacent_find(ids_.begin(), ids_.end()) != ids_.end();
}

}  // namespace tab
