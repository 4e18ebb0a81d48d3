// The records of the capture window's exchange with another program of the user: the request
// (WM_COPYDATA 3390) and the reply that carries the page title and the picture as a BMP file
// (WM_COPYDATA 3391), and the sending of that reply. Used on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"

class TBitmap;

inline constexpr ULONG_PTR kVaultLinkCaptureRequestId = 3390;
inline constexpr ULONG_PTR kVaultLinkCaptureReplyId = 3391;
// To the requester: wParam 0 and lParam 0 when a capture starts; wParam 1 (reply accepted) or
// 0 and lParam 1 when it ended.
inline constexpr UINT kVaultLinkCaptureProgressMessage = 0x8033;
// From a requester: restore the minimised main window.
inline constexpr UINT kVaultLinkCaptureRestoreMessage = 0x8034;
// How long a requester may take over a send before it counts as not accepting it.
inline constexpr UINT kVaultLinkCaptureSendTimeoutMillis = 5000;

struct TVaultLinkCaptureCopyDataHeader {
  int32_t bScroll = 0;      // 0 false, any other value true; written as -1
  uint32_t hMsgWindow = 0;  // the requester's window; 0 for none
  std::array<int32_t, 6> Reserved{};
};
static_assert(sizeof(TVaultLinkCaptureCopyDataHeader) == 32);

class TVaultLinkCaptureCopyData {
 public:
  // For a sender: the 32 bytes with the two fields written.
  TVaultLinkCaptureCopyData(bool scroll, HWND msgWindow);
  // From a received message: the first 32 bytes of `size` (missing bytes read as 0).
  TVaultLinkCaptureCopyData(const void* data, std::size_t size);

  const TVaultLinkCaptureCopyDataHeader& Header() const { return header_; }
  bool Scroll() const { return header_.bScroll != 0; }
  HWND MsgWindow() const;
  const void* DataPointer() const { return &header_; }
  DWORD DataPointerSize() const { return sizeof header_; }

 private:
  TVaultLinkCaptureCopyDataHeader header_;
};

struct TVaultLinkCaptureNotifyHeader {
  int32_t DataLength = 0;       // bytes of the picture
  int32_t PageTitleLength = 0;  // UTF-16 code units of the title, no terminator
  std::array<int32_t, 6> Reserved{};
};
static_assert(sizeof(TVaultLinkCaptureNotifyHeader) == 32);

class TVaultLinkCaptureNotifyCopyData {
 public:
  // The reply for a picture and its page's title.
  TVaultLinkCaptureNotifyCopyData(const TBitmap& bitmap, const std::u16string& pageTitle);
  // A received reply, copied.
  TVaultLinkCaptureNotifyCopyData(std::size_t size, const void* data);

  const BYTE* DataPointer() const { return stream_.data(); }
  DWORD DataPointerSize() const { return static_cast<DWORD>(stream_.size()); }
  // The header as received; zeroed for a reply shorter than it.
  TVaultLinkCaptureNotifyHeader PHeader() const;
  // Empty when the length is 0 or less, or reaches beyond the data.
  std::u16string PageTitle() const;
  // The BMP file bytes; empty when the lengths reach beyond the data.
  std::vector<BYTE> PictureData() const;
  // Loads the picture into `bitmap`; false when it is no 24- or 32-bit BMP.
  bool SaveToBitmap(TBitmap& bitmap) const;

 private:
  std::vector<BYTE> stream_;
};

// The bitmap as a BMP file: bottom-up, 24 bits per pixel, rows padded to four bytes.
std::vector<BYTE> EncodeBmpFile(const TBitmap& bitmap);
// A 24- or 32-bit BMP file read into `bitmap`; false for anything else.
bool DecodeBmpFile(const BYTE* data, std::size_t size, TBitmap& bitmap);

// Sends the reply to `target` with SendMessageTimeoutW (SMTO_ABORTIFHUNG and the time-out
// above): true when it answered non-zero in time.
bool SendCaptureReply(HWND target, const TBitmap& bitmap, const std::u16string& pageTitle);
