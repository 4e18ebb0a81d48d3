#include "page/VaultLinkCaptureMsg.h"

#include <cstring>

#include "framework/Graphics.h"
#include "platform/user.h"

namespace {

void PutLE(std::vector<BYTE>& out, std::size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = BYTE(value >> (8 * i));
}
uint32_t GetLE(const BYTE* data, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint32_t(data[i]) << (8 * i);
  return value;
}

constexpr std::size_t kBmpHeaders = 14 + 40;

}  // namespace

TVaultLinkCaptureCopyData::TVaultLinkCaptureCopyData(bool scroll, HWND msgWindow) {
  header_.bScroll = scroll ? -1 : 0;
  header_.hMsgWindow = uint32_t(reinterpret_cast<uintptr_t>(msgWindow));
}

TVaultLinkCaptureCopyData::TVaultLinkCaptureCopyData(const void* data, std::size_t size) {
  if (data) std::memcpy(&header_, data, std::min(size, sizeof header_));
}

HWND TVaultLinkCaptureCopyData::MsgWindow() const {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(header_.hMsgWindow));
}

TVaultLinkCaptureNotifyCopyData::TVaultLinkCaptureNotifyCopyData(const TBitmap& bitmap, const std::u16string& pageTitle) {
  const std::vector<BYTE> picture = EncodeBmpFile(bitmap);
  TVaultLinkCaptureNotifyHeader header;
  header.PageTitleLength = int32_t(pageTitle.size());
  header.DataLength = int32_t(picture.size());
  stream_.resize(sizeof header + pageTitle.size() * 2 + picture.size());
  std::memcpy(stream_.data(), &header, sizeof header);
  for (std::size_t i = 0; i < pageTitle.size(); ++i) PutLE(stream_, sizeof header + 2 * i, pageTitle[i], 2);
  if (!picture.empty()) std::memcpy(stream_.data() + sizeof header + pageTitle.size() * 2, picture.data(), picture.size());
}

TVaultLinkCaptureNotifyCopyData::TVaultLinkCaptureNotifyCopyData(std::size_t size, const void* data) {
  if (data && size) stream_.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
}

TVaultLinkCaptureNotifyHeader TVaultLinkCaptureNotifyCopyData::PHeader() const {
  TVaultLinkCaptureNotifyHeader header;
  if (stream_.size() >= sizeof header) std::memcpy(&header, stream_.data(), sizeof header);
  return header;
}

std::u16string TVaultLinkCaptureNotifyCopyData::PageTitle() const {
  const int32_t length = PHeader().PageTitleLength;
  if (length <= 0 || sizeof(TVaultLinkCaptureNotifyHeader) + 2 * uint64_t(length) > stream_.size()) return {};
  std::u16string title(std::size_t(length), u'\0');
  for (int32_t i = 0; i < length; ++i) title[i] = char16_t(GetLE(stream_.data() + 32 + 2 * i, 2));
  return title;
}

std::vector<BYTE> TVaultLinkCaptureNotifyCopyData::PictureData() const {
  const TVaultLinkCaptureNotifyHeader header = PHeader();
  const uint64_t start = 32 + 2 * uint64_t(std::max<int32_t>(0, header.PageTitleLength));
  if (header.DataLength < 0 || start + uint64_t(header.DataLength) > stream_.size()) return {};
  return std::vector<BYTE>(stream_.begin() + start, stream_.begin() + start + header.DataLength);
}

bool TVaultLinkCaptureNotifyCopyData::SaveToBitmap(TBitmap& bitmap) const {
  const std::vector<BYTE> picture = PictureData();
  return DecodeBmpFile(picture.data(), picture.size(), bitmap);
}

std::vector<BYTE> EncodeBmpFile(const TBitmap& bitmap) {
  const int width = bitmap.Empty() ? 0 : bitmap.Width(), height = bitmap.Empty() ? 0 : bitmap.Height();
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  std::vector<BYTE> out(kBmpHeaders + stride * std::size_t(height));
  out[0] = 'B';
  out[1] = 'M';
  PutLE(out, 2, uint32_t(out.size()), 4);
  PutLE(out, 10, uint32_t(kBmpHeaders), 4);
  PutLE(out, 14, 40, 4);
  PutLE(out, 18, uint32_t(width), 4);
  PutLE(out, 22, uint32_t(height), 4);  // bottom-up
  PutLE(out, 26, 1, 2);
  PutLE(out, 28, 24, 2);
  PutLE(out, 34, uint32_t(stride * std::size_t(height)), 4);
  PutLE(out, 38, 3780, 4);  // 96 DPI in pixels per metre
  PutLE(out, 42, 3780, 4);
  for (int y = 0; y < height; ++y) {
    const DWORD* row = bitmap.ScanLine(y);
    BYTE* target = out.data() + kBmpHeaders + stride * std::size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      target[3 * x] = BYTE(row[x]);
      target[3 * x + 1] = BYTE(row[x] >> 8);
      target[3 * x + 2] = BYTE(row[x] >> 16);
    }
  }
  return out;
}

bool DecodeBmpFile(const BYTE* data, std::size_t size, TBitmap& bitmap) {
  if (!data || size < kBmpHeaders || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offset = GetLE(data + 10, 4);
  const int32_t width = int32_t(GetLE(data + 18, 4));
  const int32_t rawHeight = int32_t(GetLE(data + 22, 4));
  const uint32_t bits = GetLE(data + 28, 2), compression = GetLE(data + 30, 4);
  if ((bits != 24 && bits != 32) || compression != 0 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool bottomUp = rawHeight > 0;
  const int64_t height = bottomUp ? rawHeight : -int64_t(rawHeight);
  const uint64_t stride = (uint64_t(width) * (bits / 8) + 3) & ~uint64_t(3);
  if (offset > size || stride * uint64_t(height) > size - offset) return false;
  bitmap.SetSize(width, int(height));
  if (bitmap.Empty()) return false;
  for (int64_t y = 0; y < height; ++y) {
    const BYTE* source = data + offset + stride * uint64_t(bottomUp ? height - 1 - y : y);
    DWORD* row = bitmap.ScanLine(int(y));
    for (int32_t x = 0; x < width; ++x) {
      const BYTE* p = source + x * (bits / 8);
      row[x] = 0xFF000000u | (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
    }
  }
  return true;
}

bool SendCaptureReply(HWND target, const TBitmap& bitmap, const std::u16string& pageTitle) {
  if (!target || !IsWindow(target)) return false;
  TVaultLinkCaptureNotifyCopyData reply(bitmap, pageTitle);
  COPYDATASTRUCT copy{kVaultLinkCaptureReplyId, reply.DataPointerSize(), const_cast<BYTE*>(reply.DataPointer())};
  DWORD_PTR answer = 0;
  // A requester that hangs must not hang the browser: a time-out counts as not accepted.
  if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG,
                           kVaultLinkCaptureSendTimeoutMillis, &answer))
    return false;
  return answer != 0;
}
