// The bookmark store (plug-in "BookmarkManagerV3"): a tree of items by id, its change sets, the
// account and sync of the maker's service, the file-organiser link and the JSON forms of the
// store. A change is recorded in the open change set and takes effect when the set is
// committed, at the latest 200 ms after the last change. Out texts are new YzIString objects,
// out arrays new YzIStringArray objects; a null required text gives E_INVALIDARG and a null
// out-pointer E_POINTER. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIBookmarkManagerV3 : public IUnknown {
 public:
  STDMETHOD(Commit)() = 0;
  // An empty parent is the tree's default parent.
  STDMETHOD(CreateItem)(LPCWSTR parentId, INT type, YzIString** id) = 0;
  STDMETHOD(DeleteItem)(LPCWSTR id) = 0;
  // Removes the item with what depends on it (labels detached, contents first); always S_OK.
  STDMETHOD(RemoveItem)(LPCWSTR id) = 0;
  STDMETHOD(SetProperty)(LPCWSTR id, LPCWSTR key, LPCWSTR value) = 0;
  // position: a fractional index among the new parent's children.
  STDMETHOD(MoveItem)(LPCWSTR id, LPCWSTR newParentId, double position) = 0;
  STDMETHOD(AddLabel)(LPCWSTR id, LPCWSTR labelId) = 0;
  STDMETHOD(RemoveLabel)(LPCWSTR id, LPCWSTR labelId) = 0;
  STDMETHOD(GetItemCount)(ULONGLONG* count) = 0;
  // key: "_children" or "label".
  STDMETHOD(GetChildren)(LPCWSTR id, LPCWSTR key, YzIStringArray** ids) = 0;
  STDMETHOD(GetStringProperty)(LPCWSTR id, LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(GetIntProperty)(LPCWSTR id, LPCWSTR key, LONGLONG* value) = 0;
  STDMETHOD(FindItemsByProperty)(LPCWSTR key, LPCWSTR value, YzIStringArray** ids) = 0;
  // One YzIStringDictionary per item, in the tree's order.
  STDMETHOD(GetAllItems)(YzIArray** items) = 0;
  STDMETHOD(SignUp)(LPCWSTR userName, LPCWSTR password, LPCWSTR mail) = 0;
  STDMETHOD(RemoveAccount)(LPCWSTR userName, LPCWSTR password) = 0;
  STDMETHOD(ChangeAccount)(LPCWSTR userName, LPCWSTR password, LPCWSTR newMail, LPCWSTR newPassword) = 0;
  STDMETHOD(RequestPassword)(LPCWSTR userName) = 0;
  STDMETHOD(GetTerms)(YzIString** terms) = 0;
  STDMETHOD(Login)(LPCWSTR userName, LPCWSTR password) = 0;
  STDMETHOD(StartSync)(INT method) = 0;
  STDMETHOD(Logout)() = 0;
  STDMETHOD(GetStatus)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SyncOmbrixFS)(INT mode) = 0;
  STDMETHOD(GetOmbrixFSValue)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(LocateOmbrixFS)() = 0;
  STDMETHOD(DisconnectOmbrixFS)() = 0;
  // The whole store as bookmark-file JSON.
  STDMETHOD(ExportJson)(YzIString** json) = 0;
  // Replaces the store from the text and saves it.
  STDMETHOD(ImportJson)(LPCWSTR json) = 0;
  // "{}" for an id not in the store.
  STDMETHOD(ExportItemJson)(LPCWSTR id, YzIString** json) = 0;
  // The JSON text stored under the key; the empty text when there is none.
  STDMETHOD(GetExtraValue)(LPCWSTR key, YzIString** json) = 0;
  STDMETHOD(SetPropertiesJson)(LPCWSTR id, LPCWSTR json) = 0;
  STDMETHOD(SetExtraValue)(LPCWSTR key, LPCWSTR json) = 0;
  STDMETHOD(SetEnabled)(BOOL enabled) = 0;
  STDMETHOD(IsEnabled)(BOOL* enabled) = 0;
  // Merges a bookmark file into the store and saves it.
  STDMETHOD(MergeFile)(LPCWSTR path) = 0;
  // Ends the OmbrixFS connection and reads the bookmark file into the store again when it changed
  // on disk (another program edited it): S_OK when reloaded, S_FALSE when the file is unchanged,
  // missing or damaged, which leaves the store as it was.
  STDMETHOD(ReloadFromFile)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBookmarkManagerV3, "862EC0F8-F203-49AB-92E2-852EA81F7E34")
