#pragma once
// What the component faces ask of the units that come after the layer
// model: the full customizer of a layer (rights on records and fields, the
// grid's set-up, linked-field data and the handbook cache) and the sum
// calculator of a layer's grid. The units that build them answer these
// interfaces; until then the faces' members fail naming what is missing.

#include <cstdint>
#include <string>

#include "platform/core/Interface.h"
#include "platform/host/Variables.h"

namespace vt {

class TCoolGrid;
class TStaticSet;
struct IDispatch;

// The full customizer, asked of a layer's customizer by interface.
struct ILayerCustomizerServices : virtual IInterface {
  virtual bool CanInsertRecords() = 0;
  virtual bool CanModifyField(const std::string& fieldName, TStaticSet* data, bool checkRecord) = 0;
  virtual bool CanDeleteRecords() = 0;
  // Columns, events and painting of the grid set up for the layer.
  virtual void CustomizeGrid(TCoolGrid& grid) = 0;
  // The script face of a linked field's data (nil when the field has none).
  virtual Ptr<IDispatch> GetLinkedFieldDataAdapter(const std::string& fieldName) = 0;
  // The handbook layers cached by the customizer (nil when none).
  virtual Ptr<IVariables> GetHandbookCache() = 0;
};

// The calculated fields of a layer's customizer, asked by interface by
// readers that fill records past the field events (the exchange import).
struct ILayerCalcFieldsServices : virtual IInterface {
  // True while the customizer holds no calculated-field info.
  virtual bool NoCalcFieldInfos() = 0;
  // Builds the calculated fields now; a change of a field is then followed
  // through them.
  virtual void CreateCalcFields() = 0;
  // Each expression-list linked-field info, linked or calculated, computes
  // its field into the record buffer.
  virtual void CalcExpressionFields(TStaticSet& data, std::int32_t buffer) = 0;
};

// The sum calculator of a layer's grid, made by the object factory under
// kLayerCalculatorClass with the layer in the bag entry "Слой": sums the
// layer's rows whose ID is in the comma list (all rows for an empty list)
// and shows the sums.
inline constexpr const char* kLayerCalculatorClass = "TLayerCalculator";
inline constexpr const char* kLayerCalculatorLayerParam = "Слой";
class TDBNavigatorEx;

// The grid's switch to a staging buffer (the layer customizer answers it).
struct ILayerViewBuffer : virtual IInterface {
  // flags bit 0: show the buffer; bit 1: merge the buffer back when leaving
  // it. The navigator may be nil.
  virtual void SwitchLayerViewToBuffer(int flags, TCoolGrid* grid, TDBNavigatorEx* navigator) = 0;
  // The dispatch face of the shown buffer, or nil.
  virtual Ptr<IDispatch> GetLayerViewBuffer() = 0;
};

struct ILayerSumCalculator : virtual IInterface {
  virtual void CalcSumLayer(const std::string& idList) = 0;
  virtual int ShowModal(const std::string& caption) = 0;
};

struct ILayer;

// What the handbook selection form remembers between showings for its
// caller: byte 0 of Flags multi-select (1 on, 2 off), byte 1 the tree (1 on,
// 2 off); the search text and the caption of the search field. Zeroed:
// nothing remembered.
struct TLayerHandbookFormState {
  std::uint32_t Flags = 0;
  std::string FindText;
  std::string FindField;
};

// The handbook form of a layer ("Справочник"), made by the object factory
// under kLayerHandbookFormClass without owner: ShowHandbookEx shows the
// layer's handbook modally under the caption (the form's own caption is
// put back afterwards) with the parameters (nil allowed) and answers the
// form's integer result.
inline constexpr const char* kLayerHandbookFormClass = "TfLayerHandbookForm";
struct ILayerHandbookForm : virtual IInterface {
  virtual int ShowHandbookEx(ILayer& layer, const std::string& caption, IVariables* params) = 0;
};

// The control form ("Контроль и согласование") the checker shows; made by
// LayerSolverHooks().NewControlForm. ShowAllRecords is the state the button
// "Показать все" opens with: all rows of the control layer when true, only
// the rows with findings when false (the state after creation).
struct IControlForm : virtual IInterface {
  virtual bool GetShowAllRecords() = 0;
  virtual void SetShowAllRecords(bool value) = 0;
};

// The report engine's path provider, offered by the project (by interface,
// or as its service kReportPatherService): GetDispatch(4) answers the
// engine's default dereference object.
inline constexpr const char* kReportPatherService = "Pather";
struct IReportPather : virtual IInterface {
  virtual Ptr<IInterface> GetDispatch(int kind) = 0;
};
// The report dereference object of the layers, made by the object factory
// under kReportDereferencesClass with the engine's dereference object under
// kReportDereferencesInnerParam and the context (variables object or
// nothing) under kReportDereferencesContextParam.
inline constexpr const char* kReportDereferencesClass = "TTabuloDereferences";
inline constexpr const char* kReportDereferencesInnerParam = "Разыменование";
inline constexpr const char* kReportDereferencesContextParam = "Контекст";

}  // namespace vt
