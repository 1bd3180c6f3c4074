// A handbook under a request over the demo database: the request laid over
// the handbook's stored records for the user and for the administrator,
// each edit recorded into the loaded request at once, the caption chain's
// marks, the colours, hints and filter of the grid, and the evented
// collection of filter options.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/EventedParamValues.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RecordStatus.h"
#include "lib/referencedata/RequestEditor.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Words.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Loads requests (sets of proposed edits to a handbook) over demo data and compares the result as
// text. The request tests open a header layer, take the handbook and the change records as its
// details, run controllers by name and then read the rows back through Rows or Changes. Cursor
// position matters throughout, because a detail belongs to the record its parent stands on.
// Separate tests without a database check the colour arithmetic, the filter text and the parameter
// bag that fires events on writes.
constexpr const char* kLoadPrograms = "НСИ.ГосПрограммы";

// Request 3 (no account): adds programme 04, changes programme 09 whose
// stored record is gone, adds programme 02 that exists and changes the
// executive of programme 01. Request 1 of another author (no account):
// renames programme 01.
const char* const kMoreRequests[] = {
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
    "(8678000, 8672020, NULL, 3, 'НСИ.ГосПрограммы', 1, '3')",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, StrField04, "
    "IntField01, IntField03, IntField04) values (8678001, 8672030, NULL, 8678000, 'НСИ.ГосПрограммы', '04', '', '', 3, "
    "0, 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, StrField04, "
    "IntField01, IntField03, IntField04) values (8678002, 8672030, NULL, 8678000, 'НСИ.ГосПрограммы', '09', '', '', 2, "
    "0, 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, StrField04, "
    "IntField01, IntField03, IntField04) values (8678003, 8672030, NULL, 8678000, 'НСИ.ГосПрограммы', '02', '', '', 3, "
    "0, 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, StrField04, "
    "IntField01, IntField03, IntField04) values (8678004, 8672030, NULL, 8678000, 'НСИ.ГосПрограммы', '01', '', '', 2, "
    "0, 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
    "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678011, 8672050, NULL, 8678001, 'Код', '04', "
    "NULL, 3, 'НСИ.ГосПрограммы', '04', '', '', 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
    "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678012, 8672050, NULL, 8678001, "
    "'Наименование', 'Цифровое развитие', NULL, 3, 'НСИ.ГосПрограммы', '04', '', '', 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
    "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678013, 8672050, NULL, 8678002, "
    "'Наименование', 'Спорт', 'Физкультура', 2, 'НСИ.ГосПрограммы', '09', '', '', 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
    "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678014, 8672050, NULL, 8678003, "
    "'Наименование', 'Здоровье', NULL, 3, 'НСИ.ГосПрограммы', '02', '', '', 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
    "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678015, 8672050, NULL, 8678004, "
    "'Ответственный', 'Минобр', 'Министерство образования', 2, 'НСИ.ГосПрограммы', '01', '', '', 3)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
    "(8678020, 8672020, NULL, 1, 'НСИ.ГосПрограммы', 1, '1')",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, StrField04, "
    "IntField01, IntField03, IntField04) values (8678021, 8672030, NULL, 8678020, 'НСИ.ГосПрограммы', '01', '', '', 2, "
    "0, 1)",
    "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
    "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678022, 8672050, NULL, 8678021, "
    "'Наименование', 'Образование и наука', 'Развитие образования', 2, 'НСИ.ГосПрограммы', '01', '', '', 1)",
};

// Fixture that gives each test its own database with the extra requests already inserted, plus
// helpers that open, load, edit and print. The two printing helpers sort their lines, so
// expectations depend on content and not on the order in which a layer delivers its rows.
class RequestLoadTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() {
    // The demo database is built once for the suite and only copied afterwards. Tests insert and
    // delete rows freely, so they must work on the copy and leave this file as it is.
    template_ = dbtest::CreateDemoDatabase("requestload");
    // One test builds a real grid. The offscreen platform lets Qt start without a display, and the
    // variable has to be set before the application object is created.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The callback hands the registrations to Start: the condition constructor, the save access
    // and the save builders. A test that needs another global registration can add it here.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // Runs after Start because Exec needs the manager's query manager. The order of the array
    // matters to a reader too: a header comes first, then its change records, then the field rows
    // that point at those records.
    for (const char* sql : kMoreRequests) Exec(sql);
  }

  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // The query manager comes from the manager and may be used again, so parameters are reset
    // before each statement. The SQL here carries its values as literals and binds none.
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  // The request header of an identifier, on its record.
  Ptr<ILayer> Header(int id) {
    // The layer is opened on all its headers and then positioned, so the returned layer still
    // holds the others. The position is what selects the request: details taken from the header
    // afterwards follow the current record. A failed Locate is reported with the identifier, but
    // the test goes on.
    Ptr<ILayer> h = Layer(kNciHeaderLayer);
    Unprepared(*h);
    h->Open(CoVariables::Create(), true);
    EXPECT_TRUE(h->GetData()->Locate("ID", Variant(id))) << id;
    return h;
  }
  // The load is tested alone: the header's editor hook (which lays the
  // request on as the editor's data is formed) is taken off.
  static void Unprepared(ILayer& header) {
    // Must run before the details are asked for. With the hook in place the request would already
    // be laid on when GetDetail forms the editor's data, and the explicit load in Loaded would
    // then be a second one.
    DisconnectControllerFromLayer(&header, "СозданиеДетализации", CreateController(kNciPrepareEditorController));
  }
  // The handbook under the header, the request loaded by its registered
  // controller.
  Ptr<ILayer> Loaded(ILayer& header) {
    // The handbook is obtained as a detail of the header and not as a layer of its own, because
    // the loader has to find the request through the parent. The header must therefore outlive the
    // work on the result, and the tests keep it in a local variable.
    Ptr<ILayer> h = header.GetDetail(kNciEditorDetail);
    EXPECT_TRUE(h);
    Ptr<IController> load = CreateController(kNciLoadRequestController);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(h))}});
    // The controller is created by its registered name and gets the layer in the bag entry "Слой",
    // so the registration is exercised together with the load.
    load->Perform(bag.get());
    return h;
  }

  // "Код status Наименование|Ответственный [!ControlResult message]" per
  // visible row, in key order.
  static std::string Rows(TStaticSet& d) {
    std::vector<std::string> lines;
    for (int r = 0; r < d.VisibleCount(); ++r) {
      auto text = [&](const char* n) {
        // A missing column prints as "-" and a null value as "∅". The two are kept apart so that
        // an expectation can tell a column that was never added from one that holds nothing.
        if (!d.FindField(n)) return std::string("-");
        const Variant v = d.Value(r, n);
        return v.IsClear() ? std::string("∅") : v.AsString();
      };
      std::string line = text("Код") + " " + text(kNciUpdateStatusField) + " " + text("Наименование") + "|" +
                         text("Ответственный");
      // The control part appears just for rows that carry a result, so clean rows keep a short
      // form. Row 02 of request 3, for example, ends in "!2" and its message, while row 04 ends
      // after the executive.
      if (d.FindField(kNciControlResultField) && !d.Value(r, kNciControlResultField).IsClear())
        line += " !" + text(kNciControlResultField) + " " + text(kNciControlMessageField);
      lines.push_back(line);
    }
    // Sorting compares bytes from the start of the line. A space sorts before a digit, so the line
    // of code "0" comes ahead of the line of code "01".
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  static void Edit(TStaticSet& d, const std::string& code, const std::string& field, const Variant& value,
                   ILayer* layer) {
    // ASSERT leaves this helper only, not the calling test. When the code is not found the edit is
    // skipped and the caller's next expectation fails as well.
    ASSERT_TRUE(d.Locate("Код", Variant(code))) << code;
    d.Edit();
    d.FieldByName(field)->SetValue(value);
    // Recording has to happen between the assignment and Post: the controller does nothing outside
    // an edit, and it compares the new value with the old one while the record is still open.
    Record(layer);
    d.Post();
  }
  // The status recording as the handbook's edit events perform it.
  static void Record(ILayer* layer) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
    CreateController(kNciUpdateStatusesController)->Perform(bag.get());
  }

  // "alias/captionKey;key status [field:old>new/status ...]" per change
  // record of the header's change layer, sorted.
  static std::string Changes(ILayer& header) {
    Ptr<ILayer> changes = header.GetDetail(kNciChangesDetail);
    TStaticSet& c = *changes->GetData();
    std::vector<std::string> lines;
    for (int r = 0; r < c.VisibleCount(); ++r) {
      // Makes this change record current before its field rows are fetched, since the field layer
      // shows the rows of the current record. The cursor is left on the last change record, so
      // callers that need a position must locate again.
      c.SetCurrentBuffer(c.VisibleBuffer(r));
      const std::string ck = c.FieldByName(kNciCaptionKeyField)->AsString();
      // The caption key is printed with a semicolon only when it is filled. A change of a top
      // record reads "НСИ.ГосПрограммы/02 2", and one of a detail record reads
      // "НСИ.ГосПрограммы.Мероприятия/01;01.1 2".
      std::string line = c.FieldByName(kNciAliasField)->AsString() + "/" + (ck.empty() ? "" : ck + ";") +
                         c.FieldByName(kNciNaturalKeyField)->AsString() + " " +
                         c.FieldByName(kNciStatusField)->AsString();
      TStaticSet& f = *changes->GetDetail(kNciFieldRowsDetail)->GetData();
      std::vector<std::string> fields;
      for (int i = 0; i < f.VisibleCount(); ++i) {
        auto text = [&](const char* n) {
          const Variant v = f.Value(i, n);
          return v.IsClear() ? std::string("∅") : v.AsString();
        };
        fields.push_back(text(kNciFieldNameField) + ":" + text(kNciOldValueField) + ">" + text(kNciValueField) + "/" +
                         text(kNciStatusField));
      }
      // Field rows are sorted inside their record first, and the finished lines are sorted
      // afterwards, so neither level depends on the order of storage.
      std::sort(fields.begin(), fields.end());
      for (const auto& x : fields) line += " " + x;
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  // Path of the prepared database, shared by all tests of the suite and read-only after
  // SetUpTestSuite. TearDownTestSuite removes the file.
  static inline std::string template_;
};

// ---- Loading ------------------------------------------------------------------------------

TEST_F(RequestLoadTest, UsersViewLaysTheRequestOverTheStoredRecords) {
  Ptr<ILayer> header = Header(8678000);
  // Request 3 brings four changes that take different paths. 04 is added and missing, so it is
  // appended. 02 is added but present, so its name is replaced and its stored executive stays. 01
  // is modified and gets the new executive. 09 is modified but has no stored record, so it appears
  // with code "0" and status 6.
  Ptr<ILayer> h = Loaded(*header);
  TStaticSet& d = *h->GetData();
  EXPECT_EQ(Rows(d),
            // The stored record is gone: appended, marked, its required
            // fields filled with "0".
            "0 6 Спорт|∅ !3 Для изменений не удалось загрузить исходную запись!\n"
            // Modified: the new values.
            "01 2 Развитие образования|Минобр\n"
            // Added and present: not duplicated, the new values and a mark.
            "02 3 Здоровье|Министерство здравоохранения !2 В слое:[НСИ.ГосПрограммы] уже присутвует указанная запись\n"
            "03 0 Охрана окружающей среды|∅\n"
            // Appended for an added change.
            "04 3 Цифровое развитие|∅\n"
            "")
      << "(rows as loaded)";
  // Loading rewrites and appends rows, yet none of this may count as the user's own edits. Pending
  // updates here would mean that merely opening a request leaves something to save.
  EXPECT_FALSE(d.UpdatesPending());
  // The header ends up with 3, the higher of the two control results found on its rows: 3 for the
  // missing record and 2 for the one already present.
  EXPECT_EQ(header->GetData()->FieldByName(kNciControlResultField)->AsInteger(), 3);
  // The loading flag lives only as long as the load, while the history entry stays in the
  // handbook's context afterwards.
  EXPECT_FALSE(h->GetContextParams()->Has(kNciLoadingVar));
  EXPECT_TRUE(h->GetContextParams()->Has(kNciHistoryVar));
}


TEST_F(RequestLoadTest, EachRequestLoadsItsOwnChanges) {
  struct Case {
    int header;
    const char* rows;
  };
  const Case cases[] = {
      // № 2 (no account) deletes 03: its old values, status 1.
      {8672131,
       "01 0 Развитие образования|Министерство образования\n"
       "02 0 Развитие здравоохранения|Министерство здравоохранения\n"
       "03 1 Охрана окружающей среды|∅\n"},
      // № 1 of the education ministry renames 02 and carries the owner
      // change of 01 (its activity added).
      {8672130,
       "01 2 Развитие образования|Министерство образования\n"
       "02 2 Развитие здравоохранения и спорта|Министерство здравоохранения\n"
       "03 0 Охрана окружающей среды|∅\n"},
      // № 1 of an author without an account: the same number, its own
      // change only.
      {8678020,
       "01 2 Образование и наука|Министерство образования\n"
       "02 0 Развитие здравоохранения|Министерство здравоохранения\n"
       "03 0 Охрана окружающей среды|∅\n"},
  };
  // Each case opens a fresh header and a fresh handbook, so no status or value can carry over from
  // the previous request. Headers 8672130 and 8678020 share number 1, which shows that the number
  // alone must not select the changes.
  for (const Case& c : cases) {
    Ptr<ILayer> header = Header(c.header);
    Ptr<ILayer> h = Loaded(*header);
    EXPECT_EQ(Rows(*h->GetData()), c.rows) << c.header;
    EXPECT_FALSE(h->GetData()->UpdatesPending()) << c.header;
  }
}

TEST_F(RequestLoadTest, HeaderNotSavedYetLoadsNothing) {
  Ptr<ILayer> header = Layer(kNciHeaderLayer);
  Unprepared(*header);
  header->Open(CoVariables::Create(), true);
  TStaticSet& hd = *header->GetData();
  // The new header carries the number and the handbook alias of stored request 3. A loader that
  // matched on these two would lay the request's four changes over the rows.
  hd.Append();
  hd.FieldByName(kNciRequestNumberField)->SetValue(Variant(3));
  hd.FieldByName(kNciLayerAliasField)->SetValue(Variant(std::string(kLoadPrograms)));
  hd.Post();
  Ptr<ILayer> h = header->GetDetail(kNciEditorDetail);
  Ptr<ILayer> stored = Layer(kLoadPrograms);
  stored->Open(CoVariables::Create(), true);
  // The editor's rows are copied from the stored handbook by hand and enter as unmodified, so
  // statuses of 0 in the expectation come from an untouched load and not from an empty dataset.
  h->GetData()->PumpData(*stored->GetData(), usUnmodified);
  // The changes of request 3 would add and mark records.
  Ptr<ILayer> changes = Header(8678000)->GetDetail(kNciChangesDetail);
  // Called directly with the change layer of another, saved header. That offers the loader real
  // changes which it has to ignore because its own header is the unsaved one.
  LoadRequest(h.get(), changes.get(), "");
  EXPECT_EQ(Rows(*h->GetData()),
            "01 0 Развитие образования|Министерство образования\n"
            "02 0 Развитие здравоохранения|Министерство здравоохранения\n"
            "03 0 Охрана окружающей среды|∅\n");
  EXPECT_FALSE(h->GetContextParams()->Has(kNciLoadingVar));
  // All four change records of request 3 are still visible, so the call has left no range or
  // filter on a layer that belongs to the caller.
  EXPECT_EQ(changes->GetData()->VisibleCount(), 4);
}

TEST_F(RequestLoadTest, AdministratorSeesOneRequestOfOneAuthor) {
  struct Case {
    int header;
    Variant account;
    const char* rows;
  };
  const Case cases[] = {
      // № 1 of the ministry's account; request № 1 of the other author
      // (the same number) stays out.
      {8672130, Variant(2000000),
       "01 2 Развитие образования|Министерство образования\n"
       "02 2 Развитие здравоохранения и спорта|Министерство здравоохранения\n"},
      // № 1 without an account: the ministry's request stays out.
      {8678020, Variant::Null(), "01 2 Образование и наука|Министерство образования\n"},
  };
  for (const Case& k : cases) {
    // Every request of the handbook, as the administrator compares them.
    Ptr<ILayer> rows, changes;
    // Reads the requests of all authors at once, without a header to narrow them. LoadRequest then
    // has to pick out one request by the number and the account on the administrator's header.
    NCIGetAllRequestsForLayer(kLoadPrograms, nullptr, kNciReadChanges, rows, changes);
    TStaticSet& c = *changes->GetData();
    NciAddDataSetField(c, kNciChangeKindField, TFieldType::ftInteger);
    // The change kind is written straight into each record buffer through the field's sector. This
    // avoids Edit and Post, which would fire events and mark the change records as modified.
    for (int r = 0; r < c.VisibleCount(); ++r)
      c.FieldByName(kNciChangeKindField)->Sector()->SetBufVariant(c.VisibleBuffer(r), Variant(2));
    Ptr<ILayer> header = Header(k.header);
    TStaticSet& hd = *header->GetData();
    // The account column is added to the header at run time. The header is then located again
    // before its current buffer is written, so that the value lands on the record being tested.
    NciAddDataSetField(hd, kNciAdminAccountField, TFieldType::ftInteger);
    ASSERT_TRUE(hd.Locate("ID", Variant(k.header)));
    // The account decides between requests of the same number. 2000000 selects the ministry's
    // request with changes to 01 and 02, and null selects the one without an account, which
    // changes only 01.
    hd.FieldByName(kNciAdminAccountField)->Sector()->SetBufVariant(hd.CurrentBuffer(), k.account);
    Ptr<ILayer> h = header->GetDetail(kNciEditorDetail);
    LoadRequest(h.get(), changes.get(), "");
    TStaticSet& d = *h->GetData();
    EXPECT_EQ(Rows(d), k.rows) << k.header;
    EXPECT_EQ(d.Filter(), "_AutoGroupData='1'");
    EXPECT_TRUE(d.Filtered());
    // The handbook's own rows without changes are gone, not only hidden.
    d.SetFiltered(false);
    EXPECT_EQ(Rows(d), k.rows) << k.header;
    EXPECT_TRUE(h->GetContextParams()->Has(kNciSourceCopyVar));
    // The rows shown to the administrator are copies with identifiers of their own. The demo
    // records used in this test have identifiers around 8.67 million, so a value above ten million
    // cannot be one of them.
    for (int r = 0; r < d.VisibleCount(); ++r) EXPECT_GT(d.Value(r, "ID").AsInt64(), 10000000) << "a new identifier";
  }
}

TEST_F(RequestLoadTest, LoadFailingHalfWayGivesBackEveryHandler) {
  // An activity change of request № 1 whose sum is no number.
  Exec("insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, StrField03, "
       "StrField04, IntField01, IntField03, IntField04) values (8678030, 8672030, 2000000, 8672130, "
       "'НСИ.ГосПрограммы.Мероприятия', '01.1', '01', 'НСИ.ГосПрограммы', '0702,01.1', 2, 0, 1)");
  Exec("insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
       "StrField03, StrField04, StrField05, StrField06, IntField02) values (8678031, 8672050, 2000000, 8678030, "
       "'Сумма', 'много', '1500000', 2, 'НСИ.ГосПрограммы.Мероприятия', '01.1', '01', '0702,01.1', 1)");
  Ptr<ILayer> header = Header(8672130);
  Ptr<ILayer> programs = Loaded(*header);
  ASSERT_TRUE(programs->GetData()->Locate("Код", Variant("01")));
  Ptr<ILayer> a = programs->GetDetail("Мероприятия");
  TStaticSet& d = *a->GetData();
  // The service columns are added before the snapshot is taken. Otherwise the load would add them
  // itself and the field list would differ for a reason unrelated to restoring handlers.
  NciAddHandbookColumns(a.get(), false);
  // Per field of the handbook as it was: change, validation, required.
  std::vector<std::string> names = d.FieldNames();
  // Snapshot of what a load may switch off. The first three numbers are the dataset's handlers.
  // Then each field gives a sum: 1 for a change handler, 2 for a validation handler, 4 for being
  // required. A required field with a change handler gives 5, and a field that has vanished gives
  // -1.
  auto hooksOf = [&] {
    std::vector<int> k{d.OnOperation() ? 1 : 0, d.OnFieldChange() ? 1 : 0, d.OnCursorMove() ? 1 : 0};
    for (const std::string& n : names) {
      TField* f = d.FindField(n);
      k.push_back(!f ? -1 : (f->OnChange ? 1 : 0) + (f->OnValidate ? 2 : 0) + (f->Required() ? 4 : 0));
    }
    return k;
  };
  const std::vector<int> before = hooksOf();
  // These two checks keep the comparison from being empty. There must be an operation handler and
  // at least one required field beforehand, or a load that failed to restore them would pass
  // unnoticed. The search skips the three dataset entries.
  ASSERT_EQ(before[0], 1);
  ASSERT_TRUE(std::any_of(before.begin() + 3, before.end(), [](int v) { return v & 4; }));
  Ptr<ILayerFieldsDescription> fields = a->GetDescription()->GetFieldsDescription();
  // Find positions the description on the field, and GetFieldRole then answers for that position.
  // The call to Find is therefore needed each time the role is read, and -1 stands for a
  // description without "ID".
  const int idRole = fields->Find("ID") ? fields->GetFieldRole() : -1;

  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(a))}});
  // The failure comes from the text "много" in a numeric field, after the load has already taken
  // handlers off. The exception must reach the caller, and everything must be put back on the way
  // out.
  EXPECT_ANY_THROW(CreateController(kNciLoadRequestController)->Perform(bag.get()));
  EXPECT_EQ(hooksOf(), before);
  EXPECT_EQ(fields->Find("ID") ? fields->GetFieldRole() : -1, idRole);
  EXPECT_FALSE(a->GetContextParams()->Has(kNciLoadingVar));
  TStaticSet& c = *header->GetDetail(kNciChangesDetail)->GetData();
  EXPECT_EQ(c.VisibleCount(), 4) << "the change layer's range lifted";

  // Without the bad change the activity added in the request is appended.
  Exec("delete from LayerData where ID in (8678030, 8678031)");
  // Header, programmes and activities are all opened again after the delete, because the layers
  // used above had already read the bad change and went through the failed load.
  Ptr<ILayer> header2 = Header(8672130);
  Ptr<ILayer> programs2 = Loaded(*header2);
  ASSERT_TRUE(programs2->GetData()->Locate("Код", Variant("01")));
  Ptr<ILayer> a2 = programs2->GetDetail("Мероприятия");
  // A detail is loaded by the same controller as the top handbook. The programme must be loaded
  // and positioned first, since the activity's caption key "01" comes from the current programme.
  CreateController(kNciLoadRequestController)->Perform(NewParams({{"Слой", Variant(Ptr<IInterface>(a2))}}).get());
  TStaticSet& d2 = *a2->GetData();
  ASSERT_TRUE(d2.Locate("Код", Variant("01.3")));
  EXPECT_EQ(d2.FieldByName(kNciUpdateStatusField)->AsInteger(), nusAdded);
  EXPECT_EQ(d2.FieldByName("КодБК")->AsString(), "0705");
  EXPECT_EQ(d2.FieldByName(kNciRecordCaptionKeyField)->AsString(), "01");
  EXPECT_LT(d2.FieldByName("ID")->AsLargeInt(), 0) << "a temporary identifier";
  // The programme has a change in the request: its detail's rows are read
  // without the post-filter (no changed link field here to widen the
  // reading by).
  EXPECT_EQ(a2->GetContextParams()->Value(kNciNoPostFilterVar).AsInt(), 1);
  // A programme without a change leaves its detail's reading alone.
  Ptr<ILayer> header3 = Header(8672131);
  Ptr<ILayer> programs3 = Loaded(*header3);
  // Request 8672131 changes only programme 03, so programme 02 is one without a change. The pump
  // is called directly here to see its effect on the context apart from a full load.
  ASSERT_TRUE(programs3->GetData()->Locate("Код", Variant("02")));
  Ptr<ILayer> a3 = programs3->GetDetail("Мероприятия");
  NCIPumpUnchangedDetail(a3.get());
  EXPECT_FALSE(a3->GetContextParams()->Has(kNciNoPostFilterVar));
}

// ---- Recording each edit ---------------------------------------------------------------------

TEST_F(RequestLoadTest, EditsAreRecordedIntoTheLoadedRequestAtOnce) {
  Ptr<ILayer> header = Header(8672131);
  Ptr<ILayer> h = Loaded(*header);
  TStaticSet& d = *h->GetData();
  // Starting point of the change list: the request deletes 03, and its field rows hold the old
  // values with nothing as the new one. Later expectations are built by putting lines in front of
  // this text, which matches the sorted order.
  const std::string deleted = "НСИ.ГосПрограммы/03 1 Код:03>∅/1 Наименование:Охрана окружающей среды>∅/1\n";
  ASSERT_EQ(Changes(*header), deleted);

  Edit(d, "02", "Наименование", Variant("Здравоохранение"), h.get());
  const std::string renamed =
      "НСИ.ГосПрограммы/02 2 Наименование:Развитие здравоохранения>Здравоохранение/2\n" + deleted;
  EXPECT_EQ(Changes(*header), renamed);
  ASSERT_TRUE(d.Locate("Код", Variant("02")));
  EXPECT_EQ(d.FieldByName(kNciUpdateStatusField)->AsInteger(), nusModified);

  // Back to the stored value: nothing new is written.
  Edit(d, "02", "Наименование", Variant("Развитие здравоохранения"), h.get());
  EXPECT_EQ(Changes(*header), renamed);
  // The natural key and the hidden fields get no field rows.
  Edit(d, "01", "Код", Variant("07"), h.get());
  EXPECT_EQ(Changes(*header), renamed);

  // A new record: status 3 at its first edited field.
  d.Append();
  d.FieldByName("Код")->SetValue(Variant("05"));
  d.FieldByName("Наименование")->SetValue(Variant("Спорт"));
  // Record is called once after both assignments and still yields a single field row. The key
  // field is left out of the rows, the natural key of the change stays blank, and the blank key
  // makes this line sort before "02".
  Record(h.get());
  d.Post();
  EXPECT_EQ(Changes(*header), "НСИ.ГосПрограммы/ 3 Наименование:∅>Спорт/2\n" + renamed);
  ASSERT_TRUE(d.Locate("Код", Variant("05")));
  EXPECT_EQ(d.FieldByName(kNciUpdateStatusField)->AsInteger(), nusAdded);

  // Outside an edit the controller does nothing.
  ASSERT_TRUE(d.Locate("Код", Variant("03")));
  Record(h.get());
  EXPECT_EQ(Changes(*header), "НСИ.ГосПрограммы/ 3 Наименование:∅>Спорт/2\n" + renamed);
}

TEST_F(RequestLoadTest, OneKeyUnderTwoCaptionsKeepsTwoChanges) {
  // Programme 02 has an activity of the same key and context as 01's.
  Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, FloatField00, NaturalKey) "
       "values (8678040, 8672010, 8672101, '01.1', '0702', 'Общее образование', 10.00, '01.1')");
  Ptr<ILayer> header = Header(8672131);
  Ptr<ILayer> programs = Loaded(*header);
  TStaticSet& pd = *programs->GetData();
  // The detail is fetched and loaded separately for each programme, after the programme has been
  // located. Both activities have the key "01.1", so only the caption key can keep the second edit
  // from overwriting the first.
  for (const char* code : {"01", "02"}) {
    ASSERT_TRUE(pd.Locate("Код", Variant(code)));
    Ptr<ILayer> a = programs->GetDetail("Мероприятия");
    CreateController(kNciLoadRequestController)->Perform(NewParams({{"Слой", Variant(Ptr<IInterface>(a))}}).get());
    Edit(*a->GetData(), "01.1", "Наименование", Variant(std::string("Школы ") + code), a.get());
    ASSERT_TRUE(a->GetData()->Locate("Код", Variant("01.1")));
    EXPECT_EQ(a->GetData()->FieldByName(kNciUpdateStatusField)->AsInteger(), nusModified) << code;
    // The programme is told that a detail record changed.
    EXPECT_EQ(pd.FieldByName(kNciUpdateStatusField)->AsInteger(), nusDetailsChanged) << code;
  }
  const std::string all = Changes(*header);
  // The key is printed as caption key and own key, "01;01.1" and "02;01.1". Substring searches are
  // used because the list also holds the request's deletion of 03 and any record made for the
  // programmes themselves.
  EXPECT_NE(all.find("НСИ.ГосПрограммы.Мероприятия/01;01.1 2 Наименование:Общее образование>Школы 01/2"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("НСИ.ГосПрограммы.Мероприятия/02;01.1 2 Наименование:Общее образование>Школы 02/2"),
            std::string::npos)
      << all;
}

TEST_F(RequestLoadTest, DetailsChangedMarkGoesUpAndComesBack) {
  Ptr<ILayer> header = Header(8672131);
  Ptr<ILayer> programs = Loaded(*header);
  TStaticSet& hd = *header->GetData();
  TStaticSet& pd = *programs->GetData();
  // The header has no status column of its own in this test, so one is added to see whether the
  // mark travels two levels up. Locate then makes sure the buffer written below is that of the
  // request.
  NciAddDataSetField(hd, kNciUpdateStatusField, TFieldType::ftInteger);
  ASSERT_TRUE(hd.Locate("ID", Variant(8672131)));
  ASSERT_TRUE(pd.Locate("Код", Variant("01")));
  Ptr<ILayer> a = programs->GetDetail("Мероприятия");
  TStaticSet& ad = *a->GetData();
  NciAddHandbookColumns(a.get(), false);
  TField* as = ad.FieldByName(kNciUpdateStatusField);
  TField* ps = pd.FieldByName(kNciUpdateStatusField);
  TField* hs = hd.FieldByName(kNciUpdateStatusField);
  // No other programme is changed.
  for (int r = 0; r < pd.VisibleCount(); ++r) ps->Sector()->SetBufVariant(pd.VisibleBuffer(r), Variant(0));
  // Tries each own status of the programme in turn. Only 0 gives way to the mark for changed
  // details, and a status of 1, 2, 3 or 6 says more and is kept. After the activity is cleared,
  // the programme must be back at its own value.
  for (int own : {0, 1, 2, 3, 6}) {
    ps->Sector()->SetBufVariant(pd.CurrentBuffer(), Variant(own));
    hs->Sector()->SetBufVariant(hd.CurrentBuffer(), Variant(0));
    // Written to the second visible activity and not to the current one, so the update has to look
    // through all rows of the detail. The programme therefore needs at least two activities in the
    // demo data.
    as->Sector()->SetBufVariant(ad.VisibleBuffer(1), Variant(2));
    UpdateCaptionLayer(a.get());
    EXPECT_EQ(ps->AsInteger(), own == 0 ? nusDetailsChanged : own) << own;
    EXPECT_EQ(hs->AsInteger(), own == 0 ? nusDetailsChanged : 0) << own;
    // The last changed detail record cleared.
    as->Sector()->SetBufVariant(ad.VisibleBuffer(1), Variant(0));
    UpdateCaptionLayer(a.get());
    EXPECT_EQ(ps->AsInteger(), own) << own;
    EXPECT_EQ(hs->AsInteger(), 0) << own;
  }
  // The marks are written into the buffers and are display state only, so five rounds of setting
  // and clearing them leave nothing to save.
  EXPECT_FALSE(pd.UpdatesPending());
}

// ---- Colours, hints and the filter ---------------------------------------------------------

TEST(RequestColoursTest, RowColourByDataSetStatusAndChange) {
  struct Case {
    int dataSet, update, count, colour;
  };
  // The dataset's own state has a say before the request's status. An inserted row is green even
  // with status 1, and a deleted row is salmon even with status 3. A modified row keeps salmon or
  // green for 1 and 3 and is otherwise yellow, even for 6. For unmodified rows the count matters
  // at status 0, where 2 changes give yellow, but not at status 4.
  const Case cases[] = {
      {usUnmodified, 0, 0, -1},         {usUnmodified, 0, 2, kNciYellow}, {usUnmodified, 1, 0, kNciSalmon},
      {usUnmodified, 2, 0, kNciYellow}, {usUnmodified, 3, 0, kNciGreen},  {usUnmodified, 4, 1, -1},
      {usUnmodified, 5, 0, -1},         {usUnmodified, 6, 0, kNciRed},    {usModified, 1, 0, kNciSalmon},
      {usModified, 3, 0, kNciGreen},    {usModified, 0, 0, kNciYellow},   {usModified, 6, 0, kNciYellow},
      {usInserted, 0, 0, kNciGreen},    {usInserted, 1, 0, kNciGreen},    {usDeleted, 3, 0, kNciSalmon},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NciRecordColor(c.dataSet, c.update, c.count), c.colour) << c.dataSet << "/" << c.update << "/" << c.count;
  // Pins the number itself. The cases above compare constants with constants and would still pass
  // if the shade were altered.
  EXPECT_EQ(kNciYellow, 0x9EEEEF);
}

TEST(RequestColoursTest, ChangeColorClampsAndRoundsHalvesToEven) {
  struct Case {
    int colour;
    bool lighten;
    double amount;
    int result;
  };
  // The step is scaled by the channel: channel times amount divided by 255. For 51 and 2.5 this is
  // 0.5, so darkening gives 50.5, which rounds to 50, and lightening gives 51.5, which rounds to
  // 52. A channel at 0 does not move. For 10 and 600 the step is about 23.5, so the result is held
  // at 0.
  const Case cases[] = {
      {NciRgb(255, 255, 255), false, 60, NciRgb(195, 195, 195)},
      {NciRgb(255, 255, 255), true, 60, NciRgb(255, 255, 255)},  // clamped
      {NciRgb(0, 0, 0), false, 60, NciRgb(0, 0, 0)},
      {NciRgb(255, 51, 255), false, 0.5, NciRgb(254, 51, 254)},   // 254.5 -> 254, 50.9 -> 51
      {NciRgb(51, 0, 0), false, 2.5, NciRgb(50, 0, 0)},           // 50.5 -> 50
      {NciRgb(51, 0, 0), true, 2.5, NciRgb(52, 0, 0)},            // 51.5 -> 52
      {NciRgb(10, 20, 30), false, 600, NciRgb(0, 0, 0)},          // clamped below
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeColor(c.colour, c.lighten, c.amount), c.result) << std::hex << c.colour;
}

TEST(RequestColoursTest, FilterTextByOptions) {
  struct Case {
    std::vector<std::pair<const char*, bool>> options;
    const char* text;
  };
  // Statuses 4 and 6 are part of the text for an empty option set and for options that are all
  // off. The order is fixed by the builder: the last case sets the unchanged option first, yet 3
  // comes before 0 and 5.
  const Case cases[] = {
      {{}, "(4=UpdateStatus)or(6=UpdateStatus)"},
      {{{kNciShowDeletedOption, false}, {kNciShowModifiedOption, false}, {kNciShowAddedOption, false},
        {kNciShowUnchangedOption, false}},
       "(4=UpdateStatus)or(6=UpdateStatus)"},
      {{{kNciShowDeletedOption, true}, {kNciShowModifiedOption, true}},
       "(1=UpdateStatus)or(2=UpdateStatus)or(4=UpdateStatus)or(6=UpdateStatus)"},
      {{{kNciShowUnchangedOption, true}, {kNciShowAddedOption, true}},
       "(3=UpdateStatus)or(0=UpdateStatus)or(5=UpdateStatus)or(4=UpdateStatus)or(6=UpdateStatus)"},
  };
  for (const Case& c : cases) {
    Ptr<IParamValues> options = NewParams();
    for (const auto& [n, v] : c.options) options->SetAsBoolean(n, v);
    EXPECT_EQ(NciFilterText(options.get()), c.text);
  }
  // No option object at all is different from an empty one. It gives an empty text, which means no
  // filter, while an empty set of options still hides most rows.
  EXPECT_EQ(NciFilterText(nullptr), "");
}

TEST_F(RequestLoadTest, FilterOptionsOfTheRequestFilterTheHandbook) {
  Ptr<ILayer> header = Header(8678000);
  // The options the screen binds its check boxes to, on the header.
  Ptr<TEventedParamValues> options = CloneEventedParamValues();
  // The collection is stored as an object, so later changes made through the local pointer are
  // seen by the handbook without setting it again. It is placed on the header before the load.
  header->GetContextParams()->SetValue(kNciFilterOptionsVar, Variant(Ptr<IInterface>(options)));
  Ptr<ILayer> h = Loaded(*header);
  TStaticSet& d = *h->GetData();
  auto filter = [&] {
    // The filter is not applied by changing an option here. The controller has to run again after
    // each change, which is why the lambda performs it before reading the codes.
    CreateController(kNciFilterRecordsController)->Perform(NewParams({{"Слой", Variant(Ptr<IInterface>(h))}}).get());
    std::string codes;
    for (int r = 0; r < d.VisibleCount(); ++r) codes += d.Value(r, "Код").AsString() + " ";
    return codes;
  };
  // In the order of the natural key: "0" is the record of 09, gone.
  EXPECT_EQ(filter(), "0 ");
  options->SetAsBoolean(kNciShowAddedOption, true);
  EXPECT_EQ(filter(), "02 04 0 ");
  options->SetAsBoolean(kNciShowUnchangedOption, true);
  EXPECT_EQ(filter(), "02 03 04 0 ");
  // Without options the filter goes off.
  h->GetContextParams()->Remove(kNciFilterOptionsVar);
  EXPECT_EQ(filter(), "01 02 03 04 0 ");
  EXPECT_FALSE(d.Filtered());
  // The header itself is never filtered.
  CreateController(kNciFilterRecordsController)
      ->Perform(NewParams({{"Слой", Variant(Ptr<IInterface>(header))}}).get());
  EXPECT_FALSE(header->GetData()->Filtered());
  // A bag without the layer entry is an error and not a silent no-op.
  EXPECT_ANY_THROW(CreateController(kNciFilterRecordsController)->Perform(NewParams().get()));
}

TEST_F(RequestLoadTest, GridShowsRowColoursChangedCellsAndOldValues) {
  // Grid widgets need an application object, so it must exist before the grid is constructed.
  EnsureApplication();
  Ptr<ILayer> header = Header(8678000);
  Ptr<ILayer> h = Loaded(*header);
  TStaticSet& d = *h->GetData();
  TCoolGrid grid;
  grid.SetDataSet(&d);
  grid.CreateDefaultColumns();
  TColumn* name = grid.ColumnByFieldName("Наименование");
  TColumn* exec = grid.ColumnByFieldName("Ответственный");
  ASSERT_TRUE(name && exec);
  // The hint the grid's columns had: the first one's is kept and asked
  // first for every column.
  for (TColumn* c : grid.ActiveColumns()) c->OnGetHint = [](TColumn*, std::string& hint) { hint = "Исполнитель"; };
  Ptr<IController> style = CreateController(kNciRecordColoursController);
  EXPECT_NE(style.get(), CreateController(kNciRecordColoursController).get()) << "one instance per grid";
  style->Perform(NewParams({{"Грид", ObjectValue(&grid)}, {"Слой", Variant(Ptr<IInterface>(h))}}).get());

  auto rowColour = [&](const char* code) {
    EXPECT_TRUE(d.Locate("Код", Variant(code))) << code;
    // RecNo counts from 1 and the grid's rows from 0, hence the subtraction. Locate also moves the
    // cursor, and the cell and hint lambdas below depend on that.
    return grid.RecordDrawInfo(d.RecNo() - 1).Color;
  };
  EXPECT_EQ(rowColour("0"), kNciRed);
  EXPECT_EQ(rowColour("01"), kNciYellow);
  EXPECT_EQ(rowColour("02"), kNciGreen);
  EXPECT_EQ(rowColour("04"), kNciGreen);
  EXPECT_EQ(rowColour("03"), clDefault);

  auto cell = [&](TColumn* column, const char* code) {
    EXPECT_TRUE(d.Locate("Код", Variant(code))) << code;
    TCellDrawInfo info;
    // Calls the column's handler directly with fresh draw information, without painting. The
    // handler judges the current record, so the colour belongs to the code just located.
    column->OnGetDrawInfo(column, info);
    return info.Color;
  };
  auto hint = [&](TColumn* column, const char* code) {
    EXPECT_TRUE(d.Locate("Код", Variant(code))) << code;
    std::string text;
    column->OnGetHint(column, text);
    return text;
  };
  // The executive of 01 changed in the request: aqua, and its old value in
  // the hint after the column's own.
  EXPECT_EQ(cell(exec, "01"), kNciAqua);
  EXPECT_NE(cell(name, "01"), kNciAqua);
  // The old value is added after a blank line and only in the column that the request changed. The
  // name of 01 is untouched by request 3, so its hint stays as the column's own text.
  EXPECT_EQ(hint(exec, "01"), "Исполнитель\r\n\r\nСтарое значение: \r\nМинистерство образования");
  EXPECT_EQ(hint(name, "01"), "Исполнитель");
  // Edited back to the request's old value: not aqua though the row is
  // modified.
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  // The request turned "Министерство образования" into "Минобр". Typing the old value back makes
  // the row modified in the dataset, but the cell equals the request's old value again and must
  // lose its mark.
  d.Edit();
  d.FieldByName("Ответственный")->SetValue(Variant("Министерство образования"));
  d.Post();
  EXPECT_NE(cell(exec, "01"), kNciAqua);
  // Another cell of the modified row changed in the dataset: aqua.
  ASSERT_TRUE(d.Locate("Код", Variant("03")));
  d.Edit();
  d.FieldByName("Наименование")->SetValue(Variant("Экология"));
  d.Post();
  EXPECT_EQ(cell(name, "03"), kNciAqua);
  // Programme 03 is not in the request at all. Its yellow comes from the dataset state alone,
  // since the edit here did not go through the recording controller.
  EXPECT_EQ(rowColour("03"), kNciYellow);

  // A long old value is wrapped at 100 characters.
  Ptr<ILayer> changes = header->GetDetail(kNciChangesDetail);
  // The change record must be current before its field rows are fetched, as these follow it. The
  // key "01" is unique among the changes of this request.
  ASSERT_TRUE(changes->GetData()->Locate(kNciNaturalKeyField, Variant("01")));
  TStaticSet& rows = *changes->GetDetail(kNciFieldRowsDetail)->GetData();
  ASSERT_TRUE(rows.Locate(kNciFieldNameField, Variant("Ответственный")));
  std::string longText;
  // Fifteen words of 12 letters and a space make 195 characters, so at least one break is certain.
  // The space stays at the end of the line before the break.
  for (int i = 0; i < 15; ++i) longText += "министерство ";
  rows.Edit();
  rows.FieldByName(kNciOldValueField)->SetValue(Variant(longText));
  rows.Post();
  const std::string wrapped = hint(exec, "01");
  EXPECT_EQ(wrapped, "Исполнитель\r\n\r\nСтарое значение: \r\n" + WrapText(longText, 100));
  EXPECT_NE(wrapped.find("министерство \r\nминистерство"), std::string::npos);
}

// ---- The evented collection --------------------------------------------------------------------

class TRecordingController : public TBaseObject, public virtual IController {
 public:
  // Adapter that lets a lambda act as a controller. The lambdas in these tests capture locals by
  // reference, so a bag connected to one must not fire after those locals are gone.
  explicit TRecordingController(std::function<void(IParamValues*)> body) : body_(std::move(body)) {}
  void Perform(IParamValues* params) override { body_(params); }

 private:
  std::function<void(IParamValues*)> body_;
};

TEST(EventedParamValuesTest, WritesFireBothEventsAndHandlersMayReplaceTheValue) {
  auto bag = Make<TEventedParamValues>();
  std::vector<std::string> log;
  // The changing handler gets the bag of the event and may act on the write in two ways: by
  // replacing the new-value entry, which is then what gets stored, or by throwing, which refuses
  // it. It logs first, so a refused write still leaves a "до" line.
  bag->ConnectController(kParamValueChangingEvent, Make<TRecordingController>([&](IParamValues* p) {
                           log.push_back("до " + p->AsString(kParamNameEntry) + " " +
                                         (p->Get_Value(kParamOldValueEntry).IsEmpty() ? "?" : p->AsString(kParamOldValueEntry)) +
                                         ">" + p->AsString(kParamNewValueEntry));
                           if (p->AsString(kParamNewValueEntry) == "плохо") p->SetAsString(kParamNewValueEntry, "хорошо");
                           if (p->AsString(kParamNewValueEntry) == "нельзя") throw EBaseException("тест", "Perform", "нельзя");
                         }));
  bag->ConnectController(kParamValueChangedEvent, Make<TRecordingController>([&](IParamValues* p) {
                           log.push_back("после " + p->AsString(kParamNameEntry) + "=" + p->AsString(kParamValueEntry));
                         }));
  bag->SetAsString("А", "1");
  bag->SetAsString("А", "плохо");
  EXPECT_EQ(bag->AsString("А"), "хорошо");
  EXPECT_ANY_THROW(bag->SetAsString("А", "нельзя"));
  EXPECT_EQ(bag->AsString("А"), "хорошо");
  bag->Set_PropValue("Б", Variant(2));
  // The trace shows the rules. The first write has no old value and prints "?". The second is
  // announced with "плохо" and reported as "хорошо". The refused third has no "после" line, and
  // its value stays "хорошо". Set_PropValue goes through the same two events.
  EXPECT_EQ(log, (std::vector<std::string>{"до А ?>1", "после А=1", "до А 1>плохо", "после А=хорошо",
                                           "до А хорошо>нельзя", "до Б ?>2", "после Б=2"}));
  // An object travels as itself.
  auto objects = Make<TEventedParamValues>();
  Ptr<IParamValues> inner = NewParams();
  Variant seen;
  objects->ConnectController(kParamValueChangingEvent,
                         Make<TRecordingController>([&](IParamValues* p) { seen = p->Get_Value(kParamNewValueEntry); }));
  objects->SetAsInterface("В", inner.get());
  // Compares pointers and not contents: the handler and the later reader must both get the very
  // object that was put in, not a copy of it.
  EXPECT_EQ(seen.AsInterface().get(), static_cast<IInterface*>(inner.get()));
  EXPECT_EQ(objects->AsInterface("В").get(), static_cast<IInterface*>(inner.get()));

  // Clear, Assign and clones fire nothing; clones carry no controllers.
  log.clear();
  Ptr<IParamValues> clone = bag->CloneBag();
  EXPECT_EQ(clone->AsString("А"), "хорошо");
  // "плохо" is the value the handler would replace. That it is stored unchanged in the clone
  // proves that the handler did not come along.
  clone->SetAsString("А", "плохо");
  EXPECT_EQ(clone->AsString("А"), "плохо");
  Ptr<IParamValues> source = NewParams({{"Г", Variant(4)}});
  bag->Assign(source.get());
  bag->Clear();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bag->GetCount(), 0);
}

TEST(EventedParamValuesTest, PropertiesAndEventsAreListed) {
  auto bag = Make<TEventedParamValues>();
  // Writing through Inner goes to the plain bag underneath and bypasses the events. The second
  // name has a comma and a space in it, which must not split it into two properties.
  bag->Inner()->SetAsInteger("Один", 1);
  bag->Inner()->SetAsString("Два, три", "x");
  Ptr<IList> props = bag->EnumProps();
  // The properties of the base object are listed ahead of the bag's entries. Their number is
  // measured and not written down, so the test holds when the base class gains a property.
  const int base = Make<TBaseObject>()->EnumProps()->Count();
  ASSERT_EQ(props->Count(), base + 2);
  Ptr<IParamValues> row = props->Get(base + 1).AsItf<IParamValues>();
  EXPECT_EQ(row->AsString(accPropParams[0]), "Два, три");
  EXPECT_EQ(row->AsInteger(accPropParams[1]), 5);
  EXPECT_EQ(row->AsString(accPropParams[2]), "x");
  Ptr<IList> points = bag->EnumConnectionPoints();
  ASSERT_EQ(points->Count(), 2);
  // The order of the points is part of the expectation: changing comes before changed, as the
  // events fire on a write.
  EXPECT_EQ(points->Get(0).AsItf<IParamValues>()->AsString(kConnectionPointName), kParamValueChangingEvent);
  EXPECT_EQ(points->Get(1).AsItf<IParamValues>()->AsString(kConnectionPointName), kParamValueChangedEvent);
}

TEST_F(RequestLoadTest, TheUnitsNamesOfThisWorkAreRegistered) {
  Ptr<TEventedParamValues> named = ObjectFactory().GetObjectAs<TEventedParamValues>(kEventedParamsObjectName);
  ASSERT_TRUE(named);
  // The clone must start from the values of the registered object, so one is set there beforehand
  // and looked for in the copy.
  named->Inner()->SetAsBoolean(kNciShowAddedOption, true);
  Ptr<TEventedParamValues> clone = CloneEventedParamValues();
  EXPECT_TRUE(clone->AsBoolean(kNciShowAddedOption));
  EXPECT_NE(clone.get(), named.get());
  // The registered object is shared within the process. Without this the option would remain set,
  // and a later test that clones it would start with added records shown.
  named->Inner()->Clear();
  for (const char* name : {"НСИ.Заявки.ПередатьОграничениеПоВерсии", "Платформа.ПередатьОграничениеПоВерсии",
                           kNciUpdateStatusesController, kNciLoadRequestController, kNciSelectViewController,
                           kNciAdminSelectViewController, kNciRecordColoursController, kNciFilterRecordsController})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // A name must not be both registered and still listed as pending, so the list is searched for
  // the load controller.
  for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, kNciLoadRequestController);
}

TEST_F(RequestLoadTest, DetailLevelsChooseTheirViewAndLink) {
  struct Case {
    const char* controller;
    const char* alias;
    const char* view;
    const char* link;
  };
  // The choice depends on the alias: the top handbook gets the level view of the document editor,
  // and its detail gets the table editor. The view is the same for user and administrator, but the
  // link differs, since each needs its own way of connecting the layer.
  const Case cases[] = {
      {kNciSelectViewController, "НСИ.ГосПрограммы", "Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня",
       "НСИ.Заявки.РедакторДокументов.СвязьУровняСоСлоем"},
      {kNciSelectViewController, "НСИ.ГосПрограммы.Мероприятия", "Платформа.Представления.РедакторТаблицы",
       "НСИ.Заявки.Представления.РедакторТаблицы.СвязьСоСлоем"},
      {kNciAdminSelectViewController, "НСИ.ГосПрограммы",
       "Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня",
       "НСИ.Заявки.Администратор.РедакторДокументов.СвязьУровняСоСлоем"},
      {kNciAdminSelectViewController, "НСИ.ГосПрограммы.Мероприятия", "Платформа.Представления.РедакторТаблицы",
       "НСИ.Заявки.Администратор.Представления.РедакторТаблицы.СвязьСоСлоем"},
  };
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"Модель", Variant(Ptr<IInterface>(Layer(c.alias)))}});
    CreateController(c.controller)->Perform(bag.get());
    EXPECT_EQ(bag->AsString("ИмяПредставления"), c.view) << c.alias;
    EXPECT_EQ(bag->AsString("ИмяСвязи"), c.link) << c.alias;
  }
  // A null model and a missing one are different cases. With null the controller leaves the bag
  // without a view, and without the entry it throws.
  Ptr<IParamValues> none = NewParams({{"Модель", Variant::Null()}});
  CreateController(kNciSelectViewController)->Perform(none.get());
  EXPECT_TRUE(none->Get_Value("ИмяПредставления").IsClear());
  EXPECT_ANY_THROW(CreateController(kNciSelectViewController)->Perform(NewParams().get()));
}

TEST_F(RequestLoadTest, VersionOfTheRecordGoesToTheDetail) {
  Ptr<ILayer> header = Header(8672130);
  Ptr<IVariables> dest = CoVariables::Create();
  // The event carries the source object and the destination variables. The controller is expected
  // to write the version into the destination, which is why the test keeps its own pointer to it.
  auto event = Make<TAssignParamsEvent>(Query<IObject>(header), CoVariables::Create(), dest, 1);
  for (const char* name : {"НСИ.Заявки.ПередатьОграничениеПоВерсии", "Платформа.ПередатьОграничениеПоВерсии"}) {
    // Clearing between the two names makes the second controller write the value itself. Otherwise
    // the result of the first would satisfy the check.
    dest->Clear();
    CreateController(name)->Perform(NewParams({{"ОписаниеПередачи", Variant(Ptr<IInterface>(event))}}).get());
    EXPECT_EQ(dest->Value("$Version.ВерсияДанных").AsInt64(), 1) << name;
  }
  EXPECT_ANY_THROW(CreateController("Платформа.ПередатьОграничениеПоВерсии")->Perform(NewParams().get()));
}

// ---- What the request screens use of the layer behaviour and the screens ----------------------

TEST_F(RequestLoadTest, LayerBehaviourAndScreenServicesTheRequestsUse) {
  Ptr<ILayer> h = Layer(kLoadPrograms);
  h->Open(CoVariables::Create(), true);
  // The generator of new identifiers.
  Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(h->GetCustomizer());
  ASSERT_TRUE(customizer);
  const std::int64_t first = customizer->GetGenValue("G_Shared", 1);
  // A step of 1 must give consecutive numbers, so two new records cannot receive the same
  // identifier. Only the difference is checked, as the starting value depends on the database.
  EXPECT_EQ(customizer->GetGenValue("G_Shared", 1), first + 1);
  // The fields that never take an edit, whatever the rights.
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(h->GetCustomizer());
  ASSERT_TRUE(services);
  // The last argument is passed as true, and the answer must still be no for these two service
  // fields.
  EXPECT_FALSE(services->CanModifyField("_AutoGroupData", h->GetData(), true));
  EXPECT_FALSE(services->CanModifyField("_Tree", h->GetData(), true));
  // The side pictures of the document editor and the shared button images.
  EXPECT_TRUE(ControllerRegistered("Платформа.Интерфейсы.РедакторДокументов.ПодключитьБоковыеКартинки"));
}

}  // namespace
}  // namespace vt
