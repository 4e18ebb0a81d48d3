#include "core_library/StaticPatterns.h"

namespace {

boost::u32regex Compile(const char16_t* pattern) { return boost::make_u32regex(pattern); }

std::regex CompileStandard(const char* pattern) {
  return std::regex(pattern, std::regex::ECMAScript | std::regex::optimize);
}

// Compiles every pattern while the library loads, so that none is built on a hot path and a
// broken pattern shows at once; the accessors' own statics keep the order of other static
// initialisers irrelevant.
[[maybe_unused]] const bool compiledAtLoad = [] {
  ScriptEscapePattern();
  RectTextPattern();
  PointTextPattern();
  EventPlaceholderPattern();
  MailAddressPattern();
  NonPrintableAsciiPattern();
  UserNameStartPattern();
  UserNameForbiddenPattern();
  NonAsciiPattern();
  StandardMailAddressPattern();
  StandardNonPrintableAsciiPattern();
  StandardUserNameStartPattern();
  StandardUserNameForbiddenPattern();
  StandardNonAsciiPattern();
  return true;
}();

}  // namespace

const boost::u32regex& ScriptEscapePattern() {
  static const boost::u32regex pattern = Compile(u"([\"'\\x01-\\x19\\\\])");
  return pattern;
}

const boost::u32regex& RectTextPattern() {
  static const boost::u32regex pattern =
      Compile(u"([\\-\\.0-9]+),([\\-\\.0-9]+),([\\-\\.0-9]+),([\\-\\.0-9]+)");
  return pattern;
}

const boost::u32regex& PointTextPattern() {
  static const boost::u32regex pattern = Compile(u"([\\-\\.0-9]+),([\\-\\.0-9]+)");
  return pattern;
}

const boost::u32regex& EventPlaceholderPattern() {
  static const boost::u32regex pattern = Compile(u"\\{\\$(?:|([A-Z]+):)([-0-9a-zA-Z_]+)\\}");
  return pattern;
}

const boost::u32regex& MailAddressPattern() {
  static const boost::u32regex pattern = Compile(u"[^\\s]+@[^\\s@]+");
  return pattern;
}

const boost::u32regex& NonPrintableAsciiPattern() {
  static const boost::u32regex pattern = Compile(u"[^!-~]");
  return pattern;
}

const boost::u32regex& UserNameStartPattern() {
  static const boost::u32regex pattern = Compile(u"^[A-Za-z0-9].*");
  return pattern;
}

const boost::u32regex& UserNameForbiddenPattern() {
  static const boost::u32regex pattern = Compile(u"[^_A-Za-z0-9]");
  return pattern;
}

const boost::u32regex& NonAsciiPattern() {
  static const boost::u32regex pattern = Compile(u"[^\\x01-\\x7E]");
  return pattern;
}

const std::regex& StandardMailAddressPattern() {
  static const std::regex pattern = CompileStandard("[^\\s]+@[^\\s@]+");
  return pattern;
}

const std::regex& StandardNonPrintableAsciiPattern() {
  static const std::regex pattern = CompileStandard("[^!-~]");
  return pattern;
}

const std::regex& StandardUserNameStartPattern() {
  static const std::regex pattern = CompileStandard("^[A-Za-z0-9].*");
  return pattern;
}

const std::regex& StandardUserNameForbiddenPattern() {
  static const std::regex pattern = CompileStandard("[^_A-Za-z0-9]");
  return pattern;
}

const std::regex& StandardNonAsciiPattern() {
  static const std::regex pattern = CompileStandard("[^\\x01-\\x7E]");
  return pattern;
}
