// Layer utilities: key lists and mappings, tolerant conversions, joining
// conditions, layer datasets, sums of fields and the host routines.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using Items = std::vector<std::string>;

// A null pointer still gives a variant that holds an interface, one that is nil. The tables below
// list that case apart from the null and the empty variant.
Variant Itf(IInterface* p) { return Variant(p); }
// The number sits in an object, so the variant carries an interface instead of an integer. StrObj
// does the same for text, and the conversions treat such objects by rules of their own.
Variant IntObj(std::int64_t v) { return Variant(Make<TIntegerValue>(v)); }
Variant StrObj(const std::string& v) { return Variant(Make<TStringValue>(v)); }

// ---------------------------------------------------------------------------
// Key lists and mappings

TEST(LayerUtilsKeys, FillCommaText) {
  // A delimiter splits only outside quotes and parentheses, so "Sum(a,b)" stays one item. Blanks
  // around items are kept, as in " y". Single quotes stay in the item because they mark a text
  // constant in a mapping, while double quotes are stripped. Empty text gives no items at all, but
  // a trailing delimiter gives one more empty item: "a," becomes "a" and "".
  struct {
    const char* text;
    char delimiter;
    Items expected;
  } cases[] = {
      {"a,b", ';', {"a,b"}},
      {"a;b", ';', {"a", "b"}},
      {"x (1, 2); y", ';', {"x (1, 2)", " y"}},
      {"Sum(a,b),'x,y',c d", ',', {"Sum(a,b)", "'x,y'", "c d"}},
      {"a, b", ',', {"a", " b"}},
      {"\"a,b\",c", ',', {"a,b", "c"}},                         // double quotes go, as in comma text
      {"\"say \"\"hi\"\"\",c", ',', {"say \"hi\"", "c"}},       // "" inside is one quote
      {"'say \"hi\", x',b", ',', {"'say \"hi\", x'", "b"}},     // the other quote is plain text inside
      {"F(a,(b,c)),d", ',', {"F(a,(b,c))", "d"}},
      {"a),b(c,d)", ',', {"a)", "b(c,d)"}},                     // a stray ")" does not unbalance later ones
      {"", ',', {}},
      {"a,", ',', {"a", ""}},
      {"a,,b", ',', {"a", "", "b"}},
      {"Имя=Код,Сумма", ',', {"Имя=Код", "Сумма"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FillCommaText(c.text, c.delimiter), c.expected) << c.text;
}

TEST(LayerUtilsKeys, FormatKeys) {
  // Without skipConstants the key list takes the left names and the pairs keep their direction.
  // With it, pairs whose right side is a constant (quoted, in parentheses or a number) drop out
  // and the rest are turned round: "A=B,C='1'" loses C and gives keys=B with B=A. If nothing
  // survives, the result is still ";keys=;", unlike the empty string that empty input gives. A "*"
  // passes through unchanged in both modes.
  struct {
    const char* keys;
    bool skipConstants;
    const char* expected;
  } cases[] = {
      {"", false, ""},
      {"*", false, ";keys=*"},
      {"*", true, ";keys=*"},
      {"ID", false, ";keys=ID;ID=ID"},
      {"A=B,C", false, ";keys=A,C;A=B;C=C"},
      {" A = B , C ", false, ";keys=A,C;A=B;C=C"},
      {"A=Sum(x,y),B='a,b'", false, ";keys=A,B;A=Sum(x,y);B='a,b'"},
      {"A=B,C='1'", true, ";keys=B;B=A"},
      {"A=B,C=(1),D=2,E=\"x\",F=G", true, ";keys=B,G;B=A;G=F"},
      {"C='1'", true, ";keys=;"},
      {"Код=КодБК", true, ";keys=КодБК;КодБК=Код"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatKeys(c.keys, c.skipConstants), c.expected) << c.keys;
}

TEST(LayerUtilsKeys, GetKeysAndKeyMap) {
  // Keys are the left sides joined by commas, while each pair in the map ends with its own
  // semicolon. A bare name maps to itself. The first "=" splits the pair, so "A=B=C" has the key A
  // and the value "B=C".
  struct {
    const char* text;
    const char* keys;
    const char* keyMap;
  } cases[] = {
      {"A=B,C", "A,C", "A=B;C=C;"},
      {"ID", "ID", "ID=ID;"},
      {"", "", ""},
      {"A=Sum(x,y),B", "A,B", "A=Sum(x,y);B=B;"},
      {"A=B=C", "A", "A=B=C;"},
  };
  for (const auto& c : cases) {
    // Both outputs start with stale text, so the empty row proves that they are overwritten and
    // not appended to or left alone.
    std::string keys = "old", keyMap = "old";
    GetKeysAndKeyMap(c.text, keys, keyMap);
    EXPECT_EQ(keys, c.keys) << c.text;
    EXPECT_EQ(keyMap, c.keyMap) << c.text;
  }
}

// Values of a variables object as "name=value" items joined by ";", texts
// in quotes.
std::string Dump(IVariables* v) {
  std::string out;
  for (int i = 0; i < v->Count(); ++i) {
    if (i) out += ";";
    Variant x = v->ValueAt(i);
    // Quoting texts keeps the number 1 and the text '1' apart in the expected strings, and "~"
    // keeps an empty value apart from an empty text, which shows as ''.
    out += v->NameAt(i) + "=" + (x.IsString() ? "'" + x.AsString() + "'" : x.IsEmpty() ? "~" : x.AsString());
  }
  return out;
}

TEST(LayerUtilsKeys, AssignContextByMapping) {
  // The left side names the target variable, the right side a source variable or a quoted
  // constant, and a bare name copies under its own name. In "Y=A,B" the target gets Y from A, and
  // B from B. A source name that does not exist is no error: Y is still created, with an empty
  // value.
  struct {
    const char* mapping;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"*", "A=1;B='b';X=7"},
      {"*,X='5'", "A=1;B='b';X='5'"},
      {"X='5',*", "A=1;B='b';X='5'"},  // "*" copies first wherever it stands
      {"A", "A=1"},
      {"Y=A,B", "Y=1;B='b'"},
      {"Y=\"q\",Z=''", "Y='q';Z=''"},
      {"Y=Нет", "Y=~"},
  };
  // One source serves all rows, which lets the check after the loop show that no mapping wrote to
  // it. The target is new for each row, since leftovers would appear in the dump.
  Ptr<IVariables> source = CoVariables::Create();
  source->SetValue("A", 1);
  source->SetValue("B", "b");
  source->SetValue("X", 7);
  for (const auto& c : cases) {
    Ptr<IVariables> target = CoVariables::Create();
    AssignContextByMapping(source.get(), target.get(), c.mapping);
    EXPECT_EQ(Dump(target.get()), c.expected) << c.mapping;
  }
  EXPECT_EQ(Dump(source.get()), "A=1;B='b';X=7");  // the source is left alone
  Ptr<IVariables> target = CoVariables::Create();
  // Null contexts are accepted here because an empty mapping has nothing to copy. As soon as there
  // is an item, a missing source or a missing target raises an exception.
  EXPECT_NO_THROW(AssignContextByMapping(nullptr, nullptr, ""));
  EXPECT_THROW(AssignContextByMapping(nullptr, target.get(), "A"), EIllegalArgumentException);
  EXPECT_THROW(AssignContextByMapping(source.get(), nullptr, "*"), EIllegalArgumentException);
}

// ---------------------------------------------------------------------------
// Conditions

TEST(LayerUtilsSql, ConcatSQL) {
  // A side made of blanks counts as absent, and then the other side comes back as it was, without
  // parentheses or trimming: " " with " B=2" gives " B=2". When both sides are present, each gets
  // parentheses, so an OR inside one of them cannot regroup with the joining operator.
  struct {
    const char* condition;
    const char* other;
    const char* op;
    const char* expected;
  } cases[] = {
      {"A=1", "", "AND", "A=1"},
      {"A=1", "  ", "AND", "A=1"},
      {"", "B=2", "OR", "B=2"},
      {" ", " B=2", "OR", " B=2"},
      {"", "", "AND", ""},
      {"A=1", "B=2", "AND", "(A=1) AND (B=2)"},
      {" A=1", "B=2 ", "OR", "( A=1) OR (B=2 )"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConcatSQL(c.condition, c.other, c.op), c.expected) << c.condition;
}

TEST(LayerUtilsSql, ConcatSQLKeepsBoundParameters) {
  Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();
  TSqlCondition a = cc->ParseCondition("Code = 'x'' or 1=1'")->GetSQL();
  TSqlOptions second;
  // Parameter numbering of the second condition continues where the first stopped. The first uses
  // one parameter and the second two, so the joined condition has three distinct ones and its next
  // free index is 4.
  second.firstIndex = a.nextIndex;
  TSqlCondition b = cc->ParseCondition("Year >= 2024 AND Year <= 2026")->GetSQL(second);

  TSqlCondition r = ConcatSQL(a, b, "AND");
  EXPECT_EQ(r.text, "(" + a.text + ") AND (" + b.text + ")");
  EXPECT_EQ(r.text.find("or 1=1"), std::string::npos);  // the value is bound, not spliced
  // Parameters follow the order of the text, those of the first condition before those of the
  // second. The doubled quote in the literal has become a single one in the bound value.
  ASSERT_EQ(r.params.size(), 3u);
  EXPECT_EQ(r.params[0].second.AsString(), "x' or 1=1");
  EXPECT_EQ(r.params[1].second.AsInt(), 2024);
  EXPECT_EQ(r.params[2].second.AsInt(), 2026);
  EXPECT_EQ(r.nextIndex, 4);

  // An empty side contributes neither text nor parameters.
  TSqlCondition none;
  TSqlCondition onlyB = ConcatSQL(none, b, "OR");
  EXPECT_EQ(onlyB.text, b.text);
  EXPECT_EQ(onlyB.params.size(), 2u);
  EXPECT_EQ(ConcatSQL(a, none, "OR").params.size(), 1u);

  // Both rendered with the same names: the join would bind wrong values.
  TSqlCondition c = cc->ParseCondition("Year = 1")->GetSQL();
  // This condition was rendered with default options, so its numbering starts at the same index as
  // that of the first one. The join must refuse such a pair instead of renaming anything; callers
  // have to pass firstIndex as above.
  EXPECT_THROW(ConcatSQL(a, c, "AND"), EIllegalArgumentException);
}

// ---------------------------------------------------------------------------
// Tolerant conversions

TEST(LayerUtilsConversions, VarToBoolean) {
  Ptr<IParamValues> bag = NewParams();
  // Plain text and a string object follow different rules. Any plain text that is not empty is
  // true, even "0" and "false". A string object is read by content: blanks and case are ignored,
  // "true" or a positive number gives true, and "abc", "0" and "-2" give false. Numbers need only
  // differ from zero, so the integer -1 is true although the string object "-2" is not.
  struct {
    const char* title;
    Variant value;
    bool expected;
  } cases[] = {
      {"null", Variant::Null(), false},
      {"empty", Variant(), false},
      {"integer 0", 0, false},
      {"integer 5", 5, true},
      {"integer -1", -1, true},
      {"float 0", 0.0, false},
      {"float 0.5", 0.5, true},
      {"currency 0", Variant::FromCurrency(0), false},
      {"currency 1", Variant::FromCurrency(1), true},
      {"date 0", Variant::FromDate(0), false},
      {"boolean true", true, true},
      {"boolean false", false, false},
      {"text 0", "0", true},
      {"text false", "false", true},
      {"text empty", "", false},
      {"nil interface", Itf(nullptr), false},
      {"integer object 0", IntObj(0), false},
      {"integer object 3", IntObj(3), true},
      {"string object TRUE with blanks", StrObj("  TRUE "), true},
      {"string object abc", StrObj("abc"), false},
      {"string object blank", StrObj("  "), false},
      {"string object 5", StrObj("5"), true},
      {"string object 0", StrObj("0"), false},
      {"string object -2", StrObj("-2"), false},
      {"other interface", Itf(bag.get()), true},
      {"array", Variant::ArrayOf({1, 2}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(VarToBoolean(c.value), c.expected) << c.title;
}

TEST(LayerUtilsConversions, VarToStringAndVarToInteger) {
  Ptr<IParamValues> bag = NewParams();
  // Each row checks both conversions of one value, and neither may throw. A fraction rounds half
  // to even, so 1.5 and 2.5 both give 2, but the text "1.5" is not an integer and gives 0. A value
  // beyond 32 bits keeps its full text while its integer is 0. Arrays and interfaces that hold no
  // value give "" and 0.
  struct {
    const char* title;
    Variant value;
    const char* text;
    int integer;
  } cases[] = {
      {"null", Variant::Null(), "", 0},
      {"empty", Variant(), "", 0},
      {"integer", 12, "12", 12},
      {"float", 1.5, "1.5", 2},
      {"float half to even", 2.5, "2.5", 2},
      {"boolean", true, "True", 1},
      {"text", "abc", "abc", 0},
      {"integer text", " 42 ", " 42 ", 42},
      {"decimal text", "1.5", "1.5", 0},
      {"integer object", IntObj(7), "7", 7},
      {"string object", StrObj("15"), "15", 15},
      {"string object not a number", StrObj("x"), "x", 0},
      {"other interface", Itf(bag.get()), "", 0},
      {"nil interface", Itf(nullptr), "", 0},
      {"beyond 32 bits", Variant(1LL << 40), "1099511627776", 0},
      {"integer object beyond 32 bits", IntObj(1LL << 40), "1099511627776", 0},
      {"array", Variant::ArrayOf({1, 2}), "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarToString(c.value), c.text) << c.title;
    EXPECT_EQ(VarToInteger(c.value), c.integer) << c.title;
  }
}

TEST(LayerUtilsConversions, ItfParamIntStringToBoolean) {
  // The parameter goes through the same rules as VarToBoolean: the plain text "0" is true, and the
  // string object " true " is trimmed first. Names match in any case, and a missing name or a null
  // bag reads as false.
  Ptr<IParamValues> bag = NewParams({{"Int", 1}, {"Obj", StrObj(" true ")}, {"Zero", 0}, {"Text", "0"}});
  EXPECT_TRUE(ItfParamIntStringToBoolean(bag.get(), "Int"));
  EXPECT_TRUE(ItfParamIntStringToBoolean(bag.get(), "obj"));
  EXPECT_FALSE(ItfParamIntStringToBoolean(bag.get(), "Zero"));
  EXPECT_TRUE(ItfParamIntStringToBoolean(bag.get(), "Text"));
  EXPECT_FALSE(ItfParamIntStringToBoolean(bag.get(), "Нет"));
  EXPECT_FALSE(ItfParamIntStringToBoolean(nullptr, "Int"));
}

TEST(LayerUtilsConversions, VarUnkEqual) {
  Ptr<IParamValues> x = NewParams(), y = NewParams();
  Variant vx = Itf(x.get()), vy = Itf(y.get()), nil = Itf(nullptr);
  // The sign orders the two values as in a comparison. With an object on the other side, 0 and
  // false stand for nil: they equal a nil interface and come before a real object. Null changes
  // its place: it comes after an object, yet before a plain value such as 1.
  struct {
    const char* title;
    Variant a, b;
    int expected;  // 2: not equal, any sign
  } cases[] = {
      {"same object", vx, Itf(x.get()), 0},
      {"other object", vx, vy, 2},
      {"null first", Variant::Null(), vx, 1},
      {"null second", vx, Variant::Null(), -1},
      {"zero and nil", 0, nil, 0},
      {"nil and zero", nil, 0, 0},
      {"zero and object", 0, vx, -1},
      {"object and zero", vx, 0, 1},
      {"text and object", "x", vx, 0},
      {"false and object", false, vx, -1},
      {"object and empty text", vx, "", 1},
      {"false and nil", false, nil, 0},
      {"values: equal numbers", 1, 1.0, 0},
      {"values: numbers", 1, 2, -1},
      {"values: texts", "b", "a", 1},
      {"values: missing first", Variant::Null(), 1, -1},
      {"values: empty and null", Variant(), Variant::Null(), 0},
  };
  for (const auto& c : cases) {
    int r = VarUnkEqual(c.a, c.b);
    if (c.expected == 2) {
      EXPECT_NE(r, 0) << c.title;
      // Which of two different objects comes first is not fixed, so the test asks for a nonzero
      // result that changes sign when the arguments are swapped. Sorting relies on that symmetry.
      EXPECT_EQ(VarUnkEqual(c.b, c.a), -r) << c.title;
    } else {
      EXPECT_EQ(r, c.expected) << c.title;
    }
  }
}

TEST(LayerUtilsConversions, SetFlagStateFromParameter) {
  // A flags value of -1 means "not given". It has all bits set, so the first real value must start
  // from 0: true with mask 2 gives 2, and false gives 0. Otherwise just the mask bits change, as
  // in 3 with mask 1 cleared, which leaves 2. Null and empty touch nothing, not even the -1. The
  // value is read as VarToBoolean reads it, so the string object "abc" clears.
  struct {
    const char* title;
    Variant value;
    int mask, before, after;
  } cases[] = {
      {"null keeps", Variant::Null(), 2, 5, 5},
      {"null keeps not given", Variant::Null(), 2, -1, -1},
      {"empty keeps", Variant(), 2, -1, -1},
      {"true from not given", true, 2, -1, 2},
      {"false from not given", false, 2, -1, 0},
      {"set", 1, 4, 3, 7},
      {"clear", 0, 1, 3, 2},
      {"text sets", "x", 8, 0, 8},
      {"string object clears", StrObj("abc"), 1 | 16, 17, 0},
      {"several bits", true, 2048 | 16384, 1, 1 | 2048 | 16384},
  };
  for (const auto& c : cases) {
    int flags = c.before;
    SetFlagStateFromParameter(c.value, c.mask, flags);
    EXPECT_EQ(flags, c.after) << c.title;
  }
}

// ---------------------------------------------------------------------------
// Host routines

class LayerUtilsHost : public ::testing::Test {
 protected:
  // The routines under test keep process-wide state, so it is dropped before each test as well as
  // after it, and a test does not depend on what ran earlier.
  void SetUp() override { FreeGlobalVars(); }
  void TearDown() override {
    FreeGlobalVars();
    ResetProcessSettings();
    std::error_code ec;
    // Tests that never called MakeDir have an empty dir_ and nothing to remove. The error_code
    // overload keeps a failed removal from throwing out of the teardown.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string MakeDir() {
    // The test name in the path keeps the tests of this fixture out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("layerutils-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    return dir_.string();
  }
  const std::vector<TDialogRecord>& Journal() { return ScriptedDialogs()->Journal(); }

  std::filesystem::path dir_;
};

TEST_F(LayerUtilsHost, IsKelvReadsTheCommandLine) {
  // The host is recognised by qwarta.exe in any letter case, with arguments after it or blanks in
  // the path. Passing nullptr must give the same answer as passing no argument.
  struct {
    const char* commandLine;
    bool kelv;
  } cases[] = {
      {"/opt/host/qwarta.exe -project budget", true},
      {"C:\\Program Files\\QWARTA.EXE", true},
      {"/opt/host/tolvar.exe", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SetProcessCommandLine(c.commandLine);
    EXPECT_EQ(IsKelv(), c.kelv) << c.commandLine;
    EXPECT_EQ(IsKelv(nullptr), c.kelv) << c.commandLine;
  }
}

TEST_F(LayerUtilsHost, MainWindowIsWhatTheHostRegistered) {
  EXPECT_EQ(GetProcessMainWnd(), 0u);
  SetProcessMainWnd(42);
  EXPECT_EQ(GetProcessMainWnd(), 42u);
  FreeGlobalVars();
  ResetProcessSettings();
  EXPECT_EQ(GetProcessMainWnd(), 0u);
}

TEST_F(LayerUtilsHost, ExportPathOfferIsOffWithoutAFolder) {
  std::string path = "/tmp/export";
  ReplacePathToXQuillIfNeeded(path);
  EXPECT_EQ(path, "/tmp/export");
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(ExportRedirectFolder(), "");
}

TEST_F(LayerUtilsHost, ExportPathOfferAsksOnceAndKeepsNo) {
  std::string folder = MakeDir();
  SetExportRedirectFolder(folder);
  // The answer is queued before the call, because the scripted dialog takes it the moment the
  // routine asks.
  ScriptedDialogs()->PushAnswer(mrNo);
  std::string path = "/tmp/export";
  ReplacePathToXQuillIfNeeded(path);
  EXPECT_EQ(path, "/tmp/export");
  ASSERT_EQ(Journal().size(), 1u);
  EXPECT_EQ(Journal()[0].text, "Заменить путь экспорта на " + folder + "?");
  EXPECT_EQ(Journal()[0].caption, "Есть идея");
  EXPECT_EQ(Journal()[0].buttons, mbYesNo);
  std::string other = "/srv/out";
  // No second answer is queued. The refusal given for the first path also holds for this one, so
  // the journal stays at one entry.
  ReplacePathToXQuillIfNeeded(other);
  EXPECT_EQ(other, "/srv/out");
  EXPECT_EQ(Journal().size(), 1u);
}

TEST_F(LayerUtilsHost, ExportPathOfferKeepsYes) {
  std::string folder = MakeDir();
  SetExportRedirectFolder(folder);
  // A path already inside the folder does not ask.
  std::string inside = UpperCase(folder) + "/a";
  // The comparison with the folder ignores case, which is why the upper-case spelling counts as
  // inside. Skipping the question is not stored as an answer: the next path outside the folder
  // still asks.
  ReplacePathToXQuillIfNeeded(inside);
  EXPECT_EQ(inside, UpperCase(folder) + "/a");
  EXPECT_TRUE(Journal().empty());

  ScriptedDialogs()->PushAnswer(mrYes);
  std::string path = "/tmp/export";
  ReplacePathToXQuillIfNeeded(path);
  EXPECT_EQ(path, folder);
  std::string other = "/srv/out";
  ReplacePathToXQuillIfNeeded(other);
  // After a yes, a later path is replaced by the folder itself without asking, and nothing of
  // "/srv/out" is carried over.
  EXPECT_EQ(other, folder);
  EXPECT_EQ(Journal().size(), 1u);
}

TEST_F(LayerUtilsHost, ExportPathOfferNeedsAnExistingFolder) {
  // The setting is filled in but the folder is never created, so the offer must be dropped before
  // any dialog appears.
  SetExportRedirectFolder((std::filesystem::temp_directory_path() / "layerutils-no-such-folder").string());
  std::string path = "/tmp/export";
  ReplacePathToXQuillIfNeeded(path);
  EXPECT_EQ(path, "/tmp/export");
  EXPECT_TRUE(Journal().empty());
}

// ---------------------------------------------------------------------------
// Layer datasets

Ptr<TStaticSet> MakeSet(const std::vector<std::pair<std::string, TFieldType>>& fields,
                        const std::vector<std::vector<Variant>>& rows) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  // Fields are defined before Open and rows appended after it. String fields get a size of 50, and
  // the other types pass 0.
  for (const auto& f : fields) ds->AddFieldDef(f.first, f.second, f.second == TFieldType::ftString ? 50 : 0);
  ds->Open();
  for (const auto& r : rows) ds->AppendRecord(r);
  return ds;
}

std::string Rows(TStaticSet& ds, const std::string& field) {
  std::string out;
  for (int i = 0; i < ds.VisibleCount(); ++i) {
    if (i) out += ";";
    Variant v = ds.FieldByName(field)->GetBufValue(ds.VisibleBuffer(i));
    out += v.IsClear() ? std::string("~") : v.AsString();
  }
  return out;
}

std::string Statuses(TStaticSet& ds) {
  std::string out;
  // One digit per visible row, so "222" means three rows that all have status 2.
  for (int i = 0; i < ds.VisibleCount(); ++i) out += std::to_string(ds.UpdateStatusOf(ds.VisibleBuffer(i)));
  return out;
}

TEST(LayerUtilsData, SetLayerDataInsertsEveryRow) {
  Ptr<TStaticSet> layer = MakeSet({{"ID", TFieldType::ftInteger}, {"Name", TFieldType::ftString}}, {{1, "old"}});
  layer->SetCachedUpdates(true);
  // Committing brings the existing row to status 0 first. The 2 it shows later therefore comes
  // from SetLayerData, which marks the row already in the layer as inserted along with the two it
  // copies.
  layer->CommitUpdates();
  ASSERT_EQ(Statuses(*layer), "0");
  Ptr<TStaticSet> transported = MakeSet({{"ID", TFieldType::ftInteger}, {"Name", TFieldType::ftString}},
                                        {{-1, "a"}, {-2, "b"}});
  SetLayerData(*layer, *transported);
  EXPECT_EQ(Rows(*layer, "Name"), "old;a;b");
  EXPECT_EQ(Statuses(*layer), "222");
  EXPECT_EQ(transported->RecordCount(), 2);
}

// Loader that counts its calls and appends one row per select.
struct TCountingLoader : TBaseObject, IDataLoader {
  int calls = 0;
  void LoadInto(TStaticSet& target, const std::string&, IParamValues*) override {
    ++calls;
    // The row's ID is the number of the call that made it.
    target.AppendRecord({calls});
  }
};

TEST(LayerUtilsData, OpenLayerDataOpensEmptyWithoutTheQuery) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  Ptr<TCountingLoader> loader = Make<TCountingLoader>();
  ds->SetQueryManager(loader);
  ds->SetSQL("select ID from LayerData");
  ds->GetSQLScript() = {"[PumpData]{ select 2 from Single }"};

  // The dataset becomes active with its fields but without a single call to the loader. Both the
  // SQL text and the script must read the same afterwards as before.
  OpenLayerData(*ds);
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(loader->calls, 0);
  ASSERT_NE(ds->FindField("ID"), nullptr);
  EXPECT_EQ(ds->GetSQL(), "select ID from LayerData");
  EXPECT_EQ(ds->PumpDataSelects(), std::vector<std::string>{"select 2 from Single"});

  // An open dataset is left as it is.
  ds->AppendRecord({7});
  OpenLayerData(*ds);
  EXPECT_EQ(ds->RecordCount(), 1);

  // The query was put back: reopening runs it and the script.
  ds->Reopen();
  // One call comes from the main SQL and one from the PumpData select, so both were restored.
  EXPECT_EQ(loader->calls, 2);
}

TEST(LayerUtilsData, OpenLayerDataPutsTheQueryBackWhenOpeningFails) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->SetSQL("select ID from LayerData");
  ds->GetSQLScript() = {"[PumpData]{ select 2 from Single }"};
  // The handler throws before the open completes, that is, while OpenLayerData has the query set
  // aside. The checks below show that the SQL and the script are put back on this path too.
  ds->SetOnOperation([](TStaticSet&, int op, bool after) {
    if (op == dsoOpen && !after) throw Exception("отказ");
  });
  EXPECT_THROW(OpenLayerData(*ds), Exception);
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->GetSQL(), "select ID from LayerData");
  EXPECT_EQ(ds->GetSQLScript().size(), 1u);
}

// ---------------------------------------------------------------------------
// Sums of fields

class LayerUtilsSumms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected sums come from these rows: "Сумма" is 10.5 + 2.25 - 1.0 = 11.75, and "Расход"
    // is 1.0 + 4.0 = 5.0 with the null adding nothing.
    ds_ = MakeSet({{"ID", TFieldType::ftInteger},
                   {"Сумма", TFieldType::ftFloat},
                   {"Расход", TFieldType::ftFloat},
                   {"Name", TFieldType::ftString}},
                  {{1, 10.5, 1.0, "a"}, {2, 2.25, Variant::Null(), "b"}, {3, -1.0, 4.0, "c"}});
  }
  std::vector<std::int32_t> Buffers(std::initializer_list<int> positions) {
    std::vector<std::int32_t> out;
    // CalcBySelectedRecords takes buffer numbers, not row positions, so positions are translated
    // here.
    for (int p : positions) out.push_back(ds_->VisibleBuffer(p));
    return out;
  }
  Ptr<TStaticSet> ds_;
};

TEST_F(LayerUtilsSumms, FieldsAreListedOnceAndOnlyWhenPresent) {
  TCalcSumms s(ds_.get());
  // Names are compared without case and the first spelling is kept. A field the dataset lacks is
  // skipped silently.
  s.AddField("Сумма");
  s.AddField("СУММА");
  s.AddField("Нет");
  s.AddField("Расход");
  EXPECT_EQ(s.FieldNames(), (std::vector<std::string>{"Сумма", "Расход"}));
  s.StartCalc();
  s.AddField("ID");  // not while summing
  EXPECT_EQ(s.FieldNames().size(), 2u);

  TCalcSumms none(ds_.get());
  // With no fields, or with no dataset, StartCalc does not begin a calculation and raises no
  // error, so callers must look at Summing.
  none.StartCalc();
  EXPECT_FALSE(none.Summing());
  TCalcSumms noData(nullptr);
  noData.AddField("Сумма");
  noData.StartCalc();
  EXPECT_FALSE(noData.Summing());
}

TEST_F(LayerUtilsSumms, RecordByRecordIntoATarget) {
  TCalcSumms s(ds_.get());
  s.AddField("Сумма");
  s.AddField("Расход");
  s.StartCalc();
  ASSERT_TRUE(s.Summing());
  // ProcessRecord adds the current record and leaves the cursor alone; moving through the dataset
  // is the caller's part.
  for (ds_->First(); !ds_->Eof(); ds_->Next()) s.ProcessRecord();
  EXPECT_DOUBLE_EQ(s.Summ("сумма"), 11.75);
  EXPECT_DOUBLE_EQ(s.Summ("Расход"), 5.0);

  // The target lists the fields in the opposite order, which shows that sums are matched by name.
  // One record is added and posted, so the target is back in browse state.
  Ptr<TStaticSet> target = MakeSet({{"Расход", TFieldType::ftFloat}, {"Сумма", TFieldType::ftFloat}}, {});
  s.PumpCalcSummsToDataSet(*target);
  ASSERT_EQ(target->RecordCount(), 1);
  EXPECT_EQ(target->State(), TDataSetState::dsBrowse);
  EXPECT_DOUBLE_EQ(target->FieldByName("Сумма")->AsFloat(), 11.75);
  EXPECT_DOUBLE_EQ(target->FieldByName("Расход")->AsFloat(), 5.0);

  Ptr<TStaticSet> wrong = MakeSet({{"Сумма", TFieldType::ftFloat}, {"ID", TFieldType::ftInteger}}, {});
  // The target has no "Расход" field. The exception must come before a record is appended, so the
  // target stays empty.
  EXPECT_THROW(s.PumpCalcSummsToDataSet(*wrong), EIllegalArgumentException);
  EXPECT_EQ(wrong->RecordCount(), 0);

  s.EndCalc();
  EXPECT_FALSE(s.Summing());
  // Sums live until EndCalc, so they have to be read or pumped out before it.
  EXPECT_THROW(s.Summ("Сумма"), EIllegalArgumentException);
  EXPECT_THROW(s.PumpCalcSummsToDataSet(*target), EIllegalArgumentException);
  s.ProcessRecord();  // nothing while not summing
}

TEST_F(LayerUtilsSumms, SelectedRows) {
  TCalcSumms s(ds_.get());
  s.AddField("Сумма");
  s.AddField("Расход");
  // Rows 0 and 2 give 10.5 - 1.0 = 9.5 and 1.0 + 4.0 = 5.0. The call starts and ends the
  // calculation itself, with no StartCalc needed.
  Ptr<IParamValues> r = s.CalcBySelectedRecords(Buffers({0, 2}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetNames(), (std::vector<std::string>{"Сумма", "Расход"}));
  EXPECT_DOUBLE_EQ(r->AsFloat("Сумма"), 9.5);
  EXPECT_DOUBLE_EQ(r->AsFloat("Расход"), 5.0);
  EXPECT_FALSE(s.Summing());

  r = s.CalcBySelectedRecords(Buffers({1}));  // a null counts as 0
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->AsFloat("Расход"), 0.0);

  // No selected rows, or no fields to sum, gives a null result and not a set of zeros, so the
  // caller has to test it before use.
  EXPECT_FALSE(s.CalcBySelectedRecords({}));
  TCalcSumms none(ds_.get());
  EXPECT_FALSE(none.CalcBySelectedRecords(Buffers({0})));

  // No record has this buffer number. The error reaches the caller, but the calculation must be
  // closed first, or AddField would go on being ignored.
  EXPECT_THROW(s.CalcBySelectedRecords({9999}), EDataSetError);
  EXPECT_FALSE(s.Summing());  // ended on the error too
}

}  // namespace
}  // namespace vt
