#include "apps/HostShow.h"

#include <dlfcn.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>

#include "apps/HostFrame.h"
#include "apps/HostJobs.h"
#include "lib/com/ShowInterfaceEntry.h"
#include "lib/layer/LayerDataEntry.h"
#include "lib/screens/ShowViewEntry.h"
#include "platform/controls/Forms.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt::host {

namespace {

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
  title->SetBounds(260, 7, 300, 16);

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
  memo->SetBounds(8, 262, 300, 50);

  auto* ok = NewControl<TButton>(sheet, "OkButton");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetBounds(316, 262, 75, 25);
  auto* cancel = NewControl<TButton>(sheet, "CancelButton");
  cancel->SetCaption("Отмена");
  cancel->SetModalResult(mrCancel);
  cancel->SetBounds(316, 290, 75, 25);
  return form;
}

// The columns and rows every grid of the tree shows (the first 20 rows).
void PrintGrids(TControl* c, std::ostream& out) {
  if (auto* grid = dynamic_cast<TCoolGrid*>(c); grid && grid->DataSet() && grid->DataSet()->Active()) {
    std::vector<std::string> titles;
    for (TColumn* col : grid->ActiveColumns()) titles.push_back(col->Caption());
    const int rows = grid->DataSet()->VisibleCount();
    out << "grid " << grid->Name() << ": " << titles.size() << " columns, " << rows << " rows\n";
    out << "  | " << Join(titles, " | ") << "\n";
    for (int r = 0; r < std::min(rows, 20); ++r) {
      std::vector<std::string> cells;
      for (TColumn* col : grid->ActiveColumns()) cells.push_back(grid->CellText(r, col));
      out << "  | " << Join(cells, " | ") << "\n";
    }
  }
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) PrintGrids(ch, out);
}

int Present(TCustomForm* form, const HostOptions& o) {
  std::unique_ptr<TCustomForm> owner(form);
  int rc = 0;
  if (o.tree) {
    std::cout << ControlTreeText(form);
    PrintGrids(form, std::cout);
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
  if (o.tree || !o.png.empty()) return rc;
  form->ShowForm();
  while (form->isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
  return form;
}

struct ShowContext {
  const HostOptions* options;
  std::string alias;
  std::string error;
  THostFrameScope* frame = nullptr;
};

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

}  // namespace

int RunShow(const HostOptions& o, void* vantorHandle) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: show needs one argument, the form or view\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.edition == 3) {
    std::cerr << "vantor: the server edition has no screens\n";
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

  const std::string name = o.args[0];
  if (SameText(name, "controls")) {
    std::unique_ptr<TImageList> images;
    return Present(BuildControlsForm(images), o);
  }

  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: show of a layer needs a database (use --db PATH)\n";
    return 2;
  }
  auto withData = reinterpret_cast<VtLayerWithDataFn>(dlsym(vantorHandle, "VtLayerWithData"));
  if (!withData) {
    std::cerr << "vantor: the Vantor library has no layer data entry point\n";
    return 1;
  }
  Ptr<IProject> project = OpenDatabaseProject(config);
  ShowContext ctx{&o, name, {}};
  char error[1024] = {0};
  std::string uiError;
  // A user interface first (in the project section), then a view of
  // "System.Views"; other names are layers.
  if (auto showUi = reinterpret_cast<VtShowUserInterfaceFn>(dlsym(vantorHandle, "VtShowUserInterface"))) {
    // The section finds the frame (and in an interactive run the messenger)
    // on the project.
    THostFrameScope frame(project, name, !offscreen);
    ctx.frame = &frame;
    std::vector<const char*> fields, values;
    for (const auto& [f, v] : o.where) {
      fields.push_back(f.c_str());
      values.push_back(v.c_str());
    }
    int urc = showUi(
        static_cast<void*>(project.get()), o.edition, name.c_str(), o.layer.c_str(), fields.data(), values.data(),
        static_cast<int>(fields.size()),
        [](void* control, const char*, void* context) -> int {
          auto* c = static_cast<ShowContext*>(context);
          try {
            return Present(c->frame->Embed(static_cast<TControl*>(control)), *c->options);
          } catch (const std::exception& e) {
            c->error = e.what();
            return 1;
          }
        },
        &ctx, error, sizeof error);
    ctx.frame = nullptr;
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
  // A view of "System.Views" first; other names are layers.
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
      std::cerr << "vantor: " << uiError << "\n";
      return 1;
    }
    if (!o.layer.empty()) {
      std::cerr << "vantor: --layer needs a view: " << name << "\n";
      return 1;
    }
  }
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

}  // namespace vt::host
