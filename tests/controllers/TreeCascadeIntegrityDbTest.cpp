// References between records over the demo database, through the names
// the layer controllers' unit registers and the handlers the layers manager
// connects: the cascade delete inside the classifier "Демо.Классификатор"
// (parents named by code), the cascade-update settings of a layer, the
// positional codes of classifier trees and the referential-integrity check
// of handbook references.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/controllers/CascadeControllers.h"
#include "lib/controllers/PositionKeyController.h"
#include "lib/controllers/RefIntegrityController.h"
#include "lib/dataaccess/CascadeOperations.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/Delegates.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Aliases handed to Opened(). The classifier is a tree inside one layer, where ParentRef holds the
// "Код" of the parent row. The request lines refer to another layer, the units handbook, and serve
// the integrity tests and the case of a layer without a cascade.
constexpr const char* kCls = "Демо.Классификатор";
constexpr const char* kLines = "Бюджет.Заявки.Строки";

// Turns an exception into its text so that a test can compare the whole message. An empty result
// means that nothing was thrown; something not derived from std::exception passes through to the
// test framework.
std::string ErrorOfTree(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Base of the fixtures below. The demo database is built once per suite as a template and each
// test starts on its own copy, so the SQL and commits of one test do not reach the next. Derived
// fixtures inherit the suite hooks and share the one static template_, which works because a suite
// removes its file before the next suite creates another.
class TreeCascadeIntegrityDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("cascade-keys-integrity"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // Tests count journal entries from zero and rely on the answer queue being empty, so leftovers
    // of an earlier test would change both the counts and the branch taken.
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    TDemoManagerCase::TearDown();
  }
  // Writes straight to the database, past any opened layer. ResetParams() comes first so that
  // parameters set for an earlier query do not go with this one. The tests follow a change of
  // LayerFields with Restart(), while changed LayerData rows are picked up when the layer is
  // opened again.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  Ptr<ILayer> Opened(const char* alias) {
    Ptr<ILayer> layer = Layer(alias);
    layer->Open(CoVariables::Create(), false);
    return layer;
  }
  // The bag is both input and output: the controller may write results into it, so it is returned
  // for the caller to read.
  static Ptr<IParamValues> Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  static Variant Itf(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }
  // "Код:ParentRef" of the rows in view, in view order.
  static std::string Rows(TStaticSet& d, const char* a = "Код", const char* b = "ParentRef") {
    // Rows deleted but not yet saved can still be among the visible buffers, hence the status
    // test. A null reference prints as nothing, so a root row reads "03:;" and a child "0102:01;".
    // Numbering tests pass "__poskey__" as the second field.
    std::string s;
    for (int i = 0; i < d.VisibleCount(); ++i) {
      if (d.UpdateStatusOf(d.VisibleBuffer(i)) == usDeleted) continue;
      s += d.FieldByName(a)->GetBufValue(d.VisibleBuffer(i)).AsString() + ":" +
           d.FieldByName(b)->GetBufValue(d.VisibleBuffer(i)).AsString() + ";";
    }
    return s;
  }

  static inline std::string template_;
};

// The cascade-delete handler the layers manager connected to the layer.
Ptr<IController> CascadeHandlerOf(ILayer& layer) {
  // The event may have several listeners or no delegate at all, so the handler is recognised by
  // its class and not by its place; without a delegate n is 0 and the result is null.
  Ptr<IControllerDelegate> d = layer.GetDelegate("ДоУдаленияЗаписи");
  for (int i = 0, n = d ? d->ListenerCount() : 0; i < n; ++i)
    if (dynamic_cast<TLayerCascadeDeleteRecords*>(d->GetListener(i).get())) return d->GetListener(i);
  return nullptr;
}

// ---- cascade delete inside a layer -------------------------------------------------

TEST_F(TreeCascadeIntegrityDbTest, TheClassifiersFormulaConnectsTheCascadeWithItsModeAndFields) {
  Ptr<ILayer> cls = Opened(kCls);
  // The temporary Ptr ends with this statement. The raw pointer stays usable because the layer,
  // held by cls, keeps the handler connected.
  auto* handler = dynamic_cast<TLayerCascadeDeleteRecords*>(CascadeHandlerOf(*cls).get());
  ASSERT_TRUE(handler);
  // The formula reads "ПозиционныйКод(ParentRef, Код, mode)", with the reference before the key,
  // so swapped arguments would show in these two checks. FieldName() is the field that carries the
  // formula.
  EXPECT_EQ(handler->KeyField(), "Код");
  EXPECT_EQ(handler->RefField(), "ParentRef");
  EXPECT_EQ(handler->FieldName(), "__poskey__");
  EXPECT_EQ(handler->Mode(), 0);
  // A layer without a cascade in its formulas gets none.
  EXPECT_FALSE(CascadeHandlerOf(*Opened(kLines)));
}

// Runs through three deletions in one session: an unreferenced row, a referenced row with the
// answer No, and the same row with Yes. The steps build on each other, and the last line expects
// the sum of all of them.
TEST_F(TreeCascadeIntegrityDbTest, ModeZeroAsksOnlyWhenOthersReferAndNoKeepsEverything) {
  Ptr<ILayer> cls = Opened(kCls);
  TStaticSet& data = *cls->GetData();
  // No referring records: deleted without a question.
  ASSERT_TRUE(data.Locate("Код", Variant("0309")));
  data.Delete();
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  // Referred to: the batch answer No cancels the deletion.
  ASSERT_TRUE(data.Locate("Код", Variant("0104")));
  // A refusal reaches the caller as an exception out of Delete(). No answer has been scripted at
  // this point, which the dialogs treat as No.
  EXPECT_EQ(ErrorOfTree([&] { data.Delete(); }), kCascadeRefersMessage);
  // One entry in total, which also confirms that deleting 0309 added none.
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text,
            "Существуют записи ссылающиеся на удаляемую запись!\n\rУдалить ссылки на текущую запись?");
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].caption, "Подтверждение");
  EXPECT_NE(Rows(data).find("0104:01;"), std::string::npos);
  EXPECT_NE(Rows(data).find("010401:0104;"), std::string::npos);
  // Yes clears the references and the record goes.
  ScriptedDialogs()->PushAnswer(mrYes);
  ASSERT_TRUE(data.Locate("Код", Variant("0104")));
  data.Delete();
  // The deletions and the cleared reference are only in the data set until this commit. Reopening
  // after Restart() then reads them from the database and not from memory.
  cls->Commit(false);
  Restart();
  // 0309 went in the first step and 0104 in the last. 010401 survives as a root, since mode 0 with
  // Yes clears the reference and does not delete the child.
  EXPECT_EQ(Rows(*Opened(kCls)->GetData()), "01:;0102:01;010401:;03:;");
}

// Modes 1 and 2 of the same layer, its formula changed.
class TreeCascadeModesDbTest : public TreeCascadeIntegrityDbTest {
 protected:
  // Rewrites the third argument of the formula in the stored field description. The description in
  // use was read earlier, so Restart() must come before the layer is opened, and the tests call
  // this before they take any layer.
  Ptr<ILayer> WithMode(int mode) {
    Exec("update LayerFields set Formula1 = 'ПозиционныйКод(ParentRef, Код, " + std::to_string(mode) +
         ")' where ID = 8760104");
    Restart();
    return Opened(kCls);
  }
  // Posts a row into the data set without committing it. An empty parent leaves ParentRef
  // untouched instead of writing an empty string. The parent need not exist yet, which the cycle
  // test uses to add X naming Y before Y is there.
  static void Add(TStaticSet& d, const std::string& code, const std::string& parent) {
    d.Append();
    d.FieldByName("Код")->SetAsString(code);
    if (!parent.empty()) d.FieldByName("ParentRef")->SetAsString(parent);
    d.FieldByName("Наименование")->SetAsString("раздел " + code);
    d.Post();
  }
};

TEST_F(TreeCascadeModesDbTest, ModeOneDeletesEveryReferrerDownTheTreeAndReturnsToTheRecord) {
  Ptr<ILayer> cls = WithMode(1);
  TStaticSet& data = *cls->GetData();
  Add(data, "0105", "01");  // a third record naming 01
  ASSERT_TRUE(data.Locate("Код", Variant("01")));
  const Variant id = data.FieldByName("ID")->Value();
  Ptr<IController> handler = CascadeHandlerOf(*cls);
  ASSERT_TRUE(handler);
  auto bag = NewParams({{"НаборДанных", Variant(Ptr<IInterface>(static_cast<IObject*>(&data)))}});
  // The handler is run directly and not through data.Delete(), so the record 01 itself must stay.
  // This separates what the cascade does to the referrers from the deletion that sets it off.
  handler->Perform(bag.get());
  // The cascade moves the cursor while it looks for referrers. Delete() acts on the current
  // record, so a cursor left elsewhere would remove the wrong row.
  EXPECT_EQ(data.FieldByName("ID")->Value().AsInt64(), id.AsInt64()) << "the cursor is back on the record";
  EXPECT_EQ(Rows(data), "01:;03:;0309:03;") << "0102, 0104, 0105 and 0104's 010401 are deleted";
  // Rows() leaves out deleted rows by itself and so would not notice if they had been left
  // visible; this check does.
  EXPECT_EQ(data.UpdateRecordTypes(), rtModified | rtInserted | rtUnmodified) << "the visible kinds are put back";
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
}

// Deleting X leads to Y, and the referrer of Y is X again. Without a stop at a record already
// being deleted the descent would not end. The last check confirms that unrelated rows are left
// alone.
TEST_F(TreeCascadeModesDbTest, ACycleOfReferencesEndsAtTheRecordAlreadyBeingDeleted) {
  Ptr<ILayer> cls = WithMode(1);
  TStaticSet& data = *cls->GetData();
  Add(data, "X", "Y");
  Add(data, "Y", "X");
  ASSERT_TRUE(data.Locate("Код", Variant("X")));
  data.Delete();
  EXPECT_EQ(Rows(data).find("X:"), std::string::npos);
  EXPECT_EQ(Rows(data).find("Y:"), std::string::npos);
  EXPECT_NE(Rows(data).find("01:;"), std::string::npos);
}

TEST_F(TreeCascadeModesDbTest, ModeTwoClearsTheReferencesComparingValuesNotFilterTexts) {
  Ptr<ILayer> cls = WithMode(2);
  TStaticSet& data = *cls->GetData();
  // A key holding a quote and a comma, and a key a spliced filter would
  // misread ("01" is not 1).
  Add(data, "a\"b,c", "");
  Add(data, "дочь", "a\"b,c");
  Add(data, "1", "");
  ASSERT_TRUE(data.Locate("Код", Variant("a\"b,c")));
  data.Delete();
  EXPECT_NE(Rows(data).find("дочь:;"), std::string::npos);
  ASSERT_TRUE(data.Locate("Код", Variant("1")));
  // If the comparison were numeric, the key "1" would equal "01" and this deletion would clear the
  // parents of 0102 and 0104. The next line expects 0102 still to name 01.
  data.Delete();
  EXPECT_NE(Rows(data).find("0102:01;"), std::string::npos);
  // A user's filter does not hide the referring records.
  data.SetFilter("Код = '01'");
  // With this filter on, 0102 and 0104 are out of view while their parent is deleted. Were the
  // search for referrers to follow the filter, they would keep a reference to a record that is
  // gone.
  data.SetFiltered(true);
  ASSERT_TRUE(data.Locate("Код", Variant("01")));
  data.Delete();
  data.SetFiltered(false);
  // Mode 2 goes one level deep: 0102 and 0104 lose their reference to 01, while 010401 keeps 0104,
  // which still exists.
  EXPECT_EQ(Rows(data), "0102:;0104:;010401:0104;03:;0309:03;дочь:;");
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
}

// ---- cascade-update settings -------------------------------------------------------

class TreeCascadeSettingsDbTest : public TreeCascadeIntegrityDbTest {
 protected:
  // Gives the fields a known starting value, 16 + 64 + 1024 + 128 + 8 = 1240, so that cleared bits
  // show as well as set ones. The listener counts are taken before the first Enable(), because the
  // layer may already have listeners of its own; the tests compare against these counts.
  void SetUp() override {
    TreeCascadeIntegrityDbTest::SetUp();
    layer_ = Opened(kCls);
    fields_ = layer_->GetDescription()->GetFieldsDescription();
    for (fields_->First(); !fields_->GetEOF(); fields_->Next()) fields_->SetFieldFlags(16 | 64 | 1024 | 128 | 8);
    afterSave_ = Listeners("ПослеСохраненияИзменений");
    saveError_ = Listeners("ОшибкаСохраненияИзменений");
  }
  // The field description and the layer are released before the base class tears down the manager
  // they came from.
  void TearDown() override {
    fields_ = nullptr;
    layer_ = nullptr;
    TreeCascadeIntegrityDbTest::TearDown();
  }
  // Find() moves the shared cursor to the field and GetFieldFlags() reads the current one. A name
  // that is not found fails the test but does not stop it, and the value returned then means
  // nothing.
  int Flags(const char* field) {
    EXPECT_TRUE(fields_->Find(field));
    return fields_->GetFieldFlags();
  }
  void Enable(std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    bag->Set_Value("Слой", Itf(layer_));
    CreateController("Платформа.Слои.КаскадноеОбновление_Включить")->Perform(bag.get());
  }
  // The options live in a variable of the layer. It may not exist yet, so its presence is checked
  // before it is read and null stands for no options.
  Ptr<TStaticSet> Options() {
    auto variables = Query<ILayerVariables>(layer_.get());
    if (!variables->CheckVariable(kCascadeOptionsObjVar)) return nullptr;
    return Query<TStaticSet>(variables->Get_VariableValue(kCascadeOptionsObjVar).AsInterface());
  }
  // Gives "update/delete" for the field's row. "-" covers two cases, no options at all and no row
  // for this field.
  std::string Confirm(const char* field) {
    Ptr<TStaticSet> o = Options();
    if (!o || !o->Locate("FieldName", Variant(field))) return "-";
    return o->FieldByName("ConfirmOnUpdate")->AsString() + "/" + o->FieldByName("ConfirmOnDelete")->AsString();
  }
  int Listeners(const char* event) {
    Ptr<IControllerDelegate> d = layer_->GetDelegate(event);
    return d ? d->ListenerCount() : 0;
  }
  Ptr<ILayer> layer_;
  Ptr<ILayerFieldsDescription> fields_;
  int afterSave_ = 0, saveError_ = 0;
};

TEST_F(TreeCascadeSettingsDbTest, UpdateAndDeleteModesChangeOnlyTheListedFields) {
  constexpr int kBefore = 16 | 64 | 1024 | 128 | 8;
  Enable({{"Обновление", Variant(2)}, {"Поля", Variant("Код,Наименование")}});
  // Mode 2 replaces 16, 64 and 1024 with 32. The bits 128 and 8 are outside the update group and
  // stay, so 1240 becomes 168.
  EXPECT_EQ(Flags("Код"), 32 | 128 | 8);
  EXPECT_EQ(Flags("Наименование"), 32 | 128 | 8);
  EXPECT_EQ(Flags("ParentRef"), kBefore);
  Enable({{"Обновление", Variant(7)}, {"Поля", Variant("ParentRef")}});
  EXPECT_EQ(Flags("ParentRef"), 128 | 8) << "another number only clears";
  Enable({{"Удаление", Variant(4)}, {"УдалениеТолькоПервые", Variant(true)}, {"ОбновлениеНеРасширяя", Variant(true)},
          {"Поля", Variant("*")}});
  // The delete settings replace 128 and add 4096, 8192 and 16384. The 32 from the earlier update
  // mode and the 8 remain, since no update mode was passed this time.
  EXPECT_EQ(Flags("Код"), 32 | 4096 | 8192 | 16384 | 8);
  // Names are matched by value: text that would break a filter names nothing.
  Enable({{"Удаление", Variant(1)}, {"Поля", Variant("Код\") or (1=1) or (FieldName=\"")}});
  EXPECT_EQ(Flags("Код"), 32 | 4096 | 8192 | 16384 | 8);
  EXPECT_EQ(Flags("ParentRef"), 4096 | 8192 | 16384 | 8);
  // The reset of the cascade run follows the next save, connected once.
  EXPECT_EQ(Listeners("ПослеСохраненияИзменений"), afterSave_ + 1);
  EXPECT_EQ(Listeners("ОшибкаСохраненияИзменений"), saveError_ + 1);
}

TEST_F(TreeCascadeSettingsDbTest, ConfirmationAnswersGoIntoTheOptionsOfTheLayer) {
  Enable({{"ОбновлениеЗапрос", Variant("Y,C")}, {"УдалениеЗапрос", Variant("N,0,N")}, {"Поля", Variant("Код")}});
  // As bits, 33 is 32 + 1 and 322 is 256 + 64 + 2. The two settings go into separate columns of
  // the same row.
  EXPECT_EQ(Confirm("Код"), "33/322");
  EXPECT_EQ(Confirm("ParentRef"), "-");
  Enable({{"ОбновлениеЗапрос", Variant("0")}, {"Поля", Variant("Код")}, {"МоментВызова", Variant(2)},
          {"Обновление", Variant(1)}});
  // The answer "0" contributes bit 4, so 33 | 4 = 37. No delete answer was passed, and that column
  // keeps 322.
  EXPECT_EQ(Confirm("Код"), "37/322") << "or-ed into the row";
  EXPECT_EQ(Flags("Код"), 16 | 64 | 1024 | 128 | 8) << "moment 2 leaves the field flags";
  // An incompatible answer raises before anything is written.
  EXPECT_EQ(ErrorOfTree([&] {
              Enable({{"ОбновлениеЗапрос", Variant("Y,N,Y")}, {"Обновление", Variant(2)}, {"Поля", Variant("Код")}});
            }),
            "TEnableCascadeUpdates. Несовместимые варианты выбора (обновление утверждённых и простановка нулевой даты): "
            "Y,N,Y");
  EXPECT_EQ(Confirm("Код"), "37/322");
  // "Обновление" 2 in the refused call would have turned 16, 64 and 1024 into 32, as in the test
  // above. Unchanged flags show that the answers are checked before the modes are applied.
  EXPECT_EQ(Flags("Код"), 16 | 64 | 1024 | 128 | 8);
  // Moment 3 copies the request bits into both columns of every field; the
  // general flags come with them. An absent "ФлагиЗапроса" reads 0.
  Enable({{"МоментВызова", Variant(3)}, {"ФлагиЗапроса", Variant(9)}, {"ФлагиОбщие", Variant(6)}});
  // Moment 3 overwrites where the earlier calls or-ed: or-ing 9 into the old row would have given
  // 45/331.
  EXPECT_EQ(Confirm("Код"), "9/9");
  EXPECT_EQ(Confirm("__poskey__"), "9/9");
  EXPECT_EQ(Query<ILayerVariables>(layer_.get())->Get_VariableValue(kCascadeOptionsFlagsVar).AsInt(), 6);
  Enable({{"МоментВызова", Variant(3)}});
  EXPECT_EQ(Confirm("ParentRef"), "0/0");
  EXPECT_EQ(Flags("Код"), 16 | 64 | 1024 | 128 | 8);
  EXPECT_EQ(Listeners("ПослеСохраненияИзменений"), afterSave_ + 1) << "the first call connected it; moments 2 and 3 add none";
}

TEST_F(TreeCascadeSettingsDbTest, GeneralFlagOneConnectsTheNaturalKeyUpkeepOnce) {
  Enable({{"ФлагиОбщие", Variant(2)}, {"ОбновлениеИсторииНСИ", Variant(true)}});
  auto variables = Query<ILayerVariables>(layer_.get());
  // "ОбновлениеИсторииНСИ" sets bit 1 on top of the flags passed: 2 | 1 = 3.
  EXPECT_EQ(variables->Get_VariableValue(kCascadeOptionsFlagsVar).AsInt(), 3);
  const int connected = Listeners("ПередЗакрытиемТранзакции");
  // Written as an equality so that it holds whether or not the key controller is registered in the
  // program running the test: connected if it is, not connected if it is not.
  EXPECT_EQ(NsiKeysConnected(*layer_), ControllerRegistered(kNsiUpdateKeysController));
  Enable({{"ОбновлениеИсторииНСИ", Variant(true)}});
  EXPECT_FALSE(ConnectNsiKeys(*layer_)) << "the recalculation's routine finds it connected";
  EXPECT_EQ(Listeners("ПередЗакрытиемТранзакции"), connected) << "a layer never gets it twice";
  // An explicit false takes bit 1 out even when the general flags contain it, so 3 becomes 2.
  Enable({{"ФлагиОбщие", Variant(3)}, {"ОбновлениеИсторииНСИ", Variant(false)}});
  EXPECT_EQ(variables->Get_VariableValue(kCascadeOptionsFlagsVar).AsInt(), 2);
}

// ---- positional codes ---------------------------------------------------------------

class TreePositionalCodesDbTest : public TreeCascadeIntegrityDbTest {
 protected:
  // Registers a controller that collects the warning texts in place of showing them. warnings_ is
  // static because the nested TWarnings has no pointer to the fixture, so it outlives a test and
  // must be cleared here. TearDown() unregisters the controller again.
  void SetUp() override {
    TreeCascadeIntegrityDbTest::SetUp();
    warnings_.clear();
    RegisterController(kShowWarningController, Make<TWarnings>());
  }
  void TearDown() override {
    UnregisterController(kShowWarningController);
    TreeCascadeIntegrityDbTest::TearDown();
  }
  struct TWarnings : TBaseObject, virtual IController {
    void Perform(IParamValues* p) override { warnings_.push_back(p->Get_Value("Текст").AsString()); }
  };
  // Outside rows (ID, Код, ParentRef) numbered over the classifier layer.
  Ptr<TStaticSet> Data(const std::vector<std::pair<std::string, std::string>>& rows) {
    // IDs run from 1 in the order given and an empty parent becomes null. The values appended
    // below must follow the order of these field definitions. The two Control fields are where the
    // numbering marks defective rows.
    auto d = Make<TStaticSet>();
    d->AddFieldDef("ID", TFieldType::ftInteger);
    d->AddFieldDef("Код", TFieldType::ftString, 20);
    d->AddFieldDef("ParentRef", TFieldType::ftString, 20);
    d->AddFieldDef("__poskey__", TFieldType::ftString, 40);
    d->AddFieldDef("ControlResult", TFieldType::ftInteger);
    d->AddFieldDef("ControlMessage", TFieldType::ftString, 255);
    d->Open();
    int id = 1;
    for (const auto& [code, parent] : rows)
      d->AppendRecord({Variant(id++), Variant(code), parent.empty() ? Variant::Null() : Variant(parent), Variant::Null(),
                       Variant::Null(), Variant::Null()});
    return d;
  }
  std::string Number(const Ptr<TStaticSet>& d, const Ptr<ILayer>& layer) {
    Run(kGenPositionKeyController,
        {{"Слой", Itf(layer)}, {"Данные", Variant(Ptr<IInterface>(static_cast<IObject*>(d.get())))}});
    // The rows come in view order, so the result also shows how the numbering leaves them sorted:
    // A, B, A1, A2 go in and A, A1, A2, B come out.
    return Rows(*d, "Код", "__poskey__");
  }
  static std::string Mask(ILayer& layer) {
    auto* f = dynamic_cast<TStrFormatedField*>(layer.GetData()->FieldByName("__poskey__"));
    return f ? f->DisplayFormat() : "<no formatted field>";
  }
  static inline std::vector<std::string> warnings_;
};

TEST_F(TreePositionalCodesDbTest, CodesAndMaskFollowTheLevelsAndTheRecordCount) {
  Ptr<ILayer> cls = Opened(kCls);
  // Four records need one digit per level. The tree has two levels and the code one position more,
  // which gives three digits: A2 is the second child of the first root, hence 120.
  EXPECT_EQ(Number(Data({{"A", ""}, {"B", ""}, {"A1", "A"}, {"A2", "A"}}), cls), "A:100;A1:110;A2:120;B:200;");
  EXPECT_EQ(Mask(*cls), "a.a.a");
  std::vector<std::pair<std::string, std::string>> roots;
  // The zero padding makes the text order of the codes the same as their numeric order.
  for (int i = 1; i <= 12; ++i) roots.emplace_back("K" + std::string(i < 10 ? "0" : "") + std::to_string(i), "");
  const std::string codes = Number(Data(roots), cls);
  EXPECT_EQ(codes.substr(0, 9), "K01:0100;");
  EXPECT_NE(codes.find("K12:1200;"), std::string::npos);
  // Twelve records need two digits per position. With one level and the extra position K01 gets 01
  // and 00, and K12 gets 12 and 00.
  EXPECT_EQ(Mask(*cls), "aa.aa");
  EXPECT_TRUE(warnings_.empty());
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
}

TEST_F(TreePositionalCodesDbTest, DefectsAreMarkedAndWarnedAbout) {
  Ptr<ILayer> cls = Opened(kCls);
  // "2" names "1"; "3" names "2"; the second "2" names "3" and so closes a
  // cycle; "9" names a parent nobody has; "5" names itself.
  Ptr<TStaticSet> d = Data({{"1", ""}, {"2", "1"}, {"3", "2"}, {"2", "3"}, {"9", "8"}, {"5", "5"}});
  Number(d, cls);
  ASSERT_EQ(warnings_.size(), 2u);
  // The walk goes 1, 2, 3 and there meets 2 again, so the warning names 3, the record whose child
  // closes the cycle.
  EXPECT_EQ(warnings_[0], "Рекурсия в настройке уровней классификатора! Код 3");
  EXPECT_EQ(warnings_[1], "Ошибка в настройке уровней классификатора! Код изолирован от корневой(-ых) записей: 9");
  ASSERT_TRUE(d->Locate("Код", Variant("9")));
  EXPECT_EQ(d->FieldByName("ControlResult")->AsInteger(), 3);
  EXPECT_EQ(d->FieldByName("ControlMessage")->AsString(), "Ошибка в настройке уровней классификатора");
  // The walk starts at the roots and 9 hangs on a missing parent, so it is not reached and keeps a
  // null code besides the mark.
  EXPECT_TRUE(d->FieldByName("__poskey__")->IsNull());
  // The outside rows get their self-reference back, without a question; it
  // was numbered as a root.
  ASSERT_TRUE(d->Locate("Код", Variant("5")));
  EXPECT_EQ(d->FieldByName("ParentRef")->AsString(), "5");
  EXPECT_FALSE(d->FieldByName("__poskey__")->IsNull());
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
}

// Rows without a reference field: the layer's handlers are asked for the
// parents ("ГенерацияСсылкиНаПредка") on a copy, whose codes come back by ID.
struct TParentsByPrefix : TBaseObject, virtual IController {
  void Perform(IParamValues* p) override {
    ++calls;
    auto* rows = dynamic_cast<TStaticSet*>(p->Get_Value("Данные").AsInterface().get());
    ASSERT_TRUE(rows);
    // The name of the reference field is taken from the bag, because the rows are a copy and the
    // original ones have no such field.
    const std::string ref = p->Get_Value("ПолеСсылка").AsString();
    EXPECT_EQ(p->Get_Value("ПолеКод").AsString(), "__poskey__");
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const std::string code = rows->FieldByName("Код")->AsString();
      // A one-character code stays a root; a longer one gets itself less its last character as
      // parent, "AB" giving "A". Lengths are counted in bytes, so this suits ASCII codes and would
      // split a Cyrillic letter.
      if (code.size() < 2) continue;
      rows->Edit();
      rows->FieldByName(ref)->SetAsString(code.substr(0, code.size() - 1));
      rows->Post();
    }
  }
  int calls = 0;
};

TEST_F(TreePositionalCodesDbTest, ParentsComeFromTheLayersHandlersWhenTheRowsHaveNone) {
  Ptr<ILayer> cls = Opened(kCls);
  auto handler = Make<TParentsByPrefix>();
  cls->ConnectController(kGenParentRefEvent, handler);
  auto d = Make<TStaticSet>();
  d->AddFieldDef("ID", TFieldType::ftInteger);
  d->AddFieldDef("Код", TFieldType::ftString, 20);
  d->AddFieldDef("__poskey__", TFieldType::ftString, 40);
  d->Open();
  int id = 1;
  for (const char* code : {"A", "AB", "AC", "B"}) d->AppendRecord({Variant(id++), Variant(code), Variant::Null()});
  Run(kGenPositionKeyController,
      {{"Слой", Itf(cls)}, {"Данные", Variant(Ptr<IInterface>(static_cast<IObject*>(d.get())))}});
  cls->DisconnectController(kGenParentRefEvent, handler);
  EXPECT_EQ(handler->calls, 1);
  // Same tree shape as in the first numbering test and so the same kind of codes, now with parents
  // supplied by the handler.
  EXPECT_EQ(Rows(*d, "Код", "__poskey__"), "A:100;AB:110;AC:120;B:200;");
  EXPECT_FALSE(d->FindField("ParentRef")) << "the rows keep their fields";
}

TEST_F(TreePositionalCodesDbTest, ASelfReferenceInTheLayersOwnDataIsAskedAbout) {
  Ptr<ILayer> cls = Opened(kCls);
  TStaticSet& data = *cls->GetData();
  ASSERT_TRUE(data.Locate("Код", Variant("0309")));
  data.Edit();
  data.FieldByName("ParentRef")->SetAsString("0309");
  data.Post();
  // With no scripted answer the question counts as refused, and the numbering stops with an
  // exception in place of a partly numbered tree.
  EXPECT_EQ(ErrorOfTree([&] { Run(kGenPositionKeyController, {{"Слой", Itf(cls)}}); }),
            "Запись с кодом 0309 ссылается сама на себя [ID: 8760206]");
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text,
            "При генерации позиционного кода обнаружена ошибка.\n\rЗапись с кодом 0309 ссылается сама на себя [ID: "
            "8760206]\n\rУдалить ссылку?");
  // Yes clears the reference and saves it at once; the tree is numbered.
  ScriptedDialogs()->PushAnswer(mrYes);
  Run(kGenPositionKeyController, {{"Слой", Itf(cls)}});
  // With its reference cleared 0309 is the third root, 3000. Six records take one digit per
  // position, and three levels plus the extra position make four: 010401 under 0104 under 01 is
  // 1210.
  EXPECT_EQ(Rows(data, "Код", "__poskey__"), "01:1000;0102:1100;0104:1200;010401:1210;03:2000;0309:3000;");
  EXPECT_EQ(Mask(*cls), "a.a.a.a");
  // There is no Commit() in this test, so finding the cleared reference after a restart proves
  // that the Yes branch saved it.
  Restart();
  EXPECT_NE(Rows(*Opened(kCls)->GetData()).find("0309:;"), std::string::npos);
}

// ---- referential integrity ----------------------------------------------------------

class TreeIntegrityDbTest : public TreeCascadeIntegrityDbTest {
 protected:
  // Runs the check over the request lines with the run options.
  std::string Check(std::initializer_list<std::pair<std::string, Variant>> options, bool withOptions = true) {
    // The layer is opened anew for each run, so changes made by Exec() are seen. It is kept in
    // lines_ for tests that look at the data set afterwards. withOptions = false leaves the
    // options bag out altogether, which differs from passing an empty one.
    lines_ = Opened(kLines);
    Ptr<IParamValues> bag = NewParams({{"Слой", Itf(lines_)}});
    if (withOptions) bag->Set_Value("ПараметрыВыполнения", Variant(NewParams(options)));
    CreateController(kCheckConstrainController)->Perform(bag.get());
    // Tells a missing log from an empty one: a run that finds nothing is expected not to write
    // "Лог" at all.
    return bag->CheckValue("Лог") ? bag->Get_Value("Лог").AsString() : "<no log>";
  }
  // Reads the column behind the unit field from the database and not from the layer, so it shows
  // what was committed. "<gone>" means that the row does not exist, while a null means that it
  // exists without a unit.
  Variant Stored(int id) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "select IntField06 from LayerData where ID = " + std::to_string(id));
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->IsEmpty() ? Variant(std::string("<gone>")) : rows->Fields(0)->Value();
  }
  Ptr<ILayer> lines_;
};

constexpr const char* kMissing = "[ID:11103]В справочнике \"НСИ.ЕдиницыИзмерения\" отсутствует значение \"[Код = 999]\"";
// The line without a unit, in no state the options name.
constexpr const char* kEmptySkipped =
    "[ID:11104]В справочнике \"НСИ.ЕдиницыИзмерения\" отсутствует значение \"[Код = ]\". Запись пропущена т.к. имеет "
    "состояние не вошедшее в контроль.\r";
// The same message as worded by action 2, which puts a line break after the first sentence where
// action 1 has none.
constexpr const char* kEmptySkipped2 =
    "[ID:11104]В справочнике \"НСИ.ЕдиницыИзмерения\" отсутствует значение \"[Код = ]\".\r Запись пропущена т.к. имеет "
    "состояние не вошедшее в контроль.\r";

TEST_F(TreeIntegrityDbTest, ReferencesThatAllResolveGiveNoLog) {
  EXPECT_EQ(Check({}, false), "<no log>");
  EXPECT_EQ(Check({{"Действие", Variant(3)}}), "<no log>");
  // Action 3 deletes lines with broken references, so an intact value here shows that a resolvable
  // line was left alone.
  EXPECT_EQ(Stored(11101).AsInt(), 383);
}

TEST_F(TreeIntegrityDbTest, ReportAndClear) {
  Exec("update LayerData set IntField06 = 999 where ID = 11103");
  // An empty reference is reported only when the field is required.
  EXPECT_EQ(Check({}), "[ID:11103]Нарушение ссылочной целостности: не найдена запись в слое \"НСИ.ЕдиницыИзмерения\": "
                       "[Код = 999]\r");
  Exec("update LayerFields set Required = 1 where ID = 8760002");
  Restart();
  EXPECT_EQ(Check({{"Действие", Variant(0)}}),
            "[ID:11103]Нарушение ссылочной целостности: не найдена запись в слое \"НСИ.ЕдиницыИзмерения\": [Код = 999]\r"
            "[ID:11104]Нарушение ссылочной целостности: не найдена запись в слое \"НСИ.ЕдиницыИзмерения\": [Код = ]\r");
  // Clearing is refused for a required field.
  EXPECT_EQ(Check({{"Действие", Variant(1)}}),
            "[ID:11103]Поле \"КодЕдиницыУчета\" является обязательным, обнуление ссылки невозможно.\r"
            "[ID:11104]Поле \"КодЕдиницыУчета\" является обязательным, обнуление ссылки невозможно.\r");
  // The refusal concerns the stored value too: 999 is still in the database and serves the runs
  // below.
  EXPECT_EQ(Stored(11103).AsInt(), 999);
  Exec("update LayerFields set Required = 0 where ID = 8760002");
  Restart();
  // With the state filter a record in a state not listed is left.
  Exec("update LayerData set DocStateRef = 1 where ID = 11103");
  EXPECT_EQ(Check({{"Действие", Variant(1)}, {"Состояние", Variant(1)}, {"2", Variant(1)}}),
            std::string(kMissing) + ". Запись пропущена т.к. имеет состояние не вошедшее в контроль.\r" + kEmptySkipped);
  EXPECT_EQ(Check({{"Действие", Variant(1)}, {"Состояние", Variant(1)}, {"1", Variant(1)}}),
            std::string(kMissing) + ". Значение поля \"КодЕдиницыУчета\" очищено.\r" + kEmptySkipped);
  EXPECT_TRUE(Stored(11103).IsNull()) << "the layer is committed";
}

TEST_F(TreeIntegrityDbTest, DefaultByNaturalKeyAndTheStateTestOfActionTwo) {
  Exec("update LayerData set IntField06 = 999, DocStateRef = 1 where ID = 11103");
  // Action 2 tests the state even without "Состояние" (the message's line
  // break is a real one).
  EXPECT_EQ(Check({{"Действие", Variant(2)}, {"ЕдиницаПоКоду", Variant("796")}}),
            std::string(kMissing) + ".\r Запись пропущена т.к. имеет состояние не вошедшее в контроль.\r" + kEmptySkipped2);
  // No unit has the code "000", so there is no default to put in and 999 stays, ready for the next
  // run with "796".
  EXPECT_EQ(Check({{"Действие", Variant(2)}, {"1", Variant(1)}, {"ЕдиницаПоКоду", Variant("000")}}),
            std::string(kMissing) + ".\rЗначение поля \"КодЕдиницыУчета\" не изменено т.к. отсутствует значение по "
                                    "умолчанию\r" + kEmptySkipped2);
  EXPECT_EQ(Check({{"Действие", Variant(2)}, {"1", Variant(1)}, {"ЕдиницаПоКоду", Variant("796")}}),
            std::string(kMissing) + ".\rЗначение поля \"КодЕдиницыУчета\" изменено на \"796\"\r" + kEmptySkipped2);
  EXPECT_EQ(Stored(11103).AsInt(), 796);
}

TEST_F(TreeIntegrityDbTest, ATwoKeyLinkReportsTwiceAndDeletesOnce) {
  // The unit's abbreviation is part of the link's key too.
  Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
       "LinkedField, LinkedName, FieldPosition, Hidden) values (8760003, 1110, 'СокращениеЕдиницы', 'Сокращение', "
       "'StrField02', 3, 2, 20, 8760001, 'Сокращение', 45, 1)");
  Exec("update LayerData set StrField02 = 'руб' where ID in (11101, 11103)");
  Exec("update LayerData set StrField02 = 'шт' where ID = 11102");
  Exec("update LayerData set IntField06 = 999 where ID = 11103");
  Restart();
  const std::string values = "[Код = 999][Сокращение = руб]";
  const std::string report =
      "[ID:11103]Нарушение ссылочной целостности: не найдена запись в слое \"НСИ.ЕдиницыИзмерения\": " + values + "\r";
  // The check goes through the fields of the link, and both of them report the same missing pair,
  // hence the identical text twice.
  EXPECT_EQ(Check({}), report + report);
  // The first key field deletes the line. The second must not act again, because the cursor then
  // stands on another record; a single message and the surviving 11104 show this.
  EXPECT_EQ(Check({{"Действие", Variant(3)}}),
            "[ID:11103]В справочнике \"НСИ.ЕдиницыИзмерения\" отсутствует значение \"" + values + "\". Запись удалена.\r");
  EXPECT_EQ(Stored(11103).AsString(), "<gone>");
  EXPECT_EQ(Stored(11104).IsNull(), true) << "the next record is checked, not skipped";
  EXPECT_EQ(lines_->GetData()->UpdateRecordTypes(), rtModified | rtInserted | rtUnmodified);
}

}  // namespace
}  // namespace vt
