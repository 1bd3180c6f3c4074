// Stateful documents over the records of "Бюджет.Заявки" and the workflow
// factory "System.Workflows": states read from and written into
// DocStateRef, the documents of a whole layer, an action over a layer's
// documents saved with the layer, and schemes obtained by name.

#include "WorkflowDbSuite.h"

#include <algorithm>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/dataset/StaticSet.h"

namespace vt::wftest {
namespace {

// Checks that stateful documents made from a layer's records read and write each record's workflow
// state in DocStateRef, and that schemes can be obtained by name. The suite setup leaves three
// requests with three different states: 11001 has none, 11002 is a draft and 5 is under review.
// Tests open a layer over them, take one document for the current record or a list for all of
// them, and compare the documents with the dataset. Changes stay in the opened dataset until
// Commit, which only the layer action test calls.
class StatefulDocumentsDbTest : public WorkflowDbSuite {
 protected:
  static void SetUpTestSuite() {
    // This static method hides the base one, so the base setup runs only through this explicit
    // call. It comes first because the statements below work on the database it prepares.
    WorkflowDbSuite::SetUpTestSuite();
    // A third request, identifier 5, under review; the second a draft.
    Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00, "
         "DocStateRef) VALUES (5, 1100, 'З-005', '2024-03-01', 10102, 1, 1000.00, 8890202)");
    Exec("UPDATE LayerData SET DocStateRef = 8890201 WHERE ID = 11002");
  }

  Ptr<ILayer> Requests(const std::vector<std::string>& names = {}, const std::vector<std::string>& values = {}) {
    return OpenLayerWhere(*manager_, "Бюджет.Заявки", names, values);
  }
  static int StateOf(ILayer& layer, int id) {
    TStaticSet* data = layer.GetData();
    Variant v = data->Lookup("ID", {Variant(id)}, "DocStateRef");
    // A clear value becomes -1, the number GetState gives for a record without a state, so the two
    // can be compared directly.
    return v.IsClear() ? -1 : v.AsInt();
  }
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
  // the calling test.
  static void Goto(ILayer& layer, int id) { ASSERT_TRUE(layer.GetData()->Locate("ID", Variant(id))); }
};

TEST_F(StatefulDocumentsDbTest, DocumentsOfALayer) {
  Ptr<ILayer> layer = Requests();
  TStaticSet* data = layer->GetData();
  Ptr<IList> docs = GetAllStatefulDocumentsForLayer(layer, nullptr);
  ASSERT_EQ(docs->Count(), 3);
  EXPECT_TRUE(data->Eof()) << "the walk leaves the cursor past the last record";
  std::vector<int> states, ids;
  for (int i = 0; i < docs->Count(); ++i) {
    // The cursor is already past the end, so state and ID must come from the document's own
    // record, not from the current one.
    auto d = docs->Get(i).AsItf<IStatefulDocument>();
    states.push_back(d->GetState());
    ids.push_back(Query<IEntity>(d)->Get_AttributeValue("ID").AsInt());
    EXPECT_EQ(d->GetDocClassName(), "Бюджет.Заявки");
    EXPECT_TRUE(Query<IEntitySource>(d)->Get_SourceObject() == layer.get());
  }
  // In dataset order, a null state as -1.
  std::vector<int> expected;
  // Must be paired with EnableControls, or the ControlsDisabled check below fails.
  data->DisableControls();
  for (data->First(); !data->Eof(); data->Next()) expected.push_back(StateOf(*layer, data->FieldByName("ID")->AsInteger()));
  data->EnableControls();
  EXPECT_EQ(states, expected);
  std::vector<int> sorted = states;
  // Sorting makes the comparison with constants independent of the order in which the layer
  // returns its records.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{-1, kDraft, kReview}));
  EXPECT_TRUE(data->EventsEnabled(1) && data->EventsEnabled(2) && !data->ControlsDisabled()) << "restored";
  // An empty layer has no documents.
  EXPECT_EQ(GetAllStatefulDocumentsForLayer(Requests({"Номер"}, {"нет такой"}), nullptr)->Count(), 0);
  EXPECT_EQ(GetStateNameForLayer("Состояние", nullptr), "DocStateRef");
}

TEST_F(StatefulDocumentsDbTest, SetStateOnTheCurrentRecord) {
  Ptr<ILayer> layer = Requests();
  TStaticSet* data = layer->GetData();
  Goto(*layer, 11001);
  Ptr<IStatefulDocument> doc = GetStatefulDocumentForLayer(layer, nullptr);
  EXPECT_EQ(doc->GetState(), -1);
  doc->SetState(kDraft);
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse) << "edited and posted";
  EXPECT_EQ(doc->GetState(), kDraft);
  // SetState posts to the dataset only; the record is marked modified and still waits for a
  // commit.
  EXPECT_EQ(data->UpdateStatus(), usModified);

  // A record being inserted stays open.
  data->Append();
  Ptr<IStatefulDocument> inserted = GetStatefulDocumentForLayer(layer, nullptr);
  // In insert mode SetState fills the field but leaves posting to the caller, so Cancel can still
  // drop the new record.
  inserted->SetState(kReview);
  EXPECT_EQ(data->State(), TDataSetState::dsInsert);
  EXPECT_EQ(data->FieldByName("DocStateRef")->AsInteger(), kReview);
  data->Cancel();
}

TEST_F(StatefulDocumentsDbTest, SetStateOnAnotherRecordLocatesIt) {
  Ptr<ILayer> layer = Requests();
  TStaticSet* data = layer->GetData();
  Goto(*layer, 11002);
  Ptr<IStatefulDocument> doc = GetStatefulDocumentForLayer(layer, nullptr);
  // The document was taken on 11002. Moving to 5 shows that SetState follows the document's
  // record: 11002 goes from draft to approved and 5 stays under review.
  Goto(*layer, 5);
  doc->SetState(kApproved);
  EXPECT_EQ(data->FieldByName("ID")->AsInteger(), 11002) << "the cursor stays on the document's record";
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(StateOf(*layer, 11002), kApproved);
  EXPECT_EQ(StateOf(*layer, 5), kReview);

  // A record no longer in the dataset.
  Goto(*layer, 5);
  Ptr<IStatefulDocument> gone = GetStatefulDocumentForLayer(layer, nullptr);
  data->Delete();
  // Puts the cursor on a live record without a state, so a write that missed its target would show
  // up as a change from -1.
  Goto(*layer, 11001);
  EXPECT_EQ(MessageOf([&] { gone->SetState(kApproved); }),
            "Не удалось перейти к записи [ID=5] для изменения состояния");
  EXPECT_EQ(StateOf(*layer, 11001), -1) << "no record changed";
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
}

TEST_F(StatefulDocumentsDbTest, AnActionOverALayerIsSavedWithIt) {
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  {
    Ptr<ILayer> layer = Requests();
    Ptr<IList> docs = GetAllStatefulDocumentsForLayer(layer, scheme.get());
    // One request without a state: the start states only.
    scheme->MakeActionForDocuments(docs.get(), "Отправить на рассмотрение");
    // After this first pass 11001 goes from -1 to draft, while 11002 stays a draft although the
    // action could move it on.
    layer->Commit(false);
  }
  {
    // A newly opened layer shows what the commit stored, not what the previous dataset held in
    // memory.
    Ptr<ILayer> layer = Requests();
    EXPECT_EQ(StateOf(*layer, 11001), kDraft);
    EXPECT_EQ(StateOf(*layer, 11002), kDraft);
    EXPECT_EQ(StateOf(*layer, 5), kReview);
    Ptr<IList> docs = GetAllStatefulDocumentsForLayer(layer, scheme.get());
    // Every request now has a state, so the same action makes its jumps: both drafts go to review.
    scheme->MakeActionForDocuments(docs.get(), "Отправить на рассмотрение");
    layer->Commit(false);
  }
  Ptr<ILayer> layer = Requests();
  EXPECT_EQ(StateOf(*layer, 11001), kReview);
  EXPECT_EQ(StateOf(*layer, 11002), kReview);
  EXPECT_EQ(StateOf(*layer, 5), kReview) << "no jump leaves the review by this action";
}

TEST_F(StatefulDocumentsDbTest, TheWorkflowFactory) {
  Ptr<IObjectFactory> f = ObjectFactory().GetFactory("System.Workflows");
  ASSERT_TRUE(f);
  Ptr<ILayerBackedFactory> backed = Query<ILayerBackedFactory>(f);
  ASSERT_TRUE(backed);
  EXPECT_EQ(backed->GetComponentClassName(), "Платформа.Состояния.СхемыДокументооборота");
  EXPECT_EQ(backed->GetComponentNameAttribute(), "Название");
  const std::vector<std::string> names = f->GetSupportedClassNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(kDemoScheme)), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), "Т.Цепочка"), names.end());
  EXPECT_TRUE(f->ClassSupported(kDemoScheme));
  EXPECT_FALSE(f->ClassSupported("Нет такой схемы"));
  // Each request builds a new scheme object.
  Ptr<IStateWorkflow> one = Scheme("Т.Цепочка"), two = Scheme("Т.Цепочка");
  EXPECT_FALSE(one == two);
  // The jumps are separate objects too, so two copies of a scheme do not share them.
  EXPECT_FALSE(JumpNamed(one, "АБ") == JumpNamed(two, "АБ"));
  // The name of a scheme creates it through the object factory.
  Ptr<IStateWorkflow> made;
  // The caller gives only the scheme's name here, without choosing the workflow factory first.
  EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IStateWorkflow>(kDemoScheme, made));
  EXPECT_EQ(made->GetName(), kDemoScheme);
  try {
    f->GetChild("Т.Нет");
    // Without this line the test would pass silently if GetChild returned instead of throwing.
    ADD_FAILURE() << "no failure";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.MethodName(), "GetChild");
    EXPECT_EQ(e.BareMessage(), "Схема состояний под названием Т.Нет отсутствует");
  }
  // A document in memory.
  Ptr<IStatefulDocument> memory = Doc("Бюджет.Заявки", -1);
  EXPECT_EQ(memory->GetDocClassName(), "Бюджет.Заявки");
  memory->SetState(kDraft);
  EXPECT_EQ(memory->GetState(), kDraft);
}

}  // namespace
}  // namespace vt::wftest
