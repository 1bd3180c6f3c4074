#pragma once
// A user's change of a layer's data, checked alike on every road that
// writes for a user (the host's edit, a script's entities): the fields a
// user may not set (system and read-only fields), the layer's own question
// before a field of a record changes or a record goes (a record locked by a
// user, a version shown read-only), and the field's own checks as the value
// is given (a reference naming no record, an applied type's expression).
// The save that follows runs the layer's save checks (the rights).

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct ILayer;
struct IEntity;
struct ILayersEntityManager;
class TField;

// The text naming the layer's current record: its key fields (role 1),
// else its ID.
std::string RecordTitle(ILayer& layer);

// Why a user's lock refuses the change of a field of the layer's current
// record (field given) or its deletion (field empty): the message naming
// the locker, empty when no such lock is the reason. Filled by the user-lock
// unit; empty while it is not there.
using TUserLockRefusal = std::string (*)(ILayer& layer, const std::string& field);
void SetUserLockRefusal(TUserLockRefusal refusal);

// Refuses the change of the field on the layer's current record: a field
// the user may not set (CheckSettableField), else a field the layer does
// not let change on that record, with the user lock's message when a lock
// is the reason ("запись … слоя … заблокирована пользователем …: поле …
// изменять нельзя"), else "запись … слоя …: поле … изменять нельзя".
void CheckUserFieldChange(ILayer& layer, const std::string& alias, TField& field);

// Gives the layer's current record the values as a user's edit: every
// field is checked first (CheckUserFieldChange), then the record is edited
// (a record being edited or inserted already stays so and is not posted
// here), each value goes through its field (its checks run; the grid's
// read-only flag does not hold the stored data) and the record is posted.
// A refusal leaves the record as it was. settableChecked: the caller has
// already refused the fields the user may not set (CheckSettableField does
// not depend on the record), so that a write of many records asks the
// record's own questions only.
void WriteUserRecord(ILayer& layer, const std::string& alias, const std::vector<std::pair<TField*, Variant>>& changes,
                     bool settableChecked = false);

// Refuses the deletion of the layer's current record when the layer does
// not allow it: the user lock's message when a lock is the reason, else
// "запись … слоя … удалять нельзя".
void CheckUserRecordDelete(ILayer& layer, const std::string& alias);

// A script's entity: the attribute of an entity that stands for a record of
// a layer is written as a user's edit of that record (WriteUserRecord; the
// entity stays the script's and the layer's cursor stays where it was); an
// attribute that is no field of the layer's data is refused as unknown. An
// entity of a bare dataset is written as it is: no layer guards it.
void SetEntityAttributeByUser(IEntity& entity, const std::string& name, const Variant& value);

// A script's deletion of an entity: the layer that holds it
// (EntityListHolding) is asked first (CheckUserRecordDelete), then the
// entity goes as DeleteEntity deletes it.
void DeleteEntityByUser(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias);

}  // namespace vt
