#pragma once
// Components as files: a metadata record exported as one exchange document
// is kept as one file named after its natural key, in the folder of the
// block whose descriptor name starts the key ("Платформа.ДескрипторыБлоков";
// client blocks, "ОбластьПрименения" 1, under "_Клиенты"). Paths are built
// with "\" between folders and turned into the system's paths only where a
// file is touched; every such path stays under its root folder.
//
// Controllers (prefix "Платформа.Синхронизация."):
//   "ЭкспортИмпорт.СформироватьИмяФайлаКомпонента": "Менеджер",
//     "НатуральныйКлюч" -> "ИмяФайла" (the folder is made);
//   "ЭкспортИмпорт.ЭкспортДокументаВФайл": the document handed over by
//     "ЭкспортХМЛДокумента" written to its component file;
//   "ЭкспортИмпорт.ЭкспортДокументаВФайлДляДескрипторов": the same, one file
//     per key in the block's export path (asked once per process) or under
//     the manager's "Путь";
//   "ЭкспортИмпорт.ФорматироватьКомпонентПередВыгрузкой": the root's
//     "Владелец", "Класс", "Имя";
//   "ОпределитьПутьВыгрузкиДляБлока": "ИмяБлока" -> "результат";
//   "ЭкспортИмпорт.СообщитьОбОшибке": "Статус" true raises the export's
//     error text (shortened past 300 characters).

#include <string>

#include "lib/foundation/SynchronizationItf.h"
#include "platform/itf/Controller.h"
#include "platform/xml/XmlDom.h"

namespace vt {

// The owner every component root names ("Владелец").
inline constexpr const char* kComponentOwner = "Вантор";
inline constexpr const char* kComponentFileNameControllerName =
    "Платформа.Синхронизация.ЭкспортИмпорт.СформироватьИмяФайлаКомпонента";
inline constexpr const char* kComponentToFileControllerName =
    "Платформа.Синхронизация.ЭкспортИмпорт.ЭкспортДокументаВФайл";
inline constexpr const char* kBlockExportPathControllerName = "Платформа.Синхронизация.ОпределитьПутьВыгрузкиДляБлока";

// The key with each of " * / : > ? \ | and every control byte (NUL
// included) replaced by "_".
std::string ReplaceInvalidPathChars(const std::string& key);

// Folder part ("\"-separated, ending in "\" or empty) and file name of a key
// with the extension: "A.B.C" -> "A\B\" and "C.xml".
void ComponentFolderAndFile(const std::string& key, const std::string& extension, std::string& folder,
                            std::string& file);

// The descriptor folder of a key: "<block>\Компоненты" for the longest
// block name that is a dotted prefix of the key, "_Клиенты\X\Y\Компоненты"
// for a client block "X.Y", else "Компоненты".
std::string ComponentDescriptorFolder(const std::string& key);

// root joined with a relative "\"- or "/"-separated path as a system path;
// empty parts and "." are dropped. Raises when a part is ".." or holds a
// control byte, so the result always lies under root.
std::string PathUnder(const std::string& root, const std::string& relative);

// The file of a component for reading: "Путь" of the manager, the folder
// part and the file name of the (replaced) key; no descriptor folder.
std::string ComponentReadPath(ISynchronizationManager* manager, const std::string& key);

// The export-error text past 300 characters cut after the first blank, tab
// or CR from the 300th on, with "...".
std::string ShortenExportError(const std::string& text);

class TExportImportFormatComponentFileName : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TExportComponentToFile : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TExportComponentToFileDescriptiors : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // 0 not asked yet, 1 the standard path, 2 the manager's.
  int Answer() const { return answer_; }
  void ResetAnswer() { answer_ = 0; }

 private:
  int answer_ = 0;
};

class TFormatComponentXML : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetBlockExportPath : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TExportImportErrorsAlarm : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
