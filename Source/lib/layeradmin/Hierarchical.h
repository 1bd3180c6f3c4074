#pragma once
// The hierarchical master/detail form: one document kind as a caption grid
// with up to eight detail grids, built at run time from its description in
// the configuration registry (the level table "СтруктураИнтерфейса" and one
// XML entry per level under GetRemoteRegPath()).
//
//   auto form = Make<TaxHierarchical>(nullptr);
//   form->SetRemoteRegPath("Толвар\\Объекты\\Интерфейсы");   // the default
//   form->Set_Project(project);
//   form->ExecAction(paInit, AutoVariant());                  // FormInitializeItf
//   form->ExecAction(paDoPrimary, AutoVariant());             // reads the caption and details
//
// The caption level is over ssCaption and the grid cgCaptions; detail level
// i (0 to 7) over ssDetail(i+1) and detail page i. A level's SQL script
// (its Modify and Select texts) becomes the script of its dataset; a
// parameter that is neither a field of the record being saved nor the
// caption's "MasterID" is answered by GetSQLParametr and bound as a value
// ("~name"); only "@pBudget" and the "[$name ...]" sections change the text.
//
// Not registered as a class of its own: the layer tasks form derives from
// it, and the host's `show hierarchical --interface PATH` makes it.

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/layer/LinkedFields.h"
#include "lib/layeradmin/HierarchyClasses.h"
#include "lib/layeradmin/InterfaceStruct.h"
#include "platform/host/MasterDetail.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Registry.h"

namespace vt {
class TPopupMenu;
class TMenuItem;
class TToolBar;
class TToolButton;
class TPanel;
}  // namespace vt

namespace vt::la {

class TLimitInfo;

inline constexpr const char* kHierarchicalRegPath = "Толвар\\Объекты\\Интерфейсы";
inline constexpr const char* kStructureEntryName = "СтруктураИнтерфейса";
// The entry of a description's node that gives the document class of its
// documents (when the host set none on the form).
inline constexpr const char* kDocClassEntryName = "КлассДокумента";
// The entry of a description's node that turns the base's budget switch on
// (a boolean).
inline constexpr const char* kBudgetSwitchEntryName = "ПоБюджетам";
// The entry of a description's node that names the layer of its documents
// (the layer the documents' control runs over).
inline constexpr const char* kDocumentLayerEntryName = "СлойДокументов";
inline constexpr int kHierarchicalDetailCount = 8;
// The project-item action that carries a menu command.
inline constexpr int kActionMenuCommand = 20;

// The classifier type code of a named classifier (case ignored); -1 for any
// other name.
int NamedClsType(const std::string& name);
// The entry of the host registry at path; raises "Невозможно получить
// IRegistry" when the project gives none. Nil when the node or entry is
// missing.
Ptr<IRegistryEntry> GetRegEntry(const Ptr<IInterface>& project, const std::string& path, const std::string& name);

// One SQL parameter the form is asked to bind.
struct TSQLParam {
  std::string Name;
  std::string Value;  // filled when handled
  int Kind = 0;       // 0 a value, 3 a conditional section "[$name ...]"
  bool Handled = false;
};

class TaxHierarchical : public TaxMaster8Detail {
 public:
  explicit TaxHierarchical(TComServerObject* server);
  ~TaxHierarchical() override;

  void GetAxInfo(TGuid& clsid) override;
  std::string SectionClassName() const override { return "TaxHierarchical"; }
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;

  // ---- the form's virtual operations ----
  virtual std::string GetRemoteRegPath() const { return remoteRegPath_; }
  virtual std::string GetStructureItfName() const { return kStructureEntryName; }
  virtual std::unique_ptr<TLinkedFieldInfoFactory> CreateLinkedFieldInfoFactory();
  // Binds one parameter of dataset detailNumber (-1 the caption, 0 to 7 the
  // details). An unresolved value parameter of a detail raises "В
  // SQL-запросе для детализации N остался необработанный параметр \"X\"".
  virtual void GetSQLParametr(TSQLParam& param, int detailNumber);
  virtual void PrepareView(TSingleViewInfo& level);
  virtual void StdCalcFields(TStaticSet& /*dataSet*/) {}
  virtual TField* GetLockDateField() const;

  // The path of the descriptions (the host sets it to the path it was given).
  void SetRemoteRegPath(const std::string& path) { remoteRegPath_ = path; }

  // ---- levels ----
  TCaptionViewInfo* CaptionLevel() const { return caption_.get(); }
  TDetailViewInfo* GetDetailInfo(int i) const;
  TInterfaceStruct* InterfaceStruct() const { return struct_.get(); }
  TStaticSet& ObjectSet() const { return *objects_; }
  TStaticSet& ControlResult() const { return *controlResult_; }
  TLinkedFieldInfoFactory* Factory() const { return factory_.get(); }
  TToolButton* CalcTotalButton() const { return calcTotal_; }
  // The signature button: shown only for documents that are signed
  // (NeedShowEDSButton).
  TToolButton* SignButton() const { return signButton_; }
  // Whether the form's documents are signed here: the workplace has a
  // signing provider (context entry 28) and their document class asks for
  // signatures (DocumentTypes.NeedEDS 1); any error answers false.
  bool NeedShowEDSButton();
  // The limits of the interface (made at initialisation; nil before).
  TLimitInfo* Limits() const { return limits_.get(); }
  TPanel* ControlResultPanel() const { return controlPanel_; }
  TMenuItem* AdminModeItem() const { return adminItem_; }
  const std::string& RootGUID() const { return rootGuid_; }
  int FirstVisibleDetail() const { return firstVisibleDetail_; }
  bool Initialised() const { return initialised_; }
  const std::string& LockDateFieldName() const { return lockDateField_; }
  TSingleViewInfo* ViewByDataset(const TStaticSet* dataSet) const;
  TSingleViewInfo* GetCurrentView();
  // Whether the tab of detail page i is shown.
  bool DetailTabVisible(int i) const;

  // ---- reading the description ----
  void OpenInterfaceStruct();
  std::string GetInterfaceXMLDescription(const std::string& name);
  void LoadCaption(int id);
  void LoadDetails(int id);

  // ---- parameters and defaults ----
  // The caption field text a parameter names ("_Field", "_MasterFieldN");
  // false when it names none.
  bool GetParamValueFromCaption(const std::string& name, int detailNumber, std::string& value);
  void FillDefaultValues(TSingleViewInfo& level, int type);
  void FillCaptionReference(TSingleViewInfo& level);
  void InitNewRecord(TSingleViewInfo& level);
  void ClearNonPasteFields(TSingleViewInfo& level);
  void FillLinkedDefaultValues(TSingleViewInfo& level);
  // Whether a grid paste is going on (a level dataset in paste mode).
  bool PasteInProgress() const;

  // ---- rules ----
  bool AdminMode() const { return adminMode_; }
  void SetAdminMode(bool on);
  virtual bool CanModifyColumn(TColumn* column);
  // Whether the document's state keeps the column's field (the caption's
  // "DocStateRef"; none: free, unless the level is empty, then the start
  // state decides). False without states.
  bool ColumnLockByState(TColumn* column);
  virtual bool CanInsertRow(TStaticSet* dataSet);
  virtual bool CanDeleteRow(TStaticSet* dataSet);
  // The grid's question (0 insert, 1 delete, 2 edit the selected column,
  // 3 its own).
  void ModifyQuery(TCoolGrid& grid, int kind, bool& allowed);
  // A field's change reaches the level's linked fields; its validation
  // asks them (the first refusal raises its message).
  void StdFieldChange(TField& field);
  void StdValidate(TField& field);
  // The edit button of a column: the level's linked field that offers a
  // handbook for the field shows it; an expanded column passes the request
  // to the column it stands for. False when nothing took it.
  bool StdGridHandBookByCol(TCoolGrid& grid, TColumn* column);
  // Whether the field of the current record differs from what the linked
  // field gives under the link for its main value (the disagreement colour
  // of links with flag 8; texts compared ignoring case).
  bool FieldDisagrees(TLinkedFieldInfo& linked, TFieldLinkInfo& link, TStaticSet& ds, const std::string& fieldName);
  bool CheckNamedClsCode(const std::string& clsName, const Variant& value);
  bool RecordLockDate(TStaticSet* dataSet) override;
  Variant GetObjProp(TStaticSet* dataSet, const std::string& name);
  // The sums of the caption (onCaption) or of the active detail.
  std::string CalcTotal(bool onCaption);
  // Fills "Number" of the control results from the caption by "ID".
  void FillControlResultNumbers();
  // Moves the caption to the record of the current control result.
  bool LocateControlResult();
  // Sets or clears the hidden option of the column of a field.
  void HiddenColumnByField(TCoolGrid& grid, const std::string& fieldName, bool visible);

  void OpenCaption() override;
  void OpenDetail(int index) override;

  // ---- the user's settings ----
  // The base's key followed by the description's root GUID and the
  // caption level's Id.
  std::string GetRegStdRootKey() override;
  // Opens the user's option node of the form and loads the grids' stored
  // layouts from it (nothing without the node).
  virtual void OpenRegUserData();
  // Stores the grids' layouts in the user's option node (when the form
  // closes).
  void SaveRegUserData();

  // ---- grids and fields of a level ----
  // After a level's grid is prepared: with the base's budget switch on, a
  // "BudgetRef" field whose column the grid hides (or has none) takes the
  // workplace's current budget (context entry 3) in new records.
  virtual void CustomPrepareGrid(TSingleViewInfo& level);
  // The named-classifier fields of a level take the edit mask of their
  // classifier type (the workplace's classifier masks).
  void PrepareClassifierMasks(TSingleViewInfo& level);
  // The values the level's grid columns carry of their own, into the null
  // fields of a new record.
  void FillColumnDefaults(TSingleViewInfo& level);
  // ---- the workplace's services: frame, section handler, control, drawing ----
  // The parameter collection of the workplace frame: the project's panel
  // asked by the frame's identifier of it; nil without one.
  Ptr<IParamsCollection> FrameParamsCollection() const;
  // The documents' control: the layer of the node's entry "СлойДокументов"
  // opened over the selected documents (the current one without a
  // selection), its controls run by the engine's layer control, and the
  // documents it finds fault with listed in the control results (ID and
  // message; the number from the caption). True when the control passed.
  bool RunDocumentControl();
  TToolButton* ControlButton() const { return controlButton_; }
  // The linked values the disagreement colour read from their sources
  // (one read per record and value until the data changes).
  int DrawValueReads() const { return drawReads_; }
  void ClearDrawCache() { drawCache_.clear(); }

 protected:
  void InitializeItf() override;
  void ActivateInterface() override;
  void CloseConnections() override;
  void InitPK(TStaticSet& caption) override;
  void InitPKDetail(int number, TStaticSet& detail) override;
  void DataSetOperation(int number, TStaticSet& ds, int operation, bool after) override;
  bool ScriptParameter(int number, const std::string& name, int kind, Variant& value) override;
  // The caption's read statements go through the workplace's optimiser of
  // value lists.
  std::string ProcessSection(int number, TScriptSection section, const std::string& text) override;
  // The form's event scripts are macros of its description's node.
  std::string EventScriptFolder() const override { return GetRemoteRegPath(); }

 private:
  void buildControls();
  void setSystemFields(TSingleViewInfo& level, bool caption);
  void prepareDataSet(TSingleViewInfo& level);
  void applyLevelScript(TSingleViewInfo& level, int number);
  void clearDetailLevel(int i);
  bool captionDeleted() const;
  // Whether the document's state keeps the name (a field's, or the
  // container of a stored attribute) of the column's level.
  bool lockedByState(TColumn* column, const std::string& name);

  std::string remoteRegPath_ = kHierarchicalRegPath;
  std::unique_ptr<TCaptionViewInfo> caption_;
  std::vector<std::unique_ptr<TDetailViewInfo>> details_;
  std::unique_ptr<TInterfaceStruct> struct_;
  Ptr<TStaticSet> objects_;
  Ptr<TStaticSet> controlResult_;
  std::unique_ptr<TLinkedFieldInfoFactory> factory_;
  Ptr<IInterface> queryManager_;
  Ptr<IHandBookCollection> handBooks_;
  std::string rootGuid_;
  std::string lockDateField_;
  int firstVisibleDetail_ = -1;
  bool adminMode_ = false;
  bool initialised_ = false;
  std::vector<bool> tabVisible_;
  TToolBar* toolBar_ = nullptr;
  TToolButton* calcTotal_ = nullptr;
  TToolButton* signButton_ = nullptr;
  TPanel* controlPanel_ = nullptr;
  TCoolGrid* controlGrid_ = nullptr;
  std::unique_ptr<TPopupMenu> captionMenu_;
  Ptr<TLimitInfo> limits_;
  Ptr<IInterface> access_;  // the form's accesses as the limits ask them
  TMenuItem* adminItem_ = nullptr;
  // The documents' control and the disagreement colour's linked values.
  TToolButton* controlButton_ = nullptr;
  // By dataset: a reading or change of one leaves the others' values.
  std::unordered_map<const TStaticSet*, std::unordered_map<std::string, std::pair<bool, std::string>>> drawCache_;
  int drawReads_ = 0;
  void buildControlButton();
  bool cachedLinkedValue(TLinkedFieldInfo& linked, TFieldLinkInfo& link, TStaticSet& ds, TField& main,
                         std::string& value);
};

}  // namespace vt::la
