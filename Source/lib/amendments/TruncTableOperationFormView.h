#pragma once
// The operations panel as a view
// ("РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций").
// "СписокОпераций"/"OpersList": written, the operations layer the panel
// shows (a value that is no layer is refused and the panel keeps its
// layer); read under either name, that layer. "СписокВидимыхПолей"
// /"FldVisibleList" (write): the fields whose columns the grid keeps, as
// comma text. Events: "ПоказатьОперации", "СкрытьОперации",
// "ДвойнойКлик", "УдалитьОперации", "ПересчитатьОперацию", each bag with
// "СписокОпераций" = the operations layer and the changed operation the
// current record of the grid's dataset.
//
// The view takes the show, hide, delete and recalculate buttons and the
// grid's double click: show and hide write "Показать_Скрыть" of every
// record (1 and 0 without a selection; with one, the other way round, then
// the selected records to 1 or 0), each change firing "ПоказатьОперации"
// in the first pass and "ДвойнойКлик" in the second; a double click turns
// the current record's flag over ("ДвойнойКлик"); delete removes the
// current record without an event; recalculate fires
// "ПересчитатьОперацию". Hiding never fires "СкрытьОперации" and deleting
// never fires "УдалитьОперации".

#include "lib/amendments/TruncTableOperationForm.h"
#include "platform/controls/ControlViews.h"

namespace vt {

class TTruncTableOperationFormView : public TControlView {
 public:
  TTruncTableOperationFormView(TControl* control, bool owning);
  ~TTruncTableOperationFormView() override;
  TTruncTableOperationForm* Get_Obj();

  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

  void ShowOperations(bool show);
  void DoubleClick();
  void DeleteOperation();
  void Recalculate();

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  // Writes the flag of the current record; fires the event when it changed.
  void setFlag(int value, const char* eventName);
  void unhook();
  QPointer<QWidget> form_;
};

}  // namespace vt
