#pragma once
// The workplace's handbook collection: the reference books it keeps in
// tables beside the layers and offers to the project under the service name
// "IHandBookCollection" — the classifiers (one table each with "ID", a code
// and "Name"), the organisations ("Organizations"), their bank accounts
// ("Accounts") and banks ("Banks"), and the workplace's numbered settings
// per object ("HostSettings").
//
// Filters are texts of a small safe form, a conjunction of terms joined by
// "and", each term possibly in parentheses:
//   Field = 5   Field <> 'text'   Field in (1,2,3)   Field is [not] null
// (comparisons =, <>, <, >, <=, >=). Field names must be plain identifiers;
// values are bound, never put into the statement's text; an "in" list holds
// integers only. Anything else raises EHandBookError
// "Недопустимый фильтр справочника: ..." and nothing is read.
//
//   auto orgs = collection->Organizations();
//   Variant id = orgs->Lookup({"INN", "INN20"}, {Variant(7701000002), Variant("770101002")}, "ID");
//   Ptr<TStaticSet> acc = collection->Accounts()->RecordsByFilter("(id = 12)");

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
class TImplQueryManager;
struct IProject;

// A refused name, filter or table of the collection (one readable line).
VT_DECLARE_EXCEPTION(EHandBookError, Exception)

inline constexpr const char* kHandBookCollectionService = "IHandBookCollection";

// One classifier table.
struct IHostClassifier : virtual IInterface {
  virtual std::string TableName() = 0;
  virtual bool RecordExists(std::int64_t id) = 0;
  // The value of a column of the record with the identifier; Null when the
  // record is missing. A column that is no plain identifier raises.
  virtual Variant FieldValue(std::int64_t id, const std::string& column) = 0;
  // Every record of the classifier (by "ID"), a new open dataset.
  virtual Ptr<TStaticSet> Records() = 0;
  // The result column of the first record (by "ID") whose key columns
  // equal the values (a Null value matches a null column); Null when none.
  virtual Variant Lookup(const std::vector<std::string>& keyFields, const std::vector<Variant>& keyValues,
                         const std::string& resultField) = 0;
};

// One handbook table with identifiers in "ID".
struct IHostHandBook : virtual IInterface {
  virtual std::string TableName() = 0;
  // The filter the workplace applies to its own selection of the handbook.
  virtual std::string DefaultFilter() = 0;
  // The records passing the filter (empty filter: every record), a new
  // open dataset with one field per column.
  virtual Ptr<TStaticSet> RecordsByFilter(const std::string& filter) = 0;
  // The value of a column of the record with the identifier, Null when none.
  virtual Variant FieldValue(std::int64_t id, const std::string& column) = 0;
  // The result column of the first record (by "ID") whose key columns
  // equal the values (a Null value matches a null column); Null when none.
  virtual Variant Lookup(const std::vector<std::string>& keyFields, const std::vector<Variant>& keyValues,
                         const std::string& resultField) = 0;
};

struct IHandBookCollection : virtual IInterface {
  // The classifier kept in the table (the table must exist: else
  // EHandBookError "Классификатор не найден: ...").
  virtual Ptr<IHostClassifier> Classifier(const std::string& tableName) = 0;
  virtual Ptr<IHostHandBook> Organizations() = 0;
  virtual Ptr<IHostHandBook> Accounts() = 0;
  virtual Ptr<IHostHandBook> Banks() = 0;
  // The account number of an account identifier ("" when none).
  virtual std::string AccountNumber(std::int64_t accountID) = 0;
  // A filtered selection of one of the collection's tables by name.
  virtual Ptr<TStaticSet> SelectFromTable(const std::string& table, const std::string& filter) = 0;
  // The workplace's setting of an object (-1: the workplace itself); Null
  // when it is not set.
  virtual Variant Setting(int number, std::int64_t object) = 0;
  // Lets the user choose records of a classifier table (which must exist,
  // as for Classifier) through the chooser the host's screens put in; true
  // when the user confirmed, the identifiers of the chosen records in codes
  // as comma text. start: the identifiers marked at first (comma text).
  // Without a chooser: EHandBookError "Выбор из классификатора недоступен".
  virtual bool ChooseCodes(const std::string& tableName, const std::string& start, std::string& codes) = 0;
  // The same over the records that pass a filter of the dataset filter
  // language (empty: every record); the chooser sees only those.
  virtual bool ChooseFilteredCodes(const std::string& tableName, const std::string& recordFilter,
                                   const std::string& start, std::string& codes) = 0;
};

// The chooser of classifier records: gets the table's name and its records
// (with a boolean field "Выбран" marking the starting choice), answers
// whether the user confirmed and leaves the choice in "Выбран".
using THandBookChooser = std::function<bool(const std::string& tableName, TStaticSet& records)>;
void SetHandBookChooser(THandBookChooser chooser);

// The collection over the tables of the database the query manager reaches.
Ptr<IHandBookCollection> NewHandBookCollection(Ptr<TImplQueryManager> queryManager);

// The safe form of a filter as a where clause with "~f0", "~f1" ... marks
// and the values of those marks; raises for any other text.
struct THandBookFilterSql {
  std::string Where;  // "" for an empty filter
  std::vector<Variant> Values;
};
THandBookFilterSql HandBookFilterSql(const std::string& filter);

}  // namespace vt
