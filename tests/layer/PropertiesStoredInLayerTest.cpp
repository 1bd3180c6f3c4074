// Properties kept in layers: the property store of "Платформа.Свойства" and
// settings layers as contextual properties.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerEntityList.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/PropertiesStoredInLayer.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

struct TPropRow {
  std::string Key, Value, Context;
};

// A layer of key/value rows (with a context column when asked); Open fills
// it as a read from the database leaves it.
class TPropertiesLayer : public TLayer {
 public:
  // Stores the rows without copying them into the dataset; Open does that. The constructor is
  // private, so outside code gets an instance only through here, with its description already
  // applied.
  static Ptr<TPropertiesLayer> New(const std::string& alias, std::vector<TPropRow> rows, bool withContext,
                                   bool system = false) {
    auto d = MakeDescription(50, "Tbl", false, 0, alias);
    AddField(*d, {.Name = "Ключ", .Type = 3, .Role = 1});
    AddField(*d, {.Name = "Значение", .Type = 3});
    if (withContext) AddField(*d, {.Name = "Контекст", .Type = 3});
    Ptr<TPropertiesLayer> layer(new TPropertiesLayer());
    layer->rows_ = std::move(rows);
    layer->withContext_ = withContext;
    layer->InitFromDescription(d, 0, system);
    return layer;
  }
  // Both arguments are ignored: the rows come from rows_, whatever variables the caller passes.
  void Open(const Ptr<IVariables>&, bool) override {
    OpenEmpty();
    TStaticSet* data = GetData();
    for (const auto& r : rows_) {
      data->Append();
      data->FieldByName("Ключ")->SetAsString(r.Key);
      data->FieldByName("Значение")->SetAsString(r.Value);
      // An empty context is left unset, so the column holds no value there, as in a row that
      // belongs to no context.
      if (withContext_ && !r.Context.empty()) data->FieldByName("Контекст")->SetAsString(r.Context);
      data->Post();
    }
    // Accepts the appended rows, so that they count as data already read and not as inserts
    // waiting to be saved.
    CommitDataUpdates();
  }

 private:
  TPropertiesLayer() = default;
  std::vector<TPropRow> rows_;
  bool withContext_ = false;
};

// Returns a layer that is already open, unlike TSettingsSource below, which hands out its layers
// unopened.
Ptr<TLayer> NewPropertiesLayer(const std::string& alias, const std::vector<TPropRow>& rows, bool withContext,
                               bool system = false) {
  Ptr<TPropertiesLayer> layer = TPropertiesLayer::New(alias, rows, withContext, system);
  layer->Open(nullptr, true);
  return Ptr<TLayer>(layer.get());
}

class PropertiesStoredInLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come before a test makes its layer: the list class that answers
    // IPropertyStore is looked up among the registered ones.
    InitModule_LayerEntityList();
    InitModule_PropertiesStoredInLayer();
  }
  void TearDown() override {
    // The hooks outlive a single test, so they go back to their defaults before the global objects
    // are released.
    LayerServiceHooks() = TLayerServiceHooks();
    FreeGlobalVars();
  }
};

TEST_F(PropertiesStoredInLayerTest, StoreReadsAndSetsPropertiesInMemory) {
  Ptr<TLayer> layer = NewPropertiesLayer(kPropertiesLayerAlias, {{"Версия", "5", ""}, {"Имя", "Тест", ""}}, false);
  // The layer answers the list face itself; the registered list class is its
  // inner list.
  auto store = Query<IPropertyStore>(layer->GetList());
  ASSERT_TRUE(store);
  EXPECT_TRUE(Query<TPropertiesStoredInLayer>(store));
  // The test sets no index itself; the order by key comes with the layer and its list.
  EXPECT_EQ(layer->GetData()->IndexFieldNames(), "Ключ");

  EXPECT_EQ(store->getProperty("Версия"), "5");
  EXPECT_EQ(store->getProperty("Имя", "нет"), "Тест");
  // Without a default a missing key reads as an empty string, so a caller who must tell missing
  // from empty has to pass a default.
  EXPECT_EQ(store->getProperty("Нет"), "");
  EXPECT_EQ(store->getProperty("Нет", "по умолчанию"), "по умолчанию");

  // An unknown key adds a row, taking the count from 2 to 3, while setting Версия below rewrites
  // its row and leaves 3. Neither leaves pending updates, so nothing is queued for saving.
  store->setProperty("Новое", "1");
  EXPECT_EQ(store->getProperty("Новое"), "1");
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  EXPECT_FALSE(layer->GetUpdatesPending());

  store->setProperty("Версия", "6");
  EXPECT_EQ(store->getProperty("Версия"), "6");
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  EXPECT_FALSE(layer->GetUpdatesPending());
}

// The layers manager's part for the settings test: system layers by alias.
class TSettingsSource : public TBaseObject, public virtual IEntityManagerLayerSource {
 public:
  // The options are ignored and both ways of creating a layer lead to the same aliases.
  Ptr<ILayer> CreateLayer(const std::string& alias, TLayerOptions) override { return CreateSystemLayer(alias); }
  Ptr<ILayer> CreateSystemLayer(const std::string& alias) override {
    if (alias == "Настройки.СКонтекстом")
      return Ptr<ILayer>(TPropertiesLayer::New(alias,
                                {{"Цвет", "серый", ""},
                                 {"Цвет", "белый", "Отчёт"},
                                 {"Шрифт", "Arial", "Отчёт"},
                                 {"Цвет", "чёрный", ""}},
                                true, true).get());
    if (alias == "Настройки.БезКонтекста")
      return Ptr<ILayer>(TPropertiesLayer::New(alias, {{"Цвет", "синий", ""}}, false, true).get());
    if (alias == "Настройки.ТолькоКонтекст")
      return Ptr<ILayer>(TPropertiesLayer::New(alias, {{"Цвет", "красный", "Отчёт"}}, true, true).get());
    // An unknown alias gives null, not an exception.
    return nullptr;
  }
};

TEST_F(PropertiesStoredInLayerTest, SettingsLayersServeContextualProperties) {
  // The property sources below know only an alias, so the manager that turns an alias into a layer
  // must be in place before they are asked.
  auto system = NewSystemLayersEntityManager(Ptr<IEntityManagerLayerSource>(Make<TSettingsSource>().get()));
  SetSystemLayersEntityManager(system);

  auto withContext = Make<TLayerContextualPropertiesSource>("Настройки.СКонтекстом");
  Ptr<IStringKeyMap> all = withContext->GetPropertiesWithContext();
  ASSERT_TRUE(all);
  // Keys are contexts, not property names. The empty one, which gathers the rows without context,
  // comes last here although the first row of the layer has none.
  EXPECT_EQ(all->Keys(), (std::vector<std::string>{"Отчёт", ""}));

  // Lookup searches the registered sources, so the cases below depend on this call.
  ContextualProperties::AddSource(Ptr<IContextualPropertiesSource>(withContext.get()));
  struct Case {
    std::string name;
    Variant context;
    std::string expected;
  };
  // The fallback runs one way, from a named context to the rows without one and then to the
  // default. Шрифт exists only under Отчёт, so asking for it without a context gives the default.
  const std::vector<Case> cases = {
      {"Цвет", Variant("Отчёт"), "белый"},
      {"Шрифт", Variant("Отчёт"), "Arial"},
      {"Цвет", Variant(), "чёрный"},        // later row of a key wins
      {"Цвет", Variant("Другой"), "чёрный"},  // unknown context: the rows without one
      {"Шрифт", Variant(), "по умолчанию"},
      {"Размер", Variant("Отчёт"), "по умолчанию"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContextualProperties::Lookup(c.name, c.context, Variant("по умолчанию")).AsString(), c.expected)
        << c.name << " / " << c.context.AsString();

  // Without a context column every row is a row without context; with only
  // context rows there is no entry under the empty name.
  Ptr<IStringKeyMap> plain = Make<TLayerContextualPropertiesSource>("Настройки.БезКонтекста")->GetPropertiesWithContext();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Keys(), (std::vector<std::string>{""}));
  Ptr<IStringKeyMap> onlyContext =
      Make<TLayerContextualPropertiesSource>("Настройки.ТолькоКонтекст")->GetPropertiesWithContext();
  ASSERT_TRUE(onlyContext);
  EXPECT_EQ(onlyContext->Keys(), (std::vector<std::string>{"Отчёт"}));

  // Registered sources are shared by the whole process. They are dropped before the manager is
  // finalized, so none is left to ask it for a layer.
  ContextualProperties::Clear();
  Query<IObject>(system)->Finalize();
}

}  // namespace
}  // namespace vt
