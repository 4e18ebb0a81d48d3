// The recovery's and the editor's model of one bookmark document: every entry of the
// document's "Items" member is an item (folder, label, label group or bookmark) that wraps its
// JSON object, mirrors a fixed set of its members as typed fields and writes them back on a
// save; containers keep their children in item lists that tell their owner, their parentage and
// the views of each change. A document and its items belong to one thread at a time; the
// display texts (IBookmarkItemLang) are shared by every document and take a lock.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Json.h"
#include "platform/com/object.h"

enum TBookmarkItemType { bdtUnknown, bdtFolder, bdtLabel, bdtGroup, bdtBookmark };
using TBookmarkItemTypeSet = unsigned;  // bit (1 << type) per type
enum TBookmarkFolderType { bftNormal, bftUnClassified, bftBookmarkBar };
enum TBookmarkLabelType { bltNormal, bltWorkTray, bltAll, bltRibbon, bltNoLabels };
enum TBookmarkManagementMode { bmmFolder, bmmLabel };
enum TBookmarkSortType { bstNone, bstName, bstUrl, bstLastVisitied };

inline constexpr char16_t kRootFolderId[] = u"{00000000-0000-0000-1000-000000000001}";
inline constexpr char16_t kUnclassifiedFolderId[] = u"{00000000-0000-0000-1000-000000000003}";
inline constexpr char16_t kBookmarkBarFolderId[] = u"{00000000-0000-0000-1000-000000000004}";
inline constexpr char16_t kRootLabelId[] = u"{00000000-0000-0000-2000-000000000001}";
inline constexpr char16_t kRibbonLabelId[] = u"{00000000-0000-0000-3000-000000000001}";
inline constexpr char16_t kWorkTrayLabelId[] = u"{00000000-0000-0000-3000-000000000002}";
inline constexpr char16_t kAllItemsLabelId[] = u"{2754FBEC-1C56-4DD8-8035-8B180E08D16A}";
inline constexpr char16_t kNoLabelsLabelId[] = u"{F53D40DA-5834-4D0B-8AF4-CA7258EF4CEC}";
inline constexpr char16_t kTemporaryFolderId[] = u"{9034504D-D74F-42FE-A49E-135230F0A1E2}";

// The work-tray, all-bookmarks, ribbon and no-label ids, exactly.
bool IsPermanentLabelId(const std::u16string& id);
// An id's length: 38 characters.
bool IsGuidText(const std::u16string& text);

inline constexpr int kSelectionSlots = 20;

class IBookmarkItemLang : public IUnknown {
 public:
  STDMETHOD_(std::u16string, Get_BOOKMARK_ALLITEMS)() = 0;
  STDMETHOD_(std::u16string, Get_BOOKMARK_BOOKMARKBAR)() = 0;
  STDMETHOD_(std::u16string, Get_BOOKMARK_NOLABELS)() = 0;
  STDMETHOD_(std::u16string, Get_BOOKMARK_RIBBON)() = 0;
  STDMETHOD_(std::u16string, Get_BOOKMARK_UNCLASSIFIED)() = 0;
  STDMETHOD_(std::u16string, Get_BOOKMARK_WORKTRAY)() = 0;
  STDMETHOD_(std::u16string, Get_BOOKMARK_OMBRIXFOLDER)() = 0;
  STDMETHOD_(void, Set_BOOKMARK_ALLITEMS)(const std::u16string& value) = 0;
  STDMETHOD_(void, Set_BOOKMARK_BOOKMARKBAR)(const std::u16string& value) = 0;
  STDMETHOD_(void, Set_BOOKMARK_NOLABELS)(const std::u16string& value) = 0;
  STDMETHOD_(void, Set_BOOKMARK_RIBBON)(const std::u16string& value) = 0;
  STDMETHOD_(void, Set_BOOKMARK_UNCLASSIFIED)(const std::u16string& value) = 0;
  STDMETHOD_(void, Set_BOOKMARK_WORKTRAY)(const std::u16string& value) = 0;
  STDMETHOD_(void, Set_BOOKMARK_OMBRIXFOLDER)(const std::u16string& value) = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkItemLang, "6E1C2A4B-3F0D-4E57-9B8A-2C6D7E1F0A31")

class IBookmarkItem;
class IBookmarkItemList;
class IBookmarkContainer;
class IBookmarkFolder;
class IBookmarkLabel;
class IBookmarkLabelGroup;
class IBookmark;

// The walk over an item and, for a container, its children: setting the flag stops it.
using TBookmarkItemProc = std::function<void(IBookmarkItem* item, bool& stop)>;
// An order of items: negative, zero or positive as a comes before, with or after b.
using TBookmarkItemCompare = std::function<int(IBookmarkItem* a, IBookmarkItem* b)>;
using TBookmarkItemListEvent = std::function<void(IBookmarkItemList* list)>;

class IBookmarkItem : public IUnknown {
 public:
  STDMETHOD_(std::u16string, Get_GuidStr)() = 0;
  STDMETHOD_(void, Set_GuidStr)(const std::u16string& value) = 0;
  // The raw name; for a permanent item with display texts, the text of its well-known id.
  STDMETHOD_(std::u16string, Get_Name)() = 0;
  STDMETHOD_(void, Set_Name)(const std::u16string& value) = 0;
  STDMETHOD_(TBookmarkItemType, Get_ItemType)() = 0;
  STDMETHOD_(void, Set_ItemType)(TBookmarkItemType value) = 0;
  // UTC seconds since 1970, as the store keeps them.
  STDMETHOD_(LONGLONG, Get_LastUpdateTime)() = 0;
  STDMETHOD_(void, Set_LastUpdateTime)(LONGLONG value) = 0;
  STDMETHOD_(bool, Get_Permanent)() = 0;
  STDMETHOD_(void, Set_Permanent)(bool value) = 0;
  STDMETHOD_(INT, Get_StableSortIndex)() = 0;
  STDMETHOD_(void, Set_StableSortIndex)(INT value) = 0;
  STDMETHOD_(INT, Get_GlobalItemOrder)() = 0;
  STDMETHOD_(void, Set_GlobalItemOrder)(INT value) = 0;
  // The item's own object with its fields written in (not a copy).
  STDMETHOD_(ComPtr<IJSONObject>, GetJSON)() = 0;
  STDMETHOD_(bool, Contains)(IBookmarkItem* item) = 0;
  STDMETHOD_(bool, IsSame)(IBookmarkItem* other) = 0;
  // The views' icon objects, one per expanded state.
  STDMETHOD_(ComPtr<IUnknown>, Get_FaviconCache)(bool expanded) = 0;
  STDMETHOD_(void, Set_FaviconCache)(bool expanded, IUnknown* holder) = 0;
  STDMETHOD_(bool, Get_IsBookmark)() = 0;
  STDMETHOD_(bool, IsFolder)() = 0;
  STDMETHOD_(bool, IsLabel)() = 0;
  STDMETHOD_(bool, IsLabelGroup)() = 0;
  STDMETHOD_(bool, IsBookmark)() = 0;
  STDMETHOD_(bool, IsContainer)() = 0;
  STDMETHOD_(ComPtr<IBookmarkFolder>, AsFolder)() = 0;
  STDMETHOD_(ComPtr<IBookmarkLabel>, AsLabel)() = 0;
  STDMETHOD_(ComPtr<IBookmarkLabelGroup>, AsLabelGroup)() = 0;
  STDMETHOD_(ComPtr<IBookmark>, AsBookmark)() = 0;
  STDMETHOD_(ComPtr<IBookmarkContainer>, AsContainer)() = 0;
  STDMETHOD_(bool, IsSeparator)() = 0;
  STDMETHOD_(std::u16string, GetJSONText)() = 0;
  // Loads the members of an object parsed from the text; other text is ignored.
  STDMETHOD_(void, SetJSONText)(const std::u16string& text) = 0;
  STDMETHOD_(void, ForEach)(const TBookmarkItemProc& callback, bool& stop) = 0;
  STDMETHOD_(std::u16string, GetIconPath)(bool expanded) = 0;
  STDMETHOD_(INT, Get_Tag)() = 0;
  STDMETHOD_(void, Set_Tag)(INT value) = 0;
  STDMETHOD_(std::u16string, Get_Comment)() = 0;
  STDMETHOD_(void, Set_Comment)(const std::u16string& value) = 0;
  STDMETHOD_(bool, Get_ExistComment)() = 0;
  STDMETHOD_(void, Set_ExistComment)(bool value) = 0;
  STDMETHOD_(LONGLONG, Get_AddTime)() = 0;
  STDMETHOD_(void, Set_AddTime)(LONGLONG value) = 0;
  // The folder that holds the item in the folder tree; not counted.
  STDMETHOD_(IBookmarkContainer*, Get_Parent)() = 0;
  STDMETHOD_(void, Set_Parent)(IBookmarkContainer* value) = 0;
  STDMETHOD_(bool, Get_DontSerialize)() = 0;
  STDMETHOD_(void, Set_DontSerialize)(bool value) = 0;
  STDMETHOD_(std::u16string, Get_Individual)() = 0;
  STDMETHOD_(void, Set_Individual)(const std::u16string& value) = 0;
  STDMETHOD_(bool, Get_ExistIndividual)() = 0;
  STDMETHOD_(void, Set_ExistIndividual)(bool value) = 0;
  STDMETHOD_(void, UpdateJSON)() = 0;
  STDMETHOD_(void, LoadFromJSON)(IJSONObject* object) = 0;
  STDMETHOD_(void, AssignTo)(IBookmarkItem* destination) = 0;
  // A copy of the item and, for a container, of everything below it, all with new ids, not
  // permanent and without a parent; null when the copy fails.
  STDMETHOD_(ComPtr<IBookmarkItem>, Clone)() = 0;
  STDMETHOD_(void, ReleaseTree)() = 0;
  STDMETHOD_(bool, Get_Selected)(INT index) = 0;
  STDMETHOD_(void, Set_Selected)(INT index, bool value) = 0;
  STDMETHOD_(bool, Get_SaveSelected)(INT index) = 0;
  STDMETHOD_(void, Set_SaveSelected)(INT index, bool value) = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkItem, "3B7E5C1A-9D24-4F6B-8E0C-7A1D2F3E4B51")

class IBookmarkItemListChangeEventListener : public IUnknown {
 public:
  STDMETHOD_(void, DoChange)(IBookmarkItemList* list) = 0;
  STDMETHOD_(void, Set_OnChange)(TBookmarkItemListEvent handler) = 0;
  STDMETHOD_(TBookmarkItemListEvent, Get_OnChange)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkItemListChangeEventListener, "8C2F4A6E-1B3D-4C5E-9F70-2A4B6C8D0E12")

class IBookmarkItemList : public IUnknown {
 public:
  STDMETHOD_(void, Set_StopUpdate)(bool value) = 0;
  STDMETHOD_(bool, Get_StopUpdate)() = 0;
  STDMETHOD_(TBookmarkItemListEvent, Get_OnUpdate)() = 0;
  STDMETHOD_(void, Set_OnUpdate)(TBookmarkItemListEvent handler) = 0;
  STDMETHOD_(INT, Count)() = 0;
  STDMETHOD_(ComPtr<IBookmarkItem>, Get_Item)(INT index) = 0;
  STDMETHOD_(INT, Add)(IBookmarkItem* item) = 0;
  STDMETHOD_(INT, Remove)(IBookmarkItem* item) = 0;
  STDMETHOD_(void, Delete)(INT index) = 0;
  STDMETHOD_(void, Insert)(INT index, IBookmarkItem* item) = 0;
  STDMETHOD_(void, Clear)() = 0;
  STDMETHOD_(INT, IndexOf)(IBookmarkItem* item) = 0;
  STDMETHOD_(ComPtr<IBookmarkItem>, Extract)(IBookmarkItem* item) = 0;
  STDMETHOD_(IBookmarkContainer*, Get_OwnerItem)() = 0;
  STDMETHOD_(void, Set_OwnerItem)(IBookmarkContainer* owner) = 0;
  STDMETHOD_(void, Sort)(const TBookmarkItemCompare& compare) = 0;
  STDMETHOD_(void, ForEach)(const TBookmarkItemProc& callback, bool& stop) = 0;
  STDMETHOD_(void, SortById)() = 0;
  STDMETHOD_(void, AddListener)(IBookmarkItemListChangeEventListener* listener) = 0;
  STDMETHOD_(void, RemoveListener)(IBookmarkItemListChangeEventListener* listener) = 0;
  STDMETHOD_(void, BeginUpdate)() = 0;
  STDMETHOD_(void, EndUpdate)() = 0;
  STDMETHOD_(void, ReleaseOwner)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkItemList, "5D9A1E3C-7B2F-4A68-8C1E-3F5A7B9C1D24")

class IBookmarkContainer : public IBookmarkItem {
 public:
  // The child list's report of an item added (true) or taken out (false).
  STDMETHOD_(void, AttachChild)(IBookmarkItem* item, bool attach) = 0;
  STDMETHOD_(ComPtr<IBookmarkItemList>, Get_Items)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkContainer, "A4C6E8F0-2B1D-4E3F-9A5B-7C9D1E3F5A62")

class IBookmarkFolder : public IBookmarkContainer {
 public:
  STDMETHOD_(TBookmarkFolderType, Get_FolderType)() = 0;
  STDMETHOD_(bool, IsTemporary)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkFolder, "B5D7F9A1-3C2E-4F40-8B6C-8D0E2F4A6B73")

class IBookmarkLabel : public IBookmarkContainer {
 public:
  STDMETHOD_(INT, Get_Color)() = 0;
  STDMETHOD_(void, Set_Color)(INT value) = 0;
  STDMETHOD_(TBookmarkLabelType, Get_LabelType)() = 0;
  STDMETHOD_(void, Set_LabelType)(TBookmarkLabelType value) = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkLabel, "C6E8A0B2-4D3F-4051-9C7D-9E1F3A5B7C84")

class IBookmarkLabelGroup : public IBookmarkContainer {};
TW_DECLARE_INTERFACE_ID(IBookmarkLabelGroup, "D7F9B1C3-5E40-4162-8D8E-0F2A4B6C8D95")

class IBookmark : public IBookmarkItem {
 public:
  STDMETHOD_(std::u16string, Get_URL)() = 0;
  STDMETHOD_(void, Set_URL)(const std::u16string& value) = 0;
  STDMETHOD_(std::u16string, Get_Favicon)() = 0;
  STDMETHOD_(void, Set_Favicon)(const std::u16string& value) = 0;
  // The bookmark's own list of label ids, not a copy.
  STDMETHOD_(std::vector<std::u16string>&, Get_Labels)() = 0;
  // Replaces the label ids by those of the array's texts, each once (ignoring case, first form
  // kept); marks the bookmark changed only when the list differs.
  STDMETHOD_(void, SetLabels)(IJSONArray* labels) = 0;
  STDMETHOD_(LONGLONG, Get_CacheLastVisited)() = 0;
  STDMETHOD_(void, Set_CacheLastVisited)(LONGLONG value) = 0;
  STDMETHOD_(bool, Get_HasLastVisitedCache)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmark, "E80AC2D4-6F51-4273-9E9F-1A3B5C7D9EA6")

// One whole bookmark document: its items arranged as the folder tree under the root folder and
// as the label view (the work tray, all bookmarks, the ribbon, the bookmarks without a label,
// then the label tree), written back as the store's JSON.
class IBookmarkData : public IUnknown {
 public:
  STDMETHOD_(TBookmarkManagementMode, Get_BookmarkManagementMode)() = 0;
  STDMETHOD_(void, Set_BookmarkManagementMode)(TBookmarkManagementMode mode) = 0;
  // The label view, or the root folder's children (null without a root folder).
  STDMETHOD_(ComPtr<IBookmarkItemList>, GetRootItems)() = 0;
  STDMETHOD_(void, ForEach)(const TBookmarkItemProc& callback, bool& stop) = 0;
  STDMETHOD_(void, LoadFromJSONObject)(IJSONObject* json, IBookmarkItemLang* lang) = 0;
  STDMETHOD_(ComPtr<IJSONObject>, SaveToJSONObject)() = 0;
  // Writes the text whole in place of the file; a failure leaves the file as it was and is not
  // reported.
  STDMETHOD_(void, SaveToFile)(const std::u16string& fileName) = 0;
  STDMETHOD_(std::u16string, GetJSONText)() = 0;
  // Sorts the current view's tree, unless the same sort was the last one applied to it.
  STDMETHOD_(void, Sort)(TBookmarkSortType sortType, bool ascending, const TBookmarkItemCompare& compareLastVisited) = 0;
  STDMETHOD_(ComPtr<IBookmarkFolder>, Get_RootFolder)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBookmarkData, "F91BD3E5-7A62-4384-8FA0-2B4C6D8E0FB7")

// The display texts of the permanent items, shared by every document; each get and set takes
// the lock.
class TBookmarkItemLangImpl final : public tw::ComObject<TBookmarkItemLangImpl, IBookmarkItemLang> {
 public:
#define TW_BOOKMARK_TEXT(NAME)                                                     \
  STDMETHODIMP_(std::u16string) Get_##NAME() override {                           \
    std::lock_guard guard(FLock);                                                 \
    return F##NAME;                                                               \
  }                                                                               \
  STDMETHODIMP_(void) Set_##NAME(const std::u16string& value) override {          \
    std::lock_guard guard(FLock);                                                 \
    F##NAME = value;                                                              \
  }
  TW_BOOKMARK_TEXT(BOOKMARK_ALLITEMS)
  TW_BOOKMARK_TEXT(BOOKMARK_BOOKMARKBAR)
  TW_BOOKMARK_TEXT(BOOKMARK_NOLABELS)
  TW_BOOKMARK_TEXT(BOOKMARK_RIBBON)
  TW_BOOKMARK_TEXT(BOOKMARK_UNCLASSIFIED)
  TW_BOOKMARK_TEXT(BOOKMARK_WORKTRAY)
  TW_BOOKMARK_TEXT(BOOKMARK_OMBRIXFOLDER)
#undef TW_BOOKMARK_TEXT

 private:
  friend ComObject;
  TBookmarkItemLangImpl() = default;
  std::mutex FLock;
  std::u16string FBOOKMARK_BOOKMARKBAR, FBOOKMARK_ALLITEMS, FBOOKMARK_WORKTRAY, FBOOKMARK_NOLABELS, FBOOKMARK_RIBBON,
      FBOOKMARK_UNCLASSIFIED, FBOOKMARK_OMBRIXFOLDER;
};

class TBookmarkItemFactory {
 public:
  static std::u16string GetBookmarkTypeName(TBookmarkItemType type);
  // "folder", "label", "group" or "item", ignoring case; anything else is bdtUnknown.
  static TBookmarkItemType GetTypeFromTypeName(const std::u16string& name);
  // The item of the object's "type", loaded from it (the object is kept, not copied); null for
  // an unknown type.
  static ComPtr<IBookmarkItem> CreateItemFromJSONObject(IJSONObject* object, const std::u16string& guid,
                                                        IBookmarkItemLang* lang);
  // A new empty item of the type with its own empty object; null for bdtUnknown.
  static ComPtr<IBookmarkItem> CreateItem(TBookmarkItemType type, const std::u16string& guid, IBookmarkItemLang* lang);
  // The folder of search results: its children keep their real parents.
  static ComPtr<IBookmarkFolder> CreateTemporaryFolder(IBookmarkItemLang* lang);
  // A list that no container owns.
  static ComPtr<IBookmarkItemList> CreateItemList();
  static ComPtr<IBookmarkItemListChangeEventListener> CreateListener(TBookmarkItemListEvent onChange);
  // The document of a JSON value; null unless it is an object.
  static ComPtr<IBookmarkData> CreateBookmarkData(IJSONValue* json, IBookmarkItemLang* lang);
};

// The document of a JSON text; null when it does not parse to an object or does not load.
ComPtr<IBookmarkData> CreateBookmarkDataFromText(const std::u16string& text, IBookmarkItemLang* lang);
