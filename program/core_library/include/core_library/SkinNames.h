// The names of the skin style and language folder the user chose, read from the profile's
// settings files that DirectoryService names ("file.prefs.ini", "file.user.ini"). Each read
// looks again, so a change of setting is seen at once; any thread.
#pragma once

#include <string>

// [General] Style of the preferences file; "default" when it is missing or empty.
std::u16string ReadSkinStyleName();
// [General] Language of the user settings file when not empty, else of the preferences file;
// "(auto)" (the default, in any case) becomes the folder of the user's language (or the
// system's when the user has none): "japanese", "simplified_chinese" or "english".
std::u16string ReadLanguageName();
