// Save builders around details: the details' system-field query, the guard
// of a detail record (its caption row must still be there with the linking
// values) and the long-field aspect.

#include "SaveChecksTestSupport.h"

#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "platform/core/Collections.h"

namespace vt {
namespace {

using savecheck::Describe;

// A layer whose caption is given by the test.
class TCaptionedLayer : public TLayer {
 public:
  // The customizer gets the query manager before the layer opens; a customizer of another type is
  // left as it is. The layer comes back open, with no rows and with a null caption until the test
  // sets one.
  static Ptr<TCaptionedLayer> New(const Ptr<ILayerDescription>& description, const Ptr<TQueryManager>& qm) {
    Ptr<TCaptionedLayer> layer(new TCaptionedLayer());
    layer->InitFromDescription(description, 0, false);
    if (auto c = Query<TMinimalLayerCustomizer>(layer->GetCustomizer())) c->SetQueryManager(qm);
    layer->OpenEmpty();
    return layer;
  }
  Ptr<ILayer> GetCaption() override { return caption; }
  Ptr<ILayer> caption;
};

class TNoProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  // Does no work: its test only inspects the query that carries it and never runs that query.
  bool ProcessQuery(IUpdateQuery*, TQueryRecordBuffer, TQueryRecordBuffer) override { return true; }
};

// Lifts the field's read-only flag for one write and then puts the former flag back. The callers
// put the dataset into append or edit mode first and post afterwards.
void SetValue(TStaticSet& ds, const std::string& name, const Variant& value) {
  TField* f = ds.FieldByName(name);
  const bool readOnly = f->ReadOnly();
  f->SetReadOnly(false);
  f->SetValue(value);
  f->SetReadOnly(readOnly);
}

// Each call adds a row and leaves it current. A field not listed gets no value here, which is how
// the tests make a detail with an empty link: Record(*detail, {{"CapCode", Variant(1)}}) leaves
// CapTitle unset.
TRecordBuffer Record(ILayer& layer, std::vector<std::pair<std::string, Variant>> values) {
  TStaticSet* ds = layer.GetData();
  ds->Append();
  for (auto& [name, value] : values) SetValue(*ds, name, value);
  ds->Post();
  return ds->CurrentBuffer();
}

// The bag refers to the caller's own queries object, so whatever a builder adds during Perform can
// be read back through the caller's pointer. The record status is insert for every caller,
// whatever the builder was told.
Ptr<IParamValues> Bag(ILayer* layer, const Ptr<IParamValues>& queries) {
  return NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))},
                    {kSaveQueriesEntry, Variant(queries)},
                    {kSaveRecordStatusEntry, Variant(kSaveStatusInsert)}});
}

class DetailSaveBuildersTest : public dbtest::DbSuite {
 protected:
  // Emptying the table lets a test insert rows with fixed IDs, such as 31 and 32, without meeting
  // rows from an earlier run.
  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    qm->ProcessQuery(false, "delete from LayerData");
  }
  // The hooks are global, and one test installs a lambda that captures a local variable by
  // reference; it must not outlive that test.
  void TearDown() override {
    DetailSaveHooks() = {};
    SystemProperties::Clear();
    FreeGlobalVars();
  }

  // Code and Title lie on IntField00 and StrField00, the same columns that the tests' raw inserts
  // fill under LayerRef 800. Change the mapping and the inserts together.
  Ptr<TLayer> Caption() {
    return savecheck::NewLayer(Describe(800, "LayerData", "Тест.Шапка",
                                        {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1},
                                         {.Name = "Title", .DbName = "StrField00", .Type = 3, .Role = 2}}),
                               qm);
  }
  // Shares the caption's table but keeps its link values in the 01 columns. The caption stays
  // null, which the first half of CaptionCheckNeedsACaption relies on.
  Ptr<TCaptionedLayer> Detail() {
    return TCaptionedLayer::New(Describe(801, "LayerData", "Тест.Деталь",
                                         {{.Name = "CapCode", .DbName = "IntField01", .Type = 1},
                                          {.Name = "CapTitle", .DbName = "StrField01", .Type = 3}}),
                                qm);
  }
  // The excluded third link sets the numeric Code against the text CapTitle. The record with 1 and
  // "Шапка" can pass only if that entry is skipped, so the passing case covers Excluded too.
  static std::vector<TDetailSaveLinkItem> Links() {
    return {{.CaptionField = "Code", .DetailField = "CapCode"},
            {.CaptionField = "Title", .DetailField = "CapTitle"},
            {.CaptionField = "Code", .DetailField = "CapTitle", .Excluded = true}};
  }
  // Runs the caption check for a record; the error text, "" when it passed.
  static std::string Check(IController& check, TRecordBuffer buffer) {
    // One buffer serves as both new and old data, so the outcome cannot come from a difference
    // between the two.
    auto bag = NewParams({{kQueryNewData, Variant(buffer)}, {kQueryOldData, Variant(buffer)}});
    try {
      check.Perform(bag.get());
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  Ptr<TQueryManager> qm;
};

TEST_F(DetailSaveBuildersTest, DetailsSystemFieldsQuery) {
  Ptr<TLayer> layer = Caption();
  auto queries = NewParams();
  // Has to run before the hook is set: without a processor the builder adds no query and raises no
  // error.
  Make<TCreateModifyQueryForDetailsLayer>(true)->Perform(Bag(layer.get(), queries).get());
  EXPECT_EQ(queries->GetCount(), 0);  // no details processor installed

  bool insertSeen = false;
  DetailSaveHooks().NewUpdateSystemFieldsDetailsProcessor = [&](ILayer&, const Variant&, int mode, bool insert) {
    EXPECT_EQ(mode, 0);
    insertSeen = insert;
    return Ptr<IUpdateQueryProcessor>(Make<TNoProcessor>());
  };
  Make<TCreateModifyQueryForDetailsLayer>(true)->Perform(Bag(layer.get(), queries).get());
  EXPECT_TRUE(insertSeen);
  auto q = queries->AsItf<IModifyRecordQuery>(kDetailsSystemFieldsQueryName);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Get_Note(), "Изменение записи в слое: Тест.Шапка");
  EXPECT_EQ(q->Get_Priority(), 1000);
  // Layer data has SenderID: seven fields.
  Ptr<TInterfaceMap> values = q->FieldValues();
  // Asserted, not just expected, because the loop below reads names by position. That loop fixes
  // the order of the fields as well as the set.
  ASSERT_EQ(values->Count(), 7);
  const char* names[] = {"DocStateRef", "FacialAccCls", "AcceptDate", "RejectDate", "DateOpen", "DateClose", "SenderID"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(values->NameAt(i), names[i]);

  // Calculated data has no SenderID: six.
  Ptr<TLayer> calc = savecheck::NewLayer(Describe(802, "CalcData", "Тест.Расчет", {}), qm);
  auto calcQueries = NewParams();
  // The insert flag follows the builder's constructor argument, since the bag says insert in both
  // runs. It was left true by the first run, so finding it false also proves that the hook was
  // called again.
  Make<TCreateModifyQueryForDetailsLayer>(false)->Perform(Bag(calc.get(), calcQueries).get());
  EXPECT_FALSE(insertSeen);
  EXPECT_EQ(calcQueries->AsItf<IModifyRecordQuery>(kDetailsSystemFieldsQueryName)->FieldValues()->Count(), 6);
}

TEST_F(DetailSaveBuildersTest, CaptionCheckNeedsACaption) {
  Ptr<TCaptionedLayer> detail = Detail();
  try {
    // The error comes from the constructor, so a check without a usable caption never gets as far
    // as Perform. The catch is written out to compare the whole text, which names the detail layer
    // and not the caption.
    Make<TRunCheckHasCaptionQuery>(*detail, Links());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "\"TRunCheckHasCaptionQuery\": Ошибка получения заголовка для слоя \"Тест.Деталь\"");
  }
  detail->caption = Caption();  // no current record: no ID
  try {
    Make<TRunCheckHasCaptionQuery>(*detail, Links());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "\"TRunCheckHasCaptionQuery\": Не определено поле ID заголовка для слоя \"Тест.Деталь\"");
  }
}

TEST_F(DetailSaveBuildersTest, CaptionCheckGuardsTheDetail) {
  qm->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (31, 800, 1, 'Шапка')");
  qm->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField00) values (32, 800, 2)");
  Ptr<TLayer> caption = Caption();
  // This record exists only in memory and tells the check which stored row to look for, ID 31. The
  // rows inserted above are what the link values are compared with.
  Record(*caption, {{"ID", Variant(31)}, {"Code", Variant(1)}, {"Title", Variant("Шапка")}});
  Ptr<TCaptionedLayer> detail = Detail();
  detail->caption = caption;
  auto check = Make<TRunCheckHasCaptionQuery>(*detail, Links());
  EXPECT_EQ(check->CheckQuery()->Get_Note(), "Проверка записи заголовка на наличие и корректность: Тест.Деталь");

  const std::string failed =
      "Не удалось сохранить данные детализации: Тест.Деталь. Возможно, документ был изменен или удален другим "
      "пользователем";
  EXPECT_EQ(Check(*check, Record(*detail, {{"CapCode", Variant(1)}, {"CapTitle", Variant("Шапка")}})), "");
  // Row 31 stores Code 1, so CapCode 2 is refused although the title matches.
  EXPECT_EQ(Check(*check, Record(*detail, {{"CapCode", Variant(2)}, {"CapTitle", Variant("Шапка")}})), failed);
  // An empty link value matches only an empty caption column.
  EXPECT_EQ(Check(*check, Record(*detail, {{"CapCode", Variant(1)}})), failed);
  // The condition the check was built with stays as it was.
  EXPECT_EQ(check->CheckQuery()->Get_Condition()->GetSQL().params.size(), 1u);

  // A caption whose row is gone.
  qm->ProcessQuery(false, "delete from LayerData where ID = 31");
  // The same values passed at first. The caption is still in memory, so only the missing stored
  // row can cause the failure.
  EXPECT_EQ(Check(*check, Record(*detail, {{"CapCode", Variant(1)}, {"CapTitle", Variant("Шапка")}})), failed);

  // The caption row with an empty title accepts a detail with an empty link.
  caption->GetData()->Edit();
  SetValue(*caption->GetData(), "ID", Variant(32));
  caption->GetData()->Post();
  // The constructor needs the caption's ID, so a new check is built after the change to 32. In
  // memory the caption still has Code 1 and "Шапка", yet a detail with 2 and no title passes: row
  // 32 stores 2 and an empty title.
  auto second = Make<TRunCheckHasCaptionQuery>(*detail, Links());
  EXPECT_EQ(Check(*second, Record(*detail, {{"CapCode", Variant(2)}})), "");
}

TEST_F(DetailSaveBuildersTest, CaptionCheckHangsOnTheMainQuery) {
  Ptr<TLayer> caption = Caption();
  // No row 40 is stored. Building the check needs just the ID, and the check is never run here.
  Record(*caption, {{"ID", Variant(40)}, {"Code", Variant(1)}});
  Ptr<TCaptionedLayer> detail = Detail();
  detail->caption = caption;
  auto main = Make<TInsertRecordQuery>("LayerData");
  // The builder finds the insert query under this name and attaches the check to it as its
  // can-process delegate.
  auto queries = NewParams({{kMainQueryName, Variant(Ptr<IUpdateQuery>(main))}});
  Make<TCreateModifyQueryForDetailLayer>(Links())->Perform(Bag(detail.get(), queries).get());
  EXPECT_TRUE(main->GetDelegate(kCanProcessQueryEvent));
  EXPECT_FALSE(main->Get_AskCanProcess());  // the check runs only when another one asks
}

TEST_F(DetailSaveBuildersTest, LongFieldsAspect) {
  auto bag = [](ILayer* layer) { return NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))}}); };
  Ptr<TLayer> plain = Caption();
  EXPECT_FALSE(plain->GetDelegate(kInsertQueriesEvent));
  Make<TConnectLongFieldsAspect>()->Perform(bag(plain.get()).get());
  EXPECT_TRUE(plain->GetDelegate(kInsertQueriesEvent));
  EXPECT_TRUE(plain->GetDelegate(kModifyQueriesEvent));

  // One field spread over two columns is what makes this layer differ from the plain one: it gets
  // no insert delegate from the aspect, while the plain layer gets both.
  Ptr<TLayer> withLong = savecheck::NewLayer(
      Describe(803, "LayerData", "Тест.Длинные", {{.Name = "Text", .DbName = "StrField00,StrField01", .Type = 3}}), qm);
  Make<TConnectLongFieldsAspect>()->Perform(bag(withLong.get()).get());
  EXPECT_FALSE(withLong->GetDelegate(kInsertQueriesEvent));

  // A bag without the layer entry is refused with an exception, not passed over silently.
  auto empty = NewParams();
  EXPECT_THROW(Make<TConnectLongFieldsAspect>()->Perform(empty.get()), ERequiredParamMissing);
}

}  // namespace
}  // namespace vt
