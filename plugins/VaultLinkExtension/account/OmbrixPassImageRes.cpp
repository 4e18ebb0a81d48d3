#include "account/OmbrixPassImageRes.h"

const char16_t* const kOmbrixPassImageNames[130] = {
    u"AnticonPanel_TopLeft", u"AnticonPanel_TopCenter", u"AnticonPanel_TopRight", u"AnticonPanel_MiddleLeft",
    u"AnticonPanel_Center", u"AnticonPanel_MiddleRight", u"AnticonPanel_BottomLeft", u"AnticonPanel_BottomCenter",
    u"AnticonPanel_BottomRight", u"AnticonPanel_Arrow", u"AnticonPanel_Arrow2", u"AnticonPanel_Separator",
    u"AnticonPanelInfo_TopLeft", u"AnticonPanelInfo_TopCenter", u"AnticonPanelInfo_TopCenter_2", u"AnticonPanelInfo_TopRight",
    u"AnticonPanelInfo_MiddleLeft", u"AnticonPanelInfo_Center", u"AnticonPanelInfo_MiddleRight", u"AnticonPanelInfo_BottomLeft",
    u"AnticonPanelInfo_BottomCenter", u"AnticonPanelInfo_BottomRight", u"ActionPanel_ShareN", u"ActionPanel_ShareH",
    u"ActionPanel_ShareD", u"ActionPanel_SaveN", u"ActionPanel_SaveH", u"ActionPanel_SaveD",
    u"ActionPanel_LaterN", u"ActionPanel_LaterH", u"ActionPanel_LaterD", u"ActionPanel_PhoneN",
    u"ActionPanel_PhoneH", u"ActionPanel_PhoneD", u"ActionPanel_ImageN", u"ActionPanel_ImageH",
    u"ActionPanel_ImageD", u"ActionPanel_SettingN", u"ActionPanel_SettingH", u"ActionPanel_SettingD",
    u"ActionPanel_BtnN", u"ActionPanel_BtnH", u"ActionPanel_BtnD", u"ActionPanel_GoBackN",
    u"ActionPanel_GoBackH", u"ActionPanel_GoBackD", u"ActionPanel_ForwardN", u"ActionPanel_ForwardH",
    u"ActionPanel_ForwardD", u"ActionPanel_SaveHoldN", u"ActionPanel_SaveHoldH", u"ActionPanel_SaveHoldD",
    u"ActionPanel_LaterHoldN", u"ActionPanel_LaterHoldH", u"ActionPanel_LaterHoldD", u"ActionPanel_FeedN",
    u"ActionPanel_Success", u"ActionPanel_Error", u"PassDialog_TopLeft", u"PassDialog_TopCenter",
    u"PassDialog_TopRight", u"PassDialog_MiddleLeft", u"PassDialog_Center", u"PassDialog_MiddleRight",
    u"PassDialog_BottomLeft", u"PassDialog_BottomCenter", u"PassDialog_BottomRight", u"PassDialog_Share",
    u"PassDialog_Save", u"PassDialog_Later", u"PassDialog_Image", u"PassDialog_Phone",
    u"PassDialog_Text", u"MemoDialog_BottomLeft", u"MemoDialog_BottomCenter", u"MemoDialog_BottomRight",
    u"Acc_Dlg_Entry_Normal", u"Acc_Dlg_Entry_Hover", u"Acc_Dlg_Entry_Push", u"Acc_Dlg_Delete_Normal",
    u"Acc_Dlg_Delete_Hover", u"Acc_Dlg_Delete_Push", u"FeedbackSaveTag", u"FeedbackSavePaper",
    u"FeedbackLater", u"FeedbackMobileCurl", u"FeedbackMobileSign", u"ws_Twitter",
    u"ws_Twitter_Disable", u"ws_Facebook", u"ws_Facebook_Disable", u"ws_Evernote",
    u"ws_Evernote_Disable", u"ws_Dropbox", u"ws_Dropbox_Disable", u"ws_GoogleDrive",
    u"ws_GoogleDrive_Disable", u"ws_Google_Plus", u"ws_Google_Plus_Disable", u"ws_Tumblr",
    u"ws_Tumblr_Disable", u"ws_Instapaper", u"ws_Instapaper_Disable", u"ws_Readability",
    u"ws_Readability_Disable", u"ws_LinkedIn", u"ws_LinkedIn_Disable", u"ws_Pocket",
    u"ws_Pocket_Disable", u"ws_Flickr", u"ws_Flickr_Disable", u"ws_SugarSync",
    u"ws_SugarSync_Disable", u"ws_SkyDrive", u"ws_SkyDrive_Disable", u"ws_Box",
    u"ws_Box_Disable", u"ws_Google_Reader", u"ws_Default", u"ws_Default_Disable",
    u"ws_SelectedN", u"ws_SelectedH", u"ws_UnSelectedH", u"ws_AddL",
    u"ws_AddM", u"ws_AddR", u"ws_ExpanderNone", u"ws_block_overlay",
    u"share", u"ErrorOverlayIcon",
};

TOmbrixPassImageRes::TOmbrixPassImageRes(IServiceCoreWrap* serviceCore)
    : TTarnwickGraphicResourceManager(serviceCore, kOmbrixPassImageBase) {
  for (const char16_t* name : kOmbrixPassImageNames) DeclareImage(name);
}
