// The attached-files viewer as a component of the library: a project item
// (it receives the project before anything else) whose default face shows
// the attachments of one document in the window of the workflow unit.

#include "lib/com/AttachedFilesViewer.h"

#include "lib/com/ProjectAutoObject.h"
#include "lib/workflow/AttachedFiles.h"
#include "lib/workflow/AttachedFilesViewer.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Project.h"

namespace vt::vz {

namespace {

// Class id under which the viewer is registered below; an object created by this id and one
// created by name come from the same registry entry.
constexpr TGuid kClsidViewer = TGuid::Parse("{8E4A1F63-2B9C-4D57-A0E3-6C1B5D7F2A48}");

// Declared ahead because the constructor below hands the description to its base; the definition
// after the class builds it on the first call.
const DispInterface& ViewerInterface();

class TAttachedFilesViewer : public TProjectAutoObject, public virtual attach::IAttachedFilesViewer {
 public:
  TAttachedFilesViewer() : TProjectAutoObject(ViewerInterface(), "TAttachedFilesViewer") {}

  void Show(int docClass, long long documentId, const Variant& facialAcc, bool mayAttach, bool mayDetach,
            bool mayReject, bool sign) override {
    // The project is asked for at each call, so a viewer created but not yet given its project
    // fails here with a clear message instead of opening a window without one.
    Ptr<IProject> project = Query<IProject>(ProjectRef());
    if (!project) throw EBaseException("TAttachedFilesViewer", "Show", "просмотрщику не передан проект");
    // The class is not passed on to the window, which gets the document id alone, so an id
    // belonging to another class has to be refused here.
    if (docClass != attach::kDocumentClass)
      throw EBaseException("TAttachedFilesViewer", "Show", "неизвестный класс документа " + std::to_string(docClass));
    attach::ShowAttachedFilesWindow(*project, documentId, facialAcc,
                                    attach::TViewerFlags{mayAttach, mayDetach, mayReject, sign});
  }

 protected:
  // Only a host project is taken (none clears it).
  void SetProject(Ptr<IInterface> project) override {
    // A null pointer passes the check and reaches the base as the clearing case. An object of
    // another kind raises before the base is called, so the project set earlier stays in place.
    if (project && !Query<IProject>(project))
      throw EBaseException("TAttachedFilesViewer", "Set_Project", "передан не проект");
    TProjectAutoObject::SetProject(std::move(project));
  }
};

const DispInterface& ViewerInterface() {
  // The argument descriptions stand in the order of Show's parameters and must be changed together
  // with them. The static is built once and shared by the constructor and the registration.
  static const DispInterface d = DescribeInterfaceWithHelp<attach::IAttachedFilesViewer>(
      "IAttachedFilesViewer", "Прикреплённые файлы документа",
      Method("Show", 1, &attach::IAttachedFilesViewer::Show,
             {Arg("DocClass"), Arg("DocumentID"), Arg("FacialAcc"), Arg("MayAttach"), Arg("MayDetach"),
              Arg("MayReject"), Arg("Sign")}));
  return d;
}

}  // namespace

void RegisterAttachedFilesViewer() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "AttachedFilesViewer";
  c.clsid = kClsidViewer;
  c.description = "Прикреплённые файлы документа";
  c.threading = ThreadingModel::Apartment;
  c.kind = FactoryKind::Automation;
  c.interfaces = {&ViewerInterface()};
  c.create = [] { return Ptr<IInterface>(static_cast<attach::IAttachedFilesViewer*>(new TAttachedFilesViewer())); };
  ClassRegistry().Register(std::move(c));
}

}  // namespace vt::vz
