#include "ombrixlib/YColorManager.h"

YColorManager::YColorManager() : m_colors{} {}
void YColorManager::Initialize() {}
void YColorManager::Finalize() {}
void YColorManager::OnSysColorChange() {}
void YColorManager::OnThemeChanged() {}
bool YColorManager::GetThemeColor() { return false; }
COLORREF YColorManager::GetColor(int, int) { return 0; }

YColorManager2::YColorManager2() : m_groups{} {}
YColorManager2::~YColorManager2() = default;
void YColorManager2::Initialize() {}
void YColorManager2::Finalize() {}
void YColorManager2::LoadSysColors() {}
void YColorManager2::OnSkinChanged() {}
void YColorManager2::OnSysColorChange() {}
void YColorManager2::OnThemeChanged() {}
void YColorManager2::ResetColors() {}
void YColorManager2::SetSkinColor(int, COLORREF) {}
HWND YColorManager2::GetMenuWindowHandle() { return nullptr; }
COLORREF YColorManager2::GetColor(int, int, HWND, const WCHAR*, int) { return 0; }

YColorManager3::YColorManager3() : m_state(0) {}
YColorManager3::~YColorManager3() = default;
void YColorManager3::Initialize() {}
void YColorManager3::Finalize() {}
void YColorManager3::LoadSysColors() {}
void YColorManager3::LoadThemeColors() {}
void YColorManager3::OnSkinChanged() {}
void YColorManager3::OnSysColorChange() {}
void YColorManager3::OnThemeChanged() {}
void YColorManager3::ResetColors() {}
void YColorManager3::SetSkinColor(int, COLORREF) {}
COLORREF YColorManager3::GetColor(int, int, HWND, const WCHAR*, int) { return 0; }
int YColorManager3::GetColorType(int) { return 0; }
COLORREF YColorManager3::GetSysColor(int) { return 0; }
