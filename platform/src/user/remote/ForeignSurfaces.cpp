// The pictures of windows that a window of another process holds. The owner publishes what
// such a window last painted in a file of its own in the per-user runtime folder (in memory,
// mode 0600), with a change counter that is odd while the pixels are written; the holder's
// process reads it wherever it composes the window's children (PrintWindow, BitBlt from a
// window's DC) and draws nothing of a picture that does not match the window, or that changes
// or goes while it is read. The file holds two pictures, written in turn, so that a reader of
// the last complete one is not disturbed by the next paint, only by the one after it: a page
// that animates would otherwise lose every picture that a paint overlapped. A file is read,
// not mapped, by the holder, so that a file cut short under it can cost it nothing but the
// picture.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/root.h"
#include "user/remote/ForeignWindows.h"

namespace tw::gdi {
// The drawing area's rectangle intersection (GdiObjects.cpp); its header's COM names clash
// with the file functions' here.
bool Intersect(RECT* out, const RECT& a, const RECT& b);
}  // namespace tw::gdi

namespace tw::user {
namespace {

constexpr std::uint32_t kSurfaceMagic = 0x32535754;  // "TWS2"

// The file's head; two pictures follow it, each of 32-bit words (the bytes B, G, R and one
// unused), top row first, rows without padding. Paint n (counting from 1) writes picture n % 2
// while the counter is 2n - 1, and leaves it 2n: the last complete paint is counter / 2 rounded
// down, whose picture is rewritten only once the counter passes 2n + 2.
struct SurfaceHeader {
  std::uint32_t magic;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t reserved;
  std::uint64_t counter;  // odd while a picture is written
};
constexpr int kPictures = 2;

// A reader finding the counter odd or moved looks again this many times before it draws
// nothing this time.
constexpr int kReadAttempts = 3;

std::string SurfacePath(HWND hwnd) {
  try {
    return PlatformRuntimeFolder("user-surfaces") + "/" +
           std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
  } catch (const std::exception&) {
    return {};  // the runtime folder is refused: nothing is published or read
  }
}

std::size_t PixelBytes(int width, int height) { return static_cast<std::size_t>(width) * height * 4; }

// A picture this process publishes; its file stays mapped for the next paint of the same size.
struct Published {
  std::string path;
  int width = 0;
  int height = 0;
  void* base = MAP_FAILED;
  std::size_t length = 0;
  Published() = default;
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;
  ~Published() {
    if (base != MAP_FAILED) ::munmap(base, length);
  }
  SurfaceHeader* header() const { return static_cast<SurfaceHeader*>(base); }
  std::uint8_t* picture(std::uint64_t paint) const {
    return static_cast<std::uint8_t*>(base) + sizeof(SurfaceHeader) + (paint % kPictures) * PixelBytes(width, height);
  }
};

// Keyed by window handle; its own lock, never held with UserLock().
std::mutex g_publishedLock;
std::map<std::uintptr_t, std::unique_ptr<Published>>& PublishedSurfaces() {
  static auto* surfaces = new std::map<std::uintptr_t, std::unique_ptr<Published>>;
  return *surfaces;
}

// The pictures this process published go with its root (a platform reset) or its end: no
// reader is left to want them, and each holds a window's size in memory.
void ForgetPublished() {
  std::lock_guard<std::mutex> guard(g_publishedLock);
  for (const auto& [key, published] : PublishedSurfaces()) ::unlink(published->path.c_str());
  PublishedSurfaces().clear();
}

void ForgetPublishedAtExit() {
  // A thread that holds the lock at exit keeps the files: the holder removes them when it sees
  // this process end.
  std::unique_lock<std::mutex> guard(g_publishedLock, std::try_to_lock);
  if (!guard.owns_lock()) return;
  for (const auto& [key, published] : PublishedSurfaces()) ::unlink(published->path.c_str());
}

// A file of the new size, put in place of the old one at once: a reader sees the one or the
// other whole, and one still reading the old file reads it to its end.
std::unique_ptr<Published> CreatePublished(const std::string& path, int width, int height) {
  auto p = std::make_unique<Published>();
  p->path = path;
  p->width = width;
  p->height = height;
  p->length = sizeof(SurfaceHeader) + kPictures * PixelBytes(width, height);
  const std::string fresh = path + ".new";
  int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(p->length)) != 0) {
    ::close(fd);
    ::unlink(fresh.c_str());
    return nullptr;
  }
  p->base = ::mmap(nullptr, p->length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p->base == MAP_FAILED || ::rename(fresh.c_str(), path.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return nullptr;
  }
  *p->header() = SurfaceHeader{kSurfaceMagic, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 0, 0};
  return p;
}

// A 32-bit top-down DIB section of the size in a memory DC: what pictures are copied through.
struct DibCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  void* bits = nullptr;
  DibCanvas(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) previous = SelectObject(dc, bitmap);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;
  ~DibCanvas() {
    if (previous) SelectObject(dc, previous);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  bool ok() const { return bitmap && bits; }
};

// The calling thread's canvas of the size for one use, kept for the next picture: a 1280 x 800
// page costs a fresh 4 MB bitmap otherwise, each time. Publishing and reading keep one each,
// since a publication's copy composes what the window holds. Made again when a reset of the
// drawing area took it.
enum class CanvasUse { kPublish, kRead };
DibCanvas* CanvasOfSize(CanvasUse use, int width, int height) {
  struct Kept {
    std::unique_ptr<DibCanvas> canvas;
    int width = 0;
    int height = 0;
  };
  thread_local Kept kept[2];
  Kept& k = kept[use == CanvasUse::kPublish ? 0 : 1];
  if (!k.canvas || k.width != width || k.height != height || SelectedBitmap(k.canvas->dc) != k.canvas->bitmap) {
    k.canvas.reset();
    k.canvas = std::make_unique<DibCanvas>(width, height);
    k.width = width;
    k.height = height;
  }
  return k.canvas->ok() ? k.canvas.get() : nullptr;
}

// Where the published pictures composed into a window's pixels are read, whichever thread
// composes (the one that paints, the one told of a change, the display's): each picture is
// copied out at once under the lock, where a buffer kept by each thread held a 1280 x 800
// page's picture three times over.
struct ComposeBuffer {
  std::mutex lock;
  std::unique_ptr<std::uint32_t[]> pixels;
  std::size_t size = 0;
  // Under the lock: the buffer for a picture of the size, kept for the next one.
  std::uint32_t* Sized(int width, int height) {
    const std::size_t wanted = PixelBytes(width, height) / sizeof(std::uint32_t);
    if (wanted != size) {
      pixels.reset();
      size = 0;
      pixels.reset(new (std::nothrow) std::uint32_t[wanted]);
      if (pixels) size = wanted;
    }
    return pixels.get();
  }
};
ComposeBuffer& SharedComposeBuffer() {
  static ComposeBuffer* buffer = new ComposeBuffer;
  return *buffer;
}

// Reads the published picture of the size into `pixels`; false when there is none that
// matches, or none that held still while it was read.
bool ReadSurface(HWND hwnd, int width, int height, void* pixels) {
  const std::string path = SurfacePath(hwnd);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const std::size_t bytes = PixelBytes(width, height);
  bool read = false;
  struct stat st {};
  // Only a file of our own user's that nobody else may write is taken for the window's picture.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !(st.st_mode & 077) &&
      static_cast<std::size_t>(st.st_size) >= sizeof(SurfaceHeader) + kPictures * bytes) {
    for (int attempt = 0; attempt < kReadAttempts && !read; ++attempt) {
      SurfaceHeader head{};
      if (::pread(fd, &head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) || head.magic != kSurfaceMagic ||
          head.width != static_cast<std::uint32_t>(width) || head.height != static_cast<std::uint32_t>(height))
        break;
      // The last complete paint; the one being written, if any, goes to the other picture.
      const std::uint64_t paint = head.counter / 2;
      const off_t at = static_cast<off_t>(sizeof head + (paint % kPictures) * bytes);
      if (::pread(fd, pixels, bytes, at) != static_cast<ssize_t>(bytes)) break;
      std::uint64_t after = 0;
      if (::pread(fd, &after, sizeof after, offsetof(SurfaceHeader, counter)) != static_cast<ssize_t>(sizeof after))
        break;
      // Paint n + 2 begins by making the counter 2n + 3: until then the picture held still.
      read = after <= 2 * paint + 2;
      if (!read) sched_yield();
    }
  }
  ::close(fd);
  return read;
}

// Draws the published picture of a window of the size with its top left at `origin`, inside
// `clip` (logical coordinates of `dc`).
bool DrawSurfaceAt(HWND hwnd, int width, int height, HDC dc, POINT origin, const RECT& clip) {
  RECT part{};
  if (width <= 0 || height <= 0 ||
      !gdi::Intersect(&part, RECT{origin.x, origin.y, origin.x + width, origin.y + height}, clip))
    return false;
  DibCanvas* canvas = CanvasOfSize(CanvasUse::kRead, width, height);
  if (!canvas || !ReadSurface(hwnd, width, height, canvas->bits)) return false;
  return BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, canvas->dc,
                part.left - origin.x, part.top - origin.y, SRCCOPY) != FALSE;
}

struct ComposeJob {
  HWND hwnd;
  int width;
  int height;
  POINT at;
  RECT clip;
};

// The visible windows of other processes inside `w` whose client area starts at `clientAt`,
// the lowest first so that the ones on top draw last. With UserLock() held.
void CollectForeignLocked(const Window& w, POINT clientAt, const RECT& clip, std::vector<ComposeJob>* jobs) {
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    if (auto child = FindWindowLocked(*it)) {
      if (!(child->style & WS_VISIBLE)) continue;
      const RECT placed{clientAt.x + child->rect.left + child->client.left, clientAt.y + child->rect.top + child->client.top,
                        clientAt.x + child->rect.left + child->client.right,
                        clientAt.y + child->rect.top + child->client.bottom};
      RECT inner{};
      if (gdi::Intersect(&inner, placed, clip)) CollectForeignLocked(*child, POINT{placed.left, placed.top}, inner, jobs);
      continue;
    }
    auto m = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(*it));
    if (m == S().foreignChildren.end() || !(m->second.style & WS_VISIBLE)) continue;
    const RECT& r = m->second.rect;
    jobs->push_back(ComposeJob{*it, r.right - r.left, r.bottom - r.top, POINT{clientAt.x + r.left, clientAt.y + r.top}, clip});
  }
}

// The windows of other processes inside `window` to draw, where the area of `window` (its whole
// window, or its client area) starts at `origin`; false for none. Takes UserLock().
bool CollectForeign(HWND window, bool wholeWindow, POINT origin, const RECT& clip, std::vector<ComposeJob>* jobs) {
  std::lock_guard<std::mutex> guard(UserLock());
  if (S().foreignChildren.empty()) return false;
  auto w = FindWindowLocked(window);
  if (!w) return false;
  const RECT& c = w->client;
  const POINT clientAt = wholeWindow ? POINT{origin.x + c.left, origin.y + c.top} : origin;
  RECT inner{};
  if (!gdi::Intersect(&inner, RECT{clientAt.x, clientAt.y, clientAt.x + c.right - c.left, clientAt.y + c.bottom - c.top},
                      clip))
    return false;
  CollectForeignLocked(*w, clientAt, inner, jobs);
  return !jobs->empty();
}

}  // namespace

std::optional<POINT> ForeignParentedOrigin(HWND hwnd, bool wholeWindow) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(hwnd);
  if (!w) return std::nullopt;
  POINT at = wholeWindow ? POINT{0, 0} : POINT{w->client.left, w->client.top};
  while (w->parent && w->parent != HWND_MESSAGE) {
    auto parent = FindWindowLocked(w->parent);
    if (!parent) return at;
    at.x += w->rect.left + parent->client.left;
    at.y += w->rect.top + parent->client.top;
    w = parent;
  }
  return std::nullopt;
}

void PublishForeignParentedSurface(HWND painted) {
  // The copy below draws through a window DC of its own, whose release comes back here.
  thread_local bool publishing = false;
  if (publishing) return;
  struct Publishing {
    Publishing() { publishing = true; }
    ~Publishing() { publishing = false; }
  } scope;
  HWND target = nullptr, foreignParent = nullptr;
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    for (auto w = FindWindowLocked(painted); w && w->parent && w->parent != HWND_MESSAGE;) {
      auto parent = FindWindowLocked(w->parent);
      if (!parent) {
        target = w->hwnd;
        foreignParent = w->parent;
        width = w->rect.right - w->rect.left;
        height = w->rect.bottom - w->rect.top;
        break;
      }
      w = parent;
    }
  }
  if (!target || width <= 0 || height <= 0) return;
  const std::string path = SurfacePath(target);
  if (path.empty()) return;
  DibCanvas* canvas = CanvasOfSize(CanvasUse::kPublish, width, height);
  if (!canvas) return;
  HDC window = GetWindowDC(target);
  BitBlt(canvas->dc, 0, 0, width, height, window, 0, 0, SRCCOPY);
  ReleaseDC(target, window);
  {
    static const bool resetRegistered = [] {
      RegisterPlatformResetHandler(&ForgetPublished);
      std::atexit(&ForgetPublishedAtExit);
      return true;
    }();
    (void)resetRegistered;
    std::lock_guard<std::mutex> guard(g_publishedLock);
    auto& p = PublishedSurfaces()[reinterpret_cast<std::uintptr_t>(target)];
    if (!p || p->width != width || p->height != height || p->path != path) p = CreatePublished(path, width, height);
    if (!p) return;
    std::uint64_t* counter = &p->header()->counter;
    const std::uint64_t paint = __atomic_load_n(counter, __ATOMIC_RELAXED) / 2 + 1;
    __atomic_store_n(counter, 2 * paint - 1, __ATOMIC_RELAXED);
    // The odd counter is seen before any pixel of the picture: a release store alone lets the
    // writes after it come first.
    __atomic_thread_fence(__ATOMIC_RELEASE);
    std::memcpy(p->picture(paint), canvas->bits, PixelBytes(width, height));
    __atomic_store_n(counter, 2 * paint, __ATOMIC_RELEASE);
  }
  TellSurfaceChanged(target, foreignParent);
}

void RetireSurface(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_publishedLock);
  auto it = PublishedSurfaces().find(reinterpret_cast<std::uintptr_t>(hwnd));
  if (it == PublishedSurfaces().end()) return;
  ::unlink(it->second->path.c_str());
  PublishedSurfaces().erase(it);
}

void RemoveForeignSurface(HWND hwnd) {
  const std::string path = SurfacePath(hwnd);
  if (!path.empty()) ::unlink(path.c_str());
}

std::vector<RECT> ComposeForeignChildren(HWND window, bool wholeWindow, HDC dc, POINT origin, const RECT& clip) {
  std::vector<RECT> missed;
  std::vector<ComposeJob> jobs;
  if (!CollectForeign(window, wholeWindow, origin, clip, &jobs)) return missed;
  for (const ComposeJob& job : jobs) {
    RECT shown{};
    if (!DrawSurfaceAt(job.hwnd, job.width, job.height, dc, job.at, job.clip) &&
        gdi::Intersect(&shown, RECT{job.at.x, job.at.y, job.at.x + job.width, job.at.y + job.height}, job.clip))
      missed.push_back(shown);
  }
  return missed;
}

std::vector<RECT> ForeignChildrenAlone(HWND window, bool wholeWindow, POINT origin, const RECT& clip) {
  std::vector<RECT> shown, alone;
  std::vector<ComposeJob> jobs;
  if (!CollectForeign(window, wholeWindow, origin, clip, &jobs)) return alone;
  for (const ComposeJob& job : jobs) {
    RECT r{};
    gdi::Intersect(&r, RECT{job.at.x, job.at.y, job.at.x + job.width, job.at.y + job.height}, job.clip);
    shown.push_back(r);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].left >= shown[i].right || shown[i].top >= shown[i].bottom) continue;
    bool overlaps = false;
    RECT common{};
    for (std::size_t j = 0; j < shown.size() && !overlaps; ++j) overlaps = j != i && gdi::Intersect(&common, shown[i], shown[j]);
    if (!overlaps) alone.push_back(shown[i]);
  }
  return alone;
}

void ComposeForeignChildrenIntoPixels(HWND top, std::uint32_t* pixels, SIZE size, const RECT& part) {
  RECT clip{};
  if (!gdi::Intersect(&clip, part, RECT{0, 0, size.cx, size.cy})) return;
  std::vector<ComposeJob> jobs;
  if (!CollectForeign(top, true, POINT{0, 0}, clip, &jobs)) return;
  // Straight into the pixels, row by row: the picture goes to the screen at every repaint.
  for (const ComposeJob& job : jobs) {
    RECT shown{};
    if (!gdi::Intersect(&shown, RECT{job.at.x, job.at.y, job.at.x + job.width, job.at.y + job.height}, job.clip))
      continue;
    ComposeBuffer& buffer = SharedComposeBuffer();
    std::lock_guard<std::mutex> guard(buffer.lock);
    const std::uint32_t* from = buffer.Sized(job.width, job.height);
    if (!from || !ReadSurface(job.hwnd, job.width, job.height, buffer.pixels.get())) continue;
    for (LONG y = shown.top; y < shown.bottom; ++y)
      std::memcpy(pixels + std::size_t(y) * std::size_t(size.cx) + std::size_t(shown.left),
                  from + std::size_t(y - job.at.y) * std::size_t(job.width) + std::size_t(shown.left - job.at.x),
                  std::size_t(shown.right - shown.left) * 4);
  }
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

BOOL PrintWindow(HWND hwnd, HDC dc, UINT flags) {
  if (!dc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool clientOnly = flags & PW_CLIENTONLY;
  RECT window{};
  if (!GetWindowRect(hwnd, &window)) return FALSE;
  RECT client{};
  GetClientRect(hwnd, &client);
  if (!LookupWindow(hwnd)) {
    // Another process's window: its published picture is all there is of it here.
    POINT clientAt{0, 0};
    ClientToScreen(hwnd, &clientAt);
    const POINT origin = clientOnly ? POINT{window.left - clientAt.x, window.top - clientAt.y} : POINT{0, 0};
    const RECT area = clientOnly ? client : RECT{0, 0, window.right - window.left, window.bottom - window.top};
    DrawSurfaceAt(hwnd, window.right - window.left, window.bottom - window.top, dc, origin, area);
    return TRUE;
  }
  const RECT area = clientOnly ? client : RECT{0, 0, window.right - window.left, window.bottom - window.top};
  HDC source = clientOnly ? GetDC(hwnd) : GetWindowDC(hwnd);
  // BitBlt from a window's DC brings the windows of other processes inside it along.
  BitBlt(dc, 0, 0, area.right, area.bottom, source, 0, 0, SRCCOPY);
  ReleaseDC(hwnd, source);
  return TRUE;
}
