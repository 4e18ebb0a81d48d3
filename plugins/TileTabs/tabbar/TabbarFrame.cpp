#include "tabbar/TabbarFrame.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "cabinet/BlurImage.h"
#include "cabinet/CabinetIconBar.h"
#include "core_library/Contract.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "framework/ValueWrappers.h"
#include "images/FaviconCache.h"
#include "images/SharedBitmap.h"
#include "layout/ModuleDpi.h"
#include "platform/utf16.h"
#include "tabbar/FeedbackForms.h"
#include "tabbar/TabUtilities.h"
#include "tabbar/TabbarParentForm.h"
#include "tabbar/TitleForm.h"

namespace {

constexpr Gdiplus::ARGB kTabRootGrey = 0xFF6A6A6A;
constexpr DWORD kSnapshotRetryInterval = 200;
constexpr int kSnapshotRetries = 10;
constexpr char16_t kNewTabMenuId[] = u"newtab-popup-menu";
constexpr int kUpdateCloseButtonDelay = 350;
constexpr int kActiveCenterDelay = 600;
constexpr int kAutoScrollInterval = 10;
constexpr double kIndicatorMoveDuration = 0.2;
constexpr int kCabinetCheckInterval = 600;
constexpr int kCabinetCheckTicks = 50;

bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TTabbarFrame::TTabbarFrame(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND window,
                           TTabImageCacheMgr* cache)
    : ImageRes_(imageRes), ServiceCore_(serviceCore), window_(window), TabImageCacheMgr_(cache) {
  InstallAnimationDriver();
  DelayTask_ = std::make_unique<TDelayTaskList>();
  DelayTask_->SetInterval(kSnapshotRetryInterval);
  DelayTaskFast_ = std::make_unique<TDelayTaskList>();
  DelayTaskFast_->SetInterval(1);
  layout_.Sections = &TabList_;
  layout_.OnGetTargetViewSize = [this] {
    RECT client{};
    if (window_) GetClientRect(window_, &client);
    const double width = std::min<double>(client.right, layout_.contentWidth() + 2 * ScaleInt(kButtonsWidth));
    return TSizeD(width - 2 * ScaleInt(kButtonsWidth) + 2 * layout_.sideMargin, client.bottom);
  };
  ScrollBox_.OnGetContentWidth = [this] { return layout_.contentWidth() + 2 * ScaleInt(kExtraContentWidth); };
  ScrollBox_.OnViewportPositionChange = [this](double oldX, double newX) { ScrollPositionChanged(oldX, newX); };
  ScrollBox_.OnScrollingChanged = [this](bool scrolling) {
    if (scrolling) SetHoveredTab(nullptr);
  };
  UpdateCloseBtnTimer_.SetInterval(kUpdateCloseButtonDelay);
  UpdateCloseBtnTimer_.OnTimer = [this] {
    UpdateCloseBtnTimer_.SetEnabled(false);
    // The tab that came under the pointer after a close shows its hover, its title and its
    // close button: the pointer did not move, but what lies under it did.
    POINT cursor{};
    if (window_ && GetCursorPos(&cursor) && ScreenToClient(window_, &cursor)) {
      LastMouseMove_ = TPointD(-1, -1);
      TabScrollBoxMouseMove(TPointD(cursor.x - StripLeft(), cursor.y));
    }
  };
  ActiveCenterTimer_.SetInterval(kActiveCenterDelay);
  ActiveCenterTimer_.OnTimer = [this] {
    ActiveCenterTimer_.SetEnabled(false);
    if (HoveredTab_) return;
    layout_.moveActiveCenter();
    layoutSubviews(true, 0.2);
    ScrollFollowsLayout();
  };
  AutoScrollTimer_.SetInterval(kAutoScrollInterval);
  AutoScrollTimer_.OnTimer = [this] { AutoScrollTimerTimer(); };
  tmCheckCabinetMode_.SetInterval(kCabinetCheckInterval);
  tmCheckCabinetMode_.OnTimer = [this] { tmCheckCabinetModeTimer(); };
  ActiveTabIndicatorFloatAnimation_.Duration = kIndicatorMoveDuration;
  ActiveTabIndicatorFloatAnimation_.AnimationType = TAnimationType::In;
  ActiveTabIndicatorFloatAnimation_.GetValue = [this] { return IndicatorX_; };
  ActiveTabIndicatorFloatAnimation_.SetValue = [this](double x) {
    IndicatorX_ = x;
    Invalidate();
  };
  // The caption shows its active look exactly when the main window is in front.
  ComPtr<YzIClientWidgetFactory> widgets;
  if (ServiceCore_) ServiceCore_->GetClientWidgetFactory(widgets.Put());
  ComPtr<YzIString> look;
  if (widgets) widgets->GetWidgetAttribute(u"TitleMenuWidget", u"aclass", true, look.Put());
  SetMainWindowActive(StringText(look.Get()) == u"TitleMenuWidget");
  InitTitleTimers();
  Listen();
  AskStartingCaptionRoom();
}

TTabbarFrame::~TTabbarFrame() {
  Finishing_ = true;
  AutoScrollTimer_.SetEnabled(false);
  UpdateCloseBtnTimer_.SetEnabled(false);
  ActiveCenterTimer_.SetEnabled(false);
  tmCheckCabinetMode_.SetEnabled(false);
  ActiveTabIndicatorFloatAnimation_.StopAtCurrent();
  FreeTitle();
  CabinetDnDForm_.reset();
  CabinetIconBar_.Reset();
  DelayTask_.reset();
  DelayTaskFast_.reset();
  if (TAniThread* driver = AnimationDriver()) driver->RemoveAnimation(&repaint_);
  if (ClientInitialized_) RegisterNewTabMenu(false);
  for (auto& [name, listener] : listeners_)
    if (ServiceCore_ && listener) ServiceCore_->RemoveEventListener(name, listener.Get());
  TabList_.Clear();
}

int TTabbarFrame::StripLeft() { return ScaleInt(kButtonsWidth) - ScaleInt(kScrollBoxMargin); }

void TTabbarFrame::Listen() {
  if (!ServiceCore_) return;
  auto add = [&](const char16_t* name, TEventHandler handler) {
    ComPtr<YzIEventListener> listener;
    ServiceCore_->AddEventHandler(false, name, listener.Put(), false, std::move(handler));
    listeners_.emplace_back(name, listener);
  };
  // The image of the event's "tab-id", or of its browser's tab.
  auto imageOf = [this](YzIEvent* event, const char16_t* key) -> TTabImage* {
    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
    if (!parameters) return nullptr;
    const std::u16string value = parameters->GetValue(key);
    return TabList_.FindTabImageFromId(std::u16string_view(key) == u"browser-id"
                                           ? ServiceCore_->GetTabIdOfBrowserId(value.c_str())
                                           : value);
  };
  add(u"TabGroup.Changed", [this](const std::u16string&, YzIEvent* event) { OnGroupChanged(event); });
  add(u"TabBarControl.Update", [this](const std::u16string&, YzIEvent*) { UpdateTabbar(false, false); });
  add(u"TabBarControl.UpdateTab", [=, this](const std::u16string&, YzIEvent* event) { UpdateTabStatus(imageOf(event, u"tab-id")); });
  add(u"BookmarkManagerV3.Update", [this](const std::u16string&, YzIEvent*) {
    for (const auto& image : images_) image->SetBookmarked(IsTabBookmarked(ServiceCore_.Get(), image->Tab.Get()));
    Invalidate();
  });
  add(u"Browser.Changed", [=, this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
    const std::u16string change = parameters ? parameters->GetValue(u"event") : std::u16string();
    if (change != u"OnBrowseBegin" && change != u"OnBrowseComplete") return;
    TTabImage* image = imageOf(event, u"browser-id");
    if (!image) return;
    if (change == u"OnBrowseBegin") {
      image->StartProgress(image == HoveredTab_);
    } else {
      if (image == ActiveTab_) ShowTitle(image, false);
      image->StopProgress(image == HoveredTab_);
      UpdateTabStatus(image);
      // A page that finished loading may have become a site the cabinet counts.
      if (ICabinetIconBar* iconBar = CabinetIconBar()) {
        ComPtr<YzICabinetManager> cabinet;
        ServiceCore_->GetCabinetManager(cabinet.Put());
        if ((cabinet && cabinet->IsTopSiteTab(image->Tab.Get()) == S_OK) || iconBar->ExistIcon(image))
          iconBar->layoutCabinetIcon(true, 0.3f, TAnimationType::In, dragTarget_);
      }
    }
    Invalidate();
  });
  add(u"Client.Initialized", [this](const std::u16string&, YzIEvent*) {
    ClientInitialized_ = true;
    RegisterNewTabMenu(true);
    CabinetStartupCheck();
    UpdateTabbar(false, false);
  });
  add(u"action", [this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
    if (!parameters || parameters->GetValue(u"action") != u"Stop") return;
    ComPtr<YzITab> active;
    ServiceCore_->GetActiveTab(active.Put());
    if (TTabImage* image = active ? TabList_.FindTabImageFromId(ServiceCore_->GetItemId(active.Get())) : nullptr)
      image->StopProgress(image == HoveredTab_);
    Invalidate();
  });
  add(u"HoldAndGo.Start", [this](const std::u16string&, YzIEvent* event) { StartHoldAndGo(event); });
  add(u"ChromiumEngine.ThumbnailCreated",
      [=, this](const std::u16string&, YzIEvent* event) { AddUpdateImageTask(imageOf(event, u"tab-id")); });
  add(u"MainWindow.ActiveChanged", [this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
    SetMainWindowActive(parameters && parameters->GetValue(u"active") == u"true");
  });
  // The main window's layout changed: the bar's border follows what lies below it.
  for (const char16_t* update : {u"XmlWidget.Update", u"XmlWidget.UpdateNow"})
    add(update, [this](const std::u16string&, YzIEvent*) {
      UpdateChildFormsPosition(0x8002);
      if (OnWidgetUpdate) OnWidgetUpdate();
    });
  ListenForGroupBar();
  add(u"Tab.LoadingStop", [=, this](const std::u16string&, YzIEvent* event) {
    if (TTabImage* image = imageOf(event, u"tab-id")) image->StopProgress(image == HoveredTab_);
    Invalidate();
  });
}

// The group bar of the form follows the cabinet and the tab manager's groups.
void TTabbarFrame::ListenForGroupBar() {
  auto add = [&](const char16_t* name, TEventHandler handler) {
    ComPtr<YzIEventListener> listener;
    ServiceCore_->AddEventHandler(false, name, listener.Put(), false, std::move(handler));
    listeners_.emplace_back(name, listener);
  };
  add(u"Cabinet.DragAndDrop", [this](const std::u16string&, YzIEvent* event) { HandleCabinetDragAndDrop(event); });
  add(u"Cabinet.CreateBlurImage", [this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
    if (parameters)
      CreateBlurImage(parameters->GetValue(u"source"), parameters->GetValue(u"dest"), ServiceCore_->GetDirectory(u"user.caches", false));
  });
  add(u"YzCabinetDataManager.Cabinet.Enter", [this](const std::u16string&, YzIEvent*) {
    if (ParentForm && !ParentForm->ShowingTabgroupBar()) ParentForm->ShowTabGroupbar();
  });
  add(u"YzCabinetDataManager.Cabinet.Exit", [this](const std::u16string&, YzIEvent*) {
    if (ParentForm) ParentForm->HideTabGroupbar();
  });
  add(u"TabManager.Changed", [this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
    if (ParentForm && parameters && parameters->GetValue(u"event") == u"SetCurrentGroup" && ParentForm->ShowingTabgroupBar())
      ParentForm->UpdateActiveGroup();
  });
  add(u"XmlWidget.MenuHide", [this](const std::u16string&, YzIEvent*) {
    if (ParentForm) ParentForm->HideEditAndUpdateTitle(false);
  });
  add(u"TabGroupBar.EditTitle", [this](const std::u16string&, YzIEvent*) {
    if (ParentForm) ParentForm->EditGroupTitle();
  });
  add(u"TabGroupBar.TogglePrivate", [this](const std::u16string&, YzIEvent*) {
    if (ParentForm) ParentForm->InitGroupButtons();
    ComPtr<IYzITabManagerWrap> manager = ServiceCore_->GetTabManagerWrap();
    ComPtr<IYzITabGroupWrap> group = manager ? manager->GetCurrentGroup() : ComPtr<IYzITabGroupWrap>();
    if (group) UpdateGroupButtons(group->GetTabGroup().Get());
  });
}

// The new-tab button's menu, offered to the popup plug-in while the strip lives.
void TTabbarFrame::RegisterNewTabMenu(bool add) {
  ComPtr<YzIXmlWidgetPopup> popup;
  if (ServiceCore_) ServiceCore_->GetXmlWidgetPopup(popup.Put());
  if (!popup) return;
  if (!add) {
    popup->RemoveMenuSource(kNewTabMenuId);
    return;
  }
  ComPtr<YzIXmlElement> menu;
  ServiceCore_->LoadXmlResource(u"menu://toolbar/TabBar/NewTabButtonPopupMenu.xml", menu.Put());
  // The popup builds its menus from documents: the loaded root stands for its document.
  ComPtr<YzIXmlDocument> document;
  if (menu) menu->GetDocument(document.Put());
  if (document) popup->SetMenuSource(kNewTabMenuId, document.Get());
}

void TTabbarFrame::UpdateTabStatus(TTabImage* image) {
  if (!image) return;
  image->SetPinned(IsTabNavigationLocked(ServiceCore_.Get(), image->Tab.Get()));
  image->SetBookmarked(IsTabBookmarked(ServiceCore_.Get(), image->Tab.Get()));
  Invalidate();
}

void TTabbarFrame::OnGroupChanged(YzIEvent* event) {
  if (!ClientInitialized_ || !ServiceCore_ || !event) return;
  ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
  if (!parameters || parameters->GetValue(u"timing") != u"after" ||
      !SameText(parameters->GetValue(u"id"), ServiceCore_->GetCurrentGroupId()))
    return;
  const std::u16string change = parameters->GetValue(u"event");
  if (change == u"SetActiveTab") {
    const std::u16string activeId = parameters->GetValue(u"new-tab-id");
    // A tab made without its own announcement (a new tab in a section of its own) comes with
    // the model's next look.
    if (!activeId.empty() && !TabList_.FindTabImageFromId(activeId)) UpdateTabbar(true, true);
    SetActiveTabImage(TabList_.FindTabImageFromId(activeId), false);
    ShowActiveTabTitleTimer_.SetEnabled(true);
  } else if (change == u"AddTab" || change == u"InsertTab") {
    UpdateTabbar(true, true);
  } else if (change == u"RemoveTab" || change == u"SetTabIndex" || change == u"SwapTab" ||
             change == u"RemoveTabSection") {
    const std::u16string removed = parameters->GetValue(u"tab-id");
    if (change == u"RemoveTab" && !removed.empty() && TabImageCacheMgr_) TabImageCacheMgr_->RemoveCache(removed);
    UpdateTabbar(false, true);
  }
}

TTabImage* TTabbarFrame::AddTabImage(TTabImageSection* section, YzITab* tab) {
  auto image = std::make_unique<TTabImage>(ComPtr<YzITab>(tab), ServiceCore_ ? ServiceCore_->GetItemId(tab) : u"",
                                           ImageRes_);
  image->OnGetActive = [this](const TTabImage& asked) { return &asked == ActiveTab_; };
  // One close button shows at a time: the one the pointer reached.
  image->OnCancelOtherCloseButtonHover = [this](TTabImage& shown) {
    for (const auto& other : images_)
      if (other.get() != &shown && other->CloseButtonVisible()) {
        other->CloseButtonHover = false;
        other->StartCloseButtonAnimation(false, false);
      }
  };
  (section ? section : TabList_.DefaultSection())->Add(image.get());
  if (TabImageCacheMgr_) image->LoadCacheImage(*TabImageCacheMgr_);
  image->UpdateDim(false, true);
  images_.push_back(std::move(image));
  UpdateTabStatus(images_.back().get());
  return images_.back().get();
}

// The current group's sections and tabs, each tab's image reused by its id.
void TTabbarFrame::InternalUpdateTabbar(bool, bool animated) {
  // A drag holds the model's changes back until its release commits it.
  if (Finishing_ || WaitUpdateTabbar_ || !ServiceCore_) return;
  ComPtr<IYzITabManagerWrap> manager = ServiceCore_->GetTabManagerWrap();
  ComPtr<IYzITabGroupWrap> group = manager ? manager->GetCurrentGroup() : ComPtr<IYzITabGroupWrap>();
  if (!group) return;
  std::vector<std::unique_ptr<TTabImage>> previous;
  previous.swap(images_);
  UpdateGroupButtons(group->GetTabGroup().Get());
  TabList_.BeginUpdate();
  TabList_.Clear();
  TabList_.YzIGroup = group->GetTabGroup();
  ComPtr<YzITab> activeTab = group->GetActiveTab();
  const std::u16string activeId = activeTab ? ServiceCore_->GetItemId(activeTab.Get()) : std::u16string();
  TTabImage* active = nullptr;
  for (INT s = 0, sections = group->GetSectionCount(); s < sections; ++s) {
    ComPtr<IYzITabSectionWrap> modelSection = group->GetSection(s);
    if (!modelSection) continue;
    TTabImageSection* section = TabList_.AddSection(-1);
    section->YzISection = modelSection->GetSection();
    for (INT t = 0, tabs = modelSection->GetTabCount(); t < tabs; ++t) {
      ComPtr<YzITab> tab = modelSection->GetTab(t);
      if (!tab) continue;
      const std::u16string id = ServiceCore_->GetItemId(tab.Get());
      auto kept = std::find_if(previous.begin(), previous.end(), [&](const auto& image) { return image && image->TabId() == id; });
      TTabImage* image = nullptr;
      if (kept != previous.end()) {
        image = kept->get();
        section->Add(image);
        images_.push_back(std::move(*kept));
      } else {
        image = AddTabImage(section, tab.Get());
      }
      if (!id.empty() && id == activeId) active = image;
    }
  }
  TabList_.EndUpdate();
  for (const auto& gone : previous)
    if (gone) DelayTask_->RemoveTaskById(u"UpdateTabImage-" + gone->TabId());
  // A freed image is no longer any of the frame's references.
  for (TTabImage** held : {&ActiveTab_, &HoveredTab_, &ActivatingTab_, &MouseDownTab_, &ClickedTab_,
                           &ScrollBoxCloseButtonCaptureImage_, &dragTarget_, &TouchCapturedTab_, &TouchWaitDblClickTab_,
                           &FlickingTab_})
    if (*held && std::none_of(images_.begin(), images_.end(), [&](const auto& i) { return i.get() == *held; }))
      *held = nullptr;
  // The title of a tab that is gone goes with it.
  if (TitleForm_ && TitleForm_->TitleShowing() && !TabList_.FindTabImageFromId(TitleForm_->CurrentTabId()))
    HideTitleForm(0);
  if (active == ActiveTab_) layoutSubviews(animated);
  else SetActiveTabImage(active, false);
  Invalidate();
}

void TTabbarFrame::SetActiveTabImage(TTabImage* image, bool fromPointer) {
  if (image == ActiveTab_) return;
  TTabImage* old = ActiveTab_;
  ActiveTab_ = image;
  for (const auto& each : images_) each->Active_ = each.get() == image;
  if (old) old->UpdateDim(false, false);
  if (image) image->UpdateDim(fromPointer, false);
  if (!fromPointer) layout_.moveActiveCenter();
  layoutSubviews(true);
  // The view goes where the centring put the tabs: left behind, it would stand at an end of
  // its range while the tabs stand elsewhere, and the wheel towards that end would go nowhere
  // until the pointer moved over the strip.
  if (!fromPointer) ScrollFollowsLayout();
  if (!image || !ServiceCore_ || !image->Tab) return;
  ComPtr<YzITab> modelActive;
  ServiceCore_->GetActiveTab(modelActive.Put());
  if (!modelActive || ServiceCore_->GetItemId(modelActive.Get()) != image->TabId())
    FireTabEvent(ServiceCore_.Get(), u"TabBar.SelectTab", image->Tab.Get(), false);
}

void TTabbarFrame::layoutSubviews(bool animated, double duration) {
  // The scroll box lies between the frame's buttons, and the frame is only as wide as its tabs
  // need: a form wider than that must not let a dragged tab go past the "+" button.
  ScrollBox_.Width = std::max<double>(0, TabbarWidth() - 2 * ScaleInt(kButtonsWidth) + 2 * ScaleInt(kScrollBoxMargin));
  TTabViewLayoutAttributeList attributes = layout_.layoutAttributes();
  const TTabViewLayoutAttributes* active = nullptr;
  for (std::size_t i = 0; i < attributes.Count() && i < std::size_t(TabList_.TabCount()); ++i) {
    TTabImage* image = TabList_[int(i)];
    image->LayoutHidden = attributes[i].hidden;
    // The dragged tab follows the pointer, not the pass.
    if (image != dragTarget_) image->SetHorzPosition(attributes[i].frame.Left, animated, duration, TAnimationType::In);
    image->ZPosition = attributes[i].zPosition;
    image->VisibleFrame = attributes[i].visibleFrame;
    if (attributes[i].active) active = &attributes[i];
  }
  PlaceIndicator(active, animated);
  AskCaptionRoom();
  ICabinetIconBar* iconBar = CabinetIconBar();
  if (const int width = TabbarWidth(); width != LastTabbarWidth_) {
    LastTabbarWidth_ = width;
    DropButtonHoverOffPointer();
    if (iconBar) iconBar->NotifyScrollBoxRect(TabScrollBoxScreenRect());
    if (OnTabbarWidthChanged) OnTabbarWidthChanged();
  }
  if (iconBar) iconBar->layoutCabinetIcon(animated, float(duration), TAnimationType::In, dragTarget_);
  KeepRepainting();
}

// Centred over the active tab's visible part; it slides there when it shows already. A tab
// squeezed at an end shows a sliver only, and a frame centred on it would reach past the strip
// over the buttons and the neighbours: the frame stays within the strip's content.
void TTabbarFrame::PlaceIndicator(const TTabViewLayoutAttributes* active, bool animated) {
  if (active) {
    const double width = TTabImage::size().cx;
    const TRectD view = layout_.drawViewFrame();
    const double first = view.Left + layout_.sideMargin, last = view.Right - layout_.sideMargin - width;
    const double centred = active->visibleFrame.Left + (active->visibleFrame.Width() - width) / 2;
    const double target = std::max(first, std::min(centred, last));
    if (IndicatorVisible_ && animated && target != IndicatorX_) {
      ActiveTabIndicatorFloatAnimation_.StartFromCurrent = true;
      ActiveTabIndicatorFloatAnimation_.StopValue = target;
      ActiveTabIndicatorFloatAnimation_.Start();
    } else {
      ActiveTabIndicatorFloatAnimation_.StopAtCurrent();
      IndicatorX_ = target;
    }
  }
  IndicatorVisible_ = active && !dragTarget_;
}

// The caption line gives the strip as much of its room as the tabs need side by side, and
// what is left to the window's title: the strip asks for that width (at 96 DPI, as the skin's
// sizes are given) whenever its tabs change, once the pass that changed them is over.
void TTabbarFrame::AskCaptionRoom() {
  const int dpi = std::max(GetModuleDpi(), 1);
  const int wanted = (ParentForm && ParentForm->ShowingTabgroupBar()) || StartsOnCabinet()
                         ? TTabbarParentForm::kGroupbarRoom
                         : int(std::ceil((layout_.contentWidth() + 2 * ScaleInt(kButtonsWidth)) * 96 / dpi));
  if (wanted == AskedCaptionRoom_ || !ServiceCore_ || !DelayTaskFast_) return;
  AskedCaptionRoom_ = wanted;
  DelayTaskFast_->AddAnonTask(u"TTabbarFrame.AskCaptionRoom", [this, wanted] {
    // Each ask lays the whole main window out again: of the asks a burst of tabs made (a
    // restored session, many addresses at start) only the last one does.
    if (wanted == AskedCaptionRoom_) GiveCaptionRoom(wanted);
  });
}

// A start on the cabinet shows the group bar in the caption line as soon as the client has
// started; the bar stands centred in its room. Asked only once the window had been laid out, the
// room came in steps (the whole line, the tabs' width, the bar's), and the bar moved under the
// pointer twice right after it first showed: a click aimed at a group landed on its neighbour.
// So the bar's room is asked before the window's first layout and kept until the client has
// started, when the bar shows in it.
bool TTabbarFrame::StartsOnCabinet() const {
  return !ClientInitialized_ && ServiceCore_ && ServiceCore_->GetPropertyBool(u"client.Cabinet-StartupScreen", false);
}

void TTabbarFrame::AskStartingCaptionRoom() {
  if (!StartsOnCabinet()) return;
  AskedCaptionRoom_ = TTabbarParentForm::kGroupbarRoom;
  GiveCaptionRoom(AskedCaptionRoom_);
}

void TTabbarFrame::GiveCaptionRoom(int wanted) {
  ComPtr<YzIClientWidgetFactory> widgets;
  if (ServiceCore_) ServiceCore_->GetClientWidgetFactory(widgets.Put());
  if (!widgets) return;
  const std::u16string size = tw::Utf8ToUtf16(std::to_string(wanted) + ",100000");
  if (FAILED(widgets->SetWidgetAttribute(u"TabToolBarTop", u"max-size", size.c_str()))) return;
  // The attribute is the client's copy of the layout: the window lays out from what was last
  // registered, so the layout is registered again, else the strip keeps its old width (a
  // second tab opened from the keyboard pushed the first out of sight).
  widgets->UpdateMainWindow();
}

// The form is drawn again on every tick of the driver while a tab slides or fades.
void TTabbarFrame::KeepRepainting() {
  if (TAniThread* driver = AnimationDriver()) driver->AddAnimation(&repaint_);
  repaint_.Running = true;
  Invalidate();
}

void TTabbarFrame::Repaint::ProcessTick(double, double) {
  frame_->Invalidate();
  const auto& list = frame_->images_;
  if (std::none_of(list.begin(), list.end(), [](const auto& i) { return i->HorzPositionAnimationRunning() || i->FadeRunning(); }))
    if (TAniThread* driver = AnimationDriver()) driver->RemoveAnimation(this);
}

void TTabbarFrame::Invalidate() const {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void TTabbarFrame::Paint(HDC dc, const RECT& client) {
  Gdiplus::Graphics graphics(dc);
  DrawBackground(graphics, client);
  std::vector<TTabImage*> order;
  for (const auto& image : images_)
    if (image->Visible) order.push_back(image.get());
  std::stable_sort(order.begin(), order.end(), [](TTabImage* a, TTabImage* b) { return a->ZPosition < b->ZPosition; });
  const TSizeD size = TTabImage::size();
  const int w = int(size.cx), h = int(size.cy), top = ScaleInt(5);
  const std::unique_ptr<TBitmap> grey = CreateSolidBitmap(kTabRootGrey, 1, 1);
  for (const auto& image : images_) image->PaintedLeft.reset();
  for (TTabImage* image : order) {
    const int left = StripLeft() + int(std::lround(image->TabImageLeft()));
    image->PaintedLeft = double(left - StripLeft());
    image->PaintedZPosition = image->ZPosition;
    graphics.DrawImage(grey.get(), Gdiplus::Rect(left, top, w, h));
    if (TBitmap* thumbnail = image->Thumbnail()) graphics.DrawImage(thumbnail, Gdiplus::Rect(left + 1, top + 1, w - 2, h - 1));
    const BYTE dim = BYTE(std::clamp(image->Dim, 0.0, 1.0) * 255);
    if (dim) graphics.DrawImage(CreateSolidBitmap(Gdiplus::ARGB(dim) << 24, 1, 1).get(), Gdiplus::Rect(left + 1, top + 1, w - 2, h - 1));
    DrawCloseButton(graphics, *image, left, top);
  }
  if (IndicatorVisible_ && ImageRes_)
    if (TBitmap* frame = ImageRes_->Image(MainWindowIsActive_ ? u"TabActive" : u"TabActiveInactive"))
      graphics.DrawImage(frame, Gdiplus::Rect(StripLeft() + int(std::lround(IndicatorX_)), top, w, h));
  DrawButtons(graphics);
  Painted_ = true;
}

int TTabbarFrame::TabbarWidth() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  return std::min<int>(client.right, int(layout_.contentWidth()) + 2 * ScaleInt(kButtonsWidth));
}

// The form's background, and over it the frame's: its two ends and the middle between them.
void TTabbarFrame::DrawBackground(Gdiplus::Graphics& graphics, const RECT& client) const {
  if (!ImageRes_) return;
  const bool active = MainWindowIsActive_;
  if (TBitmap* back = ImageRes_->Image(active ? u"TabbarBack" : u"TabbarBackInactive"))
    graphics.DrawImage(back, Gdiplus::Rect(0, 0, client.right, client.bottom));
  const int width = TabbarWidth(), end = ScaleInt(kButtonsWidth);
  TBitmap* left = ImageRes_->Image(active ? u"TabbarBackgroundLeft" : u"TabbarBackgroundInactiveLeft");
  TBitmap* middle = ImageRes_->Image(active ? u"TabbarBackgroundFill" : u"TabbarBackgroundInactiveFill");
  TBitmap* right = ImageRes_->Image(active ? u"TabbarBackgroundRight" : u"TabbarBackgroundInactiveRight");
  if (middle && width > 2 * end) graphics.DrawImage(middle, Gdiplus::Rect(end, 0, width - 2 * end, client.bottom));
  if (left) graphics.DrawImage(left, Gdiplus::Rect(0, 0, std::min(end, width), client.bottom));
  if (right && width >= 2 * end) graphics.DrawImage(right, Gdiplus::Rect(width - end, 0, end, client.bottom));
}

void TTabbarFrame::SetMainWindowActive(bool active) {
  if (MainWindowIsActiveSet_ && MainWindowIsActive_ == active) return;
  MainWindowIsActiveSet_ = true;
  MainWindowIsActive_ = active;
  if (ParentForm) ParentForm->UpdateMainWindowActive(active);
  if (ICabinetIconBar* iconBar = CabinetIconBar()) iconBar->ChangeActiveState(active);
  Invalidate();
}

ICabinetIconBar* TTabbarFrame::CabinetIconBar() {
  if (!CabinetIconBar_ && ServiceCore_)
    ServiceCore_->GetPlugin(MakeContract("CabinetIconBarControl").c_str(), __uuidof(ICabinetIconBar), reinterpret_cast<void**>(CabinetIconBar_.Put()));
  return CabinetIconBar_.Get();
}

// The close button in the tab's top-right corner, faded by its opacity, in the state the pointer
// gives it.
void TTabbarFrame::DrawCloseButton(Gdiplus::Graphics& graphics, const TTabImage& image, int left, int top) const {
  if (image.CloseButtonOpacity <= 0 || !ImageRes_) return;
  const int state = image.CloseButtonPressed ? 2 : image.CloseButtonHover ? 1 : 0;
  TBitmap* button = ImageRes_->Image(image.CloseImages()[state].c_str());
  if (!button) return;
  const int width = int(button->GetWidth()), height = int(button->GetHeight());
  Gdiplus::ColorMatrix fade{};
  for (int i = 0; i < 5; ++i) fade.m[i][i] = 1;
  fade.m[3][3] = Gdiplus::REAL(std::clamp(image.CloseButtonOpacity, 0.0, 1.0));
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&fade);
  graphics.DrawImage(button, Gdiplus::Rect(left + ScaleInt(98) - width - 1, top + 1, width, height), 0, 0, width,
                     height, Gdiplus::UnitPixel, &attributes);
}

void TTabbarFrame::AddUpdateImageTask(TTabImage* image) {
  if (!image || image->TabId().empty()) return;
  image->TabImageLoadRetryCount = 0;
  const std::u16string id = image->TabId();
  DelayTask_->AddAnonTask(u"UpdateTabImage-" + id, [this, id] {
    TTabImage* found = TabList_.FindTabImageFromId(id);
    if (!found || UpdateTabImageFromSnapshot(found)) return;
    if (found->TabImageLoadRetryCount < kSnapshotRetries) {
      ++found->TabImageLoadRetryCount;
      DelayTask_->RetryFlag = true;
    }
  });
}

namespace {

// The snapshot request's values, all as text.
ComPtr<YzIDictionary> SnapshotValues(IServiceCoreWrap* core) {
  ComPtr<YzIDictionary> values;
  core->CreateDictionary(values.Put());
  if (!values) return {};
  RECT area{};
  core->GetWidgetRect(u"BrowserAreaWidget", 0, &area);
  auto number = [](LONG n) { return tw::Utf8ToUtf16(std::to_string(n)); };
  const std::pair<const char16_t*, std::u16string> entries[] = {
      {u"width", number(ScaleInt(96))}, {u"height", number(ScaleInt(47))},
      {u"browser-cx", number(area.right - area.left)}, {u"browser-cy", number(area.bottom - area.top)},
      {u"mime", u"image/png"}, {u"center-image", u"true"}, {u"thumbnail", u"true"}};
  for (const auto& [key, text] : entries) {
    ComPtr<YzIString> value;
    core->CreateString(text.c_str(), value.Put());
    if (value) values->SetValue(key, value.Get());
  }
  return values;
}

}  // namespace

bool TTabbarFrame::UpdateTabImageFromSnapshot(TTabImage* image) {
  if (!image || !image->Tab || !ServiceCore_) return false;
  if (ServiceCore_->GetTabProperty(image->Tab.Get(), u"uri") == u"about:blank") {
    image->ShowBlank();
    Invalidate();
    return true;
  }
  ComPtr<YzIBrowser> browser;
  ServiceCore_->GetTabBrowser(image->Tab.Get(), browser.Put());
  ComPtr<YzIDictionary> values = browser ? SnapshotValues(ServiceCore_.Get()) : ComPtr<YzIDictionary>();
  if (!values) return false;
  IUnknown* inOut = values.Get();
  if (FAILED(browser->ExecuteCommand(u"snapshot", nullptr, &inOut))) return false;
  UnknownPtr result;
  ComPtr<YzIMemory> memory;
  if (FAILED(values->GetValue(u"result", result.Put())) || !(memory = result.As<YzIMemory>())) return false;
  ULONG size = 0;
  LPVOID data = nullptr;
  if (FAILED(memory->GetSize(&size)) || FAILED(memory->GetData(&data)) || size == 0 || !data) return false;
  std::unique_ptr<TBitmap> bitmap(TBitmap::FromMemory(data, size));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) return false;
  image->UpdateTabImage(bitmap.get(), false);
  if (TabImageCacheMgr_) {
    ComPtr<YzITabGroup> group;
    const bool isPrivate = SUCCEEDED(image->Tab->GetGroup(group.Put())) && group && ServiceCore_->IsPrivateGroup(group.Get());
    TabImageCacheMgr_->UpdateCache(image->TabId(), bitmap.get(), !isPrivate);
  }
  Invalidate();
  return true;
}

void TTabbarFrame::UpdateGroupButtons(YzITabGroup* group) {
  if (!group || !ServiceCore_) return;
  ComPtr<YzITabManager> manager;
  ServiceCore_->GetTabManager(manager.Put());
  INT index = 99;
  if (!manager || FAILED(manager->GetGroupIndex(group, &index))) index = 99;
  const bool isPrivate = ServiceCore_->IsPrivateGroup(group);
  if (GroupImageInit_ && index == GroupIndex_ && isPrivate == GroupPrivate_) return;
  // Groups past the sixth keep the colours they had.
  if (index < 0 || index > 5) return;
  GroupIndex_ = index;
  GroupPrivate_ = isPrivate;
  GroupImageInit_ = true;
  Invalidate();
}

RECT TTabbarFrame::ButtonRect(int button) const {
  const int size = ScaleInt(28), top = ScaleInt(15);
  // The frame is as wide as its tabs need, up to the form: the new-tab button follows them.
  const int frameWidth = TabbarWidth();
  const int left = button == kGroupButton ? ScaleInt(20) : frameWidth - ScaleInt(kButtonsWidth) + ScaleInt(16);
  return RECT{left, top, left + size, top + size};
}

int TTabbarFrame::ButtonAt(POINT formPoint) const {
  for (int button : {kGroupButton, kAddTabButton}) {
    const RECT rect = ButtonRect(button);
    if (formPoint.x >= rect.left && formPoint.x < rect.right && formPoint.y >= rect.top && formPoint.y < rect.bottom)
      return button;
  }
  return kNoButton;
}

void TTabbarFrame::DrawButtons(Gdiplus::Graphics& graphics) const {
  if (!ImageRes_ || GroupIndex_ < 0) return;
  const std::u16string n = tw::Utf8ToUtf16(std::to_string(GroupIndex_ + 1));
  for (int button : {kGroupButton, kAddTabButton}) {
    const std::u16string state = PressedButton_ == button ? u"Pressed" : HoveredButton_ == button ? u"Hovered" : u"";
    const std::u16string name = button == kAddTabButton ? u"TabbarAdd" + n + state
                                : GroupPrivate_         ? u"TabbarCabinetPrivate" + n + state
                                                        : u"TabbarCabinet" + n + state;
    const RECT rect = ButtonRect(button);
    if (TBitmap* picture = ImageRes_->Image(name))
      graphics.DrawImage(picture, Gdiplus::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  }
}

// Presses, releases and hover of the buttons: a left click on the new-tab button opens a tab, a
// right click opens its menu; the group button's left click asks for the cabinet.
bool TTabbarFrame::ButtonMouse(UINT message, POINT formPoint) {
  const int button = ButtonAt(formPoint);
  if (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) {
    const int hovered = message == WM_MOUSELEAVE ? kNoButton : button;
    if (hovered != HoveredButton_) Invalidate();
    HoveredButton_ = hovered;
    return button != kNoButton && message == WM_MOUSEMOVE && PressedButton_ == kNoButton;
  }
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    PressedButton_ = button;
    if (button != kNoButton) Invalidate();
    return button != kNoButton;
  }
  if (message != WM_LBUTTONUP && message != WM_RBUTTONUP) return false;
  const int pressed = std::exchange(PressedButton_, kNoButton);
  if (pressed == kNoButton) return false;
  Invalidate();
  if (pressed != button || !ServiceCore_) return true;
  const bool left = message == WM_LBUTTONUP;
  if (button == kAddTabButton && left) ServiceCore_->FireEventWithArgs(u"TabBar.NewTab", {}, {});
  else if (button == kAddTabButton) ShowButtonMenu(kNewTabMenuId, button);
  else if (left) {
    ComPtr<YzIEventService> events;
    ServiceCore_->GetEventService(events.Put());
    ComPtr<YzIStringDictionary> none;
    ServiceCore_->CreateStringDictionary(none.Put());
    if (events && none) events->FireEvent(u"YzCabinetDataManager.Cabinet", u"", none.Get(), false, false, nullptr);
    StartCabinetCheckTimer();
  } else {
    ShowButtonMenu(u"tabgroup-popup-menu", button);
  }
  return true;
}

// The new-tab button follows the tabs: the tab its click opened moves it from under a pointer
// that rests, and no move tells it so.
void TTabbarFrame::DropButtonHoverOffPointer() {
  if (HoveredButton_ == kNoButton || !window_) return;
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return;
  POINT formPoint = cursor;
  ScreenToClient(window_, &formPoint);
  if (WindowFromPoint(cursor) == window_ && ButtonAt(formPoint) == HoveredButton_) return;
  HoveredButton_ = kNoButton;
  Invalidate();
}

void TTabbarFrame::StartCabinetCheckTimer() {
  CabinetCheckTimerCounter_ = 0;
  tmCheckCabinetMode_.SetEnabled(true);
}

void TTabbarFrame::tmCheckCabinetModeTimer() {
  if (++CabinetCheckTimerCounter_ >= kCabinetCheckTicks) tmCheckCabinetMode_.SetEnabled(false);
  ComPtr<YzICabinetManager> cabinet;
  if (ServiceCore_) ServiceCore_->GetCabinetManager(cabinet.Put());
  if (!cabinet || !ParentForm) return;
  const bool shown = cabinet->IsCabinetActive() == S_OK;
  if (shown && !ParentForm->ShowingTabgroupBar()) ParentForm->ShowTabGroupbar();
  else if (!shown && ParentForm->ShowingTabgroupBar()) ParentForm->HideTabGroupbar();
}

void TTabbarFrame::CabinetStartupCheck() {
  if (ParentForm && ServiceCore_ && ServiceCore_->GetPropertyBool(u"client.Cabinet-StartupScreen", false) &&
      !ParentForm->ShowingTabgroupBar())
    ParentForm->ShowTabGroupbar();
}

void TTabbarFrame::ShowButtonMenu(const char16_t* menuId, int button) {
  const std::u16string offsetX = tw::Utf8ToUtf16(std::to_string(ButtonRect(button).left));
  ServiceCore_->FireEventWithArgs(u"XmlWidget.MenuOpen", {u"window-id", u"menu-id", u"menu-owner-id", u"offset-y", u"offset-x"},
                                  {u"MainWindow", menuId, u"TabBarControl", u"-16", offsetX});
}
