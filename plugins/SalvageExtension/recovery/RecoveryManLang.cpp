/*
 * Holds the module's two embedded texts and connects the Japanese string table with the code that
 * uses it. The constructor declares every key of the shared key list, and AfterLoad passes the
 * message box texts on to FMsgDlgLang. A table line is matched to its key by spelling, so a
 * renamed key has to change both in the key list and in the table. Values such as %DATETIME%, %s
 * and %d are placeholders that belong to the text; nothing here fills them in.
 */
#include "recovery/RecoveryManLang.h"

#include "framework/ModuleResources.h"

namespace {

// UTF-8 with its byte-order mark, CR LF lines, one section.
const TModuleResource kJapanese(u"RECOVERYMAN_LANG_1041",
    "\xEF\xBB\xBF"
    "[StringTable]\r\n"
    "MSGDLG_CAPTION_WARNING=警告\r\n"
    "MSGDLG_CAPTION_ERROR=エラー\r\n"
    "MSGDLG_CAPTION_INFORMATION=情報\r\n"
    "MSGDLG_CAPTION_CONFIRM=確認\r\n"
    "MSGDLG_CAPTION_YES=はい(&Y)\r\n"
    "MSGDLG_CAPTION_NO=いいえ(&N)\r\n"
    "MSGDLG_CAPTION_OK=OK\r\n"
    "MSGDLG_CAPTION_CANCEL=キャンセル\r\n"
    "MSGDLG_CAPTION_HELP=ヘルプ(&H)\r\n"
    "MSGDLG_CAPTION_ABORT=中止(&A)\r\n"
    "MSGDLG_CAPTION_RETRY=再試行(&R)\r\n"
    "MSGDLG_CAPTION_IGNORE=無視(&I)\r\n"
    "MSGDLG_CAPTION_ALL=すべて(&A)\r\n"
    "MSGDLG_CAPTION_NOTOALL=すべていいえ(&O)\r\n"
    "MSGDLG_CAPTION_YESTOALL=すべてはい(&A)\r\n"
    "BOOKMARK_WORKTRAY=作業トレイ\r\n"
    "BOOKMARK_ALLITEMS=すべてのブックマーク\r\n"
    "BOOKMARK_RIBBON=リボン\r\n"
    "BOOKMARK_NOLABELS=ラベルなし\r\n"
    "BOOKMARK_BOOKMARKBAR=ブックマークバー\r\n"
    "BOOKMARK_UNCLASSIFIED=未整理のブックマーク\r\n"
    "BOOKMARK_OMBRIXFOLDER=ブックマークフォルダ\r\n"
    "DEFAULT_TAB_TITLE=標準\r\n"
    "BACKUP_FILE_LOAD_FAILED=バックアップファイルの読み込みに失敗しました。\r\n"
    "RECOVERY_DIALOG_CAPTION=データの復元\r\n"
    "RECOVERY_DIALOG_BOOKMARK_TAB_CAPTION=ブックマーク\r\n"
    "RECOVERY_DIALOG_BACKUP_TITLE=バックアップ:\r\n"
    "RECOVERY_DIALOG_RB_FOLDER=フォルダ表示\r\n"
    "RECOVERY_DIALOG_RB_LABEL=ラベル表示\r\n"
    "RECOVERY_DIALOG_RECOVERY_BUTTON=復元(&R)\r\n"
    "RECOVERY_DIALOG_CLOSE_BUTTON=閉じる\r\n"
    "RECOVERY_DIALOG_TAB_TAB_CAPTION=タブ\r\n"
    "RECOVERY_DIALOG_BOOKMARK_COMBO_ITEM_DATE_FMT=YYYY/MM/DD\r\n"
    "RECOVERY_DIALOG_BOOKMARK_COMBO_ITEM_FMT=%DATETIME% のブックマーク\r\n"
    "RECOVERY_DIALOG_BOOKMARK_COMBO_ITEM_FMT_LATEST=%DATETIME% のブックマーク(最新)\r\n"
    "RECOVERY_DIALOG_TAB_COMBO_ITEM_DATE_FMT=YYYY/MM/DD HH:NN\r\n"
    "RECOVERY_DIALOG_TAB_COMBO_ITEM_FMT=%DATETIME% のタブ\r\n"
    "RECOVERY_DIALOG_TAB_COMBO_ITEM_FMT_LATEST=%DATETIME% のタブ(最新)\r\n"
    "BOOKMARK_EDITOR_CAPTION_UNDO=元に戻す(&U)\r\n"
    "BOOKMARK_EDITOR_CAPTION_CUT=切り取り(&T)\r\n"
    "BOOKMARK_EDITOR_CAPTION_COPY=コピー(&C)\r\n"
    "BOOKMARK_EDITOR_CAPTION_PASTE=貼り付け(&P)\r\n"
    "BOOKMARK_EDITOR_CAPTION_SELECTALL=すべて選択(&A)\r\n"
    "BOOKMARK_EDITOR_CAPTION_CREATE_FOLDER=新しいフォルダ(&F)\r\n"
    "BOOKMARK_EDITOR_CAPTION_CREATE_BOOKMARK=新しいブックマーク(&B)\r\n"
    "BOOKMARK_EDITOR_CAPTION_CREATE_SEPARATOR=区切り線を挿入(&S)\r\n"
    "BOOKMARK_EDITOR_CAPTION_OPTION=プロパティ(&R)\r\n"
    "BOOKMARK_EDITOR_CAPTION_EDIT_TITLE=タイトルの編集(&E)\r\n"
    "BOOKMARK_EDITOR_CAPTION_EDIT_URL=URL の編集\r\n"
    "BOOKMARK_EDITOR_CAPTION_EDIT_COMMENT=コメントの編集\r\n"
    "BOOKMARK_EDITOR_CAPTION_MOVE_PARENT_FOLDER=親フォルダへ移動\r\n"
    "BOOKMARK_EDITOR_CAPTION_MOVE_PREV_FOLDER=前のフォルダへ移動\r\n"
    "BOOKMARK_EDITOR_CAPTION_MOVE_NEXT_FOLDER=次のフォルダへ移動\r\n"
    "BOOKMARK_EDITOR_CAPTION_NAVIGATE_SELECTED=開く(&O)\r\n"
    "BOOKMARK_EDITOR_CAPTION_DBLCLICK_NAVIGATE=ダブルクリックで開く\r\n"
    "BOOKMARK_EDITOR_CAPTION_CONFIRM_ON_DELETE=削除の前に確認する\r\n"
    "BOOKMARK_EDITOR_CAPTION_GOBACK=戻る\r\n"
    "BOOKMARK_EDITOR_CAPTION_GOFORWARD=進む\r\n"
    "BOOKMARK_EDITOR_CAPTION_SETTING=設定\r\n"
    "BOOKMARK_EDITOR_HINT_GOBACK=戻る\r\n"
    "BOOKMARK_EDITOR_HINT_GOFORWARD=進む\r\n"
    "BOOKMARK_EDITOR_HINT_CREATE_FOLDER=新しいフォルダ\r\n"
    "BOOKMARK_EDITOR_HINT_CREATE_BOOKMARK=新しいブックマーク\r\n"
    "BOOKMARK_EDITOR_HINT_SETTING=設定\r\n"
    "BOOKMARK_EDITOR_CAPTION_DELETE=削除(&D)\r\n"
    "BOOKMARK_EDITOR_HINT_DELETE=削除\r\n"
    "BOOKMARK_EDITOR_CAPTION_SEARCH=検索(&F)...\r\n"
    "BOOKMARK_EDITOR_NEW_BOOKMARK_CAPTION=新規ブックマーク\r\n"
    "BOOKMARK_EDITOR_NEW_FOLDER_CAPTION=新規フォルダ\r\n"
    "BOOKMARK_EDITOR_CUT_CONFIRM=選択されているアイテムを切り取りますか?\r\n"
    "BOOKMARK_EDITOR_DELETE_CONFIRM=選択されているアイテムを削除しますか?\r\n"
    "BOOKMARK_EDITOR_DATA_READ_FAILED=ブックマークデータの読み込みに失敗しました。\r\n"
    "BOOKMARK_LISTVIEW_FOLDER_COLUMN_TEXT=<フォルダ>\r\n"
    "BOOKMARK_LISTVIEW_TITLE_COLUMN_CAPTION=タイトル\r\n"
    "BOOKMARK_LISTVIEW_URL_COLUMN_CAPTION=URL\r\n"
    "BOOKMARK_LISTVIEW_COMMENT_COLUMN_CAPTION=コメント\r\n"
    "BOOKMARK_EDITOR_SEARCH_NOTEXT=ブックマーク検索\r\n"
    "BOOKMARK_EDITOR_SEARCH_FOLDER_NAME_FMT=検索結果 : %s\r\n"
    "BOOKMARK_EDITOR_TITLE=ブックマークの整理\r\n"
    "BOOKMARK_ITEM_COUNT_HINT=%d 個の項目\r\n");
// Unlike the string table this text has no section line: each line is a language number, then its
// tag, English name and own name, separated by commas. The byte-order mark must stay a literal of
// its own, because a hex escape takes every hex digit that follows it: joined to the next line,
// \xBF would run on into 1033 and no longer be one byte.
const TModuleResource kLanguages(u"SUPPORTED_LANG_LIST",
    "\xEF\xBB\xBF"
    "1033=en-us,English,English\r\n"
    "1041=ja,Japanese,日本語\r\n"
    "2052=zh-cn,Simplified Chinese,中文(简体)\r\n");

}  // namespace

// Declares the keys by name only; the texts come later, when a table is loaded. The list macro
// calls the macro passed to it once for each key, so a key added to the list is declared here
// without a change to this body.
TRecoveryManLang::TRecoveryManLang() {
// The # turns the key into a string literal and the ## puts the u prefix on it, so BOOKMARK_RIBBON
// becomes DeclareText(u"BOOKMARK_RIBBON"). The semicolon is part of the macro, which is why the
// list's use below has none.
#define RECOVERYMAN_LANG_DECLARE(KEY) DeclareText(u## #KEY);
  RECOVERYMAN_LANG_KEYS(RECOVERYMAN_LANG_DECLARE)
#undef RECOVERYMAN_LANG_DECLARE
}

// Hands the fifteen MSGDLG texts, four window captions and eleven button captions, to FMsgDlgLang.
// It reads them through the getters, so it has to run after the table's texts are in place; run
// earlier, it would pass on whatever the getters give before loading.
void TRecoveryManLangEx::AfterLoad() {
  FMsgDlgLang.SetCaptions(mtWarning, GetMSGDLG_CAPTION_WARNING());
  FMsgDlgLang.SetCaptions(mtError, GetMSGDLG_CAPTION_ERROR());
  FMsgDlgLang.SetCaptions(mtInformation, GetMSGDLG_CAPTION_INFORMATION());
  // The key says CONFIRM while the message type is mtConfirmation; the pairing is made by hand
  // here, so a new message type needs its own line.
  FMsgDlgLang.SetCaptions(mtConfirmation, GetMSGDLG_CAPTION_CONFIRM());
  // Pairs each button with its text, and the pair owns a copy of that text for as long as the loop
  // runs. The & in a caption such as はい(&Y) marks the access key and is passed on unchanged.
  const std::pair<TMsgDlgBtn, std::u16string> buttons[] = {
      {mbYes, GetMSGDLG_CAPTION_YES()},         {mbNo, GetMSGDLG_CAPTION_NO()},
      {mbOK, GetMSGDLG_CAPTION_OK()},           {mbCancel, GetMSGDLG_CAPTION_CANCEL()},
      {mbHelp, GetMSGDLG_CAPTION_HELP()},       {mbAbort, GetMSGDLG_CAPTION_ABORT()},
      {mbRetry, GetMSGDLG_CAPTION_RETRY()},     {mbIgnore, GetMSGDLG_CAPTION_IGNORE()},
      {mbAll, GetMSGDLG_CAPTION_ALL()},         {mbNoToAll, GetMSGDLG_CAPTION_NOTOALL()},
      {mbYesToAll, GetMSGDLG_CAPTION_YESTOALL()},
  };
  for (const auto& [button, text] : buttons) FMsgDlgLang.SetButtons(button, text);
}
