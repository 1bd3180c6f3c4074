#include "apps/HostOptions.h"

#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace vt::host {

const char* HostUsage() {
  return "Usage: vantor [options] [command] [arguments]\n"
         "\n"
         "Loads the Vantor and layers libraries into this process, binds a project\n"
         "(database, user, configuration) and runs a job.\n"
         "\n"
         "Commands:\n"
         "  info              load the libraries, show what they registered and, with a\n"
         "                    database, its layers and their rows (default) and the\n"
         "                    registered names by kind (factory, kind, name, class)\n"
         "                    --pending lists the registered names whose class is\n"
         "                    still to come (unit, name, class)\n"
         "  layers            start the layers manager over the database and list the\n"
         "                    aliases of its layers\n"
         "  create-demo-db PATH\n"
         "                    create a database with the layer store and demo data\n"
         "  open ALIAS [ALIAS ...]\n"
         "                    open layers through the layers manager and print their\n"
         "                    rows as tables (columns: the shown fields), one after\n"
         "                    another, each formed as a screen forms it (derived\n"
         "                    fields, formulas, scripts, the post-filter); --raw\n"
         "                    prints the stored rows only; with one ALIAS only:\n"
         "                    --record-links lists the links of the rows found,\n"
         "                    --text TEMPLATE prints it expanded with the layer's context,\n"
         "                    --deref fills the fields its handbook links derive and\n"
         "                    prints them\n"
         "  paint ALIAS       write cell colours, fonts and styles of the rows found\n"
         "                    (--fields F,...|* [--bg N] [--color N] [--font FACE]\n"
         "                    [--style fsBold,...]) and print the paint rows\n"         "  edit ALIAS        set field values (--set) of the rows found (--where; every\n"
         "                    row only with --all) and save the layer; --record-link\n"
         "                    ALIAS2:ID[,ID] --type N [--flags N] links the rows found\n"
         "                    with records of ALIAS2 (flags: 1 reverse, 2 one to many,\n"
         "                    4 many to one); --new appends one record with the --set\n"
         "                    values and saves it; --delete deletes the rows found\n"
         "                    (--where or --all, no --set) when the layer allows it\n"
         "  call PROGID MEMBER [ARG ...]\n"
         "                    create a registered object by ProgID and call one member\n"
         "                    (MEMBER [INDEX ...] = VALUE writes a property; NAME:=VALUE\n"
         "                    is a named argument); prints the result and by-reference\n"
         "                    parameters\n"
         "  call-script PROGID [FILE]\n"
         "                    run calls on one object, one per line of FILE (standard\n"
         "                    input without FILE or with -)\n"
         "  describe [PROGID] list an object's interfaces and members with their\n"
         "                    DISPIDs; without PROGID every registered class\n"
         "  show NAME         open a screen in a window; NAME is looked for among the\n"
         "                    built-in forms (\"controls\"), the user interfaces, the\n"
         "                    wizards (shown modally from step 1), the views, the\n"
         "                    layer aliases (a form with the layer's grid) and last\n"
         "                    the ProgIDs of registered views; --png FILE\n"
         "                    renders it offscreen into a PNG instead, --tree prints its\n"
         "                    control tree (class, name, caption, align, bounds) and\n"
         "                    its grids (titles, column widths, rows), status-bar panels\n"
         "                    and tool-bar pictures; with --config\n"
         "                    FILE what a screen keeps in the registry is saved to FILE;\n"
         "                    a user interface, wizard or screen with --layer ALIAS [--where\n"
         "                    F=V ...] gets that layer and its dataset as its values;\n"
         "                    a user interface's layer holds only the rows its --user\n"
         "                    may see, and the controls he may not use are hidden;\n"
         "                    a registered element that shows data (a grid\n"
         "                    \"Платформа.Представления.Грид\", a data navigator) is\n"
         "                    bound to the --layer through its registered binding;\n"
         "                    --list lists what it can open (name, kind, caption)\n"
         "  show layer --layer ALIAS [--where F=V ...]\n"
         "                    the layer in the editor its visualizer chooses (the\n"
         "                    table editor, or the document editor's level view for\n"
         "                    a layer with shown details), its grid set up by the\n"
         "                    layer's customizer\n"
         "  show layer-view --layer ALIAS [--flags N] [--where F=V ...]\n"
         "                    the layer view frame over the layer: tool bar (option\n"
         "                    bits N: 1 sums, 2 check, 4 import, 8 export, 64\n"
         "                    settings, 16/32/128 keep the columns Author/\n"
         "                    ControlMessage/LayerVersion), grid and record and\n"
         "                    selection counts; the sums button opens \"Суммы\"\n"
         "  show layer-sums --layer ALIAS [--where F=V ...]\n"
         "                    the \"Суммы\" window: the totals of the layer's shown\n"
         "                    money fields with their column groups\n"
         "  show doc-links --layer ALIAS [--where F=V ...]\n"
         "                    the records of every layer that refer to the first\n"
         "                    row found or declare it as their detail, listed and\n"
         "                    shown in the window \"Ссылки на документ\"\n"
         "  show handbook --layer ALIAS [--multi] [--where F=V ...]\n"
         "                    the handbook selection form over the layer (a tree for\n"
         "                    a coded handbook, search and filter, ticks \"Выбор\"\n"
         "                    with --multi); prints the modal result and the chosen\n"
         "                    identifiers (--answer ok with pick=ID[,ID] chooses);\n"
         "                    the tree of budget classification opens in its tree\n"
         "                    form over the levels of its key columns\n"
         "  show record-links --layer ALIAS [--where F=V ...]\n"
         "                    the record-links window: the chosen records and the\n"
         "                    records linked to them, level by level, as a tree\n"
         "  show bk-structure --layer Классификаторы.СтруктураБК.ДеревоБК\n"
         "                    the dialog \"Список колонок для отображения в дереве\":\n"
         "                    the key columns of the tree of budget classification\n"
         "  show organisations\n"
         "                    the workplace's organisation selection dialog\n"
         "  show field-handbook --layer ALIAS --fields FIELD [--where F=V ...]\n"
         "                    the dialog the edit button of the field opens for the\n"
         "                    first row found (the workplace's organisation, account,\n"
         "                    organisation-and-account or classifier selection);\n"
         "                    --answer ok,pick=ID[,ID] chooses; prints the modal\n"
         "                    result and the fields the choice filled\n"
         "  show user-handbook\n"
         "                    the user handbook \"Выбор пользователя\" as the edit\n"
         "                    button of a parameter with Vozadi.UserParamEventHandler\n"
         "                    opens it (the users of Платформа.Права.Пользователи);\n"
         "                    --answer ok,pick=ID chooses; prints the parameter's\n"
         "                    value and result (the user's ID)\n"
         "  run-script PATH [NAME=VALUE ...]\n"
         "                    run a JavaScript macro of the configuration registry\n"
         "                    (PATH: \"%root%\\Folder\\Macro\") or a controller by its\n"
         "                    dotted name with a bag of the given entries, and print\n"
         "                    the bag; VANTOR_SCRIPT_TIME_LIMIT (ms, above 0) limits\n"
         "                    the run, VANTOR_SCRIPT_MEMORY_LIMIT (MB, above 0,\n"
         "                    default 1024) the growth of memory during a script;\n"
         "                    --list lists the macros of --config and the\n"
         "                    controllers\n"
         "                    A controller gets layers with --layer ALIAS [--where\n"
         "                    F=V ...] (the layer opened with those rows, under\n"
         "                    \"Слой\" and \"Layer\") and --with ENTRY=ALIAS ... (more\n"
         "                    layers under their entries); --save saves them after\n"
         "                    the run, else nothing is stored. The print shows a layer\n"
         "                    by alias and row count, a variables object or a list\n"
         "                    item by item; an error raised by the script prints its\n"
         "                    message and exits 1\n"
         "  enums [NAME|ID]   list the enumerations, or the values of one, named or by\n"
         "                    the ID the list shows (through System.LayerEnums)\n"
         "  fields ALIAS      the fields of a layer as built: type, size, mask,\n"
         "                    expression, flags (--context C: for applied-type context C)\n"
         "  pool [ALIAS]      the databases of the multi-database pool: kinds, users and\n"
         "                    connection states (ALIAS: open that layer first)\n"
         "  entities ALIAS    the entities LayersEntityManager answers for a layer\n"
         "                    (--where F=V: those its conditions select)\n"
         "  links ALIAS       list the fields of other layers that refer to the layer\n"
         "                    (--fields: only links to these fields); with --records\n"
         "                    the records referring to the rows found (--where;\n"
         "                    --current: the first row only)\n"
         "  versions ALIAS    the data versions of a layer (number, name, current,\n"
         "                    source assembly), its locked versions and the version it\n"
         "                    opens in; --copy-assembly CODE [--note TEXT] [--children]\n"
         "                    [--with-versions] copies an assembly; --register ALIAS\n"
         "                    --base ALIAS gives a layer the versions of another\n"
         "  recalc-nk ALIAS   recalculate and save the stored natural keys of a layer\n"
         "                    (first of the layers its key refers to), in every data\n"
         "                    version (--current-version: the current one); prints\n"
         "                    each log line as it comes; --continue goes on after a\n"
         "                    failing record\n"
         "  recode ALIAS      recode the classifier fields (--fields F,...) of the rows\n"
         "                    found (--where) through a correspondence table (--table\n"
         "                    ALIAS2, its metadata in ALIAS2.Метаданные) for the\n"
         "                    classifiers (--classifiers C,...); prints the new codes,\n"
         "                    --save keeps them\n"
         "  transition ALIAS  run the transition of the row found (--where) step by\n"
         "                    step; all of it is saved or nothing\n"
         "  named-formula NAME  the value of a named formula (--layer ALIAS --where F=V:\n"
         "                    computed for the first row found)\n"
         "  formulas ALIAS    the layer's solve info: sources, rounding formats and the\n"
         "                    operations its field formulas compile to, by level\n"
         "  calc ALIAS        calculate a calculated or fixed-line layer and print its\n"
         "                    rows (a fixed-line layer's unsaved lines have IDs not\n"
         "                    above 0; --where F=V: context values passed on to its\n"
         "                    sources; --need\n"
         "                    F,...: only what these fields need; --links N: also\n"
         "                    print the record links of type N between each row and\n"
         "                    its source rows; calc saves nothing, links included)\n"
         "  check ALIAS       check the layer's rows (--where F=V: those found) against\n"
         "                    its control relations; prints each row's ControlResult\n"
         "                    (0 no rule, 1 kept, 2 a soft rule broken, 3 a hard rule\n"
         "                    broken), ControlMessage and whether the layer passed;\n"
         "                    saves nothing\n"         "  locks schemas [SCHEMA]\n"
         "                    the lock schemas (edit prohibitions) with the number of\n"
         "                    their locks, or one schema's locks in decision order:\n"
         "                    order, name, main layer alias, field and operation entries\n"
         "  locks toggle ALIAS --where F=V [--with-details]\n"
         "                    lock the rows found for the current user (--user), or\n"
         "                    unlock them when he (or an administrator login) locked\n"
         "                    them so; --with-details locks each with its details;\n"
         "                    the layer is saved (a record changed meanwhile by\n"
         "                    another workplace fails with the stale-data error)\n"
         "  import-schemes NAME  the document parities of an import scheme in the\n"
         "                    order of the scheme, with their areas; --generate makes\n"
         "                    the scheme's import controller (its description and its\n"
         "                    macro, saved into --config) and prints the macro's key,\n"
         "                    procedure and text\n"
         "  export ALIAS      write the rows found (--where F=V) as one exchange document\n"
         "                    (root Компонент, one Объект per record with its key and\n"
         "                    data fields, references and system fields), one element\n"
         "                    a line, in windows-1251, into --out FILE (else to\n"
         "                    standard output); a record that cannot be written fails\n"
         "                    the export and leaves FILE as it was\n"
         "  jump ALIAS        make the action (--action NAME) of a workflow scheme\n"
         "                    (--scheme NAME) for the rows found (--where, or --all for\n"
         "                    every row) and save the layer; prints each document's\n"
         "                    natural key with its state before and after, and why a\n"
         "                    document did not move\n"
         "  register import ALIAS SOURCE --type N [--save]\n"
         "                    import the rows found (--where F=V) of the layer SOURCE\n"
         "                    into the accounting register ALIAS (N: 1 changes, 2 add,\n"
         "                    3 replace the read values, 4 replace the totals, 5\n"
         "                    subtract, 6 void once then add, 7 rewrite at the save)\n"
         "                    and print the totals it changes; --save stores the\n"
         "                    changes as delta records\n"
         "  register recalc-indexes ALIAS\n"
         "                    renumber the dimension indexes of the register's storage\n"
         "                    and print how many records changed\n"
         "  params collection NAME [--set P=TEXT ...] [--open ALIAS]\n"
         "                    make the constraint-parameter collection NAME, give its\n"
         "                    parameters P the texts (empty: NULL; --open: the layer\n"
         "                    ALIAS opened first, handed to the collection and to its\n"
         "                    parameters as \"Layer\") and print its merged result;\n"
         "                    with --open the layer is read again with the result\n"
         "                    as its context and its rows are printed\n"
         "                    (P may name a child parameter, such as a group's field\n"
         "                    row; a grouping prints its keys and aggregates, an\n"
         "                    input form's parameter keeps the rows whose details match)\n"
         "  params layer ALIAS [--set NAME=TEXT ...] [--handler PARAM=PROGID[,PATH] ...]\n"
         "                    [--open ALIAS] [--png FILE]\n"
         "                    fill the parameter panel from the layer's fields (prefix\n"
         "                    \"$Layer\"), type each text into the parameter NAME (a\n"
         "                    field name stands for \"$Layer.NAME\"; an operator is\n"
         "                    \"$Layer.F.Ограничение\" with a caption such as \"Больше\")\n"
         "                    through its events, print the panel's condition variables;\n"
         "                    --open: the layer opened with them, its rows' key fields;\n"
         "                    --png: the panel rendered (an interactive run shows it)\n"
         "                    --handler: the parameter's events go to the handler\n"
         "                    object PROGID (such as Vozadi.MaskParamEventsHandler),\n"
         "                    given the project and, for Vozadi.DravoParamEventsHandler,\n"
         "                    the macro folder PATH of its scripts\n"
         "  params panel ASSEMBLY [--set NAME=TEXT ...] [--op NAME=OPERATOR ...] [--open ALIAS]\n"
         "                    build the parameter panel of the assembly ASSEMBLY, give\n"
         "                    its parameters NAME the texts (empty: NULL) and the\n"
         "                    operators (such as \"=\", \">=\", \"containing\", \"in\"),\n"
         "                    print the variables the panel is read into (NAME and\n"
         "                    NAME.Ограничение); --open: the layer opened with them,\n"
         "                    its rows' key fields"
         "\n"
         "Commands that run one controller, which run-script runs too by its name:\n"
         "recalc-nk \"Платформа.Слои.ОбновитьНатуральныеКлючиДляСлоя\", recode\n"
         "\"Платформа.Версионность.Формирование.ПерекодироватьКлассификаторы\",\n"
         "transition \"Платформа.Версионность.Формирование.ВыполнитьПереход\".\n"
         "\n"
         "Data versions of open: --version N (that version), --assembly CODE (the\n"
         "version in the assembly; --only-assembly: only the assembly's own entry,\n"
         "--children: also its child assemblies'), --all-versions (every version);\n"
         "an assembly or a version that does not exist is an error.\n"
         "\n"
         "Options:\n"
         "  --db PATH         database: an embedded file path or host:path of a server\n"
         "  --user LOGIN      login of the current user (his ID comes from the layer\n"
         "                    Платформа.Права.Пользователи; a login it does not know\n"
         "                    is refused when the database has users); what he saves\n"
         "                    carries his login as its author (\"Изменил\")\n"
         "  --config FILE     configuration registry file (its node Database may name\n"
         "                    Path, User, Role, CharSet and Dialect)\n"
         "  --lib-dir DIR     directory of libvantor.so and liblayers.so\n"
         "                    (default: the program's own directory)\n"
         "  --log-level N     layer log level (0 errors ... 4 trace); the events up to N\n"
         "                    go to standard error (3: the statement behind a database\n"
         "                    error, with its values)\n"
         "  --where F=V       open, edit: only rows whose field F equals V (repeatable,\n"
         "                    once per field; the value is passed to the database as a\n"
         "                    parameter)\n"
         "  --set F=V         edit: give field F the value V (repeatable, once per\n"
         "                    field; empty: NULL)\n"
         "                    params collection: give parameter F the text V\n"
         "                    params layer: type the text V into the parameter F\n"
         "                    params panel: give the parameter F the text V\n"
         "  --ctx NAME=VALUE  open: put VALUE into the layer's context under NAME\n"
         "                    (repeatable, once per name; --where gives only the\n"
         "                    \"$Layer.\" values of fields; a rights parameter such as\n"
         "                    \"$FacialAccRights.Disable\" is refused); a register alias takes\n"
         "                    \"$Register.Dim.X\", \"$Register.Date.From\" and the like\n"
         "  --out FILE        export: the file the document is written to\n"
         "  --all             edit, jump: every row of the layer (without --where they\n"
         "                    are refused otherwise)\n"
         "  --with-details    locks toggle: lock each row together with its details\n"
         "  --multi           show handbook: a multiple choice (the tick column, every\n"
         "                    pick ticks its record)\n"
         "  --list            show, run-script: list what they can open or run\n"
         "  --answer A[,A...] answers of the questions a job asks, in order: yes, no,\n"
         "                    ok, cancel, yes-to-all, no-to-all (without: cancel);\n"
         "                    text=T and path=P give the next input box or file or\n"
         "                    folder choice its text, pick=ID[,ID] the next pickers\n"
         "                    their identifiers (none left: cancel)\n"
         "  --fields F,...    links: only links to these fields of the layer\n"
         "  --records         links: the referring records instead of the links\n"
         "  --current         links --records: only the first row found\n"
         "  --layer ALIAS     named-formula: the layer whose first row found is the object\n"
         "                    run-script: the layer handed to the controller\n"
         "  --with ENTRY=ALIAS  run-script: one more layer under the bag entry ENTRY\n"
         "                    (repeatable, once per entry)\n"
         "  --save            run-script: save the layers handed to the controller\n"
         "  --pending         info: list the names still to come\n"
         "  --open ALIAS      params collection: the layer opened first, then read\n"
         "                    again with the merged result\n"
         "                    params layer: the layer opened with the panel's variables\n"
         "                    params panel: the layer opened with the panel's variables\n"
         "  --op NAME=OP      params panel: give the parameter NAME the operator OP\n"
         "                    (repeatable, once per name)\n"
         "  --handler PARAM=PROGID[,PATH]\n"
         "                    params layer: the parameter PARAM's events go to the\n"
         "                    handler object PROGID (PATH: its macro folder below the\n"
         "                    macro root; repeatable, once per parameter)\n"
         "  --generate        import-schemes: make the scheme's import controller\n"
         "  --scheme NAME     jump: the workflow scheme (System.Workflows)\n"
         "  --action NAME     jump: the scheme's action to make\n"
         "  --edition NAME    edition of the system: tolvar, kelv or server (default:\n"
         "                    kelv when the command line names qwarta.exe, else tolvar);\n"
         "                    create-demo-db keeps it with the database, and another\n"
         "                    edition is then refused (info and layers aside)\n"
         "  -h, --help        show this text\n"
         "  --version         show the version\n"
         "\n"
         "Field names: --where and --set take a field's name ('vantor --db PATH fields\n"
         "ALIAS' lists them) or its caption as the column heads of 'vantor --db PATH\n"
         "open ALIAS' show it; an unknown name is refused with the layer's fields.\n"
         "Numbers may be typed as shown (\"1 234,50\"), dates as dd.mm.yyyy. Control\n"
         "characters in the values of a table are printed escaped (\\t, \\n, \\x1b).\n"
         "\n"
         "Several programs may work on one database file at once; users who share a\n"
         "file set VANTOR_FIREBIRD_LOCK to one directory they all may write. Many\n"
         "machines reach the file through a Firebird server: --db host:/path/file.fdb.\n"
         "\n"
         "Environment: VANTOR_DB, VANTOR_DB_USER, VANTOR_DB_PASSWORD, VANTOR_DB_ROLE and\n"
         "VANTOR_DB_DIALECT set the connection; the password is never given on the\n"
         "command line. VANTOR_DB_LOCK_TIMEOUT: seconds a save waits for rows another\n"
         "transaction holds (default 60, 0 fails at once).\n"
         "\n"
         "Exit codes: 0 success, 1 the job failed, 2 bad command line, 130 and 143\n"
         "interrupted by Ctrl-C or SIGTERM (nothing of the running save is kept).\n";
}

bool IsRightsContextName(const std::string& name) {
  constexpr std::string_view kRightsPrefix = "$FacialAccRights.";
  return name.size() >= kRightsPrefix.size() &&
         SameText(name.substr(0, kRightsPrefix.size()), std::string(kRightsPrefix));
}

int ParseEdition(const std::string& name) {
  std::string n;
  for (char c : name) n += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  if (n == "tolvar") return 1;
  if (n == "kelv") return 2;
  if (n == "server") return 3;
  throw std::invalid_argument("--edition needs tolvar, kelv or server, got \"" + name + "\"");
}

std::vector<int> ParseAnswers(const std::string& text) {
  std::vector<int> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string n;
    for (char c : item)
      if (c != ' ') n += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (n == "yes") out.push_back(vt::mrYes);
    else if (n == "ok") out.push_back(vt::mrOk);
    else if (n == "no") out.push_back(vt::mrNo);
    else if (n == "cancel") out.push_back(vt::mrCancel);
    else if (n == "yes-to-all") out.push_back(vt::mrYesToAll);
    else if (n == "no-to-all") out.push_back(vt::mrNoToAll);
    else
      throw std::invalid_argument("--answer needs yes, no, ok, cancel, yes-to-all, no-to-all, text=T, path=P or "
                                  "pick=ID, got \"" + item + "\"");
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

void ParseAnswerList(const std::string& text, HostOptions& o) {
  bool picking = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto number = [&](const std::string& digits) {
      std::size_t used = 0;
      long long id = 0;
      try {
        id = std::stoll(digits, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (digits.empty() || used != digits.size() || id <= 0)
        throw std::invalid_argument("--answer pick= needs identifiers (whole numbers above 0), got \"" + item + "\"");
      o.answerPicks.push_back(id);
    };
    if (item.rfind("text=", 0) == 0 || item.rfind("path=", 0) == 0) {
      picking = false;
      o.answers.push_back(vt::mrOk);
      o.answerTexts.push_back(item.substr(5));
    } else if (item.rfind("pick=", 0) == 0) {
      picking = true;
      number(item.substr(5));
    } else if (picking && !item.empty() && item.find_first_not_of("0123456789") == std::string::npos) {
      number(item);
    } else {
      picking = false;
      for (int answer : ParseAnswers(item)) o.answers.push_back(answer);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

HostOptions ParseHostOptions(int argc, const char* const* argv) {
  HostOptions o;
  auto value = [&](int& i, std::string_view name) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument("option " + std::string(name) + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version" && !o.command.empty() && i + 1 < argc &&
               std::string_view(argv[i + 1]).find_first_not_of("-0123456789") == std::string_view::npos &&
               *argv[i + 1] != '\0') {
      // After a command and followed by a number: a data version.
      o.dataVersion = argv[++i];
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--assembly") {
      o.assembly = value(i, a);
    } else if (a == "--only-assembly") {
      o.onlyAssembly = true;
    } else if (a == "--children") {
      o.withChildren = true;
    } else if (a == "--all-versions") {
      o.allVersions = true;
    } else if (a == "--copy-assembly") {
      o.copyAssembly = value(i, a);
    } else if (a == "--note") {
      o.note = value(i, a);
      o.noteGiven = true;
    } else if (a == "--with-versions") {
      o.withVersions = true;
    } else if (a == "--current-version") {
      o.currentVersion = true;
    } else if (a == "--continue") {
      o.continueOnError = true;
    } else if (a == "--save") {
      o.save = true;
    } else if (a == "--table") {
      o.table = value(i, a);
    } else if (a == "--classifiers") {
      o.classifiers = value(i, a);
    } else if (a == "--register") {
      o.registerAlias = value(i, a);
    } else if (a == "--base") {
      o.baseAlias = value(i, a);
    } else if (a == "--db") {
      o.database = value(i, a);
    } else if (a == "--user") {
      o.user = value(i, a);
    } else if (a == "--config") {
      o.config = value(i, a);
    } else if (a == "--lib-dir") {
      o.libDir = value(i, a);
    } else if (a == "--where" || a == "--set") {
      std::string v = value(i, a);
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument(std::string(a) + " needs FIELD=VALUE, got \"" + v + "\"");
      auto& pairs = a == "--where" ? o.where : o.set;
      const std::string field = Trim(v.substr(0, eq));
      // One value per field: a second one would silently win over the first.
      for (const auto& given : pairs)
        if (SameText(Trim(given.first), field))
          throw std::invalid_argument(std::string(a) + " names the field \"" + field + "\" twice");
      pairs.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--ctx") {
      std::string v = value(i, a);
      auto eq = v.find('=');
      if (eq == std::string::npos || Trim(v.substr(0, eq)).empty())
        throw std::invalid_argument("--ctx needs NAME=VALUE, got \"" + v + "\"");
      const std::string name = Trim(v.substr(0, eq));
      // Rights are the engine's: the command line cannot switch them off.
      if (IsRightsContextName(name))
        throw std::invalid_argument("--ctx cannot set the rights parameter \"" + name + "\"");
      for (const auto& given : o.ctx)
        if (given.first == name) throw std::invalid_argument("--ctx names \"" + name + "\" twice");
      o.ctx.emplace_back(name, v.substr(eq + 1));
    } else if (a == "--all") {
      o.all = true;
    } else if (a == "--with-details") {
      o.withDetails = true;
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--png") {
      o.png = value(i, a);
    } else if (a == "--tree") {
      o.tree = true;
    } else if (a == "--multi") {
      o.multi = true;
    } else if (a == "--context") {
      o.context = value(i, a);
      o.hasContext = true;
    } else if (a == "--answer") {
      ParseAnswerList(value(i, a), o);
    } else if (a == "--fields") {
      o.fields = value(i, a);
      o.paintFields = o.fields;  // links and paint both take a field list
    } else if (a == "--records") {
      o.records = true;
    } else if (a == "--new") {
      o.newRecord = true;
    } else if (a == "--delete") {
      o.deleteRows = true;
    } else if (a == "--current") {
      o.current = true;
    } else if (a == "--record-link") {
      o.recordLink = value(i, a);
    } else if (a == "--type" || a == "--flags") {
      std::string v = value(i, a);
      try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        if (used != v.size()) throw std::invalid_argument(v);
        (a == "--type" ? o.linkType : o.linkFlags) = n;
        if (a == "--type") o.typeGiven = true;
      } catch (const std::exception&) {
        throw std::invalid_argument(std::string(a) + " needs a whole number, got \"" + v + "\"");
      }
    } else if (a == "--out") {
      o.out = value(i, a);
      if (o.out.empty()) throw std::invalid_argument("--out needs a file name");
    } else if (a == "--need") {
      o.need = value(i, a);
    } else if (a == "--scheme") {
      o.scheme = value(i, a);
    } else if (a == "--action") {
      o.action = value(i, a);
    } else if (a == "--links") {
      std::string v = value(i, a);
      try {
        size_t used = 0;
        o.calcLinks = std::stoi(v, &used);
        if (used != v.size() || o.calcLinks < 0) throw std::invalid_argument(v);
      } catch (const std::exception&) {
        throw std::invalid_argument("--links needs a whole number from 0, got \"" + v + "\"");
      }
    } else if (a == "--record-links") {
      o.recordLinks = true;
    } else if (a == "--deref") {
      o.deref = true;
    } else if (a == "--id") {
      o.showId = true;
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "--generate") {
      o.generate = true;
    } else if (a == "--layer") {
      o.layer = value(i, a);
    } else if (a == "--with") {
      std::string v = value(i, a);
      auto eq = v.find('=');
      if (eq == std::string::npos || Trim(v.substr(0, eq)).empty() || Trim(v.substr(eq + 1)).empty())
        throw std::invalid_argument("--with needs ENTRY=ALIAS, got \"" + v + "\"");
      const std::string entry = Trim(v.substr(0, eq));
      for (const auto& given : o.withLayers)
        if (SameText(given.first, entry))
          throw std::invalid_argument("--with names the entry \"" + entry + "\" twice");
      o.withLayers.emplace_back(entry, Trim(v.substr(eq + 1)));
    } else if (a == "--op") {
      std::string v = value(i, a);
      auto eq = v.find('=');
      if (eq == std::string::npos || Trim(v.substr(0, eq)).empty())
        throw std::invalid_argument("--op needs NAME=OPERATOR, got \"" + v + "\"");
      const std::string name = Trim(v.substr(0, eq));
      for (const auto& given : o.ops)
        if (SameText(given.first, name)) throw std::invalid_argument("--op names the parameter \"" + name + "\" twice");
      o.ops.emplace_back(name, Trim(v.substr(eq + 1)));
    } else if (a == "--handler") {
      std::string v = value(i, a);
      const auto eq = v.find('=');
      const std::string name = eq == std::string::npos ? std::string() : Trim(v.substr(0, eq));
      std::string rest = eq == std::string::npos ? std::string() : v.substr(eq + 1);
      const auto comma = rest.find(',');
      HostOptions::THandlerArg h{name, Trim(rest.substr(0, comma)),
                                 comma == std::string::npos ? std::string() : Trim(rest.substr(comma + 1))};
      if (h.param.empty() || h.progId.empty() || (comma != std::string::npos && h.path.empty()))
        throw std::invalid_argument("--handler needs PARAM=PROGID[,PATH], got \"" + v + "\"");
      for (const auto& given : o.handlers)
        if (SameText(given.param, name)) throw std::invalid_argument("--handler names the parameter \"" + name + "\" twice");
      o.handlers.push_back(std::move(h));
    } else if (a == "--open") {
      o.openAlias = value(i, a);
    } else if (a == "--pending") {
      o.pending = true;
    } else if (a == "--text") {
      o.text = value(i, a);
    } else if (a == "--bg") {
      o.paintBg = value(i, a);
    } else if (a == "--color") {
      o.paintColor = value(i, a);
    } else if (a == "--font") {
      o.paintFont = value(i, a);
      o.paintFontGiven = true;
    } else if (a == "--style") {
      o.paintStyle = value(i, a);
      o.paintStyleGiven = true;
    } else if (a == "--edition") {
      o.edition = ParseEdition(value(i, a));
    } else if (a == "--log-level") {
      std::string v = value(i, a);
      try {
        size_t used = 0;
        o.logLevel = std::stoi(v, &used);
        if (used != v.size() || o.logLevel < 0) throw std::invalid_argument(v);
      } catch (const std::exception&) {
        throw std::invalid_argument("--log-level needs a number from 0, got \"" + v + "\"");
      }
    } else if (a == "--") {
      // The rest are arguments of the command, also when they start with "-".
      for (++i; i < argc; ++i) {
        if (o.command.empty()) o.command = argv[i];
        else o.args.emplace_back(argv[i]);
      }
    } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
      // A negative number is an argument, never an option.
      throw std::invalid_argument("unknown option " + std::string(a));
    } else if (o.command.empty()) {
      o.command = std::string(a);
    } else {
      o.args.emplace_back(a);
    }
  }
  return o;
}

}  // namespace vt::host
