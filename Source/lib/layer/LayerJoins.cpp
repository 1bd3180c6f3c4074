// The filter of a layer's SELECT and the joins of attached layers.

#include "lib/layer/LayerJoins.h"

#include <cstdint>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "platform/host/Variables.h"  // Layer.h uses it
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/UnsetSlots.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/MetadataCache.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

const char* const kJoinError = "Построение джойна: ";
// Variables that handlers of the pass-parameters event may set; BuildLayerVersionCondition reads
// them to decide whether the join is tied to a data version.
const char* const kVersionAssembly = "$Version.Сборка";
const char* const kVersionData = "$Version.ВерсияДанных";
const char* const kVersionUnrestricted = "$Version.ВыбратьБезОграничений";

// The fields description of a layer (nil without a description).
Ptr<ILayerFieldsDescription> FieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

Ptr<ILayerFieldsDescription> FieldsOf(ILayerDescription* d) { return d ? d->GetFieldsDescription() : nullptr; }

// A successful Find also leaves the description standing on that field, and callers read
// GetDbName, GetClsName and the like right after it. Another lookup on the same description in
// between would make them read a different field.
bool HasField(ILayerFieldsDescription* fields, const std::string& name) {
  return fields && !name.empty() && fields->Find(name);
}

// A column name read from metadata as it may stand after an alias: one
// name the condition library accepts, without points.
const std::string& CheckedColumn(const std::string& column, const std::string& field) {
  if (column.find('.') != std::string::npos || !IsValidFieldName(column))
    throw Exception(std::string(kJoinError) + "недопустимое имя колонки \"" + column + "\" поля " + field);
  return column;
}

// The column of a field of a layer; raises the join error when the layer
// has no such field.
std::string ColumnOf(ILayer& layer, const std::string& field) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer);
  if (!HasField(fields.get(), field))
    throw Exception(std::string(kJoinError) + "не могу найти поле " + field + " в слое" + layer.GetAlias());
  return CheckedColumn(Trim(fields->GetDbName()), field);
}

// A null condition means no restriction: one null side answers the other side unchanged, and two
// nulls answer null. This lets callers gather conditions starting from an empty result.
Ptr<IDocCondition> AndOf(IAdvancedConditionConstructor& ctor, const Ptr<IDocCondition>& a,
                         const Ptr<IDocCondition>& b) {
  if (!a) return b;
  if (!b) return a;
  return ctor.Operation(coAnd, {Variant(a), Variant(b)});
}

// The part must have been built with target.nextIndex as its first index. Its text and parameters
// are added in the same order, and the next free index is taken over from it.
void AppendSql(TSqlCondition& target, const TSqlCondition& part) {
  target.text += part.text;
  target.params.insert(target.params.end(), part.params.begin(), part.params.end());
  target.nextIndex = part.nextIndex;
}

// Every field operand below an operand, depth-first.
void CollectFieldOperands(IConditionOperand* op, std::vector<Ptr<IConditionFieldOperand>>& out) {
  if (!op) return;
  if (auto f = Query<IConditionFieldOperand>(op)) {
    out.push_back(f);
    return;
  }
  for (int i = 0; i < op->OperandCount(); ++i) CollectFieldOperands(op->Operand(i).get(), out);
}

// Removes one pair of equal quotes around a non-empty text: "a" in double quotes becomes a, while
// two bare quotes or unequal ones stay as they are.
std::string StripQuotes(const std::string& text) {
  if (text.size() > 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    return text.substr(1, text.size() - 2);
  return text;
}

// An installed hook replaces the manager lookup completely, even when it answers null.
Ptr<ILayer> Prototype(ILayer& layer, const std::string& alias) {
  auto& hook = LayerJoinHooks().GetLayerPrototype;
  return hook ? hook(layer, alias) : ManagerLayerPrototype(layer, alias);
}

}  // namespace

// Without a running manager the answer is null, and the join builders turn that into their own
// error.
Ptr<ILayer> ManagerLayerPrototype(ILayer&, const std::string& alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  return manager ? manager->GetLayerPrototype(Variant(alias)) : nullptr;
}

// One set of hooks for the whole process, handed out by reference so that other modules can fill
// it in.
TLayerJoinHooks& LayerJoinHooks() {
  static TLayerJoinHooks hooks;
  return hooks;
}

// Raises instead of answering null, so callers use the result without a test.
Ptr<IAdvancedConditionConstructor> GetLayerConditionConstructor() {
  auto ctor = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
  if (!ctor)
    throw Exception("TLayer.GetConditionConstructor: Не заригестрирован класс DocumentConditions.ConditionConstructor");
  return ctor;
}

// A 32-bit FNV-1a hash of the upper-cased text, written as decimal digits. Names that differ only
// in case get the same number, and the unsigned multiplication wraps by design. Different texts
// can still meet in one number, which newAlias resolves.
std::string JoinAliasIndex(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : UpperCase(text)) {
    h ^= c;
    h *= 16777619u;
  }
  return std::to_string(h);
}

// ---------------------------------------------------------------------------
// TJoinQueryBuilder

TJoinQueryBuilder::TJoinQueryBuilder(std::string tableName, std::string alias, Ptr<IDocCondition> condition)
    : tableName_(std::move(tableName)), alias_(std::move(alias)), condition_(std::move(condition)) {}

// Parameters are numbered from firstIndex, and nextIndex tells where the next clause has to go on,
// so several joins in one statement do not share a number.
TSqlCondition TJoinQueryBuilder::AsSql(int firstIndex) {
  TSqlOptions options;
  options.firstIndex = firstIndex;
  options.prefix = kJoinsParamPrefix;
  options.mark = '~';
  TSqlCondition cond;
  // Without a condition no parameter is used, so the index goes back unchanged.
  cond.nextIndex = firstIndex;
  if (condition_) cond = condition_->GetSQL(options);
  TSqlCondition out;
  out.text = "Left join " + SqlTableName(Trim(tableName_)) + " " + alias_ + " on (" + cond.text + ")";
  out.params = std::move(cond.params);
  out.nextIndex = cond.nextIndex;
  return out;
}

// ---------------------------------------------------------------------------
// TJoinQueryBuilderOnLayer

TJoinQueryBuilderOnLayer::TJoinQueryBuilderOnLayer(Ptr<ILayer> layer, std::string fieldName)
    : layer_(std::move(layer)), fieldName_(std::move(fieldName)) {
  // Finds the layer to attach in one of two ways: a field of type 14 is a detail and names its
  // layer as subtype, while another field may be linked to a handbook through the customizer. If
  // neither gives a layer, attachLayer_ stays null and GetJoin raises the error.
  Ptr<ILayerFieldsDescription> fields = FieldsOf(*layer_);
  if (!HasField(fields.get(), fieldName_)) return;  // GetJoin reports the missing field
  if (fields->GetFieldType() == 14) {
    detail_ = true;
    attachLayer_ = Prototype(*layer_, fields->GetSubTypeName());
    return;
  }
  if (Ptr<ILayerCustomizer> customizer = layer_->GetCustomizer()) {
    handbook_ = Query<ILayerHandbookObject>(customizer->GetLinkedFieldInfo(fieldName_));
    if (handbook_) attachLayer_ = handbook_->GetSourceLayer();
  }
}

// Lets go of the layers held here. The other methods use layer_ untested, so the builder is
// finished after this.
void TJoinQueryBuilderOnLayer::DoFinalize() {
  layer_.reset();
  attachLayer_.reset();
  handbook_.reset();
  TBaseObject::DoFinalize();
}

Ptr<TJoinQueryBuilder> TJoinQueryBuilderOnLayer::GetJoin(const std::string& masterAlias, const std::string& joinAlias) {
  // The aliases are stored before the condition is built, because its operands are qualified with
  // them; joinAlias_ is also read later by the steps that hang on this join.
  masterAlias_ = masterAlias;
  joinAlias_ = joinAlias;
  ColumnOf(*layer_, fieldName_);  // the missing-field error first
  Ptr<ILayerDescription> attached = attachLayer_ ? attachLayer_->GetDescription() : nullptr;
  if (!attached)
    throw Exception(std::string(kJoinError) + "поле " + fieldName_ + " слоя " + layer_->GetAlias() +
                    " не ведёт ни к детализации, ни к справочнику");
  return Make<TJoinQueryBuilder>(attached->GetTableName(), joinAlias_, BuildCondition());
}

// Ties the joined table by its key pairs, then by layer and data version where these apply. At
// least one key pair is required, since without it each master row would be joined to rows that
// have nothing to do with it.
Ptr<IDocCondition> TJoinQueryBuilderOnLayer::BuildCondition() {
  Ptr<IAdvancedConditionConstructor> ctor = GetLayerConditionConstructor();
  Ptr<IDocCondition> c = BuildKeyFieldsCondition();
  if (!c)
    throw Exception(std::string(kJoinError) + "связь поля " + fieldName_ + " слоя " + layer_->GetAlias() +
                    " не даёт ни одной пары ключевых полей");
  if (attachLayer_->FromLayerData()) c = AndOf(*ctor, c, BuildLayerRefCondition());
  Ptr<ILayerDescription> own = layer_->GetDescription();
  // The version condition may come back null, in which case AndOf leaves the key condition as it
  // is.
  if (own && own->GetUseVersions()) c = AndOf(*ctor, c, BuildLayerVersionCondition());
  return c;
}

// Joins the pairs "master side = attached side" with AND. A detail link from source field B to
// field A gives ld.<column of B> = <join alias>.<column of A>. Null means there is no attached
// layer or no usable pair.
Ptr<IDocCondition> TJoinQueryBuilderOnLayer::BuildKeyFieldsCondition() {
  ColumnOf(*layer_, fieldName_);
  if (!attachLayer_) return nullptr;
  Ptr<IAdvancedConditionConstructor> ctor = GetLayerConditionConstructor();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(*layer_);
  Ptr<IDocCondition> result;
  auto addPair = [&](const Ptr<IConditionOperand>& master, const Ptr<IConditionOperand>& other) {
    result = AndOf(*ctor, result, ctor->Operation(coEqual, {Variant(master), Variant(other)}));
  };

  if (detail_) {
    std::vector<TDetailLinkEntry> entries;
    if (LayerJoinHooks().GetDetailLinkInfo) {
      entries = LayerJoinHooks().GetDetailLinkInfo(*layer_, fieldName_);
    } else if (auto* own = dynamic_cast<TLayer*>(layer_.get())) {
      // Unset: the layer's own link entries of the detail field.
      Ptr<IList> links = own->GetDetailLinkInfo(fieldName_);
      for (int i = 0; links && i < links->Count(); ++i)
        if (Ptr<IDetailRefFieldInfo> link = links->Get(i).AsItf<IDetailRefFieldInfo>())
          entries.push_back({link->GetFieldName(), link->GetSourceKind(), link->GetSourceName(), link->GetFilter()});
    }
    for (const TDetailLinkEntry& e : entries) {
      // Only links marked as filter take part in the join.
      if (!e.Filter) continue;
      Ptr<IConditionOperand> master;
      if (e.Kind == 1) {
        // A constant of the link: a bound value.
        master = ctor->ValueOperand(Variant(e.SourceName));
      } else {
        const std::string column = ColumnOf(*layer_, e.SourceName);  // positions on the source field
        // Reads the role of the source field on which ColumnOf has just positioned the
        // description; no other lookup may come between the two lines.
        if (fields->GetFieldRole() == 3) {
          // For role 3 the formula takes the place of the column. Its field operands are gathered
          // before they are changed; each known name becomes its column, an unknown one keeps its
          // name, and both are qualified with the master alias.
          master = ctor->ParseOperand(StripQuotes(fields->GetFormula()));
          std::vector<Ptr<IConditionFieldOperand>> operands;
          CollectFieldOperands(master.get(), operands);
          for (const auto& op : operands) {
            const std::string name = op->Get_FieldName();
            op->Set_FieldName(HasField(fields.get(), name) ? CheckedColumn(Trim(fields->GetDbName()), name) : name);
            op->Set_TableAlias(masterAlias_);
          }
        } else {
          master = ctor->FieldOperand(column, masterAlias_);
        }
      }
      // The attached side is looked up in the other layer's description, so a missing field there
      // is reported with that layer's alias.
      addPair(master, ctor->FieldOperand(ColumnOf(*attachLayer_, e.FieldName), joinAlias_));
    }
  } else if (handbook_) {
    // DataField belongs to this layer and HandbookField to the handbook's layer; pairs that are
    // not keys are left out.
    for (const THandbookFieldPair& p : handbook_->GetFieldsInfo()) {
      if (!p.Key) continue;
      addPair(ctor->FieldOperand(ColumnOf(*layer_, p.DataField), masterAlias_),
              ctor->FieldOperand(ColumnOf(*attachLayer_, p.HandbookField), joinAlias_));
    }
  }
  return result;
}

// Keeps only joined rows whose LayerRef holds the attached layer's ID, because the key pairs alone
// would also accept equal keys of another layer in the same table. The ID goes in as a value
// operand.
Ptr<IDocCondition> TJoinQueryBuilderOnLayer::BuildLayerRefCondition() {
  Ptr<IAdvancedConditionConstructor> ctor = GetLayerConditionConstructor();
  return ctor->Operation(coEqual, {Variant(ctor->FieldOperand("LayerRef", joinAlias_)),
                                   Variant(ctor->ValueOperand(Variant(attachLayer_->GetLayerID())))});
}

// Answers a condition only when both layers use versions and the variables hold an assembly and a
// data version. Otherwise it answers null and the join is not limited by version.
Ptr<IDocCondition> TJoinQueryBuilderOnLayer::BuildLayerVersionCondition() {
  Ptr<IVariables> v = CoVariables::Create();
  // The event gets the empty set v, and its handlers can put the version variables there. It is
  // fired before the checks below, so handlers run even when no condition comes out.
  Ptr<TAssignParamsEvent> event =
      Make<TAssignParamsEvent>(Query<IObject>(layer_), layer_->GetContextParams(), v, 3);
  Ptr<IParamValues> bag = NewParams();
  bag->SetAsInterface(kAssignParamsEventParam, static_cast<IAssignParamsEvent*>(event.get()));
  bag->SetAsString(kFieldNameParam, fieldName_);
  layer_->FireEvent(kPassParamsEvent, bag.get());

  Ptr<ILayerDescription> own = layer_->GetDescription();
  Ptr<ILayerDescription> attached = attachLayer_ ? attachLayer_->GetDescription() : nullptr;
  if (!own || !attached || !own->GetUseVersions() || !attached->GetUseVersions()) return nullptr;

  // The version parameters of the attached layer.
  if (v->Has(kVersionUnrestricted)) {
    v->Remove(kVersionData);
  } else if (!v->Has(kVersionData) && !LayerJoinHooks().GetDataVersion) {
    WarnUnsetSlotOnce("LayerJoinHooks.GetDataVersion",
                      "присоединённые слои с версиями данных берутся без текущей версии (нет модуля версий данных)");
  } else if (!v->Has(kVersionData) && LayerJoinHooks().GetDataVersion) {
    try {
      const bool hasAssembly = v->Has(kVersionAssembly);
      const int assembly = hasAssembly ? v->Value(kVersionAssembly).AsInt() : 0;
      v->SetValue(kVersionData, LayerJoinHooks().GetDataVersion(attachLayer_->GetAlias(), hasAssembly, assembly));
    } catch (const ECurrentVersionNotFound&) {
      // A calculated layer may do without a current version and is then joined without the
      // restriction; for other layers the error goes on to the caller.
      if (!attachLayer_->IsCalculatedLayer()) throw;
    }
  }
  if (!v->Has(kVersionAssembly)) return nullptr;
  // Passes the variables to the attached layer's own context. This happens before the last test,
  // so the layer receives them even when the join gets no version condition.
  if (Ptr<IVariables> context = attachLayer_->GetContextParams()) context->Assign(v.get());
  // Without a data version (selection without restrictions, or none for a
  // calculated layer) the join takes every version.
  if (!v->Has(kVersionData)) return nullptr;
  Ptr<IAdvancedConditionConstructor> ctor = GetLayerConditionConstructor();
  return ctor->Operation(coEqual, {Variant(ctor->FieldOperand("LayerVersion", joinAlias_)),
                                   Variant(ctor->ValueOperand(v->Value(kVersionData)))});
}

// ---------------------------------------------------------------------------
// TJoinQueryManager

TJoinQueryManager::TJoinQueryManager() : builders_(Make<TStringKeyMap>()) {}

// Finalizes the builders before clearing the map, so that each one releases its layers.
void TJoinQueryManager::DoFinalize() {
  if (builders_) {
    for (const std::string& key : builders_->Keys())
      if (auto b = Query<TJoinQueryBuilderOnLayer>(builders_->Get(key).AsInterface())) b->Finalize();
    builders_->Clear();
  }
  TBaseObject::DoFinalize();
}

// Has to be called before the joins are made, because aliases already given out are not checked
// again. Names are kept in upper case, as newAlias compares them.
void TJoinQueryManager::ReserveAlias(const std::string& alias) { usedAliases_.push_back(UpperCase(alias)); }

int TJoinQueryManager::JoinCount() const { return builders_->Count(); }

// The alias depends on the path, so the same path gets the same name in each statement as long as
// it is free. If ld77 is taken, ld77_2 is tried, then ld77_3. The chosen name is reserved at once.
std::string TJoinQueryManager::newAlias(const std::string& key) {
  const std::string base = "ld" + JoinAliasIndex(key);
  std::string alias = base;
  auto used = [&](const std::string& a) {
    const std::string u = UpperCase(a);
    for (const auto& x : usedAliases_)
      if (x == u) return true;
    return false;
  };
  for (int n = 2; used(alias); ++n) alias = base + "_" + std::to_string(n);
  usedAliases_.push_back(UpperCase(alias));
  return alias;
}

// Rewrites the operands of the given condition in place: a path becomes a column with a join
// alias, and a name without a point is left alone. The clauses are added to joins.
void TJoinQueryManager::CheckJoinPoints(ILayer& layer, IDocCondition* condition, TSqlCondition& joins) {
  if (!condition) return;
  Ptr<IConditionOperandFieldList> operands = condition->FieldOperands();
  for (int i = 0; i < operands->Count(); ++i) {
    Ptr<IConditionFieldOperand> op = operands->Item(i);
    checkPoint(layer, *op, op->Get_FieldName(), "", joins);
  }
}

// Resolves one step of a path and calls itself for the rest. For "A.B.C" it joins the layer behind
// A under key "A", then the one behind B under key "A.B", and finally points the operand at the
// column of C in the second join.
void TJoinQueryManager::checkPoint(ILayer& layer, IConditionFieldOperand& operand, const std::string& name,
                                   const std::string& prefix, TSqlCondition& joins) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return;
  const std::string head = name.substr(0, dot);
  const std::string rest = name.substr(dot + 1);
  const std::string key = prefix + head;

  Ptr<TJoinQueryBuilderOnLayer> builder;
  // A step seen before is not joined again: after "A.B.C", the path "A.B.D" reuses both joins and
  // only looks up column D.
  if (builders_->ContainsKey(key)) {
    builder = Query<TJoinQueryBuilderOnLayer>(builders_->Get(key).AsInterface());
  } else {
    builder = Make<TJoinQueryBuilderOnLayer>(Ptr<ILayer>(&layer), head);
    std::string masterAlias = "ld";
    // The prefix ends with a point, which is cut off to get the parent's key: "A." leads to "A".
    // Only the first step hangs on the layer's own table, "ld".
    if (!prefix.empty()) {
      // The step before this one is in the map already: its join's alias.
      auto parent = Query<TJoinQueryBuilderOnLayer>(builders_->Get(prefix.substr(0, prefix.size() - 1)).AsInterface());
      masterAlias = parent ? parent->JoinAlias() : "ld" + JoinAliasIndex(prefix.substr(0, prefix.size() - 1));
    }
    // GetJoin raises when the step leads nowhere, so a builder enters the map only after its join
    // was made and its attached layer is known to exist.
    Ptr<TJoinQueryBuilder> join = builder->GetJoin(masterAlias, newAlias(key));
    builders_->Put(key, Variant(builder));
    // The clause is added before the recursion goes deeper, because the following join refers to
    // this one's alias and has to stand after it.
    TSqlCondition clause = join->AsSql(joins.nextIndex);
    clause.text += "\r\n";
    AppendSql(joins, clause);
  }

  Ptr<ILayer> attached = builder->Get_AttachLayer();
  if (rest.find('.') == std::string::npos) {
    const std::string column = ColumnOf(*attached, rest);
    operand.Set_FieldName(column);
    operand.Set_TableAlias(builder->JoinAlias());
  } else {
    checkPoint(*attached, operand, rest, key + ".", joins);
  }
}

// ---------------------------------------------------------------------------
// The filter of a layer

namespace {

// A layer field whose own name is a path of handbook references
// ("Контрагент.Код"): the handbooks named by ClsName are joined as nested
// joins, each step tied to the alias of the step before it ("ld" for the
// layer's own table). Answers true when the operand is to read the last
// joined table (lastAlias, lastColumn).
class TNestedJoinPoints {
 public:
  // The counter, the join text and the alias list belong to the caller and go on from operand to
  // operand, while lastAlias and lastColumn start empty for each object.
  TNestedJoinPoints(ILayer& layer, int& n, std::string& joins, std::vector<std::string>& aliases)
      : layer_(layer), n_(n), joins_(joins), aliases_(aliases) {}

  // For "A.B" with column X it writes left join <table of A's handbook> ld2 on(ld.X = ld2.<column
  // of B>) and answers true. A name without a point answers false at depth 0; deeper down a
  // non-empty remainder is an error and an empty one ends the walk.
  bool Check(const std::string& column, const std::string& name, ILayerDescription* d, int depth,
             const std::string& masterAlias) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) {
      if (depth > 0 && !name.empty())
        throw EBaseException(&layer_, "BuildQueryFilter.CheckJoinPoints",
                             "неопределенно поле ссылка для слоя, остаток строки \"" + name + "\"");
      return false;
    }
    Ptr<ILayerFieldsDescription> fields = FieldsOf(d);
    std::string head = name.substr(0, dot);
    std::string rest = name.substr(dot + 1);
    // Field names may contain points themselves, so the head grows part by part until the layer
    // knows it, always leaving at least one part for the handbook: "A.B.C" is tried as A, then as
    // A.B.
    while (!HasField(fields.get(), head) && rest.find('.') != std::string::npos) {
      const std::size_t k = rest.find('.');
      head += "." + rest.substr(0, k);
      rest = rest.substr(k + 1);
    }
    std::string head2;
    if (!HasField(fields.get(), head))
      throw EBaseException(&layer_, "BuildQueryFilter.CheckJoinPoints", "В слое " + head + " неопределенно поле " + head2);

    Ptr<ILayer> proto = Prototype(layer_, fields->GetClsName());
    Ptr<ILayerDescription> d2 = proto ? proto->GetDescription() : nullptr;
    Ptr<ILayerFieldsDescription> fields2 = FieldsOf(d2.get());
    auto takePart = [&rest]() {
      const std::size_t k = rest.find('.');
      std::string part = rest.substr(0, k);
      rest = k == std::string::npos ? std::string() : rest.substr(k + 1);
      return part;
    };
    head2 = takePart();
    bool usedUp = false;
    // The handbook's field is looked for in the same way, but here the name may use up the whole
    // rest. When that happens usedUp is set and the answer is false, so the caller keeps the
    // operand on the layer's own column.
    while (!HasField(fields2.get(), head2) && !rest.empty()) {
      head2 += "." + takePart();
      usedUp = rest.empty();
    }
    // Also catches a missing prototype or description, since fields2 is null then; the code below
    // can therefore use d2 untested.
    if (!HasField(fields2.get(), head2))
      throw EBaseException(&layer_, "BuildQueryFilter.CheckJoinPoints", "В слое " + head + " неопределенно поле " + head2);
    const std::string column2 = CheckedColumn(Trim(fields2->GetDbName()), head2);

    const int m = n_++;
    const std::string alias = "ld" + std::to_string(m);
    aliases_.push_back(alias);
    joins_ += "left join " + SqlTableName(Trim(d2->GetTableName())) + " " + alias + " ";
    // Set before going deeper, so that a further step overwrites both values and the last joined
    // table remains.
    lastAlias = alias;
    lastColumn = column2;
    // Called between the join and its "on", so the next join lands inside this one: left join T2
    // ld2 left join T3 ld3 on(...)on(...). The inner answer is not used; only the outermost one
    // counts.
    Check(column2, rest, d2.get(), depth + 1, alias);
    joins_ += "on(" + masterAlias + "." + CheckedColumn(column, name) + " = " + alias + "." + column2 + ")";
    return !usedUp;
  }

  // An empty lastAlias after Check means that no join was written.
  std::string lastAlias, lastColumn;

 private:
  ILayer& layer_;
  int& n_;
  std::string& joins_;
  std::vector<std::string>& aliases_;
};

}  // namespace

// Runs the event's handlers on the layer and takes the condition they leave in "Результат"; if
// nothing was set there, the answer is null, that is, no restriction.
Ptr<IDocCondition> FireLayerConditionEvent(ILayer& layer, const std::string& eventName,
                                           const Ptr<IVariables>& context, int flag) {
  Ptr<TConditionEvent> event =
      Make<TConditionEvent>(Ptr<IInterface>(&layer), context, static_cast<std::uint8_t>(flag));
  Ptr<IParamValues> bag = NewParams();
  bag->SetAsInterface(kConditionEventParam, static_cast<IConditionEvent*>(event.get()));
  bag->Set_Value(kConditionContextParam, context ? Variant(context) : Variant());
  layer.FireEvent(eventName, bag.get());
  if (!bag->CheckValue("Результат")) return nullptr;
  return Query<IDocCondition>(bag->AsInterface("Результат"));
}

TLayerQueryFilter BuildLayerQueryFilter(ILayer& layer, const Ptr<IVariables>& context) {
  // The result is dropped: the call makes a missing condition constructor fail before any handler
  // has run.
  GetLayerConditionConstructor();
  Ptr<IDocCondition> task = FireLayerConditionEvent(layer, kTaskConditionsEvent, context, 1);
  Ptr<IDocCondition> own = FireLayerConditionEvent(layer, kLayerConditionsEvent, context, 1);
  return BuildLayerQueryFilter(layer, task, own);
}

// Changes both given conditions in place, so they should not be used for another query afterwards.
// Task operands are qualified with "lt", those of the layer with "ld" or the alias of a join.
TLayerQueryFilter BuildLayerQueryFilter(ILayer& layer, const Ptr<IDocCondition>& taskCondition,
                                        const Ptr<IDocCondition>& layerCondition) {
  Ptr<IAdvancedConditionConstructor> ctor = GetLayerConditionConstructor();
  TLayerQueryFilter result;
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(description.get());
  Ptr<IDocCondition> task = taskCondition;

  if (task) {
    Ptr<IConditionOperandFieldList> ops = task->FieldOperands();
    for (int i = 0; i < ops->Count(); ++i) ops->Item(i)->Set_TableAlias("lt");
  }

  std::vector<std::string> nestedAliases;
  if (layerCondition && fields) {
    // Nested joins are numbered from ld2, and the counter is shared by all operands of the
    // condition.
    int n = 2;
    Ptr<IConditionOperandFieldList> ops = layerCondition->FieldOperands();
    for (int i = 0; i < ops->Count(); ++i) {
      Ptr<IConditionFieldOperand> op = ops->Item(i);
      const std::string name = op->Get_FieldName();
      // A name the layer does not have as a field is left untouched here; if it contains a point,
      // CheckJoinPoints resolves it below.
      if (!HasField(fields.get(), name)) continue;
      const std::string column = Trim(fields->GetDbName());
      TNestedJoinPoints nested(layer, n, result.Joins.text, nestedAliases);
      if (nested.Check(column, name, description.get(), 0, "ld")) {
        result.Joins.text += "\r\n";
        op->Set_FieldName(nested.lastColumn);
        op->Set_TableAlias(nested.lastAlias);
        // Check has already counted its joins, so this only leaves a gap: after ld2 the next
        // operand starts with ld5.
        n += 2;
      } else {
        // Joins were written although the operand stays on the layer's own table, so their line
        // still has to be ended.
        if (!nested.lastAlias.empty()) result.Joins.text += "\r\n";
        op->Set_FieldName(CheckedColumn(column, name));
        op->Set_TableAlias("ld");
      }
    }
  }

  if (layerCondition) {
    Ptr<TJoinQueryManager> manager = Make<TJoinQueryManager>();
    // Hashed aliases also consist of "ld" and digits, so the names of the nested joins are
    // reserved before the manager gives out its own.
    for (const auto& a : nestedAliases) manager->ReserveAlias(a);
    try {
      // Operands rewritten above now hold plain columns without points, so this pass skips them
      // and no path is joined twice. The manager is finalized on both ways out, before an error is
      // passed on.
      manager->CheckJoinPoints(layer, layerCondition.get(), result.Joins);
    } catch (...) {
      manager->Finalize();
      throw;
    }
    manager->Finalize();
  }

  if (task) {
    // The restriction is widened to (task condition or TaskRef is null), so records without a task
    // stay visible. A layer without a TaskRef field drops the task condition altogether.
    if (HasField(fields.get(), "TaskRef")) {
      const std::string column = CheckedColumn(Trim(fields->GetDbName()), "TaskRef");
      Ptr<IDocCondition> isNull = ctor->Operation(coIsNull, {Variant(ctor->FieldOperand(column, "ld"))});
      task = ctor->Operation(coOr, {Variant(task), Variant(isNull)});
      // The tasks join is added once; a LayerTasks already present in the join text, in any letter
      // case, keeps it from being added again.
      if (UpperCase(result.Joins.text).find(UpperCase("LayerTasks")) == std::string::npos)
        result.Joins.text += kLayerTasksJoin;
    } else {
      task = nullptr;
    }
  }

  // With neither condition the filter is null and result.Filter stays empty. Filter parameters
  // have a prefix constant of their own, apart from the one used for the joins.
  Ptr<IDocCondition> filter = AndOf(*ctor, task, layerCondition);
  if (filter) {
    TSqlOptions options;
    options.prefix = kFilterParamPrefix;
    options.mark = '~';
    result.Filter = filter->GetSQL(options);
  }
  return result;
}

}  // namespace vt
