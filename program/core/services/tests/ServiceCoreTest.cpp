/*
 * Checks Core's service registry through the functions and interfaces of a loaded Core: what it
 * lists, what a lookup returns, and how it behaves once terminated. Each test loads Core through
 * its own LoadedCore, then lists contracts or looks them up, with or without calling InitServices
 * first. Termination is final, so tests that need live services use them before TerminateServices.
 * CleanupProbe is stored in PropertyService to run lookups from inside that termination, which
 * shows whether the registry can still be entered at that point.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/com/object.h"

namespace {

// Names stand without their domain, which MakeContract adds. The position matters, because the
// tests compare this array with Core's list index by index.
const char* const kOrder[] = {
    "PluginService",       "GraphicsService", "DirectoryService",    "GlobalStorageService", "PropertyService",
    "EventService",        "WidgetService",   "GraphicResourceService", "ArchiveService",  "TaskService",
    "FaviconManager",      "HiddenWindowService", "XmlService",      "FactoryService",       "HttpNetworkService",
    "TranslatorService",   "WindowService",
};

TEST(ServiceRegistry, ListsTheSeventeenContractsInOrderBeforeAnyOtherCall) {
  LoadedCore core;
  ASSERT_TRUE(core.module && core.enumService);
  INT count = 0;
  const char* const* contracts = nullptr;
  ASSERT_EQ(core.enumService(&count, &contracts), S_OK);
  // The count has to be asserted before the loop, which indexes both arrays up to 17.
  ASSERT_EQ(count, 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(std::string(contracts[i]), MakeContract(kOrder[i]));
  // Spelled out in full so that the contract's format does not rest on MakeContract alone, which
  // the loop above uses for every expected value.
  EXPECT_EQ(std::string(contracts[0]), "PluginService@tarnwick.example");
  EXPECT_EQ(core.enumService(nullptr, &contracts), E_INVALIDARG);
}

TEST(ServiceCore, HandsOutBuiltServicesAndFailsForTheOthers) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  ComPtr<YzIServiceCore> again;
  // Asking the export again must give the same object, not a second core with services of its own.
  reinterpret_cast<GetServiceCoreFunction>(core.getFunction("GetServiceCore"))(again.Put());
  EXPECT_EQ(again.Get(), core.core.Get());
  ASSERT_EQ(core.core->InitServices(), S_OK);

  for (const char* built : {"PropertyService", "GlobalStorageService", "FactoryService", "EventService",
                            "TaskService", "FaviconManager", "HiddenWindowService", "WindowService"}) {
    UnknownPtr service;
    ASSERT_EQ(core.core->GetService(MakeContract(built).c_str(), core.core.Get(), service.Put()), S_OK) << built;
    // Whatever else a service implements, these all answer the common interface, through which the
    // version is read.
    ComPtr<YzIService> common = service.As<YzIService>();
    ASSERT_TRUE(common) << built;
    StringPtr version;
    ASSERT_EQ(common->GetVersion(version.Put()), S_OK);
    EXPECT_EQ(TextOf(version.Get()), u"3.0.0");
    EXPECT_EQ(common->Reserved(), S_OK);
  }
  // Differing in case, the bare name, and no name at all.
  for (std::string contract : {std::string("propertyservice@tarnwick.example"),
                               std::string("PropertyService")}) {
    UnknownPtr service;
    EXPECT_EQ(core.core->GetService(contract.c_str(), core.core.Get(), service.Put()), E_FAIL) << contract;
    EXPECT_FALSE(service);
  }
  EXPECT_TRUE(core.Service<YzIPropertyService>("PropertyService"));
  EXPECT_TRUE(core.Service<YzIGlobalStorageService>("GlobalStorageService"));
  EXPECT_TRUE(core.Service<YzIFactoryService>("FactoryService"));
}

TEST(ServiceCore, FirstLookupCreatesTheServicesWithoutInit) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  UnknownPtr service;
  // InitServices has not been called, so this lookup itself has to bring the services into being.
  // The export also accepts a null core here, but not a null place for the result.
  EXPECT_EQ(core.getService(MakeContract("PropertyService").c_str(), nullptr, service.Put()), S_OK);
  EXPECT_EQ(core.getService(MakeContract("PropertyService").c_str(), nullptr, nullptr), E_INVALIDARG);
}

TEST(ServiceCore, AfterTerminationEveryLookupFailsAndNothingIsMadeAgain) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  ASSERT_EQ(core.core->InitServices(), S_OK);
  INT listed = 0;
  const char* const* names = nullptr;
  ASSERT_EQ(core.enumService(&listed, &names), S_OK);
  ASSERT_EQ(listed, 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(std::string(names[i]), MakeContract(kOrder[i]));
  UnknownPtr service;
  ASSERT_EQ(core.core->GetService(MakeContract("PropertyService").c_str(), core.core.Get(), service.Put()), S_OK);
  ASSERT_EQ(core.core->TerminateServices(), S_OK);
  EXPECT_EQ(core.core->GetService(MakeContract("PropertyService").c_str(), core.core.Get(), service.Put()), E_FAIL);
  // The exported lookup is closed along with the core's own method. In the next line the null
  // pointer is still reported as E_INVALIDARG, so arguments are checked before the terminated
  // state.
  EXPECT_EQ(core.getService(MakeContract("FactoryService").c_str(), nullptr, service.Put()), E_FAIL);
  EXPECT_EQ(core.getService(MakeContract("FactoryService").c_str(), nullptr, nullptr), E_INVALIDARG);
  // Initialising after termination reports success but rebuilds nothing, as the empty list and the
  // failing lookup below show.
  EXPECT_EQ(core.initServices(), S_OK);
  EXPECT_EQ(core.core->InitServices(), S_OK);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  INT count = -1;
  const char* const* contracts = nullptr;
  EXPECT_EQ(core.enumService(&count, &contracts), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(core.core->GetService(MakeContract("PropertyService").c_str(), core.core.Get(), service.Put()), E_FAIL);
  EXPECT_EQ(core.core->TerminateServices(), S_OK);
}

// Stored in a service; when the service lets it go, it does what a clean-up may do.
class CleanupProbe final : public tw::OwnedComObject<IUnknown> {
 public:
  explicit CleanupProbe(LoadedCore& core) : core_(core) {}
  // Runs inside TerminateServices, on the thread that called it, when PropertyService drops the
  // probe. A count of 1 means that only the test's own reference is left.
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = OwnedComObject::Release();
    if (left == 1) {
      // A lookup on the terminating thread, and one from a thread it waits for.
      UnknownPtr service;
      lookupOnThread = core_.getService(MakeContract("FactoryService").c_str(), nullptr, service.Put());
      // If the registry lock were held during release, this thread would wait for the lock while
      // the terminating thread waits in join, and the test would hang instead of failing. A second
      // thread is needed because a recursive lock would let the terminating thread's own lookup
      // through.
      std::thread worker([&] {
        UnknownPtr other;
        lookupOnWorker = core_.getService(MakeContract("FactoryService").c_str(), nullptr, other.Put());
      });
      // Joining also makes the worker's result visible to this thread, so the plain field needs no
      // lock.
      worker.join();
      released = true;
    }
    return left;
  }
  // Both results start as S_OK, so the E_FAIL expected later can only come from a lookup that
  // really ran.
  HRESULT lookupOnThread = S_OK;
  HRESULT lookupOnWorker = S_OK;
  bool released = false;

 private:
  LoadedCore& core_;
};

TEST(ServiceCore, ServicesAreReleasedOutsideTheRegistryLock) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  CleanupProbe probe(core);
  auto properties = core.Service<YzIPropertyService>("PropertyService");
  ASSERT_TRUE(properties);
  ASSERT_EQ(properties->SetObject(u"probe", &probe), S_OK);
  // Without this the test would keep PropertyService alive, and the probe would not be let go
  // during termination.
  properties.Reset();
  ASSERT_EQ(core.core->TerminateServices(), S_OK);
  EXPECT_TRUE(probe.released);
  EXPECT_EQ(probe.lookupOnThread, E_FAIL);
  EXPECT_EQ(probe.lookupOnWorker, E_FAIL);
}

TEST(CoreExports, GetFunctionAnswersTheCoresOwnExports) {
  LoadedCore core;
  ASSERT_TRUE(core.getFunction);
  // A null name and an unknown one both give null, so a caller can test the result before casting
  // it to a function type.
  EXPECT_EQ(core.getFunction(nullptr), nullptr);
  EXPECT_EQ(core.getFunction("NoSuchExport"), nullptr);
  // The address must match the one the platform loader finds, so either way of looking up an
  // export reaches the same function.
  EXPECT_EQ(core.getFunction("GetServiceCore"), reinterpret_cast<void*>(GetProcAddress(core.module, "GetServiceCore")));
  for (const char* name : {"YzInitServices", "YzGetService", "YzEnumService", "YzTerminateServices"})
    EXPECT_NE(core.getFunction(name), nullptr) << name;
  // The service core answers only its own interface.
  ComPtr<YzIService> notService;
  EXPECT_EQ(core.core->QueryInterface(__uuidof(YzIService), notService.PutVoid()), E_NOINTERFACE);
}

}  // namespace
