#pragma once
// The older designer of layer descriptions: a master grid of the layers
// (Vozadi) and five pages for the current layer: its fields (LayerFields),
// its control relations (LayerControlRules), its mandatory controls
// (LayerNeedControl) and the rights of the users and of the groups on it
// (right 6, managing the layer's tasks, and right 7, changing its data, on
// object kind 14000000). It works on the tables directly through the
// scripts of its datasets; every value the user typed travels as a bound
// parameter.
//
// The rights pages show one row per user (group) of the users' (groups')
// layer. A user's box is checked when the right is granted to him or
// inherited from one of his groups, unless he is excluded from it
// ("Искл. право"); saving a row runs only the statements its change needs.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/MasterDetail.h"

namespace vt {
class TMainMenu;
class TColumn;
struct IParam;
}  // namespace vt

namespace vt::la {

inline constexpr TGuid kClsidLayers = TGuid::Parse("{0B634D9F-3324-4899-955F-EC92369AE730}");

inline constexpr const char* kSameNaturalKeys =
    "Невозможно сохранить описание слоя, т.к. присутствуют одинаковые натуральные ключи!";
inline constexpr const char* kBadLayerType = "Неверное значение классификатора";
inline constexpr const char* kPickFromDetail = "Слой необходимо выбрать из детализации типа слоля";
inline constexpr const char* kCheckFormulaGone =
    "Данная операция больше не поддерживается! Используйте новый интерфейс редактора слоев.";
inline constexpr const char* kInheritedNote = "Унаследовано из группы";
// The owner's facial account on the parameter panel (a code of the mask
// 999.99.999.9; with the exact mark that code alone).
inline constexpr const char* kFacialAccParam = "СлоиЛицевойСчет";

class TaxLayers : public TaxMaster5Detail {
 public:
  // The detail numbers.
  enum { dnFields = 1, dnRules = 2, dnControls = 3, dnUsers = 4, dnGroups = 5 };

  explicit TaxLayers(TComServerObject* server);
  ~TaxLayers() override;

  static void Register(TComServerObject& server);

  void GetAxInfo(TGuid& clsid) override { clsid = kClsidLayers; }
  std::string SectionClassName() const override { return "TaxLayers"; }
  // The host's action 105 with an alias: the alias filter starts with it.
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;

  // Reads the layers by the filter of the parameter panel: the layer type
  // ("СлоиТип", a code of the mask 99.99.99.99 with its lower levels), the
  // texts "СлоиИмя" and "СлоиАлиас" (part of the name, of the alias).
  void OpenCaption() override;
  void OpenDetail(int index) override;

  // The drop-down list of a column of the fields grid for the current
  // field (DBNAME, HANDLERNAME, CLSNAME, LinkedFieldName, AGGREGATIONTYPE,
  // LINKEDNAME); empty for another column.
  std::vector<std::string> PickList(const std::string& column);
  // The user chose item index of that list.
  void PickItem(const std::string& column, int index);
  // Whether the column of detail number may be edited on its current row.
  bool CanModifyColumn(int number, const std::string& column);
  // The handbook button of a column: the layer handbook or the
  // enumerations opened modally, their choice copied.
  void HandBook(int number, const std::string& column);
  // A check box of the grids: its state and the user setting it.
  int CheckState(int number, const std::string& column);
  void SetCheckState(int number, const std::string& column, int state);
  // The text of a check cell ("Да", "Нет", or the column's list entry).
  std::string CheckText(int number, const std::string& column);
  // The group headers of the users' rights page for the current row:
  // "CollapsExec", "CollapsModify" and "CollapsAll".
  std::string HeaderText(const std::string& header);

  void CheckFormula();
  // The edit button of FORMULA: the formula editor over the current field
  // with the layer's field names; a changed formula is written back.
  void EditFieldFormula();
  // The edit button of NaturalKey: the natural-key window over the
  // fields; OK writes the order back.
  void EditNaturalKey();
  // "Получить данные из слоя" (ToolButton3): the take-from editor over the
  // fields; the formulas it writes and the fields it adds come back.
  void TakeFromLayer();
  // The cache menu: the layers' descriptions (the project's ILayersMan),
  // the settings (the shared factory, "LayersEntityManager"), both.
  void ClearLayersCache();
  void ClearSettingsCache();
  void ClearAllCaches();
  TMainMenu* LayersMenu() const { return menu_.get(); }

 protected:
  void InitializeItf() override;
  void ActivateInterface() override;
  void DeActivate(const AutoVariant& params) override;
  void CloseConnections() override;
  void InitPKDetail(int number, TStaticSet& detail) override;
  bool RunsStatement(int number, TScriptSection section, int index, TStaticSet& ds, TRecordBuffer buf) override;
  void BeforeApplyUpdates() override;
  void DataSetOperation(int number, TStaticSet& ds, int operation, bool after) override;

 private:
  void buildMenu();
  void buildColumns();
  void labelFields(int number);
  void hookFields(int number);
  void readFields();
  void readUserRights();
  void readGroupRights();
  void rebuildLinkedFieldNames();
  void setDBNameList();
  void formulaChanged();
  void dbNameChanged(const Variant& before);
  void layerTypeChanged();
  void clearLockedColumns();
  void lockColumns(int number);
  std::string panelText(const char* name);
  bool panelExact(const char* name);
  std::vector<std::string> linkedNames();
  TStaticSet& Set(int number) const { return *DataSetNo(number); }

  std::unique_ptr<TMainMenu> menu_;
  std::vector<std::string> fieldNames_;
  std::vector<std::string> dbNames_;
  Ptr<TStaticSet> dbColumns_;
  std::vector<std::pair<std::string, Variant>> linkedFields_;
  std::map<std::string, std::string> remembered_;
  Ptr<IParam> lastParam_;
  bool inFormula_ = false;
  bool hooking_ = false;
  std::string fixedAlias_;
};

}  // namespace vt::la
