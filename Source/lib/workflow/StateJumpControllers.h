#pragma once
// Checks that a scheme connects to the events of its jumps, and document
// actions that keep the jump history (unit uStateJumpControllers, not in the
// server edition). A check adds errors to the document contexts of the
// jump ("Документы"), which stops the jump for those documents, and
// reports each document's result to the result-marking controller the
// descriptions supply.
//
// Registered names:
//   "Платформа.Состояния.Переходы.ПроверкаЗалоченностиПоляСостоянияДокумента"  TIsDocStateRefLockedController
//   "Платформа.Состояния.Переходы.ПроверкаПринятостиСсылающихсяДокументов"      TIsAcceptedReferredDocumentsControllers
//   "Платформа.Состояния.Переходы.ПолеПричинаОтклоненияПроверитьНаЗаполненность"  TCheckNoEmptyRejectCauseControllers
//   "Платформа.Состояния.Действия.СохранитьДокументы"                           TStateDocumentsCommitControllers
//   "Платформа.Состояния.Переходы.ПроверитьСсылкиНаДокументы"                   TCheckLinksOnDocuments
//   "Платформа.Состояния.Переходы.ОтклонитьЗаявкиСНПА"                          TRejectAuthoritiesLinkedToNPA
//   "Платформа.Состояния.Переходы.УтвердитьДокументы"                           TStateDocumentsApprovedControllers
//   "Платформа.Состояния.Переходы.ВыполнитьДействиеДляДокументов"               TStateDocumentsPerformActionControllers

#include <cstdint>
#include <string>
#include <vector>

#include "lib/foundation/StateItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt::jumps {

inline constexpr const char* kDocStateRefLocked =
    "Платформа.Состояния.Переходы.ПроверкаЗалоченностиПоляСостоянияДокумента";
inline constexpr const char* kReferredAccepted = "Платформа.Состояния.Переходы.ПроверкаПринятостиСсылающихсяДокументов";
inline constexpr const char* kRejectCauseFilled =
    "Платформа.Состояния.Переходы.ПолеПричинаОтклоненияПроверитьНаЗаполненность";
inline constexpr const char* kCommitDocuments = "Платформа.Состояния.Действия.СохранитьДокументы";
inline constexpr const char* kCheckLinks = "Платформа.Состояния.Переходы.ПроверитьСсылкиНаДокументы";
inline constexpr const char* kRejectWithNpa = "Платформа.Состояния.Переходы.ОтклонитьЗаявкиСНПА";
inline constexpr const char* kApproveDocuments = "Платформа.Состояния.Переходы.УтвердитьДокументы";
inline constexpr const char* kPerformAction = "Платформа.Состояния.Переходы.ВыполнитьДействиеДляДокументов";

// Result marking, supplied by the descriptions.
inline constexpr const char* kMarkResults =
    "Платформа.Интерфейсы.РедакторДокументов.Слои.ПроставитьРезультатыКонтроляВДокументе";
inline constexpr const char* kMarkResultsByDataSet =
    "Платформа.Интерфейсы.РедакторДокументов.Слои.ПроставитьРезультатыКонтроляВДокументеЧерезДатаСет";
inline constexpr const char* kFindAndShowLinks = "Платформа.Слои.ЛинкиКДокументу.НайтиИПоказатьМодально";

// A comma list of integers ("11001, 11002"); anything else raises naming
// the value.
std::vector<std::int64_t> ParseDocumentIds(const std::string& text);

class TIsDocStateRefLockedController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Refuses a jump while a record the document refers to (through a handbook
// link of the document's layer or of any of its details) is a document not
// yet approved: its DocStateRef set and its AcceptDate empty. A detail
// record that refers to a record of the checked document itself is not
// reported.
class TIsAcceptedReferredDocumentsControllers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

};

class TCheckNoEmptyRejectCauseControllers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TStateDocumentsCommitControllers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckLinksOnDocuments : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Rejects the requests under review that rest on the rejected documents
// (the transitive links found in "АлиасСлоя"), their reject cause
// "Отклонён определяющий НПА"; each document's layer is saved.
class TRejectAuthoritiesLinkedToNPA : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Performs the named action ("Утвердить" for the approval) on the records
// of "Слой" whose ID is in "ИДДокументов", each saved at once, with a
// history row for each document the action moved.
class TStateDocumentsPerformActionControllers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 protected:
  virtual std::string ActionName(IParamValues* params);
  virtual const char* ClassName() const { return "TStateDocumentsPerformActionControllers"; }
};

class TStateDocumentsApprovedControllers : public TStateDocumentsPerformActionControllers {
 protected:
  std::string ActionName(IParamValues*) override { return "Утвердить"; }
  const char* ClassName() const override { return "TStateDocumentsApprovedControllers"; }
};

void InitModule_uStateJumpControllers();

}  // namespace vt::jumps
