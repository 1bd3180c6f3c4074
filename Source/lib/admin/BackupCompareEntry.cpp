/*
 * Lets a host program run the comparison of a backup copy through a C function. The caller's field
 * and value pairs are first reduced to one copy identifier, by a query of the copies' layer where
 * needed. That identifier goes in a parameter bag to the comparison controller, which puts its
 * result layer and window result back into the same bag. The result is then sent line by line to
 * the caller's sink. Exceptions caught on the way become a text in the error buffer and the answer
 * -1.
 */
#include "lib/admin/BackupCompareEntry.h"

#include <exception>
#include <string>
#include <vector>

#include "lib/admin/LayerBackup.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A whole number above 0 written in digits only.
bool CopyIdText(const std::string& text, long long& id) {
  const std::string t = vt::Trim(text);
  // Eighteen digits always fit a signed 64-bit number, so std::stoll below cannot overflow. " 42 "
  // gives 42, while "", "-5", "4.2" and "0" are refused.
  if (t.empty() || t.size() > 18) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  id = std::stoll(t);
  return id > 0;
}

// A missing field and a null one both read as empty text, so callers need no separate test.
std::string TextOf(vt::TStaticSet& d, const char* field) {
  vt::TField* f = d.FindField(field);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

}  // namespace

VT_EXPORT int VtShowBackupCompare(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                  const char* const* whereValues, int whereCount, VtLineSink sink, void* context,
                                  int* modalResult, char* error, int errorSize) {
  using namespace vt;
  try {
    if (modalResult) *modalResult = 0;
    if (!layerAlias || !SameText(layerAlias, kBackupCopiesAlias)) {
      CopyEntryError(error, errorSize, std::string("the copies are the rows of ") + kBackupCopiesAlias);
      return -1;
    }
    // Has to come before EntryTexts and the loop below, which index both lists up to the same
    // count.
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    const std::vector<std::string> names = EntryTexts(whereFields, whereCount);
    const std::vector<std::string> values = EntryTexts(whereValues, whereCount);
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      long long copy = 0;
      std::vector<std::string> otherNames, otherValues;
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameText(names[i], "ИД") || SameText(names[i], "ID")) {
          // The identifier is taken out of the query's conditions and compared with the found rows
          // instead. With several identifier fields the last one counts.
          if (!CopyIdText(values[i], copy))
            throw Exception("Идентификатор резервной копии должен быть целым числом больше 0: " + values[i]);
        } else {
          otherNames.push_back(names[i]);
          otherValues.push_back(values[i]);
        }
      }
      // An identifier given alone goes to the controller without a query here. With other fields
      // the row must match them and the identifier; with no fields at all copy stays 0 and the
      // first row is taken.
      if (!otherNames.empty() || copy == 0) {
        Ptr<ILayer> copies = OpenLayerWhere(manager, kBackupCopiesAlias, otherNames, otherValues);
        TStaticSet* d = copies ? copies->GetData() : nullptr;
        bool found = false;
        if (d && d->Active())
          for (d->First(); !d->Eof() && !found; d->Next()) {
            const long long id = d->FieldByName("ID")->AsLargeInt();
            if (copy == 0 || id == copy) {
              copy = id;
              found = true;
            }
          }
        // Released before the test below, so the layer is let go on the "not found" path too.
        if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(copies))) o->Finalize();
        if (!found) throw Exception("Резервная копия не найдена");
      }
      auto line = [&](const std::string& text) {
        if (sink) sink(text.c_str(), context);
      };
      line("copy: " + std::to_string(copy));
      Ptr<IParamValues> bag = NewParams({{"ИДКопии", Variant(copy)},
                                         {"ПоказатьДиалог", Variant(true)},
                                         {"Выбор", Variant(true)},
                                         {"ПросматриватьИзменения", Variant(true)}});
      CreateController(kBackupCompareController)->Perform(bag.get());
      Ptr<ILayer> comparison = bag->CheckValue("результат") ? bag->Get_Value("результат").AsItf<ILayer>() : nullptr;
      if (comparison && comparison->GetData()) {
        TStaticSet& c = *comparison->GetData();
        for (c.First(); !c.Eof(); c.Next()) {
          // An absent or empty count prints as 0, so each word in the line keeps a value after it.
          auto count = [&](const char* f) {
            const std::string t = TextOf(c, f);
            return t.empty() ? std::string("0") : t;
          };
          line("layer: " + TextOf(c, "LayerAlias") + " changed " + count("Изменено") + " added " + count("Добавлено") +
               " deleted " + count("Удалено") + " details " + count("ИзмененоДеталей") + " status " +
               count(kBackupStatusField));
        }
      }
      if (modalResult && bag->CheckValue("МодальныйРезультат")) *modalResult = bag->Get_Value("МодальныйРезультат").AsInt();
      // Must follow the loop above, which reads the data set belonging to this layer.
      if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(comparison))) o->Finalize();
    });
    return 0;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
