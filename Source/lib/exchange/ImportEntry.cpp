/*
 * Lists an import scheme for a host through a C callback and, on request, generates its import
 * controller. The exported function checks its arguments, runs the work inside the host's layers
 * manager and turns exceptions into an error text and a return code. The scheme is resolved by
 * name through the registered factory, then its parities and their areas are walked in list order,
 * each becoming one tab-separated line for the sink. Generation comes last and works on a layer of
 * its own, positioned on the same scheme.
 */
#include "lib/exchange/ImportEntry.h"

#include <string>

#include "lib/exchange/Import.h"
#include "lib/foundation/ImportItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"

// C linkage keeps the exported name unmangled and default visibility keeps it in the library's
// symbol table, so it can be looked up by its plain name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The scheme of the name through its factory (raises when none).
Ptr<IImportSchemeDef> SchemeNamed(const std::string& name) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kImportSchemesFactoryName);
  if (!factory) throw Exception("фабрика " + std::string(kImportSchemesFactoryName) + " не зарегистрирована");
  Ptr<IObjectFactory> child = Query<IObjectFactory>(factory->GetChild(name));
  // The child factory is asked for the same name again, because it creates objects by class name
  // and a record's name serves as that class.
  Ptr<IImportSchemeDef> scheme = child ? Query<IImportSchemeDef>(child->CreateObject(name, nullptr)) : nullptr;
  if (!scheme) throw Exception("Схема импорта под названием " + name + " отсутствует");
  return scheme;
}

std::string Flag(int v) { return std::to_string(v); }

void Generate(TLayersManager& manager, IImportSchemeDef& scheme, VtImportSchemeSink sink, void* context) {
  // The generator reads the scheme from the current record of its layer.
  Ptr<IEntity> record = Query<IEntity>(Ptr<IInterface>(&scheme));
  // The ID links the scheme object to the separately opened layer below. A scheme that is no
  // entity leaves it clear, which ends in the exception about the missing record.
  const Variant id = record ? record->Get_AttributeValue("ID") : Variant();
  Ptr<ILayer> layer = manager.CreateLayer(kImportSchemesAlias, 0);
  layer->Open(CoVariables::Create(), false);
  // Locate also moves the layer to the scheme's record, so it has to succeed before the controller
  // is performed.
  if (id.IsClear() || !layer->GetData()->Locate("ID", id))
    throw Exception("запись схемы " + scheme.Get_Name() + " не найдена в слое " + kImportSchemesAlias);
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("СлойСхемИмпорта", Variant(Ptr<IInterface>(layer)));
  CreateController(kGenerateImport4SchemeName)->Perform(bag.get());

  // The names are derived from the stored scheme name, not from the caller's spelling, which may
  // differ in letter case.
  const TImportControllerNames names = ImportControllerNames(scheme.Get_Name());
  Ptr<IProject> project = GetProjectItf();
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  Ptr<IRegistryEntry> macro = registry ? registry->GetEntry(names.MacroKey, names.Procedure) : nullptr;
  if (!macro) throw Exception("макрос " + names.MacroKey + "\\" + names.Procedure + " не создан");
  sink(3, names.Controller.c_str(), context);
  sink(4, names.MacroKey.c_str(), context);
  sink(5, names.Procedure.c_str(), context);
  // The local copy keeps the characters alive while the sink reads them.
  const std::string text = macro->Data();
  sink(6, text.c_str(), context);
  // A registry without a file name keeps the macro in memory only.
  if (!registry->FileName().empty()) registry->Save();
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtImportSchemes(void* project, int edition, const char* name, int generate, VtImportSchemeSink sink,
                              void* context, char* error, int errorSize) {
  using namespace vt;
  // Exceptions must not cross the C boundary, so they are turned into the error text here.
  try {
    if (!name || !*name) return CopyEntryError(error, errorSize, "no scheme name given");
    if (!sink) return CopyEntryError(error, errorSize, "no sink given");
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<IImportSchemeDef> scheme = SchemeNamed(name);
      sink(0, scheme->Get_Name().c_str(), context);
      Ptr<IList> entries = scheme->GetParitiesInSchemes();
      for (int i = 0; i < entries->Count(); ++i) {
        Ptr<IParityInSchemeDef> entry = entries->Get(i).AsItf<IParityInSchemeDef>();
        // A skipped entry still uses up its position: if the second of three is skipped, the lines
        // are numbered 1 and 3.
        if (!entry) continue;
        Ptr<IDocsParityDef> parity = entry->GetParity();
        const std::string line = std::to_string(i + 1) + "\t" + parity->Get_Name() + "\t" + parity->Get_SourceAlias() +
                                 "\t" + parity->Get_AncestorAlias() + "\t" + Flag(entry->Get_AllowUpdate()) + "\t" +
                                 Flag(entry->Get_AllowInsert());
        sink(1, line.c_str(), context);
        Ptr<IList> areas = parity->GetChildParity();
        for (int j = 0; areas && j < areas->Count(); ++j)
          if (auto area = areas->Get(j).AsItf<IDocAreaParityDef>()) {
            const std::string a = area->Get_AncestorPath() + "\t" + area->Get_SourcePath();
            sink(2, a.c_str(), context);
          }
      }
      // The listing has already reached the sink by now, so a failure here returns an error after
      // kinds 0 to 2 were delivered.
      if (generate) Generate(manager, *scheme, sink, context);
    });
    return 0;
  } catch (const EBaseException& e) {
    // The bare message is preferred, with what() as the fallback when it is empty.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
