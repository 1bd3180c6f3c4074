/*
 * Checks the text helpers on UTF-8 strings, largely Russian: changing and folding case, comparing,
 * searching, counting characters, transliterating, splitting and replacing. Many checks are rows
 * of input and expected output, so a new case is often one more row. Two units of position are in
 * use and must not be mixed: PosText returns bytes, while Utf8Length and Utf8Copy count
 * characters.
 */
#include <gtest/gtest.h>

#include "platform/text/Text.h"

namespace vt {
namespace {

TEST(TextCase, UpperAndLowerCaseCyrillic) {
  struct Case {
    const char* lower;
    const char* upper;
  } cases[] = {
      {"ёлка", "ЁЛКА"},
      {"съешь же ещё этих мягких французских булок", "СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК"},
      {"abc xyz", "ABC XYZ"},
      {"смесь mixed 123", "СМЕСЬ MIXED 123"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.lower), c.upper) << c.lower;
    EXPECT_EQ(LowerCase(c.upper), c.lower) << c.upper;
    EXPECT_EQ(FoldCase(c.upper), FoldCase(c.lower)) << c.upper;
  }
}

// The one case fold: its fast path for ASCII and the basic Cyrillic block
// gives what ICU gives, and other texts go to ICU whole.
TEST(TextCase, FoldCaseFastPathAgreesWithIcu) {
  for (char32_t cp = 0x400; cp <= 0x45F; ++cp) {
    std::string ch;
    // Code points from 0x80 to 0x7FF take two bytes in UTF-8: the high bits go into the lead byte,
    // the low six into the next. For ё, 0x451, that gives 0xD1 0x91.
    ch += static_cast<char>(0xC0 | (cp >> 6));
    ch += static_cast<char>(0x80 | (cp & 0x3F));
    // ICU's lower case of these letters is their fold.
    EXPECT_EQ(FoldCase(ch), LowerCase(ch)) << static_cast<unsigned>(cp);
    EXPECT_EQ(FoldCase("Ab" + ch + "Z"), LowerCase("Ab" + ch + "Z")) << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(FoldCase("STRASSE"), FoldCase("Straße"));  // a fold that changes the length
  // The last letter of the lower-case word is the final sigma, ς, which folds to σ; lower case
  // alone would keep the two apart.
  EXPECT_EQ(FoldCase("ΣΊΣΥΦΟΣ"), FoldCase("σίσυφος"));
  EXPECT_TRUE(SameText("Ёлка-Straße", "ёЛКА-STRASSE"));

  // The buffer starts out longer than the result, so leftover or appended contents would show up
  // in the comparison.
  std::string buffer = "old contents that are longer";
  FoldCaseInto("ЖуК", buffer);
  EXPECT_EQ(buffer, "жук");
  FoldCaseInto("", buffer);
  EXPECT_EQ(buffer, "");
}

TEST(TextCompare, SameAndCompareTextIgnoreCyrillicCase) {
  EXPECT_TRUE(SameText("Ёжик", "ёЖИК"));
  EXPECT_TRUE(SameText("ПараметрЫ", "параметры"));
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("ежик", "ёжик"));  // е and ё are different letters
  EXPECT_FALSE(SameText("Слой", "Слои"));
  EXPECT_FALSE(SameText("abc", "abcd"));

  EXPECT_EQ(CompareText("Слой", "СЛОЙ"), 0);
  // By code point Б (0x411) comes before а (0x430), so this order holds only once case is folded.
  EXPECT_LT(CompareText("альфа", "БЕТА"), 0);
  EXPECT_GT(CompareText("БЕТА", "альфа"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
}

TEST(TextCompare, CompareLocaleRussianOrder) {
  EXPECT_EQ(CompareLocale("Москва", "москва", true), 0);
  EXPECT_NE(CompareLocale("Москва", "москва", false), 0);
  // Russian order: ё sorts with е (after it on a tie) and before ж; a
  // letter's case does not move it past the next letter.
  EXPECT_LT(CompareLocale("ежик", "ёжик", true), 0);
  EXPECT_LT(CompareLocale("ёлка", "ель", true), 0);  // к before ь decides
  EXPECT_LT(CompareLocale("ёж", "жук", true), 0);
  EXPECT_LT(CompareLocale("Ёж", "жук"), 0);
  EXPECT_LT(CompareLocale("Яблоко", "ящик", true), 0);
  EXPECT_LT(CompareLocale("абв", "Где"), 0);
  // Code points would give the opposite answer here, as Ю (0x42E) is below а (0x430); the alphabet
  // puts а first.
  EXPECT_GT(CompareLocale("Юг", "арбуз"), 0);
}

TEST(TextSearch, PosTextFindsIgnoringCaseAndReturnsBytePosition) {
  // The word слоя shares three letters with the needle and then differs, so the search must go on
  // to the later word, at byte 29.
  EXPECT_EQ(PosText("СЛОЙ", "Описание слоя и слой"), std::string("Описание слоя и ").size());
  EXPECT_EQ(PosText("ёж", "Большой ЁЖ"), std::string("Большой ").size());
  EXPECT_EQ(PosText("Abc", "xxaBcxx"), 2u);
  EXPECT_EQ(PosText("нет", "Совсем другое"), std::string_view::npos);
  // An empty needle is found at the start, not reported as missing.
  EXPECT_EQ(PosText("", "что угодно"), 0u);
  EXPECT_EQ(PosText("длинная строка", "строка"), std::string_view::npos);
  // A long Cyrillic text with the needle at its end and letters folded to
  // other lengths (ß to ss) on either side.
  std::string query;
  // Each round adds 24 bytes, so the needle starts at byte 48000.
  for (int i = 0; i < 2000; ++i) query += "Выбрать Поле ";
  EXPECT_EQ(PosText("[pumpdata]", query + "[PumpData]"), query.size());
  EXPECT_EQ(PosText("ss", "Straße"), 4u);
  EXPECT_EQ(PosText("ß", "STRASSE"), 4u);
  // The result is a position in the text as given, not in its folded form: 4 + 2 + 1 + 1 = 8
  // bytes.
  EXPECT_EQ(PosText("ДАННЫЕ", "Straße данные"), std::string("Straße ").size());
}

TEST(TextUtf8, LengthAndCopyCountCharacters) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("abc"), 3u);
  EXPECT_EQ(Utf8Length("Привет"), 6u);
  EXPECT_EQ(Utf8Length("ёЁ x"), 4u);

  EXPECT_EQ(Utf8Copy("Привет, мир", 0, 6), "Привет");
  EXPECT_EQ(Utf8Copy("Привет, мир", 8, 3), "мир");
  // A count that runs past the end is cut to what is left, and a start past the end gives an empty
  // string.
  EXPECT_EQ(Utf8Copy("Привет, мир", 8, 100), "мир");
  EXPECT_EQ(Utf8Copy("Привет", 10, 2), "");
  EXPECT_EQ(Utf8Copy("aбв", 1, 1), "б");

  EXPECT_TRUE(IsValidUtf8("ёлка"));
  // 0xD0 opens a two-byte character whose second byte is absent.
  EXPECT_FALSE(IsValidUtf8(std::string("\xD0", 1)));
  EXPECT_FALSE(IsValidUtf8("\xFF\xFE"));
}

// The hard and soft signs, ъ and ь, yield nothing, and a capital that becomes several letters
// raises just the first, as in Щ to Shch.
TEST(TextTransliterate, RussianAlphabetTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"абвгдеёжзийклмноп", "abvgdeezhziyklmnop"},
      {"рстуфхцчшщъыьэюя", "rstufkhtschshshchyeyuya"},
      {"Жук", "Zhuk"},
      {"Щука", "Shchuka"},
      {"Ёж", "Ezh"},
      {"Юля Яна Харитон", "Yulya Yana Khariton"},
      {"Слой_1 (layer)", "Sloy_1 (layer)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TransliterateText(c.in), c.out) << c.in;
}

TEST(TextSplitJoin, SplitTrimJoinReplace) {
  // With both flags set, pieces are trimmed and empty ones dropped; by default, as in the next
  // check, the empty piece between two commas stays.
  EXPECT_EQ(Split(" a , б ,, c ", ',', true, true), (std::vector<std::string>{"a", "б", "c"}));
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Join({"x", "я", "z"}, ", "), "x, я, z");
  EXPECT_EQ(Trim("  \tслово\r\n"), "слово");
  EXPECT_EQ(TrimView("\f\v сло во \n"), "сло во");
  EXPECT_EQ(TrimView(" \t\r\n"), "");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  // Replacement runs left to right and does not search its own output: "aaaa" with "aa" to "a"
  // gives "aa", not "a", and "a" to "aa" ends. An empty search string leaves the text unchanged.
  struct Replace {
    const char *text, *from, *to, *out;
  } replaces[] = {
      {"aXbXc", "X", "ЖЖ", "aЖЖbЖЖc"},       {"XX", "X", "", ""},         {"aaaa", "aa", "a", "aa"},
      {"abc", "", "x", "abc"},               {"", "a", "b", ""},          {"\"a\"", "\"", "\"\"", "\"\"a\"\""},
      {"a;b;c;", ";", ",", "a,b,c,"},        {"xyz", "xyzw", "q", "xyz"}, {"aXa", "a", "aa", "aaXaa"},
  };
  for (const auto& r : replaces) EXPECT_EQ(ReplaceAll(r.text, r.from, r.to), r.out) << r.text << " " << r.from;
  EXPECT_TRUE(StartsWithText("ПараметрыСлоя", "параметры"));
  // A text shorter than the prefix does not match, even though its letters agree as far as they
  // go.
  EXPECT_FALSE(StartsWithText("Пар", "параметры"));
}

}  // namespace
}  // namespace vt
