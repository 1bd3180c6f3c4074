#pragma once
// The workplace's stored attributes: values kept for the workplace's
// objects by their number (a field that stands for a stored attribute
// carries the object's number as its tag and the attribute set
// "ThisAttr"), and named attribute sets, each a group of values that
// fields of that set share. Both live in the configuration registry:
//
//   Толвар\Объекты\Атрибуты\<number>          entries: attribute = value
//   Толвар\Объекты\Атрибуты\Наборы\<set>      entries: attribute = value
//
//   Ptr<IStoredAttrManager> attrs = ProjectInterface<IStoredAttrManager>(project, kStoredAttrManagerService);
//   std::string container = attrs->ObjectAttribute(tag, kAttrContainerName);
//
// The attribute "intfContainerName" of an object names the container its
// field belongs to on a form: the document states list the containers
// that may change, not the fields of stored attributes one by one. A
// missing value answers ""; a name with a path separator is no name.
// The interface's GUID, by which the forms ask the project for it, is
// given where the forms' bases are (MasterDetail.h): this layer does not
// answer queries by GUID.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Interface.h"

namespace vt {

struct IProject;

inline constexpr const char* kStoredAttrManagerService = "IStoredAttrManager";
inline constexpr const char* kStoredAttrPath = "Толвар\\Объекты\\Атрибуты";
inline constexpr const char* kStoredAttrSetsNode = "Наборы";
// The attribute set of a field that keeps its own attributes (by its tag).
inline constexpr const char* kThisAttrSet = "ThisAttr";
inline constexpr const char* kAttrContainerName = "intfContainerName";

struct IStoredAttrManager : virtual IInterface {
  // An attribute of the object with that number ("" when none).
  virtual std::string ObjectAttribute(std::int64_t tag, const std::string& name) = 0;
  virtual void SetObjectAttribute(std::int64_t tag, const std::string& name, const std::string& value) = 0;
  // An attribute of a named set ("" when none).
  virtual std::string SetAttribute(const std::string& setName, const std::string& name) = 0;
  virtual void SetSetAttribute(const std::string& setName, const std::string& name, const std::string& value) = 0;
  // The names of the sets kept.
  virtual std::vector<std::string> AttributeSetNames() = 0;
};

// The manager over the project's registry (asked at every call: a
// registry the project is given later is the one read). The project
// outlives the manager it offers.
Ptr<IStoredAttrManager> NewStoredAttrManager(IProject& project);
// Offers it on the project as the service kStoredAttrManagerService.
void OfferStoredAttrManager(IProject& project);

}  // namespace vt
