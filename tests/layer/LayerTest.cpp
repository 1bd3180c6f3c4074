// The live layer: construction, copies, events, properties, variables and
// attributes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/DetailControllers.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/AppliedTypes.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

// Writes its tag into a shared log and keeps the last bag it saw.
class TRecorderLayerTest : public TBaseObject, public virtual IController {
 public:
  // The log is borrowed, not owned, so it must outlive the recorder; the fixture's own log member
  // is what gets passed in.
  TRecorderLayerTest(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  // Each call overwrites last, and a call without a bag resets it to null. That is why tests put
  // ASSERT_TRUE on last before they read from it.
  void Perform(IParamValues* params) override {
    log_->push_back(tag_);
    last = params ? params->CloneBag() : nullptr;
  }
  Ptr<IParamValues> last;

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

// Holds the shared log and a list of the recorders handed out. Controllers append their tags to
// the one log, so its contents show both which events ran and in what order across several
// controllers.
class LayerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A recorder's last bag holds the layer that holds the recorder.
    for (const Ptr<TRecorderLayerTest>& r : recorders) {
      // The references form a ring: bag to layer, layer to delegate, delegate to recorder,
      // recorder back to bag. With reference counting, none of them would be freed unless one link
      // is cut here, before the list lets go of the recorders.
      r->last = nullptr;
    }
    recorders.clear();
    // The hooks are global, and several tests install lambdas that capture their own locals by
    // reference. Putting back a default set keeps a later test from calling into a finished one.
    LayerServiceHooks() = TLayerServiceHooks();
    FreeGlobalVars();
  }

  // Builds a new description on each call, so layers in one test never share one by accident. The
  // defaults matter to the tests: id 7 and the alias are asserted literally, and "Tbl" is a table
  // name that makes the layer neither calculated nor layer data.
  static Ptr<TLayerDescription> Description(int id = 7, const std::string& table = "Tbl",
                                            const std::string& alias = "Тест.Слой") {
    auto d = MakeDescription(id, table, false, 0, alias);
    AddField(*d, {.Name = "Name", .Type = 3});
    AddField(*d, {.Name = "Amount", .Type = 1});
    return d;
  }
  static Ptr<TLayer> NewLayer(TLayerOptions options = 0) { return TLayer::Create(Description(), options); }
  // Use this rather than making a recorder directly: only recorders listed here have their last
  // bag dropped in TearDown.
  Ptr<TRecorderLayerTest> Recorder(const std::string& tag) {
    recorders.push_back(Make<TRecorderLayerTest>(&log, tag));
    return recorders.back();
  }

  std::vector<std::string> log;
  std::vector<Ptr<TRecorderLayerTest>> recorders;
};

TEST_F(LayerTest, CreateRefusesMissingDescriptionOrPrototype) {
  try {
    // The typed null pointer selects the overload, description here and prototype below; a bare
    // nullptr would not say which one is meant.
    TLayer::Create(Ptr<ILayerDescription>(), 0);
    // FAIL records the failure and returns from the test, so the catch below does not swallow it.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayer.Create: ADescription = nil");
  }
  try {
    TLayer::Create(Ptr<ILayer>(), nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayer.Create: Prototype = nil");
  }
}

TEST_F(LayerTest, CreateBuildsFieldsSystemFieldsAndEntityColumn) {
  Ptr<TLayer> layer = NewLayer();
  TStaticSet* data = layer->GetData();
  ASSERT_NE(data, nullptr);
  // The dataset exists as soon as the layer is created, with update caching already on, but it
  // stays closed until something such as OpenEmpty opens it.
  EXPECT_TRUE(data->CachedUpdates());
  EXPECT_FALSE(data->Active());
  ASSERT_NE(data->FindField("Name"), nullptr);
  ASSERT_NE(data->FindField("Amount"), nullptr);
  EXPECT_NE(data->FindField("ID"), nullptr);  // system field
  // The entity index column is not in the description; the layer adds it itself, next to the
  // system field checked above.
  TField* entity = data->FindField(kEntityIndexField);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->DataType(), TFieldType::ftInteger);
  EXPECT_EQ(layer->GetLayerID(), 7);
  EXPECT_EQ(layer->GetAlias(), "Тест.Слой");
  EXPECT_FALSE(layer->IsCalculatedLayer());
  EXPECT_EQ(layer->GetDescriptionEx(), nullptr);
  EXPECT_TRUE(layer->GetContextParams());
  EXPECT_EQ(layer->GetCaption(), nullptr);
}

TEST_F(LayerTest, TableNameDecidesCalculatedAndLayerDataClass) {
  // The table name is compared without regard to case, so this odd spelling still counts as
  // calculated.
  EXPECT_TRUE(TLayer::Create(Description(1, "cAlCdAtA"))->IsCalculatedLayer());
  // A name that carries a number after "LayerData" still falls in the layer data class. The
  // override then beats the name in both directions: -1 forces false here, and 1 forces true on
  // the plain "Tbl" layer below.
  Ptr<TLayer> ld = TLayer::Create(Description(2, "LayerData12"));
  EXPECT_TRUE(ld->FromLayerData());
  ld->SetLayerDataClassOverride(-1);
  EXPECT_FALSE(ld->FromLayerData());
  Ptr<TLayer> other = TLayer::Create(Description(3, "Tbl"));
  EXPECT_FALSE(other->FromLayerData());
  other->SetLayerDataClassOverride(1);
  EXPECT_TRUE(other->FromLayerData());
}

TEST_F(LayerTest, CloneIsIndependentOfItsPrototype) {
  // The prototype gets a nonzero option so that comparing the options of the copy proves they were
  // carried over, not that both are at their default.
  Ptr<TLayer> proto = NewLayer(lobEnumsAsStrings);
  auto rec = Recorder("r");
  proto->ConnectController("ДоВставкиЗаписи", rec);
  // This event uses a delegate that gathers a boolean result (see
  // DelegateKindsFollowTheEventTable), so cloning is checked for that kind of delegate too.
  proto->ConnectController("МожноВставить", rec);
  proto->GetContextParams()->SetValue("A", 1);

  Ptr<TLayer> copy = Query<TLayer>(proto->Clone());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), proto.get());
  EXPECT_EQ(copy->GetLayerOptions(), proto->GetLayerOptions());
  EXPECT_NE(copy->GetDescription(), proto->GetDescription());
  EXPECT_NE(copy->GetData(), proto->GetData());
  EXPECT_NE(copy->GetContextParams(), proto->GetContextParams());
  EXPECT_EQ(copy->GetLayerID(), 7);
  EXPECT_NE(copy->GetData()->FindField("Name"), nullptr);

  // Same controllers on the same events.
  for (const char* ev : {"ДоВставкиЗаписи", "МожноВставить"}) {
    Ptr<IControllerDelegate> d = copy->GetDelegate(ev);
    ASSERT_TRUE(d) << ev;
    ASSERT_EQ(d->ListenerCount(), 1);
    // Controllers are shared, not cloned: the copy's delegate holds the very same recorder object,
    // so anything a controller remembers is common to both layers.
    EXPECT_EQ(d->GetListener(0), Ptr<IController>(rec));
  }
  // Context, description and data are the copy's own.
  copy->GetContextParams()->SetValue("B", 2);
  EXPECT_FALSE(proto->GetContextParams()->Has("B"));
  // "A" was set before the clone was made, so a copy starts without the context values of its
  // prototype, and "B" above shows that later values do not travel back.
  EXPECT_FALSE(copy->GetContextParams()->Has("A"));
  copy->GetDescription()->GetFieldsDescription()->FindByName("Name")->SetDisplayLabel("Другое");
  EXPECT_NE(proto->GetDescription()->GetFieldsDescription()->FindByName("Name")->GetDisplayLabel(), "Другое");
  copy->OpenEmpty();
  copy->GetData()->AppendRecord({});
  EXPECT_FALSE(proto->GetData()->Active());
  // A controller connected to the copy stays off the prototype.
  copy->ConnectController("ДоУдаленияЗаписи", Recorder("x"));
  // GetDelegate gives null for an event that nothing was connected to, so this shows that the
  // prototype did not even get an empty delegate.
  EXPECT_FALSE(proto->GetDelegate("ДоУдаленияЗаписи"));
}

// Tries the three ways to silence controllers, from the widest to the narrowest: the whole layer,
// one event's delegate, one controller on one event. Every round is an Append followed by a
// Cancel, which triggers the before-insert event once and leaves the dataset ready for the next
// round.
TEST_F(LayerTest, EventsFireInConnectionOrderAndCanBeSwitchedOff) {
  Ptr<TLayer> layer = NewLayer();
  auto a = Recorder("a"), b = Recorder("b"), c = Recorder("c");
  layer->ConnectController("ДоВставкиЗаписи", a);
  layer->ConnectController("ДоВставкиЗаписи", b);
  layer->ConnectController("ДоВставкиЗаписи", c);
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();

  ds.Append();
  ds.Cancel();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(c->last);
  // The bag given to a controller names the layer, its dataset and the event, so one controller
  // can serve several events and still tell them apart.
  EXPECT_EQ(c->last->AsItf<ILayer>(kLayerParam), Ptr<ILayer>(layer));
  EXPECT_EQ(DataSetFromBag(c->last.get()), &ds);
  EXPECT_EQ(c->last->AsString(kEventNameParam), "ДоВставкиЗаписи");

  log.clear();
  layer->DisableEvents();
  ds.Append();
  ds.Cancel();
  EXPECT_TRUE(log.empty());
  layer->EnableEvents();

  // Layer-wide events are enabled again at this point, so silence here can come only from the
  // delegate's own switch.
  layer->GetDelegate("ДоВставкиЗаписи")->SetDisabled(true);
  ds.Append();
  ds.Cancel();
  EXPECT_TRUE(log.empty());
  layer->GetDelegate("ДоВставкиЗаписи")->SetDisabled(false);

  // Taking out the middle controller shows that the remaining ones keep their relative order: a,
  // c.
  layer->DisconnectController("ДоВставкиЗаписи", b);
  ds.Append();
  ds.Cancel();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(LayerTest, DatasetOperationsFireTheirEvents) {
  Ptr<TLayer> layer = NewLayer();
  const std::vector<std::string> events = {
      "ДоВставкиЗаписи", "ПослеВставкиЗаписи", "НоваяЗапись", "ДоПринятияИзменений", "ПослеПринятияИзменений",
      "ДоНачалаРедактированияЗаписи", "ПослеНачалаРедактированияЗаписи", "ДоОтменыРедактированияЗаписи",
      "ПослеОтменыРедактированияЗаписи", "ДоУдаленияЗаписи", "ПослеУдаленияЗаписи", "ИзменениеЗначенияВПоле"};
  // Each recorder's tag is the name of its event, so the log reads directly as the sequence of
  // events.
  for (const std::string& ev : events) layer->ConnectController(ev, Recorder(ev));
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();
  ds.Append();
  ds.FieldByName("Name")->SetAsString("x");
  ds.Post();
  // Edit needs a current record, which is the one just posted. Cancel undoes only this edit and
  // leaves the record in place for Delete.
  ds.Edit();
  ds.Cancel();
  ds.Delete();
  // Each of the twelve events fires exactly once. The new-record event comes between the
  // before-insert and after-insert events, so values set by its controllers are already there when
  // the after-insert controllers run.
  EXPECT_EQ(log, (std::vector<std::string>{"ДоВставкиЗаписи", "НоваяЗапись", "ПослеВставкиЗаписи",
                                           "ИзменениеЗначенияВПоле", "ДоПринятияИзменений",
                                           "ПослеПринятияИзменений", "ДоНачалаРедактированияЗаписи",
                                           "ПослеНачалаРедактированияЗаписи", "ДоОтменыРедактированияЗаписи",
                                           "ПослеОтменыРедактированияЗаписи", "ДоУдаленияЗаписи",
                                           "ПослеУдаленияЗаписи"}));
}

TEST_F(LayerTest, FieldChangeCarriesTheFieldSafely) {
  Ptr<TLayer> layer = NewLayer();
  auto rec = Recorder("change");
  layer->ConnectController("ИзменениеЗначенияВПоле", rec);
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();
  ds.Append();
  ds.FieldByName("Amount")->SetAsInteger(5);
  ASSERT_TRUE(rec->last);
  EXPECT_EQ(rec->last->AsString(kFieldNameParam), "Amount");
  // The bag yields the dataset's own field object, not a description of it: the pointers are
  // equal.
  EXPECT_EQ(FieldFromBag(rec->last.get()), ds.FieldByName("Amount"));
  ds.Cancel();
  // The field reference keeps the dataset alive even after the layer goes.
  Ptr<IParamValues> bag = rec->last;
  layer.reset();
  TField* f = FieldFromBag(bag.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FieldName(), "Amount");
}

TEST_F(LayerTest, UnknownEventNameIsRefused) {
  Ptr<TLayer> layer = NewLayer();
  // The second name is the real event "ДоПринятияИзменений" in lower case. Event names are
  // therefore matched with exact case, unlike table names and variable names, and an empty name is
  // refused as well.
  for (const std::string name : {"НесуществующееСобытие", "допринятияизменений", ""}) {
    try {
      layer->ConnectController(name, Recorder("x"));
      FAIL() << name;
    } catch (const EIllegalArgumentException& e) {
      // The exception keeps the message and the method name apart, so the text can be compared
      // here without the method in it.
      EXPECT_EQ(e.BareMessage(), "Событие не поддерживается: " + name);
      EXPECT_EQ(e.MethodName(), "CreateDelegateForEvent");
    }
  }
  // The size is fixed on purpose: adding or removing an event means updating this number and the
  // two that depend on it in the next test, the count and the last index of the connection points.
  EXPECT_EQ(LayerEventNames().size(), 72u);
  for (const std::string& name : LayerEventNames()) EXPECT_NO_THROW(layer->ConnectController(name, Recorder(name)));
}

TEST_F(LayerTest, DelegateKindsFollowTheEventTable) {
  Ptr<TLayer> layer = NewLayer();
  struct Case {
    const char* event;
    bool layerDelegate;
    bool boolResult;
  };
  // Covers the three outcomes: a layer delegate, a boolean result delegate, and neither of them.
  // "МожноРедактироватьПоле" is a layer delegate although its name resembles the boolean ones, so
  // the kind must be looked up, not guessed from the prefix.
  for (const Case& c : {Case{"ДоПринятияИзменений", true, false}, Case{"ДетальИзменена", false, false},
                        Case{"МожноВставить", false, true}, Case{"МожноУдалить", false, true},
                        Case{"МожноРедактироватьПоле", true, false}, Case{"ПолучитьСлойЗаголовка", false, false}}) {
    layer->ConnectController(c.event, Recorder(c.event));
    Ptr<IControllerDelegate> d = layer->GetDelegate(c.event);
    ASSERT_TRUE(d) << c.event;
    // The cast gives a null pointer when the delegate is of another type, and turning it into bool
    // makes a yes or no to compare with the table.
    EXPECT_EQ(static_cast<bool>(d.as<TLayerControllerDelegate>()), c.layerDelegate) << c.event;
    EXPECT_EQ(static_cast<bool>(d.as<TBoolResultControllerDelegate>()), c.boolResult) << c.event;
  }
  EXPECT_EQ(layer->GetDelegate("ПолучитьСлойЗаголовка")->Get_Kind(), 100);
  // Nothing was connected to this event in the test, so there is no delegate to return.
  EXPECT_EQ(layer->LayerDelegate("СмещениеКурсора"), nullptr);

  // The listing covers the whole event table whether or not an event has controllers: only six
  // were connected above, yet 72 points come back. The first and last entries pin the order of the
  // table.
  Ptr<IList> points = layer->EnumConnectionPoints();
  ASSERT_EQ(points->Count(), 72);
  EXPECT_EQ(points->Get(0).AsItf<IParamValues>()->AsString(kConnectionPointName), "ДоПринятияИзменений");
  EXPECT_EQ(points->Get(71).AsItf<IParamValues>()->AsString(kConnectionPointName), "СохранениеИзменений");
}

// Answers a fixed "Результат".
class TAnswer : public TBaseObject, public virtual IController {
 public:
  explicit TAnswer(bool v) : v_(v) {}
  // Needs a bag to write the answer into; unlike the recorder, it has no branch for a null one.
  void Perform(IParamValues* p) override { p->Set_Value(kResultParam, v_); }

 private:
  bool v_;
};

TEST_F(LayerTest, CanModifyFieldJoinsTheAnswers) {
  Ptr<TLayer> layer = NewLayer();
  // With no controller the answer is yes, and below a controller that leaves no result does not
  // change that.
  EXPECT_TRUE(layer->CanModifyField("Name", true));
  layer->ConnectController("МожноРедактироватьПоле", Recorder("silent"));
  EXPECT_TRUE(layer->CanModifyField("Name", true));
  layer->ConnectController("МожноРедактироватьПоле", Make<TAnswer>(false));
  layer->ConnectController("МожноРедактироватьПоле", Make<TAnswer>(true));
  // The refusal was connected first and the consent last, yet the outcome is false. So the answers
  // are joined with a logical and: one refusal is enough, and a later yes does not overwrite it.
  EXPECT_FALSE(layer->CanModifyField("Name", true));
  auto bag = NewParams({{kFieldNameParam, "Name"}});
  // Firing the event directly leaves the same joined answer in the caller's bag, so CanModifyField
  // is not the only way to get it.
  layer->FireEvent("МожноРедактироватьПоле", bag.get());
  EXPECT_FALSE(bag->AsBoolean(kResultParam));
}

TEST_F(LayerTest, CursorMovesAndPumpedRecordsReachTheirEvents) {
  Ptr<TLayer> layer = NewLayer();
  auto move = Recorder("move"), pump = Recorder("pump");
  layer->ConnectController("СмещениеКурсора", move);
  layer->ConnectController("ЗакачкаЗаписи", pump);
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();
  ds.AppendRecord({});
  ds.AppendRecord({});
  // Appending may itself move the cursor, so the log is emptied to make sure the entry found below
  // comes from First.
  log.clear();
  ds.First();
  // Looks for at least one move instead of comparing the whole log, because the number of cursor
  // events for one move is not part of what is promised here.
  EXPECT_NE(std::find(log.begin(), log.end(), "move"), log.end());
  ASSERT_TRUE(move->last);
  EXPECT_EQ(move->last->AsItf<ILayer>(kLayerParam), Ptr<ILayer>(layer));

  auto source = Make<TStaticSet>();
  // The source takes its fields from the target, so the two datasets have matching columns for the
  // pump.
  source->AssignFields(ds);
  source->Open();
  source->AppendRecord({});
  log.clear();
  ds.PumpData(*source);
  // The event fires per record pumped: one record in the source gives one entry. The dataset in
  // the bag is the receiving one, not the source.
  EXPECT_EQ(std::count(log.begin(), log.end(), "pump"), 1);
  ASSERT_TRUE(pump->last);
  EXPECT_EQ(DataSetFromBag(pump->last.get(), kPumpDataParam), &ds);
  // Without controllers the hook-up stays and runs nothing.
  layer->DisconnectController("ЗакачкаЗаписи", pump);
  log.clear();
  ds.PumpData(*source);
  EXPECT_EQ(std::count(log.begin(), log.end(), "pump"), 0);
}

TEST_F(LayerTest, RecordCancelLockRefusesCancellingOneRecord) {
  Ptr<TLayer> layer = NewLayer();
  auto before = Recorder("before"), after = Recorder("after");
  layer->ConnectController("ДоОтменыИзмененийЗаписи", before);
  layer->ConnectController("ПослеОтменыИзмененийЗаписи", after);
  layer->OpenEmpty();
  TStaticSet& ds = *layer->GetData();
  ds.AppendRecord({});
  // The edit is posted so that the record carries a cached change; without one there would be
  // nothing for RevertRecord to undo.
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("новое");
  ds.Post();
  ASSERT_EQ(ds.RecordCount(), 1);

  layer->GetCustomizer()->SetRecordCancelLock(true);
  try {
    ds.RevertRecord();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "Отмена изменения записи в настоящий момент недоступна, однако возможна отмена изменений всего "
                 "документа.");
  }
  // The refusal comes before the before-event, so controllers never hear of a cancellation that
  // will not happen, and the record keeps its edited value.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "новое");

  // Besides clearing the lock, this makes "новое" the committed value. The revert further down
  // therefore goes back to "новое" and not to the empty value the record was appended with.
  layer->CommitDataUpdates();  // clears the lock
  EXPECT_FALSE(layer->GetCustomizer()->GetRecordCancelLock());
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("ещё");
  ds.Post();
  ds.RevertRecord();
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "новое");
}

TEST_F(LayerTest, OptionsCustomizeOnlyBeyondBitZero) {
  Ptr<TLayer> layer = NewLayer();
  auto before = Recorder("before"), after = Recorder("after");
  layer->ConnectController("ДоНастройкиСлоя", before);
  layer->ConnectController("ПослеНастройкиСлоя", after);

  // This option alone is stored without running the customization events; the combination below,
  // which has further bits set, runs both of them.
  layer->SetLayerOptions(lobNoLinkedFields);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer->GetLayerOptions(), lobNoLinkedFields);

  layer->SetLayerOptions(lobNoLinkedFields | lobEnumsAsStrings | lobNoCrossConversion);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
  // Controllers before and after the customization get the same picture: the options unpacked into
  // named booleans, including a false entry for the one that was not asked for.
  for (const auto& rec : {before, after}) {
    ASSERT_TRUE(rec->last);
    EXPECT_TRUE(rec->last->AsBoolean("НеСоздаватьСвязанныеПоля"));
    EXPECT_TRUE(rec->last->AsBoolean("СоздатьПеречисленияКакСтроку"));
    EXPECT_FALSE(rec->last->AsBoolean("СоздатьПоляОбобщенияКлассификаторов"));
    EXPECT_TRUE(rec->last->AsBoolean("НеВыполнятьКроссПреобразование"));
  }
  // The three flags read back as one number: 1 + 2 + 8 = 11.
  EXPECT_EQ(layer->Get_PropValue("ОпцииСлоя").AsInt(), 11);
}

TEST_F(LayerTest, NamedPropertiesMapRussianNames) {
  Ptr<TLayer> layer = NewLayer();
  EXPECT_EQ(layer->Get_PropValue("ИДСлоя").AsInt(), 7);
  EXPECT_EQ(layer->Get_PropValue("LayerID").AsInt(), 7);
  // The Russian and the English name lead to the same context object, not to a copy of it, so
  // changes made through either are seen by the layer.
  EXPECT_EQ(layer->Get_PropValue("Параметры").AsItf<IVariables>(), layer->GetContextParams());
  EXPECT_EQ(layer->Get_PropValue("ContextParams").AsItf<IVariables>(), layer->GetContextParams());
  EXPECT_EQ(layer->Get_PropValue("Алиас").AsString(), "Тест.Слой");
  EXPECT_EQ(layer->Get_PropValue("Поле").AsItf<ILayer>(), Ptr<ILayer>(layer));
  EXPECT_EQ(layer->Get_PropValue("КоличествоДетализаций").AsInt(), 0);
  EXPECT_FALSE(layer->Get_PropValue("СлойВычислен").AsBool());
  EXPECT_FALSE(layer->Get_PropValue("ЕстьИзменения").AsBool());
  // Any index from zero up means the name is known; -1 means it is not. The index itself is not
  // fixed here.
  EXPECT_GE(layer->MapPropName("Фильтр"), 0);
  EXPECT_EQ(layer->MapPropName("НетТакого"), -1);

  layer->Set_PropValue("Фильтр", "Amount > 1");
  EXPECT_EQ(layer->GetInnerFilter(), "Amount > 1");
  layer->Set_PropValue("РежимРедактирования", 2);
  EXPECT_EQ(layer->GetEditMode(), 2);
  // The layer and its customizer agree on the edit mode, so setting it through the property is
  // enough.
  EXPECT_EQ(layer->GetCustomizer()->GetEditMode(), 2);
  layer->Set_PropValue("CaptionAliasField", "Поле1");
  EXPECT_EQ(layer->Get_PropValue("CaptionAliasField").AsString(), "Поле1");
  // The layer id can be read by name but not written; the attempt throws and is not silently
  // ignored.
  EXPECT_THROW(layer->Set_PropValue("ИДСлоя", 3), EIllegalArgumentException);

  // The listing shows the accessors of the layer behaviour: without them it
  // fails naming what is missing.
  EXPECT_THROW(layer->EnumProps(), Exception);
  // An accessor with an empty list satisfies EnumProps while adding no properties of its own.
  LayerServiceHooks().NewAccessor = [](ILayer&, const std::string&, int) -> Ptr<IPropsAccessor> {
    return Make<TListAccessor>(Make<TArrayList>());
  };
  Ptr<IList> props = layer->EnumProps();
  std::vector<std::string> names;
  for (int i = 0; i < props->Count(); ++i) names.push_back(props->Get(i).AsItf<IParamValues>()->AsString("Name"));
  const std::vector<std::string> tail = {"Параметры", "Детализация", "КоличествоДетализаций", "Поле", "Заголовок",
                                         "Алиас", "ЕстьИзменения", "Справочник", "ВыводТаблицы"};
  ASSERT_GE(names.size(), tail.size());
  // Only the last nine names are compared, so properties may be added ahead of them without
  // breaking the test.
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(tail.size()), names.end()), tail);
  // The three accessors are listed as objects of named properties, the
  // counts and texts with their own kinds.
  const int kinds[] = {pkInterface, pkAccessor, pkInteger, pkAccessor, pkInterface,
                       pkString,    pkBoolean,  pkAccessor, pkInterface};
  // Index of the first tail entry in the full list: with 20 properties and 9 names it would be 11,
  // and the loop would check 11 to 19.
  const long first = props->Count() - static_cast<long>(tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    EXPECT_EQ(props->Get(static_cast<int>(first + i)).AsItf<IParamValues>()->AsInteger(accPropParams[1]), kinds[i])
        << tail[i];
}

TEST_F(LayerTest, VariablesAreKeptApartFromTheContext) {
  Ptr<TLayer> layer = NewLayer();
  // A variable that was never set reads as null and does not throw; CheckVariable is what tells a
  // missing one from the rest.
  EXPECT_TRUE(layer->Get_VariableValue("A").IsNull());
  EXPECT_FALSE(layer->CheckVariable("A"));
  EXPECT_EQ(layer->GetVariableNames(), "");
  layer->Set_VariableValue("A", 1);
  layer->Set_VariableValue("B", "два");
  EXPECT_EQ(layer->GetVariableNames(), "A,B");
  // Lookup ignores case: "a" finds the variable stored as "A".
  EXPECT_TRUE(layer->CheckVariable("a"));
  EXPECT_EQ(layer->Get_VariableValue("B").AsString(), "два");
  EXPECT_FALSE(layer->GetContextParams()->Has("A"));
  layer->OpenEmpty();  // clears the context, never the variables
  EXPECT_TRUE(layer->CheckVariable("A"));
}

// Answers "*Ref" with the handbook layer given.
class THandbookAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit THandbookAccessor(Ptr<ILayer> handbook) : handbook_(std::move(handbook)) {}
  // The asterisk marks a reference name and is cut off for the error text, so "*Other" would be
  // reported as "Other". A null handbook is returned as a null value, which stands for a reference
  // with no record behind it, not for an error.
  Variant Get_PropValue(const std::string& name) override {
    if (name != "*Ref") throw Exception("Не удалось получить справочник " + name.substr(1));
    return handbook_ ? Variant(handbook_) : Variant::Null();
  }
  // Ignoring writes is enough for the test: setting "Ref.Name" fetches the handbook layer through
  // Get_PropValue and writes to that layer, never through this method.
  void Set_PropValue(const std::string&, const Variant&) override {}
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  Ptr<IList> EnumProps() override { return Make<TArrayList>(); }

 private:
  Ptr<ILayer> handbook_;
};

TEST_F(LayerTest, AttributesReadAndWriteFieldsAndWalkReferences) {
  Ptr<TLayer> layer = NewLayer();
  layer->OpenEmpty();
  // Attributes work on the current record, so one has to exist and be in insert state before a
  // value can be written.
  layer->GetData()->Append();
  layer->Set_Attribute("Name", "значение");
  EXPECT_EQ(layer->Get_Attribute("Name").AsString(), "значение");

  // Without the behaviour's accessors a dotted name fails naming the
  // missing part instead of reading as null.
  try {
    layer->Get_Attribute("Ref.Name");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("uLayerHelpers"), std::string::npos) << e.what();
  }

  // No record behind the reference.
  Ptr<TLayer> none;
  // The hook captures none by reference, so that variable must stay alive for as long as the hook
  // is installed.
  LayerServiceHooks().NewAccessor = [&](ILayer&, const std::string&, int) -> Ptr<IPropsAccessor> {
    return Make<THandbookAccessor>(none);
  };
  // Reading and writing differ when the reference is empty: a read gives null, while a write
  // throws, since there is no record that could take the value.
  EXPECT_TRUE(layer->Get_Attribute("Ref.Name").IsNull());
  try {
    layer->Set_Attribute("Ref.Name", 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Текущая запись не связана с записью справочника Ref");
  }

  Ptr<TLayer> handbook = NewLayer();
  handbook->OpenEmpty();
  handbook->GetData()->Append();
  handbook->GetData()->FieldByName("Name")->SetAsString("справочник");
  LayerServiceHooks().NewAccessor = [&](ILayer& l, const std::string& kind, int) -> Ptr<IPropsAccessor> {
    // The layer is cast to its interface before the addresses are compared, because the interface
    // part of an object need not start at the same address as the object. Any other layer or
    // accessor kind gets null.
    if (&l != static_cast<ILayer*>(layer.get()) || kind != "Handbook") return nullptr;
    return Make<THandbookAccessor>(handbook);
  };
  // The name is split at the dot: "Ref" is asked of the accessor as "*Ref", and "Name" is then
  // read from the current record of the layer it returns.
  EXPECT_EQ(layer->Get_Attribute("Ref.Name").AsString(), "справочник");
  layer->Set_Attribute("Ref.Name", "новое");
  EXPECT_EQ(handbook->GetData()->FieldByName("Name")->AsString(), "новое");
}

TEST_F(LayerTest, StubForgetsTheLayerWhenItGoes) {
  Ptr<TLayer> layer = NewLayer();
  Ptr<ILayerStub> stub = layer->GetLayerStub();
  // A layer has one stub and returns it on every call, so stubs can be compared to tell whether
  // they belong to the same layer.
  EXPECT_EQ(stub, layer->GetLayerStub());
  EXPECT_EQ(stub->GetLayer(), Ptr<ILayer>(layer));
  EXPECT_NE(stub->ToString().find(": Тест.Слой"), std::string::npos);
  // Holding the stub does not keep the layer alive. Afterwards the stub itself stays usable and
  // answers null for the layer.
  layer.reset();
  EXPECT_EQ(stub->GetLayer(), nullptr);
  EXPECT_TRUE(stub->LayerGone());
}

TEST_F(LayerTest, DestructionWithAnInsertInProgressDropsTheRecordQuietly) {
  Ptr<TLayer> layer = NewLayer();
  layer->ConnectController("ДоОтменыРедактированияЗаписи", Recorder("cancel"));
  layer->OpenEmpty();
  // A second reference keeps the dataset alive past its layer, so that its state can still be
  // looked at after the reset.
  Ptr<TStaticSet> data(layer->GetData());
  data->Append();
  // The layer goes while a record is still being inserted. The unfinished record must be thrown
  // away, leaving the dataset in browse state with no rows.
  layer.reset();
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(data->RecordCount(), 0);
  // The going layer reached no handler (the recorder keeps what it saw).
  EXPECT_TRUE(log.empty());
  data->Append();  // no hook reaches the gone layer
  data->Cancel();
}

TEST_F(LayerTest, EntityManagerRules) {
  struct TManager : TBaseObject, ILayersEntityManager {
    Ptr<ILayerEntityListEx> GetEntities(const std::string&) override { return nullptr; }
    Ptr<IList> SelectEntities(const std::string&, const Variant&) override { return nullptr; }
    void RegisterExternalLayer(ILayerStub*) override {}
    // Counts the calls and keeps the stub as a plain pointer, which is used only to compare
    // addresses.
    void NotifyUnsavedChanges(ILayerStub* s) override { ++notified, lastStub = s; }
    Ptr<ILayer> GetCachedData(const std::string&, const Variant&) override { return nullptr; }
    void RefreshCache(const std::string&) override {}
    Ptr<ILayer> FindCachedData(const std::string&, const Variant&) override { return nullptr; }
    void PutDataToCache(const std::string&, const Variant&, const Ptr<ILayer>&) override {}
    void RefreshIfNeeded() override {}
    int notified = 0;
    ILayerStub* lastStub = nullptr;
  };
  int made = 0;
  LayerServiceHooks().NewOwnEntityManager = [&](ILayer&) -> Ptr<ILayersEntityManager> {
    ++made;
    return Make<TManager>();
  };
  Ptr<TLayer> layer = NewLayer();
  Ptr<ILayersEntityManager> own = layer->GetEntityManager();
  // The second call returns the manager made by the first, so the hook runs only once; made checks
  // that.
  EXPECT_EQ(layer->GetEntityManager(), own);
  EXPECT_EQ(made, 1);
  try {
    // An owner can be set only while the layer has no manager, and the GetEntityManager calls
    // above have already created one.
    layer->SetOwnerEntityManager(Make<TManager>());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayer.SetOwnerEntityManager: в слое уже есть EntityManager");
  }
  try {
    // Any object can be passed in, so the setter has to check that it really is an entity manager.
    layer->Set_EntityManager(Make<TStringValue>("x"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Переданный объект не является Entity-менеджером");
  }
  auto given = Make<TManager>();
  // A manager the layer made for itself may be replaced as long as the layer is closed; after
  // OpenEmpty the same call is refused.
  layer->Set_EntityManager(given);
  EXPECT_EQ(layer->GetEntityManager(), Ptr<ILayersEntityManager>(given));
  layer->OpenEmpty();
  try {
    layer->Set_EntityManager(Make<TManager>());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Нельзя заменять EntityManager открытого слоя!");
  }
  // A posted record tells the manager about the unsaved change.
  layer->GetData()->AppendRecord({});
  EXPECT_EQ(given->notified, 1);
  EXPECT_EQ(given->lastStub, layer->GetLayerStub().get());

  Ptr<TLayer> owned = NewLayer();
  auto owner = Make<TManager>();
  owned->SetOwnerEntityManager(owner);
  EXPECT_EQ(owned->GetEntityManager(), Ptr<ILayersEntityManager>(owner));
  try {
    // This layer is closed, so the refusal comes from the owner alone: a manager set as owner
    // cannot be replaced afterwards.
    owned->Set_EntityManager(Make<TManager>());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Слой создан Entity-менеджером. Нельзя переназначить ему другой менеджер.");
  }
}

TEST_F(LayerTest, DeleteDetailConnectsItsControllerOnce) {
  auto del = Recorder("del");
  // Supplies a controller for the delete role only and null for the others, so the listener counts
  // below concern just this one.
  LayerServiceHooks().NewLayerController = [&](ILayer&, TLayerControllerRole role) -> Ptr<IController> {
    return role == TLayerControllerRole::DeleteCaption ? Ptr<IController>(del) : nullptr;
  };
  Ptr<TLayer> proto = NewLayer();
  EXPECT_FALSE(proto->GetDeleteDetail());
  proto->SetDeleteDetail(true);
  // Setting the flag a second time must not connect the controller again, or deleting one record
  // would run it twice.
  proto->SetDeleteDetail(true);
  EXPECT_EQ(proto->GetDelegate("ДоУдаленияЗаписи")->ListenerCount(), 1);
  proto->SetDeleteDetail(false);
  // Switching the flag off removes the controller but leaves the event's delegate in place with no
  // listeners.
  EXPECT_EQ(proto->GetDelegate("ДоУдаленияЗаписи")->ListenerCount(), 0);

  // A copy always connects it.
  Ptr<TLayer> copy = TLayer::Create(Ptr<ILayer>(proto), nullptr);
  EXPECT_TRUE(copy->GetDeleteDetail());
  EXPECT_EQ(copy->GetDelegate("ДоУдаленияЗаписи")->ListenerCount(), 1);
}

TEST_F(LayerTest, CopyKeepsNoneOfThePrototypesOwnRoleControllers) {
  Ptr<TLayer> proto = NewLayer();
  proto->SetDeleteDetail(true);  // the prototype's own delete controller
  Ptr<TLayer> copy = Query<TLayer>(proto->Clone());
  ASSERT_TRUE(copy);
  Ptr<IControllerDelegate> d = copy->GetDelegate("ДоУдаленияЗаписи");
  ASSERT_TRUE(d);
  // Exactly one listener: the prototype's own controller is replaced by one of the copy, not
  // joined by it.
  ASSERT_EQ(d->ListenerCount(), 1);
  auto* role = dynamic_cast<TLayerRoleController*>(d->GetListener(0).get());
  ASSERT_TRUE(role);
  // The controller must name the copy. If it still named the prototype, a delete in the copy would
  // act on the wrong layer.
  EXPECT_EQ(role->Layer(), copy.get());

  // Drop the original, then delete a record of the copy.
  proto = nullptr;
  copy->OpenEmpty();
  copy->GetData()->AppendRecord({Variant("a"), Variant(1)});
  copy->GetData()->First();
  // The delete runs the role controller after the prototype was dropped, which would go wrong if
  // the copy still relied on it.
  EXPECT_NO_THROW(copy->GetData()->Delete());
  EXPECT_EQ(copy->GetData()->RecordCount(), 0);
}

// A delayed connection runs on its layer's event and names the layer without
// counting it: dropping the layer frees it, and a copy that shares the
// connection on its own event runs nothing once the layer is gone.
TEST_F(LayerTest, ADelayedConnectionOutlivingItsLayerRunsNothing) {
  Ptr<TLayer> proto = NewLayer();
  auto connection = Make<TDelayedConnection>("*", Query<IDelayedConnectionContainer>(proto), nullptr, nullptr,
                                             dckDetail, "");
  ASSERT_TRUE(proto->AddDelayedConnectionOnEvent(Ptr<IDelayedConnection>(connection)));
  EXPECT_EQ(connection->Container(), Query<IDelayedConnectionContainer>(proto));
  Ptr<TLayer> copy = Query<TLayer>(proto->Clone());
  ASSERT_TRUE(copy);
  // The stub is taken before the layer goes, as it is the way to see later that the layer was
  // really freed.
  Ptr<ILayerStub> stub = proto->GetLayerStub();
  // Once the local reference is dropped, the connection lives on only through the delegates. The
  // copy still shares it, so the layer being gone below proves that the connection does not count
  // its container.
  connection = nullptr;
  proto = nullptr;
  EXPECT_TRUE(stub->LayerGone());
  Ptr<IControllerDelegate> d = copy->GetDelegate("СозданиеДетализацииКаскад");
  ASSERT_TRUE(d);
  int shared = 0;
  // The event may have other listeners as well, so only those that are delayed connections are
  // counted, and each must report that its container is gone.
  for (int i = 0; i < d->ListenerCount(); ++i)
    if (auto c = Query<TDelayedConnection>(d->GetListener(i))) {
      ++shared;
      EXPECT_FALSE(c->Container());
    }
  EXPECT_EQ(shared, 1);
  Ptr<IParamValues> bag = NewParams({{"ПутьДетализации", "Строки"}});
  EXPECT_NO_THROW(copy->FireEvent("СозданиеДетализацииКаскад", bag.get()));
}

TEST_F(LayerTest, RoleControllerOfAGoneLayerDoesNothing) {
  Ptr<TLayer> layer = NewLayer();
  Ptr<IController> listener = layer->GetDetailConditionController();
  ASSERT_TRUE(listener);
  auto* role = dynamic_cast<TLayerRoleController*>(listener.get());
  ASSERT_TRUE(role);
  // While the layer lives the controller points to it; after the last reference goes the pointer
  // reads as null, which is what Perform relies on to do nothing.
  EXPECT_EQ(role->Layer(), layer.get());
  layer = nullptr;
  EXPECT_EQ(role->Layer(), nullptr);
  Ptr<IParamValues> bag = NewParams();
  // Not even the check of its required entries: it does not run at all.
  EXPECT_NO_THROW(listener->Perform(bag.get()));
}

TEST_F(LayerTest, DottedDetailFieldsMoveToTheExtendedDescription) {
  auto d = MakeDescription(9, "Tbl");
  AddField(*d, {.Name = "Name", .Type = 3});
  // Types 14 and 19 are moved when their name has a dot, while type 3 keeps a dotted name as it
  // is. The dot alone does not make a detail field.
  AddField(*d, {.Name = "D.A", .Type = 14});
  AddField(*d, {.Name = "D.E.B", .Type = 19});
  AddField(*d, {.Name = "Plain.Dot", .Type = 3});
  Ptr<TLayer> layer = TLayer::Create(d);
  Ptr<ILayerDescription> ext = layer->GetDescriptionEx();
  ASSERT_TRUE(ext);
  TStaticSet* rows = ext->GetFieldsDescription()->GetData();
  std::vector<std::string> got;
  for (rows->First(); !rows->Eof(); rows->Next())
    got.push_back(rows->FieldByName("DetailPath")->AsString() + "|" + rows->FieldByName("FieldName")->AsString());
  // The path ends at the last dot: "D.E.B" becomes path "D.E" and name "B", and "D.A" becomes "D"
  // and "A".
  EXPECT_EQ(got, (std::vector<std::string>{"D|A", "D.E|B"}));
  Ptr<ILayerFieldsDescription> own = layer->GetDescription()->GetFieldsDescription();
  // The fields are moved, not copied: the layer's own description no longer has them.
  EXPECT_FALSE(own->Find("D.A"));
  EXPECT_FALSE(own->Find("D.E.B"));
  EXPECT_TRUE(own->Find("Plain.Dot"));
}

TEST_F(LayerTest, NestedDetailSettingsReachTheDetailOfTheirPath) {
  // A caption whose nested detail links to the caption's current field.
  auto captionOver = [](const std::string& link) {
    auto d = MakeDescription(9, "Tbl");
    AddField(*d, {.Name = "Name", .Type = 3});
    AddField(*d, {.Name = "Code", .Type = 1});
    AddField(*d, {.Name = "D.Sub", .Type = 14});
    TStaticSet& fds = *d->Fields().GetData();
    // A plain EXPECT is used because the lambda returns a value, and the ASSERT macros leave
    // through an empty return. Locate also puts the cursor on the row that Edit then changes.
    EXPECT_TRUE(fds.Locate("FieldName", Variant("D.Sub")));
    fds.Edit();
    fds.FieldByName("LinkedName")->SetAsString(link);
    fds.Post();
    Ptr<TLayer> caption = TLayer::Create(d);
    caption->OpenEmpty();
    // Code is 5 in the current record; this is the value that the link text picks up later.
    caption->GetData()->AppendRecord({Variant("a"), Variant(5)});
    return caption;
  };
  auto newDetail = [] {
    auto dd = MakeDescription(10, "Tbl", false, 0, "Тест.Детализация");
    AddField(*dd, {.Name = "X", .Type = 3});
    return TLayer::Create(dd);
  };
  Ptr<TLayer> caption = captionOver("Ref=$THIS->Code");
  Ptr<TLayer> detail = newDetail();
  // Settings apply only to the detail whose path matches, here "D", the part of "D.Sub" before the
  // dot.
  caption->ProcessExtendedDescription(*detail, "E");  // another path: nothing
  Ptr<ILayerFieldsDescription> fields = detail->GetDescription()->GetFieldsDescription();
  EXPECT_FALSE(fields->Find("Sub"));
  caption->ProcessExtendedDescription(*detail, "D");
  // Find also selects the field that the getters below answer for, so "X" is looked up only after
  // "Sub" has been checked.
  ASSERT_TRUE(fields->Find("Sub"));
  EXPECT_EQ(fields->GetFieldType(), 14);
  // The caption's current value replaces the reference and is put in quotes: "$THIS->Code" with
  // Code 5 gives "5". The next case writes the marker in lower case, and it is recognised just the
  // same.
  EXPECT_EQ(fields->GetLinkedName(), "Ref=\"5\"");
  EXPECT_TRUE(fields->Find("X"));

  // A "$this->" field the caption lacks names the path.
  Ptr<TLayer> other = captionOver("Ref=$this->Нет");
  try {
    other->ProcessExtendedDescription(*newDetail(), "D");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Ошибка при настройке вложенной детализации по пути D:"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("не найдено поле Нет для слоя $this"), std::string::npos) << e.what();
  }
}

TEST_F(LayerTest, InitModuleRegistersTheConditionConstructor) {
  // The constructor is removed first, so finding it afterwards proves that InitModule_uLayer
  // registered it and not some earlier start-up step.
  ObjectFactory().UnregisterObject("DocumentConditions.ConditionConstructor");
  InitModule_uLayer();
  EXPECT_TRUE(ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>("DocumentConditions.ConditionConstructor"));
}

}  // namespace
}  // namespace vt
