#pragma once
// Filters over classifier fields by a partly typed code. The typed text is
// the text of a masked edit box: unfilled positions are blanks (" " or "_"),
// the mask's literals ("." "-" ...) stay in place. Every run of filled
// positions is a group that stands for its characters at their positions.
// The conditions are in the filter language of TStaticSet.
//
//   MakeFilterConditionForCls("101.  .345", "000.00.000", "F", 6)
//   // "((F mod 100000000) between 10100000 and 10199999) AND ((F mod 1000) between 345 and 345)"
//
// Texts are UTF-8; positions are characters. Letters of string codes are the
// Latin range "A"-"z" and the Cyrillic "А"-"я"; the widest letter is "Я".

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Positions from the first digit to the end that hold a digit or a blank.
int CalculateClsDigitsUsed(std::string_view text);
// Positions from the first significant character (digit or letter) to the
// end that hold a significant character or a blank.
int CalculateStrClsDigitsUsed(std::string_view text);
// 10 to the power n (1 for n <= 0). Values beyond 64 bits raise
// EClsMaskError "Неверное значение классификатора" here and below.
std::int64_t Power10(int n);
// The value of an integer code text: "." skipped, a digit d gives v*10 + d,
// anything else v*10. An empty text raises EClsMaskError
// "Неверное значение классификатора".
std::int64_t UnFormatCLSAlwaysAlign(std::string_view text);
// As UnFormatCLSAlwaysAlign with every trailing blank position read as 9.
std::int64_t UnFormatUpCLSAlwaysAlign(std::string_view text);
// The highest string code the text stands for: trailing blank positions
// become "Я" at letter positions of the mask ("A", "a") and "9" at others;
// the result without the mask's literals.
std::string UpLastNullsClsStrAlwaysAlign(std::string_view text, std::string_view mask);
// The filter condition of the typed text over the field: integer
// classifiers (type 6) by remainders of the number, string classifiers
// (type 22) by the last characters; "true" for other types; "" when
// nothing is filled.
std::string MakeFilterConditionForCls(std::string_view text, std::string_view mask, const std::string& fieldName,
                                      int fieldType);

}  // namespace vt
