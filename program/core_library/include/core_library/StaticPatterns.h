// The core's compiled regular expressions, built once when the library is loaded and shared
// read-only by every thread. The Perl-syntax patterns run over UTF-16 text (Boost.Regex's ICU
// forms: boost::u32regex_search); the ECMAScript copies that the account dialogs use run over
// UTF-8 text (std::regex_search), where each of their tests gives the same answer.
#pragma once

#include <regex>

#include <boost/regex/icu.hpp>

// One character that a script string literal must escape: the double quote, the apostrophe,
// U+0001 to U+0019 and the backslash (captured).
const boost::u32regex& ScriptEscapePattern();
// The four numbers of a rectangle, "left,top,right,bottom".
const boost::u32regex& RectTextPattern();
// The two numbers of a point, "x,y".
const boost::u32regex& PointTextPattern();
// An event placeholder "{$name}" or "{$PREFIX:name}": group 1 the upper-case prefix, group 2
// the name.
const boost::u32regex& EventPlaceholderPattern();

// The account dialogs' checks of what the user typed.
// The form of an e-mail address.
const boost::u32regex& MailAddressPattern();
// A character outside printable ASCII (refused in passwords).
const boost::u32regex& NonPrintableAsciiPattern();
// A user name's first character.
const boost::u32regex& UserNameStartPattern();
// A character a user name may not hold.
const boost::u32regex& UserNameForbiddenPattern();
// A character outside ASCII (full-width characters are refused in user names).
const boost::u32regex& NonAsciiPattern();

const std::regex& StandardMailAddressPattern();
const std::regex& StandardNonPrintableAsciiPattern();
const std::regex& StandardUserNameStartPattern();
const std::regex& StandardUserNameForbiddenPattern();
const std::regex& StandardNonAsciiPattern();
