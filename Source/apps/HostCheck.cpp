/*
 * Checks a layer's records, either against its rules or against its summary form, and prints the
 * rows and a verdict. The library's return code says whether the check could run, while a separate
 * output number says whether the data passed; a failure of either gives exit code 1. When a
 * picture is wanted, the dialog service is replaced for the time of the summary check, so a form
 * it runs modally is drawn and closed instead of waiting for a user.
 */
#include "apps/HostCheck.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "apps/HostShow.h"
#include "lib/behaviour/CheckEntry.h"
#include "lib/modifications/SummaryEntry.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/core/BaseObject.h"
#include "platform/host/DbProject.h"

namespace vt::host {

namespace {

// The control form of a run without a screen: drawn into the --png file
// when it is shown, then closed with Cancel; messages go to the service it
// replaces.
class TCheckFormRenderer : public vt::TBaseObject, public virtual vt::IDialogs, public virtual vt::IModalRunner {
 public:
  // The options are kept by reference and must outlive this object. The inner service may be null,
  // which the message methods allow for.
  TCheckFormRenderer(vt::Ptr<vt::IDialogs> inner, const HostOptions& o) : inner_(std::move(inner)), o_(o) {}
  int MessageDlg(const std::string& text, vt::TMsgDlgType type, unsigned buttons, const std::string& caption) override {
    return inner_ ? inner_->MessageDlg(text, type, buttons, caption) : vt::SafeAnswer(buttons);
  }
  void ShowMessage(const std::string& text) override {
    if (inner_) inner_->ShowMessage(text);
  }
  int RunModal(vt::TCustomForm& form) override {
    // The form is not really shown, so its OnShow handler is called by hand, before drawing, to
    // let it do its work.
    if (form.OnShow) form.OnShow(&form);
    // The failure sticks: if the first of two forms cannot be drawn, rc stays 1 even when the
    // second one succeeds.
    if (RenderHostForm(&form, o_) != 0) rc = 1;
    ++shown;
    return vt::mrCancel;
  }
  // The three prompts answer false and leave the output string untouched, as there is nobody to
  // choose or type.
  bool ChooseFile(bool, const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
  bool InputText(const std::string&, const std::string&, std::string&) override { return false; }

  int rc = 0, shown = 0;

 private:
  vt::Ptr<vt::IDialogs> inner_;
  const HostOptions& o_;
};

struct TCheckTable {
  std::vector<std::string> header, row;
  std::vector<std::vector<std::string>> rows;
};

void CheckRowSink(int kind, const char* text, void* ctx) {
  auto& t = *static_cast<TCheckTable*>(ctx);
  if (kind == 0) t.header.emplace_back(text);
  else if (kind == 1) t.row.emplace_back(text);
  else if (kind == 2) t.rows.push_back(std::move(t.row)), t.row.clear();
}

int RunSummaryCheck(const HostOptions& o, const vt::TProjectConfig& config, void* vantorHandle) {
  auto fn = reinterpret_cast<VtSummaryCheckFn>(dlsym(vantorHandle, "VtSummaryCheck"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtSummaryCheck\n";
    return 1;
  }
  vt::Ptr<TCheckFormRenderer> renderer;
  // Kept for two uses: it serves messages while the renderer is installed, and it is put back
  // afterwards.
  vt::Ptr<vt::IDialogs> before = vt::Dialogs();
  if (!o.png.empty()) {
    // The picture needs the controls' application, never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt reads the platform variable when the application object is built, so it has to be set
    // before this call. The last argument of setenv replaces a value already in the environment.
    vt::EnsureApplication();
    renderer = vt::Make<TCheckFormRenderer>(before, o);
    vt::SetDialogs(vt::Ptr<vt::IDialogs>(renderer));
  }
  TCheckTable out;
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[2048] = {0};
  // Starts as failed, so a library that never sets it cannot produce a passed verdict.
  int passed = 0;
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
                    w.Count(), o.png.empty() ? 0 : 1, &passed, &CheckRowSink, &out, error, sizeof error);
  project = nullptr;  // closes the connection
  // Put back ahead of the return code test, so the error return below also leaves the earlier
  // service in place.
  if (renderer) vt::SetDialogs(before);
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (controlled against its summary form)\n";
  PrintTable(out.header, out.rows, std::cout);
  std::cout << "check: " << (passed ? "passed" : "failed") << "\n";
  // A picture that could not be drawn fails the command even when the check passed, but only after
  // the table and verdict are printed.
  if (renderer && renderer->rc != 0) return 1;
  if (!passed) {
    std::cerr << "vantor: check of " << o.args[0] << " failed: a summed value differs from its sources\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunCheck(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "check", config)) return 2;
  // Only the summary check installs the renderer, so a picture asked for without it is refused
  // before the database is opened.
  if (!o.png.empty() && !o.summary) {
    std::cerr << "vantor: check: --png renders the control form of --summary\n";
    return 2;
  }
  if (o.summary) return RunSummaryCheck(o, config, vantorHandle);
  auto fn = reinterpret_cast<VtLayerCheckFn>(dlsym(vantorHandle, "VtLayerCheck"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerCheck\n";
    return 1;
  }
  // Declared before the lambda so that the callback can cast its context back to this type.
  struct Table {
    std::vector<std::string> header, row;
    std::vector<std::vector<std::string>> rows;
  } out;
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[2048] = {0};
  int passed = 0;
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(), w.Count(),
      &passed,
      [](int kind, const char* text, void* ctx) {
        auto& t = *static_cast<Table*>(ctx);
        if (kind == 0) t.header.emplace_back(text);
        else if (kind == 1) t.row.emplace_back(text);
        else if (kind == 2) t.rows.push_back(std::move(t.row)), t.row.clear();
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (checked)\n";
  PrintTable(out.header, out.rows, std::cout);
  std::cout << "check: " << (passed ? "passed" : "failed") << "\n";
  // The verdict is already on standard output; the reason goes to standard error and the exit code
  // becomes 1.
  if (!passed) {
    std::cerr << "vantor: check of " << o.args[0] << " failed: a row breaks a hard rule\n";
    return 1;
  }
  return 0;
}

}  // namespace vt::host
