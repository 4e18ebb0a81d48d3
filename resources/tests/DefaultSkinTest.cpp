// The default skin as a fresh profile gets it: the build's "base.yz" expanded by the core's
// DirectoryBuilder, as the client's profile expansion does, then read through the services the
// main window's set-up reads it with.
#include <chrono>
#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "StyleSheet.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIIniProfile.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/crypt.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }
std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }
std::string Text(YzIString* string) { return Narrow(GetStdStringFromInterface(string, u"")); }

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Texts(YzIStringArray* array) {
  std::vector<std::string> out;
  UINT count = 0;
  if (array) array->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr item;
    array->GetAt(i, item.Put());
    out.push_back(Text(item.Get()));
  }
  return out;
}

template <class Interface>
ComPtr<Interface> Service(const char* name) {
  return ServiceByName<Interface>(name);
}

template <class Interface>
ComPtr<Interface> Plugin(const char* name) {
  return PluginByName<Interface>(name);
}

std::string OwnText(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnTextByName(name, &text, u"")) || !text) return {};
  return Narrow(text);
}

ComPtr<YzIXmlElement> Root(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (document) document->GetRoot(root.Put());
  return root;
}

std::vector<ComPtr<YzIXmlElement>> Children(YzIXmlElement* element) {
  std::vector<ComPtr<YzIXmlElement>> out;
  INT count = 0;
  if (element) element->GetChildCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    if (SUCCEEDED(element->GetChild(UINT(i), child.Put())) && child) out.push_back(child);
  }
  return out;
}

void Walk(YzIXmlElement* element, const std::function<void(YzIXmlElement*)>& visit) {
  if (!element) return;
  visit(element);
  for (const auto& child : Children(element)) Walk(child.Get(), visit);
}

// The attributes an element holds itself, by name.
std::map<std::string, std::string> OwnAttributes(YzIXmlElement* element) {
  ComPtr<YzIStringArray> names, values;
  element->GetAttributesByName(names.Put(), values.Put());
  const std::vector<std::string> keys = Texts(names.Get()), texts = Texts(values.Get());
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < keys.size() && i < texts.size(); ++i) out[keys[i]] = texts[i];
  return out;
}

// The skin addresses of finished texts; a value that is still a template (it holds "{$") or
// that asks for a picture made at run time ("?") names no file of its own.
bool IsPlainSkinAddress(const std::string& value) {
  return value.rfind("skin://", 0) == 0 && value.find("{$") == std::string::npos &&
         value.find('?') == std::string::npos;
}

// The 1-based line of the offset in the text.
int LineAt(const std::string& text, std::size_t offset) {
  return 1 + int(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

// Empty when the text is well-formed XML, else "file:line: message". The widget documents'
// own parser keeps what it read before a syntax error and reports success, so the check that
// a definition was written whole is made here, with the parser the documents use.
std::string XmlSyntaxError(const std::string& file, std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  rapidxml::xml_document<char> document;
  try {
    // Stricter than the documents' own reading: a closing tag must name the element it ends.
    document.parse<rapidxml::parse_validate_closing_tags>(buffer.data());
  } catch (const rapidxml::parse_error& error) {
    const std::size_t offset = std::size_t(error.where<char>() - buffer.data());
    return file + ":" + std::to_string(LineAt(text, offset)) + ": " + error.what();
  }
  return {};
}

// The folders and files of an installation and a profile, under the keys the host enters.
class DefaultSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root = temp_.path();
    profile_ = root / "profile";
    setting_ = profile_ / "setting";
    fs::create_directories(setting_);
    directories_ = Service<YzIDirectoryService>("DirectoryService");
    ASSERT_TRUE(directories_);
    auto folder = [](const fs::path& path) { return Wide(path.string() + "/"); };
    const std::vector<std::pair<const char16_t*, std::u16string>> keys = {
        {u"client.modules", Wide(std::string(SKIN_MODULE_DIR) + "/")},
        {u"user.setting", folder(setting_)},
        {u"user.temp", folder(profile_ / "temp")},
        {u"user.setting.skin", folder(setting_ / "skin")},
        {u"rc.skins", folder(setting_ / "skins")},
        {u"rc.skins.default", folder(setting_ / "skins" / "default")},
        {u"client.chrome", folder(setting_ / "chrome")},
        {u"file.default.setting.ini", Wide((setting_ / "client" / "default_setting.ini").string())},
    };
    for (const auto& [key, path] : keys) ASSERT_EQ(directories_->SetPath(key, path.c_str()), S_OK);

    auto builder = Plugin<YzIDirectoryBuilder>("DirectoryBuilder");
    ASSERT_TRUE(builder);
    ASSERT_EQ(builder->BuildProfile(u"base"), S_OK);
    resources_ = Service<YzIGraphicResourceService>("GraphicResourceService");
    xml_ = Service<YzIXmlService>("XmlService");
    ASSERT_TRUE(resources_ && xml_);
  }

  // The file an address resolves to; empty when it does not resolve to an existing file.
  std::string Resolve(const std::string& address) {
    StringPtr path;
    if (FAILED(resources_->GetResourcePath(Wide(address).c_str(), path.Put(), 0))) return {};
    const std::string file = Text(path.Get());
    return fs::is_regular_file(file) ? file : std::string();
  }

  // The skin file of an address, read whole.
  std::string ReadResource(const std::string& address) {
    const std::string file = Resolve(address);
    EXPECT_FALSE(file.empty()) << address << " does not resolve";
    return file.empty() ? std::string() : Contents(file);
  }

  // The file in the sources that the profile's file came from, for the messages.
  std::string SourceOf(const std::string& file) {
    const std::string relative = fs::relative(file, setting_).generic_string();
    return "resources/base/default/" + relative;
  }

  // The definition or menu document of an address, checked to be written whole first.
  ComPtr<YzIXmlDocument> ParsedXml(const std::string& address) {
    const std::string text = ReadResource(address);
    const std::string error = XmlSyntaxError(SourceOf(Resolve(address)), text);
    EXPECT_EQ(error, "") << "a definition that does not parse";
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(xml_->CreateDocument(Wide(text).c_str(), document.Put()), S_OK) << address;
    return document;
  }

  tw::testing::ScriptedBoxes boxes_;  // the build's Core.yx is not beside the test program
  tw::testing::ScopedTempDir temp_;
  fs::path profile_, setting_;
  ComPtr<YzIDirectoryService> directories_;
  ComPtr<YzIGraphicResourceService> resources_;
  ComPtr<YzIXmlService> xml_;
};

const char* const kDefinitions[] = {"skin://widget/common/widgets.xml", "skin://widget/common/client.xml"};
const char* const kMenus[] = {"menu://TestMenu.xml", "menu://Panel/PanelViewMenu.xml",
                              "menu://toolbar/MenuBar/MenuBarViewMenu.xml", "menu://TitleMenu.xml",
                              "menu://PageMenu.xml"};
const char* const kStyleSheets[] = {"widget/common/styles.json", "widget/common/styles_1041.json"};

TEST_F(DefaultSkinTest, AFreshProfileHoldsEveryFileTheMainWindowAndItsDialogsAskFor) {
  std::vector<std::string> addresses = {
      "skin://widget/common/WindowShadow.png",     "skin://widget/common/SelectActive.png",
      "skin://widget/common/checkbox.png",         "skin://widget/common/checkboxChecked.png",
      "skin://widget/common/CheckMark.png",        "skin://widget/common/CheckMarkOverlay.png",
      "skin://widget/common/RadioMark.png",        "skin://widget/module/Gesture/Background.png",
  };
  // The pictures the gesture code names by action, and the faint forms of the history steps.
  for (const char* action : {"GoBack", "GoForward", "Refresh", "RefreshAll", "Close", "CloseAll",
                             "PopRecentlyHistory", "GoBackHalfway", "GoForwardHalfway"})
    addresses.push_back(std::string("skin://widget/module/Gesture/") + action + ".png");
  // The bookmark and account dialogs' pictures: the folders by their lower-case colour names, as
  // the folders carry them (the skin spells them "FolderGray.png"), and the label colours' two forms.
  for (const char* picture : {"common/Folder.png", "common/ExpandedFolder.png", "common/Foldergray.png",
                              "common/ExpandedFolderblack.png", "dialog/AddBookmark/AddFolder.png",
                              "dialog/AddBookmark/close.png", "dialog/AddBookmark/open.png",
                              "dialog/AddBookmark/Favorite.png", "module/LabelBookmark/Leftlabel_Red.png",
                              "module/LabelBookmark/Leftlabel_Pink.png", "Panel/Bookmark/FaviconLabel_01Red.png",
                              "Panel/Bookmark/FaviconLabel_20Pink.png", "daialog/OmbrixPassNewAccount.png"})
    addresses.push_back(std::string("skin://widget/") + picture);
  addresses.insert(addresses.end(), std::begin(kDefinitions), std::end(kDefinitions));
  addresses.insert(addresses.end(), std::begin(kMenus), std::end(kMenus));
  for (const char* sheet : kStyleSheets) addresses.push_back(std::string("skin://") + sheet);
  for (const std::string& address : addresses) EXPECT_NE(Resolve(address), "") << address;

  // The shadow is cut into corners of 25 pixels and edges between them.
  const std::string shadow = Contents(Resolve("skin://widget/common/WindowShadow.png"));
  ASSERT_GE(shadow.size(), 24u);
  auto bigEndian = [&](std::size_t at) {
    return (unsigned(uint8_t(shadow[at])) << 24) | (unsigned(uint8_t(shadow[at + 1])) << 16) |
           (unsigned(uint8_t(shadow[at + 2])) << 8) | unsigned(uint8_t(shadow[at + 3]));
  };
  EXPECT_GT(bigEndian(16), 50u);
  EXPECT_GT(bigEndian(20), 50u);

  // The placement the main window falls back to, from the defaults layer.
  auto ini = Plugin<YzIIniProfile>("IniProfile");
  auto properties = Service<YzIPropertyService>("PropertyService");
  ASSERT_TRUE(ini && properties);
  StringPtr path;
  ASSERT_EQ(directories_->GetPath(u"file.default.setting.ini", path.Put()), S_OK);
  ASSERT_EQ(ini->LoadDefaults(u"client", Wide(Text(path.Get())).c_str()), S_OK);
  for (const char16_t* key : {u"client.Window-Left", u"client.Window-Top", u"client.Window-Width",
                              u"client.Window-Height", u"client.Window-InitMinWidth",
                              u"client.Window-InitMinHeight", u"client.Window-ShowCmd"}) {
    StringPtr value;
    ASSERT_EQ(properties->GetValue2(key, value.Put()), S_OK) << Narrow(key);
    EXPECT_GT(std::atoi(Text(value.Get()).c_str()), 0) << Narrow(key);
  }

  // The terms page opens its documents beside the program folder, and in "ja" for Japanese.
  for (const char* document : {"eula.html", "privacypolicy.html", "ja/eula.html", "ja/privacypolicy.html"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(SKIN_DOCUMENT_DIR) / document)) << document;
}

TEST_F(DefaultSkinTest, DefinitionsAndMenusParseAndNameOnlyPicturesThatExist) {
  std::map<std::string, ComPtr<YzIXmlDocument>> documents;
  for (const char* address : kDefinitions) documents[address] = ParsedXml(address);
  for (const char* address : kMenus) documents[address] = ParsedXml(address);

  for (const auto& [address, document] : documents) {
    ComPtr<YzIXmlElement> root = Root(document.Get());
    ASSERT_TRUE(root) << address;
    EXPECT_FALSE(Children(root.Get()).empty()) << address << " is empty";
    Walk(root.Get(), [&](YzIXmlElement* element) {
      for (const auto& [name, value] : OwnAttributes(element)) {
        if (IsPlainSkinAddress(value)) {
          EXPECT_NE(Resolve(value), "") << address << ": " << name << "=\"" << value << "\" does not resolve";
        }
      }
    });
  }

  // Every definition is stored under its factory id.
  for (const char* address : kDefinitions) {
    for (const auto& definition : Children(Root(documents[address].Get()).Get())) {
      EXPECT_EQ(OwnText(definition.Get(), u"@tagname"), "XmlWidget") << address;
      EXPECT_NE(OwnText(definition.Get(), u"factory-id"), "") << address;
    }
  }
}

// The widget manager is where the main window's set-up hands both definition files and both
// style sheets; every definition must come back under its factory id.
TEST_F(DefaultSkinTest, TheWidgetManagerTakesEveryDefinitionAndBothStyleSheets) {
  auto manager = Plugin<YzIXmlWidgetManager>("XmlWidgetManager");
  ASSERT_TRUE(manager);
  std::vector<std::string> factoryIds;
  for (const char* address : kDefinitions) {
    ComPtr<YzIXmlDocument> document = ParsedXml(address);
    ASSERT_TRUE(document) << address;
    EXPECT_EQ(manager->AddDefinitions(Wide(address).c_str(), document.Get()), S_OK) << address;
    for (const auto& definition : Children(Root(document.Get()).Get()))
      factoryIds.push_back(OwnText(definition.Get(), u"factory-id"));
  }
  ASSERT_FALSE(factoryIds.empty());
  for (const std::string& id : factoryIds) {
    ComPtr<YzIXmlDocument> definition;
    EXPECT_EQ(manager->GetDefinition(Wide(id).c_str(), definition.Put()), S_OK) << id;
    EXPECT_TRUE(definition) << id;
  }

  for (const char* sheet : kStyleSheets) {
    const std::size_t before = boxes_.shown().size();
    EXPECT_EQ(manager->LoadStyles(Wide(sheet).c_str(), Wide(ReadResource(std::string("skin://") + sheet)).c_str()), S_OK)
        << sheet;
    const auto shown = boxes_.shown();
    for (std::size_t i = before; i < shown.size(); ++i)
      ADD_FAILURE() << sheet << ": " << Narrow(shown[i].caption) << "\n" << Narrow(shown[i].text);
  }
  ComPtr<YzIStringDictionary> window;
  EXPECT_EQ(manager->GetStyle(u".Window", window.Put()), S_OK);
  EXPECT_TRUE(window);
}

// The main window's layout, as the widget window builds it: client.xml's first definition.
class MainWindowLayoutTest : public DefaultSkinTest {
 protected:
  void SetUp() override {
    DefaultSkinTest::SetUp();
    if (HasFatalFailure()) return;
    client_ = ParsedXml("skin://widget/common/client.xml");
    widgets_ = ParsedXml("skin://widget/common/widgets.xml");
    ASSERT_TRUE(client_ && widgets_);
    const auto definitions = Children(Root(client_.Get()).Get());
    ASSERT_FALSE(definitions.empty());
    main_ = definitions.front();
  }

  ComPtr<YzIXmlElement> Find(YzIXmlDocument* document, const char16_t* id) {
    ComPtr<YzIXmlElement> element;
    document->FindElementById(id, element.Put());
    return element;
  }

  ComPtr<YzIXmlDocument> client_, widgets_;
  ComPtr<YzIXmlElement> main_;
};

TEST_F(MainWindowLayoutTest, TheFirstDefinitionIsAFramelessMainWindowWithTheElementsTheBrowserLooksUp) {
  EXPECT_EQ(OwnText(main_.Get(), u"factory-id"), "ClientWidget");
  bool mainWindow = false;
  main_->GetOwnBoolByName(u"mainwindow", &mainWindow, false);
  EXPECT_TRUE(mainWindow);
  SIZE minimum{};
  main_->GetOwnSizeByName(u"min-size", &minimum, 0, 0);
  EXPECT_GT(minimum.cx, 0);
  EXPECT_GT(minimum.cy, 0);
  // The layout gives the root the window's client area only when it takes the space both ways.
  SIZE weight{};
  main_->GetOwnSizeByName(u"weight", &weight, 0, 0);
  EXPECT_GT(weight.cx, 0);
  EXPECT_GT(weight.cy, 0);

  for (const char16_t* id :
       {u"RebarBoxTop", u"OpaqueBox", u"TitleIcon-img", u"ClassicRebarBox", u"TabToolBarTop",
        u"BrowserAreaWidget", u"MenuBarWidget", u"BookmarkBarWidget", u"CabinetBarWidget",
        u"ChromiumExtensionBarWidget", u"RebarBorder", u"RebarBorderLight", u"PanelWidget",
        u"PanelSplitter", u"ViewBox1", u"SideBarWidget", u"DockVBox", u"StatusBarLine", u"Mainbar",
        u"TitleMenuWidget", u"SysMaxButton", u"SysMinButton", u"SysCloseButton"})
    EXPECT_TRUE(Find(client_.Get(), id)) << Narrow(id) << " is missing from client.xml";
  auto indicator = Find(widgets_.Get(), u"NotificationIndicator-box");
  EXPECT_TRUE(indicator);
  EXPECT_TRUE(Find(widgets_.Get(), u"NotificationIndicator-image"));
  std::set<std::string> factories;
  for (const auto& definition : Children(Root(widgets_.Get()).Get()))
    factories.insert(OwnText(definition.Get(), u"factory-id"));
  EXPECT_TRUE(factories.count("NotificationIndicator"));

  // The caption widgets start in the active look; their looks are styles of the same name.
  const std::vector<std::pair<const char16_t*, std::string>> looks = {
      {u"TitleMenuWidget", "TitleMenuWidget"}, {u"SysMaxButton", "SysMaxButton"},
      {u"SysMinButton", "SysMinButton"}, {u"SysCloseButton", "SysCloseButton"}};
  for (const auto& [id, look] : looks) EXPECT_EQ(OwnText(Find(client_.Get(), id).Get(), u"aclass"), look);
  EXPECT_NE(OwnText(Find(client_.Get(), u"Mainbar").Get(), u"src-id"), "");
}

TEST_F(MainWindowLayoutTest, TheCaptionBordersAndButtonsAnswerTheSystemsHitTest) {
  std::set<std::string> kinds;
  Walk(main_.Get(), [&](YzIXmlElement* element) {
    const std::string kind = OwnText(element, u"nctype");
    if (!kind.empty()) kinds.insert(kind);
  });
  for (const char* kind : {"caption", "sysmenu", "client", "top", "topleft", "topright", "left", "right",
                           "bottom", "bottomleft", "bottomright", "min", "max", "close"})
    EXPECT_TRUE(kinds.count(kind)) << "no element answers \"" << kind << "\"";

  const std::vector<std::pair<const char16_t*, std::string>> buttons = {
      {u"Mainbar", "caption"}, {u"SysMinButton", "min"}, {u"SysMaxButton", "max"}, {u"SysCloseButton", "close"}};
  for (const auto& [id, kind] : buttons) EXPECT_EQ(OwnText(Find(client_.Get(), id).Get(), u"nctype"), kind);
  bool titleIcon = false;
  Find(client_.Get(), u"TitleIcon-img")->GetOwnBoolByName(u"title-icon", &titleIcon, false);
  EXPECT_TRUE(titleIcon);
}

TEST_F(MainWindowLayoutTest, TheMenusHoldTheElementsTheirFillersReplace) {
  for (const char* address : {"menu://toolbar/MenuBar/MenuBarViewMenu.xml", "menu://TitleMenu.xml"})
    EXPECT_TRUE(Find(ParsedXml(address).Get(), u"Toolbar")) << address;
  auto title = ParsedXml("menu://TitleMenu.xml");
  for (const char16_t* id : {u"title-menu-sync", u"title-menu-favorite", u"bookmark-add", u"ombrixpass-sync-start",
                             u"data-import", u"data-recovery", u"customize", u"command-pass-menu"})
    EXPECT_TRUE(Find(title.Get(), id)) << Narrow(id);
  auto page = ParsedXml("menu://PageMenu.xml");
  for (const char16_t* id : {u"font-size", u"zoom-ratio", u"encode"}) {
    auto folder = Find(page.Get(), id);
    ASSERT_TRUE(folder) << Narrow(id);
    for (const auto& item : Children(folder.Get()))
      if (OwnText(item.Get(), u"name") != "-") {
        EXPECT_NE(OwnText(item.Get(), u"value"), "") << Narrow(id);
      }
  }
}

TEST_F(DefaultSkinTest, StyleSheetsLoadAndGiveTheStylesTheCaptionAndTheDialogsRead) {
  for (const char* sheet : kStyleSheets) {
    const std::string address = std::string("skin://") + sheet;
    const std::string file = Resolve(address);
    ASSERT_NE(file, "") << address;
    const std::string text = Contents(file);
    const std::size_t before = boxes_.shown().size();
    const HRESULT loaded = LoadStyleSheet(xml_.Get(), Wide(SourceOf(file)).c_str(), Wide(text).c_str());
    const auto shown = boxes_.shown();
    for (std::size_t i = before; i < shown.size(); ++i)
      ADD_FAILURE() << Narrow(shown[i].caption) << "\n" << Narrow(shown[i].text);
    if (loaded != S_OK) {
      ADD_FAILURE() << sheet << " did not load";
      continue;
    }

    // Every picture a style names is there.
    boost::property_tree::ptree styles;
    std::istringstream input(text);
    boost::property_tree::read_json(input, styles);
    for (const auto& [selector, properties] : styles)
      for (const auto& [name, value] : properties)
        if (IsPlainSkinAddress(value.data())) {
          EXPECT_NE(Resolve(value.data()), "") << sheet << ": " << selector << " " << name;
        }
  }

  auto property = [&](const char16_t* selector, const char16_t* name) {
    ComPtr<YzIStringDictionary> style;
    if (FAILED(xml_->GetStyle(selector, style.Put())) || !style) return std::string("<no style>");
    StringPtr value;
    if (FAILED(style->GetValue(name, value.Put()))) return std::string("<none>");
    return Text(value.Get());
  };
  auto expectPicture = [&](const char16_t* selector, const char16_t* name) {
    const std::string value = property(selector, name);
    EXPECT_TRUE(IsPlainSkinAddress(value)) << Narrow(selector) << " " << Narrow(name) << " = " << value;
  };
  EXPECT_NE(property(u".Window", u"text-color"), "<none>");
  EXPECT_NE(property(u".Window", u"background-color"), "<none>");
  expectPicture(u".Mainbar", u"src-id@active");
  expectPicture(u".Mainbar", u"src-id@inactive");
  for (const char16_t* look :
       {u".TitleMenuWidget", u".TitleMenuWidgetInactive", u".SysRestoreButton", u".SysRestoreButtonInactive",
        u".SysMaxButton", u".SysMaxButtonInactive", u".SysMinButton", u".SysMinButtonInactive",
        u".SysCloseButton", u".SysCloseButtonInactive"})
    expectPicture(look, u"src-id");
  // The styles whose picture the caption copies from an active or an inactive source.
  for (const char* base : {".BookmarkbarButton-text-ellipsis", ".BookmarkbarFolderButton-text-ellipsis",
                           ".PanelHeadDoking", ".PanelHeadDoking-HLR"}) {
    const bool hovers = std::string(base).find("Bookmarkbar") != std::string::npos;
    for (const char* suffix : {"", "-a", "-ia"}) {
      expectPicture(Wide(std::string(base) + suffix).c_str(), u"src-id");
      if (hovers) expectPicture(Wide(std::string(base) + suffix + ":hover").c_str(), u"src-id");
    }
  }
  expectPicture(u".AboutDialog", u"src-id");
  expectPicture(u".LicenseDialog", u"src-id");
  for (const char16_t* name : {u"active-src-id", u"press-src-id", u"disable-src-id"})
    expectPicture(u".LicenseNextButton", name);
  for (const char16_t* name : {u"active-src-id", u"press-src-id"}) expectPicture(u".LicenseCancelButton", name);
}

// The profile built for a language holds that language's table, and the table has every text of
// the menus: English translates them all, Japanese (the texts' own language) keeps them.
TEST_F(DefaultSkinTest, EveryMenuTextIsInTheTableOfEachLanguage) {
  auto translator = Service<YzITranslatorService>("TranslatorService");
  auto builder = Plugin<YzIDirectoryBuilder>("DirectoryBuilder");
  ASSERT_TRUE(translator && builder);
  for (const char16_t* language : {u"1033", u"1041"}) {
    SCOPED_TRACE(Narrow(language));
    translator->LoadLanguage(language);
    ASSERT_EQ(translator->SetCurrentLanguage(language), S_OK);
    ASSERT_EQ(builder->BuildProfile(u"base"), S_OK);
    ComPtr<YzILanguageTable> table;
    ASSERT_EQ(translator->GetLanguage(language, table.Put()), S_OK);
    ASSERT_EQ(table->Load(Wide((setting_ / "translate" / "base.mp").string()).c_str()), S_OK);
    ASSERT_EQ(translator->SetCurrentLanguage(language), S_OK);  // a fresh cache for the new texts
    for (const char* address : kMenus) {
      ComPtr<YzIXmlDocument> menu = ParsedXml(address);
      Walk(Root(menu.Get()).Get(), [&](YzIXmlElement* element) {
        const std::string name = OwnText(element, u"name");
        // Names in plain ASCII ("100%", "Unicode (UTF-8)") read the same in every language.
        if (name.empty() || name == "-" ||
            std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
          return;
        StringPtr translated;
        EXPECT_EQ(translator->Translate(Wide(name).c_str(), translated.Put()), S_OK) << address << ": " << name;
        if (std::u16string(language) == u"1041") {
          EXPECT_EQ(Text(translated.Get()), name);
        }
      });
    }
  }
}

// A style sheet or a definition with a syntax error fails the test above with its file and line.
TEST_F(DefaultSkinTest, ASyntaxErrorIsReportedWithItsFileAndLine) {
  EXPECT_EQ(XmlSyntaxError("widgets.xml", "<XmlWidgets>\n  <XmlWidget factory-id=\"A\">\n</XmlWidgets>\n"),
            "widgets.xml:3: invalid closing tag name");
  const std::size_t before = boxes_.shown().size();
  EXPECT_EQ(LoadStyleSheet(xml_.Get(), u"styles.json", u"{\n  \".A\": { \"src-id\": \"x\", }\n}\n"), E_INVALIDARG);
  const auto shown = boxes_.shown();
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_EQ(shown.back().caption, u"JSON parse error!");
  EXPECT_NE(shown.back().text.find(u"ID: styles.json\r\nLine: 2\r\n"), std::u16string::npos) << Narrow(shown.back().text);
}

TEST(BaseModule, TheManifestSignsTheArchiveAndARebuildChangesNoByte) {
  tw::testing::ScriptedBoxes boxes;
  const fs::path modules = SKIN_MODULE_DIR;
  const std::string archive = Contents(modules / "base.yz");
  ASSERT_FALSE(archive.empty());
  auto xml = Service<YzIXmlService>("XmlService");
  ASSERT_TRUE(xml);
  ComPtr<YzIXmlDocument> manifest;
  ASSERT_EQ(xml->CreateDocument(Wide(Contents(modules / "base.ym")).c_str(), manifest.Put()), S_OK);
  // The signature covers the language variants too: a profile checks the base module's alone.
  std::string signed_ = archive;
  std::vector<std::string> variants;
  for (const char* variant : {"base_1033.yz", "base_1041.yz"}) {
    variants.push_back((modules / variant).string());
    const std::string bytes = Contents(modules / variant);
    ASSERT_FALSE(bytes.empty()) << variant;
    for (BYTE byte : tw::Sha256(bytes)) signed_ += char(byte);
  }
  std::string hex;
  for (BYTE byte : tw::Sha256(signed_)) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  EXPECT_EQ(OwnText(Root(manifest.Get()).Get(), u"signature"), hex);

  // The build's own steps, run again from the same sources into a folder of the test's.
  tw::testing::ScopedTempDir temp;
  const fs::path pictures = fs::path(temp.path()) / "pictures";
  const fs::path again = fs::path(temp.path()) / "modules";
  const std::string tools = std::string(SKIN_SOURCE_DIR) + "/tools/";
  tw::testing::ChildOptions quiet;
  quiet.readErrors = true;
  // Drawing every picture is seconds of one core's work, many times that on a busy small
  // machine: the bounds only catch a step that hangs.
  constexpr std::chrono::minutes kBuildStepBound{5};
  tw::testing::ChildProcess draw(PYTHON_EXECUTABLE, {tools + "make_pictures.py", pictures.string()}, quiet);
  ASSERT_EQ(draw.Finish(kBuildStepBound), 0) << draw.errors();
  std::vector<std::string> packing = {tools + "pack_module.py"};
  for (const std::string& variant : variants) packing.insert(packing.end(), {"--sign-with", variant});
  packing.insert(packing.end(), {(again / "base.yz").string(), (again / "base.ym").string(),
                                 std::string(SKIN_SOURCE_DIR) + "/base", pictures.string()});
  tw::testing::ChildProcess pack(PYTHON_EXECUTABLE, packing, quiet);
  ASSERT_EQ(pack.Finish(kBuildStepBound), 0) << pack.errors();
  EXPECT_TRUE(Contents(again / "base.yz") == archive) << "the archive differs";
  EXPECT_EQ(Contents(again / "base.ym"), Contents(modules / "base.ym"));
}

}  // namespace
