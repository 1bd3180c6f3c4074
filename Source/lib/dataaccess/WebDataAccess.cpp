/*
 * Fills a layer's dataset by handing the work to a controller that stored settings name. OpenData
 * looks up settings records with findRecord, which yields record buffers, and valueAt reads them
 * later without moving a cursor. The settings become context variables and a parameter bag, and
 * the controller performs on that bag. The order matters: connection parameters enter the context
 * before the mappings, and a mapping does not overwrite a name that is already there. One list of
 * nulled names runs through the three mapping passes of a call.
 */
#include "lib/dataaccess/WebDataAccess.h"

#include "lib/dataaccess/ServiceQueryText.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityLists.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/automation/HostAdapters.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The result is a plain pointer that holds no reference: the local list is released on return, so
// the layer must be kept alive elsewhere. Null means no list or no layer; a missing entity manager
// raises.
ILayer* layerOf(const std::string& alias) {
  Ptr<ILayersEntityManager> em = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  if (!em) throw Exception("TWebLayerDataAccess: менеджер сущностей LayersEntityManager не зарегистрирован");
  Ptr<ILayerEntityListEx> list = em->GetEntities(alias);
  return list ? list->GetLayer() : nullptr;
}

// A missing field and a null one both read as empty text, so findRecord matches them against an
// empty search value.
std::string str(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

// The buffer of the first record whose fields hold the values (compared as
// values, ignoring case); -1 when none.
TRecordBuffer findRecord(TStaticSet& ds, const std::vector<std::pair<const char*, std::string>>& match) {
  if (!ds.Active()) return -1;
  // The search moves the dataset's own cursor, so the position is remembered here and put back
  // before returning, found or not.
  TBookmark mark = ds.GetBookmark();
  TRecordBuffer found = -1;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    bool all = true;
    for (const auto& [field, value] : match)
      if (!SameText(str(ds, field), value)) all = false;
    if (all) {
      // The bookmark serves as the record buffer that valueAt and isNullAt take, so it stays
      // usable after the cursor is put back.
      found = ds.GetBookmark();
      break;
    }
  }
  ds.GotoBookmark(mark);
  return found;
}

// Reads through the field's sector, not the current record. A negative buffer, a missing field and
// a null all give empty text.
std::string valueAt(TStaticSet& ds, TRecordBuffer buf, const char* field) {
  if (buf < 0) return {};
  TField* f = ds.FindField(field);
  if (!f || !f->Sector() || f->Sector()->BufIsNull(buf)) return {};
  return f->Sector()->GetBufVariant(buf).AsString();
}

// Tells a null from an empty text, which valueAt cannot. It does not test for a negative buffer,
// so the caller must have a found record.
bool isNullAt(TStaticSet& ds, TRecordBuffer buf, const char* field) {
  TField* f = ds.FindField(field);
  return !f || !f->Sector() || f->Sector()->BufIsNull(buf);
}

// The first item of that name wins. Only the first "=" splits, so "q=a=b" gives "a=b" for q; items
// without "=" are skipped.
std::string paramValue(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& item : list) {
    const auto eq = item.find('=');
    if (eq != std::string::npos && SameText(item.substr(0, eq), name)) return item.substr(eq + 1);
  }
  return {};
}

}  // namespace

void ApplyWebParamMapping(IVariables& context, const std::string& mapping, std::vector<std::string>& nulls) {
  for (const std::string& item : Split(mapping, ',')) {
    const auto eq = item.find('=');
    const std::string name = Trim(eq == std::string::npos ? item : item.substr(0, eq));
    if (name.empty()) continue;
    bool shielded = false;
    for (const auto& n : nulls)
      if (SameText(n, name)) shielded = true;
    if (shielded) continue;
    const std::string value = eq == std::string::npos ? std::string() : Trim(item.substr(eq + 1));
    // A name the context already holds keeps its value, so of several mappings the earliest one
    // that sets a name wins. For a new name a context variable is tried before a literal: "a=b"
    // copies b's value when b exists.
    if (!context.Has(name)) {
      if (!value.empty() && context.Has(value)) context.SetValue(name, context.Value(value));
      else if (!value.empty() && (value[0] == '-' || (value[0] >= '0' && value[0] <= '9')))
        context.SetValue(name, Variant(value));
      else if (value.rfind("const(", 0) == 0 && value.size() > 6)
        context.SetValue(name, Variant(value.substr(6, value.size() - 7)));
    } else if (value == "<!--NULL-->") {
      nulls.push_back(name);
      context.Remove(name);
    }
  }
}

TWebLayerDataAccess::TWebLayerDataAccess(std::string params, std::string login, std::string password,
                                         std::string dbName)
    : params_(std::move(params)), login_(std::move(login)), password_(std::move(password)), dbName_(std::move(dbName)) {
  paramList_ = CommaTextToStrings(params_);
}

TWebLayerDataAccess::~TWebLayerDataAccess() = default;

void TWebLayerDataAccess::OpenData(ILayerDescription* description, TStaticSet* data, const TSqlCondition& filter,
                                   Ptr<IVariables> aggregates, const TSqlCondition& /*joins*/,
                                   const std::string& fieldList, const std::string& groupFields, bool /*aggregate*/,
                                   Ptr<IVariables> context) {
  if (!description) throw EIllegalArgumentException("TWebLayerDataAccess", "OpenData", "Description = nil");
  if (!data) throw EIllegalArgumentException("TWebLayerDataAccess", "OpenData", "Data = nil");
  if (!context) throw EIllegalArgumentException("TWebLayerDataAccess", "OpenData", "Context = nil");
  // 1.
  if (!data->Active()) data->Open();
  // The old records go before any settings are looked up, so an open that raises further down
  // leaves the dataset empty.
  data->EmptyDataSet();
  const std::string table = description->GetTableName();
  // 2. The URL record of this database and table.
  TStaticSet* urls = nullptr;
  TRecordBuffer urlRec = -1;
  Ptr<TLayersManager> manager = FindLayersManager();
  // The URL record is optional: without the layer or a matching record the open goes on, whereas a
  // missing service record ends it.
  if (manager && manager->LayerExistsNow(kWebUrlLayer))
    if (ILayer* l = layerOf(kWebUrlLayer); l && (urls = l->GetData()))
      urlRec = findRecord(*urls, {{"ИмяБазыДанных", dbName_}, {"Алиас", table}});
  // 3. The service record.
  const std::string serviceType = paramValue(paramList_, "serviceType");
  ILayer* servicesLayer = layerOf(kWebServicesLayer);
  TStaticSet* services = servicesLayer ? servicesLayer->GetData() : nullptr;
  const TRecordBuffer serviceRec = services ? findRecord(*services, {{"ТипСервиса", serviceType}}) : -1;
  // A null services dataset also gives -1, so past this line services can be dereferenced without
  // a test.
  if (serviceRec < 0) throw Exception("Не найдено настроек подключения к веб-сервису типа " + serviceType);
  // 4. The table record of the service.
  TStaticSet* tables = nullptr;
  TRecordBuffer tableRec = -1;
  if (ILayer* l = layerOf(kWebServiceTablesLayer); l && (tables = l->GetData()))
    tableRec = findRecord(*tables, {{"Сервис", valueAt(*services, serviceRec, "ID")}, {"ИмяТаблицы", table}});
  // 5. The connection parameters.
  for (const std::string& item : paramList_) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = item.substr(0, eq);
    const bool web = SameText(name, "service") || SameText(name, "serviceType");
    // With "serviceType=x,region=5" the context gets "$Web.serviceType" = "x" and "region" = "5",
    // both as text and replacing earlier values.
    context->SetValue(web ? "$Web." + name : name, Variant(item.substr(eq + 1)));
  }
  // 6. The handler.
  std::string handler = tables && tableRec >= 0 ? valueAt(*tables, tableRec, "Обработчик") : std::string();
  // The table's own handler takes precedence; one that is empty or blank falls back to the
  // service's.
  if (Trim(handler).empty()) handler = valueAt(*services, serviceRec, "Обработчик");
  if (Trim(handler).empty()) throw Exception("Не определён обработчик для сервиса данных " + serviceType);
  Ptr<IController> controller = CreateController(handler);
  // 7. The bag.
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("UserLogin", Variant(login_));
  bag->Set_Value("UserPassword", Variant(password_));
  if (tables && tableRec >= 0)
    bag->Set_Value("ТаблицаНастройка", Variant(Ptr<IInterface>(Make<TRecordAdapter>(tables, tableRec))));
  bag->Set_Value("ТаблицаИмя", Variant(table));
  bag->Set_Value("Данные", Variant(Ptr<IInterface>(NewDataSetAdapter(Ptr<TStaticSet>(data), nullptr))));
  bag->Set_Value("ОписаниеСлоя",
                 Variant(Ptr<IInterface>(NewDataSetAdapter(Ptr<TStaticSet>(description->GetData()), nullptr))));
  if (Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription())
    bag->Set_Value("ОписаниеПолей",
                   Variant(Ptr<IInterface>(NewDataSetAdapter(Ptr<TStaticSet>(fields->GetData()), nullptr))));
  // The bag holds the context object itself, so the mappings applied below still reach the
  // handler.
  bag->Set_Value("КонтекстСлоя", Variant(Ptr<IInterface>(context)));
  // The handler gets one filter text with the named parameters written in as literals, since the
  // parameters are not passed separately.
  bag->Set_Value("Фильтр", Variant(RenderNamedLiterals(filter.text, filter.params)));
  bag->Set_Value("ПоляВыборки", Variant(fieldList));
  bag->Set_Value("КлючиГруппировки", Variant(groupFields));
  bag->Set_Value("АгрегатыГруппировки", Variant(Ptr<IInterface>(aggregates)));
  // 8. The mappings: the URL record's first, then the table's, then the
  // service's.
  std::vector<std::string> nulls;
  if (urls && urlRec >= 0) {
    // A URL stored for this database and table replaces the "service" connection parameter set in
    // step 5; a null field leaves that one in force.
    if (!isNullAt(*urls, urlRec, "URL")) context->SetValue("$Web.service", Variant(valueAt(*urls, urlRec, "URL")));
    ApplyWebParamMapping(*context, valueAt(*urls, urlRec, "МаппингПараметров"), nulls);
  }
  if (tables && tableRec >= 0) ApplyWebParamMapping(*context, valueAt(*tables, tableRec, "МаппингПараметров"), nulls);
  ApplyWebParamMapping(*context, valueAt(*services, serviceRec, "МаппингПараметров"), nulls);
  // 9. The password does not stay in the bag after the call.
  try {
    controller->Perform(bag.get());
  } catch (...) {
    // Removed on the failing path as well; the bare throw passes the handler's exception on
    // unchanged.
    bag->Remove("UserPassword");
    throw;
  }
  bag->Remove("UserPassword");
}

}  // namespace vt
