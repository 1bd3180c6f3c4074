#pragma once
// Developer dialogs.
//
// "Структура интерфейса" (TfControlsListForm): what is alive behind a
// screen. Every object of a user interface, the named events (connection
// points) of each evented object with the controllers connected to them,
// the details of layers, the rules of lock schemas and the states, actions
// and jumps of workflows, held as rows of an in-memory structure layer and
// shown as an ID/ParentID tree in a grid. A connection point can be locked
// and unlocked from the form: that acts on the live object at once and
// stays after the form is closed.
//
// "Свойства объекта" (TfPropView): the named properties of a live object as
// a tree that grows lazily as nodes are expanded; an object met a second
// time is drawn in italics and not expanded again (so cycles end there),
// the full path of the selected property is shown, and in the choosing mode
// an object is loaded by kind and name.
//
// Both are modal; the screens open them through InstallDeveloperDialogs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"

namespace vt {

class TCoolGrid;
class TNodeColumn;
class TStaticSet;
class TIDParentIDTreeMaker;
struct ILayer;
struct IController;

// ---------------------------------------------------------------------------
// The structure form.

// Identifiers 1, 2, 3 ... in the order they are asked for.
class TSequence {
 public:
  explicit TSequence(int start = 0) : value_(start) {}
  int NextValue() { return ++value_; }
  int Current() const { return value_; }

 private:
  int value_;
};

// A node of the structure tree and the live object behind it.
// {7A759096-6BFB-4B3D-BF35-9A68A620AE8C}
struct ITreeRecord : virtual IObject {
  virtual int GetRecordID() = 0;
  virtual Ptr<IInterface> GetRecordObject() = 0;
  virtual int GetRecordType() = 0;
  virtual void SetRecordID(int id) = 0;
  virtual void SetRecordObject(const Ptr<IInterface>& object) = 0;
  virtual void SetRecordType(int type) = 0;
};

class TTreeRecord : public TBaseObject, public virtual ITreeRecord {
 public:
  TTreeRecord(int id, Ptr<IInterface> object, int type) : id_(id), object_(std::move(object)), type_(type) {}
  int GetRecordID() override { return id_; }
  Ptr<IInterface> GetRecordObject() override { return object_; }
  int GetRecordType() override { return type_; }
  void SetRecordID(int id) override { id_ = id; }
  void SetRecordObject(const Ptr<IInterface>& object) override { object_ = object; }
  void SetRecordType(int type) override { type_ = type; }

 protected:
  void DoFinalize() override { object_ = nullptr; }

 private:
  int id_;
  Ptr<IInterface> object_;
  int type_;
};

// Kinds of structure rows ("ТипОбъекта").
enum TStructureKind : int {
  skRoot = -1,
  skController = 1,
  skConnectionPoint = 2,
  skLockRule = 3,
  skLockItem = 4,
  skEvented = 10,
  skLayer = 11,
  skControlView = 12,
  skLockSchema = 13,
  skGroup = 14,
  skWorkflow = 15,
  skWorkflowAction = 16,
  skWorkflowJump = 17,
};

inline constexpr const char* kStructureLayerAlias = "Платформа.СписокТочекПодключенияДляОбъектовНаИнтерфейсе";

class TfControlsListForm : public TForm {
 public:
  TfControlsListForm();
  ~TfControlsListForm() override;
  const char* ClassName() const override { return "TfControlsListForm"; }
  // The top objects (a list of IObject); the tree is built from them when
  // the form is shown.
  void SetObjectList(const Ptr<IList>& objects);
  // Builds everything (done once, on show).
  void Build();

  // Rows of the structure layer.
  void AddNewRecord(int id, int parentId, const std::string& value, int locked, int kind, const std::string& name);
  void UpdateOrAddRecord(int id, int parentId, const std::string& value, int locked, int kind,
                         const std::string& name);
  Ptr<ITreeRecord> CreateNewTreeRecordInfo(int id, const Ptr<IInterface>& object, int kind);
  Ptr<IInterface> GetObjectByID(int id) const;

  // Locks or unlocks the connection point of the current row.
  void LockUnlockEvent();
  // Opens the script editor of the controller of the current row.
  void ShowDravoEditor();
  // Expands the whole tree and goes to the next row whose column 2 holds
  // the text of the search field; false when none is left.
  bool Search();
  void ExpandAll();
  void CollapseAll();
  // Goes to the row of the identifier; false when it is not shown.
  bool GotoID(int id);

  TStaticSet* Structure() const;  // the structure layer's rows
  TStaticSet* Model() const { return model_.get(); }  // the grid's rows
  const Ptr<ILayer>& StructureLayer() const { return layer_; }
  TCoolGrid* Grid() const { return grid_; }
  TEdit* SearchEdit() const { return edtSearch_; }
  TStatusBar* StatusBar() const { return stat1_; }
  TPopupMenu* NodeMenu() const { return pmExpandCollapseNode_; }
  TMenuItem* LockItem() const { return lockItem_; }
  int ObjectCount() const { return objects_; }
  int PointCount() const { return points_; }
  int LockedPointCount() const { return lockedPoints_; }
  int ControllerCount() const { return controllers_; }
  int TreeColumnWidth() const;
  // The tree as text: one line per row ("Значение"), two blanks per level.
  std::string TreeText() const;

 private:
  int ExtractObject(const Ptr<IObject>& obj, int parentId);
  void AddInfoForEventedObject(const Ptr<IObject>& obj, int id, int parentId, int kind);
  void AddControllerRow(const Ptr<IController>& controller, int parentId);
  int AddInfoForLayer(const Ptr<ILayer>& layer, int parentId);
  void AddInfoForLockSchema(const Ptr<IObject>& schema, int id, int parentId);
  int AddInfoForWorkflow(const Ptr<IObject>& workflow, int id, int parentId);
  void BuildStructureLayer();
  void SetupGrid();
  void UpdateStatusBar();
  void UpdateTreeColumnWidth();
  int CurrentInt(const char* field) const;
  bool LocateStructureRow(int id) const;

  Ptr<IList> topObjects_;
  std::unique_ptr<TSequence> seq_;
  int objects_ = 0, points_ = 0, lockedPoints_ = 0, controllers_ = 0;
  std::vector<Ptr<ITreeRecord>> records_;
  Ptr<ILayer> layer_;
  Ptr<TStaticSet> model_;
  TPanel* pnl1_ = nullptr;
  TCoolGrid* grid_ = nullptr;
  TNodeColumn* treeColumn_ = nullptr;
  std::unique_ptr<TIDParentIDTreeMaker> treeMaker_;
  TStatusBar* stat1_ = nullptr;
  TEdit* edtSearch_ = nullptr;
  TPopupMenu* pmExpandCollapseNode_ = nullptr;
  TMenuItem* lockItem_ = nullptr;
  TImageList* ilTree_ = nullptr;
  int searchFrom_ = 0;
  bool built_ = false;
};

// ---------------------------------------------------------------------------
// The property form.

// One node of the property tree.
struct PropertyRec {
  QTreeWidgetItem* node = nullptr;
  std::string name;
  int type = 0;
  Variant value;
  bool error = false;
  bool repeated = false;
};

// The records of the tree; nodes refer to them by position.
class PropertyList {
 public:
  static constexpr std::size_t kGrowBy = 512;
  int Add(const PropertyRec& rec);
  PropertyRec* Get(int index);
  int Count() const { return count_; }
  std::size_t Capacity() const { return items_.size(); }
  int GetByTreeNode(const QTreeWidgetItem* node) const;
  // Records of type 5 whose value is the object.
  int HasObject(const Variant& value) const;
  // The first record of type 5 holding the same object as the record.
  int FindOriginal(int index) const;
  // The path of the records from the selected one up to the root (the
  // selected first).
  static std::string GetFullPath(const std::vector<const PropertyRec*>& upToRoot);
  // Count to 0, capacity kept; the records let go of their values.
  void Clear();

 private:
  std::vector<PropertyRec> items_;
  int count_ = 0;
};

// The text of a property node: name, the type's name in braces and the
// value; error is set when the value cannot be turned into text.
std::string PropertyNodeText(const std::string& name, int type, const Variant& value, bool& error);
// The framework's name of a property type code.
std::string PropertyTypeName(int type);

class TfPropView : public TForm {
 public:
  // Mode 1 shows the object given; any other mode also offers the choice
  // of an object by kind and name.
  explicit TfPropView(int selectionMode);
  ~TfPropView() override;
  const char* ClassName() const override { return "TfPropView"; }
  int SelectionMode() const { return mode_; }
  void SetRootObject(const Ptr<IObject>& root);
  Ptr<IObject> RootObject() const { return root_; }
  // Builds the children of a node (nil: the root).
  void ExtractObjectProperties(QTreeWidgetItem* node);
  // Fills the names of the chosen kind; loads the object named.
  void ChooseKind(int index);
  void LoadChosen();
  // Double click on a node.
  void NodeDblClick(QTreeWidgetItem* node);
  // The popup items.
  void ShowObjectData(QTreeWidgetItem* node);
  void ShowHandlers(QTreeWidgetItem* node);
  bool PopupOffered(QTreeWidgetItem* node, bool& handlers) const;
  // Copies the three switches and rebuilds.
  void SwitchesChanged();

  TTreeView* Tree() const { return propTree_; }
  TComboBox* Choice() const { return mode_ == 1 ? nullptr : cbAlias_; }
  TComboBox* KindBox() const { return cbType_; }
  TCheckBox* ConnSwitch() const { return cbConn_; }
  TCheckBox* PropsSwitch() const { return cbProps_; }
  TCheckBox* HierSwitch() const { return cbHier_; }
  TEdit* PathEdit() const { return edtSelFullName_; }
  TPanel* ControlPanel() const { return vclProp_; }
  TMemo* ControlList() const { return vclPropList_; }
  TButton* LoadButton() const { return btNewObject_; }
  PropertyList& Records() { return list_; }
  PropertyRec* RecordOf(QTreeWidgetItem* node);
  bool Extracting() const { return extracting_; }
  std::string TreeText() const;

 private:
  void DoExtraction(QTreeWidgetItem* node);
  void DescribeItemEx(const Ptr<IObject>& obj, QTreeWidgetItem* node);
  void ExtractProperties(const Ptr<IObject>& obj, QTreeWidgetItem* node, bool onlyMark);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, PropertyRec rec);
  void ApplyLook(QTreeWidgetItem* node, bool selected);
  void SelectionChanged(QTreeWidgetItem* node);
  void Activate();

  int mode_;
  Ptr<IObject> root_;
  PropertyList list_;
  bool showConn_ = false, showProps_ = true, showObjects_ = true;
  bool activationPending_ = false, extracting_ = false, closing_ = false, shown_ = false;
  QTreeWidgetItem* lastSelected_ = nullptr;
  TLabel* label1_ = nullptr;
  TEdit* edtSelFullName_ = nullptr;
  TTreeView* propTree_ = nullptr;
  TPanel* vclProp_ = nullptr;
  TMemo* vclPropList_ = nullptr;
  TCheckBox *cbConn_ = nullptr, *cbProps_ = nullptr, *cbHier_ = nullptr;
  TComboBox* cbType_ = nullptr;
  TComboBox* cbAlias_ = nullptr;
  TButton* btNewObject_ = nullptr;
  TPopupMenu* fTreePopupMenu_ = nullptr;
};

// Gives the screens the two dialogs (done when the library loads).
void InstallDeveloperDialogs();

}  // namespace vt
