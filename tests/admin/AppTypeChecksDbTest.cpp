// The applied-type and mask checks by their registered names over the
// embedded demo database.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/admin/AppTypeChecks.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

class AppTypeChecksDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("app_type_checks"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override { Start(OwnCopy(path_), VANTOR_DEMO_CONFIG); }

  // A dataset of codes, its rows saved (no pending change).
  static Ptr<TStaticSet> Codes(const std::vector<std::string>& values) {
    auto ds = Make<TStaticSet>();
    ds->AddFieldDef("Код", TFieldType::ftString, 40);
    ds->AddFieldDef("Имя", TFieldType::ftString, 40);
    ds->Open();
    ds->SetCachedUpdates(true);
    for (const std::string& v : values) {
      ds->Append();
      if (!v.empty()) ds->FieldByName("Код")->SetAsString(v);
      ds->FieldByName("Имя")->SetAsString(v + ".x");
      ds->Post();
    }
    ds->CommitUpdates();
    return ds;
  }
  static std::vector<std::string> Column(TStaticSet& ds, const char* field) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field)->AsString());
    return out;
  }
  static void RunMask(const Ptr<TStaticSet>& ds, const std::string& fields, const std::string& pattern,
                      const std::string& minimum, const std::string& maximum) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Данные", Variant(Ptr<IInterface>(NewDataSetAdapter(ds, nullptr))));
    bag->Set_Value("Поле", Variant(fields));
    if (!pattern.empty()) bag->Set_Value("ФорматПреобразованияМаски", Variant(pattern));
    if (!minimum.empty()) bag->Set_Value("МинДлинаМаски", Variant(minimum));
    if (!maximum.empty()) bag->Set_Value("МаксДлинаМаски", Variant(maximum));
    CreateController("Платформа.ПроверитьМаскуВДанных")->Perform(bag.get());
  }

  static inline std::string path_;
};

TEST_F(AppTypeChecksDb, TheMaskControllerRepairsTheGivenDataInPlace) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* minimum;
    const char* maximum;
    std::vector<std::string> values, expected;
  };
  const std::vector<Case> cases = {
      {"pad left", "", "5", "", {"7", "12.5", "123456", ""}, {"00007", "00125", "123456", ""}},
      {"pad right", "", "-5", "", {"7", "12345"}, {"70000", "12345"}},
      {"keep the first", "", "", "-3", {"12345", "12"}, {"123", "12"}},
      {"keep the last", "", "", "3", {"12345", "1.2.3.4"}, {"345", "234"}},
      {"pattern alone", " 3,2,'-',1 ", "", "", {"12345", "7", "1"}, {"34-5", "00-7", "00-1"}},
      // With both bounds set a value outside them is reformatted, one inside
      // them is left as it is.
      {"pattern within bounds", "\"LPAD 5 '0'\",4,3,2,1", "5", "8", {"123", "123456"}, {"00123", "123456"}},
      {"nothing asked", "", "", "", {"7", "1.5"}, {"7", "1.5"}},
  };
  for (const Case& c : cases) {
    Ptr<TStaticSet> ds = Codes(c.values);
    RunMask(ds, "Код", c.pattern, c.minimum, c.maximum);
    EXPECT_EQ(Column(*ds, "Код"), c.expected) << c.name;
    // Only the named field changes, and nothing is committed.
    std::vector<std::string> names;
    for (const std::string& v : c.values) names.push_back(v + ".x");
    EXPECT_EQ(Column(*ds, "Имя"), names) << c.name;
    EXPECT_EQ(ds->UpdatesPending(), c.values != c.expected) << c.name;
  }
  // Several fields, separators stripped in both.
  Ptr<TStaticSet> ds = Codes({"1.2345"});
  RunMask(ds, "Код, Имя", "", "", "5");
  EXPECT_EQ(Column(*ds, "Код"), std::vector<std::string>{"12345"});
  EXPECT_EQ(Column(*ds, "Имя"), std::vector<std::string>{"12345"});  // "1.2345.x": stripped, then the last 5
}

TEST_F(AppTypeChecksDb, TheMaskControllerRefusesBadInput) {
  auto errorOf = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  Ptr<TStaticSet> ds = Codes({"7"});
  EXPECT_EQ(errorOf([&] { RunMask(ds, " , ", "", "5", ""); }),
            "TCheckFieldMaskInDataController: Не заданы поля для преобразования");
  EXPECT_EQ(errorOf([&] {
              Ptr<IParamValues> bag = NewParams();
              bag->Set_Value("Данные", Variant("текст"));
              bag->Set_Value("Поле", Variant("Код"));
              CreateController("Платформа.ПроверитьМаскуВДанных")->Perform(bag.get());
            }),
            "TCheckFieldMaskInDataController: Не заданы данные для преобразования");
  EXPECT_NE(errorOf([&] {
              Ptr<IParamValues> bag = NewParams();
              bag->Set_Value("Поле", Variant("Код"));
              CreateController("Платформа.ПроверитьМаскуВДанных")->Perform(bag.get());
            }).find("Данные"),
            std::string::npos);
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "", "6", "-4"); }),
            "Минимальная (или рассчитанная по контексту) длина маски больше максимальной заданной");
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "3,2,1", "5", ""); }),
            "Строка форматирования меньше минимальной длины маски");
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "4,3,2,1", "", "3"); }),
            "Строка форматирования больше максимальной длины маски");
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "1,,2", "", ""); }), "Не задан 2 символ в строке форматирования маски");
  EXPECT_EQ(errorOf([&] { RunMask(ds, "Код", "", "100000", ""); }), "Минимальная длина маски больше 32767");
  EXPECT_NE(errorOf([&] { RunMask(ds, "Нет", "", "5", ""); }).find("Нет"), std::string::npos);
  EXPECT_EQ(Column(*ds, "Код"), std::vector<std::string>{"7"});
}

}  // namespace
}  // namespace vt
