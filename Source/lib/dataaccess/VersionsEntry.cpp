/*
 * Exposes version listing, natural key recalculation, classifier recoding, transitions, assembly
 * copying and layer registration as C functions. Each checks its arguments where needed, does its
 * work inside WithHostLayersManager and turns standard exceptions into an error text and return
 * code. Results go out through a sink callback whose first argument tells the kind of text: 0 a
 * column heading, 1 a cell, 2 the end of a row, 3 a message line. The real work is done by
 * controllers created by name and fed through parameter bags, or by TVersionsHelper.
 */
#include "lib/dataaccess/VersionsEntry.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <string>

#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/VersioningControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/dataset/StaticSet.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

// C linkage keeps the exported names unmangled, and default visibility keeps them exported even
// when the library is built with hidden symbols.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The text is valid only during the call, so a sink that needs it later has to copy it. A null
// sink discards the message.
void Note(VtLayerRowSink sink, void* context, const std::string& text) {
  if (sink) sink(3, text.c_str(), context);
}

// Cells are sent one by one and closed by a kind 2 call: {"1", "A"} makes three calls, 1 "1", 1
// "A" and 2 with empty text.
void Row(VtLayerRowSink sink, void* context, const std::vector<std::string>& cells) {
  if (!sink) return;
  for (const std::string& c : cells) sink(1, c.c_str(), context);
  sink(2, "", context);
}

// Sends a table of the versions first and then message lines on locks, the numbering scheme and
// the version the layer would open in.
void ListVersions(TLayersManager& manager, const std::string& alias, VtLayerRowSink sink, void* context) {
  Ptr<ILayer> prototype = manager.GetLayerPrototype(Variant(alias));
  auto helper = Make<TVersionsHelper>();
  Ptr<IList> versions;
  helper->GetVersionsList(alias, versions);
  if (sink)
    for (const char* h : {"Номер", "Название", "Текущая", "Сборка"}) sink(0, h, context);
  for (int i = 0; i < versions->Count(); ++i) {
    Ptr<IVersionDef> v = versions->Get(i).AsItf<IVersionDef>();
    // Entries that are not version definitions are passed over.
    if (!v) continue;
    Ptr<IAssemblyDef> a = v->Get_SourceAssembly();
    // A version without a source assembly gets an empty last cell; one from assembly 12 with the
    // note "Base" shows "12 Base".
    Row(sink, context,
        {std::to_string(v->Get_Number()), v->Get_Name(), v->Get_IsCurrentVersion() ? "да" : "",
         a ? std::to_string(a->Get_Code()) + " " + a->Get_Note() : std::string()});
  }
  std::string locked;
  if (Ptr<IVersionLocker> locker = GetVersionLocker()) {
    // Two separate answers are reported: the locker's own text for the alias, and the numbers for
    // which a query per version finds a lock. With no locker neither line appears.
    locker->GetLockedVersionsByAlias(alias, locked);
    std::string inAssemblies;
    for (int i = 0; i < versions->Count(); ++i)
      if (Ptr<IVersionDef> v = versions->Get(i).AsItf<IVersionDef>())
        if (locker->GetLockByAliasNVersion(alias, v->Get_Number()))
          inAssemblies += (inAssemblies.empty() ? "" : ",") + std::to_string(v->Get_Number());
    Note(sink, context, "locked versions: " + (locked.empty() ? std::string("(none)") : locked));
    Note(sink, context,
         "locked by assemblies: " + (inAssemblies.empty() ? std::string("(none)") : inAssemblies));
  }
  Note(sink, context, std::string("scheme: ") + (UseNewVersions() ? "new" : "old"));
  Ptr<IVariables> opened = CoVariables::Create();
  std::string version;
  // A failure here becomes part of the message instead of an exception, so the versions already
  // listed still count as a successful call. When preparation sets no data version, the line says
  // "(all)".
  try {
    PrepareVersionParams(*prototype, *opened);
    version = opened->Has(kVerDataVersion) ? opened->Value(kVerDataVersion).AsString() : "(all)";
  } catch (const std::exception& e) {
    version = std::string("error: ") + e.what();
  }
  Note(sink, context, "opens in version: " + version);
}

// The assembly and the data version a layer is asked to open in exist: an
// unknown one is an error, not the rows of another version.
void CheckVersionContext(const std::string& alias, const std::vector<std::string>& names,
                         const std::vector<std::string>& values) {
  auto helper = Make<TVersionsHelper>();
  // Walks names and values in parallel and stops at the shorter list. Names other than the
  // assembly and the data version are ignored.
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    const bool assembly = names[i] == kVerAssembly;
    if (!assembly && names[i] != kVerDataVersion) continue;
    // A text that is no number an assembly code or a version can hold
    // names none.
    std::int64_t n = 0;
    // The range is tested before the cast to int: 2147483648 parses as a 64-bit number but would
    // not fit, so it is reported as not found rather than looked up as some other number.
    const bool number = TryTextToInt64(Trim(values[i]), n) && n >= INT32_MIN && n <= INT32_MAX;
    // A usable number is shown in normal form, so " 12 " appears as 12; anything else is quoted as
    // it was given.
    const std::string shown = number ? std::to_string(n) : values[i];
    if (assembly) {
      Ptr<IAssemblyDef> def;
      // The definition stays null for an unusable number as well as for an unknown one, so both
      // end in the same exception.
      if (number) helper->GetAssemblyDef(static_cast<int>(n), def);
      if (!def) throw Exception("нет сборки с кодом " + shown);
    } else {
      Ptr<IVersionDef> def;
      if (number) helper->GetVersionDef(alias, static_cast<int>(n), def);
      if (!def) throw Exception("Не найдена версия " + shown + " объекта " + alias);
    }
  }
}

// A log window that hands every line to the host's sink as it comes.
class TSinkLog : public TBaseObject, public virtual ILogLineOutput {
 public:
  // Neither the sink nor the context is owned; both must stay valid for as long as something can
  // write to the log.
  TSinkLog(VtLayerRowSink sink, void* context) : sink_(sink), context_(context) {}
  void AddLine(const std::string& line) override { Note(sink_, context_, line); }

 private:
  VtLayerRowSink sink_;
  void* context_;
};

// Empty items are dropped, so fields and classifiers are paired by their position among the items
// that remain.
Variant ArrayOfTexts(const std::string& commaList) {
  std::vector<Variant> items;
  for (const std::string& item : CommaTextToStrings(commaList))
    if (!item.empty()) items.emplace_back(item);
  return Variant::ArrayOf(std::move(items));
}

// Opens the receiver layer, the correspondence table and its metadata, lets the recoding
// controller change the receiver in place, then sends the resulting rows.
void Recode(TLayersManager& m, const std::string& alias, const std::vector<std::string>& names,
            const std::vector<std::string>& values, const std::string& tableAlias, const std::string& fields,
            const std::string& classifiers, bool save, VtLayerRowSink sink, void* context) {
  Ptr<ILayer> layer = OpenLayerWhere(m, alias, names, values);
  Ptr<ILayer> table;
  m.CreateLayer(Variant(tableAlias), table);
  table->Open(nullptr, false);
  // The rows are the table itself unless it has details and at least one record; then they are the
  // first detail of the first record. The master must be positioned before that detail is fetched.
  Ptr<ILayer> rows = table;
  const std::vector<std::string> details = table->GetDetailsNames();
  if (!details.empty() && !table->GetData()->IsEmpty()) {
    table->GetData()->First();
    rows = table->GetDetail(details.front());
  }
  Ptr<ILayer> metadata;
  // The metadata layer is found by naming convention: a table "T" needs a layer "T.Метаданные".
  m.CreateLayer(Variant(tableAlias + ".Метаданные"), metadata);
  metadata->Open(nullptr, false);
  // The layers are passed as variants under the names TCopyVersionDataWithTransferTable reads. The
  // two lists must end up equally long or it throws.
  Ptr<IParamValues> bag = NewParams({{"СлойПриемник", Variant(layer)},
                                     {"ТаблицаСоответствия", Variant(rows)},
                                     {"МетаданныеТаблицыСоответствия", Variant(metadata)},
                                     {"СписокПолей", ArrayOfTexts(fields)},
                                     {"СписокАлиасов", ArrayOfTexts(classifiers)}});
  CreateController(kRecodeClassifiersName)->Perform(bag.get());
  TStaticSet& data = *layer->GetData();
  const std::vector<std::string> shown = CommaTextToStrings(fields);
  if (sink) {
    sink(0, "ID", context);
    for (const std::string& f : shown) sink(0, f.c_str(), context);
  }
  // Lists every row of the opened layer, including those that had no match and kept their codes.
  for (data.First(); !data.Eof(); data.Next()) {
    std::vector<std::string> cells{data.FieldByName("ID")->AsString()};
    for (const std::string& f : shown) cells.push_back(data.FieldByName(f)->AsString());
    Row(sink, context, cells);
  }
  // Reached only after the listing has succeeded, so an exception while reading or sending rows
  // leaves the layer uncommitted. Without save the caller sees the recoded rows as a preview.
  if (save) {
    layer->Commit(false);
    Note(sink, context, "saved");
  }
}

}  // namespace
}  // namespace vt

// Declared here so that the next function can forward to it. C linkage carries no parameter types,
// so the linker would not notice if this list stopped matching the definition.
VT_EXPORT int VtLayerOpenRowsInContext(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* contextNames,
                                       const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                       void* context, char* error, int errorSize);

// Adds a check of the assembly and the version in front of VtLayerOpenRowsInContext, so no row
// reaches the sink when either is unknown.
VT_EXPORT int VtLayerOpenRowsInVersion(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* contextNames,
                                       const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                       void* context, char* error, int errorSize) {
  using namespace vt;
  // Standard exceptions are caught here because the caller is on the other side of a C interface
  // and can only be told through the code and the error buffer.
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    // Null arrays are accepted when the count is 0; with a positive count both must be present.
    if (contextCount < 0 || (contextCount > 0 && (!contextNames || !contextValues)))
      return CopyEntryError(error, errorSize, "bad context values");
    // The inner function reports its failures by return code and fills the error buffer itself, so
    // its result is carried out of the lambda and returned as it is.
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      CheckVersionContext(alias, EntryTexts(contextNames, contextCount), EntryTexts(contextValues, contextCount));
      rc = VtLayerOpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                                    contextCount, sink, context, error, errorSize);
    });
    return rc;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtRecalcNaturalKeys(void* project, int edition, const char* alias, int currentOnly, int stopOnError,
                                  VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      auto log = Make<TSinkLog>(sink, context);
      // The log is first cast to ILogLineOutput, which settles the interface through which the
      // object is stored. Lines reach the sink while the recalculation is still running.
      Ptr<IParamValues> bag = NewParams({{"Алиас", Variant(std::string(alias))},
                                         {"ПоТекущейВерсии", Variant(currentOnly != 0)},
                                         {"ОстановитьсяНаОшибке", Variant(stopOnError != 0)},
                                         {"ОкноЛога", Variant(Ptr<IInterface>(static_cast<ILogLineOutput*>(log.get())))}});
      CreateController(kReCalculateNaturalKeyName)->Perform(bag.get());
      // Three outcomes are told apart: no "ЛогОшибок" at all means there was no key to
      // recalculate, an empty one means no errors, a filled one means some. Errors of the last
      // kind do not change the return value, which stays 0.
      if (!bag->CheckValue("ЛогОшибок"))
        Note(sink, context, "the layer has no stored natural key to recalculate");
      else
        Note(sink, context, bag->Get_Value("ЛогОшибок").AsString().empty() ? "done, no errors" : "done with errors");
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtRecodeClassifiers(void* project, int edition, const char* alias, const char* const* whereFields,
                                  const char* const* whereValues, int whereCount, const char* table,
                                  const char* fields, const char* classifiers, int save, VtLayerRowSink sink,
                                  void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    // One message covers both a missing layer alias and a missing table alias.
    if (!alias || !*alias || !table || !*table) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // Null lists are replaced by empty text, since a std::string must not be built from a null
      // pointer.
      Recode(m, alias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount), table, fields ? fields : "",
             classifiers ? classifiers : "", save != 0, sink, context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtExecuteTransition(void* project, int edition, const char* alias, const char* const* whereFields,
                                  const char* const* whereValues, int whereCount, VtLayerRowSink sink,
                                  void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // The filter selects the transition. If it matches several records only the first is run,
      // and if it matches none an exception is raised before any step starts.
      Ptr<ILayer> transition = OpenLayerWhere(m, alias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      if (transition->GetData()->IsEmpty()) throw Exception("переход не найден");
      transition->GetData()->First();
      Ptr<IParamValues> bag = NewParams({{"Переход", Variant(transition)}});
      // The step controller writes its log into the bag it is given; the
      // transition hands every step one bag, which it keeps here.
      CreateController(kExecuteConversionName)->Perform(bag.get());
      // "Лог" is read as comma text, and each non-empty item becomes a message. It is copied into
      // this bag only after a successful run, so a failed transition gives the error text and no
      // step messages.
      if (bag->CheckValue("Лог"))
        for (const std::string& line : CommaTextToStrings(bag->Get_Value("Лог").AsString()))
          if (!line.empty()) Note(sink, context, "step: " + line);
      Note(sink, context, "transition done");
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerVersions(void* project, int edition, const char* alias, VtLayerRowSink sink, void* context,
                              char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    // Rows already sent stay with the sink if an exception comes halfway, so only the return code
    // tells whether the listing is complete.
    WithHostLayersManager(project, edition, [&](TLayersManager& m) { ListVersions(m, alias, sink, context); });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtVersionsCopyAssembly(void* project, int edition, int code, const char* note, int options,
                                     VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      Ptr<IAssemblyDef> made;
      // The code needs no check beforehand: made stays null when there is no such assembly, and
      // that becomes the error below.
      Make<TVersionsHelper>()->CopyAssemblyWithNewNum(code, note ? note : "", options, made);
      if (!made) throw Exception("нет сборки с кодом " + std::to_string(code));
      Note(sink, context,
           "new assembly: " + std::to_string(made->Get_Code()) + " number " + std::to_string(made->Get_Number()) +
               " note \"" + made->Get_Note() + "\"");
      // Reports what the new assembly holds, following each entry to its version and, below, each
      // tree link to its child. Entries whose link leads nowhere are left out.
      Ptr<IList> versions = made->Get_SelfVersions();
      for (int i = 0; i < versions->Count(); ++i)
        if (Ptr<IVersionInAssemblyDef> e = versions->Get(i).AsItf<IVersionInAssemblyDef>())
          if (Ptr<IVersionDef> v = e->Get_Version())
            Note(sink, context, "  " + v->Get_ObjName() + " version " + std::to_string(v->Get_Number()) + " \"" +
                                    v->Get_Name() + "\"");
      Ptr<IList> children = made->Get_Childs();
      for (int i = 0; i < children->Count(); ++i)
        if (Ptr<IAssemblyTreeDef> l = children->Get(i).AsItf<IAssemblyTreeDef>())
          if (Ptr<IAssemblyDef> c = l->Get_Child())
            Note(sink, context, "  child assembly " + std::to_string(c->Get_Code()) + " \"" + c->Get_Note() + "\"");
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtVersionsRegister(void* project, int edition, const char* alias, const char* baseAlias,
                                 VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // A layer with versions of its own is registered already: nothing is
      // copied again.
      Ptr<IList> own;
      // Makes a repeated call harmless: the second call for an alias finds its versions, lists
      // them and changes nothing.
      Make<TVersionsHelper>()->GetVersionsList(alias, own);
      if (own && own->Count() > 0) {
        Note(sink, context, std::string("already registered, nothing changed: ") + alias);
        ListVersions(m, alias, sink, context);
        // Leaves only the lambda; the function itself still returns 0, so an existing registration
        // counts as success.
        return;
      }
      Ptr<IController> reg = CreateController(kRegLayerInVersioningName);
      // A null base alias is passed on as empty text.
      Ptr<IParamValues> bag =
          NewParams({{"АлиасСлоя", Variant(std::string(alias))}, {"АлиасИсточника", Variant(baseAlias ? baseAlias : "")}});
      reg->Perform(bag.get());
      Note(sink, context, std::string("registered: ") + alias);
      // The versions are queried again, so the listing shows the state after registration.
      ListVersions(m, alias, sink, context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
