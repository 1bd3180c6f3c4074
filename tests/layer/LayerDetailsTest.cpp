// Details of a layer: detail keys, the cache, captions, cascade delete by
// aggregation type, and the link entries of a detail.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/DetailControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "platform/core/Collections.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::SetAny;

using desctest::AddField;
using desctest::MakeDescription;

// Rows of the "database" of the fake layers: alias -> rows of field values.
using TRow = std::map<std::string, Variant>;

// One map for the whole process, built on first use. Indexing it with an unknown alias adds an
// empty entry, so such a layer simply opens without rows.
std::map<std::string, std::vector<TRow>>& Tables() {
  static std::map<std::string, std::vector<TRow>> tables;
  return tables;
}

// A layer whose Open reads the rows of its alias from Tables() that match
// the "$Layer.<field>" values of the context ("null" restrictions match
// empty values).
class TMemoryLayer : public TLayer {
 public:
  static Ptr<TMemoryLayer> New(const Ptr<ILayerDescription>& d) {
    Ptr<TMemoryLayer> l(new TMemoryLayer());
    l->InitFromDescription(d, 0, false);
    l->ConnectDetailController();
    return l;
  }
  // OpenEmpty comes first, so reopening replaces the rows and does not add to them. A null context
  // leaves the layer's own context parameters in force, and the flag has no effect.
  void Open(const Ptr<IVariables>& context, bool) override {
    OpenEmpty();
    if (context) GetContextParams()->Assign(context.get());
    TStaticSet& ds = *GetData();
    Ptr<IVariables> ctx = GetContextParams();
    for (const TRow& row : Tables()[GetAlias()]) {
      bool match = true;
      for (int i = 0; i < ctx->Count(); ++i) {
        const std::string name = ctx->NameAt(i);
        // Names without the prefix are no restrictions, and the entries with .Ограничение hold the
        // operator of another name, so both kinds are skipped.
        if (name.rfind("$Layer.", 0) != 0 || name.find(".Ограничение") != std::string::npos) continue;
        const std::string field = name.substr(7);
        // The test rows carry neither of these two fields; a comparison with them would reject
        // rows that belong to the layer.
        if (field == "FUID" || field == "LayerRef") continue;
        auto it = row.find(field);
        const std::string op = ctx->Value(name + ".Ограничение").AsString();
        const std::string have = it == row.end() || it->second.IsClear() ? "" : it->second.AsString();
        // Values are compared as text. With $Layer.CapRef at 57 a row holding 57 passes and one
        // holding 58 does not; under the null operator just a missing, cleared or empty value
        // passes.
        if (op == "null" ? !have.empty() : have != ctx->Value(name).AsString()) match = false;
      }
      if (!match) continue;
      ds.Append();
      for (const auto& [k, v] : row)
        if (TField* f = ds.FindField(k)) SetAny(f, v);
      ds.Post();
    }
    // Rows just read are not edits. Without the commit the layer would report pending updates
    // right after Open.
    ds.CommitUpdates();
    ds.First();
  }
};

// Adds a field that stands for a detail: subType is the alias of the detail layer, and linkedName
// pairs detail fields with caption fields, as in CapRef=ID.
void AddDetailField(TLayerDescription& d, const std::string& name, int type, const std::string& subType,
                    const std::string& linkedName, int aggregation) {
  AddField(d, {.Name = name, .Type = type, .Role = -1, .AggregationType = aggregation});
  TLayerFieldsDescription& f = d.Fields();
  f.Find(name);
  f.Edit();
  f.SetSubTypeName(subType);
  f.SetLinkedName(linkedName);
  f.Post();
}

class LayerDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModule_uLayer();
    Tables().clear();
    factory_ = Make<TDynamicObjectFactory>();
    ObjectFactory().RegisterFactory("TestDetailLayers", factory_);
  }
  // Tables outlives a test, as does the registered factory, so both are cleaned up here.
  void TearDown() override {
    ObjectFactory().UnregisterFactory("TestDetailLayers");
    Tables().clear();
    FreeGlobalVars();
  }

  // A detail layer "Тест.<name>" with fields CapRef (role 2) and Amount.
  void RegisterDetail(const std::string& alias, const std::string& subDetail = {}) {
    // The creator runs later, when the caption asks for the detail, so it captures alias and
    // subDetail by value; references would be dangling by then.
    factory_->RegisterClass(alias, [alias, subDetail](IParamValues*) -> Ptr<IInterface> {
      auto d = MakeDescription(200, "LayerData", false, 0, alias);
      AddField(*d, {.Name = "CapRef", .Type = 1, .Role = 2});
      AddField(*d, {.Name = "Amount", .Type = 1, .Role = 0});
      if (!subDetail.empty()) AddDetailField(*d, "Части", 14, subDetail, "PartRef=ID", 2);
      Ptr<TMemoryLayer> l = TMemoryLayer::New(d);
      return Ptr<IInterface>(static_cast<ILayer*>(l.get()));
    });
  }

  // The caption "Тест.Документ": Code and Num (role 1), details by aggregation.
  Ptr<TMemoryLayer> Caption(const std::vector<std::pair<std::string, int>>& details = {{"Строки", 2}}) {
    auto d = MakeDescription(100, "LayerData", false, 0, "Тест.Документ");
    AddField(*d, {.Name = "Code", .Type = 3, .Role = 1});
    AddField(*d, {.Name = "Num", .Type = 1, .Role = 1});
    for (const auto& [name, aggregation] : details) {
      RegisterDetail("Тест." + name);
      AddDetailField(*d, name, 14, "Тест." + name, "CapRef=ID", aggregation);
    }
    Ptr<TMemoryLayer> caption = TMemoryLayer::New(d);
    caption->OpenEmpty();
    return caption;
  }

  static void AddCaptionRecord(TLayer& caption, int id, const std::string& code, int num) {
    TStaticSet& ds = *caption.GetData();
    ds.Append();
    if (id) SetAny(ds.FieldByName("ID"), Variant(id));
    ds.FieldByName("Code")->SetAsString(code);
    ds.FieldByName("Num")->SetAsInteger(num);
    ds.Post();
  }

  // Amount counts from 0, so a batch of three has exactly one row with Amount 0, on which the
  // filter of the cascade test relies.
  static void AddRows(const std::string& alias, int capRef, int count, int firstId) {
    for (int i = 0; i < count; ++i)
      Tables()[alias].push_back({{"ID", Variant(firstId + i)}, {"CapRef", Variant(capRef)}, {"Amount", Variant(i)}});
  }

  Ptr<TDynamicObjectFactory> factory_;
};

TEST_F(LayerDetailsTest, DetailKeyOfSavedRecordFindsCachedDetail) {
  Ptr<TMemoryLayer> caption = Caption();
  AddCaptionRecord(*caption, 57, "A_1", 7);
  AddRows("Тест.Строки", 57, 2, 1);
  AddRows("Тест.Строки", 58, 3, 10);
  Ptr<ILayer> detail = caption->GetDetail("Строки");
  ASSERT_TRUE(detail);
  // Two of the five stored rows refer to 57. The link CapRef=ID turns the caption's ID into the
  // restriction that picks them.
  EXPECT_EQ(detail->GetData()->RecordCount(), 2);
  EXPECT_EQ(caption->GetDetail("строки").get(), detail.get());
  EXPECT_EQ(caption->GetDetailByID(57, "строки").get(), detail.get());
  // GetDetailByID looks in the cache and opens nothing: 58 has rows but no open detail, so the
  // answer is null.
  EXPECT_FALSE(caption->GetDetailByID(58, "Строки"));
  int id = 0;
  std::string name;
  ASSERT_TRUE(caption->FindCurrentDetailName(detail.get(), id, name));
  EXPECT_EQ(id, 57);
  EXPECT_EQ(name, "СТРОКИ");
  EXPECT_EQ(caption->FormatDetailID(57, caption->GetData(), "Строки"), "57_СТРОКИ");
  EXPECT_EQ(detail->GetMasterLayerAlias(), "Тест.Документ");
  // The detail finds its caption.
  EXPECT_EQ(detail->GetCaption().get(), static_cast<ILayer*>(caption.get()));
  // A mode other than 0 gives a new detail each time.
  EXPECT_NE(caption->GetDetail("Строки", 2, false).get(), detail.get());
}

TEST_F(LayerDetailsTest, NewRecordKeyMovesToIdentifierAfterSave) {
  Ptr<TMemoryLayer> caption = Caption();
  TStaticSet& ds = *caption->GetData();
  ds.Append();
  ds.FieldByName("Code")->SetAsString("A_1");
  ds.FieldByName("Num")->SetAsInteger(7);
  ds.Post();
  Ptr<ILayer> detail = caption->GetDetail("Строки");
  int id = -1;
  std::string name;
  ASSERT_TRUE(caption->FindCurrentDetailName(detail.get(), id, name));
  EXPECT_EQ(id, 0);
  // Without an ID the key is 0 followed by the values of the role 1 fields. The underscore of A_1
  // becomes a dash, because an underscore separates the key from the detail name.
  EXPECT_EQ(caption->FormatDetailID(0, &ds, "Строки"), "0,A-1,7_СТРОКИ");
  // The new caption record reads no detail rows.
  EXPECT_EQ(detail->GetData()->RecordCount(), 0);

  ds.Edit();
  SetAny(ds.FieldByName("ID"), Variant(90));
  ds.Post();
  // Moves the cached detail from the key built of field values to 90_СТРОКИ; the same object is
  // then found by the new ID.
  caption->RegenerateDetailID();
  EXPECT_EQ(caption->GetDetailByID(90, "Строки").get(), detail.get());
  EXPECT_EQ(caption->GetDetail("Строки").get(), detail.get());
}

TEST_F(LayerDetailsTest, ExtractDetailNameAndErrors) {
  int id = -1;
  std::string name;
  // The ID is the number before the first comma and the name is what follows the underscore; a
  // text without an underscore is refused with an exception.
  TLayer::ExtractDetailName("0,A-1,7_СТРОКИ", id, name);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(name, "СТРОКИ");
  TLayer::ExtractDetailName("1234_СТРОКИ", id, name);
  EXPECT_EQ(id, 1234);
  try {
    TLayer::ExtractDetailName("1234", id, name);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Неверный формат идентификатора детализации: 1234");
  }
  Ptr<TMemoryLayer> caption = Caption();
  try {
    caption->GetDetail("Строки");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayer.GetDetail: слой не содержит записей, поэтому детализация слоя не может быть получена");
  }
  AddCaptionRecord(*caption, 1, "X", 1);
  try {
    caption->GetDetail("Нет");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Слой \"Тест.Документ\" не имеет детализации с именем \"Нет\"");
  }
}

TEST_F(LayerDetailsTest, DetailsNamesByAggregationMask) {
  Ptr<TMemoryLayer> caption = Caption({{"Строки", 2}, {"Вирт", 5}, {"Всегда", 6}});
  // A mask of 0 selects every detail; otherwise aggregation type n has bit n - 1, so type 2 is 2,
  // type 5 is 16 and type 6 is 32.
  EXPECT_EQ(caption->GetDetailsNamesText(0), "Строки,Вирт,Всегда");
  EXPECT_EQ(caption->GetDetailsNamesText(2), "Строки");
  EXPECT_EQ(caption->GetDetailsNamesText(16), "Вирт");
  EXPECT_EQ(caption->GetDetailsNamesText(32), "Всегда");
  EXPECT_EQ(caption->GetDetailsCount(), 3);
}

TEST_F(LayerDetailsTest, LinkEntriesOfPairsAndConstants) {
  Ptr<TMemoryLayer> caption = Caption();
  AddCaptionRecord(*caption, 5, "K", 1);
  Ptr<ILayer> detail = caption->GetDetail("Строки");
  // An unquoted right side names a caption field and gives kind 0. A quoted one is a constant,
  // gives kind 1 and loses its quotes. The left side has to be a field of the detail, or the call
  // throws.
  Ptr<IList> links = caption->FindDetailRefFields(*detail->GetDescription(), "CapRef=Code,Amount=\"X\"", false);
  ASSERT_EQ(links->Count(), 2);
  EXPECT_EQ(DetailLinkAt(links.get(), 0)->GetSourceKind(), 0);
  EXPECT_EQ(DetailLinkAt(links.get(), 0)->GetSourceName(), "Code");
  EXPECT_EQ(DetailLinkAt(links.get(), 1)->GetSourceKind(), 1);
  EXPECT_EQ(DetailLinkAt(links.get(), 1)->GetSourceName(), "X");
  EXPECT_THROW(caption->FindDetailRefFields(*detail->GetDescription(), "Missing=Code", false), Exception);
}

TEST_F(LayerDetailsTest, NewDetailRecordTakesLinkValuesAndMarksChanged) {
  Ptr<TMemoryLayer> caption = Caption();
  AddCaptionRecord(*caption, 57, "A", 1);
  // Commits the caption's own new record, so that later pending updates can come just from the
  // detail.
  caption->GetData()->CommitUpdates();
  Ptr<ILayer> detail = caption->GetDetail("Строки");
  EXPECT_FALSE(caption->GetUpdatesPendingAll());
  TStaticSet& dd = *detail->GetData();
  dd.Append();
  EXPECT_EQ(dd.FieldByName("CapRef")->AsInteger(), 57);
  SetAny(dd.FieldByName("Amount"), Variant(3));
  dd.Post();
  ASSERT_EQ(caption->ChangedDetails().size(), 1u);
  dd.Append();
  dd.Post();
  // Posting a second record does not list the same detail twice.
  EXPECT_EQ(caption->ChangedDetails().size(), 1u);
  EXPECT_TRUE(caption->GetUpdatesPending());
  EXPECT_TRUE(caption->GetUpdatesPendingAll());
  EXPECT_TRUE(caption->HasChangedDetails("Строки", -1));
  // A detail with unsaved changes cannot be dropped; once CommitDataUpdates has cleared them, the
  // same call succeeds.
  EXPECT_THROW(caption->DeleteDetailByID(57, "Строки"), Exception);
  caption->CommitDataUpdates();
  EXPECT_FALSE(caption->GetUpdatesPendingAll());
  caption->DeleteDetailByID(57, "Строки");
  EXPECT_FALSE(caption->GetDetailByID(57, "Строки"));
}

struct TCascadeCase {
  bool VirtualCaption;
  int StoredLeft;   // rows left in the detail of AggregationType 2
  int VirtualLeft;  // of AggregationType 5
  int AlwaysLeft;   // of AggregationType 6
};

void PrintTo(const TCascadeCase& c, std::ostream* os) { *os << (c.VirtualCaption ? "virtual caption" : "stored caption"); }
class CascadeDeleteTest : public LayerDetailsTest, public ::testing::WithParamInterface<TCascadeCase> {};

// Each detail starts with three rows. Under a stored caption types 2 and 6 lose them and type 5
// keeps them; under a virtual caption just type 6 loses them.
TEST_P(CascadeDeleteTest, CaptionRecordDeletesItsDetailsByAggregationType) {
  const TCascadeCase c = GetParam();
  Ptr<TMemoryLayer> caption = Caption({{"Строки", 2}, {"Вирт", 5}, {"Всегда", 6}});
  caption->Set_IsVirtualDetail(c.VirtualCaption);
  AddCaptionRecord(*caption, 57, "A", 1);
  AddRows("Тест.Строки", 57, 3, 1);
  AddRows("Тест.Вирт", 57, 3, 11);
  AddRows("Тест.Всегда", 57, 3, 21);
  // The details are fetched before the deletion, since GetDetail throws once the caption has no
  // record.
  Ptr<ILayer> stored = caption->GetDetail("Строки");
  // A row hidden by a filter is deleted too.
  stored->GetData()->SetFilter("Amount = 0");
  stored->GetData()->SetFiltered(true);
  Ptr<ILayer> virt = caption->GetDetail("Вирт");
  Ptr<ILayer> always = caption->GetDetail("Всегда");
  caption->GetData()->Delete();
  EXPECT_TRUE(caption->GetData()->IsEmpty());
  // With the filter on, RecordCount could miss rows that were left behind.
  stored->GetData()->SetFiltered(false);
  EXPECT_EQ(stored->GetData()->RecordCount(), c.StoredLeft);
  EXPECT_EQ(virt->GetData()->RecordCount(), c.VirtualLeft);
  EXPECT_EQ(always->GetData()->RecordCount(), c.AlwaysLeft);
  EXPECT_TRUE(stored->GetData()->Filter() == "Amount = 0");
}

INSTANTIATE_TEST_SUITE_P(ByAggregation, CascadeDeleteTest,
                         ::testing::Values(TCascadeCase{false, 0, 3, 0}, TCascadeCase{true, 3, 3, 0}));

TEST_F(LayerDetailsTest, GetCaptionWithoutListenerIsNil) {
  Ptr<TMemoryLayer> caption = Caption();
  EXPECT_FALSE(caption->GetCaption());
}

// A detail that cannot tell whether it has changes.
class TFailingLayer : public TMemoryLayer {
 public:
  // Needed although the base has a New: that one would build a TMemoryLayer, without the throwing
  // check below.
  static Ptr<TFailingLayer> New(const Ptr<ILayerDescription>& d) {
    Ptr<TFailingLayer> l(new TFailingLayer());
    l->InitFromDescription(d, 0, false);
    l->ConnectDetailController();
    return l;
  }
  bool GetUpdatesPending() override { throw Exception("сбой детализации"); }
};

TEST_F(LayerDetailsTest, UpdatesPendingAllPassesErrorsOfDetailsOn) {
  Ptr<TMemoryLayer> caption = Caption();
  // Replaces the creator that Caption registered for this alias, so it has to run before
  // GetDetail.
  factory_->RegisterClass("Тест.Строки", [](IParamValues*) -> Ptr<IInterface> {
    auto d = MakeDescription(201, "LayerData", false, 0, "Тест.Строки");
    AddField(*d, {.Name = "CapRef", .Type = 1, .Role = 2});
    Ptr<TFailingLayer> l = TFailingLayer::New(d);
    return Ptr<IInterface>(static_cast<ILayer*>(l.get()));
  });
  AddCaptionRecord(*caption, 57, "A", 1);
  // With the caption itself unchanged, the answer depends on the detail, which the next line puts
  // into the cache.
  caption->GetData()->CommitUpdates();
  caption->GetDetail("Строки");
  // Answering "no changes" here could make a caller drop edits.
  EXPECT_THROW(caption->GetUpdatesPendingAll(), Exception);
}

}  // namespace
}  // namespace vt
