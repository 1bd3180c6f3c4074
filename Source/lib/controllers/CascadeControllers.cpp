#include "lib/controllers/CascadeControllers.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "lib/dataaccess/CascadeOperations.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kCascadeDeleteClass = "TLayerCascadeDeleteRecords";
constexpr const char* kEnableClass = "TEnableCascadeUpdates";
// Every kind: deleted rows stay in view while a step walks, and records
// added and not saved yet are reached like the others.
constexpr int kVisibleForCascade = rtModified | rtInserted | rtDeleted | rtUnmodified;

TStaticSet* CascadeDataSetOf(const Variant& v) {
  if (!v.IsInterface()) return nullptr;
  return dynamic_cast<TStaticSet*>(v.AsInterface().get());
}

bool CascadePresent(IParamValues* params, const char* name) { return params && params->CheckValue(name); }

bool CascadeEmpty(const Variant& v) { return v.IsClear() || (v.IsString() && v.StringRef().empty()); }

// Whether the reference field of the record in buffer names the key value:
// the key is taken in the reference field's own type, so "5" names 5 and a
// text key with quotes or commas is compared as it stands.
bool CascadeRefers(TField& ref, TRecordBuffer buffer, const Variant& key) {
  const Variant value = ref.GetBufValue(buffer);
  if (CascadeEmpty(value) || CascadeEmpty(key)) return false;
  if (value.IsNumeric() || key.IsNumeric()) {
    // A number against a number; a text that is no number names no number.
    double a = 0, b = 0;
    if (value.IsNumeric()) a = value.AsDouble();
    else if (!TryTextToFloat(Trim(value.AsString()), a)) return false;
    if (key.IsNumeric()) b = key.AsDouble();
    else if (!TryTextToFloat(Trim(key.AsString()), b)) return false;
    return a == b;
  }
  return value.AsString() == key.AsString();
}

// The IDs of the dataset's records whose R names the key, in view order,
// over every record whatever the dataset's filter (the one being deleted
// left out).
std::vector<Variant> ReferringIDs(TStaticSet& data, TField& ref, const Variant& key, const Variant& ownId,
                                  bool withDeleted) {
  std::vector<Variant> ids;
  TField* id = data.FieldByName("ID");
  data.PushView();
  try {
    data.ResetView(vrFilter);
    if (withDeleted) data.SetUpdateRecordTypes(kVisibleForCascade);
    for (int i = 0; i < data.VisibleCount(); ++i) {
      const TRecordBuffer b = data.VisibleBuffer(i);
      if (data.UpdateStatusOf(b) == usDeleted) continue;
      if (!CascadeRefers(ref, b, key)) continue;
      const Variant v = id->GetBufValue(b);
      if (!ownId.IsClear() && VarUnkEqual(v, ownId) == 0) continue;
      ids.push_back(v);
    }
  } catch (...) {
    data.PopView();
    throw;
  }
  data.PopView();
  return ids;
}

// The IDs of the records whose deletion is under way, kept from the
// outermost deletion to its end: a cascade that comes back to one of them
// (a cycle of references) stops there.
std::set<std::string>& DeletionsUnderWay() {
  thread_local std::set<std::string> ids;
  return ids;
}

std::string CascadeKeyOf(TStaticSet& data, const Variant& id) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(&data)) + ":" + id.AsString();
}

// Returns the dataset to the record with the ID when the step ends, also
// after an error.
struct TReturnToRecord {
  TStaticSet& data;
  Variant id;
  ~TReturnToRecord() {
    try {
      if (!id.IsClear() && data.Active()) data.Locate("ID", id);
    } catch (...) {
    }
  }
};

// Puts back the dataset's view (filter, visible update kinds) pushed when a
// cascade step began, however the step ends.
class TCascadeViewPop {
 public:
  explicit TCascadeViewPop(TStaticSet& data) : data_(data) { data_.PushView(); }
  ~TCascadeViewPop() {
    try {
      data_.PopView();
    } catch (...) {
    }
  }
  TCascadeViewPop(const TCascadeViewPop&) = delete;
  TCascadeViewPop& operator=(const TCascadeViewPop&) = delete;

 private:
  TStaticSet& data_;
};

}  // namespace

// ---------------------------------------------------------------- TLayerCascadeDeleteRecords

TLayerCascadeDeleteRecords::TLayerCascadeDeleteRecords(std::string keyField, int mode, std::string refField,
                                                       std::string fieldName)
    : key_(std::move(keyField)), mode_(mode), ref_(std::move(refField)), field_(std::move(fieldName)) {}

void TLayerCascadeDeleteRecords::Perform(IParamValues* params) {
  CheckRequiredParams(kCascadeDeleteClass, params, {"НаборДанных"});
  TStaticSet* data = CascadeDataSetOf(params->Get_Value("НаборДанных"));
  if (!data) throw Exception(std::string(kCascadeDeleteClass) + ".Perform: в НаборДанных требуется TStaticSet");
  if (mode_ < 0 || mode_ > 2 || Trim(ref_).empty() || Trim(key_).empty()) return;
  TField* ref = data->FieldByName(ref_);
  TField* key = data->FieldByName(key_);
  TField* idField = data->FieldByName("ID");
  const Variant ownId = idField->Value();
  const Variant value = key->Value();
  if (CascadeEmpty(value)) return;
  TReturnToRecord back{*data, ownId};

  if (mode_ == 1) {
    // A cascade that comes back to a record already being deleted (a cycle
    // of references) ends there.
    auto& underWay = DeletionsUnderWay();
    const std::string own = CascadeKeyOf(*data, ownId);
    if (underWay.count(own)) return;
    const bool outermost = underWay.empty();
    underWay.insert(own);
    struct TEndOfOutermost {
      bool outermost;
      ~TEndOfOutermost() {
        if (outermost) DeletionsUnderWay().clear();
      }
    } end{outermost};
    const std::vector<Variant> ids = ReferringIDs(*data, *ref, value, ownId, true);
    if (ids.empty()) return;
    // The referring records are reached whatever the dataset's filter, with
    // deleted rows kept in view while the step walks; the view (filter,
    // visible update kinds) is put back when it ends.
    TCascadeViewPop pop(*data);
    data->ResetView(vrFilter);
    data->SetUpdateRecordTypes(kVisibleForCascade);
    for (const Variant& id : ids) {
      if (underWay.count(CascadeKeyOf(*data, id))) continue;  // being deleted further up
      if (!data->Locate("ID", id)) continue;
      if (data->UpdateStatus() == usDeleted) continue;
      data->Delete();  // fires "ДоУдаленияЗаписи": the next level
    }
    return;
  }

  if (mode_ == 0) {
    if (ReferringIDs(*data, *ref, value, ownId, false).empty()) return;
    const std::string question = std::string(kCascadeRefersMessage) + "\n\r" + "Удалить ссылки на текущую запись?";
    if (MessageDlg(question, TMsgDlgType::Warning, mbYesNo, "Подтверждение") != mrYes)
      throw Exception(kCascadeRefersMessage);
    data->Locate("ID", ownId);
  }

  // Unlink: the referring records keep their place with R cleared.
  const std::vector<Variant> ids = ReferringIDs(*data, *ref, value, ownId, false);
  if (ids.empty()) return;
  TCascadeViewPop pop(*data);
  data->ResetView(vrFilter);
  for (const Variant& id : ids) {
    if (!data->Locate("ID", id)) continue;
    data->Edit();
    SetStoredValue(*data->FieldByName(ref_), Variant::Null());
    data->Post();
  }
}

// ---------------------------------------------------------------- confirmation bits

void SetConfirmFlags(const std::string& text, int& flags) {
  if (text.empty()) return;
  flags = 0;
  static constexpr struct {
    int y, n, c, zero;
  } kBits[3] = {{1, 2, 0, 4}, {8, 16, 32, 64}, {128, 256, 0, 512}};
  const std::vector<std::string> answers = CommaTextToStrings(text);
  for (std::size_t i = 0; i < answers.size() && i < 3; ++i) {
    const std::string& a = answers[i];
    if (a == "Y") flags |= kBits[i].y;
    else if (a == "N") flags |= kBits[i].n;
    else if (a == "C") flags |= kBits[i].c;
    else if (a == "0") flags |= kBits[i].zero;
  }
  if ((flags & 16) && (flags & 128)) throw Exception(std::string(kEnableClass) + kIncompatibleConfirmMessage + text);
}

// ---------------------------------------------------------------- TEnableCascadeUpdates

namespace {

Ptr<ILayerFieldsDescription> FieldsOfLayer(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f) throw EBaseException(kEnableClass, "Perform", "у слоя " + layer.GetAlias() + " нет описания полей");
  return f;
}

// The field names of "Поля" (empty: every field).
std::vector<std::string> CascadeFieldList(const std::string& fields) {
  const std::string t = Trim(fields);
  if (t.empty() || t == "*") return {};
  return CommaTextToStrings(t);
}

bool CascadeListed(const std::vector<std::string>& names, const std::string& name) {
  if (names.empty()) return true;
  for (const std::string& n : names)
    if (SameText(Trim(n), name)) return true;
  return false;
}

// Every field of the description that the list names, by value.
template <class Fn>
void ForListedFields(ILayerFieldsDescription& fields, const std::vector<std::string>& names, Fn fn) {
  for (fields.First(); !fields.GetEOF(); fields.Next())
    if (CascadeListed(names, fields.GetFieldName())) fn(fields);
}

// The options dataset of the layer, made on first need.
Ptr<TStaticSet> GetCascadeOpt(ILayer& layer) {
  auto variables = Query<ILayerVariables>(&layer);
  if (!variables) throw EBaseException(kEnableClass, "GetCascadeOpt", "у слоя нет переменных");
  if (variables->CheckVariable(kCascadeOptionsObjVar)) {
    const Variant v = variables->Get_VariableValue(kCascadeOptionsObjVar);
    if (TStaticSet* kept = CascadeDataSetOf(v)) return Ptr<TStaticSet>(kept);
  }
  auto options = Make<TStaticSet>();
  options->AddFieldDef("FieldName", TFieldType::ftString, 255);
  options->AddFieldDef("ConfirmOnUpdate", TFieldType::ftInteger);
  options->AddFieldDef("ConfirmOnDelete", TFieldType::ftInteger);
  options->Open();
  options->SetIndexFieldNames("FieldName");
  variables->Set_VariableValue(kCascadeOptionsVar,
                               Variant(Ptr<IInterface>(GetDataSetAdapter(nullptr, options, false, nullptr))));
  // The dataset itself (what data access reads), held as an interface.
  variables->Set_VariableValue(kCascadeOptionsObjVar, Variant(Ptr<IInterface>(static_cast<IObject*>(options.get()))));
  return options;
}

// Sets a confirmation column of the field's row; or: the bits are or-ed into
// what the row holds.
void PutConfirm(TStaticSet& options, const std::string& field, const char* column, int bits, bool orInto) {
  if (options.Locate("FieldName", Variant(field))) {
    options.Edit();
  } else {
    options.Append();
    options.FieldByName("FieldName")->SetValue(Variant(field));
  }
  TField* f = options.FieldByName(column);
  const int before = orInto && !f->IsNull() ? f->AsInteger() : 0;
  f->SetValue(Variant(orInto ? (before | bits) : bits));
  options.Post();
}

int CascadeInteger(IParamValues* params, const char* name, int byDefault) {
  if (!CascadePresent(params, name)) return byDefault;
  const Variant v = params->Get_Value(name);
  return CascadeEmpty(v) ? byDefault : v.AsInt();
}

bool CascadeHasListener(ILayer& layer, const char* event, const std::function<bool(IController*)>& is) {
  Ptr<IControllerDelegate> d = layer.GetDelegate(event);
  for (int i = 0, n = d ? d->ListenerCount() : 0; i < n; ++i)
    if (is(d->GetListener(i).get())) return true;
  return false;
}

void ConnectReset(ILayer& layer) {
  Ptr<IController> reset = CreateController(kResetCascadeOptionsController);
  for (const char* event : {"ПослеСохраненияИзменений", "ОшибкаСохраненияИзменений"})
    if (!CascadeHasListener(layer, event, [&](IController* c) { return c == reset.get(); }))
      layer.ConnectController(event, reset);
}

}  // namespace

void TEnableCascadeUpdates::Perform(IParamValues* params) {
  CheckRequiredParams(kEnableClass, params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  if (!layer) throw EIllegalArgumentException(kEnableClass, "Perform", "Слой не является слоем");
  Ptr<ILayerFieldsDescription> fields = FieldsOfLayer(*layer);
  const std::string fieldsText = CascadePresent(params, "Поля") ? params->Get_Value("Поля").AsString() : std::string();
  const std::vector<std::string> names = CascadeFieldList(fieldsText);
  const int moment = CascadeInteger(params, "МоментВызова", 0);

  if (moment == 0 || moment == 2) {
    // LoadRuntimeParameters: both answer texts are read before anything is
    // written, so an incompatible one leaves the layer as it was.
    int updateConfirm = -1, deleteConfirm = -1;
    if (CascadePresent(params, "ОбновлениеЗапрос")) SetConfirmFlags(params->Get_Value("ОбновлениеЗапрос").AsString(), updateConfirm);
    if (CascadePresent(params, "УдалениеЗапрос")) SetConfirmFlags(params->Get_Value("УдалениеЗапрос").AsString(), deleteConfirm);
    if (updateConfirm != -1 || deleteConfirm != -1) {
      Ptr<TStaticSet> options = GetCascadeOpt(*layer);
      ForListedFields(*fields, names, [&](ILayerFieldsDescription& f) {
        const std::string name = f.GetFieldName();
        if (updateConfirm != -1) PutConfirm(*options, name, "ConfirmOnUpdate", updateConfirm, true);
        if (deleteConfirm != -1) PutConfirm(*options, name, "ConfirmOnDelete", deleteConfirm, true);
      });
    }
  }

  if (moment == 3) {
    // CopyRuntimeParameters: the request's bits into every field (an absent
    // "ФлагиЗапроса" reads 0).
    const int bits = CascadeInteger(params, "ФлагиЗапроса", 0);
    Ptr<TStaticSet> options = GetCascadeOpt(*layer);
    ForListedFields(*fields, {}, [&](ILayerFieldsDescription& f) {
      PutConfirm(*options, f.GetFieldName(), "ConfirmOnUpdate", bits, false);
      PutConfirm(*options, f.GetFieldName(), "ConfirmOnDelete", bits, false);
    });
    if (CascadePresent(params, "ФлагиОбщие"))
      if (auto variables = Query<ILayerVariables>(layer.get()))
        variables->Set_VariableValue(kCascadeOptionsFlagsVar, Variant(CascadeInteger(params, "ФлагиОбщие", 0)));
  }

  int general = CascadeInteger(params, "ФлагиОбщие", 0);
  if (CascadePresent(params, "ОбновлениеИсторииНСИ")) SetFlagStateFromParameter(params->Get_Value("ОбновлениеИсторииНСИ"), 1, general);
  if (general & 1) ConnectNsiKeys(*layer);

  if (moment == 2 || moment == 3) return;

  int updateMode = -1, deleteMode = -1, updateExtra = -1, deleteExtra = -1;
  if (CascadePresent(params, "Обновление") && !CascadeEmpty(params->Get_Value("Обновление")))
    updateMode = params->Get_Value("Обновление").AsInt();
  if (CascadePresent(params, "Удаление") && !CascadeEmpty(params->Get_Value("Удаление")))
    deleteMode = params->Get_Value("Удаление").AsInt();
  auto flag = [&](const char* name, int mask, int& into) {
    if (CascadePresent(params, name)) SetFlagStateFromParameter(params->Get_Value(name), mask, into);
  };
  flag("ОбновлениеТолькоПервые", 2048, updateExtra);
  flag("ОбновлениеНеРасширяя", 16384, updateExtra);
  flag("УдалениеТолькоПервые", 8192, deleteExtra);
  flag("УдалениеНеРасширяя", 32768, deleteExtra);
  static constexpr int kUpdateBits[] = {16, 32, 64, 1024};
  static constexpr int kDeleteBits[] = {128, 256, 512, 4096};
  ForListedFields(*fields, names, [&](ILayerFieldsDescription& f) {
    int flags = f.GetFieldFlags();
    if (updateMode != -1) {
      flags &= -1137;
      if (updateMode >= 1 && updateMode <= 4) flags |= kUpdateBits[updateMode - 1];
    }
    if (updateExtra != -1) flags = (flags & -18433) | updateExtra;
    if (deleteMode != -1) {
      flags &= -4993;
      if (deleteMode >= 1 && deleteMode <= 4) flags |= kDeleteBits[deleteMode - 1];
    }
    if (deleteExtra != -1) flags = (flags & -40961) | deleteExtra;
    if (flags != f.GetFieldFlags()) f.SetFieldFlags(flags);
  });
  if (general != 0)
    if (auto variables = Query<ILayerVariables>(layer.get()))
      variables->Set_VariableValue(kCascadeOptionsFlagsVar, Variant(general));
  ConnectReset(*layer);
}

// ---------------------------------------------------------------- wiring

void InstallCascadeDeleteCreator() {
  SetCascadeDeleteCreator([](ILayer&, const TCascadeDeleteParams& p) -> Ptr<IController> {
    return Make<TLayerCascadeDeleteRecords>(p.Operand, p.Mode, p.SourceFieldName, p.FieldName);
  });
}

}  // namespace vt
