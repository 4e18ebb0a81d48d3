/*
 * Checks Base64 conversion, data protection, local memory, GUIDs and digests. ToBase64 and
 * FromBase64 wrap the usual pair of calls, one for the size and one for the data, while Protect
 * and Unprotect turn the blob interface into plain strings and free what the calls hand out. The
 * data protection tests share a key file under the current platform root: a blob opens only under
 * the root whose key made it. Scoped roots are nested inside a test to swap that key for a while.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypt.h"
#include "platform/root.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The first call has no buffer and reports the size with the terminator; the second writes the
// text and reports the length without it. For "foo" with line ends that is 7, then 6. The final
// resize drops the spare terminator.
std::string ToBase64(std::string_view bytes, DWORD flags = CRYPT_STRING_BASE64) {
  DWORD size = 0;
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  EXPECT_TRUE(CryptBinaryToStringA(data, DWORD(bytes.size()), flags, nullptr, &size));
  std::string text(size, '\0');
  EXPECT_TRUE(CryptBinaryToStringA(data, DWORD(bytes.size()), flags, text.data(), &size));
  EXPECT_EQ(size + 1, text.size());  // the written count leaves out the terminator
  text.resize(size);
  return text;
}

// Decodes wide Base64 with an explicit length, as callers that hold a string object do.
std::optional<std::string> FromBase64(std::u16string_view text) {
  // A length of 0 makes the call look for a terminator instead, so an empty view must still point
  // at one. The empty case does, since it views a string object.
  DWORD size = 0;
  if (!CryptStringToBinaryW(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
    return std::nullopt;
  std::string bytes(size, '\0');
  if (!CryptStringToBinaryW(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr))
    return std::nullopt;
  // Trims to the count the second call wrote, which the first call's answer need not match.
  bytes.resize(size);
  return bytes;
}

TEST(Base64, EncodesInSixtyFourCharacterLinesEachEndedByCrLf) {
  // Three bytes become four characters, so 48 bytes fill exactly one line of 64 and the 49th
  // starts a second. "xxx" encodes as "eHh4", hence 16 repeats, and a lone "x" as "eA==".
  const std::string b48(48, 'x'), b49(49, 'x');
  std::string x64;
  for (int i = 0; i < 16; ++i) x64 += "eHh4";
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg==\r\n"},
      {"fo", "Zm8=\r\n"},
      {"foo", "Zm9v\r\n"},
      {b48, x64 + "\r\n"},
      {b49, x64 + "\r\neA==\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(ToBase64(c.bytes), c.text);
    EXPECT_EQ(FromBase64(tw::Utf8ToUtf16(c.text)), c.bytes);
  }
  // With NOCRLF the two lines run together with no end mark; with NOCR each keeps a bare line
  // feed.
  EXPECT_EQ(ToBase64(b49, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF), x64 + "eA==");
  EXPECT_EQ(ToBase64(b49, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCR), x64 + "\neA==\n");

  // The text takes 6 characters and a terminator, so 8 are enough. As in the narrow form, the
  // count reported after writing leaves the terminator out.
  WCHAR wide[8];
  DWORD size = 8;
  ASSERT_TRUE(CryptBinaryToStringW(reinterpret_cast<const BYTE*>("fo"), 2, CRYPT_STRING_BASE64, wide, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::u16string(wide), u"Zm8=\r\n");
}

TEST(Base64, ReportsSizesAndArgumentErrorsAsWindowsDoes) {
  const BYTE data[] = {1, 2, 3};
  char small[4];
  DWORD size = sizeof small;
  SetLastError(0);
  // Three bytes need 4 characters, a line end and a terminator, 7 in all, so a buffer of 4 is
  // refused.
  EXPECT_FALSE(CryptBinaryToStringA(data, 3, CRYPT_STRING_BASE64, small, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
  EXPECT_FALSE(CryptBinaryToStringA(data, 3, CRYPT_STRING_BASE64, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A null pointer with a count of 3 is an argument error even though this is only a size query.
  EXPECT_FALSE(CryptBinaryToStringA(nullptr, 3, CRYPT_STRING_BASE64, nullptr, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  BYTE out[2];
  size = sizeof out;
  SetLastError(0);
  EXPECT_FALSE(CryptStringToBinaryA("Zm9v", 4, CRYPT_STRING_BASE64, out, &size, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
  // The size needed comes back even on failure, so the caller can retry with 3 bytes.
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(CryptStringToBinaryW(nullptr, 4, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A count of 0 reads up to the terminator; skip and flags report what was decoded.
  DWORD skip = 9, used = 9;
  size = 0;
  // Skip and used start at 9, a value neither should end with, so the checks below prove that both
  // were written.
  EXPECT_TRUE(CryptStringToBinaryA("Zm9v\r\n", 0, CRYPT_STRING_BASE64, nullptr, &size, &skip, &used));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(skip, 0u);
  EXPECT_EQ(used, DWORD(CRYPT_STRING_BASE64));
}

TEST(Base64, DecodingReadsOnlyTheGivenLengthAndSkipsWhiteSpace) {
  EXPECT_EQ(FromBase64(u"Zm9v\r\nYmFy\r\n"), "foobar");
  // White space may also split a group: "Ym", a line feed and "E=" still decode as "ba".
  EXPECT_EQ(FromBase64(u" Zm9v\tYm\nE=\n "), "fooba");
  // The view covers 4 of the 8 characters. Reading on to the terminator would give "foobar".
  EXPECT_EQ(FromBase64(std::u16string_view(u"Zm9vYmFy", 4)), "foo");
  // In turn: an unfinished group, a character outside the alphabet, a group with too few bits for
  // one byte, data after the padding, and a wide character that is not ASCII.
  for (std::u16string_view bad : {u"Zm9", u"Zm9v!", u"Z===", u"Zg==Zg==", u"Zm\u00E9v"}) {
    SCOPED_TRACE(tw::Utf16ToUtf8(bad));
    SetLastError(0);
    EXPECT_EQ(FromBase64(bad), std::nullopt);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  }
}

struct Protected {
  BOOL ok;
  std::string blob;
};

// Protects the data and returns the blob as a string of its own, so the API's memory can be freed
// before returning. An empty entropy is passed as a null pointer, which means that a test cannot
// ask for an entropy blob of length 0.
Protected Protect(std::string_view data, LPCWSTR description = nullptr, std::string_view entropy = {}) {
  DATA_BLOB in{DWORD(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
  DATA_BLOB extra{DWORD(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{0, nullptr};
  BOOL ok = CryptProtectData(&in, description, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0, &out);
  std::string blob(reinterpret_cast<char*>(out.pbData), out.cbData);
  if (out.pbData) {
    // LocalFree answers null on success and the handle itself on failure.
    EXPECT_EQ(LocalFree(out.pbData), nullptr);
  }
  return {ok, blob};
}

struct Unprotected {
  BOOL ok;
  DWORD error;
  std::string data;
  std::u16string description;
};

// Opens a blob and copies out the data, the description and the last error. The output starts with
// marker values, 12345 and an address of 1, so that a failing call which writes the size is
// noticed. These markers must never be read through or freed, which is why the copying and freeing
// stay in the success branch.
Unprotected Unprotect(std::string_view blob, std::string_view entropy = {}) {
  DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB extra{DWORD(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{12345, reinterpret_cast<BYTE*>(1)};
  LPWSTR description = nullptr;
  // Cleared first so that an error left by an earlier call cannot pass for one of this call.
  SetLastError(0);
  BOOL ok = CryptUnprotectData(&in, &description, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0, &out);
  // The last error is read before anything else is called, since LocalFree and others may change
  // it.
  Unprotected result{ok, GetLastError(), {}, {}};
  if (ok) {
    result.data.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
    // A string cannot be assigned from a null pointer, so this relies on success giving a
    // description, an empty one where none was stored.
    result.description = description;
    LocalFree(out.pbData);
    LocalFree(description);
  } else {
    // Nothing is handed out on failure.
    EXPECT_EQ(out.cbData, 12345u);
    EXPECT_EQ(description, nullptr);
  }
  return result;
}

TEST(DataProtection, RoundTripsDataDescriptionAndEntropyWithoutKeepingTheClearText) {
  const std::string secret = "correct horse battery staple";
  Protected p = Protect(secret, u"Password");
  ASSERT_TRUE(p.ok);
  // Searches the raw blob bytes for the whole secret.
  EXPECT_EQ(p.blob.find(secret), std::string::npos);
  Unprotected u = Unprotect(p.blob);
  ASSERT_TRUE(u.ok);
  EXPECT_EQ(u.data, secret);
  EXPECT_EQ(u.description, u"Password");

  // Two protections of the same data differ (fresh nonce each time).
  EXPECT_NE(Protect(secret).blob, Protect(secret).blob);

  Protected empty = Protect("");
  ASSERT_TRUE(empty.ok);
  // Even empty data gives a blob with content, so an empty blob can never stand for protected
  // empty data.
  EXPECT_FALSE(empty.blob.empty());
  EXPECT_EQ(Unprotect(empty.blob).data, "");

  Protected salted = Protect(secret, nullptr, "pepper");
  EXPECT_EQ(Unprotect(salted.blob, "pepper").data, secret);
  // Leaving the entropy out and giving a wrong one fail with the same error.
  EXPECT_EQ(Unprotect(salted.blob).error, DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(Unprotect(salted.blob, "salt").error, DWORD(ERROR_INVALID_DATA));
}

TEST(DataProtection, DamagedOrTruncatedBlobsFailCleanly) {
  Protected p = Protect("the data", u"d");
  ASSERT_TRUE(p.ok);
  // The description "d" takes 2 bytes, so the header is 11 bytes: magic at 0, version at 4,
  // description length at 5 and text at 9. Any change to the blob layout must be followed here, or
  // the names below point at the wrong regions.
  const std::size_t header = 4 + 1 + 4 + 2;  // magic, version, description length, "d"
  struct Region {
    const char* name;
    std::size_t offset;
  } regions[] = {
      {"magic", 0},           {"version", 4},  {"description length", 5}, {"description", 9},
      {"nonce", header + 3},  {"ciphertext", header + 12 + 2},       {"tag", p.blob.size() - 1},
  };
  for (const Region& r : regions) {
    SCOPED_TRACE(r.name);
    std::string damaged = p.blob;
    // Flipping one bit is sure to change the byte, whatever it held.
    damaged[r.offset] = char(damaged[r.offset] ^ 0x01);
    Unprotected u = Unprotect(damaged);
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.error, DWORD(ERROR_INVALID_DATA));
  }
  // The lengths are an empty blob, one that ends inside the magic, one of 11 + 12 + 15 = 38 bytes
  // that ends beyond the nonce, and one that lacks just its last byte.
  for (std::size_t length : {std::size_t(0), std::size_t(3), header + 12 + 15, p.blob.size() - 1}) {
    SCOPED_TRACE(length);
    Unprotected u = Unprotect(p.blob.substr(0, length));
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.error, DWORD(ERROR_INVALID_DATA));
  }
  SetLastError(0);
  DATA_BLOB out{};
  EXPECT_FALSE(CryptUnprotectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A count of 4 with no data is refused, much like the null pointer to the whole structure above.
  DATA_BLOB in{4, nullptr};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(DataProtection, KeyIsOwnerOnlyAndABlobOfAnotherKeyDoesNotOpen) {
  // Protecting something first makes sure that the key file exists before its mode is read.
  Protected p = Protect("mine");
  ASSERT_TRUE(p.ok);
  const std::string keyPath = tw::PlatformRoot() + "/crypt/user.key";
  struct stat st {};
  ASSERT_EQ(::stat(keyPath.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type. The key is readable and writable
  // by its owner alone, and its folder is closed to others as well.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat((tw::PlatformRoot() + "/crypt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same blob under another user's root, which holds a key of its own.
  {
    tw::testing::ScopedPlatformRoot other;
    // Gives the other root a key, so the failure below comes from a wrong key and not from a
    // missing one.
    ASSERT_TRUE(Protect("theirs").ok);
    Unprotected u = Unprotect(p.blob);
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.error, DWORD(ERROR_INVALID_DATA));
  }
  {
    // A root without any key cannot open it either, and unprotecting makes no key.
    tw::testing::ScopedPlatformRoot empty;
    // Opening must not create a key: a new one could not open this blob anyway.
    EXPECT_EQ(Unprotect(p.blob).error, DWORD(ERROR_INVALID_DATA));
    EXPECT_FALSE(std::filesystem::exists(tw::PlatformRoot() + "/crypt/user.key"));
  }
  // The scoped roots have ended, so the first root and its key are in use again and the blob
  // opens.
  EXPECT_EQ(Unprotect(p.blob).data, "mine");
}

TEST(DataProtection, ThreadsRacingForTheFirstKeyAgreeOnOne) {
  // Sized before the threads start, so each thread writes its own element and the vector never
  // moves its storage under them.
  std::vector<std::string> blobs(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < blobs.size(); ++i)
    threads.emplace_back([&blobs, i] { blobs[i] = Protect("same").blob; });
  // The blobs may be read only after the joins.
  for (auto& t : threads) t.join();
  // Had two threads ended up with different keys, a blob made with the one that was not kept would
  // fail to open.
  for (const std::string& blob : blobs) EXPECT_EQ(Unprotect(blob).data, "same");
  std::size_t keyFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tw::PlatformRoot() + "/crypt")) {
    (void)entry;
    ++keyFiles;
  }
  EXPECT_EQ(keyFiles, 1u);  // no temporary key left behind
}

TEST(DataProtection, AnUnreadableKeyIsNeverReplaced) {
  ASSERT_TRUE(Protect("x").ok);
  const std::string keyPath = tw::PlatformRoot() + "/crypt/user.key";
  // Cuts the key to 5 of its 32 bytes, so it can no longer be used.
  std::filesystem::resize_file(keyPath, 5);
  // Protecting must fail here instead of making a new key, because blobs made with the old key
  // would not open with a new one. The size check shows that the damaged file was left as it was.
  EXPECT_FALSE(Protect("y").ok);
  EXPECT_EQ(std::filesystem::file_size(keyPath), 5u);
}

TEST(LocalMemory, FreesOnlyItsOwnBlocks) {
  HLOCAL block = LocalAlloc(LPTR, 16);
  ASSERT_NE(block, nullptr);
  // LPTR asks for zeroed memory, so the last of the 16 bytes reads 0.
  EXPECT_EQ(static_cast<BYTE*>(block)[15], 0);
  EXPECT_EQ(LocalFree(block), nullptr);
  int onStack = 0;
  SetLastError(0);
  // An address that LocalAlloc did not hand out is returned unchanged, which signals failure, and
  // is not freed. Null counts as success.
  EXPECT_EQ(LocalFree(&onStack), &onStack);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(Guids, AreRandomVersionFourAndUnique) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 1000; ++i) {
    GUID g{};
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The top four bits of Data3 hold the version, 4 for random GUIDs, and the top two bits of
    // Data4[0] hold the variant, binary 10.
    EXPECT_EQ(g.Data3 & 0xF000, 0x4000);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    // 32 digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. The
    // returned count includes it.
    WCHAR text[39];
    ASSERT_EQ(StringFromGUID2(g, text, 39), 39);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

// A child forked after the parent made GUIDs must not hand out the ones the parent makes next.
TEST(Guids, DifferInAForkedChild) {
  // Made before the fork so that any generator state in the process is already set up and gets
  // copied into the child.
  GUID before{};
  ASSERT_EQ(CoCreateGuid(&before), S_OK);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GUID made{};
    // The GUID goes through the pipe as raw bytes, which works because both processes share one
    // layout.
    const bool written = CoCreateGuid(&made) == S_OK && write(pipeEnds[1], &made, sizeof made) == sizeof made;
    // _exit ends the child at once, without running exit handlers or flushing buffers inherited
    // from the parent, so the child does not carry on as a second test run.
    _exit(written ? 0 : 1);
  }
  // With the parent's write end closed, the read below sees end of file if the child dies without
  // writing, instead of waiting forever.
  close(pipeEnds[1]);
  GUID parent{};
  // The parent's first GUID after the fork, the one a child with the same copied state would also
  // make.
  ASSERT_EQ(CoCreateGuid(&parent), S_OK);
  GUID fromChild{};
  EXPECT_EQ(read(pipeEnds[0], &fromChild, sizeof fromChild), ssize_t(sizeof fromChild));
  close(pipeEnds[0]);
  int status = 0;
  // Waiting reaps the child and gives its exit status, which tells whether it made and wrote its
  // GUID.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(std::memcmp(&parent, &fromChild, sizeof parent), 0);
}

TEST(Digests, MatchPublishedTestVectors) {
  // The last argument picks the letter case: false gives lower-case digits here, true upper-case
  // ones in the MD5 check of "abc".
  auto hex = [](const auto& digest) { return tw::HexDigits(digest.data(), digest.size(), false); };
  EXPECT_EQ(hex(tw::Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(tw::HexDigits(tw::Md5("abc").data(), 16, true), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(hex(tw::Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(tw::Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 2202 and RFC 4231, test case 2.
  EXPECT_EQ(hex(tw::HmacSha1("Jefe", "what do ya want for nothing?")), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // Same key and message as the SHA-1 case above, so the two checks differ only in the hash.
  EXPECT_EQ(hex(tw::HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
