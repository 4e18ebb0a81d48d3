/*
 * Checks a Direct2D render target by comparing the exact list of calls that reaches a scripted
 * drawing surface. The fixture passes a fake factory to CreateForDC, the factory makes surfaces
 * that write into the fixture's log, and a shared flag makes those surfaces throw on demand. The
 * factory writes to the same log, so tests clear it once the target exists. Values in the fake
 * property service decide whether a target is made, and a finished frame is recorded there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Direct2DProbe.h"
#include "Direct2DRenderTarget.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/utf16.h"

namespace {

using Log = std::vector<std::string>;

std::string Text(const RECT& r) { return tw::NarrowFormat("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }

// Direct2D played by the test: every call goes into the log.
class FakeSurface final : public Direct2DSurface {
 public:
  // The log and the flag are held by reference: flipping the flag in a test also affects surfaces
  // made earlier, and both objects must outlive every surface.
  FakeSurface(Log& log, bool& failing) : log_(log), failing_(failing) {}
  void BeginDraw() override { Note("begin"); }
  HRESULT EndDraw() override {
    Note("end");
    return S_OK;
  }
  void Clear(float r, float g, float b, float a) override { Note(tw::NarrowFormat("clear %.2f %.2f %.2f %.2f", r, g, b, a)); }
  void PushAxisAlignedClip(const RECT& rect) override { Note("push " + Text(rect)); }
  void PopAxisAlignedClip() override { Note("pop"); }
  std::unique_ptr<Direct2DBitmap> CreateBitmap(int width, int height, const void* pixels, int stride) override {
    // Only the first pixel is read, as one 32-bit word. The images in these tests are filled with
    // a single colour, so one pixel tells them apart.
    Note(tw::NarrowFormat("bitmap %dx%d first %08x", width, height, *static_cast<const std::uint32_t*>(pixels)));
    return std::make_unique<Direct2DBitmap>();
  }
  void DrawBitmap(Direct2DBitmap&, const RECT& destination, const RECT& source) override {
    Note("draw " + Text(destination) + " from " + Text(source));
  }

 private:
  void Note(const std::string& line) {
    // A fault inside the graphics driver.
    if (failing_) throw std::runtime_error("device lost");
    // Reached only when nothing was thrown, so a failed call leaves no line in the log.
    log_.push_back(line);
  }
  Log& log_;
  bool& failing_;
};

class FakeFactory final : public Direct2DFactory {
 public:
  FakeFactory(Log& log, bool& failing) : log_(log), failing_(failing) {}
  std::unique_ptr<Direct2DSurface> CreateDcRenderTarget(HDC, const RECT& rect) override {
    // The factory never looks at the flag itself but only passes it on; a failure shows up when
    // the surface is used, not when it is made.
    log_.push_back("dc target " + Text(rect));
    return std::make_unique<FakeSurface>(log_, failing_);
  }
  std::unique_ptr<Direct2DSurface> CreateWindowRenderTarget(HWND, const RECT& rect) override {
    log_.push_back("window target " + Text(rect));
    return std::make_unique<FakeSurface>(log_, failing_);
  }

 private:
  Log& log_;
  bool& failing_;
};

class Direct2DTargetTest : public ::testing::Test {
 protected:
  // The probe is reset before and after each test so that a result it remembers does not carry
  // over into the next one.
  Direct2DTargetTest() {
    ResetDirect2DProbeForTesting();
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&settings));
    dc = CreateCompatibleDC(nullptr);
  }
  ~Direct2DTargetTest() override {
    DeleteDC(dc);
    ResetDirect2DProbeForTesting();
  }
  std::shared_ptr<RenderTarget> Target() {
    return Direct2DRenderTarget::CreateForDC(std::make_unique<FakeFactory>(log, failing), dc, RECT{0, 0, 32, 16});
  }

  core_library::testing::FakePropertyService settings;  // outlives the core that hands it out
  TestServiceCore core;
  HDC dc = nullptr;
  Log log;
  bool failing = false;
};

TEST_F(Direct2DTargetTest, ClearsAndFillsFollowTheBlendFlag) {
  auto target = Target();
  ASSERT_TRUE(target);
  log.clear();
  // Memory order alpha, red, green, blue.
  const DWORD transparent = 0x00FF0000u, red = 0x0000FFFFu;
  // A plain function pointer is enough here because the lambdas capture nothing. Read lowest byte
  // first, 0x0000FFFF is alpha FF, red FF, green 0, blue 0, while 0x00FF0000 has alpha 0 and green
  // FF. The expected zeros therefore show that a colour without alpha loses its green as well.
  struct Case {
    const char* name;
    HRESULT (*draw)(RenderTarget&, DWORD);
    DWORD color;
    Log expected;
  } cases[] = {
      {"clear transparent", [](RenderTarget& t, DWORD c) { return t.Clear(c, false); }, transparent, {"clear 0.00 0.00 0.00 0.00"}},
      {"blend transparent", [](RenderTarget& t, DWORD c) { return t.Clear(c, true); }, transparent, {}},
      {"clear red", [](RenderTarget& t, DWORD c) { return t.Clear(c, false); }, red,
       {"clear 0.00 0.00 0.00 0.00", "clear 1.00 0.00 0.00 1.00"}},
      // Inside the clip a blended fill still replaces the pixels.
      {"fill red blended", [](RenderTarget& t, DWORD c) { return t.FillRect(c, RECT{2, 3, 10, 12}, true); }, red,
       {"push 2,3,10,12", "clear 1.00 0.00 0.00 1.00", "pop"}},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(c.draw(*target, c.color), S_OK) << c.name;
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST_F(Direct2DTargetTest, EachImageBecomesOneBitmapAndARegeneratedImageANewOne) {
  auto target = Target();
  ASSERT_TRUE(target);
  DibImage image;
  image.Create(16, 16);
  DibImage::FillRect(&image, 0, 0, 16, 16, 0xFF2040C0u);
  log.clear();
  const RECT destination{4, 4, 20, 20}, source{0, 0, 16, 16};
  EXPECT_EQ(target->DrawImage(image, destination, source), S_OK);
  // DrawIcon gets the same image as DrawImage, and the log must show one bitmap line and two
  // draws: both calls share the bitmap.
  EXPECT_EQ(target->DrawIcon(image, destination, source), S_OK);
  EXPECT_EQ(log, (Log{"bitmap 16x16 first ff2040c0", "draw 4,4,20,20 from 0,0,16,16", "draw 4,4,20,20 from 0,0,16,16"}));
  // The same object made again, with other pixels.
  image.Create(8, 8);
  DibImage::FillRect(&image, 0, 0, 8, 8, 0xFF00FF00u);
  log.clear();
  EXPECT_EQ(target->DrawImage(image, destination, RECT{0, 0, 8, 8}), S_OK);
  // The object's address has not changed, so a cache that looked at the address alone would draw
  // the old 16x16 bitmap again.
  EXPECT_EQ(log.front(), "bitmap 8x8 first ff00ff00");

  DibImage empty;
  log.clear();
  EXPECT_EQ(target->DrawImage(empty, destination, source), E_FAIL) << "no GDI+ bitmap: the renderer falls back";
  EXPECT_TRUE(log.empty());
}

TEST_F(Direct2DTargetTest, AFaultInDirect2DGivesAFailureForTheFallBack) {
  auto target = Target();
  ASSERT_TRUE(target);
  // Set only now, because the target needs a working surface first. Each of the three calls below
  // must turn the exception into E_FAIL instead of letting it escape.
  failing = true;
  EXPECT_EQ(target->BeginDraw(), E_FAIL);
  EXPECT_EQ(target->Clear(0xFF000000u, false), E_FAIL);
  EXPECT_EQ(target->FillRect(0xFF000000u, RECT{0, 0, 1, 1}, false), E_FAIL);
  failing = false;
  EXPECT_EQ(target->EndDraw(), S_OK);
  EXPECT_EQ(settings.values[u"client.GraphicsService-SucceededDirect2D"], u"true") << "a finished frame confirms Direct2D";
}

TEST_F(Direct2DTargetTest, NoTargetWithoutDirect2DOrWhenItIsSwitchedOff) {
  EXPECT_FALSE(Direct2DRenderTarget::CreateForDC(nullptr, dc, RECT{0, 0, 1, 1}));
  EXPECT_FALSE(CreateSystemDirect2DFactory()) << "this platform has no Direct2D";
  settings.values[u"client.GraphicsService-UseDirect2D"] = u"false";
  settings.values[u"client.GraphicsService-SucceededDirect2D"] = u"false";
  log.clear();
  EXPECT_FALSE(Target());
  EXPECT_TRUE(log.empty()) << "the factory is not asked";
  // The settings are still false here and the window is null too, so the empty result covers both
  // conditions together.
  EXPECT_FALSE(Direct2DRenderTarget::CreateForWindow(std::make_unique<FakeFactory>(log, failing), nullptr, RECT{}));
}

}  // namespace
