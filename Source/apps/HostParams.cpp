/*
 * Runs the host's parameter jobs by handing the request to entry points looked up in the Vantor
 * library at run time. RunParams picks the job from the arguments; the job opens the database
 * project, passes names and texts as parallel arrays, and gathers the answer lines through a
 * callback that fills a local vector. Job functions answer 2 for misuse and 1 for a failure they
 * report. Only the layer job builds a panel, which it publishes as a service of the project and
 * takes back before letting the project go. ShowUserHandbook needs no entry point: it works on a
 * project its caller has already opened and presses a parameter's edit button itself.
 */
#include "apps/HostParams.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/HostAutomation.h"
#include "apps/HostJobs.h"
#include "apps/HostShow.h"
#include "lib/params/ParamsEntry.h"
#include "lib/params/ParamsPanelEntry.h"
#include "lib/params/SpLayerEntry.h"
#include "platform/controls/Forms.h"
#include "platform/grid/Inspector.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/DbProject.h"
#include "platform/text/Text.h"

namespace vt::host {

namespace {

// What ShowPanel needs beyond the control itself. The options are only pointed at, so they must
// outlive the library call during which the panel is shown; the alias is a copy.
struct TShownPanel {
  const HostOptions* options;
  std::string alias;
};

// The panel's inspector in a form of its own while the job shows it.
int ShowPanel(void* control, void* context) {
  // Both pointers arrive untyped and static_cast checks nothing: context must be a TShownPanel and
  // control a TObjectInspector passed as void*.
  auto* c = static_cast<TShownPanel*>(context);
  // An exception is turned into the code 1 here, so it does not travel out through the library
  // that called back.
  try {
    auto* inspector = static_cast<TObjectInspector*>(control);
    auto* form = new TForm();
    form->SetName("fParamsPanel");
    form->SetCaption("Параметры — " + c->alias);
    form->SetBounds(0, 0, 420, 480);
    inspector->SetParent(form);
    inspector->SetAlign(alClient);
    inspector->SetSplitSize(230);
    inspector->Refresh();
    // The inspector belongs to the panel: it leaves the form before the form goes.
    form->OnDestroy = [inspector](TControl*) { inspector->SetParent(nullptr); };
    return PresentHostForm(form, *c->options);
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << e.what() << "\n";
    return 1;
  }
}

// Builds the panel in the host, lets the library fill it from the layer, and shows it from inside
// that call through the show callback. Whatever lines are still unprinted when the call succeeds
// are printed at the end.
int RunParamsLayer(const HostOptions& o, void* vantorHandle) {
  if (o.args[1].empty()) {
    std::cerr << "vantor: params layer needs a layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: params needs a database (use --db PATH)\n";
    return 2;
  }
  // Looked up before the project is opened, so a library without this entry is reported without
  // touching the database.
  auto fn = reinterpret_cast<VtParamsLayerFn>(dlsym(vantorHandle, "VtParamsLayer"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtParamsLayer\n";
    return 1;
  }
  // The panel is a screen: a run that renders it or has no terminal to
  // wait on works offscreen; only an interactive run shows the window.
  const bool interactive = o.png.empty() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && ScreensAllowed();
  // Has to come before EnsureApplication: Qt reads the variable when the application object is
  // created. The last argument 1 replaces a value already in the environment.
  if (!interactive) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // This refuses a run that would only print text too, since the panel is built in either case.
  if (!ScreensAllowed()) {
    std::cerr << "vantor: the parameter panel needs screens, which this edition has not\n";
    return 1;
  }
  EnsureApplication();
  if (interactive) SetDialogs(NewInteractiveDialogs());
  std::vector<std::pair<std::string, std::string>> pairs;
  // Only the name is trimmed; the text goes on exactly as given. The pair " A " and " 5 " becomes
  // "A" and " 5 ".
  for (const auto& [name, text] : o.set) pairs.emplace_back(vt::Trim(name), text);
  WhereArgs values(pairs);
  std::vector<std::string> lines;
  // Captures nothing, so it can be passed as a plain function pointer, with the vector travelling
  // as ctx. Each text is copied into a string, so the library's buffer need not outlive the
  // callback.
  auto sink = [](const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(text); };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  Ptr<IParamsCollection> panel = NewParamsPanel(true);
  // The library call gets the project but not the panel, so the panel is made reachable as a
  // service of the project.
  project->SetService(kParamsCollectionService, panel);
  OfferModalForms(*project);
  // The handler objects of --handler, made and given the project before the
  // panel is filled; the job hands them to their parameters.
  for (const HostOptions::THandlerArg& h : o.handlers) {
    // Filled by either catch below. A handler that is assigned continues the loop, so the code
    // after the catches runs only on failure, and the first failure ends the job without trying
    // the handlers after it.
    std::string failure;
    try {
      Query<IParamsHandlers>(panel)->AssignEventsHandler(
          h.param, NewParamEventsHandler(h.progId, h.path, static_cast<IInterface*>(project.get())));
      continue;
    } catch (const EOleException& e) {
      failure = e.Description();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::cerr << "vantor: --handler " << h.param << ": " << vt::OneLineMessage(failure) << "\n";
    panel = nullptr;
    project->SetService(kModalFormService, nullptr);
    project->SetService(kParamsCollectionService, nullptr);
    return 1;
  }
  // Drops the local reference; from here the project's service holds the panel, until it is
  // cleared after the call.
  panel = nullptr;
  TShownPanel shown{&o, o.args[1]};
  // Lines are printed before the panel shows; the show callback prints them.
  struct TPrint {
    std::vector<std::string>* lines;
    TShownPanel* shown;
    bool wanted;
  } print{&lines, &shown, interactive || !o.png.empty()};
  // Answers 0 at once when neither a terminal nor --png wants the panel, leaving the lines for the
  // end of the job. Otherwise it prints and flushes them first, because an interactive form may
  // stay open for long, and clears them so that the final loop prints only lines added later.
  auto show = [](void* control, void* ctx) -> int {
    auto* p = static_cast<TPrint*>(ctx);
    if (!p->wanted) return 0;
    for (const std::string& line : *p->lines) std::cout << line << "\n";
    std::cout.flush();
    p->lines->clear();
    return p->wanted ? ShowPanel(control, p->shown) : 0;
  };
  // Zeroed so that the message prints as empty text if the library fails without writing one.
  char error[1024] = {0};
  // Added before the call, so it stands first whether the show callback or the end of the job
  // prints the lines.
  lines.push_back("layer: " + o.args[1]);
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[1].c_str(), values.fields.data(),
                    values.values.data(), values.Count(), o.openAlias.c_str(), sink, &lines, show, &print, error,
                    sizeof error);
  // The services are taken back while the project is still held, so that the panel and the modal
  // forms do not keep hanging on it when the connection is to close.
  project->SetService(kModalFormService, nullptr);
  project->SetService(kParamsCollectionService, nullptr);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}

// Unlike the layer job this shows no form and sets no services: the values and the operators go
// in, lines come back.
int RunParamsPanel(const HostOptions& o, void* vantorHandle) {
  if (o.args[1].empty()) {
    std::cerr << "vantor: params panel needs a parameter assembly\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: params needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtParamsPanelFn>(dlsym(vantorHandle, "VtParamsPanel"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtParamsPanel\n";
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, text] : o.set) pairs.emplace_back(vt::Trim(name), text);
  WhereArgs values(pairs);
  // The operators travel as a second pair of arrays with their own count, independent of the
  // values. Their names are passed on without the trimming that --set names get.
  WhereArgs ops(o.ops);
  std::vector<std::string> lines;
  auto sink = [](const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(text); };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[1].c_str(), values.fields.data(),
                    values.values.data(), values.Count(), ops.fields.data(), ops.values.data(), ops.Count(),
                    o.openAlias.c_str(), sink, &lines, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  // Printed only after success, so a failed run leaves standard output empty.
  std::cout << "panel: " << o.args[1] << "\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}

}  // namespace

// Plays the user's part on a panel made for the purpose: one parameter gets the handler, a value
// and a press of its edit button. The exit code is that of the rendering, not of the choice made
// in the handbook.
int ShowUserHandbook(const HostOptions& o, const Ptr<IProject>& project) {
  std::string failure;
  try {
    Ptr<IDispatch> handler = NewParamEventsHandler("Vozadi.UserParamEventHandler", "", project.get());
    OfferModalForms(*project);
    Ptr<IModalFormX> forms = project->GetServiceAs<IModalFormX>(kModalFormService);
    // Stays 0 when neither --tree nor --png is given or no form comes up. If several forms are
    // shown, the last one's code remains.
    int rendered = 0;
    forms->SetBeforeShow([&](IModalForm& f) {
      if (!o.tree && o.png.empty()) return;
      f.Form()->Realign();
      rendered = RenderHostForm(f.Form(), o);
    });
    // Clears the service on normal return and on an exception alike. Being declared after forms
    // and before panel, it acts once the parameter and the panel are released, but while forms
    // still holds its reference.
    struct TLeave {
      IProject& project;
      ~TLeave() { project.SetService(kModalFormService, nullptr); }
    } leave{*project};
    Ptr<IParamsCollection> panel = NewParamsPanel(false);
    Ptr<IParam> user = panel->InsertParam(0);
    user->Set_Name("Пользователь");
    user->Set_EditorKind(4);
    user->SetEventsHandler(handler);
    // Set after the handler is attached, so the handler is already in place when the value
    // changes.
    user->Set_Value(std::string("Очистить"));
    user->EditButtonClick();
    std::cout << "value: " << user->Get_Value() << "\n";
    std::cout << "result: " << user->Get_Result() << "\n";
    // Detaches the handler before the parameter and the panel go out of scope.
    user->SetEventsHandler(nullptr);
    // The callback refers to the local variable rendered, so it must not remain set after this
    // function returns.
    forms->SetBeforeShow(nullptr);
    return rendered;
  } catch (const EOleException& e) {
    failure = e.Description();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  std::cerr << "vantor: " << vt::OneLineMessage(failure) << "\n";
  return 1;
}

// params --list: the collections and the panels' parameter assemblies by
// name, each once.
int ListParams(const HostOptions& o, void* vantorHandle) {
  // Arguments and options that would have no effect on a listing are refused as misuse, not
  // ignored.
  if (!o.args.empty() || !o.set.empty() || !o.ops.empty() || !o.openAlias.empty() || !o.handlers.empty()) {
    std::cerr << "vantor: params --list takes no other argument or option of params\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: params needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtParamsNamesFn>(dlsym(vantorHandle, "VtParamsNames"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtParamsNames\n";
    return 1;
  }
  // The set decides whether a name is new, while the vector keeps the order of arrival and the
  // spelling met first.
  struct Listed {
    std::set<std::string> seen;
    std::vector<std::vector<std::string>> rows;
  } listed;
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition,
      [](int kind, const char* name, void* ctx) {
        auto& l = *static_cast<Listed*>(ctx);
        // The key joins the kind and the upper-cased name: "Main" and "MAIN" of kind 0 both give
        // "0MAIN" and make one row, while "Main" of kind 1 gives "1MAIN" and gets its own.
        if (l.seen.insert(std::to_string(kind) + vt::UpperCase(name)).second)
          l.rows.push_back({name, kind == 0 ? "collection" : "panel"});
      },
      &listed, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  PrintTable({"Name", "Kind"}, listed.rows, std::cout);
  return 0;
}

// The order of the tests matters. --list wins over everything; panel is tried before --op is
// refused, and layer before --handler is refused, so each job is reached with its own option.
// "params panel" without a name has one argument, matches no job and ends at the usage message.
int RunParams(const HostOptions& o, void* vantorHandle) {
  if (o.list) return ListParams(o, vantorHandle);
  if (o.args.size() == 2 && o.args[0] == "panel") return RunParamsPanel(o, vantorHandle);
  if (!o.ops.empty()) {
    std::cerr << "vantor: only params panel takes --op\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args.size() == 2 && o.args[0] == "layer") return RunParamsLayer(o, vantorHandle);
  if (!o.handlers.empty()) {
    std::cerr << "vantor: only params layer takes --handler\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args.size() != 2 || o.args[0] != "collection") {
    std::cerr << "vantor: params needs 'collection NAME', 'layer ALIAS' or 'panel ASSEMBLY'\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args[1].empty()) {
    std::cerr << "vantor: params collection needs a collection name\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: params needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtParamsCollectionFn>(dlsym(vantorHandle, "VtParamsCollection"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtParamsCollection\n";
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, text] : o.set) pairs.emplace_back(vt::Trim(name), text);
  WhereArgs values(pairs);
  std::vector<std::string> lines;
  auto sink = [](const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(text); };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  // The rows opened lay on the chosen amendments through the register's
  // script controller, which meets layers with their component face, as
  // open --amendments gives it.
  std::unique_ptr<THostLayersMan> projectLayersMan;
  // Made only when --open names a layer; otherwise the pointer stays null.
  if (!o.openAlias.empty()) projectLayersMan = std::make_unique<THostLayersMan>(project, config.Database.Database);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[1].c_str(), values.fields.data(),
                    values.values.data(), values.Count(), o.openAlias.c_str(), sink, &lines, error, sizeof error);
  // Built over the project, so it is destroyed before the project is released.
  projectLayersMan = nullptr;
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "collection: " << o.args[1] << "\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}

}  // namespace vt::host
