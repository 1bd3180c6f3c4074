// A layer's texts and small faces: context markers, comment and
// conditional nodes, the extended context, cell hints, the update
// brackets, the internal-objects face and the text form.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerTexts.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

using desctest::MakeDescription;

// Checks how a layer turns its context values and connected controllers into text. Open makes a
// fresh layer with exactly the context a test lists; the test then calls the layer and compares
// the returned strings. Handlers answer through the parameter bag the layer passes them: TProbe
// lets a lambda read and write that bag, while TConditionEvaluator returns its value directly and
// keeps a copy of the bag. Controllers connected to a layer go with it, but the evaluator is
// registered for the process, so its test checks the unregistered case first.
class TProbe : public TBaseObject, public virtual IController {
 public:
  explicit TProbe(std::function<void(IParamValues*)> action) : action_(std::move(action)) {}
  void Perform(IParamValues* params) override { action_(params); }

 private:
  std::function<void(IParamValues*)> action_;
};

// Compiles "=<number>" and "='text'"; anything else does not compile.
class TConditionEvaluator : public TBaseObject, public virtual IController, public virtual ICallConditionEvaluator {
 public:
  void Perform(IParamValues*) override {}
  Variant EvaluateCondition(const std::string& text, IInterface*, IParamValues* params) override {
    // Copied before the expression is checked, so a call that throws still leaves its bag for the
    // test to inspect.
    lastBag = params ? params->CloneBag() : nullptr;
    const std::string body = text.substr(1);
    // The size check keeps a lone quote from matching as both ends, where size() - 2 would wrap
    // around. "='да'" gives да without its quotes.
    if (body.size() >= 2 && body.front() == '\'' && body.back() == '\'')
      return Variant(body.substr(1, body.size() - 2));
    for (char c : body)
      if (c < '0' || c > '9') throw Exception("не компилируется: " + body);
    // The digits come back as a string, so "=12" yields the text "12".
    return Variant(body);
  }
  Ptr<IParamValues> lastBag;
};

class LayerTextsTest : public ::testing::Test {
 protected:
  // The layer is released while the process globals still exist.
  void TearDown() override {
    layer = nullptr;
    FreeGlobalVars();
  }
  // Can be called repeatedly in one test, as each call replaces the layer. Clearing first leaves
  // only the listed names to be substituted.
  void Open(std::vector<std::pair<std::string, Variant>> context) {
    layer = TLayer::Create(MakeDescription(41, "LayerData", false, 0, "Тест.Тексты"));
    layer->OpenEmpty();
    Ptr<IVariables> c = layer->GetContextParams();
    ASSERT_TRUE(c);
    c->Clear();
    for (auto& [n, v] : context) c->SetValue(n, v);
  }
  Ptr<TLayer> layer;
};

// An empty value depends on the form: <Год> prints two quotes, while <!--Год--нет--> falls back to
// нет. A node whose name is not in the context gives its default, or nothing if it has none.
TEST_F(LayerTextsTest, MarkersAndCommentNodes) {
  struct Case {
    std::vector<std::pair<std::string, Variant>> context;
    std::string text, expected;
  } cases[] = {
      {{{"Год", Variant(2021)}}, "Отчёт за <Год> год", "Отчёт за 2021 год"},
      {{{"Год", Variant(std::string())}}, "Отчёт за <Год> год", "Отчёт за '' год"},
      {{{"Год", Variant(2021)}}, "<Год>, <ГОД>, <год>", "2021, 2021, 2021"},
      {{{"Год", Variant(2021)}}, "<ГОД> only", "<ГОД> only"},  // the own case must occur first
      {{{"$Год", Variant(2021)}}, "<$Год>/<Год>", "2021/2021"},
      {{{"Год", Variant(std::string())}}, "<!--Год--нет-->\n", "нет\n"},
      {{{"Год", Variant(2021)}}, "<!--Год--нет-->\n", "2021\n"},
      {{{"Год", Variant(2021)}}, "a<!-- комментарий -->b", "ab"},
      {{{"Год", Variant(2021)}}, "a<!--x--по умолчанию-->b", "aпо умолчаниюb"},
      {{}, "текст <!--x--y--> конец", "текст y конец"},
      // a value that holds its own node is not scanned again
      {{{"Год", Variant(std::string("<!--Год--x-->"))}}, "<!--Год--нет-->", "x"},
      {{{"Год", Variant(std::string("<Год>"))}}, "[<Год>]", "[<Год>]"},
  };
  for (const auto& c : cases) {
    Open(c.context);
    EXPECT_EQ(layer->ReplaceConstsInText(c.text), c.expected) << c.text;
  }
}

TEST_F(LayerTextsTest, ConditionalNodesTakeTheControllersValueOrTheirDefault) {
  Open({{"Год", Variant(2021)}});
  // Without the compiling controller every node takes its default.
  EXPECT_EQ(layer->ReplaceConstsInText("[<!--%12%--нет-->][<!--%12%-->]"), "[нет][]");
  auto evaluator = Make<TConditionEvaluator>();
  RegisterController(kCompileCallConditionController, evaluator);
  // "=ошибка" makes the evaluator throw; the layer absorbs that and uses the node's default, or an
  // empty string without one.
  EXPECT_EQ(layer->ReplaceConstsInText("[<!--%12%--нет-->][<!--%'да'%-->][<!--%ошибка%--нет-->][<!--%ошибка%-->]"),
            "[12][да][нет][]");
  ASSERT_TRUE(evaluator->lastBag);
  EXPECT_TRUE(evaluator->lastBag->Get_Value("ПодстановкаКонстант").AsBool());
  // Строка carries the whole source text, not just the node being evaluated.
  EXPECT_EQ(evaluator->lastBag->Get_Value("Строка").AsString(),
            "[<!--%12%--нет-->][<!--%'да'%-->][<!--%ошибка%--нет-->][<!--%ошибка%-->]");
  // An empty expression is no node.
  EXPECT_EQ(layer->ReplaceConstsInText("<!--%%--x-->"), "x");
}

TEST_F(LayerTextsTest, ExtendedContextAddsHandlerValuesAndIsCachedOnce) {
  Open({{"Год", Variant(2021)}});
  int calls = 0;
  layer->ConnectController(kExtendedContextEvent, Make<TProbe>([&](IParamValues* p) {
                             ++calls;
                             Ptr<IVariables> c = p->Get_Value(kExtendedContextParam).AsInterface().as<IVariables>();
                             c->SetValue("Месяц", Variant(5));
                           }));
  EXPECT_EQ(layer->ReplaceConstsInText("<Год>-<Месяц>"), "2021-5");
  // The handler's value reached the text but not the layer's own context, so the handler was given
  // a separate variables object.
  EXPECT_FALSE(layer->GetContextParams()->Has("Месяц"));
  Ptr<IVariables> cached = layer->GetCachedExtendedContext();
  EXPECT_EQ(layer->GetCachedExtendedContext(), cached);
  // One call came from the text replacement and one from the first cached request; the second
  // cached request returned the same object without firing the event.
  EXPECT_EQ(calls, 2);
}

TEST_F(LayerTextsTest, CellHintsFireOnlyForConnectedEvents) {
  Open({});
  EXPECT_EQ(layer->GetCustomCellHint("Поле", "текст", nullptr, 0), "");
  layer->ConnectController(kCellHintEvent, Make<TProbe>([](IParamValues* p) {
                             if (p->Get_Value(kFieldParam).AsString() == "Код")
                               p->Set_Value(kCellHintTextParam, Variant(std::string("подсказка")));
                           }));
  EXPECT_EQ(layer->GetCustomCellHint("Код", "текст", nullptr, 0), "подсказка");
  EXPECT_EQ(layer->GetCustomCellHint("Имя", "текст", nullptr, 0), "");
  EXPECT_EQ(layer->GetCustomCellHint("Код", "текст", nullptr, 3), "");  // no handbook handler
  Ptr<IInterface> source;
  layer->ConnectController(kHandbookCellHintEvent, Make<TProbe>([&](IParamValues* p) {
                             source = p->Get_Value(kCellHintSourceParam).AsInterface();
                             p->Set_Value(kCellHintTextParam, Variant(std::string("из справочника")));
                           }));
  EXPECT_EQ(layer->GetCustomCellHint("Код", "т", Ptr<IInterface>(static_cast<ILayer*>(layer.get())), 3),
            "из справочника");
  // Both sides are compared as ILayer pointers, because one object can have different addresses
  // through different interfaces.
  EXPECT_EQ(source.as<ILayer>().get(), static_cast<ILayer*>(layer.get()));
  // The connected handler sets its text unconditionally, so an empty result means its answer was
  // not used for a null source and 1.
  EXPECT_EQ(layer->GetCustomCellHint("Код", "т", nullptr, 1), "");
}

TEST_F(LayerTextsTest, UpdateBracketsFireTheirEventsWithTheLayer) {
  Open({});
  std::vector<std::string> log;
  for (const char* e : {kBeginUpdatesEvent, kEndUpdatesEvent})
    layer->ConnectController(e, Make<TProbe>([&log, e, this](IParamValues* p) {
                               log.push_back(e);
                               EXPECT_EQ(p->Get_Value(kLayerParam).AsInterface().as<ILayer>().get(),
                                         static_cast<ILayer*>(layer.get()));
                             }));
  layer->BeginUpdates();
  layer->EndUpdates();
  EXPECT_FALSE(layer->GetObjectAdapterItf());
  layer->ReleaseObjectAdapterItf();
  // The two adapter calls add one more end event with no matching begin, although no adapter is
  // returned.
  EXPECT_EQ(log, (std::vector<std::string>{"НачалоИзменений", "ОкончаниеИзменений", "ОкончаниеИзменений"}));
}

TEST_F(LayerTextsTest, SmallFaces) {
  Open({});
  EXPECT_FALSE(layer->GetInternalObjects());
  EXPECT_EQ(layer->GetInternalObjectsName(), "");
  EXPECT_EQ(layer->GetInternalObjectName(), "Тест.Тексты");
  const std::string text = layer->ToString();
  // Strictly longer, so something must precede the colon; its wording is left open.
  EXPECT_GT(text.size(), std::string(": Тест.Тексты").size());
  EXPECT_EQ(text.substr(text.size() - std::string(": Тест.Тексты").size()), ": Тест.Тексты");
}

}  // namespace
}  // namespace vt
