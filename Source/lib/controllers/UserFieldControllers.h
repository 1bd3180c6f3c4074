#pragma once
// Two controllers on the current record or a field of a layer open in a
// screen:
//   "Платформа.ЗадатьПарольПользователю" (TSetUserPassword): "Документ"
//     (layer), "ПолеПользователь" and "ПолеПароль" (field names). The
//     password dialog shows the current record's user; saved, the password
//     field of the record receives the password's salted slow hash (the
//     crypt(3) string of yescrypt, method and salt inside) and the record is
//     posted; the layer is not saved. Cancelled: the record is left as it
//     was. The password itself is never stored, logged or shown.
//   "Платформа.ЗадатьСимволыПоля" (TSetFieldValidChars): "Слой", "ИмяПоля",
//     "Символы": the field's valid characters become the characters of
//     "Символы" (each once), in place of the previous ones; the grid's
//     in-place editor refuses any other typed character.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kSetUserPasswordController = "Платформа.ЗадатьПарольПользователю";
inline constexpr const char* kSetFieldValidCharsController = "Платформа.ЗадатьСимволыПоля";

class TSetUserPassword : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetFieldValidChars : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The stored form of a password: a yescrypt crypt(3) string with a fresh
// random salt. Raises when the system cannot make one.
std::string HashUserPassword(const std::string& password);
// True when the password is the one the stored string was made from.
bool VerifyUserPassword(const std::string& password, const std::string& stored);

// Puts the layer fields' valid characters behind the grid's in-place
// editor (done once at load).
void InstallFieldCharCheck();

}  // namespace vt
