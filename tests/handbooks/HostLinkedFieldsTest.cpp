// The workplace's handbook collection over a demo database and the linked
// fields over it, made by their registered handler names: organisations
// (with accounts and banks), classifiers and income codes; hostile names,
// filters and values never reach a statement's text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/HostHandBookDialogs.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/LinkedFields.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HandBookCollection.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Checks how the workplace's handbooks are read and how linked-field rules use them to fill,
// empty, validate or choose values in a dataset. The database is made once for the suite, and each
// test starts its own project on it. A test usually builds a rule through Rule, gives it an
// in-memory dataset from Owner, moves the parent field and then looks at the child fields. Dialogs
// are answered by the scripted dialog service and by identifiers queued in DialogPicks; both
// outlive a test, so they are cleared after use. The constant below selects Qt's offscreen
// platform during static initialisation, unless the environment already names one.
const bool kOffscreenHostLinkedFieldsTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class HostHandBooks : public layertest::TDemoManagerCase {
 protected:
  // Runs once for the suite, which is why path_ is static: every SetUp starts from this one path.
  // A test that updates a row of the database therefore puts the old value back, as the tests
  // changing setting 85 do.
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("host-handbooks"); }
  void SetUp() override { Start(path_, VANTOR_DEMO_CONFIG); }
  void TearDown() override {
    // The rules were given the project, so they are finalized and released before the base class
    // tears its part down.
    for (auto& i : made_) i->Finalize();
    made_.clear();
    // System properties are not tied to the fixture. Clearing the mask here keeps it from reaching
    // the next test even when the income code test stops before its own reset.
    SystemProperties::Set("Классификаторы.Маска.9", "");
    TDemoManagerCase::TearDown();
  }

  Ptr<IHandBookCollection> Collection() { return HandBookCollectionOf(Ptr<IInterface>(project_)); }

  // A rule of the kind made through the handler table, as the customizer
  // makes it.
  template <class T>
  Ptr<T> Rule(const std::string& handler, const std::string& parent,
              const std::vector<std::pair<std::string, std::string>>& links, const std::string& clsName = "") {
    // The handler name alone decides which class is made; T only says which class the caller
    // expects, and the query below confirms it.
    TLinkedFieldInfoFactory factory;
    factory.RegisterHandlers(HandbookHandlers());
    Ptr<TLinkedFieldInfo> info = factory.CreateLinkedFieldInfo(handler);
    EXPECT_TRUE(info) << handler;
    auto rule = Query<T>(Ptr<IInterface>(info));
    EXPECT_TRUE(rule) << handler;
    rule->SetParentField(parent);
    rule->SetProject(Ptr<IInterface>(project_));
    // Organisation rules pass no classifier name and leave the attribute unset. The name is
    // written in lower case here and as "ClsName" by the tests that build a rule by hand.
    if (!clsName.empty()) rule->SetCustomAttribute("clsname", clsName);
    // A link is a column name on the handbook's side and field is the dataset field that receives
    // it, so {"Name", "ClsName"} copies the classifier's Name into ClsName.
    for (const auto& [link, field] : links) rule->AddLinkedField(link, field, 0);
    // Without this entry TearDown would not finalize the rule.
    made_.push_back(info);
    return rule;
  }

  // Builds the dataset a rule works on. "Ref" and "AccRef" become integers because they hold
  // record identifiers, and other names become strings of 100. The values of a row go by position,
  // so they must follow the order of fields. The cursor ends on the first record, the one that
  // single-record calls such as SynchronizeValues then work on.
  static Ptr<TStaticSet> Owner(const std::vector<std::string>& fields, const std::vector<std::vector<Variant>>& rows) {
    auto d = Make<TStaticSet>();
    for (const std::string& f : fields) d->AddFieldDef(f, f == "Ref" || f == "AccRef" ? TFieldType::ftInteger : TFieldType::ftString, 100);
    d->Open();
    for (const auto& r : rows) d->AppendRecord(r);
    d->First();
    return d;
  }

  static std::string Text(TStaticSet& d, const std::string& f) { return d.FieldByName(f)->AsString(); }

  // The captions of the dialogs shown while running f; each is answered
  // with the answer given.
  template <class F>
  std::vector<std::string> Dialogs(int answer, F f) {
    std::vector<std::string> shown;
    ScriptedDialogs()->Reset();
    // Only custom dialogs receive the given answer. A message box gets the safe answer for its
    // buttons and is listed with the prefix "message: ", so an unexpected message makes the
    // caller's comparison of captions fail instead of being confirmed unnoticed.
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
      if (r.type != TMsgDlgType::Custom) {
        shown.push_back("message: " + r.text);
        return SafeAnswer(r.buttons);
      }
      shown.push_back(r.text);
      return answer;
    });
    try {
      f();
    } catch (...) {
      // The answerer refers to locals of this call and must not outlive it. Picks that no dialog
      // took are dropped too, or the next dialog would receive them. Both are needed on this path
      // as well, because some tests expect f to throw and then go on.
      ScriptedDialogs()->SetAnswerer(nullptr);
      DialogPicks::Clear();
      throw;
    }
    ScriptedDialogs()->SetAnswerer(nullptr);
    DialogPicks::Clear();
    return shown;
  }

  static inline std::string path_;
  std::vector<Ptr<TLinkedFieldInfo>> made_;
};

TEST_F(HostHandBooks, CollectionReadsTheTablesOfTheDatabase) {
  Ptr<IHandBookCollection> c = Collection();
  ASSERT_TRUE(c);
  Ptr<IHostClassifier> kesr = c->Classifier("KESRSubCode");
  EXPECT_TRUE(kesr->RecordExists(2));
  EXPECT_FALSE(kesr->RecordExists(77));
  EXPECT_EQ(kesr->FieldValue(1, "Name").AsString(), "Заработная плата");
  // A missing record reads as null, unlike an unknown classifier, which throws further down.
  EXPECT_TRUE(kesr->FieldValue(77, "Name").IsNull());
  Ptr<IHostHandBook> orgs = c->Organizations();
  // Organisations 2 and 3 share the INN 7701000002, and only the INN20 value tells them apart. The
  // INN is passed as a 64-bit integer because it does not fit into 32 bits.
  EXPECT_EQ(orgs->Lookup({"INN", "INN20"}, {Variant(std::int64_t(7701000002)), Variant("770102002")}, "ID").AsInt64(), 3);
  EXPECT_EQ(orgs->Lookup({"INN"}, {Variant(std::int64_t(7701000002))}, "ID").AsInt64(), 2);  // the first by "ID"
  EXPECT_TRUE(orgs->Lookup({"INN"}, {Variant(std::int64_t(1))}, "ID").IsNull());
  EXPECT_EQ(orgs->DefaultFilter(), "(Deleted = 0)");
  EXPECT_EQ(c->Accounts()->RecordsByFilter("(org_ref = 2) and (Closed = 0)")->RecordCount(), 2);
  // Identifier 99 matches no record and is simply left out, so the list of three gives two.
  EXPECT_EQ(c->SelectFromTable("Organizations", "ID in (1, 4, 99)")->RecordCount(), 2);
  EXPECT_EQ(c->Banks()->RecordsByFilter("")->RecordCount(), 2);
  EXPECT_EQ(c->AccountNumber(12), "40201810000000000002");
  EXPECT_EQ(c->AccountNumber(99), "");
  EXPECT_EQ(c->Setting(85, -1).AsString(), "0");
  EXPECT_TRUE(c->Setting(86, -1).IsNull());
  // A name that is not a handbook's gives an exception rather than an empty set, both for
  // classifiers and for selections from a table.
  EXPECT_THROW(c->Classifier("NoSuchCls"), EHandBookError);
  EXPECT_THROW(c->SelectFromTable("LayerData", ""), EHandBookError);
}

TEST_F(HostHandBooks, FiltersPassOnlyTheirSafeForm) {
  // Values are bound: a quote inside a text is a character of the value.
  Ptr<IHostHandBook> orgs = Collection()->Organizations();
  // The doubled quotes fold into one literal, x' or '1'='1, which is compared with NAME as a
  // whole. No organisation has that name, hence 0 records; read as a condition, the same text
  // would have matched all of them.
  EXPECT_EQ(orgs->RecordsByFilter("NAME = 'x'' or ''1''=''1'")->RecordCount(), 0);
  EXPECT_EQ(orgs->RecordsByFilter("(NAME = 'Школа № 1') and (Org_Type <> 20100)")->RecordCount(), 1);
  EXPECT_EQ(orgs->RecordsByFilter("INN20 is null")->RecordCount(), 1);
  EXPECT_EQ(orgs->RecordsByFilter("((INN20 is not null)) and ID >= 2")->RecordCount(), 2);
  // Column names, operators and brackets stay in the text, while each literal is replaced by a
  // numbered parameter. The values are collected in the same order: 5 becomes ~f0 and 'a' becomes
  // ~f1.
  const THandBookFilterSql sql = HandBookFilterSql("(org_ref = 5) and Acc = 'a'");
  EXPECT_EQ(sql.Where, "(org_ref = ~f0) and Acc = ~f1");
  ASSERT_EQ(sql.Values.size(), 2u);
  // Each text breaks the small accepted grammar in some way: joining with "or", a comparison that
  // is not a column against a literal, a quoted or non-Latin column name, an empty list or one
  // holding text, an unclosed bracket or quote, something left over after a condition, or "is"
  // without null. The number of twenty digits is refused because it exceeds 64 bits.
  for (const char* hostile :
       {"ID in (1; delete from Organizations)", "ID = 1 or 1 = 1", "ID in ('1')", "(ID = 1", "ID in ()", "1 = 1",
        "\"ID\" = 1", "ID = 1 and", "ID = 1; delete from Banks", "ID = ID", "ID in (1,)", "ID -- 1", "ID = 'open",
        "Имя = 1", "ID = 99999999999999999999", "ID is 1"}) {
    EXPECT_THROW(HandBookFilterSql(hostile), EHandBookError) << hostile;
    // The same texts go through a handbook as well, which shows that RecordsByFilter refuses what
    // the parser refuses.
    EXPECT_THROW(orgs->RecordsByFilter(hostile), EHandBookError) << hostile;
  }
  // Table and column names cannot be bound as parameters the way values are, so they have to be
  // checked before they become part of a statement.
  EXPECT_THROW(orgs->FieldValue(1, "NAME from Banks --"), EHandBookError);
  EXPECT_THROW(orgs->Lookup({"INN)"}, {Variant(1)}, "ID"), EHandBookError);
  EXPECT_THROW(Collection()->Classifier("KD; delete from KD"), EHandBookError);
  EXPECT_EQ(Collection()->Banks()->RecordsByFilter("")->RecordCount(), 2);  // nothing was run
}

TEST_F(HostHandBooks, ClassifierTablesByName) {
  // The lookup ignores case, as "subkesr" shows, and a name without an entry comes back unchanged,
  // as "KD" does.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SubKESR", "KESRSubCode"}, {"subkesr", "KESRSubCode"}, {"FinSourceCls", "NotifyTypes"},
      {"FacialAccCls", "FacialAcc_Cls"}, {"FinTypeCls", "FinType"}, {"MeansTypeCls", "MeansType"},
      {"FactCls", "Fact"}, {"KD", "KD"}, {"ЛюбойКлассификатор", "ЛюбойКлассификатор"}};
  for (const auto& [name, table] : cases) EXPECT_EQ(TClsLinkedFieldInfo::GetMapClsName(name), table) << name;
  auto rule = Rule<TClsLinkedFieldInfo>("Cls", "Ref", {{"Name", "ClsName"}}, "SubKESR");
  // The rule keeps the name from its attribute; the table name is worked out from it on request
  // and does not replace it.
  EXPECT_EQ(rule->ClsName(), "SubKESR");
  EXPECT_EQ(rule->GetMapClsName(), "KESRSubCode");
}

TEST_F(HostHandBooks, ClassifierLinkFillsItsChildrenOrEmptiesThem) {
  auto rule = Rule<TClsLinkedFieldInfo>("Cls", "Ref", {{"Name", "ClsName"}, {"Code", "ClsCode"}}, "FinSourceCls");
  Ptr<TStaticSet> d = Owner({"Ref", "ClsName", "ClsCode"}, {{Variant(2), Variant("старое"), Variant("00")}});
  // The label is set because the refusal message further down names the field by it and not by
  // "Ref".
  d->FieldByName("Ref")->SetDisplayLabel("Источник");
  rule->SynchronizeValues(*d);
  EXPECT_EQ(Text(*d, "ClsName"), "Уведомление о лимитах");
  EXPECT_EQ(Text(*d, "ClsCode"), "20");
  std::string message;
  EXPECT_TRUE(rule->ValidateParentChange(*d, message));

  // A value the classifier does not hold: every child empty, refused.
  d->Edit();
  // Identifier 55 is not in the classifier. Clearing the children matters here, since otherwise
  // they would go on showing the name and code of record 2 beside a different parent value.
  d->FieldByName("Ref")->SetAsInteger(55);
  d->Post();
  rule->SynchronizeValues(*d);
  EXPECT_EQ(Text(*d, "ClsName"), "");
  EXPECT_EQ(Text(*d, "ClsCode"), "");
  EXPECT_FALSE(rule->ValidateParentChange(*d, message));
  EXPECT_EQ(message, "Неверное значение классификатора. Поле: Источник");

  // The dereference pass over every record in one read.
  Ptr<TStaticSet> all = Owner({"Ref", "ClsName", "ClsCode"},
                              {{Variant(1), Variant(), Variant()}, {Variant(2), Variant(), Variant()},
                               {Variant(9), Variant("x"), Variant()}});
  rule->FullSynchronizeValues(*all);
  // The checks start from an explicit first record, so they do not depend on where the pass leaves
  // the cursor.
  all->First();
  EXPECT_EQ(Text(*all, "ClsName"), "Уведомление о бюджетных ассигнованиях");
  all->Next();
  EXPECT_EQ(Text(*all, "ClsCode"), "20");
}

TEST_F(HostHandBooks, ClassifierNamesFromMetadataMustBePlainIdentifiers) {
  Ptr<TStaticSet> d = Owner({"Ref", "ClsName"}, {{Variant(1), Variant()}});
  // An unknown classifier name passes through the name mapping unchanged, so the mapping does not
  // stop this one. The full pass and the single lookup are both tried, for a bad table name here
  // and a bad column name below.
  auto badTable = Rule<TClsLinkedFieldInfo>("Cls", "Ref", {{"Name", "ClsName"}}, "KD where 1=0 union select");
  EXPECT_THROW(badTable->FullSynchronizeValues(*d), Exception);
  EXPECT_THROW(badTable->SynchronizeValues(*d), Exception);
  auto badColumn = Rule<TClsLinkedFieldInfo>("Cls", "Ref", {{"Name from KD --", "ClsName"}}, "KD");
  EXPECT_THROW(badColumn->FullSynchronizeValues(*d), Exception);
  EXPECT_THROW(badColumn->SynchronizeValues(*d), Exception);
  EXPECT_EQ(Collection()->Classifier("KD")->FieldValue(1, "KDValue").AsString(), "10102010010000110");
}

TEST_F(HostHandBooks, IncomeCodeIsWrittenWithTheMaskOfItsKind) {
  auto rule = Rule<TKDLinkedFieldInfo>("KD", "Ref", {{"KDValue", "Code"}, {"Name", "KDName"}}, "KD");
  // The handler "KD" makes a class derived from the ordinary classifier rule; this confirms that
  // the formatting below is tested on that class.
  ASSERT_EQ(LinkedFieldClassName(*rule), "TKDLinkedFieldInfo");
  // After a single lookup.
  Ptr<TStaticSet> d = Owner({"Ref", "Code", "KDName"}, {{Variant(1), Variant(), Variant()}});
  rule->SynchronizeValues(*d);
  // The classifier stores 10102010010000110. The mask splits these 17 digits into groups of 1, 2,
  // 5, 2, 4 and 3, which gives the spaced text. Only the code is formatted; the name is copied as
  // it is.
  EXPECT_EQ(Text(*d, "Code"), "1 01 02010 01 0000 110");
  EXPECT_EQ(Text(*d, "KDName"), "Налог на доходы физических лиц");
  std::string value;
  // The parent value is passed in as text, so the code of record 2 is found while the dataset
  // still stands on a record with 1.
  ASSERT_TRUE(rule->GetLinkedValue("KDValue", "2", *d, value));
  EXPECT_EQ(value, "1 11 05010 04 0000 120");

  // After a full dereference: every record formatted, and a record that was
  // unmodified stays so.
  Ptr<TStaticSet> all = Owner({"Ref", "Code", "KDName"}, {{Variant(1), Variant(), Variant()}, {Variant(2), Variant(), Variant()}});
  all->SetCachedUpdates(true);
  rule->FullSynchronizeValues(*all);
  all->First();
  EXPECT_EQ(Text(*all, "Code"), "1 01 02010 01 0000 110");
  all->Next();
  EXPECT_EQ(Text(*all, "Code"), "1 11 05010 04 0000 120");
  EXPECT_EQ(Text(*all, "KDName"), "Арендная плата за землю");

  // The mask of the kind is a setting.
  SystemProperties::Set("Классификаторы.Маска.9", "000.00.00000.00.0000.000");
  EXPECT_EQ(FormatIncomeCode("11105010040000120"), "111.05.01004.00.0012.0__");  // unfilled positions shown
  SystemProperties::Set("Классификаторы.Маска.9", "");
  // An empty code gives empty text, not a mask full of unfilled positions.
  EXPECT_EQ(FormatIncomeCode(""), "");
}

TEST_F(HostHandBooks, OrganisationByInnAndAttributesOfItsAccountAndBank) {
  auto rule = Rule<TOrgLinkedFieldInfo>("Organization", "Ref", {{"INN", "Inn"}, {"NAME", "Name"}, {"Org_ShortName", "Short"}});
  Ptr<TStaticSet> d = Owner({"Ref", "Inn", "Kpp", "Name", "Short"}, {{Variant(), Variant("7701000002"), Variant(), Variant(), Variant()}});
  // Without a "KPP" link the INN alone finds the organisation.
  EXPECT_EQ(rule->GetParentValueByChild(*d, *rule->GetLinkedFields("INN")), "2");
  d->Edit();
  d->FieldByName("Inn")->SetAsString("1234");
  d->Post();
  // A try block is used instead of EXPECT_THROW because the text of the message is checked too.
  try {
    rule->GetParentValueByChild(*d, *rule->GetLinkedFields("INN"));
    ADD_FAILURE() << "a wrong INN was accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Организация с указанными атрибутами не существует");
  }
  auto withKpp = Rule<TOrgLinkedFieldInfo>("Organization", "Ref", {{"INN", "Inn"}, {"KPP", "Kpp"}});
  d->Edit();
  d->FieldByName("Inn")->SetAsString("7701000002");
  d->FieldByName("Kpp")->SetAsString("770102002");
  d->Post();
  // With both links present, INN and KPP are matched together and give organisation 3, even though
  // the call starts from the KPP child.
  EXPECT_EQ(withKpp->GetParentValueByChild(*d, *withKpp->GetLinkedFields("KPP")), "3");
  auto noInn = Rule<TOrgLinkedFieldInfo>("Organization", "Ref", {{"KPP", "Kpp"}});
  // A KPP without a linked INN is an error, not a search by KPP alone.
  EXPECT_THROW(noInn->GetParentValueByChild(*d, *noInn->GetLinkedFields("KPP")), Exception);

  d->Edit();
  d->FieldByName("Ref")->SetAsInteger(3);
  d->Post();
  rule->SynchronizeValues(*d);
  EXPECT_EQ(Text(*d, "Name"), "Школа № 1, филиал");
  EXPECT_EQ(Text(*d, "Short"), "Филиал");

  // The "accref" link ties the rule to an account as well. "acc" and the bank's attributes then
  // follow AccRef, so account 12 gives the number that AccountNumber(12) returns.
  auto acc = Rule<TOrgLinkedFieldInfo>(
      "Organization", "Ref", {{"accref", "AccRef"}, {"acc", "Acc"}, {"bank_name", "Bank"}, {"cor", "Cor"}, {"mfo", "Mfo"}});
  Ptr<TStaticSet> a = Owner({"Ref", "AccRef", "Acc", "Bank", "Cor", "Mfo"},
                            {{Variant(2), Variant(12), Variant(), Variant(), Variant(), Variant()}});
  acc->SynchronizeValues(*a);
  EXPECT_EQ(Text(*a, "Acc"), "40201810000000000002");
  EXPECT_EQ(Text(*a, "Bank"), "Отделение Тверь");
  EXPECT_EQ(Text(*a, "Cor"), "30101810100000000679");  // from the account's bank
  EXPECT_EQ(Text(*a, "Mfo"), "042809001");
  // An account without a bank leaves "cor" and "mfo" empty.
  a->Edit();
  a->FieldByName("AccRef")->SetAsInteger(13);
  a->Post();
  acc->SynchronizeValues(*a);
  EXPECT_EQ(Text(*a, "Acc"), "40201810000000000003");
  EXPECT_EQ(Text(*a, "Mfo"), "");

  // The dereference pass: one selection of the distinct organisations.
  Ptr<TStaticSet> all = Owner({"Ref", "Inn", "Name", "Short"},
                              {{Variant(1), Variant(), Variant(), Variant()}, {Variant(4), Variant(), Variant(), Variant()},
                               {Variant(1), Variant(), Variant(), Variant()}, {Variant(), Variant(), Variant("x"), Variant()}});
  // The parents are 1, 4, 1 and null. Organisation 1 is selected once but fills both of its
  // records, which is why the third is checked for the same short name as the first.
  rule->FullSynchronizeValues(*all);
  all->First();
  EXPECT_EQ(Text(*all, "Name"), "Управление казначейства");
  EXPECT_EQ(Text(*all, "Inn"), "7701000001");
  all->Next();
  EXPECT_EQ(Text(*all, "Short"), "Больница");
  all->Next();
  EXPECT_EQ(Text(*all, "Short"), "УК");
}

TEST_F(HostHandBooks, WithoutCollectionNothingIsDerivedAndEveryValuePasses) {
  // This project has no handbook collection. The rule is put together by hand because Rule would
  // attach it to the demo project.
  Ptr<IProject> bare = NewEmptyProject();
  auto cls = Make<TClsLinkedFieldInfo>();
  cls->SetParentField("Ref");
  cls->SetProject(Ptr<IInterface>(bare));
  cls->SetCustomAttribute("ClsName", "KD");
  cls->AddLinkedField("Name", "ClsName", 0);
  made_.push_back(cls);
  Ptr<TStaticSet> d = Owner({"Ref", "ClsName"}, {{Variant(1), Variant("keep")}});
  std::string message;
  // With no handbook to check against, the parent value is accepted. Synchronizing still clears
  // the child: "keep" goes, because it cannot be confirmed as belonging to 1.
  EXPECT_TRUE(cls->ValidateParentChange(*d, message));
  cls->SynchronizeValues(*d);
  EXPECT_EQ(Text(*d, "ClsName"), "");
}

TEST_F(HostHandBooks, OrganisationDialogAnswersFromTheDialogService) {
  Ptr<IHandBookCollection> c = Collection();
  ScriptedDialogs()->Reset();
  std::int64_t org = 3;
  EXPECT_FALSE(SelectOrganization(*c, c->Organizations()->DefaultFilter(), org));  // the safe answer: Cancel
  EXPECT_EQ(org, 3);
  // One answer is queued for one dialog. Both dialogs are journalled, the cancelled one too, so
  // the accepted one is entry 1.
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_TRUE(SelectOrganization(*c, c->Organizations()->DefaultFilter(), org));
  EXPECT_EQ(org, 3);  // the dialog opens on the current organisation
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 2u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[1].text, "Выбор организации");
  // The workplace setting 85 leaves out organisations of type 20600.
  EXPECT_EQ(OrganizationSettingFilter(*c), "");
  Ptr<TQueryManager> qm = manager_->GetQueryManager();
  qm->BeginUpdates();
  qm->ProcessQuery(false, "update HostSettings set SettingValue = '1' where ObjectID = -1 and SettingNo = 85");
  qm->EndUpdates();
  // The setting's filter begins with " and ", so it can only be appended to a condition that is
  // not empty. With the setting at '0' it is empty and the default filter stands alone.
  const std::string filter = c->Organizations()->DefaultFilter() + OrganizationSettingFilter(*c);
  EXPECT_EQ(filter, "(Deleted = 0) and Org_Type<>20600");
  TfOrganizationSelect form(*c, filter, 0);
  EXPECT_EQ(form.Data()->RecordCount(), 2);
  // The current organisation is passed as 0, which matches no record, so the form stands on the
  // first one offered.
  EXPECT_EQ(form.Chosen(), 1);
  qm->BeginUpdates();
  qm->ProcessQuery(false, "update HostSettings set SettingValue = '0' where ObjectID = -1 and SettingNo = 85");
  qm->EndUpdates();
  ScriptedDialogs()->Reset();
}

// The demo layer's fields take their handbooks from the workplace's
// dialogs: the edit buttons of the grid, as the customizer sets them up,
// open them and what is chosen goes in through the grid's cells.
TEST_F(HostHandBooks, EditButtonsOpenTheWorkplaceDialogs) {
  Ptr<ILayer> layer = Layer("Демо.ПлатежиОрганизаций");
  ASSERT_TRUE(layer);
  layer->Open(CoVariables::Create(), false);
  layer->SetEditMode(static_cast<TLayerEditMode>(1));  // the user edits the layer
  TStaticSet& d = *layer->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(8960451LL)));
  TfLayerView view;
  view.Init(layer, 0);
  TCoolGrid& grid = *view.cgLayerView;
  // Queues the picks, presses the field's edit button and returns the captions shown. The inner
  // lambda returns nothing because ASSERT_TRUE can only be used in a function without a result. A
  // record left in edit state is posted, so the next click starts from browse state; after a
  // cancelled dialog there may be nothing to post.
  auto click = [&](const std::string& field, std::vector<std::int64_t> picks, int answer) {
    return Dialogs(answer, [&] {
      for (std::int64_t id : picks) DialogPicks::Push(id);
      TColumn* column = grid.ColumnByFieldName(field);
      ASSERT_TRUE(column) << field;
      grid.EditButtonClick(column);
      if (d.State() != TDataSetState::dsBrowse) d.Post();
    });
  };
  using S = std::vector<std::string>;
  // Reads the eight fields in a fixed order, and the expected rows below list their values in that
  // same order.
  auto row = [&] {
    S out;
    for (const char* f : {"Организация", "НаимОрганизации", "Счет", "НомерСчета", "КЭСР", "НаимКЭСР", "КД", "ЗначениеКД"})
      out.push_back(Text(d, f));
    return out;
  };
  const S start = row();
  struct TCase {
    const char* field;
    std::vector<std::int64_t> picks;
    int answer;
    const char* dialog;
    S after;
  };
  // The cases run in order on one record and each expected row builds on the one before, so they
  // cannot be rearranged. Account 12 can be offered on its own only because the previous case
  // chose organisation 2, and the last row still holds the КЭСР value chosen just before it.
  const std::vector<TCase> cases = {
      // Cancel changes nothing.
      {"Организация", {2, 13}, mrCancel, "Выбор организации и счета", start},
      // The organisation and one of its accounts.
      {"Организация", {2, 13}, mrOk, "Выбор организации и счета",
       {"2", "Школа № 1", "13", "40201810000000000003", "1", "Заработная плата", "1", "1 01 02010 01 0000 110"}},
      // A click on the account offers the organisation's accounts only.
      {"НомерСчета", {12}, mrOk, "Выбор счета",
       {"2", "Школа № 1", "12", "40201810000000000002", "1", "Заработная плата", "1", "1 01 02010 01 0000 110"}},
      // An organisation without accounts: the account is cleared.
      {"НаимОрганизации", {4}, mrOk, "Выбор организации и счета",
       {"4", "Больница № 4", "", "", "1", "Заработная плата", "1", "1 01 02010 01 0000 110"}},
      // Classifiers (the description gives the table of "SubKESR"): the
      // parent and its fields open the same dialog.
      {"НаимКЭСР", {2}, mrOk, "Выбор из классификатора KESRSubCode",
       {"4", "Больница № 4", "", "", "2", "Начисления на оплату труда", "1", "1 01 02010 01 0000 110"}},
      {"КД", {2}, mrOk, "Выбор из классификатора KD",
       {"4", "Больница № 4", "", "", "2", "Начисления на оплату труда", "2", "1 11 05010 04 0000 120"}},
  };
  for (const TCase& c : cases) {
    // The list must hold exactly one caption, so a second dialog or a message box fails the case
    // too.
    EXPECT_EQ(click(c.field, c.picks, c.answer), S{c.dialog}) << c.field;
    EXPECT_EQ(row(), c.after) << c.field;
  }
  // An identifier the dialog does not offer is an error, not a choice:
  // account 11 belongs to another organisation.
  d.Edit();
  d.FieldByName("Организация")->SetAsInteger(2);
  d.Post();
  EXPECT_THROW(click("Счет", {11}, mrOk), Exception);
  EXPECT_EQ(Text(d, "Организация"), "2");
  // The view lets go of the layer before the layer is rolled back, and the rollback discards the
  // changes posted by the clicks.
  view.Init(nullptr, 0);
  layer->Rollback(false);
}

// Without an "AccRef" link the organisation dialog; the workplace setting
// 85 leaves out organisations of type 20600; written into the field when no
// grid is given. Without the collection nothing is shown.
TEST_F(HostHandBooks, OrganisationAndClassifierDialogsWriteTheParentField) {
  auto rule = Rule<TOrgLinkedFieldInfo>("Organization", "Ref", {{"NAME", "Name"}});
  Ptr<TStaticSet> d = Owner({"Ref", "Name"}, {{Variant(1), Variant()}});
  using S = std::vector<std::string>;
  EXPECT_EQ(Dialogs(mrOk, [&] {
              DialogPicks::Push(3);
              rule->ShowHandbook(*d, "Ref", nullptr);
            }),
            S{"Выбор организации"});
  EXPECT_EQ(Text(*d, "Ref"), "3");
  // The dialog leaves its choice in a record still being edited, and posting makes 3 the stored
  // value that the later steps rely on.
  d->Post();
  Ptr<TQueryManager> qm = manager_->GetQueryManager();
  auto setting = [&](const char* value) {
    qm->BeginUpdates();
    qm->ProcessQuery(false, std::string("update HostSettings set SettingValue = '") + value +
                                "' where ObjectID = -1 and SettingNo = 85");
    qm->EndUpdates();
  };
  setting("1");
  // With the setting on, organisation 2 is not among those offered, so picking it throws. The call
  // names the child field "Name", which opens the same dialog as the parent.
  EXPECT_THROW(Dialogs(mrOk, [&] {
                 DialogPicks::Push(2);
                 rule->ShowHandbook(*d, "Name", nullptr);
               }),
               Exception);
  setting("0");
  // A field that is not the link's opens nothing.
  EXPECT_EQ(Dialogs(mrOk, [&] { rule->ShowHandbook(*d, "Other", nullptr); }), S{});

  auto cls = Rule<TClsLinkedFieldInfo>("Cls", "Ref", {{"Name", "Name"}}, "FinSourceCls");
  // No pick is queued, so the answer takes the record the dialog opened on. The caption shows the
  // classifier name from the attribute, not the table NotifyTypes it maps to.
  EXPECT_EQ(Dialogs(mrOk, [&] { cls->ShowHandbook(*d, "Ref", nullptr); }), S{"Выбор из классификатора FinSourceCls"});
  EXPECT_EQ(Text(*d, "Ref"), "1");  // opened on 3, which the classifier lacks: on its first record
  // Drops the unposted 1, so Ref is 3 again. The last check relies on this to show that a rule
  // without a collection changes nothing.
  d->Cancel();

  Ptr<IProject> bare = NewEmptyProject();
  auto none = Make<TClsLinkedFieldInfo>();
  none->SetParentField("Ref");
  none->SetProject(Ptr<IInterface>(bare));
  none->SetCustomAttribute("ClsName", "KD");
  made_.push_back(none);
  EXPECT_EQ(Dialogs(mrOk, [&] { none->ShowHandbook(*d, "Ref", nullptr); }), S{});
  EXPECT_EQ(Text(*d, "Ref"), "3");
}

}  // namespace
}  // namespace vt
