// The fields the behaviour's customizer builds for layers the manager makes
// on a real embedded database, and its field and record events: typed
// fields with the link-state field of references, the regular-expression
// validator (one per layer), the preserved fields, the enumerations shown as
// strings, the error of a field without a type, the walk over the linked and
// calculated fields, the clearing of fields that hang on a changed context
// field, and the painter's events after a post and a record cancel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerPainter.h"
#include "lib/layer/LayersManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// Inserts four layers and their fields into the embedded database once, then lets each test open
// its own layer through the manager and check what the customizer did to that layer's dataset.
// Setting a field runs the whole path: validation first, then the change handler, then the layer's
// own event. The tests swap the customizer's link maps for recording or refusing doubles, so the
// order and number of calls can be read back afterwards. Tests that post a record roll the layer
// back at the end, because the layers share one table.
constexpr const char* kAlias = "Тест.ПоляНастройщика";
constexpr const char* kUntypedAlias = "Тест.ПолеБезТипа";

// Records what the field-change walk asks of a linked field.
class TRecordingInfo : public TLinkedFieldInfo {
 public:
  // The log is borrowed, not owned. Several infos write to the same vector, which is what lets a
  // test compare the order of calls between them.
  TRecordingInfo(std::string name, std::vector<std::string>* log) : log_(log) {
    SetParentField(name);
  }
  // Only the call is recorded; the dataset is left alone, so a lookup here sets no field and
  // starts no further change events.
  void LookupByActiveField(TStaticSet&, const std::string& fieldName) override {
    log_->push_back(ParentField() + ".Lookup(" + fieldName + ")");
  }
  void SynchronizeValues(TStaticSet&) override { log_->push_back(ParentField() + ".Synchronize"); }
  // The message is filled in even when the change is accepted, so a caller has to go by the result
  // and not by a non-empty text.
  bool ValidateParentChange(TStaticSet&, std::string& message) override {
    message = "отказ " + ParentField();
    return !refuseParent;
  }
  bool refuseParent = false;

 private:
  std::vector<std::string>* log_;
};

// A handbook link that refuses a number of times.
class TRefusingHandbook : public TRecordingInfo, public IHandbookFieldValidation {
 public:
  using TRecordingInfo::TRecordingInfo;
  // The count goes up before the comparison: with refusals 1 the first question is refused and the
  // second accepted, with refusals 2 both are refused. The text is taken from the field itself, so
  // it shows which value the field reports while it is being validated.
  bool ValidateFieldChange(TField& field, std::string& message) override {
    ++asked;
    message = "В справочнике нет " + field.AsString();
    return asked > refusals;
  }
  // The answer stays the same after Refresh, which only counts; a stale handbook goes on reporting
  // itself stale.
  bool NeedRefresh() override { return stale; }
  void Refresh() override { ++refreshed; }
  int refusals = 0, asked = 0, refreshed = 0;
  bool stale = false;
};

// Counts the layer's own field-change events and keeps the last bag.
struct TCounter : TBaseObject, IController {
  // A bag without the event name still counts, and the name from the earlier event is then kept.
  void Perform(IParamValues* p) override {
    ++count;
    if (p->CheckValue("Событие")) lastEvent = p->Get_Value("Событие").AsString();
  }
  int count = 0;
  std::string lastEvent;
};

// Layer 8200000: Код (key), Вид (enumeration), Виды (multi-enumeration),
// Ссылка (reference, validate values), Шифр (applied type 8200100: digits
// only), Примечание, Сумма, Роль3 (role 3), LayerVersion, TaskRef, Lock,
// LockFlag. Layer 8200001 holds a field without a type; 8200002 is the
// user layer.
class LayerCustomizerFieldsTest : public ManagerDbSuite {
 protected:
  // Runs once for all tests of the class. The base set-up comes first because the inserts need its
  // database, and the field rows come last because they refer to the layers and the applied type.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    qm->ProcessQuery(false, "insert into LayerFieldTypes (ID, Alias) values (8200100, 'Тест.Цифры')");
    // The detail row hangs on the type row through RecordIndex 8200100. It gives the real type 3,
    // the size 20 and the expression, while the field that uses it carries only type 21 and a
    // reference to 8200100.
    qm->ProcessQuery(false,
                     "insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, FieldSize, RegExp, MasterFieldType, "
                     "Context) values (8200101, 8200100, 'Тест.Цифры', 20, '[0-9]+', 3, NULL)");
    for (const char* layer : {"(8200000, 'ПоляНастройщика', 1, 'LayerData', 'Тест.ПоляНастройщика')",
                              "(8200001, 'ПолеБезТипа', 1, 'LayerData', 'Тест.ПолеБезТипа')",
                              "(8200002, 'Пользователи', 1, 'LayerData', 'Платформа.Права.Пользователи')"})
      qm->ProcessQuery(false,
                       std::string("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values ") + layer);
    // Inserted on its own because it is the one layer that sets ReadOnly.
    qm->ProcessQuery(false,
                     "insert into Vozadi (ID, Name, LayerType, TableName, Alias, ReadOnly) values (8200003, "
                     "'ТолькоЧтение', 1, 'LayerData', 'Тест.ТолькоЧтение', 1)");
    // The values follow the column list of the insert below. "Ссылка", for example, lies in
    // IntField03, has type 13 and role 2, names its own layer in ClsName and has ValidateValues 1.
    // Within a layer no two fields may share a database column.
    const char* fields[] = {
        "(8200010, 8200000, 'Код', 'IntField00', 1, 1, NULL, 0, NULL)",
        "(8200011, 8200000, 'Вид', 'IntField01', 8, 2, NULL, 0, NULL)",
        "(8200012, 8200000, 'Виды', 'IntField02', 18, 2, NULL, 0, NULL)",
        "(8200013, 8200000, 'Ссылка', 'IntField03', 13, 2, 'Тест.ПоляНастройщика', 1, NULL)",
        "(8200014, 8200000, 'Шифр', 'StrField00', 21, 2, NULL, 0, 8200100)",
        "(8200015, 8200000, 'Примечание', 'StrField01', 3, 2, NULL, 0, NULL)",
        "(8200016, 8200000, 'Сумма', 'FloatField00', 2, 2, NULL, 0, NULL)",
        "(8200017, 8200000, 'Роль3', 'IntField04', 1, 3, NULL, 0, NULL)",
        "(8200018, 8200000, 'LayerVersion', 'IntField05', 1, 2, NULL, 0, NULL)",
        "(8200019, 8200000, 'TaskRef', 'IntField06', 1, 2, NULL, 0, NULL)",
        "(8200020, 8200000, 'Lock', 'IntField07', 1, 2, NULL, 0, NULL)",
        "(8200021, 8200000, 'LockFlag', 'IntField08', 1, 2, NULL, 0, NULL)",
        "(8200030, 8200001, 'Код', 'IntField00', 1, 1, NULL, 0, NULL)",
        "(8200031, 8200001, 'Пусто', 'IntField01', 0, 2, NULL, 0, NULL)",
        "(8200040, 8200002, 'ЛогинПользователя', 'StrField00', 3, 1, NULL, 0, NULL)",
        "(8200050, 8200003, 'Код', 'IntField00', 1, 1, NULL, 0, NULL)",
    };
    for (const char* f : fields)
      qm->ProcessQuery(false,
                       std::string("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, "
                                   "ClsName, ValidateValues, FieldTypeRef) values ") +
                           f);
  }
  void SetUp() override {
    ManagerDbSuite::SetUp();
    manager_ = GetLayersManager(project_);
  }
  // The fixture lets go of its manager reference before the base takes its own part down.
  void TearDown() override {
    manager_ = nullptr;
    ManagerDbSuite::TearDown();
  }
  // Each call makes and opens a layer, so changes to its description, link maps or edit mode stay
  // with the test that made them.
  Ptr<ILayer> OpenLayer() {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(kAlias), 0, layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // Gives access to members that the interfaces do not show. The reference is borrowed from the
  // layer, so the caller must keep the layer for as long as it uses the customizer.
  static TLayerCustomizer& Customizer(ILayer& layer) {
    auto* c = dynamic_cast<TLayerCustomizer*>(layer.GetCustomizer().get());
    if (!c) throw Exception("the layer has not the behaviour's customizer");
    return *c;
  }
  // An event that has no delegate yet counts as zero listeners.
  static int Listeners(ILayer& layer, const char* event) {
    Ptr<IControllerDelegate> d = layer.GetDelegate(event);
    return d ? d->ListenerCount() : 0;
  }
  // A record with Код 1, Примечание and Сумма filled, being edited.
  static TStaticSet& EditedRecord(ILayer& layer) {
    TStaticSet& d = *layer.GetData();
    d.Append();
    d.FieldByName("Код")->SetValue(Variant(1));
    d.FieldByName("Примечание")->SetValue(Variant("заметка"));
    d.FieldByName("Сумма")->SetValue(Variant(10.0));
    // The post makes Код 1 the old value. Without it a later change would count as a first value,
    // and a first value clears nothing. The record comes back in edit state, so the caller has to
    // post or cancel it.
    d.Post();
    d.Edit();
    return d;
  }

  Ptr<TLayersManager> manager_;
};

TEST_F(LayerCustomizerFieldsTest, TypedFieldsStateFieldsAndTheEntityIndex) {
  Ptr<ILayer> layer = OpenLayer();
  TStaticSet& d = *layer->GetData();
  TField* reference = d.FindField("Ссылка");
  ASSERT_TRUE(reference);
  // The companion field exists for the reference only; the plain integer Код gets none.
  ASSERT_TRUE(d.FindField("Ссылка$State")) << "a reference field brings its link-state field";
  EXPECT_EQ(d.FieldByName("Ссылка$State")->DataType(), TFieldType::ftInteger);
  EXPECT_FALSE(d.FindField("Код$State"));
  ASSERT_TRUE(d.FindField("$EntityIndex"));
  // The applied type gives the string type and its size.
  EXPECT_EQ(d.FieldByName("Шифр")->DataType(), TFieldType::ftString);
  // The 20 comes from the detail row of the applied type, since the field's own row gives no size.
  EXPECT_EQ(d.FieldByName("Шифр")->Size(), 20);
  EXPECT_EQ(d.FieldByName("Вид")->DataType(), TFieldType::ftInteger);
  // Fields built from the description carry the customizer's handlers.
  EXPECT_TRUE(static_cast<bool>(d.FieldByName("Код")->OnValidate));
  EXPECT_TRUE(static_cast<bool>(d.FieldByName("Код")->OnChange));
  EXPECT_FALSE(static_cast<bool>(d.FieldByName("$EntityIndex")->OnValidate));
}

TEST_F(LayerCustomizerFieldsTest, EnumerationsAsStringsGetTheirSizesAndNoHandlers) {
  Ptr<ILayer> layer = OpenLayer();
  auto data = Make<TStaticSet>();
  // The customizer fills a dataset apart from the layer's own, so the string form of the
  // enumerations does not reach the data the layer works with.
  Customizer(*layer).CustomizeData(*data, lobEnumsAsStrings);
  struct Case {
    const char* field;
    int size;
  };
  // One value gets 255 characters, while a multi-enumeration gets 8192 because its text can list
  // many names.
  for (const Case& k : {Case{"Вид", 255}, Case{"Виды", 8192}}) {
    SCOPED_TRACE(k.field);
    TField* f = data->FieldByName(k.field);
    EXPECT_EQ(f->DataType(), TFieldType::ftString);
    EXPECT_EQ(f->Size(), k.size);
    EXPECT_FALSE(static_cast<bool>(f->OnValidate));
  }
  EXPECT_EQ(data->FieldByName("Код")->DataType(), TFieldType::ftInteger);
  // The layer's own dataset keeps its handlers.
  TStaticSet& d = *layer->GetData();
  d.Append();
  // The identifier is filled in by a new-record handler, so a value here shows that building the
  // other dataset did not detach the handlers of this one.
  EXPECT_FALSE(d.FieldByName("ID")->IsNull());
  d.Cancel();
}

TEST_F(LayerCustomizerFieldsTest, AFieldWithoutTypeFailsTheLayerInitialization) {
  Ptr<ILayer> layer;
  try {
    // The error is expected from the creation itself; the layer is not opened here.
    manager_->CreateLayer(Variant(kUntypedAlias), 0, layer);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // Only this part of the message is compared, so text around it may vary. It must name the
    // layer, the kind of error and the field.
    EXPECT_NE(std::string(e.what()).find(
                  "Ошибка инициализации слоя \"Тест.ПолеБезТипа\": Exception: Неуказанный тип у поля Пусто"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(LayerCustomizerFieldsTest, ADescriptionWithoutFieldsKeepsOnlyTheEntityIndexAndThePreservedFields) {
  Ptr<ILayer> layer = OpenLayer();
  TStaticSet& d = *layer->GetData();
  d.Close();
  // Two fields that are not in the description: the first is on the customizer's list of preserved
  // fields and survives the rebuild, the second is not and goes.
  AddFieldToDataSet<TStringField>(d, "LockCacheField");
  AddFieldToDataSet<TIntegerField>(d, "Посторонее");
  // The layer's own copy of the description loses every field record.
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  fields->GetData()->EmptyDataSet();
  Customizer(*layer).CustomizeData(d, 0);
  // The order counts as well: the entity index comes first and the preserved field after it.
  EXPECT_EQ(d.FieldNames(), (std::vector<std::string>{"$EntityIndex", "LockCacheField"}));
}

TEST_F(LayerCustomizerFieldsTest, OneValidatorHoweverOftenTheFieldsAreBuilt) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  EXPECT_TRUE(c.ValidatorConnected());
  // The delegate is counted from outside, so a second connection would show even if the
  // customizer's own flag still said connected.
  EXPECT_EQ(Listeners(*layer, "ПроверкаЗначенияВПоле"), 1);
  TStaticSet& d = *layer->GetData();
  // Three more builds, two full and one update. If each build connected a validator, the count
  // below would be 4.
  c.CustomizeData(d, 0);
  c.CustomizeData(d, 0);
  c.CustomizeDataUpdate1(d, 0, "");
  EXPECT_EQ(Listeners(*layer, "ПроверкаЗначенияВПоле"), 1);

  // The validator refuses a text the expression does not match; the field
  // keeps its value.
  d.Open();
  d.Append();
  d.FieldByName("Шифр")->SetValue(Variant("123"));
  // "abc" has no digit for [0-9]+ to match. The exception leaves SetValue before the new text is
  // kept, so "123" is still there.
  EXPECT_THROW(d.FieldByName("Шифр")->SetValue(Variant("abc")), Exception);
  EXPECT_EQ(d.FieldByName("Шифр")->AsString(), "123");
  d.Cancel();
}

TEST_F(LayerCustomizerFieldsTest, AnUpdateReplacesAFieldWhoseClassChangedAndDropsAnUntypedOne) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  TStaticSet& d = *layer->GetData();
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  // The position is remembered by number because the field object is replaced, and a pointer to
  // the old one would be of no use after the update.
  const int noteIndex = d.FieldByName("Примечание")->Index();
  TField* sum = d.FieldByName("Сумма");
  // Find also moves the description to the found record, and SetFieldType writes to the current
  // record. Without the search the type of another field would be changed.
  ASSERT_TRUE(fields->Find("Примечание"));
  fields->SetFieldType(1);  // text becomes an integer
  // Posts the pending change of the description, so that the next search and the update work on a
  // finished record.
  fields->GetData()->CheckBrowseMode();
  ASSERT_TRUE(fields->Find("Сумма"));
  fields->SetFieldType(0);  // gone
  fields->GetData()->CheckBrowseMode();
  c.CustomizeDataUpdate1(d, 0, "");
  TField* note = d.FieldByName("Примечание");
  EXPECT_EQ(note->DataType(), TFieldType::ftInteger);
  EXPECT_EQ(note->Index(), noteIndex) << "the fresh field takes the old one's place";
  EXPECT_TRUE(static_cast<bool>(note->OnValidate));
  // Type 0 fails when a layer is created, but an update just removes the field without an error.
  EXPECT_FALSE(d.FindField("Сумма"));
  (void)sum;
}

TEST_F(LayerCustomizerFieldsTest, AChangedContextFieldClearsTheFieldsThatHangOnIt) {
  struct Case {
    const char* name;
    Variant newValue;
    bool keepReferences;
    bool noteCleared, sumCleared;
  };
  // The map below gives Примечание the number 1 and Сумма 0. Going from 1 to 2 clears only
  // Примечание; going from 1 to null clears both; setting 1 again is no change and clears neither.
  const std::vector<Case> cases = {
      {"another value", Variant(2), false, true, false},
      {"the same value", Variant(1), false, false, false},
      {"emptied", Variant::Null(), false, true, true},
      {"keep references", Variant(2), true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Ptr<ILayer> layer = OpenLayer();
    TLayerCustomizer& c = Customizer(*layer);
    // The map is returned by reference, so the entries added to it below are the ones the change
    // handler of Код reads.
    TClearFieldsMap& inner = c.GetClearFieldsMap("Код");
    TLayerCustomizer::AddClearFieldsMap(inner, "Примечание", 1);
    TLayerCustomizer::AddClearFieldsMap(inner, "Сумма", 0);
    // This context parameter switches the clearing off for the whole layer, although the map is
    // filled and the value really changes.
    if (k.keepReferences) layer->GetContextParams()->SetValue("$System.НеСбрасыватьСсылки", Variant(1));
    TStaticSet& d = EditedRecord(*layer);
    d.FieldByName("Код")->SetValue(k.newValue);
    EXPECT_EQ(d.FieldByName("Примечание")->IsNull(), k.noteCleared);
    EXPECT_EQ(d.FieldByName("Сумма")->IsNull(), k.sumCleared);
    d.Cancel();
    // The record was posted in EditedRecord, so cancelling the edit alone would leave it among the
    // layer's changes for the next case.
    layer->Rollback(false);
  }
}

TEST_F(LayerCustomizerFieldsTest, AFirstValueAndASuspendedChangeClearNothing) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  TLayerCustomizer::AddClearFieldsMap(c.GetClearFieldsMap("Код"), "Примечание", 1);
  auto counter = Make<TCounter>();
  // The layer gets a reference of its own; the test keeps the counter to read it after each
  // change.
  layer->ConnectController("ИзменениеЗначенияВПоле", Ptr<IController>(counter.get()));
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Примечание")->SetValue(Variant("заметка"));
  // Read after Примечание was set, because that change raises the event too; from here on only
  // changes of Код count.
  const int before = counter->count;
  d.FieldByName("Код")->SetValue(Variant(5));  // no old value
  EXPECT_FALSE(d.FieldByName("Примечание")->IsNull());
  EXPECT_EQ(counter->count, before + 1) << "the layer's own event follows the customizer's work";
  d.Post();
  d.Edit();
  // The suspension covers both the clearing and the layer's own event. Код goes from 5 to 6, a
  // change that would otherwise clear Примечание. It has to be switched back on afterwards, or
  // later changes would go unheard as well.
  c.SetEventsSuspended(true);
  d.FieldByName("Код")->SetValue(Variant(6));
  c.SetEventsSuspended(false);
  EXPECT_FALSE(d.FieldByName("Примечание")->IsNull());
  EXPECT_EQ(counter->count, before + 1) << "suspended: no handler at all";
  d.Cancel();
  layer->Rollback(false);
}

TEST_F(LayerCustomizerFieldsTest, AChangeWalksTheLinkedThenTheCalculatedFields) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  std::vector<std::string> log;
  // The info of the changed field itself: it is the one asked to synchronize, while the others are
  // asked to look up.
  auto own = Make<TRecordingInfo>("Код", &log);
  auto linked = Make<TRecordingInfo>("Примечание", &log);
  linked->AddLinkedField("Код", "Код", lfActive);
  auto passive = Make<TRecordingInfo>("Вид", &log);
  // Linked to the same field but without lfActive, so the walk passes it by and "Вид" does not
  // appear in the log.
  passive->AddLinkedField("Код", "Код", 0);
  auto calc = Make<TRecordingInfo>("Сумма", &log);
  // A calculated field is found through the second name, the field it depends on.
  calc->AddLinkedField("LayerCalc", "Код", lfActive);
  c.LinkedFields().ReplaceList({{"Код", own}, {"Примечание", linked}, {"Вид", passive}});
  c.CalcFields().ReplaceList({{"Сумма", calc}});
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Код")->SetValue(Variant(3));
  // Setting 3 asks Примечание twice, once while validating and once after the change. Between the
  // two, Код synchronizes its own values, and the calculated Сумма comes last, so it sees the
  // linked fields already updated.
  EXPECT_EQ(log, (std::vector<std::string>{"Примечание.Lookup(Код)",  // validation: any other kind looks up
                                           "Код.Synchronize", "Примечание.Lookup(Код)", "Сумма.Lookup(Код)"}));
  log.clear();
  d.FieldByName("Код")->SetValue(Variant::Null());
  // Emptying the field still runs both lookups and the calculated field, so what depends on it can
  // follow; only the synchronize step is left out.
  EXPECT_EQ(log, (std::vector<std::string>{"Примечание.Lookup(Код)", "Примечание.Lookup(Код)", "Сумма.Lookup(Код)"}))
      << "a null field synchronizes nothing";
  d.Cancel();
}

TEST_F(LayerCustomizerFieldsTest, ValidationAsksTheLinkedFieldsAndTheHandbooks) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  std::vector<std::string> log;
  TStaticSet& d = *layer->GetData();
  d.Append();

  // "Ссылка" validates its values: its own info may refuse the change.
  auto own = Make<TRecordingInfo>("Ссылка", &log);
  // The double fills its message and returns false, and the customizer has to turn that into an
  // exception with exactly this text.
  own->refuseParent = true;
  c.LinkedFields().ReplaceList({{"Ссылка", own}});
  try {
    d.FieldByName("Ссылка")->SetValue(Variant(7));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "отказ Ссылка");
  }
  // The field was empty before the attempt and must be empty after it.
  EXPECT_TRUE(d.FieldByName("Ссылка")->IsNull());

  struct Case {
    const char* name;
    const char* handbookField;  // the field the handbook serves
    const char* changed;        // its active link
    int refusals;
    bool stale;
    bool raises;
    int refreshed;
  };
  // A handbook of a field with validated values is strict: a refusal refreshes it and asks once
  // more, and a second refusal raises. With one refusal the second question passes, with two it
  // does not. For a plain field the refusal is dropped and the value is stored; it is refreshed
  // only when stale. The last case shows that strictness goes by the field the handbook serves,
  // not by the one that changed.
  const std::vector<Case> cases = {
      {"reference refused twice", "Ссылка", "Ссылка", 2, false, true, 1},
      {"reference accepted after a refresh", "Ссылка", "Ссылка", 1, false, false, 1},
      {"plain field refused: dropped", "Примечание", "Примечание", 5, false, false, 0},
      {"stale plain handbook refreshed", "Примечание", "Примечание", 1, true, false, 1},
      {"reference handbook refusing another field", "Ссылка", "Примечание", 5, false, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The map is emptied before the field is cleared, so the handbook of the previous case is not
    // asked about the clearing and its counts stay as they were.
    c.LinkedFields().ReplaceList({});
    d.FieldByName(k.changed)->Clear();
    auto handbook = Make<TRefusingHandbook>(k.handbookField, &log);
    handbook->AddLinkedField("ID", k.changed, lfActive);
    handbook->refusals = k.refusals;
    handbook->stale = k.stale;
    c.LinkedFields().ReplaceList({{k.handbookField, handbook}});
    bool raised = false;
    try {
      // The same text goes to the integer Ссылка and to the string Примечание, so one expected
      // message fits every case that raises.
      d.FieldByName(k.changed)->SetValue(Variant("42"));
    } catch (const Exception& e) {
      raised = true;
      EXPECT_STREQ(e.what(), "В справочнике нет 42");
    }
    EXPECT_EQ(raised, k.raises);
    EXPECT_EQ(handbook->refreshed, k.refreshed);
    EXPECT_EQ(d.FieldByName(k.changed)->IsNull(), k.raises) << "a refused value is not stored";
  }
  d.Cancel();
}

TEST_F(LayerCustomizerFieldsTest, ThePainterHearsOfPostsAndDropsACancelledRecord) {
  Ptr<ILayer> layer = OpenLayer();
  auto* painter = dynamic_cast<TLayerPainter*>(layer->GetPainterObj().get());
  ASSERT_TRUE(painter) << "the layers of the manager have a painter";
  auto heard = Make<TCounter>();
  // Listening on the painter and not on the layer shows that the customizer passes the dataset's
  // event on.
  painter->ConnectController(kCellPropsEvent, Ptr<IController>(heard.get()));
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Код")->SetValue(Variant(1));
  d.Post();
  // One event for the whole of append, set and post: the steps before the post raise none here.
  EXPECT_EQ(heard->count, 1);
  EXPECT_EQ(heard->lastEvent, "ПослеПринятияИзменений");

  // Paint rows are found by record identifier and field name, so the identifier is read while the
  // record is current.
  const int id = d.FieldByName("ID")->AsInteger();
  painter->StartUpdates();
  Ptr<ILayerPaintProps> props = painter->PropsNew();
  props->Set_BgColor(255);
  painter->Write(id, "Код", props);
  ASSERT_TRUE(painter->FindRecord(id, "Код"));
  // Reverting drops the record's changes, and the painter has to drop its row for the same record,
  // or the colour would stay behind without it.
  d.RevertRecord();
  EXPECT_FALSE(painter->FindRecord(id, "Код")) << "the record's paint rows go with its changes";
  layer->Rollback(false);
}

TEST_F(LayerCustomizerFieldsTest, WhetherAFieldMayBeChanged) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  TStaticSet& d = EditedRecord(*layer);
  // Posted at once, because each case below starts its own edit.
  d.Post();
  struct Case {
    const char* field;
    int editMode;
    Variant lock, lockFlag, task;
    bool lockEditable;
    bool expected;
  };
  const Variant n = Variant::Null();
  // The values are field, edit mode, Lock, LockFlag, TaskRef, whether lock fields may be edited,
  // and the result. Service columns and the role 3 field are refused even in mode 1. Код with Lock
  // 1 and LockFlag 0 may change, with 0 and 1 it may not. LayerVersion may change while TaskRef is
  // null and is refused once it holds 5.
  const std::vector<Case> cases = {
      {"_Tree", 1, 0, 0, n, true, false},
      {"_AutoGroupData", 1, 0, 0, n, true, false},
      {"Роль3", 1, 0, 0, n, true, false},
      {"Код", 0, 0, 0, n, false, false},
      {"Код", 1, 0, 0, n, false, true},
      {"Код", 2, 0, 0, n, false, true},
      {"Код", 1, 1, 0, n, false, true},  // "LockFlag" 0 decides: not locked
      {"Код", 1, 0, 1, n, false, false},
      {"Lock", 1, 0, 0, n, false, false},
      {"Lock", 0, 0, 1, n, true, true},  // lock fields: only the flag counts
      {"LockFlag", 1, 0, 0, n, true, true},
      {"LayerVersion", 1, 0, 0, n, false, true},
      {"LayerVersion", 1, 0, 0, Variant(5), false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.field) + " mode " + std::to_string(k.editMode));
    c.SetEditMode(static_cast<TLayerEditMode>(k.editMode));
    c.SetLockFieldsEditable(k.lockEditable);
    d.Edit();
    // The values are written straight into the dataset even in mode 0 or with the lock set: the
    // test relies on the permission being a question for callers to ask, not something SetValue
    // enforces.
    d.FieldByName("Lock")->SetValue(k.lock);
    d.FieldByName("LockFlag")->SetValue(k.lockFlag);
    d.FieldByName("TaskRef")->SetValue(k.task);
    d.Post();
    EXPECT_EQ(c.CanModifyField(k.field, &d, true), k.expected);
  }
  layer->Rollback(false);

  Ptr<ILayer> readOnly;
  manager_->CreateLayer(Variant("Тест.ТолькоЧтение"), 0, readOnly);
  // Mode 1 would allow Код in an ordinary layer, so the refusal comes from the layer being
  // read-only.
  Customizer(*readOnly).SetEditMode(1);
  EXPECT_FALSE(Customizer(*readOnly).CanModifyField("Код", readOnly->GetData(), true));
}

// A column is editable when its field is and it is not read-only; a
// read-only one still changes through its list (enumerations, sets, flags).
TEST_F(LayerCustomizerFieldsTest, AColumnIsEditableWhenItsFieldIsAndItIsNotReadOnly) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  c.SetEditMode(1);
  TStaticSet& d = EditedRecord(*layer);
  d.Post();
  TGridHolder grid = NewTestGrid(&d);
  struct Case {
    const char* field;
    bool readOnly;
    bool expected;
  };
  // "Нет" is not a field of the dataset, so only the column's own read-only flag decides. Роль3 is
  // refused although its column is not read-only.
  const std::vector<Case> cases = {
      {"Код", false, true},      {"Код", true, false},  {"Роль3", false, false},
      {"Нет", false, true},      {"Нет", true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.field) + (k.readOnly ? " read-only" : ""));
    EXPECT_EQ(c.CanModifyColumn(*AddTestGridColumn(*grid, k.field, k.readOnly), true), k.expected);
  }
  // Same field and same read-only flag as the refused case above; the pick list alone turns the
  // answer around.
  TColumn* listed = AddTestGridColumn(*grid, "Код", true);
  listed->PickList = {"1", "2"};
  EXPECT_TRUE(c.CanModifyColumn(*listed, true));
  TColumn* checked = AddTestGridColumn(*grid, "Код", true);
  // The check-list option has the same effect as a pick list, with no list filled in.
  checked->Options |= coCheckList;
  EXPECT_TRUE(c.CanModifyColumn(*checked, true));
  layer->Rollback(false);
}

TEST_F(LayerCustomizerFieldsTest, TheGridSwitchesToAStagingBufferAndBack) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  TStaticSet& d = EditedRecord(*layer);
  d.Post();
  // The identifier is kept because the buffer is another dataset with its own position; the record
  // has to be found again in each.
  const Variant id = d.FieldByName("ID")->Value();
  TGridHolder grid = NewTestGrid(&d);
  struct Case {
    const char* name;
    int leaveFlags;
    double expected;
  };
  for (const Case& k : {Case{"thrown away", 0, 10.0}}) {
    SCOPED_TRACE(k.name);
    // The first argument is a set of flags, and with no buffer present 1 creates one and shows it
    // in the grid.
    c.SwitchLayerViewToBuffer(1, grid.get(), nullptr);
    ASSERT_TRUE(c.GetLayerViewBuffer());
    TStaticSet* shown = TestGridDataSet(*grid);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, &d);
    EXPECT_EQ(TestGridColor(*grid), 16759739);
    // Finding the record here shows that the buffer was filled from the layer's data.
    ASSERT_TRUE(shown->Locate("ID", id));
    shown->Edit();
    shown->FieldByName("Сумма")->SetValue(Variant(25.0));
    shown->Post();
    // Called again with flags 0, it leaves the buffer: the 25 typed there is thrown away, the grid
    // shows the layer's dataset again and Сумма is still 10.
    c.SwitchLayerViewToBuffer(k.leaveFlags, grid.get(), nullptr);
    EXPECT_FALSE(c.GetLayerViewBuffer());
    EXPECT_EQ(TestGridDataSet(*grid), &d);
    ASSERT_TRUE(d.Locate("ID", id));
    EXPECT_DOUBLE_EQ(d.FieldByName("Сумма")->AsFloat(), k.expected);
  }
  // Leaving without a buffer changes nothing.
  c.SwitchLayerViewToBuffer(2, grid.get(), nullptr);
  EXPECT_EQ(TestGridDataSet(*grid), &d);
  layer->Rollback(false);
}

TEST_F(LayerCustomizerFieldsTest, TheUserLayerIsMadeOnce) {
  Ptr<ILayer> layer = OpenLayer();
  TLayerCustomizer& c = Customizer(*layer);
  Ptr<ILayer> users = c.GetUserLayer();
  ASSERT_TRUE(users);
  EXPECT_EQ(users->GetAlias(), "Платформа.Права.Пользователи");
  // The pointers are compared, so a second layer with the same alias would not pass.
  EXPECT_EQ(c.GetUserLayer().get(), users.get());
  EXPECT_EQ(Customizer(*OpenLayer()).GetUserLayer().get(), users.get()) << "one for every layer of the manager";
}

}  // namespace
}  // namespace vt
