/*
 * Moves documents and text through the clipboard and asks the user for folders and files, with
 * each controller taking its request from the parameter bag and answering, where it has an answer,
 * into the same bag. The folder choice remembers its outcome, either in a named system property or
 * in the controller object itself, so a later call depends on earlier ones. The file choice first
 * turns the bag into a setup and then copies that into the dialog.
 */
#include "lib/exchange/ExchangeDialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "platform/controls/DrawingApplication.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace vt {

namespace {

// Clipboard formats that hold text.
constexpr int kTextFormat = 1;
constexpr int kOemTextFormat = 7;
constexpr int kUnicodeTextFormat = 13;

// The application's clipboard (offscreen without a display); nil when no
// application can be made (the server edition).
QClipboard* AppClipboard() {
  // Qt's clipboard belongs to the application object, so that must exist before the clipboard is
  // asked for.
  if (!EnsureDrawingApplication()) return nullptr;
  return QGuiApplication::clipboard();
}

std::string OptionalText(IParamValues* params, const char* name) {
  return ParamPresent(params, name) ? params->AsString(name) : std::string();
}

}  // namespace

void TPutToClipboardController::Perform(IParamValues* params) {
  if (!params || !ParamPresent(params, "Объект"))
    throw EBaseException(this, "Perform", "не задан документ (\"Объект\")");
  const Variant object = params->Get_Value("Объект");
  std::string text;
  if (object.IsInterface()) {
    // The node interface is requested, not the document one, so the XML text is that of whatever
    // node was passed.
    Ptr<IXmlNode> node = ItfCast<IXmlNode>(object, "IXMLDOMDocument", true);
    text = node->Xml();
  } else {
    text = object.AsString();
  }
  QClipboard* clipboard = AppClipboard();
  // A missing "Объект" raises, but a missing clipboard ends the call quietly with nothing stored.
  if (!clipboard) return;
  // Always plain text, whatever "ТипОбъекта" names.
  clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TGetToClipboardController::Perform(IParamValues* params) {
  // Without "ТипОбъекта" the format is 0, which matches none of the text formats, so the answer is
  // an empty text.
  const int format = params && params->CheckValue("ТипОбъекта") ? params->AsInteger("ТипОбъекта") : 0;
  std::string text;
  if (format == kTextFormat || format == kOemTextFormat || format == kUnicodeTextFormat)
    if (QClipboard* clipboard = AppClipboard()) {
      text = clipboard->text().toStdString();
      // A std::string can carry zeros inside it, so the cut is explicit: "ab\0cd" becomes "ab".
      if (const std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    }
  params->SetAsString("Объект", text);
}

void TCreateFileSelectDialog::Perform(IParamValues* params) {
  CheckRequiredParams("Диалог выбора пути", params, {"ИмяПараметра"});
  if (!SameText(params->AsString("ИмяПараметра"), "Путь")) return;
  const std::string property = OptionalText(params, "ПутьКПараметрам");
  const bool askAlways = ParamPresent(params, "СпрашиватьПутьЕслиЗначениеОтсутсвует") &&
                         params->AsBoolean("СпрашиватьПутьЕслиЗначениеОтсутсвует");
  const std::string stored = property.empty() ? std::string() : SystemProperties::Get(property);
  if (!stored.empty() && !askAlways) {
    params->SetAsString(kResultParam, stored);
    return;
  }
  // Reached with a stored folder only when asking is forced; that folder is then the starting
  // value, otherwise the last one chosen without a property.
  std::string folder = stored.empty() ? lastFolder_ : stored;
  if (!SelectDirectory("Выбор каталога", folder))
    throw EBaseException(this, "Диалог выбора каталога", "Операция отменена");
  params->SetAsString(kResultParam, folder);
  // The choice is kept in one place only, so a folder chosen for a property does not change the
  // start of requests without one.
  if (!property.empty())
    SystemProperties::Set(property, folder);
  else
    lastFolder_ = folder;
}

TFileOpenSetup TShowFileOpenDialog::SetupOf(IParamValues* params) {
  TFileOpenSetup setup;
  setup.Options = foHideReadOnly | foPathMustExist | foFileMustExist | foEnableSizing;
  if (!params) return setup;
  if (ParamPresent(params, "Мультивыбор") && params->AsBoolean("Мультивыбор")) setup.Options |= foAllowMultiSelect;
  setup.Title = OptionalText(params, "Заголовок");
  setup.InitialDir = OptionalText(params, "СтартоваяДиректория");
  setup.Filter = OptionalText(params, "Фильтр");
  setup.DefaultExt = OptionalText(params, "Расширение");
  if (ParamPresent(params, "ПроверятьСуществование")) {
    const int check = params->AsInteger("ПроверятьСуществование");
    // From the default options 57, a 0 gives 41 (existence not required) and a 1 gives 43
    // (overwrite prompt instead); other values keep 57.
    if (check == 0) setup.Options &= ~foFileMustExist;
    if (check == 1) setup.Options = (setup.Options & ~foFileMustExist) | foOverwritePrompt;
  }
  return setup;
}

void TShowFileOpenDialog::Perform(IParamValues* params) {
  const TFileOpenSetup setup = SetupOf(params);
  TOpenDialog dialog;
  dialog.Title = setup.Title;
  dialog.InitialDir = setup.InitialDir;
  dialog.Filter = setup.Filter;
  dialog.DefaultExt = setup.DefaultExt;
  std::string result;
  if (dialog.Execute()) {
    // Several files come as one text, separated by line breaks.
    std::vector<std::string> chosen;
    for (const std::string& line : Split(dialog.FileName, '\n', false, true))
      if (!line.empty()) chosen.push_back(line);
    // With multiple selection "a.txt" and "b.txt" give "a.txt,b.txt"; without it only the first
    // name is answered.
    if (setup.Options & foAllowMultiSelect)
      result = Join(chosen, ",");
    else if (!chosen.empty())
      result = chosen.front();
  }
  params->SetAsString(kResultParam, result);
}

}  // namespace vt
