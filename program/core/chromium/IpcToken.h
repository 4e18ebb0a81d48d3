// The IPC token that names an engine channel: "%s-%d-%s" of the start-up mutex name, the frame
// number and the kind. Any thread.
#pragma once

#include <string>

// The token of a frame and kind, from the setting "app.mutex.startupexists" (empty when the
// setting is missing, "Tarnwick" when PropertyService itself is).
std::u16string MakeIpcToken(int frame, bool isPrivate);
// The token of a given start-up mutex name.
std::u16string FormatIpcToken(const std::u16string& mutexName, int frame, bool isPrivate);
// The frame number of a token: the text between its last two '-' read as StrToIntW reads it
// (the token ends "-%d-kind", and the mutex name in front may hold '-' of its own); 0 for a
// token with fewer than two '-'.
int GetEngineIndex(const std::u16string& token);
int GetEngineIndex(const std::string& token);
