/*
 * Checks that the references in a layer's records still lead to handbook records, and reports or
 * repairs those that do not. Perform starts one TCheckRun, which collects the reference fields,
 * walks the records and looks up each reference by its key fields. A failed lookup is handled for
 * each key field according to the chosen action, and every finding is added to one log. The flag
 * deleted_ ties the steps together: once a record is deleted, neither its remaining key fields nor
 * its other references are handled. Perform commits the layer after the walk, whatever the action.
 */
#include "lib/controllers/RefIntegrityController.h"

#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerJoins.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kRefCheckClass = "TCheckConstrainController";
constexpr int kReferenceFieldType = 13;
constexpr int kRoleNotStored = 5;
constexpr char kCR = '\r';

std::string RefText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
std::string RefQ(const std::string& s) { return "\"" + s + "\""; }

// Serves a single run, since the log only grows. It keeps plain references to the layer, its data
// and the options, so the caller must hold all of them until Run returns.
class TCheckRun {
 public:
  // Dereferences the layer's data at once; Perform tests it for null beforehand.
  TCheckRun(ILayer& layer, IParamValues* options) : layer_(layer), options_(options), data_(*layer.GetData()) {
    action_ = IntOption("Действие");
  }

  std::string Run() {
    Ptr<ILayerDescription> description = layer_.GetDescription();
    Ptr<ILayerFieldsDescription> all = description ? description->GetFieldsDescription() : nullptr;
    if (!all) return {};
    std::vector<std::string> references;
    Ptr<ILayerFieldsDescription> refs = all->CloneFilter("(FieldType=" + std::to_string(kReferenceFieldType) +
                                                         ") and (FieldRole=" + std::to_string(kRoleNotStored) + ")");
    if (refs)
      for (refs->First(); !refs->GetEOF(); refs->Next()) references.push_back(refs->GetFieldName());
    // An action outside 0..3 ends the run with an empty log, before any record is visited.
    if (references.empty() || action_ < 0 || action_ > 3) return {};
    if (action_ >= 1) stateFilter_ = IntOption("Состояние") != 0;
    // Deleted records stay in view while the walk goes on (inserted records
    // are not visited); the kinds are put back when it ends.
    const int kinds = data_.UpdateRecordTypes();
    // Puts the record kinds back on every way out, exceptions included. Errors are swallowed
    // because an exception that leaves a destructor during unwinding would end the program.
    struct TRestore {
      TStaticSet& data;
      int kinds;
      ~TRestore() {
        try {
          if (data.UpdateRecordTypes() != kinds) data.SetUpdateRecordTypes(kinds);
        } catch (...) {
        }
      }
    } restore{data_, kinds};
    data_.First();
    // Modified records are in the mask as well, so a record that a repair changes from unmodified
    // to modified stays in view under the cursor.
    data_.SetUpdateRecordTypes(rtModified | rtDeleted | rtUnmodified);
    for (data_.First(); !data_.Eof(); data_.Next()) {
      // Skips records that were deleted before the run; they are in view only because of the
      // widened mask.
      if (data_.UpdateStatus() == usDeleted) continue;
      deleted_ = false;
      for (const std::string& field : references) {
        FindAndLocateRefRecord(field);
        if (deleted_) break;  // a deleted record is not touched again
      }
    }
    return log_;
  }

 private:
  // Missing, null and blank text options all read as 0. For "Действие" that means report only, for
  // "Состояние" no restriction by state.
  int IntOption(const char* name) const {
    if (!options_ || !options_->CheckValue(name)) return 0;
    const Variant v = options_->Get_Value(name);
    return v.IsClear() || (v.IsString() && Trim(v.StringRef()).empty()) ? 0 : v.AsInt();
  }
  // Only the presence of the option counts here, not its value. StateUnderControl passes the
  // record's state as the name: a record with state "7" is under control when the options hold an
  // entry "7", and one with an empty state is not.
  bool HasOption(const std::string& name) const { return options_ && !name.empty() && options_->CheckValue(name); }
  // The record's state is under control: the options name it.
  bool StateUnderControl() { return HasOption(data_.FieldByName("DocStateRef")->AsString()); }
  void Add(const std::string& message) { log_ += message + kCR; }
  std::string Id() { return data_.FieldByName("ID")->AsString(); }

  // Handles one reference field of the current record. A handbook that cannot be obtained is
  // logged and nothing is repaired; as this runs for each record, the message repeats for each.
  void FindAndLocateRefRecord(const std::string& fieldName) {
    Ptr<ILayerCustomizer> customizer = layer_.GetCustomizer();
    Ptr<ILayerHandbookObject> link =
        customizer ? Query<ILayerHandbookObject>(customizer->GetLinkedFieldInfo(fieldName)) : nullptr;
    if (!link) {
      Add("\"Не удалось получить справочник " + RefQ(fieldName) + " для слоя " + RefQ(layer_.GetAlias()) + "\"");
      return;
    }
    Ptr<ILayer> source = link->GetSourceLayer();
    TStaticSet* handbook = source ? source->GetData() : nullptr;
    if (!source || !handbook) {
      Add("\"Не удалось получить справочник " + RefQ(fieldName) + " для слоя " + RefQ(layer_.GetAlias()) + "\"");
      return;
    }
    // The key pairs: the reference field itself stores nothing (role 5),
    // the fields linked to it hold the key.
    std::vector<THandbookFieldPair> pairs;
    for (const THandbookFieldPair& p : link->GetFieldsInfo())
      if (p.Key && !SameText(p.DataField, fieldName)) pairs.push_back(p);
    if (Located(*handbook, pairs)) return;
    // Collected before any repair, so that the messages for a key of several fields show the
    // original key throughout, as in "[ID = 5][Kind = 2]", even after its first field has been
    // cleared.
    std::string values;
    for (const THandbookFieldPair& p : pairs)
      if (p.Key) values += "[" + p.HandbookField + " = " + FieldText(p.DataField) + "]";
    const std::string alias = source->GetAlias();
    for (const THandbookFieldPair& p : pairs) {
      if (!p.Key) continue;
      // An earlier key field may have had the record deleted; its fields must not be read or
      // changed after that.
      if (deleted_) return;
      TField* field = data_.FindField(p.DataField);
      if (!field) continue;
      const std::string text = field->AsString();
      const bool required = field->Required();
      const std::string id = Id();
      const std::string missing = "[ID:" + id + "]В справочнике " + RefQ(alias) + " отсутствует значение " + RefQ(values);
      switch (action_) {
        case 0:
          // An empty optional field refers to nothing and is no violation; an empty required one
          // is reported.
          if (text.empty() && !required) break;
          Add("[ID:" + id + "]Нарушение ссылочной целостности: не найдена запись в слое " + RefQ(alias) + ": " + values);
          break;
        case 1:
          // With the state filter each outcome leaves a message, including an empty field that
          // stays as it is. Without it an empty optional field passes silently.
          if (stateFilter_) {
            if (!StateUnderControl())
              Add(missing + ". Запись пропущена т.к. имеет состояние не вошедшее в контроль.");
            else if (!required && !text.empty())
              DoNullLinks(*field, missing);
            else
              Add("[ID:" + id + "]Поле " + RefQ(p.DataField) + " является обязательным или имеет Null значение, изменения не произведены.");
          } else if (required) {
            Add("[ID:" + id + "]Поле " + RefQ(p.DataField) + " является обязательным, обнуление ссылки невозможно.");
          } else if (!text.empty()) {
            DoNullLinks(*field, missing);
          }
          break;
        case 2: {
          if (!StateUnderControl()) {
            Add(missing + "." + kCR + " Запись пропущена т.к. имеет состояние не вошедшее в контроль.");
            break;
          }
          // The default is looked up under the name of the reference field, not of the key field,
          // so all key fields of one reference share it.
          const bool hasDefault = HasOption(fieldName);
          const std::string byDefault = hasDefault ? RefText(options_->Get_Value(fieldName)) : std::string();
          if (byDefault.empty() && required) {
            Add("[ID:" + id + "]Поле " + RefQ(p.DataField) + " является обязательным. Нельзя присвоить Null значение.");
            break;
          }
          // Locate also moves the handbook to the default record, from which DoSetDefaultValue
          // then reads. For a key of several fields this is repeated, and each field takes its own
          // part of the same record.
          const bool found = hasDefault && handbook->Locate("NaturalKey", Variant(byDefault));
          if (found) {
            DoSetDefaultValue(*field, *handbook, p.HandbookField, missing);
          } else if (!stateFilter_ || !hasDefault) {
            Add(missing + ".");
            Add("Значение поля " + RefQ(p.DataField) + " не изменено т.к. отсутствует значение по умолчанию");
          }
          break;
        }
        case 3:
          // An empty optional reference is no reason to delete the record, whereas an empty
          // required one is.
          if (text.empty() && !required) break;
          if (stateFilter_ && !StateUnderControl())
            Add(missing + ". Запись пропущена т.к. имеет состояние не вошедшее в контроль");
          else
            DoDelete(missing);
          break;
      }
    }
  }

  // Whether the handbook holds the record the key pairs name; empty keys
  // name none.
  bool Located(TStaticSet& handbook, const std::vector<THandbookFieldPair>& pairs) {
    // Field names and values are built in step, since Locate matches them by position: two pairs
    // give "ID;Kind" with two values. A data field that is not found counts as null.
    std::string names;
    std::vector<Variant> values;
    bool allEmpty = true;
    for (const THandbookFieldPair& p : pairs) {
      TField* f = data_.FindField(p.DataField);
      const Variant v = f ? f->Value() : Variant::Null();
      if (!v.IsClear()) allEmpty = false;
      names += (names.empty() ? "" : ";") + p.HandbookField;
      values.push_back(v);
    }
    // A key that is empty in all its parts is not looked up, and each action then decides what an
    // empty field means. A partly filled key still goes to the lookup.
    if (allEmpty || !handbook.Active()) return false;
    for (const THandbookFieldPair& p : pairs)
      if (!handbook.FindField(p.HandbookField)) return false;
    // Text keys that differ only in letter case count as the same.
    return handbook.Locate(names, values, loCaseInsensitive);
  }

  std::string FieldText(const std::string& name) {
    TField* f = data_.FindField(name);
    return f ? f->AsString() : std::string();
  }

  void DoNullLinks(TField& field, const std::string& missing) {
    Add(missing + ". Значение поля " + RefQ(field.FieldName()) + " очищено.");
    data_.Edit();
    SetStoredValue(field, Variant::Null());
    data_.Post();
  }
  void DoSetDefaultValue(TField& field, TStaticSet& handbook, const std::string& handbookField,
                         const std::string& missing) {
    // Reads the handbook's current record, so the caller must have located the default just
    // before.
    const Variant value = handbook.FieldByName(handbookField)->Value();
    Add(missing + ".");
    Add("Значение поля " + RefQ(field.FieldName()) + " изменено на " + RefQ(RefText(value)));
    data_.Edit();
    SetStoredValue(field, value);
    data_.Post();
  }
  void DoDelete(const std::string& missing) {
    Add(missing + ". Запись удалена.");
    data_.Delete();
    // Tells both the loop over the key fields and the loop over the references to leave this
    // record.
    deleted_ = true;
  }

  ILayer& layer_;
  IParamValues* options_;
  TStaticSet& data_;
  int action_ = 0;
  bool stateFilter_ = false;
  // Valid for the current record only: Run clears it before the references of each record.
  bool deleted_ = false;
  std::string log_;
};

}  // namespace

void TCheckConstrainController::Perform(IParamValues* params) {
  CheckRequiredParams(kRefCheckClass, params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  // Without a layer or its data nothing is checked, and the commit is not reached either.
  if (!layer || !layer->GetData()) return;
  // Without run options the check only reports.
  Ptr<IParamValues> options =
      params->CheckValue("ПараметрыВыполнения") ? params->AsItf<IParamValues>("ПараметрыВыполнения") : nullptr;
  const std::string log = TCheckRun(*layer, options.get()).Run();
  // By now Run has put the record kinds back, so the commit meets the view the caller had set.
  layer->Commit(false);
  if (!log.empty()) params->Set_Value("Лог", Variant(log));
}

}  // namespace vt
