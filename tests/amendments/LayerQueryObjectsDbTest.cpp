// Layer modify queries run by the update run of query objects against the
// demo layer "Демо.Расходы" opened through the layers manager of an embedded
// demo database: the rows found by keys are edited, deleted or appended in
// the layer's dataset; nothing is written to the database.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "lib/amendments/LayerQueryObjects.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kLayerQueryTarget = "Демо.Расходы";

std::string ErrorOfLayerQuery(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// The work of a layer's save in place of its own records (the handler of
// "СохранениеИзменений").
class TLayerQuerySaveWork : public TBaseObject, public virtual IController {
 public:
  explicit TLayerQuerySaveWork(std::function<void()> work) : work_(std::move(work)) {}
  void Perform(IParamValues*) override { work_(); }

 private:
  std::function<void()> work_;
};

class LayerQueryObjectsDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("layer-query-objects"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] { RegisterConditionConstructor(); });
    // The record being saved: a row of another dataset whose fields the
    // query parameters read.
    source_ = Make<TStaticSet>();
    source_->AddFieldDef("Р", TFieldType::ftInteger);
    source_->AddFieldDef("С", TFieldType::ftInteger);
    source_->AddFieldDef("В", TFieldType::ftFloat);
    source_->Open();
  }
  void TearDown() override {
    source_ = nullptr;
    TDemoManagerCase::TearDown();
  }
  // One record of the source (Null for an empty value); its buffer.
  TQueryRecordBuffer Record(const Variant& section, const Variant& article, const Variant& value) {
    source_->AppendRecord({section, article, value});
    return source_->CurrentBuffer();
  }
  Ptr<IInterface> Param(const char* field) {
    return Ptr<IInterface>(static_cast<IQueryParam*>(Make<TSectorQueryParam>(*source_, field).get()));
  }
  // A query on the target: keys Раздел(, Статья) and the value into Сумма.
  Ptr<TLayerModifyQuery> NewQuery(bool withArticle, int expected = -1) {
    auto q = Make<TLayerModifyQuery>(kLayerQueryTarget);
    q->KeyValues()->Put("Раздел", Param("Р"));
    if (withArticle) q->KeyValues()->Put("Статья", Param("С"));
    q->FieldValues()->Put("Сумма", Param("В"));
    q->Set_RowsExpected(expected);
    q->Set_UpdateFailAction(ufaFail);
    q->Set_Processor(Make<TCalcLayerToSourceQueryProcessor>());
    return q;
  }
  // The update run of a save over one query and one record.
  static bool Run(TLayerModifyQuery& q, TQueryRecordBuffer record) {
    auto list = Make<TArrayList>();
    list->Add(Variant(Ptr<IUpdateQuery>(&q)));
    return ProcessUpdates(list.get(), record, record);
  }
  static Ptr<ILayer> TargetOf(TLayerModifyQuery& q) {
    return q.Get_ProcessorData()->Get_Value(kLayerQueryLayerEntry).AsItf<ILayer>();
  }
  // The target's rows "section.article" -> sum ("-" for a null sum, "null"
  // for a null article), in the view as it stands.
  static std::multimap<std::string, std::string> Rows(ILayer& layer) {
    std::multimap<std::string, std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      TField* a = d.FieldByName("Статья");
      TField* s = d.FieldByName("Сумма");
      out.emplace(d.FieldByName("Раздел")->AsString() + "." + (a->IsNull() ? "null" : a->AsString()),
                  s->IsNull() ? "-" : s->AsString());
    }
    return out;
  }

  Ptr<TStaticSet> source_;
  static inline std::string template_;
};

TEST_F(LayerQueryObjectsDbTest, RecordsEditAppendAndDeleteRowsFoundByKeys) {
  auto q = NewQuery(true, 1);
  // Edit of the row of the keys; the text of the value is converted by the
  // target field.
  EXPECT_TRUE(Run(*q, Record(1, 2, 777.25)));
  Ptr<ILayer> layer = TargetOf(*q);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetAlias(), kLayerQueryTarget);
  EXPECT_EQ(layer->GetData()->IndexFieldNames(), "Раздел;Статья");
  auto rows = Rows(*layer);
  ASSERT_EQ(rows.count("1.2"), 1u);
  EXPECT_EQ(rows.find("1.2")->second, "777.25");
  const auto before = rows;
  Ptr<IList> keys = q->Get_ProcessorData()->Get_Value(kLayerQueryKeysEntry).AsItf<IList>();
  Ptr<IList> fields = q->Get_ProcessorData()->Get_Value(kLayerQueryFieldsEntry).AsItf<IList>();
  ASSERT_TRUE(keys && fields);
  EXPECT_EQ(keys->Count(), 2);
  EXPECT_EQ(fields->Count(), 1);

  // A second record reuses the layer and the lists kept at the first; keys
  // no row has: one row appended with the keys and the value.
  EXPECT_TRUE(Run(*q, Record(7, 3, 5)));
  EXPECT_EQ(TargetOf(*q), layer);
  EXPECT_EQ(q->Get_ProcessorData()->Get_Value(kLayerQueryKeysEntry).AsItf<IList>(), keys);
  EXPECT_EQ(q->Get_ProcessorData()->Get_Value(kLayerQueryFieldsEntry).AsItf<IList>(), fields);
  rows = Rows(*layer);
  EXPECT_EQ(rows.size(), before.size() + 1);
  ASSERT_EQ(rows.count("7.3"), 1u);
  EXPECT_EQ(rows.find("7.3")->second, "5");
  EXPECT_FALSE(layer->GetData()->HasRange());

  // Every value empty (delete-when-empty on): the row of the keys goes; no
  // row for keys nobody has, nothing appended.
  EXPECT_TRUE(Run(*q, Record(7, 3, Variant::Null())));
  EXPECT_TRUE(Run(*q, Record(8, 8, Variant::Null())));
  EXPECT_EQ(Rows(*layer), before);

  // Delete-when-empty off: the empty value clears the field instead.
  Query<TCalcLayerToSourceQueryProcessor>(q->Get_Processor())->DeleteWhenEmpty = false;
  EXPECT_TRUE(Run(*q, Record(1, 2, Variant::Null())));
  rows = Rows(*layer);
  ASSERT_EQ(rows.count("1.2"), 1u);
  EXPECT_EQ(rows.find("1.2")->second, "-");
  EXPECT_EQ(rows.size(), before.size());
}

TEST_F(LayerQueryObjectsDbTest, EmptyKeyIsNullAndExpectedCountsAreChecked) {
  // An empty key text restricts to null: the first record appends a row
  // whose key Сумма2 is null, the second finds that row and edits it.
  auto q = Make<TLayerModifyQuery>(kLayerQueryTarget);
  q->KeyValues()->Put("Раздел", Param("Р"));
  q->KeyValues()->Put("Сумма2", Param("С"));
  q->FieldValues()->Put("Сумма", Param("В"));
  q->FieldValues()->Put("Статья", Make<TConstantQueryValue>("9"));
  q->Set_RowsExpected(1);
  q->Set_Processor(Make<TCalcLayerToSourceQueryProcessor>());
  EXPECT_TRUE(Run(*q, Record(5, Variant::Null(), 10)));
  Ptr<ILayer> layer = TargetOf(*q);
  const std::size_t count = Rows(*layer).size();
  EXPECT_TRUE(Run(*q, Record(5, Variant::Null(), 20)));
  auto rows = Rows(*layer);
  EXPECT_EQ(rows.size(), count);
  ASSERT_EQ(rows.count("5.9"), 1u);
  EXPECT_EQ(rows.find("5.9")->second, "20");
  layer->GetData()->First();
  ASSERT_TRUE(layer->GetData()->Locate("Раздел", Variant(5)));
  EXPECT_TRUE(layer->GetData()->FieldByName("Сумма2")->IsNull());

  // Expected one row, two rows of the section: both edited, the query fails
  // (the run answers false under the fail action "fail").
  auto bySection = NewQuery(false, 1);
  auto processor = Query<TCalcLayerToSourceQueryProcessor>(bySection->Get_Processor());
  EXPECT_FALSE(processor->ProcessQuery(bySection.get(), Record(1, Variant::Null(), 3), -1));
  rows = Rows(*TargetOf(*bySection));
  ASSERT_EQ(rows.count("1.1"), 1u);
  ASSERT_EQ(rows.count("1.2"), 1u);
  EXPECT_EQ(rows.find("1.1")->second, "3");
  EXPECT_EQ(rows.find("1.2")->second, "3");
  EXPECT_FALSE(Run(*bySection, Record(1, Variant::Null(), 4)));
  // Expected two: met.
  bySection->Set_RowsExpected(2);
  EXPECT_TRUE(Run(*bySection, Record(1, Variant::Null(), 4)));
  // Expected other than one and no row: the row is appended, the query fails.
  auto again = NewQuery(false, 2);
  again->FieldValues()->Put("Статья", Make<TConstantQueryValue>("8"));
  EXPECT_FALSE(Run(*again, Record(6, Variant::Null(), 4)));
  EXPECT_EQ(Rows(*TargetOf(*again)).count("6.8"), 1u);
}

TEST_F(LayerQueryObjectsDbTest, WithoutKeysTheWholeLayerIsTheTarget) {
  auto q = Make<TLayerModifyQuery>(kLayerQueryTarget);
  q->FieldValues()->Put("Сумма", Param("В"));
  q->FieldValues()->Put("Сумма1", Make<TConstantQueryValue>("42"));
  q->Set_Processor(Make<TCalcLayerToSourceQueryProcessor>());
  EXPECT_TRUE(Run(*q, Record(Variant::Null(), Variant::Null(), 9)));
  TStaticSet& data = *TargetOf(*q)->GetData();
  ASSERT_GT(data.RecordCount(), 1);
  for (data.First(); !data.Eof(); data.Next()) {
    EXPECT_EQ(data.FieldByName("Сумма")->AsString(), "9");
    EXPECT_EQ(data.FieldByName("Сумма1")->AsString(), "42");
  }

  // A layer given by the creator of the query is taken as it is; empty, it
  // gets one row with only the written values.
  Ptr<ILayer> empty = Layer(kLayerQueryTarget);
  empty->OpenEmpty();
  auto given = Make<TLayerModifyQuery>(kLayerQueryTarget);
  given->FieldValues()->Put("Раздел", Make<TConstantQueryValue>("4"));
  given->FieldValues()->Put("Статья", Make<TConstantQueryValue>("4"));
  given->FieldValues()->Put("Сумма", Param("В"));
  given->Set_Processor(Make<TCalcLayerToSourceQueryProcessor>());
  given->Set_ProcessorData(NewParams({{kLayerQueryLayerEntry, Variant(Ptr<IInterface>(empty))}}));
  EXPECT_TRUE(Run(*given, Record(Variant::Null(), Variant::Null(), 11)));
  ASSERT_EQ(empty->GetData()->RecordCount(), 1);
  EXPECT_EQ(Rows(*empty), (std::multimap<std::string, std::string>{{"4.4", "11"}}));
}

TEST_F(LayerQueryObjectsDbTest, OnlyLayerModifyQueriesAndKnownFieldsAreProcessed) {
  auto processor = Make<TCalcLayerToSourceQueryProcessor>();
  auto plain = Make<TModifyRecordQuery>(kLayerQueryTarget);
  const TQueryRecordBuffer record = Record(1, 1, 1);
  EXPECT_EQ(ErrorOfLayerQuery([&] { processor->ProcessQuery(plain.get(), record, record); }),
            "TCalcLayerToSourceQueryProcessor.ProcessQuery: Query not support ILayerModifyQuery");
  EXPECT_TRUE(processor->DeleteWhenEmpty);

  // A field the target lacks fails with the dataset's error, naming it.
  auto q = NewQuery(true);
  q->FieldValues()->Put("НетТакогоПоля", Param("В"));
  EXPECT_NE(ErrorOfLayerQuery([&] { Run(*q, record); }).find("НетТакогоПоля"), std::string::npos);
}

TEST_F(LayerQueryObjectsDbTest, AFailedSaveGivesTheTargetRowsBackAsTheyWere) {
  // The target's rows in key order as "section.article=sum/update status".
  auto held = [](ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString() + "=" +
                    d.FieldByName("Сумма")->AsString() + "/" + std::to_string(d.UpdateStatus()));
    return out;
  };
  for (const bool fails : {true, false}) {
    // The target with pending edits of its own: the row 1.2 changed, 9.9 new.
    Ptr<ILayer> target = Layer(kLayerQueryTarget);
    target->Open(nullptr, true);
    TStaticSet& d = *target->GetData();
    d.SetIndexFieldNames("Раздел;Статья");
    ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(2)}));
    d.Edit();
    d.FieldByName("Сумма")->SetValue(Variant(10.0));
    d.Post();
    d.Append();
    d.FieldByName("Раздел")->SetValue(Variant(9));
    d.FieldByName("Статья")->SetValue(Variant(9));
    d.FieldByName("Сумма")->SetValue(Variant(5.0));
    d.Post();
    const std::vector<std::string> before = held(*target);
    ASSERT_EQ(d.UpdateLog().size(), 2u);

    auto q = NewQuery(true, 1);
    q->Set_ProcessorData(NewParams({{kLayerQueryLayerEntry, Variant(Ptr<IInterface>(target))}}));
    auto bySection = NewQuery(false, 1);
    bySection->Set_ProcessorData(NewParams({{kLayerQueryLayerEntry, Variant(Ptr<IInterface>(target))}}));
    // The save of another layer runs the queries: the changed row and an
    // unchanged one edited, a row appended, the new row and an unchanged
    // one deleted; failing, the query of section 1 edits both its rows
    // again and finds two where one was expected.
    Ptr<ILayer> saved = Layer(kLayerQueryTarget);
    saved->OpenEmpty();
    TStaticSet& own = *saved->GetData();
    own.Append();
    own.FieldByName("Раздел")->SetValue(Variant(4));
    own.FieldByName("Статья")->SetValue(Variant(4));
    own.Post();
    saved->ConnectController("СохранениеИзменений", Make<TLayerQuerySaveWork>([&] {
      for (const auto& [section, article, value] :
           std::vector<std::tuple<int, int, Variant>>{{1, 2, Variant(777.0)},
                                                      {1, 1, Variant(888.0)},
                                                      {7, 3, Variant(5.0)},
                                                      {9, 9, Variant::Null()},
                                                      {2, 1, Variant::Null()}})
        if (!Run(*q, Record(section, article, value))) throw Exception("не сохранено");
      if (fails && !Run(*bySection, Record(1, Variant::Null(), 3.0))) throw Exception("не сохранено");
    }));
    const std::string error = ErrorOfLayerQuery([&] { saved->Commit(false); });
    if (fails) {
      EXPECT_EQ(error, "не сохранено");
      EXPECT_EQ(held(*target), before);
      EXPECT_EQ(d.UpdateLog().size(), 2u);
      EXPECT_TRUE(own.UpdatesPending());
    } else {
      // A save that succeeds leaves the rows as the queries wrote them.
      EXPECT_EQ(error, "<no error>");
      std::vector<std::string> after = held(*target);
      EXPECT_NE(std::find(after.begin(), after.end(), "1.2=777/1"), after.end());
      EXPECT_NE(std::find(after.begin(), after.end(), "1.1=888/1"), after.end());
      EXPECT_NE(std::find(after.begin(), after.end(), "7.3=5/2"), after.end());
      EXPECT_EQ(std::find_if(after.begin(), after.end(),
                             [](const std::string& r) { return r.starts_with("9.9=") || r.starts_with("2.1="); }),
                after.end());
      EXPECT_EQ(after.size(), before.size() - 1);
    }
  }
}

}  // namespace
}  // namespace vt
