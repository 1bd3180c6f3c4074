#pragma once
// STAND-IN SAVE BUILDERS. The least query builders a layer needs to save its
// records until the save builders of the data access (SaveBuilders.h,
// ConnectBuildQueryControllersToLayer) are wired to every layer; those
// replace these: InstallMinimalSaveBuilders fills the standard handlers'
// entry "ConnectBuildQueryControllersToLayer" only while it is empty, and
// the real builders' registration (InstallSaveBuilders) takes it over.
//
// Each builder answers one query-forming event of a layer with its main
// query under "Основной" in "Запросы":
//   insert  insert into the layer's table, one column per written field
//   modify  update of the written fields where the ID column = the record's ID
//   delete  delete where the ID column = the record's ID
// Every value is a bound parameter read from the record's buffers. The
// written fields are those of FieldGoesIntoSaveQuery's rule (role below 3,
// saved into the database, no long or blob field, field flag 2 clear). For
// a layer with record versions the modify and the delete are conditional
// on the version the layer read (MakeWriteConditionalOnVersion), and the
// columns the database fills are read back after the write
// (TCreateUpdateAfterModifyQuery). No natural-key or referential checks.

#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

class TMinimalInsertQueryBuilder : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TMinimalModifyQueryBuilder : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TMinimalDeleteQueryBuilder : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Connects new stand-in builders to the layer's three query-forming events
// (nothing for a read-only description), and for a layer kept in a
// layer-data table the re-read of the columns the database fills.
void ConnectMinimalSaveBuilders(ILayer& layer);

// Puts ConnectMinimalSaveBuilders into the empty entry
// "ConnectBuildQueryControllersToLayer" of the standard handlers; an entry
// already filled is left alone (the save builders fill it when the library
// is loaded). Called by the host's edit job before the manager starts.
void InstallMinimalSaveBuilders();

}  // namespace vt
