// The Trident pages' responses read through the pass-through protocol handler (which looks at
// each block for a page's own compatibility meta tag) against the wrapped protocol's Read
// alone: a 10 MB HTML response read in 64 KB blocks, printed as the handler's cost as a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "BenchMain.h"
#include "CompatList.h"
#include "PassThroughProtocol.h"
#include "core_library/RefHolder.h"
#include "platform/com/object.h"
#include "platform/net/protocol.h"
#include "platform/registry.h"

namespace {

constexpr std::size_t kResponseBytes = 10 * 1024 * 1024;
constexpr ULONG kBlock = 64 * 1024;

// A protocol whose response is the same 10 MB page, handed out block by block from the start
// after every Start.
class PageProtocol final
    : public tw::OwnedComObject<tw::AlsoAnswers<IInternetProtocolEx, __uuidof(IInternetProtocol), __uuidof(IInternetProtocolRoot)>,
                                IWinInetHttpInfo> {
 public:
  PageProtocol() {
    page_ = "<html><head>\n<meta charset=\"utf-8\">\n<title>t</title>\n</head><body>";
    while (page_.size() < kResponseBytes) page_ += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n";
    page_.resize(kResponseBytes);
  }
  STDMETHODIMP Start(LPCWSTR, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override { return S_OK; }
  STDMETHODIMP Continue(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP Abort(HRESULT, DWORD) override { return S_OK; }
  STDMETHODIMP Terminate(DWORD) override { return S_OK; }
  STDMETHODIMP Suspend() override { return S_OK; }
  STDMETHODIMP Resume() override { return S_OK; }
  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override {
    const std::size_t count = std::min<std::size_t>(size, page_.size() - position_);
    std::memcpy(buffer, page_.data() + position_, count);
    position_ += count;
    *read = ULONG(count);
    return position_ < page_.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
  STDMETHODIMP UnlockRequest() override { return S_OK; }
  STDMETHODIMP StartEx(IUri*, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP QueryOption(DWORD, LPVOID, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInfo(DWORD, LPVOID, DWORD*, DWORD*, DWORD*) override { return S_FALSE; }
  void Rewind() { position_ = 0; }

 private:
  std::string page_;
  std::size_t position_ = 0;
};

std::size_t ReadAll(IInternetProtocol* protocol, char* buffer) {
  std::size_t total = 0;
  ULONG read = 0;
  HRESULT more = S_OK;
  do {
    more = protocol->Read(buffer, kBlock, &read);
    total += read;
  } while (more == S_OK);
  return total;
}

void TargetReadAlone(benchmark::State& state) {
  PageProtocol target;
  std::string buffer(kBlock, '\0');
  for (auto _ : state) {
    target.Rewind();
    benchmark::DoNotOptimize(ReadAll(&target, buffer.data()));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kResponseBytes));
}
BENCHMARK(TargetReadAlone)->Unit(benchmark::kMillisecond);

void ReadThroughHandler(benchmark::State& state) {
  PageProtocol target;
  auto protocol = ComPtr<IInternetProtocolEx>::Adopt(CreatePassThroughProtocol());
  ComPtr<IPassThroughAttach> attach = UnknownPtr(protocol.Get()).As<IPassThroughAttach>();
  attach->AttachTarget(static_cast<IInternetProtocolEx*>(&target));
  IUri* uri = nullptr;
  CreateUri(u"http://unlisted.example/page.html", 0, 0, &uri);
  std::string buffer(kBlock, '\0');
  for (auto _ : state) {
    protocol->StartEx(uri, nullptr, nullptr, 0, 0);
    benchmark::DoNotOptimize(ReadAll(protocol.Get(), buffer.data()));
  }
  uri->Release();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kResponseBytes));
}
BENCHMARK(ReadThroughHandler)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .setUp =
        [] {
          // Internet Explorer 10's handling: every block of an unlisted page is looked at.
          HKEY key = nullptr;
          if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
          const std::u16string version = u"10.0.9200.16384";
          RegSetValueExW(key, u"svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                         DWORD((version.size() + 1) * 2));
          RegCloseKey(key);
          CompatList::Instance().Configure(true, CompatList::Sources{});
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "10 MB read through the handler / the target's Read alone:",
                                    "ReadThroughHandler", "TargetReadAlone");
        },
});

}  // namespace
