#pragma once
// Workflow metadata: the eight layers of "Платформа.Состояния" read as
// entity lists (schemes, states, jumps, the layers that follow a scheme,
// actions, which action performs which jump, a jump's own handlers for one
// layer, the locks on jumps), one record class per list. Every getter that
// follows a reference selects from the referenced layer's list by a field
// value; a required reference that finds nothing raises EBaseException
// with the record as sender, several found give the first.

#include <string>

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/StateItf.h"

namespace vt {

inline constexpr const char* kWorkflowDefsAlias = "Платформа.Состояния.СхемыДокументооборота";
inline constexpr const char* kStateDefsAlias = "Платформа.Состояния.СостоянияДокументов";
inline constexpr const char* kJumpDefsAlias = "Платформа.Состояния.Переходы";
inline constexpr const char* kWorkflowInDocClassDefsAlias = "Платформа.Состояния.СхемыДокументооборотаВСлоях";
inline constexpr const char* kActionDefsAlias = "Платформа.Состояния.Действия";
inline constexpr const char* kActionOfJumpDefsAlias = "Платформа.Состояния.ДействияПереходов";
inline constexpr const char* kJumpInDocClassDefsAlias = "Платформа.Состояния.ПереходыДляСлоя";
inline constexpr const char* kLocksForJumpDefsAlias = "Платформа.Состояния.БлокировкиДляПереходов";
// The column of a scheme's name.
inline constexpr const char* kWorkflowNameColumn = "Название";

// ---------------------------------------------------------------------------
// Records.

class TWorkflowDef : public TRecordAdapter, public virtual IWorkflowDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() override;
  Ptr<IList> GetStates() override;
  Ptr<IList> GetActions() override;
  Ptr<IList> GetJumps() override;
  Ptr<IList> GetDocClasses() override;
};

class TStateDef : public TRecordAdapter, public virtual IStateDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetId() override;
  std::string GetName() override;
  std::string GetPictureName() override;
};

class TJumpDef : public TRecordAdapter, public virtual IJumpLocksDef, public virtual IJumpDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IList> GetLocks(bool records) override;
  int GetId() override;
  std::string GetName() override;
  Ptr<IStateDef> GetFirstState() override;
  Ptr<IStateDef> GetSecondState() override;
  Ptr<IList> GetActions() override;
  Ptr<IList> GetConnections() override;
  Ptr<IList> GetDocClasses() override;
};

class TWorkflowInDocClassDef : public TRecordAdapter, public virtual IWorkflowInDocClassDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IWorkflowDef> GetWorkflow() override;
  std::string GetDocClassName() override;
  std::string GetStateIdFieldName() override;
  Ptr<IList> GetJumps() override;
};

class TActionDef : public TRecordAdapter, public virtual IActionDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() override;
  std::string GetDescription() override;
  std::string GetIconName() override;
  Ptr<IList> GetJumps() override;
  Ptr<IList> GetConnections() override;
};

class TActionOfJumpDef : public TRecordAdapter, public virtual IActionOfJumpDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IActionDef> GetAction() override;
  Ptr<IJumpDef> GetJump() override;
};

class TJumpInDocClassDef : public TRecordAdapter, public virtual IJumpLocksDef, public virtual IJumpInDocClassDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IList> GetLocks(bool records) override;
  Ptr<IWorkflowInDocClassDef> GetDocClassDef() override;
  Ptr<IJumpDef> GetJumpDef() override;
  Ptr<IList> GetConnections() override;
};

class TLocksForJumpDef : public TRecordAdapter, public virtual ILocksForJumpDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<ILockMetaRec> GetLock() override;
  int GetOrder() override;
};

// ---------------------------------------------------------------------------
// Lists: the columns named required are looked up when the list binds its
// columns (a missing one fails there); "Порядок" of the locks on jumps and
// "ИДСхемы" of the jumps are optional.

class TWorkflowDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TStateDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TJumpDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// Indexed by the layer's key fields.
class TWorkflowInDocClassDefList : public TIndexedLayerEntityList {
 public:
  using TIndexedLayerEntityList::TIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// In button order ("ПозицияКнопки").
class TActionDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// Indexed by the layer's key fields.
class TActionOfJumpDefList : public TIndexedLayerEntityList {
 public:
  using TIndexedLayerEntityList::TIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TJumpInDocClassDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TLocksForJumpDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// The scheme record of a name (first match, letter case ignored); nil when
// the list lacks it or the store has no such layer.
Ptr<IWorkflowDef> FindWorkflowDef(const std::string& name);

// The workflow metadata unit's registration: the eight lists in order.
void InitModule_uStateDef();

}  // namespace vt
