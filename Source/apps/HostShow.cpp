#include "apps/HostShow.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QSocketNotifier>
#include <QToolTip>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "apps/HostAutomation.h"
#include "apps/HostFrame.h"
#include "apps/HostJobs.h"
#include "apps/HostParams.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/OutputWindow.h"
#include "platform/controls/ProgressWindow.h"
#include "platform/db/QueryManager.h"
#include "lib/com/ShowInterfaceEntry.h"
#include "lib/layer/LayerDataEntry.h"
#include "lib/handbooks/LayerVisualizerEntry.h"
#include "lib/handbooks/HostHandBookEntry.h"
#include "lib/handbooks/LayerViewEntry.h"
#include "lib/referencedata/RequestShowEntry.h"
#include "lib/controllers/DocLinksEntry.h"
#include "lib/handbooks/RecordLinksEntry.h"
#include "lib/workflow/AttachedFilesEntry.h"
#include "lib/screens/ShowViewEntry.h"
#include "lib/admin/AdminDialogsEntry.h"
#include "lib/admin/BackupCompareEntry.h"
#include "platform/controls/Forms.h"
#include "platform/controls/MenuControls.h"
#include "platform/controls/ProjectSection.h"
#include "platform/controls/StdCtrls.h"
#include "platform/host/MasterDetail.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/UserErrors.h"
#include "platform/host/Registry.h"
#include "platform/host/Project.h"
#include "platform/grid/Grid.h"
#include "platform/grid/Inspector.h"
#include "platform/text/NearestNames.h"
#include "platform/text/Text.h"
#include "platform/text/Words.h"

namespace vt::host {

namespace {

// The end of the shown window: a flag, and an event counter that wakes the
// window's loop (made by the first window, never closed).
std::atomic<bool> g_endWindows{false};
std::atomic<int> g_wakeWindows{-1};

int WakeCounter() {
  int fd = g_wakeWindows.load();
  if (fd >= 0) return fd;
  const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (made < 0) return -1;
  if (!g_wakeWindows.compare_exchange_strong(fd, made)) {
    close(made);
    return fd;
  }
  return made;
}

// The form of a layer: navigator and caption on top, the grid, the status
// bar with the number of rows.
TCustomForm* BuildLayerForm(TStaticSet& data, const std::vector<std::string>& shown, const std::string& alias,
                            const std::string& layerName) {
  auto* form = new TForm();
  form->SetName("LayerForm");
  form->SetCaption(layerName);
  form->SetBounds(0, 0, 760, 420);

  auto* top = NewControl<TPanel>(form, "TopPanel");
  top->SetBevelOuter(bvNone);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* nav = NewControl<TDBNavigatorEx>(top, "Navigator");
  nav->SetDataSet(&data);
  nav->SetBounds(4, 3, 240, 24);
  auto* title = NewControl<TLabel>(top, "LayerTitle");
  title->SetFontStyle(fsBold);
  title->SetCaption(alias);
  // The title keeps the width of its text; a long alias widens the form.
  title->SetBounds(260, 7, title->Width(), std::max(title->Height(), 16));
  if (title->Left() + title->Width() + 12 > form->Width()) form->SetWidth(title->Left() + title->Width() + 12);

  auto* status = NewControl<TStatusBar>(form, "StatusBar");
  status->AddPanel("Записей: " + std::to_string(data.RecordCount()), 140);
  status->AddPanel(alias, 200);

  auto* grid = NewControl<TCoolGrid>(form, "Grid");
  grid->SetAlign(alClient);
  grid->BeginLayout();
  grid->SetDataSet(&data);
  grid->ClearColumns();
  for (const std::string& name : shown) {
    TField* f = data.FindField(name);
    if (!f) continue;
    TColumn* c = grid->AddColumn(f->FieldName());
    const bool numeric = f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency;
    const int chars = f->DataType() == TFieldType::ftString ? std::clamp(f->Size(), 6, 36) : 10;
    c->Width = std::max(chars * 7 + 12, static_cast<int>(Utf8Length(f->DisplayLabel())) * 7 + 20);
    if (numeric) {
      c->Summary.Kind = skSum;
      c->Summary.DisplayFormat = "#,##0.00";
    }
  }
  if (grid->ColumnCount() > 0 && grid->Columns(0)->Summary.Kind == skNone) grid->Columns(0)->Summary.Kind = skCount;
  grid->EndLayout();
  grid->SetOptions(grid->Options() | cgoShowFooter | cgoRowSelect);
  return form;
}

// A form with one control of each common kind.
// images: the tool bar's image list, kept by the caller until the form is gone.
TCustomForm* BuildControlsForm(std::unique_ptr<TImageList>& images) {
  auto* form = new TForm();
  form->SetName("ControlsForm");
  form->SetCaption("Элементы управления");
  form->SetBounds(0, 0, 640, 420);

  auto* menu = new TMainMenu();
  TMenuItem* file = menu->Items().Add("&Файл");
  file->Add("Открыть...")->SetShortCut("Ctrl+O");
  file->Add("-");
  file->Add("Выход");
  menu->Items().Add("&Справка")->Add("О программе");
  form->SetMenu(menu);

  images = std::make_unique<TImageList>(16, 16);
  images->AddGlyph(clBlue, "Н");
  images->AddGlyph(clGreen, "С");
  images->AddGlyph(clRed, "У");
  auto* bar = NewControl<TToolBar>(form, "ToolBar");
  bar->SetImages(images.get());
  for (int i = 0; i < 3; ++i) {
    auto* b = NewControl<TToolButton>(bar, "ToolButton" + std::to_string(i + 1));
    b->SetImageIndex(i);
    b->SetHint(i == 0 ? "Новый" : i == 1 ? "Сохранить" : "Удалить");
    b->SetShowHint(true);
  }
  NewControl<TToolButton>(bar, "Separator")->SetStyle(tbsSeparator);
  NewControl<TToolButton>(bar, "Check")->SetCaption("Фильтр");

  auto* status = NewControl<TStatusBar>(form, "StatusBar");
  status->SetSimpleText("Готово");

  auto* tree = NewControl<TTreeView>(form, "Tree");
  tree->SetAlign(alLeft);
  tree->SetWidth(170);
  auto* root = tree->AddNode(nullptr, "Бюджет");
  tree->AddNode(tree->AddNode(root, "Расходы"), "Оплата труда");
  tree->AddNode(root, "Доходы");
  tree->FullExpand();
  NewControl<TSplitter>(form, "Splitter")->SetLeft(170);

  auto* pages = NewControl<TPageControl>(form, "Pages");
  pages->SetAlign(alClient);
  auto* sheet = NewControl<TTabSheet>(pages, "MainSheet");
  sheet->SetCaption("Общие");
  NewControl<TTabSheet>(pages, "MoreSheet")->SetCaption("Дополнительно");

  auto* group = NewControl<TGroupBox>(sheet, "Group");
  group->SetCaption("Заявка");
  group->SetBounds(8, 8, 420, 150);
  auto* l1 = NewControl<TLabel>(group, "NameLabel");
  l1->SetCaption("Наименование:");
  l1->SetBounds(10, 28, 100, 16);
  auto* e1 = NewControl<TEdit>(group, "NameEdit");
  e1->SetText("Компьютеры");
  e1->SetBounds(120, 24, 200, 22);
  auto* l2 = NewControl<TLabel>(group, "KindLabel");
  l2->SetCaption("Вид расходов:");
  l2->SetBounds(10, 60, 100, 16);
  auto* combo = NewControl<TComboBox>(group, "KindCombo");
  combo->SetItems({"Оплата труда", "Услуги связи", "Приобретение основных средств"});
  combo->SetItemIndex(2);
  combo->SetBounds(120, 56, 200, 22);
  auto* check = NewControl<TCheckBox>(group, "Approved");
  check->SetCaption("Утверждена");
  check->SetChecked(true);
  check->SetBounds(120, 88, 150, 20);
  auto* rb = NewControl<TButtonEdit>(group, "Handbook");
  rb->SetText("10005");
  rb->SetBounds(120, 114, 200, 22);

  auto* radio = NewControl<TRadioGroup>(sheet, "Year");
  radio->SetCaption("Год");
  radio->SetBounds(8, 166, 200, 90);
  radio->SetItems({"2025", "2026", "2027"});
  radio->SetItemIndex(1);
  auto* list = NewControl<TCheckListBox>(sheet, "Blocks");
  list->AddCheckItem("Блок расходов", true);
  list->AddCheckItem("Блок доходов", false);
  list->SetBounds(216, 170, 212, 86);
  auto* memo = NewControl<TMemo>(sheet, "Note");
  memo->SetLines({"Примечание к заявке", "вторая строка"});
  memo->SetBounds(8, 262, 220, 50);

  auto* ok = NewControl<TButton>(sheet, "OkButton");
  ok->SetCaption("Ок");
  ok->SetModalResult(mrOk);
  ok->SetBounds(236, 262, 75, 25);
  auto* cancel = NewControl<TButton>(sheet, "CancelButton");
  cancel->SetCaption("Отмена");
  cancel->SetModalResult(mrCancel);
  cancel->SetBounds(319, 262, 75, 25);
  return form;
}

// The columns and rows every grid of the tree shows (the first 20 rows).
void PrintGrids(TControl* c, std::ostream& out) {
  if (auto* grid = dynamic_cast<TCoolGrid*>(c); grid && grid->DataSet() && grid->DataSet()->Active()) {
    std::vector<std::string> titles;
    for (TColumn* col : grid->ActiveColumns()) titles.push_back(PrintableText(col->Caption()));
    const int rows = grid->DataSet()->VisibleCount();
    out << "grid " << grid->Name() << ": " << titles.size() << " columns, " << rows << " rows\n";
    out << "  | " << Join(titles, " | ") << "\n";
    for (int r = 0; r < std::min(rows, 20); ++r) {
      std::vector<std::string> cells;
      for (TColumn* col : grid->ActiveColumns()) cells.push_back(PrintableText(grid->CellText(r, col)));
      out << "  | " << Join(cells, " | ") << "\n";
    }
    // The pictures beside the rows (side pictures), with their hints.
    if (grid->RecordImages() && grid->OnGetImageIndex) {
      out << "  record images: " << grid->RecordImages()->Count() << "\n";
      for (int r = 0; r < std::min(rows, 20); ++r) {
        std::vector<int> images;
        std::string hint;
        grid->RecordImageIndexes(r, images, hint);
        std::vector<std::string> shown;
        for (int i : images)
          if (i >= 0) shown.push_back(std::to_string(i));
        if (!shown.empty())
          out << "  row " << r + 1 << " images " << Join(shown, ",") << ": " << PrintableText(hint) << "\n";
      }
    }
    // The column widths, after the rows.
    std::vector<std::string> widths;
    for (TColumn* col : grid->ActiveColumns()) widths.push_back(col->FieldName + "=" + std::to_string(col->Width));
    out << "  widths: " << Join(widths, ", ") << "\n";
  }
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) PrintGrids(ch, out);
}

// The panel texts of every status bar of the tree that has panels.
void PrintStatusBars(TControl* c, std::ostream& out) {
  if (auto* bar = dynamic_cast<TStatusBar*>(c); bar && !bar->Panels().empty()) {
    std::vector<std::string> texts;
    for (const TStatusPanel& p : bar->Panels()) texts.push_back(PrintableText(p.Text));
    out << "status " << bar->Name() << ": " << Join(texts, " | ") << "\n";
  }
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) PrintStatusBars(ch, out);
}

// The captions of every tab control of the tree, and the current tab.
void PrintTabs(TControl* c, std::ostream& out) {
  if (auto* tabs = dynamic_cast<TTabControl*>(c)) {
    std::vector<std::string> captions;
    for (const std::string& t : tabs->Tabs()) captions.push_back(PrintableText(t));
    out << "tabs " << tabs->Name() << ": " << Join(captions, " | ") << " (current " << tabs->TabIndex() << ")\n";
  }
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) PrintTabs(ch, out);
}

// The pictures of every tool bar of the tree that has an image list: their
// number and the picture index of each button that shows a picture.
void PrintToolBarImages(TControl* c, std::ostream& out) {
  if (auto* bar = dynamic_cast<TToolBar*>(c); bar && bar->Images()) {
    std::vector<std::string> buttons;
    for (TControl* ch : bar->ChildControls())
      if (auto* b = dynamic_cast<TToolButton*>(ch); b && b->ImageIndex() >= 0 && !b->icon().isNull())
        buttons.push_back(b->Name() + "=" + std::to_string(b->ImageIndex()));
    out << "toolbar " << bar->Name() << ": " << bar->Images()->Count() << " images; " << Join(buttons, ", ") << "\n";
  }
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) PrintToolBarImages(ch, out);
}

// The rows of every object inspector of the tree, in order: key, shown
// name, level, value, the text the row shows for it when that is another
// one (a caption for a code) and, for a row with a check mark, its check
// state.
void PrintInspectors(TControl* c, std::ostream& out) {
  if (auto* insp = dynamic_cast<TObjectInspector*>(c); insp && insp->Properties().Count() > 0) {
    out << "inspector " << insp->Name() << ": " << insp->Properties().Count() << " rows\n";
    for (int i = 0; i < insp->Properties().Count(); ++i) {
      TProperty* p = insp->Properties().Items(i);
      out << "  " << std::string(static_cast<std::size_t>(std::max(p->Level, 0)) * 2, ' ') << p->Tab << " \""
          << PrintableText(p->Name) << "\" = \"" << PrintableText(p->Value()) << "\"";
      if (const std::string shown = p->GetValue(); !shown.empty() && shown != p->Value())
        out << " shows \"" << PrintableText(shown) << "\"";
      if (p->EditStyle & 1) out << " check " << p->CheckState();
      out << "\n";
    }
  }
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) PrintInspectors(ch, out);
}

// Prints the control tree (--tree) and writes the picture (--png) of a
// form; 1 when the picture cannot be written.
int RenderForm(TCustomForm* form, const HostOptions& o) {
  int rc = 0;
  // A main menu of the screen shows in the window's menu bar (after the
  // window's own items when it has a menu).
  AttachMainMenus(form);
  if (o.tree) {
    std::cout << ControlTreeText(form);
    if (TMainMenu* menu = form->Menu()) std::cout << "menu bar:\n" << MenuBarText(*menu, 1);
    PrintGrids(form, std::cout);
    PrintStatusBars(form, std::cout);
    PrintTabs(form, std::cout);
    PrintToolBarImages(form, std::cout);
    PrintInspectors(form, std::cout);
  }
  if (!o.png.empty()) {
    if (!form->SaveToPng(o.png)) {
      std::cerr << "vantor: cannot write " << o.png << "\n";
      rc = 1;
    } else {
      // The number of colours tells a drawn screen from a blank one.
      QImage img(QString::fromStdString(o.png));
      std::set<QRgb> colours;
      for (int y = 0; y < img.height() && colours.size() < 256; y += 2)
        for (int x = 0; x < img.width() && colours.size() < 256; x += 2) colours.insert(img.pixel(x, y));
      std::cout << "png: " << o.png << " (" << form->Width() << "x" << form->Height() << ", " << colours.size()
                << (colours.size() >= 256 ? "+" : "") << " colours)\n";
    }
  }
  return rc;
}

int Present(TCustomForm* form, const HostOptions& o) {
  std::unique_ptr<TCustomForm> owner(form);
  const int rc = RenderForm(form, o);
  if (o.tree || !o.png.empty()) return rc;
  // The counter is watched before the flag is read: an end asked for in
  // between still wakes the loop.
  std::unique_ptr<QSocketNotifier> wake;
  if (const int fd = WakeCounter(); fd >= 0) {
    wake = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(wake.get(), &QSocketNotifier::activated, [fd] {
      std::uint64_t count = 0;
      while (read(fd, &count, sizeof count) > 0) {
      }
      // Dialogs waiting for the user in loops of their own end too.
      QCoreApplication::exit(0);
    });
  }
  if (g_endWindows.load()) return rc;
  form->ShowForm();
  while (form->isVisible() && !g_endWindows.load()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return rc;
}

// The host's alert service: a short notice over the active window for the
// given time in an interactive run; in a run without a window (--png,
// --tree) the log takes it.
class THostAlerts : public TBaseObject, public virtual IAlertService {
 public:
  explicit THostAlerts(bool interactive) : interactive_(interactive) {}
  void ShowAlert(const std::string& message, int /*flags*/, int timeMs) override {
    LogEvent("Предупреждение: " + message, llInfo);
    if (!interactive_) return;
    QWidget* window = QApplication::activeWindow();
    const QPoint at = window ? window->mapToGlobal(QPoint(window->width() / 4, window->height() - 40)) : QPoint(40, 40);
    QToolTip::showText(at, QString::fromStdString(message), window, QRect(), timeMs > 0 ? timeMs : 5000);
  }

 private:
  bool interactive_;
};

// The form a screen's view made (a form view), when the section holds one.
TCustomForm* FindScreenForm(TControl* c) {
  auto* w = dynamic_cast<TWinControl*>(c);
  if (!w) return nullptr;
  for (TControl* ch : w->ChildControls()) {
    if (auto* f = dynamic_cast<TCustomForm*>(ch)) return f;
    if (TCustomForm* f = FindScreenForm(ch)) return f;
  }
  return nullptr;
}

// Shows a screen's own form as a window of its own, modally: --tree and
// --png show it as it opens; the modal result is the user's (interactive
// runs) or the answer of the dialog service (--answer, else Cancel). The
// form goes back into the section afterwards: it belongs to the screen.
int PresentScreenForm(TCustomForm* form, const HostOptions& o) {
  TWinControl* parent = form->Parent();
  const TAlign align = form->Align();
  form->SetParent(nullptr);
  form->SetAlign(alNone);
  form->setWindowFlag(Qt::Window, true);
  int rc = 0;
  try {
    if (!o.png.empty()) form->Realign();
    rc = RenderForm(form, o);
    if (!g_endWindows.load()) std::cout << "modal result: " << form->ShowModal() << "\n";
  } catch (...) {
    form->SetParent(parent);
    form->SetAlign(align);
    throw;
  }
  form->SetParent(parent);
  form->SetAlign(align);
  return rc;
}

// A form holding a built view, filling it.
TCustomForm* BuildViewForm(TControl* control, const std::string& viewName) {
  auto* form = new TForm();
  form->SetName("ViewForm");
  form->SetCaption(viewName);
  form->SetBounds(0, 0, 640, 420);
  control->SetParent(form);
  control->SetAlign(alClient);
  // A main menu of the view shows in the window's menu bar.
  AttachMainMenus(form);
  return form;
}

// A form holding a screen over a layer: the screen sits in a host panel
// that fills the form, as in the workplace's section.
TCustomForm* BuildScreenForm(TControl* control, const std::string& viewName) {
  auto* form = new TForm();
  form->SetName("ScreenForm");
  form->SetCaption(viewName);
  form->SetBounds(0, 0, 760, 480);
  auto* host = NewControl<TPanel>(form, "ScreenHost");
  host->SetBevelOuter(bvNone);
  host->SetCaption("");
  host->SetAlign(alClient);
  control->SetParent(host);
  control->SetAlign(alClient);
  // A main menu of the screen shows in the window's menu bar.
  AttachMainMenus(form);
  return form;
}

// A modal window of a run without a screen (--png, --tree): drawn and
// listed when it is shown, then closed with Cancel; messages go to the
// service it replaces.
class THostModalRenderer : public TBaseObject, public virtual IDialogs, public virtual IModalRunner {
 public:
  THostModalRenderer(Ptr<IDialogs> inner, const HostOptions& o) : inner_(std::move(inner)), o_(o) {}
  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) override {
    return inner_ ? inner_->MessageDlg(text, type, buttons, caption) : SafeAnswer(buttons);
  }
  void ShowMessage(const std::string& text) override {
    if (inner_) inner_->ShowMessage(text);
  }
  int RunModal(TCustomForm& form) override {
    if (form.OnShow) form.OnShow(&form);
    if (form.OnActivate) form.OnActivate(&form);
    if (RenderForm(&form, o_) != 0) rc = 1;
    ++shown;
    return mrCancel;
  }
  bool ChooseFile(bool, const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
  bool InputText(const std::string&, const std::string&, std::string&) override { return false; }

  int rc = 0, shown = 0;

 private:
  Ptr<IDialogs> inner_;
  const HostOptions& o_;
};

struct ShowContext {
  const HostOptions* options;
  std::string alias;
  std::string error;
  THostFrameScope* frame = nullptr;
  void* library = nullptr;  // the Vantor library (for the developer dialogs)
};

// The exit code of a shown screen: the entry point's own error (-1) or the
// one the show callback met is printed as one line.
int ShowOutcome(int rc, const char* error, const ShowContext& ctx) {
  if (rc == -1) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
  return rc;
}

// Builds the view of the name; with --layer the screen's initial values
// ("Слой", "НаборДанных") come from that layer opened on the --where rows.
int BuildView(void* vantorHandle, void* project, const HostOptions& o, const std::string& name,
              VtViewCallback callback, ShowContext& ctx, char* error, int errorSize) {
  if (o.layer.empty()) {
    auto showView = reinterpret_cast<VtShowViewFn>(dlsym(vantorHandle, "VtShowView"));
    return showView ? showView(project, o.edition, name.c_str(), callback, &ctx, error, errorSize) : -2;
  }
  auto showScreen = reinterpret_cast<VtShowScreenFn>(dlsym(vantorHandle, "VtShowScreen"));
  if (!showScreen) return -2;
  WhereArgs w(o);
  return showScreen(project, o.edition, name.c_str(), o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
                    callback, &ctx, error, errorSize);
}

// What `show` can open, by kind, in the order a name is resolved; needs:
// the options it cannot open without.
struct ShowName {
  std::string name, kind, caption, needs;
};

struct BuiltInForm {
  const char* name;
  const char* caption;
  const char* needs;
};
constexpr BuiltInForm kBuiltInForms[] = {
    {"controls", "Элементы управления", ""},
    {"layer", "Редактор слоя", "--layer ALIAS"},
    {"layer-view", "Рамка слоя (--flags N)", "--layer ALIAS"},
    {"layer-sums", "Суммы слоя", "--layer ALIAS"},
    {"doc-links", "Ссылки на документ (--where F=V)", "--layer ALIAS"},
    {"attachments", "Прикреплённые файлы документа (--where F=V)", "--layer ALIAS"},
    {"backup-compare", "Данные резервной копии (--where ИД=ID)", "--layer Платформа.РезервноеКопирование.КопииЗаголовок"},
    {"request", "Заявка на изменение справочника (--where F=V)", "--layer ALIAS"},
    {"requests-compare", "Сравнение заявок администратором (--where F=V)", "--layer ALIAS"},
    {"handbook", "Справочник (--multi)", "--layer ALIAS"},
    {"record-links", "Связи записей (--where F=V ...)", "--layer ALIAS"},
    {"bk-structure", "Список колонок для отображения в дереве", "--layer ALIAS"},
    {"organisations", "Выбор организации", ""},
    {"field-handbook", "Справочник поля", "--layer ALIAS --fields FIELD"},
    {"user-handbook", "Выбор пользователя", ""},
    {"password", "Задать пароль пользователю", ""},
    {"natural-key", "Натуральный ключ поля (--fields FIELD)", "--layer Платформа.Слои.ОписанияПолей"},
    {"group-formula", "Редактор формул условной группировки (--fields FIELD)", "--layer Платформа.Слои.ОписанияПолей"},
    {"formula", "Редактор формул (--fields FIELD)", "--layer Платформа.Слои.ОписанияПолей"},
    {"take-from", "Получить данные из слоя (--fields FIELD)", "--layer Платформа.Слои.ОписанияПолей"},
    {"link-editor", "Редактор ссылок", "--layer ALIAS"},
    {"layer-descriptions", "Редактор описаний слоёв (--where АлиасСлоя=ALIAS)", "--layer Платформа.Слои.ОписанияСлоев"},
    {"class-tree", "Зарегистрированные классы", ""},
    {"hierarchical", "Иерархическая форма документа", "--interface PATH or --tasks"}};

// The kinds of names that are no screen of their own, listed only with
// --all: an element view and a layer.
constexpr const char* kElementViewKind = "element view";
constexpr const char* kLayerKind = "layer";

// A window the platform opens for other screens (a modal window, a
// wizard's frame, the record links) or that a built-in form opens with
// what it is given: no screen a user opens by its name.
bool InternalWindow(const ShowName& n) {
  return (n.kind == "user interface" && StartsWithText(n.name, "Платформа.")) || SameText(n.name, kDocLinksInterface);
}

// The user interfaces and views the library knows, and the layers with
// their names; a piece that cannot be read leaves its kind out.
std::vector<ShowName> ShowNames(void* vantorHandle, IProject* project, int edition) {
  std::vector<ShowName> out;
  for (const BuiltInForm& form : kBuiltInForms) out.push_back({form.name, "built-in form", form.caption, form.needs});
  if (!project) return out;
  char error[1024] = {0};
  if (auto names = reinterpret_cast<VtShowNamesFn>(dlsym(vantorHandle, "VtShowNames")))
    names(
        static_cast<void*>(project), edition,
        [](int kind, const char* name, const char* caption, void* ctx) {
          const char* kinds[] = {"user interface", "view", "wizard", kElementViewKind};
          // The platform's own composite views are parts of its windows.
          if (kind == 1 && StartsWithText(name, "Платформа.")) kind = 3;
          static_cast<std::vector<ShowName>*>(ctx)->push_back(
              {name, kinds[kind >= 0 && kind <= 3 ? kind : 3], caption ? caption : "", ""});
        },
        &out, error, sizeof error);
  // The forms of the component servers by ProgID (not the data engine's
  // section, which shows screens by name, nor the host's modal forms).
  for (const Ptr<IClassFactory>& f : ClassRegistry().Factories()) {
    const TClassInfo& c = f->ClassInfo();
    if (c.kind == FactoryKind::ActiveXForm && !SameText(c.serverName, "Vozadi") &&
        !SameText(c.serverName, kModalFormServer)) {
      // A pick list (a modal form as well) shows its own data.
      bool pickList = false;
      try {
        pickList = static_cast<bool>(Query<IModalForm>(f->CreateInstance()));
      } catch (...) {
      }
      out.push_back({c.ProgId(), "component form", c.description, pickList ? "" : "--layer ALIAS"});
    }
  }
  std::vector<std::string> aliases;
  if (auto list = reinterpret_cast<VtLayersManagerAliasesFn>(dlsym(vantorHandle, "VtLayersManagerAliases")))
    list(
        static_cast<void*>(project), edition,
        [](int kind, const char* text, void* ctx) {
          if (kind == 1) static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
        },
        &aliases, error, sizeof error);
  // A layer's name, and whether its rows lie in another database (its table
  // named "База.Таблица"): only a user registered for that database reaches
  // them.
  std::map<std::string, std::pair<std::string, bool>> layerNames;
  if (Ptr<TQueryManager> qm = ProjectQueryManager(project)) {
    qm->ResetParams();
    qm->ProcessQuery(true, "select Alias, Name, TableName from Vozadi");
    auto rows = qm->GetSource();
    for (int i = 0; i < rows->RecordCount(); ++i)
      layerNames[UpperCase(rows->Value(i, 0).AsString())] = {
          rows->Value(i, 1).AsString(), rows->Value(i, 2).AsString().find('.') != std::string::npos};
  }
  std::sort(aliases.begin(), aliases.end());
  for (const std::string& alias : aliases) {
    const auto& [caption, otherDatabase] = layerNames[UpperCase(alias)];
    out.push_back({alias, kLayerKind, caption, otherDatabase ? "--user LOGIN" : ""});
  }
  return out;
}

int ShowList(const HostOptions& o, void* vantorHandle) {
  Ptr<IProject> project;
  TProjectConfig config = ProjectConfigOf(o);
  if (!config.Database.Database.empty()) {
    // Views are made to see that they show something: the controls need
    // their application, never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureApplication();
    project = OpenDatabaseProject(config);
  }
  const std::string filter = o.args.empty() ? std::string() : UpperCase(o.args[0]);
  std::vector<std::vector<std::string>> rows;
  std::set<std::string> listed;
  for (const ShowName& n : ShowNames(vantorHandle, project.get(), o.edition)) {
    if (InternalWindow(n)) continue;
    if (!o.all && (n.kind == kElementViewKind || n.kind == kLayerKind)) continue;
    if (!filter.empty() && UpperCase(n.name).find(filter) == std::string::npos &&
        UpperCase(n.caption).find(filter) == std::string::npos)
      continue;
    if (!listed.insert(UpperCase(n.name)).second) continue;
    rows.push_back({n.name, n.kind, n.needs, n.caption});
  }
  project = nullptr;
  PrintTable({"Name", "Kind", "Needs", "Caption"}, rows, std::cout);
  if (config.Database.Database.empty()) std::cout << "no database (use --db PATH for its screens and layers)\n";
  else if (!o.all) std::cout << "element views and layers: vantor show --list --all\n";
  return 0;
}

// Refuses an option the screen of that kind would not use.
bool OptionsFit(const HostOptions& o, const std::string& name, const char* kind, bool takesLayer) {
  if (!takesLayer && !o.layer.empty()) {
    std::cerr << "vantor: show: " << name << " is " << kind << " and takes no --layer\nTry 'vantor --help'.\n";
    return false;
  }
  return true;
}

// The option a screen could not open without, when its error says so and
// the user gave none: --layer for a screen that works on the caller's layer
// (its named value "Слой" is missing), --config for one that reads the
// configuration registry; empty otherwise.
std::string MissingOption(const HostOptions& o, const std::string& error) {
  if (o.layer.empty() && error.find("\"Слой\"") != std::string::npos) return "--layer ALIAS";
  if (o.config.empty() && UpperCase(error).find("РЕЕСТР") != std::string::npos) return "--config FILE";
  // A described script controller's macro is kept in that file too.
  if (o.config.empty() && error.find("TDravoScriptExecutor.Run: скрипт") != std::string::npos &&
      error.find("не найден") != std::string::npos)
    return "--config FILE";
  return {};
}

// Says which option the screen needs (exit 2); the screen's own message
// follows at --log-level 2 and above (the screen's log may be gone with its
// project).
int NeedsOption(const HostOptions& o, const std::string& name, const std::string& option, const std::string& error) {
  if (o.logLevel >= llInfo) std::cerr << OneLineMessage(error) << "\n";
  std::cerr << "vantor: show " << name << " needs " << option
            << (option[2] == 'l' ? " (it works on the rows of a layer)"
                                 : " (it reads its resources from the configuration registry file)")
            << "\nTry 'vantor --help'.\n";
  return 2;
}

// The host's action that gives a component form the layer it shows.
constexpr int kActionFixedAlias = 105;

// A form of a component server (a project section of the workplace),
// embedded as the workplace embeds it: in the frame, given the project with
// the host's parameter panel and the data engine's LayersMan and layer
// panel; the --layer alias is the layer the host fixes (action 105) before
// Init, Activate and the primary action.
// The workplace's services of its forms while one is shown: the parameter
// panel, the data engine's LayersMan and layer panel (let go afterwards).
struct TWorkplaceServices {
  Ptr<IProject> project;
  Ptr<IProjectItem> layersMan, panel;
  explicit TWorkplaceServices(Ptr<IProject> p) : project(std::move(p)) {
    project->SetService(kParamsCollectionService, Ptr<IInterface>(NewParamsPanel(true)));
    layersMan = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    if (layersMan) {
      layersMan->Set_Project(project);
      layersMan->ExecAction(paInit, AutoVariant());
      project->SetService("ILayersMan", layersMan);
    }
    panel = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.spLayer"));
    if (panel) {
      panel->Set_Project(project);
      panel->ExecAction(paInit, AutoVariant());
      project->SetService("IspLayer", panel);
    }
  }
  ~TWorkplaceServices() {
    for (Ptr<IProjectItem>* item : {&panel, &layersMan}) {
      try {
        if (*item) (*item)->ExecAction(paDone, AutoVariant());
      } catch (...) {
      }
    }
    project->SetService("IspLayer", nullptr);
    project->SetService("ILayersMan", nullptr);
    project->SetService(kParamsCollectionService, nullptr);
  }
  TWorkplaceServices(const TWorkplaceServices&) = delete;
  TWorkplaceServices& operator=(const TWorkplaceServices&) = delete;
};

int ShowSection(const HostOptions& o, const Ptr<IProject>& project, TProjectSection& section, const std::string& name,
                bool offscreen) {
  TWorkplaceServices services(project);
  THostFrameScope frame(project, name, !offscreen);
  Ptr<IProjectItem> item(static_cast<IProjectItem*>(&section));
  int rc = 0;
  try {
    item->Set_Project(project);
    if (!o.layer.empty()) item->ExecAction(kActionFixedAlias, AutoVariant(o.layer));
    item->ExecAction(paInit, AutoVariant());
    item->ExecAction(paActivate, AutoVariant());
    item->ExecAction(paDoPrimary, AutoVariant());
    TControl* control = section.SectionControl();
    if (!control) throw Exception(name + " has no window");
    TCustomForm* window = frame.Embed(control);
    // A form put into another window shows there.
    control->SetVisible(true);
    rc = Present(window, o);
  } catch (const std::exception& e) {
    const std::string message = OneLineMessage(UserErrorMessage(e.what()));
    // Without --layer a batch run has no panel to choose the layer on.
    if (o.layer.empty() && message.find("Слой не задан") != std::string::npos) {
      rc = NeedsOption(o, name, "--layer ALIAS", message);
    } else if (const std::string missing = MissingOption(o, message); missing == "--config FILE") {
      // A form that reads its description from the configuration registry.
      rc = NeedsOption(o, name, missing, message);
    } else {
      std::cerr << "vantor: " << message << "\n";
      rc = 1;
    }
  }
  try {
    item->ExecAction(paDeActivate, AutoVariant());
    item->ExecAction(paDone, AutoVariant());
  } catch (...) {
  }
  section.Finalize();
  return rc;
}

// A pick list of a component server shown modally: its data read (action
// 1), drawn as it is shown, then the dialog service answers for the user
// (pick=ID chooses the record); prints the modal result and the current
// records of its datasets.
int ShowPickList(const HostOptions& o, const Ptr<IProject>& project, const Ptr<IModalForm>& form) {
  try {
    form->SetProject(project.get());
    form->PerformAction(1, 0);
    // A form of the host's master/detail bases shows the pick it takes.
    if (auto* md = dynamic_cast<TaxMasterDetail*>(form.get())) md->TakePendingPick();
    int rendered = 0;
    if (o.tree || !o.png.empty()) {
      form->Form()->Realign();
      rendered = RenderHostForm(form->Form(), o);
    }
    const int result = form->ShowModal();
    std::cout << "modal result: " << result << "\n";
    if (result == 1) {
      for (const char* name : {"ssCaption", "ssDetail"}) {
        TStaticSet* ds = form->DataSet(name);
        if (!ds || !ds->Active() || ds->IsEmpty()) continue;
        std::vector<std::string> items;
        for (const char* field : {"ID", "NAME", "Alias", "VAL"})
          if (TField* f = ds->FindField(field)) items.push_back(f->FieldName() + "=" + f->AsString());
        std::cout << name << ": " << Join(items, "; ") << "\n";
      }
    }
    return rendered;
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << OneLineMessage(UserErrorMessage(e.what())) << "\n";
    return 1;
  }
}

// "attachments": the attached-files viewer of the first document of the
// --layer found by --where, with the user's rights; the viewer's lines are
// printed and its window shown (drawn with --png).
int ShowAttachments(const HostOptions& o, void* vantorHandle) {
  if (o.layer.empty() || !o.ctx.empty() || !o.fields.empty() || o.structure || o.properties || o.tree) {
    std::cerr << "vantor: show attachments needs --layer ALIAS (the documents, the first found by --where) and "
                 "takes only --where and --png\nTry 'vantor --help'.\n";
    return 2;
  }
  const bool offscreen = !o.png.empty();
  if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!ScreensAllowed()) {
    std::cerr << "vantor: no display for a window (use --png FILE)\n";
    return 2;
  }
  EnsureApplication();
  if (!offscreen) SetDialogs(NewInteractiveDialogs());
  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: show attachments needs a database (use --db PATH)\n";
    return 2;
  }
  auto show = reinterpret_cast<VtShowAttachmentsFn>(dlsym(vantorHandle, "VtShowAttachments"));
  if (!show) {
    std::cerr << "vantor: the Vantor library has no attachments entry point\n";
    return 1;
  }
  Ptr<IProject> project = OpenDatabaseProject(config);
  project->SetAlerts(Make<THostAlerts>(!offscreen));
  Ptr<IDialogs> before = Dialogs();
  Ptr<THostModalRenderer> renderer;
  if (offscreen) {
    renderer = Make<THostModalRenderer>(before, o);
    SetDialogs(Ptr<IDialogs>(renderer));
  }
  WhereArgs w(o);
  char error[1024] = {0};
  const int rc = show(static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(),
                      w.Count(), [](int, const char* line, void*) { std::cout << line << "\n"; }, nullptr, error,
                      sizeof error);
  if (renderer) SetDialogs(before);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << OneLineMessage(UserErrorMessage(error)) << "\n";
    return 1;
  }
  return renderer ? renderer->rc : 0;
}

}  // namespace

void EndShownWindows() noexcept {
  g_endWindows.store(true);
  if (const int fd = g_wakeWindows.load(); fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
}

int RunShow(const HostOptions& o, void* vantorHandle) {
  if (o.list) {
    if (o.args.size() > 1 || !o.layer.empty() || !o.where.empty() || o.tree || !o.png.empty()) {
      std::cerr << "vantor: show --list takes a filter (part of a name or caption), --all and no other option of "
                   "show\nTry 'vantor --help'.\n";
      return 2;
    }
    return ShowList(o, vantorHandle);
  }
  if (o.all) {
    std::cerr << "vantor: show takes --all only with --list\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args.size() != 1) {
    std::cerr << "vantor: show needs one argument, the form or view (show --list lists them)\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.edition == 3) {
    std::cerr << "vantor: the server edition has no screens\n";
    return 2;
  }
  // --where chooses the rows of the --layer a screen gets; no screen takes
  // it alone.
  if (!o.where.empty() && o.layer.empty()) {
    std::cerr << "vantor: show takes --where only with --layer ALIAS (the rows the screen gets)\n"
                 "Try 'vantor --help'.\n";
    return 2;
  }
  const std::string name = o.args[0];
  if (SameText(name, "attachments")) return ShowAttachments(o, vantorHandle);
  if (SameText(name, kDocLinksInterface)) {
    std::cerr << "vantor: show " << name << " is the window of doc-links: vantor show doc-links --layer ALIAS "
              << "[--where F=V]\nTry 'vantor --help'.\n";
    return 2;
  }
  const bool builtIn = SameText(name, "controls");
  if (builtIn && !OptionsFit(o, name, "a built-in form", false)) return 2;
  // "layer": the editor the layer visualizer chooses for the --layer.
  const bool layerEditor = SameText(name, "layer");
  if (layerEditor && o.layer.empty()) {
    std::cerr << "vantor: show layer needs --layer ALIAS (the layer to show in its editor)\nTry 'vantor --help'.\n";
    return 2;
  }
  // "doc-links": the links to the first --layer row found, in their window.
  const bool docLinks = SameText(name, "doc-links");
  if (docLinks && o.layer.empty()) {
    std::cerr << "vantor: show doc-links needs --layer ALIAS (the layer of the document)\nTry 'vantor --help'.\n";
    return 2;
  }
  // "backup-compare": the comparison of the copy found with the current
  // data, in its window.
  const bool backupCompare = SameText(name, "backup-compare");
  if (backupCompare && !SameText(o.layer, "Платформа.РезервноеКопирование.КопииЗаголовок")) {
    std::cerr << "vantor: show backup-compare needs --layer Платформа.РезервноеКопирование.КопииЗаголовок (the "
                 "copies, chosen by --where ИД=ID)\nTry 'vantor --help'.\n";
    return 2;
  }
  // "request": the handbook of the first request header found, the request
  // laid over it, in the layer view frame.
  const bool compare = SameText(name, "requests-compare");
  const bool request = SameText(name, "request") || compare;
  if (request && !SameText(o.layer, "НСИ.Заявки.Заголовок")) {
    std::cerr << "vantor: show " << name << " needs --layer НСИ.Заявки.Заголовок (the request headers, chosen by --where)\n"
                 "Try 'vantor --help'.\n";
    return 2;
  }
  // "layer-view" and "layer-sums": the layer view frame over the --layer,
  // and the sums of its money fields.
  const bool layerView = SameText(name, "layer-view"), layerSums = SameText(name, "layer-sums");
  if ((layerView || layerSums) && o.layer.empty()) {
    std::cerr << "vantor: show " << name << " needs --layer ALIAS (the layer to show)\nTry 'vantor --help'.\n";
    return 2;
  }
  // "record-links": the record-links window over the rows of the --layer.
  const bool recordLinks = SameText(name, "record-links");
  if (recordLinks && o.layer.empty()) {
    std::cerr << "vantor: show record-links needs --layer ALIAS (the records whose links to show)\nTry 'vantor --help'.\n";
    return 2;
  }
  // "handbook": the handbook selection form over the --layer.
  const bool handbook = SameText(name, "handbook");
  if (handbook && o.layer.empty()) {
    std::cerr << "vantor: show handbook needs --layer ALIAS (the handbook to choose from)\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.multi && !handbook) {
    std::cerr << "vantor: show takes --multi only for handbook\nTry 'vantor --help'.\n";
    return 2;
  }
  // "bk-structure" (the tree's structure dialog, the --layer being the
  // tree) and "organisations" (the workplace's organisation selection).
  const bool bkStructure = SameText(name, "bk-structure"), organisations = SameText(name, "organisations");
  if (bkStructure && o.layer.empty()) {
    std::cerr << "vantor: show bk-structure needs --layer ALIAS (the tree of budget classification)\n"
                 "Try 'vantor --help'.\n";
    return 2;
  }
  if (organisations && !OptionsFit(o, name, "a built-in form", false)) return 2;
  // "field-handbook": the dialog the edit button of a field of the --layer
  // opens for its first row found.
  const bool fieldHandbook = SameText(name, "field-handbook");
  if (fieldHandbook && (o.layer.empty() || o.fields.empty() || o.fields.find(',') != std::string::npos)) {
    std::cerr << "vantor: show field-handbook needs --layer ALIAS and --fields FIELD (one field whose edit button "
                 "opens the dialog)\nTry 'vantor --help'.\n";
    return 2;
  }
  // "user-handbook": the user handbook as the edit button of a parameter
  // with the user handler opens it.
  const bool userHandbook = SameText(name, "user-handbook");
  if (userHandbook && !OptionsFit(o, name, "a built-in form", false)) return 2;
  // The administration dialogs: "password" for the signed-in user, and over
  // the field descriptions of --layer Платформа.Слои.ОписанияПолей found by
  // --where (--fields FIELD: the edited field) the natural-key window and
  // the formula editors.
  const bool passwordDialog = SameText(name, "password");
  const bool fieldDialog = SameText(name, "natural-key") || SameText(name, "group-formula") ||
                           SameText(name, "formula") || SameText(name, "take-from");
  if (passwordDialog && !OptionsFit(o, name, "a built-in form", false)) return 2;
  // The tree of the classes the object factory's named factories offer.
  const bool classTree = SameText(name, "class-tree");
  if (classTree && (!OptionsFit(o, name, "a built-in form", false) || !o.where.empty() || !o.fields.empty())) {
    if (o.layer.empty())
      std::cerr << "vantor: show class-tree is a built-in form and takes no --where or --fields\nTry 'vantor --help'.\n";
    return 2;
  }
  // The hierarchical form of a description in the configuration registry.
  const bool hierarchical = SameText(name, "hierarchical");
  if (!hierarchical && o.tasks) {
    std::cerr << "vantor: show takes --tasks only for hierarchical\nTry 'vantor --help'.\n";
    return 2;
  }
  if (hierarchical && o.tasks && !o.interfacePath.empty()) {
    std::cerr << "vantor: show hierarchical --tasks reads its own description and takes no --interface\n"
                 "Try 'vantor --help'.\n";
    return 2;
  }
  if (hierarchical != (!o.interfacePath.empty() || o.tasks)) {
    if (hierarchical)
      std::cerr << "vantor: show hierarchical needs --interface PATH (the description's node under "
                   "\"Толвар\\Объекты\\Интерфейсы\" of --config) or --tasks\nTry 'vantor --help'.\n";
    else
      std::cerr << "vantor: show takes --interface only for hierarchical\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.control && (!hierarchical || o.tasks)) {
    std::cerr << "vantor: show takes --control only for hierarchical --interface PATH\nTry 'vantor --help'.\n";
    return 2;
  }
  if (hierarchical && (!o.layer.empty() || !o.where.empty() || !o.fields.empty())) {
    std::cerr << "vantor: show hierarchical is a built-in form and takes no --layer, --where or --fields\n"
                 "Try 'vantor --help'.\n";
    return 2;
  }
  // The link editor over the field descriptions of --layer ALIAS.
  const bool linkEditor = SameText(name, "link-editor");
  if (linkEditor && (o.layer.empty() || !o.where.empty() || !o.fields.empty())) {
    std::cerr << "vantor: show link-editor needs --layer ALIAS (the layer whose links are edited) and takes no "
                 "--where or --fields\nTry 'vantor --help'.\n";
    return 2;
  }
  // The layer-description editor over the layer records found by --where.
  const bool descrEditor = SameText(name, "layer-descriptions");
  if (descrEditor && (!SameText(o.layer, "Платформа.Слои.ОписанияСлоев") || o.where.empty() || !o.fields.empty())) {
    std::cerr << "vantor: show layer-descriptions needs --layer Платформа.Слои.ОписанияСлоев and --where "
                 "АлиасСлоя=ALIAS (the layer records edited) and takes no --fields\nTry 'vantor --help'.\n";
    return 2;
  }
  if (fieldDialog && (!SameText(o.layer, "Платформа.Слои.ОписанияПолей") || o.where.empty() ||
                      o.fields.find(',') != std::string::npos)) {
    std::cerr << "vantor: show " << name << " needs --layer Платформа.Слои.ОписанияПолей and --where СлойИД=N (the "
              << "field descriptions of a layer; --fields FIELD chooses the field)\nTry 'vantor --help'.\n";
    return 2;
  }
  // --ctx goes into the context of the layer a user interface gets.
  if (!o.ctx.empty() && o.layer.empty()) {
    std::cerr << "vantor: show takes --ctx only with --layer ALIAS (the context of the layer a user interface "
                 "gets)\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.ctx.empty() && (builtIn || docLinks || backupCompare || request || layerView || layerSums || recordLinks || handbook ||
                         bkStructure || organisations || fieldHandbook || userHandbook || passwordDialog || classTree ||
                         fieldDialog || linkEditor || descrEditor || hierarchical)) {
    std::cerr << "vantor: show " << name << " is a built-in form and takes no --ctx (only a user interface's layer "
              << "does)\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.structure && o.properties) {
    std::cerr << "vantor: show takes --structure or --properties, not both\nTry 'vantor --help'.\n";
    return 2;
  }
  if ((o.structure || o.properties) &&
      (builtIn || layerEditor || docLinks || backupCompare || request || layerView || layerSums || recordLinks || handbook ||
       bkStructure || organisations || fieldHandbook || userHandbook || passwordDialog || classTree || fieldDialog ||
       linkEditor || descrEditor)) {
    std::cerr << "vantor: show " << name << " is a built-in form; --" << (o.structure ? "structure" : "properties")
              << " takes a user interface\nTry 'vantor --help'.\n";
    return 2;
  }
  const bool offscreen = o.tree || !o.png.empty();
  if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!ScreensAllowed()) {
    std::cerr << "vantor: no display for a window (use --png FILE or --tree)\n";
    return 2;
  }
  EnsureApplication();
  // Only an interactive run waits for the user; otherwise every question
  // gets the safe answer.
  if (!offscreen) SetDialogs(NewInteractiveDialogs());

  // A name is resolved by one rule: the built-in forms, then the user
  // interfaces, the wizards, the views, the layers' aliases and last the
  // ProgIDs of registered objects that have a screen.
  if (builtIn) {
    std::unique_ptr<TImageList> images;
    return Present(BuildControlsForm(images), o);
  }

  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: show of a user interface, view or layer needs a database (use --db PATH)\n";
    return 2;
  }
  auto withData = reinterpret_cast<VtLayerWithDataFn>(dlsym(vantorHandle, "VtLayerWithData"));
  if (!withData) {
    std::cerr << "vantor: the Vantor library has no layer data entry point\n";
    return 1;
  }
  Ptr<IProject> project = OpenDatabaseProject(config);
  project->SetAlerts(Make<THostAlerts>(!offscreen));
  // The scripts a user interface runs (its controllers, the aspects its
  // layers connect) meet layers with their component face, as run-script's
  // do.
  auto projectLayersMan = std::make_unique<THostLayersMan>(project, config.Database.Database);
  // Long work on a shown screen reports in a window; offscreen it stays on
  // the terminal.
  if (!offscreen) project->SetService(kProgressService, Ptr<IInterface>(NewWindowProgress()));
  // So do the lines work reports: in the output window.
  if (!offscreen) project->SetService(kOutputService, Ptr<IInterface>(NewWindowOutput()));
  // The modal forms a screen opens (the layer handbook of a layer
  // parameter) come from the project, as in every other command.
  OfferModalForms(*project);
  ShowContext ctx{&o, name, {}};
  char error[1024] = {0};
  if (userHandbook) return ShowUserHandbook(o, project);
  // The layer tasks form is a form of the component server: it shows as
  // the workplace shows it, with the data engine's LayersMan and panel.
  if (hierarchical && o.tasks) {
    Ptr<IInterface> object =
        ClassRegistry().IsRegistered("mirvel.TaxLayerTasks") ? ClassRegistry().CreateObject("mirvel.TaxLayerTasks") : nullptr;
    auto* section = dynamic_cast<TProjectSection*>(object.get());
    if (!section) {
      std::cerr << "vantor: the layers library has no layer tasks form\n";
      return 1;
    }
    const int rc = ShowSection(o, project, *section, "mirvel.TaxLayerTasks", offscreen);
    object = nullptr;
    project = nullptr;
    return rc;
  }
  if (hierarchical) {
    using ShowHierarchicalFn = int (*)(void*, const char*, int (*)(void*, void*), void*, char*, int);
    auto showForm = reinterpret_cast<ShowHierarchicalFn>(dlsym(RTLD_DEFAULT, "VtShowHierarchical"));
    if (!showForm) {
      std::cerr << "vantor: the layers library has no hierarchical form entry point\n";
      return 1;
    }
    // The form lives in the workplace's frame, with its services, as a
    // component form does.
    TWorkplaceServices services(project);
    THostFrameScope frame(project, name, !offscreen);
    ctx.frame = &frame;
    int rc = showForm(
        static_cast<void*>(project.get()), o.interfacePath.c_str(),
        [](void* form, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* control = static_cast<TControl*>(form);
            TCustomForm* window = c->frame->Embed(control);
            control->SetVisible(true);
            // The user's control of every document: all caption rows
            // selected, then the form's button.
            if (c->options->control) {
              auto* grid = dynamic_cast<TCoolGrid*>(window->FindControl("cgCaptions"));
              auto* button = dynamic_cast<TToolButton*>(window->FindControl("tbControl"));
              if (!grid || !button) throw Exception("у формы нет контроля документов");
              grid->SelectAll();
              button->Click();
            }
            return Present(window, *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    ctx.frame = nullptr;
    // The user's layouts of the form's grids go back into the --config file.
    if (rc != -1 && !o.config.empty())
      if (Ptr<IRegistry> registry = project->Registry(); registry && !registry->FileName().empty()) {
        try {
          registry->Save();
        } catch (const std::exception& e) {
          std::cerr << "vantor: " << e.what() << "\n";
          if (rc == 0) rc = 1;
        }
      }
    project = nullptr;
    if (rc == -1) {
      std::cerr << "vantor: " << OneLineMessage(error) << "\n";
      return 1;
    }
    return ShowOutcome(rc, error, ctx);
  }
  // A pick list of a component server with --answer is shown modally, as
  // the screens that pick from it show it (its ProgID names no screen of
  // the data engine, whose attempts would take the answers).
  if (!o.answers.empty() || !o.answerPicks.empty() || !o.answerTexts.empty())
    if (Ptr<IClassFactory> f = ClassRegistry().Find(name);
        f && f->ClassInfo().kind == FactoryKind::ActiveXForm && !SameText(f->ClassInfo().serverName, "Vozadi"))
      if (Ptr<IModalForm> modal = Query<IModalForm>(f->CreateInstance())) {
        if (!OptionsFit(o, name, "a pick list", false)) return 2;
        const int rc = ShowPickList(o, project, modal);
        modal = nullptr;
        project = nullptr;
        return rc;
      }
  if (layerEditor) {
    auto showLayer =
        reinterpret_cast<VtShowLayerVisualizerInContextFn>(dlsym(vantorHandle, "VtShowLayerVisualizerInContext"));
    if (!showLayer) {
      std::cerr << "vantor: the Vantor library has no layer visualizer entry point\n";
      return 1;
    }
    WhereArgs w(o);
    // --ctx: the layer's context, handed down to its details.
    WhereArgs c(o.ctx);
    const int rc = showLayer(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        c.fields.data(), c.values.data(), c.Count(),
        [](void* control, const char* viewName, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* editor = static_cast<TControl*>(control);
            auto* form = BuildViewForm(editor, c->options->layer + " — " + viewName);
            form->SetBounds(0, 0, 900, 420);
            // The editor belongs to its view: it leaves the form before the form goes.
            form->OnDestroy = [editor](TControl*) { editor->SetParent(nullptr); };
            return Present(form, *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  if (docLinks || backupCompare) {
    // Both entries answer lines and the result of the modal window they
    // open, which an offscreen run renders.
    static_assert(std::is_same_v<VtShowDocLinksFn, VtShowBackupCompareFn>);
    auto showModal = reinterpret_cast<VtShowDocLinksFn>(
        dlsym(vantorHandle, docLinks ? "VtShowDocLinks" : "VtShowBackupCompare"));
    if (!showModal) {
      std::cerr << "vantor: the Vantor library has no "
                << (docLinks ? "document links" : "backup comparison") << " entry point\n";
      return 1;
    }
    Ptr<IDialogs> before = Dialogs();
    Ptr<THostModalRenderer> renderer;
    if (offscreen) {
      renderer = Make<THostModalRenderer>(before, o);
      SetDialogs(Ptr<IDialogs>(renderer));
    }
    WhereArgs w(o);
    int modal = 0;
    const int rc = showModal(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        [](const char* line, void*) { std::cout << line << "\n"; }, nullptr, &modal, error, sizeof error);
    if (renderer) SetDialogs(before);
    project = nullptr;
    if (rc == -1) {
      std::cerr << "vantor: " << error << "\n";
      return 1;
    }
    std::cout << "modal result: " << modal << "\n";
    return renderer ? renderer->rc : rc;
  }
  if (handbook) {
    auto showHandbook = reinterpret_cast<VtShowHandbookFormFn>(dlsym(vantorHandle, "VtShowHandbookForm"));
    if (!showHandbook) {
      std::cerr << "vantor: the Vantor library has no handbook form entry point\n";
      return 1;
    }
    WhereArgs w(o);
    int modal = 0;
    char chosen[4096] = {0};
    // The form is drawn as it is shown; then the dialog service answers for
    // the user (Cancel unless --answer).
    const int rc = showHandbook(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        o.multi ? 1 : 0,
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            return RenderForm(static_cast<TCustomForm*>(static_cast<TControl*>(control)), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, &modal, chosen, sizeof chosen, error, sizeof error);
    project = nullptr;
    if (rc == -1) {
      std::cerr << "vantor: " << error << "\n";
      return 1;
    }
    if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
    std::cout << "modal result: " << modal << "\n";
    if (chosen[0]) std::cout << "chosen: " << chosen << "\n";
    return rc;
  }
  if (recordLinks) {
    auto showLinks = reinterpret_cast<VtShowRecordLinksFn>(dlsym(vantorHandle, "VtShowRecordLinks"));
    if (!showLinks) {
      std::cerr << "vantor: the Vantor library has no record-links entry point\n";
      return 1;
    }
    WhereArgs w(o);
    const int rc = showLinks(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            std::unique_ptr<TCustomForm> owner(static_cast<TCustomForm*>(static_cast<TControl*>(control)));
            return PresentScreenForm(owner.get(), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  if (request) {
    auto showRequest =
        reinterpret_cast<VtShowRequestFn>(dlsym(vantorHandle, compare ? "VtShowRequestComparison" : "VtShowRequest"));
    if (!showRequest) {
      std::cerr << "vantor: the Vantor library has no request entry point\n";
      return 1;
    }
    WhereArgs w(o);
    const int rc = showRequest(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        [](void* control, const char* viewName, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* frame = static_cast<TControl*>(control);
            const bool compared = std::string(viewName) == "requests-compare";
            auto* form = BuildViewForm(frame, std::string(compared ? "Сравнение заявок — " : "Заявка — ") + viewName);
            form->SetBounds(0, 0, compared ? 1100 : 900, 420);
            return Present(form, *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        [](const char* line, void*) { std::cout << line << "\n"; }, &ctx, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  if (layerView || layerSums) {
    auto showView = reinterpret_cast<VtShowLayerViewFn>(dlsym(vantorHandle, "VtShowLayerView"));
    if (!showView) {
      std::cerr << "vantor: the Vantor library has no layer view entry point\n";
      return 1;
    }
    WhereArgs w(o);
    const int rc = showView(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        o.linkFlags, layerSums ? 1 : 0,
        [](void* control, const char* viewName, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            if (auto* sums = dynamic_cast<TCustomForm*>(static_cast<TControl*>(control))) {
              std::unique_ptr<TCustomForm> owner(sums);
              return PresentScreenForm(sums, *c->options);
            }
            auto* frame = static_cast<TControl*>(control);
            auto* form = BuildViewForm(frame, c->options->layer + " — " + viewName);
            form->SetBounds(0, 0, 900, 420);
            return Present(form, *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  if (fieldHandbook) {
    auto showField = reinterpret_cast<VtShowFieldHandbookFn>(dlsym(vantorHandle, "VtShowFieldHandbook"));
    if (!showField) {
      std::cerr << "vantor: the Vantor library has no field handbook entry point\n";
      return 1;
    }
    WhereArgs w(o);
    // The dialog is drawn as it is shown; then the dialog service answers
    // for the user (Cancel unless --answer; pick=ID chooses the rows).
    const int rc = showField(
        static_cast<void*>(project.get()), o.edition, o.layer.c_str(), w.fields.data(), w.values.data(), w.Count(),
        o.fields.c_str(),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* form = static_cast<TCustomForm*>(static_cast<TControl*>(control));
            if (!c->options->png.empty()) form->Realign();
            return RenderForm(form, *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, [](const char* line, void*) { std::cout << line << "\n"; }, nullptr, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  if (passwordDialog || fieldDialog || linkEditor || descrEditor || classTree) {
    auto showAdmin = reinterpret_cast<VtShowAdminDialogFn>(dlsym(vantorHandle, "VtShowAdminDialog"));
    if (!showAdmin) {
      std::cerr << "vantor: the Vantor library has no administration dialog entry point\n";
      return 1;
    }
    // The take-from editor chooses its source in the host's layer handbook.
    if (!project->GetServiceAs<IModalFormX>(kModalFormService)) OfferModalForms(*project);
    WhereArgs w(o);
    // The dialog is drawn as it is shown; then the dialog service answers
    // for the user (Cancel unless --answer; for take-from pick=ID chooses
    // the source layer first).
    const int rc = showAdmin(
        static_cast<void*>(project.get()), o.edition, name.c_str(), o.layer.c_str(), w.fields.data(), w.values.data(),
        w.Count(), o.fields.c_str(),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            return PresentScreenForm(static_cast<TCustomForm*>(static_cast<TControl*>(control)), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, [](const char* line, void*) { std::cout << line << "\n"; }, nullptr, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  if (bkStructure || organisations) {
    auto showDialog = reinterpret_cast<VtShowHandBookDialogFn>(dlsym(vantorHandle, "VtShowHandBookDialog"));
    if (!showDialog) {
      std::cerr << "vantor: the Vantor library has no handbook dialog entry point\n";
      return 1;
    }
    const int rc = showDialog(
        static_cast<void*>(project.get()), o.edition, name.c_str(), o.layer.c_str(),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* form = dynamic_cast<TCustomForm*>(static_cast<TControl*>(control));
            std::unique_ptr<TCustomForm> owner(form);
            return form ? PresentScreenForm(form, *c->options) : 1;
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    project = nullptr;  // closes the connection
    return ShowOutcome(rc, error, ctx);
  }
  std::string uiError;
  if (auto showUi = reinterpret_cast<VtShowUserInterfaceFn>(dlsym(vantorHandle, "VtShowUserInterface"))) {
    // The section finds the frame (and in an interactive run the messenger)
    // on the project.
    THostFrameScope frame(project, name, !offscreen);
    ctx.frame = &frame;
    ctx.library = vantorHandle;
    WhereArgs w(o);
    WhereArgs c(o.ctx);
    int urc = showUi(
        static_cast<void*>(project.get()), o.edition, name.c_str(), o.layer.c_str(), w.fields.data(), w.values.data(),
        w.Count(), c.fields.data(), c.values.data(), c.Count(),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* section = static_cast<TControl*>(control);
            // --structure and --properties: the developer dialog over the
            // screen, drawn as it is shown, in place of the screen.
            if (c->options->structure || c->options->properties) {
              auto show = reinterpret_cast<VtShowDeveloperFormFn>(dlsym(c->library, "VtShowDeveloperForm"));
              if (!show) throw Exception("the Vantor library has no developer dialog entry point");
              Ptr<IDialogs> before = Dialogs();
              Ptr<THostModalRenderer> renderer;
              if (!c->options->png.empty() || c->options->tree) {
                renderer = Make<THostModalRenderer>(before, *c->options);
                SetDialogs(Ptr<IDialogs>(renderer));
              }
              char err[1024] = {0};
              const int drc = show(control, c->options->structure ? 1 : 2, err, sizeof err);
              if (renderer) SetDialogs(before);
              if (drc != 0) throw Exception(err);
              return renderer ? renderer->rc : 0;
            }
            // A screen whose view is a form is shown as that form.
            if (TCustomForm* own = FindScreenForm(section)) return PresentScreenForm(own, *c->options);
            return Present(c->frame->Embed(section), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    ctx.frame = nullptr;
    // What the screen kept in the configuration registry (a grid's state)
    // goes back into the --config file.
    if (urc != -1 && urc != -2 && !o.config.empty())
      if (Ptr<IRegistry> registry = project->Registry(); registry && !registry->FileName().empty()) {
        try {
          registry->Save();
        } catch (const std::exception& e) {
          std::cerr << "vantor: " << e.what() << "\n";
          if (urc == 0) urc = 1;
        }
      }
    if (urc == -3) {
      // The section went on without its screen and was shown so; the
      // message it showed is the job's error.
      project = nullptr;
      if (const std::string option = MissingOption(o, error); !option.empty())
        return NeedsOption(o, name, option, error);
      if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
      std::cerr << "vantor: " << OneLineMessage(error) << "\n";
      return 1;
    }
    if (urc == -1) {
      // A user interface that cannot be built: a view of the same name is
      // shown instead, when there is one; else the interface's error stands.
      uiError = error;
      error[0] = 0;
    } else if (urc != -2) {
      project = nullptr;
      if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
      return urc;
    }
  } else if (!o.layer.empty()) {
    std::cerr << "vantor: the Vantor library has no user interface entry point\n";
    return 1;
  }
  if (o.structure || o.properties) {
    project = nullptr;
    if (!uiError.empty()) {
      std::cerr << "vantor: " << OneLineMessage(uiError) << "\n";
      return 1;
    }
    std::cerr << "vantor: show " << name << " is no user interface; --" << (o.structure ? "structure" : "properties")
              << " takes a user interface\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.ctx.empty()) {
    project = nullptr;
    // The user interface of the name that could not be built says why.
    if (!uiError.empty()) {
      std::cerr << "vantor: " << OneLineMessage(uiError) << "\n";
      return 1;
    }
    std::cerr << "vantor: show " << name << " is no user interface and takes no --ctx\nTry 'vantor --help'.\n";
    return 2;
  }
  // A wizard runs its steps as before, without the component face.
  projectLayersMan = nullptr;
  if (auto showWizard = reinterpret_cast<VtShowWizardFn>(dlsym(vantorHandle, "VtShowWizard"))) {
    // A wizard is shown modally from its first step; --tree and --png show
    // that step, then the dialog service answers (Cancel unless --answer).
    WhereArgs w(o);
    int modal = 0;
    int wrc = showWizard(
        static_cast<void*>(project.get()), o.edition, name.c_str(), o.layer.c_str(), w.fields.data(), w.values.data(),
        w.Count(),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            return RenderForm(static_cast<TCustomForm*>(control), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, &modal, error, sizeof error);
    if (wrc != -2) {
      project = nullptr;
      if (wrc == -1) {
        if (const std::string option = MissingOption(o, error); !option.empty())
        return NeedsOption(o, name, option, error);
        std::cerr << "vantor: " << error << "\n";
        return 1;
      }
      if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
      std::cout << "modal result: " << modal << "\n";
      return wrc;
    }
    error[0] = 0;
  }
  {
    int vrc = BuildView(
        vantorHandle, static_cast<void*>(project.get()), o, name,
        [](void* control, const char* viewName, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* form = c->options->layer.empty() ? BuildViewForm(static_cast<TControl*>(control), viewName)
                                                   : BuildScreenForm(static_cast<TControl*>(control), viewName);
            return Present(form, *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        ctx, error, sizeof error);
    if (vrc == -3) {
      std::cerr << "vantor: show: the view " << name
                << " is no screen (no user interface describes it) nor an element that shows a layer's data"
                   " (a grid, a data navigator) and takes no --layer\nTry 'vantor --help'.\n";
      return 2;
    }
    if (vrc != -2) {
      project = nullptr;
      if (vrc == -1) {
        std::cerr << "vantor: " << error << "\n";
        return 1;
      }
      if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
      return vrc;
    }
    if (!uiError.empty()) {
      if (const std::string option = MissingOption(o, uiError); !option.empty())
        return NeedsOption(o, name, option, uiError);
      std::cerr << "vantor: " << uiError << "\n";
      return 1;
    }
  }
  const std::vector<ShowName> names = ShowNames(vantorHandle, project.get(), o.edition);
  const bool isLayer = std::any_of(names.begin(), names.end(),
                                   [&](const ShowName& n) { return n.kind == "layer" && SameText(n.name, name); });
  if (isLayer) {
    if (!OptionsFit(o, name, "a layer (its form shows every row)", false)) return 2;
    int rc = withData(
        static_cast<void*>(project.get()), o.edition, name.c_str(),
        [](void* dataset, const char* shown, const char* layerName, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            auto* data = static_cast<TStaticSet*>(dataset);
            return Present(BuildLayerForm(*data, Split(shown, ';', true, true), c->alias, layerName), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    project = nullptr;
    if (rc < 0) {
      std::cerr << "vantor: " << error << "\n";
      return 1;
    }
    if (!ctx.error.empty()) std::cerr << "vantor: " << ctx.error << "\n";
    return rc;
  }
  if (ClassRegistry().IsRegistered(name)) {
    Ptr<IInterface> object = ClassRegistry().CreateObject(name);
    // A form of a component server shows in the workplace's frame.
    if (auto* section = dynamic_cast<TProjectSection*>(object.get())) {
      if (!o.where.empty()) {
        std::cerr << "vantor: show " << name << " is a component form and takes no --where (--layer ALIAS fixes its "
                  << "layer)\nTry 'vantor --help'.\n";
        return 2;
      }
      const int rc = ShowSection(o, project, *section, name, offscreen);
      object = nullptr;
      project = nullptr;
      return rc;
    }
    project = nullptr;
    // Otherwise a registered object has a screen only when it is a view.
    Ptr<IViewControl> view = Query<IViewControl>(object);
    if (!view || !view->Get_Control()) {
      std::cerr << "vantor: show: " << name << " is a registered object with no screen ('vantor describe " << name
                << "' lists its members)\n";
      return 1;
    }
    if (!OptionsFit(o, name, "a registered object", false)) return 2;
    TControl* control = view->Get_Control();
    auto* form = BuildViewForm(control, name);
    // The control belongs to the object: it leaves the form before the form goes.
    form->OnDestroy = [control](TControl*) { control->SetParent(nullptr); };
    return Present(form, o);
  }
  project = nullptr;
  std::cerr << "vantor: show: no user interface, wizard, view, layer or registered object is named \"" << name << "\"";
  std::vector<std::string> known;
  for (const ShowName& n : names) known.push_back(n.name);
  const std::vector<std::string> near = NearestNames(name, known);
  if (!near.empty()) std::cerr << "; nearest: " << Join(near, ", ");
  std::cerr << " (vantor show --list lists them)\n";
  return 1;
}

int PresentHostForm(TCustomForm* form, const HostOptions& o) { return Present(form, o); }

int RenderHostForm(TCustomForm* form, const HostOptions& o) { return RenderForm(form, o); }

}  // namespace vt::host
