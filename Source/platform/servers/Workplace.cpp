// The script workplace's automation object. Login binds a project on the
// login base as the user; ExecScript runs a macro of the project's
// configuration through its script executor with the variables given and
// answers them back. A "Данные" the macro sets as rows (an array whose
// first item is the array of column names, each further item an array of
// values) comes back as a stream of the data-set stream format.

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/DbProject.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/servers/AppServer.h"
#include "platform/servers/DataSetStream.h"
#include "platform/servers/Servers.h"
#include "platform/text/Text.h"

namespace vt {
// Keeps the project opened by Login inside the automation object and runs macros in it, so a Login
// has to succeed before ExecScript can do anything. The caller's variables become a parameter bag,
// are copied into a fresh variable set for the macro and afterwards written back over the bag,
// which is turned into the result. Rows found in the bag are first typed column by column and
// replaced by a stream. Login reports trouble by exception, ExecScript by its return code and
// error text. The registration functions publish the class with the same interface description its
// objects dispatch through.
struct IWorkplaceAutoObject : virtual IDispatch {
  virtual void Login(const std::string& base, const std::string& user, const std::string& password) = 0;
  virtual int ExecScript(AutoVariant& name, const AutoVariant& variables, bool flag, AutoVariant& flags,
                         AutoVariant& result, AutoVariant& error) = 0;
};
}  // namespace vt

VT_INTERFACE_ID(vt::IWorkplaceAutoObject, "{5E0B7A31-2C4D-4F86-B1A9-7D3C2E8F4A10}")

namespace vt {

namespace {

// Declared ahead because the constructor of TWorkplaceAutoObject needs the description, while the
// description itself is defined after the class.
const DispInterface& WorkplaceInterface();

constexpr const char* kWorkplaceRoot = "Толвар";

// Float and Currency share one column type, and a value type without a case of its own is written
// as a string.
TDbFieldType columnType(const Variant& v) {
  switch (v.type()) {
    case VarType::Integer: return TDbFieldType::Integer;
    case VarType::Float:
    case VarType::Currency: return TDbFieldType::Float;
    case VarType::Boolean: return TDbFieldType::Boolean;
    case VarType::Date: return TDbFieldType::DateTime;
    default: return TDbFieldType::String;
  }
}

// Rows given as [[names...], [values...], ...] as a data-set stream text.
std::string streamTextOf(const Variant& data) {
  // An empty array is refused as well, since the row of names must exist even when there are no
  // data rows.
  if (!data.IsArray() || data.ArrayHigh() < data.ArrayLow())
    throw EBaseException("ZoreZediv.WorkplaceAutoObject", "ExecScript",
                         "\"Данные\" должны быть массивом строк, первая из них - имена столбцов");
  struct {
    std::vector<TDbColumn> Columns;
    std::vector<std::vector<Variant>> Rows;
  } parsed;
  auto* result = &parsed;
  const Variant head = data.At(data.ArrayLow());
  if (!head.IsArray()) throw EBaseException("ZoreZediv.WorkplaceAutoObject", "ExecScript", "нет имён столбцов");
  for (int i = head.ArrayLow(); i <= head.ArrayHigh(); ++i)
    result->Columns.push_back(TDbColumn{head.At(i).AsString(), TDbFieldType::Unknown, 0, 0});
  // Each array is walked from its own lower bound, so the data, the names and the rows may start
  // at different indexes. Rows are fitted to the names: with columns A and B, the row [5] becomes
  // 5, Null, and the row [5, 6, 7] loses its 7. This padding is what lets the type search below
  // index row[c] without a check.
  for (int r = data.ArrayLow() + 1; r <= data.ArrayHigh(); ++r) {
    const Variant row = data.At(r);
    if (!row.IsArray()) throw EBaseException("ZoreZediv.WorkplaceAutoObject", "ExecScript", "строка не массив");
    std::vector<Variant> values;
    for (int i = 0; i < static_cast<int>(result->Columns.size()); ++i) {
      const int at = row.ArrayLow() + i;
      values.push_back(at <= row.ArrayHigh() ? row.At(at) : Variant::Null());
    }
    result->Rows.push_back(std::move(values));
  }
  // The first value that is not clear decides a column's type, and a column without one stays
  // String. For the values Null, 1, 2.5 the 1 gives Integer, then the 2.5 turns the column into
  // Float.
  for (std::size_t c = 0; c < result->Columns.size(); ++c) {
    TDbFieldType t = TDbFieldType::String;
    for (const auto& row : result->Rows)
      if (!row[c].IsClear()) {
        t = columnType(row[c]);
        break;
      }
    // A column of integers with a fraction somewhere is a float column.
    if (t == TDbFieldType::Integer)
      for (const auto& row : result->Rows)
        if (row[c].type() == VarType::Float) t = TDbFieldType::Float;
    result->Columns[c].FieldType = t;
  }
  // The types must be settled by now: the same column list goes to the loader and to the stream
  // writer, which reads the rows back from the loaded set.
  auto rows = Make<TStaticSet>();
  rows->Open();
  TDataSetLoader loader(*rows);
  loader.Columns(parsed.Columns);
  for (const auto& row : parsed.Rows) loader.Row(row);
  loader.Finish();
  return DataSetStreamText(parsed.Columns, *rows);
}

class TWorkplaceAutoObject : public TBaseObject, public TDispatchImpl, public virtual IWorkplaceAutoObject {
 public:
  TWorkplaceAutoObject(TWorkplaceProjectOpener opener, std::string registryFile)
      : TDispatchImpl(WorkplaceInterface()), opener_(std::move(opener)), registryFile_(std::move(registryFile)) {}

  void Login(const std::string& base, const std::string& user, const std::string& /*password*/) override {
    // The old project is dropped before the checks, so after a failed Login no macro can run in
    // the project of the previous one.
    project_ = nullptr;
    if (Trim(base).empty()) throw EBaseException(kWorkplaceProgId, "Login", "не указана база входа");
    if (Trim(user).empty()) throw EBaseException(kWorkplaceProgId, "Login", "не указан пользователь");
    if (opener_) {
      project_ = opener_(base, user);
    } else {
      // Without an opener given at registration, the project is opened from a configuration built
      // of the base, the user and the registry file.
      TProjectConfig config;
      config.Database.Database = base;
      config.UserLogin = user;
      config.RegistryFile = registryFile_;
      project_ = OpenDatabaseProject(config);
    }
    if (!project_) throw EBaseException(kWorkplaceProgId, "Login", "проект не открыт");
  }

  // Returns 0 on success and 1 on failure. Anything derived from std::exception is caught here and
  // its text put into error, so callers have to look at the return value.
  int ExecScript(AutoVariant& name, const AutoVariant& variables, bool, AutoVariant&, AutoVariant& result,
                 AutoVariant& error) override {
    // Both outputs are reset first, so no value from an earlier call survives. The result is
    // assigned last, so on failure it stays empty.
    result = AutoVariant();
    error = AutoVariant(std::string());
    try {
      if (!project_) throw EBaseException(kWorkplaceProgId, "ExecScript", "вход в рабочее место не выполнен");
      Ptr<IDravoScriptExecutor2> executor = Query<IDravoScriptExecutor2>(project_->ScriptExecutor());
      if (!executor) throw EBaseException(kWorkplaceProgId, "ExecScript", "у проекта нет исполнителя скриптов");
      Ptr<IParamValues> bag = AutoVariantToParams(variables);
      // Macro paths start at the workplace's root.
      std::string path = name.AsString();
      // The 6 is the length of "%root%" and must change with it: "%root%X" becomes "ТолварX".
      if (StartsWithText(path, "%root%")) path = std::string(kWorkplaceRoot) + path.substr(6);
      // The macro sees the variables as its own and may add to them.
      Ptr<IVariables> vars = CoVariables::Create();
      for (const std::string& n : bag->GetNames()) vars->SetValue(n, bag->Get_Value(n));
      executor->Exec(path, Variant::ArrayOf({Variant(0), Variant(Ptr<IInterface>(vars))}), 0);
      // Values are written back by name, so variables the macro changed replace the ones passed in
      // and new ones are added to the bag.
      for (int i = 0; i < vars->Count(); ++i) bag->Set_Value(vars->NameAt(i), vars->ValueAt(i));
      // An interface is passed on untouched; other values must have the row layout streamTextOf
      // expects. A wrong layout makes the call return 1 although the macro has already run, so its
      // effects may remain.
      if (bag->HasValue("Данные")) {
        const Variant data = bag->Get_Value("Данные");
        if (!data.IsInterface()) bag->Set_Value("Данные", Variant(NewDataStream(streamTextOf(data))));
      }
      result = ParamsToAutoVariant(bag.get());
      return 0;
    } catch (const std::exception& e) {
      error = AutoVariant(std::string(e.what()));
      return 1;
    }
  }

 protected:
  std::string ErrorSource() override { return kWorkplaceProgId; }

 private:
  TWorkplaceProjectOpener opener_;
  std::string registryFile_;
  Ptr<IProject> project_;
};

const DispInterface& WorkplaceInterface() {
  // Built once, at the first call, and alive until the program ends, which the class registration
  // relies on when it keeps the address. The numbers 1 and 2 are the dispatch ids that late-bound
  // callers use, and the arguments stand in the order of the C++ parameters.
  static const DispInterface d = DescribeInterfaceWithHelp<IWorkplaceAutoObject>(
      "IWorkplaceAutoObject", "Script workplace",
      Method("Login", 1, &IWorkplaceAutoObject::Login, {Arg("Base"), Arg("User"), Opt("Password", "")}),
      Method("ExecScript", 2, &IWorkplaceAutoObject::ExecScript,
             {Arg("Name"), Arg("Variables"), Opt("Flag", true), Arg("Flags"), Arg("Result"), Arg("Error")}));
  return d;
}

}  // namespace

void RegisterWorkplaceAutoObject(TWorkplaceProjectOpener opener, std::string registryFile) {
  TClassInfo c;
  c.serverName = "ZoreZediv";
  c.className = "WorkplaceAutoObject";
  // This class id differs from the interface id above only in the last digit of its first group
  // (30 against 31); the two must not be mixed up.
  c.clsid = TGuid::Parse("{5E0B7A30-2C4D-4F86-B1A9-7D3C2E8F4A10}");
  c.description = "Script workplace";
  c.threading = ThreadingModel::Apartment;
  c.kind = FactoryKind::Automation;
  c.interfaces = {&WorkplaceInterface()};
  // The lambda holds its own copies of the opener and the file name, and each call makes a new
  // object, so every client has its own login.
  c.create = [opener, registryFile] {
    return Ptr<IInterface>(static_cast<IWorkplaceAutoObject*>(new TWorkplaceAutoObject(opener, registryFile)));
  };
  ClassRegistry().Register(std::move(c));
}

void RegisterOutsideServers(std::string workplaceRegistryFile) {
  RegisterDatabaseServer();
  RegisterDataService();
  // The empty opener makes Login take the OpenDatabaseProject path with this registry file.
  RegisterWorkplaceAutoObject({}, std::move(workplaceRegistryFile));
  RegisterLayerWPInstaller();
}

}  // namespace vt
