#pragma once
// Controller descriptions: the records of the system layers that describe
// controllers built from data (pipelines and script controllers), the
// descriptions of their parameters and the steps of pipelines, read as
// entities (a list class and a record class per system layer, registered
// under the layer's alias in "Vozadi.EntityListFactory").
//
// The lists are read through the entity manager of system layers. Lists
// made by the manager reach it through their layer; lists made over a bare
// dataset (and whatever has no layer at hand) use the source set by
// SetSystemEntitiesSource.

#include <functional>
#include <string>

#include "lib/foundation/EntityLists.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {

// Aliases of the system layers read here.
inline constexpr const char* kControllerDefsAlias = "Платформа.Контроллеры.ОписаниеКонтроллеров";
inline constexpr const char* kControllerParamDefsAlias = "Платформа.Контроллеры.ОписаниеПараметров";
inline constexpr const char* kPipelineStepDefsAlias = "Платформа.Контроллеры.Конвейеры.ОписаниеСтруктурыКонвейера";
inline constexpr const char* kPipelineParamsPassDefsAlias =
    "Платформа.Контроллеры.Конвейеры.ОписаниеПередачиПараметров";
// The identifying column of controller descriptions (the dotted name).
inline constexpr const char* kControllerDefNameField = "Наименование";

// Kinds of controller descriptions (column "Вид"); other values describe a
// controller that is not built from data.
enum TControllerDefKind : int {
  cdkPipeline = 1,
  cdkScript = 2,
};

// ---------------------------------------------------------------------------
// Interfaces of the descriptions.

// One parameter of a described controller.
struct IControllerParamDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_ParamType() = 0;
  virtual void Set_ParamType(const std::string& v) = 0;
  // 0 in, 1 out, 2 in/out (every stored value other than 0 and 1 reads 2).
  virtual int Get_Direction() = 0;
  // Stores the value unchanged.
  virtual void Set_Direction(int v) = 0;
  virtual std::string Get_DefaultValue() = 0;
  virtual void Set_DefaultValue(const std::string& v) = 0;
  virtual bool Get_Required() = 0;
  // Stores 1 or 0.
  virtual void Set_Required(bool v) = 0;
};

// A described controller.
struct IControllerDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // Its parameter descriptions (IControllerParamDef), kept and built again
  // when the parameter layer changed.
  virtual Ptr<IList> Get_Params() = 0;
  // "Отладка": non-zero runs the script with tracing.
  virtual int Get_Trace() = 0;
};

// A described pipeline.
struct IPipelineDef : virtual IControllerDef {
  // Its step descriptions (IPipelineControllerDef), kept like Get_Params.
  virtual Ptr<IList> Get_Controllers() = 0;
};

// A described script controller.
struct IDravoControllerDef : virtual IControllerDef {};

// One step of a described pipeline.
struct IPipelineControllerDef : virtual IInterface {
  // The name of the step's controller ("Наименование" of the description
  // the step refers to).
  virtual std::string Get_ControllerName() = 0;
  // Raises ENotImplemented: the reference is not renamed through the step.
  virtual void Set_ControllerName(const std::string& v) = 0;
  // The step's name within the pipeline (may be empty).
  virtual std::string Get_Identifier() = 0;
  virtual void Set_Identifier(const std::string& v) = 0;
  // Higher runs earlier.
  virtual int Get_Priority() = 0;
  virtual void Set_Priority(int v) = 0;
  // Parameter passing of the step (ICallerParamMappingDef), built on the
  // first call and kept.
  virtual Ptr<IList> Get_ParamsMapping() = 0;
  virtual void Set_Condition(const std::string& v) = 0;
  virtual std::string Get_Condition() = 0;
};

// ---------------------------------------------------------------------------
// The entity manager of system layers.

using TSystemEntitiesSource = std::function<Ptr<ILayersEntityManager>()>;
// The manager the descriptions are read through when a list has no layer
// (and the controller factory's way to the descriptions). Set by the
// layers manager; nil source: none. Cleared by FreeGlobalVars.
void SetSystemEntitiesSource(TSystemEntitiesSource source);
// The manager of the source (nil when none is set or it answers none).
Ptr<ILayersEntityManager> SystemEntities();
// Whether the store has a system layer of the alias. Set by the layers
// manager; without it every alias counts as present. Cleared by
// FreeGlobalVars.
using TSystemLayerExists = std::function<bool(const std::string& alias)>;
void SetSystemLayerExistsCheck(TSystemLayerExists check);
// The check above (true when none is set).
bool SystemLayerExists(const std::string& alias);
// The list of a system layer through SystemEntities (nil when none, or when
// the store has no such layer: a store without descriptions describes
// nothing).
Ptr<ILayerEntityListEx> SystemEntityList(const std::string& alias);

// The entity manager for a record: its list's, else SystemEntities().
Ptr<ILayersEntityManager> ManagerOfRecord(TRecordAdapter* record);

// The name a reference column of a record points at: the integer in the
// column is the "ИД" of a record of the list of alias, whose
// "Наименование" is answered. The found entity is kept in cache (with the
// key it was found by) and used while it is valid. When nothing is found:
// EUnresolvRef ("<prefix><own ИД>]", sender the record) when the column
// must be filled, else "". A null column gives "".
std::string ResolveDefReference(TRecordAdapter* record, TSector* column, const std::string& alias,
                                const std::string& messagePrefix, Ptr<IEntity>& cache, std::int64_t& cacheKey);

// A detail kept by a record: the entities of the detail alias whose link
// column holds the key, rebuilt when the detail list changed since (or the
// list is another one). Nil without a manager.
class TDetailCache {
 public:
  Ptr<IList> Get(TRecordAdapter* record, const std::string& alias, const std::string& linkField,
                 const std::string& key, bool rebuildOnChange = true);
  void Clear() { list_ = nullptr; }

 private:
  Ptr<IList> list_;
  const void* source_ = nullptr;
  int changes_ = -1;
};

// ---------------------------------------------------------------------------
// "Платформа.Контроллеры.ОписаниеКонтроллеров".

class TControllerDefList;

// A description that is neither a pipeline nor a script controller; the
// base of the other two.
class TControllerDef : public TRecordAdapter, public virtual IControllerDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> Get_Params() override;
  int Get_Trace() override;
  // "ИД" of the description.
  std::int64_t Get_ID();

 protected:
  TControllerDefList* Own();
  void DoFinalize() override;

 private:
  TDetailCache params_;
};

class TPipelineDef : public TControllerDef, public virtual IPipelineDef {
 public:
  using TControllerDef::TControllerDef;
  Ptr<IList> Get_Controllers() override;

 protected:
  void DoFinalize() override;

 private:
  TDetailCache steps_;
};

class TDravoControllerDef : public TControllerDef, public virtual IDravoControllerDef {
 public:
  using TControllerDef::TControllerDef;
};

// The record class follows "Вид" of the record: 1 TPipelineDef, 2
// TDravoControllerDef, other values TControllerDef.
class TControllerDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;
  TSector *name = nullptr, *kind = nullptr, *trace = nullptr;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// ---------------------------------------------------------------------------
// "Платформа.Контроллеры.ОписаниеПараметров" (detail of a controller
// description through "ИДКонтроллера").

class TControllerParamDefList;

class TControllerParamDef : public TRecordAdapter, public virtual IControllerParamDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  std::string Get_ParamType() override;
  void Set_ParamType(const std::string& v) override;
  int Get_Direction() override;
  void Set_Direction(int v) override;
  std::string Get_DefaultValue() override;
  void Set_DefaultValue(const std::string& v) override;
  bool Get_Required() override;
  void Set_Required(bool v) override;

 private:
  TControllerParamDefList* Own();
};

class TControllerParamDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;
  TSector *controllerID = nullptr, *name = nullptr, *type = nullptr, *direction = nullptr, *defaultValue = nullptr,
          *required = nullptr;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// ---------------------------------------------------------------------------
// A parameter-passing description kept in a system layer: the columns
// "ИД", the link column (given by the list), "ИДПараметра" (read as the
// parameter description's "Наименование"), "ИмяИсточника",
// "СтрокаИсточника", "Направление" and "ИмяКонвертера".

class TParamMappingDefList;

class TParamMappingDef : public TRecordAdapter, public virtual ICallerParamMappingDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_ParamName() override;
  // Raises ENotImplemented.
  void Set_ParamName(const std::string& v) override;
  std::string Get_SourceName() override;
  void Set_SourceName(const std::string& v) override;
  std::string Get_SourceString() override;
  void Set_SourceString(const std::string& v) override;
  // 0 and 1 as stored, every other value 2.
  int Get_Direction() override;
  void Set_Direction(int v) override;
  std::string Get_Converter() override;
  void Set_Converter(const std::string& v) override;

 protected:
  void DoFinalize() override;

 private:
  TParamMappingDefList* Own();
  Ptr<IEntity> paramRef_;
  std::int64_t paramKey_ = 0;
};

class TParamMappingDefList : public TIDIndexedLayerEntityList {
 public:
  TParamMappingDefList(ILayer* layer, std::string linkField)
      : TIDIndexedLayerEntityList(layer), linkField_(std::move(linkField)) {}
  TParamMappingDefList(TStaticSet* dataSet, std::string linkField)
      : TIDIndexedLayerEntityList(dataSet), linkField_(std::move(linkField)) {}
  const std::string& LinkField() const { return linkField_; }
  TSector *link = nullptr, *paramID = nullptr, *sourceName = nullptr, *sourceString = nullptr, *direction = nullptr,
          *converter = nullptr;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;

 private:
  std::string linkField_;
};

// Registers the controller factory as "System.Controllers" (caption
// "Контроллеры"; controllers registered before stay registered), the
// resolver of described names for the platform's CreateController, and the
// lists of controller, parameter, pipeline-step and step-parameter
// descriptions in "Vozadi.EntityListFactory".
void InitModule_uControllersDef();

}  // namespace vt
