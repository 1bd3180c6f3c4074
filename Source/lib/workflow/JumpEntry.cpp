/*
 * Gives callers in plain C two operations on state schemes: moving chosen documents of a layer by
 * a named action, and listing schemes with their layers, states and actions. Both run their work
 * inside WithHostLayersManager, send the result as text lines to the caller's sink, and turn the
 * exceptions they catch into text in the error buffer. A move notes the state of each document,
 * runs the action on the whole list, then compares the states, commits and reports. The action's
 * own answer is not used: what counts as moved is decided by that comparison.
 */
#include "lib/workflow/JumpEntry.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/workflow/StateControllers.h"
#include "lib/workflow/StateDefs.h"
#include "lib/workflow/StateWorkflow.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

// C linkage keeps the plain function name for lookup at run time, and default visibility exports
// it even where symbols are hidden by default.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// Keeps the contexts the action hands to "ПродолжитьПослеОшибкиДействия":
// every document that took part, with the errors of its checks. Answers
// nothing, so the action goes on.
class TContextsKeeper : public TBaseObject, public virtual IController {
 public:
  // Stores the list itself; a later call replaces the former one. If the action never raises the
  // event, contexts stays null and the report has no error texts.
  void Perform(IParamValues* params) override {
    if (params) contexts = params->Get_Value(kWfDocumentsParam).AsItf<IList>();
  }
  Ptr<IList> contexts;
};

// Report text for a state code: "-" for a negative one, and for a code the scheme does not know,
// such as 7, "state 7".
std::string StateText(IStateWorkflow& scheme, int code) {
  if (code < 0) return "-";
  Ptr<IState> state = scheme.GetStateByCode(code);
  return state ? state->GetName() : "state " + std::to_string(code);
}

// The natural key of a document's record ("Номер=З-001"), else its ID.
std::string KeyText(ILayer& layer, const Ptr<IStatefulDocument>& document) {
  // Tries the record adapter first. A failure there only costs the nicer text, because the name
  // serves the report and must not stop the move. A document that is no entity gives an empty
  // text.
  Ptr<IEntity> record = Query<IEntity>(document);
  std::string text;
  if (auto* list = dynamic_cast<ILayerEntityListEx*>(&layer); list && record) {
    try {
      text = list->CreateRecordAdapter(record->GetRecordBuffer())->ToString();
    } catch (const std::exception&) {
      text.clear();
    }
  }
  if (text.empty() && record) text = "ID=" + record->Get_AttributeValue("ID").AsString();
  return text;
}

// Whether the scheme's records bind it to the layer (letter case ignored,
// as a jump finds its handlers for one layer).
bool SchemeBindsLayer(const std::string& schemeName, const std::string& alias) {
  // A scheme without a definition or without bindings binds no layer, so the answer is false.
  Ptr<IWorkflowDef> def = FindWorkflowDef(schemeName);
  Ptr<IList> bindings = def ? def->GetDocClasses() : nullptr;
  for (int i = 0; bindings && i < bindings->Count(); ++i)
    if (Ptr<IWorkflowInDocClassDef> b = bindings->Get(i).AsItf<IWorkflowInDocClassDef>();
        b && SameText(b->GetDocClassName(), alias))
      return true;
  return false;
}

// Answers how many documents the action did not move.
int Jump(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
          const std::vector<std::string>& texts, const std::string& schemeName, const std::string& actionName,
          const std::function<void(const std::string&)>& line) {
  // Works in a fixed order: find the scheme and action, open the layer, take the hooked scheme if
  // there is one, check the binding, note the old states, run the action, compare, commit, report.
  // A wrong action name or layer thus fails before a document has moved.
  Ptr<IStateWorkflow> scheme = GetStateWorkflow(schemeName);
  Ptr<IAction> action = scheme->GetActionByName(actionName);
  // An action the scheme lacks: the scheme's own error.
  if (!action) scheme->MakeActionForDocuments(Make<TArrayList>().get(), actionName);
  Ptr<ILayer> layer = OpenLayerWhere(manager, alias, names, texts);
  // The layer's binds may have made the scheme and hooked it (rights,
  // locks, signatures on its jumps): the action runs on that object.
  if (Ptr<IStateWorkflow> hooked = LastStateWorkflow(schemeName); hooked && hooked != scheme) {
    scheme = hooked;
    // The action must be taken again from the new scheme object: the keeper is connected to this
    // action below, and on the old object it would not hear the run.
    action = scheme->GetActionByName(actionName);
  }
  // Only the documents of a layer that follows the scheme move by it.
  const std::string layerAlias = layer->GetDescription()->GetAlias();
  if (!SchemeBindsLayer(schemeName, layerAlias))
    throw Exception("слой " + layerAlias + " не следует схеме состояний " + scheme->GetName());
  // The rights on the scheme's jumps and the jump history come with the
  // action itself, as on every road that moves documents.
  Ptr<IList> documents = GetAllStatefulDocumentsForLayer(layer, scheme.get());
  line("layer: " + alias);
  line("scheme: " + scheme->GetName());
  line("action: " + action->GetName());
  line("documents: " + std::to_string(documents->Count()));
  // An empty selection is no error: the answer 0 makes the entry point report success.
  if (documents->Count() == 0) return 0;

  std::vector<Ptr<IStatefulDocument>> docs;
  std::vector<std::string> keys;
  std::vector<int> before;
  for (int i = 0; i < documents->Count(); ++i) {
    // docs, keys and before are parallel, index for index. The state must be read now, because
    // after the action the same document answers with its new one.
    docs.push_back(documents->Get(i).AsItf<IStatefulDocument>());
    keys.push_back(KeyText(*layer, docs.back()));
    before.push_back(docs.back()->GetState());
  }

  Ptr<TContextsKeeper> keeper = Make<TContextsKeeper>();
  Ptr<IConnectionPoints> points = Query<IConnectionPoints>(action);
  // Connected for this one run. The action belongs to a scheme object that others may use later,
  // so the keeper is taken off on both ways out, the exception included.
  points->ConnectController(kContinueAfterActionErrorEvent, keeper);
  try {
    scheme->MakeActionForDocuments(documents.get(), actionName);
  } catch (...) {
    points->DisconnectController(kContinueAfterActionErrorEvent, keeper);
    throw;
  }
  points->DisconnectController(kContinueAfterActionErrorEvent, keeper);

  // The errors of each document's checks: its contexts found once, by the
  // document (a search of all contexts for every document not moved grew
  // with the square of the documents).
  const auto identity = [](const Ptr<IStatefulDocument>& d) {
    // One object can have different addresses through different interfaces; going through
    // IInterface gives a single address to use as a key. The keys stay valid because docs and the
    // keeper still hold the objects.
    return static_cast<const void*>(dynamic_cast<const IInterface*>(d.get()));
  };
  std::unordered_map<const void*, std::vector<Ptr<IDocContext>>> contextsOf;
  for (int i = 0; keeper->contexts && i < keeper->contexts->Count(); ++i)
    if (Ptr<IDocContext> c = keeper->contexts->Get(i).AsItf<IDocContext>())
      if (Ptr<IStatefulDocument> d = c->GetDocument()) contextsOf[identity(d)].push_back(c);
  // Joins the errors of one document that are not marked as ignored. Example: one error "A\r\n B"
  // and another "C" give "A B; C": line breaks inside an error become spaces, and errors are
  // parted by semicolons.
  auto errorsOf = [&](const Ptr<IStatefulDocument>& d) {
    std::string text;
    const auto found = contextsOf.find(identity(d));
    if (found == contextsOf.end()) return text;
    for (const Ptr<IDocContext>& c : found->second) {
      Ptr<IList> errors = c->GetErrorList();
      for (int e = 0; e < errors->Count(); ++e)
        if (Ptr<IStateError> err = errors->Get(e).AsItf<IStateError>(); err && !err->GetIgnore()) {
          // An error of several lines (a signature check lists each
          // signature) is one line here.
          std::string one;
          for (const std::string& part : Split(ReplaceAll(err->GetText(), "\r", ""), '\n'))
            if (std::string t = Trim(part); !t.empty()) one += (one.empty() ? "" : " ") + t;
          text += (text.empty() ? "" : "; ") + one;
        }
    }
    return text;
  };
  int moved = 0, started = 0;
  bool startGiven = false;
  // Worked out over the whole list before the report starts, since a document that stayed put may
  // come earlier in the list than the one that got its start state.
  for (std::size_t i = 0; i < docs.size(); ++i) startGiven = startGiven || (before[i] < 1 && docs[i]->GetState() != before[i]);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const int after = docs[i]->GetState();
    std::string text = "  " + keys[i] + ": " + StateText(*scheme, before[i]) + " -> " + StateText(*scheme, after);
    // A state below 1 counts as no state yet. Example: 0 to 3 is a start state given, 3 to 4 is a
    // move, and 3 to 3 is reported as not moved with its errors.
    if (before[i] < 1 && after != before[i]) {
      ++started;
      text += " (start state)";
    } else if (after != before[i]) {
      ++moved;
    } else {
      // Documents without a state get their start states and nothing else
      // happens in that run.
      const std::string errors = errorsOf(docs[i]);
      text += ", not moved";
      if (!errors.empty()) text += ": " + errors;
      else if (startGiven) text += ": start states were given first";
    }
    out.push_back(text);
  }
  // The commit comes before the document lines are sent, so if it throws, the caller has not been
  // told of moves that were not saved.
  if (layer->GetUpdatesPending()) layer->Commit(false);
  for (const std::string& text : out) line(text);
  // Of 5 documents with 3 moved and 1 given a start state, 1 is left. Start states are not counted
  // as failures, so a run that did nothing else ends with 0.
  const int notMoved = static_cast<int>(docs.size()) - moved - started;
  line("moved: " + std::to_string(moved) + ", start states given: " + std::to_string(started) +
       ", not moved: " + std::to_string(notMoved));
  return notMoved;
}

}  // namespace
}  // namespace vt

// Returns 0 when no document was left behind and 2 when some were; bad arguments and caught
// exceptions return what CopyEntryError answers. With 2 the changes of the documents that did move
// are already committed.
VT_EXPORT int VtWorkflowJump(void* project, int edition, const char* alias, const char* const* fields,
                             const char* const* values, int whereCount, const char* scheme, const char* action,
                             VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (!scheme || !*scheme) return CopyEntryError(error, errorSize, "no scheme given");
    if (!action || !*action) return CopyEntryError(error, errorSize, "no action given");
    // Null arrays are accepted when whereCount is 0, which means no field values are given.
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    auto line = [&](const std::string& text) {
      // Without a sink the lines are dropped and the action still runs.
      if (sink) sink(3, text.c_str(), context);
    };
    int notMoved = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      notMoved = Jump(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), scheme, action, line);
    });
    if (notMoved > 0) {
      // The result of this call is ignored on purpose of the return below: the text goes into the
      // buffer, but the code has to be 2.
      CopyEntryError(error, errorSize,
                     std::to_string(notMoved) + (notMoved == 1 ? " document" : " documents") + " not moved");
      return 2;
    }
    return 0;
  } catch (const EBaseException& e) {
    // This handler stands first so that the bare message is preferred; what() fills in when that
    // is empty.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

// Writes one block of lines per scheme. An exception in the middle leaves the lines already sent
// with the caller, so the return value decides whether the listing is complete.
VT_EXPORT int VtWorkflowList(void* project, int edition, const char* aliasFilter, VtLayerRowSink sink, void* context,
                             char* error, int errorSize) {
  using namespace vt;
  try {
    // A null filter becomes empty and lets every scheme through, those without layers included.
    // Otherwise a part of a layer's name is enough, in whatever letter case: "doc" finds "MyDocs".
    const std::string filter = UpperCase(aliasFilter ? aliasFilter : "");
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      Ptr<ILayerEntityListEx> schemes = SystemEntityList(kWorkflowDefsAlias);
      // Without a sink there is nobody to list for, so the loop does not start.
      for (int i = 0; schemes && sink && i < schemes->Count(); ++i) {
        Ptr<IWorkflowDef> def = schemes->Get(i).AsItf<IWorkflowDef>();
        if (!def) continue;
        std::vector<std::string> layers;
        bool wanted = filter.empty();
        Ptr<IList> bindings = def->GetDocClasses();
        for (int b = 0; bindings && b < bindings->Count(); ++b)
          if (auto binding = bindings->Get(b).AsItf<IWorkflowInDocClassDef>()) {
            // The loop does not stop at the first match, because the "layers" line names all the
            // bound layers and not just those that fit the filter.
            layers.push_back(binding->GetDocClassName());
            wanted = wanted || UpperCase(layers.back()).find(filter) != std::string::npos;
          }
        if (!wanted) continue;
        auto line = [&](const std::string& text) { sink(3, text.c_str(), context); };
        line("scheme: " + def->GetName());
        line("  layers: " + Join(layers, ", "));
        // Asked for only after the filter has passed, so a scheme that is not listed is not
        // fetched, and trouble in it cannot break this listing.
        Ptr<IStateWorkflow> scheme = GetStateWorkflow(def->GetName());
        std::vector<std::string> states;
        Ptr<IList> stateList = scheme->GetStates();
        for (int k = 0; stateList && k < stateList->Count(); ++k)
          if (auto state = stateList->Get(k).AsItf<IState>())
            states.push_back(state->GetName() + " (" + std::to_string(state->Code()) + ")");
        line("  states: " + Join(states, ", "));
        Ptr<IList> actions = scheme->GetActions();
        for (int k = 0; actions && k < actions->Count(); ++k) {
          auto action = actions->Get(k).AsItf<IAction>();
          if (!action) continue;
          std::vector<std::string> moves;
          Ptr<IList> jumps = action->GetJumps();
          for (int j = 0; jumps && j < jumps->Count(); ++j)
            if (auto jump = jumps->Get(j).AsItf<IJump>()) {
              Ptr<IState> from = jump->GetStartState(), to = jump->GetFinalState();
              // A jump may lack a start or final state; "-" then takes its place, as in "- ->
              // Draft".
              moves.push_back((from ? from->GetName() : "-") + " -> " + (to ? to->GetName() : "-"));
            }
          line("  action: " + action->GetName() + " (" + Join(moves, ", ") + ")");
        }
      }
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
