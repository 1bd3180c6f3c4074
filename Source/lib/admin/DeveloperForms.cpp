#include "lib/admin/DeveloperForms.h"

#include <set>

#include "lib/screens/UserInterfacesStd.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/EventedObject.h"

namespace vt {

namespace {

// How deep the property tree follows object values.
constexpr int kPropDepth = 3;

std::string ObjectTitle(IObject* obj) {
  std::string name = obj->Get_ObjectName();
  if (name.empty())
    if (auto* ui = dynamic_cast<TDeclaredUserInterface*>(obj)) name = ui->Name();
  const std::string cls = obj->GetClass();
  return name.empty() ? cls : name + " (" + cls + ")";
}

std::string ValueText(const Variant& v) {
  if (v.IsEmpty()) return "(пусто)";
  if (v.IsNull()) return "Null";
  if (v.IsInterface()) {
    if (auto o = v.AsItf<IObject>()) return "[" + o->GetClass() + "]";
    return "[объект]";
  }
  try {
    return v.AsString();
  } catch (const std::exception&) {
    return "?";
  }
}

void TreeLines(const QTreeWidgetItem* node, int depth, std::string& out) {
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + TTreeView::NodeText(node) + "\n";
  for (int i = 0; i < node->childCount(); ++i) TreeLines(node->child(i), depth + 1, out);
}

std::string TreeOf(TTreeView* tree) {
  std::string out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) TreeLines(tree->topLevelItem(i), 0, out);
  return out;
}

// A panel of OK and Cancel at the bottom of a dialog.
void AddButtons(TForm* form) {
  auto* bottom = NewControl<TPanel>(form, "pButtons");
  bottom->SetBevelOuter(bvNone);
  bottom->SetCaption("");
  bottom->SetHeight(36);
  bottom->SetAlign(alBottom);
  auto* ok = NewControl<TButton>(bottom, "btnOk");
  ok->SetCaption("Ок");
  ok->SetModalResult(mrOk);
  ok->SetBounds(8, 6, 80, 25);
  auto* cancel = NewControl<TButton>(bottom, "btnCancel");
  cancel->SetCaption("Отмена");
  cancel->SetModalResult(mrCancel);
  cancel->SetBounds(96, 6, 80, 25);
}

void AddProps(TTreeView* tree, QTreeWidgetItem* parent, IObject* obj, int depth, std::set<const void*>& seen) {
  if (!obj || depth > kPropDepth || !seen.insert(static_cast<const void*>(obj)).second) return;
  Ptr<IList> rows;
  try {
    rows = obj->EnumProps();
  } catch (const std::exception& e) {
    tree->AddNode(parent, std::string("Ошибка: ") + e.what());
    return;
  }
  for (int i = 0; rows && i < rows->Count(); ++i) {
    auto row = rows->Get(i).AsItf<IParamValues>();
    if (!row) continue;
    const std::string name = row->Get_Value(accPropParams[0]).AsString();
    Variant value;
    try {
      value = row->CheckValue("Value") ? row->Get_Value("Value") : obj->Get_PropValue(name);
    } catch (const std::exception& e) {
      value = Variant(std::string("ошибка: ") + e.what());
    }
    QTreeWidgetItem* node = tree->AddNode(parent, name + " = " + ValueText(value));
    if (value.IsInterface())
      if (auto child = value.AsItf<IObject>()) AddProps(tree, node, child.get(), depth + 1, seen);
  }
}

class TDeveloperDialogs : public TBaseObject, public virtual IDeveloperDialogs {
 public:
  int ShowComponentsList(const Ptr<IList>& objects) override {
    auto* form = new TfControlsListForm();
    int rc = mrNone;
    try {
      form->SetObjectList(objects);
      rc = form->ShowModal();
    } catch (...) {
      FreeControl(form);
      throw;
    }
    FreeControl(form);
    return rc;
  }
  int ShowPropertyTree(int selectionMode, const Ptr<IObject>& root) override {
    auto* form = new TfPropView(selectionMode);
    int rc = mrNone;
    try {
      form->SetRootObject(root);
      rc = form->ShowModal();
    } catch (...) {
      form->SetRootObject(nullptr);
      FreeControl(form);
      throw;
    }
    form->SetRootObject(nullptr);
    FreeControl(form);
    return rc;
  }
};

}  // namespace

TfControlsListForm::TfControlsListForm() {
  SetName("fControlsListForm");
  SetCaption("Структура интерфейса");
  SetBounds(100, 100, 420, 480);
  AddButtons(this);
  tree_ = NewControl<TTreeView>(this, "tvControls");
  tree_->SetAlign(alClient);
}

void TfControlsListForm::SetObjectList(const Ptr<IList>& objects) {
  tree_->ClearNodes();
  for (int i = 0; objects && i < objects->Count(); ++i) {
    auto obj = objects->Get(i).AsItf<IObject>();
    if (!obj) continue;
    QTreeWidgetItem* node = tree_->AddNode(nullptr, ObjectTitle(obj.get()));
    auto points = Query<IConnectionPoints>(obj);
    if (!points) continue;
    QTreeWidgetItem* events = nullptr;
    Ptr<IList> rows = points->EnumConnectionPoints();
    for (int k = 0; rows && k < rows->Count(); ++k) {
      auto row = rows->Get(k).AsItf<IParamValues>();
      if (!row) continue;
      const std::string event = row->Get_Value(kConnectionPointName).AsString();
      if (!events) events = tree_->AddNode(node, "События");
      QTreeWidgetItem* e = tree_->AddNode(events, event);
      if (auto d = points->GetDelegate(event))
        for (int l = 0; l < d->ListenerCount(); ++l)
          if (auto listener = Query<IObject>(d->GetListener(l)))
            tree_->AddNode(e, "Контроллер: " + listener->GetClass());
    }
  }
  tree_->FullExpand();
}

std::string TfControlsListForm::TreeText() const { return TreeOf(tree_); }

TfPropView::TfPropView(int selectionMode) : mode_(selectionMode) {
  SetName("fPropView");
  SetCaption("Свойства объекта");
  SetBounds(100, 100, 420, 480);
  AddButtons(this);
  if (mode_ == 0) {
    auto* top = NewControl<TPanel>(this, "pChoice");
    top->SetBevelOuter(bvNone);
    top->SetCaption("");
    top->SetHeight(32);
    top->SetAlign(alTop);
    choice_ = NewControl<TComboBox>(top, "cbObjects");
    choice_->SetItems(ObjectFactory().GetObjectNames());
    choice_->SetBounds(4, 4, 300, 22);
    auto* load = NewControl<TButton>(top, "btnLoad");
    load->SetCaption("Загрузить");
    load->SetBounds(310, 3, 90, 25);
    load->OnClick = [this](TControl*) { LoadChosen(); };
  }
  tree_ = NewControl<TTreeView>(this, "tvProps");
  tree_->SetAlign(alClient);
}

void TfPropView::SetRootObject(const Ptr<IObject>& root) {
  root_ = root;
  Fill();
}

void TfPropView::LoadChosen() {
  if (!choice_ || choice_->ItemIndex() < 0) return;
  const std::string name = choice_->Text();
  SetRootObject(ObjectFactory().GetObjectAs<IObject>(name));
}

void TfPropView::Fill() {
  tree_->ClearNodes();
  if (!root_) return;
  QTreeWidgetItem* top = tree_->AddNode(nullptr, ObjectTitle(root_.get()));
  std::set<const void*> seen;
  AddProps(tree_, top, root_.get(), 0, seen);
  tree_->FullExpand();
}

std::string TfPropView::TreeText() const { return TreeOf(tree_); }

void InstallDeveloperDialogs() { SetDeveloperDialogs(Make<TDeveloperDialogs>()); }

namespace {
const bool kInstalled = (InstallDeveloperDialogs(), true);
}

}  // namespace vt
