/*
 * Exports a C entry point that calculates a named formula, optionally against a record of a layer,
 * and returns the value as text. VtNamedFormula opens the layer with the given field conditions,
 * moves to the first match and wraps the layer in a TLayerRecordObject. That object passes
 * property access on to the layer, except for the field property, whose accessor is a
 * TLayerFieldValues reading the columns of the current record. Errors come back as text through
 * CopyEntryError.
 */
#include "lib/layer/NamedFormulaEntry.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/foundation/NamedFormulas.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/foundation/PropsAccessor.h"
#include "platform/text/Text.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The property can be written in Russian or in English; SameText compares without regard to case.
bool IsFieldName(const std::string& name) { return SameText(name, "Поле") || SameText(name, "Field"); }

// The values of the fields of a layer's current record.
class TLayerFieldValues : public TBaseObject, public virtual IPropsAccessor {
 public:
  explicit TLayerFieldValues(Ptr<ILayer> layer) : layer_(std::move(layer)) {}
  using TBaseObject::CheckOverridingAccessor;
  // Reads whichever record is current at the moment of the call, so moving the layer's dataset
  // changes the answer. A missing layer, dataset or column gives null, not an exception.
  Variant Get_PropValue(const std::string& name) override {
    TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
    TField* f = data ? data->FindField(name) : nullptr;
    return f ? f->Value() : Variant::Null();
  }
  // A value for a column that does not exist is dropped silently.
  void Set_PropValue(const std::string& name, const Variant& value) override {
    TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
    if (TField* f = data ? data->FindField(name) : nullptr) f->SetValue(value);
  }
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  Ptr<IList> EnumProps() override { return TBaseObject::EnumProps(); }

 private:
  Ptr<ILayer> layer_;
};

class TLayerRecordObject : public TBaseObject, public virtual IPropsAccessor {
 public:
  explicit TLayerRecordObject(Ptr<ILayer> layer) : layer_(std::move(layer)) {}
  using TBaseObject::CheckOverridingAccessor;
  Variant Get_PropValue(const std::string& name) override {
    // The field property has no value of its own: the object returns itself, and the columns are
    // reached through the accessor given by CheckOverridingAccessor for the same name.
    if (IsFieldName(name)) return Variant(Ptr<IInterface>(static_cast<IObject*>(this)));
    Ptr<IObject> o = Query<IObject>(layer_);
    return o ? o->Get_PropValue(name) : Variant::Null();
  }
  void Set_PropValue(const std::string& name, const Variant& value) override {
    if (Ptr<IObject> o = Query<IObject>(layer_)) o->Set_PropValue(name, value);
  }
  // Returns true only for the field property; for other names the accessor is cleared, so no stale
  // one is left with the caller.
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override {
    accessor = IsFieldName(name) ? Ptr<IPropsAccessor>(Make<TLayerFieldValues>(layer_)) : nullptr;
    return static_cast<bool>(accessor);
  }
  Ptr<IList> EnumProps() override { return TBaseObject::EnumProps(); }

 private:
  Ptr<ILayer> layer_;
};

}  // namespace

Ptr<IInterface> LayerRecordFormulaObject(const Ptr<ILayer>& layer) {
  // The temporary from Make lives to the end of the expression, so the returned pointer takes its
  // reference before the temporary gives up its own.
  return Ptr<IInterface>(static_cast<IObject*>(Make<TLayerRecordObject>(layer).get()));
}

}  // namespace vt

namespace {
// Null arrays and null items become empty strings, so the result has exactly count entries and
// fields stay paired with values by index.
std::vector<std::string> texts(const char* const* items, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(items && items[i] ? items[i] : "");
  return out;
}
}  // namespace

// Returns 0 on success and otherwise what CopyEntryError returns. Without an alias the formula is
// calculated with a null object.
VT_EXPORT int VtNamedFormula(void* project, int edition, const char* name, const char* alias,
                             const char* const* fields, const char* const* values, int whereCount, char* result,
                             int resultSize, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name) return CopyEntryError(error, errorSize, "no formula name given");
    if (whereCount < 0) return CopyEntryError(error, errorSize, "bad field values");
    std::string text;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<INamedFormula> formula;
      if (!ObjectFactory().CreateObjectGetItf<INamedFormula>(name, formula) || !formula)
        throw Exception("формула \"" + std::string(name) + "\" не найдена");
      Ptr<ILayer> layer;
      if (alias && *alias) {
        layer = OpenLayerWhere(m, alias, texts(fields, whereCount), texts(values, whereCount));
        TStaticSet* data = layer->GetData();
        // The field accessor reads the current record, so the dataset has to stand on the first
        // match before Calculate is called.
        data->First();
        if (data->Eof()) throw Exception("в слое " + std::string(alias) + " не найдено ни одной записи");
      }
      Variant value;
      formula->Calculate(layer ? LayerRecordFormulaObject(layer) : nullptr, value);
      // The value is turned into text inside the callback, while the formula and the layer are
      // still held; a clear value gives an empty string.
      text = value.IsClear() ? std::string() : value.AsString();
    });
    if (result && resultSize > 0) {
      // One byte is kept for the terminating zero: with resultSize 4 the text 12345 comes back as
      // 123. Truncation is not reported, and with no buffer the value is dropped and 0 is still
      // returned.
      const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(resultSize - 1));
      std::memcpy(result, text.data(), n);
      result[n] = 0;
    }
    return 0;
  } catch (const EBaseException& e) {
    // An exception whose bare message is empty falls back to what(), so the caller still gets some
    // text.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
