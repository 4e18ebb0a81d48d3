// The frame's floating windows: the title of a tab under it while the pointer is over the strip
// or the tab has just become active, kept at least a second, and hidden when the pointer leaves;
// the hold-and-go icon at the pointer; the flick feedback over a tab flicked away.
#include <cmath>
#include <stdexcept>
#include <string>

#include "cabinet/CabinetIconBar.h"
#include "core_library/Contract.h"
#include "core_library/YzIPlugin.h"
#include "framework/ValueWrappers.h"
#include "images/FaviconCache.h"
#include "layout/ModuleDpi.h"
#include "platform/kernel/time.h"
#include "tabbar/FeedbackForms.h"
#include "tabbar/TabUtilities.h"
#include "tabbar/TabbarFrame.h"
#include "tabbar/TabbarParentForm.h"
#include "tabbar/TitleForm.h"

namespace {

constexpr DWORD kTitleKeptAtLeast = 1000;

bool SameTextIgnoringCase(std::u16string a, std::u16string b) {
  for (std::u16string* text : {&a, &b})
    for (char16_t& c : *text) c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
  return a == b;
}

}  // namespace

void TTabbarFrame::InitTitleTimers() {
  HideTitleTimer_.SetInterval(100);
  HideTitleTimer_.OnTimer = [this] { HideTitleTimerTimer(); };
  ShowActiveTabTitleTimer_.SetInterval(10);
  ShowActiveTabTitleTimer_.OnTimer = [this] {
    ShowActiveTabTitleTimer_.SetEnabled(false);
    if (!ActiveTab_) return;
    // The title waits for the active tab's frame and the strip to stand still.
    if (ActiveTabIndicatorFloatAnimation_.Running || ScrollBox_.Scrolling()) {
      ShowActiveTabTitleTimer_.SetEnabled(true);
      return;
    }
    HideTitleTimer_.SetEnabled(false);
    ShowTitle(ActiveTab_, true);
  };
  FaviconCache_ = std::make_unique<TFaviconCacheFMX>(ServiceCore_.Get(), 16);
  FaviconCache_->OnNotifyUpdate = [this](const std::u16string& uri, ISharedFMXBitmap* favicon) {
    if (!TitleForm_ || !TitleForm_->TitleShowing() || !favicon) return;
    TTabImage* shown = TabList_.FindTabImageFromId(TitleForm_->CurrentTabId());
    if (shown && shown->Tab && SameTextIgnoringCase(ServiceCore_->GetTabUri(shown->Tab.Get()), uri))
      TitleForm_->UpdateFavicon(favicon->GetBitmap());
  };
  FaviconCache_->InitializeEvents();
}

void TTabbarFrame::FreeTitle() {
  HoldAndGoFeedbackForm_.reset();
  FlickWipeWindow_.reset();
  HideTitleTimer_.SetEnabled(false);
  ShowActiveTabTitleTimer_.SetEnabled(false);
  if (FaviconCache_) FaviconCache_->UnInitializeEvents();
  TitleForm_.reset();
  FaviconCache_.reset();
}

// Nothing over the address field's open pop-up.
bool TTabbarFrame::PortalFieldPopupVisible() const {
  ComPtr<YzIRunnablePlugin> field;
  if (!ServiceCore_ || FAILED(ServiceCore_->GetPlugin(MakeContract("PortalFieldPlugin").c_str(), __uuidof(YzIRunnablePlugin),
                                                      reinterpret_cast<void**>(field.Put()))) || !field)
    return false;
  ComPtr<YzIStringDictionary> query;
  ServiceCore_->CreateStringDictionary(query.Put());
  if (!query) return false;
  query->SetValue(u"event", u"IsPopupVisible");
  UnknownPtr result;
  if (FAILED(field->Run(query.Get(), result.Put()))) return false;
  ComPtr<YzIStringDictionary> reply = result.As<YzIStringDictionary>();
  ComPtr<YzIString> visible;
  return reply && SUCCEEDED(reply->GetValue(u"visible", visible.Put())) &&
         StringText(visible.Get()) == u"true";
}

void TTabbarFrame::ShowTitle(TTabImage* image, bool immediate) {
  if (!ServiceCore_ || !window_ || PortalFieldPopupVisible()) return;
  // The group bar covers the strip: no tab shows there to carry a title.
  if (ParentForm && ParentForm->ShowingTabgroupBar()) return;
  // The pointer over the cabinet icon bar reads its icons, not the tabs' titles.
  if (ICabinetIconBar* iconBar = CabinetIconBar(); iconBar && iconBar->MouseInCabinetBar()) return;
  if (!TitleForm_) TitleForm_ = std::make_unique<TTitleForm>(ServiceCore_.Get(), ImageRes_, GetAncestor(window_, GA_ROOT));
  if (!IsWindowVisible(window_) || !image || !image->Tab || !FaviconCache_) return;
  ComPtr<ISharedFMXBitmap> favicon = FaviconCache_->GetFavicon(image->Tab.Get(), image->TabId());
  if (!favicon) return;
  const std::u16string title = ServiceCore_->GetTabTitle(image->Tab.Get());
  const std::u16string uri = ServiceCore_->GetTabUri(image->Tab.Get());
  if (title.empty() || uri.empty() || SameTextIgnoringCase(title, u"about:blank")) return;
  const POINT anchor = TitleAnchor(*image);
  TitleForm_->ShowTitle(favicon->GetBitmap(), title, GroupIndex_, anchor.x, anchor.y, immediate, image->TabId());
  LastShowTitle_ = timeGetTime();
  HideTitleTimer_.SetEnabled(true);
}

// The bottom centre of the tab on the screen.
POINT TTabbarFrame::TitleAnchor(const TTabImage& image) const {
  const TSizeD size = TTabImage::size();
  POINT anchor{LONG(std::lround(StripLeft() + image.TabImageLeft() + size.cx / 2)), LONG(ScaleInt(5) + size.cy)};
  if (window_) ClientToScreen(window_, &anchor);
  return anchor;
}

void TTabbarFrame::HideTitleForm(double duration) {
  if (!TitleForm_ || !TitleForm_->TitleShowing()) return;
  if (duration != 0) TitleForm_->HideAnimation(duration);
  else TitleForm_->HideImmediately();
}

// A title shown stays a second at least, and while the pointer is over the strip.
void TTabbarFrame::HideTitleTimerTimer() {
  HideTitleTimer_.SetEnabled(false);
  if (!TitleForm_ || !TitleForm_->TitleShowing()) return;
  if (timeGetTime() - LastShowTitle_ > kTitleKeptAtLeast && !CursorOverStrip()) HideTitleForm(0.15);
  if (!TitleForm_->Hiding()) HideTitleTimer_.SetEnabled(true);
}

bool TTabbarFrame::CursorOverStrip() const {
  // A strip off the screen (its main window put into the notification area) has no pointer over
  // it, wherever the pointer rests: else the title stayed on the desktop without its window.
  if (!window_ || !IsWindowVisible(window_)) return false;
  POINT cursor{};
  RECT client{};
  GetCursorPos(&cursor);
  ScreenToClient(window_, &cursor);
  GetClientRect(window_, &client);
  const double x = cursor.x - StripLeft();
  return x >= 0 && x < ScrollBox_.Width && cursor.y >= 0 && cursor.y < client.bottom;
}

TRectD TTabbarFrame::TabScrollBoxScreenRect() const {
  RECT client{};
  if (!window_ || !GetClientRect(window_, &client)) return {};
  POINT topLeft{StripLeft(), 0}, bottomRight{LONG(StripLeft() + ScrollBox_.Width), client.bottom};
  ClientToScreen(window_, &topLeft);
  ClientToScreen(window_, &bottomRight);
  return TRectD(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void TTabbarFrame::UpdateChildFormsPosition(UINT message) {
  if (TitleForm_ && TitleForm_->TitleShowing() && message != 0x8002)
    if (TTabImage* shown = TabList_.FindTabImageFromId(TitleForm_->CurrentTabId())) {
      const POINT anchor = TitleAnchor(*shown);
      TitleForm_->UpdatePosition(anchor.x, anchor.y);
    }
  if (FlickWipeWindow_ && FlickWipeWindow_->Visible()) ShowFlickWipe(FlickingTab_);
}

void TTabbarFrame::StartHoldAndGo(YzIEvent* event) {
  ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_ ? ServiceCore_->GetEventParameters(event) : nullptr;
  if (!parameters || !window_) return;
  if (!HoldAndGoFeedbackForm_)
    HoldAndGoFeedbackForm_ = std::make_unique<THoldAndGoFeedbackForm>(ImageRes_, GetAncestor(window_, GA_ROOT));
  auto number = [&](const char16_t* key) {
    const std::u16string text = parameters->GetValue(key);
    std::size_t used = 0;
    long value = -1;
    try {
      value = std::stol(std::string(text.begin(), text.end()), &used);
    } catch (const std::exception&) {
      return -1L;
    }
    return text.empty() || used != text.size() ? -1L : value;
  };
  POINT point{LONG(number(u"mouse-x")), LONG(number(u"mouse-y"))};
  // The engine reports the point of its own view, lower than where the finger rests.
  if (parameters->GetValue(u"origin") == u"chromium-engine") point.y -= ScaleInt(20);
  HoldAndGoFeedbackForm_->StartHoldAndGo(point);
}

void TTabbarFrame::ShowFlickWipe(TTabImage* image) {
  if (!image || !window_) {
    if (FlickWipeWindow_) FlickWipeWindow_->Hide();
    return;
  }
  if (!FlickWipeWindow_) FlickWipeWindow_ = std::make_unique<TFlickWipeFeedbackWindow>(ImageRes_, GetAncestor(window_, GA_ROOT));
  POINT topLeft{LONG(std::lround(StripLeft() + image->TabImageLeft())), LONG(ScaleInt(5))};
  ClientToScreen(window_, &topLeft);
  FlickWipeWindow_->ShowAt(topLeft);
}
