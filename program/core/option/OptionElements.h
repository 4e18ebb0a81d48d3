// Reading and writing attributes of the option structure's elements by their attribute codes,
// which are asked once per process, and the text conversions the page builders share. UI
// thread only.
#pragma once

#include <string>
#include <string_view>

#include "core_library/YzIXml.h"

namespace ctemplate {
class TemplateDictionary;
}

namespace option {

// Sets the marker to the text in UTF-8, as every value reaches ctemplate.
void SetMarker(ctemplate::TemplateDictionary* dictionary, const char* marker, std::u16string_view value);

// The attribute code of a name, entered into the widget attribute table at first use.
INT AttributeCode(std::u16string_view name);
void ForgetScratchElement();
// The element's own text of the attribute; empty when absent.
std::u16string Attribute(YzIXmlElement* element, std::u16string_view name);
bool HasAttribute(YzIXmlElement* element, std::u16string_view name);
void SetAttribute(YzIXmlElement* element, std::u16string_view name, const std::u16string& value);
std::u16string TagName(YzIXmlElement* element);

std::string Utf8(std::u16string_view text);
std::u16string Wide(std::string_view text);
// "%04d/%02d/%02d %02d:%02d:%02d" of the local time.
std::u16string LocalTimeText();
// The leading decimal number of a text (0 without one).
long long LeadingNumber(std::u16string_view text);

}  // namespace option
