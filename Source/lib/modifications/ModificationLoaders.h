#pragma once
// The amendment register as the engine reads it: amendments
// ("РеестрПоправок.ПоправкиКЗакону.Поправки"), their requests ("…Заявки",
// by Поправка_ИД) and the requests' operations ("…Операции", by
// Заявка_ИД); an operation's identifier is the UpdateGroupIndex of its
// amendment rows. The loaders walk from a filter on requests to their
// operations, from operations to the amendment rows of a layer, and from
// amendment rows back to the register. The unit uModificationControllers
// registers the three controllers over them.
//
// Identifier lists (comma texts) are checked item by item: an item that
// is no integer is refused before anything is read with it. Long lists go
// to the database in slices (256 requests or operations, 512 operations of
// amendment rows per opening), read into separate layers and pumped into
// one.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct IVariables;
class TStaticSet;

inline constexpr const char* kModificationControllersUnit = "uModificationControllers";

inline constexpr const char* kAmendmentsAlias = "РеестрПоправок.ПоправкиКЗакону.Поправки";
inline constexpr const char* kRequestsAlias = "РеестрПоправок.ПоправкиКЗакону.Заявки";
inline constexpr const char* kOperationsAlias = "РеестрПоправок.ПоправкиКЗакону.Операции";

inline constexpr const char* kGetRequestsContentName = "Платформа.Поправки.ПолучитьДанные";
inline constexpr const char* kGetRequestsOperationsName = "Платформа.Поправки.ПолучитьОперации";
inline constexpr const char* kGetRequestsName = "Платформа.Поправки.ПолучитьЗаявки";

inline constexpr const char* kRequestRestrictionsParam = "ПараметрыОграниченийЗаявок";
inline constexpr const char* kOperationRestrictionsParam = "ПараметрыОграниченийОпераций";
inline constexpr const char* kContentRestrictionsParam = "ПараметрыОграниченийДанных";

// Slices of identifiers per opening.
inline constexpr int kRegisterSlice = 256;
inline constexpr int kContentSlice = 512;

// Whether the table of the layer holds amendment rows of it: always for a
// "CalcData" layer, by a count over the table for a layer-data table,
// never otherwise. Never raises: a failure answers false and logs a
// warning that names the layer.
bool Modif_LayerHasModifications(int layerId);

// The requests, opened (restrictions may be nil).
Ptr<ILayer> Modif_LoadRequests(IVariables* restrictions);
// The operations of the requests ("$Layer.Заявка_ИД" of the restrictions
// names them instead of the requests layer's records).
Ptr<ILayer> Modif_LoadOperationsForRequests(ILayer* requests, IVariables* restrictions);
// A new layer of the alias holding the amendment rows of the listed
// operations. "$FacialAccRights.Disable" is set only by the flag: a
// variable of that name among the restrictions is not copied.
Ptr<ILayer> Modif_LoadContentForOperations(const std::string& alias, const std::string& operations,
                                           IVariables* restrictions, bool noPersonalAccountRights);
// The register records behind the UpdateGroupIndex values of the dataset;
// bits: 1 amendments, 2 requests, 4 operations.
void Modif_LoadAllForUGI(int bits, TStaticSet& data, Ptr<ILayer>& amendments, Ptr<ILayer>& operations,
                         Ptr<ILayer>& requests);

// The checked items of a comma list of identifiers (empty items skipped);
// place names the caller in the error of an item that is no integer.
std::vector<std::string> ModifIdentifierList(const std::string& text, const std::string& place);

class TGetRequests : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetRequestsOperations : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetRequestsContent : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uModificationControllers();

}  // namespace vt
