/*
 * Turns the command line into one HostOptions value and holds the help texts that describe it.
 * ParseHostOptions walks the arguments once from left to right and mixes options freely with the
 * command and its arguments; ParseAnswerList and ParseEdition read the values that have a grammar
 * of their own. A malformed value throws std::invalid_argument, so a half-filled result never
 * reaches the caller. CheckRowSelection runs later, on finished options, and answers an exit code
 * instead of throwing. HostUsage and HostCommandUsage read the same table of commands, one for the
 * list and one for a single command's text.
 */
#include "apps/HostOptions.h"

#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt::host {

namespace {

// One command's part of the help: its name, the line the list of commands
// shows, and the text `vantor COMMAND --help` prints.
struct TCommandHelp {
  // HostCommandUsage compares this byte for byte with the command word, so its spelling and case
  // are the ones a user has to type to get the help.
  const char* name;
  // A single line without a line break at its end, because HostUsage adds the break when it builds
  // the list.
  const char* summary;
  // HostCommandUsage hands this out unchanged, so it carries all its own line breaks, the last one
  // included.
  const char* text;
};

// The list of commands prints in the order of these rows, and both readers walk the array itself,
// so a new row needs no count and no second table. Each text begins right behind the opening
// parenthesis, which keeps an empty line off the top of the output. In these raw strings
// backslashes and quotes stand for themselves, as in "%root%\Folder\Macro"; the one sequence a
// text cannot hold is the closing mark of the raw string.
const TCommandHelp kCommandHelp[] = {
    {"info", "libraries, registered names, a database's layers (default)",
     R"TXT(Usage: vantor [options] [info] [--pending]

Loads the libraries and shows what they registered; with a database (--db) it
also binds the project and lists its layers and their rows, the installation
properties, the current user and his groups, what the layers manager's
start-up left in the process and the registered names by kind (factory,
kind, name, class). info is the command run when none is given.

Options:
  --pending         list the registered names whose class is still to come
                    (unit, name, class); no database needed
)TXT"},
    {"layers", "the aliases of the database's layers",
     R"TXT(Usage: vantor --db PATH layers

Starts the layers manager over the database and lists the aliases of its
layers, then those of the accounting registers (layers of their own kind,
opened by their aliases too). A mistyped alias, here or in any command, is
answered with the nearest aliases.
)TXT"},
    {"create-demo-db", "create a database with the layer store and the demo data",
     R"TXT(Usage: vantor create-demo-db PATH [--edition NAME]

Creates a database with the layer store and the demo data (and the second
database of the demo's pool beside it); an existing file is refused.
--edition keeps that edition with the database; another is then refused
(info and layers aside).
)TXT"},
    {"open", "print a layer's rows as a screen forms them",
     R"TXT(Usage: vantor --db PATH open ALIAS [ALIAS ...] [options]
       vantor --db PATH open ALIAS --amendment-table A [--sums S,...]
       vantor --db PATH open BASIS --balancing-request R

Opens layers through the layers manager and prints their rows as tables
(columns: the shown fields), one after another, each formed as a screen
forms it (derived fields, formulas, scripts, the post-filter). A document
prints, for every row and detail, a section with the detail's lines.
Change requests of the controlled handbooks: 'open НСИ.Заявки.Заголовок'
prints the requests with their change records and the handbook under each;
'open НСИ.Заявки.Изменения --where Алиас=ALIAS' the change records of one
handbook with their changed fields (the rights and personal accounts of the
user hold as for any layer); 'edit ALIAS --request ACC,NUM' changes the
handbook inside a request.

Options:
  --where F=V       only rows whose field F equals V (repeatable, once per
                    field; the value is passed to the database as a
                    parameter; empty: rows without a value)
  --ctx NAME=VALUE  put VALUE into the layer's context under NAME
                    (repeatable, once per name; --where gives only the
                    "$Layer." values of fields; a rights parameter such as
                    "$FacialAccRights.Disable" is refused); a register alias
                    takes "$Register.Dim.X", "$Register.Date.From" and the
                    like; "ИДГруппыИзменений=N" lays the rows of the
                    operation N on the base rows as the layer is formed
                    (printed with UpdateStatus and UpdateGroupIndex); with
                    --config, "Поправки.ПодключитьАспект=1" lays the
                    amendments "Поправки.Список" of the bill "Документ.ИД"
                    on the rows as they are opened
  --raw             the stored rows only (with --where and --ctx only)
  --version N       that data version
  --assembly CODE   the version in the assembly; --only-assembly: only the
                    assembly's own entry, --children: also its child
                    assemblies'
  --all-versions    every version (an assembly or a version that does not
                    exist is an error)
  --fields F,...    print only these columns, in this order (names or
                    captions; a system field such as AttachedFiles by its
                    name; a detail named prints its sections)
  --id              print the records' identifiers (ID) first
  --operation N[,M] lay the amendment rows of these operations (identifiers
                    of the amendment register's operations) on the base rows
                    by the layer's keys, one after another, and print their
                    UpdateStatus (1 changed, 2 added, 3 deleted) and
                    UpdateGroupIndex (the operation); --where then names key
                    fields only; a plain open reads the base rows only, --ctx
                    '$Modification.ВыбратьПоправкиСОсновнымиДанными=1' both
  --fold N[,M]      fold the content of these operations of the register
                    into the layer in memory through the controller each
                    operation's type names (sums added by keys, indexing,
                    notes), nothing saved; with --where, --ctx, --fields
                    and --id only
  --amendments A[,B]  lay the live requests of these amendments of the
                    register on the base rows through the controller
                    "РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки" of
                    --config (the bill from the amendments' Проект_ИД), and
                    print UpdateStatus and UpdateGroupIndex as --operation
                    does; not with --operation
  --amendment-table A  the layer as the amendments table of amendment A
                    (an identifier of the register's amendments), in memory:
                    one block of columns per live request of A with
                    operations on the layer, the operations' data laid in
                    and the running sums computed; prints the layer's own
                    fields, then per operation and shown sum field S its
                    data column S_opd_<operation>, the request's net change
                    _oper_titleS_<request> and the running sum at the end of
                    the request _op_sumS_<operation> (nothing is written)
  --sums S,...      with --amendment-table: the shown sum fields (by default
                    those of Сумма, Сумма1 and Сумма2 the layer has)
  --balancing-request R  BASIS (a basis of the amendment balancing table)
                    as the table's manager reaches it for request R (an
                    identifier of the register's requests): prints the chain
                    of bases of BASIS's basis type (level, alias, key and sum
                    mappings, hidden keys; "*" the current one) and the
                    basis's mappings, then the basis prepared as the table
                    shows it (the other amendments and requests applied, the
                    request's own operations grouped in): its keys, per sum
                    the sum with its columns UpdBefore, EndBefore, Upd, End,
                    UpdAfter, EndAfter (Dist, NotDist above a lower basis),
                    then Count and ЗаписьВставлена (nothing is written); an
                    alias outside the chains is an error naming the chains'
                    bases
With one ALIAS only:
  --record-links    list the links of the rows found
  --text TEMPLATE   print the template expanded with the layer's context
  --deref           fill the fields its handbook links derive and print them
)TXT"},
    {"edit", "set field values of the rows found and save the layer",
     R"TXT(Usage: vantor --db PATH edit ALIAS (--where F=V ... | --all) --set F=V ...
       vantor --db PATH edit ALIAS --new --set F=V ...
       vantor --db PATH edit ALIAS --delete (--where F=V ... | --all)
       vantor --db PATH edit ALIAS --operation N (--where F=V ... | --all | --new | --delete) ...
       vantor --db PATH edit ALIAS --request ACC,NUM --where F=V ... (--set F=V ... | --delete | --undo)
       vantor --db PATH edit ALIAS --request ACC,NUM --new --set F=V ...
       vantor --db PATH edit ALIAS --request ACC,NUM [--request ACC,NUM ...] --accept
       vantor --db PATH edit ALIAS --where F=V --record-link ALIAS2:ID[,ID] --type N [--flags N]
       vantor --db PATH edit ALIAS --amendment-table A (--where F=V ... | --all) --set COLUMN=V ...
       vantor --db PATH edit ALIAS --amendment-table A --new --set F=V ... --set COLUMN=V ...
       vantor --db PATH edit ALIAS --amendment-table A --table-action ACTION [--column COLUMN]

Sets field values of the rows found and saves the layer with its checks
(record versions, natural keys, references) in one transaction.

Options:
  --where F=V       only rows whose field F equals V (repeatable, once per
                    field; the value is passed to the database as a parameter);
                    a --where that matches no row says so (exit 1)
  --all             every row of the layer (without --where it is refused
                    otherwise)
  --set F=V         give field F the value V (repeatable, once per field;
                    empty: NULL)
  --new             append one record with the --set values and save it
  --delete          delete the rows found (no --set) when the layer allows it;
                    a layer whose records name each other (a positional-code
                    formula) is opened whole, so that the records naming the
                    ones deleted are asked about, deleted or cleared as its
                    formula says
  --operation N     save the changes as amendment rows of operation N (an
                    identifier of the amendment register's operations): the
                    rows are found by key fields (--where) with N's rows
                    laid on; a changed row becomes N's copy of it, a deleted
                    one N's deletion marker, a new one N's added row; base
                    rows stay as they are
  --amendment-table A  edit the layer as the amendments table of amendment A
                    (see open): --set names operation data columns
                    (S_opd_<operation>), --where the table's fields; the
                    values are saved into the operations' data (a row the
                    operation has not yet gets one, an empty value removes
                    it), the layer's own rows are not written; with
                    --new a record is inserted in the table's insertion
                    mode: --set gives its key fields and its operation data
                    columns, its natural key must be new, and it goes into
                    the data of every operation it changes (at least one
                    non-zero column), not into the layer
  --sums S,...      with --amendment-table: the shown sum fields
  --table-action ACTION  with --amendment-table: edit the requests and
                    operations of the table, each change saved at once:
                    append-operation (a new last operation of the
                    request of --column; --answer text=NAME names it),
                    delete-operation, move-operation-left,
                    move-operation-right, delete-request, move-request-left,
                    move-request-right (the request of --column),
                    append-request (--answer
                    ok,text=BASE,text=OPERATION,text=ACCOUNT fills the
                    request dialog, ACCOUNT as ###.##.###.#, an open account
                    of "Платформа.СправочникЛицевыхСчетов"), ids (prints
                    the operation and request of --column)
  --column COLUMN   with --table-action: the column of the table it works on
  --request ACC,NUM edit the controlled handbook inside change request NUM
                    of personal account ACC (empty: none; the request's
                    header is made when absent) as its editor does: the
                    request is laid over the handbook, the edit keeps the
                    editor's locks (a decided request takes none, a key of
                    a stored record stays) and the save writes change
                    records; the handbook's table stays as it was
  --undo            with --request: take back what the request says about
                    the rows found (an added row goes, a changed one gets
                    its old values back, a deletion is withdrawn)
  --accept          with --request (one or more, of one handbook and one
                    version): compare the requests as the administrator's
                    screen does, accept every change and save the handbook;
                    each applied record is linked to its change record
                    (link type 4), and the decisions ("Состояние") are
                    written into the stored change records
  --record-link ALIAS2:ID[,ID]
                    link the rows found with records of ALIAS2
  --type N          the link type of --record-link
  --flags N         the link's flags: 1 reverse, 2 one to many, 4 many to one
A save that would leave other layers referring to a changed or deleted value
asks whether to cascade: give --answer yes (without it the save is refused).
)TXT"},
    {"paint", "write cell colours, fonts and styles of the rows found",
     R"TXT(Usage: vantor --db PATH paint ALIAS [--where F=V ...] --fields F,...|* [--bg N] [--color N]
                  [--font FACE] [--style fsBold,...]

Writes cell colours, fonts and styles of the fields (--fields, * for every
field) of the rows found through the layer painter and prints the paint rows.
)TXT"},
    {"enums", "the enumerations, or the values of one",
     R"TXT(Usage: vantor --db PATH enums [NAME|ID]

Lists the enumerations, or the values of one, named or by the ID the list
shows (through System.LayerEnums).
)TXT"},
    {"fields", "the fields of a layer as built",
     R"TXT(Usage: vantor --db PATH fields ALIAS [--context C]
       vantor --db PATH fields ALIAS --amendment-table A [--sums S,...]

The fields of a layer as built for the current user: type, size, mask,
expression, flags.

With --amendment-table, the columns of the layer shown as the amendments
table of amendment A (an identifier of the amendment register's
amendments): the layer is prepared in memory, nothing is written, with one
block of columns per live request of A that has operations on the layer,
and its field descriptions are listed in position order: name, position,
identifier, label, role, read-only, linked field and its name, handler.

Options:
  --context C       the applied types of context C
  --amendment-table A  the amendments table of amendment A
  --sums S,...      with --amendment-table: the shown sum fields (by default
                    those of Сумма, Сумма1 and Сумма2 the layer has)
)TXT"},
    {"entities", "the entities LayersEntityManager answers for a layer",
     R"TXT(Usage: vantor --db PATH entities ALIAS [--where F=V ...]

The entities LayersEntityManager answers for a layer (--where F=V: those its
conditions select) and whether a second request was served from its cache.
)TXT"},
    {"links", "the fields or records of other layers that refer to a layer",
     R"TXT(Usage: vantor --db PATH links ALIAS [--fields F,...]
       vantor --db PATH links ALIAS --where F=V ... --records [--current]

Lists the fields of other layers that refer to the layer, or with --records
the records referring to the rows found.

Options:
  --fields F,...    only links to these fields of the layer
  --records         the referring records instead of the links
  --current         with --records: only the first row found
)TXT"},
    {"call", "create a registered object by ProgID and call one member",
     R"TXT(Usage: vantor [--db PATH] call PROGID MEMBER [ARG ...]

Creates a registered object by ProgID and calls one member (MEMBER [INDEX
...] = VALUE writes a property; NAME:=VALUE is a named argument); prints the
result and the by-reference parameters.
)TXT"},
    {"call-script", "run calls on one object, one per line",
     R"TXT(Usage: vantor [--db PATH] call-script PROGID [FILE]

Runs calls on one object, one per line of FILE (standard input without FILE
or with -).
)TXT"},
    {"describe", "an object's interfaces and members, or every registered class",
     R"TXT(Usage: vantor describe [PROGID]

Lists an object's interfaces and members with their DISPIDs; without PROGID
every registered class.
)TXT"},
    {"run-script", "run a macro of the configuration or a controller by name",
     R"TXT(Usage: vantor [--db PATH] [--config FILE] run-script PATH [NAME=VALUE ...] [options]
       vantor [--db PATH] [--config FILE] run-script --list [FILTER]

Runs a JavaScript macro of the configuration registry (PATH:
"%root%\Folder\Macro") or a controller by its dotted name with a bag of the
given entries, and prints the bag. The print shows a layer by alias and row
count, a variables object or a list item by item; the messages the run
showed follow the bag, one a line ("message: TEXT"); an error raised by the
script prints its message and exits 1. VANTOR_SCRIPT_TIME_LIMIT (ms, above
0) limits the run, VANTOR_SCRIPT_MEMORY_LIMIT (MB, above 0, default 1024)
the growth of memory during a script. The import of the workplace's macros
installs file packages into the folder VANTOR_KELV_DIR (default: the
program's folder) and hands what it cannot replace to the installer
VANTOR_INSTALLER (default: Setrix.exe in that folder), started without a
shell and with the user's own rights.

Options:
  --list [FILTER]   list the macros of --config and the controllers, each
                    once with its kind (macro, pipeline, script or
                    registered controller); FILTER keeps the names that
                    hold it
  --layer ALIAS     the layer handed to the controller under "Слой" and
                    "Layer", opened with the rows --where F=V ... finds
  --with ENTRY=ALIAS  one more layer under the bag entry ENTRY (repeatable,
                    once per entry)
  --grid ENTRY      with --layer: a grid over that layer under the bag entry
                    ENTRY, every row found selected (a controller that works
                    on the selected rows of a grid, e.g.
                    Платформа.ЭЦП.ПодписатьДокумент --grid Грид
                    Проверить=true); a report window it shows prints its
                    rows
  --save            save the layers handed to the controller after the run
                    (else nothing is stored)
The commands recalc-nk, recode and transition each run one controller,
which run-script runs too by its name.
)TXT"},
    {"show", "open a screen: a window, or offscreen with --png or --tree",
     R"TXT(Usage: vantor [--db PATH] [--config FILE] show NAME [--layer ALIAS [--where F=V ...]] [options]
       vantor [--db PATH] show --list [FILTER] [--all]

Opens a screen in a window; NAME is looked for among the built-in forms
("controls"), the user interfaces, the wizards (shown modally from step 1),
the views, the layer aliases (a form with the layer's grid) and last the
ProgIDs of registered views and component forms. With --config FILE what a
screen keeps in the registry is saved to FILE. A user interface, wizard or
screen with --layer ALIAS [--where F=V ...] gets that layer and its dataset
as its values; a user interface's layer holds only the rows its --user may
see, and the controls he may not use are hidden. A registered element that
shows data (a grid "Платформа.Представления.Грид", a data navigator) is
bound to the --layer through its registered binding. A component form
("mirvel.TaxLayersLinear") is embedded in the workplace's frame with the
parameter panel; --layer ALIAS is the layer it shows, editable as the
--user's rights allow. The pick lists "mirvel.TaxLayerHandBook" (layer
types and layers) and "mirvel.TaxEnums" (enumerations and their values)
are shown modally with --answer (ok,pick=ID chooses a layer, an
enumeration) and print the modal result and the chosen records. The layer
designer "mirvel.TaxLayers" shows the layers with their fields, control
relations, mandatory controls and the rights of users and groups on them;
its --layer ALIAS filters the layers whose alias holds ALIAS.

Options:
  --png FILE        render offscreen into a PNG instead of a window
  --tree            print the control tree (class, name, caption, align,
                    bounds) and its grids (titles, column widths, rows),
                    status-bar panels, tab captions and tool-bar pictures
  --list [FILTER]   list the screens: built-in forms, user interfaces,
                    wizards and views, each once with its kind, the options
                    it needs and its caption; FILTER keeps the names or
                    captions that hold it; --all adds element views and
                    layers. A screen that needs --layer or --config and
                    lacks it says so (exit 2)
  --layer ALIAS     the layer the screen gets (--where F=V ...: its rows)
  --structure       open "Структура интерфейса" over the user interface
                    NAME (its objects, their events and the controllers
                    connected to them) instead of the screen itself
  --properties      open "Свойства объекта" with the user interface NAME
                    as the object instead of the screen itself
  --ctx NAME=VALUE  put VALUE into the context of a user interface's
                    --layer under NAME, as open's --ctx does (an amendment
                    editor's "ИДГруппыИзменений=N" lays the rows of the
                    operation N on the base rows); show layer's layer takes
                    it too and hands it to its details ('$NSI.History=1'
                    with '$NSI.History.view=DD.MM.YYYY' or
                    '$NSI.History.Requests=ACC,NUM;...' shows a handbook's
                    data as at a date or as the requests would make it)
  --answer A[,A...] the answers of the questions and dialogs it shows

Built-in screens over a layer:
  show layer --layer ALIAS [--where F=V ...]
                    the layer in the editor its visualizer chooses (the
                    table editor, or the document editor's level view for
                    a layer with shown details), its grid set up by the
                    layer's customizer
  show layer-view --layer ALIAS [--flags N] [--where F=V ...]
                    the layer view frame over the layer: tool bar (option
                    bits N: 1 sums, 2 check, 4 import, 8 export, 64
                    settings, 16/32/128 keep the columns Author/
                    ControlMessage/LayerVersion), grid and record and
                    selection counts; the sums button opens "Суммы"
  show layer-sums --layer ALIAS [--where F=V ...]
                    the "Суммы" window: the totals of the layer's shown
                    money fields with their column groups
  show doc-links --layer ALIAS [--where F=V ...]
                    the records of every layer that refer to the first
                    row found or declare it as their detail, listed and
                    shown in the window "Ссылки на документ"
  show attachments --layer ALIAS [--where F=V ...]
                    the attached-files viewer of the first document found:
                    file, size, when and by whom attached, changed,
                    rejected; attach, detach and reject offered as the
                    user's rights allow (by the jumps from the document's
                    state when a workflow scheme binds the layer, else by
                    the layer; none for an accepted or rejected document);
                    prints "document:", "scheme:", the four flags and one
                    line per file
  show backup-compare --layer Платформа.РезервноеКопирование.КопииЗаголовок
               --where ИД=ID
                    the backup copy ID compared with the current data in
                    its window "Данные резервной копии": the layers of the
                    copy with their counts, under them the rows of the
                    current layer coloured by status (changed, added or
                    deleted since the copy, changed in its details) with
                    the check column "Выбор"; prints "layer: ALIAS changed
                    N added N deleted N details N status S" per layer;
                    nothing is written
  show request --layer НСИ.Заявки.Заголовок --where НомерЗаявки=N
               [--where FacialAccCls=ACC]
                    the handbook of the first request found with the
                    request laid over it, in the layer view frame: rows
                    coloured by change (green added, yellow modified,
                    salmon deleted, red stored record missing), changed
                    cells aqua with the old value in their hint; prints
                    "record: KEY status S control C" per record
  show requests-compare --layer НСИ.Заявки.Заголовок --where АлиасСлоя=ALIAS
                    the administrator's comparison of the requests found
                    (one handbook, one version): one row per competing
                    change folded under the row of the combined result,
                    the accept mark "Выбор" and the resolution editable,
                    every other column read-only; prints "row: KEY kind K
                    request N status S choice C" per row shown; the demo's
                    screen НСИ.Заявки.Администратор.Сравнение shows the
                    same comparison by name (show NAME --layer
                    НСИ.Заявки.Заголовок --where АлиасСлоя=ALIAS)
  show handbook --layer ALIAS [--multi] [--where F=V ...]
                    the handbook selection form over the layer (a tree for
                    a coded handbook, search and filter, ticks "Выбор"
                    with --multi: a multiple choice, every pick ticks its
                    record); prints the modal result and the chosen
                    identifiers (--answer ok with pick=ID[,ID] chooses);
                    the tree of budget classification opens in its tree
                    form over the levels of its key columns
  show hierarchical --interface PATH [--control]
                    the hierarchical master/detail form of the description
                    under "Толвар\Объекты\Интерфейсы" of --config (PATH
                    the node below it, or the whole path; "." the node
                    itself): the caption grid with a page per detail
                    level; --tree prints its grids and their rows;
                    --control runs the documents' control (the button
                    "Контроль") over all its documents first: the
                    documents it finds fault with are listed under the
                    caption grid
  show hierarchical --tasks
                    the layer tasks form over its description under
                    "...\КвиллТолвара\Задачи" of --config, for the
                    signed-in user (--user): the tasks, the controls of
                    the current task and the page "Наполнение" with the
                    task's layer, editable by the task's owner, executer,
                    state and the user's right 7 on the layer (the same
                    form as "show mirvel.TaxLayerTasks")
  show record-links --layer ALIAS [--where F=V ...]
                    the record-links window: the chosen records and the
                    records linked to them, level by level, as a tree
  show bk-structure --layer Классификаторы.СтруктураБК.ДеревоБК
                    the dialog "Список колонок для отображения в дереве":
                    the key columns of the tree of budget classification
  show organisations
                    the workplace's organisation selection dialog
  show field-handbook --layer ALIAS --fields FIELD [--where F=V ...]
                    the dialog the edit button of the field opens for the
                    first row found (the workplace's organisation, account,
                    organisation-and-account or classifier selection);
                    --answer ok,pick=ID[,ID] chooses; prints the modal
                    result and the fields the choice filled
  show user-handbook
                    the user handbook "Выбор пользователя" as the edit
                    button of a parameter with Vozadi.UserParamEventHandler
                    opens it (the users of Платформа.Права.Пользователи);
                    --answer ok,pick=ID chooses; prints the parameter's
                    value and result (the user's ID)
  show password
                    the dialog "Задать пароль пользователю" for the
                    signed-in user; prints "saved: yes" or "saved: no",
                    never the password
  show natural-key|group-formula|formula|take-from
       --layer Платформа.Слои.ОписанияПолей --where СлойИД=N [--fields FIELD]
                    the natural-key window, the conditional-group, plain
                    and take-from formula editors of a field (--fields, else
                    the first field the editor suits) over the layer's field
                    descriptions, in memory only; with --answer ok prints
                    the key positions or the formulas written; take-from
                    with --answer ok,pick=ID[,ok] first chooses layer ID as
                    the source in the layer handbook
  show link-editor --layer ALIAS
                    the link editor "Редактор ссылок" over the field
                    descriptions of layer ALIAS, in memory only; with
                    --answer ok prints the links as they would be written
  show layer-descriptions --layer Платформа.Слои.ОписанияСлоев
       --where АлиасСлоя=ALIAS
                    the layer-description editor: the layer records found
                    over their field descriptions, the field grid tuned by
                    the aspect of the fields detail; prints the number of
                    fields and the tuned columns; --answer ok saves and
                    prints "saved: yes"
  show class-tree
                    the tree of the classes the object factory's named
                    factories offer, by the parts of their dotted names (a
                    class several factories offer is marked up to its top
                    group); prints how many classes there are and how
                    many of them several factories offer
The server edition (--edition server) has no screens.
)TXT"},
    {"versions", "a layer's data versions; copy an assembly; register versions",
     R"TXT(Usage: vantor --db PATH versions ALIAS
       vantor --db PATH versions --copy-assembly CODE [--note TEXT] [--children] [--with-versions]
       vantor --db PATH versions --register ALIAS --base ALIAS

The data versions of a layer (number, name, current, source assembly), its
locked versions and the version it opens in.

Options:
  --copy-assembly CODE  copy an assembly (--note TEXT: its note, --children:
                    with its child assemblies, --with-versions: with their
                    versions)
  --register ALIAS --base ALIAS
                    give a layer the versions of another
)TXT"},
    {"recalc-nk", "recalculate and save the stored natural keys of a layer",
     R"TXT(Usage: vantor --db PATH recalc-nk ALIAS [--current-version] [--continue]

Recalculates and saves the stored natural keys of a layer (first of the
layers its key refers to), in every data version; prints each log line as it
comes. It runs the controller "Платформа.Слои.ОбновитьНатуральныеКлючиДляСлоя".

Options:
  --current-version only the current version
  --continue        go on after a failing record
)TXT"},
    {"recode", "recode classifier fields through a correspondence table",
     R"TXT(Usage: vantor --db PATH recode ALIAS --where F=V ... --table ALIAS2 --fields F,...
                   --classifiers C,... [--save]

Recodes the classifier fields (--fields) of the rows found through a
correspondence table (--table ALIAS2, its metadata in ALIAS2.Метаданные)
for the classifiers (--classifiers) and prints the new codes; --save keeps
them. It runs the controller
"Платформа.Версионность.Формирование.ПерекодироватьКлассификаторы".
)TXT"},
    {"transition", "run the transition of the row found, step by step",
     R"TXT(Usage: vantor --db PATH [--config FILE] transition ALIAS --where F=V ...

Runs the transition of the row found step by step; all of it is saved or
nothing. It runs the controller
"Платформа.Версионность.Формирование.ВыполнитьПереход".
)TXT"},
    {"named-formula", "the value of a named formula",
     R"TXT(Usage: vantor --db PATH named-formula NAME [--layer ALIAS --where F=V ...]

The value of a named formula of "Платформа.ФормулыВычислений.ОписаниеФормул".

Options:
  --layer ALIAS     the layer whose first row found (--where) is the object
)TXT"},
    {"pool", "the databases of the multi-database pool",
     R"TXT(Usage: vantor --db PATH [--config FILE] pool [ALIAS]

The databases of the multi-database pool: kinds, users and connection
states (ALIAS: open that layer first). Passwords are never shown.
)TXT"},
    {"formulas", "a calculated layer's solve info",
     R"TXT(Usage: vantor --db PATH formulas ALIAS

The layer's solve info: sources, rounding formats and the operations its
field formulas compile to, by level. ALIAS may be the calculation layer of
a summary form, 'FORM.$Calc' (in single quotes): it is built from the
form's descriptions on first use.
)TXT"},
    {"calc", "calculate a calculated or fixed-line layer and print its rows",
     R"TXT(Usage: vantor --db PATH calc ALIAS [--where F=V ...] [--need F,...] [--links N]
       vantor --db PATH calc FORM [--where F=V ...] [--save [--source ALIAS]]

Calculates a calculated or fixed-line layer and prints its rows (a
fixed-line layer's unsaved lines have IDs not above 0). calc saves nothing,
links included, unless --save refills a summary form.

The calculation layer of a summary form, 'FORM.$Calc' (in single quotes,
so the shell leaves $Calc alone), is computed from the form's sources as
the form shows it: --where values go into the form's context and reach
the sources its context mappings name.

A summary form itself (FORM) is computed from its sources for display:
its stored rows (--where F=V: those found) and the computed rows are
printed, nothing is saved. With --save the form's rows in view are
replaced by the computed rows and saved; with --source ALIAS only the
rows of that source are.

Options:
  --where F=V       context values passed on to its sources
  --need F,...      only what these fields need
  --links N         also print the record links of type N between each row
                    and its source rows
  --save            summary form: refill it and save it
  --source ALIAS    with --save: refill only the rows of this source
)TXT"},
    {"check", "check a layer's rows against its control relations",
     R"TXT(Usage: vantor --db PATH check ALIAS [--where F=V ...] [--summary [--png FILE]]

Checks the layer's rows (--where F=V: those found) against its control
relations; prints each row's ControlResult (0 no rule, 1 kept, 2 a soft rule
broken, 3 a hard rule broken), ControlMessage and whether the layer passed
(exit 1 when a hard rule is broken); saves nothing.

With --summary the rows of a summary form (or of a source or primary layer
of one) are checked against the form's control layer: each summed value
of the form must agree with what its sources give now, within 0.005.

Options:
  --where F=V       the rows to check
  --summary         control against the summary form
  --png FILE        with --summary: render the control form into FILE
)TXT"},
    {"locks", "the lock schemas; user locks of rows",
     R"TXT(Usage: vantor --db PATH locks schemas [SCHEMA]
       vantor --db PATH --user LOGIN locks toggle ALIAS --where F=V ... [--with-details]

locks schemas: the lock schemas (edit prohibitions) with the number of their
locks, or one schema's locks in decision order: order, name, main layer
alias, field and operation entries.
locks toggle: lock the rows found for the current user (--user), or unlock
them when he (or an administrator login) locked them so; the layer is saved
(a record changed meanwhile by another workplace fails with the stale-data
error).

Options:
  --with-details    lock each row together with its details
)TXT"},
    {"import-schemes", "the document parities of an import scheme",
     R"TXT(Usage: vantor --db PATH [--config FILE] import-schemes NAME [--generate]

The document parities of an import scheme in the order of the scheme, with
their areas.

Options:
  --generate        make the scheme's import controller (its description
                    and its macro, saved into --config) and print the
                    macro's key, procedure and text
)TXT"},
    {"export", "write the rows found as one exchange document",
     R"TXT(Usage: vantor --db PATH export ALIAS [--where F=V ...] [--out FILE]

Writes the rows found as one exchange document (root Компонент, one Объект
per record with its key and data fields, references as the natural keys of
their records, details nested, and system fields), one element a line, in
windows-1251; a record that cannot be written fails the export and leaves
FILE as it was.

Options:
  --out FILE        the file the document is written to (else standard
                    output)
)TXT"},
    {"import", "read an exchange document into its layers",
     R"TXT(Usage: vantor --db PATH import FILE [--save]

Reads an exchange document (windows-1251 or UTF-8, as its declaration says;
the counterpart of export) into the layers of its classes: records matched
by natural key or FUID, references resolved after every record is read,
details made equal to the document. Prints each layer it saves with its row
count; only --save stores them, in one transaction (a failure stores
nothing).

Options:
  --save            store what was read
)TXT"},
    {"jump", "make an action of a workflow scheme for the rows found",
     R"TXT(Usage: vantor --db PATH jump ALIAS --scheme NAME --action NAME (--where F=V ... | --all)
       vantor --db PATH jump --list [ALIAS]

Makes the action of a workflow scheme for the rows found and saves the
layer; prints each document's natural key with its state before and after,
and why a document did not move (then exit 1).

Options:
  --scheme NAME     the workflow scheme (System.Workflows)
  --action NAME     the scheme's action to make
  --where F=V       the rows to move
  --all             every row of the layer
  --list [ALIAS]    list the workflow schemes with their layers, states
                    and actions; ALIAS (or part of one) keeps the schemes
                    of those layers
A state is named in --where DocStateRef=NAME by its name.
)TXT"},
    {"register", "import into an accounting register; renumber its indexes",
     R"TXT(Usage: vantor --db PATH register import ALIAS SOURCE --type N [--where F=V ...] [--save]
       vantor --db PATH register recalc-indexes ALIAS

register import: import the rows found (--where F=V) of the layer SOURCE
into the accounting register ALIAS (N: 1 changes, 2 add, 3 replace the read
values, 4 replace the totals, 5 subtract, 6 void once then add, 7 rewrite at
the save) and print the totals it changes; --save stores the changes as
delta records.
register recalc-indexes: renumber the dimension indexes of the register's
storage and print how many records changed.
)TXT"},
    {"params", "constraint-parameter collections and parameter panels",
     R"TXT(Usage: vantor --db PATH params collection NAME [--set P=TEXT ...] [--open ALIAS]
       vantor --db PATH params layer ALIAS [--set NAME=TEXT ...] [--handler PARAM=PROGID[,PATH] ...]
                                    [--open ALIAS] [--png FILE]
       vantor --db PATH params panel ASSEMBLY [--set NAME=TEXT ...] [--op NAME=OPERATOR ...] [--open ALIAS]
       vantor --db PATH params --list

params collection: make the constraint-parameter collection NAME, give its
parameters P the texts (empty: NULL; --open: the layer ALIAS opened first,
handed to the collection and to its parameters as "Layer") and print its
merged result; with --open the layer is read again with the result as its
context and its rows are printed (P may name a child parameter, such as a
group's field row; a grouping prints its keys and aggregates, an input
form's parameter keeps the rows whose details match; the amendments an
amendment parameter chose are laid on the rows through the register's
described controller, which needs --config, and each row shows its state,
amendment, request and operation).

params layer: fill the parameter panel from the layer's fields (prefix
"$Layer"), type each text into the parameter NAME (a field name stands for
"$Layer.NAME"; an operator is "$Layer.F.Ограничение" with a caption such as
"Больше") through its events, print the panel's condition variables; --open:
the layer opened with them, its rows' key fields; --png: the panel rendered
(an interactive run shows it).

params panel: build the parameter panel of the assembly ASSEMBLY, give its
parameters NAME the texts (empty: NULL) and the operators (such as "=",
">=", "containing", "in"), print the variables the panel is read into (NAME
and NAME.Ограничение); --open: the layer opened with them, its rows' key
fields.

Options:
  --set NAME=TEXT   the text of a parameter (repeatable)
  --open ALIAS      the layer opened with the result
  --op NAME=OP      params panel: give the parameter NAME the operator OP
                    (repeatable, once per name)
  --handler PARAM=PROGID[,PATH]
                    params layer: the parameter PARAM's events go to the
                    handler object PROGID (such as
                    Vozadi.MaskParamEventsHandler), given the project and,
                    for Vozadi.DravoParamEventsHandler, the macro folder PATH
                    of its scripts below the macro root (repeatable, once
                    per parameter)
  --png FILE        params layer: render the panel into a PNG
  --list            the constraint-parameter collections and the panels'
                    assemblies, each once
)TXT"},
};

// Ends with the heading of the list and a line break, since HostUsage appends the first command's
// line directly behind it. The pieces are joined into one string without anything between them, so
// each needs its own line break.
const char kHelpHead[] =
    "Usage: vantor [options] [command] [arguments]\n"
    "\n"
    "Loads the Vantor and layers libraries into this process, binds a project\n"
    "(database, user, configuration) and runs a job.\n"
    "\n"
    "Commands:\n";

// Starts with a line break on purpose: the last command line already ends with one, so this one
// becomes the empty line between the list and the text below it. The options and exit codes
// described here are plain text that nothing ties to the parser or the jobs, so a change there has
// to be repeated here by hand.
const char kHelpTail[] = R"TXT(
'vantor COMMAND --help' (or 'vantor help COMMAND') shows a command's
arguments and options.

Options of every command:
  --db PATH         database: an embedded file path or host:path of a server
  --user LOGIN      login of the current user (his ID comes from the layer
                    Платформа.Права.Пользователи; a login it does not know
                    is refused when the database has users); what he saves
                    carries his login as its author ("Изменил")
  --config FILE     configuration registry file (its node Database may name
                    Path, User, Role, CharSet, Dialect and LockTimeout)
  --lib-dir DIR     directory of libvantor.so and liblayers.so
                    (default: the program's own directory)
  --log-level N     layer log level (0 errors ... 4 trace); the events up to N
                    go to standard error (3: the statement behind a database
                    error, with its values)
  --answer A[,A...] answers of the questions a job asks, in order: yes, no,
                    ok, cancel, yes-to-all, no-to-all (without: cancel);
                    text=T and path=P give the next input box or file or
                    folder choice its text, pick=ID[,ID] the next pickers
                    their identifiers (none left: cancel)
  --edition NAME    edition of the system: tolvar, kelv or server (default:
                    kelv when the command line names qwarta.exe, else tolvar);
                    create-demo-db keeps it with the database, and another
                    edition is then refused (info and layers aside)
  -h, --help        show this text, or with a command that command's part
  --version         show the version
An option a command does not use is refused (exit 2). Errors are one line
in the user's words; --log-level 3 also shows the message as the code gave
it.

Field names: --where and --set take a field's name ('vantor --db PATH fields
ALIAS' lists them) or its caption as the column heads of 'vantor --db PATH
open ALIAS' show it; an unknown name is refused with the layer's fields.
Values: a reference field takes the natural key (the code) of the record it
names, as 'open' of that layer shows it (a key of several fields: its parts
separated by commas); "#N" is the record's ID N, and so is a number no code
matches; an enumeration field takes a value's name, DocStateRef a state's
name (numbers stay accepted). Numbers print with a decimal point and blanks
between digit groups ("150 000.00"); they may be typed so or with a decimal
comma ("150000,5"). Dates are typed and printed as dd.mm.yyyy; a bad date is
refused naming the field. Control characters in the values of a table or a
control tree are printed escaped (\t, \n, \x1b).

Several programs may work on one database file at once; users who share a
file set VANTOR_FIREBIRD_LOCK to one directory they all may write. Many
machines reach the file through a Firebird server: --db host:/path/file.fdb.

Environment: VANTOR_DB, VANTOR_DB_USER, VANTOR_DB_PASSWORD, VANTOR_DB_ROLE and
VANTOR_DB_DIALECT set the connection; the password is never given on the
command line. VANTOR_DB_LOCK_TIMEOUT: seconds a save waits for rows another
transaction holds (default 60, 0 fails at once), on the pool's connections
too; a save that waited that long fails saying the row was locked and by whom.
VANTOR_DB_CACHE_PAGES: pages of the embedded engine's page cache of each
connection (default 2048, from 50 to 131072).

Exit codes: 0 success, 1 the job failed, 2 bad command line, 130 and 143
interrupted by Ctrl-C or SIGTERM (nothing of the running save is kept).
)TXT";

}  // namespace

// Builds the whole text on the first call and keeps it in a static string, so later calls cost
// nothing and the pointer stays valid for the rest of the run. The caller must not free it. The
// language runs the initialisation of such a static once, even when two threads make the first
// call together.
const char* HostUsage() {
  static const std::string text = [] {
    // The text grows inside a lambda that runs as the initialiser, which lets the finished string
    // itself be const.
    std::string out = kHelpHead;
    for (const TCommandHelp& c : kCommandHelp) {
      // The two blanks of indentation belong to the string that is padded next, so they count
      // towards its width.
      std::string head = std::string("  ") + c.name;
      // Fills up with blanks so that the summaries start in one column: "  info" has 6 characters
      // and grows to 18, "  create-demo-db" has 16 and grows to 18 as well. A name of 16
      // characters would make 18 with the indentation; then size plus one wins with 19, so at
      // least one blank remains before the summary. The size is never below the present length, so
      // no name is cut. The type is spelled out because std::max wants both operands alike and 18
      // is an int.
      head.resize(std::max<std::size_t>(head.size() + 1, 18), ' ');
      out += head + c.summary + "\n";
    }
    return out + kHelpTail;
  }();
  return text.c_str();
}

// Walks the table and compares whole names with regard to case, so "open" is found while "Open" or
// "op" is not. The answer points at a string literal, which the caller neither frees nor outlives.
const char* HostCommandUsage(const std::string& command) {
  for (const TCommandHelp& c : kCommandHelp)
    if (command == c.name) return c.text;
  // Null is the sign for an unknown command and must be tested before printing. An empty command
  // ends here too, as no row has an empty name.
  return nullptr;
}

// Tells whether a context name belongs to the rights parameters. ParseHostOptions asks this for
// every --ctx and refuses the name when the answer is true. The test looks at the beginning only,
// so it covers whatever parameter follows the dot and needs no list of them.
bool IsRightsContextName(const std::string& name) {
  // The prefix has 17 characters, its dot included. "$FacialAccRights.Disable" matches with its
  // first 17; "$FacialAccRights" has only 16 and does not. The prefix with nothing behind it does
  // count as a rights name, because the length test lets equal lengths through.
  constexpr std::string_view kRightsPrefix = "$FacialAccRights.";
  return name.size() >= kRightsPrefix.size() &&
         SameText(name.substr(0, kRightsPrefix.size()), std::string(kRightsPrefix));
}

// Answers the number that stands for the edition in o.edition, which the jobs hand to the
// library's entry points as it is. The numbers are therefore part of the agreement with the
// library and must not be renumbered on this side alone.
int ParseEdition(const std::string& name) {
  std::string n;
  // Lowers only A to Z, by arithmetic instead of a library call, so the locale has no say and
  // bytes of other alphabets pass unchanged. "Kelv" becomes "kelv" and answers 2.
  for (char c : name) n += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  if (n == "tolvar") return 1;
  if (n == "kelv") return 2;
  if (n == "server") return 3;
  // An empty name ends here as well, since there is no default at this point. The message quotes
  // the name as it was typed, not the lowered copy.
  throw std::invalid_argument("--edition needs tolvar, kelv or server, got \"" + name + "\"");
}

// Reads a comma-separated list of plain answers into modal result codes and keeps their order,
// because the questions of a job are answered one after another. It knows only the six words; the
// forms text=, path= and pick= are taken out by ParseAnswerList before it calls here, although the
// error message names them for the user's sake.
std::vector<int> ParseAnswers(const std::string& text) {
  std::vector<int> out;
  std::size_t start = 0;
  // The bound includes the size itself, so the empty piece after a last comma is still looked at.
  // "yes," has size 4 and start becomes 4; the piece is "" and is refused. An empty list is
  // refused in the same way in its first round.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    // Without a further comma the length is npos, which makes substr take everything up to the
    // end.
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string n;
    // Blanks are dropped wherever they stand, not only at the ends, and capitals are lowered: "
    // Yes-To-All" is read as "yes-to-all". The untouched item is kept for the error message.
    for (char c : item)
      if (c != ' ') n += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    // Whole words are compared, so "yes-to-all" cannot be mistaken for "yes" and the order of the
    // branches does not matter. A word outside the list throws, and the answers collected before
    // it are lost with the vector.
    if (n == "yes") out.push_back(vt::mrYes);
    else if (n == "ok") out.push_back(vt::mrOk);
    else if (n == "no") out.push_back(vt::mrNo);
    else if (n == "cancel") out.push_back(vt::mrCancel);
    else if (n == "yes-to-all") out.push_back(vt::mrYesToAll);
    else if (n == "no-to-all") out.push_back(vt::mrNoToAll);
    else
      throw std::invalid_argument("--answer needs yes, no, ok, cancel, yes-to-all, no-to-all, text=T, path=P or "
                                  "pick=ID, got \"" + item + "\"");
    // The last piece has no comma behind it, and this is where the loop ends; start always moves
    // to at most the size of the text otherwise.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Sorts the items of one --answer into three lists of o: modal results, texts for input boxes and
// file choices, and identifiers for pickers. It appends and never clears, so a repeated --answer
// continues the lists of the one before. When an item is malformed it throws, with the earlier
// items already in o. For "ok,pick=5,7,text=a" the answers become ok and ok, the picks 5 and 7,
// and the texts "a".
void ParseAnswerList(const std::string& text, HostOptions& o) {
  // True while the items belong to a pick= that has begun. It is what gives a bare number its
  // meaning: the 7 in "pick=5,7" is a second identifier, but the 7 in "yes,7" is refused as an
  // unknown answer. It starts afresh with each call, so a pick= does not reach over into the next
  // --answer.
  bool picking = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    // Items are split at every comma and there is no way to escape one, so a text cannot contain a
    // comma: "text=a,b" gives the text "a" and then fails on "b".
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Checks one identifier and appends it to the picks. It holds item by reference so that the
    // message can quote the whole item, "pick=" included, and not just the digits.
    auto number = [&](const std::string& digits) {
      std::size_t used = 0;
      long long id = 0;
      try {
        // Stops at the first character that is no digit and reports in used how far it came, which
        // the test below compares with the length: "12x" gives 2 of 3 and is refused.
        id = std::stoll(digits, &used);
      } catch (const std::exception&) {
        // Text without a number and a number too large for long long both throw in stoll. They are
        // turned into a mismatch here, so they get the same message as other bad input.
        used = 0;
      }
      // Zero and negative numbers are refused although stoll reads them, since identifiers start
      // above 0 here.
      if (digits.empty() || used != digits.size() || id <= 0)
        throw std::invalid_argument("--answer pick= needs identifiers (whole numbers above 0), got \"" + item + "\"");
      o.answerPicks.push_back(id);
    };
    // A match at position 0 is a prefix test; the prefix must be in lower case with no blank
    // before it.
    if (item.rfind("text=", 0) == 0 || item.rfind("path=", 0) == 0) {
      picking = false;
      // A given text also stands for pressing OK, so one item fills two lists. Pushing the text
      // without this answer would leave its dialog to take the answer meant for the next question.
      o.answers.push_back(vt::mrOk);
      // All the prefixes have 5 characters. The text behind them is kept exactly as typed, blanks
      // and an empty text included.
      o.answerTexts.push_back(item.substr(5));
    } else if (item.rfind("pick=", 0) == 0) {
      // Unlike text=, this adds no modal result. A picker that has to be confirmed needs its own
      // answer, as in "ok,pick=12".
      picking = true;
      number(item.substr(5));
    } else if (picking && !item.empty() && item.find_first_not_of("0123456789") == std::string::npos) {
      // Reached only for an item made of digits alone while a pick= is open, so signs and blanks
      // do not pass this way.
      number(item);
    } else {
      // Any other item ends the run of identifiers, so numbers after it need a new pick=. An empty
      // item also comes here, even after a pick=, and ParseAnswers refuses it: "pick=5," is an
      // error.
      picking = false;
      // The item holds no comma at this point, so ParseAnswers either returns exactly one answer
      // or throws.
      for (int answer : ParseAnswers(item)) o.answers.push_back(answer);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// Reads argc and argv in one pass and returns the filled options. A value option given twice keeps
// the last value unless its branch refuses the repetition, and the list options append. Branches
// are tried from top to bottom and compare whole names, so there are no abbreviations and no
// --name=value form. A new option needs its branch above the one that treats a leading "-" as
// unknown, otherwise it never gets its turn.
HostOptions ParseHostOptions(int argc, const char* const* argv) {
  HostOptions o;
  // Fetches the value of an option. It takes the next argument whatever it looks like, even with a
  // leading "-", which is why a negative number works in "--type -1". An empty argument is a value
  // too; only the end of the command line counts as missing.
  auto value = [&](int& i, std::string_view name) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument("option " + std::string(name) + " needs a value");
    // Advances the caller's index, so the loop goes on behind the value instead of reading it as
    // an option or an argument.
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    // A view of the option's own characters in argv. It keeps naming the option after value() has
    // moved i, so the messages built later in a branch still show the right name.
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      // Parsing does not stop here: the command is kept for the choice of its help text, and a
      // mistake later in the line still throws even though help was asked for.
      o.help = true;
    } else if (a == "--version" && !o.command.empty() && i + 1 < argc &&
               std::string_view(argv[i + 1]).find_first_not_of("-0123456789") == std::string_view::npos &&
               *argv[i + 1] != '\0') {
      // After a command and followed by a number: a data version.
      o.dataVersion = argv[++i];
    } else if (a == "--version") {
      // Reached when no command stands before the option or no number follows it. The order
      // matters: "open X --version 3" asks for data version 3, whereas in "--version 3 open" this
      // flag is set, 3 becomes the command and open its argument.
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
      // Keeps a note given as an empty text apart from no note at all; the string alone is empty
      // in both cases.
      o.noteGiven = true;
    } else if (a == "--with-versions") {
      o.withVersions = true;
    } else if (a == "--current-version") {
      o.currentVersion = true;
    } else if (a == "--continue") {
      o.continueOnError = true;
    } else if (a == "--save") {
      o.save = true;
    } else if (a == "--source") {
      o.source = value(i, a);
    } else if (a == "--summary") {
      o.summary = true;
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
      // Shared by --where and --set, which have the same FIELD=VALUE form; the option's name
      // decides further down which list receives the pair.
      std::string v = value(i, a);
      // Only the first equals sign separates, so the value may hold more of them: "F=a=b" gives
      // the field F and the value "a=b".
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument(std::string(a) + " needs FIELD=VALUE, got \"" + v + "\"");
      // A reference to the list that is filled, not a copy. The two lists are checked on their
      // own, so a field may stand once in --where and once in --set, as when rows are found by the
      // value that is to be replaced.
      auto& pairs = a == "--where" ? o.where : o.set;
      // Trimmed for the comparison and the message only.
      const std::string field = Trim(v.substr(0, eq));
      // One value per field: a second one would silently win over the first.
      for (const auto& given : pairs)
        if (SameText(Trim(given.first), field))
          throw std::invalid_argument(std::string(a) + " names the field \"" + field + "\" twice");
      // The pair is stored as typed on both sides of the sign. "F=" is accepted and stores an
      // empty value, which the help gives a meaning: rows without a value for --where, NULL for
      // --set.
      pairs.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--ctx") {
      std::string v = value(i, a);
      // Splits at the first equals sign like --where, but here a name of blanks alone is refused
      // too, and the name is stored trimmed while the value keeps its blanks.
      auto eq = v.find('=');
      if (eq == std::string::npos || Trim(v.substr(0, eq)).empty())
        throw std::invalid_argument("--ctx needs NAME=VALUE, got \"" + v + "\"");
      // Trimming has to come before the rights test below. With a leading blank still in place the
      // name would not begin with the prefix and would pass as an ordinary one.
      const std::string name = Trim(v.substr(0, eq));
      // Rights are the engine's: the command line cannot switch them off.
      if (IsRightsContextName(name))
        throw std::invalid_argument("--ctx cannot set the rights parameter \"" + name + "\"");
      // Context names are compared exactly, character by character, unlike the fields of --where,
      // which go through SameText.
      for (const auto& given : o.ctx)
        if (given.first == name) throw std::invalid_argument("--ctx names \"" + name + "\" twice");
      o.ctx.emplace_back(name, v.substr(eq + 1));
    } else if (a == "--all") {
      // Recorded without a look at --where, since that may still follow later on the line.
      // CheckRowSelection judges the two together once everything has been read.
      o.all = true;
    } else if (a == "--with-details") {
      // Handed on by locks toggle to the library as 1 or 0.
      o.withDetails = true;
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--png") {
      o.png = value(i, a);
    } else if (a == "--tree") {
      o.tree = true;
    } else if (a == "--multi") {
      o.multi = true;
    } else if (a == "--interface") {
      o.interfacePath = value(i, a);
    } else if (a == "--tasks") {
      o.tasks = true;
    } else if (a == "--control") {
      o.control = true;
    } else if (a == "--structure") {
      o.structure = true;
    } else if (a == "--properties") {
      o.properties = true;
    } else if (a == "--context") {
      o.context = value(i, a);
      // Lets a context given as an empty text count as given.
      o.hasContext = true;
    } else if (a == "--amendment-table") {
      // The value is read before the test for a repetition, so a second --amendment-table at the
      // end of the line complains about the missing value first.
      const std::string v = value(i, a);
      std::int64_t n = 0;
      if (o.hasAmendmentTable) throw std::invalid_argument("--amendment-table is given twice");
      // Refuses text that is no whole number as well as 0 and negative numbers, because the value
      // has to name an existing kind of identifier. n enters the options only after both tests.
      if (!TryTextToInt64(Trim(v), n) || n <= 0)
        throw std::invalid_argument("--amendment-table needs an amendment identifier (a whole number), got \"" + v +
                                    "\"");
      o.amendmentTable = n;
      // Set only after the identifier has passed; the flag serves both for the repetition test and
      // as the sign that the option was given.
      o.hasAmendmentTable = true;
    } else if (a == "--balancing-request") {
      // Follows the same steps as --amendment-table with its own value and flag, so the two do not
      // disturb each other here; nothing at this point refuses them together.
      const std::string v = value(i, a);
      std::int64_t n = 0;
      if (o.hasBalancingRequest) throw std::invalid_argument("--balancing-request is given twice");
      if (!TryTextToInt64(Trim(v), n) || n <= 0)
        throw std::invalid_argument("--balancing-request needs a request identifier (a whole number), got \"" + v +
                                    "\"");
      o.balancingRequest = n;
      o.hasBalancingRequest = true;
    } else if (a == "--table-action") {
      // Tested before the value is taken, so a repetition is reported even when nothing follows
      // it.
      if (o.hasTableAction) throw std::invalid_argument("--table-action is given twice");
      o.tableAction = Trim(value(i, a));
      o.hasTableAction = true;
      // Built on first use and kept. The names appear a second time in the message below, so a new
      // action has to be added in both places or the message will not offer it.
      static const std::vector<std::string> kActions = {
          "ids",           "append-operation",  "delete-operation",   "move-operation-left", "move-operation-right",
          "append-request", "delete-request",   "move-request-left", "move-request-right"};
      // The trimmed value must equal an entry exactly, capitals included, so the code that acts on
      // it later can compare against these spellings alone.
      if (std::find(kActions.begin(), kActions.end(), o.tableAction) == kActions.end())
        throw std::invalid_argument("--table-action needs one of ids, append-operation, delete-operation, "
                                    "move-operation-left, move-operation-right, append-request, delete-request, "
                                    "move-request-left, move-request-right; got \"" + o.tableAction + "\"");
    } else if (a == "--column") {
      if (o.hasColumn) throw std::invalid_argument("--column is given twice");
      // Trimmed before the emptiness test, so a name made of blanks is refused like an empty one.
      o.column = Trim(value(i, a));
      o.hasColumn = true;
      if (o.column.empty()) throw std::invalid_argument("--column needs the name of a column");
    } else if (a == "--sums") {
      // Stays one string with its commas. Only a list that is blank altogether is refused here;
      // the names in it are neither split nor checked.
      o.sums = value(i, a);
      o.hasSums = true;
      if (Trim(o.sums).empty()) throw std::invalid_argument("--sums needs the names of sum fields");
    } else if (a == "--answer") {
      // Appends to the lists in o, so several --answer options are read as one sequence in the
      // order of the command line.
      ParseAnswerList(value(i, a), o);
    } else if (a == "--fields") {
      // The list is taken unsplit and unchecked, a lone "*" included.
      o.fields = value(i, a);
      // RunPaint reads this copy and refuses an empty one, so paint without --fields is caught
      // there and not in the parser.
      o.paintFields = o.fields;  // links and paint both take a field list
    } else if (a == "--records") {
      o.records = true;
    } else if (a == "--new") {
      o.newRecord = true;
    } else if (a == "--delete") {
      o.deleteRows = true;
    } else if (a == "--undo") {
      o.undo = true;
    } else if (a == "--accept") {
      o.accept = true;
    } else if (a == "--request") {
      // May be given several times. The form is ACC,NUM with the account allowed to be empty:
      // "1234,7" is account 1234 with request 7, ",7" is request 7 without an account, and "7"
      // alone is refused because the comma is missing.
      const std::string v = value(i, a);
      const std::size_t comma = v.find(',');
      std::int64_t n = 0;
      if (comma == std::string::npos || !TryTextToInt64(Trim(v.substr(comma + 1)), n) || n <= 0)
        throw std::invalid_argument("--request needs ACC,NUM (a personal account, maybe empty, and a request number), "
                                    "got \"" + v + "\"");
      // The comma is known to exist at this point, because the test above has thrown without one;
      // with the comma at 0 this gives the empty account.
      const std::string acc = Trim(v.substr(0, comma));
      // Serves the check only and is thrown away. The account is stored as the text that was
      // typed, which also lets an empty account stay different from the number 0.
      std::int64_t accNumber = 0;
      if (!acc.empty() && !TryTextToInt64(acc, accNumber))
        throw std::invalid_argument("--request needs a whole-number personal account, got \"" + acc + "\"");
      // The single account and number keep the first request, while the list below collects them
      // all, the first included. Code that handles one request can read the pair, and code that
      // takes several reads the list; hasRequest must therefore be set after this test, not
      // before.
      if (!o.hasRequest) {
        o.requestAccount = acc;
        o.requestNumber = n;
      }
      o.hasRequest = true;
      o.requests.emplace_back(acc, n);
    } else if (a == "--operation") {
      const std::string v = value(i, a);
      // The list itself shows that the option was given before, so there is no separate flag.
      // Several operations belong into one list, as in "--operation 5,6", and not into two
      // options.
      if (!o.operations.empty()) throw std::invalid_argument("--operation is given twice");
      // The items are taken in the order they were typed, and that order is kept. It matters
      // because the help promises that the operations are laid on the rows one after another.
      for (const std::string& item : Split(v, ',', false, false)) {
        std::int64_t n = 0;
        // One bad item refuses the whole list, and the message quotes the complete value. Only the
        // form of the number is tested here, not its sign.
        if (!TryTextToInt64(Trim(item), n))
          throw std::invalid_argument("--operation needs operation identifiers (whole numbers), got \"" + v + "\"");
        o.operations.push_back(n);
      }
    } else if (a == "--fold") {
      const std::string v = value(i, a);
      // --fold has a list of its own, so the parser accepts it next to --operation; whether the
      // two go together is not decided here.
      if (!o.folds.empty()) throw std::invalid_argument("--fold is given twice");
      for (const std::string& item : Split(v, ',', false, false)) {
        std::int64_t n = 0;
        // Items are trimmed before they are read, so "5, 6" in quotes is the same as "5,6".
        if (!TryTextToInt64(Trim(item), n))
          throw std::invalid_argument("--fold needs operation identifiers (whole numbers), got \"" + v + "\"");
        o.folds.push_back(n);
      }
    } else if (a == "--amendments") {
      const std::string v = value(i, a);
      // As with the operations, a filled list marks the option as already given.
      if (!o.amendments.empty()) throw std::invalid_argument("--amendments is given twice");
      for (const std::string& item : Split(v, ',', false, false)) {
        std::int64_t n = 0;
        // A failure leaves the function at once, so the numbers appended from earlier items are
        // discarded together with o.
        if (!TryTextToInt64(Trim(item), n))
          throw std::invalid_argument("--amendments needs amendment identifiers (whole numbers), got \"" + v + "\"");
        o.amendments.push_back(n);
      }
    } else if (a == "--current") {
      o.current = true;
    } else if (a == "--record-link") {
      // Taken as typed. The form ALIAS2:ID[,ID] is checked by RunLinkRecords, which prints its own
      // message and returns 2 instead of throwing from here.
      o.recordLink = value(i, a);
    } else if (a == "--type" || a == "--flags") {
      // Shared by --type and --flags, which differ only in the member they fill and in the extra
      // flag for the type.
      std::string v = value(i, a);
      try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        // stoi is content with a number at the start, so "4x" would read as 4; used is 1 there and
        // the length 2. The exception thrown here is caught a few lines below and replaced by the
        // message that names the option. Values too large for an int take the same way out, since
        // stoi throws for them.
        if (used != v.size()) throw std::invalid_argument(v);
        (a == "--type" ? o.linkType : o.linkFlags) = n;
        // Only the type records that it was given, because its number alone cannot show that; the
        // flags have no such mark.
        if (a == "--type") o.typeGiven = true;
      } catch (const std::exception&) {
        throw std::invalid_argument(std::string(a) + " needs a whole number, got \"" + v + "\"");
      }
    } else if (a == "--out") {
      o.out = value(i, a);
      // Refused at once, so an empty name given by mistake cannot later pass for the absence of
      // --out, which means standard output.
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
        // Written into o before it is checked. That does no harm, because a refused value throws
        // and o is never returned.
        o.calcLinks = std::stoi(v, &used);
        // Also refuses negative numbers, unlike --type. As there, the exception only jumps to the
        // handler below, which words the message.
        if (used != v.size() || o.calcLinks < 0) throw std::invalid_argument(v);
      } catch (const std::exception&) {
        throw std::invalid_argument("--links needs a whole number from 0, got \"" + v + "\"");
      }
    } else if (a == "--record-links") {
      // RunOpenLinksOrText prints the links for this flag and the expanded text for --text; with
      // both given the links come first.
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
    } else if (a == "--grid") {
      // Trimmed before the tests, so blanks alone count as empty.
      std::string v = Trim(value(i, a));
      // An equals sign is refused because --grid takes only the name of an entry; the form
      // ENTRY=ALIAS belongs to --with.
      if (v.empty() || v.find('=') != std::string::npos)
        throw std::invalid_argument("--grid needs ENTRY, the bag entry of the grid, got \"" + v + "\"");
      // Only one grid can be handed over. The stored name cannot be empty once the option was
      // accepted, so it doubles as the mark for a repetition.
      if (!o.gridEntry.empty()) throw std::invalid_argument("--grid is given twice");
      o.gridEntry = v;
    } else if (a == "--with") {
      std::string v = value(i, a);
      // Splits at the first equals sign, and neither side may be blank: "Entry=" is refused here,
      // whereas --where accepts an empty value.
      auto eq = v.find('=');
      if (eq == std::string::npos || Trim(v.substr(0, eq)).empty() || Trim(v.substr(eq + 1)).empty())
        throw std::invalid_argument("--with needs ENTRY=ALIAS, got \"" + v + "\"");
      // Compared and stored in its trimmed form, so " A=X" and "A=Y" count as the same entry. The
      // comparison goes through SameText.
      const std::string entry = Trim(v.substr(0, eq));
      for (const auto& given : o.withLayers)
        if (SameText(given.first, entry))
          throw std::invalid_argument("--with names the entry \"" + entry + "\" twice");
      o.withLayers.emplace_back(entry, Trim(v.substr(eq + 1)));
    } else if (a == "--op") {
      std::string v = value(i, a);
      // The first equals sign ends the name, so an operator may contain or be one: "Sum=>=" gives
      // Sum the operator ">=", and "Sum==" gives it "=". Splitting at the last sign would spoil
      // both.
      auto eq = v.find('=');
      if (eq == std::string::npos || Trim(v.substr(0, eq)).empty())
        throw std::invalid_argument("--op needs NAME=OPERATOR, got \"" + v + "\"");
      // Each parameter holds one operator, so a second one for the same name is refused below
      // instead of replacing the first.
      const std::string name = Trim(v.substr(0, eq));
      for (const auto& given : o.ops)
        if (SameText(given.first, name)) throw std::invalid_argument("--op names the parameter \"" + name + "\" twice");
      // The operator is trimmed but not checked against a list of known ones.
      o.ops.emplace_back(name, Trim(v.substr(eq + 1)));
    } else if (a == "--handler") {
      std::string v = value(i, a);
      const auto eq = v.find('=');
      // Without an equals sign the name is left empty, and the common test further down refuses
      // it, so all bad forms share one message.
      const std::string name = eq == std::string::npos ? std::string() : Trim(v.substr(0, eq));
      std::string rest = eq == std::string::npos ? std::string() : v.substr(eq + 1);
      // Looked for only behind the equals sign. In "P=X.Y,dir" the rest is "X.Y,dir" with the
      // comma at 3, which gives the ProgID "X.Y" and the path "dir".
      const auto comma = rest.find(',');
      // With no comma, substr gets npos as its length and the whole rest becomes the ProgID. The
      // braces fill the members in their declared order, so reordering THandlerArg would mix up
      // the three texts.
      HostOptions::THandlerArg h{name, Trim(rest.substr(0, comma)),
                                 comma == std::string::npos ? std::string() : Trim(rest.substr(comma + 1))};
      // A path may be left out, but a comma that announces one must be followed by it: "P=X" is
      // accepted and "P=X," is not.
      if (h.param.empty() || h.progId.empty() || (comma != std::string::npos && h.path.empty()))
        throw std::invalid_argument("--handler needs PARAM=PROGID[,PATH], got \"" + v + "\"");
      for (const auto& given : o.handlers)
        if (SameText(given.param, name)) throw std::invalid_argument("--handler names the parameter \"" + name + "\" twice");
      // h is moved away here, so the tests above have to come first.
      o.handlers.push_back(std::move(h));
    } else if (a == "--open") {
      o.openAlias = value(i, a);
    } else if (a == "--pending") {
      o.pending = true;
    } else if (a == "--text") {
      // RunOpenLinksOrText takes an empty template as none given and skips the expansion.
      o.text = value(i, a);
    } else if (a == "--bg") {
      // Kept as text and passed to the library in that form; RunPaint sends null when it is empty.
      // The foreground colour below is treated alike.
      o.paintBg = value(i, a);
    } else if (a == "--color") {
      o.paintColor = value(i, a);
    } else if (a == "--font") {
      o.paintFont = value(i, a);
      // Lets RunPaint tell --font "" from no --font: the first reaches the library as an empty
      // string, the second as null. The style has the same kind of flag.
      o.paintFontGiven = true;
    } else if (a == "--style") {
      o.paintStyle = value(i, a);
      o.paintStyleGiven = true;
    } else if (a == "--edition") {
      // A name that ParseEdition does not know throws through this function to the caller.
      o.edition = ParseEdition(value(i, a));
    } else if (a == "--log-level") {
      std::string v = value(i, a);
      try {
        size_t used = 0;
        // Stored before the check, which is harmless as a refusal throws and discards o.
        o.logLevel = std::stoi(v, &used);
        // Negative levels are refused, and so is a number with something behind it, such as "3a".
        // There is no upper bound here.
        if (used != v.size() || o.logLevel < 0) throw std::invalid_argument(v);
      } catch (const std::exception&) {
        throw std::invalid_argument("--log-level needs a number from 0, got \"" + v + "\"");
      }
    } else if (a == "--") {
      // The rest are arguments of the command, also when they start with "-".
      for (++i; i < argc; ++i) {
        // The first word after "--" can still become the command when none was given before;
        // "vantor open -- -x" makes "-x" an argument of open. This inner loop moves the shared
        // index to the end, so the outer loop finishes after it and no later word is read as an
        // option.
        if (o.command.empty()) o.command = argv[i];
        else o.args.emplace_back(argv[i]);
      }
    } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
      // A negative number is an argument, never an option.
      throw std::invalid_argument("unknown option " + std::string(a));
    } else if (o.command.empty()) {
      // The first word that is no option is the command, wherever it stands. A single "-" also
      // counts as a word, since the test above needs at least two characters, and so does anything
      // like "-5" with a digit behind the dash. The cast in that test is needed because isdigit is
      // undefined for negative char values, which bytes outside ASCII can be.
      o.command = std::string(a);
    } else {
      // Everything after the command lands here in its typed order, and the jobs address it by
      // position: args[0] is the alias for open, but the word "toggle" or "schemas" for locks.
      o.args.emplace_back(a);
    }
  }
  // Apart from the two meanings of --version, nothing here has looked at whether the options suit
  // the command or one another; that is left to the code that receives them.
  return o;
}

// Guards commands that act on found rows: exactly one of --where and --all must be given. It
// returns 0 when that holds and otherwise prints the reason and returns 2, the exit code of a bad
// command line, so the caller can pass a nonzero answer straight on. The texts command and verb
// are used for the messages only.
int CheckRowSelection(const HostOptions& o, const std::string& command, const std::string& verb) {
  // With neither of them the command would reach the whole layer unasked, so that has to be said
  // outright with --all.
  if (o.where.empty() && !o.all) {
    // The alias is args[0], and reading it from an empty list would be undefined; the message then
    // simply leaves the place blank.
    std::cerr << "vantor: " << command << " without --where would " << verb << " every row of "
              << (o.args.empty() ? std::string() : o.args[0]) << "; give --where F=V, or --all to " << verb
              << " every row\nTry 'vantor --help'.\n";
    return 2;
  }
  // Both at once contradict each other, and neither is allowed to win silently.
  if (!o.where.empty() && o.all) {
    std::cerr << "vantor: " << command << " takes --where or --all, not both\nTry 'vantor --help'.\n";
    return 2;
  }
  return 0;
}

}  // namespace vt::host
