#pragma once
// Records that refer to other records.
//
// TLayerCascadeDeleteRecords handles references inside one layer: a
// reference field R of a record holds the value of a key field K of another
// record of the same layer (a parent named by its code). Connected by the
// layers manager to "ДоУдаленияЗаписи" of every prototype whose formulas
// declare a cascade, it asks (mode 0), deletes the referring records (1) or
// clears their references (2) before a record goes. Referring records are
// found by comparing typed values, never through a filter text, and a
// cascade that comes back to a record already being deleted stops there.
//
// "Платформа.Слои.КаскадноеОбновление_Включить" (TEnableCascadeUpdates)
// switches on, per field, the cascade updates and deletes of data access
// (the bits of "FieldFlags"), keeps the confirmation options of the fields
// ("$CascadeOptions", "$CascadeOptions_Obj") and the general flags
// ("$CascadeOptions_Flags") with the layer, and connects the reset of the
// cascade run to the end of the layer's next save. Data access calls it
// itself with "МоментВызова" = 3 for each referring layer a cascade reaches.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kCascadeOptionsVar = "$CascadeOptions";
inline constexpr const char* kCascadeRefersMessage = "Существуют записи ссылающиеся на удаляемую запись!";
inline constexpr const char* kIncompatibleConfirmMessage =
    ". Несовместимые варианты выбора (обновление утверждённых и простановка нулевой даты): ";

class TLayerCascadeDeleteRecords : public TBaseObject, public virtual IController {
 public:
  // K, the mode (0 ask, 1 delete, 2 unlink), R and a field name kept unused.
  TLayerCascadeDeleteRecords(std::string keyField, int mode, std::string refField, std::string fieldName);
  // "НаборДанных": the layer's dataset (required).
  void Perform(IParamValues* params) override;

  const std::string& KeyField() const noexcept { return key_; }
  const std::string& RefField() const noexcept { return ref_; }
  const std::string& FieldName() const noexcept { return field_; }
  int Mode() const noexcept { return mode_; }

 private:
  std::string key_;
  int mode_;
  std::string ref_;
  std::string field_;
};

class TEnableCascadeUpdates : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The confirmation bits of an answer text of up to three comma-separated
// answers; an empty text leaves flags unchanged. Raises when the second
// answer is "N" and the third "Y".
void SetConfirmFlags(const std::string& text, int& flags);

// Puts the creator of TLayerCascadeDeleteRecords into the layers manager's
// handler tables.
void InstallCascadeDeleteCreator();

}  // namespace vt
