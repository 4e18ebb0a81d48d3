// A feed site on 127.0.0.1, over HTTP or HTTPS, for tests of feed fetching: feeds published as
// publishing software writes them (RSS 2.0 with CDATA titles, guids and dates in named and
// numeric zones; Atom 1.0 with several links per entry; RSS 1.0), each with the Last-Modified of
// its publication, answered 304 to an If-Modified-Since that is not older. Every request's head
// is logged. Publish and the log may be used from any thread; requests are served on the
// server's threads.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"

namespace tw::standins {

enum class FeedKind { kRss2, kAtom, kRdf };

struct FeedSiteItem {
  std::string title;
  std::string link;  // as the feed writes it: absolute, or relative to the feed
};

class FeedSite {
 public:
  FeedSite() = default;
  FeedSite(const FeedSite&) = delete;
  FeedSite& operator=(const FeedSite&) = delete;

  // Listens on an ephemeral port; with `tls` on HTTPS with a certificate made now. False when
  // it cannot.
  bool Start(bool tls);
  void Stop() { server_.Stop(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // The certificate the HTTPS site shows, PEM; empty over HTTP.
  const std::string& CertificatePem() const { return certificatePem_; }
  // Serves the items at `path` from now on, last modified at `lastModified` (an HTTP date).
  void Publish(const std::string& path, FeedKind kind, const std::vector<FeedSiteItem>& items,
               const std::string& lastModified);
  // The request heads received, in order.
  std::vector<std::string> RequestHeads() const;
  // The feed's document as the site sends it; the items dated an hour apart back from now.
  static std::string FeedText(FeedKind kind, const std::vector<FeedSiteItem>& items);

 private:
  struct Feed {
    std::string path, body, type, lastModified;
  };
  std::optional<std::string> Answer(const LoopbackRequest& request);

  LoopbackHttpServer server_;
  std::string certificatePem_;
  mutable std::mutex lock_;
  std::vector<Feed> feeds_;        // under lock_
  std::vector<std::string> heads_;  // under lock_
};

}  // namespace tw::standins
