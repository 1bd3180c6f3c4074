#pragma once
// Components into a database and out of it:
//   "Платформа.Синхронизация.ЭкспортИмпорт.Импорт": the first import of a
//     folder tree ("Путь" of the manager, asked through the folder dialog):
//     every file read, registry files handed to "Платформа.ЗагрузитьФайлРеестра",
//     the others imported; a component another one references is loaded
//     from its file on demand and not imported again; the run follows the
//     project's progress; a file that cannot be read stops the run naming it;
//   "…ЗагрузитьКомпонентСДиска": "НатуральныйКлюч" -> "ХМЛДокумент", the
//     component's file under the manager's "Путь" when it exists;
//   "…ВнешняяУстановкаКомпонентов": a component document imported through
//     a manager the controller keeps ("СброситьКэш" makes a new one);
//   "…ВнешнееЧтениеКомпонентов": the records of "Слой" exported as
//     components ("Компонент" roots, no deep export) through its own kept
//     manager; "ИспользоватьФайловуюСистему" takes "Путь" from the system
//     property "Платформа.Разработка.ПутьЭкспортаОписанийКомпонентов",
//     "СохранениеКомпонента" names what each document is handed to.

#include <map>
#include <string>

#include "lib/foundation/SynchronizationItf.h"
#include "platform/host/Progress.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kFirstImportControllerName = "Платформа.Синхронизация.ЭкспортИмпорт.Импорт";
inline constexpr const char* kImportSuccessText = "Импорт выполнен успешно.";

class TFirstImportController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // What one run holds (nothing outside a run).
  Ptr<IProgress> Progress;
  std::map<std::string, bool>* Processed = nullptr;  // full file names
  int FileCount = 0;
  // A file name as the set keeps it.
  static std::string FileKey(const std::string& path);
};

class TBeforeImportController : public TBaseObject, public virtual IController {
 public:
  explicit TBeforeImportController(Ptr<TFirstImportController> owner) : owner_(std::move(owner)) {}
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<TFirstImportController> owner_;
  int counter_ = 0;
};

class TAfterImportController : public TBaseObject, public virtual IController {
 public:
  explicit TAfterImportController(Ptr<TFirstImportController> owner) : owner_(std::move(owner)) {}
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<TFirstImportController> owner_;
};

class TFileStreamSourceDocumentImportController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TInstallComponentsExternal : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  ISynchronizationManager* KeptManager() const { return manager_.get(); }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ISynchronizationManager> manager_;
};

class TReadComponentsExternal : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  ISynchronizationManager* KeptManager() const { return manager_.get(); }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ISynchronizationManager> manager_;
};

}  // namespace vt
