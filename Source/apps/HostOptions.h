#pragma once
// Command line of the host program.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vt::host {

struct HostOptions {
  std::string command;      // main job when empty
  std::string database;     // --db: embedded file path or "host:path"
  std::string user;         // --user
  std::string config;       // --config: configuration registry file
  std::string libDir;       // --lib-dir: where the deliverables lie
  int logLevel = -1;        // --log-level
  int edition = 0;          // --edition: 0 from the command line, 1 tolvar, 2 kelv, 3 server
  bool help = false;
  bool version = false;
  std::vector<std::string> args;  // arguments of the command
  // --where FIELD=VALUE, in order (the value may hold "=" and be empty).
  std::vector<std::pair<std::string, std::string>> where;
  // --set FIELD=VALUE, in order (edit: the new values; empty sets NULL).
  std::vector<std::pair<std::string, std::string>> set;
  // --ctx NAME=VALUE, in order (open: context values by their whole name).
  std::vector<std::pair<std::string, std::string>> ctx;
  std::string png;   // --png: show renders the screen into this file
  bool tree = false; // --tree: show prints the control tree
  bool multi = false;  // --multi: show handbook offers a multiple choice
  // --interface PATH: show hierarchical reads the description there.
  std::string interfacePath;
  // --tasks: show hierarchical opens the layer tasks form instead.
  bool tasks = false;
  // --control: show hierarchical runs its documents' control first.
  bool control = false;
  bool structure = false;   // --structure: show opens "Структура интерфейса" over the screen
  bool properties = false;  // --properties: show opens "Свойства объекта" with the screen
  // --context C (fields: the applied-type context).
  std::string context;
  bool hasContext = false;
  // --amendment-table A (fields: the columns of the amendments table for
  // the requests of amendment A, prepared in memory); --sums S,... the
  // shown sum fields.
  long long amendmentTable = 0;
  bool hasAmendmentTable = false;
  std::string sums;
  bool hasSums = false;
  // --balancing-request R (open: the basis as the amendment balancing
  // table shows it for request R).
  long long balancingRequest = 0;
  bool hasBalancingRequest = false;
  // --table-action ACTION (edit --amendment-table: an editing action on the
  // request or operation of --column COLUMN).
  std::string tableAction;
  bool hasTableAction = false;
  std::string column;
  bool hasColumn = false;
  // --answer A[,A...] (repeatable): answers of the questions the job asks,
  // in order, as dialog results (yes, no, cancel, yes-to-all, no-to-all).
  std::vector<int> answers;
  // --answer text=T / path=P: the texts input boxes and file or folder
  // choices take, in order (each also answers its dialog OK); pick=ID[,ID]:
  // the identifiers pickers take, in order.
  std::vector<std::string> answerTexts;
  std::vector<std::int64_t> answerPicks;
  // links: --fields F,... ; --records; --current.
  std::string fields;
  bool records = false;
  bool newRecord = false;  // edit --new: append a record
  bool deleteRows = false;  // edit --delete: delete the rows found
  // edit --request ACC,NUM: the handbook edited inside request NUM of the
  // personal account ACC (empty: none); --undo takes back what the
  // request says about the rows found.
  bool hasRequest = false;
  std::string requestAccount;
  long long requestNumber = 0;
  // Every --request given, in order (with --accept there may be several).
  std::vector<std::pair<std::string, long long>> requests;
  bool undo = false;
  // edit --request ACC,NUM ... --accept: the requests compared, every
  // change accepted into the handbook.
  bool accept = false;
  // --operation N[,M]: open lays the operations' amendment rows on by keys,
  // edit saves its changes as amendment rows of the one operation.
  std::vector<long long> operations;
  // --amendments A[,B]: open lays the amendments of the register on through
  // "РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки".
  std::vector<long long> amendments;
  // --fold N[,M]: open folds the operations' content in memory through the
  // controllers their types name.
  std::vector<long long> folds;
  bool all = false;        // edit --all: every row (no --where)
  bool list = false;       // --list: show and run-script list what they can run
  bool current = false;
  // Record links: edit --record-link ALIAS2:ID[,ID] --type N [--flags N];
  // open --record-links lists the links of the rows found.
  std::string recordLink;
  int linkType = 0;
  bool typeGiven = false;  // --type was given (register import needs it)
  int linkFlags = 0;
  bool recordLinks = false;
  bool deref = false;  // --deref: open fills and prints the fields the handbook links derive
  bool raw = false;  // --raw: open prints the stored rows, without the layer's data forming
  bool showId = false;  // --id: open prints the records' identifiers too
  std::string layer;  // --layer: named-formula computes for the first row found in it
  // run-script: --with ENTRY=ALIAS (repeatable): further layers handed to
  // the controller under their entries.
  std::vector<std::pair<std::string, std::string>> withLayers;
  // run-script: --grid ENTRY: a grid over the --layer (every row found
  // selected) handed under ENTRY.
  std::string gridEntry;
  std::string openAlias;  // --open ALIAS: params collection opens the layer first
  // params panel: --op NAME=OPERATOR (repeatable, once per name): the
  // parameter's comparison operator.
  std::vector<std::pair<std::string, std::string>> ops;
  // params layer: --handler PARAM=PROGID[,PATH] (repeatable, once per
  // parameter): the handler object the parameter's events go to.
  struct THandlerArg {
    std::string param, progId, path;
  };
  std::vector<THandlerArg> handlers;
  bool pending = false;  // info --pending: the registered names still to come
  std::string text;  // --text: open prints the template expanded with the layer's context
  // paint: --fields F,...|* [--bg N] [--color N] [--font FACE] [--style fsBold,...]
  std::string paintFields;
  std::string paintBg, paintColor, paintFont, paintStyle;
  bool paintFontGiven = false, paintStyleGiven = false;
  // Data versions. open: --version N (after the command), --assembly CODE
  // [--only-assembly] [--children], --all-versions. versions: --copy-assembly
  // CODE [--note TEXT] [--children] [--with-versions]; --register ALIAS
  // --base ALIAS.
  std::string dataVersion;
  std::string assembly;
  bool onlyAssembly = false, withChildren = false, allVersions = false;
  std::string copyAssembly, note, registerAlias, baseAlias;
  bool noteGiven = false, withVersions = false;
  // recalc-nk: --current-version, --continue; recode: --table ALIAS2
  // --fields F,... --classifiers C,... [--save].
  bool currentVersion = false, continueOnError = false, save = false;
  std::string table, classifiers;
  // calc: --need F,... ("$Solver.НеобходимыеПоля"), --links N (record links
  // of type N; -1: off).
  std::string need;
  int calcLinks = -1;
  // calc of a summary form: --save refills it and saves it, --source ALIAS
  // from that source alone. check: --summary controls the layer against its
  // summary form (--png renders the control form).
  std::string source;
  bool summary = false;
  // import-schemes: --generate (make the scheme's import controller).
  bool generate = false;
  // export: --out FILE (the document's file; without it standard output).
  std::string out;
  // locks toggle: --with-details (lock the record with its details).
  bool withDetails = false;
  // jump: --scheme NAME --action NAME (a workflow scheme and its action).
  std::string scheme, action;
};

// Parses argv; raises std::invalid_argument with a message for bad input.
HostOptions ParseHostOptions(int argc, const char* const* argv);
// The help: the list of commands with the options of every command, and one
// command's part (null for a name that is no command).
const char* HostUsage();
const char* HostCommandUsage(const std::string& command);
// Whether a context name is a rights parameter ("$FacialAccRights." and
// what follows, letter case aside), which no command line may set.
bool IsRightsContextName(const std::string& name);
// The edition code of a name ("tolvar" 1, "kelv" 2, "server" 3; any letter
// case); raises std::invalid_argument for another.
int ParseEdition(const std::string& name);
// The dialog results of an --answer value (comma-separated names); raises
// std::invalid_argument for an unknown name.
std::vector<int> ParseAnswers(const std::string& text);
// An --answer value into the options: names as ParseAnswers reads them,
// "text=T" and "path=P" (a text for the next input box or file or folder
// choice, answered OK), "pick=ID" (an identifier for the next picker; the
// numbers after it are further identifiers). Raises std::invalid_argument
// for anything else.
void ParseAnswerList(const std::string& text, HostOptions& o);
// The rows a command that changes rows acts on: --where F=V or --all, not
// both, and never every row unasked. Prints the misuse and answers 2, else
// answers 0. `verb` is what happens to a row ("change", "delete", "move").
int CheckRowSelection(const HostOptions& o, const std::string& command, const std::string& verb);

}  // namespace vt::host
