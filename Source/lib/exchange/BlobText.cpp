/*
 * Converts bytes to text and back, seven bits to a character, with the eighth bit carried by a
 * default for the whole text and marks for the exceptions. StreamToText reads its stream twice,
 * first to choose the default and count the length, then to write, so the stream must be seekable.
 * TextToStream likewise counts first, to size the target before decoding into it. Alphabet and
 * CharToByte are inverse tables and must change together.
 */
#include "lib/exchange/BlobText.h"

#include <array>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/servers/DataSetStream.h"

namespace vt {

namespace {

constexpr std::size_t kBlock = 2048;

// UTF-8 of the 128 characters.
const std::array<std::string, 128>& Alphabet() {
  // Built once on first use and kept for the life of the process, so the views ByteToChar returns
  // stay valid.
  static const std::array<std::string, 128> table = [] {
    std::array<std::string, 128> t;
    auto utf8 = [](char32_t cp) {
      std::string s;
      if (cp < 0x80) {
        s += static_cast<char>(cp);
      } else {
        // Two bytes are enough, as the highest letter used is 0x044F. For 0x0410 this gives 0xD0
        // and then 0x90.
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
      }
      return s;
    };
    for (int v = 0; v < 128; ++v) {
      char32_t cp;
      if (v <= 9) cp = U'0' + v;
      else if (v <= 35) cp = U'A' + (v - 10);
      else if (v <= 61) cp = U'a' + (v - 36);
      else if (v <= 93) cp = 0x0410 + (v - 62);  // А..Я
      else if (v <= 125) cp = 0x0430 + (v - 94);  // а..я
      else if (v == 126) cp = U'_';
      else cp = U'.';
      t[v] = utf8(cp);
    }
    return t;
  }();
  return table;
}

// Next code point of a UTF-8 text; an ill-formed byte is one character of
// its own (outside the alphabet).
char32_t NextChar(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  // A stray continuation byte, an invalid lead or a sequence cut off by the end consumes one byte,
  // so the position always advances and the callers' loops end. The caller must pass a position
  // inside the text.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

std::string_view ByteToChar(std::uint8_t value) { return Alphabet()[value & 0x7F]; }

std::uint8_t CharToByte(char32_t ch) {
  if (ch >= U'0' && ch <= U'9') return static_cast<std::uint8_t>(ch - U'0');
  if (ch >= U'A' && ch <= U'Z') return static_cast<std::uint8_t>(10 + (ch - U'A'));
  if (ch >= U'a' && ch <= U'z') return static_cast<std::uint8_t>(36 + (ch - U'a'));
  if (ch >= 0x0410 && ch <= 0x042F) return static_cast<std::uint8_t>(62 + (ch - 0x0410));
  if (ch >= 0x0430 && ch <= 0x044F) return static_cast<std::uint8_t>(94 + (ch - 0x0430));
  if (ch == U'_') return 126;
  // Value 127 is both the code of "." and the answer for any character outside the alphabet.
  return 127;
}

void StreamToText(IDataStream* stream, std::string& text) {
  text.clear();
  if (!stream) return;
  std::vector<unsigned char> block(kBlock);
  // Pass 1: the high and low bytes, and the bytes whose character takes
  // two bytes of UTF-8.
  std::size_t high = 0, low = 0, wide = 0;
  stream->Seek(0, 0);
  for (std::size_t n; (n = stream->Read(block.data(), kBlock)) > 0;)
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned char b = block[k];
      const unsigned v = b & 0x7F;
      // Values 62 to 125 are the Cyrillic letters; each adds one byte to the space reserved beyond
      // the character count.
      const bool twoBytes = v >= 62 && v <= 125;
      if (b > 127) ++high;
      else ++low;
      wide += twoBytes;
    }
  if (high + low == 0) return;
  // On a tie the low half is the default, which saves the leading ":".
  const bool defaultHigh = low < high;
  // Each byte of the rarer kind costs two characters. Bytes 0x80, 0x81, 0x82, 0x01 have 3 high and
  // 1 low: 3 + 2 + 1 = 6, the text ":012!1".
  const std::size_t length = defaultHigh ? high + 2 * low + 1 : low + 2 * high;
  text.reserve(length + wide);
  if (defaultHigh) text += ':';
  // Pass 2: the characters.
  std::size_t written = defaultHigh ? 1 : 0;
  stream->Seek(0, 0);
  for (std::size_t n; (n = stream->Read(block.data(), kBlock)) > 0;)
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned char b = block[k];
      if ((b > 127) != defaultHigh) {
        text += '!';
        ++written;
      }
      text += ByteToChar(b & 0x7F);
      ++written;
    }
  stream->Seek(0, 0);
  // The counts differ only when the second reading gave other bytes than the first.
  if (written != length) throw Exception("Ошибка в расчетах размера");
}

std::size_t TextToStream(std::string_view text, IDataStream& stream) {
  if (text.empty()) return 0;
  std::size_t i = 0;
  bool defaultHigh = false;
  if (text[0] == ':') {
    defaultHigh = true;
    i = 1;
  }
  // The byte count: characters read less the marks among them.
  std::size_t chars = 0, marks = 0;
  for (std::size_t j = i; j < text.size();) {
    const char32_t ch = NextChar(text, j);
    ++chars;
    if (ch == U'!' || ch == U' ') ++marks;
  }
  if (chars <= marks) return 0;
  const std::size_t count = chars - marks;
  const std::int64_t start = stream.Seek(0, 1);
  // The stream is made to end right after the decoded bytes, so whatever it held beyond that point
  // is cut off; the position is then set again for the writes. ":012!1" has five characters after
  // the colon, one of them a mark, hence 4 bytes.
  stream.SetSize(start + static_cast<std::int64_t>(count));
  stream.Seek(start, 0);
  std::vector<unsigned char> block;
  block.reserve(kBlock);
  std::size_t done = 0;
  while (i < text.size() && done < count) {
    char32_t ch = NextChar(text, i);
    bool flip = false;
    if (ch == U'!' || ch == U' ') {
      flip = true;
      // A mark as the very last character stands for 127 itself.
      ch = i < text.size() ? NextChar(text, i) : U'.';
    }
    unsigned char b = CharToByte(ch);
    // The high bit is set when exactly one of default and mark holds: in ":0!0" the first
    // character gives 0x80 and the marked one 0x00.
    if (defaultHigh != flip) b |= 0x80;
    block.push_back(b);
    ++done;
    if (block.size() == kBlock) {
      stream.Write(block.data(), block.size());
      block.clear();
    }
  }
  if (!block.empty()) stream.Write(block.data(), block.size());
  return count;
}

Ptr<IDataStream> TextToNewStream(std::string_view text) {
  Ptr<IDataStream> stream = NewDataStream();
  if (TextToStream(text, *stream) == 0) return nullptr;
  // Rewound so that the caller reads from the first decoded byte.
  stream->Seek(0, 0);
  return stream;
}

}  // namespace vt
