/*
 * Runs one section of the host window: screens are created by name on first use, kept in a list,
 * and shown one at a time in a panel. Init takes a use of the layers manager, fills the budget
 * menu, installs the remembered screen and fills the contexts; Done finalizes the screens before
 * it gives the manager back. A new budget or context is stored first and the project refreshed
 * afterwards. The exported functions drive a section around a host callback and open developer
 * forms for the section shown during it, which they share through one global pointer.
 */
#include "lib/com/VizaZover.h"

#include <QCursor>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "lib/com/ShowInterfaceEntry.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/dataset/StaticSet.h"

#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/HostMessages.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/automation/Dispatch.h"
#include "platform/controls/Layout.h"
#include "platform/grid/Grid.h"
#include "platform/core/Log.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/host/Dialogs.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

bool TVizaZoverControl::event(QEvent* e) {
  // F5: the section's primary action.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5 && section_) {
    // Qt does not support exceptions that leave an event handler, so a failed refresh ends here as
    // a message. The key counts as handled even then and never reaches the base class.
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

namespace {
constexpr const char* kCurrentBudgetProperty = "Платформа.ТекущийБюджет";
constexpr const char* kContextsEnum = "Платформа.Контексты";
constexpr const char* kEmptyBudgetList = "Перечень бюджетов пуст для текущего пользователя!";
// Stored as the current budget when the list exists but offers no budget to choose; when there is
// no list at all, "-1" is stored instead.
constexpr const char* kNoBudget = "2147483647";
constexpr const char* kBudgetButton = "btCurrentBudget";
constexpr const char* kMessengerButton = "btMessenger";
// The menu group of the budget items.
constexpr int kBudgetGroup = 2;

// The messenger of the project: nil when the project offers none (or it
// cannot be asked).
Ptr<IMessenger> ProjectMessenger(IInterface* project) {
  Ptr<IMessengerHost> host = ProjectInterface<IMessengerHost>(project, kMessengerHostService);
  if (!host) return nullptr;
  Ptr<IInterface> m = host->Messenger(), out;
  if (!m || Failed(QueryInterface(m.get(), IidOf<IMessenger>(), out))) return nullptr;
  return Query<IMessenger>(out);
}
}  // namespace

namespace {
// A screen whose layout asks for more room than the section has makes the
// section that large (never smaller), so that the host's window, which
// takes the section's size, shows it whole.
void GrowToScreen(TControl* section, const Ptr<IUserInterface>& screen) {
  // Each link may be missing (no screen, no layout container, no manager, no size); the section
  // then keeps its bounds.
  auto container = screen ? Query<ILayoutContainer>(Ptr<IInterface>(screen->Get_View())) : nullptr;
  Ptr<ILayoutManager> manager = container ? container->Get_LayoutManager() : nullptr;
  Ptr<TDimension> size = manager ? manager->PrefferedLayoutSize(container.get()) : nullptr;
  if (!size || !section) return;
  constexpr int kLargest = 4000;
  // The clamp bounds what a layout can ask for. A wish of 5000 x 300 in a section of 614 x 432
  // becomes 4000 x 300, and the section ends up 4000 x 432, since the larger value wins for each
  // side.
  const int width = std::clamp(size->Get_Width(), 0, kLargest), height = std::clamp(size->Get_Height(), 0, kLargest);
  if (width > section->Width() || height > section->Height())
    section->SetBounds(section->Left(), section->Top(), std::max(width, section->Width()),
                       std::max(height, section->Height()));
  // A grid that takes the room the section gives (it and every control
  // around it fill their parents) and whose columns are wider than that
  // room widens the section by the difference, so that its columns are
  // seen without scrolling.
  if (auto* w = dynamic_cast<TWinControl*>(section)) w->Realign();
  // The largest shortfall of the qualifying grids. Grid widths are read after the Realign above,
  // so they reflect the bounds just set.
  int wider = 0;
  for (QTableView* table : section->Widget()->findChildren<QTableView*>()) {
    auto* grid = dynamic_cast<TCoolGrid*>(TControl::Of(table->parentWidget()));
    if (!grid || !table->isVisibleTo(section->Widget())) continue;
    bool fills = true;
    // Walks from the grid up to the section; a single control on the way that is not alClient
    // disqualifies the grid, because widening the section need not widen it.
    for (TControl* c = grid; c && c != section; c = c->Parent()) fills = fills && c->Align() == alClient;
    if (!fills) continue;
    // The width needed to show the columns whole: columns 700, row header 20, frame 1 on both
    // sides and scroll bar 16 make 738. In a grid 600 wide that is 138 too little, so the section
    // grows by 138, up to kLargest.
    const int content = table->horizontalHeader()->length() + table->verticalHeader()->width() +
                        2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    wider = std::max(wider, content - grid->Width());
  }
  if (wider > 0)
    section->SetBounds(section->Left(), section->Top(), std::min(section->Width() + wider, kLargest),
                       section->Height());
}
}  // namespace

TaxVizaZover::TaxVizaZover() {
  control_ = new TVizaZoverControl(this);
  // The destructor touches control_ only while guard_ still tests true.
  guard_ = control_->Widget();
  control_->SetName(kWaferName);
  control_->SetBounds(0, 0, 614, 432);
  panel_ = NewControl<TPanel>(control_, "pVizaZover");
  panel_->SetBevelOuter(bvNone);
  panel_->SetBevelInner(bvNone);
  panel_->SetCaption("");
  panel_->SetAlign(alClient);
  BuildForm();
}

void TaxVizaZover::BuildForm() {
  // The menu "Слои".
  mmLayers_ = std::make_unique<TMainMenu>();
  TMenuItem* n1 = mmLayers_->Items().Add("Слои");
  n1->Name = "N1";
  // An item given no click function gets no handler: this serves the separators and the two items
  // that only open a submenu.
  auto add = [&](const char* name, const char* caption, std::function<void()> click) {
    TMenuItem* it = n1->Add(caption);
    it->Name = name;
    if (click) it->OnClick = [click](TControl*) { click(); };
    return it;
  };
  add("miRefreshAll", "Сбросить кэш", [this] { RefreshAll(); });
  add("N3", "-", nullptr);
  add("miRefreshMeta", "Сбросить кэш слоев", [this] { RefreshMeta(); });
  add("miRefresh", "Сбросить кэш настроек", [this] { RefreshSettings(); });
  miSelectContext_ = add("miSelectContext", "Выбрать контекст", nullptr);
  // A first version of the default item, still without a handler; GenerateContext replaces it and
  // connects it.
  miDefaultContext_ = miSelectContext_->Add("По умолчанию");
  miDefaultContext_->Name = "miDefaultContext";
  miSelectBudget_ = add("miSelectBudget", "Текущий бюджет", nullptr);
  add("N4", "-", nullptr);
  miHideCommitProgress_ = add("miHideCommitProgress", "Скрыть прогресс сохранения", [this] { HideCommitProgressClick(); });

  // The tool buttons "Бюджет" and the message window.
  ilWaferMain_ = std::make_unique<TImageList>(16, 16);
  // The order of the glyphs fixes their indexes: the first is image 0 of the budget button, the
  // second image 1 of the messenger button.
  ilWaferMain_->AddGlyph(0x00804000, "Б");
  ilWaferMain_->AddGlyph(0x00C08000, "С");
  auto buttons = Make<TButtonList>();
  buttons->SetImages(ilWaferMain_.get());
  TButtonListItem& budget = buttons->Add(kBudgetButton);
  budget.ImageIndex = 0;
  budget.Caption = "Бюджет";
  budget.OnClick = [this](TButtonListItem&) { CurrentBudgetClick(); };
  TButtonListItem& messenger = buttons->Add(kMessengerButton);
  messenger.ImageIndex = 1;
  messenger.Hint = "Окно сообщений";
  messenger.OnClick = [this](TButtonListItem&) { MessengerClick(); };

  SetMainMenu(mmLayers_.get());
  SetToolButtonList(buttons);
  // The result of InitSection is dropped here, so a failed Init is visible to callers only through
  // the stored error text and the missing screen.
  OnInit = [this](TProjectSection&, const AutoVariant&) { InitSection(); };
  OnDone = [this](TProjectSection&, const AutoVariant&) { DoneSection(); };
  // The answer is set to true before the refresh starts; it says the action was taken, not that
  // the screen could refresh.
  OnPrimary = [this](TProjectSection&, const AutoVariant&, AutoVariant& result) {
    result = AutoVariant(true);
    DoPrimary();
  };
  OnActivate = [](TProjectSection&, const AutoVariant&) {};
}

TaxVizaZover::~TaxVizaZover() {
  // Covers a section destroyed without Done; after a Done manager_ is already null and the call
  // does nothing.
  ReleaseManager();
  if (guard_) {
    control_->Detach();
    FreeControl(control_);
  }
}

void TaxVizaZover::RegisterClass() {
  Register(vz::TypeLibrary(), "VizaZover",
           [] { return Ptr<IInterface>(static_cast<IProjectSection*>(Make<TaxVizaZover>().get())); },
           ThreadingModel::Single);
}

TMenuItem* TaxVizaZover::MenuItem(const std::string& name) const {
  // After DoFinalize has freed the menu, a lookup yields nullptr instead of reaching into it.
  return mmLayers_ && !name.empty() ? mmLayers_->Items().FindByName(name) : nullptr;
}

Ptr<IUserInterface> TaxVizaZover::Find(const std::string& name) const {
  for (const auto& s : screens_)
    if (SameText(s.first, name)) return s.second;
  return nullptr;
}

// Makes the named screen current, reusing a listed one or creating it; an empty name leaves the
// section without a screen. The new screen is created and initialized before the old one is
// uninstalled, so an error up to that point leaves the old one in place. The initial values reach
// only a newly created screen; a reused one does not see them.
void TaxVizaZover::SwitchTo(const std::string& name, IParamValues* initialValues) {
  Ptr<IUserInterface> next;
  if (!name.empty()) {
    next = Find(name);
    if (!next) {
      if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(name, next, initialValues))
        throw Exception("Интерфейс с именем " + name + " не зарегистрирован");
      // The screen is listed before its Init runs, so End also finalizes a screen whose Init
      // threw.
      screens_.emplace_back(name, next);
      next->Init(nullptr);
    }
  }
  // Both screens use the same panel, so the old one must leave before the new one is installed.
  // Switching to the screen already shown uninstalls and installs it again.
  if (current_) current_->Uninstall(nullptr);
  current_ = next;
  currentName_ = next ? name : std::string();
  // screenName_ is what the next Init will open, while currentName_ belongs to the screen that is
  // current now.
  screenName_ = name;
  // Without a client panel the screen becomes current but is not installed or measured.
  if (current_ && ClientPanel()) {
    current_->Install(panel_, alClient);
    GrowToScreen(control_, current_);
  }
}

bool TaxVizaZover::Start(const std::string& name) {
  // Remembered before the attempt, so a name that fails here is still the one a later Init opens.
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

bool TaxVizaZover::CanAction(int action, const AutoVariant& params) {
  if (action == vzSetScreenName) return true;
  return TDecoratedProjectSection::CanAction(action, params);
}

// A close request is answered with text: an empty string lets the section close, other text is the
// reason against it.
AutoVariant TaxVizaZover::ExecAction(int action, const AutoVariant& params) {
  // The two section codes pass no check of the protocol.
  if (action == vzCanClose) return AutoVariant(CanClose());
  if (action == vzSetScreenName) {
    // Only the name is stored; no screen changes until Init opens it. An empty or null value keeps
    // the earlier name.
    if (!params.IsEmpty() && !params.IsNull()) screenName_ = params.AsString();
    return params;
  }
  return TDecoratedProjectSection::ExecAction(action, params);
}

bool TaxVizaZover::InitSection() {
  screens_.clear();
  initError_.clear();
  try {
    // In order, stopping at the first error: one use of the manager of the
    // section's project, the budgets, the commit-progress switch, the
    // buttons, the remembered screen and the contexts.
    if (!manager_) {
      Ptr<IProject> project = Query<IProject>(ProjectRef());
      if (!project) throw EIntfCastError("", "", "TaxVizaZover.Init: проект не поддерживает IProject");
      Ptr<TLayersManager> m = GetLayersManager(project);
      // manager_ is assigned only after UseManager has returned, so a throw from it leaves nothing
      // for ReleaseManager to give back.
      m->UseManager();
      manager_ = m;
    }
    // Throws when the list holds no budget to choose, which skips every later step: the section
    // then has no screen, and the user sees the message below.
    GenerateBudgetList();
    // The registry holds the lasting value of this switch; HideCommitProgressClick writes it back.
    miHideCommitProgress_->SetChecked(GetUserOptionFromRegistryBool(kSuppressCommitProgressOption));
    CustomizeButtons();
    SwitchTo(screenName_, initialValues_.get());
    GenerateContext();
    return true;
  } catch (const std::exception& e) {
    // Kept beside the message because VtShowUserInterface hands this text on to its caller.
    initError_ = e.what();
    MessageDlg(std::string("Ошибка инициализации интерфейса: ") + e.what(), TMsgDlgType::Error, mbOK);
    return false;
  }
}

void TaxVizaZover::DoneSection() {
  // Screens go first, so that they are finalized while this section still holds its use of the
  // manager.
  End();
  ReleaseManager();
}

// Only a use this section took is given back: Done before Init, or after an
// Init that failed before the use was taken, leaves the manager's count of
// the other users alone.
void TaxVizaZover::ReleaseManager() {
  if (!manager_) return;
  // The member is emptied before the call, so a FreeManager that throws is not repeated by a later
  // Done, Finalize or destructor.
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
    // Only the current screen is asked; ChangeBudget, by contrast, asks all the listed ones.
    if (Initialized() && current_ && current_->Get_PropertyValue("ЕстьИзменения").AsBool())
      return "Нельзя закрыть интерфейс";
  } catch (const std::exception& e) {
    LogEvent(std::string("TaxVizaZover: ") + e.what(), llWarning);
  }
  return "";
}

void TaxVizaZover::DoPrimary() {
  // A screen that does not offer IRefreshable makes this a step without effect.
  if (auto r = Query<IRefreshable>(current_)) r->Refresh();
}

void TaxVizaZover::End() {
  // The list and the current screen are taken out of the members first, so code that runs during
  // Uninstall or Finalize finds no screen in the section, and a second End has nothing to do. An
  // error in one screen is shown and the loop goes on to the next.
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

// Rebuilds the budget menu and settles the current budget: the user's stored one if it is listed,
// else the one with ID 0, else the last listed. The choice is then stored again, so a stored
// budget that is no longer in the list is replaced.
void TaxVizaZover::GenerateBudgetList() {
  // A starting value that stands until a record with ID 0 supplies its IDExt.
  rootExternalID_ = -2;
  Ptr<TButtonList> buttons = ToolButtonList();
  Ptr<TLayersManager> m = FindLayersManager();
  Ptr<ILayer> list = m ? m->GetBudgetsList() : nullptr;
  // Without a budget layer the section works on without budgets: menu item and button disappear
  // and no error is raised. A list that exists but is empty is an error.
  if (!list) {
    SystemProperties::Set(kCurrentBudgetProperty, "-1");
    miSelectBudget_->SetVisible(false);
    if (buttons) buttons->Remove(kBudgetButton);
    return;
  }
  TStaticSet& data = *list->GetData();
  if (data.RecordCount() == 0) {
    SystemProperties::Set(kCurrentBudgetProperty, kNoBudget);
    throw Exception(kEmptyBudgetList);
  }
  const std::int64_t user = GetBudgetForCurrentUser();
  std::int64_t chosen = -1;
  TMenuItem* toCheck = nullptr;
  TMenuItem* last = nullptr;
  miSelectBudget_->Clear();
  for (data.First(); !data.Eof(); data.Next()) {
    // Records of level 0 get no menu item and cannot be chosen.
    if (data.FieldByName("BUDGETLEVEL")->AsInteger() == 0) continue;
    TMenuItem* item = miSelectBudget_->Add(data.FieldByName("Name")->AsString());
    item->Tag = static_cast<int>(data.FieldByName("ID")->AsLargeInt());
    item->SetChecked(false);
    item->GroupIndex = kBudgetGroup;
    last = item;
    // The stored budget wins wherever it stands in the list. With 7 stored and the IDs 0, 5, 7,
    // chosen goes from -1 to 0 and then to 7; with the order 7, 0 it stays 7, because 0 is taken
    // only while chosen is still -1. toCheck follows the same steps.
    if (item->Tag == user) chosen = user;
    if (item->Tag == 0) {
      if (chosen == -1) chosen = 0;
      rootExternalID_ = data.FieldByName("IDExt")->AsLargeInt();
    }
    if (chosen == item->Tag) toCheck = item;
    item->OnClick = [this, item](TControl*) { ChangeBudget(item); };
  }
  // With fewer than two items there is nothing to select, so the submenu and the button go, and a
  // sole budget is taken whatever was stored.
  if (miSelectBudget_->Count() < 2) {
    miSelectBudget_->SetVisible(false);
    if (last && last->Tag >= 0) chosen = last->Tag;
    if (buttons) buttons->Remove(kBudgetButton);
  }
  // Neither the stored budget nor ID 0 was found: with 9 stored and the IDs 5 and 7, the last
  // item, 7, is taken and checked.
  if (chosen == -1 && last && last->Tag >= 0) {
    chosen = last->Tag;
    toCheck = last;
  }
  // Reached, for example, when every record was of level 0, so that the list had records but the
  // menu got no items.
  if (chosen == -1) {
    SystemProperties::Set(kCurrentBudgetProperty, kNoBudget);
    throw Exception(kEmptyBudgetList);
  }
  if (toCheck) toCheck->SetChecked(true);
  // The loop left the dataset at its end; the caption and the IDExt below are read from the record
  // this call moves to.
  data.Locate("ID", Variant(static_cast<long long>(chosen)));
  // The button may have been removed above, in which case there is no caption to set.
  if (TButtonListItem* b = buttons ? buttons->Find(kBudgetButton) : nullptr) {
    b->Caption = data.FieldByName("Name")->AsString();
    buttons->Changed();
  }
  if (chosen != 0) SetBudgetForCurrentUser(chosen, data.FieldByName("IDExt")->AsLargeInt());
  else SetBudgetForCurrentUser(0, rootExternalID_);
}

void TaxVizaZover::GenerateContext() {
  Ptr<TLayersManager> m = manager_ ? manager_ : FindLayersManager();
  const std::string user = GetContextForCurrentUser();
  // The items of an earlier Init go; "По умолчанию" stays first.
  miSelectContext_->Clear();
  // Clear has removed the item the member pointed to, so the pointer has to be renewed before
  // ChangeContext compares captions with it.
  miDefaultContext_ = miSelectContext_->Add("По умолчанию");
  miDefaultContext_->Name = "miDefaultContext";
  if (m) {
    Ptr<TStaticSet> values = m->GetEnumStore().GetEnum(kContextsEnum);
    for (values->First(); !values->Eof(); values->Next()) {
      TMenuItem* item = miSelectContext_->Add(values->FieldByName("Name")->AsString());
      // The stored context is a caption. If it matches no value of the enumeration and is not
      // empty, no item is checked.
      item->SetChecked(item->Caption() == user);
      item->SetVisible(true);
      item->OnClick = [this, item](TControl*) { ChangeContext(item); };
    }
  }
  TMenuItem* def = miDefaultContext_;
  if (user.empty()) def->SetChecked(true);
  def->OnClick = [this, def](TControl*) { ChangeContext(def); };
}

void TaxVizaZover::CheckOnly(TMenuItem* parent, TMenuItem* item) {
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Items(i) != item && parent->Items(i)->Checked()) parent->Items(i)->SetChecked(false);
  item->SetChecked(true);
}

void TaxVizaZover::RefreshProject() {
  if (Ptr<IProjectManager> pm = ProjectManager()) pm->ExecProjectAction(kProjectActionRefresh, AutoVariant(0));
}

void TaxVizaZover::ChangeContext(TMenuItem* item) {
  // Choosing the context already in force does nothing, which spares the caches and the project a
  // refresh.
  if (item->Checked()) return;
  // The default context is stored as an empty string, the same value by which GenerateContext
  // recognizes it. Storing comes before the refreshes, so what is reloaded sees the new context.
  SetContextForCurrentUser(item->Caption() == miDefaultContext_->Caption() ? std::string() : item->Caption());
  CheckOnly(miSelectContext_, item);
  RefreshAll();
  RefreshProject();
}

void TaxVizaZover::ChangeBudget(TMenuItem* item) {
  // Unsaved changes of any screen: the user decides, in the order of names.
  auto screens = screens_;
  // A copy is sorted, so the order of the section's own list stays as it was.
  std::stable_sort(screens.begin(), screens.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, screen] : screens) {
    bool changed = false;
    try {
      // A screen that fails to answer counts as unchanged: the error is logged and the user is not
      // asked about it.
      changed = screen->Get_PropertyValue("ЕстьИзменения").AsBool();
    } catch (const std::exception& e) {
      LogEvent(std::string("TaxVizaZover: ") + e.what(), llWarning);
    }
    // Any answer but yes ends the change before anything has been stored, so the old budget stays
    // in force.
    if (changed && MessageDlg("На интерфейсе " + name +
                                  " есть несохранённые изменения, которые будут утрачены. Все равно продолжить?",
                              TMsgDlgType::Confirmation, mbYesNo, "Несохранённые изменения") != mrYes)
      return;
  }
  if (item->Checked()) return;
  const std::int64_t id = item->Tag == rootExternalID_ ? 0 : item->Tag;
  SetBudgetForCurrentUser(id, rootExternalID_);
  // The popup holds copies: the item of the same budget in the menu is
  // checked too.
  for (int i = 0; i < miSelectBudget_->Count(); ++i)
    if (miSelectBudget_->Items(i)->Tag == item->Tag) CheckOnly(miSelectBudget_, miSelectBudget_->Items(i));
  item->SetChecked(true);
  RefreshProject();
}

void TaxVizaZover::CurrentBudgetClick() {
  if (!budgetPopup_) budgetPopup_ = std::make_unique<TPopupMenu>();
  // The popup is refilled at each click, so its captions and checks match the menu at that moment.
  budgetPopup_->Items().Clear();
  for (int i = 0; i < miSelectBudget_->Count(); ++i) {
    TMenuItem* from = miSelectBudget_->Items(i);
    TMenuItem* copy = budgetPopup_->Items().Add(from->Caption());
    copy->Tag = from->Tag;
    copy->SetChecked(from->Checked());
    copy->GroupIndex = from->GroupIndex;
    copy->SetEnabled(from->Enabled());
    copy->OnClick = [this, copy](TControl*) { ChangeBudget(copy); };
  }
  Ptr<TButtonList> buttons = ToolButtonList();
  if (buttons) {
    buttons->SetDown(kBudgetButton, true);
    // The button stays down while the popup is open. The popup object is reused, so the connection
    // must end after one firing; otherwise each click would add another handler. The handler holds
    // its own reference to the button list.
    QObject::connect(budgetPopup_->Menu(), &QMenu::aboutToHide, budgetPopup_->Menu(), [buttons] {
      buttons->SetDown(kBudgetButton, false);
    }, Qt::SingleShotConnection);
  }
  const QPoint at = QCursor::pos();
  budgetPopup_->Popup(at.x(), at.y());
}

void TaxVizaZover::CustomizeButtons() {
  bool available = false;
  try {
    Ptr<IMessenger> m = ProjectMessenger(ProjectRef().get());
    // An error while asking counts as not available, so the button is removed then too.
    available = m && m->Available();
  } catch (const std::exception& e) {
    LogEvent(std::string("TaxVizaZover: ") + e.what(), llWarning);
  }
  if (!available)
    if (Ptr<TButtonList> buttons = ToolButtonList()) buttons->Remove(kMessengerButton);
}

void TaxVizaZover::MessengerClick() {
  // The messenger is looked up anew at each click; if the project offers none by then, nothing
  // happens.
  if (Ptr<IMessenger> m = ProjectMessenger(ProjectRef().get())) m->Show(kMessengerWindow);
}

void TaxVizaZover::RefreshMeta() {
  try {
    if (Ptr<TLayersManager> m = FindLayersManager()) m->RefreshCache();
  } catch (const std::exception& e) {
    LogEvent(std::string("TaxVizaZover: ") + e.what(), llWarning);
  }
}

void TaxVizaZover::RefreshSettings() {
  try {
    ObjectFactory().Refresh();
  } catch (const std::exception& e) {
    LogEvent(std::string("TaxVizaZover: ") + e.what(), llWarning);
  }
}

void TaxVizaZover::RefreshAll() {
  // Each half catches and logs its own errors, so a failure in the settings cache does not keep
  // the layer cache from being refreshed.
  RefreshSettings();
  RefreshMeta();
}

void TaxVizaZover::HideCommitProgressClick() {
  const bool on = !miHideCommitProgress_->Checked();
  miHideCommitProgress_->SetChecked(on);
  // The manager gets the value for the running session, if there is one; the registry keeps it for
  // the next Init.
  if (Ptr<TLayersManager> m = FindLayersManager()) m->UserOptions().SetSuppressCommitProgress(on);
  SetUserOptionInRegistryBool(kSuppressCommitProgressOption, on);
  if (Active()) UpdateMenu(true);
}

void TaxVizaZover::HandleMessage(int msg, std::intptr_t wParam, TControl* lParam) {
  HandleScreenHostMessage(msg, wParam, lParam, current_.get());
}

void TaxVizaZover::DoFinalize() {
  // Finalizing a section that has already had its Done is harmless: the screen list is empty and
  // no manager is held. The menu is freed after the base class has finished, because BuildForm
  // gave the base a plain pointer to it.
  DoneSection();
  budgetPopup_.reset();
  TDecoratedProjectSection::DoFinalize();
  mmLayers_.reset();
}

}  // namespace vt

namespace vt {
namespace {

// The context values that keep a layer opened for the current user to the
// records he may see ("Condition": the restriction of his rights on the
// layer). Nil when there are no rights to apply: the layer controllers are
// not in the process, or nobody has logged in.
Ptr<IVariables> RightsContext(IProject* project, const std::string& alias) {
  if (!project || !project->RightInfo() || !ControllerRegistered(kAddRightsParamsController)) return nullptr;
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<IParamValues> bag = NewParams();
  // The controller receives this very object in the bag and works on it, so the context returned
  // below carries what it has put there.
  bag->Set_Value("Параметры", Variant(Ptr<IInterface>(context)));
  bag->Set_Value("АлиасСлоя", Variant(alias));
  CreateController(kAddRightsParamsController)->Perform(bag.get());
  return context;
}

}  // namespace
void TaxVizaZover::SectionActivated(bool active) {
  constexpr int kMsgActivate = 6;
  if (TControl* c = SectionControl()) SendHostMessage(c, kMsgActivate, active ? 1 : 0, nullptr);
}

}  // namespace vt

// C linkage keeps the function names unmangled and default visibility exports them, so a host can
// find them by name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The section whose screen the host's callback is showing.
vt::TaxVizaZover* g_shownSection = nullptr;
}  // namespace

VT_EXPORT int VtShowDeveloperForm(void* control, int kind, char* error, int errorSize) {
  using namespace vt;
  try {
    TaxVizaZover* section = g_shownSection;
    // The pointer is set only while the callback of VtShowUserInterface runs, so a call at another
    // time is refused; so is one with a control other than that section's own.
    if (!section || !control || static_cast<TControl*>(section->Control()) != static_cast<TControl*>(control)) {
      CopyEntryError(error, errorSize, "no screen is shown in the section");
      return -1;
    }
    Ptr<IUserInterface> screen = section->Current();
    if (!screen) {
      CopyEntryError(error, errorSize, "the section shows no screen");
      return -1;
    }
    Ptr<IParamValues> bag = Make<TParamValues>();
    // Kind 1 opens the structure of the screen; any other value opens its properties.
    if (kind == 1) {
      bag->Set_Value("Интерфейс", Variant(screen));
      CreateController("Платформа.Интерфейсы.ПоказатьСтруктуруИнтерфейса")->Perform(bag.get());
    } else {
      bag->Set_Value("Объект", Variant(screen));
      CreateController("Платформа.Интерфейсы.ПоказатьСвойстваОбъекта")->Perform(bag.get());
    }
    return 0;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}

// Shows one screen and returns when the callback does. The result is the callback's own, or 0
// without a callback; -1 reports an error with its text, -2 a name the screen factory does not
// know, and -3 that Init failed although the section was shown.
VT_EXPORT int VtShowUserInterface(void* project, int edition, const char* name, const char* layerAlias,
                                  const char* const* fields, const char* const* values, int whereCount,
                                  const char* const* ctxNames, const char* const* ctxValues, int ctxCount,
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
      // Checked before a layer is opened or a section made; this case returns -2 and writes no
      // error text.
      if (!screens || !screens->ClassSupported(name)) {
        rc = -2;
        return;
      }
      Ptr<ILayer> layer;
      Ptr<IParamValues> init;
      if (layerAlias && *layerAlias) {
        std::vector<std::string> names, texts;
        // fields and values are parallel arrays that must both hold whereCount entries; they are
        // read only when a layer alias is given.
        for (int i = 0; i < whereCount; ++i) {
          names.emplace_back(fields[i]);
          texts.emplace_back(values[i]);
        }
        // The screen shows the records its user may see.
        Ptr<IVariables> rights = RightsContext(static_cast<IProject*>(project), layerAlias);
        // The caller's context values; the rights stand over them.
        if (ctxCount > 0) {
          Ptr<IVariables> given = CoVariables::Create();
          for (int i = 0; i < ctxCount; ++i) given->SetValue(ctxNames[i], Variant(std::string(ctxValues[i])));
          if (rights) given->Assign(rights.get());
          rights = given;
        }
        layer = OpenWhere(m, layerAlias, names, texts, rights.get());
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
        // The void pointer is cast straight to IProject, which adjusts nothing, so the caller must
        // have passed exactly an IProject pointer.
        section->Set_Project(Ptr<IInterface>(static_cast<IInterface*>(static_cast<IProject*>(project))));
        // The name and the initial values must be in place before paInit, because InitSection
        // hands both to SwitchTo.
        section->ExecAction(vzSetScreenName, AutoVariant(std::string(name)));
        section->SetInitialValues(init);
        section->ExecAction(paInit, AutoVariant());
        // An Init that failed has shown its error to the user; the section
        // goes on without its screen, as the workplace keeps it.
        const std::string initError = section->Current() ? std::string() : section->InitError();
        // No screen and no error text means Init ended without making one; this is raised as an
        // error, so the callback never runs for it.
        if (!section->Current() && initError.empty()) throw Exception("Интерфейс " + std::string(name) + " не создан");
        section->ExecAction(paActivate, AutoVariant());
        g_shownSection = section.get();
        try {
          rc = callback ? callback(section->Control(), name, context) : 0;
        } catch (...) {
          // Cleared on this path as well as on the normal one, so that VtShowDeveloperForm never
          // meets a section that is already gone.
          g_shownSection = nullptr;
          throw;
        }
        g_shownSection = nullptr;
        section->ExecAction(paDeActivate, AutoVariant());
        section->ExecAction(paDone, AutoVariant());
        if (!initError.empty()) {
          CopyEntryError(error, errorSize, "Ошибка инициализации интерфейса: " + initError);
          // Replaces whatever the callback returned, so a failed Init is reported even when the
          // window closed normally.
          rc = -3;
        }
      } catch (...) {
        // Runs on the error path too: Finalize ends the screens and gives back the manager when
        // Done was never reached.
        section->Finalize();
        throw;
      }
      section->Finalize();
    });
    return rc;
  } catch (const std::exception& e) {
    // Errors become text and a code here, since a C caller cannot receive a C++ exception.
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
