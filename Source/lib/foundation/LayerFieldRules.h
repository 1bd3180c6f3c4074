#pragma once
// Rules of layer field descriptions shared by the layer-description editor
// of the data engine and the designer of the layer-administration library
// (one source, built into both): the classifier table with its masks and
// which attributes of a field description its role and type leave open.

#include <string>
#include <vector>

namespace vt {

// One row of the classifier table.
struct TLayerClsItem {
  int Code;
  const char* Name;
};
// The 25 classifiers in their order (code 47 twice).
const std::vector<TLayerClsItem>& LayerClsTable();
// The classifier names joined by commas.
std::string GetClsList();
// The edit mask of a classifier kind: the system property
// "Классификаторы.Маска." + kind when set, else the built-in mask of the
// kind (kind 9, income codes: "0 00 00000 00 0000 000"; others: none).
std::string ClsMaskOfKind(int kind);
// The edit mask of a classifier by its exact name, every "9" turned into
// "0"; false (empty mask) for a name not in the table.
bool GetClsMaskByClsName(const std::string& name, std::string& mask);

// The attributes of a field description that its role and type may lock.
enum class TFieldAttribute {
  ReadOnly,
  Required,
  FieldSize,
  Mask,
  EnumName,
  AggregateFunc,
  ClsName,
  AggregationType,
  NaturalKey,
  ClsStoredName
};
// Whether the attribute is open for a field of that role and type (-1:
// none). appliedTypes adds the applied type (21) and the string classifier
// (22), which the current editor knows and the legacy designer does not.
bool CanModifyFieldAttribute(TFieldAttribute attribute, int role, int type, bool appliedTypes);

}  // namespace vt
