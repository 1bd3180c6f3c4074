// The native formula compiler: a table of formulas and the operation rows
// or plain expression each gives, and the take-from formula text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/behaviour/FormulaCompiler.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/behaviour/TakeFromText.h"
#include "platform/core/Exceptions.h"

namespace vt {
namespace {

using namespace std::string_literals;

// One operation row as text: type|field|source|sourceField|keys|insert|filter|mapping|position|check.
std::string Row(TLayerSolveOperations& ops, int i) {
  // A null cell turns into empty text, so a column the compiler left unset shows as nothing
  // between two bars.
  auto s = [&](const char* f) { return ops.Value(i, f).IsClear() ? std::string() : ops.Value(i, f).AsString(); };
  return s("OperationType") + "|" + s("FieldName") + "|" + s("SourceLayerName") + "|" + s("SourceFieldName") + "|" +
         s("Keys") + "|" + s("InsertFlag") + "|" + s("Operand1") + "|" + s("FieldsMapping") + "|" + s("Position") +
         "|" + s("CheckZeroFieldName");
}

// Stands in for the layer's field list. The match is exact, so a name in another case is not a
// field.
bool IsField(const std::string& n) {
  for (const char* f : {"A", "B", "C", "Сумма", "Кол", "Цена", "Итог"})
    if (n == f) return true;
  return false;
}

// A plain formula gives an expression and no rows, a take-from call gives one row and an empty
// expression, and a division by a bare field gives both: Разделить(A, B) adds a type 2 row naming
// B as the field to check for zero, while the divisor B + 1 adds none.
struct TCompileCase {
  const char* formula;
  const char* result;               // the plain expression
  std::vector<std::string> rows;    // operation rows appended
};

TEST(FormulaCompilerTest, FormulasGiveTheirExpressionOrOperationRows) {
  // Each argument is bracketed, and so is a call used inside a larger expression, which keeps the
  // order of evaluation. Сложить(A, B) gives (A)+(B); as an argument it is wrapped once as a call
  // and once as an argument, hence (((A)+(B)))+(C). For ВзятьИзСингл the mapping is split into
  // target and source lists, and a bare name such as Код is written out as Код=Код.
  const TCompileCase cases[] = {
      {"'abc'", "abc", {}},
      {"\"a+b\"", "a+b", {}},
      {"A + B*2", "A + B*2", {}},
      {"Сложить(A, B)", "(A)+(B)", {}},
      {"Умножить(Кол, Цена)", "(Кол)*(Цена)", {}},
      {"Вычесть(A, B)", "(A)-(B)", {}},
      {"Процент(Сумма, 20)", "(Сумма)*(20)/100", {}},
      {"Сложить(A, B) * 2", "((A)+(B)) * 2", {}},
      {"Сложить(Сложить(A, B), C)", "(((A)+(B)))+(C)", {}},
      {"Разделить(A, B)", "(A)/(B)", {"2|Итог|||*|||||B"}},
      {"Разделить(A, B + 1)", "(A)/(B + 1)", {}},
      {"ВзятьИз(\"Src\",\"Amount\",\"Code\",1)", "", {"1|Итог|Src|Amount|Code|1||||"}},
      {"ВзятьИзСФильтром(\"Src\",\"Amount\",\"Code=Cls\",нет,\"Year = 2026\")",
       "",
       {"1|Итог|Src|Amount|Code=Cls|0|Year = 2026|||"}},
      {"ВзятьИзСингл(\"Src\",\"Итог=SUM(Сумма);Код\",\"Код=КодА\",нет,\"\",2)",
       "",
       {"3|Итог,Код|Src|SUM(Сумма),Код|Код=КодА|0||Итог=SUM(Сумма);Код=Код|2|"}},
      // Blanks between the parts, any case of the names and flags, a doubled
      // quote inside a part.
      {" взятьиз ( \"Src\" , \"Amount\" , \"Code\" , ДА ) ", "", {"1|Итог|Src|Amount|Code|1||||"}},
      {"ВзятьИзСФильтром(\"Src\",\"Amount\",\"Code\",0,\"Имя = \"\"а\"\", Код > 1\")",
       "",
       {"1|Итог|Src|Amount|Code|0|Имя = \"а\", Код > 1|||"}},
      {"ВзятьИзСингл(\"Src\",\"Итог\",\"Код\",Нет,\"\",-3)", "", {"3|Итог|Src|Итог|Код|0||Итог=Итог|-3|"}},
  };
  for (const TCompileCase& c : cases) {
    SCOPED_TRACE(c.formula);
    Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
    // Starts with leftover text because a take-from call must clear the result: without it an
    // untouched string would pass for an empty expression.
    std::string result = "stale";
    CompileFormula(result, *ops, c.formula, "Итог", IsField);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> rows;
    for (int i = 0; i < ops->VisibleCount(); ++i) rows.push_back(Row(*ops, i));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(FormulaCompilerTest, AnythingElseIsAnErrorNamingTheField) {
  const char* bad[] = {
      "'a'b'",                       // a quote inside: not a literal, and no expression
      "A +",                         // syntax
      "Неизвестное + 1",             // not a field
      "Сложить(A)",                  // one argument
      "Сложить(A, B, C)",            // three
      "Разделить(A, Нет)",           // divisor not a field
      "Foo(A)",                      // unknown function
      "A + ВзятьИз(\"S\",\"F\",\"K\",1)",  // take-from inside an expression
      "ВзятьИз(\"S\",\"F\"",         // unterminated
      "ВзятьИзСингл(\"S\",\"X=AVG(Y)\",\"K\",1,\"\",-1)",  // aggregate the grouping lacks
  };
  for (const char* f : bad) {
    SCOPED_TRACE(f);
    Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
    std::string result;
    try {
      CompileFormula(result, *ops, f, "Итог", IsField);
      ADD_FAILURE() << "compiled";
    } catch (const std::exception& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The wording after the prefix is left open here.
      EXPECT_EQ(std::string(e.what()).rfind("Ошибка в выражении для вычисления поля Итог: ", 0), 0u) << e.what();
    }
  }
}

// A take-from call is read word for word: what it does not understand is an
// error saying what is wrong, never a part of the text left unread.
TEST(FormulaCompilerTest, MalformedTakeFromCallsAreRefusedWithTheReason) {
  const struct {
    std::string formula;
    const char* reason;
  } cases[] = {
      {"ВзятьИз(\"S\",\"F\",\"K\",1) + 1", "лишний текст после ВзятьИз(...): + 1"},
      {"ВзятьИз(\"S\",\"F\",\"K\",1", "нет закрывающей скобки"},
      {"ВзятьИз(\"S\",\"F\",\"K\",1)junk", "лишний текст после ВзятьИз(...): junk"},
      {"ВзятьИзСингл(\"S\",\"A=B\",\"K\",1,\"\",-1) * 2", "лишний текст после ВзятьИзСингл(...): * 2"},
      {"ВзятьИзСФильтром(\"S\",\"F\",\"K\",1,\"A > 1\"))", "лишний текст после ВзятьИзСФильтром(...): )"},
      {"ВзятьИз(\"S\",\"F\",\"K\",может)", "признак вставки должен быть да, нет, 1 или 0, а не может"},
      {"ВзятьИз(\"S\",\"F\",\"K\",2)", "признак вставки должен быть да, нет, 1 или 0, а не 2"},
      {"ВзятьИз(\"S\",\"F\",\"K\",\"да\")", "признак вставки должен быть да, нет, 1 или 0, а не \"да\""},
      {"ВзятьИз(\"S\",\"F\",\"K\",)", "признак вставки должен быть да, нет, 1 или 0, а не пусто"},
      {"ВзятьИзСингл(\"S\",\"A=B\",\"K\",1,\"\",первый)", "приоритет ВзятьИзСингл должен быть целым числом, а не первый"},
      {"ВзятьИзСингл(\"S\",\"A=B\",\"K\",1,\"\",99999999999)", "приоритет ВзятьИзСингл должен быть целым числом"},
      {"ВзятьИзСингл(\"S\",\"A=B\",\"K\",1,\"\")", "функция ВзятьИзСингл требует аргументов: 6"},
      {"ВзятьИз(\"S\",\"F\",\"K\",1,\"x\")", "функция ВзятьИз требует аргументов: 4"},
      {"ВзятьИз(S,\"F\",\"K\",1)", "аргумент 1 функции ВзятьИз должен быть текстом в кавычках"},
      {"ВзятьИз(\"S\" \"F\",\"K\",1)", "после аргумента 1 нет запятой"},
      {"ВзятьИз(\"S\",\"F\",\"K,1)", "незакрытая кавычка в аргументе 3 функции ВзятьИз"},
      {"ВзятьИзЧего(\"S\",\"F\",\"K\",1)", "неизвестная функция ВзятьИзЧего"},
      {"ВзятьИз", "после ВзятьИз нет открывающей скобки"},
      {"ВзятьИз(\"S\",\"F\",\"K\",1)\0\0"s, "лишний текст после ВзятьИз(...): ??"},
      {"ВзятьИз(\"S\",\"F\",\"K\",1\0)"s, "признак вставки должен быть да, нет, 1 или 0, а не 1?"},
      {"ВзятьИзСингл(\"S\",\"A\0=B\",\"K\",1,\"\",-1)"s, "управляющий символ в аргументе 2 функции ВзятьИзСингл"},
      {"ВзятьИзСФильтром(\"S\",\"F\",\"K\",1,\"\x01\")", "управляющий символ в аргументе 5 функции ВзятьИзСФильтром"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
    std::string result;
    try {
      CompileFormula(result, *ops, c.formula, "Итог", IsField);
      ADD_FAILURE() << "compiled";
    } catch (const Exception& e) {
      // Only the start of the message is compared, so a reason may stop short of the full text, as
      // the one for 99999999999 does by leaving out the value.
      EXPECT_EQ(std::string(e.what()).rfind(std::string("Ошибка в выражении для вычисления поля Итог: ") + c.reason, 0),
                0u)
          << e.what();
    }
    // A refused call must leave the table as it was, so a row may be appended only once the whole
    // text has been accepted.
    EXPECT_EQ(ops->VisibleCount(), 0) << "nothing appended";
  }
}

// Texts no description should hold end in the field's error, never in a
// crash or a run without end.
TEST(FormulaCompilerTest, HostileTextsGiveTheFieldsError) {
  // Depth is the danger here: a parser that recursed once per bracket without a limit would run
  // out of stack.
  const std::string deep = std::string(100000, '(') + "A" + std::string(100000, ')');
  std::string nested = "A";
  // Every call in this text is well formed by itself; 200 levels of nesting are what must be
  // refused.
  for (int i = 0; i < 200; ++i) nested = "Сложить(" + nested + ", B)";
  // An argument of 4194304 characters followed by a stray + 1, so the error comes only after the
  // long part has been read.
  std::string huge = "ВзятьИз(\"" + std::string(4 << 20, 'x') + "\",\"F\",\"K\",1) + 1";
  // Long but flat: 1 + 200000 * 2 = 400001 characters with no nesting. It has to compile, which
  // shows that length alone is no reason for refusal.
  std::string manyTerms = "A";
  for (int i = 0; i < 200000; ++i) manyTerms += "+B";
  const std::string texts[] = {deep,
                               nested,
                               huge,
                               "A\0+B"s,
                               "ВзятьИз(\0"s,
                               std::string(1001, '"'),
                               "ВзятьИз(" + std::string(100000, '"'),
                               "Сложить(" + std::string(100000, '('),
                               "ВзятьИзСингл(\"S\",\"A\0=B\",\"K\",1,\"\",-1)"s,
                               "ВзятьИз(\"S\0\",\"F\",\"K\",1)"s,
                               "ВзятьИзСФильтром(\"S\",\"F\",\"K\",1,\"\0\")"s};
  for (const std::string& text : texts) {
    // Some texts run to megabytes, so the trace shows only the first 60 bytes; the cut may fall
    // inside a Cyrillic letter.
    SCOPED_TRACE(text.substr(0, 60));
    Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
    std::string result;
    EXPECT_THROW(CompileFormula(result, *ops, text, "Итог", IsField), Exception);
  }
  Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
  std::string result;
  CompileFormula(result, *ops, manyTerms, "Итог", IsField);
  EXPECT_EQ(result.size(), manyTerms.size()) << "a long plain expression compiles";
}

TEST(FormulaCompilerTest, OperationNumbersStartAtOneInEveryTable) {
  // The second round would see 3 and 4 if the counter were shared between tables. Within one table
  // the division and the take-from row draw on the same sequence.
  for (int round = 0; round < 2; ++round) {
    Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
    std::string result;
    CompileFormula(result, *ops, "Разделить(A, B)", "X", IsField);
    CompileFormula(result, *ops, "ВзятьИз(\"S\",\"F\",\"K\",1)", "Y", IsField);
    ASSERT_EQ(ops->VisibleCount(), 2);
    EXPECT_EQ(ops->Value(0, "OperationID").AsInt(), 1);
    EXPECT_EQ(ops->Value(1, "OperationID").AsInt(), 2);
  }
}

TEST(TakeFromTextTest, FormsReadAndWriteBack) {
  // One object serves all the parses below, so each must overwrite what the previous one left:
  // InsertFlag goes from 1 to 0 and back.
  TGetInFormula f;
  ASSERT_TRUE(ParseGetInFunction("ВзятьИз(\"А\",\"Сумма\",\"Код\",да)", f));
  EXPECT_EQ(f.Kind, gikGetIn);
  EXPECT_EQ(f.SourceAlias, "А");
  EXPECT_EQ(f.Fields, "Сумма");
  EXPECT_EQ(ParseGetInKeyMapping(f.KeyMapping), (std::vector<std::pair<std::string, std::string>>{{"Код", "Код"}}));
  EXPECT_EQ(f.InsertFlag, 1);
  EXPECT_EQ(f.Filter, "");
  EXPECT_EQ(f.SingleLine, kGetInNotSingleLine);

  ASSERT_TRUE(ParseGetInFunction("ВЗЯТЬИЗСИНГЛ(\"А\",\"Итог=SUM(Сумма);Код\",\"Код=КодА\",нет,\"\",-1)", f));
  EXPECT_EQ(f.Kind, gikGetInSingle);
  const std::vector<TGetInFieldItem> items = ParseGetInFieldMapping(f.Fields);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Target + "|" + items[0].Source + "|" + items[0].Aggregate, "Итог|Сумма|SUM");
  // An item without an aggregate reads as its own source with the aggregate "last".
  EXPECT_EQ(items[1].Target + "|" + items[1].Source + "|" + items[1].Aggregate, "Код|Код|last");
  EXPECT_EQ(ParseGetInKeyMapping(f.KeyMapping),
            (std::vector<std::pair<std::string, std::string>>{{"Код", "КодА"}}));
  EXPECT_EQ(f.InsertFlag, 0);
  EXPECT_EQ(f.Priority, -1);
  // For ВзятьИзСингл this field carries the priority; for the other form above it holds the marker
  // kGetInNotSingleLine.
  EXPECT_EQ(f.SingleLine, -1);
  // "last" is the default and is not written out, so Код comes back as Код=Код with no function
  // around it.
  EXPECT_EQ(ConcatenateListThroughSymbol("Итог,Код", "Сумма,Код", "SUM,last"), "Итог=SUM(Сумма),Код=Код");
  EXPECT_EQ(FormatGetInSingle(f.SourceAlias, "Итог=SUM(Сумма),Код=Код", f.KeyMapping, false, "", -1),
            "ВзятьИзСингл(\"А\",\"Итог=SUM(Сумма),Код=Код\",\"Код=КодА\",нет,\"\",-1)");

  ASSERT_TRUE(ParseGetInFunction("ВзятьИз(\"А\",\"Сумма\",\"Код\",1)", f));
  EXPECT_EQ(f.InsertFlag, 1) << "a flag written \"1\" reads as 1";
  ASSERT_TRUE(ParseGetInFunction("ВзятьИз(\"А\",\"Сумма\",\"Код\",0)", f));
  EXPECT_EQ(f.InsertFlag, 0);
  EXPECT_EQ(ParseGetInKeyMapping("A=B,C"),
            (std::vector<std::pair<std::string, std::string>>{{"A", "B"}, {"C", "C"}}));
  // Text that is no take-from call is answered with false, not with an exception.
  EXPECT_FALSE(ParseGetInFunction("Сумма*2", f));

  EXPECT_EQ(FormatGetIn("А", "Сумма", "Код", true, ""), "ВзятьИз(\"А\",\"Сумма\",\"Код\",да)");
  // A filter that isn't empty selects the ВзятьИзСФильтром form; with an empty one, as in the line
  // before, the shorter ВзятьИз is written.
  EXPECT_EQ(FormatGetIn("А", "Сумма", "Код", false, "Год = 2026"),
            "ВзятьИзСФильтром(\"А\",\"Сумма\",\"Код\",нет,\"Год = 2026\")");
  // Two targets against one source: lists of different lengths raise an error.
  EXPECT_THROW(ConcatenateListThroughSymbol("A,B", "C", ""), Exception);
  // With no aggregate list, a pair of equal names shrinks to the single name C, unlike the Код=Код
  // written above.
  EXPECT_EQ(ConcatenateListThroughSymbol("A,C", "B,C", ""), "A=B,C");
  // The comparison takes the source alias and the keys, ignoring case; the differing fields X and
  // Y and the flags 1 and 0 don't count.
  EXPECT_TRUE(SameGetIn("ВзятьИз(\"а\",\"X\",\"Код\",1)", "взятьиз(\"А\",\"Y\",\"КОД\",0)"));
  EXPECT_FALSE(SameGetIn("ВзятьИз(\"а\",\"X\",\"Код\",1)", "ВзятьИз(\"а\",\"X\",\"Код2\",1)"));
}

TEST(TakeFromTextTest, QuotesInsidePartsSurviveTheRoundTrip) {
  // A filter holding ", would end the part early if written as it is.
  const std::string filter = "Имя = \"а\", или Код in (\"1\",\"2\")";
  // Writing doubles each quote of the filter and reading halves it again, so the quote and comma
  // after а no longer look like the end of the argument.
  const std::string text = FormatGetIn("Src", "F", "K", true, filter);
  TGetInFormula f;
  ASSERT_TRUE(ParseGetInFunction(text, f)) << text;
  EXPECT_EQ(f.Filter, filter);
  EXPECT_EQ(f.InsertFlag, 1);
  const std::string single = FormatGetInSingle("Src", "A=B", "K", false, filter, 3);
  ASSERT_TRUE(ParseGetInFunction(single, f)) << single;
  EXPECT_EQ(f.Filter, filter);
  EXPECT_EQ(f.Priority, 3);
  // Texts without a double quote are written unchanged.
  EXPECT_EQ(FormatGetIn("Src", "F", "K", true, "Год = 2026"), "ВзятьИзСФильтром(\"Src\",\"F\",\"K\",да,\"Год = 2026\")");
  // An older text with a lone quote inside (not followed by a comma) still reads.
  ASSERT_TRUE(ParseGetInFunction("ВзятьИзСФильтром(\"S\",\"F\",\"K\",1,\"Имя = \"а\"\")", f));
  // The two quotes before the bracket are not taken for a doubled one: the first belongs to the
  // filter and the second closes the argument.
  EXPECT_EQ(f.Filter, "Имя = \"а\"");
}

TEST(SolveInfoTest, RenamesAndScales) {
  Ptr<TLayerSolveInfo> info = Make<TLayerSolveInfo>(nullptr);
  // Only plain names take part in the mapping: the literal '1' and both forms of A+B are dropped.
  // A pair comes out reversed, Код=Cls as Cls=Код, a bare Code maps to itself, and the source name
  // is looked up in any case.
  info->AddParamsRenameMapping("Src", "Code,Код=Cls,X='1',Y=(A+B),Z=A+B");
  EXPECT_EQ(info->GetParamsRenameMapping("SRC"), "$Layer.Code=$Layer.Code,$Layer.Cls=$Layer.Код");
  EXPECT_EQ(GetScale("0.00"), 2);
  EXPECT_EQ(GetScale("0.000"), 3);
  // The scale is the number of characters after the dot; with no dot the whole length counts,
  // which is 5 for this format.
  EXPECT_EQ(GetScale("#,##0"), 5);
}

}  // namespace
}  // namespace vt
