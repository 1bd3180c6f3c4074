#pragma once
// Property accessors of a layer for object paths and scripts: its details
// ("Detail", "Детализация"), the fields of its current record ("Field",
// "Поле") and its handbooks ("Handbook", "Справочник"). The layer hands
// them out from CheckOverridingAccessor and its property listing; the
// registration routine of uLayerHelpers installs them for every layer.

#include <string>

#include "lib/foundation/PropsAccessor.h"

namespace vt {

struct ILayer;
class TStaticSet;

// Kind codes of the listing rows of these accessors.
inline constexpr int kAccessorDetailKind = 11;
inline constexpr int kAccessorHandbookKind = 5;
inline constexpr int kAccessorFieldKind = 10;
inline constexpr int kAccessorTextKind = 3;

// A layer's details by name: a property is the layer's detail of that name
// (null when it has none); writing does nothing.
class TLayerDetailsAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TLayerDetailsAccessor(Ptr<ILayer> layer) : layer_(std::move(layer)) {}
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string&, const Variant&) override {}
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  // One row per detail name (kind 11 with the detail; kind 3 with
  // "Ошибка при получении детализации!" when getting it raises).
  Ptr<IList> EnumProps() override;

 private:
  Ptr<ILayer> layer_;
};

// The fields of a dataset's current record: null unless the dataset is
// open, not empty and has the field; writing puts the dataset into edit
// mode when it is browsing. The dataset is held (counted).
class TDatasetFieldsAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  explicit TDatasetFieldsAccessor(Ptr<TStaticSet> dataSet);
  ~TDatasetFieldsAccessor() override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  // One row per field (kind 10, the value; null while closed or empty).
  Ptr<IList> EnumProps() override;

 private:
  Ptr<TStaticSet> dataSet_;
};

// The handbooks of a layer's reference fields: a property named after a
// reference field is the handbook layer positioned on the record the
// current record refers to, null when there is none. "@" before the name:
// the handbook even when no record was found; "*": for a layer created
// without linked fields (option bit 0) the handbook is looked up on a proxy
// layer of the same alias carrying the current record's values. Raises
// "Не удалось получить справочник <name> для слоя <alias>" when the field
// has no handbook.
class TLayerHandbookAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  TLayerHandbookAccessor(Ptr<ILayer> layer, int mode) : layer_(std::move(layer)), mode_(mode) {}
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string&, const Variant&) override {}
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  // One row per reference field with a handbook link (kind 5 with the
  // handbook or null; kind 3 with "Ошибка при получении справочника!" when
  // getting it raises).
  Ptr<IList> EnumProps() override;
  int Mode() const noexcept { return mode_; }

 private:
  Ptr<ILayer> proxyLayer();
  Ptr<ILayer> layer_;
  int mode_;  // kept as given; no operation reads it
};

// The accessor of a kind ("Detail", "Field", "Handbook") for a layer.
Ptr<IPropsAccessor> NewLayerPropsAccessor(ILayer& layer, const std::string& kind, int mode);

}  // namespace vt
