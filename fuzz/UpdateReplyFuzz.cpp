// The update server's component list: ParseComponentList and BuildUpdatePage over the reply,
// with the updater's own templates and an extensions folder holding one manifest, a folder named
// like one and a manifest nested too deep. A reply past the size or depth bound carries no
// update information; no reply makes the check wait on a file, and none holds the thread for
// longer than the bound.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core_library/testing/FakeServices.h"
#include "UpdatePages.h"
#include "core_library/TextFiles.h"
#include "core_library/testing/TestServiceCore.h"

namespace {

// What the run shares: the services, the extensions folder and the updater's folder.
struct Setup {
  Setup() {
    const std::string base = fuzz::Workspace::Instance().Root() + "/update";
    const std::string extensionsFolder = base + "/extensions";
    std::filesystem::create_directories(extensionsFolder + "/folder.xml");
    fuzz::WriteFile(extensionsFolder + "/news.xml", "<manifest><version>1.0.0.1000</version></manifest>");
    std::string deep = "<manifest><version>9.0.0.0</version>";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    fuzz::WriteFile(extensionsFolder + "/deep.xml", deep);
    directories.paths[u"user.setting.extensions"] = tw::Utf8ToUtf16(extensionsFolder + "/");
    updater = base + "/OmbrixUpdate";
    std::filesystem::create_directories(updater);
    for (const auto& entry : std::filesystem::directory_iterator(UPDATER_TEMPLATES_DIR))
      std::filesystem::copy(entry.path(), updater + "/" + entry.path().filename().string(),
                            std::filesystem::copy_options::overwrite_existing);
    folder = tw::Utf8ToUtf16(updater + "/");
    properties.values[u"app.product.version"] = u"6.5.0.0";
    properties.values[u"app.ver.code64"] = u"1000";
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    SetTextFileRetryWaitForTesting(&CountWait);
  }
  static void CountWait(DWORD millis) { waited += millis; }

  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeDirectoryService directories;
  TestServiceCore core;
  std::string updater;
  std::u16string folder;
  client::UpdaterEventNames names{u"ready", u"close"};
  static inline DWORD waited = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static Setup* setup = new Setup;  // kept for the whole run
  const std::string reply(fuzz::Bytes(data, size));

  std::vector<client::UpdateComponent> components;
  const HRESULT parsed = client::ParseComponentList(&reply, components);
  fuzz::Check(parsed == S_OK || parsed == E_FAIL, "an unexpected answer to parsing the list");

  Setup::waited = 0;
  const auto started = std::chrono::steady_clock::now();
  const HRESULT built = client::BuildUpdatePage(&reply, setup->folder, setup->names);
  const auto held = std::chrono::steady_clock::now() - started;
  fuzz::Check(built == S_OK || built == S_FALSE || built == E_FAIL, "an unexpected answer to building the page");
  fuzz::Check(FAILED(parsed) == FAILED(built), "the page and the list disagree on the reply");
  fuzz::Check(Setup::waited == 0, "the check waited on a file nobody holds");
  // The bound, and room for a slow machine to read the reply itself.
  fuzz::Check(held < std::chrono::milliseconds(client::kMaxUpdateReplyHoldMillis) + std::chrono::seconds(5),
              "the reply held the thread past the bound");

  // The same reply nested past the depth bound, or grown past the size bound, is refused (each
  // saying so on standard error, which is kept out of the run's log).
  std::string deeper;
  for (std::size_t i = 0; i < client::kMaxUpdateReplyDepth; ++i) deeper += "<a>";
  deeper += "<components><component/></components>" + reply;
  std::string larger = reply;
  larger.resize(client::kMaxUpdateReplyBytes + 1, ' ');
  std::vector<client::UpdateComponent> none;
  std::fflush(stderr);
  const int kept = ::dup(2);
  std::FILE* null = std::fopen("/dev/null", "w");
  if (null) ::dup2(::fileno(null), 2);
  const HRESULT tooDeep = client::ParseComponentList(&deeper, none);
  const HRESULT tooLarge = client::ParseComponentList(&larger, none);
  std::fflush(stderr);
  ::dup2(kept, 2);
  ::close(kept);
  if (null) std::fclose(null);
  fuzz::Check(tooDeep == E_FAIL && tooLarge == E_FAIL && none.empty(), "a reply past the bounds was read");
  return 0;
}
