/*
 * Builds the fields of a layer's dataset from the layer's field descriptions and handles the
 * record and field events of that dataset. CustomizeData builds the fields anew and
 * CustomizeDataUpdate1 adjusts those already there; both attach the operation hooks, and the
 * fields get validate and change handlers. On an edit, StdValidate remembers the old value and
 * consults the linked fields, then StdFieldChange uses that value to update linked and calculated
 * fields and to clear dependent ones. New records receive identifiers, system values and generated
 * numbers, and defaults are filled before a post. Handlers reach the customizer through a shared
 * cell that is emptied when it is finalized, so a dataset may outlive it.
 */
#include "lib/behaviour/LayerCustomizer.h"

#include <algorithm>

#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerPainter.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/AppliedTypes.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/behaviour/LayerBuffer.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <typeinfo>

namespace vt {

namespace {

constexpr const char* kSharedGenerator = "G_Shared";

// The fields description of a layer, positioned by the caller.
Ptr<ILayerFieldsDescription> FieldsOf(ILayer* layer) {
  if (!layer) return nullptr;
  Ptr<ILayerDescription> d = layer->GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// Keeps the position of a fields description.
class TKeepPosition {
 public:
  // The description's dataset has one cursor shared by its users, so a lookup inside someone
  // else's loop would move that loop. Nil or a closed dataset makes the guard do nothing.
  explicit TKeepPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeepPosition() {
    // The marked record may have gone or the dataset may have been closed meanwhile, so both are
    // tested before jumping back.
    if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
  }

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

// Writes a value the user may not change (system and generated fields are
// read-only in the layer's dataset).
void WriteSystem(TField* f, const Variant& v) {
  // Nil is accepted, so the result of FindField can be passed straight in.
  if (f) SetStoredValue(*f, v);
}

// A hit leaves the description on the found record, from which the caller then reads role, type or
// switches. Callers therefore hold a TKeepPosition around it.
bool LocateField(ILayerFieldsDescription& f, const std::string& name) {
  return f.GetData() && f.GetData()->Active() && f.Locate("FieldName", Variant(name), loCaseInsensitive);
}

constexpr const char* kValidateEvent = "ПроверкаЗначенияВПоле";

// The class name of a caught exception, without its namespace.
std::string ExceptionClassName(const std::exception& e) {
  // The demangler returns a buffer from malloc, so it is copied into the string and released with
  // free, which also accepts null. "vt::Exception" becomes "Exception"; if demangling fails, the
  // raw type name is used.
  const char* raw = typeid(e).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : raw;
  std::free(demangled);
  if (auto p = name.rfind("::"); p != std::string::npos) name = name.substr(p + 2);
  return name;
}

// The validate and change handlers installed on the fields the customizer
// builds; a field's handler is recognised as the customizer's by its class.
// A copy of the field's definition in another dataset takes the handler
// along, but it serves the customized dataset only.
struct TValidateSlot {
  // The slots share ownership of the cell, so it stays readable after the customizer is gone and
  // then holds nil. The owner is compared with the field's dataset and not dereferenced.
  std::shared_ptr<TLayerCustomizer*> cell;
  const TStaticSet* owner;
  void operator()(TField& field) const {
    if (*cell && field.DataSet() == owner) (*cell)->StdValidate(field);
  }
};
struct TChangeSlot {
  std::shared_ptr<TLayerCustomizer*> cell;
  const TStaticSet* owner;
  void operator()(TField& field) const {
    if (*cell && field.DataSet() == owner) (*cell)->StdFieldChange(field);
  }
};

// The upper-cased names of the field records of a description.
std::set<std::string> DescribedNames(TStaticSet& fds) {
  // Leaves the cursor at the end, so callers keep the position themselves. Names are upper-cased,
  // and lookups in the set must be too.
  std::set<std::string> out;
  TField* name = fds.FindField("FieldName");
  if (!name) return out;
  for (fds.First(); !fds.Eof(); fds.Next()) out.insert(UpperCase(name->AsString()));
  return out;
}

bool IsNumericField(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return true;
    default: return false;
  }
}

// The info of a field in a list (nil when absent).
TLinkedFieldInfo* FindInfo(const TLinkedFieldList& list, const std::string& name) {
  // Names are compared without regard to case. The returned pointer is owned by the list and is
  // valid as long as the list holds the info.
  for (const auto& [key, info] : list)
    if (SameText(key, name)) return info.get();
  return nullptr;
}

}  // namespace

// calc_ is given the factory of linked_, so the header has to declare linked_ first: members are
// initialised in the order of declaration, not of this list.
TLayerCustomizer::TLayerCustomizer(ILayer* layer)
    : TMinimalLayerCustomizer(layer),
      linked_(std::make_unique<TLayerLinkedFields>(layer)),
      calc_(std::make_unique<TLayerCalcFields>(layer, &linked_->Factory())),
      self_(std::make_shared<TLayerCustomizer*>(this)) {}

TLayerCustomizer::~TLayerCustomizer() { *self_ = nullptr; }

// The cell is emptied first, so field and record events raised during the teardown no longer reach
// this object. The destructor empties it again for an object that was not finalized.
void TLayerCustomizer::DoFinalize() {
  *self_ = nullptr;
  calc_->Detach();
  ClearLinkedFieldsList();
  linked_->Detach();
  viewBuffer_.reset();
  viewBufferDispatch_.reset();
  rightInfo_.reset();
  TMinimalLayerCustomizer::DoFinalize();
}

Ptr<ILayerDescription> TLayerCustomizer::GetDescription() {
  return Layer() ? Layer()->GetDescription() : nullptr;
}

// The manager's project takes precedence; the global one serves when there is no manager or it has
// no project.
Ptr<IProject> TLayerCustomizer::GetProject() {
  if (Ptr<TLayersManager> m = GetManager())
    if (Ptr<IProject> p = m->Project()) return p;
  return GetProjectItf();
}

Ptr<TLayersManager> TLayerCustomizer::GetManager() {
  if (Ptr<TLayersManager> m = Query<TLayersManager>(Manager())) return m;
  return FindLayersManager();
}

// --- Field building ----------------------------------------------------------------

// Every dataset the customizer builds keeps its hooks (a script may build a
// dataset of its own besides the layer's); they call nothing once the
// customizer is gone.
void TLayerCustomizer::attachOperations(TStaticSet& data) {
  // The cell travels as an untyped pointer, so the cast back must name the exact type stored, a
  // TLayerCustomizer pointer. Conversion to the base class happens after the pointer is read, and
  // an emptied cell gives nil.
  data.SetOnOperation(TCustomizerOperationSlot{self_, [](const void* cell) -> TMinimalLayerCustomizer* {
    return *static_cast<TLayerCustomizer* const*>(cell);
  }});
}

// The slots record the dataset the field is in at this moment, so a field must be added to its
// final dataset before this call. updateFields installs them anew after moving a field over from
// the scratch set.
void TLayerCustomizer::installFieldHandlers(TField& field) {
  field.OnChange = TChangeSlot{self_, field.DataSet()};
  field.OnValidate = TValidateSlot{self_, field.DataSet()};
}

void TLayerCustomizer::addStateField(TStaticSet& data, const std::string& name,
                                     const std::set<std::string>& described) {
  const std::string stateName = name + kStateFieldSuffix;
  // A description that names the state field itself builds it in its place.
  if (data.FindField(stateName) || described.count(UpperCase(stateName))) return;
  // Reached when neither the dataset nor the description has the state field yet. It is hidden, as
  // it accompanies the field whose name it extends.
  TField* f = LayerFieldTypes().GetFieldType(1).CreateFieldDefault(data, stateName);
  f->SetVisible(false);
}

// Splits the field's validation text: the valid characters into chars;
// true when a pattern part asks for the validator.
bool TLayerCustomizer::readValidation(ILayerFieldsDescription& fields, TCharSet& chars) {
  // Works on the current record of the description. The characters are cleared before the empty
  // test, so nothing is carried over from a previous field. A text with just a character part
  // fills chars and answers false, since the validator is needed for the pattern part.
  chars.Clear();
  const std::string text = fields.GetRegExp();
  if (Trim(text).empty()) return false;
  TValidateFieldByRegExp::GetValidCharsPart(text, chars);
  return !TValidateFieldByRegExp::GetRegExpPart(text).empty();
}

void TLayerCustomizer::connectValidator() {
  if (validatorConnected_ || !Layer()) return;
  // A layer made from a prototype brings the prototype's validator along.
  if (Ptr<IControllerDelegate> d = Layer()->GetDelegate(kValidateEvent))
    for (int i = 0; i < d->ListenerCount(); ++i)
      if (dynamic_cast<TValidateFieldByRegExp*>(d->GetListener(i).get())) {
        validatorConnected_ = true;
        return;
      }
  Layer()->ConnectController(kValidateEvent, Ptr<IController>(Make<TValidateFieldByRegExp>().get()));
  validatorConnected_ = true;
}

// The field of a field record: an applied type (code 21) takes the type,
// mask, size and expression of its variant for the current user's context
// (plain text without a layers manager); enumerations shown by name become
// strings.
TField* TLayerCustomizer::createField(TStaticSet& data, TLayerFieldAttrs attrs, TLayerOptions options) {
  // Enumeration types 8 and 18 become type 3 with sizes 255 and 8192. The mask is dropped because
  // it was meant for the stored code, not for a name.
  if ((options & lobEnumsAsStrings) && (attrs.FieldType == 8 || attrs.FieldType == 18)) {
    attrs.FieldSize = attrs.FieldType == 8 ? 255 : 8192;
    attrs.FieldType = 3;
    attrs.Mask.clear();
    return CreateLayerField(data, attrs);
  }
  // A full build treats type 0 as an error; updateFields handles that type itself before coming
  // here.
  if (attrs.FieldType == 0) throw Exception("Неуказанный тип у поля " + attrs.FieldName);
  return CreateLayerField(data, attrs);
}

void TLayerCustomizer::raiseInitError(const std::exception& e) {
  // Does not return: the new message carries the layer's alias, the class of the original
  // exception and its text, as in "...: Exception: text".
  throw Exception("Ошибка инициализации слоя \"" + (Layer() ? Layer()->GetAlias() : std::string()) +
                  "\": " + ExceptionClassName(e) + ": " + e.what());
}

void TLayerCustomizer::CustomizeData(TStaticSet& data, TLayerOptions options) {
  Ptr<ILayerDescription> description = GetDescription();
  // Checked before the dataset is touched, so a layer without a description keeps its fields.
  if (!description) throw Exception("TLayerCustomizer.CustomizeData: описание слоя не определено");
  SetLastOptions(options);
  data.SetOptions(data.Options() | 0x20 | 0x40 | 0x800);
  data.Close();
  // Preserved fields are taken out before ClearFields, which would otherwise remove them with the
  // rest. The vector owns them until they are put back.
  std::vector<std::unique_ptr<TField>> kept;
  for (const char* name : kPreservedFields)
    if (TField* f = data.FindField(name)) kept.push_back(data.ExtractField(f));
  data.ClearFields();
  // Used on success and on failure. A field the build has created under the same name wins, and
  // the kept one is then released with the vector.
  auto reattach = [&] {
    for (auto& f : kept) {
      if (!f || data.FindField(f->FieldName())) continue;
      data.AddField(std::move(f));
    }
  };
  try {
    buildFields(data, options);
  } catch (const std::exception& e) {
    reattach();
    raiseInitError(e);
  }
  reattach();
}

// Walks the field records in description order. Per-field settings are applied inside the loop,
// while the validator, which serves the whole layer, is connected once after it.
void TLayerCustomizer::buildFields(TStaticSet& data, TLayerOptions options) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  bool needValidator = false;
  if (fds && fds->Active()) {
    fds->CheckBrowseMode();
    TKeepPosition keep(fields.get());
    const std::set<std::string> described = DescribedNames(*fds);
    for (fds->First(); !fds->Eof(); fds->Next()) {
      TLayerFieldAttrs attrs = ReadLayerFieldAttrs(*fds);
      const bool asString = (options & lobEnumsAsStrings) && (attrs.FieldType == 8 || attrs.FieldType == 18);
      if (!asString && attrs.FieldType == 21) resolveAppliedType(*fields, attrs);
      TCharSet chars;
      const bool pattern = !asString && attrs.FieldType != 0 && readValidation(*fields, chars);
      TField* f = createField(data, attrs, options);
      // An enumeration shown as text gets no validate or change handlers, no character set and no
      // state field.
      if (asString) continue;
      // The allowed characters are kept in the field's own settings; the pattern part is left to
      // the validator listening on the layer's event.
      if (!chars.Empty())
        if (TLayerFieldSettings* settings = LayerFieldSettings(f)) settings->ValidChars = chars;
      needValidator = needValidator || pattern;
      installFieldHandlers(*f);
      if (attrs.FieldType == 13) addStateField(data, attrs.FieldName, described);
    }
  }
  if (needValidator) connectValidator();
  AddEntityIndexField(data);
  attachOperations(data);
  // With lobNoLinkedFields neither list is touched here.
  if (!(options & lobNoLinkedFields)) {
    CreateLinkedFields();
    // Calculated fields are built on the first change of a field (building
    // their solve info here could come back to this layer's creation).
    calc_->ClearCalcFieldsList();
  }
}

// An applied type still in the description (the layers manager substitutes
// them when it reads descriptions): its variant for the current user's
// context through the manager's applied-type store.
void TLayerCustomizer::resolveAppliedType(ILayerFieldsDescription& fields, TLayerFieldAttrs& attrs) {
  // Without a manager the variant cannot be looked up, and the field is built as plain text.
  Ptr<TLayersManager> manager = GetManager();
  if (!manager) {
    attrs.FieldType = 3;
    return;
  }
  Ptr<ILayerAppliedTypeDetail> detail = manager->GetLayerFieldType(fields.GetAppliedTypeID());
  attrs.FieldType = detail->GetMasterFieldType();
  // The description's own mask and size win over those of the applied type. With a type size of
  // 40, a described size of 0 becomes 40 while a described size of 20 stays 20.
  if (attrs.Mask.empty()) attrs.Mask = detail->GetMask();
  if (attrs.FieldSize == 0) attrs.FieldSize = detail->GetFieldSize();
}

void TLayerCustomizer::CustomizeDataUpdate1(TStaticSet& data, TLayerOptions options, const std::string& neededFields) {
  // updateFields closes the dataset, so its state is noted here and an open dataset is opened
  // again after the hooks are attached.
  const bool wasActive = data.Active();
  SetLastOptions(options);
  updateFields(data, options, neededFields);
  attachOperations(data);
  if (wasActive && !data.Active()) data.Open();
}

// Compares the description with the existing fields and changes just what differs, so fields that
// still fit keep their objects and handlers. Linked fields are rebuilt when a field was added or
// replaced.
void TLayerCustomizer::updateFields(TStaticSet& data, TLayerOptions options, const std::string& neededFields) {
  data.Close();
  // New fields are first built in this separate set, because the dataset already holds a field of
  // that name.
  auto scratch = Make<TStaticSet>();
  bool changed = false;
  bool needValidator = false;
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  TStaticSet* fds = fields ? fields->GetData() : nullptr;
  if (fds && fds->Active()) {
    fds->CheckBrowseMode();
    TKeepPosition keep(fields.get());
    const std::set<std::string> described = DescribedNames(*fds);
    for (fds->First(); !fds->Eof(); fds->Next()) {
      TLayerFieldAttrs attrs = ReadLayerFieldAttrs(*fds);
      TField* existing = attrs.FieldName.empty() ? nullptr : data.FindField(attrs.FieldName);
      // Type 0 asks for the field to be dropped here, whereas the full build raises an error for
      // it.
      if (attrs.FieldType == 0) {
        if (existing) data.RemoveField(existing);
        continue;
      }
      if (attrs.FieldType == 21) resolveAppliedType(*fields, attrs);
      TCharSet chars;
      // The call stands first in the condition on purpose: with the operands swapped, a true
      // needValidator would skip it and leave chars empty for the remaining fields.
      needValidator = readValidation(*fields, chars) || needValidator;
      TField* result = nullptr;
      if (existing) {
        TField* fresh = createField(*scratch, attrs, 0);
        // Another class means the value is kept or edited in another way, which settings cannot
        // bridge, so the field is replaced. With the same class, adjusting size and settings is
        // enough.
        if (std::strcmp(fresh->ClassName(), existing->ClassName()) != 0) {
          // The position is read before the old field is removed, so the replacement takes the
          // same place. ExtractField hands its ownership over from the scratch set.
          const int index = existing->Index();
          data.RemoveField(existing);
          result = data.AddField(scratch->ExtractField(fresh), index);
          installFieldHandlers(*result);
          changed = true;
        } else {
          result = existing;
          if (existing->Size() != fresh->Size()) existing->SetSize(fresh->Size());
          TLayerFieldSettings* to = LayerFieldSettings(existing);
          const TLayerFieldSettings* from = LayerFieldSettings(fresh);
          if (to && from) {
            if (to->EditMask != from->EditMask) to->EditMask = from->EditMask;
            // Edit and display formats are carried over for numeric fields alone; the edit mask is
            // carried over for the others too.
            if (IsNumericField(*existing)) {
              if (to->EditFormat != from->EditFormat) to->EditFormat = from->EditFormat;
              if (to->DisplayFormat != from->DisplayFormat) to->DisplayFormat = from->DisplayFormat;
            }
          }
        }
      } else {
        result = createField(data, attrs, 0);
        installFieldHandlers(*result);
        if (attrs.FieldType == 13) addStateField(data, attrs.FieldName, described);
        changed = true;
      }
      if (!chars.Empty())
        if (TLayerFieldSettings* settings = LayerFieldSettings(result)) settings->ValidChars = chars;
    }
  }
  scratch.reset();
  if (needValidator) connectValidator();
  // With no field added or replaced, the linked and calculated lists still refer to the right
  // fields and are kept.
  if (!changed) return;
  // In this mode the old list is dropped and just the fields named by the caller are linked; a
  // blank list leaves none.
  if (options & lobNoLinkedFields) {
    ClearLinkedFieldsList();
    if (!Trim(neededFields).empty()) CreateSpecifiedLinkedFields(neededFields);
  } else {
    CreateLinkedFields();
    // Calculated fields are built on the first change of a field (building
    // their solve info here could come back to this layer's creation).
    calc_->ClearCalcFieldsList();
  }
}

// --- Linked and calculated field lists -------------------------------------------------

void TLayerCustomizer::ClearLinkedFieldsList() {
  // Both lists go together, since calculated fields are made with the factory of the linked ones.
  linked_->ClearLinkedFieldsList();
  calc_->ClearCalcFieldsList();
}

void TLayerCustomizer::CreateLinkedFields() {
  calc_->ClearCalcFieldsList();
  linked_->CreateLinkedFields();
}

int TLayerCustomizer::CreateSpecifiedLinkedFields(const std::string& fieldList) {
  return linked_->CreateSpecifiedLinkedFields(fieldList);
}

void TLayerCustomizer::CreateCalcFields() { calc_->CreateCalcFields(); }

bool TLayerCustomizer::NoCalcFieldInfos() { return calc_->List().empty(); }

void TLayerCustomizer::CalcExpressionFields(TStaticSet& data, std::int32_t buffer) {
  // Copies: a computed field may be followed through the lists again.
  std::vector<Ptr<TLinkedFieldInfo>> infos;
  // Linked fields are collected before calculated ones. An info object present in both lists is
  // taken once, compared by address, so it is not computed twice.
  for (const TLinkedFieldList* list : {&linked_->List(), &calc_->List()})
    for (const auto& [name, info] : *list)
      if (dynamic_cast<TExpressionListLinkedInfo*>(info.get()) &&
          std::none_of(infos.begin(), infos.end(), [&](const auto& i) { return i.get() == info.get(); }))
        infos.push_back(info);
  // The static cast relies on the dynamic_cast above, which let through no other class.
  for (const Ptr<TLinkedFieldInfo>& info : infos) static_cast<TExpressionListLinkedInfo&>(*info).CalcBufField(data, buffer);
}

TClearFieldsMap& TLayerCustomizer::GetClearFieldsMap(const std::string& contextField) {
  return linked_->GetClearFieldsMap(contextField);
}

void TLayerCustomizer::AddClearFieldsMap(TClearFieldsMap& inner, const std::string& fieldName, int mode) {
  TLayerLinkedFields::AddClearFieldsMap(inner, fieldName, mode);
}

// --- Edit permissions ------------------------------------------------------------

bool TLayerCustomizer::CanModifyField(const std::string& fieldName, TStaticSet* data, bool isCurrentRecord) {
  if (fieldName == "_Tree" || fieldName == "_AutoGroupData") return false;
  Ptr<ILayerDescription> description = GetDescription();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  bool permission = true;
  if (fields) {
    TKeepPosition keep(fields.get());
    // An undescribed field raises an error instead of counting as not editable.
    if (!LocateField(*fields, fieldName))
      throw Exception("TLayerFieldsDescription.FindByName: описание поля с именем " + fieldName + " не найдено");
    permission = !(description && description->GetReadOnly()) && fields->GetFieldRole() != 3;
  }
  // The layer's edit-prohibition delegate (lock schemas) has the last word.
  if (auto* layer = dynamic_cast<TLayer*>(Layer()))
    permission = permission && layer->CanModifyField(fieldName, isCurrentRecord);
  bool answer;
  // The lock fields skip the edit mode and the record lock, otherwise a locked record could not be
  // unlocked through them. Their own switch decides, together with the permission found above.
  if (fieldName == "Lock" || fieldName == "LockFlag")
    answer = permission && lockFieldsEditable_;
  else
    answer = permission && GetEditMode() != 0 && !LockRecord(data);
  // The version of a record can be changed just while it belongs to no task, that is while TaskRef
  // is null.
  if (answer && fieldName == "LayerVersion" && data)
    if (TField* task = data->FindField("TaskRef")) answer = task->IsNull();
  return answer;
}

// Handlers answer by putting a value named answerName into the bag. Silence means yes, so an
// action is allowed when there is no layer or no handler gives an answer.
bool TLayerCustomizer::askEvent(const char* eventName, const char* answerName) {
  ILayer* layer = Layer();
  if (!layer) return true;
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
  layer->FireEvent(eventName, bag.get());
  if (bag->CheckValue(answerName)) return bag->Get_Value(answerName).AsBool();
  return true;
}

bool TLayerCustomizer::CanInsertRecords() { return askEvent(layerevents::kCanInsert, "ВставкаРазрешена"); }

bool TLayerCustomizer::CanDeleteRecords() { return askEvent(layerevents::kCanDelete, "УдалениеРазрешено"); }

bool TLayerCustomizer::LockRecord(TStaticSet* data) {
  if (!data || !data->Active()) return false;
  // LockFlag decides alone when the field exists: with LockFlag 0 and Lock 1 the record is not
  // locked. A null in the deciding field counts as unlocked.
  if (TField* flag = data->FindField("LockFlag")) return !flag->IsNull() && flag->AsInteger() != 0;
  if (TField* lock = data->FindField("Lock")) return !lock->IsNull() && lock->AsInteger() != 0;
  return false;
}

Ptr<IRightInfo> TLayerCustomizer::GetRightInfo() {
  // Kept after the first success. A failure raises and stores nothing usable, so the next call
  // asks the project again.
  if (!rightInfo_) {
    Ptr<IProject> project = GetProjectItf();
    rightInfo_ = project ? project->RightInfo() : nullptr;
    if (!rightInfo_) throw Exception("TLayerCustomizer.GetRightInfo: не могу получить интерфейс IRightInfo");
  }
  return rightInfo_;
}

Ptr<IInterface> TLayerCustomizer::GetLinkedFieldInfo(const std::string& fieldName) {
  if (!Layer()) return nullptr;
  return Ptr<IInterface>(linked_->GetLinkedFieldInfo(fieldName));
}

Ptr<IDispatch> TLayerCustomizer::GetLinkedFieldDataAdapter(const std::string& fieldName) {
  return linked_->GetLinkedFieldDataAdapter(fieldName);
}

Ptr<IVariables> TLayerCustomizer::GetHandbookCache() { return linked_->GetHandbookCache(); }

// --- Identifiers -------------------------------------------------------------------

std::int64_t TLayerCustomizer::GetGenValue(const std::string& generatorName, int step) {
  // Any standard exception from either route below is rethrown with the generator's name in front
  // of its text.
  try {
    // The name comes from metadata and goes into the statement's text: only a
    // plain identifier is accepted.
    if (!IsSqlIdentifier(generatorName)) throw Exception("недопустимое имя генератора");
    Ptr<ILayerDescription> description = GetDescription();
    const bool ownDatabase = description && !description->GetDbName().empty();
    // A layer with a database of its own must draw from that database, so the number comes from a
    // query; otherwise the project's generator supplies it.
    if (IsKelv() || ownDatabase) {
      Ptr<TQueryManager> qm = Query<TQueryManager>(GetQueryManager());
      Ptr<TLayersManager> manager = FindLayersManager();
      if (!qm && manager) qm = manager->GetQueryManager();
      if (!qm) throw Exception("Не могу получить интерфейс IQueryManager");
      // Without a manager the type is 0, which selects the Gen_Id form of the statement.
      const int type = manager ? manager->DBType(qm) : 0;
      const std::string sql = GenStatement(type, generatorName, step);
      struct Sink : TQueryManager::TRowSink {
        int column = -1;
        std::vector<Variant> values;
        void Columns(const std::vector<TDbColumn>& columns) override {
          // The column is found by its alias without regard to case, because servers may return an
          // unquoted alias in capitals.
          for (std::size_t i = 0; i < columns.size(); ++i)
            if (SameText(columns[i].Name, "Gen")) column = static_cast<int>(i);
        }
        void Row(const std::vector<Variant>& row) override {
          values.push_back(column >= 0 && column < static_cast<int>(row.size()) ? row[column] : Variant());
        }
      } sink;
      qm->ProcessQuery(sql, sink);
      // Exactly one row is expected; none or several would leave it open which number was drawn.
      if (sink.values.size() != 1) throw Exception("GetGenValue: RecordCount <> 1.");
      return sink.values.front().AsInt64();
    }
    // The project's generator serves both the workplace (IGEN) and the
    // remote-workplace server (its IGenIDObject).
    Ptr<IProject> project = GetProjectItf();
    Ptr<IGEN> gen = project ? project->Generator() : nullptr;
    if (!gen)
      throw Exception(IsServerKelv() ? "TLayerCustomizer.GetGenValue: Не могу получить интерфейс IGenIDObject"
                                     : "TLayerCustomizer.GetGenValue: Не могу получить интерфейс IGEN");
    Variant values = gen->Gen(generatorName, step);
    if (!values.IsArray() || values.ArrayCount() < 1) throw Exception("генератор вернул не массив значений");
    // The last element of the returned array is taken as the drawn value.
    return values.At(values.ArrayHigh()).AsInt64();
  } catch (const std::exception& e) {
    throw Exception("TLayerCustomizer.GetGenValue: ошибка получения значения генератора " + generatorName + ". " +
                    e.what());
  }
}

std::string TLayerCustomizer::GenStatement(int dbType, const std::string& generatorName, int step) {
  // NextVal moves by the sequence's own increment, so step has no effect in this form. Gen_Id adds
  // the step and returns the new value: a generator at 100 with step 10 gives 110, which reserves
  // 101 to 110.
  if (dbType == 1) return "select " + generatorName + ".NextVal Gen from Single";
  return "select Gen_Id(" + generatorName + ", " + std::to_string(step) + ") Gen from Single";
}

void TLayerCustomizer::FillID(TStaticSet& data) {
  WriteSystem(data.FieldByName("ID"), Variant(static_cast<long long>(NewRecordID())));
}

std::int64_t TLayerCustomizer::NewRecordID() {
  // From a block of G_Shared the connection reserved at once: appending many
  // rows costs a few draws instead of a committed statement each. A sequence
  // gives one value per draw, so there every identifier is drawn alone.
  Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(GetQueryManager());
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!qm && manager) qm = manager->GetQueryManager();
  // Either sign of Oracle, the query manager's dialect or the project's database, leads to single
  // draws, and so does the lack of a query manager.
  if (!qm || qm->GetDialect() == TSqlDialect::Oracle || IsProjectDatabaseOracle(GetProjectItf().get()))
    return GetGenValue(kSharedGenerator, 1);
  // The callback draws a block of the requested size; the generator then stands at the last number
  // of the block.
  return qm->NewRecordIds().Next(kSharedGenerator, [this](int count) { return GetGenValue(kSharedGenerator, count); });
}

void TLayerCustomizer::GenValues(TStaticSet& data) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  if (!fields || !fields->GetData() || !fields->GetData()->Active()) return;
  TKeepPosition keep(fields.get());
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    // Type 15 marks fields filled from a generator, which the class name of the description may
    // name. Those without a name share G_Shared.
    if (fields->GetFieldType() != 15) continue;
    TField* f = data.FindField(fields->GetFieldName());
    // Tested before drawing, so no number is spent on a field the dataset lacks.
    if (!f) continue;
    std::string generator = Trim(fields->GetClsName());
    if (generator.empty()) generator = kSharedGenerator;
    WriteSystem(f, Variant(static_cast<long long>(GetGenValue(generator, 1))));
  }
}

// Numbers records without an ID downwards below zero, so they cannot meet the positive identifiers
// already present.
void TLayerCustomizer::GenerateID(TStaticSet& data) {
  TField* id = data.FindField("ID");
  if (!id) return;
  data.BeginUpdate();
  data.PushView();
  // Restores the filter and position saved by PushView and ends the update on every way out, the
  // early return below included.
  struct TUndo {
    TStaticSet& ds;
    ~TUndo() {
      try {
        ds.PopView();
      } catch (...) {
      }
      ds.EndUpdate();
    }
  } undo{data};
  data.SetFilter("ID is NULL");
  data.SetFiltered(true);
  if (data.RecordCount() == 0) return;
  // The filter is lifted because the minimum has to be taken over the records that do have an ID.
  data.SetFiltered(false);
  auto scratch = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*scratch, "ID");
  scratch->Open();
  scratch->GroupData(&data, "keys=;ID=min(ID);");
  std::int64_t minimum = 0;
  if (!scratch->IsEmpty()) {
    scratch->First();
    if (!scratch->FieldByName("ID")->IsNull()) minimum = scratch->FieldByName("ID")->AsLargeInt();
  }
  // A minimum of -3 starts at -3, so the first record gets -4. A minimum of 12 starts at 0, so the
  // first one gets -1.
  std::int64_t next = minimum <= 0 ? minimum : 0;
  data.SetFiltered(true);
  // Each record leaves the filtered view once it has its number.
  while (data.RecordCount() > 0) {
    // Goes back to the start each time, as the record just numbered has dropped out of the view
    // and another one stands first.
    data.First();
    data.Edit();
    WriteSystem(id, Variant(static_cast<long long>(--next)));
    data.Post();
  }
}

// --- Defaults ---------------------------------------------------------------------

void TLayerCustomizer::FillDefaultValues(TStaticSet& data) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  if (!fields || !fields->GetData() || !fields->GetData()->Active()) return;
  TKeepPosition keep(fields.get());
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string def = fields->GetDefaultValue();
    if (def.empty()) continue;
    const std::string name = fields->GetFieldName();
    TField* f = data.FindField(name);
    // Just null fields are filled, so a value the user or a handler has set is kept.
    if (!f || !f->IsNull()) continue;
    try {
      // The field type stores the text (flags, dates and classifier codes
      // have texts of their own); defaults are written past read-only.
      const TLayerFieldTypeBase* type = LayerFieldTypes().FindFieldType(fields->GetFieldType());
      // An unknown type, or an applied type still unresolved in the description, has no conversion
      // of its own, so the text is stored directly.
      if (!type || fields->GetFieldType() == 21) {
        SetStoredText(*f, def);
      } else {
        // The type's conversion writes through the field itself, so the read-only flag is lifted
        // for it and put back on success and on failure.
        const bool readOnly = f->ReadOnly();
        f->SetReadOnly(false);
        try {
          type->SetValueFromString(*f, def);
        } catch (...) {
          f->SetReadOnly(readOnly);
          throw;
        }
        f->SetReadOnly(readOnly);
      }
    } catch (const std::exception&) {
      throw Exception("TLayerCustomizer.FillDefaultValues::(" + (Layer() ? Layer()->GetAlias() : std::string()) +
                      "): неверно задано значение по-умолчанию для поля " + name);
    }
  }
}

void TLayerCustomizer::FillDefaultValuesForAll(TStaticSet& data) {
  for (data.First(); !data.Eof(); data.Next()) {
    data.Edit();
    FillDefaultValues(data);
    data.Post();
  }
}

// --- Record events -----------------------------------------------------------------

void TLayerCustomizer::StdNewRecord(TStaticSet& data) {
  ILayer* layer = Layer();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer);
  if (fields && data.FindField("ID")) {
    TKeepPosition keep(fields.get());
    // The identifier is drawn when the description lists ID with role 0; another role leaves the
    // field to others.
    if (LocateField(*fields, "ID") && fields->GetFieldRole() == 0) FillID(data);
  }
  // A negative layer ID is not written as a reference, and LayerRef then stays unset.
  if (TField* ref = data.FindField("LayerRef"))
    if (layer && layer->GetLayerID() >= 0) WriteSystem(ref, Variant(layer->GetLayerID()));
  if (fields) {
    TKeepPosition keep(fields.get());
    for (const char* name : {"Lock", "LockFlag"})
      if (LocateField(*fields, name))
        if (TField* f = data.FindField(name)) WriteSystem(f, Variant(0));
  }
  if (TField* owner = data.FindField("OwnerUser")) {
    // Without a project or its rights service the owner stays empty and the record is still
    // created.
    Ptr<IProject> project = GetProjectItf();
    if (Ptr<IRightInfo> rights = project ? project->RightInfo() : nullptr)
      WriteSystem(owner, Variant(static_cast<long long>(rights->UserID())));
  }
  GenValues(data);
  // The base class comes last, so what it does with a new record finds the system and generated
  // values in place.
  TMinimalLayerCustomizer::StdNewRecord(data);
}

// A move of the cursor (dsoScroll) does nothing here, before or after:
// CursorMovesUnheard counts on it.
void TLayerCustomizer::StdBeforeOperation(TStaticSet& data, int operation) {
  // Runs before the base handling, so the record is complete when that begins. A field the user
  // has emptied receives its default again here.
  if (operation == dsoPost) FillDefaultValues(data);
  // The record whose changes are cancelled: after the cancel an inserted
  // record is gone and the cursor stands elsewhere.
  if (operation == dsoRevert) {
    TField* id = data.FindField("ID");
    revertedId_ = id ? id->Value() : Variant::Null();
  }
  TMinimalLayerCustomizer::StdBeforeOperation(data, operation);
}

void TLayerCustomizer::StdAfterOperation(TStaticSet& data, int operation) {
  // Values already present in an inserted record are validated when there are linked fields to
  // consult.
  if (operation == dsoInsert && !linked_->List().empty()) StdAfterInsert(data);
  TMinimalLayerCustomizer::StdAfterOperation(data, operation);
  if (operation == dsoPost || operation == dsoRevert) tellPainter(data, operation);
}

// After a post the painter's handlers of "ОпределениеСвойствЯчеек" hear
// "ПослеПринятияИзменений"; after a record cancel the painter drops the
// changes of that record.
void TLayerCustomizer::tellPainter(TStaticSet& data, int operation) {
  ILayer* layer = Layer();
  // HasPainter is asked first, so a layer without a painter is not asked for the object.
  if (!layer || !layer->HasPainter()) return;
  Ptr<IInterface> painter = layer->GetPainterObj();
  if (!painter) return;
  if (operation == dsoPost) {
    Ptr<IEventedObject> evented = Query<IEventedObject>(painter);
    if (!evented) return;
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                       {"Свойства", Variant(painter)},
                                       {"Событие", Variant(std::string("ПослеПринятияИзменений"))}});
    evented->FireEvent(kCellPropsEvent, bag.get());
    return;
  }
  // Uses the ID remembered before the cancel; a record that had none leaves nothing to drop.
  if (auto* p = dynamic_cast<TLayerPainter*>(painter.get()))
    if (!revertedId_.IsClear()) p->CancelRecordChange(revertedId_.AsInt());
}

void TLayerCustomizer::StdAfterInsert(TStaticSet& data) {
  if (!gridCustomized_) return;
  for (int i = 0; i < data.FieldCount(); ++i) {
    TField* f = data.Fields(i);
    // The target's type shows whether the handler is a customizer's, and comparing the cells shows
    // whether it is this one's.
    const TValidateSlot* slot = f->OnValidate.target<TValidateSlot>();
    if (!slot || slot->cell != self_ || f->IsNull()) continue;
    try {
      StdValidate(*f);
    } catch (...) {
      // A value that fails is cleared before the error goes on, so the inserted record does not
      // keep it. A second error from the clearing is ignored in favour of the first.
      try {
        SetStoredValue(*f, Variant::Null());
      } catch (...) {
      }
      throw;
    }
  }
}

// --- Field events ------------------------------------------------------------------

void TLayerCustomizer::StdValidate(TField& field) {
  if (eventsSuspended_) return;
  TStaticSet* data = field.DataSet();
  if (!data) return;
  // The edit is not stored yet, so the current buffer still gives the value before the change. A
  // new record or an empty dataset has no such value, and null is remembered.
  const TRecordBuffer stored = data->CurrentBuffer();
  oldValue_ = data->State() == TDataSetState::dsInsert || data->IsEmpty() || stored == NoBuffer
                  ? Variant::Null()
                  : field.GetBufValue(stored);
  const std::string name = field.FieldName();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  bool validateValues = false;
  if (fields) {
    TKeepPosition keep(fields.get());
    validateValues = LocateField(*fields, name) && fields->GetValidateValues();
  }
  // If the field is the parent of a linked field and has value checking on, its own info decides
  // first and may reject the change.
  if (validateValues)
    if (TLinkedFieldInfo* own = FindInfo(linked_->List(), name)) {
      std::string message;
      if (!own->ValidateParentChange(*data, message)) throw Exception(message);
    }
  // A copy: a lookup may rebuild nothing, but the list must not move under the walk.
  const TLinkedFieldList infos = linked_->List();
  for (const auto& [key, info] : infos) {
    // Links that do not depend on this field are passed over. Handbooks validate the new value and
    // may throw, while other infos look their values up again.
    if (!info || !info->IsActiveLink(name)) continue;
    if (auto* handbook = dynamic_cast<IHandbookFieldValidation*>(info.get()))
      ValidateByHandbook(*handbook, *info, field);
    else
      info->LookupByActiveField(*data, name);
  }
  if (ILayerCustomizerEvents* events = Events()) events->StdValidate(field);
  // Set when nothing above has thrown. StdFieldChange compares with the old value only when it
  // finds this flag.
  validated_ = true;
}

// A rejected value gets a second try after a refresh, since the loaded handbook may be older than
// the value. What still fails raises for fields of type 13 or 14, and for the handbook's own field
// when value checking is on; otherwise the value is accepted without a message.
void TLayerCustomizer::ValidateByHandbook(IHandbookFieldValidation& handbook, TLinkedFieldInfo& info, TField& field) {
  std::string message;
  if (handbook.ValidateFieldChange(field, message)) return;
  // The handbook's own field: its type and its validate-values switch.
  int type = 0;
  bool validateValues = false;
  if (Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer())) {
    TKeepPosition keep(fields.get());
    if (LocateField(*fields, info.ParentField())) {
      type = fields->GetFieldType();
      validateValues = fields->GetValidateValues();
    }
  }
  const bool reference = type == 13 || type == 14;
  if (reference || handbook.NeedRefresh()) {
    handbook.Refresh();
    // The first text is dropped so that a later error shows the answer of the refreshed handbook.
    message.clear();
    if (handbook.ValidateFieldChange(field, message)) return;
  }
  if ((validateValues && SameText(info.ParentField(), field.FieldName())) || reference) throw Exception(message);
}

void TLayerCustomizer::StdFieldChange(TField& field) {
  if (eventsSuspended_) return;
  // Copied to locals first, because lookups below write other fields, whose own events overwrite
  // both members. Resetting the flag keeps a later change without validation from using this old
  // value.
  const Variant old = oldValue_;
  const bool validated = validated_;
  validated_ = false;
  TStaticSet* data = field.DataSet();
  if (!data) return;
  const std::string name = field.FieldName();
  bool keepReferences = false;
  if (ILayer* layer = Layer())
    if (Ptr<IVariables> context = layer->GetContextParams(); context && context->Has(kKeepReferencesParam)) {
      const Variant v = context->Value(kKeepReferencesParam);
      // The entry switches clearing off unless it is null or "0".
      keepReferences = !v.IsClear() && v.AsString() != "0";
    }
  if (!field.IsNull())
    if (TLinkedFieldInfo* own = FindInfo(linked_->List(), name)) own->SynchronizeValues(*data);
  {
    // Walks a copy, as StdValidate does, because a lookup can change the list.
    const TLinkedFieldList infos = linked_->List();
    for (const auto& [key, info] : infos)
      if (info && info->IsActiveLink(name)) info->LookupByActiveField(*data, name);
  }
  // A calculated layer builds its calculated fields on the first change;
  // another layer follows those built for it on request.
  if (ILayer* layer = Layer(); layer && (calc_->Built() || layer->IsCalculatedLayer()))
    calc_->FieldChanged(*data, field);
  const auto& clearMaps = linked_->ClearFieldsMaps();
  // Dependent fields are cleared after a validated change from a real value to a different one or
  // to null. A first entry into an empty field clears nothing.
  if (!keepReferences && !clearMaps.empty() && validated && !old.IsClear() &&
      (field.IsNull() || !(field.Value() == old))) {
    auto it = clearMaps.find(UpperCase(name));
    if (it != clearMaps.end()) {
      const TClearFieldsMap inner = it->second;
      for (const auto& [target, mode] : inner) {
        // Mode 1 clears on a change of value, mode 0 just when the field became null. Going from 5
        // to 7 clears targets of mode 1 alone; going from 5 to null clears both kinds. Other modes
        // are skipped.
        if (mode != 1 && !(mode == 0 && field.IsNull())) continue;
        TField* f = data->FindField(target);
        if (f && !f->IsNull()) SetStoredValue(*f, Variant::Null());
      }
    }
  }
  if (ILayerCustomizerEvents* events = Events()) events->StdFieldChange(field);
}


// --- The user layer ---------------------------------------------------------------------

namespace {
constexpr const char* kUserLayerAlias = "Платформа.Права.Пользователи";

// The manager is kept as an untyped address because it serves for comparison only.
struct TUserLayerHolder {
  Ptr<ILayer> layer;
  const void* manager = nullptr;
};
TUserLayerHolder& UserLayerHolder() {
  // The holder is not deleted at exit, so no layer is released during static destruction. The
  // registered reset lets go of the layer earlier.
  static TUserLayerHolder* holder = [] {
    auto* h = new TUserLayerHolder;
    RegisterGlobalReset([h] {
      h->layer.reset();
      h->manager = nullptr;
    });
    return h;
  }();
  return *holder;
}
}  // namespace

Ptr<ILayer> TLayerCustomizer::GetUserLayer() {
  Ptr<TLayersManager> manager = GetManager();
  if (!manager) throw Exception("TLayerCustomizer.GetUserLayer: менеджер слоев не определен");
  TUserLayerHolder& holder = UserLayerHolder();
  // Kept while its layers manager lives (a new manager makes its own).
  if (!holder.layer || holder.manager != manager.get()) {
    // Created into a local first: if this throws, the holder keeps its former state and the next
    // call tries again.
    Ptr<ILayer> layer;
    manager->CreateLayer(Variant(std::string(kUserLayerAlias)), layer);
    holder.layer = layer;
    holder.manager = manager.get();
  }
  return holder.layer;
}


// --- Registration --------------------------------------------------------------------

void InitModule_uLayerCustomizer() {
  // The layer unit's own start-up first; then its layers get this customizer.
  InitModule_uLayer();
  LayerServiceHooks().NewCustomizer = [](ILayer& layer) -> Ptr<ILayerCustomizer> {
    return Make<TLayerCustomizer>(&layer);
  };
}

namespace {
// Runs during static initialisation and registers the routine above under the layer unit's name,
// so starting that unit also installs this customizer.
const bool kRoutineSet = (SetModuleInitRoutine("uLayer", &InitModule_uLayerCustomizer), true);
}  // namespace

// Marks links on the named field as active, adding the flag to those already set. Nothing happens
// when the layer's customizer is absent or of another class.
void SetLinkActive(ILayer& layer, const std::string& fieldName) {
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  auto* full = dynamic_cast<TLayerCustomizer*>(customizer.get());
  if (!full) return;
  for (const auto& [name, info] : full->GetLinkedFieldsList()) {
    if (!info) continue;
    for (const auto& link : info->Links())
      if (SameText(link->FieldName, fieldName)) link->Flags |= lfActive;
  }
}

}  // namespace vt
