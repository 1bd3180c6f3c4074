#pragma once
// The host's configuration registry: a tree of nodes addressed by paths with
// "\" separators, each node holding subnodes and typed entries. Names are
// compared ignoring case and keep the case they were created with. The tree
// is kept in an XML file, written whole to a temporary file that then
// replaces the old one. Reading a path that does not exist answers nil or the
// caller's default; it never raises.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

VT_DECLARE_EXCEPTION(ERegistryError, EBaseException)

// Kinds of registry entries (the codes the system stores and compares).
enum TRegistryKind : int {
  rkNone = 0,
  rkInteger = 1,
  rkFloat = 2,
  rkString = 3,
  rkBoolean = 4,
  rkStream = 5,  // binary content (pictures and other streams)
  rkMacro = 7,   // a script of the host's script language
  rkText = 8,    // long text
};

struct IRegistryEntry : virtual IInterface {
  virtual std::string Name() = 0;
  virtual int Kind() = 0;
  // Changes the kind; the stored content is kept and read by the new kind.
  virtual void SetKind(int kind) = 0;

  // The value by kind: integer, float, text (kinds 3, 7, 8), boolean,
  // binary content as a text of bytes (kind 5); empty for kind 0. Content
  // that does not read as the kind's type gives 0, 0.0 or false.
  virtual Variant Value() = 0;
  // Stores a value keeping the kind; an entry of kind 0 takes the kind of
  // the value (integer, float, boolean, else text).
  virtual void SetValue(const Variant& value) = 0;

  // Typed reads with the same tolerant rules.
  virtual std::string AsString() = 0;
  virtual std::int64_t AsInteger() = 0;
  virtual double AsFloat() = 0;
  // Booleans are stored as -1 (true) and 0 (false); any other non-zero
  // number and the texts "true"/"yes" read as true.
  virtual bool AsBoolean() = 0;

  // Typed writes: each sets the kind too.
  virtual void SetString(const std::string& value) = 0;  // kind 3
  virtual void SetInteger(std::int64_t value) = 0;       // kind 1
  virtual void SetFloat(double value) = 0;               // kind 2
  virtual void SetBoolean(bool value) = 0;               // kind 4

  // Raw content (bytes) of streams, macros and texts; writing keeps the kind
  // (an entry of kind 0 becomes a stream).
  virtual std::string Data() = 0;
  virtual void SetData(const std::string& bytes) = 0;

  // Bookkeeping of the entry, kept in the registry file and carried by its
  // export and import: an identifier (a new entry takes one that no entry
  // made or read by the process has),
  // who created and who last wrote the entry (RegistryUser() at the time),
  // and when (day numbers, local time; 0 when unknown, as for entries of
  // files written before the registry kept them). Every write above sets
  // the writer and the change time; creating an entry sets all of them.
  virtual std::int64_t ID() = 0;
  virtual std::string Creator() = 0;
  virtual std::string Writer() = 0;
  virtual double CreateTime() = 0;
  virtual double ChangeTime() = 0;
};

struct IRegistryNode : virtual IInterface {
  virtual std::string Name() = 0;
  // Full path from the root, "\"-separated; empty for the root.
  virtual std::string Path() = 0;
  // Nil for the root and for a node that was deleted from its parent.
  virtual Ptr<IRegistryNode> Parent() = 0;

  // A node below this one by relative path; nil when absent unless create.
  virtual Ptr<IRegistryNode> OpenNode(const std::string& path, bool create = false) = 0;
  virtual bool NodeExists(const std::string& path) = 0;
  virtual int NodeCount() = 0;
  virtual Ptr<IRegistryNode> NodeAt(int index) = 0;  // nil outside [0, NodeCount)
  virtual std::vector<std::string> NodeNames() = 0;
  // Deletes a direct subnode with everything below it; false when absent.
  virtual bool DeleteNode(const std::string& name) = 0;

  // Entries of this node, in order of creation.
  virtual Ptr<IRegistryEntry> GetEntry(const std::string& name, bool create = false) = 0;
  virtual bool EntryExists(const std::string& name) = 0;
  virtual int EntryCount() = 0;
  virtual Ptr<IRegistryEntry> EntryAt(int index) = 0;  // nil outside [0, EntryCount)
  virtual std::vector<std::string> EntryNames() = 0;
  virtual bool DeleteEntry(const std::string& name) = 0;
  virtual void Clear() = 0;  // drops every subnode and entry
};

struct IRegistry : virtual IInterface {
  virtual Ptr<IRegistryNode> Root() = 0;
  // The file the registry is kept in; empty for a registry kept in memory.
  virtual std::string FileName() = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  // Replaces the tree by the file's; a missing file gives an empty tree, an
  // unreadable or malformed file raises ERegistryError and keeps the tree.
  virtual void Load() = 0;
  // Writes the tree to the file (temporary file, then rename); raises
  // ERegistryError on failure, leaving the old file intact. Nothing is
  // written for a registry without file name.
  virtual void Save() = 0;

  // Path helpers over the root.
  Ptr<IRegistryNode> OpenNode(const std::string& path, bool create = false) { return Root()->OpenNode(path, create); }
  bool NodeExists(const std::string& path) { return Root()->NodeExists(path); }
  // The entry name of the node path; nil when either is absent (unless create).
  Ptr<IRegistryEntry> GetEntry(const std::string& path, const std::string& name, bool create = false);
  bool EntryExists(const std::string& path, const std::string& name);

  // Typed reads with defaults for a missing node or entry.
  std::string ReadString(const std::string& path, const std::string& name, const std::string& def = "");
  std::int64_t ReadInteger(const std::string& path, const std::string& name, std::int64_t def = 0);
  double ReadFloat(const std::string& path, const std::string& name, double def = 0.0);
  bool ReadBool(const std::string& path, const std::string& name, bool def = false);
  // The entry's value by its kind; Null when absent.
  Variant ReadValue(const std::string& path, const std::string& name);
  // Typed writes, creating the node and the entry when missing.
  void WriteString(const std::string& path, const std::string& name, const std::string& value);
  void WriteInteger(const std::string& path, const std::string& name, std::int64_t value);
  void WriteFloat(const std::string& path, const std::string& name, double value);
  void WriteBool(const std::string& path, const std::string& name, bool value);
  void WriteData(const std::string& path, const std::string& name, const std::string& bytes, int kind = rkStream);
  // A script of the host's script language (kind 7).
  void WriteMacro(const std::string& path, const std::string& name, const std::string& text) {
    WriteData(path, name, text, rkMacro);
  }
};

// A registry kept in the given file (loaded when the file exists), or in
// memory when the name is empty.
Ptr<IRegistry> NewRegistry(const std::string& fileName = "");

// A count that grows with every change of any registry of the process (an
// entry's content or kind, an entry or node added or removed, a load): what
// was read from a registry still holds while the count stays the same.
std::uint64_t RegistryChangeCount();

// The name the registry writes as creator and writer of the entries it
// changes: the one set (the host sets the signed-in user's login), else the
// operating system's login. An empty setting goes back to that login.
std::string RegistryUser();
void SetRegistryUser(const std::string& user);

// Splits a registry path into its names ("\"-separated; empty parts, such
// as leading and trailing separators, are dropped).
std::vector<std::string> SplitRegistryPath(const std::string& path);
// Joins two path parts with one "\".
std::string JoinRegistryPath(const std::string& a, const std::string& b);

}  // namespace vt
