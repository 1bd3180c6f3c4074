#pragma once
// Summary (consolidated) forms (uSummaryLayers). A summary form is a layer
// whose key and summed fields are filled from other layers, its sources.
// Three system layers describe them, read as entity lists registered in
// "Vozadi.EntityListFactory":
//   - the forms ("…ОписаниеСводныхФорм", one row per form),
//   - their sources ("…ОписаниеФормирования": key, sum, context and
//     parameter mappings, filter, the designation of the source's rows),
//   - the primary forms behind a calculated source ("…ОписаниеПервичныхФорм").
//
// TSummaryLayersHelper derives the calculation layer of a form: the alias
// of the form followed by ".$Calc", a calculated layer whose summed fields
// add up intermediate fields S0, S1 ... each of which takes one sum of one
// source with a take-from formula. Its description is built once per
// process and registered with the layers manager as a prototype; the layers
// manager builds it on the first request of the alias (any road: a screen,
// a script, `vantor calc 'Form.$Calc'`).

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "lib/layer/LayerItf.h"
#include "platform/core/Collections.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {

class TLayersManager;
class TStaticSet;
struct ILayerFieldsDescription;
struct IVariables;

inline constexpr const char* kSummaryLayersUnit = "uSummaryLayers";
inline constexpr const char* kSummaryInfoAlias = "Платформа.СводныеФормы.ОписаниеСводныхФорм";
inline constexpr const char* kSummarySourceAlias = "Платформа.СводныеФормы.ОписаниеФормирования";
inline constexpr const char* kSummaryDataLayerAlias = "Платформа.СводныеФормы.ОписаниеПервичныхФорм";
inline constexpr const char* kSummaryCalcSuffix = ".$Calc";
inline constexpr const char* kSummaryControlSuffix = ".$Control";
// The controllers of filling and control.
inline constexpr const char* kSummaryUpdateName = "Платформа.СводныеФормы.ОбновитьДанныеВСводнойФорме";
inline constexpr const char* kSummaryUpdateFromLayerName = "Платформа.СводныеФормы.ОбновитьДанныеВСводнойФормеИзСлоя";
inline constexpr const char* kSummaryCalcDataName = "Платформа.СводныеФормы.ВычислитьДанныеВСводнойФорме";
inline constexpr const char* kSummaryControlName = "Платформа.СводныеФормы.КонтролироватьСводнуюФорму";
inline constexpr const char* kSummaryControlSourceName = "Платформа.СводныеФормы.КонтролироватьСлойПоСводнойФорме";
// The message of every control rule of a control layer.
inline constexpr const char* kSummaryControlMessage = "Сумма в сводном слое отличается от суммы в детальных слоях";
// Context prefix under which a calculation layer holds the form's "$Layer."
// values.
inline constexpr const char* kSummaryLayerVarPrefix = "$SummaryLayer.";

// A parsed mapping in the order of its text; a name met again takes the
// later value in its first place.
using TSummaryNameMap = std::vector<std::pair<std::string, std::string>>;

// Delimited splitting (commas; quoted and parenthesized parts kept whole).
// Items "name=value" (both trimmed); a bare item maps to itself when
// bareToItself, else to an empty name and an empty value.
TSummaryNameMap ParseSummaryDelimitedMapping(const std::string& text, bool bareToItself);
// Comma-text splitting (commas or blanks; an item in double quotes may hold
// either). Items "name=value"; a bare item gives the name and an empty value.
TSummaryNameMap ParseSummaryCommaTextMapping(const std::string& text);
// The value of a name in a map (ignoring case), "" when absent.
std::string SummaryMapValue(const TSummaryNameMap& map, const std::string& name);

// ---------------------------------------------------------------------------
// Record adapters.

class TSummaryTableInfoDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetLayerAlias();
  void SetLayerAlias(const std::string& v);
  std::string GetSourceFieldName();
  void SetSourceFieldName(const std::string& v);
  // The sources of the form, in the order of their list's index (by
  // АлиасИсточника); fetched again only when their list reports changes.
  Ptr<IList> GetSources();
  bool GetSoftControl();
  void SetSoftControl(bool v);

 private:
  Ptr<IList> sources_;
};

class TSummaryTableSourceDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetLayerAlias();
  void SetLayerAlias(const std::string& v);
  std::string GetSourceAlias();
  void SetSourceAlias(const std::string& v);
  std::string GetSourceToken();
  void SetSourceToken(const std::string& v);
  std::string GetSourceKeyMapping();
  void SetSourceKeyMapping(const std::string& v);
  std::string GetSourceSumMapping();
  void SetSourceSumMapping(const std::string& v);
  bool GetIsCalcSource();
  void SetIsCalcSource(bool v);
  std::string GetFilter();
  void SetFilter(const std::string& v);
  std::string GetContextMapping();
  void SetContextMapping(const std::string& v);
  bool GetIsForeignTable();
  void SetIsForeignTable(bool v);
  // The primary forms of a calculated source; fetched again only when
  // their list reports changes.
  Ptr<IList> GetDataLayers();
  // SourceKeyMapping parsed: summary field -> source field.
  const TSummaryNameMap& GetKeyMap();
  // SourceSumMapping parsed: summary field -> source field.
  const TSummaryNameMap& GetSumMap();
  // "МаппингПараметров" trimmed; empty when the layer has no such column.
  std::string GetParameterMapping();

  // Parses made so far (diagnostics and tests).
  int KeyMapBuilds() const { return keyBuilds_; }
  int SumMapBuilds() const { return sumBuilds_; }

 private:
  Ptr<IList> dataLayers_;
  bool keyMapValid_ = false, sumMapValid_ = false;
  std::string keyMapText_, sumMapText_;
  TSummaryNameMap keyMap_, sumMap_;
  int keyBuilds_ = 0, sumBuilds_ = 0;
};

class TSummaryTableDataLayerDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetLayerAlias();
  void SetLayerAlias(const std::string& v);
  std::string GetSourceAlias();
  void SetSourceAlias(const std::string& v);
  std::string GetDataLayerAlias();
  void SetDataLayerAlias(const std::string& v);
  std::string GetKeysMapping();
  void SetKeysMapping(const std::string& v);
  bool GetIsForeignTable();
  void SetIsForeignTable(bool v);
  // KeysMapping parsed as comma text; built on first read and kept.
  const TSummaryNameMap& GetKeyMap();

 private:
  bool keyMapValid_ = false;
  TSummaryNameMap keyMap_;
};

// ---------------------------------------------------------------------------
// Lookups (through the system-layers entity manager).

// 1. The description of a form; nil when none.
Ptr<TSummaryTableInfoDef> FindSummaryInfo(const std::string& summaryAlias);
// 2. A source of a form; nil when none.
Ptr<TSummaryTableSourceDef> FindSummarySource(const std::string& summaryAlias, const std::string& sourceAlias);
// 3. The sources of a form (empty when none).
Ptr<IList> SummarySources(const std::string& summaryAlias);
// 4. The primary forms of a source (empty when none).
Ptr<IList> SummaryDataLayers(const std::string& summaryAlias, const std::string& sourceAlias);
// 5. The form a source or primary layer feeds ("" when none): a source
// record first, then a primary form record.
std::string SummaryFormOfLayer(const std::string& layerAlias);

// ---------------------------------------------------------------------------

// Passes the form's "$SummaryLayer.A" (and "$SummaryLayer.A.Ограничение")
// to a source as "$Layer.B" (and "$Layer.B.Ограничение") by the context
// mapping of the source; connected to "ПередачаПараметров" of a
// calculation layer prototype.
class TAssignSourceParamsByMapping : public TBaseObject, public virtual IController {
 public:
  // Source alias -> (form context name A -> source context name B).
  using TContextMap = std::vector<std::pair<std::string, TSummaryNameMap>>;
  explicit TAssignSourceParamsByMapping(TContextMap map) : map_(std::move(map)) {}
  void Perform(IParamValues* params) override;
  const TContextMap& Map() const { return map_; }

 private:
  TContextMap map_;
};

// Who computes a calculation layer: the switches and events differ.
enum class TSummaryCalcCaller { FullRefill, Display, Balancing };

class TSummaryLayersHelper : public TBaseObject {
 public:
  // A new calculation layer of the form (not opened); its description is
  // built on the first call. `Не найдено описание сводной формы "X"` when
  // the form has no description.
  Ptr<ILayer> CreateSummaryCalcLayer(const std::string& summaryAlias);
  // Builds and registers the calculation layer's description unless the
  // layers manager has it. A field named by a mapping that the form lacks
  // fails the build; nothing is registered then.
  void CheckCalcLayerInLayersManager(TSummaryTableInfoDef& info);
  // The source description that links the form and a layer (the layer a
  // source, or a primary form of a calculated source). `Обновление сводной
  // формы "A" из слоя "B" невозможно: слои не связаны` when none does.
  Ptr<TSummaryTableSourceDef> GetSourceInfo(const std::string& summaryAlias, const std::string& layerAlias);

  static std::string CalcAlias(const std::string& summaryAlias) { return summaryAlias + kSummaryCalcSuffix; }
  static std::string ControlAlias(const std::string& summaryAlias) { return summaryAlias + kSummaryControlSuffix; }

  // ---- filling
  // Opens the form (only the rows of the source when one is named, else
  // only the rows that have a designation when the form marks them),
  // refills it and commits it.
  void UpdateSummaryData(const std::string& summaryAlias, IVariables* params, const std::string& sourceAlias,
                         Ptr<ILayer>& calcLayer);
  // Refills the open form: every row in view (the rows of the named source,
  // the designated rows, further narrowed by the filter) is replaced by the
  // computed rows. Saving is the caller's. A failure leaves the form's
  // rows as they were.
  void UpdateSummaryData(ILayer& summary, Ptr<ILayer>& calcLayer, const std::string& filter,
                         const Ptr<TInterfaceMap>& sources, const std::string& sourceAlias);
  void UpdateSummaryDataInternal(ILayer& summary, TSummaryTableInfoDef& info, const std::string& filter,
                                 Ptr<ILayer>& calcLayer, const Ptr<TInterfaceMap>& sources,
                                 TSummaryTableSourceDef* sourceInfo);

  // ---- control
  // A new control layer of the form (not opened); its description and
  // rules are built on the first call.
  Ptr<ILayer> CreateSummaryControlLayer(const std::string& summaryAlias);
  void CheckControlLayerInLayersManager(TSummaryTableInfoDef& info);
};

// The grouping mapping that makes calculation rows of one source's rows:
// its keys (with the designation as a constant), its sums summed.
std::string GetGroupMappingForSource(TSummaryTableInfoDef& info, TSummaryTableSourceDef& source);
// Appends one summary row per calculation row (the key and summed fields of
// the description; a null value leaves the field's default) and moves the
// record links of each calculation row onto its new summary row.
void CopyData(TStaticSet& calc, TStaticSet& summary, TStaticSet* links, ILayerFieldsDescription& calcFields);
// The calculation layer's record links, moved onto the summary layer,
// appended to the summary layer's record links.
void SetRecordLinks(ILayer& calc, ILayer& summary);

// Connected to "ПередачаПараметров" of a control layer for one control run:
// the calculation layer the control layer reads gets the controlled form's
// "$Layer." values as "$SummaryLayer." values and is computed fully, with
// default values.
class TAssignSourceParamsForControl : public TBaseObject, public virtual IController {
 public:
  explicit TAssignSourceParamsForControl(Ptr<IVariables> context) : context_(std::move(context)) {}
  void Perform(IParamValues* params) override;

 private:
  Ptr<IVariables> context_;
};

// The parameters a layer's handlers pass on (ПередачаПараметров) for a
// receiving layer, as the solver prepares them for a source.
Ptr<IVariables> CreateSummaryContextForSource(ILayer& layer, ILayer& receiver);
// Every "$Layer.X" of source set in target as "$SummaryLayer.X".
void CopyFieldContext(IVariables* target, IVariables* source);
// The shared computation: the form's context passed on, the calculation
// layer opened with it, the "$Layer." values copied, the caller's switches
// set (then the extra values), the layer computed with the given source
// layers (nil: an empty map).
void ComputeSummaryCalcLayer(ILayer& summary, ILayer& calc, TSummaryCalcCaller caller,
                             const Ptr<TInterfaceMap>& sources, IVariables* extra = nullptr);
// The source layers a controller was given ("Источники"), merged by alias
// into fresh layers; with "ИгнорироватьПрочиеИсточники" and a description,
// empty layers stand for the other sources. Nil when there is nothing.
Ptr<TInterfaceMap> GetSourcesFromParamsEx(IParamValues* params, TSummaryTableInfoDef* info,
                                          std::set<const IInterface*>& taken);
Ptr<TInterfaceMap> GetSourcesFromParams(IParamValues* params, TSummaryTableInfoDef* info);
// The first layer of "Источники" of that alias (ignoring case); nil when none.
Ptr<ILayer> GetSingleSource(IParamValues* params, const std::string& alias);

// The computed calculation layer of an alias "Form.$Calc" for display: the
// form opened on the rows whose fields equal the texts (their values in its
// context), extra values set in the calculation layer's context; nil for an
// alias of no described form.
Ptr<ILayer> ComputeSummaryCalcForDisplay(TLayersManager& manager, const std::string& alias,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::string>& texts, IVariables* extra);

void InitModule_uSummaryLayers();

}  // namespace vt
