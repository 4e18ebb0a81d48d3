#include "EngineTestSupport.h"

#include <chrono>

#include "core_library/ServiceLookup.h"

namespace engine_testing {

// The engine stand-in answers every one of them as well (EngineStandInTest sends each to it),
// so what the core gets from this peer is what it gets from the stand-in.
const char* const kCommandNames[] = {
    "NewTab", "AddRestoredTab", "OpenURL", "SetZoomFactor", "CloseTab", "setActivetab", "GetHwnd", "Reload",
    "Stop", "GoBack", "ScrollBy", "GetDownloading", "SetUserAgent", "SetSecuritySettings", "ClientFinalize",
    "RemoveBrowsingData", "Find", "GoForward", "StopFinding", "ExecuteJavascriptAsync", "clearNavigationHistory",
    "NavigationGoToOffset", "SetScrollOffset", "SelectAll", "Print", "BasicPrint", "Focus", "ExecuteExtensionAction",
    "StatusBarInfo", "ChangeImeStatus", "ClearExtensionIconCache", "TakeCaptureFull", "AddDummyDownload",
    "OpenTaskManager", "InstallUnpackedExtension", "InstallPackedExtension", "GetExtensions", "DownloadFromUri",
    "SetNavigationLock", "ReloadIgnoringCache", "ShowWebsiteSettings", "SavePage", "Cut", "Copy", "Paste",
    "ViewSelectedSource", "MainWindowMove", "CloseBrowser", "ExecuteJavascript", nullptr};

EnginePeer::EnginePeer() = default;

EnginePeer::~EnginePeer() { Close(); }

bool EnginePeer::Connect(const std::u16string& token) {
  endpoint_.reset(tw::ipc::CreateEndpoint());
  if (!endpoint_) return false;
  for (const char* const* name = kCommandNames; *name; ++name) {
    endpoint_->add_listener(*name, [this](ipc_interface*, const char* command, ipc_data_interface* data) {
      std::string bytes(static_cast<const char*>(data->data()), data->data() ? static_cast<std::size_t>(data->size()) : 0);
      {
        std::lock_guard lock(lock_);
        received_.push_back(Received{command, bytes});
      }
      changed_.notify_all();
      const std::string reply = std::string(command) == "GetDownloading" ? engine_protocol::PackUIntReply(1)
                                                                          : engine_protocol::PackBoolReply(true);
      data->set(reply.data(), static_cast<int>(reply.size()));
    });
  }
  return endpoint_->open(false, tw::Utf16ToUtf8(token).c_str());
}

bool EnginePeer::WaitFor(const std::string& name, std::size_t count) {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, tw::testing::kWaitBound, [&] {
    std::size_t seen = 0;
    for (const Received& r : received_) seen += r.name == name;
    return seen >= count;
  });
}

std::vector<EnginePeer::Received> EnginePeer::Commands() {
  std::lock_guard lock(lock_);
  return received_;
}

std::vector<std::string> EnginePeer::Names() {
  std::vector<std::string> names;
  for (const Received& r : Commands()) names.push_back(r.name);
  return names;
}

std::optional<std::string> EnginePeer::Send(const std::string& name, const std::string& bytes) {
  if (!endpoint_) return std::nullopt;
  ipc_future_interface* future = endpoint_->send(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  if (!future) return std::nullopt;
  const void* data = nullptr;
  int size = 0;
  std::optional<std::string> reply;
  if (future->wait(&data, &size)) reply = std::string(static_cast<const char*>(data), data && size > 0 ? size : 0);
  future->release();
  return reply;
}

void EnginePeer::Close() {
  if (endpoint_) endpoint_->close();
  endpoint_.reset();
}

void EngineTest::SetUp() {
  properties_.values[u"app.mutex.startupexists"] = kMutexName;
  directories_.paths[u"client.exec"] = tw::Utf8ToUtf16(CHROMIUM_BIN_DIR);
  const std::u16string root = tw::Utf8ToUtf16(folder_.path()) + u"/";
  directories_.paths[u"client.plugins"] = root + u"plugins/";
  directories_.paths[u"user.setting.modules"] = root + u"modules/";
  core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
  core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
  core_.Add("EventService", static_cast<YzIEventService*>(&events_));
  core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
  core_.Add("HiddenWindowService", static_cast<YzIHiddenWindowService*>(&hiddenWindows_));
  core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
}

void EngineTest::MakeEngine() {
  engine_ = ChromiumEngine::Create();
  ASSERT_TRUE(engine_);
  ASSERT_TRUE(engine_->ProcessHost().GetChannel(1, false)->Opened());
}

void EngineTest::TearDown() {
  peer_.Close();
  engine_.Reset();
  tasks_.RunQueued();
}

ComPtr<ChromiumBrowser> EngineTest::NewBrowser(IUnknown* options) {
  ComPtr<YzIBrowser> browser;
  EXPECT_EQ(engine_->CreateBrowser(u"http://", options, browser.Put()), S_OK);
  return ComPtr<ChromiumBrowser>(static_cast<ChromiumBrowser*>(browser.Get()));
}

void EngineTest::BindAndLoad(ChromiumBrowser* browser, uint32_t tabId) {
  engine_protocol::NewTabAckPayload ack;
  ack.tab_id = tabId;
  ack.request_id = browser->Key();
  DeliverPayload("NewTabAck", ack);
  engine_protocol::TabIdPayload loaded;
  loaded.tab_id = tabId;
  DeliverPayload("LoadCompletedMainFrame", loaded);
}

void EngineTest::Deliver(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(peer_.Send(name, bytes));
  // The reply comes after the message was queued and the dispatch posted.
  tasks_.RunQueued();
}

ComPtr<YzIDictionary> MakeOptions(const std::map<std::u16string, ComPtr<IUnknown>>& values) {
  ComPtr<YzIDictionary> options = YziDictionary::Create();
  for (const auto& [key, value] : values) options->SetValue(key.c_str(), value.Get());
  return options;
}

ComPtr<IUnknown> TextValue(const std::u16string& text) {
  return ComPtr<IUnknown>::Adopt(static_cast<YzIString*>(YziString::FromStdString(text)));
}

ComPtr<IUnknown> HistoryValue(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
  ComPtr<YzIArray> array = YziArray::Create();
  for (const auto& [uri, title] : entries) {
    ComPtr<YzIStringDictionary> entry = YziStringDictionary::Create();
    entry->SetValue(u"uri", uri.c_str());
    entry->SetValue(u"title", title.c_str());
    array->Add(entry.Get());
  }
  return ComPtr<IUnknown>(array.Get());
}

}  // namespace engine_testing
