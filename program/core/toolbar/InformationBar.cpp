/*
 * Shows a bar of notices in the main window and watches the memory of the process for one of them.
 * The widget holds a set of notice ids: "Information.Display" adds or withdraws one,
 * "Information.Close" empties the set, and the bar is visible while an id remains. GetElement
 * draws a single notice by rank, whose buttons send event names that the widget's constructor
 * listens for. The plug-in registers the widget, then has a task compare memory use with a limit
 * from the settings; it reaches the widget only through events.
 */
#include "InformationBar.h"

#include "ToolBarSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "platform/kernel/process.h"

namespace toolbar {
namespace {

constexpr char16_t kBar[] = u"InformationBarWidget";
// Posting and cancelling the task both go by this name, so the destructor finds the task only
// while the two use the same string.
constexpr char16_t kCheckTask[] = u"YzInformationBarPlugin.MemoryWarinigCheck";
// One unit of the limit setting is 1,024,000 bytes, so a setting of 500 means 512,000,000. The
// 64-bit type keeps the multiplications in CheckMemory wide in a 32-bit build too.
constexpr std::uint64_t kLimitUnit = 1000 * 1024;

// Holds the replaceable source of the memory figure for the whole process. While the function is
// empty, PrivateBytes asks the system.
std::function<std::uint64_t()>& PrivateBytesReader() {
  static std::function<std::uint64_t()> reader;
  return reader;
}

std::uint64_t PrivateBytes() {
  if (PrivateBytesReader()) return PrivateBytesReader()();
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  // The extended structure is passed through the pointer type of the basic one; the size tells the
  // system which of the two it gets, and PrivateUsage is filled only for the larger. A failed call
  // returns 0, which CheckMemory takes as below every limit.
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&counters), sizeof counters))
    return 0;
  return counters.PrivateUsage;
}

const char16_t* LimitKey() {
  const bool wide = Is64BitWindows();
  // The newest system is tested first because each test also holds for later ones: with Vista
  // first, Windows 7 would get the Vista limit.
  if (IsWindows7OrLater())
    return wide ? u"client.Information-MemoryWarningSize7_64" : u"client.Information-MemoryWarningSize7_32";
  if (IsWindowsVistaOrLater())
    return wide ? u"client.Information-MemoryWarningSizeVista_64" : u"client.Information-MemoryWarningSizeVista_32";
  return wide ? u"client.Information-MemoryWarningSizeXP_64" : u"client.Information-MemoryWarningSizeXP_32";
}

// The flag chooses between FireEventNow and FireEvent. Without the service or the dictionary the
// event is dropped, and the caller is not told.
void Post(const char16_t* name, std::initializer_list<std::pair<const char16_t*, const char16_t*>> values, bool now) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  for (const auto& [key, value] : values) parameters->SetValue(key, value);
  if (now) events->FireEventNow(name, parameters.Get(), nullptr);
  else events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

std::u16string Tr(const char16_t* text) { return std::u16string(TranslateText(text, "InformationBarWidget", 0)); }

// A null id or class leaves that attribute out. The result is null when the element could not be
// appended, so callers that set more on it check first.
ComPtr<YzIXmlElement> Add(YzIXmlDocument* document, YzIXmlElement* parent, const char16_t* tag, const char16_t* id,
                          const char16_t* cls = nullptr) {
  auto element = AppendElement(document, parent);
  if (!element) return {};
  element->SetTextByName(u"@tagname", tag);
  if (id) element->SetTextByName(u"id", id);
  if (cls) element->SetTextByName(u"class", cls);
  return element;
}

void AddText(YzIXmlDocument* document, YzIXmlElement* box, const char16_t* text) {
  auto part = Add(document, box, u"layout", u"InformationItem-sp");
  if (!part) return;
  part->SetTextByName(u"weight", u"1,1");
  part->SetTextByName(u"box-align", u"center");
  // Translation comes before the placeholders: the text is looked up with {appdisp} still in it,
  // and a translation can put the name where its own sentence needs it.
  if (auto item = Add(document, part.Get(), u"item", u"InformationBarWidget-tx", u"InformationItem-text"))
    item->SetTextByName(u"text", std::u16string(ExpandAppPlaceholders(Tr(text).c_str()).GetString()).c_str());
}

// The command is the name of an event; the button does something only if a listener for that very
// name exists, as in the widget's constructor.
void AddButton(YzIXmlDocument* document, YzIXmlElement* box, const char16_t* id, const char16_t* caption,
               const char16_t* command) {
  auto button = Add(document, box, u"widget", id);
  if (!button) return;
  button->SetTextByName(u"type", u"XmlWidget");
  button->SetTextByName(u"factory-id", u"InfomationButton");
  button->SetTextByName(u"size", u"82,-1");
  button->SetTextByName(u"text", Tr(caption).c_str());
  button->SetTextByName(u"onMouseUp", command);
  button->SetBoolByName(u"text-visible", true);
}

void AddMemoryWarning(YzIXmlDocument* document, YzIXmlElement* box) {
  Add(document, box, u"item", u"InformationBarWidget-ic", u"InformationItem-icon");
  AddText(document, box,
          u"レンダリングエンジンが原因でメモリ使用量が限界に達しました。{appdisp} が予期せず終了する可能性があります。"
          u"再起動してください。");
  // Built from plain items instead of AddButton: an outer box for the frame and an inner text,
  // which carries the click command.
  auto button = Add(document, box, u"item", u"InformationBarWidget-bt-lo", u"InformationItem-button");
  if (!button) return;
  button->SetTextByName(u"method", u"drawbox");
  button->SetTextByName(u"border-rect", u"4,4,4,4");
  button->SetTextByName(u"padding-rect", u"10,0,10,0");
  button->SetTextByName(u"box-align", u"center");
  if (auto text = Add(document, button.Get(), u"item", u"InformationBarWidget-bt-lo-tx")) {
    text->SetTextByName(u"method", u"drawstring");
    text->SetTextByName(u"text", Tr(u"再起動").c_str());
    text->SetTextByName(u"onMouseEvent", u"auto");
    text->SetTextByName(u"onMouseUp", u"Information.Action.MemoryWarningRestart");
    text->SetBoolByName(u"event-relay", true);
  }
}

}  // namespace

// Takes effect at the next memory check. An empty function brings back the system's own figure.
void SetPrivateBytesReader(std::function<std::uint64_t()> reader) { PrivateBytesReader() = std::move(reader); }

ComPtr<InformationBarWidget> InformationBarWidget::Create() { return ComPtr<InformationBarWidget>(Make()); }

InformationBarWidget::InformationBarWidget() : subscriptions_(EventSubscriptions::Make()) {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"Information.Display"}, [this](const std::u16string&, YzIEvent* event) {
    // Only the exact text "true" shows a notice; any other value, or none, withdraws it.
    SetNoticeVisible(EventParameter(event, u"information"), EventParameter(event, u"visible") == u"true");
    return S_OK;
  });
  Listen(s, {u"Information.Close"}, [this](const std::u16string&, YzIEvent*) {
    Close();
    return S_OK;
  });
  Listen(s, {u"Information.Action.MemoryWarningRestart"}, [](const std::u16string&, YzIEvent*) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!properties) return E_FAIL;
    // The mark is set before the restart is posted, so it is in the settings by the time the
    // restart is handled. The button of the restart notice sends this same event and sets the mark
    // too.
    properties->SetValue(u"client.Information-MemoryWarningRestart", u"true");
    Post(u"Client.Action.Restart", {}, false);
    return S_OK;
  });
  Listen(s, {u"Information.Action.Amazon1BA-ImportOK"}, [](const std::u16string&, YzIEvent*) {
    // Both events are fired at once and in this order, so the bar is closed before the
    // installation is asked for.
    Post(u"Information.Close", {}, true);
    Post(u"ClientWidgetFactory.InstallAmaon1BA", {}, true);
    return S_OK;
  });
  Listen(s, {u"Information.Action.Amazon1BA-ImportNG"}, [](const std::u16string&, YzIEvent*) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    auto profile = PluginByName<YzIClientProfile>("ClientProfile");
    if (!properties) return E_FAIL;
    // Without a profile the refusal stays in the property service alone, but the bar still closes.
    properties->SetValue(u"client.Extension-Amazon1BA", u"false");
    // Written at once: the offer must not come back after a crash.
    if (profile)
      profile->SaveSection(
          u"client",
          DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.user.ini").c_str());
    Post(u"Information.Close", {}, true);
    return S_OK;
  });
}

InformationBarWidget::~InformationBarWidget() {
  // The display and close handlers capture a bare this and must not outlive the widget.
  if (subscriptions_) subscriptions_->RemoveAll();
}

void InformationBarWidget::SetNoticeVisible(const std::u16string& id, bool visible) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  ComPtr<IUnknown> registered;
  // A request that comes before the bar is registered, or without one of the services, is dropped
  // and not kept for later.
  if (!widgets || !factory || FAILED(widgets->Find(kBar, registered.Put())) || !registered) return;
  if (visible) {
    // Ids form a set, so showing a notice twice still needs only one withdrawal.
    notices_.insert(id);
  } else {
    // Withdrawing a notice that was never shown lays nothing out.
    if (notices_.empty()) return;
    notices_.erase(id);
  }
  // With the memory and restart notices both present, withdrawing the first keeps the bar visible,
  // and the next GetElement draws the second.
  factory->SetWidgetVisible(kBar, !notices_.empty());
  factory->UpdateMainWindow();
}

// Drops all notices, also those waiting behind the one on display. The plug-in's
// memoryWarningShown_ is left alone, so a closed memory warning returns only after use has fallen
// to the lower mark and then passed the upper one again.
void InformationBarWidget::Close() {
  notices_.clear();
  if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) {
    factory->SetWidgetVisible(kBar, false);
    factory->UpdateMainWindow();
  }
}

STDMETHODIMP InformationBarWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto made = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!made || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
  root->SetTextByName(u"id", kBar);
  root->SetTextByName(u"class", u"InformationBarWidget");
  root->SetTextByName(u"weight", u"1,0");
  root->SetTextByName(u"min-size", u"-1,24");
  root->SetBoolByName(u"use-variable", true);
  auto box = Add(made.Get(), root.Get(), u"layout", u"InformationBarWidget-box", u"InformationBarWidget-box");
  if (!box) return E_FAIL;
  // Only the first match is drawn: the memory warning, then the restart notice, then the offer.
  // The others stay in the set and appear once those before them are withdrawn.
  if (notices_.count(u"memory-warning")) {
    AddMemoryWarning(made.Get(), box.Get());
  } else if (notices_.count(u"restart-required")) {
    AddText(made.Get(), box.Get(), u"全ての設定を反映するには {appdisp} の再起動が必要です。");
    AddButton(made.Get(), box.Get(), u"InformationBarWidget-bt-cancel", u"今すぐ再起動", u"Information.Action.MemoryWarningRestart");
    AddButton(made.Get(), box.Get(), u"InformationBarWidget-bt-cancel", u"キャンセル", u"Information.Close");
  } else if (notices_.count(u"amazon-1button")) {
    AddText(made.Get(), box.Get(),
            u"Amazon アシスタントは検索やショッピングを楽しみながら、価格比較や関連商品を表示することができます。");
    AddButton(made.Get(), box.Get(), u"InformationBarWidget-bt-import", u"導入する", u"Information.Action.Amazon1BA-ImportOK");
    AddButton(made.Get(), box.Get(), u"InformationBarWidget-bt-cancel", u"導入しない", u"Information.Action.Amazon1BA-ImportNG");
  }
  // Added outside the choice above, so whichever notice is drawn can be closed.
  if (auto close = Add(made.Get(), box.Get(), u"item", u"InformationBarWidget-ed", u"InformationItem-close")) {
    close->SetTextByName(u"onMouseEvent", u"auto");
    close->SetTextByName(u"onMouseUp", u"Information.Close");
  }
  *document = made.Detach();
  return S_OK;
}

ComPtr<InformationBarPlugin> InformationBarPlugin::Create() { return ComPtr<InformationBarPlugin>(Make()); }

InformationBarPlugin::InformationBarPlugin() : subscriptions_(EventSubscriptions::Make()) {
  auto bar = InformationBarWidget::Create();
  // Registered under the name SetNoticeVisible looks for; until then no notice can be shown.
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Register(kBar, bar.Get());
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // The task holds no reference: the plug-in cancels it when it goes.
    auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { CheckMemory(); }));
    if (task) tasks->PostDelayedTask(task.Get(), kCheckTask, 1000, true);
  }
  Listen(subscriptions_.Get(), {u"Option.Closed"}, [](const std::u16string&, YzIEvent* event) {
    ComPtr<YzIStringDictionary> parameters;
    if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
    // The notice goes out as an event, the same way the memory warning does, so the plug-in needs
    // no pointer to the widget.
    if (EventParameter(event, u"restart") == u"true")
      Post(u"Information.Display", {{u"information", u"restart-required"}, {u"visible", u"true"}}, false);
    return S_OK;
  });
}

InformationBarPlugin::~InformationBarPlugin() {
  // The task's function holds a bare this, so it is cancelled before the object goes.
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kCheckTask);
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP InformationBarPlugin::GetGUID(YzIString** guid) { return HandOutText(guid, u"{D25E1EB2-5F5C-45B2-BC7E-CCEB0BA30231}"); }

// Two marks keep the warning from flickering. With a limit of 500 they lie at 409,600,000 and
// 512,000,000 bytes: 450,000,000 only sends the notification, 520,000,000 shows the warning, a
// return to 450,000,000 leaves it up, and 409,600,000 or less withdraws it.
void InformationBarPlugin::CheckMemory() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties || !ServiceByName<YzITaskService>("TaskService") || !ServiceByName<YzIEventService>("EventService"))
    return;
  // A missing or unreadable setting becomes 0, which turns the check off.
  const std::uint64_t limit = ParseULongOr(ReadSettingText(properties.Get(), LimitKey()).c_str(), 0, 10);
  if (limit == 0) return;
  // In 64 bits: a limit below 100 units warns from the first byte on, and a large one does not
  // wrap around.
  const std::uint64_t used = PrivateBytes();
  // The comparison guards an unsigned subtraction. A limit of 80 gives a lower mark of 0 and an
  // upper one of 81,920,000.
  const std::uint64_t low = limit > 100 ? (limit - 100) * kLimitUnit : 0;
  const std::uint64_t high = limit * kLimitUnit;
  if (memoryWarningShown_) {
    if (used > low) return;
    // The flag changes along with the event, so the withdrawal is posted once and not at every
    // later check.
    memoryWarningShown_ = false;
    Post(u"Information.Display", {{u"information", u"memory-warning"}, {u"visible", u"false"}}, false);
    return;
  }
  // Sent at each check above the lower mark while no warning is up. Use above the upper mark
  // passes this test too, so that check posts both events.
  if (used > low) Post(u"Information.MemoryWarningNotify", {}, false);
  if (used > high) {
    memoryWarningShown_ = true;
    Post(u"Information.Display", {{u"information", u"memory-warning"}, {u"visible", u"true"}}, false);
  }
}

}  // namespace toolbar

// The caller receives the only reference this function held and has to release it; the plug-in's
// destructor then cancels the task.
IUnknown* CreateInformationBarWidget() { return static_cast<YzIPlugin*>(toolbar::InformationBarPlugin::Create().Detach()); }
