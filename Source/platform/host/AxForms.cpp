/*
 * Carries a section form from registration through its working phases to the release of what it
 * holds, and builds a type library from the factories of a server. Done, DoFinalize and the
 * destructor can each close the connections, and they share closed_ so that the last two skip the
 * work once it has been done. The template form hangs its own events on Init, Activate and
 * DoPrimary. Access questions go to the project's rights first and to the form's own list second.
 */
#include "platform/host/AxForms.h"

#include "platform/host/Dialogs.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

TaxBaseForm::TaxBaseForm(TComServerObject* server) : server_(server), form_(new TForm()) {
  form_->SetName("axBaseForm");
  // Paired with the decrement in the destructor under the same null test, so the server's count
  // stays balanced.
  if (server_) server_->CountObject(true);
}

TaxBaseForm::~TaxBaseForm() {
  if (!closed_) {
    try {
      CloseConnections();
    } catch (...) {
    }
  }
  delete form_;
  form_ = nullptr;
  if (server_) server_->CountObject(false);
}

Ptr<IClassFactory> TaxBaseForm::Register(TClassInfo info, TComServerObject& server, ThreadingModel threading,
                                         std::function<Ptr<IInterface>(TComServerObject*)> create) {
  if (!create) throw std::logic_error("TaxBaseForm.Register: " + info.className);
  info.serverName = server.GetServerName();
  info.threading = threading;
  info.kind = FactoryKind::ActiveXForm;
  TComServerObject* s = &server;
  // The factory keeps the server as a plain pointer, so the server must outlive any creation
  // through it.
  info.create = [s, create = std::move(create)] { return create(s); };
  return ClassRegistry().Register(std::move(info));
}

void TaxBaseForm::SetDefaultAccess(const std::string& name, const std::string& value) {
  for (auto& [n, v] : access_)
    if (SameText(n, name)) {
      // A known name has its value replaced, which keeps one entry per name whatever its letter
      // case.
      v = value;
      return;
    }
  access_.emplace_back(name, value);
}

std::string TaxBaseForm::AccessValue(const std::string& name) const {
  for (const auto& [n, v] : access_)
    if (SameText(n, name)) return v;
  return {};
}

bool TaxBaseForm::CanAccess(const std::string& name) {
  if (Ptr<IRightInfo> rights = ProjectRightInfo(); rights && rights->IsAdmin()) return true;
  // An unknown name yields an empty text, which is not "1" and so refuses.
  return Trim(AccessValue(name)) == "1";
}

Ptr<IRightInfo> TaxBaseForm::ProjectRightInfo() const {
  Ptr<IInterface> project = ProjectRef();
  if (!project) return nullptr;
  Ptr<IInterface> out;
  // The project itself is asked for the interface first; its RightInfo is the second source.
  if (Succeeded(QueryInterface(project.get(), IidOf<IRightInfo>(), out)) && out) return Query<IRightInfo>(out);
  if (auto p = Query<IProject>(project)) return p->RightInfo();
  return nullptr;
}

void TaxBaseForm::ShowMessage(const std::string& text) const {
  Ptr<IDialogs> dialogs;
  if (auto p = Query<IProject>(ProjectRef())) dialogs = p->Dialogs();
  if (!dialogs) dialogs = vt::Dialogs();
  if (dialogs) dialogs->ShowMessage(text);
}

void TaxBaseForm::Done(const AutoVariant& params) {
  TDecoratedProjectSection::Done(params);
  // Set before closing, so that if CloseConnections throws, DoFinalize and the destructor do not
  // run it again.
  closed_ = true;
  CloseConnections();
}

void TaxBaseForm::CloseConnections() {}

void TaxBaseForm::DoFinalize() {
  if (!closed_) {
    closed_ = true;
    // Unlike the same call in the destructor, where the derived part is already gone, this one can
    // still reach an override.
    try {
      CloseConnections();
    } catch (...) {
    }
  }
  TDecoratedProjectSection::DoFinalize();
}

// ---------------------------------------------------------------------------

Ptr<IParamsCollection> TaxTemplateDB::ParamsCollection() const {
  return ProjectService<IParamsCollection>(kParamsCollectionService);
}

void TaxTemplateDB::Init(const AutoVariant& params) {
  TaxBaseForm::Init(params);
  InitializeItf();
}

void TaxTemplateDB::Activate(const AutoVariant& params) {
  ActivateInterface();
  TaxBaseForm::Activate(params);
}

void TaxTemplateDB::DoPrimary(const AutoVariant& params, AutoVariant& result) {
  // The base runs first, so TemplatePrimary has the last word on the result.
  TaxBaseForm::DoPrimary(params, result);
  TemplatePrimary(result);
}

// ---------------------------------------------------------------------------

Ptr<ITypeLib> TTypeLibPlug::Create(const std::string& serverName) {
  // The library of a server's forms exists only at run time: its identity
  // follows the server's name.
  auto lib = std::make_unique<TTypeLibrary>(serverName, TGuid::Parse("{3F6B2C10-5E7D-4A21-9B84-C0D1E2F3A405}"), 1, 0, 0,
                                            serverName + " forms");
  for (const Ptr<IClassFactory>& f : ClassRegistry().Factories(serverName)) {
    const TClassInfo& c = f->ClassInfo();
    // A server may register factories of other kinds; these stay out of the library.
    if (c.kind != FactoryKind::ActiveXForm) continue;
    TCoClassDesc d;
    d.name = c.className;
    d.clsid = c.clsid;
    d.description = c.description;
    d.threading = c.threading;
    d.kind = c.kind;
    d.multipleInstances = c.multipleInstances;
    lib->AddCoClass(std::move(d));
  }
  return TypeLibInterface(std::move(lib));
}

}  // namespace vt
