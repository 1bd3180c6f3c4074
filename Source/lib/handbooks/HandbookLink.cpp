/*
 * Links a field of an owner layer to a handbook layer: it finds the handbook record that fits the
 * owner's values, checks typed values, copies a chosen record back and fills derived columns in
 * bulk. A link is configured first; GetSourceLayer then opens the handbook on demand with the
 * context from GetStaticContext, which also sets the filter switches. GetEntityList caches the
 * candidate records until Refresh or a reopening drops them, and matchers narrow that list.
 * ValidateFieldChange writes nothing itself: it leaves a pending record or a pending clear that
 * GetParentValueByChild applies. Work on a dataset other than the owner's goes through
 * currentDataset_.
 */
#include "lib/handbooks/HandbookLink.h"

#include <chrono>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/handbooks/ClsTreeHandbook.h"
#include "lib/handbooks/HandbookFilters.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/layer/LayerFieldsDescription.h"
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
#include "platform/itf/Controller.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kReferenceFieldType = 13;
// Roles below this value count as stored when SetContextMapping builds a context pair, so 0 to 3
// are stored and 4 is not.
constexpr int kRoleNotStored = 4;
constexpr int kCaptionAggregation = 3;
// Layer variable with the derived fields filled so far, each name followed by a comma, as in
// "OrgName,OrgCode,". FullSynchronizeValues reads it and writes it back, so links of the same
// layer do not fill one field twice.
constexpr const char* kDerefDone = "$System.DerefFieldsDone";
constexpr const char* kDataVersion = "$Version.ВерсияДанных";
constexpr const char* kLayerPrefix = "$Layer.";
// Follows a prefixed field name: the restriction "$Layer.X.Ограничение" is handed to the handbook
// together with the value "$Layer.X".
constexpr const char* kFieldRestrictionSuffix = ".Ограничение";

// The current date and time as a day number (days since 1899-12-30).
double NowDays() {
  using namespace std::chrono;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  // 25569 is the day number of 1970-01-01, where the clock's seconds start; 43200 seconds after
  // that moment give 25569.5.
  return seconds / 86400.0 + 25569.0;
}

// Today as the integer yyyymmdd.
int TodayInt() {
  int y = 0, m = 0, d = 0;
  DecodeDate(NowDays(), y, m, d);
  // 2024-03-05 becomes 2024 * 10000 + 3 * 100 + 5 = 20240305, so comparing the integers compares
  // the dates.
  return y * 10000 + m * 100 + d;
}

// Keeps the position of a fields description.
class TKeepFieldsPosition {
 public:
  // A null description is accepted: ds_ stays null and neither end does anything. An inactive
  // dataset leaves mark_ at NoBuffer, which the destructor takes as nothing to restore.
  explicit TKeepFieldsPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  // The bookmark is tested again because the record may have gone in the meantime. Exceptions are
  // swallowed here: one leaving a destructor would terminate the program.
  ~TKeepFieldsPosition() {
    try {
      if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepFieldsPosition(const TKeepFieldsPosition&) = delete;
  TKeepFieldsPosition& operator=(const TKeepFieldsPosition&) = delete;

 private:
  // Not owned. Users of this class declare the description pointer before the keeper, so the
  // description is released after the position is back.
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

// Gives null for a layer without a description; callers have to test the result before using it.
Ptr<ILayerFieldsDescription> FieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// Strips one leading and one trailing quote character when present.
std::string StripQuote(std::string text, char quote) {
  if (!text.empty() && text.front() == quote) text.erase(0, 1);
  // The emptiness test is repeated because the line above may have removed the last character. The
  // two ends are independent: a text with just a leading quote loses that one, and a lone quote
  // becomes an empty text.
  if (!text.empty() && text.back() == quote) text.pop_back();
  return text;
}

// Reads a switch whose type is not fixed. A number is true unless it is zero, so 2 is true, while
// a text must be one of the listed words after trimming and upper-casing, so the text "2" is
// false.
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
  // The result can still be null when there is no layers manager. NeedRefresh then answers that
  // the handbook is stale, and readRowCount leaves the count as it was.
  return manager ? Ptr<TImplQueryManager>(manager->GetQueryManager()) : nullptr;
}

// The row of a staleness query through a query manager.
Ptr<TStaticSet> RunOneRow(TImplQueryManager& qm, const THandbookStaleQuery& q, bool withMaxDate) {
  // The columns declared here mirror the select list, dt first and then cnt. withMaxDate therefore
  // has to be the same flag that was given to MakeHandbookStaleQuery when q was built.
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

// Links that exist at this moment become plain pairs, neither stored nor context. The pairs point
// to the entries of links instead of copying them, so an entry must live as long as its pair.
THandbookFieldsInfo::THandbookFieldsInfo(TLinkedFieldInfo& links) : links_(&links) {
  for (const auto& l : links.Links()) pairs_.push_back(Make<THandbookField>(l.get(), nullptr, false, false));
}

Ptr<IHandbookField> THandbookFieldsInfo::AddField(const std::string& handbookName, const std::string& dataName,
                                                  bool stored) {
  // The next line relies on AddLinkedField putting its new entry at the end of Links().
  links_->AddLinkedField(handbookName, dataName, lfActive);
  return AddField(links_->Links().back().get(), stored);
}

// Returns null for a null link. Duplicates are not looked for: when two pairs name the same field,
// the lookups by name return the one added first.
Ptr<IHandbookField> THandbookFieldsInfo::AddField(TFieldLinkInfo* link, bool stored) {
  if (!link) return nullptr;
  Ptr<IHandbookField> pair = Make<THandbookField>(link, nullptr, stored, false);
  pairs_.push_back(pair);
  return pair;
}

// A context pair owns its link entry and does not appear in the link list, so SynchronizeValues,
// which walks that list, does not fill it. A data field that already has a pair is refused with
// null: the first mapping of a field wins.
Ptr<IHandbookField> THandbookFieldsInfo::AddContextField(const std::string& handbookName, const std::string& dataName,
                                                         bool stored) {
  if (GetFieldInfoByDataName(dataName)) return nullptr;
  Ptr<IHandbookField> pair =
      Make<THandbookField>(nullptr, std::make_unique<TFieldLinkInfo>(handbookName, lfActive, dataName), stored, true);
  pairs_.push_back(pair);
  return pair;
}

// Linear and case-insensitive; the first pair in order of adding is returned, or null when none
// fits.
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

// Pairs made from the link list stay. This lets SetContextMapping be called again with a new
// mapping without losing the key pair.
void THandbookFieldsInfo::DeleteContextFields() {
  std::erase_if(pairs_, [](const Ptr<IHandbookField>& p) { return p->Get_IsContext(); });
}

// ---------------------------------------------------------------------------
// The handler-name table

const std::vector<THandlerInfo>& HandbookHandlers() {
  // Built on the first call and shared afterwards. An entry ties a handler name to a quoted
  // caption and a factory that makes a new object per call; "FacialAcc" and "LayerData" create the
  // same class.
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

// Lets go of both layer stubs and the cached records before the base class finishes. From here on
// owner() returns null, and GetSourceLayer raises instead of reopening the handbook.
void TLayerHandbookObject::DoFinalize() {
  sourceStub_ = nullptr;
  layer_ = nullptr;
  entityList_ = nullptr;
  TLinkedFieldInfoEx::DoFinalize();
}

// The owner is reached through its stub on every call, so the link does not rely on the layer
// still being there. The result is null before Init and after DoFinalize, which is why callers
// test it.
Ptr<ILayer> TLayerHandbookObject::owner() const { return layer_ ? layer_->GetLayer() : nullptr; }

Ptr<ILayer> TLayerHandbookObject::GetCurLayer() const { return owner(); }

// Has to run before the handbook is opened, since it sets both the owner and the alias. A
// non-empty replacement from the service takes the place of the alias; an empty one leaves it as
// given. Pairs added by InitField before this call had no owner to look in, so their data fields
// are looked up at the end.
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
  // Works when the owner is already known. For pairs added earlier the lookup is done by
  // cacheDataFields at the end of Init.
  if (pair && data) pair->Set_DataField(data->FindField(pair->Get_DataFieldName()));
}

// Parses items of the form handbookName=value, separated by commas or semicolons. With
// "Code=OrgCode;Kind='5'" the owner field OrgCode becomes a context pair for the handbook field
// Code, and "$Layer.Kind" gets the constant "5". Items without "=", with an empty side or naming
// an unknown owner field are skipped silently. A new call replaces the former mapping, both pairs
// and constants.
void TLayerHandbookObject::SetContextMapping(const std::string& mapping) {
  fieldsInfo_->DeleteContextFields();
  staticContext_->Clear();
  Ptr<ILayer> o = owner();
  Ptr<ILayerFieldsDescription> fields = o ? FieldsOf(*o) : nullptr;
  TKeepFieldsPosition keep(fields.get());
  std::string text = mapping;
  // Both separators are brought to a comma before splitting, also inside quotes, so a quoted
  // constant cannot contain either of them.
  for (char& c : text)
    if (c == ';') c = ',';
  for (const std::string& raw : Split(Trim(text), ',')) {
    const std::size_t eq = raw.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trim(raw.substr(0, eq));
    const std::string value = Trim(raw.substr(eq + 1));
    if (name.empty() || value.empty()) continue;
    const char first = value.front();
    // A quote or a digit at the start marks a constant. Anything else is taken as the name of an
    // owner field, so a field whose name starts with a digit cannot be mapped here.
    if (first == '\'' || first == '"' || (first >= '0' && first <= '9')) {
      staticContext_->SetValue(kLayerPrefix + name, Variant(StripQuote(StripQuote(value, '\''), '"')));
      continue;
    }
    // Find also moves the description to the field, and GetFieldRole then reads the role of that
    // very field. The cast to unsigned turns a negative role into a huge number, so it counts as
    // not stored.
    if (fields && fields->Find(value))
      fieldsInfo_->AddContextField(name, value, static_cast<unsigned>(fields->GetFieldRole()) < kRoleNotStored);
  }
  cacheDataFields();
  // Does nothing while the handbook is closed; GetSourceLayer repeats the lookup once it has
  // opened it.
  cacheSourceFields();
}

void TLayerHandbookObject::cacheDataFields() {
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  if (!data) return;
  for (const auto& p : fieldsInfo_->Iterator()) p->Set_DataField(data->FindField(p->Get_DataFieldName()));
}

// Uses OpenedSourceLayer on purpose of order: configuring a link must not open the handbook, whose
// context depends on a mapping that may not be complete yet.
void TLayerHandbookObject::cacheSourceFields() {
  Ptr<ILayer> source = OpenedSourceLayer();
  TStaticSet* data = source ? source->GetData() : nullptr;
  if (!data) return;
  for (const auto& p : fieldsInfo_->Iterator()) p->Set_HandbookField(data->FindField(p->Get_HandbookFieldName()));
}

// Context pairs are left out here, whereas GetFieldsInfoList returns them too, as the live pair
// objects and not as copies of the names.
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
  // Gives the owner's caption layer when that layer is the handbook itself, that is, when its
  // alias equals alias_. A caption that cannot be obtained, even by an exception, counts as no
  // caption, and callers go the ordinary way.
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

// Builds the parameters the handbook is opened with and, as a side effect, sets the filter
// switches of this object. Later steps override earlier ones: first what the owner's event passes,
// then the constants of the mapping, then the values of the context pairs.
Ptr<IVariables> TLayerHandbookObject::GetStaticContext() {
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<ILayer> o = owner();
  if (!o) return context;
  if (captionLink_) {
    if (Ptr<ILayer> caption = captionSource()) {
      // A handbook that is the owner's caption gets the caption's context as it is. The early
      // return means that neither the mapping nor the switches below are touched on this path.
      if (Ptr<IVariables> own = caption->GetContextParams()) context->Assign(own.get());
      return context;
    }
  }
  Ptr<IVariables> ownerContext = o->GetContextParams();
  {
    // Source and target contexts travel to the owner's handlers inside one object. The event has
    // to be fired before the switches are read, because they are read from the context it has
    // worked on.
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
  // Three of the switches depend on the presence of their key, whatever its value; the date switch
  // also needs a true value. Callers that use these members must have opened the handbook first,
  // since opening it is what brings them up to date.
  showUnaccepted_ = context->Has("ПоказыватьНеутвержденныеДокументыВСправочнике");
  noStateFilter_ = context->Has("$Filter.ОтключитьФильтрациюСправочникаПоСостоянию");
  noDateFilter_ = context->Has("$Filter.ОтключитьФильтрациюСправочникаПоДатам") &&
                  ValueIsTrue(context->Value("$Filter.ОтключитьФильтрациюСправочникаПоДатам"));
  userFilterOnInput_ = context->Has("$Filter.ПользовательскийФильтрНаВвод");
  // Comes after the event, so a constant from the mapping replaces a passed value of the same
  // name.
  context->Assign(staticContext_.get());
  if (ownerContext) {
    for (const auto& p : fieldsInfo_->Iterator()) {
      if (!p->Get_IsContext()) continue;
      const std::string from = kLayerPrefix + p->Get_DataFieldName();
      const std::string to = kLayerPrefix + p->Get_HandbookFieldName();
      // For the pair Code=OrgCode the owner's "$Layer.OrgCode" is passed on as "$Layer.Code", with
      // its restriction if there is one. When the owner's context lacks the value, the restriction
      // is not passed either.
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

// Does not open anything: null means the handbook has not been opened yet or its layer is no
// longer there. Use GetSourceLayer where the handbook is required.
Ptr<ILayer> TLayerHandbookObject::OpenedSourceLayer() const {
  return sourceStub_ ? sourceStub_->GetLayer() : nullptr;
}

// Returns the open handbook or opens it through the owner's entity manager. It raises when the
// owner is gone, the alias is empty or no layer comes back, so the result is not null. Opening
// also renews the field cache, the reference date and the row count that NeedRefresh compares
// with.
Ptr<ILayer> TLayerHandbookObject::GetSourceLayer() {
  if (Ptr<ILayer> open = OpenedSourceLayer()) return open;
  // The cached list holds records of the layer that is gone; keeping it would mix them with the
  // newly opened handbook.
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
  // Must precede cacheSourceFields, which finds the handbook through this stub.
  sourceStub_ = source->GetLayerStub();
  cacheSourceFields();
  // The moment of opening serves as the reference date when the data has no UpdateDate column or
  // no value in it. Otherwise the greatest UpdateDate found below replaces it.
  lastUpdate_ = NowDays();
  TStaticSet* data = source->GetData();
  if (data && data->FindField("UpdateDate")) {
    auto scratch = Make<TStaticSet>();
    scratch->AddFieldDef("UpdateDate", TFieldType::ftDateTime);
    scratch->Open();
    // With an empty key list the whole dataset falls into one group, which leaves one row holding
    // the maximum.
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

// Counts the rows with the query that NeedRefresh will repeat, so that both numbers are taken
// under the same conditions. The size of the loaded dataset would not do, since the handbook's
// context may have narrowed it.
void TLayerHandbookObject::readRowCount(ILayer& source) {
  try {
    Ptr<TImplQueryManager> qm = QueryManagerOf(source);
    Ptr<ILayerDescription> d = source.GetDescription();
    if (!qm || !d || SameText(Trim(d->GetTableName()), "CalcData")) return;
    Ptr<TStaticSet> row = RunOneRow(*qm, MakeHandbookStaleQuery(source, false), false);
    row->First();
    rowCount_ = row->IsEmpty() ? 0 : static_cast<std::int32_t>(row->Fields(0)->AsVariant().AsInt64());
  } catch (const std::exception&) {
    // No real count equals -1, so after a failure the comparison of counts in NeedRefresh reports
    // the handbook as stale.
    rowCount_ = -1;
  }
}

// Builds the query behind readRowCount and NeedRefresh. For a layer-data table T and data version
// 7 the text is "SELECT max(UpdateDate) dt, count(*) cnt FROM T WHERE (LayerRef = ~pLayerRef) AND
// LayerVersion = ~pLayerVersion", with the layer's id and 7 as parameters.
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
  // A layer-data table is narrowed to the rows of this layer. Other tables get a condition that
  // holds for every row, so that the version part can be appended with AND in both cases.
  if (IsLayerDataTable(table)) {
    where = "(LayerRef = ~pLayerRef)";
    q.Params->Set_Value("pLayerRef", Variant(source.GetLayerID()));
  } else {
    where = "(1=1)";
  }
  if (d->GetUseVersions()) {
    Ptr<IVariables> context = source.GetContextParams();
    // A versioned handbook without a version in its context is counted over all versions. A
    // version that is not a whole number raises; NeedRefresh turns that into "stale" and
    // readRowCount into -1.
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

// Answers whether the database holds something newer than the opened handbook. Whatever prevents
// the comparison, be it a missing query manager, an empty result or an exception, counts as stale:
// a needless reload costs time, a missed one shows old data. The handbook is not reloaded here;
// that is for the caller to do with Refresh.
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
    // Zero stands for no date at all, as with an empty table; the row count alone decides then.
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
      // The allowance of 0.000001 day is about 0.09 seconds and absorbs rounding between two date
      // values kept as doubles.
      if (reference + 0.000001 < dt) {
        // The new date is remembered, so the same change is not reported by date a second time. A
        // caller that gets true has to act on it.
        lastUpdate_ = dt;
        return true;
      }
    }
    // Deleting a row can leave the greatest date as it was, which is why the count is compared
    // too. rowCount_ is not changed here, so a difference goes on being reported until the
    // handbook is reopened and counted again.
    return cnt != rowCount_;
  } catch (const std::exception&) {
    return true;
  }
}

// Returns the cached list itself and not a copy. GetRecordsByMatchList may drop finalized records
// from it while filtering.
Ptr<IList> TLayerHandbookObject::GetEntityList() {
  // Called before the cache is looked at, because reopening the handbook clears entityList_. In
  // the opposite order, records of a former layer could be returned.
  Ptr<ILayer> source = GetSourceLayer();
  if (entityList_) return entityList_;
  Ptr<IList> list;
  if (captionLink_ && captionSource()) {
    // Copied into a list of its own: GetRecordsByMatchList deletes finalized records from the list
    // it is given, and the source layer's own list must not change because of that.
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
  // The fixed filter of the link is applied once, before caching, so every later narrowing starts
  // from records that already satisfy it.
  if (!Trim(sourceFilter_).empty()) {
    std::vector<Ptr<IInterface>> matchers{Ptr<IInterface>(Make<TRecordMatchObjectByFilter>(*source, sourceFilter_))};
    list = GetRecordsByMatchList(list, matchers);
  }
  entityList_ = list;
  return entityList_;
}

// Discards the entity manager's cache for this alias and then the stub and the list held here.
// Nothing is loaded yet; the next GetSourceLayer does that and renews the reference date and row
// count. Pointers to the former handbook's dataset must not be used after this call.
void TLayerHandbookObject::Refresh() {
  Ptr<ILayer> o = owner();
  if (Ptr<ILayersEntityManager> entities = o ? o->GetEntityManager() : nullptr) entities->RefreshCache(alias_);
  sourceStub_ = nullptr;
  entityList_ = nullptr;
}

// A field missing from the dataset counts as null, and so does a missing dataset. Context fields
// are ignored: they narrow the choice but do not name a record.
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

// Moves the handbook to the record named by the owner's stored fields. With Code = "12" and Kind
// null the search is for "Code;Kind" with {"12", null}, or for "Code" alone when skipNull is set.
// It returns false without opening the handbook when no stored field outside the context has a
// value.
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
    // Context values do not count here: a context alone would find just any record inside it.
    if (!p->Get_IsContext() && !isNull) allNull = false;
    if (!names.empty()) names += ";";
    names += p->Get_HandbookFieldName();
    values.push_back(value);
  }
  if (allNull || names.empty()) return false;
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* handbook = source->GetData();
  if (!handbook || !handbook->Active()) return false;
  // The names are checked first so that a wrongly configured link is reported with its handbook,
  // field and parent.
  for (const std::string& n : CommaTextToStrings(ReplaceAll(names, ";", ",")))
    if (!handbook->FindField(n))
      throw Exception("TLayerHandbookObject.LocateForStoredFields: в справочнике " + alias_ + " нет поля " + n +
                      " (связь поля " + parent_ + ")");
  return handbook->Locate(names, values, loCaseInsensitive);
}

// ---------------------------------------------------------------------------
// The linked-field kind

std::string TLayerHandbookObject::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  // The pending result of the last validation is applied first.
  if (pendingClear_) {
    // The pending state is copied and reset before any field is written. A write that leads back
    // here, or one that fails halfway, then does not apply the same result a second time.
    const Ptr<IHandbookField> keep = pendingClearField_;
    pendingClear_ = false;
    pendingClearField_ = nullptr;
    pendingRecord_ = nullptr;
    for (const auto& p : fieldsInfo_->Iterator()) {
      // The field the user has just typed into keeps its value, and context fields keep theirs;
      // the remaining pairs belonged to the former record.
      if (p == keep || p->Get_IsContext()) continue;
      TField* f = data.FindField(p->Get_DataFieldName());
      if (!f || f->IsNull()) continue;
      // Reached after the null check, so a record with nothing to clear is not put into edit mode.
      // A dataset that is already being edited or inserted into stays in its state.
      if (data.State() == TDataSetState::dsBrowse) data.Edit();
      SetStoredValue(*f, Variant::Null());
    }
  } else if (Ptr<IEntity> record = pendingRecord_) {
    pendingRecord_ = nullptr;
    Ptr<ILayer> o = owner();
    TStaticSet* const saved = currentDataset_;
    // SetValues writes to the owner's dataset unless currentDataset_ says otherwise. When data is
    // another dataset it is set for this call and put back on both ways out.
    if (!o || o->GetData() != &data) currentDataset_ = &data;
    try {
      SetValues(record);
    } catch (...) {
      currentDataset_ = saved;
      throw;
    }
    currentDataset_ = saved;
  }
  TField* f = data.FindField(parent_);
  return f ? f->AsString() : std::string();
}

// Refills the linked fields of one record from the handbook by the value of the parent field. When
// the value is not found, or a condition is missing, the linked fields stay as they are. Context
// pairs are not written.
void TLayerHandbookObject::SynchronizeValues(TStaticSet& data) {
  // Writing the linked fields may cause this method to be called again; the flag ends such a
  // nested call at once. ValidateFieldChange tests it too and accepts these writes unchecked.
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
  // Kept as a lambda because it may run twice: Refresh drops the handbook, so the second search
  // has to fetch the layer and its dataset anew.
  auto locate = [&]() -> TStaticSet* {
    Ptr<ILayer> source = GetSourceLayer();
    TStaticSet* handbook = source ? source->GetData() : nullptr;
    if (!handbook || !handbook->Active() || !handbook->FindField(keyName)) return nullptr;
    return handbook->Locate(keyName, value, loCaseInsensitive) ? handbook : nullptr;
  };
  TStaticSet* handbook = locate();
  // The staleness query runs after a miss, so values that are found cost no extra query. A miss in
  // a handbook that is up to date is final.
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
      // Links with this flag fill gaps: a value that is already there is kept.
      if ((link->Flags & lfOnlyWhenNull) && !to->IsNull()) continue;
      const std::string text = from->IsNull() ? std::string() : from->AsString();
      if (!CanChangeField(*link, *to, text)) continue;
      if (data.State() == TDataSetState::dsBrowse) data.Edit();
      // The engine's own write: a linked field the user may not edit is
      // filled all the same.
      SetStoredText(*to, text);
    }
  } catch (...) {
    // Without this reset a single failed write would leave the link ignoring every later
    // synchronization and validation.
    synchronizing_ = false;
    throw;
  }
  synchronizing_ = false;
}

// ---------------------------------------------------------------------------
// Validation of a typed value

namespace {

// Points the link at a dataset for the time of one call.
class TUseDataset {
 public:
  // A null dataset leaves the present one in place, but the former value is put back at the end in
  // either case. The link is held by reference and must outlive this object.
  TUseDataset(TLayerHandbookObject& link, TStaticSet* data) : link_(link), saved_(link.CurrentDataset()) {
    if (data) link_.SetCurrentDataset(data);
  }
  ~TUseDataset() { link_.SetCurrentDataset(saved_); }
  TUseDataset(const TUseDataset&) = delete;
  TUseDataset& operator=(const TUseDataset&) = delete;

 private:
  TLayerHandbookObject& link_;
  TStaticSet* saved_;
};

// The text of a field in a record of its dataset, as AsString gives it.
std::string BufText(TStaticSet& data, TField& field, TRecordBuffer buf) {
  // Redirects reading to the given record without moving the dataset's cursor. The former buffer
  // has to be put back on failure too, or later reads would go on showing this record.
  const TRecordBuffer saved = data.SetReadBuffer(buf);
  std::string text;
  try {
    text = field.AsString();
  } catch (...) {
    data.SetReadBuffer(saved);
    throw;
  }
  data.SetReadBuffer(saved);
  return text;
}

}  // namespace

// Checks a typed value and returns false with a message when it is refused. True means accepted,
// which includes cases that cannot be checked, such as a field without a pair or an owner without
// an entity manager. The outcome for the other fields is left in pendingRecord_ or pendingClear_,
// to be applied by GetParentValueByChild.
bool TLayerHandbookObject::ValidateFieldChange(TField& field, std::string& message) {
  if (synchronizing_) return true;
  Ptr<IHandbookField> pair = fieldsInfo_->GetFieldInfoByDataName(field.FieldName());
  if (!pair) return true;
  Ptr<ILayer> o = owner();
  if (!o || !o->GetEntityManager() || alias_.empty()) return true;
  TStaticSet* data = field.DataSet();
  if (!data) return true;
  TUseDataset use(*this, data != o->GetData() ? data : nullptr);
  // The first search uses the context and the typed field alone. The other stored fields may still
  // describe the previously chosen record and would rule out a valid new value.
  std::vector<Ptr<IHandbookField>> search;
  for (const auto& p : fieldsInfo_->Iterator())
    if (p->Get_IsContext() && p != pair) search.push_back(p);
  search.push_back(pair);
  // A result left by an earlier validation that was not applied must not be mixed with this one.
  pendingClear_ = false;
  pendingClearField_ = nullptr;
  pendingRecord_ = nullptr;
  // The rights filter needs the current user; without one (no users
  // manager, an unknown user) the typed value is checked without it and the
  // save's reference check stays the guard.
  std::string rights;
  try {
    rights = GetFilterByRights();
  } catch (const std::exception& e) {
    LogEvent("TLayerHandbookObject.ValidateFieldChange: " + alias_ + ": фильтр прав не получен: " + e.what(),
             llWarning);
  }
  Ptr<IList> records =
      GetRecordsWithValues(GetEntityList(), search, CombineFilters(rights, GetIfUserFilter(), "and"), GetDefaultStates());
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet& handbook = *source->GetData();
  // Narrows records by the other stored fields: with false by those that have a value, with true
  // by those that are null. When there is no such field it returns false and leaves the list
  // alone.
  auto narrow = [&](bool nullValues) {
    std::vector<Ptr<IHandbookField>> others;
    for (const auto& p : fieldsInfo_->Iterator()) {
      if (p == pair || !p->Get_Stored() || p->Get_IsContext()) continue;
      TField* f = data->FindField(p->Get_DataFieldName());
      if (!f || f->IsNull() != nullValues) continue;
      others.push_back(p);
    }
    if (others.empty()) return false;
    std::vector<Ptr<IInterface>> matchers{
        Ptr<IInterface>(Make<TRecordMatchObjectByDataFields>(others, *data, handbook))};
    records = GetRecordsByMatchList(records, matchers);
    return true;
  };
  if (records->Count() >= 1) {
    // Suppose the typed code fits three records. If the other filled fields leave one, it becomes
    // the pending record. If they leave none, they contradict the new code and are marked for
    // clearing. If two or more remain, even after the caption's alias is tried, the empty fields
    // are used as the last criterion. A choice that is still ambiguous is accepted with nothing
    // pending.
    if (records->Count() >= 2 && narrow(false)) {
      if (records->Count() >= 2) records = narrowByCaptionAlias(records);
      if (records->Count() == 0) {
        pendingClear_ = true;
        pendingClearField_ = pair;
      } else if (records->Count() >= 2) {
        narrow(true);
      }
    }
  } else {
    // Emptying the field is allowed even when no record has an empty value; the fields that came
    // with the former record are then cleared.
    if (field.IsNull() || Trim(field.AsString()).empty()) {
      pendingClear_ = true;
      pendingClearField_ = pair;
      return true;
    }
    Ptr<ILayerDescription> sd = source->GetDescription();
    message = "В справочнике \"" + (sd ? sd->GetLayerName() : alias_) + "\" отсутствует указанное значение: " +
              pair->Get_HandbookFieldName() + " = " + field.AsString();
    // The typed pair is the last element of search, so more than one element means that a context
    // took part. It is added to the message because the value may well exist outside that context.
    if (search.size() > 1) {
      std::string context;
      for (const auto& p : search) {
        if (p == pair) continue;
        TField* f = data->FindField(p->Get_DataFieldName());
        const std::string text = !f || f->IsNull() ? std::string("{NULL}") : f->DisplayText();
        context += (context.empty() ? "" : "; ") + p->Get_HandbookFieldName() + ": " + text;
      }
      message += "\r\n[Контекст] " + context;
    }
    return false;
  }
  if (records->Count() == 1 && !pendingClear_) {
    Ptr<IEntity> record = records->Get(0).AsItf<IEntity>();
    // The record is made pending after the date check, so a refused value leaves nothing to apply.
    // With the date filter switched off the check is skipped.
    if (!noDateFilter_ && record &&
        !CheckValueByDateOpen(*record, pair->Get_HandbookFieldName(), field.AsString(), message))
      return false;
    pendingRecord_ = record;
  }
  return true;
}

// Tries to settle an ambiguous choice in a caption link. Where a condition for this is missing the
// same list comes back; otherwise it is a new list, which may be empty, and ValidateFieldChange
// then marks the other fields for clearing.
Ptr<IList> TLayerHandbookObject::narrowByCaptionAlias(const Ptr<IList>& records) {
  if (!captionLink_) return records;
  Ptr<ILayer> o = owner();
  auto* layer = dynamic_cast<TLayer*>(o.get());
  if (!layer || Trim(layer->CaptionAliasField).empty()) return records;
  Ptr<ILayer> caption;
  try {
    caption = o->GetCaption();
  } catch (const std::exception&) {
    return records;
  }
  Ptr<ILayerDescription> captionDescription = caption ? caption->GetDescription() : nullptr;
  if (!captionDescription) return records;
  // The owner's reference to its caption names the caption's alias.
  std::string captionReference;
  if (Ptr<ILayerFieldsDescription> fields = FieldsOf(*o)) {
    TKeepFieldsPosition keep(fields.get());
    // The loop moves the description, which the keeper above puts back. The first reference field
    // with caption aggregation decides.
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetFieldType() == kReferenceFieldType && fields->GetAggregateType() == kCaptionAggregation) {
        captionReference = Trim(fields->GetClsName());
        break;
      }
  }
  if (captionReference.empty() || !SameText(captionReference, captionDescription->GetAlias())) return records;
  Ptr<ILayer> source = GetSourceLayer();
  TField* aliasField = source && source->GetData() ? source->GetData()->FindField(Trim(layer->CaptionAliasField))
                                                    : nullptr;
  if (!aliasField || !aliasField->Sector()) return records;
  // The caption records whose alias field names this very layer.
  const std::string ownAlias = o->GetAlias();
  auto kept = Make<TArrayList>();
  for (int i = 0; i < records->Count(); ++i) {
    Ptr<IEntity> record = records->Get(i).AsItf<IEntity>();
    const TRecordBuffer b = record ? record->GetRecordBuffer() : NoBuffer;
    // A record without a buffer or with no alias value cannot name this layer and is dropped.
    if (b < 0 || aliasField->Sector()->BufIsNull(b)) continue;
    if (SameText(Trim(aliasField->GetBufValue(b).AsString()), ownAlias)) kept->Add(records->Get(i));
  }
  return kept;
}

// Checks that a record is in force on the reference day; message is set when the result is false.
// For 20240305 a DateOpen of 20240306 is refused and 20240305 accepted, while a DateClose of
// 20240305 is refused already, because the closing day no longer counts. A null date sets no
// limit.
bool TLayerHandbookObject::CheckValueByDateOpen(IEntity& record, const std::string& handbookName,
                                                const std::string& ownerText, std::string& message) {
  if (SameText(Trim(SystemProperties::Get("Платформа.ОтключитьКонтрольПоДатеЗакрытия")), "да")) return true;
  if (noStateFilter_) return true;
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* data = source->GetData();
  if (!data || !data->FindField("DateOpen") || !data->FindField("DateClose")) return true;
  std::string day = std::to_string(TodayInt());
  const int year = TodayInt() / 10000;
  Ptr<ILayer> o = owner();
  Ptr<ILayerDescription> own = o ? o->GetDescription() : nullptr;
  Ptr<ILayerDescription> hb = source->GetDescription();
  // When the owner keeps versions and the handbook does not, a later planning year moves the
  // reference day. In 2024 a planning year of 2026 gives 20260101; 2024 or an earlier year leaves
  // today in place. GetDateFilter follows the same rule, and the two must stay alike, or a record
  // offered in the list could be refused on entry.
  if (own && hb && own->GetUseVersions() && !hb->GetUseVersions())
    if (auto* layer = dynamic_cast<TLayer*>(o.get()))
      if (Ptr<IVariables> ext = layer->GetCachedExtendedContext(); ext && ext->Has("ГодПланирования")) {
        std::int64_t plan = 0;
        const Variant v = ext->Value("ГодПланирования");
        if (!v.IsClear() && TryTextToInt64(Trim(v.AsString()), plan) && year < plan)
          day = std::to_string(plan) + "0101";
      }
  // The dates compare as yyyymmdd numbers with the reference day.
  auto dayOf = [&](const char* name, std::int64_t& out) {
    TField* f = data->FindField(name);
    const TRecordBuffer b = record.GetRecordBuffer();
    // False means that the record has no such date, which the checks below take as no limit.
    if (!f || !f->Sector() || b < 0 || f->Sector()->BufIsNull(b)) return false;
    const Variant v = f->GetBufValue(b);
    int y = 0, m = 0, d = 0;
    DecodeDate(v.AsDate(), y, m, d);
    out = y * 10000 + m * 100 + d;
    return true;
  };
  const std::int64_t reference = std::stoll(day);
  const std::string name = hb ? hb->GetLayerName() : alias_;
  std::int64_t open = 0, close = 0;
  if (dayOf("DateOpen", open) && open > reference) {
    message = "Указано значение из справочника \"" + name + "\", не вступившее в силу: " + handbookName + " = " +
              ownerText;
    return false;
  }
  if (dayOf("DateClose", close) && close <= reference) {
    message = "Указано значение из справочника \"" + name + "\" с оконченным сроком действия: " + handbookName +
              " = " + ownerText;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Copying a chosen record

void TLayerHandbookObject::SetValues(const Ptr<IEntity>& record) {
  // A null record leaves the owner's fields untouched.
  if (!record) return;
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet& handbook = *source->GetData();
  Ptr<ILayer> o = owner();
  TStaticSet* target = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  if (!target) throw Exception("TLayerHandbookObject.SetValues: нет данных слоя");
  const TRecordBuffer buf = record->GetRecordBuffer();
  // Reads straight from the record's buffer, so the handbook's cursor stays where it is. found
  // tells a missing column from a null value: a missing one is skipped, a null one empties the
  // target.
  auto sourceValue = [&](const std::string& name, bool& found) -> Variant {
    TField* f = handbook.FindField(name);
    found = f && f->Sector() && buf >= 0;
    return found ? f->GetBufValue(buf) : Variant::Null();
  };
  auto write = [&](TField& to, const std::string& text) {
    if (target->State() == TDataSetState::dsBrowse) target->Edit();
    SetStoredText(to, text);
  };
  for (const auto& p : fieldsInfo_->Iterator()) {
    TField* to = target->FindField(p->Get_DataFieldName());
    if (!to) continue;
    // A context value the owner already has was the condition for choosing the record, so it is
    // kept; an empty one is filled from the record.
    if (p->Get_IsContext() && !to->IsNull()) continue;
    bool found = false;
    const Variant v = sourceValue(p->Get_HandbookFieldName(), found);
    if (!found) continue;
    TField* from = handbook.FindField(p->Get_HandbookFieldName());
    const bool blob = from->DataType() == TFieldType::ftMemo || from->DataType() == TFieldType::ftBlob;
    const std::string text = v.IsClear() ? std::string() : (blob ? v.AsString() : BufText(handbook, *from, buf));
    // Comparing first keeps a record that already has these values out of edit mode.
    if (text != to->AsString()) write(*to, text);
  }
  if (!Trim(autoFillList_).empty()) {
    Ptr<ILayerFieldsDescription> fields = o ? FieldsOf(*o) : nullptr;
    // An item is "To=From" or one name for both sides. Marks before the handbook name add
    // conditions: "!" writes when the target is null or still holds its default, "~" skips a null
    // source value. "!~Name" therefore fills Name from Name under both conditions.
    for (const std::string& rawItem : CommaTextToStrings(autoFillList_)) {
      const std::string item = Trim(rawItem);
      if (item.empty()) continue;
      std::string to, from;
      if (const std::size_t eq = item.find('='); eq != std::string::npos) {
        to = Trim(item.substr(0, eq));
        from = Trim(item.substr(eq + 1));
      } else {
        from = item;
        to = item;
        while (!to.empty() && (to.front() == '!' || to.front() == '~')) to.erase(0, 1);
      }
      bool onlyDefault = false, skipNull = false;
      // The marks are recognised in this order, so when both are used "!" has to stand before "~".
      if (!from.empty() && from.front() == '!') {
        onlyDefault = true;
        from.erase(0, 1);
      }
      if (!from.empty() && from.front() == '~') {
        skipNull = true;
        from.erase(0, 1);
      }
      try {
        TField* toField = target->FindField(to);
        if (!toField) throw Exception("нет поля " + to);
        bool found = false;
        const Variant v = sourceValue(from, found);
        if (!found) throw Exception("в справочнике нет поля " + from);
        if (skipNull && v.IsClear()) continue;
        if (onlyDefault && !toField->IsNull()) {
          std::string def;
          int type = 0, keepType = 0;
          std::string mask;
          if (fields) {
            TKeepFieldsPosition keep(fields.get());
            if (fields->Find(to)) {
              def = fields->GetDefaultValue();
              type = fields->GetFieldType();
              mask = fields->GetMask();
            }
          }
          (void)keepType;
          if (type == 22 && !def.empty()) def.erase(std::remove(def.begin(), def.end(), '.'), def.end());
          // A target that differs from its default text was set by someone and is kept.
          if (toField->AsString() != def) continue;
        }
        TField* fromField = handbook.FindField(from);
        const std::string text = v.IsClear() ? std::string() : BufText(handbook, *fromField, buf);
        // Equal texts need no write, with one exception: a null source against a target that holds
        // an empty text still goes on, so that the target becomes null.
        if (text == toField->AsString() && !(v.IsClear() && !toField->IsNull())) continue;
        if (target->State() == TDataSetState::dsBrowse) target->Edit();
        if (v.IsClear())
          SetStoredValue(*toField, Variant::Null());
        else
          SetStoredText(*toField, text);
      } catch (const std::exception& e) {
        // The first item that fails ends the automatic filling; fields written before it keep
        // their new values and the steps after the loop still run. Where the warning controller is
        // not registered the text goes to the log.
        const std::string text = "Ошибка при автопроставлении значения поля " + to + ": " + "\r\n" + e.what();
        try {
          Ptr<IController> c = CreateController("Платформа.Подсказки.ПоказатьПредупреждение");
          Ptr<IParamValues> bag = NewParams({{"Текст", Variant(text)}});
          c->Perform(bag.get());
        } catch (const EControllerNotRegistered&) {
          LogEvent(text);
        }
        break;
      }
    }
  }
  if (TField* state = target->FindField(parent_ + "$State");
      state && (source->FromLayerData() || source->IsCalculatedLayer())) {
    auto isSet = [&](const char* name) {
      TField* f = handbook.FindField(name);
      return f && f->Sector() && buf >= 0 && !f->Sector()->BufIsNull(buf);
    };
    // One state is chosen by priority: a rejected record gives 2 even if it was also accepted, a
    // document not yet accepted gives 1, anything else 0. A missing column counts as not set.
    const int value = isSet("RejectDate") ? 2 : (isSet("DocStateRef") && !isSet("AcceptDate") ? 1 : 0);
    if (state->IsNull() || state->AsInteger() != value) {
      if (target->State() == TDataSetState::dsBrowse) target->Edit();
      SetStoredValue(*state, Variant(static_cast<long long>(value)));
    }
  }
  // The owner's handlers see the handbook positioned on the chosen record.
  TField* id = handbook.FindField("ID");
  const Variant chosenId = id && id->Sector() && buf >= 0 ? id->GetBufValue(buf) : Variant::Null();
  const Variant formerId = id && !handbook.IsEmpty() ? id->Value() : Variant::Null();
  // The cursor is moved when it stands on another record, and moved remembers whether that worked,
  // so that the former record is sought again after the event.
  const bool moved = !chosenId.IsClear() && !(formerId == chosenId) && handbook.Locate("ID", chosenId);
  if (o) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(o))},
                                       {"СлойСправочника", Variant(Ptr<IInterface>(source))},
                                       {"ИмяГлавногоПоля", Variant(parent_)},
                                       {"ИДЗаписи", chosenId}});
    o->FireEvent("ВыборЗаписиИзСправочника", bag.get());
  }
  if (moved && !formerId.IsClear()) handbook.Locate("ID", formerId);
}

// ---------------------------------------------------------------------------
// Showing the handbook

Ptr<ILayer> TLayerHandbookObject::CreateHandbookLayer() {
  // The dialog gets a layer of its own. Its selection marks, hidden columns and position thus stay
  // apart from the cached handbook that the link goes on searching.
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TLayerHandbookObject.CreateHandbookLayer: менеджер слоев не определен");
  Ptr<ILayer> view;
  manager->CreateLayer(Variant(alias_), view);
  if (!view) throw Exception("TLayerHandbookObject.CreateHandbookLayer: не создан слой " + alias_);
  return view;
}

// Fills the dialog's layer with the records the user may choose from and positions it on the
// owner's present record. It also serves a refresh of an open dialog, which is why the old rows
// are removed first.
void TLayerHandbookObject::PumpHandbookDataForView(ILayer& view) {
  Ptr<ILayer> source = GetSourceLayer();
  const std::string filter =
      CombineFilters(GetDateFilter(), CombineFilters(GetUserFilter(), GetFilterByRights(), "and"), "and");
  // Context pairs alone restrict the list. The key value is left out, or the user would be offered
  // nothing but the present choice.
  std::vector<Ptr<IHandbookField>> context;
  for (const auto& p : fieldsInfo_->Iterator())
    if (p->Get_IsContext()) context.push_back(p);
  Ptr<IList> records = GetRecordsWithValues(GetEntityList(), context, filter, GetDefaultStates());
  if (Ptr<IVariables> from = source->GetContextParams())
    if (Ptr<IVariables> to = view.GetContextParams()) to->Assign(from.get());
  TStaticSet* data = view.GetData();
  if (!data) throw Exception("TLayerHandbookObject.PumpHandbookDataForView: у слоя нет данных");
  if (!data->Active()) view.OpenEmpty();
  TfLayerHandbookForm::AddSelectionField(view);
  {
    // The filter is put on the source's own dataset, so the block is kept short: at its end, or on
    // an exception, the former filter returns before anything else reads the handbook.
    TFilterLayerForEntityList only(*source, records);
    data->EmptyDataSet();
    data->PumpData(*source->GetData(), usUnmodified);
  }
  // The owner's record is the current one.
  Ptr<ILayer> o = owner();
  TStaticSet* ownerData = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  std::string names;
  std::vector<Variant> values;
  if (ownerData && ownerData->Active() && !ownerData->IsEmpty())
    for (const auto& p : fieldsInfo_->Iterator()) {
      if (!p->Get_Stored() || p->Get_IsContext()) continue;
      TField* f = ownerData->FindField(p->Get_DataFieldName());
      if (!f || !data->FindField(p->Get_HandbookFieldName())) continue;
      names += (names.empty() ? "" : ";") + p->Get_HandbookFieldName();
      values.push_back(f->Value());
    }
  // Gives a defined position for the case where the owner has no values or its record is not among
  // those shown.
  data->First();
  if (!names.empty()) data->Locate(names, values, loCaseInsensitive);
  if (TField* poskey = data->FindField("__poskey__"))
    if (TField* from = source->GetData()->FindField("__poskey__"))
      if (auto* masked = dynamic_cast<TStrFormatedField*>(from))
        if (auto* target = dynamic_cast<TStrFormatedField*>(poskey)) target->SetDisplayFormat(masked->DisplayFormat());
}

void TLayerHandbookObject::RefreshHandbookData(ILayer& view) {
  // The source is dropped first, so the filling below reopens it with new data while the view
  // layer and its form remain the same.
  Refresh();
  PumpHandbookDataForView(view);
}

void TLayerHandbookObject::ShowHandbook() {
  Ptr<ILayer> o = owner();
  TStaticSet* data = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  if (!data) throw Exception("TLayerHandbookObject.ShowHandbook: нет данных слоя");
  Ptr<IList> chosen;
  ShowHandbookForMultiselect(*data, chosen, nullptr, false);
}

// Shows the handbook as a dialog and returns the chosen records in chosen, which stays empty when
// the user cancels. A record taken from the current row is also copied to the owner; several
// ticked ones are handed back without copying, for the caller to process.
void TLayerHandbookObject::ShowHandbookForMultiselect(TStaticSet& data, Ptr<IList>& chosen,
                                                      const Ptr<IVariables>& formParams, bool multiSelect) {
  Ptr<ILayer> o = owner();
  if (!o) throw Exception("TLayerHandbookObject.ShowHandbookForMultiselect: слой поля " + parent_ + " уже уничтожен");
  Ptr<ILayer> view = CreateHandbookLayer();
  TStaticSet* const savedDataset = currentDataset_;
  // Filling the view and copying the choice both read currentDataset_, so it must point to data
  // until the end. inForm_ makes GetHintStr decline while the dialog is open.
  currentDataset_ = &data;
  inForm_ = true;
  struct TDone {
    TLayerHandbookObject& self;
    TStaticSet* saved;
    // Runs on every way out, the early returns and exceptions included, so the link does not go on
    // pointing at the caller's dataset.
    ~TDone() {
      self.inForm_ = false;
      self.currentDataset_ = saved;
    }
  } done{*this, savedDataset};
  view->OpenEmpty();
  PumpHandbookDataForView(*view);
  TfLayerHandbookForm form;
  form.SetOwnerLayer(o, parent_);
  if (!multiSelect) form.btnMultiCheck->SetVisible(false);
  // The callback captures this object; the form is local to the call and ends before it.
  form.OnRefresh = [this](ILayer& shown) { RefreshHandbookData(shown); };
  form.SetState(formState_);
  chosen = Make<TArrayList>();
  view->SetEditMode(static_cast<TLayerEditMode>(0));
  // Columns of context fields with a value say nothing here.
  if (Ptr<ILayerFieldsDescription> fields = FieldsOf(*view)) {
    TKeepFieldsPosition keep(fields.get());
    for (const auto& p : fieldsInfo_->Iterator()) {
      if (!p->Get_IsContext()) continue;
      TField* f = data.FindField(p->Get_DataFieldName());
      if (!f || f->IsNull() || !fields->Find(p->Get_HandbookFieldName())) continue;
      fields->SetHidden(true);
      fields->Post();
      // The id is taken before the inner loop moves the description. Columns that are not stored
      // and hang on the hidden field are hidden together with it.
      const int id = fields->GetId();
      for (fields->First(); !fields->GetEOF(); fields->Next())
        if (fields->GetLinkedField() == id && fields->GetFieldRole() == kRoleNotStored) {
          fields->SetHidden(true);
          fields->Post();
        }
    }
    HideEmptyCaptions(*fields);
  }
  {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(o))},
                                       {"СлойСправочника", Variant(Ptr<IInterface>(view))},
                                       {"ИмяГлавногоПоля", Variant(parent_)}});
    o->FireEvent("ПередПоказомСправочника", bag.get());
    // The owner's handlers may answer through the bag: they can switch multiple choice on or off
    // and ask for a reload before the form is shown.
    if (bag->CheckValue("MultiSelect")) {
      const Variant v = bag->Get_Value("MultiSelect");
      form.SetMultiSelect(ValueIsTrue(v));
    }
    if (bag->CheckValue("Обновить") && ValueIsTrue(bag->Get_Value("Обновить"))) RefreshHandbookData(*view);
  }
  const int result = form.ShowHandbook(view, formParams);
  formState_ = form.State();
  TStaticSet* shown = view->GetData();
  if (result != mrOk || !shown || shown->IsEmpty()) return;
  // Fetched after the dialog, because a refresh inside it replaces the source layer; a pointer
  // taken earlier could belong to the former one.
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet& handbook = *source->GetData();
  Ptr<ILayerEntityList> entities = source->GetEntityList();
  // Rows of the view are copies, so the chosen one is looked up by ID among the source's own
  // entities. An id that is not found there raises, since it was shown from that very source. The
  // handbook is left standing on the record.
  auto add = [&](const Variant& id) {
    Ptr<IEntity> entity;
    if (id.IsClear() || !entities || !entities->FindEntity("ID", {id}, entity) || !entity)
      throw Exception("TLayerHandbookObject.ShowHandbookForMultiselect: внутренняя ошибка: не удалось найти в кэше "
                      "запись с ID=" + (id.IsClear() ? std::string() : id.AsString()));
    handbook.Locate("ID", id);
    chosen->Add(Variant(entity));
    return entity;
  };
  TField* sel = shown->FindField("$Selection");
  TField* id = shown->FindField("ID");
  if (!id) return;
  if (form.MultiSelect() && sel) {
    const TBookmark mark = shown->GetBookmark();
    for (shown->First(); !shown->Eof(); shown->Next()) {
      const std::int64_t v = sel->IsNull() ? 0 : sel->AsLargeInt();
      if (v == 1 || v == 3 || v == 5) add(id->Value());
    }
    // The branch below reads the current row when nothing is ticked, so the loop has to return the
    // cursor to the row the user left.
    if (shown->BookmarkValid(mark)) shown->GotoBookmark(mark);
  }
  // Without ticked rows the current one is the choice; it is marked as selected and copied to the
  // owner at once.
  if (chosen->Count() == 0) {
    if (sel) sel->Sector()->SetBufInteger(shown->CurrentBuffer(), 1);
    SetValues(add(id->Value()));
  }
}

// Describes the handbook record behind the owner's values. The outputs are emptied first, so on
// false they hold nothing from an earlier call. keyNames and keyValues are filled together and
// match by index.
bool TLayerHandbookObject::GetHintStr(TStaticSet& data, std::vector<std::string>& keyNames, std::string& hint,
                                      std::vector<Variant>& keyValues) {
  keyNames.clear();
  keyValues.clear();
  hint.clear();
  if (inForm_) return false;
  TUseDataset use(*this, &data);
  std::vector<Ptr<IHandbookField>> stored;
  for (const auto& p : fieldsInfo_->Iterator())
    if (p->Get_Stored()) stored.push_back(p);
  if (stored.empty()) return false;
  const bool wasNoState = noStateFilter_;
  // The mask 7 = 1 + 2 + 4 takes in documents not yet accepted, accepted and rejected, and the
  // filter is empty: the hint should explain a value that is already there, even one that could
  // not be chosen today. Of several matches the first is used.
  Ptr<IList> records = GetRecordsWithValues(GetEntityList(), stored, "", 7);
  noStateFilter_ = wasNoState;
  if (!records || records->Count() == 0) return false;
  Ptr<IEntity> record = records->Get(0).AsItf<IEntity>();
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet& handbook = *source->GetData();
  const TRecordBuffer buf = record ? record->GetRecordBuffer() : NoBuffer;
  if (buf < 0) return false;
  Ptr<ILayerDescription> d = source->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  std::string lines;
  for (const std::string& name : d ? CommaTextToStrings(ReplaceAll(d->GetNaturalKeyStoreList(), ";", ",")) : std::vector<std::string>{}) {
    TField* f = handbook.FindField(Trim(name));
    if (!f || !f->Sector()) continue;
    std::string caption = f->DisplayLabel();
    int type = 0;
    if (fields) {
      TKeepFieldsPosition keep(fields.get());
      if (fields->Find(f->FieldName())) {
        caption = fields->GetDisplayLabel();
        type = fields->GetFieldType();
      }
    }
    const Variant v = f->GetBufValue(buf);
    // DisplayText has no parameter for a record, so reading is pointed at the found buffer for
    // this one call.
    const TRecordBuffer saved = handbook.SetReadBuffer(buf);
    const std::string text = f->DisplayText();
    handbook.SetReadBuffer(saved);
    lines += (lines.empty() ? "" : "\r\n") + caption + ": " + text;
    keyNames.push_back(f->FieldName());
    if ((type == 1 || type == 6) && !v.IsClear())
      keyValues.push_back(Variant(static_cast<long long>(v.AsInt64())));
    else
      keyValues.push_back(Variant(v.IsClear() ? std::string() : v.AsString()));
  }
  hint = lines;
  // A "Name" column replaces the lines collected above, even when its value is null and the hint
  // becomes empty. The key names and values stay as collected.
  if (TField* name = handbook.FindField("Name"); name && name->Sector()) {
    const Variant v = name->GetBufValue(buf);
    hint = v.IsClear() ? std::string() : v.AsString();
  }
  return true;
}

// Builds the field mapping for the bulk pass and counts the fields still to be filled. With OrgRef
// stored for ID and OrgName derived from Name, an empty doneText gives
// "keys=OrgRef;OrgRef=ID;OrgName=Name;", count 1 and doneText "OrgName,". A second call with that
// doneText gives count 0, and the pass can be skipped.
std::string TLayerHandbookObject::CreateLocalMapping(std::string& doneText, int& count) {
  std::string keys, fields;
  auto isDone = [&](const std::string& name) {
    // The commas on both sides make it a whole-name search: "Name" is not found in "OrgName,".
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
      // A context field that is not stored can select records once an earlier pass has filled it;
      // until then it is itself one of the fields to fill.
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
    // Validation needs the pass even when nothing is left to fill, but without keys there would be
    // nothing to match by.
    if (count == 0 && validateValues_) count = 1;
  }
  return mapping;
}

// Leaves out rows where every stored key is null. For keys A and B the text is "not ((A is null)
// and (B is null))", so a row with one of them filled still takes part.
std::string TLayerHandbookObject::NullKeyFilter() {
  std::string filter;
  for (const auto& p : fieldsInfo_->Iterator())
    if (p->Get_Stored()) filter += "(" + p->Get_DataFieldName() + " is null) and ";
  if (filter.empty()) return filter;
  // Removes the last " and ", which is five characters long.
  filter.resize(filter.size() - 5);
  return "not (" + filter + ")";
}

// Adds the state column to the mapping when the owner has one and the handbook is a data or
// calculated layer. The parts are summed: 2 for rejected, 1 for a document not accepted, 4 for a
// record outside its dates, so a rejected, unaccepted and long closed one gives 2 + 1 + 4 = 7.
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

// Fills the derived columns for the whole dataset in one grouping pass instead of record by
// record. Both the owner's dataset and the handbook are filtered for that time and get their
// former filters back afterwards.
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
  // Leaves before the handbook is opened, so a layer whose fields are already filled costs no
  // loading.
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
        // Filtering is switched off while the text is replaced and then set as it was. Exceptions
        // stay inside because this is a destructor, and the case setting is restored even if the
        // filter could not be.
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
    // The owner's own filter is joined in when it was switched on. A text that was present but
    // inactive is ignored, since the rows it would hide were visible.
    data.SetFilter(wasFiltered && !Trim(oldFilter).empty() ? "(" + oldFilter + ") and " + nullKeys : nullKeys);
    data.SetFiltered(true);
  }
  if (layer) layer->CaseSensitive = true;
  // Restricts the grouping to the records this link allows. Declared after restore, it is undone
  // first.
  TFilterLayerForEntityList only(*source, GetEntityList());
  data.GroupData(handbook, "insert=false;default=false;" + mapping + CalcStateMapping(data));
}

// ---------------------------------------------------------------------------
// Filters and record lists

std::string TLayerHandbookObject::CombineFilters(const std::string& a, const std::string& b, const std::string& op) {
  // An empty side yields the other one unchanged. The parentheses keep the precedence of both
  // parts and separate them from the operator: "X=1" and "Y=2" with "and" give "(X=1)and(Y=2)".
  if (a.empty()) return b;
  if (b.empty()) return a;
  return "(" + a + ")" + op + "(" + b + ")";
}

// Returns a new list of the records that pass every matcher. Without matchers the result is empty
// and not the full list. Finalized records are removed from the given list itself, so callers
// should not pass one that must stay as it is.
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
      // The index is not advanced here, because the next record has moved into this place.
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

// Combines the three kinds of narrowing: by the owner's values, by document state and by filter
// text. The state switch is read after the handbook is open, since opening sets it.
Ptr<IList> TLayerHandbookObject::GetRecordsWithValues(const Ptr<IList>& records,
                                                      const std::vector<Ptr<IHandbookField>>& pairs,
                                                      const std::string& filter, int states) {
  Ptr<ILayer> source = GetSourceLayer();
  Ptr<ILayer> o = owner();
  TStaticSet* ownerData = currentDataset_ ? currentDataset_ : (o ? o->GetData() : nullptr);
  TStaticSet* handbook = source->GetData();
  if (!ownerData || !handbook) throw Exception("TLayerHandbookObject.GetRecordsWithValues: нет данных слоя");
  std::vector<Ptr<IInterface>> matchers;
  // Added even when pairs is empty: with no matcher at all GetRecordsByMatchList would return
  // nothing.
  matchers.push_back(Ptr<IInterface>(Make<TRecordMatchObjectByDataFields>(pairs, *ownerData, *handbook)));
  if (!noStateFilter_) matchers.push_back(Ptr<IInterface>(Make<TRecordMatchObjectByState>(*source, states)));
  if (!Trim(filter).empty()) matchers.push_back(Ptr<IInterface>(Make<TRecordMatchObjectByFilter>(*source, filter)));
  return GetRecordsByMatchList(records, matchers);
}

// Lets the owner's handlers supply a filter: they see both layers and the parent field's name and
// answer through the bag. No answer means no restriction.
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

// Joins the rights records that concern this handbook and the current user into one filter. The
// result is kept, so the rights are read once; a call that raises keeps nothing and the next one
// tries again.
std::string TLayerHandbookObject::GetFilterByRights() {
  if (rightsFilterReady_) return rightsFilter_;
  Ptr<ILayer> o = owner();
  if (!o) return {};
  std::string filter;
  // The layer type divided by 1000000 gives its leading part, so 99000012 gives 99. Owners of this
  // kind get an empty rights filter, apart from the one alias named below.
  const bool systemLayer = o->GetDescription() && o->GetDescription()->GetLayerType() / 1000000 == 99;
  if (!(systemLayer && !SameText(o->GetAlias(), "Платформа.СправочникЛицевыхСчетов"))) {
    const std::string alias = alias_;
    Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
    if (!users)
      throw EBaseException(this, "GetFilterByRights", kNoUserAndGroupsManagerMessage);
    const std::string login = users->GetCurrentUserLogin();
    Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
    if (!entities) throw EBaseException("", "GetFilterByRights", "Не могу получить EntityManager");
    // Alias, login and group are compared as values: none of them is ever
    // put into a filter text.
    auto apply = [&](IEntity& record) {
      // Code 1 demands the condition and code 0 forbids it; other codes and empty texts add
      // nothing. Code 1 with "Kind=1" followed by code 0 with "Closed=1" gives
      // "(Kind=1)and(not(Closed=1))".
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

// Gives the condition that a record is in force on the reference day, with the same limits as
// CheckValueByDateOpen: the opening day belongs to the period, the closing day does not. A missing
// column drops its half, and without both the filter is empty.
std::string TLayerHandbookObject::GetDateFilter() {
  Ptr<ILayer> o = owner();
  if (!o) return {};
  // The handbook context sets the switch: it is read once the source is
  // open.
  Ptr<ILayer> source = GetSourceLayer();
  if (noDateFilter_) return {};
  // The owner's context is asked as well, because for a caption link GetStaticContext returns
  // before it sets the switch.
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
  // Returns null when the field does not describe a handbook link and raises when it does but
  // names no source layer. The order matters: the key pair first, then Init, then the context
  // mapping, then the fields linked to this one.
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
    // Written into the description before the formula is read below, so this kind of field is then
    // handled like any other that names its source after "@".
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
    // "@Org:Kind=KindRef" is split into the alias "Org" and the context mapping "Kind=KindRef";
    // without a colon the whole text is the alias and the mapping stays empty.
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
  // SetContextMapping looks owner fields up through the layer set here, so it cannot come first.
  // As the key pair already exists, a mapping that names the reference field itself is refused by
  // AddContextField.
  link->Init(owner, alias, aggregation == kCaptionAggregation);
  link->SetContextMapping(mapping);
  link->Set_ObjectName(name);
  // Every field linked to this one maps a handbook field by its linked name.
  if (Ptr<IList> linked = fields->GetLinkedFieldList(name)) {
    for (int i = 0; i < linked->Count(); ++i) {
      auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
      // The list is checked again by id, so that a field tied to another one, or the reference
      // field itself, does not get a second pair.
      if (!entry || entry->GetLinkedField() != ownId || SameText(entry->GetFieldName(), name)) continue;
      const std::string n = Trim(entry->GetLinkedName());
      if (n.empty()) continue;
      const int role = entry->GetFieldRole();
      // A field that is not stored is active unless manual entry is closed for it; a stored one
      // must belong to a reference, have role 1 or 2 and be visible. An inactive link gets flag 0
      // but keeps its pair, so it still takes part in filling.
      bool active = (role == kRoleNotStored && !entry->GetReadOnlyManual()) ||
                    (reference && (role == 1 || role == 2) && !entry->GetHidden());
      link->AddLinkedField(n, entry->GetFieldName(), active ? lfActive : 0);
      // Every linked field with a stored role becomes a stored pair, and so one of the keys by
      // which the handbook record is later found.
      link->InitField(link->Links().back().get(), role != kRoleNotStored);
    }
  }
  return link;
}

}  // namespace vt
