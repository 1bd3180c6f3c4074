#pragma once
// Linked fields: a parent field of a layer's dataset kept in step with a
// group of child fields of the same record (a total and its parts, an
// amount and its percentage, a quarter and its months, a copy, a formula).
// One object per parent field; the kind is chosen by name through the
// factory. Values travel between parent and children as text.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"

namespace vt {

class TStaticSet;
class TField;
class TCompiledExpr;

// Link flags.
enum TFieldLinkFlag : std::uint8_t {
  lfActive = 1,        // a change of the child recomputes the parent
  lfNoOverwrite = 2,   // never overwrite a filled child
  lfNoEmpty = 4,       // never write an empty value (or "0" into a numeric child)
  lfHandbook = 16,     // a handbook may be shown for this child
  lfOnlyWhenNull = 32  // fill the child only while it is null
};

// One link: one child field.
struct TFieldLinkInfo {
  TFieldLinkInfo(std::string linkedName, std::uint8_t flags, std::string fieldName)
      : LinkedName(std::move(linkedName)), FieldName(std::move(fieldName)), Flags(flags) {}
  std::string LinkedName;
  std::string FieldName;
  std::uint8_t Flags = 0;
};

// What the field validation asks of a handbook link among the linked
// fields; the handbook link answers it. A linked-field info without it is
// looked up again instead (any other kind).
class IHandbookFieldValidation {
 public:
  virtual ~IHandbookFieldValidation() = default;
  // Whether the typed value of the owner field is acceptable; message: why not.
  virtual bool ValidateFieldChange(TField& field, std::string& message) = 0;
  // The handbook's data is stale and must be read again.
  virtual bool NeedRefresh() = 0;
  virtual void Refresh() = 0;
};

// Base of all kinds.
class TLinkedFieldInfo : public TBaseObject {
 public:
  TLinkedFieldInfo() = default;
  TLinkedFieldInfo(const TLinkedFieldInfo&) = delete;
  TLinkedFieldInfo& operator=(const TLinkedFieldInfo&) = delete;

  const std::string& ParentField() const noexcept { return parent_; }
  void SetParentField(const std::string& name) { parent_ = name; }
  const std::vector<std::unique_ptr<TFieldLinkInfo>>& Links() const noexcept { return links_; }
  bool InnerDataReady() const noexcept { return innerReady_; }
  bool Synchronizing() const noexcept { return synchronizing_; }
  bool Locked() const noexcept { return locked_; }

  void AddLinkedField(const std::string& linkName, const std::string& fieldName, std::uint8_t flags);
  // The link kept under the name (ignoring case), or nil.
  TFieldLinkInfo* GetLinkedFields(const std::string& linkName) const;
  // The first link whose field is the name (ignoring case), or nil.
  TFieldLinkInfo* GetLinkedFieldByName(const std::string& fieldName) const;
  bool IsActiveLink(const std::string& fieldName) const;
  bool IsParentField(const std::string& name) const;

  virtual std::string CreateMapping(const std::string& keyField);
  virtual void InitInnerData(const std::string& parentValue);
  virtual void DoneInnerData();
  virtual std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link);
  virtual bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value);
  virtual bool CanChangeField(TFieldLinkInfo& link, TField& field, const std::string& newText);
  virtual bool LockSynchronizeByActiveField(TStaticSet& data, const std::string& fieldName);
  virtual void InnerFullSynchronizeValues(TStaticSet& data);
  virtual void InnerSynchronizeValues(TStaticSet& data, const std::string& parentValue);
  virtual bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                              std::string& value);
  virtual void SynchronizeValues(TStaticSet& data);
  virtual void FullSynchronizeValues(TStaticSet& data);
  virtual bool CanShowHandbook(const std::string& fieldName);
  virtual bool CanShowHandbookForParent();
  virtual bool CanShowHandbookForLink(TFieldLinkInfo& link);
  virtual bool NeedActivateAfterHandbook();
  virtual void ShowHandbook();
  virtual void LookupByActiveField(TStaticSet& data, const std::string& fieldName);
  virtual bool ValidateValueChange(TStaticSet& data, const std::string& fieldName, std::string& message);
  virtual bool ValidateParentChange(TStaticSet& data, std::string& message);
  virtual bool ValidateLinkedValueChange(TStaticSet& data, TFieldLinkInfo& link, std::string& message);
  virtual void SetDefaultValues();
  virtual void ReadCustomAttributes();
  virtual void SetCustomAttribute(const std::string& name, const std::string& value);
  virtual std::string GetVisibleExpandedColumnLinkedFieldList(const std::string& column);

 protected:
  std::string parent_;
  std::vector<std::unique_ptr<TFieldLinkInfo>> links_;
  bool innerReady_ = false;
  bool synchronizing_ = false;
  bool locked_ = false;
};

// Base of the kinds that need the project.
class TLinkedFieldInfoEx : public TLinkedFieldInfo {
 public:
  virtual void SetProject(const Ptr<IInterface>& project);
  const Ptr<IInterface>& Project() const noexcept { return project_; }
  void SetQueryManager(const Ptr<IInterface>& qm) { queryManager_ = qm; }
  const Ptr<IInterface>& QueryManager() const noexcept { return queryManager_; }
  // True when the process runs as the remote-workplace program.
  bool RemoteWorkplace() const noexcept { return remote_; }

 protected:
  Ptr<IInterface> project_;
  Ptr<IInterface> queryManager_;
  bool remote_ = false;
};

class TSimpleCopyLinkedInfo : public TLinkedFieldInfo {
 public:
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
};

class TSimpleNullCopyLinkedInfo : public TLinkedFieldInfo {
 public:
  bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                      std::string& value) override;
};

class TSumFieldsLinkedInfo : public TLinkedFieldInfo {
 public:
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
};

class TActiveSumFieldsLinkedInfo : public TSumFieldsLinkedInfo {
 public:
  bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                      std::string& value) override;
  bool LockSynchronizeByActiveField(TStaticSet& data, const std::string& fieldName) override;
};

class TSubFieldsLinkedInfo : public TLinkedFieldInfo {
 public:
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
};

class TActiveSubFieldsLinkedInfo : public TSubFieldsLinkedInfo {
 public:
  bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                      std::string& value) override;
  bool LockSynchronizeByActiveField(TStaticSet& data, const std::string& fieldName) override;
};

class TMultiplyFieldsLinkedInfo : public TLinkedFieldInfo {
 public:
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
};

class TPercentValueLinkedInfo : public TLinkedFieldInfo {
 public:
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
  bool GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet& data,
                      std::string& value) override;
  bool LockSynchronizeByActiveField(TStaticSet& data, const std::string& fieldName) override;
  bool ValidateParentChange(TStaticSet& data, std::string& message) override;
  bool ValidateLinkedValueChange(TStaticSet& data, TFieldLinkInfo& link, std::string& message) override;
  // Raises a configuration error naming the field and the kind when the
  // rule lacks its "Percent" or "Value" link.
  void CheckLinks(const std::string& kind) const;
};

class TPercentValueWithNullLinkedInfo : public TPercentValueLinkedInfo {
 public:
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
  bool LockSynchronizeByActiveField(TStaticSet& data, const std::string& fieldName) override;
};

class TQuarterMonthLinkedInfo : public TSumFieldsLinkedInfo {
 public:
  bool InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue, std::string& value) override;
  bool LockSynchronizeByActiveField(TStaticSet& data, const std::string& fieldName) override;
};

class TExpressionListLinkedInfo : public TLinkedFieldInfo {
 public:
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
  void SetCustomAttribute(const std::string& name, const std::string& value) override;
  // Evaluates the formula over a record buffer and writes the result as
  // text into the parent's column of that buffer.
  void CalcBufField(TStaticSet& data, std::int32_t buffer);
  const std::string& Formula() const noexcept { return formula_; }

 private:
  std::string evaluate(TStaticSet& data, std::int32_t buffer);
  std::shared_ptr<const TCompiledExpr> expr_;
  std::string formula_;
};

// A kind for the outside world.
using TLinkedFieldInfoClass = Ptr<TLinkedFieldInfo> (*)();
struct THandlerInfo {
  std::string Name;
  std::string DisplayLabel;  // with surrounding quote characters
  TLinkedFieldInfoClass Class = nullptr;
};

// The kinds by name: the eleven of the layer model registered first, the
// first registration of a name (ignoring case) wins.
class TLinkedFieldInfoFactory {
 public:
  TLinkedFieldInfoFactory();
  void RegisterLinkedFieldInfo(const std::string& name, TLinkedFieldInfoClass cls);
  void RegisterHandlers(const std::vector<THandlerInfo>& handlers);
  // A new object of the kind, or nil when the name is unknown. A percentage
  // kind whose links lack "Percent" or "Value" is checked by CheckedRule.
  Ptr<TLinkedFieldInfo> CreateLinkedFieldInfo(const std::string& name) const;
  // Lines "name=class" in registration order.
  const std::vector<std::string>& Lines() const noexcept { return lines_; }

 private:
  std::vector<std::pair<std::string, TLinkedFieldInfoClass>> kinds_;
  std::vector<std::string> lines_;
};

// Checks a rule once its parent and links are filled in: a percentage rule
// must have both its "Percent" and "Value" links (else a configuration
// error naming the field and the kind).
void CheckLinkedFieldRule(TLinkedFieldInfo& info, const std::string& kind);

// What a customizer does after a field of the dataset changed: the rules
// that have the field as an active child recompute their parent; the rules
// whose parent it is (and not null) recompute their children.
void RouteLinkedFieldChange(const std::vector<Ptr<TLinkedFieldInfo>>& rules, TStaticSet& data, TField& field);

// The class name of a kind object ("TSumFieldsLinkedInfo" ...).
std::string LinkedFieldClassName(const TLinkedFieldInfo& info);

// Routines over kind descriptions (grid set-up of the administration tools).
std::string GetHandlersNamesList(const std::vector<THandlerInfo>& handlers, bool useLabels);
std::string GetHandlersDisplayLabelByName(const std::vector<THandlerInfo>& handlers, const std::string& name);
std::string GetHandlersNameByIndex(const std::vector<THandlerInfo>& handlers, int index);

// "a=F1,b=F2": the field mapped to the name, else the name itself.
std::string MapFieldName(const std::string& mapping, const std::string& name);

}  // namespace vt
