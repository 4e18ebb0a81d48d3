// Fakes of the host's skin, resource-manager and client-setting modules for the library's
// tests. Every operation answers a default (false, 0, null) unless the test sets an answer by
// operation name, and every skin operation is recorded with the rectangle and the state, part
// or flag it was given. Tests derive from these to replace single operations.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YyxMemory.h"

namespace ombrixlib_test {

// One recorded skin call. It holds values rather than pointers, so a test can inspect it after the
// drawing code's own RECT has gone out of scope. An all-zero rect means the operation passed no
// input rectangle, or was handed a null one.
struct SkinCall {
  std::string name;
  RECT rect{};
  // For operations with several numeric arguments this is the one chosen by the override: DrawTab
  // stores its state and leaves out position, while DrawTabBg, which has no state, stores
  // position. Flags arrive as 1 or 0.
  long value = 0;  // the state word, part, flag or number the operation was given
};

// Makes a heap copy that the receiver owns; nothing here keeps the pointer or frees it. The copy
// is made bytewise, so WCHAR must be as wide as char16_t.
inline WCHAR* CopyText(const std::u16string& text) {
  // The extra unit is the terminator: a face name of 6 characters takes 7 units, and an empty one
  // still gets a block of one unit holding just the terminator.
  auto* block = static_cast<WCHAR*>(YyxAlloc((text.size() + 1) * sizeof(WCHAR)));
  std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return block;
}

// The skin module: one object answering the skin ids with YISkinManager and the colour ids with
// YISkinColors, on one reference count.
class FakeSkinManager
    : public tw::ComObject<FakeSkinManager,
                           tw::AlsoAnswers<YISkinManager, IID_YISkinManagerModule, IID_YISkinManagerGlass,
                                           IID_YISkinManagerGradation, __uuidof(YIPlugin)>,
                           tw::AlsoAnswers<YISkinColors, IID_YISkinColorsAlternate>> {
 public:
  FakeSkinManager() = default;
  ~FakeSkinManager() override = default;

  // Keyed by the exact operation name that the override passes to Answer, for example
  // "HasTabSkin". A key that matches no operation has no effect, and the operation goes on
  // answering false.
  std::map<std::string, bool> answers;
  // Results of the operations that return a number. They are stored as long and narrowed by each
  // override to its own return type, so the value has to fit that type.
  std::map<std::string, long> numbers;
  // Colours by id for GetColor. An id without an entry reads as 0, which as a COLORREF is black,
  // so a test that must tell "unset" from black should store a distinct colour.
  std::map<int, COLORREF> colors;
  // Independent of colors: giving an id a colour does not give it a source, so a test that needs
  // both fills both maps.
  std::map<int, int> colorSources;
  // Read at each GetMenuItemFontName call, so a change made between two calls shows up in the
  // second answer.
  std::u16string menuFontFace;
  // Changed by the test alone; SetThemeWindow stores a window without turning this on.
  bool themeActive = false;
  HWND themeWindow = nullptr;
  // Grows in call order across all skin operations and is not emptied by anything in this class. A
  // test with several phases clears it between them, or it will also count the calls of the
  // earlier phase.
  std::vector<SkinCall> calls;

  // Looks the name up with find instead of operator[], which keeps the method const and adds no
  // entry for a name that was merely asked about. A missing entry and one stored as false give the
  // same result.
  bool Answer(const std::string& name) const {
    auto it = answers.find(name);
    return it != answers.end() && it->second;
  }
  // The numeric counterpart of Answer. A stored 0 cannot be told from a missing entry through the
  // result.
  long Number(const std::string& name) const {
    auto it = numbers.find(name);
    return it == numbers.end() ? 0 : it->second;
  }
  // Called by the skin overrides before they work out their answer, so a call that goes on to
  // answer false is still on record. Pass null for rect when the operation has no input rectangle.
  void Log(const char* name, const RECT* rect, long value) {
    // The empty braces zero the rectangle, which is what stays in the record when rect is null.
    SkinCall call{name, {}, value};
    // Copies the contents now, because the pointer belongs to the caller and may refer to a local
    // that is reused for the next drawing.
    if (rect) call.rect = *rect;
    calls.push_back(call);
  }
  // The calls of one operation, in order.
  std::vector<SkinCall> CallsOf(const std::string& name) const {
    // Returns copies, so the result stays valid when calls grows or is cleared later. Element 0 is
    // the first call of that operation; the order relative to other operations can be read from
    // calls alone.
    std::vector<SkinCall> found;
    for (const SkinCall& call : calls)
      if (call.name == name) found.push_back(call);
    return found;
  }

  // Registers the module with the client under the skin module's id.
  void AttachTo(FakeClient& client) { client.SetModule(IID_YISkinManagerModule, static_cast<YISkinManager*>(this)); }

  // The IDispatch part is there to satisfy the interface. These four return E_NOTIMPL and leave
  // their output arguments untouched, so a caller must check the result before reading them.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  // Answers null instead of an allocated string, so the caller has nothing to free. The pointer is
  // written without a test, so guid must not be null.
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }

  // YISkinColors
  int STDMETHODCALLTYPE GetColorSource(int colorId) override {
    // The colour operations go through neither Log nor Answer. They read their own maps and leave
    // no entry in calls, so colour lookups do not disturb a test that counts drawing calls.
    auto it = colorSources.find(colorId);
    return it == colorSources.end() ? 0 : it->second;
  }
  COLORREF STDMETHODCALLTYPE GetColor(int colorId) override {
    auto it = colors.find(colorId);
    return it == colors.end() ? 0 : it->second;
  }
  // The refresh and resolve operations change nothing, so the colours a test has stored survive
  // them. A test that wants new colours after a refresh edits the map itself.
  void STDMETHODCALLTYPE RefreshSystemColors() override {}
  void STDMETHODCALLTYPE RefreshThemeColors() override {}
  void STDMETHODCALLTYPE ResolveColors() override {}
  // Keeps the handle so that the test, or GetThemeWindow, can read back the last window given. A
  // null window replaces the stored one like any other.
  void STDMETHODCALLTYPE SetThemeWindow(HWND window) override { themeWindow = window; }
  HWND STDMETHODCALLTYPE GetThemeWindow() override { return themeWindow; }
  bool STDMETHODCALLTYPE IsThemeActive() override { return themeActive; }

  // YISkinManager
  bool STDMETHODCALLTYPE SelectSkin(int index) override { Log("SelectSkin", nullptr, 0); return Answer("SelectSkin"); }
  // The pattern for the numeric operations: record the call first, then answer the stored number
  // under the same name. With numbers["GetSkinCount"] = 3 this returns 3; with no entry it returns
  // 0.
  int STDMETHODCALLTYPE GetSkinCount() override { Log("GetSkinCount", nullptr, 0); return static_cast<int>(Number("GetSkinCount")); }
  // Neither the index nor the output pointer is used: name keeps what the caller had in it, and
  // the result comes from numbers. A test that needs real names overrides this operation.
  int STDMETHODCALLTYPE GetSkinName(int index, WCHAR** name) override { Log("GetSkinName", nullptr, 0); return static_cast<int>(Number("GetSkinName")); }
  // Has no result to set, so the record in calls is its whole effect.
  void STDMETHODCALLTYPE EnumerateSkins() override { Log("EnumerateSkins", nullptr, 0); }
  bool STDMETHODCALLTYPE ReloadSkin() override { Log("ReloadSkin", nullptr, 0); return Answer("ReloadSkin"); }
  bool STDMETHODCALLTYPE HasLogoSkin() override { Log("HasLogoSkin", nullptr, 0); return Answer("HasLogoSkin"); }
  // Setting the answer to true does not fill in size; the caller's SIZE keeps its earlier
  // contents. A test that depends on the measurements overrides this and writes them.
  bool STDMETHODCALLTYPE GetLogoSize(SIZE* size) override { Log("GetLogoSize", nullptr, 0); return Answer("GetLogoSize"); }
  // The pattern for the drawing operations: nothing is painted on dc, the rectangle is recorded,
  // and the stored answer tells the caller whether the skin drew. Under the default false, callers
  // take whatever path they have for an undrawn part.
  bool STDMETHODCALLTYPE DrawLogo(HDC dc, const RECT* rect) override { Log("DrawLogo", rect, 0); return Answer("DrawLogo"); }
  bool STDMETHODCALLTYPE HasBackgroundSkin() override { Log("HasBackgroundSkin", nullptr, 0); return Answer("HasBackgroundSkin"); }
  // Answered separately from HasBackgroundSkin. A test can therefore claim that a skin exists and
  // still let the drawing fail, and a test of the successful path has to set both names.
  bool STDMETHODCALLTYPE DrawBackground(HDC dc, const RECT* rect) override { Log("DrawBackground", rect, 0); return Answer("DrawBackground"); }
  bool STDMETHODCALLTYPE HasBackgroundCloseSkin() override { Log("HasBackgroundCloseSkin", nullptr, 0); return Answer("HasBackgroundCloseSkin"); }
  // The operations placed by x and y record a zero rectangle and the state; the coordinates
  // themselves are not kept. A test that checks the position overrides the operation.
  bool STDMETHODCALLTYPE DrawBackgroundClose(HDC dc, int x, int y, DWORD state) override { Log("DrawBackgroundClose", nullptr, static_cast<long>(state)); return Answer("DrawBackgroundClose"); }
  bool STDMETHODCALLTYPE HasButtonSkin() override { Log("HasButtonSkin", nullptr, 0); return Answer("HasButtonSkin"); }
  // Records the whole state word, not single bits, so a test compares it exactly or masks the bits
  // it cares about.
  bool STDMETHODCALLTYPE DrawButton(HDC dc, const RECT* rect, DWORD state) override { Log("DrawButton", rect, static_cast<long>(state)); return Answer("DrawButton"); }
  bool STDMETHODCALLTYPE GetButtonDrawFocus() override { Log("GetButtonDrawFocus", nullptr, 0); return Answer("GetButtonDrawFocus"); }
  bool STDMETHODCALLTYPE HasFlatButtonSkin() override { Log("HasFlatButtonSkin", nullptr, 0); return Answer("HasFlatButtonSkin"); }
  bool STDMETHODCALLTYPE DrawFlatButton(HDC dc, const RECT* rect, DWORD state) override { Log("DrawFlatButton", rect, static_cast<long>(state)); return Answer("DrawFlatButton"); }
  bool STDMETHODCALLTYPE HasTabScrollSkin() override { Log("HasTabScrollSkin", nullptr, 0); return Answer("HasTabScrollSkin"); }
  // The arrow is not part of the record, so calls for different arrows with the same state look
  // alike in calls.
  bool STDMETHODCALLTYPE DrawTabScroll(HDC dc, int x, int y, int arrow, DWORD state) override { Log("DrawTabScroll", nullptr, static_cast<long>(state)); return Answer("DrawTabScroll"); }
  bool STDMETHODCALLTYPE HasTabCloseSkin() override { Log("HasTabCloseSkin", nullptr, 0); return Answer("HasTabCloseSkin"); }
  bool STDMETHODCALLTYPE DrawTabClose(HDC dc, int x, int y, DWORD state) override { Log("DrawTabClose", nullptr, static_cast<long>(state)); return Answer("DrawTabClose"); }
  bool STDMETHODCALLTYPE HasSelectTabCloseSkin() override { Log("HasSelectTabCloseSkin", nullptr, 0); return Answer("HasSelectTabCloseSkin"); }
  bool STDMETHODCALLTYPE DrawSelectTabClose(HDC dc, int x, int y, DWORD state) override { Log("DrawSelectTabClose", nullptr, static_cast<long>(state)); return Answer("DrawSelectTabClose"); }
  int STDMETHODCALLTYPE GetActiveTabBold() override { Log("GetActiveTabBold", nullptr, 0); return static_cast<int>(Number("GetActiveTabBold")); }
  bool STDMETHODCALLTYPE HasExplorerBarCloseSkin() override { Log("HasExplorerBarCloseSkin", nullptr, 0); return Answer("HasExplorerBarCloseSkin"); }
  // Records state and not active, in contrast to DrawExplorerBarTitle, where active is the
  // recorded value.
  bool STDMETHODCALLTYPE DrawExplorerBarClose(HDC dc, int x, int y, DWORD state, bool active) override { Log("DrawExplorerBarClose", nullptr, static_cast<long>(state)); return Answer("DrawExplorerBarClose"); }
  bool STDMETHODCALLTYPE HasExplorerBarSplitterSkin() override { Log("HasExplorerBarSplitterSkin", nullptr, 0); return Answer("HasExplorerBarSplitterSkin"); }
  bool STDMETHODCALLTYPE DrawExplorerBarSplitter(HDC dc, const RECT* rect) override { Log("DrawExplorerBarSplitter", rect, 0); return Answer("DrawExplorerBarSplitter"); }
  bool STDMETHODCALLTYPE HasExplorerBarTitleSkin() override { Log("HasExplorerBarTitleSkin", nullptr, 0); return Answer("HasExplorerBarTitleSkin"); }
  // The flag is stored as a number: active true gives value 1, false gives 0.
  bool STDMETHODCALLTYPE DrawExplorerBarTitle(HDC dc, const RECT* rect, bool active) override { Log("DrawExplorerBarTitle", rect, static_cast<long>(active)); return Answer("DrawExplorerBarTitle"); }
  bool STDMETHODCALLTYPE HasEditSkin() override { Log("HasEditSkin", nullptr, 0); return Answer("HasEditSkin"); }
  bool STDMETHODCALLTYPE DrawEdit(HDC dc, const RECT* rect, DWORD state) override { Log("DrawEdit", rect, static_cast<long>(state)); return Answer("DrawEdit"); }
  bool STDMETHODCALLTYPE HasComboBoxSkin() override { Log("HasComboBoxSkin", nullptr, 0); return Answer("HasComboBoxSkin"); }
  bool STDMETHODCALLTYPE DrawComboBox(HDC dc, const RECT* rect, DWORD state) override { Log("DrawComboBox", rect, static_cast<long>(state)); return Answer("DrawComboBox"); }
  bool STDMETHODCALLTYPE DrawComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) override { Log("DrawComboBoxDropDown", rect, static_cast<long>(state)); return Answer("DrawComboBoxDropDown"); }
  bool STDMETHODCALLTYPE GetComboBoxHoverBoth() override { Log("GetComboBoxHoverBoth", nullptr, 0); return Answer("GetComboBoxHoverBoth"); }
  // The answer is the same for every position, since the lookup uses the operation name alone. The
  // position asked for can be checked through the recorded value.
  bool STDMETHODCALLTYPE HasTabSkin(int position) override { Log("HasTabSkin", nullptr, static_cast<long>(position)); return Answer("HasTabSkin"); }
  // Here the recorded value is the state, not the position as in HasTabSkin, so values of the two
  // operations must not be compared with each other.
  bool STDMETHODCALLTYPE DrawTab(HDC dc, const RECT* rect, DWORD state, int position) override { Log("DrawTab", rect, static_cast<long>(state)); return Answer("DrawTab"); }
  bool STDMETHODCALLTYPE HasTabBgSkin(int position) override { Log("HasTabBgSkin", nullptr, static_cast<long>(position)); return Answer("HasTabBgSkin"); }
  bool STDMETHODCALLTYPE DrawTabBg(HDC dc, const RECT* rect, int position) override { Log("DrawTabBg", rect, static_cast<long>(position)); return Answer("DrawTabBg"); }
  bool STDMETHODCALLTYPE HasProgressBarSkin() override { Log("HasProgressBarSkin", nullptr, 0); return Answer("HasProgressBarSkin"); }
  bool STDMETHODCALLTYPE DrawProgressBar(HDC dc, const RECT* rect) override { Log("DrawProgressBar", rect, 0); return Answer("DrawProgressBar"); }
  // The percentage is recorded as given, without clamping: a call with 40 leaves value 40.
  bool STDMETHODCALLTYPE DrawProgressBarIndicator(HDC dc, const RECT* rect, int percent) override { Log("DrawProgressBarIndicator", rect, static_cast<long>(percent)); return Answer("DrawProgressBarIndicator"); }
  bool STDMETHODCALLTYPE HasStatusBarSkin() override { Log("HasStatusBarSkin", nullptr, 0); return Answer("HasStatusBarSkin"); }
  bool STDMETHODCALLTYPE DrawStatusBar(HDC dc, const RECT* rect) override { Log("DrawStatusBar", rect, 0); return Answer("DrawStatusBar"); }
  bool STDMETHODCALLTYPE DrawStatusBarPane(HDC dc, const RECT* rect) override { Log("DrawStatusBarPane", rect, 0); return Answer("DrawStatusBarPane"); }
  bool STDMETHODCALLTYPE GetStatusBarHideFirstPaneFrame() override { Log("GetStatusBarHideFirstPaneFrame", nullptr, 0); return Answer("GetStatusBarHideFirstPaneFrame"); }
  bool STDMETHODCALLTYPE HasToolBarSkin() override { Log("HasToolBarSkin", nullptr, 0); return Answer("HasToolBarSkin"); }
  bool STDMETHODCALLTYPE DrawToolBarButton(HDC dc, const RECT* rect, DWORD state) override { Log("DrawToolBarButton", rect, static_cast<long>(state)); return Answer("DrawToolBarButton"); }
  bool STDMETHODCALLTYPE DrawToolBarDropDown(HDC dc, const RECT* rect, bool pressed) override { Log("DrawToolBarDropDown", rect, static_cast<long>(pressed)); return Answer("DrawToolBarDropDown"); }
  // Records the rectangle with value 0; rightOffset is not kept.
  bool STDMETHODCALLTYPE DrawDropDownMark(HDC dc, const RECT* rect, int rightOffset) override { Log("DrawDropDownMark", rect, 0); return Answer("DrawDropDownMark"); }
  bool STDMETHODCALLTYPE GetToolBarShiftPressed() override { Log("GetToolBarShiftPressed", nullptr, 0); return Answer("GetToolBarShiftPressed"); }
  bool STDMETHODCALLTYPE GetToolBarShiftHovered() override { Log("GetToolBarShiftHovered", nullptr, 0); return Answer("GetToolBarShiftHovered"); }
  bool STDMETHODCALLTYPE HasMenuSkin() override { Log("HasMenuSkin", nullptr, 0); return Answer("HasMenuSkin"); }
  bool STDMETHODCALLTYPE DrawMenuBarItem(HDC dc, const RECT* rect, DWORD state) override { Log("DrawMenuBarItem", rect, static_cast<long>(state)); return Answer("DrawMenuBarItem"); }
  bool STDMETHODCALLTYPE HasReBarChevronSkin() override { Log("HasReBarChevronSkin", nullptr, 0); return Answer("HasReBarChevronSkin"); }
  bool STDMETHODCALLTYPE DrawReBarChevron(HDC dc, const RECT* rect) override { Log("DrawReBarChevron", rect, 0); return Answer("DrawReBarChevron"); }
  bool STDMETHODCALLTYPE HasReBarSkin() override { Log("HasReBarSkin", nullptr, 0); return Answer("HasReBarSkin"); }
  bool STDMETHODCALLTYPE DrawReBar(HDC dc, const RECT* rect, bool withLogo) override { Log("DrawReBar", rect, static_cast<long>(withLogo)); return Answer("DrawReBar"); }
  // rects is an array, but the record has room for one rectangle, so the first is stored and count
  // and ids are left out. Log reads that first element whatever count says, so rects must be null
  // or point to at least one RECT.
  bool STDMETHODCALLTYPE DrawToolBarSkins(HDC dc, int count, const int* ids, const RECT* rects) override { Log("DrawToolBarSkins", rects, 0); return Answer("DrawToolBarSkins"); }
  bool STDMETHODCALLTYPE IsReBarSkinTypeBar() override { Log("IsReBarSkinTypeBar", nullptr, 0); return Answer("IsReBarSkinTypeBar"); }
  bool STDMETHODCALLTYPE DrawReBarBand(HDC dc, const RECT* rect) override { Log("DrawReBarBand", rect, 0); return Answer("DrawReBarBand"); }
  bool STDMETHODCALLTYPE GetReBarDrawHorzBorder() override { Log("GetReBarDrawHorzBorder", nullptr, 0); return Answer("GetReBarDrawHorzBorder"); }
  bool STDMETHODCALLTYPE GetReBarDrawVertBorder() override { Log("GetReBarDrawVertBorder", nullptr, 0); return Answer("GetReBarDrawVertBorder"); }
  // Has its own key, separate from HasReBarSkin: setting one of the two leaves the other at false.
  bool STDMETHODCALLTYPE HasReBarSkinAgain() override { Log("HasReBarSkinAgain", nullptr, 0); return Answer("HasReBarSkinAgain"); }
  bool STDMETHODCALLTYPE DrawReBarGrip(HDC dc, const RECT* rect) override { Log("DrawReBarGrip", rect, 0); return Answer("DrawReBarGrip"); }
  bool STDMETHODCALLTYPE GetButtonDrawIcon() override { Log("GetButtonDrawIcon", nullptr, 0); return Answer("GetButtonDrawIcon"); }
  // The Ex forms look up their own names, so an answer set for HasTabSkin does not apply here. The
  // position is recorded and set is not.
  bool STDMETHODCALLTYPE HasTabSkinEx(int position, int set) override { Log("HasTabSkinEx", nullptr, static_cast<long>(position)); return Answer("HasTabSkinEx"); }
  bool STDMETHODCALLTYPE DrawTabEx(HDC dc, const RECT* rect, DWORD state, int position, int set) override { Log("DrawTabEx", rect, static_cast<long>(state)); return Answer("DrawTabEx"); }
  bool STDMETHODCALLTYPE HasTabBgSkinEx(int position, int set) override { Log("HasTabBgSkinEx", nullptr, static_cast<long>(position)); return Answer("HasTabBgSkinEx"); }
  // Like DrawTabBg, this has no state and records the position.
  bool STDMETHODCALLTYPE DrawTabBgEx(HDC dc, const RECT* rect, int position, int set) override { Log("DrawTabBgEx", rect, static_cast<long>(position)); return Answer("DrawTabBgEx"); }
  int STDMETHODCALLTYPE GetActiveTabBoldEx(int set) override { Log("GetActiveTabBoldEx", nullptr, 0); return static_cast<int>(Number("GetActiveTabBoldEx")); }
  bool STDMETHODCALLTYPE HasInformationDockSkin() override { Log("HasInformationDockSkin", nullptr, 0); return Answer("HasInformationDockSkin"); }
  bool STDMETHODCALLTYPE DrawInformationDock(HDC dc, const RECT* rect) override { Log("DrawInformationDock", rect, 0); return Answer("DrawInformationDock"); }
  bool STDMETHODCALLTYPE HasExplorerBarTabSideBarSkin() override { Log("HasExplorerBarTabSideBarSkin", nullptr, 0); return Answer("HasExplorerBarTabSideBarSkin"); }
  bool STDMETHODCALLTYPE DrawExplorerBarTabSideBar(HDC dc, const RECT* rect, bool selected) override { Log("DrawExplorerBarTabSideBar", rect, static_cast<long>(selected)); return Answer("DrawExplorerBarTabSideBar"); }
  bool STDMETHODCALLTYPE HasInformationDockButtonSkin() override { Log("HasInformationDockButtonSkin", nullptr, 0); return Answer("HasInformationDockButtonSkin"); }
  bool STDMETHODCALLTYPE DrawInformationDockButton(HDC dc, const RECT* rect, DWORD state) override { Log("DrawInformationDockButton", rect, static_cast<long>(state)); return Answer("DrawInformationDockButton"); }
  bool STDMETHODCALLTYPE GetInformationDockButtonDrawFocus() override { Log("GetInformationDockButtonDrawFocus", nullptr, 0); return Answer("GetInformationDockButtonDrawFocus"); }
  bool STDMETHODCALLTYPE HasInformationDockCloseSkin() override { Log("HasInformationDockCloseSkin", nullptr, 0); return Answer("HasInformationDockCloseSkin"); }
  bool STDMETHODCALLTYPE DrawInformationDockClose(HDC dc, int x, int y, DWORD state) override { Log("DrawInformationDockClose", nullptr, static_cast<long>(state)); return Answer("DrawInformationDockClose"); }
  bool STDMETHODCALLTYPE HasExplorerBarReBarSkin() override { Log("HasExplorerBarReBarSkin", nullptr, 0); return Answer("HasExplorerBarReBarSkin"); }
  bool STDMETHODCALLTYPE DrawExplorerBarReBar(HDC dc, const RECT* rect) override { Log("DrawExplorerBarReBar", rect, 0); return Answer("DrawExplorerBarReBar"); }
  bool STDMETHODCALLTYPE HasSearchBarDropdownMark() override { Log("HasSearchBarDropdownMark", nullptr, 0); return Answer("HasSearchBarDropdownMark"); }
  int STDMETHODCALLTYPE GetSearchBarDropdownMarkWidth() override { Log("GetSearchBarDropdownMarkWidth", nullptr, 0); return static_cast<int>(Number("GetSearchBarDropdownMarkWidth")); }
  // Leaves just the name in the record: neither coordinate is kept, and the value is 0.
  bool STDMETHODCALLTYPE DrawSearchBarDropdownMark(HDC dc, int x, int y) override { Log("DrawSearchBarDropdownMark", nullptr, 0); return Answer("DrawSearchBarDropdownMark"); }
  bool STDMETHODCALLTYPE HasMenuItemSkin(int part) override { Log("HasMenuItemSkin", nullptr, static_cast<long>(part)); return Answer("HasMenuItemSkin"); }
  // Shares the part numbering of HasMenuItemSkin in the record, so a test can match the parts
  // queried with the parts drawn.
  bool STDMETHODCALLTYPE DrawMenuItemSkin(HDC dc, const RECT* rect, int part) override { Log("DrawMenuItemSkin", rect, static_cast<long>(part)); return Answer("DrawMenuItemSkin"); }
  // The stored number is returned as it is and not added to textWidth. With
  // numbers["GetMenuItemWidth"] = 120, a call with 80 returns 120 and records 80.
  int STDMETHODCALLTYPE GetMenuItemWidth(int textWidth) override { Log("GetMenuItemWidth", nullptr, static_cast<long>(textWidth)); return static_cast<int>(Number("GetMenuItemWidth")); }
  // Gives separators and ordinary items the same height, because separator plays no part in the
  // lookup. A test that needs two heights overrides this.
  int STDMETHODCALLTYPE GetMenuItemHeight(int textHeight, bool separator) override { Log("GetMenuItemHeight", nullptr, static_cast<long>(textHeight)); return static_cast<int>(Number("GetMenuItemHeight")); }
  int STDMETHODCALLTYPE GetMenuIconWidth() override { Log("GetMenuIconWidth", nullptr, 0); return static_cast<int>(Number("GetMenuIconWidth")); }
  int STDMETHODCALLTYPE GetMenuTextOffset() override { Log("GetMenuTextOffset", nullptr, 0); return static_cast<int>(Number("GetMenuTextOffset")); }
  int STDMETHODCALLTYPE GetMenuSeparatorOffset() override { Log("GetMenuSeparatorOffset", nullptr, 0); return static_cast<int>(Number("GetMenuSeparatorOffset")); }
  bool STDMETHODCALLTYPE HasToolBarDropDownMarkOnGlass() override { Log("HasToolBarDropDownMarkOnGlass", nullptr, 0); return Answer("HasToolBarDropDownMarkOnGlass"); }
  bool STDMETHODCALLTYPE DrawToolBarDropDownMarkOnGlass(HDC dc, const RECT* rect, bool enabled) override { Log("DrawToolBarDropDownMarkOnGlass", rect, static_cast<long>(enabled)); return Answer("DrawToolBarDropDownMarkOnGlass"); }
  bool STDMETHODCALLTYPE DrawSplitter(HDC dc, const RECT* rect, int kind) override { Log("DrawSplitter", rect, static_cast<long>(kind)); return Answer("DrawSplitter"); }
  bool STDMETHODCALLTYPE HasLikeIE7RebarBackgroundSkin() override { Log("HasLikeIE7RebarBackgroundSkin", nullptr, 0); return Answer("HasLikeIE7RebarBackgroundSkin"); }
  bool STDMETHODCALLTYPE DrawLikeIE7RebarBackground(HDC dc, const RECT* rect) override { Log("DrawLikeIE7RebarBackground", rect, 0); return Answer("DrawLikeIE7RebarBackground"); }
  // Each call hands out a fresh block from CopyText, which the caller owns and must release. With
  // no face set the caller receives an empty string, not null. face itself must not be null.
  void STDMETHODCALLTYPE GetMenuItemFontName(WCHAR** face) override { Log("GetMenuItemFontName", nullptr, 0); *face = CopyText(menuFontFace); }
  // The stored long is narrowed to SHORT, so keep it within -32768 to 32767.
  SHORT STDMETHODCALLTYPE GetMenuItemFontSize() override { Log("GetMenuItemFontSize", nullptr, 0); return static_cast<SHORT>(Number("GetMenuItemFontSize")); }
  // The stored long is narrowed to BYTE: 129 comes back as 129, but 300 would come back as 44.
  BYTE STDMETHODCALLTYPE GetMenuItemFontCharSet() override { Log("GetMenuItemFontCharSet", nullptr, 0); return static_cast<BYTE>(Number("GetMenuItemFontCharSet")); }
  bool STDMETHODCALLTYPE HasColorComboBoxSkin() override { Log("HasColorComboBoxSkin", nullptr, 0); return Answer("HasColorComboBoxSkin"); }
  bool STDMETHODCALLTYPE DrawColorComboBox(HDC dc, const RECT* rect, DWORD state) override { Log("DrawColorComboBox", rect, static_cast<long>(state)); return Answer("DrawColorComboBox"); }
  bool STDMETHODCALLTYPE DrawColorComboBoxDropDown(HDC dc, const RECT* rect, DWORD state) override { Log("DrawColorComboBoxDropDown", rect, static_cast<long>(state)); return Answer("DrawColorComboBoxDropDown"); }
  bool STDMETHODCALLTYPE IsFrameSkinEnabled() override { Log("IsFrameSkinEnabled", nullptr, 0); return Answer("IsFrameSkinEnabled"); }
  int STDMETHODCALLTYPE GetTitleBarTextPosition() override { Log("GetTitleBarTextPosition", nullptr, 0); return static_cast<int>(Number("GetTitleBarTextPosition")); }
  // As with GetLogoSize, a true answer leaves the output as the caller had it; offset is neither
  // read nor written.
  bool STDMETHODCALLTYPE GetTitleBarTextOffset(POINT* offset) override { Log("GetTitleBarTextOffset", nullptr, 0); return Answer("GetTitleBarTextOffset"); }
  bool STDMETHODCALLTYPE DrawTitleBar(HDC dc, const RECT* rect, bool active) override { Log("DrawTitleBar", rect, static_cast<long>(active)); return Answer("DrawTitleBar"); }
  int STDMETHODCALLTYPE GetSystemButtonPosition() override { Log("GetSystemButtonPosition", nullptr, 0); return static_cast<int>(Number("GetSystemButtonPosition")); }
  // rect is an output here, so Log gets null instead of recording contents the caller may not have
  // initialised yet. The command is recorded, and the rectangle is not filled even when the answer
  // is true.
  bool STDMETHODCALLTYPE GetCaptionButtonRect(RECT* rect, UINT command) override { Log("GetCaptionButtonRect", nullptr, static_cast<long>(command)); return Answer("GetCaptionButtonRect"); }
  // Records the command, which tells the buttons apart, and not the state as DrawButton does. A
  // test of hover or pressed drawing has to override this.
  bool STDMETHODCALLTYPE DrawCaptionButton(HDC dc, const RECT* rect, UINT command, DWORD state) override { Log("DrawCaptionButton", rect, static_cast<long>(command)); return Answer("DrawCaptionButton"); }
  int STDMETHODCALLTYPE GetApplicationIconPosition() override { Log("GetApplicationIconPosition", nullptr, 0); return static_cast<int>(Number("GetApplicationIconPosition")); }
  bool STDMETHODCALLTYPE GetApplicationIconOffset(POINT* offset) override { Log("GetApplicationIconOffset", nullptr, 0); return Answer("GetApplicationIconOffset"); }
  // Follows GetCaptionButtonRect: the output rectangle is neither recorded nor written, and the
  // value is the part.
  bool STDMETHODCALLTYPE GetFramePartRect(RECT* rect, int part) override { Log("GetFramePartRect", nullptr, static_cast<long>(part)); return Answer("GetFramePartRect"); }
  bool STDMETHODCALLTYPE DrawFramePart(HDC dc, const RECT* rect, int part, bool active) override { Log("DrawFramePart", rect, static_cast<long>(part)); return Answer("DrawFramePart"); }
  // windowRect is an input and is recorded; no region is created and region is left untouched. A
  // test that sets this answer to true should make sure the caller's handle starts out as a known
  // value, or override the operation.
  bool STDMETHODCALLTYPE CreateFrameRegion(HRGN* region, const RECT* windowRect) override { Log("CreateFrameRegion", windowRect, 0); return Answer("CreateFrameRegion"); }
  bool STDMETHODCALLTYPE GetMenuItemUseVistaHighlight() override { Log("GetMenuItemUseVistaHighlight", nullptr, 0); return Answer("GetMenuItemUseVistaHighlight"); }
  // Adds the part to what CreateFrameRegion records, so the corners can be told apart in calls. It
  // creates no region either.
  bool STDMETHODCALLTYPE CreateFrameCornerRegion(HRGN* region, int part, const RECT* windowRect) override { Log("CreateFrameCornerRegion", windowRect, static_cast<long>(part)); return Answer("CreateFrameCornerRegion"); }
  // None of the picture, position or cell arguments reach the record; just the fact and the order
  // of the call can be checked.
  bool STDMETHODCALLTYPE DrawImageCellTransparent(HDC dc, void* picture, int x, int y, int cellWidth, int cell) override { Log("DrawImageCellTransparent", nullptr, 0); return Answer("DrawImageCellTransparent"); }
  // The three image-cell operations from here on record the target rectangle but not the cell
  // number. The graphics and image pointers are neither used nor referenced.
  bool STDMETHODCALLTYPE DrawImageCellOnGraphics(YIImageGraphics* graphics, YIImage* image, const RECT* rect, int cellWidth, int cellHeight, int cell) override { Log("DrawImageCellOnGraphics", rect, 0); return Answer("DrawImageCellOnGraphics"); }
  bool STDMETHODCALLTYPE DrawImageCellStretched(HDC dc, void* picture, const RECT* rect, int cellWidth, int cellHeight, int cell) override { Log("DrawImageCellStretched", rect, 0); return Answer("DrawImageCellStretched"); }
  bool STDMETHODCALLTYPE DrawImageCellTiled(HDC dc, void* picture, const RECT* rect, int cellWidth, int cellHeight, int cell) override { Log("DrawImageCellTiled", rect, 0); return Answer("DrawImageCellTiled"); }
};

// The resource-manager module with its YISkinImages interface. Fonts, pens and brushes are the
// handles a test stores; the module never deletes them.
class FakeResourceManager
    : public tw::ComObject<FakeResourceManager, tw::AlsoAnswers<YIResourceManager, __uuidof(YIPlugin)>, YISkinImages> {
 public:
  virtual ~FakeResourceManager() = default;

  // GetDefaultFont hands out the address of this field, so a handle stored later is seen through a
  // pointer fetched earlier. That pointer is valid for as long as the fake lives.
  HFONT defaultFont = nullptr;
  // Two slots, so GetSymbolFont accepts the indexes 0 and 1.
  HFONT symbolFonts[2] = {nullptr, nullptr};
  // Five slots here and in brushes, so the valid indexes for GetPen and GetBrush are 0 to 4. A
  // slot that was not set holds a null handle.
  HPEN pens[5] = {};
  HBRUSH brushes[5] = {};
  HIMAGELIST defaultImageList = nullptr;
  HICON pageIcon = nullptr;
  // Files the module loads by name: an icon or bitmap the test made; the caller owns each copy
  // it is handed, so the fake hands out what the factory makes.
  std::map<std::u16string, HICON (*)()> iconFiles;
  // Holds plain function pointers, so a factory may be a free function or a lambda without
  // captures. Each load calls it again, which is what gives every caller a handle of its own to
  // delete.
  std::map<std::u16string, HBITMAP (*)()> bitmapFiles;
  // The names asked for, in order, including those with no factory, so a test can check that a
  // file was requested even though the load gave null.
  std::vector<std::u16string> loadedIcons, loadedBitmaps;
  // The surface CreateGraphicsForDC answers (with a new reference), null for none.
  YIImageGraphics* graphics = nullptr;

  // Registers two ids because the object serves two separate interfaces. Each cast selects the
  // base that belongs to the id; passing one pointer for both would make calls go through the
  // wrong interface table.
  void AttachTo(FakeClient& client) {
    client.SetModule(__uuidof(YIResourceManager), static_cast<YIResourceManager*>(this));
    client.SetModule(__uuidof(YISkinImages), static_cast<YISkinImages*>(this));
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }

  // The request is logged before the lookup, so a miss is recorded too. A null name is treated as
  // an empty one, both in the log and in the lookup, since a string cannot be built from a null
  // pointer.
  HICON STDMETHODCALLTYPE LoadSkinIcon(const WCHAR* name) override {
    loadedIcons.emplace_back(name ? name : u"");
    auto it = iconFiles.find(name ? name : u"");
    // Calls the stored factory on a hit. The new icon belongs to the caller; the fake keeps no
    // copy of the handle.
    return it == iconFiles.end() ? nullptr : it->second();
  }
  // Works as LoadSkinIcon does, but with its own map and log, so an icon and a bitmap may share a
  // name without clashing.
  HBITMAP STDMETHODCALLTYPE LoadBitmapFile(const WCHAR* name) override {
    loadedBitmaps.emplace_back(name ? name : u"");
    auto it = bitmapFiles.find(name ? name : u"");
    return it == bitmapFiles.end() ? nullptr : it->second();
  }
  // Reports failure and leaves the output array untouched, so the caller must not read any handles
  // from it.
  bool STDMETHODCALLTYPE LoadBitmapStrip(const WCHAR*, int, int, HBITMAP*, int) override { return false; }
  // Returns the address of the member, so the pointer is non-null even when no list is set.
  // Callers have to test the handle behind it. GetPageIcon works the same way.
  HIMAGELIST* STDMETHODCALLTYPE GetDefaultImageList() override { return &defaultImageList; }
  HICON* STDMETHODCALLTYPE GetPageIcon() override { return &pageIcon; }
  void STDMETHODCALLTYPE ApplyDialogSetting(HWND, const WCHAR*, const WCHAR*) override {}
  // Unlike GetDefaultFont, this answers a null pointer and not a pointer to a null handle, so a
  // caller must test the pointer before following it.
  HFONT* STDMETHODCALLTYPE GetDialogFont(HWND) override { return nullptr; }
  void STDMETHODCALLTYPE ReleaseDialogFont(HWND) override {}
  bool STDMETHODCALLTYPE RefreshSystemResources() override { return true; }
  // The index is used directly on the array, so it must be 0 or 1.
  HFONT* STDMETHODCALLTYPE GetSymbolFont(int index) override { return &symbolFonts[index]; }
  // The address points into the fake's own array: the caller may read the handle through it but
  // does not own the pen. The index must be 0 to 4.
  HPEN* STDMETHODCALLTYPE GetPen(int index) override { return &pens[index]; }
  HBRUSH* STDMETHODCALLTYPE GetBrush(int index) override { return &brushes[index]; }
  HFONT* STDMETHODCALLTYPE GetDefaultFont() override { return &defaultFont; }

  // The image operations from here on answer null or false, apart from CreateGraphicsForDC, so
  // code under test sees a host that supplies no images. A test that needs one overrides the
  // operation.
  YIImage* STDMETHODCALLTYPE LoadSkinImage(const WCHAR*) override { return nullptr; }
  // The output array is left as it was, so there are no images for the caller to release after the
  // false answer.
  bool STDMETHODCALLTYPE SplitSkinImage(const WCHAR*, int, int, YIImage**, int) override { return false; }
  YIImageListEx* STDMETHODCALLTYPE GetCommonIcons() override { return nullptr; }
  YIImage* STDMETHODCALLTYPE GetPageIconImage() override { return nullptr; }
  YIImage* STDMETHODCALLTYPE CreateImage(int, int) override { return nullptr; }
  YIImageListEx* STDMETHODCALLTYPE CreateImageList() override { return nullptr; }
  YIImageGraphics* STDMETHODCALLTYPE CreateGraphicsForDC(HDC) override {
    // By COM convention a returned interface pointer carries a reference that the caller releases.
    // Without this AddRef, that Release would consume the reference held by the test. The fake
    // takes no reference of its own for the field, so the test must keep the surface alive while
    // it is set.
    if (graphics) graphics->AddRef();
    return graphics;
  }
  YIImageGraphics* STDMETHODCALLTYPE CreateGraphicsForImage(YIImage*) override { return nullptr; }
};

// A host image list of square cells that records what it is asked to draw.
class FakeImageListEx : public FakeUnknown<YIImageListEx> {
 public:
  // One Draw call: the cell index and the top left position. The device context is not kept.
  struct Drawn {
    int index, x, y;
  };
  // Filled by Draw alone, in call order; the part, stretch and graphics variants leave it
  // unchanged.
  std::vector<Drawn> drawn;
  // Read at each GetImageSize call, so a test may change it in the middle to imitate a list of
  // another size.
  int side = 16;  // width and height of a cell

  bool STDMETHODCALLTYPE AddImage(YIImage*) override { return false; }
  bool STDMETHODCALLTYPE AddImageList(YIImageListEx*) override { return false; }
  bool STDMETHODCALLTYPE AddSkinImage(const WCHAR*) override { return false; }
  // Stays 0 however many cells are drawn. Code that checks an index against the count before
  // drawing would find none valid, so a test of such code overrides this.
  int STDMETHODCALLTYPE GetImageCount() override { return 0; }
  // Has no effect on side: after SetImageSize(32, 32) a default list still reports 16 by 16.
  void STDMETHODCALLTYPE SetImageSize(int, int) override {}
  // Writes the same number to both outputs, which must both be non-null.
  void STDMETHODCALLTYPE GetImageSize(int* width, int* height) override { *width = *height = side; }
  // Takes any index, negative ones included, without comparing it to GetImageCount, so a test sees
  // exactly what the caller passed.
  void STDMETHODCALLTYPE Draw(int index, HDC, int x, int y) override { drawn.push_back({index, x, y}); }
  void STDMETHODCALLTYPE DrawToGraphics(int, YIImageGraphics*, int, int) override {}
  // Both Create operations answer a null handle, so callers receive nothing that they would have
  // to delete.
  HBITMAP STDMETHODCALLTYPE CreateHBitmap(int, COLORREF) override { return nullptr; }
  HICON STDMETHODCALLTYPE CreateHIcon(int) override { return nullptr; }
  void STDMETHODCALLTYPE DrawPart(int, HDC, int, int, int, int, int, int) override {}
  void STDMETHODCALLTYPE DrawStretch(int, HDC, int, int, int, int, int, int, int, int) override {}
  void STDMETHODCALLTYPE DrawPartToGraphics(int, YIImageGraphics*, int, int, int, int, int, int) override {}
  void STDMETHODCALLTYPE DrawStretchToGraphics(int, YIImageGraphics*, int, int, int, int, int, int, int,
                                               int) override {}
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }
};

// The client-setting reader: GetSetting answers from the map, everything else 0.
class FakeClientSettingReader : public FakeUnknown<YIClientSettingReader> {
 public:
  // Setting values by id. An id without an entry reads as false, the same as one stored as false.
  std::map<int, bool> flags;
  // Counts the GetSetting calls over all ids, so a test can tell whether a value was read again or
  // taken from a cache. Nothing here resets it.
  int reads = 0;

  // The reader is registered under its own interface id, so replacing a flag afterwards needs no
  // second registration: the map is consulted on each read.
  void AttachTo(FakeClient& client) { client.SetModule(__uuidof(YIClientSettingReader), this); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }
  bool STDMETHODCALLTYPE GetSetting(int id) override {
    // Counted before the lookup, so reads of unknown ids are included. Two reads of the same id
    // add 2.
    ++reads;
    auto it = flags.find(id);
    // The end test must come first, since an iterator from a failed find may not be dereferenced.
    return it != flags.end() && it->second;
  }
  // Ignores flags and does not add to reads, so just GetSetting influences what a test counts.
  bool STDMETHODCALLTYPE ReservedFlag(int) override { return false; }
  unsigned short STDMETHODCALLTYPE GetLanguageId(int) override { return 0; }
  int STDMETHODCALLTYPE ReservedNumber(int) override { return 0; }
  // Gives null instead of an empty string, so the caller must test the pointer before using the
  // text and has nothing to free. text itself must not be null.
  void STDMETHODCALLTYPE GetString(int, WCHAR** text) override { *text = nullptr; }
};

}  // namespace ombrixlib_test
