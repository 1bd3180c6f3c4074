#include "lib/com/VizaZover.h"

#include <QKeyEvent>

#include "lib/com/ShowInterfaceEntry.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/dataset/StaticSet.h"

#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/HostMessages.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/Log.h"
#include "platform/host/Project.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

bool TVizaZoverControl::event(QEvent* e) {
  // F5: the section's primary action.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5 && section_) {
    try {
      section_->DoPrimary();
    } catch (const std::exception& ex) {
      MessageDlg(ex.what(), TMsgDlgType::Error, mbOK);
    }
    return true;
  }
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
  guard_ = control_->Widget();
  control_->SetName(kWaferName);
  control_->SetBounds(0, 0, 640, 480);
  panel_ = NewControl<TPanel>(control_, "pVizaZover");
  panel_->SetBevelOuter(bvNone);
  panel_->SetBevelInner(bvNone);
  panel_->SetCaption("");
  panel_->SetAlign(alClient);
}

TaxVizaZover::~TaxVizaZover() {
  ReleaseManager();
  if (guard_) {
    control_->Detach();
    FreeControl(control_);
  }
}

Ptr<IUserInterface> TaxVizaZover::Find(const std::string& name) const {
  for (const auto& s : screens_)
    if (SameText(s.first, name)) return s.second;
  return nullptr;
}

void TaxVizaZover::SwitchTo(const std::string& name, IParamValues* initialValues) {
  Ptr<IUserInterface> next;
  if (!name.empty()) {
    next = Find(name);
    if (!next) {
      if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(name, next, initialValues))
        throw Exception("Интерфейс с именем " + name + " не зарегистрирован");
      screens_.emplace_back(name, next);
      next->Init(nullptr);
    }
  }
  if (current_) current_->Uninstall(nullptr);
  current_ = next;
  currentName_ = next ? name : std::string();
  screenName_ = name;
  if (current_ && ClientPanel()) current_->Install(panel_, alClient);
}

bool TaxVizaZover::Start(const std::string& name) {
  screenName_ = name;
  initError_.clear();
  try {
    SwitchTo(name, initialValues_.get());
    return true;
  } catch (const std::exception& e) {
    initError_ = e.what();
    MessageDlg(std::string("Ошибка инициализации интерфейса: ") + e.what(), TMsgDlgType::Error, mbOK);
    return false;
  }
}

namespace {
Ptr<IProjectItem> AsItem(const Ptr<IInterface>& p) {
  if (!p) return nullptr;
  return QueryOrRaise<IProjectItem>(p.get());
}
}  // namespace

Ptr<IProjectItem> TaxVizaZover::Get_Project() { return AsItem(project_); }
Ptr<IProjectItem> TaxVizaZover::Get_Parent() { return AsItem(parent_); }

bool TaxVizaZover::CanAction(int action, const AutoVariant&) {
  if (action == vzSetScreenName) return true;
  return project_ && (initialized_ || action == paInit || action == paDone);
}

AutoVariant TaxVizaZover::ExecAction(int action, const AutoVariant& params) {
  // The two section codes pass no check of the protocol.
  if (action == vzCanClose) return AutoVariant(CanClose());
  if (action == vzSetScreenName) {
    if (!params.IsEmpty() && !params.IsNull()) screenName_ = params.AsString();
    return params;
  }
  if (!project_) throw EBaseException("", "", "Не установлена ссылка на project");
  if (!initialized_ && action != paInit && action != paDone)
    throw EBaseException("", "", "Объект \"TaxVizaZover\" не был инициализирован");
  switch (action) {
    case paDoPrimary:
      DoPrimary();
      return AutoVariant(true);
    case paInit:
      if (!initialized_) Init();
      initialized_ = true;
      return AutoVariant(true);
    case paDone:
      initialized_ = false;
      Done();
      return AutoVariant(true);
    case paActivate:
      active_ = true;
      return AutoVariant(active_);
    case paDeActivate:
      active_ = false;
      return AutoVariant(!active_);
    case vzMenuCommand:
      return AutoVariant(false);
    default:
      return AutoVariant();
  }
}

bool TaxVizaZover::Init() {
  screens_.clear();
  initError_.clear();
  try {
    // In order, stopping at the first error: one use of the manager of the
    // section's project, then the remembered screen.
    if (!manager_) {
      Ptr<IProject> project = Query<IProject>(project_);
      if (!project) throw EIntfCastError("", "", "TaxVizaZover.Init: проект не поддерживает IProject");
      Ptr<TLayersManager> m = GetLayersManager(project);
      m->UseManager();
      manager_ = m;
    }
    SwitchTo(screenName_, initialValues_.get());
    return true;
  } catch (const std::exception& e) {
    initError_ = e.what();
    MessageDlg(std::string("Ошибка инициализации интерфейса: ") + e.what(), TMsgDlgType::Error, mbOK);
    return false;
  }
}

void TaxVizaZover::Done() {
  End();
  ReleaseManager();
}

void TaxVizaZover::ReleaseManager() {
  if (!manager_) return;
  Ptr<TLayersManager> m = std::move(manager_);
  manager_ = nullptr;
  try {
    m->FreeManager();
  } catch (const std::exception& e) {
    MessageDlg(std::string("Ошибка финализации интерфейса: ") + e.what(), TMsgDlgType::Error, mbOK);
  }
}

std::string TaxVizaZover::CanClose() {
  // Any error while asking leaves the empty answer.
  try {
    if (initialized_ && current_ && current_->Get_PropertyValue("ЕстьИзменения").AsBool())
      return "Нельзя закрыть интерфейс";
  } catch (const std::exception& e) {
    LogEvent(std::string("TaxVizaZover: ") + e.what(), llWarning);
  }
  return "";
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
  HandleScreenHostMessage(msg, wParam, lParam, current_.get());
}

void TaxVizaZover::DoFinalize() {
  Done();
  initialized_ = false;
  TBaseObject::DoFinalize();
}

}  // namespace vt

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtShowUserInterface(void* project, int edition, const char* name, const char* layerAlias,
                                  const char* const* fields, const char* const* values, int whereCount,
                                  VtSectionCallback callback, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name) {
      CopyEntryError(error, errorSize, "no user interface name given");
      return -1;
    }
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<IObjectFactory> screens = ObjectFactory().GetFactory("System.UserInterfaces");
      if (!screens || !screens->ClassSupported(name)) {
        rc = -2;
        return;
      }
      Ptr<ILayer> layer;
      Ptr<IParamValues> init;
      if (layerAlias && *layerAlias) {
        std::vector<std::string> names, texts;
        for (int i = 0; i < whereCount; ++i) {
          names.emplace_back(fields[i]);
          texts.emplace_back(values[i]);
        }
        layer = OpenLayerWhere(m, layerAlias, names, texts);
        init = Make<TParamValues>();
        init->Set_Value("Слой", Variant(layer));
        // The dataset travels as an object value, never as an address.
        init->Set_Value("НаборДанных", Variant(static_cast<IInterface*>(static_cast<IObject*>(layer->GetData()))));
      }
      // The section is driven as the workplace drives it: project, screen
      // name, Init (the screen is made and installed), Activate, and Done
      // when the window closes.
      auto section = Make<TaxVizaZover>();
      try {
        section->Set_Project(Ptr<IInterface>(static_cast<IInterface*>(static_cast<IProject*>(project))));
        section->ExecAction(vzSetScreenName, AutoVariant(std::string(name)));
        section->SetInitialValues(init);
        section->ExecAction(paInit, AutoVariant());
        if (!section->Current()) throw Exception(section->InitError());
        section->ExecAction(paActivate, AutoVariant());
        rc = callback ? callback(section->Control(), name, context) : 0;
        section->ExecAction(paDone, AutoVariant());
      } catch (...) {
        section->Finalize();
        throw;
      }
      section->Finalize();
    });
    return rc;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
