// The core's reader of INI text into a property tree of UTF-16 text. It follows the grammar and
// the messages of the property-tree library's own INI reader, with one difference: a key that
// occurs twice in a section stays twice in the result (a lookup by path finds the first), since
// the profile's files do repeat keys. It keeps no state; any thread.
#pragma once

#include <string>
#include <string_view>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

// The property tree of wide text: sections as children of the root, keys as their children.
using WidePropertyTree = boost::property_tree::basic_ptree<std::u16string, std::u16string>;

// Parses the whole text, lines ended by line feeds (a carriage return before one is trimmed
// away as white space). On success the tree's content is replaced; on an error the tree is left
// as it was and boost::property_tree::ini_parser::ini_parser_error is thrown with the message,
// an empty file name and the line number counted from 1.
void read_ini(std::u16string_view text, WidePropertyTree& tree);
