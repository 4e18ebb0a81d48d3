// The settings the account side of the bookmark store keeps: the account, its protected
// password and the state of the last sync. Shared by the account operations and the sync.
#pragma once

namespace bookmark {

inline constexpr char16_t kUserName[] = u"client.BookmarkV3-Pass3UserName";
inline constexpr char16_t kPassword[] = u"client.BookmarkV3-Pass3Pass";
inline constexpr char16_t kAccountChanged[] = u"client.BookmarkV3-Pass3AccountChanged";
inline constexpr char16_t kSyncHash[] = u"client.BookmarkV3-Pass3SyncHash";
inline constexpr char16_t kSyncTime[] = u"client.BookmarkV3-Pass3SyncTime";
inline constexpr char16_t kSyncedRevision[] = u"client.BookmarkV3-Pass3SyncedRevision";
inline constexpr char16_t kUseBookmark[] = u"client.OmbrixPass-UseOmbrixBookmark";
// "true": the user chose not to keep the password; it then lives only in the process value
// below, in protected form, which is never written to the settings file.
inline constexpr char16_t kNoSavePassword[] = u"client.BookmarkV3-Pass3NoSavePassword";
inline constexpr char16_t kSessionPassword[] = u"app.BookmarkV3-Pass3Pass";

}  // namespace bookmark
