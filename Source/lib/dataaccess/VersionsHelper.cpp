/*
 * Picks the data version a layer works with, in general or for one assembly, and copies versions
 * and assemblies under new numbers. Entities are found through the lists of the layers entity
 * manager, while new records are written to the datasets under those lists and then read back as
 * entities. The public copy and replace operations that write several records run inside one
 * update bracket, so that a failure rolls all of them back and rereads the entity caches. The
 * locker at the end works apart from the entities: it opens its own layers on first use and reads
 * or writes lock rows directly.
 */
#include "lib/dataaccess/VersionsHelper.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/text/Text.h"
#include "platform/dataset/FieldWrite.h"

namespace vt {

namespace {

// Replaces the first "%s" only; a pattern without one comes back unchanged.
std::string Format1(const std::string& pattern, const std::string& a) {
  std::string out = pattern;
  const auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, a);
  return out;
}

// Collects the items into a vector of its own. A null list gives an empty result, and items that
// do not support T are dropped, so callers need not test the elements.
template <class T>
std::vector<Ptr<T>> ItemsOf(IList* list) {
  std::vector<Ptr<T>> out;
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<T> item = list->Get(i).AsItf<T>()) out.push_back(item);
  return out;
}

// The items of a versions tree, walked (subordinate assemblies' entries in
// place of the links).
std::vector<Ptr<IVersionInAssemblyDef>> TreeEntries(const Ptr<IAssemblyDef>& assembly) {
  // The entries are gathered before a caller works on them, so ReplaceVersionInAssembly can change
  // them without an open iterator. A null assembly or a missing tree gives an empty vector.
  std::vector<Ptr<IVersionInAssemblyDef>> out;
  Ptr<IList> tree = assembly ? assembly->Get_Versions() : nullptr;
  if (!tree) return out;
  for (Ptr<IIterator> it = tree->Iterator(); it->HasNext();)
    if (Ptr<IVersionInAssemblyDef> e = it->Next().AsItf<IVersionInAssemblyDef>()) out.push_back(e);
  return out;
}

// Answers 0 both for a null assembly and for an empty type. The searches below take 0 in their
// assemblyType argument as "any type".
int TypeCodeOf(const Ptr<IAssemblyDef>& a) {
  if (!a) return 0;
  Variant v = a->Get_AttributeValue("ТипСборки");
  return v.IsClear() ? 0 : static_cast<int>(v.AsInt64());
}

// Pairs "name=value" of a comma text.
std::vector<std::pair<std::string, std::string>> NameValues(const std::string& text) {
  // Splits at the first "=" only: "A=1=2" gives the name A with the value "1=2", and a bare "A"
  // gives A with an empty value.
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& item : CommaTextToStrings(text)) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) out.emplace_back(item, std::string());
    else out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return out;
}

// The first pair whose name matches wins. When nothing matches, value keeps what the caller had in
// it.
bool FindValue(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name,
               std::string& value) {
  for (const auto& [n, v] : pairs)
    if (SameText(n, name)) {
      value = v;
      return true;
    }
  return false;
}

// Appends one record to the layer of the list with the values (fields the
// dataset lacks are skipped), saves the layer and restores the order of
// its index. prepare runs on the appended record before the post.
void AppendAndCommit(ILayerEntityListEx& list, const std::vector<std::pair<const char*, Variant>>& values,
                     const std::function<void(TStaticSet&)>& prepare = nullptr) {
  ILayer* layer = list.GetLayer();
  if (!layer) throw Exception("TVersionsHelper: список без слоя");
  TStaticSet& data = *layer->GetData();
  AppendLayerRecord(data);
  // Covers the field values, prepare and the post, so a half-filled record is cancelled before the
  // error goes on. AppendLayerRecord stays outside because it cancels its own append when it
  // fails.
  try {
    for (const auto& [name, value] : values)
      if (TField* f = data.FindField(name)) WriteLayerField(*f, value);
    if (prepare) prepare(data);
    data.Post();
  } catch (...) {
    data.Cancel();
    throw;
  }
  layer->Commit(false);
  data.CheckDataOrder();
}

}  // namespace

void WriteLayerField(TField& field, const Variant& value) { SetStoredValue(field, value); }

// Leaves the new record unposted: the caller must post or cancel it. ID is generated only when the
// dataset has that field and the append left it null.
void AppendLayerRecord(TStaticSet& data) {
  data.Append();
  TField* id = data.FindField("ID");
  if (id && id->IsNull()) {
    try {
      WriteLayerField(*id, Variant(static_cast<long long>(GenerateIdentifier())));
    } catch (...) {
      data.Cancel();
      throw;
    }
  }
}

// ---------------------------------------------------------------------------
// Strategy

Ptr<IVersionDef> TDefaultSelectVersionStrategy::FindCurrentVersion(IList* versions) {
  // Goes on after the first marked version in order to notice a second one, which is an error.
  // Answers null when no version is marked.
  Ptr<IVersionDef> current;
  for (const Ptr<IVersionDef>& v : ItemsOf<IVersionDef>(versions)) {
    if (!v->Get_IsCurrentVersion()) continue;
    if (current)
      throw EDoubleCurrentVersion(Format1(
          "Для слоя %s не определена текущая версия данных: две или более версии помечены как текущие",
          v->Get_ObjName()));
    current = v;
  }
  return current;
}

// Falls back to the greatest number when no version is current: 3, 7 and 5 give 7. An empty list
// gives -1.
int TDefaultSelectVersionStrategy::SelectVersion(IList* versions) {
  if (Ptr<IVersionDef> current = FindCurrentVersion(versions)) return current->Get_Number();
  int best = -1;
  // Tells "nothing seen yet" from a real number, so the first version is taken whatever its number
  // is, even one below the initial -1.
  bool any = false;
  for (const Ptr<IVersionDef>& v : ItemsOf<IVersionDef>(versions)) {
    if (!any || v->Get_Number() > best) best = v->Get_Number();
    any = true;
  }
  return best;
}

// ---------------------------------------------------------------------------
// Helper

TVersionsHelper::TVersionsHelper()
    : manager_(ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName)) {}

TVersionsHelper::TVersionsHelper(Ptr<ILayersEntityManager> manager) : manager_(std::move(manager)) {}

// Answers null without a manager. The lookups then come out empty, whereas the copying methods
// throw.
Ptr<ILayerEntityListEx> TVersionsHelper::list(const char* alias) {
  return manager_ ? manager_->GetEntities(alias) : nullptr;
}

// Runs work between BeginUpdates and EndUpdates of the query manager. Without a query manager,
// work still runs, but nothing can be rolled back. A missing entity manager is reported before the
// bracket opens, so no bracket is left open.
template <class F>
void TVersionsHelper::inBracket(F&& work) {
  Ptr<TLayersManager> layers = FindLayersManager();
  Ptr<TQueryManager> qm = layers ? layers->GetQueryManager() : nullptr;
  if (!manager_) throw Exception("TVersionsHelper: нет менеджера сущностей LayersEntityManager");
  // After a rollback the entity caches could still show records that are no longer stored, so the
  // lists involved are read again. Each alias has its own try: one failed refresh does not keep
  // the others from being refreshed.
  auto reread = [this] {
    for (const char* alias : {kAssembliesAlias, kVersionsAlias, kVersionsInAssembliesAlias,
                              kSubordinateAssembliesAlias, kAssemblyTypesAlias})
      try {
        manager_->RefreshCache(alias);
      } catch (const std::exception&) {
        // The error of the copy is the one to report.
      }
  };
  if (qm) qm->BeginUpdates();
  try {
    work();
  } catch (...) {
    if (qm) {
      // The rollback comes first, then EndUpdates balances the BeginUpdates above. An error while
      // closing is swallowed so that the rethrow below reports what went wrong in work.
      qm->Rollback();
      try {
        qm->EndUpdates();
      } catch (const std::exception&) {
      }
    }
    reread();
    throw;
  }
  // A false answer means the changes were not stored even though work ended normally, so it is
  // turned into an exception instead of letting the caller go on with entities that do not exist.
  if (qm && !qm->EndUpdates()) {
    reread();
    throw Exception("TVersionsHelper: копирование версий не сохранено, изменения отменены");
  }
}

// Stricter than the strategy's SelectVersion: with no version marked current it throws instead of
// taking the greatest number.
int TVersionsHelper::GetCurrentVersion(const std::string& layerAlias) {
  Ptr<IList> versions;
  GetVersionsList(layerAlias, versions);
  Ptr<IVersionDef> current;
  for (const Ptr<IVersionDef>& v : ItemsOf<IVersionDef>(versions.get())) {
    if (!v->Get_IsCurrentVersion()) continue;
    if (current)
      throw EDoubleCurrentVersion(Format1(
          "Для слоя %s не определена текущая версия данных: две или более версии помечены как текущие",
          layerAlias));
    current = v;
  }
  if (!current) throw ECurrentVersionNotFound("", "", Format1("Не определена текущая версия данных для слоя %s", layerAlias));
  return current->Get_Number();
}

// Looks for the layer in the whole tree of the assembly, subordinate assemblies included. An
// unknown assembly, or one whose tree lacks the layer, falls back to the current version, which
// can throw in turn.
int TVersionsHelper::GetVersionForAssembly(const std::string& layerAlias, int assemblyCode) {
  Ptr<IAssemblyDef> assembly;
  GetAssemblyDef(assemblyCode, assembly);
  if (!assembly) return GetCurrentVersion(layerAlias);
  bool found = false;
  int number = -1;
  for (const Ptr<IVersionInAssemblyDef>& entry : TreeEntries(assembly)) {
    Ptr<IVersionDef> v = entry->Get_Version();
    if (!v || !SameText(v->Get_ObjName(), layerAlias)) continue;
    if (!found) {
      found = true;
      number = v->Get_Number();
    } else if (v->Get_Number() != number) {
      Ptr<IAssemblyTypeDef> type = assembly->Get_AssemblyType();
      throw EDoubleVersionInAssembly("Сборка \"" + (type ? type->Get_Name() : std::string()) + "\" с номером " +
                                     std::to_string(assembly->Get_Number()) + " включает две разные версии слоя " +
                                     layerAlias);
    }
  }
  return found ? number : GetCurrentVersion(layerAlias);
}

// Without a versions list the caller gets an empty list, not null.
void TVersionsHelper::GetVersionsList(const std::string& layerAlias, Ptr<IList>& out) {
  Ptr<ILayerEntityListEx> versions = list(kVersionsAlias);
  out = versions ? versions->ScopeList({Variant(layerAlias)}) : Ptr<IList>(Make<TArrayList>().get());
}

// Clears def first, so that a value from an earlier call cannot be taken for the result when there
// is no versions list.
void TVersionsHelper::GetVersionDef(const std::string& layerAlias, int number, Ptr<IVersionDef>& def) {
  def = nullptr;
  if (Ptr<ILayerEntityListEx> versions = list(kVersionsAlias))
    versions->FindByKeyAs<IVersionDef>({Variant(layerAlias), Variant(number)}, def);
}

// Goes from each version of the layer to its source assembly and searches that assembly's tree for
// the child version. Versions without a source assembly are passed over. A version is added for
// each matching entry, so it can occur in out more than once.
void TVersionsHelper::FindVersionsByChildVersion(const std::string& layerAlias, const std::string& childLayerAlias,
                                                 int childVersion, Ptr<IList>& out) {
  auto result = Make<TArrayList>();
  Ptr<IList> versions;
  GetVersionsList(layerAlias, versions);
  for (const Ptr<IVersionDef>& v : ItemsOf<IVersionDef>(versions.get())) {
    Ptr<IAssemblyDef> source = v->Get_SourceAssembly();
    if (!source) continue;
    for (const Ptr<IVersionInAssemblyDef>& entry : TreeEntries(source)) {
      Ptr<IVersionDef> child = entry->Get_Version();
      if (child && SameText(child->Get_ObjName(), childLayerAlias) && child->Get_Number() == childVersion)
        result->Add(Variant(v));
    }
  }
  out = Ptr<IList>(result.get());
}

void TVersionsHelper::GetAssemblyDef(int code, Ptr<IAssemblyDef>& def) {
  def = nullptr;
  if (Ptr<ILayerEntityListEx> assemblies = list(kAssembliesAlias))
    assemblies->FindByKeyAs<IAssemblyDef>({Variant(code)}, def);
}

// Fills a new list, so the caller can change the result without touching the entity list.
void TVersionsHelper::GetAllAssemblies(Ptr<IList>& out) {
  auto result = Make<TArrayList>();
  Ptr<ILayerEntityListEx> assemblies = list(kAssembliesAlias);
  for (int i = 0; assemblies && i < assemblies->Count(); ++i) result->Add(assemblies->Get(i));
  out = Ptr<IList>(result.get());
}

// The tree includes the entries of subordinate assemblies, so a version held only by a child
// counts too. An unknown assembly has no entries and gives false.
bool TVersionsHelper::IsLayerInAssembly(int assemblyCode, const std::string& layerAlias, int version) {
  Ptr<IAssemblyDef> assembly;
  GetAssemblyDef(assemblyCode, assembly);
  for (const Ptr<IVersionInAssemblyDef>& entry : TreeEntries(assembly)) {
    Ptr<IVersionDef> v = entry->Get_Version();
    if (v && v->Get_ObjName() == layerAlias && v->Get_Number() == version) return true;
  }
  return false;
}

// Searches upwards through the subordinate links for assemblies that contain the child. The result
// list is handed out before the search, so an unknown child leaves it empty rather than null.
void TVersionsHelper::FindAssemblyByChild(int childCode, const std::string& contextNames, int assemblyType,
                                          bool recursive, Ptr<IList>& out) {
  auto result = Make<TArrayList>();
  out = Ptr<IList>(result.get());
  Ptr<IAssemblyDef> child;
  GetAssemblyDef(childCode, child);
  if (!child) return;
  // The names the child's context gives a value; the others are dropped.
  std::vector<std::pair<std::string, std::string>> retained;
  if (!Trim(contextNames).empty()) {
    const auto childContext = NameValues(child->Get_Context());
    for (const std::string& name : CommaTextToStrings(contextNames)) {
      std::string value;
      if (FindValue(childContext, name, value)) retained.emplace_back(name, value);
    }
  }
  Ptr<ILayerEntityListEx> links = list(kSubordinateAssembliesAlias);
  // The links are gathered once because the recursive search goes through all of them again at
  // every level.
  std::vector<Ptr<IAssemblyTreeDef>> all;
  for (int i = 0; links && i < links->Count(); ++i)
    if (Ptr<IAssemblyTreeDef> l = links->Get(i).AsItf<IAssemblyTreeDef>()) all.push_back(l);
  // The two sets differ: inResult keeps an assembly from being added twice, while visited holds
  // only the codes on the current path and stops the recursion on a cycle.
  std::set<int> inResult, visited;
  std::function<void(int)> search = [&](int code) {
    for (const Ptr<IAssemblyTreeDef>& link : all) {
      Variant c = link->Get_AttributeValue("КодПодчиненнойСборки");
      if (c.IsClear() || c.AsInt64() != code) continue;
      Ptr<IAssemblyDef> parent = link->Get_Parent();
      if (!parent) continue;
      // Type 0 accepts every parent.
      bool qualifies = assemblyType == 0 || TypeCodeOf(parent) == assemblyType;
      if (qualifies && !retained.empty()) {
        const auto parentContext = NameValues(parent->Get_Context());
        for (const auto& [name, value] : retained) {
          std::string theirs;
          // Only a differing value rules a parent out; a name the parent lacks does not. With the
          // child's context "A=1,B=2" and contextNames "A,C", only A=1 is retained: a parent with
          // "A=2" is refused, one with just "B=5" passes.
          if (FindValue(parentContext, name, theirs) && theirs != value) {
            qualifies = false;
            break;
          }
        }
      }
      if (qualifies && inResult.insert(parent->Get_Code()).second) result->Add(Variant(parent));
      // The search goes on above a parent that did not qualify, since an assembly of the wanted
      // type may stand higher up.
      if (recursive && !visited.count(parent->Get_Code())) {
        visited.insert(parent->Get_Code());
        search(parent->Get_Code());
        visited.erase(parent->Get_Code());
      }
    }
  };
  search(childCode);
}

// Searches downwards and keeps the matching child with the greatest number. On a tie the first one
// found stays: of 3, 8 and 8 it is the first 8. def is null when nothing matches.
void TVersionsHelper::FindAssemblyByParent(int parentCode, int assemblyType, bool recursive, Ptr<IAssemblyDef>& def) {
  def = nullptr;
  Ptr<IAssemblyDef> parent;
  GetAssemblyDef(parentCode, parent);
  if (!parent) return;
  // Unlike the upward search, codes stay in this set for the whole walk, so each assembly's
  // children are gone through once. The parent is in it from the start, which ends a cycle leading
  // back to it.
  std::set<int> visited{parentCode};
  std::function<void(const Ptr<IAssemblyDef>&)> walk = [&](const Ptr<IAssemblyDef>& a) {
    for (const Ptr<IAssemblyTreeDef>& link : ItemsOf<IAssemblyTreeDef>(a->Get_Childs().get())) {
      Ptr<IAssemblyDef> child = link->Get_Child();
      if (!child) continue;
      if ((assemblyType == 0 || TypeCodeOf(child) == assemblyType) && (!def || child->Get_Number() > def->Get_Number()))
        def = child;
      if (recursive && visited.insert(child->Get_Code()).second) walk(child);
    }
  };
  walk(parent);
}

// ---------------------------------------------------------------------------
// Writing

Ptr<IVersionDef> TVersionsHelper::CopyVersion(const Ptr<IVersionDef>& version, const std::string& name,
                                              const Ptr<IAssemblyDef>& sourceAssembly, int number) {
  // Writes the copy without a bracket of its own; the callers here run it within inBracket. A null
  // version gives null.
  if (!version) return nullptr;
  const std::string alias = version->Get_ObjName();
  // -1 asks for the next number: versions 1, 2 and 5 give 6. Counting starts from 0, so the lowest
  // number assigned this way is 1.
  if (number == -1) {
    Ptr<IList> versions;
    GetVersionsList(alias, versions);
    int greatest = 0;
    for (const Ptr<IVersionDef>& v : ItemsOf<IVersionDef>(versions.get())) greatest = std::max(greatest, v->Get_Number());
    number = greatest + 1;
  }
  const std::string newName = name.empty() ? version->Get_Name() : name;
  Ptr<IAssemblyDef> source = sourceAssembly ? sourceAssembly : version->Get_SourceAssembly();
  // When the source assembly cannot be had as an entity, the stored code is carried over as it is,
  // so the copy keeps the reference.
  Variant sourceCode = source ? Variant(source->Get_Code()) : version->Get_AttributeValue("КодСборки");
  Ptr<ILayerEntityListEx> versions = list(kVersionsAlias);
  if (!versions) throw Exception("TVersionsHelper: нет списка версий");
  // The copy is written as not current. Taking over the flag from a current version would leave
  // the layer with two current ones, which GetCurrentVersion refuses.
  AppendAndCommit(*versions, {{"АлиасСлоя", Variant(alias)},
                              {"Контекст", version->Get_Context()},
                              {"НомерВерсии", Variant(number)},
                              {"Название", Variant(newName)},
                              {"КодСборки", sourceCode},
                              {"ТекущаяВерсия", Variant(0)}});
  Ptr<IVersionDef> made;
  GetVersionDef(alias, number, made);
  return made;
}

// An unknown version leaves def null and writes nothing, without an exception.
void TVersionsHelper::CopyVersionWithNewNum(const std::string& layerAlias, int number, const std::string& name,
                                            Ptr<IVersionDef>& def) {
  def = nullptr;
  Ptr<IVersionDef> source;
  GetVersionDef(layerAlias, number, source);
  if (!source) return;
  inBracket([&] { def = CopyVersion(source, name, nullptr, -1); });
}

// Copies one assembly and, depending on options, its versions and children, calling itself for the
// latter. It needs the open bracket and the cycle check that CopyAssemblyWithNewNum provides.
Ptr<IAssemblyDef> TVersionsHelper::copyAssembly(const Ptr<IAssemblyDef>& source, std::string note, int options) {
  Ptr<ILayerEntityListEx> assemblies = list(kAssembliesAlias);
  Ptr<ILayerEntityListEx> entries = list(kVersionsInAssembliesAlias);
  Ptr<ILayerEntityListEx> links = list(kSubordinateAssembliesAlias);
  if (!assemblies || !entries || !links) throw Exception("TVersionsHelper: нет списков сборок");
  const int type = TypeCodeOf(source);
  // Numbers run separately within each assembly type, so only assemblies of the source's type
  // count towards the greatest.
  int greatest = 0;
  for (int i = 0; i < assemblies->Count(); ++i)
    if (Ptr<IAssemblyDef> a = assemblies->Get(i).AsItf<IAssemblyDef>())
      if (TypeCodeOf(a) == type) greatest = std::max(greatest, a->Get_Number());
  const int number = greatest + 1;
  // The resolved note is also the name of copied versions and the note of copied children, so with
  // an empty argument these take the note of the top source assembly.
  if (note.empty()) note = source->Get_Note();
  // What the source holds, read before anything is written.
  struct TEntry {
    Ptr<IVersionDef> Version;
    Variant DontCopy;
  };
  std::vector<TEntry> own;
  for (const Ptr<IVersionInAssemblyDef>& e : ItemsOf<IVersionInAssemblyDef>(source->Get_SelfVersions().get()))
    own.push_back({e->Get_Version(), e->HasAttribute("НеКопировать") ? e->Get_AttributeValue("НеКопировать")
                                                                        : Variant::Null()});
  std::vector<Ptr<IAssemblyDef>> children;
  for (const Ptr<IAssemblyTreeDef>& l : ItemsOf<IAssemblyTreeDef>(source->Get_Childs().get()))
    if (Ptr<IAssemblyDef> c = l->Get_Child()) children.push_back(c);

  Variant code;
  AppendAndCommit(*assemblies,
                  {{"ТипСборки", Variant(type)},
                   {"НомерСборки", Variant(number)},
                   {"Примечание", Variant(note)},
                   {"Контекст", Variant(source->Get_Context())}},
                  [&](TStaticSet& data) {
                    // The code an appended record gets: type × 1000 + number.
                    TField* f = data.FindField("КодСборки");
                    // Type 3 with number 12 gives 3012. A code the record already has is kept, and
                    // either way it is remembered for finding the new assembly below.
                    if (f && f->IsNull()) WriteLayerField(*f, Variant(type * 1000 + number));
                    if (f) code = f->AsVariant();
                  });
  Ptr<IAssemblyDef> made;
  GetAssemblyDef(static_cast<int>(code.AsInt64()), made);
  if (!made) throw Exception("TVersionsHelper.CopyAssemblyWithNewNum: новая сборка не найдена");

  for (const TEntry& e : own) {
    if (!e.Version) continue;
    Ptr<IVersionDef> version = e.Version;
    // Without this option the new assembly's entries refer to the same versions as the source's.
    if (options & kCopyAssemblyVersions) {
      Ptr<IAssemblyDef> from = version->Get_SourceAssembly();
      // A version that came from an assembly of this type gets the new assembly as its source.
      // Otherwise null is passed, which makes CopyVersion keep the old source.
      version = CopyVersion(version, note, from && TypeCodeOf(from) == type ? made : nullptr, -1);
    }
    AppendAndCommit(*entries, {{"КодСборки", Variant(made->Get_Code())},
                               {"АлиасСлоя", Variant(version->Get_ObjName())},
                               {"НомерВерсии", Variant(version->Get_Number())},
                               {"НеКопировать", e.DontCopy.IsClear() ? Variant::Null()
                                                                      : Variant(static_cast<int>(e.DontCopy.AsInt64()))}});
  }
  for (Ptr<IAssemblyDef> child : children) {
    // The child has to be copied before the link is written, because the link stores the code of
    // the copy. Without the option the new assembly is linked to the original child.
    if (options & kCopyAssemblyChildren) child = copyAssembly(child, note, options);
    AppendAndCommit(*links, {{"КодГлавнойСборки", Variant(made->Get_Code())},
                             {"КодПодчиненнойСборки", Variant(child->Get_Code())}});
  }
  return made;
}

void TVersionsHelper::CopyAssemblyWithNewNum(int code, const std::string& note, int options,
                                             Ptr<IAssemblyDef>& def) {
  def = nullptr;
  Ptr<IAssemblyDef> source;
  GetAssemblyDef(code, source);
  if (!source) return;
  // A subordinate link back to an assembly being copied would copy
  // without end: the tree is checked first.
  std::set<int> path;
  std::function<void(const Ptr<IAssemblyDef>&)> check = [&](const Ptr<IAssemblyDef>& a) {
    if (!path.insert(a->Get_Code()).second)
      throw Exception("TVersionsHelper.CopyAssemblyWithNewNum: сборка " + std::to_string(a->Get_Code()) +
                      " подчинена сама себе");
    for (const Ptr<IAssemblyTreeDef>& l : ItemsOf<IAssemblyTreeDef>(a->Get_Childs().get()))
      if (Ptr<IAssemblyDef> c = l->Get_Child()) check(c);
    path.erase(a->Get_Code());
  };
  // Needed only when children are copied, as there is no recursion otherwise. It runs before the
  // bracket opens, so a cycle is reported before anything is written.
  if (options & kCopyAssemblyChildren) check(source);
  inBracket([&] { def = copyAssembly(source, note, options); });
}

// Points every entry of the layer in the assembly's tree to one version, including entries that
// belong to subordinate assemblies. The first matching entry decides which version that is; the
// later ones reuse it. An unknown assembly or a tree without the layer leaves def null.
void TVersionsHelper::ReplaceVersionInAssembly(int assemblyCode, const std::string& layerAlias, int newVersion,
                                               Ptr<IVersionDef>& def) {
  def = nullptr;
  Ptr<IAssemblyDef> assembly;
  GetAssemblyDef(assemblyCode, assembly);
  if (!assembly) return;
  inBracket([&] {
    Ptr<IVersionDef> result;
    bool keptSource = false, first = true;
    for (const Ptr<IVersionInAssemblyDef>& entry : TreeEntries(assembly)) {
      Ptr<IVersionDef> old = entry->Get_Version();
      if (!old || !SameText(old->Get_ObjName(), layerAlias)) continue;
      Ptr<IAssemblyDef> owner = entry->Get_Assembly();
      Ptr<IAssemblyDef> oldSource = old->Get_SourceAssembly();
      const bool sameType = oldSource && owner && TypeCodeOf(oldSource) == TypeCodeOf(owner);
      if (first) {
        first = false;
        const std::string name = owner ? owner->Get_Note() : std::string();
        // -1 always makes a copy with the next number. Any other number takes the existing
        // version, and only when there is none is a copy made under that number.
        if (newVersion == -1) {
          result = CopyVersion(old, name, sameType ? owner : nullptr, -1);
          // Remembers that the copy still has the old source assembly because the first entry's
          // owner was of another type. A later entry whose owner has the type of its old version's
          // source may then put its owner in as the source.
          keptSource = !sameType;
        } else {
          GetVersionDef(old->Get_ObjName(), newVersion, result);
          if (!result) result = CopyVersion(old, name, owner, newVersion);
        }
      } else if (keptSource && sameType && result) {
        result->Set_SourceAssembly(owner);
        SaveEntity(Ptr<IInterface>(result.get()), manager_.get(), kVersionsAlias);
      }
      if (!result)
        throw Exception("Не найдено описание версии данных " + std::to_string(newVersion) + " слоя \"" + layerAlias +
                        "\"");
      // The version has to be stored before the entry refers to it, so the entry is saved last.
      entry->Set_Version(result);
      SaveEntity(Ptr<IInterface>(entry.get()), manager_.get(), kVersionsInAssembliesAlias);
    }
    def = result;
  });
}

// ---------------------------------------------------------------------------
// Locker

namespace {

// Creates and opens a layer for the locker; a missing layers manager is an error here, not an
// empty result.
Ptr<ILayer> OpenLayerOf(const char* alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception(std::string("TVersionLocker: нет менеджера слоёв для слоя ") + alias);
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), 1, layer);
  layer->Open(nullptr, false);
  return layer;
}

// A missing or null field equals no number, so null is not mistaken for 0.
bool IntIs(TField* f, std::int64_t value) { return f && !f->IsNull() && f->AsVariant().AsInt64() == value; }

bool IsBlank(TField* f) { return !f || f->IsNull() || Trim(f->AsString()).empty(); }

}  // namespace

// Opened at the first call and then kept, so later calls see the same data until Refresh reads it
// again.
ILayer& TVersionLocker::locks() {
  if (!locks_) locks_ = OpenLayerOf(kVersionLocksAlias);
  return *locks_;
}

ILayer& TVersionLocker::versionsInAssemblies() {
  if (!inAssemblies_) inAssemblies_ = OpenLayerOf(kVersionsInAssembliesAlias);
  return *inAssemblies_;
}

// Works in two steps: first the codes of the assemblies that contain this version, then the lock
// rows for those codes. A row with a blank alias locks everything in its assembly. If version 5 of
// layer X is in assembly 3002, a set lock on 3002 with a blank alias or with X gives true, one
// with another alias does not.
bool TVersionLocker::GetLockByAliasNVersion(const std::string& alias, int version) {
  TStaticSet& entries = *versionsInAssemblies().GetData();
  std::set<std::int64_t> codes;
  TField* a = entries.FieldByName("АлиасСлоя");
  TField* n = entries.FieldByName("НомерВерсии");
  TField* c = entries.FieldByName("КодСборки");
  for (entries.First(); !entries.Eof(); entries.Next())
    if (!a->IsNull() && SameText(a->AsString(), alias) && IntIs(n, version) && !c->IsNull())
      codes.insert(c->AsVariant().AsInt64());
  // A version that is in no assembly cannot be locked through one, so the locks need not be read.
  if (codes.empty()) return false;
  TStaticSet& data = *locks().GetData();
  TField* lockAlias = data.FieldByName("Алиас");
  TField* lockCode = data.FieldByName("КодСборки");
  TField* lock = data.FieldByName("Блокировать");
  bool forLayer = false;
  for (data.First(); !data.Eof(); data.Next()) {
    if (!IntIs(lock, 1) || lockCode->IsNull() || !codes.count(lockCode->AsVariant().AsInt64())) continue;
    if (IsBlank(lockAlias)) return true;  // the whole assembly
    if (SameText(lockAlias->AsString(), alias)) forLayer = true;
  }
  return forLayer;
}

// Builds a comma list such as "3,7" from the lock rows that name the layer and a version
// themselves. Rows without an alias or a version are passed over, so locks on a whole assembly do
// not show up here.
void TVersionLocker::GetLockedVersionsByAlias(const std::string& alias, std::string& versions) {
  versions.clear();
  TStaticSet& data = *locks().GetData();
  TField* lockAlias = data.FieldByName("Алиас");
  TField* number = data.FieldByName("Версия");
  TField* lock = data.FieldByName("Блокировать");
  for (data.First(); !data.Eof(); data.Next()) {
    if (lockAlias->IsNull() || !SameText(lockAlias->AsString(), alias)) continue;
    if (lock->IsNull() || lock->AsVariant().AsInt64() == 0 || number->IsNull()) continue;
    versions += (versions.empty() ? "" : ",") + number->AsString();
  }
}

// Changes the row of this alias and version, or appends one. Unlocking writes 0 and keeps the row,
// so unlocking a version that had no row adds one with 0.
void TVersionLocker::SetLockByAliasNVersion(const std::string& alias, int version, bool lock) {
  ILayer& layer = locks();
  TStaticSet& data = *layer.GetData();
  layer.BeginUpdates();
  try {
    if (data.Locate("Алиас;Версия", std::vector<Variant>{Variant(alias), Variant(version)}, loCaseInsensitive)) {
      data.Edit();
    } else {
      AppendLayerRecord(data);
      WriteLayerField(*data.FieldByName("Алиас"), Variant(alias));
      WriteLayerField(*data.FieldByName("Версия"), Variant(version));
    }
    WriteLayerField(*data.FieldByName("Блокировать"), Variant(lock ? 1 : 0));
    data.Post();
  } catch (...) {
    // The record may already be cancelled, as AppendLayerRecord does this itself when the ID
    // cannot be written; hence the state test. EndUpdates must follow on this path too, to balance
    // BeginUpdates.
    if (data.State() != TDataSetState::dsBrowse) data.Cancel();
    layer.EndUpdates();
    throw;
  }
  layer.EndUpdates();
  layer.Commit(false);
}

// Rereads only layers that are open already; the others are read at their first use anyway.
void TVersionLocker::Refresh() {
  for (Ptr<ILayer>* l : {&locks_, &inAssemblies_})
    if (*l) (*l)->Open(nullptr, false);
}

// Lets go of the locker's own layers before the base class finalizes. A layer that is a
// TBaseObject is finalized explicitly, as other references could keep it alive after the pointer
// is cleared.
void TVersionLocker::DoFinalize() {
  for (Ptr<ILayer>* l : {&locks_, &inAssemblies_})
    if (*l) {
      if (auto* o = dynamic_cast<TBaseObject*>(l->get())) o->Finalize();
      *l = nullptr;
    }
  TBaseObject::DoFinalize();
}

Ptr<IVersionLocker> GetVersionLocker() { return ObjectFactory().GetObjectAs<IVersionLocker>(kVersionLockerName); }

}  // namespace vt
