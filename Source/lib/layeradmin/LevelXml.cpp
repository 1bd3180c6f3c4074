/*
 * Turns the parsed DataSet and Grid elements of a level into dataset fields, grid settings and
 * column objects. The builders read attributes through the Xml...Attr readers, look up type,
 * summary and button names in fixed tables, and report bad input by raising through Refuse. Fields
 * go into the caller's dataset one by one, so an error in a later Field leaves the earlier ones
 * added. Columns are instead collected in a vector that reaches the caller only when the whole
 * element was read.
 */
#include "lib/layeradmin/LevelXml.h"

#include <charconv>
#include <climits>

#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// Leaves out untouched on failure, which lets XmlIntAttr keep its default. The text is read into
// 64 bits first so that the range can be tested before narrowing: "2147483648" is refused instead
// of wrapping to a negative number.
bool ParseInt(const std::string& text, int& out) {
  std::int64_t v = 0;
  if (!TryTextToInt64(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// Being noreturn, it lets the lookup functions end in a refusal without a return value after it.
[[noreturn]] void Refuse(const std::string& what) { throw Exception(what); }

// Compares with the platform's own FieldTypeName texts, so the accepted spellings follow that
// function. A new type must be added to kTypes before a description can use it.
TFieldType FieldTypeByName(const std::string& type, const std::string& field) {
  static const TFieldType kTypes[] = {TFieldType::ftString,   TFieldType::ftInteger, TFieldType::ftLargeint,
                                      TFieldType::ftBoolean,  TFieldType::ftFloat,   TFieldType::ftCurrency,
                                      TFieldType::ftDate,     TFieldType::ftDateTime, TFieldType::ftMemo};
  for (TFieldType t : kTypes)
    if (SameText(type, FieldTypeName(t))) return t;
  Refuse("DataSet: неизвестный тип \"" + type + "\" поля " + field);
}

TSummaryKind SummaryByName(const std::string& text, const std::string& field) {
  static const std::pair<const char*, TSummaryKind> kKinds[] = {
      {"None", skNone}, {"Sum", skSum}, {"Count", skCount}, {"Max", skMax}, {"Min", skMin}, {"Average", skAverage}};
  for (const auto& [name, kind] : kKinds)
    if (SameText(text, name)) return kind;
  Refuse("Grid: неизвестный итог \"" + text + "\" колонки " + field);
}

TColumnButtonStyle ButtonStyleByName(const std::string& text, const std::string& field) {
  static const std::pair<const char*, TColumnButtonStyle> kStyles[] = {
      {"Auto", cbsAuto}, {"Ellipsis", cbsEllipsis}, {"DropDown", cbsDropDown}, {"None", cbsNone}};
  for (const auto& [name, style] : kStyles)
    if (SameText(text, name)) return style;
  Refuse("Grid: неизвестный вид кнопки \"" + text + "\" колонки " + field);
}

// Must run before the loops over ChildElements("Field") or ("Column"): those select by name and
// would pass over a misspelt element without a word.
void CheckChildren(IXmlElement& element, const char* parent, const char* child) {
  for (const Ptr<IXmlElement>& c : element.ChildElements())
    if (!SameXmlName(c->NodeName(), child))
      Refuse(std::string(parent) + ": неизвестный элемент " + c->NodeName() + " (ожидается " + child + ")");
}

}  // namespace

std::string XmlStrAttr(IXmlElement& e, const std::string& name, const std::string& def) {
  return e.HasAttribute(name) ? e.GetAttribute(name) : def;
}

// Text that is no number and a number outside int both give the default: with a default of 80,
// "abc" and "3000000000" each read as 80.
int XmlIntAttr(IXmlElement& e, const std::string& name, int def) {
  if (!e.HasAttribute(name)) return def;
  int v = def;
  return ParseInt(e.GetAttribute(name), v) ? v : def;
}

// The default counts only for an absent attribute. Visible="1" or Visible="" reads as false even
// where the default is true.
bool XmlBoolAttr(IXmlElement& e, const std::string& name, bool def) {
  if (!e.HasAttribute(name)) return def;
  return SameText(e.GetAttribute(name), "True");
}

// Only absence raises; an empty value is returned as it is, so callers that need a name trim the
// result and test it themselves.
std::string XmlRequiredAttr(IXmlElement& e, const std::string& name) {
  if (!e.HasAttribute(name)) Refuse("не задан обязательный атрибут " + name + " элемента " + e.NodeName());
  return e.GetAttribute(name);
}

void XmlToDataSetFields(TStaticSet& dataSet, const Ptr<IXmlElement>& element) {
  std::vector<std::pair<std::string, std::string>> namedCls;
  XmlToDataSetFields(dataSet, element, namedCls);
}

void XmlToDataSetFields(TStaticSet& dataSet, const Ptr<IXmlElement>& element,
                        std::vector<std::pair<std::string, std::string>>& namedCls) {
  // Cleared before the first check, so names from an earlier call don't survive even when this one
  // raises.
  namedCls.clear();
  if (!element) Refuse("в описании уровня нет элемента DataSet");
  CheckChildren(*element, "DataSet", "Field");
  for (const Ptr<IXmlElement>& f : element->ChildElements("Field")) {
    const std::string name = Trim(XmlRequiredAttr(*f, "Name"));
    if (name.empty()) Refuse("DataSet: поле без имени");
    const TFieldType type = FieldTypeByName(XmlRequiredAttr(*f, "Type"), name);
    const int size = XmlIntAttr(*f, "Size", 0);
    // An absent or unreadable Size has become 0 by now and passes; "-1" and "70000" raise. The
    // check covers fields of every type, though only strings use the size below.
    if (size < 0 || size > 65535) Refuse("DataSet: недопустимый размер " + f->GetAttribute("Size") + " поля " + name);
    // Looks in the dataset itself, so a clash with a field it held before this call is refused
    // too, not just a repeat within the element.
    if (dataSet.FindField(name)) Refuse("DataSet: поле " + name + " описано дважды");
    const std::string clsName = Trim(XmlStrAttr(*f, "ClsName", ""));
    if (!clsName.empty() && type != TFieldType::ftString)
      Refuse("DataSet: классификатор " + clsName + " у поля " + name + ", которое не строка");
    // A classifier name replaces the class of the field object, while type stays ftString, so Size
    // still applies to it.
    std::unique_ptr<TField> made =
        clsName.empty() ? CreateFieldOfType(type) : std::unique_ptr<TField>(std::make_unique<TNamedClsField>());
    // The dataset takes ownership of the field; the returned pointer is only borrowed to set the
    // remaining properties.
    TField* field = AddFieldToDataSet(dataSet, std::move(made), name, type == TFieldType::ftString ? size : 0);
    if (!clsName.empty()) namedCls.emplace_back(name, clsName);
    if (f->HasAttribute("Label")) field->SetDisplayLabel(f->GetAttribute("Label"));
    field->SetVisible(XmlBoolAttr(*f, "Visible", true));
    field->SetReadOnly(XmlBoolAttr(*f, "ReadOnly", false));
    field->SetRequired(XmlBoolAttr(*f, "Required", false));
  }
}

void XmlToGridParams(TCoolGrid& grid, const Ptr<IXmlElement>& element) {
  if (!element) Refuse("в описании уровня нет элемента Grid");
  static const std::pair<const char*, unsigned> kOptions[] = {
      {"Editing", cgoEditing},       {"MultiSelect", cgoMultiSelect}, {"RowSelect", cgoRowSelect},
      {"ShowFooter", cgoShowFooter}, {"AutoPost", cgoAutoPost},       {"TitleSort", cgoTitleSort}};
  // Starts from the options the grid already has: an absent attribute leaves its bit alone,
  // Editing="False" clears cgoEditing and Editing="True" sets it. ReadOnly below differs, as its
  // absence sets false.
  unsigned options = grid.Options();
  for (const auto& [name, bit] : kOptions) {
    if (!element->HasAttribute(name)) continue;
    options = XmlBoolAttr(*element, name, false) ? (options | bit) : (options & ~bit);
  }
  grid.SetOptions(options);
  grid.SetReadOnly(XmlBoolAttr(*element, "ReadOnly", false));
  // Zero, negative and unreadable heights all leave the grid's present height in place.
  if (const int h = XmlIntAttr(*element, "TitleHeight", 0); h > 0) grid.SetTitleHeight(h);
  if (const int h = XmlIntAttr(*element, "RowHeight", 0); h > 0) grid.SetRowHeight(h);
}

std::vector<std::unique_ptr<TColumn>> XmlToGridColumns(TCoolGrid& grid, const Ptr<IXmlElement>& element) {
  if (!element) Refuse("в описании уровня нет элемента Grid");
  CheckChildren(*element, "Grid", "Column");
  std::vector<std::unique_ptr<TColumn>> columns;
  for (const Ptr<IXmlElement>& c : element->ChildElements("Column")) {
    const std::string field = Trim(XmlRequiredAttr(*c, "FieldName"));
    if (field.empty()) Refuse("Grid: колонка без поля");
    auto column = std::make_unique<TColumn>(&grid);
    column->FieldName = field;
    column->Title.Caption = XmlStrAttr(*c, "Caption");
    const int width = XmlIntAttr(*c, "Width", 80);
    // Only negative widths fall back to 80; an explicit 0 is kept.
    column->Width = width < 0 ? 80 : width;
    if (!XmlBoolAttr(*c, "Visible", true)) column->Options |= coHidden;
    column->ReadOnly = XmlBoolAttr(*c, "ReadOnly", false);
    column->Fixed = XmlBoolAttr(*c, "Fixed", false);
    column->WordWrap = XmlBoolAttr(*c, "WordWrap", false);
    if (XmlBoolAttr(*c, "CheckBox", false)) column->Options |= coCheckBox;
    // An empty Summary="" counts as present and raises, because it matches no name in the table;
    // leaving the attribute out keeps the column's initial kind.
    if (c->HasAttribute("Summary")) column->Summary.Kind = SummaryByName(c->GetAttribute("Summary"), field);
    column->Summary.DisplayFormat = XmlStrAttr(*c, "DisplayFormat");
    if (c->HasAttribute("ButtonStyle")) column->ButtonStyle = ButtonStyleByName(c->GetAttribute("ButtonStyle"), field);
    if (c->HasAttribute("PickList")) column->PickList = Split(c->GetAttribute("PickList"), ';', true, true);
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace vt::la
