#pragma once
// Layer balancing, also called splitting (uBalanceTable): the sums of a
// source layer shown distributed over the rows of a splitting layer. The
// splitting rows that share the classification values of a source row
// form its group; each group is shown as a header row (a copy of the
// source row, "Статус_в_группе" 1), its children (2) and a remainder row
// (3) whose sums hold the source total minus the children's sums.
//
// "Платформа.Балансировка.ИнициализироватьИнтерфейс" (a new object per
// request) prepares the splitting layer, loads the groups and sets up the
// grid and the edit locks; four shared controllers serve the splitting
// layer's events. The settings of a source layer are a row of
// "Платформа.Балансировка.Настройки".

#include <cstdint>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCoolGrid;
class TColumn;
class TNodeColumn;
struct TRecordDrawInfo;
struct TCellDrawInfo;

inline constexpr const char* kBalanceTableUnit = "uBalanceTable";

inline constexpr const char* kBalanceInitName = "Платформа.Балансировка.ИнициализироватьИнтерфейс";
inline constexpr const char* kBalanceOnPostName = "Платформа.Балансировка.ПослеПоста";
inline constexpr const char* kBalanceOnScrollName = "Платформа.Балансировка.ОбработатьСмещениеКурсора";
inline constexpr const char* kBalanceSpreadName = "Платформа.Балансировка.Расщепить";
inline constexpr const char* kBalanceBeforeOperationName = "Платформа.Балансировка.ОбработатьСобытие";

inline constexpr const char* kBalanceSettingsAlias = "Платформа.Балансировка.Настройки";

// Balancing fields of the splitting layer.
inline constexpr const char* kBalGroup = "Группа";
inline constexpr const char* kBalStatus = "Статус_в_группе";
inline constexpr const char* kBalFictive = "Поле_Статус";
inline constexpr const char* kBalVisible = "Поле_Видимость";
inline constexpr const char* kBalState = "Поле_Состояние";
inline constexpr const char* kBalStateFix = "Поле_Состояниеfix";
inline constexpr const char* kBalCacheSuffix = "SumCacheField";
// Context of the splitting layer.
inline constexpr const char* kBalSumFieldsVar = "ПоляСуммКеш";
inline constexpr const char* kBalCurrentBufferVar = "CurrentDataBuffer";

// Statuses in a group.
inline constexpr int kBalHeader = 1;
inline constexpr int kBalChild = 2;
inline constexpr int kBalRemainder = 3;

// Colours of the remainder sums: all distributed, and not.
inline constexpr int kBalDoneColor = 9038719;
inline constexpr int kBalOpenColor = 8956660;

// One item of a mapping list: the left side, the right side (both the whole
// item when it has no "=").
struct TBalanceMapItem {
  std::string Left;
  std::string Right;
};
// Cuts a mapping text into items: ";" counts as ",", items end at commas
// and at blanks outside double quotes; empty items are dropped.
std::vector<TBalanceMapItem> ParseBalanceMapping(const std::string& text);

// The sum fields of a splitting layer: each sum's name (the left side of
// its mapping item) with the name of the field that holds its values (the
// right side). Published in the splitting layer's context as
// "ПоляСуммКеш"; "Платформа.Балансировка.Расщепить" takes it as "Поля".
class TBalanceSumFields : public TBaseObject {
 public:
  std::vector<TBalanceMapItem> Items;
};

// The record that was current in a splitting dataset, as
// "Платформа.Балансировка.ОбработатьСмещениеКурсора" leaves it in the
// layer's context: the record's handle with what identifies the record, so
// that a handle whose record is gone (or whose slot another record took) is
// refused rather than read.
class TBalanceRecordHandle : public TBaseObject {
 public:
  TBalanceRecordHandle(TStaticSet& data, TRecordBuffer buffer);
  // The record's buffer in data; NoBuffer when the handle is stale.
  TRecordBuffer Resolve(TStaticSet& data) const;

 private:
  const TStaticSet* data_;
  TRecordBuffer buffer_;
  std::uint64_t group_ = 0;
  int status_ = 0;
  bool groupNull_ = true;
  Variant id_;
};

// Keeps the remainder rows right while the user edits the children; made
// and connected by the init call, once per splitting layer, to
// "ИзменениеЗначенияВПоле", "ПослеПринятияИзменений" and
// "ПослеУдаленияЗаписи". It keeps its own copy of the sum items.
class TBalanceTableReCalcSumFields : public TBaseObject, public virtual IController {
 public:
  explicit TBalanceTableReCalcSumFields(std::vector<TBalanceMapItem> sums) : sums_(std::move(sums)) {}
  void Perform(IParamValues* params) override;
  void SetSums(std::vector<TBalanceMapItem> sums) { sums_ = std::move(sums); }

 private:
  std::vector<TBalanceMapItem> sums_;
};

// The balancing locks' condition: in force on header and remainder rows.
class TBalanceTableBlockDeleteOperation : public TBaseObject,
                                          public virtual IController,
                                          public virtual ILockController {
 public:
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  void Perform(IParamValues* params) override;
};

// "Платформа.Балансировка.ИнициализироватьИнтерфейс".
class TInitBalanceInterface : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  struct TNamedField {
    std::string Name;
    std::string Field;  // field of the dataset ("" when it has none)
  };
  void initCall(IParamValues* params);
  void eventCall(IParamValues* params);
  void bindLayers(IParamValues* params);
  void loadConfigurationData();
  void buildFieldsCache();
  void performLayer(ILayer& split, const Ptr<ILockSchema>& schema);
  void loadBalanceData();
  void connectRecalc(ILayer& split);
  void performGrid(TCoolGrid& grid);
  void createLocks(ILayer& split, const Ptr<ILockSchema>& schema);
  void performBalanceData();

  Ptr<ILayer> source() const;
  Ptr<ILayer> split() const;

  Ptr<ILayerStub> source_;
  Ptr<ILayerStub> split_;
  Ptr<ILayer> example_;
  Ptr<ILayer> settings_;
  TCoolGrid* grid_ = nullptr;
  bool bound_ = false;
  std::vector<TNamedField> srcCls_;    // list 1
  std::vector<TNamedField> splitCls_;  // list 2
  std::vector<TBalanceMapItem> sums_;  // list 3 (name = left, field = right)
  std::vector<std::string> caches_;    // list 4
  std::vector<TNamedField> splitFields_;  // list 5
  std::vector<std::pair<std::string, std::string>> exampleCls_;
};

void InitModule_uBalanceTable();

}  // namespace vt
