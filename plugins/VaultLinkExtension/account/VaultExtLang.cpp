#include "account/VaultExtLang.h"

TVaultExtLangEx::TVaultExtLangEx() {
  for (const char16_t* key : VaultExtLangKeys()) DeclareText(key);
}

void TVaultExtLangEx::AfterLoad() {
  const std::pair<TMsgDlgType, const char16_t*> captions[] = {{mtWarning, u"MSGDLG_CAPTION_WARNING"},
                                                              {mtError, u"MSGDLG_CAPTION_ERROR"},
                                                              {mtInformation, u"MSGDLG_CAPTION_INFORMATION"},
                                                              {mtConfirmation, u"MSGDLG_CAPTION_CONFIRM"}};
  for (const auto& [type, key] : captions) msgDlgLang_.SetCaptions(type, Text(key));
  const std::pair<TMsgDlgBtn, const char16_t*> buttons[] = {
      {mbYes, u"MSGDLG_CAPTION_YES"},     {mbNo, u"MSGDLG_CAPTION_NO"},         {mbOK, u"MSGDLG_CAPTION_OK"},
      {mbCancel, u"MSGDLG_CAPTION_CANCEL"}, {mbHelp, u"MSGDLG_CAPTION_HELP"},   {mbAbort, u"MSGDLG_CAPTION_ABORT"},
      {mbRetry, u"MSGDLG_CAPTION_RETRY"},  {mbIgnore, u"MSGDLG_CAPTION_IGNORE"}, {mbAll, u"MSGDLG_CAPTION_ALL"},
      {mbNoToAll, u"MSGDLG_CAPTION_NOTOALL"}, {mbYesToAll, u"MSGDLG_CAPTION_YESTOALL"}};
  for (const auto& [button, key] : buttons) msgDlgLang_.SetButtons(button, Text(key));
}
