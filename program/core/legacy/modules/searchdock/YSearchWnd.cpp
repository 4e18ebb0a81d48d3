/*
 * Builds and runs the page-search bar: a keyword box, a flat tool bar and a close button on one
 * painted strip. Typing restarts a timer whose tick searches the current tab, while Enter and the
 * tool bar's buttons step through the matches or highlight them. The split keyword in words_
 * drives the word buttons and the text that Highlight looks for, and programmaticChange_ keeps the
 * bar's own edits of the box from rebuilding them. Tab and visibility events fit the highlight
 * button to the page's engine. Create makes the controls, and WM_DESTROY gives back the timer, the
 * window property and the drop target.
 */
#include "modules/searchdock/YSearchWnd.h"

#include <algorithm>

#include "modules/searchdock/CloseButton.h"
#include "modules/searchdock/SearchDockModule.h"
#include "modules/searchdock/CDropTarget.h"
#include "modules/searchdock/SearchDropSink.h"
#include "modules/searchdock/SkinParts.h"
#include "core_library/SystemInfo.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/gdi/gdiplus.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueFunctions.h"
#include "base/LegacyBrowserHelpers.h"
#include "core_library/YzIDockManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "modules/windowmanager/WindowManagerModule.h"
#include "base/LegacyHelpers.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YToolBarButtonData.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YMessageBox.h"
#include "ombrixlib/YyxLoadString.h"
#include "platform/utf16.h"

namespace {

// Skin colour ids of the bar: its border lines, its label, and the tool bar's texts (normal,
// disabled, hot), which fall back to the tool bars' ids 4 to 6 where the skin leaves them unset.
constexpr int kBorderLightColour = 18;
constexpr int kBorderShadowColour = 19;
constexpr int kDockTextColour = 36;
constexpr int kDockToolBarTextColour = 37;
constexpr int kToolBarTextColour = 4;

// The system colour stands in only when there is no skin manager; with one, its answer is used as
// it is.
COLORREF SkinColour(YISkinColors* colours, int id, int systemColour) {
  return colours ? colours->GetColor(id) : GetSysColor(systemColour);
}

// The picture cut into three equal parts by width: the left part at the left edge, the right
// part at the right edge, the middle part repeated between them.
void DrawThreeSlices(HDC dc, Gdiplus::Bitmap& picture, const RECT& area) {
  // The division rounds down: a picture 100 pixels wide gives parts of 33, the right part starts
  // at 66, and column 99 is not drawn.
  const int part = int(picture.GetWidth()) / 3, height = int(picture.GetHeight());
  if (part <= 0 || height <= 0) return;
  Gdiplus::Graphics graphics(dc);
  const int width = area.right - area.left;
  auto slice = [&](int x, int sourceX, int w) {
    graphics.DrawImage(&picture, Gdiplus::Rect(area.left + x, area.top, w, height), sourceX, 0, w, height,
                       Gdiplus::UnitPixel);
  };
  // The middle tiles stop where the right part begins, the last one cut to fit. With parts of 30
  // and a width of 100 they start at 30 and 60, and the second is 10 wide.
  for (int x = part; x < width - part; x += part) slice(x, part, std::min(part, width - part - x));
  slice(0, 0, std::min(part, width));
  // An area no wider than one part shows the left part alone, cut to the width. Below two parts
  // the right part overlaps the left and is drawn over it.
  if (width > part) slice(width - part, 2 * part, part);
}

// The images of the tool bar, by image index: the word buttons, find next, find previous,
// highlight; normal and hot.
constexpr const char16_t* kButtonImages[] = {u"dock/PageSearchBar/Keyword.png", u"dock/PageSearchBar/Next.png",
                                             u"dock/PageSearchBar/Previous.png", u"dock/PageSearchBar/Highlight.png"};
constexpr const char16_t* kHotButtonImages[] = {u"dock/PageSearchBar/KeywordHot.png", u"dock/PageSearchBar/NextHot.png",
                                                u"dock/PageSearchBar/PreviousHot.png",
                                                u"dock/PageSearchBar/HighlightHot.png"};

// A button of the find bar as the tool bar draws it: its image from the bar's own lists (image
// type 1) and its text as a right-side label; it goes by the search tool bar's string id.
class SearchButtonData final : public YToolBarButtonDataEx {
 public:
  static ComPtr<SearchButtonData> Make(int image, const std::u16string& text) {
    auto* data = new SearchButtonData();
    data->SetButtonImageIndex(UINT(image));
    data->SetButtonText(text.c_str());
    data->SetButtonRightLabel(true);
    data->SetButtonImageType(1);
    // The reference taken here is the one the returned pointer adopts.
    data->AddRef();
    return ComPtr<SearchButtonData>::Adopt(data);
  }
  // The bar runs its buttons' commands itself (WM_COMMAND): nothing to execute here.
  LONG STDMETHODCALLTYPE Execute() override { return 0; }
  UINT STDMETHODCALLTYPE GetCommandId() override { return 0; }
  virtual int STDMETHODCALLTYPE GetStringId() { return stringId_; }
  virtual int STDMETHODCALLTYPE GetCommandStringId() { return stringId_; }
  void STDMETHODCALLTYPE GetPopupMenuFile(WCHAR** file) override {
    if (file) *file = CopyStringToYyxAlloc(u"GoBackPopup.xml");
  }

 private:
  SearchButtonData() : stringId_(YStringIdManager().StringToId(u"-OpenSearchToolBarButton")) {}
  int stringId_;
};

// The caller owns the returned list and must release it; null means none could be made. The
// pictures go in in array order, because a button's iBitmap is a position in this list.
YIImageListEx* MakeButtonImageList(YISkinImages* images, const char16_t* const (&names)[4]) {
  YIImageListEx* list = images->CreateImageList();
  if (!list) return nullptr;
  list->SetImageSize(ScaleByDpi(16), ScaleByDpi(16));
  for (const char16_t* name : names) list->AddSkinImage(name);
  return list;
}

// The right end is exclusive, as FillRect leaves out the right and bottom edges; a rectangle one
// pixel high therefore paints exactly one row.
void DrawLine(HDC dc, int left, int right, int y, COLORREF colour) {
  const RECT line{left, y, right, y + 1};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &line, brush);
  DeleteObject(brush);
}

// The window property that leads from the bare window handle a timer procedure receives back to
// the object.
constexpr char16_t kInstanceProperty[] = u"YSEARCH_WND_THIS_INSTANCE";
constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
constexpr char16_t kIeEngine[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
constexpr UINT_PTR kIncrementalTimer = 1;

// A text of the dock's language table; without the table the bar shows no text rather than the
// library's marker of a missing table.
std::u16string DockText(const char16_t* key) {
  std::u16string text = YyxLoadString(u"SearchDock.ini", key).c_str();
  return text == u"StringTable not found" ? std::u16string() : text;
}

// The current tab's page as the old interface has it, or null.
ComPtr<YIBrowser> CurrentLegacyBrowser() {
  LegacyInterfacePtr<YIWindowManager> windows = ClientModule<YIWindowManager>();
  if (!windows) return {};
  LegacyInterfacePtr<YIWindow> window(windows->GetActiveWindow());
  if (!window) return {};
  // The reference GetBrowser returns passes to the caller's pointer and is released with it.
  return ComPtr<YIBrowser>::Adopt(window->GetBrowser());
}

// Asks the page for an optional ability such as find, highlight or scroll. A null browser gives a
// null part, so callers need only one test, on the result.
template <class Part>
ComPtr<Part> PartOf(YIBrowser* browser) {
  ComPtr<Part> part;
  if (browser && FAILED(browser->QueryInterface(__uuidof(Part), part.PutVoid()))) part.Reset();
  return part;
}

// A text property of the current tab's page, as the core's tab model has it.
std::u16string ActiveTabProperty(const char16_t* name) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  // Every missing link on the way to the property ends in an empty string, so callers cannot tell
  // "no tab" from "empty property".
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put())) || !browser)
    return {};
  UnknownPtr value;
  if (FAILED(browser->GetProperty(name, value.Put())) || !value) return {};
  if (auto text = value.As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  // The engines hand their page's properties out as variants.
  if (auto variant = value.As<YzIVariant>()) return CStringToStdString(VariantToStringOrDefault(variant.Get(), CStringW()));
  return {};
}

// Null is handed on as null: callers pass it before a new search and when the focus is lost.
void SetStatus(const std::u16string* text) {
  if (YIClient* client = YyxGetClient()) client->SetStatusText(text ? text->c_str() : nullptr);
}

// An empty text is not reported, so clearing the keyword box brings neither message nor beep. The
// beep is for explicit commands; the typing timer passes false, or it would sound while a word
// that is not on the page is being typed.
void ShowNotFound(const std::u16string& text, bool beep) {
  if (text.empty()) return;
  if (beep) YMessageBeep(0);
  const std::u16string prompt = DockText(u"PromptPre") + text + DockText(u"PromptPost");
  SetStatus(&prompt);
}

void ShowFindError() {
  const std::u16string error = DockText(u"ErrorFindPage");
  SetStatus(&error);
}

// U+3000 is the ideographic space, so words typed with a Japanese input method split too. Line
// breaks do not separate words.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\x3000'; }

}  // namespace

// Splits at blanks first and strips quotes from each piece afterwards, so quotes do not hold words
// together: "new york" in quotes gives new and york. Order and duplicates are kept.
std::vector<std::u16string> SplitSearchDockWords(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    std::u16string word = text.substr(at, end - at);
    // The length test keeps a lone quote out of this branch, where front and back would be the
    // same character. It falls to the next one, becomes empty and is dropped below.
    if (word.size() >= 2 && word.front() == u'"' && word.back() == u'"') word = word.substr(1, word.size() - 2);
    else if (!word.empty() && word.front() == u'"') word.erase(0, 1);
    else if (!word.empty() && word.back() == u'"') word.pop_back();
    // Empty pieces come from trailing blanks and from quotes with nothing between them.
    if (!word.empty()) words.push_back(std::move(word));
    at = end;
  }
  return words;
}

// Subscribes before any window exists, so the handlers must cope with missing controls:
// UpdateForEngine tests the tool bar's handle and SetKeyword the keyword box's.
YSearchWnd::YSearchWnd(SearchDock* dock)
    : dock_(dock), subscriptions_(EventSubscriptions::Make()), dataDropSink_(SearchDropSink::Make(this)) {
  Subscribe();
}

// The drop sink and the listeners are cut off first because they hold plain pointers to this
// object. The window goes last, while the members its WM_DESTROY handling uses are still alive.
YSearchWnd::~YSearchWnd() {
  if (dataDropSink_) dataDropSink_->Detach();
  if (subscriptions_) subscriptions_->RemoveAll();
  if (GetHwnd()) DestroyWindow();
}

// The keyword box is destroyed on its own while its parent still stands, before the bar's
// WM_DESTROY is sent.
bool YSearchWnd::DestroyWindow() {
  if (keywordBox_.GetHwnd()) keywordBox_.DestroyWindow();
  return YWnd::DestroyWindow();
}

// When the bar goes with its parent, the keyword box frees its edit's object on its own
// WM_DESTROY while the edit's window still waits for its own: the edit goes back to its class's
// procedure first, so that nothing reaches the freed object.
void YSearchWnd::ReleaseKeywordEdit() {
  HWND edit = KeywordEdit();
  if (!edit) return;
  WNDCLASSEXW editClass{};
  editClass.cbSize = sizeof editClass;
  // Without the class's procedure there is nothing to put back, and the edit is left as it is.
  if (!GetClassInfoExW(nullptr, u"EDIT", &editClass)) return;
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editClass.lpfnWndProc));
  SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
}

void YSearchWnd::Subscribe() {
  if (!subscriptions_) return;
  // Turns a handler into a listener for one event. An event without parameters reaches the handler
  // as a null dictionary. The handlers capture this, so they must not outlive the RemoveAll in the
  // destructor.
  auto add = [this](const char16_t* id, std::function<void(YzIStringDictionary*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      if (event) event->GetParameters(parameters.Put());
      handler(parameters.Get());
      return S_OK;
    }));
    subscriptions_->Add(id, listener.Get(), 1);
  };
  auto text = [](YzIStringDictionary* parameters, const char16_t* key) {
    return ParameterText(parameters, key);
  };
  add(u"TabGroup.Changed", [this, text](YzIStringDictionary* p) {
    if (text(p, u"event") == u"PreSetActiveTab") PostEngineUpdate();
  });
  add(u"TabManager.Changed", [this, text](YzIStringDictionary* p) {
    if (text(p, u"event") == u"SetCurrentGroup" && text(p, u"timing") == u"after") PostEngineUpdate();
  });
  add(u"_eventV2.WindowEvent", [this, text](YzIStringDictionary* p) {
    if (text(p, u"event") == u"OnWindowBrowserChanged" && text(p, u"timing") == u"after") UpdateForEngine();
  });
  // UpdateForEngine does nothing while the tool bar is hidden, so tab changes made in that time
  // are caught up on here, once the dock's visibility has changed.
  add(u"XmlWidget.WindowWidgetChanged", [this, text](YzIStringDictionary* p) {
    if (text(p, u"event") == u"VisibleChange" && text(p, u"timing") == u"after" &&
        text(p, u"window-id") == kSearchDockGuid)
      UpdateForEngine();
  });
  add(u"SearchDock.ApplySearchText", [this, text](YzIStringDictionary* p) {
    // The setting is read at each event, so a change to it takes effect at once. Any value but
    // "true", a missing one included, leaves the keyword alone.
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (ReadSettingText(properties.Get(), u"client.SearchDock-ApplySearchText") == u"true")
      SetKeyword(text(p, u"keyword"));
  });
}

// Fails only when the bar's window or the keyword box cannot be made; a close button or drop
// target that could not be created does not stop the bar. The order matters in places: the
// property comes before any timer, and the tool bar gets its buttons before its size is frozen.
bool YSearchWnd::Create(const WCHAR* className, DWORD style, const RECT* rect, HWND parent, UINT id) {
  RegisterCustomClass(className, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
  if (!YWnd::Create(className, u"", style, rect, parent, id)) return false;
  // IncrementalTimerProc finds the object through this property, so it has to be set before the
  // keyword box can report a change.
  SetPropW(GetHwnd(), kInstanceProperty, this);
  fixedButtonCount_ = 3;
  if (!keywordBox_.Create(WS_CHILD | WS_VISIBLE | 0x80, rect, GetHwnd(), 1)) return false;
  if (LegacyInterfacePtr<YIResourceManager> resources = ClientModule<YIResourceManager>())
    if (HFONT* font = resources->GetDefaultFont()) font_ = *font;
  // A stock font needs no deleting and the resource module's font is only borrowed, so nothing
  // here deletes font_.
  if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  ::SendMessageW(keywordBox_.GetEditHwnd(), WM_SETFONT, WPARAM(font_), FALSE);
  keywordBox_.SetIconPath(u"dock\\PageSearchBar\\SearchDock.png");
  keywordBox_.SetComboHeight(ScaleByDpi(100));
  keywordBox_.SetNotifyWnd(GetHwnd());
  // From here on the keyword box reports to WndProc through the bar's own messages, one for each
  // kind of notification.
  keywordBox_.SetNotifyMessage(YComboBox::kNotifyReturn, kSearchKeywordEnter);
  keywordBox_.SetNotifyMessage(YComboBox::kNotifyEditUpdate, kSearchKeywordChanged);
  // This message and the next bracket the moment a list item is put into the edit: WndProc raises
  // programmaticChange_ at the first and lowers it at the second, so picking an old keyword leaves
  // the word buttons in place.
  keywordBox_.SetNotifyMessage(YComboBox::kNotifyBeforeItemSet, kSearchItemBeforeSet);
  keywordBox_.SetNotifyMessage(YComboBox::kNotifyItemSet, kSearchItemAfterSet);
  keywordBox_.SetNotifyMessage(YComboBox::kNotifyEditBlur, kSearchEditBlur);
  keywordBox_.SetNotifyMessage(YComboBox::kNotifyEditFocus, kSearchEditFocus);
  closeButton_ = std::make_unique<CloseButton>();
  // A token size; Layout gives the close button and the tool bar their real places at WM_SIZE.
  const RECT none{0, 0, 1, 1};
  if (closeButton_->Create(WS_CHILD | WS_VISIBLE, &none, GetHwnd(), 3)) {
    closeButton_->SetMessage(kSearchCloseClicked);
    closeButton_->SetTarget(GetHwnd());
  }
  toolBar_.Create(WS_CHILD | WS_VISIBLE | CCS_NOMOVEY | CCS_NOPARENTALIGN | CCS_NODIVIDER, &none, GetHwnd(), 2);
  // TBSTYLE_LIST sets each label to the right of its image. TBSTYLE_TRANSPARENT leaves the
  // background to the parent, which OnNotify supplies at the prepaint stage.
  toolBar_.SetWindowLongW(GWL_STYLE, toolBar_.GetWindowLongW(GWL_STYLE) | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT |
                                         TBSTYLE_LIST | TBSTYLE_TRANSPARENT);
  ReloadImages();
  BuildFixedButtons();
  // Added once the buttons are in: from now on the tool bar keeps the size Layout gives it and
  // does not work out its own.
  toolBar_.SetWindowLongW(GWL_STYLE, toolBar_.GetWindowLongW(GWL_STYLE) | CCS_NORESIZE);
  // Detach leaves one reference in the raw pointer; WM_DESTROY revokes the target and then
  // releases it.
  dropTarget_ = CDropTarget::Make(GetHwnd()).Detach();
  if (dropTarget_) dropTarget_->Register();
  if (subscriptions_) {
    auto dropped = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      if (event) event->GetParameters(parameters.Put());
      // Other drop targets can raise the same event, so only drops marked "searchdock" are taken.
      if (ParameterText(parameters.Get(), u"event") == u"searchdock")
        TakeDroppedText(ParameterText(parameters.Get(), u"data"));
      return S_OK;
    }));
    subscriptions_->Add(u"CDropTarget.OnDrop", dropped.Get(), 1);
    auto active = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      if (event) event->GetParameters(parameters.Put());
      // The flag chooses between the active and inactive background pictures, hence the repaint of
      // the whole bar.
      mainWindowActive_ = ParameterText(parameters.Get(), u"active") == u"true";
      Invalidate(true);
      return S_OK;
    }));
    subscriptions_->Add(u"MainWindow.ActiveChanged", active.Get(), 1);
  }
  return true;
}

YIDataDropSink* YSearchWnd::DataDropSink() const { return dataDropSink_.Get(); }

// Unlike SetKeyword, this leaves programmaticChange_ alone: a change notice from the box then
// counts as typing and rebuilds the word buttons from the dropped text.
void YSearchWnd::TakeDroppedText(const std::u16string& text) {
  keywordBox_.SetEditText(text.c_str());
  Invalidate(true);
}

void YSearchWnd::ReloadImages() {
  keywordBox_.SetIconPath(u"dock\\PageSearchBar\\SearchDock.png");
  LegacyInterfacePtr<YIResourceManager> resources = ClientModule<YIResourceManager>();
  ComPtr<YISkinImages> images;
  if (resources && SUCCEEDED(resources->QueryInterface(__uuidof(YISkinImages), images.PutVoid())) && images) {
    // The tool bar keeps a reference of its own on each list.
    if (YIImageListEx* normal = MakeButtonImageList(images.Get(), kButtonImages)) {
      toolBar_.SetImageListEx(normal);
      normal->Release();
    }
    if (YIImageListEx* hot = MakeButtonImageList(images.Get(), kHotButtonImages)) {
      toolBar_.SetHotImageListEx(hot);
      hot->Release();
    }
  }
  ComPtr<YISkinColors> colours = SkinManagerInterface<YISkinColors>();
  const int systemColours[] = {COLOR_BTNTEXT, COLOR_GRAYTEXT, COLOR_BTNTEXT};
  // State 2, for example, tries dock colour 38 and falls back to tool bar colour 5. Without a skin
  // manager the system colour at the same place in the array is used.
  for (int state = 1; state <= 3; ++state) {
    const int dockId = kDockToolBarTextColour + state - 1;
    const int id = colours && colours->GetColorSource(dockId) == 1 ? dockId : kToolBarTextColour + state - 1;
    toolBar_.SetTextColor(state, SkinColour(colours.Get(), id, systemColours[state - 1]));
  }
}

// The tool bar is handed plain pointers to the text and the data, so buttonTexts_ and buttonData_
// keep both alive. Each text has a heap object of its own because a short string stored in the
// vector itself would move when the vector grows.
void YSearchWnd::AddButton(int command, const std::u16string& text, int image, BYTE style) {
  buttonTexts_.push_back(std::make_unique<std::u16string>(text));
  TBBUTTON button{};
  if (style != BTNS_SEP) {
    ComPtr<SearchButtonData> data = SearchButtonData::Make(image, text);
    // The cast to the base comes before the pointer becomes a number, since nothing can adjust the
    // address afterwards. UpdateForEngine must use the same base.
    button.dwData = reinterpret_cast<DWORD_PTR>(static_cast<YIToolBarButtonData*>(data.Get()));
    // Adding a command again replaces its earlier data, which is why SetWords deletes the old word
    // buttons before it adds new ones.
    buttonData_[command] = ComPtr<YIToolBarButtonDataEx>(data.Get());
  }
  button.iBitmap = image;
  button.idCommand = command;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = style;
  button.iString = style == BTNS_SEP ? 0 : reinterpret_cast<INT_PTR>(buttonTexts_.back()->c_str());
  toolBar_.SendMessageW(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
}

void YSearchWnd::BuildFixedButtons() {
  // The tool bar has to know the size of TBBUTTON before the first button is added.
  toolBar_.SendMessageW(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // At 100% scaling this gives 26 - 6 = 20 pixels; only the 26 grows with the DPI, so at 150% it
  // is 39 - 6 = 33.
  const int image = ScaleByDpi(26) - 6;
  toolBar_.SendMessageW(TB_SETBITMAPSIZE, 0, MAKELONG(image, image));
  while (toolBar_.SendMessageW(TB_BUTTONCOUNT, 0, 0) > 0) toolBar_.SendMessageW(TB_DELETEBUTTON, 0, 0);
  const BYTE style = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  AddButton(kFindNextCommand, TranslateText(u"次を検索", "SearchDock", 0), 1, style);
  AddButton(kFindPreviousCommand, TranslateText(u"前を検索", "SearchDock", 0), 2, style);
  // Added although it is taken out again just below: AddButton leaves the button's data in
  // buttonData_, where UpdateForEngine looks for it.
  AddButton(kHighlightCommand, TranslateText(u"ハイライト", "SearchDock", 0), 3, style);
  // UpdateForEngine brings the highlight button back on pages that can highlight.
  toolBar_.SendMessageW(TB_DELETEBUTTON, 2, 0);
  // This is also the index of the first button after the fixed ones. SetWords deletes from there
  // on, so the count must change together with the fixed buttons.
  fixedButtonCount_ = 2;
}

std::vector<int> YSearchWnd::ButtonCommands() {
  std::vector<int> commands;
  const int count = int(toolBar_.SendMessageW(TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    toolBar_.SendMessageW(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button));
    // A separator is listed as 0, so a position in the result is also the button's index.
    commands.push_back(button.fsStyle & BTNS_SEP ? 0 : button.idCommand);
  }
  return commands;
}

// Replaces the word buttons and leaves the fixed ones. The same index is deleted again and again
// because later buttons move down: with 2 fixed buttons, a separator and 3 words, index 2 is
// deleted four times.
void YSearchWnd::SetWords(const std::vector<std::u16string>& words) {
  words_ = words;
  while (int(toolBar_.SendMessageW(TB_BUTTONCOUNT, 0, 0)) > fixedButtonCount_)
    toolBar_.SendMessageW(TB_DELETEBUTTON, WPARAM(fixedButtonCount_), 0);
  if (words.empty()) return;
  // The separator goes in only when words follow. Word i then gets the command kWordCommandBase +
  // i, which OnToolBarCommand turns back into an index into words_.
  AddButton(0, u"", 0, BTNS_SEP);
  for (std::size_t i = 0; i < words.size(); ++i)
    AddButton(kWordCommandBase + int(i), words[i], 0, BTNS_AUTOSIZE | BTNS_SHOWTEXT);
}

// Runs for typed and for programmatic changes. Only typing rebuilds the word buttons, but either
// kind restarts the timer, so the search waits until the text has been still for the interval.
void YSearchWnd::OnKeywordChanged() {
  const std::u16string text = GetKeyword();
  if (!programmaticChange_) SetWords(SplitSearchDockWords(text));
  KillTimer(kIncrementalTimer);
  if (!disableIncrementalSearch_) SetTimer(kIncrementalTimer, incrementalInterval_, &IncrementalTimerProc);
}

void YSearchWnd::IncrementalTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
  ::KillTimer(window, kIncrementalTimer);
  // Stopping the timer above makes it fire once per change. The property is gone after WM_DESTROY,
  // and a late tick then does nothing.
  if (auto* self = static_cast<YSearchWnd*>(GetPropW(window, kInstanceProperty))) self->OnIncrementalTimer();
}

// Searches from the start with FindFirst, where Find steps on from the current match. The keyword
// is read now, not when the timer was set, so the latest text counts.
void YSearchWnd::OnIncrementalTimer() {
  const std::u16string text = GetKeyword();
  ComPtr<YIBrowser> browser = CurrentLegacyBrowser();
  if (!browser) return;
  SetStatus(nullptr);
  if (auto find = PartOf<YIBrowserFind>(browser.Get())) {
    bool found = false;
    if (FAILED(find->FindFirst(text.c_str(), &found))) return ShowFindError();
    if (!found) ShowNotFound(text, false);
  }
}

// Moves a known text to the end instead of listing it twice: with a, b, c in the history, b gives
// a, c, b. Item i of the box and history_[i] must be the same text, or the wrong item is deleted.
void YSearchWnd::RememberInHistory(const std::u16string& text) {
  if (text.empty()) return;
  // Counts down because deleting an item shifts only the ones after it.
  for (int i = keywordBox_.GetCount() - 1; i >= 0; --i)
    if (std::size_t(i) < history_.size() && history_[std::size_t(i)] == text) keywordBox_.DeleteItem(i);
  history_.erase(std::remove(history_.begin(), history_.end(), text), history_.end());
  history_.push_back(text);
  keywordBox_.SetItem(-1, text.c_str());
}

void YSearchWnd::Find(bool forward) {
  const std::u16string text = GetKeyword();
  ComPtr<YIBrowser> browser = CurrentLegacyBrowser();
  if (browser) {
    // Stepping needs a page that was last searched for this very text. If the page has "cat" and
    // the box "cats", the text is treated as a fresh change instead; the flag keeps the word
    // buttons, and the history is not touched on this path.
    if (text != ActiveTabProperty(u"find-text")) {
      programmaticChange_ = true;
      OnKeywordChanged();
      programmaticChange_ = false;
      return;
    }
    SetStatus(nullptr);
    if (auto find = PartOf<YIBrowserFind>(browser.Get())) {
      bool found = false;
      const HRESULT result = forward ? find->FindNext(text.c_str(), &found) : find->FindPrevious(text.c_str(), &found);
      if (FAILED(result)) ShowFindError();
      else if (!found) ShowNotFound(text, true);
    }
  }
  // Reached without a page as well, so the keyword is remembered even when there was nothing to
  // search.
  RememberInHistory(text);
}

void YSearchWnd::Highlight() {
  ComPtr<YIBrowser> browser = CurrentLegacyBrowser();
  auto highlight = PartOf<YIBrowserHighlight>(browser.Get());
  if (!highlight) return;
  // Takes all the words, not just the box's text, because after a click on a word button the box
  // holds only that word.
  const std::u16string text = GetSearchText();
  bool found = false;
  if (FAILED(highlight->Highlight(text.c_str(), &found))) return ShowFindError();
  if (!found) ShowNotFound(text, true);
}

// Joins the words with single spaces, so the quotes and extra blanks of the typed text are gone.
// Without words it returns the edit's text unchanged.
std::u16string YSearchWnd::GetSearchText() const {
  if (words_.empty()) return const_cast<YComboBox&>(keywordBox_).GetEditText().c_str();
  std::u16string joined;
  for (const auto& word : words_) joined += (joined.empty() ? u"" : u" ") + word;
  return joined;
}

// Returns false while there is no keyword box. The flag covers notices sent during SetEditText;
// without it, a word button that puts its word into the box would wipe the other word buttons.
bool YSearchWnd::SetKeyword(const std::u16string& text) {
  if (!keywordBox_.GetHwnd()) return false;
  programmaticChange_ = true;
  const bool set = keywordBox_.SetEditText(text.c_str());
  programmaticChange_ = false;
  return set;
}

std::u16string YSearchWnd::GetKeyword() {
  if (!keywordBox_.GetHwnd()) return {};
  // Zeroed, so that a read that writes nothing comes back as an empty keyword. The buffer's 1024
  // characters include the terminator.
  WCHAR buffer[1024] = {};
  keywordBox_.GetEditText(buffer, 1024);
  return buffer;
}

void YSearchWnd::ApplySearchBarText(const std::u16string& text) {
  applyingSearchBarText_ = true;
  RememberInHistory(text);
  const std::vector<std::u16string> words = SplitSearchDockWords(text);
  // Only the first word goes into the box, while every word becomes a button: "red fox" leaves red
  // in the box beside the buttons red and fox. The history has the whole text.
  SetKeyword(words.empty() ? std::u16string() : words.front());
  SetWords(words);
  applyingSearchBarText_ = false;
}

// Returns true when the command belongs to the bar; on false WndProc passes the message on to the
// base class.
bool YSearchWnd::OnToolBarCommand(int command) {
  HWND edit = KeywordEdit();
  if (command == kFindNextCommand || command == kFindPreviousCommand || command == kHighlightCommand) {
    // A click on the tool bar hands the focus to the keyword box, so Enter can carry on the search
    // from there.
    if (edit && ::GetFocus() != edit) ::SetFocus(edit);
    if (command == kFindNextCommand) FindNext();
    else if (command == kFindPreviousCommand) FindPrevious();
    else Highlight();
    return true;
  }
  const int index = command - kWordCommandBase;
  if (index < 0 || std::size_t(index) >= words_.size()) return false;
  // The reference survives SetKeyword below because programmaticChange_ keeps words_ from being
  // replaced meanwhile.
  const std::u16string& word = words_[std::size_t(index)];
  // The first click on a word puts it into the box; once it is there, further clicks step through
  // its matches, backwards with Shift held.
  if (GetKeyword() != word) {
    SetKeyword(word);
  } else if (GetKeyState(VK_SHIFT) < 0) {
    FindPrevious();
  } else {
    FindNext();
  }
  return true;
}

void YSearchWnd::Layout(UINT, int width, int height) {
  if (!GetHwnd()) return;
  // Negative means not measured yet. The width is worked out once, with the bar's own font, and
  // reused at later sizes.
  if (labelWidth_ < 0) {
    HDC dc = GetDC(GetHwnd());
    HGDIOBJ old = SelectObject(dc, font_);
    const std::u16string label = DockText(u"Label");
    SIZE size{};
    GetTextExtentPoint32W(dc, label.c_str(), int(label.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(GetHwnd(), dc);
    labelWidth_ = ScaleByDpi(4) + int(size.cx);
  }
  const int box = ScaleByDpi(150), button = ScaleByDpi(15), margin = ScaleByDpi(6);
  // At 100% scaling with a label width of 44 and a bar 800 wide, the keyword box spans 44 to 194,
  // the tool bar 199 to 779 and the close button 779 to 794.
  RECT keyword{labelWidth_, 1, labelWidth_ + box, height - 1};
  RECT tools{labelWidth_ + box + ScaleByDpi(5), 1, width - margin - button, height - 1};
  RECT close{width - margin - button, ScaleByDpi(5), width - margin, ScaleByDpi(5) + button};
  // Without an answer from the dock manager the bar is laid out as if it sat above the page.
  INT position = 1;
  if (auto docks = PluginByName<YzIDockManager>("DockManager")) docks->GetDockPosition(kSearchDockGuid, &position);
  // Below the page, the border lines take the top two rows of the bar, and the controls sit lower.
  if (position == kYzDockBottom) {
    OffsetRect(&keyword, 0, ScaleByDpi(1));
    OffsetRect(&tools, 0, ScaleByDpi(1));
    OffsetRect(&close, 0, ScaleByDpi(3));
  } else {
    OffsetRect(&close, 0, 1);
  }
  auto place = [](HWND window, const RECT& r) {
    // WM_SIZE can arrive while Create is still making the controls, so missing ones are skipped.
    if (window) ::MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  };
  place(keywordBox_.GetHwnd(), keyword);
  place(toolBar_.GetHwnd(), tools);
  if (closeButton_) place(closeButton_->GetHwnd(), close);
}

Gdiplus::Bitmap* YSearchWnd::BackgroundPicture(bool active) {
  const int which = active ? 0 : 1;
  if (!backgroundsRead_[which]) {
    // Set before the attempt, so a picture that cannot be loaded is tried only once and not at
    // every repaint. Null then makes PaintBackground fill with the system colour.
    backgroundsRead_[which] = true;
    const char16_t* address = active ? u"skin://widget/toolbar/PageSearch/PageSearchBackgroundActive.png"
                                     : u"skin://widget/toolbar/PageSearch/PageSearchBackgroundInactive.png";
    auto graphics = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
    StringPtr path;
    if (graphics && SUCCEEDED(graphics->GetResourcePath(address, path.Put(), 0)) && path) {
      const std::u16string file = GetStdStringFromInterface(path.Get(), u"");
      auto picture = std::make_unique<Gdiplus::Bitmap>(file.c_str());
      // Three pixels are the least that give DrawThreeSlices one column for each part.
      if (!file.empty() && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() >= 3)
        backgrounds_[which] = std::move(picture);
    }
  }
  return backgrounds_[which].get();
}

// Serves WM_ERASEBKGND and, through OnNotify, the tool bar's DC. It draws in the bar's client
// coordinates, so a caller with another window's DC must shift the origin first. The 1 returned
// tells Windows that the background is erased.
LRESULT YSearchWnd::PaintBackground(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  // The controls paint themselves: the background stays off them on the window's own DC.
  if (WindowFromDC(dc) == GetHwnd()) {
    for (HWND control : {toolBar_.GetHwnd(), keywordBox_.GetHwnd(), closeButton_ ? closeButton_->GetHwnd() : nullptr}) {
      RECT place{};
      if (!control || !::GetWindowRect(control, &place)) continue;
      // The rectangle is converted from screen to client coordinates as two points.
      MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&place), 2);
      ExcludeClipRect(dc, place.left, place.top, place.right, place.bottom);
    }
  }
  if (Gdiplus::Bitmap* picture = BackgroundPicture(mainWindowActive_))
    DrawThreeSlices(dc, *picture, client);
  else
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  ComPtr<YISkinColors> colours = SkinManagerInterface<YISkinColors>();
  // The top is assumed when the dock manager gives no position. Any position other than top or
  // bottom gets no border line.
  INT position = kYzDockTop;
  if (auto docks = PluginByName<YzIDockManager>("DockManager")) docks->GetDockPosition(kSearchDockGuid, &position);
  const bool bottom = position == kYzDockBottom;
  // The line between the bar and the page: at the top edge with a light line below it when the
  // bar sits under the page, along the bottom edge when it sits above.
  if (bottom) {
    DrawLine(dc, client.left, client.right, client.top, SkinColour(colours.Get(), kBorderShadowColour, COLOR_BTNSHADOW));
    DrawLine(dc, client.left, client.right, client.top + 1, SkinColour(colours.Get(), kBorderLightColour, COLOR_WINDOW));
  } else if (position == kYzDockTop) {
    DrawLine(dc, client.left, client.right, client.bottom - 1, SkinColour(colours.Get(), kBorderShadowColour, COLOR_BTNSHADOW));
  }
  const std::u16string label = DockText(u"Label");
  if (!label.empty()) {
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, SkinColour(colours.Get(), kDockTextColour, COLOR_BTNTEXT));
    // The system's text sits a pixel lower from Windows 8 on, two on Vista and 7.
    const int lift = IsOsVersionAtLeast(6, 2, 0) ? 1 : IsOsVersionAtLeast(6, 0, 0) ? 2 : 0;
    // On Windows 8 and later the text starts at row 6 above the page and row 8 below it; on
    // Windows 7 at rows 5 and 7.
    TextOutW(dc, 8, (bottom ? 9 : 7) - lift, label.c_str(), int(label.size()));
    SelectObject(dc, old);
  }
  return 1;
}

LRESULT YSearchWnd::OnNotify(NMHDR* header) {
  if (!header || header->hwndFrom != toolBar_.GetHwnd()) return 0;
  if (header->code == NM_CUSTOMDRAW) {
    auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
    // The tool bar is transparent: the bar's own background goes under its buttons.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
      // Moves the origin by the tool bar's place in the bar: with the tool bar at (199, 1), the
      // bar's point (199, 1) lands on the DC's (0, 0), and the background runs on without a seam.
      // The old origin is put back before the buttons are drawn.
      POINT offset{0, 0};
      MapWindowPoints(toolBar_.GetHwnd(), GetHwnd(), &offset, 1);
      POINT previous{};
      OffsetWindowOrgEx(draw->nmcd.hdc, offset.x, offset.y, &previous);
      PaintBackground(draw->nmcd.hdc);
      SetWindowOrgEx(draw->nmcd.hdc, previous.x, previous.y, nullptr);
    }
    draw->nmcd.rc.bottom = draw->nmcd.rc.top + ScaleByDpi(26);
    LRESULT result = CDRF_DODEFAULT;
    toolBar_.CustomDraw(header->code, draw, &result);
    return result;
  }
  if (header->code == TTN_GETDISPINFOW) {
    auto* tip = reinterpret_cast<NMTTDISPINFOW*>(header);
    const UINT_PTR command = header->idFrom;
    const char16_t* key = command == kFindNextCommand       ? u"ToolTipTextSearchNext"
                          : command == kFindPreviousCommand ? u"ToolTipTextSearchPrevious"
                          : command == kHighlightCommand    ? u"ToolTipTextHighlight"
                          : command >= kWordCommandBase     ? u"ToolTipTextSearchFor"
                                                            : nullptr;
    const std::u16string text = key ? DockText(key) : std::u16string();
    // szText has room for 80 characters, terminator included.
    const std::size_t count = std::min<std::size_t>(text.size(), 79);
    std::copy_n(text.begin(), count, tip->szText);
    tip->szText[count] = 0;
  }
  return 0;
}

void YSearchWnd::PostEngineUpdate() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // Drops an update still waiting under this name, so a run of tab changes ends in one update.
  tasks->CancelTask(u"YSearchWnd.OnSetActiveTab");
  auto task = ComPtr<YzITask>::Adopt(MakeLegacyTask([this] { UpdateForEngine(); }));
  if (task) tasks->PostTask(task.Get(), u"YSearchWnd.OnSetActiveTab", 0);
}

// Takes the highlight button out for the Chromium engine and brings it back for the IE one. Any
// other engine id, an empty one included, leaves the bar as it is.
void YSearchWnd::UpdateForEngine() {
  if (!toolBar_.GetHwnd() || !::IsWindowVisible(toolBar_.GetHwnd())) return;
  const std::u16string engine = ActiveTabProperty(u"engine-id");
  const bool present = toolBar_.SendMessageW(TB_COMMANDTOINDEX, kHighlightCommand, 0) >= 0;
  if (engine == kChromiumEngine && present) {
    toolBar_.SendMessageW(TB_DELETEBUTTON, WPARAM(toolBar_.SendMessageW(TB_COMMANDTOINDEX, kHighlightCommand, 0)), 0);
    // Keeps SetWords deleting from the right index: with the button gone, the word separator moves
    // from index 3 to 2.
    --fixedButtonCount_;
  } else if (engine == kIeEngine && !present) {
    buttonTexts_.push_back(std::make_unique<std::u16string>(TranslateText(u"ハイライト", "SearchDock", 0)));
    TBBUTTON button{};
    button.iBitmap = 3;
    button.idCommand = kHighlightCommand;
    // The highlight button's data stays with the bar while the button is out.
    if (auto data = buttonData_.find(kHighlightCommand); data != buttonData_.end())
      button.dwData = reinterpret_cast<DWORD_PTR>(static_cast<YIToolBarButtonData*>(data->second.Get()));
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    button.iString = reinterpret_cast<INT_PTR>(buttonTexts_.back()->c_str());
    // Index 2 is just after find next and find previous and in front of the word buttons'
    // separator, so the fixed buttons stay together.
    toolBar_.SendMessageW(TB_INSERTBUTTONW, 2, reinterpret_cast<LPARAM>(&button));
    ++fixedButtonCount_;
  }
}

void YSearchWnd::OnVisibleChanged(bool visible) {
  if (visible && GetHwnd()) RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  INT position = 1;
  auto docks = PluginByName<YzIDockManager>("DockManager");
  // Only a bar above the page moves the page's top edge; in any other position the scrolling below
  // is not needed.
  if (!docks || FAILED(docks->GetDockPosition(kSearchDockGuid, &position)) || position != kYzDockTop) return;
  ComPtr<YIBrowser> browser = CurrentLegacyBrowser();
  auto scroll = PartOf<YIBrowserScroll>(browser.Get());
  if (!scroll) return;
  RECT client{};
  GetClientRect(&client);
  const int height = client.bottom - client.top;
  // Offsets the page's shift: a bar 30 pixels high scrolls by 30 when it appears and by -30 when
  // it goes.
  scroll->ScrollBy(0, visible ? height : -height);
  if (!visible && ActiveTabProperty(u"engine-id") == kIeEngine)
    if (auto find = PartOf<YIBrowserFind>(browser.Get())) find->CanFind();
}

LRESULT YSearchWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // The parent gets WM_DESTROY before its children do, so the edit still exists here and can
      // be given its class's procedure back.
      ReleaseKeywordEdit();
      KillTimer(kIncrementalTimer);
      RemovePropW(window, kInstanceProperty);
      if (dropTarget_) {
        dropTarget_->Revoke();
        dropTarget_->Release();
        dropTarget_ = nullptr;
      }
      break;
    case WM_SIZE:
      Layout(UINT(wParam), LOWORD(lParam), HIWORD(lParam));
      return 1;
    case WM_KILLFOCUS:
    case kSearchEditBlur:
      SetStatus(nullptr);
      Invalidate(true);
      // The box's own message ends here, while a real WM_KILLFOCUS goes on to the base class.
      if (message == kSearchEditBlur) return 0;
      break;
    case WM_ERASEBKGND:
      return PaintBackground(reinterpret_cast<HDC>(wParam));
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
      if (HWND(lParam) == toolBar_.GetHwnd() && OnToolBarCommand(LOWORD(wParam))) return 0;
      break;
    case kSearchCloseClicked:
      if (dock_) dock_->HideDock();
      return 0;
    case kSearchKeywordEnter: {
      // Plain Enter finds the next match, Shift+Enter the previous one and Ctrl+Enter highlights;
      // with both keys held nothing happens.
      const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
      if (shift && !control) FindPrevious();
      else if (!shift && !control) FindNext();
      else if (control && !shift) Highlight();
      return 0;
    }
    case kSearchKeywordChanged:
      OnKeywordChanged();
      return 0;
    case kSearchItemBeforeSet:
      programmaticChange_ = true;
      return 0;
    case kSearchItemAfterSet:
      programmaticChange_ = false;
      return 0;
    case kSearchEditFocus:
      Invalidate(true);
      return 0;
    default:
      break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}
