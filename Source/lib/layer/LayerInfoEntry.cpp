/*
 * Answers a host program's questions about enumerations, layer fields and layer entities through
 * plain C functions that push text lines into a callback. Each exported function checks its
 * arguments inside Guard, has WithHostLayersManager supply a layers manager, and passes that
 * manager to one of the List functions together with a TSink wrapping the callback. The List
 * functions report failure by throwing, and Guard turns the exception into the return code and the
 * error text. Lines already handed to the sink are not taken back, so a call that fails midway may
 * have delivered part of its output.
 */
#include "lib/layer/LayerInfoEntry.h"

#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "lib/foundation/EntityItf.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/NearestAliases.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// Carries the callback and its context by value. The text pointers it passes come from strings
// that often live only for the call, so a receiver has to copy what it wants to keep.
struct TSink {
  VtInfoSink fn;
  void* ctx;
  // Header cells get no closing mark: the header ends where the first line of another kind begins.
  void Header(const std::vector<std::string>& cells) const {
    for (const auto& c : cells) fn(0, c.c_str(), ctx);
  }
  // An empty cell is still sent as kind 1, so the columns stay aligned with the header; kind 2
  // then closes the row with an empty text.
  void Row(const std::vector<std::string>& cells) const {
    for (const auto& c : cells) fn(1, c.c_str(), ctx);
    fn(2, "", ctx);
  }
  void Note(const std::string& text) const { fn(3, text.c_str(), ctx); }
};

void ListEnums(TLayersManager& manager, const std::string& given, const TSink& out) {
  if (given.empty()) {
    out.Header({"ID", "Перечисление"});
    for (const auto& [id, n] : manager.GetEnumStore().Enumerations()) out.Row({std::to_string(id), n});
    return;
  }
  // An enumeration is named as the list shows it: by its name or its ID.
  std::string name = given;
  std::int64_t givenId = 0;
  // A number counts as an ID only when the store lists it. With an entry 12 the input "12" is
  // replaced by that entry's name; without one the text "12" itself goes on as the name.
  if (TryTextToInt64(Trim(given), givenId))
    for (const auto& [id, n] : manager.GetEnumStore().Enumerations())
      if (id == givenId) name = n;
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerEnumsFactoryName);
  if (!factory) throw Exception("фабрика " + std::string(kLayerEnumsFactoryName) + " не зарегистрирована");
  Ptr<TStaticSet> values = Query<TStaticSet>(factory->CreateObject(name, nullptr));
  if (!values) throw Exception("перечисление " + name + " не найдено");
  // The store is asked as well, so a value set that the factory creates for a name without an ID
  // still ends in the not-found error.
  if (manager.GetEnumStore().GetEnumIDByName(name) == -1) throw Exception("перечисление " + name + " не найдено");
  out.Header({"Значение", "Имя"});
  TField* val = values->FindField("Val");
  TField* n = values->FindField("Name");
  for (values->First(); !values->Eof(); values->Next()) out.Row({val->AsString(), n->AsString()});
  out.Note(manager.GetEnumStore().GetNames(Variant(name), true));
}

// The name a user knows a field type by (as the field editor lists them).
std::string FieldTypeName(int type) {
  // The position in the array is the type code, so entries may not be reordered or left out: 0 is
  // "Не определено", 14 "Слой", 24 "Текст". A code outside 0 to 24, such as 25 or -1, is shown as
  // its number.
  static const char* const names[] = {"Не определено", "Целое", "Дробное", "Строка", "Сумма", "Дата", "Классификатор",
                                      "Флаг", "Перечисление", "Ссылка (устаревшее)", "Целое в строке", "Дата (старая)",
                                      "Номер документа", "Запись слоя", "Слой", "Генератор", "Бинарные данные",
                                      "Безразмерная строка", "Множественное перечисление", "Динамический слой",
                                      "Список номеров", "Прикладной тип", "Строковый классификатор", "Десятичное",
                                      "Текст"};
  if (type >= 0 && type < static_cast<int>(std::size(names))) return names[type];
  return std::to_string(type);
}

// The alias is resolved first, so an unknown layer raises an error that carries the note on
// nearest aliases, before any header is sent.
void ListFields(TLayersManager& manager, const std::string& alias, const char* appliedContext, const TSink& out) {
  const int id = manager.GetLayerIDByAlias(alias, true);
  if (id == -1) throw Exception("Слой не найден: " + alias + NearestAliasesNote(manager, alias));
  Ptr<ILayerDescription> d;
  // Only a null context takes the other branch; an empty string is a given context and is
  // substituted as such.
  if (appliedContext) {
    d = manager.DescriptionCopy(id, false);
    manager.ChangeAppliedTypesInDescriptor(*d, appliedContext);
  } else {
    d = manager.DescriptionCopy(id, true);
  }
  Ptr<ILayerFieldsDescription> f = d->GetFieldsDescription();
  out.Header({"Поле", "Тип", "Размер", "Маска", "Выражение", "Флаги", "Заголовок"});
  // The description works as a cursor: First and Next move it, and the getters below read the
  // field it stands on. Fields with a negative role are passed over.
  for (f->First(); !f->GetEOF(); f->Next()) {
    if (f->GetFieldRole() < 0) continue;
    out.Row({f->GetFieldName(), FieldTypeName(f->GetFieldType()), std::to_string(f->GetFieldSize()), f->GetMask(),
             f->GetRegExp(), std::to_string(f->GetFieldFlags()), f->GetDisplayLabel()});
  }
}

// The shown fields of a layer (not hidden, with a dataset field); a
// detail is a layer of its own, not a value of the entity, and is left out
// as open leaves it out of the caption's columns.
std::vector<std::string> ShownFields(ILayer& layer) {
  std::vector<std::string> out;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f || !layer.GetData()) return out;
  for (f->First(); !f->GetEOF(); f->Next()) {
    // 14 and 19 are "Слой" and "Динамический слой" in FieldTypeName.
    if (f->GetFieldType() == 14 || f->GetFieldType() == 19) continue;
    if (!f->GetHidden() && f->GetFieldRole() >= 0 && layer.GetData()->FindField(f->GetFieldName()))
      out.push_back(f->GetFieldName());
  }
  return out;
}

// Names and texts are parallel: texts[i] is the value for names[i], so texts needs at least as
// many entries. Without names no context is made, and all entities are asked for.
void ListEntities(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                  const std::vector<std::string>& texts, const TSink& out) {
  if (manager.GetLayerIDByAlias(alias, true) == -1)
    throw Exception("Слой не найден: " + alias + NearestAliasesNote(manager, alias));
  Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  if (!entities) throw Exception("менеджер сущностей LayersEntityManager не зарегистрирован");
  Ptr<IVariables> context;
  if (!names.empty()) {
    context = CoVariables::Create();
    for (std::size_t i = 0; i < names.size(); ++i)
      context->SetValue(std::string(kLayerParamPrefix) + Trim(names[i]), Variant(texts[i]));
  }
  // Both ways of asking are brought to one list type; a null answer of GetEntities becomes an
  // empty list, so that the loop below simply finds nothing.
  auto ask = [&]() -> Ptr<IList> {
    if (context) return entities->SelectEntities(alias, Variant(context));
    Ptr<ILayerEntityListEx> list = entities->GetEntities(alias);
    return list ? Ptr<IList>(list) : Ptr<IList>(Make<TArrayList>().get());
  };
  Ptr<IList> first = ask();
  // The layer is fetched after the first request and with the same context, because the comparison
  // at the end relies on it being the one that request left in the cache.
  Ptr<ILayer> layer = entities->GetCachedData(alias, context ? Variant(context) : Variant());
  std::vector<std::string> shown = layer ? ShownFields(*layer) : std::vector<std::string>{};
  out.Header(shown);
  // List items that are not entities are skipped, and a cleared value becomes an empty cell, so
  // each row has as many cells as the header.
  for (int i = 0; i < first->Count(); ++i) {
    Ptr<IEntity> e = first->Get(i).AsItf<IEntity>();
    if (!e) continue;
    std::vector<std::string> cells;
    for (const auto& n : shown) {
      Variant v = e->Get_AttributeValue(n);
      cells.push_back(v.IsClear() ? std::string() : v.AsString());
    }
    out.Row(cells);
  }
  // The second request is answered by the same cached layer.
  ask();
  // The same object after the second request means the cache answered it. When no layer is cached
  // at all, the note says the data was read again.
  Ptr<ILayer> again = entities->GetCachedData(alias, context ? Variant(context) : Variant());
  out.Note(again && again == layer ? "повторный запрос: из кэша, без чтения" : "повторный запрос: прочитан заново");
}

// Keeps these exceptions from crossing the C boundary. EBaseException is tried first, so its bare
// message is used when there is one and what() otherwise; success answers 0.
template <class F>
int Guard(char* error, int errorSize, F&& f) {
  try {
    f();
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

}  // namespace
}  // namespace vt

// A null name is turned into an empty one, which makes ListEnums list the enumerations themselves.
VT_EXPORT int VtLayerEnums(void* project, int edition, const char* name, VtInfoSink sink, void* context, char* error,
                           int errorSize) {
  using namespace vt;
  return Guard(error, errorSize, [&] {
    WithHostLayersManager(project, edition,
                          [&](TLayersManager& m) { ListEnums(m, name ? name : "", TSink{sink, context}); });
  });
}

// The alias is required, while appliedContext is handed on even when null, since ListFields gives
// null its own meaning.
VT_EXPORT int VtLayerFields(void* project, int edition, const char* alias, const char* appliedContext,
                            VtInfoSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  return Guard(error, errorSize, [&] {
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    WithHostLayersManager(project, edition,
                          [&](TLayersManager& m) { ListFields(m, alias, appliedContext, TSink{sink, context}); });
  });
}

VT_EXPORT int VtLayerEntities(void* project, int edition, const char* alias, const char* const* fields,
                              const char* const* values, int whereCount, VtInfoSink sink, void* context, char* error,
                              int errorSize) {
  using namespace vt;
  return Guard(error, errorSize, [&] {
    if (!alias || !*alias) throw Exception("не задан алиас слоя");
    // The arrays may be null only when whereCount is 0; the check has to stand before EntryTexts
    // reads whereCount entries from each.
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values))) throw Exception("неверные значения полей");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      ListEntities(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), TSink{sink, context});
    });
  });
}
