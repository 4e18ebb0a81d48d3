// The message header, the data object and the section wrapper.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IpcData.h"
#include "MessageHeader.h"
#include "SharedSection.h"
#include "platform/kernel.h"

namespace tw::ipc {
namespace {

// Unsigned bytes, so that a mismatch prints as numbers; a literal passed here ends at its first
// zero byte.
std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(IpcMessageHeader, StartsWithTheArrayFlagsAndName) {
  // 0x92 opens an array of two, 0x01 is the flags value and 0xA7 a string of seven bytes (0xA0 +
  // 7), followed by the name.
  EXPECT_EQ(Bytes(BuildMessageHeader(kReply, "OpenURL")), Bytes("\x92\x01\xA7OpenURL"));
  // The literal is split because C is a hex digit: joined, the escape would run on into the name.
  EXPECT_EQ(Bytes(BuildMessageHeader(kPost, "ClientFinalize")), Bytes("\x92\x02\xAE" "ClientFinalize"));
  // The length has five bits in the string's first byte, so 31 is the longest name: 0xA0 + 31 =
  // 0xBF, and 3 + 31 = 34 bytes in all. A name of 32 would need another form and is refused.
  const std::string longest(31, 'n');
  const std::string header = BuildMessageHeader(kRequest, longest);
  EXPECT_EQ(header.size(), 34u);
  EXPECT_EQ(static_cast<unsigned char>(header[2]), 0xBF);
  EXPECT_FALSE(IsValidMessageName(""));
  EXPECT_FALSE(IsValidMessageName(std::string(32, 'n')));
}

TEST(IpcMessageHeader, ReadsTheHeaderInFrontOfAPayload) {
  // The explicit count keeps the zero bytes after 0x90, which would otherwise end the string.
  std::string message = BuildMessageHeader(kRequest, "Navigate") + std::string("\x90\0\0\0", 4);
  auto header = ReadMessageHeader(message.data(), message.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->flags, 0u);
  EXPECT_EQ(header->name, "Navigate");
  // Three bytes in front of the name and eight of name: the length is where the payload starts,
  // and the four bytes after it don't count.
  EXPECT_EQ(header->length, 11u);
}

TEST(IpcMessageHeader, RejectsRegionsWithoutANamedHeader) {
  // Entries that hold a zero byte before their end are built with a count, or they would be cut
  // there and fail for another reason. The cut-off name announces nine bytes (0xA9) and brings
  // five.
  const std::vector<std::string> bad = {
      std::string(16, '\0'),                      // a zero page
      "\xC1\xC1\x00",                             // never-used byte
      std::string("\x93\x00\xA1x\x00", 5),        // three elements
      std::string("\x92\x00\xA0\x00", 4),         // empty name
      std::string("\x92\xA1x\x00", 4),            // flags missing
      "\x92\x01\xA9short",                        // name cut off
      std::string("\xDD\xFF\xFF\xFF\xFF\x00", 6),  // a huge array announced
  };
  for (const std::string& region : bad) EXPECT_FALSE(ReadMessageHeader(region.data(), region.size())) << region;
  EXPECT_FALSE(ReadMessageHeader(nullptr, 0));
}

TEST(IpcData, PresentsThePayloadAfterItsOffset) {
  ipc_data_impl data;
  EXPECT_EQ(data.data(), nullptr);
  EXPECT_EQ(data.size(), 0);
  ASSERT_TRUE(data.set("abcdef", 6));
  data.set_offset(2);
  // Six bytes less the offset of two leave four.
  EXPECT_EQ(std::string(static_cast<const char*>(data.data()), data.size()), "cdef");
  data.set_offset(9);  // past the end: no payload, not a negative size
  EXPECT_EQ(data.size(), 0);
  ASSERT_TRUE(data.set("xy", 2));
  EXPECT_EQ(data.size(), 2);  // set starts again at offset 0
  ASSERT_TRUE(data.set(nullptr, 0));
  EXPECT_EQ(data.data(), nullptr);
}

// A received message is borrowed from its view; what a listener sets becomes the whole message
// (the reply's bytes), whether it is the payload itself, a part of it or new bytes.
TEST(IpcData, SettingPartOfItsOwnBytesLeavesJustThoseBytes) {
  // A source range inside "abcdef", and the message that must remain once it is set.
  struct Case {
    std::size_t from, count;
    std::string whole;
  };
  // Past the two header bytes the payload is "cdef": the ranges are all of it, its middle, its
  // start, and the whole message with the header.
  const Case cases[] = {{2, 4, "cdef"}, {3, 2, "de"}, {2, 3, "cde"}, {0, 6, "abcdef"}};
  for (const Case& c : cases) {
    auto view = std::make_shared<std::string>("abcdef");
    ipc_data_impl data;
    data.borrow(view, reinterpret_cast<const unsigned char*>(view->data()), view->size());
    data.set_offset(2);  // the header
    // The source lies in the very bytes being replaced, so they must stay readable until set has
    // taken them.
    ASSERT_TRUE(data.set(view->data() + c.from, static_cast<int>(c.count)));
    view.reset();  // a copy, or the view kept alive by the data
    // The whole message and the payload must agree, which also shows that the header's offset of 2
    // is gone.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.buffer()), data.total()), c.whole) << c.from;
    EXPECT_EQ(std::string(static_cast<const char*>(data.data()), data.size()), c.whole) << c.from;
  }
}

TEST(IpcSection, RegionIsTheMessageRoundedToWholePages) {
  const std::size_t page = 4096;
  const std::string header = BuildMessageHeader(kRequest, "m");
  // The header for "m" takes 4 bytes, so a payload of 4092 fills one page exactly and 4093 makes
  // 4097 bytes, hence two pages.
  struct Case {
    std::size_t payload;
    std::size_t region;
  } cases[] = {{0, page}, {page - header.size(), page}, {page - header.size() + 1, 2 * page}};
  for (const Case& c : cases) {
    // Writer and reader both end with each round, which frees the name for the next create.
    shared_section writer;
    ASSERT_TRUE(writer.create(header.size() + c.payload, "OmbrixIpcFileSend-pages"));
    ASSERT_TRUE(writer.map());
    std::string payload(c.payload, '\x5A');
    ASSERT_TRUE(writer.write_at(0, header.data(), header.size()));
    // Append continues where the last write ended, here right behind the header.
    ASSERT_TRUE(writer.append(payload.data(), payload.size()));
    // This ends the view alone; the writer stays in scope, so the section can still be opened by
    // name.
    writer.unmap();

    shared_section reader;
    ASSERT_TRUE(reader.open("OmbrixIpcFileSend-pages"));
    const auto* view = static_cast<const unsigned char*>(reader.map());
    ASSERT_TRUE(view);
    ASSERT_EQ(reader.region_size(), c.region) << c.payload;
    // The rest of the last page must read as zero.
    for (std::size_t i = header.size() + c.payload; i < c.region; ++i) ASSERT_EQ(view[i], 0) << i;
    EXPECT_EQ(view[header.size()], c.payload ? 0x5A : 0);
  }
}

TEST(IpcSection, KeepsWritesInsideTheViewAndRefusesATakenName) {
  shared_section section;
  ASSERT_TRUE(section.create(10, "OmbrixIpcFileReply-taken"));
  ASSERT_TRUE(section.map());
  const std::string big(4097, 'x');
  EXPECT_FALSE(section.write_at(0, big.data(), big.size()));
  // The limit is the mapped page, not the 10 bytes asked for: 4090 + 6 = 4096 just fits, 4097 does
  // not, and the append that follows finds no room.
  EXPECT_TRUE(section.write_at(4090, "abcdef", 6));
  EXPECT_FALSE(section.append("g", 1));

  shared_section second;
  EXPECT_FALSE(second.create(10, "OmbrixIpcFileReply-taken"));
  EXPECT_EQ(second.last_error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A refused create must not leave the existing section mappable through this object.
  EXPECT_FALSE(second.map());

  shared_section missing;
  EXPECT_FALSE(missing.open("OmbrixIpcFileReply-missing"));
  EXPECT_NE(missing.last_error(), 0u);
  EXPECT_EQ(missing.region_size(), 0u);
}

}  // namespace
}  // namespace tw::ipc
