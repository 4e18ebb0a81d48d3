// The drag channel: drag-and-drop events of any number of source processes go to one owner
// process, whose host callback may veto the real operation and change its effect. The owner
// makes a named mapping of the report's fields, a request gate and a report lock; a thread of its
// own hands each report to the callback. A source writes a report under the lock, opens the
// gate and waits, bounded, for the answer to its own report number. Process-wide; any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/com/dragdrop.h"
#include "platform/user.h"

namespace supplement {

using DragFieldMap = std::map<std::u16string, std::u16string>;
// The host's callback: true skips the real operation; it may change the effect.
using DragCallback = bool (*)(DragFieldMap* fields, DWORD* effect);

template <std::size_t Capacity>
struct DragText {
  std::uint32_t length;  // in UTF-16 units; a reader takes at most Capacity of them
  char16_t units[Capacity];
};

// The mapping's layout. Its handshake word and report numbers are the only fields both sides
// touch at once; the rest is written by one side at a time.
struct DragFields {
  std::atomic<std::int32_t> ok;  // 0 idle, 1 request ready, 2 answer ready
  std::atomic<std::uint32_t> request;   // the number of the report asked last
  std::atomic<std::uint32_t> answered;  // the number of the report answered last
  std::uint8_t pre;
  std::uint8_t skip;
  std::uint32_t keystate;
  std::int32_t pt_x, pt_y, pt_dragstart_x, pt_dragstart_y;
  std::uint32_t hwnd_dragstart, effect, procid;
  DragText<256> method;
  DragText<24576> text;
  DragText<24576> filename;
  DragText<1024> filedescriptor_name;
  DragText<1024> filedescriptor_localpath;
  DragText<1024> html_format_localpath;
};
inline constexpr std::size_t kDragSegmentBytes = 0x20000;
static_assert(sizeof(DragFields) <= kDragSegmentBytes, "the fields fit the segment");

// The callback's map of the fields, whatever their bytes hold.
DragFieldMap DragFieldsToMap(const DragFields& fields);

class DragChannel {
 public:
  static DragChannel& Instance();

  // HookIDropTargetInAllProcess: stores the callback and, without a channel yet, makes it as its
  // owner and starts the owner's thread.
  void BecomeOwner(DragCallback callback, const char16_t* name);
  // The channel part of HookDragSource: without a channel yet, opens the owner's as a source;
  // when there is none, the channel stays closed.
  void BecomeSource(const char16_t* name);
  // One report; the owner's answer: skip. False at once without an open channel, in the owner,
  // and when no answer comes within the bound (the effect then stays as it was).
  bool Report(bool before, bool saveFiles, const char16_t* method, IDataObject* data, DWORD keyState,
              const POINT* point, DWORD* effect);

  // The DoDragDrop hook's reports around a drag: the owner asks its callback itself (a map of
  // "before" and "method" alone), a source reports it; the answer before it vetoes the drag.
  bool ReportDrag(bool before);
  // While a drag runs, the fields hold where and over which window it began; 0 after.
  void MarkDragStart(bool running);

  // How long a source waits for the report lock and then for its answer, and the owner for a
  // request the gate announced.
  static constexpr DWORD kAnswerMillis = 5000;
  static constexpr DWORD kRequestMillis = 1000;

 private:
  DragChannel() = default;
  bool OpenObjects(const std::u16string& name, bool create);
  void RunOwner();
  void ReadData(IDataObject* data, bool saveFiles);

  std::mutex lock_;
  std::atomic<DragCallback> callback_{nullptr};
  bool open_ = false;
  bool owner_ = false;
  HANDLE gate_ = nullptr;        // name + "-Mtx-s": a semaphore of count 1 at most
  HANDLE reportLock_ = nullptr;  // name + "-Mtx-r"
  HANDLE mapping_ = nullptr;
  DragFields* fields_ = nullptr;
};

// HookDragSource and UnHookDragSource: the hook on DoDragDrop, resolved through "Ole32", whose
// drags go to the channel (nothing is reported while it is closed). False when it could not be set.
bool InstallDragSourceHook();
void RemoveDragSourceHook();

}  // namespace supplement
