#pragma once
// Checks of stored data against applied types and classifier masks: the
// mask-pattern language shared by the two check controllers, and the
// controllers themselves ("Платформа.ПрикладныеТипы.ПроверитьПоляВДанных",
// "Платформа.ПроверитьМаскуВДанных").
//
// A pattern is a comma text of elements, each one character of the output:
// a position (1 = last character of the value), a literal ('-' or "' '" or
// any other item's first character; "0" is a literal), and at most one
// padding item "LPAD n 'c'" / "RPAD n 'c'" whose n is also a position.

#include <string>
#include <vector>

namespace vt {

// The parsed form of a pattern.
struct TMaskPattern {
  std::vector<int> Positions;           // per element: position, or 0 for a literal
  std::vector<std::string> Characters;  // per element: the literal (one character), or empty
  int PadKind = 0;                      // 0 none, 1 left, 2 right
  std::string PadChar;                  // one character, empty when none
  int PadLength = 0;
  std::string LengthFunction = "char_length";  // "length" on Oracle
};

// The SQL function giving a text's length in characters.
std::string MaskLengthFunction(bool oracle);

// Parses a pattern; raises Exception with the system's texts on a bad one.
TMaskPattern ParsePattern(const std::string& pattern);
// The value formatted by the pattern (characters, not bytes).
std::string FormatByPattern(const TMaskPattern& p, const std::string& value);
// "column = <expression>" formatting the column by the pattern in SQL. The
// column must be a name the caller's metadata knows; literal and pad
// characters are written as SQL literals with their quotes doubled.
std::string GetFormatSQL(const TMaskPattern& p, const std::string& column);
// The value with every character removed that is not a digit or a Cyrillic
// letter (А..я, Ё, ё).
std::string StripChar(const std::string& value);
// count copies of ch (empty for count <= 0).
std::string FillChar(int count, const std::string& ch);

}  // namespace vt
