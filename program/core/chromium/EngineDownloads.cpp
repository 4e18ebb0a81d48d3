#include "EngineDownloads.h"

#include <vector>

#include "ChromiumEngine.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/kernel.h"

namespace {

// The file's bytes, when it is a file no larger than the bound; nothing otherwise.
std::optional<std::vector<char>> ReadBounded(const std::u16string& path, std::int64_t maxBytes) {
  if (path.empty()) return std::nullopt;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  std::optional<std::vector<char>> bytes;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && (maxBytes <= 0 || size.QuadPart <= maxBytes) &&
      size.QuadPart < (std::int64_t{1} << 31)) {
    std::vector<char> read(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (read.empty() || (ReadFile(file, read.data(), DWORD(read.size()), &got, nullptr) && got == read.size()))
      bytes = std::move(read);
  }
  CloseHandle(file);
  return bytes;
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
  if (const auto bytes = ReadBounded(finished.path, record->maxBytes); bytes && !record->globalStorageId.empty()) {
    ComPtr<YzIDictionary> storage;
    auto global = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
    ComPtr<YziMemory> memory = YziMemory::Create(ULONG(bytes->size()), bytes->data());
    if (global && SUCCEEDED(global->GetStorage(storage.Put())) && storage && memory)
      storage->SetValue(record->globalStorageId.c_str(), static_cast<YzIMemory*>(memory.Get()));
  }
  if (record->eventId.empty()) return;
  ChromiumEngine::FireEventPosted(record->eventId.c_str(), {{u"id", tw::Utf8ToUtf16(finished.download_id)},
                                                            {u"result", finished.result},
                                                            {u"name", finished.name},
                                                            {u"uri", finished.uri},
                                                            {u"path", finished.path}});
}
