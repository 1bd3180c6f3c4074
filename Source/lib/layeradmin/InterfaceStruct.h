#pragma once
// The level table of an interface of the hierarchical form: one row per
// level (the caption level has Id 0, the details name the level above in
// CaptionId), each naming the registry entry of its XML description.
//
//   Ptr<TStaticSet> levels = NewLevelTable();
//   LoadLevelTable(*levels, registry->GetEntry(path, "СтруктураИнтерфейса")->Data());
//   TInterfaceStruct structure(project, levels.get());
//   for (int id : structure.GetDetailList(structure.GetRoot())) ... structure.GetInterfaceName(id) ...
//
// The table travels in the registry as a stream entry in the data-set
// stream format ("VTDATASET 1", platform/servers/DataSetStream.h) with the
// columns ID, GUID, Name, DetailCount, Interface, DetailPosition,
// CaptionID, MasterField, DetailField, State_DetNumber. Field names are
// matched ignoring case.

#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/HandBookCollection.h"

namespace vt::la {

// The ten fields of a level table, open and empty.
Ptr<TStaticSet> NewLevelTable();
// Appends the rows of a stream text to a level table (its columns matched
// by name; columns the table lacks are left out). Raises for a text that
// is not of the format, reading nothing then.
void LoadLevelTable(TStaticSet& levels, const std::string& streamText);

class TInterfaceStruct {
 public:
  // Binds the fields (a missing one raises), asks the project for its
  // handbook collection (none raises) and indexes the table by
  // "CaptionId;DetailPosition". The table is the caller's.
  TInterfaceStruct(Ptr<IInterface> project, TStaticSet* levels);
  virtual ~TInterfaceStruct();

  virtual std::string GetGUID(int id);
  virtual std::string GetName(int id);
  virtual int GetDetailCount(int id);
  virtual std::string GetInterfaceName(int id);
  virtual int GetCaptionId(int id);
  virtual std::string GetMasterField(int id);
  virtual std::string GetDetailField(int id);
  virtual int GetStateDetNumber(int id);
  // The Ids of the detail levels of level id in DetailPosition order: as
  // many as rows name it as their caption, at most DetailCount.
  virtual std::vector<int> GetDetailList(int id);
  virtual int GetRoot();
  virtual bool GetDetailVisible(int id);
  // The number of rows whose CaptionId is id.
  virtual int GetVisibleDetailCount(int id);

  // Moves to the row of level id; raises "Не удалось найти детализацию с
  // Id = N" when the table has none.
  void GotoId(int id);
  TStaticSet* DataSet() const { return levels_; }
  const Ptr<IHandBookCollection>& HandBookCollection() const { return handBooks_; }

 private:
  TStaticSet* levels_;
  Ptr<IInterface> project_;
  Ptr<IHandBookCollection> handBooks_;
  TField* id_;
  TField* guid_;
  TField* name_;
  TField* detailCount_;
  TField* interface_;
  TField* detailPosition_;
  TField* captionId_;
  TField* masterField_;
  TField* detailField_;
  TField* stateDetNumber_;
};

// The handbook collection the project offers; nil when none.
Ptr<IHandBookCollection> ProjectHandBookCollection(const Ptr<IInterface>& project);

}  // namespace vt::la
