// The browser's own items of a Trident page's context menu: the XML menu files that add them
// (by the kind of the clicked object), the rules that leave out items whose page values are
// absent, the tidying of separators, and the action an item runs with the page's values put in
// its placeholders. Pure text work on the UI thread's behalf.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name part of the menu files of a context kind ("Std", "Img", ... ; "Tel" for a link
// whose address starts with "tel:"); nullopt for a kind left to the control.
std::optional<std::u16string> ContextMenuNamePart(int kind, bool telephoneLink);
// "BrwsCtxtMenu" + name part + suffix ("DefaultPopup.xml", "InternalPopup.xml", "AddPopup.xml").
std::u16string ContextMenuFileName(const std::u16string& namePart, const std::u16string& suffix);

struct ContextMenuItem {
  enum Kind { kCommand, kSeparator, kSubmenu };
  Kind kind = kCommand;
  std::u16string label;
  std::u16string action;
  std::vector<ContextMenuItem> children;
};

// The items of a menu file: the root's child elements in order, an element with children a
// submenu, one named "-" a separator, any other a command with its "action". Labels go through
// `label` (translation and the "%TEL%" text). Nullopt when the text is no XML document.
std::optional<std::vector<ContextMenuItem>> ParseContextMenuXml(
    std::string_view bytes, const std::function<std::u16string(const std::u16string&)>& label);

// Whether a command item applies: its action names a value the page does not have.
bool ContextMenuActionApplies(const std::u16string& action, bool hasLink, bool hasImage, bool hasSelection);

// Separators that follow separators go, then those at the first and last positions; the same in
// every submenu.
void TidyContextMenuSeparators(std::vector<ContextMenuItem>& items);

// The page's values for the placeholders; an absent value is the empty text.
struct ContextMenuValues {
  std::u16string uri, title, linkUri, linkTitle, imageUri, imageTitle, selectedText;
};

// The action a command item runs: the name of its action text and the parameters, "params"
// (the argument with the values put in) and each key of the argument object with its value's
// placeholders filled. The argument is read before the page's texts go in, so that a quote or a
// comma in a title or a selection can neither add nor replace a key.
struct ContextMenuAction {
  std::u16string name;
  std::map<std::u16string, std::u16string> parameters;
};
ContextMenuAction ExpandContextMenuAction(const std::u16string& action, const ContextMenuValues& values);

// A title as a bookmark's file name: the scheme's "://" loses its colon and every character a
// file name cannot hold becomes "-".
std::u16string MakeFileSafeTitle(const std::u16string& title);
