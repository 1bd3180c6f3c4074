/*
 * Turns the field formulas of a layer into an ordered list of operations and keeps the finished
 * infos by layer ID. A build runs in fixed steps that share the solve info and the dependency list
 * deps_: formulas become operations and dependencies, source layers are looked up, the columns of
 * the working data are made, and the operations are then sorted into levels and merged. deps_ is
 * only scratch space for one build. Separately, a stack of running calculations stops a layer from
 * needing its own result. One solver serves the current layers manager, and hooks installed at
 * start-up let the manager and the layers reach it.
 */
#include "lib/behaviour/LayerSolver.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "lib/behaviour/FormulaCompiler.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/UserOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// An unset value reads as 0, so an operation without InsertFlag counts as not inserting and one
// without Position gets position 0.
int IntV(const Variant& v) { return v.IsClear() ? 0 : v.AsInt(); }
}  // namespace

std::string ReplaceFormulaSubst(const std::string& text);
std::string GetSourceFieldsFromFormula(const std::string& formula);

namespace {

// Gives null when the layer has no description. The result can be the layer's own object with its
// own cursor, so callers here clone it before they walk or edit it.
Ptr<ILayerFieldsDescription> FieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// The layer's constants put into a text that holds "<".
std::string ReplaceLayerConsts(ILayer* layer, const std::string& text) {
  // Without a layer, without a "<", or for a layer that is not a TLayer, the text comes back
  // unchanged.
  if (!layer || text.find('<') == std::string::npos) return text;
  if (auto* l = dynamic_cast<TLayer*>(layer)) return l->ReplaceConstsInText(text);
  return text;
}

}  // namespace

// The quotes are part of each pattern, so a literal made of nothing but the placeholder is turned
// into its character: '&comma&' becomes ',' while 'a&comma&b' stays as it is. The compiler works
// on the placeholders, and this runs when the text is stored in an operation.
std::string ReplaceFormulaSubst(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  std::string s = ReplaceAll(text, "'&gt&'", "'>'");
  s = ReplaceAll(s, "'&lt&'", "'<'");
  s = ReplaceAll(s, "'&comma&'", "','");
  s = ReplaceAll(s, "'&qt&'", "'\"'");
  s = ReplaceAll(s, "'&br&'", "'\r\n'");
  return s;
}

// The identifiers of a formula outside quotes, function names left out.
std::string GetSourceFieldsFromFormula(const std::string& formula) {
  // A text with none of these characters is taken as a plain field or a ready comma list and
  // returned whole: "Code,Name" stays "Code,Name".
  if (formula.find_first_of("%&*+-/:?^|()") == std::string::npos) return formula;
  std::vector<std::string> ids;
  std::string cur;
  // Ends the current name and keeps it once, compared without case. The first spelling and the
  // order of appearance win.
  auto flush = [&] {
    if (cur.empty()) return;
    bool present = false;
    for (const std::string& i : ids) present = present || SameText(i, cur);
    if (!present) ids.push_back(cur);
    cur.clear();
  };
  char quote = 0;
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(formula[i]);
    if (quote) {
      if (c == static_cast<unsigned char>(quote)) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = static_cast<char>(c);
      cur.clear();
      continue;
    }
    // A name directly followed by a parenthesis is a function and is dropped. For
    // "Sum(Amount)+Rate*Amount" the "(" discards Sum, Amount and Rate are collected, the second
    // Amount is a duplicate, and the result is "Amount,Rate".
    if (c == '(') {
      cur.clear();
      continue;
    }
    // A digit can continue a name but not start one. Bytes from 0x80 up count as letters, which
    // keeps names in non-Latin letters whole; the unsigned copy of the character is needed both
    // for this test and for isalpha.
    const bool identChar = c == '.' || c == '\\' || c == '_' || std::isalpha(c) || c >= 0x80 ||
                           (!cur.empty() && std::isdigit(c));
    if (identChar) {
      cur += static_cast<char>(c);
      continue;
    }
    flush();
  }
  flush();
  return ReplaceFormulaSubst(Join(ids, ","));
}

// ---------------------------------------------------------------------------

TLayerSolver::TLayerSolver(TLayersManager* manager) : manager_(manager) {}
TLayerSolver::~TLayerSolver() = default;

// Compares the ID of the target layer and returns null when no info is held for it.
Ptr<TLayerSolveInfo> TLayerSolver::FindLayerSolveInfo(int layerId) const {
  for (const auto& i : infos_)
    if (i->TargetLayerID() == layerId) return i;
  return nullptr;
}

// A null info is ignored, and so is a second one for the same layer: the first stays. This keeps
// at most one info per layer ID in the list.
void TLayerSolver::AddLayerSolveInfo(const Ptr<TLayerSolveInfo>& info) {
  if (!info || FindLayerSolveInfo(info->TargetLayerID())) return;
  infos_.push_back(info);
}

void TLayerSolver::RemoveSolveInfo(int layerId) {
  infos_.erase(std::remove_if(infos_.begin(), infos_.end(),
                              [&](const Ptr<TLayerSolveInfo>& i) { return i->TargetLayerID() == layerId; }),
               infos_.end());
}

void TLayerSolver::ClearSolveInfoList() { infos_.clear(); }

// The order of the four steps matters. Sources are found from the compiled operations, missing
// columns copy their attributes from those sources, and Optimize comes last because it joins field
// names into comma lists that the column step could not look up. deps_ is emptied before the build
// and on both ways out, so a failed build leaves nothing for the next one.
Ptr<TLayerSolveInfo> TLayerSolver::initNewSolveInfo(const Ptr<ILayer>& target, ILayer* context) {
  if (!target) throw Exception("TLayerSolver.InitNewSolveInfo: слой не определен");
  Ptr<TLayerSolveInfo> info = Make<TLayerSolveInfo>(target);
  deps_.clear();
  try {
    CompileExpressions(*info, context);
    FindSourceLayers(*info);
    InitSolveDataFields(*info);
    Optimize(*info);
  } catch (...) {
    deps_.clear();
    throw;
  }
  deps_.clear();
  return info;
}

// Builds the info from the prototype on the first request and then reuses it. No layer instance is
// given, so formulas with "<!--" are left out and the info is only marked as instance bound;
// GetLayerSolveInfoOfLayer deals with those.
Ptr<TLayerSolveInfo> TLayerSolver::GetLayerSolveInfo(int layerId) {
  if (Ptr<TLayerSolveInfo> found = FindLayerSolveInfo(layerId)) return found;
  if (!manager_) throw Exception("TLayerSolver.GetLayerSolveInfo: нет менеджера слоёв");
  Ptr<ILayer> prototype = manager_->GetLayerPrototype(Variant(layerId));
  if (!prototype) throw Exception("TLayerSolver.GetLayerSolveInfo: нет слоя с идентификатором " + std::to_string(layerId));
  AddLayerSolveInfo(initNewSolveInfo(prototype, nullptr));
  return FindLayerSolveInfo(layerId);
}

// Like GetLayerSolveInfo, but formulas are compiled in the context of the given layer: its
// constants are put in and formulas with "<!--" are compiled too. The target is still the
// prototype, and a missing prototype makes initNewSolveInfo throw.
Ptr<TLayerSolveInfo> TLayerSolver::GetLayerSolveInfoByLayer(ILayer& layer) {
  const int id = layer.GetLayerID();
  if (Ptr<TLayerSolveInfo> found = FindLayerSolveInfo(id)) return found;
  if (!manager_) throw Exception("TLayerSolver.GetLayerSolveInfoByLayer: нет менеджера слоёв");
  AddLayerSolveInfo(initNewSolveInfo(manager_->GetLayerPrototype(Variant(id)), &layer));
  return FindLayerSolveInfo(id);
}

// The shared info is asked first, as it tells whether a formula depends on the instance. If none
// does, the shared one serves all instances. Otherwise the layer carries its own info, which is
// reused for plain queries but rebuilt for each calculation, so that the constants are those of
// the moment.
Ptr<TLayerSolveInfo> TLayerSolver::GetLayerSolveInfoOfLayer(ILayer& layer, bool forCalculation) {
  Ptr<TLayerSolveInfo> shared = GetLayerSolveInfo(layer.GetLayerID());
  if (!shared->InstanceBound()) return shared;
  Ptr<TLayerSolveInfo> own = Query<TLayerSolveInfo>(layer.GetSolveInfo());
  if (!forCalculation && own) return own;
  Ptr<ILayer> self(&layer);
  Ptr<TLayerSolveInfo> fresh = initNewSolveInfo(self, &layer);
  layer.SetLayerSolveInfo(Ptr<IInterface>(static_cast<IObject*>(fresh.get())));
  return fresh;
}

// ---------------------------------------------------------------------------
// Compilation

void TLayerSolver::CompileExpression(std::string& result, ILayer* layer, TLayerSolveOperations& operations,
                                     const std::string& formula, const std::string& fieldName) {
  // Stays empty when there is no layer or it has no field description; the formula is then
  // compiled without a field check.
  TFieldNameCheck isField;
  Ptr<ILayerFieldsDescription> fields = layer ? FieldsOf(*layer) : nullptr;
  if (fields) {
    // The internal interface answers by name directly. Without it a clone is searched, which
    // leaves the layer's own description untouched. The lambda captures both pointers by value, so
    // they live as long as the check.
    Ptr<ILayerFieldsDescriptionInternal> internal = Query<ILayerFieldsDescriptionInternal>(fields);
    Ptr<ILayerFieldsDescription> copy = internal ? nullptr : fields->CloneDescription();
    isField = [internal, copy](const std::string& name) {
      return internal ? internal->FieldExists(name) : copy->Find(name);
    };
  }
  CompileFormula(result, operations, formula, fieldName, isField);
}

namespace {
// Builds one mapping item. With roles 2 and 3 an empty aggregate means "sum": field Total with
// source Price*Qty gives "Total=sum(Price*Qty)", and with another role and no aggregate
// "Total=Price*Qty".
std::string GroupMapping(ILayerFieldsDescription& f, const std::string& fieldName, const std::string& source) {
  std::string agg = f.GetAggregateFunc();
  const int role = f.GetFieldRole();
  if (Trim(agg).empty() && (role == 2 || role == 3)) agg = "sum";
  if (!Trim(agg).empty()) return fieldName + "=" + Trim(agg) + "(" + source + ")";
  return fieldName + "=" + source;
}
}  // namespace

void TLayerSolver::CompileExpressions(TLayerSolveInfo& info, ILayer* layer) {
  if (IsServerKelv()) return;
  Ptr<ILayer> target = info.Get_TargetLayer();
  if (!target) return;
  Ptr<ILayerFieldsDescription> fields = FieldsOf(*target);
  if (!fields) return;
  // The loop moves the cursor of the description, so it works on a clone.
  fields = fields->CloneDescription();
  TLayerSolveOperations& ops = info.Operations();
  // Identifiers are checked against the fields of the context layer when there is one, else
  // against those of the target.
  ILayer* checkLayer = layer ? layer : target.get();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string formula = fields->GetFormula();
    const std::string name = fields->GetFieldName();
    // An empty formula or one that starts with "@" yields no operation here.
    if (!formula.empty() && formula[0] != '@') {
      bool skip = false;
      // A formula with this mark depends on the layer instance. The info is flagged even when the
      // formula is skipped for lack of an instance, since that flag is what sends
      // GetLayerSolveInfoOfLayer to a separate build.
      if (formula.find("<!--") != std::string::npos) {
        info.SetInstanceBound(true);
        skip = !layer;
      }
      if (!skip) {
        const std::string text = ReplaceLayerConsts(layer, formula);
        std::string result;
        CompileExpression(result, checkLayer, ops, text, name);
        // Text left in result is an expression over the working rows, and it needs a grouping of
        // its own with no source layer. An empty result means the operations just added already
        // fill the field, and they only lack position and mapping.
        if (!result.empty()) {
          // The dependencies are read from the expression before the placeholders are replaced,
          // and they make Optimize put this field after the fields it uses.
          GetExpressionDependences(name, result);
          bool present = false;
          // A field that already has a grouping gets no second one.
          for (int i = 0; i < ops.VisibleCount() && !present; ++i)
            present = SameText(ops.Value(i, "FieldName").AsString(), name) &&
                      IntV(ops.Value(i, "OperationType")) == sotGroup;
          if (!present) {
            const std::string source = ReplaceFormulaSubst(result);
            ops.AppendOperation();
            ops.FieldByName("OperationType")->SetAsInteger(sotGroup);
            ops.FieldByName("FieldName")->SetAsString(name);
            ops.FieldByName("SourceLayerName")->SetAsString("");
            ops.FieldByName("SourceFieldName")->SetAsString(source);
            ops.FieldByName("Keys")->SetAsString("*");
            ops.FieldByName("InsertFlag")->SetAsInteger(1);
            ops.FieldByName("FieldsMapping")->SetAsString(ReplaceFormulaSubst(GroupMapping(*fields, name, result)));
            ops.FieldByName("Position")->SetAsInteger(fields->GetFieldPosition());
            ops.Post();
          }
        } else {
          for (ops.First(); !ops.Eof(); ops.Next()) {
            if (!SameText(ops.GetFieldName(), name) || ops.GetOperationType() != sotGroup) continue;
            const std::string source = ReplaceFormulaSubst(ops.GetSourceFieldName());
            ops.Edit();
            ops.FieldByName("Position")->SetAsInteger(fields->GetFieldPosition());
            ops.FieldByName("FieldsMapping")->SetAsString(GroupMapping(*fields, name, ops.GetSourceFieldName()));
            ops.FieldByName("SourceFieldName")->SetAsString(source);
            ops.Post();
          }
        }
        // Only a field the solver computes is rounded to its mask: a field
        // named by "@" or without a formula keeps the value it is given.
        const int type = fields->GetFieldType();
        // Without a mask, type 4 falls back to two decimals, while type 2 is not rounded at all.
        if (type == 2 || type == 4) {
          std::string format = fields->GetMask();
          if (format.empty() && type == 4) format = "0.00";
          if (!format.empty()) info.AddRoundingFormat(name, format);
        }
      }
    }
  }
  // The source of a group-level operation is cut down to the field names it uses, for example
  // "Price*Qty" to "Price,Qty".
  for (ops.First(); !ops.Eof(); ops.Next()) {
    if (ops.GetOperationType() != sotGroupLevel) continue;
    const std::string sources = GetSourceFieldsFromFormula(ops.GetSourceFieldName());
    ops.Edit();
    ops.FieldByName("SourceFieldName")->SetAsString(sources);
    ops.Post();
  }
  // Runs after the loop because it groups operations of different fields that share source and
  // keys, so all of them must exist.
  GetGroupDependences(info);
}

// Records that foreign can be computed only after primary. Blank names are ignored, and a pair
// already known, compared without case, is not added again, so the type given first stays.
void TLayerSolver::addDependency(const std::string& foreign, const std::string& primary, const char* type) {
  if (Trim(foreign).empty() || Trim(primary).empty()) return;
  for (const TDependency& d : deps_)
    if (SameText(d.Foreign, foreign) && SameText(d.Primary, primary)) return;
  deps_.push_back({Trim(foreign), Trim(primary), type});
}

// Every identifier of the expression becomes something the field waits for. A field named in its
// own expression waits for itself, which Optimize reports as a cycle. An expression that does not
// compile is reported with the name of its field.
void TLayerSolver::GetExpressionDependences(const std::string& fieldName, const std::string& expression) {
  currentField_ = fieldName;
  std::shared_ptr<const TCompiledExpr> compiled;
  try {
    compiled = vt::CompileExpression(expression);
  } catch (const EExpressionError& e) {
    throw Exception("Ошибка в выражении для вычисления поля " + fieldName + ": " + e.what());
  }
  for (const std::string& id : compiled->Identifiers()) addDependency(currentField_, id, "1");
}

// Derives the order between groupings from their keys. An inserting grouping brings in its key
// fields, so a key waits for the fields of that grouping; a grouping that does not insert looks
// rows up, so its fields wait for the keys. If Qty is inserted by Code from one source and Price
// is looked up by Code in another, the pairs are Code after Qty and Price after Code, which puts
// the lookup after the insert.
void TLayerSolver::GetGroupDependences(TLayerSolveInfo& info) {
  TLayerSolveOperations& ops = info.Operations();
  // One group per source, key list and insert flag: its target fields.
  std::vector<std::tuple<std::string, std::string, int, std::vector<std::string>>> groups;
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    if (IntV(ops.Value(i, "OperationType")) != sotGroup) continue;
    const std::string keys = ops.Value(i, "Keys").AsString();
    // With "*" or no keys there is no key field to order by.
    if (keys == "*" || keys.empty()) continue;
    const std::string source = ops.Value(i, "SourceLayerName").AsString();
    const int insert = IntV(ops.Value(i, "InsertFlag"));
    const std::string field = ops.Value(i, "FieldName").AsString();
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
      return std::get<0>(g) == source && std::get<1>(g) == keys && std::get<2>(g) == insert;
    });
    if (it == groups.end()) groups.emplace_back(source, keys, insert, std::vector<std::string>{field});
    else std::get<3>(*it).push_back(field);
  }
  for (const auto& g : groups) {
    std::vector<std::string> keys;
    for (const std::string& item : Split(std::get<1>(g), ',')) {
      // Of an item such as "Code=ID" the left side is the key used here.
      const std::size_t eq = item.find('=');
      keys.push_back(Trim(eq == std::string::npos ? item : item.substr(0, eq)));
    }
    const std::vector<std::string>& fields = std::get<3>(g);
    if (std::get<2>(g) != 0) {
      for (const std::string& k : keys) {
        bool computed = false;
        for (const std::string& f : fields) computed = computed || SameText(f, k);
        // A key that the grouping itself computes is already one of its fields; making it wait for
        // the others would add needless order.
        if (computed) continue;
        for (const std::string& f : fields) addDependency(k, f, "2");
      }
    } else {
      for (const std::string& f : fields)
        for (const std::string& k : keys) addDependency(f, k, "0");
    }
  }
}

// Resolves each source name used by groupings once and stores its prototype in the info. A name
// that leads to no layer, or a solver without a manager, ends the build with an exception.
void TLayerSolver::FindSourceLayers(TLayerSolveInfo& info) {
  TLayerSolveOperations& ops = info.Operations();
  for (ops.First(); !ops.Eof(); ops.Next()) {
    const int type = ops.GetOperationType();
    if (type != sotGroup && type != sotGroupLevel) continue;
    const std::string s = ops.GetSourceLayerName();
    if (s.empty() || info.GetSourceLayer(s)) continue;
    std::string name = s;
    if (Ptr<IComponentReplacementService> service = ComponentReplacementService()) {
      bool useOld = false;
      name = service->GetReplacementFor(s, useOld);
    }
    Ptr<ILayer> prototype = manager_ ? manager_->GetLayerPrototype(Variant(name)) : nullptr;
    if (!prototype)
      throw Exception("TLayerSolver.FindSourceLayers: слой-источник " + s + " не найден");
    // The layer is stored under the name the operations use, not under its replacement, so later
    // lookups by SourceLayerName still find it.
    info.AddSourceLayer(prototype, s);
    info.AddParamsRenameMapping(s, ops.GetKeys());
  }
  ops.First();
}

// Prepares the empty columns of the working data. Fields that a grouping takes from a source but
// the target does not describe are added to a clone first, so the target's own description does
// not change.
void TLayerSolver::InitSolveDataFields(TLayerSolveInfo& info) {
  Ptr<ILayer> target = info.Get_TargetLayer();
  if (!target) return;
  Ptr<ILayerFieldsDescription> own = FieldsOf(*target);
  if (!own) return;
  Ptr<ILayerFieldsDescription> clone = own->CloneDescription();
  TLayerSolveOperations& ops = info.Operations();
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    if (IntV(ops.Value(i, "OperationType")) != sotGroup) continue;
    const std::string source = ops.Value(i, "SourceLayerName").AsString();
    const std::string field = ops.Value(i, "FieldName").AsString();
    if (source.empty() || field.empty() || clone->Find(field)) continue;
    Ptr<ILayer> sourceLayer = info.GetSourceLayer(source);
    Ptr<ILayerFieldsDescription> sf = sourceLayer ? FieldsOf(*sourceLayer) : nullptr;
    if (!sf) continue;
    sf = sf->CloneDescription();
    // Moves the cursor of the source description to the source field; the getters below read from
    // that row.
    sf->FindByName(ops.Value(i, "SourceFieldName").AsString());
    clone->Append();
    clone->SetFieldName(field);
    clone->SetDisplayLabel(sf->GetDisplayLabel());
    clone->SetFieldType(sf->GetFieldType());
    // Role 2 is one of the two roles that GroupMapping sums when no aggregate is named.
    clone->SetFieldRole(2);
    clone->SetFieldSize(sf->GetFieldSize());
    clone->SetMask(sf->GetMask());
    clone->SetClsName(sf->GetClsName());
    clone->SetEnumID(sf->GetEnumId());
    clone->SetAggregateFunc(sf->GetAggregateFunc());
    clone->SetWidth(sf->GetWidth());
    clone->Post();
    info.SetExtraFields(true);
  }
  TStaticSet& data = info.SolveData();
  data.Close();
  data.ClearFields();
  TStaticSet* rows = clone->GetData();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TLayerFieldAttrs attrs = ReadLayerFieldAttrs(*rows);
    // Rows without a name, names already present and, below, types not registered get no column.
    if (attrs.FieldName.empty() || data.FindField(attrs.FieldName)) continue;
    attrs.Required = false;
    if (!LayerFieldTypes().FindFieldType(attrs.FieldType)) continue;
    TField* f = CreateLayerField(data, attrs);
    if (f) f->SetRequired(false);
  }
}

// ---------------------------------------------------------------------------
// Ordering

namespace {
// An operation held in memory while Optimize reorders it. HasLevel tells "no level yet" from level
// 0, which is a real level.
struct TOpRow {
  int Type = 0;
  std::string FieldName, SourceLayerName, SourceFieldName, Keys, Operand1, Operand2, Operand3, FieldsMapping,
      CheckZero;
  int Insert = 0, Position = 0;
  bool HasLevel = false;
  int Level = 0;
};

// Copies the rows out, because Optimize empties the dataset before writing the new order back.
std::vector<TOpRow> ReadOps(TStaticSet& ops) {
  std::vector<TOpRow> out;
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    TOpRow r;
    r.Type = IntV(ops.Value(i, "OperationType"));
    r.FieldName = ops.Value(i, "FieldName").AsString();
    r.SourceLayerName = ops.Value(i, "SourceLayerName").AsString();
    r.SourceFieldName = ops.Value(i, "SourceFieldName").AsString();
    r.Keys = ops.Value(i, "Keys").AsString();
    r.Operand1 = ops.Value(i, "Operand1").AsString();
    r.Operand2 = ops.Value(i, "Operand2").AsString();
    r.Operand3 = ops.Value(i, "Operand3").AsString();
    r.FieldsMapping = ops.Value(i, "FieldsMapping").AsString();
    r.CheckZero = ops.Value(i, "CheckZeroFieldName").AsString();
    r.Insert = IntV(ops.Value(i, "InsertFlag"));
    r.Position = IntV(ops.Value(i, "Position"));
    const Variant level = ops.Value(i, "GroupLevel");
    r.HasLevel = !level.IsClear();
    r.Level = r.HasLevel ? IntV(level) : 0;
    out.push_back(std::move(r));
  }
  return out;
}
}  // namespace

// Assigns levels in rounds. A round takes the dependencies whose primary field no longer waits for
// anything and puts the groupings of that field on the current level. With Code after Qty and
// Price after Code, round 0 places Qty, round 1 settles Code, and Price, on which nothing depends,
// falls to the final level 2. The rows are then sorted, merged and written back.
void TLayerSolver::Optimize(TLayerSolveInfo& info) {
  TLayerSolveOperations& ops = info.Operations();
  std::vector<TOpRow> rows = ReadOps(ops);
  int level = 0;
  // The dependency table's order: ForeignField, PrimaryField.
  auto byKey = [](const TDependency& a, const TDependency& b) {
    const int c = CompareText(a.Foreign, b.Foreign);
    return c != 0 ? c < 0 : CompareText(a.Primary, b.Primary) < 0;
  };
  // Sorting gives a fixed order, so the field named in a cycle error does not depend on the order
  // in which formulas were compiled.
  std::sort(deps_.begin(), deps_.end(), byKey);
  while (!deps_.empty()) {
    const std::size_t count = deps_.size();
    std::set<std::string> foreign;
    for (const TDependency& d : deps_) foreign.insert(FoldCase(d.Foreign));
    std::vector<TDependency> left;
    for (const TDependency& d : deps_) {
      if (foreign.count(FoldCase(d.Primary))) {
        left.push_back(d);
        continue;
      }
      for (TOpRow& r : rows) {
        // The level given to a check here is provisional; the loop over the checks further down
        // sets the final one.
        if ((r.Type == sotGroup && SameText(r.FieldName, d.Primary)) || r.Type == sotCheckZero) {
          r.HasLevel = true;
          r.Level = level;
        }
      }
    }
    deps_ = std::move(left);
    ++level;
    // A round that settles nothing can never end, since each remaining field waits for another one
    // that is also waiting.
    if (deps_.size() == count)
      throw Exception("Цикл при вычислении выражений для поля " + deps_.back().Foreign);
  }
  for (TOpRow& r : rows) {
    if (r.HasLevel || r.Type == sotCheckZero) continue;
    // Positions below 1 are used as levels themselves, and positive ones come after all groupings.
    // With level at 2, position 1 gives level 3 and position 0 gives level 0.
    if (r.Type == sotGroupLevel) r.Level = r.Position < 1 ? r.Position : level + r.Position;
    else r.Level = level;  // groupings no dependency placed, and key generation
    r.HasLevel = true;
  }
  // A check runs right after the grouping that computes its divisor (checks
  // follow groupings within a level), else at the end of the level before
  // the one that divides, so it always comes before the division.
  auto levelOf = [&](const std::string& field) -> const TOpRow* {
    for (const TOpRow& r : rows)
      if (r.Type == sotGroup) {
        // FieldName can already be a comma list, so its names are compared one by one.
        for (const std::string& f : Split(r.FieldName, ','))
          if (SameText(Trim(f), field)) return &r;
      }
    return nullptr;
  };
  for (TOpRow& r : rows) {
    if (r.Type != sotCheckZero) continue;
    if (const TOpRow* divisor = levelOf(r.CheckZero)) r.Level = divisor->Level;
    else if (const TOpRow* guarded = levelOf(r.FieldName)) r.Level = guarded->Level - 1;
    else r.Level = level;
    r.HasLevel = true;
  }
  // Group by level and type (stable), then by the operation's parameters.
  std::stable_sort(rows.begin(), rows.end(), [](const TOpRow& a, const TOpRow& b) {
    return a.Level != b.Level ? a.Level < b.Level : a.Type < b.Type;
  });
  std::vector<TOpRow> grouped;
  // Two operations can run as one when everything but their fields, mapping and position agrees.
  // Names are compared exactly here, case included.
  auto sameGroup = [](const TOpRow& a, const TOpRow& b) {
    return a.Type == b.Type && a.Level == b.Level && a.CheckZero == b.CheckZero &&
           a.SourceLayerName == b.SourceLayerName && a.Keys == b.Keys && a.Insert == b.Insert &&
           a.Operand1 == b.Operand1 && a.Operand2 == b.Operand2 && a.Operand3 == b.Operand3;
  };
  for (const TOpRow& r : rows) {
    auto it = std::find_if(grouped.begin(), grouped.end(), [&](const TOpRow& g) { return sameGroup(g, r); });
    if (it == grouped.end()) {
      TOpRow g = r;
      g.FieldsMapping = r.FieldsMapping + ";";
      grouped.push_back(std::move(g));
      continue;
    }
    // Merging A=sum(X) and B=sum(Y) gives the fields "A,B", the sources "X,Y" and the mapping
    // "A=sum(X);B=sum(Y);". The smallest position stays.
    it->Position = std::min(it->Position, r.Position);
    it->FieldsMapping += r.FieldsMapping + ";";
    it->FieldName += "," + r.FieldName;
    it->SourceFieldName += "," + r.SourceFieldName;
  }
  // The index is taken off while the dataset is refilled in run order with fresh numbering, and
  // set again at the end. ExecOperations stops at an operation number, so numbers have to follow
  // the run order.
  ops.SetIndexFieldNames("");
  ops.EmptyDataSet();
  ops.ResetNumbering();
  for (const TOpRow& g : grouped) {
    ops.AppendOperation();
    ops.FieldByName("OperationType")->SetAsInteger(g.Type);
    ops.FieldByName("FieldName")->SetAsString(g.FieldName);
    ops.FieldByName("SourceLayerName")->SetAsString(g.SourceLayerName);
    ops.FieldByName("SourceFieldName")->SetAsString(g.SourceFieldName);
    ops.FieldByName("Keys")->SetAsString(g.Keys);
    ops.FieldByName("InsertFlag")->SetAsInteger(g.Insert);
    ops.FieldByName("Operand1")->SetAsString(g.Operand1);
    ops.FieldByName("Operand2")->SetAsString(g.Operand2);
    ops.FieldByName("Operand3")->SetAsString(g.Operand3);
    ops.FieldByName("FieldsMapping")->SetAsString(g.FieldsMapping);
    ops.FieldByName("Position")->SetAsInteger(g.Position);
    ops.FieldByName("GroupLevel")->SetAsInteger(g.Level);
    ops.FieldByName("CheckZeroFieldName")->SetAsString(g.CheckZero);
    ops.Post();
  }
  ops.SetIndexFieldNames("GroupLevel;OperationType");
  ops.First();
}

// ---------------------------------------------------------------------------
// Calculation stack and log

bool TLayerSolver::StackListingOn() {
  // Below 0 means the option has not been read yet. The value is set to off before reading, so it
  // stays off without a manager or when the reading throws.
  if (stackOption_ < 0) {
    stackOption_ = 0;
    if (manager_) {
      const Variant v = manager_->GetUserOption(uoSolverStack);
      stackOption_ = !v.IsClear() && v.AsBool() ? 1 : 0;
    }
  }
  return stackOption_ == 1;
}

// Refuses a layer that is already being calculated if no fields are named or if a named field is
// already in work. With A [Sum,Qty] on the stack, a request of A for "Price" passes and one for
// "Qty,Price" fails. The exception comes before the entry is pushed, so FinishedLayerCalculation
// belongs only to a call that returned.
void TLayerSolver::StartedLayerCalculation(ILayer& layer, const std::string& requiredFields) {
  const std::string alias = layer.GetAlias();
  stackReported_ = false;
  bool present = false;
  for (const TStackRow& r : stack_) present = present || r.Alias == alias;
  if (present) {
    if (requiredFields.empty()) throw Exception("Рекурсия при вычислении слоя " + alias);
    // Commas on both ends make the search match whole names: ",Qty," is not found in ",QtyMax,".
    const std::string required = "," + requiredFields + ",";
    for (const TStackRow& r : stack_) {
      if (r.Alias != alias || r.Fields.empty()) continue;
      for (const std::string& n : Split(r.Fields, ',')) {
        if (n.empty()) continue;
        if (required.find("," + n + ",") != std::string::npos)
          throw Exception("Рекурсия при вычислении слоя " + alias);
      }
    }
  }
  stack_.push_back({alias, requiredFields, static_cast<const void*>(&layer)});
}

void TLayerSolver::FinishedLayerCalculation(ILayer& layer) {
  // Searches from the top by object and not by alias, because an alias can be on the stack more
  // than once. The innermost entry of the layer goes, and nothing happens if there is none.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (it->Object == static_cast<const void*>(&layer)) {
      // A reverse iterator's base() points one element further on, so the step to next is needed
      // to erase the entry that was found.
      stack_.erase(std::next(it).base());
      return;
    }
}

std::string TLayerSolver::GetCalcStackStr() const {
  std::string s;
  for (const TStackRow& r : stack_) {
    s += r.Alias;
    if (!r.Fields.empty()) s += " [" + r.Fields + "]";
    s += "\r\n";
  }
  return s;
}

// An error passing through several nested calculations gets the listing once; the flag is cleared
// when another calculation starts.
std::string TLayerSolver::DecorateCalcError(const std::string& message) {
  if (!StackListingOn() || stackReported_) return message;
  stackReported_ = true;
  return message + "\r\n\r\n[Стек вычислений]\r\n" + GetCalcStackStr();
}

void TLayerSolver::LogEx(const std::string& text) const { LogEvent("<Ветрица>: " + indent_ + text); }

// ---------------------------------------------------------------------------
// The solver of the process

namespace {
// The owner is a plain pointer kept for comparison, so a solver made for a former manager is
// recognised and not handed out.
struct TSolverSlot {
  Ptr<TLayerSolver> solver;
  TLayersManager* owner = nullptr;
};
TSolverSlot& Slot() {
  static TSolverSlot slot;
  // The reset is registered once, on the first call. The lambda itself calls Slot(), so it must
  // run only after this initialisation has finished.
  static const bool reset = (RegisterGlobalReset([] {
                               Slot().solver = nullptr;
                               Slot().owner = nullptr;
                             }),
                             true);
  (void)reset;
  return slot;
}
}  // namespace

// Makes a new solver when there is none or when the layers manager has changed. The slot owns it,
// so the returned reference holds only until the slot is reset or refilled.
TLayerSolver& GetLayerSolver() {
  TSolverSlot& s = Slot();
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!s.solver || s.owner != manager.get()) {
    s.solver = Make<TLayerSolver>(manager.get());
    s.owner = manager.get();
    // The manager's refresh drops the solve infos with its prototypes; the
    // services refreshed before stay in the chain.
    auto& hooks = LayersManagerHooks();
    auto before = hooks.RefreshServices;
    // The hook looks the solver up when it runs and does not hold it, so it neither prolongs the
    // solver's life nor clears one that belongs to another manager.
    hooks.RefreshServices = [before](TLayersManager& m) {
      if (before) before(m);
      if (Ptr<TLayerSolver> solver = FindLayerSolver()) solver->ClearSolveInfoList();
    };
  }
  return *s.solver;
}

// Never creates a solver, which lets the hooks ask for one without side effects; a solver of
// another manager counts as none.
Ptr<TLayerSolver> FindLayerSolver() {
  TSolverSlot& s = Slot();
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!s.solver || s.owner != manager.get()) return nullptr;
  return s.solver;
}

}  // namespace vt

// ---------------------------------------------------------------------------
// What the layers manager and the layer read of the solver.

namespace vt {
namespace {

// Initialising this constant installs the hooks at program start, so the layer code can call the
// solver without depending on it.
const bool kSolverHooksSet = [] {
  LayersManagerHooks().RemoveSolveInfo = [](int layerId) {
    if (Ptr<TLayerSolver> s = FindLayerSolver()) s->RemoveSolveInfo(layerId);
  };
  LayerSolverHooks().SolveOperations = [](int layerId) {
    std::vector<TSolveOperationInfo> out;
    // A failed build becomes a warning in the log, and the caller gets an empty list instead of an
    // exception.
    try {
      Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfo(layerId);
      TLayerSolveOperations& ops = info->Operations();
      for (int i = 0; i < ops.VisibleCount(); ++i) {
        TSolveOperationInfo op;
        op.Type = IntV(ops.Value(i, "OperationType"));
        op.Insert = IntV(ops.Value(i, "InsertFlag")) != 0;
        op.SourceLayerName = ops.Value(i, "SourceLayerName").AsString();
        out.push_back(std::move(op));
      }
    } catch (const std::exception& e) {
      LogEvent("TLayerSolver: операции слоя " + std::to_string(layerId) + " не построены: " + e.what(), llWarning);
    }
    return out;
  };
  // Compiles a single formula into a temporary operation list, with no solver object and no stored
  // info. Only the operations are handed back, not the remaining expression, and a compile error
  // goes on to the caller.
  SetFormulaCompiler([](ILayer& layer, const std::string& fieldName, const std::string& formula) {
    Ptr<TLayerSolveOperations> ops = Make<TLayerSolveOperations>();
    std::string result;
    TLayerSolver::CompileExpression(result, &layer, *ops, formula, fieldName);
    std::vector<TFormulaOperation> out;
    for (int i = 0; i < ops->VisibleCount(); ++i) {
      TFormulaOperation op;
      op.Type = IntV(ops->Value(i, "OperationType"));
      op.Insert = IntV(ops->Value(i, "InsertFlag")) != 0;
      op.SourceLayerName = ops->Value(i, "SourceLayerName").AsString();
      op.Operand1 = ops->Value(i, "Operand1");
      op.Operand2 = ops->Value(i, "Operand2").AsString();
      op.SourceFieldName = ops->Value(i, "SourceFieldName").AsString();
      op.FieldName = ops->Value(i, "FieldName").AsString();
      out.push_back(std::move(op));
    }
    return out;
  });
  return true;
}();

}  // namespace
}  // namespace vt
