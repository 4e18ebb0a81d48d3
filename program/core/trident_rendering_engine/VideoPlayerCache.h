// Player files of one video site are taken out of the URL cache that the Trident pages share, so
// that a page never runs a stale player: the whole cache is looked through before every
// top-level navigation. The player host is the setting `client.IEBrowser-VideoPlayerHost`, with
// no built-in service: while it is empty nothing is looked at. UI thread (the cache functions
// themselves may be called from any thread).
#pragma once

#include <string>

class IWebBrowser2;

// A player file: on the player host (exactly), with "/watch_" in its path and the path ending
// in ".swf" in any letter case; the query is not part of the path.
bool IsPlayerFileAddress(const std::u16string& address, const std::u16string& playerHost);
// The cache scan with the configured player host.
void RefreshPlayerCacheEntries();
// The cache scan for the host: every player file's entry is deleted, or expired when it cannot
// be; the addresses are gathered first and removed after the enumeration has ended.
void RefreshPlayerCacheEntries(const std::u16string& playerHost);
// After a page of the video site (the setting `client.IEBrowser-VideoSiteDomain`, anywhere in the
// address; nothing while it is empty) has loaded: the player its "movie" parameters name on the
// player host is taken out of the cache (or expires).
void RefreshPagePlayerEntries(IWebBrowser2* control, const std::u16string& address);
// The same for the given host.
void RefreshPagePlayerEntriesFor(IWebBrowser2* control, const std::u16string& playerHost);
// The entry of the address expires now, so that the next request fetches it anew; false when
// there is no entry or it cannot be written.
bool ExpireCacheEntry(const std::u16string& address);
