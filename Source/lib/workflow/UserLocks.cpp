#include "lib/workflow/UserLocks.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/UserEdits.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/SidePictures.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/dataset/ViewScope.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kStatusField = "LockStatus";
constexpr const char* kInfoField = "LockInfo";
constexpr const char* kNoUsersServiceUserLocks = kNoUserAndGroupsManagerMessage;
// Header chains are short; a longer one is a loop.
constexpr int kMaxHeaderDepth = 64;

Ptr<ILayer> LayerOf(IParamValues* params, const char* name) {
  const Variant v = params->Get_Value(name);
  return v.IsInterface() ? Query<ILayer>(v.AsInterface()) : nullptr;
}

Ptr<ILayer> RequiredLayer(IParamValues* params, const char* cls) {
  Ptr<ILayer> layer = LayerOf(params, kLayerParam);
  if (!layer) throw EIllegalArgumentException(cls, "Perform", "параметр \"Слой\" не содержит слоя");
  return layer;
}

// The lock fields are system fields, read-only for the user: the toggle
// writes them as the system does.
void ForceValue(TField* f, const Variant& v) {
  const bool readOnly = f->ReadOnly();
  f->SetReadOnly(false);
  try {
    if (v.IsString())
      f->SetAsString(v.AsString());
    else
      f->SetValue(v);
  } catch (...) {
    f->SetReadOnly(readOnly);
    throw;
  }
  f->SetReadOnly(readOnly);
}

int StatusOf(TField* f) { return !f || f->IsNull() ? 0 : static_cast<int>(f->AsLargeInt()); }

}  // namespace

// ---------------------------------------------------------------------------
// The lock state

bool LockedByHeader(ILayer& layer) {
  Ptr<ILayer> header = layer.GetCaption();
  for (int depth = 0; header && depth < kMaxHeaderDepth; ++depth, header = header->GetCaption()) {
    TStaticSet* data = header->GetData();
    TField* f = data && data->Active() && !data->IsEmpty() ? data->FindField(kStatusField) : nullptr;
    if (f && !f->IsNull() && f->AsLargeInt() == 2) return true;
  }
  return false;
}

int EffectiveLockStatus(ILayer& layer) {
  if (LockedByHeader(layer)) return 2;
  TStaticSet* data = layer.GetData();
  if (!data) throw EIllegalArgumentException("TUserLocks", "EffectiveLockStatus", "у слоя нет данных");
  return StatusOf(data->FieldByName(kStatusField));
}

bool IsLockAdministrator(const std::string& login) {
  for (const std::string& admin : BudgetAdminLogins())
    if (SameText(Trim(admin), Trim(login))) return true;
  return false;
}

void SetLockStatusAndInfo(TStaticSet& data, int status, const std::string& login,
                          const std::function<bool()>& mayLock) {
  if (status == 0) throw EBaseException("TUserLocks", "SetLockStatusAndInfo", "Новый статус не должен быть нулевым");
  TField* statusField = data.FieldByName(kStatusField);
  TField* infoField = data.FieldByName(kInfoField);
  const int current = StatusOf(statusField);
  const std::string locker = infoField->IsNull() ? std::string() : infoField->AsString();
  const bool lockerOrAdmin = SameText(Trim(login), Trim(locker)) || IsLockAdministrator(login);
  if (current == status) {
    if (!lockerOrAdmin) throw Exception("Вы не можете снять блокировку, т.к. не вы заблокировали");
  } else {
    if (!mayLock || !mayLock()) throw Exception("Вы не можете установить блокировку т.к. у вас нет прав");
    if (current != 0 && !lockerOrAdmin)
      throw Exception("Вы не можете изменить тип блокировки, т.к. не вы заблокировали");
  }
  data.Edit();
  try {
    ForceValue(statusField, Variant(static_cast<long long>(current == status ? 0 : status)));
    ForceValue(infoField, Variant(current == status ? std::string() : login));
    data.Post();
  } catch (...) {
    if (data.State() != TDataSetState::dsBrowse) data.Cancel();
    throw;
  }
}

bool HasRightsOnLock(ILayer& layer) {
  Ptr<ILayer> top = TopmostHeader(layer);
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(top->GetCustomizer());
  if (!services) return true;
  return services->CanModifyField(kStatusField, top->GetData(), true);
}

std::string CurrentUserLogin(const IInterface* sender) {
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  if (!users) throw EBaseException(sender, "Perform", kNoUsersServiceUserLocks);
  return users->GetCurrentUserLogin();
}

void ToggleUserLock(ILayer& layer, int status) {
  TStaticSet* data = layer.GetData();
  if (!data) throw EIllegalArgumentException("TUserLocks", "ToggleUserLock", "у слоя нет данных");
  // A lock nothing would answer from is no lock: refused before it is set.
  if (!SupportsUserLocks(layer)) throw Exception(NoUserLocksMessage(layer.GetAlias()));
  const std::string login = CurrentUserLogin(nullptr);
  SetLockStatusAndInfo(*data, status, login, [&layer] { return HasRightsOnLock(layer); });
}

// ---------------------------------------------------------------------------
// Layers with user locks, and the refusals they give

namespace {

constexpr const char* kUpdateDateField = "UpdateDate";
// Field types of a description: a reference naming the document a record
// belongs to, and a detail of a document.
constexpr int kReferenceFieldType = 13;
constexpr int kDetailFieldType = 14;

// The stored record's lock: its status, locker and the time the record
// was last written (the lock's own time: a locked record changes only in
// its fields of role 0). old: as the database holds it.
struct TLockHolder {
  int Status = 0;
  std::string Locker;
  std::string Time;
};

Variant ValueOf(TField* f, bool old) { return !f ? Variant() : old ? f->OldValue() : f->AsVariant(); }

TLockHolder HolderOf(TStaticSet& data, bool old) {
  TLockHolder h;
  const Variant status = ValueOf(data.FindField(kStatusField), old);
  h.Status = status.IsNull() || status.IsEmpty() ? 0 : static_cast<int>(status.AsInt64());
  const Variant locker = ValueOf(data.FindField(kInfoField), old);
  if (!locker.IsNull() && !locker.IsEmpty()) h.Locker = Trim(locker.AsString());
  const Variant time = ValueOf(data.FindField(kUpdateDateField), old);
  if (!time.IsNull() && !time.IsEmpty()) {
    try {
      h.Time = DateToText(time.AsDate());
    } catch (const std::exception&) {
      h.Time.clear();
    }
  }
  return h;
}

// "запись TITLE слоя ALIAS заблокирована [вместе с детализациями]
// пользователем LOGIN TIME".
std::string LockedText(ILayer& layer, const TLockHolder& h) {
  std::string text = "запись " + RecordTitle(layer) + " слоя " + layer.GetAlias() + " заблокирована " +
                     (h.Status == 2 ? "вместе с детализациями " : "") + "пользователем " +
                     (h.Locker.empty() ? std::string("(не указан)") : h.Locker);
  if (!h.Time.empty()) text += " " + h.Time;
  return text;
}

// The first layer up the header chain (not the layer itself) whose current
// record has LockStatus 2; old: as the database holds it.
Ptr<ILayer> HeaderLockedWithDetails(ILayer& layer, bool old) {
  Ptr<ILayer> header = layer.GetCaption();
  for (int depth = 0; header && depth < kMaxHeaderDepth; ++depth, header = header->GetCaption()) {
    TStaticSet* data = header->GetData();
    if (!data || !data->Active() || data->IsEmpty() || !data->FindField(kStatusField)) continue;
    if (HolderOf(*data, old).Status == 2) return header;
  }
  return nullptr;
}

std::vector<Ptr<ILayerFieldDescription>> FieldDescriptions(ILayer& layer) {
  std::vector<Ptr<ILayerFieldDescription>> out;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  Ptr<IList> list = fields ? fields->GetEntityList("") : nullptr;
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<ILayerFieldDescription> f = list->Get(i).AsItf<ILayerFieldDescription>()) out.push_back(f);
  return out;
}

// Whether the document layer has the detail as a part of the document
// (a detail field of aggregate type 2).
bool HasDocumentPart(const std::string& document, const std::string& detail) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager || manager->GetLayerIDByAlias(document, false) == -1) return false;
  Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(document));
  if (!prototype) return false;
  for (const Ptr<ILayerFieldDescription>& f : FieldDescriptions(*prototype))
    if (f->GetFieldType() == kDetailFieldType && f->GetAggregateType() == 2 &&
        SameText(Trim(f->GetClsName()), detail))
      return true;
  return false;
}

// The first stored field of role 1 or 2 whose value the record changed.
std::string ChangedDataField(TStaticSet& data, const std::vector<Ptr<ILayerFieldDescription>>& fields) {
  for (const Ptr<ILayerFieldDescription>& d : fields) {
    const int role = d->GetFieldRole();
    if ((role != 1 && role != 2) || Trim(d->GetDbName()).empty()) continue;
    TField* f = data.FindField(d->GetFieldName());
    if (f && f->OldValue() != f->AsVariant()) return d->GetFieldName();
  }
  return {};
}

// The view of every changed record, deleted ones included, put back as it
// was (with the current record) when the check ends.
class TChangedRecordsView : public TViewScope {
 public:
  explicit TChangedRecordsView(TStaticSet& data) : TViewScope(data) {
    data.SetUpdateRecordTypes(rtModified | rtInserted | rtDeleted);
  }
};

}  // namespace

bool CarriesUserLockBind(const std::string& alias) {
  Ptr<IList> aspects = DescribedAspectConnections(alias);
  for (int i = 0; aspects && i < aspects->Count(); ++i) {
    Ptr<IAspectConnectDef> a = aspects->Get(i).AsItf<IAspectConnectDef>();
    if (!a || a->Get_Disconnect() || !IsAllowContext(a->Get_Context())) continue;
    Ptr<IObjectsBindDef> def;
    try {
      def = a->Get_Aspect();
    } catch (const std::exception&) {
      continue;  // a connection naming no bind connects nothing either
    }
    if (def && SameText(Trim(def->Get_Name()), userlocks::kAspectToLayerBind)) return true;
  }
  return false;
}

bool SupportsUserLocks(ILayer& layer) {
  Ptr<ILayer> at(&layer);
  for (int depth = 0; at && depth < kMaxHeaderDepth; ++depth, at = at->GetCaption())
    if (CarriesUserLockBind(at->GetAlias())) return true;
  return false;
}

std::string NoUserLocksMessage(const std::string& alias) {
  return "слой " + alias + " не поддерживает пользовательские блокировки";
}

std::string UserLockRefusal(ILayer& layer, const std::string& field) {
  TStaticSet* data = layer.GetData();
  if (!data || !data->Active() || data->IsEmpty() || !data->FindField(kStatusField) || !SupportsUserLocks(layer))
    return {};
  const std::string what = field.empty() ? std::string("удалять нельзя") : "поле " + field + " изменять нельзя";
  if (Ptr<ILayer> header = HeaderLockedWithDetails(layer, false)) {
    std::string detailWhat = "поле " + field + " слоя " + layer.GetAlias() + " изменять нельзя";
    if (field.empty())
      detailWhat = "записи слоя " + layer.GetAlias() + " удалять нельзя";
    // A field of a record being added: the addition is what is refused.
    else if (data->State() == TDataSetState::dsInsert)
      detailWhat = "в слой " + layer.GetAlias() + " добавлять записи нельзя";
    return LockedText(*header, HolderOf(*header->GetData(), false)) + ": " + detailWhat;
  }
  const TLockHolder own = HolderOf(*data, false);
  if (field.empty() ? own.Status == 0 : own.Status <= 0) return {};
  return LockedText(layer, own) + ": " + what;
}

void TUserLocksSaveCheck::Perform(IParamValues* params) {
  if (!params || IsServerKelv()) return;
  Ptr<ILayer> layer = LayerOf(params, kLayerParam);
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data || !data->Active() || !data->UpdatesPending() || !data->FindField(kStatusField)) return;
  const std::string alias = layer->GetAlias();
  const bool own = SupportsUserLocks(*layer);
  const std::vector<Ptr<ILayerFieldDescription>> fields = FieldDescriptions(*layer);
  // Lines opened on their own: the fields naming their document, when the
  // document's layer locks its lines with it.
  std::vector<std::pair<TField*, std::string>> documents;
  if (!layer->GetCaption())
    for (const Ptr<ILayerFieldDescription>& f : fields) {
      const std::string document = Trim(f->GetClsName());
      if (f->GetFieldType() != kReferenceFieldType || document.empty() || SameText(document, alias)) continue;
      if (!CarriesUserLockBind(document) || !HasDocumentPart(document, alias)) continue;
      if (TField* column = data->FindField(f->GetFieldName())) documents.emplace_back(column, document);
    }
  if (!own && documents.empty()) return;

  // The header as the database holds it: its lock with details covers every
  // record of this detail.
  Ptr<ILayer> header = own ? HeaderLockedWithDetails(*layer, true) : nullptr;
  const TLockHolder headerLock = header ? HolderOf(*header->GetData(), true) : TLockHolder();
  std::string login;
  bool loginKnown = false;
  auto currentLogin = [&]() -> const std::string& {
    if (!loginKnown) {
      login = CurrentUserLogin(this);
      loginKnown = true;
    }
    return login;
  };
  // The documents' locks, each read once, as the user sees the document.
  std::map<std::string, std::string> documentRefusals;
  auto documentRefusal = [&](const std::string& document, const std::string& id) -> const std::string& {
    auto [it, fresh] = documentRefusals.emplace(document + "\n" + id, std::string());
    if (fresh) {
      Ptr<TLayersManager> manager = FindLayersManager();
      Ptr<ILayer> opened = manager ? OpenWhere(*manager, document, {"ID"}, {id}) : nullptr;
      TStaticSet* rows = opened ? opened->GetData() : nullptr;
      if (rows && rows->RecordCount() > 0 && rows->FindField(kStatusField)) {
        rows->First();
        const TLockHolder h = HolderOf(*rows, true);
        if (h.Status == 2) it->second = LockedText(*opened, h);
      }
    }
    return it->second;
  };

  TChangedRecordsView view(*data);
  for (data->First(); !data->Eof(); data->Next()) {
    const int status = data->UpdateStatus();
    if (status == usUnmodified) continue;
    const std::string changed = status == usModified ? ChangedDataField(*data, fields) : std::string();
    // What the change does, said of a record of this layer.
    auto detailWhat = [&]() {
      if (status == usInserted) return "в слой " + alias + " добавлять записи нельзя";
      if (status == usDeleted) return "записи слоя " + alias + " удалять нельзя";
      return "поле " + changed + " слоя " + alias + " изменять нельзя";
    };
    const bool counts = status != usModified || !changed.empty();
    if (header && counts) throw Exception(LockedText(*header, headerLock) + ": " + detailWhat());
    if (own && status != usInserted) {
      const TLockHolder stored = HolderOf(*data, true);
      if (status == usDeleted && stored.Status != 0) throw Exception(LockedText(*layer, stored) + ": удалять нельзя");
      if (status == usModified && stored.Status > 0) {
        if (!changed.empty())
          throw Exception(LockedText(*layer, stored) + ": поле " + changed + " изменять нельзя");
        // The lock itself is the locker's (or an administrator's) to change.
        const TLockHolder now = HolderOf(*data, false);
        if ((now.Status != stored.Status || !SameText(now.Locker, stored.Locker)) &&
            !SameText(Trim(currentLogin()), stored.Locker) && !IsLockAdministrator(currentLogin()))
          throw Exception(now.Status == 0 ? "Вы не можете снять блокировку, т.к. не вы заблокировали"
                                          : "Вы не можете изменить тип блокировки, т.к. не вы заблокировали");
      }
    }
    if (!counts) continue;
    for (const auto& [column, document] : documents) {
      const Variant id = status == usModified ? column->OldValue() : column->AsVariant();
      for (const Variant& which : {id, column->AsVariant()}) {
        if (which.IsNull() || which.IsEmpty()) continue;
        const std::string& refusal = documentRefusal(document, which.AsString());
        if (!refusal.empty()) throw Exception(refusal + ": " + detailWhat());
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The edit questions

void TCanModifyField::Perform(IParamValues* params) {
  CheckRequiredParams("TCanModifyField", params, {kLayerParam, "ИмяПоля"});
  Ptr<ILayer> layer = RequiredLayer(params, "TCanModifyField");
  const std::string name = params->Get_Value("ИмяПоля").AsString();
  Ptr<ILayerDescription> d = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  bool answer = false;
  if (fields) {
    TStaticSet* fd = fields->GetData();
    const TBookmark keep = fd && fd->Active() ? fd->GetBookmark() : NoBuffer;
    bool found = false;
    int role = 0;
    try {
      found = fields->Find(name);
      if (found) role = fields->GetFieldRole();
    } catch (...) {
      if (keep != NoBuffer && fd->BookmarkValid(keep)) fd->GotoBookmark(keep);
      throw;
    }
    if (keep != NoBuffer && fd->BookmarkValid(keep)) fd->GotoBookmark(keep);
    // Fields of role 0 (the lock fields among them) stay writable.
    if (found) answer = role == 0 || EffectiveLockStatus(*layer) <= 0;
  }
  params->Set_Value(kResultParam, Variant(answer));
}

void TCanDelete::Perform(IParamValues* params) {
  CheckRequiredParams("TCanDelete", params, {kLayerParam});
  Ptr<ILayer> layer = RequiredLayer(params, "TCanDelete");
  params->Set_Value(kResultParam, Variant(EffectiveLockStatus(*layer) == 0));
}

void TCanInsert::Perform(IParamValues* params) {
  CheckRequiredParams("TCanInsert", params, {kLayerParam});
  Ptr<ILayer> layer = RequiredLayer(params, "TCanInsert");
  params->Set_Value(kResultParam, Variant(!LockedByHeader(*layer)));
}

// ---------------------------------------------------------------------------
// Picture and hint

void TGetLockImageIndex::Perform(IParamValues* params) {
  CheckRequiredParams("TGetLockImageIndex", params, {"Грид", "Кэш", kLayerParam});
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) throw EVariantTypeCast("TGetLockImageIndex", "Perform", "параметр \"Грид\" не содержит грида");
  const Variant cacheValue = params->Get_Value("Кэш");
  Ptr<IObjectCache> cache = cacheValue.IsInterface() ? Query<IObjectCache>(cacheValue.AsInterface()) : nullptr;
  if (!cache) throw EVariantTypeCast("TGetLockImageIndex", "Perform", "параметр \"Кэш\" не содержит кэша объектов");
  Ptr<ILayer> layer = RequiredLayer(params, "TGetLockImageIndex");

  int first = 0;
  if (cache->Contains(userlocks::kFirstImageIndexKey)) {
    first = static_cast<int>(cache->Get(userlocks::kFirstImageIndexKey).AsInt64());
  } else {
    // Without the collection the rows still get their indexes and hints.
    TPictureResource* pictures = nullptr;
    try {
      pictures = PictureCollection(userlocks::kGridPicturesPath);
    } catch (const std::exception&) {
    }
    TImageList* images = grid->RecordImages();
    first = images ? images->Count() : 0;
    if (images && pictures) {
      pictures->CheckLoaded();
      if (TImageList* source = pictures->Images())
        for (int i = 0; i < source->Count(); ++i) images->Add(source->Icon(i));
    }
    cache->Put(userlocks::kFirstImageIndexKey, Variant(static_cast<long long>(first)), false);
  }
  TStaticSet* data = grid->DataSet();
  if (!data) return;

  int index = -1;
  std::string hint;
  TStaticSet* own = layer->GetData();
  TField* info = own ? own->FindField(kInfoField) : nullptr;
  const std::string locker = info && !info->IsNull() ? info->AsString() : std::string();
  switch (EffectiveLockStatus(*layer)) {
    case 1:
      index = first;
      hint = "Заблокирована пользователем " + locker;
      break;
    case 2:
      index = first + 1;
      hint = StatusOf(own->FindField(kStatusField)) == 2 ? "Заблокирована вместе с детализациями пользователем " + locker
                                                         : std::string("Заблокирована от заголовка");
      break;
    default:
      break;
  }
  params->Set_Value("Индекс", Variant(static_cast<long long>(index)));
  params->Set_Value("Хинт", Variant(hint));
}

// ---------------------------------------------------------------------------
// The grid set-up

void TAddPopupMenuElementController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddPopupMenuElementController", params, {"Грид", kLayerParam});
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid)
    throw EVariantTypeCast("TAddPopupMenuElementController", "Perform", "параметр \"Грид\" не содержит грида");
  Ptr<ILayer> layer = RequiredLayer(params, "TAddPopupMenuElementController");
  grid_ = grid;
  layer_ = layer;
  top_ = TopmostHeader(*layer);

  Ptr<TAddPopupMenuElementController> self(this);
  TPopupMenu* menu = grid->PopupMenu();
  if (!menu) {
    // The menu is the grid's: it goes with the grid's key handler, which
    // holds this controller.
    auto owned = std::make_shared<TPopupMenu>();
    menu = owned.get();
    grid->SetPopupMenu(menu);
    menuHolder_ = owned;
  } else if (menu->Items().Find(userlocks::kLockItemCaption)) {
    return;
  }
  // Items of the grid's own menu keep the controller; items of the menu
  // it made refer to it (the menu lives with the controller).
  const bool ownMenu = static_cast<bool>(menuHolder_);
  TAddPopupMenuElementController* raw = this;
  auto clickOf = [ownMenu, raw, self](int status) -> TNotifyEvent {
    if (ownMenu) return [raw, status](TControl*) { raw->LockSelected(status); };
    return [self, status](TControl*) { self->LockSelected(status); };
  };
  TMenuItem* item = menu->Items().Add(userlocks::kLockItemCaption);
  item->OnClick = clickOf(1);
  if (layer->GetDetailsCount() > 0) {
    TMenuItem* withDetails = menu->Items().Add(userlocks::kLockWithDetailsItemCaption);
    withDetails->OnClick = clickOf(2);
  }
  grid->OnKeyUp = [self](TControl*, int& key, unsigned shift) {
    if (!(shift & ssCtrl)) return;
    if (key == 66) self->LockSelected(1);
    else if (key == 78) self->LockSelected(2);
  };
}

void TAddPopupMenuElementController::LockSelected(int status) {
  if (!grid_ || !layer_) return;
  TStaticSet* data = grid_->DataSet();
  if (!data || !data->FindField(kStatusField)) return;
  const std::string login = CurrentUserLogin(this);
  Ptr<ILayer> top = top_;
  grid_->ForSelection([&](TStaticSet& ds) {
    SetLockStatusAndInfo(ds, status, login, [&top] {
      Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(top->GetCustomizer());
      return !services || services->CanModifyField(kStatusField, top->GetData(), true);
    });
  });
}

// ---------------------------------------------------------------------------
// Side pictures and detail binds

namespace {

Ptr<IObjectCache> CacheOf(IParamValues* params, const char* cls) {
  const Variant v = params->Get_Value("Кэш");
  Ptr<IObjectCache> cache = v.IsInterface() ? Query<IObjectCache>(v.AsInterface()) : nullptr;
  if (!cache) throw EVariantTypeCast(cls, "Perform", "параметр \"Кэш\" не содержит кэша объектов");
  return cache;
}

// The bind of the description named name; nil when no description has it.
Ptr<IObjectsBind> BindOfDefinition(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kObjectsBindDefAlias);
  Ptr<IObjectsBindDef> def;
  if (!list || !list->FindEntityAs<IObjectsBindDef>("Имя", {Variant(name)}, def) || !def) return nullptr;
  return Ptr<IObjectsBind>(TStdObjectsBind::Create(def.get()));
}

// Sets an end the bind's kind has; the others are not the bind's business.
void SetEnd(IObjectsBind& bind, const std::string& name, const Ptr<IInterface>& object) {
  for (const std::string& end : bind.ObjectNames())
    if (SameText(end, name)) {
      bind.Set_Obj(end, object);
      return;
    }
}

Ptr<IInterface> BoxedUserLocks(const std::string& text) { return Ptr<IInterface>(Make<TStringValue>(text)); }

// Keys of the detail binds: a process-wide counter never repeats.
std::atomic<long long> gDetailBindCounter{0};

}  // namespace

Ptr<IObjectsBind> AddCollectionSidePicture(IObject* sender, ISidePicturesSchema& schema, IObjectCache& cache,
                                           const Ptr<ILayer>& layer, const std::string& path,
                                           const std::string& bindName, const TBindEnds& moreEnds) {
  TPictureResource* pictures = nullptr;
  try {
    pictures = PictureCollection(path);
    if (pictures) pictures->CheckLoaded();
  } catch (const std::exception&) {
    pictures = nullptr;
  }
  if (!pictures)
    throw EBaseException(sender, "Perform", std::string("Не удалось получить коллекцию картинок из ветки реестра : ") + path);
  Ptr<ISidePicture> picture(Make<TSidePicture>("SidePicturesForStates", false, pictures->Images()));
  schema.AddSidePicture(picture);
  Ptr<IObjectsBind> bind = BindOfDefinition(bindName);
  if (!bind) throw EBaseException(sender, "Perform", std::string("Не удалось найти связь ") + bindName);
  cache.Put("SidePicturesBind", Variant(Ptr<IInterface>(bind)), true);
  SetEnd(*bind, "Объект", Ptr<IInterface>(picture));
  SetEnd(*bind, "Слой", Ptr<IInterface>(layer));
  for (const auto& [name, object] : moreEnds) SetEnd(*bind, name, object);
  SetEnd(*bind, "КоллекцияКартинок", Ptr<IInterface>(pictures));
  SetEnd(*bind, "ПутьВРеестре", BoxedUserLocks(path));
  bind->Connect();
  return bind;
}

void TAddSidePicturesMetaData::Perform(IParamValues* params) {
  CheckRequiredParams("TAddSidePicturesMetaData", params, {"СхемаБоковыхКартинок", "Кэш", kLayerParam});
  const Variant schemaValue = params->Get_Value("СхемаБоковыхКартинок");
  Ptr<ISidePicturesSchema> schema =
      schemaValue.IsInterface() ? Query<ISidePicturesSchema>(schemaValue.AsInterface()) : nullptr;
  if (!schema)
    throw EVariantTypeCast(this, "Perform", "параметр \"СхемаБоковыхКартинок\" не содержит схемы боковых картинок");
  Ptr<IObjectCache> cache = CacheOf(params, "TAddSidePicturesMetaData");
  Ptr<ILayer> layer = RequiredLayer(params, "TAddSidePicturesMetaData");
  AddCollectionSidePicture(this, *schema, *cache, layer, userlocks::kSidePicturesPath, userlocks::kInnerSidePicturesBind);
}

void TOnCreateDetailController::Perform(IParamValues* params) {
  CheckRequiredParams("TOnCreateDetailController", params, {kLayerParam, "Детализация", "Кэш", "ИмяДетализации"});
  Ptr<ILayer> layer = RequiredLayer(params, "TOnCreateDetailController");
  Ptr<ILayer> detail = LayerOf(params, "Детализация");
  Ptr<IObjectCache> cache = CacheOf(params, "TOnCreateDetailController");
  const std::string name = params->Get_Value("ИмяДетализации").AsString();
  Ptr<ILayerDescription> d = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields || !detail) return;
  TStaticSet* fd = fields->GetData();
  const TBookmark keep = fd && fd->Active() ? fd->GetBookmark() : NoBuffer;
  const bool partOfDocument = fields->Find(name) && fields->GetAggregateType() == 2;
  if (keep != NoBuffer && fd->BookmarkValid(keep)) fd->GotoBookmark(keep);
  if (!partOfDocument) return;
  const std::string missing = std::string("Не удалось найти связь ") + userlocks::kAspectToLayerBind;
  Ptr<IObjectsBind> bind = BindOfDefinition(userlocks::kAspectToLayerBind);
  if (!bind) throw EBaseException(this, "Perform", missing);
  cache->Put("DetailBind" + std::to_string(++gDetailBindCounter), Variant(Ptr<IInterface>(bind)), true);
  SetEnd(*bind, "Объект", Ptr<IInterface>(detail));
  if (!bind->Connect()) throw EBaseException(this, "Perform", missing);
}

void TConnectImagesToDetail::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectImagesToDetail", params, {"Кэш", "ПредставлениеДетали", kLayerParam});
  Ptr<IObjectCache> cache = CacheOf(params, "TConnectImagesToDetail");
  Ptr<ILayer> layer = RequiredLayer(params, "TConnectImagesToDetail");
  if (!layer->FromLayerData()) return;
  const Variant view = params->Get_Value("ПредставлениеДетали");
  Variant button;
  try {
    button = FindValueInObjects(view, "Элемент[Кнопка_ПоказДетализации]");
  } catch (const std::exception&) {
    button = Variant();
  }
  const bool withDetails = !button.IsClear() && !button.IsNull();
  const char* bindName = withDetails ? userlocks::kSidePicturesWithDetailsBind : userlocks::kSidePicturesBind;
  Ptr<IObjectsBind> bind = Query<IObjectsBind>(ObjectFactory().CreateObject(bindName));
  if (!bind) throw EBaseException(this, "Perform", "Не удалось создать связь");
  const Variant grid =
      FindValueInObjects(view, withDetails ? "Элемент[РедакторТаблицы].Элемент[Грид]" : "Элемент[Грид]");
  SetEnd(*bind, "Грид", grid.IsInterface() ? grid.AsInterface() : nullptr);
  SetEnd(*bind, "Представление", view.IsInterface() ? view.AsInterface() : nullptr);
  SetEnd(*bind, "Слой", Ptr<IInterface>(layer));
  bind->Connect();
  cache->Put("DetailUserLockImagesBind", Variant(Ptr<IInterface>(bind)), true);
}

// ---------------------------------------------------------------------------

void InitModule_uUserLocks() {
  RegisterController(userlocks::kAddSidePictures, Make<TAddSidePicturesMetaData>());
  RegisterController(userlocks::kCanModifyField, Make<TCanModifyField>());
  RegisterController(userlocks::kCanDelete, Make<TCanDelete>());
  RegisterController(userlocks::kCanInsert, Make<TCanInsert>());
  RegisterController(userlocks::kOnCreateDetail, Make<TOnCreateDetailController>());
  RegisterControllerPrototype(userlocks::kSetUpGrid, Make<TAddPopupMenuElementController>());
  RegisterController(userlocks::kConnectImagesToDetail, Make<TConnectImagesToDetail>());
  RegisterController(userlocks::kGetLockImageIndex, Make<TGetLockImageIndex>());
  RegisterController(kUserLocksSaveCheckController, Make<TUserLocksSaveCheck>());
  SetUserLockRefusal(&UserLockRefusal);
}

namespace {
const bool kRoutineSetUserLocks = (SetModuleInitRoutine("uUserLocks", &InitModule_uUserLocks), true);
}  // namespace

}  // namespace vt
