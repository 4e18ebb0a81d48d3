// Answers how the library's run-time bound system functions behave with the libraries that
// stand beside it, one "name=value" line each (results and last errors in hexadecimal).
//   probe d2d             Direct2D and DirectWrite
//   probe props <file>    the property system on the file (and on a missing one beside it)
#include <cstdio>
#include <cstring>
#include <string>

#include "ombrixlib/YDWManager.h"
#include "ombrixlib/YPropertyStoreManager.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace {

void Print(const char* name, unsigned long value) { std::printf("%s=%lx\n", name, value); }
void Print(const char* name, const std::u16string& value) {
  std::printf("%s=%s\n", name, tw::Utf16ToUtf8(value).c_str());
}

void Call(const char* name, HRESULT hr) {
  Print(name, static_cast<unsigned long>(static_cast<DWORD>(hr)));
  Print((std::string(name) + "-error").c_str(), static_cast<unsigned long>(GetLastError()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "d2d") == 0) {
    void* factory = nullptr;
    SetLastError(0);
    Call("d2d-create", YD2DManager::D2D1CreateFactory(0, IID_IUnknown, nullptr, &factory));
    IUnknown* writeFactory = nullptr;
    SetLastError(0);
    Call("dwrite-create", YD2DManager::DWriteCreateFactory(0, IID_IUnknown, &writeFactory));
    D2D1_MATRIX_3X2_F matrix{1, 0, 0, 1, 0, 0};
    Print("invertible", static_cast<unsigned long>(YD2DManager::D2D1IsMatrixInvertible(&matrix)));
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "props") == 0) {
    const PROPERTYKEY title{GUID{}, 2};
    YPropertyStoreManager manager;
    const std::u16string file = tw::Utf8ToUtf16(argv[2]);
    PROPERTYKEY key{};
    SetLastError(0);
    Call("key", manager.GetPropertyKeyFromName(u"System.Title", &key));
    SetLastError(0);
    Call("set", manager.SetPropertyValue(file.c_str(), title, u"Holiday"));
    Print("same", static_cast<unsigned long>(manager.IsPropertyValue(file.c_str(), title, u"Holiday")));
    Print("other", static_cast<unsigned long>(manager.IsPropertyValue(file.c_str(), title, u"Holiday!")));
    Print("missing", static_cast<unsigned long>(manager.IsPropertyValue((file + u".gone").c_str(), title, u"")));
    Call("set-missing", manager.SetPropertyValue((file + u".gone").c_str(), title, u"x"));
    // The path reaches the shell with its variables expanded.
    const size_t slash = file.rfind(u'/');
    SetEnvironmentVariableW(u"PROBE_FOLDER", file.substr(0, slash).c_str());
    IPropertyStore* store = nullptr;
    Call("store", manager.GetPropertyStore((u"%PROBE_FOLDER%" + file.substr(slash)).c_str(), GPS_DEFAULT, &store));
    if (store) store->Release();
    if (HMODULE shell = LoadLibraryW(u"shell32.dll")) {
      auto lastPath = tw::ProcAddressAs<const char16_t*()>(shell, "FakeShellLastPath");
      if (lastPath) Print("store-path", lastPath());
    }
    return 0;
  }
  return 2;
}
