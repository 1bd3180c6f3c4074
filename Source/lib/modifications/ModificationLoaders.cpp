// The loaders of the amendment register and the controllers over them.

#include "lib/modifications/ModificationLoaders.h"

#include <set>

#include "lib/foundation/FacialAccRightsItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SystemFields.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/modifications/OperationControllers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Loads register records by identifier lists and hands them out as layers. The three controllers
// chain the loaders: restrictions select requests, the identifiers of the requests select
// operations, and those of the operations select content rows, which then replace the rows of the
// caller's layer. Modif_LoadAllForUGI walks the other way, from the change groups found in a
// dataset up to operations, requests and amendments. Identifier texts go through
// ModifIdentifierList before a layer is opened with them, and restrictions are copied into a fresh
// context, so the caller's variables stay as they were.
constexpr const char* kLoadersVersionAll = "$Version.ВыбратьБезОграничений";
constexpr const char* kLoadersIdVar = "$Layer.ИД";
constexpr const char* kLoadersIdOp = "$Layer.ИД.Ограничение";
constexpr const char* kLoadersRequestVar = "$Layer.Заявка_ИД";
constexpr const char* kLoadersRequestOp = "$Layer.Заявка_ИД.Ограничение";
constexpr const char* kLoadersGroupOp = "$Layer.UpdateGroupIndex.Ограничение";

// Raises rather than returning null, so callers may use the result without a check.
Ptr<TLayersManager> LoadersManager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw EBaseException("uModificationControllers", "", "нет менеджера слоёв");
  return m;
}

Ptr<ILayer> LoadersCreate(const Variant& key, int options) {
  Ptr<ILayer> layer;
  LoadersManager()->CreateLayer(key, options, layer);
  if (!layer) throw EBaseException("uModificationControllers", "", "не удалось создать слой " + key.AsString());
  return layer;
}

// The range may run past the end: with 5 items, from 4 and count 3 only the fifth is joined.
// LoadersOpenSliced relies on this for its last, shorter slice.
std::string LoadersJoin(const std::vector<std::string>& items, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < from + count && i < items.size(); ++i) {
    if (!out.empty()) out += ',';
    out += items[i];
  }
  return out;
}

// Copies every variable of the restrictions into the context; skip names a
// variable left out.
void LoadersCopy(IVariables* context, IVariables* restrictions, const char* skip = nullptr) {
  if (!restrictions) return;
  for (int i = 0; i < restrictions->Count(); ++i) {
    const std::string name = restrictions->NameAt(i);
    if (skip && SameText(name, skip)) continue;
    context->SetValue(name, restrictions->ValueAt(i));
  }
}

// An absent variable and a cleared one both read as empty text, which ModifIdentifierList turns
// into an empty list.
std::string LoadersText(IVariables* vars, const char* name) {
  if (!vars || !vars->Has(name)) return {};
  const Variant v = vars->Value(name);
  return v.IsClear() ? std::string() : v.AsString();
}

// Opens the result with the list in slices of size over the variable: one
// slice in the result itself, more in second layers pumped into it.
void LoadersOpenSliced(ILayer& result, const Variant& key, int options, const Ptr<IVariables>& context,
                       const char* var, const std::vector<std::string>& items, std::size_t size) {
  // An empty list leaves the variable unset here and opens with the rest of the context alone, so
  // a caller for whom no identifiers means no rows has to return before this call.
  if (items.size() <= size) {
    if (!items.empty()) context->SetValue(var, Variant(LoadersJoin(items, 0, items.size())));
    result.Open(context, true);
    return;
  }
  // The result needs an open dataset before anything can be pumped into it. With 600 identifiers
  // and a size of 256 the loop reads slices of 256, 256 and 88.
  result.OpenEmpty();
  for (std::size_t from = 0; from < items.size(); from += size) {
    // The same context serves each slice; only the list variable is overwritten, so the other
    // restrictions hold for all of them.
    context->SetValue(var, Variant(LoadersJoin(items, from, size)));
    Ptr<ILayer> part = LoadersCreate(key, options);
    part->Open(context, true);
    result.GetData()->PumpData(*part->GetData(), usUnmodified);
  }
}

// The distinct non-empty texts of a field, first to last.
std::vector<std::string> LoadersDistinct(TStaticSet& data, const char* field) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  TField* f = data.FindField(field);
  // A missing field or a closed dataset counts as having no values. Otherwise the scan moves the
  // dataset's cursor and leaves it at the end.
  if (!f || !data.Active()) return out;
  for (data.First(); !data.Eof(); data.Next()) {
    if (f->IsNull()) continue;
    const std::string t = Trim(f->AsString());
    // The set only detects repeats; the vector keeps the order of first appearance, so the slices
    // built from it follow the order of the records.
    if (!t.empty() && seen.insert(t).second) out.push_back(t);
  }
  return out;
}

// Opens a register layer restricted to the identifiers (empty when none).
void LoadersOpenByIds(ILayer& layer, const Ptr<IVariables>& context, const std::vector<std::string>& ids) {
  // Opening without the identifier variable would lift the restriction, so an empty list gets an
  // empty layer instead.
  if (ids.empty()) {
    layer.OpenEmpty();
    return;
  }
  context->SetValue(kLoadersIdVar, Variant(LoadersJoin(ids, 0, ids.size())));
  context->SetValue(kLoadersIdOp, Variant("in"));
  layer.Open(context, true);
}

void LoadersCopyContext(ILayer& to, ILayer& from) {
  Ptr<IVariables> dst = to.GetContextParams();
  Ptr<IVariables> src = from.GetContextParams();
  if (dst && src) LoadersCopy(dst.get(), src.get());
}

// An absent parameter gives nullptr, which LoadersCopy and the loaders accept as no restrictions.
Ptr<IVariables> LoadersVars(IParamValues* params, const char* name) {
  if (!ParamPresent(params, name)) return nullptr;
  return ItfCast<IVariables>(params->Get_Value(name), "IVariables");
}

// A layer passed by the caller is used as it is, whatever its alias; the given alias matters only
// when a new layer is made.
Ptr<ILayer> LoadersLayerOrNew(IParamValues* params, const char* alias) {
  if (ParamPresent(params, kModLayerParam)) return ItfCast<ILayer>(params->Get_Value(kModLayerParam), "ILayer");
  return LoadersCreate(Variant(alias), 0);
}

// Replaces the rows inside the caller's layer instead of swapping the layer, so references to it
// stay valid. The context variables follow the rows, leaving the layer with the restrictions they
// were read under.
void LoadersFill(ILayer& layer, ILayer& loaded) {
  if (!layer.GetData() || !layer.GetData()->Active()) layer.OpenEmpty();
  TStaticSet& data = *layer.GetData();
  data.EmptyDataSet();
  data.PumpData(*loaded.GetData(), usUnmodified);
  LoadersCopyContext(layer, loaded);
}

// One of the two restriction sets is enough. Without this check a call with neither would go on to
// load the requests unrestricted.
void LoadersNeedRestrictions(const char* cls, IParamValues* params) {
  if (!ParamPresent(params, kRequestRestrictionsParam) && !ParamPresent(params, kOperationRestrictionsParam))
    throw EBaseException(cls, "", "нужно задать параметры ограничений для заявок или для операций");
}

}  // namespace

std::vector<std::string> ModifIdentifierList(const std::string& text, const std::string& place) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound is inclusive so that text ending in a comma gives one last empty item, which is
  // skipped. For "7, 12," the items are "7", "12" and an empty one, and the result holds two
  // entries.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = Trim(text.substr(start, comma - start));
    if (!item.empty()) {
      std::int64_t n = 0;
      if (!TryTextToInt64(item, n))
        throw EBaseException(place, "", "идентификатор \"" + item + "\" не является целым числом");
      // The text is rebuilt from the parsed number, so what reaches a joined list consists of
      // digits and perhaps a minus sign, never the caller's own spelling.
      out.push_back(std::to_string(n));
    }
    start = comma + 1;
  }
  return out;
}

// Decides by table name first and queries only for layer-data tables. Everything runs inside the
// try, so a layer that cannot be created also ends in the warning and false.
bool Modif_LayerHasModifications(int layerId) {
  try {
    Ptr<ILayer> layer = LoadersCreate(Variant(layerId), 0);
    Ptr<ILayerDescription> description = layer->GetDescription();
    const std::string table = description ? description->GetTableName() : std::string();
    if (IsCalcDataTable(table)) return true;
    if (!IsTableOfLayerDataClass(table)) return false;
    // The name is checked; the layer's identifier goes as a bound value.
    if (!IsPlainSqlIdentifier(table))
      throw EBaseException("Modif_LayerHasModifications", "", "недопустимое имя таблицы \"" + table + "\"");
    Ptr<TQueryManager> qm = LoadersManager()->GetQueryManager();
    if (!qm) throw EBaseException("Modif_LayerHasModifications", "", "нет менеджера запросов");
    // The manager comes from the shared layers manager, so parameters are cleared before binding
    // and again after the result is fetched; otherwise a value could carry over into another
    // query.
    qm->ResetParams();
    qm->CheckParamData("p0", TDbFieldType::Integer, 8, Variant(layerId));
    qm->ProcessQuery(true, "/*Проверка наличия поправок в слое*/\r\n SELECT count(*) as cnt FROM " + table +
                               "\r\n   WHERE LAYERREF=? AND UpdateGroupIndex IS NOT NULL");
    Ptr<TStaticSet> rows = qm->GetSource();
    qm->ResetParams();
    if (!rows || !rows->Active()) return false;
    rows->First();
    TField* cnt = rows->FindField("cnt");
    if (!cnt) cnt = rows->FindField("CNT");
    // The answer needs the column, a row and a positive count; if one of them is missing the layer
    // counts as having no amendments.
    return cnt && !rows->Eof() && cnt->AsInteger() > 0;
  } catch (const std::exception& e) {
    LogEvent("Modif_LayerHasModifications: слой " + std::to_string(layerId) +
                 " считается слоем без поправок: " + e.what(),
             llWarning);
    return false;
  }
}

// Starts from the identifier list of the restrictions when they have one and lets
// LoadersOpenSliced split it. The remaining restrictions are applied to each slice alike.
Ptr<ILayer> Modif_LoadRequests(IVariables* restrictions) {
  Ptr<ILayer> result = LoadersCreate(Variant(kRequestsAlias), 1);
  std::vector<std::string> ids;
  if (restrictions && restrictions->Has(kLoadersIdVar))
    ids = ModifIdentifierList(LoadersText(restrictions, kLoadersIdVar), "Modif_LoadRequests");
  Ptr<IVariables> context = CoVariables::Create();
  // Set before the restrictions are copied, so a variable of the same name among them takes
  // precedence.
  context->SetValue(kLoadersVersionAll, Variant(1));
  LoadersCopy(context.get(), restrictions);
  if (!ids.empty()) context->SetValue(kLoadersIdOp, Variant("in"));
  else if (context->Has(kLoadersIdVar)) context->Remove(kLoadersIdVar);
  LoadersOpenSliced(*result, Variant(kRequestsAlias), 1, context, kLoadersIdVar, ids, kRegisterSlice);
  return result;
}

// A request list in the restrictions wins outright: the requests layer is then not consulted, even
// if that list turns out empty. Otherwise the identifiers come from the records of the layer.
Ptr<ILayer> Modif_LoadOperationsForRequests(ILayer* requests, IVariables* restrictions) {
  Ptr<ILayer> result = LoadersCreate(Variant(kOperationsAlias), 1);
  std::vector<std::string> ids;
  if (restrictions && restrictions->Has(kLoadersRequestVar))
    ids = ModifIdentifierList(LoadersText(restrictions, kLoadersRequestVar), "Modif_LoadOperationsForRequests");
  else if (requests && requests->GetData())
    for (const std::string& id : LoadersDistinct(*requests->GetData(), "ИД"))
      for (const std::string& checked : ModifIdentifierList(id, "Modif_LoadOperationsForRequests"))
        ids.push_back(checked);
  // No requests means no operations. Going on would open the layer without a request filter.
  if (ids.empty()) {
    result->OpenEmpty();
    return result;
  }
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue(kLoadersVersionAll, Variant(1));
  LoadersCopy(context.get(), restrictions);
  // Set after the copy, so a comparison brought by the restrictions cannot replace the list
  // comparison that the slices need.
  context->SetValue(kLoadersRequestOp, Variant("in"));
  LoadersOpenSliced(*result, Variant(kOperationsAlias), 1, context, kLoadersRequestVar, ids, kRegisterSlice);
  return result;
}

Ptr<ILayer> Modif_LoadContentForOperations(const std::string& alias, const std::string& operations,
                                           IVariables* restrictions, bool noPersonalAccountRights) {
  Ptr<ILayer> result = LoadersCreate(Variant(alias), 0);
  const std::vector<std::string> ids = ModifIdentifierList(operations, "Modif_LoadContentForOperations");
  // As with operations, an empty list must give an empty layer, since the slicing helper would
  // open it without a group filter.
  if (ids.empty()) {
    result->OpenEmpty();
    return result;
  }
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue(kLoadersVersionAll, Variant(1));
  context->SetValue(kLoadersGroupOp, Variant("in"));
  // Only the flag switches personal-account rights off.
  LoadersCopy(context.get(), restrictions, kFacialAccRightsDisableParam);
  if (noPersonalAccountRights) context->SetValue(kFacialAccRightsDisableParam, Variant(1));
  LoadersOpenSliced(*result, Variant(alias), 0, context, kModGroupIndexVar, ids, kContentSlice);
  return result;
}

// Climbs from groups to operations, then requests, then amendments, because each level's
// identifiers are found only in the records of the level below. Only the outputs asked for are
// assigned; the others keep what the caller had in them.
void Modif_LoadAllForUGI(int bits, TStaticSet& data, Ptr<ILayer>& amendments, Ptr<ILayer>& operations,
                         Ptr<ILayer>& requests) {
  std::vector<std::string> groups;
  for (const std::string& g : LoadersDistinct(data, kUpdateGroupIndexField))
    for (const std::string& checked : ModifIdentifierList(g, "Modif_LoadAllForUGI")) groups.push_back(checked);
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<ILayer> ops = LoadersCreate(Variant(kOperationsAlias), 0);
  LoadersOpenByIds(*ops, context, groups);
  // Operations are loaded in any case, since both upper levels depend on them, but are handed out
  // only for bit 4 or for 0. With bits 1 all three levels are read and only the amendments
  // returned.
  if (bits & 4 || bits == 0) operations = ops;
  if (!(bits & 3)) return;
  std::vector<std::string> reqIds;
  for (const std::string& r : LoadersDistinct(*ops->GetData(), "Заявка_ИД"))
    for (const std::string& checked : ModifIdentifierList(r, "Modif_LoadAllForUGI")) reqIds.push_back(checked);
  Ptr<ILayer> reqs = LoadersCreate(Variant(kRequestsAlias), 0);
  // The context is shared by the levels; this call overwrites the identifier list left from the
  // operations.
  LoadersOpenByIds(*reqs, context, reqIds);
  if (bits & 2) requests = reqs;
  if (!(bits & 1)) return;
  std::vector<std::string> amendIds;
  for (const std::string& a : LoadersDistinct(*reqs->GetData(), "Поправка_ИД"))
    for (const std::string& checked : ModifIdentifierList(a, "Modif_LoadAllForUGI")) amendIds.push_back(checked);
  Ptr<ILayer> amends = LoadersCreate(Variant(kAmendmentsAlias), 0);
  LoadersOpenByIds(*amends, context, amendIds);
  amendments = amends;
}

// Loads into a separate layer first, so if loading raises, a layer passed by the caller still has
// its old rows.
void TGetRequests::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LoadersLayerOrNew(params, kRequestsAlias);
  Ptr<IVariables> restrictions = LoadersVars(params, kRequestRestrictionsParam);
  Ptr<ILayer> loaded = Modif_LoadRequests(restrictions.get());
  LoadersFill(*layer, *loaded);
  params->Set_Value(kModLayerParam, Variant(Ptr<IInterface>(layer)));
}

void TGetRequestsOperations::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LoadersLayerOrNew(params, kOperationsAlias);
  // Emptied before the checks, so a refused or failed call leaves no rows of an earlier load
  // behind.
  layer->OpenEmpty();
  LoadersNeedRestrictions("TGetRequestsOperations", params);
  // When only operation restrictions are given, this reads the requests without a filter of their
  // own.
  Ptr<ILayer> requests = Modif_LoadRequests(LoadersVars(params, kRequestRestrictionsParam).get());
  Ptr<ILayer> operations =
      Modif_LoadOperationsForRequests(requests.get(), LoadersVars(params, kOperationRestrictionsParam).get());
  LoadersFill(*layer, *operations);
  params->Set_Value(kModLayerParam, Variant(Ptr<IInterface>(layer)));
}

// The layer is required here because its alias decides which content is read; there is no default
// alias to create one from.
void TGetRequestsContent::Perform(IParamValues* params) {
  CheckRequiredParams("TGetRequestsContent", params, {kModLayerParam});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kModLayerParam), "ILayer");
  layer->OpenEmpty();
  LoadersNeedRestrictions("TGetRequestsContent", params);
  Ptr<ILayer> requests = Modif_LoadRequests(LoadersVars(params, kRequestRestrictionsParam).get());
  Ptr<ILayer> operations =
      Modif_LoadOperationsForRequests(requests.get(), LoadersVars(params, kOperationRestrictionsParam).get());
  const std::vector<std::string> ids = LoadersDistinct(*operations->GetData(), "ИД");
  // The layer was opened empty above, so returning now already gives the caller a valid result
  // without rows.
  if (ids.empty()) return;
  Ptr<ILayer> content = Modif_LoadContentForOperations(layer->GetAlias(), LoadersJoin(ids, 0, ids.size()),
                                                       LoadersVars(params, kContentRestrictionsParam).get(), false);
  LoadersFill(*layer, *content);
}

void InitModule_uModificationControllers() {
  RegisterController(kGetRequestsContentName, Make<TGetRequestsContent>());
  RegisterController(kGetRequestsOperationsName, Make<TGetRequestsOperations>());
  RegisterController(kGetRequestsName, Make<TGetRequests>());
  RegisterOperationControllers();
}

namespace {
// The comma expression hands the routine over while static objects are initialised and then yields
// true for the constant.
const bool kRoutineSetModificationControllers =
    (SetModuleInitRoutine(kModificationControllersUnit, &InitModule_uModificationControllers), true);
}  // namespace

}  // namespace vt
