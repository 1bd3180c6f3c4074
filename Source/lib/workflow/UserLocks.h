#pragma once
// User record locks: a user locks a record by hand (LockStatus 1), or a
// record together with every record of its details (LockStatus 2); LockInfo
// names the locker. The unit's controllers answer the layer's edit
// questions from the lock, set up a grid's popup menu and keys to toggle it
// and give the picture and hint of a locked row.
//
// Effective lock status of a layer's current record: 2 when some layer up
// its header chain (not the layer itself) has LockStatus 2 on its current
// record; otherwise its own LockStatus, null read as 0.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCoolGrid;
class TStaticSet;
struct IObjectCache;
struct IObjectsBind;
struct ISidePicturesSchema;
class TMenuItem;
class TPopupMenu;

namespace userlocks {
inline constexpr const char* kCanModifyField = "Платформа.ПользовательскиеБлокировки.МожноРедактироватьПоле";
inline constexpr const char* kCanDelete = "Платформа.ПользовательскиеБлокировки.МожноУдалить";
inline constexpr const char* kCanInsert = "Платформа.ПользовательскиеБлокировки.МожноВставить";
inline constexpr const char* kSetUpGrid = "Платформа.ПользовательскиеБлокировки.НастроитьГрид";
inline constexpr const char* kGetLockImageIndex = "Платформа.ПользовательскиеБлокировки.ПолучитьИндексКартинкиБлокировки";
inline constexpr const char* kLockItemCaption = "Заблокировать/разблокировать запись";
inline constexpr const char* kLockWithDetailsItemCaption = "Заблокировать/разблокировать запись с детализациями";
inline constexpr const char* kGridPicturesPath = "%root%\\Ресурсы\\Наборы картинок\\ПользовательскиеБлокировки";
inline constexpr const char* kFirstImageIndexKey = "ИндексПервойКартинки";
inline constexpr const char* kAddSidePictures = "Платформа.ПользовательскиеБлокировки.ДобавитьМетаданныеБоковыхКартинок";
inline constexpr const char* kOnCreateDetail = "Платформа.ПользовательскиеБлокировки.СозданиеДетализации";
inline constexpr const char* kConnectImagesToDetail = "Платформа.ПользовательскиеБлокировки.ПодключитьКартинкиКДетализации";
inline constexpr const char* kSidePicturesPath =
    "%root%\\Ресурсы\\Наборы картинок\\СостоянияДокументов\\ПользовательскиеБлокировки";
inline constexpr const char* kAspectToLayerBind = "Платформа.ПользовательскиеБлокировки.АспектКСлою";
inline constexpr const char* kInnerSidePicturesBind = "Платформа.ПользовательскиеБлокировки.АспектБоковыхКартинокВнутренний";
inline constexpr const char* kSidePicturesBind = "Платформа.ПользовательскиеБлокировки.АспектБоковыхКартинок";
inline constexpr const char* kSidePicturesWithDetailsBind =
    "Платформа.ПользовательскиеБлокировки.АспектБоковыхКартинокСДетализациями";
}  // namespace userlocks

// Whether a layer up the header chain (not the layer itself) has LockStatus
// 2 on its current record.
bool LockedByHeader(ILayer& layer);
// The effective lock status of the layer's current record; the dataset
// must have LockStatus (the dataset's error otherwise).
int EffectiveLockStatus(ILayer& layer);
// TopmostHeader (the last layer of the header chain) is LayerUtils.h's.
// Whether the login is one of the administrator logins (letter case aside).
bool IsLockAdministrator(const std::string& login);

// Toggles the lock of the current record of data with status (1 or 2) for
// the login: the same status removes it (the locker or an administrator
// login only), another sets it or changes its kind (the right to lock
// needed; a kind change by the locker or an administrator only). Edits and
// posts the record; raises with the user's message when refused, leaving
// the record unchanged.
void SetLockStatusAndInfo(TStaticSet& data, int status, const std::string& login,
                          const std::function<bool()>& mayLock);
// The right to lock: the topmost header's customizer may modify LockStatus.
bool HasRightsOnLock(ILayer& layer);
// The current user's login from "UserAndGroupsManager"; raises when the
// service is missing.
std::string CurrentUserLogin(const IInterface* sender);
// Toggles the lock of the layer's current record for the current user;
// refuses a layer that does not support user locks.
void ToggleUserLock(ILayer& layer, int status);

// Whether the layers handbook attaches the user-lock bind to the layers of
// the alias (an aspect connection to "…АспектКСлою" this edition allows).
bool CarriesUserLockBind(const std::string& alias);
// Whether the layer answers its edit questions from user locks: it carries
// the bind, or a header up its chain does (its details then get the bind
// when they are made).
bool SupportsUserLocks(ILayer& layer);
// "слой ALIAS не поддерживает пользовательские блокировки".
std::string NoUserLocksMessage(const std::string& alias);
// The message of a change refused by a user's lock of the layer's current
// record (field given: its change, or its addition for a record being added
// under a header locked with its details; empty: the deletion), naming the
// locker and the time of the record's lock; empty when no user lock
// refuses it. The user-edit checks ask it (SetUserLockRefusal).
std::string UserLockRefusal(ILayer& layer, const std::string& field);

// "Платформа.ПользовательскиеБлокировки.ПроверитьПриСохранении", connected to
// "ДоСохраненияИзменений" of every layer-data layer the layers manager
// makes: on a layer that supports user locks, refuses a change of a field
// of other than role 0 and the deletion of a record locked as the database
// holds it, the change, deletion or insertion of a detail's records under a
// header locked with its details, and a change of another user's lock
// (unless by an administrator login); on lines opened on their own, the
// change, deletion or insertion of lines of a document locked with its
// details. Nothing is saved after a refusal.
class TUserLocksSaveCheck : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCanModifyField : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCanDelete : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCanInsert : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Индекс" and "Хинт" of the current record of "Слой" shown in "Грид"; the
// grid's first lock picture index is kept in "Кэш".
class TGetLockImageIndex : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The grid set-up: a new instance per request, kept alive by the grid's
// menu items and key handler for as long as the grid exists.
class TAddPopupMenuElementController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  Ptr<IObject> Clone() override { return Make<TAddPopupMenuElementController>(); }
  // The click of an item (or its key): toggles every selected row.
  void LockSelected(int status);

 private:
  TCoolGrid* grid_ = nullptr;
  std::shared_ptr<TPopupMenu> menuHolder_;  // the menu made for a grid without one
  Ptr<ILayer> layer_;
  Ptr<ILayer> top_;
};

// The side picture "SidePicturesForStates" over the picture collection at
// path, added to schema, and the bind of the description bindName kept in
// cache under "SidePicturesBind" and connected, its ends "Объект" (the
// picture), "Слой", moreEnds, "КоллекцияКартинок" and "ПутьВРеестре" set
// where its kind has them. A collection that cannot be had raises "Не
// удалось получить коллекцию картинок из ветки реестра : " and the path, a
// missing description "Не удалось найти связь " and its name.
using TBindEnds = std::vector<std::pair<std::string, Ptr<IInterface>>>;
Ptr<IObjectsBind> AddCollectionSidePicture(IObject* sender, ISidePicturesSchema& schema, IObjectCache& cache,
                                           const Ptr<ILayer>& layer, const std::string& path,
                                           const std::string& bindName, const TBindEnds& moreEnds = {});

// The side picture of locked rows added to "СхемаБоковыхКартинок" and the
// inner side-pictures bind kept in "Кэш" under "SidePicturesBind".
class TAddSidePicturesMetaData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// For a detail that is part of the document (aggregate type 2): the bind
// "АспектКСлою" over the detail, kept in "Кэш" under "DetailBind" and a
// number unique in the process.
class TOnCreateDetailController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The lock pictures of a detail's grid: the bind with or without details
// by the detail view's elements, kept in "Кэш" under
// "DetailUserLockImagesBind".
class TConnectImagesToDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uUserLocks();

}  // namespace vt
