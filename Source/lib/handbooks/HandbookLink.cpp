#include "lib/handbooks/HandbookLink.h"

#include <chrono>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/handbooks/ClsTreeHandbook.h"
#include "lib/handbooks/HandbookFilters.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kReferenceFieldType = 13;
constexpr int kRoleNotStored = 4;
constexpr int kCaptionAggregation = 3;
constexpr const char* kDerefDone = "$System.DerefFieldsDone";
constexpr const char* kDataVersion = "$Version.ВерсияДанных";
constexpr const char* kLayerPrefix = "$Layer.";
constexpr const char* kFieldRestrictionSuffix = ".Ограничение";

// The current date and time as a day number (days since 1899-12-30).
double NowDays() {
  using namespace std::chrono;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  return seconds / 86400.0 + 25569.0;
}

// Today as the integer yyyymmdd.
int TodayInt() {
  int y = 0, m = 0, d = 0;
  DecodeDate(NowDays(), y, m, d);
  return y * 10000 + m * 100 + d;
}

// Keeps the position of a fields description.
class TKeepFieldsPosition {
 public:
  explicit TKeepFieldsPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeepFieldsPosition() {
    try {
      if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepFieldsPosition(const TKeepFieldsPosition&) = delete;
  TKeepFieldsPosition& operator=(const TKeepFieldsPosition&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

Ptr<ILayerFieldsDescription> FieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// Strips one leading and one trailing quote character when present.
std::string StripQuote(std::string text, char quote) {
  if (!text.empty() && text.front() == quote) text.erase(0, 1);
  if (!text.empty() && text.back() == quote) text.pop_back();
  return text;
}

bool ValueIsTrue(const Variant& v) {
  if (v.IsClear()) return false;
  if (v.type() == VarType::Boolean) return v.AsBool();
  if (v.IsNumeric()) return v.AsDouble() != 0;
  const std::string t = UpperCase(Trim(v.AsString()));
  return t == "TRUE" || t == "1" || t == "-1" || t == "ДА";
}

// The query manager of a layer's customizer; without one, the layers
// manager's (the layers of the manager read through it).
Ptr<TImplQueryManager> QueryManagerOf(ILayer& layer) {
  Ptr<ILayerCustomizer> c = layer.GetCustomizer();
  if (Ptr<TImplQueryManager> own = c ? Query<TImplQueryManager>(c->GetQueryManager()) : nullptr) return own;
  Ptr<TLayersManager> manager = FindLayersManager();
  return manager ? Ptr<TImplQueryManager>(manager->GetQueryManager()) : nullptr;
}

// The row of a staleness query through a query manager.
Ptr<TStaticSet> RunOneRow(TImplQueryManager& qm, const THandbookStaleQuery& q, bool withMaxDate) {
  auto data = Make<TStaticSet>();
  if (withMaxDate) data->AddFieldDef("dt", TFieldType::ftDateTime);
  data->AddFieldDef("cnt", TFieldType::ftLargeint);
  data->Open();
  qm.LoadInto(*data, q.Sql, q.Params.get());
  return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pairs

THandbookField::THandbookField(TFieldLinkInfo* link, std::unique_ptr<TFieldLinkInfo> owned, bool stored,
                               bool isContext)
    : link_(owned ? owned.get() : link), stored_(stored), isContext_(isContext), owned_(std::move(owned)) {}

THandbookFieldsInfo::THandbookFieldsInfo(TLinkedFieldInfo& links) : links_(&links) {
  for (const auto& l : links.Links()) pairs_.push_back(Make<THandbookField>(l.get(), nullptr, false, false));
}

Ptr<IHandbookField> THandbookFieldsInfo::AddField(const std::string& handbookName, const std::string& dataName,
                                                  bool stored) {
  links_->AddLinkedField(handbookName, dataName, lfActive);
  return AddField(links_->Links().back().get(), stored);
}

Ptr<IHandbookField> THandbookFieldsInfo::AddField(TFieldLinkInfo* link, bool stored) {
  if (!link) return nullptr;
  Ptr<IHandbookField> pair = Make<THandbookField>(link, nullptr, stored, false);
  pairs_.push_back(pair);
  return pair;
}

Ptr<IHandbookField> THandbookFieldsInfo::AddContextField(const std::string& handbookName, const std::string& dataName,
                                                         bool stored) {
  if (GetFieldInfoByDataName(dataName)) return nullptr;
  Ptr<IHandbookField> pair =
      Make<THandbookField>(nullptr, std::make_unique<TFieldLinkInfo>(handbookName, lfActive, dataName), stored, true);
  pairs_.push_back(pair);
  return pair;
}

Ptr<IHandbookField> THandbookFieldsInfo::GetFieldInfoByHandbookName(const std::string& name) {
  for (const auto& p : pairs_)
    if (SameText(p->Get_HandbookFieldName(), name)) return p;
  return nullptr;
}

Ptr<IHandbookField> THandbookFieldsInfo::GetFieldInfoByDataName(const std::string& name) {
  for (const auto& p : pairs_)
    if (SameText(p->Get_DataFieldName(), name)) return p;
  return nullptr;
}

void THandbookFieldsInfo::DeleteContextFields() {
  std::erase_if(pairs_, [](const Ptr<IHandbookField>& p) { return p->Get_IsContext(); });
}

// ---------------------------------------------------------------------------
// The handler-name table

const std::vector<THandlerInfo>& HandbookHandlers() {
  static const std::vector<THandlerInfo> handlers = {
      {"Organization", "\"Организация\"", [] { return Ptr<TLinkedFieldInfo>(Make<TOrgLinkedFieldInfo>()); }},
      {"FacialAcc", "\"Лицевой счет\"", [] { return Ptr<TLinkedFieldInfo>(Make<TLayerHandbookObject>()); }},
      {"Cls", "\"Классификатор\"", [] { return Ptr<TLinkedFieldInfo>(Make<TClsLinkedFieldInfo>()); }},
      {"LayerData", "\"Данные слоя\"", [] { return Ptr<TLinkedFieldInfo>(Make<TLayerHandbookObject>()); }},
      {"KD", "\"Код дохода\"", [] { return Ptr<TLinkedFieldInfo>(Make<TKDLinkedFieldInfo>()); }},
      {"ClsTree", "\"Дерево БК\"", [] { return Ptr<TLinkedFieldInfo>(Make<TClsTreeHandbookObject>()); }},
  };
  return handlers;
}

// ---------------------------------------------------------------------------
// TLayerHandbookObject: configuration

TLayerHandbookObject::TLayerHandbookObject()
    : fieldsInfo_(Make<THandbookFieldsInfo>(*this)), staticContext_(CoVariables::Create()), lastUpdate_(NowDays()) {}

void TLayerHandbookObject::DoFinalize() {
  sourceStub_ = nullptr;
  layer_ = nullptr;
  entityList_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

Ptr<ILayer> TLayerHandbookObject::owner() const { return layer_ ? layer_->GetLayer() : nullptr; }

Ptr<ILayer> TLayerHandbookObject::GetCurLayer() const { return owner(); }

void TLayerHandbookObject::Init(ILayer& owner, const std::string& alias, bool captionLink) {
  alias_ = Trim(alias);
  if (Ptr<IComponentReplacementService> service = ComponentReplacementService()) {
    bool useOld = false;
    const std::string replaced = service->GetReplacementFor(alias_, useOld);
    if (!replaced.empty()) alias_ = replaced;
  }
  layer_ = owner.GetLayerStub();
  captionLink_ = captionLink;
  cacheDataFields();
}

void TLayerHandbookObject::InitField(TFieldLinkInfo* link, bool stored) {
  Ptr<IHandbookField> pair = fieldsInfo_->AddField(link, stored);
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  if (pair && data) pair->Set_DataField(data->FindField(pair->Get_DataFieldName()));
}

void TLayerHandbookObject::SetContextMapping(const std::string& mapping) {
  fieldsInfo_->DeleteContextFields();
  staticContext_->Clear();
  Ptr<ILayer> o = owner();
  Ptr<ILayerFieldsDescription> fields = o ? FieldsOf(*o) : nullptr;
  TKeepFieldsPosition keep(fields.get());
  std::string text = mapping;
  for (char& c : text)
    if (c == ';') c = ',';
  for (const std::string& raw : Split(Trim(text), ',')) {
    const std::size_t eq = raw.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trim(raw.substr(0, eq));
    const std::string value = Trim(raw.substr(eq + 1));
    if (name.empty() || value.empty()) continue;
    const char first = value.front();
    if (first == '\'' || first == '"' || (first >= '0' && first <= '9')) {
      staticContext_->SetValue(kLayerPrefix + name, Variant(StripQuote(StripQuote(value, '\''), '"')));
      continue;
    }
    if (fields && fields->Find(value))
      fieldsInfo_->AddContextField(name, value, static_cast<unsigned>(fields->GetFieldRole()) < kRoleNotStored);
  }
  cacheDataFields();
  cacheSourceFields();
}

void TLayerHandbookObject::cacheDataFields() {
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  if (!data) return;
  for (const auto& p : fieldsInfo_->Iterator()) p->Set_DataField(data->FindField(p->Get_DataFieldName()));
}

void TLayerHandbookObject::cacheSourceFields() {
  Ptr<ILayer> source = OpenedSourceLayer();
  TStaticSet* data = source ? source->GetData() : nullptr;
  if (!data) return;
  for (const auto& p : fieldsInfo_->Iterator()) p->Set_HandbookField(data->FindField(p->Get_HandbookFieldName()));
}

std::vector<THandbookFieldPair> TLayerHandbookObject::GetFieldsInfo() {
  std::vector<THandbookFieldPair> out;
  for (const auto& p : fieldsInfo_->Iterator())
    if (!p->Get_IsContext()) out.push_back({p->Get_DataFieldName(), p->Get_HandbookFieldName(), p->Get_Stored()});
  return out;
}

Ptr<IList> TLayerHandbookObject::GetFieldsInfoList() {
  auto list = Make<TArrayList>();
  for (const auto& p : fieldsInfo_->Iterator()) list->Add(Variant(p));
  return list;
}

// ---------------------------------------------------------------------------
// The handbook context and the source layer

Ptr<ILayer> TLayerHandbookObject::captionSource() const {
  Ptr<ILayer> o = owner();
  if (!o) return nullptr;
  Ptr<ILayer> caption;
  try {
    caption = o->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!caption) return nullptr;
  Ptr<ILayerDescription> d = caption->GetDescription();
  return d && SameText(d->GetAlias(), alias_) ? caption : nullptr;
}

Ptr<IVariables> TLayerHandbookObject::GetStaticContext() {
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<ILayer> o = owner();
  if (!o) return context;
  if (captionLink_) {
    if (Ptr<ILayer> caption = captionSource()) {
      if (Ptr<IVariables> own = caption->GetContextParams()) context->Assign(own.get());
      return context;
    }
  }
  Ptr<IVariables> ownerContext = o->GetContextParams();
  {
    auto assign = Make<TAssignParamsEvent>(Query<IObject>(o), ownerContext, context, 3);
    Ptr<IParamValues> bag = NewParams({{"ОписаниеПередачи", Variant(Ptr<IInterface>(assign))},
                                       {"ИмяПоля", Variant(parent_)},
                                       {"АлиасСправочника", Variant(alias_)}});
    o->FireEvent(kPassParamsEvent, bag.get());
  }
  if (context->Has("$Layer.FacialAccCls")) {
    // Handbooks of generalized personal accounts are not narrowed to one
    // account. The alias is compared as a value, never put into a filter.
    if (Ptr<ILayersEntityManager> system = SystemLayersEntityManager())
      if (Ptr<ILayerEntityListEx> list = system->GetEntities(kGeneralizedFacialAccLayersAlias))
        if (Ptr<IList> found = list->MatchList("АлиасСлоя", alias_); found && found->Count() > 0)
          context->Remove("$Layer.FacialAccCls");
  }
  showUnaccepted_ = context->Has("ПоказыватьНеутвержденныеДокументыВСправочнике");
  noStateFilter_ = context->Has("$Filter.ОтключитьФильтрациюСправочникаПоСостоянию");
  noDateFilter_ = context->Has("$Filter.ОтключитьФильтрациюСправочникаПоДатам") &&
                  ValueIsTrue(context->Value("$Filter.ОтключитьФильтрациюСправочникаПоДатам"));
  userFilterOnInput_ = context->Has("$Filter.ПользовательскийФильтрНаВвод");
  context->Assign(staticContext_.get());
  if (ownerContext) {
    for (const auto& p : fieldsInfo_->Iterator()) {
      if (!p->Get_IsContext()) continue;
      const std::string from = kLayerPrefix + p->Get_DataFieldName();
      const std::string to = kLayerPrefix + p->Get_HandbookFieldName();
      if (!ownerContext->Has(from)) continue;
      context->SetValue(to, ownerContext->Value(from));
      if (ownerContext->Has(from + kFieldRestrictionSuffix))
        context->SetValue(to + kFieldRestrictionSuffix, ownerContext->Value(from + kFieldRestrictionSuffix));
    }
  }
  if (Ptr<ILayerFieldsDescription> fields = FieldsOf(*o)) {
    TKeepFieldsPosition keep(fields.get());
    if (fields->Find(parent_)) {
      const std::string stored = Trim(fields->GetSubTypeStoredName());
      if (!stored.empty()) context->SetValue("$System.АлиасХранимогоСправочника", Variant(stored));
    }
  }
  return context;
}

Ptr<ILayer> TLayerHandbookObject::OpenedSourceLayer() const {
  return sourceStub_ ? sourceStub_->GetLayer() : nullptr;
}

Ptr<ILayer> TLayerHandbookObject::GetSourceLayer() {
  if (Ptr<ILayer> open = OpenedSourceLayer()) return open;
  entityList_ = nullptr;
  Ptr<ILayer> o = owner();
  if (!o) throw Exception("TLayerHandbookObject.GetSourceLayer: слой поля " + parent_ + " уже уничтожен");
  if (alias_.empty()) throw Exception("Не определен слой-источник для разыменовки поля " + parent_);
  Ptr<ILayersEntityManager> entities = o->GetEntityManager();
  if (!entities)
    throw Exception("TLayerHandbookObject.GetSourceLayer: у слоя " + o->GetAlias() +
                    " нет менеджера сущностей, справочник " + alias_ + " не открыть");
  Ptr<ILayer> source = entities->GetCachedData(alias_, Variant(GetStaticContext()));
  if (!source)
    throw Exception("TLayerHandbookObject.GetSourceLayer: справочник " + alias_ + " поля " + parent_ + " слоя " +
                    o->GetAlias() + " не открыт");
  sourceStub_ = source->GetLayerStub();
  cacheSourceFields();
  lastUpdate_ = NowDays();
  TStaticSet* data = source->GetData();
  if (data && data->FindField("UpdateDate")) {
    auto scratch = Make<TStaticSet>();
    scratch->AddFieldDef("UpdateDate", TFieldType::ftDateTime);
    scratch->Open();
    scratch->GroupData(data, "keys=; UpdateDate=max(UpdateDate);");
    if (!scratch->IsEmpty()) {
      scratch->First();
      TField* f = scratch->FieldByName("UpdateDate");
      if (!f->IsNull()) lastUpdate_ = f->AsVariant().AsDate();
    }
  }
  readRowCount(*source);
  return source;
}

void TLayerHandbookObject::readRowCount(ILayer& source) {
  try {
    Ptr<TImplQueryManager> qm = QueryManagerOf(source);
    Ptr<ILayerDescription> d = source.GetDescription();
    if (!qm || !d || SameText(Trim(d->GetTableName()), "CalcData")) return;
    Ptr<TStaticSet> row = RunOneRow(*qm, MakeHandbookStaleQuery(source, false), false);
    row->First();
    rowCount_ = row->IsEmpty() ? 0 : static_cast<std::int32_t>(row->Fields(0)->AsVariant().AsInt64());
  } catch (const std::exception&) {
    rowCount_ = -1;
  }
}

THandbookStaleQuery MakeHandbookStaleQuery(ILayer& source, bool withMaxDate) {
  Ptr<ILayerDescription> d = source.GetDescription();
  if (!d) throw Exception("TLayerHandbookObject.NeedRefresh: у справочника нет описания");
  const std::string table = Trim(d->GetTableName());
  // The table name comes from metadata and goes into the text: only a
  // plain identifier is accepted; every value is bound.
  if (!IsSqlIdentifier(table))
    throw Exception("TLayerHandbookObject.NeedRefresh: недопустимое имя таблицы \"" + table + "\"");
  THandbookStaleQuery q;
  q.Params = NewParams();
  std::string where;
  if (IsLayerDataTable(table)) {
    where = "(LayerRef = ~pLayerRef)";
    q.Params->Set_Value("pLayerRef", Variant(source.GetLayerID()));
  } else {
    where = "(1=1)";
  }
  if (d->GetUseVersions()) {
    Ptr<IVariables> context = source.GetContextParams();
    const Variant version = context && context->Has(kDataVersion) ? context->Value(kDataVersion) : Variant();
    const std::string text = version.IsClear() ? std::string() : Trim(version.AsString());
    if (!text.empty()) {
      std::int64_t number = 0;
      if (!TryTextToInt64(text, number))
        throw Exception("TLayerHandbookObject.NeedRefresh: версия данных \"" + text + "\" не является целым числом");
      where += " AND LayerVersion = ~pLayerVersion";
      q.Params->Set_Value("pLayerVersion", Variant(static_cast<long long>(number)));
    }
  }
  q.Sql = std::string("SELECT ") + (withMaxDate ? "max(UpdateDate) dt, " : "") + "count(*) cnt FROM " + table +
          " WHERE " + where;
  return q;
}

bool TLayerHandbookObject::NeedRefresh() {
  try {
    Ptr<ILayer> source = GetSourceLayer();
    Ptr<TImplQueryManager> qm = QueryManagerOf(*source);
    if (!qm) return true;
    Ptr<TStaticSet> row = RunOneRow(*qm, MakeHandbookStaleQuery(*source, true), true);
    if (row->IsEmpty()) return true;
    row->First();
    TField* dtField = row->FindField("dt");
    TField* cntField = row->FindField("cnt");
    const double dt = dtField && !dtField->IsNull() ? dtField->AsVariant().AsDate() : 0;
    const std::int64_t cnt = cntField && !cntField->IsNull() ? cntField->AsVariant().AsInt64() : 0;
    if (dt != 0) {
      double reference = lastUpdate_;
      if (reference == 0) {
        TStaticSet* data = source->GetData();
        if (data && data->FindField("UpdateDate")) {
          auto scratch = Make<TStaticSet>();
          scratch->AddFieldDef("dt", TFieldType::ftDateTime);
          scratch->Open();
          scratch->GroupData(data, "keys=; dt=max(UpdateDate);");
          scratch->First();
          if (!scratch->IsEmpty() && !scratch->FieldByName("dt")->IsNull())
            reference = scratch->FieldByName("dt")->AsVariant().AsDate();
        }
      }
      if (reference + 0.000001 < dt) {
        lastUpdate_ = dt;
        return true;
      }
    }
    return cnt != rowCount_;
  } catch (const std::exception&) {
    return true;
  }
}

Ptr<IList> TLayerHandbookObject::GetEntityList() {
  Ptr<ILayer> source = GetSourceLayer();
  if (entityList_) return entityList_;
  Ptr<IList> list;
  if (captionLink_ && captionSource()) {
    auto all = Make<TArrayList>();
    if (Ptr<IList> entities = Query<IList>(source->GetEntityList()))
      for (int i = 0; i < entities->Count(); ++i) all->Add(entities->Get(i));
    list = all;
  } else {
    Ptr<ILayer> o = owner();
    Ptr<ILayersEntityManager> entities = o ? o->GetEntityManager() : nullptr;
    if (!entities) throw Exception("TLayerHandbookObject.GetEntityList: нет менеджера сущностей");
    list = entities->SelectEntities(alias_, Variant(GetStaticContext()));
    if (!list) list = Make<TArrayList>();
  }
  if (!Trim(sourceFilter_).empty()) {
    std::vector<Ptr<IInterface>> matchers{Ptr<IInterface>(Make<TRecordMatchObjectByFilter>(*source, sourceFilter_))};
    list = GetRecordsByMatchList(list, matchers);
  }
  entityList_ = list;
  return entityList_;
}

void TLayerHandbookObject::Refresh() {
  Ptr<ILayer> o = owner();
  if (Ptr<ILayersEntityManager> entities = o ? o->GetEntityManager() : nullptr) entities->RefreshCache(alias_);
  sourceStub_ = nullptr;
  entityList_ = nullptr;
}

bool TLayerHandbookObject::ValuesIsNull() {
  Ptr<ILayer> o = owner();
  TStaticSet* data = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  for (const auto& p : fieldsInfo_->Iterator()) {
    if (!p->Get_Stored() || p->Get_IsContext()) continue;
    TField* f = data ? data->FindField(p->Get_DataFieldName()) : nullptr;
    if (f && !f->IsNull()) return false;
  }
  return true;
}

bool TLayerHandbookObject::LocateForStoredFields(bool skipNull) {
  Ptr<ILayer> o = owner();
  TStaticSet* data = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  if (!data || !data->Active()) return false;
  std::string names;
  std::vector<Variant> values;
  bool allNull = true;
  for (const auto& p : fieldsInfo_->Iterator()) {
    if (!p->Get_Stored()) continue;
    TField* field = data->FindField(p->Get_DataFieldName());
    if (!field) continue;
    const Variant value = field->Value();
    const bool isNull = value.IsNull() || value.IsClear();
    // A stored context pair without a value does not restrict the record.
    if (isNull && (skipNull || p->Get_IsContext())) continue;
    if (!p->Get_IsContext() && !isNull) allNull = false;
    if (!names.empty()) names += ";";
    names += p->Get_HandbookFieldName();
    values.push_back(value);
  }
  if (allNull || names.empty()) return false;
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* handbook = source->GetData();
  if (!handbook || !handbook->Active()) return false;
  for (const std::string& n : CommaTextToStrings(ReplaceAll(names, ";", ",")))
    if (!handbook->FindField(n))
      throw Exception("TLayerHandbookObject.LocateForStoredFields: в справочнике " + alias_ + " нет поля " + n +
                      " (связь поля " + parent_ + ")");
  return handbook->Locate(names, values, loCaseInsensitive);
}

// ---------------------------------------------------------------------------
// The linked-field kind

std::string TLayerHandbookObject::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  TField* f = data.FindField(parent_);
  return f ? f->AsString() : std::string();
}

void TLayerHandbookObject::SynchronizeValues(TStaticSet& data) {
  if (locked_ || synchronizing_) return;
  TField* parent = data.FindField(parent_);
  if (!parent || parent->IsNull()) return;
  Ptr<IHandbookField> key = fieldsInfo_->GetFieldInfoByDataName(parent_);
  if (!key || key->Get_IsContext()) return;
  // A layer without an entity manager has no handbook to take values from.
  Ptr<ILayer> o = owner();
  if (!o || !o->GetEntityManager() || alias_.empty()) return;
  const std::string keyName = key->Get_HandbookFieldName();
  const Variant value = parent->Value();
  auto locate = [&]() -> TStaticSet* {
    Ptr<ILayer> source = GetSourceLayer();
    TStaticSet* handbook = source ? source->GetData() : nullptr;
    if (!handbook || !handbook->Active() || !handbook->FindField(keyName)) return nullptr;
    return handbook->Locate(keyName, value, loCaseInsensitive) ? handbook : nullptr;
  };
  TStaticSet* handbook = locate();
  if (!handbook && NeedRefresh()) {
    Refresh();
    handbook = locate();
  }
  if (!handbook) return;
  synchronizing_ = true;
  try {
    for (const auto& link : links_) {
      if (SameText(link->FieldName, parent_)) continue;
      Ptr<IHandbookField> pair = fieldsInfo_->GetFieldInfoByDataName(link->FieldName);
      if (pair && pair->Get_IsContext()) continue;
      TField* to = data.FindField(link->FieldName);
      TField* from = handbook->FindField(link->LinkedName);
      if (!to || !from) continue;
      if ((link->Flags & lfOnlyWhenNull) && !to->IsNull()) continue;
      const std::string text = from->IsNull() ? std::string() : from->AsString();
      if (!CanChangeField(*link, *to, text)) continue;
      if (data.State() == TDataSetState::dsBrowse) data.Edit();
      // The engine's own write: a linked field the user may not edit is
      // filled all the same.
      SetStoredText(*to, text);
    }
  } catch (...) {
    synchronizing_ = false;
    throw;
  }
  synchronizing_ = false;
}

void TLayerHandbookObject::ShowHandbook() {
  throw ENotImplemented("TLayerHandbookObject", "ShowHandbook", "форма выбора из справочника не подключена");
}

void TLayerHandbookObject::ShowHandbookForMultiselect(TStaticSet&, Ptr<IList>&, const Ptr<IVariables>&, bool) {
  throw ENotImplemented("TLayerHandbookObject", "ShowHandbookForMultiselect",
                        "форма выбора из справочника не подключена");
}

void TLayerHandbookObject::SetValues(const Ptr<IEntity>&) {
  throw ENotImplemented("TLayerHandbookObject", "SetValues", "копирование записи справочника не подключено");
}

std::string TLayerHandbookObject::CreateLocalMapping(std::string& doneText, int& count) {
  std::string keys, fields;
  auto isDone = [&](const std::string& name) {
    return UpperCase("," + doneText).find(UpperCase("," + name + ",")) != std::string::npos;
  };
  for (const auto& p : fieldsInfo_->Iterator()) {
    const std::string data = p->Get_DataFieldName();
    const bool done = isDone(data);
    if (p->Get_Stored()) {
      // Stored context pairs too: the owner's own value selects the
      // handbook record and is never overwritten by the pass.
      keys += (keys.empty() ? "" : ",") + data;
    } else if (p->Get_IsContext()) {
      if (done)
        keys += (keys.empty() ? "" : ",") + data;
      else
        ++count;
    } else if (!done) {
      // A derived field filled by an earlier pass is not filled again.
      ++count;
    }
    if (!p->Get_Stored() && !done) doneText += data + ",";
    fields += data + "=" + p->Get_HandbookFieldName() + ";";
  }
  std::string mapping = fields;
  if (!keys.empty()) {
    mapping = "keys=" + keys + ";" + fields;
    if (count == 0 && validateValues_) count = 1;
  }
  return mapping;
}

std::string TLayerHandbookObject::NullKeyFilter() {
  std::string filter;
  for (const auto& p : fieldsInfo_->Iterator())
    if (p->Get_Stored()) filter += "(" + p->Get_DataFieldName() + " is null) and ";
  if (filter.empty()) return filter;
  filter.resize(filter.size() - 5);
  return "not (" + filter + ")";
}

std::string TLayerHandbookObject::CalcStateMapping(TStaticSet& data) {
  if (!data.FindField(parent_ + "$State")) return {};
  Ptr<ILayer> source = OpenedSourceLayer();
  if (!source || !(source->FromLayerData() || source->IsCalculatedLayer())) return {};
  const std::string d = std::to_string(TodayInt());
  const std::string dateItem =
      "(((DateOpen is null) and (DateClose is null))?(0):((DateOpen is null)?((" + d +
      " > DateClose)?(4):(0)):((DateClose is null)?((" + d + " < DateOpen)?(4):(0)):(((" + d + " > DateOpen) and (" +
      d + " < DateClose))?(0):(4)))))";
  return ";" + parent_ + "$State=(((RejectDate is null)?(0):(2)) + (((DocStateRef is null)or(AcceptDate is not " +
         "null))?(0):(1)) + " + dateItem + ")";
}

void TLayerHandbookObject::FullSynchronizeValues(TStaticSet& data) {
  Ptr<ILayer> o = owner();
  if (!o) return;
  Ptr<ILayerVariables> vars = Query<ILayerVariables>(o);
  std::string done;
  if (vars && vars->CheckVariable(kDerefDone)) {
    const Variant v = vars->Get_VariableValue(kDerefDone);
    done = v.IsClear() ? std::string() : v.AsString();
  }
  int count = 0;
  const std::string mapping = CreateLocalMapping(done, count);
  if (vars) vars->Set_VariableValue(kDerefDone, Variant(done));
  if (count == 0) return;
  LogEvent("<Ветрица>: " + o->GetAlias() + ": выполнение разыменовки из справочника " + alias_ + ": " + mapping);

  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* handbook = source->GetData();
  if (!handbook) return;
  const bool wasFiltered = data.Filtered();
  const std::string oldFilter = data.Filter();
  auto* layer = dynamic_cast<TLayer*>(o.get());
  const bool oldCase = layer ? layer->CaseSensitive : false;
  struct TRestore {
    TStaticSet& ds;
    bool filtered;
    std::string filter;
    TLayer* layer;
    bool caseSensitive;
    ~TRestore() {
      try {
        ds.SetFiltered(false);
        ds.SetFilter(filter);
        ds.SetFiltered(filtered);
      } catch (...) {
      }
      if (layer) layer->CaseSensitive = caseSensitive;
    }
  } restore{data, wasFiltered, oldFilter, layer, oldCase};
  const std::string nullKeys = NullKeyFilter();
  if (!nullKeys.empty()) {
    data.SetFilter(wasFiltered && !Trim(oldFilter).empty() ? "(" + oldFilter + ") and " + nullKeys : nullKeys);
    data.SetFiltered(true);
  }
  if (layer) layer->CaseSensitive = true;
  TFilterLayerForEntityList only(*source, GetEntityList());
  data.GroupData(handbook, "insert=false;default=false;" + mapping + CalcStateMapping(data));
}

// ---------------------------------------------------------------------------
// Filters and record lists

std::string TLayerHandbookObject::CombineFilters(const std::string& a, const std::string& b, const std::string& op) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return "(" + a + ")" + op + "(" + b + ")";
}

Ptr<IList> TLayerHandbookObject::GetRecordsByMatchList(const Ptr<IList>& records,
                                                       const std::vector<Ptr<IInterface>>& matchers) {
  auto result = Make<TArrayList>();
  if (matchers.empty() || !records) return result;
  std::vector<Ptr<IRecordMatchObject>> tests;
  for (const auto& m : matchers)
    if (Ptr<IRecordMatchObject> t = Query<IRecordMatchObject>(m)) tests.push_back(t);
  for (int i = 0; i < records->Count();) {
    Ptr<IEntity> e = records->Get(i).AsItf<IEntity>();
    if (!e || e->Finalized()) {
      records->Delete(i);
      continue;
    }
    const TRecordBuffer buf = e->GetRecordBuffer();
    bool all = true;
    for (const auto& t : tests)
      if (!t->RecordMatch(buf)) {
        all = false;
        break;
      }
    if (all) result->Add(Variant(e));
    ++i;
  }
  return result;
}

Ptr<IList> TLayerHandbookObject::GetRecordsWithValues(const Ptr<IList>& records,
                                                      const std::vector<Ptr<IHandbookField>>& pairs,
                                                      const std::string& filter, int states) {
  Ptr<ILayer> source = GetSourceLayer();
  Ptr<ILayer> o = owner();
  TStaticSet* ownerData = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  TStaticSet* handbook = source->GetData();
  if (!ownerData || !handbook) throw Exception("TLayerHandbookObject.GetRecordsWithValues: нет данных слоя");
  std::vector<Ptr<IInterface>> matchers;
  matchers.push_back(Ptr<IInterface>(Make<TRecordMatchObjectByDataFields>(pairs, *ownerData, *handbook)));
  if (!noStateFilter_) matchers.push_back(Ptr<IInterface>(Make<TRecordMatchObjectByState>(*source, states)));
  if (!Trim(filter).empty()) matchers.push_back(Ptr<IInterface>(Make<TRecordMatchObjectByFilter>(*source, filter)));
  return GetRecordsByMatchList(records, matchers);
}

std::string TLayerHandbookObject::GetUserFilter() {
  Ptr<ILayer> o = owner();
  if (!o) return {};
  Ptr<ILayer> source = GetSourceLayer();
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(o))},
                                     {"СлойСправочника", Variant(Ptr<IInterface>(source))},
                                     {"ИмяГлавногоПоля", Variant(parent_)}});
  o->FireEvent("ФильтрацияСправочника", bag.get());
  if (!bag->CheckValue("Фильтр")) return {};
  const Variant v = bag->Get_Value("Фильтр");
  return v.IsClear() ? std::string() : v.AsString();
}

std::string TLayerHandbookObject::GetFilterByRights() {
  if (rightsFilterReady_) return rightsFilter_;
  Ptr<ILayer> o = owner();
  if (!o) return {};
  std::string filter;
  const bool systemLayer = o->GetDescription() && o->GetDescription()->GetLayerType() / 1000000 == 99;
  if (!(systemLayer && !SameText(o->GetAlias(), "Платформа.СправочникЛицевыхСчетов"))) {
    const std::string alias = alias_;
    Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
    if (!users)
      throw EBaseException(this, "GetFilterByRights", "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис");
    const std::string login = users->GetCurrentUserLogin();
    Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
    if (!entities) throw EBaseException("", "GetFilterByRights", "Не могу получить EntityManager");
    // Alias, login and group are compared as values: none of them is ever
    // put into a filter text.
    auto apply = [&](IEntity& record) {
      const Variant use = record.Get_AttributeValue("Использование");
      const Variant text = record.Get_AttributeValue("Фильтр");
      if (use.IsClear() || text.IsClear() || Trim(text.AsString()).empty()) return;
      std::int64_t code = -1;
      if (!TryTextToInt64(Trim(use.AsString()), code)) return;
      if (code == 1) filter = CombineFilters(filter, text.AsString(), "and");
      if (code == 0) filter = CombineFilters(filter, "not(" + text.AsString() + ")", "and");
    };
    auto recordsOf = [&](const char* rightsAlias) -> Ptr<IList> {
      Ptr<ILayerEntityListEx> list = entities->GetEntities(rightsAlias);
      return list ? list->MatchList("АлиасСлоя", alias) : nullptr;
    };
    if (Ptr<IList> userRights = recordsOf("Платформа.Права.ПраваПользователейНаСлои"))
      for (int i = 0; i < userRights->Count(); ++i)
        if (Ptr<IEntity> r = userRights->Get(i).AsItf<IEntity>()) {
          const Variant who = r->Get_AttributeValue("ЛогинПользователя");
          if (!who.IsClear() && SameText(who.AsString(), login)) apply(*r);
        }
    if (Ptr<IList> groupRights = recordsOf("Платформа.Права.ПраваГруппНаСлои"))
      for (int i = 0; i < groupRights->Count(); ++i)
        if (Ptr<IEntity> r = groupRights->Get(i).AsItf<IEntity>()) {
          const Variant group = r->Get_AttributeValue("ИмяГруппы");
          if (!group.IsClear() && IsUserInGroup(*users, login, group.AsString())) apply(*r);
        }
  }
  rightsFilter_ = filter;
  rightsFilterReady_ = true;
  return rightsFilter_;
}

std::string TLayerHandbookObject::GetDateFilter() {
  Ptr<ILayer> o = owner();
  if (!o) return {};
  // The handbook context sets the switch: it is read once the source is
  // open.
  Ptr<ILayer> source = GetSourceLayer();
  if (noDateFilter_) return {};
  if (Ptr<IVariables> ctx = o->GetContextParams())
    if (ctx->Has("$Filter.ОтключитьФильтрациюСправочникаПоДатам") &&
        ValueIsTrue(ctx->Value("$Filter.ОтключитьФильтрациюСправочникаПоДатам")))
      return {};
  std::string day = std::to_string(TodayInt());
  const int year = TodayInt() / 10000;
  Ptr<ILayerDescription> own = o->GetDescription();
  Ptr<ILayerDescription> hb = source->GetDescription();
  if (own && hb && own->GetUseVersions() && !hb->GetUseVersions())
    if (auto* layer = dynamic_cast<TLayer*>(o.get()))
      if (Ptr<IVariables> ext = layer->GetCachedExtendedContext(); ext && ext->Has("ГодПланирования")) {
        std::int64_t plan = 0;
        const Variant v = ext->Value("ГодПланирования");
        if (!v.IsClear() && TryTextToInt64(Trim(v.AsString()), plan) && plan > year)
          day = std::to_string(plan) + "0101";
      }
  TStaticSet* data = source->GetData();
  std::string a, b;
  if (data && data->FindField("DateOpen")) a = "((DateOpen is null) or (DateOpen <= '" + day + "'))";
  if (data && data->FindField("DateClose")) b = "((DateClose is null) or (DateClose > '" + day + "'))";
  return CombineFilters(a, b, "and");
}

// ---------------------------------------------------------------------------
// Building a link from a field description

Ptr<TLayerHandbookObject> NewHandbookLinkForField(ILayer& owner, const std::string& fieldName) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(owner);
  if (!fields) return nullptr;
  TKeepFieldsPosition keep(fields.get());
  if (!fields->Find(fieldName)) return nullptr;
  const std::string name = fields->GetFieldName();
  const int type = fields->GetFieldType();
  const std::string handler = Trim(fields->GetHandlerName());
  const bool reference = type == kReferenceFieldType;
  if (!reference && !SameText(handler, "FacialAcc") && !SameText(handler, "LayerData")) return nullptr;
  if (handler == "FacialAcc") {
    fields->SetFormula("@Платформа.СправочникЛицевыхСчетов");
    fields->SetLinkedName("Код");
  }
  auto link = Make<TLayerHandbookObject>();
  link->SetParentField(name);
  std::string alias, mapping;
  const std::string formula = Trim(fields->GetFormula());
  const int aggregation = fields->GetAggregateType();
  if (reference) {
    alias = Trim(fields->GetSubTypeName());
    if (!formula.empty() && formula.front() == '@') mapping = formula.substr(1);
    if (const std::size_t colon = alias.find(':'); colon != std::string::npos) mapping = alias.substr(colon + 1);
    // The key pair: the reference field holds the handbook field of its
    // linked name ("ID" when it names none).
    const std::string own = Trim(fields->GetLinkedName());
    link->AddLinkedField(own.empty() ? std::string("ID") : own, name, lfActive);
    link->InitField(link->Links().back().get(), true);
    if (aggregation != kCaptionAggregation) link->SetAutoFillList(own);
  } else {
    if (formula.empty() || formula.front() != '@')
      throw Exception("Не определен слой-источник для разыменовки поля " + name);
    const std::string body = formula.substr(1);
    const std::size_t colon = body.find(':');
    alias = Trim(body.substr(0, colon));
    if (colon != std::string::npos) mapping = body.substr(colon + 1);
    const std::string own = Trim(fields->GetLinkedName());
    link->AddLinkedField(own.empty() ? std::string("ID") : own, name, lfActive);
    link->InitField(link->Links().back().get(), true);
  }
  if (alias.empty()) throw Exception("Не определен слой-источник для разыменовки поля " + name);
  link->SetValidateValues(fields->GetValidateValues());
  const int ownId = fields->GetId();
  link->Init(owner, alias, aggregation == kCaptionAggregation);
  link->SetContextMapping(mapping);
  link->Set_ObjectName(name);
  // Every field linked to this one maps a handbook field by its linked name.
  if (Ptr<IList> linked = fields->GetLinkedFieldList(name)) {
    for (int i = 0; i < linked->Count(); ++i) {
      auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
      if (!entry || entry->GetLinkedField() != ownId || SameText(entry->GetFieldName(), name)) continue;
      const std::string n = Trim(entry->GetLinkedName());
      if (n.empty()) continue;
      const int role = entry->GetFieldRole();
      bool active = (role == kRoleNotStored && !entry->GetReadOnlyManual()) ||
                    (reference && (role == 1 || role == 2) && !entry->GetHidden());
      link->AddLinkedField(n, entry->GetFieldName(), active ? lfActive : 0);
      link->InitField(link->Links().back().get(), role != kRoleNotStored);
    }
  }
  return link;
}

}  // namespace vt
