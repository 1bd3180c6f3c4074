// The preparation hook of a request's editor and the bookkeeping
// controllers it connects.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lib/controllers/LayerRightsControllers.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/UpdateQuery.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/HandBookCommit.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestEditor.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// An empty variant, one that holds no interface and an interface that is not a layer give null
// alike, so callers test the answer once instead of checking the parameter first.
Ptr<ILayer> layerOfRe(const Variant& v) {
  if (v.IsClear() || !v.IsInterface()) return nullptr;
  return Query<ILayer>(v.AsInterface());
}
// An exception from GetCaption counts as "no owner". The walks up the owner chain end on null, so
// a layer without an owner stops them quietly instead of failing an edit.
Ptr<ILayer> captionOfRe(ILayer* layer) {
  if (!layer) return nullptr;
  try {
    return layer->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
}
// An empty value reads as 0, so a bookkeeping column that was never written compares equal to
// "unmodified" or "no changed details". Values are cut to int.
int intOfRe(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }
std::string textOfRe(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// The presence of the context variable decides; its value is not read. The bookkeeping handlers
// for new, posted, cancelled and deleted records ask this first and leave the record alone while
// it is set.
bool silenced(ILayer* layer) {
  Ptr<IVariables> c = layer ? layer->GetContextParams() : nullptr;
  return c && c->Has(kNciLoadingVar);
}
// A bookkeeping column written straight into a record: no edit state,
// nothing for the save to see.
void writeBufRe(TField* field, TRecordBuffer buffer, const Variant& value) {
  // A missing field, a field without a sector and NoBuffer are skipped silently, so callers may
  // pass the result of FindField unchecked.
  if (field && field->Sector() && buffer != NoBuffer) field->Sector()->SetBufVariant(buffer, value);
}

// The view of every update kind, the position and the view restored after.
class TAllKindsView {
 public:
  // The view is switched only when it differs from rtAll, but the current buffer is remembered in
  // both cases, because callers may move within the dataset.
  explicit TAllKindsView(TStaticSet& d) : d_(d), kinds_(d.UpdateRecordTypes()), current_(d.CurrentBuffer()) {
    if (kinds_ != rtAll) d_.SetUpdateRecordTypes(rtAll);
  }
  // The filter goes back before the position, so that the position is set in the view the caller
  // had. Exceptions are swallowed: one leaving a destructor while another is being handled would
  // end the process.
  ~TAllKindsView() {
    try {
      if (kinds_ != rtAll) d_.SetUpdateRecordTypes(kinds_);
      if (current_ != NoBuffer) d_.SetCurrentBuffer(current_);
    } catch (...) {
    }
  }

 private:
  // Held by reference: the dataset must outlive this object, which therefore belongs in a local
  // scope.
  TStaticSet& d_;
  int kinds_;
  TRecordBuffer current_;
};

// The change layer is found through the layer's own context. Null means the layer has no such
// entry, and the callers then do nothing with change records.
Ptr<ILayer> changesOfRe(ILayer* layer) {
  Ptr<IVariables> c = layer ? layer->GetContextParams() : nullptr;
  return c && c->Has(kNciHistoryVar) ? layerOfRe(c->Value(kNciHistoryVar)) : nullptr;
}

}  // namespace

// ---- Settings -------------------------------------------------------------------------

Ptr<ILayer> GetNCIConfigLayer(IVariables* context) {
  // The kept layer is shared by the callers with the same context, so its current record moves
  // with each Locate; read what you need right after locating. Without a context a new layer is
  // created and opened on every call.
  if (context && context->Has(kNciSettingsLayer))
    if (Ptr<ILayer> kept = layerOfRe(context->Value(kNciSettingsLayer))) return kept;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TBeforeOpenLayerHandBookController", "GetNCIConfigLayer", "нет менеджера слоев");
  Ptr<ILayer> settings;
  manager->CreateLayer(Variant(std::string(kNciSettingsLayer)), settings);
  settings->Open(CoVariables::Create(), true);
  settings->GetData()->SetIndexFieldNames(kNciLayerAliasField);
  // Stored after Open and the index have succeeded, so a failed opening leaves nothing half ready
  // in the context and the next call tries again.
  if (context) context->SetValue(kNciSettingsLayer, Variant(Ptr<IInterface>(settings)));
  return settings;
}

std::string GetLockSchemaNameForLayer(const std::string& alias, IVariables* context) {
  Ptr<ILayer> settings = GetNCIConfigLayer(context);
  TStaticSet* d = settings ? settings->GetData() : nullptr;
  // An inactive settings layer, a missing column, an unknown alias and a name of blanks end the
  // same way, in the empty standard schema. The caller thus gets a name it can create an object
  // from.
  if (d && d->Active() && d->FindField(kNciLockSchemaNameField) && d->Locate(kNciLayerAliasField, Variant(alias))) {
    const std::string name = Trim(textOfRe(d->FieldByName(kNciLockSchemaNameField)->Value()));
    if (!name.empty()) return name;
  }
  return kNciEmptyLockSchema;
}

bool FindLock(ILockSchema* schema, ILockInfo* lock) {
  if (!schema || !lock) return false;
  // Names alone are compared. A lock with the same name but other fields or actions counts as
  // present, which keeps EditorSetUp from adding a standard lock twice.
  const std::string name = lock->GetName();
  for (int i = 0; i < schema->GetLockCount(); ++i)
    if (Ptr<ILockInfo> l = schema->GetLock(i); l && l->GetName() == name) return true;
  return false;
}

namespace {

// Equal: the same object, or (a shared instance made by name stands for
// its class) an object of the same class.
bool sameController(IController* a, IController* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  auto* oa = dynamic_cast<IObject*>(a);
  auto* ob = dynamic_cast<IObject*>(b);
  // Comparing classes lets a caller pass a newly created controller merely as a sample of what is
  // to be removed. It also means that two instances of one class with different settings count as
  // equal.
  return oa && ob && (oa->Equals(ob) || oa->GetClass() == ob->GetClass());
}

}  // namespace

void DisconnectControllerFromLayer(ILayer* layer, const std::string& eventName, const Ptr<IController>& controller) {
  if (!layer || !controller) return;
  Ptr<IControllerDelegate> delegate = layer->GetDelegate(eventName);
  if (!delegate) return;
  // Runs from the last listener to the first, because RemoveListener shifts the ones behind it; a
  // forward loop would skip the neighbour of each removed listener.
  for (int i = delegate->ListenerCount() - 1; i >= 0; --i) {
    Ptr<IController> listener = delegate->GetListener(i);
    // Stays null for a listener that is not a caller, and sameController answers false for null,
    // so such a listener is judged by itself alone.
    IController* inner = nullptr;
    if (auto* caller = dynamic_cast<IStdControllerCaller*>(listener.get())) inner = caller->GetInternalController().get();
    else if (auto* plain = dynamic_cast<TAbstractControllerCaller*>(listener.get())) inner = plain->GetController().get();
    if (sameController(listener.get(), controller.get()) || sameController(inner, controller.get()))
      delegate->RemoveListener(listener);
  }
}

// ---- The hook -------------------------------------------------------------------------

namespace {

// One in-memory column of the editor, as appendDescriptions copies it into the layer's field
// description. The dataset field of the same name is made separately by addDataSetFields.
struct TColumnRow {
  const char* Name;
  const char* Label;
  bool ReadOnlyManual;
  int Width;
  int Size;
  int Position;
  bool Hidden;
};
// Name and size have to agree with the fields added in addDataSetFields: the two note columns are
// 1024 characters in both places, so a change here needs the same change there.
const TColumnRow kEditorColumns[] = {
    {kNciRequestNoteField, kNciRequestNoteLabel, false, 300, 1024, 990000000, false},
    {kNciRequestAdminNoteField, kNciRequestAdminNoteLabel, false, 300, 1024, 980000000, false},
    {kNciRecordContextField, kNciContextLabel, true, 100, 512, 990000000, true},
};

void appendDescriptions(ILayer* detail) {
  Ptr<ILayerDescription> d = detail->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields) return;
  for (const TColumnRow& c : kEditorColumns) {
    // A column already described is left as it is, so preparing the same description again adds no
    // duplicates and keeps any settings it has.
    if (fields->Find(c.Name)) continue;
    fields->Append();
    try {
      fields->SetFieldName(c.Name);
      fields->SetDisplayLabel(c.Label);
      fields->SetDBName("-");
      fields->SetFieldType(3);
      fields->SetFieldRole(4);
      fields->SetReadOnlyManual(c.ReadOnlyManual);
      fields->SetWidth(c.Width);
      fields->SetFieldSize(c.Size);
      fields->SetFieldPosition(c.Position);
      fields->SetHidden(c.Hidden);
      // These columns belong to the request, not to the handbook, so they must stay out of what is
      // written to the handbook's table.
      fields->SetSaveIntoDB(false);
      fields->Post();
    } catch (...) {
      // Drops the half-filled row before passing the error on; otherwise the description would
      // stay in the middle of an append.
      fields->Cancel();
      throw;
    }
  }
}

// Besides the three described columns this adds four that get no description here: the decision,
// the owner path, the count of changed details and the primary lock status. The code reaches them
// through the dataset by name.
void addDataSetFields(ILayer* detail) {
  TStaticSet* d = detail->GetData();
  if (!d) return;
  NciAddDataSetField(*d, kNciRequestNoteField, TFieldType::ftString, 1024);
  NciAddDataSetField(*d, kNciRequestAdminNoteField, TFieldType::ftString, 1024);
  NciAddDataSetField(*d, kNciDecisionField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciRecordCaptionKeyField, TFieldType::ftString, 768);
  NciAddDataSetField(*d, kNciRecordContextField, TFieldType::ftString, kNciContextFieldSize);
  NciAddDataSetField(*d, kNciDetailCountField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciLockStatusPrimaryField, TFieldType::ftInteger);
}

// Builds a lock with an empty field list and three action kinds. It is not in force by itself: the
// connected controller is asked through "БлокировкаСработала" and answers from the request's
// decision. That is why EditorSetUp can add it whether or not the request is still being written.
Ptr<ILockInfo> lockAllActions() {
  auto ctrls = Make<TLockCtrls>();
  ctrls->ConnectController("БлокировкаСработала", Make<TNCILockRecordsForAcceptedRequest>());
  Ptr<IList> actions(Make<TArrayList>());
  for (int kind : {4, 2, 1})
    actions->Add(Variant(Ptr<IInterface>(Make<TSimpleActionInfo>(kind, kLockTypeLock, std::string()))));
  // The order passed is the largest 32-bit int, so no other lock can be given a higher one.
  return Ptr<ILockInfo>(Make<TSimpleLockInfo>(kNciLockAllActions, kNciLockOrder, Ptr<IList>(Make<TArrayList>()), actions,
                                              Ptr<IInterface>(ctrls)));
}

Ptr<ILockSchema> schemaFor(IVariables* context, const std::string& key, const std::string& alias) {
  // The schema is shared by everything that uses the same context and key. The callers build the
  // key from a prefix and the alias, so the "Lock" and "State" schemas of one handbook stay apart,
  // while two requests on one handbook in one context get the same object.
  if (context && context->Has(key))
    if (Ptr<ILockSchema> kept = Query<ILockSchema>(context->Value(key).AsInterface())) return kept;
  const std::string name = GetLockSchemaNameForLayer(alias, context);
  Ptr<ILockSchema> schema = Query<ILockSchema>(ObjectFactory().CreateObject(name));
  if (!schema)
    throw EBaseException("TBeforeOpenLayerHandBookController", "Perform", "не удалось создать схему блокировок " + name);
  // Kept before the caller adds its locks. The stored object is the same one, so the locks added
  // later are seen by whoever takes it from the context.
  if (context) context->SetValue(key, Variant(Ptr<IInterface>(schema)));
  return schema;
}

// The end is set under the bind's own spelling of its name, found with SameText. A name the bind
// does not list is passed over without an error.
void setEndRe(IObjectsBind& bind, const std::string& name, const Ptr<IInterface>& object) {
  for (const std::string& end : bind.ObjectNames())
    if (SameText(end, name)) {
      bind.Set_Obj(end, object);
      return;
    }
}

// The schema's answer to an insertion or a deletion on the editor, asked
// through the lock unit's registered check with the bind's values.
class TNciSchemaActionCheck : public TBaseObject, public virtual IController {
 public:
  // The check's name is kept as a bare pointer and must outlive the controller; bindSchema passes
  // the constants of the lock unit.
  TNciSchemaActionCheck(Ptr<ILockSchema> schema, const char* check) : schema_(std::move(schema)), check_(check) {}
  void Perform(IParamValues* params) override {
    // With no schema or no registered check the parameters are returned untouched, so this
    // listener gives no answer of its own. After DoFinalize the schema is null and the same exit
    // applies.
    if (!params || !schema_ || !ControllerRegistered(check_)) return;
    params->Set_Value("Модель", Variant(Ptr<IInterface>(schema_)));
    params->Set_Value("Путь", Variant(std::string()));
    // The asking layer stands in as the main layer only when the event did not name one.
    if (!params->CheckValue("ГлавныйСлой")) params->Set_Value("ГлавныйСлой", params->Get_Value("Слой"));
    CreateController(check_)->Perform(params);
  }

 protected:
  // Letting go of the schema breaks the chain from editor to listener to schema when the
  // controller is finalized.
  void DoFinalize() override { schema_ = nullptr; }

 private:
  Ptr<ILockSchema> schema_;
  const char* check_;
};

// The editor's lock bind belongs to the header: the bind's connections on
// the editor refer back to it, so it goes only when finalized. Kept as an
// aspect of the header, it is finalized when the header is (finalizing or
// freeing the header disconnects its aspects), which lets the editor go.
class TNciHeaderOwnedBind : public TBaseObject, public virtual IAspect {
 public:
  explicit TNciHeaderOwnedBind(Ptr<IObject> bind) : bind_(std::move(bind)) {}
  // Nothing to do on attaching: the bind is connected by bindSchema, after its ends have been set.
  void Connect(IEventedObject*) override {}
  void Disconnect(IEventedObject*) override { Finalize(); }

 protected:
  void DoFinalize() override {
    // The member is emptied before the bind is finalized. If that leads back here, or Disconnect
    // and the header's own finalizing both arrive, the second pass finds null and the bind is
    // finalized once.
    if (Ptr<IObject> bind = std::exchange(bind_, nullptr)) bind->Finalize();
    TBaseObject::DoFinalize();
  }

 private:
  Ptr<IObject> bind_;
};

// Ties the schema to the editor. The order matters: the header takes ownership, the ends are set,
// the bind is cached, then connected, and only then is its own cache read and the editor prepared.
// The insert and delete checks are replaced last.
void bindSchema(IParamValues* params, ILockSchema* schema, ILayer* header, ILayer* detail, const std::string& key) {
  Ptr<IObjectsBind> bind = Query<IObjectsBind>(ObjectFactory().CreateObject(locks::kAspectToLayerBind));
  if (!bind)
    throw EBaseException("TBeforeOpenLayerHandBookController", "Perform",
                         std::string("не удалось создать связь ") + locks::kAspectToLayerBind);
  // Ownership goes to the header before anything else can throw, so a failure further down still
  // leaves the bind with someone who finalizes it.
  if (Ptr<IObject> owned = Query<IObject>(bind)) header->AddAspect(Ptr<IInterface>(Make<TNciHeaderOwnedBind>(owned)));
  setEndRe(*bind, "Модель", Ptr<IInterface>(schema));
  setEndRe(*bind, "Объект", Ptr<IInterface>(detail));
  // The editor is its own main layer here. The header is not an end of the bind; it only owns it.
  setEndRe(*bind, "ГлавныйСлой", Ptr<IInterface>(detail));
  if (params && params->CheckValue("СвязьКэш"))
    if (Ptr<IObjectCache> cache = Query<IObjectCache>(params->Get_Value("СвязьКэш").AsInterface()))
      cache->Put("Кэш[" + key + "]", Variant(Ptr<IInterface>(bind)), true);
  // The three ends must be in place by now, since connecting works on the objects they name.
  bind->Connect();
  // A detail customized before the bind came is prepared now: its edit
  // check then answers from the schema. It reads the bind's own cache,
  // which names the editor and is emptied when the bind goes (a cache of
  // its own would keep the editor and its check holding each other).
  Ptr<IObjectCache> cache = Query<IObjectCache>(FindValueInObjects(Variant(Ptr<IInterface>(bind)), "Кэш").AsInterface());
  if (cache && ControllerRegistered(locks::kPrepareLayer)) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(detail))},
                                       {"Модель", Variant(Ptr<IInterface>(schema))},
                                       {"Кэш", Variant(Ptr<IInterface>(cache))},
                                       {"Путь", Variant(std::string())},
                                       {"ГлавныйСлой", Variant(Ptr<IInterface>(detail))}});
    CreateController(locks::kPrepareLayer)->Perform(bag.get());
  }
  // Insertions and deletions ask the schema too.
  Ptr<ILockSchema> kept(schema);
  // The standard checks go first and schema-bound ones take their place. Left connected, they
  // would answer the same events alongside the new listeners.
  DisconnectControllerFromLayer(detail, "МожноВставить", CreateController(locks::kCanInsert));
  DisconnectControllerFromLayer(detail, "МожноУдалить", CreateController(locks::kCanDelete));
  detail->ConnectController("МожноВставить", Make<TNciSchemaActionCheck>(kept, locks::kCanInsert));
  detail->ConnectController("МожноУдалить", Make<TNciSchemaActionCheck>(kept, locks::kCanDelete));
}

// Tells whether the request still lets this header field be changed. A missing field answers no; a
// header whose customizer offers no services answers yes; otherwise the customizer decides.
// EditorSetUp picks its branch by this.
bool headerFieldEditable(ILayer* header, const char* field) {
  Ptr<ILayerCustomizerServices> s = Query<ILayerCustomizerServices>(header->GetCustomizer());
  TStaticSet* d = header->GetData();
  if (!d || !d->FindField(field)) return false;  // a header without the field
  return !s || s->CanModifyField(field, d, true);
}

}  // namespace

void TBeforeOpenLayerHandBookController::Perform(IParamValues* params) {
  if (!params) return;
  const std::string name = params->AsString("ИмяДетализации");
  Ptr<ILayer> detail = layerOfRe(params->Get_Value("Детализация"));
  if (!detail) return;
  // Runs before the mode is looked at, so it covers details that get no further preparation as
  // well. The change records' detail keeps its restriction.
  if (name != kNciChangesDetail)
    if (Ptr<IVariables> c = detail->GetContextParams()) {
      c->Remove("$Layer.FUID");
      c->Remove("$Layer.FUID.Ограничение");
    }
  // Mode 0 goes on for the editor alone. Mode 1 is connected by CommonSetUp to the prepared
  // layer's own details and skips EditorSetUp, so schema and locks are attached at the editor
  // while columns and bookkeeping reach the nested levels.
  if (mode_ == 0) {
    if (name != kNciEditorDetail) return;
    EditorSetUp(params, detail.get());
  }
  CommonSetUp(detail.get());
}

void TBeforeOpenLayerHandBookController::EditorSetUp(IParamValues* params, ILayer* detail) {
  // Connected before the header is checked, so it stays on even when the owner turns out not to be
  // a request header and the rest of this method is skipped. CommonSetUp still follows in that
  // case.
  detail->ConnectController("ДоСохраненияИзменений", Make<TCancelHistoryLayerUpdatesAfterError>());
  Ptr<ILayer> header = layerOfRe(params->Get_Value("Слой"));
  if (!header || header->GetAlias() != kNciHeaderLayer) return;
  detail->ConnectController("ПолучениеОграниченийДляСлоя", Make<TSendLayerUserRightToDetailLayer>());
  TStaticSet* hd = header->GetData();
  const std::string alias = hd && hd->FindField(kNciLayerAliasField) ? textOfRe(hd->FieldByName(kNciLayerAliasField)->Value())
                                                                    : std::string();
  // The header's key serves to tell requests apart in the bind's cache name; it takes no part in
  // choosing the schema.
  const std::string headerKey = hd && hd->FindField(kNciRecordKeyField) ? textOfRe(hd->FieldByName(kNciRecordKeyField)->Value())
                                                                       : std::string();
  Ptr<IVariables> context = header->GetContextParams();
  // An editable request number stands for a request still being written. This branch gives the
  // editor the natural-key lock and the standard unlocks; the code after it leaves the records
  // locked except perhaps for one note field.
  if (headerFieldEditable(header.get(), kNciRequestNumberField)) {
    // Takes the lock unit's standard handlers off the editor, each from its own event. The
    // instances created here serve as samples: DisconnectControllerFromLayer matches by class.
    for (const auto& [controller, event] :
         std::vector<std::pair<const char*, const char*>>{{locks::kOnCreateDetail, "СозданиеДетализации"},
                                                          {locks::kFieldChange, "ИзменениеЗначенияВПоле"},
                                                          {locks::kCanInsert, "МожноВставить"},
                                                          {locks::kCanDelete, "МожноУдалить"},
                                                          {locks::kAfterPost, "ПослеПринятияИзменений"}})
      DisconnectControllerFromLayer(detail, event, CreateController(controller));
    // This listener is recognised by its class name rather than by a sample instance, again from
    // the end of the list because of the removals.
    if (Ptr<IControllerDelegate> d = detail->GetDelegate(locks::kCanModifyFieldEvent))
      for (int i = d->ListenerCount() - 1; i >= 0; --i)
        if (Ptr<IController> l = d->GetListener(i); auto* o = dynamic_cast<IObject*>(l.get()))
          if (o->GetClass() == "TCanModifyFieldController") d->RemoveListener(l);
    // Handlers the settings record describes for the handbook.
    Ptr<ILayer> settings = GetNCIConfigLayer(context.get());
    TStaticSet* sd = settings->GetData();
    // An alias without a settings record is no error: the editor then simply gets no extra
    // handlers.
    if (sd && sd->Locate(kNciLayerAliasField, Variant(alias))) {
      const std::string id = textOfRe(sd->FieldByName("ИД")->Value());
      if (Ptr<ILayersEntityManager> entities = SystemLayersEntityManager())
        if (Ptr<ILayerEntityListEx> list = entities->GetEntities(kConnectionDefAlias))
          if (!id.empty()) {
            // Picks the entities that belong to the settings record by its id, then keeps those
            // whose "Тип" is 0. An entity with an empty "Тип" is kept too, since intOfRe reads it
            // as 0.
            Ptr<IList> own = list->MatchList("ИДЗаголовка", id);
            Ptr<IList> described(Make<TArrayList>());
            for (int i = 0; own && i < own->Count(); ++i)
              if (Ptr<IEntity> e = own->Get(i).AsItf<IEntity>(); e && intOfRe(e->Get_AttributeValue("Тип")) == 0)
                described->Add(own->Get(i));
            ConnectControllers(Ptr<IInterface>(static_cast<IInterface*>(detail)), nullptr, described.get());
          }
    }
    // With alias "ABC" and header key "7" the schema is kept in the context as "LockABC", while
    // the bind further down is cached as "Кэш[LockABC7]": one schema for the handbook, one bind
    // for the request.
    Ptr<ILockSchema> schema = schemaFor(context.get(), kNciLockPrefix + alias, alias);
    Ptr<IParamValues> bag = NewParams({{"Модель", Variant(Ptr<IInterface>(schema))},
                                       {"Слой", Variant(Ptr<IInterface>(detail))}});
    Make<TAddLockForNCINaturalKey>()->Perform(bag.get());
    schema->AddLockInfo(lockAllActions(), Variant());
    for (const char* standard : {kNciUnlockAll, kNciUnlockInsertDelete}) {
      Ptr<ILockInfo> lock;
      // A standard lock that cannot be created is left out instead of failing the opening of the
      // editor.
      if (!ObjectFactory().CreateObjectGetItf<ILockInfo>(standard, lock) || !lock) continue;
      // The schema may come from the context or may bring this lock itself, so it is added only
      // when no lock of that name is there.
      if (!FindLock(schema.get(), lock.get())) schema->AddLockInfo(lock, Variant());
    }
    // Comes after the locks have been added, because bindSchema prepares the editor from the
    // schema as it stands.
    bindSchema(params, schema.get(), header.get(), detail, kNciLockPrefix + alias + headerKey);
    return;
  }
  // The request is no longer being written.
  Ptr<ILockSchema> schema = schemaFor(context.get(), kNciStatePrefix + alias, alias);
  schema->AddLockInfo(lockAllActions(), Variant());
  // Asks a different header field: whoever may still change "Примечание" of the header may also
  // write the resolution on the records.
  if (headerFieldEditable(header.get(), "Примечание")) {
    auto ctrls = Make<TLockCtrls>();
    // The controller answers yes each time, so this unlock holds without any condition on the
    // record.
    ctrls->ConnectController("БлокировкаСработала", Make<TAlwaysYesController>());
    Ptr<IList> fields(Make<TArrayList>());
    fields->Add(Variant(Ptr<IInterface>(Make<TSimpleFieldInfo>(kNciRequestAdminNoteField, kLockTypeUnlock))));
    schema->AddLockInfo(Ptr<ILockInfo>(Make<TSimpleLockInfo>(kNciUnlockNoteLock, kNciLockOrder, fields,
                                                             Ptr<IList>(Make<TArrayList>()), Ptr<IInterface>(ctrls))),
                        Variant());
  }
  bindSchema(params, schema.get(), header.get(), detail, kNciStatePrefix + alias + headerKey);
}

// Shared by the editor and its nested details: adds the columns, then connects the bookkeeping. A
// column must exist before its handler is of use, because the handlers look the fields up by name
// and quietly do nothing when one is missing.
void TBeforeOpenLayerHandBookController::CommonSetUp(ILayer* detail) {
  appendDescriptions(detail);
  addDataSetFields(detail);
  detail->ConnectController("НоваяЗапись", Make<TNCIOnNewRecordController>());
  detail->ConnectController("ПослеУдаленияЗаписи", Make<TCalcModifedRecordForCaption>());
  // Two handlers listen to this event: one recounts changed records for the owner, the other
  // builds the natural key of a newly inserted record.
  detail->ConnectController("ПослеПринятияИзменений", Make<TCalcModifedRecordForCaption>());
  detail->ConnectController("ПослеПринятияИзменений", Make<TNCIPostNewRecordController>());
  detail->ConnectController("ПослеОтменыИзмененийЗаписи", Make<TCalcModifedRecordForCaption>());
  // This makes the preparation recursive: when the layer creates a detail, the mode 1 instance
  // runs CommonSetUp on it, which connects the next one.
  detail->ConnectController("СозданиеДетализации", Make<TBeforeOpenLayerHandBookController>(1));
  detail->ConnectController("ДоПримененияИзмененийВСлое", Make<TSkipLayerUpdateStatusController>());
  detail->ConnectController(kCalcPipelineDescriptionEvent, Make<TAddCalcToPipeLineController>());
  // The three statement events are given request-specific builders, one for each kind of change,
  // so saving goes through them.
  detail->ConnectController("ФормированиеЗапросовНаВставку", Make<TCreateCommitQueryForLayer>(ncmInsert));
  detail->ConnectController("ФормированиеЗапросовНаИзменение", Make<TCreateCommitQueryForLayer>(ncmModify));
  detail->ConnectController("ФормированиеЗапросовНаУдаление", Make<TCreateCommitQueryForLayer>(ncmDelete));
  // Deleted records stay visible in the editor, so that a requested deletion can be seen and
  // undone.
  if (TStaticSet* d = detail->GetData()) d->SetUpdateRecordTypes(rtAll);
}

// ---- Counts of changed detail records ---------------------------------------------------

int GetLayerDetailMof(ILayer* layer) {
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active()) return 0;
  // Needed for deleted records to be counted: under a narrower view they would not be among the
  // visible ones. The caller's view and position come back on return.
  TAllKindsView view(*d);
  TField* status = d->FindField(kNciUpdateStatusField);
  TField* count = d->FindField(kNciDetailCountField);
  int n = 0;
  for (int r = 0; r < d->VisibleCount(); ++r) {
    const TRecordBuffer b = d->VisibleBuffer(r);
    // The three tests are alternatives for one record. An inserted record with 3 changed details
    // adds 1 to the result, not 4.
    if (d->UpdateStatusOf(b) != usUnmodified || (status && intOfRe(status->GetBufValue(b)) != 0) ||
        (count && intOfRe(count->GetBufValue(b)) != 0))
      ++n;
  }
  return n;
}

namespace {

// The owner of a detail under requests (nil for the editor itself and
// without one) and its record.
Ptr<ILayer> ownerUnderRequest(ILayer* layer) {
  Ptr<ILayer> owner = captionOfRe(layer);
  // The walk up ends at the header, which keeps no such count. An owner that is closed, empty or
  // without the count column ends it as well.
  if (!owner || owner->GetAlias() == kNciHeaderLayer) return nullptr;
  TStaticSet* od = owner->GetData();
  if (!od || !od->Active() || od->IsEmpty() || !od->FindField(kNciDetailCountField)) return nullptr;
  return owner;
}

// True when the owner record has no change of its own. Only then does its detail count alone
// decide whether GetLayerDetailMof counts it one level up; an owner already changed is counted
// there whatever its details do.
bool ownerUntouched(TStaticSet& od) {
  TField* s = od.FindField(kNciUpdateStatusField);
  return (!s || intOfRe(s->Value()) == 0) && od.UpdateStatus() == usUnmodified;
}

}  // namespace

void UpdateCaption(ILayer* layer) {
  Ptr<ILayer> owner = ownerUnderRequest(layer);
  if (!owner) return;
  // The owner's column holds one number for all its details of the kind collected below, so this
  // layer's count is just the first part of the sum.
  int total = GetLayerDetailMof(layer);
  Ptr<ILayerDescription> description = owner->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  std::vector<std::string> others;
  if (TStaticSet* fd = fields ? fields->GetData() : nullptr; fd && fd->Active()) {
    // The description's dataset is shared, so its position is saved before the walk and restored
    // after it. The names are gathered first and the details fetched once the walk is over.
    const TBookmark mark = fd->GetBookmark();
    for (fd->First(); !fd->Eof(); fd->Next())
      if ((fields->GetFieldType() == 14 || fields->GetFieldType() == 19) && fields->GetAggregateType() == 2)
        others.push_back(fields->GetFieldName());
    fd->GotoBookmark(mark);
  }
  for (const std::string& name : others) {
    Ptr<ILayer> other = owner->GetDetail(name);
    // The layer itself is among the collected names when it is such a detail; leaving it out here
    // keeps it from being counted twice.
    if (other && other.get() != layer) total += GetLayerDetailMof(other.get());
  }
  TStaticSet& od = *owner->GetData();
  TField* count = od.FieldByName(kNciDetailCountField);
  const int before = intOfRe(count->Value());
  // An unchanged total ends the work: nothing is written and the levels above are not told.
  if (before == total) return;
  writeBufRe(count, od.CurrentBuffer(), Variant(static_cast<long long>(total)));
  if (!ownerUntouched(od)) return;
  // Only a crossing of zero matters above. From 0 to 2 the owner becomes one more changed record
  // in its layer, so +1 goes up; from 2 to 5 it was already counted, so nothing goes up; from 5 to
  // 0 it sends -1.
  if (before == 0 && total > 0) UpdateCaptionForDetail(owner.get(), +1);
  else if (before > 0 && total == 0) UpdateCaptionForDetail(owner.get(), -1);
}

// Carries a change up by adjusting the stored count, not by recounting the details as
// UpdateCaption does. The layer passed is the one whose record has just become changed or stopped
// being so.
void UpdateCaptionForDetail(ILayer* layer, int delta) {
  Ptr<ILayer> owner = ownerUnderRequest(layer);
  if (!owner) return;
  TStaticSet& od = *owner->GetData();
  TField* count = od.FieldByName(kNciDetailCountField);
  const int before = intOfRe(count->Value());
  // Clamped at zero, so a stored count that lags behind cannot turn negative. With 1 stored and a
  // delta of -1 the result is 0 and -1 goes further up; with 3 stored it becomes 2 and the walk
  // stops.
  const int after = std::max(0, before + delta);
  writeBufRe(count, od.CurrentBuffer(), Variant(static_cast<long long>(after)));
  if (!ownerUntouched(od)) return;
  if (before == 0 && after > 0) UpdateCaptionForDetail(owner.get(), +1);
  else if (before > 0 && after == 0) UpdateCaptionForDetail(owner.get(), -1);
}

void TCalcModifedRecordForCaption::Perform(IParamValues* params) {
  Ptr<ILayer> layer = params ? layerOfRe(params->Get_Value("Слой")) : nullptr;
  if (!layer || silenced(layer.get())) return;
  UpdateCaption(layer.get());
}

// ---- Change records after a save --------------------------------------------------------

namespace {

// The change records directly below an owner; answers how many are left.
int calcDetailChangeCount(TStaticSet& c, const std::string& ownerKey, const std::string& ownerAlias) {
  TField* alias = c.FieldByName(kNciAliasField);
  TField* captionAlias = c.FieldByName(kNciCaptionAliasField);
  TField* captionKey = c.FieldByName(kNciCaptionKeyField);
  TField* key = c.FieldByName(kNciNaturalKeyField);
  TField* status = c.FieldByName(kNciStatusField);
  TField* count = c.FindField(kNciDetailCountField);
  // Collected before anything is changed, because the recursion and the Delete below alter the
  // visible rows while this loop would still be indexing them.
  std::vector<TRecordBuffer> below;
  for (int r = 0; r < c.VisibleCount(); ++r) {
    const TRecordBuffer b = c.VisibleBuffer(r);
    if (c.UpdateStatusOf(b) == usDeleted) continue;
    // Both the owner's alias and its key path must match, since different handbooks may use the
    // same key. Empty strings for both select the top-level records.
    if (textOfRe(captionAlias->GetBufValue(b)) == ownerAlias && textOfRe(captionKey->GetBufValue(b)) == ownerKey)
      below.push_back(b);
  }
  int n = 0;
  for (const TRecordBuffer b : below) {
    const std::string k = textOfRe(key->GetBufValue(b));
    // The path grows by one key for each level, joined with ";". Below owner "A" a record with key
    // "B" is searched as "A;B"; at the top, where the owner key is empty, it is just "B".
    const int children =
        calcDetailChangeCount(c, ownerKey.empty() ? k : ownerKey + ";" + k, textOfRe(alias->GetBufValue(b)));
    // The details have been handled by now, so removal works upwards in one pass: once a record's
    // last detail is gone and it says nothing itself, it goes too and is not counted for its own
    // owner.
    if (children == 0 && intOfRe(status->GetBufValue(b)) == ncsUnchanged) {
      if (c.SetCurrentBuffer(b)) c.Delete();
      continue;
    }
    ++n;
    // Written only when the number differs, so a correct record is not turned into an edited one
    // that the next save would have to store.
    if (count && intOfRe(count->GetBufValue(b)) != children && c.SetCurrentBuffer(b)) {
      c.Edit();
      SetNciField(c, kNciDetailCountField, Variant(static_cast<long long>(children)));
      c.Post();
    }
  }
  return n;
}

}  // namespace

void UpdateforCaptionModifedDetails(ILayer* layer) {
  Ptr<ILayer> changes = changesOfRe(layer);
  TStaticSet* c = changes ? changes->GetData() : nullptr;
  if (!c || !c->Active()) return;
  const TBookmark mark = c->GetBookmark();
  // EndUpdate has to match this on both ways out, hence the catch that rethrows.
  c->BeginUpdate();
  try {
    calcDetailChangeCount(*c, std::string(), std::string());
  } catch (...) {
    c->EndUpdate();
    throw;
  }
  c->EndUpdate();
  c->GotoBookmark(mark);
}

void TSkipLayerUpdateStatusController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = params ? layerOfRe(params->Get_Value("Слой")) : nullptr;
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active()) return;
  {
    // Lives in its own block so that the view and position are restored before the change records
    // are recounted below.
    TAllKindsView view(*d);
    TField* status = d->FindField(kNciUpdateStatusField);
    d->BeginUpdate();
    std::vector<TRecordBuffer> keep;
    for (int r = 0; r < d->VisibleCount(); ++r) {
      const TRecordBuffer b = d->VisibleBuffer(r);
      // Catches deletions of records that exist outside the request. A record the request itself
      // added keeps its deleted state, as there is nothing in the handbook to ask the deletion of.
      if (d->UpdateStatusOf(b) == usDeleted && (!status || intOfRe(status->GetBufValue(b)) != nusAdded))
        keep.push_back(b);
    }
    // A second loop over the collected buffers, because changing a state can change which rows are
    // visible.
    for (const TRecordBuffer b : keep) {
      // As an unmodified record it gives the save nothing to delete; the request's own status
      // column carries the deletion from here on.
      d->SetUpdateStatus(b, usUnmodified);
      // The record stays as a requested deletion.
      if (status) writeBufRe(status, b, Variant(static_cast<long long>(nusDeleted)));
    }
    d->EndUpdate();
  }
  UpdateforCaptionModifedDetails(layer.get());
}

// ---- New records ------------------------------------------------------------------------

void TNCIOnNewRecordController::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIOnNewRecordController", params, {"Слой"});
  Ptr<ILayer> layer = layerOfRe(params->Get_Value("Слой"));
  if (!layer || silenced(layer.get())) return;
  Ptr<ILayer> owner = captionOfRe(layer.get());
  TStaticSet* od = owner ? owner->GetData() : nullptr;
  TStaticSet* d = layer->GetData();
  if (!od || !d || !od->Active() || od->IsEmpty() || !od->FindField(kNciRecordCaptionKeyField)) return;
  const std::string ownerCaption = textOfRe(od->FieldByName(kNciRecordCaptionKeyField)->Value());
  const std::string ownerKey =
      od->FindField(kNciRecordKeyField) ? textOfRe(od->FieldByName(kNciRecordKeyField)->Value()) : std::string();
  // Builds the path of owner keys: an owner with path "A" and key "B" gives "A;B", an owner with
  // no path gives "B". TUpdateSystemFieldController and calcDetailChangeCount build the same form,
  // and paths are compared as text, so the separator and order must stay the same in all three.
  SetNciField(*d, kNciRecordCaptionKeyField, Variant(ownerCaption.empty() ? ownerKey : ownerCaption + ";" + ownerKey));
}

void TNCIPostNewRecordController::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIPostNewRecordController", params, {"Слой"});
  Ptr<ILayer> layer = layerOfRe(params->Get_Value("Слой"));
  if (!layer || silenced(layer.get())) return;
  TStaticSet* d = layer->GetData();
  // Applies to a newly inserted record; posting a change to an existing one leaves its key alone.
  if (!d || !d->Active() || d->IsEmpty() || d->UpdateStatus() != usInserted) return;
  TField* key = d->FindField(kNciRecordKeyField);
  if (!key) return;
  // The prepared query is reused between posts. A different field object under the same name means
  // the dataset's fields were made anew, so the old query is dropped.
  if (key != keyField_) query_ = nullptr;
  if (!query_) {
    Ptr<IParamValues> queries = NewParams();
    Ptr<IParamValues> bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(layer))},
                                       {kSaveQueriesEntry, Variant(queries)},
                                       {kSaveRecordStatusEntry, Variant(kSaveStatusInsert)},
                                       {kCreateQueryEntry, Variant(1)}});
    // Borrows the builder of the ordinary insert save to make the key query, so the key shown in
    // the editor follows the same rules. The builder puts its result into the nested bag, from
    // which it is taken by name.
    Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get());
    query_ = queries->AsItf<IUpdateQuery>(kNaturalKeyQueryName);
    keyField_ = key;
  }
  // A handbook for which the builder makes no such query is left without a computed key, and no
  // error is raised.
  if (!query_ || !query_->Get_Processor()) return;
  const TRecordBuffer b = d->CurrentBuffer();
  query_->Get_Processor()->ProcessQuery(query_.get(), b, b);
}

// The query is released and the field pointer cleared; the field belongs to the dataset and is not
// freed here.
void TNCIPostNewRecordController::DoFinalize() {
  query_ = nullptr;
  keyField_ = nullptr;
}

void TSetUpdateStatusForLayerRecord::Perform(IParamValues* params) {
  Ptr<ILayer> layer = params ? layerOfRe(params->Get_Value("Слой")) : nullptr;
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  // Affects the current record alone and touches neither its values nor the request's status
  // column.
  if (d && d->Active() && !d->IsEmpty()) d->SetUpdateStatus(usUnmodified);
}

void TCancelHistoryLayerUpdatesAfterError::Perform(IParamValues* params) {
  Ptr<ILayer> layer = params ? layerOfRe(params->Get_Value("Слой")) : nullptr;
  // While a request is being saved (SaveRequest) its change records are
  // this save's own, not the leftovers of a failed one.
  Ptr<IVariables> context = layer ? layer->GetContextParams() : nullptr;
  if (context && context->Has(kNciSavingRequestVar)) return;
  Ptr<ILayer> changes = changesOfRe(layer.get());
  // Pending changes found here were left by a save that did not finish. Without the rollback the
  // coming save would add its change records to the old ones.
  if (changes && changes->GetUpdatesPending()) changes->Rollback(false);
}

// The steps depend on each other: mark the save, store pending change records, let the editor
// write its own, settle the editor's rows, store the new change records, then the header. A step
// that throws leaves the later ones undone, and with the mark gone the next editor save rolls
// leftovers back.
void SaveRequest(ILayer& header, ILayer& editor) {
  Ptr<IVariables> context = editor.GetContextParams();
  // Removes the mark on every way out, exceptions included. If it stayed behind,
  // TCancelHistoryLayerUpdatesAfterError would skip its rollback in later saves.
  struct TSaving {
    Ptr<IVariables> context;
    ~TSaving() {
      if (context) context->Remove(kNciSavingRequestVar);
    }
  } saving{context};
  // The presence of the entry is what gets tested, not the value 1.
  if (context) context->SetValue(kNciSavingRequestVar, Variant(1));
  // What the request already says (an undo's removals) is stored first: the
  // editor's save guard takes back the change layer's pending updates.
  Ptr<ILayer> changes = changesOfRe(&editor);
  if (changes && changes->GetUpdatesPending()) changes->Commit(false);
  // Then the editor alone: its save writes the change records that the
  // header's save stores.
  editor.Commit(true);
  // The editor's save is its change records: its own rows are saved once
  // they are written, and the header's save does not write them again.
  if (editor.GetUpdatesPending()) editor.CommitDataUpdates();
  // A second commit of the same layer: the first stored what was pending before, this one what the
  // editor's save has just written.
  if (changes && changes->GetUpdatesPending()) changes->Commit(false);
  header.Commit(false);
}

// ---- System fields from the change records ----------------------------------------------

void TAddCalcToPipeLineController::Perform(IParamValues* params) {
  // While an unchanged detail is being pumped the pipeline gets no request steps, so its records
  // are calculated without them.
  if (!params || NciPumpingUnchangedDetail()) return;
  Ptr<IList> steps = params->AsItf<IList>("Описание");
  if (!steps) return;
  // Adds two steps to the layer's calculation, one that loads the request's change records and one
  // that fills the system fields, each with its own order number.
  for (const auto& [name, order] :
       std::vector<std::pair<const char*, int>>{{kNciLoadRequestController, 105}, {kNciSystemFieldsController, 0}}) {
    auto step = Make<TPipelineControllerDefImpl>(name, "", order);
    step->Get_ParamsMapping()->Add(
        Variant(Ptr<IInterface>(Make<TCallerParamMappingDefImpl>("Слой", "Параметры", "Layer", mdIn, ""))));
    steps->Add(Variant(Ptr<IInterface>(step)));
  }
}

void TUpdateSystemFieldController::Perform(IParamValues* params) {
  CheckRequiredParams("Загрузка измений в справочнике", params, {"Слой"});
  Ptr<ILayer> layer = layerOfRe(params->Get_Value("Слой"));
  Ptr<ILayer> owner = captionOfRe(layer.get());
  if (!owner) throw EBaseException(this, "Perform", "у слоя нет заголовка");
  Ptr<ILayer> changes;
  std::string ownerKey;
  TStaticSet* od = owner->GetData();
  // A nested detail finds the change layer in its owner's context and builds a key path from the
  // owner's record. The editor itself, directly below the header, takes the header's detail of
  // change records and keeps an empty path.
  if (owner->GetAlias() != kNciHeaderLayer) {
    changes = changesOfRe(owner.get());
    if (od && od->Active() && !od->IsEmpty()) {
      ownerKey = od->FindField(kNciRecordKeyField) ? textOfRe(od->FieldByName(kNciRecordKeyField)->Value()) : "";
      const std::string caption =
          od->FindField(kNciRecordCaptionKeyField) ? textOfRe(od->FieldByName(kNciRecordCaptionKeyField)->Value()) : "";
      if (!caption.empty()) ownerKey = caption + ";" + ownerKey;
    }
  } else {
    changes = owner->GetDetail(kNciChangesDetail);
  }
  TStaticSet* d = layer->GetData();
  TStaticSet* c = changes ? changes->GetData() : nullptr;
  if (!d || !d->Active()) return;
  TField* captionKey = d->FindField(kNciRecordCaptionKeyField);
  TField* key = d->FindField(kNciRecordKeyField);
  TField* context = d->FindField(kNciRecordContextField);
  TField* count = d->FindField(kNciDetailCountField);
  TAllKindsView view(*d);
  // The owner path goes into every row, whether or not there are change records, so this stands
  // before the exit below. A missing column is skipped by writeBufRe.
  for (int r = 0; r < d->VisibleCount(); ++r) writeBufRe(captionKey, d->VisibleBuffer(r), Variant(ownerKey));
  if (!c || !c->Active() || !key) return;
  const std::string alias = layer->GetAlias();
  TField* cAlias = c->FieldByName(kNciAliasField);
  TField* cCaptionKey = c->FieldByName(kNciCaptionKeyField);
  TField* cKey = c->FieldByName(kNciNaturalKeyField);
  TField* cContext = c->FindField(kNciCaptionContextField);
  TField* cCount = c->FindField(kNciDetailCountField);
  for (int i = 0; i < c->VisibleCount(); ++i) {
    const TRecordBuffer cb = c->VisibleBuffer(i);
    // The alias picks this handbook's records and the path picks those below the current owner;
    // the natural key is then matched row by row.
    if (textOfRe(cAlias->GetBufValue(cb)) != alias || textOfRe(cCaptionKey->GetBufValue(cb)) != ownerKey) continue;
    const std::string k = textOfRe(cKey->GetBufValue(cb));
    const Variant ctx = cContext ? cContext->GetBufValue(cb) : Variant();
    for (int r = 0; r < d->VisibleCount(); ++r) {
      const TRecordBuffer b = d->VisibleBuffer(r);
      if (textOfRe(key->GetBufValue(b)) != k) continue;
      // Rows with the same key but another owner context are told apart here. If either side lacks
      // the context column, the key alone decides and each row with that key gets the values.
      if (context && cContext && textOfRe(context->GetBufValue(b)) != textOfRe(ctx)) continue;
      if (cCount) writeBufRe(count, b, cCount->GetBufValue(cb));
      if (context && cContext) writeBufRe(context, b, ctx);
    }
  }
}

// ---- Restrictions passed to a detail ----------------------------------------------------

void TSendLayerUserRightToDetailLayer::Perform(IParamValues* params) {
  CheckRequiredParams("Добавление ограничения по версии", params, {kConditionContextParam});
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  if (!users) throw EBaseException(this, "GenerateRestrictionsByRights", kNciNoUserServiceMessage);
  Ptr<IVariables> context = Query<IVariables>(params->Get_Value(kConditionContextParam).AsInterface());
  std::string alias;
  // The layer that raised the event is asked first; "Слой" is the fallback for calls without an
  // event or a usable sender.
  if (Ptr<IConditionEvent> event = Query<IConditionEvent>(params->Get_Value(kConditionEventParam).AsInterface()))
    if (Ptr<ILayer> l = Query<ILayer>(event->Get_Sender())) alias = l->GetAlias();
  if (alias.empty())
    if (Ptr<ILayer> l = layerOfRe(params->Get_Value("Слой"))) alias = l->GetAlias();
  // A process that runs for nobody (no user signed in) has no rights to
  // pass on.
  std::string login;
  if (alias.empty() || !CurrentRightsUser("GenerateRestrictionsByRights", login)) return;
  Ptr<IParamValues> out = NewParams();
  GenerateRestrictionsByRights(out.get(), alias, login, "Просмотр");
  // The rights are worked out in a separate bag and only "Condition" is passed on. When none
  // results, the context keeps what it had.
  if (out->CheckValue("Condition") && context) context->SetValue("Condition", out->Get_Value("Condition"));
}

void TSendLayerFacialCLSToDetailLayer::Perform(IParamValues* params) {
  CheckRequiredParams("Добавление ограничения по версии", params, {kAssignParamsEventParam});
  Ptr<IAssignParamsEvent> event = Query<IAssignParamsEvent>(params->Get_Value(kAssignParamsEventParam).AsInterface());
  if (!event) return;
  Ptr<ILayer> source = Query<ILayer>(event->Get_Sender());
  Ptr<IVariables> dest = event->Get_DestParams();
  TStaticSet* d = source ? source->GetData() : nullptr;
  // Without a source record or without the account column the destination is left untouched, so
  // the detail gets no account restriction from here.
  if (!dest || !d || !d->Active() || d->IsEmpty() || !d->FindField(kNciFacialAccField)) return;
  const Variant v = d->FieldByName(kNciFacialAccField)->Value();
  // An empty account is passed on as empty and not as 0, so "no account" stays distinct from an
  // account with the value 0.
  dest->SetValue("$Layer.FacialAccCls", v.IsClear() ? Variant() : Variant(static_cast<long long>(v.AsInt64())));
  dest->SetValue("$Layer.Condition", Variant(std::string("=")));
}

void TNCIDisableFUIDFilter::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIDisableFUIDFilter", params, {"Слой"});
  Ptr<ILayer> layer = layerOfRe(params->Get_Value("Слой"));
  Ptr<IVariables> c = layer ? layer->GetContextParams() : nullptr;
  if (!c) return;
  c->Remove("$Layer.FUID");
  c->Remove("$Layer.FUID.Ограничение");
  // Goes further than the removal in the preparation hook: besides dropping both variables it
  // leaves a flag in the context that asks for no FUID filtering.
  c->SetValue("НеФильтроватьFUID", Variant(1));
}

void TNCIDestroyObjectInCacheController::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIDestroyObjectInCacheController", params, {"Кэш"});
  Ptr<IObjectCache> cache = Query<IObjectCache>(params->Get_Value("Кэш").AsInterface());
  if (!cache) return;
  Ptr<IParamValues> values = cache->GetValues();
  for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{}) {
    const Variant v = values->Get_Value(name);
    if (!v.IsInterface()) continue;
    // Finalizes objects that derive from TBaseObject and passes over the rest. The entries
    // themselves are not removed from the cache here.
    if (Ptr<IObject> o = Query<IObject>(v.AsInterface()); o && dynamic_cast<TBaseObject*>(o.get())) o->Finalize();
  }
}

// Creation by name yields mode 0, the hook for the request header; the mode 1 instances are made
// by CommonSetUp.
Ptr<IObject> NewBeforeOpenLayerHandBookController() { return Make<TBeforeOpenLayerHandBookController>(0); }
Ptr<IObject> NewSendLayerUserRightToDetailLayer() { return Make<TSendLayerUserRightToDetailLayer>(); }
Ptr<IObject> NewSendLayerFacialCLSToDetailLayer() { return Make<TSendLayerFacialCLSToDetailLayer>(); }
Ptr<IObject> NewNCIDestroyObjectInCacheController() { return Make<TNCIDestroyObjectInCacheController>(); }
Ptr<IObject> NewNCIDisableFUIDFilter() { return Make<TNCIDisableFUIDFilter>(); }
Ptr<IObject> NewUpdateSystemFieldController() { return Make<TUpdateSystemFieldController>(); }

}  // namespace vt
