/*
 * Turns the records of a layer into XML documents and passes them on through events. ExportData
 * sets the options and counters of a run, InternalExport walks the records and builds documents,
 * and ExportLayerRecord writes one record by a field plan cached by description and field list. A
 * link handler may answer for a field, which leads back into InternalExport for linked layers or
 * into ExportLayer for nested ones; exportedKeys_ ends such circles for records that have a
 * natural key. Notes and errors gather in members and go out with ПослеЭкспорта, so those members
 * serve one export at a time.
 */
#include "lib/exchange/SynchronizationManager.h"

#include "lib/exchange/MatchAndPaste.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "lib/exchange/BlobText.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Variables.h"
#include "platform/servers/DataSetStream.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlText.h"

namespace vt {

namespace {

// The element of one record, at the top level and nested alike; GetRecordID refuses an element
// with another name.
constexpr const char* kObjectElement = "Объект";
constexpr const char* kNullFieldsAttribute = "Internal_NullFields";
constexpr const char* kNonCopyableProperty = "Платформа.НастройкаНекопируемыхПолей";
constexpr int kReferenceTypeSynchronizationManager = 13;

// Fields of these two types go out as the text of a child element, the others as attributes.
bool IsBlob(const TField& f) { return f.DataType() == TFieldType::ftBlob || f.DataType() == TFieldType::ftMemo; }

// A record of a fixed-line layer without its identifier is never written.
// fixedLine: the layer is one (IsFixedLineLayer, asked once a layer).
bool SkippedFixedLine(bool fixedLine, TStaticSet& data) {
  if (!fixedLine) return false;
  // A layer without an ID field has nothing to test here, so its records are written.
  TField* id = data.FindField("ID");
  return id && id->IsNull();
}

constexpr int kMostNotes = 100;

// Every character below 32 but tab, line feed and carriage return becomes
// a blank (no XML file can hold it); replaced tells whether one did.
std::string PlainText(std::string text, bool& replaced) {
  for (char& c : text) {
    // Where char is signed, bytes from 128 up are negative and would pass for characters below 32;
    // the cast keeps the bytes of Cyrillic text out of the test.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 && u != 9 && u != 10 && u != 13) {
      c = ' ';
      // Only ever set, not cleared, so a caller can pass one flag through several calls.
      replaced = true;
    }
  }
  return text;
}

// A number as a decimal that reads back as the same value, never with an
// exponent ("500000", not "5e+05").
std::string DecimalText(double v) {
  if (!std::isfinite(v)) return FloatToText(v);
  // Long enough for a finite double in fixed notation: the largest has 309 digits before the
  // point, the smallest need about 324 places after it.
  char buf[400];
  // Without a precision to_chars picks the fewest digits that read back as the same double, so 0.1
  // gives "0.1" and not a long tail of binary error.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : FloatToText(v);
}

// The record named in a note: its identifier when it has one.
std::string RecordName(ILayer& layer) {
  TStaticSet* data = layer.GetData();
  TField* id = data ? data->FindField("ID") : nullptr;
  return id && !id->IsNull() ? "записи ID=" + id->AsString() : "записи без ID";
}

// An absent parameter gives null, so callers can test the result alone.
Ptr<ILayer> LayerParam(IParamValues* params, const char* name) {
  return params->CheckValue(name) ? params->AsItf<ILayer>(name) : nullptr;
}

}  // namespace

// alive_ holds a pointer to this object behind a shared pointer. The destructor sets it to null
// before anything else, so whoever keeps a copy of alive_ can tell that the manager is gone.
TSynchronizationManager::TSynchronizationManager(bool resetRequired)
    : paramCache_(NewParams()),
      resetRequired_(resetRequired),
      alive_(std::make_shared<TSynchronizationManager*>(this)) {}

TSynchronizationManager::~TSynchronizationManager() {
  *alive_ = nullptr;
  // An exception that leaves a destructor ends the program, so both cleanup steps swallow theirs,
  // and a failure in the first does not keep the second from running.
  try {
    ClearCache();
  } catch (...) {
  }
  // The entity manager's caches hold the layers it made: let them go.
  if (auto* entities = dynamic_cast<IObject*>(entityManager_.get())) {
    try {
      entities->Finalize();
    } catch (...) {
    }
  }
}

Ptr<IList> TSynchronizationManager::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Параметры", pkInterface, Variant(static_cast<IInterface*>(paramCache_.get())));
  AddPropRow(list.get(), "СохраненныеПараметры", pkString, Variant(paramCache_->GetNamesText()));
  return list;
}

// Only a fresh manager is made: cached parameters, plans and options of this one are not carried
// over.
Ptr<IObject> TSynchronizationManager::Clone() { return Make<TSynchronizationManager>(true); }

// This delegate class is one of the two whose listeners OnlyListenersOf and FieldList are ready to
// inspect. Another class here would make both answer no and turn their shortcuts off.
Ptr<IControllerDelegate> TSynchronizationManager::CreateDelegateForEvent(const std::string& eventName) {
  return Make<TDirectControllerDelegate>(eventName);
}

// Tells whether firing the event would reach nobody but listeners of class T, or nobody at all
// when T is void. Callers use a true answer to skip the event or to replace it by what the plan
// knows, so doubt has to give false: an unknown delegate class, an empty listener slot, or a class
// derived from T, since typeid compares exact types.
template <class T>
bool TSynchronizationManager::OnlyListenersOf(const char* eventName) {
  if (EventsDisabled()) return true;
  Ptr<IControllerDelegate> delegate = GetDelegate(eventName);
  if (!delegate) return true;
  const std::type_info& kind = typeid(*delegate);
  if (kind != typeid(TControllerDelegate) && kind != typeid(TDirectControllerDelegate)) return false;
  // Tested after the class check, as a delegate of another class may not treat the flag the same
  // way.
  if (delegate->Get_Disabled()) return true;
  const int count = delegate->ListenerCount();
  if constexpr (std::is_void_v<T>) {
    return count == 0;
  } else {
    for (int i = 0; i < count; ++i) {
      Ptr<IController> listener = delegate->GetListener(i);
      if (!listener || typeid(*listener) != typeid(T)) return false;
    }
    return true;
  }
}

void TSynchronizationManager::FireOperation(const std::string& eventName, IParamValues* params) {
  FireEvent(eventName, params);
}

// Reads the key stored with the current record. The overload for elements works the key out from
// attributes instead.
std::string TSynchronizationManager::GetRecordID(ILayer* layer) {
  if (!layer || !layer->GetData()) throw EBaseException(this, "GetRecordID", "слой не задан");
  return layer->GetData()->FieldByName("NaturalKey")->AsString();
}

// Joins the key fields of the description in their order, taking the values from the attributes of
// the element. With Код=7 and Имя="A B" the key is 7,"A B": a value with a blank or comma is put
// in quotes so that it stays one part. Without a fields description the key is empty.
std::string TSynchronizationManager::GetRecordID(IXmlElement* element, ILayer* layer) {
  if (!element || !layer) throw EBaseException(this, "GetRecordID", "не заданы элемент или слой");
  if (!SameXmlName(element->NodeName(), kObjectElement))
    throw EBaseException(this, "Вычисление натурального ключа", "Формат описания докуента не поддерживается.");
  // A stored key wins over the computed one, but only while matching by natural key is switched
  // on.
  if (matchByNaturalKey_ && element->HasAttribute("NaturalKey")) return element->GetAttribute("NaturalKey");
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return {};
  Ptr<ILayer> caption = layer->GetCaption();
  Ptr<ILayerDescription> captionDescription = caption ? caption->GetDescription() : nullptr;
  const std::string captionAlias = captionDescription ? captionDescription->GetAlias() : std::string();
  std::string result;
  for (const std::string& name : Split(description->GetNaturalKeyList(false), ',', true, true)) {
    std::string value;
    // Find also moves the description to the field it found, and the getters after it speak of
    // that field. They must be called before the next Find.
    const bool known = fields->Find(name);
    const int type = known ? fields->GetFieldType() : 0;
    Ptr<IXmlNode> parent = element->ParentNode();
    // A nested record sits in the element of its field, which sits in the element of the owning
    // record, so the owner is two steps up.
    Ptr<IXmlElement> grandparent = parent ? Query<IXmlElement>(parent->ParentNode()) : nullptr;
    if (type == kReferenceTypeSynchronizationManager && fields->GetAggregateType() == 3 && caption &&
        SameText(fields->GetSubTypeName(), captionAlias) && grandparent) {
      // A reference to the caption layer takes the owner's whole key. The call repeats for the
      // owner, so deeper nesting gathers keys from further up.
      value = GetRecordID(grandparent.get(), caption.get());
    } else {
      value = element->GetAttribute(name);
      if (type != kReferenceTypeSynchronizationManager && value.find_first_of(" ,") != std::string::npos) value = "\"" + value + "\"";
    }
    if (!result.empty()) result += ",";
    result += value;
  }
  return result;
}

// Looks in the cache first and fires the event only on a miss. An answer is kept until paramCache_
// is cleared; no answer gives Null and is not kept, so the next call asks again.
Variant TSynchronizationManager::GetParam(const std::string& name) {
  if (paramCache_->CheckValue(name)) return paramCache_->Get_Value(name);
  Ptr<IParamValues> bag = NewParams({{"ИмяПараметра", Variant(name)},
                                     {"Менеджер", Variant(static_cast<ISynchronizationManager*>(this))}});
  FireOperation("ПолучениеПараметра", bag.get());
  if (!bag->CheckValue(kResultParam)) return Variant::Null();
  Variant value = bag->Get_Value(kResultParam);
  paramCache_->Set_Value(name, value);
  return value;
}

// The default also replaces an empty value that came from the cache or from a handler, and is not
// itself stored.
Variant TSynchronizationManager::GetParam(const std::string& name, const Variant& defaultValue) {
  Variant value = GetParam(name);
  return value.IsClear() ? defaultValue : value;
}

// Runs one export from start to end. The run's state is reset here and not in InternalExport,
// because InternalExport calls itself for linked layers and has to go on with the same keys, notes
// and counters.
void TSynchronizationManager::ExportData(IParamValues* params) {
  CheckRequiredParams("Экспорт описаний", params, {kLayerParam});
  Ptr<ILayer> layer = LayerParam(params, kLayerParam);
  Ptr<TLayersManager> manager = FindLayersManager();
  enumStore_ = manager ? &manager->GetEnumStore() : nullptr;
  errorText_.clear();
  exportedKeys_.clear();
  notes_.clear();
  notesLeftOut_ = 0;
  keyless_ = 0;
  fieldsWritten_.clear();
  othersAsked_ = false;
  // Without the parameter the earlier setting stays in force, whereas the three options below fall
  // back to false.
  if (params->CheckValue("ОстановитьсяНаОшибку")) stopOnError_ = params->AsBoolean("ОстановитьсяНаОшибку");
  deepExport_ = params->CheckValue("ТипЭкспорта") && params->AsBoolean("ТипЭкспорта");
  excludeNonCopyable_ = params->CheckValue("ИсключитьНекопируемыеПоля") && params->AsBoolean("ИсключитьНекопируемыеПоля");
  excludeReadOnly_ = params->CheckValue("ИсключитьТолькоДляЧтения") && params->AsBoolean("ИсключитьТолькоДляЧтения");
  // Plans and field lists depend on these options and enum names on the store, so what an earlier
  // export kept is reused only when all four are equal.
  const TSetUpOptions options{deepExport_, excludeReadOnly_, excludeNonCopyable_, enumStore_};
  if (!setUpKept_ || !keepSetUp_ || !(options == keptOptions_)) DropSetUp();
  keptOptions_ = options;
  const bool oneFile =
      params->CheckValue("ЭкспортироватьВОдинФайл") && params->AsBoolean("ЭкспортироватьВОдинФайл");
  // The record the layer's cursor stands on only (the records it links
  // are still exported whole).
  const bool currentOnly = params->CheckValue("ТолькоТекущаяЗапись") && params->AsBoolean("ТолькоТекущаяЗапись");
  // Runs after success and after an exception, so ПослеЭкспорта is fired either way, and the store
  // pointer and the last field's bag, which refers to a layer, are let go.
  auto finish = [&] {
    enumStore_ = nullptr;
    fieldBag_ = nullptr;
    if (keepSetUp_) {
      setUpKept_ = true;
    } else {
      enums_.clear();
      enumNames_.clear();
      plans_.clear();
      fieldLists_.clear();
      paramCache_->Clear();
    }
    // The order matters: this note may itself be left out and raise the counter reported next.
    // After 105 notes and some keyless records, 100 are stored and 6 are reported as left out.
    if (keyless_ > 0) Note("записей без натурального ключа: " + std::to_string(keyless_));
    // Added directly and not through Note, which would drop it when the list is full.
    if (notesLeftOut_ > 0) notes_.push_back("и ещё замечаний: " + std::to_string(notesLeftOut_));
    Ptr<IParamValues> after = NewParams({{"Статус", Variant(!errorText_.empty())},
                                         {"СообщениеОбОшибке", Variant(errorText_)},
                                         {"Замечания", Variant(Join(notes_, "\r\n"))}});
    FireOperation("ПослеЭкспорта", after.get());
  };
  try {
    InternalExport(layer.get(), oneFile, currentOnly);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Switching the setting off drops what was kept at once. While it is on, ExportData leaves plans,
// enum names and parameter answers in place for the next run with equal options.
void TSynchronizationManager::KeepSetUp(bool keep) {
  if (!keep && setUpKept_) DropSetUp();
  keepSetUp_ = keep;
}

void TSynchronizationManager::DropSetUp() {
  enums_.clear();
  enumNames_.clear();
  plans_.clear();
  fieldLists_.clear();
  // The answers an earlier export kept; what a caller put in the cache
  // before the first export stays for it.
  if (setUpKept_) paramCache_->Clear();
  setUpKept_ = false;
}

// The root name comes from a parameter, so it is the handlers or the caller who decide it. An
// empty name is refused before parsing; another unusable one fails in LoadXML, and its parse error
// goes into the message.
Ptr<IXmlDocument> TSynchronizationManager::NewDocument(ILayer* layer) {
  const std::string rootName = GetParam("ИмяКорневогоЭлемента").AsString();
  Ptr<IXmlDocument> doc = NewXmlDocument();
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><" + rootName + "></" + rootName + ">";
  if (rootName.empty() || !doc->LoadXML(text))
    throw EBaseException(this, "ExportData",
                         "корневой элемент документа не построен (имя \"" + rootName + "\"" +
                             (doc->ParseError().empty() ? std::string() : ": " + doc->ParseError()) + ")");
  Ptr<IXmlElement> root = doc->DocumentElement();
  root->SetAttribute("Класс", layer->GetAlias());
  root->SetAttribute("ВерсияСинхронизатора", kExchangeFormatVersion);
  return doc;
}

Ptr<ILayer> TSynchronizationManager::RecordLayer(ILayer* layer) {
  // No handler, no answer: the layer stands for its record.
  if (OnlyListenersOf<void>("ОпределитьЗаголовок")) return Ptr<ILayer>(layer);
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(static_cast<IInterface*>(layer))}});
  FireOperation("ОпределитьЗаголовок", bag.get());
  if (Ptr<ILayer> header = LayerParam(bag.get(), "Заголовок")) return header;
  return Ptr<ILayer>(layer);
}

// key is null for a document that holds several records; the handler then gets no НатуральныйКлюч
// at all.
void TSynchronizationManager::HandOver(const Ptr<IXmlDocument>& doc, const std::string* key) {
  Ptr<IParamValues> bag = NewParams({{"ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get()))}});
  if (key) bag->SetAsString("НатуральныйКлюч", *key);
  bag->Set_Value("Менеджер", Variant(static_cast<ISynchronizationManager*>(this)));
  FireOperation("ЭкспортХМЛДокумента", bag.get());
}

// Writes the records into one document or into one document each. Called again from
// ExportLayerRecordField for linked layers, whose documents are therefore handed over before that
// of the record that links them.
void TSynchronizationManager::InternalExport(ILayer* layer, bool oneFile, bool currentOnly) {
  if (!layer) return;
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || data->RecordCount() == 0) return;
  Ptr<IXmlDocument> doc;
  const std::string alias = layer->GetAlias();
  const bool fixedLine = IsFixedLineLayer(*layer);
  Ptr<IXmlElement> root;  // the document's, found when it is made
  // Making the document lies outside the try block: a bad root name ends the call whatever
  // stopOnError_ says, as it would fail for the next record too.
  const auto exportRecord = [&] {
    if (!doc || !oneFile) {
      doc = NewDocument(layer);
      root = doc->DocumentElement();
    }
    if (SkippedFixedLine(fixedLine, *data)) return;
    Ptr<IXmlElement> element = doc->CreateElement(kObjectElement);
    root->AppendChild(element);
    std::string key;
    bool written = false;
    try {
      Ptr<ILayer> record = RecordLayer(layer);
      key = GetRecordID(record.get());
      // The key is entered before the record is written. If A links B and B links A, the second
      // visit to A finds its key and stops there. The alias in front keeps equal keys of different
      // layers apart.
      const bool first = exportedKeys_.insert(alias + ";" + key).second;
      if (!key.empty() && !first) {
        Note("слой \"" + alias + "\": натуральный ключ \"" + key + "\" " + RecordName(*record) +
             " повторяется, запись пропущена");
        root->RemoveChild(element);
        return;
      }
      // An empty key cannot tell records apart, so such records are written without the duplicate
      // check and only counted.
      if (key.empty()) ++keyless_;
      ExportLayerRecord(element.get(), record.get());
      written = true;
    } catch (const std::exception& e) {
      // In a linked layer this exception travels up into the try block of the linking record,
      // whose own handler then deals with it the same way.
      if (stopOnError_) throw Exception(e.what());
      errorText_ += std::string(e.what()) + "\r\n";
      // A record written half way is no record: a reader would take the
      // partial element for one.
      root->RemoveChild(element);
    }
    if (written && !oneFile) HandOver(doc, &key);
  };
  if (currentOnly) {
    // The cursor is left where it stands; the loop below moves it to the end.
    if (!data->Eof()) exportRecord();
  } else {
    for (data->First(); !data->Eof(); data->Next()) exportRecord();
  }
  // doc exists once the first record has been visited, so the document goes out even when the
  // records were skipped or failed.
  if (oneFile && doc) HandOver(doc, nullptr);
}

// Finds or makes the field plan for this record, then writes the planned fields one after another.
// An exception leaves the element half filled, and the caller has to discard it.
void TSynchronizationManager::ExportLayerRecord(IXmlElement* element, ILayer* layer) {
  Ptr<ILayerDescription> description = layer->GetDescription();
  const std::string list = FieldList(layer, description);

  std::vector<std::string> nonCopyable;
  if (excludeNonCopyable_) {
    Ptr<IVariables> context = CoVariables::Create();
    if (auto* live = dynamic_cast<TLayer*>(layer))
      if (Ptr<IVariables> extended = live->GetExtendedContext()) context->Assign(extended.get());
    // Set after Assign, so the layer's own alias is in the context whatever the extended context
    // brought along.
    context->SetValue(layer->GetAlias(), Variant("true"));
    const std::string value =
        Trim(ContextualProperties::Lookup(kNonCopyableProperty, Variant(static_cast<IInterface*>(context.get()))).AsString());
    if (!value.empty()) nonCopyable = Split(value, ',', true, true);
  }
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // Records with the same fields description and the same lists share a plan. The list "Код,Имя"
  // without "Имя" has the key "Код,Имя;Имя", so it stays apart from the plan of the full list.
  const auto key = std::make_pair(fields.get(), nonCopyable.empty() ? list : list + ";" + Join(nonCopyable, ","));
  auto plan = plans_.find(key);
  if (plan == plans_.end()) {
    // FieldPlan runs before anything is stored; if it throws, no plan is kept and the next record
    // raises the error again.
    plan = plans_.emplace(key, FieldPlan(layer, fields, list, nonCopyable)).first;
    for (const TPlannedField& field : plan->second.written) {
      fieldsWritten_.insert(field.name);
      if (field.linkAnswers) othersAsked_ = true;
    }
  }
  // The link handler is asked for a field it may answer for, and for
  // every field while any other handler listens.
  const bool linksByPlan = OnlyListenersOf<TGetLayerLinkData>("ОбработатьСсылку");
  if (!linksByPlan) othersAsked_ = true;
  std::string nulls;
  TNewAttributes attributes(*element);
  for (const TPlannedField& field : plan->second.written)
    ExportLayerRecordField(element, attributes, layer, field, !linksByPlan || field.linkAnswers, nulls);
  // The null list goes after the fields.
  if (!nulls.empty()) element->SetAttribute(kNullFieldsAttribute, nulls);
}


// Tells ahead which fields an export would write, as far as no outside handler has a say in it. It
// relies on the options ExportData last set. names counts only on true: a link field found late
// returns false with earlier names already in the list.
bool TSynchronizationManager::PlannedFields(ILayer* layer, std::vector<std::string>& names) {
  names.clear();
  Ptr<ILayerDescription> description = layer ? layer->GetDescription() : nullptr;
  if (!description || !OnlyListenersOf<void>("ОпределитьЗаголовок") ||
      !OnlyListenersOf<TGetLayerLinkData>("ОбработатьСсылку"))
    return false;
  // A failure here is left to the export, which raises it where it did.
  TFieldPlan plan;
  try {
    bool builtIn = false;
    const std::string list = FieldList(layer, description, &builtIn);
    if (!builtIn) return false;
    plan = FieldPlan(layer, description->GetFieldsDescription(), list, {});
  } catch (const std::exception&) {
    return false;
  }
  for (const TPlannedField& field : plan.written) {
    if (field.linkAnswers) return false;
    names.push_back(field.name);
  }
  return true;
}

// Asks the handlers for the field list, but reuses an earlier answer when only the known built-in
// handlers would reply. The answer is found again by the description, the handlers in their order
// and whether there is a caption.
std::string TSynchronizationManager::FieldList(ILayer* layer, const Ptr<ILayerDescription>& description,
                                               bool* builtInOut) {
  // The built-in handlers: which they are, in their order, and whether
  // the layer's caption is asked.
  std::vector<Ptr<IController>> handlers;
  bool builtIn = description && !EventsDisabled();
  bool captionAsked = false;
  if (Ptr<IControllerDelegate> delegate = builtIn ? GetDelegate("ПолучитьСписокПолей") : nullptr) {
    const std::type_info& kind = typeid(*delegate);
    builtIn = (kind == typeid(TControllerDelegate) || kind == typeid(TDirectControllerDelegate)) &&
              !delegate->Get_Disabled();
    for (int i = 0, n = builtIn ? delegate->ListenerCount() : 0; builtIn && i < n; ++i) {
      Ptr<IController> handler = delegate->GetListener(i);
      const std::type_info& type = handler ? typeid(*handler) : typeid(void);
      if (type == typeid(TAppendSystemFieldsForExport)) captionAsked = true;
      else if (type != typeid(TGetLayerRecordProperty)) builtIn = false;
      handlers.push_back(std::move(handler));
    }
  } else {
    builtIn = false;
  }
  if (builtInOut) *builtInOut = builtIn;
  const bool hasCaption = builtIn && captionAsked && layer->GetCaption();
  const auto same = [&](const TFieldListAnswer& a) {
    if (a.description != description || a.hasCaption != hasCaption || a.handlers.size() != handlers.size()) return false;
    for (std::size_t i = 0; i < handlers.size(); ++i)
      if (a.handlers[i].get() != handlers[i].get()) return false;
    return true;
  };
  if (builtIn)
    for (const TFieldListAnswer& a : fieldLists_)
      if (same(a)) return a.list;
  Ptr<IParamValues> bag = NewParams({{"Описание", Variant(static_cast<IInterface*>(description.get()))},
                                     {kLayerParam, Variant(static_cast<IInterface*>(layer))}});
  FireOperation("ПолучитьСписокПолей", bag.get());
  std::string list = bag->AsString("Поля");
  // The store is searched from front to back, so it is kept short. Once 16 answers are in it,
  // further layers simply fire the event for each record.
  constexpr std::size_t kMostFieldLists = 16;
  if (builtIn && fieldLists_.size() < kMostFieldLists)
    fieldLists_.push_back({description, hasCaption, std::move(handlers), list});
  return list;
}

// Settles once for many records which fields are written, so that the writing itself need not
// check names again. Unknown fields and those of role 3 are left out silently; an unusable or
// repeated name throws.
TSynchronizationManager::TFieldPlan TSynchronizationManager::FieldPlan(ILayer* layer,
                                                                       const Ptr<ILayerFieldsDescription>& fields,
                                                                       const std::string& list,
                                                                       const std::vector<std::string>& nonCopyable) {
  TFieldPlan plan;
  // The plan's key holds only the bare address of the description. This reference keeps the
  // description alive, so the address cannot pass to another one while the plan is stored.
  plan.fields = fields;
  std::vector<std::string> names = Split(list, ',', true, true);
  if (excludeReadOnly_ && fields) {
    std::vector<std::string> kept;
    for (const std::string& name : names) {
      const bool drop = fields->Find(name) && (fields->GetReadOnly() || fields->GetFieldRole() == 0);
      if (!drop) kept.push_back(name);
    }
    names.swap(kept);
  }
  std::set<std::string> written;
  for (const std::string& name : names) {
    bool skip = false;
    for (const std::string& n : nonCopyable) skip = skip || SameText(n, name);
    if (skip || !fields || !fields->Find(name) || fields->GetFieldRole() == 3) continue;
    // A field is written under its name as an attribute, a child element
    // or an entry of the null list: the name must be one a reader takes
    // (readers that know namespaces refuse a colon), and no other field's
    // nor the null list's.
    const auto taken = [&] {
      return EBaseException(this, "ExportLayerRecord",
                            "поле \"" + name + "\" слоя \"" + layer->GetAlias() +
                                "\" не выгружается: имя уже занято другим полем или служебным атрибутом");
    };
    // Names that passed are remembered across plans, so the spelling is checked once for each
    // name.
    if (!xmlNames_.count(name)) {
      if (!IsXmlName(name) || name.find(':') != std::string::npos)
        throw EBaseException(this, "ExportLayerRecord",
                             "поле \"" + name + "\" слоя \"" + layer->GetAlias() +
                                 "\" не выгружается: его имя не может быть именем XML");
      if (SameText(name, kNullFieldsAttribute)) throw taken();
      xmlNames_.insert(name);
    }
    // The list "Код,Код" ends here: the second insert fails, as an element cannot hold two
    // attributes of one name.
    if (!written.insert(name).second) throw taken();
    // The description still stands on the field found by Find above; another Find in between would
    // give the enum and link data of the wrong field.
    plan.written.push_back({name, fields->GetEnumId(), TGetLayerLinkData::AnswersFor(*fields, deepExport_)});
  }
  return plan;
}

// Turns a stored number into the name of the enum entry. A text that is no whole number, a value
// without an entry or a missing store gives the text back unchanged, so "7" stays "7" when no
// entry has 7.
std::string TSynchronizationManager::EnumName(int enumId, const std::string& text) {
  std::int64_t value = 0;
  if (enumStore_ && TryTextToInt64(Trim(text), value)) {
    auto known = enumNames_.find(enumId);
    if (known == enumNames_.end()) {
      auto it = enums_.find(enumId);
      if (it == enums_.end()) it = enums_.emplace(enumId, enumStore_->GetEnum(enumId)).first;
      std::unordered_map<std::int64_t, std::string> names;
      // The entries are read once into a map. An enum without usable entries leaves an empty map,
      // which is stored too, so it is not asked for again. Of two entries with the same Val the
      // first one stays.
      if (TStaticSet* entries = it->second.get(); entries && entries->Active()) {
        TField* val = entries->FindField("Val");
        TField* name = entries->FindField("Name");
        if (val && name)
          for (entries->First(); !entries->Eof(); entries->Next())
            if (!val->IsNull()) names.emplace(val->AsLargeInt(), name->AsString());
      }
      known = enumNames_.emplace(enumId, std::move(names)).first;
    }
    if (auto at = known->second.find(value); at != known->second.end()) return at->second;
  }
  return text;
}

// Lets the link handlers answer before the plain value is written. Of their answers the linked
// objects are exported first; then a properties layer wins over a reference, and without either
// the field's own value is written.
void TSynchronizationManager::ExportLayerRecordField(IXmlElement* element, TNewAttributes& attributes, ILayer* layer,
                                                     const TPlannedField& planned, bool askLinks, std::string& nulls) {
  const std::string& name = planned.name;
  if (!askLinks) {
    WriteFieldValue(element, attributes, layer, planned, nulls);
    return;
  }
  // The bag of the last field again, while its handlers left it as it was
  // made; taken, and put back when this field is written.
  // A bag holding its three entries alone has no answer in it.
  const auto unanswered = [](IParamValues& b) {
    return b.GetCount() == 3 && b.CheckValue(kLayerParam) && b.CheckValue(kFieldParam) &&
           b.CheckValue("ГлубокаяВыгрузка");
  };
  // Moved out of the member, not copied: the nested export below comes back into this method and
  // must not overwrite the bag still in use here. It finds the slot empty and makes its own.
  Ptr<IParamValues> bag = std::move(fieldBag_);
  if (bag && unanswered(*bag)) {
    bag->Set_Value(kLayerParam, Variant(static_cast<IInterface*>(layer)));
    bag->Set_Value(kFieldParam, Variant(name));
    bag->Set_Value("ГлубокаяВыгрузка", Variant(deepExport_));
  } else {
    bag = NewParams({{kLayerParam, Variant(static_cast<IInterface*>(layer))},
                     {kFieldParam, Variant(name)},
                     {"ГлубокаяВыгрузка", Variant(deepExport_)}});
  }
  FireOperation("ОбработатьСсылку", bag.get());
  const bool answered = !unanswered(*bag);
  // Returns the bag on each way out, exceptions included. It is declared after bag, so it is
  // destroyed first, while bag still exists. An answered bag is not returned, as its answers would
  // pass to the next field.
  struct TPutBack {
    Ptr<IParamValues>& slot;
    Ptr<IParamValues>& bag;
    bool answered;
    ~TPutBack() {
      if (!answered) slot = std::move(bag);
    }
  } putBack{fieldBag_, bag, answered};
  // Linked layers go into documents of their own even when the outer export builds a single one.
  if (answered && deepExport_ && bag->CheckValue("Объекты"))
    if (Ptr<IList> objects = bag->AsItf<IList>("Объекты"))
      for (int i = 0; i < objects->Count(); ++i)
        if (Ptr<ILayer> other = objects->Get(i).AsItf<ILayer>()) InternalExport(other.get(), false);
  // This answer settles the field even if the layer has no records: then neither a child element
  // nor an entry in the null list is written.
  if (Ptr<ILayer> properties = answered ? LayerParam(bag.get(), "Свойства") : nullptr) {
    TStaticSet* data = properties->GetData();
    if (data && data->Active() && data->RecordCount() > 0) {
      Ptr<IXmlDocument> doc = element->OwnerDocument();
      Ptr<IXmlElement> child = doc->CreateElement(name);
      element->AppendChild(child);
      child->SetAttribute("Класс", properties->GetAlias());
      ExportLayer(child.get(), properties.get());
    }
    return;
  }
  bool replaced = false;
  auto noteReplaced = [&] {
    if (replaced)
      Note("слой \"" + layer->GetAlias() + "\", поле \"" + name + "\" " + RecordName(*layer) +
           ": управляющие символы заменены пробелами");
  };
  if (Ptr<ILayer> reference = answered ? LayerParam(bag.get(), "Ссылка") : nullptr) {
    // Fired before the key is read, so a handler can still act on the linked record. The layer was
    // taken from the bag beforehand; putting another one into the bag no longer changes the
    // reference.
    FireOperation("ПроверитьСвязанныйДокумент", bag.get());
    element->SetAttribute(name, PlainText(GetRecordID(reference.get()), replaced));
    noteReplaced();
    return;
  }
  WriteFieldValue(element, attributes, layer, planned, nulls);
}

TField* TSynchronizationManager::PlannedFieldOf(TStaticSet& data, const TPlannedField& planned) {
  // The field found before, while the dataset holds it at its place under
  // its name (compared as pointers first: a field gone is not touched).
  if (planned.data == &data && planned.field && planned.index >= 0 && planned.index < data.FieldCount() &&
      data.Fields(planned.index) == planned.field && planned.field->FieldName() == planned.name)
    return planned.field;
  // A plan is shared by records whose datasets may differ, so the place is looked up again and
  // remembered for the next record. A field not found gets -1 and is searched for each time.
  TField* field = data.FindField(planned.name);
  planned.data = &data;
  planned.field = field;
  planned.index = field ? field->Index() : -1;
  return field;
}

// Writes the value in one of three forms: a name in nulls, a child element for blobs and memos, or
// an attribute. A field the dataset lacks appears in none of them.
void TSynchronizationManager::WriteFieldValue(IXmlElement* element, TNewAttributes& attributes, ILayer* layer,
                                              const TPlannedField& planned, std::string& nulls) {
  const std::string& name = planned.name;
  const int enumId = planned.enumId;
  bool replaced = false;
  auto noteReplaced = [&] {
    if (replaced)
      Note("слой \"" + layer->GetAlias() + "\", поле \"" + name + "\" " + RecordName(*layer) +
           ": управляющие символы заменены пробелами");
  };
  TStaticSet* data = layer->GetData();
  TField* field = data ? PlannedFieldOf(*data, planned) : nullptr;
  if (!field) return;
  const auto null = [&] {
    if (!nulls.empty()) nulls += ',';
    nulls += name;
  };
  // The field's value, read once (its null test and its text read it).
  const Variant value = field->Value();
  if (value.IsClear()) return null();
  // Comes before the test for empty text, so a blob that is empty but not null still gets its
  // child element.
  if (IsBlob(*field)) {
    Ptr<IXmlDocument> doc = element->OwnerDocument();
    Ptr<IXmlElement> child = doc->CreateElement(name);
    element->AppendChild(child);
    Ptr<IDataStream> stream = NewDataStream(value.AsString());
    std::string text;
    StreamToText(stream.get(), text);
    child->SetText(text);
    return;
  }
  // Any other field's text: an empty one counts as null.
  std::string text = value.AsString();
  if (text.empty()) return null();
  // The plan found the name an XML name, and a record writes each of its
  // fields once.
  if (enumId > 0) {
    attributes.Append(name, PlainText(EnumName(enumId, text), replaced));
    noteReplaced();
    return;
  }
  if (value.type() == VarType::Float || value.type() == VarType::Currency) {
    attributes.Append(name, DecimalText(value.AsDouble()));
    return;
  }
  attributes.Append(name, PlainText(std::move(text), replaced));
  noteReplaced();
}

// Past the limit notes are only counted, which bounds the report however many records are
// affected; ExportData adds the count at the end.
void TSynchronizationManager::Note(const std::string& text) {
  if (static_cast<int>(notes_.size()) < kMostNotes) notes_.push_back(text);
  else ++notesLeftOut_;
}

// Writes the records of a nested layer sorted by key, so their order in the XML does not depend on
// the order in the dataset. Keys compare as text: "10" comes before "9". Errors are not caught
// here, so one bad nested record fails the owning record as a whole.
void TSynchronizationManager::ExportLayer(IXmlElement* element, ILayer* layer) {
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active()) return;
  Ptr<IXmlDocument> doc = element->OwnerDocument();
  std::vector<std::pair<std::string, Ptr<IXmlElement>>> placed;  // identity, element; in document order
  int fixedLine = -1;  // asked at the first record
  for (data->First(); !data->Eof(); data->Next()) {
    if (fixedLine < 0) fixedLine = IsFixedLineLayer(*layer) ? 1 : 0;
    if (SkippedFixedLine(fixedLine == 1, *data)) continue;
    Ptr<IXmlElement> object = doc->CreateElement(kObjectElement);
    Ptr<ILayer> record = RecordLayer(layer);
    ExportLayerRecord(object.get(), record.get());
    // Worked out from the attributes just written, so this has to follow ExportLayerRecord.
    const std::string key = GetRecordID(object.get(), layer);
    // Finds the first element with a greater key. Records with keys B, A, A end up as second,
    // third, first.
    auto at = placed.begin();
    while (at != placed.end() && !(key < at->first)) ++at;  // ties keep the order of the records
    if (at == placed.end()) element->AppendChild(object);
    else element->InsertBefore(object, at->second);
    placed.insert(at, {key, object});
  }
}

void InitModule_uSynchronizationManager() {
  ObjectFactory().RegisterPrototype(kSynchronizationManagerName, Make<TSynchronizationManager>(true));
  RegisterController(kMatchAndPasteControllerName, Ptr<IController>(Make<TMatchAndPasteController>()));
}

namespace {
// The constant exists for its side effect: initializing it registers the routine when the program
// loads, and the comma expression supplies the value.
const bool kRoutineSetSynchronizationManager = (SetModuleInitRoutine("uSynchronizationManager", &InitModule_uSynchronizationManager), true);
}  // namespace

}  // namespace vt
