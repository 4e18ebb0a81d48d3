// What OK and delete of the edit bookmark popup store.
#include <algorithm>

#include "EditBookmarkDialog.h"
#include "StoreAccess.h"
#include "core_library/TimedMessageBox.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIRssManager.h"

namespace bookmark_dialogs {

namespace {


}  // namespace

// Stores the popup's contents and closes it. In folder mode the pending folders come first, then
// the bookmark, then the move into its folder; in label mode StoreLabels does the work. Both ways
// leave itemId_ filled for a new bookmark, which RegisterFeed depends on.
void EditBookmarkDialog::OnOk() {
  auto store = Store();
  // Without the store nothing can be kept, so the popup stays open with what the user typed.
  if (!store) return;
  if (!labelMode_) StorePendingFolders();
  name_ = GetWindowTextString(GetDlgItem(window_, kName));
  const bool editing = !itemId_.empty();
  if (!labelMode_) {
    // Read after StorePendingFolders, since a folder made in this popup has no id before that and
    // would come out as kFolderRootId.
    const std::u16string target = SelectedFolder();
    if (editing) store->SetProperty(itemId_.c_str(), u"name", name_.c_str());
    else itemId_ = BookmarkFacadeV3::AddBookmark(kUnclassifiedId, name_.c_str(), uri_.c_str(), comment_.c_str());
    // A new bookmark is created in the unclassified folder and reaches its real one through this
    // move, which an edited bookmark shares.
    store->MoveItem(itemId_.c_str(), target.c_str(), 1.0);
    store->Commit();
  } else {
    StoreLabels();
  }
  RegisterFeed();
  // FillFolderTree reads this value back to preselect a folder for the next new bookmark. Label
  // mode has no folder tree to ask, so it records the root.
  const std::u16string lastFolder = labelMode_ ? std::u16string(kFolderRootId) : SelectedFolder();
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(u"client.BookmarkDialog-LastFolder", lastFolder.c_str());
  EndDialog(window_, IDOK);
}

// Brings the labels of the bookmark in line with the text box and the list, creating the bookmark
// first if it is new. It uses name_, which OnOk has read from the dialog beforehand.
void EditBookmarkDialog::StoreLabels() {
  auto store = Store();
  const std::vector<std::u16string> names =
      LabelsToAttach(ParseLabelText(GetWindowTextString(GetDlgItem(window_, kLabelText)), placeholder_), rows_, ListSelection());
  const bool editing = !itemId_.empty();
  if (editing) {
    // Only labels the bookmark had when the popup opened are candidates for removal, and they are
    // compared by name. If it had A and B and the names are now B and C, A is removed, and B and C
    // go through the loop below.
    for (const auto& [labelId, labelName] : initialLabels_)
      if (std::find(names.begin(), names.end(), labelName) == names.end()) store->RemoveLabel(itemId_.c_str(), labelId.c_str());
  } else {
    itemId_ = BookmarkFacadeV3::AddBookmark(kUnclassifiedId, name_.c_str(), uri_.c_str(), comment_.c_str());
  }
  for (const std::u16string& name : names) {
    BookmarkFacadeV3::AddLabelToItem(itemId_.c_str(), name.c_str());
    store->Commit();
  }
  // The work tray label is handled by its own flag, as AddLabelRows keeps it out of the list.
  if (workTray_) store->AddLabel(itemId_.c_str(), kWorkTrayId);
  else store->RemoveLabel(itemId_.c_str(), kWorkTrayId);
  if (editing) store->SetProperty(itemId_.c_str(), u"name", name_.c_str());
  StoreFavicon();
  store->Commit();
}

// A feed bookmark's feed is asked for once, so that the feed reader knows it and fetches it.
void EditBookmarkDialog::RegisterFeed() {
  auto store = Store();
  auto feeds = PluginByName<YzIRssManager>("RssManager");
  // itemId_ must already name a stored bookmark here, and one not marked as a feed ends the
  // method.
  if (!store || !feeds || IntProperty(store.Get(), itemId_, u"feed") != 1) return;
  INT state = 0;
  ComPtr<YzIArray> entries;
  feeds->GetFeed(BookmarkFacadeV3::GetFeedUri(itemId_.c_str()).c_str(), &state, entries.Put());
}

// Copies the icon key known for the page address to the bookmark. If the lookup gives anything but
// S_OK, the present icon stays. The property is written only when it differs, and the commit is
// left to StoreLabels.
void EditBookmarkDialog::StoreFavicon() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto store = Store();
  if (!resources || !store) return;
  ComPtr<YzIString> key;
  const std::u16string address = u"favicon://" + uri_;
  if (resources->GetResourcePath(address.c_str(), key.Put(), 0) != S_OK) return;
  const std::u16string favicon = GetStdStringFromInterface(key.Get(), u"");
  if (StringProperty(store.Get(), itemId_, u"favicon") != favicon)
    store->SetProperty(itemId_.c_str(), u"favicon", favicon.c_str());
}

// Removes the bookmark and closes the popup. For a page that is not stored yet there is nothing to
// remove, and the popup stays open. The result is IDOK, as after OnOk, so the return value does
// not tell the two apart.
void EditBookmarkDialog::OnDelete() {
  auto store = Store();
  if (!store || itemId_.empty()) return;
  // Part of the store's pending change set, which its session task commits.
  store->RemoveItem(itemId_.c_str());
  EndDialog(window_, IDOK);
}

}  // namespace bookmark_dialogs
