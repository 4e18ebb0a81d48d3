#include "account/OmbrixPassPlugin.h"

#include "core_library/YzIEventService.h"
#include "framework/ShellUtilities.h"
#include "platform/utf16.h"

namespace {

// The name part of each class's settings keys.
constexpr const char16_t* kListKeyNames[kVaultLinkListClassCount] = {u"ReadLater", u"Save", u"Share", u"Subscribe"};

std::u16string SelectedKey(TVaultLinkListClass listClass) {
  return std::u16string(u"client.OmbrixVaultLink-SelectedService") + kListKeyNames[listClass];
}
std::u16string KnownKey(TVaultLinkListClass listClass) {
  return std::u16string(u"client.OmbrixVaultLink-KnownService") + kListKeyNames[listClass];
}

constexpr char16_t kShareIncludeURLKey[] = u"client.OmbrixVaultLink-ShareIncludeURL";
constexpr char16_t kShareImageIncludeURLKey[] = u"client.OmbrixVaultLink-ShareImageIncludeURL";
constexpr char16_t kUseSoftwareKeyboardKey[] = u"client.ClientSetting-UseSoftwareKeyboard";

}  // namespace

TOmbrixPassPluginImpl::TOmbrixPassPluginImpl(YzIServiceCore* serviceCore) : TYzIPluginImpl(serviceCore) {
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    prefferedServices_[c] = CreateLockedStringList();
    knownServices_[c] = CreateLockedStringList();
  }
}

void TOmbrixPassPluginImpl::RegisterClientEvents() {
  TYzIPluginImpl::RegisterClientEvents();
  if (!portalFieldSoftKeyboardListener_)
    AddEventHandler(false, u"PortalField.SoftKeyboard", Bind(&TOmbrixPassPluginImpl::OnSoftKeyboard),
                    &portalFieldSoftKeyboardListener_);
}

void TOmbrixPassPluginImpl::UnregisterClientEvents() {
  TYzIPluginImpl::UnregisterClientEvents();
  if (portalFieldSoftKeyboardListener_)
    if (const auto& wrap = ServiceCoreWrap()) wrap->RemoveEventListener(u"PortalField.SoftKeyboard", portalFieldSoftKeyboardListener_.Get());
  portalFieldSoftKeyboardListener_.Reset();
}

void TOmbrixPassPluginImpl::HandleClientLoaded(const std::u16string& eventId, YzIEvent* event) {
  TYzIPluginImpl::HandleClientLoaded(eventId, event);
  ReadServiceLists();
}

void TOmbrixPassPluginImpl::HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) {
  finishing_ = true;
  WriteServiceLists();
  TYzIPluginImpl::HandleClientFinalize(eventId, event);
}

void TOmbrixPassPluginImpl::ReadServiceLists() {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    const auto listClass = TVaultLinkListClass(c);
    prefferedServices_[c]->SetCommaText(wrap->GetProperty(SelectedKey(listClass).c_str(), u""));
    knownServices_[c]->SetCommaText(wrap->GetProperty(KnownKey(listClass).c_str(), u""));
  }
  shareIncludeURL_ = wrap->GetProperty(kShareIncludeURLKey, u"false") == u"true";
  shareImageIncludeURL_ = wrap->GetProperty(kShareImageIncludeURLKey, u"false") == u"true";
}

// Written even when empty, so that a list the user emptied stays empty.
void TOmbrixPassPluginImpl::WriteServiceLists() {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  for (int c = 0; c < kVaultLinkListClassCount; ++c) {
    const auto listClass = TVaultLinkListClass(c);
    wrap->SetProperty(SelectedKey(listClass).c_str(), prefferedServices_[c]->GetCommaText().c_str());
    wrap->SetProperty(KnownKey(listClass).c_str(), knownServices_[c]->GetCommaText().c_str());
  }
  wrap->SetProperty(kShareIncludeURLKey, shareIncludeURL_ ? u"true" : u"false");
  wrap->SetProperty(kShareImageIncludeURLKey, shareImageIncludeURL_ ? u"true" : u"false");
}

// The system's touch keyboard, when the user has asked for it.
void TOmbrixPassPluginImpl::OnSoftKeyboard(const std::u16string&, YzIEvent* event) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || !event || finishing_) return;
  ComPtr<YzIStringDictionary> parameters;
  if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return;
  ComPtr<YzIString> visible;
  LPCWSTR text = nullptr;
  if (FAILED(parameters->GetValue(u"visible", visible.Put())) || !visible || FAILED(visible->GetBuffer(&text)) || !text ||
      std::u16string(text) != u"true")
    return;
  if (!wrap->GetPropertyBool(kUseSoftwareKeyboardKey, false)) return;
  std::u16string folder = GetCommonFilesFolder();
  for (std::size_t at; (at = folder.find(u" (x86)")) != std::u16string::npos;) folder.erase(at, 6);
  ShellOpen(JoinPath(folder, u"microsoft shared/ink/TabTip.exe"), u"");
}
