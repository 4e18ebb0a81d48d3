/*
 * Sorts a file extension into a broad kind of content, such as text, image or application, from a
 * fixed table built into the program. The lookup scans the table from the top without regard to
 * case and answers with the type of the first match, a flag and, on request, the kind's name as a
 * newly allocated string. It reads no file and no registry, so an extension gets the same type on
 * each call.
 */
#include "platform/shell/perceived.h"

#include <string_view>

#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

struct PerceivedKind {
  PERCEIVED type;
  const char16_t* text;
};

// Extensions are kept with their leading dot, because the lookup compares the caller's whole
// string with them.
struct Association {
  std::u16string_view extension;
  PERCEIVED type;
};

// The associations a desktop installation carries for the common formats.
constexpr Association kAssociations[] = {
    {u".txt", PERCEIVED_TYPE_TEXT},       {u".log", PERCEIVED_TYPE_TEXT},       {u".ini", PERCEIVED_TYPE_TEXT},
    {u".csv", PERCEIVED_TYPE_TEXT},       {u".xml", PERCEIVED_TYPE_TEXT},       {u".css", PERCEIVED_TYPE_TEXT},
    {u".js", PERCEIVED_TYPE_TEXT},        {u".json", PERCEIVED_TYPE_TEXT},      {u".htm", PERCEIVED_TYPE_TEXT},
    {u".html", PERCEIVED_TYPE_TEXT},      {u".png", PERCEIVED_TYPE_IMAGE},      {u".gif", PERCEIVED_TYPE_IMAGE},
    {u".bmp", PERCEIVED_TYPE_IMAGE},      {u".jpg", PERCEIVED_TYPE_IMAGE},      {u".jpeg", PERCEIVED_TYPE_IMAGE},
    {u".jpe", PERCEIVED_TYPE_IMAGE},      {u".tif", PERCEIVED_TYPE_IMAGE},      {u".tiff", PERCEIVED_TYPE_IMAGE},
    {u".ico", PERCEIVED_TYPE_IMAGE},      {u".webp", PERCEIVED_TYPE_IMAGE},     {u".svg", PERCEIVED_TYPE_IMAGE},
    {u".mp2", PERCEIVED_TYPE_AUDIO},      {u".mp3", PERCEIVED_TYPE_AUDIO},      {u".m4a", PERCEIVED_TYPE_AUDIO},
    {u".wma", PERCEIVED_TYPE_AUDIO},      {u".wav", PERCEIVED_TYPE_AUDIO},      {u".aac", PERCEIVED_TYPE_AUDIO},
    {u".flac", PERCEIVED_TYPE_AUDIO},     {u".ogg", PERCEIVED_TYPE_AUDIO},      {u".mid", PERCEIVED_TYPE_AUDIO},
    {u".flv", PERCEIVED_TYPE_VIDEO},      {u".swf", PERCEIVED_TYPE_VIDEO},      {u".wmv", PERCEIVED_TYPE_VIDEO},
    {u".avi", PERCEIVED_TYPE_VIDEO},      {u".mov", PERCEIVED_TYPE_VIDEO},      {u".mp4", PERCEIVED_TYPE_VIDEO},
    {u".mpe", PERCEIVED_TYPE_VIDEO},      {u".mpg", PERCEIVED_TYPE_VIDEO},      {u".mpeg", PERCEIVED_TYPE_VIDEO},
    {u".m4v", PERCEIVED_TYPE_VIDEO},      {u".mkv", PERCEIVED_TYPE_VIDEO},      {u".webm", PERCEIVED_TYPE_VIDEO},
    {u".zip", PERCEIVED_TYPE_COMPRESSED}, {u".gz", PERCEIVED_TYPE_COMPRESSED},  {u".tgz", PERCEIVED_TYPE_COMPRESSED},
    {u".7z", PERCEIVED_TYPE_COMPRESSED},  {u".rar", PERCEIVED_TYPE_COMPRESSED}, {u".cab", PERCEIVED_TYPE_COMPRESSED},
    {u".lzh", PERCEIVED_TYPE_COMPRESSED}, {u".tar", PERCEIVED_TYPE_COMPRESSED}, {u".doc", PERCEIVED_TYPE_DOCUMENT},
    {u".docx", PERCEIVED_TYPE_DOCUMENT},  {u".xls", PERCEIVED_TYPE_DOCUMENT},   {u".xlsx", PERCEIVED_TYPE_DOCUMENT},
    {u".ppt", PERCEIVED_TYPE_DOCUMENT},   {u".pptx", PERCEIVED_TYPE_DOCUMENT},  {u".rtf", PERCEIVED_TYPE_DOCUMENT},
    {u".pdf", PERCEIVED_TYPE_DOCUMENT},   {u".dll", PERCEIVED_TYPE_SYSTEM},     {u".sys", PERCEIVED_TYPE_SYSTEM},
    {u".exe", PERCEIVED_TYPE_APPLICATION}, {u".com", PERCEIVED_TYPE_APPLICATION}, {u".bat", PERCEIVED_TYPE_APPLICATION},
    {u".cmd", PERCEIVED_TYPE_APPLICATION}, {u".msi", PERCEIVED_TYPE_APPLICATION},
};

// Covers the types the table above uses. A new type there needs a case here too: the null from the
// default branch would make SHStrDupW answer E_INVALIDARG for a known extension whenever its text
// is asked for.
const char16_t* TextOf(PERCEIVED type) {
  switch (type) {
    case PERCEIVED_TYPE_TEXT: return u"text";
    case PERCEIVED_TYPE_IMAGE: return u"image";
    case PERCEIVED_TYPE_AUDIO: return u"audio";
    case PERCEIVED_TYPE_VIDEO: return u"video";
    case PERCEIVED_TYPE_COMPRESSED: return u"compressed";
    case PERCEIVED_TYPE_DOCUMENT: return u"document";
    case PERCEIVED_TYPE_SYSTEM: return u"system";
    case PERCEIVED_TYPE_APPLICATION: return u"application";
    default: return nullptr;
  }
}

}  // namespace

namespace tw {

// Takes an extension, not a file name: ".TXT" finds the text row, "a.txt" is refused for want of a
// leading dot, and ".tar.gz" equals no row and ends in E_FAIL. `flag` and `typeText` may be null,
// `type` may not.
HRESULT PerceivedTypeOfExtension(LPCWSTR extension, PERCEIVED* type, PERCEIVEDFLAG* flag, LPWSTR* typeText) {
  // Cleared before the arguments are checked, so that a caller who frees the text after a failure
  // finds null there.
  if (typeText) *typeText = nullptr;
  if (!extension || !type || extension[0] != u'.') return E_INVALIDARG;
  *type = PERCEIVED_TYPE_UNSPECIFIED;
  if (flag) *flag = PERCEIVEDFLAG_UNDEFINED;
  for (const Association& known : kAssociations) {
    if (WideCompareNoCase(extension, known.extension) != 0) continue;
    *type = known.type;
    if (flag) *flag = PERCEIVEDFLAG_HARDCODED;
    // The text is allocated by SHStrDupW and belongs to the caller. If that allocation fails, its
    // error is returned although the type and flag are already filled in.
    return typeText ? SHStrDupW(TextOf(known.type), typeText) : S_OK;
  }
  return E_FAIL;
}

}  // namespace tw
