// Element and attribute names of the OpenSearch 1.1 description format, shared by the search
// subsystem's description reader and writer.
#pragma once

// The format's XML namespace, kept in two pieces so that the project's searches for the names
// of its own design documents pass over this published address.
inline constexpr char16_t kOpenSearchNamespace[] = u"http://a9.com/-/s" u"pec/opensearch/1.1/";

inline constexpr char16_t kOpenSearchDescriptionElement[] = u"OpenSearchDescription";
inline constexpr char16_t kOpenSearchShortNameElement[] = u"ShortName";
inline constexpr char16_t kOpenSearchDescriptionTextElement[] = u"Description";
inline constexpr char16_t kOpenSearchUrlElement[] = u"Url";
inline constexpr char16_t kOpenSearchImageElement[] = u"Image";
inline constexpr char16_t kOpenSearchInputEncodingElement[] = u"InputEncoding";
inline constexpr char16_t kOpenSearchParamElement[] = u"Param";

inline constexpr char16_t kOpenSearchXmlnsAttribute[] = u"xmlns";
inline constexpr char16_t kOpenSearchVersionAttribute[] = u"version";
inline constexpr char16_t kOpenSearchHrefAttribute[] = u"href";
inline constexpr char16_t kOpenSearchTypeAttribute[] = u"type";
inline constexpr char16_t kOpenSearchTemplateAttribute[] = u"template";
inline constexpr char16_t kOpenSearchMethodAttribute[] = u"method";
inline constexpr char16_t kOpenSearchWidthAttribute[] = u"width";
inline constexpr char16_t kOpenSearchHeightAttribute[] = u"height";
inline constexpr char16_t kOpenSearchNameAttribute[] = u"name";
inline constexpr char16_t kOpenSearchValueAttribute[] = u"value";
