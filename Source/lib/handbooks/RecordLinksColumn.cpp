/*
 * Shows which kinds of links each record of a layer grid has, as small pictures with matching hint
 * lines. The switch controller finds the grid's layer and its links dataset, indexes the links and
 * inserts the column; the column asks its handler through callbacks whenever it draws, hints or is
 * clicked. The handler looks up the current record of the data in the links, so its answers depend
 * on where the data cursor stands. Pictures and hints both follow one table of link kinds, which
 * keeps them in step.
 */
#include "lib/handbooks/RecordLinksColumn.h"

#include <QPainter>
#include <QRect>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/RecordLinksForm.h"
#include "lib/layer/Layer.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {

namespace {

constexpr const char* kLinksPictures = "Представления.Ресурсы.Картинки.СвязиЗаписей";
constexpr int kGap = 2;

// The kinds of links in the order of their pictures and hint lines.
struct TLinkKind {
  int Type;  // 0: a record produced from this one
  // Index into the column's picture list; it differs from the position in the table.
  int Image;
  const char* Hint;
};
// The order here is the order on screen. A record with links of types 2 and 3 gets pictures 0 and
// 2 and two hint lines. Type 0 stands last because its hint line is the one written without a line
// break after it.
constexpr TLinkKind kKinds[] = {{2, 0, "Запись пришла из предыдущей версии"},
                                {1, 1, "Запись рассчитана из источников"},
                                {3, 2, "Есть ссылки"},
                                {4, 4, "Запись менялась через НСИ "},
                                {5, 5, "Изменения записи фиксировались в регистре "},
                                {6, 6, "Запись менялась поправками "},
                                {0, 3, "Есть порождённые записи"}};

// Accepts both forms a callback may answer: an array is walked by its own bounds, a single value
// becomes a list of one, and a clear value gives an empty list.
std::vector<int> IndexesOf(const Variant& v) {
  std::vector<int> out;
  if (v.IsArray()) {
    for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) out.push_back(v.At(i).AsInt());
  } else if (!v.IsClear()) {
    out.push_back(v.AsInt());
  }
  return out;
}

}  // namespace

// ---- the column ----------------------------------------------------------------------

std::vector<int> TRecordLinksColumn::ImageLefts(const QRect& rect, const Variant& indices) const {
  // Negative indexes take no place. With pictures 16 wide, two of them need 16 + 2 + 16 = 34; in a
  // cell 50 wide starting at 0 the left edges are (50 - 34) / 2 = 8 and 8 + 18 = 26.
  std::vector<int> lefts;
  if (!Pictures) return lefts;
  const std::vector<int> all = IndexesOf(indices);
  int total = 0, shown = 0;
  for (int i : all)
    if (i >= 0) total += Pictures->Width() + (shown++ > 0 ? kGap : 0);
  int x = rect.left();
  // A row of pictures as wide as the cell or wider starts at the left edge and runs over on the
  // right.
  if (total < rect.width()) x += (rect.width() - total) / 2;
  for (int i : all)
    if (i >= 0) {
      lefts.push_back(x);
      x += Pictures->Width() + kGap;
    }
  return lefts;
}

// Answers false only when there is no picture list; a cell with no pictures to show still counts
// as drawn.
bool TRecordLinksColumn::DrawCell(QPainter& painter, const QRect& rect) {
  if (!Pictures) return false;
  if (!OnGetImageIndices) return true;
  const Variant indices = OnGetImageIndices(this);
  if (indices.IsClear()) return true;
  const std::vector<int> lefts = ImageLefts(rect, indices);
  const int h = Pictures->Height();
  const int y = h < rect.height() ? rect.top() + (rect.height() - h) / 2 : rect.top();
  std::size_t k = 0;
  // The index k moves on only for non-negative indexes, the same filter ImageLefts applies, so
  // each picture meets its own left edge.
  for (int i : IndexesOf(indices))
    if (i >= 0 && k < lefts.size()) Pictures->Icon(i).paint(&painter, QRect(lefts[k++], y, Pictures->Width(), h));
  return true;
}

// ---- the handler ---------------------------------------------------------------------

TRecordColumnHandler::TRecordColumnHandler(TRecordLinksColumn* column, const Ptr<TStaticSet>& links,
                                           const Ptr<TStaticSet>& data)
    : fData(data), fLinks(links) {
  // The callbacks capture a bare this, so the handler must live as long as the column can call
  // them; the switch ensures it by storing the handler in the column.
  column->OnCheckHint = [this](TRecordLinksColumn*, std::string& hint) { hint = CheckHintInfo(); };
  column->OnGetHint = [this](TColumn*, std::string& hint) { hint = CheckHintInfo(); };
  column->OnGetImageIndices = [this](TRecordLinksColumn*) { return GetImageIndices(); };
  column->OnHandbook = [this](TRecordLinksColumn*) { ShowHandbook(); };
  column->OnEditButtonClick = [this](TColumn*) { ShowHandbook(); };
}

// Gives 0 when there is no dataset, no ID field or a null ID; the lookups then simply search for
// 0.
long long TRecordColumnHandler::currentId() {
  TField* f = fData ? fData->FindField(fldID) : nullptr;
  return f && !f->IsNull() ? f->AsVariant().AsInt64() : 0;
}

// Looks for the record on the left side of a link of the given type, by the same field pair the
// switch sets as the index.
bool TRecordColumnHandler::hasLink(long long id, int type) {
  return fLinks && fLinks->Active() &&
         fLinks->Locate("LeftID;LinkType", std::vector<Variant>{Variant(id), Variant(type)});
}

// Looks on the right side whatever the link's type: a record that is the source in a link has
// produced the one on the left.
bool TRecordColumnHandler::hasProduced(long long id) {
  return fLinks && fLinks->Active() && fLinks->LocateInt("RightID", id);
}

std::string TRecordColumnHandler::CheckHintInfo() {
  const long long id = currentId();
  std::string hint;
  for (const TLinkKind& k : kKinds) {
    if (!(k.Type == 0 ? hasProduced(id) : hasLink(id, k.Type))) continue;
    hint += k.Hint;
    if (k.Type != 0) hint += "\r\n";
  }
  return hint;
}

// Uses the same tests in the same order as CheckHintInfo, so the pictures match the hint lines.
// The answer stays Null until the first kind is found, and DrawCell relies on that to tell an
// empty cell.
Variant TRecordColumnHandler::GetImageIndices() {
  const long long id = currentId();
  Variant answer = Variant::Null();
  for (const TLinkKind& k : kKinds) {
    if (!(k.Type == 0 ? hasProduced(id) : hasLink(id, k.Type))) continue;
    if (answer.IsNull()) answer = Variant::ArrayOf({Variant(k.Image)});
    else answer.Append(Variant(k.Image));
  }
  return answer;
}

void TRecordColumnHandler::ShowHandbook() {
  if (!fData || !fLinks) return;
  ShowRecordLinksWindow(fData, fLinks);
}

// ---- the switch ----------------------------------------------------------------------

namespace {

class TSwitchRecordLinksMode : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSwitchRecordLinksMode", params, {"Грид"});
    TToolButton* button = nullptr;
    bool on = false;
    // A button, when given, decides by its pressed state and "Включить" is not looked at; with
    // neither there is nothing to do.
    if (params->CheckValue("Кнопка") && !params->Get_Value("Кнопка").IsClear()) {
      const Variant b = params->Get_Value("Кнопка");
      auto vc = b.IsInterface() ? b.AsItf<IViewControl>() : nullptr;
      button = vc ? dynamic_cast<TToolButton*>(vc->Get_Control()) : nullptr;
      if (!button) return;
      on = button->Down();
    } else if (params->CheckValue("Включить") && !params->Get_Value("Включить").IsClear()) {
      on = params->Get_Value("Включить").AsBool();
    } else {
      return;
    }
    // Releases the button when the layer has nothing to show: it is calculated, or its links are
    // missing, closed or empty.
    auto up = [&] {
      if (button) button->SetDown(false);
    };
    try {
      const Variant g = params->Get_Value("Грид");
      auto vc = g.IsInterface() ? g.AsItf<IViewControl>() : nullptr;
      auto* grid = vc ? dynamic_cast<TCoolGrid*>(vc->Get_Control()) : nullptr;
      if (!grid) throw Exception("TSwitchRecordLinksMode: Не передан грид");
      auto props = g.AsItf<IObject>();
      const Variant layerValue = props ? props->Get_PropValue("Слой") : Variant::Null();
      Ptr<ILayer> layer = layerValue.IsInterface() ? layerValue.AsItf<ILayer>() : nullptr;
      if (!layer) throw Exception("TSwitchRecordLinksMode: Грид не связан со слоем");
      TStaticSet* data = layer->GetData();
      if (!data || !data->Active()) throw Exception("Слой не открыт");
      if (layer->IsCalculatedLayer()) return up();
      auto* live = dynamic_cast<TLayer*>(layer.get());
      Ptr<ILayer> linksLayer = live ? live->GetRecordLinks(true) : nullptr;
      TStaticSet* links = linksLayer ? linksLayer->GetData() : nullptr;
      if (!links || !links->Active() || links->IsEmpty()) return up();
      // The handler locates by exactly these two fields, so the index is set before any column can
      // ask.
      links->SetIndexFieldNames("LeftID;LinkType");
      TColumn* present = grid->ColumnByFieldName(kRecordLinksColumnName);
      if (!on) {
        for (int i = 0; present && i < grid->ColumnCount(); ++i)
          if (grid->Columns(i) == present) grid->DeleteColumn(i);
        return;
      }
      // Switching on twice must not add a second column.
      if (present) return;
      auto column = std::make_unique<TRecordLinksColumn>(grid);
      column->FieldName = kRecordLinksColumnName;
      column->Width = 50;
      column->Title.Caption = "Связи";
      column->ReadOnly = true;
      column->Options |= coNoCopy;
      column->Title.Color = clTeal;
      column->Title.FontColor = clWhite;
      column->OnGetDrawInfo = [](TColumn*, TCellDrawInfo& info) { info.Color = 0xF0FFFF; };
      column->Pictures = ObjectOf<TImageList>(Variant(ObjectFactory().GetObject(kLinksPictures)));
      auto handler = std::make_shared<TRecordColumnHandler>(column.get(), Ptr<TStaticSet>(links), Ptr<TStaticSet>(data));
      // The handler holds callbacks into the column and the column owns the handler, so both go
      // together when the column is deleted.
      column->Handler = handler;
      grid->InsertColumn(0, std::move(column));
    } catch (...) {
      // The button already shows the requested state, so on failure it returns to the opposite,
      // which it had before the press.
      if (button) button->SetDown(!on);
      throw;
    }
  }
};

}  // namespace

// A null name is treated as an empty one and ends in the same exception as an unknown name.
Ptr<IController> NewRecordLinksController(const char* className) {
  const std::string c = className ? className : "";
  if (c == "TSwitchRecordLinksMode") return Make<TSwitchRecordLinksMode>();
  throw EClassNotSupported(c);
}

}  // namespace vt
