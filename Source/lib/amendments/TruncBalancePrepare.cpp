// Preparation of a basis of the amendment balancing table: the option
// strings of its groupings, the column families of a basis
// ("РеестрПоправок.ТаблицаБалансировкиПоправок.ПодготовитьСлой"), the
// manager's preparation (other amendments and requests applied, the basis
// regrouped by its keys, the End columns recomputed) and the regrouping of
// the current request's operation data into the basis
// ("…ГруппироватьДанныеОперацииКБазису").

#include <set>

#include "lib/amendments/TruncBalance.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/SystemFields.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

using TItems = std::vector<std::pair<std::string, std::string>>;

// The items of a mapping: semicolons count as commas; the name is the text
// before the first "=" (the whole item when it has none).
TItems itemsOfBalanceMapping(const std::string& mapping) {
  // "A=X; B,,C=D=E" gives (A, X), (B, B) and (C, "D=E"): blank items are dropped, both parts are
  // trimmed, and only the first "=" splits, so a value may itself hold "=". Order and duplicates
  // are kept, and the option strings built below follow that order.
  TItems out;
  for (const std::string& raw : Split(ReplaceAll(mapping, ";", ","), ',', true, true)) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos)
      out.emplace_back(item, item);
    else
      out.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return out;
}

std::string joinBalance(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// Replaces each "%s" in the format, and a format without one comes back unchanged, which would
// give the same column name for each sum.
std::string formatBalance(const std::string& format, const std::string& name) {
  return ReplaceAll(format, "%s", name);
}

}  // namespace

// ---- Option strings ------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> BalanceMappingItems(const std::string& mapping) {
  return itemsOfBalanceMapping(mapping);
}

// The right sides of the keys come first as a comma list, then the hidden keys as assignments:
// keys "A=X,B" with hidden "H=Y" give "X,B;H=Y". The comma list has to end at the first semicolon,
// because the assignments start there.
std::string ParsingKeys(const std::string& keysMapping, const std::string& hiddenKeys) {
  std::vector<std::string> rights;
  for (const auto& [name, value] : itemsOfBalanceMapping(keysMapping)) rights.push_back(value);
  std::string out = joinBalance(rights, ",");
  for (const auto& [name, value] : itemsOfBalanceMapping(hiddenKeys)) out += ";" + name + "=" + value;
  return out;
}

// "N=V,M" becomes "N=Sum(V);M=Sum(M)", since an item without "=" is its own source. An empty
// mapping gives an empty string.
std::string ParsingSums(const std::string& sumMapping) {
  std::vector<std::string> parts;
  for (const auto& [name, value] : itemsOfBalanceMapping(sumMapping)) parts.push_back(name + "=Sum(" + value + ")");
  return joinBalance(parts, ";");
}

// Keys "A=X,B=Y" with hidden "B=Z" give "A;A=X;B=Z". A hidden key leaves the comma list of
// matching keys but is still assigned, from the hidden mapping's source instead of its own. Names
// are compared without regard to case, and a hidden key that is absent from the key mapping adds
// nothing.
std::string GetKeysGroupMapping(const std::string& keysMapping, const std::string& hiddenKeys) {
  const TItems keys = itemsOfBalanceMapping(keysMapping);
  const TItems hidden = itemsOfBalanceMapping(hiddenKeys);
  auto hiddenItem = [&](const std::string& name) -> const std::pair<std::string, std::string>* {
    // The first match wins when a hidden name is repeated. The returned pointer aims into the
    // local list, so it may be used only inside this function.
    for (const auto& h : hidden)
      if (SameText(h.first, name)) return &h;
    return nullptr;
  };
  std::vector<std::string> names;
  for (const auto& k : keys)
    if (!hiddenItem(k.first)) names.push_back(k.first);
  std::string out = joinBalance(names, ",");
  for (const auto& k : keys) {
    const auto* h = hiddenItem(k.first);
    out += ";" + (h ? h->first + "=" + h->second : k.first + "=" + k.second);
  }
  return out;
}

// Kind 0 lists the names with the separator, kind 1 gives "N=Sum(N)" and kind 2 "N=Sum(V)";
// another kind gives an empty string. Kinds 1 and 2 ignore the separator and end their items with
// a semicolon.
std::string GenerateMap(const TItems& items, int kind, const std::string& separator) {
  if (kind < 0 || kind > 2) return {};
  std::string out;
  for (const auto& [name, value] : items) {
    if (kind == 0)
      out += name + separator;
    else
      out += name + "=Sum(" + (kind == 1 ? name : value) + ");";
  }
  // Drops one byte, the trailing separator. For kind 0 this requires a separator of exactly one
  // byte.
  if (!out.empty()) out.pop_back();
  return out;
}

// Aims the sums at the current request's change columns: "N=V" becomes "NUpd=Sum(V)". The suffix
// has to agree with the column name that AppendColumnForOperData creates.
std::string PrepareSumMapping(const std::string& sumMapping) {
  std::vector<std::string> parts;
  for (const auto& [name, value] : itemsOfBalanceMapping(sumMapping))
    parts.push_back(name + "Upd=Sum(" + value + ")");
  return joinBalance(parts, ";");
}

// Both formats are filled with the item's name, and its right side is not used: "N=V" with
// "%sDist" and "%sEndAfter" gives "NDist=Sum(NEndAfter)".
std::string PrepareSumMappingEx(const std::string& mapping, const std::string& nameFormat,
                                const std::string& valueFormat) {
  std::vector<std::string> parts;
  for (const auto& [name, value] : itemsOfBalanceMapping(mapping))
    parts.push_back(formatBalance(nameFormat, name) + "=Sum(" + formatBalance(valueFormat, name) + ")");
  return joinBalance(parts, ";");
}

// Builds the running totals of a row from its parts. For sum N: NEndBefore = N+NUpdBefore, NEnd
// adds NUpd, NEndAfter adds NUpdAfter. With N=100 and changes 10, -5 and 20 these are 110, 105 and
// 125; with a lower basis and NDist=25, NNotDist is 100. The right sides of the sum mapping are
// not used, because the basis already holds its sums under their left names.
std::string GetGroupMapping(const std::string& keysMapping, const std::string& sumMapping, bool hasLowerBasis) {
  const TItems keys = itemsOfBalanceMapping(keysMapping);
  std::vector<std::string> names, items;
  for (const auto& k : keys) {
    names.push_back(k.first);
    items.push_back(k.first + "=" + k.second);
  }
  std::string out = joinBalance(names, ",") + ";" + joinBalance(items, ";") + ";";
  std::vector<std::string> sums;
  for (const auto& s : itemsOfBalanceMapping(sumMapping)) sums.push_back(s.first);
  // Emits one total for the whole list of sums. Expressions use the source parts and not the
  // totals emitted earlier, so the order of the steps does not affect the result.
  auto step = [&](const char* target, const std::vector<const char*>& plus, bool minusDist) {
    for (const std::string& s : sums) {
      std::string expr = s;
      for (const char* suffix : plus) expr += "+" + s + suffix;
      if (minusDist) expr += "-" + s + "Dist";
      out += s + target + "=Sum(" + expr + ");";
    }
  };
  step("EndBefore", {"UpdBefore"}, false);
  step("End", {"UpdBefore", "Upd"}, false);
  step("EndAfter", {"UpdBefore", "Upd", "UpdAfter"}, false);
  if (hasLowerBasis) step("NotDist", {"UpdBefore", "Upd", "UpdAfter"}, true);
  // The string holds at least the two semicolons added after the keys, so there is a character to
  // drop even when both mappings are empty.
  out.pop_back();
  return out;
}

std::string ActionGroupOptions(const std::string& keysMapping, const std::string& hiddenKeys,
                               const std::string& sumMapping, const std::string& suffix) {
  // The suffix goes on the target name and the source stays as it is: "N=V" with "UpdBefore" ends
  // up as "NUpdBefore=Sum(V)". This steers the same kind of rows into the before or the after
  // block.
  TItems rewritten;
  for (const auto& [name, value] : itemsOfBalanceMapping(sumMapping)) rewritten.emplace_back(name + suffix, value);
  return "default=false;insert=true;keys=" + GetKeysGroupMapping(keysMapping, hiddenKeys) + ";" +
         GenerateMap(rewritten, 2) + ";Count=Sum(1)";
}

std::string OperDataGroupOptions(const std::string& keysMapping, const std::string& hiddenKeys,
                                 const std::string& sumMapping) {
  return "default=false;keys=" + GetKeysGroupMapping(keysMapping, hiddenKeys) + ";" + PrepareSumMapping(sumMapping) +
         ";Count=Sum(1);ID=ID;LayerVersion=LayerVersion;LayerRef=LayerRef;UpdateGroupIndex=UpdateGroupIndex";
}

// The matching key names come from the upper basis's own mapping, while their sources come from
// the group mapping when one is given. Keys "A=X", group mapping "A=Y" and sum N give
// "keys=A;A=Y;NDist=Sum(NEndAfter)" plus the counters. So what the lower basis ends with becomes
// the distributed amount here.
std::string LowerBasisGroupOptions(const std::string& keysMapping, const std::string& keysMappingForGroup,
                                   const std::string& sumsMappingForGroup) {
  std::vector<std::string> keyNames;
  for (const auto& k : itemsOfBalanceMapping(keysMapping)) keyNames.push_back(k.first);
  const std::string upper = keysMappingForGroup.empty() ? keysMapping : keysMappingForGroup;
  // Commas of the mapping turn into semicolons because after the name list each assignment is an
  // option of its own. "Count" and "CntRecFromNextBasis" take the same sum on purpose: RecalcSums
  // compares the two to tell rows that exist only through the lower basis.
  return "default=false;keys=" + joinBalance(keyNames, ",") + ";" + ReplaceAll(upper, ",", ";") + ";" +
         PrepareSumMappingEx(sumsMappingForGroup, "%sDist", "%sEndAfter") +
         ";Count=Sum(Count);CntRecFromNextBasis=Sum(Count)";
}

// ---- Table preparation -----------------------------------------------------------------

namespace {

constexpr const char* kPrepareTableClass = "TPrepareTruncBalanceTable";
constexpr const char* kColumnError = "uTruncTable.AppendColumnForOperData: не найдено поле ";
// The three blocks lie 100000 apart. Sum number i takes base+10*i for its change and 1000 more for
// its end, and titles sit 10 ahead of the first column: the title at 990101000, the first change
// at 990101010. The hundredth sum (i=99) would land on 990102000, the position of the next title,
// so the layout holds 99 sums.
constexpr int kBeforeBase = 990101010;
constexpr int kCurrentBase = 990201010;
constexpr int kAfterBase = 990301010;

// One generated column; nothing is changed when the name exists.
struct TBalanceColumn {
  int Id = 0;
  std::string Name, Label, Handler, Aggregate, LinkedName;
  // The defaults describe a sum column; titles and counters override the role, and counters the
  // type too. LinkedField 0 stands for no link and leaves the setter uncalled, as an empty
  // handler, aggregate or linked name does.
  int Type = 4, Role = 4, Position = 0, Width = 100, LinkedField = 0;
  bool ReadOnly = true, Hidden = false;
  int ReadOnlyManual = -1;  // -1: not set
};

void appendBalanceColumn(ILayerFieldsDescription& fields, const TBalanceColumn& c) {
  if (fields.Find(c.Name)) {
    fields.Edit();
    fields.Post();
    return;
  }
  fields.Append();
  fields.SetID(c.Id);
  fields.SetFieldName(c.Name);
  fields.SetDisplayLabel(c.Label);
  fields.SetFieldType(c.Type);
  fields.SetFieldRole(c.Role);
  fields.SetRequired(false);
  fields.SetReadOnly(c.ReadOnly);
  if (c.ReadOnlyManual >= 0) fields.SetReadOnlyManual(c.ReadOnlyManual != 0);
  fields.SetHidden(c.Hidden);
  fields.SetFieldPosition(c.Position);
  fields.SetWidth(c.Width);
  if (!c.Handler.empty()) fields.SetHandlerName(c.Handler);
  if (!c.Aggregate.empty()) fields.SetAggregateFunc(c.Aggregate);
  if (!c.LinkedName.empty()) fields.SetLinkedName(c.LinkedName);
  if (c.LinkedField != 0) fields.SetLinkedField(c.LinkedField);
  fields.Post();
}

// Points an existing column at the column id as operand name.
void relinkBalanceColumn(ILayerFieldsDescription& fields, const std::string& name, int id, const char* operand) {
  // The column has to exist already, so a block can be appended only after the column that feeds
  // it. A missing one stops the preparation instead of leaving a total without its operand.
  if (!fields.Find(name)) throw Exception(kColumnError + name);
  fields.Edit();
  fields.SetLinkedField(id);
  fields.SetLinkedName(operand);
  fields.Post();
}

std::string labelOfBalance(ILayerFieldsDescription& fields, const std::string& name) {
  if (!fields.Find(name)) throw Exception(kColumnError + name);
  return fields.GetDisplayLabel();
}

TBalanceColumn sumColumn(int id, const std::string& name, const std::string& label, int position) {
  TBalanceColumn c;
  c.Id = id;
  c.Name = name;
  c.Label = label;
  c.Position = position;
  c.Aggregate = "sum";
  return c;
}

}  // namespace

// The routines of uTruncTableUtils (their own namespace: the summary forms'
// balancing table has column routines of the same names).
namespace truncutils {

// The names are gathered first and deleted afterwards, since deleting inside the loop would move
// the record it stands on. The bound leaves columns at exactly 990000000 in place, which is where
// "Count" and its neighbours are put.
void DeleteModifFields(ILayerFieldsDescription& fields) {
  TStaticSet* data = fields.GetData();
  if (!data) throw EStaticSetExpected("uTruncTableUtils", "DeleteModifFields", "в Fields.Data требуется TStaticSet");
  std::vector<std::string> doomed;
  for (fields.First(); !fields.GetEOF(); fields.Next())
    if (fields.GetFieldPosition() >= 990000001) doomed.push_back(fields.GetFieldName());
  for (const std::string& name : doomed)
    if (fields.Find(name)) fields.Delete();
}

// Clears the link of each column that has one; no name is tested. It has to run before the new
// blocks are appended, otherwise it would cut their links too.
void BrokeLinkIfFieldNameStartsWith(ILayerFieldsDescription& fields) {
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    TField* linked = fields.FindField("LinkedField");
    if (!linked || linked->IsNull()) continue;
    fields.Edit();
    linked->SetValue(Variant::Null());
    fields.Post();
  }
}

// Both ends of the range count. Columns of role 0 and -1 and the listed names are passed over,
// which leaves their flag as it was and does not make them editable. Names are compared in upper
// case.
void SetColumnsReadonly(ILayerFieldsDescription& fields, int from, int to, const std::string& names) {
  std::set<std::string> kept;
  for (const std::string& n : Split(names, ',', true, true)) kept.insert(UpperCase(Trim(n)));
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    const int role = fields.GetFieldRole(), position = fields.GetFieldPosition();
    if (role == 0 || role == -1 || position < from || position > to) continue;
    if (kept.count(UpperCase(fields.GetFieldName()))) continue;
    fields.Edit();
    fields.SetReadOnly(true);
    fields.Post();
  }
}

// Uses the left names of the hidden mapping; a name the layer lacks is skipped without an error.
void HideColumnsFromBasisSettings(ILayerFieldsDescription& fields, const std::string& hiddenKeys) {
  for (const auto& [name, value] : itemsOfBalanceMapping(hiddenKeys)) {
    if (!fields.Find(name)) continue;
    fields.Edit();
    fields.SetHidden(true);
    fields.Post();
  }
}

// The before block of N at a; answers its end column.
std::string AppendColumnForBeforeOperData(ILayerFieldsDescription& fields, int a, const std::string& n) {
  const std::string label = labelOfBalance(fields, n);
  // Ids are the negated position with an offset, so links can be written before their target
  // exists. For a=990101010 the change column has id -990101011 and points at -990103010, the end
  // column appended next.
  TBalanceColumn upd = sumColumn(-a - 1, n + "UpdBefore", label, a);
  upd.ReadOnlyManual = 1;
  upd.LinkedField = -a - 2000;
  upd.LinkedName = "Value1";
  appendBalanceColumn(fields, upd);
  TBalanceColumn end = sumColumn(-a - 2000, n + "EndBefore", label, a + 1000);
  end.Handler = "ActiveSum";
  end.LinkedName = "Value1";
  appendBalanceColumn(fields, end);
  // N becomes the second operand beside its change, so EndBefore = NUpdBefore + N. The next block
  // links EndBefore in the same way, which makes the chain N, EndBefore, End, EndAfter.
  relinkBalanceColumn(fields, n, -a - 2000, "Value2");
  return end.Name;
}

// The current request's block of N at a, fed by the previous end column.
std::string AppendColumnForOperData(ILayerFieldsDescription& fields, int a, const std::string& n,
                                    const std::string& previousEnd) {
  const std::string label = labelOfBalance(fields, n);
  // Checked before anything is appended, so that a missing predecessor does not leave half a block
  // in the description.
  if (!fields.Find(previousEnd)) throw Exception(kColumnError + previousEnd);
  TBalanceColumn upd = sumColumn(-a - 1, n + "Upd", label, a);
  // The change and the end of the current request are the editable pair of the family; the before
  // and after blocks are created read-only for these two columns.
  upd.ReadOnly = false;
  upd.ReadOnlyManual = 0;
  upd.LinkedField = -a - 2000;
  upd.LinkedName = "Value1";
  appendBalanceColumn(fields, upd);
  TBalanceColumn end = sumColumn(-a - 2000, n + "End", label, a + 1000);
  end.ReadOnly = false;
  end.ReadOnlyManual = 0;
  end.Handler = "ActiveSum";
  end.LinkedName = "Value1";
  appendBalanceColumn(fields, end);
  // Gives the previous end column its target. Until this call it has an operand name but no linked
  // column, so the blocks must be appended in the order before, current, after.
  relinkBalanceColumn(fields, previousEnd, -a - 2000, "Value2");
  return end.Name;
}

// The after block of N at a (Dist and NotDist with a lower basis).
std::string AppendColumnForAfterOperData(ILayerFieldsDescription& fields, int a, const std::string& n,
                                         const std::string& previousEnd, bool combined, bool lower) {
  const std::string label = labelOfBalance(fields, n);
  if (!fields.Find(previousEnd)) throw Exception(kColumnError + previousEnd);
  // In the combined mode the after block is still created, only hidden: the totals and
  // GetGroupMapping refer to its columns by name whether they are shown or not.
  TBalanceColumn upd = sumColumn(-a - 1, n + "UpdAfter", label, a);
  upd.ReadOnlyManual = 1;
  upd.Hidden = combined;
  upd.LinkedField = -a - 2000;
  upd.LinkedName = "Value1";
  appendBalanceColumn(fields, upd);
  TBalanceColumn end = sumColumn(-a - 2000, n + "EndAfter", label, a + 1000);
  end.ReadOnlyManual = 1;
  end.Hidden = combined;
  end.Handler = "ActiveSum";
  end.LinkedField = -a - 4000;
  end.LinkedName = "Value1";
  appendBalanceColumn(fields, end);
  // With a lower basis the chain goes one step further: EndAfter is the first operand of NotDist
  // and Dist the second, matching the difference that GetGroupMapping computes. For a=990301010
  // Dist sits at 990403010 and NotDist at 990504010, behind the titles at 990400000 and 990500000.
  if (lower) {
    TBalanceColumn dist = sumColumn(-a - 3001, n + "Dist", label, a + 102000);
    dist.ReadOnlyManual = 0;
    dist.LinkedField = -a - 4000;
    dist.LinkedName = "Value2";
    appendBalanceColumn(fields, dist);
    TBalanceColumn notDist = sumColumn(-a - 4000, n + "NotDist", label, a + 203000);
    notDist.ReadOnlyManual = 0;
    notDist.Hidden = combined;
    notDist.Handler = "ActiveSub";
    appendBalanceColumn(fields, notDist);
  }
  relinkBalanceColumn(fields, previousEnd, -a - 2000, "Value2");
  return end.Name;
}

void AppendTitleColumnForModif(ILayerFieldsDescription& fields, int position, const std::string& name, bool hidden,
                               const std::string& label) {
  TBalanceColumn c;
  // The same id formula as for a change column, so a title must not share a position with one;
  // starting the sums 10 past the title keeps them apart.
  c.Id = -position - 1;
  c.Name = name;
  c.Label = label;
  c.Role = 3;
  c.Position = position;
  c.ReadOnly = false;
  c.ReadOnlyManual = 0;
  c.Hidden = hidden;
  appendBalanceColumn(fields, c);
}

void AppendFldCount(ILayerFieldsDescription& fields, int position, const std::string& name, const std::string& label) {
  TBalanceColumn c;
  // The offset of 5 keeps a counter's id apart from a title at the same position: at 990000000 the
  // title "Поправка1" has -990000001 and a counter -990000005.
  c.Id = -position - 5;
  c.Name = name;
  c.Label = label;
  c.Type = 1;
  c.Role = 3;
  c.Position = position;
  c.ReadOnlyManual = 0;
  c.Hidden = true;
  appendBalanceColumn(fields, c);
}

}  // namespace truncutils

namespace {

using namespace truncutils;

// Sets the loaded record's "Count" to 1.
class TSetCountFldToBasisController : public TBaseObject, public virtual IController {
 public:
  // Connected to "ЗакачкаЗаписи" while the prepared table is being filled. The value goes straight
  // into the record buffer, so the row need not be put into edit mode. Without a layer, a "Count"
  // field or a current buffer it does nothing.
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = params && params->CheckValue(kLayerParam) ? params->Get_Value(kLayerParam).AsItf<ILayer>() : nullptr;
    TStaticSet* data = layer ? layer->GetData() : nullptr;
    TField* count = data ? data->FindField("Count") : nullptr;
    if (count && count->Sector() && data->CurrentBuffer() != NoBuffer)
      count->Sector()->SetBufInteger(data->CurrentBuffer(), 1);
  }
};

// Opens a dataset empty: its rows come from a pump, not from its query.
void openEmptyBalance(TStaticSet& ds) {
  // The local pointer keeps the query manager alive while the dataset is without it, and both the
  // normal and the failing path put it back, so later opens run the query again.
  const Ptr<IInterface> qm = ds.QueryManager();
  ds.SetQueryManager(nullptr);
  try {
    ds.Open();
  } catch (...) {
    ds.SetQueryManager(qm);
    throw;
  }
  ds.SetQueryManager(qm);
}

// A copy of the dataset's rows (as rows without pending changes).
Ptr<TStaticSet> copyOfBalance(TStaticSet& data) {
  // The fields have to be assigned before the open and the rows pumped after it. Callers need a
  // detached copy because they go on to close the source or to group its rows back into it.
  auto copy = Make<TStaticSet>();
  copy->AssignFields(data);
  copy->Open();
  copy->PumpData(data, usUnmodified);
  return copy;
}

class TPrepareTruncBalanceTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void TPrepareTruncBalanceTable::Perform(IParamValues* params) {
  CheckRequiredParams(kPrepareTableClass, params, {"КурсорПоБазисам", "Таблица", "ПоляСумм"});
  Ptr<IBasisesCursor> cursor = ItfCast<IBasisesCursor>(params->Get_Value("КурсорПоБазисам"), "IBasisesCursor");
  Ptr<ILayer> table = ItfCast<ILayer>(params->Get_Value("Таблица"), "ILayer");
  const bool combined = params->CheckValue("ОбъединитьЗаявкиДоИПосле") &&
                        params->Get_Value("ОбъединитьЗаявкиДоИПосле").AsBool();
  // Asked of the cursor as it stands, so the cursor has to be on the basis being prepared. The
  // answer decides whether the Dist and NotDist families and "CntRecFromNextBasis" exist at all.
  const bool lower = cursor->HasNextBasis();
  TStaticSet* data = table->GetData();
  if (!data) throw EStaticSetExpected(kPrepareTableClass, "Perform", "в Table.Data требуется TStaticSet");
  Ptr<ILayerDescription> description = table->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) throw Exception(std::string(kPrepareTableClass) + ".Perform: у слоя " + table->GetAlias() + " нет описания полей");

  if (fields->Find("FacialAccCls")) {
    fields->Edit();
    fields->SetReadOnly(false);
    fields->Post();
  }
  // The heading of the current block: "Заявка №" with the number when a request row is at hand,
  // plain "Заявка" when the request is missing, closed or empty. The amendment's name is optional
  // and stays empty without its field.
  std::string title = "Заявка", amendmentName;
  if (params->CheckValue("Заявка") && !params->Get_Value("Заявка").IsClear())
    if (Ptr<ILayer> request = ItfCast<ILayer>(params->Get_Value("Заявка"), "ILayer"))
      if (TStaticSet* r = request->GetData(); r && r->Active() && !r->IsEmpty()) {
        title = "Заявка №" + r->FieldByName("Номер")->AsString();
        if (TField* name = r->FindField("Поправка_Имя")) amendmentName = name->AsString();
      }
  std::vector<std::string> sums;
  for (const auto& item : itemsOfBalanceMapping(params->Get_Value("ПоляСумм").AsString())) sums.push_back(item.first);

  // The filter is dropped before the copy so that the copy is taken from the whole set; the
  // dataset is closed right after it, and rows left out here would be lost.
  data->SetFiltered(false);
  data->SetFilter("");
  Ptr<TStaticSet> copy = copyOfBalance(*data);
  data->Close();

  // The order matters: old generated columns go first, then the links that are left, then the
  // original columns become read-only. The new blocks come last, so none of these passes touches
  // their links or flags.
  DeleteModifFields(*fields);
  BrokeLinkIfFieldNameStartsWith(*fields);
  SetColumnsReadonly(*fields, 0, 989999999, "Примечание");
  if (params->CheckValue("СкрытыеКлючи")) HideColumnsFromBasisSettings(*fields, params->Get_Value("СкрытыеКлючи").AsString());

  // Holds, per sum, the name of the last end column made so far. It starts with the before ends,
  // is overwritten with the current ends, and hands them to the after block.
  std::vector<std::string> ends;
  for (std::size_t i = 0; i < sums.size(); ++i)
    ends.push_back(AppendColumnForBeforeOperData(*fields, kBeforeBase + 10 * static_cast<int>(i), sums[i]));
  AppendTitleColumnForModif(*fields, 990101000, "ИзменениеСуммыДо", false, "Изменение суммы");
  // In the combined mode PrepareBasis puts the changes of earlier and later requests together in
  // this block, hence the other heading and the hidden after block.
  AppendTitleColumnForModif(*fields, 990100000, "ЗаявкиДо", false, combined ? "Иные изменения" : "Заявки до");
  AppendTitleColumnForModif(*fields, 990102000, "КонечнаяСуммаДо", false, "Конечная сумма");
  for (std::size_t i = 0; i < sums.size(); ++i)
    ends[i] = AppendColumnForOperData(*fields, kCurrentBase + 10 * static_cast<int>(i), sums[i], ends[i]);
  AppendTitleColumnForModif(*fields, 990201000, "ИзменениеСуммы", false, "Изменение суммы");
  AppendTitleColumnForModif(*fields, 990200000, "Заявка", false, title);
  AppendTitleColumnForModif(*fields, 990202000, "КонечнаяСумма", false, "Конечная сумма");
  if (lower) AppendFldCount(*fields, 990000000, "CntRecFromNextBasis", "Количество записей 1");
  AppendTitleColumnForModif(*fields, 990000000, "Поправка1", false, amendmentName);
  AppendFldCount(*fields, 990000000, "Count", "Количество записей");
  AppendFldCount(*fields, 990000000, "ЗаписьВставлена", "ЗаписьВставлена");
  for (std::size_t i = 0; i < sums.size(); ++i)
    AppendColumnForAfterOperData(*fields, kAfterBase + 10 * static_cast<int>(i), sums[i], ends[i], combined, lower);
  AppendTitleColumnForModif(*fields, 990301000, "ИзменениеСуммыПосле", combined, "Изменение суммы");
  AppendTitleColumnForModif(*fields, 990300000, "ЗаявкиПосле", combined, "Заявки после");
  AppendTitleColumnForModif(*fields, 990302000, "КонечнаяСуммаПосле", combined, "Конечная сумма");
  if (lower) {
    AppendTitleColumnForModif(*fields, 990400000, "РаспредСумма", false, "Распределенная сумма");
    AppendTitleColumnForModif(*fields, 990500000, "НеРаспредСумма", false, "Не распределенная сумма");
  }
  for (const char* system : {"Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
    if (fields->Find(system)) fields->Delete();

  table->Customize(table->GetLayerOptions());
  // Fetched again after Customize so that the code below works on the dataset the layer has now,
  // not on the pointer taken before.
  data = table->GetData();
  data->SetIndexFieldNames("");
  // Activates the links of the base sum and its end columns, the ones that carry a total into the
  // next.
  for (const std::string& n : sums)
    for (const char* suffix : {"", "EndBefore", "End", "EndAfter"}) SetLinkActive(*table, n + suffix);
  if (lower)
    for (const char* n : {"Сумма", "Сумма1", "Сумма2"}) SetLinkActive(*table, std::string(n) + "Dist");
  // The family columns are written by their links (the dereference's
  // synchronization too): the user is kept out of them by their
  // descriptions, not by their fields.
  for (const std::string& n : sums)
    for (const char* suffix : {"UpdBefore", "EndBefore", "Upd", "End", "UpdAfter", "EndAfter", "Dist", "NotDist"})
      if (TField* f = data->FindField(n + suffix)) f->SetReadOnly(false);

  // Bit 0x40 is cleared on both branches; what differs is the moment, before the open when
  // IsKelv() holds and after it otherwise. The two tests have to stay on either side of the open.
  if (IsKelv()) data->SetOptions(data->Options() & ~0x40u);
  openEmptyBalance(*data);
  if (!IsKelv()) data->SetOptions(data->Options() & ~0x40u);

  Ptr<IController> counter = Make<TSetCountFldToBasisController>();
  // The counter is attached for this one pump and detached on both paths. Left attached, it would
  // set "Count" back to 1 on rows loaded later, after grouping has added to it.
  table->ConnectController("ЗакачкаЗаписи", counter);
  try {
    // Rows return as unmodified, so refilling the table does not make them pending changes.
    data->PumpData(*copy, usUnmodified);
  } catch (...) {
    table->DisconnectController("ЗакачкаЗаписи", counter);
    throw;
  }
  table->DisconnectController("ЗакачкаЗаписи", counter);
  if (Ptr<ILayerCustomizer> customizer = table->GetCustomizer()) customizer->SetEditMode(static_cast<TLayerEditMode>(2));
  data->SetFiltered(true);
}

// ---- Regrouping operation data into a basis ----------------------------------------------

class TGroupOperDataToBasisController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGroupOperDataToBasisController", params, {"Модель"});
    Ptr<ITruncBalanceManItf> man = ItfCast<ITruncBalanceManItf>(params->Get_Value("Модель"), "ITruncBalanceManItf");
    RecalcSums(*man, true);
  }
};

}  // namespace

// Adds two sources to the current basis: the detail rows of each shown operation, which go to the
// Upd columns, and the rows of the next basis, which go to the Dist columns. The End columns are
// not computed here; RecalcAllCalcSummsByGroup has to follow. It throws when there is no current
// basis, while a missing operations list just leaves that part out.
void RecalcSums(ITruncBalanceManItf& manager, bool withLowerBasis) {
  Ptr<IBasisesCursor> cursor = manager.Get_PropValue("КурсорПоБазисам").AsItf<IBasisesCursor>();
  Ptr<ILayer> basis = manager.Get_BasisCurrent();
  TStaticSet* target = basis ? basis->GetData() : nullptr;
  if (!target) throw EStaticSetExpected("uTruncBalanceTable", "RecalcSums", "нет текущего базиса");
  Ptr<ILayer> opers = manager.Get_OpersList();
  // The key mapping of the basis being regrouped (the manager's moves down
  // and back change it).
  const std::string keysMapping = manager.Get_KeysMapping();
  TStaticSet* ops = opers ? opers->GetData() : nullptr;
  std::string filter;
  bool filtered = false;
  if (ops) {
    ops->BeginUpdate();
    filter = ops->Filter();
    filtered = ops->Filtered();
  }
  // Called on both exits. It puts the list's filter back and closes the BeginUpdate above, so an
  // early return added between them would leave the list locked and narrowed.
  auto restore = [&] {
    if (!ops) return;
    ops->SetFilter(filter);
    ops->SetFiltered(filtered);
    ops->EndUpdate();
  };
  try {
    if (ops) {
      const std::string shown = "Показать_Скрыть = 1";
      ops->SetFiltered(true);
      // The existing filter is bracketed so that an "or" inside it cannot escape the added
      // condition: "A=1 or B=2" becomes "(A=1 or B=2) and (Показать_Скрыть = 1)".
      ops->SetFilter(Trim(filter).empty() ? shown : "(" + filter + ") and (" + shown + ")");
      const std::string options =
          OperDataGroupOptions(manager.Get_KeysMapping(), manager.Get_HiddenKeyFields(), manager.Get_SumMapping());
      for (ops->First(); !ops->Eof(); ops->Next()) {
        // The detail is asked for anew on each row, because it belongs to the list's current
        // operation. A missing or closed detail adds nothing.
        Ptr<ILayer> detail = opers->GetDetail("ОписаниеОперации");
        TStaticSet* rows = detail ? detail->GetData() : nullptr;
        if (rows && rows->Active()) target->GroupData(rows, options);
      }
    }
    if (withLowerBasis && cursor && cursor->HasNextBasis()) {
      // The cursor comes back to the basis being regrouped whatever
      // happens below it, a failing move down included.
      struct TBack {
        ITruncBalanceManItf& man;
        ILayer* home;
        // Does nothing if the move down did not happen. Otherwise reading "ПредыдущийБазис" is
        // itself the move back, by one step. Exceptions are swallowed because a destructor that
        // throws, above all during unwinding, ends the program.
        ~TBack() {
          if (man.Get_BasisCurrent().get() == home) return;
          try {
            man.Get_PropValue("ПредыдущийБазис");
          } catch (...) {
          }
        }
      } back{manager, basis.get()};
      // Reading this property moves the manager's cursor to the next basis; from here to the end
      // of the block the manager answers for that basis, not for the one being regrouped.
      Ptr<ILayer> lower = manager.Get_PropValue("СледующийБазис").AsItf<ILayer>();
      TStaticSet* low = lower ? lower->GetData() : nullptr;
      if (low) {
        // Mixes two sides deliberately: keysMapping was saved before the move and describes the
        // target, while the two group mappings are read with the cursor on the lower basis. Keep
        // this after the move.
        const std::string options = LowerBasisGroupOptions(keysMapping, manager.Get_KeysMappingForGroup(),
                                                           manager.Get_SumsMappingForGroup());
        // The column exists when the lower basis has a basis below itself. A row made purely from
        // below has equal counters, for example 2 and 2, and is left out; one with a record of its
        // own, 3 against 2, passes. Without the column no such rows can be told apart and the
        // whole set is grouped.
        if (low->FindField("CntRecFromNextBasis")) {
          const std::string lowFilter = low->Filter();
          const bool lowFiltered = low->Filtered();
          try {
            low->SetFilter("(Count > CntRecFromNextBasis)");
            low->SetFiltered(true);
            target->GroupData(low, options);
          } catch (...) {
            low->SetFilter(lowFilter);
            low->SetFiltered(lowFiltered);
            throw;
          }
          low->SetFilter(lowFilter);
          low->SetFiltered(lowFiltered);
        } else {
          target->GroupData(low, options);
        }
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Groups the basis into itself through a copy, since one dataset cannot be read and rewritten at
// once. insert=false suits this: the keys come from the basis's own rows, so no new row is called
// for. hasLowerBasis has to match the value used when the columns were made, as NDist and NNotDist
// exist only then.
void RecalcAllCalcSummsByGroup(ILayer& basis, const std::string& keysMapping, const std::string& sumMapping,
                               bool hasLowerBasis) {
  TStaticSet* data = basis.GetData();
  if (!data) throw EStaticSetExpected("uTruncBalanceTable", "RecalcAllCalcSummsByGroup", "в Basis.Data требуется TStaticSet");
  Ptr<TStaticSet> copy = copyOfBalance(*data);
  data->GroupData(copy.get(), "insert=false;default=false;keys=" + GetGroupMapping(keysMapping, sumMapping, hasLowerBasis));
}

// ---- The manager's preparation ----------------------------------------------------------

namespace {

constexpr const char* kBalPrepareUnit = "uTruncBalanceTable";
constexpr const char* kBalAmendmentsAlias = "РеестрПоправок.ПоправкиКЗакону.Поправки";
constexpr const char* kBalRequestsAlias = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr const char* kBalSettingsAlias = "РеестрПоправок.Настройки";
constexpr const char* kOnlyApprovedKey = "ТаблицаБалансировкиПоправок.ПрименятьТолькоУтвержденныеПоправки";

// For steps that must not be skipped: a controller that cannot be created is an error here, not a
// silent pass.
void runBalanceNamed(const std::string& name, IParamValues* bag) {
  Ptr<IController> c = CreateController(name);
  if (!c) throw EBaseException(kBalPrepareUnit, "", "нет контроллера " + name);
  c->Perform(bag);
}

// Answers nullptr when the factory cannot make the layer, and leaves it to the caller whether that
// is an error: the settings fall back to a default, the amendments and requests throw.
Ptr<ILayer> openBalanceLayer(const char* alias, const Ptr<IVariables>& context) {
  Ptr<ILayer> layer;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) || !layer) return nullptr;
  layer->Open(context, false);
  return layer;
}

// A missing layer or a missing key means true, the stricter choice. A key that is present but
// blank means false, as do "0", "false" and "нет" in whatever case and with spaces around them;
// other text means true.
bool onlyApprovedOfBalance() {
  Ptr<ILayer> settings = openBalanceLayer(kBalSettingsAlias, nullptr);
  TStaticSet* data = settings ? settings->GetData() : nullptr;
  if (!data || !data->Locate("Ключ", Variant(kOnlyApprovedKey))) return true;
  const std::string v = UpperCase(Trim(data->FieldByName("Значение")->AsString()));
  return !(v == "0" || v == "FALSE" || v == "НЕТ" || v.empty());
}

// A missing field and a null both give 0, so callers cannot tell them from a stored zero.
std::int64_t intOfBalance(TStaticSet& data, const char* field) {
  TField* f = data.FindField(field);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

Ptr<IVariables> requestLimits(TTruncBalanceMan& man, TStaticSet& request) {
  Ptr<IVariables> vars = CoVariables::Create();
  if (man.Get_IsUseFacialAccClsCondition()) {
    // A zero class, which is also what an absent one reads as, sets no limit. The bag is returned
    // empty then, not null.
    const std::int64_t cls = intOfBalance(request, "FacialAccCls");
    if (cls != 0) vars->SetValue("$Layer.FacialAccCls", Variant(cls));
  }
  return vars;
}

// Applies the other amendments of the same project to the freshly opened basis. It runs before the
// rows are regrouped, so the changes take part in that grouping. The request row must be current
// in the given layer, because the amendment, the build and the request id are read from it.
void applyCorrections(TTruncBalanceMan& man, ILayer& requests, ILayer& basis) {
  const bool onlyApproved = onlyApprovedOfBalance();
  TStaticSet& request = *requests.GetData();
  const std::int64_t amendment = intOfBalance(request, "Поправка_ИД");
  const std::int64_t build = intOfBalance(request, "Сборка_Код");
  Ptr<IObjectCache> cache = man.Get_Cache();
  cache->Put("ПоправкаИД", Variant(amendment), false);
  cache->Put("ЗаявкаИД", Variant(intOfBalance(request, "ИД")), false);
  cache->Put("КодСборки", Variant(build), false);
  Ptr<IVariables> limits = requestLimits(man, request);

  // The kept layer serves while the build and the amendment stay the same.
  Ptr<ILayer> amendments = man.Get_AmendmentsLayer();
  if (!amendments || man.Get_AmendmentsBuild() != build || man.Get_AmendmentsFor() != amendment) {
    Ptr<IVariables> vars = CoVariables::Create();
    vars->SetValue("$Layer.Сборка_Код", Variant(build));
    amendments = openBalanceLayer(kBalAmendmentsAlias, vars);
    if (!amendments)
      throw Exception(std::string("Ошибка применения поправок: не могу создать слой ") + kBalAmendmentsAlias);
    // The layer and its key are stored together; a layer kept under an old key would serve the
    // wrong build or amendment on the next call.
    man.Set_AmendmentsLayer(amendments);
    man.Set_AmendmentsKey(build, amendment);
    TStaticSet& a = *amendments->GetData();
    // The project is read from the amendment's row before the range is set, and the range then
    // narrows the kept layer to that project. Later calls with the same key reuse the range.
    if (a.LocateInt("ИД", amendment)) {
      const std::int64_t document = intOfBalance(a, "Проект_ИД");
      a.SetIndexFieldNames("Проект_ИД");
      a.SetRange({Variant(document)}, {Variant(document)});
    }
  }
  TStaticSet& a = *amendments->GetData();
  // Locates again because a reused layer may stand on another row. An amendment that is not listed
  // is logged and ends the step without an error; the preparation goes on without the others.
  if (!a.LocateInt("ИД", amendment)) {
    LogEvent("Применение поправок к базису " + basis.GetAlias() + ": поправка " + std::to_string(amendment) +
                 " не найдена в реестре поправок, иные поправки не применяются",
             llWarning);
    return;
  }
  const std::int64_t document = intOfBalance(a, "Проект_ИД");
  std::vector<std::string> ids;
  a.DisableControls();
  try {
    // With amendments 5, 7 and 9 in the range, 5 being the current one and 9 lacking an
    // AcceptDate, the list is "7" under the approved-only setting and "7,9" without it.
    for (a.First(); !a.Eof(); a.Next()) {
      const std::int64_t id = intOfBalance(a, "ИД");
      if (id == amendment) continue;
      if (onlyApproved && a.FieldByName("AcceptDate")->IsNull()) continue;
      ids.push_back(std::to_string(id));
    }
  } catch (...) {
    a.EnableControls();
    throw;
  }
  a.EnableControls();
  if (ids.empty()) return;
  const std::string list = joinBalance(ids, ",");
  cache->Put("ПоправкиИД", Variant(list), false);
  // The basis layer itself is handed over, so no answer is read back. applyActionQuery works
  // differently and groups a returned layer.
  Ptr<IParamValues> bag = NewParams({{"Документ.ИД", Variant(document)},
                                     {"Слой", Variant(Ptr<IInterface>(&basis))},
                                     {"Поправки.Список", Variant(list)},
                                     {"ПараметрыОграниченийЗаявок", Variant(Ptr<IInterface>(limits))}});
  runBalanceNamed("РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки", bag.get());
}

enum class TActionKind { Combined, Before, After };

// Gathers the other requests of the same amendment and groups their rows into the before or after
// columns. Those columns must exist already, so "ПодготовитьСлой" has to run first. The layer may
// be the caller's own request layer, so its index, range and row are put back.
void applyActionQuery(TTruncBalanceMan& man, ILayer& requests, ILayer& basis, TActionKind kind) {
  TStaticSet& r = *requests.GetData();
  const std::int64_t amendment = intOfBalance(r, "Поправка_ИД");
  const std::int64_t current = intOfBalance(r, "ИД");
  const std::string index = r.IndexFieldNames();
  // The largest signed 32-bit value, used as the open upper end for priority and number in the
  // ranges below.
  constexpr std::int64_t top = 2147483647;
  std::vector<std::string> ids;
  r.BeginUpdate();
  try {
    if (man.Get_IsUseFacialAccClsCondition()) {
      const std::int64_t cls = intOfBalance(r, "FacialAccCls");
      // The upper bound widens the range from the request's own class to the value
      // UpLastNullsClsVal returns for it. In this branch the class comes before the priority in
      // the index, so it also comes first in deciding which requests stand before or after.
      const std::int64_t upper = UpLastNullsClsVal(cls, kFacialAccClsMask);
      r.SetIndexFieldNames("Поправка_ИД;FacialAccCls;Приоритет;Номер");
      r.SetRange({Variant(amendment), Variant(cls), Variant(0), Variant(0)},
                 {Variant(amendment), Variant(upper), Variant(top), Variant(top)});
    } else {
      r.SetIndexFieldNames("Поправка_ИД;Приоритет;Номер");
      r.SetRange({Variant(amendment), Variant(0), Variant(0)}, {Variant(amendment), Variant(top), Variant(top)});
    }
    bool after = false;
    for (r.First(); !r.Eof(); r.Next()) {
      const std::int64_t id = intOfBalance(r, "ИД");
      // Position in the index order decides what is before and after. For 11, 12, 13 with 12
      // current, Before takes 11, After takes 13 and Combined both. This test precedes the
      // RejectDate test so that a rejected current request still marks its place.
      if (id == current) {
        if (kind == TActionKind::Before) break;
        after = true;
        continue;
      }
      if (!r.FieldByName("RejectDate")->IsNull()) continue;
      if (kind == TActionKind::After && !after) continue;
      ids.push_back(std::to_string(id));
    }
  } catch (...) {
    // The range is lifted before the index changes, and the row is located last, once the full set
    // is back. The normal path below repeats the same sequence; keep the two alike.
    r.CancelRange();
    r.SetIndexFieldNames(index);
    r.LocateInt("ИД", current);
    r.EndUpdate();
    throw;
  }
  r.CancelRange();
  r.SetIndexFieldNames(index);
  r.LocateInt("ИД", current);
  r.EndUpdate();
  if (ids.empty()) return;
  Ptr<IParamValues> bag = NewParams({{"Поправка.ИД", Variant(amendment)},
                                     {"Заявки.Список", Variant(joinBalance(ids, ","))},
                                     {"Слой.Алиас", Variant(basis.GetAlias())},
                                     {"ВыбратьТолькоЗаявки", Variant(true)}});
  runBalanceNamed("РеестрПоправок.ПоправкиКЗакону.ПрименитьЗаявки", bag.get());
  // No "Слой" in the bag, or one without data, means nothing to add and is not an error.
  if (!bag->CheckValue("Слой")) return;
  Ptr<ILayer> answer = bag->Get_Value("Слой").AsItf<ILayer>();
  TStaticSet* rows = answer ? answer->GetData() : nullptr;
  if (!rows) return;
  // Combined shares "UpdBefore" with Before, which is why the after columns can be hidden in that
  // mode.
  basis.GetData()->GroupData(rows, ActionGroupOptions(man.Get_KeysMapping(), man.Get_HiddenKeyFields(),
                                                     man.Get_SumMapping(),
                                                     kind == TActionKind::After ? "UpdAfter" : "UpdBefore"));
}

}  // namespace

// Fills a closed basis from start to finish: open, apply other amendments, regroup by keys, build
// the columns, add other requests, group operations and the lower basis, recompute totals. An
// active basis is returned untouched, so it must be closed to be prepared again. Without a current
// request it throws before opening anything.
void PrepareBasis(TTruncBalanceMan& man, const Ptr<ILayer>& basis) {
  if (!basis) return;
  if (TStaticSet* d = basis->GetData(); d && d->Active()) return;
  Ptr<ILayer> correction = man.Get_Correction();
  TStaticSet* request = correction ? correction->GetData() : nullptr;
  if (!request || !request->Active() || request->IsEmpty())
    throw EBaseException(kBalPrepareUnit, "PrepareBasis", "не задана заявка");
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Version.Сборка", Variant(intOfBalance(*request, "Сборка_Код")));
  context->SetValue("$Layer.Сотояние", Variant(1));
  if (man.Get_IsUseFacialAccClsCondition())
    context->SetValue("$Layer.FacialAccCls", Variant(intOfBalance(*request, "FacialAccCls")));
  basis->Open(context, false);

  applyCorrections(man, *correction, *basis);

  // Read while the manager still answers for this basis: the grouping step below moves the cursor
  // down and back. The saved copies also serve the final recalculation.
  const std::string keys = man.Get_KeysMapping(), sums = man.Get_SumMapping(), hidden = man.Get_HiddenKeyFields();
  {
    TStaticSet& data = *basis->GetData();
    // Collapses rows with equal keys: two rows of one key with 10 and 5 become one row with 15.
    // The target is reopened empty, so the old detailed rows do not stay beside the grouped ones.
    Ptr<TStaticSet> copy = copyOfBalance(data);
    data.Close();
    openEmptyBalance(data);
    data.GroupData(copy.get(), "insert=true;keys=" + ParsingKeys(keys, hidden) + ";" + ParsingSums(sums));
  }

  Ptr<IBasisesCursor> cursor = man.Get_BasisesCursor();
  Ptr<IParamValues> bag = NewParams({{"Таблица", Variant(Ptr<IInterface>(basis))},
                                     {"ПоляСумм", Variant(sums)},
                                     {"КурсорПоБазисам", Variant(Ptr<IInterface>(cursor))},
                                     {"Заявка", Variant(Ptr<IInterface>(correction))},
                                     {"СкрытыеКлючи", Variant(hidden)},
                                     {"ОбъединитьЗаявкиДоИПосле", Variant(man.Get_IsCombineAfterBeforeAction())}});
  // Runs after the regrouping, so the rows it copies back, and gives a "Count" of 1, are the
  // grouped ones.
  runBalanceNamed(std::string(kTruncBalancePrefix) + "ПодготовитьСлой", bag.get());

  if (man.Get_EnableAfterBeforeAction()) {
    // With the interface filter on, the requests are taken as the caller's layer holds them.
    // Otherwise the register is opened afresh and moved to the same request, because
    // applyActionQuery takes the amendment and the place in the order from the current row.
    Ptr<ILayer> requests = correction;
    if (!man.Get_InterfaceFilter()) {
      requests = openBalanceLayer(kBalRequestsAlias, nullptr);
      if (!requests || !requests->GetData()->LocateInt("ИД", intOfBalance(*request, "ИД")))
        throw EBaseException(kBalPrepareUnit, "PrepareBasis", "заявка не найдена в реестре поправок");
    }
    if (man.Get_IsCombineAfterBeforeAction()) {
      applyActionQuery(man, *requests, *basis, TActionKind::Combined);
    } else {
      applyActionQuery(man, *requests, *basis, TActionKind::Before);
      applyActionQuery(man, *requests, *basis, TActionKind::After);
    }
  }

  // Comes after the other requests and before the totals: the recalculation below reads the Upd
  // and Dist columns that these steps fill. It also relies on the cursor being back on this basis
  // when HasNextBasis is asked.
  Ptr<IParamValues> group = NewParams({{"Модель", Variant(Ptr<IInterface>(static_cast<ITruncBalanceManItf*>(&man)))}});
  runBalanceNamed(std::string(kTruncBalancePrefix) + "ГруппироватьДанныеОперацииКБазису", group.get());
  RecalcAllCalcSummsByGroup(*basis, keys, sums, cursor && cursor->HasNextBasis());

  // Dereferences run before the computed fields, and both come after the last regrouping, so that
  // they work on the final rows.
  runBalanceNamed("Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовкиСОбновлениемКэша",
                  NewParams({{"Layer", Variant(Ptr<IInterface>(basis))}}).get());
  runBalanceNamed("Платформа.Слои.ПересчитатьВычислимыеПоля", NewParams({{"Слой", Variant(Ptr<IInterface>(basis))}}).get());
}

// Makes a new instance per call. Class names are compared exactly, case included, and an unknown
// one gives nullptr.
Ptr<IController> MakeTruncBalancePrepareController(const std::string& className) {
  if (className == "TPrepareTruncBalanceTable") return Make<TPrepareTruncBalanceTable>();
  if (className == "TGroupOperDataToBasisController") return Make<TGroupOperDataToBasisController>();
  return nullptr;
}

}  // namespace vt
