// The script modules over versions, views, connections and codecs, created
// by their registered names: their declarations as a recording registrar
// receives them, the base64 codec, views and their controls, the
// installer, and (on the demo database with its second file in the pool)
// versions, transactions, statements, tables and record locks.

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdlib>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DravoTestSupport.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/EncodingModule.h"
#include "lib/com/ImportModule.h"
#include "lib/com/LMInstallModule.h"
#include "lib/com/LocksModule.h"
#include "lib/com/OpsModule.h"
#include "lib/com/StatesModule.h"
#include "lib/com/LayersDataFlowModule.h"
#include "lib/com/VersionsModule.h"
#include "lib/com/ViewsModule.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/MultiDb.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/workflow/Locks.h"
#include "lib/workflow/StateWorkflow.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/Project.h"
#include "platform/servers/AppServer.h"
#include "platform/servers/DemoSecondDatabase.h"
#include "platform/servers/OleQueryManager.h"
#include "platform/servers/Servers.h"
#include "platform/text/Text.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using dravotest::TContext;
using dravotest::TRecorder;

// Runs while this file's globals are initialised, so the platform name is set before any test body
// builds a control. The third argument 0 keeps a QT_QPA_PLATFORM already set in the environment,
// and the comma expression makes the constant true whatever setenv returns.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The modules of this suite, registered as the library registers them.
void registerModules() {
  // A function-local static is initialised once per process, so the registrations run on the first
  // call and later calls fall straight through. New modules under test belong in this list,
  // because the tests reach them by their registered names.
  static const bool done = [] {
    RegisterCoreBaseModule();
    RegisterVersionsModule();
    RegisterViewsModule();
    RegisterLayersDataFlowModule();
    RegisterEncodingModule();
    RegisterLMInstallModule();
    RegisterLocksModule();
    RegisterStatesModule();
    RegisterOpsModule();
    RegisterImportModule();
    RegisterLayerWPInstaller();
    return true;
  }();
  (void)done;
}

// Registers before it looks up, so each test can run alone or in any order. The name is the part
// after the "Vozadi." prefix, and Query turns the created object into the module interface.
Ptr<IDravoModule> moduleNamed(const std::string& name) {
  registerModules();
  return Query<IDravoModule>(ClassRegistry().CreateObject("Vozadi." + name));
}

// Turns a thrown error into its text, so one expectation covers both that the call failed and what
// it said. A call that does not throw yields "(no error)", which differs from any expected message
// here. Only exceptions derived from std::exception are caught; others pass through to the test
// framework.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Plays the part of a script call: type and id choose the member as numbered in the declarations
// below, and self is the object it is called on. Global functions use type 0 and leave self null.
// Pass served to learn whether the module recognised the member; the returned value alone does not
// tell that.
Variant call(IDravoModule& m, int type, int id, std::vector<Variant> params, Ptr<IInterface> self = nullptr,
             bool* served = nullptr) {
  return dravotest::Call(m, type, id, std::move(params), std::move(self), served);
}
// The counterpart of call for writing a property. The result tells whether the module accepted the
// assignment, and a refusal by returning false is a different outcome from an exception.
bool assign(IDravoModule& m, int type, int id, const Variant& value, Ptr<IInterface> self,
            std::vector<Variant> params = {}) {
  return dravotest::Assign(m, type, id, value, std::move(self), std::move(params));
}
// Goes through std::string so the Variant is built from text and not from a character pointer.
Variant textScriptModulesTest(const char* s) { return Variant(std::string(s)); }

// ---------------------------------------------------------------------------
// Declarations, transcribed from the modules' descriptions

const char* const kVersions = R"(const опцКопироватьПодчиненныеСборки=1 1
const опцКопироватьВерсии=2 1
type  0 -1 -1
method Версионность 1 1060 -1 0
method БлокировщикВерсий 2 1070 -1 0
type ТипСборки 1010 1310723010 -1
prop Код 1 1 0
prop Наименование 2 3 0
type Сборка 1020 1310723010 -1
prop Код 1 1 -1
prop ТипСборки 2 1010 0
prop Номер 3 1 0
prop Примечание 4 3 0
prop Версии 5 1310722021 -1
prop СобственныеВерсии 6 1310722021 -1
prop ПодчиненныеСборки 7 1310722021 -1
prop Контекст 8 3 -1
type Версия 1030 1310723010 -1
prop ИмяОбъекта 1 3 0
prop Номер 2 1 0
prop Наименование 3 3 0
prop ЭтоТекущаяВерсия 4 1 0
prop СборкаДляИсточников 5 1020 0
prop Контекст 6 5 0
type ВерсияВСборке 1040 1310723010 -1
prop Сборка 1 1020 0
prop Версия 2 1030 0
prop Некопируемая 3 1 0
type ПодчиненнаяСборка 1050 1310723010 -1
prop ГлавнаяСборка 1 1020 0
prop ПодчиненнаяСборка 2 1020 0
type Версии 1060 -1 -1
method ПолучитьВерсиюИзСборки 1 1 -1 514
  ИмяОбъекта:3
  ИДСборки:1
method ПолучитьСписокВерсий 2 1310722020 -1 257
  ИмяОбъекта:3
method ПолучитьТекущуюВерсию 3 1 -1 257
  ИмяОбъекта:3
method ПолучитьОписаниеВерсии 4 1030 -1 514
  ИмяОбъекта:3
  НомерВерсии:1
method НайтиВерсииОбъектаПоПодчиненнойВерсии 5 1310722021 -1 771
  ИмяОбъекта:3
  ИмяПодчиненногоОбъекта:3
  НомерВерсииПодчиненногоОбъекта:1
method ПолучитьОписаниеСборки 6 1020 -1 257
  НомерСборки:1
method КопироватьВерсиюСНовымНомером 7 1030 -1 515
  ИмяОбъекта:3
  НомерВерсии:1
  [ИмяНовойВерсии]:3
method КопироватьСборкуСНовымНомером 8 1020 -1 259
  НомерСборки:1
  [Примечание]:3
  [ОпцииКопирования]:1
method ЗаменитьВерсиюВСборке 9 1030 -1 515
  НомерСборки:1
  ИмяОбъекта:3
  [НомерНовойВерсии]:1
method ПолучитьВсеСборки 10 1310722021 -1 0
method НайтиСборкиПоПодчиненной 11 1310722021 -1 260
  НомерПодчиненнойСборки:1
  [КонтекстныеПараметры]:3
  [ТипСборок]:1
  [РекурсивныйПоиск]:1
method НайтиПодчиненнуюСборкуПоТипу 12 1020 -1 515
  НомерЗаглавнойСборки:1
  ТипПодчиненнойСборки:1
  [РекурсивныйПоиск]:1
type БлокировкиВерсий 1070 -1 -1
method ВерсияЗаблокированна 1 1 -1 514
  Алиас:3
  Версия:1
method ПолучитьСписокЗаблокированныхВерсий 2 3 -1 257
  Алиас:3
method УстановитьБлокировкуВерсииСлоя 3 0 -1 771
  Алиас:3
  Версия:1
  Блокировать:1
)";

// Each text must match the recorder's output exactly. In a method's last number the high byte fits
// the count of required parameters and the low byte the count of all: 257 = 1*256 + 1 is one
// required parameter, and 515 = 2*256 + 3, seen in the versions text, is two required of three.
// The second number of a type is its base, so 1020 here extends 1010 and the composite inherits
// "Имя".
const char* const kViews = R"(type Представление 1010 -1 -1
method Имя 1 3 0 0
method Обновить 2 0 -1 0
method Компонент 3 5 -1 0
type СоставноеПредставление 1020 1010 -1
method Элемент 1 1010 -1 257
method ДобавитьЭлемент 2 0 -1 257
  Элемент:1010
method УдалитьЭлемент 3 0 -1 257
  Элемент:1010
)";

// Members stand in the order the module declares them, not in the order of their ids: Ветрица goes
// 1, 2, 6, 5, 3, 4, 7. Reordering the declarations changes this text even when no id changes. The
// optional alias gives the last number 1 = 0*256 + 1 where it stands alone, and 258 = 1*256 + 2
// after a required query text.
const char* const kLayersDataFlow = R"(type  0 -1 -1
method ПолучитьВетрицу 1 1101 -1 0
type Ветрица 1101 -1 -1
method НачатьИзменения 1 1 -1 1
  [АлиасПодключения]:3
method ЗавершитьИзменения 2 1 -1 1
  [АлиасПодключения]:3
method ОтменитьИзменения 6 1 -1 1
  [АлиасПодключения]:3
method ЕстьОшибкиВТранзакции 5 1 0 1
  [АлиасПодключения]:3
method ОработатьЗапрос 3 1 -1 258
  ТекстЗапроса:3
  [АлиасПодключения]:3
method СоздатьТаблицу 4 5 -1 1
  [АлиасПодключения]:3
method ЗаблокироватьЗаписи 7 5 -1 515
  ТаблицаБД:3
  ПереченьID:3
  [АлиасПодключения]:3
)";

// Type 0 holds the module's global functions. Its one function answers an object of type 1110, and
// that object is then passed as self to the four coder methods. Streams and strings have separate
// members, with parameter types 4 and 3.
const char* const kEncoding = R"(type  0 -1 -1
method Кодировщик 1 1110 -1 0
type Кодировщик 1110 -1 -1
method КодироватьПоток 1 0 -1 514
  Источник:4
  Приемник:4
method ДекодироватьПоток 2 0 -1 514
  Источник:4
  Приемник:4
method КодироватьСтроку 3 3 -1 257
  Источник:3
method ДекодироватьСтроку 4 3 -1 257
  Источник:3
)";

// The global function and the method of type 1010 both hand out an installer, though the first
// declares the result as type 1010 and the second as 5.
const char* const kLMInstall = R"(type  0 -1 -1
method УстановщикРМ 1 1010 -1 0
type УстановщикРМ 1010 -1 -1
method ПолучитьУстановщик 1 5 -1 0
)";

// Ids in ДанныеБлокировки jump from 4 to 6, and the locks test relies on 5 not being served.
// ДобавитьБлокировку carries 258 = 1*256 + 2, so its second parameter may be left out even though
// it is not written in brackets.
const char* const kLocks = R"(type  0 -1 -1
method СистемаБлокировок 1 1064 -1 0
type СхемаБлокировок 1060 -1 -1
method ПолучитьКоличествоБлокировок 1 1 -1 0
method ПолучитьБлокировку 2 5 -1 257
  Индекс:1
method ДобавитьБлокировку 3 0 -1 258
  Блокировка:1061
  Порядок:0
method УдалитьБлокировку 4 0 -1 257
  Блокировка:1061
type ДанныеБлокировки 1061 -1 -1
method ПолучитьКоличествоПолей 1 1 -1 0
method ПолучитьПоле 2 5 -1 257
  Индекс:1
method ПолучитьКоличествоДействий 3 1 -1 0
method ПолучитьДействие 4 5 -1 257
  Индекс:1
method ЗадатьЗначениеАтрибута 6 0 -1 514
  ИмяАтрибута:3
  Значение:3
method ПолучитьЗначениеАтрибута 7 3 -1 257
  ИмяАтрибута:3
method ПолучитьПолеПоИмени 8 1063 -1 257
  ИмяПоля:3
method ПолучитьДействиеПоПути 9 2021 -1 257
  Путь:3
method ДобавитьДействие 10 0 -1 257
  Действие:1062
method ДобавитьПоле 11 0 -1 257
  Поле:1063
method УдалитьДействие 12 0 -1 257
  Действие:1062
method УдалитьПоле 13 0 -1 257
  Поле:1063
type ИнформацияОДействии 1062 -1 -1
method ПолучитьКодДействия 1 1 -1 0
method ПолучитьТипБлокировки 2 1 -1 0
method ПолучитьПуть 3 3 -1 0
type ИнформацияОПоле 1063 -1 -1
method ПолучитьИмяПоля 1 3 -1 0
method ПолучитьТипБлокировки 2 1 -1 0
type Блокировки 1064 -1 -1
method СоздатьСхемуБлокировок 1 1060 -1 0
method СоздатьБлокировку 2 1061 -1 514
  ИмяБлокировки:3
  Порядок:1
method СоздатьИнформациюОДействии 3 1062 -1 771
  Действие:1
  ТипБлокировки:1
  Путь:3
method СоздатьИнормациюОПоле 4 1063 -1 514
  ИмяПоля:3
  ТипБлокировки:1
)";

// The numbers here are the ones the states test passes in, such as 2060 and 4 for Выполнить. Its
// parameter is declared as type 2021, and the module insists on a list there.
const char* const kStates = R"(type  0 -1 -1
method СоздатьАдаптерДокумента 1 5 -1 514
  Слой:4
  Схема:4
type Документ 2010 -1 -1
method ПолучитьСостояние 1 1 -1 0
method ЗадатьСостояние 2 0 -1 257
  Состояние:1
method ПолучитьИмяКлассаДокумента 3 3 -1 0
type ОшибкаОбработкиДокумента 2020 -1 -1
method ПолучитьТекст 1 3 -1 0
method ПолучитьФлагИгнорирования 2 1 -1 0
method ЗадатьФлагИгнорирования 3 0 -1 257
  Значение:1
method ПолучитьУровеньОшибки 4 1 -1 0
type КонтекстДокумента 2030 -1 -1
method ПолучитьДокумент 1 2010 -1 0
method ПолучитьСписокОшибок 2 5 -1 0
method ДобавитьОшибку 3 0 -1 771
  Текст:3
  Игнорировать:1
  Уровень:1
method НетОшибок 4 1 -1 0
type СхемаСостояний 2040 -1 -1
method Имя 1 3 -1 0
method Состояния 2 1310722021 -1 0
method Действия 3 1310722021 -1 0
method Переходы 4 1310722021 -1 0
type СостояниеДокумента 2050 -1 -1
method Имя 1 3 -1 0
method Код 2 1 -1 0
type ДействиеНаПереходСостояния 2060 -1 -1
method Имя 1 3 -1 0
method Переходы 2 1310722021 -1 0
method ДоступныеПереходы 3 1310722021 -1 0
method Выполнить 4 0 -1 257
  Документы:2021
type ПереходСостояния 2070 -1 -1
method Имя 1 3 -1 0
method НачальноеСостояние 2 2050 -1 0
method КонечноеСостояние 3 2050 -1 0
method ПереходДоступен 4 1 -1 0
)";

// Property ids are counted anew within each type, so id 5 is Информационность under 1010,
// Параметры under 1020 and АлиасСлоя under 1030. A member is identified only by type and id
// together.
const char* const kOps = R"(type  0 -1 -1
method Операционность 1 1040 -1 0
type ТипОперации 1010 1310723010 -1
prop Код 1 1 0
prop Наименование 2 3 0
prop Обработчик 3 3 0
prop Инкрементность 4 1 0
prop Информационность 5 1 0
type ПривязкаКСлоям 1020 1310723010 -1
prop Код 1 1 -1
prop ТипОперации 2 1 0
prop АлиасСлоя 3 3 0
prop АлиасХранилища 4 3 0
prop Параметры 5 1310722021 -1
type ПараметрыОперации 1030 1310723010 -1
prop Имя 1 3 0
prop Значение 2 3 0
prop Привязка 3 1020 -1
prop ТипОперации 4 1020 -1
prop АлиасСлоя 5 3 -1
type Операции 1040 -1 -1
method СписокТиповОпераций 1 1050 -1 0
method СписокПривязокКСлою 2 1050 -1 0
method СписокПараметровОпераций 3 1050 -1 0
type СписокСущностей 1050 1310722021 -1
method ФильтрСущностей 1 2021 -1 257
  Фильтр:3
method НайтиСущность 2 3010 -1 514
  СписокПолей:3
  Значения:0
)";

// Types 1215 and 1216 extend 1214, whose ids run up to 9, so their own ids start at 10 and do not
// collide with the inherited ones. The name ФильтрИсточника therefore occurs twice for 1216: as id
// 4 from the base and as id 50 of its own.
const char* const kImport = R"(type  0 -1 -1
method Импорт 1 1211 -1 0
type ДенормализованнаяСущность 1210 3010 -1
method ДобавитьСущность 1 0 -1 514
  ИмяДетализации:3
  Слой:4
type Импорт 1211 -1 -1
method СоздатьДенормализованнуюСущность 1 1210 -1 0
method СхемыИмпорта 2 2021 -1 0
method СхемаПоИмени 3 1212 -1 257
  ИмяСхемы:3
method СоответствияДокументов 4 2021 -1 0
method СоответствиеПоИмени 5 1215 -1 257
  ИмяСоответствия:3
type СхемаИмпорта 1212 -1 -1
prop ИД 1 1 -1
prop Имя 2 3 -1
prop Соответствия 3 2021 -1
prop СоответствияВСхеме 4 2021 -1
type СоответствиеВСхеме 1213 -1 -1
prop ИД 1 1 -1
prop ИДСоответствия 2 1 -1
prop ИмяСоответствия 3 3 -1
prop МожноОбновлять 4 1 -1
prop МожноВставлять 5 1 -1
prop Порядок 6 1 -1
prop Соответствие 7 1215 -1
type Соответствие 1214 -1 -1
prop ИД 1 1 -1
prop МожноОбновлять 2 1 -1
prop МожноВставлять 3 1 -1
prop ФильтрИсточника 4 3 -1
prop СоответствияПолей 6 2021 -1
prop ПодчиненныеСоответствия 7 2021 -1
prop ПодлюченияОбработчиков 8 2021 -1
prop ЗаглавноеСоответствие 9 1214 -1
type СоответствиеДокументов 1215 1214 -1
prop Имя 10 3 -1
prop АлиасПриемника 20 3 -1
prop АлиасИсточника 30 3 -1
type СоответствиеОбластейДокументов 1216 1214 -1
prop ИДЗаголовка 10 1 -1
prop ПутьВПриемнике 20 3 -1
prop ПутьВИсточнике 30 3 -1
prop ЗаменительИсточника 40 3 -1
prop ФильтрИсточника 50 3 -1
type СоответствиеПолей 1217 -1 -1
prop ИД 1 1 -1
prop ИДСоответствия 2 1 -1
prop ПолеПриемника 3 3 -1
prop Значение 4 3 -1
prop Ключ 5 1 -1
)";

TEST(ScriptModules, DeclarationsAndFactoriesAsRegistered) {
  struct Case {
    const char* name;
    int number;
    const char* clsid;
    const char* declaration;
  };
  // Scripts and saved projects can find a module by name, number or class id, so these values are
  // part of its contract. A new module needs a row here as well as its registration in
  // registerModules.
  const std::vector<Case> cases = {
      {"Versions", 20001, "{632754A4-4030-4F8A-B7BD-760901BD70B0}", kVersions},
      {"Views", 20002, "{AD45BF6C-8A1A-49C3-B8DE-40A2F8C642A9}", kViews},
      {"LayersDataFlow", 20010, "{19AB1C42-6538-4791-98F6-A21905EBBA41}", kLayersDataFlow},
      {"Encoding", 20015, "{2158BA57-6E2C-4846-ABA7-1BDA10A4C4C7}", kEncoding},
      {"LMInstall", 35510, "{CF8AD50E-1629-42A0-A536-E4313C694805}", kLMInstall},
      {"Locks", 20003, "{5C857EDE-D14B-4608-9B56-E68C1A142F90}", kLocks},
      {"States", 20004, "{F5DDB08E-8FBD-4082-8588-5E90620D60E4}", kStates},
      {"Ops", 39999, "{CB6C40B3-9E42-492D-A7C6-65FCE1BCFCD8}", kOps},
      {"Import", 20011, "{E16929FF-683F-4643-835C-07E359F138BF}", kImport},
  };
  // Needed ahead of the loop because the first step of each case asks the registry directly,
  // before moduleNamed gets a chance to register anything.
  registerModules();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<IClassFactory> factory = ClassRegistry().Find(std::string("Vozadi.") + c.name);
    ASSERT_TRUE(factory);
    const TClassInfo& info = factory->ClassInfo();
    EXPECT_EQ(info.clsid.ToString(), c.clsid);
    EXPECT_EQ(info.kind, FactoryKind::Plain);
    EXPECT_EQ(info.threading, ThreadingModel::Single);
    EXPECT_TRUE(info.multipleInstances);
    EXPECT_EQ(info.description, "");
    // Every creation a new module; the executors know the class too.
    Ptr<IDravoModule> m = moduleNamed(c.name), other = moduleNamed(c.name);
    ASSERT_TRUE(m);
    EXPECT_NE(m.get(), other.get());
    EXPECT_EQ(m->ModuleID(), c.number);
    // Asked a second time on the same module to show that the number does not change between
    // calls.
    EXPECT_EQ(m->ModuleID(), c.number);
    bool executorKnows = false;
    // Walks the executors' own class list, which is separate from the registry. A module present
    // in only one of the two would be creatable by name and still be unknown to an executor, or
    // the other way round.
    for (const auto& [name, make] : DravoModuleClasses()) executorKnows = executorKnows || name == c.name;
    EXPECT_TRUE(executorKnows);
    // Constants first, then the identifiers, as the executor asks them.
    auto rec = Make<TRecorder>();
    m->MapConstant(rec.get());
    m->MapIdentifiers(rec.get());
    EXPECT_EQ(rec->Text(), c.declaration);
    // A second recording from the same module must give the same lines, so declaring neither uses
    // up nor piles up state inside the module.
    auto again = Make<TRecorder>();
    m->MapConstant(again.get());
    m->MapIdentifiers(again.get());
    EXPECT_EQ(again->lines, rec->lines);
    // A global function on type 0 that a module does not serve, and an
    // assignment on type 0, answer False.
    bool served = true;
    // Id 77 is declared by none of the modules. The flag starts as true so that the expectation
    // holds only if the call really sets it to false.
    call(*m, 0, 77, {}, nullptr, &served);
    EXPECT_FALSE(served);
    // SetResult takes the context, then the member id, then the type. An empty context is enough
    // here, since the module has to decline type 0 by returning false and not by throwing.
    TContext none;
    EXPECT_FALSE(m->SetResult(none, 1, 0, 0));
  }
}

TEST(ScriptModules, MissingObjectsNameTypeAndMember) {
  struct Case {
    const char* module;
    int type, id;
    const char* names;
  };
  // The expected text joins the type's and the member's declared names, so 1061 and 13 become
  // "ДанныеБлокировки.УдалитьПоле". Members with high ids and members of derived types, such as
  // 1216 and 40, are included because their names are found under the derived type.
  const std::vector<Case> cases = {
      {"Versions", 1030, 4, "Версия.ЭтоТекущаяВерсия"},
      {"Versions", 1060, 8, "Версии.КопироватьСборкуСНовымНомером"},
      {"Views", 1020, 1, "СоставноеПредставление.Элемент"},
      {"LayersDataFlow", 1101, 7, "Ветрица.ЗаблокироватьЗаписи"},
      {"Encoding", 1110, 3, "Кодировщик.КодироватьСтроку"},
      {"Locks", 1061, 13, "ДанныеБлокировки.УдалитьПоле"},
      {"States", 2060, 4, "ДействиеНаПереходСостояния.Выполнить"},
      {"Ops", 1050, 2, "СписокСущностей.НайтиСущность"},
      {"Ops", 1030, 5, "ПараметрыОперации.АлиасСлоя"},
      {"Import", 1216, 40, "СоответствиеОбластейДокументов.ЗаменительИсточника"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    Ptr<IDravoModule> m = moduleNamed(c.module);
    // Neither self nor arguments are given. Ветрица.ЗаблокироватьЗаписи needs two arguments, yet
    // the message is about the object, so the check for a missing object comes before any argument
    // is read.
    EXPECT_EQ(errorOf([&] { call(*m, c.type, c.id, {}); }),
              std::string("Драво: попытка вызвать метод у несуществующего объекта [") + c.names + "]");
  }
  // An assignment to a missing object names the property.
  Ptr<IDravoModule> versions = moduleNamed("Versions");
  // Type 1020 and id 4 lead to Сборка.Примечание. Writing must fail with the same wording as
  // reading, even though it takes the SetResult path.
  EXPECT_EQ(errorOf([&] { assign(*versions, 1020, 4, textScriptModulesTest("x"), nullptr); }),
            "Драво: попытка вызвать метод у несуществующего объекта [Сборка.Примечание]");
}

// ---------------------------------------------------------------------------
// Encoding

std::string encodeText(IDravoModule& m, const Ptr<IInterface>& coder, const std::string& s) {
  // Member 3 takes the text as UTF-8 and answers its base64 characters. A character that cannot be
  // converted makes it throw, which a test below catches around this helper.
  return call(m, kEncoderType, 3, {Variant(s)}, coder).AsString();
}

TEST(ScriptModules, Base64LinesOfStreamsAndStrings) {
  Ptr<IDravoModule> m = moduleNamed("Encoding");
  // The coder is obtained as a script would get it, from the global function, and serves as self
  // for each coder call in this test.
  Ptr<IInterface> coder = call(*m, 0, 1, {}).AsInterface();
  ASSERT_TRUE(coder);
  // Source and target are wrapped as plain interfaces because the member takes any object and
  // checks for a stream itself. The target starts empty, and ReadAll answers its whole content
  // wherever writing left the position.
  auto encodeBytes = [&](const std::string& bytes) {
    Ptr<IDataStream> out = NewDataStream();
    call(*m, kEncoderType, 1, {Variant(Ptr<IInterface>(NewDataStream(bytes))), Variant(Ptr<IInterface>(out))}, coder);
    return out->ReadAll();
  };
  auto decodeBytes = [&](const std::string& chars) {
    Ptr<IDataStream> out = NewDataStream();
    call(*m, kEncoderType, 2, {Variant(Ptr<IInterface>(NewDataStream(chars))), Variant(Ptr<IInterface>(out))}, coder);
    return out->ReadAll();
  };
  // 57 bytes: one full line and its CR LF; 58: a second line of 4 without.
  const std::string b57(57, 'a'), b58(58, 'a');
  // 57 bytes are 19 groups of three, giving 19*4 = 76 characters and, with CR LF, 78. The 58th
  // byte adds one padded group of four, so 78 + 4 = 82, and the short last line gets no line
  // break.
  const std::string e57 = encodeBytes(b57), e58 = encodeBytes(b58);
  ASSERT_EQ(e57.size(), 78u);
  EXPECT_EQ(e57.substr(76), "\r\n");
  ASSERT_EQ(e58.size(), 82u);
  EXPECT_EQ(e58.substr(0, 78), e57);
  EXPECT_EQ(e58.substr(78), "YQ==");
  // Empty input must not produce a lone CR LF.
  EXPECT_EQ(encodeBytes(""), "");
  EXPECT_EQ(encodeBytes("M"), "TQ==");
  // Decoding ignores line breaks, blanks and junk.
  EXPECT_EQ(decodeBytes(e58), b58);
  // With the junk dropped the characters are "TWFu" and "ZQ==", that is "Man" followed by "e". The
  // padding signs are still recognised although a blank and a control character separate them from
  // their group.
  EXPECT_EQ(decodeBytes("TW\r\nFu\t !*ZQ \x01==\n"), "Mane");
  EXPECT_EQ(decodeBytes("TWFu"), "Man");
  // Padding closes a group but does not end the decoding: "TQ==" gives "M" and the group after it
  // still gives "Ma". Encoded pieces that were simply joined therefore decode to the joined bytes.
  EXPECT_EQ(decodeBytes("TQ==TWE="), "MMa");
  EXPECT_EQ(decodeBytes(""), "");
  EXPECT_EQ(decodeBytes("!!!\r\n"), "");

  // Random data of sizes around the read block and the line against
  // Qt's encoder with the lines split by hand.
  std::mt19937 rng(20015);
  // The fixed seed gives the same bytes on each run, so a failing size can be repeated. 56 stays
  // one byte below a full line and 114 is exactly two lines; 509, 510 and 511 step over a multiple
  // of three, and 1531 = 3*510 + 1 leaves one byte over after three such blocks.
  for (std::size_t size : {1u, 2u, 3u, 56u, 114u, 509u, 510u, 511u, 1020u, 1531u, 4096u, 10000u}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng() & 0xFF);
    const std::string plain = QByteArray(bytes.data(), static_cast<int>(bytes.size())).toBase64().toStdString();
    std::string lines;
    // The break is added after each line of full length, the last one included: 114 bytes give 152
    // = 2*76 characters and so two breaks. Joining the lines with breaks only between them would
    // fail for that size.
    for (std::size_t at = 0; at < plain.size(); at += 76)
      lines += plain.substr(at, 76) + (at + 76 <= plain.size() ? "\r\n" : "");
    const std::string encoded = encodeBytes(bytes);
    EXPECT_EQ(encoded, lines);
    EXPECT_EQ(decodeBytes(encoded), bytes);
  }

  // Strings travel as windows-1251 bytes: "Ж" is the byte C6.
  EXPECT_EQ(encodeText(*m, coder, ""), "");
  // C6 is 1100 0110 in binary; its first six bits are 49, "x", and the remaining two filled up
  // with zeros are 32, "g". Encoding the UTF-8 form, which has two bytes, would give a different
  // result.
  EXPECT_EQ(encodeText(*m, coder, "Ж"), "xg==");
  EXPECT_EQ(call(*m, kEncoderType, 4, {textScriptModulesTest("xg==")}, coder).AsString(), "Ж");
  EXPECT_EQ(call(*m, kEncoderType, 4, {textScriptModulesTest("")}, coder).AsString(), "");
  // The sentence has 60 characters, each one byte in windows-1251, which is more than the 57 bytes
  // of one line. It also holds "ё" and "№", which lie outside the contiguous range of the Russian
  // alphabet in that code page.
  const std::string russian = "Съешь же ещё этих мягких французских булок, да выпей чаю. №5";
  EXPECT_EQ(call(*m, kEncoderType, 4, {Variant(encodeText(*m, coder, russian))}, coder).AsString(), russian);
  // A character outside the code page is an error.
  EXPECT_NE(errorOf([&] { encodeText(*m, coder, "漢"); }).find("windows-1251"), std::string::npos);
  // Bytes that are no windows-1251 text (0x98) are refused on decoding.
  EXPECT_NE(errorOf([&] { call(*m, kEncoderType, 4, {textScriptModulesTest("mA==")}, coder); }).find("windows-1251"),
            std::string::npos);
  // Not a stream: the cast error.
  EXPECT_NE(errorOf([&] {
              // The source is a real object but a list, so the failure comes from the check of its
              // interface and not from a missing argument.
              call(*m, kEncoderType, 1, {Variant(Ptr<IInterface>(Make<TArrayList>())), Variant(Ptr<IInterface>(NewDataStream()))},
                   coder);
            }).find("не является потоком"),
            std::string::npos);
  // Every id of the type counts as served.
  bool served = false;
  // Id 9 is not declared, yet the coder's type claims it, unlike the other modules tested here.
  // The flag starts as false because this time true is the answer that has to be set.
  call(*m, kEncoderType, 9, {}, coder, &served);
  EXPECT_TRUE(served);
}

TEST(ScriptModules, TheStreamReadsInPiecesWritesSeeksAndSizes) {
  Ptr<IDataStream> s = NewDataStream("abcdef");
  char buf[4] = {};
  // Reads advance a shared position and answer the number of bytes delivered: four, then the two
  // left, then 0 at the end. A short count is no error, so callers must use the returned number
  // and not the size they asked for.
  EXPECT_EQ(s->Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(s->Read(buf, 4), 2u);
  EXPECT_EQ(s->Read(buf, 4), 0u);
  // Origin 2 counts from the end, so 6 - 3 = 3. The write that follows replaces "def" and runs one
  // byte past the old end, which grows the stream from six bytes to seven.
  EXPECT_EQ(s->Seek(-3, 2), 3);
  EXPECT_EQ(s->Write("XYZW", 4), 4u);
  EXPECT_EQ(s->ReadAll(), "abcXYZW");
  EXPECT_EQ(s->Size(), 7);
  // Positions are clamped to the content: 100 from the start stops at the size, 7, and 100 back
  // from the current position stops at 0. Seeking past the end therefore does not leave a gap for
  // the next write.
  EXPECT_EQ(s->Seek(100, 0), 7);
  EXPECT_EQ(s->Seek(-100, 1), 0);
  s->SetSize(2);
  EXPECT_EQ(s->ReadAll(), "ab");
  // The extern stream answers the low 32 bits of the position.
  TExternStream ext(s);
  // The wrapper works on the same stream and keeps no copy, so a position set through it decides
  // where its write lands, and the change shows in the original: "ab" becomes "aq".
  EXPECT_EQ(ext.Seek(1, 0), 1u);
  EXPECT_EQ(ext.Write("q", 1), 1u);
  EXPECT_EQ(s->ReadAll(), "aq");
}

TEST(ScriptModules, OneWindows1251Converter) {
  std::string out;
  // Asserted and not merely expected, because the bytes written to out are the input of the way
  // back further down.
  ASSERT_TRUE(Utf8ToCp1251("Ёж", out));
  EXPECT_EQ(out, "\xA8\xE6");
  std::string back;
  ASSERT_TRUE(Cp1251ToUtf8(out, back));
  EXPECT_EQ(back, "Ёж");
  // The euro sign does exist in windows-1251, so the refusal is due to the second character alone.
  // One character that cannot be converted fails the whole text.
  EXPECT_FALSE(Utf8ToCp1251("€漢", out));
  EXPECT_FALSE(Utf8ToCp1251("\xFF", out));  // no UTF-8
  EXPECT_FALSE(Cp1251ToUtf8("\x98", out));  // no character of the code page
}

// ---------------------------------------------------------------------------
// Views and the installer

TEST(ScriptModules, ViewsNamesControlsAndItems) {
  Ptr<IDravoModule> m = moduleNamed("Views");
  // A view without a control: its component is Null.
  auto bare = Make<TControlView>(nullptr);
  // The view's name is kept by the view itself, so it can be set and read even with no control
  // behind it.
  bare->Set_Name("Пустое");
  EXPECT_TRUE(call(*m, kViewType, 3, {}, Ptr<IInterface>(static_cast<IView*>(bare.get()))).IsNull());
  EXPECT_EQ(call(*m, kViewType, 1, {}, Ptr<IInterface>(static_cast<IView*>(bare.get()))).AsString(), "Пустое");

  auto composite = Make<TControlCompositeView>(new TPanel(), true);
  composite->Set_Name("Панель");
  // The control and its view get different names on purpose: "Метка1" belongs to the label and
  // "Надпись" to the view. The composite finds items by the view's name, while the component's
  // Name property answers the control's.
  auto* label = new TLabel();
  label->SetName("Метка1");
  auto item = Make<TControlView>(label, true);
  item->Set_Name("Надпись");
  Ptr<IInterface> self(static_cast<IView*>(composite.get()));
  Ptr<IInterface> itemItf(static_cast<IView*>(item.get()));
  // Type 1020 id 1 is "Элемент"; the composite's name is served under 1010.
  EXPECT_TRUE(call(*m, kCompositeViewType, 1, {textScriptModulesTest("Надпись")}, self).IsNull());
  call(*m, kCompositeViewType, 2, {Variant(itemItf)}, self);
  // The lookup ignores letter case, Cyrillic included: the item was added as "Надпись" and is
  // found as "надпись". It answers the very object that was added, not a wrapper around it.
  EXPECT_EQ(call(*m, kCompositeViewType, 1, {textScriptModulesTest("надпись")}, self).AsInterface(), itemItf);
  EXPECT_EQ(call(*m, kViewType, 1, {}, self).AsString(), "Панель");
  // Ids above 3 of the composite go to the view's handler: none there.
  bool served = true;
  call(*m, kCompositeViewType, 4, {}, self, &served);
  EXPECT_FALSE(served);
  // The name is assigned under 1010 id 1 only.
  EXPECT_TRUE(assign(*m, kViewType, 1, textScriptModulesTest("Другое"), self));
  // Read from the object itself, so the assignment is seen to reach the view and not just to be
  // reported as accepted.
  EXPECT_EQ(composite->Get_Name(), "Другое");
  EXPECT_FALSE(assign(*m, kViewType, 2, textScriptModulesTest("x"), self));
  // Id 1 under the composite type means "Элемент", not the name, so the same number is refused
  // here although the same object took it under the base type. A caller has to pass the type that
  // declares the member.
  EXPECT_FALSE(assign(*m, kCompositeViewType, 1, textScriptModulesTest("x"), self));
  // The component of a view with a control is the host's adapter of it.
  Ptr<IInterface> adapter = call(*m, kViewType, 3, {}, itemItf).AsInterface();
  ASSERT_TRUE(Query<IDispatch>(adapter));
  // The adapter is asked through late binding, as a script would do it, and has to answer the
  // control's current name.
  EXPECT_EQ(DispGet(Query<IDispatch>(adapter).get(), "Name").AsString(), label->Name());
  // Refresh answers through the refresh interface.
  call(*m, kViewType, 2, {}, itemItf, &served);
  EXPECT_TRUE(served);
  // Removal takes the object, not its name. After it the lookup answers Null again, as it did
  // before the item was added.
  call(*m, kCompositeViewType, 3, {Variant(itemItf)}, self);
  EXPECT_TRUE(call(*m, kCompositeViewType, 1, {textScriptModulesTest("Надпись")}, self).IsNull());
  // A plain view is no composite; an argument that is no view is refused.
  EXPECT_NE(errorOf([&] { call(*m, kCompositeViewType, 1, {textScriptModulesTest("x")}, itemItf); }).find("ICompositeView"),
            std::string::npos);
  // The argument is text, so the module refuses it while converting to a view and the composite is
  // not changed.
  EXPECT_NE(errorOf([&] { call(*m, kCompositeViewType, 2, {textScriptModulesTest("x")}, self); }).find("IView"), std::string::npos);
  // The item was taken out of the composite above, so finalising the composite does not stand for
  // it, and it gets a call of its own.
  composite->Finalize();
  item->Finalize();
  bare->Finalize();
}

TEST(ScriptModules, BothInstallerMembersAnswerANewInstallerWithTheHost) {
  Ptr<IDravoModule> m = moduleNamed("LMInstall");
  // The host is set on the module through this second interface and not through a script member.
  // It has to be set before the installers are made, since they are checked for carrying it.
  Ptr<ILMInstallHost> face = Query<ILMInstallHost>(m);
  ASSERT_TRUE(face);
  EXPECT_FALSE(face->Get_Host());
  Ptr<IInterface> host = NewDispatchVariables();
  face->Set_Host(host);
  EXPECT_EQ(face->Get_Host(), host);
  Ptr<IInterface> first = call(*m, 0, 1, {}).AsInterface();
  // The method runs on the first installer but must answer another object, so asking an installer
  // for an installer does not return itself.
  Ptr<IInterface> second = call(*m, kInstallerType, 1, {}, first).AsInterface();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  for (const Ptr<IInterface>& installer : {first, second}) {
    Ptr<ILayerWPInstaller> i = Query<ILayerWPInstaller>(installer);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->Get_Host().AsInterface(), host);
    // Scripts see the installer through late binding, so the Host property has to be reachable by
    // name as well as through the typed interface.
    EXPECT_EQ(DispGet(Query<IDispatch>(installer).get(), "Host").AsInterface(), host);
  }
  bool served = true;
  call(*m, 0, 2, {}, nullptr, &served);
  EXPECT_FALSE(served);
  // The installer class itself is registered by the last call in registerModules. Looking it up by
  // class id and reading back its registered name shows that both keys lead to one registration.
  EXPECT_EQ(ClassRegistry().FindByClsid(kClsidLayerWPInstaller)->ClassInfo().ProgId(), kLayerWPInstallerProgId);
}

// ---------------------------------------------------------------------------
// Locks

TEST(ScriptModules, LocksMadeByScriptsAreIndependentAndEmpty) {
  Ptr<IDravoModule> m = moduleNamed("Locks");
  const Variant h1 = call(*m, 0, 1, {}), h2 = call(*m, 0, 1, {});
  ASSERT_TRUE(h1.IsInterface() && h2.IsInterface());
  EXPECT_NE(h1.AsInterface().get(), h2.AsInterface().get());
  // Answers null for a value that is no interface, so a missing object is reported by the
  // assertion that follows and not by an exception from the conversion.
  auto obj = [](const Variant& v) { return v.IsInterface() ? v.AsInterface() : nullptr; };
  const Ptr<IInterface> schema1 = obj(call(*m, lkHelper, 1, {}, obj(h1)));
  const Ptr<IInterface> schema2 = obj(call(*m, lkHelper, 1, {}, obj(h2)));
  ASSERT_TRUE(schema1 && schema2);
  // The module can tell its own type number for an object it handed out, which is how a result of
  // declared type 5 still gets its members. The number has to match the one in the declaration.
  EXPECT_EQ(m.get() ? Query<IDravoObjectTypes>(Ptr<IInterface>(m))->DravoTypeOf(schema1.get()) : 0, lkSchema);

  // A new lock has no parts until the script adds them.
  const Ptr<IInterface> lock = obj(call(*m, lkHelper, 2, {textScriptModulesTest("Б1"), Variant(7)}, obj(h1)));
  ASSERT_TRUE(lock);
  EXPECT_EQ(call(*m, lkLock, 1, {}, lock).AsInt(), 0);
  EXPECT_EQ(call(*m, lkLock, 3, {}, lock).AsInt(), 0);
  const Ptr<IInterface> field =
      obj(call(*m, lkHelper, 4, {textScriptModulesTest("Сумма"), Variant(1)}, obj(h1)));
  // The arguments are the action code, the lock kind and the path, in that order. The code and the
  // kind are both plain numbers, so 2 and 1 are chosen to differ and a swap would show when they
  // are read back.
  const Ptr<IInterface> act =
      obj(call(*m, lkHelper, 3, {Variant(2), Variant(1), textScriptModulesTest("Детали")}, obj(h1)));
  call(*m, lkLock, 11, {Variant(field)}, lock);
  call(*m, lkLock, 10, {Variant(act)}, lock);
  EXPECT_EQ(call(*m, lkLock, 1, {}, lock).AsInt(), 1);
  EXPECT_EQ(call(*m, lkLock, 3, {}, lock).AsInt(), 1);
  // Parts are indexed from zero, so 0 is the first and, with one part added, the only valid index.
  EXPECT_EQ(call(*m, lkFieldInfo, 1, {}, obj(call(*m, lkLock, 2, {Variant(0)}, lock))).AsString(), "Сумма");
  EXPECT_EQ(call(*m, lkActionInfo, 3, {}, obj(call(*m, lkLock, 4, {Variant(0)}, lock))).AsString(), "Детали");
  EXPECT_EQ(call(*m, lkActionInfo, 1, {}, act).AsInt(), 2);
  EXPECT_EQ(call(*m, lkFieldInfo, 2, {}, obj(call(*m, lkLock, 8, {textScriptModulesTest("Сумма")}, lock))).AsInt(),
            1);
  // A name that is not found answers Null and raises no error, so a script has to check the result
  // before using it.
  EXPECT_TRUE(call(*m, lkLock, 8, {textScriptModulesTest("Нет")}, lock).IsNull());
  // Looking up by path answers a list even when one action matches, unlike the lookup of a field
  // by name, which answers a single object.
  Ptr<IList> byPath = Query<IList>(obj(call(*m, lkLock, 9, {textScriptModulesTest("Детали")}, lock)));
  ASSERT_TRUE(byPath);
  EXPECT_EQ(byPath->Count(), 1);
  call(*m, lkLock, 6, {textScriptModulesTest("Причина"), textScriptModulesTest("закрыт")}, lock);
  EXPECT_EQ(call(*m, lkLock, 7, {textScriptModulesTest("Причина")}, lock).AsString(), "закрыт");
  // The parts are removed by object. The lock has to be empty again at this point, because the
  // checks of refused arguments further down expect both counts to be 0.
  call(*m, lkLock, 13, {Variant(field)}, lock);
  call(*m, lkLock, 12, {Variant(act)}, lock);
  EXPECT_EQ(call(*m, lkLock, 1, {}, lock).AsInt(), 0);
  EXPECT_EQ(call(*m, lkLock, 3, {}, lock).AsInt(), 0);

  // One argument: the lock keeps its own order (the schema gets Null);
  // two: the order given.
  const Ptr<IInterface> low = obj(call(*m, lkHelper, 2, {textScriptModulesTest("Б2"), Variant(1)}, obj(h1)));
  call(*m, lkSchema, 3, {Variant(low)}, schema1);
  call(*m, lkSchema, 3, {Variant(lock), Variant(0)}, schema1);
  // The other schema stays empty, so schemas made through different helper objects share no list
  // of locks.
  EXPECT_EQ(call(*m, lkSchema, 1, {}, schema1).AsInt(), 2);
  EXPECT_EQ(call(*m, lkSchema, 1, {}, schema2).AsInt(), 0);
  // The orders cannot be read through the script members, so the test looks into the implementing
  // class for them.
  auto* schema = dynamic_cast<TEntityBasedLockSchema*>(schema1.get());
  ASSERT_TRUE(schema);
  EXPECT_EQ(obj(call(*m, lkSchema, 2, {Variant(0)}, schema1)).get(), low.get());
  // The first lock keeps the order 1 it was created with, and the second has 0 although it was
  // created with 7. The positions are those of adding: 0 does not move in front of 1.
  EXPECT_EQ(schema->OrderAt(0), 1);
  EXPECT_EQ(schema->OrderAt(1), 0);
  call(*m, lkSchema, 4, {Variant(low)}, schema1);
  EXPECT_EQ(call(*m, lkSchema, 1, {}, schema1).AsInt(), 1);

  // Arguments of the wrong kind change nothing, and ids not declared.
  struct Wrong {
    int type, id;
    Variant arg;
    const char* wanted;
  };
  for (const Wrong& w : std::vector<Wrong>{{lkSchema, 3, Variant(field), "ILockInfo"},
                                           {lkLock, 10, Variant(field), "IActionInfo"},
                                           {lkLock, 11, Variant(act), "IFieldInfo"},
                                           {lkLock, 11, textScriptModulesTest("x"), "IFieldInfo"}}) {
    SCOPED_TRACE(w.id);
    // Each wrong argument is a real lock part or a text, so the refusal depends on the interface
    // asked for and not on an empty value. The message names the interface that was wanted.
    const std::string e = errorOf([&] { call(*m, w.type, w.id, {w.arg}, w.type == lkSchema ? schema1 : lock); });
    EXPECT_NE(e.find(std::string("не поддерживает интерфейс ") + w.wanted), std::string::npos) << e;
  }
  // Counted again after the refusals: the schema still holds the one lock left in it, and the lock
  // still has no parts, so nothing was added before the error was raised.
  EXPECT_EQ(call(*m, lkSchema, 1, {}, schema1).AsInt(), 1);
  EXPECT_EQ(call(*m, lkLock, 1, {}, lock).AsInt(), 0);
  EXPECT_EQ(call(*m, lkLock, 3, {}, lock).AsInt(), 0);
  bool served = true;
  // Id 5 is the gap in the declared numbers of this type. It lies between served members, so a
  // plain range check on ids would wrongly accept it.
  call(*m, lkLock, 5, {}, lock, &served);
  EXPECT_FALSE(served);
  TContext none;
  none.self = lock;
  EXPECT_FALSE(m->SetResult(none, 1, lkLock, 0));
}

// ---------------------------------------------------------------------------
// States

TEST(ScriptModules, StatesContextsErrorsAndRefusedArguments) {
  Ptr<IDravoModule> m = moduleNamed("States");
  auto obj = [](const Variant& v) { return v.IsInterface() ? v.AsInterface() : nullptr; };
  // A document held in memory, with its class name and starting state given directly, so this test
  // needs no database.
  Ptr<IStatefulDocument> doc = Make<TMemoryLayerStatefulDocument>("Бюджет.Заявки", 3);
  const Ptr<IInterface> docItf(doc);
  EXPECT_EQ(call(*m, stDocument, 1, {}, docItf).AsInt(), 3);
  call(*m, stDocument, 2, {Variant(5)}, docItf);
  EXPECT_EQ(doc->GetState(), 5);
  EXPECT_EQ(call(*m, stDocument, 3, {}, docItf).AsString(), "Бюджет.Заявки");

  const Ptr<IInterface> ctx(Make<TStdDocContext>(doc));
  // The context answers the same document object it was made with, so a state changed through it
  // is seen by the other holders.
  EXPECT_EQ(obj(call(*m, stDocContext, 1, {}, ctx)).get(), docItf.get());
  EXPECT_EQ(call(*m, stDocContext, 4, {}, ctx).AsInt(), 1);
  // The arguments are the text, the ignore flag and the level. With the flag at 0 the error
  // counts, and member 4 turns from 1 to 0.
  call(*m, stDocContext, 3, {textScriptModulesTest("нет подписи"), Variant(0), Variant(2)}, ctx);
  EXPECT_EQ(call(*m, stDocContext, 4, {}, ctx).AsInt(), 0);
  Ptr<IList> errors = Query<IList>(obj(call(*m, stDocContext, 2, {}, ctx)));
  ASSERT_TRUE(errors);
  ASSERT_EQ(errors->Count(), 1);
  const Ptr<IInterface> err = errors->Get(0).AsInterface();
  EXPECT_EQ(Query<IDravoObjectTypes>(Ptr<IInterface>(m))->DravoTypeOf(err.get()), stError);
  EXPECT_EQ(call(*m, stError, 1, {}, err).AsString(), "нет подписи");
  EXPECT_EQ(call(*m, stError, 2, {}, err).AsInt(), 0);
  EXPECT_EQ(call(*m, stError, 4, {}, err).AsInt(), 2);
  // Setting the ignore flag on the object taken from the list makes the context report no errors
  // again. The list therefore holds the errors themselves and not copies, and an ignored error
  // stays listed without blocking.
  call(*m, stError, 3, {Variant(1)}, err);
  EXPECT_EQ(call(*m, stError, 2, {}, err).AsInt(), 1);
  EXPECT_EQ(call(*m, stDocContext, 4, {}, ctx).AsInt(), 1);

  // Not a layer, not a scheme: refused before any document is made.
  const std::string notLayer = errorOf([&] { call(*m, 0, 1, {Variant(docItf), Variant(docItf)}); });
  EXPECT_NE(notLayer.find("ILayer"), std::string::npos) << notLayer;
  EXPECT_NE(errorOf([&] { call(*m, 0, 1, {textScriptModulesTest("Бюджет.Заявки"), Variant()}); }).find("ILayer"),
            std::string::npos);
  bool served = true;
  call(*m, 0, 2, {}, nullptr, &served);
  EXPECT_FALSE(served);
  TContext none;
  none.self = docItf;
  // The state is changed by calling method 2 with a value. The same id used as an assignment is
  // declined, since this type is declared with methods and no properties.
  EXPECT_FALSE(m->SetResult(none, 2, stDocument, 1));

  // "Выполнить" hands a list to the action; anything else is refused before
  // the action runs.
  struct TCountingAction : TBaseObject, virtual IAction {
    // The counters show both whether the action ran and how many documents reached it, so a
    // refusal can be told apart from a run with an empty list.
    int made = 0, documents = 0;
    std::string GetName() override { return "Отправить"; }
    std::string GetPictureName() override { return ""; }
    void MakeMultiple(IList* list) override { ++made, documents = list->Count(); }
    bool CheckMultiple(IList*) override { return true; }
    Ptr<IList> GetAvailableJumps() override { return Make<TArrayList>(); }
    Ptr<IList> GetJumps() override { return Make<TArrayList>(); }
    std::string GetDescription() override { return ""; }
  };
  auto action = Make<TCountingAction>();
  const Ptr<IInterface> actionItf(static_cast<IAction*>(action.get()));
  EXPECT_EQ(Query<IDravoObjectTypes>(Ptr<IInterface>(m))->DravoTypeOf(actionItf.get()), stAction);
  // Three kinds of wrong value are tried: an object that is no list, a text and an empty value. A
  // single document is not wrapped into a list for the caller.
  for (const Variant& wrong : {Variant(docItf), textScriptModulesTest("З-001"), Variant()}) {
    const std::string e = errorOf([&] { call(*m, stAction, 4, {wrong}, actionItf); });
    EXPECT_NE(e.find("IList"), std::string::npos) << e;
  }
  // Still 0 after the refused calls, which proves that the conversion comes before the action is
  // invoked.
  EXPECT_EQ(action->made, 0);
  auto documents = Make<TArrayList>();
  documents->Add(Variant(docItf));
  call(*m, stAction, 4, {Variant(Ptr<IInterface>(documents))}, actionItf);
  EXPECT_EQ(action->made, 1);
  EXPECT_EQ(action->documents, 1);
  EXPECT_EQ(call(*m, stAction, 1, {}, actionItf).AsString(), "Отправить");
}

// ---------------------------------------------------------------------------
// Ops

TEST(ScriptModules, OpsWithoutTheCustomizedManagerSaysSo) {
  Ptr<IDravoModule> m = moduleNamed("Ops");
  // The object factory is shared by the whole process, so the registered manager is held here
  // while it is taken out and is put back below. Without that, tests that run later would find no
  // manager. Since errorOf catches the expected exception, the line that restores it is reached.
  Ptr<IInterface> kept = ObjectFactory().GetObject(kLayersEntityManagerCustomizedName);
  ObjectFactory().UnregisterObject(kLayersEntityManagerCustomizedName);
  EXPECT_EQ(errorOf([&] { call(*m, 0, 1, {}); }),
            "Операционность: не зарегистрирован менеджер сущностей \"LayersEntityManagerCustomized\"");
  if (kept) ObjectFactory().RegisterObject(kLayersEntityManagerCustomizedName, kept);
  // Ids of other types and of the list's CoreBase members are not served.
  bool served = true;
  // The declaration gives this list type only two members of its own, and ids that belong to its
  // base type are left for the module that declares the base. Claiming them here would hide those
  // members.
  call(*m, opEntityList, 101, {}, Ptr<IInterface>(Make<TArrayList>()), &served);
  EXPECT_FALSE(served);
  call(*m, opHelper, 4, {}, Ptr<IInterface>(Make<TArrayList>()), &served);
  EXPECT_FALSE(served);
  TContext c;
  c.self = Ptr<IInterface>(Make<TArrayList>());
  EXPECT_FALSE(m->SetResult(c, 5, opBindToLayer, 0));
  // Type 1010 declares properties 1 to 5, so 6 is the first id past the end and must be declined,
  // not treated as the last property.
  EXPECT_FALSE(m->SetResult(c, 6, opOperationType, 0));
  EXPECT_FALSE(m->SetResult(c, 1, opHelper, 0));
}

// ---------------------------------------------------------------------------
// Import

struct TPlainEntityScriptModulesTest : TBaseObject, virtual IEntity {
  std::map<std::string, Variant> values;
  // An absent attribute reads as Null and is not added to the map, so reading leaves HasAttribute
  // unchanged.
  Variant Get_AttributeValue(const std::string& n) override { return values.count(n) ? values[n] : Variant::Null(); }
  void Set_AttributeValue(const std::string& n, const Variant& v) override { values[n] = v; }
  Ptr<IInterface> Get_Metadata() override { return nullptr; }
  // True both for an attribute that is missing and for one that holds an empty value. HasAttribute
  // separates the two cases, because it looks only at whether the name is present.
  bool IsNull(const std::string& n) override { return !values.count(n) || values[n].IsClear(); }
  bool HasAttribute(const std::string& n) override { return values.count(n) > 0; }
  TRecordBuffer GetRecordBuffer() override { return -1; }
};

TEST(ScriptModules, DenormalizedEntityPaths) {
  Ptr<IDravoModule> m = moduleNamed("Import");
  const Ptr<IInterface> helper = call(*m, 0, 1, {}).AsInterface();
  const Ptr<IInterface> made = call(*m, imHelper, 1, {}, helper).AsInterface();
  // The paths are tested on the implementing class directly, while the object itself is still made
  // through the module as a script would make it.
  auto* e = dynamic_cast<TDenormalizedEntity*>(made.get());
  ASSERT_TRUE(e);
  auto first = Make<TPlainEntityScriptModulesTest>(), second = Make<TPlainEntityScriptModulesTest>();
  auto dotted = Make<TPlainEntityScriptModulesTest>(), bare = Make<TPlainEntityScriptModulesTest>();
  first->values["Номер"] = Variant(std::string("первый"));
  second->values["Номер"] = Variant(std::string("второй"));
  dotted->values["C"] = Variant(3);
  bare->values["Сумма"] = Variant(10);
  e->AppendEntity("Заявка", first);
  e->AppendEntity("Заявка", second);  // replaces the first
  // The entity's own name contains a dot. "A.B.C" is therefore split at its last dot into the
  // entity "A.B" and the attribute "C"; splitting at the first would look for an entity "A", which
  // does not exist.
  e->AppendEntity("A.B", dotted);
  // An entity added under the empty name serves paths that have no dot, so "Сумма" is read from it
  // directly.
  e->AppendEntity("", bare);
  EXPECT_EQ(e->Get_AttributeValue("Заявка.Номер").AsString(), "второй");
  EXPECT_EQ(e->Get_AttributeValue("A.B.C").AsInt(), 3);
  EXPECT_EQ(e->Get_AttributeValue("Сумма").AsInt(), 10);
  // Writing follows the same path rule as reading and reaches the entity that currently holds the
  // name. The new value appears in that entity's own map, so the composed entity keeps no copy.
  e->Set_AttributeValue("Заявка.Сумма", Variant(5));
  EXPECT_EQ(second->values["Сумма"].AsInt(), 5);
  EXPECT_TRUE(first->values.count("Сумма") == 0);
  EXPECT_TRUE(e->HasAttribute("Заявка.Нет"));  // the attribute itself is not checked
  // Each path fails for its own reason: a dot with nothing before it does not mean the entity with
  // the empty name, "Заявка." has no attribute, "Нет" was never added, and "A" is only the
  // beginning of the name "A.B". The last path has neither part.
  for (const char* path : {".Номер", "Заявка.", "Нет.Номер", "A.C", "."}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(e->HasAttribute(path));
    EXPECT_EQ(errorOf([&] { e->Get_AttributeValue(path); }),
              std::string("TDenormalizedEntity.Get_AttributeValue: Не удалось получить значение атрибута ") + path);
    // IsNull raises an error for such a path and does not answer true, so a misspelt path cannot
    // pass for an empty value. Callers that are unsure should ask HasAttribute first, which
    // answers false without raising.
    EXPECT_NE(errorOf([&] { e->IsNull(path); }).find("Не удалось получить значение атрибута"), std::string::npos);
  }
  // The parts may each have metadata of their own, but the composed entity offers none and reports
  // that as an error, not as a null result.
  EXPECT_NE(errorOf([&] { e->Get_Metadata(); }), "(no error)");
  // The entity's other members are CoreBase's "Сущность".
  EXPECT_EQ(Query<IDravoObjectTypes>(Ptr<IInterface>(m))->DravoTypeOf(made.get()), imDenormalizedEntity);
  bool served = false;
  // An id the type does not declare is left unserved, which lets the inherited members be handled
  // by the module of the base type.
  call(*m, imDenormalizedEntity, 77, {}, made, &served);
  EXPECT_FALSE(served);
  // "ДобавитьСущность" with something that is no layer.
  EXPECT_NE(errorOf([&] { call(*m, imDenormalizedEntity, 1, {textScriptModulesTest("Х"), Variant(made)}, made); })
                .find("ILayer"),
            std::string::npos);
}

}  // namespace
}  // namespace vt
