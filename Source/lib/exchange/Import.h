#pragma once
// Import generation: an import described by an import scheme runs as
// script controllers, one per scheme calling one per document parity.
// "Платформа.Импорт.СгенерироватьКонтроллерИмпортаДляСхемы" writes the
// description of the scheme's controller (a script controller) into
// "Платформа.Контроллеры.ОписаниеКонтроллеров" and the script of it into
// a macro of the host's configuration registry; "…ДляСоответствия" writes
// the description of a parity's controller and makes its (empty) macro,
// whose text the developer writes.
//
// Names derived from a scheme or parity name N: the controller C = N +
// "Контроллер"; the procedure E = the part of C after its last point; the
// macro: the element E in the folder of C below "%root%\Объекты\Контроллеры"
// (the edition's root put in), where the controller factory runs it.
//
// The scheme's script is JavaScript, the language of the host's scripts:
// the function E takes the bag, takes "ПользовательскиеПараметры" from it
// (or makes them), makes the receiver pool, opens the change bracket of
// the layers engine ("LayersDataFlow"), calls each parity's controller in
// the order of the scheme with a new bag of the pool and the user
// parameters, and always closes the bracket. Names reach the text only as
// escaped string literals; E, which is the name of the function, must be a
// plain identifier. Lines are separated by a single carriage return.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kGenerateImport4SchemeName = "Платформа.Импорт.СгенерироватьКонтроллерИмпортаДляСхемы";
inline constexpr const char* kGenerateImport4ParityName = "Платформа.Импорт.СгенерироватьКонтроллерИмпортаДляСоответствия";

// The names of the controller of N: the controller, the procedure (the
// macro element) and the macro's folder with the edition's root put in.
struct TImportControllerNames {
  std::string Controller;
  std::string Procedure;
  std::string MacroKey;
};
TImportControllerNames ImportControllerNames(const std::string& name);

// The script of a scheme whose procedure is procedure and whose document
// parities are named parities (in order). Raises EIllegalArgumentException
// when the procedure is no plain identifier.
std::string ImportSchemeMacroText(const std::string& procedure, const std::vector<std::string>& parities);

// A text as a JavaScript string literal in double quotes.
std::string JsStringLiteral(const std::string& text);
// Letters (any alphabet), digits and "_", not starting with a digit.
bool IsPlainIdentifier(const std::string& name);

// Requires "СлойСхемИмпорта": a layer whose current record is the scheme.
class TGenerateImport4Scheme : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Requires "СлойСоответствий": a layer whose current record is the parity.
class TGenerateImport4Parity : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uImport();

}  // namespace vt
