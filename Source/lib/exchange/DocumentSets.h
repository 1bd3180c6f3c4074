#pragma once
// Data documents through screens: a set of documents is an XML document
// whose root "Документы" holds the roots ("Компонент" or "Коллекция") of
// single exported documents.
//   "Платформа.Синхронизация.ЭкспортИмпорт.Экспорт": the layer (or the
//     records of "IDЗаписей", a comma list of integers) exported through
//     "Менеджер" with the caller's export options only;
//   "…ЭкспортИмпорт.СформироватьНаборДокументов": "ХМЛДокумент" appended to
//     the set "Документы" of the bag "Коллекция" (made on first use);
//   "…ЭкспортИмпорт.СохранитьДокументВВыбранныйФайл": the document saved
//     into a file the user chooses, appended to a set already there when he
//     says so;
//   "…ЭкспортИмпорт.ИмпортСИнтерфейса": the set of "Объект" (text) read by
//     "Менеджер" document by document into a working layer and its new
//     records (with their composed details) pumped into "Слой"; the layer's
//     "МожноВставить" may forbid it, "ПроверкаВставляемыхДанныхПоСпискуПолей"
//     asks once per value already loaded, "ЛогФайл" gets the one line of
//     what was left out. A text that does not parse or has another root
//     raises after the log is written.

#include <string>

#include "platform/itf/Controller.h"
#include "platform/xml/XmlDom.h"

namespace vt {

inline constexpr const char* kDocumentSetRoot = "Документы";

// A new document whose root "Документы" holds a copy of the document's root.
Ptr<IXmlDocument> WrapInDocumentSet(const Ptr<IXmlDocument>& document);

// The IDs of "IDЗаписей" as the dataset filter reads them ("1,2,3"): blanks
// around the items dropped; false for an item that is no integer.
bool ParseRecordIds(const std::string& text, std::string& ids);

class TExportController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreateInterfaceCollection : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSaveDocumentToFile : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TImportFromInterfaceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
