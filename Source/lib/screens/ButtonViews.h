#pragma once
// Button, bar and navigator views: the push button
// ("Платформа.Представления.Кнопка"), the tool button
// ("…ПанельИнструментов.Кнопка"), the tool bar ("…ПанельИнструментов"), the
// status bar ("…ПанельСтатуса"), the grid's tool button and the data
// navigator ("…НавигаторДанных").
//
// Views hook control events of their own and give the handlers they
// replaced back when they go. Datasets travel as interface values; controls
// and image lists as the integer value of their reference.

#include <memory>

#include "lib/screens/TreeViews.h"

namespace vt {

class TCoolGrid;
class TDBNavigatorEx;
class TDataSource;
class TGridToolButton;
class TStaticSet;

// The modal result of a text: "ОК" (or Latin "OK") 1, "Отмена" 2,
// "Прервать" 3, "Повторить" 4, "Игнорировать" 5, "Да" 6, "Нет" 7; -1 for
// any other text.
int ModalResultOfText(const std::string& text);
// The text of a modal result as listed: 1 "OK" (Latin), 2-7 as above, any
// other result the empty text.
std::string ModalResultText(int result);

// Navigator buttons (bits 1 << TNavigateBtn) named by the words of a text
// ("вначало", "предыдущая", "следующая", "вконец", "вставка", "удаление",
// "редактирование", "сохранение", "отмена", "обновление"), separated by
// commas without blanks; letter case does not count.
unsigned ParseButtonSet(const std::string& text);

// The hooks a view set on its control's events: each keeps the handler it
// replaced and puts it back when the view goes (only while the control
// lives).
class THandlerRestorer {
 public:
  THandlerRestorer() = default;
  THandlerRestorer(const THandlerRestorer&) = delete;
  THandlerRestorer& operator=(const THandlerRestorer&) = delete;
  ~THandlerRestorer() { RestoreAll(); }
  template <class C, class H>
  void Replace(C* control, H C::*member, H handler) {
    H old = control->*member;
    control->*member = std::move(handler);
    QPointer<QWidget> w = control->Widget();
    undo_.push_back([w, member, old] {
      if (auto* c = dynamic_cast<C*>(TControl::ExactOf(w.data()))) c->*member = old;
    });
  }
  void RestoreAll();

 private:
  std::vector<std::function<void()>> undo_;
};

class TButtonView : public TControlView {
 public:
  using TControlView::TControlView;
  TButton* Get_Obj() { return ViewControlAs<TButton>(this, "TButtonView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
};

// Fires "Клик" (and, for a check-style button, "ДоПереключенияСостояния"
// before and "ПослеПереключенияСостояния" after it) from its own click
// handler, set when the view is made.
class TToolButtonView : public TControlView {
 public:
  TToolButtonView(TControl* control, bool owning);
  TToolButton* Get_Obj() { return ViewControlAs<TToolButton>(this, "TToolButtonView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void Clicked(TControl* sender);
  THandlerRestorer hooks_;
};

class TToolBarView : public TControlCompositeView {
 public:
  using TControlCompositeView::TControlCompositeView;
  TToolBar* Get_Obj() { return ViewControlAs<TToolBar>(this, "TToolBarView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
};

class TStatusBarView : public TControlView {
 public:
  using TControlView::TControlView;
  TStatusBar* Get_Obj() { return ViewControlAs<TStatusBar>(this, "TStatusBarView"); }
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 private:
  // Lines "index=value"; absent until first written.
  std::unique_ptr<std::vector<std::string>> panelTexts_, panelSizes_;
  void applyTexts();
  void applySizes();
};

// The after-save event of a grid tool button: "Объект" and "ФлагСбоя".
class TGridButtonEventWrapper : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
};

class TGridToolButtonView : public TControlView {
 public:
  using TControlView::TControlView;
  TGridToolButton* Get_Obj();
  void Init() override;
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  bool updatesPending_ = false;
  THandlerRestorer hooks_;
};

class TDBNavigatorView : public TControlView {
 public:
  TDBNavigatorView(TControl* control, bool owning);
  ~TDBNavigatorView() override;
  TDBNavigatorEx* Get_Obj();
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 private:
  TDataSource* dataSource();
  std::unique_ptr<TDataSource> dataSource_;
  Ptr<TStaticSet> dataSet_;
};

}  // namespace vt
