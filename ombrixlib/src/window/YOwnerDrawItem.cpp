/*
 * Keeps the record that an owner-drawn menu item points to through its item data: text, image
 * size, icon, submenu and flags. Both copying ways run through CopyFrom, which takes over the bare
 * icon handle; assignment then replaces that handle with a duplicate. The icon is freed by an
 * explicit Destroy.
 */
#include "ombrixlib/YOwnerDrawMenu.h"
#include "platform/gdi.h"


// The handle is cleared afterwards, so a second call finds nothing to free.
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

// The delegated constructor sets the defaults first, so data 0 leaves an empty item with id 0 and
// a 16 by 16 image.
YOwnerDrawItem::YOwnerDrawItem(ULONG_PTR itemData) : YOwnerDrawItem() {
  // All bits set marks an item without a record, as 0 does.
  if (itemData && itemData != ~static_cast<ULONG_PTR>(0)) CopyFrom(*reinterpret_cast<const YOwnerDrawItem*>(itemData));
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
