#pragma once
// System fields: the columns a layer's dataset carries besides the fields
// its LayerFields rows describe (row identifier, LayerRef and, for layers in
// the shared layer-data tables or in CalcData, the bookkeeping columns of
// documents). The layer description adds them to its fields description.

#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct ILayerFieldsDescriptionInternal;
struct ILayer;

// Tables shared by many layers and told apart by LayerRef: "LayerData",
// optionally followed by digits (any letter case).
bool IsTableOfLayerDataClass(std::string_view tableName);
// A layer-data table, also under the prefix "A_" ("A_LayerData").
bool IsLayerDataTable(std::string_view tableName);
// The calculated-data table "CalcData" (any letter case).
bool IsCalcDataTable(std::string_view tableName);

// Mask of the system field FacialAccCls (a classifier, type 6).
inline constexpr const char* kFacialAccClsMask = "999.99.999.9";

struct TSystemFieldSpec {
  std::string Name;
  int FieldType = 1;
  int FieldRole = 0;
  bool SaveIntoDB = true;
};

// The system fields of a layer, in the order they are added. layerData: the
// layer's table is a layer-data table; calcData: it is CalcData;
// multiBudget: the layer is multi-budget.
std::vector<TSystemFieldSpec> SystemFieldsFor(bool layerData, bool calcData, bool multiBudget);

// Refuses a field the user may not set (the host's --set, a script's
// FieldValue): a system field (the row's identifier, its layer, its
// bookkeeping columns) or a field the layer describes as read-only; the
// message names the field and the layer's alias. A name the layer does not
// describe passes (its caller names that error).
void CheckSettableField(ILayer& layer, const std::string& alias, const std::string& name);

// Adds every system field the fields description does not have yet (names
// compared ignoring case): a new hidden record with FieldName and DBName the
// name, type, role and SaveIntoDB of the list; FacialAccCls becomes a
// classifier with the mask above.
void AddSystemFieldsTo(ILayerFieldsDescriptionInternal& fields, bool layerData, bool calcData, bool multiBudget);

}  // namespace vt
