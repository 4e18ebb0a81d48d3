// The full-screen bar's address field: its factory, its properties with their change events and
// vetoes, and the reports of typing and focus loss, on a real edit control.
#include <gtest/gtest.h>

#include "FullScreenAddressBar.h"
#include "TabTestSupport.h"
#include "core_library/YzIServices.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"

namespace {

using namespace tab_testing;
using Events = std::vector<std::map<std::u16string, std::u16string>>;

// Each test works on one address field made through the registered factory, inside a real frame
// window, so that property calls and window messages meet the same edit control. Properties go in
// through the widget's interfaces and are read back both as stored values and as the control's
// text, because the two can differ until ApplyProperties runs. What the field reports arrives as
// change events, which a recorder copies into `changes` in the order they were fired.
class FullScreenAddressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
    ComPtr<YzIDictionary> storage;
    model.storage->GetStorage(storage.Put());
    // The frame has to be in the storage before the widget is made, since the edit control is
    // expected as a child of this window.
    storage->SetValue(u"app-window", ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(parent_)).Get());
    plugin = tab::FullScreenAddressBar::Create();
    UnknownPtr found;
    ASSERT_EQ(model.widgets->Find2(u"FullScreenAddressBarWidgetFactory", found.Put()), S_OK);
    factory = found.As<YzIWidgetFactory>();
    ASSERT_TRUE(factory);
    ComPtr<YzIWidget> widget;
    ASSERT_EQ(factory->CreateWidget(u"address", u"FullScreenAddressBarWidgetFactory", widget.Put()), S_OK);
    // Three interfaces of the same widget are kept; they hold it alive once the local pointer is
    // gone.
    properties = UnknownPtr(widget.Get()).As<YzIWidgetProperties>();
    window = UnknownPtr(widget.Get()).As<YzIWindow>();
    definition = UnknownPtr(widget.Get()).As<YzIWidgetTemplate>();
    ASSERT_TRUE(properties && window && definition);
    // GW_CHILD gives the first child, and the frame has no other, so this is the field's edit
    // control.
    edit = GetWindow(parent_, GW_CHILD);
    ASSERT_TRUE(edit);
    // Recording starts after the widget is made, so `changes` holds only what a test itself
    // causes.
    model.Record(u"FullScreenAddressbarWidget.Change", &changes);
  }
  // The widget's interfaces are released while its window still exists; destroying the frame then
  // destroys any child window left in it.
  void TearDown() override {
    properties.Reset();
    window.Reset();
    definition.Reset();
    DestroyWindow(parent_);
  }
  // Holds up to 255 characters and the closing null; longer text would be cut.
  std::u16string EditText() {
    WCHAR text[256] = {};
    GetWindowTextW(edit, text, 256);
    return text;
  }
  std::u16string Stored(LPCWSTR name) {
    ComPtr<YzIString> value;
    return SUCCEEDED(properties->GetPropertyValue(name, value.Put())) ? tab::TextOf(value.Get()) : u"<none>";
  }
  // The messages go straight to the control's window procedure without TranslateMessage, so no
  // WM_CHAR follows and the text does not change. Tests therefore set the text themselves before
  // pressing a key.
  void Press(UINT key) {
    SendMessageW(edit, WM_KEYDOWN, key, 0);
    SendMessageW(edit, WM_KEYUP, key, 0);
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabModel model;
  HWND parent_ = nullptr;
  HWND edit = nullptr;
  ComPtr<tab::FullScreenAddressBar> plugin;
  ComPtr<YzIWidgetFactory> factory;
  ComPtr<YzIWidgetProperties> properties;
  ComPtr<YzIWindow> window;
  ComPtr<YzIWidgetTemplate> definition;
  Events changes;
};

TEST_F(FullScreenAddressBarTest, TheFactoryMakesWidgetsOnlyUnderItsExactName) {
  ComPtr<YzIWidget> widget;
  // Differs from the registered name only in case, so the comparison has to be exact.
  EXPECT_EQ(factory->CreateWidget(u"address", u"fullscreenaddressbarwidgetfactory", widget.Put()), E_INVALIDARG);
  EXPECT_EQ(factory->CreateWidget(nullptr, u"FullScreenAddressBarWidgetFactory", widget.Put()), E_INVALIDARG);
  EXPECT_EQ(factory->CreateWidget(u"address", u"FullScreenAddressBarWidgetFactory", nullptr), E_POINTER);
  EXPECT_FALSE(widget);
}

TEST_F(FullScreenAddressBarTest, DefinitionsApplyQuietlyAndStillAnswerNotImplemented) {
  auto values = tab::MakeParameters({{u"text", u"http://start.example/"}, {u"read-only", u"true"}, {u"unknown", u"x"}});
  EXPECT_EQ(definition->CreateDefinition(values.Get()), E_NOTIMPL);
  EXPECT_EQ(EditText(), u"http://start.example/");
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY, 0);
  // A name the field does not know is dropped, not stored for later.
  EXPECT_EQ(Stored(u"unknown"), u"<none>");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(definition->CreateDefinition(nullptr), E_INVALIDARG);
}

TEST_F(FullScreenAddressBarTest, ChangesAreReportedAndAVetoKeepsTheOldValue) {
  ASSERT_EQ(properties->SetPropertyValue(u"text", u"first"), S_OK);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0][u"id"], u"address");
  EXPECT_EQ(changes[0][u"event"], u"SetPropertyValue");
  EXPECT_EQ(changes[0][u"value"], u"first");
  // Nothing was stored before, so the entry is absent instead of empty.
  EXPECT_EQ(changes[0].count(u"old-value"), 0u);
  properties->ApplyProperties();
  EXPECT_EQ(EditText(), u"first");

  Events vetoed;
  // This recorder answers each change with "canceled", and one such answer is enough to refuse the
  // change.
  model.Record(u"FullScreenAddressbarWidget.Change", &vetoed, u"canceled");
  EXPECT_EQ(properties->SetPropertyValue(u"text", u"second"), E_ABORT);
  EXPECT_EQ(vetoed.back()[u"old-value"], u"first");
  EXPECT_EQ(Stored(u"text"), u"first");
  // Applying again after the refusal shows that "second" was not left waiting to reach the
  // control.
  properties->ApplyProperties();
  EXPECT_EQ(EditText(), u"first");
  // Erasing asks for consent the same way as setting, so the veto keeps the value here too.
  EXPECT_EQ(properties->EraseProperty(u"text"), E_ABORT);
  EXPECT_EQ(Stored(u"text"), u"first");
  EXPECT_EQ(properties->SetPropertyValue(nullptr, u"x"), E_INVALIDARG);
}

TEST_F(FullScreenAddressBarTest, TypingReportsInputOkAndCancelButNothingWhileAnImeComposes) {
  SetWindowTextW(edit, u"a");
  Press('A');
  // One event for the whole sequence: setting the window text reports nothing by itself, and
  // key-down and key-up together count as one input.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0][u"event"], u"input");
  EXPECT_EQ(changes[0][u"value"], u"a");
  // Old and new value are both "a" here, unlike a first SetPropertyValue, which reports no old
  // value.
  EXPECT_EQ(changes[0][u"old-value"], u"a");

  SetWindowTextW(edit, u"ab");
  Press(VK_RETURN);
  EXPECT_EQ(changes.back()[u"event"], u"ok");
  EXPECT_EQ(changes.back()[u"value"], u"ab");
  EXPECT_EQ(Stored(u"text"), u"a") << "Enter does not store the text";
  Press(VK_ESCAPE);
  EXPECT_EQ(changes.back()[u"event"], u"cancel");

  const std::size_t before = changes.size();
  // Windows sends VK_PROCESSKEY on key-down when the input method has taken the key, but the
  // key-up carries the real key. Key-up alone would look like typing, so the field has to remember
  // what the key-down said.
  SendMessageW(edit, WM_KEYDOWN, VK_PROCESSKEY, 0);
  SendMessageW(edit, WM_KEYUP, 'K', 0);
  EXPECT_EQ(changes.size(), before);

  // The message is sent by hand; the focus itself does not move.
  SendMessageW(edit, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(changes.back()[u"event"], u"killfocus");
}

TEST_F(FullScreenAddressBarTest, ShowingAnUnsizedFieldGivesItRoomAndTheFocus) {
  // Hidden first, so that the "visible" property has a change to make.
  ShowWindow(edit, SW_HIDE);
  properties->SetPropertyValue(u"visible", u"true");
  properties->ApplyProperties();
  bool visible = false;
  window->IsVisible(&visible);
  EXPECT_TRUE(visible);
  RECT rect{};
  GetClientRect(edit, &rect);
  // The field was never given a size, so showing it supplies one: a client area 8192 wide and 18
  // high.
  EXPECT_EQ(rect.right - rect.left, 8192);
  EXPECT_EQ(rect.bottom - rect.top, 18);
  EXPECT_EQ(GetFocus(), edit);
}

}  // namespace
