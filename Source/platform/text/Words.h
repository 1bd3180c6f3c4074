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

// A count with its noun in the form the number asks for:
// CountText(3, "запись", "записи", "записей") -> "3 записи" (1 and 21
// запись; 2-4 and 22-24 записи; 0, 5-20 and 25 записей).
std::string CountText(long long n, const char* one, const char* few, const char* many);

// A text as a terminal may show it on one line: tabs, line breaks and other
// control characters (escape sequences included) written as escapes ("\t",
// "\n", "\r", "\x1b"), so a value can neither break the line nor move the
// cursor or change the colours of what follows.
std::string PrintableText(std::string_view text);

// Breaks the text into lines of at most maxCol characters (code points):
// a line that grows longer is broken after its last blank, hyphen or tab,
// and "\r\n" is put there; a word longer than a line stays whole. Line
// breaks already in the text start new lines.
std::string WrapText(std::string_view text, int maxCol = 100);

}  // namespace vt
