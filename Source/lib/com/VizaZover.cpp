#include "lib/com/VizaZover.h"

#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/HostMessages.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/core/Log.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

bool TVizaZoverControl::event(QEvent* e) {
  if (THostMessageEvent* m = THostMessageEvent::Of(e)) {
    // No error may leave the event loop: it is logged.
    try {
      if (section_) section_->HandleMessage(m->Msg, m->WParam, m->Control());
    } catch (const std::exception& ex) {
      LogEvent(std::string("TaxVizaZover: ") + ex.what(), llWarning);
    }
    return true;
  }
  return TControlT<QWidget>::event(e);
}

TaxVizaZover::TaxVizaZover() {
  control_ = new TVizaZoverControl(this);
  control_->SetName(kWaferName);
  control_->SetBounds(0, 0, 640, 480);
  panel_ = NewControl<TPanel>(control_, "pVizaZover");
  panel_->SetBevelOuter(bvNone);
  panel_->SetBevelInner(bvNone);
  panel_->SetCaption("");
  panel_->SetAlign(alClient);
}

TaxVizaZover::~TaxVizaZover() {
  if (control_) {
    control_->Detach();
    FreeControl(control_);
  }
}

Ptr<IUserInterface> TaxVizaZover::Find(const std::string& name) const {
  for (const auto& s : screens_)
    if (SameText(s.first, name)) return s.second;
  return nullptr;
}

void TaxVizaZover::SwitchTo(const std::string& name) {
  Ptr<IUserInterface> next;
  if (!name.empty()) {
    next = Find(name);
    if (!next) {
      if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(name, next))
        throw Exception("Интерфейс с именем " + name + " не зарегистрирован");
      screens_.emplace_back(name, next);
      next->Init(nullptr);
    }
  }
  if (current_) current_->Uninstall(nullptr);
  current_ = next;
  currentName_ = next ? name : std::string();
  if (current_) current_->Install(panel_, alClient);
}

bool TaxVizaZover::Start(const std::string& name) {
  try {
    SwitchTo(name);
    return true;
  } catch (const std::exception& e) {
    MessageDlg(std::string("Ошибка инициализации интерфейса: ") + e.what(), TMsgDlgType::Error, mbOK);
    return false;
  }
}

void TaxVizaZover::DoPrimary() {
  if (auto r = Query<IRefreshable>(current_)) r->Refresh();
}

void TaxVizaZover::End() {
  auto screens = std::move(screens_);
  screens_.clear();
  current_ = nullptr;
  currentName_.clear();
  for (auto& s : screens) {
    try {
      s.second->Uninstall(nullptr);
      s.second->Finalize();
    } catch (const std::exception& e) {
      MessageDlg(std::string("Ошибка финализации интерфейса: ") + e.what(), TMsgDlgType::Error, mbOK);
    }
  }
}

void TaxVizaZover::HandleMessage(int msg, std::intptr_t wParam, TControl* lParam) {
  if (msg == kMsgChangeTab) {
    KeyEvent_ChangeTab(lParam, static_cast<int>(wParam));
  } else if (msg == kMsgShowProperties) {
    if (!current_) return;
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m || !m->GetUserOption(uoInterfaceProperties).AsBool()) return;
    auto bag = Make<TParamValues>();
    bag->Set_Value("Объект", Variant(current_));
    CreateController("Платформа.Интерфейсы.ПоказатьСвойстваОбъекта")->Perform(bag.get());
  }
}

void TaxVizaZover::DoFinalize() {
  End();
  TBaseObject::DoFinalize();
}

}  // namespace vt
