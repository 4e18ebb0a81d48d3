/*
 * Subscribes one listener object to each name in the "definition" section and answers a heard
 * event by firing another one built from its template. OnEvent expands the template with the heard
 * parameters, checks the per-thread set of running reflections, fires at once and adds the answers
 * to the heard event. The nested fire runs inside OnEvent on the same thread, which is why a
 * thread-local set can see a whole chain of reflections.
 */
#include "EventReflector.h"

#include <unordered_set>

#include <boost/regex/icu.hpp>

#include "core_library/FlatIni.h"
#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StaticPatterns.h"
#include "core_library/ValueObjects.h"
#include "EventService.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

// The events being reflected on this thread, by every reflector: a reflection that would fire
// one of them again is a cycle in the mappings.
thread_local std::unordered_multiset<std::u16string> t_reflecting;

// Keeps a name in the set for the length of one reflection and takes out just that entry, also
// when an exception unwinds. Copying is barred because two scopes would erase the same entry.
class ReflectingScope {
 public:
  explicit ReflectingScope(std::u16string name) : it_(t_reflecting.insert(std::move(name))) {}
  ~ReflectingScope() { t_reflecting.erase(it_); }
  ReflectingScope(const ReflectingScope&) = delete;
  ReflectingScope& operator=(const ReflectingScope&) = delete;

 private:
  std::unordered_multiset<std::u16string>::iterator it_;
};

// A string's body the way the property tree's JSON writer escapes it.
std::u16string EscapeJsonText(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'\b': out += u"\\b"; break;
      case u'\t': out += u"\\t"; break;
      case u'\n': out += u"\\n"; break;
      case u'\f': out += u"\\f"; break;
      case u'\r': out += u"\\r"; break;
      case u'"': out += u"\\\""; break;
      case u'/': out += u"\\/"; break;
      case u'\\': out += u"\\\\"; break;
      default:
        if (c < 32 || c > 255) {
          out += tw::WideFormat(u"\\u%04X", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out;
}

// A missing dictionary, a failed lookup and a null value all give empty text, so an unknown
// placeholder vanishes from the expansion.
std::u16string ParameterText(YzIStringDictionary* parameters, const std::u16string& key) {
  if (!parameters) return {};
  StringPtr value;
  if (FAILED(parameters->GetValue(key.c_str(), value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

}  // namespace

ComPtr<EventReflector> EventReflector::Create(const std::u16string& profileFolder) {
  ComPtr<EventReflector> reflector = Make();
  if (reflector) reflector->Load(profileFolder);  // a failure leaves a reflector without mappings
  return reflector;
}

HRESULT EventReflector::Load(const std::u16string& profileFolder) {
  if (profileFolder.empty()) return E_FAIL;
  WCHAR path[MAX_PATH * 4] = {};
  if (!PathCombineW(path, profileFolder.c_str(), u"event.ini") || !PathFileExistsW(path)) return E_FAIL;
  IniKeyMap section;
  const HRESULT loaded = LoadIniFileSection(path, u"definition", section);
  if (FAILED(loaded)) return loaded;
  definitions_.insert(section.begin(), section.end());
  ComPtr<YzIEventService> events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  // The service holds a reference to this object in each subscription, so the reflector lives on
  // until those are removed, even if the creator lets go. OnEvent later searches the same map by
  // these names.
  for (const auto& [name, eventSpec] : definitions_) events->AddEventListener(name.c_str(), this, false);
  return S_OK;
}

STDMETHODIMP EventReflector::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{59A5AB8F-432D-4775-BBDF-E6052823AB77}");
}

std::u16string EventReflector::ExpandTemplate(const std::u16string& eventSpec, YzIStringDictionary* parameters) {
  std::u16string out;
  using Iterator = boost::u32regex_iterator<std::u16string::const_iterator>;
  // Marks the end of the template text already handled. With "x{$id}y" and id "7", the loop
  // appends "x", then "7", and moves this past the brace; the append after the loop adds "y".
  std::u16string::const_iterator copied = eventSpec.begin();
  for (Iterator it = boost::make_u32regex_iterator(eventSpec, EventPlaceholderPattern()); it != Iterator(); ++it) {
    const auto& match = *it;
    out.append(copied, match[0].first);
    const std::u16string flags(match[1].first, match[1].second);
    const std::u16string key(match[2].first, match[2].second);
    std::u16string value = ParameterText(parameters, key);
    if (flags.find(u'J') != std::u16string::npos) value = EscapeJsonText(value);
    out += value;
    copied = match[0].second;
  }
  out.append(copied, eventSpec.end());
  return out;
}

STDMETHODIMP EventReflector::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIStringDictionary> parameters;
    event->GetParameters(parameters.Put());
    auto definition = definitions_.find(eventId);
    if (definition == definitions_.end()) return S_FALSE;
    const std::u16string expansion = ExpandTemplate(definition->second, parameters.Get());
    if (expansion.empty()) return S_FALSE;

    // Entered before the check below, so that a mapping straight back to its own name is caught
    // too. For a to b and b to a, hearing a enters a and fires b; hearing b enters b, finds a in
    // the set and stops with S_FALSE.
    ReflectingScope reflecting(eventId);
    if (t_reflecting.count(EventNameOfSpec(expansion))) return S_FALSE;  // a cycle in the mappings

    ComPtr<YzIEventService> events = ServiceByName<YzIEventService>("EventService");
    if (!events) return E_FAIL;
    // The reflected event starts from the heard event's parameters; its own JSON argument lands
    // in this copy, not in the heard event.
    ComPtr<YzIStringDictionary> reflected;
    // FireEventNow writes the JSON members into the dictionary it is given and refuses null, so a
    // failed or absent copy is replaced by an empty dictionary.
    if (parameters) parameters->Clone(reflected.Put());
    if (!reflected) reflected = YziStringDictionary::Create();
    if (!reflected) return E_OUTOFMEMORY;
    ComPtr<YzIStringArray> answers;
    events->FireEventNow(expansion.c_str(), reflected.Get(), answers.Put());
    UINT count = 0;
    // The answers stay null when nobody has ever subscribed to the reflected name, as FireEventNow
    // then returns before setting them.
    if (answers && SUCCEEDED(answers->GetCount(&count)) && count > 0) {
      CollectAndVisitStrings(answers.Get(), [&](const CStringW& answer) { event->AddResult(answer); });
    }
    return event->Reserved();
  });
}
