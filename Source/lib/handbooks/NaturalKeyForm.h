#pragma once
// A layer's natural key: the ordered fields that identify a record across
// databases. In a field-description dataset each field has a position (0:
// not in the key; 1, 2, 3 … the order).
//
//   GenerateNaturalKey(fields, "НатуральныйКлюч")   the next free position
//
//   TfrmNaturalKey form;                            the window that puts the
//   form.InitData(&fields, "НатуральныйКлюч",       current field into the
//                 "ИмяПоля", "НатуральныйКлюч");    key and orders the key
//   if (form.ShowModal() == mrOk) form.UpdateDetailSS();

#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

class TCoolGrid;

// The smallest positive integer no record of the dataset holds in the key
// field; every record counts, also those a filter hides. The dataset keeps
// its position.
int GenerateNaturalKey(TStaticSet& dataset, const std::string& keyField);

class TfrmNaturalKey : public TForm {
 public:
  TfrmNaturalKey();
  ~TfrmNaturalKey() override;

  // Fills the window from the source's current record: the key fields, and
  // the current field with the next free position when it is not among
  // them.
  void InitData(TStaticSet* source, const std::string& captionWord, const std::string& nameField,
                const std::string& keyField);
  // Swap the current row's position with the row before (up) or after it
  // (down); the current row follows its field.
  void bbUpClick();
  void bbDownClick();
  void SwitchNaturalKeys(TBookmark a, TBookmark b);
  // Writes the positions back into the source's records.
  void UpdateDetailSS();

  TStaticSet* Keys() const { return ssNKeys.get(); }

  TCoolGrid* cgNKeys = nullptr;
  TButton *bbUp = nullptr, *bbDown = nullptr, *bbOk = nullptr, *bbCancel = nullptr;

 private:
  void ssNKeysAfterOperation(int operation);

  Ptr<TStaticSet> ssNKeys;
  TStaticSet* source_ = nullptr;
  std::string nameField_, keyField_;
};

}  // namespace vt
