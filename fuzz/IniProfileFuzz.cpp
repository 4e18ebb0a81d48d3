// OmbrixLib's YIniProfile: it reads a UTF-8 file, answers lookups, and writes the whole profile
// back. A profile read back from what it wrote must answer every lookup as before, and from the
// second write on write the same file; a value written through the profile must read back.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "ombrixlib/YIniProfile.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trimmed(std::u16string_view text) {
  text = text.substr(0, 255);  // the profile keeps names of at most 255 units
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

struct Names {
  std::set<std::u16string> sections{u""};
  std::set<std::u16string> keys;
};

// The section and key names the text holds, found as the profile's reader splits its lines.
Names NamesOf(const std::u16string& text) {
  Names names;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = std::min(text.find_first_of(u"\r\n", position), text.size());
    const std::u16string_view line(text.data() + position, end - position);
    position = end + 1;
    if (line.empty()) continue;
    if (line.front() == u'[') {
      if (line.size() >= 2 && line.back() == u']') {
        // A header whose name is blank starts no section.
        const std::u16string section = Trimmed(line.substr(1, line.size() - 2));
        if (section.empty()) continue;
        if (names.sections.size() < 48) names.sections.insert(section);
      }
      continue;
    }
    if (line.front() == u'#') continue;
    const std::u16string name = Trimmed(line.substr(0, line.find(u'=')));
    // Every key is looked up in every section: a few dozen of each cover the reader's cases
    // and keep an input's cost small.
    if (!name.empty() && names.keys.size() < 48) names.keys.insert(name);
  }
  return names;
}

std::u16string Lookup(YIniProfile& profile, const std::u16string& section, const std::u16string& key) {
  std::vector<WCHAR> buffer(1024);
  const DWORD length = profile.GetString(section.c_str(), key.c_str(), u"\x1F<absent>", buffer.data(), DWORD(buffer.size()), nullptr);
  return std::u16string(buffer.data(), length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("in.ini"), fuzz::Bytes(data, size));

  YIniProfile first;
  first.IgnoreCache();
  if (!first.Initialize(folder.WidePathOf("in.ini").c_str(), 0)) return 0;
  // The names as the profile reads them: the file's UTF-8 up to its first NUL.
  std::string bytes(fuzz::Bytes(data, size));
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  const std::u16string text = fuzz::UpToNul(tw::Utf8ToUtf16(bytes));
  const Names names = NamesOf(text);
  fuzz::Check(first.Flush(folder.WidePathOf("first.ini").c_str()), "a profile does not write");

  YIniProfile second;
  second.IgnoreCache();
  const bool reread = second.Initialize(folder.WidePathOf("first.ini").c_str(), 0);
  for (const std::u16string& section : names.sections) {
    for (const std::u16string& key : names.keys) {
      const std::u16string before = Lookup(first, section, key);
      const std::u16string after = reread ? Lookup(second, section, key) : u"\x1F<absent>";
      fuzz::Check(before == after, "a profile read back from its file answers a lookup differently");
    }
  }
  if (!reread) return 0;
  // The first write may drop what carries nothing (a key without a name, then its section's
  // header); from the second on, the file must stay as it is.
  fuzz::Check(second.Flush(folder.WidePathOf("second.ini").c_str()), "a profile read back does not write");
  YIniProfile settled;
  settled.IgnoreCache();
  if (settled.Initialize(folder.WidePathOf("second.ini").c_str(), 0)) {
    fuzz::Check(settled.Flush(folder.WidePathOf("third.ini").c_str()), "a profile read back does not write");
    fuzz::Check(fuzz::ReadFile(folder.PathOf("second.ini")) == fuzz::ReadFile(folder.PathOf("third.ini")),
                "a profile read back from its file writes another file");
  } else {
    fuzz::Check(fuzz::ReadFile(folder.PathOf("second.ini")).empty(), "a profile's file does not read back");
  }

  // A value written into each section the file names reads back after a round trip.
  bool wrote = false;
  for (const std::u16string& section : names.sections) {
    if (section.empty()) continue;
    fuzz::Check(second.WriteString(section.c_str(), u"fuzz-written", u"a \"quoted\" value", nullptr), "a write fails");
    wrote = true;
  }
  if (!wrote) return 0;
  fuzz::Check(second.Flush(folder.WidePathOf("changed.ini").c_str()), "a profile does not write after changes");
  YIniProfile changed;
  changed.IgnoreCache();
  fuzz::Check(changed.Initialize(folder.WidePathOf("changed.ini").c_str(), 0), "a changed profile does not read back");
  for (const std::u16string& section : names.sections) {
    if (section.empty()) continue;
    fuzz::Check(Lookup(changed, section, u"fuzz-written") == u"a \"quoted\" value", "a written value does not read back");
  }
  return 0;
}
