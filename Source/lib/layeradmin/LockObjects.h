#pragma once
// Locks of a level of the hierarchical form from its data: a rule (a Lock
// element of the level) forbids inserts, deletes, changes of the details or
// edits of fields while a field of the level's current record, or of the
// current record of an upper level, holds a value (or a given value).
//
//   TLocksControl locks(level, {caption}, true);
//   locks.AddLockInfo(std::make_unique<TLockInfo>(1, "Caption.CLOSED", "", false, true, ...));
//   if (locks.FieldLock("SUMMA")) ...
//
// Cause fields: "FIELD" tests the level's own record; "Caption.FIELD" the
// level above ("Caption.Caption.FIELD" two above); "Root.FIELD" the top
// level (the rest is the field name as it stands, dots included).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"

namespace vt::la {

class TLockInfo {
 public:
  // ownLevel: the level kind that holds the rule (0 caption, 1 detail).
  TLockInfo(int ownLevel, const std::string& causeField, const std::string& causeValue, bool hasCauseValue,
            bool lockAllFields, bool lockDelete, bool lockInsert, bool lockDetails, bool lockDetailsInsert,
            bool lockDetailsDelete);
  virtual ~TLockInfo();

  const std::string& CauseField() const { return causeField_; }
  bool HasCauseValue() const { return hasCauseValue_; }
  const std::string& CauseValue() const { return causeValue_; }
  int CauseLevel() const { return causeLevel_; }
  int OwnLevel() const { return ownLevel_; }
  bool LockAllFields() const { return lockAllFields_; }
  // The ExceptField names.
  std::vector<std::string>& FieldList() { return fieldList_; }
  bool Active() const { return active_; }

  // Tests the cause in the level's record or the upper level's.
  void Calculate(TStaticSet* level, const std::vector<TStaticSet*>& upper);
  bool InsertLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate);
  bool DeleteLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate);
  bool DetailsLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate);
  bool DetailsInsertLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate);
  bool DetailsDeleteLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate);
  // The field rule by the last test (nothing is recalculated).
  bool FieldLock(const std::string& fieldName) const;

 private:
  bool answer(bool flag, TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate);

  std::string causeField_;
  bool hasCauseValue_ = false;
  std::string causeValue_;
  int causeLevel_ = 0;
  int ownLevel_ = 0;
  bool lockAllFields_ = false;
  std::vector<std::string> fieldList_;
  bool lockDelete_ = false, lockInsert_ = false, lockDetails_ = false, lockDetailsInsert_ = false,
       lockDetailsDelete_ = false;
  bool active_ = false;
};

// The rules of one level; the field answers may be kept per record.
class TLocksControl {
 public:
  // The level dataset must have the field "ID".
  TLocksControl(TStaticSet* level, std::vector<TStaticSet*> upper, bool useCache);
  virtual ~TLocksControl();

  void AddLockInfo(std::unique_ptr<TLockInfo> rule);
  int Count() const { return static_cast<int>(rules_.size()); }
  TLockInfo* GetLockInfo(int index) const;
  bool UseCache() const { return useCache_; }
  std::vector<TStaticSet*>& UpperLevels() { return upper_; }

  bool InsertLock();
  bool DeleteLock();
  // flags: bit 2 adds the detail-insert rules, bit 4 the detail-delete ones.
  bool DetailsLock(int flags);
  // Whether the field of the current record is locked.
  bool FieldLock(const std::string& fieldName);

  void CalculateLocks();
  bool GetFieldLock(const std::string& fieldName) const;
  void InitCache();
  void InitCacheRecord();
  void FillCacheRecord();
  bool GetCacheValue(const std::string& fieldName);
  // Drops every record's answers, or refills the current record's.
  void RefreshCache();
  void RefreshCacheRecord();
  TStaticSet* Cache() const { return cache_.get(); }

 private:
  bool locateCurrent();

  std::vector<std::unique_ptr<TLockInfo>> rules_;
  bool useCache_ = false;
  Ptr<TStaticSet> cache_;
  TField* cacheId_ = nullptr;
  TField* levelId_ = nullptr;
  TStaticSet* level_ = nullptr;
  std::vector<TStaticSet*> upper_;
};

}  // namespace vt::la
