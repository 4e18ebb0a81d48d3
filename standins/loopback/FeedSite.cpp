/*
 * Serves made-up RSS 2.0, RDF and Atom feeds from a loopback server, over TLS if wanted, and keeps
 * the head of each request it answers. Publish renders a feed to text once and stores it under its
 * path, so the body and its dates stay the same until the path is published again. Answer finds
 * the feed by the request's target and replies with the body, or with 304 when the client's date
 * is recent enough. The feeds and the recorded heads are shared by these methods and guarded by
 * one lock.
 */
#include "FeedSite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tw::standins {
namespace {

// "Wed, 21 Oct 2015 07:28:00 GMT" (or with "+0900" for a numeric zone), or nothing that reads.
std::string RfcDate(std::time_t moment, int offsetMinutes, bool named) {
  // Shifting the moment first makes gmtime_r give the zone's wall clock: midnight UTC with 540
  // minutes prints 09:00:00 +0900, the same instant. The named form appends GMT whatever the
  // offset, so it must be used with offset 0.
  const std::time_t shifted = moment + offsetMinutes * 60;
  std::tm parts{};
  gmtime_r(&shifted, &parts);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S ", &parts);
  if (named) return std::string(text) + "GMT";
  char zone[24];
  // The sign is printed by itself and both parts use the absolute value: -90 gives -0130.
  std::snprintf(zone, sizeof zone, "%c%02d%02d", offsetMinutes < 0 ? '-' : '+', std::abs(offsetMinutes) / 60,
                std::abs(offsetMinutes) % 60);
  return text + std::string(zone);
}

// No shift is applied here, so the literal Z is true.
std::string IsoDate(std::time_t moment) {
  std::tm parts{};
  gmtime_r(&moment, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Works character by character, so the ampersands it adds are not escaped again: a<b&c becomes
// a&lt;b&amp;c. The double quote is covered because links also go into attributes.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The header's value in a request head, case of the name ignored; empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
  // Only the search uses the lowered copy. Lowering keeps the length, so the position found also
  // fits the original head, from which the value is cut with its case intact.
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The leading line break ties the match to the start of a header line, so the name is not found
  // inside another header's name.
  std::string wanted = "\r\n" + name + ":";
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::size_t at = lower.find(wanted);
  if (at == std::string::npos) return {};
  std::size_t start = at + wanted.size();
  while (start < head.size() && head[start] == ' ') ++start;
  const std::size_t end = head.find("\r\n", start);
  return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Seconds since 1970 of an HTTP date in GMT; -1 when it does not read.
std::time_t HttpDateSeconds(const std::string& text) {
  std::tm parts{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  // Text left over after GMT is refused too. An absent header arrives as an empty string and ends
  // here as -1.
  if (!end || *end) return -1;
  // Reads the parts as UTC; mktime would apply the local time zone.
  return timegm(&parts);
}

}  // namespace

bool FeedSite::Start(bool tls) {
  if (tls) {
    // TLS must be set up before the server starts; a failure here returns with nothing started.
    const auto certificate = MakeLoopbackCertificate();
    if (!certificate || !server_.UseTls(*certificate)) return false;
    certificatePem_ = certificate->certificatePem;
  }
  // The handler holds this object's address, so the object must stay in place while the server
  // runs.
  server_.SetHandler([this](const LoopbackRequest& request) { return Answer(request); });
  return server_.Start();
}

void FeedSite::Publish(const std::string& path, FeedKind kind, const std::vector<FeedSiteItem>& items,
                       const std::string& lastModified) {
  // The text is built before the lock is taken, so requests do not wait for it.
  Feed feed{path, FeedText(kind, items),
            kind == FeedKind::kAtom ? "application/atom+xml" : kind == FeedKind::kRdf ? "application/rdf+xml"
                                                                                    : "application/rss+xml",
            lastModified};
  std::lock_guard<std::mutex> guard(lock_);
  // Answer takes the first match, so an older feed left under this path would hide the new one.
  std::erase_if(feeds_, [&](const Feed& kept) { return kept.path == path; });
  feeds_.push_back(std::move(feed));
}

std::vector<std::string> FeedSite::RequestHeads() const {
  std::lock_guard<std::mutex> guard(lock_);
  return heads_;
}

std::optional<std::string> FeedSite::Answer(const LoopbackRequest& request) {
  std::lock_guard<std::mutex> guard(lock_);
  // Recorded before the lookup, so requests for unknown paths are kept as well.
  heads_.push_back(request.head);
  // The whole target is compared, so a query string makes it a different path.
  auto found = std::find_if(feeds_.begin(), feeds_.end(), [&](const Feed& feed) { return feed.path == request.target; });
  if (found == feeds_.end()) return std::nullopt;
  const std::string modified = "Last-Modified: " + found->lastModified + "\r\n";
  const std::time_t since = HttpDateSeconds(HeaderValue(request.head, "If-Modified-Since"));
  // The first test matters: a missing or unreadable header gives -1, which would pass the
  // comparison if the feed's own date were unreadable too. Equal dates count as unchanged.
  if (since >= 0 && since >= HttpDateSeconds(found->lastModified))
    return LoopbackHttpServer::MakeResponse(304, "", modified, found->type);
  return LoopbackHttpServer::MakeResponse(200, found->body, modified, found->type + "; charset=utf-8");
}

std::string FeedSite::FeedText(FeedKind kind, const std::vector<FeedSiteItem>& items) {
  // Read once, so the items lie exactly one hour apart, newest first.
  const std::time_t now = std::time(nullptr);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (kind == FeedKind::kRss2) {
    text += "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n<channel><title>Kestrel news</title>"
            "<link>/</link><description>News</description><generator>Kestrel Publisher 4.2</generator>\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::time_t when = now - std::time_t(i) * 3600;
      // Odd items write their time with +0900 and even ones with GMT. The guid follows the
      // position, so putting an item in front moves the ids of those behind it.
      text += "<item><title><![CDATA[" + items[i].title + "]]></title><link>" + Escaped(items[i].link) +
              "</link><guid isPermaLink=\"false\">kestrel-" + std::to_string(i) + "</guid><pubDate>" +
              RfcDate(when, i % 2 ? 540 : 0, i % 2 == 0) + "</pubDate><dc:creator>Editor</dc:creator>"
              "<content:encoded><![CDATA[<p>Body</p>]]></content:encoded></item>\n";
    }
    return text + "</channel></rss>\n";
  }
  if (kind == FeedKind::kAtom) {
    text += "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Kestrel news</title><id>urn:kestrel</id><updated>" +
            IsoDate(now) + "</updated>\n";
    // Each entry has three links, so a reader must choose by rel to get the article's address. The
    // title is escaped once for XML and then read as HTML.
    for (std::size_t i = 0; i < items.size(); ++i)
      text += "<entry><title type=\"html\">" + Escaped(items[i].title) + "</title><link rel=\"alternate\" href=\"" +
              Escaped(items[i].link) + "\"/><link rel=\"replies\" href=\"" + Escaped(items[i].link) +
              "/comments.xml\"/><link rel=\"enclosure\" href=\"/media.mp3\"/><id>urn:kestrel:" + std::to_string(i) +
              "</id><updated>" + IsoDate(now - std::time_t(i) * 3600) + "</updated></entry>\n";
    return text + "</feed>\n";
  }
  text += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
          "<channel rdf:about=\"/\"><title>Kestrel news</title></channel>\n";
  // In this format the items stand beside the channel, not inside it, and carry no dates.
  for (const FeedSiteItem& item : items)
    text += "<item rdf:about=\"" + Escaped(item.link) + "\"><title>" + Escaped(item.title) + "</title><link>" +
            Escaped(item.link) + "</link></item>\n";
  return text + "</rdf:RDF>\n";
}

}  // namespace tw::standins
