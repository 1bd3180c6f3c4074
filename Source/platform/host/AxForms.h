#pragma once
// The workplace's form bases of component forms (project sections with a
// window of their own), and the run-time type library of a server's forms.
//
//   TaxBaseForm     a section with a form window: it counts itself as a live
//                   object of its server, keeps an access list (named rights
//                   with default values) and answers CanAccess from it and
//                   the project's rights; Done closes its connections.
//   TaxTemplateDB   + the template's events: initialising the interface
//                   (at Init), activating it (at Activate, before the menu
//                   is merged) and the primary action; the parameter
//                   collection of the project.
//   TTypeLibPlug    the type library that describes the form classes a
//                   server registered.
//
// A form class is registered with its server by TaxBaseForm::Register: the
// factory makes the form with the server it counts on.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ProjectSection.h"

namespace vt {

struct IParamsCollection;
struct IRightInfo;

// The name of the host's administrator right in the access lists.
inline constexpr const char* kAdminRightName = "Права администратора";

class TaxBaseForm : public TDecoratedProjectSection {
 public:
  // The form counts as a live object of the server (nil: of none).
  explicit TaxBaseForm(TComServerObject* server);
  ~TaxBaseForm() override;

  // Registers the form class with the server (ProgID "<server>.<class>",
  // its CLSID and description from info, a form hosted by the workplace)
  // with that threading. create makes the form given the server.
  static Ptr<IClassFactory> Register(TClassInfo info, TComServerObject& server, ThreadingModel threading,
                                     std::function<Ptr<IInterface>(TComServerObject*)> create);

  // The class identifier of the form.
  virtual void GetAxInfo(TGuid& clsid) = 0;

  TForm* Form() const { return form_; }
  TControl* SectionControl() const override { return form_; }
  std::string SectionClassName() const override { return form_ ? form_->Name() : "TaxBaseForm"; }

  // The access list: a right by name and its value ("0" refused, "1"
  // granted), given its default by the form.
  void SetDefaultAccess(const std::string& name, const std::string& value);
  std::string AccessValue(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& AccessList() const { return access_; }
  // Whether the current user has the right: an administrator of the
  // project's rights has every one; otherwise the access list decides
  // (a right it does not know is refused).
  bool CanAccess(const std::string& name);

  // The project's interface by GUID, else its service of that name.
  template <class T>
  Ptr<T> ProjectService(const char* service) const {
    return ProjectInterface<T>(ProjectRef().get(), service);
  }
  Ptr<IRightInfo> ProjectRightInfo() const;
  // Shows a message to the user through the project's dialogs.
  void ShowMessage(const std::string& text) const;

 protected:
  void Done(const AutoVariant& params) override;
  // Releases what the form holds of the project (at Done and when freed).
  virtual void CloseConnections();
  void DoFinalize() override;

 private:
  TComServerObject* server_;
  TForm* form_;
  std::vector<std::pair<std::string, std::string>> access_;
  bool closed_ = false;
};

class TaxTemplateDB : public TaxBaseForm {
 public:
  explicit TaxTemplateDB(TComServerObject* server) : TaxBaseForm(server) {}

  // The project's parameter collection (by GUID, else its service); nil
  // when the project gives none.
  Ptr<IParamsCollection> ParamsCollection() const;

 protected:
  // The template's events.
  virtual void InitializeItf() {}
  virtual void ActivateInterface() {}
  virtual void TemplatePrimary(AutoVariant& /*result*/) {}

  void Init(const AutoVariant& params) override;
  void Activate(const AutoVariant& params) override;
  void DoPrimary(const AutoVariant& params, AutoVariant& result) override;
};

class TTypeLibPlug {
 public:
  // The library of the server's registered form classes (one coclass per
  // form class, its CLSID, description and threading), named after the
  // server.
  static Ptr<ITypeLib> Create(const std::string& serverName);
};

}  // namespace vt
