#pragma once
// The attached-files viewer: a component created by its ProgID (the
// library's class "Vozadi.AttachedFilesViewer", lib/com) that takes the
// host project through the project-item interface and then shows the
// attachments of one document in the window made here (file name, size,
// dates, rejected). Attach (a file chosen through the dialog service, stored
// as one packet and one link in one transaction), detach and reject are
// offered only when their flags allow; the sign flag is shown only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

class TCustomForm;
class TStaticSet;
struct IProject;

namespace attach {

inline constexpr const char* kViewerProgId = "Vozadi.AttachedFilesViewer";
// The largest file the viewer attaches.
inline constexpr std::int64_t kMaxAttachedFileSize = 64ll * 1024 * 1024;

// What one show call was given.
struct TViewerFlags {
  bool MayAttach = false, MayDetach = false, MayReject = false, Sign = false;
};

// The viewer's default face.
struct IAttachedFilesViewer : virtual IDispatch {
  // docClass 439900, the document's ID, its personal account (null when
  // none) and the four flags; the window is shown modally.
  virtual void Show(int docClass, long long documentId, const Variant& facialAcc, bool mayAttach, bool mayDetach,
                    bool mayReject, bool sign) = 0;
};

// The viewer's window, as the host and the tests reach it.
class TfAttachedFiles;
// Called with every viewer window just before it is shown (the host's
// listing; tests act on it). Unset: nothing.
std::function<void(TfAttachedFiles& form)>& AttachedFilesViewerShown();

// The window's operations, also for those who drive it without clicks.
class TfAttachedFilesApi {
 public:
  virtual ~TfAttachedFilesApi() = default;
  virtual TCustomForm& Form() = 0;
  virtual std::int64_t DocumentId() const = 0;
  virtual const TViewerFlags& Flags() const = 0;
  virtual TStaticSet& Files() = 0;
  // Attach asks the dialog service for a file; false when none was chosen.
  // Each raises when its flag does not allow it.
  virtual bool Attach() = 0;
  virtual void Detach() = 0;
  virtual void Reject() = 0;
  // The rows as text lines: "link ID | name | size | attached | by whom |
  // changed | rejected".
  virtual std::vector<std::string> Lines() = 0;
};

TfAttachedFilesApi& ViewerApi(TfAttachedFiles& form);

// The viewer's window over the project's query manager, shown modally.
void ShowAttachedFilesWindow(IProject& project, std::int64_t documentId, const Variant& facialAcc,
                             const TViewerFlags& flags);

}  // namespace attach
}  // namespace vt

VT_INTERFACE_ID(vt::attach::IAttachedFilesViewer, "{5B7D2C41-93A8-4E6F-B2D1-7C0E8A4F1935}")
