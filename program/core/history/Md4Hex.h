// The MD4 digest (RFC 1320) of a block of bytes as 32 lower-case hexadecimal digits: the name of
// an icon file in the favicon folder, so that identical icons share one file. No state; any
// thread.
#pragma once

#include <cstddef>
#include <string>

namespace history {

std::u16string Md4Hex(const void* bytes, std::size_t count);

}  // namespace history
