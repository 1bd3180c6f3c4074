#pragma once
// The take-from formula editor "Получить данные из слоя": an administrator
// who edits a layer's field descriptions sets up a take-from formula on a
// field: the source layer (chosen in the layer handbook of the host's
// modal forms), the key pairs of both layers, which fields receive which
// source fields with which aggregate, missing fields added to the layer,
// and the formulas written back into the field descriptions.
//
//   FillFormulaGetIn(project, fields, "РольПоля", "Формула", "ИмяПоля", alias);
//
// The caller's dataset is changed only by a save that succeeds: a save that
// fails, and so Cancel after it, leaves the dataset as it was (fields it
// added removed, formulas it wrote put back).

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Variant.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

struct IProject;
class TCoolGrid;

inline constexpr const char* kGetInChooseSourceError = "Слой необходимо выбрать из детализации типа слоля";
inline constexpr const char* kFieldDescriptionsAlias = "Платформа.Слои.ОписанияПолей";

// One field description of the source layer, as its description holds it.
struct TGetInSourceField {
  std::string Name;
  int Role = 0, Type = 0;
  std::vector<std::pair<std::string, Variant>> Values;  // the description's columns
  Variant Value(const std::string& column) const;
};

class TfFormulaGetIn : public TForm {
 public:
  explicit TfFormulaGetIn(IProject* project);
  ~TfFormulaGetIn() override;

  // The caller's dataset, its column names and the alias of the layer it
  // describes; the dataset stays on the edited field.
  void Init(TStaticSet* fields, const std::string& roleColumn, const std::string& formulaColumn,
            const std::string& nameColumn, const std::string& layerAlias);
  // Reads a formula into the grids (anything but a take-from formula leaves
  // them empty).
  void GetInFunction(const std::string& formula);

  // Chooses the source layer in the layer handbook; raises
  // "Слой необходимо выбрать из детализации типа слоля" without a choice.
  void ebSourceLayerEditButtonClick();
  void SetSource(const std::string& name, const std::string& alias);
  const std::string& SourceAlias() const { return sourceAlias_; }

  // Pick lists.
  std::vector<std::string> CurrentFieldNames() const;
  std::vector<std::string> SourceFieldNames() const;
  void btnAutoKeysClick();
  void btnAutoDestClick();
  void btnSelectKeysClick();
  void btnSelectDestClick();
  void cbSingleLineClick();

  // "Сохранить": writes the formulas into the caller's dataset; raises with
  // the dataset as it was before on failure. False when the prefix question
  // was cancelled (nothing written).
  bool Save();
  // One formula for the field (empty when it has no destination record).
  void SetInFunction(const std::string& fieldName, std::string& aggregate, std::string& formula);
  // Appends a field description to the caller's dataset copied from the
  // source field (nothing when the source lacks it).
  static void AddFieldToDataSet(TStaticSet& fields, const std::vector<TGetInSourceField>& source,
                                const std::string& newName, const std::string& sourceName);

  // The source layer's field descriptions (raises when it has none).
  std::vector<TGetInSourceField> GetLayerFieldsDescription(const std::string& alias) const;

  TStaticSet* DestFields() const { return ssDestFields.get(); }
  TStaticSet* Keys() const { return ssKeys.get(); }

  TButtonEdit* ebSourceLayer = nullptr;
  TCoolGrid *cgDestFields = nullptr, *cgKeys = nullptr;
  TEdit *edtFilter = nullptr, *edtPriority = nullptr;
  TCheckBox* cbSingleLine = nullptr;
  TLabel* lblPriority = nullptr;
  TButton *btnAutoDest = nullptr, *btnSelectDest = nullptr, *btnAutoKeys = nullptr, *btnSelectKeys = nullptr,
          *btnSave = nullptr, *btnCancel = nullptr;

 private:
  class TUndo;
  void SelectFields(TStaticSet& grid, const char* sourceColumn);
  void CheckForMissingFields();
  bool CreateFields(TStaticSet& grid, const char* currentColumn, const char* sourceColumn, bool destination,
                    std::string& prefix, bool& asked, TUndo& undo);
  bool UsedAsSource(const std::string& name) const;
  void NewRecord(TStaticSet& ds);

  IProject* project_;
  Ptr<TStaticSet> ssDestFields, ssKeys;
  TStaticSet* fields_ = nullptr;
  std::string roleColumn_, formulaColumn_, nameColumn_, layerAlias_;
  std::string sourceName_, sourceAlias_;
  std::string fieldName_, formula_;
  bool loadedSingleLine_ = false;
};

// Shows the dialog on the dataset's current field until it is cancelled or
// a save succeeds (a failing save shows its message titled "Ошибка" and
// the dialog again). True when saved.
bool FillFormulaGetIn(IProject* project, TStaticSet& fields, const std::string& roleColumn,
                      const std::string& formulaColumn, const std::string& nameColumn,
                      const std::string& layerAlias);

}  // namespace vt
