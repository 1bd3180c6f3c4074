// Edit rules of the amendments table (key fields, request columns and
// insertion unlocked through lock rules, the insertion mode), the records
// inserted in that mode (marked, moved into the operations' data, natural
// keys checked, key changes carried over) and the other amendments of the
// project applied before the table opens.

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// These texts are looked up at run time in the object factory, the parameter bags and the
// messages, so a changed letter still compiles but the lookup no longer finds its object or
// parameter.
constexpr const char* kBindingsAliasTruncRules = "Платформа.Поправки.Операции.ПривязкаКСлоям";
constexpr const char* kAmendmentsAliasTruncRules = "РеестрПоправок.ПоправкиКЗакону.Поправки";
constexpr const char* kSchemaParamTruncRules = "СхемаБлокировок";
constexpr const char* kLayerParamTruncRules = "Слой";
constexpr const char* kResultTruncRules = "Результат";
constexpr const char* kCrLfTruncRules = "\r\n";

// The controllers use the result at once without testing it, so the named parameter must really
// hold an ILayer.
Ptr<ILayer> layerTruncRules(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

Ptr<ILockSchema> schemaTruncRules(IParamValues* params) {
  return ItfCast<ILockSchema>(params->Get_Value(kSchemaParamTruncRules), "ILockSchema");
}

// A layer without a description and one without a field description end in the same exception, so
// callers can start First/GetEOF walks without a null test.
Ptr<ILayerFieldsDescription> fieldsTruncRules(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f) throw Exception("uTruncTable: у слоя " + layer.GetAlias() + " нет описания полей");
  return f;
}

// The place argument puts the calling controller's name at the front of the message. The reference
// comes from the layer's own pointer, so the caller keeps its Ptr to the layer for as long as it
// works with the data.
TStaticSet& dataTruncRules(ILayer& layer, const char* place) {
  TStaticSet* data = layer.GetData();
  if (!data || !data->Active()) throw Exception(std::string(place) + ": данные слоя " + layer.GetAlias() + " не открыты");
  return *data;
}

// A lock rule of the description of the name, through the lock factory
// (which names a missing description); taken before the schema changes.
Ptr<ILockInfo> lockTruncRules(const std::string& name) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLocksFactoryName);
  if (!factory) throw Exception("фабрика " + std::string(kLocksFactoryName) + " не зарегистрирована");
  // Creation takes two steps under the same name: the locks factory gives the child, and the child
  // creates the rule. A null at either step falls through to the one exception below, so the
  // result never needs a test.
  Ptr<IObjectFactory> child = Query<IObjectFactory>(factory->GetChild(name));
  Ptr<ILockInfo> lock = child ? Query<ILockInfo>(child->CreateObject(name, nullptr)) : nullptr;
  if (!lock) throw Exception("Блокировка под названием " + name + " отсутствует");
  return lock;
}

// The last rule of the schema of the name, or nil.
Ptr<ILockInfo> lastLockTruncRules(ILockSchema& schema, const std::string& name) {
  // Counting down from the top index finds the latest position of the name: with rules A, B, A the
  // rule at index 2 is returned, and the one at index 0 stays hidden until that one is removed.
  for (int i = schema.GetLockCount() - 1; i >= 0; --i) {
    Ptr<ILockInfo> lock = schema.GetLock(i);
    if (lock && SameText(lock->GetName(), name)) return lock;
  }
  return nullptr;
}

// "A=B,C=D" as pairs; items without "=" give the name with itself.
std::vector<std::pair<std::string, std::string>> pairsTruncRules(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& item : Split(text, ',', true, true)) {
    // The first "=" alone divides the item, so "A=B=C" gives A with "B=C". Both halves are
    // trimmed, which lets the mapping text carry spaces around the sign.
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos)
      out.emplace_back(item, item);
    else
      out.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return out;
}

// The layer is requested and opened anew on each call, so reading two mappings through
// GetOperationBindToLayerParam opens it twice.
Ptr<ILayer> bindingsTruncRules() {
  Ptr<ILayer> bindings;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(kBindingsAliasTruncRules, bindings) || !bindings)
    throw Exception(std::string("uTruncTable: не удалось получить слой ") + kBindingsAliasTruncRules);
  bindings->Open(nullptr, false);
  return bindings;
}

// Positions the bindings on the first binding of the type to the alias.
bool locateBindingTruncRules(ILayer& bindings, int type, const std::string& alias) {
  // Success leaves the cursor on the binding found, and bindingParamTruncRules depends on that
  // position. A missing dataset counts as not found.
  TStaticSet* data = bindings.GetData();
  return data && data->Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(type), Variant(alias)});
}

// The parameter of the current binding (the last of that name), or "".
std::string bindingParamTruncRules(ILayer& bindings, const std::string& name) {
  // The detail belongs to the binding the cursor stands on, so locateBindingTruncRules has to
  // succeed before this is called.
  Ptr<ILayer> params = bindings.GetDetail("Параметры");
  TStaticSet* p = params ? params->GetData() : nullptr;
  std::string value;
  // A missing detail, a missing parameter and a parameter with an empty value all give an empty
  // string, so the caller cannot tell them apart.
  if (!p) return value;
  for (p->First(); !p->Eof(); p->Next())
    if (SameText(p->FieldByName("ИмяПараметра")->AsString(), name))
      value = p->FieldByName("ЗначениеПараметра")->AsString();
  return value;
}

// Null and empty text become the same string, so the key comparisons that use this treat a field
// going from null to "" as unchanged and two null keys as equal.
std::string textOfTruncRules(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// A value of an operation data column that counts as a change.
bool nonZeroTruncRules(const Variant& v) {
  if (v.IsClear()) return false;
  // Numbers are compared directly; only the other types go through the text parsing below.
  if (v.IsNumeric()) return v.AsDouble() != 0.0;
  const std::string t = Trim(v.AsString());
  if (t.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // Text counts as zero only if strtod consumes all of it and yields 0. So "0.00" is no change,
  // while "5" is one, and so is "abc", where parsing stops at the first letter.
  return !(end && *end == '\0' && d == 0.0);
}

// This works on a given buffer, not on the current record, so a list can be tested without moving
// the cursor. Either sign is enough: a null id, or the mark equal to -1. A record with id 15 and
// an empty mark is not inserted, one with id 15 and mark -1 is. A field the dataset lacks simply
// drops its test.
bool insertedBufferTruncRules(TStaticSet& data, TRecordBuffer buf) {
  TField* id = data.FindField("id");
  TField* mark = data.FindField(kTruncInsertedMarkField);
  if (id && id->GetBufValue(buf).IsClear()) return true;
  if (mark) {
    // The mark is tested for null and for a numeric type before AsInt64, so an empty or textual
    // mark counts as not set and is not converted.
    const Variant v = mark->GetBufValue(buf);
    if (!v.IsClear() && v.IsNumeric() && v.AsInt64() == -1) return true;
  }
  return false;
}

// Restores the visible kinds, position and controls of a dataset.
class TViewGuardTruncRules {
 public:
  // The kinds and the bookmark are saved before anything is changed, so the guard has to be
  // created before buffersTruncRules, which alters both the kinds and the position.
  explicit TViewGuardTruncRules(TStaticSet& data)
      : data_(data), kinds_(data.UpdateRecordTypes()), mark_(data.GetBookmark()) {
    data_.DisableControls();
  }
  ~TViewGuardTruncRules() {
    try {
      // An edit or insert left open, for instance by an exception, is dropped first so that the
      // restoring steps do not start from a half-filled record.
      if (data_.State() == TDataSetState::dsEdit || data_.State() == TDataSetState::dsInsert) data_.Cancel();
      // The kinds go back before the bookmark, because the bookmarked record may be hidden under
      // the kinds set in the meantime.
      data_.SetUpdateRecordTypes(kinds_);
      // The record may have left the view while the guard was alive, so the bookmark is checked
      // before the jump.
      if (data_.BookmarkValid(mark_)) data_.GotoBookmark(mark_);
    } catch (...) {
    }
    // This stands outside the try so that the controls come back even when the restore failed.
    // Errors there are swallowed because the destructor may run while another exception is
    // unwinding.
    data_.EnableControls();
  }
  // A copy would call EnableControls a second time for a single DisableControls.
  TViewGuardTruncRules(const TViewGuardTruncRules&) = delete;
  TViewGuardTruncRules& operator=(const TViewGuardTruncRules&) = delete;

 private:
  TStaticSet& data_;
  int kinds_;
  TBookmark mark_;
};

// The visible buffers of the dataset under the kinds, in view order.
std::vector<TRecordBuffer> buffersTruncRules(TStaticSet& data, int kinds) {
  // The kinds and the cursor stay changed after the return, which is why callers hold a
  // TViewGuardTruncRules around the call.
  data.SetUpdateRecordTypes(kinds);
  std::vector<TRecordBuffer> out;
  // The buffers are collected in one walk, and callers then read them with GetBufValue, which
  // needs no further cursor moves in this dataset.
  for (data.First(); !data.Eof(); data.Next()) out.push_back(data.CurrentBuffer());
  return out;
}

// The operations of the table: one information object each.
std::vector<Ptr<ITruncTableOperInfo>> operationsTruncRules(const Ptr<ILayer>& table, const Ptr<ILayer>& requests,
                                                          const Ptr<ILayer>& bindings) {
  std::vector<Ptr<ITruncTableOperInfo>> out;
  auto it = Make<TTruncTableOperIterator>(table, requests, bindings);
  while (it->HasNext()) out.push_back(it->Next().AsItf<ITruncTableOperInfo>());
  return out;
}

// ---- edit rules --------------------------------------------------------------

class TUnlockKeyFields : public TBaseObject, public virtual IController {
 public:
  // Unlocks the table's key fields. The layer needs a binding of type 2, and the left name of each
  // pair in its key mapping becomes a field of the rule: "A=B" puts in A, while B, the name in the
  // operation's data, plays no part here.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TUnlockKeyFields", params, {kLayerParamTruncRules, kSchemaParamTruncRules});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    Ptr<ILockSchema> schema = schemaTruncRules(params);
    Ptr<ILayer> bindings = bindingsTruncRules();
    if (!locateBindingTruncRules(*bindings, 2, layer->GetAlias()))
      throw EBaseException(this, "Perform", "Не найдена привязка операции к слою");
    // The rule is obtained after the binding is found and filled before it is added, so a failure
    // in any of these steps leaves the schema untouched.
    Ptr<ILockInfo> lock = lockTruncRules(kTruncKeysLockName);
    for (const auto& [name, data] : pairsTruncRules(bindingParamTruncRules(*bindings, "Маппинг.Ключи")))
      lock->AddFieldInfo(Make<TSimpleFieldInfo>(name, 2));
    schema->AddLockInfo(lock, Variant::Null());
  }
};

class TAllowInsertDelete : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAllowInsertDelete", params, {kLayerParamTruncRules});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    // The edit mode is set on the layer's customizer, not on its dataset, so a layer without one
    // is reported by alias.
    Ptr<ILayerCustomizer> customizer = layer->GetCustomizer();
    if (!customizer) throw EBaseException(this, "Perform", "у слоя " + layer->GetAlias() + " нет настройщика");
    customizer->SetEditMode(1);
  }
};

class TUnlockAllFieldsByDescription : public TBaseObject, public virtual IController {
 public:
  // Clears the read-only flag in two places, the field description and the matching dataset field,
  // since changing one does not change the other once the layer has been customized.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TUnlockAllFieldsByDescription", params, {kLayerParamTruncRules});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    Ptr<ILayerFieldsDescription> f = fieldsTruncRules(*layer);
    // The dataset may be missing here. In that case the descriptions are still changed and the
    // dataset step is left out.
    TStaticSet* data = layer->GetData();
    // Fields at position kTruncBase or above keep their read-only flag, so this range test is what
    // limits the unlocking.
    for (f->First(); !f->GetEOF(); f->Next())
      if (f->GetReadOnly() && f->GetFieldPosition() < kTruncBase) {
        // The flag is a value of the description's current row, so it is changed between Edit and
        // Post like any other record.
        f->Edit();
        f->SetReadOnly(false);
        f->Post();
        // The dataset's field took its flag from the description when the
        // layer was customized; it follows the description.
        if (TField* field = data ? data->FindField(f->GetFieldName()) : nullptr) field->SetReadOnly(false);
      }
  }
};

class TUnlockModificationFields : public TBaseObject, public virtual IController {
 public:
  // Rebuilds the rule from scratch: each visible field whose role is not 5 is put to the accept
  // controller, and the accepted ones make up the new rule that takes the old one's place.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TUnlockModificationFields", params, {kLayerParamTruncRules, kSchemaParamTruncRules});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    Ptr<ILockSchema> schema = schemaTruncRules(params);
    // The new rule is built first: a missing description leaves the
    // schema as it was.
    Ptr<ILockInfo> lock = lockTruncRules(kTruncModifFieldsLockName);
    Ptr<IController> accepted = CreateController(kTruncAcceptLockName);
    Ptr<ILayerFieldsDescription> f = fieldsTruncRules(*layer);
    // The names are gathered before any controller runs. The accept controller receives the same
    // layer, so if it moved the description's cursor during this walk, fields could be skipped or
    // repeated.
    std::vector<std::string> names;
    for (f->First(); !f->GetEOF(); f->Next())
      if (!f->GetHidden() && f->GetFieldRole() != 5) names.push_back(f->GetFieldName());
    for (const std::string& name : names) {
      // A fresh bag per field keeps the answer for one field from being read as the answer for the
      // next.
      Ptr<IParamValues> bag = NewParams({{kLayerParamTruncRules, Variant(Ptr<IInterface>(layer))}, {"ИмяПоля", Variant(name)}});
      accepted->Perform(bag.get());
      // A missing result counts as a refusal, so a field is unlocked only on an explicit true.
      if (bag->CheckValue(kResultTruncRules) && bag->Get_Value(kResultTruncRules).AsBool())
        lock->AddFieldInfo(Make<TSimpleFieldInfo>(name, 2));
    }
    // The old rule is removed only when its filled replacement is ready, so an exception from an
    // accept controller leaves the previous rule in force. One rule of the name goes out and one
    // comes in, so repeated calls do not pile them up.
    if (Ptr<ILockInfo> old = lastLockTruncRules(*schema, kTruncModifFieldsLockName)) schema->RemoveLockInfo(old);
    schema->AddLockInfo(lock, Variant::Null());
  }
};

class TCanModifyKeyFields : public TBaseObject, public virtual IController {
 public:
  // Answers for the record the cursor stands on and writes the answer into the caller's own bag,
  // so the caller has to position the layer first and read the result afterwards.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCanModifyKeyFields", params, {kLayerParamTruncRules});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    params->Set_Value(kResultTruncRules, Variant(RecordInsertedByOperation(*layer)));
  }
};

class TUnlockInsertion : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TUnlockInsertion", params, {kSchemaParamTruncRules});
    Ptr<ILockSchema> schema = schemaTruncRules(params);
    // The argument is evaluated before the call, so a missing rule throws before the schema is
    // touched. No fields are added: the rule is used just as the factory gives it.
    schema->AddLockInfo(lockTruncRules(kTruncInsertionLockName), Variant::Null());
  }
};

class TOnOffInsertionMode : public TBaseObject, public virtual IController {
 public:
  // Switches the lock rules and then has the field locks of the records worked out again.
  // Switching on is delegated to another controller, switching off is done here by taking the two
  // rules out by name.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TOnOffInsertionMode", params, {kLayerParamTruncRules, kSchemaParamTruncRules, "Включить"});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    Ptr<ILockSchema> schema = schemaTruncRules(params);
    if (params->Get_Value("Включить").AsBool()) {
      Ptr<IParamValues> bag = NewParams({{kLayerParamTruncRules, Variant(Ptr<IInterface>(layer))},
                                         {kSchemaParamTruncRules, Variant(Ptr<IInterface>(schema))}});
      CreateController(kTruncKeysAndInsertionName)->Perform(bag.get());
    } else {
      // Both rules are looked up before either is removed, and either may be absent, so switching
      // off a mode that was never on changes nothing in the schema. One rule of each name is
      // removed per call, so on and off calls have to be paired.
      Ptr<ILockInfo> insertion = lastLockTruncRules(*schema, kTruncInsertionLockName);
      Ptr<ILockInfo> keys = lastLockTruncRules(*schema, kTruncKeysLockName);
      if (insertion) schema->RemoveLockInfo(insertion);
      if (keys) schema->RemoveLockInfo(keys);
    }
    TStaticSet* data = layer->GetData();
    // With closed data the change of the schema stands and there are no records to refresh.
    if (!data || !data->Active()) return;
    data->DisableControls();
    // The bookmark is taken before the walk, which ends past the last record; without it the user
    // would lose their place.
    const TBookmark mark = data->GetBookmark();
    try {
      Ptr<IController> refresh = CreateController(locks::kFieldChange);
      Ptr<IParamValues> bag = NewParams({{kLayerParamTruncRules, Variant(Ptr<IInterface>(layer))}});
      // The refresh controller is given only the layer, so the cursor has to visit every record
      // for each to be refreshed. One bag serves the whole walk because the layer in it stays the
      // same.
      for (data->First(); !data->Eof(); data->Next()) refresh->Perform(bag.get());
    } catch (...) {
      // A failed refresh gives back the position and the controls and passes the error on. The
      // schema has been changed by then and is not changed back.
      if (data->BookmarkValid(mark)) data->GotoBookmark(mark);
      data->EnableControls();
      throw;
    }
    if (data->BookmarkValid(mark)) data->GotoBookmark(mark);
    data->EnableControls();
  }
};

// ---- inserted records ------------------------------------------------------------

class TFillUpdateGroupIndexField : public TBaseObject, public virtual IController {
 public:
  // Marks the current record as inserted. There is no Edit or Post here, so the record's state,
  // and saving it, are the caller's concern.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TFillUpdateGroupIndexField", params, {kLayerParamTruncRules});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    TStaticSet& data = dataTruncRules(*layer, "TFillUpdateGroupIndexField.Perform");
    // The mark is a system field, read-only to the user: written past it.
    TField* mark = data.FieldByName(kTruncInsertedMarkField);
    // The former flag is remembered rather than assumed, and it is put back on both ways out, so a
    // failed write does not leave the mark open to the user.
    const bool readOnly = mark->ReadOnly();
    mark->SetReadOnly(false);
    try {
      // This -1 is the value that insertedBufferTruncRules and RecordInsertedByOperation test for,
      // so the three must change together.
      mark->SetValue(Variant(-1));
    } catch (...) {
      mark->SetReadOnly(readOnly);
      throw;
    }
    mark->SetReadOnly(readOnly);
  }
};

// The operation data columns of the sum fields of "Маппинг.Параметры" for
// an operation, each with the field of the operation data it goes to
// (D -> column); the sum fields the table has no column of are left out.
std::vector<std::pair<std::string, std::string>> paramColumnsTruncRules(
    TStaticSet& data, ITruncTableOperInfo& info, const std::vector<std::pair<std::string, std::string>>& params) {
  std::vector<std::pair<std::string, std::string>> out;
  // The current sum is state kept inside the shared information object. It is saved here and put
  // back after the loop, so that later users of the object find the sum they had set.
  const std::string kept = info.GetCurrentSumm();
  for (const auto& [sum, target] : params) {
    // The column name depends on the current sum, so the sum must be set before the name is asked
    // for. For a pair "S=D" whose column for S is X, the result holds D with X, provided the table
    // has X.
    info.SetCurrentSumm(sum);
    const std::string column = info.GetOperDataColumnName();
    if (data.FindField(column)) out.emplace_back(target, column);
  }
  info.SetCurrentSumm(kept);
  return out;
}

}  // namespace

// Tells whether the current record was inserted in the insertion mode. A closed dataset, an empty
// one and one without the mark field all give false. Unlike insertedBufferTruncRules, it does not
// take a null id as a sign.
bool RecordInsertedByOperation(ILayer& layer) {
  TStaticSet* data = layer.GetData();
  if (!data || !data->Active()) return false;
  // This is tested before IsEmpty and before the mark, because a record still being entered may be
  // the first in the table and may not carry its mark yet.
  if (data->State() == TDataSetState::dsInsert) return true;
  if (data->IsEmpty()) return false;
  TField* mark = data->FindField(kTruncInsertedMarkField);
  if (!mark) return false;
  const Variant v = mark->Value();
  return !v.IsClear() && v.IsNumeric() && v.AsInt64() == -1;
}

// Keeps two failures apart: a missing binding throws with the type and alias in the message, while
// a missing parameter of an existing binding gives an empty string.
std::string GetOperationBindToLayerParam(const std::string& alias, int type, const std::string& paramName) {
  Ptr<ILayer> bindings = bindingsTruncRules();
  if (!locateBindingTruncRules(*bindings, type, alias))
    throw Exception(std::string("Не найдена привязка операции к слою:") + kCrLfTruncRules + "Код операции = " +
                    std::to_string(type) + kCrLfTruncRules + "Алиас слоя = \"" + alias + "\"");
  return bindingParamTruncRules(*bindings, paramName);
}

// Returns the left-hand names of the key mapping: "A=B,C" gives A and C. It throws when the layer
// has no binding of type 2, and gives an empty list when the mapping names no fields.
std::vector<std::string> GetKeyFieldNamesForLayer(const std::string& alias) {
  std::vector<std::string> out;
  for (const auto& [name, data] : pairsTruncRules(GetOperationBindToLayerParam(alias, 2, "Маппинг.Ключи")))
    out.push_back(name);
  return out;
}

// Collects the natural key in two parts: first the fields the layer itself lists, then those
// linked fields that show a natural key field of a handbook the layer refers to. The order of the
// result is the order in which the names are found.
std::vector<std::string> TruncNaturalKeyFields(ILayer& layer) {
  std::vector<std::string> out;
  // Names are compared in upper case but kept in the spelling met first, so "Code" followed by
  // "CODE" gives the single entry "Code".
  std::set<std::string> seen;
  auto add = [&](const std::string& name) {
    const std::string n = Trim(name);
    if (!n.empty() && seen.insert(UpperCase(n)).second) out.push_back(n);
  };
  Ptr<ILayerDescription> d = layer.GetDescription();
  // No description means no known key, and the uniqueness check then has nothing to compare. A
  // description without field descriptions is an error instead and throws below.
  if (!d) return out;
  for (const std::string& n : Split(d->GetNaturalKeyStoreList(), ',', true, true)) add(n);
  // Handbook links: the linked fields that copy the handbook's natural key.
  Ptr<ILayerFieldsDescription> f = fieldsTruncRules(layer);
  struct TLink {
    int id;
    std::string handbook;
  };
  // Links and linked fields go into separate lists in a single walk, because a linked field may
  // stand before the link it refers to. They are matched only after the walk, when both lists are
  // complete.
  std::vector<TLink> links;
  struct TLinked {
    int link;
    int role;
    std::string name, linkedName;
  };
  std::vector<TLinked> linked;
  for (f->First(); !f->GetEOF(); f->Next()) {
    const int aggregate = f->GetAggregateType();
    // The field's id is kept because linked fields refer to their link by it, and the class name
    // is kept because it serves below to find the handbook.
    if ((aggregate == 3 || aggregate == 4) && f->GetFieldType() == 13) links.push_back({f->GetId(), f->GetClsName()});
    if (f->GetLinkedField() != 0)
      linked.push_back({f->GetLinkedField(), f->GetFieldRole(), f->GetFieldName(), f->GetLinkedName()});
  }
  Ptr<TLayersManager> manager = FindLayersManager();
  for (const TLink& link : links) {
    // Without a layers manager or a handbook name the link is passed over, and the key consists of
    // what the other sources give.
    if (!manager || link.handbook.empty()) continue;
    // Only the description of the prototype is used, for its list of key fields; the handbook's
    // data is not opened here.
    Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(link.handbook));
    Ptr<ILayerDescription> hd = prototype ? prototype->GetDescription() : nullptr;
    if (!hd) continue;
    std::set<std::string> keys;
    for (const std::string& k : Split(hd->GetNaturalKeyStoreList(), ',', true, true)) keys.insert(UpperCase(k));
    // Suppose a link has id 7 and its handbook lists "CODE" as a key. A field with linked field 7,
    // role 1 or 2 and linked name "Code" is then added under its own name in this layer, not under
    // the handbook's name.
    for (const TLinked& l : linked)
      if (l.link == link.id && (l.role == 1 || l.role == 2) && keys.count(UpperCase(Trim(l.linkedName))))
        add(l.name);
  }
  return out;
}

namespace {

class TInsertRecordsToOperations : public TBaseObject, public virtual IController {
 public:
  // Moves the inserted records in three stages: collect the records and the columns of each
  // operation, check that every record changes something, then append the rows. A record gives one
  // row to each operation in which it has a non-zero value.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TInsertRecordsToOperations", params,
                        {kLayerParamTruncRules, kTruncRequestsParam, kTruncBindingsParam});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    Ptr<ILayer> requests = layerTruncRules(params, kTruncRequestsParam);
    Ptr<ILayer> bindings = layerTruncRules(params, kTruncBindingsParam);
    TStaticSet& data = dataTruncRules(*layer, "TInsertRecordsToOperations.Perform");
    // A pending edit is settled before the guard is created, because the buffers are read directly
    // and the guard would cancel an edit still open at its end.
    data.CheckBrowseMode();
    const std::string alias = layer->GetAlias();
    // In both mappings the left name belongs to the table's side. For keys the right name is the
    // field written in the operation's data; sums first pass through paramColumnsTruncRules, which
    // finds their columns.
    const auto keys = pairsTruncRules(GetOperationBindToLayerParam(alias, 2, "Маппинг.Ключи"));
    const auto sums = pairsTruncRules(GetOperationBindToLayerParam(alias, 2, "Маппинг.Параметры"));
    TViewGuardTruncRules guard(data);
    std::vector<TRecordBuffer> inserted;
    // The view is narrowed to inserted records, and the mark or the null id then picks out those
    // made in the insertion mode.
    for (TRecordBuffer b : buffersTruncRules(data, rtInserted))
      if (insertedBufferTruncRules(data, b)) inserted.push_back(b);
    if (inserted.empty()) return;
    struct TTarget {
      Ptr<ITruncTableOperInfo> info;
      std::vector<std::pair<std::string, std::string>> columns;  // operation data field -> table column
    };
    // The columns are worked out once per operation, since the check and the appending below both
    // need them for every record.
    std::vector<TTarget> targets;
    for (const Ptr<ITruncTableOperInfo>& info : operationsTruncRules(layer, requests, bindings))
      targets.push_back({info, paramColumnsTruncRules(data, *info, sums)});
    // Every record is checked before anything is appended: a record
    // without a change fails the move as a whole, so a retry appends no
    // row twice.
    std::vector<std::vector<std::size_t>> changedIn(inserted.size());
    bool anyEmpty = false;
    for (std::size_t r = 0; r < inserted.size(); ++r) {
      for (std::size_t t = 0; t < targets.size(); ++t) {
        bool changed = false;
        // One non-zero column is enough for the operation to receive a row, and that row takes all
        // the operation's columns, zeros included.
        for (const auto& [target, column] : targets[t].columns)
          if (nonZeroTruncRules(data.FieldByName(column)->GetBufValue(inserted[r]))) changed = true;
        // Indexes into targets are stored: a record with changes in operations 0 and 2 holds {0,
        // 2} and later gives two rows.
        if (changed) changedIn[r].push_back(t);
      }
      if (changedIn[r].empty()) anyEmpty = true;
    }
    if (anyEmpty) throw Exception("Необходимо ввести во вставляемой записи хотя бы одно изменение суммы");
    for (std::size_t r = 0; r < inserted.size(); ++r) {
      for (std::size_t t : changedIn[r]) addRecord(data, inserted[r], keys, targets[t].columns, *targets[t].info);
      // The status changes only after all rows of the record are posted. From then on the record
      // is outside the rtInserted view, so the next run does not move it again.
      data.SetUpdateStatus(inserted[r], usUnmodified);
    }
  }

 private:
  // AddRecordIntoOperarion: one row of the operation's data from the record.
  static void addRecord(TStaticSet& data, TRecordBuffer record, const std::vector<std::pair<std::string, std::string>>& keys,
                        const std::vector<std::pair<std::string, std::string>>& columns, ITruncTableOperInfo& info) {
    // The target rows sit in a detail of the operation's layer. Each step may give null, and all
    // those cases lead to the one exception that names the operation.
    Ptr<ILayer> operation = info.GetOperation();
    Ptr<ILayer> description = operation ? operation->GetDetail("ОписаниеОперации") : nullptr;
    TStaticSet* rows = description ? description->GetData() : nullptr;
    if (!rows)
      throw Exception("TInsertRecordsToOperations.Perform: у операции " + std::to_string(info.GetOperID()) +
                      " нет данных операции");
    rows->Append();
    try {
      // The values are read from the record's buffer, so the table's cursor need not stand on that
      // record.
      for (const auto& [l, d] : keys) rows->FieldByName(d)->SetValue(data.FieldByName(l)->GetBufValue(record));
      for (const auto& [target, column] : columns)
        rows->FieldByName(target)->SetValue(data.FieldByName(column)->GetBufValue(record));
      rows->Post();
    } catch (...) {
      // The new row is cancelled only if it is still in insert state, and the error is passed on,
      // so the operation's data is not left with an open insert.
      if (rows->State() == TDataSetState::dsInsert) rows->Cancel();
      throw;
    }
  }
};

// The grouping of the grid of "Грид" cleared and given back.
class TGroupingGuardTruncRules {
 public:
  // Null is allowed and makes the guard do nothing, which covers a "Грид" parameter that leads to
  // no grid.
  explicit TGroupingGuardTruncRules(TCoolGrid* grid) : grid_(grid) {
    if (!grid_) return;
    text_ = grid_->GroupingText();
    // The text is saved before the clearing and serves as the flag for the destructor too: a grid
    // without grouping is touched neither here nor there.
    if (!text_.empty()) grid_->ClearGrouping();
  }
  ~TGroupingGuardTruncRules() {
    try {
      if (grid_ && !text_.empty()) grid_->SetGroupingText(text_);
    } catch (...) {
    }
  }
  TGroupingGuardTruncRules(const TGroupingGuardTruncRules&) = delete;
  TGroupingGuardTruncRules& operator=(const TGroupingGuardTruncRules&) = delete;

 private:
  TCoolGrid* grid_;
  std::string text_;
};

// Accepts either an adapter around a grid or an object that is the grid itself, and tries the
// adapter first. A value that is no interface gives null.
TCoolGrid* gridTruncRules(const Variant& value) {
  if (!value.IsInterface()) return nullptr;
  if (TCoolGrid* grid = GridOfAdapter(value.AsInterface().get())) return grid;
  return ObjectOf<TCoolGrid>(value);
}

class TCheckUniqueNaturalKeyValues : public TBaseObject, public virtual IController {
 public:
  // Counts the keys of all records that are not deleted, then looks only at modified and inserted
  // ones. Duplicates among unmodified records alone are therefore not reported, while a new record
  // that repeats an unmodified one is.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCheckUniqueNaturalKeyValues", params, {kLayerParamTruncRules, "Грид"});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    TStaticSet& data = dataTruncRules(*layer, "TCheckUniqueNaturalKeyValues.Perform");
    data.CheckBrowseMode();
    TGroupingGuardTruncRules grouping(gridTruncRules(params->Get_Value("Грид")));
    // Created after the grouping guard and so destroyed before it: kinds, position and controls
    // are back before the grid gets its grouping again.
    TViewGuardTruncRules guard(data);
    const std::vector<std::string> keys = TruncNaturalKeyFields(*layer);
    if (keys.empty()) return;
    std::vector<TField*> fields;
    for (const std::string& k : keys) fields.push_back(data.FieldByName(k));
    // Values compared as texts, never put into a filter text.
    auto keyOf = [&](TRecordBuffer b) {
      std::vector<std::string> v;
      // The parts stay separate elements and are not joined, so the keys ("1", "23") and ("12",
      // "3") remain different.
      for (TField* f : fields) v.push_back(textOfTruncRules(f->GetBufValue(b)));
      return v;
    };
    std::map<std::vector<std::string>, int> counts;
    // This pass must finish before the next one, because a duplicate may stand after the record it
    // clashes with.
    for (TRecordBuffer b : buffersTruncRules(data, rtModified | rtInserted | rtUnmodified)) ++counts[keyOf(b)];
    for (TRecordBuffer b : buffersTruncRules(data, rtModified | rtInserted)) {
      const std::vector<std::string> key = keyOf(b);
      if (counts[key] <= 1) continue;
      std::string message = "Нарушена уникальность натурального ключа в слое \"" + layerName(*layer) + "\":";
      // Names and values share the index, since keyOf reads the fields in the order of keys.
      for (std::size_t i = 0; i < keys.size(); ++i) message += kCrLfTruncRules + keys[i] + " = " + key[i];
      // The first duplicate ends the check, so several clashes are reported one per run. Both
      // guards restore the view and the grouping as the exception leaves.
      throw Exception(message);
    }
  }

 private:
  static std::string layerName(ILayer& layer) {
    Ptr<ILayerDescription> d = layer.GetDescription();
    const std::string name = d ? d->GetLayerName() : std::string();
    return name.empty() ? layer.GetAlias() : name;
  }
};

class TCheckFictiveRecordsEdititing : public TBaseObject, public virtual IController {
 public:
  // When the key of an inserted record was edited after its rows had gone to the operations, finds
  // those rows by the old key and writes the new one into them.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCheckFictiveRecordsEdititing", params,
                        {kLayerParamTruncRules, kTruncRequestsParam, kTruncBindingsParam});
    Ptr<ILayer> layer = layerTruncRules(params, kLayerParamTruncRules);
    Ptr<ILayer> requests = layerTruncRules(params, kTruncRequestsParam);
    Ptr<ILayer> bindings = layerTruncRules(params, kTruncBindingsParam);
    TStaticSet& data = dataTruncRules(*layer, "TCheckFictiveRecordsEdititing.Perform");
    data.CheckBrowseMode();
    const std::vector<std::string> keys = GetKeyFieldNamesForLayer(layer->GetAlias());
    if (keys.empty()) return;
    std::vector<TField*> fields;
    for (const std::string& k : keys) fields.push_back(data.FieldByName(k));
    // The names are joined as "A;B" in the same order in which the before values are collected,
    // because Locate pairs names and values by position.
    std::string keyList;
    for (const std::string& k : keys) keyList += (keyList.empty() ? "" : ";") + k;
    for (const TRelation::TUpdateLogEntry& e : data.UpdateLog()) {
      // Only modifications with a distinct earlier buffer can show a key change, and of these only
      // records carrying the insertion signs are followed up.
      if (e.Kind != ukModified || e.Before == e.After || !insertedBufferTruncRules(data, e.After)) continue;
      std::vector<Variant> before, now;
      bool changed = false;
      for (TField* f : fields) {
        before.push_back(f->GetBufValue(e.Before));
        now.push_back(f->GetBufValue(e.After));
        // The comparison is by text, so a field going from null to an empty string does not count
        // as a changed key.
        if (textOfTruncRules(before.back()) != textOfTruncRules(now.back())) changed = true;
      }
      if (!changed) continue;
      for (const Ptr<ITruncTableOperInfo>& info : operationsTruncRules(layer, requests, bindings)) {
        Ptr<ILayer> operation = info->GetOperation();
        Ptr<ILayer> description = operation ? operation->GetDetail("ОписаниеОперации") : nullptr;
        TStaticSet* rows = description ? description->GetData() : nullptr;
        // Unlike in addRecord, an operation without open data is passed over, as there is no row
        // in it to bring into line.
        if (!rows || !rows->Active()) continue;
        // The search uses the values before the change, because the operation's row still holds
        // them. An operation that never received the record has no such row and is skipped.
        if (!rows->Locate(keyList, before)) continue;
        rows->Edit();
        for (std::size_t i = 0; i < keys.size(); ++i) rows->FieldByName(keys[i])->SetValue(now[i]);
        rows->Post();
      }
    }
  }
};

// ---- other amendments applied before opening --------------------------------------

bool settingTruncRules(const std::string& text, bool absent) {
  const std::string t = UpperCase(Trim(text));
  // An empty setting takes the caller's default. Any text outside the short list of negative words
  // counts as true, so "2" is true while " false " is false after trimming and upper-casing.
  if (t.empty()) return absent;
  if (t == "0" || t == "FALSE" || t == "НЕТ" || t == "F") return false;
  return true;
}

class TApplyModificationsBeforeInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TApplyModificationsBeforeInTruncTable", params,
                        {kTruncRequestsParam, kTruncTableParam, "ПараметрыОткрытияТаблицы"});
    Ptr<ILayer> amendments = layerTruncRules(params, kTruncRequestsParam);
    Ptr<ILayer> table = layerTruncRules(params, kTruncTableParam);
    Ptr<IVariables> openParams = ItfCast<IVariables>(params->Get_Value("ПараметрыОткрытияТаблицы"), "IVariables");
    TStaticSet& current = dataTruncRules(*amendments, "TApplyModificationsBeforeInTruncTable.Perform");
    // Finding the amendment and its project may involve other layers, and the controls of the
    // amendments stay off meanwhile. They are enabled again on both ways out.
    current.DisableControls();
    try {
      run(current, *amendments, table, *openParams);
    } catch (...) {
      current.EnableControls();
      throw;
    }
    current.EnableControls();
  }

 private:
  // The amendment and its project. The amendment's own record gives both;
  // a requests layer (the table's other controllers take the requests as
  // "Поправки") gives them through its caption, the amendment, or, opened
  // on its own by the amendment's identifier, through the register's
  // record of its current request's "Поправка_ИД".
  static std::pair<Variant, Variant> amendmentOf(TStaticSet& current, ILayer& layer) {
    // The routes are tried from the most direct to the costliest: the record itself, then the
    // caption layer, then opening the register. The first that yields both identifiers ends the
    // search.
    if (current.FindField("Проект_ИД")) return {current.FieldByName("ИД")->Value(), current.FieldByName("Проект_ИД")->Value()};
    if (Ptr<ILayer> caption = layer.GetCaption())
      if (TStaticSet* c = caption->GetData(); c && c->Active() && !c->IsEmpty() && c->FindField("Проект_ИД") && c->FindField("ИД"))
        return {c->FieldByName("ИД")->Value(), c->FieldByName("Проект_ИД")->Value()};
    TField* owner = current.FindField("Поправка_ИД");
    if (!owner) throw Exception("TApplyModificationsBeforeInTruncTable.Perform: в слое \"" + layer.GetAlias() +
                                "\" нет поля \"Проект_ИД\" или \"Поправка_ИД\"");
    const Variant amendment = owner->Value();
    // A null in either half of the pair makes run return without adding anything, so having no
    // project is a normal outcome here and not an error.
    if (amendment.IsNull() || current.IsEmpty()) return {amendment, Variant::Null()};
    Ptr<ILayer> register_;
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(kAmendmentsAliasTruncRules, register_) || !register_)
      throw Exception(std::string("TApplyModificationsBeforeInTruncTable.Perform: не удалось получить слой ") +
                      kAmendmentsAliasTruncRules);
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.ИД", amendment);
    register_->Open(context, false);
    TStaticSet* r = register_->GetData();
    // The open is restricted to this identifier, yet the record is still located by it, so
    // additional rows would not lead to a wrong project.
    if (!r || !r->Active() || !r->Locate("ИД", amendment)) return {amendment, Variant::Null()};
    return {amendment, r->FieldByName("Проект_ИД")->Value()};
  }

  // Builds the list of the project's other amendments and hands it over through the opening
  // parameters and an aspect attached to the table. Both must be in place before the table opens,
  // so this runs ahead of that.
  static void run(TStaticSet& current, ILayer& layer, const Ptr<ILayer>& table, IVariables& openParams) {
    const auto [amendment, project] = amendmentOf(current, layer);
    // Requests of no amendment, or an amendment of no project: nothing to add.
    if (amendment.IsNull() || project.IsNull()) return;
    // True is the starting value and also the default passed for an empty setting, so a missing
    // row and an empty value both mean approved amendments only.
    bool onlyApproved = true;
    Ptr<TLayersManager> manager = FindLayersManager();
    if (!manager) throw Exception("TApplyModificationsBeforeInTruncTable.Perform: нет менеджера слоёв");
    Ptr<ILayer> settings;
    manager->CreateLayer(Variant(std::string(kTruncSettingsAlias)), 0, settings);
    if (!settings) throw Exception(std::string("TApplyModificationsBeforeInTruncTable.Perform: не удалось создать слой ") +
                                   kTruncSettingsAlias);
    settings->Open(nullptr, false);
    if (TStaticSet* s = settings->GetData(); s && s->Locate("Ключ", Variant(std::string(kTruncOnlyApprovedKey))))
      onlyApproved = settingTruncRules(s->FieldByName("Значение")->AsString(), true);
    Ptr<ILayer> register_;
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(kAmendmentsAliasTruncRules, register_) || !register_)
      throw Exception(std::string("TApplyModificationsBeforeInTruncTable.Perform: не удалось получить слой ") +
                      kAmendmentsAliasTruncRules);
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.Проект_ИД", project);
    context->SetValue("$Layer.ИД", amendment);
    context->SetValue("$Layer.ИД.Ограничение", Variant(std::string("not")));
    context->SetValue("$Layer.Сотояние", Variant(onlyApproved ? 1 : 2));
    register_->Open(context, false);
    std::string list;
    const std::string own = textOfTruncRules(amendment);
    if (TStaticSet* r = register_->GetData())
      for (r->First(); !r->Eof(); r->Next()) {
        const std::string id = r->FieldByName("ИД")->AsString();
        // The register's own conditions exclude the current amendment; a
        // layer description without them does not bring it in either.
        if (id.empty() || id == own) continue;
        // The identifiers are joined by commas without spaces: with 5, 7 and 9 in the register and
        // 7 as the current amendment the list is "5,9".
        list += (list.empty() ? "" : ",") + id;
      }
    // With no other amendments the opening parameters stay as they came and no aspect is attached.
    if (list.empty()) return;
    openParams.SetValue("Документ.ИД", project);
    openParams.SetValue("Поправки.Список", Variant(list));
    openParams.SetValue("ВыполнитьРазыменовки", Variant(false));
    // The aspect is attached last, after the parameters are set, and only when there is something
    // to apply. The bag names the aspect and the table it goes to.
    Ptr<IParamValues> bag = NewParams({{"ИмяАспекта", Variant(std::string(kAmendmentsAspect))},
                                       {"Объект", Variant(Ptr<IInterface>(table))}});
    CreateController(kAttachAspectController)->Perform(bag.get());
  }
};

// The returned function makes a new controller object on every call, so controllers obtained
// through it share no state.
template <class T>
TTruncTableControllerMaker makerTruncRules() {
  return [] { return Ptr<IController>(Make<T>()); };
}

// The registration runs as a side effect of initializing this constant, and the comma expression
// performs the calls in order and ends in true. It takes place during static initialization, so
// SetTruncTableControllerClass must already be usable then. A new controller class needs its own
// entry here, under the name by which it will be requested.
const bool kRegisteredTruncRules =
    (SetTruncTableControllerClass("TUnlockKeyFields", makerTruncRules<TUnlockKeyFields>()),
     SetTruncTableControllerClass("TAllowInsertDelete", makerTruncRules<TAllowInsertDelete>()),
     SetTruncTableControllerClass("TUnlockAllFieldsByDescription", makerTruncRules<TUnlockAllFieldsByDescription>()),
     SetTruncTableControllerClass("TUnlockModificationFields", makerTruncRules<TUnlockModificationFields>()),
     SetTruncTableControllerClass("TCanModifyKeyFields", makerTruncRules<TCanModifyKeyFields>()),
     SetTruncTableControllerClass("TUnlockInsertion", makerTruncRules<TUnlockInsertion>()),
     SetTruncTableControllerClass("TOnOffInsertionMode", makerTruncRules<TOnOffInsertionMode>()),
     SetTruncTableControllerClass("TInsertRecordsToOperations", makerTruncRules<TInsertRecordsToOperations>()),
     SetTruncTableControllerClass("TFillUpdateGroupIndexField", makerTruncRules<TFillUpdateGroupIndexField>()),
     SetTruncTableControllerClass("TCheckUniqueNaturalKeyValues", makerTruncRules<TCheckUniqueNaturalKeyValues>()),
     SetTruncTableControllerClass("TCheckFictiveRecordsEdititing", makerTruncRules<TCheckFictiveRecordsEdititing>()),
     SetTruncTableControllerClass("TApplyModificationsBeforeInTruncTable",
                                  makerTruncRules<TApplyModificationsBeforeInTruncTable>()),
     true);

}  // namespace
}  // namespace vt
