// What the host leaves for the client before it starts: the start-up items and the record of a
// start that did not finish. Main thread, between the core's InitServices and the client's
// Initialize (ClearFailedStartMarker after Finalize).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"

// The service of that contract from the service core, as T; empty when it is missing.
template <class T>
ComPtr<T> GetService(YzIServiceCore* core, const char* name) {
  UnknownPtr service;
  if (FAILED(core->GetService(MakeContract(name).c_str(), core, service.Put()))) return {};
  return service.As<T>();
}

// The start-up items under "client.startup.params" in GlobalStorageService's dictionary.
void StoreStartupParams(YzIServiceCore* core, const std::vector<std::u16string>& params);

// The file in the profile folder that says a start is under way.
inline constexpr char16_t kFailedStartMarker[] = u"startup.failed-lasttime";
// Marks this start as under way in the profile folder (made when missing) and hands the client
// what the previous start left: "startup.failed-lasttime" and "startup.failed-lasttime-count"
// in PropertyService's defaults layer. Answers what the marker held before, if there was one.
std::optional<std::string> MarkStartUnderWay(YzIServiceCore* core, const std::u16string& profile);
// Puts the marker back as it was before this start: for a start abandoned before it began, which
// must leave the profile as the start found it.
void RestoreFailedStartMarker(const std::u16string& profile, const std::optional<std::string>& previous);
// Removes the mark once the client has finished.
void ClearFailedStartMarker(const std::u16string& profile);
