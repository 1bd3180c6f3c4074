#pragma once
// Readers of the level descriptions of the hierarchical form: the rules of
// their attributes, and the two forms of our own that describe a level's
// dataset fields and its grid.
//
// Attributes: a string gives its text (the default when absent); an
// integer its text read as a decimal integer (the default when absent or
// no number); a boolean is true exactly when its text is "True" in any
// case (the default when absent). A required attribute that is missing
// raises "не задан обязательный атрибут A элемента E".
//
// The DataSet element: one Field element per field, in order.
//
//   <DataSet>
//     <Field Name="ID" Type="Integer" Visible="False"/>
//     <Field Name="Мероприятие" Type="String" Size="255" Label="Мероприятие" Required="True"/>
//     <Field Name="Сумма" Type="Float" Label="Сумма, руб." ReadOnly="True"/>
//   </DataSet>
//
//   Name      required, not empty, once per dataset (ignoring case)
//   Type      required: String, Integer, Largeint, Boolean, Float, Currency,
//             Date, DateTime or Memo (ignoring case)
//   Size      the size of a string field (0 or absent: the class default;
//             at most 65535)
//   Label     the display label (absent: the name)
//   Visible   default True; ReadOnly, Required default False
//   ClsName   of a String field: the field holds a code of that named
//             classifier (KESR, KFSR, OKDP ...)
//
// The Grid element: the grid's settings as attributes, one Column element
// per column, in order.
//
//   <Grid Editing="True" MultiSelect="True" ShowFooter="True" TitleSort="True">
//     <Column FieldName="Мероприятие" Caption="Мероприятие" Width="240"/>
//     <Column FieldName="Сумма" Width="110" Summary="Sum" DisplayFormat=",0.00" ReadOnly="True"/>
//   </Grid>
//
//   Grid      Editing, MultiSelect, RowSelect, ShowFooter, AutoPost,
//             TitleSort (booleans, default False) set the grid's options;
//             ReadOnly (default False); TitleHeight, RowHeight (pixels,
//             0 or absent: as the grid has them)
//   Column    FieldName required; Caption (absent: none, the field's label
//             shows); Width (default 80; a negative width is taken as the
//             default); Visible (default True); ReadOnly, Fixed, WordWrap,
//             CheckBox (the value as a check box; an integer checked by 1)
//             (default False); Summary: Sum, Count, Max, Min, Average or
//             None (ignoring case; anything else raises); DisplayFormat;
//             ButtonStyle: Auto, Ellipsis, DropDown or None (ignoring
//             case; anything else raises); PickList: items separated by ";"
//
// An unknown attribute is left alone; an unknown child element of DataSet
// or Grid raises (a misspelt Field or Column would otherwise vanish).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/xml/XmlDom.h"

namespace vt {
class TStaticSet;
class TCoolGrid;
class TColumn;
}  // namespace vt

namespace vt::la {

std::string XmlStrAttr(IXmlElement& e, const std::string& name, const std::string& def = "");
int XmlIntAttr(IXmlElement& e, const std::string& name, int def);
bool XmlBoolAttr(IXmlElement& e, const std::string& name, bool def);
// The attribute's text; raises when the element lacks it.
std::string XmlRequiredAttr(IXmlElement& e, const std::string& name);

// Adds the fields the DataSet element describes to a closed dataset.
// Raises for a missing element.
void XmlToDataSetFields(TStaticSet& dataSet, const Ptr<IXmlElement>& element);
// The same, with the classifier names of the named-classifier fields (a
// String field with the attribute ClsName: its code of that classifier) by
// field name.
void XmlToDataSetFields(TStaticSet& dataSet, const Ptr<IXmlElement>& element,
                        std::vector<std::pair<std::string, std::string>>& namedCls);
// Applies the settings of the Grid element to the grid.
void XmlToGridParams(TCoolGrid& grid, const Ptr<IXmlElement>& element);
// The columns of the Grid element, made for the grid (not placed in it).
std::vector<std::unique_ptr<TColumn>> XmlToGridColumns(TCoolGrid& grid, const Ptr<IXmlElement>& element);

}  // namespace vt::la
