// The WebBrowser control's interfaces keep their Windows ids and slots, so that code written
// against them calls the operations it names on the web stand-in's objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/web.h"

namespace {

// The slot of a virtual operation, read from its member pointer (the Itanium ABI keeps 1 + the
// byte offset of the slot).
template <class Member>
std::size_t SlotOf(Member member) {
  // A member pointer here is two words, the slot or address and an adjustment of the object
  // pointer. Where that does not hold, the build stops instead of reading a wrong slot.
  static_assert(sizeof(member) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  // A member pointer cannot be cast to an integer, so its bytes are copied.
  std::memcpy(words, &member, sizeof words);
  // For GoBack in slot 7 with pointers of 8 bytes, the word holds 1 + 56 = 57, and (57 - 1) / 8
  // gives 7. This holds for virtual operations only.
  return (words[0] - 1) / sizeof(void*);
}

// Slots count from 0 and include the inherited ones: three of IUnknown, then four of IDispatch, so
// an interface's own operations start at 7. An operation added or dropped ahead of a listed one
// moves its slot and fails the row.
TEST(WebInterfaces, TheBrowserItsDocumentAndItsElementsKeepTheirWindowsIdsAndSlots) {
  EXPECT_TRUE(__uuidof(IWebBrowser2) == tw::GuidFromText("D30C1661-CDAF-11D0-8A3E-00C04FC9E26E"));
  EXPECT_TRUE(__uuidof(IHTMLDocument2) == tw::GuidFromText("332C4425-26CB-11D0-B483-00C04FD90119"));
  EXPECT_TRUE(__uuidof(IHTMLElement) == tw::GuidFromText("3050F1FF-98B5-11CF-BB82-00AA00BDCE0B"));
  struct Row {
    const char* name;
    std::size_t slot;
    std::size_t expected;
  } rows[] = {
      {"GoBack", SlotOf(&IWebBrowser2::GoBack), 7},
      {"Navigate", SlotOf(&IWebBrowser2::Navigate), 11},
      {"get_Document", SlotOf(&IWebBrowser2::get_Document), 18},
      {"get_LocationURL", SlotOf(&IWebBrowser2::get_LocationURL), 30},
      {"get_Busy", SlotOf(&IWebBrowser2::get_Busy), 31},
      {"Quit", SlotOf(&IWebBrowser2::Quit), 32},
      {"get_HWND", SlotOf(&IWebBrowser2::get_HWND), 37},
      {"put_FullScreen", SlotOf(&IWebBrowser2::put_FullScreen), 51},
      {"Navigate2", SlotOf(&IWebBrowser2::Navigate2), 52},
      {"ExecWB", SlotOf(&IWebBrowser2::ExecWB), 54},
      {"get_ReadyState", SlotOf(&IWebBrowser2::get_ReadyState), 56},
      {"put_Resizable", SlotOf(&IWebBrowser2::put_Resizable), 70},
      {"get_Script", SlotOf(&IHTMLDocument2::get_Script), 7},
      {"get_all", SlotOf(&IHTMLDocument2::get_all), 8},
      {"get_title", SlotOf(&IHTMLDocument2::get_title), 17},
      {"get_selection", SlotOf(&IHTMLDocument2::get_selection), 21},
      {"get_URL", SlotOf(&IHTMLDocument2::get_URL), 40},
      {"write", SlotOf(&IHTMLDocument2::write), 59},
      {"execCommand", SlotOf(&IHTMLDocument2::execCommand), 70},
      {"createElement", SlotOf(&IHTMLDocument2::createElement), 72},
      {"get_parentWindow", SlotOf(&IHTMLDocument2::get_parentWindow), 108},
      {"createStyleSheet", SlotOf(&IHTMLDocument2::createStyleSheet), 115},
      {"setAttribute", SlotOf(&IHTMLElement::setAttribute), 7},
      {"get_tagName", SlotOf(&IHTMLElement::get_tagName), 14},
      {"get_offsetLeft", SlotOf(&IHTMLElement::get_offsetLeft), 52},
      {"get_innerHTML", SlotOf(&IHTMLElement::get_innerHTML), 58},
      {"get_all", SlotOf(&IHTMLElement::get_all), 93},
  };
  // All rows are checked even after a failure. Two rows are named get_all; their expected slots, 8
  // and 93, tell the document's from the element's.
  for (const Row& row : rows) EXPECT_EQ(row.slot, row.expected) << row.name;
}

}  // namespace
