/*
 * Checks a text form of binary data in which each byte becomes one character for its low seven
 * bits, and marks carry the high bit. A leading colon makes a set high bit the default, and an
 * exclamation mark turns the default round for the next character: 200 is 128 + 72 and gives ":К",
 * while 200 and 65 give "!КГ". Encode and Decode wrap the streams so that the tests can compare
 * plain strings both ways, and Decode also checks the returned count against the stream's size.
 */
#include <gtest/gtest.h>

#include "lib/exchange/BlobText.h"
#include "platform/core/Exceptions.h"
#include "platform/servers/DataSetStream.h"

namespace vt {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

std::string Encode(const std::string& bytes) {
  Ptr<IDataStream> s = NewDataStream(bytes);
  std::string text;
  StreamToText(s.get(), text);
  return text;
}

std::string Decode(const std::string& text) {
  Ptr<IDataStream> s = NewDataStream();
  const std::size_t n = TextToStream(text, *s);
  EXPECT_EQ(static_cast<std::int64_t>(n), s->Size()) << text;
  return s->ReadAll();
}

TEST(BlobText, KnownVectors) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"low bytes", Bytes({0, 9, 10, 127}), "09A."},
      {"one high byte: colon and К", Bytes({200}), ":К"},
      {"one high, one low: clear default", Bytes({200, 65}), "!КГ"},
      {"letters and marks", Bytes({35, 36, 61, 62, 93, 94, 125, 126}), "Zaz\xD0\x90\xD0\xAF\xD0\xB0\xD1\x8F_"},
      {"mostly high: set default, low ones marked", Bytes({128, 255, 1}), ":0.!1"},
      {"no bytes", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text) << c.name;
    EXPECT_EQ(Decode(c.text), c.bytes) << c.name;
  }
}

// Decoding accepts more than encoding produces: a blank works as a mark, and characters outside
// the alphabet count as 127, or as 255 under a leading colon, since 127 + 128 = 255.
TEST(BlobText, DecodingReadsMarksAndForeignCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"a blank marks like !", "A B", Bytes({10, 139})},
      {"outside the alphabet: 127", "\n,Ё€", Bytes({127, 127, 127, 127})},
      {"with the set default", ":\n", Bytes({255})},
      {"an ill-formed byte is one character", "\xFF" "0", Bytes({127, 0})},
      {"marks only: nothing", "!! ", ""},
      {"colon only: nothing", ":", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.bytes) << c.name;
}

TEST(BlobText, NoTextNoStreamAndNoStreamNoText) {
  EXPECT_FALSE(TextToNewStream(""));
  EXPECT_FALSE(TextToNewStream("!"));
  Ptr<IDataStream> s = TextToNewStream("09A.");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ReadAll(), Bytes({0, 9, 10, 127}));
  std::string text = "old";
  StreamToText(nullptr, text);
  EXPECT_EQ(text, "");
}

TEST(BlobText, DecodesAtThePositionOfTheStream) {
  Ptr<IDataStream> s = NewDataStream("xy");
  s->Seek(0, 2);
  EXPECT_EQ(TextToStream("09", *s), 2u);
  EXPECT_EQ(s->ReadAll(), std::string("xy") + Bytes({0, 9}));
}

// Every byte value, in blocks longer than one reading block, both ways.
TEST(BlobText, RoundTripsEveryByteAcrossBlocks) {
  for (int highShare : {0, 1, 3}) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
      int b = i % 128;
      // A share of 3 sets the high bit where i % 4 is 0, 1 or 2, in 3750 of the 5000 bytes, so the
      // text must start with a colon. A share of 1 sets it in 1250, too few for that.
      if (highShare && i % 4 < highShare) b += 128;
      bytes += static_cast<char>(b);
    }
    const std::string text = Encode(bytes);
    EXPECT_EQ(text[0] == ':', highShare == 3) << highShare;
    EXPECT_EQ(Decode(text), bytes) << highShare;
  }
}

TEST(BlobText, CharacterMapsAreInverse) {
  for (int v = 0; v < 128; ++v) {
    const std::string_view ch = ByteToChar(static_cast<std::uint8_t>(v));
    char32_t cp = static_cast<unsigned char>(ch[0]);
    // Joins a two-byte UTF-8 sequence into its code point: D0 90 gives 0x10 << 6 | 0x10 = 0x410.
    if (ch.size() == 2) cp = ((cp & 0x1F) << 6) | (static_cast<unsigned char>(ch[1]) & 0x3F);
    EXPECT_EQ(CharToByte(cp), v) << v;
  }
  EXPECT_EQ(CharToByte(U'Ё'), 127);
  EXPECT_EQ(CharToByte(U'!'), 127);
}

}  // namespace
}  // namespace vt
