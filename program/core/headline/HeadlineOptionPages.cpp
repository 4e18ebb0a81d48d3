/*
 * Builds, fills and saves the pages of the option sheet from static tables, so that most settings
 * need only a table row and no code of their own. The constructor turns a page's rows into an
 * in-memory dialog template, and Record hands that template to the sheet together with the
 * object's address. Proc recovers the object from the window and passes on the sheet's notices:
 * the first activation sets the texts and loads the values, and a confirmation saves them. Code
 * and tables are tied together by control ids and by setting keys read from and written to the
 * property service. The exclude list, the proxy credentials and the two push buttons are handled
 * outside the plain row scheme.
 */
#include "HeadlineOptionPages.h"

#include <string>

#include "HeadlineOptionValues.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIServices.h"
#include "platform/registry.h"
#include "platform/user/edit_listbox.h"
#include "platform/utf16.h"

namespace headline {

namespace {

// Decides only the window class and style, through ClassOf and StyleOf. What a control stores is a
// separate choice: a kEdit row can hold a number, a text or a user name.
enum class Control { kCheck, kEdit, kPassword, kMultiLine, kLabel, kGroup, kButton, kList };
// Decides how Load and Save convert between a control and its setting. Rows with kNone, kPassword
// and kExcludeList are passed over by both row loops; the password travels with the kUser row, and
// the exclude list is handled after the loop.
enum class Value { kNone, kFlag, kNumber, kChoice, kText, kUser, kPassword, kExcludeList };

// One control of a page. Row order matters: controls enter the template in this order, which sets
// the tab order, and a label's access key moves the focus to the control that follows it, so a
// label belongs directly before its box.
struct ControlRow {
  WORD id;
  Control control;
  short x, y, cx, cy;
  const char16_t* placeholder;  // the template's caption, replaced at the first showing
  const char16_t* text;         // what the page shows, translated; null for none
  Value value;
  const char16_t* key;
  // Read for kNumber rows only; a kChoice row leaves both at 0 and is loaded without this limit.
  UINT low = 0, high = 0;  // a number's range
  // Entries of a kList row. The setting stores the index, so inserting or reordering entries
  // changes what an already stored number means.
  std::vector<const char16_t*> items = {};
};

// Controls enabled exactly while the controller is on: a check box ticked, or a list with the
// index chosen.
struct EnablingRule {
  WORD controller;
  int chosenIndex;  // -1 for a check box
  std::vector<WORD> controlled;
};

// Everything that differs between pages. The tables are constant and built once, and a page object
// finds its own again through its kind whenever it needs it.
struct PageTable {
  const char16_t* tab;
  const char* source;  // the translation source of the page's texts
  std::vector<ControlRow> rows;
  std::vector<EnablingRule> rules;
};

// The list is stored as a count plus numbered entries starting at 0: with a count of 2 the entries
// are ExcludeString0 and ExcludeString1.
constexpr char16_t kExcludeCount[] = u"client.HeadlineExtension-ExcludeStringCount";
constexpr char16_t kExcludeEntry[] = u"client.HeadlineExtension-ExcludeString%d";
// Ids that the code below addresses by name. The enabling rules repeat some of them as plain
// numbers, so a changed id has to be changed there too.
constexpr WORD kDefaultLabelsButton = 1200, kSystemProxyButton = 1201;
constexpr WORD kProxyServerBox = 1244, kProxyPortBox = 1243, kUserBox = 1245, kPasswordBox = 1242;

// The function-local static is built on the first call and lives until the program ends, so the
// returned reference stays valid for each page object. Its single rule enables the delay box 1250
// while check box 1226 is ticked.
const PageTable& FeedPage() {
  static const PageTable table{
      u"フィード",
      "browser/program/core/headline/HeadlineFeedOptionPage",
      {
          {1213, Control::kCheck, 7, 7, 286, 8, u"IDC_CHECK_HIGHLIGHT_UNREAD_ITEM", u"未読項目は強調表示(&B)", Value::kFlag, u"client.HeadlineFeed-HighlightUnreadItem"},
          {1218, Control::kCheck, 7, 17, 286, 8, u"IDC_CHECK_READ_MATCHED_ITEM", u"検索項目に合致するアイテムは既読にする(&E)", Value::kFlag, u"client.HeadlineFeed-SetMatchedItemRead"},
          {1223, Control::kCheck, 7, 27, 286, 8, u"IDC_CHECK_SHOW_ARTICLELIST_WHEN_CHANNEL_SELECTED", u"チャンネルの選択で記事リストを表示する(&L)", Value::kFlag, u"client.HeadlineFeed-ShowArticleListWhenChannelSelected"},
          {1203, Control::kCheck, 7, 37, 286, 8, u"IDC_CHECK_ALERT_WHEN_DELETE_OR_CHANGE", u"チャンネルやフォルダの削除/閲覧状態変更時に確認する(&Q)", Value::kFlag, u"client.HeadlineFeed-AlertWhenDeleteOrChange"},
          {1220, Control::kCheck, 7, 47, 286, 8, u"IDC_CHECK_SAVE_EXPAND_STATE", u"項目の開閉状態を記憶する(&X)", Value::kFlag, u"client.HeadlineFeed-SaveExpandState"},
          {1202, Control::kCheck, 7, 57, 286, 10, u"IDC_CHECK_ACTIVE_NEW_WINDOW", u"新しいタブをアクティブにする(&W)", Value::kFlag, u"client.HeadlineFeed-ActiveNewWindow"},
          {1217, Control::kCheck, 7, 67, 286, 8, u"IDC_CHECK_PRIORITY_REGIST_ATOM", u"フィードの自動検索は Atom フィードを優先して表示/登録する(&A)", Value::kFlag, u"client.HeadlineFeed-PriorityRegistingAtom"},
          {1214, Control::kCheck, 7, 77, 286, 10, u"IDC_CHECK_NEW_WINDOW", u"新しいタブで開く(&N)", Value::kFlag, u"client.HeadlineFeed-NewWindow"},
          {1225, Control::kCheck, 7, 87, 286, 10, u"IDC_CHECK_SHOW_SWITCH_BUTTONS", u"フォルダアイコンのシングルクリックで開閉する(&H)", Value::kFlag, u"client.HeadlineFeed-ShowSwitchButtons"},
          {1216, Control::kCheck, 7, 97, 286, 8, u"IDC_CHECK_PAGE_FOCUS", u"ページにフォーカスを移す(&F)", Value::kFlag, u"client.HeadlineFeed-PageFocus"},
          {1224, Control::kCheck, 7, 107, 286, 8, u"IDC_CHECK_SHOW_ITEM_WHEN_FOLDER_SELECTED", u"フォルダ選択時にアイテムを表示する(&O)", Value::kFlag, u"client.HeadlineFeed-ShowItemWhenFolderSelected"},
          {1226, Control::kCheck, 7, 134, 170, 8, u"IDC_CHECK_TIME_ITEM_READ", u"項目を既読にするまでの時間(&L):", Value::kFlag, u"client.HeadlineFeed-UseDelayToSetItemRead"},
          {1250, Control::kEdit, 181, 133, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineFeed-DelayToSetItemRead", 0, 99},
          {1282, Control::kLabel, 213, 135, 80, 8, u"IDC_STATIC_TIME_ITEM_READ_SEC", u"秒", Value::kNone, nullptr},
          {1276, Control::kLabel, 7, 149, 172, 8, u"IDC_STATIC_SAVE_COUNT", u"チャンネル毎の保存数(&M):", Value::kNone, nullptr},
          {1247, Control::kEdit, 181, 148, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineFeed-SaveCount", 0, 999},
          {1277, Control::kLabel, 213, 150, 22, 8, u"IDC_STATIC_SAVE_COUNT_UNIT", u"件", Value::kNone, nullptr},
          {1248, Control::kEdit, 239, 148, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineFeed-SaveDate", 0, 999},
          {1278, Control::kLabel, 271, 150, 22, 8, u"IDC_STATIC_SAVE_DATE", u"日", Value::kNone, nullptr},
          {1221, Control::kCheck, 19, 160, 160, 8, u"IDC_CHECK_SAVE_UNREAD", u"未読は保存(&V)", Value::kFlag, u"client.HeadlineFeed-SaveUnread"},
          {1274, Control::kLabel, 7, 172, 172, 8, u"IDC_STATIC_RECEIVE_DATE_RANGE", u"受信する日付の範囲(&D):", Value::kNone, nullptr},
          {1246, Control::kEdit, 181, 170, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineFeed-ReceiveDateRange", 0, 999},
          {1275, Control::kLabel, 213, 173, 80, 8, u"IDC_STATIC_RECEIVE_DATE_RANGE_UNIT", u"日", Value::kNone, nullptr},
      },
      {{1226, -1, {1250}}}};
  return table;
}

// Ids such as 1226 and 1250 also occur on the feed page. That causes no clash, since each page is
// a dialog of its own and the keys differ. The list 1228 stores 0, 1 or 2 in the order of its
// items.
const PageTable& ArticlePage() {
  static const PageTable table{
      u"記事リスト",
      "browser/program/core/headline/HeadlineArticleOptionPage",
      {
          {1226, Control::kCheck, 7, 7, 166, 8, u"IDC_CHECK_TIME_ITEM_READ", u"アイテムを既読にするまでの時間(&L):", Value::kFlag, u"client.HeadlineArticle-UseDelayToSetItemRead"},
          {1250, Control::kEdit, 184, 5, 36, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineArticle-DelayToSetItemRead", 0, 99},
          {1282, Control::kLabel, 222, 7, 71, 8, u"IDC_STATIC_TIME_ITEM_READ_SEC", u"秒", Value::kNone, nullptr},
          {1261, Control::kLabel, 7, 21, 170, 8, u"IDC_STATIC_CONDITION_AUTO_OPEN", u"リンクページを自動的に開く条件(&U):", Value::kNone, nullptr},
          {1228, Control::kList, 184, 19, 109, 165, nullptr, nullptr, Value::kChoice, u"client.HeadlineArticle-ConditionAutoOpen", 0, 0, {u"使用しない", u"概要が未登録の場合は開く", u"必ず開く"}},
          {1213, Control::kCheck, 7, 43, 286, 8, u"IDC_CHECK_HIGHLIGHT_UNREAD_ITEM", u"未読アイテムは強調表示(&B)", Value::kFlag, u"client.HeadlineArticle-HighlightUnreadItem"},
          {1222, Control::kCheck, 7, 54, 286, 8, u"IDC_CHECK_SCROLL_TO_UNREAD_ITEM", u"表示時に未読のアイテムまでスクロール(&S)", Value::kFlag, u"client.HeadlineArticle-ScrollToUnreadItem"},
          {1206, Control::kCheck, 7, 65, 286, 8, u"IDC_CHECK_CLOSE_LIST_WHEN_OPEN_PAGE", u"ウェブページを開くときにリストを閉じる(&D)", Value::kFlag, u"client.HeadlineArticle-CloseListWhenOpenPage"},
          {1204, Control::kCheck, 7, 76, 286, 8, u"IDC_CHECK_ALERT_WHEN_DELETE_OR_CHANGE", u"アイテムを削除する時に確認する(&Q)", Value::kFlag, u"client.HeadlineArticle-AlertWhenDeleteOrChange"},
          {1214, Control::kCheck, 7, 87, 286, 8, u"IDC_CHECK_NEW_WINDOW", u"新しいタブで開く(&N)", Value::kFlag, u"client.HeadlineArticle-NewWindow"},
          {1202, Control::kCheck, 7, 98, 286, 8, u"IDC_CHECK_ACTIVE_NEW_WINDOW", u"新しいタブをアクティブにする(&W)", Value::kFlag, u"client.HeadlineArticle-ActiveNewWindow"},
          {1216, Control::kCheck, 7, 109, 286, 8, u"IDC_CHECK_PAGE_FOCUS", u"ページにフォーカスを移す(&F)", Value::kFlag, u"client.HeadlineArticle-PageFocus"},
          {1215, Control::kCheck, 7, 120, 286, 8, u"IDC_CHECK_OVERWRITE_PAGE_BY_SUMMARY", u"通常のページを概要で上書きする(&O)", Value::kFlag, u"client.HeadlineArticle-OverwritePageBySummary"},
          {1281, Control::kLabel, 19, 134, 199, 10, u"IDC_STATIC_SUMMARY_MAX_CHARCOUNT", u"概要を表示する場合の最大文字数(&M):", Value::kNone, nullptr},
          {1249, Control::kEdit, 224, 132, 36, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineArticle-SummaryMaxCharCount", 0, 999},
          {1279, Control::kLabel, 262, 134, 31, 8, u"IDC_STATIC_SUMMARY_CHAR", u"文字", Value::kNone, nullptr},
      },
      {{1226, -1, {1250}}}};
  return table;
}

// The seven name boxes must keep the consecutive ids 1233 to 1239, because RestoreDefaultLabels
// computes them from the first. The rule switches off the labels, the boxes and the default button
// (1200) together when 1207 is not ticked.
const PageTable& ColorLabelPage() {
  static const PageTable table{
      u"カラーラベル",
      "browser/program/core/headline/HeadlineColorLabelOptionPage",
      {
          {1207, Control::kCheck, 7, 7, 286, 10, u"IDC_CHECK_COLORLABEL", u"パネルにカラーラベルを表示する(&P)", Value::kFlag, u"client.HeadlineColorLabel-HeadlineColorLabelEnable"},
          {1266, Control::kLabel, 11, 23, 282, 8, u"IDC_STATIC_EXPLAIN", u"カラーラベル名の編集", Value::kNone, nullptr},
          {1254, Control::kLabel, 15, 39, 129, 8, u"IDC_STATIC_COLORLABEL_1", u"カラーラベル１(&1):", Value::kNone, nullptr},
          {1233, Control::kEdit, 148, 37, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel1"},
          {1255, Control::kLabel, 15, 55, 129, 8, u"IDC_STATIC_COLORLABEL_2", u"カラーラベル２(&2):", Value::kNone, nullptr},
          {1234, Control::kEdit, 148, 53, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel2"},
          {1256, Control::kLabel, 15, 71, 129, 8, u"IDC_STATIC_COLORLABEL_3", u"カラーラベル３(&3):", Value::kNone, nullptr},
          {1235, Control::kEdit, 148, 69, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel3"},
          {1257, Control::kLabel, 15, 87, 129, 8, u"IDC_STATIC_COLORLABEL_4", u"カラーラベル４(&4):", Value::kNone, nullptr},
          {1236, Control::kEdit, 148, 85, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel4"},
          {1258, Control::kLabel, 15, 103, 129, 8, u"IDC_STATIC_COLORLABEL_5", u"カラーラベル５(&5):", Value::kNone, nullptr},
          {1237, Control::kEdit, 148, 101, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel5"},
          {1259, Control::kLabel, 15, 119, 129, 8, u"IDC_STATIC_COLORLABEL_6", u"カラーラベル６(&6):", Value::kNone, nullptr},
          {1238, Control::kEdit, 148, 117, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel6"},
          {1260, Control::kLabel, 15, 135, 129, 8, u"IDC_STATIC_COLORLABEL_7", u"カラーラベル７(&7):", Value::kNone, nullptr},
          {1239, Control::kEdit, 148, 133, 145, 14, nullptr, nullptr, Value::kText, u"client.HeadlineColorLabel-HeadlineColorLabel7"},
          {kDefaultLabelsButton, Control::kButton, 173, 153, 120, 14, u"IDC_BUTTON_DEFAULT", u"既定に戻す(&D)", Value::kNone, nullptr},
      },
      {{1207, -1, {1266, 1254, 1255, 1256, 1257, 1258, 1259, 1260, 1233, 1234, 1235, 1236, 1237, 1238, 1239, 1200}}}};
  return table;
}

// The second rule ties the proxy group to index 2 of the connection list, its third item, so that
// index must follow any change to the items. The user and password rows name the same key because
// one stored value holds both.
const PageTable& RefreshPage() {
  static const PageTable table{
      u"更新",
      "browser/program/core/headline/HeadlineRefreshOptionPage",
      {
          {1280, Control::kLabel, 7, 7, 134, 8, u"IDC_STATIC_SUMMARY_DOUBLE", u"更新時に重複するアイテム(&D):", Value::kNone, nullptr},
          {1230, Control::kList, 144, 5, 144, 177, nullptr, nullptr, Value::kChoice, u"client.HeadlineRefresh-SummaryDuplicated", 0, 0, {u"なにもしない", u"タイトルとリンクが一致した場合は既読に", u"リンクが一致した場合は既読に"}},
          {1283, Control::kLabel, 7, 23, 90, 8, u"IDC_STATIC_TIMEOUT", u"タイムアウト(&O):", Value::kNone, nullptr},
          {1251, Control::kEdit, 101, 21, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineRefresh-Timeout", 0, 99},
          {1284, Control::kLabel, 133, 22, 23, 10, u"IDC_STATIC_ITEM_MAX", u"秒", Value::kNone, nullptr},
          {1252, Control::kLabel, 158, 23, 100, 8, u"IDC_STATIC_ASYNC_COUNT", u"非同期接続数(&Y):", Value::kNone, nullptr},
          {1231, Control::kEdit, 258, 21, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineRefresh-AsyncCount", 1, 99},
          {1262, Control::kLabel, 6, 38, 134, 8, u"IDC_STATIC_CONNECTION", u"接続方法(&N):", Value::kNone, nullptr},
          {1229, Control::kList, 144, 36, 144, 141, nullptr, nullptr, Value::kChoice, u"client.HeadlineRefresh-Connection", 0, 0, {u"直接接続する", u"{appdisp} の設定値で接続する", u"プロキシサーバーを使用する"}},
          {1268, Control::kGroup, 7, 50, 286, 79, u"IDC_STATIC_PROXY", u"プロキシ", Value::kNone, nullptr},
          {1272, Control::kLabel, 18, 63, 108, 8, u"IDC_STATIC_PROXY_SERVER", u"サーバー(&F):", Value::kNone, nullptr},
          {kProxyServerBox, Control::kEdit, 111, 61, 177, 12, nullptr, nullptr, Value::kText, u"client.HeadlineRefresh-ProxyServer"},
          {1271, Control::kLabel, 18, 79, 86, 8, u"IDC_STATIC_PROXY_PORT", u"ポート(&R):", Value::kNone, nullptr},
          {kProxyPortBox, Control::kEdit, 111, 77, 30, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineRefresh-ProxyPort", 0, 65535},
          {kSystemProxyButton, Control::kButton, 168, 76, 120, 14, u"IDC_BUTTON_GET_WIN_SETTING", u"Windows の設定値を取得(&W)", Value::kNone, nullptr},
          {1273, Control::kLabel, 18, 94, 88, 8, u"IDC_STATIC_PROXY_USER", u"ユーザー名(&U):", Value::kNone, nullptr},
          {kUserBox, Control::kEdit, 111, 92, 48, 12, nullptr, nullptr, Value::kUser, u"client.HeadlineRefresh-UserData"},
          {1270, Control::kLabel, 168, 94, 66, 8, u"IDC_STATIC_PROXY_PASS", u"パスワード(&P):", Value::kNone, nullptr},
          {kPasswordBox, Control::kPassword, 234, 92, 54, 12, nullptr, nullptr, Value::kPassword, u"client.HeadlineRefresh-UserData"},
          {1269, Control::kLabel, 18, 108, 270, 17, u"IDC_STATIC_PROXY_COMMENT", u"認証つきプロキシを使用しての認証付きサイトへの接続には失敗する場合があります。", Value::kNone, nullptr},
          {1267, Control::kGroup, 7, 132, 286, 24, u"IDC_STATIC_FIND_RANGE", u"検索項目/フィルタの範囲", Value::kNone, nullptr},
          {1212, Control::kCheck, 12, 142, 63, 8, u"IDC_CHECK_FIND_TITLE", u"タイトル(&H)", Value::kFlag, u"client.HeadlineRefresh-FindAndFilterTitle"},
          {1209, Control::kCheck, 85, 142, 63, 8, u"IDC_CHECK_FIND_AUTHOR", u"投稿者(&A)", Value::kFlag, u"client.HeadlineRefresh-FindAndFilterAuthor"},
          {1210, Control::kCheck, 158, 142, 63, 8, u"IDC_CHECK_FIND_CATEGORY", u"カテゴリ(&C)", Value::kFlag, u"client.HeadlineRefresh-FindAndFilterCategory"},
          {1211, Control::kCheck, 225, 142, 63, 8, u"IDC_CHECK_FIND_SUMMARY", u"概要(&S)", Value::kFlag, u"client.HeadlineRefresh-FindAndFilterSummary"},
          {1205, Control::kCheck, 12, 159, 90, 12, u"IDC_CHECK_AUTO_REFRESH", u"自動更新(&E):", Value::kFlag, u"client.HeadlineRefresh-AutoRefresh"},
          {1232, Control::kEdit, 104, 159, 23, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineRefresh-AutoRefreshInterval", 30, 300},
          {1253, Control::kLabel, 129, 161, 25, 12, u"IDC_STATIC_AUTO_REFRESH_INTERVAL_MIN", u"分", Value::kNone, nullptr},
          {1219, Control::kCheck, 158, 159, 130, 12, u"IDC_CHECK_SAVE_DATA_REGULARLY", u"定期的にデータを保存する(&V)", Value::kFlag, u"client.HeadlineRefresh-SaveDataRegularly"},
          {1227, Control::kCheck, 12, 175, 275, 8, u"IDC_CHECK_TRAY_ICON", u"タスクトレイで新着を知らせる(&T)", Value::kFlag, u"client.HeadlineRefresh-ShowBalloonHelp"},
      },
      {{1205, -1, {1232}}, {1229, 2, {1268, 1272, 1244, 1271, 1243, 1201, 1273, 1245, 1270, 1242, 1269}}}};
  return table;
}

// Box 1241 carries the count's key, but the row loops do not load or save it; Load and Save treat
// that id separately after their loops. No control here depends on another, so the rules are
// empty.
const PageTable& ExtensionPage() {
  static const PageTable table{
      u"拡張機能",
      "browser/program/core/headline/HeadlineExtensionOptionPage",
      {
          {1264, Control::kLabel, 7, 7, 287, 8, u"IDC_STATIC_EXCLUDE_STRING", u"HTML から抽出する場合に除外する URL に含まれる文字列(&E):", Value::kNone, nullptr},
          {1241, Control::kMultiLine, 7, 19, 286, 120, nullptr, nullptr, Value::kExcludeList, kExcludeCount},
          {1265, Control::kLabel, 7, 145, 211, 8, u"IDC_STATIC_EXCLUDE_TITLE_CHAR_COUNT", u"除外する半角英数タイトルの最大文字数(&A):", Value::kNone, nullptr},
          {1240, Control::kEdit, 222, 143, 36, 12, nullptr, nullptr, Value::kNumber, u"client.HeadlineExtension-ExcludeTitleCharCount", 1, 99},
          {1263, Control::kLabel, 261, 145, 32, 8, u"IDC_STATIC_EXCLUDE_CHAR_COUNT_LETTER", u"文字", Value::kNone, nullptr},
          {1208, Control::kCheck, 7, 158, 287, 8, u"IDC_CHECK_DISABLE_SCRIPT", u"フィード表示時のセキュリティを向上させる(&S)", Value::kFlag, u"client.HeadlineExtension-DisableScript"},
      },
      {}};
  return table;
}

// The extension page is also the answer for a value outside the enumeration, so a table is
// returned in every case.
const PageTable& TableOf(PageKind kind) {
  switch (kind) {
    case PageKind::kFeed: return FeedPage();
    case PageKind::kArticle: return ArticlePage();
    case PageKind::kColorLabel: return ColorLabelPage();
    case PageKind::kRefresh: return RefreshPage();
    case PageKind::kExtension: break;
  }
  return ExtensionPage();
}

std::u16string Translated(const char16_t* text, const char* source) { return TranslateText(text, source, 0); }

// A failed read, a null value and an empty string all come back as empty text, so callers cannot
// tell a missing setting from an empty one.
std::u16string Stored(YzIPropertyService* properties, const char16_t* key) {
  ComPtr<YzIString> value;
  if (FAILED(properties->GetValue(key, value.Put())) || !value) return u"";
  return GetStdStringFromInterface(value.Get(), u"");
}

// Returns the whole text of a control whatever its length, or an empty text when the page has no
// such control.
std::u16string BoxText(HWND page, WORD id) {
  HWND box = GetDlgItem(page, id);
  const int length = box ? GetWindowTextLengthW(box) : 0;
  // The extra unit is room for the terminator that GetWindowTextW writes. The resize then cuts the
  // text to the count really copied, which leaves the terminator out.
  std::u16string text(std::size_t(length) + 1, u'\0');
  if (box) text.resize(std::size_t(GetWindowTextW(box, text.data(), length + 1)));
  else text.clear();
  return text;
}

// Labels and group boxes get no tab stop, so the Tab key skips them. Number boxes receive their
// additional styles later, in Load, because this function sees the kind of control and not the
// kind of value.
DWORD StyleOf(Control control) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  switch (control) {
    case Control::kCheck: return kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
    case Control::kEdit: return kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    case Control::kPassword: return kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD;
    case Control::kMultiLine:
      // ES_WANTRETURN makes Enter start a new line in the box; without it the key would press the
      // sheet's default button.
      return kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    case Control::kLabel: return kChild | SS_LEFT;
    case Control::kGroup: return kChild | BS_GROUPBOX;
    case Control::kButton: return kChild | WS_TABSTOP | BS_PUSHBUTTON;
    case Control::kList: return kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  }
  return WS_CHILD;
}

// Check boxes, group boxes and push buttons all share the button class and differ only in the
// style from StyleOf, so they take the default branch.
WTL::CMemDlgTemplate::StdCtrlType ClassOf(Control control) {
  switch (control) {
    case Control::kEdit:
    case Control::kPassword:
    case Control::kMultiLine: return WTL::CMemDlgTemplate::CTRL_EDIT;
    case Control::kLabel: return WTL::CMemDlgTemplate::CTRL_STATIC;
    case Control::kList: return WTL::CMemDlgTemplate::CTRL_COMBOBOX;
    default: return WTL::CMemDlgTemplate::CTRL_BUTTON;
  }
}

}  // namespace

// Prepares the title and the template before any window exists. Both are members because the
// record refers to their memory for as long as the sheet runs.
HeadlineOptionPage::HeadlineOptionPage(PageKind kind) : kind_(kind) {
  const PageTable& table = TableOf(kind);
  title_ = Translated(table.tab, table.source);
  // The page measures 300 by 190 dialog units, and the rows' positions use the same units, so they
  // scale with the font named here.
  template_.Create(false, u"", 0, 0, 300, 190, WS_CHILD | DS_SETFONT | DS_FIXEDSYS, 0, u"MS Shell Dlg", 8, 0, 0,
                   SHIFTJIS_CHARSET);
  for (const ControlRow& row : table.rows)
    template_.AddStdControl(ClassOf(row.control), row.id, row.x, row.y, row.cx, row.cy, StyleOf(row.control), 0,
                            row.placeholder ? row.placeholder : u"");
}

// The record borrows the template, the title and this object, and copies none of them.
PROPSHEETPAGEW HeadlineOptionPage::Record() {
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  record.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
  record.pResource = template_.GetTemplatePtr();
  record.pszTitle = title_.c_str();
  record.pfnDlgProc = &HeadlineOptionPage::Proc;
  // Comes back to Proc in WM_INITDIALOG and is the only link from the new window to this object.
  record.lParam = reinterpret_cast<LPARAM>(this);
  return record;
}

// Static because Windows calls it without an object. The object's address is kept in the window's
// DWLP_USER slot, from WM_INITDIALOG on.
INT_PTR HeadlineOptionPage::Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // For a property page lParam points at the page's PROPSHEETPAGEW, not at the value itself, so
    // the object is read from that record's own lParam.
    auto* self = reinterpret_cast<HeadlineOptionPage*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->window_ = page;
    return TRUE;
  }
  auto* self = reinterpret_cast<HeadlineOptionPage*>(GetWindowLongPtrW(page, DWLP_USER));
  // Some messages, WM_SETFONT for one, arrive before WM_INITDIALOG, when the slot is still 0. They
  // go to the default handling.
  if (!self) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
      // An answer of 0 accepts the activation.
      LRESULT answer = 0;
      if (notice->code == PSN_SETACTIVE) {
        // The sheet creates a page when it is first shown, so a page that was never visited has no
        // window, gets no PSN_APPLY and leaves its settings untouched.
        self->Activate();
      } else if (notice->code == PSN_APPLY) {
        // Without the property service nothing can be kept: the sheet stays on this page.
        answer = self->Save() ? PSNRET_NOERROR : PSNRET_INVALID;
      } else {
        return FALSE;
      }
      // A dialog procedure's return value only says whether the message was handled. The sheet
      // reads the real answer from DWLP_MSGRESULT, so it must be set before TRUE is returned.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND: self->Command(LOWORD(wParam), HIWORD(wParam)); return FALSE;
    // The object outlives its window, so the handle is cleared when the window goes.
    case WM_DESTROY: self->window_ = nullptr; return FALSE;
    default: return FALSE;
  }
}

// Runs each time the tab comes to the front. Texts and values are filled in just once, because
// loading again would overwrite edits made before the user switched to another tab and back.
void HeadlineOptionPage::Activate() {
  if (firstActivation_) {
    firstActivation_ = false;
    // Must come before Load: the lists get their items here, and an index can be selected only
    // once its item exists.
    SetTexts();
    Load();
  }
  UpdateEnabling();
}

void HeadlineOptionPage::SetTexts() {
  const PageTable& table = TableOf(kind_);
  for (const ControlRow& row : table.rows) {
    // Rows without a text, such as boxes and lists, are left alone. For the others this replaces
    // the placeholder caption from the template.
    if (row.text) SetDlgItemTextW(window_, row.id, Translated(row.text, table.source).c_str());
    if (row.control != Control::kList) continue;
    SendDlgItemMessageW(window_, row.id, CB_RESETCONTENT, 0, 0);
    for (const char16_t* item : row.items) {
      std::u16string text = Translated(item, table.source);
      // Expansion follows translation because the placeholder, such as {appdisp} in the connection
      // list, is part of the translated sentence. Texts without a brace skip this step.
      if (text.find(u'{') != std::u16string::npos) text = ExpandAppPlaceholders(text.c_str()).GetString();
      SendDlgItemMessageW(window_, row.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
}

// Copies the stored settings into the controls. It expects window_ to be set and the lists to be
// filled.
void HeadlineOptionPage::Load() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // The controls then keep their initial state. There is no second attempt on a later activation,
  // as the first-time flag is already cleared.
  if (!properties) return;
  const PageTable& table = TableOf(kind_);
  for (const ControlRow& row : table.rows) {
    const std::u16string stored = row.key ? Stored(properties.Get(), row.key) : u"";
    switch (row.value) {
      // Only the exact text "true" ticks the box; a missing setting or any other spelling leaves
      // it unticked. Save writes the matching "true" or "false".
      case Value::kFlag: CheckDlgButton(window_, row.id, stored == u"true" ? BST_CHECKED : BST_UNCHECKED); break;
      case Value::kNumber: {
        HWND box = GetDlgItem(window_, row.id);
        // Added to the existing window because number and text boxes share the kEdit style.
        // ES_NUMBER accepts only digits as typed input, and ES_RIGHT aligns them to the right.
        SetWindowLongW(box, GWL_STYLE, GetWindowLongW(box, GWL_STYLE) | ES_NUMBER | ES_RIGHT);
        SetDlgItemInt(window_, row.id, LoadNumber(stored, row.low, row.high), FALSE);
        break;
      }
      case Value::kChoice:
        // The full unsigned range is passed because the row's own bounds are 0 and 0. An index
        // beyond the last item leaves the list with nothing selected.
        SendDlgItemMessageW(window_, row.id, CB_SETCURSEL, LoadNumber(stored, 0, 0xFFFFFFFFu), 0);
        break;
      case Value::kText: SetDlgItemTextW(window_, row.id, stored.c_str()); break;
      // One stored value fills both boxes, so the password row needs no case of its own.
      case Value::kUser: {
        const Credentials credentials = LoadCredentials(stored);
        SetDlgItemTextW(window_, kUserBox, credentials.user.c_str());
        SetDlgItemTextW(window_, kPasswordBox, credentials.password.c_str());
        break;
      }
      default: break;
    }
  }
  if (kind_ != PageKind::kExtension) return;
  // The exclude list comes after the page's other values.
  const UINT count = LoadNumber(Stored(properties.Get(), kExcludeCount), 0, 0xFFFFFFFFu);
  std::u16string text;
  // With no stored entries, entry 0 is requested once through GetValue2 and shown as it comes,
  // without an added line break. The loop below then runs zero times, so the two sources do not
  // mix.
  if (count == 0) {
    ComPtr<YzIString> fallback;
    if (SUCCEEDED(properties->GetValue2(tw::WideFormat(kExcludeEntry, 0).c_str(), fallback.Put())) && fallback)
      text = GetStdStringFromInterface(fallback.Get(), u"");
  }
  // A multi-line edit control breaks lines at a carriage return plus line feed. Two entries "a"
  // and "b" become "a", a break, "b" and a final break.
  for (UINT i = 0; i < count; ++i) text += Stored(properties.Get(), tw::WideFormat(kExcludeEntry, int(i)).c_str()) + u"\r\n";
  SetDlgItemTextW(window_, 1241, text.c_str());
}

// Writes the page's controls back to the property service and returns false only when that service
// is missing, which Proc turns into a refusal to close. Whether a control is enabled plays no
// part: values of greyed-out boxes are saved too.
bool HeadlineOptionPage::Save() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return false;
  const PageTable& table = TableOf(kind_);
  for (const ControlRow& row : table.rows) {
    std::u16string value;
    switch (row.value) {
      case Value::kFlag: value = IsDlgButtonChecked(window_, row.id) == BST_CHECKED ? u"true" : u"false"; break;
      case Value::kNumber:
        // The box is read as signed, so "-5" reaches SaveNumber as -5 and not as a huge positive
        // number. Empty or unreadable text yields 0. The row's bounds go along with the value.
        value = SaveNumber(INT(GetDlgItemInt(window_, row.id, nullptr, TRUE)), row.low, row.high);
        break;
      case Value::kChoice:
        value = tw::WideFormat(u"%d", int(SendDlgItemMessageW(window_, row.id, CB_GETCURSEL, 0, 0)));
        break;
      case Value::kText: value = BoxText(window_, row.id); break;
      // Both boxes are joined into the one value stored under this row's key.
      case Value::kUser: value = SaveCredentials({BoxText(window_, kUserBox), BoxText(window_, kPasswordBox)}); break;
      // Skips the write below. This matters for the password row, which has the same key as the
      // user row and would otherwise replace the joined value with an empty text.
      default: continue;
    }
    properties->SetValue(row.key, value.c_str());
  }
  if (kind_ != PageKind::kExtension) return true;
  // The box's text is split into entries, which are numbered anew from 0 on each save.
  const std::vector<std::u16string> entries = ExcludeEntries(BoxText(window_, 1241));
  for (std::size_t i = 0; i < entries.size(); ++i)
    properties->SetValue(tw::WideFormat(kExcludeEntry, int(i)).c_str(), entries[i].c_str());
  // The old count has to be read before the new one is written, since it tells how many entries
  // were stored. If 5 were stored and 3 remain, entries 0 to 2 are overwritten, 3 and 4 are
  // removed, and the count becomes 3.
  const UINT previous = LoadNumber(Stored(properties.Get(), kExcludeCount), 0, 0xFFFFFFFFu);
  for (UINT i = UINT(entries.size()); i < previous; ++i)
    properties->RemoveValue(tw::WideFormat(kExcludeEntry, int(i)).c_str());
  properties->SetValue(kExcludeCount, tw::WideFormat(u"%u", UINT(entries.size())).c_str());
  return true;
}

// Recomputes every rule from the controls' current state, so it can be called at any time after
// the values are loaded and needs no memory of earlier states.
void HeadlineOptionPage::UpdateEnabling() {
  for (const EnablingRule& rule : TableOf(kind_).rules) {
    // A list with nothing selected reports -1, which never equals a chosenIndex of 0 or more, so
    // its controlled boxes are disabled.
    const bool on = rule.chosenIndex < 0
                        ? IsDlgButtonChecked(window_, rule.controller) == BST_CHECKED
                        : SendDlgItemMessageW(window_, rule.controller, CB_GETCURSEL, 0, 0) == rule.chosenIndex;
    for (WORD id : rule.controlled) EnableWindow(GetDlgItem(window_, id), on);
  }
}

// Handles what the page's controls report. The two push buttons are matched by id and page kind;
// any other id matters only if it is the controller of a rule.
void HeadlineOptionPage::Command(WORD id, WORD code) {
  if (id == kDefaultLabelsButton && kind_ == PageKind::kColorLabel && code == BN_CLICKED) return RestoreDefaultLabels();
  if (id == kSystemProxyButton && kind_ == PageKind::kRefresh && code == BN_CLICKED) return TakeSystemProxy();
  for (const EnablingRule& rule : TableOf(kind_).rules) {
    if (rule.controller != id) continue;
    // A check box reports a change as BN_CLICKED and a list as CBN_SELCHANGE, so the code has to
    // fit the kind of controller. Other notices from the same control, such as focus changes, are
    // ignored.
    if ((rule.chosenIndex < 0 && code == BN_CLICKED) || (rule.chosenIndex >= 0 && code == CBN_SELCHANGE)) UpdateEnabling();
  }
}

// Changes only the boxes; the settings keep their old names until the sheet is confirmed, and a
// cancel drops the defaults again.
void HeadlineOptionPage::RestoreDefaultLabels() {
  static const char16_t* const kNames[] = {u"ストロベリー", u"オレンジ", u"レモン", u"ライム",
                                           u"ブルーベリー", u"グレープ", u"グレイ"};
  const char* source = TableOf(kind_).source;
  // Name i goes to box 1233 + i, so the first lands in 1233 and the seventh in 1239.
  for (int i = 0; i < 7; ++i) SetDlgItemTextW(window_, 1233 + i, Translated(kNames[i], source).c_str());
}

// Copies the current user's Windows proxy entry into the server and port boxes. If the entry
// cannot be read, the boxes keep what they hold, and nothing is stored until the sheet is
// confirmed.
void HeadlineOptionPage::TakeSystemProxy() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return;
  DWORD type = 0, size = 0;
  std::u16string text;
  // The first query passes no buffer and only asks for the type and the size in bytes. Values that
  // are not strings are turned down here.
  bool read = RegQueryValueExW(key, u"ProxyServer", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
  if (read) {
    // The size is in bytes and a character takes two. A value of 22 bytes gives 11 units plus one
    // spare zero, so the text ends properly even if the registry data has no terminator.
    text.assign(size / sizeof(char16_t) + 1, u'\0');
    DWORD got = size;
    read = RegQueryValueExW(key, u"ProxyServer", nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &got) ==
               ERROR_SUCCESS &&
           got == size;
    // Cuts the text at its first zero, removing the stored terminator and the spare unit.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
  }
  // The key is closed before the result is looked at, so the early return below does not leave it
  // open.
  RegCloseKey(key);
  if (!read) return;
  // The registry keeps server and port in one string, while the page has a box for each.
  const ProxyAddress address = ParseProxyServer(text);
  SetDlgItemTextW(window_, kProxyServerBox, address.server.c_str());
  SetDlgItemTextW(window_, kProxyPortBox, address.port.c_str());
}

}  // namespace headline
