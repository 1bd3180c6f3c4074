/*
 * Builds a tree of a layer's fields and detail layers, turns the chosen node into a dotted path
 * and hands the result over through properties of the dialog's interface. The tree grows
 * recursively from the layers' prototype descriptions, with a list of the aliases above the
 * current node to stop cycles. One controller fills the tree and resets "Выполнено", the Ok and
 * cancel controllers set "Путь", and the last copies both properties into the parameter bag. The
 * path is read back from node captions, so below the root these have to stay the field names.
 */
#include "lib/handbooks/SelectLayerAtrDlg.h"

#include <set>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kFieldTypeReference = 13;
constexpr int kFieldTypeDetail = 14;

struct TTreeField {
  std::string Name, ClsName;
  int Type = 0;
  bool Hidden = false;
};

// The fields of a layer's prototype description in their order; empty when
// the layer is unknown.
std::vector<TTreeField> PrototypeFields(const std::string& alias) {
  std::vector<TTreeField> out;
  Ptr<TLayersManager> manager = GetLayersManager();
  Ptr<ILayer> prototype = manager ? manager->GetLayerPrototype(Variant(alias)) : nullptr;
  Ptr<ILayerDescription> description = prototype ? prototype->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // A missing manager, prototype, description or field list ends here alike, and BuildNode then
  // shows the layer as a node without children.
  if (!fields) return out;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    out.push_back({fields->GetFieldName(), fields->GetClsName(), fields->GetFieldType(),
                   fields->GetHidden() || fields->GetHiddenColumn()});
  return out;
}

// Adds the node of a layer under parent; a detail whose layer is already on
// the path (onPath, upper-cased aliases) stays a leaf.
void BuildNode(TTreeView& tree, TTreeView::TTreeNode* parent, const std::string& alias, const std::string& caption,
               int depth, bool showFields, std::vector<std::string>& onPath) {
  TTreeView::TTreeNode* node = tree.AddNode(parent, caption);
  // The depth counts down by one per detail level, and 0 stops below the node just added. A limit
  // of 1 gives the root its fields and its details, the latter without children. A negative start
  // never meets 0, so only the cycle check ends the descent.
  if (depth == 0) return;
  onPath.push_back(UpperCase(alias));
  for (const TTreeField& f : PrototypeFields(alias)) {
    if (f.Type == kFieldTypeDetail) {
      // Compared in upper case like the entries of onPath, so two spellings of one alias count as
      // the same layer. If layer A has a detail B and B has a detail A, the tree shows A, B and A
      // again as a leaf.
      const std::string detail = UpperCase(f.ClsName);
      bool cyclic = false;
      for (const std::string& a : onPath) cyclic = cyclic || a == detail;
      if (cyclic)
        tree.AddNode(node, f.Name);
      else
        BuildNode(tree, node, f.ClsName, f.Name, depth - 1, showFields, onPath);
    } else if (showFields && !f.Hidden && f.Type != kFieldTypeReference) {
      // Only visible fields that are not references get here. Detail fields were handled above,
      // and they are shown even when hidden or when showFields is off.
      tree.AddNode(node, f.Name);
    }
  }
  // Keeps onPath to the ancestors of the current node, so a layer used by two sibling details is
  // expanded under both.
  onPath.pop_back();
}

// Accepts the tree either as an interface that leads to its control or as an object reference, and
// raises when neither gives a TTreeView.
TTreeView* TreeOf(IParamValues* params, const char* place) {
  const Variant v = params->Get_Value("Дерево");
  TControl* c = nullptr;
  if (v.IsInterface()) {
    if (auto vc = Query<IViewControl>(v.AsInterface())) c = vc->Get_Control();
  }
  if (!c) {
    try {
      c = ObjectOf<TControl>(v);
    } catch (const std::exception&) {
      // A value that cannot be read as an object is treated as no control, so the caller gets the
      // error below that names the parameter.
      c = nullptr;
    }
  }
  auto* tree = dynamic_cast<TTreeView*>(c);
  if (!tree) throw EBaseException(place, "Perform", "параметр \"Дерево\" не содержит дерева");
  return tree;
}

Ptr<IUserInterface> InterfaceOf(IParamValues* params, const char* place) {
  Ptr<IUserInterface> ui = params->Get_Value("Интерфейс").AsItf<IUserInterface>();
  if (!ui) throw EBaseException(place, "Perform", "параметр \"Интерфейс\" не содержит интерфейса");
  return ui;
}

class TBuildAtributesTreeViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBuildAtributesTreeViewController", params,
                        {"АлиасСлоя", "Дерево", "ПоказыватьПоля", "МаксУровень", "Интерфейс"});
    TTreeView* tree = TreeOf(params, "TBuildAtributesTreeViewController");
    Ptr<IUserInterface> ui = InterfaceOf(params, "TBuildAtributesTreeViewController");
    const Variant show = params->Get_Value("ПоказыватьПоля"), level = params->Get_Value("МаксУровень");
    const Variant alias = params->Get_Value("АлиасСлоя");
    // A screen made without the alias and without its layer ("Слой") has no
    // layer to show.
    if (alias.IsClear() || Trim(alias.AsString()).empty())
      throw EBaseException("TBuildAtributesTreeViewController", "Perform",
                           "не задан слой дерева полей: нет ни \"АлиасСлоя\", ни \"Слой\"");
    // Null parameters get defaults: fields are not shown, and the level becomes 0, which means no
    // limit.
    BuildLayerAttributesTree(*tree, alias.AsString(), !show.IsClear() && show.AsBool(),
                             level.IsClear() ? 0 : level.AsInt());
    ui->Set_PropertyValue("Выполнено", Variant(false));
  }
};

// With the root or nothing selected the path is empty, yet "Выполнено" still becomes true.
class TAtributesTreeOkClickController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAtributesTreeOkClickController", params, {"Дерево", "Интерфейс"});
    TTreeView* tree = TreeOf(params, "TAtributesTreeOkClickController");
    Ptr<IUserInterface> ui = InterfaceOf(params, "TAtributesTreeOkClickController");
    ui->Set_PropertyValue("Путь", Variant(LayerAttributePath(tree->Selected())));
    ui->Set_PropertyValue("Выполнено", Variant(true));
  }
};

// Leaves "Выполнено" untouched: it keeps the false set when the tree was built, unless Ok has run
// since.
class TAtributesTreeCancelClickController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TAtributesTreeCancelClickController", params, {"Дерево", "Интерфейс"});
    InterfaceOf(params, "TAtributesTreeCancelClickController")->Set_PropertyValue("Путь", Variant(std::string()));
  }
};

class TGetResultController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetResultController", params, {"Интерфейс"});
    Ptr<IUserInterface> ui = InterfaceOf(params, "TGetResultController");
    const Variant path = ui->Get_PropertyValue("Путь"), done = ui->Get_PropertyValue("Выполнено");
    // Properties that were never set come back as null and are passed on as an empty path and
    // false.
    params->Set_Value("Результат", Variant(path.IsClear() ? std::string() : path.AsString()));
    params->Set_Value("Выполнено", Variant(!done.IsClear() && done.AsBool()));
  }
};

}  // namespace

void BuildLayerAttributesTree(TTreeView& tree, const std::string& layerAlias, bool showFields, int maxLevel) {
  tree.ClearNodes();
  tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree.SetAutoExpand(false);
  std::vector<std::string> onPath;
  BuildNode(tree, nullptr, layerAlias, layerAlias, maxLevel == 0 ? -1 : maxLevel, showFields, onPath);
  // The layer's own fields and details are in sight when the tree opens.
  if (tree.topLevelItemCount() > 0) tree.topLevelItem(0)->setExpanded(true);
}

std::string LayerAttributePath(const TTreeView::TTreeNode* node) {
  if (!node || !node->parent()) return {};
  std::string path = TTreeView::NodeText(node);
  // Stops before the root, whose caption is the layer alias and not a field. For a node "Поле"
  // under "Детализация1" the result is "Детализация1.Поле".
  for (const TTreeView::TTreeNode* p = node->parent(); p && p->parent(); p = p->parent())
    path = TTreeView::NodeText(p) + "." + path;
  return path;
}

// Each controller is registered as one object; they have no fields and take the tree and the
// interface from the parameters of each call.
void InitModule_uSelectLayerAtrDlg() {
  RegisterController("Платформа.Интерфейсы.ДеревоПолей.КонтроллерПостроенияДереваАтрибутов",
                     Make<TBuildAtributesTreeViewController>());
  RegisterController("Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОк", Make<TAtributesTreeOkClickController>());
  RegisterController("Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОтмена",
                     Make<TAtributesTreeCancelClickController>());
  RegisterController("Платформа.Интерфейсы.ДеревоПолей.ПолучитьРезультат", Make<TGetResultController>());
}

}  // namespace vt
