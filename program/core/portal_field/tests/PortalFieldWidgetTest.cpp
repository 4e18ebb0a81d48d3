/*
 * Checks the field's widget and its plug-in from outside, through events, stored properties and
 * the plug-in's Run. A test prepares the FieldModel, fires an event with tab::FireNow and then
 * reads the width, the layout or the answers to "GetText" and "IsPopupVisible". Changes that
 * arrive through posted messages need those messages pumped first, and changes that wait on time
 * need the virtual clock moved before the pumping.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PortalFieldPlugin.h"
#include "PortalFieldTestSupport.h"
#include "PortalFieldWidget.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using portal_field::PortalFieldWidgetCreator;

// Holds the widget beside the model, so that each test can store its properties first and create
// the widget afterwards.
class PortalFieldWidgetTest : public ::testing::Test {
 protected:
  ~PortalFieldWidgetTest() override { made_.Reset(); }
  ComPtr<PortalFieldWidgetCreator> Make() {
    // Lets go of the previous widget before the next one is created, so that two do not answer the
    // same events. A test must also drop its own pointer, as the loop over the stored widths does
    // at the end of each turn.
    made_.Reset();
    made_ = PortalFieldWidgetCreator::Create();
    return made_;
  }
  // Indexing the map adds an empty entry when none is stored; the widget treats an empty current
  // width as not stored.
  std::u16string& Stored() { return fields.model.properties.values[u"client.PortalFieldWidget-CurrentWidth"]; }
  // The widget announces its changes by posted events: they are taken before looking.
  void Fire(LPCWSTR name, tab::TextPairs pairs) {
    tab::FireNow(name, tab::MakeParameters(pairs).Get());
    tw::testing::PumpMessages();
  }
  // The width of the layout element the widget builds.
  int LayoutWidth(PortalFieldWidgetCreator* widget) {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(widget->GetElement(document.Put()), S_OK);
    ComPtr<YzIXmlElement> layout;
    EXPECT_EQ(document->FindElementById(u"PortalFieldWidget-layout", layout.Put()), S_OK);
    SIZE size{};
    layout->GetSizeByName(u"size", &size, 0, 0);
    return size.cx;
  }

  portal_field_testing::FieldModel fields;
  ComPtr<PortalFieldWidgetCreator> made_;
};

// The current width wins over the older "Width" value and is held between 120 and 300: 50 becomes
// 120 and 400 becomes 300. An empty current width falls back to "Width", and text that is no
// number ends at 120. With no usable value the width is 145, which is also the outcome for a
// "Width" of 175.
TEST_F(PortalFieldWidgetTest, TheStoredWidthsAreTakenWithinTheLimits) {
  const struct {
    const char16_t* current;  // null: not stored
    const char16_t* width;
    int expected;
  } cases[] = {
      {nullptr, nullptr, 145}, {nullptr, u"175", 145}, {nullptr, u"200", 200}, {u"50", u"200", 120},
      {u"400", nullptr, 300},  {u"", u"210", 210},     {u"abc", nullptr, 120},
  };
  for (const auto& c : cases) {
    auto& values = fields.model.properties.values;
    // Each case starts without both values, since the widget created in the case before has stored
    // its own width.
    values.erase(u"client.PortalFieldWidget-CurrentWidth");
    values.erase(u"client.PortalFieldWidget-Width");
    if (c.current) values[u"client.PortalFieldWidget-CurrentWidth"] = c.current;
    if (c.width) values[u"client.PortalFieldWidget-Width"] = c.width;
    auto widget = Make();
    EXPECT_EQ(widget->Width(), c.expected) << (c.current ? tw::Utf16ToUtf8(c.current) : "-");
    // The width taken is written back at once, so a value out of range is corrected in the store
    // too.
    EXPECT_EQ(Stored(), tw::WideFormat(u"%d", c.expected));
  }
}

TEST_F(PortalFieldWidgetTest, DraggingTheLeftEdgeChangesTheWidthWithinTheLimits) {
  auto widget = Make();
  // Nothing is stored, so the drag starts from 145. Moving from 500 to 470 widens the field by 30
  // to 175; at 600 it would be 145 - 100 = 45, which is raised to 120.
  Fire(u"PortalFieldTextBox.OnResizeStart", {{u"mouse_x", u"500"}});
  Fire(u"PortalFieldTextBox.OnResizing", {{u"mouse_x", u"470"}});
  EXPECT_EQ(widget->Width(), 175);
  Fire(u"PortalFieldTextBox.OnResizing", {{u"mouse_x", u"600"}});
  EXPECT_EQ(widget->Width(), 120);
  EXPECT_EQ(Stored(), u"120");
}

TEST_F(PortalFieldWidgetTest, TheExtensionBarsWidthComesOffTheLayoutAndRepeatsReannounceTheWidth) {
  fields.model.properties.values[u"client.PortalFieldWidget-CurrentWidth"] = u"200";
  auto widget = Make();
  // Takes the messages left from creating the widget before recording starts, so that they do not
  // add to the counts below.
  tw::testing::PumpMessages();
  std::vector<std::map<std::u16string, std::u16string>> updates, sizes;
  fields.model.Record(u"XmlWidget.UpdateNow", &updates);
  fields.model.Record(u"PortalFieldWidget.OnSize", &sizes);
  Fire(u"ChromiumExtensionBarWidget.NotifyBarWidth", {{u"width", u"40"}});
  // The layout gives up the bar's share, 200 - 40 = 160, while the width announced in OnSize stays
  // 200.
  EXPECT_EQ(LayoutWidth(widget.Get()), 160);
  EXPECT_EQ(updates.size(), 2u) << "the new share, then the width again";
  // The same bar width again changes no share, so only the width is announced: one more update,
  // not two.
  Fire(u"ChromiumExtensionBarWidget.NotifyBarWidth", {{u"width", u"40"}});
  EXPECT_EQ(updates.size(), 3u);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes.back().at(u"width"), u"200");
}

class PortalFieldPluginTest : public ::testing::Test {
 protected:
  ~PortalFieldPluginTest() override { plugin.Reset(); }
  // Runs one command on the plug-in and picks one text from its answer. A failed Run gives
  // "(failed)", which keeps it apart from an empty text; a key the answer lacks also reads as
  // empty.
  std::u16string Ask(LPCWSTR command, LPCWSTR key) {
    UnknownPtr result;
    auto arguments = tab::MakeParameters({{u"event", command}});
    if (FAILED(plugin->Run(arguments.Get(), result.Put()))) return u"(failed)";
    return portal_field_testing::TextsOf(result.As<YzIStringDictionary>().Get())[key];
  }
  portal_field_testing::FieldModel fields;
  ComPtr<portal_field::PortalFieldPlugin> plugin = portal_field::PortalFieldPlugin::Make();
};

TEST_F(PortalFieldPluginTest, TheFieldOpensOnShowAndAnswersItsTextAndVisibility) {
  EXPECT_EQ(Ask(u"GetText", u"text"), u"");
  EXPECT_EQ(Ask(u"IsPopupVisible", u"visible"), u"false");
  EXPECT_EQ(Ask(u"Other", u"text"), u"(failed)");
  // A drop opens the field by itself, with the dragged text in it and no Show event before.
  tab::FireNow(u"PortalField.Drop", tab::MakeParameters({{u"drag-text", u"dropped words"}}).Get());
  EXPECT_EQ(Ask(u"IsPopupVisible", u"visible"), u"true");
  EXPECT_EQ(Ask(u"GetText", u"text"), u"dropped words");
  tab::FireNow(u"PortalField.Hide", tab::MakeParameters({}).Get());
  tab::FireNow(u"PortalField.Show", tab::MakeParameters({}).Get());
  EXPECT_EQ(Ask(u"GetText", u"text"), u"dropped words") << "without an action the field keeps its text";
  // Hidden first, so that the next Show is a fresh opening and its "clear" action is what empties
  // the text.
  plugin->Field()->Hide();
  tab::FireNow(u"PortalField.Show", tab::MakeParameters({{u"action", u"clear"}}).Get());
  EXPECT_EQ(Ask(u"GetText", u"text"), u"");
  // The field must close when the client starts to close, not only on its own Hide event.
  tab::FireNow(u"Client.Closing", tab::MakeParameters({{u"timing", u"before"}}).Get());
  EXPECT_EQ(Ask(u"IsPopupVisible", u"visible"), u"false");
}

TEST_F(PortalFieldPluginTest, TheAddressButtonOpensTheFieldOnTheCurrentAddressForEditing) {
  tab::FireNow(u"PortalField.Show", tab::MakeParameters({{u"origin", u"AddressButtonWidget"}}).Get());
  EXPECT_EQ(Ask(u"IsPopupVisible", u"visible"), u"false") << "no tab: nothing opens";
  fields.model.Open(u"https://page.test/", {{u"new", u"true"}, {u"activate", u"true"}});
  tab::FireNow(u"PortalField.Show", tab::MakeParameters({{u"origin", u"AddressButtonWidget"}}).Get());
  // Mode 1 is the editing of the current address; hiding the field sets the mode back to 0, so the
  // next opening does not inherit it.
  EXPECT_EQ(plugin->Field()->mode, 1);
  EXPECT_EQ(Ask(u"GetText", u"text"), u"https://page.test/");
  plugin->Field()->Hide();
  EXPECT_EQ(plugin->Field()->mode, 0);
}

}  // namespace

namespace {

// The clock comes first: the task service the field's tasks wait in takes it up when it starts.
class PortalFieldPluginPagesTest : public ::testing::Test {
 protected:
  ~PortalFieldPluginPagesTest() override { plugin.Reset(); }
  std::u16string Ask(LPCWSTR command, LPCWSTR key) {
    UnknownPtr result;
    if (FAILED(plugin->Run(tab::MakeParameters({{u"event", command}}).Get(), result.Put()))) return u"(failed)";
    return portal_field_testing::TextsOf(result.As<YzIStringDictionary>().Get())[key];
  }
  tw::testing::VirtualClock clock;
  portal_field_testing::FieldModel fields;
  ComPtr<portal_field::PortalFieldPlugin> plugin = portal_field::PortalFieldPlugin::Make();
};

// The mode is set to 2 at once, but the field itself waits in a timed task that looks at the
// page's "mainframe-loaded" property and opens only when it is "true".
TEST_F(PortalFieldPluginPagesTest, FromTheSiteUpdatesHelperTheFieldOpensInlineOnceThePageHasLoaded) {
  auto tab = fields.model.Open(u"https://page.test/", {{u"new", u"true"}, {u"activate", u"true"}});
  // The newest page engine belongs to the tab just opened; the check for an empty list keeps
  // back() from being called on it.
  auto* browser = fields.model.trident->created.empty() ? nullptr : fields.model.trident->created.back();
  ASSERT_TRUE(browser);
  browser->properties[u"mainframe-loaded"] = u"false";
  tab::FireNow(u"PortalField.Show", tab::MakeParameters({{u"origin", u"NewsScoutHelper"}}).Get());
  EXPECT_EQ(plugin->Field()->mode, 2);
  // Gives the task time to look while the page is still loading; it must keep waiting, neither
  // opening the field nor giving up.
  clock.Advance(500);
  tw::testing::PumpMessages();
  EXPECT_EQ(Ask(u"IsPopupVisible", u"visible"), u"false") << "the page is still loading";
  browser->properties[u"mainframe-loaded"] = u"true";
  clock.Advance(250);
  // The opening comes through the message queue, so moving the clock is not enough and the
  // messages are pumped until the field shows.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return Ask(u"IsPopupVisible", u"visible") == u"true"; }));
  EXPECT_EQ(plugin->Field()->mode, 2);
  plugin->Field()->Hide();
  // The page still counts as loaded, so a task left running would open the field again within this
  // time.
  clock.Advance(1000);
  tw::testing::PumpMessages();
  EXPECT_EQ(Ask(u"IsPopupVisible", u"visible"), u"false") << "the task ended with the opening";
}

// The favicons asked for: every link made, and no favicon file yet for any address.
class RecordingFavicons final : public tw::ComObject<RecordingFavicons, core_library::testing::NullFaviconManager> {
 public:
  STDMETHODIMP CreateLink(LPCWSTR uri, LPCWSTR) override {
    links.push_back(uri);
    return S_OK;
  }
  // S_FALSE with no path says that there is no favicon file yet, which leads the plug-in to ask
  // for a link.
  STDMETHODIMP GetPageFaviconPath(LPCWSTR, YzIString**) override { return S_FALSE; }
  std::vector<std::u16string> links;
};

// Three engines cover the three outcomes: {A} has its icon file in the skin and is left out, {B}
// names a web address that is used as it stands, and {C} names a file the skin lacks, so its
// favicon address is made from its request.
TEST_F(PortalFieldPluginPagesTest, AfterStartUpTheFaviconsOfEnginesWithoutASkinIconAreAskedFor) {
  const std::filesystem::path skins = std::filesystem::path(fields.root.path()) / "skins";
  std::filesystem::create_directories(skins / "widget" / "module" / "SearchEngine");
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // plug-in looks for it.
  std::ofstream(skins / "widget" / "module" / "SearchEngine" / "own.png") << "png";
  fields.model.directories.paths[u"rc.skins.default"] = tw::Utf8ToUtf16(skins.string());
  auto favicons = RecordingFavicons::Make();
  fields.model.plugins.Add("FaviconManagerV3", static_cast<YzIFaviconManagerV3*>(favicons.Get()));
  fields.search->engines = {
      {u"{A}", {{u"Icon", u"own.png"}, {u"Request", u"https://a.test/?q={searchTerms}"}}},
      {u"{B}", {{u"Icon", u"http://icons.test/b.ico"}}},
      {u"{C}", {{u"Icon", u"missing.png"}, {u"Request", u"https://c.test:8443/find?q="}}},
  };
  tab::FireNow(u"Client.Initialized", tab::MakeParameters({}).Get());
  clock.Advance(250);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !favicons->links.empty(); }));
  // Compares the whole list, so an extra link for {A}, a repeated link or another order fails too.
  EXPECT_EQ(favicons->links, (std::vector<std::u16string>{u"http://icons.test/b.ico", u"https://c.test/favicon.ico"}));
  // The model outlives this test body, so the recorder is taken off before the local pointer to it
  // goes.
  fields.model.plugins.Remove("FaviconManagerV3");
}

TEST(PortalFieldFavicons, AnEnginesFaviconComesFromTheSchemeAndHostOfItsRequest) {
  const struct {
    const char16_t* request;
    const char16_t* favicon;
  } cases[] = {
      {u"https://find.test:8443/search?q={searchTerms}", u"https://find.test/favicon.ico"},
      {u"http://find.test/", u"http://find.test/favicon.ico"},
      {u"no address", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(portal_field::FaviconUrlFromRequest(c.request), c.favicon) << tw::Utf16ToUtf8(c.request);
}

}  // namespace
