/*
 * Loads the ipc module at run time and drives msgpack's unpacking through pointers looked up by
 * name, so that the module's own exports are tested; the header supplies the types and constants.
 * One zone serves a whole array, a cut one and an invalid byte in turn.
 */
#include <gtest/gtest.h>

#include <msgpack.h>

#include "platform/kernel/module.h"
#include "platform/testing/ModuleExports.h"
#include "platform/utf16.h"

namespace {

// Modules that take the engine's messages apart use the unpacking of msgpack-c through ipc.yx.
TEST(IpcModuleExports, MsgpackUnpackingIsShownAndWorksThroughTheModule) {
  HMODULE module = LoadLibraryW(tw::Utf8ToUtf16(TW_IPC_MODULE_PATH).c_str());
  ASSERT_NE(module, nullptr);
  tw::testing::ExpectModuleExports(module, TW_MSGPACK_EXPORTS);
  using Unpack = msgpack_unpack_return (*)(const char*, size_t, size_t*, msgpack_zone*, msgpack_object*);
  using ZoneNew = msgpack_zone* (*)(size_t);
  using ZoneFree = void (*)(msgpack_zone*);
  auto unpack = reinterpret_cast<Unpack>(GetProcAddress(module, "msgpack_unpack"));
  auto zoneNew = reinterpret_cast<ZoneNew>(GetProcAddress(module, "msgpack_zone_new"));
  auto zoneFree = reinterpret_cast<ZoneFree>(GetProcAddress(module, "msgpack_zone_free"));
  // A missing export ends the test here, before a null pointer is called.
  ASSERT_TRUE(unpack && zoneNew && zoneFree);
  msgpack_zone* zone = zoneNew(256);
  ASSERT_NE(zone, nullptr);
  const char array[] = {char(0x93), 1, 2, 3};
  size_t offset = 0;
  msgpack_object object{};
  ASSERT_EQ(unpack(array, sizeof(array), &offset, zone, &object), MSGPACK_UNPACK_SUCCESS);
  ASSERT_EQ(object.type, MSGPACK_OBJECT_ARRAY);
  EXPECT_EQ(object.via.array.size, 3u);
  // The elements lie in memory of the zone, so they are read before it is freed.
  EXPECT_EQ(object.via.array.ptr[2].via.u64, 3u);
  // A cut message asks for more, and a byte no message starts with is refused.
  offset = 0;
  // The first call moved the offset to 4; without the reset this call would start past its two
  // bytes and parse nothing.
  EXPECT_EQ(unpack(array, 2, &offset, zone, &object), MSGPACK_UNPACK_CONTINUE);
  const char bad[] = {char(0xC1)};
  offset = 0;
  EXPECT_EQ(unpack(bad, sizeof(bad), &offset, zone, &object), MSGPACK_UNPACK_PARSE_ERROR);
  // The zone goes first, since its free function is code of the module.
  zoneFree(zone);
  FreeLibrary(module);
}

}  // namespace
