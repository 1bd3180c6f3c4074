// Links to a document over the demo database, through the names the layer
// controllers' unit registers: which records refer to a document or are
// owned by it, the links written into a layer, the links window, and the
// top documents of linked records with their readable paths.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/controllers/DocumentLinks.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// Returns what() of a std::exception thrown by fn, or the text "<no error>" when fn returns
// normally. Callers search the result for a fragment of the message, so a call that unexpectedly
// succeeds fails the check and shows that text. Exceptions not derived from std::exception pass
// through to the test.
std::string ErrorOfDocumentLinksDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// The part of a link most tests compare: where the record is and how it is linked. The defaulted
// equality lets whole vectors be compared, so the order of the links found is checked as well as
// their content.
struct TLinkView {
  std::string alias;
  int code;
  int id;
  bool operator==(const TLinkView&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TLinkView. Without it a failed comparison would print raw bytes instead of, say,
// Тест.Ссылки/0/8977111.
void PrintTo(const TLinkView& v, std::ostream* os) { *os << v.alias << "/" << v.code << "/" << v.id; }

// Unpacks a list held in a Variant. When the Variant yields no list the result is empty, so a
// missing list and an empty one look the same to callers.
std::vector<Ptr<IDocLinkInfo>> Links(const Variant& v) {
  std::vector<Ptr<IDocLinkInfo>> r;
  Ptr<IList> list = v.AsItf<IList>();
  for (int i = 0; list && i < list->Count(); ++i) r.push_back(list->Get(i).AsItf<IDocLinkInfo>());
  return r;
}

std::vector<TLinkView> Views(const Variant& v) {
  std::vector<TLinkView> r;
  for (const auto& l : Links(v)) r.push_back({l->Get_LayerAlias(), l->Get_LinkCode(), l->Get_RecordID()});
  return r;
}

class DocumentLinksDbTest : public demotest::DemoDbSuite {
 protected:
  // Registers a layer whose records live in the shared table LayerData, told apart there by
  // LayerRef. The name and alias are pasted into the statement as they are, so they must not
  // contain a quote.
  static void Layer(int id, const char* alias, const char* name, int useVersions = 0) {
    // useVersions: the layer keeps data versions.
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, UseVersions, Alias) values (" + std::to_string(id) +
         ", '" + name + "', 1, 'LayerData', " + std::to_string(useVersions) + ", '" + alias + "')");
  }
  // id, layer, name, db column (empty: none), type, role, class name,
  // linked field, linked name, natural key, aggregation type.
  static void Field(int id, int layer, const std::string& name, const std::string& db, int type, int role,
                    const std::string& cls = "", int linkedField = 0, const std::string& linkedName = "",
                    int naturalKey = 0, int aggregation = 0) {
    // An empty string becomes SQL NULL rather than ''. This is how a field without a column of its
    // own, such as a reference or a detail, gets no DBName. Quotes inside the value are not
    // doubled.
    auto text = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
    // Zero for the linked field, the natural key or the aggregation is stored as NULL, and a size
    // of 64 is given to type 3 alone. The position is the last two digits of the ID, 8977102
    // giving 2, so the IDs chosen below also order the fields within a layer.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "ClsName, LinkedField, LinkedName, NaturalKey, AggregationType, FieldPosition) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', " + text(db) + ", " +
         std::to_string(type) + ", " + std::to_string(role) + ", " + (type == 3 ? "64" : "NULL") + ", " + text(cls) +
         ", " + (linkedField ? std::to_string(linkedField) : "NULL") + ", " + text(linkedName) + ", " +
         (naturalKey ? std::to_string(naturalKey) : "NULL") + ", " + (aggregation ? std::to_string(aggregation) : "NULL") +
         ", " + std::to_string(id % 100) + ")");
  }

  static void SetUpTestSuite() {
    // The base has to run first: it loads the demo script, and one of the fields below is attached
    // to a layer that is not created here. All rows are inserted once and shared by the tests of
    // the suite.
    DemoDbSuite::SetUpTestSuite();
    // A document with three records: one referred to, one with a quote in
    // its key, one nothing refers to.
    Layer(8977000, "Тест.Док", "Документы");
    Field(8977001, 8977000, "Код", "StrField00", 3, 1, "", 0, "", 1);
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977011, 8977000, 'А')");
    // The doubled quote is SQL escaping; the stored key is О'Нил, which is what the tests pass to
    // Locate and FindEntity.
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977012, 8977000, 'О''Нил')");
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977013, 8977000, 'Пусто')");
    // Records referring to the document through a reference and its mapped
    // field, one of them rejected.
    Layer(8977100, "Тест.Ссылки", "Ссылки");
    // The reference itself has no column. The next field stores the value: its linked field
    // 8977101 points back to this reference and its linked name Код says which field of the
    // document the value matches.
    Field(8977101, 8977100, "Док", "", 13, 5, "Тест.Док");
    Field(8977102, 8977100, "КодДок", "StrField00", 3, 1, "", 8977101, "Код", 1);
    // Natural key number 2 puts Номер after КодДок, which has number 1. The tests expect the keys
    // and the path of a link in that order.
    Field(8977103, 8977100, "Номер", "IntField00", 1, 1, "", 0, "", 2);
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField00) values (8977111, 8977100, 'А', 1)");
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField00) values (8977112, 8977100, 'А', 2)");
    // The filled RejectDate is what makes the link to this record report itself as rejected.
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField00, RejectDate) values (8977113, 8977100, "
         "'О''Нил', 3, '2024-01-01')");
    // Owners of the referring records: they declare Тест.Ссылки as their
    // detail ("Номер=НомерСсылки"), and declare the document too.
    Layer(8977200, "Тест.Владельцы", "Владельцы");
    Field(8977201, 8977200, "НомерСсылки", "IntField00", 1, 1, "", 0, "", 1);
    // Pairs the detail's field on the left with the owner's on the right: the owner with
    // НомерСсылки 1 owns the referring record with Номер 1.
    Field(8977202, 8977200, "Строки", "", 14, 5, "Тест.Ссылки", 0, "Номер=НомерСсылки");
    // The same layer also owns documents directly, by КодДока. One owner can therefore be linked
    // to a document in two ways: at first hand, and through a referring record it owns.
    Field(8977203, 8977200, "Доки", "", 14, 5, "Тест.Док", 0, "Код=КодДока");
    Field(8977204, 8977200, "КодДока", "StrField00", 3, 0);
    // Owner 8977211 holds document А and referring record 8977111; owner 8977212 holds document
    // О'Нил and record 8977112. As 8977112 refers to А, the second owner reaches А only through
    // that record.
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977211, 8977200, 1, 'А')");
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977212, 8977200, 2, 'О''Нил')");
    // A layer the links are written into.
    Layer(8977300, "Тест.Линки", "Линки");
    Field(8977301, 8977300, "ВидДокумента", "StrField00", 3, 1);
    Field(8977302, 8977300, "ПутьКДокументу", "StrField01", 3, 1);
    Field(8977303, 8977300, "ВидСвязи", "StrField02", 3, 1);
    Field(8977304, 8977300, "КодВидСвязи", "IntField00", 1, 1);
    Field(8977305, 8977300, "Версия", "IntField01", 1, 1);
    // Lines of the demo's request lines, owned by them through the line's ID.
    Layer(8977700, "Тест.Подстроки", "Подстроки");
    Field(8977701, 8977700, "Строка", "", 13, 5, "Бюджет.Заявки.Строки", 0, "", 0, 3);
    Field(8977702, 8977700, "ИДСтроки", "IntField00", 1, 1, "", 8977701, "ID", 1);
    Field(8977703, 8977700, "Текст", "StrField00", 3, 1, "", 0, "", 2);
    Field(8977704, 1110, "Подстроки", "", 14, 3, "Тест.Подстроки", 0, "ИДСтроки=ID");
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977711, 8977700, 11101, 'а')");
    // A tree whose nodes refer to their parents, and leaves owned by nodes.
    Layer(8977800, "Тест.Дерево", "Дерево");
    Field(8977801, 8977800, "Код", "StrField00", 3, 1, "", 0, "", 1);
    // The layer names itself as its parent layer, and Родитель holds the ID of the parent record.
    // The records below form the chain к, д, в from the root down, and the only leaf belongs to в.
    Field(8977802, 8977800, "Родитель", "IntField00", 1, 1, "Тест.Дерево", 0, "ID=Родитель", 0, 2);
    Field(8977803, 8977800, "Листья", "", 14, 3, "Тест.Листья", 0, "ИДУзла=ID");
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977811, 8977800, 'к')");
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField00) values (8977812, 8977800, 'д', 8977811)");
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField00) values (8977813, 8977800, 'в', 8977812)");
    Layer(8977900, "Тест.Листья", "Листья");
    Field(8977901, 8977900, "Узел", "", 13, 5, "Тест.Дерево", 0, "", 0, 3);
    Field(8977902, 8977900, "ИДУзла", "IntField00", 1, 1, "", 8977901, "ID", 1);
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8977911, 8977900, 8977813)");
    // A detail its owner declares by two dynamic details.
    Layer(8977850, "Тест.ДинВладелец", "Владелец");
    Field(8977851, 8977850, "Вид1", "StrField00", 3, 1, "", 0, "", 1);
    Field(8977852, 8977850, "Вид2", "StrField01", 3, 1);
    Field(8977853, 8977850, "Д1", "", 19, 3, "Вид1");
    // For this type the class name is a field of the owner, and the value of that field names the
    // detail layer. The record below has Тест.ДинДеталь in both fields, so both details lead to
    // the same layer and the choice between them is ambiguous.
    Field(8977854, 8977850, "Д2", "", 19, 3, "Вид2");
    Exec("insert into LayerData (ID, LayerRef, StrField00, StrField01) values (8977855, 8977850, 'Тест.ДинДеталь', "
         "'Тест.ДинДеталь')");
    Layer(8977860, "Тест.ДинДеталь", "Деталь");
    Field(8977861, 8977860, "Владелец", "", 13, 5, "Тест.ДинВладелец", 0, "", 0, 3);
    Field(8977862, 8977860, "ИДВладельца", "IntField00", 1, 1, "", 8977861, "ID", 1);
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8977865, 8977860, 8977855)");
    // A document kept in data versions, a layer with versions built from
    // its version 2 (its versions 1 and 3) and a plain layer, both
    // referring to it.
    Layer(8977950, "Тест.ВИст", "Источник", 1);
    Field(8977951, 8977950, "Код", "StrField00", 3, 1, "", 0, "", 1);
    // The document has a data record in version 2 only; its version 3 is registered further down
    // without any data.
    Exec("insert into LayerData (ID, LayerRef, StrField00, LayerVersion) values (8977952, 8977950, 'И', 2)");
    Layer(8977960, "Тест.ВОтчет", "Отчет", 1);
    Field(8977961, 8977960, "Ист", "", 13, 5, "Тест.ВИст");
    Field(8977962, 8977960, "КодИст", "StrField00", 3, 1, "", 8977961, "Код", 1);
    // The record IDs are 8977964 plus the version, so versions 1, 2 and 3 are records 8977965,
    // 8977966 and 8977967. All three hold the same key И, so the key alone cannot tell them apart.
    for (int v = 1; v <= 3; ++v)
      Exec("insert into LayerData (ID, LayerRef, StrField00, LayerVersion) values (" + std::to_string(8977964 + v) +
           ", 8977960, 'И', " + std::to_string(v) + ")");
    Layer(8977970, "Тест.ВПростой", "Простой");
    Field(8977971, 8977970, "Ист", "", 13, 5, "Тест.ВИст");
    Field(8977972, 8977970, "КодИст", "StrField00", 3, 1, "", 8977971, "Код", 1);
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977975, 8977970, 'И')");
    // The assembly is passed as SQL text and is not quoted, which lets a call give either NULL or
    // a number.
    auto version = [](int id, const char* alias, int number, const char* assembly) {
      Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22) values (" +
           std::to_string(id) + ", 99000112, '" + alias + "', " + std::to_string(number) + ", 'В', 0, " + assembly + ")");
    };
    // Writes two rows, under id and id + 1: the assembly itself and the source version it was
    // built from. Calls must therefore leave a gap of two between their IDs, as 8977982, 8977984
    // and 8977986 do.
    auto assembly = [](int id, int code, const char* alias, int v) {
      Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20) values (" +
           std::to_string(id) + ", 99000111, " + std::to_string(code) + ", 5, " + std::to_string(code) + ", 'С')");
      Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21) values (" + std::to_string(id + 1) +
           ", 99000113, " + std::to_string(code) + ", '" + alias + "', " + std::to_string(v) + ")");
    };
    version(8977980, "Тест.ВИст", 2, "NULL");
    version(8977981, "Тест.ВИст", 3, "NULL");
    assembly(8977982, 8771, "Тест.ВИст", 2);
    assembly(8977984, 8772, "Тест.ВИст", 3);
    assembly(8977986, 8773, "Тест.ВИст", 2);
    // Through the assemblies, version 1 of the report leads to 8771 and so to source version 2,
    // version 2 to 8772 and source version 3, and version 3 to 8773 and source version 2 again.
    // Only versions 1 and 3 may be found from the source's version 2.
    version(8977988, "Тест.ВОтчет", 1, "8771");
    version(8977989, "Тест.ВОтчет", 2, "8772");
    version(8977990, "Тест.ВОтчет", 3, "8773");
    // Two layers that own each other's records.
    Layer(8977870, "Тест.ЦиклА", "А");
    Field(8977871, 8977870, "Б", "", 13, 5, "Тест.ЦиклБ", 0, "", 0, 3);
    Field(8977872, 8977870, "ИДБ", "IntField00", 1, 1, "", 8977871, "ID", 1);
    Field(8977873, 8977870, "Бшки", "", 14, 3, "Тест.ЦиклБ", 0, "ИДА=ID");
    // The record holds the ID of 8977885, and that one holds the ID of this record, so climbing
    // from owner to owner comes back to where it began.
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8977875, 8977870, 8977885)");
    Layer(8977880, "Тест.ЦиклБ", "Б");
    Field(8977881, 8977880, "А", "", 13, 5, "Тест.ЦиклА", 0, "", 0, 3);
    Field(8977882, 8977880, "ИДА", "IntField00", 1, 1, "", 8977881, "ID", 1);
    Field(8977883, 8977880, "Ашки", "", 14, 3, "Тест.ЦиклА", 0, "ИДБ=ID");
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8977885, 8977880, 8977875)");
  }

  // The layer opened and moved onto the record whose field has the value.
  Ptr<ILayer> Open(const std::string& alias, const std::string& field, const Variant& value) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(CoVariables::Create(), true);
    // A fatal assertion cannot be used in a function that returns a value, so a failed search is
    // only recorded, with the alias, and the test goes on.
    EXPECT_TRUE(layer->GetData()->Locate(field, value)) << alias;
    return layer;
  }
  Ptr<ILayer> OpenDoc(const std::string& code) { return Open("Тест.Док", "Код", Variant(code)); }

  // The bag carries the parameters in and the results out, so callers read their answer from the
  // same object after the call.
  static void Run(const char* name, IParamValues* bag) { CreateController(name)->Perform(bag); }

  // Searches from the record the layer currently stands on, so the layer has to be positioned
  // first. The options are set after the document and could replace it if they used the same name.
  Variant Find(const Ptr<ILayer>& doc, std::initializer_list<std::pair<std::string, Variant>> options = {}) {
    Ptr<IParamValues> bag = NewParams({{"Документ", Variant(Ptr<IInterface>(doc))}});
    for (const auto& [n, v] : options) bag->Set_Value(n, v);
    Run(kFindLinksController, bag.get());
    return bag->Get_Value("Линки");
  }
};

TEST_F(DocumentLinksDbTest, ReferencesAndDetailsOfADocument) {
  // The demo: the kind of expenses with Код 1 is referred to by a limit and
  // declared as the limit's detail.
  Ptr<ILayer> kind = Open("НСИ.ВидыРасходов", "Код", Variant(1));
  // One record is expected twice, since it both refers to the document (code 0) and declares it as
  // its detail (code 1). References come before details.
  EXPECT_EQ(Views(Find(kind)), (std::vector<TLinkView>{{"Демо.ЛимитыПоВидам", 0, 8877201},
                                                       {"Демо.ЛимитыПоВидам", 1, 8877201}}));

  Ptr<ILayer> doc = OpenDoc("А");
  const auto all = Views(Find(doc));
  EXPECT_EQ(all, (std::vector<TLinkView>{{"Тест.Ссылки", 0, 8977111}, {"Тест.Ссылки", 0, 8977112},
                                         {"Тест.Владельцы", 1, 8977211}}));
  // The first link as a whole.
  Ptr<IDocLinkInfo> first = Links(Find(doc))[0];
  EXPECT_EQ(first->Get_DocType(), "Ссылки");
  EXPECT_EQ(first->Get_LinkType(), "Ссылка");
  // Only the natural keys of the referring layer appear here, in the order of their numbers. The
  // path below is built from the same two fields with the values of record 8977111.
  EXPECT_EQ(first->Get_KeysNames(), "КодДок;Номер");
  EXPECT_EQ(first->Get_DocPath(), "КодДок=А; Номер=1;");
  EXPECT_EQ(first->Get_LayerID(), 8977100);
  // A layer kept without data versions reports -1.
  EXPECT_EQ(first->Get_Version(), -1);
  EXPECT_FALSE(first->Get_IsRejected());
  Variant keys = first->Get_KeysValues();
  ASSERT_TRUE(keys.IsArray());
  EXPECT_EQ(keys.ArrayCount(), 2);
}

TEST_F(DocumentLinksDbTest, LayersWithDataVersionsAreSearchedOncePerVersion) {
  // The layer is opened by hand because the version has to be in the context before Open, while
  // the Open helper passes an empty context. The single record expected proves that version 2 was
  // loaded.
  Ptr<ILayer> doc;
  manager_->CreateLayer(Variant(std::string("Тест.ВИст")), 0, doc);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Version.ВерсияДанных", Variant(2));
  doc->Open(context, true);
  ASSERT_EQ(doc->GetData()->RecordCount(), 1);
  const auto links = Links(Find(doc));
  std::vector<std::pair<std::string, int>> found;
  // Alias and record ID are joined into one text so that each link can be compared together with
  // its version. Record 8977966 must be absent, as its version 2 was built from the source's
  // version 3.
  for (const auto& l : links) found.emplace_back(l->Get_LayerAlias() + "#" + std::to_string(l->Get_RecordID()), l->Get_Version());
  EXPECT_EQ(found, (std::vector<std::pair<std::string, int>>{
                       {"Тест.ВОтчет#8977965", 1}, {"Тест.ВОтчет#8977967", 3}, {"Тест.ВПростой#8977975", -1}}));
}

TEST_F(DocumentLinksDbTest, SwitchesOfTheSearch) {
  Ptr<ILayer> doc = OpenDoc("А");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Variant>> options;
    std::vector<TLinkView> expected;
  };
  // Document А has referring records 8977111 and 8977112 and direct owner 8977211. A recursive
  // search adds the owners of the referring records with code 2: 8977211 for the first, 8977212
  // for the second. Stopping at the first link drops the direct owner, yet still climbs from
  // 8977111. With ТолькоДеталь the direct owner is expected with code 2 instead of 1. Exclusion
  // ignores case, so the lower-case entry removes Тест.Ссылки and leaves nothing.
  const std::vector<Case> cases = {
      {"only the first link", {{"НайтиВсе", Variant(false)}}, {{"Тест.Ссылки", 0, 8977111}}},
      {"the first link and what a recursive search finds for it",
       {{"НайтиВсе", Variant(false)}, {"Рекурсивно", Variant(true)}},
       {{"Тест.Ссылки", 0, 8977111}, {"Тест.Владельцы", 2, 8977211}}},
      {"recursive, only transitive: the details of the referring records",
       {{"Рекурсивно", Variant(true)}, {"ТолькоТранзитивные", Variant(true)}},
       {{"Тест.Владельцы", 2, 8977211}, {"Тест.Владельцы", 2, 8977212}}},
      {"only details", {{"ТолькоДеталь", Variant(true)}}, {{"Тест.Владельцы", 2, 8977211}}},
      {"one layer searched", {{"СлойПоиска", Variant(std::string("Тест.Владельцы"))}}, {{"Тест.Владельцы", 1, 8977211}}},
      {"an unknown search layer", {{"СлойПоиска", Variant(std::string("Тест.НетТакого"))}}, {}},
      // Excluded by substring: "Тест.Ссылки2" holds "Тест.Ссылки".
      {"excluded layers", {{"ИсключитьСлои", Variant(std::string("тест.ссылки2;Тест.Владельцы"))}}, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh bag, so neither the options nor the result of one case reach the
    // next.
    Ptr<IParamValues> bag = NewParams({{"Документ", Variant(Ptr<IInterface>(doc))}});
    for (const auto& [n, v] : c.options) bag->Set_Value(n, v);
    Run(kFindLinksController, bag.get());
    EXPECT_EQ(Views(bag->Get_Value("Линки")), c.expected) << c.what;
  }
}

TEST_F(DocumentLinksDbTest, KeysWithQuotesAndDocumentsNothingRefersTo) {
  // A key value with a quote is a value, not a part of the filter.
  Ptr<ILayer> quoted = OpenDoc("О'Нил");
  // The search itself does not drop rejected records: 8977113 is returned and only marked. Leaving
  // such links out is left to the controller that shows them.
  const auto links = Links(Find(quoted));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]->Get_RecordID(), 8977113);
  EXPECT_TRUE(links[0]->Get_IsRejected());
  EXPECT_EQ(links[1]->Get_RecordID(), 8977212);

  Ptr<ILayer> lonely = OpenDoc("Пусто");
  EXPECT_TRUE(Links(Find(lonely)).empty());
}

TEST_F(DocumentLinksDbTest, ARecordAdapterStandsForItsLayer) {
  // An entity of the document's layer: the search moves the layer onto it.
  Ptr<ILayer> doc = OpenDoc("Пусто");
  Ptr<ILayerEntityList> list = doc->GetEntityList();
  ASSERT_TRUE(list);
  Ptr<IEntity> quoted;
  ASSERT_TRUE(list->FindEntity("Код", {Variant(std::string("О'Нил"))}, quoted));
  Ptr<IParamValues> bag = NewParams({{"Документ", Variant(Ptr<IInterface>(quoted))}});
  Run(kFindLinksController, bag.get());
  EXPECT_EQ(Views(bag->Get_Value("Линки")),
            (std::vector<TLinkView>{{"Тест.Ссылки", 0, 8977113}, {"Тест.Владельцы", 1, 8977212}}));
}

TEST_F(DocumentLinksDbTest, TheDocumentParameter) {
  // A record adapter is not a layer: a plain value or another object is refused.
  for (const Variant& v : {Variant(std::string("Тест.Док")), Variant(1), Variant(Ptr<IInterface>(NewParams()))}) {
    Ptr<IParamValues> bag = NewParams({{"Документ", v}});
    EXPECT_NE(ErrorOfDocumentLinksDbTest([&] { Run(kFindLinksController, bag.get()); }).find("Неверный формат параметра \"Документ\""),
              std::string::npos);
  }
  // A missing parameter is an error too, and its message must name the parameter.
  Ptr<IParamValues> none = NewParams();
  EXPECT_NE(ErrorOfDocumentLinksDbTest([&] { Run(kFindLinksController, none.get()); }).find("Документ"), std::string::npos);
}

TEST_F(DocumentLinksDbTest, LinksWrittenIntoALayer) {
  Ptr<ILayer> doc = OpenDoc("А");
  Ptr<ILayer> target;
  manager_->CreateLayer(Variant(std::string("Тест.Линки")), 0, target);
  Ptr<IParamValues> bag = NewParams({{"Линки", Find(doc)}, {"Слой", Variant(Ptr<IInterface>(target))}});
  Run(kFillLinksController, bag.get());
  TStaticSet& data = *target->GetData();
  // One record is written per link: two references and one owner of document А.
  ASSERT_EQ(data.RecordCount(), 3);
  data.First();
  EXPECT_EQ(data.FieldByName("ВидДокумента")->AsString(), "Ссылки");
  EXPECT_EQ(data.FieldByName("ПутьКДокументу")->AsString(), "КодДок=А; Номер=1;");
  EXPECT_EQ(data.FieldByName("ВидСвязи")->AsString(), "Ссылка");
  EXPECT_EQ(data.FieldByName("КодВидСвязи")->AsInteger(), 0);
  EXPECT_EQ(data.FieldByName("Версия")->AsInteger(), -1);
  // Record numbers start at 1, so this is the last record, written from the owner's link; hence
  // code 1, where the first record has 0.
  data.SetRecNo(3);
  EXPECT_EQ(data.FieldByName("КодВидСвязи")->AsInteger(), 1);

  // A number in place of the list must be refused with an error that names the parameter.
  Ptr<IParamValues> bad = NewParams({{"Линки", Variant(1)}, {"Слой", Variant(Ptr<IInterface>(target))}});
  EXPECT_NE(ErrorOfDocumentLinksDbTest([&] { Run(kFillLinksController, bad.get()); }).find("Линки"), std::string::npos);
}

TEST_F(DocumentLinksDbTest, OnlyRejectedLinksShowNothing) {
  Ptr<ILayer> quoted = OpenDoc("О'Нил");
  // Of the two links to О'Нил only the one from 8977113 is rejected, so the list handed over
  // consists of rejected links alone.
  auto rejected = Make<TArrayList>();
  for (const auto& l : Links(Find(quoted)))
    if (l->Get_IsRejected()) rejected->Add(Variant(Ptr<IInterface>(l)));
  ASSERT_EQ(rejected->Count(), 1);
  // The interface and form names match nothing on purpose. With rejected links hidden there is
  // nothing to show, so the controller must finish without looking them up and without setting a
  // result.
  Ptr<IParamValues> bag = NewParams({{"ИмяИнтерфейса", Variant(std::string("Нет.Такого"))},
                                     {"ИмяФормы", Variant(std::string("Нет.Такой"))},
                                     {"Линки", Variant(Ptr<IInterface>(rejected))},
                                     {"ПоказатьОтклоненные", Variant(false)}});
  Run(kShowLinksController, bag.get());
  EXPECT_FALSE(bag->CheckValue("Результат"));
  // With the rejected shown the interface is asked for, and its absence is an error.
  bag->Set_Value("ПоказатьОтклоненные", Variant(true));
  EXPECT_NE(ErrorOfDocumentLinksDbTest([&] { Run(kShowLinksController, bag.get()); }), "<no error>");
}

// Builds a link by hand with just the layer, the record and the code. The caption tests use such
// links, so the search for captions has to read the record itself rather than rely on a path or
// keys in the link.
Ptr<IDocLinkInfo> LinkTo(const std::string& alias, int id, int code = 0) {
  auto l = Make<TDocLinkInfo>();
  l->Set_LayerAlias(alias);
  l->Set_RecordID(id);
  l->Set_LinkCode(code);
  return Ptr<IDocLinkInfo>(l);
}

// Keeps the order of the links given, which matters because the tests match captions to links by
// index.
Variant ListOf(std::initializer_list<Ptr<IDocLinkInfo>> links) {
  auto list = Make<TArrayList>();
  for (const auto& l : links) list->Add(Variant(Ptr<IInterface>(l)));
  return Variant(Ptr<IInterface>(Ptr<IList>(list)));
}

// Moves on by one character after each match, so overlapping matches would count as well. The
// marker searched for cannot overlap itself, so the count equals the number of levels below the
// top document.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

TEST_F(DocumentLinksDbTest, CaptionsClimbToTheTopDocument) {
  // The four links start at different depths: a top document, a line one level below it, a record
  // two levels below, and a leaf of a tree. The empty LayerCache entry asks for the cache to be
  // returned.
  Ptr<IParamValues> bag = NewParams(
      {{"Линки", ListOf({LinkTo("Бюджет.Заявки", 11001), LinkTo("Бюджет.Заявки.Строки", 11101),
                         LinkTo("Тест.Подстроки", 8977711), LinkTo("Тест.Листья", 8977911)})},
       {"LayerCache", Variant()}});
  Run(kFindCaptionsController, bag.get());
  const auto captions = Links(bag->Get_Value("Заголовки"));
  ASSERT_EQ(captions.size(), 4u);
  // A top document: its name and nothing below.
  EXPECT_EQ(captions[0]->Get_DocPath(), "Документ: Номер=З-001; ");
  EXPECT_EQ(captions[0]->Get_LayerAlias(), "Бюджет.Заявки");
  // A caption describes the top document and does not copy the link: the link went in with code 0
  // and record 11001, the caption comes out with code 2 and record 0.
  EXPECT_EQ(captions[0]->Get_LinkCode(), 2);
  EXPECT_EQ(captions[0]->Get_RecordID(), 0);
  EXPECT_EQ(captions[0]->Get_DocType(), "Бюджетные заявки");
  // One level, then two: the top document first, one line per level.
  const std::string line = captions[1]->Get_DocPath();
  // rfind with position 0 tests for a prefix. The keys of the line itself, which follow the
  // prefix, are left open.
  EXPECT_EQ(line.rfind("Документ: Номер=З-001; \r\n-> Детализация: \"Строки заявки\" Документ: ", 0), 0u) << line;
  EXPECT_EQ(Count(line, "-> Детализация"), 1u);
  const std::string sub = captions[2]->Get_DocPath();
  EXPECT_EQ(sub.rfind(line.substr(0, line.size() - 1), 0), 0u) << sub;
  EXPECT_NE(sub.find("\r\n-> Детализация: \"Подстроки\" Документ: "), std::string::npos) << sub;
  EXPECT_EQ(Count(sub, "-> Детализация"), 2u);
  EXPECT_EQ(captions[2]->Get_LayerAlias(), "Бюджет.Заявки");
  // A leaf of a tree node: one parent of the node per level, no further.
  const std::string leaf = captions[3]->Get_DocPath();
  // The leaf belongs to node в, whose parent is д. The path starts at д and leaves out the root к,
  // although д has a parent too.
  EXPECT_EQ(captions[3]->Get_LayerAlias(), "Тест.Дерево");
  EXPECT_EQ(leaf.rfind("Документ: Код=д; \r\n-> Детализация: \"Родитель\" Документ: Код=в; \r\n-> Детализация: "
                       "\"Листья\" Документ: ",
                       0),
            0u)
      << leaf;
  // The cache given as an empty entry comes back filled.
  Ptr<IStringKeyMap> cache = bag->Get_Value("LayerCache").AsItf<IStringKeyMap>();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->ContainsKey("Бюджет.Заявки"));
  EXPECT_TRUE(cache->ContainsKey("Тест.Дерево"));
}

TEST_F(DocumentLinksDbTest, CaptionsOfLinkKinds) {
  struct Case {
    const char* kind;  // nullptr: no entry
    std::size_t expected;
  };
  // The links have codes 0, 1 and 1. Ссылка selects the first, Детализация the other two, and an
  // unknown kind none. No entry and an empty one both mean no filter, and the two links to record
  // 11001 then give two captions: equal documents are not merged.
  for (const Case& c : std::vector<Case>{{nullptr, 3}, {"", 3}, {"Ссылка", 1}, {"Детализация", 2}, {"Прочее", 0}}) {
    Ptr<IParamValues> bag = NewParams({{"Линки", ListOf({LinkTo("Бюджет.Заявки", 11001, 0),
                                                         LinkTo("Бюджет.Заявки", 11002, 1),
                                                         LinkTo("Бюджет.Заявки", 11001, 1)})}});
    if (c.kind) bag->Set_Value("ТипСсылок", Variant(std::string(c.kind)));
    Run(kFindCaptionsController, bag.get());
    EXPECT_EQ(Links(bag->Get_Value("Заголовки")).size(), c.expected);
    // The cache is handed back only when the caller supplied an entry for it; here none was given
    // and none may appear.
    EXPECT_FALSE(bag->CheckValue("LayerCache"));
  }
}

TEST_F(DocumentLinksDbTest, CaptionsThatCannotBeFound) {
  struct Case {
    Ptr<IDocLinkInfo> link;
    const char* message;
  };
  // The causes are a record ID the layer does not have, a detail its owner declares through two
  // dynamic details, and a pair of layers that own each other. The texts are matched as fragments,
  // so rewording a message in the controller means changing it here too.
  const std::vector<Case> cases = {
      {LinkTo("Бюджет.Заявки", 1), "Невозможно найти запись ссылки в слое Бюджет.Заявки"},
      {LinkTo("Тест.ДинДеталь", 8977865),
       "Слой Тест.ДинДеталь объявленн как детализация Тест.ДинВладелецчерез несколько динамических детализаций"},
      {LinkTo("Тест.ЦиклА", 8977875), "Тест.ЦиклА"},
  };
  for (const Case& c : cases) {
    // One link per run, because the error ends the whole call and would hide the links after it.
    Ptr<IParamValues> bag = NewParams({{"Линки", ListOf({c.link})}});
    const std::string e = ErrorOfDocumentLinksDbTest([&] { Run(kFindCaptionsController, bag.get()); });
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
  }
  // The climb goes from 8977875 to 8977885 and back to 8977875. It has to stop with an error
  // saying a layer was met twice instead of running on forever; the loop above checked only that
  // the layer is named.
  Ptr<IParamValues> cycle = NewParams({{"Линки", ListOf({LinkTo("Тест.ЦиклА", 8977875)})}});
  EXPECT_NE(ErrorOfDocumentLinksDbTest([&] { Run(kFindCaptionsController, cycle.get()); }).find("дважды"), std::string::npos);
}

}  // namespace
}  // namespace vt
