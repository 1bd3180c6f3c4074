/*
 * Walks a folder tree one file at a time. The constructor reads and sorts one folder's names, then
 * position moves index_ to a file or, when recursive, to a folder whose own iterator, kept in
 * sub_, has a file to give. While sub_ is set, HasNext, Next and Remove pass through to it; once
 * it runs dry, Next drops it and steps on.
 */
#include "lib/foundation/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vt {

namespace fs = std::filesystem;

TFilesIterator::TFilesIterator(const std::string& folder, bool recursive) : folder_(folder), recursive_(recursive) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder_), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code e2;
    // symlink_status does not follow links, so a link to a folder is not mistaken for a folder
    // here.
    const fs::file_status link = it->symlink_status(e2);
    if (e2) continue;
    if (fs::is_directory(link)) {
      entries_.emplace_back(name, true);
    } else if (fs::is_symlink(link)) {
      // A link to a file is the file; a link to a folder is not followed.
      const fs::file_status target = it->status(e2);
      if (!e2 && fs::is_regular_file(target)) entries_.emplace_back(name, false);
    } else if (fs::is_regular_file(link)) {
      entries_.emplace_back(name, false);
    }
  }
  std::sort(entries_.begin(), entries_.end());
  position();
}

void TFilesIterator::position() {
  while (index_ < entries_.size() && entries_[index_].second) {
    if (recursive_) {
      auto sub = Make<TFilesIterator>(folder_ + "/" + entries_[index_].first, true);
      // The new iterator has already positioned itself, so a subtree without files is skipped
      // here.
      if (sub->HasNext()) {
        sub_ = sub;
        return;
      }
    }
    ++index_;
  }
}

bool TFilesIterator::HasNext() { return sub_ ? sub_->HasNext() : index_ < entries_.size(); }

Variant TFilesIterator::Next() {
  if (!HasNext()) return Variant(std::string());
  if (sub_) {
    Variant path = sub_->Next();
    // Moving on at once means HasNext never meets an exhausted sub_.
    if (!sub_->HasNext()) {
      sub_ = nullptr;
      ++index_;
      position();
    }
    return path;
  }
  std::string path = folder_ + "/" + entries_[index_].first;
  ++index_;
  position();
  return Variant(path);
}

void TFilesIterator::Remove() {
  if (sub_) {
    sub_->Remove();
    return;
  }
  if (index_ >= entries_.size()) return;
  std::error_code ec;
  fs::remove(fs::path(folder_ + "/" + entries_[index_].first), ec);
}

void TFilesIterator::DoFinalize() {
  sub_ = nullptr;
  entries_.clear();
  TBaseObject::DoFinalize();
}

}  // namespace vt
