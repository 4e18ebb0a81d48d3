/*
 * Forwards colour calls to the skin manager, which SkinColors looks up again for each call, so the
 * module keeps no state that could go stale. A failed lookup turns the void methods into no-ops
 * and gives the others a zero, null or false answer.
 */
#include "modules/colormanager/ColorManagerModule.h"

#include "ombrixlib/YyxMemory.h"

namespace {

constexpr IID kSkinManagerModuleId = tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0");

// The skin manager's colour interface for one call; null when it cannot be reached.
ComPtr<YISkinColors> SkinColors() {
  YIClient* client = YyxGetClient();
  void* module = nullptr;
  if (!client || !client->GetModuleInterface(kSkinManagerModuleId, &module) || !module) return {};
  // Adopt takes over the reference the host handed out and drops it on return; colors holds its
  // own. If QueryInterface fails, colors stays empty, so callers need one null test for every
  // failure.
  UnknownPtr skin = UnknownPtr::Adopt(static_cast<IUnknown*>(module));
  ComPtr<YISkinColors> colors;
  skin->QueryInterface(__uuidof(YISkinColors), colors.PutVoid());
  return colors;
}

}  // namespace

ColorManagerModule::ColorManagerModule()
    : LegacyModule(u"{6C3DEE9F-03DB-4672-81B3-CB929D80F6B9}") {}

int ColorManagerModule::GetColorSource(int colorId) {
  auto colors = SkinColors();
  return colors ? colors->GetColorSource(colorId) : 0;
}

COLORREF ColorManagerModule::GetColor(int colorId) {
  auto colors = SkinColors();
  // The fallback 0 is also the COLORREF for black, so a caller cannot tell the two apart.
  return colors ? colors->GetColor(colorId) : 0;
}

void ColorManagerModule::RefreshSystemColors() {
  if (auto colors = SkinColors()) colors->RefreshSystemColors();
}

void ColorManagerModule::RefreshThemeColors() {
  if (auto colors = SkinColors()) colors->RefreshThemeColors();
}

void ColorManagerModule::ResolveColors() {
  if (auto colors = SkinColors()) colors->ResolveColors();
}

void ColorManagerModule::SetThemeWindow(HWND window) {
  if (auto colors = SkinColors()) colors->SetThemeWindow(window);
}

HWND ColorManagerModule::GetThemeWindow() {
  auto colors = SkinColors();
  return colors ? colors->GetThemeWindow() : nullptr;
}

bool ColorManagerModule::IsThemeActive() {
  auto colors = SkinColors();
  return colors && colors->IsThemeActive();
}
