#pragma once
// The handbook link of a reference field (field type 13): the least of a
// handbook link that the engine itself needs. It names the handbook layer
// (the field's subtype name), opens it through the owner layer's entity
// manager (its cache restricts the handbook to its own rows) and maps the
// owner's fields onto the handbook's: the reference field itself onto the
// handbook field its linked name gives ("ID" when it gives none), and every
// field linked to it onto the handbook field of its linked name (a key pair
// unless its role is 4). The layer's customizer answers it as the field's
// linked-field information; the natural-key calculation, joins, the handbook
// accessor and dotted attributes read it.

#include <string>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerJoins.h"

namespace vt {

class TReferenceHandbookLink : public TBaseObject,
                               public virtual ILayerHandbookObject,
                               public virtual IRefreshable {
 public:
  TReferenceHandbookLink(ILayer& owner, std::string fieldName, std::string alias, std::vector<THandbookFieldPair> pairs);

  // The handbook layer, opened (or taken from the cache) through the owner's
  // entity manager on first use and after Refresh. Raises when the owner is
  // gone or has no entity manager.
  Ptr<ILayer> GetSourceLayer() override;
  std::vector<THandbookFieldPair> GetFieldsInfo() override { return pairs_; }
  // Drops the entity manager's cached handbook data: the next
  // GetSourceLayer reads the handbook anew.
  void Refresh() override;  // IRefreshable

  const std::string& Alias() const noexcept { return alias_; }
  const std::string& FieldName() const noexcept { return fieldName_; }
  // Positions the handbook's dataset on the record that the owner's
  // current record names by its key pairs. False when every key value is
  // null or no record matches.
  bool LocateForStoredFields();

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayerStub> owner_;  // weak: the owner's customizer keeps the link
  std::string fieldName_;
  std::string alias_;
  std::vector<THandbookFieldPair> pairs_;
  Ptr<ILayerStub> source_;
};

// The handbook link of a field of the layer: nil when the field is no
// reference field (type 13); raises "Не определен слой-источник для
// разыменовки поля <name>" when a reference field names no handbook.
Ptr<TReferenceHandbookLink> NewReferenceHandbookLink(ILayer& owner, const std::string& fieldName);

}  // namespace vt
