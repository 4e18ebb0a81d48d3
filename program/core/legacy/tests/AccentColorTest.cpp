// The accent colour from the desktop's colourisation colour, and the client's answer while
// desktop composition is absent.
#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "client/AccentColor.h"
#include "client/LegacyClient.h"
#include "platform/utf16.h"

namespace {

TEST(AccentColorTest, ASaturatedColourKeepsItsAlphaAndHueAndBecomesFullySaturated) {
  const DWORD input = 0xC40078D7;  // alpha 196, red 0, green 120, blue 215
  const DWORD accent = AccentColorFromColorization(input);
  EXPECT_EQ(0xC4u, accent >> 24);
  const BYTE before[4] = {0xC4, 0x00, 0x78, 0xD7};
  const BYTE after[4] = {BYTE(accent >> 24), BYTE(accent >> 16), BYTE(accent >> 8), BYTE(accent)};
  float original[3], result[3];
  RgbToHsl(before, original);
  RgbToHsl(after, result);
  EXPECT_NEAR(original[0], result[0], 1.0f);
  EXPECT_NEAR(1.0f, result[2], 0.02f);
  EXPECT_NEAR((original[1] + 0.5f) * 0.5f, result[1], 0.01f);
}

TEST(AccentColorTest, NearlyGreyColoursBecomeAnOpaqueGreyOfAtMost102) {
  struct Case {
    DWORD colorization, accent;
  };
  for (const Case& c : {Case{0x80808080, 0xFF666666},    // lightness over alpha is 1: the brightest grey
                        Case{0xFF333333, 0xFF141414},    // lightness 0.2
                        Case{0x10FFFFFF, 0xFF666666},    // above 1 is held at 1
                        Case{0x00000000, 0xFF666666},    // black of alpha 0: no division by zero
                        Case{0x00808080, 0xFF666666}}) {  // any grey of alpha 0
    EXPECT_EQ(c.accent, AccentColorFromColorization(c.colorization)) << std::hex << c.colorization;
  }
}

TEST(AccentColorTest, ConversionsRefuseOutOfRangeValuesAndRoundTripGreys) {
  BYTE argb[4] = {7, 1, 2, 3};
  const float bad[3] = {0.0f, 1.5f, 0.5f};
  EXPECT_FALSE(HslToRgb(argb, bad));
  EXPECT_EQ(1, argb[1]);
  EXPECT_FALSE(HslToRgb(nullptr, bad));
  const float grey[3] = {400.0f, 0.2f, 0.0f};
  ASSERT_TRUE(HslToRgb(argb, grey));
  EXPECT_EQ(7, argb[0]);
  EXPECT_EQ(51, argb[1]);
  EXPECT_EQ(51, argb[3]);
  EXPECT_FLOAT_EQ(0.5f, HueToRgbComponent(0.0f, 1.0f, 390.0f));
}

using AccentColorClientTest = legacy_testing::LegacyServicesTest;

TEST_F(AccentColorClientTest, WithoutDesktopCompositionTheClientHasNoAccentColour) {
  LegacyClient* client = LegacyClient::Make(nullptr).Detach();
  COLORREF colour = 0x12345678;
  EXPECT_EQ(E_POINTER, client->GetAccentColor(nullptr));
  EXPECT_EQ(E_NOTIMPL, client->GetAccentColor(&colour));
  EXPECT_EQ(0x12345678u, colour);
  client->Release();
}

}  // namespace

namespace {

TEST_F(AccentColorClientTest, ClientSettingsAndPropertiesAreReadAndWrittenByKey) {
  LegacyClient* client = LegacyClient::Make(nullptr).Detach();
  WCHAR* text = nullptr;
  EXPECT_EQ(E_INVALIDARG, client->GetClientSetting(nullptr, u"HomePage", &text));
  EXPECT_EQ(E_POINTER, client->GetProperty(u"x", nullptr));
  EXPECT_TRUE(FAILED(client->GetClientSetting(u"ClientSetting", u"HomePage", &text)));
  EXPECT_EQ(S_OK, client->SetClientSetting(u"ClientSetting", u"HomePage", u"http://home.test/"));
  EXPECT_EQ(u"http://home.test/", properties_.values[u"client.ClientSetting-HomePage"]);
  ASSERT_EQ(S_OK, client->GetClientSetting(u"ClientSetting", u"HomePage", &text));
  EXPECT_EQ(u"http://home.test/", legacy_testing::TakeText(text));
  ASSERT_EQ(S_OK, client->GetProperty(u"missing.key", &text));
  EXPECT_EQ(u"", legacy_testing::TakeText(text));
  IUnknown* service = nullptr;
  const std::u16string contract = tw::Utf8ToUtf16(MakeContract("PropertyService"));
  ASSERT_EQ(S_OK, client->GetService(contract.c_str(), &service));
  service->Release();
  EXPECT_EQ(E_NOINTERFACE, client->GetPlugin(u"NoSuchPlugin", &service));
  client->Release();
}

}  // namespace
