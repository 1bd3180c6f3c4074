/*
 * Shows a modal window with the files linked to one document and lets the user attach, detach or
 * reject them. ShowAttachedFilesWindow takes the query manager and login from the project, builds
 * the form, calls the hook if one is set, and then runs the window. The buttons lead to Attach,
 * Detach and Reject, which check their permission flag, write through the shared query manager and
 * call Reload to read the list again. The current row of that list decides which link Detach and
 * Reject act on.
 */
#include "lib/workflow/AttachedFilesViewer.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/workflow/AttachedFiles.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt::attach {

namespace {

constexpr const char* kPlace = "TfAttachedFiles";

TButton* NewButton(TWinControl* parent, const char* name, const char* caption, int left, int top, int width) {
  auto* b = new TButton();
  b->SetName(name);
  b->SetParent(parent);
  b->SetBounds(left, top, width, 25);
  b->SetCaption(caption);
  return b;
}

// Returns the file's bytes unchanged, or throws with a message meant for the user. An empty file
// gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // With an error code passed, a missing path or a directory gives false here and no filesystem
  // exception, so both end in the same message.
  if (!std::filesystem::is_regular_file(p, ec))
    throw EBaseException(kPlace, "Attach", "не файл: " + path);
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) throw EBaseException(kPlace, "Attach", "не удалось прочитать файл " + path);
  // The size is tested before reading, so an oversized file is never loaded into memory.
  if (static_cast<std::int64_t>(size) > kMaxAttachedFileSize)
    throw EBaseException(kPlace, "Attach", "файл " + p.filename().string() + " больше " +
                                               std::to_string(kMaxAttachedFileSize / (1024 * 1024)) + " МБ");
  std::ifstream in(p, std::ios::binary);
  if (!in) throw EBaseException(kPlace, "Attach", "не удалось прочитать файл " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file name as the list shows it: the last part of the path, without
// control characters, at most 255 bytes of whole UTF-8 characters.
std::string ShownFileName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  std::string out;
  // The test is made on unsigned bytes; as signed char, the bytes of Cyrillic letters would be
  // negative and fall below 0x20.
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
  while (out.size() > 255) {
    // Removing one byte may split a character, so its remaining continuation bytes (10xxxxxx) and
    // then its lead byte go too. For example, 256 bytes ending in a two-byte letter lose the
    // second byte, then the lead byte, and 254 remain.
    out.pop_back();
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  // A name left with nothing, such as one made of control characters, is replaced by a general
  // word so that the packet still has a name.
  return out.empty() ? std::string("файл") : out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The window.

class TfAttachedFiles : public TForm, public TfAttachedFilesApi {
 public:
  // Builds the controls and loads the list at once, so the hook finds the rows ready before the
  // window is shown. A failing query therefore throws out of the constructor.
  TfAttachedFiles(Ptr<TImplQueryManager> qm, std::string login, std::int64_t documentId, Variant facialAcc,
                  TViewerFlags flags)
      : qm_(std::move(qm)), login_(std::move(login)), id_(documentId), facialAcc_(std::move(facialAcc)),
        flags_(flags) {
    SetName("fAttachedFiles");
    SetCaption("Прикреплённые файлы документа " + std::to_string(id_));
    SetBounds(200, 150, 880, 360);
    grid_ = new TCoolGrid();
    grid_->SetName("cgFiles");
    grid_->SetParent(this);
    grid_->SetBounds(8, 8, 864, 300);
    grid_->SetReadOnly(true);
    grid_->SetOptions(cgoRowSelect);
    attach_ = NewButton(this, "btAttach", "Прикрепить…", 8, 320, 100);
    detach_ = NewButton(this, "btDetach", "Открепить", 116, 320, 100);
    reject_ = NewButton(this, "btReject", "Отклонить", 224, 320, 100);
    sign_ = new TCheckBox();
    sign_->SetName("cbSign");
    sign_->SetParent(this);
    sign_->SetBounds(340, 324, 200, 20);
    sign_->SetCaption("Подписывать файлы");
    // The box shows the flag it was given; it is disabled, so the user cannot change it.
    sign_->SetChecked(flags_.Sign);
    sign_->SetEnabled(false);
    auto* close = NewButton(this, "btClose", "Закрыть", 792, 320, 80);
    close->SetModalResult(mrCancel);
    close->SetCancel(true);
    attach_->SetEnabled(flags_.MayAttach);
    detach_->SetEnabled(flags_.MayDetach);
    reject_->SetEnabled(flags_.MayReject);
    attach_->OnClick = [this](TControl*) { guarded([this] { Attach(); }); };
    // The list may be empty, and then there is no row to take the name from. The name is read
    // before the question is asked, so the user confirms the row that is current at the click.
    detach_->OnClick = [this](TControl*) {
      if (Files().IsEmpty()) return;
      const std::string name = Files().FieldByName("NAME")->AsString();
      if (Dialogs()->MessageDlg("Открепить файл «" + name + "»?", TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        guarded([this] { Detach(); });
    };
    reject_->OnClick = [this](TControl*) { guarded([this] { Reject(); }); };
    // Comes last because Reload uses the grid and the detach and reject buttons without testing
    // them for null.
    Reload();
  }
  ~TfAttachedFiles() override {
    // The grid holds a plain pointer to the rows, and files_ is destroyed before the base form, so
    // the link is cut first.
    if (grid_) grid_->SetDataSet(nullptr);
  }

  TCustomForm& Form() override { return *this; }
  std::int64_t DocumentId() const override { return id_; }
  const TViewerFlags& Flags() const override { return flags_; }
  TStaticSet& Files() override { return *files_; }

  // Asks for a file and stores it as a packet plus a link to the document. Returns false when the
  // user picks nothing and true once the list has been read again; failures are thrown. The file
  // is read in full before the database is touched, so a bad file leaves no transaction open.
  bool Attach() override {
    if (!flags_.MayAttach) throw EBaseException(kPlace, "Attach", "прикреплять файлы к документу нельзя");
    TOpenDialog dialog;
    dialog.Title = "Прикрепить файл";
    if (!dialog.Execute() || Trim(dialog.FileName).empty()) return false;
    const std::string bytes = ReadWholeFile(dialog.FileName);
    const std::string name = ShownFileName(dialog.FileName);
    // The lowest id is taken when several link types fit. An aggregate gives one row even when
    // nothing matches, so the case of no link type shows as NULL and not as an empty set.
    Ptr<TStaticSet> types = select(std::string("select min(lt.id) ID from linktype lt where (lt.parentdoccls = ") +
                                   std::to_string(kDocumentClass) + ") and (lt.childdoccls = " +
                                   std::to_string(kPacketClass) + ")");
    TField* type = types->FindField("ID");
    if (!type || type->IsNull())
      throw EBaseException(kPlace, "Attach", "нет вида связи для прикреплённых файлов (linktype 439900 → 490200)");
    const std::int64_t linkType = type->AsVariant().AsInt64();
    // One packet and one link, in one transaction.
    const bool own = !qm_->InTransaction();
    if (own) qm_->BeginUpdates();
    try {
      // The packet's id is drawn from the generator beforehand because the link inserted below
      // needs it as childid.
      Ptr<TStaticSet> next = select("select gen_id(G_SHARED, 1) NEWID from rdb$database");
      const std::int64_t packet = next->FieldByName("NEWID")->AsVariant().AsInt64();
      // The statement has unnamed placeholders, so the parameters must be added in the order of
      // the question marks: id, name, data, size, user, account, class. The two timestamps are
      // written in the SQL and take no parameter.
      qm_->ResetParams();
      qm_->CheckParamData("ID", TDbFieldType::Integer, 0, Variant(static_cast<long long>(packet)));
      qm_->CheckParamData("NAME", TDbFieldType::String, 255, Variant(name));
      qm_->CheckParamData("DATA", TDbFieldType::Blob, 0, Variant(bytes));
      qm_->CheckParamData("SIZE", TDbFieldType::Integer, 0, Variant(static_cast<long long>(bytes.size())));
      qm_->CheckParamData("USER", TDbFieldType::String, 31, Variant(login_.substr(0, 31)));
      // An unset account is stored as an explicit NULL; leaving the parameter out would shift the
      // class into its place.
      qm_->CheckParamData("ACC", TDbFieldType::Integer, 0, facialAcc_.IsClear() ? Variant::Null() : facialAcc_);
      qm_->CheckParamData("CLS", TDbFieldType::Integer, 0, Variant(kPacketClass));
      qm_->ProcessQuery(false,
                        "INSERT INTO datapacket (id, name, binarydocdata, binarydatasize, createdate, createruser, "
                        "facialacc_cls, packettypecls, packetcreatedate) VALUES (?, ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, ?, "
                        "CURRENT_TIMESTAMP)");
      qm_->ResetParams();
      qm_->CheckParamData("TYPE", TDbFieldType::Integer, 0, Variant(static_cast<long long>(linkType)));
      qm_->CheckParamData("PARENT", TDbFieldType::Integer, 0, Variant(static_cast<long long>(id_)));
      qm_->CheckParamData("CHILD", TDbFieldType::Integer, 0, Variant(static_cast<long long>(packet)));
      qm_->CheckParamData("USER", TDbFieldType::String, 31, Variant(login_.substr(0, 31)));
      qm_->ProcessQuery(false,
                        "INSERT INTO LinkRecords (linktyperef, parentid, childid, createruser, createdate, isrejected) "
                        "VALUES (?, ?, ?, ?, CURRENT_TIMESTAMP, 0)");
      qm_->ResetParams();
      // A false answer is turned into an exception, so that an unsaved file is not reported as
      // attached.
      if (own && !qm_->EndUpdates()) throw EBaseException(kPlace, "Attach", "файл не сохранён");
    } catch (...) {
      qm_->ResetParams();
      // The level is tested because the failure may come from EndUpdates itself, with no level
      // left to close. Otherwise the update is marked as failed before it is ended, so that half
      // of the pair is not kept.
      if (own && qm_->UpdatesLevel() > 0) {
        qm_->SetUpdateError(true);
        // A second error while closing is swallowed, so the throw below passes on the one that
        // caused the failure.
        try {
          qm_->EndUpdates();
        } catch (...) {
        }
      }
      throw;
    }
    // Runs after the transaction handling, so an error in reading the list cannot mark the
    // finished inserts as failed.
    Reload();
    return true;
  }

  // Removes the current link and, when no other link uses the packet, the packet too, both in one
  // transaction. Does nothing on an empty list. The confirmation is asked by the button, not here,
  // so a direct call deletes at once.
  void Detach() override {
    if (!flags_.MayDetach) throw EBaseException(kPlace, "Detach", "откреплять файлы документа нельзя");
    if (Files().IsEmpty()) return;
    const std::int64_t link = Files().FieldByName("ID")->AsVariant().AsInt64();
    const std::int64_t packet = Files().FieldByName("CHILDID")->AsVariant().AsInt64();
    const bool own = !qm_->InTransaction();
    if (own) qm_->BeginUpdates();
    try {
      // The link must go first, or the NOT EXISTS test below would still find it and the packet
      // would stay. With two documents sharing a packet, the first detach leaves one link and
      // keeps the packet; the second removes both. The parentid condition confines the delete to
      // this document.
      exec("DELETE FROM LinkRecords WHERE id = ? AND parentid = ?", {link, id_});
      // The packet goes with its last link.
      exec("DELETE FROM datapacket dp WHERE dp.id = ? AND NOT EXISTS (SELECT 1 FROM LinkRecords lr WHERE lr.childid = "
           "dp.id)",
           {packet});
      if (own && !qm_->EndUpdates()) throw EBaseException(kPlace, "Detach", "файл не откреплён");
    } catch (...) {
      if (own && qm_->UpdatesLevel() > 0) {
        qm_->SetUpdateError(true);
        try {
          qm_->EndUpdates();
        } catch (...) {
        }
      }
      throw;
    }
    Reload();
  }

  // Marks the current link as rejected and records who did it and when; the packet and its data
  // stay. It is a single statement, so no transaction is opened here.
  void Reject() override {
    if (!flags_.MayReject) throw EBaseException(kPlace, "Reject", "отклонять файлы документа нельзя");
    if (Files().IsEmpty()) return;
    const std::int64_t link = Files().FieldByName("ID")->AsVariant().AsInt64();
    qm_->ResetParams();
    // The user comes first because updateruser is the first question mark in the statement, ahead
    // of the two keys in the WHERE clause.
    qm_->CheckParamData("USER", TDbFieldType::String, 31, Variant(login_.substr(0, 31)));
    qm_->CheckParamData("ID", TDbFieldType::Integer, 0, Variant(static_cast<long long>(link)));
    qm_->CheckParamData("PARENT", TDbFieldType::Integer, 0, Variant(static_cast<long long>(id_)));
    try {
      qm_->ProcessQuery(false,
                        "UPDATE LinkRecords SET isrejected = 1, updatedate = CURRENT_TIMESTAMP, updateruser = ? "
                        "WHERE id = ? AND parentid = ?");
    } catch (...) {
      // Leftover parameters would be counted into the next statement run through the same query
      // manager, so they are cleared on failure as well.
      qm_->ResetParams();
      throw;
    }
    qm_->ResetParams();
    Reload();
  }

  // Gives one text line per file, with seven parts divided by bars. The link's ID is included
  // although its grid column is hidden. A field that is not found leaves an empty part, so the
  // later parts keep their positions.
  std::vector<std::string> Lines() override {
    std::vector<std::string> out;
    TStaticSet& f = Files();
    // The walk moves the cursor that the grid, Detach and Reject share, so the place is remembered
    // and restored afterwards.
    const TBookmark at = f.GetBookmark();
    for (f.First(); !f.Eof(); f.Next()) {
      std::string line;
      for (const char* name : {"ID", "NAME", "FILESIZE", "CREATEDATE", "CREATERUSER", "UPDATEDATE", "REJECTED"}) {
        if (!line.empty()) line += " | ";
        TField* field = f.FindField(name);
        line += field ? field->DisplayText() : std::string();
      }
      out.push_back(line);
    }
    f.GotoBookmark(at);
    return out;
  }

 private:
  // Runs a query and returns its rows placed on the first one. ParentID is set for every query,
  // including those whose text does not mention it.
  Ptr<TStaticSet> select(const std::string& sql) {
    Ptr<TStaticSet> rows = Make<TStaticSet>();
    // The casts choose the IInterface base reached through IDataLoader.
    rows->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(static_cast<IDataLoader*>(qm_.get()))));
    rows->SetSQL(sql);
    rows->GetSQLParams()->Set_Value("ParentID", Variant(static_cast<long long>(id_)));
    rows->Open();
    rows->First();
    return rows;
  }
  // Runs a statement with integer parameters, taken in the order of its question marks; the
  // generated names P0, P1 and so on do not appear in the SQL.
  void exec(const std::string& sql, const std::vector<std::int64_t>& values) {
    qm_->ResetParams();
    for (std::size_t i = 0; i < values.size(); ++i)
      qm_->CheckParamData("P" + std::to_string(i), TDbFieldType::Integer, 0,
                          Variant(static_cast<long long>(values[i])));
    try {
      qm_->ProcessQuery(false, sql);
    } catch (...) {
      qm_->ResetParams();
      throw;
    }
    qm_->ResetParams();
  }
  // Shows an error of a button's operation in a dialog, so it does not leave the event handler.
  // Callers that use the interface directly get the exception itself.
  void guarded(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      Dialogs()->MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    }
  }
  // Replaces the rows with a fresh query, restores labels, widths and the current row, and sets
  // the buttons to match. Runs in the constructor and after each successful operation.
  void Reload() {
    std::int64_t current = 0;
    // The link's id is kept because the old rows are about to be released; 0 stands for no row to
    // return to, as on the first load.
    if (files_ && !files_->IsEmpty()) current = files_->FieldByName("ID")->AsVariant().AsInt64();
    // The grid must let go of the old rows before the assignment to files_ can free them.
    if (grid_) grid_->SetDataSet(nullptr);
    // The inner join leaves out links whose packet is gone. A rejection mark that is NULL counts
    // as not rejected, since the CASE falls to its ELSE branch.
    files_ = select(std::string("select lr.ID, lr.CHILDID, dp.NAME, dp.BINARYDATASIZE FILESIZE, lr.CREATEDATE, "
                                "lr.CREATERUSER, lr.UPDATEDATE, "
                                " case when lr.ISREJECTED = 1 then 'да' else 'нет' end REJECTED "
                                "from LinkRecords lr join datapacket dp on dp.id = lr.childid where lr.linktyperef in (") +
                    kLinkTypesSubselect + ") and lr.parentid = ~ParentID order by lr.id");
    static const std::pair<const char*, const char*> labels[] = {
        {"ID", "Связь"},          {"CHILDID", "Пакет"},       {"NAME", "Файл"},
        {"FILESIZE", "Размер, байт"}, {"CREATEDATE", "Прикреплён"}, {"CREATERUSER", "Прикрепил"},
        {"UPDATEDATE", "Изменён"},
        {"REJECTED", "Отклонён"}};
    for (const auto& [name, label] : labels)
      if (TField* f = files_->FindField(name)) f->SetDisplayLabel(label);
    // The keys of the link and the packet are for the operations, not for
    // the user.
    for (const char* name : {"ID", "CHILDID"})
      if (TField* f = files_->FindField(name)) f->SetVisible(false);
    grid_->SetDataSet(files_.get());
    static const std::pair<const char*, int> widths[] = {{"NAME", 280},       {"FILESIZE", 100},  {"CREATEDATE", 140},
                                                         {"CREATERUSER", 90}, {"UPDATEDATE", 140}, {"REJECTED", 80}};
    for (const auto& [name, width] : widths)
      if (TColumn* c = grid_->ColumnByFieldName(name)) c->Width = width;
    grid_->ColumnsChanged();
    // After Detach the remembered link no longer exists, so there is nothing to find; after Attach
    // the selection returns to the earlier row, not to the new file.
    if (current) files_->Locate("ID", Variant(static_cast<long long>(current)));
    // Permission alone is not enough for these two, as they need a row to act on; the attach
    // button depends on its flag alone and is not touched here.
    detach_->SetEnabled(flags_.MayDetach && !files_->IsEmpty());
    reject_->SetEnabled(flags_.MayReject && !files_->IsEmpty());
  }

  Ptr<TImplQueryManager> qm_;
  std::string login_;
  std::int64_t id_;
  Variant facialAcc_;
  TViewerFlags flags_;
  Ptr<TStaticSet> files_;
  TCoolGrid* grid_ = nullptr;
  TButton *attach_ = nullptr, *detach_ = nullptr, *reject_ = nullptr;
  TCheckBox* sign_ = nullptr;
};

// The class is defined in this source file, so code that knows it only by declaration cannot
// convert it to the interface itself and does so through this function.
TfAttachedFilesApi& ViewerApi(TfAttachedFiles& form) { return form; }

std::function<void(TfAttachedFiles& form)>& AttachedFilesViewerShown() {
  // One hook for the whole process, created on first use and empty until someone assigns it.
  static std::function<void(TfAttachedFiles&)> hook;
  return hook;
}

void ShowAttachedFilesWindow(IProject& project, std::int64_t documentId, const Variant& facialAcc,
                             const TViewerFlags& flags) {
  Ptr<IInterface> raw = project.QueryManager();
  // The window needs the concrete manager for its transactions and parameters, so a project with
  // no manager, or with one of another type, is refused before the form is built.
  Ptr<TImplQueryManager> qm(dynamic_cast<TImplQueryManager*>(raw.get()));
  if (!qm) throw EBaseException(kPlace, "Show", "у проекта нет менеджера запросов");
  std::string login;
  // Without right information the login stays empty, and the records are written with an empty
  // user name.
  if (Ptr<IRightInfo> info = project.RightInfo()) login = info->Login();
  auto form = std::make_unique<TfAttachedFiles>(qm, login, documentId, facialAcc, flags);
  // Called before ShowModal, which does not return until the window is closed; an exception from
  // the hook means the window is not shown.
  if (auto& shown = AttachedFilesViewerShown()) shown(*form);
  form->ShowModal();
}

}  // namespace vt::attach
