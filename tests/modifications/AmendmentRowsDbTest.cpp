// Amendment rows over the demo layer "Демо.Расходы" in an embedded
// database, through the layers manager and the registered names: what a
// plain open reads, the default condition, the writer that turns pending
// edits into rows of an operation (committed and read back), its rollback
// when it fails half-way, and the three controllers that lay an
// operation's rows onto a layer by keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/Delegates.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kExpenses = "Демо.Расходы";
constexpr long long kOpA = 8661101;  // the operation edits are saved under
constexpr long long kOpB = 8661102;  // another operation

// Hands back the message of a std::exception, or a marker text when nothing was thrown, so a test
// can check for success by equality. A search for part of a message in the marker finds nothing,
// so a missing error fails those checks too.
std::string ErrorOfAmendmentRows(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

Variant ItfOfAmendmentRows(ILayer* layer) { return Variant(Ptr<IInterface>(static_cast<IInterface*>(layer))); }

// One stored row of the demo layer.
struct TStoredRow {
  // Section and Article are the stored columns behind the layer's key fields "Раздел" and
  // "Статья".
  long long Id = 0;
  int Section = 0, Article = 0;
  double Sum = 0;
  // Status is null on a base row and otherwise 1 for a modified copy, 2 for an inserted row, 3 for
  // a deletion marker. Group holds the operation number and is null on a base row as well.
  Variant Status, Group, Owner;
};

// The tests share one template, and SetUp starts each on its OwnCopy of it, so they may commit.
// Expectations rest on eight starting rows, given here as key and sum. Base: 8990011 (1.1, 1000),
// 8990012 (1.2, 500), 8990013 (2.1, 300). Operation A: 8990021 (modified 1.1, 1500), 8990022
// (inserted 3.1, 200). Operation B: 8990031 (marker of 1.2), 8990032 (modified 2.1, 250). The
// eighth belongs to another operation.
class AmendmentRowsDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("amendment-rows"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // Parameters set for an earlier query on the shared manager must not carry over into this
    // statement.
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Reads the table directly, past the layer's conditions, so rows of every operation show up
  // whatever a layer was opened with. Edits still pending in a layer's dataset are not seen here.
  std::map<long long, TStoredRow> Stored() {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true,
                     "select ID, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex, OwnerUser "
                     "from LayerData where LayerRef = 8990000");
    Ptr<TStaticSet> rows = qm->GetSource();
    std::map<long long, TStoredRow> out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      TStoredRow r;
      // Fields are taken by position, so these indexes must follow the column order of the select
      // above.
      r.Id = rows->Fields(0)->Value().AsInt64();
      r.Section = rows->Fields(1)->Value().AsInt();
      r.Article = rows->Fields(2)->Value().AsInt();
      r.Sum = rows->Fields(3)->Value().AsDouble();
      r.Status = rows->Fields(4)->Value();
      r.Group = rows->Fields(5)->Value();
      r.Owner = rows->Fields(6)->Value();
      out[r.Id] = r;
    }
    return out;
  }
  // The values become context variables, and these decide which rows the open reads. With none
  // given, only the base rows come.
  Ptr<ILayer> Opened(std::initializer_list<std::pair<std::string, Variant>> values = {}) {
    Ptr<ILayer> layer = Layer(kExpenses);
    Ptr<IVariables> ctx = CoVariables::Create();
    for (const auto& [n, v] : values) ctx->SetValue(n, v);
    layer->Open(ctx, false);
    return layer;
  }
  // Leaves the cursor on the row found, which lets callers edit or delete it straight away. When
  // nothing matches, the cursor is at the end. Only records the dataset currently shows are
  // searched, so deleted ones are passed over unless the record types are widened.
  static bool Seek(TStaticSet& data, long long id) {
    for (data.First(); !data.Eof(); data.Next())
      if (data.FieldByName("ID")->Value().AsInt64() == id) return true;
    return false;
  }
  static void SetSum(TStaticSet& data, long long id, double sum) {
    // A failed ASSERT leaves this helper only. The calling test is marked as failed but runs on.
    ASSERT_TRUE(Seek(data, id)) << id;
    data.Edit();
    layertest::SetAny(data.FieldByName("Сумма"), Variant(sum));
    data.Post();
  }
  // Rows of the open layer by key "section.article": sum, status, group, ID.
  struct TShown {
    double Sum;
    Variant Status, Group;
    long long Id;
  };
  static std::map<std::string, TShown> Shown(ILayer& layer) {
    std::map<std::string, TShown> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      // Rows with the same key get an apostrophe each time the key is taken, so none is lost: two
      // rows of 1.1 become "1.1" and "1.1'". The size of the map is therefore the number of rows
      // shown.
      std::string key = d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString();
      while (out.count(key)) key += "'";
      out[key] = {d.FieldByName("Сумма")->AsFloat(), d.FieldByName("UpdateStatus")->Value(),
                  d.FieldByName("UpdateGroupIndex")->Value(), d.FieldByName("ID")->Value().AsInt64()};
    }
    return out;
  }
  static void Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    // The local bag owns the parameters and outlives the call, as Perform gets only a bare
    // pointer.
    CreateController(name)->Perform(bag.get());
  }
  std::int64_t UserId() { return project_->RightInfo()->UserID(); }

  static inline std::string template_;
};

// ---- registration and reading ---------------------------------------------------

TEST_F(AmendmentRowsDbTest, UnitRegistersItsNamesAndWiresLayerDataLayers) {
  for (const char* name : {kApplyInsertedName, kApplyModifiedName, kApplyDeletedName, kSaveModificationName})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  EXPECT_TRUE(GetLayerHandlerRoutine("ConnectModificationSystemToLayer"));
  // Stays false both when the unit has no row in the table and when its row is still a
  // placeholder, so either case fails the check below.
  bool rowFilled = false;
  for (const auto& row : ModuleInitTable())
    if (row.Name == kModificationHelpersUnit) rowFilled = !row.Placeholder;
  EXPECT_TRUE(rowFilled);
  // Names are collected rather than counted in place, so the check is simply that the unit has
  // left nothing pending.
  std::vector<std::string> pending;
  for (const TPendingName& n : PendingNames())
    if (n.Unit == kModificationHelpersUnit) pending.push_back(n.Name);
  EXPECT_TRUE(pending.empty());
}

// The handlers of one class connected to an event of the layer.
template <class T>
std::vector<IController*> HandlersOfAmendmentRows(ILayer& layer, const char* event) {
  // The pointers are borrowed and serve for comparing identity while the layer lives. An event
  // without a delegate gives an empty list, the same as one with no listener of the class.
  std::vector<IController*> out;
  if (Ptr<IControllerDelegate> d = layer.GetDelegate(event))
    for (int i = 0; i < d->ListenerCount(); ++i)
      if (Ptr<IController> c = d->GetListener(i); c && dynamic_cast<T*>(c.get())) out.push_back(c.get());
  return out;
}

TEST_F(AmendmentRowsDbTest, LayerDataLayersShareTheirPrototypesHandlersOthersGetNone) {
  Ptr<ILayer> a = Layer(kExpenses), b = Layer(kExpenses);
  auto conditions = HandlersOfAmendmentRows<TModificationCommonLayerCondition>(*a, "ПолучениеОграниченийДляСлоя");
  auto passing = HandlersOfAmendmentRows<TModificationAssignParamsController>(*a, kModAssignParamsEvent);
  auto switches = HandlersOfAmendmentRows<TModificationAssignParamsCommonController>(*a, "ПередачаПараметров");
  ASSERT_EQ(conditions.size(), 1u);
  ASSERT_EQ(passing.size(), 1u);
  ASSERT_EQ(switches.size(), 1u);
  // Equal pointers mean both layers hold the very same handler object, not two alike. Both layers
  // are alive here, so a reused address cannot make the comparison succeed.
  EXPECT_EQ(HandlersOfAmendmentRows<TModificationCommonLayerCondition>(*b, "ПолучениеОграниченийДляСлоя"), conditions);
  Ptr<ILayer> calc = Layer("Демо.Контроль.РасходыПоВидам");
  ASSERT_TRUE(calc);
  // The empty lists below prove something only if this layer really does not come from layer data,
  // so that is asserted first.
  ASSERT_FALSE(calc->FromLayerData());
  EXPECT_TRUE(HandlersOfAmendmentRows<TModificationCommonLayerCondition>(*calc, "ПолучениеОграниченийДляСлоя").empty());
  EXPECT_TRUE(HandlersOfAmendmentRows<TModificationAssignParamsController>(*calc, kModAssignParamsEvent).empty());
  EXPECT_TRUE(HandlersOfAmendmentRows<TModificationAssignParamsCommonController>(*calc, "ПередачаПараметров").empty());
}

TEST_F(AmendmentRowsDbTest, ParameterPassingCopiesKeyFiltersAndTheSwitchOfNaturalKeyChecks) {
  // The reading layer sees the key filters of the layer amended, nothing else.
  Ptr<ILayer> reader = Layer(kExpenses);
  Ptr<IVariables> source = CoVariables::Create(), dest = CoVariables::Create();
  // Four variables, two of which may pass: the filter on the key field "Раздел" and its
  // ".Ограничение" companion. "Сумма" is a field of the layer but no key, and "Чужое" is no layer
  // filter at all. The key "Статья" has no filter in the source, so none may appear in the
  // destination.
  source->SetValue("$Layer.Раздел", Variant("1,2"));
  source->SetValue("$Layer.Раздел.Ограничение", Variant("in"));
  source->SetValue("$Layer.Сумма", Variant(5));
  source->SetValue("Чужое", Variant(1));
  Ptr<IParamValues> bag = NewParams({{kModLayerParam, ItfOfAmendmentRows(reader.get())},
                                     {"ПараметрыИсточника", Variant(Ptr<IInterface>(source))},
                                     {"ПараметрыПриемника", Variant(Ptr<IInterface>(dest))}});
  reader->FireEvent(kModAssignParamsEvent, bag.get());
  EXPECT_EQ(dest->Value("$Layer.Раздел").AsString(), "1,2");
  EXPECT_EQ(dest->Value("$Layer.Раздел.Ограничение").AsString(), "in");
  EXPECT_FALSE(dest->Has("$Layer.Статья"));
  EXPECT_FALSE(dest->Has("$Layer.Сумма"));
  EXPECT_FALSE(dest->Has("Чужое"));

  // The switch reaches a natural-key check (kind 6) only, and only when set.
  TModificationAssignParamsCommonController common;
  // Kind 6 is tried with a real value and with a blank one, which counts as not set. Kinds 1 and 7
  // carry a real value and still must not pass it on.
  struct TCase {
    int kind;
    Variant value;
    bool passed;
  } cases[] = {{6, Variant(1), true}, {6, Variant(" "), false}, {1, Variant(1), false}, {7, Variant(1), false}};
  for (const TCase& c : cases) {
    Ptr<IVariables> from = CoVariables::Create(), to = CoVariables::Create();
    from->SetValue(kModWithMainDataVar, c.value);
    auto event = Make<TAssignParamsEvent>(Query<IObject>(reader), from, to, c.kind);
    common.AssignParams(event.get());
    EXPECT_EQ(to->Has(kModWithMainDataVar), c.passed) << "kind " << c.kind;
  }
}

TEST_F(AmendmentRowsDbTest, PlainOpenReadsBaseRowsOperationsOrBothAsTheContextSays) {
  // The plain open gives the 3 base rows, and the main-data switch gives all 8 rows of the layer.
  // Naming both operations gives 4, two from each, without base rows, and operation B alone gives
  // 2.
  EXPECT_EQ(Opened()->GetData()->RecordCount(), 3);
  EXPECT_EQ(Opened({{kModWithMainDataVar, Variant(1)}})->GetData()->RecordCount(), 8);
  Ptr<ILayer> ops = Opened({{kModGroupIndexVar, Variant("8661101,8661102")},
                            {std::string(kModGroupIndexVar) + ".Ограничение", Variant("in")}});
  EXPECT_EQ(ops->GetData()->RecordCount(), 4);
  Ptr<ILayer> one = Opened({{kModGroupIndexVar, Variant(kOpB)}});
  EXPECT_EQ(one->GetData()->RecordCount(), 2);
  // A list item that is no number never reaches the query.
  EXPECT_NE(ErrorOfAmendmentRows([&] {
              Opened({{kModGroupIndexVar, Variant("1) or (1=1")},
                      {std::string(kModGroupIndexVar) + ".Ограничение", Variant("in")}});
            }).find("не является числом"),
            std::string::npos);
}

TEST_F(AmendmentRowsDbTest, DefaultConditionByKindAndSwitches) {
  Ptr<ILayer> layer = Layer(kExpenses);
  TModificationCommonLayerCondition condition;
  struct TCase {
    int kind;
    std::vector<std::pair<std::string, Variant>> context;
    std::string sql;  // "" for no restriction
  } cases[] = {
      {1, {}, "UpdateGroupIndex IS NULL"},
      {1, {{kModWithMainDataVar, Variant(1)}}, ""},
      {1, {{kModWithMainDataVar, Variant(" ")}}, "UpdateGroupIndex IS NULL"},  // blank is not set
      {1, {{kModGroupIndexVar, Variant(kOpA)}}, ""},
      {1, {{kModHideDeletedVar, Variant(1)}}, "UpdateGroupIndex IS NULL"},
      {0, {}, ""},
      {0, {{kModHideDeletedVar, Variant(1)}}, "UpdateStatus IS NULL OR NOT (UpdateStatus IN (:p1))"},
      {0, {{kModHideDeletedVar, Variant("1")}}, "UpdateStatus IS NULL OR NOT (UpdateStatus IN (:p1))"},
      {0, {{kModHideDeletedVar, Variant(0)}}, ""},
      {0, {{kModHideDeletedVar, Variant("x")}}, ""},
  };
  for (const TCase& c : cases) {
    Ptr<IVariables> ctx = CoVariables::Create();
    for (const auto& [n, v] : c.context) ctx->SetValue(n, v);
    auto event = Make<TConditionEvent>(Ptr<IInterface>(layer), ctx, static_cast<std::uint8_t>(c.kind));
    // The condition leaves this null when there is nothing to restrict, which the next step turns
    // into the empty text used in the table.
    Ptr<IDocCondition> result;
    condition.GetCondition(event.get(), result);
    const std::string sql = result ? result->GetSQL().text : std::string();
    EXPECT_EQ(sql, c.sql) << "kind " << c.kind << " case " << (&c - cases);
    if (result && c.kind == 0) {
      ASSERT_EQ(result->GetSQL().params.size(), 1u);
      // The one bound parameter is 3, the status of a deletion marker.
      EXPECT_EQ(result->GetSQL().params[0].second.AsInt(), 3);
    }
  }
}

// ---- the writer -------------------------------------------------------------------

TEST_F(AmendmentRowsDbTest, WriterTurnsEditsIntoRowsOfTheOperationAndLeavesBaseRows) {
  // Opened with everything, so the edits below can touch base rows, rows of operation A and rows
  // of operation B in one save.
  Ptr<ILayer> layer = Opened({{kModWithMainDataVar, Variant(1)}});
  TStaticSet& d = *layer->GetData();
  ASSERT_EQ(d.RecordCount(), 8);
  // Serves twice: for the old values of the base rows, and for telling which identifiers are new
  // after the save.
  const auto before = Stored();
  SetSum(d, 8990011, 1111);  // a base row
  SetSum(d, 8990021, 1555);  // the operation's own copy
  SetSum(d, 8990032, 260);   // a copy of operation B
  ASSERT_TRUE(Seek(d, 8990013));
  d.Delete();  // a base row
  ASSERT_TRUE(Seek(d, 8990022));
  d.Delete();  // the operation's own inserted row
  ASSERT_TRUE(Seek(d, 8990031));
  d.Delete();  // a marker of operation B
  d.Append();
  layertest::SetAny(d.FieldByName("Раздел"), Variant(4));
  layertest::SetAny(d.FieldByName("Статья"), Variant(1));
  layertest::SetAny(d.FieldByName("Сумма"), Variant(40.0));
  d.Post();
  // The new record has its identifier before the writer runs, and the row is later looked up in
  // the database under it.
  const long long newId = d.FieldByName("ID")->Value().AsInt64();
  ASSERT_NE(newId, 0);

  // The operation is given as text here and as a number in the second save below. Both forms are
  // accepted.
  Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, Variant("8661101")}});
  // The writer only reshapes the pending records, and this commit stores them, so it has to come
  // after the writer.
  layer->Commit(false);

  const auto after = Stored();
  // Base rows as they were.
  for (long long id : {8990011LL, 8990012LL, 8990013LL}) {
    ASSERT_TRUE(after.count(id)) << id;
    EXPECT_EQ(after.at(id).Sum, before.at(id).Sum) << id;
    EXPECT_TRUE(after.at(id).Status.IsNull()) << id;
  }
  EXPECT_EQ(after.at(8990021).Sum, 1555);  // updated in place
  // The 260 typed over B's row went into a new copy under operation A, so B keeps its 250.
  EXPECT_EQ(after.at(8990032).Sum, 250);   // B's copy untouched
  EXPECT_EQ(after.at(8990032).Group.AsInt64(), kOpB);
  EXPECT_FALSE(after.count(8990022));      // deleted for real
  EXPECT_TRUE(after.count(8990031));       // B's marker stays
  ASSERT_TRUE(after.count(newId));
  EXPECT_EQ(after.at(newId).Status.AsInt(), 2);
  EXPECT_EQ(after.at(newId).Group.AsInt64(), kOpA);
  EXPECT_EQ(after.at(newId).Owner.AsInt64(), UserId());
  // The new rows: copies of 1.1 (1111) and of B's 2.1 (260), a marker of 2.1.
  std::vector<TStoredRow> made;
  // Takes what the writer itself added: rows absent before the save, less the one the test
  // appended.
  for (const auto& [id, r] : after)
    if (!before.count(id) && id != newId) made.push_back(r);
  ASSERT_EQ(made.size(), 3u);
  int copies = 0, markers = 0;
  for (const TStoredRow& r : made) {
    EXPECT_EQ(r.Group.AsInt64(), kOpA);
    EXPECT_EQ(r.Owner.AsInt64(), UserId());
    if (r.Status.AsInt() == 1) {
      ++copies;
      EXPECT_TRUE((r.Section == 1 && r.Article == 1 && r.Sum == 1111) ||
                  (r.Section == 2 && r.Article == 1 && r.Sum == 260))
          << r.Section << "." << r.Article << " " << r.Sum;
    } else {
      ++markers;
      EXPECT_EQ(r.Status.AsInt(), 3);
      // A marker carries the key and the sum of the base row it deletes, here 2.1 with 300.
      // Deleting B's marker of 1.2 produced no marker, hence just one in all.
      EXPECT_EQ(r.Section, 2);
      EXPECT_EQ(r.Sum, 300);
    }
  }
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(markers, 1);
  // Four rows are new (two copies, one marker, the appended row) and one is gone, 8990022: 8 + 4 -
  // 1 = 11.
  EXPECT_EQ(after.size(), before.size() + 4 - 1);

  // The same copy edited again under the operation: an ordinary update.
  Ptr<ILayer> again = Opened({{kModGroupIndexVar, Variant(kOpA)}});
  TStaticSet& a = *again->GetData();
  long long copyId = 0;
  // The copy's identifier was given by the writer, so the row is found by its sum. Operation A now
  // has just one row with 1111.
  for (a.First(); !a.Eof(); a.Next())
    if (a.FieldByName("Сумма")->AsFloat() == 1111) copyId = a.FieldByName("ID")->Value().AsInt64();
  ASSERT_NE(copyId, 0);
  SetSum(a, copyId, 1222);
  Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(again.get())}, {kModOperationParam, Variant(kOpA)}});
  again->Commit(false);
  const auto last = Stored();
  // The row count stays at 11: a row that already belongs to the operation is updated, not copied
  // once more.
  EXPECT_EQ(last.size(), after.size());
  EXPECT_EQ(last.at(copyId).Sum, 1222);
}

TEST_F(AmendmentRowsDbTest, WriterWithoutRightsInformationLeavesOwnerEmpty) {
  Ptr<ILayer> layer = Opened();
  SetSum(*layer->GetData(), 8990012, 700);
  Ptr<IRightInfo> rights = project_->RightInfo();
  // Rights are taken away for the writer's run alone. The error is caught as text so that they are
  // put back before any assertion can leave the test.
  project_->SetRightInfo(nullptr);
  std::string error = ErrorOfAmendmentRows([&] {
    Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, Variant(kOpA)}});
  });
  project_->SetRightInfo(rights);
  ASSERT_EQ(error, "<no error>");
  layer->Commit(false);
  int made = 0;
  for (const auto& [id, r] : Stored())
    if (r.Status.IsClear() ? false : (r.Sum == 700)) {
      ++made;
      EXPECT_TRUE(r.Owner.IsNull());
      EXPECT_EQ(r.Group.AsInt64(), kOpA);
    }
  EXPECT_EQ(made, 1);
}

TEST_F(AmendmentRowsDbTest, NaturalKeysOfAmendmentRowsAreCheckedWithinTheirOperation) {
  // The register's operations have the natural key "ИД".
  auto editFirst = [&] {
    Ptr<ILayer> layer = Layer("РеестрПоправок.ПоправкиКЗакону.Операции");
    // Each call opens the register afresh and edits the same base row, so the second call tries to
    // add another copy with the same "ИД" to operation B. The first call has already committed its
    // copy.
    layer->Open(CoVariables::Create(), false);
    TStaticSet& d = *layer->GetData();
    EXPECT_TRUE(Seek(d, 8661101));
    d.Edit();
    layertest::SetAny(d.FieldByName("Автор"), Variant("поправка"));
    d.Post();
    Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, Variant(kOpB)}});
    layer->Commit(false);
  };
  // A copy beside its base row is no duplicate.
  EXPECT_EQ(ErrorOfAmendmentRows(editFirst), "<no error>");
  // A second copy of the key in the same operation is.
  EXPECT_NE(ErrorOfAmendmentRows(editFirst).find("уникальность"), std::string::npos);
}

TEST_F(AmendmentRowsDbTest, WriterFailingHalfWayPutsEveryRecordBack) {
  Ptr<ILayer> layer = Opened();
  TStaticSet& d = *layer->GetData();
  SetSum(d, 8990011, 1111);
  SetSum(d, 8990012, 2222);
  ASSERT_TRUE(Seek(d, 8990013));
  d.Delete();
  Ptr<IGEN> generator = project_->Generator();
  int calls = 0;
  // Only the second draw fails, and later ones go through again. The function captures locals by
  // reference, so the project's own generator must be put back before the test ends.
  project_->SetGenerator(NewGenerator([&](const std::string& name, int count) -> Variant {
    if (++calls == 2) throw Exception("генератор недоступен");
    return generator->Gen(name, count);
  }));
  // Identifiers come from a block the connection reserves: one value of a
  // fresh block is left, so the writer's second identifier needs the draw
  // that fails.
  Ptr<TQueryManager> qm = GetProjectQueryManager();
  ASSERT_TRUE(qm);
  // Dropping the reserved identifiers makes the first call below draw a whole new block, which is
  // draw 1. Using up all but one of it leaves the writer a single identifier, so its second one
  // needs draw 2. The assertion on calls confirms that no other draw took place.
  qm->NewRecordIds().Clear();
  for (int i = 0; i < TIdBlocks::kFirstBlock - 1; ++i) GenerateIdentifier();
  ASSERT_EQ(calls, 1);
  const std::string error = ErrorOfAmendmentRows([&] {
    Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, Variant(kOpA)}});
  });
  project_->SetGenerator(generator);
  EXPECT_NE(error.find("генератор недоступен"), std::string::npos) << error;
  // Every record as the user left it: the edits, the cached statuses, the
  // identifiers, no operation.
  d.SetUpdateRecordTypes(rtAll);
  std::map<long long, int> statuses;
  for (d.First(); !d.Eof(); d.Next()) {
    statuses[d.FieldByName("ID")->Value().AsInt64()] = d.UpdateStatus();
    EXPECT_TRUE(d.FieldByName("UpdateStatus")->IsNull());
    EXPECT_TRUE(d.FieldByName("UpdateGroupIndex")->IsNull());
  }
  d.SetUpdateRecordTypes(rtAllButDeleted);
  // The map is keyed by identifier, so this also proves that no record kept an identifier given to
  // it before the failure.
  EXPECT_EQ(statuses, (std::map<long long, int>{{8990011, usModified}, {8990012, usModified}, {8990013, usDeleted}}));
  // Saved again with a working generator: amendment rows only.
  Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, Variant(kOpA)}});
  layer->Commit(false);
  const auto after = Stored();
  EXPECT_EQ(after.at(8990011).Sum, 1000);
  EXPECT_EQ(after.at(8990012).Sum, 500);
  EXPECT_TRUE(after.count(8990013));
  // Eight rows to begin with, plus two modified copies and one deletion marker. Leftovers of the
  // failed run would make the count differ.
  EXPECT_EQ(after.size(), 8u + 3u);
}

TEST_F(AmendmentRowsDbTest, WriterRefusesWhatItCannotWorkOn) {
  Ptr<ILayer> closed = Layer(kExpenses);
  EXPECT_EQ(ErrorOfAmendmentRows([&] {
              Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(closed.get())}, {kModOperationParam, Variant(kOpA)}});
            }),
            "TSaveModificationController.Perform: в Layer.Data требуется TStaticSet");
  Ptr<ILayer> layer = Opened();
  SetSum(*layer->GetData(), 8990011, 1);
  // Text with a trailing expression, a fraction and an empty text are all refused with the same
  // message, since an operation must be a whole number.
  for (const Variant& bad : {Variant("7 or 1=1"), Variant("7.5"), Variant("")}) {
    const std::string error = ErrorOfAmendmentRows([&] {
      Run(kSaveModificationName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, bad}});
    });
    EXPECT_NE(error.find("не является целым числом"), std::string::npos) << error;
  }
  EXPECT_NE(ErrorOfAmendmentRows([&] { Run(kSaveModificationName, {{kModOperationParam, Variant(kOpA)}}); })
                .find("TSaveModificationController"),
            std::string::npos);
  // After all the refusals the edit is still pending and carries no operation, so the layer could
  // still be saved with proper parameters.
  ASSERT_TRUE(Seek(*layer->GetData(), 8990011));
  EXPECT_EQ(layer->GetData()->UpdateStatus(), usModified);
  EXPECT_TRUE(layer->GetData()->FieldByName("UpdateGroupIndex")->IsNull());
}

// ---- applying by keys ---------------------------------------------------------------

TEST_F(AmendmentRowsDbTest, OptionsTextOfAModifiedCopy) {
  Exec("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
       "VALUES (8990900, 'АБ', 1, 'LayerData', 0, 1, 'Тест.АБ', 0)");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
       "VALUES (8990901, 8990900, 'A', 'A', 'IntField00', 1, 1, 10)");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
       "VALUES (8990902, 8990900, 'B', 'B', 'IntField01', 1, 1, 20)");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
       "VALUES (8990903, 8990900, 'S', 'S', 'FloatField00', 2, 2, 30)");
  // The layer and its fields were inserted straight into the metadata tables, so the demo project
  // is started again before the layer is asked for.
  Restart();
  Ptr<ILayer> layer = Layer("Тест.АБ");
  ASSERT_TRUE(layer);
  TApplyModifiedByKeysController modified;
  // The fields A and B, with role 1, are listed as keys, while S, with role 2, is only copied.
  // "insert=false" keeps modified rows from adding records, and "update=false" in the next text
  // keeps inserted rows from changing existing ones. The text for deletions maps no data fields: a
  // marker brings only status, operation and identifier. The empty entry in ";;" belongs to the
  // expected text.
  EXPECT_EQ(modified.ModificationOptions(*layer, true, 17),
            "default=false;insert=false;keys=A,B,LayerVersion,LayerRef;A=A;B=B;S=S;LayerVersion=LayerVersion;"
            "LayerRef=LayerRef;;UpdateStatus=1;UpdateGroupIndex=17;ID=ID");
  EXPECT_EQ(TApplyInsertedByKeysController().ModificationOptions(*layer, false, 17),
            "default=false;update=false;keys=A,B,LayerVersion,LayerRef;A=A;B=B;S=S;LayerVersion=LayerVersion;"
            "LayerRef=LayerRef;;UpdateStatus=2;UpdateGroupIndex=17;ID=ID");
  EXPECT_EQ(TApplyDeletedByKeysController().ModificationOptions(*layer, false, 17),
            "insert=true;default=false;keys=A,B,LayerVersion,LayerRef;UpdateStatus=3;UpdateGroupIndex=17;ID=ID");
}

TEST_F(AmendmentRowsDbTest, OperationsLaidOnByKeys) {
  Ptr<ILayer> layer = Opened();
  auto apply = [&](const char* name, long long op, ILayer* target = nullptr) {
    // Works on the shared layer unless a target is given. That layer keeps what each call lays on
    // it, so the order of the calls below matters.
    Run(name, {{kModLayerParam, ItfOfAmendmentRows(target ? target : layer.get())}, {kModOperationParam, Variant(std::to_string(op))}});
  };
  apply(kApplyModifiedName, kOpA);
  auto once = Shown(*layer);
  // Laying the same operation on twice must change nothing more: same rows, sums and identifiers.
  apply(kApplyModifiedName, kOpA);
  auto twice = Shown(*layer);
  ASSERT_EQ(once.size(), 3u);
  ASSERT_EQ(twice.size(), 3u);
  for (const auto& [key, row] : once) {
    EXPECT_EQ(twice.at(key).Sum, row.Sum) << key;
    EXPECT_EQ(twice.at(key).Id, row.Id) << key;
  }
  EXPECT_EQ(once.at("1.1").Sum, 1500);
  EXPECT_EQ(once.at("1.1").Status.AsInt(), 1);
  EXPECT_EQ(once.at("1.1").Group.AsInt64(), kOpA);
  // The record takes the identifier of the operation's row, 8990021, in place of the base row's
  // 8990011.
  EXPECT_EQ(once.at("1.1").Id, 8990021);
  EXPECT_TRUE(once.at("2.1").Status.IsClear());
  // An operation without rows of a kind leaves the layer as it is.
  apply(kApplyDeletedName, kOpA);
  EXPECT_EQ(Shown(*layer).size(), 3u);
  EXPECT_TRUE(Shown(*layer).at("1.2").Status.IsClear());

  // An inserted row whose key exists changes nothing; a marker without a base
  // row is ignored.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "VALUES (8990041, 8990000, 1, 2, 9999, 2, 8661101)");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "VALUES (8990042, 8990000, 9, 9, 99, 3, 8661102)");
  apply(kApplyInsertedName, kOpA);
  auto inserted = Shown(*layer);
  // Only 3.1 is added to the three rows, and 1.2 keeps its 500 instead of taking 9999.
  ASSERT_EQ(inserted.size(), 4u);
  EXPECT_EQ(inserted.at("1.2").Sum, 500);
  EXPECT_EQ(inserted.at("3.1").Sum, 200);
  EXPECT_EQ(inserted.at("3.1").Status.AsInt(), 2);
  apply(kApplyDeletedName, kOpB);
  auto deleted = Shown(*layer);
  // A marker does not remove the record: 1.2 stays among the four with status 3 and the marker's
  // identifier.
  EXPECT_EQ(deleted.size(), 4u);
  EXPECT_EQ(deleted.at("1.2").Status.AsInt(), 3);
  EXPECT_EQ(deleted.at("1.2").Id, 8990031);
  EXPECT_FALSE(deleted.count("9.9"));

  // Without source data the marker is added; the key filter of the target
  // restricts the rows read.
  Ptr<ILayer> none = Opened({{kModSourceDataVar, Variant(0)}, {"$Layer.Раздел", Variant(9)}});
  EXPECT_EQ(none->GetData()->RecordCount(), 0);
  apply(kApplyDeletedName, kOpB, none.get());
  auto marked = Shown(*none);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked.at("9.9").Status.AsInt(), 3);
  // With section 1 as the filter, operation A's inserted row 3.1 is not read, though it was added
  // to the unfiltered layer above.
  Ptr<ILayer> section1 = Opened({{"$Layer.Раздел", Variant(1)}});
  apply(kApplyInsertedName, kOpA, section1.get());
  EXPECT_FALSE(Shown(*section1).count("3.1"));

  // Not collapsed: the rows come as stored, beside the base rows.
  Ptr<ILayer> flat = Opened({{kModCollapseVar, Variant(false)}});
  apply(kApplyModifiedName, kOpA, flat.get());
  auto rows = Shown(*flat);
  // Three base rows and one modified copy. Key 1.1 appears twice, 1000 + 1500 = 2500. Which of the
  // two gets the apostrophe depends on row order, so the checks use the sum and look the copy up
  // by its identifier.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.at("1.1").Sum + rows.at("1.1'").Sum, 2500);
  EXPECT_EQ(rows.at("1.1'").Id == 8990021 ? rows.at("1.1'").Status.AsInt() : rows.at("1.1").Status.AsInt(), 1);
  // Rows laid on in this way are not pending edits, so they do not count as changes waiting to be
  // saved.
  EXPECT_FALSE(flat->GetData()->UpdatesPending());

  // A non-integer operation is refused before anything is read.
  EXPECT_NE(ErrorOfAmendmentRows([&] {
              Run(kApplyModifiedName, {{kModLayerParam, ItfOfAmendmentRows(layer.get())}, {kModOperationParam, Variant("1; drop")}});
            }).find("не является целым числом"),
            std::string::npos);
}

}  // namespace
}  // namespace vt
