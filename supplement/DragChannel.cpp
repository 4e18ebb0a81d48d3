#include "DragChannel.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/com/stream.h"
#include "platform/kernel.h"
#include "platform/kernel/mapping.h"
#include "platform/shell/dragdrop.h"
#include "platform/utf16.h"
#include "ProcessHooks.h"

namespace supplement {

namespace {

using Clock = std::chrono::steady_clock;

template <std::size_t Capacity>
void SetText(DragText<Capacity>& field, std::u16string_view text) {
  // A text longer than its field's room is cut to it.
  const std::size_t n = std::min(text.size(), Capacity);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field.units);
  field.length = static_cast<std::uint32_t>(n);
}

template <std::size_t Capacity>
std::u16string TextOf(const DragText<Capacity>& field) {
  return std::u16string(field.units, std::min<std::size_t>(field.length, Capacity));
}

std::u16string Signed(std::int32_t value) { return tw::WideFormat(u"%d", static_cast<int>(value)); }
std::u16string Signed(std::uint32_t value) { return Signed(static_cast<std::int32_t>(value)); }

// The bytes of one format of the data object, as an HGLOBAL gives them; empty when it offers
// none. The medium is let go after.
std::vector<unsigned char> ReadFormat(IDataObject* data, CLIPFORMAT format, LONG index) {
  FORMATETC wanted{format, nullptr, DVASPECT_CONTENT, index, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::vector<unsigned char> bytes;
  if (FAILED(data->GetData(&wanted, &medium))) return bytes;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    if (const void* at = GlobalLock(medium.hGlobal)) {
      const auto* begin = static_cast<const unsigned char*>(at);
      bytes.assign(begin, begin + GlobalSize(medium.hGlobal));
      GlobalUnlock(medium.hGlobal);
    }
  }
  ReleaseStgMedium(&medium);
  return bytes;
}

std::u16string TextOfBytes(const std::vector<unsigned char>& bytes, std::size_t offset) {
  std::u16string text;
  for (std::size_t at = offset; at + 1 < bytes.size(); at += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (!unit) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string FileList(IDataObject* data) {
  FORMATETC wanted{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::u16string list;
  if (FAILED(data->GetData(&wanted, &medium))) return list;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    const auto drop = reinterpret_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      WCHAR path[2085] = {};
      DragQueryFileW(drop, i, path, 2085);
      list += path;
      list += u"\r\n";
    }
  }
  ReleaseStgMedium(&medium);
  return list;
}

std::u16string TemporaryPath(const char16_t* leaf) {
  WCHAR folder[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  return std::u16string(folder, n <= MAX_PATH ? n : 0) + leaf;
}

// The format written whole to the file; false when the data object does not offer it. A file
// that cannot be made is left out silently.
bool SaveFormat(IDataObject* data, const char16_t* format, LONG index, const std::u16string& path) {
  const std::vector<unsigned char> bytes = ReadFormat(data, static_cast<CLIPFORMAT>(RegisterClipboardFormatW(format)), index);
  if (bytes.empty()) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return true;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD millis, bool pumpSent) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(millis);
  while (!condition()) {
    if (Clock::now() >= end) return false;
    if (pumpSent) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // handles what is sent to our windows
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The function DoDragDrop's entry held before hooking; the unhooked one after.
void* g_doDragDrop = nullptr;

HRESULT HookedDoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  DragChannel& channel = DragChannel::Instance();
  channel.MarkDragStart(true);
  HRESULT result = S_OK;
  if (channel.ReportDrag(true)) {
    // No drag takes place; the caller still reads an effect.
    if (effect) *effect = DROPEFFECT_NONE;
  } else {
    using Function = HRESULT(IDataObject*, IDropSource*, DWORD, DWORD*);
    result = reinterpret_cast<Function*>(g_doDragDrop)(data, source, okEffects, effect);
  }
  channel.ReportDrag(false);
  channel.MarkDragStart(false);
  return result;
}

}  // namespace

bool InstallDragSourceHook() {
  if (!g_doDragDrop) g_doDragDrop = ResolveEntry(u"Ole32", "DoDragDrop");
  return InstallHook(&g_doDragDrop, reinterpret_cast<void*>(&HookedDoDragDrop));
}

void RemoveDragSourceHook() { RemoveHook(&g_doDragDrop, reinterpret_cast<void*>(&HookedDoDragDrop)); }

DragFieldMap DragFieldsToMap(const DragFields& f) {
  return DragFieldMap{
      {u"before", f.pre ? u"true" : u"false"},
      {u"method", TextOf(f.method)},
      {u"text", TextOf(f.text)},
      {u"filename", TextOf(f.filename)},
      {u"filedescriptor_name", TextOf(f.filedescriptor_name)},
      {u"filedescriptor_localpath", TextOf(f.filedescriptor_localpath)},
      {u"html_format_localpath", TextOf(f.html_format_localpath)},
      {u"keystate", Signed(f.keystate)},
      {u"pt_x", Signed(f.pt_x)},
      {u"pt_y", Signed(f.pt_y)},
      {u"pt_dragstart_x", Signed(f.pt_dragstart_x)},
      {u"pt_dragstart_y", Signed(f.pt_dragstart_y)},
      {u"hwnd_dragstart", Signed(f.hwnd_dragstart)},
      {u"effect", Signed(f.effect)},
      {u"procid", Signed(f.procid)},
  };
}

DragChannel& DragChannel::Instance() {
  // Never destroyed: the owner's thread runs until the process ends.
  static DragChannel* const instance = new DragChannel();
  return *instance;
}

bool DragChannel::OpenObjects(const std::u16string& name, bool create) {
  const std::u16string gate = name + u"-Mtx-s", lock = name + u"-Mtx-r";
  gate_ = create ? CreateSemaphoreW(nullptr, 0, 1, gate.c_str()) : OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, gate.c_str());
  reportLock_ = create ? CreateMutexW(nullptr, FALSE, lock.c_str()) : OpenMutexW(MUTEX_ALL_ACCESS, FALSE, lock.c_str());
  mapping_ = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDragSegmentBytes, name.c_str())
                    : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  void* view = mapping_ ? MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kDragSegmentBytes) : nullptr;
  if (!gate_ || !reportLock_ || !view) {
    for (HANDLE* handle : {&gate_, &reportLock_, &mapping_}) {
      if (*handle) CloseHandle(*handle);
      *handle = nullptr;
    }
    return false;
  }
  fields_ = static_cast<DragFields*>(view);
  return true;
}

void DragChannel::BecomeOwner(DragCallback callback, const char16_t* name) {
  if (!callback || !name) return;
  std::lock_guard<std::mutex> guard(lock_);
  callback_ = callback;
  if (open_ || owner_) return;
  owner_ = true;
  if (!OpenObjects(name, true)) return;
  DragFields& f = *fields_;
  f.ok = 0;
  f.request = 0;
  f.answered = 0;
  f.pre = f.skip = 0;
  f.keystate = f.hwnd_dragstart = f.effect = f.procid = 0;
  f.pt_x = f.pt_y = f.pt_dragstart_x = f.pt_dragstart_y = 0;
  for (auto* text : {&f.text, &f.filename}) SetText(*text, u"!!!");
  SetText(f.method, u"!!!");
  for (auto* text : {&f.filedescriptor_name, &f.filedescriptor_localpath, &f.html_format_localpath}) SetText(*text, u"!!!");
  open_ = true;
  std::thread(&DragChannel::RunOwner, this).detach();
}

void DragChannel::BecomeSource(const char16_t* name) {
  if (!name) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (open_ || owner_) return;
  open_ = OpenObjects(name, false);
}

void DragChannel::RunOwner() {
  DragFields& f = *fields_;
  for (;;) {
    if (WaitForSingleObject(gate_, INFINITE) != WAIT_OBJECT_0) continue;
    const DragCallback callback = callback_.load();
    if (!callback) continue;
    // The gate may open before the request is complete; a request that never completes goes
    // unanswered, and its source gives up on its own.
    if (!WaitFor([&] { return f.ok.load() == 1; }, kRequestMillis, false)) continue;
    const std::uint32_t number = f.request.load();
    DragFieldMap map = DragFieldsToMap(f);
    DWORD effect = f.effect;
    bool skip = false;
    try {
      skip = callback(&map, &effect);
    } catch (...) {
      skip = false;  // a callback's failure vetoes nothing
    }
    f.effect = effect;
    f.skip = skip ? 1 : 0;
    f.answered = number;
    f.ok = 2;
  }
}

void DragChannel::ReadData(IDataObject* data, bool saveFiles) {
  DragFields& f = *fields_;
  SetText(f.text, TextOfBytes(ReadFormat(data, CF_UNICODETEXT, -1), 0));
  SetText(f.filename, FileList(data));
  const std::vector<unsigned char> group =
      ReadFormat(data, static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"FileGroupDescriptorW")), -1);
  const bool items = group.size() >= 4 && (group[0] | group[1] | group[2] | group[3]);
  SetText(f.filedescriptor_name, items ? TextOfBytes(group, 76) : u"");
  const std::u16string image = TemporaryPath(u"sde.image"), html = TemporaryPath(u"sde.html");
  if (saveFiles) {
    SetText(f.filedescriptor_localpath, SaveFormat(data, u"FileContents", 0, image) ? image : u"");
    SetText(f.html_format_localpath, SaveFormat(data, u"HTML Format", -1, html) ? html : u"");
  } else {
    SetText(f.filedescriptor_localpath, image);
    SetText(f.html_format_localpath, html);
  }
}

void DragChannel::MarkDragStart(bool running) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_) return;
  POINT at{};
  HWND window = nullptr;
  if (running && GetCursorPos(&at)) window = WindowFromPoint(at);
  fields_->pt_dragstart_x = running ? at.x : 0;
  fields_->pt_dragstart_y = running ? at.y : 0;
  // The field is as wide as the channel's layout gives it; a handle's upper bits do not fit.
  fields_->hwnd_dragstart = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

bool DragChannel::ReportDrag(bool before) {
  bool owner = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    owner = owner_;
  }
  if (!owner) return Report(before, false, u"DoDragDrop", nullptr, 0, nullptr, nullptr);
  const DragCallback callback = callback_.load();
  if (!callback) return false;
  DragFieldMap map{{u"before", before ? u"true" : u"false"}, {u"method", u"DoDragDrop"}};
  DWORD effect = 0;
  try {
    return callback(&map, &effect);
  } catch (...) {
    return false;  // a callback's failure vetoes nothing
  }
}

bool DragChannel::Report(bool before, bool saveFiles, const char16_t* method, IDataObject* data, DWORD keyState,
                         const POINT* point, DWORD* effect) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || owner_) return false;
  }
  // One source at a time writes the fields; a source that cannot have them in time reports
  // nothing.
  const DWORD held = WaitForSingleObject(reportLock_, kAnswerMillis);
  if (held != WAIT_OBJECT_0 && held != WAIT_ABANDONED) return false;
  DragFields& f = *fields_;
  f.pre = before ? 1 : 0;
  f.skip = 0;
  SetText(f.method, method ? std::u16string_view(method) : std::u16string_view());
  SetText(f.text, u"");
  if (data) ReadData(data, saveFiles);
  f.keystate = keyState;
  f.pt_x = point ? point->x : 0;
  f.pt_y = point ? point->y : 0;
  f.effect = effect ? *effect : 0;
  f.procid = GetCurrentProcessId();
  const std::uint32_t number = f.request.load() + 1;
  f.request = number;
  f.ok = 1;
  ReleaseSemaphore(gate_, 1, nullptr);
  const bool answered = WaitFor([&] { return f.ok.load() == 2 && f.answered.load() == number; }, kAnswerMillis, true);
  const bool skip = answered && f.skip != 0;
  if (answered && effect) *effect = f.effect;
  f.ok = 0;
  ReleaseMutex(reportLock_);
  return skip;
}

}  // namespace supplement
