/*
 * Exercises the set of field rows in a layer description, a cursor whose getters and setters act
 * on the current record. Apart from the mask test, the tests fill a new description through
 * AddField and reach the set through Fields(). Find moves the cursor, setters change that row and
 * Post stores it, so a check made before Find would read whatever row happens to be current.
 * Entities are the other way in: they stay tied to one record until a post releases them. Later
 * tests cover lists, clones and level fields derived from the rows.
 */
#include <gtest/gtest.h>

#include "DescriptionTestHelpers.h"
#include "platform/core/Collections.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::FieldNames;
using desctest::MakeDescription;

Ptr<ILayerFieldDescription> EntityAt(const Ptr<IList>& list, int i) {
  return list->Get(i).AsItf<ILayerFieldDescription>();
}

// A lower-case n opens a shorthand in which a number becomes that many zeros and other characters
// stay, so n3.2 gives 000.00. Masks without it, or with a capital N, come back unchanged.
TEST(LayerFieldsDescription, PrepareMask) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"n3.2", "000.00"},
               {"n12", "000000000000"},
               {"n", ""},
               {"n2-1", "00-0"},
               {"999.99", "999.99"},
               {"N3.2", "N3.2"}};
  for (const auto& c : cases) EXPECT_EQ(PrepareMask(c.in), c.out) << c.in;
}

// An id of 0 asks for a generated one. D gets -4 and not -3 because the number follows the
// record's place in the set, and C uses up the third place with its own id.
TEST(LayerFieldsDescription, NewRecordsGetDescendingNegativeIds) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {0, "A"});
  AddField(*d, {0, "B"});
  AddField(*d, {77, "C"});
  AddField(*d, {0, "D"});
  auto& f = d->Fields();
  std::vector<int> ids;
  for (const char* n : {"A", "B", "C", "D"}) {
    ASSERT_TRUE(f.Find(n));
    ids.push_back(f.GetId());
  }
  EXPECT_EQ(ids, (std::vector<int>{-1, -2, 77, -4}));
}

TEST(LayerFieldsDescription, FindAndFindByName) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "Сумма", 4, 2});
  AddField(*d, {2, "Код", 3, 1});
  auto& f = d->Fields();
  EXPECT_TRUE(f.Find("сумма"));
  EXPECT_EQ(f.GetId(), 1);
  EXPECT_TRUE(f.FieldExists("СУММА"));
  EXPECT_FALSE(f.Find("Нет"));
  EXPECT_FALSE(f.FieldExists("Нет"));
  auto same = f.FindByName("Код");
  // FindByName returns the same set moved to the row, so the result shares its cursor with f.
  // Unlike Find, it throws when the name is missing.
  EXPECT_EQ(same.get(), static_cast<ILayerFieldsDescription*>(&f));
  EXPECT_EQ(f.GetId(), 2);
  try {
    f.FindByName("Нет");
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TLayerFieldsDescription.FindByName: описание поля с именем Нет не найдено");
  }
}

TEST(LayerFieldsDescription, RenamedFieldIsFoundByItsNewNameOnly) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "Старое"});
  auto& f = d->Fields();
  // Still down after the field was added, so the flag tells a rename from an append.
  EXPECT_FALSE(f.GetFieldNamesChanged());
  ASSERT_TRUE(f.Find("Старое"));
  f.Edit();
  f.SetFieldName("Новое");
  f.Post();
  EXPECT_TRUE(f.GetFieldNamesChanged());
  EXPECT_FALSE(f.Find("Старое"));
  EXPECT_FALSE(f.FieldExists("Старое"));
  EXPECT_TRUE(f.Find("новое"));
  EXPECT_TRUE(f.FieldExists("Новое"));
}

TEST(LayerFieldsDescription, FormulaIsSplitAfter512Characters) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "Ф"});
  auto& f = d->Fields();
  std::string text;
  // One-byte and two-byte letters alternate, so 1000 characters take 1500 bytes. A cut after 512
  // bytes would fall inside a letter; the split has to count characters, 512 + 488.
  for (int i = 0; i < 1000; ++i) text += (i % 2) ? "ы" : "a";
  ASSERT_TRUE(f.Find("Ф"));
  f.SetFormula(text);
  f.Post();
  EXPECT_EQ(Utf8Length(f.FieldByName("Formula1")->AsString()), 512u);
  EXPECT_EQ(Utf8Length(f.FieldByName("Formula2")->AsString()), 488u);
  EXPECT_EQ(f.GetFormula(), text);
  // A short formula must also empty the second column, or the getter would append the old tail to
  // it.
  f.SetFormula("x");
  f.Post();
  EXPECT_TRUE(f.FieldByName("Formula2")->IsNull());
  EXPECT_EQ(f.GetFormula(), "x");
}

TEST(LayerFieldsDescription, LongFormulaWidensTheSecondColumn) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "Ф"});
  AddField(*d, {2, "Другое"});
  auto& f = d->Fields();
  const std::string text(2000, 'z');
  ASSERT_TRUE(f.Find("Ф"));
  f.SetFormula(text);
  f.Post();
  // The first column takes 512 characters, leaving 1488 for the second, which is widened to 1588:
  // the tail plus 100 spare.
  EXPECT_EQ(f.FieldByName("Formula2")->Size(), 2000 - 412);
  ASSERT_TRUE(f.Find("Ф"));
  EXPECT_EQ(f.GetFormula(), text);
  EXPECT_EQ(f.GetRecordCount(), 2);
  EXPECT_TRUE(f.Find("Другое"));
}

// Code 1 is read-only in both senses, 2 only by hand, 3 in neither. Code 0 leaves it to the role:
// role 4 then counts as read-only by hand, role 2 does not.
TEST(LayerFieldsDescription, ReadOnlyCodes) {
  struct Case {
    int role, code;
    bool readOnly, manual;
  } cases[] = {{2, 0, false, false}, {2, 1, true, true},  {2, 2, false, true},
               {2, 3, false, false}, {4, 0, false, true}, {4, 3, false, false}};
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "F"});
  auto& f = d->Fields();
  auto setCode = [&f](int code) {
    // SetFieldRole may already have put the record into edit. Writing the raw column needs that
    // state, while the set's own setters enter it themselves.
    if (f.GetData()->State() == TDataSetState::dsBrowse) f.Edit();
    f.FieldByName("ReadOnly")->SetAsInteger(code);
  };
  ASSERT_TRUE(f.Find("F"));
  for (const auto& c : cases) {
    f.SetFieldRole(c.role);
    setCode(c.code);
    f.Post();
    EXPECT_EQ(f.GetReadOnly(), c.readOnly) << c.role << "/" << c.code;
    EXPECT_EQ(f.GetReadOnlyManual(), c.manual) << c.role << "/" << c.code;
    auto e = f.GetCurrentFieldDescription();
    EXPECT_EQ(e->GetReadOnly(), c.readOnly);
    EXPECT_EQ(e->GetReadOnlyManual(), c.manual);
  }
  // SetReadOnly(false) keeps a field read-only by hand.
  setCode(2);
  f.SetReadOnly(false);
  f.Post();
  EXPECT_EQ(f.FieldByName("ReadOnly")->AsInteger(), 2);
  EXPECT_TRUE(f.GetReadOnlyManual());
  // SetReadOnlyManual(false) on a role-4 field writes 3.
  f.SetFieldRole(4);
  setCode(0);
  // Code 0 would still read as read-only by hand under role 4, so switching it off needs the
  // explicit 3.
  f.SetReadOnlyManual(false);
  f.Post();
  EXPECT_EQ(f.FieldByName("ReadOnly")->AsInteger(), 3);
  EXPECT_FALSE(f.GetReadOnlyManual());
  // SetReadOnlyManual(true) leaves code 1 alone, writes 2 otherwise.
  f.SetReadOnlyManual(true);
  f.Post();
  EXPECT_EQ(f.FieldByName("ReadOnly")->AsInteger(), 2);
  setCode(1);
  // The false call must leave code 1 alone too: had it written another code, the true call after
  // it would end in 2.
  f.SetReadOnlyManual(false);
  f.SetReadOnlyManual(true);
  f.Post();
  EXPECT_EQ(f.FieldByName("ReadOnly")->AsInteger(), 1);
}

TEST(LayerFieldsDescription, ValuesAndCodes) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "F"});
  auto& f = d->Fields();
  ASSERT_TRUE(f.Find("F"));
  f.SetHidden(true);
  f.Post();
  EXPECT_TRUE(f.GetHidden());
  EXPECT_FALSE(f.GetHiddenColumn());
  f.SetHiddenColumn(false);  // does nothing
  f.Post();
  EXPECT_TRUE(f.GetHidden());
  // Hidden and hidden column exclude each other, so setting this one clears the other.
  f.SetHiddenColumn(true);
  f.Post();
  EXPECT_FALSE(f.GetHidden());
  EXPECT_TRUE(f.GetHiddenColumn());
  for (auto [raw, translated] : std::vector<std::pair<std::string, std::string>>{
           {"FacialAccCls", "FacialAcc_Cls"}, {"FinTypeCls", "FinType"}, {"MeansTypeCls", "MeansType"},
           {"FactCls", "Fact"}, {"FinSourceCls", "NotifyTypes"}, {"SubKESR", "KESRSubCode"}, {"КБК", "КБК"}}) {
    // GetClsName translates the stored name and GetSubTypeName returns it raw; a name without a
    // translation, such as КБК, is the same in both.
    f.SetClsName(raw);
    f.Post();
    EXPECT_EQ(f.GetClsName(), translated);
    EXPECT_EQ(f.GetSubTypeName(), raw);
  }
  f.SetDBName("S1,S2");
  f.SetFieldType(17);
  f.Post();
  EXPECT_TRUE(f.IsLongField());
  EXPECT_TRUE(f.IsBlobField());
  f.SetFieldFlags(lffAppliedTypeTexts | lffNotInQueries);
  f.Post();
  EXPECT_EQ(f.GetFieldFlags(), 3);
}

TEST(LayerFieldsDescription, EntitiesWorkOnTheirRecordWhateverTheCursor) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "A", 3, 2});
  AddField(*d, {2, "B", 3, 2});
  auto& f = d->Fields();
  ASSERT_TRUE(f.Find("A"));
  auto a = f.GetCurrentFieldDescription();
  EXPECT_EQ(a.get(), f.GetCurrentFieldDescription().get());  // one entity per record
  ASSERT_TRUE(f.Find("B"));
  EXPECT_EQ(a->GetFieldName(), "A");
  // Writes go to A's row while the cursor stays on B, and they are visible there without a Post by
  // the caller.
  a->SetDisplayLabel("Подпись А");
  a->SetNaturalKey(5);
  EXPECT_EQ(f.GetFieldName(), "B");
  ASSERT_TRUE(f.Find("A"));
  EXPECT_EQ(f.GetDisplayLabel(), "Подпись А");
  EXPECT_EQ(f.GetNaturalKey(), 5);
  EXPECT_EQ(a->Get_AttributeValue("DisplayLabel").AsString(), "Подпись А");
  EXPECT_TRUE(a->HasAttribute("FieldFlags"));
  EXPECT_FALSE(a->HasAttribute("Нет"));
  // A post releases the record's entity: the next request makes a new one.
  f.Edit();
  f.SetWidth(10);
  f.Post();
  EXPECT_TRUE(a->Finalized());
  EXPECT_NE(a.get(), f.GetCurrentFieldDescription().get());
  a->GetFieldName();  // a released entity answers nothing, safely
}

TEST(LayerFieldsDescription, EntityAndLinkedLists) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {10, "Ссылка", 13, 2, 0, 10});
  // The trailing 10 is the id of Ссылка and links this row and the next one to it.
  AddField(*d, {11, "Код", 3, 1, 0, 20, 10});
  AddField(*d, {12, "Имя", 3, 4, 0, 30, 10});
  AddField(*d, {13, "Другое", 3, 2, 0, 40});
  auto& f = d->Fields();
  auto linked = f.GetLinkedFieldList("ссылка");
  ASSERT_EQ(linked->Count(), 2);
  EXPECT_EQ(EntityAt(linked, 0)->GetFieldName(), "Код");
  EXPECT_EQ(EntityAt(linked, 1)->GetFieldName(), "Имя");
  EXPECT_EQ(f.GetLinkedFieldList("Нет")->Count(), 0);
  auto all = f.GetEntityList("");
  EXPECT_EQ(all->Count(), 4);
  auto roles = f.GetEntityList("FieldRole = 2");
  ASSERT_EQ(roles->Count(), 2);
  EXPECT_FALSE(f.GetData()->Filtered());
  ASSERT_TRUE(f.Find("Имя"));
  ASSERT_TRUE(f.FindLinkedField());
  EXPECT_EQ(f.GetFieldName(), "Ссылка");
  // The cursor now stands on Ссылка, which has no link of its own, so there is nowhere to go.
  EXPECT_FALSE(f.FindLinkedField());
}

TEST(LayerFieldsDescription, CloneFilterCopiesTheRowsItShows) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "A", 3, 1, 0, 10});
  AddField(*d, {2, "B", 3, 2, 0, 20});
  AddField(*d, {3, "C", 3, 2, 0, 30});
  auto& f = d->Fields();
  f.GetData()->SetIndexFieldNames("FieldPosition");
  // The clone takes over the sort order as well as the two matching rows, and the source keeps its
  // three.
  auto copy = f.CloneFilter("FieldRole = 2");
  EXPECT_EQ(copy->GetRecordCount(), 2);
  EXPECT_TRUE(copy->Find("C"));
  EXPECT_FALSE(copy->Find("A"));
  EXPECT_EQ(copy->GetData()->IndexFieldNames(), "FieldPosition");
  EXPECT_EQ(f.GetRecordCount(), 3);
  auto whole = f.CloneDescription();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->GetRecordCount(), 3);
  ASSERT_TRUE(whole->Find("A"));
  whole->SetFieldName("Z");
  whole->Post();
  EXPECT_TRUE(f.Find("A"));
  EXPECT_FALSE(f.Find("Z"));
}

TEST(LayerFieldsDescription, ClsLevelFields) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {1, "Код", 6, 1, 0, 10, 0, 0, "999.99.999.9"});
  AddField(*d, {2, "Стр", 3, 1, 0, 20, 0, 0, "99.99"});
  AddField(*d, {3, "Без", 1, 1, 0, 30});
  AddField(*d, {4, "Сумма", 4, 2, 0, 40, 0, 0, "9.9"});
  d->AddClsLevelFields();
  auto& f = d->Fields();
  // A mask of n groups yields n - 1 level fields: three for Код, one for Стр. Без has no mask, and
  // Сумма, with role 2, gets none in spite of its mask.
  EXPECT_EQ(f.GetRecordCount(), 4 + 3 + 1);
  struct Case {
    const char* name;
    const char* formula;
  } cases[] = {{"Код.Уровень01", "\"Код div 1000000 * 1000000\""},
               {"Код.Уровень02", "\"Код div 10000 * 10000\""},
               {"Код.Уровень03", "\"Код div 10 * 10\""},
               {"Стр.Уровень01", "\"Стр div 2 + '00'\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(f.Find(c.name));
    EXPECT_EQ(f.GetFormula(), c.formula);
    EXPECT_EQ(f.GetFieldRole(), 3);
    EXPECT_TRUE(f.GetHidden());
    EXPECT_EQ(f.GetHandlerName(), "");
    EXPECT_EQ(f.GetLinkedField(), 0);
  }
  EXPECT_FALSE(f.Find("Сумма.Уровень01"));
  EXPECT_FALSE(f.GetData()->Filtered());
}

}  // namespace
}  // namespace vt
