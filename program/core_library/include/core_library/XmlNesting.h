// RapidXML, and every walk over the trees it builds, recurses once per level of element nesting:
// text nested deeply enough would run the thread out of stack. Readers look for the first element
// deeper than they can walk before they parse.
#pragma once

#include <cstddef>
#include <string_view>

// Where the first element deeper than `limit` levels opens (its '<'), or npos when there is none.
// The text is read by the parser's own rules for names, attribute values, comments, CDATA
// sections, processing instructions and declarations, so that nothing can hide an element from
// the count; an empty element counts as a level of its own. Where the parser would stop with an
// error, the scan stops too. The text ends at its first NUL.
std::size_t FindElementDeeperThan(std::string_view text, std::size_t limit);
