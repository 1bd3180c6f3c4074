// The basis cursor of the amendment balancing table and its factory.

#include "lib/amendments/TruncBalance.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
enum : int {
  kCursorPropCurrent = 100,
  kCursorPropNext,
  kCursorPropPrevious,
  kCursorPropHasNext,
  kCursorPropHasPrevious,
  kCursorPropKeys,
  kCursorPropSums,
  kCursorPropHidden,
};
constexpr const char* kCursorLevelField = "Уровень";
constexpr const char* kCursorAliasField = "СлойАлиас";

// A missing layer becomes a Null value, so a reader of the properties can recognise "no such
// basis" without querying an interface.
Variant cursorLayerValue(const Ptr<ILayer>& layer) {
  return layer ? Variant(Ptr<IInterface>(layer)) : Variant::Null();
}
}  // namespace

// The layer has to arrive open, because its rows are read once, here. Rows added to it later do
// not reach the list of bases. Without a layer or its data the list stays empty.
TBasisesCursorMan::TBasisesCursorMan(Ptr<ILayer> cursorLayer) : layer_(std::move(cursorLayer)) {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (!data) return;
  // A basis is addressed by its position in bases_, so the level order must be set before the walk
  // that fills it.
  data->SetIndexFieldNames(kCursorLevelField);
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EIllegalArgumentException(this, "Create", "менеджер слоёв не создан");
  for (data->First(); !data->Eof(); data->Next()) {
    Ptr<ILayer> basis;
    manager->CreateLayer(Variant(data->FieldByName(kCursorAliasField)->AsString()), 0, basis);
    bases_.push_back(std::move(basis));
    // Set inside the loop, so the cursor stands on the first basis only if at least one row was
    // read.
    index_ = 0;
  }
  data->First();
}

// This moves the cursor: from index 2 it steps to 1 and answers bases_[1]. At the first basis it
// answers null and stays there.
Ptr<ILayer> TBasisesCursorMan::GetPreviousBasis() {
  if (index_ <= 0) return nullptr;
  return bases_[static_cast<std::size_t>(--index_)];
}

Ptr<ILayer> TBasisesCursorMan::GetCurrentBasis() {
  if (index_ < 0) return nullptr;
  return bases_[static_cast<std::size_t>(index_)];
}

// With two bases and index_ at 0, both modes answer bases_[1]; a move leaves index_ at 1, a look
// ahead leaves it at 0.
Ptr<ILayer> TBasisesCursorMan::GetNextBasis(bool move) {
  if (index_ + 1 >= Count()) return nullptr;
  if (move) ++index_;
  return bases_[static_cast<std::size_t>(index_ + (move ? 0 : 1))];
}

bool TBasisesCursorMan::HasNextBasis() { return index_ + 1 < Count(); }

bool TBasisesCursorMan::HasPreviosBasis() { return index_ > 0; }

// As a side effect the cursor layer is moved to the row of the current basis. The row is found by
// alias, taken from the layer's description when it has one and otherwise from the layer itself.
bool TBasisesCursorMan::locateCurrent() {
  Ptr<ILayer> current = GetCurrentBasis();
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (!current || !data || !data->Active()) return false;
  Ptr<ILayerDescription> description = current->GetDescription();
  const std::string alias = description ? description->GetAlias() : current->GetAlias();
  return data->Locate(kCursorAliasField, Variant(alias));
}

std::string TBasisesCursorMan::currentField(const char* field) {
  if (!locateCurrent()) return {};
  return layer_->GetData()->FieldByName(field)->AsString();
}

int TBasisesCursorMan::MapPropName(const std::string& name) {
  if (SameText(name, "ТекущийБазис") || SameText(name, "CurrentBasis")) return kCursorPropCurrent;
  return TEventedObject::MapPropName(name);
}

// Reading the next or the previous basis moves the cursor, so reading the same property twice goes
// two levels. At either end the answer is Null and the position is kept.
Variant TBasisesCursorMan::Get_PropValue(const std::string& name) {
  if (SameText(name, "ТекущийБазис") || SameText(name, "CurrentBasis")) return cursorLayerValue(GetCurrentBasis());
  if (SameText(name, "СледующийБазис")) return cursorLayerValue(GetNextBasis(true));
  if (SameText(name, "ПредыдущийБазис")) return cursorLayerValue(GetPreviousBasis());
  if (SameText(name, "ЕстьСледующий")) return Variant(HasNextBasis());
  if (SameText(name, "ЕстьПредыдущий")) return Variant(HasPreviosBasis());
  if (SameText(name, "МаппингКлючей")) return Variant(currentField("МаппингКлючей"));
  if (SameText(name, "МаппингСумм")) return Variant(currentField("МаппингСумм"));
  if (SameText(name, "СкрытыеКлючи")) return Variant(currentField("СкрытыеКлючи"));
  return TEventedObject::Get_PropValue(name);
}

Ptr<IList> TBasisesCursorMan::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "ТекущийБазис", pkInterface, cursorLayerValue(GetCurrentBasis()));
  // The neighbours as they are, without moving to them.
  AddPropRow(list.get(), "СледующийБазис", pkInterface, cursorLayerValue(GetNextBasis(false)));
  AddPropRow(list.get(), "ПредыдущийБазис", pkInterface,
             cursorLayerValue(index_ > 0 ? bases_[static_cast<std::size_t>(index_ - 1)] : nullptr));
  AddPropRow(list.get(), "ЕстьСледующий", pkInterface, Variant(HasNextBasis()));
  AddPropRow(list.get(), "ЕстьПредыдущий", pkInterface, Variant(HasPreviosBasis()));
  // Without a row for the current basis the three mapping properties are left out of the list,
  // while reading them by name gives an empty string.
  if (locateCurrent()) {
    TStaticSet* data = layer_->GetData();
    for (const char* f : {"МаппингКлючей", "МаппингСумм", "СкрытыеКлючи"})
      AddPropRow(list.get(), f, pkString, Variant(data->FieldByName(f)->AsString()));
  }
  return list;
}

// The index is reset together with the list: GetCurrentBasis tests only for a negative index and
// would otherwise read from an emptied vector.
void TBasisesCursorMan::DoFinalize() {
  bases_.clear();
  index_ = -1;
  TEventedObject::DoFinalize();
}

// ---- The factory -------------------------------------------------------------

bool TBasisesCursorFactory::ClassSupported(const std::string& className) {
  return SameText(className, kBasisesCursorName);
}

Ptr<IInterface> TBasisesCursorFactory::CreateObject(const std::string& className, IParamValues*) {
  throw ECreateObjectNotSupported(this, "CreateObject", className);
}

Ptr<IInterface> TBasisesCursorFactory::CreateObjectGetItf(const std::string&, IParamValues* params) {
  Ptr<ILayer> layer;
  if (!ObjectFactory().CreateObjectGetItf(kBasisesCursorLayer, layer))
    throw EBaseException(this, "CreateObjectGetItf",
                         std::string("Не удалось получить слой ") + kBasisesCursorLayer);
  if (TStaticSet* data = layer->GetData()) data->SetIndexFieldNames(kCursorLevelField);
  Ptr<IVariables> vars = CoVariables::Create();
  Variant type = params ? params->Get_Value("ТипБазиса") : Variant();
  // The basis type has to be among the variables before Open, which receives them. Without
  // parameters an empty value is passed.
  vars->SetValue("$Layer.ТипБазиса", type);
  layer->Open(vars, false);
  // Made last, since the constructor walks the rows of the opened layer.
  return Ptr<IInterface>(static_cast<IObject*>(Make<TBasisesCursorMan>(layer).get()));
}

}  // namespace vt
