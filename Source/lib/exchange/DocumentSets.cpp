/*
 * Moves documents between layers and sets, where a set is one XML document whose root holds the
 * roots of several others. On the way out an optional list of IDs narrows the export, and
 * documents are gathered in a shared collection or appended to a file. On the way in the set is
 * split again, the accepted children are imported by the manager, and if it hands back a different
 * layer, the inserted records of that layer are pumped into the target with their details.
 * Handbooks are dereferenced after the copying, and given field values come last, on the target's
 * current record.
 */
#include "lib/exchange/DocumentSets.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/exchange/FormatXml.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/SynchronizationItf.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kSetDownloadDataField = "DownloadData";

Variant SetLayerValue(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }

Ptr<ISynchronizationManager> SetManagerOf(IParamValues* params, IObject* sender) {
  Ptr<ISynchronizationManager> m =
      params && params->CheckValue("Менеджер") ? params->AsItf<ISynchronizationManager>("Менеджер") : nullptr;
  if (!m) throw EBaseException(sender, "Perform", "не задан менеджер синхронизации (\"Менеджер\")");
  return m;
}

Ptr<ILayer> SetLayerOf(IParamValues* params, IObject* sender) {
  Ptr<ILayer> layer = params && params->CheckValue("Слой") ? params->AsItf<ILayer>("Слой") : nullptr;
  if (!layer) throw EBaseException(sender, "Perform", "не задан слой (\"Слой\")");
  return layer;
}

// A document without a root element is refused like a missing one, so callers may use
// DocumentElement() straight away.
Ptr<IXmlDocument> SetDocumentOf(IParamValues* params, IObject* sender) {
  Ptr<IXmlDocument> doc =
      params && params->CheckValue("ХМЛДокумент") ? params->AsItf<IXmlDocument>("ХМЛДокумент") : nullptr;
  if (!doc || !doc->DocumentElement()) throw EBaseException(sender, "Perform", "документ пуст (\"ХМЛДокумент\")");
  return doc;
}

// A node belongs to its document, so a deep copy is imported instead of moving the root; the
// source stays whole. The receiving document must already have its root.
void AppendSetRoot(IXmlDocument& to, const Ptr<IXmlDocument>& from) {
  to.DocumentElement()->AppendChild(to.ImportNode(Ptr<IXmlNode>(from->DocumentElement()), true));
}

void SaveSetFormatted(Ptr<IXmlDocument> doc, const std::string& file) {
  std::string text;
  FormatXMLDocument(doc, text);
  doc->Save(file);
}

// Keeps the cursor of a fields description where it stood.
class TSetFieldsCursor {
 public:
  explicit TSetFieldsCursor(ILayerFieldsDescription& f) : f_(f) {
    if (TStaticSet* d = f.GetData(); d && d->Active()) recNo_ = d->RecNo();
  }
  // An exception leaving a destructor would end the program, hence the swallowed errors. A recNo_
  // of 0 means no position was stored and nothing is moved.
  ~TSetFieldsCursor() {
    try {
      if (TStaticSet* d = f_.GetData(); d && d->Active() && recNo_ > 0) d->SetRecNo(recNo_);
    } catch (...) {
    }
  }

 private:
  ILayerFieldsDescription& f_;
  int recNo_ = 0;
};

Ptr<ILayerFieldsDescription> SetFieldsOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// The composed detail fields: aggregation type 2, type 14 or 19.
std::vector<std::string> SetComposedDetails(ILayer& layer) {
  std::vector<std::string> out;
  Ptr<ILayerFieldsDescription> f = SetFieldsOf(layer);
  if (!f) return out;
  TSetFieldsCursor keep(*f);
  for (f->First(); !f->GetEOF(); f->Next())
    if (f->GetAggregateType() == 2 && (f->GetFieldType() == 14 || f->GetFieldType() == 19))
      out.push_back(f->GetFieldName());
  return out;
}

// The fields a pumped record carries.
std::vector<std::string> SetPumpedFields(ILayer& target) {
  // "ID" passes the first test whatever its role; another field needs role 1, 2 or 3 and an
  // aggregation type other than 4. A linked field also needs the row it is linked through, or it
  // is dropped. So a field of role 2 linked to id 17 is kept when row 17 has aggregation type 1,
  // but left out when row 17 has type 3 and the layer from GetCaption has a field called as the
  // linked name.
  std::vector<std::string> out;
  Ptr<ILayerFieldsDescription> f = SetFieldsOf(target);
  if (!f) return out;
  Ptr<ILayer> caption = target.GetCaption();
  TStaticSet* captionData = caption ? caption->GetData() : nullptr;
  TSetFieldsCursor keep(*f);
  struct TRow {
    std::string name, linkedName;
    int id, role, aggregation, linked;
  };
  // The rows are copied out first because finding the linking row needs a second search while the
  // first is under way, and the description has one cursor.
  std::vector<TRow> rows;
  for (f->First(); !f->GetEOF(); f->Next())
    rows.push_back({f->GetFieldName(), f->GetLinkedName(), f->GetId(), f->GetFieldRole(), f->GetAggregateType(),
                    f->GetLinkedField()});
  for (const TRow& r : rows) {
    const bool isId = SameText(r.name, "ID");
    if (!isId && ((r.role != 1 && r.role != 2 && r.role != 3) || r.aggregation == 4)) continue;
    if (r.linked != 0) {
      const TRow* through = nullptr;
      for (const TRow& o : rows)
        if (o.id == r.linked) through = &o;
      if (!through) continue;
      const bool keepIt = through->aggregation != 3 || !caption ||
                          !(captionData && captionData->FindField(r.linkedName));
      if (!keepIt) continue;
    }
    out.push_back(r.name);
  }
  return out;
}

// What one pumping call works with. Null progress, null dup and false replace switch those parts
// off, which is how detail layers are pumped; deref must be set wherever details are present.
struct TSetPumpRun {
  Ptr<IProgress> progress;
  Ptr<IController> deref;
  std::string dupField;
  TStaticSet* dup = nullptr;
  bool replace = false;
};

Ptr<TLayerCustomizer> SetCustomizerOf(ILayer& layer) { return Query<TLayerCustomizer>(layer.GetCustomizer()); }

// Appends the inserted records of source to target, then calls itself for the composed details of
// each copied record. The duplicate question and the replacement apply at the top level alone.
// Does nothing, and starts no progress, when a data set is missing or the source is not active.
void PumpSetRecords(ILayer& target, ILayer& source, const std::vector<std::string>& details, bool top, TSetPumpRun& run) {
  TStaticSet* t = target.GetData();
  TStaticSet* s = source.GetData();
  if (!t || !s || !s->Active()) return;
  const std::vector<std::string> fields = SetPumpedFields(target);
  const std::string alias = target.GetAlias();
  if (run.progress) {
    run.progress->Start("Вставка записей в слой: " + alias);
    run.progress->SetCaption("Вставка записей в слой: " + alias);
  }
  int copied = 0;
  const int total = s->RecordCount();
  for (s->First(); !s->Eof(); s->Next()) {
    if (s->UpdateStatus() != usInserted) continue;
    if (top && run.dup) {
      // A value missing from dup loads without a question. A known one is asked about once and the
      // answer stored: if three records carry the value 5, the first brings up the dialog, Yes
      // stores 1, and the other two load unasked. No and Cancel both store 0, so Cancel skips that
      // value's records and does not stop the run.
      const Variant value = s->FieldByName(run.dupField)->Value();
      bool load = true;
      if (run.dup->Locate(run.dupField, value)) {
        TField* mark = run.dup->FieldByName(kSetDownloadDataField);
        if (mark->AsInteger() == -1) {
          const int answer = MessageDlg("Данные для поля \"" + run.dupField + "\" " + value.AsString() +
                                            " уже закачивались. Перезаписать?",
                                        TMsgDlgType::Confirmation, mbYesNoCancel, "Изменение данных");
          run.dup->Edit();
          mark->SetValue(Variant(answer == mrYes ? 1 : 0));
          run.dup->Post();
        }
        load = mark->AsInteger() == 1;
      }
      if (!load) continue;
    }
    // The old record must go before the new one is appended, or Locate could find the copy itself.
    // A null natural key, or a target without that field, replaces nothing.
    if (top && run.replace)
      if (TField* nk = s->FindField("NaturalKey"); nk && !nk->IsNull() && t->FindField("NaturalKey"))
        if (t->Locate("NaturalKey", nk->Value())) t->Delete();
    t->Append();
    for (const std::string& name : fields) {
      TField* from = s->FindField(name);
      TField* to = t->FindField(name);
      // A field the target keeps for itself (its own ID) keeps the target's value.
      if (from && to && !from->IsNull() && !to->ReadOnly()) to->SetValue(from->Value());
    }
    t->Post();
    ++copied;
    if (run.progress) {
      TField* nk = s->FindField("NaturalKey");
      run.progress->SetCaption("Вставка записи в слой: " + alias + "\n\r" + " элемента: " +
                               (nk && !nk->IsNull() ? nk->AsString() : std::string()));
      run.progress->SetPosition(copied, total);
    }
    for (const std::string& name : details) {
      Ptr<ILayer> td = target.GetDetail(name);
      Ptr<ILayer> sd = source.GetDetail(name);
      if (!td || !sd) continue;
      // Detail rows already present are removed first so the copy does not add to them. The loop
      // has no Next because it counts on Delete moving to the following row.
      if (TStaticSet* tdata = td->GetData(); tdata && tdata->Active())
        for (tdata->First(); !tdata->Eof();) tdata->Delete();
      // The detail's handbooks stay out of the copy; they are asked once,
      // by the dereference after it.
      Ptr<TLayerCustomizer> customizer = SetCustomizerOf(*td);
      TLinkedFieldList saved;
      if (customizer) {
        saved = customizer->GetLinkedFieldsList();
        customizer->LinkedFields().ReplaceList({});
      }
      // Carries the dereference alone: a detail's own progress would start and finish the one the
      // outer call is showing.
      TSetPumpRun inner;
      inner.deref = run.deref;
      try {
        PumpSetRecords(*td, *sd, SetComposedDetails(*td), false, inner);
      } catch (...) {
        // The handbook list must come back on failure too, or the detail layer would go on without
        // its handbooks.
        if (customizer) customizer->LinkedFields().ReplaceList(saved);
        throw;
      }
      if (customizer) customizer->LinkedFields().ReplaceList(saved);
      // Needs the handbooks back in the list, hence its place after ReplaceList.
      run.deref->Perform(NewParams({{"Layer", SetLayerValue(td)}}).get());
    }
  }
  if (run.progress) run.progress->Finish();
}

// The values of "СписокЗначенийПолей" on the target's current record.
void AssignSetFieldValues(ILayer& target, IParamValues& values) {
  // Works on the target's current record, so the caller must place the cursor first. A field
  // without a link takes its value directly; a linked one is set only if the field it is linked
  // through has a handbook in the customizer's list, and is passed over otherwise.
  TStaticSet* data = target.GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  Ptr<ILayerFieldsDescription> f = SetFieldsOf(target);
  Ptr<TLayerCustomizer> customizer = SetCustomizerOf(target);
  if (data->State() == TDataSetState::dsBrowse) data->Edit();
  for (const std::string& name : values.GetNames()) {
    const Variant value = values.Get_Value(name);
    std::string through;
    if (f) {
      TSetFieldsCursor keep(*f);
      // Two lookups: the field itself, then the row whose ID is its linked number. through stays
      // empty if either finds nothing, and the field is then treated as unlinked.
      if (f->Find(name))
        if (const int linked = f->GetLinkedField(); linked != 0 && f->Locate("ID", Variant(linked)))
          through = f->GetFieldName();
    }
    if (through.empty()) {
      if (TField* field = data->FindField(name)) field->SetValue(value);
      continue;
    }
    if (!customizer) continue;
    // The handbook of the field it is linked through steps aside while the
    // value is set and comes back last in the list.
    TLinkedFieldList list = customizer->GetLinkedFieldsList();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return SameText(e.first, through); });
    if (it == list.end() || !dynamic_cast<TLayerHandbookObject*>(it->second.get())) continue;
    auto entry = *it;
    list.erase(it);
    customizer->LinkedFields().ReplaceList(list);
    if (TField* field = data->FindField(name)) field->SetValue(value);
    list.push_back(entry);
    customizer->LinkedFields().ReplaceList(list);
  }
  // Closes an edit begun here and also one that was already open on entry.
  if (data->State() != TDataSetState::dsBrowse) data->Post();
}

// Replaces the file's content, so it holds the one line written last. Binary mode keeps the line
// end as CR LF on any system.
void WriteSetLog(const std::string& file, const std::string& line) {
  std::ofstream out(std::filesystem::path(file), std::ios::binary | std::ios::trunc);
  out << line << "\r\n";
}

}  // namespace

Ptr<IXmlDocument> WrapInDocumentSet(const Ptr<IXmlDocument>& document) {
  Ptr<IXmlDocument> set = NewXmlDocument();
  set->AppendChild(Ptr<IXmlNode>(set->CreateElement(kDocumentSetRoot)));
  if (document && document->DocumentElement()) AppendSetRoot(*set, document);
  return set;
}

// Accepts whole numbers with an optional leading minus, up to 19 characters with the sign, and
// rebuilds the list without blanks: "12, -5 ,7" gives "12,-5,7". One bad item, such as "-" or
// "1x", refuses the entire list and leaves ids untouched.
bool ParseRecordIds(const std::string& text, std::string& ids) {
  std::vector<std::string> out;
  for (std::string item : Split(text, ',', true, false)) {
    item = Trim(item);
    if (item.empty()) return false;
    std::size_t at = item[0] == '-' ? 1 : 0;
    if (at == item.size() || item.size() > 19) return false;
    for (; at < item.size(); ++at)
      if (item[at] < '0' || item[at] > '9') return false;
    out.push_back(item);
  }
  if (out.empty()) return false;
  ids = Join(out, ",");
  return true;
}

void TExportController::Perform(IParamValues* params) {
  Ptr<ISynchronizationManager> manager = SetManagerOf(params, this);
  Ptr<ILayer> layer = SetLayerOf(params, this);
  Ptr<IParamValues> bag = NewParams({{"Слой", SetLayerValue(layer)},
                                     {"ТипЭкспорта", params->Get_Value("ТипЭкспорта")}});
  if (params->CheckValue("ЭкспортироватьВОдинФайл"))
    bag->Set_Value("ЭкспортироватьВОдинФайл", Variant(params->AsBoolean("ЭкспортироватьВОдинФайл")));
  if (params->CheckValue("ИсключитьНекопируемыеПоля"))
    bag->Set_Value("ИсключитьНекопируемыеПоля", Variant(params->AsBoolean("ИсключитьНекопируемыеПоля")));
  if (params->CheckValue("ИсключитьТолькоДляЧтения"))
    bag->Set_Value("ИсключитьТолькоДляЧтения", Variant(VarToBoolean(params->Get_Value("ИсключитьТолькоДляЧтения"))));
  std::string ids;
  const std::string given = params->CheckValue("IDЗаписей") ? params->AsString("IDЗаписей") : std::string();
  TStaticSet* data = layer->GetData();
  // A blank list means no filter and exports the layer as it stands; data may then be null, as it
  // is not touched.
  const bool filter = !Trim(given).empty();
  if (filter) {
    // The IDs become a filter text: integers only.
    if (!ParseRecordIds(given, ids))
      throw EBaseException(this, "Perform", "\"IDЗаписей\" должен быть списком целых чисел через запятую: " + given);
    if (!data) throw EBaseException(this, "Perform", "слой " + layer->GetAlias() + " не открыт");
    // The layer belongs to the caller, so its view is saved before the filter is set and put back
    // on success and on failure. PopView comes before EndUpdate so that the old view is back when
    // updates resume.
    data->PushView();
    data->BeginUpdate();
    try {
      data->SetFilter("ID in [" + ids + "]");
      data->SetFiltered(true);
    } catch (...) {
      data->PopView();
      data->EndUpdate();
      throw;
    }
  }
  try {
    manager->ExportData(bag.get());
  } catch (...) {
    if (filter) {
      data->PopView();
      data->EndUpdate();
    }
    throw;
  }
  if (filter) {
    data->PopView();
    data->EndUpdate();
  }
}

// Gathers documents from repeated calls: the first creates the set inside the collection, and
// later ones find it there and append to it.
void TCreateInterfaceCollection::Perform(IParamValues* params) {
  Ptr<IXmlDocument> doc = SetDocumentOf(params, this);
  Ptr<IParamValues> collection =
      params->CheckValue("Коллекция") ? params->AsItf<IParamValues>("Коллекция") : nullptr;
  if (!collection) throw EBaseException(this, "Perform", "не задана коллекция (\"Коллекция\")");
  Ptr<IXmlDocument> set =
      collection->CheckValue(kDocumentSetRoot) ? collection->AsItf<IXmlDocument>(kDocumentSetRoot) : nullptr;
  if (!set || !set->DocumentElement()) {
    set = NewXmlDocument();
    set->AppendChild(Ptr<IXmlNode>(set->CreateElement(kDocumentSetRoot)));
    collection->Set_Value(kDocumentSetRoot, Variant(Ptr<IInterface>(set)));
  }
  AppendSetRoot(*set, doc);
}

void TSaveDocumentToFile::Perform(IParamValues* params) {
  CheckRequiredParams("TSaveDocumentToFile", params, {"ХМЛДокумент"});
  Ptr<IXmlDocument> doc = SetDocumentOf(params, this);
  TSaveDialog dialog;
  dialog.Filter = "XML files (*.xml)|*.xml";
  dialog.Title = "Выбор папки и имени файла для сохранения документов";
  dialog.FileName = doc->DocumentElement()->GetAttribute("Класс") + ".xml";
  if (!dialog.Execute()) return;
  const std::string file = dialog.FileName;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(file), ec)) {
    Ptr<IXmlDocument> existing = NewXmlDocument();
    // Adding is offered only when the file loads and its root is a document set. In other cases,
    // and on an answer other than Yes, the file is written anew with this document alone.
    if (existing->Load(file) && existing->DocumentElement() &&
        SameText(existing->DocumentElement()->NodeName(), kDocumentSetRoot) &&
        MessageDlg("Выбранный файл существует и уже содержит документы. Дописать выгружаемые документы? (Да - "
                   "дописать документы, Нет - заменить документы)",
                   TMsgDlgType::Confirmation, mbYesNo) == mrYes) {
      AppendSetRoot(*existing, doc);
      SaveSetFormatted(existing, file);
      return;
    }
  }
  SaveSetFormatted(WrapInDocumentSet(doc), file);
}

// The order matters: a versioned target is swapped in first, the duplicates table is built from
// the data as it stands before the import, and a handler may then refuse the insertion. After that
// the set is parsed, its children imported and the result pumped.
void TImportFromInterfaceController::Perform(IParamValues* params) {
  const std::string text = params && params->CheckValue("Объект") ? params->AsString("Объект") : std::string();
  Ptr<ISynchronizationManager> manager = SetManagerOf(params, this);
  Ptr<ILayer> target = SetLayerOf(params, this);
  const std::string logFile = params->CheckValue("ЛогФайл") ? params->AsString("ЛогФайл") : std::string();
  const bool replace = params->CheckValue("ЗаменятьДублированыеЗаписиНовойВерсией") &&
                       VarToBoolean(params->Get_Value("ЗаменятьДублированыеЗаписиНовойВерсией"));
  const std::string dupField = params->CheckValue("ПроверкаВставляемыхДанныхПоСпискуПолей")
                                   ? params->AsString("ПроверкаВставляемыхДанныхПоСпискуПолей")
                                   : std::string();
  // With a data version given, the import goes into a new layer of the same alias opened for that
  // version, not into the caller's layer. The new layer is handed back in "СлойОбработанный".
  const bool versioned = params->CheckValue("ВерсияДанных");
  if (versioned) {
    Ptr<TLayersManager> layers = FindLayersManager();
    if (!layers) throw EBaseException(this, "Perform", "нет менеджера слоёв");
    Ptr<ILayer> fresh;
    layers->CreateLayer(Variant(target->GetAlias()), fresh);
    if (!fresh) throw EBaseException(this, "Perform", "не удалось создать слой " + target->GetAlias());
    Ptr<IVariables> context = CoVariables::Create();
    if (Ptr<IVariables> own = fresh->GetContextParams()) context->Assign(own.get());
    context->SetValue("$Version.ВерсияДанных", params->Get_Value("ВерсияДанных"));
    fresh->Open(context, true);
    target = fresh;
  }
  // Taken after the possible swap, so it belongs to the layer that is really filled.
  TStaticSet* targetData = target->GetData();

  // One row per value of the field already loaded; "DownloadData" -1 not
  // asked yet, 1 load again, 0 skip.
  Ptr<TStaticSet> dup;
  if (!dupField.empty() && targetData) {
    dup = Make<TStaticSet>();
    dup->AssignFields(*targetData);
    AddFieldToDataSet<TIntegerField>(*dup, kSetDownloadDataField);
    dup->Open();
    dup->GroupData(targetData, "keys=" + dupField + ";" + dupField + "=" + dupField + ";DownloadData=-1");
  }

  // A handler of "МожноВставить" may put "ВставкаРазрешена" into these parameters. Left out, it
  // means yes; a false value ends the import quietly, before the text is parsed.
  Ptr<IParamValues> ask = NewParams({{"Слой", SetLayerValue(target)}});
  target->FireEvent("МожноВставить", ask.get());
  if (ask->CheckValue("ВставкаРазрешена") && !VarToBoolean(ask->Get_Value("ВставкаРазрешена"))) return;

  TSetPumpRun run;
  // The dereference of the data-forming pipeline, without refreshing the
  // handbooks' caches.
  run.deref = CreateController("Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки");
  run.progress = Query<IProgress>(GetProjectProgress());
  run.dupField = dupField;
  run.dup = dup.get();
  run.replace = replace;

  std::string log;
  // For failures that stop the import: the message goes to the log file, if one is named, and then
  // to the caller as an exception. A child with the wrong tag or class is noted in log instead and
  // skipped.
  auto fail = [&](const std::string& message) {
    if (!logFile.empty()) WriteSetLog(logFile, message);
    throw EBaseException(this, "Perform", message);
  };
  if (text.empty()) return;
  Ptr<IXmlDocument> set = NewXmlDocument();
  if (!set->LoadXML(text))
    fail("Загружаемый xml-файл (" + logFile + ") не разобран: " + set->ParseError());
  Ptr<IXmlElement> root = set->DocumentElement();
  if (!root || !SameText(root->NodeName(), kDocumentSetRoot))
    fail("В загружаемом xml-файле (" + logFile + ") отсутствует тег \"Документы\"");

  // Used again for each accepted child. The import may replace "Слой" in it, which is how a
  // working layer gets back to this method; while it is still the target, there is nothing to
  // pump.
  Ptr<IParamValues> bag = NewParams({{"СохранятьВБазуДанных", Variant(false)},
                                     {"РазрешитьДублированиеЗаголовков", Variant(true)},
                                     {"СброситьКэшДанных", Variant("1")},
                                     {"Слой", SetLayerValue(target)}});
  if (params->CheckValue("РазрешитьДублированиеЗаписей"))
    bag->Set_Value("РазрешитьДублированиеЗаписей", params->Get_Value("РазрешитьДублированиеЗаписей"));
  const std::string alias = target->GetAlias();
  bool firstChild = true;
  for (const Ptr<IXmlNode>& child : root->ChildNodes()) {
    const bool atFirst = firstChild;
    firstChild = false;
    if (child->NodeType() != TXmlNodeType::Element) continue;
    Ptr<IXmlElement> element = Query<IXmlElement>(child);
    const std::string name = element ? element->NodeName() : std::string();
    if ((name != "Компонент" && name != "Коллекция") || !SameText(element->GetAttribute("Класс"), alias)) {
      log = "В загружаемом xml-файле (" + logFile + ") отсутствует тег \"Компонент\" или \"Коллекция\"";
      continue;
    }
    Ptr<IXmlDocument> one = NewXmlDocument();
    one->AppendChild(one->ImportNode(child, true));
    bag->Set_Value("ХМЛДокумент", Variant(Ptr<IInterface>(one)));
    bag->Set_Value("СброситьКэшДанных", Variant(atFirst ? "1" : "0"));
    manager->ImportData(bag.get());
  }

  Ptr<ILayer> working = bag->CheckValue("Слой") ? bag->AsItf<ILayer>("Слой") : nullptr;
  if (working && working.get() != target.get() && targetData) {
    targetData->DisableControls();
    try {
      PumpSetRecords(*target, *working, SetComposedDetails(*target), true, run);
      // The dereference may move the cursor, and AssignSetFieldValues writes to the current
      // record, so the place is put back first, provided that number still exists.
      const int recNo = targetData->RecNo();
      run.deref->Perform(NewParams({{"Layer", SetLayerValue(target)}}).get());
      if (recNo > 0 && recNo <= targetData->RecordCount()) targetData->SetRecNo(recNo);
      if (params->CheckValue("СписокЗначенийПолей"))
        if (Ptr<IParamValues> values = params->AsItf<IParamValues>("СписокЗначенийПолей")) {
          AssignSetFieldValues(*target, *values);
          working->Rollback(false);
        }
    } catch (...) {
      targetData->EnableControls();
      throw;
    }
    targetData->EnableControls();
  }
  if (versioned) params->Set_Value("СлойОбработанный", SetLayerValue(target));
  // Reached when the import got through; log then has text if some child was passed over.
  if (!logFile.empty() && !log.empty()) WriteSetLog(logFile, log);
}

}  // namespace vt
