/*
 * Answers questions about a level by its Id, using field pointers bound once to the caller's
 * table. The getters of row values share the table's cursor: they go through GotoId, which moves
 * the current row and leaves it there. The list of details relies on the index that the
 * constructor sets. The free functions build an empty table, fill it from a stream text and find
 * the handbook collection without which the class cannot be constructed.
 */
#include "lib/layeradmin/InterfaceStruct.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Project.h"
#include "platform/servers/DataSetStream.h"

namespace vt::la {

namespace {
constexpr const char* kStructClass = "TInterfaceStruct";
}  // namespace

Ptr<TStaticSet> NewLevelTable() {
  Ptr<TStaticSet> t = Make<TStaticSet>();
  t->AddFieldDef("ID", TFieldType::ftInteger);
  t->AddFieldDef("GUID", TFieldType::ftString, 50);
  t->AddFieldDef("Name", TFieldType::ftString, 255);
  t->AddFieldDef("DetailCount", TFieldType::ftInteger);
  t->AddFieldDef("Interface", TFieldType::ftString, 255);
  t->AddFieldDef("DetailPosition", TFieldType::ftInteger);
  t->AddFieldDef("CaptionID", TFieldType::ftInteger);
  t->AddFieldDef("MasterField", TFieldType::ftString, 255);
  t->AddFieldDef("DetailField", TFieldType::ftString, 255);
  t->AddFieldDef("State_DetNumber", TFieldType::ftInteger);
  t->Open();
  return t;
}

void LoadLevelTable(TStaticSet& levels, const std::string& streamText) {
  TDataSetLoader loader(levels);
  ReadDataSetStream(streamText, loader);
  loader.Finish();
  levels.First();
}

Ptr<IHandBookCollection> ProjectHandBookCollection(const Ptr<IInterface>& project) {
  Ptr<IProject> p = Query<IProject>(project);
  return p ? p->GetServiceAs<IHandBookCollection>(kHandBookCollectionService) : nullptr;
}

TInterfaceStruct::TInterfaceStruct(Ptr<IInterface> project, TStaticSet* levels)
    : levels_(levels), project_(std::move(project)) {
  if (!levels_) throw EBaseException(kStructClass, "Create", "нет таблицы уровней интерфейса");
  id_ = levels_->FieldByName("ID");
  guid_ = levels_->FieldByName("GUID");
  name_ = levels_->FieldByName("Name");
  detailCount_ = levels_->FieldByName("DetailCount");
  interface_ = levels_->FieldByName("Interface");
  detailPosition_ = levels_->FieldByName("DetailPosition");
  captionId_ = levels_->FieldByName("CaptionId");
  masterField_ = levels_->FieldByName("MasterField");
  detailField_ = levels_->FieldByName("DetailField");
  stateDetNumber_ = levels_->FieldByName("State_DetNumber");
  handBooks_ = ProjectHandBookCollection(project_);
  if (!handBooks_) throw EBaseException(kStructClass, "Create", "Объект не поддерживает интерфейс IHandbookCollection");
  // GetDetailList depends on this order: its one-value scope matches CaptionId, the first index
  // field, and the rows inside then come by DetailPosition.
  levels_->SetIndexFieldNames("CaptionId;DetailPosition");
}

TInterfaceStruct::~TInterfaceStruct() = default;

// Stays put when the row is already current, so several getters called for one id cost a single
// search.
void TInterfaceStruct::GotoId(int id) {
  // An empty table has no current Id (its null reads as 0).
  if (!levels_->IsEmpty() && !id_->IsNull() && id_->AsInteger() == id) return;
  if (!levels_->LocateInt("Id", id))
    throw EBaseException(kStructClass, "GotoId", "Не удалось найти детализацию с Id = " + std::to_string(id));
}

std::string TInterfaceStruct::GetGUID(int id) {
  GotoId(id);
  return guid_->AsString();
}
std::string TInterfaceStruct::GetName(int id) {
  GotoId(id);
  return name_->AsString();
}
int TInterfaceStruct::GetDetailCount(int id) {
  GotoId(id);
  return detailCount_->AsInteger();
}
std::string TInterfaceStruct::GetInterfaceName(int id) {
  GotoId(id);
  return interface_->AsString();
}
int TInterfaceStruct::GetCaptionId(int id) {
  GotoId(id);
  return captionId_->AsInteger();
}
std::string TInterfaceStruct::GetMasterField(int id) {
  GotoId(id);
  return masterField_->AsString();
}
std::string TInterfaceStruct::GetDetailField(int id) {
  GotoId(id);
  return detailField_->AsString();
}
int TInterfaceStruct::GetStateDetNumber(int id) {
  GotoId(id);
  return stateDetNumber_->AsInteger();
}

// The count is read first because it comes from the level's own row, and an unknown id raises
// there before a scope is set. A negative count gives an empty list. With DetailCount 3 and two
// rows under id the result has two Ids; with DetailCount 1 it has only the first.
std::vector<int> TInterfaceStruct::GetDetailList(int id) {
  const int count = std::max(0, GetDetailCount(id));
  std::vector<int> list;
  levels_->SetScope({Variant(static_cast<long long>(id))});
  try {
    // Only the rows found: a DetailCount above them repeats no Id.
    for (levels_->First(); !levels_->Eof() && static_cast<int>(list.size()) < count; levels_->Next())
      list.push_back(id_->AsInteger());
  } catch (...) {
    // The scope is lifted on failure too, or the table would stay limited to this level's details
    // for later callers.
    levels_->CancelRange();
    throw;
  }
  levels_->CancelRange();
  return list;
}

int TInterfaceStruct::GetRoot() { return 0; }

bool TInterfaceStruct::GetDetailVisible(int) { return true; }

// Ignores DetailCount, so the result can exceed the size of GetDetailList. The null test matters
// for id 0: a row without a caption reads as 0 and would count as a detail of the root. The
// bookmark puts the cursor back where the caller had it.
int TInterfaceStruct::GetVisibleDetailCount(int id) {
  int n = 0;
  const TBookmark at = levels_->GetBookmark();
  for (levels_->First(); !levels_->Eof(); levels_->Next())
    if (!captionId_->IsNull() && captionId_->AsInteger() == id) ++n;
  levels_->GotoBookmark(at);
  return n;
}

}  // namespace vt::la
