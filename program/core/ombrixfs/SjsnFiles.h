// The ".sjsn" files of an OmbrixFS profile: a bookmark's item file (its properties as one JSON
// object, the flat form as written, or the nested form keyed by the bookmark's id) and the two
// tree files of label groups and folders. They are written as plain ASCII with "\u" escapes;
// read bytes are taken as UTF-8 when they are valid UTF-8 (another program may write raw
// UTF-8) and one byte per character otherwise. No state; the caller's thread.
#pragma once

#include <string>
#include <string_view>

#include "QuorwynBookmarkTree.h"
#include "core_library/WideJsonValue.h"

namespace ombrixfs {

inline constexpr char16_t kSjsnExtension[] = u".sjsn";

// Adds the members of the item file's flat form to the object.
void ExportProperties(const bookmark::BookmarkTreeItem& item, WideJsonObject& object);
// Creates or replaces "<id>.sjsn" in the folder with the item's flat form; false when the file
// could not be written.
bool WriteSjsnItemFile(const std::u16string& folder, const bookmark::BookmarkTreeItem& item);
// Applies "<id>.sjsn" of the folder to the item, in the nested form when the file holds an
// object under the id, else in the flat form; a missing or malformed file changes nothing.
void ReadSjsnItemFile(const std::u16string& folder, const std::u16string& id, bookmark::BookmarkTreeItem& item);
void ApplySjsnItemProperties(const WideJsonObject& object, bookmark::BookmarkTreeItem& item);
void ApplyNestedSjsnItemProperties(const WideJsonObject& object, bookmark::BookmarkTreeItem& item);

// The JSON value of a file's bytes (null when they do not parse).
WideJsonValue ParseSjsnBytes(std::string_view bytes);
// The file's object; empty when the file is missing or holds no object.
WideJsonObject ReadSjsnTreeFile(const std::u16string& path);
bool WriteSjsnTreeFile(const std::u16string& path, const WideJsonObject& object);

// A non-empty text is stored; an empty one only blanks an existing property.
void SetOptionalTextProperty(bookmark::BookmarkTreeItem& item, const std::u16string& key, const std::u16string& text);

}  // namespace ombrixfs
