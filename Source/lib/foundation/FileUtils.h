#pragma once
// uFileUtils: the iterator over the files of a folder.
//
// TFilesIterator lists the files of a folder, and with recursive those of
// its subfolders depth first: all files of a subfolder come at the place
// where the subfolder is listed. Entries are listed in the order of their
// names (bytes compared), so that a listing is the same on every run.
// Hidden entries (names beginning with ".") are never listed nor descended
// into; neither are symbolic links to folders, so that a link back up the
// tree makes no cycle. A folder's names are read when the iterator comes to
// it (no folder stays open while the iterator lives). Next answers the full
// path ("/"-separated) as a text.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"

namespace vt {

class TFilesIterator : public TBaseObject, public virtual IIterator {
 public:
  // folder: without trailing separator. A folder that cannot be read lists
  // nothing.
  TFilesIterator(const std::string& folder, bool recursive);
  bool HasNext() override;
  // The full path of the current file; empty (and nothing changes) when
  // HasNext is false.
  Variant Next() override;
  // Deletes the file the next Next would answer; the iterator stays.
  void Remove();

 protected:
  void DoFinalize() override;

 private:
  void position();
  std::string folder_;
  bool recursive_;
  std::vector<std::pair<std::string, bool>> entries_;  // name, is a folder
  std::size_t index_ = 0;
  Ptr<TFilesIterator> sub_;
};

}  // namespace vt
