// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
const bool kNamesToComeWorkflow = (SetPendingNamesTable({
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.ПроверкаЗалоченностиПоляСостоянияДокумента", "TIsDocStateRefLockedController"},
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.ПроверкаПринятостиСсылающихсяДокументов", "TIsAcceptedReferredDocumentsControllers"},
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.ПолеПричинаОтклоненияПроверитьНаЗаполненность", "TCheckNoEmptyRejectCauseControllers"},
    {"uStateJumpControllers", "Платформа.Состояния.Действия.СохранитьДокументы", "TStateDocumentsCommitControllers"},
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.ПроверитьСсылкиНаДокументы", "TCheckLinksOnDocuments"},
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.ОтклонитьЗаявкиСНПА", "TRejectAuthoritiesLinkedToNPA"},
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.УтвердитьДокументы", "TStateDocumentsApprovedControllers"},
    {"uStateJumpControllers", "Платформа.Состояния.Переходы.ВыполнитьДействиеДляДокументов", "TStateDocumentsPerformActionControllers"},
    {"uNotadexSupport", "Платформа.ЭЦП.ОпределитьИндексКартинки", "TLayerEDSGetImageIndex"},
    {"uNotadexSupport", "Платформа.ЭЦП.ВосстановитьПодписиДокументов", "TSignDocumentInfoRecovery"},
}), true);
}  // namespace

}  // namespace vt
