// The Internet Explorer components' personal data that the Trident engine clears: cookies,
// history and temporary files, all kept in the user's WinINet URL cache and history store
// outside the browser's profile. One object per kind answers YIPluginInfo (its id, its name in
// the user's language, Clear); the module clears them on "TridentEngine.RemoveBrowsingData" and,
// as the user chose, at "Client.Finalize". UI thread; clearing is synchronous.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "ombrixlib/YIPluginKinds.h"

enum class IePersonalDataKind { kCookies = 0, kHistory = 1, kTemporaryFiles = 2 };

// The kind's object, with one reference for the caller; null for another number.
ComPtr<YIPluginInfo> MakeIePersonalData(int kind);

// "TridentEngine.RemoveBrowsingData": cookies, history and temporary files as the event's
// "cookie", "history" and "cache" ask, in that order. E_INVALIDARG without parameters.
HRESULT OnRemoveBrowsingData(YzIEvent* event);
// "Client.Finalize": at "timing" "before", each kind whose client.PersonalInfoSetting- property
// is "true".
HRESULT OnFinalizeClearing(YzIEvent* event);
