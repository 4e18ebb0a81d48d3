/*
 * Turns a page's suggested name into a single file name, moves finished downloads out of the
 * staging folder without replacing files, and composes and paints the line that reports them.
 * Begin records a download under its guid. Progress then updates that record, or on any state but
 * "inProgress" removes it and moves or deletes the written file. Each change passes through Show,
 * which hands the text to the line sink if one is set. The count in progress goes up and down
 * together with the map of running downloads.
 */
#include "Downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/utf16.h"

namespace engine_standin {

std::string SafeDownloadName(const std::string& suggested) {
  std::string name;
  // Unsigned, so that UTF-8 bytes from 0x80 up pass through; as signed values they would fall
  // below 0x20 and become underscores.
  for (unsigned char c : suggested) {
    // Separators of either kind, and what no file name should hold.
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) name += '_';
    else name += static_cast<char>(c);
  }
  // A leading dot hides the file, and ".." names the folder above.
  const std::size_t first = name.find_first_not_of('.');
  // "../a.txt" has become ".._a.txt" by now and ends as "_a.txt"; a name of dots alone ends empty
  // and becomes "download".
  name = first == std::string::npos ? std::string() : name.substr(first);
  return name.empty() ? "download" : name;
}

namespace {

std::string Numbered(const std::string& name, int number) {
  if (number == 0) return name;
  const std::size_t dot = name.rfind('.');
  // A dot in first place starts no extension. "a.tar.gz" with number 1 gives "a.tar (1).gz".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return stem + " (" + std::to_string(number) + ")" + extension;
}

// Copies into a file that must not exist yet; EEXIST when one does.
int CopyExclusive(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL makes the check and the creation one step, so a file that appears after the caller's
  // link attempt is still not overwritten.
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    close(in);
    return error;
  }
  char buffer[65536];
  int error = 0;
  for (ssize_t n; (n = read(in, buffer, sizeof buffer)) != 0;) {
    // A short write counts as a failure too, and EIO stands in when errno is zero, so that the
    // error is not taken for success.
    if (n < 0 || write(out, buffer, static_cast<std::size_t>(n)) != n) {
      error = errno ? errno : EIO;
      break;
    }
  }
  close(in);
  // Closing can report a write error that came late; an earlier error is kept. On any error the
  // partial copy goes, and the caller leaves the source in place.
  if (close(out) != 0 && !error) error = errno;
  if (error) unlink(target.c_str());
  return error;
}

}  // namespace

std::string MoveIntoFolder(const std::string& source, const std::string& folder, const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // Tries the plain name, then " (1)" up to " (9999)". Only a taken name leads to the next number;
  // any other copy error ends the search with an empty path.
  for (int number = 0; number < 10000; ++number) {
    const std::string target = folder + "/" + Numbered(name, number);
    // A hard link fails on a name that is taken, where a rename would replace the file.
    if (link(source.c_str(), target.c_str()) == 0) {
      unlink(source.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    // Other link errors, such as folders on different file systems, lead to a copy under the same
    // name.
    const int copied = CopyExclusive(source, target);
    if (copied == EEXIST) continue;
    if (copied != 0) return {};
    unlink(source.c_str());
    return target;
  }
  return {};
}

std::string ReadableSize(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  char text[32];
  const double kilobytes = static_cast<double>(bytes) / 1024.0;
  if (kilobytes < 1024.0) std::snprintf(text, sizeof text, "%.1f KB", kilobytes);
  else std::snprintf(text, sizeof text, "%.1f MB", kilobytes / 1024.0);
  return text;
}

std::u16string DownloadLineText(const DownloadState& download, bool japanese) {
  std::string line = download.name + " \xE2\x80\x94 ";  // an em dash
  if (download.state == "completed") {
    line += japanese ? download.folder + " \xE3\x81\xAB\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F"  // に保存しました
                     : "saved in " + download.folder;
  } else if (download.state == "canceled") {
    line += japanese ? "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F"  // キャンセルされました
                     : "cancelled";
  } else if (download.state == "failed") {
    line += japanese ? download.folder + " \xE3\x81\xAB\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F"  // に保存できませんでした
                     : "could not be saved in " + download.folder;
  } else {
    line += ReadableSize(download.received);
    if (download.total > 0) {
      // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 1536 of
      // 3072 gives 50. The cap holds when more arrives than was announced.
      const int64_t percent = std::min<int64_t>(100, download.received * 100 / download.total);
      line += (japanese ? " / " : " of ") + ReadableSize(download.total) + " (" + std::to_string(percent) + " %)";
    }
    line += japanese ? "\xE3\x80\x81\xE4\xBF\x9D\xE5\xAD\x98\xE5\x85\x88 " + download.folder  // 、保存先
                     : ", to " + download.folder;
  }
  return tw::Utf8ToUtf16(line);
}

RECT DownloadLineBand(const RECT& client) {
  // A client area from 0 to 600 gives a band from 574 to 600; one lower than the band is covered
  // whole, never beyond its top.
  return RECT{client.left, std::max<LONG>(client.top, client.bottom - kDownloadLineHeight), client.right, client.bottom};
}

void PaintDownloadLine(HDC dc, const RECT& client, const std::u16string& text) {
  RECT band = DownloadLineBand(client);
  // The engine's own download bar: a pale band with a line above it, the text in dark grey.
  HBRUSH face = CreateSolidBrush(RGB(0xDE, 0xE1, 0xE6));
  FillRect(dc, &band, face);
  DeleteObject(face);
  HBRUSH edge = CreateSolidBrush(RGB(0xA8, 0xAB, 0xB0));
  const RECT top{band.left, band.top, band.right, band.top + 1};
  FillRect(dc, &top, edge);
  DeleteObject(edge);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x20, 0x21, 0x24));
  RECT words{band.left + 10, band.top + 1, band.right - 10, band.bottom};
  // DT_NOPREFIX shows an ampersand in a file name as it is, instead of underlining the next
  // letter.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &words, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

void Downloads::Show(const Running& download) const {
  if (lines_) lines_(download.frame, DownloadLineText(download.shown, japanese_));
}

void Downloads::Begin(const std::string& guid, const std::string& suggestedName, const std::string& frame) {
  // A repeated guid must not count twice, since its end lowers the count only once.
  if (guid.empty() || running_.count(guid)) return;
  Running& begun = running_[guid];
  begun.frame = frame;
  begun.shown.name = SafeDownloadName(suggestedName);
  begun.shown.folder = folder_;
  ++inProgress_;
  Show(begun);
}

void Downloads::Progress(const std::string& guid, const std::string& state, const std::string& filePath, int64_t received,
                         int64_t total) {
  auto it = running_.find(guid);
  if (it == running_.end()) return;
  // A copy, because the entry is erased below while its frame and name are still needed.
  Running download = it->second;
  download.shown.received = received;
  download.shown.total = total;
  if (state == "inProgress") {
    it->second = download;
    return Show(download);
  }
  // Later events for this guid find no entry and are ignored, so the file is moved and the count
  // lowered once.
  running_.erase(it);
  --inProgress_;
  // With no path in the event, the file is looked for in the staging folder under its guid.
  const std::string written = filePath.empty() ? staging_ + "/" + guid : filePath;
  download.shown.state = state;
  if (state != "completed") {
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    return Show(download);
  }
  const std::string moved = MoveIntoFolder(written, folder_, download.shown.name);
  if (moved.empty()) {
    log_("the download " + download.shown.name + " could not be moved from " + written + " into " + folder_);
    download.shown.state = "failed";
  } else {
    log_("downloaded " + moved);
    // The line then shows the name really used, with its number if one was added.
    download.shown.name = std::filesystem::path(moved).filename().string();
  }
  Show(download);
}

}  // namespace engine_standin
