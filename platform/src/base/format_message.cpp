/*
 * Gives the text for a system error number from a fixed table built into the program.
 * FormatMessageW first turns away the requests it cannot serve, then looks the number up, copies
 * the text, adds a line break unless told not to, and puts the result in the caller's buffer or in
 * a block it allocates. Each failure goes through one helper that sets the last error and yields
 * 0. The table is constant and the code keeps no state of its own between calls.
 */
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base.h"
#include "platform/kernel/memory.h"

namespace {

struct SystemMessage {
  DWORD code;
  // A view of a literal, so its size leaves out the terminator; FormatMessageW has to add one
  // itself.
  std::u16string_view text;
};

// Sorted by code. HRESULTs of FACILITY_WIN32 are looked up by their Win32 code.
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, u"The operation succeeded."},
    {ERROR_INVALID_FUNCTION, u"The function is not valid here."},
    {ERROR_FILE_NOT_FOUND, u"The file was not found."},
    {ERROR_PATH_NOT_FOUND, u"The path was not found."},
    {ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory for the operation."},
    {ERROR_BAD_FORMAT, u"The program's format is not valid."},
    {ERROR_INVALID_DATA, u"The data is not valid."},
    {ERROR_OUTOFMEMORY, u"Memory ran out."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_BAD_LENGTH, u"The length is not valid."},
    {ERROR_WRITE_FAULT, u"The device could not be written to."},
    {ERROR_SHARING_VIOLATION, u"The file is in use by another process."},
    {ERROR_HANDLE_EOF, u"The end of the file was reached."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_BUFFER_OVERFLOW, u"The name is too long for the buffer."},
    {ERROR_DISK_FULL, u"The disk is full."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not available on this system."},
    {ERROR_INSUFFICIENT_BUFFER, u"The buffer is too small."},
    {ERROR_INVALID_NAME, u"The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, u"The module was not found."},
    {ERROR_PROC_NOT_FOUND, u"The procedure was not found."},
    {ERROR_NEGATIVE_SEEK, u"The position would be before the start of the file."},
    {ERROR_DIR_NOT_EMPTY, u"The folder is not empty."},
    {ERROR_NOT_LOCKED, u"The memory block is not locked."},
    {ERROR_BAD_PATHNAME, u"The path is not valid."},
    {ERROR_ALREADY_EXISTS, u"The file or object already exists."},
    {ERROR_BAD_EXE_FORMAT, u"The file is not a program this system can run."},
    {ERROR_ENVVAR_NOT_FOUND, u"The environment variable was not found."},
    {ERROR_FILENAME_EXCED_RANGE, u"The file name is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {WAIT_TIMEOUT_ERROR, u"The wait timed out."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The folder name is not valid."},
    {ERROR_NOT_OWNER, u"The caller does not own the mutex."},
    {ERROR_TOO_MANY_POSTS, u"The semaphore cannot be raised further."},
    {ERROR_PARTIAL_COPY, u"Only part of the memory could be read."},
    {ERROR_MR_MID_NOT_FOUND, u"The system has no text for the message number."},
    {ERROR_INVALID_ADDRESS, u"The address is not valid."},
    {ERROR_IO_PENDING, u"The operation is in progress."},
    {ERROR_NOACCESS, u"The memory cannot be accessed."},
    {ERROR_INVALID_FLAGS, u"The flags are not valid."},
    {ERROR_BADKEY, u"The registry key is not valid."},
    {ERROR_KEY_DELETED, u"The registry key has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, u"A character has no mapping in the code page."},
    {ERROR_MAPPED_ALIGNMENT, u"The address does not fall on the allocation granularity."},
    {ERROR_NO_ASSOCIATION, u"No program is associated with the file for this operation."},
    {ERROR_CANCELLED, u"The user cancelled the operation."},
    {ERROR_INVALID_WINDOW_HANDLE, u"The window handle is not valid."},
    {ERROR_TIMEOUT, u"The operation timed out."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The file has no resource of that type."},
    {DWORD(E_NOTIMPL), u"Not implemented."},
    {DWORD(E_NOINTERFACE), u"The interface is not supported."},
    {DWORD(E_POINTER), u"The pointer is not valid."},
    {DWORD(E_ABORT), u"The operation was aborted."},
    {DWORD(E_FAIL), u"Unspecified error."},
    {DWORD(E_UNEXPECTED), u"An unexpected failure occurred."},
};

// The pointer returned leads into the constant table, so it stays valid and nobody frees it. Null
// means that the table has no such code.
const std::u16string_view* FindSystemMessage(DWORD code) {
  // 0x80070005 becomes 5 and finds ERROR_ACCESS_DENIED. E_FAIL, 0x80004005, has another upper half
  // and is compared whole.
  if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFFu;
  for (const SystemMessage& m : kSystemMessages)
    if (m.code == code) return &m.text;
  return nullptr;
}

// Returns 0, the failure result of FormatMessageW, so that a check can set the error and leave in
// one statement.
DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*) {
  // Needed even with FORMAT_MESSAGE_ALLOCATE_BUFFER, because the address of the new block is
  // stored through this pointer.
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
  // Tested before the system flag, so a request that combines the two is refused as well.
  if (flags & FORMAT_MESSAGE_FROM_STRING) return Fail(ERROR_NOT_SUPPORTED);
  // A module is no source here: asked for alone it fails as if it held no message table, and
  // together with the system flag it is ignored.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM))
    return Fail((flags & FORMAT_MESSAGE_FROM_HMODULE) ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER);
  const std::u16string_view* found = FindSystemMessage(messageId);
  if (!found) return Fail(ERROR_MR_MID_NOT_FOUND);

  std::u16string text(*found);
  // Only the full mask in the low byte leaves the line break out. Other widths, 0 included, add it
  // and do not wrap the text.
  if ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK) text += u"\r\n";
  // Counted in UTF-16 units without the terminator: "Access is denied." has 17, and 19 with the
  // line break, so the caller's buffer must hold 20.
  const DWORD length = DWORD(text.size());

  WCHAR* target = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // When allocating, size is a minimum: for a length of 19, a size of 0 gives 20 units and a
    // size of 64 gives 64.
    SIZE_T units = length + 1 > size ? length + 1 : size;
    // The block passes to the caller, who releases it with LocalFree.
    target = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
    // Leaves before the caller's pointer is written, so that it keeps its former value.
    if (!target) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *reinterpret_cast<LPWSTR*>(buffer) = target;
  } else if (size < length + 1) {
    // The text is not cut to fit: the buffer stays as it was.
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(target, text.data(), length * sizeof(WCHAR));
  // The copy above moved only the text itself, so the terminator goes in separately and is not
  // counted in the result.
  target[length] = 0;
  return length;
}
