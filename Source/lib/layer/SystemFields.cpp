/*
 * Decides which bookkeeping columns a layer's dataset carries and keeps users from writing them.
 * The table-name tests give the flags that, with the multi-budget flag, select rows of one ordered
 * list of field specs. That list serves twice: AddSystemFieldsTo appends the missing ones to a
 * fields description, and CheckSettableField compares a field about to be written with the fullest
 * form of the list. A name added for layer-data tables is therefore also closed to users, unless
 * it is exempted in that check.
 */
#include "lib/layer/SystemFields.h"

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

bool IsTableOfLayerDataClass(std::string_view tableName) {
  static constexpr std::string_view kBase = "LayerData";
  // An empty suffix passes the loop below, so the bare name counts too: "layerdata12" is accepted,
  // "LayerData_1" and "LayerData1a" are not.
  if (tableName.size() < kBase.size() || !SameText(tableName.substr(0, kBase.size()), kBase)) return false;
  for (char c : tableName.substr(kBase.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsLayerDataTable(std::string_view tableName) {
  if (IsTableOfLayerDataClass(tableName)) return true;
  // The prefix is taken off once: "A_LayerData3" passes, "A_A_LayerData" does not.
  return tableName.size() > 2 && StartsWithText(tableName, "A_") && IsTableOfLayerDataClass(tableName.substr(2));
}

bool IsCalcDataTable(std::string_view tableName) { return SameText(tableName, "CalcData"); }

// d stands for layerData and c for calcData. With both false the result is ID, ControlResult,
// ControlMessage, LayerRef, NaturalKey and AttachedFiles, plus BudgetRef for a multi-budget layer.
std::vector<TSystemFieldSpec> SystemFieldsFor(bool d, bool c, bool multiBudget) {
  std::vector<TSystemFieldSpec> out;
  auto add = [&out](const char* name, int type, int role, bool save) { out.push_back({name, type, role, save}); };
  const bool dc = d || c;
  if (dc) {
    for (const char* name :
         {"ID", "TaskRef", "LayerVersion", "FacialAccCls", "OwnerUser", "ExecuterUser", "RVersion", "DocStateRef"})
      add(name, 1, 0, true);
  } else {
    add("ID", 1, 0, true);
  }
  add("ControlResult", 1, -1, true);
  add("ControlMessage", 3, -1, true);
  if (dc) {
    add("UpdateStatus", 1, 0, true);
    add("UpdateGroupIndex", 1, 0, true);
  }
  if (d) {
    add("Author", 3, -1, true);
    add("CreateDate", 11, 0, false);
    add("UpdateDate", 11, 0, false);
    add("CreaterUser", 3, 0, false);
    add("UpdaterUser", 3, 0, false);
    add("CRYPTOSTATUS", 1, 0, true);
    add("SenderID", 1, 0, true);
    add("SenderRecordID", 1, 0, true);
    add("SenderID_forCheck", 1, 0, true);
  }
  // LayerRef and NaturalKey are there in every case, but their role is 0 only for layer data;
  // CalcData and other tables get -1.
  add("LayerRef", 1, d ? 0 : -1, true);
  if (dc) {
    add("AcceptDate", 5, 0, true);
    add("RejectDate", 5, 0, true);
    add("DateOpen", 5, 0, true);
    add("DateClose", 5, 0, true);
  }
  if (d) {
    add("RejectCause", 3, 0, true);
    add("LockStatus", 1, 0, true);
    add("LockInfo", 3, 0, true);
  }
  add("NaturalKey", 3, d ? 0 : -1, true);
  add("AttachedFiles", 1, -1, false);
  if (multiBudget || d) add("BudgetRef", 1, 0, true);
  // The classifier of the layer is always a classifier, whatever the list says.
  for (auto& f : out)
    if (SameText(f.Name, "FacialAccCls")) f.FieldType = 6;
  return out;
}

void AddSystemFieldsTo(ILayerFieldsDescriptionInternal& fields, bool layerData, bool calcData, bool multiBudget) {
  for (const auto& spec : SystemFieldsFor(layerData, calcData, multiBudget)) {
    // A field already described keeps its own type, role and visibility, and a second call finds
    // nothing left to add.
    if (fields.FieldExists(spec.Name)) continue;
    // Append opens a record that the setters fill and Post stores. If one of them throws, Cancel
    // drops the half-filled record before the exception goes on; fields posted earlier in the loop
    // stay.
    fields.Append();
    try {
      fields.SetFieldName(spec.Name);
      fields.SetDBName(spec.Name);
      fields.SetFieldType(spec.FieldType);
      fields.SetFieldRole(spec.FieldRole);
      if (SameText(spec.Name, "FacialAccCls")) {
        fields.SetMask(kFacialAccClsMask);
        fields.SetFieldType(6);
      }
      fields.SetHidden(true);
      fields.SetSaveIntoDB(spec.SaveIntoDB);
      fields.Post();
    } catch (...) {
      fields.Cancel();
      throw;
    }
  }
}

void CheckSettableField(ILayer& layer, const std::string& alias, const std::string& name) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  const std::string n = Trim(name);
  // Find also places the description on the field, so GetFieldName here and GetReadOnly below
  // speak of that field. Nothing may move this cursor in between.
  if (!fields || n.empty() || !fields->Find(n)) return;
  const std::string stored = fields->GetFieldName();
  // The reason a document is rejected is the user's text (a scheme may
  // refuse a rejection without it); every other system field is the
  // system's.
  static const std::vector<TSystemFieldSpec> systemFields = SystemFieldsFor(true, true, true);
  for (const TSystemFieldSpec& spec : systemFields)
    if (SameText(spec.Name, stored) && !SameText(stored, "RejectCause"))
      throw Exception("поле " + stored + " слоя " + alias + " системное: его значение задаёт система, а не пользователь");
  // RejectCause passes the loop above but is still refused here when the field or the whole layer
  // is read-only.
  if (fields->GetReadOnly() || (d && d->GetReadOnly()))
    throw Exception("поле " + stored + " слоя " + alias + " только для чтения");
}

}  // namespace vt
