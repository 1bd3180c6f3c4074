#pragma once
// The layer customizer of the behaviour: the companion of every live layer.
// It builds the fields of the layer's dataset from the field descriptions
// (typed fields, the "$State" field of each reference, the regular-expression
// validator, "$EntityIndex" and the preserved fields), keeps the linked and
// calculated fields in step with the user's edits, clears the fields that
// depend on a changed handbook context, answers whether records may be
// inserted or deleted and whether a field may be changed, locks records,
// gives new records their identifiers, layer reference, lock marks, owner
// and generated fields, fills default values before a record is posted and
// tells the painter about posts and record cancels. The layers manager's
// start-up puts it into every layer it creates (the "uLayer" row runs the
// layer unit's start-up, then installs it).
//
// The sections below follow the customizer's work: field building, edit
// permissions, field and record events, identifiers, the view buffer.
// Linked-field and calculated-field building plug in through the virtual
// CreateLinkedFields / CreateCalcFields and the two lists.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/behaviour/LayerCalcFields.h"
#include "lib/behaviour/LayerLinkedFields.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LinkedFields.h"

namespace vt {

class TCoolGrid;
class TColumn;
class TInplaceEditList;
class TControl;
class TLayerColumns;
struct TCellDrawInfo;
class TCharSet;
struct TLayerFieldAttrs;
struct ILayerFieldsDescription;
struct IProject;
class TLayerBuffer;
class TLayersManager;
class TDBNavigatorEx;
class TGenIDClsFieldLink;

// The preserved fields (kept across a rebuild of the fields) and the lock
// fields.
inline constexpr const char* kPreservedFields[] = {"LockCacheField", "LockCacheFieldForControllers",
                                                   "DocStateRefName"};
inline constexpr const char* kLockFields[] = {"Lock", "LockFlag"};
// Suffix of the integer link-state field of a reference field.
inline constexpr const char* kStateFieldSuffix = "$State";
// Context switch: a value other than 0 keeps dependent fields when a
// handbook context field changes.
inline constexpr const char* kKeepReferencesParam = "$System.НеСбрасыватьСсылки";

// The linked-field and calculated-field lists: (field name, info) in the
// order the field-change handling walks them.
using TLinkedFieldList = std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>>;

// The title level of a field position: the position as nine digits padded
// with zeros on the left; the last non-zero digit at place 1-2 (or none)
// gives 0, 3-4 gives 1, 5-6 gives 2, 7-8 gives 3, 9 gives 4.
int PositionToLevel(int position);

// Whether the buttons that edit a dataset may be enabled: an in-memory
// dataset must be open and its current record must not be a deleted one.
bool CanEnableEdit(TStaticSet* data);

// The navigator of a grid: among the controls of the grid's form, the first
// navigator over the grid's dataset; else the first navigator found depth
// first among the controls of the grid's parent. Nil when none.
TDBNavigatorEx* FindNavigatorOnParent(TCoolGrid* grid);

class TLayerCustomizer : public TMinimalLayerCustomizer,
                         public virtual ILayerCustomizerEx,
                         public virtual ILayerCustomizerServices,
                         public virtual ILayerCalcFieldsServices,
                         public virtual ILayerViewBuffer {
 public:
  explicit TLayerCustomizer(ILayer* layer);
  ~TLayerCustomizer() override;

  // --- members in the order of the customizer's interface ---------------------------
  Ptr<ILayerDescription> GetDescription() override;
  const TLinkedFieldList& GetLinkedFieldsList() const noexcept { return linked_->List(); }
  const TLinkedFieldList& GetCalcFieldsList() const noexcept { return calc_->List(); }
  bool GetLockFieldsEditable() override { return lockFieldsEditable_; }
  void SetLockFieldsEditable(bool value) override { lockFieldsEditable_ = value; }
  Ptr<IProject> GetProject();
  Ptr<TLayersManager> GetManager();
  bool CanModifyField(const std::string& fieldName, TStaticSet* data, bool isCurrentRecord) override;
  bool CanInsertRecords() override;
  bool CanDeleteRecords() override;
  // Linked fields (LayerLinkedFields.h).
  Ptr<IInterface> GetLinkedFieldInfo(const std::string& fieldName) override;
  TLayerLinkedFields& LinkedFields() { return *linked_; }
  void FillID(TStaticSet& data) override;
  // The identifier of a new record: the next of the block of "G_Shared" the
  // layer's connection holds (see TIdBlocks).
  std::int64_t NewRecordID();
  Ptr<IDispatch> GetLinkedFieldDataAdapter(const std::string& fieldName) override;
  // Rebuilds the calculated-fields list (the calculated-field unit fills
  // it; here the list is only emptied).
  void CreateCalcFields() override;
  bool NoCalcFieldInfos() override;
  void CalcExpressionFields(TStaticSet& data, std::int32_t buffer) override;
  std::int64_t GetGenValue(const std::string& generatorName, int step) override;
  // The statement that draws the next value of a generator on a server of
  // the database type (1: "NextVal", the step is not part of it; else
  // "Gen_Id" with the step). The name must be a checked identifier.
  static std::string GenStatement(int dbType, const std::string& generatorName, int step);
  // Closes the dataset and builds its fields from the description (see the
  // unit's comment); every failure while the fields are built is raised as
  // "Ошибка инициализации слоя \"A\": <class>: <message>".
  void CustomizeData(TStaticSet& data, TLayerOptions options) override;
  void CustomizeData(TStaticSet& data) { CustomizeData(data, 0); }
  void CustomizeGrid(TCoolGrid& grid) override;
  Ptr<IVariables> GetHandbookCache() override;
  void CustomizeDataUpdate(TStaticSet& data, TLayerOptions options) { CustomizeDataUpdate1(data, options, ""); }
  void FillDefaultValuesForAll(TStaticSet& data) override;
  // Brings the fields of a customized dataset in line with a changed
  // description (neededFields: the comma list of linked fields to rebuild
  // when option bit 0 is set).
  void CustomizeDataUpdate1(TStaticSet& data, TLayerOptions options, const std::string& neededFields) override;

  // --- further operations ------------------------------------------------------------
  bool LockRecord(TStaticSet* data) override;
  void GenerateID(TStaticSet& data) override;
  void FillDefaultValues(TStaticSet& data) override;
  Ptr<IRightInfo> GetRightInfo() override;
  // The process-wide user layer "Платформа.Права.Пользователи", made once
  // through the layers manager.
  Ptr<ILayer> GetUserLayer();
  // Whether a grid column may be changed: a column bound to a field asks
  // CanModifyField (current record: isCurrentRow) and the column's own
  // editable option; a column without a field: not read-only and editable.
  bool CanModifyColumn(const TColumn& column, bool isCurrentRow);
  // Every field of type 15 from its own generator ("ClsName", else "G_Shared").
  void GenValues(TStaticSet& data);
  // Frees the linked and calculated field infos.
  void ClearLinkedFieldsList();
  // Rebuilds every linked-field info of the description.
  virtual void CreateLinkedFields();
  // The names of the linked fields to rebuild (comma list); answers how
  // many were built.
  virtual int CreateSpecifiedLinkedFields(const std::string& fieldList);
  // The inner clear-fields map of a context field (made on first use).
  TClearFieldsMap& GetClearFieldsMap(const std::string& contextField);
  static void AddClearFieldsMap(TClearFieldsMap& inner, const std::string& fieldName, int mode);
  bool HasClearFieldsMap() const noexcept { return !linked_->ClearFieldsMaps().empty(); }
  // While set, the field-change and validation handlers return at once.
  bool GetEventsSuspended() const noexcept { return eventsSuspended_; }
  void SetEventsSuspended(bool value) noexcept { eventsSuspended_ = value; }
  bool ValidatorConnected() const noexcept { return validatorConnected_; }
  bool GridCustomized() const noexcept { return gridCustomized_; }

  // --- grid set-up (LayerCustomizerView.cpp) ---------------------------------------
  // CustomizeGrid for a control: raises "TLayerCustomizer.CustomizeGrid:
  // нужен TCoolGrid" unless it is a layer grid.
  void CustomizeGridControl(TControl* control);
  // Colours and font of a cell (state field of the column's reference,
  // edit permission, negative sums); with a painter its properties of the
  // cell follow.
  virtual void StdCheckDrawInfo(TColumn* column, TCellDrawInfo& info);
  virtual void StdCheckDrawInfoByPainter(TColumn* column, TCellDrawInfo& info);
  // The grid's question whether a change may be made (kind 0 insert, 1
  // delete, 2 edit of the selected column, 3 add a record); the answer also
  // enables the navigator's button of the kind.
  virtual void StdModifyQuery(TCoolGrid* grid, int kind, bool& allowed);
  // Code 18 asks the delete permission again.
  void StdNotifyGrid(TCoolGrid* grid, int code);
  // The columns of the linked fields: edit buttons, clear lists, state
  // fields in the tags.
  void SetEllipsisForLinkedFields(TCoolGrid& grid);
  void SetEllipsis(TCoolGrid& grid, const std::string& fieldName, bool main, const std::string& stateField,
                   const std::string& clearList);
  // The info's field, then ";" and the data field of every link.
  static std::string GetClearFieldsList(const TLinkedFieldInfo& info);
  // A classifier-identifier field (a "Cls" link of role 1 to 3): its
  // column shows the classifier code of the record and takes a typed code
  // back as the record's identifier.
  void SetGenIDClsHandler(TCoolGrid& grid, const Ptr<TLinkedFieldInfo>& info);

  // --- handbook editing in the grid (LayerCustomizerHandbook.cpp) ------------------
  // The edit button of a column: the event "НажатиеКнопкиРедактирования",
  // then the handbook of the column's field (or of the reference that fills
  // it): a single choice copied into the current record (and in plane view
  // onto the selected rows), or a multiple choice that fills the row and
  // adds a copy of it per further record; a field without a handbook gets
  // the long-text or the multi-number editor.
  virtual void StdGridHandBookByCol(TColumn* column);
  // The in-place list of an editable handbook column: one line per record
  // of the filtered handbook of the column's reference (see GetItemText);
  // false when the column has no handbook. The chosen line's first part
  // (up to " - ") becomes the column's text.
  bool StdEditingForEllipsis(TColumn* column, std::vector<std::string>& list);
  // The editing handler of an editable handbook column: the in-place
  // editor's list takes CloseUpListForEllipsis as its close-up handler, is
  // filled once, and while it is dropped down the line matching the typed
  // text is chosen (the first when none does).
  virtual void StdEditingForEllipsis(TColumn* column, TInplaceEditList& list);
  // With the column's in-place editor open its text becomes the line's
  // first part (marked modified); without one the cell takes it.
  void CloseUpListForEllipsis(TColumn* column, const std::vector<std::string>& list, int index);

  // --- cell hints (LayerCustomizerHints.cpp) ---------------------------------------
  virtual void StdGridHint(TColumn* column, std::string& hint);
  virtual void SysGridHint(TColumn* column, std::string& hint);
  // The hint so far, "\r\n", "ФОРМУЛА=" and the formula with the fields'
  // labels in place of their names.
  std::string HandleCalculatedField(const std::string& fieldName, const std::string& formula, const std::string& hint);
  // The group operation of the field among the solve information's
  // operations (the operations dataset stays on it): true when found.
  static bool FindFieldGroupOperation(TStaticSet& operations, const std::string& fieldName);
  // The hint of a cell filled from a handbook: the handbook's hint of the
  // record that the current record of data names, then the source layer's
  // own cell hint for the source record that holds the column's value
  // (found by the source field and the record's natural key), following
  // the source field into further handbooks when it is filled from one.
  // hint is left alone when nothing is found.
  void GetHintByReference(IInterface* handbook, TStaticSet& data, const std::string& sourceField,
                          const std::string& columnField, const Variant& columnValue, std::string& hint);

  // ILayerViewBuffer
  void SwitchLayerViewToBuffer(int flags, TCoolGrid* grid, TDBNavigatorEx* navigator) override;
  Ptr<IDispatch> GetLayerViewBuffer() override;

  // --- field and record events (slots installed on the dataset and fields) -----
  virtual void StdValidate(TField& field);
  virtual void StdFieldChange(TField& field);
  void StdAfterInsert(TStaticSet& data);

  // Calculated fields (LayerCalcFields.h). CreateCalcFields rebuilds them
  // now; a customization of a calculated layer's dataset leaves them to be
  // built on the first change of a field, and every change of a field of a
  // calculated layer is followed through them.
  TLayerCalcFields& CalcFields() { return *calc_; }

 protected:
  void DoFinalize() override;
  void StdNewRecord(TStaticSet& data) override;
  void StdBeforeOperation(TStaticSet& data, int operation) override;
  void StdAfterOperation(TStaticSet& data, int operation) override;
  // The handbook branch of validation: the handbook link's check of the
  // typed value, refreshed and asked again once when it refuses. Raises the
  // refusal when it must (see the unit).
  virtual void ValidateByHandbook(IHandbookFieldValidation& handbook, TLinkedFieldInfo& info, TField& field);

 private:
  bool askEvent(const char* eventName, const char* answerName);
  // Field building.
  TField* createField(TStaticSet& data, TLayerFieldAttrs attrs, TLayerOptions options);
  void installFieldHandlers(TField& field);
  void attachOperations(TStaticSet& data);
  void addStateField(TStaticSet& data, const std::string& name, const std::set<std::string>& described);
  bool readValidation(ILayerFieldsDescription& fields, TCharSet& chars);
  void connectValidator();
  void buildFields(TStaticSet& data, TLayerOptions options);
  void resolveAppliedType(ILayerFieldsDescription& fields, TLayerFieldAttrs& attrs);
  void updateFields(TStaticSet& data, TLayerOptions options, const std::string& neededFields);
  [[noreturn]] void raiseInitError(const std::exception& e);
  void tellPainter(TStaticSet& data, int operation);
  void restoreLayerView(TStaticSet& layerData, const Variant& id, bool locate);

  bool lockFieldsEditable_ = false;
  Ptr<IRightInfo> rightInfo_;
  std::unique_ptr<TLayerLinkedFields> linked_;
  std::unique_ptr<TLayerCalcFields> calc_;
  Variant oldValue_;
  Variant revertedId_;
  bool validated_ = false;
  bool eventsSuspended_ = false;
  bool validatorConnected_ = false;
  bool gridCustomized_ = false;
  // The handlers installed on fields reach the customizer through this
  // cell; it is emptied when the customizer goes, so a field that outlives
  // it calls nothing.
  std::shared_ptr<TLayerCustomizer*> self_;
  std::string cellHint(TColumn* column, TField& field);

  Ptr<IInterface> paintProps_;
  std::shared_ptr<TLayerColumns> gridColumns_;
  // The state field of each column's reference, by upper-cased field name.
  std::map<std::string, std::string> columnStates_;
  // The code columns of the classifier-identifier fields of the grid.
  std::vector<std::shared_ptr<TGenIDClsFieldLink>> genIdClsLinks_;
  Ptr<TLayerBuffer> viewBuffer_;
  Ptr<IDispatch> viewBufferDispatch_;
  TCoolGrid* viewGrid_ = nullptr;
};

// Routines of the handbook editing in a grid.
class TLayerDataLinkedInfo;
// The "ID" of every selected row of the grid (the current one when none is
// selected), in the order shown.
std::vector<Variant> GetSelectionRecordID(TCoolGrid& grid);
// False as soon as a required described field is empty in the current
// record, unless it is the handbook field itself or a field linked to it.
bool HasRequiredValues(TStaticSet& data, ILayerFieldsDescription& fields, const std::string& fieldName);
// The first chosen record fills the current record; every further one a new
// record that starts as a copy of it (stored fields of role above 0, not
// generated; fields without description). Posts the last one.
void CopyRecordForMultiselect(TStaticSet& data, IList& selection, TLayerDataLinkedInfo& info,
                              TLayerCustomizer* customizer);
// Copies the values of the info's linked fields in the current record onto
// the records of the identifiers; false when the info has no links.
bool ChangeAllLinkedForPlaneView(TLinkedFieldInfo& info, TStaticSet& data, const std::vector<Variant>& ids);
// The line of a record in the in-place list: the display texts of the
// fields joined by " - ", line breaks removed.
std::string GetItemText(const std::vector<TField*>& fields);
// The search of a typed text in the in-place list: a classifier (type 6 or
// 22) by wildcard ("_" any character, "*" appended; mode 2), else by prefix
// (mode 0).
std::string EllipsisSearchText(const std::string& typed, int fieldType, int& mode);
// The line of the list the typed text finds (case ignored); 0 when none
// does, -1 for an empty list.
int FindEllipsisItem(const std::vector<std::string>& list, const std::string& typed, int fieldType);

// Marks active, in every linked field of the layer's customizer, the links
// whose field is the name (ignoring case): a change of that field then
// recomputes the linked field. Nothing happens for a layer whose
// customizer is not this one.
void SetLinkActive(ILayer& layer, const std::string& fieldName);

// Registration of the unit: layers get this customizer.
void InitModule_uLayerCustomizer();

}  // namespace vt
