// The jump-list classes: an object collection, and a destination list whose committed lists
// are kept per application id in the process, since there is no task bar to hand them to.
#include <map>
#include <mutex>
#include <vector>

#include "platform/com/object.h"
#include "platform/root.h"
#include "platform/shell/destinationlist.h"
#include "platform/shell/shelllink.h"
#include "platform/utf16.h"

namespace {

// Keeps jump lists as plain records copied out of the caller's shell links, and makes new links
// from records when a caller asks for the removed destinations. A destination list object works in
// sessions: BeginList opens one, the append calls and AddUserTasks fill a private pending list,
// and CommitList publishes it or AbortList drops it. Committed lists, removed destinations and the
// slot count are shared by the whole process under one mutex, while the pending list belongs to
// its object and is not locked. The functions at the end read and set the shared state from
// outside COM.
constexpr UINT kDefaultSlots = 10;
// Room for the longest text a link is read back with; a longer one is cut, as a shell would.
constexpr int kLinkTextRoom = 4096;

constexpr IID kIObjectArrayId = tw::InterfaceIdOf<IObjectArray>();

class ObjectCollection final
    : public tw::ComObject<ObjectCollection, tw::AlsoAnswers<IObjectCollection, kIObjectArrayId>> {
 public:
  STDMETHODIMP GetCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = UINT(objects_.size());
    return S_OK;
  }
  STDMETHODIMP GetAt(UINT index, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The out pointer is cleared before this check, so a refused index leaves the caller with
    // null. With three objects, index 3 is already out of range.
    if (index >= objects_.size()) return E_INVALIDARG;
    return objects_[index]->QueryInterface(riid, object);
  }
  STDMETHODIMP AddObject(IUnknown* object) override {
    if (!object) return E_INVALIDARG;
    // The caller keeps its own reference. Adopt takes over a counted one, so one is added for the
    // collection first; without it the object would be released once too often.
    object->AddRef();
    objects_.push_back(tw::ComRef<IUnknown>::Adopt(object));
    return S_OK;
  }
  STDMETHODIMP AddFromArray(IObjectArray* source) override {
    if (!source) return E_INVALIDARG;
    UINT count = 0;
    if (HRESULT hr = source->GetCount(&count); FAILED(hr)) return hr;
    // The count is read once before the loop, so a collection added to itself doubles, three
    // objects becoming six, instead of growing without end. When an item fails, those added before
    // it stay.
    for (UINT i = 0; i < count; ++i) {
      IUnknown* object = nullptr;
      if (HRESULT hr = source->GetAt(i, IID_IUnknown, reinterpret_cast<void**>(&object)); FAILED(hr)) return hr;
      // GetAt has already counted this reference for us, so it is adopted without another AddRef,
      // unlike in AddObject.
      objects_.push_back(tw::ComRef<IUnknown>::Adopt(object));
    }
    return S_OK;
  }
  STDMETHODIMP RemoveObjectAt(UINT index) override {
    if (index >= objects_.size()) return E_INVALIDARG;
    // Later objects move down by one: after removing index 1 of three, the old index 2 is index 1.
    objects_.erase(objects_.begin() + index);
    return S_OK;
  }
  STDMETHODIMP Clear() override {
    objects_.clear();
    return S_OK;
  }

 private:
  std::vector<tw::ComRef<IUnknown>> objects_;
};

// The process's jump lists and what the user removed from them, by application id.
struct JumpListState {
  // Guards the three members below; each function here that touches them takes it first.
  std::mutex lock;
  std::map<std::u16string, tw::JumpList> committed;
  std::map<std::u16string, std::vector<tw::JumpListLink>> removed;
  UINT slots = kDefaultSlots;
};

// Declared ahead because State() registers it and its body calls State().
void ClearJumpListsOnReset();

JumpListState& State() {
  static JumpListState* state = [] {
    auto* s = new JumpListState;  // outlives static destructors
    // Registered together with the creation of the state, so it happens once, on first use.
    tw::RegisterPlatformResetHandler(&ClearJumpListsOnReset);
    return s;
  }();
  return *state;
}

// Only the shared state is cleared. A session already open keeps its pending list in its own
// object and can still commit afterwards.
void ClearJumpListsOnReset() {
  JumpListState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.committed.clear();
  state.removed.clear();
  state.slots = kDefaultSlots;
}

std::u16string Text(HRESULT (IShellLinkW::*get)(LPWSTR, int), IShellLinkW* link) {
  // The getter fills a zeroed buffer of fixed size; the resize then cuts it at the first null. A
  // getter that fails gives empty text.
  std::u16string text(kLinkTextRoom, u'\0');
  if (FAILED((link->*get)(text.data(), kLinkTextRoom))) return {};
  text.resize(tw::WideLength(text.c_str()));
  return text;
}

// The link's fields as the committed list shows them; E_INVALIDARG for an object that is no
// shell link.
HRESULT ReadLink(IUnknown* object, tw::JumpListLink& out) {
  IShellLinkW* raw = nullptr;
  if (FAILED(object->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&raw))) || !raw) return E_INVALIDARG;
  auto link = tw::ComRef<IShellLinkW>::Adopt(raw);
  // Starting from zeros means that a link without a path ends up with an empty one. The icon path
  // below works the same way.
  std::u16string path(kLinkTextRoom, u'\0');
  link->GetPath(path.data(), kLinkTextRoom, nullptr, 0);
  path.resize(tw::WideLength(path.c_str()));
  out.path = path;
  out.arguments = Text(&IShellLinkW::GetArguments, link.Get());
  out.description = Text(&IShellLinkW::GetDescription, link.Get());
  std::u16string icon(kLinkTextRoom, u'\0');
  link->GetIconLocation(icon.data(), kLinkTextRoom, &out.iconIndex);
  icon.resize(tw::WideLength(icon.c_str()));
  out.iconPath = icon;
  IPropertyStore* store = nullptr;
  // The title is optional: a link without a property store, or without a string title, is still
  // read successfully.
  if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store))) && store) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(store->GetValue(PKEY_Title, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
      out.title = value.pwszVal;
    // Frees the string the value holds, so the title has to be copied out before this.
    PropVariantClear(&value);
    store->Release();
  }
  return S_OK;
}

// Appends to out as it goes, so a failure can leave it partly filled. Callers pass a list of their
// own and use it only on success.
HRESULT ReadLinks(IObjectArray* items, std::vector<tw::JumpListLink>& out) {
  if (!items) return E_INVALIDARG;
  UINT count = 0;
  if (HRESULT hr = items->GetCount(&count); FAILED(hr)) return hr;
  for (UINT i = 0; i < count; ++i) {
    IUnknown* object = nullptr;
    if (HRESULT hr = items->GetAt(i, IID_IUnknown, reinterpret_cast<void**>(&object)); FAILED(hr)) return hr;
    // Held from here on, so that the early return below releases the object too.
    auto held = tw::ComRef<IUnknown>::Adopt(object);
    tw::JumpListLink link;
    if (HRESULT hr = ReadLink(held.Get(), link); FAILED(hr)) return hr;
    out.push_back(std::move(link));
  }
  return S_OK;
}

// Path and arguments together identify a destination, without regard to case; title, description
// and icon do not count. C:\App.exe with /n equals c:\app.EXE with /N, but not C:\App.exe with no
// arguments.
bool SameDestination(const tw::JumpListLink& a, const tw::JumpListLink& b) {
  return tw::WideCompareNoCase(a.path, b.path) == 0 && tw::WideCompareNoCase(a.arguments, b.arguments) == 0;
}

// Shell links made from the records, as a new collection.
HRESULT MakeLinkArray(const std::vector<tw::JumpListLink>& links, REFIID riid, void** out) {
  // The early returns below do not touch the out pointer, so callers set it to null first.
  auto collection = ObjectCollection::Make();
  if (!collection) return E_OUTOFMEMORY;
  for (const tw::JumpListLink& record : links) {
    IShellLinkW* raw = nullptr;
    if (HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&raw));
        FAILED(hr))
      return hr;
    auto link = tw::ComRef<IShellLinkW>::Adopt(raw);
    link->SetPath(record.path.c_str());
    link->SetArguments(record.arguments.c_str());
    link->SetDescription(record.description.c_str());
    link->SetIconLocation(record.iconPath.c_str(), record.iconIndex);
    // The collection takes its own reference; the one held by link ends with this pass of the
    // loop.
    collection->AddObject(link.Get());
  }
  return collection->QueryInterface(riid, out);
}

class DestinationList final : public tw::ComObject<DestinationList, ICustomDestinationList> {
 public:
  STDMETHODIMP SetAppID(LPCWSTR appId) override {
    if (!appId) return E_INVALIDARG;
    const std::size_t length = tw::WideLength(appId);
    // Accepts 1 to 128 characters; a refused id leaves the earlier one in force. BeginList and
    // CommitList both look the id up, so set it before the session opens.
    if (length == 0 || length > 128) return E_INVALIDARG;
    appId_ = appId;
    return S_OK;
  }
  STDMETHODIMP BeginList(UINT* minSlots, REFIID riid, void** removed) override {
    if (!minSlots || !removed) return E_POINTER;
    *removed = nullptr;
    // One session at a time: a second BeginList is refused until CommitList or AbortList has ended
    // the first.
    if (pending_) return E_UNEXPECTED;
    std::vector<tw::JumpListLink> links;
    {
      JumpListState& state = State();
      // The lock covers only the copying. The links are made after it is released, as that goes
      // through COM object creation.
      std::lock_guard<std::mutex> guard(state.lock);
      *minSlots = state.slots;
      links = state.removed[appId_];
    }
    // The session opens only after the array has been made, so a failure here leaves none open and
    // BeginList can be called again.
    if (HRESULT hr = MakeLinkArray(links, riid, removed); FAILED(hr)) return hr;
    removed_ = std::move(links);
    pending_.emplace();
    refusedRemoved_ = false;
    return S_OK;
  }
  STDMETHODIMP AppendCategory(LPCWSTR category, IObjectArray* items) override {
    if (!pending_) return E_UNEXPECTED;
    if (!category || !*category || !items) return E_INVALIDARG;
    // A custom category always has a name, whereas AppendKnownCategory stores an empty one, which
    // tells the two apart.
    tw::JumpListCategory appended{category, KDC_FREQUENT, {}};
    if (HRESULT hr = ReadLinks(items, appended.links); FAILED(hr)) return hr;
    for (const tw::JumpListLink& link : appended.links)
      for (const tw::JumpListLink& gone : removed_)
        if (SameDestination(link, gone)) {
          // One removed destination refuses the whole category, and categories appended earlier
          // stay. The flag lasts until the next BeginList, even if a later append succeeds.
          refusedRemoved_ = true;
          return E_INVALIDARG;
        }
    pending_->categories.push_back(std::move(appended));
    return S_OK;
  }
  STDMETHODIMP AppendKnownCategory(KNOWNDESTCATEGORY category) override {
    if (!pending_) return E_UNEXPECTED;
    if (category != KDC_FREQUENT && category != KDC_RECENT) return E_INVALIDARG;
    pending_->categories.push_back(tw::JumpListCategory{{}, category, {}});
    return S_OK;
  }
  STDMETHODIMP AddUserTasks(IObjectArray* tasks) override {
    if (!pending_) return E_UNEXPECTED;
    std::vector<tw::JumpListLink> links;
    if (HRESULT hr = ReadLinks(tasks, links); FAILED(hr)) return hr;
    // Repeated calls add to the tasks. Nothing is added unless every link was read, and tasks are
    // not compared with the removed destinations.
    pending_->tasks.insert(pending_->tasks.end(), links.begin(), links.end());
    return S_OK;
  }
  STDMETHODIMP CommitList() override {
    if (!pending_) return E_UNEXPECTED;
    {
      JumpListState& state = State();
      std::lock_guard<std::mutex> guard(state.lock);
      // Replaces any list committed before under this id.
      state.committed[appId_] = std::move(*pending_);
      // A session that tried to add back a removed destination keeps the removed list, so
      // that the next session sees it again.
      if (!refusedRemoved_) state.removed.erase(appId_);
    }
    // Moving the list out leaves the optional engaged, so it takes this reset to end the session.
    pending_.reset();
    return S_OK;
  }
  STDMETHODIMP GetRemovedDestinations(REFIID riid, void** removed) override {
    if (!removed) return E_POINTER;
    *removed = nullptr;
    std::vector<tw::JumpListLink> links;
    {
      JumpListState& state = State();
      std::lock_guard<std::mutex> guard(state.lock);
      // Read afresh from the shared state, so it needs no open session.
      links = state.removed[appId_];
    }
    return MakeLinkArray(links, riid, removed);
  }
  STDMETHODIMP DeleteList(LPCWSTR appId) override {
    const std::u16string id = appId ? std::u16string(appId) : appId_;
    JumpListState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A null id means this object's own. An id with no committed list also succeeds, and its
    // removed destinations are kept.
    state.committed.erase(id);
    return S_OK;
  }
  STDMETHODIMP AbortList() override {
    if (!pending_) return E_UNEXPECTED;
    pending_.reset();
    return S_OK;
  }

 private:
  std::u16string appId_;  // empty: the process's own id
  // Holds a value exactly while a session is open; the session methods test it for that.
  std::optional<tw::JumpList> pending_;
  // The removed destinations as BeginList reported them, which AppendCategory checks against even
  // if the shared list changes meanwhile.
  std::vector<tw::JumpListLink> removed_;
  bool refusedRemoved_ = false;
};

// In the class table from the start, as the shell's own classes are on Windows.
const DWORD g_collectionClass =
    tw::RegisterComClass(CLSID_EnumerableObjectCollection, [](IUnknown* outer, REFIID riid, void** object) {
      if (outer) return CLASS_E_NOAGGREGATION;
      auto collection = ObjectCollection::Make();
      return collection ? collection->QueryInterface(riid, object) : E_OUTOFMEMORY;
    });
const DWORD g_destinationListClass =
    tw::RegisterComClass(CLSID_DestinationList, [](IUnknown* outer, REFIID riid, void** object) {
      if (outer) return CLASS_E_NOAGGREGATION;
      auto list = DestinationList::Make();
      // QueryInterface counts a reference for the caller; the local one goes when the function
      // returns.
      return list ? list->QueryInterface(riid, object) : E_OUTOFMEMORY;
    });

}  // namespace

namespace tw {

std::optional<JumpList> CommittedJumpList(const std::u16string& appId) {
  JumpListState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.committed.find(appId);
  if (it == state.committed.end()) return std::nullopt;
  // A copy, so the caller can read it without the lock. An id never committed gives nullopt,
  // unlike one committed with an empty list.
  return it->second;
}

void SetRemovedJumpListDestinations(const std::u16string& appId, std::vector<JumpListLink> removed) {
  JumpListState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Replaces the earlier removals rather than adding to them.
  state.removed[appId] = std::move(removed);
}

void SetJumpListSlotCount(UINT slots) {
  JumpListState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Sessions see the new count at their next BeginList; a platform reset restores the default.
  state.slots = slots;
}

}  // namespace tw
