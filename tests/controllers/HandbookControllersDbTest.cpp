// The handbook controllers over the demo request lines (the field
// "ВидРасходов" refers to the handbook "НСИ.ВидыРасходов", "КодВидаРасходов"
// is mapped from it), through their registered names; the modal handbook
// form with scripted answers; the hand-down of a user condition.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/controllers/HandbookControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// The forms are made offscreen.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

std::string ErrorOfHandbookControllersDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A handbook form as the object factory hands it out: it changes the
// layer's edit mode and locks its dataset while it shows, then fails or
// answers.
class TTrialForm : public TBaseObject, public virtual ILayerHandbookForm {
 public:
  explicit TTrialForm(bool fails) : fails_(fails) {}
  int ShowHandbookEx(ILayer& layer, const std::string& caption, IVariables*) override {
    shownCaption = caption;
    layer.GetCustomizer()->SetEditMode(7);
    layer.GetData()->SetReadOnly(true);
    if (fails_) throw Exception("форма не открылась");
    return mrOk;
  }
  static inline std::string shownCaption;

 private:
  bool fails_;
};

class HandbookControllersDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    DemoDbSuite::SetUp();
    // No handbook form registered (the screens' modal form serves) unless a
    // case registers its own: the start-up registers the full one when the
    // layer views' unit is linked.
    ObjectFactory().UnregisterFactory(kLayerHandbookFormClass);
    if (auto d = ScriptedDialogs()) d->Reset();
  }
  void TearDown() override {
    ObjectFactory().UnregisterFactory(kLayerHandbookFormClass);
    if (auto d = ScriptedDialogs()) d->Reset();
    DemoDbSuite::TearDown();
  }
  Ptr<ILayer> Lines() {
    Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки.Строки", {}, {});
    layer->GetData()->First();
    return layer;
  }
  static TLayerHandbookObject* Handbook(ILayer& layer, const std::string& field) {
    auto* customizer = dynamic_cast<TLayerCustomizer*>(layer.GetCustomizer().get());
    if (!customizer) return nullptr;
    for (const auto& [name, info] : customizer->GetLinkedFieldsList())
      if (name == field) return dynamic_cast<TLayerHandbookObject*>(info.get());
    return nullptr;
  }
  static Ptr<IParamValues> Ask(const char* controller, const Ptr<ILayer>& layer, const char* field) {
    auto bag = NewParams({{"Слой", Variant(layer)}, {"ИмяПоля", field}});
    CreateController(controller)->Perform(bag.get());
    return bag;
  }
};

TEST_F(HandbookControllersDbTest, AFieldReachesItsHandbookItselfOrThroughItsMasterField) {
  Ptr<ILayer> lines = Lines();
  TLayerHandbookObject* kinds = Handbook(*lines, "ВидРасходов");
  ASSERT_TRUE(kinds);
  Ptr<ILayer> source = kinds->GetSourceLayer();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetAlias(), "НСИ.ВидыРасходов");
  struct Case {
    const char* field;
    bool found;
  };
  for (const Case& c : {Case{"ВидРасходов", true}, Case{"КодВидаРасходов", true}, Case{"Единица", true},
                        Case{"Примечание", false}, Case{"НетТакогоПоля", false}}) {
    SCOPED_TRACE(c.field);
    auto bag = Ask(kHandbookSourceLayerController, lines, c.field);
    EXPECT_EQ(bag->CheckValue("СлойИсточник"), c.found);
    if (c.found && std::string(c.field) != "Единица")
      EXPECT_EQ(bag->Get_Value("СлойИсточник").AsItf<ILayer>().get(), source.get());
  }
  // The mapped field refreshes the handbook of its master: the opened
  // source layer is let go and read again when next asked.
  ASSERT_TRUE(kinds->OpenedSourceLayer());
  TLayerHandbookObject* units = Handbook(*lines, "Единица");
  ASSERT_TRUE(units);
  units->GetSourceLayer();
  Ask(kRefreshHandbookController, lines, "КодВидаРасходов");
  EXPECT_FALSE(kinds->OpenedSourceLayer());
  EXPECT_TRUE(units->OpenedSourceLayer());
  // A field without a handbook is no error.
  EXPECT_NO_THROW(Ask(kRefreshHandbookController, lines, "Примечание"));
  EXPECT_NE(ErrorOfHandbookControllersDbTest([&] { CreateController(kRefreshHandbookController)->Perform(NewParams({{"Слой", Variant(lines)}}).get()); })
                .find("ИмяПоля"),
            std::string::npos);
}

TEST_F(HandbookControllersDbTest, TheSourceFilterIsSetForTheNamedFieldInAnyLetterCase) {
  Ptr<ILayer> lines = Lines();
  TLayerHandbookObject* kinds = Handbook(*lines, "ВидРасходов");
  ASSERT_TRUE(kinds);
  kinds->DropEntityList();
  const int all = kinds->GetEntityList()->Count();
  ASSERT_GT(all, 1);
  auto filter = [&](Variant handler, const char* field) {
    auto bag = NewParams({{"ОбработчикСправочника", handler}, {"ИмяПоля", field}, {"Фильтр", "Код = 1"}});
    CreateController(kSetHandbookSourceFilterController)->Perform(bag.get());
    kinds->DropEntityList();
    return kinds->GetEntityList()->Count();
  };
  const Variant self(Ptr<IInterface>(static_cast<IObject*>(kinds)));
  EXPECT_EQ(filter(self, "Единица"), all);  // another field: nothing
  EXPECT_EQ(filter(self, "видрасходов"), 1);
  // A linked field that is no handbook is left alone; an object that is no
  // linked field fails the cast.
  auto* customizer = dynamic_cast<TLayerCustomizer*>(lines->GetCustomizer().get());
  ASSERT_TRUE(customizer);
  for (const auto& [name, info] : customizer->GetLinkedFieldsList())
    if (!dynamic_cast<TLayerHandbookObject*>(info.get()))
      EXPECT_NO_THROW(filter(Variant(Ptr<IInterface>(static_cast<IObject*>(info.get()))), name.c_str())) << name;
  EXPECT_NE(ErrorOfHandbookControllersDbTest([&] { filter(Variant(lines), "ВидРасходов"); }), "<no error>");
  EXPECT_NE(ErrorOfHandbookControllersDbTest([&] { filter(Variant(5), "ВидРасходов"); }), "<no error>");
}

TEST_F(HandbookControllersDbTest, TheModalHandbookLeavesTheLayerEditableWhateverTheFormDid) {
  ASSERT_TRUE(kOffscreen);
  Ptr<ILayer> lines = Lines();
  auto dialogs = ScriptedDialogs();
  ASSERT_TRUE(dialogs);
  Ptr<ILayerCustomizer> customizer = lines->GetCustomizer();
  customizer->SetEditMode(1);
  auto show = [&](std::optional<bool> control) {
    auto bag = NewParams({{"Слой", Variant(lines)}, {"Заголовок", "Виды расходов"}});
    if (control) bag->Set_Value(kHandbookFormControlParam, Variant(*control));
    CreateController(kShowHandbookModalController)->Perform(bag.get());
    return bag->Get_Value(kResultParam);
  };
  // The form made from the screens' modal form: the dataset is read-only
  // while it waits for the user.
  bool lockedWhileShown = false;
  std::string caption;
  dialogs->SetAnswerer([&](const TDialogRecord& r) {
    lockedWhileShown = lines->GetData()->ReadOnly();
    caption = r.text;  // the form's caption; the record's caption is the form's name
    return int(mrOk);
  });
  EXPECT_EQ(show(std::nullopt).AsInt(), mrOk);
  EXPECT_TRUE(lockedWhileShown);
  EXPECT_EQ(caption, "Виды расходов");
  EXPECT_FALSE(lines->GetData()->ReadOnly());
  EXPECT_EQ(customizer->GetEditMode(), 1);
  dialogs->SetAnswerer(nullptr);
  // Cancel (the safe answer) is the result.
  EXPECT_EQ(show(false).AsInt(), mrCancel);
  // An answer the form does not offer makes the form fail; the layer is
  // put back all the same.
  dialogs->PushAnswer(mrYes);
  EXPECT_NE(ErrorOfHandbookControllersDbTest([&] { show(true); }), "<no error>");
  EXPECT_FALSE(lines->GetData()->ReadOnly());
  EXPECT_EQ(customizer->GetEditMode(), 1);
  lines->GetData()->Edit();  // editable again
  lines->GetData()->Cancel();

  // The handbook form the object factory makes, asked for the control
  // feature when wanted; its failure passes through after the restore.
  std::vector<bool> controlAsked;
  bool fails = false;
  ObjectFactory().RegisterFactory(
      kLayerHandbookFormClass, Make<TClassFactory>(kLayerHandbookFormClass, [&](IParamValues* p) -> Ptr<IInterface> {
        controlAsked.push_back(p && p->CheckValue(kHandbookFormControlParam) &&
                               p->Get_Value(kHandbookFormControlParam).AsBool());
        return Make<TTrialForm>(fails);
      }));
  EXPECT_EQ(show(true).AsInt(), mrOk);
  EXPECT_EQ(TTrialForm::shownCaption, "Виды расходов");
  fails = true;
  EXPECT_EQ(ErrorOfHandbookControllersDbTest([&] { show(std::nullopt); }), "форма не открылась");
  EXPECT_EQ(controlAsked, (std::vector<bool>{true, false}));
  EXPECT_FALSE(lines->GetData()->ReadOnly());
  EXPECT_EQ(customizer->GetEditMode(), 1);
}

TEST_F(HandbookControllersDbTest, AUserConditionIsHandedDownOnlyWhenItHasText) {
  auto down = Make<TDownUserConditionToSource>();
  auto stored = ConditionConstructor()->ParseCondition("Код = 1");
  struct Case {
    const char* what;
    Variant source;  // Empty: absent
    bool handed;
  };
  for (const Case& c : {Case{"a text", Variant("Код = 2"), true}, Case{"a condition", Variant(stored), true},
                        Case{"an empty text", Variant(""), false}, Case{"absent", Variant(), false}}) {
    SCOPED_TRACE(c.what);
    Ptr<IVariables> source = CoVariables::Create();
    Ptr<IVariables> dest = CoVariables::Create();
    dest->SetValue("Condition", "прежнее");
    source->SetValue("$Source.Прочее", 1);
    if (!c.source.IsEmpty()) source->SetValue("$Source.Condition", c.source);
    auto event = Make<TAssignParamsEvent>(nullptr, source, dest, 1);
    auto bag = NewParams({{kAssignParamsEventParam, Variant(Ptr<IInterface>(static_cast<IAssignParamsEvent*>(event.get())))}});
    down->Perform(bag.get());
    EXPECT_EQ(dest->Count(), 1);
    if (c.handed)
      EXPECT_TRUE(dest->Value("Condition") == c.source);
    else
      EXPECT_EQ(dest->Value("Condition").AsString(), "прежнее");
  }
}

}  // namespace
}  // namespace vt
