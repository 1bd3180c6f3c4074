#pragma once
// The attached-files viewer "Vozadi.AttachedFilesViewer": registered with
// the library's classes; "Платформа.ПрикрепленныеФайлы.ПрикрепитьФайлы"
// creates it by its ProgID.

namespace vt::vz {

void RegisterAttachedFilesViewer();

}  // namespace vt::vz
