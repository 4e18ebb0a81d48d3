// The task bar's jump lists: the object array and collection (CLSID_EnumerableObjectCollection)
// and the custom destination list (CLSID_DestinationList), in-process classes registered with
// the platform's class table from the start. There is no task bar here, so a committed list is
// kept per application id in the process, where CommittedJumpList reads it back, and the
// destinations "the user removed" are what SetRemovedJumpListDestinations last gave. A list
// object belongs to one thread; the kept lists take a lock and are emptied when the platform
// state is reset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_DestinationList = tw::GuidFromText("77F10CF0-3DB5-4966-B520-B7C54FD35ED6");
inline constexpr CLSID CLSID_EnumerableObjectCollection = tw::GuidFromText("2D3468C1-36A7-43B6-AC24-D3F02FD9607A");

enum KNOWNDESTCATEGORY { KDC_FREQUENT = 1, KDC_RECENT = 2 };

class IObjectArray : public IUnknown {
 public:
  STDMETHOD(GetCount)(UINT* count) = 0;
  // E_INVALIDARG past the end.
  STDMETHOD(GetAt)(UINT index, REFIID riid, void** object) = 0;
};
TW_DECLARE_INTERFACE_ID(IObjectArray, "92CA9DCD-5622-4BBA-A805-5E9F541BD8C9")

class IObjectCollection : public IObjectArray {
 public:
  // E_INVALIDARG for a null object; the collection holds one reference.
  STDMETHOD(AddObject)(IUnknown* object) = 0;
  STDMETHOD(AddFromArray)(IObjectArray* source) = 0;
  STDMETHOD(RemoveObjectAt)(UINT index) = 0;
  STDMETHOD(Clear)() = 0;
};
TW_DECLARE_INTERFACE_ID(IObjectCollection, "5632B1A4-E38A-400A-928A-D4CD63230295")

class ICustomDestinationList : public IUnknown {
 public:
  // An application user model id has 1 to 128 characters: E_INVALIDARG otherwise.
  STDMETHOD(SetAppID)(LPCWSTR appId) = 0;
  // Starts a list: the number of slots the task bar shows and the destinations the user removed
  // since the last commit. E_UNEXPECTED while a list is under way.
  STDMETHOD(BeginList)(UINT* minSlots, REFIID riid, void** removed) = 0;
  // Only shell links are destinations here. A category holding a link the user removed
  // (same target and arguments, case aside) is refused with E_INVALIDARG, and that session's
  // commit keeps the removed list.
  STDMETHOD(AppendCategory)(LPCWSTR category, IObjectArray* items) = 0;
  STDMETHOD(AppendKnownCategory)(KNOWNDESTCATEGORY category) = 0;
  STDMETHOD(AddUserTasks)(IObjectArray* tasks) = 0;
  // Keeps the list as the application's jump list. E_UNEXPECTED without BeginList.
  STDMETHOD(CommitList)() = 0;
  STDMETHOD(GetRemovedDestinations)(REFIID riid, void** removed) = 0;
  // The list of that application id (null: the one set) is dropped; S_OK when there was none.
  STDMETHOD(DeleteList)(LPCWSTR appId) = 0;
  STDMETHOD(AbortList)() = 0;
};
TW_DECLARE_INTERFACE_ID(ICustomDestinationList, "6332DEBF-87B5-4670-90C0-5E57B408A49E")

namespace tw {

// One shell link of a jump list, as read back from the link when the list was committed.
struct JumpListLink {
  std::u16string path;
  std::u16string arguments;
  std::u16string title;  // "System.Title"
  std::u16string description;
  std::u16string iconPath;
  int iconIndex = 0;
};
struct JumpListCategory {
  std::u16string title;                   // empty for a known category
  KNOWNDESTCATEGORY known = KDC_FREQUENT;  // only for a known category
  std::vector<JumpListLink> links;
};
struct JumpList {
  std::vector<JumpListCategory> categories;  // in the order appended
  std::vector<JumpListLink> tasks;
};

// The list last committed for the application id, or none (never committed, or deleted).
TW_PLATFORM_API std::optional<JumpList> CommittedJumpList(const std::u16string& appId);
// The destinations BeginList reports as removed by the user of that application id.
TW_PLATFORM_API void SetRemovedJumpListDestinations(const std::u16string& appId, std::vector<JumpListLink> removed);
// The slot count BeginList reports; 10 until set, and again after a reset.
TW_PLATFORM_API void SetJumpListSlotCount(UINT slots);

}  // namespace tw
