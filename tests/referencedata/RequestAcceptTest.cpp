// The administrator's comparison over the demo database: the selection of
// requests of one handbook and version, the accept marks with the combined
// result of a record, the acceptance into the handbook read back from the
// database with its record links, and the comparison grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestAdministrator.h"
#include "lib/referencedata/RequestEditor.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// The SQL below repeats this alias as literal text inside its inserts, so a change here has to be
// made there as well.
constexpr const char* kAcceptPrograms = "НСИ.ГосПрограммы";
// The same number stands as LayerRef in the change records inserted below, and Links() compares
// RightLayer with it to leave out links that lead to other layers.
constexpr int kAcceptChangesLayerId = 8672030;

// Builds the insert of one change record under header 8717000, in request 8717 and layer version
// 1. The key goes in twice, as StrField01 and StrField07. The status is 2 for a modification and 3
// for an addition. The arguments are spliced into the SQL as they are, so they must hold no
// apostrophe.
std::string acceptChange(int id, const char* key, int status, int count) {
  return "insert into LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, "
         "StrField02, StrField03, StrField04, IntField01, IntField03, IntField04, StrField07) values (" +
         std::to_string(id) + ", 8672030, NULL, 1, 8717000, 'НСИ.ГосПрограммы', '" + key + "', '', '', '', " +
         std::to_string(status) + ", " + std::to_string(count) + ", 8717, '" + key + "')";
}
// Builds the insert of one field's values within a change. changeId must be the ID given to
// acceptChange, and key and status must repeat those of that change, because the row stores its
// own copies of them. Only value and old may be null.
std::string acceptFieldRow(int id, int changeId, const char* key, const char* field, const char* value, const char* old,
                     int status) {
  // A null pointer becomes an unquoted NULL, which keeps "there was no value" apart from an empty
  // text. An added record, for example, passes nullptr for its old values.
  auto q = [](const char* s) { return s ? "'" + std::string(s) + "'" : std::string("NULL"); };
  return "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, "
         "IntField01, StrField03, StrField04, StrField05, StrField06, IntField02) values (" +
         std::to_string(id) + ", 8672050, NULL, " + std::to_string(changeId) + ", '" + field + "', " + q(value) + ", " +
         q(old) + ", " + std::to_string(status) + ", 'НСИ.ГосПрограммы', '" + key + "', '', '', 8717)";
}

// Request № 8717 (no account) on the programmes: renames programme 02 (as
// request № 1 does otherwise), gives 03 an executive (request № 2 deletes
// it), adds 05, changes 09 whose record is gone and adds 01 that exists.
// Headers 8717020-8717023 only carry versions for the selection.
std::vector<std::string> acceptTestRequests() {
  // Three levels are tied by ID: header 8717000, changes 8717001 to 8717005, and field rows
  // 8717011 to 8717016 pointing at those changes. In the headers IntField01 is the layer version:
  // 8717000 has 1, 8717021 and 8717022 have 2, while 8717020 and 8717023 have none.
  return {
      "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
      "(8717000, 8672020, NULL, 8717, 'НСИ.ГосПрограммы', 1, '8717')",
      acceptChange(8717001, "02", 2, 0),
      acceptChange(8717002, "03", 2, 0),
      acceptChange(8717003, "05", 3, 0),
      acceptChange(8717004, "09", 2, 0),
      acceptChange(8717005, "01", 3, 0),
      acceptFieldRow(8717011, 8717001, "02", "Наименование", "Здравоохранение", "Развитие здравоохранения", 2),
      acceptFieldRow(8717012, 8717002, "03", "Ответственный", "Минприроды", nullptr, 2),
      acceptFieldRow(8717013, 8717003, "05", "Код", "05", nullptr, 3),
      acceptFieldRow(8717014, 8717003, "05", "Наименование", "Спорт", nullptr, 3),
      acceptFieldRow(8717015, 8717004, "09", "Наименование", "Туризм", "Старое", 2),
      acceptFieldRow(8717016, 8717005, "01", "Наименование", "Дубль", nullptr, 3),
      "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
      "(8717020, 8672020, NULL, 8710, 'НСИ.ГосПрограммы', NULL, '8710')",
      "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
      "(8717021, 8672020, NULL, 8711, 'НСИ.ГосПрограммы', 2, '8711')",
      "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
      "(8717022, 8672020, NULL, 8712, 'НСИ.ГосПрограммы', 2, '8712')",
      "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey) values "
      "(8717023, 8672020, NULL, 8713, 'НСИ.ГосПрограммы', NULL, '8713')",
  };
}

// Controllers take layers out of their parameter bags with AsItf, so a layer has to go in as an
// interface value.
Variant itfOf(const Ptr<ILayer>& l) { return Variant(Ptr<IInterface>(l)); }

// Runs each case on its own copy of the demo database with the test requests added. The usual path
// is Compare, which selects headers and builds the comparison, then Mark to decide changes, Accept
// to apply and save them, and Stored or Links to read the outcome back from the database.
// Decisions and Result look at the comparison in memory instead. Layers the helpers open go into
// keep_, which TearDown finalizes.
class RequestAcceptTest : public layertest::TDemoManagerCase {
 protected:
  // The demo database is built once for the suite. SetUp starts from a copy of it, so what one
  // case saves is not seen by the next.
  static void SetUpTestSuite() {
    template_ = dbtest::CreateDemoDatabase("requestaccept");
    // Lets Qt run without a display for the cases that create a grid. The last argument, 1,
    // replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The callback registers the condition constructor and the save services that the later opens
    // and commits of layers rely on.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // The requests go in after Start because Exec works through the manager's query manager.
    for (const std::string& sql : acceptTestRequests()) Exec(sql);
  }
  void TearDown() override {
    // Kept layers are finalized before the base class's own teardown runs. A layer that does not
    // offer IObject is only released, by the clear below.
    for (const Ptr<ILayer>& l : keep_)
      if (Ptr<IObject> o = Query<IObject>(l)) o->Finalize();
    keep_.clear();
    layertest::TDemoManagerCase::TearDown();
  }

  // Runs a statement that returns no rows, which is what the false says. The query manager comes
  // from the shared manager, so parameters left by an earlier query are cleared first.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  // The selection of headers by the registered builder: its answer, or the
  // error's text.
  std::string Select(const std::vector<int>& ids, Ptr<IParamValues>* out = nullptr) {
    // The builder is given a list of variable sets, each with an "ID", in the order of ids. The
    // order matters, since the version of later headers is judged against the first one.
    Ptr<IList> list(Make<TArrayList>());
    for (int id : ids) {
      Ptr<IVariables> item = CoVariables::Create();
      item->SetValue("ID", Variant(id));
      list->Add(Variant(Ptr<IInterface>(item)));
    }
    Ptr<IParamValues> bag = NewParams({{"СписокДокументов", Variant(Ptr<IInterface>(list))}});
    try {
      CreateController(kNciSelectRequestsController)->Perform(bag.get());
    } catch (const EBaseException& e) {
      // Only the platform's own exceptions become an answer; others escape and fail the test. On
      // this path out is left untouched.
      return e.BareMessage();
    }
    if (out) *out = bag;
    // A bag without an alias means that nothing was selected and gives "-". Otherwise the answer
    // is alias, space, version, such as "НСИ.ГосПрограммы 1", with ∅ in place of a version the
    // builder did not set.
    if (!bag->CheckValue(kNciLayerAliasField)) return "-";
    return bag->Get_Value(kNciLayerAliasField).AsString() + " " +
           (bag->CheckValue("ВерсияСлоя") ? bag->Get_Value("ВерсияСлоя").AsString() : std::string("∅"));
  }

  // The comparison of the headers, built by its registered controller.
  struct TComparison {
    // h is the handbook opened as a comparison, whose rows carry the marks; c holds the change
    // records, whose decisions follow those marks.
    Ptr<ILayer> h, c;
  };
  // Headers must belong to the programmes and give version 1, otherwise the expectation on Select
  // fails. It is an EXPECT because the fatal assertions of GoogleTest can only be used in
  // functions returning void.
  TComparison Compare(const std::vector<int>& headers) {
    Ptr<IParamValues> bag;
    EXPECT_EQ(Select(headers, &bag), std::string(kAcceptPrograms) + " 1");
    Ptr<ILayer> list = bag->Get_Value("СписокЗаявок").AsItf<ILayer>();
    TComparison k;
    k.c = NciComparisonChanges(list.get());
    k.h = Layer(kAcceptPrograms);
    k.h->Open(CoVariables::Create(), true);
    // The builder's bag names the handbook alone, so the changes travel in the handbook's context
    // variables. They must be set there before the controller is performed.
    k.h->GetContextParams()->SetValue(kNciHistoryVar, itfOf(k.c));
    CreateController(kNciBuildTreeController)->Perform(NewParams({{"Модель", itfOf(k.h)}}).get());
    keep_.push_back(k.h);
    return k;
  }

  // Positions the comparison on the row of a key, kind and number (0: none).
  static void At(TStaticSet& d, const std::string& key, int kind, int number) {
    // The filter is switched off so that rows hidden by folding can be found too. It stays off
    // afterwards, so a caller that depends on folding has to switch it on again.
    d.SetFiltered(false);
    bool found = false;
    for (int r = 0; r < d.VisibleCount() && !found; ++r) {
      const TRecordBuffer b = d.VisibleBuffer(r);
      // Result rows have no request number. An empty number is read as 0, which is how a caller
      // asks for the result row: At(d, "02", 1, 0).
      const Variant n = d.FieldByName(kNciRequestNumberField)->GetBufValue(b);
      if (d.FieldByName(kNciRecordKeyField)->GetBufValue(b).AsString() == key &&
          d.FieldByName(kNciChangeKindField)->GetBufValue(b).AsInt64() == kind &&
          (n.IsClear() ? 0 : n.AsInt64()) == number) {
        d.SetCurrentBuffer(b);
        found = true;
      }
    }
    std::string rows;
    // Runs only when the row was not found, and lists the rows there are as
    // key/kind/account/number for the failure message.
    for (int r = 0; r < d.VisibleCount() && !found; ++r) {
      auto t = [&](const char* n) {
        const Variant v = d.Value(r, n);
        return v.IsClear() ? std::string("∅") : v.AsString();
      };
      rows += t(kNciRecordKeyField) + "/" + t(kNciChangeKindField) + "/" + t(kNciAdminAccountField) + "/" +
              t(kNciRequestNumberField) + " ";
    }
    // A fatal assertion leaves only this helper. The calling test carries on with the cursor where
    // it was, so errors reported after this one may merely follow from it.
    ASSERT_TRUE(found) << key << " " << kind << " " << number << " in " << rows;
  }

  // "number:decision" of every change of a key, the result as "=".
  static std::string Decisions(ILayer& c, const std::string& key) {
    TStaticSet& d = *c.GetData();
    std::vector<std::string> out;
    for (int r = 0; r < d.VisibleCount(); ++r) {
      // The change layer also holds changes of detail layers, so the alias is compared along with
      // the key.
      if (d.Value(r, kNciNaturalKeyField).AsString() != key || d.Value(r, kNciAliasField).AsString() != kAcceptPrograms)
        continue;
      const Variant n = d.Value(r, kNciRequestNumberField), s = d.Value(r, kNciDecisionField);
      // An undecided change shows ∅, which differs from a rejected one, shown as 0. After request
      // 1 is accepted and 8717 rejected, the text for "02" is "1:1 8717:0 =:1".
      out.push_back((n.IsClear() ? std::string("=") : n.AsString()) + ":" + (s.IsClear() ? "∅" : s.AsString()));
    }
    // Sorting makes the text independent of the order of the records. The "=" entry comes last
    // because that character sorts after the digits.
    std::sort(out.begin(), out.end());
    std::string text;
    for (const auto& x : out) text += (text.empty() ? "" : " ") + x;
    return text;
  }

  // "status field:old>new ..." of the result change of a key.
  static std::string Result(ILayer& c, const std::string& key) {
    TStaticSet& d = *c.GetData();
    // The values of the combined result are kept apart from the change itself, in the layer of
    // field rows that belongs to the comparison.
    TStaticSet& f = *NciAdminFieldRows(&c)->GetData();
    // "none" remains when the key has no result change at all. That differs from "0", the status
    // of a result whose requests have all been rejected.
    std::string status = "none";
    for (int r = 0; r < d.VisibleCount(); ++r)
      if (d.Value(r, kNciNaturalKeyField).AsString() == key && d.Value(r, kNciRequestNumberField).IsClear())
        status = d.Value(r, kNciStatusField).AsString();
    std::vector<std::string> rows;
    for (int r = 0; r < f.VisibleCount(); ++r) {
      // Field rows with a request number belong to the single requests; those without one make up
      // the combined result.
      if (f.Value(r, kNciNaturalKeyField).AsString() != key || !f.Value(r, kNciRequestNumberField).IsClear()) continue;
      auto t = [&](const char* n) {
        const Variant v = f.Value(r, n);
        return v.IsClear() ? std::string("∅") : v.AsString();
      };
      // An empty side is written as ∅, so a field filled for the first time reads
      // "Ответственный:∅>Минприроды".
      rows.push_back(t(kNciFieldNameField) + ":" + t(kNciOldValueField) + ">" + t(kNciValueField));
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& x : rows) status += " " + x;
    return status;
  }

  // Reading a mark moves the cursor to that row and leaves the filter off, as At does.
  static bool Choice(TStaticSet& d, const std::string& key, int kind, int number) {
    At(d, key, kind, number);
    return d.FieldByName(kNciChoiceField)->AsBoolean();
  }

  // Every change decided, then the acceptance into a fresh handbook,
  // saved.
  void Accept(const TComparison& k, bool perRecord = false, Ptr<ILayer>* handbook = nullptr) {
    // Takes the marks as they stand and decides nothing itself: changes left undecided do not
    // reach the handbook. A newly opened handbook is used on each call, so edits from an earlier
    // acceptance are not carried along.
    Ptr<ILayer> target = Layer(kAcceptPrograms);
    target->Open(CoVariables::Create(), true);
    // The acceptance finds the changes through the same context variable as the tree builder does,
    // so it has to be set before the controller runs.
    target->GetContextParams()->SetValue(kNciHistoryVar, itfOf(k.c));
    Ptr<IParamValues> bag = NewParams({{"Слой", itfOf(target)}});
    // The flag is added to the bag only when asked for, so the ordinary cases run with the
    // parameter absent.
    if (perRecord) bag->Set_Value("ПодокументнаяОбработка", Variant(true));
    CreateController(kNciAcceptRequestsController)->Perform(bag.get());
    if (handbook) *handbook = target;
    // The controller edits the handbook in memory; this commit stores the records and their links.
    // The decisions are written to the change records with the same save.
    target->Commit(false);
    keep_.push_back(target);
  }

  // "code:name|executive" of the stored programmes, and their links to
  // change records as "key>change".
  std::string Stored() {
    // Opens the handbook anew to read what was saved and not what a test's own layer holds in
    // memory. Each line starts with the natural key, so the added programme reads "05=05:Спорт|∅".
    Ptr<ILayer> l = Layer(kAcceptPrograms);
    l->Open(CoVariables::Create(), true);
    TStaticSet& d = *l->GetData();
    std::vector<std::string> rows;
    for (d.First(); !d.Eof(); d.Next()) {
      auto t = [&](const char* n) { return d.FieldByName(n)->IsNull() ? std::string("∅") : d.FieldByName(n)->AsString(); };
      rows.push_back(t("NaturalKey") + "=" + t("Код") + ":" + t("Наименование") + "|" + t("Ответственный"));
    }
    // The rows are sorted as text, so whole results can be compared whatever order the layer
    // returns them in.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const auto& x : rows) out += x + "\n";
    keep_.push_back(l);
    return out;
  }
  std::string Links() {
    // Gives "left>right" pairs separated by spaces. Callers search for ">" followed by a change's
    // ID to test the right side alone, and count the ">" signs to count the links.
    Ptr<ILayer> l = Layer("Платформа.СвязиЗаписей");
    l->Open(CoVariables::Create(), true);
    TStaticSet& d = *l->GetData();
    std::vector<std::string> rows;
    // The link layer is opened without a condition, so the links to change records are picked out
    // here by their right layer and link type.
    for (d.First(); !d.Eof(); d.Next())
      if (d.FieldByName("RightLayer")->AsInteger() == kAcceptChangesLayerId && d.FieldByName("LinkType")->AsInteger() == 4)
        rows.push_back(d.FieldByName("LeftID")->AsString() + ">" + d.FieldByName("RightID")->AsString());
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const auto& x : rows) out += (out.empty() ? "" : " ") + x;
    keep_.push_back(l);
    return out;
  }

  // SetAcceptFlagValue is given no key and works on the handbook's current row, so the row must be
  // positioned first. A value of 1 accepts and 0 rejects. The cursor stays on the marked row.
  static void Mark(const TComparison& k, const std::string& key, int kind, int number, int value) {
    At(*k.h->GetData(), key, kind, number);
    SetAcceptFlagValue(k.h.get(), k.c.get(), "", value);
  }

  // Holds the opened layers until TearDown, so that references to their data sets stay usable for
  // the length of a test.
  std::vector<Ptr<ILayer>> keep_;
  static inline std::string template_;
};

// ---- Selection -------------------------------------------------------------------------------

TEST_F(RequestAcceptTest, SelectedHeadersConcernOneLayerAndOneVersion) {
  // An answer is either alias and version or the text of the refusal. The version is that of the
  // first header, as with 8717022 (version 2) followed by 8717023 (none), which gives 2.
  struct Case {
    std::vector<int> headers;
    const char* answer;
  };
  const Case cases[] = {
      {{8672130, 8672131, 8717000}, "НСИ.ГосПрограммы 1"},
      {{8672130, 8678120}, "Необходимо выбрать заявки для одного слоя"},
      // A later header without a version passes whatever the first has.
      {{8717022, 8717023}, "НСИ.ГосПрограммы 2"},
      {{8672130, 8717023}, "НСИ.ГосПрограммы 1"},
      // A first header without a version, a later one with: refused.
      {{8717020, 8717021}, "Необходимо выбрать заявки с одинаковой версией слоя"},
      {{8672130, 8717021}, "Необходимо выбрать заявки с одинаковой версией слоя"},
      {{8717020}, "НСИ.ГосПрограммы ∅"},
      // Nothing selected: nothing answered.
      {{}, "-"},
  };
  // The number of headers is printed with a failure to help tell which case it was.
  for (const Case& k : cases) EXPECT_EQ(Select(k.headers), k.answer) << k.headers.size();
}

// A screen hands the tree builder the headers it was given: the
// comparison of their handbook comes back as "Модель"; no headers, an error
// naming the value; headers of two handbooks, the builder's refusal.
TEST_F(RequestAcceptTest, TheTreeBuilderMakesTheComparisonOfGivenHeaders) {
  Ptr<ILayer> headers = Layer(kNciHeaderLayer);
  keep_.push_back(headers);
  Ptr<IVariables> where = CoVariables::Create();
  where->SetValue("$Layer.АлиасСлоя", Variant(std::string(kAcceptPrograms)));
  where->SetValue("$Layer.НомерВерсии", Variant(1));
  // The condition limits the headers to one handbook and one version, which the builder requires
  // of a selection.
  headers->Open(where, true);
  // At least two are needed for rows of several requests: the inserted 8717000 and one from the
  // demo data.
  ASSERT_GE(headers->GetData()->VisibleCount(), 2);
  Ptr<IParamValues> bag = NewParams({{"СписокДокументов", itfOf(headers)}});
  CreateController(kNciBuildTreeController)->Perform(bag.get());
  Ptr<ILayer> comparison = bag->Get_Value("Модель").AsItf<ILayer>();
  ASSERT_TRUE(comparison);
  keep_.push_back(comparison);
  EXPECT_EQ(comparison->GetAlias(), kAcceptPrograms);
  TStaticSet& d = *comparison->GetData();
  // This field is added by the comparison, so its presence shows that the result is more than the
  // plain handbook.
  ASSERT_TRUE(d.FindField(kNciChangeKindField));
  At(d, "02", 1, 0);  // the result row of the two renamings
  // At doubles as a check here: it fails the test when the comparison has no such row.
  At(d, "02", 2, 8717);
  try {
    // The null is passed under "СписокДокументов", yet the error names "Слой"; only that part of
    // the message is compared.
    CreateController(kNciBuildTreeController)->Perform(NewParams({{"СписокДокументов", Variant::Null()}}).get());
    ADD_FAILURE() << "no headers were taken";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("\"Слой\""), std::string::npos) << e.what();
  }
  Ptr<ILayer> all = Layer(kNciHeaderLayer);
  keep_.push_back(all);
  // Opened without a condition, the layer returns headers of more than one handbook.
  all->Open(CoVariables::Create(), true);
  try {
    CreateController(kNciBuildTreeController)->Perform(NewParams({{"СписокДокументов", itfOf(all)}}).get());
    ADD_FAILURE() << "headers of several handbooks were compared";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.BareMessage(), kNciOneLayerMessage);
  }
}

TEST_F(RequestAcceptTest, SelectionIgnoresWhatIsNoIdentifier) {
  Ptr<IList> list(Make<TArrayList>());
  // Text that would have ended the identifier list of a condition text.
  Ptr<IVariables> hostile = CoVariables::Create();
  hostile->SetValue("ID", Variant(std::string("1') or ('1'='1")));
  list->Add(Variant(Ptr<IInterface>(hostile)));
  // An item may also be the bare identifier as text, without a variable set around it.
  list->Add(Variant(std::string("8672131")));
  Ptr<IParamValues> bag = NewParams({{"СписокДокументов", Variant(Ptr<IInterface>(list))}});
  CreateController(kNciSelectRequestsController)->Perform(bag.get());
  Ptr<ILayer> headers = bag->Get_Value("СписокЗаявок").AsItf<ILayer>();
  ASSERT_TRUE(headers);
  // One record proves both halves: the numeric text was found, and the item that is no number was
  // skipped without an error and without widening the selection.
  EXPECT_EQ(headers->GetData()->RecordCount(), 1);
  // Not a list: nothing.
  Ptr<IParamValues> none = NewParams({{"СписокДокументов", Variant(std::string("8672131"))}});
  // A plain text in place of the list raises no error; the bag simply comes back without the
  // selected headers.
  CreateController(kNciSelectRequestsController)->Perform(none.get());
  EXPECT_FALSE(none->CheckValue("СписокЗаявок"));
}

// ---- Marks -----------------------------------------------------------------------------------

TEST_F(RequestAcceptTest, AcceptingTheResultRowMarksEveryRowAndChangeOfItsRecord) {
  // Both requests rename programme 02, so it has a result row (kind 1, no number) and one row of
  // kind 2 for each request.
  TComparison k = Compare({8672130, 8717000});
  TStaticSet& d = *k.h->GetData();
  // Rejecting first gives each change a definite 0, so the acceptance that follows has to turn all
  // three of them over.
  Mark(k, "02", 1, 0, 0);
  EXPECT_EQ(Decisions(*k.c, "02"), "1:0 8717:0 =:0");
  EXPECT_FALSE(Choice(d, "02", 2, 1));
  EXPECT_FALSE(Choice(d, "02", 2, 8717));
  Mark(k, "02", 1, 0, 1);
  EXPECT_EQ(Decisions(*k.c, "02"), "1:1 8717:1 =:1");
  EXPECT_TRUE(Choice(d, "02", 2, 1));
  EXPECT_TRUE(Choice(d, "02", 2, 8717));
  // Two accepted renamings: the first change's row, then the second's old
  // value as the new one.
  EXPECT_EQ(Result(*k.c, "02"), "2 Наименование:Развитие здравоохранения>Развитие здравоохранения");
}

TEST_F(RequestAcceptTest, RejectingTheLastAcceptedRequestRowClearsTheResultRow) {
  TComparison k = Compare({8672130, 8717000});
  TStaticSet& d = *k.h->GetData();
  Mark(k, "02", 1, 0, 1);
  // With request 1 rejected and 8717 still accepted, the result keeps its mark and takes its name
  // from 8717 alone.
  Mark(k, "02", 2, 1, 0);
  EXPECT_TRUE(Choice(d, "02", 1, 0)) << "one of two still accepted";
  EXPECT_EQ(Result(*k.c, "02"), "2 Наименование:Развитие здравоохранения>Здравоохранение");
  // No accepted request is left. The result loses its mark, its status becomes 0 and its field
  // rows disappear.
  Mark(k, "02", 2, 8717, 0);
  EXPECT_FALSE(Choice(d, "02", 1, 0));
  EXPECT_EQ(Result(*k.c, "02"), "0");
  // Accepting a request row marks the result row again.
  Mark(k, "02", 2, 1, 1);
  EXPECT_TRUE(Choice(d, "02", 1, 0));
  EXPECT_EQ(Decisions(*k.c, "02"), "1:1 8717:0 =:1");
  EXPECT_EQ(Result(*k.c, "02"), "2 Наименование:Развитие здравоохранения>Развитие здравоохранения и спорта");
  // The result row of the comparison shows the combined values.
  At(d, "02", 1, 0);
  // The status 2 checked next shows that the row is treated as a modification again, after the 0
  // it had while everything was rejected.
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), "Развитие здравоохранения и спорта");
  EXPECT_EQ(d.FieldByName(kNciUpdateStatusField)->AsInteger(), 2);
}

TEST_F(RequestAcceptTest, AnAcceptedDeletionWinsOverModifications) {
  // Request 2 deletes programme 03 and 8717 gives it an executive, so the two accepted changes
  // contradict each other.
  TComparison k = Compare({8672131, 8717000});
  Mark(k, "03", 1, 0, 1);
  // Status 1 is a deletion: the filled fields go to ∅, and the executive from 8717 does not appear
  // among them.
  EXPECT_EQ(Result(*k.c, "03"), "1 Код:03>∅ Наименование:Охрана окружающей среды>∅");
  // Without the deletion the modification is the result.
  Mark(k, "03", 2, 2, 0);
  EXPECT_EQ(Result(*k.c, "03"), "2 Ответственный:∅>Минприроды");
}

TEST_F(RequestAcceptTest, AMarkOnAMasterReachesTheDetailRowsOfKindOne) {
  TComparison k = Compare({8672130, 8717000});
  // Kind 1 is not confined to result rows: this one carries number 1 and stands for programme 01
  // in that request. The detail is taken afterwards because it follows the master's current row.
  At(*k.h->GetData(), "01", 1, 1);
  Ptr<ILayer> detail = k.h->GetDetail("Мероприятия");
  ASSERT_TRUE(detail);
  TStaticSet& dd = *detail->GetData();
  ASSERT_TRUE(dd.FindField(kNciChangeKindField)) << "the detail is built as a comparison when it opens";
  // Reads the rows afresh on each call with the filter off, so that a detail row cannot be missed
  // because it is folded away.
  auto detailMarks = [&] {
    std::string out;
    dd.SetFiltered(false);
    for (int r = 0; r < dd.VisibleCount(); ++r)
      out += dd.Value(r, kNciRecordKeyField).AsString() + ":" + std::to_string(dd.Value(r, kNciChoiceField).AsBool()) + " ";
    return out;
  };
  // Undecided: unmarked.
  EXPECT_EQ(detailMarks(), "01.3:0 ");
  Mark(k, "01", 1, 1, 1);
  EXPECT_EQ(detailMarks(), "01.3:1 ");
  Mark(k, "01", 1, 1, 0);
  EXPECT_EQ(detailMarks(), "01.3:0 ");
  // The mark shown in the detail and the decision kept in the change record are separate data, so
  // the change of "01.3" is looked up as well.
  TStaticSet& c = *k.c->GetData();
  bool decided = false;
  for (int r = 0; r < c.VisibleCount(); ++r)
    if (c.Value(r, kNciNaturalKeyField).AsString() == "01.3") decided = c.Value(r, kNciDecisionField).AsInt64() == 0;
  EXPECT_TRUE(decided) << "the detail's change is rejected too";
  Mark(k, "01", 1, 1, 1);
  EXPECT_EQ(detailMarks(), "01.3:1 ");
}

// The stages of an activity, a third level under the programmes, and
// request № 8717 renaming activity 01.1 and its stage 01.1.1: a mark set on
// programme 01's row of that request reaches the stage's row and change
// too, and is taken back the same way.
TEST_F(RequestAcceptTest, AMarkOnAMasterReachesEveryLevelBelow) {
  // The rows come in order of dependence: the new layer, its fields, the detail field that hangs
  // it under the activities, one stage, and then the changes with their field rows. A change lists
  // the keys of its masters from the top, separated by semicolons: "01" for activity 01.1 and
  // "01;01.1" for stage 01.1.1.
  for (const char* sql : {
           "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) values "
           "(8775100, 'Этапы мероприятий', 3, 'LayerData', 0, 0, 'НСИ.ГосПрограммы.Мероприятия.Этапы', 0)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "AggregationType, FieldPosition, Hidden, Required) values (8775101, 8775100, 'Мероприятие', 'Мероприятие', "
           "'IntField00', 13, 1, 'НСИ.ГосПрограммы.Мероприятия', 3, 10, 2, 1)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
           "FieldPosition, Width, Required, NaturalKey) values (8775102, 8775100, 'Код', 'Код', 'StrField00', 3, 1, 20, "
           "20, 8, 1, 1)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
           "FieldPosition, Width) values (8775103, 8775100, 'Наименование', 'Наименование', 'StrField01', 3, 2, 255, 30, "
           "40)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "LinkedName, AggregationType, FieldPosition, Hidden) values (8775104, 8672010, 'Этапы', 'Этапы', NULL, 14, 3, "
           "'НСИ.ГосПрограммы.Мероприятия.Этапы', 'Мероприятие', 2, 50, 0)",
           "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey) values (8775110, "
           "8775100, 8672110, '01.1.1', 'Проект', '01.1.1')",
           // Activity 01.1 renamed, and its stage.
           "insert into LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, "
           "StrField02, StrField03, StrField04, IntField01, IntField03, IntField04, StrField07) values (8775120, "
           "8672030, NULL, 1, 8717000, 'НСИ.ГосПрограммы.Мероприятия', '01.1', '01', 'НСИ.ГосПрограммы', '0702,01.1', "
           "2, 1, 8717, '01.1')",
           "insert into LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, "
           "StrField02, StrField03, StrField04, IntField01, IntField03, IntField04, StrField07) values (8775121, "
           "8672030, NULL, 1, 8717000, 'НСИ.ГосПрограммы.Мероприятия.Этапы', '01.1.1', '01;01.1', "
           "'НСИ.ГосПрограммы.Мероприятия', '', 2, 0, 8717, '01.1.1')",
           "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, "
           "IntField01, StrField03, StrField04, StrField05, StrField06, IntField02) values (8775130, 8672050, NULL, "
           "8775120, 'Наименование', 'Общее образование детей', 'Общее образование', 2, 'НСИ.ГосПрограммы.Мероприятия', "
           "'01.1', '01', '0702,01.1', 8717)",
           "insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, "
           "IntField01, StrField03, StrField04, StrField05, StrField06, IntField02) values (8775131, 8672050, NULL, "
           "8775121, 'Наименование', 'Проект и смета', 'Проект', 2, 'НСИ.ГосПрограммы.Мероприятия.Этапы', '01.1.1', "
           "'01;01.1', '', 8717)",
       })
    Exec(sql);
  // The new layer was described by SQL after the manager had started, so the restart has to come
  // before the layer is first used.
  Restart();
  TComparison k = Compare({8672130, 8717000});
  // Programme 01 has rows for both requests. The stage's change belongs to 8717, so the row with
  // that number must be current before the details are taken.
  At(*k.h->GetData(), "01", 1, 8717);
  Ptr<ILayer> activities = k.h->GetDetail("Мероприятия");
  ASSERT_TRUE(activities);
  TStaticSet& ad = *activities->GetData();
  ad.SetFiltered(false);
  // The stages depend on the current activity just as the activities depend on the current
  // programme, so the cursor is placed level by level.
  ASSERT_TRUE(ad.Locate(kNciRecordKeyField, Variant("01.1")));
  Ptr<ILayer> stages = activities->GetDetail("Этапы");
  ASSERT_TRUE(stages);
  TStaticSet& sd = *stages->GetData();
  ASSERT_TRUE(sd.FindField(kNciChangeKindField)) << "the third level is built as a comparison too";
  // Marking moves the cursor and drops the filter, so the whole path from programme to stage is
  // walked again before reading. An empty mark counts as 0.
  auto stageMarks = [&] {
    At(*k.h->GetData(), "01", 1, 8717);
    ad.SetFiltered(false);
    EXPECT_TRUE(ad.Locate(kNciRecordKeyField, Variant("01.1")));
    Ptr<ILayer> s = activities->GetDetail("Этапы");
    TStaticSet& d = *s->GetData();
    d.SetFiltered(false);
    std::string out;
    for (int r = 0; r < d.VisibleCount(); ++r)
      out += d.Value(r, kNciRecordKeyField).AsString() + "/" + d.Value(r, kNciChangeKindField).AsString() + ":" +
             std::to_string(!d.Value(r, kNciChoiceField).IsClear() && d.Value(r, kNciChoiceField).AsBool()) + " ";
    return out;
  };
  EXPECT_EQ(stageMarks(), "01.1.1/1:0 ");
  // Returns the decision of the first change with the key, ∅ if it is undecided, and "none" if
  // there is no such change. That keeps a missing record from passing as an undecided one.
  auto decision = [&](const char* key) {
    TStaticSet& c = *k.c->GetData();
    for (int r = 0; r < c.VisibleCount(); ++r)
      if (c.Value(r, kNciNaturalKeyField).AsString() == key)
        return c.Value(r, kNciDecisionField).IsClear() ? std::string("∅") : c.Value(r, kNciDecisionField).AsString();
    return std::string("none");
  };
  // Goes from undecided to accepted, back to rejected, then to accepted again, so each step has to
  // overwrite the marks left by the one before.
  for (int value : {1, 0, 1}) {
    SCOPED_TRACE(value);
    // The row of programme 01 in request № 8717, whose details the stage's
    // change hangs under.
    Mark(k, "01", 1, 8717, value);
    EXPECT_EQ(stageMarks(), "01.1.1/1:" + std::to_string(value) + " ");
    EXPECT_EQ(decision("01.1"), std::to_string(value));
    EXPECT_EQ(decision("01.1.1"), std::to_string(value));
  }
}

// ---- Acceptance --------------------------------------------------------------------------------

TEST_F(RequestAcceptTest, AcceptedChangesReachTheHandbookWithTheirLinks) {
  // The state before the acceptance is read from the database, so the comparison below does not
  // depend on the exact demo texts.
  const std::string before = Stored();
  TComparison k = Compare({8672130, 8672131, 8717000});
  // Nothing decided: nothing changes, nothing is linked.
  Accept(k);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Links(), "");

  // Every change accepted, as the administrator's accept-all does.
  TStaticSet& d = *k.h->GetData();
  // Programmes 02 and 03 are touched by two requests, so number 0 picks their result rows.
  // Programmes 05 and 09 occur only in 8717. Programme 01 is marked once for each request, since
  // its rows carry numbers.
  for (const auto& [key, kind, number] : std::vector<std::tuple<const char*, int, int>>{
           {"02", 1, 0}, {"03", 1, 0}, {"05", 1, 8717}, {"09", 1, 8717}, {"01", 1, 8717}, {"01", 1, 1}}) {
    At(d, key, kind, number);
    SetAcceptFlagValue(k.h.get(), k.c.get(), "", 1);
  }
  // The comparison is the one from the empty run above, now with decisions. The handbook it goes
  // into is opened anew.
  Accept(k);
  const std::string after = Stored();
  // 02: two renamings cancel out; 03: the deletion wins; 05: added with its
  // key in the natural key; 09 (gone) and 01 (exists) change nothing.
  EXPECT_EQ(after,
            "01=01:Развитие образования|Министерство образования\n"
            "02=02:Развитие здравоохранения|Министерство здравоохранения\n"
            "05=05:Спорт|∅\n");
  // Either change of 02 will do as the target of its link, because both were accepted into one
  // result.
  const std::string links = Links();
  EXPECT_TRUE(links.find(">8672140") != std::string::npos || links.find(">8717001") != std::string::npos)
      << links << ": 02 to a change it combines";
  EXPECT_NE(links.find(">8672143"), std::string::npos) << links << ": the deleted 03";
  EXPECT_NE(links.find(">8717003"), std::string::npos) << links << ": the added 05";
  // The changes of 09 and 01 were accepted but had no effect on the handbook, so no link to them
  // may appear.
  EXPECT_EQ(links.find(">8717004"), std::string::npos) << links;
  EXPECT_EQ(links.find(">8717005"), std::string::npos) << links;
  // The detail's addition came with its master.
  Ptr<ILayer> events = Layer("НСИ.ГосПрограммы.Мероприятия");
  // The activities are opened as a layer of their own to see that 01.3 was stored, and not merely
  // held in the accepted handbook.
  events->Open(CoVariables::Create(), true);
  EXPECT_TRUE(events->GetData()->Locate("Код", Variant("01.3")));
  keep_.push_back(events);
}

// The decisions of the comparison reach the stored change records with
// the save of the handbook they were accepted into, and the resolution by
// itself; the comparison's own result changes are not stored; nothing is
// written twice.
TEST_F(RequestAcceptTest, DecisionsAreWrittenIntoTheStoredChangeRecords) {
  // Reads the change table directly, past the layers. Each record reads "ID:decision:resolution",
  // with -1 for no decision and "-" for no resolution.
  auto stored = [&] {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "select ID, coalesce(IntField02, -1), coalesce(StrField06, '-') from LayerData where "
                           "LayerRef = 8672030 and ID in (8672140, 8717001, 8717002, 8717003) order by ID");
    Ptr<TStaticSet> r = qm->GetSource();
    std::string out;
    for (r->First(); !r->Eof(); r->Next())
      out += r->Fields(0)->AsString() + ":" + r->Fields(1)->AsString() + ":" + r->Fields(2)->AsString() + " ";
    return out;
  };
  const std::string before = stored();
  EXPECT_EQ(before, "8672140:-1:- 8717001:-1:- 8717002:-1:- 8717003:-1:- ");
  TComparison k = Compare({8672130, 8672131, 8717000});
  // The function returns how many change records it wrote, which makes an unneeded write visible.
  EXPECT_EQ(NciSaveDecisions(k.c.get()), 0) << "nothing decided yet";
  // Three of the four records watched are decided: 8672140 is request 1's change of 02, 8717001 is
  // that of 8717, and 8717003 adds 05. The change of 03, 8717002, stays open and must keep its -1.
  Mark(k, "02", 2, 1, 1);
  Mark(k, "02", 2, 8717, 0);
  Mark(k, "05", 1, 8717, 1);
  // The acceptance's save writes them.
  Accept(k);
  EXPECT_EQ(stored(), "8672140:1:- 8717001:0:- 8717002:-1:- 8717003:1:- ");
  // The commit inside Accept has written the decisions already, so nothing is left to save.
  EXPECT_EQ(NciSaveDecisions(k.c.get()), 0) << "written once";
  // A resolution given later is written by itself.
  TStaticSet& c = *k.c->GetData();
  // The resolution is edited in the comparison's own changes. Nothing reaches the database until
  // NciSaveDecisions is called, which then writes this one record.
  ASSERT_TRUE(c.Locate("ID", Variant(8717001)));
  c.Edit();
  c.FieldByName(kNciAdminNoteField)->SetAsString("Дублирует заявку № 1");
  c.Post();
  EXPECT_EQ(NciSaveDecisions(k.c.get()), 1);
  EXPECT_EQ(stored(), "8672140:1:- 8717001:0:Дублирует заявку № 1 8717002:-1:- 8717003:1:- ");
  auto qm = manager_->GetQueryManager();
  qm->ResetParams();
  // A negative ID is what would mark a record made by the comparison itself, so none may be found
  // in the table.
  qm->ProcessQuery(true, "select count(*) from LayerData where LayerRef = 8672030 and ID < 0");
  Ptr<TStaticSet> r = qm->GetSource();
  r->First();
  EXPECT_EQ(r->Fields(0)->AsInteger(), 0) << "a result change was stored";
}

TEST_F(RequestAcceptTest, TheSameModificationAppliedTwiceLinksOnce) {
  // Only request 1 is accepted, so a single change, and therefore a single link, is expected for
  // 02.
  TComparison k = Compare({8672130, 8717000});
  Mark(k, "02", 2, 1, 1);
  Mark(k, "02", 2, 8717, 0);
  Ptr<ILayer> target = Layer(kAcceptPrograms);
  target->Open(CoVariables::Create(), true);
  target->GetContextParams()->SetValue(kNciHistoryVar, itfOf(k.c));
  // Both runs work on the same open handbook before it is saved, so the second meets the record
  // already changed and its link already made.
  for (int i = 0; i < 2; ++i)
    CreateController(kNciAcceptRequestsController)->Perform(NewParams({{"Слой", itfOf(target)}}).get());
  target->Commit(false);
  keep_.push_back(target);
  const std::string links = Links();
  EXPECT_EQ(std::count(links.begin(), links.end(), '>'), 1) << links;
  EXPECT_NE(Stored().find("02=02:Развитие здравоохранения и спорта|"), std::string::npos);
}

TEST_F(RequestAcceptTest, PerRecordModeNeedsOneStoredRowPerIdentifier) {
  TComparison k = Compare({8672130, 8717000});
  Mark(k, "02", 2, 1, 1);
  Mark(k, "02", 2, 8717, 0);
  struct Case {
    Variant id;
    const char* error;
  };
  // Both ways of failing are covered: a record with no identifier at all, and one whose
  // identifier, 5, does not lead to exactly one stored row.
  const Case cases[] = {
      {Variant::Null(), "НСИ: подокументная обработка невозможна для записей без ID"},
      {Variant(5), "НСИ: ошибка при подокументной обработке записи с ID==5, получено несколько или ни одной записи"},
  };
  for (const Case& c : cases) {
    Ptr<ILayer> target = Layer(kAcceptPrograms);
    target->Open(CoVariables::Create(), true);
    keep_.push_back(target);
    target->GetContextParams()->SetValue(kNciHistoryVar, itfOf(k.c));
    TStaticSet& d = *target->GetData();
    ASSERT_TRUE(d.Locate("NaturalKey", Variant("02")));
    // The identifier is put straight into the current record's buffer, without Edit and Post. Each
    // case opens its own handbook, so the altered value does not carry over.
    d.FieldByName("ID")->Sector()->SetBufVariant(d.CurrentBuffer(), c.id);
    std::string error;
    try {
      CreateController(kNciAcceptRequestsController)
          ->Perform(NewParams({{"Слой", itfOf(target)}, {"ПодокументнаяОбработка", Variant(true)}}).get());
    } catch (const EBaseException& e) {
      error = e.BareMessage();
    }
    // If the controller did not throw, error stays empty and this comparison fails.
    EXPECT_EQ(error, c.error);
  }
  // With stored identifiers each record goes through an instance of its own.
  Accept(k, true);
  EXPECT_NE(Stored().find("02=02:Развитие здравоохранения и спорта|"), std::string::npos);
  EXPECT_NE(Links().find(">8672140"), std::string::npos);
}

TEST_F(RequestAcceptTest, ADetailWhoseLayerCannotBeMadeIsSkipped) {
  TComparison k = Compare({8672130});
  Mark(k, "01", 1, 1, 1);
  // There is no "=" part, because with request 1 alone programme 02 has a single change and no
  // combined result. The ∅ shows that it is undecided, so marking 01 did not spill over to it.
  ASSERT_EQ(Decisions(*k.c, "02"), "1:∅") << "nothing else decided";
  // The record itself stays as it is (its layer could not save it with
  // the broken detail field below); only its details are visited.
  TStaticSet& c = *k.c->GetData();
  // Status 0 leaves nothing to apply to programme 01 itself. It is written straight into the
  // record buffer and so does not pass through an edit.
  for (int r = 0; r < c.VisibleCount(); ++r)
    if (c.Value(r, kNciNaturalKeyField).AsString() == "01")
      c.FieldByName(kNciStatusField)->Sector()->SetBufVariant(c.VisibleBuffer(r), Variant(0));
  Ptr<ILayer> target = Layer(kAcceptPrograms);
  target->Open(CoVariables::Create(), true);
  keep_.push_back(target);
  target->GetContextParams()->SetValue(kNciHistoryVar, itfOf(k.c));
  // The detail field names a layer that does not exist.
  Ptr<ILayerFieldsDescription> fields = target->GetDescription()->GetFieldsDescription();
  // Find also positions the field list on the detail field, and the edit below changes the field
  // found here.
  ASSERT_TRUE(fields->Find("Мероприятия"));
  fields->Edit();
  fields->SetClsName("НСИ.НетТакогоСлоя");
  fields->Post();
  // Nothing is committed: the case ends with the acceptance getting past the detail without an
  // exception.
  EXPECT_NO_THROW(CreateController(kNciAcceptRequestsController)->Perform(NewParams({{"Слой", itfOf(target)}}).get()));
}

// ---- The grid ----------------------------------------------------------------------------------

TEST_F(RequestAcceptTest, TheComparisonGridFoldsVersionsAndKeepsItsOwnHints) {
  TComparison k = Compare({8672130, 8717000});
  TStaticSet& d = *k.h->GetData();
  TCoolGrid grid;
  grid.SetDataSet(&d);
  grid.CreateDefaultColumns();
  // The handler is installed before the view controller is connected, so that the later hint check
  // can tell whether it is still honoured.
  grid.ColumnByFieldName("Код")->OnGetHint = [](TColumn*, std::string& hint) { hint = "свой"; };
  // The controller is kept in a variable because the test goes on to use the same object for
  // folding and hints after Perform returns.
  Ptr<IController> view = CreateController(kNciAdminViewController);
  view->Perform(NewParams({{"Слой", itfOf(k.h)}, {"Грид", ObjectValue(static_cast<TControl*>(&grid))}}).get());
  ASSERT_TRUE(grid.ColumnByFieldName(kNciAutoGroupNoteField));
  // Only the mark is meant to be edited in the comparison; a column of the handbook itself, such
  // as the name, becomes read-only.
  EXPECT_FALSE(grid.ColumnByFieldName(kNciChoiceField)->ReadOnly);
  EXPECT_TRUE(grid.ColumnByFieldName("Наименование")->ReadOnly);
  auto* self = dynamic_cast<TConnectLayerToView*>(view.get());
  ASSERT_TRUE(self);
  // Counts the rows that pass the current filter, so the number changes as a record is folded or
  // unfolded.
  auto shown = [&](const std::string& key) {
    int n = 0;
    for (int r = 0; r < d.VisibleCount(); ++r) n += d.Value(r, kNciRecordKeyField).AsString() == key ? 1 : 0;
    return n;
  };
  ASSERT_EQ(shown("02"), 1) << "folded: the result row alone";
  At(d, "02", 1, 0);
  // At has just switched the filter off, which would show the folded rows. It is turned on again,
  // and the result row is located once more among the rows then visible.
  d.SetFiltered(true);
  ASSERT_TRUE(d.Locate(std::string(kNciRecordKeyField) + ";" + kNciChangeKindField, std::vector<Variant>{Variant("02"), Variant(1)}));
  EXPECT_EQ(self->NodeGetNodeState(), 1);
  // State 2 is unfolded and 1 is folded. Unfolded, 02 shows three rows: the result and the
  // renamings of requests 1 and 8717.
  self->Edit(2);
  EXPECT_EQ(shown("02"), 3);
  EXPECT_EQ(shown("05"), 1) << "other records keep their rows";
  EXPECT_EQ(self->NodeGetNodeState(), 2);
  self->Edit(1);
  EXPECT_EQ(shown("02"), 1);
  // A cell without a field row keeps the grid's own hint.
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("05")));
  std::string hint;
  // The hint starts out empty, so the expected text can only have come from the handler set on the
  // column above.
  self->CheckCellHintInfo(grid.ColumnByFieldName("Код"), hint);
  EXPECT_EQ(hint, "свой");
  // The mark set in the grid decides the change.
  At(d, "02", 1, 0);
  // The mark is changed through the data set, as an edit in the grid would do it, and not through
  // SetAcceptFlagValue. Clearing the result row must still reject both requests and the result.
  d.Edit();
  d.FieldByName(kNciChoiceField)->SetValue(Variant(false));
  d.CheckBrowseMode();
  EXPECT_EQ(Decisions(*k.c, "02"), "1:0 8717:0 =:0");
  // The data set belongs to a layer that lives until TearDown, while the grid ends with this
  // function, so the two are parted first.
  grid.SetDataSet(nullptr);
}

TEST_F(RequestAcceptTest, AComparisonOverAnEmptyLayerStaysAsItWas) {
  Ptr<ILayer> h = Layer(kAcceptPrograms);
  // Opened empty, the layer has data set fields but no records, and no changes were put into its
  // context.
  h->OpenEmpty();
  keep_.push_back(h);
  TCoolGrid grid;
  grid.SetDataSet(h->GetData());
  grid.CreateDefaultColumns();
  // The count is taken after the default columns are made, so a column added by the controller
  // would show as a difference.
  const int columns = grid.ColumnCount();
  CreateController(kNciAdminViewController)
      ->Perform(NewParams({{"Слой", itfOf(h)}, {"Грид", ObjectValue(static_cast<TControl*>(&grid))}}).get());
  EXPECT_EQ(grid.ColumnCount(), columns);
  // Folding works through the filter, so a filter left on would show that the view had been set up
  // for a comparison after all.
  EXPECT_FALSE(h->GetData()->Filtered());
  grid.SetDataSet(nullptr);
}

}  // namespace
}  // namespace vt
