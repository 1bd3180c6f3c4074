#pragma once
// Blob text: the exchange documents' way of carrying the bytes of a blob
// field as the text of an element. Each byte's low seven bits become one
// character of a 128-letter alphabet (digits, Latin letters, the Cyrillic
// capitals and small letters А-Я and а-я, "_" and "."); a byte whose high
// bit differs from the majority's is marked by a "!" before its character
// (a blank marks it too when reading). A text that begins with ":" has the
// high bit set by default.
//
//   std::string text;
//   StreamToText(stream.get(), text);     // bytes 0, 9, 10, 127 -> "09A."
//   TextToStream("09A.", *target);        // 4 bytes written
//
// Texts are UTF-8 (a Cyrillic letter of the alphabet is one character of
// two bytes); counts are in characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Interface.h"

namespace vt {

struct IDataStream;

// The character of a 7-bit value (0..127) as UTF-8 text.
std::string_view ByteToChar(std::uint8_t value);
// The 7-bit value of a character (a code point); 127 for one outside the
// alphabet.
std::uint8_t CharToByte(char32_t ch);

// The bytes of the stream (read from position 0) as text; no stream or no
// bytes give the empty text. Raises "Ошибка в расчетах размера" when the
// text written differs from the length counted beforehand.
void StreamToText(IDataStream* stream, std::string& text);
// Decodes the text into the stream at its position; answers the number of
// bytes written (0 for the empty text). Never fails: a character outside
// the alphabet gives 127.
std::size_t TextToStream(std::string_view text, IDataStream& stream);
// A new stream in memory holding the decoded bytes; nil when the text
// decodes to no bytes.
Ptr<IDataStream> TextToNewStream(std::string_view text);

}  // namespace vt
