// The text of a settings file: parsed into sections of keys, and the sections written back
// as text; what a parse could not read, and how a user is told of it. Used by the ini
// functions (sash-ini.cpp) only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "KIT/KIT_AssocArray.h"

namespace sash_ini {

typedef KIT_StringKeyedArray<char*> Section;
typedef KIT_StringKeyedArray<Section*> Sections;

Section* NewSection();
Sections* NewSections();

bool IsBlank(char c);

// More text than this before the first section header ends a parse.
constexpr size_t kMaxBeforeHeader = 0x40000;

// What a parse of a text could not read.
struct ReadDamage
{
  static constexpr size_t kLinesNamed = 5;

  int lines = 0;  // lines that held something the parse does not keep
  std::vector<int> named;  // the numbers of the first kLinesNamed of them
  size_t size = 0;  // the text's size
  size_t readTo = 0;  // where parsing stopped: size, or the start of the first line not read
  int firstUnread = 0;  // the number of that line (0 when the text was read to its end)

  bool Any() const { return lines > 0 || readTo < size; }
  // What was dropped, for a user: "2 lines cannot be read (lines 3 and 7)", or the part of
  // the file that was not read, or both.
  std::string Describe() const;
};

// Parses text in place (each line is cut where it ends) into sections: "[name]" headers and
// "key=value" lines. A byte-order mark at the start is no part of the text. A line ends at
// LF, CRLF, a CR alone or the end of the text, so no line is ever cut short. What an ini
// reader reads whole is read whole: a section written twice (in any case) holds the keys
// of both, a key written twice with one value is one key. The rest is damage: lines that
// give nothing (no header and no "=", keys before any header, binary data), text after a
// header's "]" other than a comment, and of a key written twice with two values the earlier
// line (the later value counts).
ReadDamage ParseText(Sections* sections, std::string& text);

// The text a file with these sections holds: sections and keys in their sorted order, each
// section followed by an empty line, LF line ends.
std::string FormatSections(const Sections* sections);

}  // namespace sash_ini
