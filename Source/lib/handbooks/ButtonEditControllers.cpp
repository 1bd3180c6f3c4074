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
  if (index < 0 || index >= list->ItemCount())
    throw EBaseException(cls, "Perform", "индекс " + std::to_string(index) + " вне списка");
  return {edit, Split(edit->Caption(), ',', true, true), list->Item(index)};
}

}  // namespace

void TButtonEditSetCheck::Perform(IParamValues* params) {
  CheckRequiredParams("TButtonEditSetCheck", params, {"Объект", "Список", "Индекс", "Состояние"});
  TCheckItem c = checkItemOf("TButtonEditSetCheck", params);
  auto it = std::find(c.Checked.begin(), c.Checked.end(), c.Item);
  if (it == c.Checked.end()) c.Checked.push_back(c.Item);
  else c.Checked.erase(it);
  c.Edit->SetCaption(Join(c.Checked, ","));
}

void TButtonEditGetCheck::Perform(IParamValues* params) {
  CheckRequiredParams("TButtonEditGetCheck", params, {"Объект", "Список", "Индекс"});
  TCheckItem c = checkItemOf("TButtonEditGetCheck", params);
  if (std::find(c.Checked.begin(), c.Checked.end(), c.Item) != c.Checked.end()) params->SetAsInteger("Состояние", 1);
}

void RegisterButtonEditControllers() {
  auto ctl = ObjectFactory().GetFactoryAs<IDynamicObjectFactory>("System.Controllers");
  if (!ctl) throw Exception("RegisterButtonEditControllers: фабрика \"System.Controllers\" не зарегистрирована");
  auto reg = ctl->GetClassRegistrator();
  reg->RegisterInstance("Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке", Make<TButtonEditSetCheck>());
  reg->RegisterInstance("Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке", Make<TButtonEditGetCheck>());
}

}  // namespace vt
