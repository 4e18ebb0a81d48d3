// The names of the files the account plug-in sends to web services, made from the page title,
// the address, the reply's headers and the data itself, and the test of an address whose page
// can be saved as it is. No state; any thread.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "framework/WICImage.h"
#include "platform/com/stream.h"

// The first 25 characters of the title, or "notitle".
std::u16string TitleBaseName(const std::u16string& title);
// The title base, a blank, the date as "YYYY-MM-DD" and the extension (that of the stream's
// sniffed type when it has one, else the given one).
std::u16string MakeCaptureFileName(const std::u16string& title, IStream* stream, const std::u16string& extension);
// Empty when `kind` is given and the name's extension is not of that kind.
std::u16string MakeDownloadFileName(const std::u16string& address, const std::u16string& title, IStream* stream,
                                    const std::u16string& contentType, const std::u16string& contentDisposition,
                                    const std::u16string& kind);
bool UrlNameDiffersOnlyInExtension(const std::u16string& fileName, const std::u16string& address);
bool IsDirectSaveUrl(const std::u16string& address);
// Tabs removed; \ / : * ? " < > | CR LF each replaced by "_".
std::u16string CleanFileName(const std::u16string& text);

// The bytes behind an address at position 0: a "file:///" path, a "data:" address, or the local
// file of the address in the system's URL cache; null when there are none.
ComPtr<IStream> LoadStreamFromUrl(const std::u16string& address);
// The picture behind an address (as LoadStreamFromUrl finds its bytes) with its stream; both
// null when there are no bytes or they are no picture the loader reads.
void LoadImageFromUrl(const std::u16string& address, ComPtr<IStream>& stream, ComPtr<ISharedWICImage>& image);
// The local file of the first URL cache entry whose source is exactly the address, or empty.
std::u16string FindUrlCacheFile(const std::u16string& address);
// A new GUID in its braced form, or empty.
std::u16string NewGuidString();
