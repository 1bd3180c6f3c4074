#pragma once
// Column names that block descriptors keep for layer fields: the field
// extensions of "Платформа.ДескрипторыБлоков.РасширенияПолейСлоя" are changed
// at once, the field descriptions get statements for the caller's list, and
// every change found is logged in "Платформа.Синхронизация.События".

#include <string>

namespace vt {

struct TTransferStatements;

inline constexpr const char* kSyncEventsAlias = "Платформа.Синхронизация.События";
inline constexpr const char* kBlockDescriptorsLayerAlias = "Платформа.ДескрипторыБлоков";
inline constexpr const char* kFieldExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияПолейСлоя";

// Appends one committed row to the log layer.
void LogSyncEvent(const std::string& message);
// The column of a field in the cached description of a layer ("" when none).
std::string GetFieldDBName(const std::string& alias, const std::string& fieldName);
// Changes the enabled field extensions of the layer that carry the field;
// true when one of them is enabled. names collects the descriptors' names.
bool GetDescriptorFieldReplacementFromDataEx(const std::string& alias, const std::string& fieldName,
                                             const std::string& columns, std::string& names, bool addMissing);
// Follows a mapping (name=columns, "+" between columns) into the descriptors
// and the field descriptions; result tells what was changed.
void UpdateDBFieldsInLayerDescription(const std::string& alias, const std::string& mapping, bool addMissing,
                                      std::string& result, TTransferStatements& statements);

}  // namespace vt
