#pragma once
// The workflow on screens: the state buttons of a document grid (one per
// action of the scheme, with the jump history button before them), the
// click that moves the grid's selected documents, in groups when the layer
// has a group size and the user agrees; the side picture of states and the
// state-name column "Состояние документа" of a grid.
//
// The classes share their names with other units' classes (the user locks'
// side picture, the side-picture schemas' index controller), so they live
// in the namespace states.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/StateItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCoolGrid;
class TStaticSet;

namespace states {

inline constexpr const char* kAddStateButtons = "Платформа.Состояния.ДобавитьКнопкиСостояний";
inline constexpr const char* kGetImageIndex = "Платформа.Состояния.ПолучитьИндексКартинки";
inline constexpr const char* kAddSidePictures = "Платформа.Состояния.ПолучитьМетаданныеБоковыхКартинок";
inline constexpr const char* kAddDereferenceStateFld = "Платформа.Состояния.ДобавитьПолеРазыменовкиПоСостоянию";
inline constexpr const char* kSidePicturesBindDef = "Платформа.Состояния.Аспекты.БоковыеКартинкиВнутренний";
inline constexpr const char* kGroupSizeLayer = "Платформа.Версионность.ГрупповаяСменаСостояния_Ограничения";
inline constexpr const char* kBeforeJumpButtonEvent = "ДоСозданияКнопкиПерехода";
inline constexpr const char* kNoLocksVariable = "$System.НеСоздаватьБлокировки";
inline constexpr const char* kDisableOnJumpVariable = "$Control.DisableOnJump";
inline constexpr const char* kPressButton = "Платформа.Представления.ПанельИнструментов.Кнопка.НажатьКнопку";
inline constexpr int kStateButtonsGridTag = 322322;
inline constexpr int kHistoryImageIndex = 612;
inline constexpr const char* kStateNameField = "DocStateRefName";
inline constexpr const char* kStateColumnCaption = "Состояние документа";

// The group size of a document layer: "ЧислоЗаписей" of the row whose
// "АлиасСлоя" is the alias (found by value); 0 when none or not above 0.
int GroupSizeOfLayer(const std::string& alias);

class TAddStateButtonsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The click of one action button.
class TJumpButtonClickController : public TBaseObject, public virtual IController {
 public:
  TJumpButtonClickController(std::string action, Ptr<IStateWorkflow> scheme, Ptr<ILayer> layer, TCoolGrid* grid);
  void Perform(IParamValues* params) override;
  const std::string& ActionName() const { return action_; }

 protected:
  void DoFinalize() override;

 private:
  void massJump(int groupSize);
  std::vector<Ptr<IStatefulDocument>> docs();
  std::string action_;
  Ptr<IStateWorkflow> scheme_;
  Ptr<ILayer> layer_;
  TCoolGrid* grid_;  // the grid outlives its buttons
};

// Raises the pressed detail-display button before the action's click.
class TCloseDetailAction : public TBaseObject, public virtual IController {
 public:
  explicit TCloseDetailAction(Ptr<IInterface> element) : element_(std::move(element)) {}
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override { element_ = nullptr; }

 private:
  Ptr<IInterface> element_;
};

// Clears "ControlResult" and "ControlMessage" of the documents and of their
// parts, and runs the layer's control check (unless "$Control.DisableOnJump");
// a document whose check fails is left as it is and the next one checks
// again. Answers the same list.
Ptr<IList> PrepareDocuments(const Ptr<IList>& documents);

class TAddSidePicturesMetaData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetImageIndexController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The state-name column of one grid; registered by class.
class TAddDereferenceStateFldControllers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The state name of a code; empty for a code no state has.
  std::string NameOfCode(const Variant& code) const;

 protected:
  void DoFinalize() override;

 private:
  // The states of the scheme: code and name, in the scheme's order.
  std::vector<std::pair<int, std::string>> states_;
  TStaticSet* gridData_ = nullptr;
};

}  // namespace states

}  // namespace vt
