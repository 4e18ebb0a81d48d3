// The edit widget on a real EDIT control: its factory, a second plug-in that registers nothing,
// its properties and their change events with vetoes, and what Enter, Escape and typing report.
#include <gtest/gtest.h>

#include <map>

#include "EditWidget.h"
#include "ToolBarTestSupport.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"

namespace {

using Changes = std::vector<std::map<std::u16string, std::u16string>>;

// Fixture with one live widget. SetUp publishes a popup frame's handle in storage, creates the
// plug-in, fetches its factory and has it make the widget "search-box", whose EDIT control is then
// found as the frame's child. A listener copies the known parameters of each "EditWidget.Change"
// event into changes_, so a test can compare what the widget stored, what its control shows and
// what it announced.
class EditWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
    ComPtr<YzIDictionary> storage;
    services_.storage->GetStorage(storage.Put());
    // The frame's handle is in storage before the plug-in is created and a widget is made; the
    // widget's control is later looked up under this same frame.
    storage->SetValue(u"app-window", ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(parent_)).Get());
    plugin_ = toolbar::EditWidgetPlugin::Create();
    UnknownPtr found;
    ASSERT_EQ(services_.widgets->Find2(u"EditWidgetFactory", found.Put()), S_OK);
    factory_ = found.As<YzIWidgetFactory>();
    ASSERT_TRUE(factory_);
    ComPtr<YzIWidget> widget;
    ASSERT_EQ(factory_->CreateWidget(u"search-box", u"EditWidgetFactory", widget.Put()), S_OK);
    properties_ = UnknownPtr(widget.Get()).As<YzIWidgetProperties>();
    definition_ = UnknownPtr(widget.Get()).As<YzIWidgetTemplate>();
    ASSERT_TRUE(properties_ && definition_ && UnknownPtr(widget.Get()).As<YzIWindow>());
    // GW_CHILD gives the frame's first child. The fixture makes a single widget, so this is that
    // widget's control.
    edit_ = GetWindow(parent_, GW_CHILD);
    ASSERT_TRUE(edit_);
    listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      std::map<std::u16string, std::u16string> record;
      // A parameter the event does not carry leaves no entry in the record, so count() can tell an
      // absent value from an empty one.
      for (const char16_t* key : {u"id", u"event", u"key", u"value", u"old-value"}) {
        ComPtr<YzIString> value;
        if (SUCCEEDED(parameters->GetValue(key, value.Put())) && value)
          record[key] = GetStdStringFromInterface(value.Get(), u"");
      }
      // The record is stored before the veto is added, so a refused change still appears in
      // changes_.
      changes_.push_back(record);
      if (veto_) event->AddResult(u"canceled");
      return S_OK;
    }));
    services_.events->AddEventListener(u"EditWidget.Change", listener_.Get(), true);
  }
  void TearDown() override {
    // The listener's lambda captures this fixture, so it is removed while the fixture still
    // exists. The widget's interfaces are released before the frame, and with it the control, is
    // destroyed.
    services_.events->RemoveEventListener(u"EditWidget.Change", listener_.Get());
    properties_.Reset();
    definition_.Reset();
    DestroyWindow(parent_);
  }
  std::u16string Stored(LPCWSTR name) {
    ComPtr<YzIString> value;
    return SUCCEEDED(properties_->GetPropertyValue(name, value.Put())) ? GetStdStringFromInterface(value.Get(), u"")
                                                                       : u"<none>";
  }
  std::u16string EditText() {
    WCHAR text[256] = {};
    GetWindowTextW(edit_, text, 256);
    return text;
  }
  // Sending instead of posting means the widget has handled both messages when Press returns. No
  // WM_CHAR is sent, so the key itself adds nothing to the control's text.
  void Press(UINT key) {
    SendMessageW(edit_, WM_KEYDOWN, key, 0);
    SendMessageW(edit_, WM_KEYUP, key, 0);
  }

  // Declared first and therefore destroyed last: the plug-in, factory and listener below are
  // released while the services still exist.
  ToolBarServices services_;
  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
  ComPtr<toolbar::EditWidgetPlugin> plugin_;
  ComPtr<YzIWidgetFactory> factory_;
  ComPtr<YzIWidgetProperties> properties_;
  ComPtr<YzIWidgetTemplate> definition_;
  ComPtr<YzIEventListener> listener_;
  Changes changes_;
  bool veto_ = false;
};

TEST_F(EditWidgetTest, TheFactoryAnswersOnlyItsExactNameAndASecondPluginRegistersNothing) {
  ComPtr<YzIWidget> widget;
  // The name differs from the registered one in case alone and is still refused.
  EXPECT_EQ(factory_->CreateWidget(u"x", u"editwidgetfactory", widget.Put()), E_INVALIDARG);
  EXPECT_EQ(factory_->CreateWidget(nullptr, u"EditWidgetFactory", widget.Put()), E_INVALIDARG);
  EXPECT_EQ(factory_->CreateWidget(u"x", u"EditWidgetFactory", nullptr), E_POINTER);
  // The failed calls above must leave the out pointer empty.
  EXPECT_FALSE(widget);

  ComPtr<toolbar::EditWidgetPlugin> second = toolbar::EditWidgetPlugin::Create();
  UnknownPtr found;
  ASSERT_EQ(services_.widgets->Find2(u"EditWidgetFactory", found.Put()), S_OK);
  EXPECT_EQ(found.As<YzIWidgetFactory>().Get(), factory_.Get()) << "the first factory stays";
  StringPtr guid;
  ASSERT_EQ(second->GetGUID(guid.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(guid.Get(), u""), u"{0145E690-7E1A-40D9-A1FE-DD286A620DAF}");
}

TEST_F(EditWidgetTest, PropertyChangesAreAnnouncedAndMayBeVetoed) {
  ASSERT_EQ(properties_->SetPropertyValue(u"text", u"first"), S_OK);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0][u"id"], u"search-box");
  EXPECT_EQ(changes_[0][u"event"], u"SetPropertyValue");
  EXPECT_EQ(changes_[0][u"key"], u"text");
  EXPECT_EQ(changes_[0][u"value"], u"first");
  // This has to be count(): operator[] would insert an empty entry and hide the difference. No old
  // value is reported because the property did not exist before.
  EXPECT_EQ(changes_[0].count(u"old-value"), 0u);
  EXPECT_EQ(EditText(), u"") << "the control changes only when the properties are applied";

  // With the veto on, setting and erasing both return E_ABORT and the stored "first" survives. The
  // refused change is still announced, now with "first" as its old value.
  veto_ = true;
  EXPECT_EQ(properties_->SetPropertyValue(u"text", u"second"), E_ABORT);
  EXPECT_EQ(changes_.back()[u"old-value"], u"first");
  EXPECT_EQ(Stored(u"text"), u"first");
  EXPECT_EQ(properties_->EraseProperty(u"text"), E_ABORT);
  EXPECT_EQ(Stored(u"text"), u"first");
  veto_ = false;
  EXPECT_EQ(properties_->EraseProperty(u"text"), S_OK);
  EXPECT_EQ(changes_.back()[u"event"], u"EraseProperty");
  // The property went with the previous call, so there is nothing left to erase and the answer is
  // S_FALSE, a success code.
  EXPECT_EQ(properties_->EraseProperty(u"text"), S_FALSE);
  EXPECT_EQ(properties_->GetPropertyValue(u"text", nullptr), E_POINTER);
  EXPECT_EQ(Stored(u"text"), u"<none>");
  EXPECT_EQ(properties_->SetPropertyValue(nullptr, u"x"), E_INVALIDARG);
}

TEST_F(EditWidgetTest, ElementPropertiesAreTakenOverAndApplied) {
  auto source = YziStringDictionary::Create();
  source->SetValue(u"text", u"hello");
  source->SetValue(u"multi-line", u"true");
  source->SetValue(u"read-only", u"true");
  source->SetValue(u"class", u"not a property of the widget");
  // E_NOTIMPL does not mean the call did nothing: the checks below find the text and styles
  // already applied to the control.
  EXPECT_EQ(definition_->CreateDefinition(source.Get()), E_NOTIMPL);
  EXPECT_EQ(definition_->CreateDefinition(nullptr), E_INVALIDARG);
  EXPECT_EQ(EditText(), u"hello");
  const LONG_PTR style = GetWindowLongPtrW(edit_, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_AUTOVSCROLL) << "follows multi-line when absent";
  EXPECT_TRUE(style & ES_AUTOHSCROLL);
  EXPECT_FALSE(style & ES_WANTRETURN);
  EXPECT_TRUE(GetWindowLongPtrW(edit_, GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(Stored(u"class"), u"<none>");
  EXPECT_TRUE(changes_.empty()) << "taking properties over announces nothing";

  // Any text can be stored, so setting "maybe" succeeds; its meaning is decided when the
  // properties are applied, where it counts as neither true nor false.
  ASSERT_EQ(properties_->SetPropertyValue(u"multi-line", u"maybe"), S_OK);
  ASSERT_EQ(properties_->ApplyProperties(), S_OK);
  EXPECT_FALSE(GetWindowLongPtrW(edit_, GWL_STYLE) & ES_MULTILINE) << "not a flag: the default";
}

TEST_F(EditWidgetTest, EnterAnnouncesTheTextEscapeCancelsAndTypingStoresSilently) {
  // Changing the control's text directly leaves the stored property alone until a key message
  // makes the widget look at it.
  SetWindowTextW(edit_, u"typed");
  Press('K');
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(Stored(u"text"), u"typed");
  SetWindowTextW(edit_, u"entered");
  Press(VK_RETURN);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0][u"event"], u"ok");
  EXPECT_EQ(changes_[0][u"key"], u"text");
  EXPECT_EQ(changes_[0][u"value"], u"entered");
  // The old value is the stored text and the new one comes from the control: "typed" was stored by
  // the earlier key press, "entered" is what the control holds now.
  EXPECT_EQ(changes_[0][u"old-value"], u"typed");
  EXPECT_EQ(Stored(u"text"), u"typed") << "Enter does not store";
  Press(VK_ESCAPE);
  ASSERT_EQ(changes_.size(), 2u);
  EXPECT_EQ(changes_[1][u"event"], u"cancel");
  EXPECT_EQ(changes_[1].count(u"key"), 0u);
}

TEST_F(EditWidgetTest, TheFirstClickOnlyFocusesAndSelectsEverything) {
  SetWindowTextW(edit_, u"some text");
  ::SetFocus(parent_);
  // Focus was just put on the frame, so this click is the one that brings it to the control.
  SendMessageW(edit_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(edit_, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(GetFocus(), edit_);
  // The start values differ from the expected ones, so the checks pass only if EM_GETSEL fills
  // both in. "some text" has 9 characters, so 0 to 9 covers everything.
  DWORD start = 1, end = 0;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 9u);
}

}  // namespace
