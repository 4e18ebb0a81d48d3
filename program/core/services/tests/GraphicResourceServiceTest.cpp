/*
 * Resolves resource addresses and caches images through GraphicResourceService, working on real
 * picture files in a temporary folder. The base fixture registers a user skin folder and a base
 * skin folder, and PathOf turns each answer into a string to compare. A derived fixture adds
 * EventService, a listener and a virtual clock, so that GetImage can be seen raising its event and
 * cached entries can age without waiting. The screen DPI is process-wide state that decides which
 * scaled picture is looked up, so the fixtures reset it around each test. Ownership is checked by
 * reference counts: an object on the test's stack counts 1 when nothing else holds it and 2 while
 * the service does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "EventService.h"
#include "GraphicResourceService.h"
#include "GraphicsTestSupport.h"
#include "ServiceTestSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/VirtualClock.h"

namespace {

using ResourceServicePtr = ComPtr<GraphicResourceService>;

std::u16string Text(YzIString* string) { return GetStdStringFromInterface(string, u"<none>"); }

class GraphicResourceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ScreenDpi is a singleton, so an override left by an earlier test would change the scale that
    // this test's lookups aim for.
    ScreenDpi::Instance() = ScreenDpi{};
    service_ = GraphicResourceService::Create();
    user_ = folders_.Add(u"user.setting.skin", "user");
    base_ = folders_.Add(u"rc.skins", "base");
  }
  void TearDown() override { ScreenDpi::Instance() = ScreenDpi{}; }

  // The answer of GetResourcePath, or "<failed 0x...>".
  std::string PathOf(const char16_t* url) {
    StringPtr path;
    HRESULT hr = service_->GetResourcePath(url, path.Put(), 0);
    // Failures of any kind collapse into one marker here, so tests that care about the exact
    // HRESULT call GetResourcePath themselves.
    if (FAILED(hr)) return "<failed>";
    return Narrow(Text(path.Get()));
  }
  std::string User(const std::string& relative) { return folders_.Path("user/" + relative); }
  // The names in a folder: a copy written in part would show here under some other name.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Base(const std::string& relative) { return folders_.Path("base/" + relative); }

  // Members are destroyed in reverse order: the service lets go first, then the folders, which
  // were built on the core, and the core last.
  TestServiceCore core_;
  TestFolders folders_{core_};
  std::u16string user_, base_;
  ResourceServicePtr service_;
};

TEST_F(GraphicResourceServiceTest, ScaledSkinPictureIsWrittenOnceBesideTheUserSkinsDefaultVariant) {
  // The two pictures differ in size, so the size of the copy tells which one it was made from: 4x2
  // at 150 per cent gives 6x3, while the base skin's 8x8 would give 12x12.
  WritePng(User("default/widget/common/a.png"), 4, 2);
  WritePng(Base("default/widget/common/a.png"), 8, 8);
  SetScreenDpiOverride(144);

  // 144 DPI is 144 * 100 / 96 = 150 per cent. The scale is appended to the whole file name,
  // extension included, and a second extension follows.
  const std::string copy = User("default/widget/common/a.png@x150.png");
  EXPECT_EQ(PathOf(u"skin://widget/common/a.png"), copy);
  DibImage scaled;
  ASSERT_EQ(scaled.LoadFileDirect(tw::Utf8ToUtf16(copy).c_str()), S_OK);
  EXPECT_EQ(scaled.width, 6);
  EXPECT_EQ(scaled.height, 3);
  EXPECT_EQ(Names(User("default/widget/common")), (std::vector<std::string>{"a.png", "a.png@x150.png"}));

  // A copy on disk is reused as it is.
  WriteText(copy, "kept");
  // The copy now holds plain text instead of a picture. Getting its path back with the text intact
  // shows that an existing copy is neither decoded nor rewritten.
  EXPECT_EQ(PathOf(u"skin://widget/common/a.png"), copy);
  EXPECT_EQ(ReadText(copy), "kept");

  // The non-scaling scheme gives the original picture although the display is at 150 per cent and
  // a scaled copy lies beside it.
  EXPECT_EQ(PathOf(u"skin@non-scaling://widget/common/a.png"), User("default/widget/common/a.png"));
}

TEST_F(GraphicResourceServiceTest, SkinLookupTriesTheTargetScaleThen125Then100InTheUserSkinThenTheBaseSkin) {
  struct Case {
    int dpi;
    std::vector<std::string> files;  // relative to the temporary folder
    std::string expected;            // relative, or "<failed>"
  };
  const std::vector<Case> cases = {
      {192, {"user/@200/a.png", "user/default/a.png"}, "user/@200/a.png"},
      // 150 is not among the tries of a 200 per cent display.
      {192, {"user/@150/a.png", "base/@125/a.png"}, "base/@125/a.png@x200.png"},
      {120, {"user/@125/a.png"}, "user/@125/a.png"},
      {96, {"user/@125/a.png"}, "user/@125/a.png@x100.png"},
      {144, {"base/default/a.png"}, "base/default/a.png@x150.png"},
      {96, {"base/default/a.png", "user/default/b.png"}, "base/default/a.png"},
      {144, {"user/@150/a.png", "user/default/a.png"}, "user/@150/a.png"},
      {144, {"user/other.png"}, "<failed>"},
  };
  for (const Case& c : cases) {
    // Pictures and scaled copies of the previous case would answer this one, so both skin folders
    // are emptied. They are made again at the same paths, which keeps their registration valid.
    std::filesystem::remove_all(folders_.Path("user"));
    std::filesystem::remove_all(folders_.Path("base"));
    std::filesystem::create_directories(folders_.Path("user"));
    std::filesystem::create_directories(folders_.Path("base"));
    for (const std::string& file : c.files) WritePng(folders_.Path(file), 2, 2);
    ScreenDpi::Instance() = ScreenDpi{};
    SetScreenDpiOverride(c.dpi);
    const std::string expected = c.expected == "<failed>" ? c.expected : folders_.Path(c.expected);
    // The failure message reads the first file of the case, so each case must list at least one.
    EXPECT_EQ(PathOf(u"skin://a.png"), expected) << c.dpi << " " << c.files.front();
  }
}

TEST_F(GraphicResourceServiceTest, ADamagedPictureGetsNoScaledCopyButItsNameAllTheSame) {
  WriteText(User("default/a.png"), "not a picture");
  SetScreenDpiOverride(144);
  // The name of the copy comes back even though no copy could be made, so a successful answer
  // doesn't promise that the file exists.
  EXPECT_EQ(PathOf(u"skin://a.png"), User("default/a.png@x150.png"));
  EXPECT_EQ(Names(User("default")), std::vector<std::string>{"a.png"});
}

TEST_F(GraphicResourceServiceTest, AScaleTooLargeForAnyImageGetsNoCopyButItsNameAllTheSame) {
  WritePng(User("default/a.png"), 200, 1);
  SetScreenDpiOverride(20000000);
  // Multiplying first keeps the precision, and 2,000,000,000 still fits a 32-bit int; the result
  // is 20833333 per cent. At that scale the 200 pixel wide picture would be over 41 million pixels
  // wide.
  const int percent = 20000000 * 100 / 96;
  const std::string copy = User("default/a.png@x" + std::to_string(percent) + ".png");
  EXPECT_EQ(PathOf(u"skin://a.png"), copy);
  // Only the source is in the folder: giving up on the copy leaves no partial file behind.
  EXPECT_EQ(Names(User("default")), std::vector<std::string>{"a.png"});
}

TEST_F(GraphicResourceServiceTest, OnlyPngPicturesGetScaledCopies) {
  WriteText(User("default/a.bmp"), "BM");
  SetScreenDpiOverride(144);
  // At 150 per cent a PNG would be answered with an "@x150.png" name; a bitmap keeps its own name
  // and is left unscaled.
  EXPECT_EQ(PathOf(u"skin://a.bmp"), User("default/a.bmp"));
}

TEST_F(GraphicResourceServiceTest, SkinPicturesAreFoundWhateverTheCaseOfTheirNames) {
  WritePng(User("default/widget/common/FolderGray.png"), 2, 2);
  WritePng(Base("default/Panel/ExpandedFolderGray.png"), 2, 2);
  // The answer carries the spelling found on disk, not the one in the address, so it can be opened
  // on a file system that tells upper case from lower.
  EXPECT_EQ(PathOf(u"skin://widget/common/Foldergray.png"), User("default/widget/common/FolderGray.png"));
  EXPECT_EQ(PathOf(u"skin://WIDGET/Common/foldergray.PNG"), User("default/widget/common/FolderGray.png"));
  // Folder names are matched without regard to case as well, and the search goes on to the base
  // skin when the user skin has no match.
  EXPECT_EQ(PathOf(u"skin://panel/expandedfoldergray.png"), Base("default/Panel/ExpandedFolderGray.png"));
  // A name is not a pattern: wildcards reach no other file.
  EXPECT_EQ(PathOf(u"skin://widget/common/Folder*.png"), "<failed>");
  EXPECT_EQ(PathOf(u"skin://widget/common/FolderGreen.png"), "<failed>");
}

TEST_F(GraphicResourceServiceTest, AddressesResolveByScheme) {
  folders_.Add(u"client.chrome", "chrome");
  // The test creates no tab.xml: a menu address is mapped to a path under the "menu" subfolder
  // without asking whether the file exists.
  EXPECT_EQ(PathOf(u"menu://main/tab.xml"), folders_.Path("chrome/menu/main/tab.xml"));
  // Skin addresses with a query and widget addresses are not files, so they come back unchanged;
  // GetImage is what turns them into pictures.
  EXPECT_EQ(PathOf(u"skin://a.png?alpha=80"), "skin://a.png?alpha=80");
  EXPECT_EQ(PathOf(u"widget://browser_thumbnail/7"), "widget://browser_thumbnail/7");
  EXPECT_EQ(PathOf(u"http://example.com/a.png"), "<failed>");
  // Scheme names are compared with regard to case, unlike the file names behind them.
  EXPECT_EQ(PathOf(u"Skin://a.png"), "<failed>");

  StringPtr path;
  EXPECT_EQ(service_->GetResourcePath(nullptr, path.Put(), 0), E_INVALIDARG);
  EXPECT_EQ(service_->GetResourcePath(u"skin://a.png", nullptr, 0), E_POINTER);
}

TEST_F(GraphicResourceServiceTest, SkinAndMenuAddressesFailWithoutTheirFolders) {
  WritePng(User("default/a.png"), 2, 2);
  folders_.Remove(u"user.setting.skin");
  EXPECT_EQ(PathOf(u"skin://a.png"), "<failed>");  // the base skin has no such picture
  WritePng(Base("default/a.png"), 2, 2);
  // With the user folder gone from the directory service the lookup goes straight on to the base
  // skin, so one missing folder is not an error in itself.
  EXPECT_EQ(PathOf(u"skin://a.png"), Base("default/a.png"));
  EXPECT_EQ(PathOf(u"menu://main/tab.xml"), "<failed>");

  folders_.Detach();
  StringPtr path;
  // The same address resolved a moment ago through the base skin; once the folders are detached it
  // fails with E_FAIL.
  EXPECT_EQ(service_->GetResourcePath(u"skin://a.png", path.Put(), 0), E_FAIL);
  EXPECT_EQ(service_->GetResourcePath(u"menu://a.xml", path.Put(), 0), E_FAIL);
}


TEST_F(GraphicResourceServiceTest, AddressesCannotNameFilesOutsideTheirFolders) {
  folders_.Add(u"client.chrome", "chrome");
  // The files exist at the very places these addresses point to, so a failure comes from the
  // address and not from a missing file. Starting from user/default, "../../secret.png" leads to
  // this one and "../secret.png" to the one in the user folder.
  WritePng(folders_.Path("secret.png"), 2, 2);
  WritePng(User("secret.png"), 2, 2);
  WriteText(folders_.Path("chrome/secret.xml"), "<x/>");
  WritePng(User("default/widget/a.png"), 2, 2);
  // The last address uses backslashes, which must count as separators just as slashes do.
  for (const char16_t* url : {u"skin://../../secret.png", u"skin@non-scaling://../secret.png",
                              u"skin://widget/../../../secret.png", u"skin://..\\..\\secret.png"})
    EXPECT_EQ(PathOf(url), "<failed>") << Narrow(url);
  EXPECT_EQ(PathOf(u"menu://../secret.xml"), "<failed>");
  // This names the chrome folder, the parent of the menu folder, and is refused even without a
  // file name after it.
  EXPECT_EQ(PathOf(u"menu://.."), "<failed>");
  // Climbing back exactly to the menu folder is still inside it. The answer is the shortened path,
  // without "main/..".
  EXPECT_EQ(PathOf(u"menu://main/.."), folders_.Path("chrome/menu"));
  // A ".." that stays inside the folder is an ordinary name.
  EXPECT_EQ(PathOf(u"skin@non-scaling://widget/../widget/a.png"), User("default/widget/a.png"));
  EXPECT_EQ(PathOf(u"menu://main/../tab.xml"), folders_.Path("chrome/menu/tab.xml"));
}
// Answers every address with one result, recording what it was asked.
class TestProvider final : public tw::OwnedComObject<YzIGraphicResourceHandler> {
 public:
  explicit TestProvider(HRESULT answer) : answer_(answer) {}
  STDMETHODIMP Resolve(LPCWSTR url, YzIString** path, BYTE flag) override {
    urls.emplace_back(url);
    flags.push_back(flag);
    // The path is written only on success, so a declining or failing provider leaves the caller's
    // pointer as it was.
    if (SUCCEEDED(answer_)) *path = YziString::FromChars(u"/icons/a.ico");
    return answer_;
  }
  std::vector<std::u16string> urls;
  std::vector<BYTE> flags;

 private:
  HRESULT answer_;
};

TEST_F(GraphicResourceServiceTest, ProvidersResolveTheirSchemesFirstAndMayDecline) {
  // The providers live on this stack with a count of 1 and must not be held by the service when
  // the test ends.
  TestProvider favicons(S_OK), other(S_OK), decliner(E_NOTIMPL), failing(E_ACCESSDENIED);
  EXPECT_EQ(service_->RegisterSchemeHandler(u"favicon", &favicons), S_OK);
  EXPECT_EQ(favicons.RefCount(), 2u);
  // A scheme has one provider at a time. The second is refused without a reference being taken,
  // and the first stays in place.
  EXPECT_EQ(service_->RegisterSchemeHandler(u"favicon", &other), E_FAIL);
  EXPECT_EQ(other.RefCount(), 1u);
  EXPECT_EQ(service_->RegisterSchemeHandler(nullptr, &other), E_INVALIDARG);
  EXPECT_EQ(service_->RegisterSchemeHandler(u"x", nullptr), E_INVALIDARG);

  StringPtr path;
  // The provider gets the whole address, scheme included, and the caller's flag unchanged.
  EXPECT_EQ(service_->GetResourcePath(u"favicon://example.com/", path.Put(), 3), S_OK);
  EXPECT_EQ(Text(path.Get()), u"/icons/a.ico");
  ASSERT_EQ(favicons.urls.size(), 1u);
  EXPECT_EQ(favicons.urls[0], u"favicon://example.com/");
  EXPECT_EQ(favicons.flags[0], 3);

  // A provider for "skin" that declines leaves the skin lookup to the service.
  WritePng(User("default/a.png"), 2, 2);
  ASSERT_EQ(service_->RegisterSchemeHandler(u"skin", &decliner), S_OK);
  EXPECT_EQ(PathOf(u"skin://a.png"), User("default/a.png"));
  // The provider was asked first, and its E_NOTIMPL was taken as "not mine" instead of being
  // returned to the caller.
  EXPECT_EQ(decliner.urls.size(), 1u);

  ASSERT_EQ(service_->RegisterSchemeHandler(u"widget", &failing), S_OK);
  // A failure other than E_NOTIMPL is final: it reaches the caller, although a widget address
  // without a provider would have come back unchanged.
  EXPECT_EQ(service_->GetResourcePath(u"widget://x", path.Put(), 0), E_ACCESSDENIED);

  // Clearing the cache keeps the providers.
  EXPECT_EQ(service_->ClearAll(), S_OK);
  EXPECT_EQ(service_->GetResourcePath(u"favicon://b/", path.Put(), 0), S_OK);
  EXPECT_EQ(favicons.urls.size(), 2u);

  EXPECT_EQ(service_->UnregisterSchemeHandler(u"favicon"), S_OK);
  EXPECT_EQ(favicons.RefCount(), 1u);
  // Removing a scheme that has no provider is no error; S_FALSE only tells that there was nothing
  // to do.
  EXPECT_EQ(service_->UnregisterSchemeHandler(u"favicon"), S_FALSE);
  EXPECT_EQ(service_->UnregisterSchemeHandler(nullptr), E_INVALIDARG);
  // The service must go before the providers do: locals are destroyed ahead of the fixture's
  // members, so it would otherwise release objects that no longer exist.
  service_.Reset();
  EXPECT_EQ(decliner.RefCount(), 1u);
  EXPECT_EQ(failing.RefCount(), 1u);
}

// GetImage with EventService in place, whose listeners may fill the cache for the address.
class GraphicResourceImageTest : public GraphicResourceServiceTest {
 protected:
  void SetUp() override {
    GraphicResourceServiceTest::SetUp();
    events_ = EventService::Create();
    events_->AddRef();
    core_.Add("EventService", static_cast<YzIEventService*>(events_.Get()));
    // The listener captures the fixture, which is why TearDown removes it from the event service.
    // Adopt takes over the reference that MakeEventListener returns without adding another.
    listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      StringPtr id, name, timing;
      parameters->GetValue(u"id", id.Put());
      parameters->GetValue(u"event", name.Put());
      parameters->GetValue(u"timing", timing.Put());
      heard_.push_back(Text(id.Get()));
      EXPECT_EQ(Text(name.Get()), u"GraphicResourceService.GetDynamicImage");
      EXPECT_EQ(Text(timing.Get()), u"before");
      // The image is handed over through the cache: it is stored under the address while GetImage
      // is still waiting for the event to return, and GetImage looks there afterwards. The service
      // must therefore allow calls back into its cache during the event.
      if (produce_) service_->CacheImage(Text(id.Get()).c_str(), produce_);
      return S_OK;
    }));
    events_->AddEventListener(u"GraphicResourceService.GetDynamicImage", listener_.Get(), true);
  }
  void TearDown() override {
    events_->RemoveEventListener(u"GraphicResourceService.GetDynamicImage", listener_.Get());
    events_.Reset();
    GraphicResourceServiceTest::TearDown();
  }

  // Members are constructed before SetUp runs, so the service is created with the virtual clock
  // already in place.
  tw::testing::VirtualClock clock_;
  ComPtr<EventService> events_;
  ComPtr<YzIEventListener> listener_;
  // One address for each event heard, in order, so its size also tells how often the event was
  // raised.
  std::vector<std::u16string> heard_;
  // The image that the listener stores, or null to leave the request unanswered. It is not owned
  // here; tests point it at objects on their own stack.
  IUnknown* produce_ = nullptr;
};

TEST_F(GraphicResourceImageTest, ListenersOfTheEventProduceDynamicImages) {
  CountedObject thumbnail;
  UnknownPtr image;
  // The event is raised but nobody stores an image, and that ends in E_INVALIDARG. This call
  // accounts for the first of the two addresses heard below.
  EXPECT_EQ(service_->GetImage(u"widget://browser_thumbnail/1", image.Put()), E_INVALIDARG);
  produce_ = &thumbnail;
  EXPECT_EQ(service_->GetImage(u"widget://browser_thumbnail/1", image.Put()), S_OK);
  EXPECT_EQ(image.Get(), &thumbnail);
  EXPECT_EQ(heard_, (std::vector<std::u16string>{u"widget://browser_thumbnail/1", u"widget://browser_thumbnail/1"}));

  // Entries without expiry are served after the event, which fires every time.
  produce_ = nullptr;
  EXPECT_EQ(service_->GetImage(u"widget://browser_thumbnail/1", image.Put()), S_OK);
  EXPECT_EQ(heard_.size(), 3u);
  // This gives back the caller's reference, so that the count at the end shows what the cache
  // alone still holds.
  image.Reset();

  EXPECT_EQ(service_->GetImage(nullptr, image.Put()), E_INVALIDARG);
  EXPECT_EQ(service_->GetImage(u"a", nullptr), E_POINTER);
  EXPECT_EQ(service_->ClearAll(), S_OK);
  EXPECT_EQ(service_->CachedCount(), 0u);
  EXPECT_EQ(thumbnail.refs(), 1u);
}

TEST_F(GraphicResourceImageTest, TimedEntriesAreServedAtOnceUntilTheirTimeHasPassed) {
  CountedObject icon;
  // Times are in milliseconds. An entry is good up to and including its last moment, so a lifetime
  // of 0 still serves requests until the clock moves.
  ASSERT_EQ(service_->CacheImageFor(u"chromium://ext/icon", &icon, 0), S_OK);
  UnknownPtr image;
  EXPECT_EQ(service_->GetImage(u"chromium://ext/icon", image.Put()), S_OK);
  // A timed entry that is still valid answers without raising the event, unlike an entry without
  // expiry.
  EXPECT_TRUE(heard_.empty());
  image.Reset();

  clock_.Advance(1);
  // Once expired, the entry is released by the lookup itself and the request goes on to the event,
  // which has nothing to offer here.
  EXPECT_EQ(service_->GetImage(u"chromium://ext/icon", image.Put()), E_INVALIDARG);
  EXPECT_EQ(icon.refs(), 1u);
  EXPECT_EQ(heard_.size(), 1u);
}

TEST_F(GraphicResourceImageTest, StoringDropsEveryEntryWhoseTimeHasPassed) {
  CountedObject old, other, fresh;
  service_->CacheImageFor(u"chromium://a", &old, 10);
  service_->CacheImageFor(u"chromium://b", &other, 1000);
  clock_.Advance(20);
  // Storing any image sweeps out what has expired, even when the new entry has no expiry. At 20 ms
  // the entry for 10 ms goes and the one for 1000 ms stays, which leaves two with the new one.
  service_->CacheImage(u"widget://c", &fresh);
  EXPECT_EQ(old.refs(), 1u);
  EXPECT_EQ(other.refs(), 2u);
  EXPECT_EQ(service_->CachedCount(), 2u);
  service_.Reset();
  EXPECT_EQ(fresh.refs(), 1u);
}

TEST_F(GraphicResourceImageTest, ExpiredEntriesGoByTheirLatestTimeOnly) {
  CountedObject restored, untimed, soon, later, removed, trigger;
  service_->CacheImageFor(u"k/restored", &restored, 10);
  service_->CacheImageFor(u"k/restored", &restored, 50);  // its first time no longer counts
  service_->CacheImageFor(u"k/untimed", &untimed, 10);
  service_->CacheImage(u"k/untimed", &untimed);  // stored again without expiry: it stays
  service_->CacheImageFor(u"k/soon", &soon, 30);
  service_->CacheImageFor(u"k/later", &later, 1000);
  // Removed before its time comes, so its pending expiry at 20 ms must do no harm when the sweep
  // reaches it.
  service_->CacheImageFor(u"k/removed", &removed, 20);
  EXPECT_EQ(service_->RemoveCachedImage(u"k/removed"), S_OK);

  // The advances add up to 40, 60 and 2060 ms. At 40 "soon" (30) has gone while "restored" lives
  // on its second time of 50; at 60 it goes too, and at 2060 "later" (1000) follows. What is left
  // at the end is "untimed" and the trigger.
  const struct {
    std::uint64_t advance;
    std::size_t count;  // entries left after the store, the trigger included
    std::vector<CountedObject*> gone;
  } steps[] = {
      {40, 4, {&soon, &removed}},
      {20, 3, {&soon, &removed, &restored}},
      {2000, 2, {&soon, &removed, &restored, &later}},
  };
  for (const auto& step : steps) {
    clock_.Advance(step.advance);
    // Expired entries are dropped when something is stored, so this store sets off the sweep. It
    // reuses one key and so adds just one entry over the three steps.
    service_->CacheImage(u"k/trigger", &trigger);
    EXPECT_EQ(service_->CachedCount(), step.count) << step.advance;
    for (CountedObject* object : {&restored, &untimed, &soon, &later, &removed}) {
      const bool gone = std::find(step.gone.begin(), step.gone.end(), object) != step.gone.end();
      EXPECT_EQ(object->refs(), gone ? 1u : 2u) << step.advance;
    }
  }
  EXPECT_EQ(untimed.refs(), 2u);
  service_->ClearAll();  // the objects live on this stack
}

TEST_F(GraphicResourceImageTest, StoringUnderAKeyReplacesItsObject) {
  CountedObject first, second;
  service_->CacheImage(u"k", &first);
  // Storing the same object again under its key leaves the cache with one reference, not two.
  service_->CacheImage(u"k", &first);
  EXPECT_EQ(first.refs(), 2u);
  service_->CacheImageFor(u"k", &second, 5000);
  EXPECT_EQ(first.refs(), 1u);
  EXPECT_EQ(second.refs(), 2u);
  EXPECT_EQ(service_->CacheImage(nullptr, &first), E_INVALIDARG);
  // The refused call leaves the entry for "k" alone, which is why the removal below still finds
  // the second object.
  EXPECT_EQ(service_->CacheImageFor(u"k", nullptr, 1), E_INVALIDARG);

  EXPECT_EQ(service_->RemoveCachedImage(u"k"), S_OK);
  EXPECT_EQ(second.refs(), 1u);
  EXPECT_EQ(service_->RemoveCachedImage(u"k"), S_FALSE);
  EXPECT_EQ(service_->RemoveCachedImage(nullptr), E_INVALIDARG);
}

TEST_F(GraphicResourceImageTest, AlphaQueryGivesATranslucentPngOfTheBaseSkinPictureForADay) {
  WritePng(Base("default/widget/a.png"), 3, 2, 0xFF204080);
  UnknownPtr image;
  // The alpha value is hexadecimal: "80" means 0x80, about half opaque. The unknown parameter
  // after it is ignored.
  ASSERT_EQ(service_->GetImage(u"skin@non-scaling://widget/a.png?alpha=80&x=1", image.Put()), S_OK);
  ComPtr<YzIMemory> png = image.As<YzIMemory>();
  ASSERT_TRUE(png);
  DibImage decoded;
  decoded.LoadMemory(png.Get());
  ASSERT_EQ(decoded.width, 3);
  ASSERT_EQ(decoded.height, 2);
  const BYTE* pixel = decoded.bits;
  // The fourth byte of a 32-bit pixel is its alpha. The tolerance of 1 allows for rounding when
  // the opaque source is scaled down to 0x80.
  EXPECT_NEAR(pixel[3], 0x80, 1);

  UnknownPtr again;
  // A day is 86,400,000 ms. One millisecond short of it the same object is served, and the further
  // 2 ms pass the end.
  clock_.Advance(86400000 - 1);
  ASSERT_EQ(service_->GetImage(u"skin@non-scaling://widget/a.png?alpha=80&x=1", again.Put()), S_OK);
  EXPECT_EQ(again.Get(), image.Get());
  clock_.Advance(2);
  ASSERT_EQ(service_->GetImage(u"skin@non-scaling://widget/a.png?alpha=80&x=1", again.Put()), S_OK);
  // The first image is still held, so a new object cannot turn up at its old address and pass for
  // it.
  EXPECT_NE(again.Get(), image.Get());
}

TEST_F(GraphicResourceImageTest, AlphaValuesOtherThanTwoHexadecimalDigitsAreRefused) {
  WritePng(Base("default/a.png"), 2, 2);
  // One digit, a character that is not hexadecimal, three digits and an empty value.
  for (const char16_t* url : {u"skin://a.png?alpha=8", u"skin://a.png?alpha=8g", u"skin://a.png?alpha=123",
                              u"skin://a.png?alpha=&b=1"}) {
    UnknownPtr image;
    EXPECT_EQ(service_->GetImage(url, image.Put()), E_INVALIDARG) << Narrow(url);
  }
  // Without an alpha value, or without the picture, only the event can give an image.
  UnknownPtr image;
  EXPECT_EQ(service_->GetImage(u"skin://a.png?size=2", image.Put()), E_INVALIDARG);
  EXPECT_EQ(service_->GetImage(u"skin://missing.png?alpha=80", image.Put()), E_INVALIDARG);
  // Only the last two requests raised the event; the malformed alpha values were refused before
  // it.
  EXPECT_EQ(heard_.size(), 2u);

  folders_.Detach();
  // Without the folders the answer is E_FAIL, not the E_INVALIDARG given for a picture that is
  // merely missing.
  EXPECT_EQ(service_->GetImage(u"skin://a.png?alpha=80", image.Put()), E_FAIL);
}

TEST(GraphicResourceServiceInterfaceTest, AnswersItsInterfacesAndVersion) {
  ResourceServicePtr service = GraphicResourceService::Create();
  // Interfaces are reached from one another, not only from the object, as COM identity demands;
  // one that is not supported gives an empty pointer.
  ComPtr<YzIService> common = service.As<YzIService>();
  ASSERT_TRUE(common);
  StringPtr version;
  ASSERT_EQ(common->GetVersion(version.Put()), S_OK);
  EXPECT_EQ(Text(version.Get()), u"3.0.0");
  EXPECT_TRUE(common.As<YzIGraphicResourceService>());
  EXPECT_FALSE(common.As<YzIEventService>());
}

}  // namespace
