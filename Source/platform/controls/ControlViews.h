#pragma once
// Control views: a control wrapped as an evented object with named
// properties (Russian and English names) and named events whose delegates
// the control's events fire. Event wrappers hook one control event each.
//
// What an event wrapper puts into the bag (objects that are not interfaces
// travel as the integer value of their reference):
//   every event:  "Sender" (the control), "View" (the view, an interface),
//                 "Event" (the event's name)
//   mouse:        "Button" (0 left, 1 right, 2 middle), "Shift" (shift-state
//                 bits), "X", "Y"
//   mouse move:   "Shift", "X", "Y"
//   key down/up:  "Key" (key code), "Shift"; a listener may change "Key"
//                 (0 swallows the key)
//   key press:    "Key" (the character as text); a listener may change it
//                 (empty text swallows it)
//   drag over:    "Source" (the dragged control), "X", "Y", "State"
//                 (0 enter, 1 leave, 2 move), "Accept" (Boolean, in and out)
//   drag drop:    "Source", "X", "Y"
//   end drag:     "Target" (0 when not dropped), "X", "Y"
//   context popup:"X", "Y", "Handled" (Boolean, in and out)
//   close query:  "CanClose" (Boolean, in and out)
//   close:        "Action" (0 none, 1 hide, 2 free, 3 minimize; in and out)

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/Layout.h"
#include "platform/itf/EventedObject.h"

namespace vt {

// A live view: a name and its evented object.
struct IView : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& name) = 0;
  virtual Ptr<IEventedObject> Get_EventedObject() = 0;
};

// A view that holds other views: its items by name, added and removed.
struct ICompositeView : virtual IView {
  // The item of the name, ignoring case; nil when none.
  virtual Ptr<IView> FindView(const std::string& name) const = 0;
  virtual void AddView(const Ptr<IView>& view) = 0;
  virtual void RemoveView(const Ptr<IView>& view) = 0;
};

// The control a view wraps.
struct IViewControl : virtual IInterface {
  virtual TControl* Get_Control() = 0;
};

// The control events a wrapper can hook.
enum TControlEventKind : int {
  ceClick, ceDblClick, ceMouseDown, ceMouseUp, ceMouseMove, ceKeyDown, ceKeyUp, ceKeyPress, ceEnter, ceExit,
  ceChange, ceResize, ceDragOver, ceDragDrop, ceStartDrag, ceEndDrag, ceContextPopup,
  ceFormShow, ceFormHide, ceFormActivate, ceFormDeactivate, ceFormCloseQuery, ceFormClose, ceFormCreate,
  ceFormDestroy,
};

class TControlView;

// Fires its named delegate from a control event: notify, mouse, key,
// drag-drop and form events.
class TDelegateStdEventWrapper : public TControllerDelegate {
 public:
  TDelegateStdEventWrapper(std::string eventName, int kind = dkPlain) : TControllerDelegate(std::move(eventName), kind) {}
  // Makes the delegate and hooks the control's event (replacing the handler
  // it had).
  static Ptr<TDelegateStdEventWrapper> CreateEx(const std::string& eventName, TControlView* view,
                                                TControlEventKind event);
  // Takes the hook off the control.
  virtual void Unhook();

 protected:
  TControlEventKind event_ = ceClick;
  TControlView* view_ = nullptr;
  QPointer<QWidget> widget_;
  // Puts back the handler the hook replaced.
  std::function<void(TControl*)> restore_;
  // Builds the bag of the common entries.
  Ptr<IParamValues> NewBag(TControl* sender);
  void Hook();
};

// The drag-over event: its answer comes back through "Accept".
class TDelegateStdWithVarParamEventWrapper : public TDelegateStdEventWrapper {
 public:
  using TDelegateStdEventWrapper::TDelegateStdEventWrapper;
  static Ptr<TDelegateStdWithVarParamEventWrapper> CreateEx(const std::string& eventName, TControlView* view);
};

// The context pop-up event: its answer comes back through "Handled".
class TDelegatePopupMenuEventWrapper : public TDelegateStdEventWrapper {
 public:
  using TDelegateStdEventWrapper::TDelegateStdEventWrapper;
  static Ptr<TDelegatePopupMenuEventWrapper> CreateEx(const std::string& eventName, TControlView* view);
};

// A control as a view. Its properties: "Имя"/"Name", "Подпись"/"Caption",
// "Текст"/"Text", "Видимость"/"Visible", "Доступность"/"Enabled",
// "Подсказка"/"Hint", "ПоказыватьПодсказку"/"ShowHint",
// "Выравнивание"/"Align" ("alTop" ... or its number), "Лево"/"Left",
// "Верх"/"Top", "Ширина"/"Width", "Высота"/"Height", "Тег"/"Tag",
// "Цвет"/"Color", "Курсор"/"Cursor", "Шрифт.Стиль"/"Font.Style",
// "Шрифт.Размер"/"Font.Size", "Ограничения.МинШирина"/"Constraints.MinWidth"
// (and MinHeight, MaxWidth, MaxHeight), "Control" (the control's reference,
// read only). Its events: "Клик", "ДвойнойКлик", "НажатиеКнопкиМыши",
// "ОтпусканиеКнопкиМыши", "ПеремещениеМыши", "НажатиеКнопки",
// "ОтпусканиеКнопки", "ПечатьСимвола", "ПолучениеФокуса", "ПотеряФокуса",
// "Изменение", "ИзменениеРазмеров", "Перетаскивание", "Бросание",
// "НачалоПеретаскивания", "ОкончаниеПеретаскивания", "ВызовМеню"; a form adds
// "ОтображениеФормы", "СкрытиеФормы", "ЗапросНаЗакрытие", "ЗакрытиеФормы",
// "ПриСоздании", "ПриУдалении", and its "ПолучениеФокуса" and
// "ПотеряФокуса" are its activation and deactivation.
class TControlView : public TEventedObject,
                     public virtual IView,
                     public virtual IViewControl,
                     public virtual ILayoutControl,
                     public virtual IRefreshable {
 public:
  // With owning true the control is freed with the view.
  explicit TControlView(TControl* control, bool owning = false);
  ~TControlView() override;

  // The English name of a property name (Russian or English); empty when
  // the view does not know it.
  virtual std::string MapPropertyName(const std::string& name);
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;
  // Called once after construction (views hook their control here).
  virtual void Init() {}

  // IView
  std::string Get_Name() override { return Get_ObjectName(); }
  void Set_Name(const std::string& name) override { Set_ObjectName(name); }
  Ptr<IEventedObject> Get_EventedObject() override { return Ptr<IEventedObject>(this); }
  // IRefreshable: the control is painted again.
  void Refresh() override;
  // IViewControl / ILayoutControl
  TControl* Get_Control() override;
  int Get_Left() override { return layout_->Get_Left(); }
  int Get_Top() override { return layout_->Get_Top(); }
  int Get_Width() override { return layout_->Get_Width(); }
  int Get_Height() override { return layout_->Get_Height(); }
  void SetSize(int w, int h) override { layout_->SetSize(w, h); }
  void SetPosition(int l, int t) override { layout_->SetPosition(l, t); }
  bool Get_Visible() override { return layout_->Get_Visible(); }
  double Get_AlignmentX() override { return layout_->Get_AlignmentX(); }
  double Get_AlignmentY() override { return layout_->Get_AlignmentY(); }
  void Set_AlignmentX(double a) override { layout_->Set_AlignmentX(a); }
  void Set_AlignmentY(double a) override { layout_->Set_AlignmentY(a); }
  Ptr<TDimension> Get_MinimumSize() override { return layout_->Get_MinimumSize(); }
  Ptr<TDimension> Get_MaximumSize() override { return layout_->Get_MaximumSize(); }
  Ptr<TDimension> Get_PreferredSize() override { return layout_->Get_PreferredSize(); }

  // The event names the view offers.
  virtual std::vector<std::string> EventNames();

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;
  // Hooks a standard event of the control for an event of the view's own
  // name (the delegate is unhooked with the view).
  Ptr<IControllerDelegate> HookStdEvent(const std::string& eventName, TControlEventKind kind);

 private:
  QPointer<QWidget> widget_;
  bool owning_;
  Ptr<TLayoutControl> layout_;
  std::vector<Ptr<TDelegateStdEventWrapper>> hooked_;
};

// A windowed control that holds other views. It is also the layout
// container of its control: the layout manager installed on it stays with
// the view, so that views and screens can be placed into it later.
class TControlCompositeView : public TControlView, public virtual ILayoutContainer, public virtual ICompositeView {
 public:
  using TControlView::TControlView;
  // ILayoutContainer (over the view's windowed control)
  Ptr<ILayoutManager> Get_LayoutManager() override;
  void Set_LayoutManager(const Ptr<ILayoutManager>& manager) override;
  void AddControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  void RemoveControl(const Ptr<ILayoutControl>& control) override;
  void DoLayout() override;
  bool IsLeftToRight() override;
  void AddView(const Ptr<IView>& view) override;
  void RemoveView(const Ptr<IView>& view) override;
  int ViewCount() const { return static_cast<int>(views_.size()); }
  Ptr<IView> Views(int index) const { return views_.at(static_cast<std::size_t>(index)); }
  // A child view by name, ignoring case; nil when none.
  Ptr<IView> FindView(const std::string& name) const override;
  // A name that is no property of the control answers the child view of
  // that name (so that object paths reach the children).
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayoutContainer> container();
  std::vector<Ptr<IView>> views_;
  Ptr<TLayoutContainer> container_;
};

// The view for a control: a composite one for windowed controls.
Ptr<TControlView> NewControlView(TControl* control, bool owning);

}  // namespace vt
