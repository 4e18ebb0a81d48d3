// Where the browser keeps its data: the user's roaming application-data folder (AppData mode),
// or the "users" folder under the program root when "Tarnwick.local" stands beside the main
// executable (local mode), with one profile per user or, when "users/All Users/" exists, one
// shared profile. The mode answers and the first local profile folder are computed once per
// process. Paths end in a separator. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

// Ids of YyxGetSpecialPath.
enum YyxSpecialPathId : UINT {
  YYX_PATH_PREFS = 7,
  YYX_PATH_TEMP = 37,
  YYX_PATH_SHARED_MEMORY = 38,
  YYX_PATH_BASE = 39,
};

YYX_API bool YyxIsAppData();
YYX_API bool YyxIsMultiAccount();
// The parent of the main executable's folder. Copies at most length - 1 characters.
YYX_API bool YyxGetProgramFolder(WCHAR* buffer, int length);
YYX_API bool YyxGetProfileFolder(const WCHAR* userName, WCHAR* buffer, int length);
YYX_API bool _YyxGetAppDataProfilePath(WCHAR* buffer, int length);
YYX_API bool _YyxGetLocalProfilePath(const WCHAR* userName, WCHAR* buffer, int length);
// A YyxAlloc path (room for 520 units) for the ids 7, 37, 38 and 39; false, the out value
// untouched, for any other id.
YYX_API bool YyxGetSpecialPath(UINT id, WCHAR** path);
// Record flags that nothing reads; the cached answers stay.
YYX_API void YyxRefreshProfileFolderCache();
YYX_API void YyxEnableLocalAccount(bool enable);
