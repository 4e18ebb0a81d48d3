#include "ombrixlib/YSiSu.h"

// The elevated setup helper is not part of this installation: no queue can be had, so callers
// take their unelevated path.
YSiSu* YSiSu::GetInstance() { return nullptr; }
void YSiSu::DeleteInstance() {}
void YSiSu::Join() {}
void YSiSu::RegisterProgIDEx(const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR*, const WCHAR*) {}
void YSiSu::UnRegisterProgIDEx(const WCHAR*, const WCHAR*, const WCHAR*) {}
