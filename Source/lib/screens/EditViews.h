#pragma once
// Views of the plain input controls: edit, memo, list box, check-list box,
// combo box, picture button and the document framer.
//
// "Элементы" of the list views reads as the reference of the control that
// holds the items; written, it takes the items of such a control (a list
// box, check-list box or combo box, by reference) or of a comma text
// ("а,б,\"в, г\"").

#include "lib/screens/TreeViews.h"

class QIcon;

namespace vt {

class TFramerControl;

// The items of a value: a control's items by reference, or comma text.
std::vector<std::string> ItemsOfValue(const Variant& value);

class TEditView : public TControlView {
 public:
  using TControlView::TControlView;
  TEdit* Get_Obj() { return ViewControlAs<TEdit>(this, "TEditView"); }
  std::vector<std::string> EventNames() override;
};

class TMemoView : public TControlView {
 public:
  using TControlView::TControlView;
  TMemo* Get_Obj() { return ViewControlAs<TMemo>(this, "TMemoView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 private:
  bool wantReturns_ = true;
};

class TListBoxView : public TOwnEventsView {
 public:
  using TOwnEventsView::TOwnEventsView;
  TListBox* Get_Obj() { return ViewControlAs<TListBox>(this, "TListBoxView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  // The selected items' texts in list order, joined by ",".
  std::string SelectedString();
};

class TCheckBoxListView : public TListBoxView {
 public:
  using TListBoxView::TListBoxView;
  TCheckListBox* Get_CheckObj() { return ViewControlAs<TCheckListBox>(this, "TCheckBoxListView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
};

class TComboBoxView : public TControlView {
 public:
  using TControlView::TControlView;
  TComboBox* Get_Obj() { return ViewControlAs<TComboBox>(this, "TComboBoxView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
};

class TSpeedButtonView : public TControlView {
 public:
  TSpeedButtonView(TControl* control, bool owning);
  TSpeedButton* Get_Obj() { return ViewControlAs<TSpeedButton>(this, "TSpeedButtonView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  int ImageIndex() const { return imageIndex_; }
  TImageList* Images() const { return ObjectOf<TImageList>(images_); }
  bool AutoSize() const { return autoSize_; }
  // The width of the glyph on the button (0 without one).
  int GlyphWidth();

 private:
  void updateGlyph();
  void updateWidth();
  int imageIndex_ = -1;
  Variant images_ = Variant::Null();
  bool autoSize_ = false;
};

// The delegate of a check-list event of the button edit. "ЗакрытьСписок"
// gives each controller its own copy of the bag with "Обработано" = false:
// the answer is true when any copy came back true, and a "Текст" a copy
// holds is carried into the bag.
class TDelegateButtonEditEventWrapper : public TDirectControllerDelegate {
 public:
  using TDirectControllerDelegate::TDirectControllerDelegate;
  void Perform(IParamValues* params) override;
};

// The button edit ("Платформа.Представления.КнопкаРедактор"). "Стиль"
// /"EditStyle" (write only) adds the buttons of the comma-separated Russian
// tokens "чек", "выпадающийсписок", "справочник", "вверхниз", "списокчек",
// "календарь" (letter case does not matter; buttons are only added);
// "Items" are the items of its drop-down list (comma text). Events, besides
// the control's: "ПолучитьЧекВСписке" ("Объект" the edit, "Список" the
// list, "Индекс"; answer "Состояние", 0 when nobody answers),
// "УстановитьЧекВСписке" (and "Состояние" = the new state),
// "ЗакрытьСписок" (answer "Обработано"; a "Текст" answered becomes the
// edit's text).
class TButtonEditView : public TOwnEventsView {
 public:
  using TOwnEventsView::TOwnEventsView;
  TButtonEdit* Get_Obj() { return ViewControlAs<TButtonEdit>(this, "TButtonEditView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
};

// The button bits of the button edit's Russian style tokens written to a
// style (bits are only added).
unsigned ButtonEditStyleOfText(const std::string& value, unsigned current);

class TFramerView : public TControlView {
 public:
  using TControlView::TControlView;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
};

}  // namespace vt
