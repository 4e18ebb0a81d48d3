#include "HostStartup.h"

#include <cstdlib>

#include "core_library/YzIValueObjects.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/utf16.h"

// A string array made by the core's FactoryService, so that its readers get the core's own kind.
void StoreStartupParams(YzIServiceCore* core, const std::vector<std::u16string>& params) {
  auto storage = GetService<YzIGlobalStorageService>(core, "GlobalStorageService");
  auto factory = GetService<YzIFactoryService>(core, "FactoryService");
  ComPtr<YzIDictionary> dictionary;
  if (!storage || !factory || FAILED(storage->GetStorage(dictionary.Put())) || !dictionary) return;
  UnknownPtr made;
  if (FAILED(factory->CreateInstance(tw::Utf8ToUtf16(MakeContract("yzistringarray")).c_str(), made.Put()))) return;
  ComPtr<YzIStringArray> array = made.As<YzIStringArray>();
  if (!array) return;
  for (const std::u16string& param : params) array->Add(param.c_str());
  dictionary->SetValue(u"client.startup.params", array.Get());
}

// One found at start-up tells that the previous start did not finish; it holds how many in a
// row did not.
std::optional<std::string> MarkStartUnderWay(YzIServiceCore* core, const std::u16string& profile) {
  WCHAR marker[MAX_PATH] = {};
  if (!PathCombineW(marker, profile.c_str(), kFailedStartMarker)) return std::nullopt;
  std::string previous;
  const bool failed = tw::ReadWholeFile(marker, previous);
  unsigned long count = 0;
  if (failed) {
    // A marker whose count cannot be read still says that a start did not finish.
    char* end = nullptr;
    const unsigned long stored = std::strtoul(previous.c_str(), &end, 10);
    count = (end != previous.c_str() && stored < 0xFFFFFFFFul ? stored : 0) + 1;
  }
  if (auto properties = GetService<YzIPropertyService>(core, "PropertyService")) {
    properties->SetValue2(u"startup.failed-lasttime", failed ? u"true" : u"false");
    properties->SetValue2(u"startup.failed-lasttime-count", tw::WideFormat(u"%lu", count).c_str());
  }
  SHCreateDirectoryExW(nullptr, profile.c_str(), nullptr);
  tw::ReplaceFileContents(marker, std::to_string(count), tw::ReplacedFileAccess::OwnerOnly);
  return failed ? std::optional<std::string>(previous) : std::nullopt;
}

void RestoreFailedStartMarker(const std::u16string& profile, const std::optional<std::string>& previous) {
  WCHAR marker[MAX_PATH] = {};
  if (!PathCombineW(marker, profile.c_str(), kFailedStartMarker)) return;
  if (previous)
    tw::ReplaceFileContents(marker, *previous, tw::ReplacedFileAccess::OwnerOnly);
  else
    DeleteFileW(marker);
}

void ClearFailedStartMarker(const std::u16string& profile) {
  WCHAR marker[MAX_PATH] = {};
  if (PathCombineW(marker, profile.c_str(), kFailedStartMarker)) DeleteFileW(marker);
}
