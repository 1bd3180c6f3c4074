#pragma once
// The dialog in which an administrator gives a user a new password: the
// user's name read-only, the password typed twice. The password goes to
// the caller only: it is never logged, and the edits are emptied when the
// dialog closes (the caller reads it from GetPassword afterwards).
//
//   TfSetUserPassword dialog;
//   dialog.SetUser(name);
//   dialog.ShowModal();
//   if (dialog.Saved()) store(dialog.GetPassword());

#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

inline constexpr const char* kPasswordsDiffer = "Пароли не совпадают";

class TfSetUserPassword : public TForm {
 public:
  TfSetUserPassword();
  ~TfSetUserPassword() override;

  void SetUser(const std::string& name);
  // The password saved; empty unless Saved.
  std::string GetPassword() const { return password_; }
  bool Saved() const { return saved_; }

  // Saves when the edits match (the dialog closes), else shows the
  // mismatch in both edits and stays open.
  void btnSaveClick();
  void btnCancelClick();
  // A click into either edit after a mismatch empties and masks both.
  void editPasswd();
  bool MismatchShown() const { return mismatch_; }

  TEdit *eUser = nullptr, *ePasswd = nullptr, *ePasswd2 = nullptr;
  TButton *btnSave = nullptr, *btnCancel = nullptr;

 private:
  void ClearEdits();
  void Wipe(std::string& s);

  std::string password_;
  bool saved_ = false;
  bool mismatch_ = false;
};

}  // namespace vt
