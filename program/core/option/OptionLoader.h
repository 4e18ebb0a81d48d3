// The option page generator of one option dialog: it loads the option definitions (the
// manifest "Option.json", the structure file and the item files of the installation's option
// folder) into one structure document, and writes the pages the dialog shows (client,
// category, search, plug-in and skin pages) as HTML files into the profile's page folder with
// ctemplate. Every value reaches a page escaped for where it stands: by the template's ":h"
// where the template emits it, by this code where a marker carries markup of ours. It keeps the
// page history, the restart values and the search. UI thread only; owned by the dialog, which
// lends it its OptionValueStore.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"

namespace ctemplate {
class TemplateDictionary;
}

class OptionValueStore;

enum class OptionPageKind { Client = 0, Category = 1, Search = 2, Plugin = 3, Skin = 4 };

using OptionWords = std::optional<std::vector<std::u16string>>;
using ChildVisitor = std::function<void(const std::u16string& tag, YzIXmlElement* child)>;

// The option folder ("client.option") with a trailing "/", created when missing; empty when
// DirectoryService has none.
std::u16string GetOptionDirectory();
// The manifest's value of the key as text; empty when the key or the manifest is missing. The
// manifest is read once per process, after its first successful parse.
std::u16string GetOptionManifestValue(const std::u16string& key);
// The option folder and the manifest value, as the file name handed to ctemplate.
std::string GetOptionManifestPath(const std::u16string& key);
// The option folder joined with the manifest's "ResourceDir".
std::u16string GetOptionResourceDirectory();
// Tests only: the manifest is read again at the next lookup.
void ForgetOptionManifestForTesting();

void ForEachChildElement(YzIXmlElement* element, const ChildVisitor& visit);
void ForEachChildElementNamed(YzIXmlElement* element, std::u16string_view tag,
                              const std::function<void(YzIXmlElement*)>& visit);

// The page file name's part for an argument: ASCII letters and digits as they are, every other
// byte of its ANSI form as two upper-case hexadecimal digits, up to the first "#".
std::string EncodePageArgument(const std::u16string& argument);
// The text with the words wrapped in the hit marking, in one pass over the original text (the
// longest word first at each position, empty words skipped), the text between hits escaped
// for HTML. Without words, the text escaped.
std::u16string MarkSearchHits(const std::u16string& text, const OptionWords& words);
// All action ids with their display names, sorted by display name (code units).
std::vector<std::pair<std::u16string, std::u16string>> GetActionNameList();
// Text escaped for HTML content and double- or single-quoted attributes.
std::u16string EscapeHtml(std::u16string_view text);

class OptionLoader {
 public:
  explicit OptionLoader(OptionValueStore* values);
  virtual ~OptionLoader();
  OptionLoader(const OptionLoader&) = delete;
  OptionLoader& operator=(const OptionLoader&) = delete;

  virtual void SetLanguageId(unsigned short language) { language_ = language; }

  HRESULT LoadDefinitions();
  HRESULT ParseStructure(const std::u16string& text);
  HRESULT ParseItemFile(const std::u16string& text);
  HRESULT Prepare();
  std::u16string ToPageUrl(const std::u16string& path) const;
  std::u16string GetTitle();
  std::u16string GetPagePath() const { return currentPage_; }
  std::u16string GetCurrentAddress() const { return lastCategoryAddress_; }

  // Pages.
  HRESULT Navigate(LPCWSTR address);
  HRESULT Reload();
  HRESULT DiscardVolatilePage();
  HRESULT BuildPage(OptionPageKind kind, LPCWSTR argument);
  HRESULT BuildClientPage(std::u16string& page);
  HRESULT BuildCategoryPage(LPCWSTR categoryId, std::u16string& page);
  HRESULT BuildSearchPage(LPCWSTR query, std::u16string& page);
  HRESULT BuildExtensionPage(LPCWSTR kind, std::u16string& page);
  void RenderHeaderFooter(const std::u16string& tag, YzIXmlElement* element, ctemplate::TemplateDictionary& page);
  bool IsRestartRequired();

  // Items.
  HRESULT RenderItem(YzIXmlElement* element, ctemplate::TemplateDictionary* dictionary, const OptionWords& words);
  void RenderLayoutOptions(YzIXmlElement* element, ctemplate::TemplateDictionary* dictionary, const OptionWords& words);
  HRESULT RenderChoiceRow(const std::u16string& type, ctemplate::TemplateDictionary* dictionary, YzIXmlElement* choice);
  void RenderUserAgentRow(ctemplate::TemplateDictionary* dictionary, const std::u16string& name,
                          const std::u16string& id, const std::u16string& userAgent, bool customable);
  HRESULT RenderEngineList(ctemplate::TemplateDictionary* dictionary);
  HRESULT RenderSiteUpdatesTargetList(ctemplate::TemplateDictionary* dictionary);
  HRESULT RenderSiteUpdatesBlackList(ctemplate::TemplateDictionary* dictionary);
  HRESULT RenderUriActions(ctemplate::TemplateDictionary* dictionary);
  HRESULT RenderUserAgents(ctemplate::TemplateDictionary* dictionary, const std::u16string& renderer);

  // Search: the ids of the groups to show (sorted) and the words to mark.
  HRESULT SearchGroups(LPCWSTR query, std::vector<std::u16string>& ids, std::vector<std::u16string>& words);

  // What the dialog and tests read.
  YzIXmlDocument* StructureDocument() const { return structure_.Get(); }
  const std::u16string& PageFolder() const { return pageFolder_; }
  bool IsPageVolatile() const { return volatilePage_; }
  const std::deque<std::u16string>& History() const { return history_; }
  const std::u16string& HeaderHtml() const { return headerHtml_; }
  const std::u16string& FooterHtml() const { return footerHtml_; }
  // The element registered under the id, and its tag; null when none.
  YzIXmlElement* FindRegistered(const std::u16string& id, std::u16string* tag = nullptr) const;

 private:
  struct Registered {
    std::u16string tag;
    ComPtr<YzIXmlElement> element;
  };
  void Register(const std::u16string& id, const std::u16string& tag, YzIXmlElement* element);
  void RegisterOptionChildren(YzIXmlElement* option, const std::u16string& optionId, const std::u16string& groupId);
  HRESULT BuildHeaderFooterHtml();
  HRESULT RenderSiteUpdatesList(ctemplate::TemplateDictionary* dictionary, const std::u16string& list,
                                const char* section);
  void RenderSearchGroup(YzIXmlElement* group, ctemplate::TemplateDictionary& page, const std::u16string& categoryId,
                         const std::u16string& categoryName, std::u16string& headingShown,
                         const std::u16string& clientName, const std::vector<std::u16string>& matched,
                         const std::vector<std::u16string>& words, bool showAll, int& counter);
  void AddFuzzyWords(std::vector<std::u16string>& words) const;
  std::u16string ExpandPage(const ctemplate::TemplateDictionary& dictionary, const std::u16string& templateKey) const;

  ComPtr<YzIXmlDocument> structure_;
  unsigned short language_ = 1041;
  std::unordered_map<std::u16string, Registered> index_;
  std::unordered_map<std::u16string, std::u16string> restartValues_;
  std::u16string currentPage_;
  std::deque<std::u16string> history_;
  std::u16string title_;
  std::u16string pageFolder_;
  OptionValueStore* values_;
  std::u16string currentAddress_;
  std::u16string lastCategoryAddress_;
  bool volatilePage_ = false;
  bool definitionsLoaded_ = false;
  std::u16string headerHtml_;
  std::u16string footerHtml_;
};
