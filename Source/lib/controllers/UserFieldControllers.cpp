/*
 * Sets a user's password and a field's permitted characters on a layer's dataset, and holds the
 * hashing behind the first. The password path runs from the dialog through HashUserPassword into
 * an edit and post of the current record; VerifyUserPassword later recomputes the hash from the
 * stored string. The character path stores a set in the field's settings, and the check installed
 * at load hands the grid's questions to IsValidFieldChar.
 */
#include "lib/controllers/UserFieldControllers.h"

#include <crypt.h>

#include <cstring>
#include <memory>

#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/SetUserPasswordForm.h"
#include "lib/layer/LayerFieldTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/CellChars.h"

namespace vt {

namespace {

// Overwrites a text that held a secret before it is released.
void WipeSecret(std::string& s) {
  // The writes go through a volatile pointer because the compiler could drop plain writes to a
  // text that is about to be discarded.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

struct TUserCryptData {
  crypt_data data;
  ~TUserCryptData() { std::memset(&data, 0, sizeof data); }
};

// The reference outlives the local layer pointer, so the bag must go on holding the layer while
// the caller uses the dataset.
TStaticSet& UserFieldLayerData(IParamValues* params, const char* entry, const char* place) {
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(entry), "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data) throw EVariantTypeCast("", "", std::string(place) + ": в " + entry + ".Data требуется TStaticSet");
  return *data;
}

}  // namespace

std::string HashUserPassword(const std::string& password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // yescrypt, the library's default cost, the salt from the system's
  // random source.
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
    throw Exception("TSetUserPassword: не удалось получить соль для пароля");
  // The work area of crypt_rn takes tens of kilobytes, so it lives on the heap; the library wants
  // it zeroed before its first use.
  auto work = std::make_unique<TUserCryptData>();
  std::memset(&work->data, 0, sizeof work->data);
  const char* hash = crypt_rn(password.c_str(), salt, &work->data, sizeof work->data);
  // The library reports failure by null or by a text that begins with "*", which must not be
  // stored as a hash.
  if (!hash || hash[0] == '*') throw Exception("TSetUserPassword: не удалось вычислить хеш пароля");
  return hash;
}

bool VerifyUserPassword(const std::string& password, const std::string& stored) {
  if (stored.empty() || stored[0] != '$') return false;
  auto work = std::make_unique<TUserCryptData>();
  std::memset(&work->data, 0, sizeof work->data);
  // The stored string serves as the setting: crypt_rn reads method, cost and salt from its
  // beginning, so the same password gives the same string again.
  const char* hash = crypt_rn(password.c_str(), stored.c_str(), &work->data, sizeof work->data);
  if (!hash || hash[0] == '*') return false;
  const std::size_t n = std::strlen(hash);
  if (n != stored.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered over the whole length instead of stopping at the first, so the time
  // taken does not depend on where the strings part.
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(hash[i] ^ stored[i]);
  return diff == 0;
}

void TSetUserPassword::Perform(IParamValues* params) {
  CheckRequiredParams("TSetUserPassword", params, {"Документ", "ПолеПользователь", "ПолеПароль"});
  const std::string userField = params->Get_Value("ПолеПользователь").AsString();
  const std::string passwordField = params->Get_Value("ПолеПароль").AsString();
  TStaticSet& data = UserFieldLayerData(params, "Документ", "TSetUserPassword.Perform");
  TField* user = data.FieldByName(userField);
  TField* password = data.FieldByName(passwordField);
  TfSetUserPassword dialog;
  dialog.SetUser(user->AsString());
  dialog.ShowModal();
  if (!dialog.Saved()) return;
  std::string typed = dialog.GetPassword();
  std::string stored;
  try {
    // Hashing comes before Edit, so a failure here leaves the record untouched. The typed text is
    // wiped on this path as well as on the normal one.
    stored = HashUserPassword(typed);
  } catch (...) {
    WipeSecret(typed);
    throw;
  }
  WipeSecret(typed);
  data.Edit();
  try {
    password->SetAsString(stored);
    data.Post();
  } catch (...) {
    // An error may come while the record is still being edited; Cancel then drops the change, and
    // the cause is raised again.
    if (data.State() != TDataSetState::dsBrowse) data.Cancel();
    throw;
  }
}

void TSetFieldValidChars::Perform(IParamValues* params) {
  CheckRequiredParams("TSetFieldValidChars", params, {"Слой", "ИмяПоля", "Символы"});
  TStaticSet& data = UserFieldLayerData(params, "Слой", "TSetFieldValidChars.Perform");
  TField* field = data.FieldByName(params->Get_Value("ИмяПоля").AsString());
  TLayerFieldSettings* settings = LayerFieldSettings(field);
  // Null settings mean that the field does not belong to a layer and has nowhere to keep the
  // characters.
  if (!settings)
    throw EIllegalArgumentException("TSetFieldValidChars", "Perform",
                                    "поле " + field->FieldName() + " не является полем слоя");
  TCharSet chars;
  chars.AddChars(params->Get_Value("Символы").AsString());
  settings->ValidChars = chars;
}

void InstallFieldCharCheck() {
  SetCellCharCheck([](const TField& field, char32_t c) { return IsValidFieldChar(field, c); });
}

namespace {
// The comma expression runs the installation while the module's statics are initialised; the
// constant exists only for that effect.
const bool kFieldCharCheckInstalled = (InstallFieldCharCheck(), true);
}  // namespace

}  // namespace vt
