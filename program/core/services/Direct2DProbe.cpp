#include "Direct2DProbe.h"

#include "GraphicsFolders.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "platform/kernel.h"

namespace {

constexpr char16_t kUseDirect2D[] = u"client.GraphicsService-UseDirect2D";
constexpr char16_t kSucceededDirect2D[] = u"client.GraphicsService-SucceededDirect2D";

enum class Decision { kUnset, kYes, kNo };
Decision decision = Decision::kUnset;
bool confirmed = false;

// Only "false" turns a setting off: a missing or unknown value counts as on.
bool IsOn(YzIPropertyService* properties, const char16_t* key) { return ReadSettingFlag(properties, key, true); }

// A failed deletion counts as no marker.
bool DeleteMarker() {
  std::u16string path = GetDirect2DMarkerPath();
  return !path.empty() && DeleteFileW(path.c_str());
}

// A marker that cannot be made only leaves the next start unprotected.
void CreateMarker() {
  std::u16string path = GetDirect2DMarkerPath();
  if (path.empty()) return;
  // Durably: a crash in the drawing it guards must find it on the next start.
  tw::ReplaceFileContents(path.c_str(), {});
}

}  // namespace

std::u16string GetDirect2DMarkerPath() {
  std::u16string folder;
  if (LookUpFolder(u"user.setting.client", &folder) != FolderLookup::kFound) return {};
  return AppendToFolder(folder, u"d2d.tmp");
}

bool ShouldUseDirect2D() {
  // Without settings nothing is decided, so that a later call asks again.
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return false;
  if (decision != Decision::kUnset) return decision == Decision::kYes;
  if (DeleteMarker()) {
    properties->SetValue(kUseDirect2D, u"false");
    properties->SetValue(kSucceededDirect2D, u"false");
    decision = Decision::kNo;
    return false;
  }
  if (IsOn(properties.Get(), kSucceededDirect2D) || IsOn(properties.Get(), kUseDirect2D)) {
    decision = Decision::kYes;
    CreateMarker();
    return true;
  }
  decision = Decision::kNo;
  return false;
}

void ConfirmDirect2DWorks() {
  if (confirmed) return;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  confirmed = true;
  DeleteMarker();
  if (IsOn(properties.Get(), kUseDirect2D)) properties->SetValue(kSucceededDirect2D, u"true");
}

void ResetDirect2DProbeForTesting() {
  decision = Decision::kUnset;
  confirmed = false;
}
