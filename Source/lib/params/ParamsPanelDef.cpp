/*
 * Gives typed access to the rows of the three parameter panel layers. The list classes at the end
 * are registered under the layers' aliases and wrap each row buffer in the record class that fits
 * its layer. The getters and setters then map one property to one named column of that buffer,
 * turning clear values into 0 or empty text on the way. Records reach each other by ID: an
 * assembly finds its parameters as a detail, and a parameter finds its style through the style
 * code and keeps it for the next call.
 */
#include "lib/params/ParamsPanelDef.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/params/ParamsPanel.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"

namespace vt {

namespace {

// A clear column reads as 0, so the typed getters cannot tell a missing number from a stored 0.
// Code that needs the difference has to ask for the attribute itself.
int IntOfParamsPanelDef(IEntity* record, const char* column) {
  const Variant v = record->Get_AttributeValue(column);
  return v.IsClear() ? 0 : v.AsInt();
}

// Flags are kept as the dataset's (true as -1) and read as not zero.
bool BoolOfParamsPanelDef(IEntity* record, const char* column) { return IntOfParamsPanelDef(record, column) != 0; }
Variant BoolValueParamsPanelDef(bool v) { return Variant(v ? -1 : 0); }

// Looks up the rows of the layer behind alias whose link column holds this record's ID. A nil
// answer becomes a new empty list, so callers can loop without a check; adding to that list
// changes nothing in the layer.
Ptr<IList> DetailOrEmpty(TRecordAdapter* record, const char* alias, const char* link) {
  Ptr<IList> found = record->GetDetail(alias, link, RecordText(record, "ИД"));
  return found ? found : Ptr<IList>(Make<TArrayList>());
}

}  // namespace

// ---- Assemblies -------------------------------------------------------------------

int TParamsAssemblyDef::Get_ID() { return IntOfParamsPanelDef(this, "ИД"); }
void TParamsAssemblyDef::Set_ID(int v) { Set_AttributeValue("ИД", Variant(v)); }
std::string TParamsAssemblyDef::Get_Name() { return RecordText(this, "Название"); }
void TParamsAssemblyDef::Set_Name(const std::string& v) { Set_AttributeValue("Название", Variant(v)); }
// The detail is looked up again on every call, and no order by position is made here; the panel
// model sorts the parameters itself.
Ptr<IList> TParamsAssemblyDef::Get_Params() { return DetailOrEmpty(this, kParamBaseDefAlias, "ИДСборки"); }

// ---- Parameter records ------------------------------------------------------------

int TParamBaseDef::Get_ID() { return IntOfParamsPanelDef(this, "ИД"); }
void TParamBaseDef::Set_ID(int v) { Set_AttributeValue("ИД", Variant(v)); }
std::string TParamBaseDef::Get_Caption() { return RecordText(this, "Заголовок"); }
void TParamBaseDef::Set_Caption(const std::string& v) { Set_AttributeValue("Заголовок", Variant(v)); }
std::string TParamBaseDef::Get_Name() { return RecordText(this, "Имя"); }
void TParamBaseDef::Set_Name(const std::string& v) { Set_AttributeValue("Имя", Variant(v)); }
// Passed through without conversion, unlike the other getters, so a null value stays distinct from
// empty text and from 0.
Variant TParamBaseDef::Get_Value() { return Get_AttributeValue("Значение"); }
void TParamBaseDef::Set_Value(const Variant& v) { Set_AttributeValue("Значение", v); }
int TParamBaseDef::Get_ValueType() { return IntOfParamsPanelDef(this, "ТипЗначения"); }
void TParamBaseDef::Set_ValueType(int v) { Set_AttributeValue("ТипЗначения", Variant(v)); }
int TParamBaseDef::Get_Level() { return IntOfParamsPanelDef(this, "Уровень"); }
void TParamBaseDef::Set_Level(int v) { Set_AttributeValue("Уровень", Variant(v)); }
std::string TParamBaseDef::Get_Mask() { return RecordText(this, "Маска"); }
void TParamBaseDef::Set_Mask(const std::string& v) { Set_AttributeValue("Маска", Variant(v)); }
bool TParamBaseDef::Get_Edit() { return BoolOfParamsPanelDef(this, "Редактирование"); }
void TParamBaseDef::Set_Edit(bool v) { Set_AttributeValue("Редактирование", BoolValueParamsPanelDef(v)); }
int TParamBaseDef::Get_Position() { return IntOfParamsPanelDef(this, "Позиция"); }
void TParamBaseDef::Set_Position(int v) { Set_AttributeValue("Позиция", Variant(v)); }
bool TParamBaseDef::Get_Enabled() { return BoolOfParamsPanelDef(this, "ВключитьОтключить"); }
void TParamBaseDef::Set_Enabled(bool v) { Set_AttributeValue("ВключитьОтключить", BoolValueParamsPanelDef(v)); }
bool TParamBaseDef::Get_Visible() { return BoolOfParamsPanelDef(this, "Видимость"); }
void TParamBaseDef::Set_Visible(bool v) { Set_AttributeValue("Видимость", BoolValueParamsPanelDef(v)); }
int TParamBaseDef::Get_Tag() { return IntOfParamsPanelDef(this, "Тэг"); }
void TParamBaseDef::Set_Tag(int v) { Set_AttributeValue("Тэг", Variant(v)); }
std::string TParamBaseDef::Get_ListValues() { return RecordText(this, "СписокЗначений"); }
void TParamBaseDef::Set_ListValues(const std::string& v) { Set_AttributeValue("СписокЗначений", Variant(v)); }
std::string TParamBaseDef::Get_ConditionType() { return RecordText(this, "ТипОграничения"); }
void TParamBaseDef::Set_ConditionType(const std::string& v) { Set_AttributeValue("ТипОграничения", Variant(v)); }

// Handler connections point to their parameter through "ИДЗаголовка". As with the other details, a
// nil answer becomes an empty list, so no connections and no detail look the same to the caller.
Ptr<IList> TParamBaseDef::GetConnections() {
  Ptr<IList> found = GetDetail(kHandlerConnectionDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
  return found ? found : Ptr<IList>(Make<TArrayList>());
}

Ptr<IParamBaseStyleDef> TParamBaseDef::Get_ParamStyle() {
  // The kept style is a record of another list and can go out of use while this record still holds
  // it. It is tested on every call, and once dropped it is looked up anew below.
  if (style_ && !CheckEntityState(Ptr<IInterface>(style_))) style_ = nullptr;
  // A null code skips the search. If the style layer itself cannot be had, the style just stays
  // empty and the check further down decides whether that is an error.
  if (!style_ && !IsNull("КодСтиля"))
    if (Ptr<ILayerEntityListEx> styles = SystemEntityList(kParamBaseStyleDefAlias)) {
      Ptr<IEntity> found;
      // The code is searched as the key of the style list. A code without a row leaves style_
      // empty, the same as a null code.
      if (styles->FindByKey({Get_AttributeValue("КодСтиля")}, found)) style_ = Query<IParamBaseStyleDef>(found);
    }
  // Covers a null code as well as a code that no style row has. If the record has no list or the
  // field is optional, the answer is nil, so callers have to test it.
  if (!style_ && List() && List()->FieldMustFill("КодСтиля"))
    throw EUnresolvRef(this, "Get_fParamStyle", "не найден стиль параметра \"" + Get_Name() + "\"");
  return style_;
}

// No style is written as Null and not as 0, because Get_ParamStyle skips the search only for a
// null code. The column is written first, so if that raises, the style kept before stays in place.
void TParamBaseDef::Set_ParamStyle(const Ptr<IParamBaseStyleDef>& v) {
  Set_AttributeValue("КодСтиля", v ? Variant(v->Get_ID()) : Variant::Null());
  style_ = v;
}

void TParamBaseDef::DoFinalize() {
  // The reference to the other list's record is let go before the base class takes this record
  // down.
  style_ = nullptr;
  TRecordAdapter::DoFinalize();
}

// ---- Styles -----------------------------------------------------------------------

int TParamBaseStyleDef::Get_ID() { return IntOfParamsPanelDef(this, "ИД"); }
std::string TParamBaseStyleDef::Get_Name() { return RecordText(this, "Наименование"); }
void TParamBaseStyleDef::Set_Name(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }
// The column name is a key into the layer, so it has to stay the same here and in the setter.
std::string TParamBaseStyleDef::Get_EditStyle() { return RecordText(this, "СтильРедватирования"); }
void TParamBaseStyleDef::Set_EditStyle(const std::string& v) { Set_AttributeValue("СтильРедватирования", Variant(v)); }
std::string TParamBaseStyleDef::Get_Options() { return RecordText(this, "Опции"); }
void TParamBaseStyleDef::Set_Options(const std::string& v) { Set_AttributeValue("Опции", Variant(v)); }

Ptr<IEntity> TParamsAssemblyDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TParamsAssemblyDef>(this, buffer));
}
Ptr<IEntity> TParamBaseDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TParamBaseDef>(this, buffer));
}
// Get_ParamStyle queries the row it finds for IParamBaseStyleDef, so the rows of this list have to
// be made as a class that implements it.
Ptr<IEntity> TParamBaseStyleDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TParamBaseStyleDef>(this, buffer));
}

void InitModule_uParamsConstraintDef() {
  RegisterEntityListClass<TParamsAssemblyDefList>(kParamsAssemblyDefAlias);
  RegisterEntityListClass<TParamBaseDefList>(kParamBaseDefAlias);
  RegisterEntityListClass<TParamBaseStyleDefList>(kParamBaseStyleDefAlias);
}

namespace {
// Runs during static initialization and hands over only the routine's address; the lists are
// registered when the routine is called. The comma expression is there to give the constant a
// value.
const bool kRoutineSetParamsPanelDef = (SetModuleInitRoutine("uParamsConstraintDef", &InitModule_uParamsConstraintDef), true);
}

}  // namespace vt
