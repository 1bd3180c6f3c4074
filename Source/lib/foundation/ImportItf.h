#pragma once
// Import schemes as data: the records of the five layers of the namespace
// "Платформа.Импорт" seen through their interfaces. A scheme is a named,
// ordered list of entries, each naming a document parity; a document
// parity pairs a source layer with a receiver layer, area parities refine
// a parity (document or area) into nested parts, field mappings give the
// receiver's fields their values. Document and area parities share one
// identifier space ("ИД"): a mapping, a handler connection or an area
// points to its owner by the identifier alone.
//
// The records are handed out by the entity lists registered under the
// aliases below and by the factories "System.ImportSchemes" and
// "System.DocsParity" (by "Название", letter case ignored). Relations
// answer fresh lists.

#include <string>

#include "platform/core/Collections.h"
#include "platform/core/Interface.h"

namespace vt {

inline constexpr const char* kImportSchemesAlias = "Платформа.Импорт.СхемыИмпорта";
inline constexpr const char* kParitiesInSchemeAlias = "Платформа.Импорт.СоответствияВСхеме";
inline constexpr const char* kFieldsMappingAlias = "Платформа.Импорт.СоответствияПолей";
inline constexpr const char* kDocAreaParitiesAlias = "Платформа.Импорт.СоответствияОбластей";
inline constexpr const char* kDocsParitiesAlias = "Платформа.Импорт.СоответствияДокументов";

inline constexpr const char* kImportSchemesFactoryName = "System.ImportSchemes";
inline constexpr const char* kImportSchemesFactoryCaption = "СхемыИмпорта";
inline constexpr const char* kDocsParityFactoryName = "System.DocsParity";
inline constexpr const char* kDocsParityFactoryCaption = "СоответствияДокументов";

struct IDocsParityDef;

// A record of "Платформа.Импорт.СхемыИмпорта".
struct IImportSchemeDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual void Set_ID(int v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // The document parities of the entries (IDocsParityDef), in the order of
  // the entries; a parity named by two entries comes twice. Raises as
  // GetParity does for an entry naming no parity.
  virtual Ptr<IList> GetParities() = 0;
  // The entries (IParityInSchemeDef) in the order of "Порядок".
  virtual Ptr<IList> GetParitiesInSchemes() = 0;
};

// A record of "Платформа.Импорт.СоответствияВСхеме": an entry of a scheme.
struct IParityInSchemeDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual void Set_ID(int v) = 0;
  virtual int Get_ParityID() = 0;
  virtual void Set_ParityID(int v) = 0;
  virtual std::string Get_ParityName() = 0;
  virtual void Set_ParityName(const std::string& v) = 0;
  virtual int Get_AllowUpdate() = 0;
  virtual void Set_AllowUpdate(int v) = 0;
  virtual int Get_AllowInsert() = 0;
  virtual void Set_AllowInsert(int v) = 0;
  virtual int Get_Order() = 0;
  virtual void Set_Order(int v) = 0;
  // The document parity whose "ИД" is ParityID; raises "Невозможно найти
  // соответствие ID=<n>" when there is none.
  virtual Ptr<IDocsParityDef> GetParity() = 0;
};

// What document and area parities have in common.
struct IParityDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual void Set_ID(int v) = 0;
  virtual int Get_AllowUpdate() = 0;
  virtual void Set_AllowUpdate(int v) = 0;
  virtual int Get_AllowInsert() = 0;
  virtual void Set_AllowInsert(int v) = 0;
  virtual std::string Get_SourceFilter() = 0;
  virtual void Set_SourceFilter(const std::string& v) = 0;
  // The owning parity: nil for a document parity; for an area the area of
  // "ИДГлавного", else the document parity of it. Raises "Невозможно найти
  // заглавное соответствие" when neither exists.
  virtual Ptr<IParityDef> Get_CaptionParity() = 0;
  // Field mappings (IFieldsMappingDef) of the parity.
  virtual Ptr<IList> GetFieldsMapping() = 0;
  // Handler connections of the parity (records of
  // "Платформа.Компоненты.ОписаниеПодключенийОбработчиков" by "ИДЗаголовка").
  virtual Ptr<IList> GetConnections() = 0;
  // Area parities (IDocAreaParityDef) the parity owns.
  virtual Ptr<IList> GetChildParity() = 0;
};

// A record of "Платформа.Импорт.СоответствияДокументов".
struct IDocsParityDef : virtual IParityDef {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // The receiver layer's alias.
  virtual std::string Get_AncestorAlias() = 0;
  virtual void Set_AncestorAlias(const std::string& v) = 0;
  virtual std::string Get_SourceAlias() = 0;
  virtual void Set_SourceAlias(const std::string& v) = 0;
};

// A record of "Платформа.Импорт.СоответствияОбластей".
struct IDocAreaParityDef : virtual IParityDef {
  virtual int Get_CaptionID() = 0;
  virtual void Set_CaptionID(int v) = 0;
  virtual std::string Get_AncestorPath() = 0;
  virtual void Set_AncestorPath(const std::string& v) = 0;
  virtual std::string Get_SourcePath() = 0;
  virtual void Set_SourcePath(const std::string& v) = 0;
  virtual std::string Get_SubSourceAlias() = 0;
  virtual void Set_SubSourceAlias(const std::string& v) = 0;
  // The same attribute as IParityDef's, named again by this interface.
  std::string Get_SourceFilter() override = 0;
  void Set_SourceFilter(const std::string& v) override = 0;
};

// A record of "Платформа.Импорт.СоответствияПолей".
struct IFieldsMappingDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual void Set_ID(int v) = 0;
  virtual int Get_ParityID() = 0;
  virtual void Set_ParityID(int v) = 0;
  // The receiver's field.
  virtual std::string Get_AnceptorField() = 0;
  virtual void Set_AnceptorField(const std::string& v) = 0;
  virtual std::string Get_Value() = 0;
  virtual void Set_Value(const std::string& v) = 0;
  // The field belongs to the key.
  virtual bool Get_Key() = 0;
};

}  // namespace vt
