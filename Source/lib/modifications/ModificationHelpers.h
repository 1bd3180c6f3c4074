#pragma once
// Amendment rows: the changes an operation of the amendment register makes to
// a layer are kept as extra rows of the layer's own table. A base row has
// neither "UpdateGroupIndex" nor "UpdateStatus"; an amendment row carries
// the operation's identifier in "UpdateGroupIndex" and what it does in
// "UpdateStatus" (1 a modified copy of the row with the same key, 2 an
// inserted row, 3 a deletion marker). Only layers over the shared
// layer-data table hold them.
//
// This unit (uModificationHelpers) registers the writer that turns a
// layer's pending edits into amendment rows of an operation, the three
// controllers that lay one operation's rows onto an open layer by its keys,
// and wires every layer-data prototype with the default amendment
// condition (base rows only unless the context asks for more) and the two
// parameter-passing handlers.

#include <cstdint>
#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct IVariables;
class TStaticSet;

inline constexpr const char* kModificationHelpersUnit = "uModificationHelpers";

// A dataset that must be the in-memory dataset is not.
VT_DECLARE_EXCEPTION(EStaticSetExpected, EBaseException)

// Registered names of this unit (in the order it registers them).
inline constexpr const char* kApplyInsertedName = "Платформа.Поправки.ПрименитьВставку";
inline constexpr const char* kApplyModifiedName = "Платформа.Поправки.ПрименитьИзменение";
inline constexpr const char* kApplyDeletedName = "Платформа.Поправки.ПрименитьУдаление";
inline constexpr const char* kSaveModificationName = "Платформа.Поправки.СохранитьИзмененияСлояВПоправку";

// Entries of their bags.
inline constexpr const char* kModLayerParam = "Слой";
inline constexpr const char* kModOperationParam = "Операция.ИД";
inline constexpr const char* kModRestrictionsParam = "ПараметрыОграниченийОпераций";

// Context variables.
inline constexpr const char* kModWithMainDataVar = "$Modification.ВыбратьПоправкиСОсновнымиДанными";
inline constexpr const char* kModHideDeletedVar = "$Modification.НеПоказыватьУдаленные";
inline constexpr const char* kModGroupIndexVar = "$Layer.UpdateGroupIndex";
inline constexpr const char* kModStatusVar = "$Layer.UpdateStatus";
inline constexpr const char* kModSourceDataVar = "$Modifications.SourceData";
inline constexpr const char* kModCollapseVar = "Поправки.СвернутьПоправки";

// Events.
inline constexpr const char* kModAssignParamsEvent = "ПрисвоениеПараметровПриПолученииДанныхПоправок";

// The change group of an amendment editor's layer: the operation whose rows
// the layer shows laid on its base rows (the editor puts it into the
// screen's layer context), and the data-forming step that lays them on. The
// step runs before every other step, so that dereferences and formulas see
// the amended rows.
inline constexpr const char* kModChangeGroupVar = "ИДГруппыИзменений";
inline constexpr const char* kApplyChangeGroupName = "Платформа.Поправки.НаложитьГруппуИзменений";
inline constexpr int kApplyChangeGroupStepOrder = 120;

// The system fields of amendment rows.
inline constexpr const char* kUpdateStatusField = "UpdateStatus";
inline constexpr const char* kUpdateGroupIndexField = "UpdateGroupIndex";
inline constexpr const char* kOwnerUserField = "OwnerUser";

// The operation identifier of a bag entry: an integer, or a text that holds
// one. Anything else is refused (place: "идентификатор операции ... не
// является целым числом") before anything is read with it.
std::int64_t ModificationOperationOf(IParamValues* params, const std::string& place);

// ---- per-layer handlers ----------------------------------------------------

// The default amendment condition. Kind 1 (the database query): base rows
// only ("UpdateGroupIndex is null") on a layer-data layer, unless the
// context sets "$Layer.UpdateGroupIndex" (the caller chooses operations) or
// "$Modification.ВыбратьПоправкиСОсновнымиДанными" (both kinds of rows).
// Kind 0 (loaded rows): deletion markers hidden (base rows, without a
// status, stay) when
// "$Modification.НеПоказыватьУдаленные" is a non-zero integer.
class TModificationCommonLayerCondition : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// On "ПрисвоениеПараметровПриПолученииДанныхПоправок": the layer that reads
// amendment rows ("Слой") gets the version switches and the key-field
// filters ("$Layer.<key>" and "$Layer.<key>.Ограничение") of the layer they
// will be laid on ("ПараметрыИсточника" into "ПараметрыПриемника").
class TModificationAssignParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// On "ПередачаПараметров": a natural-key check (kind 6) of a layer whose
// context reads amendment rows with the base rows reads them too.
class TModificationAssignParamsCommonController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// On "ФормированиеОписанияКонвейераДляВычисленияНаСлое": when the layer's
// context sets "ИДГруппыИзменений", adds the step
// "Платформа.Поправки.НаложитьГруппуИзменений" (order 120) with "Слой" = the
// pipeline's layer and "Операция.ИД" = the group. A group that is no integer
// is refused before anything is read with it.
class TModificationGroupPipeDescription : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Поправки.НаложитьГруппуИзменений": lays the modified copies,
// inserted rows and deletion markers of the operation "Операция.ИД" on the
// open layer "Слой", one kind after another, and takes the result as what
// the layer read: the laid-on rows are no pending changes, so a save of the
// layer writes only what is edited afterwards.
class TApplyChangeGroupController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Connects the handlers above (new instances) to a layer over the
// layer-data table; other layers get nothing.
void ConnectModificationSystemToLayer(ILayer& layer);

// ---- the writer ------------------------------------------------------------

// "Платформа.Поправки.СохранитьИзмененияСлояВПоправку": rewrites the pending
// edits of "Слой" as amendment rows of the operation "Операция.ИД", so that
// the layer's ordinary commit inserts them and leaves base rows as they are:
//   a modified base row (or row of another operation) becomes a new row
//     (new ID, UpdateStatus 1, the operation) holding the edited values;
//   an inserted row gets UpdateStatus 2 and the operation, keeping its ID;
//   a deleted base row becomes a deletion marker (new ID, UpdateStatus 3);
//     a deleted row of the operation itself is deleted for real; a deleted
//     marker of another operation writes nothing;
//   every visited row without "OwnerUser" gets the current user's
//     identifier (when the project has rights information).
// Should anything fail on the way, every record rewritten so far gets back
// what it had (status, values), so that a later commit cannot write part of
// the edits as amendment rows and the rest over base rows. The dataset's
// record-type filter, position and controls are restored in any case.
class TSaveModificationController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---- applying amendments by keys --------------------------------------------

class TModificationBaseController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 protected:
  virtual void InnerPerform(IParamValues* params, ILayer& target, ILayer& modification) = 0;
  virtual int GetModificationType() = 0;
  virtual const char* ClassName() const = 0;
  // Builds and opens the layer of the operation's rows of this kind, with
  // the target's key filters and version and the extra restrictions.
  Ptr<ILayer> GetModification(ILayer& target, std::int64_t operation, IVariables* restrictions);
};

class TApplyModificationBaseController : public TModificationBaseController {
 public:
  // The grouping options of one kind (before the status, group and ID
  // items), from the target's key list and self mapping.
  virtual std::string GetModificationMapping(ILayer& target, bool sourceDataPresent) = 0;
  // The whole options text for the kind and operation.
  std::string ModificationOptions(ILayer& target, bool sourceDataPresent, std::int64_t operation);

 protected:
  void InnerPerform(IParamValues* params, ILayer& target, ILayer& modification) override;
};

class TApplyModifiedByKeysController : public TApplyModificationBaseController {
 public:
  std::string GetModificationMapping(ILayer& target, bool sourceDataPresent) override;

 protected:
  int GetModificationType() override { return 1; }
  const char* ClassName() const override { return "TApplyModifiedByKeysController"; }
};

class TApplyInsertedByKeysController : public TApplyModificationBaseController {
 public:
  std::string GetModificationMapping(ILayer& target, bool sourceDataPresent) override;

 protected:
  int GetModificationType() override { return 2; }
  const char* ClassName() const override { return "TApplyInsertedByKeysController"; }
};

class TApplyDeletedByKeysController : public TApplyModificationBaseController {
 public:
  std::string GetModificationMapping(ILayer& target, bool sourceDataPresent) override;

 protected:
  int GetModificationType() override { return 3; }
  const char* ClassName() const override { return "TApplyDeletedByKeysController"; }
};

// ---- edit rules and row markers ---------------------------------------------

inline constexpr const char* kCanModifyKeyFieldsName = "Платформа.Поправки.ЗапретРедактированияКлючевыхПолей";
inline constexpr const char* kCheckUniqueKeysName = "Платформа.Поправки.ПроверитьУникальностьКлючей";
inline constexpr const char* kModificationImageIndexName = "Платформа.Поправки.ПолучениеИндексаКартинкиПоправки";
inline constexpr const char* kDuplicateKeysMessage = "Запись с такими ключевыми полми уже существует.";

// "Платформа.Поправки.ЗапретРедактированияКлючевыхПолей" ("Слой",
// "ИмяПоля" -> "Результат"): on base rows and modified copies only summed
// fields (role 2) may be edited; on a row inserted by an operation every
// field but "LayerVersion"; on a deletion marker nothing. A field the
// layer's description lacks may not be edited.
class TModificationCanModifyField : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Поправки.ПроверитьУникальностьКлючей" ("Слой"): a row inserted
// by an operation (or a deletion marker being taken back) may not carry the
// keys of an existing base row; raises kDuplicateKeysMessage when it does.
// The keys reach the query as bound values.
class TModificationCheckUniqueKeys : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Поправки.ПолучениеИндексаКартинкиПоправки" ("Слой" -> "Индекс",
// "Хинт"): the picture of the current row by its amendment kind (1 -> 5
// "Запись была изменена", 2 -> 6 "Запись была добавлена", 3 -> 7 "Запись
// была удалена"); base rows and datasets without "UpdateStatus" get nothing.
class TGetImageIndexForModification : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---- the amendment editor and result screens ---------------------------------

inline constexpr const char* kShowModificationEditorName = "РеестрПоправок.Документы.РедактироватьПоправкиВМодальномОкне";
inline constexpr const char* kShowModificationResultName = "РеестрПоправок.Документы.ПоказатьДанныеВМодальномОкне";
inline constexpr const char* kCreateResultAsDetailName = "РеестрПоправок.Документы.СоздатьИнтерфейсКакДетализацию";
// The caption of the modal screens.
inline constexpr const char* kModificationScreenCaption = "Исправления к данным";

// The editor of one change group's amendments: a user interface by name
// ("Интерфейс"), given "АлиасСлоя" and "ПараметрыСлоя" (a context with
// the version "НомерВерсии", none for -1, and "ИДГруппыИзменений"), shown
// modally and finalized.
class TModificationShowEditor : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Not registered: makes the user interface "ИмяИнтерфейса" over the data of
// the version build "Сборка"; the interface gets every entry of the bag plus
// "ПараметрыСлоя" (a context holding "$Version.Сборка") and is left under
// "Интерфейс".
class TModificationCreateItfForResult : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The result interface shown modally and finalized in any case; it stays
// under "Интерфейс".
class TModificationShowResult : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The result interface as the content of a detail tab: built only for the
// tab asked for ("ИДДетализации" = "ТребуемыйИД") while it is open and the
// alias is given; otherwise "Интерфейс" is Null.
class TModificationCreateItfAsDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registers the controllers of the unit and the per-layer wiring.
void InitModule_uModificationHelpers();

}  // namespace vt
