/*
 * Adds three text fields to an open layer's dataset, its field description and optionally its
 * grid, then fills them by following a row's UpdateGroupIndex to an operation, from there to its
 * request and on to its amendment. Perform runs the steps in that order, because the filling
 * writes through the sectors of the fields added first. One of two loaders supplies the three
 * register layers, and its result says whether they can be used. A second run on the same layer
 * keeps the fields and columns it finds and fills the texts again.
 */
#include "lib/params/ModificationFields.h"

#include <memory>
#include <string>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/ModificationLoaders.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

struct TModifFieldSpec {
  const char* Name;
  const char* Label;
  int Width;
};

// In the order of the dataset and the field description.
constexpr TModifFieldSpec kModifFieldSpecs[] = {
    {kModifFieldAmendment, "Поправка", 60},
    {kModifFieldRequest, "Заявка", 120},
    {kModifFieldOperation, "№ операции", 50},
};
constexpr int kModifFieldSize = 64;
constexpr unsigned kModifTitleOptions = 0x2C;

// The std::string makes the comparison one of texts and not of pointers. The fallback to the first
// row keeps the returned reference valid; the names passed by AddModifGridColumns are all in the
// table.
const TModifFieldSpec& ModifFieldSpec(const char* name) {
  for (const TModifFieldSpec& s : kModifFieldSpecs)
    if (std::string(s.Name) == name) return s;
  return kModifFieldSpecs[0];
}

// A key that is in the bag with an empty or null value counts as absent, so a null "Грид" is
// treated as no grid.
bool ModifFieldsPresent(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return false;
  const Variant v = params->Get_Value(name);
  return !v.IsClear() && !v.IsNull();
}

std::string ModifFieldsContextText(IVariables* context, const char* name) {
  if (!context || !context->Has(name)) return {};
  const Variant v = context->Value(name);
  return v.IsClear() || v.IsNull() ? std::string() : v.AsString();
}

// Step 2: the dataset gets the three string fields; its records go through
// a copy and come back unmodified.
void AddModifDataFields(TStaticSet& data) {
  // The request field stands for all three: if it is there, an earlier call has added them, and
  // going on would add them twice.
  if (data.FindField(kModifFieldRequest)) return;
  auto copy = Make<TStaticSet>();
  copy->AssignFields(data);
  copy->Open();
  // The dataset is closed while the fields are added; the copy carries its rows across that gap.
  copy->PumpData(data, usUnmodified);
  // The rows come back from the copy, not from the layer's query.
  const Ptr<IInterface> loader = data.QueryManager();
  // The manager waits in loader and has to be put back on the failing path too, or the layer would
  // be left without its query.
  data.SetQueryManager(nullptr);
  try {
    data.Close();
    for (const TModifFieldSpec& s : kModifFieldSpecs) {
      auto f = std::make_unique<TStringField>();
      f->SetFieldName(s.Name);
      f->SetDisplayLabel(s.Label);
      f->SetSize(kModifFieldSize);
      // Ownership of the field passes to the dataset, so f must not be used after this line.
      data.AddField(std::move(f));
    }
    data.Open();
    data.PumpData(*copy, usUnmodified);
  } catch (...) {
    data.SetQueryManager(loader);
    copy->Finalize();
    throw;
  }
  data.SetQueryManager(loader);
  copy->Finalize();
  data.First();
}

// Step 3: the three rows of the field description.
void AddModifDescriptionFields(ILayer& layer) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields || fields->Find(kModifFieldRequest)) return;
  TStaticSet* fds = fields->GetData();
  // The rows can be appended only to an open description dataset; with a closed one the step is
  // skipped and the data fields still work.
  if (!fds || !fds->Active()) return;
  for (const TModifFieldSpec& s : kModifFieldSpecs) {
    fds->Append();
    fds->FieldByName("FieldName")->SetAsString(s.Name);
    fds->FieldByName("FieldRole")->SetAsInteger(-1);
    fds->FieldByName("FieldType")->SetAsInteger(3);
    fds->FieldByName("ReadOnly")->SetAsInteger(1);
    fds->Post();
  }
}

// Step 4: the grid's columns, each moved to the front in turn.
void AddModifGridColumns(TCoolGrid& grid) {
  // Each column is moved to position 0, so the last one moved ends up first: operation, then
  // request before it, then amendment, which reads amendment, request, operation from left to
  // right.
  const char* order[] = {kModifFieldOperation, kModifFieldRequest, kModifFieldAmendment};
  if (!grid.ColumnByFieldName(kModifFieldRequest))
    for (const char* name : order) grid.AddColumn(name);
  for (const char* name : order) {
    TColumn* c = grid.ColumnByFieldName(name);
    if (!c) continue;
    const TModifFieldSpec& s = ModifFieldSpec(name);
    c->Title.Caption = s.Label;
    c->Title.Options |= kModifTitleOptions;
    c->ReadOnly = true;
    // Clears the editable bit and sets the no-copy bit; the column's other options stay as they
    // are.
    c->Options = (c->Options & ~static_cast<unsigned>(coEditable)) | coNoCopy;
    // The column's own handlers go; its cells are drawn in the amendment
    // colour (the grid keeps cell colours in the drawing handler).
    c->OnGetText = nullptr;
    c->OnGetDrawInfo = [](TColumn*, TCellDrawInfo& info) { info.Color = kModifFieldsColor; };
    grid.MoveColumn(c, 0);
    c->Width = s.Width;
  }
  grid.ColumnsChanged();
}

Ptr<ILayer> ModifFieldsOpen(const char* alias, const Ptr<IVariables>& context) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TAddModificationFieldsController", "Perform", "менеджер слоев не создан");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception(std::string("Не удалось создать слой ") + alias);
  layer->Open(context, true);
  return layer;
}

// Step 5.1: the register for the listed amendments; false when they have
// no requests.
bool LoadModifByList(const std::string& list, Ptr<ILayer>& amendments, Ptr<ILayer>& requests,
                     Ptr<ILayer>& operations) {
  std::string ids;
  // Identifiers 3 and 8 are joined to "3,8", the list that the "in" restrictions below work on.
  for (const std::string& id : ModifIdentifierList(list, "Поправки.Список")) ids += (ids.empty() ? "" : ",") + id;
  if (ids.empty()) return false;
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.ИД", Variant(ids));
  context->SetValue("$Layer.ИД.Ограничение", Variant("in"));
  amendments = ModifFieldsOpen(kAmendmentsAlias, context);
  context = CoVariables::Create();
  context->SetValue("$Layer.Поправка_ИД", Variant(ids));
  context->SetValue("$Layer.Поправка_ИД.Ограничение", Variant("in"));
  context->SetValue("$Version.ВыбратьБезОграничений", Variant(1));
  requests = ModifFieldsOpen(kRequestsAlias, context);
  TStaticSet* r = requests->GetData();
  // The amendments and requests layers are already set when false is returned here, so the caller
  // has to go by the result and not by the pointers.
  if (!r || !r->Active() || r->RecordCount() == 0) return false;
  operations = Modif_LoadOperationsForRequests(requests.get(), nullptr);
  return true;
}

// Step 5.2: the register behind the UpdateGroupIndex values of the rows.
bool LoadModifByRows(TStaticSet& data, Ptr<ILayer>& amendments, Ptr<ILayer>& requests, Ptr<ILayer>& operations) {
  // The filter in force is remembered and put back on all three ways out: no rows, a failure and
  // success. Filtering is switched off before the old text returns and gets its old state last.
  const std::string filter = data.Filter();
  const bool filtered = data.Filtered();
  auto restore = [&] {
    data.SetFiltered(false);
    data.SetFilter(filter);
    data.SetFiltered(filtered);
  };
  data.SetFilter("UpdateGroupIndex is NOT NULL");
  data.SetFiltered(true);
  try {
    if (data.RecordCount() == 0) {
      restore();
      return false;
    }
    // Operations are passed before requests here, the other way round than in this function's own
    // parameters. The three have the same type, so a swap would compile unnoticed.
    Modif_LoadAllForUGI(7, data, amendments, operations, requests);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return true;
}

bool ModifFieldsFind(const Ptr<ILayer>& layer, const char* key, const Variant& value) {
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active() || value.IsClear() || value.IsNull()) return false;
  // Besides answering, Locate moves the cursor of the layer's dataset; FillModifFields reads the
  // found record's fields right after a true result.
  return d->Locate(key, value);
}

std::string ModifFieldsText(TStaticSet& d, const char* name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

// Step 6: the texts of each amendment row.
void FillModifFields(TStaticSet& data, const Ptr<ILayer>& amendments, const Ptr<ILayer>& requests,
                     const Ptr<ILayer>& operations) {
  TStaticSet* ops = operations ? operations->GetData() : nullptr;
  // Without operations no row can be resolved, so the texts stay empty instead of all reading "not
  // found".
  if (!ops || !ops->Active() || ops->RecordCount() == 0) return;
  ops->SetIndexFieldNames("ИД");
  TField* group = data.FieldByName("UpdateGroupIndex");
  TSector* operationSector = data.FieldByName(kModifFieldOperation)->Sector();
  TSector* requestSector = data.FieldByName(kModifFieldRequest)->Sector();
  TSector* amendmentSector = data.FieldByName(kModifFieldAmendment)->Sector();
  data.BeginUpdate();
  try {
    for (data.First(); !data.Eof(); data.Next()) {
      if (group->IsNull()) continue;
      const TRecordBuffer buf = data.CurrentBuffer();
      // The chain stops at the first missing link: a row without its operation gets the message in
      // the operation column and nothing new in the other two.
      if (!ModifFieldsFind(operations, "ИД", group->Value())) {
        operationSector->SetBufString(buf, "!Операция не найдена!");
        continue;
      }
      operationSector->SetBufString(buf, ModifFieldsText(*ops, "НомерОперации"));
      // The operations cursor still stands on the record found above, so its "Заявка_ИД" is the
      // key of the request. The amendment is reached the same way from the request.
      if (!ModifFieldsFind(requests, "ИД", ops->FieldByName("Заявка_ИД")->Value())) {
        requestSector->SetBufString(buf, "!Заявка не найдена!");
        continue;
      }
      TStaticSet& req = *requests->GetData();
      requestSector->SetBufString(
          buf, ModifFieldsText(req, "Номер") + " (ЛС " + ModifFieldsText(req, "FacialAccCls") + ")");
      if (ModifFieldsFind(amendments, "ИД", req.FieldByName("Поправка_ИД")->Value()))
        amendmentSector->SetBufString(buf, ModifFieldsText(*amendments->GetData(), "НомерПоправки"));
      else
        amendmentSector->SetBufString(buf, "!Поправка не найдена!");
    }
  } catch (...) {
    data.EndUpdate();
    throw;
  }
  data.EndUpdate();
  data.First();
}

}  // namespace

void TAddModificationFieldsController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddModificationFieldsController", params, {"Слой"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  // A view control or the grid itself; anything else raises.
  TCoolGrid* grid = ModifFieldsPresent(params, "Грид") ? ObjectOf<TCoolGrid>(params->Get_Value("Грид")) : nullptr;
  Ptr<IVariables> context = layer->GetContextParams();
  TStaticSet* data = layer->GetData();
  if (!context || !context->Has("Документ.ИД") || !data || !data->Active() || data->RecordCount() == 0 ||
      !data->FindField("UpdateGroupIndex"))
    return;
  AddModifDataFields(*data);
  AddModifDescriptionFields(*layer);
  if (grid) AddModifGridColumns(*grid);
  Ptr<ILayer> amendments, requests, operations;
  // The key alone decides: a "Поправки.Список" that is present but empty loads nothing and does
  // not fall back to the rows.
  const bool loaded = context->Has("Поправки.Список")
                          ? LoadModifByList(ModifFieldsContextText(context.get(), "Поправки.Список"), amendments,
                                            requests, operations)
                          : LoadModifByRows(*data, amendments, requests, operations);
  if (loaded) FillModifFields(*data, amendments, requests, operations);
}

}  // namespace vt
