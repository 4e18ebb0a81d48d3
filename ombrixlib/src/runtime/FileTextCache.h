// The file text cache: the decoded UTF-16 text of the INI and XML files the library reads, keyed
// by path and checked against the file's modification time, kept between runs in
// "file_cache_unicode.dat" in the shared-memory folder. One object per process, made by the
// first profile or XML document and kept until the platform root is reset (which only tests
// do). The host decides whether it is used; once it says no, the cache is off for the rest of
// the process and its file is gone. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ombrixlib {

class FileTextCache {
 public:
  // Creates and loads the cache on the first call.
  static FileTextCache& Instance();

  // The text of the file at `path`: from the cache when the host allows it and the entry is
  // current, else from `readFile`, whose text is then cached. False when neither gives one.
  bool Read(const std::u16string& path, bool ignoreCache,
            const std::function<bool(const std::u16string&, std::u16string&)>& readFile, std::u16string& text);
  void Save();
  void SwitchOff();

  // Exposed for the reader's rules and for tests of the file format.
  const std::u16string* Find(const std::u16string& path) const;
  void Put(const std::u16string& path, const std::u16string& text);
  const std::u16string& FilePath() const { return filePath_; }

 private:
  struct Entry {
    std::u16string path;
    long long modified;
    std::u16string text;
  };

  FileTextCache();
  void Load();
  const Entry* FindEntry(const std::u16string& path) const;

  std::vector<Entry> entries_;
  std::u16string filePath_;
  bool loaded_ = false;
  bool changed_ = false;
  bool off_ = false;
};

}  // namespace ombrixlib
