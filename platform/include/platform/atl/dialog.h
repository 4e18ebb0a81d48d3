// WTL's builder of in-memory dialog templates (each item on a 4-byte boundary). The dialog
// engine that runs a template belongs to the windows area. A builder belongs to one thread at a
// time.
#pragma once

#include <vector>
#include "platform/base.h"
#include "platform/user/dialog_template.h"

namespace ATL {

// A text or a 16-bit ordinal (a predefined class atom, a resource id), as template fields take.
class _U_STRINGorID {
 public:
  _U_STRINGorID(LPCWSTR text) : m_lpstr(text) {}  // NOLINT: both forms convert implicitly
  _U_STRINGorID(UINT id) : m_lpstr(reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(WORD(id)))) {}
  bool IsOrdinal() const { return (reinterpret_cast<ULONG_PTR>(m_lpstr) >> 16) == 0; }
  WORD Ordinal() const { return WORD(reinterpret_cast<ULONG_PTR>(m_lpstr)); }
  LPCWSTR m_lpstr;
};

}  // namespace ATL

namespace WTL {

// Builds a dialog template in memory: the header, then each control in the order added.
class TW_PLATFORM_API CMemDlgTemplate {
 public:
  enum StdCtrlType {
    CTRL_BUTTON = 0x0080,
    CTRL_EDIT = 0x0081,
    CTRL_STATIC = 0x0082,
    CTRL_LISTBOX = 0x0083,
    CTRL_SCROLLBAR = 0x0084,
    CTRL_COMBOBOX = 0x0085,
  };

  // Starts a template; the font fields are written when the style has DS_SETFONT (weight,
  // italic and charset only in the extended form).
  void Create(bool extended, LPCWSTR caption, short x, short y, short cx, short cy, DWORD style = 0,
              DWORD exStyle = 0, LPCWSTR fontName = nullptr, WORD fontSize = 0, WORD weight = 0, BYTE italic = 0,
              BYTE charset = 0, DWORD helpId = 0, ATL::_U_STRINGorID className = 0U,
              ATL::_U_STRINGorID menu = 0U);
  // Adds a control; `creationData` (the bytes after the size word) may be null.
  void AddControl(ATL::_U_STRINGorID className, WORD id, short x, short y, short cx, short cy, DWORD style,
                  DWORD exStyle, ATL::_U_STRINGorID text, const WORD* creationData = nullptr, WORD creationDataSize = 0,
                  DWORD helpId = 0);
  void AddStdControl(StdCtrlType type, WORD id, short x, short y, short cx, short cy, DWORD style, DWORD exStyle,
                     ATL::_U_STRINGorID text, const WORD* creationData = nullptr, WORD creationDataSize = 0,
                     DWORD helpId = 0) {
    AddControl(UINT(type), id, x, y, cx, cy, style, exStyle, text, creationData, creationDataSize, helpId);
  }

  bool IsValid() const { return !data_.empty(); }
  bool IsTemplateEx() const { return extended_; }
  // The template (a DLGTEMPLATEEX head when extended); null before Create. Valid until the next
  // change. DWORD-aligned.
  LPDLGTEMPLATE GetTemplatePtr() { return data_.empty() ? nullptr : reinterpret_cast<LPDLGTEMPLATE>(data_.data()); }
  std::size_t GetTemplateSize() const { return bytes_; }
  void Reset();

 private:
  void Align();
  void AppendBytes(const void* data, std::size_t size);
  void AppendWord(WORD value) { AppendBytes(&value, sizeof value); }
  void AppendText(LPCWSTR text);
  void AppendStringOrId(ATL::_U_STRINGorID value);

  std::vector<DWORD> data_;  // DWORD elements keep the block aligned
  std::size_t bytes_ = 0;
  bool extended_ = false;
};

}  // namespace WTL
