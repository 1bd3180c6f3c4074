#pragma once
// The one reader of date texts. TryTextToDate (values, fields, filters) and
// TryStringToDateEx (integer dates) both read their date part here.

#include <string_view>

namespace vt {

// The date part of a text: "dd.mm.yyyy", "dd/mm/yyyy", "dd-mm-yyyy" (also
// with a two-digit year: below 50 in 2000-2049, else in 1950-1999),
// "yyyy-mm-dd", "yyyy.mm.dd", "yyyy/mm/dd" and "yyyymmdd"; one separator
// throughout. False when the text is no valid date of years 1-9999.
bool ParseDateTextPart(std::string_view text, int& year, int& month, int& day);

}  // namespace vt
