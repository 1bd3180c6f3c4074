#pragma once
// A user interface: the unit of screen a host shows. One view, an object
// cache of the screen's named values and inner objects, named events, and
// the operations that put the screen into a host window or a layout
// container, take it out again, show it modally and notify it.
//
// A host (the project section, a modal form, a wizard step) drives a
// screen only through this interface and IRefreshable:
//   Init(nullptr) after creating it, Install(panel, alClient) to show it,
//   Uninstall(nullptr) before showing another one, Refresh() for its
//   primary action, Uninstall(nullptr) + Finalize() when the host ends.

#include <string>

#include "platform/controls/ControlViews.h"
#include "platform/controls/Layout.h"

namespace vt {

// Events of a user interface, in the order they are listed.
inline constexpr const char* kUiEventRefresh = "ОбновлениеИнтерфейса";
inline constexpr const char* kUiEventBeforeInstall = "ДоУстановки";
inline constexpr const char* kUiEventAfterInstall = "ПослеУстановки";
inline constexpr const char* kUiEventBeforeUninstall = "ДоУдаления";
inline constexpr const char* kUiEventAfterUninstall = "ПослеУдаления";
inline constexpr const char* kUiEventContentChanged = "ИзменениеСодержимого";
inline constexpr const char* kUiEventAskUpdates = "ПолучитьНаличиеИзменений";

struct IUserInterface : virtual IObject {
  virtual Ptr<IView> Get_View() = 0;
  // A named value of the screen (its object cache); "ЕстьИзменения" answers
  // whether the screen holds unsaved changes.
  virtual Variant Get_PropertyValue(const std::string& name) = 0;
  virtual void Set_PropertyValue(const std::string& name, const Variant& value) = 0;
  // Puts the view's control into the parent with the alignment.
  virtual void Install(TWinControl* parent, TAlign align) = 0;
  // Hands the view's control to the container's layout manager with the
  // constraint.
  virtual void InstallToLayout(const Ptr<ILayoutContainer>& container, const std::string& layoutProps) = 0;
  // Takes the control out of the container (nil: out of its parent).
  virtual void Uninstall(const Ptr<ILayoutContainer>& container) = 0;
  // Shows the screen in a modal form; answers the modal result.
  virtual int ShowModal(const std::string& caption) = 0;
  // Fires "ИзменениеСодержимого".
  virtual void Notify() = 0;
  // Copies the values (nil: none) into the object cache.
  virtual void Init(IParamValues* values) = 0;
};

// An object that owns inner objects (developer tools list them).
struct IInternalObjectsOwner : virtual IInterface {
  // The owned objects (IObject), then the owner itself.
  virtual Ptr<IList> GetInternalObjects() = 0;
  // The names of the owner's values, comma-separated.
  virtual std::string GetInternalObjectsName() = 0;
};

}  // namespace vt
