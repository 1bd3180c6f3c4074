// Layer balancing (uBalanceTable): the settings of a source layer, the
// preparation of the splitting layer and the loading of its groups, the
// upkeep of the remainder rows, the grid of the splitting layer with its
// edit locks, and the four event controllers of the splitting layer.

#include "lib/modifications/BalanceTable.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/BalancePivotForm.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Layout.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/ViewScope.h"
#include "platform/grid/Grid.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kBalInitClass = "TInitBalanceInterface";
constexpr const char* kBalLockFieldsName = "БлокировкаПолейБалансировки";
constexpr const char* kBalLockSumsName = "БлокировкаСуммБалансировкиДляЗаголовочныхЗаписей";
constexpr const char* kBalLockDeleteName = "БлокировкаУдаленияДляЗаголовочныхЗаписей";
constexpr const char* kBalUnlockAll = "Платформа.Блокировки.Стандартные.РазблокироватьВсеПоляИДействия";
constexpr const char* kBalUnlockInsertDelete = "Платформа.Блокировки.Стандартные.РазблокироватьВставкуУдаление";
constexpr const char* kBalLockFired = "БлокировкаСработала";
// The largest 32-bit signed int. newLock uses it twice for each lock built here: inside the lock
// object and again as the order value handed to the schema.
constexpr int kBalLockOrder = 2147483647;
constexpr const char* kBalFictiveHint = "Фиктивная запись";
// Option 27 of the grid's set: a position the grid of this platform leaves
// unnamed (its named bits are 0-6, 9, 23 and 28).
constexpr unsigned kBalGridOption27 = 1u << 27;

// connectRecalc walks this list, so each event named here gets its own recalculation listener on
// the splitting layer.
const char* const kBalRecalcEvents[] = {"ИзменениеЗначенияВПоле", "ПослеПринятияИзменений", "ПослеУдаленияЗаписи"};

// A missing parameter, an unset one and a null one all come back as a null pointer, so callers
// have a single case to test before they use the layer.
Ptr<ILayer> BalLayerParam(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return nullptr;
  const Variant v = params->Get_Value(name);
  if (v.IsClear() || v.IsNull()) return nullptr;
  return ItfCast<ILayer>(v, "ILayer");
}

// A null layer counts as gone, and so does a finalized one. bindLayers uses this to avoid taking a
// stub from a dead layer, and loadConfigurationData uses it to report a lost source.
bool BalGone(ILayer* layer) {
  Ptr<IObject> o = Query<IObject>(layer);
  return !layer || (o && o->Finalized());
}

// Returns a reference or throws, so callers need no null check. The dataset may still be closed:
// code that needs rows has to test Active() itself. The place argument only names the caller in
// the exception.
TStaticSet& BalDataOf(ILayer& layer, const char* place) {
  TStaticSet* d = layer.GetData();
  if (!d) throw EStaticSetExpected(place, "Perform", "в Layer.Data требуется TStaticSet");
  return *d;
}

// The record the fields of data read now: the one a grid is drawing, else
// the record being edited or under the cursor.
TRecordBuffer BalRecordInHand(TStaticSet& data) {
  // SetReadBuffer hands back the buffer that was set before, so swapping in NoBuffer and putting
  // the old one straight back is a way to peek at it. Leaving out the second call would make the
  // fields read another record for the rest of the drawing.
  const TRecordBuffer probe = data.SetReadBuffer(NoBuffer);
  data.SetReadBuffer(probe);
  if (probe != NoBuffer) return probe;
  return data.State() == TDataSetState::dsBrowse ? data.CurrentBuffer() : data.ActiveBuffer();
}

// Integer value of a sector in a buffer; fallback for a null value.
std::int64_t BalIntAt(const TSector* s, TRecordBuffer b, std::int64_t fallback = 0) {
  if (!s || s->BufIsNull(b)) return fallback;
  return s->GetBufInt64(b);
}

// Writes a value straight into a record's store: balancing values are the
// screen's own, so nothing is marked changed and no event fires.
void BalPutInt(TSector* s, TRecordBuffer b, std::int64_t v) {
  if (s) s->SetBufInteger(b, v);
}

// The text of a classification value; null and '' are one value.
std::string BalKeyText(const TSector* s, TRecordBuffer b) { return s && !s->BufIsNull(b) ? s->GetBufString(b) : std::string(); }

// Buffers of the records a dataset holds (deleted ones left out), in its
// natural order, whatever its view shows. While a record is being edited
// the view cannot be reset without posting it: the records of the current
// view are taken then (a child is edited with its group open, so the
// group's rows are all in view).
std::vector<TRecordBuffer> BalAllRecords(TStaticSet& data) {
  std::vector<TRecordBuffer> out;
  auto take = [&] {
    const int n = data.VisibleCount();
    out.reserve(static_cast<std::size_t>(n));
    const TRecordBuffer* bufs = data.VisibleBuffers();
    for (int i = 0; i < n; ++i)
      if (data.UpdateStatusOf(bufs[i]) != usDeleted) out.push_back(bufs[i]);
  };
  if (data.State() != TDataSetState::dsBrowse) {
    take();
    return out;
  }
  // The scope has to exist while take() runs, because the visible list is read through it. The
  // result is a separate vector of buffers, so callers can loop over it after the scope has ended.
  TViewScope scope(data);
  take();
  return out;
}

// Holds a dataset in update mode with its controls off for the length of a block, whichever way
// the block is left. The destructor swallows a failure of EndUpdate, since an exception leaving a
// destructor while another one unwinds would end the program.
struct TBalUpdateBracket {
  explicit TBalUpdateBracket(TStaticSet& d) : data(d) {
    data.BeginUpdate();
    data.DisableControls();
  }
  ~TBalUpdateBracket() {
    data.EnableControls();
    try {
      data.EndUpdate();
    } catch (...) {
    }
  }
  TStaticSet& data;
};

// Fields made in a dataset by the field-type table.
void BalEnsureField(TStaticSet& data, const std::string& name, int type) {
  if (data.FindField(name)) return;
  TLayerFieldAttrs a;
  a.FieldName = name;
  a.DisplayLabel = name;
  a.FieldType = type;
  a.FieldRole = -1;
  a.Hidden = true;
  TField* f = CreateLayerField(data, a);
  if (f) {
    f->SetVisible(false);
    f->SetReadOnly(false);
  }
}

// Progress display is optional: a failure to obtain it becomes a null pointer, and
// TBalProgressSteps turns its calls into no-ops for null, so the balancing runs the same without
// it.
Ptr<IProgress> BalProjectProgress() {
  Ptr<IInterface> p;
  try {
    p = GetProjectProgress();
  } catch (const std::exception&) {
    return nullptr;
  }
  return p ? Query<IProgress>(p) : nullptr;
}

// Closes the progress on every way out.
struct TBalProgressSteps {
  explicit TBalProgressSteps(Ptr<IProgress> p) : progress(std::move(p)) {}
  ~TBalProgressSteps() {
    if (progress) try {
        progress->Finish();
      } catch (...) {
      }
  }
  void Text(const char* text) {
    if (progress) progress->SetCaption(text);
  }
  void At(int position) {
    if (progress) progress->SetPosition(position, 100);
  }
  Ptr<IProgress> progress;
};

// Sums of every sum over the live children of each group (of one group
// when only is set), with the group's remainder row, in one pass. The
// record being edited counts with its edit values.
struct TBalGroupSums {
  std::vector<double> Sums;
  TRecordBuffer Remainder = NoBuffer;
};

// An entry is made for a group as soon as one of its rows is met, even a header or a remainder. A
// group whose last child was deleted therefore still appears with zero sums, which lets the
// recalculation give its remainder the full amount back.
std::map<std::int64_t, TBalGroupSums> BalChildrenSums(TStaticSet& data, const std::vector<TSector*>& sums,
                                                       const std::int64_t* only) {
  std::map<std::int64_t, TBalGroupSums> out;
  TRelation& rel = data.Relation();
  TSector* g = rel.FindSector(kBalGroup);
  TSector* st = rel.FindSector(kBalStatus);
  if (!g || !st) return out;
  const TRecordBuffer current = data.CurrentBuffer();
  const TRecordBuffer active = data.ActiveBuffer();
  const bool editing = data.State() == TDataSetState::dsEdit;
  for (TRecordBuffer b : BalAllRecords(data)) {
    if (g->BufIsNull(b)) continue;
    const std::int64_t group = g->GetBufInt64(b);
    if (only && group != *only) continue;
    TBalGroupSums& gs = out[group];
    if (gs.Sums.empty()) gs.Sums.assign(sums.size(), 0.0);
    const std::int64_t status = BalIntAt(st, b);
    if (status == kBalRemainder && gs.Remainder == NoBuffer) gs.Remainder = b;
    if (status != kBalChild) continue;
    // During an edit the stored record still has the old amounts, and the new ones are in the
    // active buffer. A child stored with 30 and being changed to 50 counts as 50 here, so the
    // remainder follows the typing before the post.
    const TRecordBuffer read = editing && b == current && active != NoBuffer ? active : b;
    for (std::size_t i = 0; i < sums.size(); ++i)
      if (sums[i] && !sums[i]->BufIsNull(read)) gs.Sums[i] += sums[i]->GetBufFloat(read);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mapping lists.

std::vector<TBalanceMapItem> ParseBalanceMapping(const std::string& text) {
  // Both separators are accepted, blanks around names are trimmed and empty items are dropped.
  // "A=B;C" gives {A, B} and {C, C}: an item without "=" maps a name to itself. Only the first "="
  // splits, so "A=B=C" would give Left "A" and Right "B=C".
  std::vector<TBalanceMapItem> out;
  for (const std::string& raw : CommaTextToStrings(ReplaceAll(text, ";", ","))) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos)
      out.push_back({item, item});
    else
      out.push_back({Trim(item.substr(0, eq)), Trim(item.substr(eq + 1))});
  }
  return out;
}

// ---------------------------------------------------------------------------
// The record handle.

TBalanceRecordHandle::TBalanceRecordHandle(TStaticSet& data, TRecordBuffer buffer) : data_(&data), buffer_(buffer) {
  TRelation& rel = data.Relation();
  if (TSector* g = rel.FindSector(kBalGroup)) {
    groupNull_ = g->BufIsNull(buffer);
    group_ = static_cast<std::uint64_t>(BalIntAt(g, buffer));
  }
  status_ = static_cast<int>(BalIntAt(rel.FindSector(kBalStatus), buffer));
  if (TSector* id = rel.FindSector("ID")) id_ = id->GetBufVariant(buffer);
}

// Gives the buffer back only while it still holds the same live record, and NoBuffer otherwise.
// The dataset pointer is merely compared here, not followed, so a handle made for another dataset
// is turned down before its buffer is looked at.
TRecordBuffer TBalanceRecordHandle::Resolve(TStaticSet& data) const {
  if (&data != data_ || buffer_ == NoBuffer) return NoBuffer;
  TRelation& rel = data.Relation();
  if (!rel.BufferInUse(buffer_) || data.UpdateStatusOf(buffer_) == usDeleted) return NoBuffer;
  // Null is compared apart from the value, because BalIntAt reads a null group as 0 and would
  // otherwise make it equal to a real group 0.
  if (TSector* g = rel.FindSector(kBalGroup))
    if (g->BufIsNull(buffer_) != groupNull_ || static_cast<std::uint64_t>(BalIntAt(g, buffer_)) != group_) return NoBuffer;
  if (BalIntAt(rel.FindSector(kBalStatus), buffer_) != status_) return NoBuffer;
  // IDs are compared as text, so the same ID held in variants of different types still matches.
  if (TSector* id = rel.FindSector("ID"))
    if (id->GetBufVariant(buffer_).AsString() != id_.AsString()) return NoBuffer;
  return buffer_;
}

// ---------------------------------------------------------------------------
// Remainder upkeep.

void TBalanceTableReCalcSumFields::Perform(IParamValues* params) {
  CheckRequiredParams("TBalanceTableReCalcSumFields", params, {"Слой"});
  Ptr<ILayer> layer = BalLayerParam(params, "Слой");
  if (!layer) return;
  TStaticSet& data = BalDataOf(*layer, "TBalanceTableReCalcSumFields");
  if (!data.Active()) return;
  TRelation& rel = data.Relation();
  TSector* st = rel.FindSector(kBalStatus);
  TSector* g = rel.FindSector(kBalGroup);
  if (!st || !g) return;
  const bool fieldChange = ParamPresent(params, "ИмяПоля");
  std::vector<std::size_t> which;
  if (fieldChange) {
    // The changed field is looked up by the Left name of a mapping item, while the amounts are
    // summed and written through the Right name. The two can differ, so they must not be swapped
    // here.
    const std::string name = params->Get_Value("ИмяПоля").AsString();
    for (std::size_t i = 0; i < sums_.size(); ++i)
      if (SameText(sums_[i].Left, name)) which.push_back(i);
    // A field that is no sum changes no remainder. A row still being inserted is left out too:
    // BalChildrenSums takes edit values in dsEdit only, so the row is counted by a later call
    // without a field name.
    if (which.empty() || data.State() == TDataSetState::dsInsert) return;
    const TRecordBuffer active = data.ActiveBuffer();
    // Only a child that belongs to a group counts towards a remainder. Edits on header, remainder
    // or ungrouped rows stop here.
    if (active == NoBuffer || BalIntAt(st, active) != kBalChild || g->BufIsNull(active)) return;
  } else {
    for (std::size_t i = 0; i < sums_.size(); ++i) which.push_back(i);
  }
  std::vector<TSector*> sectors;
  std::vector<TSector*> caches;
  for (const TBalanceMapItem& s : sums_) {
    // A sector that is not found is kept as a null entry and not skipped, so that index i means
    // the same sum in sums_, sectors, caches and the totals. The write loop below tests for null.
    sectors.push_back(rel.FindSector(s.Right));
    caches.push_back(rel.FindSector(s.Left + kBalCacheSuffix));
  }
  // The edited row's group, or after a post or a deletion every group (a
  // deleted row is no longer in hand), in one pass.
  std::int64_t edited = 0;
  if (fieldChange) edited = BalIntAt(g, data.ActiveBuffer());
  data.DisableControls();
  // The writes below must not start the layer's events or redraw the grid for each row. The same
  // list of event numbers has to be enabled again on both ways out; a number added here and
  // forgotten there would stay disabled.
  data.DisableEvents({1, 2, 3, 4, 5});
  try {
    for (const auto& [group, sums] : BalChildrenSums(data, sectors, fieldChange ? &edited : nullptr)) {
      if (sums.Remainder == NoBuffer) continue;
      for (std::size_t i : which) {
        if (!sectors[i] || !caches[i]) continue;
        // With a cached total of 100 and children of 30 and 45 the remainder becomes 25. Children
        // of 120 in all give -20: a negative remainder is written as it is and shows that too much
        // was spread.
        sectors[i]->SetBufFloat(sums.Remainder, caches[i]->GetBufFloat(sums.Remainder) - sums.Sums[i]);
      }
    }
    // The amounts were put straight into the sectors, past the dataset's own editing, so the
    // relation is touched once after the whole batch. The other blocks of direct writes end the
    // same way.
    rel.Touch();
  } catch (...) {
    data.EnableEvents({1, 2, 3, 4, 5});
    data.EnableControls();
    throw;
  }
  data.EnableEvents({1, 2, 3, 4, 5});
  data.EnableControls();
}

// ---------------------------------------------------------------------------
// The lock condition.

namespace {
// Reads the status through the field, so the answer is for the record the fields read at that
// moment. No layer, a closed dataset, a missing field or a null status all answer false, meaning
// the row is not blocked.
bool BalHeaderOrRemainder(ILayer* layer) {
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data || !data->Active()) return false;
  TField* f = data->FindField(kBalStatus);
  if (!f || f->IsNull()) return false;
  const int status = f->AsInteger();
  return status == kBalHeader || status == kBalRemainder;
}
}  // namespace

bool TBalanceTableBlockDeleteOperation::IsBlocked(ILayer* layer, ILayer*, bool& noCache) {
  // The answer follows the row, never the field: it is not kept.
  noCache = true;
  return BalHeaderOrRemainder(layer);
}

// The same answer for callers that pass parameters. The main layer is preferred and "Слой" is the
// fallback. Caching is refused through a parameter here, as IsBlocked does through noCache,
// because the next row may answer differently.
void TBalanceTableBlockDeleteOperation::Perform(IParamValues* params) {
  Ptr<ILayer> main = BalLayerParam(params, "ГлавныйСлой");
  if (!main) main = BalLayerParam(params, "Слой");
  params->Set_Value(kResultParam, Variant(BalHeaderOrRemainder(main.get())));
  params->Set_Value("ЗапретитьКэшированиеРезультата", Variant(true));
}

// ---------------------------------------------------------------------------
// The init call.

Ptr<ILayer> TInitBalanceInterface::source() const { return source_ ? source_->GetLayer() : nullptr; }
Ptr<ILayer> TInitBalanceInterface::split() const { return split_ ? split_->GetLayer() : nullptr; }

void TInitBalanceInterface::DoFinalize() {
  srcCls_.clear();
  splitCls_.clear();
  sums_.clear();
  caches_.clear();
  splitFields_.clear();
  exampleCls_.clear();
  example_ = nullptr;
  settings_ = nullptr;
  source_ = nullptr;
  split_ = nullptr;
  TBaseObject::DoFinalize();
}

// Only a given event type equal to 2 leads to the event call. A missing, empty or null type, or
// another number, runs the full initialization.
void TInitBalanceInterface::Perform(IParamValues* params) {
  if (params->CheckValue("ТипСобытия") && !params->Get_Value("ТипСобытия").IsClear() &&
      !params->Get_Value("ТипСобытия").IsNull() && params->Get_Value("ТипСобытия").AsInt() == 2)
    eventCall(params);
  else
    initCall(params);
}

// Missing layers raise an error, but layers already finalized are accepted and bound as null. For
// the source, loadConfigurationData then reports it; for the splitting layer, the later steps
// simply stop. bound_ is set in both cases, so eventCall does not bind again.
void TInitBalanceInterface::bindLayers(IParamValues* params) {
  CheckRequiredParams(kBalInitClass, params, {"Слой", "Расщепление"});
  Ptr<ILayer> src = BalLayerParam(params, "Слой");
  Ptr<ILayer> spl = BalLayerParam(params, "Расщепление");
  if (!src || !spl) throw EBaseException(kBalInitClass, "Perform", "не заданы слой-источник и слой расщепления");
  // A layer already finalized binds as a gone one.
  source_ = BalGone(src.get()) ? nullptr : src->GetLayerStub();
  split_ = BalGone(spl.get()) ? nullptr : spl->GetLayerStub();
  bound_ = true;
}

// The order of steps matters. The settings go into the source's context, buildFieldsCache parses
// them from there, performLayer creates the fields those lists call for, and loadBalanceData fills
// them. performBalanceData comes last because it sets the filter and index that the loading would
// otherwise clear or disturb.
void TInitBalanceInterface::initCall(IParamValues* params) {
  TBalProgressSteps progress(BalProjectProgress());
  if (progress.progress) progress.progress->Start("Инициализация подсистемы расщепления");
  progress.At(0);
  bindLayers(params);
  grid_ = nullptr;
  if (ParamPresent(params, "Грид")) {
    const Variant g = params->Get_Value("Грид");
    TControl* c = nullptr;
    // The grid may come as a view control or as a plain object. If neither leads to a TCoolGrid,
    // grid_ stays null and the grid step is skipped, while the layer is still prepared and loaded.
    if (g.IsInterface())
      if (auto vc = Query<IViewControl>(g.AsInterface())) c = vc->Get_Control();
    if (!c) c = ObjectOf<TControl>(g);
    grid_ = dynamic_cast<TCoolGrid*>(c);
  }
  Ptr<ILockSchema> schema;
  if (ParamPresent(params, "СхемаБлокировок"))
    schema = ItfCast<ILockSchema>(params->Get_Value("СхемаБлокировок"), "ILockSchema");
  progress.At(2);
  loadConfigurationData();
  progress.At(5);
  progress.Text("Подготовка слоя");
  progress.At(10);
  buildFieldsCache();
  Ptr<ILayer> spl = split();
  // Leaving early needs no cleanup here: the destructor of progress finishes the display, as it
  // does when a step throws.
  if (!spl) return;
  performLayer(*spl, schema);
  progress.Text("Закачка данных");
  progress.At(25);
  loadBalanceData();
  connectRecalc(*spl);
  progress.Text("Настройка сетки данных");
  progress.At(15);
  if (grid_) performGrid(*grid_);
  progress.Text("Обработка данных");
  progress.At(75);
  performBalanceData();
  progress.At(100);
}

// Finds the settings row for the source layer and copies its mappings into the source's context,
// where buildFieldsCache reads them. The settings layer is created once and kept in settings_, so
// a second call only searches it again.
void TInitBalanceInterface::loadConfigurationData() {
  if (!settings_) {
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m) throw EBaseException(kBalInitClass, "Загрузка конфигурации", "нет менеджера слоёв");
    Ptr<ILayer> s;
    m->CreateLayer(Variant(std::string(kBalanceSettingsAlias)), s);
    s->Open(nullptr, false);
    settings_ = s;
  }
  Ptr<ILayer> src = source();
  if (!src || BalGone(src.get()))
    throw EBaseException(kBalInitClass, "Инициализация интерфейса расщепления",
                         "Внутренняя ошибка системы расщепления. Сбросте \"Кэш\" обновите \"Интерфейс\"");
  Ptr<ILayerDescription> d = src->GetDescription();
  // The alias of the description comes first; the layer's own alias serves only when there is no
  // description. The settings row is looked up by this text.
  const std::string alias = d ? d->GetAlias() : src->GetAlias();
  TStaticSet& set = BalDataOf(*settings_, kBalInitClass);
  if (!set.Locate("АлиасИсточника", Variant(alias)))
    throw EBaseException(kBalInitClass, "Инициализация интерфейса балансировки",
                         "В слое [Платформа.Балансировка.Настройки] отсутвуют настройки для слоя [" + alias + "]");
  // Reads from the row that Locate has just made current, so it must not be called before the
  // search or after something moves the settings dataset. Missing and null fields read as empty
  // text.
  auto text = [&](const char* name) {
    TField* f = set.FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
  };
  Ptr<IVariables> ctx = src->GetContextParams();
  if (!ctx) throw EBaseException(kBalInitClass, "Загрузка конфигурации", "у слоя-источника нет контекста");
  ctx->SetValue("МаппингСумм", Variant(text("МаппингСумм")));
  ctx->SetValue("МаппингКлассификации", Variant(text("МаппингКлассификации")));
  ctx->SetValue("ПоляРасщепления", Variant(text("ПоляРасщепления")));
  // The sum and classification mappings are both required: without the first there is nothing to
  // spread, and without the second no child could be matched to a source row.
  if (Trim(ctx->Value("МаппингСумм").AsString()).empty())
    throw EBaseException(kBalInitClass, "Загрузка конфигурации", "Не определенн маппинг сумм в слое настроек.");
  if (Trim(ctx->Value("МаппингКлассификации").AsString()).empty())
    throw EBaseException(kBalInitClass, "Загрузка конфигурации", "Не определенн маппинг классификации в слое настроек.");
  const std::string exampleAlias = Trim(text("ПримерРасщепления"));
  // Dropped before the test, so a run whose settings name no example does not go on with the
  // example layer of an earlier run.
  example_ = nullptr;
  if (!exampleAlias.empty()) {
    if (Trim(text("ПоляРасщепления")).empty())
      throw EBaseException(kBalInitClass, "Загрузка конфигурации", "Не определенн маппинг полей расщепления в слое настроек");
    Ptr<ILayer> ex;
    FindLayersManager()->CreateLayer(Variant(exampleAlias), ex);
    example_ = ex;
    ctx->SetValue("ПоляРасщепленияИсточник", Variant(text("ПоляРасщепленияИсточник")));
    ctx->SetValue("МаппингСуммИсточник", Variant(text("МаппингСуммИсточник")));
    ctx->SetValue("МаппингКлассификацииИсточник", Variant(text("МаппингКлассификацииИсточник")));
  } else {
    // Replaces the text stored above when there is no example layer. The constant pair names no
    // real field, so buildFieldsCache keeps it with an empty Field, and createLocks then passes
    // over it.
    ctx->SetValue("ПоляРасщепления", Variant(std::string("'1'='1'")));
  }
}

// Turns the mapping texts into lists and checks the names against the layers, so that a bad
// setting fails here with the field's name and not later, halfway through the loading.
void TInitBalanceInterface::buildFieldsCache() {
  Ptr<ILayer> src = source();
  Ptr<ILayer> spl = split();
  if (!src || !spl) return;
  Ptr<IVariables> ctx = src->GetContextParams();
  TStaticSet& srcData = BalDataOf(*src, kBalInitClass);
  TStaticSet& splData = BalDataOf(*spl, kBalInitClass);
  srcCls_.clear();
  splitCls_.clear();
  sums_.clear();
  splitFields_.clear();
  exampleCls_.clear();
  const char* place = "Загрузка конфигурации";
  for (const TBalanceMapItem& i : ParseBalanceMapping(ctx->Value("МаппингКлассификации").AsString())) {
    if (!srcData.FindField(i.Right))
      throw EBaseException(kBalInitClass, place, "в слое-источнике нет поля классификации " + i.Right);
    if (!splData.FindField(i.Left))
      throw EBaseException(kBalInitClass, place, "в слое расщепления нет поля классификации " + i.Left);
    // For classification, Left names a field of the splitting layer and Right one of the source:
    // "A=B" puts B in srcCls_ and A in splitCls_. Both lists grow together, and loadBalanceData
    // relies on equal indexes when it compares and copies values.
    srcCls_.push_back({i.Right, i.Right});
    splitCls_.push_back({i.Left, i.Left});
  }
  for (const TBalanceMapItem& i : ParseBalanceMapping(ctx->Value("МаппингСумм").AsString())) {
    // The Right name of a sum has to exist in the splitting layer as well, since that field holds
    // the amounts that are added up and the remainder that is written.
    if (!splData.FindField(i.Right))
      throw EBaseException(kBalInitClass, place, "в слое расщепления нет поля суммы " + i.Right);
    sums_.push_back(i);
  }
  for (const TBalanceMapItem& i : ParseBalanceMapping(ctx->Value("ПоляРасщепленияИсточник").AsString())) {
    // An example field may only be mapped to a field that is already part of the classification,
    // which is why this loop has to run after the one that fills splitCls_.
    bool known = false;
    for (const TNamedField& c : splitCls_) known = known || SameText(c.Name, i.Left);
    if (!known)
      throw EBaseException(kBalInitClass, place, "поле " + i.Left + " не входит в маппинг классификации");
    // The field may be known from the example's dataset or from its description alone; either is
    // enough.
    if (example_ && !(example_->GetData() && example_->GetData()->FindField(i.Right)) &&
        !(example_->GetDescription() && example_->GetDescription()->GetFieldsDescription() &&
          example_->GetDescription()->GetFieldsDescription()->Find(i.Right)))
      throw EBaseException(kBalInitClass, place, "в слое-примере нет поля " + i.Right);
    exampleCls_.emplace_back(i.Left, i.Right);
  }
  // A splitting field that the dataset lacks is no error: it is kept with an empty Field, which
  // tells createLocks to leave it out.
  for (const TBalanceMapItem& i : ParseBalanceMapping(ctx->Value("ПоляРасщепления").AsString()))
    splitFields_.push_back({i.Left, splData.FindField(i.Left) ? i.Left : std::string()});
  // Publishes a copy of the sum list in the splitting layer's context, as an object of the type
  // that the spreading controller requires in its "Поля" parameter.
  auto list = Make<TBalanceSumFields>();
  list->Items = sums_;
  if (Ptr<IVariables> sctx = spl->GetContextParams())
    sctx->SetValue(kBalSumFieldsVar, Variant(Ptr<IInterface>(static_cast<IObject*>(list.get()))));
}

void TInitBalanceInterface::performLayer(ILayer& spl, const Ptr<ILockSchema>& schema) {
  TStaticSet& data = BalDataOf(spl, kBalInitClass);
  // Must be read before any field is added: the group field is created further down, and asking
  // later would make each run look like a repeated one.
  const bool first = data.FindField(kBalGroup) == nullptr;
  if (first) {
    Ptr<ILayerDescription> d = spl.GetDescription();
    if (Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr) {
      struct TDesc {
        const char* Name;
        int Type;
      };
      const TDesc descs[] = {{kBalState, 7}, {kBalStatus, 1}, {kBalGroup, 1}, {kBalFictive, 1}, {kBalVisible, 1}};
      // Fields already described are skipped, so nothing is described twice. The cache fields and
      // the node column's own field are not added here; they exist in the dataset only.
      for (const TDesc& x : descs) {
        if (f->Find(x.Name)) continue;
        f->Append();
        f->SetFieldName(x.Name);
        f->SetDBName("-");
        f->SetDisplayLabel(x.Name);
        f->SetFieldType(x.Type);
        f->SetFieldRole(-1);
        f->SetHidden(true);
        f->Post();
      }
    }
  }
  // Fields are added while the dataset is closed, so its rows wait in this temporary copy. It
  // takes the fields as they are before the additions, and ReopenWithRows pumps the rows back at
  // the end.
  auto copy = Make<TStaticSet>();
  copy->AssignFields(data);
  copy->Open();
  if (data.Active()) {
    // A record still being edited has to be settled first, because the view cannot be reset during
    // an edit and the copy would miss the pending values.
    data.CheckBrowseMode();
    // Every row, the ones the grid's filter hides too.
    data.ResetView(vrAll);
    copy->PumpData(data, usUnmodified);
    data.Close();
  }
  // Built in step with sums_: caches_[i] is the cache of sums_[i], and loadBalanceData pairs them
  // by index.
  caches_.clear();
  for (const TBalanceMapItem& s : sums_) {
    BalEnsureField(data, s.Left + kBalCacheSuffix, 2);
    caches_.push_back(s.Left + kBalCacheSuffix);
  }
  BalEnsureField(data, kBalStateFix, 1);
  BalEnsureField(data, kBalState, 7);
  BalEnsureField(data, kBalFictive, 1);
  BalEnsureField(data, kBalGroup, 1);
  BalEnsureField(data, kBalStatus, 1);
  BalEnsureField(data, kBalVisible, 1);
  if (schema) createLocks(spl, schema);
  ReopenWithRows(data, *copy);
  // A first preparation makes every row a hidden child (written quietly:
  // nothing of the layer's own changes).
  if (first) {
    TRelation& rel = data.Relation();
    TSector* fict = rel.FindSector(kBalFictive);
    TSector* st = rel.FindSector(kBalStatus);
    TSector* vis = rel.FindSector(kBalVisible);
    TSector* state = rel.FindSector(kBalState);
    for (TRecordBuffer b : BalAllRecords(data)) {
      BalPutInt(fict, b, 0);
      BalPutInt(st, b, kBalChild);
      BalPutInt(vis, b, 0);
      // A state of -1 means a row without a node. The node column draws an open node for 0, a
      // closed one for 1 and none for other values.
      BalPutInt(state, b, -1);
    }
    rel.Touch();
  }
}

// Each source row becomes one group: the splitting rows with equal classification values become
// its children, and a remainder row and a header row are written from the source row. Running it
// again reuses the header and remainder rows it finds under the same group number.
void TInitBalanceInterface::loadBalanceData() {
  Ptr<ILayer> src = source();
  Ptr<ILayer> spl = split();
  if (!src || !spl) return;
  TStaticSet& srcData = BalDataOf(*src, kBalInitClass);
  TStaticSet& data = BalDataOf(*spl, kBalInitClass);
  // An empty filter is set on both datasets so that a condition left by the user or by an earlier
  // run hides nothing. The source rows are taken from the visible list below and would otherwise
  // be incomplete.
  for (TStaticSet* d : {&data, &srcData}) {
    d->SetFilter("");
    d->SetFiltered(true);
  }
  TRelation& rel = data.Relation();
  TRelation& srcRel = srcData.Relation();
  std::vector<TSector*> splCls, srcCls;
  for (const TNamedField& c : splitCls_) splCls.push_back(&rel.SectorByName(c.Field));
  for (const TNamedField& c : srcCls_) srcCls.push_back(&srcRel.SectorByName(c.Field));
  // Sum items: the target field written from the source field, the field
  // that holds the values, and the cache.
  struct TSumCols {
    TSector* Target;
    TSector* Source;
    TSector* Value;
    TSector* Cache;
  };
  std::vector<TSumCols> sums;
  for (std::size_t i = 0; i < sums_.size(); ++i)
    sums.push_back({rel.FindSector(sums_[i].Left), srcRel.FindSector(sums_[i].Right),
                    rel.FindSector(sums_[i].Right), rel.FindSector(caches_[i])});
  TSector* g = &rel.SectorByName(kBalGroup);
  TSector* st = &rel.SectorByName(kBalStatus);
  TSector* vis = &rel.SectorByName(kBalVisible);
  TSector* state = &rel.SectorByName(kBalState);
  TSector* fict = rel.FindSector(kBalFictive);
  TSector* id = rel.FindSector("ID");
  TSector* srcId = srcRel.FindSector("ID");
  // The classification values of a row as one key: the rows of a group are
  // found by value, once, not by a filter per source row.
  auto keyOf = [](const std::vector<TSector*>& cols, TRecordBuffer b) {
    std::string k;
    for (const TSector* c : cols) {
      const std::string t = BalKeyText(c, b);
      k += std::to_string(t.size());
      k += ':';
      k += t;
    }
    return k;
  };
  std::unordered_map<std::string, std::vector<TRecordBuffer>> children;
  std::map<std::pair<std::int64_t, std::int64_t>, TRecordBuffer> made;  // (group, status) -> row
  for (TRecordBuffer b : BalAllRecords(data)) {
    const std::int64_t status = BalIntAt(st, b);
    // Header and remainder rows of an earlier load go into made for reuse and are kept out of
    // children; counting them as children would add the totals to the split amounts. If a group
    // has two rows of one status, the first is kept.
    if (status == kBalHeader || status == kBalRemainder) {
      if (!g->BufIsNull(b)) made.emplace(std::make_pair(g->GetBufInt64(b), status), b);
      continue;
    }
    children[keyOf(splCls, b)].push_back(b);
  }
  // The buffers are copied before anything is written, so the loops below work on a fixed list and
  // row i keeps its group number throughout.
  std::vector<TRecordBuffer> sourceRows;
  const int n = srcData.VisibleCount();
  for (int i = 0; i < n; ++i) sourceRows.push_back(srcData.VisibleBuffer(i));
  // Two source rows with the same classification would both claim the same children, and each
  // amount would be counted in two groups. The test runs before the first row is written, so a
  // failure leaves the values in both layers as they were.
  std::unordered_map<std::string, int> seen;
  for (TRecordBuffer b : sourceRows)
    if (++seen[keyOf(srcCls, b)] > 1)
      throw EBaseException(kBalInitClass, "Perform", "Блансируемый слой содержит несколько записей");

  srcData.BeginUpdate();
  srcData.DisableControls();
  try {
    // The bracket lives inside the try block, so the splitting dataset is released before the
    // catch part releases the source dataset. The source is not in a bracket and needs its two
    // calls on both ways out.
    TBalUpdateBracket bracket(data);
    for (int i = 0; i < n; ++i) {
      const TRecordBuffer sb = sourceRows[static_cast<std::size_t>(i)];
      // Groups are numbered from 1 in the source's current order. After a change of order a number
      // may stand for another source row; that is why copyRow overwrites the ID, sums and
      // classification of a row it reuses.
      const std::int64_t group = i + 1;
      std::vector<double> childSums(sums.size(), 0.0);
      // A source row without children is no error: childSums stays at zero and the group gets a
      // remainder equal to the whole amount.
      auto it = children.find(keyOf(srcCls, sb));
      if (it != children.end())
        for (TRecordBuffer b : it->second) {
          // Children start hidden, which agrees with the closed state the header gets below. The
          // two must be changed together, or a node would look closed with its rows on the screen.
          BalPutInt(g, b, group);
          BalPutInt(st, b, kBalChild);
          BalPutInt(vis, b, 0);
          BalPutInt(state, b, -1);
          for (std::size_t k = 0; k < sums.size(); ++k)
            if (sums[k].Value && !sums[k].Value->BufIsNull(b)) childSums[k] += sums[k].Value->GetBufFloat(b);
        }
      // A copy of the source row: its ID, sums and classification.
      auto copyRow = [&](int status, int visible, int nodeState) {
        auto found = made.find({group, status});
        // Rows of the screen's own: never saved with the splitting layer.
        const TRecordBuffer b = found != made.end() ? found->second : data.AppendBuffer(usUnmodified);
        if (id && srcId) id->SetBufVariant(b, srcId->GetBufVariant(sb));
        for (const TSumCols& s : sums)
          if (s.Target && s.Source) s.Target->SetBufVariant(b, s.Source->GetBufVariant(sb));
        for (std::size_t k = 0; k < splCls.size(); ++k) splCls[k]->SetBufVariant(b, srcCls[k]->GetBufVariant(sb));
        BalPutInt(g, b, group);
        BalPutInt(st, b, status);
        BalPutInt(vis, b, visible);
        BalPutInt(state, b, nodeState);
        if (fict && fict->BufIsNull(b)) BalPutInt(fict, b, 0);
        return b;
      };
      const TRecordBuffer rest = copyRow(kBalRemainder, 1, -1);
      for (std::size_t k = 0; k < sums.size(); ++k) {
        if (!sums[k].Value || !sums[k].Cache) continue;
        // The total is read after copyRow, which has just written the source amount to the Left
        // field; when Left and Right are one name, this is that amount. With 100 from the source
        // and children of 30 and 45, the cache keeps 100 and the remainder shows 25. Later
        // recalculations start from the cache.
        const double total = sums[k].Value->BufIsNull(rest) ? 0.0 : sums[k].Value->GetBufFloat(rest);
        sums[k].Cache->SetBufFloat(rest, total);
        sums[k].Value->SetBufFloat(rest, total - childSums[k]);
      }
      // The header is visible and closed (state 1), and it keeps the full amount: nothing is
      // subtracted, and its cache takes the same value as the sum field.
      const TRecordBuffer head = copyRow(kBalHeader, 1, 1);
      for (const TSumCols& s : sums)
        if (s.Cache && s.Value) s.Cache->SetBufVariant(head, s.Value->GetBufVariant(head));
    }
    rel.Touch();
  } catch (...) {
    srcData.EnableControls();
    srcData.EndUpdate();
    throw;
  }
  srcData.EnableControls();
  srcData.EndUpdate();
}

void TInitBalanceInterface::connectRecalc(ILayer& spl) {
  // One set of three per splitting layer: a later init call hands the
  // connected ones its new lists instead of adding more.
  for (const char* event : kBalRecalcEvents) {
    bool found = false;
    if (Ptr<IControllerDelegate> d = spl.GetDelegate(event))
      for (int i = 0; i < d->ListenerCount(); ++i)
        if (auto* r = dynamic_cast<TBalanceTableReCalcSumFields*>(d->GetListener(i).get())) {
          r->SetSums(sums_);
          found = true;
        }
    if (!found) spl.ConnectController(event, Make<TBalanceTableReCalcSumFields>(sums_));
  }
}

// Sorting by group and then by status keeps the rows of a group together. The filter shows rows
// with visibility 1, which after loading are the headers and remainders; opening a node sets the
// flag on the children. This has to follow loadBalanceData, which clears the filter.
void TInitBalanceInterface::performBalanceData() {
  Ptr<ILayer> spl = split();
  if (!spl) return;
  TStaticSet& data = BalDataOf(*spl, kBalInitClass);
  data.SetIndexFieldNames("Группа;Статус_в_группе");
  data.SetFilter("Поле_Видимость='1'");
  data.SetFiltered(true);
  data.First();
}

// ---------------------------------------------------------------------------
// Locks.

void TInitBalanceInterface::createLocks(ILayer& spl, const Ptr<ILockSchema>& schema) {
  // Locks are recognised by name. The check keeps a standard lock from being added again to a
  // schema that already has it, for instance one used by an earlier initialization.
  auto hasLock = [&](const std::string& name) {
    for (int i = 0; i < schema->GetLockCount(); ++i)
      if (Ptr<ILockInfo> l = schema->GetLock(i))
        if (l->GetName() == name) return true;
    return false;
  };
  // The standard locks are optional: if the object factory cannot create one, it is left out and
  // the balancing locks below are still added.
  for (const char* standard : {kBalUnlockAll, kBalUnlockInsertDelete}) {
    Ptr<ILockInfo> lock;
    try {
      lock = Query<ILockInfo>(ObjectFactory().CreateObject(standard));
    } catch (const std::exception&) {
      lock = nullptr;
    }
    if (lock && !hasLock(lock->GetName())) schema->AddLockInfo(lock, Variant());
  }
  // Builds a lock from a field list, an action list and a condition controller. The condition
  // hangs on the lock's own controller set under the "fired" event; an empty list means that the
  // lock covers no fields or no actions.
  auto newLock = [&](const char* name, const Ptr<TArrayList>& fields, const Ptr<TArrayList>& actions,
                     const Ptr<IController>& condition) {
    auto ctrls = Make<TLockCtrls>();
    ctrls->ConnectController(kBalLockFired, condition);
    auto lock = Make<TSimpleLockInfo>(name, kBalLockOrder, Ptr<IList>(fields), Ptr<IList>(actions),
                                      Ptr<IInterface>(static_cast<IEventedObject*>(ctrls.get())));
    schema->AddLockInfo(Ptr<ILockInfo>(lock), Variant(kBalLockOrder));
  };
  auto fieldInfo = [](const std::string& name) {
    return Variant(Ptr<IInterface>(static_cast<IFieldInfo*>(Make<TSimpleFieldInfo>(name, 1).get())));
  };
  // Classification fields never change.
  auto clsFields = Make<TArrayList>();
  for (const TNamedField& c : splitCls_) clsFields->Add(fieldInfo(c.Name));
  // The condition answers yes for each row, so these fields are closed on children too. The lock
  // on sums below uses a row-dependent condition instead, which leaves the sums of child rows open
  // for entry.
  newLock(kBalLockFieldsName, clsFields, Make<TArrayList>(), Make<TAlwaysYesController>());
  // Header and remainder rows keep their sums, classification and splitting
  // fields (or the fields linked to a splitting field).
  auto rowFields = Make<TArrayList>();
  for (const TBalanceMapItem& s : sums_) rowFields->Add(fieldInfo(s.Left));
  for (const TNamedField& c : splitCls_) rowFields->Add(fieldInfo(c.Name));
  Ptr<ILayerDescription> d = spl.GetDescription();
  Ptr<ILayerFieldsDescription> fd = d ? d->GetFieldsDescription() : nullptr;
  for (const TNamedField& f : splitFields_) {
    if (f.Field.empty()) continue;
    // Fields linked to a splitting field are locked in its place; the field itself is locked only
    // when no usable link is found.
    bool linked = false;
    if (fd && fd->Find(f.Name))
      if (Ptr<IList> list = fd->GetLinkedFieldList(f.Name))
        for (int i = 0; i < list->Count(); ++i)
          if (Ptr<ILayerFieldDescription> l = list->Get(i).AsItf<ILayerFieldDescription>()) {
            rowFields->Add(fieldInfo(l->GetFieldName()));
            linked = true;
          }
    if (!linked) rowFields->Add(fieldInfo(f.Name));
  }
  newLock(kBalLockSumsName, rowFields, Make<TArrayList>(), Make<TBalanceTableBlockDeleteOperation>());
  auto actions = Make<TArrayList>();
  actions->Add(Variant(Ptr<IInterface>(static_cast<IActionInfo*>(Make<TSimpleActionInfo>(2, 1, "").get()))));
  // This lock names no fields, only an action, and shares its condition with the sum lock: it
  // applies on header and remainder rows and leaves children free.
  newLock(kBalLockDeleteName, Make<TArrayList>(), actions, Make<TBalanceTableBlockDeleteOperation>());

  // The layer consults the schema through the lock bind, attached as its
  // aspect (it does not keep the layer alive). The bind is given no
  // "ГлавныйСлой": a main bind without one counts its own layer, and naming
  // the layer there would tie the layer to itself.
  Ptr<IObjectsBind> bind;
  try {
    if (!ObjectFactory().CreateObjectGetItf<IObjectsBind>(locks::kAspectToLayerBind, bind)) bind = nullptr;
  } catch (const std::exception&) {
    bind = nullptr;
  }
  // Without a bind the method ends here: the locks are already in the schema, but no aspect is
  // added to the layer and the preparing controller is not run.
  if (!bind) return;
  spl.AddAspect(Ptr<IInterface>(Query<IEventedObject>(bind)));
  for (const std::string& end : bind->ObjectNames())
    if (SameText(end, "Модель")) bind->Set_Obj(end, Ptr<IInterface>(static_cast<IObject*>(schema.get())));
  // Connecting comes after the schema was set as the bind's "Модель" end, so the bind is complete
  // when it starts to work.
  bind->Connect();
  // The layer was customized before the bind came: it is prepared here, with
  // the bind's own cache, as its preparation after customizing would.
  const Variant cache = FindValueInObjects(Variant(Ptr<IInterface>(bind)), "Кэш");
  Ptr<IParamValues> prepare = NewParams({{"Слой", Variant(Ptr<IInterface>(&spl))},
                                         {"Модель", Variant(Ptr<IInterface>(static_cast<IObject*>(schema.get())))},
                                         {"Кэш", cache}});
  CreateController(locks::kPrepareLayer)->Perform(prepare.get());
}

// ---------------------------------------------------------------------------
// The grid.

namespace {

// What the grid's handlers read; shared by them, so it lives as long as
// the grid keeps them, whatever becomes of the init object.
struct TBalanceGridState {
  Ptr<ILayerStub> Source;
  Ptr<ILayerStub> Split;
  std::vector<std::string> Sums;
  std::function<void(TCoolGrid*, TRecordDrawInfo&)> FormerDraw;
  std::function<void(TColumn*, std::string&)> FormerHint;
  bool FormerHintSet = false;

  TStaticSet* Data() const {
    Ptr<ILayer> l = Split ? Split->GetLayer() : nullptr;
    return l ? l->GetData() : nullptr;
  }
  // A missing or null field matches no value, not even 0, so a row without a status is not taken
  // for a header or a remainder.
  static bool IntIs(TStaticSet& d, const char* name, int value) {
    TField* f = d.FindField(name);
    return f && !f->IsNull() && f->AsInteger() == value;
  }
};

// A fictive row gets its colour and returns at once, so the former handler cannot paint over it.
// The grey of header and remainder rows is only a starting colour that the former handler may
// still change.
void BalDrawCellInfo(const std::shared_ptr<TBalanceGridState>& s, TCoolGrid* grid, TRecordDrawInfo& info) {
  TStaticSet* d = s->Data();
  if (d) {
    if (TBalanceGridState::IntIs(*d, kBalStatus, kBalHeader) || TBalanceGridState::IntIs(*d, kBalStatus, kBalRemainder))
      info.Color = clBtnFace;
    if (TBalanceGridState::IntIs(*d, kBalFictive, 1)) {
      info.Color = kBalDoneColor;
      return;
    }
  }
  if (s->FormerDraw) s->FormerDraw(grid, info);
}

// Colours a cell by the first rule that applies: the node column is grey, a sum shows on the
// remainder row whether it is fully spread, and other described columns turn grey when they cannot
// be edited. Sum cells on other rows keep the row's colour.
void BalCheckCellDrawInfo(const std::shared_ptr<TBalanceGridState>& s, TColumn* column, TCellDrawInfo& info) {
  if (column->IsNodeColumn()) {
    info.Color = clBtnFace;
    return;
  }
  TStaticSet* d = s->Data();
  if (!d) return;
  for (const std::string& sum : s->Sums)
    if (SameText(sum, column->FieldName)) {
      if (TBalanceGridState::IntIs(*d, kBalStatus, kBalRemainder)) {
        TField* f = d->FindField(column->FieldName);
        // The tolerance absorbs floating-point noise from the subtraction: a remainder of 0.0005
        // counts as spread, one of 0.01 as open. The absolute value makes a negative remainder,
        // where too much was spread, count as open as well.
        const double v = f && !f->IsNull() ? f->AsFloat() : 0.0;
        info.Color = std::fabs(v) <= 0.001 ? kBalDoneColor : kBalOpenColor;
      }
      return;
    }
  Ptr<ILayer> layer = s->Split ? s->Split->GetLayer() : nullptr;
  if (!layer) return;
  Ptr<ILayerDescription> desc = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fd = desc ? desc->GetFieldsDescription() : nullptr;
  if (!fd) return;
  TStaticSet* fdd = fd->GetData();
  // Find moves the current record of the field description. The position is saved and put back,
  // because drawing can happen while other code is in the middle of reading the description.
  const TBookmark keep = fdd && fdd->Active() ? fdd->GetBookmark() : NoBuffer;
  const bool described = fd->Find(column->FieldName);
  if (keep != NoBuffer && fdd->BookmarkValid(keep)) fdd->GotoBookmark(keep);
  if (!described) return;
  bool locked = (column->Options & coEditable) == 0;
  if (!locked)
    if (Ptr<ILayerCustomizerServices> c = Query<ILayerCustomizerServices>(layer->GetCustomizer())) {
      // The question is asked for the row being drawn, which need not be the row under the cursor;
      // the last argument of CanModifyField says whether they are the same.
      const TRecordBuffer drawn = BalRecordInHand(*d);
      locked = !c->CanModifyField(column->FieldName, d, drawn == d->CurrentBuffer());
    }
  if (locked) info.Color = clBtnFace;
}

// The former hint is asked first and the note about a fictive row goes on a new line after it, so
// neither text replaces the other. Once the source layer is gone only the former hint remains.
void BalCheckCellHintInfo(const std::shared_ptr<TBalanceGridState>& s, TColumn* column, std::string& hint) {
  if (s->FormerHint) s->FormerHint(column, hint);
  if (!s->Source || s->Source->LayerGone()) return;
  TStaticSet* d = s->Data();
  if (!d || !TBalanceGridState::IntIs(*d, kBalFictive, 1)) return;
  if (!hint.empty()) hint += "\n\r";
  hint += kBalFictiveHint;
}

// Opens or closes the group of the header row in hand: the header's state becomes 0 for open or 1
// for closed, and the visibility of its children becomes 1 or 0 to match. On other rows it does
// nothing.
void BalNodeEdit(const std::shared_ptr<TBalanceGridState>& s, bool expand) {
  TStaticSet* d = s->Data();
  if (!d || !d->Active()) return;
  TRelation& rel = d->Relation();
  TSector* g = rel.FindSector(kBalGroup);
  TSector* st = rel.FindSector(kBalStatus);
  TSector* vis = rel.FindSector(kBalVisible);
  TSector* state = rel.FindSector(kBalState);
  if (!g || !st || !vis || !state) return;
  const TRecordBuffer head = BalRecordInHand(*d);
  if (head == NoBuffer || BalIntAt(st, head) != kBalHeader) return;
  const std::int64_t group = BalIntAt(g, head);
  {
    // The braces end the bracket before the view is refreshed, so the refresh below runs with the
    // dataset out of update mode and its controls on.
    TBalUpdateBracket bracket(*d);
    BalPutInt(state, head, expand ? 0 : 1);
    // Every child of the group, the ones a filter hid too.
    for (TRecordBuffer b : BalAllRecords(*d))
      if (!g->BufIsNull(b) && g->GetBufInt64(b) == group && BalIntAt(st, b) == kBalChild) BalPutInt(vis, b, expand ? 1 : 0);
    rel.Touch();
  }
  // The flags were written past the dataset, so the filter on visibility has to be applied anew
  // before the children appear or vanish.
  d->RefreshView();
}

}  // namespace

// Wraps the grid's drawing and hint handlers, and adds the node column that opens and closes
// groups. The handlers capture the shared state and not this object, so they go on working after
// the init object has been finalized.
void TInitBalanceInterface::performGrid(TCoolGrid& grid) {
  auto s = std::make_shared<TBalanceGridState>();
  s->Source = source_;
  s->Split = split_;
  for (const TBalanceMapItem& i : sums_) s->Sums.push_back(i.Left);
  if (grid.OnDrawRecord) s->FormerDraw = grid.OnDrawRecord;
  grid.OnDrawRecord = [s](TCoolGrid* g, TRecordDrawInfo& info) { BalDrawCellInfo(s, g, info); };
  for (TColumn* c : grid.ActiveColumns()) {
    if (!c->Visible() || c->IsNodeColumn()) continue;
    // One former hint handler is kept for the whole grid, taken from the first visible column that
    // is not a node column; the shared state calls it for each column hooked here.
    if (!s->FormerHintSet) {
      s->FormerHint = c->OnGetHint;
      s->FormerHintSet = true;
    }
    c->OnGetDrawInfo = [s](TColumn* col, TCellDrawInfo& info) { BalCheckCellDrawInfo(s, col, info); };
    c->OnGetHint = [s](TColumn* col, std::string& hint) { BalCheckCellHintInfo(s, col, hint); };
    c->Title.Options = 0;
  }
  // The column is tied to a field of its own, while the node's state is read from the state field
  // in OnGetNodeState below. Changing the column's field would therefore not change how nodes are
  // drawn.
  TNodeColumn* node = grid.AddNodeColumn(kBalStateFix, "", 45);
  // Options 0 and 7 cleared. Option 11 is left off: in this grid it is
  // coTitleOverSubColumns, which would hide the node column's own cells.
  node->Options &= ~(coEditable | coHidden);
  node->Summary.Kind = skCount;
  node->Summary.DisplayFormat = "Записей: %s";
  node->Tag = 0;
  node->OnGetImageIndex = [](TColumn*) { return 0; };
  node->OnGetNodeImage = [](TNodeColumn*, int& image) { image = -1; };
  node->OnGetNodeState = [s](TNodeColumn*, bool& hasChildren, bool& expanded) {
    hasChildren = false;
    expanded = false;
    TStaticSet* d = s->Data();
    TField* f = d ? d->FindField(kBalState) : nullptr;
    if (!f || f->IsNull()) return;
    const int v = f->AsInteger();
    // 0 is an open group and 1 a closed one, as BalNodeEdit writes them. The -1 of children and
    // remainders leaves hasChildren false, so those rows get no node.
    if (v == 0 || v == 1) {
      hasChildren = true;
      expanded = v == 0;
    }
  };
  node->OnNodeStateChange = [s](TNodeColumn*, bool expanded) { BalNodeEdit(s, expanded); };
  node->OnGetDrawInfo = [s](TColumn* col, TCellDrawInfo& info) { BalCheckCellDrawInfo(s, col, info); };
  node->Title.Options = 0;
  node->Fixed = true;
  grid.MoveColumn(node, 0);
  grid.SetOptions(grid.Options() & ~kBalGridOption27);
  grid.ColumnsChanged();
}

// ---------------------------------------------------------------------------
// The event call: a row just added takes its group from the row that was
// current before.

void TInitBalanceInterface::eventCall(IParamValues* params) {
  // An event may reach an object that was never initialized. It then binds the layers and reads
  // the settings itself, but prepares no fields and loads no rows, so the splitting layer must
  // have been prepared already.
  if (!bound_) {
    bindLayers(params);
    loadConfigurationData();
    buildFieldsCache();
  }
  Ptr<ILayer> spl = split();
  if (!spl) return;
  TStaticSet& data = BalDataOf(*spl, kBalInitClass);
  Ptr<IVariables> ctx = spl->GetContextParams();
  const Variant v = ctx ? ctx->Value(kBalCurrentBufferVar) : Variant();
  auto* handle = v.IsInterface() ? dynamic_cast<TBalanceRecordHandle*>(v.AsInterface().get()) : nullptr;
  // The handle is resolved and not trusted blindly: if the record was deleted or its buffer now
  // holds another one, the result is NoBuffer, and the error below prevents taking the group from
  // a wrong row.
  const TRecordBuffer from = handle ? handle->Resolve(data) : NoBuffer;
  if (from == NoBuffer)
    throw EBaseException(kBalInitClass, "Perform", "запись, бывшая текущей до вставки, не найдена");
  const TRecordBuffer to = data.ActiveBuffer();
  if (to == NoBuffer || to == from) return;
  TRelation& rel = data.Relation();
  data.DisableControls();
  try {
    // Here the values go through the fields into the row being edited, unlike the direct writes
    // elsewhere, because the row is not posted yet and its values belong to the edit. They are
    // read from the former row's buffer by sector.
    for (const TNamedField& c : splitCls_)
      if (TField* f = data.FindField(c.Field)) f->SetValue(rel.SectorByName(c.Field).GetBufVariant(from));
    TSector* g = &rel.SectorByName(kBalGroup);
    data.FieldByName(kBalGroup)->SetAsInteger(BalIntAt(g, from));
    data.FieldByName(kBalStatus)->SetAsInteger(kBalChild);
    data.FieldByName(kBalFictive)->SetAsInteger(0);
    data.FieldByName(kBalState)->SetAsInteger(-1);
    // Shown exactly when its group is open.
    bool open = true;
    const std::int64_t group = BalIntAt(g, from);
    TSector* st = &rel.SectorByName(kBalStatus);
    TSector* state = &rel.SectorByName(kBalState);
    for (TRecordBuffer b : BalAllRecords(data))
      if (b != to && !g->BufIsNull(b) && g->GetBufInt64(b) == group && BalIntAt(st, b) == kBalHeader)
        open = BalIntAt(state, b) == 0;
    data.FieldByName(kBalVisible)->SetAsInteger(open ? 1 : 0);
  } catch (...) {
    data.EnableControls();
    throw;
  }
  data.EnableControls();
}

// ---------------------------------------------------------------------------
// The event controllers.

namespace {

// Turns a fictive row into a real one when it is posted: the row is marked as inserted, so it
// counts as new from then on, and its flag is cleared. Rows that are not fictive are left alone.
class TBalanceTableOnPost : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBalanceTableOnPost", params, {"Слой"});
    Ptr<ILayer> layer = BalLayerParam(params, "Слой");
    TStaticSet* d = layer ? layer->GetData() : nullptr;
    if (!d || !d->Active()) return;
    TField* f = d->FindField(kBalFictive);
    if (!f || f->IsNull() || f->AsInteger() != 1) return;
    const TRecordBuffer b = d->CurrentBuffer();
    if (b == NoBuffer) return;
    const int status = d->UpdateStatusOf(b);
    // A row with another update status keeps it, and its fictive flag is not cleared either.
    if (status != usUnmodified && status != usModified) return;
    d->SetUpdateStatus(b, usInserted);
    BalPutInt(f->Sector(), b, 0);
    d->Relation().Touch();
  }
};

// Records which row is current, so that eventCall can find it after an insertion has moved the
// cursor. On an empty dataset the variable is removed; otherwise a handle to an earlier row would
// stay there.
class TBalanceTableOnScroll : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBalanceTableOnScroll", params, {"Слой"});
    Ptr<ILayer> layer = BalLayerParam(params, "Слой");
    TStaticSet* d = layer ? layer->GetData() : nullptr;
    Ptr<IVariables> ctx = layer ? layer->GetContextParams() : nullptr;
    if (!d || !ctx || !d->Active()) return;
    const TRecordBuffer b = d->CurrentBuffer();
    if (b == NoBuffer) {
      ctx->Remove(kBalCurrentBufferVar);
      return;
    }
    // A new handle is made on each move, since a handle takes down the record's identity once,
    // when it is constructed.
    auto h = Make<TBalanceRecordHandle>(*d, b);
    ctx->SetValue(kBalCurrentBufferVar, Variant(Ptr<IInterface>(static_cast<IObject*>(h.get()))));
  }
};

// Moves the cursor off the edges of a group: from a header down to the next row, and from a
// remainder up only if it is the last visible row. A remainder with rows below it stays current,
// and a null status moves nothing.
class TBalanceTableBeforeOperation : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBalanceTableBeforeOperation", params, {"Слой"});
    Ptr<ILayer> layer = BalLayerParam(params, "Слой");
    TStaticSet* d = layer ? layer->GetData() : nullptr;
    if (!d || !d->Active() || d->IsEmpty()) return;
    TField* f = d->FieldByName(kBalStatus);
    const int status = f->IsNull() ? 0 : f->AsInteger();
    if (status == kBalHeader)
      d->Next();
    else if (status == kBalRemainder && d->RecNo() == d->RecordCount())
      d->Prior();
  }
};

// Spreads the amounts of each group's first header row evenly over those header rows of the group
// that are not fictive. It writes straight into the sectors and finds groups by sorting, so
// neither the cursor nor the dataset's index matters.
class TBalanceTableBalanceSummFields : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBalanceTableBalanceSummFields", params, {"Слой", "Поля"});
    Ptr<ILayer> layer = BalLayerParam(params, "Слой");
    const Variant lv = params->Get_Value("Поля");
    auto* list = lv.IsInterface() ? dynamic_cast<TBalanceSumFields*>(lv.AsInterface().get()) : nullptr;
    if (!list) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс TBalanceSumFields (Поля)");
    TStaticSet& d = BalDataOf(*layer, "TBalanceTableBalanceSummFields");
    TRelation& rel = d.Relation();
    std::vector<TSector*> cols;
    for (const TBalanceMapItem& i : list->Items) cols.push_back(&rel.SectorByName(i.Left));
    TSector* g = &rel.SectorByName(kBalGroup);
    TSector* st = &rel.SectorByName(kBalStatus);
    TSector* fict = &rel.SectorByName(kBalFictive);
    // In the order "Группа;Статус_в_группе;Поле_Статус" every group's first
    // header row gives the values, spread over the group's header rows that
    // are not fictive; the walk then goes on after the group, so every
    // group is spread once.
    std::vector<TRecordBuffer> rows = BalAllRecords(d);
    std::stable_sort(rows.begin(), rows.end(), [&](TRecordBuffer a, TRecordBuffer b) {
      const std::int64_t ka[3] = {BalIntAt(g, a), BalIntAt(st, a), BalIntAt(fict, a)};
      const std::int64_t kb[3] = {BalIntAt(g, b), BalIntAt(st, b), BalIntAt(fict, b)};
      return std::lexicographical_compare(ka, ka + 3, kb, kb + 3);
    });
    TBalUpdateBracket bracket(d);
    std::int64_t done = 0;
    bool any = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TRecordBuffer b = rows[i];
      if (BalIntAt(st, b) != kBalHeader) continue;
      const std::int64_t group = BalIntAt(g, b);
      // The any flag is needed because done starts at 0, which could also be a real group number;
      // without it such a first group would be skipped.
      if (any && group == done) continue;
      any = true;
      done = group;
      std::vector<double> v;
      // The amounts are copied before the writing starts, since the row they come from can itself
      // be among the rows that get a share.
      for (TSector* c : cols) v.push_back(c->BufIsNull(b) ? 0.0 : c->GetBufFloat(b));
      std::vector<TRecordBuffer> scope;
      for (TRecordBuffer r : rows)
        if (BalIntAt(g, r) == group && BalIntAt(st, r) == kBalHeader && BalIntAt(fict, r) == 0) scope.push_back(r);
      // With no row to receive a share, n is 0, but the loop below then does not run and nothing
      // is divided. For 90 over three rows the first two get 30 and the last gets 90 - 30 * 2 =
      // 30. Taking the last share as the rest keeps rounding errors of the division out of the
      // total.
      const double n = static_cast<double>(scope.size());
      for (std::size_t k = 0; k < scope.size(); ++k)
        for (std::size_t c = 0; c < cols.size(); ++c)
          cols[c]->SetBufFloat(scope[k], k + 1 == scope.size() ? v[c] - (v[c] / n) * (n - 1) : v[c] / n);
    }
    rel.Touch();
  }
};

}  // namespace

// ---------------------------------------------------------------------------

void InitModule_uBalanceTable() {
  ControllerFactory()->RegisterClass(kBalanceInitName, [](IParamValues*) -> Ptr<IInterface> {
    return Ptr<IInterface>(static_cast<IController*>(Make<TInitBalanceInterface>().get()));
  });
  RegisterController(kBalanceOnPostName, Make<TBalanceTableOnPost>());
  RegisterController(kBalanceOnScrollName, Make<TBalanceTableOnScroll>());
  RegisterController(kBalanceSpreadName, Make<TBalanceTableBalanceSummFields>());
  RegisterController(kBalanceBeforeOperationName, Make<TBalanceTableBeforeOperation>());
}

namespace {
// Runs during static initialization and hands the module manager the routine for this unit. The
// comma expression only supplies a value for the constant.
const bool kRoutineSetBalanceTable = (SetModuleInitRoutine(kBalanceTableUnit, &InitModule_uBalanceTable), true);
}  // namespace

}  // namespace vt
