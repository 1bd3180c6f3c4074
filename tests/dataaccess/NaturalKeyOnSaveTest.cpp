// The stored natural key computed on save: component texts, the builder of
// the natural-key query, its processor and the pumping controller.

#include "SaveChecksTestSupport.h"

#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/LayerJoins.h"
#include "platform/core/Collections.h"

namespace vt {
namespace {

using savecheck::Describe;

// Lifts the field's read-only flag for the assignment, then puts back the state it had before, so
// a field that was writable stays writable and a read-only one is protected again. The name must
// belong to the dataset, as the field is used without a nil check.
void SetValueNaturalKeyOnSaveTest(TStaticSet& ds, const std::string& name, const Variant& value) {
  TField* f = ds.FieldByName(name);
  const bool readOnly = f->ReadOnly();
  f->SetReadOnly(false);
  f->SetValue(value);
  f->SetReadOnly(readOnly);
}

// A record of the layer's dataset with the values; its buffer.
TRecordBuffer RecordNaturalKeyOnSaveTest(ILayer& layer, std::vector<std::pair<std::string, Variant>> values) {
  TStaticSet* ds = layer.GetData();
  ds->Append();
  // The values go in between Append and Post, while the new record is being edited. Fields that
  // are not listed keep what Append gave them, which the tests use for empty key components.
  for (auto& [name, value] : values) SetValueNaturalKeyOnSaveTest(*ds, name, value);
  ds->Post();
  // Callers keep this buffer while they append further records, and later hand it to a processor
  // as old or new data.
  return ds->CurrentBuffer();
}

// Reads the stored key straight from the given buffer, so the answer does not depend on which
// record of the dataset is current.
std::string KeyOf(ILayer& layer, TRecordBuffer buffer) {
  return layer.GetData()->Relation().SectorByName("NaturalKey").GetBufString(buffer);
}

// The natural-key query a builder run gives for the layer (nil for none).
Ptr<IUpdateQuery> KeyQuery(ILayer* layer, int status, bool createQuery = false) {
  // The builder returns nothing itself: it leaves its query in this collection, from which it is
  // taken by name below.
  auto queries = NewParams();
  auto bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))},
                        {kSaveQueriesEntry, Variant(queries)},
                        {kSaveRecordStatusEntry, Variant(status)}});
  // The entry is added only on request, so the default call shows the builder with the entry
  // absent rather than set to 0.
  if (createQuery) bag->SetAsInteger(kCreateQueryEntry, 1);
  Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get());
  return queries->AsItf<IUpdateQuery>(kNaturalKeyQueryName);
}

// Linked-field information of a test: the handbook layer it was given.
class THandbookInfo : public TBaseObject, public virtual ILayerHandbookObject {
 public:
  explicit THandbookInfo(Ptr<ILayer> source) : source_(std::move(source)) {}
  Ptr<ILayer> GetSourceLayer() override { return source_; }
  // Pairs the document's field with the handbook's own field, so a Code in the document can be
  // looked up among the handbook's records.
  std::vector<THandbookFieldPair> GetFieldsInfo() override { return {{"Орг.Code", "Code", true}}; }

 private:
  Ptr<ILayer> source_;
};

class TLinkedCustomizer : public TMinimalLayerCustomizer {
 public:
  using TMinimalLayerCustomizer::TMinimalLayerCustomizer;
  // Answers the same for any field name and counts the call even when there is no handbook, so a
  // test can prove that no look-up took place.
  Ptr<IInterface> GetLinkedFieldInfo(const std::string&) override {
    ++Asked;
    return Handbook ? Ptr<IInterface>(Make<THandbookInfo>(Handbook)) : nullptr;
  }
  // Static, because the customizers are made inside the hook and the test holds no instance on
  // which to set the handbook.
  static inline Ptr<ILayer> Handbook;
  static inline int Asked = 0;
};

class NaturalKeyOnSaveTest : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    // Knows just enumeration 9, the one Keyed gives to Kind. Name 2 holds a comma and a space, so
    // a key built from it must show the quoting.
    NaturalKeyHooks().GetEnumValues = [](int enumId) -> Ptr<TStaticSet> {
      if (enumId != 9) return nullptr;
      auto values = Make<TStaticSet>();
      values->AddFieldDef("Val", TFieldType::ftInteger);
      values->AddFieldDef("Name", TFieldType::ftString, 255);
      values->Open();
      for (auto [val, name] : {std::pair{1, "Один"}, std::pair{2, "Два, три"}}) {
        values->Append();
        values->FieldByName("Val")->SetAsInteger(val);
        values->FieldByName("Name")->SetAsString(name);
        values->Post();
      }
      return values;
    };
  }
  void TearDown() override {
    // The hooks and the static handbook outlive a test object; left in place they would act on the
    // next test's layers.
    NaturalKeyHooks() = {};
    LayerServiceHooks().NewCustomizer = nullptr;
    TLinkedCustomizer::Handbook = nullptr;
    SystemProperties::Clear();
    FreeGlobalVars();
  }

  // Title, Code and Kind take places 1, 2 and 3 of the key. Other has no place in it, so a test
  // can change it without touching the key.
  Ptr<TLayer> Keyed(TLayerOptions options = 0) {
    auto d = Describe(700, "SB_Keyed", "Тест.Ключи",
                      {{.Name = "ID", .Type = 1},
                       {.Name = "Title", .Type = 3, .Role = 2, .NaturalKey = 1},
                       {.Name = "Code", .Type = 1, .Role = 1, .NaturalKey = 2},
                       {.Name = "Kind", .Type = 8, .Role = 2, .NaturalKey = 3},
                       {.Name = "Other", .Type = 3}});
    // The enumeration is set on the description before the layer is made from it. Find has to
    // succeed first, since Edit, SetEnumID and Post work on the row it stands on.
    TLayerFieldsDescription& f = d->Fields();
    EXPECT_TRUE(f.Find("Kind"));
    f.Edit();
    f.SetEnumID(9);
    f.Post();
    Ptr<TLayer> layer = savecheck::NewLayer(d, qm);
    if (options) {
      layer->SetLayerOptions(options);
      layer->OpenEmpty();
    }
    return layer;
  }

  Ptr<TQueryManager> qm;
};

// A space or a comma brings the quotes; a quotation mark alone does not, and it is not doubled.
TEST_F(NaturalKeyOnSaveTest, ComponentTexts) {
  const struct {
    const char* text;
    const char* quoted;
  } quotes[] = {{"AB", "AB"}, {"A B", "\"A B\""}, {"A,B", "\"A,B\""}, {"A\"B", "A\"B"}, {"", ""}};
  for (const auto& c : quotes) EXPECT_EQ(QuoteNaturalKeyComponent(c.text), c.quoted) << c.text;

  // A comma is written only once some text stands before it. Leading empty parts therefore vanish,
  // as in "B", while later ones keep their place, as in "A,,C" and "A,".
  const struct {
    std::vector<std::string> parts;
    const char* key;
  } joins[] = {{{"", "B"}, "B"}, {{"A", "", "C"}, "A,,C"}, {{"A", "B"}, "A,B"}, {{"", ""}, ""}, {{"A", ""}, "A,"}};
  for (const auto& c : joins) EXPECT_EQ(JoinNaturalKeyComponents(c.parts), c.key) << c.key;
}

TEST_F(NaturalKeyOnSaveTest, QueryComputesTheKeyInKeyOrder) {
  Ptr<TLayer> layer = Keyed();
  auto q = KeyQuery(layer.get(), kSaveStatusInsert);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Get_Priority(), 1197);
  EXPECT_EQ(q->Get_Note(), "Инициализация натурального ключа: Тест.Ключи");
  EXPECT_EQ(q->Get_UpdateFailAction(), ufaFail);
  EXPECT_FALSE(q->Get_AskCanProcess());
  auto nk = Query<ICalculateNauralKeyQuery>(q);
  ASSERT_TRUE(nk);
  EXPECT_EQ(nk->FieldValues()->Count(), 3);
  EXPECT_EQ(nk->GetStoredKeyFields()->Count(), 0);  // an insert always recomputes

  const struct {
    Variant title, code, kind;
    const char* key;
  } cases[] = {
      {Variant("Big Title"), Variant(5), Variant(2), "\"Big Title\",5,\"Два, три\""},
      {Variant("Plain"), Variant(5), Variant(4), "Plain,5,4"},  // a code the enumeration lacks
      {Variant::Null(), Variant(5), Variant(1), "5,Один"},        // an empty leading component leaves no comma
      {Variant("A"), Variant::Null(), Variant(1), "A,,Один"},
  };
  // One query serves four records in turn, so nothing of an earlier key may remain in it.
  for (const auto& c : cases) {
    TRecordBuffer b = RecordNaturalKeyOnSaveTest(*layer, {{"Title", c.title}, {"Code", c.code}, {"Kind", c.kind}});
    // An insert has no earlier data: -1 stands where the modify test passes the old buffer.
    EXPECT_TRUE(q->Get_Processor()->ProcessQuery(q.get(), b, -1));
    EXPECT_EQ(KeyOf(*layer, b), c.key);
  }
}

TEST_F(NaturalKeyOnSaveTest, ModifyRecomputesOnlyWhenAStoredKeyFieldChanged) {
  Ptr<TLayer> layer = Keyed();
  auto q = KeyQuery(layer.get(), kSaveStatusModify);
  ASSERT_TRUE(q);
  EXPECT_GT(Query<ICalculateNauralKeyQuery>(q)->GetStoredKeyFields()->Count(), 0);
  TRecordBuffer oldData = RecordNaturalKeyOnSaveTest(*layer, {{"Title", Variant("T")}, {"Code", Variant(1)}, {"Other", Variant("x")}});
  TRecordBuffer newData = RecordNaturalKeyOnSaveTest(*layer, {{"Title", Variant("T")}, {"Code", Variant(1)}, {"Other", Variant("y")}});
  TSector& key = layer->GetData()->Relation().SectorByName("NaturalKey");
  // A marker no computation could give: a recomputed key would read "T,1,". Only Other differs
  // between the buffers, so the marker has to survive.
  key.SetBufString(newData, "прежний");
  q->Get_Processor()->ProcessQuery(q.get(), newData, oldData);
  EXPECT_EQ(KeyOf(*layer, newData), "прежний");
  // Code goes from 1 to 2 in the new buffer alone, and the same query now recomputes. Kind is
  // empty, hence the closing comma of "T,2,".
  layer->GetData()->Relation().SectorByName("Code").SetBufInteger(newData, 2);
  q->Get_Processor()->ProcessQuery(q.get(), newData, oldData);
  EXPECT_EQ(KeyOf(*layer, newData), "T,2,");

  // Option 0x10: every modify recomputes.
  Ptr<TLayer> always = Keyed(kLayerOptionRecalcKeyOnEveryModify);
  auto q2 = KeyQuery(always.get(), kSaveStatusModify);
  EXPECT_EQ(Query<ICalculateNauralKeyQuery>(q2)->GetStoredKeyFields()->Count(), 0);
  TRecordBuffer b = RecordNaturalKeyOnSaveTest(*always, {{"Title", Variant("T")}, {"Code", Variant(3)}});
  always->GetData()->Relation().SectorByName("NaturalKey").SetBufString(b, "прежний");
  // The same buffer is passed as old and new, so no field can differ. The marker is replaced all
  // the same, because the list of stored key fields is empty.
  q2->Get_Processor()->ProcessQuery(q2.get(), b, b);
  EXPECT_EQ(KeyOf(*always, b), "T,3,");
}

TEST_F(NaturalKeyOnSaveTest, OptionBit20BuildsOnRequestOnly) {
  Ptr<TLayer> layer = Keyed(kLayerOptionKeyOnRequestOnly);
  // Even an insert gets no query under this option until the bag holds the create entry.
  EXPECT_FALSE(KeyQuery(layer.get(), kSaveStatusInsert));
  EXPECT_TRUE(KeyQuery(layer.get(), kSaveStatusInsert, true));
}

TEST_F(NaturalKeyOnSaveTest, RequiredEntries) {
  Ptr<TLayer> layer = Keyed();
  // Layer and query collection are present but the record status is not; that alone must make the
  // builder throw.
  auto bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))}, {kSaveQueriesEntry, Variant(NewParams())}});
  EXPECT_THROW(Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get()), ERequiredParamMissing);
  auto empty = NewParams();
  EXPECT_THROW(Make<TCalculateNaturalKeyOnPumpRecord>()->Perform(empty.get()), ERequiredParamMissing);
}

TEST_F(NaturalKeyOnSaveTest, PumpingComputesEveryRecord) {
  Ptr<TLayer> layer = Keyed();
  TRecordBuffer a = RecordNaturalKeyOnSaveTest(*layer, {{"Title", Variant("A")}, {"Code", Variant(1)}});
  TRecordBuffer b = RecordNaturalKeyOnSaveTest(*layer, {{"Title", Variant("B")}, {"Code", Variant(2)}});
  auto bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))}});
  // The bag names a layer and no record. Both buffers get a key, though the second record was
  // appended last, so the controller walks the dataset.
  Make<TCalculateNaturalKeyOnPumpRecord>()->Perform(bag.get());
  EXPECT_EQ(KeyOf(*layer, a), "A,1,");
  EXPECT_EQ(KeyOf(*layer, b), "B,2,");
}

TEST_F(NaturalKeyOnSaveTest, ReferenceTakesTheHandbookKey) {
  LayerServiceHooks().NewCustomizer = [](ILayer& layer) -> Ptr<ILayerCustomizer> {
    return Make<TLinkedCustomizer>(&layer);
  };
  Ptr<TLayer> handbook = savecheck::NewLayer(
      Describe(100, "SB_Handbook", "Тест.Справочник", {{.Name = "ID", .Type = 1}, {.Name = "Code", .Type = 1, .Role = 1}}),
      qm);
  // The stored key differs from the code, so a result of "H 7" can come only from the NaturalKey
  // of the record found. Its space brings no quotes at this stage.
  RecordNaturalKeyOnSaveTest(*handbook, {{"ID", Variant(1)}, {"Code", Variant(7)}, {"NaturalKey", Variant("H 7")}});
  TLinkedCustomizer::Handbook = handbook;

  // Орг.Code points to Орг through the id 2001 and shares its column. It holds the value used for
  // the look-up, while Орг is the field that has the place in the key.
  Ptr<TLayer> doc = savecheck::NewLayer(
      Describe(200, "SB_Doc", "Тест.Документ",
               {{.Name = "ID", .Type = 1},
                {.Name = "Орг", .DbName = "IntField01", .Type = 13, .NaturalKey = 1, .Id = 2001},
                {.Name = "Орг.Code", .DbName = "IntField01", .Type = 1, .Role = 1, .LinkedField = 2001, .LinkedName = "Code"}}),
      qm);
  auto param = Make<TLinkedFieldQueryParam>(*doc, "Орг");
  // The name is the one in the handbook, not the document's Орг.Code.
  EXPECT_EQ(param->KeyNames(), "Code");

  TRecordBuffer none = RecordNaturalKeyOnSaveTest(*doc, {});
  TLinkedCustomizer::Asked = 0;
  EXPECT_EQ(param->GetValueAsString(none), "");  // no key values: no look-up
  EXPECT_EQ(TLinkedCustomizer::Asked, 0);

  TRecordBuffer found = RecordNaturalKeyOnSaveTest(*doc, {{"Орг.Code", Variant(7)}});
  EXPECT_EQ(param->GetValueAsString(found), "H 7");

  // The handbook holds Code 7 alone, so 8 is a broken reference. It must raise an error naming the
  // layer and the values sought, not give an empty text.
  TRecordBuffer missing = RecordNaturalKeyOnSaveTest(*doc, {{"Орг.Code", Variant(8)}});
  try {
    param->GetValueAsString(missing);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Нарушение ссылочной целостности: не найдена запись в слое [Тест.Справочник]:\r\nCode = 8");
  }

  // No linked-field information at all: the missing part is named, not a
  // missing record of a nameless layer.
  TLinkedCustomizer::Handbook = nullptr;
  // The buffer with Code 7 is used again: it has a key value, so the look-up is attempted and
  // fails for want of the handbook, not of a record.
  auto lost = Make<TLinkedFieldQueryParam>(*doc, "Орг");
  try {
    lost->GetValueAsString(found);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("нет сведений о справочнике поля-ссылки Орг"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vt
