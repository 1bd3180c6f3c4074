// The delegates of a layer's own events, through the layer that makes them:
// which events get them and at which log threshold, the bag every
// connected controller finds, logging against the layer log level, the
// can-modify-field answer of native and plain listeners, field hints, and
// which walks over a layer's rows are heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayerDelegates.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

// Keeps a copy of every bag it is run with.
class TBagKeeper : public TBaseObject, public virtual IController {
 public:
  // The bag is cloned at the moment of the call, so later changes to the caller's bag cannot alter
  // what a test examines afterwards.
  void Perform(IParamValues* params) override { bags.push_back(params->CloneBag()); }
  std::vector<Ptr<IParamValues>> bags;
};

// A native listener: answers its fixed value and counts the questions.
class TNativeAnswer : public TBaseObject, public virtual ICanModifyField {
 public:
  explicit TNativeAnswer(bool answer) : answer_(answer) {}
  void Perform(IParamValues* params) override { params->Set_Value(kResultParam, answer_); }
  // Counts only the direct route: an answer given through Perform and the bag leaves asked
  // unchanged, so the counter shows whether the delegate used the native call.
  bool PerformNative(ILayer*, const std::string&, bool) override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  bool answer_;
};

// A plain listener that answers "Результат" (or leaves it out) and counts
// its runs.
class TPlainAnswer : public TBaseObject, public virtual IController {
 public:
  // Any negative value leaves the result entry unset, 1 writes true, and 0 writes false.
  explicit TPlainAnswer(int answer) : answer_(answer) {}  // -1: no answer
  void Perform(IParamValues* params) override {
    ++runs;
    // CheckValue comes first so that a missing mark reads as false. The field is overwritten on
    // each run and so reflects the last one.
    disableLog = params->CheckValue(kDisableLogParam) && params->Get_Value(kDisableLogParam).AsBool();
    if (answer_ >= 0) params->Set_Value(kResultParam, answer_ == 1);
  }
  int runs = 0;
  bool disableLog = false;

 private:
  int answer_;
};

// Gives a fixed hint.
class THintGiver : public TBaseObject, public virtual IController, public virtual ILayerFieldHint {
 public:
  explicit THintGiver(std::string hint) : hint_(std::move(hint)) {}
  void Perform(IParamValues*) override {}
  std::string GetHint(ILayer*, const std::string&) override { return hint_; }

 private:
  std::string hint_;
};

// Collects log lines and bag keepers for each test. The log sink and the forced log level live
// outside the fixture, so TearDown has to put both back or they would reach into the next test.
class LayerDelegatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink([this](const std::string& text, int, int) { logged.push_back(text); });
  }
  void TearDown() override {
    // The sink captured this, so it has to be detached before the fixture dies; a later log line
    // would otherwise write into a destroyed vector.
    SetLogSink(nullptr);
    ForceLayerLogLevel(-1);
    // A kept bag refers to the layer, and the layer holds the keeper as its listener, which can
    // form a reference loop. Emptying the bags breaks it; dropping the keepers alone would leave
    // it closed.
    for (auto& k : keepers) k->bags.clear();
    keepers.clear();
    FreeGlobalVars();
  }
  static Ptr<TLayer> NewLayer() {
    auto d = MakeDescription(7, "Tbl", false, 0, "Тест.Слой");
    AddField(*d, {.Name = "Name", .Type = 3});
    return TLayer::Create(d, 0);
  }
  Ptr<TBagKeeper> Keeper() {
    keepers.push_back(Make<TBagKeeper>());
    return keepers.back();
  }
  int EventLines(const std::string& event) const {
    return static_cast<int>(std::count(logged.begin(), logged.end(), "Событие датасета " + event));
  }

  std::vector<std::string> logged;
  std::vector<Ptr<TBagKeeper>> keepers;
};

// Connects a keeper to each name from LayerEventNames and records the threshold of its delegate.
// Comparing whole maps catches a changed threshold, an event that is missing and one that is new.
TEST_F(LayerDelegatesTest, LayerEventsGetLayerDelegatesWithTheirThresholds) {
  std::map<std::string, int> expected;
  for (const char* e :
       {"ДоПринятияИзменений", "ПослеПринятияИзменений", "ДоУдаленияЗаписи", "ПослеУдаленияЗаписи",
        "ДоСохраненияИзменений", "ПослеСохраненияИзменений", "ДоОтменыИзменений", "ПослеОтменыИзменений",
        "ОшибкаСохраненияИзменений", "ДоНастройкиСлоя", "ПослеНастройкиСлоя", "НастройкаСлояИсточника",
        "ДоФильтрацииЗаписей", "ПослеФильтрацииЗаписей", "ДоОтменыИзмененийЗаписи", "ПослеОтменыИзмененийЗаписи",
        "ВыборЗаписиИзСправочника", "ПослеОткрытияДанныхСлоя", "ПолучитьРасширенныйКонтекстСлоя", "ДоВставкиЗаписи",
        "ПослеВставкиЗаписи", "ДоНачалаРедактированияЗаписи", "ПослеНачалаРедактированияЗаписи",
        "ДоОтменыРедактированияЗаписи", "ПослеОтменыРедактированияЗаписи", "ДоПримененияИзмененийВСлое",
        "ВычислениеСлоя", "КаскадноеОбновление", "ПослеВычисленияСлоя", "СохранениеИзменений", "НоваяЗапись"})
    expected[e] = 1;
  // None of these five names is in the list above, so each assignment adds an entry and does not
  // replace a 1.
  expected["СмещениеКурсора"] = 3;
  expected["ДоСмещенияКурсора"] = 4;
  expected["ПослеСмещенияКурсора"] = 4;
  expected["ЗакачкаЗаписи"] = 4;
  expected["МожноРедактироватьПоле"] = 3;

  Ptr<TLayer> layer = NewLayer();
  std::map<std::string, int> found;
  for (const std::string& event : LayerEventNames()) {
    layer->ConnectController(event, Keeper());
    // An event whose delegate is of another type is left out of found, so the map comparison
    // reports it if it is expected.
    if (Ptr<TLayerControllerDelegate> d = layer->GetDelegate(event).as<TLayerControllerDelegate>())
      found[event] = d->LogThreshold();
  }
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(layer->GetDelegate("МожноРедактироватьПоле").as<TCanModifyFieldDelegate>());
}

TEST_F(LayerDelegatesTest, LogLevelDecidesBetweenLoggingAndTheDisableLogMark) {
  struct Case {
    int level;
    const char* event;
    bool logs;
  };
  // An event is logged when the level reaches its threshold. With threshold 3, level 2 gives no
  // line and level 3 does; with threshold 1, level 0 gives none and level 2 does; with threshold
  // 4, level 3 gives none and level 4 does.
  for (const Case& c : {Case{2, "СмещениеКурсора", false}, Case{2, "ДоСохраненияИзменений", true},
                        Case{0, "ДоСохраненияИзменений", false}, Case{3, "СмещениеКурсора", true},
                        Case{3, "ЗакачкаЗаписи", false}, Case{4, "ЗакачкаЗаписи", true}}) {
    ForceLayerLogLevel(c.level);
    logged.clear();
    Ptr<TLayer> layer = NewLayer();
    Ptr<TBagKeeper> keeper = Keeper();
    layer->ConnectController(c.event, keeper);
    auto bag = NewParams({{"Своё", 1}});
    layer->FireEvent(c.event, bag.get());
    ASSERT_EQ(keeper->bags.size(), 1u) << c.event;
    IParamValues& seen = *keeper->bags[0];
    EXPECT_EQ(seen.AsItf<ILayer>(kLayerParam), Ptr<ILayer>(layer)) << c.event;
    EXPECT_EQ(seen.AsString(kEventNameParam), c.event);
    EXPECT_EQ(seen.Get_Value("Своё").AsInt(), 1) << "the caller's entries stay";
    // For a logged event the mark is absent and not merely false, so a listener has to check for
    // the entry before reading it.
    EXPECT_EQ(seen.CheckValue(kDisableLogParam), !c.logs) << c.event << " at " << c.level;
    if (!c.logs) {
      EXPECT_TRUE(seen.Get_Value(kDisableLogParam).AsBool());
      EXPECT_TRUE(logged.empty()) << c.event << " at " << c.level;
    } else {
      EXPECT_EQ(EventLines(c.event), 1) << c.event << " at " << c.level;
    }
    keeper->bags.clear();
  }
}

TEST_F(LayerDelegatesTest, CursorMovesAtOrdinaryLevelLogNothing) {
  ForceLayerLogLevel(2);
  Ptr<TLayer> layer = NewLayer();
  Ptr<TBagKeeper> keeper = Keeper();
  layer->ConnectController("СмещениеКурсора", keeper);
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();
  ds.AppendRecord({});
  ds.AppendRecord({});
  // Opening and appending can already have produced events, so both records are emptied to leave
  // just what First causes.
  logged.clear();
  keeper->bags.clear();
  ds.First();
  ASSERT_FALSE(keeper->bags.empty());
  for (const Ptr<IParamValues>& bag : keeper->bags) {
    EXPECT_TRUE(bag->Get_Value(kDisableLogParam).AsBool());
    EXPECT_EQ(bag->AsString(kEventNameParam), "СмещениеКурсора");
  }
  EXPECT_TRUE(logged.empty());
}

TEST_F(LayerDelegatesTest, CanModifyFieldCombinesNativeAndPlainListeners) {
  ForceLayerLogLevel(2);
  {
    // A controller that leaves no answer, and nothing else: true.
    Ptr<TLayer> layer = NewLayer();
    auto silent = Make<TPlainAnswer>(-1);
    layer->ConnectController("МожноРедактироватьПоле", silent);
    EXPECT_TRUE(layer->CanModifyField("Name", true));
    EXPECT_EQ(silent->runs, 1);
    EXPECT_TRUE(silent->disableLog) << "below level 4 plain listeners are told not to log";
  }
  {
    // The first native "no" stops the natives after it; plain ones still
    // run and cannot turn the answer back.
    Ptr<TLayer> layer = NewLayer();
    auto first = Make<TNativeAnswer>(false), later = Make<TNativeAnswer>(true);
    auto plainYes = Make<TPlainAnswer>(1), plainSilent = Make<TPlainAnswer>(-1);
    layer->ConnectController("МожноРедактироватьПоле", first);
    layer->ConnectController("МожноРедактироватьПоле", plainYes);
    layer->ConnectController("МожноРедактироватьПоле", later);
    layer->ConnectController("МожноРедактироватьПоле", plainSilent);
    // Traced in connection order: first says no, plainYes runs and writes true without effect,
    // later is skipped, and plainSilent still runs.
    EXPECT_FALSE(layer->CanModifyField("Name", false));
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(later->asked, 0);
    EXPECT_EQ(plainYes->runs, 1);
    EXPECT_EQ(plainSilent->runs, 1);
  }
  {
    // A plain "no" first: the native after it is no longer asked; a
    // disabled delegate answers true and asks no one.
    Ptr<TLayer> layer = NewLayer();
    auto native = Make<TNativeAnswer>(true);
    auto plainNo = Make<TPlainAnswer>(0);
    layer->ConnectController("МожноРедактироватьПоле", plainNo);
    layer->ConnectController("МожноРедактироватьПоле", native);
    EXPECT_FALSE(layer->CanModifyField("Name", true));
    EXPECT_EQ(native->asked, 0);
    layer->GetDelegate("МожноРедактироватьПоле")->SetDisabled(true);
    EXPECT_TRUE(layer->CanModifyField("Name", true));
    EXPECT_EQ(native->asked, 0);
    // The one run belongs to the call before disabling, so an unchanged count shows that the
    // disabled delegate ran nobody.
    EXPECT_EQ(plainNo->runs, 1);
  }
  ForceLayerLogLevel(4);
  Ptr<TLayer> layer = NewLayer();
  auto plain = Make<TPlainAnswer>(1);
  layer->ConnectController("МожноРедактироватьПоле", plain);
  EXPECT_TRUE(layer->CanModifyField("Name", true));
  EXPECT_FALSE(plain->disableLog);
}

TEST_F(LayerDelegatesTest, HintsJoinTheNonBlankOnes) {
  struct Case {
    std::vector<std::string> hints;
    std::string expected;
  };
  // Blank hints are dropped whole, but a kept hint is not trimmed: "A" and " B " give "A", a CR LF
  // pair and " B " with both spaces.
  for (const Case& c : {Case{{"A", "  "}, "A"}, Case{{"  ", "A"}, "A"}, Case{{"A", " B "}, "A\r\n B "},
                        Case{{"", "\t"}, ""}, Case{{}, ""}}) {
    Ptr<TLayer> layer = NewLayer();
    // This listener gives no hints. It shows that such listeners are passed over, and it gives the
    // event a listener in the case with an empty hint list.
    layer->ConnectController("МожноРедактироватьПоле", Make<TPlainAnswer>(-1));
    for (const std::string& h : c.hints) layer->ConnectController("МожноРедактироватьПоле", Make<THintGiver>(h));
    Ptr<ILayerFieldHint> hints = layer->GetDelegate("МожноРедактироватьПоле").as<ILayerFieldHint>();
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->GetHint(layer.get(), "Name"), c.expected);
    layer->GetDelegate("МожноРедактироватьПоле")->SetDisabled(true);
    EXPECT_EQ(hints->GetHint(layer.get(), "Name"), "");
  }
}

TEST_F(LayerDelegatesTest, CursorMovesAreUnheardUntilAHandlerOfTheCursorListens) {
  // A new layer for each event is needed, since a cursor handler left from the previous pass would
  // already make the moves heard.
  for (const char* event : {"ДоСмещенияКурсора", "ПослеСмещенияКурсора", "СмещениеКурсора"}) {
    Ptr<TLayer> layer = NewLayer();
    layer->OpenEmpty();
    TStaticSet& ds = *layer->GetData();
    EXPECT_TRUE(CursorMovesUnheard(ds)) << "the customizer's hook alone";
    layer->ConnectController("ДоПринятияИзменений", Keeper());
    EXPECT_TRUE(CursorMovesUnheard(ds)) << "a handler of another event";
    layer->ConnectController(event, Keeper());
    EXPECT_FALSE(CursorMovesUnheard(ds)) << event;
  }
  Ptr<TLayer> layer = NewLayer();
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();
  // SetOnOperation returns the hook it replaces, so own holds the customizer's hook and not the
  // new lambda. Moving it back below makes the moves unheard again.
  TOperationHook own = ds.SetOnOperation([](TStaticSet&, int, bool) {});
  EXPECT_FALSE(CursorMovesUnheard(ds)) << "a hook of its own";
  ds.SetOnOperation(std::move(own));
  EXPECT_TRUE(CursorMovesUnheard(ds));
  TStaticSet plain;
  EXPECT_TRUE(CursorMovesUnheard(plain));
}

TEST_F(LayerDelegatesTest, PrintedRowsAreTheSameHeardOrNotAndTheHandlersHearEveryMove) {
  auto print = [](TLayer& layer) {
    std::vector<std::string> lines;
    PrintEntryRows(*layer.GetData(), {"Name", "Name"}, [&](const std::string& l) { lines.push_back(l); });
    return lines;
  };
  const std::vector<std::string> expected = {"rows: 3", "row: Name=а; Name=а", "row: Name=; Name=",
                                             "row: Name=в; Name=в"};
  for (bool heard : {false, true}) {
    Ptr<TLayer> layer = NewLayer();
    layer->OpenEmpty();
    TStaticSet& ds = *layer->GetData();
    for (const char* v : {"а", "", "в"}) ds.AppendRecord({Variant(std::string(v))});
    Ptr<TBagKeeper> keeper = Keeper();
    if (heard) layer->ConnectController("ПослеСмещенияКурсора", keeper);
    ds.Last();
    // Last moves the cursor and can reach the keeper, so its bags are emptied before the walk is
    // counted.
    keeper->bags.clear();
    EXPECT_EQ(print(*layer), expected) << heard;
    // The heard pass has to yield three after-move bags for three rows. In the other pass the
    // keeper is connected to nothing and stays empty.
    EXPECT_EQ(keeper->bags.size(), heard ? 3u : 0u);
    // With or without a listener the walk ends in the same place, past the end with the record
    // number still at 3.
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.EventsEnabled(ekOperation) && ds.EventsEnabled(ekCursorMove)) << "the events are on again";
  }
}

}  // namespace
}  // namespace vt
