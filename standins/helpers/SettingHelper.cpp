// The stand-in for the maker's setting helper, "OmbrixSettingHelper.exe":
//   OmbrixSettingHelper.exe /OPERATION /ATOM=Key=atom,Key=atom,...
// The values come as global atoms, which the helper owns and deletes once it has read them.
// "/IsDefaultBrowser" answers from its state file under the platform root ("default-browser",
// holding the programmatic id of the default browser, which tests write): it signals the
// result event when that is the caller's ProgID, then the notification event. "/MajorUpdate"
// records what a registration would write: the Key=value lines in "MajorUpdate.txt" beside the
// state file. Exit status 0 when the operation ran, 2 for a command line it cannot use.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr int kExitBadCommandLine = 2;

struct AtomValue {
  std::string key;
  ATOM atom;
  std::u16string value;
};

// "Key=number," pairs; an entry that is not one is left out.
std::vector<AtomValue> ReadAtoms(const std::string& list) {
  std::vector<AtomValue> values;
  std::stringstream entries(list);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    char* end = nullptr;
    const unsigned long number = std::strtoul(entry.c_str() + equals + 1, &end, 10);
    if (*end != '\0' || number == 0 || number > 0xFFFF) continue;
    AtomValue value{entry.substr(0, equals), static_cast<ATOM>(number), {}};
    WCHAR name[256] = {};
    const UINT length = GlobalGetAtomNameW(value.atom, name, 256);
    value.value.assign(name, length);
    values.push_back(std::move(value));
  }
  return values;
}

std::u16string ValueOf(const std::vector<AtomValue>& values, const char* key) {
  for (const AtomValue& value : values)
    if (value.key == key) return value.value;
  return {};
}

std::string StateFolder() { return tw::PlatformFolder("OmbrixSettingHelper"); }

void Signal(const std::u16string& name) {
  if (name.empty()) return;
  if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str())) {
    SetEvent(event);
    CloseHandle(event);
  }
}

void IsDefaultBrowser(const std::vector<AtomValue>& values) {
  std::ifstream state(StateFolder() + "/default-browser");
  std::string progId;
  std::getline(state, progId);
  if (!progId.empty() && tw::Utf8ToUtf16(progId) == ValueOf(values, "ProgID")) Signal(ValueOf(values, "ResultEventID"));
  Signal(ValueOf(values, "NotifyEventID"));
}

void MajorUpdate(const std::vector<AtomValue>& values) {
  std::string lines;
  for (const AtomValue& value : values) lines += value.key + "=" + tw::Utf16ToUtf8(value.value) + "\n";
  tw::ReplaceFileContents(tw::Utf8ToUtf16(StateFolder() + "/MajorUpdate.txt").c_str(), lines);
}

}  // namespace

int main(int argc, char** argv) {
  std::string operation, atoms;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("/ATOM=", 0) == 0)
      atoms = arg.substr(6);
    else if (arg.size() > 1 && arg[0] == '/' && operation.empty())
      operation = arg.substr(1);
  }
  const std::vector<AtomValue> values = ReadAtoms(atoms);
  int status = 0;
  if (operation == "IsDefaultBrowser") {
    IsDefaultBrowser(values);
  } else if (operation == "MajorUpdate") {
    MajorUpdate(values);
  } else {
    std::fprintf(stderr, "OmbrixSettingHelper: unknown operation \"%s\"\n", operation.c_str());
    status = kExitBadCommandLine;
  }
  // The caller left the atoms to this program once it started.
  for (const AtomValue& value : values) GlobalDeleteAtom(value.atom);
  return status;
}
