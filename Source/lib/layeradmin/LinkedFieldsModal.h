#pragma once
// Linked fields of the hierarchical form whose handbook is a modal form of
// the host (the project's "IModalFormX"): the modal-form base, the
// reference base that reads the linked values of a parent value from SQL
// (inner data, and a whole dataset in batches of 100 parent values), and
// the kind "HandBook" over any table of the database.
//
//   auto hb = Make<THBLinkedFieldInfo>();
//   hb->SetProject(project);            // asks for IModalFormX
//   hb->SetQueryManager(queryManager);
//   hb->SetParentField("YSID");
//   hb->AddLinkedField("NAME", "YSName", 0);
//   hb->SetCustomAttribute("HBTable", "YardSticks"); ... HBID, HBTitle
//   hb->ReadCustomAttributes();          // all three are required
//   hb->FullSynchronizeValues(data);     // fills YSName of every record
//   hb->ShowHandbook(data, "YSID", grid);
//
// Parent values reach the statements only as bound parameters: a value
// that is no integer is left out of a batch (it matches no record), and a
// table name goes into the text only when it is a plain name of one of the
// database's own tables.

#include <string>
#include <vector>

#include "lib/layer/LinkedFieldDialog.h"
#include "lib/layer/LinkedFields.h"
#include "platform/automation/Guid.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/ModalForms.h"

namespace vt::la {

// The event the form resources fire before a modal handbook opens.
inline constexpr const char* kModalFormLimitsEvent = "НаПолучениеОграниченийМФ";
// Actions of the modal form's item.
inline constexpr int kItemDoPrimary = 1;
inline constexpr int kItemDeActivate = 5;

class TLinkedFieldInfoModal : public TLinkedFieldInfoEx, public IHostHandbookDialog {
 public:
  using TLinkedFieldInfoEx::ShowHandbook;
  // The base's, then the project's IModalFormX (missing: "Не удается
  // получить интерфейс модальной формы IModalFormX").
  void SetProject(const Ptr<IInterface>& project) override;
  bool NeedActivateAfterHandbook() override { return true; }
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override = 0;

  // The host form's event object (nil: none).
  void SetFormResources(Ptr<IFormResources> resources) { resources_ = std::move(resources); }
  const Ptr<IFormResources>& FormResources() const noexcept { return resources_; }
  // The edition (true: the remote-workplace program); set from the
  // process by SetProject.
  void SetRemoteWorkplace(bool remote) noexcept { remote_ = remote; }

  virtual std::string HandbookCaption() { return {}; }
  // Fires "НаПолучениеОграниченийМФ" with [field name, the form's
  // parameters, 0]: no form resources: false, nothing done; no handler
  // answered: DoPrimary, false; else true, DoPrimary unless a handler put
  // 0 into the third element.
  virtual bool FireModalFormSetParamEvent(const std::string& fieldName);
  virtual TGuid GetObjectGUID() = 0;
  // In the remote-workplace edition the form item's DeActivate.
  void DeactivateModalForm();
  // The modal form of the dialog under way (nil outside one).
  const Ptr<IModalForm>& ModalForm() const noexcept { return form_; }

 protected:
  // The form of the kind's object, made on first need.
  const Ptr<IModalForm>& OpenModalForm();
  void DoPrimary();
  void DoFinalize() override;

  Ptr<IFormResources> resources_;
  Ptr<IModalFormX> forms_;
  Ptr<IModalForm> form_;
};

class TLinkedFieldInfoRef : public TLinkedFieldInfoModal {
 public:
  // The script of the parent values (comma text of integers; "" none): a
  // "[PumpData]" script whose values are the bound parameters "~pID0",
  // "~pID1" ... (SetBatchParams); "" for a kind without one.
  virtual std::string GetSQL(TStaticSet& data, const std::string& values);
  virtual void SetHandbookParams(TStaticSet& /*data*/, IModalFormParams& /*params*/) {}

  // The reference dialog: the chosen record's key field goes into the
  // parent (detail index -1: the master record).
  void ShowHandbookForReference(TStaticSet& data, const std::string& fieldName, int detailIndex,
                                const std::string& keyField, TCoolGrid* grid);
  // The same; the parent takes the master's key field and the link of
  // Kind valueKind the detail record's field of that name.
  void ShowHandbookMDReference(TStaticSet& data, const std::string& fieldName, int detailIndex,
                               const std::string& keyField, const std::string& valueKind);
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;

  void InitInnerData(const std::string& parentValue) override;
  void DoneInnerData() override;
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  void InnerFullSynchronizeValues(TStaticSet& data) override;
  bool CanShowHandbookForParent() override { return true; }

  // The batches of the last full synchronisation (values per query).
  const std::vector<int>& Batches() const noexcept { return batches_; }
  // The integers of a comma text as the parameters "pID0" ... of a
  // dataset's script, and their marks ("~pID0,~pID1"; "-1" when none).
  static std::string SetBatchParams(TStaticSet& query, const std::string& values);

 protected:
  void DoFinalize() override;
  // Runs the dialog on the made form; true with the records when chosen.
  bool RunReferenceDialog(TStaticSet& data, const std::string& fieldName, int detailIndex, const char* paramsName,
                          Ptr<TStaticSet>& master, Ptr<TStaticSet>& record);

  Ptr<TStaticSet> inner_;
  std::vector<int> batches_;
};

// "HandBook": any table by SQL (HBTable), shown in the host's handbook
// form {805EABA2-734C-4340-9985-BE1FF61E6972} with the parameter "HBID";
// HBID "2" reads the yardsticks with their demands whatever HBTable says.
class THBLinkedFieldInfo : public TLinkedFieldInfoRef {
 public:
  void SetCustomAttribute(const std::string& name, const std::string& value) override;
  // HBTable, HBID, HBTitle are required ("THBLinkedFieldInfo: отсутствует
  // обязательный атрибут HBTable.").
  void ReadCustomAttributes() override;
  std::string HandbookCaption() override { return title_; }
  bool FireModalFormSetParamEvent(const std::string& fieldName) override;
  TGuid GetObjectGUID() override { return Class_HostHandbookForm; }
  std::string GetSQL(TStaticSet& data, const std::string& values) override;
  void SetHandbookParams(TStaticSet& data, IModalFormParams& params) override;
  void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) override;

  const std::string& HBTable() const noexcept { return table_; }
  const std::string& HBID() const noexcept { return id_; }
  const std::string& HBTitle() const noexcept { return title_; }

 private:
  std::string table_, id_, title_;
  bool hasTable_ = false, hasID_ = false, hasTitle_ = false;
};

// A chosen value: into the view text of the field's grid column when a
// grid with such a column is given, else into the field ("" clears it).
void WriteChosenValue(TStaticSet& data, TCoolGrid* grid, const std::string& fieldName, const std::string& text);

}  // namespace vt::la
