// Record links of a layer: the links layer opened with the links that
// touch the layer, and the linking of records one to one, one to many,
// many to one, many to many and by matching keys.

#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayerHandlers.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/automation/HostAdapters.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kVersionParam = "$Version.ВерсияДанных";
// GetRecordLinks stores the filter text under this key and TLinksCondition reads it back, so both
// must use the same name.
constexpr const char* kLinksConditionParam = "Condition";
// Work-table rows that no left record matched (the count of a row made
// from the right side alone is null).
constexpr const char* kNoLeftFilter = "(__LeftCNT__=0) or (__LeftCNT__ is null)";


// Splits on commas and trims each item, keeping empty ones: "4, 7" gives "4" and "7", "4," gives
// "4" and an empty item, and an empty text gives one empty item. The result therefore has at least
// one element.
std::vector<std::string> splitCommaLayerRecordLinks(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t p = text.find(',', start);
    out.push_back(Trim(text.substr(start, p == std::string::npos ? std::string::npos : p - start)));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

bool isInteger(const std::string& s) {
  std::int64_t v = 0;
  return TryTextToInt64(s, v);
}

// Turns the text form of a condition in the links layer's context into
// the filter of its open.
class TLinksCondition : public TConditionController {
 public:
  // Leaves the condition as it was when there are no parameters, the entry is absent, or its value
  // is not a non-empty string; only a usable text is parsed and replaces it.
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override {
    Ptr<IVariables> params = event ? event->Get_Params() : nullptr;
    if (!params || !params->Has(kLinksConditionParam)) return;
    const Variant v = params->Value(kLinksConditionParam);
    if (!v.IsString() || v.AsString().empty()) return;
    condition = GetLayerConditionConstructor()->ParseCondition(v.AsString());
  }
};

// The layer's own manager is preferred, and the general lookup is used only when the layer has
// none of this type. The result may still be null, which GetRecordLinks checks.
Ptr<TLayersManager> managerOf(ILayer& layer) {
  if (Ptr<IInterface> m = layer.GetManager())
    if (Ptr<TLayersManager> t = m.as<TLayersManager>()) return t;
  return FindLayersManager();
}

// The value of a variables entry as text; empty for null.
std::string textOf(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Unlike textOf, gives the word NULL for a null value, because the result is pasted into a mapping
// string where an empty item would leave nothing after the equals sign.
std::string versionText(const Variant& v) { return v.IsClear() ? std::string("NULL") : v.AsString(); }

// Builds an in-memory set with one row per listed ID, all sharing one layer and version, so that a
// plain list can be grouped like a layer's data. For example "4,7" with layer 12 gives rows (4,
// 12) and (7, 12). LayerVersion stays null when the version is empty or the word NULL.
Ptr<TStaticSet> idBuffer(const std::string& ids, const std::string& layer, const std::string& version) {
  auto buffer = Make<TStaticSet>();
  for (const char* name : {"ID", "LayerRef", "LayerVersion"}) buffer->AddFieldDef(name, TFieldType::ftInteger);
  buffer->Open();
  for (const std::string& id : splitCommaLayerRecordLinks(ids)) {
    buffer->Append();
    buffer->FieldByName("ID")->SetAsString(id);
    buffer->FieldByName("LayerRef")->SetAsString(layer);
    if (!version.empty() && version != "NULL") buffer->FieldByName("LayerVersion")->SetAsString(version);
    buffer->Post();
  }
  return buffer;
}

// The set takes ownership of the field. Callers add such fields before opening the set.
void addIntField(TStaticSet& set, const std::string& name) {
  auto f = std::make_unique<TIntegerField>();
  f->SetFieldName(name);
  set.AddField(std::move(f));
}

// Removes rows by a temporary filter: those that match it, or with hidden set those it hides. The
// filter is then reset to empty rather than to an earlier one, so a caller's own filter does not
// survive the call.
void removeFiltered(TStaticSet& set, const std::string& filter, bool hidden) {
  set.SetFilter(filter);
  set.SetFiltered(true);
  if (hidden)
    set.ClearHide();
  else
    set.Clear();
  set.SetFiltered(false);
  set.SetFilter("");
}

}  // namespace

// Throws on the first item that is not an integer, naming it and the kind of value given in what.
// A single number passes as a list of one.
void CheckIntegerList(const std::string& text, const char* what) {
  for (const std::string& item : splitCommaLayerRecordLinks(text))
    if (!isInteger(item))
      throw Exception(std::string("TLayer::LinkRecord: ") + what + " должен быть целым числом: \"" + item + "\"");
}

// Returns only what the layer already holds and never opens the links; null also when the object
// is not a TLayer.
Ptr<ILayer> HeldRecordLinksOf(ILayer& layer) {
  auto* t = dynamic_cast<TLayer*>(&layer);
  return t ? t->HeldRecordLinks() : nullptr;
}

// Opens the links layer on the first call with create set and keeps it for later calls. With
// create false the result is whatever is held, possibly null. While the layer's own data is not
// active the result is null even if links are held.
Ptr<ILayer> TLayer::GetRecordLinks(bool create) {
  if (!data_ || !data_->Active()) return nullptr;
  if (!recordLinks_ && create) {
    Ptr<TLayersManager> manager = managerOf(*this);
    if (!manager) throw Exception("TLayer::GetRecordLinks: нет менеджера слоёв");
    Ptr<ILayer> links;
    manager->CreateLayer(Variant(kRecordLinksAlias), lobNoLinkedFields, links);
    if (!links) throw Exception(std::string("TLayer::GetRecordLinks: не создан слой ") + kRecordLinksAlias);
    // A calculated layer starts with an empty set of links, and no condition is built from its ID.
    if (IsCalculatedLayer()) {
      links->OpenEmpty();
    } else {
      const std::string id = std::to_string(GetLayerID());
      // The layer may stand on either side of a link, so both sides are tested. For layer 12 the
      // text is "LeftLayer=12 OR RightLayer=12".
      std::string condition = "LeftLayer=" + id + " OR RightLayer=" + id;
      if (description_ && description_->GetUseVersions() && contextParams_ && contextParams_->Has(kVersionParam)) {
        const std::string version = Trim(textOf(contextParams_->Value(kVersionParam)));
        if (!version.empty()) {
          if (!isInteger(version))
            throw Exception("TLayer::GetRecordLinks: версия данных должна быть целым числом: \"" + version + "\"");
          // Each version is tied to its own side: for layer 12 and version 3, "(LeftLayer=12 AND
          // LeftVersion=3) OR (RightLayer=12 AND RightVersion=3)". The version of the record at
          // the other end does not matter.
          condition = "(LeftLayer=" + id + " AND LeftVersion=" + version + ") OR (RightLayer=" + id +
                      " AND RightVersion=" + version + ")";
        }
      }
      Ptr<IVariables> context = CoVariables::Create();
      context->SetValue(kLinksConditionParam, Variant(condition));
      // The caller's-condition handler of the standard handlers reads the
      // same "Condition"; without it the layer reads it itself.
      if (!GetLayerHandlerCreator("TUserConditionController"))
        links->ConnectController(kLayerConditionsEvent, Make<TLinksCondition>());
      links->Open(context, false);
    }
    // Stored only after the open has succeeded, so an exception above leaves nothing held and the
    // next call starts again.
    recordLinks_ = links;
  }
  return recordLinks_;
}

// Links this layer's records with those described by other and returns whether links were added.
// It first works out the two sides, then either appends one row directly or lets GroupData build
// the rows. Bad or missing parameters throw, while a null other or an empty layer where a current
// record is needed gives false.
bool TLayer::LinkRecord(const Ptr<IInterface>& other, int linkType, std::uint8_t flags, const std::string& keys) {
  if (!other) return false;
  std::string lId, lLayer, lVersion, rId, rLayer, rVersion;
  Ptr<TStaticSet> lBuffer, rBuffer;
  TStaticSet* lSet = nullptr;
  TStaticSet* rSet = nullptr;
  // Keys alone are enough to choose the grouping path, even when neither the one-to-many nor the
  // many-to-one flag is set.
  const bool multi = (flags & (rlfOneToMany | rlfManyToOne)) != 0 || !keys.empty();

  // A variables object names the records by ID, and anything else must be a layer or a data set
  // adapter. The ID form excludes keys, since bare IDs carry no key fields to match on.
  if (Ptr<IVariables> ids = other.as<IVariables>()) {
    if (!keys.empty()) throw Exception("TLayer::LinkRecord: несовместимый набор параметров: ключи связи и перечень ID");
    const bool leftGiven = ids->Has("LeftID");
    if (leftGiven) {
      lId = textOf(ids->Value("LeftID"));
    } else {
      if (!data_->Active() || data_->IsEmpty()) return false;
      TField* f = data_->FieldByName("ID");
      if (f->IsNull()) throw Exception("TLayer::LinkRecord: не заполнен ID текущей записи");
      lId = f->AsString();
    }
    if (ids->Has("LeftVersion")) lVersion = textOf(ids->Value("LeftVersion"));
    lLayer = ids->Has("LeftLayer") ? textOf(ids->Value("LeftLayer")) : std::to_string(GetLayerID());
    if (!ids->Has("RightID")) throw Exception("TLayer::LinkRecord: Не задан ID второй записи");
    if (!ids->Has("RightLayer")) throw Exception("TLayer::LinkRecord: Не задан LayerRef второй записи");
    rId = textOf(ids->Value("RightID"));
    rLayer = textOf(ids->Value("RightLayer"));
    if (ids->Has("RightVersion")) rVersion = textOf(ids->Value("RightVersion"));
    // Everything that goes into mapping strings is checked first.
    CheckIntegerList(lId, "идентификатор");
    CheckIntegerList(rId, "идентификатор");
    CheckIntegerList(lLayer, "идентификатор слоя");
    CheckIntegerList(rLayer, "идентификатор слоя");
    if (!lVersion.empty()) CheckIntegerList(lVersion, "версия");
    if (!rVersion.empty()) CheckIntegerList(rVersion, "версия");
    // A list on one side needs the flag that makes that side the many: LeftID "4,7" needs
    // rlfManyToOne, and a list in RightID needs rlfOneToMany. The direct path below can thus rely
    // on single numbers.
    if (lId.find(',') != std::string::npos && !(flags & rlfManyToOne))
      throw Exception("TLayer::LinkRecord: не задано связывание N-к-1, но передан перечень ID");
    if (rId.find(',') != std::string::npos && !(flags & rlfOneToMany))
      throw Exception("TLayer::LinkRecord: не задано связывание 1-к-N, но передан перечень ID");
    if (multi) {
      if (leftGiven) {
        lBuffer = idBuffer(lId, lLayer, lVersion);
        lSet = lBuffer.get();
      } else {
        lSet = data_.get();
      }
      rBuffer = idBuffer(rId, rLayer, rVersion);
      rSet = rBuffer.get();
    }
  } else {
    TStaticSet* otherSet = nullptr;
    Ptr<ILayer> otherLayer = other.as<ILayer>();
    if (otherLayer)
      otherSet = otherLayer->GetData();
    else
      otherSet = DataSetOfAdapter(other.get());
    if (!otherSet) throw Exception("TLayer::LinkRecord: в параметре слой передан неизвестный объект");
    lLayer = std::to_string(GetLayerID());
    // The LayerRef of the other set's current row wins over the ID of the layer itself. A bare
    // data set has no layer ID to fall back on, so without that field the call fails.
    if (otherSet->Active() && !otherSet->IsEmpty() && otherSet->FindField("LayerRef") &&
        !otherSet->FieldByName("LayerRef")->IsNull())
      rLayer = otherSet->FieldByName("LayerRef")->AsString();
    else if (otherLayer)
      rLayer = std::to_string(otherLayer->GetLayerID());
    else
      throw Exception("TLayer::LinkRecord: неизвестен LayerRef связываемой записи");
    // Unless many left records are linked, the left side is this layer's current record, so its ID
    // must be known now. The right side follows the same rule with rlfOneToMany.
    if (!(flags & rlfManyToOne)) {
      if (!data_->Active() || data_->IsEmpty()) return false;
      TField* f = data_->FieldByName("ID");
      if (f->IsNull()) throw Exception("TLayer::LinkRecord: не заполнен ID текущей записи");
      lId = f->AsString();
      if (TField* v = data_->FindField("LayerVersion")) lVersion = v->IsNull() ? std::string() : v->AsString();
    }
    if (!(flags & rlfOneToMany)) {
      TField* f = otherSet->Active() && !otherSet->IsEmpty() ? otherSet->FindField("ID") : nullptr;
      if (!f || f->IsNull()) throw Exception("TLayer::LinkRecord: не заполнен ID связываемой записи");
      rId = f->AsString();
      if (TField* v = otherSet->FindField("LayerVersion")) rVersion = v->IsNull() ? std::string() : v->AsString();
    }
    if (multi) {
      lSet = data_.get();
      rSet = otherSet;
    }
  }

  Ptr<ILayer> links = GetRecordLinks(true);
  TStaticSet& target = *links->GetData();
  const std::string type = std::to_string(linkType);

  if (!multi) {
    if (flags & rlfReverse) {
      std::swap(lId, rId);
      std::swap(lVersion, rVersion);
      std::swap(lLayer, rLayer);
    }
    auto num = [](const std::string& s) { return Variant(static_cast<long long>(std::stoll(s))); };
    const std::vector<Variant> key = {num(lId), num(lLayer), num(rId), num(rLayer), Variant(linkType)};
    // Versions are not part of the key: the same pair with the same link type counts as already
    // linked whatever its versions, and nothing is added.
    if (target.Locate("LeftID;LeftLayer;RightID;RightLayer;LinkType", key)) return false;
    target.Append();
    target.FieldByName("LeftID")->SetAsString(lId);
    target.FieldByName("RightID")->SetAsString(rId);
    target.FieldByName("LeftLayer")->SetAsString(lLayer);
    target.FieldByName("RightLayer")->SetAsString(rLayer);
    if (!lVersion.empty()) target.FieldByName("LeftVersion")->SetAsString(lVersion);
    if (!rVersion.empty()) target.FieldByName("RightVersion")->SetAsString(rVersion);
    target.FieldByName("LinkType")->SetAsInteger(linkType);
    target.Post();
    return true;
  }

  // Reversing exchanges the sides and also the two multiplicity flags, since one to many seen from
  // the other end is many to one. The reverse bit stays set, because the keyed branch needs it to
  // know which side holds the current record.
  if (flags & rlfReverse) {
    std::swap(lId, rId);
    std::swap(lVersion, rVersion);
    std::swap(lLayer, rLayer);
    std::swap(lSet, rSet);
    const bool oneToMany = flags & rlfOneToMany, manyToOne = flags & rlfManyToOne;
    flags = static_cast<std::uint8_t>((flags & ~(rlfOneToMany | rlfManyToOne)) | (oneToMany ? rlfManyToOne : 0) |
                                      (manyToOne ? rlfOneToMany : 0));
  }
  // Each of these is the right-hand part of a mapping item: a field name when the set has that
  // field, so that each row supplies its own value, otherwise a constant such as NULL or the
  // layer's number.
  const std::string rv = rSet->FindField("LayerVersion") ? "LayerVersion" : "NULL";
  const std::string rl = rSet->FindField("LayerRef") ? "LayerRef" : rLayer;
  const std::string lv = lSet->FindField("LayerVersion") ? "LayerVersion" : "NULL";
  const std::string ll = lSet->FindField("LayerRef") ? "LayerRef" : lLayer;
  // Link rows made by grouping get temporary (negative) identifiers as
  // rows appended by hand do, each its own, below every identifier held.
  std::int64_t nextId = -1000000;
  {
    TField* idField = target.FieldByName("ID");
    // Reads the row buffers directly, without moving the cursor. If the lowest ID held is
    // -1000005, numbering starts at -1000006; with nothing at or below -1000000 it starts at
    // -1000000.
    for (int i = 0; i < target.Relation().RecordCount(); ++i) {
      const Variant v = idField->GetBufValue(target.Relation().Buffer(i));
      if (!v.IsClear() && v.AsInt64() <= nextId) nextId = v.AsInt64() - 1;
    }
  }
  auto groupLinks = [&](TStaticSet* source, const std::string& mapping) {
    TCreateRecordHandler saved = target.OnCreateRecord();
    TField* idField = target.FieldByName("ID");
    // The earlier handler runs first, and an ID is assigned only if it left the field null. The
    // counter is captured by reference, so numbering continues across the repeated groupings of
    // the many-to-many branch.
    target.SetOnCreateRecord([&, saved, idField](TStaticSet& ds, TStaticSet* src, TRecordBuffer buf) {
      if (saved) saved(ds, src, buf);
      if (idField->GetBufValue(buf).IsClear() && idField->Sector()) idField->Sector()->SetBufInteger(buf, nextId--);
    });
    // The handler must be put back on both paths, because it refers to local variables of this
    // call.
    try {
      target.GroupData(source, mapping);
    } catch (...) {
      target.SetOnCreateRecord(saved);
      throw;
    }
    target.SetOnCreateRecord(saved);
  };
  // The same five fields identify a link here as in the Locate of the single-record path, so both
  // paths agree on what a duplicate is.
  const std::string linkKeys = "keys=LeftID,RightID,LeftLayer,RightLayer,LinkType; default=false; update=false; ";
  const std::string tail = "LinkType=" + type + "; $updatestatus=2;";

  if (!keys.empty()) {
    std::string k, m;
    GetKeysAndKeyMap(keys, k, m);
    // The work table pairs the sides by key: it has the left set's fields plus the right record's
    // ID, layer and version and a count of left records. The fields the left set lacks are added
    // too, since the left mapping fills them in any case.
    auto work = Make<TStaticSet>();
    work->AssignFields(*lSet);
    for (const char* f : {"__RightID__", "__RightLayer__", "__RightVersion__", "__LeftCNT__"}) addIntField(*work, f);
    if (!lSet->FindField("LayerVersion")) addIntField(*work, "LayerVersion");
    if (!lSet->FindField("LayerRef")) addIntField(*work, "LayerRef");
    work->Open();
    const std::string rightItems = "__RightID__=ID; __RightVersion__=" + rv + "; __RightLayer__=" + rl;
    const std::string leftItems = "ID=ID; LayerVersion=" + lv + "; LayerRef=" + ll;
    // The right side goes in first, one row per key and right record. The left grouping that
    // follows matches on the key alone, filling in the left ID and the count.
    work->GroupData(rSet, "keys=" + k + ",__RightID__,__RightLayer__; default=false; " + m + "; " + rightItems);
    auto groupLeft = [&](const std::string& mapping) {
      // The left set may be the caller's live data, so its view is saved and updates are bracketed
      // around the grouping; both are undone in reverse order, on failure as well.
      lSet->PushView();
      lSet->BeginUpdate();
      try {
        work->GroupData(lSet, mapping);
      } catch (...) {
        lSet->EndUpdate();
        lSet->PopView();
        throw;
      }
      lSet->EndUpdate();
      lSet->PopView();
    };
    groupLeft("keys=" + k + "; default=false; " + leftItems + "; __LeftCNT__=count(*);");
    removeFiltered(*work, kNoLeftFilter, false);
    // A count above one means several left records share a key and were merged into one row, which
    // loses all but one ID. The table is then rebuilt from the left side, one row per left record.
    if (flags & rlfManyToOne) {
      work->SetFilter("__LeftCNT__>1");
      work->SetFiltered(true);
      const bool several = !work->IsEmpty();
      work->SetFiltered(false);
      work->SetFilter("");
      if (several) {
        if (flags & rlfOneToMany) throw Exception("Связывание по ключам M-к-N не реализовано");
        work->EmptyDataSet();
        groupLeft("keys=" + k + ",ID,LayerRef; default=false; " + leftItems);
        // The right side's values by key go to every left record with that
        // key (grouping would reach only the first of them).
        auto byKey = Make<TStaticSet>();
        byKey->AssignFields(*work);
        byKey->Open();
        // Here the count is of right rows, not left ones. It is copied with the other values, so a
        // left row whose key has no match keeps a null count and is dropped by the same filter
        // afterwards.
        byKey->GroupData(rSet, "keys=" + k + "; default=false; " + m + "; " + rightItems + "; __LeftCNT__=count(*);");
        std::string keyFields = k;
        // The mapping takes key names separated by commas, while Locate takes them separated by
        // semicolons.
        std::replace(keyFields.begin(), keyFields.end(), ',', ';');
        const std::vector<std::string> keyNames = splitCommaLayerRecordLinks(k);
        for (work->First(); !work->Eof(); work->Next()) {
          std::vector<Variant> values;
          for (const std::string& n : keyNames) values.push_back(work->FieldByName(n)->Value());
          if (!byKey->Locate(keyFields, values)) continue;
          work->Edit();
          for (const char* f : {"__RightID__", "__RightVersion__", "__RightLayer__", "__LeftCNT__"})
            work->FieldByName(f)->SetValue(byKey->FieldByName(f)->Value());
          work->Post();
        }
        removeFiltered(*work, kNoLeftFilter, false);
      }
    }
    if (!(flags & (rlfOneToMany | rlfManyToOne))) {
      // One to one: only rows of the current record are kept. After a reversal that record is on
      // the right, hence the other field and rId.
      work->SetFilter((flags & rlfReverse) ? "__RightID__=" + rId : "ID=" + lId);
      work->SetFiltered(true);
      work->ClearHide();
      work->SetFiltered(false);
      if (!work->IsEmpty()) {
        work->First();
        // Keeps only the partner found in the first row. If current record 5 matched 20 and then
        // 21, only the link from 5 to 20 remains.
        work->SetFilter((flags & rlfReverse) ? "ID=" + work->FieldByName("ID")->AsString()
                                             : "__RightID__=" + work->FieldByName("__RightID__")->AsString());
        work->SetFiltered(true);
        work->ClearHide();
      }
      work->SetFiltered(false);
      work->SetFilter("");
    }
    // A row missing either side links nothing.
    removeFiltered(*work, "(ID is null) or (__RightID__ is null)", false);
    groupLinks(work.get(), linkKeys +
                                     "LeftID=ID; LeftLayer=LayerRef; LeftVersion=LayerVersion; RightID=__RightID__; "
                                     "RightLayer=__RightLayer__; RightVersion=__RightVersion__;" +
                                     tail);
  } else if ((flags & rlfOneToMany) && (flags & rlfManyToOne)) {
    // Runs one grouping per left record, with that record's ID and version as constants, so 2 left
    // and 3 right records give up to 6 links. Pairs already linked are matched by the link keys.
    for (lSet->First(); !lSet->Eof(); lSet->Next()) {
      TField* v = lSet->FindField("LayerVersion");
      groupLinks(rSet, linkKeys + "LeftID=" + lSet->FieldByName("ID")->AsString() + "; LeftLayer=" + lLayer +
                                 "; LeftVersion=" + (v ? versionText(v->Value()) : std::string("NULL")) + "; " +
                                 "RightID=ID; RightLayer=" + rl + "; RightVersion=" + rv + ";" + tail);
    }
  } else if (flags & rlfOneToMany) {
    groupLinks(rSet, linkKeys + "LeftID=" + lId + "; LeftLayer=" + lLayer + "; LeftVersion=" +
                               (lVersion.empty() ? std::string("NULL") : lVersion) + "; " + "RightID=ID; RightLayer=" +
                               rl + "; RightVersion=" + rv + ";" + tail);
  } else {
    // Many to one: the left rows supply their IDs and the single right record goes in as
    // constants.
    groupLinks(lSet, linkKeys + "LeftID=ID; LeftLayer=" + ll + "; LeftVersion=" + lv + "; " + "RightID=" + rId +
                               "; RightLayer=" + rLayer + "; RightVersion=" +
                               (rVersion.empty() ? std::string("NULL") : rVersion) + ";" + tail);
  }

  // Rows with no CreateDate are taken as the newly added ones, and the result is whether there are
  // any. The first of them is put through an edit and post without changing a field.
  target.SetFilter("CreateDate IS NULL");
  target.SetFiltered(true);
  const bool added = !target.IsEmpty();
  if (added) {
    target.First();
    target.Edit();
    target.Post();
  }
  target.SetFiltered(false);
  target.SetFilter("");
  return added;
}

}  // namespace vt
