#pragma once
// The parameter panels as views: "Платформа.Представления.ПанельПараметров"
// over a TParamsObjectInspector, with one row adapter per parameter, and
// "Платформа.Представления.ПанельПараметровНовая" over a
// TParamsObjectInspectorEx, whose rows are reached by key through the
// property access adapters. "Объект" in the bags of the row events is the
// row (an object value).
//
// Text tokens of the rows (compared ignoring case): check states
// "mcsUnchecked" 0 ... "mcsCancel" 10 (ParseState; other text 0); edit
// styles and options as comma lists enclosed in commas, a leading "-"
// removes the flags (ParseEditStyle, ParseOptions); value types "ptString"
// 0, "ptInteger" 1, "ptFloat" 2, "ptMemo" 3, "ptDate" 4.

#include <string>
#include <vector>

#include "lib/foundation/ParamBaseItf.h"
#include "platform/controls/ControlViews.h"
#include "platform/grid/Inspector.h"

namespace vt {

// The check-state ordinal of a token; 0 for any other text.
int ParseState(const std::string& token);
// The edit-style or option set after writing a token list to it (current:
// the row's set now). An empty value changes nothing.
unsigned ParseEditStyle(const std::string& value, unsigned current);
unsigned ParseOptions(const std::string& value, unsigned current);
// The value-type ordinal of a token; -1 for any other text.
int ParseValueType(const std::string& token);
// The token of a value type; empty outside the five.
std::string ValueTypeName(int type);

// The strings of a row adapter with the objects attached to them (the
// adapter owns the objects).
struct TValueItems {
  std::vector<std::string> Strings;
  std::vector<Ptr<IInterface>> Objects;
  void Clear() {
    Strings.clear();
    Objects.clear();
  }
};

// One parameter of the panel: an inspector row and its model.
struct IParamsPropertyItf : virtual IObject {
  // The owning view (nil once it is gone).
  virtual Ptr<IView> Get_Owner() = 0;
  virtual Ptr<IParamBase> Get_Model() = 0;
  virtual void Set_Model(const Ptr<IInterface>& model) = 0;
  virtual std::string Get_Caption() = 0;
  virtual void Set_Caption(const std::string& text) = 0;
  // The row's key.
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& text) = 0;
  virtual std::string Get_Value() = 0;
  virtual void Set_Value(const std::string& text) = 0;
  virtual bool Get_Checked() = 0;
  virtual void Set_Checked(bool v) = 0;
  virtual int Get_CheckState() = 0;
  virtual void Set_CheckState(int v) = 0;
  virtual int Get_Level() = 0;
  virtual void Set_Level(int v) = 0;
  // One line per item: name, "=", value.
  virtual std::vector<std::string> Get_PickList() = 0;
  virtual TValueItems& Get_ValueItems() = 0;
  virtual int Get_Index() = 0;
  virtual void Set_Index(int v) = 0;
  virtual bool Get_Enabled() = 0;
  virtual void Set_Enabled(bool v) = 0;
};

// The parameters of a panel view.
struct IParamsPropertyListItf : virtual IObject {
  // The row adapters (IParamsPropertyItf) in order.
  virtual Ptr<IList> Get_ParamsPropertyAdList() = 0;
  // Makes a row that the parameter subsystem added to the inspector a
  // parameter of the panel.
  virtual Ptr<IParamsPropertyItf> AddParamtoList(TParamsProperty* row, const Ptr<IInterface>& model,
                                                 const Ptr<IInterface>& ownerView) = 0;
  // The first adapter whose key is the name exactly (case counts); nil
  // when none.
  virtual Ptr<IParamsPropertyItf> FindParam(const std::string& name) = 0;
  // Removes the first adapter whose key is the name ignoring case, after
  // firing "УдалениеПараметра" {"Параметр": the adapter}; false when none.
  virtual bool RemoveParam(const std::string& name) = 0;
};

// The delegate of one row event of a panel adapter. "ЗакрытьСписок" gives
// each controller its own copy of the bag (with "Обработано" = false) and
// answers true when any copy came back with "Обработано" = true.
class TDelegateParamsPropertyEventWrapper : public TDirectControllerDelegate {
 public:
  using TDirectControllerDelegate::TDirectControllerDelegate;
  void Perform(IParamValues* params) override;
};

// The delegate of one row event of a property access adapter; all
// controllers share the bag.
class TDelegatePropertyEventWrapper : public TDirectControllerDelegate {
 public:
  using TDirectControllerDelegate::TDirectControllerDelegate;
};

class TParamsObjectInspectorView;

// One inspector row as a parameter of the panel. The adapter owns the row:
// its Finalize frees the value items and takes the row out of the
// inspector. Property: "Свернуть"/"Collapsed" (write: collapse or expand;
// every read answers an empty value). Events, after the inherited ones:
// "ПолучитьРезультат", "РаскрытьСписок", "ЗакрытьСписок",
// "ПолучитьСостояниеЧек" (fired only by name), "УстановитьСостояниеЧек",
// "ПолучитьМетку", "УстановитьМетку", "ПолучитьЗначение",
// "УстановитьЗначение", "РедактироватьПоКлику", "Редактировать". New values
// of "УстановитьСостояниеЧек" and "УстановитьЗначение" travel under
// "ИмяПараметра".
class TParamsPropertyAdapter : public TEventedObject, public virtual IParamsPropertyItf {
 public:
  TParamsPropertyAdapter(TParamsProperty* row, IView* owner, const Ptr<IInterface>& model);
  ~TParamsPropertyAdapter() override;

  TParamsProperty* Property() const;
  // The owning view goes.
  void ForgetOwner() { owner_ = nullptr; }
  // Whether the view is the owner (no reference taken: the view may be
  // going).
  bool OwnedBy(const IView* view) const { return owner_ && owner_ == view; }

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

  Ptr<IView> Get_Owner() override;
  Ptr<IParamBase> Get_Model() override { return model_; }
  void Set_Model(const Ptr<IInterface>& model) override { model_ = Query<IParamBase>(model); }
  std::string Get_Caption() override;
  void Set_Caption(const std::string& text) override;
  std::string Get_Name() override;
  void Set_Name(const std::string& text) override;
  std::string Get_Value() override;
  void Set_Value(const std::string& text) override;
  bool Get_Checked() override;
  void Set_Checked(bool v) override;
  int Get_CheckState() override;
  void Set_CheckState(int v) override;
  int Get_Level() override;
  void Set_Level(int v) override;
  std::vector<std::string> Get_PickList() override;
  TValueItems& Get_ValueItems() override { return valueItems_; }
  int Get_Index() override;
  void Set_Index(int v) override;
  bool Get_Enabled() override;
  void Set_Enabled(bool v) override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  TParamsProperty* row() const;
  TParamsProperty* row_;
  std::weak_ptr<void> rowLife_;
  IView* owner_;
  Ptr<IParamBase> model_;
  TValueItems valueItems_;
};

// The parameter panel. Properties, besides the control's:
// "ТолькоЧтение"/"ReadOnly", "Опции"/"Options",
// "РазмерРазделителя"/"SplitSize". Events, besides the control's:
// "ДвойнойКлик", "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши",
// "ПеремещениеМыши" (of the control), the eleven "ДобавлениеПараметра..."
// that the parameter subsystem fires and "УдалениеПараметра".
class TParamsObjectInspectorView : public TControlView, public virtual IParamsPropertyListItf {
 public:
  TParamsObjectInspectorView(TControl* control, bool owning);
  ~TParamsObjectInspectorView() override;
  TParamsObjectInspector* Get_Obj();

  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

  Ptr<IList> Get_ParamsPropertyAdList() override { return adapters(); }
  Ptr<IParamsPropertyItf> AddParamtoList(TParamsProperty* row, const Ptr<IInterface>& model,
                                         const Ptr<IInterface>& ownerView) override;
  Ptr<IParamsPropertyItf> FindParam(const std::string& name) override;
  bool RemoveParam(const std::string& name) override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;
  // The list the adapters are kept in (made on first use).
  virtual Ptr<IList> CreateAdaptersList();

 private:
  Ptr<IList> adapters();
  void forgetAdapters();
  Ptr<IList> adapters_;
};

class TPropertyAccessAdapter;

// The rows of one inspector by key: reading a key gives a new
// TPropertyAccessAdapter over that row (Null when no row has it).
class TPropertiesAccessAdapter : public TBaseObject {
 public:
  explicit TPropertiesAccessAdapter(TParamsObjectInspectorEx* inspector);
  int MapPropName(const std::string& name) override { return 0; }
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;
  TParamsObjectInspectorEx* Inspector() const;

 private:
  QPointer<QWidget> inspector_;
};

// One row of the new panel by Russian and English names: "Заголовок"
// /"Caption", "Имя"/"Name", "Значение"/"Value", "Уровень"/"Level",
// "ВыпадающийСписок"/"PickList" (comma text), "Позиция"/"Position",
// "Разрешен"/"Enabled", "Установлен"/"Checked", "СостояниеМетки"
// /"CheckState" (read the ordinal, write a token), "Свернутый"/"Collapsed",
// "Маска"/"EditMask", "СтильРедактирования"/"EditStyle" and "Опции"
// /"Options" (write only), "ХзЧтоЭто!!!"/"MultiCheckSet" (ignored),
// "Редактируемость"/"ReadOnly", "ТипЗначения"/"ValueType" (write only),
// "Инспектор"/"Inspector" and "Себя"/"Self" (read only). Its twelve events
// are the row's; "ЗакрытьСписок" answers "Обработано", the mark travels as
// "ПроверяемоеЗначение".
class TPropertyAccessAdapter : public TEventedObject {
 public:
  // owning: the adapter frees the row when it goes.
  TPropertyAccessAdapter(TParamsProperty* row, bool owning);
  ~TPropertyAccessAdapter() override;
  TParamsProperty* Property() const;

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;

 private:
  TParamsProperty* row_;
  std::weak_ptr<void> rowLife_;
  QPointer<QWidget> inspector_;
  bool owning_;
};

// The new parameter panel: "Параметры"/"Properties" reads the properties
// adapter of its rows; writes are ignored and no event has a delegate.
class TParamsObjectInspectorExView : public TControlView {
 public:
  TParamsObjectInspectorExView(TControl* control, bool owning);
  TParamsObjectInspectorEx* Get_Obj();
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override {}
  Ptr<IList> EnumProps() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override { return nullptr; }
  void DoFinalize() override;

 private:
  Ptr<TPropertiesAccessAdapter> propertiesAdapter_;
};

}  // namespace vt
