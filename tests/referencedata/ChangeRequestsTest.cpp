// Change requests over the demo database: the controlled handbook of state
// programmes and its activities saved into a request's change records (the
// handbook table read back unchanged after every save), the reading of
// requests in batches, the context fields and record location, and the
// unit's registration table.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/referencedata/HandBookCommit.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kPrograms = "НСИ.ГосПрограммы";
constexpr const char* kActivities = "НСИ.ГосПрограммы.Мероприятия";
// The order by ID is fixed because the result is compared as one text before and after each case.
constexpr const char* kStoredRows =
    "select ID, LayerRef, StrField00, StrField01, StrField02, FloatField00, NaturalKey from LayerData "
    "where LayerRef in (8672000, 8672010) order by ID";

// Gives each case its own copy of a demo database that is built once for the suite. Programs()
// makes a new request and opens the handbook with that request's change layer in its context;
// Activities() does the same for the detail of the current programme. A case then edits records,
// commits and compares Changes() with the expected text. Both layers of the request are kept in
// members, so they stay alive for the whole case.
class ChangeRequestsTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("referencedata"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The constructors and save builders are registered by the callback handed to Start, before a
    // case opens its first layer.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // Taken before the case touches anything, so TearDown has the untouched rows to compare with.
    stored_ = Rows(kStoredRows);
  }
  void TearDown() override {
    // Whatever a case did, the handbook's own rows are as they were.
    if (!HasFailure()) EXPECT_EQ(Rows(kStoredRows), stored_);
    layertest::TDemoManagerCase::TearDown();
  }

  // The rows of a query as text, one line per row.
  std::string Rows(const std::string& sql) {
    // Parameters left over from an earlier query are cleared first, because this text has none of
    // its own. The flag true asks for a result set, which GetSource then hands over; Exec passes
    // false for statements that return no rows.
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    std::string out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      for (int i = 0; i < rows->FieldCount(); ++i) out += rows->Fields(i)->AsString() + "|";
      out += "\n";
    }
    return out;
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  // The in-memory columns a handbook under requests carries.
  static void AddRequestColumns(ILayer& layer) {
    // These columns exist in memory only and are not part of the stored handbook. The context
    // column is filled last, by NCIFillLayerFields.
    TStaticSet& d = *layer.GetData();
    NciAddDataSetField(d, kNciRecordCaptionKeyField, TFieldType::ftString, 768);
    NciAddDataSetField(d, kNciDetailCountField, TFieldType::ftInteger);
    NciAddDataSetField(d, kNciRequestNoteField, TFieldType::ftString, 1024);
    NciAddDataSetField(d, kNciRequestAdminNoteField, TFieldType::ftString, 1024);
    NciAddDataSetField(d, kNciDecisionField, TFieldType::ftInteger);
    NciAddDataSetField(d, kNciUpdateStatusField, TFieldType::ftInteger);
    NCIFillLayerFields(&layer);
  }
  // The programmes under a request: opened, prepared, the change layer in
  // their context and the request query builders on their save.
  Ptr<ILayer> Programs(int options = 0) {
    // A new request of the handbook; its change records are the header's
    // detail, as the document editor makes them.
    header_ = Layer(kNciHeaderLayer);
    header_->Open(CoVariables::Create(), true);
    // The header record is posted before the detail is fetched, so that the change records have an
    // owner.
    Add(*header_->GetData(), {{kNciRequestNumberField, Variant(3)}, {kNciLayerAliasField, Variant(kPrograms)}});
    changes_ = header_->GetDetail(kNciChangesDetail);
    // The request starts empty, so whatever Changes() shows later was written by the case itself.
    EXPECT_EQ(changes_->GetData()->RecordCount(), 0);
    Ptr<ILayer> h;
    // The options are passed on when the layer is created. One case uses them to switch off the
    // layer's own check of natural keys.
    manager_->CreateLayer(Variant(std::string(kPrograms)), options, h);
    h->Open(CoVariables::Create(), true);
    AddRequestColumns(*h);
    // The commit looks for the change layer in this context entry and fails without it, so it has
    // to be set before the first save.
    h->GetContextParams()->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes_)));
    ConnectHandBookCommitBuilders(h.get());
    return h;
  }
  // The activities of the programme the handbook stands on, prepared the
  // same way (their caption key is the programme's key).
  Ptr<ILayer> Activities(ILayer& programs) {
    // The detail belongs to the record the programmes stand on, so the caller must locate the
    // programme before calling this.
    Ptr<ILayer> d = programs.GetDetail("Мероприятия");
    AddRequestColumns(*d);
    TStaticSet& data = *d->GetData();
    const std::string key = programs.GetData()->FieldByName("NaturalKey")->AsString();
    // The key goes straight into the buffer of each visible record, with no Edit and Post and
    // without moving the current record.
    for (int r = 0; r < data.VisibleCount(); ++r)
      data.FieldByName(kNciRecordCaptionKeyField)->Sector()->SetBufString(data.VisibleBuffer(r), key);
    d->GetContextParams()->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes_)));
    ConnectHandBookCommitBuilders(d.get());
    return d;
  }

  // A failed ASSERT leaves only this helper, not the case that called it. The record is found by
  // its present code, so after a change of code the new one must be used. The edit stays in the
  // data set until Commit.
  static void Set(TStaticSet& d, const std::string& code, const std::string& field, const Variant& value) {
    ASSERT_TRUE(d.Locate("Код", Variant(code))) << code;
    d.Edit();
    d.FieldByName(field)->SetValue(value);
    d.Post();
  }
  static void Add(TStaticSet& d, std::initializer_list<std::pair<const char*, Variant>> values) {
    d.Append();
    for (const auto& [f, v] : values) d.FieldByName(f)->SetValue(v);
    d.Post();
  }
  static void Remove(TStaticSet& d, const std::string& code) {
    ASSERT_TRUE(d.Locate("Код", Variant(code))) << code;
    d.Delete();
  }
  // A status that was never filled reads as 0. The call also moves the current record to the one
  // asked for.
  static int UpdateStatusOf(TStaticSet& d, const std::string& code) {
    EXPECT_TRUE(d.Locate("Код", Variant(code))) << code;
    TField* f = d.FieldByName(kNciUpdateStatusField);
    return f->IsNull() ? 0 : f->AsInteger();
  }

  // "alias/key status [field:old>new/status ...]" per change record, in
  // key order.
  std::string Changes() {
    // Turns the change layer into text that can be compared whole. A programme changed in one
    // field reads "НСИ.ГосПрограммы/02 2 Наименование:old>new/2". A record of a detail has its
    // owner's key and a semicolon before its own, as in "01;01.2".
    TStaticSet& c = *changes_->GetData();
    std::vector<std::string> lines;
    for (int r = 0; r < c.VisibleCount(); ++r) {
      // The current record has to be moved for real, because the field rows fetched below are
      // those of the current change record.
      c.SetCurrentBuffer(c.VisibleBuffer(r));
      std::string line = c.FieldByName(kNciAliasField)->AsString() + "/" +
                         (c.FieldByName(kNciCaptionKeyField)->AsString().empty()
                              ? ""
                              : c.FieldByName(kNciCaptionKeyField)->AsString() + ";") +
                         c.FieldByName(kNciNaturalKeyField)->AsString() + " " +
                         c.FieldByName(kNciStatusField)->AsString();
      // The note marks a change record that the save made for an owner, not one that comes from an
      // edit of that record.
      if (c.FieldByName(kNciAdminNoteField)->AsString() == kNciGeneratedRecordNote) line += " generated";
      Ptr<ILayer> rows = changes_->GetDetail(kNciFieldRowsDetail);
      TStaticSet& f = *rows->GetData();
      std::vector<std::string> fields;
      for (int i = 0; i < f.VisibleCount(); ++i) {
        const TRecordBuffer b = f.VisibleBuffer(i);
        auto text = [&](const char* n) {
          const Variant v = f.FieldByName(n)->GetBufValue(b);
          // Null is shown as its own sign so that it cannot be mistaken for an empty string.
          return v.IsClear() ? std::string("∅") : v.AsString();
        };
        fields.push_back(text(kNciFieldNameField) + ":" + text(kNciOldValueField) + ">" + text(kNciValueField) + "/" +
                         text(kNciStatusField));
      }
      // Sorting the rows, and later the lines, makes the text independent of the order in which
      // the save wrote them.
      std::sort(fields.begin(), fields.end());
      for (const auto& x : fields) line += " " + x;
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
  // Returns the message of the exception. If nothing was thrown it returns a plain text, so a save
  // that wrongly succeeds shows up in the comparison.
  static std::string ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  // Static, because the database file is made before the first case and removed after the last
  // one.
  static inline std::string template_;
  std::string stored_;
  Ptr<ILayer> header_, changes_;
};

// ---- The save written as change records --------------------------------------------

TEST_F(ChangeRequestsTest, InsertThenDeleteLeavesNothing) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Add(d, {{"Код", Variant("04")}, {"Наименование", Variant("Цифровое развитие")}});
  h->Commit(false);
  // A field added empty has no row.
  EXPECT_EQ(Changes(), "НСИ.ГосПрограммы/04 3 Код:∅>04/3 Наименование:∅>Цифровое развитие/3\n");
  EXPECT_EQ(UpdateStatusOf(d, "04"), nusAdded);
  // The record was added in this same request, so deleting it takes the change record away. It
  // does not become a record of a deletion.
  Remove(d, "04");
  h->Commit(false);
  EXPECT_EQ(Changes(), "");
}

TEST_F(ChangeRequestsTest, EditedBackDropsTheChangeUnlessDetailsChanged) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Set(d, "02", "Наименование", Variant("Здравоохранение"));
  h->Commit(false);
  EXPECT_EQ(Changes(), "НСИ.ГосПрограммы/02 2 Наименование:Развитие здравоохранения>Здравоохранение/2\n");
  EXPECT_EQ(UpdateStatusOf(d, "02"), nusModified);
  // The new value equals the one first loaded, so nothing is left to request and both the field
  // row and the change record go.
  Set(d, "02", "Наименование", Variant("Развитие здравоохранения"));
  h->Commit(false);
  EXPECT_EQ(Changes(), "");
  EXPECT_EQ(UpdateStatusOf(d, "02"), nusUnchanged);

  // With changed detail records the change record stays, as unchanged.
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  d.Edit();
  d.FieldByName("Наименование")->SetValue(Variant("Образование"));
  // A count above zero says that detail records have changed too. That is what keeps the change
  // record alive in the next step.
  d.FieldByName(kNciDetailCountField)->SetValue(Variant(1));
  d.Post();
  h->Commit(false);
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  d.Edit();
  d.FieldByName("Наименование")->SetValue(Variant("Развитие образования"));
  d.FieldByName(kNciDetailCountField)->SetValue(Variant(2));
  d.Post();
  h->Commit(false);
  // The name is back at its loaded value, so its row is gone. The record stays with status 0
  // because of the detail count.
  EXPECT_EQ(Changes(), "НСИ.ГосПрограммы/01 0\n");
  EXPECT_EQ(UpdateStatusOf(d, "01"), nusUnchanged);
}

TEST_F(ChangeRequestsTest, FieldEditedTwiceKeepsTheLoadedValue) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Set(d, "02", "Наименование", Variant("Здравоохранение"));
  h->Commit(false);
  Set(d, "02", "Наименование", Variant("Здоровье"));
  Set(d, "02", "Ответственный", Variant("Минздрав"));
  h->Commit(false);
  // The old value is still the loaded one, not "Здравоохранение" from the first save. The second
  // field joins the same change record.
  EXPECT_EQ(Changes(),
            "НСИ.ГосПрограммы/02 2 Наименование:Развитие здравоохранения>Здоровье/2 "
            "Ответственный:Министерство здравоохранения>Минздрав/2\n");
}

TEST_F(ChangeRequestsTest, AddedRecordStaysAddedAndItsNewKeyMovesDownItsDetails) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Add(d, {{"Код", Variant("04")}, {"Наименование", Variant("Цифровое развитие")}});
  h->Commit(false);
  // Edited twice and back: the added record keeps its latest values.
  Set(d, "04", "Наименование", Variant("Цифровая экономика"));
  h->Commit(false);
  Set(d, "04", "Наименование", Variant("Цифровое развитие"));
  h->Commit(false);
  // For an added record there is no loaded value to return to, so the edits only replace the new
  // value: the old one stays null and the status stays 3.
  EXPECT_EQ(Changes(), "НСИ.ГосПрограммы/04 3 Код:∅>04/3 Наименование:∅>Цифровое развитие/3\n");

  // Programme 01, stored, whose change record says it was added in the
  // request: its new code moves down to its activities.
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  // The activities are opened while the data set stands on 01, and their layer is held in a
  // variable so that its keys can be read after the save.
  Ptr<ILayer> a = Activities(*h);
  TStaticSet& c = *changes_->GetData();
  c.Append();
  c.FieldByName(kNciAliasField)->SetValue(Variant(std::string(kPrograms)));
  c.FieldByName(kNciCaptionKeyField)->SetValue(Variant(""));
  c.FieldByName(kNciNaturalKeyField)->SetValue(Variant("01"));
  // Marking the stored programme as added makes the save treat its code as one that may still
  // change along with its details.
  c.FieldByName(kNciStatusField)->SetValue(Variant(ncsAdded));
  c.Post();
  Set(d, "01", "Код", Variant("07"));
  h->Commit(false);
  ASSERT_TRUE(d.Locate("Код", Variant("07")));
  EXPECT_EQ(d.FieldByName("NaturalKey")->AsString(), "07");
  EXPECT_EQ(UpdateStatusOf(d, "07"), nusAdded);
  TStaticSet& ad = *a->GetData();
  // The two activities must have been given the new key by the save of the programme; the case
  // never commits the activities themselves.
  ASSERT_EQ(ad.VisibleCount(), 2);
  for (int r = 0; r < ad.VisibleCount(); ++r) EXPECT_EQ(ad.Value(r, kNciRecordCaptionKeyField).AsString(), "07");
  // The change record is now found under 07 and keeps its status 3. Its field row has status 2,
  // because the record was loaded with the code 01 and so has an old value.
  EXPECT_EQ(Changes(),
            "НСИ.ГосПрограммы/04 3 Код:∅>04/3 Наименование:∅>Цифровое развитие/3\n"
            "НСИ.ГосПрограммы/07 3 Код:01>07/2\n");
}

TEST_F(ChangeRequestsTest, NoteOnlyChangeWritesNoFieldRow) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Set(d, "02", kNciRequestNoteField, Variant("проверить наименование"));
  h->Commit(false);
  // A note is not a handbook field, so with no other change there is neither a field row nor a
  // change record.
  EXPECT_EQ(Changes(), "");
  EXPECT_EQ(UpdateStatusOf(d, "02"), nusUnchanged);
}

TEST_F(ChangeRequestsTest, DeletionWritesTheLoadedValuesButNoNulls) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Remove(d, "03");
  h->Commit(false);
  // Here the loaded value is the old one and null is the new one, both with status 1. A field that
  // was null when loaded would have nothing to show and gets no row.
  EXPECT_EQ(Changes(), "НСИ.ГосПрограммы/03 1 Код:03>∅/1 Наименование:Охрана окружающей среды>∅/1\n");
}

TEST_F(ChangeRequestsTest, CancelledRecordLosesItsChangeRecord) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  Set(d, "02", "Наименование", Variant("Здравоохранение"));
  h->Commit(false);
  // Makes sure there is a change record to lose; otherwise the empty result below would prove
  // nothing.
  ASSERT_NE(Changes(), "");
  Set(d, "02", kNciDecisionField, Variant(kNciDecisionCancelled));
  h->Commit(false);
  EXPECT_EQ(Changes(), "");
  EXPECT_EQ(UpdateStatusOf(d, "02"), nusUnchanged);
  // The decision is used up by the save. If it stayed, the next save of this record would cancel
  // its changes again.
  EXPECT_TRUE(d.FieldByName(kNciDecisionField)->IsNull());
}

TEST_F(ChangeRequestsTest, DetailChangeGeneratesOwnerChangesUpTheChain) {
  Ptr<ILayer> h = Programs();
  TStaticSet& d = *h->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  Ptr<ILayer> a = Activities(*h);
  EXPECT_EQ(NCIGetLayerContextFields(a.get()), "КодБК,Код");
  Set(*a->GetData(), "01.2", "Наименование", Variant("Профессиональное образование"));
  // Only the activities are committed. The change record of programme 01 comes from this save, so
  // that the request also names the owner of the changed record.
  a->Commit(false);
  EXPECT_EQ(Changes(),
            "НСИ.ГосПрограммы.Мероприятия/01;01.2 2 Наименование:Среднее профессиональное образование>"
            "Профессиональное образование/2\n"
            "НСИ.ГосПрограммы/01 2 generated\n");
  TStaticSet& c = *changes_->GetData();
  ASSERT_TRUE(c.Locate(kNciNaturalKeyField, Variant("01.2")));
  EXPECT_EQ(c.FieldByName(kNciCaptionAliasField)->AsString(), kPrograms);
  // The values follow the order of the context fields: 0704 from the first and 01.2 from the
  // second.
  EXPECT_EQ(c.FieldByName(kNciCaptionContextField)->AsString(), "0704,01.2");
}

TEST_F(ChangeRequestsTest, KeyAlreadyInTheRequestStopsTheSave) {
  const std::string message = "Нарушена уникальность натурального ключа в слое \"НСИ.ГосПрограммы\":\r\n";
  {
    // Added twice in one request.
    Ptr<ILayer> h = Programs();
    TStaticSet& d = *h->GetData();
    Add(d, {{"Код", Variant("04")}, {"Наименование", Variant("Цифровое развитие")}});
    h->Commit(false);
    Add(d, {{"Код", Variant("04")}, {"Наименование", Variant("Ещё одна")}});
    // The first 04 was written as a change record and not as a handbook row, so a look at the
    // stored rows alone would miss it. The save has to check the records of the request as well.
    EXPECT_EQ(ErrorOf([&] { h->Commit(false); }), message + "04");
  }
  {
    // Deleted earlier in the request (the stored row stays, so the
    // database's own check is switched off for this layer).
    Ptr<ILayer> h = Programs(kLayerOptionNoNaturalKeyCheck);
    TStaticSet& d = *h->GetData();
    Remove(d, "03");
    h->Commit(false);
    Add(d, {{"Код", Variant("03")}, {"Наименование", Variant("Экология")}});
    // A key deleted in the request counts as taken too, so a new record cannot reuse it within the
    // same request.
    EXPECT_EQ(ErrorOf([&] { h->Commit(false); }), message + "03");
  }
  {
    // The key of another stored record: the layer's own check guards the
    // request query.
    Ptr<ILayer> h = Programs();
    Set(*h->GetData(), "03", "Код", Variant("02"));
    const std::string error = ErrorOf([&] { h->Commit(false); });
    // Only the start of the message is compared here, and the offending value is looked for
    // separately, since the layer's own check words the rest differently.
    EXPECT_EQ(error.rfind("Нарушена уникальность натурального ключа в слое ", 0), 0u) << error;
    EXPECT_NE(error.find("\"Код\" = 02"), std::string::npos) << error;
    // The failed check must come before the writing, so no change record is left behind.
    EXPECT_EQ(Changes(), "");
  }
}

TEST_F(ChangeRequestsTest, SaveWithoutTheLayerOrTheChangeLayerFails) {
  // No change layer in the handbook's context.
  Ptr<ILayer> h = Programs();
  // Programs() has already set the entry, so it is taken out again to reach the error.
  h->GetContextParams()->Remove(kNciHistoryVar);
  Set(*h->GetData(), "02", "Наименование", Variant("Здравоохранение"));
  EXPECT_NE(ErrorOf([&] { h->Commit(false); }).find(kNciNoHistoryMessage), std::string::npos);

  // A query that outlives its layer.
  Ptr<IParamValues> bag = NewParams();
  Ptr<IParamValues> queries = NewParams();
  {
    Ptr<ILayer> gone = Layer(kPrograms);
    gone->Open(CoVariables::Create(), true);
    bag->Set_Value(kSaveLayerEntry, Variant(Ptr<IInterface>(gone)));
    bag->Set_Value(kSaveQueriesEntry, Variant(Ptr<IInterface>(queries)));
    // Builds the query for a modified record and puts it into the queries bag, which lives on
    // after the inner block.
    Make<TCreateCommitQueryForLayer>(ncmModify)->Perform(bag.get());
    // The bag still refers to the layer. It is emptied and the layer finalised, so that the query
    // is left without its layer when it runs below.
    bag->Clear();
    if (auto o = gone.as<IObject>()) o->Finalize();
  }
  Ptr<IUpdateQuery> q = queries->AsItf<IUpdateQuery>(kMainQueryName);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Get_Note(), std::string(kInsertQueryNote) + kPrograms);
  // The query must notice that its layer is gone and say so, rather than use the finalised object.
  EXPECT_NE(ErrorOf([&] { q->Get_Processor()->ProcessQuery(q.get(), 0, 0); }).find(kNciLayerGoneMessage),
            std::string::npos);
}

// ---- Reading requests -----------------------------------------------------------------

TEST_F(ChangeRequestsTest, RequestsAreReadSixteenAtATime) {
  // Fifteen more requests of the handbook, each with one change and one row.
  for (int n = 3; n <= 17; ++n) {
    // The identifiers follow from n: for 4 the header is 99672004 and its change record 99672104.
    // Odd numbers get no account and even ones 2000000, so both kinds of request go through the
    // reading.
    const std::string id = std::to_string(99672100 + n), header = std::to_string(99672000 + n);
    Exec("insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00) values (" + header +
         ", 8672020, " + (n % 2 ? "NULL" : "2000000") + ", " + std::to_string(n) + ", 'НСИ.ГосПрограммы')");
    Exec("insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, "
         "IntField01, IntField04) values (" + id + ", 8672030, " + (n % 2 ? "NULL" : "2000000") + ", " + header +
         ", 'НСИ.ГосПрограммы', '02', '', 2, " + std::to_string(n) + ")");
  }
  Ptr<ILayer> rows, changes;
  // With fifteen requests on top of the demo ones the limit of sixteen is passed, and the result
  // is 2; the other reads in these tests give 1.
  EXPECT_EQ(NCIGetAllRequestsForLayer(kPrograms, nullptr, 0, rows, changes), 2);
  // Whole requests: the activity's change of request 1 comes too.
  EXPECT_EQ(changes->GetData()->RecordCount(), 4 + 15);
  // The inserted change records have no field rows, so the seven come from the demo data alone.
  EXPECT_EQ(rows->GetData()->RecordCount(), 7);
  EXPECT_FALSE(NciRequestContextFieldAdded());
  // Reading, including the columns filled in on the way, must not leave anything that a later save
  // would write.
  EXPECT_FALSE(changes->GetData()->UpdatesPending());
  NCIFillCaptionIDForInfo(changes.get(), rows.get());
  TStaticSet& f = *rows->GetData();
  // The name of a field alone occurs in several change records, so the row is found by field name
  // and natural key together.
  ASSERT_TRUE(f.Locate(std::string(kNciFieldNameField) + ";" + kNciNaturalKeyField,
                       std::vector<Variant>{Variant("Код"), Variant("03")}));
  EXPECT_EQ(f.FieldByName(kNciCaptionIdField)->AsInteger(), 8672143);

  // Only the changes of the other handbook.
  Ptr<ILayer> rows2, changes2;
  EXPECT_EQ(NCIGetAllRequestsForLayer(kActivities, nullptr, kNciReadChanges, rows2, changes2), 1);
  // With this option only the change records are read, and the layer for the field rows is left
  // null.
  EXPECT_FALSE(rows2);
  EXPECT_EQ(changes2->GetData()->RecordCount(), 3);
}

TEST_F(ChangeRequestsTest, RequestsAreReadWithTheUsersAccounts) {
  // sidorova's personal accounts reach the requests without an account:
  // request 1 (the education ministry's) is not read, nor its field rows.
  config_.UserLogin = "sidorova";
  // The manager is started again so that the reading runs under the login set above.
  Restart();
  Ptr<ILayer> rows, changes;
  EXPECT_EQ(NCIGetAllRequestsForLayer(kPrograms, nullptr, 0, rows, changes), 1);
  // An ASSERT, because the next line reads record 0 and needs it to exist.
  ASSERT_EQ(changes->GetData()->RecordCount(), 1);
  EXPECT_EQ(changes->GetData()->Value(0, kNciNaturalKeyField).AsString(), "03");
  EXPECT_EQ(rows->GetData()->RecordCount(), 2);
}

TEST_F(ChangeRequestsTest, RequestKeysReachTheQueryAsValues) {
  struct Case {
    Variant account;
    int number;
    const char* tail;
  };
  const Case cases[] = {{Variant::Null(), 2, " is NULL"}, {Variant(2000000), 1, "=2000000"}, {Variant(-7), 0, "=-7"}};
  std::vector<Ptr<INCIRequestID>> ids;
  for (const Case& c : cases) {
    ids.push_back(Make<TNCIRequestID>(c.account, c.number));
    // A missing account needs "is NULL", since in SQL a comparison with "=" is never true for
    // null.
    EXPECT_EQ(ids.back()->Get_FacialAccSQLCondition(), c.tail);
  }
  EXPECT_EQ(ids[0]->GetFacialAccCls(), -1);
  // Takes one request from position 0. Its account is null and gives no parameter, so the number
  // is the only one.
  Ptr<IDocCondition> one = NCIRequestsCondition(ids, 0, 1);
  const TSqlCondition sql = one->GetSQL();
  EXPECT_NE(sql.text.find("IS NULL"), std::string::npos) << sql.text;
  // The request number is 2, so finding that digit in the text would mean it was written into the
  // SQL instead of being passed as a parameter.
  EXPECT_EQ(sql.text.find('2'), std::string::npos) << sql.text;
  ASSERT_EQ(sql.params.size(), 1u);
  const TSqlCondition all = NCIRequestsCondition(ids, 0, ids.size())->GetSQL();
  EXPECT_EQ(all.text.find("2000000"), std::string::npos) << all.text;
  // The first request gives one parameter, its number, and the other two give an account and a
  // number each: 1 + 2 + 2 = 5.
  EXPECT_EQ(all.params.size(), 5u);
  // Position 3 is just past the last request, so there is no condition to build and the result is
  // null.
  EXPECT_FALSE(NCIRequestsCondition(ids, 3, 16));
  // Two to the power of 40 does not fit a 32-bit integer and must be refused, not cut down. The
  // cast comes before the shift because the shift itself would overflow an int.
  EXPECT_THROW(TNCIRequestID(Variant(static_cast<long long>(1) << 40), 1), EIllegalArgumentException);
}

TEST_F(ChangeRequestsTest, ChangeLayerWithoutContextColumnMatchesByKeyAlone) {
  Exec("delete from LayerFields where ID = 8672036");
  // The field description was deleted behind the manager's back, so it has to start again to see
  // the layer without that column.
  Restart();
  Ptr<ILayer> rows, changes;
  // An empty name reads the requests of all handbooks, not of a single one.
  EXPECT_EQ(NCIGetAllRequestsForLayer("", nullptr, 0, rows, changes), 1);
  EXPECT_TRUE(NciRequestContextFieldAdded());
  TStaticSet& c = *changes->GetData();
  ASSERT_TRUE(c.FindField(kNciCaptionContextField));
  // Every request of every handbook: those of the programmes and the types of institutions.
  EXPECT_EQ(c.RecordCount(), 7);

  Ptr<ILayer> h = Layer(kActivities);
  h->Open(CoVariables::Create(), true);
  NCIFillLayerFields(h.get());
  ASSERT_TRUE(c.Locate(kNciNaturalKeyField, Variant("02")));
  c.Edit();
  c.FieldByName(kNciNaturalKeyField)->SetValue(Variant("01.2"));
  // The key belongs to a real activity but the first context value does not: the stored one is
  // 0704. Matching by key alone therefore finds the record, while the full comparison below must
  // fail.
  c.FieldByName(kNciCaptionContextField)->SetValue(Variant("9999,01.2"));
  c.Post();
  EXPECT_TRUE(NCILocateRecordForHistorySimple(c, h.get()));
  EXPECT_EQ(h->GetData()->FieldByName("Код")->AsString(), "01.2");
  EXPECT_FALSE(NCILocateRecordForHistory(c, h.get()));
}

// ---- Context fields and record location -------------------------------------------------

TEST_F(ChangeRequestsTest, ContextFieldsAreWholeItemsAndCached) {
  Ptr<ILayer> programs = Layer(kPrograms);
  programs->Open(CoVariables::Create(), true);
  EXPECT_EQ(NCIGetLayerContextFields(programs.get()), "");
  // The result is stored even when it is empty, so a layer without context fields is not worked
  // out again on each call.
  EXPECT_TRUE(programs->GetContextParams()->Has(kNciContextFieldsVar));

  Ptr<ILayer> activities = Layer(kActivities);
  activities->Open(CoVariables::Create(), true);
  EXPECT_EQ(NCIGetLayerContextFields(activities.get()), "КодБК,Код");
  // A different value is planted on purpose. Getting it back proves that the stored text is used
  // and not worked out anew.
  activities->GetContextParams()->SetValue(kNciContextFieldsVar, Variant("Код"));
  EXPECT_EQ(NCIGetLayerContextFields(activities.get()), "Код");

  // The column is added with the rows and the current record kept.
  TStaticSet& d = *activities->GetData();
  ASSERT_FALSE(d.FindField(kNciRecordContextField));
  ASSERT_TRUE(d.Locate("Код", Variant("01.2")));
  const int count = d.RecordCount();
  // The planted value has to go first, or the column would be filled from "Код" alone and hold
  // 01.2 instead of 0704,01.2.
  activities->GetContextParams()->Remove(kNciContextFieldsVar);
  NCIFillLayerFields(activities.get());
  EXPECT_EQ(d.RecordCount(), count);
  EXPECT_EQ(d.FieldByName("Код")->AsString(), "01.2");
  EXPECT_EQ(d.FieldByName(kNciRecordContextField)->AsString(), "0704,01.2");
  // Adding and filling the column must not mark the records as changed, or the next commit would
  // try to save them.
  EXPECT_FALSE(d.UpdatesPending());
}

TEST_F(ChangeRequestsTest, ContextTextsFromTheDatabaseAreReadSafely) {
  Ptr<ILayer> h = Layer(kActivities);
  h->Open(CoVariables::Create(), true);
  TStaticSet& d = *h->GetData();
  // The value holds a blank, quotes and a comma, which are the characters that clash with the
  // comma-separated context text. The edit is not committed.
  Set(d, "01.1", "КодБК", Variant("07 \"02\",x"));
  Ptr<ILayer> changes = Layer(kNciChangesLayer);
  changes->OpenEmpty();
  TStaticSet& c = *changes->GetData();
  struct Case {
    // A std::string rather than a literal pointer, so that the case with a NUL keeps its full
    // length of ten bytes.
    std::string context;
    bool found;
  };
  const Case cases[] = {
      {NCIGetRecordContext("КодБК,Код", d), true},   // quoted as written
      {"\"07 \"\"02\"\",x\",01.1", true},
      {"07 \"02\",x,01.1", false},                    // unquoted: other parts
      {"\"0702", false},                              // an open quote
      {std::string("0702\0,01.1", 10), false},        // a NUL byte
      {std::string(255, ','), false},                 // many empty parts
      {"", true},                                     // no context: by key alone
  };
  for (const Case& k : cases) {
    c.Append();
    c.FieldByName("Заявка")->SetValue(Variant(8672130));
    c.FieldByName(kNciNaturalKeyField)->SetValue(Variant("01.1"));
    c.FieldByName(kNciCaptionContextField)->SetValue(Variant(k.context));
    c.Post();
    // Moves off the record found by the case before, so that its position cannot pass for a new
    // find.
    d.First();
    // The context is cut to 40 characters in the failure message because one case is 255 commas
    // long.
    EXPECT_EQ(NCILocateRecordForHistorySilent(c, h.get(), "КодБК,Код"), k.found) << k.context.substr(0, 40);
    if (k.found) {
      EXPECT_EQ(d.FieldByName("Код")->AsString(), "01.1");
    }
  }
}

TEST_F(ChangeRequestsTest, TemporaryIdentifiersNeverRepeat) {
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(NciTakeTemporaryRecordID());
  // The numbers run downwards from -1, which keeps them apart from the positive identifiers of
  // stored records. The exact list needs a count that nothing has drawn on before this case.
  EXPECT_EQ(ids, (std::vector<int>{-1, -2, -3, -4, -5}));
}

// ---- Registration ---------------------------------------------------------------------

TEST_F(ChangeRequestsTest, TheUnitsNamesAreRegisteredOrListedAsPending) {
  const auto& table = NormativeReferenceTable();
  // An ASSERT, because the positions 26 and 36 are read below without a further check.
  ASSERT_EQ(table.size(), 37u);
  std::vector<int> classes, named;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The lists hold row numbers counted from 1, so row 27 is table[26] and the last row, 37, is
    // table[36].
    if (table[i].Kind == TNciRowKind::Class) classes.push_back(static_cast<int>(i) + 1);
    if (table[i].Kind == TNciRowKind::NamedObject) named.push_back(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(classes, (std::vector<int>{11, 19, 21, 25, 29}));
  EXPECT_EQ(named, (std::vector<int>{24}));
  EXPECT_STREQ(table[26].Name, kNsiHistoryController);
  EXPECT_STREQ(table[36].Name, kNsiUpdateKeysController);

  // Every name of the table has its class: none is left to come.
  std::vector<std::string> pending;
  // Names waiting in other units are left out, so they cannot affect this comparison.
  for (const TPendingName& p : PendingNames())
    if (p.Unit == kNormativeReferenceUnit) pending.push_back(p.Name);
  std::vector<std::string> expected;
  for (const TNciRegistrationRow* row : PendingNormativeReferenceRows()) expected.push_back(row->Name);
  EXPECT_EQ(pending, expected);
  EXPECT_TRUE(pending.empty());
  // The routine is the unit's row of the start-up table.
  bool found = false;
  // The result stays false both when the unit has no row in the table and when its row is only a
  // placeholder.
  for (const TModuleInitEntry& e : ModuleInitTable())
    if (e.Name == kNormativeReferenceUnit) found = !e.Placeholder;
  EXPECT_TRUE(found);
  // The routine is called directly here as well, and registering the names must not throw.
  EXPECT_NO_THROW(InitModule_uNormativeReferenceInfo());
}

}  // namespace
}  // namespace vt
