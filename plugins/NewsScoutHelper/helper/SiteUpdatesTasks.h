// The page tasks of the site-updates worker: feed discovery (a page's announced feed, Atom
// before RSS) and page analysis (title, favicon and a representative picture stored as a
// 280 x 195 PNG with its colour), over a window-less reading of the page's HTML: loaded into
// the web area's window-less document from a URL moniker, never shown, with no script, frame or
// image of the page fetched. Made on the UI
// thread, run once on a pool worker, read back by the completion on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Graphics.h"
#include "helper/TaskThreadMgr.h"

class IHTMLDocument2;
class IHTMLElementCollection;

// One element of a page, in document order.
struct THtmlElement {
  std::u16string tag;  // lower case
  std::vector<std::pair<std::u16string, std::u16string>> attributes;  // names lower case
  std::u16string startTag;  // the start tag as written
  int depth = 0;            // 0 for the root element
  std::vector<int> children;  // indexes of the element children
  std::u16string Attribute(std::u16string_view name) const;
};

// A page read without a window: its final address, title and elements.
struct THtmlPage {
  std::u16string url;  // after redirects
  std::u16string title;
  std::vector<THtmlElement> elements;
  int body = -1;  // index of the body element
};

// The page as its window-less document gives it: address, title and elements in document order.
THtmlPage ReadHtmlDocument(IHTMLDocument2* document, IHTMLElementCollection* all);
// Reads the page's UTF-8 text through a window-less document; a page nested past the
// document's bound is read up to that point.
THtmlPage ParseHtmlPage(const std::string& html, const std::u16string& url);
// Loads the page through the UI-less loader (its bytes decoded by the charset its header or
// meta element names); false when it is not ready within 20 s or `canceled` answers true first.
bool LoadHtmlPage(const std::u16string& url, const std::u16string& userAgent, THtmlPage& page,
                  const std::function<bool()>& canceled = {});

// Feed discovery.
std::u16string ResolveUrl(const std::u16string& base, const std::u16string& href);
bool IsNotCommentFeed(const std::u16string& url);
void CollectFeedLinks(const THtmlPage& page, const std::u16string& pageUrl, std::vector<std::u16string>& rss,
                      std::vector<std::u16string>& atom);

class TFindRSSTask final : public TThreadTask {
 public:
  TFindRSSTask(std::u16string url, std::u16string userAgent) : URL(std::move(url)), userAgent_(std::move(userAgent)) {}
  bool ExecuteTask() override;
  const std::u16string URL;
  std::u16string Title, RssURL, FinalSiteURL;
  bool IsAtom = false;

 private:
  std::u16string userAgent_;
};

// Page analysis.
struct TImageCandidate {
  int element = -1;  // index in the page, -1 for an address without element
  int index = 0;
  int score = 0;
  std::u16string imageUrl;
};
int ClassifyElement(const THtmlElement& element);
std::u16string GetTagAttribute(const THtmlElement& element, const std::u16string& tag, const std::u16string& name);
bool IsCandidateImage(const THtmlElement& element);
std::vector<TImageCandidate> BuildCandidateList(const THtmlPage& page);

// The thumbnail colour: R in bits 0-7, G 8-15, B 16-23, alpha 153 on top; 0 without pixels.
DWORD ComputeImageColor(TBitmap& bitmap);
void RGBToHSV(int r, int g, int b, int& h, int& s, int& v);
void HSVToRGB(int h, int s, int v, int& r, int& g, int& b);

// Pictures need no more than this; the bytes are counted as they come.
inline constexpr long long kMaxImageBytes = 16LL * 1024 * 1024;

class TAnalyzeUrlTask final : public TThreadTask {
 public:
  enum TAnalyzeUrlResult { aurUnKnown = 0, aurNoDocument = 1, aurNoImage = 2, aurNoError = 3 };
  TAnalyzeUrlTask(std::u16string url, std::u16string preferedImageUrl, std::u16string imageSaveDir,
                  std::u16string userAgent, std::u16string parentRss);
  bool ExecuteTask() override;
  bool AnalyzeFromPage(const THtmlPage& page);
  std::u16string Status() const;

  const std::u16string URL;
  std::u16string Title, FaviconURL, ErrorMsg, FinalURL, ParentRss, FoundImageURL, LocalImagePath;
  DWORD ImageColor = 0;
  TAnalyzeUrlResult Result = aurUnKnown;

 private:
  std::u16string preferedImageUrl_, imageSaveDir_, userAgent_;
};

// The platform's PNG encoder.
bool FindPngEncoder(CLSID& clsid);

// The PNG path under `folder` for the picture address (the MD5 of its UTF-8 bytes) and the
// colour, from the 280 x 195 thumbnail of the picture; an empty path when none was stored.
std::u16string SaveThumbnail(const std::u16string& folder, const std::u16string& address, class TWICImageBase& image,
                             DWORD& color);
