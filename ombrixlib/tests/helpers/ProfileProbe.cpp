// Answers the library's profile-mode and routine-check questions for the folder it was copied
// to, one "name=value" line each, so that tests can place marker files beside a main executable.
#include <cstdio>
#include <cstring>
#include <string>

#include "ombrixlib/YRotineChecker.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

void Print(const char* name, const std::u16string& value) {
  std::printf("%s=%s\n", name, tw::Utf16ToUtf8(value).c_str());
}

void PrintSpecial(const char* name, UINT id) {
  WCHAR* path = nullptr;
  if (YyxGetSpecialPath(id, &path)) {
    Print(name, path);
    YyxFree(path);
  }
}

bool Exists(const YString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "rotine") == 0) {
    YString marker;
    YMisc::CreateTempLogFilePath(u"Ombrix_Log", marker);
    YCrashRotineChecker::StartCrashRotineCheck();
    YRotineChecker* first = YCrashRotineChecker::GetRotineChecker();
    YCrashRotineChecker::StartCrashRotineCheck();
    Print("same", YCrashRotineChecker::GetRotineChecker() == first ? u"1" : u"0");
    Print("marker", Exists(marker) ? u"1" : u"0");
    Print("check-running", YRotineChecker::CheckAllRotine(0, false) ? u"1" : u"0");
    YCrashRotineChecker::EndCrashRotineCheck();
    Print("marker-after", Exists(marker) ? u"1" : u"0");
    Print("check-after", YRotineChecker::CheckAllRotine(0, false) ? u"1" : u"0");
    return 0;
  }
  Print("appdata", YyxIsAppData() ? u"1" : u"0");
  Print("multi", YyxIsMultiAccount() ? u"1" : u"0");
  WCHAR buffer[520];
  YyxGetProgramFolder(buffer, 520);
  Print("program", buffer);
  YyxGetProfileFolder(u"alice", buffer, 520);
  Print("profile-alice", buffer);
  YyxGetProfileFolder(u"bob", buffer, 520);
  Print("profile-bob", buffer);
  PrintSpecial("base", YYX_PATH_BASE);
  PrintSpecial("prefs", YYX_PATH_PREFS);
  PrintSpecial("temp", YYX_PATH_TEMP);
  return 0;
}
