#pragma once
// The administrator's side of change requests: the selected request headers
// checked to concern one handbook and one version, the comparison of their
// changes side by side with the handbook's own data (one row per competing
// change and one row of the combined result), the accept marks and the
// acceptance of the marked changes into the handbook, every applied record
// linked to its change record.
//
// The comparison's change layer is a "НСИ.Заявки.Изменения" held in memory
// with the column "ТипИзменений"; its field rows are a
// "НСИ.Заявки.Изменения.Поля" kept in its context under "Детализация".

#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerStub;
class TCoolGrid;
class TColumn;
struct TCellDrawInfo;
struct TRecordDrawInfo;

inline constexpr const char* kNciAcceptRequestsController = "НСИ.Заявки.Администратор.ПринятьЗаявки";
inline constexpr const char* kNciSelectRequestsController = "НСИ.Заявки.Администратор.ОпределитьВыделенныеЗаявки";
inline constexpr const char* kNciAdminViewController = "НСИ.Заявки.Администратор.НастроитьИнтерфейс";
inline constexpr const char* kNciBuildTreeController = "НСИ.Заявки.Администратор.СформироватьДеревоИзменений";

inline constexpr const char* kNciCompareMethod = "Сравнение заявок";
inline constexpr const char* kNciOneLayerMessage = "Необходимо выбрать заявки для одного слоя";
inline constexpr const char* kNciOneVersionMessage = "Необходимо выбрать заявки с одинаковой версией слоя";
inline constexpr const char* kNciPerRecordNoIdMessage = "НСИ: подокументная обработка невозможна для записей без ID";
inline constexpr const char* kNciPerRecordCountMessage =
    "НСИ: ошибка при подокументной обработке записи с ID==%s, получено несколько или ни одной записи";
// The link type of a record and the change record applied to it.
inline constexpr int kNciAppliedLinkType = 4;
inline constexpr const char* kNciAutoGroupNoteField = "_AutoGroupDataNote";
inline constexpr const char* kNciGroupFooter = "Записей: %s";

// Colours of the comparison (0x00BBGGRR).
inline constexpr int kNciAdminModified = 10415855;
inline constexpr int kNciAdminDeleted = 8956660;
inline constexpr int kNciAdminAdded = 9038719;
inline constexpr int kNciAdminNotFound = 4210943;
inline constexpr int kNciAdminCellChanged = 15265694;
inline constexpr int kNciAdminTreeResult = 8684676;
inline constexpr int kNciAdminTreeOther = 16382457;

// ---- The comparison's data -----------------------------------------------------------

// The field rows of a comparison's change layer (nil when none).
Ptr<ILayer> NciAdminFieldRows(ILayer* changes);
// Reads the change records and field rows of the requests of the given
// headers (their "FacialAccCls" and "НомерЗаявки") into a change layer held
// in memory. A record changed by one request gets that change as its kind-1
// change; a record changed by several gets each as kind 2 and one result
// change of kind 1 (no personal account, no number) that combines them. An
// addition is always of kind 1.
Ptr<ILayer> NciComparisonChanges(ILayer* headers);
// Writes the administrator's decisions ("Состояние") and resolutions
// ("ПримечаниеАдминистратора") of a comparison's change layer into the
// stored change records, through the change layer's own save; answers how
// many records changed.
int NciSaveDecisions(ILayer* changes);
// The administrator's comparison of the selected request headers (a list of
// header records or identifiers, or a layer whose records are all
// selected): the handbook they change, opened, with their changes laid on
// by "НСИ.Заявки.Администратор.СформироватьДеревоИзменений".
Ptr<ILayer> NciBuildComparison(const Variant& selection);

// ---- Accept marks (the comparison's handbook H, its change layer C) -------------------------

// Marks the current row of H accepted (1) or rejected (0) and carries the
// decision into "Состояние" of its change records, the combined result and
// the details. path: the caption key of H's rows (empty under the header).
void SetAcceptFlagValue(ILayer* h, ILayer* c, const std::string& path, int value);
void ModifyDetailForCaption(ILayer* h, ILayer* c, int value, const std::string& path);
void ModifyDetail(ILayer* d, ILayer* c, int value, const std::string& path);
// The field rows of source added into target (mode 0: target cleared first;
// mode 1: a field target already has takes the source's old value).
void InsertFieldsHistory(TStaticSet& rows, const std::vector<TRecordBuffer>& source, TRecordBuffer targetChange,
                         TStaticSet& changes, int mode);

// ---- Controllers -------------------------------------------------------------------------

// {"СписокДокументов"} -> {"СписокЗаявок", "АлиасСлоя", "ВерсияСлоя"}.
class TRequestBuilder : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// {"Модель"} or {"Детализация", "Заголовок"}; or {"СписокДокументов"}
// (the selected request headers) -> "Модель", the comparison built.
class TBuidLayerWithModifedLayers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// {"Слой", "ПодокументнаяОбработка"}.
class TApplayRequests : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// {"Слой", "Грид"}: one instance per grid.
class TConnectLayerToView : public TBaseObject, public virtual IController {
 public:
  ~TConnectLayerToView() override;
  void Perform(IParamValues* params) override;

  void CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info);
  void CheckCellHintInfo(TColumn* column, std::string& hint);
  void DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info);
  void FieldChange(TField& field);
  // Folding: kind 2 opens the group of the current row, kind 1 closes it.
  void Edit(int kind);
  int NodeGetNodeState();
  int NodeGetNodeImage() { return -1; }
  int GetImageIndex() { return 0; }
  void UpdateDataFromHistory();

 protected:
  void DoFinalize() override;

 private:
  void Unhook();
  Ptr<ILayer> Layer() const;
  Ptr<ILayer> Changes() const;
  TRecordBuffer FindChange(TStaticSet& data, TRecordBuffer row);

  Ptr<ILayerStub> changesStub_;
  Ptr<ILayerStub> layerStub_;
  std::string alias_;
  std::string ownerKey_;
  bool busy_ = false;
  bool hooked_ = false;
  std::function<void(TColumn*, std::string&)> earlierHint_;
};

Ptr<IObject> NewRequestBuilder();
Ptr<IObject> NewBuidLayerWithModifedLayers();
Ptr<IObject> NewApplayRequests();
Ptr<IObject> NewConnectLayerToView();

}  // namespace vt
