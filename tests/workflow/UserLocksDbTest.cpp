// User record locks: the toggle's rules, the edit answers along the header
// chain through the registered names, and two workplaces locking one record.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/SidePictures.h"
#include "lib/workflow/RightSystemInfo.h"
#include "lib/workflow/UserLocks.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"

namespace vt {
namespace {

constexpr std::int64_t kIvanovUserLocksDbTest = 8780101;

void Force(TStaticSet& data, const char* field, const Variant& v) {
  TField* f = data.FieldByName(field);
  f->SetReadOnly(false);
  if (v.IsClear())
    f->Clear();
  else
    f->SetValue(v);
  f->SetReadOnly(true);
}

// A one-record dataset with the lock fields.
std::unique_ptr<TStaticSet> LockRecord(const Variant& status, const std::string& info) {
  auto ds = std::make_unique<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*ds, "LockStatus");
  AddFieldToDataSet<TStringField>(*ds, "LockInfo", 255);
  ds->Open();
  ds->Append();
  if (!status.IsClear()) ds->FieldByName("LockStatus")->SetValue(status);
  ds->FieldByName("LockInfo")->SetAsString(info);
  ds->Post();
  return ds;
}

TEST(UserLocks, ToggleStateTable) {
  const struct {
    const char* name;
    Variant status;
    const char* info;
    const char* login;
    int click;
    bool mayLock;
    int newStatus;
    const char* newInfo;
    const char* error;
  } cases[] = {
      {"lock a free record", Variant::Null(), "", "petrov", 1, true, 1, "petrov", ""},
      {"lock with details a free record", Variant(0), "", "petrov", 2, true, 2, "petrov", ""},
      {"lock without the right", Variant(0), "", "petrov", 1, false, 0, "", "Вы не можете установить блокировку т.к. у вас нет прав"},
      {"the locker unlocks", Variant(1), "petrov", "PETROV", 1, false, 0, "", ""},
      {"another user unlocks", Variant(1), "petrov", "ivanov", 1, true, 1, "petrov", "Вы не можете снять блокировку, т.к. не вы заблокировали"},
      {"the administrator unlocks", Variant(2), "petrov", "kovrat", 2, false, 0, "", ""},
      {"the locker changes the kind", Variant(1), "petrov", "petrov", 2, true, 2, "petrov", ""},
      {"the locker changes the kind without the right", Variant(1), "petrov", "petrov", 2, false, 1, "petrov", "Вы не можете установить блокировку т.к. у вас нет прав"},
      {"another user changes the kind", Variant(2), "petrov", "ivanov", 1, true, 2, "petrov", "Вы не можете изменить тип блокировки, т.к. не вы заблокировали"},
      {"the administrator changes the kind", Variant(2), "petrov", "KovRat", 1, true, 1, "KovRat", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = LockRecord(c.status, c.info);
    std::string error;
    try {
      SetLockStatusAndInfo(*ds, c.click, c.login, [&c] { return c.mayLock; });
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ds->FieldByName("LockStatus")->IsNull() ? 0 : ds->FieldByName("LockStatus")->AsInteger(), c.newStatus);
    EXPECT_EQ(ds->FieldByName("LockInfo")->AsString(), c.newInfo);
  }
  auto ds = LockRecord(Variant(0), "");
  EXPECT_THROW(SetLockStatusAndInfo(*ds, 0, "petrov", [] { return true; }), EBaseException);
}

// The administrator logins are the setting's, compared ignoring case.
TEST(UserLocks, AdministratorLoginsSetting) {
  const std::vector<std::string> saved = BudgetAdminLogins();
  EXPECT_TRUE(IsLockAdministrator("kovrat"));
  SetBudgetAdminLogins({"Admin"});
  EXPECT_FALSE(IsLockAdministrator("KOVRAT"));
  EXPECT_TRUE(IsLockAdministrator("ADMIN"));
  SetBudgetAdminLogins(saved);
}

class UserLocksDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo);
    SetModuleInitRoutine("uUserLocks", &InitModule_uUserLocks);
    savedSave_ = LayerSaveHooks();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    DemoDbSuite::SetUp();
    project_->SetRightInfo(Ptr<IRightInfo>(NewRightInfo("ivanov", kIvanovUserLocksDbTest, false)));
  }
  void TearDown() override {
    DemoDbSuite::TearDown();
    LayerSaveHooks() = savedSave_;
  }

  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    layer->Open(nullptr, false);
    return layer;
  }

  static bool Ask(const char* name, ILayer& layer, const char* field = nullptr) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(&layer))}});
    if (field) bag->Set_Value("ИмяПоля", Variant(std::string(field)));
    CreateController(name)->Perform(bag.get());
    return bag->Get_Value(kResultParam).AsBool();
  }

  TLayerSaveHooks savedSave_;
};

// The answers by the header's and the record's own status: a header with
// status 2 locks its detail rows for change, delete and insert, status 1
// does not; role-0 fields stay writable; a negative status allows change,
// not delete.
TEST_F(UserLocksDbTest, EditAnswersAlongTheHeaderChain) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* head = requests->GetData();
  ASSERT_TRUE(head->Locate("Номер", Variant(std::string("З-002"))));
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  ASSERT_TRUE(lines);
  TStaticSet* rows = lines->GetData();
  ASSERT_FALSE(rows->IsEmpty());
  const struct {
    const char* name;
    Variant header, own;
    bool modify, modifyRole0, del, insert;
  } cases[] = {
      {"free", Variant::Null(), Variant::Null(), true, true, true, true},
      {"header locked", Variant(1), Variant(0), true, true, true, true},
      {"header locked with details", Variant(2), Variant(0), false, true, false, false},
      {"own lock", Variant(0), Variant(1), false, true, false, true},
      {"own lock with details", Variant::Null(), Variant(2), false, true, false, true},
      {"negative status", Variant(0), Variant(-1), true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    head->Edit();
    Force(*head, "LockStatus", c.header);
    head->Post();
    rows->First();
    rows->Edit();
    Force(*rows, "LockStatus", c.own);
    rows->Post();
    EXPECT_EQ(Ask(userlocks::kCanModifyField, *lines, "Сумма"), c.modify);
    EXPECT_EQ(Ask(userlocks::kCanModifyField, *lines, "LockInfo"), c.modifyRole0);
    EXPECT_EQ(Ask(userlocks::kCanModifyField, *lines, "LockStatus"), true);
    EXPECT_EQ(Ask(userlocks::kCanDelete, *lines), c.del);
    EXPECT_EQ(Ask(userlocks::kCanInsert, *lines), c.insert);
  }
  EXPECT_FALSE(Ask(userlocks::kCanModifyField, *lines, "НетТакогоПоля"));
  EXPECT_EQ(TopmostHeader(*lines), requests);
  EXPECT_EQ(TopmostHeader(*requests), requests);
}

// Two workplaces lock one record: the first save wins, the second gets the
// stale-data error, and the stored LockInfo is the winner's.
TEST_F(UserLocksDbTest, TwoWorkplacesLockOneRecord) {
  const Variant name(std::string("Общая смета"));
  Ptr<ILayer> first = Open("Демо.Сметы");
  Ptr<ILayer> second = Open("Демо.Сметы");
  ASSERT_TRUE(first->GetData()->Locate("Наименование", name));
  ASSERT_TRUE(second->GetData()->Locate("Наименование", name));
  // Read-only (edit mode 0) the user has no right to lock.
  EXPECT_FALSE(HasRightsOnLock(*first));
  first->SetEditMode(1);
  EXPECT_TRUE(HasRightsOnLock(*first));
  ToggleUserLock(*first, 1);
  SetLockStatusAndInfo(*second->GetData(), 2, "petrov", [] { return true; });
  first->Commit(true);
  std::string error;
  try {
    second->Commit(true);
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("Возможно, другой пользователь уже изменил или удалил сохраняемые данные."), std::string::npos)
      << error;
  Ptr<ILayer> stored = Open("Демо.Сметы");
  ASSERT_TRUE(stored->GetData()->Locate("Наименование", name));
  EXPECT_EQ(stored->GetData()->FieldByName("LockStatus")->AsInteger(), 1);
  EXPECT_EQ(stored->GetData()->FieldByName("LockInfo")->AsString(), "ivanov");
  // The locker unlocks again (no right to lock needed).
  ToggleUserLock(*stored, 1);
  stored->Commit(true);
}

std::unique_ptr<TCoolGrid> NewGrid(TStaticSet* data) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
  auto grid = std::make_unique<TCoolGrid>();
  grid->SetDataSet(data);
  return grid;
}

int ItemsCaptioned(TPopupMenu& menu, const std::string& caption) {
  int n = 0;
  for (int i = 0; i < menu.Items().Count(); ++i) n += menu.Items().Items(i)->Caption() == caption;
  return n;
}

// The menu items are added once however often the grid is set up; the
// item with details only for a layer with details; Ctrl+B and Ctrl+N on
// key-up toggle with 1 and 2 (Ctrl+N also without the item).
TEST_F(UserLocksDbTest, GridSetUpMenuAndKeys) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILayer> estimates = Open("Демо.Сметы");
  estimates->SetEditMode(1);
  auto requestsGrid = NewGrid(requests->GetData());
  auto estimatesGrid = NewGrid(estimates->GetData());
  auto setUp = [](TCoolGrid& grid, ILayer& layer) {
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(&grid)}, {kLayerParam, Variant(Ptr<IInterface>(&layer))}});
    CreateController(userlocks::kSetUpGrid)->Perform(bag.get());
  };
  setUp(*requestsGrid, *requests);
  setUp(*requestsGrid, *requests);
  setUp(*estimatesGrid, *estimates);
  ASSERT_TRUE(requestsGrid->PopupMenu());
  EXPECT_EQ(ItemsCaptioned(*requestsGrid->PopupMenu(), userlocks::kLockItemCaption), 1);
  EXPECT_EQ(ItemsCaptioned(*requestsGrid->PopupMenu(), userlocks::kLockWithDetailsItemCaption), 1);
  ASSERT_TRUE(estimatesGrid->PopupMenu());
  EXPECT_EQ(ItemsCaptioned(*estimatesGrid->PopupMenu(), userlocks::kLockItemCaption), 1);
  EXPECT_EQ(ItemsCaptioned(*estimatesGrid->PopupMenu(), userlocks::kLockWithDetailsItemCaption), 0);

  TStaticSet* data = estimates->GetData();
  ASSERT_TRUE(data->Locate("Наименование", Variant(std::string("Общая смета"))));
  TField* status = data->FieldByName("LockStatus");
  int key = 78;
  estimatesGrid->OnKeyUp(estimatesGrid.get(), key, 0);  // no Ctrl: nothing
  EXPECT_TRUE(status->IsNull() || status->AsInteger() == 0);
  estimatesGrid->OnKeyUp(estimatesGrid.get(), key, ssCtrl);
  EXPECT_EQ(status->AsInteger(), 2);
  EXPECT_EQ(data->FieldByName("LockInfo")->AsString(), "ivanov");
  key = 66;  // the kind changes to 1
  estimatesGrid->OnKeyUp(estimatesGrid.get(), key, ssCtrl);
  EXPECT_EQ(status->AsInteger(), 1);
  estimatesGrid->PopupMenu()->Items().Find(userlocks::kLockItemCaption)->Click();  // unlock
  EXPECT_EQ(status->AsInteger(), 0);
  EXPECT_EQ(data->FieldByName("LockInfo")->AsString(), "");
  requestsGrid.reset();
  estimatesGrid.reset();
}

// The picture index and hint by the effective status; the first index is
// kept in the cache; a grid without a dataset leaves the answers alone.
TEST_F(UserLocksDbTest, LockImageIndexAndHint) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* head = requests->GetData();
  ASSERT_TRUE(head->Locate("Номер", Variant(std::string("З-002"))));
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  TStaticSet* rows = lines->GetData();
  rows->First();
  auto grid = NewGrid(rows);
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  const struct {
    const char* name;
    Variant header, own;
    const char* info;
    int index;
    const char* hint;
  } cases[] = {
      {"free", Variant::Null(), Variant::Null(), "", -1, ""},
      {"locked", Variant(0), Variant(1), "petrov", 0, "Заблокирована пользователем petrov"},
      {"locked with details", Variant(1), Variant(2), "petrov", 1,
       "Заблокирована вместе с детализациями пользователем petrov"},
      {"locked from the header", Variant(2), Variant(1), "petrov", 1, "Заблокирована от заголовка"},
      {"locked from the header, own free", Variant(2), Variant::Null(), "", 1, "Заблокирована от заголовка"},
      {"negative", Variant(0), Variant(-1), "", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    head->Edit();
    Force(*head, "LockStatus", c.header);
    head->Post();
    rows->Edit();
    Force(*rows, "LockStatus", c.own);
    Force(*rows, "LockInfo", Variant(std::string(c.info)));
    rows->Post();
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid.get())},
                                       {"Кэш", Variant(Ptr<IInterface>(cache))},
                                       {kLayerParam, Variant(Ptr<IInterface>(lines))}});
    CreateController(userlocks::kGetLockImageIndex)->Perform(bag.get());
    EXPECT_EQ(bag->Get_Value("Индекс").AsInt64(), c.index);
    EXPECT_EQ(bag->Get_Value("Хинт").AsString(), c.hint);
  }
  EXPECT_TRUE(cache->Contains(userlocks::kFirstImageIndexKey));
  grid->SetDataSet(nullptr);
  Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid.get())},
                                     {"Кэш", Variant(Ptr<IInterface>(cache))},
                                     {kLayerParam, Variant(Ptr<IInterface>(lines))},
                                     {"Индекс", Variant(7)}});
  CreateController(userlocks::kGetLockImageIndex)->Perform(bag.get());
  EXPECT_EQ(bag->Get_Value("Индекс").AsInt64(), 7);
  EXPECT_FALSE(bag->CheckValue("Хинт"));
}

// The detail-picture binds of the demo definitions, with and without the
// details button: the rows of the grid view ("Грид") get the lock picture
// and hint of their record in "Слой", the first index kept in the bind's
// own cache.
TEST_F(UserLocksDbTest, DetailPicturesBindGivesGridRowsTheirLockPicture) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* head = requests->GetData();
  ASSERT_TRUE(head->Locate("Номер", Variant(std::string("З-002"))));
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  TStaticSet* rows = lines->GetData();
  rows->First();
  auto grid = NewGrid(rows);
  Ptr<TCoolGridView> view = Make<TCoolGridView>(grid.get(), false);
  for (const char* name : {userlocks::kSidePicturesBind, userlocks::kSidePicturesWithDetailsBind}) {
    SCOPED_TRACE(name);
    Ptr<IObjectsBind> bind;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IObjectsBind>(name, bind));
    bind->Set_Obj("Грид", Ptr<IInterface>(static_cast<IObject*>(view.get())));
    bind->Set_Obj("Слой", Ptr<IInterface>(lines));
    ASSERT_TRUE(bind->Connect());
    TImageList* images = grid->RecordImages();
    const int first = images ? images->Count() : 0;
    const struct {
      Variant header, own;
      int index;
      const char* hint;
    } cases[] = {
        {Variant(2), Variant(0), first + 1, "Заблокирована от заголовка"},
        {Variant(0), Variant(1), first, "Заблокирована пользователем petrov"},
        {Variant(0), Variant(0), -1, ""},
    };
    for (const auto& c : cases) {
      head->Edit();
      Force(*head, "LockStatus", c.header);
      head->Post();
      rows->Edit();
      Force(*rows, "LockStatus", c.own);
      Force(*rows, "LockInfo", Variant(std::string("petrov")));
      rows->Post();
      std::vector<int> indexes;
      std::string hint;
      ASSERT_TRUE(grid->OnGetImageIndex);
      grid->OnGetImageIndex(grid.get(), [&](const std::vector<int>& i, const std::string& h) {
        indexes = i;
        hint = h;
      });
      ASSERT_EQ(indexes.size(), 1u);
      EXPECT_EQ(indexes[0], c.index);
      EXPECT_EQ(hint, c.hint);
    }
    Query<IObject>(bind)->Finalize();
  }
  view->Finalize();
}

// The failures of the binds in a database without the user-lock bind
// definitions (hidden for the test's span) and without the picture
// collection: each names what is missing and keeps nothing; a detail that
// is not part of the document binds nothing.
TEST_F(UserLocksDbTest, BindFailuresNameWhatIsMissing) {
  struct HiddenDefinitions {
    HiddenDefinitions() {
      Exec("UPDATE LayerData SET StrField00 = 'x.' || StrField00 WHERE LayerRef = 37038 AND ID IN (8490010, "
           "8490074, 8490075)");
    }
    ~HiddenDefinitions() {
      Exec("UPDATE LayerData SET StrField00 = SUBSTRING(StrField00 FROM 3) WHERE LayerRef = 37038 AND ID IN "
           "(8490010, 8490074, 8490075)");
    }
  } hidden;
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  auto errorOf = [](const char* name, const Ptr<IParamValues>& bag) -> std::string {
    try {
      CreateController(name)->Perform(bag.get());
    } catch (const EBaseException& e) {
      return e.MethodName() + ": " + e.BareMessage();
    }
    return "";
  };
  const Variant layer{Ptr<IInterface>(requests)};
  const Variant cacheValue{Ptr<IInterface>(cache)};
  Ptr<IInterface> schema(Make<TSidePictures>());
  EXPECT_EQ(errorOf(userlocks::kAddSidePictures,
                    NewParams({{"СхемаБоковыхКартинок", Variant(schema)}, {"Кэш", cacheValue}, {kLayerParam, layer}})),
            "Perform: Не удалось получить коллекцию картинок из ветки реестра : %root%\\Ресурсы\\Наборы "
            "картинок\\СостоянияДокументов\\ПользовательскиеБлокировки");
  auto detailBag = [&](const char* name) {
    return NewParams({{kLayerParam, layer},
                      {"Детализация", Variant(Ptr<IInterface>(lines))},
                      {"Кэш", cacheValue},
                      {"ИмяДетализации", Variant(std::string(name))}});
  };
  EXPECT_EQ(errorOf(userlocks::kOnCreateDetail, detailBag("Строки")),
            "Perform: Не удалось найти связь Платформа.ПользовательскиеБлокировки.АспектКСлою");
  EXPECT_EQ(errorOf(userlocks::kOnCreateDetail, detailBag("Номер")), "");
  EXPECT_EQ(errorOf(userlocks::kConnectImagesToDetail,
                    NewParams({{"Кэш", cacheValue}, {"ПредставлениеДетали", Variant()}, {kLayerParam, layer}})),
            "Perform: Не удалось создать связь");
  EXPECT_EQ(cache->Get_Count(), 0);
}

// With the demo definitions, a detail view without the details button gets
// the bind without details, kept in the cache under its one name however
// often it is asked.
TEST_F(UserLocksDbTest, DetailPicturesBindKeptUnderItsName) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  for (int i = 0; i < 2; ++i) {
    Ptr<IParamValues> bag = NewParams({{"Кэш", Variant(Ptr<IInterface>(cache))},
                                       {"ПредставлениеДетали", Variant()},
                                       {kLayerParam, Variant(Ptr<IInterface>(requests))}});
    CreateController(userlocks::kConnectImagesToDetail)->Perform(bag.get());
  }
  ASSERT_EQ(cache->Get_Count(), 1);
  Ptr<IObject> bind = cache->Get("DetailUserLockImagesBind").AsItf<IObject>();
  ASSERT_TRUE(bind);
  EXPECT_EQ(bind->Get_ObjectName(), userlocks::kSidePicturesBind);
  cache->Finalize();
  EXPECT_TRUE(bind->Finalized());
}

namespace {

// The layer's own answers to its three edit questions, as a grid and the
// host ask them.
struct Answers {
  bool modify, modifyRole0, del, insert;
  bool operator==(const Answers&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answers& a) {
  return out << "{modify " << a.modify << ", role 0 " << a.modifyRole0 << ", delete " << a.del << ", insert "
             << a.insert << "}";
}
bool AskedEvent(ILayer& layer, const char* event, const char* answer) {
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(&layer))}});
  layer.FireEvent(event, bag.get());
  return !bag->CheckValue(answer) || bag->Get_Value(answer).AsBool();
}
Answers LayerAnswers(ILayer& layer, const char* field, const char* role0Field) {
  auto* own = dynamic_cast<TLayer*>(&layer);
  return {own->CanModifyField(field, true), own->CanModifyField(role0Field, true),
          AskedEvent(layer, "МожноУдалить", "УдалениеРазрешено"), AskedEvent(layer, "МожноВставить", "ВставкаРазрешена")};
}

}  // namespace

// The detail bind of the demo definition: a detail that is part of the
// document gets the bind, keyed in the cache by a number that never
// repeats; the bind ties the detail's own edit questions to the lock of its
// header; finalizing the cache unties them.
TEST_F(UserLocksDbTest, DetailBindTiesTheDetailToItsHeadersLock) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* head = requests->GetData();
  ASSERT_TRUE(head->Locate("Номер", Variant(std::string("З-002"))));
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  ASSERT_TRUE(lines);
  ASSERT_FALSE(lines->GetData()->IsEmpty());
  head->Edit();
  Force(*head, "LockStatus", Variant(2));
  head->Post();
  const Answers free{true, true, true, true};
  // The demo's requests carry no user-lock bind of their own.
  EXPECT_EQ(LayerAnswers(*lines, "Сумма", "LockInfo"), free);

  Ptr<IObjectCache> cache(Make<TObjectCache>());
  auto bindDetail = [&] {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(requests))},
                                       {"Детализация", Variant(Ptr<IInterface>(lines))},
                                       {"Кэш", Variant(Ptr<IInterface>(cache))},
                                       {"ИмяДетализации", Variant(std::string("Строки"))}});
    CreateController(userlocks::kOnCreateDetail)->Perform(bag.get());
  };
  bindDetail();
  bindDetail();
  ASSERT_EQ(cache->Get_Count(), 2);
  const std::vector<std::string> keys = cache->GetValues()->GetNames();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_NE(keys[0], keys[1]);
  for (const std::string& key : keys) EXPECT_EQ(key.rfind("DetailBind", 0), 0u) << key;

  EXPECT_EQ(LayerAnswers(*lines, "Сумма", "LockInfo"), (Answers{false, true, false, false}));
  head->Edit();
  Force(*head, "LockStatus", Variant(1));
  head->Post();
  EXPECT_EQ(LayerAnswers(*lines, "Сумма", "LockInfo"), free);
  head->Edit();
  Force(*head, "LockStatus", Variant(2));
  head->Post();
  cache->Finalize();
  EXPECT_EQ(LayerAnswers(*lines, "Сумма", "LockInfo"), free);
}

// "Демо.Сметы" carries the user-lock bind as an aspect of its record in the
// layers handbook: every layer made of it answers its edit questions from
// the lock of its current record.
TEST_F(UserLocksDbTest, EstimatesAnswerFromTheirLock) {
  Ptr<ILayer> estimates = Open("Демо.Сметы");
  TStaticSet* data = estimates->GetData();
  ASSERT_TRUE(data->Locate("Наименование", Variant(std::string("Общая смета"))));
  const struct {
    const char* name;
    Variant status;
    Answers answers;
  } cases[] = {
      {"free", Variant::Null(), {true, true, true, true}},
      {"locked", Variant(1), {false, true, false, true}},
      {"locked with details", Variant(2), {false, true, false, true}},
      {"negative", Variant(-1), {true, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data->Edit();
    Force(*data, "LockStatus", c.status);
    data->Post();
    EXPECT_EQ(LayerAnswers(*estimates, "Сумма", "LockInfo"), c.answers);
  }
}

// Only the layers the handbook gives the bind keep user locks; on them every
// save checks the records as the database holds them, whatever asked or did
// not ask the layer's questions before: another workplace's change of a
// locked record's field, its deletion and the clearing of another user's
// lock are refused naming the locker, and nothing reaches the database.
TEST_F(UserLocksDbTest, SavesOfLockedRecordsAreRefusedWhateverTheRoad) {
  EXPECT_TRUE(CarriesUserLockBind("Демо.Сметы"));
  EXPECT_FALSE(CarriesUserLockBind("Бюджет.Заявки"));
  EXPECT_FALSE(CarriesUserLockBind("Бюджет.Заявки.Строки"));
  Ptr<ILayer> organizations = Open("НСИ.Организации");
  organizations->SetEditMode(1);
  ASSERT_FALSE(organizations->GetData()->IsEmpty());
  EXPECT_FALSE(SupportsUserLocks(*organizations));
  try {
    ToggleUserLock(*organizations, 1);
    ADD_FAILURE() << "a lock on a layer without the bind";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "слой НСИ.Организации не поддерживает пользовательские блокировки");
  }
  EXPECT_EQ(organizations->GetData()->FieldByName("LockStatus")->AsInteger(), 0);

  // petrov's lock, as his workplace saved it; ivanov works on.
  const Variant name(std::string("Общая смета"));
  Ptr<ILayer> locker = Open("Демо.Сметы");
  locker->SetEditMode(1);
  ASSERT_TRUE(locker->GetData()->Locate("Наименование", name));
  SetLockStatusAndInfo(*locker->GetData(), 1, "petrov", [] { return true; });
  locker->Commit(true);

  auto refusal = [&](const std::function<void(TStaticSet&)>& change) {
    Ptr<ILayer> other = Open("Демо.Сметы");
    TStaticSet& data = *other->GetData();
    EXPECT_TRUE(data.Locate("Наименование", name));
    change(data);
    try {
      other->Commit(true);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  const std::string locked = "запись Общая смета слоя Демо.Сметы заблокирована пользователем petrov ";
  std::string error = refusal([](TStaticSet& d) {
    d.Edit();
    d.FieldByName("Сумма")->SetAsFloat(1.5);
    d.Post();
  });
  EXPECT_EQ(error.rfind(locked, 0), 0u) << error;
  EXPECT_NE(error.find(": поле Сумма изменять нельзя"), std::string::npos) << error;
  error = refusal([](TStaticSet& d) { d.Delete(); });
  EXPECT_EQ(error.rfind(locked, 0), 0u) << error;
  EXPECT_NE(error.find(": удалять нельзя"), std::string::npos) << error;
  error = refusal([](TStaticSet& d) {
    d.Edit();
    Force(d, "LockStatus", Variant(0));
    Force(d, "LockInfo", Variant(std::string()));
    d.Post();
  });
  EXPECT_EQ(error, "Вы не можете снять блокировку, т.к. не вы заблокировали");

  Ptr<ILayer> stored = Open("Демо.Сметы");
  TStaticSet& data = *stored->GetData();
  ASSERT_TRUE(data.Locate("Наименование", name));
  EXPECT_DOUBLE_EQ(data.FieldByName("Сумма")->AsFloat(), 50000.0);
  EXPECT_EQ(data.FieldByName("LockStatus")->AsInteger(), 1);
  EXPECT_EQ(data.FieldByName("LockInfo")->AsString(), "petrov");
  // An administrator login removes it.
  const std::vector<std::string> admins = BudgetAdminLogins();
  SetBudgetAdminLogins({"ivanov"});
  SetLockStatusAndInfo(data, 1, "ivanov", [] { return true; });
  EXPECT_NO_THROW(stored->Commit(true));
  SetBudgetAdminLogins(admins);
}

}  // namespace
}  // namespace vt
