#pragma once
// Natural key of a layer: the ordered fields that identify a record by its
// content. Computed from a fields description (NaturalKey positions, reference
// fields of type 13 with their linked fields, caption-context parts marked by
// AGGREGATIONTYPE 3 and 4) and cached by the layer description.

#include <string>

#include "platform/core/Variant.h"

namespace vt {

class TLayerFieldsDescription;
class ILayer;

// The three lists of one computation, as comma texts.
struct TNaturalKeyLists {
  std::string Key;     // names of the key fields
  std::string Marked;  // the same, "*" before every reference field
  std::string Store;   // the stored columns that make up the key
};

// Computes the lists; with captionContext the parts taken from the caption's
// context come first. The fields description's cursor, order and filter are
// left as they were.
TNaturalKeyLists ComputeNaturalKey(TLayerFieldsDescription& fields, bool captionContext);

// Cache kept by a layer description.
struct TNaturalKeyCache {
  int State = 0;  // 0 not computed, 1 no natural key, 2 defined
  std::string Key;
  std::string Marked;
  std::string Store;
  std::string StoreWithCaptionContext;  // "-" marks a computed empty list

  // Open of the description: state 0, the plain lists emptied.
  void Clear() {
    State = 0;
    Key.clear();
    Marked.clear();
    Store.clear();
  }
};

// The texts of the natural-key fields (the description's stored natural-key
// list) of the layer's current record, as an array 0..count-1.
Variant GetNaturalKeyValues(ILayer* layer);

// "label=text; " for every natural-key field of the current record, the
// final blank dropped ("Код=01;"); empty for an empty key list.
std::string GetDocName(ILayer* layer);

}  // namespace vt
