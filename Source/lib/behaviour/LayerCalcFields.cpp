/*
 * Builds the ordered list of a layer's calculated fields and passes each field change on to them.
 * The list comes from quoted formulas in the field description on the server, and elsewhere from
 * the operations of the layer's solve info. It is then sorted so that an expression stands after
 * the calculated fields it reads. A change builds the list on first use and walks a copy of it.
 * Infos for group operations hand the work to the layer solver, which needs the layer pointer, so
 * they are detached before the list is dropped.
 */
#include "lib/behaviour/LayerCalcFields.h"

#include <algorithm>
#include <exception>

#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kExpressionKind = "Expression";
constexpr const char* kUnfinished = "TLayerCustomizer.CreateCalcFields: Незаконченная строка в выражении: ";
constexpr const char* kCycle = "Обнаружена циклическая зависимость между вычислимыми полями в слое ";

// Built on first use and shared by every call that comes without a factory of its own.
const TLinkedFieldInfoFactory& DefaultFactory() {
  static const TLinkedFieldInfoFactory factory;
  return factory;
}

Ptr<TLinkedFieldInfo> NewExpression(const TLinkedFieldInfoFactory* factory, const std::string& name,
                                    const std::string& formula) {
  // The given factory may not know this kind and return nothing; that is raised here, before the
  // info is used.
  Ptr<TLinkedFieldInfo> info = (factory ? *factory : DefaultFactory()).CreateLinkedFieldInfo(kExpressionKind);
  if (!info) throw Exception("TLayerCustomizer.CreateCalcFields: нет обработчика вычислимых полей \"Expression\"");
  info->SetParentField(name);
  info->SetCustomAttribute("Formula", formula);
  return info;
}

bool IsQuotedFormula(const std::string& f) {
  // Two quotes with nothing between them hold no formula. For "A+B" in quotes the caller cuts off
  // the first and last character and keeps A+B.
  if (f.size() <= 2) return false;
  const char q = f.front();
  return (q == '"' || q == '\'') && f.back() == q;
}

// Puts the operations' current row back on every path.
class TKeepOperation {
 public:
  // A bookmark is taken only from an active set with rows; otherwise the mark stays at NoBuffer
  // and the destructor does nothing.
  explicit TKeepOperation(TLayerSolveOperations& ops)
      : ops_(ops), mark_(ops.Active() && ops.RecordCount() > 0 ? ops.GetBookmark() : NoBuffer) {}
  ~TKeepOperation() {
    try {
      // The row may have gone since, so the bookmark is checked first. Errors are swallowed
      // because this also runs while an exception unwinds.
      if (mark_ != NoBuffer && ops_.BookmarkValid(mark_)) ops_.GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepOperation(const TKeepOperation&) = delete;
  TKeepOperation& operator=(const TKeepOperation&) = delete;

 private:
  TLayerSolveOperations& ops_;
  TBookmark mark_;
};

}  // namespace

void CommaTextEx(const std::string& text, std::vector<std::string>& list) {
  bool inDouble = false, inSingle = false;
  std::string cur;
  for (char c : text) {
    // A quote of the other kind inside an open string is plain text. The quotes themselves stay in
    // the item, since the formula needs them.
    if (c == '"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == '\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (c == ';' && !inDouble && !inSingle) {
      list.push_back(Trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (inDouble || inSingle) throw Exception(kUnfinished + cur);
  // Nothing is added after a closing ";": "a;;b;" gives a, an empty item and b.
  if (!cur.empty()) list.push_back(Trim(cur));
}

std::string PrepareFormula(const std::string& value) {
  std::string head = value.substr(0, 4);
  for (char& c : head)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // "Sum(A*B)" has 8 characters, so 3 are taken from position 4, which gives A*B. The length test
  // keeps the subtraction from wrapping below zero for a bare "sum(".
  if ((head == "sum(" || head == "min(" || head == "max(" || head == "avg(") && value.size() >= 5)
    return value.substr(4, value.size() - 5);
  return value;
}

// ---------------------------------------------------------------------------

void TLinkedCalcFieldInfo::AddFieldsFromFormula(TLayerSolveInfo& info) {
  // Reads whichever operation is current, so the caller must have moved to the right row first.
  // Keys "A=X,B" give links to A and B.
  TLayerSolveOperations& ops = info.Operations();
  operationId_ = ops.GetOperationID();
  sourceName_ = Trim(ops.GetSourceLayerName());
  for (const std::string& item : Split(ops.GetKeys(), ',', true, true)) {
    const std::size_t eq = item.find('=');
    const std::string key = Trim(eq == std::string::npos ? item : item.substr(0, eq));
    if (!key.empty()) AddLinkedField(kLayerCalcLinkName, key, lfActive);
  }
}

void TLinkedCalcFieldInfo::LookupByActiveField(TStaticSet& data, const std::string&) {
  // The flag stops recursion: the operation writes fields of the record, and such a change can
  // lead back to this info.
  if (running_ || !layer_ || !FindLayersManager()) return;
  // An operation over a source follows an edit only once a calculation has
  // put that source into the layer's solve context: before it there is
  // nothing to take from, and the record keeps what was typed.
  if (!sourceName_.empty()) {
    Ptr<ILayerSolveContext> context = layer_->GetSolveContext();
    if (!context || !context->GetSourceLayer(UpperCase(sourceName_))) return;
  }
  running_ = true;
  struct TDone {
    bool& flag;
    // Clears the flag also when the operation throws; otherwise the info would ignore all later
    // changes.
    ~TDone() { flag = false; }
  } done{running_};
  GetLayerSolver().ExecOperationInline(*layer_, data, true, operationId_, nullptr);
}

// ---------------------------------------------------------------------------

TLayerCalcFields::~TLayerCalcFields() { ClearCalcFieldsList(); }

// After this the object holds no layer: a rebuild gives an empty list and FieldChanged returns at
// once.
void TLayerCalcFields::Detach() {
  ClearCalcFieldsList();
  layer_ = nullptr;
}

void TLayerCalcFields::ClearCalcFieldsList() {
  for (auto& [name, info] : list_) {
    // The infos are counted and may outlive the list in someone else's hands, so the uncounted
    // layer pointer is taken from them first.
    if (auto* calc = dynamic_cast<TLinkedCalcFieldInfo*>(info.get())) calc->Detach();
    if (info) info->Finalize();
  }
  list_.clear();
  built_ = false;
}

void TLayerCalcFields::add(const std::string& name, const Ptr<TLinkedFieldInfo>& info) {
  list_.emplace_back(name, info);
}

void TLayerCalcFields::CreateCalcFields(const TLinkedFieldInfoFactory* factory) {
  if (!factory) factory = factory_;
  ClearCalcFieldsList();
  // Set before the early returns, so that a layer without formulas or solve info keeps its empty
  // list and is not searched again at every change.
  built_ = true;
  if (!layer_) return;
  if (IsServerKelv()) {
    Ptr<ILayerDescription> d = layer_->GetDescription();
    Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
    // The walk moves the current row of the description, so it runs on a copy and leaves the
    // shared one where it was.
    if (fields) fields = fields->CloneDescription();
    for (fields ? fields->First() : void(); fields && !fields->GetEOF(); fields->Next()) {
      const std::string formula = fields->GetFormula();
      if (!IsQuotedFormula(formula)) continue;
      const std::string name = fields->GetFieldName();
      add(name, NewExpression(factory, name, formula.substr(1, formula.size() - 2)));
    }
    if (!list_.empty()) sortCalcFields();
    return;
  }
  if (!FindLayersManager()) return;
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*layer_, false);
  if (info) CreateCalcFieldsFromInfo(*info, factory);
}

void TLayerCalcFields::CreateCalcFieldsFromInfo(TLayerSolveInfo& info, const TLinkedFieldInfoFactory* factory) {
  if (!factory) factory = factory_;
  ClearCalcFieldsList();
  built_ = true;
  TLayerSolveOperations& ops = info.Operations();
  if (!ops.Active()) return;
  {
    // The guard has a block of its own, so the current operation is back in place before the
    // sorting, which may throw.
    TKeepOperation keep(ops);
    for (ops.First(); !ops.Eof(); ops.Next()) {
      const int type = ops.GetOperationType();
      const std::string source = ops.GetSourceLayerName();
      // A group operation without a source computes from the record itself, so each item of its
      // mapping becomes an expression. For "Сумма=sum(Кол*Цена)" the name is Сумма and the formula
      // Кол*Цена.
      if (type == sotGroup && Trim(source).empty()) {
        std::vector<std::string> items;
        CommaTextEx(ops.GetFieldsMapping(), items);
        for (const std::string& item : items) {
          const std::size_t eq = item.find('=');
          // An item without "=" names no field to compute and is skipped, as is one with an empty
          // name or formula.
          if (eq == std::string::npos) continue;
          const std::string name = Trim(item.substr(0, eq));
          const std::string formula = Trim(PrepareFormula(Trim(item.substr(eq + 1))));
          if (name.empty() || formula.empty()) continue;
          add(name, NewExpression(factory, name, formula));
        }
        continue;
      }
      // Operations that insert rows compute no field of an existing record, so they get no info.
      if ((type == sotGroup || type == sotGroupLevel) && !ops.GetInsertFlag()) {
        Ptr<TLinkedCalcFieldInfo> calc = TLinkedCalcFieldInfo::CreateCalc(layer_);
        calc->SetParentField(ops.GetFieldName());
        calc->AddFieldsFromFormula(info);
        add(ops.GetFieldName(), calc);
      }
    }
  }
  if (!list_.empty()) sortCalcFields();
}

void TLayerCalcFields::sortCalcFields() {
  // The sort reads from a copy and refills the list, which meanwhile also serves as the record of
  // what is already placed.
  const TCalcFieldList work = list_;
  list_.clear();
  std::vector<std::string> path;
  for (const auto& entry : work) addCalcFieldRecursive(entry, work, path);
}

void TLayerCalcFields::addCalcFieldRecursive(const std::pair<std::string, Ptr<TLinkedFieldInfo>>& entry,
                                             const TCalcFieldList& work, std::vector<std::string>& path) {
  // Names are compared without regard to case; if two entries share a name, only the first one
  // placed stays.
  auto listed = [&](const std::string& name) {
    return std::any_of(list_.begin(), list_.end(), [&](const auto& e) { return SameText(e.first, name); });
  };
  // Infos bound to an operation are placed without following their links, so a cycle can be
  // reported only among expressions.
  if (!dynamic_cast<TLinkedCalcFieldInfo*>(entry.second.get())) {
    for (const auto& link : entry.second->Links()) {
      const std::string d = link->FieldName;
      // The path holds the dependencies being followed now, so meeting one again is a cycle. For
      // A=B+1 and B=A+1 it grows to B, A, and then B comes up again. This test must precede the
      // listed check and the recursion, which would otherwise not end.
      if (std::any_of(path.begin(), path.end(), [&](const std::string& p) { return SameText(p, d); }))
        throw Exception(kCycle + (layer_ ? layer_->GetAlias() : std::string()));
      if (d.empty() || listed(d)) continue;
      auto dep = std::find_if(work.begin(), work.end(), [&](const auto& e) { return SameText(e.first, d); });
      if (dep == work.end()) continue;
      path.push_back(d);
      // The dependency is placed before its reader: with Итог=Сумма+1 listed first, Сумма still
      // goes into the list ahead of Итог.
      addCalcFieldRecursive(*dep, work, path);
      path.pop_back();
    }
  }
  if (!listed(entry.first)) list_.push_back(entry);
}

void TLayerCalcFields::FieldChanged(TStaticSet& data, TField& field) {
  if (!layer_) return;
  if (!built_) CreateCalcFields();
  const std::string name = field.FieldName();
  // A copy: a recalculation may change fields whose handling walks the
  // list again.
  const TCalcFieldList infos = list_;
  // A field that cannot be computed (a division by an empty quantity) does
  // not keep the others from following the change; its failure is
  // reported once they have.
  std::exception_ptr failure;
  for (const auto& [key, info] : infos) {
    // Only infos with an active link to the changed field run, in dependency order.
    if (!info || !info->IsActiveLink(name)) continue;
    try {
      info->LookupByActiveField(data, name);
    } catch (...) {
      // Keeps the first failure only; later ones are dropped, and the loop goes on.
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vt
