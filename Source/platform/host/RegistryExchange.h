#pragma once
// The registry data-exchange interface the project offers next to its
// registry (service name: its identifier). Files and streams take the XML
// form the registry keeps its tree in: the nodes on the way from the root
// down to what was exported, then the exported node with everything below it
// (or the one exported entry). Importing merges such a tree into the
// registry (nodes found by name, entries replaced) and saves the registry.
// Errors raise ERegistryError; nothing is merged from a text that does not
// read as a registry.

#include <string>

#include "platform/host/Registry.h"

namespace vt {

inline constexpr const char* kRegistryDataExchangeService = "{CE4292DF-A7A3-439E-9EC2-3CDE71A3ED6D}";

enum TRegistryExportMode : int {
  remNewFile = 1,   // the node, into a new file (an old one is replaced)
  remAddNode = 3,   // the node, added to the tree of the file
  remEntry = 16,    // one entry of the node, into a new file
};

struct IRegistryDataExchange : virtual IInterface {
  virtual void ImportFromStream(const std::string& xml) = 0;
  virtual void ImportFromFile(const std::string& fileName) = 0;
  // keyPath: the node from the root; valueName: the entry (mode 16 only).
  // A node or entry that does not exist raises.
  virtual void ExportToFile(const std::string& fileName, const std::string& keyPath, const std::string& valueName,
                            int mode) = 0;
};

// The exchange over a registry made by NewRegistry.
Ptr<IRegistryDataExchange> NewRegistryDataExchange(Ptr<IRegistry> registry);

}  // namespace vt
