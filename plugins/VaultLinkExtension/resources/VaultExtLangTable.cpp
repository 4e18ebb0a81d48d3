// The account plug-in's texts as the module carries them, written once in Japanese: each key is
// a property of the language object and each text is also what the translator looks up; and the
// languages the module lists.
#include "account/VaultExtLang.h"

#include "framework/ModuleResources.h"

namespace {

// UTF-8 with a byte-order mark, lines ended by CR LF; a backslash and an "n" stand for a line
// break.
constexpr char kJapaneseTable[] =
    "\xEF\xBB\xBF[StringTable]\r\n"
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
    "PAGE_CAPTURE_FAILED=ページキャプチャの取得に失敗しました。\r\n"
    "PASS_NOT_LOGON=Ombrix Pass にログインしていません。\r\n"
    "SHARE_THIS_PAGE=このページを共有\r\n"
    "LOGIN_LINK_TEXT=ログイン\r\n"
    "SETTING_LINK_TEXT=設定する\r\n"
    "SERVICE_DISABLED=この機能を利用するには Ombrix Vault Link を有効にしてください。\r\n"
    "ERROR_TEXT=エラー\r\n"
    "AUTH_ERROR=以下のサービスに認証されませんでした。設定ページから再認証をお試しください。\r\n"
    "RETRY_CAPTION=再試行\r\n"
    "IGNORE_CAPTION=無視\r\n"
    "NOTIFY_DETAIL=詳細\r\n"
    "NOTIFY_MOBILE_PAGE=ページをモバイルに送信しました\r\n"
    "NOTIFY_MOBILE_TEXT=選択範囲をモバイルに送信しました\r\n"
    "NOTIFY_MOBILE_LINK=リンクをモバイルに送信しました\r\n"
    "NOTIFY_MOBILE_PHONE=電話番号をモバイルに送信しました\r\n"
    "NOTIFY_SHARE_PAGE=ページを共有しました\r\n"
    "NOTIFY_PAGE_READ_LATER=ページを追加しました\r\n"
    "NOTIFY_PAGE_SAVE=ページを保存しました\r\n"
    "NOTIFY_SELECTED_TEXT=選択範囲を共有しました\r\n"
    "NOTIFY_LINK_SHARE=リンクを共有しました\r\n"
    "NOTIFY_LINK_READ_LATER=リンクを追加しました\r\n"
    "NOTIFY_IMAGE_SHARE=画像を共有しました\r\n"
    "NOTIFY_IMAGE_SAVE=画像を保存しました\r\n"
    "NOTIFY_MOBILE_SEND=モバイルに送信しました\r\n"
    "TITLE_SHARE_PAGE=このページを共有\r\n"
    "TITLE_PAGE_READ_LATER=このページをあとで読む\r\n"
    "TITLE_PAGE_SAVE=このページを保存\r\n"
    "TITLE_SELECTED_TEXT=選択範囲を共有\r\n"
    "TITLE_LINK_SHARE=リンクを共有\r\n"
    "TITLE_LINK_READ_LATER=リンクをあとで読む\r\n"
    "TITLE_IMAGE_SHARE=画像を共有\r\n"
    "TITLE_IMAGE_SAVE=画像を保存\r\n"
    "TITLE_MEMO_MOBILE_NOTIFY=テキストをモバイルに送る\r\n"
    "CANCEL_BUTTON_TEXT=キャンセル\r\n"
    "SHARE_BUTTON_TEXT=共有(&S)\r\n"
    "IMAGE_LOAD_FAILED=画像ファイルの取得に失敗しました。\r\n"
    "OPEN_WEB_WARNING=対応サービスを追加するため設定ページを開きます。\\n\\n設定ページを開くと、編集中のダイアログは閉じられ、\\n内容が失われます、よろしいですか？\r\n"
    "INCLUDE_PAGEURL=ページの URL を含める(&U)\r\n"
    "INCLUDE_LINKURL=リンクの URL を含める(&U)\r\n"
    "DIALOG_BUTTON_SHARE=共有(&S)\r\n"
    "DIALOG_BUTTON_READ_LATER=あとで読む(&L)\r\n"
    "DIALOG_BUTTON_SAVE=保存(&S)\r\n"
    "DIALOG_BUTTON_MOBILE_NOTIFY=送る(&S)\r\n"
    "MOBILE_NOT_REGISTERED=通知先のスマートフォンがありません。\\nスマートフォンに Tarnwick Linker をインストールして\\nください。\\nすでにインストールされている場合は、Tarnwick Linker から\\nOmbrix Pass にログインしているかご確認ください。\r\n"
    "CONNECTION_FAILED=サーバーとの通信に失敗しました。しばらくたってからもう一度お試しください。\r\n"
    "CAPTION_CLOSE=閉じる\r\n"
    "NOTIFY_MOBILE_ERROR=モバイルへの送信に失敗しました\r\n"
    "NOTIFY_SHARE_PAGE_ERROR=ページの共有に失敗しました\r\n"
    "NOTIFY_PAGE_READ_LATER_ERROR=ページの追加に失敗しました\r\n"
    "NOTIFY_PAGE_SAVE_ERROR=ページの保存に失敗しました\r\n"
    "NOTIFY_SELECTED_TEXT_ERROR=選択範囲の共有に失敗しました\r\n"
    "NOTIFY_LINK_SHARE_ERROR=リンクの共有に失敗しました\r\n"
    "NOTIFY_LINK_READ_LATER_ERROR=リンクの追加に失敗しました\r\n"
    "NOTIFY_IMAGE_SHARE_ERROR=画像の共有に失敗しました\r\n"
    "NOTIFY_IMAGE_SAVE_ERROR=画像の保存に失敗しました\r\n"
    "NO_CONFIRM_NEXTTIME=次回からは確認しない(&D)\r\n"
    "BALLOON_TOOLTIP_SETTING=設定\r\n"
    "BALLOON_TOOLTIP_SHARE=ページを共有\r\n"
    "BALLOON_TOOLTIP_READLATER=ページを後で読む\r\n"
    "BALLOON_TOOLTIP_SAVE=ページを保存\r\n"
    "BALLOON_TOOLTIP_MOBILE=ページをモバイルに送る\r\n"
    "LOCAL_ERROR_GET_FILE=ファイルの取得に失敗しました\r\n"
    "LOCAL_ERROR_UNKNOWN=原因不明のエラーです\r\n"
    "CLIENT_AUTH_LIST_CAPTION=Ombrix Vault Link - 管理中のアカウント\r\n"
    "SERVICE_LIST_LABEL=Ombrix Vault Link サービス一覧\r\n"
    "CLIENT_AUTH_LIST_ACC_DELETE=(アカウント削除)\r\n"
    "ACC_DLG_CAPTION_FMT=%s アカウント認証\r\n"
    "ACC_DLG_USERNAME_PROMPT=ユーザー名(&U):\r\n"
    "ACC_DLG_PASSWORD_PROMPT=パスワード(&P):\r\n"
    "ACC_REG_BTN_CAPTION=登録\r\n"
    "ACC_DEL_BTN_CAPTION=削除\r\n"
    "ACC_DEL_CONFIRM=%s のアカウント情報を削除しますか？\r\n"
    "ACC_DLG_ACCESS_CAPTION=認証\r\n"
    "ACC_DLG_AUTH_FAILED=%s の認証に失敗しました。\r\n"
    "ACC_DLG2_MSG=%s のアカウント情報を入力してください。\\nこのサービスは %s での設定が必要です。\r\n"
    "ACC_DLG2_SKIP=スキップ\r\n"
    "GOTO_LINKER_PAGE=説明ページへ\r\n"
    "NOTIFY_ADD_FEED=フィードを追加しました\r\n"
    "NOTIFY_ADD_FEED_ERROR=フィードの追加に失敗しました\r\n"
    "NOTIFY_LINK_SAVE=リンク先を保存しました\r\n"
    "NOTIFY_LINK_SAVE_ERROR=保存に失敗しました\r\n"
    "TITLE_LINK_SAVE=リンク先を保存\r\n"
    "SERVICE_POPUP_MESSAGE=このボタンから %s でページを共有できます。\r\n"
    "SERVICE_POPUP_MESSAGE_2=このボタンから Twitter などでページを共有できます。\r\n"
    "DISABLE_SERVICE_POPUP_MESSAGE=次回から表示しない\r\n"
    "MEMO_LINKER_TITLE=%s から\r\n"
    "QUERY_SERVICE_ON=ウェブサービス連携を利用するには Ombrix Vault Link を有効にする必要があります。\\n有効にしますか？\r\n"
    "SIZE_OVER_MESSAGE=保存できるファイルサイズは 5MB までです\r\n"
    "DIALOG_ZOOMLEVEL_CAPTION=表示の拡大率を 100% にしてください。\r\n";

constexpr char kSupportedLanguages[] =
    "\xEF\xBB\xBF"
    "1033=en-us,English,English\r\n"
    "1041=ja,Japanese,\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n"
    "2052=zh-cn,Simplified Chinese,\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87\r\n";

const TModuleResource kJapaneseTableResource(u"VAULTEXT_LANG_1041", std::string_view(kJapaneseTable, sizeof kJapaneseTable - 1));
const TModuleResource kSupportedLanguagesResource(u"SUPPORTED_LANG_LIST",
                                                  std::string_view(kSupportedLanguages, sizeof kSupportedLanguages - 1));

}  // namespace

const std::vector<const char16_t*>& VaultExtLangKeys() {
  static const std::vector<const char16_t*> keys = {
    u"MSGDLG_CAPTION_WARNING",
    u"MSGDLG_CAPTION_ERROR",
    u"MSGDLG_CAPTION_INFORMATION",
    u"MSGDLG_CAPTION_CONFIRM",
    u"MSGDLG_CAPTION_YES",
    u"MSGDLG_CAPTION_NO",
    u"MSGDLG_CAPTION_OK",
    u"MSGDLG_CAPTION_CANCEL",
    u"MSGDLG_CAPTION_HELP",
    u"MSGDLG_CAPTION_ABORT",
    u"MSGDLG_CAPTION_RETRY",
    u"MSGDLG_CAPTION_IGNORE",
    u"MSGDLG_CAPTION_ALL",
    u"MSGDLG_CAPTION_NOTOALL",
    u"MSGDLG_CAPTION_YESTOALL",
    u"PAGE_CAPTURE_FAILED",
    u"PASS_NOT_LOGON",
    u"SHARE_THIS_PAGE",
    u"LOGIN_LINK_TEXT",
    u"SETTING_LINK_TEXT",
    u"SERVICE_DISABLED",
    u"ERROR_TEXT",
    u"AUTH_ERROR",
    u"RETRY_CAPTION",
    u"IGNORE_CAPTION",
    u"NOTIFY_DETAIL",
    u"NOTIFY_MOBILE_PAGE",
    u"NOTIFY_MOBILE_TEXT",
    u"NOTIFY_MOBILE_LINK",
    u"NOTIFY_MOBILE_PHONE",
    u"NOTIFY_SHARE_PAGE",
    u"NOTIFY_PAGE_READ_LATER",
    u"NOTIFY_PAGE_SAVE",
    u"NOTIFY_SELECTED_TEXT",
    u"NOTIFY_LINK_SHARE",
    u"NOTIFY_LINK_READ_LATER",
    u"NOTIFY_IMAGE_SHARE",
    u"NOTIFY_IMAGE_SAVE",
    u"NOTIFY_MOBILE_SEND",
    u"TITLE_SHARE_PAGE",
    u"TITLE_PAGE_READ_LATER",
    u"TITLE_PAGE_SAVE",
    u"TITLE_SELECTED_TEXT",
    u"TITLE_LINK_SHARE",
    u"TITLE_LINK_READ_LATER",
    u"TITLE_IMAGE_SHARE",
    u"TITLE_IMAGE_SAVE",
    u"TITLE_MEMO_MOBILE_NOTIFY",
    u"CANCEL_BUTTON_TEXT",
    u"SHARE_BUTTON_TEXT",
    u"IMAGE_LOAD_FAILED",
    u"OPEN_WEB_WARNING",
    u"INCLUDE_PAGEURL",
    u"INCLUDE_LINKURL",
    u"DIALOG_BUTTON_SHARE",
    u"DIALOG_BUTTON_READ_LATER",
    u"DIALOG_BUTTON_SAVE",
    u"DIALOG_BUTTON_MOBILE_NOTIFY",
    u"MOBILE_NOT_REGISTERED",
    u"CONNECTION_FAILED",
    u"CAPTION_CLOSE",
    u"NOTIFY_MOBILE_ERROR",
    u"NOTIFY_SHARE_PAGE_ERROR",
    u"NOTIFY_PAGE_READ_LATER_ERROR",
    u"NOTIFY_PAGE_SAVE_ERROR",
    u"NOTIFY_SELECTED_TEXT_ERROR",
    u"NOTIFY_LINK_SHARE_ERROR",
    u"NOTIFY_LINK_READ_LATER_ERROR",
    u"NOTIFY_IMAGE_SHARE_ERROR",
    u"NOTIFY_IMAGE_SAVE_ERROR",
    u"NO_CONFIRM_NEXTTIME",
    u"BALLOON_TOOLTIP_SETTING",
    u"BALLOON_TOOLTIP_SHARE",
    u"BALLOON_TOOLTIP_READLATER",
    u"BALLOON_TOOLTIP_SAVE",
    u"BALLOON_TOOLTIP_MOBILE",
    u"LOCAL_ERROR_GET_FILE",
    u"LOCAL_ERROR_UNKNOWN",
    u"CLIENT_AUTH_LIST_CAPTION",
    u"SERVICE_LIST_LABEL",
    u"CLIENT_AUTH_LIST_ACC_DELETE",
    u"ACC_DLG_CAPTION_FMT",
    u"ACC_DLG_USERNAME_PROMPT",
    u"ACC_DLG_PASSWORD_PROMPT",
    u"ACC_REG_BTN_CAPTION",
    u"ACC_DEL_BTN_CAPTION",
    u"ACC_DEL_CONFIRM",
    u"ACC_DLG_ACCESS_CAPTION",
    u"ACC_DLG_AUTH_FAILED",
    u"ACC_DLG2_MSG",
    u"ACC_DLG2_SKIP",
    u"GOTO_LINKER_PAGE",
    u"NOTIFY_ADD_FEED",
    u"NOTIFY_ADD_FEED_ERROR",
    u"NOTIFY_LINK_SAVE",
    u"NOTIFY_LINK_SAVE_ERROR",
    u"TITLE_LINK_SAVE",
    u"SERVICE_POPUP_MESSAGE",
    u"SERVICE_POPUP_MESSAGE_2",
    u"DISABLE_SERVICE_POPUP_MESSAGE",
    u"MEMO_LINKER_TITLE",
    u"QUERY_SERVICE_ON",
    u"SIZE_OVER_MESSAGE",
    u"DIALOG_ZOOMLEVEL_CAPTION"};
  return keys;
}
