// System fields of a caption carried into its stored details on save: the
// detail rows follow a changed "DocStateRef" through one mass update, their
// record versions go up by one only after that update succeeded, and a
// failing update fails the save with the rows untouched.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/dataaccess/UpdateQuery.h"
#include "lib/layer/DetailSystemFields.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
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

// Builds a one-record description over LayerData. The field list is opened but left empty, so
// AddField can append to it. ID, DocStateRef and RVersion are not declared by these tests; the
// layer has them anyway.
Ptr<TLayerDescription> Description(int id, const std::string& alias) {
  auto d = Make<TLayerDescription>();
  TStaticSet& ds = d->DataSet();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString(alias);
  ds.FieldByName("TableName")->SetAsString("LayerData");
  ds.FieldByName("Alias")->SetAsString(alias);
  ds.Post();
  d->Fields().DataSet().Open();
  return d;
}

// The field name doubles as the column name. A zero aggregation or an empty string means the
// property is not set at all. The field list must already be open, as Description leaves it.
void AddField(TLayerDescription& d, const std::string& name, int type, int role, int aggregation = 0,
              const std::string& subType = {}, const std::string& linkedName = {}) {
  TLayerFieldsDescription& f = d.Fields();
  f.Append();
  f.SetFieldName(name);
  f.SetDBName(name);
  f.SetFieldType(type);
  f.SetFieldRole(role);
  if (aggregation) f.SetAggregateType(aggregation);
  if (!subType.empty()) f.SetSubTypeName(subType);
  if (!linkedName.empty()) f.SetLinkedName(linkedName);
  f.Post();
}

// Detail rows "read from the database".
std::vector<std::map<std::string, Variant>>& Rows() {
  // Kept outside the layer because the factory creates the detail layer, so the test has no chance
  // to hand rows to it directly. SetUp refills the list for each test.
  static std::vector<std::map<std::string, Variant>> rows;
  return rows;
}

class TMemoryLayer : public TLayer {
 public:
  static Ptr<TMemoryLayer> New(const Ptr<ILayerDescription>& d) {
    Ptr<TMemoryLayer> l(new TMemoryLayer());
    l->InitFromDescription(d, 0, false);
    l->ConnectDetailController();
    return l;
  }
  // Ignores its arguments and loads all of Rows() without filtering by CapRef. The caption is
  // opened with OpenEmpty instead, so it does not receive the detail rows.
  void Open(const Ptr<IVariables>&, bool) override {
    OpenEmpty();
    TStaticSet& ds = *GetData();
    for (const auto& row : Rows()) {
      ds.Append();
      for (const auto& [k, v] : row) SetAny(ds.FieldByName(k), v);
      ds.Post();
    }
    // Makes the appended rows count as stored ones. Without it they would be pending inserts, and
    // the later check for usUnmodified could not hold.
    ds.CommitUpdates();
  }
};

// Answers what the test says and counts its runs.
class TFakeProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  // With false it plays an update that did not succeed.
  explicit TFakeProcessor(bool answer) : answer_(answer) {}
  bool ProcessQuery(IUpdateQuery*, TQueryRecordBuffer, TQueryRecordBuffer) override {
    ++Runs;
    return answer_;
  }
  int Runs = 0;

 private:
  bool answer_;
};

class DetailSystemFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModule_uLayer();
    // The third row has no RVersion on purpose: the null is sent as version 0 and becomes 1 after
    // a successful update.
    Rows() = {{{"ID", Variant(1)}, {"CapRef", Variant(57)}, {"DocStateRef", Variant(1)}, {"RVersion", Variant(5)}},
              {{"ID", Variant(2)}, {"CapRef", Variant(57)}, {"DocStateRef", Variant(1)}, {"RVersion", Variant(6)}},
              {{"ID", Variant(3)}, {"CapRef", Variant(57)}, {"DocStateRef", Variant(1)}}};
    factory_ = Make<TDynamicObjectFactory>();
    // The name registered here must equal the sub type given to the caption's "Строки" field, and
    // the factory has to be registered before GetDetail asks for that detail.
    factory_->RegisterClass("Тест.Строки", [](IParamValues*) -> Ptr<IInterface> {
      auto d = Description(200, "Тест.Строки");
      AddField(*d, "CapRef", 1, 2);
      Ptr<TMemoryLayer> l = TMemoryLayer::New(d);
      return Ptr<IInterface>(static_cast<ILayer*>(l.get()));
    });
    ObjectFactory().RegisterFactory("TestSystemFieldLayers", factory_);
    // The lambda reads the processor member when it is called, not now, so a test must set it
    // before SaveStateChange.
    DetailServiceHooks().GenerateModifySystemFieldsQuery =
        [this](ILayer& layer, TInterfaceMap& changed, IUpdateQuery* query, const std::string& ids,
               const std::string& versions, IParamValues* extra) -> Ptr<IList> {
      Ids = ids;
      Versions = versions;
      // One mass update as the data access builds it (fails the run when
      // it does not succeed), run by a stand-in processor.
      (void)layer, (void)changed, (void)query, (void)extra;
      auto q = Make<TModifyRecordQuery>("LayerData");
      // With this action a false answer from the processor becomes an exception, which is what
      // fails the save in FailingDetailUpdateFailsTheSaveAndLeavesRowsAlone.
      q->Set_UpdateFailAction(ufaFail);
      q->Set_Processor(processor);
      Ptr<IList> out = Make<TArrayList>();
      out->Add(Variant(Ptr<IUpdateQuery>(q.get())));
      Generated = out->Count();
      return out;
    };

    auto d = Description(100, "Тест.Документ");
    // "CapRef=ID" ties the detail's CapRef to the caption's ID; both are 57 in the data of this
    // fixture.
    AddField(*d, "Строки", 14, -1, 2, "Тест.Строки", "CapRef=ID");
    caption = TMemoryLayer::New(d);
    caption->OpenEmpty();
    TStaticSet& ds = *caption->GetData();
    ds.Append();
    SetAny(ds.FieldByName("ID"), Variant(57));
    SetAny(ds.FieldByName("DocStateRef"), Variant(1));
    ds.Post();
    // Clears the pending insert, so that the edit in SaveStateChange is the one entry in the
    // update log.
    ds.CommitUpdates();
    detail = caption->GetDetail("Строки");
  }
  // The hook captures this fixture and both the hook and the factory are global, so they are
  // removed before the fixture goes away.
  void TearDown() override {
    DetailServiceHooks() = TDetailServiceHooks();
    ObjectFactory().UnregisterFactory("TestSystemFieldLayers");
    caption.reset();
    detail.reset();
    FreeGlobalVars();
  }

  // Changes the caption's state to 2 and runs the system-field query.
  void SaveStateChange() {
    // The log entry supplies both states of the caption record: DocStateRef is 1 in Before and 2
    // in After. A failed ASSERT leaves only this helper, and the calling test goes on.
    TStaticSet& ds = *caption->GetData();
    ds.Edit();
    SetAny(ds.FieldByName("DocStateRef"), Variant(2));
    ds.Post();
    auto log = ds.UpdateLog();
    ASSERT_EQ(log.size(), 1u);
    auto query = Make<TModifyRecordQuery>("LayerData");
    // The query has to carry the field, bound to the caption's dataset, as a real save of the
    // caption would.
    query->FieldValues()->Put("DocStateRef", Make<TSectorQueryParam>(ds, "DocStateRef"));
    auto p = Make<TUpdateSystemFieldsDetailsProcessor>(caption.get(), false, false);
    EXPECT_TRUE(p->ProcessQuery(query.get(), log[0].After, log[0].Before));
  }

  // Null is reported as -1 to keep it apart from a real 0. The walk moves the detail's current
  // record to the end.
  std::vector<int> Column(const std::string& name) {
    std::vector<int> out;
    TStaticSet& dd = *detail->GetData();
    for (dd.First(); !dd.Eof(); dd.Next())
      out.push_back(dd.FieldByName(name)->IsNull() ? -1 : dd.FieldByName(name)->AsInteger());
    return out;
  }
  std::vector<int> Statuses() {
    std::vector<int> out;
    TStaticSet& dd = *detail->GetData();
    for (dd.First(); !dd.Eof(); dd.Next()) out.push_back(dd.UpdateStatus());
    return out;
  }

  Ptr<TDynamicObjectFactory> factory_;
  Ptr<TMemoryLayer> caption;
  Ptr<ILayer> detail;
  Ptr<TFakeProcessor> processor;
  std::string Ids, Versions;
  // Stays -1 as long as the generating hook has not been called.
  int Generated = -1;
};

TEST_F(DetailSystemFieldsTest, StateChangeUpdatesDetailRowsInOneQueryAndRaisesVersions) {
  ASSERT_TRUE(caption->GetData()->FindField("RVersion"));
  processor = Make<TFakeProcessor>(true);
  SaveStateChange();
  // IDs and versions are parallel lists in row order, so row 3 with its null version is the pair 3
  // and 0.
  EXPECT_EQ(Ids, "1,2,3");
  EXPECT_EQ(Versions, "5,6,0");
  EXPECT_EQ(Generated, 1);
  EXPECT_EQ(processor->Runs, 1);
  EXPECT_EQ(Column("DocStateRef"), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(Column("RVersion"), (std::vector<int>{6, 7, 1}));
  // The rows hold new values but are not marked as changed, since the mass update has already
  // taken care of them.
  EXPECT_EQ(Statuses(), (std::vector<int>{usUnmodified, usUnmodified, usUnmodified}));
  // A save that fails afterwards puts the rows back.
  caption->RestoreDetailSystemFields();
  EXPECT_EQ(Column("DocStateRef"), (std::vector<int>{1, 1, 1}));
  // The third version returns to null, not to the 0 that was sent in the query.
  EXPECT_EQ(Column("RVersion"), (std::vector<int>{5, 6, -1}));
}

TEST_F(DetailSystemFieldsTest, FailingDetailUpdateFailsTheSaveAndLeavesRowsAlone) {
  processor = Make<TFakeProcessor>(false);
  // The exception leaves ProcessQuery itself. The single run counted below shows that the update
  // was really tried and not refused beforehand.
  EXPECT_THROW(SaveStateChange(), Exception);
  EXPECT_EQ(processor->Runs, 1);
  // The rows keep their old values without any call to RestoreDetailSystemFields, because they are
  // changed only after the update succeeds.
  EXPECT_EQ(Column("DocStateRef"), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Column("RVersion"), (std::vector<int>{5, 6, -1}));
}

TEST_F(DetailSystemFieldsTest, AcceptedSaveKeepsRowsAndUnchangedStateDoesNothing) {
  processor = Make<TFakeProcessor>(true);
  SaveStateChange();
  // Accepting the save discards the remembered old values, so the restore that follows must leave
  // versions 6, 7 and 1 in place.
  caption->CommitDataUpdates();
  caption->RestoreDetailSystemFields();  // nothing left to restore
  EXPECT_EQ(Column("RVersion"), (std::vector<int>{6, 7, 1}));
  // A second save without a change generates nothing.
  Generated = -1;
  auto query = Make<TModifyRecordQuery>("LayerData");
  TStaticSet& ds = *caption->GetData();
  ds.Edit();
  ds.Post();
  query->FieldValues()->Put("DocStateRef", Make<TSectorQueryParam>(ds, "DocStateRef"));
  auto p = Make<TUpdateSystemFieldsDetailsProcessor>(caption.get(), false, false);
  // The same buffer is passed as new and old, so DocStateRef is 2 on both sides. The processor
  // still returns true, and Generated staying -1 shows that no detail query was asked for.
  const TRecordBuffer b = ds.CurrentBuffer();
  EXPECT_TRUE(p->ProcessQuery(query.get(), b, b));
  EXPECT_EQ(Generated, -1);
}

}  // namespace
}  // namespace vt
