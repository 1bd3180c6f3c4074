/*
 * Keeps applied field types and their variants in two in-memory datasets and checks field values
 * against regular expressions. A type is loaded by query together with a detail set, from which
 * the constructors copy out single types or variants by setting a range on the source. The
 * validator takes its expression from a layer's field description and, on a mismatch, may take the
 * error text from a variant. It reaches layers and variants through two process-wide hooks that
 * are set from outside.
 */
#include "lib/layer/AppliedTypes.h"

#include "lib/layer/MetadataCache.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/text/RegExpr.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

const char* const kNoAppliedType = "Не удалось определить прикладной тип";
const char* const kDetailColumns =
    "ID, MASK, ALIAS, FIELDSIZE, REGEXP, MASTERFIELDTYPE, NOTE, CONTEXT, RECORDINDEX, ERRORMESSAGE";

// Edits the current record of a dataset unless it is being edited already.
void EditCurrent(TStaticSet& ds) {
  // A record being inserted is left in that state, so the setters can fill a new record as well as
  // an existing one.
  if (ds.State() != TDataSetState::dsEdit && ds.State() != TDataSetState::dsInsert) ds.Edit();
}

}  // namespace

// ---------------------------------------------------------------------------
// TLayerAppliedTypeDetail

TLayerAppliedTypeDetail::TLayerAppliedTypeDetail() { defineFields(); }

// The value is matched against the source's current index, so the caller must have set the index
// to the wanted field first.
TLayerAppliedTypeDetail::TLayerAppliedTypeDetail(TLayerAppliedTypeDetail& source, int value) {
  defineFields();
  copyRange(source, value);
}

// Switches the source to keyField for the copy and puts its index back on both paths, so whoever
// else uses the source finds the order unchanged.
TLayerAppliedTypeDetail::TLayerAppliedTypeDetail(TLayerAppliedTypeDetail& source, const std::string& keyField,
                                                 int value) {
  defineFields();
  TStaticSet& src = source.DataSet();
  std::string index = src.IndexFieldNames();
  src.SetIndexFieldNames(keyField);
  try {
    copyRange(source, value);
  } catch (...) {
    src.SetIndexFieldNames(index);
    throw;
  }
  src.SetIndexFieldNames(index);
}

TLayerAppliedTypeDetail::~TLayerAppliedTypeDetail() = default;

// The getters and setters find columns by these names. A column added here must also be in
// kDetailColumns, or the built query will not fill it.
void TLayerAppliedTypeDetail::defineFields() {
  TStaticSet& ds = DataSet();
  ds.AddFieldDef("ID", TFieldType::ftInteger);
  ds.AddFieldDef("Mask", TFieldType::ftString, 255);
  ds.AddFieldDef("Alias", TFieldType::ftString, 255);
  ds.AddFieldDef("FieldSize", TFieldType::ftInteger);
  ds.AddFieldDef("RegExp", TFieldType::ftString, 2048);
  ds.AddFieldDef("MasterFieldType", TFieldType::ftInteger);
  ds.AddFieldDef("Note", TFieldType::ftString, 1024);
  ds.AddFieldDef("Context", TFieldType::ftString, 255);
  ds.AddFieldDef("RECORDINDEX", TFieldType::ftInteger);
  ds.AddFieldDef("ErrorMessage", TFieldType::ftString, 1024);
}

// A closed source and a value without records both raise the same error, so a copy that succeeds
// has at least one record. The range is cancelled on failure too; left in place it would keep the
// source narrowed to this value.
void TLayerAppliedTypeDetail::copyRange(TLayerAppliedTypeDetail& source, int value) {
  TStaticSet& src = source.DataSet();
  if (!src.Active()) throw Exception(kNoAppliedType);
  src.SetRange({Variant(value)}, {Variant(value)});
  try {
    if (src.IsEmpty()) throw Exception(kNoAppliedType);
    CopyDataSet(DataSet(), src, false);
  } catch (...) {
    src.CancelRange();
    throw;
  }
  src.CancelRange();
  DataSet().First();
}

// A missing column or a closed dataset gives an empty text, so the getters can be used before
// Open.
std::string TLayerAppliedTypeDetail::str(const char* column) {
  TField* f = DataSet().FindField(column);
  return f && DataSet().Active() ? f->AsString() : std::string();
}

// Null gives 0 as well, so a caller cannot tell an absent number from a stored 0.
int TLayerAppliedTypeDetail::num(const char* column) {
  TField* f = DataSet().FindField(column);
  return f && DataSet().Active() && !f->IsNull() ? f->AsInteger() : 0;
}

// Each setter posts at once. On a record that is already being edited or inserted this also posts
// the changes made before the call.
void TLayerAppliedTypeDetail::set(const char* column, const Variant& v) {
  TStaticSet& ds = DataSet();
  EditCurrent(ds);
  ds.FieldByName(column)->SetValue(v);
  ds.Post();
}

int TLayerAppliedTypeDetail::GetId() { return num("ID"); }
std::string TLayerAppliedTypeDetail::GetAlias() { return str("Alias"); }
std::string TLayerAppliedTypeDetail::GetMask() { return str("Mask"); }
int TLayerAppliedTypeDetail::GetFieldSize() { return num("FieldSize"); }
std::string TLayerAppliedTypeDetail::GetRegExp() { return str("RegExp"); }
int TLayerAppliedTypeDetail::GetMasterFieldType() { return num("MasterFieldType"); }
std::string TLayerAppliedTypeDetail::GetNote() { return str("Note"); }
std::string TLayerAppliedTypeDetail::GetContext() { return str("Context"); }
int TLayerAppliedTypeDetail::GetParentId() { return num("RECORDINDEX"); }
std::string TLayerAppliedTypeDetail::GetErrorMessage() { return str("ErrorMessage"); }
void TLayerAppliedTypeDetail::SetAlias(const std::string& v) { set("Alias", Variant(v)); }
void TLayerAppliedTypeDetail::SetMask(const std::string& v) { set("Mask", Variant(v)); }
void TLayerAppliedTypeDetail::SetFieldSize(int v) { set("FieldSize", Variant(v)); }
void TLayerAppliedTypeDetail::SetRegExp(const std::string& v) { set("RegExp", Variant(v)); }
void TLayerAppliedTypeDetail::SetMasterFieldType(int v) { set("MasterFieldType", Variant(v)); }
void TLayerAppliedTypeDetail::SetNote(const std::string& v) { set("Note", Variant(v)); }
void TLayerAppliedTypeDetail::SetContext(const std::string& v) { set("Context", Variant(v)); }
void TLayerAppliedTypeDetail::SetParentId(int v) { set("RECORDINDEX", Variant(v)); }
void TLayerAppliedTypeDetail::SetErrorMessage(const std::string& v) { set("ErrorMessage", Variant(v)); }

// A typeId of -1 loads the variants of all types and indexes them by RECORDINDEX, the type they
// belong to, ready for ranges by type.
void TLayerAppliedTypeDetail::Open(int typeId) {
  TStaticSet& ds = DataSet();
  if (!ds.QueryManager()) throw Exception("TLayerFieldType.Open: объект не соединенен с базой данных");
  auto& script = ds.GetSQLScript();
  // A script is built only when there is none. One supplied by the caller or left from an earlier
  // Open is run as it stands, with just the parameter changed.
  if (script.empty() || Trim(Join(script, "\n")).empty()) {
    std::string columns = CheckFieldsInDB(ds.QueryManager(), kDetailColumns, "LAYERFIELDTYPESDETAIL");
    script = {typeId == -1 ? "[PumpData] {select " + columns + " from LAYERFIELDTYPESDETAIL}"
                           : "[PumpData] {select " + columns +
                                 " from LAYERFIELDTYPESDETAIL where RECORDINDEX=~pFieldTypeID}"};
  }
  ds.GetSQLParams()->Set_Value("pFieldTypeID", Variant(typeId));
  ds.Close();
  ds.Open();
  if (typeId == -1) ds.SetIndexFieldNames("RECORDINDEX");
}

// Fills in what a field leaves open from the current variant. The work is done on the result of
// CloneFilter, which is handed back even when it holds no records; without a clone the answer is
// null.
void TLayerAppliedTypeDetail::BuildLayersFieldDescriptionFromType(ILayerFieldsDescription* fields,
                                                                  Ptr<ILayerFieldsDescription>& out) {
  out = nullptr;
  if (!fields) throw EIllegalArgumentException(this, "BuildLayersFieldDescriptionFromType", "fields = nil");
  std::string name = fields->GetFieldName();
  // Quotes are doubled so that a name such as O'K does not end the filter's text early.
  out = fields->CloneFilter("FieldName='" + ReplaceAll(name, "'", "''") + "'");
  if (!out) return;
  out->First();
  if (out->GetEOF()) return;
  // The variant supplies the type only for a field type of 21, and the mask and size only where
  // the field has none; values the field does set win.
  if (out->GetFieldType() == 21) out->SetFieldType(GetMasterFieldType());
  if (out->GetMask().empty()) out->SetMask(GetMask());
  if (out->GetFieldSize() == 0) out->SetFieldSize(GetFieldSize());
}

// Prefers the variant with exactly this context and falls back on one with an empty context; with
// neither, the answer is null. The dataset is left indexed by ID, which the copying constructor
// needs to find the chosen record, and its cursor has moved.
void TLayerAppliedTypeDetail::GetApplyedTypeWithContext(const std::string& context,
                                                        Ptr<ILayerAppliedTypeDetail>& out) {
  out = nullptr;
  TStaticSet& ds = DataSet();
  if (!ds.Active()) return;
  ds.SetIndexFieldNames("ID");
  bool found = false;
  int chosen = 0;
  TField* id = ds.FieldByName("ID");
  TField* ctx = ds.FieldByName("Context");
  // An exact match ends the search, while a later empty context replaces an earlier one. With 3
  // (empty), 5 ("A") and 7 (empty), asking for "A" gives 5, for "B" gives 7, and for an empty
  // context gives 3.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    std::string c = ctx->AsString();
    if (c == context) {
      chosen = id->AsInteger();
      found = true;
      break;
    }
    if (c.empty()) {
      chosen = id->AsInteger();
      found = true;
    }
  }
  if (found) out = Ptr<ILayerAppliedTypeDetail>(new TLayerAppliedTypeDetail(*this, chosen));
}

// ---------------------------------------------------------------------------
// TLayerAppliedType

TLayerAppliedType::TLayerAppliedType() : detail_(Make<TLayerAppliedTypeDetail>()) { defineFields(); }

// The source must be open, indexed by ID as Open(-1) leaves it, and still have its detail. A type
// without variants cannot be copied, since the detail's constructor throws on an empty range.
TLayerAppliedType::TLayerAppliedType(TLayerAppliedType& source, int typeId) {
  defineFields();
  TStaticSet& src = source.DataSet();
  if (!src.Active()) throw Exception(kNoAppliedType);
  src.SetRange({Variant(typeId)}, {Variant(typeId)});
  try {
    if (src.IsEmpty()) throw Exception(kNoAppliedType);
    CopyDataSet(DataSet(), src, false);
  } catch (...) {
    src.CancelRange();
    throw;
  }
  src.CancelRange();
  DataSet().First();
  // The variants of the type, whatever order the source's detail is in now.
  detail_ = Ptr<TLayerAppliedTypeDetail>(new TLayerAppliedTypeDetail(*source.detail_, "RECORDINDEX", GetId()));
}

TLayerAppliedType::~TLayerAppliedType() = default;

// The detail is finalised and released before the base class; afterwards GetAppliedTypeWithContext
// answers null.
void TLayerAppliedType::DoFinalize() {
  if (detail_) detail_->Finalize();
  detail_.reset();
  TGroupDataSet::DoFinalize();
}

void TLayerAppliedType::defineFields() {
  DataSet().AddFieldDef("ID", TFieldType::ftInteger);
  DataSet().AddFieldDef("Alias", TFieldType::ftString, 255);
}

int TLayerAppliedType::GetId() {
  TStaticSet& ds = DataSet();
  TField* f = ds.FindField("ID");
  return f && ds.Active() && !f->IsNull() ? f->AsInteger() : 0;
}

std::string TLayerAppliedType::GetAlias() {
  TStaticSet& ds = DataSet();
  TField* f = ds.FindField("Alias");
  return f && ds.Active() ? f->AsString() : std::string();
}

void TLayerAppliedType::SetAlias(const std::string& v) {
  TStaticSet& ds = DataSet();
  EditCurrent(ds);
  ds.FieldByName("Alias")->SetAsString(v);
  ds.Post();
}

// Reads the type or, with -1, all types, and then the detail. The detail is asked for with -1 in
// either case, so it is not narrowed to typeId.
void TLayerAppliedType::Open(int typeId) {
  TStaticSet& ds = DataSet();
  if (!ds.QueryManager()) throw Exception("TLayerAppliedType.Open: объект не соединенен с базой данных");
  auto& script = ds.GetSQLScript();
  if (script.empty() || Trim(Join(script, "\n")).empty())
    script = {typeId == -1 ? "[PumpData] {select ID, ALIAS from LAYERFIELDTYPES}"
                           : "[PumpData] {select ID, ALIAS from LAYERFIELDTYPES where ID=~pFieldTypeID}"};
  ds.GetSQLParams()->Set_Value("pFieldTypeID", Variant(typeId));
  ds.Close();
  ds.Open();
  if (!detail_) detail_ = Make<TLayerAppliedTypeDetail>();
  // The detail borrows the connection for the load alone; it is taken away on both paths, so a
  // later Open on the detail by itself would raise an error.
  detail_->DataSet().SetQueryManager(ds.QueryManager());
  try {
    detail_->Open(-1);
  } catch (...) {
    detail_->DataSet().SetQueryManager(nullptr);
    throw;
  }
  detail_->DataSet().SetQueryManager(nullptr);
  if (typeId == -1) ds.SetIndexFieldNames("ID");
}

void TLayerAppliedType::GetAppliedTypeWithContext(const std::string& context, Ptr<ILayerAppliedTypeDetail>& out) {
  out = nullptr;
  if (detail_) detail_->GetApplyedTypeWithContext(context, out);
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// Passes a field through the parameters as an interface. It does not own the field, which must
// outlive the reference.
class TDataSetFieldRef : public TBaseObject, public virtual IDataSetFieldRef {
 public:
  explicit TDataSetFieldRef(TField* field) : field_(field) {}
  TField* GetField() override { return field_; }

 private:
  TField* field_;
};

struct ValidatorHooks {
  TLayerDescriptionResolver resolver;
  TAppliedTypeByIDLookup lookup;
};

// The first call registers a reset that empties both hooks, so they have to be set again after a
// global reset. Being a local static, the pair exists as soon as it is first needed, whatever the
// order of static initialisation.
ValidatorHooks& Hooks() {
  static ValidatorHooks h;
  static bool registered = [] {
    RegisterGlobalReset([] { Hooks() = ValidatorHooks{}; });
    return true;
  }();
  (void)registered;
  return h;
}

const std::string kCharsOpen = "Символы[[";

}  // namespace

Ptr<IDataSetFieldRef> MakeFieldRef(TField* field) { return Make<TDataSetFieldRef>(field); }

void SetLayerDescriptionResolver(TLayerDescriptionResolver resolver) { Hooks().resolver = std::move(resolver); }

void SetAppliedTypeByIDLookup(TAppliedTypeByIDLookup lookup) { Hooks().lookup = std::move(lookup); }

// The text is either a plain expression or a character list after the marker. An expression
// following "]]" wins over the list; without one the list becomes a class, "Символы[[0..9A..F]]"
// giving "[0-9A-F]*". A list that is never closed runs to the end of the text.
std::string TValidateFieldByRegExp::GetRegExpPart(std::string_view text) {
  std::size_t p = text.find(kCharsOpen);
  if (p == std::string_view::npos) return std::string(text);
  std::size_t start = p + kCharsOpen.size();
  std::size_t close = text.find("]]", start);
  if (close != std::string_view::npos && close + 2 < text.size()) return std::string(text.substr(close + 2));
  std::string_view list = close == std::string_view::npos ? text.substr(start) : text.substr(start, close - start);
  return "[" + ReplaceAll(std::string(list), "..", "-") + "]*";
}

// Unlike GetRegExpPart, a list without "]]" is refused. The set is cleared first, so a false
// answer leaves it empty.
bool TValidateFieldByRegExp::GetValidCharsPart(std::string_view text, TCharSet& chars) {
  chars.Clear();
  std::size_t p = text.find(kCharsOpen);
  if (p == std::string_view::npos) return false;
  std::size_t start = p + kCharsOpen.size();
  std::size_t close = text.find("]]", start);
  if (close == std::string_view::npos) return false;
  // Decoded to code points so that a Cyrillic letter counts as one character and can be the end of
  // a range.
  std::u32string list = Utf8ToCodePoints(text.substr(start, close - start));
  for (std::size_t i = 0; i < list.size();) {
    // In "0..9" the "0" is added by itself, the dots add the range from the character before them
    // to the one after, and "9" is then added again without effect. Dots at either end of the list
    // form no range, and a single dot is an ordinary character.
    if (list[i] == U'.' && i + 1 < list.size() && list[i + 1] == U'.') {
      if (i > 0 && i + 2 < list.size()) chars.AddRange(list[i - 1], list[i + 2]);
      i += 2;
      continue;
    }
    chars.Add(list[i]);
    ++i;
  }
  return !chars.Empty();
}

// Gathers the expression, flags and type for the field's name and leaves the check to
// ValidateText, which throws when the value does not match.
void TValidateFieldByRegExp::Perform(IParamValues* params) {
  CheckRequiredParams("TValidateFieldByRegExp", params, {"Слой", "Поле"});
  Ptr<IInterface> layer = params->AsInterface("Слой");
  Ptr<IDataSetFieldRef> ref = params->AsItf<IDataSetFieldRef>("Поле");
  TField* field = ref ? ref->GetField() : nullptr;
  if (!field) throw EIllegalArgumentException("TValidateFieldByRegExp", "Perform", "Поле = nil");

  // With a resolver set, it alone decides which description belongs to the layer; only without one
  // is the layer itself asked.
  Ptr<ILayerDescription> description =
      Hooks().resolver ? Hooks().resolver(layer.get()) : Query<ILayerDescription>(layer);
  if (!description) throw EIllegalArgumentException("TValidateFieldByRegExp", "Perform", "Слой = nil");
  // The description's cursor is left where it was: the check runs while
  // others walk the description and write values.
  Ptr<ILayerFieldsDescription> all = description->GetFieldsDescription();
  TStaticSet* cursor = all ? all->GetData() : nullptr;
  const TBookmark mark = cursor && cursor->Active() ? cursor->GetBookmark() : NoBuffer;
  std::string text;
  int flags = 0, typeId = 0;
  try {
    // The values are copied out before the cursor goes back, so the check below does not depend on
    // its position and may throw freely.
    Ptr<ILayerFieldsDescription> fields = all->FindByName(field->FieldName());
    text = fields->GetRegExp();
    flags = fields->GetFieldFlags();
    typeId = fields->GetAppliedTypeID();
  } catch (...) {
    if (mark != NoBuffer && cursor->BookmarkValid(mark)) cursor->GotoBookmark(mark);
    throw;
  }
  if (mark != NoBuffer && cursor->BookmarkValid(mark)) cursor->GotoBookmark(mark);
  ValidateText(text, flags, typeId, field->AsString());
}

// An empty value passes, so a required field has to be enforced elsewhere; a text without an
// expression checks nothing.
void TValidateFieldByRegExp::ValidateText(const std::string& validationText, int fieldFlags, int appliedTypeId,
                                          const std::string& text) {
  std::string expression = GetRegExpPart(validationText);
  if (expression.empty() || text.empty()) return;

  TRegExpr re(expression);
  if (re.Exec(text)) return;

  std::string message;
  // The variant's own message is used only if the field's flags ask for it and a lookup is set. A
  // missing variant or a blank message falls through to the general error, and both errors carry
  // the expression and the value.
  if ((fieldFlags & lffAppliedTypeTexts) != 0 && Hooks().lookup) {
    Ptr<ILayerAppliedTypeDetail> detail = Hooks().lookup(appliedTypeId);
    if (detail) message = Trim(detail->GetErrorMessage());
  }
  if (!message.empty())
    throw Exception(message + "\n\rВыражение: " + expression + "\r\nЗначение: " + text);
  throw Exception("TValidateFieldByRegExp.Perform: Введенные данные не соответствуют регулярному выражению " +
                  expression + "\r\nЗначение: " + text);
}

}  // namespace vt
