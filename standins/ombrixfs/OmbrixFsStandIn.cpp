#include "OmbrixFsStandIn.h"

#include "core_library/OmbrixFsBackEnd.h"
#include "platform/com/object.h"
#include "platform/kernel/thread.h"
#include "platform/utf16.h"

namespace standins {

namespace {

class Application final : public tw::ComObject<Application, IOmbrixFSApplication> {
 public:
  explicit Application(std::u16string version) : version_(std::move(version)) {}
  STDMETHODIMP GetVersion(BSTR* version) override {
    if (!version) return E_POINTER;
    *version = SysAllocString(version_.c_str());
    return *version ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::u16string version_;
};

class DocumentHandler final : public tw::ComObject<DocumentHandler, IUnknown> {};

class Instance final : public tw::ComObject<Instance, IOmbrixFSInstance> {
 public:
  explicit Instance(OmbrixFsStandIn* standIn) : standIn_(standIn) {}
  STDMETHODIMP IsRunning(LPCWSTR path, LPCWSTR name, LONG* running) override {
    if (!running) return E_POINTER;
    standIn_->Record(u"IsRunning " + std::u16string(path ? path : u"") + u" " + (name ? name : u""));
    if (const DWORD delay = standIn_->answerDelayMillis.load()) Sleep(delay);
    *running = standIn_->running.load() ? 1 : 0;
    return S_OK;
  }
  STDMETHODIMP Start(LPCWSTR program, LONG kind, LPCWSTR language, LPCWSTR, LPCWSTR) override {
    standIn_->Record(u"Start " + std::u16string(program ? program : u"") + u" " + tw::WideFormat(u"%d", int(kind)) + u" " +
                     (language ? language : u""));
    return S_OK;
  }

 private:
  OmbrixFsStandIn* standIn_;
};

template <class Made>
HRESULT HandOut(tw::ComRef<Made> made, REFIID riid, void** object) {
  if (!made) return E_OUTOFMEMORY;
  return made->QueryInterface(riid, object);
}

}  // namespace

OmbrixFsStandIn::OmbrixFsStandIn(Options options) : options_(std::move(options)) {
  if (options_.automation)
    cookies_.push_back(tw::RegisterComClass(CLSID_OmbrixFSApplication, [this](IUnknown*, REFIID riid, void** object) {
      return HandOut(Application::Make(options_.version), riid, object);
    }));
  if (options_.documentHandler)
    cookies_.push_back(tw::RegisterComClass(CLSID_OmbrixFSDocumentHandler, [](IUnknown*, REFIID riid, void** object) {
      return HandOut(DocumentHandler::Make(), riid, object);
    }));
  if (options_.instance)
    cookies_.push_back(tw::RegisterComClass(CLSID_OmbrixFSInstance, [this](IUnknown*, REFIID riid, void** object) {
      return HandOut(Instance::Make(this), riid, object);
    }));
}

OmbrixFsStandIn::~OmbrixFsStandIn() {
  for (DWORD cookie : cookies_) tw::RevokeComClass(cookie);
}

void OmbrixFsStandIn::Record(std::u16string call) {
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
  threads_.push_back(GetCurrentThreadId());
}

std::vector<std::u16string> OmbrixFsStandIn::Calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

std::vector<DWORD> OmbrixFsStandIn::CallThreads() const {
  std::lock_guard guard(lock_);
  return threads_;
}

}  // namespace standins
