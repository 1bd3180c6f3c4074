// Every hand-written reader of outside text ends on hostile text: NUL and
// other control bytes, lone and doubled quotes, brackets left open or
// closed twice, invalid UTF-8, separators only. Each reader either reads
// the text or refuses it with an error; none stops moving forward (an
// endless loop, or items added for ever until memory runs out).

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/behaviour/TakeFromText.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/ServiceQueryText.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayerExtensions.h"
#include "lib/layer/LayerFieldTypes.h"
#include "platform/automation/CallScript.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/GroupData.h"
#include "platform/expr/ClsMasks.h"
#include "platform/expr/DateUtils.h"
#include "platform/db/SqlText.h"
#include "platform/expr/Expression.h"
#include "platform/servers/DataSetStream.h"
#include "platform/text/SqlScan.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using namespace std::string_literals;

// A label for failure messages and a call that feeds one text to a reader. Whatever the reader
// returns is dropped, so an entry judges only how the call ends. Calls within an entry run in
// order, and the first one to throw ends that entry for the text.
struct Reader {
  const char* name;
  std::function<void(const std::string&)> read;
};

const std::vector<Reader>& Readers() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<Reader> readers = {
      {"CommaTextToStrings", [](const std::string& t) { CommaTextToStrings(t); }},
      {"FillCommaText", [](const std::string& t) { FillCommaText(t); }},
      {"FillCommaText ;", [](const std::string& t) { FillCommaText(t, ';'); }},
      {"FormatKeys", [](const std::string& t) { FormatKeys(t); }},
      {"GetKeysAndKeyMap",
       [](const std::string& t) {
         std::string keys, map;
         GetKeysAndKeyMap(t, keys, map);
       }},
      {"ParseGetInFunction",
       [](const std::string& t) {
         TGetInFormula f;
         ParseGetInFunction(t, f);
         // The prefix puts the text where the arguments begin, and the next call puts it inside a
         // quote already open. With a lone quote as the text, that last input ends in an empty
         // quoted argument.
         ParseGetInFunction("ВзятьИз(" + t, f);
         ParseGetInFunction("ВзятьИзСингл(\"" + t, f);
       }},
      {"ParseGetInFieldMapping", [](const std::string& t) { ParseGetInFieldMapping(t); }},
      {"ParseGetInKeyMapping", [](const std::string& t) { ParseGetInKeyMapping(t); }},
      {"SameGetIn", [](const std::string& t) { SameGetIn(t, "ВзятьИз(" + t); }},
      {"CompileFilter", [](const std::string& t) { CompileFilter(t); }},
      {"CompileExpression", [](const std::string& t) { CompileExpression(t); }},
      {"ParseCondition", [](const std::string& t) { NewConditionConstructor()->ParseCondition(t)->GetSQL(); }},
      {"ScanSqlText", [](const std::string& t) { ScanSqlText(t, [](const TSqlPiece&) {}); }},
      {"PrepareSqlText",
       [](const std::string& t) {
         // The callback answers each request with the whole text, so what gets substituted is as
         // hostile as the source. A text that asks for a value gets itself back, which would never
         // end if answers were expanded again.
         PrepareSqlText(t, [&](const std::string&) { return std::optional<std::string>(t); });
       }},
      {"DataFieldName", [](const std::string& t) { GetDataFieldName(t, "Слой"), ParseIntegerList(t); }},
      {"ParseServiceQuery", [](const std::string& t) { ParseServiceQuery(t); }},
      {"WebServiceCriteria", [](const std::string& t) { WebServiceCriteria(t); }},
      {"DravoCriteria", [](const std::string& t) { DravoCriteria(t); }},
      {"RenderLiterals", [](const std::string& t) { RenderLiterals(t, {Variant(1), Variant("x")}); }},
      {"SplitCallWords", [](const std::string& t) { ParseCallStep(SplitCallWords(t)); }},
      {"ParseCallScript",
       [](const std::string& t) {
         std::istringstream in(t);
         ParseCallScript(in);
       }},
      {"SplitPath",
       [](const std::string& t) {
         std::string rest, head, index, name;
         SplitPath(t, rest, head);
         SplitIndexedAttr(t, index, name);
       }},
      {"GetStrName", [](const std::string& t) { GetStrName(t), GetStrValue(t, true), GetStrValue(t, false); }},
      {"SlashToStr", [](const std::string& t) { SlashToStr(t), StrToSlash(t); }},
      {"ReplaceText",
       [](const std::string& t) {
         // ReplaceText changes its first argument, so it works on a copy.
         std::string s = t;
         // The last argument holds the middle one twice. A replacer that searched its own
         // insertions again would find a new match each time and grow without end.
         ReplaceText(s, "\0"s, "\0\0"s);
         ReplaceChars(t, "\0a"s, "b\0"s);
       }},
      {"ClsMasks",
       [](const std::string& t) {
         ClsMaskPositions(t);
         FormatClsStr("12345", t);
         // UnFormatClsStr meets the text in either argument, here and in the next call, each time
         // beside an ordinary partner.
         UnFormatClsStr(t, "##.##");
         UnFormatClsStr("12.34", t);
       }},
      {"DateAndGuid",
       [](const std::string& t) {
         int date = 0;
         TGUID g;
         TryStringToDateEx(t, date);
         TryStrToGUID(t, g);
       }},
      {"FieldMasks",
       [](const std::string& t) {
         ClearMask(t);
         MaskLength(t);
         StringToFieldChars(t);
         FormatMaskText(t, "12345");
         FormatMaskText("!99-99;1;_", t);
       }},
      {"ParseLayerExtensionFormulas", [](const std::string& t) { ParseLayerExtensionFormulas(t, "ID"); }},
      {"ParseGroupMapping", [](const std::string& t) { ParseGroupMapping(t); }},
      {"ReadDataSetStream",
       [](const std::string& t) {
         // The sink keeps nothing, so any growth in memory comes from the reader itself.
         struct : TImplQueryManager::TRowSink {
           void Columns(const std::vector<TDbColumn>&) override {}
           void Row(const std::vector<Variant>&) override {}
         } sink;
         ReadDataSetStream(t, sink);
       }},
      {"Text", [](const std::string& t) { Split(t, '\0'), Utf8Copy(t, 1, 3), TransliterateText(t), UpperCase(t); }},
  };
  return readers;
}

// Hand-picked hostile texts, then texts drawn (with a fixed seed) from the
// characters readers stop at.
std::vector<std::string> HostileTexts() {
  // The s suffix keeps embedded NULs: "a\0b"s has three characters, while the bare literal
  // converted to std::string would stop at "a". Don't put an octal digit right after \0, because
  // "\01" is one character.
  std::vector<std::string> texts = {
      ""s, "\0"s, "\0\0\0"s, "a\0b"s, ",\0,"s, "\"\0"s, "\"a\0b\"\0c"s, "\""s, "\"\"\""s, "'"s, "'\0'"s,
      "("s, ")"s, "(((("s, "))))"s, "(\0)"s, "[\0]"s, "{"s, "<!--"s, "<!--\0-->"s, "%\0%"s, "~"s, ":"s,
      ";;;;"s, ",,,,"s, "===="s, "a=\0"s, "=\0="s, "\\"s, "\\\0"s, "\x01\x02\x1f\x7f"s, "\xff\xfe"s,
      "\xd0"s, "\xd0\0"s, "Я\0Я"s, "@\0."s, "$\0"s, ">Фабрика:\0"s, "ВзятьИз(\"\0\",\"\0\",\"\0\",\0)"s,
      "ВзятьИзСингл(\"a\",\"b\0\",\"c\",да,\"\0\",\0)"s, "SUM(\0"s, "a between \0 and"s, "ld.\0 = 1"s,
      "select \0 from"s, "--\0\n"s, "/*\0"s, "'\0"s, "\"\0\"\"\0\""s, "#\0#"s, "9\0!"s, "\n\r\n\r"s,
  };
  // Characters are drawn byte by byte. "Я" takes two bytes in UTF-8, so its halves also turn up
  // alone and, like \xff, make invalid sequences.
  const std::string alphabet = "\0\"'(),;=\\ \n\r\t.:[]{}<>!-%~@$#*_9aЯ\xff"s;
  // Both distributions draw from this one generator, so a change to the alphabet, the bounds or
  // the order of draws changes the texts that follow. The standard leaves the distribution's
  // algorithm open, so another standard library may give other texts.
  std::mt19937 rng(47);
  // Both bounds are inclusive, hence size() - 1. Lengths start at 1; the empty text is in the list
  // above.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 24);
  for (int i = 0; i < 400; ++i) {
    std::string t;
    // The length is drawn once, before the first character.
    for (std::size_t n = length(rng); n > 0; --n) t += alphabet[pick(rng)];
    texts.push_back(std::move(t));
  }
  return texts;
}

// Makes control bytes visible in failure messages: a NUL between a and b prints as a\x00b. Bytes
// from 0x80 up pass unchanged, so Cyrillic stays legible.
std::string Shown(const std::string& t) {
  std::string out;
  // Unsigned matters: where char is signed, 0xff would be negative, pass the test for control
  // bytes and print as more than two hex digits.
  for (unsigned char c : t) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Runs each reader on each text. There is no time limit here, so an endless loop shows as a test
// that never finishes. ADD_FAILURE records and goes on, so one run reports the failures of several
// readers.
TEST(HostileText, EveryReaderEndsReadingOrRefusing) {
  const std::vector<std::string> texts = HostileTexts();
  for (const Reader& r : Readers())
    for (const std::string& t : texts) {
      try {
        r.read(t);
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << r.name << " ran out of memory on \"" << Shown(t) << "\"";
      } catch (const std::length_error&) {
        // A string or vector asked to exceed max_size() throws this without trying to allocate, so
        // it counts as runaway growth too.
        ADD_FAILURE() << r.name << " grew past any length on \"" << Shown(t) << "\"";
      } catch (const std::exception&) {
        // A refusal is an answer.
      }
    }
}

}  // namespace
}  // namespace vt
