#pragma once
// Editing the amendments table: requests appended, moved, accepted and
// deleted; operations of a request appended, deleted and moved; indexing
// operations; the dialogs that collect their data. The controllers are
// registered by the unit (TruncTable.h) under their names; this header
// gives the routines they share and the dialogs, for the screens and the
// tests.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/controls/Forms.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
class TField;
class TEdit;
class TButton;
class TLabel;
class TObjectInspector;
struct IVariables;

inline constexpr const char* kTruncAppendModificationName = "РеестрПоправок.ТаблицаПоправок.ДобавитьПоправку";
inline constexpr const char* kTruncAcceptModificationName = "РеестрПоправок.ТаблицаПоправок.УстановитьПринятиеПоправки";
inline constexpr const char* kTruncAcceptLockName = "РеестрПоправок.ТаблицаПоправок.БлокировкаПринятыхПоправок";
inline constexpr const char* kTruncDeleteModificationName = "РеестрПоправок.ТаблицаПоправок.УдалитьПоправку";
inline constexpr const char* kTruncAppendOperationName = "РеестрПоправок.ТаблицаПоправок.ДобавитьОперацию";
inline constexpr const char* kTruncDeleteOperationName = "РеестрПоправок.ТаблицаПоправок.УдалитьОперацию";
inline constexpr const char* kTruncMoveOperationName = "РеестрПоправок.ТаблицаПоправок.ПереместитьОперацию";
inline constexpr const char* kTruncColumnIdsName =
    "РеестрПоправок.ТаблицаПоправок.ПолучитьИДЗаявкиИДОперацииПоИмениТекщегоПоля";
inline constexpr const char* kTruncMoveModificationName = "РеестрПоправок.ТаблицаПоправок.ПереместитьПоправку";
inline constexpr const char* kTruncInitAppendDialogName =
    "РеестрПоправок.ТаблицаПоправок.ИнициализироватьДиалогДобавлениеПоправки";
inline constexpr const char* kTruncAcceptActionName = "РеестрПоправок.ТаблицаПоправок.УстановитьПринятиеЗаявки";
inline constexpr const char* kTruncUserAgreementName =
    "РеестрПоправок.ТаблицаПоправок.ЗапроситьПодтверждениеДействийПользователей";
inline constexpr const char* kTruncAppendIndexingName = "РеестрПоправок.ТаблицаПоправок.ДобавитьОперациюИндексации";
inline constexpr const char* kTruncCalcIndexingName = "РеестрПоправок.ТаблицаПоправок.ВычислитьСуммыОперацииИндексации";

// Edit rules, inserted records and the amendments applied before opening.
inline constexpr const char* kTruncUnlockKeysName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьКлючи";
inline constexpr const char* kTruncAllowInsertDeleteName = "РеестрПоправок.ТаблицаПоправок.ОткрытьВставкуУдаление";
inline constexpr const char* kTruncUnlockAllFieldsName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьВсеПоля";
inline constexpr const char* kTruncUnlockModifFieldsName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьПоляПоправок";
inline constexpr const char* kTruncCanModifyKeysName = "РеестрПоправок.ТаблицаПоправок.МожноРедактироватьКлючи";
inline constexpr const char* kTruncUnlockInsertionName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьВставкуВБазис";
inline constexpr const char* kTruncInsertionModeName = "РеестрПоправок.ТаблицаПоправок.ВключитьВыключитьРежимВставки";
inline constexpr const char* kTruncInsertRecordsName = "РеестрПоправок.ТаблицаПоправок.ВставитьЗаписиВОперации";
inline constexpr const char* kTruncMarkInsertedName = "РеестрПоправок.ТаблицаПоправок.ЗаполнитьПолеПривязкиКОперации";
inline constexpr const char* kTruncCheckNaturalKeysName =
    "РеестрПоправок.ТаблицаПоправок.ПроверитьУникальностьНатуральныхКлючей";
inline constexpr const char* kTruncCarryKeyChangesName =
    "РеестрПоправок.ТаблицаПоправок.КонтрольИзмененияЗаписейВставленныхПоправками";
inline constexpr const char* kTruncApplyBeforeName = "РеестрПоправок.ТаблицаПоправок.ПрименитьПоправкиДо";
// The lock descriptions the edit rules are built from, and the described
// controller that switches the insertion mode on.
inline constexpr const char* kTruncKeysLockName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьРедактируемостьКлючей";
inline constexpr const char* kTruncModifFieldsLockName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьПоляПоправки";
inline constexpr const char* kTruncInsertionLockName = "РеестрПоправок.ТаблицаПоправок.РазблокироватьВставку";
inline constexpr const char* kTruncKeysAndInsertionName =
    "РеестрПоправок.ТаблицаПоправок.РазблокироватьРедактируемостьКлючейИВставку";
// The mark of a record inserted by the table, and the setting of the
// amendments applied before opening.
inline constexpr const char* kTruncInsertedMarkField = "UpdateGroupIndex";
inline constexpr const char* kTruncSettingsAlias = "РеестрПоправок.Настройки";
inline constexpr const char* kTruncOnlyApprovedKey = "ТаблицаРезания.ПрименятьТолькоУтвержденныеПоправки";

// The personal-accounts handbook the request dialog checks codes against.
inline constexpr const char* kFacialAccountsAlias = "Платформа.СправочникЛицевыхСчетов";
// The mask of the account code as the request dialog takes it.
inline constexpr const char* kRequestFacialAccMask = "###.##.###.#";
inline constexpr const char* kRequestFacialAccInitial = "000.00.000.0";

// ---- operations of a request ------------------------------------------------------

// The operation and the request of a column of the prepared table (-1 when
// the column is outside them); Locked when the title column of the
// request's block is read-only (its operations may no longer change).
struct TTruncColumnIds {
  std::int64_t Operation = -1;
  std::int64_t Request = -1;
  bool Locked = false;
};
TTruncColumnIds TruncColumnIds(ILayer& table, const std::string& columnName);
// The next number of an operation in the request's detail: its highest
// number plus 1 (1 when it is empty). Moves the cursor.
int NextOperationNumber(TStaticSet& operations);
// Locates the binding of the operation type to the alias and answers the
// alias the operation records: "Данные.Источник" of the binding's
// parameters, else the alias. False when there is no binding.
bool LocateOperationBinding(ILayer& bindings, int type, const std::string& alias, std::string& sourceAlias,
                            unsigned locateOptions);

// Numbers the records 1, 2, ... in the order of the number field, keeping
// the number K free (2 <= K <= n: the records from the K-th on get K+1 ...
// n+1; any other K numbers them without a gap). Inserted, changed and
// untouched records are numbered, deleted ones are not; a record whose
// number is right is left unedited. The view is restored afterwards.
void RenumberRecords(TStaticSet& data, const std::string& numberField, int freeNumber);
// Moves the record of the identifier (by "ИД") by offset places in the
// order of the number field, exchanging numbers with its neighbours; the
// data stays ordered by the number (descending after a move to the left).
void MoveRecordByNumber(ILayer& layer, std::int64_t recordId, const std::string& numberField, int offset);

// The layer that holds the data of operations of the type on the source
// alias: "СлойОписания" of the type's binding in the operation types layer
// "Платформа.Поправки.Операции.Типы" (obtained and opened into types on
// first use). Raises an internal error naming the place when the type or
// its binding to the alias is missing.
std::string OperationDescriptionLayer(Ptr<ILayer>& types, int type, const std::string& sourceAlias, const char* place);

// ---- requests ---------------------------------------------------------------------

// Exchanges the priority of the request X with that of the request before
// it, counting only the requests that have operations on the alias.
void SetPriotity(ILayer& requests, TStaticSet& data, std::int64_t requestId, const std::string& alias);
// Raises "Лицевой счет с кодом N отсутствует в справочнике" unless the
// accounts layer holds the code.
void ValidateFAC(ILayer& accounts, std::int64_t code);
// The account code of a masked text: the digits without the dots, a blank
// counting as 0; raises for any other character.
std::int64_t FacialAccCodeOfText(const std::string& text);
// The masked text of an account code (its digits from the right: 2010000
// gives "002.01.000.0"); a value that is no code gives its display text.
std::string FacialAccTextOfCode(TField& code);
// The request of a column for the acceptance: the number in the name of
// the block's title column, -1 outside the request blocks.
std::int64_t GetActionModifIDByColumnName(ILayer& table, const std::string& columnName);

// The request dialog: base, first operation name and account code. The
// "..." button chooses the account from the handbook over the accounts
// layer it is given.
class TAppendModificationForm : public TForm {
 public:
  explicit TAppendModificationForm(Ptr<ILayer> accounts);
  ~TAppendModificationForm() override;
  // Shows the handbook over the accounts; an account chosen with OK puts
  // the display text of its "Код" into the account edit. The focus goes
  // back where it was, also on failure.
  void ChooseFACClick();
  TEdit* ZaEdit = nullptr;
  TEdit* OpEdit = nullptr;
  TEdit* facEdit = nullptr;
  TButton* ChooseButton = nullptr;

 private:
  Ptr<ILayer> accounts_;
};

// ---- edit rules and inserted records ------------------------------------------------

// True when the layer's current record is marked as inserted by the table
// ("UpdateGroupIndex" -1) or its dataset is inserting a record.
bool RecordInsertedByOperation(ILayer& layer);
// The value of the parameter of the first binding of the operation type to
// the alias (the last parameter of that name wins; "" when the binding has
// none). Bindings are matched by value, never through a filter text.
// Raises "Не найдена привязка операции к слою:" with the type and the
// alias when there is no binding.
std::string GetOperationBindToLayerParam(const std::string& alias, int type, const std::string& paramName);
// The layer's key field names: the names of "Маппинг.Ключи" of its money
// change binding.
std::vector<std::string> GetKeyFieldNamesForLayer(const std::string& alias);
// The natural-key fields of the layer: its description's natural-key
// store list, then the fields a handbook link brings in (those of its
// linked fields of role 1 or 2 that copy a natural-key field of the
// handbook); no name twice, no empty name.
std::vector<std::string> TruncNaturalKeyFields(ILayer& layer);

// ---- indexing -------------------------------------------------------------------

// Key values for a table lookup: one slot per key field.
class TSetctorsQueryParam {
 public:
  explicit TSetctorsQueryParam(int count) : values_(static_cast<std::size_t>(count < 0 ? 0 : count)) {}
  void AddKeyValue(int index, const Variant& value);
  const std::vector<Variant>& Values() const { return values_; }

 private:
  std::vector<Variant> values_;
};

// The base sums of an indexing operation as grouping items: "F=Sum(F);"
// for the first operation of the table, else "F=Sum(_op_sumF_C);" over the
// running sum of the operation C met just before it (a sum field without
// that column gives no item); the last character is cut off.
std::string GetSumsMapping(ILayer& table, ILayer& requests, ILayer& bindings, std::int64_t operationId,
                           std::int64_t requestId, const std::string& sumsMapping);
// Sets up the percentages inspector: the read-only header "Индексы" and
// one row "0" per listed field that the table's fields description knows,
// captioned by the field's label with the table's constants replaced.
void CustomizePOI(TObjectInspector& inspector, ILayer& table, const std::string& fieldList);

}  // namespace vt
