/*
 * Builds hierarchical position keys for classifier rows: rows without a parent are numbered first,
 * and a child gets its parent's key followed by its own number. One run object orders the rows by
 * the classifier field, settles self-references or asks the layer's handlers for the parent
 * references, and then hands out codes level by level in a recursive pass. The digit width and
 * level count found there shape the display mask, so the mask comes after the numbering. The rows
 * are the layer's own data or a set passed by the caller.
 */
#include "lib/controllers/PositionKeyController.h"

#include <memory>
#include <vector>

#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

// Pads on the left: "7" with "0" and width 2 gives "07". A value that is already wide enough is
// returned uncut, and an empty pad returns early because the loop could not lengthen the text.
std::string FormatCategory(const std::string& value, const std::string& pad, int width) {
  std::string r = value;
  if (pad.empty()) return r;
  while (static_cast<int>(r.size()) < width) r = pad + r;
  return r;
}

// Appends whole groups of w zeros until the key covers all levels: "01" with w = 2 and levels = 3
// becomes "010000". Keys of different depth thus get equal length, and a parent sorts ahead of its
// children.
std::string FormatKey(const std::string& code, int w, int levels) {
  std::string r = code;
  if (w <= 0) return r;
  while (static_cast<int>(r.size()) < w * levels) r += std::string(static_cast<std::size_t>(w), '0');
  return r;
}

// The target length is levels groups of w letters plus the dots between them: w = 2 and levels = 3
// give 3 + 6 - 1 = 8, so "aa" grows to "aa.aa.aa".
std::string GetMask(const std::string& mask, int w, int levels) {
  std::string r = mask;
  if (w <= 0) return r;
  while (static_cast<int>(r.size()) < levels + w * levels - 1) r += "." + std::string(static_cast<std::size_t>(w), 'a');
  return r;
}

namespace {

constexpr const char* kPosKeyClass = "TGenPositionKey";
constexpr const char* kIsolatedMessage = "Ошибка в настройке уровней классификатора";
constexpr const char* kCycleMessage = "Рекурсия в настройке уровней классификатора!";

// Null and empty text are treated alike throughout the numbering.
std::string PosText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Decimal digits of a count: 9 gives 1, 10 gives 2, 120 gives 3, and 0 gives 1.
int PosDigits(int n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

// The state of one call.
class TKeyRun {
 public:
  TKeyRun(ILayer& layer, TStaticSet& data, bool external, std::string code, std::string ref, std::string cls)
      : layer_(layer), data_(data), external_(external), codeName_(std::move(code)), refName_(std::move(ref)),
        clsName_(std::move(cls)) {}

  void Run() {
    // Siblings are numbered in the order of the visible rows, so this sorting decides which one
    // gets the lower number.
    data_.SetIndexFieldNames(clsName_);
    // The rows a calculation hands over are numbered anew: codes kept from
    // an earlier calculation would not follow a tree that changed since.
    if (external_)
      if (TField* code = data_.FindField(codeName_); code && data_.FindField(refName_))
        for (TRecordBuffer b : Buffers(data_)) Write(*code, b, Variant::Null());
    // Without a reference field there are no links to check, so the references are first worked
    // out on a copy.
    if (data_.FindField(codeName_) && !data_.FindField(refName_)) {
      GenParentRef();
    } else {
      CheckLinks();
      GenPosKey(data_);
    }
    // Needs the width and level count that the numbering has just set.
    SetMask();
    data_.SetIndexFieldNames(codeName_);
    // CheckLinks emptied these references so that their rows count as roots. The caller's rows get
    // them back by ID once the codes are in place.
    if (external_ && !selfRefs_.empty()) {
      TField* ref = data_.FieldByName(refName_);
      TField* id = data_.FieldByName("ID");
      for (const auto& [idValue, refValue] : selfRefs_)
        for (int i = 0; i < data_.VisibleCount(); ++i) {
          const TRecordBuffer b = data_.VisibleBuffer(i);
          if (VarsEqual(id->GetBufValue(b), idValue)) {
            Write(*ref, b, refValue);
            break;
          }
        }
    }
  }

 private:
  // A null matches nothing, not even another null. Values are compared as text, so the integer 5
  // equals the string "5".
  static bool VarsEqual(const Variant& a, const Variant& b) {
    if (a.IsClear() || b.IsClear()) return false;
    return a.AsString() == b.AsString();
  }
  // Writes into the record's store; in the layer's own data the record is
  // marked changed, so that a save keeps what was written.
  void Write(TField& field, TRecordBuffer b, const Variant& value) {
    if (!field.Sector()) throw Exception(std::string(kPosKeyClass) + ": поле " + field.FieldName() + " не хранит значений");
    field.Sector()->SetBufVariant(b, value);
    TStaticSet* owner = field.DataSet();
    // Only an unmodified record changes its status, so one with another pending state keeps it.
    // Rows of the caller or of the working copy are not marked.
    if (!external_ && owner == &data_ && owner->CachedUpdates() && owner->UpdateStatusOf(b) == usUnmodified)
      owner->SetUpdateStatus(b, usModified);
  }
  // DisplayText works on the read buffer, so that is pointed at the wanted record for the moment
  // and put back on the exception path too.
  static std::string DisplayOf(TStaticSet& d, TField& f, TRecordBuffer b) {
    const TRecordBuffer before = d.SetReadBuffer(b);
    std::string text;
    try {
      text = f.DisplayText();
    } catch (...) {
      d.SetReadBuffer(before);
      throw;
    }
    d.SetReadBuffer(before);
    return text;
  }
  // A snapshot of the visible rows, so that loops which write or post do not depend on a changing
  // row list.
  std::vector<TRecordBuffer> Buffers(TStaticSet& d) const {
    std::vector<TRecordBuffer> r;
    for (int i = 0; i < d.VisibleCount(); ++i) r.push_back(d.VisibleBuffer(i));
    return r;
  }

  // Records whose reference names their own code (both empty included).
  void CheckLinks() {
    TField* ref = data_.FieldByName(refName_);
    TField* cls = data_.FieldByName(clsName_);
    TField* id = data_.FieldByName("ID");
    for (TRecordBuffer b : Buffers(data_)) {
      const std::string refText = PosText(ref->GetBufValue(b)), clsText = PosText(cls->GetBufValue(b));
      if (refText != clsText) continue;
      const Variant idValue = id->GetBufValue(b);
      // The caller's rows are handled without a question: the reference is remembered for Run and
      // emptied.
      if (external_) {
        selfRefs_.emplace_back(idValue, ref->GetBufValue(b));
        Write(*ref, b, Variant::Null());
        continue;
      }
      const std::string what = "Запись с кодом " + clsText + " ссылается сама на себя [ID: " + PosText(idValue) + "]";
      const std::string question =
          std::string("При генерации позиционного кода обнаружена ошибка.") + "\n\r" + what + "\n\r" + "Удалить ссылку?";
      // Declining ends the whole run with an exception, before any code is generated.
      if (MessageDlg(question, TMsgDlgType::Warning, mbYesNo, "Подтверждение") != mrYes) throw Exception(what);
      if (!data_.Locate("ID", idValue)) continue;
      data_.Edit();
      SetStoredValue(*data_.FieldByName(refName_), Variant::Null());
      data_.Post();
      layer_.Commit(false);
    }
  }

  void GenPosKey(TStaticSet& d) {
    // A parent cannot have more children than there are rows, so this width fits any sibling
    // number: with 120 rows a level takes 3 digits and the first root starts as "001".
    w_ = PosDigits(d.VisibleCount());
    levels_ = 0;
    stopped_ = false;
    std::vector<std::string> parents;
    KeyGen(d, parents);
    // Records that have a parent but got no code: cut off from every root.
    TField* ref = d.FieldByName(refName_);
    TField* code = d.FieldByName(codeName_);
    TField* cls = d.FieldByName(clsName_);
    TField* result = d.FindField("ControlResult");
    TField* message = d.FindField("ControlMessage");
    std::vector<TRecordBuffer> isolated;
    for (TRecordBuffer b : Buffers(d))
      if (!PosText(ref->GetBufValue(b)).empty() && PosText(code->GetBufValue(b)).empty()) isolated.push_back(b);
    // All isolated rows are marked before the first warning is shown. The marks go only into
    // control fields that the set has.
    for (TRecordBuffer b : isolated) {
      if (result) Write(*result, b, Variant(3));
      if (message) Write(*message, b, Variant(std::string(kIsolatedMessage)));
    }
    for (TRecordBuffer b : isolated)
      ShowWarning(std::string(kIsolatedMessage) + "! Код изолирован от корневой(-ых) записей: " + DisplayOf(d, *cls, b));
  }

  // Numbers one level per call and passes its codes on as parents of the next. With two rows, a
  // root and its child, the codes are first "1" and "11". A third call finds nothing left to
  // number but still counts as a level, so the padded keys are "100" and "110".
  void KeyGen(TStaticSet& d, std::vector<std::string>& parents) {
    ++levels_;
    TField* code = d.FieldByName(codeName_);
    TField* ref = d.FieldByName(refName_);
    TField* cls = d.FieldByName(clsName_);
    const std::vector<TRecordBuffer> all = Buffers(d);
    bool anyEmpty = false;
    int roots = 0;
    for (TRecordBuffer b : all) {
      const bool noCode = PosText(code->GetBufValue(b)).empty();
      anyEmpty |= noCode;
      if (noCode && PosText(ref->GetBufValue(b)).empty()) ++roots;
    }
    if (!anyEmpty) return;
    // Roots are coded in the outermost call. The nested call then finds no uncoded row without a
    // parent and goes on to the children.
    if (roots >= 1) {
      int counter = 1;
      for (TRecordBuffer b : all)
        if (PosText(code->GetBufValue(b)).empty() && PosText(ref->GetBufValue(b)).empty()) {
          const std::string c = FormatCategory(std::to_string(counter++), "0", w_);
          Write(*code, b, Variant(c));
          parents.push_back(c);
        }
      KeyGen(d, parents);
      // Padding waits until the recursion is over: levels_ is final only now, and the deeper calls
      // look parents up by their unpadded codes.
      for (TRecordBuffer b : all) {
        const std::string c = PosText(code->GetBufValue(b));
        if (!c.empty()) Write(*code, b, Variant(FormatKey(c, w_, levels_)));
      }
      return;
    }
    std::vector<std::string> children;
    for (const std::string& p : parents) {
      if (stopped_) break;
      // References name the parent's classifier value, not its generated code, so the code is
      // first traced back to its row. A parent without a classifier value cannot be referred to
      // and is passed over.
      std::string parentCls;
      for (TRecordBuffer b : all)
        if (PosText(code->GetBufValue(b)) == p) {
          parentCls = PosText(cls->GetBufValue(b));
          break;
        }
      if (parentCls.empty()) continue;
      // Numbering restarts under each parent. With w = 2 the second child of "01" becomes "0102".
      int counter = 1;
      for (TRecordBuffer b : all) {
        if (PosText(ref->GetBufValue(b)) != parentCls) continue;
        if (!PosText(code->GetBufValue(b)).empty()) {
          // A child that has a code already closes a cycle: numbering stops.
          if (TField* result = d.FindField("ControlResult")) Write(*result, b, Variant(3));
          if (TField* message = d.FindField("ControlMessage")) Write(*message, b, Variant(std::string(kCycleMessage)));
          ShowWarning(std::string(kCycleMessage) + " Код " + DisplayOf(d, *cls, b));
          stopped_ = true;
          break;
        }
        const std::string c = p + FormatCategory(std::to_string(counter++), "0", w_);
        Write(*code, b, Variant(c));
        children.push_back(c);
      }
    }
    // After a stop no deeper level is numbered; codes given so far remain and are still padded by
    // the outermost call.
    if (!stopped_ && !children.empty()) KeyGen(d, children);
  }

  // Asks the layer's handlers for the parent references (the data has a
  // code field and no reference field), numbers a copy and takes the codes.
  void GenParentRef() {
    auto copy = Make<TStaticSet>();
    copy->AssignFields(data_);
    // The copy has the layer's fields plus this text field, which the handlers are to fill; the
    // layer's own data gets no extra field.
    auto refField = std::make_unique<TStringField>();
    refField->SetFieldName(refName_);
    refField->SetSize(255);
    copy->AddField(std::move(refField));
    copy->Open();
    const std::vector<std::string> names = data_.FieldNames();
    for (TRecordBuffer b : Buffers(data_)) {
      copy->Append();
      for (const std::string& n : names) copy->FieldByName(n)->SetValue(data_.FieldByName(n)->GetBufValue(b));
      copy->Post();
    }
    Ptr<IParamValues> bag = NewParams({{"ПолеКод", Variant(codeName_)},
                                       {"ПолеСсылка", Variant(refName_)},
                                       {"Данные", Variant(Ptr<IInterface>(static_cast<IObject*>(copy.get())))}});
    // The handlers must have filled the references before the copy is sorted and numbered.
    layer_.FireEvent(kGenParentRefEvent, bag.get());
    copy->SetIndexFieldNames(clsName_);
    GenPosKey(*copy);
    TField* id = data_.FieldByName("ID");
    TField* code = data_.FieldByName(codeName_);
    TField* copyId = copy->FieldByName("ID");
    TField* copyCode = copy->FieldByName(codeName_);
    // Codes return by ID, as the copy has its own buffers. A row without an ID, or with no match
    // in the copy, keeps the code it had.
    for (TRecordBuffer b : Buffers(data_)) {
      const Variant idValue = id->GetBufValue(b);
      for (TRecordBuffer c : Buffers(*copy))
        if (VarsEqual(copyId->GetBufValue(c), idValue)) {
          Write(*code, b, copyCode->GetBufValue(c));
          break;
        }
    }
  }

  void SetMask() {
    // The first group is w_ letters and GetMask adds the other levels: width 2 and three levels
    // give "aa.aa.aa".
    const std::string mask = GetMask(FormatCategory("a", "a", w_), w_, levels_);
    // The mask goes to the layer's own field even when the numbered rows came from the caller.
    if (TStaticSet* own = layer_.GetData())
      if (auto* f = dynamic_cast<TStrFormatedField*>(own->FindField(codeName_))) f->SetDisplayFormat(mask);
    if (Ptr<ILayerDescription> d = layer_.GetDescription())
      if (Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription())
        if (fields->Find(codeName_)) fields->SetMask(mask);
  }

  ILayer& layer_;
  TStaticSet& data_;
  // True for rows passed by the caller: old codes are cleared when both fields exist,
  // self-references are restored afterwards, and no record is marked changed.
  bool external_;
  std::string codeName_, refName_, clsName_;
  // Pairs of ID and original reference, filled only for the caller's rows.
  std::vector<std::pair<Variant, Variant>> selfRefs_;
  // Digits per level, and below it the number of levels counted by KeyGen; GenPosKey sets both
  // anew.
  int w_ = 1;
  int levels_ = 0;
  bool stopped_ = false;
};

// A missing, null or blank parameter falls back to the default field name.
std::string PosFieldParam(IParamValues* params, const char* name, const char* byDefault) {
  if (!params->CheckValue(name)) return byDefault;
  const std::string v = Trim(PosText(params->Get_Value(name)));
  return v.empty() ? byDefault : v;
}

}  // namespace

void TGenPositionKey::Perform(IParamValues* params) {
  CheckRequiredParams(kPosKeyClass, params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  if (!layer) throw EIllegalArgumentException(kPosKeyClass, "Perform", "Слой не является слоем");
  const std::string code = PosFieldParam(params, "ПолеКод", "__poskey__");
  const std::string ref = PosFieldParam(params, "ПолеСсылка", "ParentRef");
  const std::string cls = PosFieldParam(params, "ПолеКлассификатор", "Код");
  TStaticSet* data = nullptr;
  bool external = false;
  // Rows given in "Данные" take precedence over the layer's data, but the layer is still required,
  // since it receives the mask and fires the event. A value of another type is an error and does
  // not fall back to the layer's rows.
  if (params->CheckValue("Данные")) {
    const Variant v = params->Get_Value("Данные");
    data = v.IsInterface() ? dynamic_cast<TStaticSet*>(v.AsInterface().get()) : nullptr;
    if (!data) throw Exception(std::string(kPosKeyClass) + ".Perform: в Данные требуется TStaticSet");
    external = true;
  } else {
    data = layer->GetData();
    if (!data) throw Exception(std::string(kPosKeyClass) + ".Perform: у слоя нет данных");
  }
  TKeyRun(*layer, *data, external, code, ref, cls).Run();
}

}  // namespace vt
