#pragma once
// Documents through the clipboard and the folder and file choices of the
// exchange screens and the synchronization manager:
//   "Платформа.ОперационнаяСистема.ПоместитьОбъектВБуферОбмена": "Объект"
//     (a document; its XML text) put on the clipboard as plain text,
//     whatever "ТипОбъекта" says;
//   "Платформа.ОперационнаяСистема.ПолучитьОбъектИзБуфераОбмена": the text
//     of the clipboard in the format "ТипОбъекта" (1 text, 7 OEM text, 13
//     Unicode text; any other format answers "") -> "Объект", cut at its
//     first zero character;
//   "Платформа.ФайловаяСистема.ДиалогВыбораКаталога": answers the parameter
//     request for "Путь" (any other "ИмяПараметра" is left alone) with a
//     chosen folder, or with the system property "ПутьКПараметрам" when it
//     holds one and "СпрашиватьПутьЕслиЗначениеОтсутсвует" is not true; a
//     cancelled choice raises "Операция отменена";
//   "Платформа.ФайловаяСистема.ДиалогВыбораФайла": the file chosen ->
//     "Результат" ("" when cancelled; several files as comma text).
// The clipboard is the application's (offscreen in runs without a
// display); the choices are the host's dialog service.

#include <string>

#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kFolderDialogControllerName = "Платформа.ФайловаяСистема.ДиалогВыбораКаталога";

class TPutToClipboardController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetToClipboardController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreateFileSelectDialog : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The folder chosen last without a property name (the next start).
  const std::string& LastFolder() const { return lastFolder_; }

 private:
  std::string lastFolder_;
};

// The options of the open dialog the file choice shows.
enum TFileOpenOption : unsigned {
  foHideReadOnly = 1u << 0,
  foOverwritePrompt = 1u << 1,
  foAllowMultiSelect = 1u << 2,
  foPathMustExist = 1u << 3,
  foFileMustExist = 1u << 4,
  foEnableSizing = 1u << 5,
};

struct TFileOpenSetup {
  unsigned Options = 0;
  std::string Title, InitialDir, Filter, DefaultExt;
};

class TShowFileOpenDialog : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The dialog the entries ask for.
  static TFileOpenSetup SetupOf(IParamValues* params);
};

}  // namespace vt
