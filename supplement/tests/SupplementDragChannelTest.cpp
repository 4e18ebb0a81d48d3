// The drag channel between processes: an owner host whose callback answers, and source hosts
// whose drop-target events it answers, each a child process of the test binary. The owner's
// callback prints each report and answers by its method: "Veto" skips, "Zero" clears the
// effect, "Echo" gives back the point's x as the effect and skips odd ones, "DoDragDrop" skips
// the drag before it when the owner was told to veto drags.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DragChannel.h"
#include "platform/com/dragdrop.h"
#include "platform/com/stream.h"
#include "platform/kernel.h"
#include "platform/shell/dragdrop.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;

HMODULE LoadSupplement() { return LoadLibraryW(tw::Utf8ToUtf16(SUPPLEMENT_MODULE_PATH).c_str()); }

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Shown(const std::u16string& text) {
  std::string shown;
  for (char c : tw::Utf16ToUtf8(text)) shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return shown;
}

std::atomic<bool> g_vetoDrags{false};

bool OwnerCallback(supplement::DragFieldMap* fields, DWORD* effect) {
  auto& f = *fields;
  Say("CB " + Shown(f[u"method"]) + " before=" + Shown(f[u"before"]) + " text=" + Shown(f[u"text"]) +
      " files=" + Shown(f[u"filename"]) + " x=" + Shown(f[u"pt_x"]) + " effect=" + Shown(f[u"effect"]) +
      " own=" + (f[u"procid"] == tw::Utf8ToUtf16(std::to_string(GetCurrentProcessId())) ? "1" : "0"));
  if (f[u"method"] == u"Zero") *effect = 0;
  if (f[u"method"] == u"Echo") {
    *effect = static_cast<DWORD>(tw::WideToInt(f[u"pt_x"].c_str()));
    return *effect % 2 == 1;
  }
  if (f[u"method"] == u"DoDragDrop") return g_vetoDrags && f[u"before"] == u"true";
  return f[u"method"] == u"Veto";
}

// A drag source that ends the drag at its first question, counting them.
class CancellingSource final : public IDropSource {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = this;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryContinueDrag(BOOL, DWORD) override {
    ++asked;
    return DRAGDROP_S_CANCEL;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return S_OK; }
  int asked = 0;
};

std::string Drag(IDataObject* data) {
  CancellingSource source;
  DWORD effect = 77;
  const HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
  char line[96];
  std::snprintf(line, sizeof line, "drag hr=%#lx asked=%d effect=%lu", static_cast<unsigned long>(hr), source.asked,
                static_cast<unsigned long>(effect));
  return line;
}

TW_CHILD_MODE(drag_owner) {
  HMODULE module = LoadSupplement();
  auto* hook = reinterpret_cast<std::intptr_t (*)(supplement::DragCallback, const char16_t*)>(
      GetProcAddress(module, "HookIDropTargetInAllProcess"));
  auto* notify = reinterpret_cast<bool (*)(bool, bool, const char16_t*, IDataObject*, DWORD, const POINT*, DWORD*)>(
      GetProcAddress(module, "DropTargetNotify"));
  if (!hook || !notify) return 3;
  hook(&OwnerCallback, u"TarnwickDragTest");
  DWORD effect = 1;
  Say(std::string("owner ready, own report ") + (notify(true, false, u"Veto", nullptr, 0, nullptr, &effect) ? "1" : "0"));
  // Commands: "veto 0|1" sets the answer to drags (acknowledged), "drag" drags here.
  for (std::string line; std::getline(std::cin, line);) {
    if (line.rfind("veto ", 0) == 0) {
      g_vetoDrags = line == "veto 1";
      Say(line);
    } else if (line == "drag") {
      auto* hookSource = reinterpret_cast<std::intptr_t (*)(const char16_t*)>(GetProcAddress(module, "HookDragSource"));
      hookSource(u"TarnwickDragTest");
      Say(Drag(nullptr));
    }
  }
  return 0;
}

// A data object with a text and a file list.
class FileData final : public IDataObject {
 public:
  FileData(std::u16string text, std::vector<std::u16string> files) : text_(std::move(text)), files_(std::move(files)) {}
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = this;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    std::vector<unsigned char> bytes;
    if (format->cfFormat == CF_UNICODETEXT) {
      Append(bytes, text_.c_str(), (text_.size() + 1) * 2);
    } else if (format->cfFormat == CF_HDROP) {
      DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
      Append(bytes, &head, sizeof head);
      for (const std::u16string& file : files_) Append(bytes, file.c_str(), (file.size() + 1) * 2);
      Append(bytes, u"", 2);
    } else {
      return DV_E_FORMATETC;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  static void Append(std::vector<unsigned char>& bytes, const void* data, std::size_t size) {
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
  }
  std::u16string text_;
  std::vector<std::u16string> files_;
};

// Commands on its input, each answered with a line:
//   notify METHOD BEFORE X EFFECT [FILE...]   one report (files: a data object with them and a text)
//   echo N                                    N reports of "Echo", x = 0..N-1, each checked
//   drag                                      a drag of a text, which its source cancels at once
//   unhook                                    UnHookDragSource
TW_CHILD_MODE(drag_source) {
  HMODULE module = LoadSupplement();
  auto* hook = reinterpret_cast<std::intptr_t (*)(const char16_t*)>(GetProcAddress(module, "HookDragSource"));
  auto* notify = reinterpret_cast<bool (*)(bool, bool, const char16_t*, IDataObject*, DWORD, const POINT*, DWORD*)>(
      GetProcAddress(module, "DropTargetNotify"));
  if (!hook || !notify) return 3;
  hook(u"TarnwickDragTest");
  Say("source ready");
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string verb, method;
    in >> verb;
    if (verb == "notify") {
      int before = 0, x = 0;
      long long effectIn = 0;
      in >> method >> before >> x >> effectIn;
      std::vector<std::u16string> files;
      for (std::string file; in >> file;) files.push_back(tw::Utf8ToUtf16(file));
      FileData data(u"dragged text", files);
      DWORD effect = static_cast<DWORD>(effectIn);
      const POINT at{x, 7};
      const auto started = std::chrono::steady_clock::now();
      const bool skip = notify(before != 0, false, tw::Utf8ToUtf16(method).c_str(), files.empty() ? nullptr : &data, 0,
                               &at, &effect);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      Say("skip=" + std::to_string(skip) + " effect=" + std::to_string(effect) + " ms=" + std::to_string(took.count()));
    } else if (verb == "echo") {
      int n = 0;
      in >> n;
      int bad = 0;
      for (int x = 0; x < n; ++x) {
        DWORD effect = 12345;
        const POINT at{x, 0};
        const bool skip = notify(true, false, u"Echo", nullptr, 0, &at, &effect);
        if (effect != static_cast<DWORD>(x) || skip != (x % 2 == 1)) ++bad;
      }
      Say("echo bad=" + std::to_string(bad));
    } else if (verb == "drag") {
      FileData data(u"dragged text", {});
      Say(Drag(&data));
    } else if (verb == "unhook") {
      reinterpret_cast<std::intptr_t (*)()>(GetProcAddress(module, "UnHookDragSource"))();
      Say("unhooked");
    }
  }
  return 0;
}

std::string WithoutTime(const std::string& answer) { return answer.substr(0, answer.find(" ms=")); }

TEST(SupplementDragChannel, TheOwnersCallbackAnswersEachSourcesReport) {
  ChildProcess owner = ChildProcess::InMode("drag_owner", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(owner.ReadLine(), "owner ready, own report 0") << "the owner reports nothing to itself";
  ChildProcess source = ChildProcess::InMode("drag_source", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(source.ReadLine(), "source ready");
  const auto ask = [&](const std::string& command) {
    source.Write(command + "\n");
    return WithoutTime(source.ReadLine().value_or("(none)"));
  };
  struct Case {
    const char* command;
    const char* answer;
    const char* callback;
  };
  const Case cases[] = {
      {"notify Drop 1 -5 2", "skip=0 effect=2", "CB Drop before=true text= files=!!! x=-5 effect=2 own=0"},
      {"notify Veto 0 3 1", "skip=1 effect=1", "CB Veto before=false text= files=!!! x=3 effect=1 own=0"},
      {"notify Zero 1 0 7", "skip=0 effect=0", "CB Zero before=true text= files=!!! x=0 effect=7 own=0"},
      {"notify Drop 1 0 2147483649", "skip=0 effect=2147483649",
       "CB Drop before=true text= files=!!! x=0 effect=-2147483647 own=0"},
      {"notify Drop 1 0 1 /tmp/a.txt /tmp/b.txt", "skip=0 effect=1",
       "CB Drop before=true text=dragged text files=/tmp/a.txt\\r\\n/tmp/b.txt\\r\\n x=0 effect=1 own=0"},
      {"notify Drop 0 0 1", "skip=0 effect=1",
       "CB Drop before=false text= files=/tmp/a.txt\\r\\n/tmp/b.txt\\r\\n x=0 effect=1 own=0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.command), c.answer) << c.command;
    EXPECT_EQ(owner.ReadLine(), c.callback) << c.command;
  }
  owner.CloseInput();
  owner.Wait();
}

// A drag of a source is reported before and after; a veto before it answers 0 with no drag. The
// owner's own drags go to its callback directly; an unhooked source drags unreported.
TEST(SupplementDragChannel, DragsAreReportedAroundAndAVetoStopsThem) {
  ChildProcess owner = ChildProcess::InMode("drag_owner", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(owner.ReadLine(), "owner ready, own report 0");
  ChildProcess source = ChildProcess::InMode("drag_source", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(source.ReadLine(), "source ready");
  const auto tell = [&](const std::string& command) {
    owner.Write(command + "\n");
    return owner.ReadLine().value_or("(none)");
  };
  const std::string before = "CB DoDragDrop before=true text= files=!!! x=0 effect=0 own=0";
  const std::string after = "CB DoDragDrop before=false text= files=!!! x=0 effect=0 own=0";

  ASSERT_EQ(tell("veto 1"), "veto 1");
  source.Write("drag\n");
  EXPECT_EQ(source.ReadLine(), "drag hr=0 asked=0 effect=0") << "vetoed: no drag, and S_OK";
  EXPECT_EQ(owner.ReadLine(), before);
  EXPECT_EQ(owner.ReadLine(), after) << "the report after a vetoed drag is still made";

  ASSERT_EQ(tell("veto 0"), "veto 0");
  source.Write("drag\n");
  EXPECT_EQ(source.ReadLine(), "drag hr=0x40101 asked=1 effect=0") << "the drag ran and was cancelled";
  EXPECT_EQ(owner.ReadLine(), before);
  EXPECT_EQ(owner.ReadLine(), after);

  source.Write("unhook\ndrag\n");
  EXPECT_EQ(source.ReadLine(), "unhooked");
  EXPECT_EQ(source.ReadLine(), "drag hr=0x40101 asked=1 effect=0");
  // Nothing came from the unhooked drag: the next line is the owner's own drag, vetoed.
  ASSERT_EQ(tell("veto 1"), "veto 1");
  owner.Write("drag\n");
  EXPECT_EQ(owner.ReadLine(), "CB DoDragDrop before=true text= files= x= effect= own=0");
  EXPECT_EQ(owner.ReadLine(), "CB DoDragDrop before=false text= files= x= effect= own=0");
  EXPECT_EQ(owner.ReadLine(), "drag hr=0 asked=0 effect=0");
  owner.CloseInput();
  EXPECT_EQ(owner.Wait(), 0);
}

TEST(SupplementDragChannel, TwoSourcesAtOnceEachGetTheirOwnAnswers) {
  ChildProcess owner = ChildProcess::InMode("drag_owner", {}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(owner.ReadLine().has_value());
  ChildProcess first = ChildProcess::InMode("drag_source", {}, {.readOutput = true, .writeInput = true});
  ChildProcess second = ChildProcess::InMode("drag_source", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(first.ReadLine(), "source ready");
  ASSERT_EQ(second.ReadLine(), "source ready");
  first.Write("echo 200\n");
  second.Write("echo 200\n");
  EXPECT_EQ(first.ReadLine(), "echo bad=0");
  EXPECT_EQ(second.ReadLine(), "echo bad=0");
  owner.CloseInput();
  owner.Wait();
}

TEST(SupplementDragChannel, ASourceWhoseOwnerEndedGetsNoSkipWithinTheBound) {
  ChildProcess owner = ChildProcess::InMode("drag_owner", {}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(owner.ReadLine().has_value());
  ChildProcess source = ChildProcess::InMode("drag_source", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(source.ReadLine(), "source ready");
  owner.CloseInput();
  ASSERT_EQ(owner.Wait(), 0);
  source.Write("notify Veto 1 0 3\n");
  const std::optional<std::string> answer = source.ReadLine();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(WithoutTime(*answer), "skip=0 effect=3") << "no veto and the effect unchanged";
  const int took = std::stoi(answer->substr(answer->find(" ms=") + 4));
  EXPECT_GE(took, static_cast<int>(supplement::DragChannel::kAnswerMillis) - 100);
  EXPECT_LT(took, 25000);
}

// Whatever bytes the fields hold, the map has every key and no text past its field's room.
TEST(SupplementDragChannel, TheMapOfFieldsHoldsNoMoreThanTheirRoom) {
  auto fields = std::make_unique<supplement::DragFields>();
  std::memset(static_cast<void*>(fields.get()), 0x41, sizeof *fields);
  fields->pt_x = -5;
  const supplement::DragFieldMap map = supplement::DragFieldsToMap(*fields);
  EXPECT_EQ(map.size(), 15u);
  EXPECT_EQ(map.at(u"method").size(), 256u);
  EXPECT_EQ(map.at(u"pt_x"), u"-5");
  EXPECT_EQ(map.at(u"before"), u"true");
}

}  // namespace
