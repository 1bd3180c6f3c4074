/* Demo data of the layer store: three handbooks, a document (requests)
   with its lines as a detail, an enumeration, the system layer of
   installation properties and a few described controllers. Run after schema.sql by
   "vantor create-demo-db PATH". Identifiers are fixed here; the shared
   generator is moved past them at the end. */

/* Layers. LayerType: 1 handbook, 2 document, 3 detail, 99000000 and above
   system layers. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1000, 'Виды расходов', 1, 'LayerData', 0, 0, 'НСИ.ВидыРасходов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1010, 'Организации', 1, 'LayerData', 0, 0, 'НСИ.Организации', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1020, 'Единицы измерения', 1, 'LayerData', 0, 0, 'НСИ.ЕдиницыИзмерения', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1100, 'Бюджетные заявки', 2, 'LayerData', 0, 0, 'Бюджет.Заявки', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1110, 'Строки бюджетной заявки', 3, 'LayerData', 0, 0, 'Бюджет.Заявки.Строки', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000010, 'Свойства платформы', 99000000, 'LayerData', 0, 0, 'Платформа.Свойства', 0);

/* Fields. FieldType: 1 integer, 2 sum, 3 string, 5 date, 8 enumeration,
   9 reference, 12 document number, 13 reference to the caption, 14 detail.
   FieldRole: 1 key, 2 summed data, 0 ordinary, 3 not a column of the table
   (a detail). */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2001, 1000, 'Код', 'Код', 'IntField00', 1, 1, NULL, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (2002, 1000, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 40, 1);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2011, 1010, 'ИНН', 'ИНН', 'StrField00', 3, 1, 12, 10, 12, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (2012, 1010, 'Наименование', 'Наименование', 'StrField01', 3, 0, 255, 20, 40, 1);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2021, 1020, 'Код', 'Код ОКЕИ', 'IntField00', 1, 1, NULL, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (2022, 1020, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (2023, 1020, 'Сокращение', 'Сокращение', 'StrField01', 3, 0, 20, 30, 10);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2101, 1100, 'Номер', 'Номер', 'StrField00', 12, 1, 20, 10, 10, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (2102, 1100, 'Дата', 'Дата', 'DateField00', 5, 0, 20, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Required)
  VALUES (2103, 1100, 'Организация', 'Организация', 'IntField00', 9, 0, 'НСИ.Организации', 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, FieldPosition, Width)
  VALUES (2104, 1100, 'Состояние', 'Состояние', 'IntField01', 8, 0, 3000, 40, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (2105, 1100, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 50, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (2106, 1100, 'Строки', 'Строки заявки', NULL, 14, 3, 'Бюджет.Заявки.Строки', 'Заявка', 2, 60, 0);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (2111, 1110, 'Заявка', 'Заявка', 'IntField00', 13, 1, 'Бюджет.Заявки', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Required)
  VALUES (2112, 1110, 'ВидРасходов', 'Вид расходов', 'IntField01', 9, 1, 'НСИ.ВидыРасходов', 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, FieldPosition, Width)
  VALUES (2113, 1110, 'Количество', 'Количество', 'FloatField00', 2, 2, 'sum', 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width)
  VALUES (2114, 1110, 'Единица', 'Единица', 'IntField02', 9, 0, 'НСИ.ЕдиницыИзмерения', 40, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (2115, 1110, 'Сумма', 'Сумма, руб.', 'FloatField01', 2, 2, 'sum', '# ##0.00', 50, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (2116, 1110, 'Примечание', 'Примечание', 'StrField00', 3, 0, 255, 60, 40);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (2901, 99000010, 'Ключ', 'Ключ', 'StrField00', 3, 1, 255, 10, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (2902, 99000010, 'Значение', 'Значение', 'StrField01', 3, 0, 255, 20, 40);

/* System layers of controller descriptions: what the
   controller factory reads for names no code registered (a pipeline of
   other controllers, Вид 1, or a script controller, Вид 2), their
   parameters, the steps of a pipeline and the parameter passing of a step.
   Their rows live in LayerData; "ИД" is each record's own key, the other
   "ИД..." columns name a record of another of these layers by that key. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000100, 'Описание контроллеров', 99000100, 'LayerData', 0, 0, 'Платформа.Контроллеры.ОписаниеКонтроллеров', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000101, 'Описание параметров контроллеров', 99000100, 'LayerData', 0, 0, 'Платформа.Контроллеры.ОписаниеПараметров', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000102, 'Описание структуры конвейера', 99000100, 'LayerData', 0, 0, 'Платформа.Контроллеры.Конвейеры.ОписаниеСтруктурыКонвейера', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000103, 'Описание передачи параметров конвейера', 99000100, 'LayerData', 0, 0, 'Платформа.Контроллеры.Конвейеры.ОписаниеПередачиПараметров', 0);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001001, 99000100, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (99001002, 99000100, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001003, 99000100, 'Вид', 'Вид', 'IntField01', 1, 0, 30, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001004, 99000100, 'Отладка', 'Отладка', 'IntField02', 1, 0, 40, 6);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001011, 99000101, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001012, 99000101, 'ИДКонтроллера', 'ИД контроллера', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (99001013, 99000101, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001014, 99000101, 'Тип', 'Тип', 'StrField01', 3, 0, 255, 40, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001015, 99000101, 'Направление', 'Направление', 'IntField02', 1, 0, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001016, 99000101, 'ПоУмолчанию', 'По умолчанию', 'StrField02', 3, 0, 255, 60, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001017, 99000101, 'Обязательный', 'Обязательный', 'IntField03', 1, 0, 70, 6);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001021, 99000102, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001022, 99000102, 'ИДЗаголовка', 'ИД конвейера', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001023, 99000102, 'ИДКонтроллера', 'ИД контроллера', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001024, 99000102, 'Идентификатор', 'Идентификатор', 'StrField00', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001025, 99000102, 'Приоритет', 'Приоритет', 'IntField03', 1, 0, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001026, 99000102, 'Условие', 'Условие', 'StrField01', 3, 0, 255, 60, 20);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001031, 99000103, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001032, 99000103, 'ИДДействия', 'ИД шага', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001033, 99000103, 'ИДПараметра', 'ИД параметра', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001034, 99000103, 'ИмяИсточника', 'Источник', 'StrField00', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001035, 99000103, 'СтрокаИсточника', 'Строка источника', 'StrField01', 3, 0, 255, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001036, 99000103, 'Направление', 'Направление', 'IntField03', 1, 0, 60, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001037, 99000103, 'ИмяКонвертера', 'Конвертер', 'StrField02', 3, 0, 255, 70, 20);

/* States of a request. */
INSERT INTO Enums (ID, Name) VALUES (3000, 'СостоянияЗаявки');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (3001, 3000, 1, 'Черновик');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (3002, 3000, 2, 'Отправлена');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (3003, 3000, 3, 'Утверждена');

/* Rows of the handbooks. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10001, 1000, 1, 'Оплата труда');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10002, 1000, 2, 'Начисления на выплаты по оплате труда');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10003, 1000, 3, 'Услуги связи');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10004, 1000, 4, 'Коммунальные услуги');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10005, 1000, 5, 'Приобретение основных средств');

INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (10101, 1010, '7701000001', 'Департамент финансов');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (10102, 1010, '7701000002', 'Управление образования');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (10103, 1010, '7701000003', 'Управление здравоохранения');

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01) VALUES (10201, 1020, 796, 'Штука', 'шт');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01) VALUES (10202, 1020, 539, 'Человеко-час', 'чел.ч');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01) VALUES (10203, 1020, 383, 'Рубль', 'руб');

/* Two requests and their lines. */
INSERT INTO LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00)
  VALUES (11001, 1100, 'З-001', '2024-01-15', 10102, 2, 150000.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00)
  VALUES (11002, 1100, 'З-002', '2024-02-01', 10103, 1, 42000.00);

INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, IntField02, FloatField01, StrField00)
  VALUES (11101, 1110, 11001, 10001, 1, 10203, 120000.00, 'Фонд оплаты труда');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, IntField02, FloatField01, StrField00)
  VALUES (11102, 1110, 11001, 10003, 12, 10201, 30000.00, 'Абонентская плата');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, IntField02, FloatField01, StrField00)
  VALUES (11103, 1110, 11002, 10004, 1, 10203, 30000.00, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, IntField02, FloatField01, StrField00)
  VALUES (11104, 1110, 11002, 10005, 2, 10201, 12000.00, 'Компьютеры');

/* Installation properties, copied into the system properties at start-up. */
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (19001, 99000010, 'Платформа.ВключитьМногобюджетность', '0');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (19002, 99000010, 'Установка.Название', 'Демонстрационная база');

/* Controllers described in the store: the parameter "Значение" of the
   registered negation controller; the pipeline "Демо.Отрицание", whose
   one step runs that controller on the caller's "Значение"; the script
   controller "Демо.Сценарии.Приветствие" with its out parameter
   "Приветствие". */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (19101, 99000100, 9101, 'Платформа.КонтроллерОтрицания', 0, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (19102, 99000100, 9102, 'Демо.Отрицание', 1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (19103, 99000100, 9103, 'Демо.Сценарии.Приветствие', 2, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03)
  VALUES (19111, 99000101, 9111, 9101, 'Значение', 'Boolean', 2, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03)
  VALUES (19112, 99000101, 9112, 9103, 'Имя', 'String', 0, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03)
  VALUES (19113, 99000101, 9113, 9103, 'Приветствие', 'String', 1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03)
  VALUES (19121, 99000102, 9121, 9102, 9101, 'Отрицание', 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (19131, 99000103, 9131, 9121, 9111, 'Параметры', 'Значение', 2);

/* New identifiers start above the demo's. */
SET GENERATOR G_Shared TO 100000;
