// The named pixel blocks through which the engine hands thumbnails, snapshots and whole-page
// captures to the core: 32-bit BGRA rows, top-down, row_bytes = width * 4, in an owner-only
// mapping named by the message name and the engine tab id in decimal ("ThumbnailCreated17").
// A block is made before its message is sent and kept open until the next block of that name
// replaces it or its tab ends, since the core opens it only after its listener has answered.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine_protocol/EnginePayloads.h"
#include "platform/kernel.h"

namespace engine_standin {

class PixelBlocks {
 public:
  PixelBlocks() = default;
  PixelBlocks(const PixelBlocks&) = delete;
  PixelBlocks& operator=(const PixelBlocks&) = delete;
  ~PixelBlocks();

  // A block of one colour (a BGRA word, see AddressColour). The payload names its size; a block
  // that cannot be made gives sizes of 0, so the core copies nothing.
  engine_protocol::TabImagePayload FillColour(const std::string& messageName, uint32_t tab, int32_t width, int32_t height,
                                              uint32_t colour);
  // A block holding the rows of `pixels` (width * height BGRA words).
  engine_protocol::TabImagePayload FillPixels(const std::string& messageName, uint32_t tab, int32_t width, int32_t height,
                                              const uint32_t* pixels);
  // Releases every block of the tab.
  void DropTab(uint32_t tab);

 private:
  // The block's view for writing; null (sizes 0 in the payload) when it cannot be made.
  uint32_t* Make(const std::string& messageName, uint32_t tab, int32_t width, int32_t height,
                 engine_protocol::TabImagePayload& payload);
  std::map<std::string, HANDLE> blocks_;  // by block name
};

}  // namespace engine_standin
