#pragma once
// The layer-link editor ("Редактор ссылок"): a modal dialog over the live
// layer of one layer's field descriptions. The descriptions are copied into
// a working copy; the links grid (left) lists the link fields (object,
// details, dynamic details, free links, owner references), the fields grid
// (right) the fields of the current link (key and dereferenced fields,
// filter and auto-fill items). "OK" writes the working copy back into the
// layer's dataset (CanSave); the dialog never commits.
//
//   TfrmLayersLinkEditor form;
//   if (form.ShowEditor(fieldsLayer) == mrOk && openedHere) fieldsLayer->Commit(true);

#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

struct ILayer;
class TCoolGrid;

// Captions of the link types 0..6 and of the match types 0..3.
const std::vector<std::string>& LinkTypeCaptions();
const std::vector<std::string>& MatchTypeCaptions();

// One item of a filter or auto-fill list: source field, and the target
// after "=" (empty for a bare item).
struct TLinkListItem {
  std::string Source, Target;
  bool HasTarget = false;
};
// A list as stored ("A=B,C"; ";" read as ","; quoted items kept whole).
std::vector<TLinkListItem> ParseLinkList(const std::string& text);
// The list text of items (an item with a blank or comma quoted), joined by
// separator; a later item of the same source replaces an earlier one.
std::string FormatLinkList(const std::vector<TLinkListItem>& items, char separator);

class TfrmLayersLinkEditor : public TForm {
 public:
  TfrmLayersLinkEditor();
  ~TfrmLayersLinkEditor() override;
  const char* ClassName() const override { return "TfrmLayersLinkEditor"; }

  // Loads the layer, shows the form modally, forgets the layer; 1 after a
  // successful "OK", 2 after "Отмена".
  int ShowEditor(const Ptr<ILayer>& layer);
  // Takes the layer and loads it without showing the form.
  void Init(const Ptr<ILayer>& layer) {
    layer_ = layer;
    LoadLayer();
  }
  void LoadLayer();
  // Writes the working copy into the layer's dataset; false after showing
  // the error (the form stays open).
  bool CanSave();

  // Shows the fields of the current link row.
  void ShowLinkFields();
  // Brings the current link row into the working copy.
  void PostLinkRow();
  // Deletes the current link row; asks whether its key and dereference
  // fields go too. Fields that stay lose their main field.
  void DeleteLinkRow();

  // The layer the current link points at (nil without one), and the pick
  // lists of the fields grid: the linked layer's fields ("Source") and the
  // working copy's fields that are no links ("TargetField").
  const Ptr<ILayer>& LinkedLayer() const { return linkedLayer_; }
  void FillFieldsLists();
  const std::vector<std::string>& SourceList() const;
  const std::vector<std::string>& TargetList() const;
  // Adds the field the linked layer's field descriptions stand on as a key
  // field of the current link (a new description named like it, "_"
  // appended while the name is taken); false when the grid lists it.
  bool AddLinkedField(TStaticSet& linkedFields, int matchType);
  // Adds the key fields of the linked layer (natural keys, owner and
  // context fields, and the fields of a keyed reference).
  void AddAllKeyFields(ILayer& linked, bool ownKind);

  TStaticSet* FieldsCopy() const { return fieldsCopy_.get(); }
  TStaticSet* Links() const { return ssLinks.get(); }
  TStaticSet* Fields() const { return ssFields.get(); }
  int NextTempID() const { return nextTempId_; }
  int NewTempID() { return -(nextTempId_++); }

  TToolBar* tlbStandart = nullptr;
  TToolButton *btOK = nullptr, *btCancel = nullptr;
  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  TCoolGrid *cgLinks = nullptr, *cgFields = nullptr;

 private:
  void makeCopy(TStaticSet& source);
  Ptr<ILayer> createLinkedLayer(const std::string& alias);
  void onFieldsOperation(TStaticSet& ds, int operation, bool after);
  void onFieldsChange(TField& field);
  // The fields-row handlers: a changed target or source, a posted row, a
  // row about to go and one gone.
  void targetChanged();
  void sourceChanged();
  void postFieldsRow();
  void deleteFieldsRow();
  // Binds a key or dereference row to the description named target; false
  // when the user keeps the field's other main field.
  bool bindKeyRow(const std::string& target, const char* question);
  // Releases a description the row no longer names: a record of the
  // dialog's own goes, another loses its main field.
  void releaseDescription(const Variant& id);
  // The filter and auto-fill lists of the current link from the fields
  // grid, written into the link row and the working copy.
  void rebuildLinkLists();
  bool locateCopyName(const std::string& name);
  int appendCopy();
  TStaticSet* linkedFieldsData() const;
  void addMainFieldChoice(TStaticSet& layerData);
  void addLinkRow();
  bool locateCopy(const Variant& id);
  void removeFieldsRows(bool deleteDescriptions);
  void writeLinkColumns(int id, const std::string& name, const Variant& type, const std::string& alias,
                        const std::string& filter, const std::string& deref);

  Ptr<ILayer> layer_, linkedLayer_;
  Ptr<TStaticSet> fieldsCopy_, ssLinks, ssFields;
  std::vector<std::string> aliases_;
  int nextTempId_ = 1;
  bool loadingLinks_ = false, fillingFields_ = false, inFieldsHandler_ = false;
  std::string previousTarget_;
  bool handbookUsed_ = false;
};

}  // namespace vt
