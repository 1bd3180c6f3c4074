#pragma once
// Attached files of documents (unit uAttachedFilesControllers). A file
// attached to a document record is a packet (a row of datapacket) and a link
// (a row of LinkRecords whose parent is the document's ID and whose child is
// the packet), of a link type with parent class 439900 (documents kept in
// layers) and child class 490200 (file packets). The signatures of a packet
// are rows of SignDocRecords in the signature database whose FUID is the
// packet's id.
//
// Registered names, in this order, in every system type:
//   "Платформа.ПрикрепленныеФайлы.ВычислитьЗначениеПоляЕстьФайлыДляСлоя"
//        TSetAttachedFilesValueForLayer: AttachedFiles of every record
//   "Платформа.ПрикрепленныеФайлы.ВычислитьЗначениеПоляЕстьФайлыДляЗаписи"
//        TSetAttachedFilesValueForRecord: AttachedFiles of the current record
//   "Платформа.ПрикрепленныеФайлы.ПрикрепитьФайлы"
//        TShowLinkFiles: the attached-files viewer for the current document
//   "Платформа.ПрикрепленныеФайлы.Права.СформироватьПараметрыПрикрепленияФайловДляДокументов"
//        TShowRigthForDocuments: the settings layer of attach permissions
//   "Платформа.ПрикрепленныеФайлы.СкопироватьФайлыДляДокумента"
//        TCopyAttachFile: the attachments of one document copied to another
//
// The rights to attach, detach and reject ("Прикрепление", "Открепление",
// "Отклонение") are asked of "RightSystemInfoManager": of the jumps
// available from the document's state when a scheme is given ("ПереходПоСлою"
// when its provider takes the jump, else "Переход"), else of the layer
// ("Слой").

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt::attach {

inline constexpr const char* kSetValueForLayer = "Платформа.ПрикрепленныеФайлы.ВычислитьЗначениеПоляЕстьФайлыДляСлоя";
inline constexpr const char* kSetValueForRecord =
    "Платформа.ПрикрепленныеФайлы.ВычислитьЗначениеПоляЕстьФайлыДляЗаписи";
inline constexpr const char* kShowLinkFiles = "Платформа.ПрикрепленныеФайлы.ПрикрепитьФайлы";
inline constexpr const char* kShowRightsForDocuments =
    "Платформа.ПрикрепленныеФайлы.Права.СформироватьПараметрыПрикрепленияФайловДляДокументов";
inline constexpr const char* kCopyAttachFile = "Платформа.ПрикрепленныеФайлы.СкопироватьФайлыДляДокумента";

inline constexpr const char* kAttachedFilesField = "AttachedFiles";
inline constexpr int kDocumentClass = 439900;
inline constexpr int kPacketClass = 490200;

inline constexpr const char* kAttachRight = "Прикрепление";
inline constexpr const char* kDetachRight = "Открепление";
inline constexpr const char* kRejectRight = "Отклонение";
inline constexpr const char* kMayAttach = "МожноПрикреплять";
inline constexpr const char* kMayDetach = "МожноОткреплять";
inline constexpr const char* kMayReject = "МожноОтклонять";

// The link types of attached files, as a subselect.
inline constexpr const char* kLinkTypesSubselect =
    "select lt.id from linktype lt where (lt.parentdoccls = 439900) and (lt.childdoccls = 490200)";

class TSetAttachedFilesValueForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetAttachedFilesValueForRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Документ" (layer, required): "ЕстьОшибка", "ТолькоПросмотрФайлов"
// (0 or 1) and "ТекстОшибки".
class TCheckPossibilityFileAttachForDocument : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TShowLinkFiles : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckRigthFileAttach : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckRigthFileAttachForJump : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckRigthFileAttachForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TShowRigthForDocuments : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCopyAttachFile : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uAttachedFilesControllers();

}  // namespace vt::attach
