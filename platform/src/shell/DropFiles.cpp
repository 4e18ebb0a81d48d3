// The shell's drag-and-drop helpers: the file list of a CF_HDROP block and the standard
// FORMATETC enumerator.
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "com/ItemEnumerator.h"
#include "platform/shell/dragdrop.h"

namespace {

// The file names of a CF_HDROP block. The block comes from another program's data object, so
// every name is read within the block's size: a list that runs off its end stops there.
std::vector<std::u16string> DroppedFiles(HDROP drop) {
  std::vector<std::u16string> files;
  HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  if (!bytes) return files;
  DROPFILES head{};
  if (size >= sizeof(head)) std::memcpy(&head, bytes, sizeof(head));
  if (size >= sizeof(head) && head.pFiles >= sizeof(head) && head.pFiles < size) {
    SIZE_T at = head.pFiles;
    if (head.fWide) {
      for (;;) {
        std::u16string name;
        char16_t c = 0;
        bool ended = false;
        for (; at + 2 <= size; at += 2) {
          std::memcpy(&c, bytes + at, 2);
          if (c == 0) {
            at += 2;
            ended = true;
            break;
          }
          name += c;
        }
        if (!ended || name.empty()) break;
        files.push_back(std::move(name));
      }
    } else {
      for (;;) {
        std::string name;
        bool ended = false;
        for (; at < size; ++at) {
          if (bytes[at] == 0) {
            ++at;
            ended = true;
            break;
          }
          name += char(bytes[at]);
        }
        if (!ended || name.empty()) break;
        files.push_back(tw::CodePageToWide(GetACP(), name));
      }
    }
  }
  GlobalUnlock(block);
  return files;
}

}  // namespace

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity) {
  const std::vector<std::u16string> files = DroppedFiles(drop);
  if (index == 0xFFFFFFFF) return UINT(files.size());
  if (index >= files.size()) return 0;
  const std::u16string& name = files[index];
  if (!file) return UINT(name.size());
  if (capacity == 0) return 0;
  const UINT copied = UINT(name.size()) < capacity - 1 ? UINT(name.size()) : capacity - 1;
  std::memcpy(file, name.data(), copied * sizeof(char16_t));
  file[copied] = 0;
  return copied;
}

HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC formats[], IEnumFORMATETC** enumerator) {
  if (!enumerator) return E_INVALIDARG;
  *enumerator = nullptr;
  if (count && !formats) return E_INVALIDARG;
  std::vector<FORMATETC> copy(formats, formats + count);
  for (FORMATETC& f : copy) f.ptd = nullptr;
  *enumerator = tw::com::ItemEnumerator<IEnumFORMATETC, FORMATETC>::Make(std::move(copy), 0).Detach();
  return *enumerator ? S_OK : E_OUTOFMEMORY;
}
