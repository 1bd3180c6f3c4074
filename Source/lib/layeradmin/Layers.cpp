/*
 * Builds and runs the form that lists the layers of Vozadi and, for the current layer, its fields,
 * control rules, control layers and the rights of users and groups. The constructor gives the data
 * sets their scripts and columns; OpenCaption turns the panel's parameters into script values,
 * reads the master and then opens the details through OpenDetail. The fields and rights pages have
 * readers of their own, which raise flags while loading so that change hooks do not take loaded
 * values for edits. Grid events write through Put, which fires those hooks; on saving,
 * BeforeApplyUpdates checks the natural keys and RunsStatement picks the rights statements a row
 * needs. The shared editors get the fields as temporary rows, and what they changed is written
 * back to the page.
 */
#include "lib/layeradmin/Layers.h"

#include <algorithm>
#include <functional>
#include <set>

#include "lib/com/VozadiTypeLib.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerFieldRules.h"
#include "lib/layeradmin/LayerHandBook.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/expr/ClsMasks.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// Four levels of two digits. The same mask formats the type code in the grid and parses the
// panel's filter, so a change here moves both the display and the range that UpperBound computes.
constexpr const char* kDesignerTypeMask = "99.99.99.99";
// The owner's facial account: classifier type 41.
constexpr const char* kFacialAccMask = "999.99.999.9";
// The editors shared with the layer-description editor, by their names.
constexpr const char* kShowEditorController = "Платформа.Слои.Интерфейс.ПоказатьФормуРедактирования";
constexpr const char* kShowTakeFromController = "Платформа.Слои.Интерфейс.ПоказатьРедакторВзятьИз";
constexpr const char* kFieldDescriptionsAlias = "Платформа.Слои.ОписанияПолей";
// The columns of a field description ("Платформа.Слои.ОписанияПолей") and
// of the designer's fields page that hold the same value.
const std::pair<const char*, const char*> kDescriptionColumns[] = {
    {"ID", "ID"},
    {"СлойИД", "RECORDINDEX"},
    {"ИмяПоля", "FIELDNAME"},
    {"ТипПоля", "FIELDTYPE"},
    {"РольПоля", "FIELDROLE"},
    {"ИмяСубТипа", "CLSNAME"},
    {"ТипРазыменовки", "LINKEDNAME"},
    {"ГлавноеПолеИД", "LINKEDFIELD"},
    {"ТипВключения", "AGGREGATIONTYPE"},
    {"ИмяХранимогоСправочника", "CLSSTOREDNAME"},
    {"Перечисление", "ENUMREF"},
    {"Редактируемость", "READONLY"},
    {"Обязательное", "REQUIRED"},
    {"ОбработчикРазыменовок", "HANDLERNAME"},
    {"Формула", "FORMULA"},
    {"НатуральныйКлюч", "NaturalKey"},
    {"НазваниеКолонки", "DISPLAYLABEL"},
    {"ИмяПоляБД", "DBNAME"},
    {"ЗначениеПоУмолчанию", "DEFAULTVALUE"},
    {"РазмерПоля", "FIELDSIZE"},
    {"Маска", "MASK"},
    {"Позиция", "FieldPosition"},
    {"ШиринаКолонки", "Width"},
    {"АгрегирующаяФункция", "AGGREGATEFUNC"},
};
// The entry of a pick list that empties the field. PickItem knows it by index 0 in the handler,
// classifier and inclusion lists, and by its null ID in the linked fields list, where it stands
// last.
constexpr const char* kClear = "Очистить";
constexpr const char* kGroupsLayerAlias = "Платформа.Права.Группы";
// This and the next number are values of DBRights.RightNo; together with kLayerKind as ObjectKind
// they find the rows of the two rights. The IDs of those rows differ from the numbers and are what
// the rights tables refer to.
constexpr int kExecTask = 6;
constexpr int kModifyData = 7;
constexpr std::int64_t kLayerKind = 14000000;
// Counted in characters: the length of FORMULA1, after which the text goes on in FORMULA2. The
// temporary column of EditFieldFormula is sized to two such parts.
constexpr std::size_t kFormulaPart = 512;
// The action that ExecAction answers itself by fixing the alias filter; other actions go on to the
// base class.
constexpr int kFixedAliasAction = 105;

// The first string is what HANDLERNAME stores and what the pick list offers; the second is what
// the grid shows for it.
const char* const kHandlers[][2] = {{"Organization", "\"Организация\""}, {"FacialAcc", "Лицевой счет"},
                                    {"Cls", "Классификатор"},           {"Product", "Продукция"},
                                    {"LayerData", "Данные слоя"},       {"KD", "Код дохода"},
                                    {"OKDP", "ОКДП"}};

// The position in the list is the code stored in FIELDTYPE, so new names may only go at the end.
// Code elsewhere uses the bare numbers: 6 is "Классификатор", 13 "Запись слоя", 14 "Слой", 19
// "Динамические слой".
const std::vector<std::string> kFieldTypes = {"Не определено", "Целое", "Дробное", "Строка", "Сумма", "Дата",
                                              "Классификатор", "Флаг", "Перечисление", "Ссылка (устаревшее)",
                                              "Целое в строке", "Дата (старая)", "Номер документа", "Запись слоя",
                                              "Слой", "Генератор", "Бинарные данные", "Безразмерная строка",
                                              "Множественное перечисление", "Динамические слой", "Список номеров",
                                              "Прикладной тип", "Строковый классификатор"};
// Again the position is the stored code: 1 is "Ключ", 2 "Параметр", 4 "Разыменовка". PickList and
// linkedNames test these numbers directly.
const std::vector<std::string> kFieldRoles = {"Системное", "Ключ", "Параметр", "Вычислимый параметр", "Разыменовка",
                                              "Заголовок"};
// The stored READONLY of a field is one of four kinds, 0 to 3, and not a flag, which is why its
// column takes a pick list while the READONLY column of the layer is a check box.
const std::vector<std::string> kReadOnlyKinds = {"Открыто", "Только для чтения", "Без ручного ввода",
                                                 "Разыменовка с вводом"};

// The columns of the fields grid that the row's role and type may lock,
// and the fields each one clears.
const struct {
  // The name CanModifyColumn is asked about, compared without regard to case.
  const char* column;
  TFieldAttribute attribute;
  // Names split by semicolons, emptied together when the column becomes locked. The first one is
  // also the name by which lockColumns matches a grid column to its rule.
  const char* fields;
} kLockable[] = {{"ReadOnly", TFieldAttribute::ReadOnly, "READONLY"},
                 {"Required", TFieldAttribute::Required, "REQUIRED"},
                 {"FieldSize", TFieldAttribute::FieldSize, "FIELDSIZE"},
                 {"Mask", TFieldAttribute::Mask, "MASK"},
                 {"EnumName", TFieldAttribute::EnumName, "EnumName;ENUMREF"},
                 {"AggregateFunc", TFieldAttribute::AggregateFunc, "AGGREGATEFUNC"},
                 {"ClsName", TFieldAttribute::ClsName, "CLSNAME"},
                 {"AGGREGATIONTYPE", TFieldAttribute::AggregationType, "AGGREGATIONTYPE"},
                 {"NaturalKey", TFieldAttribute::NaturalKey, "NaturalKey"},
                 {"ClsStoredName", TFieldAttribute::ClsStoredName, "CLSSTOREDNAME"}};

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Gives the fallback for a closed or empty set, a missing field, a null or a value that does not
// convert. The default of -1 lets callers tell "no type chosen" from the valid code 0.
int IntOf(TStaticSet& ds, const std::string& name, int none = -1) {
  TField* f = ds.Active() ? ds.FindField(name) : nullptr;
  if (!f || f->IsNull() || ds.IsEmpty()) return none;
  try {
    return f->AsInteger();
  } catch (...) {
    return none;
  }
}

// An empty string stands alike for a closed or empty set, a missing field, a null and an empty
// value, so it cannot be used to tell these apart.
std::string TextOf(TStaticSet& ds, const std::string& name) {
  TField* f = ds.Active() ? ds.FindField(name) : nullptr;
  return f && !f->IsNull() && !ds.IsEmpty() ? f->AsString() : std::string();
}

// A row being inserted must stay in that state, so Edit is called only when the set is in neither
// of the two editing states.
void Edit(TStaticSet& ds) {
  if (ds.State() != TDataSetState::dsEdit && ds.State() != TDataSetState::dsInsert) ds.Edit();
}

// Writes one value to the current row and leaves the row unposted; posting is up to the caller. An
// unknown field name is passed over in silence, and a null goes through Clear. The write fires the
// OnChange hooks that hookFields set, so one Put may lead to others.
void Put(TStaticSet& ds, const std::string& name, const Variant& value) {
  TField* f = ds.FindField(name);
  if (!f) return;
  Edit(ds);
  if (value.IsClear()) f->Clear();
  else f->SetValue(value);
}

// The loop condition also covers a null grid, which gives a null column.
TColumn* FindColumn(TCoolGrid* g, const std::string& field) {
  for (int i = 0; g && i < g->ColumnCount(); ++i)
    if (SameText(g->Columns(i)->FieldName, field)) return g->Columns(i);
  return nullptr;
}

Variant Int(std::int64_t v) { return Variant(static_cast<long long>(v)); }

// The highest code under a code of the mask: its trailing zero levels
// filled with nines.
std::int64_t UpperBound(std::int64_t code, const std::string& mask) {
  std::vector<int> levels;
  int n = 0;
  for (char c : mask) {
    if (c == '9') ++n;
    else if (n) levels.push_back(n), n = 0;
  }
  if (n) levels.push_back(n);
  std::int64_t unit = 1, upper = code;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    std::int64_t size = 1;
    for (int i = 0; i < *it; ++i) size *= 10;
    if ((code / unit) % size != 0) break;
    upper += (size - 1) * unit;
    unit *= size;
  }
  return upper;
}

}  // namespace

// ---------------------------------------------------------------------------

TaxLayers::TaxLayers(TComServerObject* server) : TaxMaster5Detail(server) {
  Form()->SetName("axLayers");
  Form()->SetCaption("Слои");
  Form()->SetBounds(0, 0, 1062, 592);
  const char* pages[] = {"Поля слоя", "Контрольные соотношения", "Обязательный контроль",
                         "Права пользователей на слой", "Права групп на слой"};
  // A page's index is its detail number less one, as in OpenDetail, so the order of the captions
  // has to follow the order of the detail numbers.
  for (int i = 0; i < 5; ++i) DetailPageControl()->Pages(i)->SetCaption(pages[i]);
  // Texts typed by the user and every record value are bound ("~").
  SetScript(0,
            "[PumpData] {select l.ID, l.NAME, l.LAYERTYPE, l.TableName, l.READONLY, l.USEVERSIONS, l.MACROSNAME, "
            "l.FACIALACCCLS, l.SENDERID, l.SENDERRECORDID, l.CRYPTOSTATUS, l.CREATEDATE, l.CREATERUSER, "
            "l.UPDATEDATE, l.UPDATERUSER, lt.Name LayerTypeName, l.Alias, l.Version, l.Note "
            "from Vozadi l left join LayerTypes lt on (lt.ID = l.LayerType) where (1=1)"
            "[$pAccLow  and (l.FacialAccCls between ~pAccLow and ~pAccHigh)]"
            "[$pTypeLow  and (l.LayerType between ~pTypeLow and ~pTypeHigh)]"
            "[$pName  and (l.Name containing ~pName)][$pAlias  and (l.Alias containing ~pAlias)] order by l.ID}\n"
            "[InsertData] {insert into Vozadi (ID, NAME, LAYERTYPE, TableName, READONLY, USEVERSIONS, MACROSNAME, "
            "FACIALACCCLS, Alias, Version, Note) values (~ID, ~NAME, ~LAYERTYPE, ~TableName, ~READONLY, "
            "~USEVERSIONS, ~MACROSNAME, ~FACIALACCCLS, ~Alias, ~Version, ~Note)}\n"
            "[ModifyData] {update Vozadi set NAME = ~NAME, LAYERTYPE = ~LAYERTYPE, TableName = ~TableName, "
            "READONLY = ~READONLY, USEVERSIONS = ~USEVERSIONS, MACROSNAME = ~MACROSNAME, FACIALACCCLS = "
            "~FACIALACCCLS, Alias = ~Alias, Version = ~Version, Note = ~Note where (ID = ~ID)}\n"
            "[DeleteData] {delete from Vozadi where (ID = ~ID)}");
  // The fields the designer keeps (program index 602; the rows the
  // current editor wrote have none).
  SetScript(dnFields,
            "[PumpData] {select lf.ID, lf.RECORDINDEX, lf.PROGINDEX, lf.FIELDNAME, lf.DISPLAYLABEL, lf.DBNAME, "
            "lf.FIELDTYPE, lf.FIELDROLE, lf.DEFAULTVALUE, lf.READONLY, lf.REQUIRED, lf.HIDDEN, lf.FIELDSIZE, "
            "lf.MASK, lf.CLSNAME, lf.CLSSTOREDNAME, lf.ENUMREF, lf.HANDLERNAME, lf.LINKEDFIELD, lf.LINKEDNAME, "
            "lf.AGGREGATEFUNC, lf.FORMULA1, lf.FORMULA2, lf.SENDERID, lf.SENDERRECORDID, lf.CREATEDATE, "
            "lf.CREATERUSER, lf.UPDATEDATE, lf.UPDATERUSER, llf.FieldName LinkedFieldName, es.Name EnumName, "
            "lf.FieldPosition, lf.Width, lf.ValidateValues, lf.AGGREGATIONTYPE, lf.NaturalKey, "
            "cast(null as varchar(1024)) FORMULA from LayerFields lf left join LayerFields llf on "
            "(lf.LinkedField = llf.ID) left join Enums es on (lf.EnumRef = es.ID) where (lf.RecordIndex = "
            "~MasterID) and (lf.ProgIndex is null or lf.ProgIndex = 602) order by lf.FieldPosition, lf.ID}\n"
            "[InsertData] {insert into LayerFields (ID, RECORDINDEX, PROGINDEX, FIELDNAME, DISPLAYLABEL, DBNAME, "
            "FIELDTYPE, FIELDROLE, DEFAULTVALUE, READONLY, REQUIRED, HIDDEN, FIELDSIZE, MASK, CLSNAME, "
            "CLSSTOREDNAME, ENUMREF, HANDLERNAME, LINKEDFIELD, LINKEDNAME, AGGREGATEFUNC, FORMULA1, FORMULA2, "
            "FieldPosition, Width, ValidateValues, AGGREGATIONTYPE, NaturalKey) values (~ID, ~RECORDINDEX, 602, "
            "~FIELDNAME, ~DISPLAYLABEL, ~DBNAME, ~FIELDTYPE, ~FIELDROLE, ~DEFAULTVALUE, ~READONLY, ~REQUIRED, "
            "~HIDDEN, ~FIELDSIZE, ~MASK, ~CLSNAME, ~CLSSTOREDNAME, ~ENUMREF, ~HANDLERNAME, ~LINKEDFIELD, "
            "~LINKEDNAME, ~AGGREGATEFUNC, ~FORMULA1, ~FORMULA2, ~FieldPosition, ~Width, ~ValidateValues, "
            "~AGGREGATIONTYPE, ~NaturalKey)}\n"
            "[ModifyData] {update LayerFields set FIELDNAME = ~FIELDNAME, DISPLAYLABEL = ~DISPLAYLABEL, DBNAME = "
            "~DBNAME, FIELDTYPE = ~FIELDTYPE, FIELDROLE = ~FIELDROLE, DEFAULTVALUE = ~DEFAULTVALUE, READONLY = "
            "~READONLY, REQUIRED = ~REQUIRED, HIDDEN = ~HIDDEN, FIELDSIZE = ~FIELDSIZE, MASK = ~MASK, CLSNAME = "
            "~CLSNAME, CLSSTOREDNAME = ~CLSSTOREDNAME, ENUMREF = ~ENUMREF, HANDLERNAME = ~HANDLERNAME, "
            "LINKEDFIELD = ~LINKEDFIELD, LINKEDNAME = ~LINKEDNAME, AGGREGATEFUNC = ~AGGREGATEFUNC, FORMULA1 = "
            "~FORMULA1, FORMULA2 = ~FORMULA2, FieldPosition = ~FieldPosition, Width = ~Width, ValidateValues = "
            "~ValidateValues, AGGREGATIONTYPE = ~AGGREGATIONTYPE, NaturalKey = ~NaturalKey where (ID = ~ID)}\n"
            "[DeleteData] {delete from LayerFields where (ID = ~ID)} "
            "{update LayerFields set LinkedField = null where (LinkedField = ~ID)}");
  // RECORDINDEX ties a rule to its layer: InitPKDetail fills it on a new row, and the update
  // leaves it alone, so a rule cannot move to another layer by an edit.
  SetScript(dnRules,
            "[PumpData] {select ID, RECORDINDEX, CONTROLRULE, CREATEDATE, CREATERUSER, UPDATEDATE, UPDATERUSER, "
            "ControlMessage, SoftControl from LayerControlRules where (RecordIndex = ~MasterID) order by ID}\n"
            "[InsertData] {insert into LayerControlRules (ID, RECORDINDEX, CONTROLRULE, ControlMessage, "
            "SoftControl) values (~ID, ~RECORDINDEX, ~CONTROLRULE, ~ControlMessage, ~SoftControl)}\n"
            "[ModifyData] {update LayerControlRules set CONTROLRULE = ~CONTROLRULE, ControlMessage = "
            "~ControlMessage, SoftControl = ~SoftControl where (ID = ~ID)}\n"
            "[DeleteData] {delete from LayerControlRules where (ID = ~ID)}");
  // Shows the rows that name no task. LayerName comes from the join for display only; what is
  // saved is ControlRef, so the handbook has to fill both.
  SetScript(dnControls,
            "[PumpData] {select lnd.ID, lnd.ControlRef, lnd.SoftControl, lnd.CreateDate, lnd.UpdateDate, "
            "lnd.CreaterUser, lnd.UpdaterUser, l.Name LayerName, lnd.LayerRef from LayerNeedControl lnd left join "
            "Vozadi l on (l.ID = lnd.ControlRef) where (lnd.LayerRef = ~MasterID) and (lnd.TaskRef is null) "
            "order by lnd.ID}\n"
            "[InsertData] {insert into LayerNeedControl (ID, ControlRef, SoftControl, LayerRef) values (~ID, "
            "~ControlRef, ~SoftControl, ~LayerRef)}\n"
            "[ModifyData] {update LayerNeedControl set ControlRef = ~ControlRef, SoftControl = ~SoftControl "
            "where (ID = ~ID)}\n"
            "[DeleteData] {delete from LayerNeedControl where (ID = ~ID)}");
  // The rights: read by the form, saved row by row by the statements the
  // row's change needs (0, 1 grant; 2, 3 take back; 4, 5 the exclusion).
  SetScript(dnUsers,
            "[ModifyData] {insert into UsersRights (ID, UserRef, RightRef, ObjectID, IsReject) values "
            "(gen_id(G_Shared, 1), ~UserRef, ~ExecTaskRightRef, ~MasterID, ~ExecTaskIsReject)} "
            "{insert into UsersRights (ID, UserRef, RightRef, ObjectID, IsReject) values "
            "(gen_id(G_Shared, 1), ~UserRef, ~ModifyDataRightRef, ~MasterID, ~ModifyDataIsReject)} "
            "{delete from UsersRights where (ID = ~ExecTaskID)} {delete from UsersRights where (ID = ~ModifyDataID)} "
            "{update UsersRights set IsReject = ~ExecTaskIsReject where (ID = ~ExecTaskID)} "
            "{update UsersRights set IsReject = ~ModifyDataIsReject where (ID = ~ModifyDataID)}");
  // The four statements stand in the same order as the first four for users: grant ExecTask, grant
  // ModifyData, take back ExecTask, take back ModifyData. RunsStatement reads the right from the
  // parity of the index, so the order must not change.
  SetScript(dnGroups,
            "[ModifyData] {insert into GroupsRights (ID, GroupRef, RightRef, ObjectID) values (gen_id(G_Shared, 1), "
            "~GroupRef, ~ExecTaskRightRef, ~MasterID)} "
            "{insert into GroupsRights (ID, GroupRef, RightRef, ObjectID) values (gen_id(G_Shared, 1), ~GroupRef, "
            "~ModifyDataRightRef, ~MasterID)} "
            "{delete from GroupsRights where (ID = ~ExecTaskID)} {delete from GroupsRights where (ID = ~ModifyDataID)}");
  // The rights pages' rows are the users and groups: none added or removed.
  constexpr unsigned kNoInsertDelete = ~((1u << nbInsert) | (1u << nbDelete));
  // These two scripts have no PumpData section, so the columns are declared here and the rows are
  // appended by readUserRights and readGroupRights. The names are built there as part + suffix,
  // for example "ExecTask" + "ID", and must match.
  for (int n : {dnUsers, dnGroups}) {
    TStaticSet& ds = Set(n);
    for (const char* f : {"ExecTaskID", "ModifyDataID", "ExecTaskRightRef", "ModifyDataRightRef",
                          "ExecTaskRightKindRef", "ModifyDataRightKindRef", "CheckExecTask", "CheckModifyData",
                          "OLDCheckExecTask", "OLDCheckModifyData"})
      ds.AddFieldDef(f, TFieldType::ftInteger);
    // A user's right can be inherited from a group and excluded for the user alone, so his row
    // also carries the exclusion, its old value and the inherited mark. A group's row needs only
    // the grant.
    if (n == dnUsers) {
      ds.AddFieldDef("UserRef", TFieldType::ftInteger);
      ds.AddFieldDef("ClientID", TFieldType::ftString, 30);
      ds.AddFieldDef("OrgName", TFieldType::ftString, 255);
      ds.AddFieldDef("Name", TFieldType::ftString, 255);
      for (const char* f : {"CollapsAll", "CollapsExec", "CollapsModify"}) ds.AddFieldDef(f, TFieldType::ftString, 100);
      for (const char* f : {"ExecTaskIsReject", "ModifyDataIsReject", "OLDNotCheckExecTask", "OLDNotCheckModifyData",
                            "InheritedExecTaskRights", "InheritedModifyDataRights", "ExecTaskOnlyUpdateScript",
                            "ModifyDataOnlyUpDateScript"})
        ds.AddFieldDef(f, TFieldType::ftInteger);
    } else {
      ds.AddFieldDef("GroupRef", TFieldType::ftInteger);
      ds.AddFieldDef("GroupName", TFieldType::ftString, 255);
    }
    // The mask takes the two buttons out of those already shown and leaves the rest as they were.
    NavigatorNo(n)->SetVisibleButtons(NavigatorNo(n)->VisibleButtons() & kNoInsertDelete);
  }
  buildColumns();
  buildMenu();
}

TaxLayers::~TaxLayers() = default;

void TaxLayers::Register(TComServerObject& server) {
  TClassInfo info;
  info.className = "TaxLayers";
  info.clsid = kClsidLayers;
  info.description = "Слои";
  TaxBaseForm::Register(std::move(info), server, ThreadingModel::Single, [](TComServerObject* s) {
    return Ptr<IInterface>(static_cast<IProjectSection*>(new TaxLayers(s)));
  });
}

void TaxLayers::buildMenu() {
  menu_ = std::make_unique<TMainMenu>();
  TMenuItem* top = menu_->Items().Add("Слои");
  top->Name = "nClearCashe";
  // Adds an entry that runs a method of the form. A null action, as the separator has, gets no
  // click handler.
  auto item = [&](const char* text, const char* name, void (TaxLayers::*action)()) {
    TMenuItem* i = top->Add(text);
    i->Name = name;
    if (action)
      i->OnClick = [this, action](TControl*) {
        // A standard exception from the action ends as a message box and does not leave the click
        // handler.
        try {
          (this->*action)();
        } catch (const std::exception& e) {
          ShowMessage(e.what());
        }
      };
  };
  item("Сбросить кэш", "miRefreshAll", &TaxLayers::ClearAllCaches);
  item("-", "N1", nullptr);
  item("Сбросить кэш слоев", "nClear", &TaxLayers::ClearLayersCache);
  item("Сбросить кэш настроек", "miClearDataCache", &TaxLayers::ClearSettingsCache);
  // The form gets a bare pointer while menu_ keeps the ownership, so CloseConnections has to take
  // it back with a null.
  SetMainMenu(menu_.get());
}

void TaxLayers::buildColumns() {
  // Turns a column into a check box whose state, change and text all go through the form's methods
  // with the detail's number. A tick therefore passes the checks of SetCheckState before it
  // reaches the data.
  auto check = [this](TColumn* c, int number) {
    c->Options |= coCheckBox;
    c->OnGetCheckState = [this, number](TColumn* col, int& state) { state = CheckState(number, col->FieldName); };
    c->OnSetCheckState = [this, number](TColumn* col, int state) { SetCheckState(number, col->FieldName, state); };
    c->OnGetText = [this, number](TColumn* col, std::string& text) { text = CheckText(number, col->FieldName); };
  };
  // Shows a stored code as the entry at that position. The list is copied into the handler, so the
  // caller's vector need not live on. A null, a code outside the list or a value that is no number
  // leaves the cell's text as it was.
  auto listText = [](TColumn* c, const std::vector<std::string>& items) {
    c->OnGetText = [items](TColumn* col, std::string& text) {
      TField* f = col->Field();
      if (!f || f->IsNull()) return;
      try {
        const int v = f->AsInteger();
        if (v >= 0 && v < static_cast<int>(items.size())) text = items[v];
      } catch (...) {
      }
    };
  };
  TCoolGrid* g = GridNo(0);
  g->AddColumn("NAME", "Имя слоя", 260);
  TColumn* type = g->AddColumn("LAYERTYPE", "Тип слоя", 90);
  type->ButtonStyle = cbsEllipsis;
  // The type code is shown through the designer's mask, and the type's name, which comes from the
  // join, is given as the hint.
  type->OnGetText = [](TColumn* c, std::string& text) {
    if (TField* f = c->Field(); f && !f->IsNull()) text = FormatCLS(f->AsLargeInt(), kDesignerTypeMask);
  };
  type->OnGetHint = [this](TColumn*, std::string& hint) { hint = TextOf(Set(0), "LayerTypeName"); };
  g->AddColumn("TableName", "Таблица в БД", 110);
  for (const char* f : {"READONLY", "USEVERSIONS"}) {
    TColumn* c = g->AddColumn(f, SameText(f, "READONLY") ? "Только для чтения" : "Многоверсионный", 130);
    check(c, 0);
    c->ReadOnly = true;
  }
  g->AddColumn("MACROSNAME", "Макрос вычисления", 140);
  g->AddColumn("FACIALACCCLS", "Владелец (автор)", 140);
  g->AddColumn("Alias", "Алиас", 230);
  g->AddColumn("Version", "Version", 60);
  g->AddColumn("CREATEDATE", "Дата создания", 120);
  g->AddColumn("CREATERUSER", "Автор", 80);
  g->AddColumn("UPDATEDATE", "Дата изменения", 120);
  g->AddColumn("UPDATERUSER", "Автор изменения", 130);
  g->AddColumn("Note", "Примечание", 160);
  g->OnEditButtonClick = [this](TCoolGrid*, TColumn* c) { HandBook(0, c->FieldName); };

  g = GridNo(dnFields);
  g->AddColumn("FIELDNAME", "Имя поля", 150);
  g->AddColumn("DISPLAYLABEL", "Название колонки", 150);
  TColumn* dbName = g->AddColumn("DBNAME", "Имя поля в БД", 100);
  dbName->ButtonStyle = cbsDropDown;
  listText(g->AddColumn("FIELDTYPE", "Тип поля", 110), kFieldTypes);
  listText(g->AddColumn("FIELDROLE", "Роль поля", 100), kFieldRoles);
  TColumn* key = g->AddColumn("NaturalKey", "Натуральный ключ", 130);
  // A check box that also has an edit button. Unlike the columns made by check, it gets no
  // OnGetText, because the value is an order number that "Да" or "Нет" would hide.
  key->Options |= coCheckBox;
  key->ButtonStyle = cbsEllipsis;
  key->OnGetCheckState = [this](TColumn* col, int& state) { state = CheckState(dnFields, col->FieldName); };
  key->OnSetCheckState = [this](TColumn* col, int state) { SetCheckState(dnFields, col->FieldName, state); };
  TColumn* aggr = g->AddColumn("AGGREGATIONTYPE", "Тип включения", 110);
  aggr->ButtonStyle = cbsDropDown;
  g->AddColumn("DEFAULTVALUE", "Значение по-умолчанию", 170);
  TColumn* ro = g->AddColumn("READONLY", "Редактируемость", 110);
  listText(ro, kReadOnlyKinds);
  ro->PickList = kReadOnlyKinds;
  check(g->AddColumn("REQUIRED", "Обязательное", 110), dnFields);
  check(g->AddColumn("HIDDEN", "Скрытое", 60), dnFields);
  g->AddColumn("FIELDSIZE", "Размер поля", 100);
  g->AddColumn("MASK", "Маска", 90);
  TColumn* cls = g->AddColumn("CLSNAME", "Имя классификатора / алиас слоя / имя генератора", 360);
  cls->ButtonStyle = cbsEllipsis;
  g->AddColumn("CLSSTOREDNAME", "Имя хранимого справочника", 200)->ButtonStyle = cbsEllipsis;
  g->AddColumn("EnumName", "Перечисление", 110)->ButtonStyle = cbsEllipsis;
  TColumn* handler = g->AddColumn("HANDLERNAME", "Обработчик разыменовок", 180);
  handler->ButtonStyle = cbsDropDown;
  handler->OnGetText = [](TColumn* c, std::string& text) {
    if (TField* f = c->Field(); f && !f->IsNull())
      for (const auto& h : kHandlers)
        if (SameText(f->AsString(), h[0])) text = h[1];
  };
  g->AddColumn("LinkedFieldName", "Главное поле", 110)->ButtonStyle = cbsDropDown;
  g->AddColumn("LINKEDNAME", "Тип разыменовки", 130)->ButtonStyle = cbsDropDown;
  g->AddColumn("AGGREGATEFUNC", "Агрегирующая функция", 170);
  g->AddColumn("FORMULA", "Формула", 200)->ButtonStyle = cbsEllipsis;
  g->AddColumn("FieldPosition", "Позиция", 70);
  g->AddColumn("Width", "Ширина", 60);
  check(g->AddColumn("ValidateValues", "Проверять значение", 150), dnFields);
  g->AddColumn("UPDATEDATE", "Дата изменения", 110);
  g->AddColumn("UPDATERUSER", "Автор изменения", 90);
  // For these columns the choice comes back as an index into the list, and PickItem turns it into
  // one or two field values.
  for (TColumn* c : {dbName, aggr, handler, FindColumn(g, "LinkedFieldName"), FindColumn(g, "LINKEDNAME"),
                     cls}) {
    if (!c) continue;
    c->OnCloseUpList = [this](TColumn* col, const std::vector<std::string>&, int index) { PickItem(col->FieldName, index); };
  }
  // The list is worked out for the current row each time it drops down. False leaves the list as
  // it came. DBNAME answers true even with nothing to offer, so a layer without a known table
  // shows an empty list.
  g->OnDropDownFilter = [this](TCoolGrid*, TColumn* c, std::vector<std::string>& list) {
    const std::vector<std::string> mine = PickList(c->FieldName);
    if (mine.empty() && !SameText(c->FieldName, "DBNAME")) return false;
    list = mine;
    return true;
  };
  // The formula and the natural key have editors of their own; the other buttons open a handbook,
  // which ignores a column it has no entry for.
  g->OnEditButtonClick = [this](TCoolGrid*, TColumn* c) {
    if (SameText(c->FieldName, "FORMULA")) EditFieldFormula();
    else if (SameText(c->FieldName, "NaturalKey")) EditNaturalKey();
    else HandBook(dnFields, c->FieldName);
  };

  g = GridNo(dnRules);
  g->AddColumn("CONTROLRULE", "Соотношение", 420);
  g->AddColumn("ControlMessage", "Текст ошибки", 360);
  check(g->AddColumn("SoftControl", "Мягкая проверка", 110), dnRules);

  g = GridNo(dnControls);
  g->AddColumn("LayerName", "Слой", 500)->ButtonStyle = cbsEllipsis;
  check(g->AddColumn("SoftControl", "Мягкая проверка", 110), dnControls);
  g->OnEditButtonClick = [this](TCoolGrid*, TColumn* c) { HandBook(dnControls, c->FieldName); };

  g = GridNo(dnUsers);
  g->AddColumn("ClientID", "Код клиента (Кельв)", 140);
  g->AddColumn("OrgName", "Организация (Кельв)", 150);
  g->AddColumn("Name", "Имя пользователя", 220);
  // Indexed by the Inherited...Rights value: 0 gives an empty note and 1 the inherited one.
  const std::vector<std::string> notes = {"", kInheritedNote};
  // The rights stand under two levels of headers: "Права" over "Управление
  // задачами" and "Изменение данных"; a folded header shows the current
  // state of its rights in its cells.
  auto header = [&](const char* field, const char* caption, int level) {
    TColumn* c = g->AddColumn(field, caption, level == 0 ? 200 : 190);
    c->Title.Level = level;
    c->Options |= coTitleOverSubColumns;
    c->ReadOnly = true;
    c->OnGetText = [this](TColumn* col, std::string& text) { text = HeaderText(col->FieldName); };
  };
  header("CollapsAll", "Права", 0);
  // Each pass adds a folding header and its three columns: the grant, the exclusion and the note.
  // Their names are made from the part, as in the data set's definitions, and CanModifyColumn and
  // CheckState look them up by the same names.
  for (const char* part : {"ExecTask", "ModifyData"}) {
    const std::string p = part;
    header(p == "ExecTask" ? "CollapsExec" : "CollapsModify", p == "ExecTask" ? "Управление задачами" : "Изменение данных",
           1);
    TColumn* right = g->AddColumn("Check" + p, p == "ExecTask" ? "Управление задачами" : "Изменение данных", 150);
    check(right, dnUsers);
    TColumn* reject = g->AddColumn(p + "IsReject", "Искл. право", 95);
    check(reject, dnUsers);
    TColumn* note = g->AddColumn("Inherited" + p + "Rights", "Примечание", 170);
    note->ReadOnly = true;
    note->PickList = notes;
    listText(note, notes);
    for (TColumn* c : {right, reject, note}) c->Title.Level = 2;
  }
  // Called after the loops because the levels and options of the titles are changed on columns
  // that were already added.
  g->ColumnsChanged();
  g = GridNo(dnGroups);
  g->AddColumn("GroupName", "Имя группы", 260);
  check(g->AddColumn("CheckExecTask", "Управление задачами", 150), dnGroups);
  check(g->AddColumn("CheckModifyData", "Изменение данных", 150), dnGroups);

  // The field pages' tool bar: the formula check and the editor that gets
  // data from another layer.
  auto* bar = new TPanel();
  // The bar goes on page 0, the fields page, since both of its buttons act for the fields of the
  // current layer.
  bar->SetName("tbFields");
  bar->SetCaption("");
  bar->SetParent(DetailPageControl()->Pages(0));
  bar->SetAlign(alTop);
  bar->SetHeight(30);
  auto* checkFormula = new TButton();
  checkFormula->SetName("btnCheckFormula");
  checkFormula->SetParent(bar);
  checkFormula->SetBounds(4, 3, 150, 24);
  checkFormula->SetCaption("Проверить формулу");
  checkFormula->OnClick = [this](TControl*) { CheckFormula(); };
  auto* takeFrom = new TButton();
  takeFrom->SetName("ToolButton3");
  takeFrom->SetParent(bar);
  takeFrom->SetBounds(158, 3, 190, 24);
  takeFrom->SetCaption("Получить данные из слоя");
  takeFrom->SetHint("Получить данные из другого слоя");
  takeFrom->OnClick = [this](TControl*) { TakeFromLayer(); };
}

void TaxLayers::labelFields(int number) {
  static const std::map<std::string, std::string> kCaption = {
      {"NAME", "Имя слоя"},           {"LAYERTYPE", "Тип слоя"},        {"TableName", "Таблица в БД"},
      {"READONLY", "Только для чтения"}, {"USEVERSIONS", "Многоверсионный"}, {"MACROSNAME", "Макрос вычисления"},
      {"FACIALACCCLS", "Владелец (автор)"}, {"CREATEDATE", "Дата создания"}, {"CREATERUSER", "Автор"},
      {"UPDATEDATE", "Дата изменения"}, {"UPDATERUSER", "Автор изменения"}, {"Alias", "Алиас"},
      {"Note", "Примечание"}};
  static const std::map<std::string, std::string> kField = {
      {"FIELDNAME", "Имя поля"}, {"DISPLAYLABEL", "Название колонки"}, {"DBNAME", "Имя поля в БД"},
      {"FIELDTYPE", "Тип поля"}, {"FIELDROLE", "Роль поля"}, {"DEFAULTVALUE", "Значение по-умолчанию"},
      {"READONLY", "Редактируемость"}, {"REQUIRED", "Обязательное"}, {"HIDDEN", "Скрытое"},
      {"FIELDSIZE", "Размер поля"}, {"MASK", "Маска"}, {"CLSNAME", "Имя классификатора / алиас слоя / имя генератора"},
      {"CLSSTOREDNAME", "Имя хранимого справочника"}, {"ENUMREF", "Перечисление"},
      {"HANDLERNAME", "Обработчик разыменовок"}, {"LINKEDFIELD", "Главное поле"}, {"LINKEDNAME", "Тип разыменовки"},
      {"AGGREGATEFUNC", "Агрегирующая функция"}, {"FORMULA", "Формула"}, {"LinkedFieldName", "Главное поле"},
      {"EnumName", "Перечисление"}, {"FieldPosition", "Позиция"}, {"Width", "Ширина"},
      {"ValidateValues", "Проверять значение"}, {"NaturalKey", "Натуральный ключ"}};
  // Number 0 takes the master's captions. The table for fields serves dnFields, and the next line
  // turns away the numbers above it.
  const auto& labels = number == 0 ? kCaption : kField;
  if (number > dnFields) return;
  // Goes by the table and not by the data set, so a name the set lacks is skipped and a field
  // without an entry keeps its label.
  for (const auto& [name, label] : labels)
    if (TField* f = Set(number).FindField(name)) f->SetDisplayLabel(label);
}

// ---------------------------------------------------------------------------
// Reading.

std::string TaxLayers::panelText(const char* name) {
  // The live panel comes first, and an empty value there counts as the answer. The value in
  // remembered_ is used when there is no panel or reading it fails, for example for an alias fixed
  // by ExecAction before the panel exists.
  try {
    if (Ptr<IParamsCollection> coll = ParamsCollection()) {
      const Variant v = coll->ValueByName(name);
      return v.IsClear() ? std::string() : Trim(v.AsString());
    }
  } catch (...) {
  }
  auto it = remembered_.find(name);
  return it == remembered_.end() ? std::string() : it->second;
}

// Any failure means "not exact", which makes the code filter cover the lower levels as well.
bool TaxLayers::panelExact(const char* name) {
  try {
    if (Ptr<IParamsCollection> coll = ParamsCollection())
      if (Ptr<IParam> p = coll->ParamByName(name)) return p->Get_Checked();
  } catch (...) {
  }
  return false;
}

// Turns the panel's filter into script values, reads the layers and then each detail. Null script
// values stand for filter pieces that are not used, and they are set anew on each call, so an
// earlier filter does not linger.
void TaxLayers::OpenCaption() {
  // Each piece of the filter that cannot be read is left out: a code of its
  // mask with its lower levels, or the code alone with the exact mark.
  auto codeRange = [this](const char* param, const char* mask, const char* low, const char* high) {
    // Both bounds are emptied first, so leaving early on an empty text leaves no range behind.
    SetScriptValue(low, Variant::Null());
    SetScriptValue(high, Variant::Null());
    try {
      const std::string text = panelText(param);
      if (text.empty()) return;
      const std::int64_t code = UnFormatCLS(text, mask);
      SetScriptValue(low, Int(code));
      SetScriptValue(high, Int(panelExact(param) ? code : UpperBound(code, mask)));
    } catch (...) {
      // Clearing the low bound is enough, because the optional piece of the script is keyed on
      // pAccLow or pTypeLow and the high bound is named only inside that piece.
      SetScriptValue(low, Variant::Null());
    }
  };
  codeRange(kFacialAccParam, kFacialAccMask, "pAccLow", "pAccHigh");
  // ActivateInterface inserts no "СлоиТип" parameter, so this piece depends on one that is put on
  // the panel elsewhere.
  codeRange("СлоиТип", kDesignerTypeMask, "pTypeLow", "pTypeHigh");
  const std::string name = panelText("СлоиИмя"), alias = panelText("СлоиАлиас");
  SetScriptValue("pName", name.empty() ? Variant::Null() : Variant(name));
  SetScriptValue("pAlias", alias.empty() ? Variant::Null() : Variant(alias));
  // Lowered while the master is read and raised again on both ways out. The details are opened
  // once, explicitly, at the end of the method.
  followMaster_ = false;
  try {
    ReadDataSet(0);
  } catch (...) {
    followMaster_ = true;
    throw;
  }
  followMaster_ = true;
  labelFields(0);
  hookFields(0);
  // Comes last, since the details read the current layer's ID, alias and table name from the
  // master row.
  for (int i = 0; i < DetailPages(); ++i) OpenDetail(i);
}

// Three pages need work of their own around the read; the rules and the control layers are plain
// scripts and go straight to the base class. Details are numbered from 1 while pages are indexed
// from 0.
void TaxLayers::OpenDetail(int index) {
  const int number = index + 1;
  switch (number) {
    case dnFields: readFields(); break;
    case dnUsers: readUserRights(); break;
    case dnGroups: readGroupRights(); break;
    default: TaxMaster5Detail::OpenDetail(index); break;
  }
}

// Reads the fields, joins the halves of each formula, and then sets what depends on the rows: the
// hooks, the locks, the main field list and the table's columns. It leaves the cursor on the field
// that was current before, if that field is still there.
void TaxLayers::readFields() {
  TStaticSet& ds = Set(dnFields);
  // Taken before the base class reads the rows again. A null means there was no row to come back
  // to.
  const Variant current = ds.Active() && !ds.IsEmpty() && ds.FindField("ID") ? ds.FieldByName("ID")->AsVariant()
                                                                               : Variant::Null();
  TaxMaster5Detail::OpenDetail(dnFields - 1);
  labelFields(dnFields);
  // FORMULA is FORMULA1 followed by FORMULA2; reading it changes nothing.
  reading_ = true;
  // The hook on FORMULA may still be set from an earlier read. Without this flag, filling FORMULA
  // here would make formulaChanged split it and write the halves again.
  inFormula_ = true;
  fieldNames_.clear();
  // FORMULA comes from the query as a null of the right width and is filled here. FIELDNAME is
  // gathered in row order in the same pass for the formula editor.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const std::string f = TextOf(ds, "FORMULA1") + TextOf(ds, "FORMULA2");
    if (!f.empty()) {
      ds.Edit();
      ds.FieldByName("FORMULA")->SetAsString(f);
      ds.Post();
    }
    fieldNames_.push_back(TextOf(ds, "FIELDNAME"));
  }
  // Writing FORMULA went through Edit and Post; committing here keeps those rows from counting as
  // changes to be saved.
  ds.CommitUpdates();
  inFormula_ = false;
  reading_ = false;
  if (current.IsClear() || !ds.Locate("ID", current)) ds.First();
  // The locks depend on the role and type of the current row, so the cursor has to be in place
  // before they are set.
  hookFields(dnFields);
  lockColumns(dnFields);
  rebuildLinkedFieldNames();
  setDBNameList();
}

// Gathers the fields that can be the main field of a dereference: those with a handler and those
// of type 13, a layer's record. The clearing entry goes last with a null ID. PickItem indexes this
// same vector, so it must not be rebuilt between showing the list and taking the choice.
void TaxLayers::rebuildLinkedFieldNames() {
  linkedFields_.clear();
  TStaticSet& ds = Set(dnFields);
  for (int i = 0; i < ds.RecordCount(); ++i)
    if (!Trim(ds.Value(i, "HANDLERNAME").AsString()).empty() ||
        (!ds.Value(i, "FIELDTYPE").IsClear() && ds.Value(i, "FIELDTYPE").AsInt() == 13))
      linkedFields_.emplace_back(ds.Value(i, "FIELDNAME").AsString(), ds.Value(i, "ID"));
  linkedFields_.emplace_back(kClear, Variant::Null());
}

// The columns of the layer's table ("CalcData" stands for "LayerData"): only
// a plain name of a table the database has is opened.
void TaxLayers::setDBNameList() {
  // Both results are emptied first, so a layer with no table, a name with a dot or a failed query
  // leaves no columns of the previous layer behind.
  dbNames_.clear();
  dbColumns_ = nullptr;
  std::string table = Trim(TextOf(Set(0), "TableName"));
  if (SameText(table, "CalcData")) table = "LayerData";
  if (table.empty() || table.find('.') != std::string::npos) return;
  try {
    // Only a table the database has is named in the statement.
    Ptr<TQueryManager> own = ProjectQueryManager(HostProject());
    if (!own || !own->Database() || !IsPlainSqlIdentifier(table) || !own->Database()->TableExists(table)) return;
    // The columns and their types as the database describes them.
    dbColumns_ = SelectRows(*HostQueryManager(),
                        "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_scale, 0) from "
                        "rdb$relation_fields rf join rdb$fields f on (f.rdb$field_name = rf.rdb$field_source) where "
                        "rf.rdb$relation_name = ? order by rf.rdb$field_position",
                        {Variant(UpperCase(table))});
    for (int i = 0; i < dbColumns_->RecordCount(); ++i) dbNames_.push_back(dbColumns_->Value(i, 0).AsString());
  } catch (...) {
    // The column list is only a help in editing, so a failure empties it and the page still opens.
    dbNames_.clear();
    dbColumns_ = nullptr;
  }
}

void TaxLayers::hookFields(int number) {
  // Gives the fields of the set their change hooks. It is called after each read, and assigning
  // OnChange replaces the former hook, so repeated calls do not pile up.
  TStaticSet& ds = Set(number);
  if (!ds.Active()) return;
  auto on = [&](const char* name, std::function<void(TField&)> hook) {
    if (TField* f = ds.FindField(name)) f->OnChange = std::move(hook);
  };
  if (number == 0) {
    on("LAYERTYPE", [this](TField&) { layerTypeChanged(); });
  } else if (number == dnFields) {
    on("FORMULA", [this](TField&) { formulaChanged(); });
    on("DBNAME", [this](TField& f) {
      if (!hooking_) dbNameChanged(f.OldValue());
    });
    for (const char* n : {"FIELDROLE", "FIELDTYPE"})
      on(n, [this](TField&) {
        // Values come first and the columns after. While a value of a column being locked is still
        // there the user could no longer clear it by hand, so it is emptied before the column
        // turns read-only.
        clearLockedColumns();
        lockColumns(dnFields);
      });
    // Clearing the enumeration's name clears its reference.
    on("EnumName", [this](TField& f) {
      if (!hooking_ && f.IsNull()) Put(Set(dnFields), "ENUMREF", Variant::Null());
    });
  } else if (number == dnUsers) {
    // A change to the exclusion alone marks the row, and RunsStatement then updates the existing
    // rights row and does not delete it. The flag hooking_ keeps the values written by
    // readUserRights from setting this mark.
    on("ExecTaskIsReject", [this](TField&) {
      if (!hooking_) Put(Set(dnUsers), "ExecTaskOnlyUpdateScript", Int(1));
    });
    on("ModifyDataIsReject", [this](TField&) {
      if (!hooking_) Put(Set(dnUsers), "ModifyDataOnlyUpDateScript", Int(1));
    });
  }
}

// Fills one row per user, combining the user's own rights row on this layer with what his groups
// hold. The OLD... columns take the state as read, and RunsStatement later compares against them
// to choose statements.
void TaxLayers::readUserRights() {
  TStaticSet& ds = Set(dnUsers);
  TaxMaster5Detail::OpenDetail(dnUsers - 1);
  TStaticSet& caption = Set(0);
  // With no current layer the page stays open and empty.
  if (!caption.Active() || caption.IsEmpty()) return;
  const Variant layer = caption.FieldByName("ID")->AsVariant();
  Ptr<IQueryManager> qm = HostQueryManager();
  Ptr<TQueryManager> own = ProjectQueryManager(HostProject());
  if (!own) return;
  // The rights known on layers, the users' own rows on this layer, and the
  // rights their groups hold on it or on every layer.
  Ptr<TStaticSet> known = SelectRows(*qm, "select ID, RightNo from DBRights where ObjectKind = ? and RightNo in (?, ?)",
                                 {Int(kLayerKind), Int(kExecTask), Int(kModifyData)});
  // Maps the right's number, 6 or 7, to the ID of its row in DBRights. That ID is what an insert
  // writes as RightRef.
  std::map<int, Variant> rightRef;
  for (int i = 0; i < known->RecordCount(); ++i) rightRef[known->Value(i, 1).AsInt()] = known->Value(i, 0);
  // The user's own rows on this very layer, in order of ID. A null IsReject is read as 0, a plain
  // grant.
  Ptr<TStaticSet> own6 = SelectRows(*qm,
                                "select ur.ID, ur.UserRef, r.RightNo, coalesce(ur.IsReject, 0) from UsersRights ur "
                                "join DBRights r on (r.ID = ur.RightRef) where r.ObjectKind = ? and r.RightNo in "
                                "(?, ?) and ur.ObjectID = ? order by ur.ID",
                                {Int(kLayerKind), Int(kExecTask), Int(kModifyData), layer});
  // Here object 0 counts as well as this layer: it is the group's right on every layer, and a user
  // inherits from both.
  Ptr<TStaticSet> groupRights = SelectRows(*qm,
                                       "select gr.GroupRef, r.RightNo from GroupsRights gr join DBRights r on (r.ID = "
                                       "gr.RightRef) where r.ObjectKind = ? and r.RightNo in (?, ?) and "
                                       "gr.ObjectID in (?, 0)",
                                       {Int(kLayerKind), Int(kExecTask), Int(kModifyData), layer});
  // Pairs of group and right number, so the loop over users can ask about a group without going
  // through the rows again.
  std::set<std::pair<std::int64_t, int>> groupHas;
  for (int i = 0; i < groupRights->RecordCount(); ++i)
    groupHas.insert({groupRights->Value(i, 0).AsInt64(), groupRights->Value(i, 1).AsInt()});
  // The columns come back as C0, C1 and so on in the order they are named here, next to ID.
  // Changing the order of the names changes what the loop below reads.
  Ptr<TStaticSet> users = LayerColumns(*own, kUsersLayerAlias, {"ЛогинПользователя", "ИмяПользователя"});
  Ptr<TStaticSet> inGroups = LayerColumns(*own, kUserGroupsLayerAlias, {"СсылкаНаПользователя", "СсылкаНаГруппу"});
  reading_ = true;
  // Kept up through the whole fill, so writing IsReject does not mark a row as changed by the
  // user. Both flags are lowered on failure too.
  hooking_ = true;
  try {
    for (int u = 0; users && u < users->RecordCount(); ++u) {
      const std::int64_t user = users->Value(u, "ID").AsInt64();
      ds.Append();
      ds.FieldByName("UserRef")->SetValue(Int(user));
      // The login takes the place of a name that is empty or blank.
      const std::string full = Trim(users->Value(u, "C1").AsString());
      ds.FieldByName("Name")->SetAsString(full.empty() ? users->Value(u, "C0").AsString() : full);
      // The same steps run for each right; the field names are put together from the part, so both
      // halves of the row follow one rule.
      for (const auto& [right, part] : {std::pair{kExecTask, std::string("ExecTask")},
                                        std::pair{kModifyData, std::string("ModifyData")}}) {
        Variant id = Variant::Null();
        int reject = 0;
        // The first match is taken and the search stops, so of several rows for one user and right
        // the one with the lowest ID counts.
        for (int i = 0; i < own6->RecordCount(); ++i)
          if (own6->Value(i, 1).AsInt64() == user && own6->Value(i, 2).AsInt() == right) {
            id = own6->Value(i, 0);
            reject = own6->Value(i, 3).AsInt();
            break;
          }
        // One group of the user that holds the right is enough. Membership rows with an empty user
        // or group are passed over.
        bool inherited = false;
        for (int i = 0; inGroups && i < inGroups->RecordCount() && !inherited; ++i)
          if (!inGroups->Value(i, "C0").IsClear() && inGroups->Value(i, "C0").AsInt64() == user &&
              !inGroups->Value(i, "C1").IsClear())
            inherited = groupHas.count({inGroups->Value(i, "C1").AsInt64(), right}) > 0;
        const bool has = !id.IsClear();
        // Excluded and not inherited: clear; granted or inherited: checked.
        const int checked = (has && reject == 1 && !inherited) ? 0 : ((has && reject == 0) || inherited) ? 1 : 0;
        ds.FieldByName(part + "ID")->SetValue(id);
        if (rightRef.count(right)) ds.FieldByName(part + "RightRef")->SetValue(rightRef[right]);
        ds.FieldByName(part + "RightKindRef")->SetValue(has ? Int(right) : Variant::Null());
        ds.FieldByName(part + "IsReject")->SetValue(Int(reject));
        ds.FieldByName("Inherited" + part + "Rights")->SetValue(Int(inherited ? 1 : 0));
        ds.FieldByName("Check" + part)->SetValue(Int(checked));
        // The starting state for the comparison on saving: OLDCheck pairs with the grant and
        // OLDNotCheck with the exclusion.
        ds.FieldByName("OLDCheck" + part)->SetValue(Int(checked));
        ds.FieldByName("OLDNotCheck" + part)->SetValue(Int(reject));
        ds.FieldByName(part == "ExecTask" ? "ExecTaskOnlyUpdateScript" : "ModifyDataOnlyUpDateScript")
            ->SetValue(Int(0));
      }
      ds.Post();
    }
    // The rows were appended to show them, not to save them; committing makes them the unchanged
    // base from which later edits are told apart.
    ds.CommitUpdates();
  } catch (...) {
    reading_ = hooking_ = false;
    throw;
  }
  reading_ = hooking_ = false;
  ds.First();
  // The hooks go on after the fill, and the locks follow the row the cursor now stands on.
  hookFields(dnUsers);
  lockColumns(dnUsers);
}

void TaxLayers::readGroupRights() {
  // Works as readUserRights does, without inheritance or exclusion: a group either has a rights
  // row on this layer or has none.
  TStaticSet& ds = Set(dnGroups);
  TaxMaster5Detail::OpenDetail(dnGroups - 1);
  TStaticSet& caption = Set(0);
  if (!caption.Active() || caption.IsEmpty()) return;
  const Variant layer = caption.FieldByName("ID")->AsVariant();
  Ptr<IQueryManager> qm = HostQueryManager();
  Ptr<TQueryManager> own = ProjectQueryManager(HostProject());
  if (!own) return;
  Ptr<TStaticSet> known = SelectRows(*qm, "select ID, RightNo from DBRights where ObjectKind = ? and RightNo in (?, ?)",
                                 {Int(kLayerKind), Int(kExecTask), Int(kModifyData)});
  std::map<int, Variant> rightRef;
  for (int i = 0; i < known->RecordCount(); ++i) rightRef[known->Value(i, 1).AsInt()] = known->Value(i, 0);
  // Only the rows on this layer: a right on every layer is not this page's.
  Ptr<TStaticSet> rows = SelectRows(*qm,
                                "select gr.ID, gr.GroupRef, r.RightNo from GroupsRights gr join DBRights r on (r.ID = "
                                "gr.RightRef) where r.ObjectKind = ? and r.RightNo in (?, ?) and gr.ObjectID = ? "
                                "order by gr.ID",
                                {Int(kLayerKind), Int(kExecTask), Int(kModifyData), layer});
  Ptr<TStaticSet> groups = LayerColumns(*own, kGroupsLayerAlias, {"ИмяГруппы"});
  reading_ = true;
  try {
    for (int g = 0; groups && g < groups->RecordCount(); ++g) {
      const std::int64_t group = groups->Value(g, "ID").AsInt64();
      ds.Append();
      ds.FieldByName("GroupRef")->SetValue(Int(group));
      ds.FieldByName("GroupName")->SetAsString(groups->Value(g, "C0").AsString());
      for (const auto& [right, part] : {std::pair{kExecTask, std::string("ExecTask")},
                                        std::pair{kModifyData, std::string("ModifyData")}}) {
        Variant id = Variant::Null();
        // The loop runs to the end over rows ordered by ID, so of several rows for one group and
        // right the one with the highest ID is kept.
        for (int i = 0; i < rows->RecordCount(); ++i)
          if (rows->Value(i, 1).AsInt64() == group && rows->Value(i, 2).AsInt() == right) id = rows->Value(i, 0);
        ds.FieldByName(part + "ID")->SetValue(id);
        if (rightRef.count(right)) ds.FieldByName(part + "RightRef")->SetValue(rightRef[right]);
        ds.FieldByName(part + "RightKindRef")->SetValue(id.IsClear() ? Variant::Null() : Int(right));
        // The grant and its old value start equal, so a row nobody touches makes RunsStatement
        // refuse all four statements.
        ds.FieldByName("Check" + part)->SetValue(Int(id.IsClear() ? 0 : 1));
        ds.FieldByName("OLDCheck" + part)->SetValue(Int(id.IsClear() ? 0 : 1));
      }
      ds.Post();
    }
    ds.CommitUpdates();
  } catch (...) {
    reading_ = false;
    throw;
  }
  reading_ = false;
  ds.First();
}

// ---------------------------------------------------------------------------
// Editing the fields.

void TaxLayers::formulaChanged() {
  // Stops the hook from running while the formula is being put together or split.
  if (inFormula_) return;
  TStaticSet& ds = Set(dnFields);
  const std::string f = TextOf(ds, "FORMULA");
  inFormula_ = true;
  try {
    // An empty formula clears both halves; otherwise the second half of the former text would come
    // back on the next read.
    if (f.empty()) {
      Put(ds, "FORMULA1", Variant::Null());
      Put(ds, "FORMULA2", Variant::Null());
    } else {
      // 512 characters, not bytes: a character is never cut in two.
      const std::size_t length = Utf8Length(f);
      // A formula of 600 characters puts 512 into FORMULA1 and 88 into FORMULA2. One of 512 or
      // fewer leaves FORMULA2 null, which also wipes the tail of a longer formula that stood there
      // before.
      Put(ds, "FORMULA1", Variant(Utf8Copy(f, 0, kFormulaPart)));
      Put(ds, "FORMULA2", length > kFormulaPart ? Variant(Utf8Copy(f, kFormulaPart, length - kFormulaPart)) : Variant::Null());
    }
  } catch (...) {
    inFormula_ = false;
    throw;
  }
  inFormula_ = false;
}

void TaxLayers::dbNameChanged(const Variant& before) {
  TStaticSet& ds = Set(dnFields);
  (void)before;
  // The type is worked out from the database column only while none is set: a null reads as -1.
  // Even code 0 counts as chosen and is left alone.
  if (IntOf(ds, "FIELDTYPE") >= 0) return;
  const std::string name = TextOf(ds, "DBNAME");
  int row = -1;
  // The names are compared without regard to case and the search stops at the first match. A name
  // outside the table's list leaves the type as it is.
  for (int i = 0; dbColumns_ && i < dbColumns_->RecordCount() && row < 0; ++i)
    if (SameText(dbColumns_->Value(i, 0).AsString(), name)) row = i;
  if (row < 0) return;
  const int dbType = static_cast<int>(dbColumns_->Value(row, 1).AsInt64());
  const int scale = static_cast<int>(dbColumns_->Value(row, 2).AsInt64());
  const std::string upper = UpperCase(name);
  // For numbers with a fraction the name decides: STR... gives 4 "Сумма", DATE... gives 5 "Дата",
  // others 2 "Дробное". An INTEGER column STR1 with scale -2 thus becomes a sum.
  auto floating = [&] { return upper.rfind("STR", 0) == 0 ? 4 : upper.rfind("DATE", 0) == 0 ? 5 : 2; };
  int code = -1;
  switch (dbType) {
    case 14:  // CHAR
    case 37:  // VARCHAR
      code = 3;
      break;
    case 7:  // SMALLINT
      // Firebird keeps NUMERIC and DECIMAL as whole numbers with a negative scale, so a scale
      // below zero means a fraction and zero a true whole number.
      code = scale < 0 ? floating() : 1;
      break;
    case 8:   // INTEGER
    case 16: {  // BIGINT
      // Whole-number columns with these exact names hold classifier codes and get type 6; other
      // whole numbers get 1. The comparison uses the name in upper case.
      static const std::set<std::string> kCls = {"KVSR", "KFSR", "KCSR", "KESR", "KVR", "SUBKESR", "MEANSTYPE"};
      code = scale < 0 ? floating() : kCls.count(upper) ? 6 : 1;
      break;
    }
    case 23: code = 7; break;  // BOOLEAN
    case 10:                   // FLOAT
    case 27:                   // DOUBLE PRECISION
      code = floating();
      break;
    case 12:  // DATE
    case 35:  // TIMESTAMP
      code = 5;
      break;
    case 261: code = 15; break;  // BLOB
    default: break;
  }
  // Column types the switch does not know leave FIELDTYPE empty. Writing the type fires its own
  // hook, which clears and locks the columns that do not suit it.
  if (code >= 0) Put(ds, "FIELDTYPE", Int(code));
}

void TaxLayers::layerTypeChanged() {
  TStaticSet& ds = Set(0);
  TField* type = ds.FindField("LAYERTYPE");
  // A cleared type also clears the name shown as its hint.
  if (!type || type->IsNull()) {
    Put(ds, "LayerTypeName", Variant::Null());
    return;
  }
  Ptr<IQueryManager> qm = HostQueryManager();
  Ptr<TStaticSet> rows = SelectRows(*qm, "select Name from LayerTypes where ID = ?", {type->AsVariant()});
  // A code with no row in LayerTypes is refused with an exception out of the change hook, so
  // LayerTypeName is not touched.
  if (rows->RecordCount() == 0) throw Exception(kBadLayerType);
  Put(ds, "LayerTypeName", rows->Value(0, 0));
}

// Empties what the row's new role and type no longer allow. The rule is asked for each column
// again, so the new values of FIELDROLE and FIELDTYPE must already be in the row.
void TaxLayers::clearLockedColumns() {
  TStaticSet& ds = Set(dnFields);
  if (hooking_) return;
  for (const auto& l : kLockable) {
    if (CanModifyColumn(dnFields, l.column)) continue;
    // For the enumeration the list is "EnumName;ENUMREF". Clearing the name fires the hook that
    // clears the reference, and the null test then skips the second entry.
    for (const std::string& name : Split(l.fields, ';', true, true))
      if (TField* f = ds.FindField(name); f && !f->IsNull()) Put(ds, name, Variant::Null());
  }
}

// The one place that decides whether a cell may be edited now, by the current row. lockColumns
// uses it to set read-only columns, SetCheckState to refuse a tick and clearLockedColumns to drop
// values. Columns without a rule are open.
bool TaxLayers::CanModifyColumn(int number, const std::string& column) {
  TStaticSet& ds = Set(number);
  if (number == dnFields) {
    const int role = IntOf(ds, "FIELDROLE"), type = IntOf(ds, "FIELDTYPE");
    for (const auto& l : kLockable)
      if (SameText(column, l.column)) return CanModifyFieldAttribute(l.attribute, role, type, false);
    return true;
  }
  if (number == dnUsers) {
    for (const char* part : {"ExecTask", "ModifyData"}) {
      const bool inherited = IntOf(ds, std::string("Inherited") + part + "Rights", 0) == 1;
      // A right inherited from a group cannot be unticked for one user; it is taken away by the
      // exclusion. So for each right exactly one of the two cells is open: the grant when it is
      // not inherited, the exclusion when it is.
      if (SameText(column, std::string("Check") + part)) return !inherited;
      if (SameText(column, std::string(part) + "IsReject")) return inherited;
    }
  }
  return true;
}

// Offers field names for LINKEDNAME in two ways. A field of type 14 looks in the layer it names
// for record fields that point back at this layer; any other looks at the layer behind its main
// field.
std::vector<std::string> TaxLayers::linkedNames() {
  std::vector<std::string> out;
  TStaticSet& ds = Set(dnFields);
  Ptr<IQueryManager> qm = HostQueryManager();
  const int type = IntOf(ds, "FIELDTYPE");
  const std::string cls = TextOf(ds, "CLSNAME");
  auto names = [&](const Ptr<TStaticSet>& rows) {
    for (int i = 0; i < rows->RecordCount(); ++i) out.push_back(rows->Value(i, 0).AsString());
  };
  // With layer A holding a field of type 14 whose CLSNAME is B, the names offered are fields of B
  // with type 13 whose ClsName is A's alias.
  if (type == 14) {
    if (cls.empty()) return out;
    names(SelectRows(*qm,
                 "select lf.FieldName from LayerFields lf inner join Vozadi l on (lf.RecordIndex = l.ID) where "
                 "(l.Alias = ?) and (lf.FieldType = ?) and (upper(lf.ClsName) = upper(?)) order by lf.ID",
                 {Variant(cls), Int(13), Variant(TextOf(Set(0), "Alias"))}));
    return out;
  }
  TField* linked = ds.FindField("LINKEDFIELD");
  if (!linked || linked->IsNull()) return out;
  // The main field has to be of type 13 or 14, since only then is its ClsName read as a layer's
  // alias. It is looked up in the database, so a main field not saved yet gives no names.
  Ptr<TStaticSet> main = SelectRows(*qm, "select ClsName from LayerFields where (ID = ?) and (FieldType in (13, 14))",
                                {linked->AsVariant()});
  if (main->RecordCount() == 0) return out;
  // Role 4 marks dereferences, which are left out here, so one dereference is not offered as the
  // source of another.
  names(SelectRows(*qm,
               "select lf.FieldName from LayerFields lf inner join Vozadi l on (lf.RecordIndex = l.ID) where "
               "(upper(l.Alias) = upper(?)) and not (lf.FieldRole in (4)) order by lf.ID",
               {main->Value(0, 0)}));
  return out;
}

// The choices for a column in the current row. PickItem calls this again to turn an index into an
// item, so the order must depend on nothing but the row's data and the kept lists.
std::vector<std::string> TaxLayers::PickList(const std::string& column) {
  TStaticSet& ds = Set(dnFields);
  const int type = IntOf(ds, "FIELDTYPE"), role = IntOf(ds, "FIELDROLE");
  if (SameText(column, "DBNAME")) return dbNames_;
  if (SameText(column, "HANDLERNAME")) {
    std::vector<std::string> r = {kClear};
    for (const auto& h : kHandlers) r.push_back(h[0]);
    return r;
  }
  if (SameText(column, "CLSNAME")) {
    std::vector<std::string> r = {kClear};
    // For other types the list holds nothing but the clearing entry; types 13 and 14 choose a
    // layer's alias through the handbook.
    if (type == 6)
      for (const auto& c : LayerClsTable()) r.push_back(c.Name);
    return r;
  }
  if (SameText(column, "LinkedFieldName")) {
    std::vector<std::string> r;
    for (const auto& l : linkedFields_) r.push_back(l.first);
    return r;
  }
  if (SameText(column, "AGGREGATIONTYPE")) {
    // The position matters: "Объект", "Элемент" and "Владелец" stand at 1, 2 and 3 because
    // PickItem stores the index itself. The types are tested before the roles, so a key of type 6
    // gets this list and not "Контекст".
    if (In(type, {6, 13, 14, 19})) return {kClear, "Объект", "Элемент", "Владелец"};
    if (In(role, {1, 2}) && In(type, {1, 3, 5, 6, 10, 12})) return {kClear, "Контекст"};
    return {kClear, "Объект", "Элемент", "Владелец", "Контекст"};
  }
  if (SameText(column, "LINKEDNAME")) return linkedNames();
  return {};
}

// Takes the index of the closed list and writes the field or fields behind the choice. An index
// outside the list, such as -1, changes nothing.
void TaxLayers::PickItem(const std::string& column, int index) {
  const std::vector<std::string> list = PickList(column);
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  TStaticSet& ds = Set(dnFields);
  const std::string& item = list[index];
  if (SameText(column, "DBNAME")) {
    Put(ds, "DBNAME", Variant(item));
  } else if (SameText(column, "HANDLERNAME")) {
    Put(ds, "HANDLERNAME", index == 0 ? Variant::Null() : Variant(item));
  } else if (SameText(column, "CLSNAME")) {
    std::string mask;
    // The classifier's name and its mask go together: the chosen classifier's mask is put into
    // MASK, and a name without a known mask entry clears both, just as the clearing entry does.
    if (index == 0 || !GetClsMaskByClsName(item, mask)) {
      Put(ds, "CLSNAME", Variant::Null());
      Put(ds, "MASK", Variant::Null());
    } else {
      Put(ds, "CLSNAME", Variant(item));
      Put(ds, "MASK", mask.empty() ? Variant::Null() : Variant(mask));
    }
  } else if (SameText(column, "LinkedFieldName")) {
    // The index goes straight into linkedFields_, the source of the list shown. The reference and
    // the name beside it are written as a pair; the clearing entry has a null ID and empties both.
    const auto& [name, id] = linkedFields_[index];
    Put(ds, "LINKEDFIELD", id);
    Put(ds, "LinkedFieldName", id.IsClear() ? Variant::Null() : Variant(name));
  } else if (SameText(column, "AGGREGATIONTYPE")) {
    // "Контекст" is stored as 4 wherever it stands: it is at index 1 in the short list and at 4 in
    // the full one. The other items are stored as their index, so "Элемент" gives 2.
    Put(ds, "AGGREGATIONTYPE", index == 0 ? Variant::Null() : item == "Контекст" ? Int(4) : Int(index));
  } else if (SameText(column, "LINKEDNAME")) {
    Put(ds, "LINKEDNAME", Variant(item));
  }
}

// ---------------------------------------------------------------------------
// Check boxes, headers.

int TaxLayers::CheckState(int number, const std::string& column) {
  TStaticSet& ds = Set(number);
  // The field holds the key's order number, so any positive number counts as ticked; the flags
  // below have to be exactly 1.
  if (SameText(column, "NaturalKey")) return IntOf(ds, column, 0) > 0 ? 1 : 0;
  return IntOf(ds, column, 0) == 1 ? 1 : 0;
}

std::string TaxLayers::CheckText(int number, const std::string& column) {
  TStaticSet& ds = Set(number);
  const int v = IntOf(ds, column, 0);
  // A column with a pick list shows the entry at the value's position, or nothing when the value
  // is outside it. Without a list 1 and 0 become words, and any other number is shown as it is.
  if (TCoolGrid* g = GridNo(number))
    if (TColumn* c = FindColumn(g, column); c && !c->PickList.empty())
      return v >= 0 && v < static_cast<int>(c->PickList.size()) ? c->PickList[v] : std::string();
  return v == 1 ? "Да" : v == 0 ? "Нет" : std::to_string(v);
}

void TaxLayers::SetCheckState(int number, const std::string& column, int state) {
  TStaticSet& ds = Set(number);
  if (!ds.Active() || ds.IsEmpty()) return;
  // Asked again here and not left to the column's read-only mark, so a change that arrives by
  // another way is held to the same rule.
  if (!CanModifyColumn(number, column))
    throw Exception("Колонка \"" + column + "\" сейчас не редактируется");
  // Any state other than 1, a greyed box included, is stored as 0.
  const int value = state == 1 ? 1 : 0;
  if (number == dnFields && SameText(column, "NaturalKey")) {
    // The next key number; unchecking clears it.
    int next = 0;
    if (value) {
      // With keys 1 and 3 in use the new field gets 4: the highest plus one, without filling the
      // gap. The current row's own number counts too.
      for (int i = 0; i < ds.RecordCount(); ++i)
        if (!ds.Value(i, "NaturalKey").IsClear()) next = std::max(next, ds.Value(i, "NaturalKey").AsInt());
      ++next;
    }
    Put(ds, "NaturalKey", value ? Int(next) : Variant::Null());
    ds.Post();
    return;
  }
  if (number == dnUsers) {
    for (const std::string part : {"ExecTask", "ModifyData"}) {
      if (!SameText(column, "Check" + part) || value != 1) continue;
      // Checking an excluded right that is not inherited lifts the exclusion.
      if (IntOf(ds, part + "IsReject", 0) == 1 && IntOf(ds, "Inherited" + part + "Rights", 0) != 1) {
        Put(ds, part + "IsReject", Int(0));
        Put(ds, "OLDCheck" + part, Int(1));
      }
    }
  }
  // Reached by the ordinary flags and by the rights after the step above. The row stays in edit;
  // no post is made here.
  Put(ds, column, Int(value));
}

std::string TaxLayers::HeaderText(const std::string& header) {
  TStaticSet& ds = Set(dnUsers);
  // An inherited right holds unless it is excluded for the user; one that is not inherited holds
  // when its box is ticked.
  auto yes = [&](const std::string& part) {
    if (IntOf(ds, "Inherited" + part + "Rights", 0) == 1) return IntOf(ds, part + "IsReject", 0) != 1;
    return IntOf(ds, "Check" + part, 0) == 1;
  };
  const std::string exec = std::string("Управление задачами - ") + (yes("ExecTask") ? "Да" : "Нет");
  const std::string modify = std::string("Изменение данных - ") + (yes("ModifyData") ? "Да" : "Нет");
  if (SameText(header, "CollapsExec")) return exec;
  if (SameText(header, "CollapsModify")) return modify;
  // The top header joins both, for example "Управление задачами - Да и Изменение данных - Нет".
  return exec + " и " + modify;
}

// ---------------------------------------------------------------------------
// Handbooks.

void TaxLayers::HandBook(int number, const std::string& column) {
  struct TPick {
    const char* column;
    // Chooses between the enumerations form and the layer handbook.
    bool enums;
    const char* caption;
    // Pairs of target=source, split by commas: the field of this page's row on the left, the field
    // of the chosen row on the right.
    const char* mapping;
    // The chosen row is taken from the handbook's detail set when true and from its master set
    // when false.
    bool fromDetail;
  };
  static const TPick kPicks[] = {{"EnumName", true, "Выбор перечисления", "EnumRef=ID,EnumName=Name", false},
                                 {"LayerType", false, "Выбор типа слоя", "LayerType=ID", false},
                                 {"LayerName", false, "Выбор слоя", "ControlRef=ID,LayerName=Name", true},
                                 {"ClsName", false, "Выбор слоя", "ClsName=Alias", true},
                                 {"ClsStoredName", false, "Выбор слоя", "ClsStoredName=Alias", true}};
  const TPick* pick = nullptr;
  for (const TPick& p : kPicks)
    if (SameText(column, p.column)) pick = &p;
  TStaticSet& ds = Set(number);
  if (!pick) return;
  // The handbook gives a layer's alias, which has a meaning for types 13 and 14 only. A
  // classifier's name comes from the drop-down list.
  if (SameText(column, "ClsName") && !In(IntOf(ds, "FIELDTYPE"), {13, 14})) return;
  Ptr<IProject> project(HostProject());
  Ptr<IModalFormX> forms = project ? project->GetServiceAs<IModalFormX>(kModalFormService) : nullptr;
  if (!forms) throw EModalFormError("", "", "Не удается получить интерфейс модальной формы IModalFormX");
  Ptr<IModalForm> form = forms->CreateForm(pick->enums ? kClsidEnums : kClsidLayerHandBook);
  form->SetCaption(pick->caption);
  if (TStaticSet* c = form->DataSet("ssCaption"); c && !c->Active()) form->PerformAction(1, 0);
  // Any result but 1 leaves the row as it was.
  if (form->ShowModal() != 1) return;
  TStaticSet* source = form->DataSet(pick->fromDetail ? "ssDetail" : "ssCaption");
  if (pick->fromDetail) {
    auto* md = dynamic_cast<TaxMasterDetail*>(form.get());
    const int active = md ? md->ActiveDetailNumber() : 0;
    if (active < 0 || !source || !source->Active() || source->IsEmpty()) throw Exception(kPickFromDetail);
  }
  if (!source || !source->Active() || source->IsEmpty()) return;
  // Fields are written in the order of the mapping, through Put, so the hooks run: choosing a
  // layer type fills LayerTypeName by way of layerTypeChanged. A source field the handbook lacks
  // writes a null.
  for (const std::string& pair : Split(pick->mapping, ',', true, true)) {
    const auto eq = pair.find('=');
    TField* from = source->FindField(pair.substr(eq + 1));
    Put(ds, pair.substr(0, eq), from ? from->AsVariant() : Variant::Null());
  }
}

// ---------------------------------------------------------------------------
// Saving.

void TaxLayers::InitPKDetail(int number, TStaticSet& detail) {
  // Ties a new detail row to the current layer. The rights pages need nothing here, since their
  // statements take the layer from ~MasterID.
  const Variant id = Set(0).FieldByName("ID")->AsVariant();
  if (number == dnFields || number == dnRules) detail.FieldByName("RECORDINDEX")->SetValue(id);
  if (number == dnControls) detail.FieldByName("LayerRef")->SetValue(id);
}

void TaxLayers::DataSetOperation(int number, TStaticSet& ds, int operation, bool after) {
  // Before the post, so the default version is part of the row that is saved. Blanks count as
  // empty.
  if (number == 0 && operation == dsoPost && !after) {
    if (TField* v = ds.FindField("Version"); v && Trim(v->AsString()).empty()) v->SetAsString("1.00");
  }
  if (number == dnFields && operation == dsoDelete && after) {
    // Runs after the deletion, so the removed field is no longer offered as a main field.
    rebuildLinkedFieldNames();
  }
  // The rights pages hold a row per user (group): none added or removed.
  if ((number == dnUsers || number == dnGroups) && !after && (operation == dsoInsert || operation == dsoDelete))
    throw Exception(Form()->Caption() + ": строки прав не добавляются и не удаляются");
  // The locks belong to the current row, so they are set again whenever the cursor moves or a row
  // is added.
  if ((number == dnFields || number == dnUsers) && after && (operation == dsoScroll || operation == dsoInsert))
    lockColumns(number);
}

// The grid's columns that the current row's values lock are read-only.
void TaxLayers::lockColumns(int number) {
  TCoolGrid* g = GridNo(number);
  for (int i = 0; g && i < g->ColumnCount(); ++i) {
    TColumn* c = g->Columns(i);
    std::string name = c->FieldName;
    if (number == dnFields) {
      // A grid column is matched by the first field its rule clears, so "EnumName;ENUMREF" is
      // found under EnumName.
      for (const auto& l : kLockable)
        if (SameText(Split(l.fields, ';', true, true).front(), name)) name = l.column;
      bool lockable = false;
      for (const auto& l : kLockable) lockable = lockable || SameText(l.column, name);
      // Columns without a rule keep the read-only mark that buildColumns gave them.
      if (!lockable) continue;
    } else if (!StartsWithText(name, "Check") && name.find("IsReject") == std::string::npos) {
      // On the users page the headers and notes were made read-only for good; without this skip
      // CanModifyColumn would answer true for them and open them.
      continue;
    }
    c->ReadOnly = !CanModifyColumn(number, name);
  }
}

void TaxLayers::BeforeApplyUpdates() {
  TStaticSet& ds = Set(dnFields);
  if (!ds.Active()) return;
  // Two fields of a layer may not share a key number. Null and 0 both mean "not in the key" and
  // may repeat. Throwing here stops the save before any statement is run.
  std::set<int> keys;
  for (int i = 0; i < ds.RecordCount(); ++i) {
    const Variant k = ds.Value(i, "NaturalKey");
    if (k.IsClear() || k.AsInt() == 0) continue;
    if (!keys.insert(k.AsInt()).second) throw Exception(kSameNaturalKeys);
  }
}

bool TaxLayers::RunsStatement(int number, TScriptSection section, int index, TStaticSet& ds, TRecordBuffer buf) {
  // The other sections and pages run all their statements. For the two rights pages the script
  // lists every possible statement, and the tests below pick those that this row's change calls
  // for.
  if (section != TScriptSection::ModifyData || (number != dnUsers && number != dnGroups)) return true;
  // Reads from the record buffer passed in and not from the current row, as the cursor may stand
  // elsewhere. A missing field or a null counts as 0.
  auto v = [&](const std::string& name) {
    TField* f = ds.FindField(name);
    const Variant x = f ? f->GetBufValue(buf) : Variant::Null();
    return x.IsClear() ? 0 : x.AsInt();
  };
  auto isNull = [&](const std::string& name) {
    TField* f = ds.FindField(name);
    return !f || f->GetBufValue(buf).IsClear();
  };
  // Even statements serve ExecTask and odd ones ModifyData, by their order in the script; index /
  // 2 then gives grant, take back or change of the exclusion.
  const std::string part = index % 2 == 0 ? "ExecTask" : "ModifyData";
  const int check = v("Check" + part), old = v("OLDCheck" + part);
  if (number == dnGroups) {
    // Granted now and not before runs the insert; granted before and not now runs the delete. An
    // unchanged row runs neither.
    if (index < 2) return check == 1 && old != 1;
    return check != 1 && old == 1;
  }
  const int reject = v(part + "IsReject"), oldNot = v("OLDNotCheck" + part);
  const bool onlyUpdate = v(part == "ExecTask" ? "ExecTaskOnlyUpdateScript" : "ModifyDataOnlyUpDateScript") == 1;
  // True only for a step up to 1, so a value that was 1 already does not ask for a second insert.
  auto became = [](int now, int before) { return now == 1 && before != 1; };
  switch (index) {
    case 0:
    // Inserting needs that no row exists yet. Excluding an inherited right does just this: ID is
    // null and reject goes from 0 to 1, so a row with IsReject 1 is added.
    case 1: return isNull(part + "ID") && (became(check, old) || became(reject, oldNot));
    case 2:
    // Unticking the user's own grant, old 1 and check 0, deletes his row. A change made through
    // the exclusion has onlyUpdate set and is kept from deleting.
    case 3: return !onlyUpdate && ((old == 1 && check != 1) || (oldNot == 1 && reject != 1));
    // Lifting an exclusion from an inherited right has an ID, check 1, reject 0 and oldNot 1, so
    // IsReject of the existing row becomes 0 and the row stays.
    default: return onlyUpdate && !isNull(part + "ID") && check == 1 && reject != oldNot;
  }
}

// ---------------------------------------------------------------------------
// Interface events, menu.

bool TaxLayers::CanAction(int action, const AutoVariant& params) {
  // The alias action is allowed in any state of the form.
  return action == kFixedAliasAction || TaxMaster5Detail::CanAction(action, params);
}

AutoVariant TaxLayers::ExecAction(int action, const AutoVariant& params) {
  if (action != kFixedAliasAction) return TaxMaster5Detail::ExecAction(action, params);
  // A null, empty or missing parameter lifts the fixed alias. It is kept apart from remembered_
  // because InitializeItf empties that map and then puts the fixed alias back.
  fixedAlias_ = params.IsNull() || params.IsEmpty() || params.IsMissing() ? std::string() : Trim(params.AsString());
  remembered_["СлоиАлиас"] = fixedAlias_;
  return AutoVariant();
}

void TaxLayers::InitializeItf() {
  // Drops what an earlier session of the form left: field names and panel values. The fixed alias
  // alone is carried over.
  fieldNames_.clear();
  remembered_.clear();
  if (!fixedAlias_.empty()) remembered_["СлоиАлиас"] = fixedAlias_;
}

void TaxLayers::ActivateInterface() {
  // Adds this form's parameters to the panel; without a panel the filter works from remembered_
  // alone.
  Ptr<IParamsCollection> coll = ParamsCollection();
  if (!coll) return;
  const char* params[][3] = {{"Лицевой счет (владелец)", kFacialAccParam, kFacialAccMask},
                             {"Имя слоя", "СлоиИмя", ""},
                             {"Адиас слоя", "СлоиАлиас", ""}};
  for (const auto& p : params) {
    // A parameter already on the panel, perhaps shared with another section, keeps its caption and
    // value.
    if (coll->Exists(p[1])) continue;
    Ptr<IParam> param = coll->InsertParam(coll->Count());
    param->Set_Caption(p[0]);
    param->Set_Name(p[1]);
    if (*p[2]) param->Set_EditMask(p[2]);
    // Gives back the value that DeActivate saved or that the alias action fixed.
    if (auto it = remembered_.find(p[1]); it != remembered_.end()) param->Set_Value(it->second);
    lastParam_ = param;
  }
}

void TaxLayers::DeActivate(const AutoVariant& params) {
  // The values are read before the base class deactivates the form. ActivateInterface puts them
  // back and panelText falls back on them while there is no panel.
  if (Ptr<IParamsCollection> coll = ParamsCollection())
    for (const char* name : {kFacialAccParam, "СлоиИмя", "СлоиАлиас"}) {
      const Variant v = coll->ValueByName(name);
      remembered_[name] = v.IsClear() ? std::string() : v.AsString();
    }
  TaxMaster5Detail::DeActivate(params);
}

void TaxLayers::CloseConnections() {
  // The panel's parameter and the menu are let go before the base class closes the rest; menu_
  // itself stays owned by the form.
  lastParam_ = nullptr;
  SetMainMenu(nullptr);
  TaxMaster5Detail::CloseConnections();
}

// The button runs no check of the formula; it shows a fixed message.
void TaxLayers::CheckFormula() { ShowMessage(kCheckFormulaGone); }

// ---------------------------------------------------------------------------
// The editors shared with the layer-description editor. They work on the
// columns of field descriptions ("ИмяПоля", "Формула", "НатуральныйКлюч"
// ...): the fields page is handed over as such rows and what the editor
// changed comes back.

namespace {

// Wraps the set as an interface so it can travel in a parameter bag. The cast goes through IObject
// to name one path to IInterface.
Variant DataSetValue(TStaticSet& ds) { return Variant(static_cast<IInterface*>(static_cast<IObject*>(&ds))); }

}  // namespace

void TaxLayers::EditFieldFormula() {
  TStaticSet& ds = Set(dnFields);
  if (!ds.Active() || ds.IsEmpty()) return;
  // An edit still open is posted first, so the editor starts from what the user sees in the row.
  if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert) ds.Post();
  const std::string current = TextOf(ds, "FIELDNAME");
  auto rows = Make<TStaticSet>();
  rows->AddFieldDef("ИмяПоля", TFieldType::ftString, 255);
  rows->AddFieldDef("Формула", TFieldType::ftString, 2 * kFormulaPart);
  rows->Open();
  // The place of the current field among the temporary rows; the editor is opened on that row.
  TBookmark at = 0;
  bool found = false;
  // Every field name goes along, but only the current field carries its formula. The names are
  // those readFields gathered, and a current name that is not among them ends the method at the
  // test below.
  for (const std::string& name : fieldNames_) {
    rows->Append();
    rows->FieldByName("ИмяПоля")->SetAsString(name);
    // The flag makes sure that of several equal names only the first gets the formula and the
    // bookmark.
    if (!found && SameText(name, current)) rows->FieldByName("Формула")->SetAsString(TextOf(ds, "FORMULA"));
    rows->Post();
    if (!found && SameText(name, current)) {
      at = rows->GetBookmark();
      found = true;
    }
  }
  if (!found) return;
  rows->GotoBookmark(at);
  // The bag names the column to edit and hands over the rows. The editor works on this very set,
  // so its result is read from the same rows afterwards.
  Ptr<IParamValues> bag = NewParams({{"ИмяПоля", Variant(std::string("Формула"))}, {"ДатаСет", DataSetValue(*rows)}});
  CreateController(kShowEditorController)->Perform(bag.get());
  // The editor may leave the row in edit; posting it brings the last change in before the value is
  // read.
  if (rows->State() != TDataSetState::dsBrowse) rows->Post();
  const std::string edited = TextOf(*rows, "Формула");
  // An unchanged formula returns here, so the field is not marked as modified for nothing.
  if (edited == TextOf(ds, "FORMULA")) return;
  // The write fires formulaChanged, which splits the text into FORMULA1 and FORMULA2; the post has
  // to come after that.
  Put(ds, "FORMULA", edited.empty() ? Variant::Null() : Variant(edited));
  ds.Post();
}

void TaxLayers::EditNaturalKey() {
  TStaticSet& ds = Set(dnFields);
  if (!ds.Active() || ds.IsEmpty()) return;
  // Posted before the walk, since the loop below moves the cursor through the rows.
  if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert) ds.Post();
  auto rows = Make<TStaticSet>();
  rows->AddFieldDef("ИмяПоля", TFieldType::ftString, 255);
  rows->AddFieldDef("НатуральныйКлюч", TFieldType::ftInteger);
  rows->Open();
  const TBookmark here = ds.GetBookmark();
  // The bookmark of each field in the order its row was added. Entry i belongs to temporary row i,
  // and this pairing is how the numbers find their way back.
  std::vector<TBookmark> fields;
  TBookmark at = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    rows->Append();
    rows->FieldByName("ИмяПоля")->SetAsString(TextOf(ds, "FIELDNAME"));
    const int key = IntOf(ds, "NaturalKey", 0);
    // Fields outside the key go over as null and not as 0.
    if (key > 0) rows->FieldByName("НатуральныйКлюч")->SetAsInteger(key);
    rows->Post();
    fields.push_back(ds.GetBookmark());
    if (fields.back() == here) at = rows->GetBookmark();
  }
  ds.GotoBookmark(here);
  // Zero means the current row was not met during the walk, so there is no row to open the editor
  // on.
  if (!at) return;
  rows->GotoBookmark(at);
  Ptr<IParamValues> bag =
      NewParams({{"ИмяПоля", Variant(std::string("НатуральныйКлюч"))}, {"ДатаСет", DataSetValue(*rows)}});
  CreateController(kShowEditorController)->Perform(bag.get());
  if (rows->State() != TDataSetState::dsBrowse) rows->Post();
  // The order the window gave back, field by field.
  std::size_t i = 0;
  // Rows are matched by position, not by name, so equal field names do no harm. The bound on
  // fields.size() leaves out any rows past the ones handed over.
  for (rows->First(); !rows->Eof() && i < fields.size(); rows->Next(), ++i) {
    TField* key = rows->FieldByName("НатуральныйКлюч");
    // Null and 0 are treated alike on both sides, so a field that was outside the key and stays
    // there is not touched.
    const int now = key->IsNull() ? 0 : key->AsInteger();
    ds.GotoBookmark(fields[i]);
    if (now == IntOf(ds, "NaturalKey", 0)) continue;
    Put(ds, "NaturalKey", now > 0 ? Int(now) : Variant::Null());
    ds.Post();
  }
  // The loop leaves the cursor on the last field it went to; the user gets his own row back.
  ds.GotoBookmark(here);
}

void TaxLayers::TakeFromLayer() {
  TStaticSet& ds = Set(dnFields);
  if (!ds.Active()) return;
  if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert) ds.Post();
  Ptr<ILayer> layer;
  // Both a failed call and an empty result count as failure. The layer gives the rows the columns
  // of a field description, which the shared editor works on.
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(kFieldDescriptionsAlias, layer) || !layer)
    throw Exception(std::string("Не удалось создать слой ") + kFieldDescriptionsAlias);
  // Finalizes the layer however the method ends, an exception included. It swallows errors because
  // one thrown from a destructor while another is on its way would end the program.
  struct TLayerGuard {
    Ptr<ILayer>& l;
    ~TLayerGuard() {
      if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(l))) {
        try {
          o->Finalize();
        } catch (...) {
        }
      }
    }
  } guard{layer};
  // The layer is opened without rows; it serves as a typed container for this layer's fields.
  layer->OpenEmpty();
  TStaticSet& rows = *layer->GetData();
  const std::string alias = TextOf(Set(0), "Alias");
  // The place to come back to. It has a meaning only if the page has rows, which is why the moves
  // back are guarded by fields.empty().
  const TBookmark here = ds.GetBookmark();
  std::vector<TBookmark> fields;
  TBookmark at = 0;
  // Copies one value by names and does nothing when either side lacks the field. The read-only
  // mark of the target is lifted for the write and put back after it.
  auto copy = [](TStaticSet& from, const char* fromName, TStaticSet& to, const char* toName) {
    TField* f = from.FindField(fromName);
    TField* t = to.FindField(toName);
    if (!f || !t) return;
    const bool locked = t->ReadOnly();
    t->SetReadOnly(false);
    if (f->IsNull()) t->Clear();
    else t->SetValue(f->AsVariant());
    t->SetReadOnly(locked);
  };
  for (ds.First(); !ds.Eof(); ds.Next()) {
    rows.Append();
    // The table is read from right to left here, from the page's column to the description's; the
    // loop for added fields goes the other way.
    for (const auto& [descr, own] : kDescriptionColumns) copy(ds, own, rows, descr);
    if (TField* a = rows.FindField("СлойАлиас")) a->SetAsString(alias);
    rows.Post();
    fields.push_back(ds.GetBookmark());
    if (fields.back() == here) at = rows.GetBookmark();
  }
  if (!fields.empty()) ds.GotoBookmark(here);
  // The handed-over rows start with no pending changes of their own.
  rows.CommitUpdates();
  if (at) rows.GotoBookmark(at);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
  CreateController(kShowTakeFromController)->Perform(bag.get());
  if (rows.State() != TDataSetState::dsBrowse) rows.Post();
  // The formulas written and the fields added come back to the page.
  std::size_t i = 0;
  // The rows that were handed over come first and are matched by position; whatever follows them
  // is a field the editor added. The counter moves in the loop header, so each continue still
  // advances it.
  for (rows.First(); !rows.Eof(); rows.Next(), ++i) {
    if (i < fields.size()) {
      ds.GotoBookmark(fields[i]);
      const std::string formula = TextOf(rows, "Формула");
      // For a field that was there before, only the formula is taken back, and only if it differs.
      // Other changed columns of its row are not copied.
      if (formula == TextOf(ds, "FORMULA")) continue;
      Put(ds, "FORMULA", formula.empty() ? Variant::Null() : Variant(formula));
      ds.Post();
      continue;
    }
    // An added field becomes a new row of the page. ID and RECORDINDEX are left out of the copy,
    // as they belong to the editor's rows; InitPKDetail supplies this layer's ID.
    ds.Append();
    for (const auto& [descr, own] : kDescriptionColumns)
      if (!SameText(own, "ID") && !SameText(own, "RECORDINDEX")) copy(rows, descr, ds, own);
    ds.Post();
  }
  // The cursor goes back when exactly as many rows returned as were sent. If fields were added, it
  // stays on the last of them.
  if (!fields.empty() && i == fields.size()) ds.GotoBookmark(here);
  // Back to the designer's own window.
  if (Form()) Form()->SetFocus();
}

void TaxLayers::ClearLayersCache() {
  Ptr<vz::ILayersMan> man = ProjectService<vz::ILayersMan>("ILayersMan");
  // Without the service there is nothing to refresh, and the exception reaches the user as a
  // message through the menu's handler.
  if (!man) throw Exception("модуль TaxLayerTasks немогу получить интерфейс ILayerMan");
  man->RefreshCache();
}

void TaxLayers::ClearSettingsCache() {
  try {
    // The factory is refreshed first, then the settings manager it gives, if that object can be
    // refreshed. Either failing ends the attempt quietly.
    ObjectFactory().Refresh();
    if (auto r = ObjectFactory().GetObjectAs<IRefreshable>("LayersEntityManager")) r->Refresh();
  } catch (...) {
    // Refreshed the next time.
  }
}

void TaxLayers::ClearAllCaches() {
  // The settings come first: that step swallows its errors, while clearing the layers may throw,
  // and then the settings have been dealt with already.
  ClearSettingsCache();
  ClearLayersCache();
}

}  // namespace vt::la
