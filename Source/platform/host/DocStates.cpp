/*
 * Reads the states of one document class and their modifiable names into memory when constructed,
 * then answers every question from those two lists without further queries. Later changes in the
 * database therefore show only in a newly built object. The kind and permission checks both find
 * their state through the same linear search by ID.
 */
#include "platform/host/DocStates.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

TDocStateControl::TDocStateControl(IProject& project, int docClass) : docClass_(docClass) {
  Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(project.QueryManager());
  if (!qm) throw Exception("Не доступен QueryManager");
  // One parameter set serves both queries, each of which refers to it as ~DocType.
  Ptr<IParamValues> params = NewParams({{"DocType", Variant(docClass)}});
  auto states = Make<TStaticSet>();
  states->Open();
  qm->LoadInto(*states,
               "select ID, Name, StateKind, IsBegin from State_DocStates where DocTypeRef = ~DocType order by ID",
               params.get());
  for (int i = 0; i < states->VisibleCount(); ++i) {
    TDocStateInfo s;
    s.ID = states->Value(i, "ID").AsInt64();
    s.Name = states->Value(i, "NAME").AsString();
    const Variant kind = states->Value(i, "STATEKIND");
    // A missing kind becomes 0, the same value as kStateKindInWork, so such a state is open to
    // changes wherever it lists no names.
    s.Kind = kind.IsNull() || kind.IsEmpty() ? 0 : static_cast<int>(kind.AsInt64());
    const Variant begin = states->Value(i, "ISBEGIN");
    s.Begin = !begin.IsNull() && !begin.IsEmpty() && begin.AsInt64() == 1;
    states_.push_back(std::move(s));
  }
  states->Finalize();
  auto names = Make<TStaticSet>();
  names->Open();
  qm->LoadInto(*names,
               "select n.StateRef, n.DetNumber, n.Name from State_ModifiableNames n "
               "inner join State_DocStates s on (s.ID = n.StateRef) where s.DocTypeRef = ~DocType",
               params.get());
  for (int i = 0; i < names->VisibleCount(); ++i) {
    const Variant det = names->Value(i, "DETNUMBER");
    // A missing detail number is stored as 0, so the name applies to questions asked with
    // detNumber 0.
    names_.push_back({names->Value(i, "STATEREF").AsInt64(),
                      det.IsNull() || det.IsEmpty() ? 0 : static_cast<int>(det.AsInt64()),
                      Trim(names->Value(i, "NAME").AsString())});
  }
  names->Finalize();
}

// States are loaded in ID order, so if several are marked as start, the lowest ID wins.
std::int64_t TDocStateControl::BeginState() const {
  for (const TDocStateInfo& s : states_)
    if (s.Begin) return s.ID;
  return -1;
}

// The pointer leads into states_, which is filled only by the constructor, so it holds as long as
// this object lives.
const TDocStateInfo* TDocStateControl::State(std::int64_t id) const {
  for (const TDocStateInfo& s : states_)
    if (s.ID == id) return &s;
  return nullptr;
}

int TDocStateControl::StateKind(std::int64_t id) const {
  const TDocStateInfo* s = State(id);
  return s ? s->Kind : -1;
}

bool TDocStateControl::CanModify(std::int64_t state, int detNumber, const std::string& name) const {
  const TDocStateInfo* s = State(state);
  if (!s) return false;
  bool listsAny = false;
  for (const TName& n : names_) {
    if (n.State != state || n.DetNumber != detNumber) continue;
    if (SameText(n.Name, name)) return true;
    // Reached only when a name is listed for this state and detail number but differs. If an
    // in-work state lists only "A" at detail 0, "B" is refused at 0 but allowed at 1, where
    // nothing is listed.
    listsAny = true;
  }
  return !listsAny && (s->Kind == kStateKindInWork || s->Kind == kStateKindReturned);
}

}  // namespace vt
