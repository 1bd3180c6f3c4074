// The layer customizer's hints of grid cells: the full value, a date in
// words, an amount in words, the readable formula of a calculated field,
// the lock that forbids editing, the handbook record behind a reference
// (through chains of handbooks), the layer's own cell hint and the full
// names of the authors. Every text is wrapped at 100 characters; a failure
// gives the field's text.

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDelegates.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/expr/DateUtils.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"
#include "platform/text/Words.h"

namespace vt {

namespace {

// Builds the text a grid shows as the hint of a cell. StdGridHint serves the described fields: it
// copies what it needs from the fields description, derives a text from the field's type and role,
// and then lets the lock, the handbook reference and the layer's own hint change it, in that
// order. HandleCalculatedField and GetHintByReference do the two longer derivations. SysGridHint
// serves the author columns and turns a login into a name through the user layer. The fields
// description is a data set with one shared cursor, so each lookup in it is made under a guard
// that puts the cursor back.
constexpr int kHintWidth = 100;
// Field types through which GetHintByReference goes on to a further handbook; a linked field of
// another type ends the chain.
constexpr int kReferenceTypes[] = {9, 13};

// Scope guard for the cursor of a fields description. The description's getters answer for the
// current row and a lookup moves that row, so without the guard a hint would leave other users of
// the description on a different field.
class TKeepFieldsPosition {
 public:
  // A null description or a closed data set leaves mark_ at NoBuffer, and the destructor then does
  // nothing.
  explicit TKeepFieldsPosition(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeepFieldsPosition() {
    // Everything is checked again here, because the data set may have been closed or the marked
    // row removed while the guard lived.
    if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
  }
  TKeepFieldsPosition(const TKeepFieldsPosition&) = delete;
  TKeepFieldsPosition& operator=(const TKeepFieldsPosition&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

Ptr<ILayerFieldsDescription> FieldsOfLayer(ILayer* layer) {
  if (!layer) return nullptr;
  Ptr<ILayerDescription> d = layer->GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// Success leaves the cursor on the found row, where the getters are then read, so callers create a
// TKeepFieldsPosition first. The name is matched without regard to case.
bool FindFieldRow(ILayerFieldsDescription& f, const std::string& name) {
  return f.GetData() && f.GetData()->Active() && f.Locate("FieldName", Variant(name), loCaseInsensitive);
}

// The display label of a described field with the layer's constants put
// in; empty when the layer does not describe it.
std::string LabelOf(ILayer* layer, const std::string& fieldName) {
  Ptr<ILayerFieldsDescription> fields = FieldsOfLayer(layer);
  if (!fields) return {};
  // The guard has to exist before FindFieldRow moves the cursor; it also covers the early return
  // below.
  TKeepFieldsPosition keep(fields.get());
  if (!FindFieldRow(*fields, fieldName)) return {};
  std::string label = fields->GetDisplayLabel();
  if (label.empty()) label = fields->GetFieldName();
  // Only a TLayer can put in its constants; for another implementation of ILayer the label stays
  // as described.
  if (auto* l = dynamic_cast<TLayer*>(layer)) label = l->ReplaceConstsInText(label);
  return label;
}

// Letters A-Z, a-z, the Cyrillic letters А-я, digits, ".", "_" and "\".
bool IsIdentChar(char32_t c) {
  // The ranges compare whole code points, which is why a formula is decoded by ToU32 before it is
  // scanned. The dot and the backslash count as letters, so a compound name stays one identifier.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '\\' || (c >= 0x0410 && c <= 0x044F);
}

// Decodes UTF-8 by the high bits of the lead byte. For "я", bytes D1 8F: D1 >> 5 is 6, so the
// length is 2; D1 & 1F gives 11, and (11 << 6) | 0F gives 044F, all in hexadecimal.
std::u32string ToU32(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken as a single byte, so the loop below never
    // reads past the end.
    if (i + static_cast<std::size_t>(len) > s.size()) len = 1;
    char32_t cp = len == 1 ? c : (c & (0x7F >> len));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// The reverse of ToU32, choosing one to four bytes by the size of the code point: 044F becomes C0
// | 11 = D1 and 80 | 0F = 8F.
std::string ToUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string FieldText(TField& f) { return f.IsNull() ? std::string() : f.AsString(); }

}  // namespace

// On success the cursor stays on the matching operation, and HandleCalculatedField then asks the
// same object for its source layer. The former position is not restored, whatever the result.
bool TLayerCustomizer::FindFieldGroupOperation(TStaticSet& operations, const std::string& fieldName) {
  // The field alone, first, in the middle or last of a comma list of the
  // operation's field names: compared as values, never as patterns.
  if (!operations.Active() || fieldName.empty()) return false;
  TField* names = operations.FindField("FieldName");
  TField* type = operations.FindField("OperationType");
  if (!names || !type) return false;
  for (operations.First(); !operations.Eof(); operations.Next()) {
    if (type->IsNull() || type->AsInteger() != sotGroup) continue;
    // With the names "A,B,C" the field "B" matches, while "AB" or "b" does not: the comparison is
    // exact and minds the case.
    for (const std::string& name : Split(FieldText(*names), ',', true, true))
      if (name == fieldName) return true;
  }
  return false;
}

// Copies the formula in alternating runs of identifier and other characters, exchanging each
// identifier for its field's label where there is one. If A is labelled "Unit price" and B has no
// label, "A*B" reads " [Unit price] *B". The result follows the hint on a line of its own.
std::string TLayerCustomizer::HandleCalculatedField(const std::string& fieldName, const std::string& formula,
                                                    const std::string& hint) {
  ILayer* layer = Layer();
  const std::u32string text = ToU32(formula);
  std::string readable;
  std::string first, second;
  int count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsIdentChar(text[i])) {
      std::size_t j = i;
      while (j < text.size() && IsIdentChar(text[j])) ++j;
      const std::string ident = ToUtf8(text.substr(i, j - i));
      i = j;
      std::string replacement;
      if (count == 0) first = ident;
      if (count == 1) second = ident;
      // In a formula that starts with one of these two functions, the third identifier names a
      // field of another layer, so the label must come from there. When no group operation or
      // source layer is found, the replacement stays empty and the identifier is shown as written.
      if (count == 2 && (first == "ВзятьИз" || first == "ВзятьИзСФильтром")) {
        // A field of the source layer of this field's group operation.
        auto info = layer ? Query<TLayerSolveInfo>(layer->GetSolveInfo()) : nullptr;
        Ptr<ILayerSolveContext> context = layer ? layer->GetSolveContext() : nullptr;
        if (info && FindFieldGroupOperation(info->Operations(), fieldName)) {
          const std::string sourceName = info->Operations().GetSourceLayerName();
          // The solve context is asked first, by the upper-case name; the solve info is the
          // fallback when there is no context or it gives no layer.
          Ptr<ILayer> source = context ? context->GetSourceLayer(UpperCase(sourceName)) : nullptr;
          if (!source) source = info->GetSourceLayer(sourceName);
          if (source) replacement = LabelOf(source.get(), ident);
        }
      } else {
        replacement = LabelOf(layer, ident);
      }
      // Every identifier run counts, replaced or not, function names and numbers included, so the
      // test for the third one depends on the formula alone.
      ++count;
      // A label with a space is put in brackets so that it still reads as one operand between the
      // operators.
      if (replacement.empty()) readable += ident;
      else if (replacement.find(' ') != std::string::npos) readable += " [" + replacement + "] ";
      else readable += replacement;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !IsIdentChar(text[j])) ++j;
    readable += ToUtf8(text.substr(i, j - i));
    i = j;
  }
  return hint + "\r\nФОРМУЛА=" + readable;
}

// Finds the record of the handbook's source layer that holds the column's value, takes that
// layer's hint, and calls itself when the source field is filled from another handbook. The hint
// is an in-out value: each early return leaves the best text found so far.
void TLayerCustomizer::GetHintByReference(IInterface* handbook, TStaticSet& data, const std::string& sourceField,
                                          const std::string& columnField, const Variant& columnValue,
                                          std::string& hint) {
  if (Layer() && (Layer()->GetLayerOptions() & 1)) return;
  auto link = Query<ILayerHandbookObject>(Ptr<IInterface>(handbook));
  if (!link) return;
  std::vector<std::string> keyNames;
  std::vector<Variant> keyValues;
  std::string text;
  // Both lists count only when the handbook gave key fields; the text may be filled even if it did
  // not.
  const bool keys = link->GetHintStr(data, keyNames, text, keyValues) && !keyNames.empty();
  Ptr<ILayer> source = link->GetSourceLayer();
  TStaticSet* sourceData = source ? source->GetData() : nullptr;
  if (!sourceData || !sourceData->Active()) return;
  // Taken over before the search in the source layer, so the handbook's text remains the answer
  // when no record is found below.
  if (!text.empty()) hint = text;
  // Without the handbook's record an empty column names no source record.
  if (!keys && columnValue.IsClear()) return;
  // The source record that holds the column's value (and the key of the
  // handbook's record when there is one); values compared as values.
  std::vector<std::string> names{sourceField};
  std::vector<Variant> values{columnValue};
  if (keys) {
    // Names and values must stay parallel, as Locate pairs them by position.
    names.insert(names.end(), keyNames.begin(), keyNames.end());
    values.insert(values.end(), keyValues.begin(), keyValues.end());
  }
  for (const std::string& name : names)
    if (!sourceData->FindField(name)) return;
  // A single field is located by its plain value; several are joined with ";" and need an array of
  // values in the same order.
  const bool found = names.size() == 1
                         ? sourceData->Locate(names[0], values[0], loCaseInsensitive)
                         : sourceData->Locate(Join(names, ";"), Variant::ArrayOf(values), loCaseInsensitive);
  if (!found) return;
  if (auto* l = dynamic_cast<TLayer*>(source.get())) {
    const std::string own = l->GetCustomCellHint(columnField, hint, Ptr<IInterface>(Layer()), 3);
    if (!own.empty()) hint = own;
  }
  // The source field may itself come from a further handbook.
  Ptr<ILayerFieldsDescription> fields = FieldsOfLayer(source.get());
  if (!fields) return;
  std::string referenceField, linkedName;
  {
    TKeepFieldsPosition keep(fields.get());
    if (!FindFieldRow(*fields, sourceField)) return;
    // The linked name is read before FindLinkedField is called, the type and the reference field's
    // name after it. Keep this order, because the getters answer for the current row of the
    // description.
    linkedName = fields->GetLinkedName();
    if (linkedName.empty() || !fields->FindLinkedField()) return;
    const int type = fields->GetFieldType();
    if (std::find(std::begin(kReferenceTypes), std::end(kReferenceTypes), type) == std::end(kReferenceTypes)) return;
    referenceField = fields->GetFieldName();
  }
  Ptr<ILayerCustomizer> customizer = source->GetCustomizer();
  if (!customizer || !sourceData->FindField(referenceField)) return;
  Ptr<IInterface> next = customizer->GetLinkedFieldInfo(referenceField);
  if (!Query<ILayerHandbookObject>(next)) return;
  // One step further along the chain: the source's data takes the place of the grid's data and
  // linkedName that of the sought field, while the column and its value stay the same. The
  // recursion ends at the first source whose field has no link, another type or no handbook
  // object.
  GetHintByReference(next.get(), *sourceData, linkedName, columnField, columnValue, hint);
}

// Each stage may replace the text of the stage before it, so their order decides which hint wins.
// Without a field or its description the method returns early and leaves the hint as the caller
// passed it.
void TLayerCustomizer::StdGridHint(TColumn* column, std::string& hint) {
  TField* field = column ? column->Field() : nullptr;
  ILayer* layer = Layer();
  Ptr<ILayerFieldsDescription> fields = FieldsOfLayer(layer);
  if (!field || !fields) return;
  const std::string fieldName = field->FieldName();
  int type = 0, role = 0;
  std::string formula, linkedName, clsName;
  {
    // The values are copied out in a scope of their own, so the cursor is back in place before
    // handlers and handbooks are called.
    TKeepFieldsPosition keep(fields.get());
    if (!FindFieldRow(*fields, fieldName)) return;
    type = fields->GetFieldType();
    role = fields->GetFieldRole();
    formula = fields->GetFormula();
    linkedName = fields->GetLinkedName();
    clsName = fields->GetClsName();
  }
  const std::string editText = FieldText(*field);
  std::string text = editText;
  try {
    if (type == 5 && !field->IsNull()) {
      // Dates are kept as integers yyyymmdd or as day numbers.
      const bool integral = field->DataType() == TFieldType::ftInteger || field->DataType() == TFieldType::ftLargeint;
      text = LongDateText(integral ? field->AsInteger() : DayNumberToIntDate(field->AsDateTime()));
    }
    if (type == 4 && !field->IsNull()) text = AmountInWords(field->AsFloat());
    if ((type == 6 || type == 22) && !clsName.empty()) {
      // The classifier's names come from the host's handbook collection.
      Ptr<IProject> project = GetProject();
      Ptr<IInterface> collection = project ? project->GetService("IHandBookCollection") : nullptr;
      if (!collection) throw Exception("TLayerCustomizer.StdGridHint: не могу получить интерфейс IHandBookCollection");
    }
    if (role == 3 && !Trim(formula).empty() && Trim(formula)[0] != '@' && linkedName != "СкрытьФормулу")
      text = HandleCalculatedField(fieldName, formula, text);
    // For these two types the cell can show something other than the stored value, so the hint
    // takes the display text and passes it through the column's own text handler.
    if ((type == 8 || type == 7) && !field->IsNull()) {
      std::string shown = field->DisplayText();
      if (column->OnGetText) column->OnGetText(column, shown);
      text = shown;
    }
    if (IsLockHintsOn()) {
      // The inner try keeps a failing lock hint from reaching the outer handler, which would throw
      // away the text built so far.
      try {
        auto* l = dynamic_cast<TLayer*>(layer);
        auto delegate = l ? Query<ILayerFieldHint>(Ptr<IInterface>(l->LayerDelegate("МожноРедактироватьПоле")))
                          : nullptr;
        const std::string lock = delegate ? delegate->GetHint(layer, fieldName) : std::string();
        if (!lock.empty()) text += (text.empty() ? "" : "\r\n") + std::string("БЛОКИРОВКА: ") + lock;
      } catch (const std::exception&) {
        // Lock hints are left out when they fail.
      }
    }
    // The reference hint: the info of the field itself, else the first
    // whose link fills the field.
    TLinkedFieldInfo* info = nullptr;
    std::string referenceField, sourceField;
    for (const auto& [name, i] : GetLinkedFieldsList())
      if (i && SameText(i->ParentField(), fieldName)) {
        info = i.get();
        referenceField = fieldName;
        break;
      }
    // The second pass runs only when the field is no parent itself. It sets sourceField, and that
    // later selects the search by reference instead of the handbook's direct hint.
    if (!info)
      for (const auto& [name, i] : GetLinkedFieldsList())
        if (TFieldLinkInfo* link = i ? i->GetLinkedFieldByName(fieldName) : nullptr) {
          info = i.get();
          referenceField = i->ParentField();
          sourceField = link->LinkedName;
          break;
        }
    TStaticSet* data = field->DataSet();
    TField* reference = info && data ? data->FindField(referenceField) : nullptr;
    if (auto link = info && reference && data ? Query<ILayerHandbookObject>(Ptr<IInterface>(info)) : nullptr) {
      std::string found;
      if (!sourceField.empty()) {
        GetHintByReference(info, *data, sourceField, fieldName, field->Value(), found);
      } else {
        std::vector<std::string> keyNames;
        std::vector<Variant> keyValues;
        link->GetHintStr(*data, keyNames, found, keyValues);
      }
      // This replaces the whole text built above, the lock line included; an empty result falls
      // back to the plain field text.
      text = found.empty() ? editText : found;
    }
    if (auto* l = dynamic_cast<TLayer*>(layer)) {
      // The layer has the last word: it receives the text so far, and an empty answer keeps it.
      const std::string own = l->GetCustomCellHint(fieldName, text, nullptr, 0);
      if (!own.empty()) text = own;
    }
  } catch (const std::exception&) {
    text = editText;
  }
  hint = WrapText(text, kHintWidth);
}

// Looks up the login held by the field in the user layer and joins name, surname and patronymic,
// with the note on a new line. For other columns, an unknown login or a failure, the field's own
// text is shown.
void TLayerCustomizer::SysGridHint(TColumn* column, std::string& hint) {
  TField* field = column ? column->Field() : nullptr;
  if (!field) return;
  const std::string editText = FieldText(*field);
  std::string text;
  try {
    const std::string name = field->FieldName();
    if ((name == "CreaterUser" || name == "UpdaterUser") && GetManager()) {
      Ptr<ILayer> users = GetUserLayer();
      TStaticSet* data = users ? users->GetData() : nullptr;
      // The user layer is opened on first need, and Active() is tested again afterwards because
      // the opening may not have succeeded.
      if (data && !data->Active()) users->Open(nullptr, false);
      if (data && data->Active() && !editText.empty() &&
          data->Locate("ЛогинПользователя", Variant(editText), loCaseInsensitive)) {
        // Reads from the record that Locate has just found; a field the user layer lacks gives an
        // empty text instead of an error.
        auto value = [&](const char* f) {
          TField* x = data->FindField(f);
          return x ? Trim(FieldText(*x)) : std::string();
        };
        text = value("ИмяПользователя");
        try {
          const std::string last = value("ФамилияПользователя");
          if (!text.empty()) text += " ";
          text += last;
          const std::string middle = value("ОтчествоПользователя");
          if (!text.empty()) text += " ";
          text += middle;
        } catch (const std::exception&) {
          // The name stays as far as it was read.
        }
        const std::string note = value("Примечание");
        if (!note.empty() && !text.empty()) text += " \r\n " + note;
      }
    }
  } catch (const std::exception&) {
    text.clear();
  }
  hint = WrapText(Trim(text).empty() ? editText : text, kHintWidth);
}

}  // namespace vt
