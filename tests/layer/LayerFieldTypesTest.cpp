/*
 * Pins down how a numeric field type code turns into a dataset field, its settings and a grid
 * column. A test fills an attribute record, takes the type object from the LayerFieldTypes()
 * registry and lets it create the field or column, then checks the class, the settings and how
 * values behave. Fields are added to a set before it is opened, and values are written after that.
 * Columns are built apart from the data and get their field by assignment, so their handlers work
 * through that pointer. The closing tests cover the mask and character set routines, reading
 * attributes from a description set, and cloning of fields.
 */
#include <gtest/gtest.h>

#include "lib/layer/LayerFieldTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// Builds the smallest usable attribute set. The default role 2 gives an editable field, so a test
// that wants a read-only one has to pass another role or set a flag; what is not assigned here
// keeps the default of TLayerFieldAttrs.
TLayerFieldAttrs Attrs(int type, const std::string& name = "F", int role = 2) {
  TLayerFieldAttrs a;
  a.FieldName = name;
  a.DisplayLabel = "Поле " + name;
  a.FieldType = type;
  a.FieldRole = role;
  return a;
}

// One record in edit mode over the fields already added.
void OpenForEdit(TStaticSet& ds) {
  ds.Open();
  ds.Append();
}

// One expected row of the registry: the class of the type object, the class of the field
// CreateField makes with no mask set, and the data type that both CreateField and
// CreateFieldDefault must give.
struct CodeCase {
  int code;
  const char* typeClass;
  const char* fieldClass;
  TFieldType dataType;
};

TEST(LayerFieldTypesTable, EveryCodeMakesItsFieldClass) {
  const CodeCase cases[] = {
      {1, "TLayerIntegerFieldType", "TIntegerField", TFieldType::ftInteger},
      {2, "TLayerSummaFieldType", "TFltFormatedField", TFieldType::ftFloat},
      {3, "TLayerStringFieldType", "TLongStringField", TFieldType::ftString},
      {4, "TLayerSummaFieldType", "TFltFormatedField", TFieldType::ftFloat},
      {5, "TLayerNewDateFieldType", "TNewDateField", TFieldType::ftDate},
      {6, "TLayerClsFieldType", "TLayerClsField", TFieldType::ftInteger},
      {7, "TLayerFlagFieldType", "TIntegerField", TFieldType::ftInteger},
      {8, "TLayerEnumFieldType", "TIntegerField", TFieldType::ftInteger},
      {9, "TLayerRefFieldType", "TIntegerField", TFieldType::ftInteger},
      {10, "TLayerIntToStrFieldType", "TLongStringField", TFieldType::ftString},
      {11, "TLayerDateTimeFieldType", "TDateTimeField", TFieldType::ftDateTime},
      {12, "TLayerDocumentNumberFieldType", "TLongStringField", TFieldType::ftString},
      {13, "TLayerReferenceFieldType", "TIntegerField", TFieldType::ftInteger},
      {14, "TLayerDetailFieldType", "TIntegerField", TFieldType::ftInteger},
      {15, "TLayerIntegerFieldType", "TIntegerField", TFieldType::ftInteger},
      {16, "TLayerBlobFieldType", "TBlobField", TFieldType::ftBlob},
      {17, "TLayerTextBlobFieldType", "TLongStringField", TFieldType::ftString},
      {18, "TLayerMultiEnumFieldType", "TIntegerField", TFieldType::ftInteger},
      {19, "TLayerDetailFieldType", "TIntegerField", TFieldType::ftInteger},
      {20, "TLayerMultiNumericFieldType", "TLongStringField", TFieldType::ftString},
      {22, "TLayerStringClsFieldType", "TStrFormatedField", TFieldType::ftString},
      {23, "TLayerBCDFieldType", "TCurrField", TFieldType::ftCurrency},
      {24, "TLayerMemoFieldType", "TMemoField", TFieldType::ftMemo},
  };
  // Gathers the tested codes for the comparison with Codes() after the loop. A code registered
  // without a row in the table above then fails the test, and so does a row without a
  // registration.
  std::vector<int> codes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    codes.push_back(c.code);
    const TLayerFieldTypeBase& type = LayerFieldTypes().GetFieldType(c.code);
    EXPECT_STREQ(type.ClassName(), c.typeClass);
    Ptr<TStaticSet> ds = Make<TStaticSet>();
    TField* f = type.CreateField(*ds, Attrs(c.code));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DataSet(), ds.get());
    EXPECT_EQ(f->FieldName(), "F");
    EXPECT_EQ(f->DisplayLabel(), "Поле F");
    EXPECT_STREQ(f->ClassName(), c.fieldClass);
    EXPECT_EQ(f->DataType(), c.dataType);
    EXPECT_NE(LayerFieldSettings(f), nullptr);

    // The default field is held to its name and data type; its class is printed on failure but not
    // compared.
    TField* d = type.CreateFieldDefault(*ds, "Aux");
    EXPECT_EQ(d->FieldName(), "Aux");
    EXPECT_EQ(d->DataType(), c.dataType) << d->ClassName();
  }
  // The vectors are compared element by element, so Codes() has to answer in ascending order;
  // sorting here lets the table rows stand in any order.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(LayerFieldTypes().Codes(), codes);
  // Shared classes are still separate objects.
  EXPECT_NE(&LayerFieldTypes().GetFieldType(1), &LayerFieldTypes().GetFieldType(15));
}

TEST(LayerFieldTypesTable, UnknownCodesRaise) {
  // 21 is a gap inside the registered range of 1 to 24, the other codes lie outside it.
  for (int code : {21, 0, 25, -1}) {
    try {
      LayerFieldTypes().GetFieldType(code);
      // FAIL returns from the test body, so the first code that does not raise ends the test and
      // the codes after it are not tried.
      FAIL() << code;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "TLayerFieldTypes.GetFieldType: Неизвестный тип поля " + std::to_string(code));
    }
  }
  // The Find form answers null for the same code that makes the Get form raise, so a caller of
  // Find has to check the result.
  EXPECT_EQ(LayerFieldTypes().FindFieldType(21), nullptr);
}

TEST(LayerFieldTypesFields, CommonAttributesAndReadOnlyRoles) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  auto a = Attrs(1, "A", 1);
  a.Required = true;
  TField* key = CreateLayerField(*ds, a);
  EXPECT_TRUE(key->Required());
  EXPECT_FALSE(key->ReadOnly());
  // Roles -1 and 0 make a field read-only without the ReadOnly attribute, role 1 does not, and for
  // role 2 the attribute decides.
  EXPECT_TRUE(CreateLayerField(*ds, Attrs(1, "Sys", -1))->ReadOnly());
  EXPECT_TRUE(CreateLayerField(*ds, Attrs(1, "Plain", 0))->ReadOnly());
  auto ro = Attrs(1, "Ro", 2);
  ro.ReadOnly = true;
  EXPECT_TRUE(CreateLayerField(*ds, ro)->ReadOnly());
}

TEST(LayerFieldTypesFields, StringSizesAndMasks) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  TField* plain = CreateLayerField(*ds, Attrs(3, "Plain"));
  // With FieldSize left unset a string field falls back to 255; a given size such as 40 replaces
  // it.
  EXPECT_EQ(plain->Size(), 255);
  auto sized = Attrs(3, "Sized");
  sized.FieldSize = 40;
  EXPECT_EQ(CreateLayerField(*ds, sized)->Size(), 40);
  EXPECT_EQ(LayerFieldTypes().GetFieldType(3).CreateFieldDefault(*ds, "Def")->Size(), 255);

  auto masked = Attrs(3, "Masked");
  masked.Mask = "999";
  TField* m = CreateLayerField(*ds, masked);
  // A mask changes the class of a string field as well as its settings. The stored edit mask is
  // the given one with "!" before it and ";0;0" after it: 999 becomes !999;0;0.
  EXPECT_STREQ(m->ClassName(), "TLayerStrFormatedField");
  EXPECT_EQ(LayerFieldSettings(m)->EditMask, "!999;0;0");

  // Codes 17 and 24 have defaults of their own, 8192 and 65535, and an explicit size overrides the
  // memo default too.
  EXPECT_EQ(CreateLayerField(*ds, Attrs(17, "Text"))->Size(), 8192);
  EXPECT_EQ(CreateLayerField(*ds, Attrs(24, "Memo"))->Size(), 65535);
  EXPECT_TRUE(LayerFieldSettings(ds->FieldByName("Memo"))->BinaryBlob);
  auto memo = Attrs(24, "Memo2");
  memo.FieldSize = 100;
  EXPECT_EQ(CreateLayerField(*ds, memo)->Size(), 100);

  OpenForEdit(*ds);
  // Blank positions of a blank-zero mask are stored as zeros, digits only.
  struct {
    // "12" is digits only and is padded when stored, giving "012". "1a2" loses its letter and is
    // stored as "12" without padding; the third position is filled just for display, so the stored
    // and shown texts differ in that row.
    const char *in, *stored, *shown;
  } texts[] = {{"12", "012", "012"}, {"7", "007", "007"}, {"123", "123", "123"}, {"1a2", "12", "012"}};
  for (const auto& t : texts) {
    m->SetAsString(t.in);
    EXPECT_EQ(m->AsString(), t.stored) << t.in;
    EXPECT_EQ(m->DisplayText(), t.shown) << t.in;
  }
  // Clearing the field must give null and not "000", otherwise padding would make an empty code
  // look like a real one.
  m->SetAsString("");
  EXPECT_TRUE(m->IsNull());
}

TEST(LayerFieldTypesFields, ValidCharacters) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  TField* i2s = CreateLayerField(*ds, Attrs(10, "I"));
  TField* doc = CreateLayerField(*ds, Attrs(12, "D"));
  auto multi = Attrs(20, "M");
  // The text after C++ escaping is a space, \9, a comma, a hyphen and x. \9 stands for the ten
  // digits, the separators add nothing, and x adds itself: 10 + 1 = 11 characters.
  multi.Mask = " \\9,-x";
  TField* m = CreateLayerField(*ds, multi);
  TField* m0 = CreateLayerField(*ds, Attrs(20, "M0"));
  TField* s = CreateLayerField(*ds, Attrs(3, "S"));

  EXPECT_TRUE(LayerFieldSettings(i2s)->ValidChars.ContainsAll("+-0123456789"));
  EXPECT_FALSE(IsValidFieldChar(*i2s, U'C'));
  EXPECT_TRUE(IsValidFieldChar(*doc, U'C'));
  EXPECT_TRUE(LayerFieldSettings(doc)->ValidChars.ContainsAll("CILVX+-09"));
  // The Roman letters accepted for a document number go up to C in this set; M is refused.
  EXPECT_FALSE(IsValidFieldChar(*doc, U'M'));
  EXPECT_EQ(LayerFieldSettings(m)->ValidChars.Count(), 11u);  // digits and x
  EXPECT_TRUE(IsValidFieldChar(*m, U'x'));
  EXPECT_FALSE(IsValidFieldChar(*m, U'-'));
  // Without a mask the multi-numeric field falls back to the ten digits and the dot, again 11
  // characters, so the count alone would not tell it from the masked field.
  EXPECT_TRUE(LayerFieldSettings(m0)->ValidChars.ContainsAll(".0123456789"));
  EXPECT_EQ(LayerFieldSettings(m0)->ValidChars.Count(), 11u);
  EXPECT_TRUE(IsValidFieldChar(*s, U'Ж'));  // no set: every character
  // CreateFieldDefault takes no attributes, yet it must still give the field the character set of
  // its type.
  EXPECT_TRUE(LayerFieldSettings(LayerFieldTypes().GetFieldType(10).CreateFieldDefault(*ds, "I2"))
                  ->ValidChars.ContainsAll("+-5"));
}

TEST(LayerFieldTypesFields, MoneyAndClassifiers) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  auto money = Attrs(2, "Sum");
  // A default from the attributes takes the place of the "0" that money fields get from
  // CreateFieldDefault, as the checks below show.
  money.DefaultValue = "100";
  TField* sum = CreateLayerField(*ds, money);
  auto* s = LayerFieldSettings(sum);
  EXPECT_EQ(s->DisplayFormat, ",0.00");
  EXPECT_EQ(s->EditFormat, "0.00");
  EXPECT_EQ(s->DefaultExpression, "100");
  EXPECT_EQ(LayerFieldSettings(LayerFieldTypes().GetFieldType(2).CreateFieldDefault(*ds, "S0"))->DefaultExpression,
            "0");
  EXPECT_EQ(LayerFieldSettings(LayerFieldTypes().GetFieldType(23).CreateFieldDefault(*ds, "B0"))->DefaultExpression,
            "0");

  auto longCls = Attrs(6, "Long");
  // The length of the mask picks the field class: 3+2+3+3 = 11 positions give a floating-point
  // field, while 2+2+3 = 7 positions stay with the integer classifier field.
  longCls.Mask = "999.99.999.999";  // 11 positions
  EXPECT_STREQ(CreateLayerField(*ds, longCls)->ClassName(), "TFltFormatedField");
  auto shortCls = Attrs(6, "Short");
  shortCls.Mask = "99.99.999";  // 7 positions
  shortCls.ClsName = "КБК";
  TField* cls = CreateLayerField(*ds, shortCls);
  EXPECT_STREQ(cls->ClassName(), "TLayerClsField");
  EXPECT_EQ(LayerFieldSettings(cls)->ClsName, "КБК");

  OpenForEdit(*ds);
  sum->SetAsFloat(1234567.5);
  EXPECT_EQ(sum->DisplayText(), "1 234 567.50");
  // The dots are dropped and the rest is read as a number, so 01.02.003 becomes 0102003, that is
  // 102003. The leading zero is lost in the value and comes back in the display text from the
  // seven positions of the mask. A text without dots, such as 4005, is read the same way.
  LayerFieldTypes().GetFieldType(6).SetValueFromString(*cls, "01.02.003");
  EXPECT_EQ(cls->AsInteger(), 102003);
  EXPECT_EQ(cls->DisplayText(), "01.02.003");
  LayerFieldTypes().GetFieldType(6).SetValueFromString(*cls, "4005");
  EXPECT_EQ(cls->AsInteger(), 4005);
}

// A money field keeps what a double holds for certain, 15 significant digits,
// at the scale of its mask; more is refused as a text longer than its field
// is, and the field keeps its value.
TEST(LayerFieldTypesFields, MoneyHoldsFifteenDigitsAtItsScale) {
  // The limit counts integer digits plus the decimals of the mask, with two decimals when the mask
  // is empty. 9999999999999.99 has 13 + 2 = 15 and is held; 10000000000000 has 14 + 2 = 16 and is
  // refused although its decimals are zero. With 0.000 twelve integer digits fit, with #,##0
  // fifteen. The sign does not count.
  const struct {
    int type;
    const char* mask;
    const char* text;
    bool held;
  } cases[] = {
      {2, "", "9999999999999.99", true},   {2, "", "10000000000000", false},
      {2, "", "1e300", false},             {4, "", "-1e300", false},
      {2, "# ##0.00", "-9999999999999", true}, {2, "# ##0.00", "-1e13", false},
      {4, "0.000", "999999999999.999", true}, {4, "0.000", "1e12", false},
      {2, "#,##0", "999999999999999", true}, {2, "#,##0", "1e15", false},
      {2, "", "0", true},                  {2, "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + c.text);
    Ptr<TStaticSet> ds = Make<TStaticSet>();
    auto attrs = Attrs(c.type, "Sum");
    attrs.Mask = c.mask;
    CreateLayerField(*ds, attrs);
    // A copy of the field (as a layer's working data makes it) checks alike.
    Ptr<TStaticSet> copy = Make<TStaticSet>();
    copy->AssignFields(*ds);
    // The original set and its clone go through the same steps, so a check that AssignFields
    // failed to carry over would show up in the second pass.
    for (TStaticSet* set : {ds.get(), copy.get()}) {
      OpenForEdit(*set);
      TField* sum = set->FieldByName("Sum");
      // A known value to compare with: after a refused text the field must still hold 7.
      sum->SetAsFloat(7);
      if (c.held) {
        // For a held text it is enough that nothing is thrown; an exception leaving the loop fails
        // the test. The empty text belongs to this group as well.
        sum->SetAsString(c.text);
        continue;
      }
      try {
        sum->SetAsString(c.text);
        // ADD_FAILURE records the failure without leaving the test, so the value is still checked
        // below and the remaining cases still run.
        ADD_FAILURE() << "held";
      } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("значение поля \"Поле Sum\" не умещается в 15 значащих цифр"),
                  std::string::npos)
            << e.what();
      }
      EXPECT_EQ(sum->AsFloat(), 7.0);
    }
  }
  // A classifier code of a long mask is a number field too, and holds its
  // digits whatever their count.
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  auto longCls = Attrs(6, "Long");
  // 17 positions, well past the fifteen digits at which a money field would refuse. 1e17 is
  // exactly representable as a double, so comparing for equality is sound here.
  longCls.Mask = "999.99.999.999.999.999";
  TField* cls = CreateLayerField(*ds, longCls);
  OpenForEdit(*ds);
  cls->SetAsFloat(1e17);
  EXPECT_EQ(cls->AsFloat(), 1e17);
}

TEST(LayerFieldTypesFields, TypedValuesFromText) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  TField* flag = CreateLayerField(*ds, Attrs(7, "Flag"));
  TField* date = CreateLayerField(*ds, Attrs(5, "Date"));
  TField* num = CreateLayerField(*ds, Attrs(1, "Num"));
  auto strCls = Attrs(22, "Code");
  strCls.Mask = "99.99";
  TField* code = CreateLayerField(*ds, strCls);
  OpenForEdit(*ds);

  const auto& flagType = LayerFieldTypes().GetFieldType(7);
  // The words for true and false map to 1 and 0, but a number is stored as it is, so "5" gives 5
  // and is not reduced to 1. A text that is neither a known word nor a number must raise.
  const std::pair<const char*, int> flags[] = {{"True", 1}, {"Да", 1}, {"1", 1},
                                               {"False", 0}, {"Нет", 0}, {"0", 0}, {"5", 5}};
  for (const auto& [text, value] : flags) {
    flagType.SetValueFromString(*flag, text);
    EXPECT_EQ(flag->AsInteger(), value) << text;
  }
  EXPECT_ANY_THROW(flagType.SetValueFromString(*flag, "может быть"));

  LayerFieldTypes().GetFieldType(5).SetValueFromString(*date, "31.01.2024");
  EXPECT_EQ(date->AsDateTime(), EncodeDate(2024, 1, 31));
  // The text has the right form but names no day of the calendar, so the conversion must raise
  // instead of rolling over into March.
  EXPECT_ANY_THROW(LayerFieldTypes().GetFieldType(5).SetValueFromString(*date, "31.02.2024"));

  LayerFieldTypes().GetFieldType(1).SetValueFromString(*num, "42");
  EXPECT_EQ(num->AsInteger(), 42);

  // A string classifier drops the dots but keeps the leading zero, 01.02 giving "0102", unlike the
  // integer classifier of code 6.
  LayerFieldTypes().GetFieldType(22).SetValueFromString(*code, "01.02");
  EXPECT_EQ(code->AsString(), "0102");
}

// ---- columns ----------------------------------------------------------------

class TFakeEnums : public ILayerEnumSource {
 public:
  // Knows a single enumeration, reached by id 7 or by the name "Цвета". For other ids and names it
  // answers null, or an empty name.
  Ptr<TStaticSet> GetEnum(int enumId) override { return enumId == 7 ? values() : nullptr; }
  Ptr<TStaticSet> GetEnum(const std::string& name) override { return name == "Цвета" ? values() : nullptr; }
  std::string GetEnumNameByID(int enumId) override { return enumId == 7 ? "Цвета" : ""; }

 private:
  // Builds a new open set on each call, so no caller can disturb the data of another. The values
  // 1, 2 and 4 are separate bits, which lets the same set serve a plain enumeration and a multiple
  // choice stored as a sum.
  static Ptr<TStaticSet> values() {
    Ptr<TStaticSet> ds = Make<TStaticSet>();
    ds->AddFieldDef("Val", TFieldType::ftInteger);
    ds->AddFieldDef("Name", TFieldType::ftString, 50);
    ds->Open();
    ds->AppendRecord({Variant(1), Variant("Красный")});
    ds->AppendRecord({Variant(2), Variant("Зелёный")});
    ds->AppendRecord({Variant(4), Variant("Синий")});
    return ds;
  }
};

TEST(LayerFieldTypesColumns, CommonColumnAttributes) {
  TLayerColumns cols;
  auto a = Attrs(2, "Сумма", 2);
  // The spaces and the capital letter are deliberate input: the function name has to be trimmed
  // and matched without regard to case to give lskMax.
  a.AggregateFunc = " Max ";
  a.Width = 80;
  a.Hidden = true;
  TLayerColumn& c = LayerFieldTypes().GetFieldType(2).CreateColumn(cols, a, nullptr);
  EXPECT_EQ(cols.Count(), 1);
  EXPECT_EQ(c.FieldName, "Сумма");
  // The component name is the prefix and the field name put through transliteration, while
  // FieldName and Caption keep the Cyrillic text.
  EXPECT_EQ(c.Name, TransliterateText("cgLayerViewСумма"));
  EXPECT_EQ(c.Caption, "Поле Сумма");
  EXPECT_EQ(c.TitleOptions, toTitleBit0 | toTitleBit2 | toTitleBit3 | toTitleBit5);
  EXPECT_EQ(c.Options, coEditing | coBit5 | lcoHidden);
  EXPECT_EQ(c.Width, 80);
  EXPECT_EQ(c.SummaryKind, lskMax);
  EXPECT_EQ(cols.FindByFieldName("сумма"), &c);

  // An unknown function name such as "median" gives no summary and raises nothing.
  const std::pair<const char*, int> sums[] = {{"sum", lskSum}, {"min", lskMin}, {"avg", lskAvg},
                                              {"count", lskCount}, {"median", lskNone}};
  for (const auto& [fn, kind] : sums) {
    auto s = Attrs(1, "N", 2);
    s.AggregateFunc = fn;
    EXPECT_EQ(LayerFieldTypes().GetFieldType(1).CreateColumn(cols, s, nullptr).SummaryKind, kind) << fn;
  }
  auto str = Attrs(3, "S", 3);  // classifier-level: not editable
  str.AggregateFunc = "sum";
  str.FieldSize = 300;
  TLayerColumn& sc = LayerFieldTypes().GetFieldType(3).CreateColumn(cols, str, nullptr);
  // A string column ignores the requested sum, although a numeric column with the same attribute
  // gets one.
  EXPECT_EQ(sc.SummaryKind, lskNone);
  EXPECT_EQ(sc.Options & coEditing, 0u);
  EXPECT_EQ(sc.EditStyle, unsigned(esEditButton));
  EXPECT_EQ(sc.TitleOptions & toTitleBit0, 0u);

  // ReadOnlyManual also takes away the drop-down calendar that a date column otherwise gets, as
  // the column for D2 shows.
  auto manual = Attrs(5, "D", 4);
  manual.ReadOnlyManual = true;
  TLayerColumn& dc = LayerFieldTypes().GetFieldType(5).CreateColumn(cols, manual, nullptr);
  EXPECT_TRUE(dc.ReadOnly);
  EXPECT_EQ(dc.EditStyle, 0u);
  EXPECT_EQ(LayerFieldTypes().GetFieldType(5).CreateColumn(cols, Attrs(5, "D2"), nullptr).EditStyle,
            unsigned(esDropDown | esCalendar));
  // These codes hide their column without the Hidden attribute being set. Code 9 is an integer
  // field as well, but its column stays visible.
  for (int code : {13, 14, 19})
    EXPECT_NE(LayerFieldTypes().GetFieldType(code).CreateColumn(cols, Attrs(code, "H"), nullptr).Options & lcoHidden,
              0u);
  EXPECT_EQ(LayerFieldTypes().GetFieldType(9).CreateColumn(cols, Attrs(9, "R"), nullptr).Options & lcoHidden, 0u);
  TLayerColumn& blob = LayerFieldTypes().GetFieldType(16).CreateColumn(cols, Attrs(16, "B"), nullptr);
  EXPECT_TRUE(blob.ReadOnly);
  EXPECT_EQ(blob.EditStyle, unsigned(esEditButton));
  EXPECT_EQ(LayerFieldTypes().GetFieldType(24).CreateColumn(cols, Attrs(24, "M"), nullptr).Kind,
            TLayerColumnKind::Memo);
}

TEST(LayerFieldTypesColumns, FlagColumn) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  TField* opt = CreateLayerField(*ds, Attrs(7, "Opt"));
  auto ra = Attrs(7, "Req");
  ra.Required = true;
  TField* req = CreateLayerField(*ds, ra);
  ds->Open();
  ds->AppendRecord({Variant::Null(), Variant(1)});

  TLayerColumns cols;
  // co and cr are references into cols and are used after more columns have been added, so
  // TLayerColumns has to keep its columns at a fixed address while it grows.
  TLayerColumn& co = LayerFieldTypes().GetFieldType(7).CreateColumn(cols, Attrs(7, "Opt"), nullptr);
  TLayerColumn& cr = LayerFieldTypes().GetFieldType(7).CreateColumn(cols, ra, nullptr);
  co.Field = opt;
  cr.Field = req;
  // The column is read-only for typing even though it has a SetCheckState handler: the value is
  // changed through the check box.
  EXPECT_TRUE(co.ReadOnly);
  EXPECT_NE(co.EditStyle & esCheckBox, 0u);
  ASSERT_TRUE(co.SetCheckState && co.GetCheckState && co.GetText);
  // A null flag shows as empty text, which keeps it apart from "Нет" for a stored 0.
  EXPECT_EQ(co.GetText(), "");
  EXPECT_EQ(cr.GetText(), "Да");
  EXPECT_EQ(cr.GetCheckState(), cbChecked);

  bool ctrl = true;
  // The query captures ctrl by reference, so assigning the variable further down acts as releasing
  // the key without installing a new query.
  SetCtrlKeyQuery([&] { return ctrl; });
  co.SetCheckState(cbChecked);
  EXPECT_EQ(opt->AsInteger(), 1);
  co.SetCheckState(cbUnchecked);  // optional with Ctrl: null
  EXPECT_TRUE(opt->IsNull());
  cr.SetCheckState(cbUnchecked);  // required with Ctrl: 0
  EXPECT_EQ(req->AsInteger(), 0);
  EXPECT_EQ(cr.GetText(), "Нет");
  ctrl = false;
  // Without Ctrl unchecking stores 0 even in the optional field, so null is reached just through
  // the Ctrl path above.
  co.SetCheckState(cbUnchecked);
  EXPECT_EQ(opt->AsInteger(), 0);
  // The installed query refers to a local variable of this test. It has to be removed before the
  // test returns, or a later call would read a dead variable.
  SetCtrlKeyQuery(nullptr);
  ds->Post();

  // A read-only column gets no set-check handler.
  auto ro = Attrs(7, "Opt");
  ro.ReadOnlyManual = true;
  EXPECT_FALSE(LayerFieldTypes().GetFieldType(7).CreateColumn(cols, ro, nullptr).SetCheckState);
  // No field: the handlers do nothing.
  TLayerColumn& loose = LayerFieldTypes().GetFieldType(7).CreateColumn(cols, Attrs(7, "X"), nullptr);
  // The column has no Field here, so setting the check must be ignored and the state reads as
  // unchecked.
  loose.SetCheckState(cbChecked);
  EXPECT_EQ(loose.GetCheckState(), cbUnchecked);
}

TEST(LayerFieldTypesColumns, EnumerationColumns) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  TField* color = CreateLayerField(*ds, Attrs(8, "Color"));
  TField* set = CreateLayerField(*ds, Attrs(18, "Set"));
  ds->Open();
  // The second value is a sum of bits: 5 = 1 + 4 selects Красный and Синий. The first is the plain
  // value 2, Зелёный.
  ds->AppendRecord({Variant(2), Variant(5)});
  TFakeEnums enums;
  TLayerColumns cols;

  auto ea = Attrs(8, "Color");
  ea.EnumId = 7;
  TLayerColumn& ec = LayerFieldTypes().GetFieldType(8).CreateColumn(cols, ea, &enums);
  ec.Field = color;
  EXPECT_TRUE(ec.ReadOnly);
  EXPECT_NE(ec.EditStyle & esDropDown, 0u);
  // An optional field gets a blank entry, value -1, ahead of the three enumeration values. List
  // positions are therefore shifted by one: position 3 is Синий with value 4, and choosing
  // position 0 clears the field to null and does not store -1.
  ASSERT_EQ(ec.PickList.size(), 4u);
  EXPECT_EQ(ec.PickList[0].Text, " ");
  EXPECT_EQ(ec.PickList[0].Value, -1);
  EXPECT_EQ(ec.PickList[3].Text, "Синий");
  EXPECT_EQ(ec.GetText(), "Зелёный");
  EXPECT_TRUE(ec.CloseUpList(3));
  EXPECT_EQ(color->AsInteger(), 4);
  EXPECT_TRUE(ec.CloseUpList(0));
  EXPECT_TRUE(color->IsNull());
  EXPECT_EQ(ec.GetText(), "");
  ds->Post();

  ea.Required = true;
  // A required field cannot be cleared, so the blank entry is left out and three entries remain.
  EXPECT_EQ(LayerFieldTypes().GetFieldType(8).CreateColumn(cols, ea, &enums).PickList.size(), 3u);

  auto ma = Attrs(18, "Set");
  ma.EnumId = 7;
  TLayerColumn& mc = LayerFieldTypes().GetFieldType(18).CreateColumn(cols, ma, &enums);
  mc.Field = set;
  EXPECT_EQ(mc.EditStyle & (esDropDown | esCheckList), unsigned(esDropDown | esCheckList));
  // The multiple choice has no blank entry although the field is optional, so position 0 is the
  // first real value.
  ASSERT_EQ(mc.PickList.size(), 3u);
  EXPECT_EQ(mc.GetText(), "Красный; Синий");
  EXPECT_EQ(mc.GetListCheckState(1), cbUnchecked);
  // The handler takes the state first and the list position second. Starting from 5, checking
  // position 1 adds 2 and gives 7, unchecking position 0 removes 1 and gives 6, and the grayed
  // state at position 2 leaves the bit 4 alone.
  mc.SetListCheckState(cbChecked, 1);
  mc.SetListCheckState(cbUnchecked, 0);
  mc.SetListCheckState(cbGrayed, 2);
  EXPECT_EQ(set->AsInteger(), 6);
  EXPECT_EQ(mc.GetText(), "Зелёный; Синий");
  EXPECT_TRUE(mc.CloseUpList(0));
  ds->Post();
}

// ---- routines -------------------------------------------------------------

TEST(LayerFieldTypesRoutines, Masks) {
  // Trailing # signs are cut, and a mask made of nothing else becomes empty. A # in front of a 0
  // stays, so #.##0 is unchanged.
  EXPECT_EQ(ClearMask("0.00##"), "0.00");
  EXPECT_EQ(ClearMask("#"), "");
  EXPECT_EQ(ClearMask("#.##0"), "#.##0");
  // Digit positions are counted and the dots are not: 3+2+3+3 = 11.
  EXPECT_EQ(MaskLength("999.99.999.999"), 11);
  EXPECT_EQ(MaskLength(""), 0);
  // A range whose start lies after its end gives an empty set and is not turned round.
  EXPECT_TRUE(GetRangeSet(U'b', U'a').Empty());
  EXPECT_EQ(GetRangeSet(U'a', U'c').Count(), 3u);

  // \А and \а stand for 32 capital and 32 small letters. Ё lies outside the run from А to Я in
  // Unicode, so it is not included.
  TCharSet cyr = StringToFieldChars("\\А\\а");
  EXPECT_EQ(cyr.Count(), 64u);
  EXPECT_TRUE(cyr.Contains(U'Я') && cyr.Contains(U'а') && !cyr.Contains(U'Ё'));
  // The unknown class \q and the lone backslash at the end add nothing, which leaves 26 + 26
  // letters.
  TCharSet latin = StringToFieldChars("\\A\\a\\q\\");
  EXPECT_EQ(latin.Count(), 52u);
  TCharSet lit = StringToFieldChars("x y,z-\\9");
  EXPECT_EQ(lit.Count(), 13u);

  // With "!" the text is set against the right edge, so the blanks come first: 005. Without it the
  // text starts at the left: 5__. The last section of the mask gives the character for the blanks,
  // and the dots are put in between the digits.
  EXPECT_EQ(FormatMaskText("!999;0;0", "5"), "005");
  EXPECT_EQ(FormatMaskText("999;0;_", "5"), "5__");
  EXPECT_EQ(FormatMaskText("99.99;1;_", "1234"), "12.34");

  Ptr<TStaticSet> ds = Make<TStaticSet>();
  TField* f = CreateLayerField(*ds, Attrs(2, "S"));
  SetExpressionFieldMask(*f, "#,##0.000#");
  // The two settings are derived differently: the stored mask loses its trailing #, while the
  // display format keeps the full mask and gets a comma in front. An empty mask must clear both
  // and not leave a lone comma.
  EXPECT_EQ(LayerFieldSettings(f)->StoredMask, "#,##0.000");
  EXPECT_EQ(LayerFieldSettings(f)->DisplayFormat, ",#,##0.000#");
  SetExpressionFieldMask(*f, "");
  EXPECT_EQ(LayerFieldSettings(f)->StoredMask, "");
  EXPECT_EQ(LayerFieldSettings(f)->DisplayFormat, "");
}

TEST(LayerFieldTypesRoutines, AttributesFromFieldsDescription) {
  Ptr<TStaticSet> fd = Make<TStaticSet>();
  fd->AddFieldDef("FieldName", TFieldType::ftString, 64);
  fd->AddFieldDef("DisplayLabel", TFieldType::ftString, 64);
  fd->AddFieldDef("FieldType", TFieldType::ftInteger);
  fd->AddFieldDef("FieldRole", TFieldType::ftInteger);
  fd->AddFieldDef("ReadOnly", TFieldType::ftInteger);
  fd->AddFieldDef("Hidden", TFieldType::ftInteger);
  fd->AddFieldDef("EnumRef", TFieldType::ftInteger);
  fd->AddFieldDef("Mask", TFieldType::ftString, 64);
  fd->Open();
  // The values follow the order of the field definitions above. Hidden is 2 here, a value that
  // must not set the Hidden attribute, and EnumRef 9 is expected in EnumId.
  fd->AppendRecord({Variant("Kod"), Variant("Код"), Variant(3), Variant(4), Variant(0), Variant(2), Variant(9),
                    Variant("99")});
  TLayerFieldAttrs a = ReadLayerFieldAttrs(*fd);
  EXPECT_EQ(a.FieldName, "Kod");
  EXPECT_EQ(a.FieldType, 3);
  EXPECT_FALSE(a.ReadOnly);
  EXPECT_TRUE(a.ReadOnlyManual);  // role 4 unless code 3
  EXPECT_FALSE(a.Hidden);         // hidden column only
  EXPECT_EQ(a.EnumId, 9);
  EXPECT_EQ(a.FieldSize, 0);      // no column

  Ptr<TStaticSet> ds = Make<TStaticSet>();
  // This overload takes the description set itself, so the field is made from its current record
  // without a separate attribute step.
  TField* f = LayerFieldTypes().GetFieldType(3).CreateField(*ds, *fd);
  EXPECT_EQ(f->DisplayLabel(), "Код");
  EXPECT_EQ(LayerFieldSettings(f)->EditMask, "!99;0;0");
}

TEST(LayerFieldTypesRoutines, FieldSettingsSurviveCloning) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  auto a = Attrs(10, "I");
  CreateLayerField(*ds, a);
  auto m = Attrs(3, "M");
  m.Mask = "99";
  CreateLayerField(*ds, m);
  Ptr<TStaticSet> copy = Make<TStaticSet>();
  // AssignFields is the single source of the copy's fields. The valid characters, the edit mask
  // and the masked field class must all come along, because settings tied to the original field
  // objects would be missing in a layer's working data.
  copy->AssignFields(*ds);
  EXPECT_TRUE(LayerFieldSettings(copy->FieldByName("I"))->ValidChars.ContainsAll("+-1"));
  EXPECT_EQ(LayerFieldSettings(copy->FieldByName("M"))->EditMask, "!99;0;0");
  EXPECT_STREQ(copy->FieldByName("M")->ClassName(), "TLayerStrFormatedField");
}

}  // namespace
}  // namespace vt
