#pragma once
// Column names that block descriptors keep for layer fields: the field
// extensions of "Платформа.ДескрипторыБлоков.РасширенияПолейСлоя" are changed
// at once, the field descriptions get statements for the caller's list, and
// every change found is logged in "Платформа.Синхронизация.События".

#include <string>

namespace vt {

struct ILayer;
struct TTransferStatements;

inline constexpr const char* kSyncEventsAlias = "Платформа.Синхронизация.События";
inline constexpr const char* kBlockDescriptorsLayerAlias = "Платформа.ДескрипторыБлоков";
inline constexpr const char* kFieldExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияПолейСлоя";
inline constexpr const char* kDescriptorLayerExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияСлоев";
inline constexpr const char* kDefaultBlockDescriptorName = "Квилл";
inline constexpr const char* kComponentExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияКомпонентов";
inline constexpr const char* kSetFieldDescrConnectionController = "Платформа.Слои.ЗадатьОписаниеПоля";

// Appends one committed row to the log layer.
void LogSyncEvent(const std::string& message);
// The column of a field in the cached description of a layer ("" when none).
std::string GetFieldDBName(const std::string& alias, const std::string& fieldName);
// The parameter rows of the block descriptors' connections of
// "Платформа.Слои.ЗадатьОписаниеПоля" that pass the column of the field
// ("ИмяПоляБД" next to "Имя" = the field) under the component extensions of
// the layer; each one found is logged. ids gets their identifiers joined by
// ",", names the names of their descriptors (appended, "," between).
void GetDescriptorFieldReplacementIDs(const std::string& alias, const std::string& fieldName,
                                      const std::string& columns, std::string& ids, std::string& names);
// Adds to the statements the change of those parameter rows to the new
// columns; false when there are none.
bool AddDescriptorParamStatements(const std::string& alias, const std::string& fieldName, const std::string& columns,
                                  std::string& names, TTransferStatements& statements);
// Finds or makes the field extension of the field under the descriptor that
// governs the alias (by its dotted prefixes, shortest first; a customer's
// descriptor "Клиентский." + prefix is made when needed; "Квилл" for an
// alias no prefix of which names a descriptor) and leaves fieldExtensions
// on it. False when the governing descriptor is itself a customer's
// (scope 1) or there is none.
bool AddChangeFieldToDescriptor(const std::string& alias, const std::string& fieldName, ILayer* fieldExtensions,
                                ILayer* descriptors);
// Changes the enabled field extensions of the layer that carry the field;
// true when one of them is enabled. names collects the descriptors' names.
bool GetDescriptorFieldReplacementFromDataEx(const std::string& alias, const std::string& fieldName,
                                             const std::string& columns, std::string& names, bool addMissing);
// Follows a mapping (name=columns, "+" between columns) into the descriptors
// and the field descriptions; result tells what was changed.
void UpdateDBFieldsInLayerDescription(const std::string& alias, const std::string& mapping, bool addMissing,
                                      std::string& result, TTransferStatements& statements);

}  // namespace vt
