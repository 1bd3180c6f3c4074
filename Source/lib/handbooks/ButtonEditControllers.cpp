/*
 * Keeps the checked items of a drop-down list as a comma list in the edit's caption, the only
 * state the two controllers share. checkItemOf turns the parameters into the edit, its split list
 * and the text of the item; one controller toggles that text and writes the caption back, the
 * other only looks it up.
 */
#include "lib/handbooks/ButtonEditControllers.h"

#include <algorithm>

#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

struct TCheckItem {
  TEdit* Edit;
  std::vector<std::string> Checked;  // the edit's comma list
  std::string Item;                  // the text of the item asked about
};

TCheckItem checkItemOf(const char* cls, IParamValues* params) {
  TEdit* edit = ObjectOf<TEdit>(params->Get_Value("Объект"));
  TListBox* list = ObjectOf<TListBox>(params->Get_Value("Список"));
  if (!edit || !list) throw EBaseException(cls, "Perform", "редактор или его список уже удалены");
  const int index = params->Get_Value("Индекс").AsInt();
  // Tested before Item() is called: a list of 3 items accepts 0 to 2.
  if (index < 0 || index >= list->ItemCount())
    throw EBaseException(cls, "Perform", "индекс " + std::to_string(index) + " вне списка");
  return {edit, Split(edit->Caption(), ',', true, true), list->Item(index)};
}

}  // namespace

void TBtnEditSetCheckStateListController::Perform(IParamValues* params) {
  CheckRequiredParams("TBtnEditSetCheckStateListController", params, {"Объект", "Список", "Индекс", "Состояние"});
  TCheckItem c = checkItemOf("TBtnEditSetCheckStateListController", params);
  auto it = std::find(c.Checked.begin(), c.Checked.end(), c.Item);
  // With the caption "A,C", item "B" gives "A,C,B", and a second call gives "A,C" again. New items
  // go to the end, not to their place in the list.
  if (it == c.Checked.end()) c.Checked.push_back(c.Item);
  else c.Checked.erase(it);
  c.Edit->SetCaption(Join(c.Checked, ","));
}

void TBtnEditGetCheckStateListController::Perform(IParamValues* params) {
  CheckRequiredParams("TBtnEditGetCheckStateListController", params, {"Объект", "Список", "Индекс"});
  TCheckItem c = checkItemOf("TBtnEditGetCheckStateListController", params);
  if (std::find(c.Checked.begin(), c.Checked.end(), c.Item) != c.Checked.end()) params->SetAsInteger("Состояние", 1);
}

}  // namespace vt
