/*
 * Gives developers controllers that edit and run macros, list the classes known to the object
 * factory, and import pending macro records into a workplace. Each controller takes its input from
 * a parameter bag, and results go back into that bag, so controllers can be chained: the class map
 * is built, stored under "Карта" and read from there again by the tree window and by the name
 * list. The import opens the macro layer, handles each record by its launch type and commits the
 * mark of a finished record before it goes on. InitModule_uIDEControllers registers controllers by
 * name, and a static initializer hands that routine to the module registry.
 */
#include "lib/admin/IDEControllers.h"

#include <algorithm>
#include <functional>
#include <set>

#include "lib/admin/KelvFileArchive.h"
#include "lib/admin/SetrixUtils.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllerFactory.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Launcher.h"
#include "platform/host/Project.h"
#include "platform/host/RegistryExchange.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kUnit = "uIDEControllers";
constexpr const char* kControllersRoot = "%root%\\Объекты\\Контроллеры";
constexpr const char* kButtonsImages = "Представления.Ресурсы.Картинки.Кнопки";
// Picture indexes in the kButtonsImages list: a class with exactly one factory, a class with any
// other number of them, a plain group, and a group that has a class of the second kind somewhere
// below it.
constexpr int kImageLeaf = 24, kImageShared = 25, kImageGroup = 28, kImageSharedGroup = 29;

// An absent, null or empty parameter reads as an empty string, so callers need only one test for
// "nothing given".
std::string textParam(IParamValues* params, const char* name) {
  if (!ParamPresent(params, name)) return {};
  const Variant v = params->Get_Value(name);
  return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}

// The first count characters of a UTF-8 text.
std::string utf8Left(const std::string& s, std::size_t count) {
  // i counts bytes and n counts characters. For "Имя" with count 2 each letter takes two bytes, so
  // i goes 0, 2, 4 and the first four bytes are returned.
  std::size_t i = 0, n = 0;
  while (i < s.size() && n < count) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++n;
  }
  // A character cut short at the end of the text can carry i past the size, hence the bound.
  return s.substr(0, std::min(i, s.size()));
}

// A project in the bag wins, but only if the value is an interface that answers to IProject;
// anything else falls back to GetProjectItf.
Ptr<IProject> projectOf(IParamValues* params) {
  if (ParamPresent(params, "Проект")) {
    const Variant v = params->Get_Value("Проект");
    if (v.IsInterface())
      if (Ptr<IProject> p = Query<IProject>(v.AsInterface())) return p;
  }
  return GetProjectItf();
}

}  // namespace

// ---------------------------------------------------------------------------
// Scripts and macros.

void TEditDravoController::Perform(IParamValues* params) {
  CheckRequiredParams("TEditDravoController", params, {"ИмяКонтроллера"});
  const std::string name = textParam(params, "ИмяКонтроллера");
  if (Trim(name).empty()) return;
  // The type may be left out, null or empty; once a value is given, only 2 is accepted.
  if (ParamPresent(params, "ТипКонтроллера")) {
    const Variant kind = params->Get_Value("ТипКонтроллера");
    if (!kind.IsNull() && !kind.IsEmpty() && kind.AsInt() != 2) throw Exception("Неверный тип контроллера");
  }
  // The dots of the name become folder levels. "A.B.C" turns into "A\B\C", so the macro is "C" in
  // the folder "A\B" under kControllersRoot; a name without dots lies directly in that root.
  std::string path = name;
  std::replace(path.begin(), path.end(), '.', '\\');
  const auto k = path.rfind('\\');
  const std::string macro = k == std::string::npos ? path : path.substr(k + 1);
  const std::string folder =
      k == std::string::npos ? std::string(kControllersRoot) : std::string(kControllersRoot) + "\\" + path.substr(0, k);
  // The caller binds the initializing controller to this call: its parameter text carries the
  // template name and the full dotted name as constants, so EditDravoMacros can run it without
  // knowing either.
  Ptr<IController> init = CreateController(kInitDravoControllerName);
  auto caller = Make<TStdControllerCaller>(nullptr, init,
                                           std::string("ДравоЭлемент<Параметры:ДравоЭлемент,ИмяШаблона<Константа:") +
                                               textParam(params, "ИмяШаблона") + ",ИмяКонтроллера<Константа:" + name);
  // The caller has to be finalized on both ways out, so the exception is caught only to do that
  // and is then passed on unchanged.
  try {
    EditDravoMacros(folder, macro, name, caller.get(), true);
  } catch (...) {
    caller->Finalize();
    throw;
  }
  caller->Finalize();
}

void TEditDravoMacro::Perform(IParamValues* params) {
  CheckRequiredParams("TEditDravoMacro", params, {"Путь"});
  const std::string path = textParam(params, "Путь");
  if (Trim(path).empty()) return;
  std::string folder, name;
  SplitPathAndMacroName(path, folder, name);
  // No caller is given here, so unlike TEditDravoController this one brings nothing that could
  // initialize a new script.
  EditDravoMacros(folder, name, path, nullptr, true);
}

void TRunDravoMacro::Perform(IParamValues* params) {
  CheckRequiredParams("TRunDravoMacro", params, {"Путь"});
  const std::string path = textParam(params, "Путь");
  if (Trim(path).empty()) return;
  std::string folder, name;
  SplitPathAndMacroName(path, folder, name);
  // The macro gets the caller's own bag when "Параметры" holds one; otherwise an empty bag takes
  // its place, so the call below never carries a null.
  Ptr<IParamValues> bag;
  if (ParamPresent(params, "Параметры")) {
    const Variant v = params->Get_Value("Параметры");
    if (v.IsInterface()) bag = Query<IParamValues>(v.AsInterface());
  }
  if (!bag) bag = NewParams();
  Ptr<IParamValues> call = NewParams({{"Путь", Variant(folder)}, {"Узел", Variant(name)}, {"Параметры", Variant(bag)}});
  CreateController(kExecDravoControllerName)->Perform(call.get());
}

// ---------------------------------------------------------------------------
// Registered classes.

TClassFactoriesMap BuildClassFactoriesMap() {
  TClassFactoriesMap map;
  auto add = [&](const std::string& factoryName, const Ptr<IObjectFactory>& factory) {
    if (!factory) return;
    std::vector<std::string> names;
    try {
      names = factory->GetSupportedClassNames();
    } catch (const std::exception&) {
      return;  // a factory that cannot list its names offers none here
    }
    for (const std::string& n : names) {
      std::vector<std::string>& list = map[n];
      // One name can be met twice, for instance when it is listed both among the factories and
      // among the objects, so a factory is entered only once for each class.
      if (std::find(list.begin(), list.end(), factoryName) == list.end()) list.push_back(factoryName);
    }
  };
  for (const std::string& f : ObjectFactory().GetFactoryNames()) add(f, ObjectFactory().GetFactory(f));
  // A registered object may itself be a factory. Query gives null for the others, and add skips
  // those.
  for (const std::string& o : ObjectFactory().GetObjectNames())
    add(o, Query<IObjectFactory>(ObjectFactory().GetObject(o)));
  return map;
}

std::vector<std::string> GetSortedClassNames(const TClassFactoriesMap& map) {
  std::vector<std::string> names;
  names.reserve(map.size());
  for (const auto& [n, list] : map) names.push_back(n);
  // The map hands the names over in byte order, and the stable sort keeps that order for names
  // that differ only in case: "ABC" stays before "Abc". The tree window reuses groups only from
  // the name just before, so it depends on this sorting.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return names;
}

// Empty parts are kept: "A..B" gives "A", "" and "B", and an empty name gives one empty part. The
// result therefore has at least one element, which the tree window relies on when it takes
// parts.back().
std::vector<std::string> ParsePath(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto dot = name.find('.', from);
    parts.push_back(name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  return parts;
}

namespace {

// The class map travels in a bag as a string-keyed map (letter case kept)
// from the class name to the list of its factories' names.
Variant mapValue(const TClassFactoriesMap& map) {
  auto out = Make<TStringKeyMap>(true);
  for (const auto& [n, factories] : map) {
    auto row = Make<TArrayList>();
    for (const std::string& f : factories) row->Add(Variant(f));
    out->Put(n, Variant(Ptr<IInterface>(static_cast<IList*>(row.get()))));
  }
  return Variant(Ptr<IInterface>(static_cast<IStringKeyMap*>(out.get())));
}

// Reverses mapValue. A value that is not a string-keyed map raises, while a class whose row is not
// a list stays in the map with no factories.
TClassFactoriesMap mapOf(const Variant& v) {
  TClassFactoriesMap map;
  Ptr<IStringKeyMap> in = v.IsInterface() ? Query<IStringKeyMap>(v.AsInterface()) : nullptr;
  if (!in) throw Exception("TShowClassFactoriesMap: \"Карта\" не является картой классов");
  for (const std::string& n : in->Keys()) {
    std::vector<std::string>& factories = map[n];
    const Variant row = in->Get(n);
    if (Ptr<IList> list = row.IsInterface() ? Query<IList>(row.AsInterface()) : nullptr)
      for (int j = 0; j < list->Count(); ++j) factories.push_back(list->Get(j).AsString());
  }
  return map;
}

}  // namespace

void TGetClassFactoriesMap::Perform(IParamValues* params) { params->Set_Value("Карта", mapValue(BuildClassFactoriesMap())); }

// Creates the controls first, then walks the sorted names and adds a leaf for each, making only
// those groups that the previous name did not already leave open. The window keeps its own copy of
// the map, because the caller may pass a temporary.
TfClassFactoriesTree::TfClassFactoriesTree(const TClassFactoriesMap& map) : map_(map) {
  SetName("fClassFactoriesTree");
  SetCaption("Зарегистрированные классы");
  SetBounds(Left(), Top(), 1000, 900);
  auto* pane = NewControl<TPanel>(this, "pSplit");
  pane->SetBevelOuter(bvNone);
  pane->SetCaption("");
  pane->SetAlign(alClient);
  tree_ = NewControl<TTreeView>(pane, "tree");
  tree_->SetWidth(600);
  tree_->SetAlign(alLeft);
  auto* splitter = NewControl<TSplitter>(pane, "splitter");
  splitter->SetAlign(alLeft);
  memo_ = NewControl<TMemo>(pane, "memo");
  memo_->SetAlign(alClient);
  memo_->SetReadOnly(true);
  tree_->SetImages(ObjectOf<TImageList>(Variant(ObjectFactory().GetObject(kButtonsImages))));
  tree_->SetStateImages(nullptr);

  std::vector<QTreeWidgetItem*> groups;  // the groups on the way to the node added last
  for (const std::string& name : GetSortedClassNames(map_)) {
    const std::vector<std::string> parts = ParsePath(name);
    std::size_t shared = 0;
    // Counts the leading groups this name shares with the previous one, ignoring letter case.
    // After "A.B.C" the open groups are A and B; for "A.D.E" only A matches, so shared is 1, B is
    // dropped and a new group D is made under A. The last part is left out of the comparison
    // because it becomes a leaf.
    while (shared + 1 < parts.size() && shared < groups.size() &&
           SameText(TTreeView::NodeText(groups[shared]), parts[shared]))
      ++shared;
    groups.resize(shared);
    for (std::size_t level = shared; level + 1 < parts.size(); ++level) {
      QTreeWidgetItem* parent = level == 0 ? nullptr : groups[level - 1];
      // After the groups, before the first leaf among the siblings.
      const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
      int at = count;
      for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* sibling = parent ? parent->child(i) : tree_->topLevelItem(i);
        // A node is a leaf exactly when leaves_ has it. With the classes "A.B" and "A.B.C", the
        // leaf B is already under A when the group B is needed, so the group goes in at position
        // 0, ahead of the leaf of the same name.
        if (leaves_.count(sibling)) {
          at = i;
          break;
        }
      }
      auto* group = new QTreeWidgetItem();
      group->setText(0, QString::fromStdString(parts[level]));
      if (parent)
        parent->insertChild(at, group);
      else
        tree_->insertTopLevelItem(at, group);
      images_[group] = kImageGroup;
      groups.push_back(group);
    }
    QTreeWidgetItem* leaf = tree_->AddNode(parts.size() > 1 ? groups.back() : nullptr, parts.back());
    leaves_[leaf] = name;
    // A class with no factory at all also counts as "several" here and gets the shared picture.
    const bool several = map_[name].size() != 1;
    images_[leaf] = several ? kImageShared : kImageLeaf;
    // The mark climbs to every group above the leaf. Groups get their plain picture only when they
    // are created, so a later leaf with one factory does not take the mark away.
    if (several)
      for (QTreeWidgetItem* up = leaf->parent(); up; up = up->parent()) images_[up] = kImageSharedGroup;
  }
  // Pictures are applied in one pass after all the names, since any later leaf can still change
  // the picture of a group. The keys are const so that lookups work with const nodes; the cast
  // undoes that for the setter.
  for (const auto& [node, image] : images_) tree_->SetNodeImage(const_cast<QTreeWidgetItem*>(node), image);
  // Attached after the nodes have been added, so filling the tree does not run the handler.
  tree_->OnNodeChange = [this](TControl*, QTreeWidgetItem* node) { nodeSelected(node); };
}

// Gives -1 for a node that has no picture entry.
int TfClassFactoriesTree::NodeImage(const QTreeWidgetItem* node) const {
  auto it = images_.find(node);
  return it == images_.end() ? -1 : it->second;
}

std::string TfClassFactoriesTree::LeafName(const QTreeWidgetItem* node) const {
  auto it = leaves_.find(node);
  return it == leaves_.end() ? std::string() : it->second;
}

// Walks the tree depth first, parents before children. A group A holding a class B with one
// factory comes out as "A [28]" and, below it, "  B [24]".
std::string TfClassFactoriesTree::TreeText() const {
  std::string out;
  std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* n, int depth) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + TTreeView::NodeText(n) + " [" +
           std::to_string(NodeImage(n)) + "]\n";
    for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), depth + 1);
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i), 0);
  return out;
}

// The memo is cleared first, so choosing a group, which has no leaf name, leaves it blank. A
// single factory stands on the heading line; several are numbered from 1 below it, and with none
// the heading stands alone.
void TfClassFactoriesTree::nodeSelected(QTreeWidgetItem* node) {
  memo_->SetLines({});
  const std::string name = LeafName(node);
  if (name.empty()) return;
  const std::vector<std::string>& factories = map_[name];
  std::vector<std::string> lines{"Name: " + name, ""};
  if (factories.size() == 1) {
    lines.push_back("Factory: " + factories.front());
  } else {
    lines.push_back("Factory: ");
    for (std::size_t i = 0; i < factories.size(); ++i) lines.push_back(std::to_string(i + 1) + ") " + factories[i]);
  }
  memo_->SetLines(lines);
}

void TShowClassFactoriesMap::Perform(IParamValues* params) {
  CheckRequiredParams("TShowClassFactoriesMap", params, {"Карта"});
  auto* form = new TfClassFactoriesTree(mapOf(params->Get_Value("Карта")));
  // The form is freed whether the window closes normally or raises.
  try {
    form->ShowModal();
  } catch (...) {
    FreeControl(form);
    throw;
  }
  FreeControl(form);
}

// Both steps share one bag: the first stores "Карта", which the second requires. The map therefore
// stays in the caller's bag after the window closes.
void TBuildAndShowClassFactoriesMap::Perform(IParamValues* params) {
  TGetClassFactoriesMap().Perform(params);
  TShowClassFactoriesMap().Perform(params);
}

void TGetClassNamesList::Perform(IParamValues* params) {
  TGetClassFactoriesMap().Perform(params);
  const TClassFactoriesMap map = mapOf(params->Get_Value("Карта"));
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Имя", TFieldType::ftString, 255);
  ds->AddFieldDef("Вид", TFieldType::ftString, 255);
  ds->Open();
  params->Set_Value("ИменаКлассов",
                    Variant(Ptr<IInterface>(GetDataSetAdapter(Ptr<IInterface>(GetProjectItf()), ds, true))));
  // One row for each pair of class and factory: a class offered by two factories gives two rows,
  // and one without factories gives none.
  for (const std::string& name : GetSortedClassNames(map))
    for (const std::string& factory : map.at(name)) {
      ds->Append();
      // The cut falls between characters, so a long name does not end in half a Cyrillic letter.
      ds->FieldByName("Имя")->SetAsString(utf8Left(name, 255));
      ds->FieldByName("Вид")->SetAsString(utf8Left(factory, 255));
      ds->Post();
    }
}

void TGetClassDefInfo::Perform(IParamValues* params) {
  CheckRequiredParams("TGetClassDefInfo", params, {"ИмяКомпонента"});
  const std::string name = textParam(params, "ИмяКомпонента");
  if (Trim(name).empty()) return;
  // The factory is looked up only when no object has this name; an object that is not layer-based
  // does not lead to a second try. In that case the method returns without an error and sets
  // neither result.
  Ptr<IInterface> obj = ObjectFactory().GetObject(name);
  if (!obj) obj = ObjectFactory().GetFactory(name);
  Ptr<ILayerBasedFactory> based = Query<ILayerBasedFactory>(obj);
  if (!based) return;
  params->Set_Value("АлиасСлоя", Variant(based->Get_LayerAlias()));
  params->Set_Value("ИмяПоляИдентификатора", Variant(based->Get_IdentFieldName()));
}

// ---------------------------------------------------------------------------
// Import for the remote workplace.

void TImportMacrosesToKelv::Perform(IParamValues* params) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TImportMacrosesToKelv: менеджер слоев не создан");
  Ptr<IProject> project = projectOf(params);
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(std::string(kMacrosLayerAlias)), 0, layer);
  if (!layer) throw Exception(std::string("Нет слоя ") + kMacrosLayerAlias);
  // Finalizes the layer; called on the normal way out and from the outer catch, once in each case.
  const auto letGo = [&] {
    if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
  };
  try {
    // Limits the layer to pending records: "КельвЗапуск" equal to 1 and "КельвВыполнен" different
    // from 1. Each comparison sign travels under the name of its value with ".Ограничение" added.
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.КельвЗапуск", Variant(1));
    context->SetValue("$Layer.КельвЗапуск.Ограничение", Variant(std::string("=")));
    context->SetValue("$Layer.КельвВыполнен", Variant(1));
    context->SetValue("$Layer.КельвВыполнен.Ограничение", Variant(std::string("<>")));
    layer->Open(context, true);
    TStaticSet* data = layer->GetData();
    const std::string host = ProjectHostLauncher(project.get())->HostFolder();
    std::vector<std::string> failed;
    // The identifiers are collected before any work starts, because the loop below edits, posts
    // and commits in this same set. Locate then finds each record again, wherever the cursor has
    // ended up.
    std::vector<Variant> ids;
    for (data->First(); !data->Eof(); data->Next()) ids.push_back(data->FieldByName("ID")->Value());
    // A missing or null field reads as 0, so a record without a launch type is handled as case 0,
    // a macro to be saved.
    const auto integer = [&](const char* f) {
      TField* field = data->FindField(f);
      return field && !field->IsNull() ? field->AsInteger() : 0;
    };
    // Marks the record under the cursor, so nothing may move the cursor between Locate and this
    // call. It comes after the record's work: if that work raises, the record stays pending.
    const auto markDone = [&] {
      data->Edit();
      data->FieldByName("КельвВыполнен")->SetAsInteger(1);
      data->Post();
      // Saved at once: a later failure leaves this record done.
      layer->Commit(false);
    };
    for (const Variant& id : ids) {
      if (!data->Locate("ID", id)) continue;
      TField* content = data->FieldByName("Кельв");
      if (content->IsNull()) continue;
      const std::string alias = data->FieldByName("Алиас")->AsString();
      try {
        const Variant value = content->Value();
        const std::string text = value.IsString() ? value.StringRef() : value.AsString();
        // Type 1 runs the content as a script, 2 imports it as registry data, 3 unpacks it as a
        // file archive and 0 saves it as a macro. Other types are passed over and stay unmarked.
        switch (integer("ТипЗапуска")) {
          case 1: {
            // Leaving the case before markDone keeps the record pending, so the next import meets
            // it again. The same holds when there is no project, executor or exchange service.
            if (integer("АвтозапускКельв") == 0) break;
            Ptr<IDravoScriptExecutor> executor = project ? project->ScriptExecutor() : nullptr;
            if (!executor) break;
            executor->Reset(Variant::Null());
            executor->SetScriptText(text);
            executor->Run(-1);
            markDone();
            break;
          }
          case 2: {
            Ptr<IRegistryDataExchange> exchange =
                project ? project->GetServiceAs<IRegistryDataExchange>(kRegistryDataExchangeService) : nullptr;
            if (!exchange) break;
            exchange->ImportFromStream(text);
            markDone();
            break;
          }
          case 3: {
            // The unpacker reads the layer's current record, which is the one just located. The
            // bag names neither field nor folder, so it takes the default field, creates a
            // temporary folder and returns its path under "Директория"; an empty archive returns
            // none.
            Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
            CreateController(kUnpackArchiveController)->Perform(bag.get());
            if (bag->CheckValue("Директория")) {
              const std::string folder = bag->Get_Value("Директория").AsString();
              // A folder that could not be installed directly is kept for the installer, which is
              // started once after the loop with all such folders. The record is marked as done
              // either way.
              if (!InstallDirectoryToKelv(host, folder)) failed.push_back(folder);
            }
            bag->Clear();
            markDone();
            break;
          }
          case 0: {
            std::string folder, name;
            SplitPathAndMacroName(data->FieldByName("ПолныйПуть")->AsString(), folder, name);
            // The macro is saved before it may run, and unlike type 1 the autostart flag decides
            // only about running: without it the macro is still saved and marked. Only the saving
            // uses the path with the replaced root.
            SaveMacroToRegistry(ReplaceRegRoot(folder), name, text);
            if (integer("АвтозапускКельв") != 0)
              ExecDravo(folder, name, Variant::ArrayOf({Variant(), Variant()}), false);
            markDone();
            break;
          }
          default:
            break;
        }
      } catch (const std::exception& e) {
        // markDone may have failed between Edit and Post, so an open edit is dropped first. The
        // alias is put before the message to tell which record stopped the import; records after
        // it are not tried.
        if (data->State() == TDataSetState::dsEdit) data->Cancel();
        throw Exception(alias + ": " + e.what());
      }
    }
    if (!failed.empty()) StartKelvInstaller(project.get(), host, failed);
    layer->Commit(false);
  } catch (...) {
    letGo();
    throw;
  }
  letGo();
}

// ---------------------------------------------------------------------------

void InitModule_uIDEControllers() {
  // TGetClassFactoriesMap and TShowClassFactoriesMap get no name here, because the combined
  // controllers create them directly.
  RegisterController("Платформа.Контроллеры.РедактироватьДравоКонтроллер", Make<TEditDravoController>());
  RegisterController("Платформа.Контроллеры.РедактироватьДравоМакрос", Make<TEditDravoMacro>());
  RegisterController(kClassNamesController, Make<TGetClassNamesList>());
  RegisterController(kClassTreeController, Make<TBuildAndShowClassFactoriesMap>());
  RegisterController("Платформа.Компоненты.ПолучитьИнформациюОбОписанииКомпонента", Make<TGetClassDefInfo>());
  RegisterController("Платформа.Контроллеры.ВыполнитьМакрос", Make<TRunDravoMacro>());
  RegisterController(kImportMacrosController, Make<TImportMacrosesToKelv>());
}

namespace {
// The constant exists for its initializer: the comma expression hands over the init routine during
// static initialization and then yields true. The controllers themselves are registered only when
// that routine is run.
const bool kRoutineSetIDEControllers = (SetModuleInitRoutine(kUnit, &InitModule_uIDEControllers), true);
}  // namespace

}  // namespace vt
