/*
 * Decides from the current records of a level and its upper levels whether inserts, deletes,
 * detail changes or field edits are locked. A TLockInfo tests one cause field and keeps the result
 * in active_; TLocksControl asks its rules in turn, and one locking rule is enough. Field answers
 * can be cached per record ID, filled on first request and kept until refreshed. The cache does
 * not notice new rules or changed data, so RefreshCache or RefreshCacheRecord must follow such
 * changes.
 */
#include "lib/layeradmin/LockObjects.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt::la {

// ---------------------------------------------------------------------------
// TLockInfo

TLockInfo::TLockInfo(int ownLevel, const std::string& causeField, const std::string& causeValue, bool hasCauseValue,
                     bool lockAllFields, bool lockDelete, bool lockInsert, bool lockDetails, bool lockDetailsInsert,
                     bool lockDetailsDelete)
    : hasCauseValue_(hasCauseValue),
      causeValue_(causeValue),
      causeLevel_(ownLevel),
      ownLevel_(ownLevel),
      lockAllFields_(lockAllFields),
      lockDelete_(lockDelete),
      lockDetails_(lockDetails),
      lockDetailsInsert_(lockDetailsInsert),
      lockDetailsDelete_(lockDetailsDelete) {
  // Peels prefixes off the left. With own level 2, "Caption.Caption.F" steps down to level 0 and
  // field "F"; "Root.A.B" gives level 0 and field "A.B". Any other prefix is dropped and the level
  // stays as reached.
  std::string text = causeField;
  for (;;) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
      causeField_ = text;
      break;
    }
    const std::string prefix = text.substr(0, dot);
    const std::string rest = text.substr(dot + 1);
    if (SameText(prefix, "Caption")) {
      --causeLevel_;
      text = rest;
      continue;
    }
    if (SameText(prefix, "Root")) causeLevel_ = 0;
    causeField_ = rest;
    break;
  }
  // A record cannot forbid its own insertion.
  lockInsert_ = lockInsert && causeLevel_ < ownLevel_;
}

TLockInfo::~TLockInfo() = default;

// Index 0 of upper is the top level. Too many "Caption." prefixes make the cause level negative,
// which is reported here and not in the constructor.
void TLockInfo::Calculate(TStaticSet* level, const std::vector<TStaticSet*>& upper) {
  TStaticSet* tested = level;
  if (causeLevel_ != ownLevel_) {
    if (causeLevel_ < 0 || causeLevel_ >= static_cast<int>(upper.size()))
      throw Exception("TLockInfo.Calculate: индекс списка вне диапазона (" + std::to_string(causeLevel_) + ")");
    tested = upper[static_cast<std::size_t>(causeLevel_)];
  }
  if (!tested) throw Exception("TLockInfo.Calculate: нет набора данных уровня " + std::to_string(causeLevel_));
  TField* f = tested->FieldByName(causeField_);
  // With a cause value the texts must match exactly, case included; without one, any non-null
  // value activates the rule.
  active_ = hasCauseValue_ ? f->AsString() == causeValue_ : !f->IsNull();
}

bool TLockInfo::answer(bool flag, TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate) {
  // Recalculates even when the flag is off, so that a following call with recalculate false can
  // rely on active_.
  if (recalculate) Calculate(level, upper);
  return flag && active_;
}

bool TLockInfo::InsertLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate) {
  return answer(lockInsert_, level, upper, recalculate);
}
bool TLockInfo::DeleteLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate) {
  return answer(lockDelete_, level, upper, recalculate);
}
bool TLockInfo::DetailsLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate) {
  return answer(lockDetails_, level, upper, recalculate);
}
bool TLockInfo::DetailsInsertLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate) {
  return answer(lockDetailsInsert_, level, upper, recalculate);
}
bool TLockInfo::DetailsDeleteLock(TStaticSet* level, const std::vector<TStaticSet*>& upper, bool recalculate) {
  return answer(lockDetailsDelete_, level, upper, recalculate);
}

bool TLockInfo::FieldLock(const std::string& fieldName) const {
  if (!active_) return false;
  const bool listed =
      std::any_of(fieldList_.begin(), fieldList_.end(), [&](const std::string& n) { return SameText(n, fieldName); });
  // The list changes its meaning with lockAllFields_: when set, it names the exceptions, so a list
  // of NOTE leaves NOTE free and locks SUMMA; otherwise it names the locked fields.
  return lockAllFields_ ? !listed : listed;
}

// ---------------------------------------------------------------------------
// TLocksControl

TLocksControl::TLocksControl(TStaticSet* level, std::vector<TStaticSet*> upper, bool useCache)
    : useCache_(useCache), level_(level), upper_(std::move(upper)) {
  if (!level_) throw Exception("TLocksControl.Create: нет набора данных уровня");
  levelId_ = level_->FieldByName("ID");
  if (useCache_) InitCache();
}

TLocksControl::~TLocksControl() {
  rules_.clear();
  if (cache_) cache_->Finalize();
}

void TLocksControl::AddLockInfo(std::unique_ptr<TLockInfo> rule) {
  if (rule) rules_.push_back(std::move(rule));
}

TLockInfo* TLocksControl::GetLockInfo(int index) const {
  if (index < 0 || index >= Count()) throw Exception("TLocksControl.GetLockInfo: индекс вне диапазона");
  return rules_[static_cast<std::size_t>(index)].get();
}

// Stops at the first locking rule, so the rules after it keep the result of an earlier test. Call
// CalculateLocks before relying on GetFieldLock.
bool TLocksControl::InsertLock() {
  for (auto& r : rules_)
    if (r->InsertLock(level_, upper_, true)) return true;
  return false;
}

bool TLocksControl::DeleteLock() {
  for (auto& r : rules_)
    if (r->DeleteLock(level_, upper_, true)) return true;
  return false;
}

bool TLocksControl::DetailsLock(int flags) {
  for (auto& r : rules_) {
    bool locked = r->DetailsLock(level_, upper_, true);
    // The flags are bit masks, so 6 asks for both extra checks. The plain details lock is tested
    // whatever the flags say, and its call has just recalculated the rule.
    if (!locked && (flags & 2)) locked = r->DetailsInsertLock(level_, upper_, false);
    if (!locked && (flags & 4)) locked = r->DetailsDeleteLock(level_, upper_, false);
    if (locked) return true;
  }
  return false;
}

void TLocksControl::CalculateLocks() {
  for (auto& r : rules_) r->Calculate(level_, upper_);
}

bool TLocksControl::GetFieldLock(const std::string& fieldName) const {
  for (const auto& r : rules_)
    if (r->FieldLock(fieldName)) return true;
  return false;
}

bool TLocksControl::FieldLock(const std::string& fieldName) {
  // The cache keeps no answer for the key: the rules give it.
  if (useCache_ && !SameText(fieldName, "ID")) return GetCacheValue(fieldName);
  CalculateLocks();
  return GetFieldLock(fieldName);
}

// Gives the cache one integer field per level field, holding 1 for locked and 0 for free, with ID
// as the key. It must run again when the level's fields change: cached lookups answer false for a
// field the cache lacks.
void TLocksControl::InitCache() {
  if (!cache_) cache_ = Make<TStaticSet>();
  cache_->Close();
  cache_->ClearFields();
  cache_->FieldDefs().clear();
  for (int i = 0; i < level_->FieldCount(); ++i) cache_->AddFieldDef(level_->Fields(i)->FieldName(), TFieldType::ftInteger);
  cache_->Open();
  // Fetched anew after each rebuild, because the earlier field object went with ClearFields.
  cacheId_ = cache_->FieldByName("ID");
  cache_->SetIndexFieldNames("ID");
}

// Also moves the cache to the found record, which the reads and edits after it depend on.
bool TLocksControl::locateCurrent() {
  if (cache_->IsEmpty()) return false;
  return cache_->Locate("ID", levelId_->Value());
}

// The cache must be in insert or edit state. The rules are tested once, then asked for each field;
// the key is skipped, as a 0 or 1 would overwrite the record's ID.
void TLocksControl::FillCacheRecord() {
  CalculateLocks();
  for (int i = 0; i < cache_->FieldCount(); ++i) {
    TField* f = cache_->Fields(i);
    if (f == cacheId_) continue;
    f->SetAsInteger(GetFieldLock(f->FieldName()) ? 1 : 0);
  }
}

void TLocksControl::InitCacheRecord() {
  cache_->Append();
  try {
    cacheId_->SetValue(levelId_->Value());
    FillCacheRecord();
    cache_->Post();
  } catch (...) {
    // A failing rule test must not leave a half-filled record pending in the cache.
    cache_->Cancel();
    throw;
  }
}

bool TLocksControl::GetCacheValue(const std::string& fieldName) {
  if (!locateCurrent()) InitCacheRecord();
  TField* f = cache_->FindField(fieldName);
  return f && !f->IsNull() && f->AsInteger() == 1;
}

void TLocksControl::RefreshCache() {
  // Records are filled again one by one as FieldLock asks for them.
  if (useCache_ && cache_) cache_->EmptyDataSet();
}

void TLocksControl::RefreshCacheRecord() {
  if (!useCache_ || !cache_) return;
  if (!locateCurrent()) {
    InitCacheRecord();
    return;
  }
  cache_->Edit();
  try {
    FillCacheRecord();
    cache_->Post();
  } catch (...) {
    cache_->Cancel();
    throw;
  }
}

}  // namespace vt::la
