/*
 * Builds a dialog template in memory, in the classic or the extended layout, as one growing run of
 * bytes. Create starts over and writes the header, menu, class, caption and optional font;
 * AddControl then appends one item per call and raises the item count in the header already
 * written. Fields carry no names or offsets, so the order of the append calls is the format
 * itself.
 */
#include <cstring>

#include "platform/atl/dialog.h"
#include "platform/utf16.h"

namespace WTL {

void CMemDlgTemplate::Reset() {
  data_.clear();
  bytes_ = 0;
  extended_ = false;
}

void CMemDlgTemplate::AppendBytes(const void* data, std::size_t size) {
  // data_ counts DWORDs and bytes_ counts bytes, so the size is rounded up: 5 bytes held and 6
  // more give (5 + 6 + 3) / 4 = 3 DWORDs. The resize may move the storage.
  std::size_t needed = (bytes_ + size + sizeof(DWORD) - 1) / sizeof(DWORD);
  if (data_.size() < needed) data_.resize(needed, 0);
  std::memcpy(reinterpret_cast<BYTE*>(data_.data()) + bytes_, data, size);
  bytes_ += size;
}

void CMemDlgTemplate::Align() {
  static const BYTE zeros[4] = {};
  // The outer modulo turns a pad of 4 into 0: at 8 bytes nothing is added, at 10 bytes two zeros
  // are.
  std::size_t pad = (sizeof(DWORD) - bytes_ % sizeof(DWORD)) % sizeof(DWORD);
  if (pad) AppendBytes(zeros, pad);
}

void CMemDlgTemplate::AppendText(LPCWSTR text) {
  if (text) AppendBytes(text, tw::WideLength(text) * sizeof(WCHAR));
  AppendWord(0);
}

// An ordinal is 0xFFFF and the value; a null text is the single word 0 (none).
void CMemDlgTemplate::AppendStringOrId(ATL::_U_STRINGorID value) {
  if (value.m_lpstr == nullptr) {
    AppendWord(0);
  } else if (value.IsOrdinal()) {
    AppendWord(0xFFFF);
    AppendWord(value.Ordinal());
  } else {
    AppendText(value.m_lpstr);
  }
}

void CMemDlgTemplate::Create(bool extended, LPCWSTR caption, short x, short y, short cx, short cy, DWORD style,
                             DWORD exStyle, LPCWSTR fontName, WORD fontSize, WORD weight, BYTE italic, BYTE charset,
                             DWORD helpId, ATL::_U_STRINGorID className, ATL::_U_STRINGorID menu) {
  Reset();
  extended_ = extended;
  if (extended) {
    DLGTEMPLATEEX head{1, 0xFFFF, helpId, exStyle, style, 0, x, y, cx, cy};
    AppendBytes(&head, sizeof head);
  } else {
    DLGTEMPLATE head{style, exStyle, 0, x, y, cx, cy};
    AppendBytes(&head, sizeof head);
  }
  AppendStringOrId(menu);
  AppendStringOrId(className);
  AppendText(caption);
  // A reader learns from this style bit whether font fields follow, so they are written exactly
  // when it is set.
  if (style & DS_SETFONT) {
    AppendWord(fontSize);
    if (extended) {
      AppendWord(weight);
      AppendBytes(&italic, 1);
      AppendBytes(&charset, 1);
    }
    AppendText(fontName);
  }
}

void CMemDlgTemplate::AddControl(ATL::_U_STRINGorID className, WORD id, short x, short y, short cx, short cy,
                                 DWORD style, DWORD exStyle, ATL::_U_STRINGorID text, const WORD* creationData,
                                 WORD creationDataSize, DWORD helpId) {
  if (!IsValid()) return;
  Align();
  if (extended_) {
    DLGITEMTEMPLATEEX item{helpId, exStyle, style, x, y, cx, cy, id};
    AppendBytes(&item, sizeof item);
  } else {
    DLGITEMTEMPLATE item{style, exStyle, x, y, cx, cy, id};
    AppendBytes(&item, sizeof item);
  }
  AppendStringOrId(className);
  AppendStringOrId(text);
  if (creationData && creationDataSize) {
    // The size word counts itself in the classic form and only the data in the extended one.
    AppendWord(extended_ ? creationDataSize : WORD(creationDataSize + sizeof(WORD)));
    AppendBytes(creationData, creationDataSize);
  } else {
    AppendWord(0);
  }
  // Taken only after the appends, since they may move the storage.
  BYTE* head = reinterpret_cast<BYTE*>(data_.data());
  std::size_t countOffset = extended_ ? offsetof(DLGTEMPLATEEX, cDlgItems) : offsetof(DLGTEMPLATE, cdit);
  WORD count;
  std::memcpy(&count, head + countOffset, sizeof count);
  ++count;
  std::memcpy(head + countOffset, &count, sizeof count);
}

}  // namespace WTL
