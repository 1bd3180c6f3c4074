/*
 * Answers report codes that begin with the layers prefix from layer data and hands other codes to
 * the wrapped inner object. SetCode parses the text, opens the layer through entities_, prepares
 * the key search and caches the result, so a repeated code costs one map lookup. Dereference then
 * looks a value up in the selected entry, which current_ points to without owning it. SetCode must
 * therefore come before Dereference, and whatever empties cache_ must also clear current_.
 */
#include "lib/com/ReportDereferences.h"

#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
constexpr std::string_view kLayersPrefix = "Слои";
constexpr const char* kNullValue = "<!--NULL-->";
constexpr const char* kDebugShowData = "$Debug.ShowData";
constexpr const char* kShowPropertiesController = "Платформа.Интерфейсы.ПоказатьСвойстваОбъекта";

bool StartsWithLayers(const std::string& text) { return text.compare(0, kLayersPrefix.size(), kLayersPrefix) == 0; }

Ptr<IVariables> CopyOf(IVariables* source) {
  Ptr<IVariables> v = CoVariables::Create();
  if (source) v->Assign(source);
  return v;
}
}  // namespace

// Fills r only after the whole code has been read, so each early return gives an invalid result.
// For example, "Слои[A@K1,K2].F[p=1]" gives alias "A", keys "K1,K2", field "F" and params "p=1"; a
// code that ends at its first "]" has an empty field and is invalid too.
TReportCode ParseReportCode(const std::string& code) {
  TReportCode r;
  const std::size_t open = kLayersPrefix.size();
  if (!StartsWithLayers(code) || code.size() <= open || code[open] != '[') return r;
  std::size_t i = open + 1;
  const std::size_t aliasEnd = code.find_first_of("]@", i);
  if (aliasEnd == std::string::npos) return r;
  std::string alias = code.substr(i, aliasEnd - i);
  i = aliasEnd;
  std::string keys;
  if (code[i] == '@') {
    const std::size_t close = code.find(']', i + 1);
    if (close == std::string::npos) return r;
    keys = code.substr(i + 1, close - i - 1);
    i = close;
  }
  ++i;  // past "]"
  std::string field, params;
  if (i < code.size()) {
    if (code[i] != '.') return r;
    ++i;
    const std::size_t bracket = code.find('[', i);
    field = code.substr(i, bracket == std::string::npos ? std::string::npos : bracket - i);
    if (bracket != std::string::npos) {
      const std::size_t close = code.find(']', bracket + 1);
      // A missing closing bracket is accepted here, and the parameters then run to the end of the
      // code; text after a closing bracket is ignored.
      params = code.substr(bracket + 1, close == std::string::npos ? std::string::npos : close - bracket - 1);
    }
  }
  r.alias = std::move(alias);
  r.keys = std::move(keys);
  r.field = std::move(field);
  r.params = std::move(params);
  return r;
}

struct TTabuloDereferences::TCodeInfo {
  Ptr<ILayer> layer;               // the cached layer of the code's alias
  Ptr<ILayerEntityList> list;      // its entity list
  TField* field = nullptr;         // the answering field; nil when the layer has none
  std::string code;
  std::string keys;                // key fields joined by ";"
  std::string params;
  Ptr<ILayer> constsLayer;         // made once per code for "<...>" parameter values
};

// Codes that differ only in letter case count as the same key and so share one cache entry.
bool TTabuloDereferences::TLessNoCase::operator()(const std::string& a, const std::string& b) const {
  return CompareText(a, b) < 0;
}

TTabuloDereferences::TTabuloDereferences(Ptr<IInterface> inner, Ptr<IVariables> context)
    : TDispatchImpl(LoadReportEngineLibrary().FindInterface(IidOf<IDereference>())
                        ? *LoadReportEngineLibrary().FindInterface(IidOf<IDereference>())
                        : DereferenceItf()),
      inner_(Query<IDereference>(inner)),
      context_(std::move(context)) {
  entities_ = Ptr<ILayersEntityManager>(
      static_cast<ILayersEntityManager*>(Make<TLayersEntityManagerImpl>(nullptr, nullptr, 0, false).get()));
}

TTabuloDereferences::~TTabuloDereferences() {
  // Drops the cached layers first, while the manager that supplied them has not been finalized
  // yet.
  Reset();
  if (auto* o = dynamic_cast<IObject*>(entities_.get())) {
    try {
      o->Finalize();
    } catch (...) {
    }
  }
}

AutoVariant TTabuloDereferences::Get_Code() {
  if (current_) return AutoVariant(current_->code);
  return inner_ ? inner_->Get_Code() : AutoVariant();
}

void TTabuloDereferences::Set_Code(const AutoVariant& value) {
  bool success = false;
  SetCode(value, success);
}

void TTabuloDereferences::SetCode(const AutoVariant& value, bool& success) {
  const std::string text = value.IsEmpty() || value.IsNull() ? std::string() : value.AsString();
  if (!StartsWithLayers(text)) {
    // With no current entry, Get_Code and Dereference go to the inner object, which gets the same
    // code here; without an inner object success stays false.
    current_ = nullptr;
    success = false;
    if (inner_) inner_->SetCode(value, success);
    return;
  }
  if (auto it = cache_.find(text); it != cache_.end()) {
    current_ = it->second.get();
    success = true;
    return;
  }
  Ptr<IVariables> ctx = CopyOf(context_.get());
  std::unique_ptr<TCodeInfo> info = BuildCodeInfo(text, ctx.get());
  // A failed build leaves no current code and is not cached, so the next SetCode with the same
  // text tries again.
  current_ = info.get();
  success = info != nullptr;
  // Moving the unique_ptr into the map keeps the address of the entry, so current_ stays valid;
  // std::move by itself changes nothing, so info->code can still be read for the key.
  if (info) cache_[info->code] = std::move(info);
}

// Returns null for an unusable code, layer or data set, and also when a std::exception is raised
// while the layer is opened, so SetCode reports success = false instead of raising.
std::unique_ptr<TTabuloDereferences::TCodeInfo> TTabuloDereferences::BuildCodeInfo(const std::string& code,
                                                                                   IVariables* ctx) {
  const TReportCode parsed = ParseReportCode(code);
  if (!parsed.Valid()) return nullptr;
  auto info = std::make_unique<TCodeInfo>();
  info->code = code;
  info->params = parsed.params;
  info->keys = parsed.keys;
  // The search takes its field names joined by ";", so "K1,K2" becomes "K1;K2".
  for (char& c : info->keys)
    if (c == ',') c = ';';
  try {
    Ptr<ILayer> layer;
    if (!parsed.params.empty()) {
      Ptr<IVariables> ctx2 = CopyOf(ctx);
      ApplyParams(*info, *ctx2);
      // Parameters reach the layer as its context values.
      layer = entities_->GetCachedData(parsed.alias, Variant(ctx2));
      if (layer && ctx2->Has(kDebugShowData)) {
        Ptr<IParamValues> bag = NewParams({{"Объект", Variant(Ptr<IInterface>(layer))}});
        CreateController(kShowPropertiesController)->Perform(bag.get());
      }
    } else {
      layer = entities_->GetCachedData(parsed.alias, ctx ? Variant(Ptr<IVariables>(ctx)) : Variant());
    }
    if (!layer) return nullptr;
    info->layer = layer;
    info->list = layer->GetEntityList();
    TStaticSet* data = layer->GetData();
    if (!info->list || !data) return nullptr;
    // A field the layer does not have is no failure here: the entry is cached with a null field,
    // and Dereference answers empty.
    info->field = data->FindField(parsed.field);
    // Without named keys, Dereference passes the value alone to FindByKey, so the data set is
    // indexed here by the role-1 fields in description order, "A;B" for two of them; with none,
    // the index stays as it is.
    if (parsed.keys.empty()) {
      std::string names;
      if (Ptr<ILayerDescription> d = layer->GetDescription())
        if (Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription())
          for (fields->First(); !fields->GetEOF(); fields->Next())
            if (fields->GetFieldRole() == 1) names += (names.empty() ? "" : ";") + fields->GetFieldName();
      if (!names.empty()) data->SetIndexFieldNames(names);
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  return info;
}

// Applies the name=value items to ctx2 in order, so a "<...>" value can use what an earlier item
// has set. Only the first "=" splits: "p=a=b" sets p to "a=b", while "p" without "=" sets an empty
// text.
void TTabuloDereferences::ApplyParams(TCodeInfo& info, IVariables& ctx2) {
  for (const std::string& item : CommaTextToStrings(info.params)) {
    const std::size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    if (name.empty()) continue;
    std::string text = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    Variant value(text);
    if (text == kNullValue) {
      value = Variant::Null();
    } else if (text.find('<') != std::string::npos && text.find('>') != std::string::npos) {
      if (!info.constsLayer) {
        Ptr<ILayer> l;
        GetLayersManager()->CreateLayer(Variant(ParseReportCode(info.code).alias), l);
        info.constsLayer = l;
      }
      if (auto* tl = dynamic_cast<TLayer*>(info.constsLayer.get())) {
        if (Ptr<IVariables> lc = info.constsLayer->GetContextParams()) lc->Assign(&ctx2);
        value = Variant(tl->ReplaceConstsInText(text));
      }
    }
    // The null marker, written directly or produced by the replacement, removes the name, so a
    // value inherited from the context does not reach the layer.
    if (!value.IsNull() && value.AsString() != kNullValue)
      ctx2.SetValue(name, value);
    else
      ctx2.Remove(name);
  }
}

AutoVariant TTabuloDereferences::Dereference(const AutoVariant& value) {
  if (!current_) return inner_ ? inner_->Dereference(value) : AutoVariant();
  TCodeInfo& info = *current_;
  Ptr<IEntity> entity;
  bool found = false;
  if (!info.keys.empty()) {
    std::vector<Variant> parts;
    // The parts of the value pair up with the keys by position: keys "K1;K2" and value "5,7" look
    // for K1 = 5 and K2 = 7, both passed as strings.
    for (const std::string& s : CommaTextToStrings(value.AsString())) parts.emplace_back(s);
    found = info.list->FindEntity(info.keys, parts, entity);
  } else {
    found = info.list->FindByKey({FromAutoVariant(value)}, entity);
  }
  if (!found || !info.field) return AutoVariant();
  // The entity is not read; the value comes from the cached field, so this relies on the search
  // leaving the data set on the found record.
  return ToAutoVariant(info.field->Value());
}

// The new object shares the inner object and the context but starts with an empty cache and no
// current code.
Ptr<IDereference> TTabuloDereferences::NewInstance() {
  return Ptr<IDereference>(
      static_cast<IDereference*>(Make<TTabuloDereferences>(Ptr<IInterface>(inner_), context_).get()));
}

void TTabuloDereferences::Reset() {
  // The current code points into the cache: it goes with it, and a
  // Dereference before the next SetCode is answered by the inner object.
  current_ = nullptr;
  cache_.clear();
}

ILayer* TTabuloDereferences::CurrentLayer() const { return current_ ? current_->layer.get() : nullptr; }

bool TTabuloDereferences::GetValueType(const AutoVariant&, AutoVariant&) { return true; }
AutoVariant TTabuloDereferences::GetAttr(const AutoVariant&, const AutoVariant&) { return AutoVariant(); }
AutoVariant TTabuloDereferences::ParamDeref(const AutoVariant&, const AutoVariant&) { return AutoVariant(); }
AutoVariant TTabuloDereferences::Dereference2(const AutoVariant&, const AutoVariant&) { return AutoVariant(); }

void RegisterReportDereferences() {
  ObjectFactory().RegisterFactory(
        kReportDereferencesClass,
        Make<TClassFactory>(kReportDereferencesClass, [](IParamValues* bag) -> Ptr<IInterface> {
          Ptr<IInterface> inner;
          Ptr<IVariables> context;
          if (bag) {
            const Variant i = bag->Get_Value(kReportDereferencesInnerParam);
            if (i.IsInterface()) inner = i.AsInterface();
            const Variant c = bag->Get_Value(kReportDereferencesContextParam);
            if (c.IsInterface()) context = c.AsItf<IVariables>();
          }
          return Ptr<IInterface>(
              static_cast<IDereference*>(Make<TTabuloDereferences>(std::move(inner), std::move(context)).get()));
        }));
}

}  // namespace vt
