// The replies of the engine protocol: what the core answers to each engine message (a boolean
// for most, a small structure for three) and the two answers of the engine that the core reads
// ("ScrollBy": a bool; "GetDownloading": a uint). Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine_protocol {

// "RequestContextMenuResource": five texts, in this order.
struct ContextMenuResourceReply {
  std::u16string searchWeb;
  std::u16string openSelectedLinks;
  std::u16string openInPopup;
  std::u16string saveAsImage;
  std::u16string saveAsPdf;
  template <class V> void Visit(V& v) { v(searchWeb); v(openSelectedLinks); v(openInPopup); v(saveAsImage); v(saveAsPdf); }
};

// "RequestWebsiteSettingsPopupPos": a point in screen pixels and how it was found.
struct WebsiteSettingsPopupPosReply {
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  template <class V> void Visit(V& v) { v(x); v(y); v(kind); }
};

// One byte: 0xC3 or 0xC2.
std::string PackBoolReply(bool value);
std::string PackReply(const ContextMenuResourceReply& reply);
std::string PackReply(const WebsiteSettingsPopupPosReply& reply);
// "NativeOmbrixPrivateAPI": one string, not inside an array.
std::string PackTextReply(const std::u16string& text);
std::string PackUIntReply(uint32_t value);

// Each reads the first object of the bytes, with the rules of ReadEnginePayload; false when it
// is missing or of another kind.
bool ReadBoolReply(const void* data, std::size_t size, bool& out);
bool ReadUIntReply(const void* data, std::size_t size, uint32_t& out);
bool ReadTextReply(const void* data, std::size_t size, std::u16string& out);
bool ReadReply(const void* data, std::size_t size, ContextMenuResourceReply& out);
bool ReadReply(const void* data, std::size_t size, WebsiteSettingsPopupPosReply& out);

}  // namespace engine_protocol
