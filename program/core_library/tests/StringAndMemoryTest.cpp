#include <gtest/gtest.h>

#include <cstring>

#include "ValueTestSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ValueObjects.h"

namespace {

TEST(YziString, MakesTextFromEachSource) {
  const struct {
    YziString* string;
    std::u16string text;
  } cases[] = {
      {YziString::FromChars(nullptr), u""},
      {YziString::FromChars(u"abc"), u"abc"},
      {YziString::FromStdString(std::u16string(u"ab\0cd", 5)), u"ab"},
      {YziString::FromCString(CStringW(u"日本")), u"日本"},
  };
  for (const auto& c : cases) {
    auto string = StringPtr::Adopt(c.string);
    INT length = -1;
    EXPECT_EQ(string->GetLength(&length), S_OK);
    EXPECT_EQ(length, INT(c.text.size()));
    EXPECT_EQ(TextOf(string.Get()), c.text);
  }
}

TEST(YziString, BstrIsANewCopyEvenWhenEmpty) {
  auto empty = StringPtr::Adopt(YziString::FromChars(u""));
  BSTR text = nullptr;
  ASSERT_EQ(empty->GetBSTR(&text), S_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 0u);
  SysFreeString(text);

  auto string = StringPtr::Adopt(YziString::FromChars(u"xyz"));
  ASSERT_EQ(string->GetBSTR(&text), S_OK);
  EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"xyz");
  SysFreeString(text);
  EXPECT_EQ(string->GetBSTR(nullptr), E_POINTER);
  EXPECT_EQ(string->GetLength(nullptr), E_POINTER);
  EXPECT_EQ(string->GetBuffer(nullptr), E_POINTER);
}

TEST(YziString, AnswersOnlyItsOwnInterface) {
  auto string = StringPtr::Adopt(YziString::FromChars(u"x"));
  UnknownPtr unknown;
  EXPECT_EQ(string->QueryInterface(__uuidof(IUnknown), unknown.PutVoid()), S_OK);
  ComPtr<YzIVariant> variant;
  EXPECT_EQ(string->QueryInterface(__uuidof(YzIVariant), variant.PutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(variant);
}

TEST(YziMemory, OwnsACopyAndAZeroSizeBlockStillHasAnAddress) {
  unsigned char bytes[] = {1, 2, 3};
  auto memory = YziMemory::Create(3, bytes);
  bytes[0] = 9;
  ULONG size = 0;
  LPVOID data = nullptr;
  ASSERT_EQ(memory->GetSize(&size), S_OK);
  ASSERT_EQ(memory->GetData(&data), S_OK);
  EXPECT_EQ(size, 3u);
  EXPECT_NE(data, bytes);
  EXPECT_EQ(static_cast<unsigned char*>(data)[0], 1);

  auto empty = YziMemory::Create(0, nullptr);
  ASSERT_EQ(empty->GetData(&data), S_OK);
  EXPECT_NE(data, nullptr);
  EXPECT_TRUE(empty->IsOwned());
}

TEST(YziMemory, SetDataReplacesAWrappedBlockAndAnUnknownModeEmpties) {
  unsigned char foreign[] = {7, 7};
  auto memory = ComPtr<YziMemory>::Adopt(YziMemory::Wrap(2, foreign));
  EXPECT_FALSE(memory->IsOwned());
  unsigned char next[] = {4, 5, 6};
  ASSERT_EQ(memory->SetData(3, next, 1), S_OK);
  EXPECT_TRUE(memory->IsOwned());
  EXPECT_EQ(foreign[0], 7);
  LPVOID data = nullptr;
  memory->GetData(&data);
  EXPECT_EQ(std::memcmp(data, next, 3), 0);

  EXPECT_EQ(memory->SetData(3, next, 2), S_OK);
  ULONG size = 1;
  memory->GetSize(&size);
  memory->GetData(&data);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_FALSE(memory->IsOwned());
}

TEST(TextPair, StartsEmptyAndHandsOutCopies) {
  auto pair = TextPair::Create();
  StringPtr first, second;
  ASSERT_EQ(pair->GetFirst(first.Put()), S_OK);
  ASSERT_EQ(pair->GetSecond(second.Put()), S_OK);
  EXPECT_EQ(TextOf(first.Get()), u"");
  EXPECT_EQ(TextOf(second.Get()), u"");

  pair->SetFirst(u"title");
  StringPtr before;
  pair->GetFirst(before.Put());
  pair->SetFirst(u"other");
  StringPtr after;
  pair->GetFirst(after.Put());
  EXPECT_NE(before.Get(), after.Get());
  EXPECT_EQ(TextOf(before.Get()), u"title");
  EXPECT_EQ(TextOf(after.Get()), u"other");
  pair->SetSecond(nullptr);
  pair->GetSecond(second.Put());
  EXPECT_EQ(TextOf(second.Get()), u"");
  EXPECT_EQ(pair->GetFirst(nullptr), E_POINTER);
}

TEST(FunctionTask, RunsItsCallableAndReportsWhatItCannotRun) {
  int runs = 0;
  auto task = ComPtr<YzITask>::Adopt(MakeTask([&] { ++runs; }));
  EXPECT_EQ(task->Execute(), S_OK);
  EXPECT_EQ(task->Execute(), S_OK);
  EXPECT_EQ(runs, 2);

  // Neither an empty callable nor a throwing one may let an exception out of Execute.
  auto empty = ComPtr<YzITask>::Adopt(MakeTask(std::function<void()>()));
  EXPECT_EQ(empty->Execute(), E_FAIL);
  auto failing = ComPtr<YzITask>::Adopt(MakeTask([] { ATL::AtlThrow(E_OUTOFMEMORY); }));
  EXPECT_EQ(failing->Execute(), E_OUTOFMEMORY);
}

}  // namespace
