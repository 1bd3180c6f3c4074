/*
 * Implements a layer: one in-memory dataset shaped by a layer description, with named events,
 * details, an entity list and script-readable properties around it. Creation runs Init, takes or
 * clones a description and connects listeners, and Customize then lets the customizer shape the
 * dataset. Dataset operations arrive as numeric codes, which the before and after handlers turn
 * into named events. Painter, entity list, entity manager and role controllers are made on first
 * use, through LayerServiceHooks where a hook is installed. Teardown keeps a fixed order, because
 * delegates, dataset callbacks, customizer and stub all point back at the layer and may outlive
 * it.
 */
#include "lib/layer/Layer.h"
#include "lib/layer/SolveContext.h"

#include <utility>

#include "lib/layer/LayerTexts.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayerPainter.h"

#include "lib/foundation/LayerDef.h"

#include "lib/layer/DetailControllers.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/AppliedTypes.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayerEntityList.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/SystemFields.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

// The position of a name is the number of its option bit, as OptionsBag reads it, so the order
// must follow the bits of TLayerOptions.
const char* const kLayerOptionNames[4] = {
    "НеСоздаватьСвязанныеПоля",
    "СоздатьПеречисленияКакСтроку",
    "СоздатьПоляОбобщенияКлассификаторов",
    "НеВыполнятьКроссПреобразование",
};

// A function-local static is built on first call, so a module may install its hooks during
// start-up whatever the initialisation order. One set serves all layers, and a hook left empty
// must be tested before it is called.
TLayerServiceHooks& LayerServiceHooks() {
  static TLayerServiceHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------------------
// Fields and datasets in bags.

namespace {

// Remembers the dataset and the column name instead of the TField pointer. The column is looked up
// again on every GetField, so a reference kept in a bag still works after the columns were rebuilt
// and gives null once the column is gone.
class TLayerFieldRef : public TBaseObject, public virtual IDataSetFieldRef {
 public:
  explicit TLayerFieldRef(TField& field) : data_(field.DataSet()), name_(field.FieldName()) {}
  TField* GetField() override { return data_ ? data_->FindField(name_) : nullptr; }

 private:
  // A counted reference: a bag that holds the field reference also keeps the dataset alive,
  // possibly longer than the layer.
  Ptr<TStaticSet> data_;
  std::string name_;
};

// The detour through IObject names one of the dataset's IInterface bases, so the same pointer is
// handed out each time and DataSetFromBag can cast it back.
Variant DataSetValue(TStaticSet& ds) { return Variant(static_cast<IInterface*>(static_cast<IObject*>(&ds))); }

}  // namespace

Ptr<IDataSetFieldRef> NewLayerFieldRef(TField& field) { return Make<TLayerFieldRef>(field); }

// Gives null for a missing bag, a missing entry or a vanished column alike. The field belongs to
// its dataset, so the pointer must not be kept beyond the dataset's life.
TField* FieldFromBag(IParamValues* params, const std::string& name) {
  if (!params) return nullptr;
  Ptr<IDataSetFieldRef> ref = params->AsItf<IDataSetFieldRef>(name);
  return ref ? ref->GetField() : nullptr;
}

// The local reference is released on return, so the raw pointer stays valid just as long as the
// bag or another owner holds the dataset.
TStaticSet* DataSetFromBag(IParamValues* params, const std::string& name) {
  if (!params) return nullptr;
  Ptr<IInterface> itf = params->AsInterface(name);
  return itf ? dynamic_cast<TStaticSet*>(itf.get()) : nullptr;
}

// ---------------------------------------------------------------------------
// The event table.

const std::vector<TLayerEventSpec>& LayerEventSpecs() {
  using K = TLayerDelegateKind;
  // Each row gives the event name, the delegate class to build, the level passed to that delegate
  // and the name of the result parameter. The result name is read for BoolResult rows alone, and
  // Condition rows ignore their level. Row order is the event index, which CreateDelegateForEvent
  // uses to come back to this table.
  static const std::vector<TLayerEventSpec> specs = {
      {"ДоПринятияИзменений", K::Layer, 1, nullptr},
      {"ПослеПринятияИзменений", K::Layer, 1, nullptr},
      {"СмещениеКурсора", K::Layer, 3, nullptr},
      {"ДоУдаленияЗаписи", K::Layer, 1, nullptr},
      {"ПослеУдаленияЗаписи", K::Layer, 1, nullptr},
      {"ДетальИзменена", K::Plain, 1, nullptr},
      {"НоваяЗапись", K::Layer, 1, nullptr},
      {"ДоСохраненияИзменений", K::Layer, 1, nullptr},
      {"ПослеСохраненияИзменений", K::Layer, 1, nullptr},
      {"ДоОтменыИзменений", K::Layer, 1, nullptr},
      {"ПослеОтменыИзменений", K::Layer, 1, nullptr},
      {"ОшибкаСохраненияИзменений", K::Layer, 1, nullptr},
      {"ПолучениеОграниченийДляСлоя", K::Condition, 0, nullptr},
      {"ПолучениеОграниченийДляЗадачи", K::Condition, 0, nullptr},
      {"ПередачаПараметров", K::Plain, 1, nullptr},
      {"ПроверкаЗначенияВПоле", K::Plain, 1, nullptr},
      {"ФормированиеОписанияКонвейераДляВычисленияНаСлое", K::Plain, 1, nullptr},
      {"ПрисвоениеПараметровПриПолученииДанныхПоправок", K::Plain, 1, nullptr},
      {"ИзменениеЗначенияВПоле", K::Plain, 2, nullptr},
      {"МожноРедактироватьПоле", K::CanModify, 3, nullptr},
      {"ДоСмещенияКурсора", K::Layer, 4, nullptr},
      {"ПослеСмещенияКурсора", K::Layer, 4, nullptr},
      {"ДобавлениеПараметровВКонтектСлоя", K::Plain, 1, nullptr},
      {"ФормированиеЗапросовНаВставку", K::Plain, 1, nullptr},
      {"ФормированиеЗапросовНаИзменение", K::Plain, 1, nullptr},
      {"ФормированиеЗапросовНаУдаление", K::Plain, 1, nullptr},
      {"ДоНастройкиСлоя", K::Layer, 1, nullptr},
      {"ПослеНастройкиСлоя", K::Layer, 1, nullptr},
      {"НастройкаСлояИсточника", K::Layer, 1, nullptr},
      {"ЗакачкаЗаписи", K::Layer, 4, nullptr},
      {"МожноВставить", K::BoolResult, 3, "ВставкаРазрешена"},
      {"МожноУдалить", K::BoolResult, 3, "УдалениеРазрешено"},
      {"ДоФильтрацииЗаписей", K::Layer, 1, nullptr},
      {"ПослеФильтрацииЗаписей", K::Layer, 1, nullptr},
      {"СозданиеДетализации", K::Plain, 1, nullptr},
      {"НачалоИзменений", K::Plain, 1, nullptr},
      {"ОкончаниеИзменений", K::Plain, 1, nullptr},
      {"ПолучитьСлойЗаголовка", K::Direct, 100, nullptr},
      {"ДоОтменыИзмененийЗаписи", K::Layer, 1, nullptr},
      {"ПослеОтменыИзмененийЗаписи", K::Layer, 1, nullptr},
      {"ОткрытиеДанныхДетализации", K::Plain, 1, nullptr},
      {"ВыборЗаписиИзСправочника", K::Layer, 1, nullptr},
      {"ПослеНастройкиГрида", K::Plain, 1, nullptr},
      {"ДоНастройкиГрида", K::Plain, 1, nullptr},
      {"НажатиеКнопкиРедактирования", K::Direct, 1, nullptr},
      {"ПолучениеИсточникаДляВычисления", K::Direct, 1, nullptr},
      {"СозданиеСвязанногоПоля", K::Direct, 1, nullptr},
      {"ПослеОткрытияДанныхСлоя", K::Layer, 1, nullptr},
      {"ПолучитьРасширенныйКонтекстСлоя", K::Layer, 1, nullptr},
      {"ФильтрацияСправочника", K::Direct, 1, nullptr},
      {"ДоВставкиЗаписи", K::Layer, 1, nullptr},
      {"ПослеВставкиЗаписи", K::Layer, 1, nullptr},
      {"ДоНачалаРедактированияЗаписи", K::Layer, 1, nullptr},
      {"ПослеНачалаРедактированияЗаписи", K::Layer, 1, nullptr},
      {"ДоОтменыРедактированияЗаписи", K::Layer, 1, nullptr},
      {"ПослеОтменыРедактированияЗаписи", K::Layer, 1, nullptr},
      {"ДоПримененияИзмененийВСлое", K::Layer, 1, nullptr},
      {"ПередПоказомСправочника", K::Direct, 1, nullptr},
      {"ПередЗакрытиемТранзакции", K::Direct, 1, nullptr},
      {"КопироватьДетали", K::Direct, 1, nullptr},
      {"ВставитьДетали", K::Direct, 1, nullptr},
      {"СозданиеДетализацииКаскад", K::Plain, 1, nullptr},
      {"СозданиеПредставленияДетализации", K::Plain, 1, nullptr},
      {"ПодсказкаПоЯчейке", K::Direct, 1, nullptr},
      {"ПодсказкаПоЯчейкеСправочника", K::Direct, 1, nullptr},
      {"ГенерацияСсылкиНаПредка", K::Direct, 1, nullptr},
      {"ДоВыбораЗаписиИзСправочника", K::Direct, 1, nullptr},
      {"СозданиеЗакладокДетализации", K::Direct, 1, nullptr},
      {"ВычислениеСлоя", K::Layer, 1, nullptr},
      {"КаскадноеОбновление", K::Layer, 1, nullptr},
      {"ПослеВычисленияСлоя", K::Layer, 1, nullptr},
      {"СохранениеИзменений", K::Layer, 1, nullptr},
  };
  return specs;
}

// Built once from the spec table in the same order, so an index found in the names is valid in the
// specs.
const std::vector<std::string>& LayerEventNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const TLayerEventSpec& s : LayerEventSpecs()) out.emplace_back(s.Name);
    return out;
  }();
  return names;
}

// The comparison is exact, case included, unlike the property names below. An unknown name gives
// -1, which CreateDelegateForEvent turns into an exception.
int LayerEventIndex(const std::string& name) {
  const auto& names = LayerEventNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Event names used by the layer itself.
constexpr const char* evCursorMove = "СмещениеКурсора";
// These constants must match the rows of the event table letter for letter: they are used for
// looking up delegates and for choosing the dataset hook-ups.
constexpr const char* evNewRecord = "НоваяЗапись";
constexpr const char* evPumpRecord = "ЗакачкаЗаписи";
constexpr const char* evBeforeCustomize = "ДоНастройкиСлоя";
constexpr const char* evAfterCustomize = "ПослеНастройкиСлоя";
constexpr const char* evValidate = "ПроверкаЗначенияВПоле";
constexpr const char* evFieldChange = "ИзменениеЗначенияВПоле";
constexpr const char* evCascadeDetail = "СозданиеДетализацииКаскад";
constexpr const char* evDetailView = "СозданиеПредставленияДетализации";

// Events of the dataset operations: before and after, by code.
struct TOperationEvents {
  // The operation number as the dataset reports it to StdBeforeOperation and StdAfterOperation.
  int Code;
  const char* Before;
  const char* After;
};
// Codes missing here pass without events. Code 5, for instance, fires "ДоУдаленияЗаписи" before
// and "ПослеУдаленияЗаписи" after the operation. Codes 7 and 16 also have special treatment in the
// two handlers.
constexpr TOperationEvents kOperationEvents[] = {
    {0, "ДоОтменыРедактированияЗаписи", "ПослеОтменыРедактированияЗаписи"},
    {3, "ДоВставкиЗаписи", "ПослеВставкиЗаписи"},
    {4, "ДоНачалаРедактированияЗаписи", "ПослеНачалаРедактированияЗаписи"},
    {5, "ДоУдаленияЗаписи", "ПослеУдаленияЗаписи"},
    {7, "ДоПринятияИзменений", "ПослеПринятияИзменений"},
    {8, "ДоСмещенияКурсора", "ПослеСмещенияКурсора"},
    {13, "ДоФильтрацииЗаписей", "ПослеФильтрацииЗаписей"},
    {16, "ДоОтменыИзмененийЗаписи", "ПослеОтменыИзмененийЗаписи"},
};
// Null means the operation has no events; both callers test for it.
const TOperationEvents* operationEvents(int code) {
  for (const auto& e : kOperationEvents)
    if (e.Code == code) return &e;
  return nullptr;
}

constexpr const char* kRecordCancelLocked =
    "Отмена изменения записи в настоящий момент недоступна, однако возможна отмена изменений всего документа.";

// Property names: Russian name, internal name.
struct TPropName {
  const char* Russian;
  const char* Internal;
};
// Script names are translated through this table first; a name not listed is passed on as it is,
// so the internal names work directly too.
constexpr TPropName kPropNames[] = {
    {"Параметры", "ContextParams"},     {"ИДСлоя", "LayerID"},
    {"СлойВычислен", "Calculated"},     {"ОпцииСлоя", "LayerOptions"},
    {"Фильтр", "InnerFilter"},          {"Алиас", "Alias"},
    {"РежимРедактирования", "EditMode"}, {"Детализация", "Detail"},
    {"КоличествоДетализаций", "DetailsCount"}, {"Поле", "Field"},
    {"Заголовок", "Caption"},           {"ЕстьИзменения", "UpdatesPendingAll"},
    {"Справочник", "Handbook"},         {"ВыводТаблицы", "Painter"},
};
// Internal names the layer answers (mapped names, then the published ones).
const std::vector<std::string>& layerPropNames() {
  // Positions are part of the contract: the switches in Get_PropValue and Set_PropValue use them
  // as case labels. A new name goes at the end, since one inserted in the middle would shift the
  // cases after it.
  static const std::vector<std::string> names = {
      "ContextParams", "LayerID", "Calculated", "LayerOptions", "InnerFilter", "Alias",
      "EditMode", "Detail", "DetailsCount", "Field", "Caption", "UpdatesPendingAll",
      "Handbook", "Painter", "DeleteDetail", "UpdatesPending", "CaseSensitive", "CaptionAliasField",
  };
  return names;
}
// Ignores case and gives -1 for a name the layer does not answer, which sends the caller on to the
// base class.
int layerPropIndex(const std::string& internal) {
  const auto& names = layerPropNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], internal)) return static_cast<int>(i);
  return -1;
}
// Added to the position to form the property id: "Алиас" maps to "Alias" at position 5, so
// MapPropName gives 1005.
constexpr int kLayerPropBase = 1000;

// Turns a null pointer into a Null value, so that scripts do not receive an interface value with
// nothing in it.
Variant itfValue(IInterface* p) { return p ? Variant(p) : Variant::Null(); }

}  // namespace

// ---------------------------------------------------------------------------
// TLayerStub

Ptr<ILayer> TLayerStub::GetLayer() {
  // A reference taken while the destructor runs would be counted on an object already being freed,
  // so a layer that is going counts as gone.
  if (!layer_ || layer_->destroying_) return nullptr;
  return Ptr<ILayer>(static_cast<ILayer*>(layer_));
}

std::string TLayerStub::ToString() {
  std::string text = TBaseObject::ToString();
  // The alias comes from the layer's description, which the destructor releases, hence the check
  // of destroying_.
  if (layer_ && !layer_->destroying_) text += ": " + layer_->GetAlias();
  return text;
}

void TLayerStub::DoFinalize() {
  // Finalizing the stub while the layer is in normal use keeps the link, so other holders of the
  // stub can still reach the layer.
  if (layer_ && (layer_->RefCount() <= 0 || layer_->destroying_)) layer_ = nullptr;
}

// ---------------------------------------------------------------------------
// Construction and life

Ptr<TLayer> TLayer::Create(const Ptr<ILayerDescription>& description, TLayerOptions options, bool systemLayer) {
  // The layer is held by a counted pointer before initialisation starts. Initialisation hands the
  // layer out to customizer, delegates and bags, and a temporary reference dropped there would
  // otherwise bring the count to zero and free it halfway.
  Ptr<TLayer> layer(new TLayer());
  layer->InitFromDescription(description, options, systemLayer);
  return layer;
}

// Copies structure, options and listeners but does not run Customize. The caller does that, as
// Clone shows, or lets Set_EntityManager run the customizer.
Ptr<TLayer> TLayer::Create(const Ptr<ILayer>& prototype, const Ptr<ILayersEntityManager>& entityManager) {
  if (!prototype) throw Exception("TLayer.Create: Prototype = nil");
  Ptr<TLayer> layer;
  if (auto* proto = dynamic_cast<TLayer*>(prototype.get()))
    layer = proto->NewEmptyLayer();
  else
    layer = Ptr<TLayer>(new TLayer());
  layer->InitFromPrototype(prototype, entityManager);
  return layer;
}

Ptr<TLayer> TLayer::NewEmptyLayer() const { return Ptr<TLayer>(new TLayer()); }

// The part common to both ways of creation. It resets the options and makes the dataset, so it has
// to run before options are copied from a prototype and before listeners are connected: creating
// the cursor or pump delegate installs a callback on data_.
void TLayer::Init() {
  manager_ = ObjectFactory().GetObject("TLayersManager");
  contextParams_ = CoVariables::Create();
  solveContext_ = nullptr;
  options_ = 0;
  data_ = Make<TStaticSet>();
  // Cached updates keep edits pending in the dataset until they are applied or cancelled.
  data_->SetCachedUpdates(true);
  CaseSensitive = false;
  onlyControllingRecords_ = false;
  dummyDelete_ = false;
  if (LayerServiceHooks().NewCustomizer) customizer_ = LayerServiceHooks().NewCustomizer(*this);
  // Used when no hook is installed or the hook gave nothing. Customize and Set_EntityManager call
  // the customizer without a check and rely on it being there after Init.
  if (!customizer_) customizer_ = Make<TMinimalLayerCustomizer>(static_cast<ILayer*>(this));
  // The customizer gets a plain link back to the layer; the destructor clears it, because the
  // customizer may still be held elsewhere.
  customizer_->SetEvents(this);
  customizer_->SetManager(manager_);
  customizers_ = Make<TArrayList>();
}

void TLayer::InitFromDescription(const Ptr<ILayerDescription>& description, TLayerOptions options, bool systemLayer) {
  masterLayerAlias_.clear();
  systemLayer_ = systemLayer;
  ownEntityManager_ = false;
  Init();
  if (!description) throw Exception("TLayer.Create: ADescription = nil");
  // The description is shared with the caller, not cloned. The system fields added next, and the
  // rows CreateExtendedDescription takes out, therefore change the caller's object as well.
  description_ = description;
  description_->AddSystemFields();
  // Has to come before Customize, so that the customizer no longer meets the dotted field rows in
  // the description when it shapes the dataset.
  CreateExtendedDescription();
  Customize(options);
}

// Unlike creation from a description, this clones both descriptions, so later changes to the
// fields of the copy leave the prototype alone. The extended one is cloned as it stands, because
// the prototype's dotted rows were already split off.
void TLayer::InitFromPrototype(const Ptr<ILayer>& prototype, const Ptr<ILayersEntityManager>& entityManager) {
  entityManager_ = entityManager;
  ownEntityManager_ = false;
  Init();
  masterLayerAlias_.clear();
  if (Ptr<ILayerDescription> d = prototype->GetDescription()) description_ = d->CloneDescription();
  if (Ptr<ILayerDescription> ext = prototype->GetDescriptionEx()) extendedDescription_ = ext->CloneDescription();
  // Must follow Init, which sets the options to 0. The value is just stored here; the dataset is
  // shaped when Customize runs.
  options_ = prototype->GetLayerOptions();
  // The prototype's controllers, event by event in its order.
  if (Ptr<IConnectionPoints> points = prototype->Get_ConnectionPoints()) {
    for (const std::string& name : points->GetDelegateNames()) {
      Ptr<IControllerDelegate> d = points->GetDelegate(name);
      if (!d) continue;
      for (int i = 0; i < d->ListenerCount(); ++i) {
        Ptr<IController> listener = d->GetListener(i);
        // The prototype's own role controllers serve the prototype alone:
        // the copy makes its own when it needs them.
        if (auto* role = dynamic_cast<TLayerRoleController*>(listener.get());
            role && role->Layer() && static_cast<ILayer*>(role->Layer()) == prototype.get())
          continue;
        // The listener itself is shared: prototype and copy call the same controller object from
        // now on.
        ConnectController(name, listener);
      }
    }
  }
  // Connects controllers made for the copy: the reference-correcting one when the fields call for
  // it, and the one for deletion.
  ConnectDetailController();
  // A caption's listeners never travel with a copy (no caption yet: the
  // caption module disconnects them when it exists).
  if (prototype->HasPainter() && LayerServiceHooks().ClonePainter)
    painter_ = LayerServiceHooks().ClonePainter(prototype->GetPainterObj(), *this);
}

TLayer::~TLayer() {
  // Set first, because everything below may call back. From here the stub gives no layer and
  // dataset operations fire no events.
  destroying_ = true;
  // Temporaries made while the layer goes (bags holding it) must never
  // free it a second time.
  AddRef();
  Finalize();
  // A progress this layer made ends with it (a borrowed one stays).
  if (commitProgress_) commitProgress_->ReleaseAndFree(this);
  commitProgress_.reset();
  // Needs the role controllers still in place, since the listeners on the details are found by
  // those very objects. A detail held elsewhere would otherwise go on calling controllers of a
  // dead layer.
  ClearDetailsList();
  changedDetails_.reset();
  solveContext_.reset();
  if (customizer_) {
    customizer_->SetEvents(nullptr);
    customizer_.reset();
  }
  description_.reset();
  extendedDescription_.reset();
  if (data_) {
    // Both callbacks capture this layer. The dataset may live on, for example inside a field
    // reference kept in a bag, so they are removed before it is released.
    data_->SetOnCursorMove(nullptr);
    data_->SetOnPumpRecord(nullptr);
    data_.reset();
  }
  contextParams_.reset();
  if (stub_) {
    // Others may keep the stub for as long as they like; after this it answers null instead of
    // pointing at freed memory.
    stub_->ClearLayer();
    stub_.reset();
  }
  solveInfo_.reset();
  ClearConnectionPoints();
  variables_.reset();
}

void TLayer::DoFinalize() {
  // A record still being inserted is dropped. Errors are swallowed because this also runs from the
  // destructor, where an escaping exception would end the program.
  if (data_ && data_->State() == TDataSetState::dsInsert) {
    try {
      data_->Cancel();
    } catch (...) {
    }
  }
  // The list is finalized explicitly, not merely released, since someone else may still hold a
  // reference to it.
  if (entityList_) {
    if (Ptr<IObject> o = entityList_.as<IObject>()) o->Finalize();
    entityList_.reset();
  }
  ownerEntityManager_.reset();
  // A manager this layer made for itself ends with it. A manager passed in from outside belongs to
  // others and is not finalized.
  if (ownEntityManager_ && entityManager_) {
    if (Ptr<IObject> o = entityManager_.as<IObject>()) o->Finalize();
    entityManager_.reset();
  }
  // These delegates were built with a plain pointer to the layer and may be held by others, so the
  // link is cut while the delegates can still be found by name. The base class therefore finalizes
  // last.
  for (const std::string& name : GetDelegateNames())
    if (auto d = Query<TLayerControllerDelegate>(GetDelegate(name))) d->DetachLayer();
  canModifyField_.reset();
  // The list is emptied before the first Finalize call, so a connection that calls back into the
  // layer, or a second run of this method, finds nothing left to finalize.
  for (const Ptr<IObject>& c : std::exchange(delayedConnections_, {})) c->Finalize();
  TEventedObject::DoFinalize();
}

// The copy starts without an entity manager and with the same options. No rows are copied here.
// Customize fires the customization events, and the listeners taken over from this layer hear them
// for the copy.
Ptr<IObject> TLayer::Clone() {
  Ptr<TLayer> copy = Create(Ptr<ILayer>(static_cast<ILayer*>(this)), nullptr);
  copy->Customize(options_);
  return Ptr<IObject>(static_cast<IObject*>(copy.get()));
}

std::string TLayer::ToString() { return TEventedObject::ToString() + ": " + GetAlias(); }

// ---------------------------------------------------------------------------
// Customization

Ptr<IParamValues> TLayer::OptionsBag(TLayerOptions options) const {
  Ptr<IParamValues> bag = NewParams();
  // Each option becomes a yes/no entry. With options 5 (binary 0101) the first and third names are
  // true, the second and fourth false.
  for (int bit = 0; bit < 4; ++bit) bag->Set_Value(kLayerOptionNames[bit], (options & (1u << bit)) != 0);
  return bag;
}

void TLayer::Customize(TLayerOptions options) {
  // Stored before the first event, so a handler that reads the layer's options sees the new value
  // and not the old one.
  options_ = options;
  FireEvent(evBeforeCustomize, OptionsBag(options).get());
  // Happens after the "before" event and ahead of CustomizeData, so the added fields are already
  // in the description when the dataset is shaped. They go into the description itself and stay
  // there.
  if ((options & lobClsLevelFields) && description_) description_->AddClsLevelFields();
  customizer_->CustomizeData(*data_, options);
  FireEvent(evAfterCustomize, OptionsBag(options).get());
}

void TLayer::SetLayerOptions(TLayerOptions value) {
  // Setting lobNoLinkedFields on both sides masks that flag out of the comparison. If it is the
  // one difference, the new value is just stored; a change in another bit shapes the dataset again
  // and fires the customization events.
  if (value != options_ && static_cast<TLayerOptions>(value | lobNoLinkedFields) !=
                               static_cast<TLayerOptions>(options_ | lobNoLinkedFields))
    Customize(value);
  options_ = value;
}

// Moves the field rows that belong to nested details out of the layer's own description into a
// second one. Rows qualify with type 14 or 19 and a dot in the name. Without such rows, or without
// the needed columns, extendedDescription_ is not set and ProcessExtendedDescription has nothing
// to do.
void TLayer::CreateExtendedDescription() {
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  if (!fds || !fds->Active()) return;
  TField* typeField = fds->FindField("FieldType");
  TField* nameField = fds->FindField("FieldName");
  if (!typeField || !nameField) return;
  fds->CheckBrowseMode();
  // The record buffers are collected first and the rows deleted at the very end: deleting during
  // the walk would move the cursor, and the copying below still reads from these buffers.
  std::vector<TRecordBuffer> rows;
  for (fds->First(); !fds->Eof(); fds->Next()) {
    const int type = typeField->IsNull() ? 0 : typeField->AsInteger();
    if ((type == 14 || type == 19) && nameField->AsString().find('.') != std::string::npos)
      rows.push_back(fds->CurrentBuffer());
  }
  if (rows.empty()) return;

  auto ext = Make<TLayerDescription>();
  if (TStaticSet* own = description_->GetData()) {
    // Just the columns are taken over; the extended description gets no row of its own at this
    // level.
    ext->DataSet().AssignFields(*own);
    ext->DataSet().Open();
  }
  TStaticSet& efds = ext->Fields().DataSet();
  efds.AssignFields(*fds);
  TLayerFieldAttrs pathAttrs;
  pathAttrs.FieldName = "DetailPath";
  pathAttrs.FieldType = 3;
  pathAttrs.FieldSize = 512;
  // Added before the dataset is opened, as part of its structure, and made writable because the
  // loop below fills it.
  CreateLayerField(efds, pathAttrs)->SetReadOnly(false);
  efds.Open();
  for (TRecordBuffer buf : rows) {
    efds.Append();
    for (int i = 0; i < fds->FieldCount(); ++i) {
      TField* src = fds->Fields(i);
      // Reads from the remembered buffer, not from the current record, so the cursor of the source
      // does not matter. Columns are matched by name, and one missing in the target is passed
      // over.
      if (TField* dst = efds.FindField(src->FieldName())) dst->SetValue(src->GetBufValue(buf));
    }
    const std::string full = nameField->GetBufValue(buf).AsString();
    // The last dot separates path and field: "A.B.C" gives DetailPath "A.B" and FieldName "C". A
    // dot is certain to exist, since rows without one were not collected.
    const std::size_t dot = full.rfind('.');
    efds.FieldByName("DetailPath")->SetAsString(full.substr(0, dot));
    // The length is cut at 512 characters, counted in code points. Cutting the UTF-8 bytes instead
    // could split a Cyrillic letter in the middle.
    std::u32string tail = Utf8ToCodePoints(full.substr(dot + 1));
    if (tail.size() > 512) tail.resize(512);
    efds.FieldByName("FieldName")->SetAsString(CodePointsToUtf8(tail));
    efds.Post();
  }
  for (TRecordBuffer buf : rows)
    if (fds->SetCurrentBuffer(buf)) fds->Delete();
  fds->First();
  // Assigned last, so an exception on the way does not leave the layer with a half-filled extended
  // description.
  extendedDescription_ = ext;
}

namespace {

// The end of a "$this->" field name: a character below a blank or one of
// "()*+,".
bool endsThisName(char c) {
  // The cast matters: where char is signed, the bytes of Cyrillic letters in UTF-8 are negative
  // and would compare as below a blank, ending the name at its first letter.
  return static_cast<unsigned char>(c) < ' ' || c == ' ' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',';
}

// Every occurrence of token in text, compared ignoring case, replaced.
std::string replaceAllIgnoringCase(std::string text, const std::string& token, const std::string& by) {
  // Matches are located in an upper-cased copy and the offsets applied to the original text, so
  // this relies on UpperCase keeping the byte length. The search goes on behind the inserted text,
  // so a replacement that contains the token is not replaced again.
  const std::string upperToken = UpperCase(token);
  for (std::size_t at = UpperCase(text).find(upperToken); at != std::string::npos;
       at = UpperCase(text).find(upperToken, at + by.size()))
    text.replace(at, token.size(), by);
  return text;
}

// Every "$this->name" of text replaced by the master's value of the field
// (NULL, or its text in double quotes).
std::string resolveThisFields(std::string text, TStaticSet& master) {
  static const std::string marker = "$this->";
  for (std::size_t at = UpperCase(text).find(UpperCase(marker)); at != std::string::npos;
       at = UpperCase(text).find(UpperCase(marker))) {
    // For "f($this->ID)" the name runs up to the closing bracket and is "ID". With the value 7 in
    // the master's current record the text becomes f("7"), with an empty field f(NULL).
    std::size_t end = at + marker.size();
    while (end < text.size() && !endsThisName(text[end])) ++end;
    const std::string name = text.substr(at + marker.size(), end - at - marker.size());
    TField* field = master.FindField(name);
    // An unknown field stops the whole detail set-up; ProcessExtendedDescription adds the path to
    // the message.
    if (!field) throw Exception("не найдено поле " + name + " для слоя $this");
    const std::string value = field->IsNull() ? std::string("NULL") : "\"" + field->AsString() + "\"";
    text = replaceAllIgnoringCase(text, marker + name, value);
  }
  return text;
}

}  // namespace

// Hands the fields kept for one detail path over to the description of that detail. The path must
// equal the stored DetailPath exactly. Values for "$this->" come from the current record of this
// layer, so the layer has to stand on the right master record when this is called.
void TLayer::ProcessExtendedDescription(ILayer& detail, const std::string& path) {
  if (!extendedDescription_) return;
  Ptr<ILayerFieldsDescription> ext = extendedDescription_->GetFieldsDescription();
  TStaticSet* rows = ext ? ext->GetData() : nullptr;
  Ptr<ILayerDescription> detailDescription = detail.GetDescription();
  Ptr<ILayerFieldsDescription> detailFields = detailDescription ? detailDescription->GetFieldsDescription() : nullptr;
  TStaticSet* target = detailFields ? detailFields->GetData() : nullptr;
  if (!rows || !target) return;
  try {
    // The rows of this path, compared as values (the path never becomes
    // part of a filter text).
    std::vector<TRecordBuffer> passing;
    TField* pathField = rows->FieldByName("DetailPath");
    for (rows->First(); !rows->Eof(); rows->Next())
      if (pathField->AsString() == path) passing.push_back(rows->ActiveBuffer());
    if (passing.empty()) return;
    // GroupData takes a whole dataset as its source, so the matching rows are first put into a
    // temporary one with the same columns.
    auto copy = Make<TStaticSet>();
    copy->AssignFields(*rows);
    copy->Open();
    for (TRecordBuffer b : passing) {
      copy->Append();
      for (int i = 0; i < rows->FieldCount(); ++i) {
        TField* from = rows->Fields(i);
        // Calculated columns get their value from the dataset and are not written.
        if (from->Calculated()) continue;
        if (TField* to = copy->FindField(from->FieldName())) to->SetValue(from->GetBufValue(b));
      }
      copy->Post();
    }
    // FieldName is the grouping key by which the detail's own field rows and the copied ones are
    // brought together.
    target->GroupData(copy.get(), "keys=FieldName;");
    TField* linked = copy->FindField("LINKEDNAME");
    if (!linked) return;
    for (copy->First(); !copy->Eof(); copy->Next()) {
      const std::string text = linked->AsString();
      if (UpperCase(text).find(UpperCase("$this->")) == std::string::npos) continue;
      const std::string fieldName = copy->FieldByName("FieldName")->AsString();
      // Positions the detail's description on the row to change; a name that is not found there is
      // passed over.
      if (!target->Locate("FieldName", Variant(fieldName))) continue;
      // Resolved before Edit, so an unknown field throws while the target is not yet in edit mode.
      // The result goes into the detail alone: the extended description keeps its "$this->" text
      // and can be resolved anew for another master record.
      const std::string resolved = resolveThisFields(text, *data_);
      target->Edit();
      target->FieldByName("LINKEDNAME")->SetAsString(resolved);
      target->Post();
    }
  } catch (const std::exception& e) {
    // Wraps the error so that the message names the detail path; the original text follows on a
    // new line.
    throw Exception("Ошибка при настройке вложенной детализации по пути " + path + ":\r\n" + e.what());
  }
}

Ptr<IController> TLayer::RoleController(TLayerControllerRole role) {
  // One controller is kept per role, because disconnecting needs the same object that was
  // connected. The hook is asked first, and the standard controller fills in when there is no hook
  // or it gives nothing.
  Ptr<IController>& slot = roleControllers_[static_cast<int>(role)];
  if (!slot && LayerServiceHooks().NewLayerController)
    slot = LayerServiceHooks().NewLayerController(*this, role);
  if (!slot) slot = NewStandardLayerController(*this, role);
  return slot;
}

void TLayer::ConnectDetailController() {
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  if (fds && fds->Active() && fds->FindField("FieldType") && fds->FindField("AggregationType")) {
    // Looks for a field row with aggregation type 2 and field type 14, then 19. Locate moves the
    // cursor of the fields dataset, so callers must not count on its position afterwards.
    const bool found =
        fds->Locate("FieldType;AggregationType", Variant::ArrayOf({Variant(14), Variant(2)})) ||
        fds->Locate("FieldType;AggregationType", Variant::ArrayOf({Variant(19), Variant(2)}));
    if (found) {
      Ptr<IController> c;
      // This controller is made directly and not through RoleController, so it does not enter the
      // table of role controllers; the events it is connected to hold it.
      if (LayerServiceHooks().NewLayerController)
        c = LayerServiceHooks().NewLayerController(*this, TLayerControllerRole::ReferenceCorrect);
      if (!c) c = NewStandardLayerController(*this, TLayerControllerRole::ReferenceCorrect);
      if (c) {
        for (const char* ev : {"ДоПринятияИзменений", "ПослеПринятияИзменений", "ДоОтменыИзмененийЗаписи",
                               "ДоОтменыИзменений"})
          ConnectController(ev, c);
      }
    }
  }
  SetDeleteDetail(true);
  changedDetails_ = Make<TArrayList>();
}

// Acts on a change of the flag alone, so setting the same value twice does not connect the
// controller a second time.
void TLayer::SetDeleteDetail(bool value) {
  if (value && !deleteDetail_) {
    if (Ptr<IController> c = RoleController(TLayerControllerRole::DeleteCaption))
      ConnectController("ДоУдаленияЗаписи", c);
  } else if (deleteDetail_ && !value) {
    // Reads the slot directly: RoleController would create a controller merely to disconnect it.
    if (Ptr<IController> c = roleControllers_[static_cast<int>(TLayerControllerRole::DeleteCaption)])
      DisconnectController("ДоУдаленияЗаписи", c);
  }
  deleteDetail_ = value;
}

void TLayer::DisconnectDetailListeners(ILayer& detail) {
  // Looks at the slots without creating anything. An empty slot means the role was not made
  // through RoleController, so there is no such listener to take off the detail.
  auto role = [this](TLayerControllerRole r) { return roleControllers_[static_cast<int>(r)]; };
  if (Ptr<IController> c = role(TLayerControllerRole::DetailChangeHook))
    for (const char* ev : {"ПослеПринятияИзменений", "ПослеУдаленияЗаписи", "ПослеОтменыИзмененийЗаписи",
                           "ДетальИзменена"})
      detail.DisconnectController(ev, c);
  if (Ptr<IController> c = role(TLayerControllerRole::DetailNewRecordListener))
    detail.DisconnectController("НоваяЗапись", c);
  if (Ptr<IController> c = role(TLayerControllerRole::DetailSystemFieldListener))
    detail.DisconnectController("НоваяЗапись", c);
  if (Ptr<IController> c = role(TLayerControllerRole::CaptionListener))
    detail.DisconnectController("ПолучитьСлойЗаголовка", c);
}

void TLayer::ClearDetailsList() {
  // The details are disconnected while details_ still lists them; clearing it first would lose the
  // way to their listeners.
  if (changedDetails_) changedDetails_->Clear();
  if (!details_) return;
  for (int i = 0; i < details_->Count(); ++i)
    if (Ptr<ILayer> detail = Query<ILayer>(details_->ItemAt(i))) DisconnectDetailListeners(*detail);
  details_->Clear();
}

// ---------------------------------------------------------------------------
// Simple accessors

int TLayer::GetLayerID() { return description_ ? description_->GetId() : -1; }

std::string TLayer::GetAlias() { return description_ ? description_->GetAlias() : std::string(); }

bool TLayer::FromLayerData() {
  // A non-zero override decides alone: positive means yes, negative means no. Zero leaves the
  // answer to the table name of the description.
  if (layerDataClassOverride_ != 0) return layerDataClassOverride_ > 0;
  return description_ && IsTableOfLayerDataClass(description_->GetTableName());
}

bool TLayer::IsCalculatedLayer() { return description_ && SameText(description_->GetTableName(), "CalcData"); }

TLayerEditMode TLayer::GetEditMode() { return customizer_ ? customizer_->GetEditMode() : 0; }

void TLayer::SetEditMode(TLayerEditMode mode) {
  if (customizer_) customizer_->SetEditMode(mode);
}

void TLayer::SetLayerSolveInfo(const Ptr<IInterface>& info) {
  // The previous info is finalized when another one replaces it. Passing the same object again
  // must not do that, as it stays in use.
  if (solveInfo_ && solveInfo_ != info) {
    if (Ptr<IObject> o = solveInfo_.as<IObject>()) o->Finalize();
  }
  solveInfo_ = info;
}


// The painter is made on the first call, so merely asking for it has an effect. Code that wants to
// know whether one exists should use HasPainter, as the copying of a prototype does. Without the
// hook the result is null.
Ptr<IInterface> TLayer::GetPainterObj() {
  if (!painter_ && LayerServiceHooks().NewPainter) painter_ = LayerServiceHooks().NewPainter(*this);
  return painter_;
}

// ---------------------------------------------------------------------------
// Operations of later modules

bool TLayer::CheckData() {
  // Without the layers manager's checker every layer passes.
  const TLayerSolverHooks& hooks = LayerSolverHooks();
  if (!hooks.CheckLayerData || !data_) return true;
  // The check may move through the rows, so the position is remembered; a closed dataset has no
  // position to remember.
  const bool active = data_->Active();
  const TBookmark mark = active ? data_->GetBookmark() : TBookmark{};
  data_->DisableControls();
  struct TRestore {
    TStaticSet& data;
    bool active;
    TBookmark mark;
    // Runs on every way out, an exception included. The bookmark is tested again because the check
    // may have removed the record or closed the dataset, and controls are enabled last, so they
    // show the restored position.
    ~TRestore() {
      if (active && data.Active() && data.BookmarkValid(mark)) data.GotoBookmark(mark);
      data.EnableControls();
    }
  } restore{*data_, active, mark};
  const bool ok = hooks.CheckLayerData(*this, GetLayerID());
  // The results of a control layer go back into the layers under control.
  if (solveContext_) solveContext_->DoControlBackGroup(static_cast<IObject*>(data_.get()));
  return ok;
}

Variant TLayer::GetImplementator() {
  // Without a LayersMan in the project (the host's commands other than the
  // component calls, a manager used on its own) the layer stands for
  // itself, as it did before it had an adapter: a script handler handed a
  // layer keeps working.
  Ptr<IDispatch> adapter = NewProjectLayerAdapter(*this);
  return adapter ? Variant(Ptr<IInterface>(adapter)) : GetObject();
}

// ---------------------------------------------------------------------------
// Entity face

Ptr<ILayerEntityList> TLayer::GetList() {
  // Made once and then kept. A factory that supports the alias comes first, then the hook, then
  // the plain list. If the factory accepts the alias but delivers no usable list, that is an error
  // and the other two are not tried.
  if (!entityList_) {
    const std::string alias = GetAlias();
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kEntityListFactoryName);
    if (factory && !alias.empty() &&
        (factory->ClassSupported(alias) || factory->ClassSupported(alias + kEntityListSuffix))) {
      // The new list receives the layer through the bag under kEntityListLayerParam.
      Ptr<IParamValues> bag = NewParams({{kEntityListLayerParam, Variant(static_cast<IInterface*>(static_cast<ILayer*>(this)))}});
      entityList_ = Query<ILayerEntityList>(factory->CreateObject(alias + kEntityListSuffix, bag.get()));
      if (!entityList_)
        throw Exception("TLayer.GetList: фабрика \"" + std::string(kEntityListFactoryName) + "\" не создала список \"" +
                        alias + kEntityListSuffix + "\"");
    } else if (LayerServiceHooks().NewEntityList) {
      entityList_ = LayerServiceHooks().NewEntityList(*this);
    } else {
      entityList_ = NewPlainLayerEntityList(*this);
    }
    // The list must not be the layer's own face: forwarding would go round.
    if (dynamic_cast<TLayer*>(entityList_.get()) == this) {
      // Cleared before throwing; otherwise the next call would find the layer stored as its own
      // list and every forwarded method would call itself without end.
      entityList_.reset();
      throw Exception("TLayer.GetList: внутренний список слоя не может быть самим слоем");
    }
  }
  return entityList_;
}

Ptr<ILayerEntityList> TLayer::GetEntityList() {
  // Creates the inner list first, so a failure shows here and not at a later call. The caller then
  // gets the layer itself, whose list methods forward to that inner list.
  GetList();
  return Ptr<ILayerEntityList>(static_cast<ILayerEntityList*>(this));
}

Ptr<ILayerEntityListEx> TLayer::innerListEx() {
  // The record-level methods need the extended interface, which a list from a factory may lack.
  // That raises an error naming the layer.
  Ptr<ILayerEntityListEx> list = Query<ILayerEntityListEx>(GetList());
  if (!list)
    throw Exception("TLayer.GetList: список сущностей слоя " + GetAlias() + " не поддерживает ILayerEntityListEx");
  return list;
}

// This and the following methods go through GetList, so the first of them to be called creates the
// inner list.
int TLayer::Count() { return GetList()->Count(); }
bool TLayer::Contains(const Variant& v) { return GetList()->Contains(v); }
Ptr<IIterator> TLayer::Iterator() { return GetList()->Iterator(); }
void TLayer::Clear() { GetList()->Clear(); }
Variant TLayer::Get(int index) { return GetList()->Get(index); }
void TLayer::Set(int index, const Variant& v) { GetList()->Set(index, v); }
int TLayer::Add(const Variant& v) { return GetList()->Add(v); }
void TLayer::Insert(int index, const Variant& v) { GetList()->Insert(index, v); }
void TLayer::Delete(int index) { GetList()->Delete(index); }
int TLayer::IndexOf(const Variant& v) { return GetList()->IndexOf(v); }
bool TLayer::Remove(const Variant& v) { return GetList()->Remove(v); }
bool TLayer::FindByKey(const std::vector<Variant>& keys, Ptr<IEntity>& entity) {
  return GetList()->FindByKey(keys, entity);
}
bool TLayer::FindEntity(const std::string& fields, const std::vector<Variant>& values, Ptr<IEntity>& entity) {
  return GetList()->FindEntity(fields, values, entity);
}
Ptr<IList> TLayer::FilterList(const std::string& filter) { return GetList()->FilterList(filter); }
Ptr<IList> TLayer::MatchList(const std::string& fieldName, const std::string& value) {
  return GetList()->MatchList(fieldName, value);
}
Ptr<IList> TLayer::ScopeList(const std::vector<Variant>& keys) { return GetList()->ScopeList(keys); }
int TLayer::DataChangesCount() { return GetList()->DataChangesCount(); }
Ptr<IEntity> TLayer::CreateRecordAdapter(TRecordBuffer buffer) { return innerListEx()->CreateRecordAdapter(buffer); }
bool TLayer::LocateEntityData(const Ptr<IInterface>& entity) { return innerListEx()->LocateEntityData(entity); }
Ptr<IEntity> TLayer::GetCurrentRecordAdapter() { return innerListEx()->GetCurrentRecordAdapter(); }
Ptr<IEntity> TLayer::FindRecordEntity(TRecordBuffer buffer) { return innerListEx()->FindRecordEntity(buffer); }

Ptr<ILayersEntityManager> TLayer::GetEntityManager() {
  // The maker of the layer while it lives; nil once it is gone.
  if (ownerEntityManager_) return ownerEntityManager_->Get();
  // Made on demand when none was given. The flag records that the layer owns it, which DoFinalize
  // needs to decide whether to finalize it.
  if (!entityManager_ && LayerServiceHooks().NewOwnEntityManager) {
    entityManager_ = LayerServiceHooks().NewOwnEntityManager(*this);
    ownEntityManager_ = static_cast<bool>(entityManager_);
  }
  return entityManager_;
}

void TLayer::Set_EntityManager(const Ptr<IInterface>& manager) {
  Ptr<ILayersEntityManager> m = Query<ILayersEntityManager>(manager);
  if (manager && m == entityManager_) return;
  if (!manager && !entityManager_) return;
  // The customizer shapes the dataset again at the end of this method, which is why the dataset
  // has to be closed.
  if (data_->Active()) throw Exception("Нельзя заменять EntityManager открытого слоя!");
  if (manager && !m) throw Exception("Переданный объект не является Entity-менеджером");
  if (ownerEntityManager_)
    throw Exception("Слой создан Entity-менеджером. Нельзя переназначить ему другой менеджер.");
  // Passing null means "use your own manager"; if the layer already does, nothing changes.
  if (!manager && ownEntityManager_) return;
  entityManager_ = m;
  // After null the flag is set while no manager exists yet. GetEntityManager makes one at the next
  // request if the hook is installed.
  ownEntityManager_ = !m;
  customizer_->CustomizeData(*data_, options_);
}

void TLayer::SetOwnerEntityManager(const Ptr<IInterface>& manager) {
  // Can be done once, and before another manager is present. GetEntityManager may create one, so
  // the maker of the layer has to call this first.
  if (ownerEntityManager_ || entityManager_)
    throw Exception("TLayer.SetOwnerEntityManager: в слое уже есть EntityManager");
  Ptr<ILayersEntityManager> m = Query<ILayersEntityManager>(manager);
  if (!m) throw Exception("TLayer.SetOwnerEntityManager: неверный тип EntityManager");
  // The manager's own anchor when it has one (it keeps the layer, the layer
  // must not keep it); another manager is held.
  if (Ptr<IEntityManagerAnchored> anchored = Query<IEntityManagerAnchored>(manager))
    ownerEntityManager_ = anchored->GetAnchor();
  else
    ownerEntityManager_ = TEntityManagerAnchor::Holding(m);
}

Ptr<ILayerStub> TLayer::GetLayerStub() {
  // One stub serves the whole life of the layer. It refers to the layer without keeping it alive,
  // so it can be given to objects that must not own the layer, such as the entity manager in
  // StdAfterOperation.
  if (!stub_) stub_ = Make<TLayerStub>(this);
  return stub_;
}

// ---------------------------------------------------------------------------
// Events

Ptr<IControllerDelegate> TLayer::CreateDelegateForEvent(const std::string& eventName) {
  // The table row found here decides the class of the delegate. A new event therefore needs a row
  // in LayerEventSpecs, and code here just if its delegate has to be hooked to the dataset.
  const int index = LayerEventIndex(eventName);
  if (index < 0)
    throw EIllegalArgumentException(static_cast<const IInterface*>(static_cast<const IObject*>(this)),
                                    "CreateDelegateForEvent", "Событие не поддерживается: " + eventName);
  const TLayerEventSpec& spec = LayerEventSpecs()[static_cast<std::size_t>(index)];
  // A plain pointer, because a counted one would make layer and delegate hold each other.
  // DoFinalize cuts it with DetachLayer.
  ILayer* self = this;
  Ptr<IControllerDelegate> delegate;
  switch (spec.Kind) {
    case TLayerDelegateKind::Layer:
      delegate = Make<TLayerControllerDelegate>(eventName, self, spec.Level);
      break;
    case TLayerDelegateKind::Plain:
      delegate = Make<TControllerDelegate>(eventName, spec.Level);
      break;
    case TLayerDelegateKind::Direct:
      delegate = Make<TDirectControllerDelegate>(eventName, spec.Level);
      break;
    case TLayerDelegateKind::Condition:
      delegate = Make<TConditionDelegate>(eventName);
      break;
    case TLayerDelegateKind::BoolResult:
      delegate = Make<TBoolResultControllerDelegate>(eventName, spec.Result, spec.Level);
      break;
    case TLayerDelegateKind::CanModify:
      // Also kept with its own type, so CanModifyField can call it directly without a lookup by
      // name for each field.
      canModifyField_ = Make<TCanModifyFieldDelegate>(eventName, self, spec.Level);
      delegate = canModifyField_;
      break;
  }
  // Hook-ups: the dataset reaches the delegate through the layer, so a
  // dropped delegate is never called.
  if (eventName == evCursorMove) {
    // Installed when the delegate is created, so a layer whose cursor event has no delegate does
    // no work on cursor moves. The delegate is looked up on each call.
    data_->SetOnCursorMove([this](TStaticSet&) {
      if (auto d = LayerDelegate(evCursorMove)) d->DataSetNotifyEventConnector();
    });
  } else if (eventName == evPumpRecord) {
    data_->SetOnPumpRecord([this](TStaticSet& ds, TRecordBuffer) {
      if (auto d = LayerDelegate(evPumpRecord)) {
        // The pumped record is reported as the last visible one: with 3 visible records the
        // delegate receives index 2 and count 3.
        const int count = ds.VisibleCount();
        d->PumpRecordEventConnector(ds, count - 1, count);
      }
    });
  }
  return delegate;
}

Ptr<TLayerControllerDelegate> TLayer::LayerDelegate(const std::string& eventName) {
  // Gives null both when the event has no delegate and when its delegate is of another class; the
  // callers test for it.
  return Query<TLayerControllerDelegate>(GetDelegate(eventName));
}

bool TLayer::CanModifyField(const std::string& fieldName, bool isCurrentRecord) {
  // Without a delegate for "МожноРедактироватьПоле" each field may be changed.
  return canModifyField_ ? canModifyField_->PerformNative(this, fieldName, isCurrentRecord) : true;
}

Ptr<IList> TLayer::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  // Lists every event of the table, including those that have no delegate yet.
  for (const std::string& name : LayerEventNames()) AddConnectionPointRow(list.get(), name);
  return list;
}

void TLayer::FireWithDataSet(const char* eventName, TStaticSet& dataSet) {
  // An event nobody listens to makes no bag.
  if (EventsDisabled() || !GetDelegate(eventName)) return;
  Ptr<IParamValues> bag = NewParams({{kDataSetParam, DataSetValue(dataSet)}});
  FireEvent(eventName, bag.get());
}

void TLayer::StdValidate(TField& field) {
  if (EventsDisabled() || !GetDelegate(evValidate)) return;
  // The field travels as a reference that looks its column up by name, so a handler that keeps the
  // bag does not hold a bare field pointer.
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(static_cast<IInterface*>(static_cast<ILayer*>(this)))},
                                     {kFieldParam, Variant(NewLayerFieldRef(field))}});
  FireEvent(evValidate, bag.get());
}

// Works like StdValidate, but also passes the field name, so a handler can tell the fields apart
// without resolving the reference.
void TLayer::StdFieldChange(TField& field) {
  if (EventsDisabled() || !GetDelegate(evFieldChange)) return;
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(static_cast<IInterface*>(static_cast<ILayer*>(this)))},
                                     {kFieldParam, Variant(NewLayerFieldRef(field))},
                                     {kFieldNameParam, field.FieldName()}});
  FireEvent(evFieldChange, bag.get());
}

void TLayer::StdBeforeOperation(TStaticSet& dataSet, int code) {
  // A layer that is going drops its record in progress without events: a
  // handler keeping the bag would keep a layer that is already freed.
  if (destroying_) return;
  // Code 1 drops the three stored query sets, so they have to be obtained anew afterwards. It
  // fires no events.
  if (code == 1) {
    insertQueries_.reset();
    modifyQueries_.reset();
    deleteQueries_.reset();
    return;
  }
  const TOperationEvents* ev = operationEvents(code);
  if (!ev) return;
  // Tested ahead of the event, so handlers do not hear of a cancellation that is refused.
  if (code == 16 && customizer_ && customizer_->GetRecordCancelLock()) throw Exception(kRecordCancelLocked);
  FireWithDataSet(ev->Before, dataSet);
}

void TLayer::StdAfterOperation(TStaticSet& dataSet, int code) {
  if (destroying_) return;
  if (const TOperationEvents* ev = operationEvents(code)) FireWithDataSet(ev->After, dataSet);
  // Comes after the handlers, so the manager is told once they are done. It reads entityManager_
  // directly, so a posted record does not cause a manager to be created.
  if (code == 7 && entityManager_) {
    Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
    // No notice is sent while the description reports changed field names; without a field
    // description the notice goes out.
    if (!fields || !fields->GetFieldNamesChanged()) entityManager_->NotifyUnsavedChanges(GetLayerStub().get());
  }
}

void TLayer::NewRecord(TStaticSet&) {
  if (auto d = LayerDelegate(evNewRecord)) d->DataSetNotifyEventConnector();
}

// ---------------------------------------------------------------------------
// Delayed connections

bool TLayer::AddDelayedConnectionOnEvent(const Ptr<IDelayedConnection>& connection) {
  if (!connection) return false;
  Ptr<IController> controller = connection.as<IController>();
  if (!controller) return false;
  const int kind = connection->Get_Kind();
  // Two kinds of connection wait for an event, details and detail views. Another kind gives false,
  // and nothing is connected.
  if (kind != dckDetail && kind != dckDetailView) return false;
  ConnectController(kind == dckDetail ? evCascadeDetail : evDetailView, controller);
  // Kept so that DoFinalize can finalize the connection together with the layer.
  if (Ptr<IObject> o = connection.as<IObject>()) delayedConnections_.push_back(o);
  return true;
}

bool TLayer::PerformConnectionOnEvent(IParamValues* params, const Ptr<IDelayedConnection>& connection) {
  if (!connection || !params) return false;
  const int kind = connection->Get_Kind();
  if (kind != dckDetail && kind != dckDetailView) return false;
  const std::string name = connection->Get_Name();
  // The name "*" accepts every detail path; another name must equal the path in the bag, ignoring
  // case. False means the connection was not meant for this detail.
  if (name != "*" && !SameText(params->AsString("ПутьДетализации"), name)) return false;
  Ptr<IInterface> source = connection->Get_CallerSource();
  if (kind == dckDetail) {
    Ptr<IInterface> root = params->AsInterface("Детализация");
    connection->Connect(root, source, source);
  } else {
    Ptr<IInterface> root = params->AsInterface("Представление");
    // The first argument is the object from the event and the second the caller's source in both
    // branches. The third differs: the source again for a detail, the view itself here.
    connection->Connect(root, source, root);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Properties

std::string TLayer::MapLayerPropName(const std::string& name) {
  for (const TPropName& p : kPropNames)
    if (SameText(name, p.Russian)) return p.Internal;
  return name;
}

int TLayer::MapPropName(const std::string& name) {
  const int index = layerPropIndex(MapLayerPropName(name));
  // A name the layer does not know goes to the base class as it was given, untranslated.
  return index >= 0 ? kLayerPropBase + index : TEventedObject::MapPropName(name);
}

Ptr<IPropsAccessor> TLayer::accessorFor(const std::string& kind, int mode) {
  const auto& hook = LayerServiceHooks().NewAccessor;
  // The accessors come from another module through a hook. Its absence raises an error, so callers
  // get a usable accessor or an exception and need no null check.
  if (!hook)
    throw Exception("TLayer.CheckOverridingAccessor: методы доступа \"" + kind +
                    "\" не установлены (их устанавливает модуль uLayerHelpers)");
  Ptr<IPropsAccessor> accessor = hook(*this, kind, mode);
  if (!accessor) throw Exception("TLayer.CheckOverridingAccessor: нет метода доступа \"" + kind + "\"");
  return accessor;
}

bool TLayer::CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) {
  // Cleared first, so a caller's old accessor does not survive when the name has no overriding one
  // and the result is false.
  accessor = nullptr;
  const std::string internal = MapLayerPropName(name);
  if (SameText(internal, "Detail")) accessor = accessorFor("Detail", 0);
  else if (SameText(internal, "Field")) accessor = accessorFor("Field", 0);
  else if (SameText(internal, "Handbook")) accessor = accessorFor("Handbook", 0);
  return static_cast<bool>(accessor);
}

Variant TLayer::Get_PropValue(const std::string& name) {
  const std::string internal = MapLayerPropName(name);
  // The numbers are positions in layerPropNames.
  switch (layerPropIndex(internal)) {
    case 0: return itfValue(contextParams_.get());
    case 1: return GetLayerID();
    case 2: return calculated_;
    case 3: return static_cast<int>(options_);
    case 4: return innerFilter_;
    case 5: return GetAlias();
    case 6: return static_cast<int>(GetEditMode());
    case 7:
    case 9:
    // "Detail", "Field" and "Handbook" are read through accessors; asked for as plain values, they
    // give the layer itself.
    case 12: return Variant(static_cast<IInterface*>(static_cast<ILayer*>(this)));
    case 8: return GetDetailsCount();
    case 10: return itfValue(GetCaption().get());
    case 11: return GetUpdatesPending();
    // Reading this property creates the painter if there is none yet, unlike the listing in
    // EnumProps.
    case 13: return itfValue(GetPainterObj().get());
    case 14: return deleteDetail_;
    case 15: return GetUpdatesPending();
    case 16: return CaseSensitive;
    case 17: return CaptionAliasField;
    default: return TEventedObject::Get_PropValue(name);
  }
}

void TLayer::Set_PropValue(const std::string& name, const Variant& value) {
  const std::string internal = MapLayerPropName(name);
  // Six properties can be written. Position -1 is a name unknown to the layer and goes to the base
  // class; the remaining known names are read-only and raise an error.
  switch (layerPropIndex(internal)) {
    // Goes through SetLayerOptions, so writing this property can shape the dataset again.
    case 3: SetLayerOptions(static_cast<TLayerOptions>(value.AsInt())); return;
    case 4: innerFilter_ = value.AsString(); return;
    case 6: SetEditMode(static_cast<TLayerEditMode>(value.AsInt())); return;
    case 14: SetDeleteDetail(value.AsBool()); return;
    case 16: CaseSensitive = value.AsBool(); return;
    case 17: CaptionAliasField = value.AsString(); return;
    case -1: TEventedObject::Set_PropValue(name, value); return;
    default: throw EIllegalArgumentException(GetClass(), "Set_PropValue", "свойство только для чтения \"" + name + "\"");
  }
}

Ptr<IList> TLayer::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  auto row = [&](const char* name, PropKind kind, const Variant& value) { AddPropRow(list.get(), name, kind, value); };
  row("Параметры", pkInterface, itfValue(contextParams_.get()));
  // Needs the accessor hook: without it the whole listing fails with the exception from
  // accessorFor.
  row("Детализация", pkAccessor, Variant(accessorFor("Detail", 0)));
  row("КоличествоДетализаций", pkInteger, GetDetailsCount());
  row("Поле", pkAccessor, Variant(accessorFor("Field", 0)));
  row("Заголовок", pkInterface, itfValue(GetCaption().get()));
  row("Алиас", pkString, GetAlias());
  row("ЕстьИзменения", pkBoolean, GetUpdatesPending());
  row("Справочник", pkAccessor, Variant(accessorFor("Handbook", 1)));
  // Takes the member as it is, so listing the properties does not create a painter.
  row("ВыводТаблицы", pkInterface, itfValue(painter_.get()));
  return list;
}

// ---------------------------------------------------------------------------
// Variables

Variant TLayer::Get_VariableValue(const std::string& name) {
  return variables_ ? variables_->Value(name) : Variant::Null();
}

void TLayer::Set_VariableValue(const std::string& name, const Variant& value) {
  // The store is made with the first write; until then reads give Null and CheckVariable gives
  // false.
  if (!variables_) variables_ = CoVariables::Create();
  variables_->SetValue(name, value);
}

bool TLayer::CheckVariable(const std::string& name) { return variables_ && variables_->Has(name); }

std::string TLayer::GetVariableNames() {
  std::string text;
  if (!variables_) return text;
  for (int i = 0; i < variables_->Count(); ++i) text += variables_->NameAt(i) + ",";
  // Removes the comma after the last name: "A,B," becomes "A,B".
  if (!text.empty()) text.pop_back();
  return text;
}

// ---------------------------------------------------------------------------
// Attributes

Variant TLayer::Get_Attribute(const std::string& name) {
  // A name without a dot is a column of the current record. Otherwise the part before the first
  // dot names a handbook and the rest is asked of that handbook's layer, which splits it again:
  // "A.B.C" goes to handbook A as "B.C".
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return data_->FieldByName(name)->Value();
  const std::string head = name.substr(0, dot), rest = name.substr(dot + 1);
  const Variant value = accessorFor("Handbook", 0)->Get_PropValue("*" + head);
  Ptr<ILayer> handbook = value.IsInterface() ? value.AsItf<ILayer>() : nullptr;
  // Reading through a link that leads to no handbook gives Null, so a chain of names can end early
  // without an error.
  return handbook ? handbook->Get_Attribute(rest) : Variant::Null();
}

void TLayer::Set_Attribute(const std::string& name, const Variant& value) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    data_->FieldByName(name)->SetValue(value);
    return;
  }
  const std::string head = name.substr(0, dot), rest = name.substr(dot + 1);
  const Variant found = accessorFor("Handbook", 0)->Get_PropValue("*" + head);
  Ptr<ILayer> handbook = found.IsInterface() ? found.AsItf<ILayer>() : nullptr;
  // Writing differs from reading here: without a linked handbook record the value has nowhere to
  // go, so an error is raised.
  if (!handbook) throw Exception("Текущая запись не связана с записью справочника " + head);
  handbook->Set_Attribute(rest, value);
}

// ---------------------------------------------------------------------------
// Registration

void InitModule_uLayer() {
  // Part of the start-up step that installs process-wide hooks; it has to run before layers rely
  // on them, the painter for instance.
  RegisterConditionConstructor();
  // The layers handbook, the registers and their import schemes as entities.
  InitModule_uLayerDef();
  // The regular-expression validator finds the description of the layer
  // it is given.
  SetLayerDescriptionResolver([](IInterface* layer) -> Ptr<ILayerDescription> {
    // A layer answers with its own description; an object that is itself a description is returned
    // directly, and others give null.
    if (Ptr<ILayer> l = Query<ILayer>(layer)) return l->GetDescription();
    return Query<ILayerDescription>(layer);
  });
  // Record links save and cancel with the layer that holds them.
  LayerSaveHooks().RecordLinks = &HeldRecordLinksOf;
  // Every layer gets its painter on first use.
  InstallLayerPainterHooks();
}

}  // namespace vt
