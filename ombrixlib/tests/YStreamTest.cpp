#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "IniTestSupport.h"
#include "ombrixlib/YDataStream.h"
#include "ombrixlib/YGZip.h"
#include "ombrixlib/YStream.h"
#include "ombrixlib/YyxMemory.h"

namespace {

using ombrixlib_test::ReadBytes;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

std::string BytesOf(YByteArrayOutputStream* stream) {
  return std::string(reinterpret_cast<const char*>(stream->toByteArray()), stream->Size());
}

TEST(YByteArrayInputStreamTest, ReadsInOrderAndFlagsReadingPastTheEnd) {
  const BYTE data[] = {1, 2, 3};
  YByteArrayInputStream* stream = YByteArrayInputStream::CreateStream(data, 3);
  EXPECT_EQ(stream->Read(), 1);
  EXPECT_EQ(stream->Read(), 2);
  EXPECT_EQ(stream->Read(), 3);
  EXPECT_FALSE(stream->HasError());
  BYTE none[1];
  EXPECT_TRUE(stream->ReadArray(none, 0));  // nothing asked at the end still succeeds
  EXPECT_EQ(stream->Read(), 0);
  EXPECT_TRUE(stream->HasError());
  EXPECT_EQ(stream->Available(), 3u);  // the block's size, not what remains
  stream->Release();
}

TEST(YByteArrayInputStreamTest, SkipStopsAtTheEndAndShortArraysCopyNothing) {
  const BYTE data[] = {1, 2, 3};
  YByteArrayInputStream* stream = YByteArrayInputStream::CreateStream(data, 3);
  EXPECT_EQ(stream->Skip(1), 1u);
  BYTE buffer[4] = {9, 9, 9, 9};
  EXPECT_FALSE(stream->ReadArray(buffer, 3));
  EXPECT_EQ(buffer[0], 9);
  EXPECT_TRUE(stream->HasError());
  EXPECT_TRUE(stream->ReadArray(buffer, 2));
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[1], 3);
  EXPECT_EQ(stream->Skip(10), 3u);
  EXPECT_TRUE(stream->Close());
  EXPECT_FALSE(stream->HasError());
  EXPECT_EQ(stream->Available(), 0u);
  void* out = nullptr;
  for (const IID& iid : {__uuidof(YIInputStream), __uuidof(YIStream), IID_IUnknown}) {
    ASSERT_EQ(stream->QueryInterface(iid, &out), S_OK);
    stream->Release();
  }
  EXPECT_EQ(stream->QueryInterface(__uuidof(YIOutputStream), &out), E_NOINTERFACE);
  EXPECT_EQ(stream->Release(), 0u);
}

TEST(YByteArrayOutputStreamTest, CollectsBytesAndCanAppendItsOwnBytes) {
  YByteArrayOutputStream* stream = YByteArrayOutputStream::CreateStream();
  EXPECT_TRUE(stream->Write('a'));
  EXPECT_TRUE(stream->WriteArray(reinterpret_cast<const BYTE*>("bc"), 2));
  EXPECT_TRUE(stream->WriteArray(stream->toByteArray(), stream->Size()));
  EXPECT_EQ(BytesOf(stream), "abcabc");
  EXPECT_TRUE(stream->Flush());
  EXPECT_FALSE(stream->Close());
  EXPECT_EQ(stream->Size(), 6u);

  YByteArrayOutputStream* copy = YByteArrayOutputStream::CreateStream();
  EXPECT_TRUE(stream->WriteTo(copy));
  EXPECT_EQ(BytesOf(copy), "abcabc");
  stream->Reset();
  EXPECT_EQ(stream->Size(), 0u);
  copy->Release();
  stream->Release();
}

TEST(YFileStreamTest, WritesAndReadsAFileAndFailsOnceClosed) {
  tw::testing::ScopedTempDir dir;
  std::u16string path = Wide(std::filesystem::path(dir.path()) / "data.bin");
  YFileOutputStream* out = YFileOutputStream::CreateStream(path.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write('x'));
  EXPECT_TRUE(out->WriteArray(reinterpret_cast<const BYTE*>("yz"), 2));
  EXPECT_TRUE(out->WriteArray(nullptr, 0));
  EXPECT_TRUE(out->Flush());
  EXPECT_TRUE(out->Close());
  EXPECT_FALSE(out->Write('w'));
  EXPECT_TRUE(out->HasError());
  EXPECT_FALSE(out->Close());
  out->Release();

  YFileInputStream* in = YFileInputStream::CreateStream(path.c_str());
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Skip(1), 1u);
  EXPECT_EQ(in->Available(), 3u);
  EXPECT_EQ(in->Read(), 'y');  // Available put the position back
  BYTE buffer[2] = {0, 0};
  EXPECT_FALSE(in->ReadArray(buffer, 2));
  EXPECT_TRUE(in->HasError());
  EXPECT_TRUE(in->Close());
  EXPECT_FALSE(in->Close());
  EXPECT_EQ(in->Read(), 0);
  in->Release();

  EXPECT_EQ(YFileInputStream::CreateStream((path + u".missing").c_str()), nullptr);
  EXPECT_EQ(YFileOutputStream::CreateStream(Wide(std::filesystem::path(dir.path()) / "no" / "f").c_str()), nullptr);
}

TEST(YDataStreamTest, WritesLittleEndianValuesAndCountedTexts) {
  YByteArrayOutputStream* bytes = YByteArrayOutputStream::CreateStream();
  {
    YDataOutputStream out(bytes);
    EXPECT_TRUE(out.WriteBoolean(true));
    EXPECT_TRUE(out.WriteByte(0x7F));
    EXPECT_TRUE(out.WriteWord(0x1234));
    EXPECT_TRUE(out.WriteDWord(0x01020304));
    EXPECT_TRUE(out.WriteString(u"ab"));
    EXPECT_TRUE(out.WriteString(u""));
  }
  EXPECT_EQ(BytesOf(bytes), std::string("\x01\x7F\x34\x12\x04\x03\x02\x01\x02\x00"
                                        "a\0b\0\x00\x00",
                                        16));

  YByteArrayInputStream* source = YByteArrayInputStream::CreateStream(bytes->toByteArray(), bytes->Size());
  YDataInputStream in(source);
  source->Release();  // the data stream holds its own reference
  EXPECT_TRUE(in.ReadBoolean());
  EXPECT_EQ(in.ReadByte(), 0x7F);
  EXPECT_EQ(in.ReadWord(), 0x1234);
  EXPECT_EQ(in.ReadDWord(), 0x01020304u);
  WCHAR* text = nullptr;
  EXPECT_EQ(in.ReadString(&text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"ab");
  YyxFree(text);
  in.ReadString(&text);
  EXPECT_EQ(std::u16string(text), u"");
  YyxFree(text);
  // Nothing left: the count cannot be read and the text stays null.
  WCHAR marker[] = u"x";
  text = marker;
  in.ReadString(&text);
  EXPECT_EQ(text, nullptr);
  bytes->Release();
}

TEST(YDataStreamTest, TextReadsStopAtAnEmbeddedZeroAndOverlongTextsAreRefused) {
  const BYTE data[] = {3, 0, 'a', 0, 0, 0, 'b', 0};
  YByteArrayInputStream* source = YByteArrayInputStream::CreateStream(data, sizeof data);
  YDataInputStream in(source);
  source->Release();
  WCHAR* text = nullptr;
  in.ReadString(&text);
  EXPECT_EQ(std::u16string(text), u"a");
  YyxFree(text);

  YByteArrayOutputStream* bytes = YByteArrayOutputStream::CreateStream();
  YDataOutputStream out(bytes);
  std::u16string longText(65536, u'x');
  EXPECT_FALSE(out.WriteString(longText.c_str()));
  EXPECT_EQ(bytes->Size(), 0u);
  longText.pop_back();
  EXPECT_TRUE(out.WriteString(longText.c_str()));
  EXPECT_EQ(bytes->Size(), 2u + 2u * 65535u);
  bytes->Release();
}

class YGZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IUnknown* unknown = YGZip::CreateInstance();
    ASSERT_EQ(unknown->QueryInterface(__uuidof(YIGZip), reinterpret_cast<void**>(&gzip_)), S_OK);
    unknown->Release();
    gzip = static_cast<YGZip*>(gzip_);
  }
  void TearDown() override { gzip_->Release(); }

  std::filesystem::path Path(const std::string& name) const { return std::filesystem::path(dir_.path()) / name; }

  YGZip* gzip = nullptr;

 private:
  YIGZip* gzip_ = nullptr;
  tw::testing::ScopedTempDir dir_;
};

// Text that compresses well but is not trivial, over several 16384-byte blocks.
std::string Sample() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  return text;
}

TEST_F(YGZipTest, RoundTripsFileToFileAlsoWithAJapaneseName) {
  for (const std::string name : {"plain.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"}) {
    WriteBytes(Path(name), Sample());
    std::u16string source = Wide(Path(name));
    std::u16string archive = source + u".gz";
    ASSERT_EQ(gzip->CompressFile2File(archive.c_str(), source.c_str()), 0) << name;
    // A real gzip file that zlib itself reads.
    gzFile check = gzopen(tw::Utf16ToUtf8(archive).c_str(), "rb");
    ASSERT_NE(check, nullptr);
    gzclose(check);
    std::filesystem::remove(Path(name));
    ASSERT_EQ(gzip->ExpandFile2File(nullptr, archive.c_str()), 0) << name;
    EXPECT_EQ(ReadBytes(Path(name)), Sample()) << name;
  }
}

TEST_F(YGZipTest, ExpandsIntoAGivenDestinationAndTakesTheExtensionInAnyCase) {
  WriteBytes(Path("a"), "hello");
  ASSERT_EQ(gzip->CompressFile2File(Wide(Path("a.GZ")).c_str(), Wide(Path("a")).c_str()), 0);
  std::filesystem::remove(Path("a"));
  EXPECT_EQ(gzip->ExpandFile2File(nullptr, Wide(Path("a.GZ")).c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("a")), "hello");
  EXPECT_EQ(gzip->ExpandFile2File(Wide(Path("other")).c_str(), Wide(Path("a.GZ")).c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("other")), "hello");
}

TEST_F(YGZipTest, ReportsEachFailureByItsCode) {
  WriteBytes(Path("src"), "data");
  WriteBytes(Path("src.zip"), "data");
  EXPECT_EQ(gzip->CompressFile2File(Wide(Path("missing.gz")).c_str(), Wide(Path("missing")).c_str()), 48);
  EXPECT_FALSE(std::filesystem::exists(Path("missing.gz")));
  EXPECT_EQ(gzip->CompressFile2File(Wide(Path("no/dir.gz")).c_str(), Wide(Path("src")).c_str()), 67);
  EXPECT_EQ(gzip->ExpandFile2File(nullptr, Wide(Path("src.zip")).c_str()), 33);
  EXPECT_EQ(gzip->ExpandFile2File(nullptr, Wide(Path("gone.gz")).c_str()), 48);
  ASSERT_EQ(gzip->CompressFile2File(Wide(Path("src.gz")).c_str(), Wide(Path("src")).c_str()), 0);
  EXPECT_EQ(gzip->ExpandFile2File(Wide(Path("no/dir")).c_str(), Wide(Path("src.gz")).c_str()), 65);
  // A damaged archive gives zlib's error number.
  std::string damaged = ReadBytes(Path("src.gz"));
  for (size_t i = 10; i < damaged.size() - 8; ++i) damaged[i] = char(damaged[i] ^ 0x5A);
  WriteBytes(Path("bad.gz"), damaged);
  EXPECT_LT(gzip->ExpandFile2File(Wide(Path("bad")).c_str(), Wide(Path("bad.gz")).c_str()), 0);
  for (int code : {gzip->CompressFile2Stream(nullptr, nullptr), gzip->CompressStream2File(nullptr, nullptr),
                   gzip->CompressStream2Stream(nullptr, nullptr), gzip->ExpandFile2Stream(nullptr, nullptr),
                   gzip->ExpandStream2File(nullptr, nullptr), gzip->ExpandStream2Stream(nullptr, nullptr)})
    EXPECT_EQ(code, 8192);
}

TEST_F(YGZipTest, AFileIsNeverBothSourceAndTarget) {
  WriteBytes(Path("self.gz"), "plain");
  EXPECT_EQ(gzip->CompressFile2File(Wide(Path("self.gz")).c_str(), Wide(Path("self.gz")).c_str()), 67);
  EXPECT_EQ(ReadBytes(Path("self.gz")), "plain");
  WriteBytes(Path("s"), Sample());
  ASSERT_EQ(gzip->CompressFile2File(Wide(Path("s.gz")).c_str(), Wide(Path("s")).c_str()), 0);
  std::string archive = ReadBytes(Path("s.gz"));
  EXPECT_EQ(gzip->ExpandFile2File(Wide(Path("s.gz")).c_str(), Wide(Path("s.gz")).c_str()), 65);
  EXPECT_EQ(ReadBytes(Path("s.gz")), archive);
}

TEST_F(YGZipTest, ATruncatedArchiveIsNotReportedAsSuccess) {
  WriteBytes(Path("big"), Sample());
  ASSERT_EQ(gzip->CompressFile2File(Wide(Path("big.gz")).c_str(), Wide(Path("big")).c_str()), 0);
  std::string archive = ReadBytes(Path("big.gz"));
  WriteBytes(Path("cut.gz"), archive.substr(0, archive.size() / 2));
  EXPECT_NE(gzip->ExpandFile2File(Wide(Path("cut")).c_str(), Wide(Path("cut.gz")).c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("cut"))) << "no part of the text is left";
  // A destination that was there keeps what it held, and nothing is left beside it.
  WriteBytes(Path("kept"), "before");
  EXPECT_NE(gzip->ExpandFile2File(Wide(Path("kept")).c_str(), Wide(Path("cut.gz")).c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("kept")), "before");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("kept").parent_path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 4u);  // big, big.gz, cut.gz, kept
}

TEST_F(YGZipTest, LevelAndStrategyAcceptOnlyTheirRanges) {
  gzip->SetCompressLevel(12);
  EXPECT_EQ(gzip->m_nCompressLevel, 6);
  gzip->SetCompressLevel(0);
  EXPECT_EQ(gzip->m_nCompressLevel, 0);
  gzip->SetStrategy(4);
  EXPECT_EQ(gzip->m_nStrategy, 0);
  gzip->SetStrategy(2);
  EXPECT_EQ(gzip->m_nStrategy, 2);
  // Level 0 stores: the archive is larger than the text.
  WriteBytes(Path("s"), Sample());
  ASSERT_EQ(gzip->CompressFile2File(Wide(Path("s.gz")).c_str(), Wide(Path("s")).c_str()), 0);
  EXPECT_GT(std::filesystem::file_size(Path("s.gz")), Sample().size());
}

TEST_F(YGZipTest, IdentifiesItselfAsAPlugin) {
  WCHAR* guid = nullptr;
  gzip->GetPluginGuid(&guid);
  EXPECT_EQ(std::u16string(guid), u"{B90CF474-E7FA-44FB-A0AD-328A2A6813A9}");
  YyxFree(guid);
  EXPECT_EQ(gzip->GetPluginVersion(), 100);
  EXPECT_TRUE(gzip->InitializePlugin());
  EXPECT_FALSE(gzip->IsEventEnabled(IID_IUnknown));
  void* plugin = nullptr;
  ASSERT_EQ(gzip->QueryInterface(__uuidof(YIPlugin), &plugin), S_OK);
  static_cast<IUnknown*>(plugin)->Release();
  EXPECT_EQ(gzip->QueryInterface(IID_IDispatch, &plugin), E_NOINTERFACE);
  WCHAR version[8] = {};
  WCHAR* buffer = version;
  gzip->GetVersionString(&buffer);
  EXPECT_EQ(std::u16string(version), u"1.2.3");
}

}  // namespace
