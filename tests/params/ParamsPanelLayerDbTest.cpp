// The layer parameter of the parameter panel over the demo database: the
// layer chosen in the layer handbook, the value from the history, the
// parameters built from the chosen layer's fields and its data versions;
// typed and chosen classifier codes; the results of flag and pick-list
// rows and the removal of operator and enumeration rows, all through the
// registered controller names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ParamBaseDefImpl.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/LayerViews.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ParamsPanel.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Dialogs.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/itf/EventedObject.h"
#include "platform/dataset/StaticSet.h"
#include "lib/foundation/LayerItf.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"
#include "support/LayersLibrary.h"

namespace vt {
namespace {

using layertest::DropManager;

// Set while globals are initialized, ahead of the first EnsureApplication, so the forms of these
// tests need no display. A platform already chosen in the environment wins because of the 0.
const bool kOffscreenParamsPanelLayerDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

const std::string PL = "Платформа.ПанельПараметров.";
// The same number stands as text in the history entries "Слой панели=8691000" below, so both have
// to change together.
constexpr int kDemoLayer = 8691000;  // "Демо.СлойПанели"

// Keeps its records in memory and ignores attempts to rename or renumber it. The list is handed
// out live, so Panel can fill it after construction.
class TAssemblyParamsPanelLayerDbTest : public TBaseObject, public virtual IParamsAssemblyDef {
 public:
  int Get_ID() override { return 0; }
  void Set_ID(int) override {}
  std::string Get_Name() override { return "Тест"; }
  void Set_Name(const std::string&) override {}
  Ptr<IList> Get_Params() override { return records; }
  Ptr<IList> records = Ptr<IList>(Make<TArrayList>());
};

// Filled by position in braces, as in {"Кл", 6, 0, "", "00.00.000"}, so the order of the fields is
// part of its use. A mask needs the list before it, even when that is empty.
struct TRecLayer {
  std::string name;
  int type;
  int position = -1;
  std::string list;
  std::string mask;
};

// Turns a std::exception into its text so that a test can compare it; "" means that the call went
// through.
std::string ErrorOfParamsPanelLayerDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The caller keeps the bag, so entries the controller writes, such as "Результат", can be read
// from it after the call.
void PerformLayer(const std::string& name, const Ptr<IParamValues>& bag) { CreateController(name)->Perform(bag.get()); }

// Reads the flag in the parameter's object cache that passes from the layer choice to the
// builders: a confirmed choice leaves it true, a cancelled one false, and with false the builders
// do nothing.
Variant Cached(const Ptr<IParamBase>& p) { return FindValueInObjects(Variant(p), "Кэш[ДобавлятьПараметрыПоСлою]"); }

class ParamsPanelLayerDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    EnsureApplication();
    saved_ = LayersManagerHooks();
    // One query manager serves the project, the host queries and the reference books, so they all
    // read the same database.
    Ptr<TQueryManager> qm = NewManager();
    project_ = layertest::NewFullAccessProject(qm);
    // The layer handbook reads the project's database.
    project_->SetService(kHostQueryManagerService, Ptr<IInterface>(NewHostQueryManager(*qm)));
    // The workplace's reference books (the classifier choice).
    project_->SetService(kHandBookCollectionService, Ptr<IInterface>(NewHandBookCollection(qm)));
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    OfferModalForms(*project_);
    layertest::LoadLayersLibrary();
    // The current project is global state, so the old one is remembered before it is replaced and
    // put back in TearDown.
    savedProject_ = GetProjectItf();
    SetProjectItf(project_);
    // Scripted answers and picks are shared queues. Anything left from an earlier test would be
    // taken by this test's first dialog.
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    // A failed assertion in SetUp skips the test body, so the tests can use view_ without checking
    // it.
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.ПанельПараметров", view_));
    // Kept first, which makes it the last to be finalized, after the panels the test makes later.
    Keep(Query<IObject>(view_));
  }
  void TearDown() override {
    // Taken off first, so that a handler a test installed cannot act on the forms of another test.
    SetHostFormsBeforeShow(nullptr);
    // Goes backwards, so objects made later, which may lean on earlier ones such as the view, are
    // finalized before them.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) (*it)->Finalize();
    made_.clear();
    view_ = nullptr;
    // The references to manager and project are let go before DropManager, and the hooks are
    // restored only after it.
    manager_ = nullptr;
    SetProjectItf(savedProject_);
    project_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
  }
  template <class T>
  Ptr<T> Keep(Ptr<T> obj) {
    // An object that does not offer IObject is returned all the same, just not recorded for
    // finalizing.
    if (auto o = Query<IObject>(obj)) made_.push_back(o);
    return obj;
  }
  // Name and caption are the same text here, so a caption that differs from the name, as with
  // "$Layer.Имя" below, must have come from elsewhere.
  Ptr<IParamsConstraint> Panel(const std::vector<TRecLayer>& recs) {
    auto a = Make<TAssemblyParamsPanelLayerDbTest>();
    for (const TRecLayer& r : recs) {
      auto d = Make<TParamBaseDefImpl>();
      d->Set_Name(r.name);
      d->Set_Caption(r.name);
      d->Set_ValueType(r.type);
      d->Set_Position(r.position);
      d->Set_ListValues(r.list);
      d->Set_Mask(r.mask);
      d->Set_Enabled(true);
      a->records->Add(Variant(Ptr<IParamBaseDef>(d)));
    }
    return Keep(
        Ptr<IParamsConstraint>(static_cast<IParamsConstraint*>(NewParamsConstraint(Ptr<IParamsAssemblyDef>(a)).get())));
  }
  // Null when there is no such parameter; several tests use that to show that none was made.
  static Ptr<IParamBase> Param(IParamsConstraint* panel, const std::string& name) {
    Ptr<IParamBase> p;
    panel->FindParam(name, p);
    return p;
  }
  static std::vector<std::string> Names(IParamsConstraint* panel) {
    std::vector<std::string> r;
    Ptr<IList> l = panel->Get_Params();
    // Each entry is "name@position", so one comparison checks presence, order and position
    // together.
    for (int i = 0; i < l->Count(); ++i)
      if (auto p = l->Get(i).AsItf<IParamBase>()) r.push_back(p->Get_Name() + "@" + std::to_string(p->Get_Position()));
    return r;
  }
  // Connects the controllers in the order listed. It has to come before Build, since the rows are
  // made by the controllers that listen to the view's events.
  void On(const std::string& event, std::initializer_list<const char*> controllers) {
    for (const char* c : controllers)
      Query<IConnectionPoints>(view_)->ConnectController(event, CreateController(PL + c));
  }
  // Takes the panel as the model and the fixture's one view, which means that rows asked for with
  // Row belong to that view.
  void Build(const Ptr<IParamsConstraint>& panel) {
    PerformLayer(PL + "ПредставлениеПостроитьПараметрыПоМодели",
            NewParams({{"Модель", Variant(panel)}, {"Представление", Variant(view_)}}));
  }
  // Looked up afresh each time, so it also tells whether a row is gone: a removed one gives null.
  Ptr<IParamsPropertyItf> Row(const std::string& key) { return Query<IParamsPropertyListItf>(view_)->FindParam(key); }
  // Chooses a layer in the handbook (answer: mrOk or mrCancel).
  void ChooseLayer(const Ptr<IParamBase>& p, long long id, int answer = mrOk) {
    // A pick is queued only when the dialog is going to be confirmed. One queued for a cancelled
    // dialog would stay behind and be taken by the next choice.
    if (answer == mrOk) DialogPicks::Push(id);
    // The answer has to be waiting before the controller runs, because the modal dialog opens and
    // closes inside that call.
    ScriptedDialogs()->PushAnswer(answer);
    PerformLayer(PL + "Параметр.Слой.ОбработчикХэндбук", NewParams({{"Модель", Variant(p)}}));
  }
  // Builds for the layer named by the parameter's Tag, and only while the cached flag allows it,
  // so a ChooseLayer normally goes before it.
  void BuildByLayer(const Ptr<IParamBase>& p) {
    PerformLayer(PL + "Параметр.Слой.МодельПостроитьПараметрыПоСлою", NewParams({{"ПараметрСлой", Variant(p)}}));
  }
  void Versions(const Ptr<IParamBase>& p) {
    PerformLayer(PL + "Параметр.МодельСкрытьПоказатьПараметрВерсия", NewParams({{"ПараметрСлой", Variant(p)}}));
  }
  // The template records as text (name, position, mask, mappings).
  static std::string Templates() {
    // Made anew at each call, so two texts taken before and after a build differ if the build
    // changed the shared records the panels come from.
    Ptr<IParamsConstraint> t = CreateParamsConstraint(kParamTemplatesAssembly);
    std::string r;
    Ptr<IList> l = t ? t->Get_ParamsDef() : nullptr;
    for (int i = 0; l && i < l->Count(); ++i) {
      auto d = l->Get(i).AsItf<IParamBaseDef>();
      r += d->Get_Name() + "|" + std::to_string(d->Get_Position()) + "|" + d->Get_Mask() + "|" +
           std::to_string(d->Get_ValueType()) + "|" + std::to_string(d->Get_Level()) + "|" + d->Get_Caption();
      Ptr<IList> cs = d->GetConnections();
      // The mappings of the connections go into the text too, so a builder that writes a
      // parameter's name into a shared mapping is noticed. Lists that are null are skipped.
      for (int j = 0; cs && j < cs->Count(); ++j)
        if (auto c = cs->Get(j).AsItf<IControllerConnectionDef>()) {
          Ptr<IList> ms = c->Get_ParamsMapping();
          for (int k = 0; ms && k < ms->Count(); ++k)
            if (auto m = ms->Get(k).AsItf<ICallerParamMappingDef>())
              r += "[" + m->Get_ParamName() + "=" + m->Get_SourceString() + "]";
        }
      r += "\n";
    }
    // This panel is not passed to Keep, so it is finalized here.
    if (t) t->Finalize();
    return r;
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_, savedProject_;
  Ptr<TLayersManager> manager_;
  Ptr<IView> view_;
  std::vector<Ptr<IObject>> made_;
};

// Choosing a layer sets the value to its name and Tag to its identifier,
// drops the children built for the previous layer and asks for the
// build; cancelling keeps both and tells the builders to do nothing.
TEST_F(ParamsPanelLayerDb, LayerChoiceCancelAndHistoryValue) {
  Ptr<IParamsConstraint> panel = Panel({{"$Layer", 15, 10}});
  Ptr<IParamBase> layer = Param(panel.get(), "$Layer");
  layer->Set_Position(10);
  ChooseLayer(layer, kDemoLayer);
  EXPECT_EQ(layer->Get_Value().AsString(), "Слой панели");
  EXPECT_EQ(layer->Get_Tag(), kDemoLayer);
  EXPECT_TRUE(Cached(layer).AsBool());
  BuildByLayer(layer);
  // The demo layer gives three children, for "Код", "Имя" and "Дата"; its hidden field gives none.
  EXPECT_EQ(layer->Get_ChildParams()->Keys().size(), 3u);
  // Another layer: the previous children go.
  ChooseLayer(layer, 1100);
  EXPECT_EQ(layer->Get_Value().AsString(), "Бюджетные заявки");
  EXPECT_EQ(layer->Get_Tag(), 1100);
  // The children are already gone before any new build, from the layer parameter's own map and, as
  // the next line shows, from the panel.
  EXPECT_TRUE(layer->Get_ChildParams()->Keys().empty());
  EXPECT_EQ(Names(panel.get()), (std::vector<std::string>{"$Layer@10"}));
  // Cancelled: value and Tag stay, nothing more is built.
  ChooseLayer(layer, 0, mrCancel);
  EXPECT_EQ(layer->Get_Value().AsString(), "Бюджетные заявки");
  EXPECT_EQ(layer->Get_Tag(), 1100);
  EXPECT_FALSE(Cached(layer).AsBool());
  // The Tag is set by hand to a layer that has fields and versions, so the lowered flag is the
  // only thing left to hold back the two builders.
  layer->Set_Tag(kDemoLayer);
  BuildByLayer(layer);
  Versions(layer);
  EXPECT_EQ(Names(panel.get()), (std::vector<std::string>{"$Layer@10"}));
  // An unknown identifier is one line naming it.
  DialogPicks::Push(8691999);
  // The dialog is confirmed, but the pick queued before it is an identifier no layer has. The
  // message must contain that number.
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_NE(ErrorOfParamsPanelLayerDbTest([&] {
              PerformLayer(PL + "Параметр.Слой.ОбработчикХэндбук", NewParams({{"Модель", Variant(layer)}}));
            }).find("ID=8691999"),
            std::string::npos);
  // Empties whatever the failed choice may have left in the queues.
  DialogPicks::Clear();
  ScriptedDialogs()->Reset();

  // The value from the history: "Очистить" clears value and Tag, a name of
  // the history gives its identifier, any other name keeps the Tag.
  layer->Get_History()->Add(Variant(std::string("Очистить=")));
  // A history entry is "name=identifier". In "Очистить=" nothing follows the sign, and choosing it
  // gives the empty value and the Tag -1.
  layer->Get_History()->Add(Variant(std::string("Слой панели=8691000")));
  auto set = [&](const std::string& text) {
    PerformLayer(PL + "Параметр.Слой.МодельОбработчикУстановитьЗначение",
            NewParams({{"Модель", Variant(layer)}, {"Текст", Variant(text)}}));
  };
  set("Очистить");
  EXPECT_EQ(layer->Get_Value().AsString(), "");
  EXPECT_EQ(layer->Get_Tag(), -1);
  // The cancelled choice above had lowered the flag; clearing the value raises it again, so the
  // builders act on the change.
  EXPECT_TRUE(Cached(layer).AsBool());
  set("слой ПАНЕЛИ");
  // "слой ПАНЕЛИ" finds "Слой панели=8691000": letter case does not count, and the number behind
  // the sign becomes the Tag.
  EXPECT_EQ(layer->Get_Tag(), kDemoLayer);
  set("Другой");
  EXPECT_EQ(layer->Get_Value().AsString(), "Другой");
  // After a free name the text and the Tag no longer speak of the same layer, so code that needs
  // the layer cannot go by the value.
  EXPECT_EQ(layer->Get_Tag(), kDemoLayer);
}

// The three callers of the layer handbook get the same answer from the
// one routine: the layer's identifier and name.
TEST_F(ParamsPanelLayerDb, OneLayerChoiceRoutine) {
  int id = 0;
  std::string name;
  DialogPicks::Push(kDemoLayer);
  ScriptedDialogs()->PushAnswer(mrOk);
  // The answer comes back through id and name, and the returned bool tells confirmed from
  // cancelled.
  ASSERT_TRUE(ChooseLayerInHandbook(project_.get(), false, id, name));
  EXPECT_EQ(id, kDemoLayer);
  EXPECT_EQ(name, "Слой панели");
  ScriptedDialogs()->PushAnswer(mrCancel);
  EXPECT_FALSE(ChooseLayerInHandbook(project_.get(), false, id, name));
  // Without a project there is no modal form to ask with, and that is reported as an error and not
  // as a cancelled choice.
  EXPECT_EQ(ErrorOfParamsPanelLayerDbTest([&] { ChooseLayerInHandbook(nullptr, false, id, name); }),
            "Не удается получить интерфейс модальной формы IModalFormX");
}

// Integer "Код", hidden integer "Служебный", string "Имя" and date "Дата"
// under a layer parameter at 10: "$Layer.Код" at 11, "$Layer.Имя" at 13
// (12 and 14 left for the operator rows), "$Layer.Дата" at 15; the hidden
// field gets none; the shared templates read back unchanged. The older
// builder takes the integer fields alone.
TEST_F(ParamsPanelLayerDb, ParametersOfTheChosenLayersFields) {
  // Taken before anything is built and compared after each of the two builders.
  const std::string before = Templates();
  // Guards the comparisons below: with no templates both texts would be empty and equal, and would
  // prove nothing.
  ASSERT_FALSE(before.empty());
  Ptr<IParamsConstraint> panel = Panel({{"$Layer", 15, 10}});
  Ptr<IParamBase> layer = Param(panel.get(), "$Layer");
  layer->Set_Position(10);
  ChooseLayer(layer, kDemoLayer);
  BuildByLayer(layer);
  // Each visible field takes two positions, starting behind the layer: 10 + 1 = 11, then 13, then
  // 15. The hidden "Служебный" uses up none, otherwise "Имя" would move to 15.
  EXPECT_EQ(Names(panel.get()),
            (std::vector<std::string>{"$Layer@10", "$Layer.Код@11", "$Layer.Имя@13", "$Layer.Дата@15"}));
  // The caption is the field's caption "Наименование" and not its name "Имя".
  EXPECT_EQ(Param(panel.get(), "$Layer.Имя")->Get_Caption(), "Наименование");
  EXPECT_EQ(Param(panel.get(), "$Layer.Код")->Get_Level(), layer->Get_Level() + 1);
  EXPECT_EQ(Param(panel.get(), "$Layer.Код")->Get_ValueType(), 1);
  EXPECT_EQ(Param(panel.get(), "$Layer.Имя")->Get_ValueType(), 3);
  // Children are filed under the full parameter name, with "$Layer." in front.
  EXPECT_TRUE(layer->Get_ChildParams()->ContainsKey("$Layer.Дата"));
  EXPECT_EQ(Templates(), before);

  // The older builder: integer fields only, announced to the view.
  int announced = 0;
  // Counts through a reference, so the test can read its own local variable after the build.
  class TCount : public TBaseObject, public virtual IController {
   public:
    explicit TCount(int& n) : n_(n) {}
    void Perform(IParamValues*) override { ++n_; }
    int& n_;
  };
  Query<IConnectionPoints>(view_)->ConnectController("ДобавлениеПараметраЦелое",
                                                     Ptr<IController>(Make<TCount>(announced)));
  // This builder is given the layer's row as its "Представление", so the row has to be built
  // first, and for that its event needs a controller.
  On("ДобавлениеПараметраСлой", {"ДобавитьПараметрСлой"});
  Ptr<IParamsConstraint> older = Panel({{"$Layer", 15, 0}});
  Build(older);
  Ptr<IParamBase> p = Param(older.get(), "$Layer");
  // The Tag is set directly and no layer is chosen in a dialog, so the older builder works without
  // the flag the newer ones look at.
  p->Set_Tag(kDemoLayer);
  PerformLayer(PL + "Параметр.МодельДобавитьПараметрыСлоя",
          NewParams({{"Модель", Variant(p)}, {"Представление", Variant(Row("$Layer"))}}));
  EXPECT_NE(Param(older.get(), "$Layer.Код"), nullptr);
  // The string field "Имя" gets a parameter from the newer builder and none from this one.
  EXPECT_EQ(Param(older.get(), "$Layer.Имя"), nullptr);
  // Only a lower bound: the test asks that the view is told, not how many times.
  EXPECT_GE(announced, 1);
  EXPECT_EQ(Templates(), before);
}

// A field that fails names itself (the parameters made before it stay);
// without a layers manager the builders and the classifier choice say so.
TEST_F(ParamsPanelLayerDb, FailingFieldAndNoLayersManager) {
  Ptr<IParamsConstraint> panel = Panel({{"$Layer", 15, 10}});
  Ptr<IParamBase> layer = Param(panel.get(), "$Layer");
  ChooseLayer(layer, kDemoLayer);
  // The panel refuses the name field's parameter.
  class TRefuse : public TBaseObject, public virtual IController {
   public:
    void Perform(IParamValues* p) override {
      // The panel's adding event passes the new parameter in the bag. Refusing only "$Layer.Имя"
      // lets "$Layer.Код", which comes before it, go through.
      auto made = p->Get_Value("МодельПараметра").AsItf<IParamBase>();
      if (made && made->Get_Name() == "$Layer.Имя") throw Exception("панель не принимает");
    }
  };
  Query<IConnectionPoints>(panel)->ConnectController("ДобавлениеПараметраВМодель", Ptr<IController>(Make<TRefuse>()));
  // The message is put together from the builder's own text with the field's name and the text
  // thrown by the handler.
  EXPECT_EQ(ErrorOfParamsPanelLayerDbTest([&] { BuildByLayer(layer); }),
            "Параметры ограничений, добавление поля Имя панель не принимает");
  // Nothing is rolled back after a failure, so callers can be left with part of the parameters.
  EXPECT_TRUE(layer->Get_ChildParams()->ContainsKey("$Layer.Код"));
  // A field whose link names no field of the layer.
  EXPECT_EQ(ErrorOfParamsPanelLayerDbTest([&] {
              PerformLayer(PL + "Параметр.Классификатор.МодельОбработчикХэндбук",
                           NewParams({{"Модель", Variant(layer)},
                                      {"ИмяСлоя", Variant(std::string("Демо.СлойПанели"))},
                                      {"ИмяПоля", Variant(std::string("БезСвязи"))}}));
            }),
            "Нарушение ссылочной целосности.");
  // The controllers are taken while the manager stands.
  Ptr<IController> build = CreateController(PL + "Параметр.Слой.МодельПостроитьПараметрыПоСлою");
  Ptr<IController> versions = CreateController(PL + "Параметр.МодельСкрытьПоказатьПараметрВерсия");
  Ptr<IController> cls = CreateController(PL + "Параметр.Классификатор.МодельОбработчикХэндбук");
  // The fixture's reference has to go before DropManager. TearDown does both steps again later, so
  // they must bear being repeated.
  manager_ = nullptr;
  DropManager();
  // Only this part is searched for, so the text around it may differ among the three controllers.
  const std::string none = "не могу получить менеждер слоев";
  EXPECT_NE(ErrorOfParamsPanelLayerDbTest([&] {
              build->Perform(NewParams({{"ПараметрСлой", Variant(layer)}}).get());
            }).find(none),
            std::string::npos);
  EXPECT_NE(ErrorOfParamsPanelLayerDbTest([&] {
              versions->Perform(NewParams({{"ПараметрСлой", Variant(layer)}}).get());
            }).find(none),
            std::string::npos);
  EXPECT_NE(ErrorOfParamsPanelLayerDbTest([&] {
              cls->Perform(NewParams({{"Модель", Variant(layer)},
                                      {"ИмяСлоя", Variant(std::string("Демо.СлойПанели"))},
                                      {"ИмяПоля", Variant(std::string("Код"))}})
                               .get());
            }).find(none),
            std::string::npos);
}

// The history gets a layer once; a new one goes right behind "Очистить=".
// Versions 1 (current) and 2 give three quoted items and the value
// "Текущая версия"; a layer without versions disables both parameters.
TEST_F(ParamsPanelLayerDb, HistoryAndVersions) {
  On("ДобавлениеПараметраСлой", {"ДобавитьПараметрСлой"});
  // The version parameter starts with the list "a=1", which makes it visible that Versions
  // replaces the list.
  Ptr<IParamsConstraint> panel = Panel({{"$Layer", 15, 0},
                                        {"$Version.ВерсияДанных", 13, 1, "\"a=1\""},
                                        {"$Version.ВыбратьБезОграничений", 7, 2}});
  Build(panel);
  Ptr<IParamBase> layer = Param(panel.get(), "$Layer");
  // Takes the parameter and its row together, because the history is kept in the model and shown
  // in the row's pick list; both are checked below.
  auto history = [&] {
    PerformLayer(PL + "ДобавитьВИсториюСлоевЗначенияПараметра",
            NewParams({{"Модель", Variant(layer)}, {"Представление", Variant(Row("$Layer"))}}));
  };
  ChooseLayer(layer, 1100);
  history();
  ChooseLayer(layer, kDemoLayer);
  history();
  history();
  // After the first call the list is "Очистить=", 1100. The second puts the demo layer at index 1
  // and moves 1100 to index 2. The third finds it present and adds nothing.
  EXPECT_EQ(Row("$Layer")->Get_PickList(),
            (std::vector<std::string>{"Очистить=", "Слой панели=8691000", "Бюджетные заявки=1100"}));
  ASSERT_EQ(layer->Get_History()->Count(), 3);
  EXPECT_EQ(layer->Get_History()->Get(2).AsString(), "Бюджетные заявки=1100");

  Versions(layer);
  Ptr<IParamBase> version = Param(panel.get(), "$Version.ВерсияДанных");
  Ptr<IParamBase> all = Param(panel.get(), "$Version.ВыбратьБезОграничений");
  // Each item is "caption=version" in quotes, since the captions contain blanks. Version 1 appears
  // twice, once as the current version and once under its own name.
  EXPECT_EQ(version->Get_ListValues(),
            "\"Текущая версия=1\",\"Основная - 1=1\",\"Черновик - 2=2\"");
  // The value is the caption and not the version number, so the number has to be looked up in the
  // list.
  EXPECT_EQ(version->Get_Value().AsString(), "Текущая версия");
  EXPECT_TRUE(version->Get_Enabled());
  EXPECT_TRUE(all->Get_Enabled());
  // A layer without versions.
  ChooseLayer(layer, 1100);
  Versions(layer);
  EXPECT_FALSE(version->Get_Enabled());
  EXPECT_FALSE(all->Get_Enabled());
  // Cancelled: nothing changes.
  ChooseLayer(layer, kDemoLayer);
  // The Tag again names the layer that has versions, but the cancel lowered the flag. Versions
  // therefore leaves the parameter disabled, as the layer without versions had left it.
  ChooseLayer(layer, 0, mrCancel);
  Versions(layer);
  EXPECT_FALSE(version->Get_Enabled());
}

// Typed codes are stored without their mask (a blank as 0); codes are
// shown through the mask (string classifiers as strings); the check state
// gives the operator.
TEST_F(ParamsPanelLayerDb, ClassifierCodesAndOperators) {
  // The first two parameters differ in type, which decides whether a code is kept as a number or
  // as a string. The third has no mask.
  Ptr<IParamsConstraint> panel =
      Panel({{"Кл", 6, 0, "", "00.00.000"}, {"Стр", 22, 1, "", "AA.00"}, {"Ц", 1, 2}});
  Ptr<IParamBase> cls = Param(panel.get(), "Кл");
  Ptr<IParamBase> str = Param(panel.get(), "Стр");
  // Works on the parameter alone, before any row is built, and returns what was stored.
  auto typed = [&](const Ptr<IParamBase>& p, const std::string& text) {
    PerformLayer(PL + "Параметр.Классификатор.МодельОбработчикУстановитьЗначение",
            NewParams({{"Модель", Variant(p)}, {"Текст", Variant(text)}}));
    return p->Get_Value();
  };
  // The dots are dropped and the blank becomes 0, so "01.2 .003" turns into 0120003, which as a
  // number is 120003.
  EXPECT_EQ(typed(cls, "01.2 .003").AsInt64(), 120003);
  EXPECT_EQ(typed(cls, "").AsString(), "");
  // Here the code stays text: "AB.1 " loses its dot, and the blank at its end becomes 0.
  EXPECT_EQ(typed(str, "AB.1 ").AsString(), "AB10");

  // This handler changes the "Текст" entry in place and needs nothing else in the bag: "1 2 "
  // comes back as "1020".
  Ptr<IParamValues> bag = NewParams({{"Текст", Variant(std::string("1 2 "))}});
  PerformLayer(PL + "Параметр.МодельОбработчикПолучитьЗначениеКл", bag);
  EXPECT_EQ(bag->Get_Value("Текст").AsString(), "1020");

  On("ДобавлениеПараметраКлассификатор", {"ДобавитьПараметрКлассификатор"});
  // Rows are needed only from here on, since shown writes to a row and reads the text back from
  // it.
  Build(panel);
  auto shown = [&](const std::string& name, const std::string& text) {
    PerformLayer(PL + "Параметр.Классификатор.ПредставлениеУстановитьЗначение",
            NewParams({{"Представление", Variant(Row(name))},
                       {"Модель", Variant(Param(panel.get(), name))},
                       {"Текст", Variant(text)}}));
    return Row(name)->Get_Value();
  };
  // A comma splits the codes, and each is filled with zeros to the seven digits of "00.00.000":
  // 120003 becomes 0120003 and is shown as 01.20.003, 5 becomes 0000005 and is shown as 00.00.005.
  EXPECT_EQ(shown("Кл", "120003,5"), "01.20.003,00.00.005");
  EXPECT_EQ(shown("Стр", "AB10"), "AB.10");
  // A code that is no number is an error for the numeric classifier; the wording is left open.
  EXPECT_NE(ErrorOfParamsPanelLayerDbTest([&] { shown("Кл", "x1"); }), "");

  // States 4 and 2 both give "in", so the state cannot be told back from the operator. State 0
  // clears the operator.
  auto check = [&](int state) {
    PerformLayer(PL + "Параметр.Классификатор.МодельОбработчикУстановитьЧек",
            NewParams({{"Модель", Variant(cls)}, {"Состояние", Variant(state)}}));
    return cls->Get_ConditionType();
  };
  EXPECT_EQ(check(4), "in");
  EXPECT_EQ(check(2), "in");
  EXPECT_EQ(check(1), "=");
  EXPECT_EQ(check(0), "");
}

// Results of flag, extended-flag and pick-list rows; removal of the
// operator row and of an enumeration's flag rows.
TEST_F(ParamsPanelLayerDb, RowResultsAndRemoval) {
  // Two controllers listen to one event: an integer parameter "Ц" gets a row of its own and the
  // operator row "Ц.Ограничение".
  On("ДобавлениеПараметраЦелое", {"ДобавитьПараметрОграничение", "ДобавитьПараметрЦелое"});
  On("ДобавлениеПараметраФлагРасш", {"ДобавитьПараметрФлагРасш"});
  On("ДобавлениеПараметраПикЛистРасш", {"ДобавитьПараметрСписок"});
  On("ДобавлениеПараметраФлаг", {"ДобавитьПараметрФлаг"});
  // List items are "caption=value", put in quotes where the caption has a blank. "Не
  // ограничивать=" has nothing behind the sign, which the extended flag turns into Null.
  Ptr<IParamsConstraint> panel = Panel({{"Ц", 1, 0},
                                        {"ФР", 14, 2, "\"Не ограничивать=\",Да=1,Нет=0"},
                                        {"Сп", 13, 3, "Первый=a,Второй=b"},
                                        {"Ф", 7, 4}});
  Build(panel);
  // "Результат" is put into the bag beforehand, as the controllers expect it there. The key of the
  // row is a parameter because some controllers take it as "Представление" and others as
  // "Параметр".
  auto result = [&](const char* controller, const char* key, const std::string& row) {
    Ptr<IParamValues> bag = NewParams({{key, Variant(Row(row))}, {"Результат", Variant()}});
    PerformLayer(PL + controller, bag);
    return bag->Get_Value("Результат");
  };
  const char* flagEx = "Параметр.ФлагРасш.МодельПолучитьЗначениеПараметраИзПредст";
  struct Case {
    const char* shown;
    int expected;  // -1: Null
  };
  // The shown caption is looked up in the row's list without regard to case: "да" finds "Да=1" and
  // gives 1. "Нет" gives a real 0, which is not the same as the Null of "Не ограничивать".
  for (const Case& c : {Case{"да", 1}, Case{"Не ограничивать", -1}, Case{"НЕ ОГРАНИЧИВАТЬ", -1}, Case{"Нет", 0}}) {
    Row("ФР")->Set_Value(c.shown);
    const Variant v = result(flagEx, "Представление", "ФР");
    if (c.expected < 0)
      EXPECT_TRUE(v.IsNull()) << c.shown;
    else
      EXPECT_EQ(v.AsInt(), c.expected) << c.shown;
  }
  Row("Сп")->Set_Value("Второй");
  EXPECT_EQ(result("Параметр.ПикЛистРасш.МодельПолучитьЗначениеПараметраИзПредст", "Представление", "Сп").AsString(),
            "b");
  // A caption missing from the list gives an empty value and no error.
  Row("Сп")->Set_Value("Нет такого");
  EXPECT_EQ(result("Параметр.ПикЛистРасш.МодельПолучитьЗначениеПараметраИзПредст", "Представление", "Сп").AsString(),
            "");
  Row("Ф")->Set_Checked(true);
  EXPECT_EQ(result("Параметр.Флаг.ПредставлениеПолучитьЗначение", "Параметр", "Ф").AsInt(), 1);
  Row("Ф")->Set_Checked(false);
  // An unchecked plain flag gives Null and not 0, so it has no way to say "no", unlike the
  // extended flag.
  EXPECT_TRUE(result("Параметр.Флаг.ПредставлениеПолучитьЗначение", "Параметр", "Ф").IsNull());
  // The bag here lacks "Результат", and the controller must report that and not pass over it.
  EXPECT_NE(ErrorOfParamsPanelLayerDbTest([&] {
              PerformLayer(PL + "Параметр.Флаг.ПредставлениеПолучитьЗначение", NewParams({{"Параметр", Variant(Row("Ф"))}}));
            }),
            "");

  // Checked first, as the row's absence after the removal would otherwise mean nothing.
  ASSERT_TRUE(Row("Ц.Ограничение"));
  // The removal is told the parameter, not the row, and takes away only "Ц.Ограничение"; the row
  // "Ц" itself stays.
  PerformLayer(PL + "ПредставлениеУдалитьПараметрОграничение",
          NewParams({{"Представление", Variant(view_)}, {"МодельПараметра", Variant(Param(panel.get(), "Ц"))}}));
  EXPECT_FALSE(Row("Ц.Ограничение"));
  EXPECT_TRUE(Row("Ц"));
}

// An enumeration row takes its flag rows down; a layer parameter takes its
// layer's identifier and name.
TEST_F(ParamsPanelLayerDb, EnumerationRowsAndLayerParamFromALayer) {
  // The enumeration's own row is made first and its flag rows after it. Those are flag parameters,
  // so the flag event needs its controller as well.
  On("ДобавлениеПараметра", {"ДобавитьПараметрПеречисление", "Параметр.Перечисление.ПостроитьПараметрыПеречисления"});
  On("ДобавлениеПараметраФлаг", {"ДобавитьПараметрФлаг"});
  Ptr<IParamsConstraint> panel = Panel({{"Сост", 8, 0, "3000"}});
  Build(panel);
  // A flag row is named after the parameter and the enumeration's item, joined by a dot.
  ASSERT_TRUE(Row("Сост.Отправлена"));
  PerformLayer(PL + "Параметр.Перечисление.УдалитьПараметры", NewParams({{"Параметр", Variant(Row("Сост"))}}));
  EXPECT_FALSE(Row("Сост.Отправлена"));
  EXPECT_FALSE(Row("Сост.Черновик"));
  EXPECT_TRUE(Row("Сост"));

  Ptr<IParamsConstraint> layers = Panel({{"$Layer", 15, 0}});
  Ptr<IParamBase> p = Param(layers.get(), "$Layer");
  Ptr<ILayer> layer;
  // The layer is made by its alias and comes back in the last argument, which stays null when none
  // could be made.
  manager_->CreateLayer(Variant("Демо.СлойПанели"), 0, layer);
  ASSERT_TRUE(layer);
  PerformLayer(PL + "Параметр.Слой.ИнициализироватьПоСлою",
               NewParams({{"Слой", Variant(layer)}, {"ПараметрСлой", Variant(p)}}));
  // No dialog is involved, yet Tag and value end up as after a choice: the identifier and the
  // caption "Слой панели", not the alias "Демо.СлойПанели".
  EXPECT_EQ(p->Get_Tag(), kDemoLayer);
  EXPECT_EQ(p->Get_Value().AsString(), "Слой панели");
}

// The classifier choice of a field of some layer: several codes give "in"
// and their comma text, one gives "between"; cancelled, nothing changes.
TEST_F(ParamsPanelLayerDb, ClassifierChoiceOfALayersField) {
  Ptr<IParamsConstraint> panel = Panel({{"Кл", 6, 0, "", "00"}});
  Ptr<IParamBase> cls = Param(panel.get(), "Кл");
  // The layer and field are given by name in the bag, so they need no link to the parameter, which
  // only receives the result.
  auto choose = [&] {
    PerformLayer(PL + "Параметр.Классификатор.МодельОбработчикХэндбук",
                 NewParams({{"Модель", Variant(cls)},
                            {"ИмяСлоя", Variant(std::string("Демо.ПлатежиОрганизаций"))},
                            {"ИмяПоля", Variant(std::string("КЭСР"))}}));
  };
  // Called before the form is shown, it marks each record of the choice list. Edit and Post
  // enclose the change because a dataset takes field values only in edit mode.
  SetHostFormsBeforeShow([&](IModalForm& f) {
    TStaticSet* rows = f.DataSet("ssCaption");
    for (rows->First(); !rows->Eof(); rows->Next()) {
      rows->Edit();
      rows->FieldByName("Выбран")->SetValue(Variant(true));
      rows->Post();
    }
  });
  ScriptedDialogs()->PushAnswer(mrOk);
  choose();
  EXPECT_EQ(cls->Get_ConditionType(), "in");
  // The codes are written with the mask "00", hence the leading zeros, and joined by a comma
  // without a blank.
  EXPECT_EQ(cls->Get_Value().AsString(), "01,02");
  // Without the handler nothing is marked, so confirming the form takes the record it stands on.
  SetHostFormsBeforeShow(nullptr);
  ScriptedDialogs()->PushAnswer(mrOk);  // the current record alone
  choose();
  EXPECT_EQ(cls->Get_ConditionType(), "between");
  EXPECT_EQ(cls->Get_Value().AsString(), "01");
  ScriptedDialogs()->PushAnswer(mrCancel);
  choose();
  // The last queued answer was a cancel, so the value of the choice before it has to be still
  // there.
  EXPECT_EQ(cls->Get_Value().AsString(), "01");
  // A string classifier's codes are formatted as strings by its mask.
  Ptr<IParamsConstraint> strings = Panel({{"Стр", 22, 0, "", "0.0"}});
  // The choose lambda holds cls by reference, so the new assignment turns the next call to this
  // parameter.
  cls = Param(strings.get(), "Стр");
  ScriptedDialogs()->PushAnswer(mrOk);
  choose();
  EXPECT_EQ(cls->Get_ConditionType(), "between");
  EXPECT_EQ(cls->Get_Value().AsString(), FormatClsStr("1", "9.9"));
}

// A chosen layer put into a screen: a fresh layer of the chosen one's alias
// becomes the screen's model and the bind's model and totals, the bind
// connected again; without "$Layer" in the variables nothing happens.
TEST_F(ParamsPanelLayerDb, ChosenLayerPutIntoAScreen) {
  // Stands in for a real bind: it keeps objects by name and logs the two calls whose order
  // matters.
  class TBind : public TBaseObject, public virtual IObjectsBind {
   public:
    std::vector<std::string> ObjectNames() override { return {}; }
    // An unknown name gives null, and the lookup leaves an empty entry in the map.
    Ptr<IInterface> Get_Obj(const std::string& n) override { return objs[n]; }
    void Set_Obj(const std::string& n, const Ptr<IInterface>& o) override { objs[n] = o; }
    bool Connect() override { log += "connect;"; return true; }
    void Disconnect() override { log += "disconnect;"; }
    bool Connected() override { return true; }
    void ReconnectObjects(const std::string&) override {}
    void DisconnectObjects(const std::string&) override {}
    void Clear() override {}
    Ptr<IList> Get_ChildObjectsBind() override { return nullptr; }
    std::map<std::string, Ptr<IInterface>> objs;
    std::string log;
  };
  auto bind = Make<TBind>();
  Ptr<IVariables> screen = CoVariables::Create();
  Ptr<IVariables> vars = CoVariables::Create();
  // Each run uses the same bind, variables and screen, so the second one differs from the first
  // only by the "$Layer" set between them.
  auto run = [&] {
    PerformLayer(PL + "ЗаменитьМодельИнтерфейса",
                 NewParams({{"Связь", Variant(Ptr<IObjectsBind>(bind))},
                            {"Параметры", Variant(vars)},
                            {"Интерфейс", Variant(screen)},
                            {"Представление", Variant(view_)}}));
  };
  run();
  // With no "$Layer" the bind is not even disconnected, so a screen keeps working with the model
  // it has.
  EXPECT_EQ(bind->log, "");
  vars->SetValue("$Layer", Variant(kDemoLayer));
  run();
  // Disconnecting comes first and connecting last, once each, so the objects are exchanged while
  // nothing is connected.
  EXPECT_EQ(bind->log, "disconnect;connect;");
  Ptr<ILayer> model = Query<ILayer>(bind->objs["Модель"]);
  ASSERT_TRUE(model);
  // "$Layer" held only the identifier; the new model is recognized by the alias belonging to it.
  EXPECT_EQ(model->GetDescription()->GetAlias(), "Демо.СлойПанели");
  // Model and totals are compared as pointers: they must be one object, since two layers of the
  // same alias would each have their own state.
  EXPECT_EQ(bind->objs["ИтоговыеЗаписи"].get(), bind->objs["Модель"].get());
  EXPECT_EQ(bind->objs["Представление"].get(), Ptr<IInterface>(view_).get());
  // The screen's variable has to hold the very layer given to the bind, otherwise the screen's
  // code and its controls would work on different ones.
  EXPECT_EQ(Query<ILayer>(screen->Value("Модель").AsInterface()).get(), model.get());
}

}  // namespace
}  // namespace vt
