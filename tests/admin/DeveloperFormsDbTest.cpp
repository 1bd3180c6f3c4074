// The developer dialogs through their registered names over the demo
// database: "Структура интерфейса" over layers with details, evented
// objects, lock schemas and workflows (rows, texts, counters, locking of
// events, messages, search, tree width) and "Свойства объекта" over object
// graphs with cycles, deep chains, failing properties and long texts (full
// paths, repeated objects, the switches, closing during a build, loading by
// kind and name). The forms are examined while shown: the scripted dialog
// service hands them to the test before it answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidgetItem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/admin/DeveloperForms.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/StateItf.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/workflow/Locks.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Runs during static initialization, before a test can create the Qt application, which reads the
// variable when it starts. The last argument 0 leaves a platform that is already set in the
// environment untouched.
const bool kOffscreenDeveloperForms = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// A controller that does nothing.
class TNop : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {}
};

// An evented object whose properties the test lays out: each answers its
// value, or fails when the value is a thrower; a hook runs on every read.
class TProbe : public TEventedObject {
 public:
  struct Prop {
    std::string name;
    // The number is the property type handed to the viewer, which shows 1 as Float, 2 as Integer,
    // 3 as String, 4 as Boolean and 5 as Interface. The tests use 13 for lists.
    int type;
    Variant value;
    bool fails = false;
  };
  std::vector<Prop> props;
  // Called with the property name before the value is returned or the failure is thrown, so a test
  // can act in the middle of a tree build.
  std::function<void(const std::string&)> onRead;
  // While this is empty the probe does not answer for "Caption" itself and leaves the name to the
  // base class.
  std::string caption;

  // Property numbers are 2000 plus the position in props, so the third one is 2002, and 1000 is
  // set aside for the caption. Names the probe does not hold go on to the base class.
  // Get_PropValue must recognise the same names in the same order.
  int MapPropName(const std::string& name) override {
    if (name == "Caption" && !caption.empty()) return 1000;
    for (std::size_t i = 0; i < props.size(); ++i)
      if (props[i].name == name) return static_cast<int>(i) + 2000;
    return TEventedObject::MapPropName(name);
  }
  // The first property with the name wins. The hook runs before the failure is thrown, so it sees
  // reads of failing properties too.
  Variant Get_PropValue(const std::string& name) override {
    if (name == "Caption" && !caption.empty()) return Variant(caption);
    for (const Prop& p : props)
      if (p.name == name) {
        if (onRead) onRead(name);
        if (p.fails) throw Exception("TProbe: свойство " + name + " не читается");
        return p.value;
      }
    return TEventedObject::Get_PropValue(name);
  }
  // Only the properties laid out by the test are listed, and only with name and type. The viewer
  // then has to call Get_PropValue for each value, which is where the hook and the failures come
  // in.
  Ptr<IList> EnumProps() override {
    auto list = Make<TArrayList>();
    for (const Prop& p : props) {
      // The value is read when the row is shown (no "Value" entry).
      list->Add(Variant(NewParams({{accPropParams[0], Variant(p.name)}, {accPropParams[1], Variant(p.type)}})));
    }
    return list;
  }
  void Add(const std::string& name, int type, Variant value, bool fails = false) {
    props.push_back({name, type, std::move(value), fails});
  }

 protected:
  // Probes may hold each other in a cycle, as a root that is its own property does, and reference
  // counts alone would never free them. Clearing props breaks the cycle. The hook is dropped
  // because it may refer to local variables of the test.
  void DoFinalize() override {
    props.clear();
    onRead = nullptr;
    TEventedObject::DoFinalize();
  }
};

// The cast names IObject as the one route from the probe to IInterface, which the variant stores.
Variant Obj(const Ptr<TProbe>& p) { return Variant(Ptr<IInterface>(static_cast<IObject*>(p.get()))); }

// A test builds probes or opens layers and passes one to WithStructure or WithProperties. These
// run the registered controller, and its modal form comes back to the test's function through the
// scripted dialog service. Messages shown meanwhile gather in messages, while probes and layers
// are finalized in TearDown.
class DeveloperFormsDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("developer_forms"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override {
    EnsureApplication();
    Start(OwnCopy(path_), VANTOR_DEMO_CONFIG);
    // The dialog service is shared between tests, so its answers and journal are reset both before
    // and after each one.
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    // Finalizing clears the properties of every probe, which releases graphs that refer to
    // themselves.
    for (auto& p : probes_) p->Finalize();
    probes_.clear();
    for (auto& l : layers_)
      if (Ptr<IObject> o = Query<IObject>(l)) o->Finalize();
    layers_.clear();
    TDemoManagerCase::TearDown();
  }

  Ptr<TProbe> Probe(const std::string& name = "") {
    auto p = Make<TProbe>();
    p->Set_ObjectName(name);
    probes_.push_back(p);
    return p;
  }

  // Runs the structure controller over the object; fn sees the form while
  // it is shown. Messages the form shows go to messages.
  void WithStructure(const Variant& object, const std::function<void(TfControlsListForm&)>& fn) {
    bool ran = false;
    // The service calls this while a dialog is up. For the form's own title it looks up the form
    // among the top-level widgets, runs fn and answers mrCancel, which ends the modal run and lets
    // Perform return. Messages that fn causes come through here as well and get a harmless answer
    // by their buttons.
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) -> int {
      if (r.text != "Структура интерфейса") return SafeAnswer(r.buttons);
      // Only a form that is modal now is taken, and only once, so a form left from an earlier run
      // or a second call does not start fn again.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TfControlsListForm*>(w); f && f->Modal() && !ran) {
          ran = true;
          fn(*f);
        }
      return mrCancel;
    });
    Ptr<IParamValues> bag = NewParams({{"Интерфейс", object}});
    // Cleared right before the run, so that Journal picks up only the messages of this form.
    ScriptedDialogs()->ClearJournal();
    CreateController(kShowComponentsListName)->Perform(bag.get());
    // The answerer refers to ran and fn by reference and must be removed before they go out of
    // scope.
    ScriptedDialogs()->SetAnswerer(nullptr);
    Journal("Структура интерфейса");
    // Without this check a form that never appeared would let the test pass with none of its
    // expectations tried.
    EXPECT_TRUE(ran);
  }
  void WithProperties(const Variant& object, int mode, const std::function<void(TfPropView&)>& fn) {
    bool ran = false;
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) -> int {
      if (r.text != "Свойства объекта") return SafeAnswer(r.buttons);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TfPropView*>(w); f && f->Modal() && !ran) {
          ran = true;
          fn(*f);
        }
      return mrCancel;
    });
    Ptr<IParamValues> bag = NewParams({{"ТипВыбора", Variant(mode)}});
    // An empty variant leaves "Объект" out of the bag altogether. With mode 0 the form then opens
    // for choosing an object instead of showing a given one.
    if (!object.IsEmpty()) bag->Set_Value("Объект", object);
    ScriptedDialogs()->ClearJournal();
    CreateController(kShowPropertyTreeName)->Perform(bag.get());
    ScriptedDialogs()->SetAnswerer(nullptr);
    Journal("Свойства объекта");
    EXPECT_TRUE(ran);
  }

  // The messages the dialog showed (the journal of the dialog service).
  void Journal(const std::string& form) {
    // The form itself is in the journal under its title; what remains are the messages. They add
    // up over several runs in one test.
    for (const TDialogRecord& r : ScriptedDialogs()->Journal())
      if (r.text != form) messages.push_back(r.text);
  }

  struct Row {
    // The kinds the tests meet are -1 for the root row, 1 for a controller, 2 for a connection
    // point, 11 for a layer, 13 for a lock schema, 15 for a workflow and 17 for a jump. The locked
    // value is 1 for a locked point and 2 for a jump that is not available.
    int id, parent, kind, locked;
    std::string value, name;
  };
  // Walks the form's data set to its end, so a test that needs a certain current row calls GotoID
  // afterwards. Sorting by ID gives the order in which the tests compare groups and details.
  static std::vector<Row> Rows(TfControlsListForm& f) {
    std::vector<Row> rows;
    TStaticSet* d = f.Structure();
    for (d->First(); !d->Eof(); d->Next())
      rows.push_back({d->FieldByName("ID_")->AsInteger(), d->FieldByName("ParentID")->AsInteger(),
                      d->FieldByName("ТипОбъекта")->AsInteger(), d->FieldByName("Заблокировано")->AsInteger(),
                      d->FieldByName("Значение")->AsString(), d->FieldByName("Имя")->AsString()});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    return rows;
  }
  // Keeps the ID order of the rows passed in, which lets a test check the sequence of children.
  static std::vector<Row> Children(const std::vector<Row>& rows, int parent) {
    std::vector<Row> out;
    for (const Row& r : rows)
      if (r.parent == parent) out.push_back(r);
    return out;
  }
  // The pointer leads into the vector passed in and holds only as long as that vector does. The
  // first match is returned, or null when there is none.
  static const Row* Find(const std::vector<Row>& rows, const std::string& value) {
    for (const Row& r : rows)
      if (r.value == value) return &r;
    return nullptr;
  }

  Ptr<ILayer> OpenLayer(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    layer->Open(CoVariables::Create(), false);
    layers_.push_back(layer);
    return layer;
  }

  std::vector<std::string> messages;
  std::vector<Ptr<TProbe>> probes_;
  std::vector<Ptr<ILayer>> layers_;
  static std::string path_;
};
std::string DeveloperFormsDb::path_;

// ---------------------------------------------------------------------------
// The structure form.

TEST_F(DeveloperFormsDb, LayerWithTwoDetailsListsPointsThenDetails) {
  Ptr<ILayer> top = OpenLayer("Демо.ПланРасходов");
  TStaticSet* data = top->GetData();
  // Two master rows are needed, because the two details are taken for different ones.
  ASSERT_GE(data->RecordCount(), 2);
  data->First();
  // The detail depends on the current master row, so moving to the next row yields a second layer
  // under the same name. Both must then appear in the tree.
  Ptr<ILayer> first = top->GetDetail("Строки");
  data->Next();
  Ptr<ILayer> second = top->GetDetail("Строки");
  ASSERT_NE(first.get(), second.get());
  WithStructure(Variant(top), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].kind, -1);
    EXPECT_EQ(rows[0].value, "Список объектов интерфейса");
    const std::vector<Row> tops = Children(rows, 1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].kind, 11);
    const std::vector<Row> under = Children(rows, tops[0].id);
    ASSERT_GE(under.size(), 3u);
    // First the points, then the two details, each with its own points.
    std::size_t k = 0;
    while (k < under.size() && under[k].kind == 2) ++k;
    // Here k is the index of the first row that is not a connection point. Exactly two rows may
    // follow it, the two details; a point listed after a detail would break the count.
    EXPECT_GT(k, 0u);
    ASSERT_EQ(under.size() - k, 2u);
    for (std::size_t i = k; i < under.size(); ++i) {
      EXPECT_EQ(under[i].kind, 11);
      const std::vector<Row> points = Children(rows, under[i].id);
      EXPECT_FALSE(points.empty());
      for (const Row& p : points) EXPECT_EQ(p.kind, 2);
    }
    // The text of a point, filled exactly, and its controllers under it.
    Ptr<IConnectionPoints> cp = Query<IConnectionPoints>(top);
    // The first row is a point, since k was found to be above zero. Its name is enough to fetch
    // the live delegate, whose listener count the row's text and children must match.
    const Row& point = under[0];
    Ptr<IControllerDelegate> d = cp->GetDelegate(point.name);
    ASSERT_TRUE(d);
    EXPECT_EQ(point.value, "Точка подключения: " + point.name +
                               ". Подключено контроллеров: " + std::to_string(d->ListenerCount()) + " ");
    EXPECT_EQ(static_cast<int>(Children(rows, point.id).size()), d->ListenerCount());
    for (const Row& c : Children(rows, point.id)) EXPECT_EQ(c.kind, 1);
    // Counters: three layers; the status bar says so.
    EXPECT_EQ(f.ObjectCount(), 3);
    EXPECT_EQ(f.StatusBar()->PanelText(0), "Объектов: 3");
    EXPECT_EQ(f.StatusBar()->PanelText(1), "Точек подключения: " + std::to_string(f.PointCount()) + ". Из них " +
                                               std::to_string(f.LockedPointCount()) + " заблокированно");
    EXPECT_EQ(f.StatusBar()->PanelText(2), "Контроллеров: " + std::to_string(f.ControllerCount()));
    // The tree column is as wide as the deepest shown level asks.
    const int width = f.TreeColumnWidth();
    // The width is 37 plus 16 for each level shown. Three levels give 3 * 16 + 37 = 85, the least
    // expected here, and the remainder check holds for any number of levels.
    EXPECT_EQ((width - 37) % 16, 0) << width;
    EXPECT_GE(width, 3 * 16 + 37);
    f.CollapseAll();
    // Collapsing hides the deeper levels and so must narrow the column, and expanding must bring
    // back exactly the former width.
    EXPECT_LT(f.TreeColumnWidth(), width);
    f.ExpandAll();
    EXPECT_EQ(f.TreeColumnWidth(), width);
  });
}

TEST_F(DeveloperFormsDb, ObjectTextsImagesAndCycles) {
  Ptr<TProbe> anon = Probe();
  anon->ConnectController("Нажатие", Make<TNop>());
  Ptr<TProbe> named = Probe("Проба");
  named->caption = "Кнопка";
  // An owner of itself: a composite list that holds the object again
  // must not loop.
  auto list = Make<TArrayList>();
  // The same probe goes into the list twice. The list is shown further down while no answerer is
  // set, and nothing is compared there: what counts is that the call returns.
  list->Add(Obj(anon));
  list->Add(Obj(named));
  list->Add(Obj(anon));
  WithStructure(Variant(Ptr<IInterface>(static_cast<IObject*>(anon.get()))), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    const std::vector<Row> tops = Children(rows, 1);
    ASSERT_EQ(tops.size(), 1u);
    // With neither caption nor name the text starts at the type, and the two spaces before the
    // full stop stay. The named probe below shows the other form: caption in quotes, name, two
    // spaces and a lower-case beginning.
    EXPECT_EQ(tops[0].value, "Компонент типа: " + anon->GetClass() + "  . Задействованных точек подключения: 1");
    EXPECT_EQ(tops[0].name, "");
    // Image 7 with its hint for a row without a name.
    ASSERT_TRUE(f.GotoID(tops[0].id));
    std::vector<int> images;
    std::string hint;
    // The grid's event is raised by hand for the current row, and the form answers through the
    // callback with the images and the hint.
    f.Grid()->OnGetImageIndex(f.Grid(), [&](const std::vector<int>& i, const std::string& h) {
      images = i;
      hint = h;
    });
    EXPECT_EQ(images, std::vector<int>{7});
    EXPECT_EQ(hint, "Имя объекта не определено");
  });
  // The list case goes through the controller's own list of one object:
  // a list of objects is shown by the dialog service directly.
  DeveloperDialogs()->ShowComponentsList(list);
  WithStructure(Obj(named), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    const std::vector<Row> tops = Children(rows, 1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].value,
              "\"Кнопка\" Проба  компонент типа: " + named->GetClass() + "  . Задействованных точек подключения: 0");
  });
}

TEST_F(DeveloperFormsDb, LockingAPointActsOnTheLiveObjectAndStays) {
  Ptr<TProbe> obj = Probe("Объект");
  obj->ConnectController("Первое", Make<TNop>());
  obj->ConnectController("Второе", Make<TNop>());
  // Taken before the form opens and checked again after it has closed, which shows that the form
  // works on this very delegate and not on a copy.
  Ptr<IControllerDelegate> d = obj->GetDelegate("Первое");
  WithStructure(Obj(obj), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    const Row* point = nullptr;
    for (const Row& r : rows)
      if (r.kind == 2 && r.name == "Первое") point = &r;
    ASSERT_TRUE(point);
    const int before = f.LockedPointCount();
    ASSERT_TRUE(f.GotoID(point->id));
    // The popup item names what it will do.
    bool handled = false;
    // Raising the popup event makes the form set the visibility and caption of the lock item for
    // the current row. It has to be raised again after each change of row or state.
    f.Grid()->OnContextPopup(f.Grid(), 0, 0, handled);
    EXPECT_TRUE(f.LockItem()->Visible());
    EXPECT_EQ(f.LockItem()->Caption(), "Заблокировать событие");
    f.LockUnlockEvent();
    EXPECT_TRUE(d->Get_Disabled());
    EXPECT_EQ(f.LockedPointCount(), before + 1);
    // IDs start at 1 and run without gaps, so the row with ID n stands at index n - 1. Reading the
    // rows moves through the data set, which is why GotoID follows.
    EXPECT_EQ(Rows(f)[static_cast<std::size_t>(point->id - 1)].locked, 1);
    ASSERT_TRUE(f.GotoID(point->id));
    f.Grid()->OnContextPopup(f.Grid(), 0, 0, handled);
    EXPECT_EQ(f.LockItem()->Caption(), "Разблокировать событие");
    f.LockUnlockEvent();
    EXPECT_FALSE(d->Get_Disabled());
    EXPECT_EQ(f.LockedPointCount(), before);
    // Locked once more; it stays after the form is gone.
    ASSERT_TRUE(f.GotoID(point->id));
    f.LockUnlockEvent();
    // A row of another kind cannot be locked.
    ASSERT_TRUE(f.GotoID(1));
    // The root row is not an event, so this call must change nothing and show the message checked
    // after the form has closed.
    f.LockUnlockEvent();
    f.Grid()->OnContextPopup(f.Grid(), 0, 0, handled);
    EXPECT_FALSE(f.LockItem()->Visible());
  });
  EXPECT_TRUE(d->Get_Disabled()) << "the lock acts on the live object and stays";
  EXPECT_FALSE(obj->GetDelegate("Второе")->Get_Disabled());
  // One message in the whole run means that locking and unlocking a point went without any.
  EXPECT_EQ(messages, std::vector<std::string>{"Блокировать можно только события"});
  // The form shows the lock the next time too.
  WithStructure(Obj(obj), [&](TfControlsListForm& f) {
    EXPECT_EQ(f.LockedPointCount(), 1);
    EXPECT_EQ(f.StatusBar()->PanelText(1), "Точек подключения: 2. Из них 1 заблокированно");
  });
  // The lock outlives the form, so the test takes it off itself.
  d->SetDisabled(false);
}

TEST_F(DeveloperFormsDb, LockSchemaRulesWithFieldsActionsAndHandlers) {
  auto fields = Make<TArrayList>();
  // Mode 1 is shown as "Блокировать:". Mode 7 in the next line is none the form knows and must
  // still produce a row, with "unknow" in place of the mode.
  fields->Add(Variant(Ptr<IInterface>(static_cast<IObject*>(Make<TSimpleFieldInfo>("Сумма", 1).get()))));
  fields->Add(Variant(Ptr<IInterface>(static_cast<IObject*>(Make<TSimpleFieldInfo>("Код", 7).get()))));
  auto actions = Make<TArrayList>();
  actions->Add(Variant(Ptr<IInterface>(static_cast<IObject*>(Make<TSimpleActionInfo>(4, 2, "Строки").get()))));
  auto ctrls = Make<TLockCtrls>();
  // One handler is connected, so that the first lock gets a group for handlers. The second lock
  // below has no fields, no actions and no handlers.
  ctrls->ConnectController(kLockFiredEvent, Make<TNop>());
  auto locks = Make<TArrayList>();
  locks->Add(Variant(Ptr<IInterface>(static_cast<IObject*>(
      Make<TSimpleLockInfo>("СПолями", 2, Ptr<IList>(fields), Ptr<IList>(actions), Ptr<IInterface>(ctrls)).get()))));
  locks->Add(Variant(Ptr<IInterface>(static_cast<IObject*>(
      Make<TSimpleLockInfo>("БезПолей", 1, Ptr<IList>(Make<TArrayList>()), Ptr<IList>(Make<TArrayList>()),
                            Ptr<IInterface>(Make<TLockCtrls>()))
          .get()))));
  auto schema = Make<TEntityBasedLockSchema>(Ptr<IList>(locks));
  schema->Set_ObjectName("Схема");
  WithStructure(Variant(Ptr<IInterface>(static_cast<IObject*>(schema.get()))), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    const std::vector<Row> tops = Children(rows, 1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].kind, 13);
    EXPECT_EQ(tops[0].value, "Схема");
    const Row* with = Find(rows, "СПолями");
    const Row* without = Find(rows, "БезПолей");
    ASSERT_TRUE(with && without);
    std::vector<std::string> groups;
    for (const Row& g : Children(rows, with->id)) groups.push_back(g.value);
    // The comparison also fixes the order: fields, actions, handlers.
    EXPECT_EQ(groups, (std::vector<std::string>{"Блокируемые поля", "Блокируемые действия", "Подключенные обработчики"}));
    for (const Row& g : Children(rows, without->id)) EXPECT_NE(g.value, "Блокируемые поля");
    // The mode texts keep their widths.
    EXPECT_TRUE(Find(rows, "Блокировать:    Сумма"));
    EXPECT_TRUE(Find(rows, "unknow         Код"));
    const Row* action = Find(rows, "Разблокировать: Изменение Строки");
    ASSERT_TRUE(action);
    // The value is the name with the target "Строки" added. The name alone keeps the text before
    // it, including the trailing space.
    EXPECT_EQ(action->name, "Разблокировать: Изменение ");
    EXPECT_EQ(f.ControllerCount(), 1);
  });
  // The schema and its handlers are not in probes_, so they are finalized by hand. A failed ASSERT
  // inside the function above leaves only that function, and these lines still run.
  schema->Finalize();
  ctrls->Finalize();
}

TEST_F(DeveloperFormsDb, WorkflowStatesActionsAndJumps) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory("System.Workflows");
  ASSERT_TRUE(factory);
  Ptr<IStateWorkflow> wf = Query<IStateWorkflow>(factory->CreateObject("Демо.СогласованиеЗаявок", nullptr));
  ASSERT_TRUE(wf);
  Ptr<IList> jumps = wf->GetJumps();
  // Without at least one jump the loop below would compare nothing.
  ASSERT_TRUE(jumps && jumps->Count() > 0);
  WithStructure(Variant(Ptr<IInterface>(Query<IObject>(wf))), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    const std::vector<Row> tops = Children(rows, 1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].kind, 15);
    std::vector<std::string> groups;
    for (const Row& g : Children(rows, tops[0].id)) groups.push_back(g.value);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], "Состояния: " + std::to_string(wf->GetStates()->Count()) + " возможных");
    EXPECT_EQ(groups[2], "Переходы: " + std::to_string(jumps->Count()) + " возможных");
    for (int i = 0; i < jumps->Count(); ++i) {
      // The expected text is put together from the live jump, its name and its start and final
      // states, and the row is then found by that text.
      Ptr<IJump> j = jumps->Get(i).AsItf<IJump>();
      const std::string text = j->GetName() + " - Переход из \"" + j->GetStartState()->GetName() + "\" в \"" +
                               j->GetFinalState()->GetName() + "\"";
      const Row* row = Find(rows, text);
      ASSERT_TRUE(row) << text;
      EXPECT_EQ(row->kind, 17);
      // A jump that is not available carries 2 here, not the 1 of a locked point, and only such a
      // row gets the hint about it.
      EXPECT_EQ(row->locked, j->IsAvailable() ? 0 : 2);
      if (row->locked == 2) {
        ASSERT_TRUE(f.GotoID(row->id));
        std::string hint;
        f.Grid()->OnGetImageIndex(f.Grid(), [&](const std::vector<int>&, const std::string& h) { hint = h; });
        EXPECT_EQ(hint, "Переход недоступен");
      }
    }
  });
  // The test created this workflow through the factory, so it also finalizes it.
  Query<IObject>(wf)->Finalize();
}

TEST_F(DeveloperFormsDb, ScriptEditorMessagesAndSearch) {
  Ptr<TProbe> obj = Probe("Поиск");
  auto unnamed = Make<TNop>();
  obj->ConnectController("Событие", unnamed);
  obj->ConnectController("ЕщёСобытие", Make<TNop>());
  WithStructure(Obj(obj), [&](TfControlsListForm& f) {
    const std::vector<Row> rows = Rows(f);
    // Not a controller; a controller without a name.
    ASSERT_TRUE(f.GotoID(1));
    // The current row is the root, so the editor must refuse with the first of the two messages
    // checked at the end.
    f.ShowDravoEditor();
    const Row* controller = nullptr;
    // There is no break, so the last controller row is taken. Either one would do, as neither
    // controller has a name.
    for (const Row& r : rows)
      if (r.kind == 1) controller = &r;
    ASSERT_TRUE(controller);
    ASSERT_TRUE(f.GotoID(controller->id));
    f.ShowDravoEditor();
    // Search over the name column: the next hit after the previous one,
    // from the top again after an edit.
    f.SearchEdit()->SetCaption("событие");
    // The text in lower case has to find both "Событие" and "ЕщёСобытие", so the search ignores
    // letter case and matches inside a name.
    ASSERT_TRUE(f.Search());
    const int firstHit = f.Model()->FieldByName("ID_")->AsInteger();
    ASSERT_TRUE(f.Search());
    const int secondHit = f.Model()->FieldByName("ID_")->AsInteger();
    EXPECT_NE(firstHit, secondHit);
    f.SearchEdit()->SetCaption("Событие");
    // Only the letter case of the text was changed, and that already counts as an edit: the search
    // starts over and returns to the first hit.
    ASSERT_TRUE(f.Search());
    EXPECT_EQ(f.Model()->FieldByName("ID_")->AsInteger(), firstHit);
  });
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Выбранное значение не является контроллером", "Не задано имя контроллера"}));
}

// ---------------------------------------------------------------------------
// The property form.

QTreeWidgetItem* Child(QTreeWidgetItem* node, const std::string& prefix) {
  // Callers end the prefix with a space, which closes the property name, so "Поле " cannot match a
  // longer name. A null node gives null, so a missing parent shows up as a missing child.
  for (int i = 0; node && i < node->childCount(); ++i)
    if (StartsWith(node->child(i)->text(0).toStdString(), prefix)) return node->child(i);
  return nullptr;
}

TEST_F(DeveloperFormsDb, PathsRepeatedObjectsAndCycles) {
  Ptr<TProbe> root = Probe("Корень");
  Ptr<TProbe> shared = Probe("Общий");
  Ptr<TProbe> spaced = Probe("СПробелом");
  shared->Add("Поле", 2, Variant(5));
  Ptr<TProbe> element = Probe("Элемент");
  element->Add("Х", 2, Variant(1));
  auto inner = Make<TArrayList>();
  inner->Add(Obj(element));
  // The list sits inside the shared object, so its item lies three steps below the root and its
  // path has to name each of them.
  shared->Add("Список", 13, Variant(Ptr<IInterface>(static_cast<IList*>(inner.get()))));
  spaced->Add("Поле", 3, Variant(std::string("текст")));
  root->Add("Сам", 5, Obj(root));  // a cycle: the root reaches itself
  root->Add("Первый", 5, Obj(shared));
  root->Add("Имя с пробелом", 5, Obj(spaced));
  root->Add("Второй", 5, Obj(shared));
  auto items = Make<TArrayList>();
  // The same object is already reachable through "Имя с пробелом", which comes earlier, so this
  // item must appear as a repeated one.
  items->Add(Obj(spaced));
  root->Add("Элементы", 13, Variant(Ptr<IInterface>(static_cast<IList*>(items.get()))));
  WithProperties(Obj(root), 1, [&](TfPropView& f) {
    QTreeWidgetItem* top = f.Tree()->topLevelItem(0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(0).toStdString(), "Корневой объект {Interface} \"Корень\"");
    f.Tree()->SelectNode(top);
    EXPECT_EQ(f.PathEdit()->Caption(), "Объект");
    QTreeWidgetItem* self = Child(top, "Сам ");
    QTreeWidgetItem* first = Child(top, "Первый ");
    QTreeWidgetItem* second = Child(top, "Второй ");
    ASSERT_TRUE(self && first && second);
    // An object counts as repeated when the tree has already shown it. The root is shown first, so
    // its property "Сам" is repeated at once, and "Первый" takes the full place before "Второй".
    EXPECT_TRUE(f.RecordOf(self)->repeated) << "the root met again ends the cycle";
    EXPECT_TRUE(self->font(0).italic());
    EXPECT_FALSE(f.RecordOf(first)->repeated);
    EXPECT_TRUE(f.RecordOf(second)->repeated);
    EXPECT_TRUE(second->font(0).italic());
    EXPECT_FALSE(first->font(0).italic());
    f.Tree()->SelectNode(first);
    EXPECT_EQ(f.PathEdit()->Caption(), "Объект.Первый");
    // A double click on the repeated one selects the first occurrence.
    f.NodeDblClick(second);
    EXPECT_EQ(f.Tree()->Selected(), first);
    f.NodeDblClick(self);
    EXPECT_EQ(f.Tree()->Selected(), top);
    // Expanding: lazily, once.
    ASSERT_EQ(first->childCount(), 0);
    f.Tree()->ExpandNode(first);
    // The two children are "Поле" and "Список", which were not there before the node was expanded.
    ASSERT_EQ(first->childCount(), 2);
    // A collection inside: its item in brackets, and on from there.
    QTreeWidgetItem* inList = Child(first, "Список ");
    ASSERT_TRUE(inList);
    f.Tree()->ExpandNode(inList);
    QTreeWidgetItem* elementNode = Child(inList, "0 ");
    ASSERT_TRUE(elementNode);
    f.Tree()->SelectNode(elementNode);
    // Below the first level the path starts at the property under the root and no longer with
    // "Объект". The item follows its list as an index in brackets, without a dot.
    EXPECT_EQ(f.PathEdit()->Caption(), "Первый.Список[0]");
    f.Tree()->ExpandNode(elementNode);
    ASSERT_TRUE(Child(elementNode, "Х "));
    f.Tree()->SelectNode(Child(elementNode, "Х "));
    EXPECT_EQ(f.PathEdit()->Caption(), "Первый.Список[0].Х");
    f.Tree()->ExpandNode(second);
    EXPECT_EQ(second->childCount(), 0) << "a repeated object is not expanded";
    QTreeWidgetItem* spacedNode = Child(top, "Имя с пробелом ");
    f.Tree()->ExpandNode(spacedNode);
    f.Tree()->SelectNode(Child(spacedNode, "Поле "));
    // A property name with spaces is put in quotes, so that the dots of the path still separate
    // the steps.
    EXPECT_EQ(f.PathEdit()->Caption(), "\"Имя с пробелом\".Поле");
    QTreeWidgetItem* list = Child(top, "Элементы ");
    ASSERT_TRUE(list);
    f.Tree()->ExpandNode(list);
    QTreeWidgetItem* item = Child(list, "0 ");
    ASSERT_TRUE(item);
    EXPECT_TRUE(f.RecordOf(item)->repeated) << "the item is the object under \"Имя с пробелом\"";
    f.Tree()->SelectNode(item);
    // The collection right below the root is left out of the path.
    EXPECT_EQ(f.PathEdit()->Caption(), "[0]");
    f.Tree()->SelectNode(list);
    // Because its own step is left out, the collection shows the same path as the root.
    EXPECT_EQ(f.PathEdit()->Caption(), "Объект");
  });
}

TEST_F(DeveloperFormsDb, DeepChainExpandsLevelByLevel) {
  // A chain deeper than any fixed limit: each level is built only when it
  // is expanded, and the path names every step.
  constexpr int kDepth = 60;
  Ptr<TProbe> head = Probe("Звено0");
  Ptr<TProbe> cur = head;
  // Builds 61 probes, Звено0 to Звено60, each leading to the next through "Далее".
  for (int i = 1; i <= kDepth; ++i) {
    Ptr<TProbe> next = Probe("Звено" + std::to_string(i));
    cur->Add("Далее", 5, Obj(next));
    cur = next;
  }
  cur->Add("Начало", 5, Obj(head));  // and back to the start
  WithProperties(Obj(head), 1, [&](TfPropView& f) {
    QTreeWidgetItem* node = f.Tree()->topLevelItem(0);
    // The root's children are there from the start, so each turn finds the next link and then
    // expands it, which builds the children the following turn looks for.
    for (int i = 0; i < kDepth; ++i) {
      QTreeWidgetItem* next = Child(node, "Далее ");
      ASSERT_TRUE(next) << i;
      f.Tree()->ExpandNode(next);
      node = next;
    }
    QTreeWidgetItem* back = Child(node, "Начало ");
    ASSERT_TRUE(back);
    // The last link leads back to the root, which is already in the tree. Marking it as repeated
    // is what ends the chain.
    EXPECT_TRUE(f.RecordOf(back)->repeated);
    EXPECT_EQ(back->childCount(), 0);
    f.Tree()->SelectNode(node);
    std::string expected = "Далее";
    // The first step is set before the loop, which therefore adds 59 more, one for each of the 60
    // links in all.
    for (int i = 1; i < kDepth; ++i) expected += ".Далее";
    EXPECT_EQ(f.PathEdit()->Caption(), expected);
  });
}

TEST_F(DeveloperFormsDb, SwitchesFailuresAndLongTexts) {
  Ptr<TProbe> root = Probe("Свойства");
  Ptr<TProbe> child = Probe("Ребёнок");
  child->ConnectController("Событие", Make<TNop>());
  child->Add("Код", 2, Variant(1));
  root->Add("Число", 2, Variant(42));
  // The last argument makes every read of this property throw. The properties after it must still
  // be shown.
  root->Add("Сломанное", 3, Variant(), true);
  root->Add("Длинное", 3, Variant(std::string(400, 'x')));
  root->Add("Вещественное", 1, Variant(2.75));
  root->Add("Флаг", 4, Variant(true));
  root->Add("Ребёнок", 5, Obj(child));
  root->Add("Пустое", 3, Variant());
  WithProperties(Obj(root), 1, [&](TfPropView& f) {
    QTreeWidgetItem* top = f.Tree()->topLevelItem(0);
    ASSERT_TRUE(top);
    EXPECT_EQ(Child(top, "Число ")->text(0).toStdString(), "Число {Integer}: 42");
    QTreeWidgetItem* broken = Child(top, "Сломанное ");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(EndsWith(broken->text(0).toStdString(), " - ошибка при получении значения!"));
    EXPECT_TRUE(f.RecordOf(broken)->error);
    EXPECT_EQ(broken->background(0).color(), QColor(Qt::red));
    EXPECT_EQ(broken->foreground(0).color(), QColor(Qt::white));
    EXPECT_TRUE(Child(top, "Флаг ")) << "the build goes on after a failing property";
    EXPECT_EQ(Child(top, "Флаг ")->text(0).toStdString(), "Флаг {Boolean}: да");
    // A fraction is shown as a whole number, and rounded: cutting 2.75 off would give 2.
    EXPECT_EQ(Child(top, "Вещественное ")->text(0).toStdString(), "Вещественное {Float}: 3");
    EXPECT_EQ(Child(top, "Пустое ")->text(0).toStdString(), "Пустое {String}: Unassigned");
    // The limit applies to the whole text of the node, with name and type, and counts characters.
    // In bytes the text is longer, because Cyrillic letters take two each.
    EXPECT_EQ(Utf8Length(Child(top, "Длинное ")->text(0).toStdString()), 255u);
    // Connection points on: the child shows its point.
    f.ConnSwitch()->SetChecked(true);
    f.SwitchesChanged();
    // Changing the switches rebuilds the tree, so the items found before no longer hold and are
    // looked up again from the top.
    top = f.Tree()->topLevelItem(0);
    QTreeWidgetItem* kid = Child(top, "Ребёнок ");
    ASSERT_TRUE(kid);
    QTreeWidgetItem* points = Child(kid, "Точки подключения ");
    ASSERT_TRUE(points);
    EXPECT_EQ(points->text(0).toStdString(), "Точки подключения {ConnectionPoints}: 1");
    EXPECT_EQ(points->child(0)->text(0).toStdString(), "Событие {String}: ");
    // Properties off: only object-like ones.
    f.ConnSwitch()->SetChecked(false);
    f.PropsSwitch()->SetChecked(false);
    f.SwitchesChanged();
    top = f.Tree()->topLevelItem(0);
    // Of the seven properties only "Ребёнок" holds an object, so it alone remains when plain
    // properties are switched off.
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_TRUE(StartsWith(top->child(0)->text(0).toStdString(), "Ребёнок {Interface}"));
    // Popup: "Обработчики" for an evented object opens the structure form.
    bool handlers = false;
    // The result says whether a popup is offered for the node, and handlers whether it includes
    // the item for connected handlers. Without a node there is no popup.
    EXPECT_TRUE(f.PopupOffered(top->child(0), handlers));
    EXPECT_TRUE(handlers);
    EXPECT_FALSE(f.PopupOffered(nullptr, handlers));
  });
}

TEST_F(DeveloperFormsDb, ClosingStopsARunningBuild) {
  Ptr<TProbe> root = Probe("Долгий");
  TfPropView* shown = nullptr;
  for (int i = 0; i < 50; ++i) root->Add("П" + std::to_string(i), 2, Variant(i));
  // The form is closed from within a read, so the close arrives while the tree is still being
  // built. The null check covers reads made when no form is registered.
  root->onRead = [&](const std::string& name) {
    if (name == "П10" && shown) shown->Close();
  };
  // The reads happen while the tree is built on activation; the form is
  // found before that, when it is created.
  std::string tree;
  {
    // The form is created directly and not through the controller, because the hook needs its
    // address before the build begins. OnShow and OnActivate are then called by hand in the order
    // of a real showing.
    TfPropView form(1);
    shown = &form;
    form.SetRootObject(Query<IObject>(Obj(root).AsInterface()));
    form.OnShow(&form);
    form.OnActivate(&form);
    tree = form.TreeText();
    // The hook belongs to the probe and outlives this form, so the pointer is cleared before the
    // form is destroyed.
    shown = nullptr;
    form.SetRootObject(nullptr);
  }
  // The read that was under way when the form closed still completes, so П10 has its node with the
  // value. П11 would be the next and must be missing.
  EXPECT_NE(tree.find("П10 {Integer}: 10"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("П11 "), std::string::npos) << "the build stopped at the close";
}

TEST_F(DeveloperFormsDb, ChoosingModeLoadsALayerByAlias) {
  WithProperties(Variant(), 0, [&](TfPropView& f) {
    ASSERT_TRUE(f.Choice());
    EXPECT_TRUE(f.KindBox()->Visible());
    EXPECT_EQ(f.Tree()->topLevelItemCount(), 0);
    f.KindBox()->SetItemIndex(0);
    // Setting the index only moves the selection; this call is what fills the list of names for
    // the chosen kind.
    f.ChooseKind(0);
    const std::vector<std::string> names = f.Choice()->Items();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "Бюджет.Заявки"), names.end());
    // An unknown name leaves the form empty.
    f.Choice()->SetCaption("  Нет.Такого.Слоя ");
    // Loading a name that does not exist must neither throw nor leave a node behind. The real name
    // after it is also typed with spaces around it, which have to be trimmed.
    f.LoadChosen();
    EXPECT_EQ(f.Tree()->topLevelItemCount(), 0);
    f.Choice()->SetCaption(" Бюджет.Заявки ");
    f.LoadChosen();
    ASSERT_EQ(f.Tree()->topLevelItemCount(), 1);
    EXPECT_GT(f.Tree()->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(Query<ILayer>(f.RootObject()));
    EXPECT_TRUE(f.LoadButton()->Enabled());
    // The form loaded this layer, so the test did not open it through OpenLayer. It is added to
    // layers_ so that TearDown finalizes it with the others.
    if (auto layer = Query<ILayer>(f.RootObject())) layers_.push_back(layer);
  });
}

}  // namespace
}  // namespace vt
