#include "EngineDownloads.h"

#include <vector>

#include "ChromiumEngine.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/kernel.h"

namespace {

// The file's bytes, when it is a file no larger than the bound; nothing otherwise, with
// `tooLarge` telling a file over the bound from one that could not be read.
std::optional<std::vector<char>> ReadBounded(const std::u16string& path, std::int64_t maxBytes, bool& tooLarge) {
  tooLarge = false;
  if (path.empty()) return std::nullopt;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  std::optional<std::vector<char>> bytes;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
    tooLarge = (maxBytes > 0 && size.QuadPart > maxBytes) || size.QuadPart >= (std::int64_t{1} << 31);
    std::vector<char> read(tooLarge ? 0 : static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!tooLarge && (read.empty() || (ReadFile(file, read.data(), DWORD(read.size()), &got, nullptr) && got == read.size())))
      bytes = std::move(read);
  }
  CloseHandle(file);
  return bytes;
}

// The outcome word the listener reads: empty when the file's bytes are where it asked,
// "too_large" for a file over the bound, "interrupted" for any other end. The engine says
// "complete" for a file it kept, which is no failure; a listener taking any word as one
// turned every kept file into a failed download.
std::u16string OutcomeWord(const std::u16string& engineResult, bool stored, bool tooLarge) {
  if (engineResult == u"too-large" || tooLarge) return u"too_large";
  if (engineResult == u"complete" && stored) return u"";
  return u"interrupted";
}

}  // namespace

void EngineDownloads::Remember(const std::string& downloadId, Record record) {
  if (downloadId.empty()) return;
  std::lock_guard hold(lock_);
  records_[downloadId] = std::move(record);
}

std::optional<EngineDownloads::Record> EngineDownloads::Take(const std::string& downloadId) {
  std::lock_guard hold(lock_);
  auto found = records_.find(downloadId);
  if (found == records_.end()) return std::nullopt;
  Record record = std::move(found->second);
  records_.erase(found);
  return record;
}

void EngineDownloads::Finish(const engine_protocol::DownloadFinishedPayload& finished) {
  const std::optional<Record> record = Take(finished.download_id);
  if (!record) return;
  bool stored = false, tooLarge = false;
  // Only a file the engine says it kept is read: a path named with another end is not.
  const auto bytes = finished.result == u"complete" ? ReadBounded(finished.path, record->maxBytes, tooLarge) : std::nullopt;
  if (bytes && record->globalStorageId.empty()) {
    stored = true;  // nowhere asked to put it: the file stays where the engine left it
  } else if (bytes) {
    ComPtr<YzIDictionary> storage;
    auto global = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
    ComPtr<YziMemory> memory = YziMemory::Create(ULONG(bytes->size()), bytes->data());
    stored = global && SUCCEEDED(global->GetStorage(storage.Put())) && storage && memory &&
             SUCCEEDED(storage->SetValue(record->globalStorageId.c_str(), static_cast<YzIMemory*>(memory.Get())));
  }
  if (record->eventId.empty()) return;
  ChromiumEngine::FireEventPosted(record->eventId.c_str(), {{u"id", tw::Utf8ToUtf16(finished.download_id)},
                                                            {u"result", OutcomeWord(finished.result, stored, tooLarge)},
                                                            {u"name", finished.name},
                                                            {u"uri", finished.uri},
                                                            {u"path", finished.path}});
}
