#pragma once
// Texts for people: an amount of money in Russian words, a date in its long
// form, and the wrapping of a long text into lines.

#include <string>
#include <string_view>

namespace vt {

// The amount in words, roubles spelled out and kopecks as two digits, the
// first letter capital: 1234.5 -> "Одна тысяча двести тридцать четыре рубля
// 50 копеек". The amount is rounded to kopecks (half away from zero); a
// negative amount starts with "Минус ".
std::string AmountInWords(double amount);

// The long form of an integer date yyyymmdd: 20240105 -> "5 января 2024 г.".
// A number that is no valid date gives "".
std::string LongDateText(int date);

// Breaks the text into lines of at most maxCol characters (code points):
// a line that grows longer is broken after its last blank, hyphen or tab,
// and "\r\n" is put there; a word longer than a line stays whole. Line
// breaks already in the text start new lines.
std::string WrapText(std::string_view text, int maxCol = 100);

}  // namespace vt
