#include "lib/behaviour/LayerCustomizer.h"

#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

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
  explicit TKeepPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeepPosition() {
    if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
  }

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

// Writes a value the user may not change (system and generated fields are
// read-only in the layer's dataset).
void WriteSystem(TField* f, const Variant& v) {
  if (f) SetStoredValue(*f, v);
}

bool LocateField(ILayerFieldsDescription& f, const std::string& name) {
  return f.GetData() && f.GetData()->Active() && f.Locate("FieldName", Variant(name), loCaseInsensitive);
}

}  // namespace

Ptr<ILayerDescription> TLayerCustomizer::GetDescription() {
  return Layer() ? Layer()->GetDescription() : nullptr;
}

// --- Edit permissions ------------------------------------------------------------

bool TLayerCustomizer::CanModifyField(const std::string& fieldName, TStaticSet* data, bool isCurrentRecord) {
  if (fieldName == "_Tree" || fieldName == "_AutoGroupData") return false;
  Ptr<ILayerDescription> description = GetDescription();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  bool permission = true;
  if (fields) {
    TKeepPosition keep(fields.get());
    if (!LocateField(*fields, fieldName))
      throw Exception("TLayerFieldsDescription.FindByName: описание поля с именем " + fieldName + " не найдено");
    permission = !(description && description->GetReadOnly()) && fields->GetFieldRole() != 3;
  }
  // The layer's edit-prohibition delegate (lock schemas) has the last word.
  if (auto* layer = dynamic_cast<TLayer*>(Layer()))
    permission = permission && layer->CanModifyField(fieldName, isCurrentRecord);
  bool answer;
  if (fieldName == "Lock" || fieldName == "LockFlag")
    answer = permission && lockFieldsEditable_;
  else
    answer = permission && GetEditMode() != 0 && !LockRecord(data);
  if (answer && fieldName == "LayerVersion" && data)
    if (TField* task = data->FindField("TaskRef")) answer = task->IsNull();
  return answer;
}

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
  if (TField* flag = data->FindField("LockFlag")) return !flag->IsNull() && flag->AsInteger() != 0;
  if (TField* lock = data->FindField("Lock")) return !lock->IsNull() && lock->AsInteger() != 0;
  return false;
}

Ptr<IRightInfo> TLayerCustomizer::GetRightInfo() {
  if (!rightInfo_) {
    Ptr<IProject> project = GetProjectItf();
    rightInfo_ = project ? project->RightInfo() : nullptr;
    if (!rightInfo_) throw Exception("TLayerCustomizer.GetRightInfo: не могу получить интерфейс IRightInfo");
  }
  return rightInfo_;
}

void TLayerCustomizer::CustomizeGrid(TCoolGrid&) {
  throw ENotImplemented("TLayerCustomizer", "CustomizeGrid", "настройка грида слоя не подключена");
}

Ptr<IInterface> TLayerCustomizer::GetLinkedFieldInfo(const std::string& fieldName) {
  if (!Layer()) return nullptr;
  return Ptr<IInterface>(linked_->GetLinkedFieldInfo(fieldName));
}

Ptr<IDispatch> TLayerCustomizer::GetLinkedFieldDataAdapter(const std::string& fieldName) {
  return linked_->GetLinkedFieldDataAdapter(fieldName);
}

Ptr<IVariables> TLayerCustomizer::GetHandbookCache() { return linked_->GetHandbookCache(); }

void TLayerCustomizer::CustomizeData(TStaticSet& data, TLayerOptions options) {
  TMinimalLayerCustomizer::CustomizeData(data, options);
  calc_->ClearCalcFieldsList();
  if ((options & lobNoLinkedFields) || !Layer() || !Layer()->IsCalculatedLayer()) return;
  data.SetOnFieldChange([this, reported = data.OnFieldChange()](TField& field) {
    if (TStaticSet* ds = field.DataSet()) calc_->FieldChanged(*ds, field);
    if (reported) reported(field);
  });
}

void TLayerCustomizer::DoFinalize() {
  calc_->Detach();
  linked_->ClearLinkedFieldsList();
  linked_->Detach();
  TMinimalLayerCustomizer::DoFinalize();
}

// --- Identifiers -------------------------------------------------------------------

std::int64_t TLayerCustomizer::GetGenValue(const std::string& generatorName, int step) {
  try {
    // The name comes from metadata and goes into the statement's text: only a
    // plain identifier is accepted.
    if (!IsSqlIdentifier(generatorName)) throw Exception("недопустимое имя генератора");
    Ptr<ILayerDescription> description = GetDescription();
    const bool ownDatabase = description && !description->GetDbName().empty();
    if (IsKelv() || ownDatabase) {
      Ptr<TQueryManager> qm = Query<TQueryManager>(GetQueryManager());
      Ptr<TLayersManager> manager = FindLayersManager();
      if (!qm && manager) qm = manager->GetQueryManager();
      if (!qm) throw Exception("Не могу получить интерфейс IQueryManager");
      const int type = manager ? manager->DBType(qm) : 0;
      const std::string sql = type == 1 ? "select " + generatorName + ".NextVal Gen from Single"
                                        : "select Gen_Id(" + generatorName + ", " + std::to_string(step) +
                                              ") Gen from Single";
      struct Sink : TQueryManager::TRowSink {
        int column = -1;
        std::vector<Variant> values;
        void Columns(const std::vector<TDbColumn>& columns) override {
          for (std::size_t i = 0; i < columns.size(); ++i)
            if (SameText(columns[i].Name, "Gen")) column = static_cast<int>(i);
        }
        void Row(const std::vector<Variant>& row) override {
          values.push_back(column >= 0 && column < static_cast<int>(row.size()) ? row[column] : Variant());
        }
      } sink;
      qm->ProcessQuery(sql, sink);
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
    return values.At(values.ArrayHigh()).AsInt64();
  } catch (const std::exception& e) {
    throw Exception("TLayerCustomizer.GetGenValue: ошибка получения значения генератора " + generatorName + ". " +
                    e.what());
  }
}

void TLayerCustomizer::FillID(TStaticSet& data) {
  WriteSystem(data.FieldByName("ID"), Variant(static_cast<long long>(GetGenValue(kSharedGenerator, 1))));
}

void TLayerCustomizer::GenValues(TStaticSet& data) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(Layer());
  if (!fields || !fields->GetData() || !fields->GetData()->Active()) return;
  TKeepPosition keep(fields.get());
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (fields->GetFieldType() != 15) continue;
    TField* f = data.FindField(fields->GetFieldName());
    if (!f) continue;
    std::string generator = Trim(fields->GetClsName());
    if (generator.empty()) generator = kSharedGenerator;
    WriteSystem(f, Variant(static_cast<long long>(GetGenValue(generator, 1))));
  }
}

void TLayerCustomizer::GenerateID(TStaticSet& data) {
  TField* id = data.FindField("ID");
  if (!id) return;
  data.BeginUpdate();
  data.PushView();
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
  std::int64_t next = minimum <= 0 ? minimum : 0;
  data.SetFiltered(true);
  // Each record leaves the filtered view once it has its number.
  while (data.RecordCount() > 0) {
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
    if (!f || !f->IsNull()) continue;
    try {
      SetStoredText(*f, def);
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
    if (LocateField(*fields, "ID") && fields->GetFieldRole() == 0) FillID(data);
  }
  if (TField* ref = data.FindField("LayerRef"))
    if (layer && layer->GetLayerID() >= 0) WriteSystem(ref, Variant(layer->GetLayerID()));
  if (fields) {
    TKeepPosition keep(fields.get());
    for (const char* name : {"Lock", "LockFlag"})
      if (LocateField(*fields, name))
        if (TField* f = data.FindField(name)) WriteSystem(f, Variant(0));
  }
  if (TField* owner = data.FindField("OwnerUser")) {
    Ptr<IProject> project = GetProjectItf();
    if (Ptr<IRightInfo> rights = project ? project->RightInfo() : nullptr)
      WriteSystem(owner, Variant(static_cast<long long>(rights->UserID())));
  }
  GenValues(data);
  TMinimalLayerCustomizer::StdNewRecord(data);
}

void TLayerCustomizer::StdBeforeOperation(TStaticSet& data, int operation) {
  if (operation == dsoPost) FillDefaultValues(data);
  TMinimalLayerCustomizer::StdBeforeOperation(data, operation);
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
const bool kRoutineSet = (SetModuleInitRoutine("uLayer", &InitModule_uLayerCustomizer), true);
}  // namespace

}  // namespace vt
