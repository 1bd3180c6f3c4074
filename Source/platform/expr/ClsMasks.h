#pragma once
// Classifier codes and their edit masks. A mask is an edit mask: "0" and "9"
// stand for a digit, "A", "a", "L", "l", "C", "c" and "#" for one character of
// a string code, everything else is a literal separator ("." "-" ...). A
// leading "!", ">" or "<" and a trailer ";0", ";1", ";0;_" are edit-mask
// options and are ignored.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"

namespace vt {

// A text that is no classifier code of the mask; message
// "Неверное значение классификатора" with the text.
VT_DECLARE_EXCEPTION(EClsMaskError, EBaseException)

// Number of code positions of a mask.
int ClsMaskPositions(std::string_view mask);

// Integer code written by the mask: the code right-aligned in the mask's
// positions, padded with "0" on the left ("99.99.99.99", 1020304 ->
// "01.02.03.04"). An empty mask gives the plain number. A code with more
// digits than the mask has positions, or a negative code, raises EClsMaskError.
// fillAll is accepted for the callers' sake: integer codes always fill the mask.
std::string FormatCLS(std::int64_t code, std::string_view mask, bool fillAll = true);

// String code written by the mask: the code's characters fill the positions
// from the left with the literals in between. A code longer than the mask
// keeps its extra characters at the end. A shorter code: with fillAll the
// positions left over are written as "_" (an unfilled position), without it
// the text ends after the last character of the code.
// A code that already holds the mask's literals at their places is kept.
std::string FormatClsStr(std::string_view code, std::string_view mask, bool fillAll = false);

// The code text without the mask's literals ("01.02.03" -> "010203"); texts
// typed without the literals are accepted as well. Trailing blanks are dropped;
// "_" and "%" are kept (patterns).
std::string UnFormatClsStr(std::string_view text, std::string_view mask);

// The integer of a code text: literals removed as by UnFormatClsStr, every
// digit d gives value*10 + d, a blank or "_" gives value*10. An empty text or
// any other character raises EClsMaskError.
std::int64_t UnFormatCLS(std::string_view text, std::string_view mask);

}  // namespace vt
