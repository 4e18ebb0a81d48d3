// The WebBrowser control's file download: which answers to a navigation are files to save rather
// than pages to show, the name a file is offered under, and the control's "File Download"
// dialog ("#32770", "ファイルのダウンロード" in Japanese), which asks whether to save the file,
// saves it where the save dialog says and then reads "Download complete". Any thread unless said.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw::net {

// True for an answer the control does not show: one sent as an attachment (Content-Disposition),
// or of a type other than HTML, text and pictures. An answer without a type is shown. `headers`
// are the answer's raw header lines.
TW_PLATFORM_API bool IsDownloadResponse(std::string_view contentType, std::string_view headers);

// The name the file is offered under: Content-Disposition's filename (its folder parts dropped),
// else the last part of the address's path (percent escapes undone), else "download". Characters
// a file name cannot hold become '_'.
TW_PLATFORM_API std::u16string DownloadFileName(std::string_view url, std::string_view headers);

// Opens the dialog for the file fetched from `url` (its whole contents `body`), offered as
// `fileName`; the save dialog starts in the user's download folder. The dialog is modeless and
// unowned, placed over the window `over` (may be null), and lives on the calling thread, whose
// message loop runs it; it ends itself when the user closes it. The dialog's window, null when
// it could not be made.
TW_PLATFORM_API HWND OpenFileDownloadDialog(HWND over, std::u16string url, std::u16string fileName, std::string body);

// The dialog's parts, for those who drive it: the question (then the result) and the name.
inline constexpr int kFileDownloadMessageId = 0x1001;
inline constexpr int kFileDownloadNameId = 0x1002;

}  // namespace tw::net
