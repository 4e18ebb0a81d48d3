// The pages of the test mode: what a page at an address says about itself (title, icon, feeds,
// search descriptions), read from file addresses and loopback http addresses only, and the one
// colour that stands for an address in the engine window and the pixel blocks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine_standin {

struct PageInfo {
  std::string title;                                    // the address when the page has none
  std::string icon;                                     // the icon link, else the origin's "/favicon.ico"
  std::vector<std::pair<std::string, std::string>> feeds;     // address, title
  std::vector<std::pair<std::string, std::string>> searches;  // title, description address
};

// The colour of an address, as 32-bit BGRA with alpha 0xFF: h = FNV-1a (32 bits) of the
// address's UTF-8 bytes, blue = h & 0xFF, green = (h >> 8) & 0xFF, red = (h >> 16) & 0xFF.
// As a little-endian word: 0xFF000000 | (h & 0x00FFFFFF).
uint32_t AddressColour(const std::string& address);

// True for "file:" addresses and "http:" addresses whose host is localhost or in 127.0.0.0/8;
// only these are read, so a test run never reaches beyond the machine.
bool IsReadableAddress(const std::string& address);

// The page's text: a file's bytes, or a loopback page's body (2 s time-out); empty when it
// cannot be read or the address is not readable.
std::string FetchPage(const std::string& address);

// What the markup says, links made absolute against the address.
PageInfo ParsePage(const std::string& html, const std::string& address);

// The address with a relative link resolved against it (scheme, host and path rules only).
std::string ResolveLink(const std::string& base, const std::string& link);

}  // namespace engine_standin
