/*
 * Checks how an applied type supplies a field's validation, its type and mask, and the variant
 * that fits a context. The validation tests split the stored text into an expression and a
 * character set, then follow the error message from ValidateText up to Perform, which takes the
 * layer and field from parameters. The build and context tests use detail rows appended in memory,
 * while the last group reads the same kind of rows from a database filled once for the suite. The
 * applied type lookup and the metadata cache are global state, so the fixtures that install them
 * clean up after each test.
 */
#include <gtest/gtest.h>

#include "lib/layer/AppliedTypes.h"
#include "lib/layer/MetadataCache.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "DescriptionTestHelpers.h"
#include "platform/db/DbFixture.h"

namespace vt {
namespace {

TEST(AppliedTypesValidationText, RegExpAndCharacterParts) {
  struct {
    const char* text;
    const char* expression;
    const char* chars;  // nullptr: empty set
  } cases[] = {
      {"Символы[[0..9]]", "[0-9]*", "0123456789"},
      {"Символы[[A..Fx]]^[A-F]+$", "^[A-F]+$", "ABCDEFx"},
      {"^\\d{3}$", "^\\d{3}$", nullptr},
      {"Символы[[а..в", "[а-в]*", nullptr},
      {"Символы[[9..0]]", "[9-0]*", "90"},
      {"", "", nullptr},
  };
  // Without an expression of its own, the text gets one made from the character part: 0..9 becomes
  // [0-9]*. An explicit expression after the brackets wins, as with ^[A-F]+$. An unclosed bracket
  // still yields an expression but no character set. A descending range such as 9..0 adds just its
  // two ends to the set.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TValidateFieldByRegExp::GetRegExpPart(c.text), c.expression);
    TCharSet set;
    bool any = TValidateFieldByRegExp::GetValidCharsPart(c.text, set);
    EXPECT_EQ(any, c.chars != nullptr);
    if (c.chars) {
      TCharSet expected;
      expected.AddChars(c.chars);
      EXPECT_EQ(set, expected);
    }
  }
}

class TFixedDetail : public TLayerAppliedTypeDetail {
 public:
  explicit TFixedDetail(std::string message) {
    DataSet().Open();
    // Values go in by column position: the first is read back as the ID, the second as the mask,
    // the fourth as the size, the sixth as the type, the eighth as the context and the last as the
    // error message. A changed column order would break each row written this way.
    DataSet().AppendRecord({Variant(1), Variant(""), Variant(""), Variant(0), Variant(""), Variant(3), Variant(""),
                            Variant(""), Variant(1), Variant(std::move(message))});
  }
};

class AppliedTypesValidation : public ::testing::Test {
 protected:
  // Messages relies on starting with no lookup installed: its first check with bit 1 expects the
  // plain text.
  void TearDown() override { FreeGlobalVars(); }
};

TEST_F(AppliedTypesValidation, Messages) {
  // An empty text or expression is never validated; a match anywhere counts.
  EXPECT_NO_THROW(TValidateFieldByRegExp::ValidateText("^\\d+$", 0, 0, ""));
  EXPECT_NO_THROW(TValidateFieldByRegExp::ValidateText("", 0, 0, "abc"));
  EXPECT_NO_THROW(TValidateFieldByRegExp::ValidateText("\\d", 0, 0, "ab1c"));

  // Returns the error text, or a marker when nothing is thrown, so that a missing error shows up
  // as a failed comparison. The applied type ID is fixed at 5, the number the lookup must receive.
  auto messageOf = [](const std::string& re, int flags, const std::string& text) {
    try {
      TValidateFieldByRegExp::ValidateText(re, flags, 5, text);
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("<no error>");
  };
  const std::string plain =
      "TValidateFieldByRegExp.Perform: Введенные данные не соответствуют регулярному выражению ^\\d+$\r\n"
      "Значение: 12a";
  EXPECT_EQ(messageOf("^\\d+$", 0, "12a"), plain);
  // Bit 1 without a lookup installed: the plain message.
  EXPECT_EQ(messageOf("^\\d+$", 1, "12a"), plain);

  int asked = 0;
  SetAppliedTypeByIDLookup([&](int id) -> Ptr<ILayerAppliedTypeDetail> {
    asked = id;
    return Make<TFixedDetail>("  Только цифры ");
  });
  // The type's message is trimmed and takes the place of the plain heading, with the expression
  // and value after it. The first break is \n\r and the second \r\n, and both are compared
  // exactly.
  EXPECT_EQ(messageOf("^\\d+$", 1, "12a"), "Только цифры\n\rВыражение: ^\\d+$\r\nЗначение: 12a");
  EXPECT_EQ(asked, 5);
  // Flag bit not set: the applied type's text does not apply.
  EXPECT_EQ(messageOf("^\\d+$", 2 | 4 | 8, "12a"), plain);
  // A blank message of the applied type falls back to the plain one.
  SetAppliedTypeByIDLookup([](int) -> Ptr<ILayerAppliedTypeDetail> { return Make<TFixedDetail>("   "); });
  EXPECT_EQ(messageOf("^\\d+$", 1, "12a"), plain);
}

TEST_F(AppliedTypesValidation, PerformChecksItsParameters) {
  Ptr<TValidateFieldByRegExp> v = Make<TValidateFieldByRegExp>();
  Ptr<IParamValues> params = NewParams();
  try {
    // With empty parameters the error must name both the class and the layer parameter.
    v->Perform(params.get());
    FAIL();
  } catch (const ERequiredParamMissing& e) {
    EXPECT_NE(e.Message().find("TValidateFieldByRegExp"), std::string::npos);
    EXPECT_NE(e.Message().find("Слой"), std::string::npos);
  }
}

TEST_F(AppliedTypesValidation, PerformReadsTheFieldsExpression) {
  auto d = desctest::MakeDescription(1, "LayerData");
  desctest::TFieldSpec spec;
  spec.Name = "Inn";
  desctest::AddField(*d, spec);
  spec.Name = "Free";
  desctest::AddField(*d, spec);
  auto& fields = d->Fields();
  // Find moves the description to Inn, and the edit below changes whichever row is current, so the
  // test must stop if the field is not there.
  ASSERT_TRUE(fields.Find("Inn"));
  fields.Edit();
  // The text holds both parts; the message below quotes ^\d{10}$ alone, which shows that Perform
  // drops the character part before matching.
  fields.SetRegExp("Символы[[0..9]]^\\d{10}$");
  fields.Post();

  Ptr<TStaticSet> data = Make<TStaticSet>();
  TLayerFieldAttrs attrs;
  attrs.FieldType = 3;
  attrs.FieldRole = 2;
  attrs.FieldName = "Inn";
  TField* inn = CreateLayerField(*data, attrs);
  attrs.FieldName = "Free";
  TField* free = CreateLayerField(*data, attrs);
  data->Open();
  // The record is never posted: the values are validated while they are still being edited.
  data->Append();
  inn->SetAsString("12345");
  free->SetAsString("что угодно");

  Ptr<TValidateFieldByRegExp> v = Make<TValidateFieldByRegExp>();
  // Passes the layer and the field the way Perform expects them. The expression comes from the
  // description's row for that field, so Free, which has none, accepts any text.
  auto run = [&](TField* f) {
    Ptr<IParamValues> p = NewParams();
    p->SetAsInterface("Слой", static_cast<ILayerDescription*>(d.get()));
    p->SetAsInterface("Поле", MakeFieldRef(f).get());
    v->Perform(p.get());
  };
  try {
    run(inn);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "TValidateFieldByRegExp.Perform: Введенные данные не соответствуют регулярному выражению ^\\d{10}$\r\n"
              "Значение: 12345");
  }
  EXPECT_NO_THROW(run(free));
  inn->SetAsString("1234567890");
  EXPECT_NO_THROW(run(inn));
}

TEST(AppliedTypesBuild, FieldOfTypeTwentyOneTakesTheVariant) {
  auto d = desctest::MakeDescription(1, "LayerData");
  desctest::TFieldSpec spec;
  spec.Name = "A";
  spec.Type = 21;
  desctest::AddField(*d, spec);
  spec.Name = "B";
  // The spec is reused, so B is of type 21 as well and differs from A by its name and its mask.
  spec.Mask = "99.99";
  desctest::AddField(*d, spec);
  Ptr<TLayerAppliedTypeDetail> detail = Make<TLayerAppliedTypeDetail>();
  detail->DataSet().Open();
  detail->DataSet().AppendRecord({Variant(1), Variant("999"), Variant("x"), Variant(10), Variant(""), Variant(3),
                                  Variant(""), Variant(""), Variant(1), Variant("")});
  auto& fields = d->Fields();
  Ptr<ILayerFieldsDescription> out;
  ASSERT_TRUE(fields.Find("A"));
  // Works on the current row of the fields and returns a separate one-record description. The
  // variant gives type 3 and size 10; its mask is taken because A has none.
  detail->BuildLayersFieldDescriptionFromType(&fields, out);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetRecordCount(), 1);
  EXPECT_EQ(out->GetFieldType(), 3);
  EXPECT_EQ(out->GetMask(), "999");
  EXPECT_EQ(out->GetFieldSize(), 10);
  EXPECT_EQ(fields.GetFieldType(), 21);  // the source stays as it was

  ASSERT_TRUE(fields.Find("B"));
  detail->BuildLayersFieldDescriptionFromType(&fields, out);
  EXPECT_EQ(out->GetFieldName(), "B");
  EXPECT_EQ(out->GetMask(), "99.99");  // its own mask stays
}

// ---- context choice over rows in memory -----------------------------------------

Ptr<TLayerAppliedTypeDetail> DetailWithRows(const std::vector<std::pair<int, std::string>>& rows) {
  // Mask and size follow from the ID, 7 giving "m7" and 70, so a chosen row can be recognised by
  // more than its number.
  Ptr<TLayerAppliedTypeDetail> d = Make<TLayerAppliedTypeDetail>();
  d->DataSet().Open();
  for (const auto& [id, context] : rows)
    d->DataSet().AppendRecord({Variant(id), Variant("m" + std::to_string(id)), Variant("a"), Variant(id * 10),
                               Variant(""), Variant(3), Variant(""), Variant(context), Variant(1), Variant("")});
  return d;
}

TEST(AppliedTypesContext, ExactContextWinsElseLastDefault) {
  auto d = DetailWithRows({{9, ""}, {7, "Финансист"}, {5, ""}});
  // Order goes by ID, not by insertion: 9 is appended first yet serves as the last default, and 5
  // as the first. The comparison is case-sensitive, so "финансист" falls back to 9.
  const std::pair<const char*, int> cases[] = {{"Финансист", 7}, {"Бухгалтер", 9}, {"финансист", 9}, {"", 5}};  // "" matches the first default exactly
  for (const auto& [context, id] : cases) {
    Ptr<ILayerAppliedTypeDetail> out;
    d->GetApplyedTypeWithContext(context, out);
    ASSERT_TRUE(out) << context;
    EXPECT_EQ(out->GetId(), id) << context;
    EXPECT_EQ(out->GetRecordCount(), 1);
    EXPECT_EQ(out->GetMask(), "m" + std::to_string(id));
  }
  auto noDefault = DetailWithRows({{3, "Финансист"}});
  Ptr<ILayerAppliedTypeDetail> out;
  // With neither a match nor a default the result stays null and nothing is thrown, so a caller
  // has to test it.
  noDefault->GetApplyedTypeWithContext("Бухгалтер", out);
  EXPECT_FALSE(out);
}

TEST(AppliedTypesContext, EmptyRangeAndMissingConnection) {
  auto d = DetailWithRows({{1, ""}});
  d->DataSet().SetIndexFieldNames("ID");
  try {
    // No row belongs to type 42, so the constructor throws. The source must come out without a
    // range even then, or its later readers would see a narrowed set.
    TLayerAppliedTypeDetail copy(*d, 42);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не удалось определить прикладной тип");
  }
  EXPECT_FALSE(d->DataSet().HasRange());

  try {
    // No query manager was set, so both Open calls must stop with their own message.
    Make<TLayerAppliedType>()->Open(-1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TLayerAppliedType.Open: объект не соединенен с базой данных");
  }
  try {
    Make<TLayerAppliedTypeDetail>()->Open(-1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TLayerFieldType.Open: объект не соединенен с базой данных");
  }
}

// ---- reading from the database -------------------------------------------------------

class AppliedTypesDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    // The base set-up has to run first, as the inserts need its database. Type 1 gets details 5, 7
    // and 9, type 2 gets 11. Contexts are null in 5 and empty in 9, and both serve as defaults.
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    qm->ProcessQuery(false, "insert into LayerFieldTypes (ID, Alias) values (1, 'ИНН')");
    qm->ProcessQuery(false, "insert into LayerFieldTypes (ID, Alias) values (2, 'Код')");
    const char* details[] = {
        "insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, RegExp, MasterFieldType, "
        "Context, ErrorMessage) values (5, 1, 'ИНН', '999999999999', 12, 'Символы[[0..9]]', 3, null, 'ИНН: цифры')",
        "insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, MasterFieldType, Context) "
        "values (7, 1, 'ИНН фин', '9999999999', 10, 3, 'Финансист')",
        "insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, MasterFieldType, Context) "
        "values (9, 1, 'ИНН 2', '99', 2, 1, '')",
        "insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, MasterFieldType) values (11, 2, 'Код', 6)",
    };
    for (const char* sql : details) qm->ProcessQuery(false, sql);
  }
  // The cache is global; left in place, the reduced one from the last test would shape the column
  // lists of later reads.
  void TearDown() override { SetMetadataCache(nullptr); }
};

TEST_F(AppliedTypesDb, OpenAllAndCopyOneType) {
  Ptr<TLayerAppliedType> all = Make<TLayerAppliedType>();
  all->DataSet().SetQueryManager(NewManager());
  // -1 reads every type together with its details, here 2 and 4 records. The query manager is
  // given to the main set alone.
  all->Open(-1);
  EXPECT_EQ(all->GetRecordCount(), 2);
  auto detail = all->GetAppliedTypeDetail();
  EXPECT_EQ(detail->GetRecordCount(), 4);
  EXPECT_FALSE(detail->Data()->QueryManager());  // taken away after the read

  // Choosing a context re-indexes the detail; copies by type still work.
  Ptr<ILayerAppliedTypeDetail> chosen;
  all->GetAppliedTypeWithContext("Финансист", chosen);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->GetId(), 7);

  // The copy holds type 1 only, so 3 of the 4 details come along. The raw pointer is used for the
  // calls, while keep owns the object and must outlive them.
  TLayerAppliedType* one = new TLayerAppliedType(*all, 1);
  Ptr<ILayerAppliedType> keep(one);
  EXPECT_EQ(one->GetAlias(), "ИНН");
  EXPECT_EQ(one->GetAppliedTypeDetail()->GetRecordCount(), 3);
  one->GetAppliedTypeWithContext("Бухгалтер", chosen);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->GetId(), 9);
  one->GetAppliedTypeWithContext("", chosen);  // an exact match of the first default
  EXPECT_EQ(chosen->GetId(), 5);

  try {
    // Type 3 does not exist; as with the detail copy, the error must leave no range on the source.
    TLayerAppliedType missing(*all, 3);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не удалось определить прикладной тип");
  }
  EXPECT_FALSE(all->DataSet().HasRange());
}

TEST_F(AppliedTypesDb, OpenOneTypeAndReadVariantColumns) {
  Ptr<TLayerAppliedType> t = Make<TLayerAppliedType>();
  t->DataSet().SetQueryManager(NewManager());
  t->Open(2);
  EXPECT_EQ(t->GetRecordCount(), 1);
  EXPECT_EQ(t->GetAlias(), "Код");

  Ptr<TLayerAppliedTypeDetail> d = Make<TLayerAppliedTypeDetail>();
  d->DataSet().SetQueryManager(NewManager());
  // The argument is the ID of the type, not of a detail row, hence three records. The getters read
  // the current row, so Locate has to come before them.
  d->Open(1);
  ASSERT_EQ(d->GetRecordCount(), 3);
  ASSERT_TRUE(d->Locate("ID", Variant(5)));
  EXPECT_EQ(d->GetMask(), "999999999999");
  EXPECT_EQ(d->GetFieldSize(), 12);
  EXPECT_EQ(d->GetRegExp(), "Символы[[0..9]]");
  EXPECT_EQ(d->GetMasterFieldType(), 3);
  EXPECT_EQ(d->GetParentId(), 1);
  EXPECT_EQ(d->GetErrorMessage(), "ИНН: цифры");
  EXPECT_EQ(d->GetContext(), "");
}

TEST_F(AppliedTypesDb, ColumnsMissingInOlderDatabasesAreNull) {
  // The cache answers for LAYERFIELDTYPESDETAIL as if it had the old shape.
  Ptr<TMetadataCache> cache = Make<TMetadataCache>();
  cache->Data().AppendRecord({Variant("LAYERFIELDTYPESDETAIL"), Variant("ID"), Variant::Null()});
  cache->Data().AppendRecord({Variant("LAYERFIELDTYPESDETAIL"), Variant("MASK"), Variant::Null()});
  cache->Data().AppendRecord({Variant("LAYERFIELDTYPESDETAIL"), Variant("RECORDINDEX"), Variant::Null()});
  // Must be installed before Open, which consults the cache to decide which columns to read.
  SetMetadataCache(cache);
  Ptr<TLayerAppliedTypeDetail> d = Make<TLayerAppliedTypeDetail>();
  d->DataSet().SetQueryManager(NewManager());
  d->Open(1);
  ASSERT_EQ(d->GetRecordCount(), 3);
  ASSERT_TRUE(d->Locate("ID", Variant(5)));
  EXPECT_EQ(d->GetMask(), "999999999999");
  // The stored row 5 does have an expression and a type; they read as null because the cache does
  // not list their columns, while the listed mask still arrives.
  EXPECT_TRUE(d->FieldByName("RegExp")->IsNull());
  EXPECT_TRUE(d->FieldByName("MasterFieldType")->IsNull());
}

}  // namespace
}  // namespace vt
