/*
 * Two lookups without state of their own beyond a constant table. The classifier half goes from a
 * name to its table row, then from the row's code to a mask, which a system property can override
 * at run time. The attribute half is a pure decision over role and type numbers.
 */
#include "lib/foundation/LayerFieldRules.h"

#include <algorithm>

#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Row order is also the order of names in GetClsList. Masks are found by code, so both rows with
// code 47 share one mask property.
const std::vector<TLayerClsItem> kClsTable = {
    {2, "KFSR"},          {3, "KVSR"},           {4, "KVR"},           {5, "KCSR"},         {7, "KESR"},
    {8, "SubKESR"},       {9, "KD"},             {11, "DocTypeCls"},   {12, "RegionCLS"},   {13, "FinSourceCls"},
    {41, "FacialAccCls"}, {49, "MeansTypeCls"},  {55, "OKDP"},         {60, "MeasurementCls"}, {61, "TenderObjects"},
    {69, "DirectionCLS"}, {27, "FinTypeCls"},    {28, "FactCls"},      {50, "RejectCls"},   {45, "PaySymbolCls"},
    {47, "TypeOperation"}, {43, "PayTypeCls"},   {46, "BuhPaymentCls"}, {47, "OperationTypeCls"}, {71, "BuhOperationCls"},
};

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

const std::vector<TLayerClsItem>& LayerClsTable() { return kClsTable; }

std::string GetClsList() {
  std::string r;
  for (const auto& c : kClsTable) r += (r.empty() ? "" : ",") + std::string(c.Name);
  return r;
}

std::string ClsMaskOfKind(int kind) {
  const std::string set = Trim(SystemProperties::Get("Классификаторы.Маска." + std::to_string(kind)));
  // A property of blanks only is trimmed to empty and so counts as unset.
  if (!set.empty()) return set;
  return kind == 9 ? "0 00 00000 00 0000 000" : std::string();
}

bool GetClsMaskByClsName(const std::string& name, std::string& mask) {
  mask.clear();
  for (const auto& c : kClsTable) {
    if (name != c.Name) continue;
    mask = ClsMaskOfKind(c.Code);
    // Runs after the lookup, so masks set by property are converted too: "99.9" becomes "00.0". A
    // known name without a mask still returns true, with mask empty.
    std::replace(mask.begin(), mask.end(), '9', '0');
    return true;
  }
  return false;
}

bool CanModifyFieldAttribute(TFieldAttribute attribute, int r, int t, bool applied) {
  // The applied types count only where the current editor knows them.
  const int a21 = applied ? 21 : -2, a22 = applied ? 22 : -2;
  switch (attribute) {
    case TFieldAttribute::ReadOnly: return In(r, {1, 2, 4}) || In(t, {14, 19});
    case TFieldAttribute::Required: return In(r, {1, 2});
    case TFieldAttribute::FieldSize: return In(t, {3, 10, 20, a21});
    case TFieldAttribute::Mask: return In(t, {1, 2, 3, 4, 6, 10, 20, a21, a22});
    case TFieldAttribute::EnumName: return In(t, {8, 18});
    case TFieldAttribute::AggregateFunc: return In(r, {2, 3});
    case TFieldAttribute::ClsName: return In(t, {6, 13, 14, 15, 19, a22});
    case TFieldAttribute::AggregationType:
      // Type 13 is open in any role, but type 1 only in roles 1 and 2.
      return In(t, {6, 13, 14, 19, a22}) || (In(r, {1, 2}) && In(t, {1, 3, 5, 6, 10, 12, a22}));
    // The exclusion matters for the role test: role 1 with type 15 stays locked.
    case TFieldAttribute::NaturalKey: return (In(r, {1, 2}) || In(t, {6, 13, a22})) && t != 15;
    case TFieldAttribute::ClsStoredName: return t == 13;
  }
  return true;
}

}  // namespace vt
