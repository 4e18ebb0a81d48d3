#include "PixelBlocks.h"

#include <algorithm>
#include <cctype>

namespace engine_standin {

PixelBlocks::~PixelBlocks() {
  for (auto& [name, handle] : blocks_) CloseHandle(handle);
}

uint32_t* PixelBlocks::Make(const std::string& messageName, uint32_t tab, int32_t width, int32_t height,
                            engine_protocol::TabImagePayload& payload) {
  payload.tab_id = tab;
  const std::string name = messageName + std::to_string(tab);
  // The old block goes first: made again under its name while open, it would keep its old size.
  if (auto old = blocks_.find(name); old != blocks_.end()) {
    CloseHandle(old->second);
    blocks_.erase(old);
  }
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height * 4 > INT32_MAX) return nullptr;
  const DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name.c_str());
  if (!block) return nullptr;
  void* view = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, bytes);
  if (!view) {
    CloseHandle(block);
    return nullptr;
  }
  blocks_[name] = block;
  payload.width = width;
  payload.height = height;
  payload.row_bytes = width * 4;
  payload.byte_size = static_cast<int32_t>(bytes);
  return static_cast<uint32_t*>(view);
}

engine_protocol::TabImagePayload PixelBlocks::FillColour(const std::string& messageName, uint32_t tab, int32_t width,
                                                         int32_t height, uint32_t colour) {
  engine_protocol::TabImagePayload payload;
  if (uint32_t* pixels = Make(messageName, tab, width, height, payload)) {
    std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, colour);
    UnmapViewOfFile(pixels);
  }
  return payload;
}

engine_protocol::TabImagePayload PixelBlocks::FillPixels(const std::string& messageName, uint32_t tab, int32_t width,
                                                         int32_t height, const uint32_t* source) {
  engine_protocol::TabImagePayload payload;
  if (uint32_t* pixels = Make(messageName, tab, width, height, payload)) {
    std::copy(source, source + static_cast<std::size_t>(width) * height, pixels);
    UnmapViewOfFile(pixels);
  }
  return payload;
}

void PixelBlocks::DropTab(uint32_t tab) {
  const std::string suffix = std::to_string(tab);
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    const std::string& name = it->first;
    const bool ofTab = name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                       !std::isdigit(static_cast<unsigned char>(name[name.size() - suffix.size() - 1]));
    if (ofTab) {
      CloseHandle(it->second);
      it = blocks_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine_standin
