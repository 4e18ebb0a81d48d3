// The folders of DirectoryService that the graphics services read, and the joining of names to
// them. UI thread.
#pragma once

#include <string>

enum class FolderLookup {
  kNoDirectoryService,  // the service cannot be had
  kUnknownFolder,       // the service does not know the key
  kFound,
};

FolderLookup LookUpFolder(const char16_t* key, std::u16string* path);

// `folder` with `component` appended by the platform's path join, canonicalised; empty when
// the result would not fit a path buffer.
std::u16string AppendToFolder(const std::u16string& folder, const std::u16string& component);

// `component` joined to `folder` as AppendToFolder does, but empty when the result is neither the
// folder nor inside it: names taken from addresses must not reach files elsewhere through "..".
std::u16string JoinPathInside(const std::u16string& folder, const std::u16string& component);

// `path`, a path inside `folder`, with each name below the folder spelt as it is on disk where
// it differs only in case; empty when no such file is there. Skins are made on file systems
// that ignore case, and their names are composed from settings spelt otherwise ("gray").
std::u16string FindPathIgnoringCase(const std::u16string& folder, const std::u16string& path);
