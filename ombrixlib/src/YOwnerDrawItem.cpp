#include "ombrixlib/YOwnerDrawMenu.h"
#include "platform/gdi.h"

#if !__has_include("platform/gdi/icon.h") || !__has_include("platform/gdi/draw_extras.h")
// Until the platform's icon and state-drawing functions exist, icons are carried but not drawn.
namespace {
#if !__has_include("platform/gdi/icon.h")
inline HICON CopyIcon(HICON icon) { return icon; }
inline HICON DuplicateIcon(HINSTANCE, HICON icon) { return icon; }
inline BOOL DestroyIcon(HICON) { return TRUE; }
#endif
#if !__has_include("platform/gdi/draw_extras.h")
#define DST_ICON 0x0003
#define DSS_MONO 0x0080
using DRAWSTATEPROC = BOOL (*)(HDC, LPARAM, WPARAM, int, int);
inline BOOL DrawStateW(HDC, HBRUSH, DRAWSTATEPROC, LPARAM, WPARAM, int, int, int, int, UINT) { return FALSE; }
inline BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int, int) {
  return Rectangle(dc, left, top, right, bottom);
}
#endif
}  // namespace
#endif

void YOwnerDrawIcon::Destroy() {
  if (m_hIcon) DestroyIcon(m_hIcon);
  m_hIcon = nullptr;
}

YOwnerDrawItem::YOwnerDrawItem()
    : m_dwValidate(kValidStamp),
      m_nID(0),
      m_nImageWidth(16),
      m_nImageHeight(16),
      m_hSubMenu(nullptr),
      m_bSeparator(false),
      m_bCheck(false),
      m_bDisable(false),
      m_bRadioCheck(false),
      m_bDefault(false),
      m_bRightOrder(false),
      m_bRightJustify(false),
      m_dwParam(0),
      m_dwValidate2(kValidStamp) {}

YOwnerDrawItem::YOwnerDrawItem(ULONG_PTR itemData) : YOwnerDrawItem() {
  if (itemData) CopyFrom(*reinterpret_cast<const YOwnerDrawItem*>(itemData));
}

YOwnerDrawItem::YOwnerDrawItem(const YOwnerDrawItem& other) : YOwnerDrawItem() { CopyFrom(other); }

YOwnerDrawItem& YOwnerDrawItem::operator=(const YOwnerDrawItem& other) {
  if (this == &other) return *this;
  CopyFrom(other);
  // An assigned item gets an icon of its own.
  m_icon.m_hIcon = other.m_icon.m_hIcon ? DuplicateIcon(nullptr, other.m_icon.m_hIcon) : nullptr;
  return *this;
}

YOwnerDrawItem::~YOwnerDrawItem() = default;

void YOwnerDrawItem::CopyFrom(const YOwnerDrawItem& other) {
  m_nID = other.m_nID;
  m_strText = other.m_strText;
  m_strDescription = other.m_strDescription;
  m_nImageWidth = other.m_nImageWidth;
  m_nImageHeight = other.m_nImageHeight;
  m_icon.m_hIcon = other.m_icon.m_hIcon;
  m_hSubMenu = other.m_hSubMenu;
  m_bSeparator = other.m_bSeparator;
  m_bRadioCheck = other.m_bRadioCheck;
  m_bDefault = other.m_bDefault;
  m_bRightOrder = other.m_bRightOrder;
  m_bRightJustify = other.m_bRightJustify;
  m_dwParam = other.m_dwParam;
}

void YOwnerDrawItem::Destroy() { m_icon.Destroy(); }
