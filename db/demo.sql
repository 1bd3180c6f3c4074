/* Demo data of the layer store: three handbooks, a document (requests)
   with its lines as a detail, an enumeration, the system layer of
   installation properties and a few described controllers. Run after schema.sql by
   "vantor create-demo-db PATH". Identifiers are fixed here; the shared
   generator is moved past them at the end. */

/* Layer types, the classifier of the layers' LayerType (0 its root). */
INSERT INTO LayerTypes (ID, Name, TableName) VALUES (0, 'Все типы слоев', 'LayerData');
INSERT INTO LayerTypes (ID, Name, TableName) VALUES (1, 'Справочники', 'LayerData');
INSERT INTO LayerTypes (ID, Name, TableName) VALUES (2, 'Документы', 'LayerData');
INSERT INTO LayerTypes (ID, Name, TableName) VALUES (3, 'Детализации документов', 'LayerData');
INSERT INTO LayerTypes (ID, Name, TableName) VALUES (99000000, 'Системные слои', 'LayerData');
INSERT INTO LayerTypes (ID, Name, TableName) VALUES (99000300, 'Контроллеры', 'LayerData');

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
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, AggregateFunc)
  VALUES (2002, 1000, 'Наименование', 'Наименование', 'StrField00', 3, 2, 255, 20, 40, 1, 'max');

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2011, 1010, 'ИНН', 'ИНН', 'StrField00', 3, 1, 12, 10, 12, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, AggregateFunc)
  VALUES (2012, 1010, 'Наименование', 'Наименование', 'StrField01', 3, 2, 255, 20, 40, 1, 'max');

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2021, 1020, 'Код', 'Код ОКЕИ', 'IntField00', 1, 1, NULL, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, AggregateFunc)
  VALUES (2022, 1020, 'Наименование', 'Наименование', 'StrField00', 3, 2, 255, 20, 30, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, AggregateFunc)
  VALUES (2023, 1020, 'Сокращение', 'Сокращение', 'StrField01', 3, 2, 20, 30, 10, 'max');

/* The request's fields in three groups, in their order (FieldPosition:
   group × 10000000 + order): number and date, organization and state, sum
   and lines. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (2101, 1100, 'Номер', 'Номер', 'StrField00', 12, 1, 20, 10000010, 10, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, AggregateFunc)
  VALUES (2102, 1100, 'Дата', 'Дата', 'DateField00', 5, 2, 10000020, 10, 1, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Required, AggregateFunc)
  VALUES (2103, 1100, 'Организация', 'Организация', 'IntField00', 9, 2, 'НСИ.Организации', 20000030, 30, 1, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, FieldPosition, Width, AggregateFunc)
  VALUES (2104, 1100, 'Состояние', 'Состояние', 'IntField01', 8, 2, 3000, 20000040, 12, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (2105, 1100, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30000050, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (2106, 1100, 'Строки', 'Строки заявки', NULL, 14, 3, 'Бюджет.Заявки.Строки', 'Заявка', 2, 30000060, 0);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (2111, 1110, 'Заявка', 'Заявка', 'IntField00', 13, 1, 'Бюджет.Заявки', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Required)
  VALUES (2112, 1110, 'ВидРасходов', 'Вид расходов', 'IntField01', 9, 1, 'НСИ.ВидыРасходов', 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, FieldPosition, Width)
  VALUES (2113, 1110, 'Количество', 'Количество', 'FloatField00', 2, 2, 'sum', 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, AggregateFunc)
  VALUES (2114, 1110, 'Единица', 'Единица', 'IntField02', 9, 2, 'НСИ.ЕдиницыИзмерения', 40, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (2115, 1110, 'Сумма', 'Сумма, руб.', 'FloatField01', 2, 2, 'sum', '# ##0.00', 50, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, AggregateFunc)
  VALUES (2116, 1110, 'Примечание', 'Примечание', 'StrField00', 3, 2, 255, 60, 40, 'max');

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
  VALUES (99000300, 'Описание контроллеров', 99000300, 'LayerData', 0, 0, 'Платформа.Контроллеры.ОписаниеКонтроллеров', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000301, 'Описание параметров контроллеров', 99000300, 'LayerData', 0, 0, 'Платформа.Контроллеры.ОписаниеПараметров', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000302, 'Описание структуры конвейера', 99000300, 'LayerData', 0, 0, 'Платформа.Контроллеры.Конвейеры.ОписаниеСтруктурыКонвейера', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000303, 'Описание передачи параметров конвейера', 99000300, 'LayerData', 0, 0, 'Платформа.Контроллеры.Конвейеры.ОписаниеПередачиПараметров', 0);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001001, 99000300, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (99001002, 99000300, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001003, 99000300, 'Вид', 'Вид', 'IntField01', 1, 0, 30, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001004, 99000300, 'Отладка', 'Отладка', 'IntField02', 1, 0, 40, 6);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001011, 99000301, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001012, 99000301, 'ИДКонтроллера', 'ИД контроллера', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (99001013, 99000301, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001014, 99000301, 'Тип', 'Тип', 'StrField01', 3, 0, 255, 40, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001015, 99000301, 'Направление', 'Направление', 'IntField02', 1, 0, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001016, 99000301, 'ПоУмолчанию', 'По умолчанию', 'StrField02', 3, 0, 255, 60, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001017, 99000301, 'Обязательный', 'Обязательный', 'IntField03', 1, 0, 70, 6);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001021, 99000302, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001022, 99000302, 'ИДЗаголовка', 'ИД конвейера', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001023, 99000302, 'ИДКонтроллера', 'ИД контроллера', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001024, 99000302, 'Идентификатор', 'Идентификатор', 'StrField00', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001025, 99000302, 'Приоритет', 'Приоритет', 'IntField03', 1, 0, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001026, 99000302, 'Условие', 'Условие', 'StrField01', 3, 0, 255, 60, 20);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (99001031, 99000303, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001032, 99000303, 'ИДДействия', 'ИД шага', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (99001033, 99000303, 'ИДПараметра', 'ИД параметра', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001034, 99000303, 'ИмяИсточника', 'Источник', 'StrField00', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001035, 99000303, 'СтрокаИсточника', 'Строка источника', 'StrField01', 3, 0, 255, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (99001036, 99000303, 'Направление', 'Направление', 'IntField03', 1, 0, 60, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (99001037, 99000303, 'ИмяКонвертера', 'Конвертер', 'StrField02', 3, 0, 255, 70, 20);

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

INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (10101, 1010, '7701000001', 'Департамент финансов', '7701000001');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (10102, 1010, '7701000002', 'Управление образования', '7701000002');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (10103, 1010, '7701000003', 'Управление здравоохранения', '7701000003');

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01) VALUES (10201, 1020, 796, 'Штука', 'шт');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01) VALUES (10202, 1020, 539, 'Человеко-час', 'чел.ч');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01) VALUES (10203, 1020, 383, 'Рубль', 'руб');

/* Two requests and their lines. */
INSERT INTO LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00, NaturalKey)
  VALUES (11001, 1100, 'З-001', '2024-01-15', 10102, 2, 150000.00, 'З-001');
INSERT INTO LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00, NaturalKey)
  VALUES (11002, 1100, 'З-002', '2024-02-01', 10103, 1, 42000.00, 'З-002');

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

/* System layers of the layer model: enumeration descriptions, applied types,
   the layers handbook, accounting registers with their dimensions, states
   and import schemes, version and assembly descriptions with the batch
   changes of classifications, and the layers with generalized personal
   accounts. Their columns are IntField2x and StrField2x. Identifiers 99000101-99000116 (layers), 29101- (fields),
   19101- (rows), 4000- (applied types). */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000101, 'Описания перечислений', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.ОписанияПеречислений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29101, 99000101, 'Имя', 'Имя', 'StrField20', 3, 1, 255, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29102, 99000101, 'Наименование', 'Наименование', 'StrField21', 3, 0, 255, 20, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000102, 'Прикладные типы', 99000000, 'LayerFieldTypes', 0, 0, 'Платформа.ПрикладныеТипы.ПрикладныеТипы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29103, 99000102, 'АлиасТипа', 'АлиасТипа', 'Alias', 3, 1, 255, 10, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000103, 'Описания слоев', 99000000, 'Vozadi', 0, 0, 'Платформа.Слои.ОписанияСлоев', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29104, 99000103, 'Наименование', 'Наименование', 'Name', 3, 0, 255, 10, 35);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29105, 99000103, 'АлиасСлоя', 'АлиасСлоя', 'Alias', 3, 1, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8706001, 99000103, 'ТаблицаБД', 'ТаблицаБД', 'TableName', 3, 1, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, FieldPosition, Hidden)
  VALUES (8706002, 99000103, 'Поля', 'Поля', NULL, 14, 5, 'Платформа.Слои.ОписанияПолей', 'СлойИД=ID', 40, 2);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000104, 'Регистры', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.Регистры.Регистры', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29106, 99000104, 'ИД', 'ИД', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29107, 99000104, 'Алиас', 'Алиас', 'StrField20', 3, 0, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29108, 99000104, 'СлойХранения', 'СлойХранения', 'StrField21', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29109, 99000104, 'ПоляСумм', 'ПоляСумм', 'StrField22', 3, 0, 255, 40, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000105, 'Измерения регистров', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.Регистры.Измерения', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29110, 99000105, 'ИД', 'ИД', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29111, 99000105, 'Регистр', 'Регистр', 'IntField21', 1, 0, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29112, 99000105, 'Имя', 'Имя', 'StrField20', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29113, 99000105, 'ПолеИндекса', 'ПолеИндекса', 'StrField21', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29114, 99000105, 'Поля', 'Поля', 'StrField22', 3, 0, 255, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29115, 99000105, 'ПоУмолчанию', 'ПоУмолчанию', 'IntField22', 1, 0, NULL, 60, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000106, 'Состояния регистров', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.Регистры.Состояния', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29116, 99000106, 'ИД', 'ИД', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29117, 99000106, 'Регистр', 'Регистр', 'IntField21', 1, 0, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29118, 99000106, 'Код', 'Код', 'IntField22', 1, 0, NULL, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29119, 99000106, 'Название', 'Название', 'StrField20', 3, 0, 255, 40, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000107, 'Схемы импорта регистров', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.Регистры.СхемыИмпорта', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29120, 99000107, 'ИД', 'ИД', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29121, 99000107, 'Регистр', 'Регистр', 'IntField21', 1, 0, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29122, 99000107, 'АлиасСлоя', 'АлиасСлоя', 'StrField20', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29123, 99000107, 'Маппинг', 'Маппинг', 'StrField21', 3, 0, 255, 40, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000108, 'Состояния схем импорта', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.Регистры.СхемыИмпортаСостояния', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29124, 99000108, 'ИД', 'ИД', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29125, 99000108, 'СхемаИмпорта', 'СхемаИмпорта', 'IntField21', 1, 0, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29126, 99000108, 'Имя', 'Имя', 'StrField20', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29127, 99000108, 'СостояниеРегКод', 'СостояниеРегКод', 'StrField21', 3, 0, 255, 40, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000109, 'Операции схем импорта', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.Регистры.СхемыИмпортаГр', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29128, 99000109, 'ИД', 'ИД', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29129, 99000109, 'СхемаИмпорта', 'СхемаИмпорта', 'IntField21', 1, 0, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29130, 99000109, 'Деталь', 'Деталь', 'StrField20', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29131, 99000109, 'Маппинг', 'Маппинг', 'StrField21', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29132, 99000109, 'Номер', 'Номер', 'IntField22', 1, 0, NULL, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29133, 99000109, 'Фильтр', 'Фильтр', 'StrField22', 3, 0, 255, 60, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29134, 99000109, 'Ключи', 'Ключи', 'StrField23', 3, 0, 255, 70, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000110, 'Типы сборок', 99000000, 'LayerData', 0, 0, 'Платформа.Версионность.ОписаниеТиповСборок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29135, 99000110, 'ТипСборки', 'ТипСборки', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29136, 99000110, 'Наименование', 'Наименование', 'StrField20', 3, 0, 255, 20, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000111, 'Сборки', 99000000, 'LayerData', 0, 0, 'Платформа.Версионность.ОписаниеСборок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29137, 99000111, 'КодСборки', 'КодСборки', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29138, 99000111, 'ТипСборки', 'ТипСборки', 'IntField21', 1, 0, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29139, 99000111, 'НомерСборки', 'НомерСборки', 'IntField22', 1, 0, NULL, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29140, 99000111, 'Примечание', 'Примечание', 'StrField20', 3, 0, 255, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29141, 99000111, 'Контекст', 'Контекст', 'StrField21', 3, 0, 255, 50, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000112, 'Версии', 99000000, 'LayerData', 0, 0, 'Платформа.Версионность.ОписаниеВерсий', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29142, 99000112, 'АлиасСлоя', 'АлиасСлоя', 'StrField20', 3, 1, 255, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29143, 99000112, 'НомерВерсии', 'НомерВерсии', 'IntField20', 1, 1, NULL, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29144, 99000112, 'Название', 'Название', 'StrField21', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29145, 99000112, 'ТекущаяВерсия', 'ТекущаяВерсия', 'IntField21', 1, 0, NULL, 40, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29146, 99000112, 'КодСборки', 'КодСборки', 'IntField22', 1, 0, NULL, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29147, 99000112, 'Контекст', 'Контекст', 'StrField22', 3, 0, 255, 60, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000113, 'Версии в сборках', 99000000, 'LayerData', 0, 0, 'Платформа.Версионность.ОписаниеВерсийВСборках', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29148, 99000113, 'КодСборки', 'КодСборки', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29149, 99000113, 'АлиасСлоя', 'АлиасСлоя', 'StrField20', 3, 1, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29150, 99000113, 'НомерВерсии', 'НомерВерсии', 'IntField21', 1, 1, NULL, 30, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000114, 'Подчиненные сборки', 99000000, 'LayerData', 0, 0, 'Платформа.Версионность.ОписаниеПодчиненныхСборок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29151, 99000114, 'КодГлавнойСборки', 'КодГлавнойСборки', 'IntField20', 1, 1, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29152, 99000114, 'КодПодчиненнойСборки', 'КодПодчиненнойСборки', 'IntField21', 1, 1, NULL, 20, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000115, 'Описание переходов', 99000000, 'LayerData', 0, 0, 'Платформа.Версионность.Формирование.ОписаниеПереходов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29153, 99000115, 'Имя', 'Имя', 'StrField20', 3, 1, 255, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29154, 99000115, 'Описание', 'Описание', 'StrField21', 3, 0, 255, 20, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000116, 'Слои с обобщенными лицевыми счетами', 99000000, 'LayerData', 0, 0, 'Платформа.СлоиСОбобщеннымиЛицевымиСчетами', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29155, 99000116, 'АлиасСлоя', 'АлиасСлоя', 'StrField20', 3, 1, 255, 10, 20);
INSERT INTO LayerData (ID, LayerRef, StrField20, StrField21)
  VALUES (19101, 99000101, 'СостоянияЗаявки', 'Состояния заявки');
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22)
  VALUES (19103, 99000104, 1, 'Демо.Регистр', 'Демо.Регистр.Хранение', 'Сумма');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22)
  VALUES (19104, 99000105, 1, 1, 'ВидРасходов', NULL, 'ВидРасходов', 1);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22)
  VALUES (19105, 99000105, 2, 1, 'Заявка', 'ИндексЗаявки', 'Заявка,ВидРасходов', 0);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20)
  VALUES (19106, 99000106, 1, 1, 3, 'Утверждено');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20)
  VALUES (19107, 99000106, 2, 1, 1, 'Черновик');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20)
  VALUES (19108, 99000106, 3, 1, 3, 'Утверждено повторно');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19109, 99000107, 1, 1, NULL, 'Сумма=Сумма');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19110, 99000107, 2, 1, 'Бюджет.Заявки.Строки', 'Сумма=Сумма;Количество=Количество');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19111, 99000108, 1, 2, 'Утверждена', '3');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, IntField22, StrField22, StrField23)
  VALUES (19112, 99000109, 1, 2, 'Строки', 'Сумма=Сумма', 5, NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, IntField22, StrField22, StrField23)
  VALUES (19113, 99000109, 2, 2, 'Строки', 'Количество=Количество', 2, NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, IntField22, StrField22, StrField23)
  VALUES (19114, 99000109, 3, 2, 'Строки', 'Единица=Единица', 5, NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20)
  VALUES (19115, 99000110, 1, 'Основная');
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20)
  VALUES (19116, 99000110, 2, 'Дополнительная');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21)
  VALUES (19117, 99000111, 1001, 1, 1, 'Первая сборка', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21)
  VALUES (19118, 99000111, 1002, 1, 2, 'Вторая сборка', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21)
  VALUES (19119, 99000111, 2001, 2, 1, 'Подчиненная сборка', NULL);
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22, StrField22)
  VALUES (19120, 99000112, 'Демо.ПланРасходов', 1, 'Версия 1', 0, 1001, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22, StrField22)
  VALUES (19121, 99000112, 'Демо.ПланРасходов', 2, 'Версия 2', 1, 1002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, IntField21)
  VALUES (19122, 99000113, 1001, 'Демо.ПланРасходов', 1);
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, IntField21)
  VALUES (19123, 99000113, 1002, 'Демо.ПланРасходов', 2);
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, IntField21)
  VALUES (19124, 99000113, 2001, 'Демо.ПланРасходов', 1);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21)
  VALUES (19125, 99000114, 1002, 2001);
INSERT INTO LayerData (ID, LayerRef, StrField20, StrField21)
  VALUES (19126, 99000115, 'ПереходНа2025', 'Пакетная смена классификаторов на 2025 год');
INSERT INTO LayerData (ID, LayerRef, StrField20)
  VALUES (19127, 99000116, 'Бюджет.Заявки');
/* Applied type "ИНН": twelve digits by default, ten in the context "Казна";
   the field ИНН of the organizations takes it. A value with other
   characters is refused with the default variant's message. */
INSERT INTO LayerFieldTypes (ID, Alias) VALUES (4000, 'ИНН');
INSERT INTO LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, RegExp, MasterFieldType, Note, Context, ErrorMessage)
  VALUES (4001, 4000, 'ИНН', NULL, 12, 'Символы[[0..9]]^[0-9]+$', 3, 'ИНН организации', NULL,
          'ИНН организации состоит только из цифр');
INSERT INTO LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, RegExp, MasterFieldType, Note, Context)
  VALUES (4002, 4000, 'ИНН', NULL, 10, 'Символы[[0..9]]', 3, 'ИНН в контексте казначейства', 'Казна');
UPDATE LayerFields SET FieldType = 21, FieldTypeRef = 4000, FieldSize = NULL WHERE ID = 2011;
/* A code of the kind of expenses on the request lines, referring to the
   handbook by its key "Код": changing a code in the handbook updates the
   lines (field flags 16), deleting a kind clears them (256). */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, LinkedField, LinkedName, FieldPosition, Width)
  VALUES (2117, 1110, 'КодВидаРасходов', 'Код вида расходов', 'IntField03', 1, 1, 2112, 'Код', 25, 8);
UPDATE LayerFields SET FieldFlags = 272 WHERE ID = 2001;
UPDATE LayerData SET IntField03 = 1 WHERE ID = 11101;
UPDATE LayerData SET IntField03 = 3 WHERE ID = 11102;
UPDATE LayerData SET IntField03 = 4 WHERE ID = 11103;
UPDATE LayerData SET IntField03 = 5 WHERE ID = 11104;

/* Controllers described in the store: the parameter "Значение" of the
   registered negation controller; the pipeline "Демо.Отрицание", whose
   one step runs that controller on the caller's "Значение"; the script
   controller "Демо.Сценарии.Приветствие" with its out parameter
   "Приветствие". */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (19301, 99000300, 9101, 'Платформа.КонтроллерОтрицания', 0, 0, '9101');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (19302, 99000300, 9102, 'Демо.Отрицание', 1, 0, '9102');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (19303, 99000300, 9103, 'Демо.Сценарии.Приветствие', 2, 0, '9103');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (19311, 99000301, 9111, 9101, 'Значение', 'Boolean', 2, 1, '9111');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (19312, 99000301, 9112, 9103, 'Имя', 'String', 0, 0, '9112');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (19313, 99000301, 9113, 9103, 'Приветствие', 'String', 1, 0, '9113');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (19321, 99000302, 9121, 9102, 9101, 'Отрицание', 10, '9121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (19331, 99000303, 9131, 9121, 9111, 'Параметры', 'Значение', 2, '9131');


/* The demo script controller "Демо.Удвоить" (kind 2, output "Результат"
   and "Сообщение"); its JavaScript is the macro
   "Толвар\Объекты\Контроллеры\Демо\Удвоить" of db/demo-config.xml. The two
   controller-description layers are made here only when no layer of their
   alias exists yet; the description rows go into the layers of the aliases
   through the columns those layers give their fields, so this block works
   over descriptions made above as well. Keep it after the generator is
   set: its identifiers are drawn from it. */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE c INTEGER;
  DECLARE p INTEGER;
  DECLARE rowId INTEGER;
  DECLARE fId VARCHAR(31);
  DECLARE fName VARCHAR(31);
  DECLARE fKind VARCHAR(31);
  DECLARE fCtl VARCHAR(31);
  DECLARE fDir VARCHAR(31);
  DECLARE fType VARCHAR(31);
BEGIN
  SELECT MIN(ID) FROM Vozadi WHERE Alias = 'Платформа.Контроллеры.ОписаниеКонтроллеров' INTO :c;
  IF (c IS NULL) THEN
  BEGIN
    c = GEN_ID(G_Shared, 1);
    INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
      VALUES (:c, 'Описания контроллеров', 99000000, 'LayerData', 0, 0, 'Платформа.Контроллеры.ОписаниеКонтроллеров', 0);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
      VALUES (GEN_ID(G_Shared, 1), :c, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
      VALUES (GEN_ID(G_Shared, 1), :c, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 40, 1);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
      VALUES (GEN_ID(G_Shared, 1), :c, 'Вид', 'Вид', 'IntField01', 1, 0, 30, 6);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
      VALUES (GEN_ID(G_Shared, 1), :c, 'Отладка', 'Отладка', 'IntField02', 1, 0, 40, 6);
  END
  SELECT MIN(ID) FROM Vozadi WHERE Alias = 'Платформа.Контроллеры.ОписаниеПараметров' INTO :p;
  IF (p IS NULL) THEN
  BEGIN
    p = GEN_ID(G_Shared, 1);
    INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
      VALUES (:p, 'Описания параметров контроллеров', 99000000, 'LayerData', 0, 0, 'Платформа.Контроллеры.ОписаниеПараметров', 0);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
      VALUES (GEN_ID(G_Shared, 1), :p, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
      VALUES (GEN_ID(G_Shared, 1), :p, 'ИДКонтроллера', 'ИД контроллера', 'IntField01', 1, 0, 20, 8, 1);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
      VALUES (GEN_ID(G_Shared, 1), :p, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 30, 30, 1);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
      VALUES (GEN_ID(G_Shared, 1), :p, 'Тип', 'Тип', 'StrField01', 3, 0, 50, 40, 10);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
      VALUES (GEN_ID(G_Shared, 1), :p, 'Направление', 'Направление', 'IntField02', 1, 0, 50, 6);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
      VALUES (GEN_ID(G_Shared, 1), :p, 'ПоУмолчанию', 'По умолчанию', 'StrField02', 3, 0, 255, 60, 20);
    INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
      VALUES (GEN_ID(G_Shared, 1), :p, 'Обязательный', 'Обязательный', 'IntField03', 1, 0, 70, 6);
  END

  SELECT DBName FROM LayerFields WHERE RecordIndex = :c AND FieldName = 'ИД' INTO :fId;
  SELECT DBName FROM LayerFields WHERE RecordIndex = :c AND FieldName = 'Наименование' INTO :fName;
  SELECT DBName FROM LayerFields WHERE RecordIndex = :c AND FieldName = 'Вид' INTO :fKind;
  rowId = GEN_ID(G_Shared, 1);
  EXECUTE STATEMENT ('INSERT INTO LayerData (ID, LayerRef, ' || fId || ', ' || fName || ', ' || fKind ||
                     ') VALUES (?, ?, ?, ?, ?)') (:rowId, :c, :rowId, 'Демо.Удвоить', 2);

  SELECT DBName FROM LayerFields WHERE RecordIndex = :p AND FieldName = 'ИД' INTO :fId;
  SELECT DBName FROM LayerFields WHERE RecordIndex = :p AND FieldName = 'ИДКонтроллера' INTO :fCtl;
  SELECT DBName FROM LayerFields WHERE RecordIndex = :p AND FieldName = 'Наименование' INTO :fName;
  SELECT DBName FROM LayerFields WHERE RecordIndex = :p AND FieldName = 'Направление' INTO :fDir;
  SELECT DBName FROM LayerFields WHERE RecordIndex = :p AND FieldName = 'Тип' INTO :fType;
  c = GEN_ID(G_Shared, 1);
  EXECUTE STATEMENT ('INSERT INTO LayerData (ID, LayerRef, ' || fId || ', ' || fCtl || ', ' || fName || ', ' ||
                     fDir || ', ' || fType || ') VALUES (?, ?, ?, ?, ?, ?, ?)') (:c, :p, :c, :rowId, 'Результат', 1, 'Целое');
  c = GEN_ID(G_Shared, 1);
  EXECUTE STATEMENT ('INSERT INTO LayerData (ID, LayerRef, ' || fId || ', ' || fCtl || ', ' || fName || ', ' ||
                     fDir || ', ' || fType || ') VALUES (?, ?, ?, ?, ?, ?, ?)') (:c, :p, :c, :rowId, 'Сообщение', 1, 'Строка');
END^
SET TERM ; ^

/* Record links: the system layer of links between records of any layers,
   and a link (type 1) from request З-001 to its organisation. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000020, 'Связи записей', 99000000, 'LayerData', 0, 0, 'Платформа.СвязиЗаписей', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2921, 99000020, 'LeftID', 'Запись слева', 'IntField00', 1, 2, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2922, 99000020, 'LeftLayer', 'Слой слева', 'IntField01', 1, 2, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2923, 99000020, 'LeftVersion', 'Версия слева', 'IntField02', 1, 2, 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2924, 99000020, 'RightID', 'Запись справа', 'IntField03', 1, 2, 40, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2925, 99000020, 'RightLayer', 'Слой справа', 'IntField04', 1, 2, 50, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2926, 99000020, 'RightVersion', 'Версия справа', 'IntField05', 1, 2, 60, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2927, 99000020, 'LinkType', 'Вид связи', 'IntField06', 1, 2, 70, 8);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04, IntField06, CreateDate)
  VALUES (19901, 99000020, 11001, 1100, 10102, 1010, 1, '2024-01-15 10:00:00');

/* The price of a request line; its sum is the product of the quantity and
   the price (linked-field rule "Multiply"). */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, FieldPosition, Width, LinkedField, LinkedName)
  VALUES (2118, 1110, 'Цена', 'Цена, руб.', 'FloatField02', 2, 2, '# ##0.00', 45, 12, 2115, 'Цена');
UPDATE LayerFields SET LinkedField = 2115, LinkedName = 'Количество' WHERE ID = 2113;
UPDATE LayerFields SET HandlerName = 'Multiply' WHERE ID = 2115;
UPDATE LayerData SET FloatField02 = 120000.00 WHERE ID = 11101;
UPDATE LayerData SET FloatField02 = 2500.00 WHERE ID = 11102;
UPDATE LayerData SET FloatField02 = 30000.00 WHERE ID = 11103;
UPDATE LayerData SET FloatField02 = 6000.00 WHERE ID = 11104;
/* Screen descriptions: the system layers the screens are described in
   (views, styles, layouts, user interfaces and their details, menus,
   button sets, panels, side pictures, wizards, workplaces), with the demo
   view "Демо.Анкета" and rows for later readers. Identifiers 37001-39999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37001, 'Описания представлений', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеПредставлений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37101, 37001, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37102, 37001, 'ИмяПредставления', 'ИмяПредставления', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37103, 37001, 'Вид', 'Вид', 'IntField01', 1, 0, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37104, 37001, 'ИДРаскладки', 'ИДРаскладки', 'IntField02', 1, 0, 40, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37105, 37001, 'ИДТаблицыСтилей', 'ИДТаблицыСтилей', 'IntField03', 1, 0, 50, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37002, 'Точки подключения представлений', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеТочекПодключения', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37106, 37002, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37107, 37002, 'ИмяТочкиПодключения', 'ИмяТочкиПодключения', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37108, 37002, 'ИДПредставления', 'ИДПредставления', 'IntField01', 1, 0, 30, 8, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37003, 'Свойства представлений', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеСвойств', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37109, 37003, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37110, 37003, 'ИмяСвойства', 'ИмяСвойства', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37111, 37003, 'ИДПредставления', 'ИДПредставления', 'IntField01', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37112, 37003, 'ЗначениеПоУмолчанию', 'ЗначениеПоУмолчанию', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37004, 'Структура представлений', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеСтруктурыПредставлений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37113, 37004, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37114, 37004, 'ИмяКомпонента', 'ИмяКомпонента', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37115, 37004, 'ИДПредставления', 'ИДПредставления', 'IntField01', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37116, 37004, 'ИДТипаКомпонента', 'ИДТипаКомпонента', 'IntField02', 1, 0, 40, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37117, 37004, 'ИДСтиля', 'ИДСтиля', 'IntField03', 1, 0, 50, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37005, 'Настройки компонентов', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеНастроекКомпонентов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37118, 37005, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37119, 37005, 'ИДКомпонента', 'ИДКомпонента', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37120, 37005, 'ИДСвойства', 'ИДСвойства', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37121, 37005, 'Значение', 'Значение', 'StrField00', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37006, 'Обработчики компонентов', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеОбработчиковКомпонентов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37122, 37006, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37123, 37006, 'ИДКомпонента', 'ИДКомпонента', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37124, 37006, 'ИДТочкиПодключения', 'ИДТочкиПодключения', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37125, 37006, 'ИДКонтроллера', 'ИДКонтроллера', 'IntField03', 1, 0, 40, 8, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37007, 'Передача параметров обработчикам', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ОписаниеПередачиПараметров', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37126, 37007, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37127, 37007, 'ИДОбработчика', 'ИДОбработчика', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37128, 37007, 'ИДПараметра', 'ИДПараметра', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37129, 37007, 'ИмяПровайдераЗначения', 'ИмяПровайдераЗначения', 'StrField00', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37130, 37007, 'СтрокаПолучения', 'СтрокаПолучения', 'StrField01', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37131, 37007, 'ИмяКонвертераТипа', 'ИмяКонвертераТипа', 'StrField02', 3, 0, 255, 60, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37132, 37007, 'НаправлениеПередачи', 'НаправлениеПередачи', 'IntField03', 1, 0, 70, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37011, 'Стили', 99000000, 'LayerData', 0, 0, 'Платформа.Стили.ОписаниеСтилей', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37133, 37011, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37134, 37011, 'ИмяСтиля', 'ИмяСтиля', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37135, 37011, 'ИДСтилевойТаблицы', 'ИДСтилевойТаблицы', 'IntField01', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37136, 37011, 'ИДПредка', 'ИДПредка', 'IntField02', 1, 0, 40, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37012, 'Настройки стилей', 99000000, 'LayerData', 0, 0, 'Платформа.Стили.ОписаниеНастроек', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37137, 37012, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37138, 37012, 'ИДСтиля', 'ИДСтиля', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37139, 37012, 'ИмяСвойства', 'ИмяСвойства', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37140, 37012, 'Значение', 'Значение', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37013, 'Стилевые таблицы', 99000000, 'LayerData', 0, 0, 'Платформа.Стили.ОписаниеСтилевыхТаблиц', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37141, 37013, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37142, 37013, 'ИмяСтилевойТаблицы', 'ИмяСтилевойТаблицы', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37014, 'Глобальные стили', 99000000, 'LayerData', 0, 0, 'Платформа.Стили.Глобальные.ОписаниеСтилей', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37143, 37014, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37144, 37014, 'ИмяСтиля', 'ИмяСтиля', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37145, 37014, 'ИДПредка', 'ИДПредка', 'IntField01', 1, 0, 30, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37015, 'Настройки глобальных стилей', 99000000, 'LayerData', 0, 0, 'Платформа.Стили.Глобальные.ОписаниеНастроек', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37146, 37015, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37147, 37015, 'ИДСтиля', 'ИДСтиля', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37148, 37015, 'ИмяСвойства', 'ИмяСвойства', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37149, 37015, 'Значение', 'Значение', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37021, 'Раскладки', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.Раскладки.ОписаниеРаскладок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37150, 37021, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37151, 37021, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37152, 37021, 'ИДРаскладчика', 'ИДРаскладчика', 'IntField01', 1, 0, 30, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37022, 'Элементы раскладок', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.Раскладки.ОписаниеКомпонентовРаскладки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37153, 37022, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37154, 37022, 'ИДРаскладки', 'ИДРаскладки', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37155, 37022, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37156, 37022, 'ТипЭлемента', 'ТипЭлемента', 'IntField02', 1, 0, 40, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37157, 37022, 'КлассЭлемента', 'КлассЭлемента', 'StrField01', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37158, 37022, 'Источник', 'Источник', 'StrField02', 3, 0, 255, 60, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37159, 37022, 'ИДРаскладкиКонтейнера', 'ИДРаскладкиКонтейнера', 'IntField03', 1, 0, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37160, 37022, 'ИДСвойстваРаскладки', 'ИДСвойстваРаскладки', 'IntField04', 1, 0, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37161, 37022, 'МинимальнаяШирина', 'МинимальнаяШирина', 'IntField05', 1, 0, 90, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37162, 37022, 'МинимальнаяВысота', 'МинимальнаяВысота', 'IntField06', 1, 0, 100, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37163, 37022, 'МаксимальнаяШирина', 'МаксимальнаяШирина', 'IntField07', 1, 0, 110, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37164, 37022, 'МаксимальнаяВысота', 'МаксимальнаяВысота', 'IntField08', 1, 0, 120, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37165, 37022, 'РекомендуемаяШирина', 'РекомендуемаяШирина', 'IntField09', 1, 0, 130, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37166, 37022, 'РекомендуемаяВысота', 'РекомендуемаяВысота', 'IntField10', 1, 0, 140, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37167, 37022, 'МножественнаяОбласть', 'МножественнаяОбласть', 'IntField11', 1, 0, 150, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37168, 37022, 'ВыравниваниеПоГоризонтали', 'ВыравниваниеПоГоризонтали', 'FloatField00', 2, 0, 160, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37169, 37022, 'ВыравниваниеПоВертикали', 'ВыравниваниеПоВертикали', 'FloatField01', 2, 0, 170, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37023, 'Раскладчики', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.Раскладки.ОписаниеРаскладчиков', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37170, 37023, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37171, 37023, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37024, 'Свойства раскладчиков', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.Раскладки.ОписаниеСвойствРаскладчиков', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37172, 37024, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37173, 37024, 'ЗначениеСвойства', 'ЗначениеСвойства', 'StrField00', 3, 0, 255, 20, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37031, 'Описания интерфейсов', 99000000, 'LayerData', 0, 0, 'Платформа.Интерфейсы.ОписаниеИнтерфейсов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37174, 37031, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37175, 37031, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37176, 37031, 'ИДПредставления', 'ИДПредставления', 'IntField01', 1, 0, 30, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37032, 'Структура компонентов', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.ОписаниеСтруктурыКомпонента', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37177, 37032, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37178, 37032, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37179, 37032, 'ИмяДочернегоОбъекта', 'ИмяДочернегоОбъекта', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37180, 37032, 'Источник', 'Источник', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37181, 37032, 'ПриоритетИнициализации', 'ПриоритетИнициализации', 'IntField02', 1, 0, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37182, 37032, 'Внутренний', 'Внутренний', 'IntField03', 1, 0, 60, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37033, 'Настройки свойств компонентов', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.ОписаниеНастроекСвойств', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37183, 37033, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37184, 37033, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37185, 37033, 'ИмяСвойства', 'ИмяСвойства', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37186, 37033, 'Значение', 'Значение', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37035, 'Подключения аспектов', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.ОписаниеПодключенийАспектов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37187, 37035, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37188, 37035, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37189, 37035, 'ИмяАспекта', 'ИмяАспекта', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37190, 37035, 'ПутьКОбъекту', 'ПутьКОбъекту', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37037, 'Дополнительные точки подключения', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.ОписанияТочекПодключения', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37197, 37037, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37198, 37037, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37199, 37037, 'ИмяТочкиПодключения', 'ИмяТочкиПодключения', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37200, 37037, 'ИмяДелегата', 'ИмяДелегата', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37038, 'Соединения объектов', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.Соединения.ОписаниеСоединений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37201, 37038, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37202, 37038, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37203, 37038, 'Описание', 'Описание', 'StrField01', 3, 0, 255, 30, 30, 0);
/* Menus, button sets and component panels from their descriptions: the
   menu layer and its items (an item may open another menu as its
   submenu), the button sets and their buttons, the groups of component
   panels with their composition, the panels and their buttons. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37041, 'Меню', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.Меню.ОписаниеМеню', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37204, 37041, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37205, 37041, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37042, 'Элементы меню', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.Меню.ОписаниеЭлементовМеню', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37206, 37042, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37207, 37042, 'ИДМеню', 'ИДМеню', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37208, 37042, 'ИДПодменю', 'ИДПодменю', 'IntField02', 1, 0, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37211, 37042, 'Позиция', 'Позиция', 'IntField03', 1, 0, NULL, 40, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37209, 37042, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 50, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37210, 37042, 'Текст', 'Текст', 'StrField01', 3, 0, 255, 60, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37043, 'Панели кнопок', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ПанелиКнопок.ОписаниеПанелей', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37212, 37043, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37213, 37043, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450010, 37043, 'ПоказыватьПодсказки', 'ПоказыватьПодсказки', 'IntField01', 1, 0, NULL, 30, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37044, 'Кнопки панелей', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.ПанелиКнопок.ОписаниеКнопок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37214, 37044, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37215, 37044, 'СсылкаНаПанельКнопок', 'СсылкаНаПанельКнопок', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37216, 37044, 'Название', 'Название', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37217, 37044, 'Текст', 'Текст', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37218, 37044, 'Подсказка', 'Подсказка', 'StrField02', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37219, 37044, 'Картинка', 'Картинка', 'IntField02', 1, 0, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450011, 37044, 'Стиль', 'Стиль', 'IntField03', 1, 0, NULL, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450012, 37044, 'Нажата', 'Нажата', 'IntField04', 1, 0, NULL, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450013, 37044, 'Индекс', 'Индекс', 'IntField05', 1, 0, NULL, 90, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37045, 'Группы компонентных панелей', 99000000, 'LayerData', 0, 0, 'Платформа.Интерфейсы.ПанелиИнструментов.Группы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37220, 37045, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37221, 37045, 'Name', 'Name', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450014, 37045, 'Note', 'Note', 'StrField01', 3, 0, 255, 30, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8450001, 'Состав групп компонентных панелей', 99000000, 'LayerData', 0, 0, 'Платформа.Интерфейсы.ПанелиИнструментов.Группы.Состав', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450015, 8450001, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450016, 8450001, 'ИДГруппы', 'ИДГруппы', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450017, 8450001, 'ИдПанели', 'ИдПанели', 'IntField02', 1, 0, NULL, 30, 8, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8450002, 'Компонентные панели', 99000000, 'LayerData', 0, 0, 'Платформа.Интерфейсы.ПанелиИнструментов.Панели', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450018, 8450002, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450019, 8450002, 'Name', 'Name', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450020, 8450002, 'Note', 'Note', 'StrField01', 3, 0, 255, 30, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8450003, 'Кнопки компонентных панелей', 99000000, 'LayerData', 0, 0, 'Платформа.Интерфейсы.ПанелиИнструментов.Компоненты', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450021, 8450003, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450022, 8450003, 'ИдПанели', 'ИдПанели', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450023, 8450003, 'Name', 'Name', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450024, 8450003, 'Note', 'Note', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450025, 8450003, 'Подсказка', 'Подсказка', 'StrField02', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450026, 8450003, 'Картинка', 'Картинка', 'IntField02', 1, 0, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450027, 8450003, 'Стиль', 'Стиль', 'IntField03', 1, 0, NULL, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450028, 8450003, 'Нажата', 'Нажата', 'IntField04', 1, 0, NULL, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8450029, 8450003, 'Индекс', 'Индекс', 'IntField05', 1, 0, NULL, 90, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37046, 'Схемы боковых картинок', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.БоковыеКартинки.Схемы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37222, 37046, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37223, 37046, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37049, 'Боковые картинки', 99000000, 'LayerData', 0, 0, 'Платформа.Представления.БоковыеКартинки.Картинки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37230, 37049, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37231, 37049, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37232, 37049, 'Позиция', 'Позиция', 'IntField01', 1, 0, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37233, 37049, 'СсылкаНаСхему', 'СсылкаНаСхему', 'IntField02', 1, 0, 40, 8, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37047, 'Мастера', 99000000, 'LayerData', 0, 0, 'Платформа.Мастера.ОписаниеМастеров', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37224, 37047, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37225, 37047, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37226, 37047, 'Надпись', 'Надпись', 'StrField01', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610001, 37047, 'ВысотаОкнаМастера', 'Высота окна', 'IntField01', 1, 0, 40, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610002, 37047, 'ШиринаОкнаМастера', 'Ширина окна', 'IntField02', 1, 0, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610003, 37047, 'ИзменятьРазмерОкна', 'Изменять размер окна', 'IntField03', 1, 0, 60, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (37048, 'Рабочие места Кельв', 99000000, 'LayerData', 0, 0, 'Платформа.Интерфейсы.РабочиеМеста.ОписаниеРабочихМестКельв', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (37227, 37048, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37228, 37048, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (37229, 37048, 'ИмяРабочегоМестаКельв', 'ИмяРабочегоМестаКельв', 'StrField01', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38001, 37023, 38001, 'Платформа.Представления.РаскладчикПоБордюрам');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38002, 37023, 38002, 'Платформа.Представления.РаскладчикПанелиИнструментов');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38003, 37023, 38003, 'Платформа.Представления.РаскладчикДвойнойПанели');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38004, 37023, 38004, 'Платформа.Представления.РаскладчикПанелейИнструментов');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38005, 37024, 38005, 'NORTH');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38006, 37024, 38006, 'SOUTH');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38007, 37024, 38007, 'EAST');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38008, 37024, 38008, 'WEST');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38009, 37024, 38009, 'CENTER');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38010, 37024, 38010, 'BREAK_LAYOUT');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38011, 37001, 38011, 'Платформа.Представления.Панель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38012, 37001, 38012, 'Платформа.Представления.Метка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38013, 37001, 38013, 'Платформа.Представления.Чек', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38014, 37001, 38014, 'Платформа.Представления.КнопкаВыбора', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38015, 37001, 38015, 'Платформа.Представления.Прокрутка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38016, 37001, 38016, 'Платформа.Представления.РасширеннаяПанельИнструментов', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38017, 37001, 38017, 'Платформа.Представления.Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38018, 37001, 38018, 'Платформа.Представления.ПанельИнструментов', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38019, 37001, 38019, 'Платформа.Представления.ПанельСтатуса', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38020, 37001, 38020, 'Платформа.Представления.ПанельЗакладок', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38021, 37003, 38021, 'Подпись', 38012, 'Метка');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38022, 37003, 38022, 'Высота', 38012, '20');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38023, 37003, 38023, 'Подпись', 38013, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38024, 37003, 38024, 'Подсказка', 38013, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38025, 37003, 38025, 'ПоказыватьПодсказку', 38013, 'True');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38026, 37003, 38026, 'Подпись', 38014, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38027, 37003, 38027, 'Ширина', 38014, '110');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38028, 37003, 38028, 'Подпись', 38011, ' ');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38029, 37003, 38029, 'Ширина', 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (38030, 37003, 38030, 'Высота', 38015, '17');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38031, 37002, 38031, 'Клик', 38012);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38032, 37002, 38032, 'Клик', 38013);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38033, 37002, 38033, 'Клик', 38014);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38034, 37002, 38034, 'Клик', 38011);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38035, 37014, 38035, 'Демо.ОсновнойШрифт', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (38036, 37015, 38036, 38035, 'Шрифт.Размер', '10');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38037, 37014, 38037, 'Демо.Выделение', 38035);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (38038, 37015, 38038, 38037, 'Шрифт.Стиль', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38039, 37013, 38039, 'Демо.Анкета.Стили');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (38040, 37011, 38040, 'Платформа.Представления.Чек', 38039, 38035);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (38041, 37012, 38041, 38040, 'Высота', '22');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (38042, 37011, 38042, 'Заголовок', 38039, 38037);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (38043, 37012, 38043, 38042, 'Шрифт.Размер', '14');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (38044, 37012, 38044, 38042, 'Цвет', '15780518');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38045, 37021, 38045, 'Демо.Анкета.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38046, 37021, 38046, 'Демо.Анкета.Флаги', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38047, 37021, 38047, 'Демо.Анкета.Полосы', 38004);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38048, 37021, 38048, 'Демо.Анкета.Выбор', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (38049, 37022, 38049, 38045, 'Заголовок', 0, '', 'Представление', NULL, 38005, 34);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (38050, 37022, 38050, 38045, 'Полосы', 1, 'TCoolBar', 'Фабрика', 38047, 38006, 60);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (38051, 37022, 38051, 38045, 'Флаги', 1, '', 'Представление', 38046, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, FloatField00)
  VALUES (38052, 37022, 38052, 38045, 'ОбластьКнопок', 2, '', '', NULL, 38007, 0.25);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (38053, 37022, 38053, 38046, 'Согласие', 0, '', 'Представление', NULL, 38005, 24);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (38054, 37022, 38054, 38046, 'Рассылка', 0, '', 'Представление', NULL, 38006, 24);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (38055, 37022, 38055, 38046, 'Выбор', 1, 'TPanel', 'Фабрика', 38048, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (38056, 37022, 38056, 38045, 'Пояснение', 0, '', 'Представление', NULL, 38008, 170);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (38057, 37022, 38057, 38048, 'ВариантДа', 0, '', 'Представление', NULL, 38008, 120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (38058, 37022, 38058, 38048, 'ВариантНет', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (38059, 37022, 38059, 38047, 'Прокрутка', 0, '', 'Представление', NULL, NULL, 300);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (38060, 37022, 38060, 38047, 'Подвал', 0, '', 'Представление', NULL, 38010, 400);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38061, 37001, 38061, 'Демо.Анкета', 1, 38045, 38039);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38062, 37004, 38062, 'Заголовок', 38061, 38012, 38042);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38063, 37005, 38063, 38062, 38021, 'Анкета участника');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38064, 37004, 38064, 'Флаги', 38061, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38065, 37004, 38065, 'Согласие', 38061, 38013, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38066, 37005, 38066, 38065, 38023, 'Согласен на обработку данных');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38067, 37005, 38067, 38065, 38024, '>Представление:Заголовок.Подпись');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38068, 37004, 38068, 'Рассылка', 38061, 38013, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38069, 37005, 38069, 38068, 38023, 'Получать рассылку');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38070, 37004, 38070, 'ВариантДа', 38061, 38014, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38071, 37005, 38071, 38070, 38026, 'Участвую');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38072, 37004, 38072, 'ВариантНет', 38061, 38014, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38073, 37005, 38073, 38072, 38026, 'Не участвую');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38074, 37004, 38074, 'Пояснение', 38061, 38012, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38075, 37005, 38075, 38074, 38021, 'Отметьте нужные пункты');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38076, 37004, 38076, 'Прокрутка', 38061, 38015, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38077, 37004, 38077, 'Подвал', 38061, 38013, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (38078, 37005, 38078, 38077, 38023, 'Полоса второго ряда');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38079, 37021, 38079, 'Демо.Заявки.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (38080, 37001, 38080, 'Демо.Заявки.Представление', 1, 38079, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38089, 37031, 38089, 'Демо.Заявки', 38080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (38090, 37032, 38090, 38089, 'Слой', '"Бюджет.Заявки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (38091, 37033, 38091, 38089, 'Заголовок', 'Заявки');
/* The menus of "Демо.Заявки": the main menu (its item "Данные" opens the
   menu "Демо.ГлавноеМеню.Данные") and the column menu; the button set of
   its tool bar (placed by "Индекс": Отменить, Сохранить, Обновить); the
   group of component panels "Демо.ПанелиКомпонентов" (its composition
   names the exchange panel first; the panels come in the panel list's
   order). Identifiers 8450100-8450299. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38092, 37041, 38092, 'Демо.ГлавноеМеню');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8450100, 37041, 8450100, 'Демо.ГлавноеМеню.Данные');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (38096, 37041, 38096, 'Демо.МенюКолонок');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (38093, 37042, 38093, 38092, 8450100, 1, 'Данные', 'Данные');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8450101, 37042, 8450101, 38092, NULL, 2, 'Справка', 'Справка');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (38094, 37042, 38094, 8450100, NULL, 2, 'Сохранить', 'Сохранить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (38095, 37042, 38095, 8450100, NULL, 3, 'Отменить', 'Отменить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8450102, 37042, 8450102, 8450100, NULL, 1, 'Обновить', 'Обновить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (38097, 37042, 38097, 38096, NULL, 1, 'СкрытьКолонку', 'Скрыть колонку');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (38098, 37042, 38098, 38096, NULL, 2, 'ПоказатьВсе', 'Показать все колонки');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (38099, 37043, 38099, 'Демо.КнопкиЗаявок', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (38100, 37044, 38100, 38099, 'Сохранить', 'Сохранить', 'Сохранить изменения', 2, 0, 0, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (38101, 37044, 38101, 38099, 'Отменить', 'Отменить', 'Отменить изменения', 3, 0, 0, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8450110, 37044, 8450110, 38099, 'Обновить', 'Обновить', 'Перечитать данные', 4, 0, 0, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8450200, 37045, 8450200, 'Демо.ПанелиКомпонентов', 'Отчёты и обмен');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02)
  VALUES (8450201, 8450001, 8450201, 8450200, 8450211);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02)
  VALUES (8450202, 8450001, 8450202, 8450200, 8450210);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8450210, 8450002, 8450210, 'Демо.Панель.Отчеты', 'Печать и просмотр');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8450211, 8450002, 8450211, 'Демо.Панель.Обмен', 'Выгрузка и загрузка');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8450220, 8450003, 8450220, 8450210, 'Печать', '', 'Печать реестра', 3, 0, 0, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8450221, 8450003, 8450221, 8450210, 'Просмотр', '', 'Просмотр перед печатью', 4, 0, 0, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8450222, 8450003, 8450222, 8450211, 'Выгрузить', '', 'Выгрузка в файл', 5, 0, 0, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8450223, 8450003, 8450223, 8450211, 'Загрузить', '', 'Загрузка из файла', 6, 0, 0, 1);

/* The layer screen "Демо.Заявки" over "Бюджет.Заявки" (the user interface
   38089 with the view 38080, "Демо.Заявки.Представление": a view of the
   screen's own name would be made in place of the screen): a table editor ("ryedaktortablicy") holding
   the tool bar ("panyeltminstrymyentov": the show-details button
   "knopka_pokazdyetalizacii" and the data navigator), the grid ("grid") and
   the status bar; under it the details panel ("panyeltmdyetalizacij") with
   the detail selector ("syelyektordyetalizacii"), whose first child is the
   lines screen "Демо.Заявки.Строки" (its own "ryedaktortablicy" with its
   "grid"). The interface's init pipeline hands its layer's dataset to the
   grid's "Dataset" ("Платформа.Представления.Навигатор.ПривязкаДанныхКСлою",
   below) and writes its "Слой" into the grid's "Слой"
   ("Платформа.ЗаписатьОбъект"). Identifiers 8250000-8259999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8250050, 37021, 8250050, 'Демо.Заявки.Строки.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250004, 37001, 8250004, 'Демо.Заявки.Строки', 1, 8250050, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8250051, 37021, 8250051, 'Демо.Заявки.Таблица', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8250052, 37021, 8250052, 'Демо.Заявки.Инструменты', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8250053, 37021, 8250053, 'Демо.Заявки.Детализации', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8250054, 37021, 8250054, 'Демо.Заявки.Закладки', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8250055, 37021, 8250055, 'Демо.Заявки.Строки.Таблица', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250010, 37004, 8250010, 'ryedaktortablicy', 38080, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250011, 37004, 8250011, 'panyeltminstrymyentov', 38080, 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250012, 37004, 8250012, 'knopka_pokazdyetalizacii', 38080, 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250013, 37004, 8250013, 'navigatordannyh', 38080, 8260003, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250014, 37004, 8250014, 'grid', 38080, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250015, 37004, 8250015, 'panyeltmstatusa', 38080, 38019, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250016, 37004, 8250016, 'panyeltmdyetalizacij', 38080, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250017, 37004, 8250017, 'syelyektordyetalizacii', 38080, 38020, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250018, 37004, 8250018, 'stroki', 38080, 8250004, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250020, 37004, 8250020, 'ryedaktortablicy', 8250004, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8250021, 37004, 8250021, 'grid', 8250004, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8250060, 37022, 8250060, 38079, 'ryedaktortablicy', 1, '', 'Представление', 8250051, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8250061, 37022, 8250061, 38079, 'panyeltmdyetalizacij', 1, '', 'Представление', 8250053, 38006, 170);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8250062, 37022, 8250062, 8250051, 'panyeltminstrymyentov', 1, '', 'Представление', 8250052, 38005, 28);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8250063, 37022, 8250063, 8250051, 'grid', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8250064, 37022, 8250064, 8250051, 'panyeltmstatusa', 0, '', 'Представление', NULL, 38006, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (8250065, 37022, 8250065, 8250052, 'knopka_pokazdyetalizacii', 0, '', 'Представление', NULL, 38008, 90);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (8250066, 37022, 8250066, 8250052, 'navigatordannyh', 0, '', 'Представление', NULL, 38009, 240);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8250067, 37022, 8250067, 8250053, 'syelyektordyetalizacii', 1, '', 'Представление', 8250054, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8250068, 37022, 8250068, 8250054, 'stroki', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8250069, 37022, 8250069, 8250050, 'ryedaktortablicy', 1, '', 'Представление', 8250055, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8250070, 37022, 8250070, 8250055, 'grid', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8250031, 37005, 8250031, 8250012, 8260011, 'Строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8250080, 99000300, 8250080, 'Платформа.ЗаписатьОбъект', 0, 0, '8250080');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8250081, 99000301, 8250081, 8250080, 'ИсходныйОбъект', 'Object', 0, 1, '8250081');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8250082, 99000301, 8250082, 8250080, 'Маршрут', 'String', 0, 1, '8250082');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8250083, 99000301, 8250083, 8250080, 'Значение', 'Variant', 0, 1, '8250083');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8250084, 99000302, 8250084, 38089, 8350003, 'ДанныеВГрид', 30, '8250084');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8250085, 99000302, 8250085, 38089, 8250080, 'СлойВГрид', 10, '8250085');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8250086, 99000303, 8250086, 8250084, 8350004, 'Контейнер', 'Представление.grid', 0, '8250086');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8250087, 99000303, 8250087, 8250084, 8350005, 'Контейнер', 'Слой', 0, '8250087');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8250089, 99000303, 8250089, 8250085, 8250081, 'Контейнер', 'Представление', 0, '8250089');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8250090, 99000303, 8250090, 8250085, 8250082, 'Константа', 'grid.Слой', 0, '8250090');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8250091, 99000303, 8250091, 8250085, 8250083, 'Контейнер', 'Слой', 0, '8250091');

/* The menus and buttons of "Демо.Заявки": the main menu "Демо.ГлавноеМеню"
   ("glavnoyemenyu"; its item "Данные.Обновить" refreshes the screen), the
   column menu "Демо.МенюКолонок" ("menyukolonok") set on every column of
   the grid by the init pipeline, which also fills the tool bar
   "panyeltminstrymyentov" with the button set "Демо.КнопкиЗаявок".
   Identifiers 8450300-8450399. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8450300, 37001, 8450300, 'Платформа.Представления.ГлавноеМеню', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8450302, 37001, 8450302, 'Платформа.Представления.КонтекстноеМеню', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8450301, 37003, 8450301, 'Имя', 8450300, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8450303, 37003, 8450303, 'Имя', 8450302, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8450304, 37004, 8450304, 'glavnoyemenyu', 38080, 8450300, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8450305, 37004, 8450305, 'menyukolonok', 38080, 8450302, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8450306, 37005, 8450306, 8450304, 8450301, 'Демо.ГлавноеМеню');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8450307, 37005, 8450307, 8450305, 8450303, 'Демо.МенюКолонок');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8450308, 8150000, 8450308, 38089, 'Представление.glavnoyemenyu.Элемент[Данные.Обновить]', 'Клик', 8530065);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8450309, 8240000, 8450309, 8450308, 8530066, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8450320, 99000300, 8450320, 'Платформа.Интерфейсы.Грид.ВызовКонтекстногоМенюКолонки', 0, 0, '8450320');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450321, 99000301, 8450321, 8450320, 'Грид', 'Object', 0, 1, '8450321');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450322, 99000301, 8450322, 8450320, 'Меню', 'Object', 0, 1, '8450322');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8450323, 99000302, 8450323, 38089, 8450320, 'МенюКолонок', 2, '8450323');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450324, 99000303, 8450324, 8450323, 8450321, 'Контейнер', 'Представление.grid', 0, '8450324');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450325, 99000303, 8450325, 8450323, 8450322, 'Контейнер', 'Представление.menyukolonok', 0, '8450325');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8450330, 99000300, 8450330, 'Платформа.Представления.ПанелиКнопок.УстановитьПанелиКнопок', 0, 0, '8450330');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450331, 99000301, 8450331, 8450330, 'Источник', 'Object', 0, 1, '8450331');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450332, 99000301, 8450332, 8450330, 'Назначение', 'Object', 0, 1, '8450332');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8450333, 99000302, 8450333, 38089, 8450330, 'КнопкиЗаявок', 3, '8450333');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450334, 99000303, 8450334, 8450333, 8450331, 'Фабрика', '"System.ToolBars.Демо.КнопкиЗаявок"', 0, '8450334');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450335, 99000303, 8450335, 8450333, 8450332, 'Контейнер', 'Представление.panyeltminstrymyentov', 0, '8450335');
/* The component panels of "Демо.Заявки": a second tool bar
   ("panyeltkomponyentov", above the detail selector) into which the init
   pipeline gives its tool-bar layout and places the group
   "Демо.ПанелиКомпонентов", keeping the views in the screen's cache
   "КэшПанелей". */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8450340, 37021, 8450340, 'Демо.Заявки.Компоненты', 38002);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8450341, 37004, 8450341, 'panyeltkomponyentov', 38080, 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8450342, 37022, 8450342, 8250053, 'panyeltkomponyentov', 0, '', 'Представление', NULL, 38005, 28);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8450343, 37005, 8450343, 8450341, 8260015, 'True');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8450350, 99000300, 8450350, 'Платформа.ИнициализироватьКэш', 0, 0, '8450350');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450351, 99000301, 8450351, 8450350, 'Владелец', 'Object', 0, 1, '8450351');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450352, 99000301, 8450352, 8450350, 'ПутьККэшу', 'String', 0, 1, '8450352');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8450353, 99000302, 8450353, 38089, 8450350, 'КэшПанелей', 7, '8450353');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450354, 99000303, 8450354, 8450353, 8450351, 'Контейнер', '', 0, '8450354');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450355, 99000303, 8450355, 8450353, 8450352, 'Константа', 'КэшПанелей', 0, '8450355');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8450360, 99000300, 8450360, 'Платформа.Интерфейсы.ПанелиИнструментов.СоздатьПредставление', 0, 0, '8450360');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450361, 99000301, 8450361, 8450360, 'Модель', 'Object', 0, 1, '8450361');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450362, 99000301, 8450362, 8450360, 'Подложка', 'Object', 0, 1, '8450362');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450363, 99000301, 8450363, 8450360, 'Кэш', 'Object', 0, 0, '8450363');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8450364, 99000302, 8450364, 38089, 8450360, 'ПанелиКомпонентов', 6, '8450364');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450365, 99000303, 8450365, 8450364, 8450361, 'Фабрика', '"Платформа.ПанелиИнструментов.Демо.ПанелиКомпонентов"', 0, '8450365');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450366, 99000303, 8450366, 8450364, 8450362, 'Контейнер', 'Представление.panyeltkomponyentov', 0, '8450366');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450367, 99000303, 8450367, 8450364, 8450363, 'Контейнер', 'КэшПанелей', 0, '8450367');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8450370, 99000300, 8450370, 'Платформа.Представления.УстановитьРаскладку', 0, 0, '8450370');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450371, 99000301, 8450371, 8450370, 'Представление', 'Object', 0, 1, '8450371');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8450372, 99000301, 8450372, 8450370, 'ИмяРаскладки', 'String', 0, 1, '8450372');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8450373, 99000302, 8450373, 38089, 8450370, 'РаскладкаКомпонентов', 8, '8450373');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450374, 99000303, 8450374, 8450373, 8450371, 'Контейнер', 'Представление.panyeltkomponyentov', 0, '8450374');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8450375, 99000303, 8450375, 8450373, 8450372, 'Константа', 'Демо.Заявки.Компоненты', 0, '8450375');
/* The layer screen "Демо.Заявки" as a user interface of its own: its inner
   object "Слой" is made by the object factory (the layer "Бюджет.Заявки";
   a caller's "Слой" is kept), the init pipeline opens it when it is not
   open and hands its dataset to the grid and the navigator and the dataset
   of the current request's lines to the lines grid; a move of the layer's
   cursor hands the lines of the new current request to the lines grid.
   The detail selector has one tab, the lines; the show-details button
   stays pressed while the details are open. Identifiers 8350000-8359999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8350001, 99000300, 8350001, 'Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты', 0, 0, '8350001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8350002, 99000301, 8350002, 8350001, 'Слой', 'Object', 0, 1, '8350002');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8350003, 99000300, 8350003, 'Платформа.Представления.Навигатор.ПривязкаДанныхКСлою', 0, 0, '8350003');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8350004, 99000301, 8350004, 8350003, 'Навигатор', 'Object', 0, 1, '8350004');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8350005, 99000301, 8350005, 8350003, 'Слой', 'Object', 0, 1, '8350005');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8350010, 99000302, 8350010, 38089, 8350001, 'ОткрытьСлой', 40, '8350010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8350011, 99000303, 8350011, 8350010, 8350002, 'Контейнер', 'Слой', 0, '8350011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8350020, 99000302, 8350020, 38089, 8350003, 'ДанныеВНавигатор', 25, '8350020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8350021, 99000303, 8350021, 8350020, 8350004, 'Контейнер', 'Представление.navigatordannyh', 0, '8350021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8350022, 99000303, 8350022, 8350020, 8350005, 'Контейнер', 'Слой', 0, '8350022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8350030, 99000302, 8350030, 38089, 8350003, 'СтрокиВГрид', 20, '8350030');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8350031, 99000303, 8350031, 8350030, 8350004, 'Контейнер', 'Представление.stroki.grid', 0, '8350031');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8350032, 99000303, 8350032, 8350030, 8350005, 'Контейнер', 'Слой.Детализация.Строки', 0, '8350032');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8350040, 8150000, 8350040, 38090, '', 'СмещениеКурсора', 8350003);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8350041, 8240000, 8350041, 8350040, 8350004, 'Контейнер', 'Представление.stroki.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8350042, 8240000, 8350042, 8350040, 8350005, 'Контейнер', 'Слой.Детализация.Строки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8350050, 37005, 8350050, 8250017, 8260021, '"Строки заявки"');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8350051, 37005, 8350051, 8250012, 8260012, 'tbsCheck');

/* Restrictions: the constant restrictions of layers (a restriction text per
   layer alias and kind: 1 the database query, 0 records in memory) and a
   multi-budget layer of spending limits. Its archived limit is hidden by a
   constant restriction; with multi-budget mode on ("Платформа.
   ВключитьМногобюджетность" = 1) it shows the limits of the current budget
   and of budget 0; db/demo-config.xml holds its condition macros.
   Identifiers 8110000-8119999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8110000, 'Описание постоянных ограничений', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.ОписаниеПостоянныхОграничений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8110001, 8110000, 'АлиасСлоя', 'Алиас слоя', 'StrField20', 3, 0, 255, 10, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8110002, 8110000, 'ТипФильтра', 'Тип фильтра', 'IntField20', 1, 0, 20, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8110003, 8110000, 'Фильтр', 'Фильтр', 'StrField21', 3, 0, 255, 30, 40, 1);

INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8110010, 'Лимиты расходов', 1, 'LayerData', 0, 0, 'Бюджет.Лимиты', 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8110011, 8110010, 'Код', 'Код', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, AggregateFunc)
  VALUES (8110012, 8110010, 'Наименование', 'Наименование', 'StrField00', 3, 2, 255, 20, 30, 1, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8110013, 8110010, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8110014, 8110010, 'Архив', 'Архив', 'IntField01', 1, 2, 40, 6, 'max');

INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21)
  VALUES (8110100, 8110000, 'Бюджет.Лимиты', 1, 'Архив IS NULL OR Архив = 0');

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, IntField01, BudgetRef, NaturalKey)
  VALUES (8110200, 8110010, 1, 'Связь', 50000.00, 0, 1, '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, IntField01, BudgetRef, NaturalKey)
  VALUES (8110201, 8110010, 2, 'Транспорт', 70000.00, 0, 2, '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, IntField01, BudgetRef, NaturalKey)
  VALUES (8110202, 8110010, 3, 'Общий лимит', 10000.00, 0, 0, '3');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, IntField01, BudgetRef, NaturalKey)
  VALUES (8110203, 8110010, 4, 'Старый лимит', 5000.00, 1, 1, '4');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, IntField01, BudgetRef, NaturalKey)
  VALUES (8110204, 8110010, 5, 'Нулевой лимит', 0.00, 0, 1, '5');
/* The explorer view "Демо.Проводник": a split pane with a tree ("LEFT")
   and a memo ("RIGHT_MAIN", with the collapse button) above a bar of input
   controls: an edit, a combo box, a list box, a check-list box and a
   picture button, with the described defaults of their views. And a
   listener of "Демо.Анкета": a click on "Согласие" runs the negation
   controller on the availability of "Рассылка" (in and out).
   Identifiers 8140001-8149999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140001, 37001, 8140001, 'Платформа.Представления.КонтейнерРазделитель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140002, 37001, 8140002, 'Платформа.Представления.Дерево', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140003, 37001, 8140003, 'Платформа.Представления.ОкноВвода', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140004, 37001, 8140004, 'Платформа.Представления.РедакторТекста', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140005, 37001, 8140005, 'Платформа.Представления.ОкноСписка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140006, 37001, 8140006, 'Платформа.Представления.ОкноСпискаЧек', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140007, 37001, 8140007, 'Платформа.Представления.ОкноВводаСВыбором', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140008, 37001, 8140008, 'Платформа.Представления.КнопкаСКартинкой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140009, 37001, 8140009, 'Платформа.Представления.ДеревоБлоков', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140010, 37001, 8140010, 'Платформа.Представления.ОффисныйБраузер', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140011, 37003, 8140011, 'Текст', 8140003, 'Поиск');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140012, 37003, 8140012, 'ПанелиПрокрутки', 8140004, 'Обе');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140013, 37003, 8140013, 'Текст', 8140004, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140014, 37003, 8140014, 'Элементы', 8140005, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140015, 37003, 8140015, 'Элементы', 8140006, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140016, 37003, 8140016, 'Элементы', 8140007, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140017, 37003, 8140017, 'ИндексВыбранногоЭлемента', 8140007, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140018, 37003, 8140018, 'Подпись', 8140008, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8140019, 37003, 8140019, 'АвтоРазмер', 8140008, 'True');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140021, 37002, 8140021, 'СменаУзла', 8140002);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140022, 37002, 8140022, 'ЗапросНаСменуУзла', 8140002);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140023, 37002, 8140023, 'Изменение', 8140003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140024, 37002, 8140024, 'Клик', 8140008);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140025, 37002, 8140025, 'КликЧек', 8140006);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140030, 37021, 8140030, 'Демо.Проводник.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140031, 37021, 8140031, 'Демо.Проводник.Разделитель', 38003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8140032, 37021, 8140032, 'Демо.Проводник.Ввод', 38002);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8140035, 37024, 8140035, 'LEFT');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8140036, 37024, 8140036, 'RIGHT_MAIN');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140020, 37001, 8140020, 'Демо.Проводник', 1, 8140030);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140041, 37004, 8140041, 'Разделитель', 8140020, 8140001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140042, 37004, 8140042, 'Дерево', 8140020, 8140002);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140043, 37004, 8140043, 'Текст', 8140020, 8140004);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140044, 37004, 8140044, 'Поиск', 8140020, 8140003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140045, 37004, 8140045, 'Раздел', 8140020, 8140007);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140046, 37004, 8140046, 'Список', 8140020, 8140005);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140047, 37004, 8140047, 'Флажки', 8140020, 8140006);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8140048, 37004, 8140048, 'Кнопка', 8140020, 8140008);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8140050, 37022, 8140050, 8140030, 'Разделитель', 1, '', 'Представление', 8140031, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8140051, 37022, 8140051, 8140030, 'Ввод', 1, 'TToolBar', 'Фабрика', 8140032, 38006, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField04, IntField05, IntField09)
  VALUES (8140052, 37022, 8140052, 8140031, 'Дерево', 0, '', 'Представление', 8140035, 80, 200);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField04)
  VALUES (8140053, 37022, 8140053, 8140031, 'Текст', 0, '', 'Представление', 8140036);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField09)
  VALUES (8140054, 37022, 8140054, 8140032, 'Поиск', 0, '', 'Представление', 120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField09)
  VALUES (8140055, 37022, 8140055, 8140032, 'Раздел', 0, '', 'Представление', 130);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField09)
  VALUES (8140056, 37022, 8140056, 8140032, 'Список', 0, '', 'Представление', 140);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField09)
  VALUES (8140057, 37022, 8140057, 8140032, 'Флажки', 0, '', 'Представление', 160);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02)
  VALUES (8140058, 37022, 8140058, 8140032, 'Кнопка', 0, '', 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8140070, 37005, 8140070, 8140043, 8140013, 'Описания экранов читаются из системных слоёв.');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8140071, 37005, 8140071, 8140045, 8140016, 'Представления,Раскладки,Стили');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8140072, 37005, 8140072, 8140045, 8140017, '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8140073, 37005, 8140073, 8140046, 8140014, 'Заявки,"Строки заявок","Виды расходов"');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8140074, 37005, 8140074, 8140047, 8140015, '"Показывать скрытые","Только мои"');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8140075, 37005, 8140075, 8140048, 8140018, 'Обновить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8140080, 37006, 8140080, 38065, 38032, 9101);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8140081, 37007, 8140081, 8140080, 9111, 'Контейнер', 'Рассылка.Доступность', 2);
/* Data versions: the new versioning scheme is in force; a plan of expenses
   kept in two data versions (1 in assembly 1001, 2 current in assembly
   1002) with its lines as a detail in the same versions (assembly 1001
   holds version 1 of the lines, the current version 2 serves the rest); locks of versions,
   version 1 of the plan locked in assembly 1001. */
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (8160001, 99000010, 'Системные.Версии.ИспользоватьНовуюВерсионность', 'да');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160000, 'План расходов', 2, 'LayerData', 0, 1, 'Демо.ПланРасходов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160010, 'Строки плана расходов', 3, 'LayerData', 0, 1, 'Демо.ПланРасходов.Строки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Required)
  VALUES (8160001, 8160000, 'ВидРасходов', 'Вид расходов', 'IntField00', 9, 1, 'НСИ.ВидыРасходов', 10, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8160002, 8160000, 'Год', 'Год', 'IntField01', 1, 1, 20, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8160003, 8160000, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8160004, 8160000, 'Строки', 'Строки плана', NULL, 14, 3, 'Демо.ПланРасходов.Строки', 'План', 2, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8160011, 8160010, 'План', 'План', 'IntField00', 13, 1, 'Демо.ПланРасходов', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8160012, 8160010, 'Мероприятие', 'Мероприятие', 'StrField00', 3, 1, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8160013, 8160010, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30, 15);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, IntField01, FloatField00) VALUES (8160101, 8160000, 1, 10001, 2025, 100000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, IntField01, FloatField00) VALUES (8160102, 8160000, 1, 10003, 2025, 20000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, IntField01, FloatField00) VALUES (8160103, 8160000, 2, 10001, 2025, 120000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, IntField01, FloatField00) VALUES (8160104, 8160000, 2, 10003, 2025, 25000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, IntField01, FloatField00) VALUES (8160105, 8160000, 2, 10004, 2025, 40000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, StrField00, FloatField00) VALUES (8160201, 8160010, 1, 8160101, 'Зарплата первого полугодия', 100000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, StrField00, FloatField00) VALUES (8160202, 8160010, 2, 8160103, 'Зарплата первого полугодия', 60000.00);
INSERT INTO LayerData (ID, LayerRef, LayerVersion, IntField00, StrField00, FloatField00) VALUES (8160203, 8160010, 2, 8160103, 'Зарплата второго полугодия', 60000.00);
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22, StrField22)
  VALUES (8160301, 99000112, 'Демо.ПланРасходов.Строки', 1, 'Версия 1', 0, 1001, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22, StrField22)
  VALUES (8160302, 99000112, 'Демо.ПланРасходов.Строки', 2, 'Версия 2', 1, 1002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, IntField21)
  VALUES (8160303, 99000113, 1001, 'Демо.ПланРасходов.Строки', 1);
/* The attribute of an assembly entry that copies of the assembly keep. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160020, 99000113, 'НеКопировать', 'НеКопировать', 'IntField22', 1, 0, NULL, 40, 6);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160030, 'Блокировки версий', 99000000, 'LayerData', 0, 0, 'Платформа.Блокировки.БлокировкиВерсий', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160031, 8160030, 'Алиас', 'Алиас', 'StrField20', 3, 0, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160032, 8160030, 'Версия', 'Версия', 'IntField20', 1, 0, NULL, 20, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160033, 8160030, 'КодСборки', 'КодСборки', 'IntField21', 1, 0, NULL, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160034, 8160030, 'Блокировать', 'Блокировать', 'IntField22', 1, 0, NULL, 40, 6);
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, IntField21, IntField22)
  VALUES (8160401, 8160030, 'Демо.ПланРасходов', 1, 1001, 1);

/* Natural keys recalculated: kinds of expenses divided further, the kind
   (a reference, type 13) being part of the natural key. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160040, 'Подвиды расходов', 1, 'LayerData', 0, 0, 'Демо.ПодвидыРасходов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Required, NaturalKey)
  VALUES (8160041, 8160040, 'ВидРасходов', 'Вид расходов', 'IntField00', 13, 1, 'НСИ.ВидыРасходов', 10, 30, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8160042, 8160040, 'Код', 'Код', 'IntField01', 1, 1, 20, 8, 1, 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, AggregateFunc)
  VALUES (8160043, 8160040, 'Наименование', 'Наименование', 'StrField00', 3, 2, 255, 30, 40, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, NaturalKey) VALUES (8160501, 8160040, 10001, 1, 'Оклады', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, NaturalKey) VALUES (8160502, 8160040, 10001, 2, 'Премии', '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, NaturalKey) VALUES (8160503, 8160040, 10003, 3, 'Телефонная связь', '3');

/* Forming the version of assembly 1002 from 1001: the correspondence of the
   codes of the kinds of expenses (its caption names both assemblies and the
   table of rows), the metadata of the correspondence, the transition
   1001 -> 1002 with one classifier group, and a transition of two steps. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160050, 'Соответствие кодов', 2, 'LayerData', 0, 0, 'Демо.СоответствиеКодов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160060, 'Строки соответствия кодов', 3, 'LayerData', 0, 0, 'Демо.СоответствиеКодов.Строки', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160070, 'Метаданные соответствия кодов', 1, 'LayerData', 0, 0, 'Демо.СоответствиеКодов.Метаданные', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8160051, 8160050, 'СтарыйКод', 'Старая сборка', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8160052, 8160050, 'НовыйКод', 'Новая сборка', 'IntField01', 1, 1, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160053, 8160050, 'Алиас', 'Таблица', 'StrField00', 3, 0, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8160054, 8160050, 'Строки', 'Соответствие', NULL, 14, 3, 'Демо.СоответствиеКодов.Строки', 'Таблица', 2, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8160061, 8160060, 'Таблица', 'Таблица', 'IntField00', 13, 1, 'Демо.СоответствиеКодов', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8160062, 8160060, 'СтарыйКодВида', 'Код в старой сборке', 'IntField01', 1, 1, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8160063, 8160060, 'НовыйКодВида', 'Код в новой сборке', 'IntField02', 1, 0, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8160071, 8160070, 'Классификатор', 'Классификатор', 'StrField00', 3, 1, 255, 10, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160072, 8160070, 'ИмяПоляИсточника', 'Поле источника', 'StrField01', 3, 0, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160073, 8160070, 'ИмяПоляПриемника', 'Поле приемника', 'StrField02', 3, 0, 255, 30, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8160701, 8160050, 1001, 1002, 'Демо.СоответствиеКодов.Строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES (8160711, 8160060, 8160701, 1, 11);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES (8160712, 8160060, 8160701, 3, 13);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02) VALUES (8160721, 8160070, 'НСИ.ВидыРасходов', 'СтарыйКодВида', 'НовыйКодВида');

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160081, 99000115, 'SourceAssembly', 'SourceAssembly', 'IntField20', 1, 0, NULL, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160082, 99000115, 'DestAssembly', 'DestAssembly', 'IntField21', 1, 0, NULL, 40, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8160083, 99000115, 'ГруппыКлассификаторов', 'Группы классификаторов', NULL, 14, 3, 'Платформа.Версионность.Формирование.ОписаниеПереходов.ГруппыКлассификаторов', 'Переход', 2, 50, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160080, 'Группы классификаторов перехода', 3, 'LayerData', 0, 0, 'Платформа.Версионность.Формирование.ОписаниеПереходов.ГруппыКлассификаторов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8160084, 8160080, 'Переход', 'Переход', 'IntField00', 13, 1, 'Платформа.Версионность.Формирование.ОписаниеПереходов', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8160085, 8160080, 'TransferTable', 'TransferTable', 'StrField00', 3, 1, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8160086, 8160080, 'Блокировка', 'Блокировка', 'IntField01', 1, 0, 30, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8160087, 8160080, 'Состав', 'Состав', NULL, 14, 3, 'Платформа.Версионность.Формирование.ОписаниеПереходов.ГруппыКлассификаторов.Состав', 'Группа', 2, 40, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160090, 'Состав группы классификаторов', 3, 'LayerData', 0, 0, 'Платформа.Версионность.Формирование.ОписаниеПереходов.ГруппыКлассификаторов.Состав', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8160091, 8160090, 'Группа', 'Группа', 'IntField00', 13, 1, 'Платформа.Версионность.Формирование.ОписаниеПереходов.ГруппыКлассификаторов', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8160092, 8160090, 'ИмяПоляИсточника', 'ИмяПоляИсточника', 'StrField00', 3, 1, 255, 20, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160093, 8160090, 'ИмяПоляПриемника', 'ИмяПоляПриемника', 'StrField01', 3, 0, 255, 30, 20);
INSERT INTO LayerData (ID, LayerRef, StrField20, StrField21, IntField20, IntField21)
  VALUES (8160801, 99000115, 'Переход1001На1002', 'Коды видов расходов сборки 1002', 1001, 1002);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8160811, 8160080, 8160801, 'Демо.СоответствиеКодов.Строки', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8160821, 8160090, 8160811, 'СтарыйКодВида', 'НовыйКодВида');

INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160100, 'Переходы', 2, 'LayerData', 0, 0, 'Демо.Переход', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8160110, 'Порядок перехода', 3, 'LayerData', 0, 0, 'Демо.Переход.Порядок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8160101, 8160100, 'Наименование', 'Наименование', 'StrField00', 3, 1, 255, 10, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8160102, 8160100, 'ПорядокПерехода', 'Порядок перехода', NULL, 14, 3, 'Демо.Переход.Порядок', 'Переход', 2, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8160111, 8160110, 'Переход', 'Переход', 'IntField00', 13, 1, 'Демо.Переход', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8160112, 8160110, 'ИДДействия', 'Шаг', 'IntField01', 1, 1, 20, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8160113, 8160110, 'Алиас', 'Слой', 'StrField00', 3, 0, 255, 30, 30);
INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8160901, 8160100, 'Переход 2025');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8160911, 8160110, 8160901, 2, 'Бюджет.Заявки.Строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8160912, 8160110, 8160901, 1, 'НСИ.ВидыРасходов');

/* The step of a transition, a script controller (its macro in
   db/demo-config.xml) that writes the layer of the step into "Лог". */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, NaturalKey)
  VALUES (8160601, 99000300, 8160601, 'Платформа.Версионность.Формирование.КопироватьДанныеСПерекодировкой', 2, '8160601');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, NaturalKey)
  VALUES (8160602, 99000301, 8160602, 8160601, 'Лог', 'Строка', 1, '8160602');

/* Components from descriptions: handler connections, binds, block
   descriptors with their replacements, extensions and settings layer,
   layer extensions (layers, fields, system data) and named formulas. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150000, 'Подключения обработчиков', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.ОписаниеПодключенийОбработчиков', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150001, 8150000, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150002, 8150000, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150003, 8150000, 'ПутьКОбъекту', 'ПутьКОбъекту', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150004, 8150000, 'ИмяТочкиПодключения', 'ИмяТочкиПодключения', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150005, 8150000, 'ИДКонтроллера', 'ИДКонтроллера', 'IntField02', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150006, 8150000, 'Тип', 'Тип', 'IntField03', 1, 0, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150007, 8150000, 'Отключено', 'Отключено', 'IntField04', 1, 0, NULL, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150008, 8150000, 'ПриоритетПодключения', 'ПриоритетПодключения', 'IntField05', 1, 0, NULL, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150009, 8150000, 'Условие', 'Условие', 'StrField02', 3, 0, 255, 90, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150020, 'Виды соединений', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.Соединения.ОписаниеВидовСоединений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150021, 8150020, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150022, 8150020, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 20, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150040, 'Имена объектов видов соединений', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.Соединения.ОписаниеИменОбъектов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150041, 8150040, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150042, 8150040, 'ИДВидаСвязи', 'ИДВидаСвязи', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150043, 8150040, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150060, 'Подчинённые соединения', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.Соединения.ОписаниеПодчиненныхСоединений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150061, 8150060, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150062, 8150060, 'ИДГлавнойСвязи', 'ИДГлавнойСвязи', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150063, 8150060, 'ИДПодчиненнойСвязи', 'ИДПодчиненнойСвязи', 'IntField02', 1, 0, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150064, 8150060, 'Приоритет', 'Приоритет', 'IntField03', 1, 0, NULL, 40, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150080, 'Пути объектов подчинённых соединений', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.Соединения.ОписаниеНастроекПодчиненныхСоединений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150081, 8150080, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150082, 8150080, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150083, 8150080, 'ИмяОбъекта', 'ИмяОбъекта', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150084, 8150080, 'ПутьКОбъекту', 'ПутьКОбъекту', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150100, 'Дескрипторы блоков', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150101, 8150100, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150102, 8150100, 'Имя', 'Имя', 'StrField00', 3, 0, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150103, 8150100, 'Версия', 'Версия', 'StrField01', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150104, 8150100, 'СлойНастроек', 'СлойНастроек', 'StrField02', 3, 0, 255, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150120, 'Замены компонентов', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков.ЗаменыКомпонентов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150121, 8150120, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150122, 8150120, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150123, 8150120, 'ИмяЗамещаемого', 'ИмяЗамещаемого', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150124, 8150120, 'ИмяЗамещающего', 'ИмяЗамещающего', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150125, 8150120, 'ИспользоватьСтарыеОбработчики', 'ИспользоватьСтарыеОбработчики', 'IntField02', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150126, 8150120, 'Отключить', 'Отключить', 'StrField02', 3, 0, 10, 60, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150140, 'Расширения компонентов', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков.РасширенияКомпонентов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150141, 8150140, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150142, 8150140, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150143, 8150140, 'ИмяКомпонента', 'ИмяКомпонента', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150144, 8150140, 'ТипСистемы', 'ТипСистемы', 'IntField02', 1, 0, NULL, 40, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150145, 8150140, 'Отключить', 'Отключить', 'StrField01', 3, 0, 10, 50, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150160, 'Зависимости блоков', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков.Зависимости', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150161, 8150160, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150162, 8150160, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150163, 8150160, 'ИДГлавного', 'ИДГлавного', 'IntField02', 1, 0, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150164, 8150160, 'ВерсияГлавногоНачальная', 'ВерсияГлавногоНачальная', 'StrField00', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150165, 8150160, 'ВерсияГлавногоКонечная', 'ВерсияГлавногоКонечная', 'StrField01', 3, 0, 255, 50, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150180, 'Структура системы', 99000000, 'LayerData', 0, 0, 'Платформа.СтруктураСистемы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150181, 8150180, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150182, 8150180, 'КодБлока', 'КодБлока', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150183, 8150180, 'НаименованиеБлока', 'НаименованиеБлока', 'StrField00', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150184, 8150180, 'ПространствоИмен', 'ПространствоИмен', 'StrField01', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150185, 8150180, 'Описание', 'Описание', 'StrField02', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150186, 8150180, 'ИДДескриптора', 'ИДДескриптора', 'IntField02', 1, 0, NULL, 60, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150200, 'Настройки демонстрационного блока', 99000000, 'LayerData', 0, 0, 'Демо.Настройки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150201, 8150200, 'Ключ', 'Ключ', 'StrField00', 3, 1, 255, 10, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150202, 8150200, 'Значение', 'Значение', 'StrField01', 3, 0, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150203, 8150200, 'Контекст', 'Контекст', 'StrField02', 3, 0, 255, 30, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150220, 'Расширения слоёв', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков.РасширенияСлоев', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150221, 8150220, 'LAYERALIAS', 'LAYERALIAS', 'StrField00', 3, 1, 255, 10, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150222, 8150220, 'Name', 'Name', 'StrField01', 3, 2, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150223, 8150220, 'Extensions_Отключено', 'Extensions_Отключено', 'IntField00', 1, 2, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150224, 8150220, 'Extensions_Приоритет', 'Extensions_Приоритет', 'IntField01', 1, 2, NULL, 40, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150240, 'Расширения полей слоёв', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков.РасширенияПолейСлоя', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150241, 8150240, 'LAYERALIAS', 'LAYERALIAS', 'StrField00', 3, 1, 255, 10, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150242, 8150240, 'FIELDNAME', 'FIELDNAME', 'StrField01', 3, 1, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150243, 8150240, 'RECORDINDEX', 'RECORDINDEX', NULL, 1, 3, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150244, 8150240, 'DISPLAYLABEL', 'DISPLAYLABEL', 'StrField02', 3, 2, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150245, 8150240, 'FORMULA', 'FORMULA', 'StrField03', 3, 2, 1024, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150246, 8150240, 'NATURALKEYPOS', 'NATURALKEYPOS', 'IntField02', 1, 2, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150247, 8150240, 'LINKEDFIELDNAME', 'LINKEDFIELDNAME', 'StrField04', 3, 2, 255, 70, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150248, 8150240, 'Extensions_ДобавлениеЗаписи', 'Extensions_ДобавлениеЗаписи', 'IntField03', 1, 2, NULL, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150249, 8150240, 'FieldRole', 'FieldRole', 'IntField04', 1, 2, NULL, 90, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150250, 8150240, 'FieldType', 'FieldType', 'IntField05', 1, 2, NULL, 100, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150251, 8150240, 'DBName', 'DBName', 'StrField05', 3, 2, 255, 110, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150252, 8150240, 'Extensions_Отключено', 'Extensions_Отключено', 'IntField00', 1, 2, NULL, 120, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150253, 8150240, 'Extensions_Приоритет', 'Extensions_Приоритет', 'IntField01', 1, 2, NULL, 130, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150260, 'Справочник расширений системных данных', 99000000, 'LayerData', 0, 0, 'Платформа.ДескрипторыБлоков.РасширенияСистемныхДанныхСправочник', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150261, 8150260, 'АлиасСлоя', 'АлиасСлоя', 'StrField00', 3, 1, 255, 10, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150262, 8150260, 'АлиасРасширения', 'АлиасРасширения', 'StrField01', 3, 0, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150263, 8150260, 'Ключи', 'Ключи', 'StrField02', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150264, 8150260, 'КопируемыеПоля', 'КопируемыеПоля', 'StrField03', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150265, 8150260, 'Контроллер', 'Контроллер', 'StrField04', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150266, 8150260, 'Формулы', 'Формулы', 'StrField05', 3, 0, 1024, 60, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150267, 8150260, 'Отключено', 'Отключено', 'IntField00', 1, 0, NULL, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150268, 8150260, 'РазрешитьДобавление', 'РазрешитьДобавление', 'IntField01', 1, 0, NULL, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150269, 8150260, 'РазрешитьУдаление', 'РазрешитьУдаление', 'IntField02', 1, 0, NULL, 90, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150280, 'Расширение свойств платформы', 99000000, 'LayerData', 0, 0, 'Демо.РасширениеСвойств', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150281, 8150280, 'Ключ', 'Ключ', 'StrField00', 3, 1, 255, 10, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150282, 8150280, 'Значение', 'Значение', 'StrField01', 3, 2, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150283, 8150280, 'Extensions_Отключено', 'Extensions_Отключено', 'IntField00', 1, 2, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150284, 8150280, 'Extensions_Приоритет', 'Extensions_Приоритет', 'IntField01', 1, 2, NULL, 40, 8, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150300, 'Описания формул', 99000000, 'LayerData', 0, 0, 'Платформа.ФормулыВычислений.ОписаниеФормул', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150301, 8150300, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150302, 8150300, 'ИмяФормулы', 'ИмяФормулы', 'StrField00', 3, 0, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150303, 8150300, 'ИмяМетодаВычисления', 'ИмяМетодаВычисления', 'StrField01', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150304, 8150300, 'ТекстФормулы', 'ТекстФормулы', 'StrField02', 3, 0, 1024, 40, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8150320, 'Методы вычислений', 99000000, 'LayerData', 0, 0, 'Платформа.ФормулыВычислений.СправочникМетодовВычислений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150321, 8150320, 'ИмяМетода', 'ИмяМетода', 'StrField00', 3, 1, 255, 10, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150322, 8150320, 'ИмяВычислителя', 'ИмяВычислителя', 'StrField01', 3, 0, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150323, 8150320, 'НастройкиВычислителя', 'НастройкиВычислителя', 'StrField02', 3, 0, 1024, 30, 30, 0);

/* The columns of the component-structure and aspect-connection layers as
   their descriptions read them; a bind names its type. */
UPDATE LayerFields SET FieldName = 'ИмяОбъекта', DisplayLabel = 'ИмяОбъекта' WHERE ID = 37179;
UPDATE LayerFields SET FieldName = 'СтрокаПолучения', DisplayLabel = 'СтрокаПолучения' WHERE ID = 37180;
UPDATE LayerFields SET FieldName = 'Приоритет', DisplayLabel = 'Приоритет' WHERE ID = 37181;
UPDATE LayerFields SET FieldName = 'ВнутреннийОбъект', DisplayLabel = 'ВнутреннийОбъект' WHERE ID = 37182;
UPDATE LayerFields SET FieldName = 'ИДАспекта', DisplayLabel = 'ИДАспекта', DBName = 'IntField02', FieldType = 1, FieldSize = NULL WHERE ID = 37189;
UPDATE LayerFields SET FieldName = 'Контекст', DisplayLabel = 'Контекст', Required = 0 WHERE ID = 37190;
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150400, 37032, 'ИмяИсточника', 'ИмяИсточника', 'StrField02', 3, 0, 255, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150401, 37035, 'Отключено', 'Отключено', 'IntField03', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150402, 37035, 'ПриоритетПодключения', 'ПриоритетПодключения', 'IntField04', 1, 0, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8150403, 37038, 'ИДВидаСвязи', 'ИДВидаСвязи', 'IntField01', 1, 0, NULL, 40, 8, 0);

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8151000, 8150020, 8151000, 'Демо.ЗаявкаИСтроки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8151001, 8150040, 8151001, 8151000, 'Заявка');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8151002, 8150020, 8151002, 'Демо.Строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8151003, 8150040, 8151003, 8151002, 'Строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8151010, 37038, 8151010, 8151000, 'Демо.Связь', 'Заявка и её строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8151011, 37038, 8151011, 8151002, 'Демо.СвязьСтрок', 'Строки заявки');
/* Side pictures on a grid: one bind per picture ties the grid view's
   image-index event to the picture's answer through its schema. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8151050, 8150020, 8151050, 'Платформа.БоковыеКартинкиГрида');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8151051, 8150040, 8151051, 8151050, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8151052, 8150040, 8151052, 8151050, 'БоковыеКартинки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8151053, 8150040, 8151053, 8151050, 'БоковаяКартинка');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8151054, 37038, 8151054, 8151050, 'Платформа.Интерфейсы.РедакторДокументов.АспектБоковыхКартинокВнутренний', 'Индекс картинки строки грида от боковой картинки');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151055, 99000300, 8151055, 'Платформа.Интерфейсы.РедакторДокументов.ПолучитьИндексКартинки', 0, 0, '8151055');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151056, 99000301, 8151056, 8151055, 'БоковаяКартинка', 'Object', 0, 1, '8151056');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151057, 99000301, 8151057, 8151055, 'БоковыеКартинки', 'Object', 0, 1, '8151057');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151058, 99000301, 8151058, 8151055, 'Грид', 'Object', 0, 0, '8151058');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151059, 99000301, 8151059, 8151055, 'Индекс', 'Integer', 1, 0, '8151059');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151060, 99000301, 8151060, 8151055, 'Хинт', 'String', 1, 0, '8151060');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8151061, 8150000, 8151061, 8151054, 'Объект', 'ПолучениеИндексаКартинки', 8151055);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151062, 8240000, 8151062, 8151061, 8151056, 'Контейнер', 'БоковаяКартинка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151063, 8240000, 8151063, 8151061, 8151057, 'Контейнер', 'БоковыеКартинки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151064, 8240000, 8151064, 8151061, 8151058, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151065, 8240000, 8151065, 8151061, 8151059, 'Параметры', 'Индекс', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151066, 8240000, 8151066, 8151061, 8151060, 'Параметры', 'Хинт', 1);
/* The side-picture schema "Демо.СостоянияЗаявок" on the grid of the screen
   "Демо.Заявки": its one picture "Рассмотрение" takes the collection
   "Рассмотрение" of the registry (rejected 0, accepted 1; the screen
   needs the registry of db/demo-config.xml) and answers by the
   acceptance and rejection dates of the current request. The screen makes
   the schema as its inner object "БоковыеКартинки" and connects the date
   rule to the picture with the screen's layer as "Слой"; its init pipeline
   makes a cache of its own for the binds and wires the schema to the grid.
   Identifiers 8151070-8151199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8151070, 37046, 8151070, 'Демо.СостоянияЗаявок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8151071, 37049, 8151071, 'Рассмотрение', 10, 8151070);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151072, 99000300, 8151072, 'Платформа.Интерфейсы.РедакторДокументов.ПолучитьКартинкиИзРеестра', 0, 0, '8151072');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151073, 99000301, 8151073, 8151072, 'ПутьВРеестре', 'String', 0, 1, '8151073');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151074, 99000301, 8151074, 8151072, 'Результат', 'Object', 1, 0, '8151074');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8151075, 8150000, 8151075, 8151071, '', 'ПолучитьКоллекциюКартинок', 8151072);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151076, 8240000, 8151076, 8151075, 8151073, 'Константа', '%root%\Ресурсы\Наборы картинок\Рассмотрение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151077, 8240000, 8151077, 8151075, 8151074, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151080, 99000300, 8151080, 'Платформа.Интерфейсы.РедакторДокументов.ПолучитьИндексКартинкиПоДате', 0, 0, '8151080');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151081, 99000301, 8151081, 8151080, 'Слой', 'Object', 0, 1, '8151081');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151082, 99000301, 8151082, 8151080, 'ПолеДатаПринятия', 'String', 0, 0, '8151082');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151083, 99000301, 8151083, 8151080, 'ПолеДатаОтклонения', 'String', 0, 0, '8151083');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151084, 99000301, 8151084, 8151080, 'Индекс', 'Integer', 1, 0, '8151084');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151085, 99000301, 8151085, 8151080, 'Хинт', 'String', 1, 0, '8151085');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8151090, 37032, 8151090, 38089, 'БоковыеКартинки', '"БоковыеКартинки.Демо.СостоянияЗаявок"', 0, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8151091, 8150000, 8151091, 8151090, 'Рассмотрение', 'ПолучитьИндексКартинки', 8151080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151092, 8240000, 8151092, 8151091, 8151081, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151093, 8240000, 8151093, 8151091, 8151082, 'Константа', 'AcceptDate', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151094, 8240000, 8151094, 8151091, 8151083, 'Константа', 'RejectDate', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151095, 8240000, 8151095, 8151091, 8151084, 'Параметры', 'Индекс', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8151096, 8240000, 8151096, 8151091, 8151085, 'Параметры', 'Хинт', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151100, 99000300, 8151100, 'Платформа.ИнициализироватьКэш', 0, 0, '8151100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151101, 99000301, 8151101, 8151100, 'Владелец', 'Object', 0, 1, '8151101');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151102, 99000301, 8151102, 8151100, 'ПутьККэшу', 'String', 0, 1, '8151102');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151105, 99000300, 8151105, 'Платформа.Интерфейсы.РедакторДокументов.ПодключитьБоковыеКартинки', 0, 0, '8151105');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151106, 99000301, 8151106, 8151105, 'БоковыеКартинки', 'Object', 0, 1, '8151106');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151107, 99000301, 8151107, 8151105, 'Грид', 'Object', 0, 1, '8151107');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151108, 99000301, 8151108, 8151105, 'Кэш', 'Object', 0, 1, '8151108');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8151110, 99000302, 8151110, 38089, 8151100, 'КэшБоковыхКартинок', 8, '8151110');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151111, 99000303, 8151111, 8151110, 8151101, 'Контейнер', '', 0, '8151111');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151112, 99000303, 8151112, 8151110, 8151102, 'Константа', 'КэшБоковыхКартинок', 0, '8151112');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8151115, 99000302, 8151115, 38089, 8151105, 'БоковыеКартинкиНаГрид', 7, '8151115');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151116, 99000303, 8151116, 8151115, 8151106, 'Контейнер', 'БоковыеКартинки', 0, '8151116');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151117, 99000303, 8151117, 8151115, 8151107, 'Контейнер', 'Представление.grid', 0, '8151117');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151118, 99000303, 8151118, 8151115, 8151108, 'Контейнер', 'КэшБоковыхКартинок', 0, '8151118');
/* The tool bar of "Демо.Заявки" takes its button pictures from the
   collection "Грид" (its init pipeline gives the bar the collection's
   images, "Платформа.Представления.ПанельИнструментов.ЗагрузитьКартинки",
   after the button set is placed, so that every button shows its picture);
   the details button shows the picture "Строки" beside its caption. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8151160, 37003, 8151160, 'ИндексКартинки', 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8151161, 37005, 8151161, 8250012, 8151160, '5');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8151165, 37005, 8151165, 8250011, 8260015, 'True');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151166, 99000300, 8151166, 'Платформа.Представления.ПанельИнструментов.ЗагрузитьКартинки', 0, 0, '8151166');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151167, 99000301, 8151167, 8151166, 'ПутьВРеестре', 'String', 0, 1, '8151167');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151168, 99000301, 8151168, 8151166, 'ПанельИнструментов', 'Object', 0, 1, '8151168');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8151162, 99000302, 8151162, 38089, 8151166, 'КартинкиКнопок', 2, '8151162');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151163, 99000303, 8151163, 8151162, 8151167, 'Константа', '%root%\Ресурсы\Наборы картинок\Грид', 0, '8151163');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151164, 99000303, 8151164, 8151162, 8151168, 'Контейнер', 'Представление.panyeltminstrymyentov', 0, '8151164');
/* The dates the rule reads: the first request accepted, the second
   rejected. */
UPDATE LayerData SET AcceptDate = '2024-01-20' WHERE ID = 11001;
UPDATE LayerData SET RejectDate = '2024-02-05' WHERE ID = 11002;
/* The screen "Демо.ВидыРасходов" over "НСИ.ВидыРасходов" (the view of the
   request lines, a table editor with its grid): before its grid is set up
   it asks for the picture column over the field "Значок", shown first,
   with the pictures of the collection "Значки"; the column's button
   chooses another picture. Four kinds of expenses carry a picture name
   (a hidden field: the picture column shows it). */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, Hidden, AggregateFunc)
  VALUES (8151120, 1000, 'Значок', 'Значок', 'StrField01', 3, 2, 60, 30, 10, 0, 1, 'max');
UPDATE LayerData SET StrField01 = 'Звезда' WHERE ID = 10001;
UPDATE LayerData SET StrField01 = 'Флажок' WHERE ID = 10002;
UPDATE LayerData SET StrField01 = 'Круг' WHERE ID = 10003;
UPDATE LayerData SET StrField01 = 'Замок' WHERE ID = 10004;
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8151130, 37031, 8151130, 'Демо.ВидыРасходов', 8250004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8151131, 37032, 8151131, 8151130, 'Слой', '"НСИ.ВидыРасходов"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8151132, 99000300, 8151132, 'Платформа.Состояния.ПодключитьКонтроллерНаСозданиеДетализации', 0, 0, '8151132');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151133, 99000301, 8151133, 8151132, 'Слой', 'Object', 0, 1, '8151133');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151134, 99000301, 8151134, 8151132, 'ПолеСНазваниемКартинки', 'String', 0, 1, '8151134');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151135, 99000301, 8151135, 8151132, 'ПутьККартинкам', 'String', 0, 1, '8151135');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151136, 99000301, 8151136, 8151132, 'Позиция', 'Integer', 0, 1, '8151136');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151137, 99000301, 8151137, 8151132, 'Ширина', 'Integer', 0, 1, '8151137');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8151138, 99000301, 8151138, 8151132, 'ОжидаемыйАлиасДетализации', 'String', 0, 1, '8151138');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8151140, 99000302, 8151140, 8151130, 8350001, 'ОткрытьСлой', 40, '8151140');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151141, 99000303, 8151141, 8151140, 8350002, 'Контейнер', 'Слой', 0, '8151141');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8151142, 99000302, 8151142, 8151130, 8151132, 'КолонкаЗначка', 35, '8151142');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151143, 99000303, 8151143, 8151142, 8151133, 'Контейнер', 'Слой', 0, '8151143');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151144, 99000303, 8151144, 8151142, 8151134, 'Константа', 'Значок', 0, '8151144');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151145, 99000303, 8151145, 8151142, 8151135, 'Константа', '%root%\Ресурсы\Наборы картинок\Значки', 0, '8151145');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151146, 99000303, 8151146, 8151142, 8151136, 'Константа', '0', 0, '8151146');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151147, 99000303, 8151147, 8151142, 8151137, 'Константа', '60', 0, '8151147');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151148, 99000303, 8151148, 8151142, 8151138, 'Константа', 'НСИ.ВидыРасходов', 0, '8151148');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8151150, 99000302, 8151150, 8151130, 8350003, 'ДанныеВГрид', 30, '8151150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151151, 99000303, 8151151, 8151150, 8350004, 'Контейнер', 'Представление.grid', 0, '8151151');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8151152, 99000303, 8151152, 8151150, 8350005, 'Контейнер', 'Слой', 0, '8151152');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8151012, 8150060, 8151012, 8151010, 8151011, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8151013, 8150080, 8151013, 8151012, 'Строки', 'Заявка');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8151020, 8150100, 8151020, 'Демо', '1.0', 'Демо.Настройки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02)
  VALUES (8151021, 8150180, 8151021, 1, 'Демонстрационный блок', 'Демо', 'Демонстрационные слои и экраны', 8151020);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (8151022, 8150200, 'Демо.Приветствие', 'Здравствуйте');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02)
  VALUES (8151023, 8150200, 'Демо.Приветствие', 'Добрый день', 'Кельв');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, IntField00, IntField01)
  VALUES (8151030, 8150240, 'НСИ.ВидыРасходов', 'Наименование', 'Статья расходов', 0, 10);
/* A disabled field extension: it names the column of a field, but the
   field description keeps its own (a transfer changes the description). */
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField05, IntField00)
  VALUES (8701010, 8150240, 'Демо.ЛимитыПоВидам', 'Лимит', 'FloatField00', 1);
/* The block "Демо" extends the component "Демо.ЛимитыПоВидам" with a
   disabled connection of "Платформа.Слои.ЗадатьОписаниеПоля" that passes
   the field "Лимит" ("Имя") and its column ("ИмяПоляБД"); a data transfer
   that moves the field changes that column too. The controller is
   described with its two parameters. The layer and field extensions name
   the descriptor they belong to ("ИДЗаголовка"), as a transfer that adds a
   field extension to a descriptor writes it. Identifiers 8709000-8709099. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8709020, 8150220, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField06', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8709021, 8150240, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField06', 1, 0, NULL, 140, 8, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8709000, 99000300, 8709000, 'Платформа.Слои.ЗадатьОписаниеПоля', 0, 0, '8709000');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8709001, 99000301, 8709001, 8709000, 'Имя', 'String', 0, 1, '8709001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8709002, 99000301, 8709002, 8709000, 'ИмяПоляБД', 'String', 0, 0, '8709002');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8709010, 8150140, 8709010, 8151020, 'Демо.ЛимитыПоВидам');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, IntField04, IntField05)
  VALUES (8709011, 8150000, 8709011, 8709010, '', 'ПослеОткрытияДанныхСлоя', 8709000, 1, 1, 100);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8709012, 8240000, 8709012, 8709011, 8709001, 'Константа', 'Лимит', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8709013, 8240000, 8709013, 8709011, 8709002, 'Константа', 'FloatField00', 0);
/* The log of the data transfer: one row per message ("Время" yyyymmdd). */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8701000, 'События синхронизации', 99000000, 'SyncEvents', 0, 0, 'Платформа.Синхронизация.События', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8701001, 8701000, 'Время', 'Время', 'EventTime', 3, 0, 8, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8701002, 8701000, 'Текст', 'Текст', 'EventText', 3, 0, 4096, 20, 60);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, IntField00, IntField01, IntField02)
  VALUES (8151031, 8150260, 'Платформа.Свойства', 'Демо.РасширениеСвойств', 'Ключ', 'Ключ,Значение', 0, 1, 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, IntField01)
  VALUES (8151032, 8150280, 'Демо.Расширение', 'Строка добавлена расширением', 0, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (8151040, 8150320, 'Путь', 'Платформа.ПолучитьОбъект');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (8151041, 8150320, 'Выражение', 'Платформа.ФормулыВычислений.ВычислитьВыражение');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8151042, 8150300, 8151042, 'СуммаЗаявки', 'Путь', 'Поле.Сумма');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8151043, 8150300, 8151043, 'СуммаСНДС', 'Выражение', 'СуммаЗаявки*1.2');

/* The multi-database pool: connections to other databases, the remote
   accounts of local users, the web data services with their tables and
   addresses, and demo layers over the second database: directly and
   through the data service (read only). "{ВТОРАЯБАЗА}" and
   "{ОСНОВНАЯБАЗА}" in the parameters are replaced by the paths of the
   second demo file (db/demo-second.sql, made beside this one) and of this
   file when create-demo-db makes them. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170000, 'Подключения к базам данных', 99000000, 'LayerData', 0, 0, 'Платформа.БазыДанных.Подключения', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170010, 'Пользователи баз данных', 99000000, 'LayerData', 0, 0, 'Платформа.БазыДанных.Пользователи', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170020, 'Сервисы данных', 99000000, 'LayerData', 0, 0, 'Платформа.БазыДанных.Сервисы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170030, 'Таблицы сервисов данных', 99000000, 'LayerData', 0, 0, 'Платформа.БазыДанных.Сервисы.Таблицы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170040, 'Адреса сервисов данных', 99000000, 'LayerData', 0, 0, 'Платформа.БазыДанных.URL', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170100, 'Валюты (вторая база)', 1, 'ДемоВторая.LayerData', 0, 0, 'Демо.Валюты', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8170110, 'Валюты (сервис данных)', 1, 'ДемоСервис.8170100@LayerData', 0, 0, 'Демо.ВалютыСервис', 0);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8170001, 8170000, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8170002, 8170000, 'ИмяБазыДанных', 'Имя базы данных', 'StrField00', 3, 0, 255, 20, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170003, 8170000, 'ИмяДрайвера', 'Имя драйвера', 'StrField01', 3, 0, 255, 30, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170004, 8170000, 'ПараметрыБД', 'Параметры', 'StrField02', 3, 0, 255, 40, 40);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170005, 8170000, 'Примечание', 'Примечание', 'StrField03', 3, 0, 255, 50, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170006, 8170000, 'ТипБазыДанных', 'Тип базы данных', 'StrField04', 3, 0, 255, 60, 12);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8170011, 8170010, 'СсылкаНаБазуДанных', 'База данных', 'IntField00', 1, 1, 10, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8170012, 8170010, 'ИмяПользователяЛокальное', 'Пользователь', 'StrField00', 3, 1, 255, 20, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170013, 8170010, 'ИмяПользователяУдаленное', 'Пользователь в базе', 'StrField01', 3, 0, 255, 30, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8170014, 8170010, 'ПарольУдаленный', 'Пароль в базе', 'StrField02', 3, 0, 255, 40, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8170015, 8170010, 'СпроситьЛогинПароль', 'Спросить', 'IntField01', 1, 0, 50, 6);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8170021, 8170020, 'ТипСервиса', 'Тип сервиса', 'StrField00', 3, 1, 255, 10, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170022, 8170020, 'Обработчик', 'Обработчик', 'StrField01', 3, 0, 255, 20, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170023, 8170020, 'МаппингПараметров', 'Маппинг параметров', 'StrField02', 3, 0, 255, 30, 30);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8170031, 8170030, 'Сервис', 'Сервис', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8170032, 8170030, 'ИмяТаблицы', 'Таблица', 'StrField00', 3, 1, 255, 20, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170033, 8170030, 'Обработчик', 'Обработчик', 'StrField01', 3, 0, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170034, 8170030, 'МаппингПараметров', 'Маппинг параметров', 'StrField02', 3, 0, 255, 40, 30);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8170041, 8170040, 'ИмяБазыДанных', 'Имя базы данных', 'StrField00', 3, 1, 255, 10, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8170042, 8170040, 'Алиас', 'Таблица', 'StrField01', 3, 1, 255, 20, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170043, 8170040, 'URL', 'Адрес', 'StrField02', 3, 0, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170044, 8170040, 'МаппингПараметров', 'Маппинг параметров', 'StrField03', 3, 0, 255, 40, 30);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8170101, 8170100, 'Код', 'Код', 'IntField00', 1, 1, 10, 6, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, AggregateFunc)
  VALUES (8170102, 8170100, 'Наименование', 'Наименование', 'StrField00', 3, 2, 255, 20, 30, 1, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8170111, 8170110, 'Код', 'Код', 'IntField00', 1, 1, 10, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8170112, 8170110, 'Наименование', 'Наименование', 'StrField00', 3, 1, 255, 20, 30);

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04)
  VALUES (8170201, 8170000, 1, 'ДемоВторая', 'INTRBASE', '"SERVER NAME={ВТОРАЯБАЗА}"', 'Вторая демо-база', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04)
  VALUES (8170202, 8170000, 2, 'ДемоСервис', 'SERVICEPORT', '{ВТОРАЯБАЗА}', 'Вторая база через сервис данных', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04)
  VALUES (8170203, 8170000, 3, 'ДемоСкрипт', 'DRAVO', '{ОСНОВНАЯБАЗА}', 'Рабочее место: макрос ВалютыСкрипт', 'WEBSERVICE');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04)
  VALUES (8170204, 8170000, 4, 'ДемоВеб', 'HTTP', 'service=https://kursy.example/api,serviceType=КурсыВалют', 'Веб-сервис курсов', 'WEBSERVICE');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01)
  VALUES (8170211, 8170010, 1, 'ivanov', 'SYSDBA', NULL, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01)
  VALUES (8170212, 8170010, 2, 'ivanov', 'SYSDBA', NULL, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01)
  VALUES (8170213, 8170010, 3, 'ivanov', 'ivanov', NULL, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01)
  VALUES (8170214, 8170010, 4, 'ivanov', 'demo', NULL, 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02)
  VALUES (8170221, 8170020, 'КурсыВалют', 'Демо.ВебКурсы', 'Дата=const(2026-12-14)');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8170231, 8170030, 8170221, 'Курсы', NULL, 'Валюта=const(RUB)');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03)
  VALUES (8170241, 8170040, 'ДемоВеб', 'Курсы', 'https://kursy.example/v2', 'Глубина=7');

/* The request lines refer to their handbooks through reference fields
   (type 13): ВидРасходов names its kind of expenses by the code in
   КодВидаРасходов, Единица its unit by the code in КодЕдиницы (the link
   fields take the handbook field of their LinkedName). Both are parts of
   the lines' natural key, so a line whose code names no record of its
   handbook (or one of another handbook) is refused on save. The handbook
   rows carry their own natural keys, which the lines' keys take over. */
UPDATE LayerFields SET FieldType = 13, NaturalKey = 1 WHERE ID = 2112;
UPDATE LayerFields SET FieldType = 13, NaturalKey = 2 WHERE ID = 2114;
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, LinkedField, LinkedName, FieldPosition, Width)
  VALUES (8100001, 1110, 'КодЕдиницы', 'Код ОКЕИ', 'IntField04', 1, 1, 2114, 'Код', 42, 8);
UPDATE LayerData SET IntField04 = 383 WHERE ID IN (11101, 11103);
UPDATE LayerData SET IntField04 = 796 WHERE ID IN (11102, 11104);
UPDATE LayerData SET NaturalKey = CAST(IntField00 AS VARCHAR(20)) WHERE LayerRef IN (1000, 1020);
UPDATE LayerData SET NaturalKey = CAST(IntField03 AS VARCHAR(20)) || ',' || CAST(IntField04 AS VARCHAR(20))
  WHERE LayerRef = 1110;

/* A request line is owned by its request: the reference Заявка is the
   caption-context part of the lines' natural key (aggregation type 3), and
   its linked field НомерЗаявки carries the request's number into every line.
   So a line's kind of expenses and unit are unique within its request, and
   new lines take the number from the request they are added to. */
UPDATE LayerFields SET AggregationType = 3 WHERE ID = 2111;
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, LinkedField, LinkedName, FieldPosition, Width, Hidden)
  VALUES (8280001, 1110, 'НомерЗаявки', 'Номер заявки', 'StrField01', 12, 1, 20, 2111, 'Номер', 11, 10, 2);
UPDATE LayerData SET StrField01 = (SELECT r.StrField00 FROM LayerData r WHERE r.ID = LayerData.IntField00)
  WHERE LayerRef = 1110;
/* The solver's demo: expenses by kind taken from the request lines, with a
   price and a sum with 20 percent added ("vantor formulas" shows how the
   formulas compile). */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8220001, 'Расходы по видам', 1, 'CalcData', 0, 0, 'Демо.Решатель.РасходыПоВидам', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8220011, 8220001, 'ВидРасходов', 'Вид расходов', 'IntField00', 1, 1, NULL, NULL, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8220012, 8220001, 'Количество', 'Количество', 'FloatField00', 2, 2, NULL,
          'ВзятьИз("Бюджет.Заявки.Строки","Количество","ВидРасходов",да)', 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8220013, 8220001, 'Сумма', 'Сумма, руб.', 'FloatField01', 2, 2, NULL,
          'ВзятьИз("Бюджет.Заявки.Строки","Сумма","ВидРасходов",да)', 30, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8220014, 8220001, 'Цена', 'Средняя цена', 'FloatField02', 4, 3, '0.00', 'Разделить(Сумма, Количество)', 40, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8220015, 8220001, 'СНадбавкой', 'Сумма с надбавкой', 'FloatField03', 4, 3, NULL, 'Процент(Сумма, 120)', 50, 15);
/* The solver's demo also names each kind of expenses from its handbook
   (taken by the key ВидРасходов = ID of "НСИ.ВидыРасходов", no rows added)
   and gives the sum in thousands ("vantor calc" prints the computed rows).
   Identifiers 8310000-8319999. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8310011, 8220001, 'НаименованиеВида', 'Наименование вида', 'StrField00', 3, 0, 255, NULL,
          'ВзятьИз("НСИ.ВидыРасходов","Наименование","ВидРасходов=ID",нет)', 15, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8310012, 8220001, 'СуммаТыс', 'Сумма, тыс. руб.', 'FloatField04', 2, 3, NULL, '0.000', 'Сумма / 1000', 35, 12);
/* User interfaces: the parameter passings of handler connections (the
   controller's parameter, the source and its path, the direction and the
   converter), read whenever a described listener is connected.
   Identifiers 8240000-8249999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8240000, 'Передача параметров подключений', 99000000, 'LayerData', 0, 0, 'Платформа.Компоненты.ОписаниеПередачиПараметров', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240001, 8240000, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240002, 8240000, 'ИДПодключения', 'ИДПодключения', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240003, 8240000, 'ИДПараметра', 'ИДПараметра', 'IntField02', 1, 0, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240004, 8240000, 'ИмяИсточника', 'ИмяИсточника', 'StrField00', 3, 0, 255, 40, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240005, 8240000, 'СтрокаИсточника', 'СтрокаИсточника', 'StrField01', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240006, 8240000, 'Направление', 'Направление', 'IntField03', 1, 0, NULL, 60, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8240007, 8240000, 'ИмяКонвертера', 'ИмяКонвертера', 'StrField02', 3, 0, 255, 70, 20, 0);

/* The screen "Демо.ЭкранАнкеты" over the view "Демо.Анкета": two inner
   constants, a listener on "ПослеУстановки" that runs the negation
   controller on the availability of "Рассылка" (so that the mailing box
   waits for the consent), and an init pipeline whose one step places the
   screen "Демо.Подсказка" (a panel with a hint) into the view's area
   "ОбластьКнопок" with "Платформа.Интерфейсы.СоздатьИВыложитьИнтерфейс". */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8240100, 99000300, 8240100, 'Платформа.Интерфейсы.СоздатьИВыложитьИнтерфейс', 0, 0, '8240100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8240101, 99000301, 8240101, 8240100, 'ИмяИнтерфейса', 'String', 0, 1, '8240101');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8240102, 99000301, 8240102, 8240100, 'Подложка', 'Object', 0, 1, '8240102');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8240103, 99000301, 8240103, 8240100, 'СвойстваРаскладки', 'String', 0, 0, '8240103');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8240104, 99000301, 8240104, 8240100, 'Интерфейс', 'Object', 1, 0, '8240104');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8240110, 37031, 8240110, 'Демо.Подсказка', 38011);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8240111, 37033, 8240111, 8240110, 'Представление.Подпись', 'Рассылка после согласия');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8240112, 37033, 8240112, 8240110, 'Представление.Цвет', '14811135');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8240113, 37033, 8240113, 8240110, 'Представление."Ограничения.МинШирина"', '180');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8240120, 37031, 8240120, 'Демо.ЭкранАнкеты', 38061);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8240121, 37032, 8240121, 8240120, 'Заголовок', 'Анкета участника', 0, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8240122, 37032, 8240122, 8240120, 'ИмяПодсказки', 'Демо.Подсказка', 0, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8240123, 8150000, 8240123, 8240120, '', 'ПослеУстановки', 9101);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8240124, 8240000, 8240124, 8240123, 9111, 'Контейнер', 'Представление.Рассылка.Доступность', 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8240125, 99000302, 8240125, 8240120, 8240100, 'Подсказка', 0, '8240125');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8240126, 99000303, 8240126, 8240125, 8240101, 'Контейнер', 'ИмяПодсказки', 0, '8240126');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8240127, 99000303, 8240127, 8240125, 8240102, 'Контейнер', 'Представление', 0, '8240127');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8240128, 99000303, 8240128, 8240125, 8240103, 'Константа', 'ОбластьКнопок', 0, '8240128');

/* The bars view "Демо.Панели": a tool bar (grooved edges above and below,
   captions shown) holding two tool buttons, a check-style tool button, a
   data navigator and a push button; tabs in the middle and a status bar of
   three panels below. Identifiers 8260001-8269999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8260001, 37001, 8260001, 'Платформа.Представления.Кнопка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8260002, 37001, 8260002, 'Платформа.Представления.ПанельИнструментов.Кнопка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8260003, 37001, 8260003, 'Платформа.Представления.НавигаторДанных', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260011, 37003, 8260011, 'Подпись', 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260012, 37003, 8260012, 'СтильКнопки', 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260013, 37003, 8260013, 'Подпись', 8260001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260014, 37003, 8260014, 'МодальныйРезультат', 8260001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260015, 37003, 8260015, 'ПоказыватьПодписиКнопок', 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260016, 37003, 8260016, 'ВнутренниеБордюры', 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260017, 37003, 8260017, 'СтильВнутреннихБордюров', 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260018, 37003, 8260018, 'ЧислоПанелей', 38019, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260019, 37003, 8260019, 'ТекстПанелей', 38019, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260020, 37003, 8260020, 'РазмерыПанелей', 38019, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260021, 37003, 8260021, 'Закладки', 38020, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260022, 37003, 8260022, 'Стиль', 38020, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260023, 37003, 8260023, 'Кнопки', 8260003, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8260024, 37003, 8260024, 'Нажата', 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8260030, 37021, 8260030, 'Демо.Панели.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8260031, 37021, 8260031, 'Демо.Панели.Инструменты', 38002);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8260040, 37022, 8260040, 8260030, 'Инструменты', 1, '', 'Представление', 8260031, 38005, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8260041, 37022, 8260041, 8260030, 'Закладки', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8260042, 37022, 8260042, 8260030, 'Статус', 0, '', 'Представление', NULL, 38006, 22);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02)
  VALUES (8260043, 37022, 8260043, 8260031, 'Добавить', 0, '', 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02)
  VALUES (8260044, 37022, 8260044, 8260031, 'Удалить', 0, '', 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02)
  VALUES (8260045, 37022, 8260045, 8260031, 'Отметка', 0, '', 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField09)
  VALUES (8260046, 37022, 8260046, 8260031, 'Навигатор', 0, '', 'Представление', 200);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField09)
  VALUES (8260047, 37022, 8260047, 8260031, 'Применить', 0, '', 'Представление', 90);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8260010, 37001, 8260010, 'Демо.Панели', 1, 8260030);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260050, 37004, 8260050, 'Инструменты', 8260010, 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260051, 37004, 8260051, 'Добавить', 8260010, 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260052, 37004, 8260052, 'Удалить', 8260010, 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260053, 37004, 8260053, 'Отметка', 8260010, 8260002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260054, 37004, 8260054, 'Навигатор', 8260010, 8260003, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260055, 37004, 8260055, 'Применить', 8260010, 8260001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260056, 37004, 8260056, 'Закладки', 8260010, 38020, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8260057, 37004, 8260057, 'Статус', 8260010, 38019, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260060, 37005, 8260060, 8260050, 8260015, 'True');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260061, 37005, 8260061, 8260050, 8260016, 'вверху,внизу');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260062, 37005, 8260062, 8260050, 8260017, 'Канавка');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260063, 37005, 8260063, 8260051, 8260011, 'Добавить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260064, 37005, 8260064, 8260052, 8260011, 'Удалить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260065, 37005, 8260065, 8260053, 8260011, 'Только мои');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260066, 37005, 8260066, 8260053, 8260012, 'tbsCheck');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260067, 37005, 8260067, 8260053, 8260024, 'True');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260068, 37005, 8260068, 8260054, 8260023, 'вначало,предыдущая,следующая,вконец,обновление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260069, 37005, 8260069, 8260055, 8260013, 'Применить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260070, 37005, 8260070, 8260055, 8260014, 'ОК');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260071, 37005, 8260071, 8260056, 8260021, 'Общие,Строки,История');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260072, 37005, 8260072, 8260056, 8260022, 'Закладки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260073, 37005, 8260073, 8260057, 8260018, '3');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260074, 37005, 8260074, 8260057, 8260019, '0=Готово,"1=Записей: 0",2=Демо.Панели');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8260075, 37005, 8260075, 8260057, 8260020, '0=120,1=150');
/* Handbook links of the request lines. НаименованиеВида is derived from
   the kind of expenses through the link of ВидРасходов (role 4: shown, not
   stored). Программа refers to a handbook whose records are documents with
   states and validity dates; НаименованиеПрограммы is derived from it and
   "Программа$State" shows the state bits of the record named (1 not yet
   accepted, 2 rejected, 4 outside its validity period). */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, LinkedField, LinkedName, FieldPosition, Width)
  VALUES (8230001, 1110, 'НаименованиеВида', 'Наименование вида расходов', NULL, 3, 4, 255, 2112, 'Наименование', 22, 30);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8230010, 'Программы', 1, 'LayerData', 0, 0, 'НСИ.Программы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8230011, 8230010, 'Код', 'Код', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, AggregateFunc)
  VALUES (8230012, 8230010, 'Наименование', 'Наименование', 'StrField00', 3, 2, 255, 20, 40, 1, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, DocStateRef, AcceptDate, RejectDate, DateOpen, DateClose, NaturalKey)
  VALUES (8230101, 8230010, 1, 'Развитие образования', 1, '2024-01-10', NULL, '2024-01-01', NULL, '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, DocStateRef, AcceptDate, RejectDate, DateOpen, DateClose, NaturalKey)
  VALUES (8230102, 8230010, 2, 'Цифровая экономика', 1, NULL, NULL, NULL, NULL, '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, DocStateRef, AcceptDate, RejectDate, DateOpen, DateClose, NaturalKey)
  VALUES (8230103, 8230010, 3, 'Отменённая программа', 1, NULL, '2024-03-01', NULL, NULL, '3');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, DocStateRef, AcceptDate, RejectDate, DateOpen, DateClose, NaturalKey)
  VALUES (8230104, 8230010, 4, 'Завершённая программа', 1, '2020-01-15', NULL, '2020-01-01', '2023-12-31', '4');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, DocStateRef, AcceptDate, RejectDate, DateOpen, DateClose, NaturalKey)
  VALUES (8230105, 8230010, 5, 'Постоянная программа', NULL, NULL, NULL, NULL, NULL, '5');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, AggregateFunc)
  VALUES (8230002, 1110, 'Программа', 'Программа', 'IntField11', 13, 2, 'НСИ.Программы', 70, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, LinkedField, LinkedName, FieldPosition, Width)
  VALUES (8230003, 1110, 'НаименованиеПрограммы', 'Наименование программы', NULL, 3, 4, 255, 8230002, 'Наименование', 71, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8230004, 1110, 'Программа$State', 'Состояние программы', NULL, 1, 4, 72, 6);
UPDATE LayerData SET IntField11 = 8230101 WHERE ID = 11101;
UPDATE LayerData SET IntField11 = 8230102 WHERE ID = 11102;
UPDATE LayerData SET IntField11 = 8230103 WHERE ID = 11103;
UPDATE LayerData SET IntField11 = 8230104 WHERE ID = 11104;

/* The calculated demo layer follows the edits of its rows: ЦенаСНадбавкой
   is the average price with 20 percent added, so a change of Количество or
   Сумма recomputes Цена and then ЦенаСНадбавкой. Its macros run around its
   calculation: "ПередРасчетом" before, "ПослеРасчета" after (the demo
   configuration's folder Толвар\Ресурсы\Макросы\Слои\ and the alias).
   Identifiers 8320000-8329999. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8320001, 8220001, 'ЦенаСНадбавкой', 'Цена с надбавкой', 'FloatField04', 4, 3, '0.00', 'Процент(Цена, 120)', 60, 12);
UPDATE Vozadi SET MacrosName = 'ПередРасчетом,+ПослеРасчета' WHERE ID = 8220001;
/* Reporting kinds of organisations: a multi-enumeration (type 18) whose
   value lists the item at position i when bit i is set (Виды = 5: the first
   and the third kind), and an enumeration (type 8) by value. */
INSERT INTO Enums (ID, Name) VALUES (8300000, 'ВидыОтчетности');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8300001, 8300000, 10, 'Квартальная');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8300002, 8300000, 20, 'Годовая');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8300003, 8300000, 30, 'Месячная');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8300010, 'Отчетность организаций', 1, 'LayerData', 0, 0, 'Демо.Отчетность', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8300011, 8300010, 'Код', 'Код', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, FieldPosition, Width, AggregateFunc)
  VALUES (8300012, 8300010, 'Виды', 'Виды отчетности', 'IntField01', 18, 2, 8300000, 20, 30, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, FieldPosition, Width, AggregateFunc)
  VALUES (8300013, 8300010, 'Основной', 'Основной вид', 'IntField02', 8, 2, 8300000, 30, 15, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, NaturalKey) VALUES (8300101, 8300010, 1, 5, 20, '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, NaturalKey) VALUES (8300102, 8300010, 2, 2, 10, '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, NaturalKey) VALUES (8300103, 8300010, 3, 0, NULL, '3');

/* Budgets and working contexts of the project section: the handbook of
   budgets (the budget of CURRENTBUDGET = 1 is the root, shown as budget 0;
   rows of level 0 are not offered for choice) and the enumeration of the
   working contexts. With multi-budget mode on ("Платформа.
   ВключитьМногобюджетность" = 1) the section offers these budgets in its
   menu and its button "Бюджет". Identifiers 8420000-8429999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8420000, 'Справочник бюджетов', 1, 'LayerData', 0, 0, 'Платформа.СправочникБюджетов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8420001, 8420000, 'Name', 'Наименование', 'StrField00', 3, 0, 255, 10, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8420002, 8420000, 'BUDGETLEVEL', 'Уровень', 'IntField00', 1, 0, 20, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8420003, 8420000, 'CURRENTBUDGET', 'Корневой', 'IntField01', 1, 0, 30, 6);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01) VALUES (8420101, 8420000, 'Областной бюджет', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01) VALUES (8420102, 8420000, 'Бюджет города', 2, 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01) VALUES (8420103, 8420000, 'Бюджет района', 2, 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01) VALUES (8420104, 8420000, 'Консолидированный бюджет', 0, 0);
INSERT INTO Enums (ID, Name) VALUES (8420200, 'Платформа.Контексты');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8420201, 8420200, 1, 'Планирование');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8420202, 8420200, 2, 'Исполнение');
/* The host's rights on objects: a row grants its user (login, letter case
   ignored) the right "Право" on the object "Объект" of the class "Класс"
   (0: on every object of the class). The host answers its rights query
   from these rows; right 4 on the class 13000000 is the right on a budget:
   ivanov may work with the budgets of the city and of the district, the
   others with none. Identifiers 8420300-8420399. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8420300, 'Права пользователей на объекты', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваПользователейНаОбъекты', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8420301, 8420300, 'ЛогинПользователя', 'Логин', 'StrField00', 3, 1, 255, 10, 16, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8420302, 8420300, 'Право', 'Право', 'IntField00', 1, 1, 20, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8420303, 8420300, 'Класс', 'Класс', 'IntField01', 1, 1, 30, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8420304, 8420300, 'Объект', 'Объект', 'IntField02', 1, 1, 40, 10);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01, IntField02)
  VALUES (8420311, 8420300, 'ivanov', 4, 13000000, 8420102);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01, IntField02)
  VALUES (8420312, 8420300, 'ivanov', 4, 13000000, 8420103);

/* The request form "Демо.ФормаЗаявки": a user interface whose view is the
   form view, captioned, centred on the screen and sized, with the view
   "Демо.Анкета" placed on it as its content and the buttons "Ок" and
   "Отмена" below, which give the form its modal result. The three views
   are the screen's own ("Внутренний" = 1): they go with the screen. The init pipeline
   writes the three views into the form's "Представление" in this order
   (the higher priority first).
   Identifiers 8520000-8520099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8520001, 37001, 8520001, 'Платформа.Представления.Форма', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8520010, 37031, 8520010, 'Демо.ФормаЗаявки', 8520001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8520011, 37032, 8520011, 8520010, 'Анкета', '"Демо.Анкета"', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8520012, 37032, 8520012, 8520010, 'Ок', '"Платформа.Представления.Кнопка"', 20, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8520013, 37032, 8520013, 8520010, 'Отмена', '"Платформа.Представления.Кнопка"', 10, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520021, 37033, 8520021, 8520010, 'Представление.Заголовок', 'Заявка на участие');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520022, 37033, 8520022, 8520010, 'Представление.Ширина', '520');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520023, 37033, 8520023, 8520010, 'Представление.Высота', '400');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520024, 37033, 8520024, 8520010, 'Представление.ПозицияНаЭкране', 'ЦентрЭкрана');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520025, 37033, 8520025, 8520010, 'Анкета.Выравнивание', 'alClient');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520026, 37033, 8520026, 8520010, 'Ок.Подпись', 'Ок');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520027, 37033, 8520027, 8520010, 'Ок.МодальныйРезультат', 'ОК');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520028, 37033, 8520028, 8520010, 'Ок.Выравнивание', 'alBottom');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520029, 37033, 8520029, 8520010, 'Отмена.Подпись', 'Отмена');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520030, 37033, 8520030, 8520010, 'Отмена.МодальныйРезультат', 'Отмена');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8520031, 37033, 8520031, 8520010, 'Отмена.Выравнивание', 'alBottom');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8520040, 99000302, 8520040, 8520010, 8250080, 'СодержимоеАнкета', 30, '8520040');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520041, 99000303, 8520041, 8520040, 8250081, 'Контейнер', 'Представление', 0, '8520041');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520042, 99000303, 8520042, 8520040, 8250082, 'Константа', 'Представление', 0, '8520042');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520043, 99000303, 8520043, 8520040, 8250083, 'Контейнер', 'Анкета', 0, '8520043');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8520045, 99000302, 8520045, 8520010, 8250080, 'СодержимоеОк', 20, '8520045');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520046, 99000303, 8520046, 8520045, 8250081, 'Контейнер', 'Представление', 0, '8520046');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520047, 99000303, 8520047, 8520045, 8250082, 'Константа', 'Представление', 0, '8520047');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520048, 99000303, 8520048, 8520045, 8250083, 'Контейнер', 'Ок', 0, '8520048');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8520050, 99000302, 8520050, 8520010, 8250080, 'СодержимоеОтмена', 10, '8520050');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520051, 99000303, 8520051, 8520050, 8250081, 'Контейнер', 'Представление', 0, '8520051');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520052, 99000303, 8520052, 8520050, 8250082, 'Константа', 'Представление', 0, '8520052');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8520053, 99000303, 8520053, 8520050, 8250083, 'Контейнер', 'Отмена', 0, '8520053');

/* The modal window of the platform: "Платформа.Интерфейсы.МодальнаяФорма.ПоказатьПредставление"
   (a pipeline) makes the screen named by "ИмяФормы" with the caller's bag as
   its values, captions it with "ЗаголовокФормы", connects the aspects of
   "СписокАспектов" to it, shows it modally (the caller gets
   "МодальныйРезультат"), disconnects the aspects, takes the shown user
   interface off the form (it stays the caller's, whole) and finalizes the
   screen.
   The screen "Платформа.Интерфейсы.ИнтерфейсМодальногоОкна" is a form
   centred on the screen with the user interface of "ОбъектПредставления"
   as its content and the buttons "ОК" and "Отмена" below it; the buttons
   are the screen's own, the content stays the caller's. The aspects attach
   to the screen ("Объект"): "…ОбновитьИнтерфейсПриОткрытии" refreshes the
   shown user interface when the form is shown, "…ФинализироватьСвязьПриЗакрытии" ends the link
   of the form and the shown user interface as soon as the form closes.
   Identifiers 8530000-8530199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530001, 99000300, 8530001, 'Платформа.Интерфейсы.МодальнаяФорма.ПоказатьПредставление', 1, 0, '8530001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530002, 99000301, 8530002, 8530001, 'ЗаголовокФормы', 'String', 0, 0, '8530002');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530003, 99000301, 8530003, 8530001, 'ИмяФормы', 'String', 0, 1, '8530003');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530004, 99000301, 8530004, 8530001, 'ОбъектПредставления', 'Object', 0, 1, '8530004');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530005, 99000301, 8530005, 8530001, 'СписокАспектов', 'String', 0, 0, '8530005');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530006, 99000301, 8530006, 8530001, 'МодальныйРезультат', 'Integer', 1, 0, '8530006');
/* The registered controllers the pipeline and the aspects run. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530010, 99000300, 8530010, 'Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени', 0, 0, '8530010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530011, 99000301, 8530011, 8530010, 'ИмяИнтерфейса', 'String', 0, 1, '8530011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530012, 99000301, 8530012, 8530010, 'Параметры', 'Object', 0, 0, '8530012');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530013, 99000301, 8530013, 8530010, 'Представление', 'Object', 1, 0, '8530013');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530020, 99000300, 8530020, 'Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы', 0, 0, '8530020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530021, 99000301, 8530021, 8530020, 'Форма', 'Object', 0, 1, '8530021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530022, 99000301, 8530022, 8530020, 'Заголовок', 'String', 0, 1, '8530022');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530030, 99000300, 8530030, 'Платформа.Интерфейсы.ПодключитьАспекты', 0, 0, '8530030');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530031, 99000301, 8530031, 8530030, 'СписокАспектов', 'String', 0, 0, '8530031');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530032, 99000301, 8530032, 8530030, 'Интерфейс', 'Object', 0, 0, '8530032');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530033, 99000301, 8530033, 8530030, 'СписокПодключенныхАспектов', 'Object', 1, 0, '8530033');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530040, 99000300, 8530040, 'Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально', 0, 0, '8530040');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530041, 99000301, 8530041, 8530040, 'Форма', 'Object', 0, 1, '8530041');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530042, 99000301, 8530042, 8530040, 'МодальныйРезультат', 'Integer', 1, 0, '8530042');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530050, 99000300, 8530050, 'Платформа.Интерфейсы.ОтключитьАспекты', 0, 0, '8530050');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530051, 99000301, 8530051, 8530050, 'СписокПодключенныхАспектов', 'Object', 0, 1, '8530051');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530060, 99000300, 8530060, 'Платформа.ФинализироватьОбъект', 0, 0, '8530060');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530061, 99000301, 8530061, 8530060, 'Объект', 'Object', 0, 1, '8530061');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530062, 99000300, 8530062, 'Платформа.ПолучитьОбъект', 0, 0, '8530062');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530063, 99000301, 8530063, 8530062, 'ИсходныйОбъект', 'Object', 0, 1, '8530063');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530064, 99000301, 8530064, 8530062, 'Маршрут', 'String', 0, 1, '8530064');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530067, 99000300, 8530067, 'Платформа.Интерфейсы.УбратьИнтерфейс', 0, 0, '8530067');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530068, 99000301, 8530068, 8530067, 'Подложка', 'Object', 0, 1, '8530068');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530069, 99000301, 8530069, 8530067, 'Интерфейс', 'Object', 0, 1, '8530069');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8530065, 99000300, 8530065, 'Платформа.ОбновитьОбъект', 0, 0, '8530065');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8530066, 99000301, 8530066, 8530065, 'Объект', 'Object', 0, 1, '8530066');
/* The steps, highest priority first, and what each takes and gives. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530070, 99000302, 8530070, 8530001, 8530010, 'Форма', 70, '8530070');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530071, 99000303, 8530071, 8530070, 8530011, 'Параметры', 'ИмяФормы', 0, '8530071');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530072, 99000303, 8530072, 8530070, 8530012, 'Параметры', '', 0, '8530072');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530073, 99000302, 8530073, 8530001, 8530020, 'Заголовок', 60, '8530073');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530074, 99000303, 8530074, 8530073, 8530021, 'Форма', 'Представление', 0, '8530074');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530075, 99000303, 8530075, 8530073, 8530022, 'Параметры', 'ЗаголовокФормы', 0, '8530075');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530076, 99000302, 8530076, 8530001, 8530030, 'Аспекты', 50, '8530076');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530077, 99000303, 8530077, 8530076, 8530031, 'Параметры', 'СписокАспектов', 0, '8530077');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530078, 99000303, 8530078, 8530076, 8530032, 'Форма', 'Представление', 0, '8530078');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530079, 99000302, 8530079, 8530001, 8530040, 'Показ', 40, '8530079');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530080, 99000303, 8530080, 8530079, 8530041, 'Форма', 'Представление', 0, '8530080');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530081, 99000303, 8530081, 8530079, 8530042, 'Параметры', 'МодальныйРезультат', 1, '8530081');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530082, 99000302, 8530082, 8530001, 8530050, 'Отключение', 30, '8530082');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530083, 99000303, 8530083, 8530082, 8530051, 'Аспекты', 'СписокПодключенныхАспектов', 0, '8530083');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530086, 99000302, 8530086, 8530001, 8530062, 'Окно', 26, '8530086');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530087, 99000303, 8530087, 8530086, 8530063, 'Форма', 'Представление', 0, '8530087');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530088, 99000303, 8530088, 8530086, 8530064, 'Константа', 'Представление', 0, '8530088');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530089, 99000302, 8530089, 8530001, 8530067, 'Снятие', 23, '8530089');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530090, 99000303, 8530090, 8530089, 8530068, 'Окно', 'Значение', 0, '8530090');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530091, 99000303, 8530091, 8530089, 8530069, 'Параметры', 'ОбъектПредставления', 0, '8530091');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530084, 99000302, 8530084, 8530001, 8530060, 'Финализация', 20, '8530084');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530085, 99000303, 8530085, 8530084, 8530061, 'Форма', 'Представление', 0, '8530085');
/* The screen of the modal window. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8530100, 37001, 8530100, 'Платформа.Представления.Форма', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8530101, 37031, 8530101, 'Платформа.Интерфейсы.ИнтерфейсМодальногоОкна', 8530100);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8530102, 37032, 8530102, 8530101, 'Ок', '"Платформа.Представления.Кнопка"', 20, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8530103, 37032, 8530103, 8530101, 'Отмена', '"Платформа.Представления.Кнопка"', 10, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530104, 37033, 8530104, 8530101, 'Представление.Ширина', '600');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530105, 37033, 8530105, 8530101, 'Представление.Высота', '420');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530106, 37033, 8530106, 8530101, 'Представление.ПозицияНаЭкране', 'ЦентрЭкрана');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530107, 37033, 8530107, 8530101, 'Ок.Подпись', 'ОК');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530108, 37033, 8530108, 8530101, 'Ок.МодальныйРезультат', 'ОК');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530109, 37033, 8530109, 8530101, 'Ок.Выравнивание', 'alBottom');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530110, 37033, 8530110, 8530101, 'Отмена.Подпись', 'Отмена');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530111, 37033, 8530111, 8530101, 'Отмена.МодальныйРезультат', 'Отмена');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530112, 37033, 8530112, 8530101, 'Отмена.Выравнивание', 'alBottom');
/* Its init pipeline: the content (the view of the user interface under
   "ОбъектПредставления"), then "ОК", then "Отмена". */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530120, 99000302, 8530120, 8530101, 8250080, 'Содержимое', 30, '8530120');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530121, 99000303, 8530121, 8530120, 8250081, 'Контейнер', 'Представление', 0, '8530121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530122, 99000303, 8530122, 8530120, 8250082, 'Константа', 'Представление', 0, '8530122');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530123, 99000303, 8530123, 8530120, 8250083, 'Контейнер', 'ОбъектПредставления.Представление', 0, '8530123');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530125, 99000302, 8530125, 8530101, 8250080, 'СодержимоеОк', 20, '8530125');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530126, 99000303, 8530126, 8530125, 8250081, 'Контейнер', 'Представление', 0, '8530126');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530127, 99000303, 8530127, 8530125, 8250082, 'Константа', 'Представление', 0, '8530127');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530128, 99000303, 8530128, 8530125, 8250083, 'Контейнер', 'Ок', 0, '8530128');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8530130, 99000302, 8530130, 8530101, 8250080, 'СодержимоеОтмена', 10, '8530130');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530131, 99000303, 8530131, 8530130, 8250081, 'Контейнер', 'Представление', 0, '8530131');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530132, 99000303, 8530132, 8530130, 8250082, 'Константа', 'Представление', 0, '8530132');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8530133, 99000303, 8530133, 8530130, 8250083, 'Контейнер', 'Отмена', 0, '8530133');
/* The aspects: binds of one object, "Объект" (the screen). */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8530150, 8150020, 8530150, 'Платформа.Интерфейсы.МодальнаяФорма.Аспект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8530151, 8150040, 8530151, 8530150, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530160, 37038, 8530160, 8530150, 'Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ФинализироватьСвязьПриЗакрытии', 'Показанный интерфейс снимается с формы при её закрытии');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8530161, 8150000, 8530161, 8530160, 'Объект.Представление', 'ЗакрытиеФормы', 8530067);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8530162, 8240000, 8530162, 8530161, 8530068, 'Контейнер', 'Объект.Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8530163, 8240000, 8530163, 8530161, 8530069, 'Контейнер', 'Объект.ОбъектПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8530170, 37038, 8530170, 8530150, 'Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ОбновитьИнтерфейсПриОткрытии', 'Показанный интерфейс обновляется при отображении формы');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8530171, 8150000, 8530171, 8530170, 'Объект.Представление', 'ОтображениеФормы', 8530065);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8530172, 8240000, 8530172, 8530171, 8530066, 'Контейнер', 'Объект.ОбъектПредставления', 0);

/* Users, groups and rights. The users (one record each, "ID" is what the
   host's user ID names), the groups and the memberships; the right schemas
   of "System.RightSchema"; the rights of users and of groups on layers,
   keyed by "АлиасСлоя" ("Использование" and "Фильтр" restrict a handbook's
   records, "Изменение" and "Просмотр" are rights: null refuses, 2 does not
   decide, 0 refuses, 1 grants; every road to a layer holds them). Identifiers 8780000-8789999 (the two right layers
   keep 8239100 and 8239110). */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8780000, 'Пользователи', 99000000, 'LayerData', 0, 0, 'Платформа.Права.Пользователи', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8780010, 'Группы пользователей', 99000000, 'LayerData', 0, 0, 'Платформа.Права.Группы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8780020, 'Группы пользователя', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ГруппыПользователей', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8780030, 'Схемы прав', 99000000, 'LayerData', 0, 0, 'Платформа.Права.Схемы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8239100, 'Права пользователей на слои', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваПользователейНаСлои', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8239110, 'Права групп на слои', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваГруппНаСлои', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780001, 8780000, 'ЛогинПользователя', 'Логин', 'StrField00', 3, 1, 64, 10, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780002, 8780000, 'ИмяПользователя', 'Имя', 'StrField01', 3, 0, 255, 20, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780011, 8780010, 'ИмяГруппы', 'Группа', 'StrField00', 3, 1, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780021, 8780020, 'СсылкаНаПользователя', 'Пользователь', 'IntField00', 1, 1, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780022, 8780020, 'СсылкаНаГруппу', 'Группа', 'IntField01', 1, 1, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780031, 8780030, 'Название', 'Название', 'StrField00', 3, 1, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780032, 8780030, 'Описание', 'Описание', 'StrField01', 3, 0, 255, 20, 40);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780041, 8239100, 'АлиасСлоя', 'Алиас слоя', 'StrField00', 3, 1, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780042, 8239100, 'ЛогинПользователя', 'Логин', 'StrField01', 3, 1, 255, 20, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780043, 8239100, 'Использование', 'Использование', 'IntField00', 1, 0, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780044, 8239100, 'Фильтр', 'Фильтр', 'StrField02', 3, 0, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780045, 8239100, 'Изменение', 'Изменение', 'IntField01', 1, 0, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780051, 8239110, 'АлиасСлоя', 'Алиас слоя', 'StrField00', 3, 1, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780052, 8239110, 'ИмяГруппы', 'Группа', 'StrField01', 3, 1, 255, 20, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780053, 8239110, 'Использование', 'Использование', 'IntField00', 1, 0, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780054, 8239110, 'Фильтр', 'Фильтр', 'StrField02', 3, 0, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780055, 8239110, 'Изменение', 'Изменение', 'IntField01', 1, 0, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780046, 8239100, 'Просмотр', 'Просмотр', 'IntField02', 1, 0, 60, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780047, 8239100, 'Прикрепление', 'Прикрепление', 'IntField03', 1, 0, 70, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780048, 8239100, 'Открепление', 'Открепление', 'IntField04', 1, 0, 80, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780049, 8239100, 'Отклонение', 'Отклонение', 'IntField05', 1, 0, 90, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780056, 8239110, 'Просмотр', 'Просмотр', 'IntField02', 1, 0, 60, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780057, 8239110, 'Прикрепление', 'Прикрепление', 'IntField03', 1, 0, 70, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780058, 8239110, 'Открепление', 'Открепление', 'IntField04', 1, 0, 80, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780059, 8239110, 'Отклонение', 'Отклонение', 'IntField05', 1, 0, 90, 8);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8780101, 8780000, 'ivanov', 'Иванов Иван Иванович');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8780102, 8780000, 'petrov', 'Петров Пётр Петрович');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8780103, 8780000, 'sidorova', 'Сидорова Анна Павловна');
INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8780201, 8780010, 'Экономисты');
INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8780202, 8780010, 'Администраторы');
INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8780203, 8780010, 'Наблюдатели');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8780301, 8780020, 8780101, 8780201);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8780302, 8780020, 8780101, 8780202);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8780303, 8780020, 8780102, 8780201);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8780401, 8780030, 'Права на слои', 'Права пользователей и групп на слои');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8780402, 8780030, 'Права на переходы', 'Права пользователей и групп на переходы');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8780501, 8239100, 'НСИ.ВидыРасходов', 'sidorova', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8780502, 8239100, 'НСИ.Организации', 'petrov', 2, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8780601, 8239110, 'НСИ.ВидыРасходов', 'Экономисты', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8780602, 8239110, 'НСИ.ВидыРасходов', 'Наблюдатели', 0, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8780603, 8239110, 'НСИ.Организации', 'Администраторы', 1, 1);
/* Rights on the budget requests: the economists see only the requests in
   state 1; petrov may not change them (his record says nothing about
   viewing). */
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, IntField01, IntField02)
  VALUES (8780604, 8239110, 'Бюджет.Заявки', 'Экономисты', 'Состояние = 1', 2, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02)
  VALUES (8780503, 8239100, 'Бюджет.Заявки', 'petrov', 0, 2);
/* Rights on the operations of screens: per group ("ИДГруппы" the group's
   record) and per user, a control of a user interface ("ИДИнтерфейс" the
   interface's "ИД"; "Кнопка" a control's name, looked for in the whole
   tree of the screen's views, or a dotted path from the screen's view) is
   forbidden when "Запретить" is above 0; the user's own record decides
   alone (0 shows what his groups forbid). A screen checks them when it is
   built and hides and disables what its user may not use. The economists
   may not save on "Демо.Заявки" (its tool button "Сохранить"), ivanov
   may; the observers may not cancel (nobody is one). Identifiers
   8780700-8780799. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8780700, 'Права групп на операции', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваГруппНаОперации', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8780710, 'Права пользователей на операции', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваПользователейНаОперации', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780701, 8780700, 'ИДИнтерфейс', 'Интерфейс', 'IntField00', 1, 1, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780702, 8780700, 'ИДГруппы', 'Группа', 'IntField01', 1, 1, 20, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780703, 8780700, 'Кнопка', 'Элемент', 'StrField00', 3, 1, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780704, 8780700, 'Запретить', 'Запретить', 'IntField02', 1, 0, 40, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780711, 8780710, 'ИДИнтерфейс', 'Интерфейс', 'IntField00', 1, 1, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780712, 8780710, 'ЛогинПользователя', 'Логин', 'StrField00', 3, 1, 255, 20, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8780713, 8780710, 'Кнопка', 'Элемент', 'StrField01', 3, 1, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8780714, 8780710, 'Запретить', 'Запретить', 'IntField01', 1, 0, 40, 6);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02)
  VALUES (8780721, 8780700, 38089, 8780201, 'Сохранить', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02)
  VALUES (8780722, 8780700, 38089, 8780203, 'panyeltminstrymyentov.Отменить', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01)
  VALUES (8780731, 8780710, 38089, 'ivanov', 'Сохранить', 0);

/* Edit prohibitions (locks). The five lock layers: lock descriptions
   ("СсылкаНаСлой" the layer a lock belongs to, "Порядок" its default
   order, "АлиасСлоя" the main layer it is meant for, empty for any), their
   field entries ("ПолеСлоя" a full field name: the field, or the detail
   path "." the field), their operation entries ("ДействиеСлоя" 1 insert,
   2 delete, 3 every operation, 4 change of fields; "ПутьКСлою" a path
   pattern, "*" every detail), the schemas and the locks of a schema (an
   empty "Порядок" keeps the lock's own). "ДействиеБлокировки": 1 lock,
   2 unlock, 3 not set. The conditions of a lock are handler connections
   whose "ИДЗаголовка" is the lock's "ИД", at "БлокировкаСработала".
   The standard locks unlock, always in force; the empty schema holds no
   lock. The demo schema of "Бюджет.Заявки": a request's fields and the
   lines of a request are not to be changed (the note of a line
   excepted), lines are neither added nor deleted, the request itself may
   be inserted and deleted; a lock of the amounts that is never in force,
   and a lock meant for another layer. Identifiers 8810000-8819999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8810000, 'Описания блокировок', 99000000, 'LayerData', 0, 0, 'Платформа.Блокировки.ОписанияБлокировок', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8810010, 'Блокировки полей', 99000000, 'LayerData', 0, 0, 'Платформа.Блокировки.ОписаниеБлокировокПолей', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8810020, 'Блокировки операций', 99000000, 'LayerData', 0, 0, 'Платформа.Блокировки.ОписаниеБлокировокОпераций', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8810030, 'Схемы блокировок', 99000000, 'LayerData', 0, 0, 'Платформа.Блокировки.Схемы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8810040, 'Блокировки в схеме', 99000000, 'LayerData', 0, 0, 'Платформа.Блокировки.БлокировкиВСхеме', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810001, 8810000, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810002, 8810000, 'СсылкаНаСлой', 'Слой', 'IntField01', 1, 0, NULL, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810003, 8810000, 'НаименованиеБлокировки', 'Блокировка', 'StrField00', 3, 0, 255, 30, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810004, 8810000, 'Примечание', 'Примечание', 'StrField01', 3, 0, 255, 40, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810005, 8810000, 'Порядок', 'Порядок', 'IntField02', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810006, 8810000, 'ИДВладельца', 'Владелец', 'IntField03', 1, 0, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810007, 8810000, 'АлиасСлоя', 'Главный слой', 'StrField02', 3, 0, 255, 70, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810011, 8810010, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810012, 8810010, 'ИДБлокировки', 'Блокировка', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810013, 8810010, 'ПолеСлоя', 'Поле', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810014, 8810010, 'ДействиеБлокировки', 'Действие блокировки', 'IntField02', 1, 0, NULL, 40, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810021, 8810020, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810022, 8810020, 'ИДБлокировки', 'Блокировка', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810023, 8810020, 'ДействиеСлоя', 'Действие слоя', 'IntField02', 1, 0, NULL, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810024, 8810020, 'ДействиеБлокировки', 'Действие блокировки', 'IntField03', 1, 0, NULL, 40, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810025, 8810020, 'ПутьКСлою', 'Путь к слою', 'StrField00', 3, 0, 255, 50, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810031, 8810030, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810032, 8810030, 'ИмяСхемы', 'Схема', 'StrField00', 3, 0, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810041, 8810040, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810042, 8810040, 'ИДБлокировки', 'Блокировка', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810043, 8810040, 'ИДЗаголовка', 'Схема', 'IntField02', 1, 0, NULL, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8810044, 8810040, 'Порядок', 'Порядок', 'IntField03', 1, 0, NULL, 40, 8, 0);
/* The locks: ID, layer, ИД, order, owner, name, note, main layer. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8810101, 8810000, 8810101, NULL, 0, NULL, 'Платформа.Блокировки.Стандартные.РазблокироватьВсеПоляИДействия', 'Любое поле и любая операция главного слоя и детализаций разрешены', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8810102, 8810000, 8810102, NULL, 0, NULL, 'Платформа.Блокировки.Стандартные.РазблокироватьВставкуУдаление', 'Вставка и удаление записей главного слоя и детализаций разрешены', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8810103, 8810000, 8810103, 1100, 100, NULL, 'Демо.Блокировки.ЗаявкаНеИзменяется', 'Поля заявки и строки не изменяются, кроме примечания строки; строки не добавляются и не удаляются', 'Бюджет.Заявки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8810104, 8810000, 8810104, 1100, 150, NULL, 'Демо.Блокировки.СуммаЗаявки', 'Сумма заявки; условие никогда не выполняется', 'Бюджет.Заявки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8810105, 8810000, 8810105, 1000, 300, NULL, 'Демо.Блокировки.ВидыРасходовНеИзменяются', 'Блокировка для другого главного слоя', 'НСИ.ВидыРасходов');
/* Field entries: ID, layer, ИД, lock, lock type, full field name. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8810201, 8810010, 8810201, 8810103, 2, 'Строки.Примечание');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8810202, 8810010, 8810202, 8810104, 1, 'Сумма');
/* Operation entries: ID, layer, ИД, lock, layer action, lock type, path. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810301, 8810020, 8810301, 8810101, 3, 2, '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810302, 8810020, 8810302, 8810101, 3, 2, '*');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810303, 8810020, 8810303, 8810102, 1, 2, '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810304, 8810020, 8810304, 8810102, 1, 2, '*');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810305, 8810020, 8810305, 8810102, 2, 2, '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810306, 8810020, 8810306, 8810102, 2, 2, '*');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810307, 8810020, 8810307, 8810103, 4, 1, '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810308, 8810020, 8810308, 8810103, 3, 1, 'Строки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8810309, 8810020, 8810309, 8810105, 3, 1, '');
/* The schemas and their locks: ID, layer, ИД, lock, schema, order (NULL:
   the lock's own). */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8810401, 8810030, 8810401, 'Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8810402, 8810030, 8810402, 'Демо.БлокировкиЗаявок');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8810501, 8810040, 8810501, 8810103, 8810402, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8810502, 8810040, 8810502, 8810104, 8810402, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8810503, 8810040, 8810503, 8810102, 8810402, 50);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8810504, 8810040, 8810504, 8810101, 8810402, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8810505, 8810040, 8810505, 8810105, 8810402, NULL);
/* The conditions: "Платформа.Блокировки.КонтроллерВсегдаДа" (and "...Нет")
   described as controllers and connected to "БлокировкаСработала" of the
   locks (ID, layer, ИД, lock, path, event, controller). */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8810601, 99000300, 8810601, 'Платформа.Блокировки.КонтроллерВсегдаДа', 0, 0, '8810601');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8810602, 99000300, 8810602, 'Платформа.Блокировки.КонтроллерВсегдаНет', 0, 0, '8810602');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8810701, 8150000, 8810701, 8810101, '', 'БлокировкаСработала', 8810601);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8810702, 8150000, 8810702, 8810102, '', 'БлокировкаСработала', 8810601);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8810703, 8150000, 8810703, 8810103, '', 'БлокировкаСработала', 8810601);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8810704, 8150000, 8810704, 8810104, '', 'БлокировкаСработала', 8810602);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8810705, 8150000, 8810705, 8810105, '', 'БлокировкаСработала', 8810601);
/* Import schemes: the five layers of the namespace Платформа.Импорт
   (schemes, their entries, document parities, area parities and field
   mappings; "ИД" is each record's own key and document and area parities
   share its values) and the demo scheme "Импорт.Сметы": the kinds of
   expenses first (Порядок 1), then the requests (Порядок 2) with their
   lines as an area; the entries are stored in the other order. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000400, 'Схемы импорта', 99000000, 'LayerData', 0, 0, 'Платформа.Импорт.СхемыИмпорта', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000401, 'Соответствия в схеме импорта', 99000000, 'LayerData', 0, 0, 'Платформа.Импорт.СоответствияВСхеме', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000402, 'Соответствия документов', 99000000, 'LayerData', 0, 0, 'Платформа.Импорт.СоответствияДокументов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000403, 'Соответствия областей', 99000000, 'LayerData', 0, 0, 'Платформа.Импорт.СоответствияОбластей', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000404, 'Соответствия полей', 99000000, 'LayerData', 0, 0, 'Платформа.Импорт.СоответствияПолей', 0);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8830001, 99000400, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8830002, 99000400, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 40, 1);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8830011, 99000401, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8830012, 99000401, 'ИДЗаголовка', 'ИД схемы', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8830013, 99000401, 'ИДСоответствия', 'ИД соответствия', 'IntField02', 1, 0, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830014, 99000401, 'ИмяСоответствия', 'Имя соответствия', 'StrField00', 3, 0, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830015, 99000401, 'ОбновлениеРазрешено', 'Обновление разрешено', 'IntField03', 1, 0, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830016, 99000401, 'ВставкаРазрешена', 'Вставка разрешена', 'IntField04', 1, 0, 60, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830017, 99000401, 'Порядок', 'Порядок', 'IntField05', 1, 0, 70, 6);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8830021, 99000402, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8830022, 99000402, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830023, 99000402, 'АлиасПриемника', 'Алиас приемника', 'StrField01', 3, 0, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830024, 99000402, 'АлиасИсточника', 'Алиас источника', 'StrField02', 3, 0, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830025, 99000402, 'ОбновлениеРазрешено', 'Обновление разрешено', 'IntField01', 1, 0, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830026, 99000402, 'ВставкаРазрешена', 'Вставка разрешена', 'IntField02', 1, 0, 60, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830027, 99000402, 'ФильтрИсточника', 'Фильтр источника', 'StrField03', 3, 0, 255, 70, 30);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8830031, 99000403, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8830032, 99000403, 'ИДГлавного', 'ИД главного', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830033, 99000403, 'ПутьВПриемнике', 'Путь в приемнике', 'StrField00', 3, 0, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830034, 99000403, 'ПутьВИсточнике', 'Путь в источнике', 'StrField01', 3, 0, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830035, 99000403, 'ИмяЗаменителяИсточника', 'Заменитель источника', 'StrField02', 3, 0, 255, 50, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830036, 99000403, 'ОбновлениеРазрешено', 'Обновление разрешено', 'IntField02', 1, 0, 60, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830037, 99000403, 'ВставкаРазрешена', 'Вставка разрешена', 'IntField03', 1, 0, 70, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830038, 99000403, 'ФильтрИсточника', 'Фильтр источника', 'StrField03', 3, 0, 255, 80, 30);

INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8830041, 99000404, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8830042, 99000404, 'ИДСоответствия', 'ИД соответствия', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830043, 99000404, 'ПолеПриемника', 'Поле приемника', 'StrField00', 3, 0, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8830044, 99000404, 'Значение', 'Значение', 'StrField01', 3, 0, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8830045, 99000404, 'Ключ', 'Ключ', 'IntField02', 1, 0, 50, 6);

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey) VALUES (8830101, 99000400, 1, 'Импорт.Сметы', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01, IntField02, StrField03, NaturalKey)
  VALUES (8830111, 99000402, 11, 'Импорт.Сметы.Заявки', 'Бюджет.Заявки', 'Бюджет.Заявки', 1, 1, NULL, '11');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01, IntField02, StrField03, NaturalKey)
  VALUES (8830112, 99000402, 12, 'Импорт.Сметы.ВидыРасходов', 'НСИ.ВидыРасходов', 'НСИ.ВидыРасходов', 1, 0, NULL, '12');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField04, IntField05, NaturalKey)
  VALUES (8830121, 99000401, 21, 1, 11, 'Импорт.Сметы.Заявки', 1, 1, 2, '21');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField04, IntField05, NaturalKey)
  VALUES (8830122, 99000401, 22, 1, 12, 'Импорт.Сметы.ВидыРасходов', 1, 0, 1, '22');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, NaturalKey)
  VALUES (8830131, 99000403, 31, 11, 'Строки', 'Строки', NULL, 1, 1, '31');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, NaturalKey)
  VALUES (8830141, 99000404, 41, 12, 'Код', 'Код', 1, '41');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, NaturalKey)
  VALUES (8830142, 99000404, 42, 12, 'Наименование', 'Наименование', 0, '42');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, NaturalKey)
  VALUES (8830143, 99000404, 43, 11, 'Номер', 'Номер', 1, '43');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, NaturalKey)
  VALUES (8830144, 99000404, 44, 31, 'ВидРасходов', 'ВидРасходов', 1, '44');
/* The operations panel of the balancing table. The user interface
   "Демо.Операции" shows the panel over the operations of the amendment
   register ("РеестрПоправок.ПоправкиКЗакону.Операции"; its init pipeline
   opens the layer it is given, or the whole register, and writes it into
   the panel's "СписокОпераций") under a button edit with a drop-down check
   list of operation types whose text is the comma list of the checked
   types (the check-list controllers are connected to its events). The
   request with five operations for the panel lies in 8675000-8675199.
   Identifiers 8550000-8559999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8550001, 37001, 8550001, 'Платформа.Представления.КнопкаРедактор', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8550002, 37001, 8550002, 'РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8550003, 37003, 8550003, 'Стиль', 8550001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8550004, 37003, 8550004, 'Items', 8550001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8550005, 37003, 8550005, 'Текст', 8550001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8550006, 37003, 8550006, 'СписокВидимыхПолей', 8550002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8550020, 37021, 8550020, 'Демо.Операции.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8550021, 37022, 8550021, 8550020, 'Типы', 0, '', 'Представление', NULL, 38005, 24);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8550022, 37022, 8550022, 8550020, 'Операции', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8550010, 37001, 8550010, 'Демо.Операции.Представление', 1, 8550020, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8550030, 37004, 8550030, 'Типы', 8550010, 8550001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8550031, 37004, 8550031, 'Операции', 8550010, 8550002, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8550040, 37005, 8550040, 8550030, 8550003, ',выпадающийсписок,списокчек,');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8550041, 37005, 8550041, 8550030, 8550004, 'Передвижка,Увеличение,Уменьшение');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8550042, 37005, 8550042, 8550030, 8550005, 'Передвижка,Увеличение');
/* The panel shows an operation by its number, name and note. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8550043, 37005, 8550043, 8550031, 8550006, 'НомерОперации,ИмяОперации,Комментарий');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8550050, 37031, 8550050, 'Демо.Операции', 8550010);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8550051, 37032, 8550051, 8550050, 'Слой', '"РеестрПоправок.ПоправкиКЗакону.Операции"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8550052, 37033, 8550052, 8550050, 'Заголовок', 'Операции');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8550060, 99000302, 8550060, 8550050, 8350001, 'ОткрытьСлой', 40, '8550060');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8550061, 99000303, 8550061, 8550060, 8350002, 'Контейнер', 'Слой', 0, '8550061');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8550062, 99000302, 8550062, 8550050, 8250080, 'СлойВПанель', 10, '8550062');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8550063, 99000303, 8550063, 8550062, 8250081, 'Контейнер', 'Представление', 0, '8550063');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8550064, 99000303, 8550064, 8550062, 8250082, 'Константа', 'Операции.СписокОпераций', 0, '8550064');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8550065, 99000303, 8550065, 8550062, 8250083, 'Контейнер', 'Слой', 0, '8550065');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8550070, 99000300, 8550070, 'Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке', 0, 0, '8550070');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8550071, 99000300, 8550071, 'Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке', 0, 0, '8550071');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8550080, 8150000, 8550080, 8550050, 'Представление.Типы', 'ПолучитьЧекВСписке', 8550070);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8550081, 8150000, 8550081, 8550050, 'Представление.Типы', 'УстановитьЧекВСписке', 8550071);

/* Personal-account rights. The rights of users on personal accounts
   (one row per account allowed to a login; a user without rows is not
   limited, an account 0 allows every account), the handbook of personal
   accounts ("ID" is the account code, "ЛСРаспорядителя" the account of the
   managing body) and the demo estimates carrying accounts in FacialAccCls:
   sidorova may see and write only the accounts 101.00.000.0 and below
   (1010000-1019999) and the records without an account. Identifiers
   8840000-8849999; the handbook rows are keyed by their codes. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8840000, 'Права пользователей на лицевые счета', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваПользователейНаЛицевыеСчета', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8840010, 'Справочник лицевых счетов', 99000000, 'LayerData', 0, 0, 'Платформа.СправочникЛицевыхСчетов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8840020, 'Сметы учреждений', 1, 'LayerData', 0, 0, 'Демо.Сметы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8840001, 8840000, 'ЛогинПользователя', 'Логин', 'StrField00', 3, 1, 64, 10, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8840002, 8840000, 'ЛицевойСчет', 'Лицевой счёт', 'IntField00', 1, 1, 20, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8840011, 8840010, 'Код', 'Код', 'IntField00', 1, 1, 10, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8840012, 8840010, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 40);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8840013, 8840010, 'ЛСРаспорядителя', 'Лицевой счёт распорядителя', 'IntField01', 1, 0, 30, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8840021, 8840020, 'Наименование', 'Наименование', 'StrField00', 3, 1, 255, 10, 40);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8840022, 8840020, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 20, 15);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (1000000, 8840010, 1000000, 'Министерство финансов', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (1010000, 8840010, 1010000, 'Управление казначейства', 1000000);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (1010010, 8840010, 1010010, 'Отдел учёта', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (2000000, 8840010, 2000000, 'Министерство образования', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (2010000, 8840010, 2010000, 'Школа № 1', 2000000);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8840101, 8840000, 'sidorova', 1010000);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, StrField00, FloatField00) VALUES (8840201, 8840020, 1010000, 'Смета управления казначейства', 500000.00);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, StrField00, FloatField00) VALUES (8840202, 8840020, 1010010, 'Смета отдела учёта', 120000.00);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, StrField00, FloatField00) VALUES (8840203, 8840020, 2010000, 'Смета школы № 1', 800000.00);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, StrField00, FloatField00) VALUES (8840204, 8840020, NULL, 'Общая смета', 50000.00);

/* Document workflows. The eight workflow layers: the schemes, their
   states (a state's "ИД" is the code documents keep in DocStateRef), the
   jumps from one state to another ("ИДНачальногоСстояния" is spelled so),
   the layers that follow a scheme, the actions (shown in "ПозицияКнопки"
   order), which action performs which jump, a jump's own handlers for one
   layer, and the edit-prohibition locks on jumps ("ИДЗаголовка" a jump or
   a jump-for-layer record). Handlers of a jump, an action or a
   jump-for-layer record are handler connections whose "ИДЗаголовка" is
   its "ИД". The demo scheme "Демо.СогласованиеЗаявок" of "Бюджет.Заявки":
   a draft is sent for review, then approved or rejected; "Черновик" is the
   start state (no jump leads to it). Identifiers 8890000-8899999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890000, 'Схемы документооборота', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.СхемыДокументооборота', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890010, 'Состояния документов', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.СостоянияДокументов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890020, 'Переходы', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.Переходы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890030, 'Схемы документооборота в слоях', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.СхемыДокументооборотаВСлоях', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890040, 'Действия', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.Действия', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890050, 'Действия переходов', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.ДействияПереходов', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890060, 'Переходы для слоя', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.ПереходыДляСлоя', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8890070, 'Блокировки для переходов', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.БлокировкиДляПереходов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891001, 8890000, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891002, 8890000, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891021, 8890010, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891022, 8890010, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891023, 8890010, 'ИДСхемы', 'Схема', 'IntField01', 1, 0, NULL, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891024, 8890010, 'ИмяКартинки', 'Картинка', 'StrField01', 3, 0, 255, 40, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891041, 8890020, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891042, 8890020, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891043, 8890020, 'ИДНачальногоСстояния', 'Начальное состояние', 'IntField01', 1, 0, NULL, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891044, 8890020, 'ИДКонечногоСостояния', 'Конечное состояние', 'IntField02', 1, 0, NULL, 40, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891045, 8890020, 'ИДСхемы', 'Схема', 'IntField03', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891061, 8890030, 'ИДСвязи', 'ИД связи', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891062, 8890030, 'ИДСхемы', 'Схема', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891063, 8890030, 'АлиасСлоя', 'Слой', 'StrField00', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891064, 8890030, 'ИмяПоляССостоянием', 'Поле состояния', 'StrField01', 3, 0, 255, 40, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891081, 8890040, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891082, 8890040, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891083, 8890040, 'Примечание', 'Примечание', 'StrField01', 3, 0, 255, 30, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891084, 8890040, 'ИмяИконки', 'Картинка', 'StrField02', 3, 0, 255, 40, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891085, 8890040, 'ПозицияКнопки', 'Позиция кнопки', 'IntField01', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891086, 8890040, 'БезКнопки', 'Без кнопки', 'IntField02', 1, 0, NULL, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891087, 8890040, 'ИмяМакроса', 'Макрос', 'StrField03', 3, 0, 255, 70, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891088, 8890040, 'Обратное', 'Обратное', 'IntField03', 1, 0, NULL, 80, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891089, 8890040, 'ПринадлежитБюджету', 'Принадлежит бюджету', 'IntField04', 1, 0, NULL, 90, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891090, 8890040, 'СобытиеНаФормированиеПараметров', 'Событие формирования параметров', 'StrField04', 3, 0, 255, 100, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891091, 8890040, 'ИДСхемы', 'Схема', 'IntField05', 1, 0, NULL, 110, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891101, 8890050, 'ИДДействия', 'Действие', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891102, 8890050, 'ИДПерехода', 'Переход', 'IntField01', 1, 1, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891121, 8890060, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891122, 8890060, 'ИДЗаписиОСлое', 'Связь со слоем', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891123, 8890060, 'ИДПерехода', 'Переход', 'IntField02', 1, 0, NULL, 30, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891141, 8890070, 'ИД', 'ИД', 'IntField00', 1, 1, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891142, 8890070, 'ИДБлокировки', 'Блокировка', 'IntField01', 1, 0, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891143, 8890070, 'Порядок', 'Порядок', 'IntField02', 1, 0, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8891144, 8890070, 'ИДЗаголовка', 'Переход', 'IntField03', 1, 0, NULL, 40, 8, 1);
/* The scheme: ID, layer, ИД, name. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8890101, 8890000, 8890101, 'Демо.СогласованиеЗаявок');
/* The states: ID, layer, ИД (the state code), scheme, name, picture. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (8890201, 8890010, 8890201, 8890101, 'Черновик', 'Черновик');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (8890202, 8890010, 8890202, 8890101, 'На рассмотрении', 'НаРассмотрении');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (8890203, 8890010, 8890203, 8890101, 'Утверждён', 'Утвержден');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (8890204, 8890010, 8890204, 8890101, 'Отклонён', 'Отклонен');
/* The jumps: ID, layer, ИД, start state, final state, scheme, name. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00) VALUES (8890301, 8890020, 8890301, 8890201, 8890202, 8890101, 'Отправка на рассмотрение');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00) VALUES (8890302, 8890020, 8890302, 8890202, 8890203, 8890101, 'Утверждение');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00) VALUES (8890303, 8890020, 8890303, 8890202, 8890204, 8890101, 'Отклонение');
/* The layer that follows the scheme: ID, layer, link, scheme, alias,
   state field. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (8890401, 8890030, 8890401, 8890101, 'Бюджет.Заявки', 'DocStateRef');
/* The actions: ID, layer, ИД, button position, no button, reverse,
   belongs to the budget, scheme, name, note, picture. Their identifiers
   are not in button order. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, IntField05, StrField00, StrField01, StrField02)
  VALUES (8890501, 8890040, 8890501, 20, 0, 0, 0, 8890101, 'Утвердить', 'Утвердить рассмотренную заявку', 'Утвердить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, IntField05, StrField00, StrField01, StrField02)
  VALUES (8890502, 8890040, 8890502, 10, 0, 0, 0, 8890101, 'Отправить на рассмотрение', 'Отправить черновик заявки на рассмотрение', 'Отправить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, IntField05, StrField00, StrField01, StrField02)
  VALUES (8890503, 8890040, 8890503, 30, 0, 1, 0, 8890101, 'Отклонение', 'Отклонить рассмотренную заявку', 'Отклонить');
/* Which action performs which jump: ID, layer, action, jump. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8890601, 8890050, 8890502, 8890301);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8890602, 8890050, 8890501, 8890302);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8890603, 8890050, 8890503, 8890303);
/* The sending of a request has handlers of its own for "Бюджет.Заявки"
   (ID, layer, ИД, layer link, jump); a request under review is locked
   for those who may approve it (the lock on the approval, which starts
   in "На рассмотрении": ID, layer, ИД, lock, order, jump). */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES (8890701, 8890060, 8890701, 8890401, 8890301);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) VALUES (8890801, 8890070, 8890801, 8810103, NULL, 8890302);
/* Rights, locks and the history of jumps. The history of jumps
   "Платформа.Состояния.ИсторияПереходов": one row per document and jump
   (the document layer's alias and natural key, the scheme, the two
   states, the user, the moment as a day number, the document's version,
   the signature text of the jump), saved with the document's layer. The
   right layers of jumps: a jump of a scheme for every layer ("ИДПерехода"
   a jump's "ИД") and a jump for one layer (the scheme's "ИД", the layer's
   alias, the jump); "Разрешено" says whether the jump may be made, the
   other three are the attach rights (null refuses, 2 does not decide, 0
   refuses, 1 grants). Rows for a jump in one layer, when any exist,
   replace the rights on the jump in general. The three binds put on
   every jump of a scheme by the state controllers: the jump control
   (its checks come with the jump controllers), the right check on
   "ПроверкаДоступностиПерехода" and the history writer on
   "ПослеПерехода". A lock on a jump may say for whom it is added
   ("Диспозиция": 0 who may make the jump, 1 who may not, 2 everybody).
   The demo requests: the economists and the administrators send drafts
   for review, the administrators and sidorova approve, and only sidorova
   rejects a request of "Бюджет.Заявки" (rows for the jump in that layer:
   sidorova may, ivanov, an administrator, may not, nor the economists).
   Identifiers 8702000-8702999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8702000, 'История переходов', 99000000, 'LayerData', 0, 0, 'Платформа.Состояния.ИсторияПереходов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702001, 8702000, 'АлиасСлоя', 'Слой', 'StrField00', 3, 0, 255, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702002, 8702000, 'Документ', 'Документ', 'StrField01', 3, 0, 255, 20, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702003, 8702000, 'НазваниеСхемы', 'Схема', 'StrField02', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702004, 8702000, 'НазваниеНачальногоСостояния', 'Из состояния', 'StrField03', 3, 0, 255, 40, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702005, 8702000, 'НазваниеКонечногоСостояния', 'В состояние', 'StrField04', 3, 0, 255, 50, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702006, 8702000, 'ЛогинПользователя', 'Пользователь', 'StrField05', 3, 0, 255, 60, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8702007, 8702000, 'Дата', 'Дата', 'FloatField00', 2, 0, NULL, 70, 12, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702008, 8702000, 'ВерсияДокумента', 'Версия', 'IntField00', 1, 0, NULL, 80, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702009, 8702000, 'ЭЦПИнфо', 'Подпись', 'StrField06', 3, 0, 255, 90, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8702010, 8702000, 'ДатаФормат', 'Дата перехода', 'DateField00', 5, 0, NULL, 100, 12, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8702020, 'Права пользователей на переходы', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваПользователейНаПереходы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8702030, 'Права групп на переходы', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваГруппНаПереходы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8702040, 'Права пользователей на переходы для слоёв', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваПользователейНаПереходыДляСлоев', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8702050, 'Права групп на переходы для слоёв', 99000000, 'LayerData', 0, 0, 'Платформа.Права.ПраваГруппНаПереходыДляСлоев', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702021, 8702020, 'ИДПерехода', 'Переход', 'IntField00', 1, 1, NULL, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702022, 8702020, 'ЛогинПользователя', 'Логин', 'StrField00', 3, 1, 255, 20, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702023, 8702020, 'Разрешено', 'Разрешено', 'IntField01', 1, 0, NULL, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702024, 8702020, 'Прикрепление', 'Прикрепление', 'IntField02', 1, 0, NULL, 40, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702025, 8702020, 'Открепление', 'Открепление', 'IntField03', 1, 0, NULL, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702026, 8702020, 'Отклонение', 'Отклонение', 'IntField04', 1, 0, NULL, 60, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702031, 8702030, 'ИДПерехода', 'Переход', 'IntField00', 1, 1, NULL, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702032, 8702030, 'ИмяГруппы', 'Группа', 'StrField00', 3, 1, 255, 20, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702033, 8702030, 'Разрешено', 'Разрешено', 'IntField01', 1, 0, NULL, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702034, 8702030, 'Прикрепление', 'Прикрепление', 'IntField02', 1, 0, NULL, 40, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702035, 8702030, 'Открепление', 'Открепление', 'IntField03', 1, 0, NULL, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702036, 8702030, 'Отклонение', 'Отклонение', 'IntField04', 1, 0, NULL, 60, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702041, 8702040, 'ИДСхемыСостояний', 'Схема', 'IntField05', 1, 1, NULL, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702042, 8702040, 'АлиасСлоя', 'Слой', 'StrField01', 3, 1, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702043, 8702040, 'ИДПерехода', 'Переход', 'IntField00', 1, 1, NULL, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702044, 8702040, 'ЛогинПользователя', 'Логин', 'StrField00', 3, 1, 255, 40, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702045, 8702040, 'Разрешено', 'Разрешено', 'IntField01', 1, 0, NULL, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702046, 8702040, 'Прикрепление', 'Прикрепление', 'IntField02', 1, 0, NULL, 60, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702047, 8702040, 'Открепление', 'Открепление', 'IntField03', 1, 0, NULL, 70, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702048, 8702040, 'Отклонение', 'Отклонение', 'IntField04', 1, 0, NULL, 80, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702051, 8702050, 'ИДСхемыСостояний', 'Схема', 'IntField05', 1, 1, NULL, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702052, 8702050, 'АлиасСлоя', 'Слой', 'StrField01', 3, 1, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702053, 8702050, 'ИДПерехода', 'Переход', 'IntField00', 1, 1, NULL, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702054, 8702050, 'ИмяГруппы', 'Группа', 'StrField00', 3, 1, 255, 40, 16);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702055, 8702050, 'Разрешено', 'Разрешено', 'IntField01', 1, 0, NULL, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702056, 8702050, 'Прикрепление', 'Прикрепление', 'IntField02', 1, 0, NULL, 60, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702057, 8702050, 'Открепление', 'Открепление', 'IntField03', 1, 0, NULL, 70, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702058, 8702050, 'Отклонение', 'Отклонение', 'IntField04', 1, 0, NULL, 80, 8);
/* Whom a lock on a jump is added for. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8702060, 8890070, 'Диспозиция', 'Диспозиция', 'IntField04', 1, 0, NULL, 50, 8);
/* The kinds of the binds on jumps and their objects. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8702101, 8150020, 8702101, 'Платформа.Состояния.СвязьСПереходом');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702102, 8150040, 8702102, 8702101, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702103, 8150040, 8702103, 8702101, 'СхемаСостояний');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702104, 8150040, 8702104, 8702101, 'АлиасСлоя');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8702105, 8150020, 8702105, 'Платформа.Состояния.СвязьИсторииСПереходом');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702106, 8150040, 8702106, 8702105, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702107, 8150040, 8702107, 8702105, 'Слой');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702108, 8150040, 8702108, 8702105, 'СхемаСостояний');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00) VALUES (8702109, 8150040, 8702109, 8702105, 'ЛогинПользователя');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8702111, 37038, 8702111, 8702101, 'Платформа.Состояния.Аспекты.КонтрольНаПереходыВнутренний', 'Проверки перехода документа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8702112, 37038, 8702112, 8702101, 'Платформа.Состояния.Права.АспектНаПереходыВнутренний', 'Право текущего пользователя на переход');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8702113, 37038, 8702113, 8702105, 'Платформа.Состояния.Аспекты.ЗаписьИстории', 'Строка истории переходов после перехода');
/* The two controllers the binds call, with their parameters. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8702201, 99000300, 8702201, 'Платформа.Состояния.Права.Обработчик', 0, 0, '8702201');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702202, 99000301, 8702202, 8702201, 'СхемаСостояний', 'Object', 0, 1, '8702202');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702203, 99000301, 8702203, 8702201, 'Переход', 'Object', 0, 1, '8702203');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702204, 99000301, 8702204, 8702201, 'АлиасСлоя', 'Object', 0, 1, '8702204');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702205, 99000301, 8702205, 8702201, 'Результат', 'Boolean', 1, 0, '8702205');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8702211, 99000300, 8702211, 'Платформа.Состояния.ЗаписатьИсториюПереходов', 0, 0, '8702211');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702212, 99000301, 8702212, 8702211, 'СхемаСостояний', 'Object', 0, 1, '8702212');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702213, 99000301, 8702213, 8702211, 'Переход', 'Object', 0, 1, '8702213');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702214, 99000301, 8702214, 8702211, 'Документ', 'Object', 0, 1, '8702214');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702215, 99000301, 8702215, 8702211, 'Слой', 'Object', 0, 1, '8702215');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702216, 99000301, 8702216, 8702211, 'ЛогинПользователя', 'Object', 0, 1, '8702216');
/* What the binds connect: the jump's availability check asks the right,
   the jump's "ПослеПерехода" writes the history row. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8702301, 8150000, 8702301, 8702112, 'Объект', 'ПроверкаДоступностиПерехода', 8702201);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702311, 8240000, 8702311, 8702301, 8702202, 'Контейнер', 'СхемаСостояний', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702312, 8240000, 8702312, 8702301, 8702203, 'Параметры', 'Переход', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702313, 8240000, 8702313, 8702301, 8702204, 'Контейнер', 'АлиасСлоя', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702314, 8240000, 8702314, 8702301, 8702205, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8702302, 8150000, 8702302, 8702113, 'Объект', 'ПослеПерехода', 8702211);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702321, 8240000, 8702321, 8702302, 8702212, 'Контейнер', 'СхемаСостояний', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702322, 8240000, 8702322, 8702302, 8702213, 'Параметры', 'Переход', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702323, 8240000, 8702323, 8702302, 8702214, 'Параметры', 'Документ', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702324, 8240000, 8702324, 8702302, 8702215, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702325, 8240000, 8702325, 8702302, 8702216, 'Контейнер', 'ЛогинПользователя', 0);
/* Jump rights of the demo scheme: ID, layer, jump, group or login,
   "Разрешено" (and for one layer: the scheme, the layer). */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8702401, 8702030, 8890301, 'Экономисты', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8702402, 8702030, 8890301, 'Администраторы', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8702403, 8702030, 8890302, 'Администраторы', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8702404, 8702030, 8890303, 'Администраторы', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8702411, 8702020, 8890302, 'sidorova', 1);
INSERT INTO LayerData (ID, LayerRef, IntField05, StrField01, IntField00, StrField00, IntField01)
  VALUES (8702421, 8702040, 8890101, 'Бюджет.Заявки', 8890303, 'sidorova', 1);
INSERT INTO LayerData (ID, LayerRef, IntField05, StrField01, IntField00, StrField00, IntField01)
  VALUES (8702422, 8702040, 8890101, 'Бюджет.Заявки', 8890303, 'ivanov', 0);
INSERT INTO LayerData (ID, LayerRef, IntField05, StrField01, IntField00, StrField00, IntField01)
  VALUES (8702431, 8702050, 8890101, 'Бюджет.Заявки', 8890303, 'Экономисты', 0);
/* The history of jumps fills its display copy of the date as its rows are
   read: "Платформа.Состояния.ИсторияПереходовНаЗакачкуЗаписей" on
   "ЗакачкаЗаписи" of the layer, connected by the layer's record in the
   layers handbook (so the history is read through the layer's own query,
   as a handbook, not from the shared cache of system layers).
   Identifiers 8702433-8702439. */
UPDATE Vozadi SET LayerType = 1 WHERE ID = 8702000;
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8702433, 99000300, 8702433, 'Платформа.Состояния.ИсторияПереходовНаЗакачкуЗаписей', 0, 0, '8702433');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8702434, 99000301, 8702434, 8702433, 'Слой', 'Object', 0, 1, '8702434');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8702435, 8150000, 8702435, 8702000, '', 'ЗакачкаЗаписи', 8702433);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8702436, 8240000, 8702436, 8702435, 8702434, 'Параметры', 'Слой', 0);
/* The request screen "Демо.Заявки" keeps its user's grid arrangement:
   after it is installed its grid loads the state saved under the branch
   "Слои", and before it is removed the grid saves it there; the request
   11001 is painted red. Identifiers 8470000-8479999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8470001, 99000300, 8470001, 'Платформа.Представления.Грид.ЗагрузитьСостояние', 0, 0, '8470001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470002, 99000301, 8470002, 8470001, 'Грид', 'Object', 0, 1, '8470002');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470003, 99000301, 8470003, 8470001, 'Слой', 'Object', 0, 1, '8470003');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470004, 99000301, 8470004, 8470001, 'ВеткаРеестра', 'String', 0, 1, '8470004');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8470011, 99000300, 8470011, 'Платформа.Представления.Грид.СохранитьСостояние', 0, 0, '8470011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470012, 99000301, 8470012, 8470011, 'Грид', 'Object', 0, 1, '8470012');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470013, 99000301, 8470013, 8470011, 'Слой', 'Object', 0, 1, '8470013');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470014, 99000301, 8470014, 8470011, 'ВеткаРеестра', 'String', 0, 1, '8470014');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8470041, 99000300, 8470041, 'Платформа.Представления.Грид.ПодсветитьЗаписиПоID', 0, 0, '8470041');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470042, 99000301, 8470042, 8470041, 'Грид', 'Object', 0, 1, '8470042');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470043, 99000301, 8470043, 8470041, 'СписокID', 'String', 0, 1, '8470043');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8470044, 99000301, 8470044, 8470041, 'Цвет', 'String', 0, 1, '8470044');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8470021, 8150000, 8470021, 38089, '', 'ПослеУстановки', 8470001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470022, 8240000, 8470022, 8470021, 8470002, 'Контейнер', 'Представление.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470023, 8240000, 8470023, 8470021, 8470003, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470024, 8240000, 8470024, 8470021, 8470004, 'Константа', 'Слои', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8470031, 8150000, 8470031, 38089, '', 'ДоУдаления', 8470011);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470032, 8240000, 8470032, 8470031, 8470012, 'Контейнер', 'Представление.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470033, 8240000, 8470033, 8470031, 8470013, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470034, 8240000, 8470034, 8470031, 8470014, 'Константа', 'Слои', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8470051, 8150000, 8470051, 38089, '', 'ПослеУстановки', 8470041);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470052, 8240000, 8470052, 8470051, 8470042, 'Контейнер', 'Представление.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470053, 8240000, 8470053, 8470051, 8470043, 'Константа', '11001', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8470054, 8240000, 8470054, 8470051, 8470044, 'Константа', 'clRed', 0);
/* Under the requests grid of "Демо.Заявки" a totals grid ("itogi") shows
   the totals of the requests: the layer "Демо.Заявки.Итоги" reads the rows
   of "Бюджет.Заявки" (its table "1100@LayerData") grouped into one row by
   its field "Итог" (a column no request fills): "Номер" holds the number of
   requests (COUNT), "Сумма" their sum (SUM). The init pipeline opens the
   totals with the context of the screen's layer (so a caller's conditions
   on the requests hold for the totals too), and while they open, listeners
   on the totals layer add the grouping to their context. The totals grid
   and the status bar share the bottom container "podval" of the table
   editor, the totals grid above the status bar.
   After installation (once the grid's saved state is loaded) the totals
   grid takes the requests grid's columns, order and widths, and follows it
   whenever its columns are resized, moved, shown or hidden; its titles keep
   the requests grid's title height. The status bar has two panels: a
   caption and the number of requests, written by the init pipeline's last
   steps. Identifiers 8480000-8489999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8480200, 'Итоги заявок', 2, '1100@LayerData', 1, 0, 'Демо.Заявки.Итоги', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8480201, 8480200, 'Итог', 'Итог', 'IntField09', 1, 1, NULL, NULL, NULL, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8480202, 8480200, 'Номер', 'Номер', 'StrField00', 3, 2, 20, NULL, NULL, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8480203, 8480200, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, NULL, '# ##0.00', NULL, 30, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8480204, 8480200, 'Дата', 'Дата', 'DateField00', 5, 0, NULL, NULL, NULL, 40, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8480205, 8480200, 'Организация', 'Организация', 'IntField00', 1, 0, NULL, NULL, NULL, 50, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, Formula1, FieldPosition, Width)
  VALUES (8480206, 8480200, 'Состояние', 'Состояние', 'IntField01', 1, 0, NULL, NULL, NULL, 60, 8);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8480001, 37032, 8480001, 38089, 'Итоги', '"Демо.Заявки.Итоги"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8480002, 37004, 8480002, 'podval', 38080, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8480003, 37004, 8480003, 'itogi', 38080, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8480004, 37021, 8480004, 'Демо.Заявки.Подвал', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8480005, 37022, 8480005, 8250051, 'podval', 1, '', 'Представление', 8480004, 38006, 72);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8480006, 37022, 8480006, 8480004, 'itogi', 0, '', 'Представление', NULL, 38009);
UPDATE LayerData SET IntField01 = 8480004 WHERE ID = 8250064;
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8480007, 37005, 8480007, 8250015, 8260018, '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8480018, 37005, 8480018, 8250015, 8260020, '0=110,1=80');
/* The pipeline: open the totals with the context of the screen's layer,
   hand them to the totals grid. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8480008, 99000300, 8480008, 'Платформа.Слои.ОткрытьДанные', 0, 0, '8480008');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480009, 99000301, 8480009, 8480008, 'Слой', 'Object', 0, 1, '8480009');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8480010, 99000302, 8480010, 38089, 8480008, 'ОткрытьИтоги', 35, '8480010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480011, 99000303, 8480011, 8480010, 8480009, 'Контейнер', 'Итоги', 0, '8480011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480016, 99000301, 8480016, 8480008, 'Параметры', 'Object', 0, 0, '8480016');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480017, 99000303, 8480017, 8480010, 8480016, 'Контейнер', 'Слой.Параметры', 0, '8480017');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8480012, 99000302, 8480012, 38089, 8350003, 'ИтогиВГрид', 30, '8480012');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480013, 99000303, 8480013, 8480012, 8350004, 'Контейнер', 'Представление.itogi', 0, '8480013');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480014, 99000303, 8480014, 8480012, 8350005, 'Контейнер', 'Итоги', 0, '8480014');
/* While the totals open, their context gets the grouping: one group by
   "Итог", "Номер" counted, "Сумма" summed. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480080, 8150000, 8480080, 38089, 'Итоги', 'ДобавлениеПараметровВКонтектСлоя', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480081, 8240000, 8480081, 8480080, 8250081, 'Контейнер', 'Итоги', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480082, 8240000, 8480082, 8480080, 8250082, 'Константа', 'Параметры.ГруппироватьДанные', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480083, 8240000, 8480083, 8480080, 8250083, 'Константа', '1', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480084, 8150000, 8480084, 38089, 'Итоги', 'ДобавлениеПараметровВКонтектСлоя', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480085, 8240000, 8480085, 8480084, 8250081, 'Контейнер', 'Итоги', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480086, 8240000, 8480086, 8480084, 8250082, 'Константа', 'Параметры."$GroupBy.Fields"', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480087, 8240000, 8480087, 8480084, 8250083, 'Константа', 'Итог', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480088, 8150000, 8480088, 38089, 'Итоги', 'ДобавлениеПараметровВКонтектСлоя', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480089, 8240000, 8480089, 8480088, 8250081, 'Контейнер', 'Итоги', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480090, 8240000, 8480090, 8480088, 8250082, 'Константа', 'Параметры."$Layer.Номер.Агрегат"', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480091, 8240000, 8480091, 8480088, 8250083, 'Константа', 'COUNT', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480092, 8150000, 8480092, 38089, 'Итоги', 'ДобавлениеПараметровВКонтектСлоя', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480093, 8240000, 8480093, 8480092, 8250081, 'Контейнер', 'Итоги', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480094, 8240000, 8480094, 8480092, 8250082, 'Константа', 'Параметры."$Layer.Сумма.Агрегат"', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480095, 8240000, 8480095, 8480092, 8250083, 'Константа', 'SUM', 0);
/* The grouped row of the totals has no row of its own to test the
   requests' conditions on: the totals skip the in-memory post-filter. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480096, 8150000, 8480096, 38089, 'Итоги', 'ДобавлениеПараметровВКонтектСлоя', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480097, 8240000, 8480097, 8480096, 8250081, 'Контейнер', 'Итоги', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480098, 8240000, 8480098, 8480096, 8250082, 'Константа', 'Параметры."$Filter.ОтключитьПостФильтрацию"', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480099, 8240000, 8480099, 8480096, 8250083, 'Константа', '1', 0);
/* The further-grid controllers. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8480020, 99000300, 8480020, 'Платформа.Представления.Грид.СинхронизацияГридов.ПодготовитьДобавочныйГрид', 0, 0, '8480020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480021, 99000301, 8480021, 8480020, 'ГлавныйГрид', 'Object', 0, 1, '8480021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480022, 99000301, 8480022, 8480020, 'ДобавочныйГрид', 'Object', 0, 1, '8480022');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8480025, 99000300, 8480025, 'Платформа.Представления.Грид.СинхронизацияГридов.СинхронизироватьГрид', 0, 0, '8480025');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480026, 99000301, 8480026, 8480025, 'ГлавныйГрид', 'Object', 0, 1, '8480026');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480027, 99000301, 8480027, 8480025, 'ДобавочныйГрид', 'Object', 0, 1, '8480027');
/* After installation: prepare the totals grid, then give its titles the
   requests grid's title height. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480030, 8150000, 8480030, 38089, '', 'ПослеУстановки', 8480020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480031, 8240000, 8480031, 8480030, 8480021, 'Контейнер', 'Представление.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480032, 8240000, 8480032, 8480030, 8480022, 'Контейнер', 'Представление.itogi', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480035, 8150000, 8480035, 38089, '', 'ПослеУстановки', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480036, 8240000, 8480036, 8480035, 8250081, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480037, 8240000, 8480037, 8480035, 8250082, 'Константа', 'itogi."Размеры.ВысотаЗаголовков"', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480038, 8240000, 8480038, 8480035, 8250083, 'Контейнер', 'Представление.grid."Размеры.ВысотаЗаголовков"', 0);
/* A change of the requests grid's columns: synchronise the totals grid,
   then its title height again. The grid view reports column changes once
   it hooks the grid's notifications, which a notification event such as
   "ВыборКолонки" does: a column chosen synchronises the totals grid too. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480075, 8150000, 8480075, 38089, 'Представление.grid', 'ВыборКолонки', 8480025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480076, 8240000, 8480076, 8480075, 8480026, 'Контейнер', 'Представление.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480077, 8240000, 8480077, 8480075, 8480027, 'Контейнер', 'Представление.itogi', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480040, 8150000, 8480040, 38089, 'Представление.grid', 'ИзменениеНастроекКолонок', 8480025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480041, 8240000, 8480041, 8480040, 8480026, 'Контейнер', 'Представление.grid', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480042, 8240000, 8480042, 8480040, 8480027, 'Контейнер', 'Представление.itogi', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8480045, 8150000, 8480045, 38089, 'Представление.grid', 'ИзменениеНастроекКолонок', 8250080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480046, 8240000, 8480046, 8480045, 8250081, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480047, 8240000, 8480047, 8480045, 8250082, 'Константа', 'itogi."Размеры.ВысотаЗаголовков"', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8480048, 8240000, 8480048, 8480045, 8250083, 'Контейнер', 'Представление.grid."Размеры.ВысотаЗаголовков"', 0);
/* The status bar: a caption in its first panel, the number of requests
   in its second. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8480050, 99000300, 8480050, 'Платформа.Представления.Грид.ПолучитьЧислоЗаписей', 0, 0, '8480050');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480051, 99000301, 8480051, 8480050, 'Грид', 'Object', 0, 1, '8480051');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480052, 99000301, 8480052, 8480050, 'ЧислоЗаписей', 'Integer', 1, 0, '8480052');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8480055, 99000300, 8480055, 'Платформа.Представления.ПанельСтатуса.УстановкаТекста', 0, 0, '8480055');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480056, 99000301, 8480056, 8480055, 'ПанельСтатуса', 'Object', 0, 1, '8480056');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480057, 99000301, 8480057, 8480055, 'Текст', 'Variant', 0, 1, '8480057');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8480058, 99000301, 8480058, 8480055, 'ИндексПанели', 'Integer', 0, 0, '8480058');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8480060, 99000302, 8480060, 38089, 8480055, 'ПодписьЧислаЗаявок', 2, '8480060');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480061, 99000303, 8480061, 8480060, 8480056, 'Контейнер', 'Представление.panyeltmstatusa', 0, '8480061');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480062, 99000303, 8480062, 8480060, 8480057, 'Константа', 'Всего заявок:', 0, '8480062');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480063, 99000303, 8480063, 8480060, 8480058, 'Константа', '0', 0, '8480063');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8480065, 99000302, 8480065, 38089, 8480050, 'ЧислоЗаявок', 1, '8480065');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480066, 99000303, 8480066, 8480065, 8480051, 'Контейнер', 'Представление.grid', 0, '8480066');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8480070, 99000302, 8480070, 38089, 8480055, 'ЧислоЗаявокВСтатус', 0, '8480070');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480071, 99000303, 8480071, 8480070, 8480056, 'Контейнер', 'Представление.panyeltmstatusa', 0, '8480071');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480072, 99000303, 8480072, 8480070, 8480057, 'ЧислоЗаявок', 'ЧислоЗаписей', 0, '8480072');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8480073, 99000303, 8480073, 8480070, 8480058, 'Константа', '1', 0, '8480073');
/* Wizards: the layers of wizard steps and of step buttons (beside the
   wizards' layer "Платформа.Мастера.ОписаниеМастеров"), the wizard window
   "Платформа.Мастера.ИнтерфейсМастера" (a form holding "Фрейм": the help
   "Справка" above, the button panel "ПанельУправления" below and the area
   "Подложка" between them, where the current step's screen goes) and the
   demo wizard "Демо.МастерАнкеты" of two steps, whose system buttons are
   placed by "Платформа.Мастера.НастроитьСистемныеКнопки".
   Identifiers 8610000-8619999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8610010, 'Шаги мастеров', 99000000, 'LayerData', 0, 0, 'Платформа.Мастера.ОписаниеШаговМастера', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610011, 8610010, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610012, 8610010, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610013, 8610010, 'ИДИнтерфейса', 'ИДИнтерфейса', 'IntField02', 1, 0, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610014, 8610010, 'НомерШага', 'Номер шага', 'IntField03', 1, 0, 40, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610015, 8610010, 'ИмяШага', 'Имя шага', 'StrField00', 3, 0, 255, 50, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610016, 8610010, 'ПомощьШага', 'Помощь', 'StrField01', 3, 0, 255, 60, 40, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8610020, 'Кнопки шагов мастеров', 99000000, 'LayerData', 0, 0, 'Платформа.Мастера.ОписаниеКнопок', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610021, 8610020, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610022, 8610020, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610023, 8610020, 'ИмяКнопки', 'Имя кнопки', 'StrField00', 3, 0, 255, 30, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610024, 8610020, 'НадписьКнопки', 'Надпись', 'StrField01', 3, 0, 255, 40, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610025, 8610020, 'ШиринаКнопки', 'Ширина', 'IntField02', 1, 0, 50, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610026, 8610020, 'ВысотаКнопки', 'Высота', 'IntField03', 1, 0, 60, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610027, 8610020, 'ОтступКнопкиСлева', 'Слева', 'IntField04', 1, 0, 70, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610028, 8610020, 'ОтступКнопкиСверху', 'Сверху', 'IntField05', 1, 0, 80, 6, 0);
/* The frame of the wizard window and its layout. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610100, 37021, 8610100, 'Платформа.Мастера.ФреймМастера.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8610101, 37022, 8610101, 8610100, 'Справка', 0, '', 'Представление', NULL, 38005, 48);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8610102, 37022, 8610102, 8610100, 'ПанельУправления', 0, '', 'Представление', NULL, 38006, 48);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8610103, 37022, 8610103, 8610100, 'Подложка', 2, '', '', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610110, 37001, 8610110, 'Платформа.Мастера.ФреймМастера', 1, 8610100, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610111, 37004, 8610111, 'Справка', 8610110, 8140004, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610112, 37004, 8610112, 'ПанельУправления', 8610110, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8610113, 37005, 8610113, 8610111, 8140012, 'Нет');
/* The wizard window. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610120, 37001, 8610120, 'Платформа.Представления.Форма', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610121, 37031, 8610121, 'Платформа.Мастера.ИнтерфейсМастера', 8610120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610122, 37032, 8610122, 8610121, 'Фрейм', '"Платформа.Мастера.ФреймМастера"', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8610123, 37033, 8610123, 8610121, 'Фрейм.Выравнивание', 'alClient');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610124, 99000302, 8610124, 8610121, 8250080, 'СодержимоеФрейм', 30, '8610124');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610125, 99000303, 8610125, 8610124, 8250081, 'Контейнер', 'Представление', 0, '8610125');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610126, 99000303, 8610126, 8610124, 8250082, 'Константа', 'Представление', 0, '8610126');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610127, 99000303, 8610127, 8610124, 8250083, 'Контейнер', 'Фрейм', 0, '8610127');
/* The controller that places the system buttons. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610130, 99000300, 8610130, 'Платформа.Мастера.НастроитьСистемныеКнопки', 0, 0, '8610130');
/* The demo wizard: a hint, then the questionnaire. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, IntField03)
  VALUES (8610200, 37047, 8610200, 'Демо.МастерАнкеты', 'Анкета участника: мастер', 380, 560, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8610201, 8610010, 8610201, 8610200, 8240110, 1, 'Начало', 'Прочтите подсказку и нажмите «Вперед>».');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8610202, 8610010, 8610202, 8610200, 8240120, 2, 'Анкета', 'Отметьте нужные пункты и нажмите «Ок».');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8610203, 8150000, 8610203, 8610200, '', 'ДобавлениеСистемныхКнопок', 8610130);

/* The layer-view wizard "Демо.МастерЗаявки" over the layer of its named
   value "Слой" (show it with --layer Бюджет.Заявки): before it is shown it
   is built by "…СоздатьМастерСлоя" with the positions "1;2;3;" (one step
   per field group) and the layer's field values are kept; a cancelled
   wizard gives them back. Each step is made by the described pipeline
   "Платформа.Мастера.МастерПредставленияСлоя.СозданиеПредставления": the
   screen "Демо.ЭкранШагаЗаявки" (the layer's name above its grid), the fields of
   the position, the grid reduced to them.
   Identifiers 8610300-8610499. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610300, 37021, 8610300, 'Демо.ШагЗаявки.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8610301, 37022, 8610301, 8610300, 'ЗаголовокСлоя', 0, '', 'Представление', NULL, 38005, 24);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8610302, 37022, 8610302, 8610300, 'Грид', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610310, 37001, 8610310, 'Демо.ШагЗаявки', 1, 8610300, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610311, 37004, 8610311, 'ЗаголовокСлоя', 8610310, 38012, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610312, 37004, 8610312, 'Грид', 8610310, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610320, 37031, 8610320, 'Демо.ЭкранШагаЗаявки', 8610310);
/* The controllers and the pipeline that makes a step. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610330, 99000300, 8610330, 'Платформа.Мастера.МастерПредставленияСлоя.РазделениеОписанияПолей', 0, 0, '8610330');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610331, 99000301, 8610331, 8610330, 'Слой', 'Object', 0, 1, '8610331');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610332, 99000301, 8610332, 8610330, 'Позиция', 'String', 0, 1, '8610332');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610333, 99000301, 8610333, 8610330, 'СписокПолей', 'String', 1, 0, '8610333');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610340, 99000300, 8610340, 'Платформа.Мастера.МастерПредставленияСлоя.ПостроитьПредставлениеПоПолям', 0, 0, '8610340');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610341, 99000301, 8610341, 8610340, 'СписокПолей', 'String', 0, 1, '8610341');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610342, 99000301, 8610342, 8610340, 'Слой', 'Object', 0, 1, '8610342');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610343, 99000301, 8610343, 8610340, 'Представление', 'Object', 0, 1, '8610343');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610350, 99000300, 8610350, 'Платформа.Мастера.МастерПредставленияСлоя.СозданиеПредставления', 1, 0, '8610350');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610351, 99000301, 8610351, 8610350, 'Слой', 'Object', 0, 1, '8610351');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610352, 99000301, 8610352, 8610350, 'Позиция', 'String', 0, 1, '8610352');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610353, 99000301, 8610353, 8610350, 'Интерфейс', 'Object', 1, 0, '8610353');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610360, 99000302, 8610360, 8610350, 8530010, 'Экран', 30, '8610360');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610361, 99000303, 8610361, 8610360, 8530011, 'Константа', 'Демо.ЭкранШагаЗаявки', 0, '8610361');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610362, 99000303, 8610362, 8610360, 8530013, 'Параметры', 'Интерфейс', 1, '8610362');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610363, 99000302, 8610363, 8610350, 8610330, 'Поля', 20, '8610363');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610364, 99000303, 8610364, 8610363, 8610331, 'Параметры', 'Слой', 0, '8610364');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610365, 99000303, 8610365, 8610363, 8610332, 'Параметры', 'Позиция', 0, '8610365');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610366, 99000302, 8610366, 8610350, 8610340, 'Сужение', 10, '8610366');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610367, 99000303, 8610367, 8610366, 8610341, 'Поля', 'СписокПолей', 0, '8610367');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610368, 99000303, 8610368, 8610366, 8610342, 'Параметры', 'Слой', 0, '8610368');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610369, 99000303, 8610369, 8610366, 8610343, 'Экран', 'Представление', 0, '8610369');
/* The wizard and what its events run. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610370, 99000300, 8610370, 'Платформа.Мастера.МастерПредставленияСлоя.СоздатьМастерСлоя', 0, 0, '8610370');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610371, 99000301, 8610371, 8610370, 'ПозицииШагов', 'String', 0, 1, '8610371');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610372, 99000301, 8610372, 8610370, 'Мастер', 'Object', 0, 1, '8610372');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610373, 99000301, 8610373, 8610370, 'Слой', 'Object', 0, 1, '8610373');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610380, 99000300, 8610380, 'Платформа.Мастера.МастерПредставленияСлоя.СохранитьЗначенияПолей', 0, 0, '8610380');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610381, 99000301, 8610381, 8610380, 'Мастер', 'Object', 0, 1, '8610381');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610382, 99000301, 8610382, 8610380, 'Слой', 'Object', 0, 1, '8610382');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610385, 99000300, 8610385, 'Платформа.Мастера.МастерПредставленияСлоя.ВосстановитьЗначенияПолей', 0, 0, '8610385');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610386, 99000301, 8610386, 8610385, 'Мастер', 'Object', 0, 1, '8610386');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610387, 99000301, 8610387, 8610385, 'Слой', 'Object', 0, 1, '8610387');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, IntField03)
  VALUES (8610400, 37047, 8610400, 'Демо.МастерЗаявки', 'Заявка: мастер', 400, 640, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8610401, 8150000, 8610401, 8610400, '', 'ДобавлениеСистемныхКнопок', 8610130);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8610402, 8150000, 8610402, 8610400, '', 'ДоПоказа', 8610370, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610403, 8240000, 8610403, 8610402, 8610371, 'Константа', '1;2;3;', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610404, 8240000, 8610404, 8610402, 8610372, 'Контейнер', 'Мастер', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610405, 8240000, 8610405, 8610402, 8610373, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8610406, 8150000, 8610406, 8610400, '', 'ДоПоказа', 8610380, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610407, 8240000, 8610407, 8610406, 8610381, 'Контейнер', 'Мастер', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610408, 8240000, 8610408, 8610406, 8610382, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8610409, 8150000, 8610409, 8610400, '', 'ПослеОтмены', 8610385);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610410, 8240000, 8610410, 8610409, 8610386, 'Контейнер', 'Мастер', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8610411, 8240000, 8610411, 8610409, 8610387, 'Контейнер', 'Слой', 0);

/* User record locks. The bind "Платформа.ПользовательскиеБлокировки.АспектКСлою"
   ties a layer ("Объект") to the user-lock answers: may a field be
   changed, may the record be deleted, may a record be inserted (the last
   two answered under the names the layer's events read); and each
   detail the layer creates gets a bind of its own through the detail
   controller, kept in this bind's cache. The binds
   "…АспектБоковыхКартинок" and "…АспектБоковыхКартинокСДетализациями"
   give the rows of a detail's grid ("Грид", the grid view) the lock
   picture and hint of their record in "Слой". "Демо.Сметы" carries the bind as
   an aspect of its layers-handbook record, in the two workplace editions
   only: the server edition has no user locks. Identifiers
   8490000-8499999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8490001, 8150020, 8490001, 'Платформа.ПользовательскиеБлокировки.СвязьСоСлоем');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8490002, 8150040, 8490002, 8490001, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8490010, 37038, 8490010, 8490001, 'Платформа.ПользовательскиеБлокировки.АспектКСлою', 'Ответы слоя и его детализаций по пользовательским блокировкам');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8490020, 99000300, 8490020, 'Платформа.ПользовательскиеБлокировки.СозданиеДетализации', 0, 0, '8490020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490021, 99000301, 8490021, 8490020, 'Слой', 'Object', 0, 1, '8490021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490022, 99000301, 8490022, 8490020, 'Детализация', 'Object', 0, 1, '8490022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490023, 99000301, 8490023, 8490020, 'Кэш', 'Object', 0, 1, '8490023');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490024, 99000301, 8490024, 8490020, 'ИмяДетализации', 'String', 0, 1, '8490024');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8490030, 99000300, 8490030, 'Платформа.ПользовательскиеБлокировки.МожноРедактироватьПоле', 0, 0, '8490030');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8490031, 99000300, 8490031, 'Платформа.ПользовательскиеБлокировки.МожноУдалить', 0, 0, '8490031');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8490032, 99000300, 8490032, 'Платформа.ПользовательскиеБлокировки.МожноВставить', 0, 0, '8490032');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490033, 99000301, 8490033, 8490031, 'Слой', 'Object', 0, 1, '8490033');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490034, 99000301, 8490034, 8490031, 'Результат', 'Boolean', 1, 0, '8490034');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490035, 99000301, 8490035, 8490032, 'Слой', 'Object', 0, 1, '8490035');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490036, 99000301, 8490036, 8490032, 'Результат', 'Boolean', 1, 0, '8490036');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8490040, 8150000, 8490040, 8490010, 'Объект', 'МожноРедактироватьПоле', 8490030);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8490041, 8150000, 8490041, 8490010, 'Объект', 'МожноУдалить', 8490031);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8490042, 8150000, 8490042, 8490010, 'Объект', 'МожноВставить', 8490032);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8490043, 8150000, 8490043, 8490010, 'Объект', 'СозданиеДетализации', 8490020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490044, 8240000, 8490044, 8490043, 8490021, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490045, 8240000, 8490045, 8490043, 8490022, 'Параметры', 'Детализация', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490046, 8240000, 8490046, 8490043, 8490024, 'Параметры', 'ИмяДетализации', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490047, 8240000, 8490047, 8490043, 8490023, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490048, 8240000, 8490048, 8490041, 8490033, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490049, 8240000, 8490049, 8490041, 8490034, 'Параметры', 'УдалениеРазрешено', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490050, 8240000, 8490050, 8490042, 8490035, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490051, 8240000, 8490051, 8490042, 8490036, 'Параметры', 'ВставкаРазрешена', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8490070, 8150020, 8490070, 'Платформа.ПользовательскиеБлокировки.СвязьКартинокСГридом');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8490071, 8150040, 8490071, 8490070, 'Грид');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8490072, 8150040, 8490072, 8490070, 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8490073, 8150040, 8490073, 8490070, 'Слой');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8490074, 37038, 8490074, 8490070, 'Платформа.ПользовательскиеБлокировки.АспектБоковыхКартинок', 'Картинки блокировок в гриде детализации');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8490075, 37038, 8490075, 8490070, 'Платформа.ПользовательскиеБлокировки.АспектБоковыхКартинокСДетализациями', 'Картинки блокировок в гриде редактора таблицы детализации');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8490076, 99000300, 8490076, 'Платформа.ПользовательскиеБлокировки.ПолучитьИндексКартинкиБлокировки', 0, 0, '8490076');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490077, 99000301, 8490077, 8490076, 'Грид', 'Object', 0, 1, '8490077');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490078, 99000301, 8490078, 8490076, 'Кэш', 'Object', 0, 1, '8490078');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490079, 99000301, 8490079, 8490076, 'Слой', 'Object', 0, 1, '8490079');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490080, 99000301, 8490080, 8490076, 'Индекс', 'Integer', 1, 0, '8490080');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8490081, 99000301, 8490081, 8490076, 'Хинт', 'String', 1, 0, '8490081');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8490082, 8150000, 8490082, 8490074, 'Грид', 'ПолучениеИндексаКартинки', 8490076);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490084, 8240000, 8490084, 8490082, 8490077, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490085, 8240000, 8490085, 8490082, 8490078, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490086, 8240000, 8490086, 8490082, 8490079, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490087, 8240000, 8490087, 8490082, 8490080, 'Параметры', 'Индекс', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490088, 8240000, 8490088, 8490082, 8490081, 'Параметры', 'Хинт', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8490083, 8150000, 8490083, 8490075, 'Грид', 'ПолучениеИндексаКартинки', 8490076);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490089, 8240000, 8490089, 8490083, 8490077, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490090, 8240000, 8490090, 8490083, 8490078, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490091, 8240000, 8490091, 8490083, 8490079, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490092, 8240000, 8490092, 8490083, 8490080, 'Параметры', 'Индекс', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8490093, 8240000, 8490093, 8490083, 8490081, 'Параметры', 'Хинт', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04)
  VALUES (8490061, 37035, 8490061, 8840020, 8490010, 'ТипСистемы=Толвар', 0, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04)
  VALUES (8490062, 37035, 8490062, 8840020, 8490010, 'ТипСистемы=Кельв', 0, 1);

/* Results of constraint parameters (system data): the parameter
   descriptions "…Параметр.ВыпадающийСписок" (a pick list; the data-version
   parameter is made from it), "…Параметр.Классификатор", "…Параметр.Ссылка",
   "…Параметр.Состояние" and the date-kind parameter "…Параметр.ТипДатыУнивер"
   (children "Даты", "НачальнаяДата", "КонечнаяДата"), each with the handler
   connection of its event "ПолучитьРезультат"; the bills layer
   "Закон.Данные.ПроектыЗаконов" (no rows) that amendment-document
   parameters list. Identifiers 8612000-8612199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8612010, 99000300, 8612010, 'Платформа.ПараметрыОграничений.Параметр.КлассификаторПолучитьРезультат', 0, 0, '8612010');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8612011, 99000300, 8612011, 'Платформа.ПараметрыОграничений.Параметр.СсылкаПолучитьРезультат', 0, 0, '8612011');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8612012, 99000300, 8612012, 'Платформа.ПараметрыОграничений.Параметр.СостоянияПолучитьРезультат', 0, 0, '8612012');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8612013, 99000300, 8612013, 'Платформа.ПараметрыОграничений.Параметр.ТипДатыУниверПолучитьРезультат', 0, 0, '8612013');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612100, 8610510, 8612100, NULL, 'Платформа.ПараметрыОграничений.Параметр.ВыпадающийСписок', 'Параметр', 'Выпадающий список', NULL, NULL, 0, 0, -1, 0, -1, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612101, 8610510, 8612101, NULL, 'Платформа.ПараметрыОграничений.Параметр.Классификатор', 'Классификатор', 'Классификатор', NULL, NULL, 0, 0, 0, -1, -1, 6);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612102, 8610510, 8612102, NULL, 'Платформа.ПараметрыОграничений.Параметр.Ссылка', 'Ссылка', 'Ссылка', NULL, NULL, 0, 0, 0, -1, -1, 9);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612103, 8610510, 8612103, NULL, 'Платформа.ПараметрыОграничений.Параметр.Состояние', 'Состояние', 'Состояние', NULL, NULL, 0, 0, -1, 0, -1, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612104, 8610510, 8612104, NULL, 'Платформа.ПараметрыОграничений.Параметр.ТипДатыУнивер', 'ТипДаты', 'Даты', NULL, NULL, 0, 0, 0, 0, -1, 3);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612105, 8610510, 8612105, 8612104, 'Платформа.ПараметрыОграничений.Параметр.ТипДатыУнивер.Даты', 'Даты', 'Вид даты', NULL, '"Дата документа=Дата"', 0, 0, -1, 0, -1, 3);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612106, 8610510, 8612106, 8612104, 'Платформа.ПараметрыОграничений.Параметр.ТипДатыУнивер.НачальнаяДата', 'НачальнаяДата', 'С', NULL, NULL, 0, 0, 0, 0, -1, 5);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612107, 8610510, 8612107, 8612104, 'Платформа.ПараметрыОграничений.Параметр.ТипДатыУнивер.КонечнаяДата', 'КонечнаяДата', 'По', NULL, NULL, 0, 0, 0, 0, -1, 5);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612110, 8150000, 8612110, 8612101, '', 'ПолучитьРезультат', 8612010);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612111, 8150000, 8612111, 8612102, '', 'ПолучитьРезультат', 8612011);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612112, 8150000, 8612112, 8612103, '', 'ПолучитьРезультат', 8612012);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612113, 8150000, 8612113, 8612104, '', 'ПолучитьРезультат', 8612013);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8612180, 'Проекты законов', 2, 'LayerData', 0, 0, 'Закон.Данные.ПроектыЗаконов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8612181, 8612180, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8612182, 8612180, 'Документ_Имя', 'Документ', 'StrField00', 3, 0, 255, 20, 40, 0);

/* "Демо.ОграниченияЗаявок" gains three parameters: the text classifier
   "ИННОрганизации" (codes of ten positions; "_" for a position left open
   gives a LIKE pattern), the state parameter "СостояниеДокумента" (the
   states of the scheme "Демо.СогласованиеЗаявок", last first; the ticked
   ones are its result) and the data version "$Version.ВерсияДанных" (a pick
   list; its value is its result). Identifiers 8612200-8612299. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612200, 8610510, 8612200, 'Демо.ОграниченияЗаявок.ИННОрганизации', 'ИННОрганизации', 'ИНН организации', '9999999999', NULL, 0, 0, 0, -1, -1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612201, 8610510, 8612201, 'Демо.ОграниченияЗаявок.СостояниеДокумента', 'СостояниеДокумента', 'Состояние документа', NULL, '"Отклонён=8890204","Утверждён=8890203","На рассмотрении=8890202","Черновик=8890201"', 0, 0, -1, 0, -1, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8612202, 8610510, 8612202, 'Демо.ОграниченияЗаявок.Версия', '$Version.ВерсияДанных', 'Версия данных', NULL, NULL, 0, 0, -1, 0, -1, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612210, 8150000, 8612210, 8612200, '', 'ПолучитьРезультат', 8612010);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612211, 8150000, 8612211, 8612201, '', 'ПолучитьРезультат', 8612012);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8612220, 37032, 8612220, 8610700, 'ИННОрганизации', '"Демо.ОграниченияЗаявок.ИННОрганизации"', 4, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8612221, 37032, 8612221, 8610700, 'СостояниеДокумента', '"Демо.ОграниченияЗаявок.СостояниеДокумента"', 3, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8612222, 37032, 8612222, 8610700, '$Version.ВерсияДанных', '"Демо.ОграниченияЗаявок.Версия"', 2, 1, 'Фабрика');

/* The bind of a constraint parameter and its row passes the row's
   collapsing or expanding on to the parameter: the row's event
   "СвернутьРазвернутьПараметры" calls
   "Платформа.ПараметрыОграничений.Параметр.СвернутьРазвернутьПараметры"
   with "Параметр" := the bind's "Модель". Identifiers 8612300-8612399. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8612300, 99000300, 8612300, 'Платформа.ПараметрыОграничений.Параметр.СвернутьРазвернутьПараметры', 0, 0, '8612300');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8612301, 99000301, 8612301, 8612300, 'Параметр', 'Object', 0, 1, '8612301');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8612310, 8150000, 8612310, 8690010, 'Представление', 'СвернутьРазвернутьПараметры', 8612300);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8612311, 8240000, 8612311, 8612310, 8612301, 'Контейнер', 'Модель', 0);

/* Constraint parameters (system data): the layer of parameter-collection
   descriptions, the layer of parameter descriptions (a parameter is made by
   its "НаименованиеКомпонента") and the two parameters that screens make
   their parameters from: "…Параметр.Флаг" (a flag) and
   "…Параметр.ПустойПараметр" (no kind). Flags are stored as -1.
   Identifiers 8610500-8610599. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8610500, 'Описания параметров ограничений', 99000000, 'LayerData', 0, 0, 'Платформа.ПараметрыОграничений.ОписаниеПараметров', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610501, 8610500, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610502, 8610500, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8610510, 'Описания параметров', 99000000, 'LayerData', 0, 0, 'Платформа.ПараметрыОграничений.Параметр.Описание', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610511, 8610510, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610512, 8610510, 'ИДЗаголовка', 'ИДЗаголовка', 'IntField01', 1, 0, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610513, 8610510, 'НаименованиеКомпонента', 'Компонент', 'StrField00', 3, 0, 255, 30, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610514, 8610510, 'Наименование', 'Имя параметра', 'StrField01', 3, 0, 255, 40, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610515, 8610510, 'Название', 'Название', 'StrField02', 3, 0, 255, 50, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610516, 8610510, 'Маска', 'Маска', 'StrField03', 3, 0, 255, 60, 12, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610517, 8610510, 'СостояниеЧек', 'Отметка', 'IntField02', 1, 0, 70, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610518, 8610510, 'СписокЗначений', 'Список значений', 'StrField04', 3, 0, 255, 80, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610519, 8610510, 'ТолькоЧтение', 'Только чтение', 'IntField03', 1, 0, 90, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610520, 8610510, 'ЭтоСписок', 'Из списка', 'IntField04', 1, 0, 100, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610521, 8610510, 'ЭтоСправочник', 'Из справочника', 'IntField05', 1, 0, 110, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610522, 8610510, 'Активность', 'Активен', 'IntField06', 1, 0, 120, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8610523, 8610510, 'ТипЗначения', 'Тип значения', 'IntField07', 1, 0, 130, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8610524, 8610510, 'Значение', 'Значение', 'StrField05', 3, 0, 255, 140, 20, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8610530, 8610510, 8610530, 'Платформа.ПараметрыОграничений.Параметр.Флаг', 'Флаг', 'Флаг', 0, 0, 0, 0, -1, 5);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8610531, 8610510, 8610531, 'Платформа.ПараметрыОграничений.Параметр.ПустойПараметр', 'Параметр', '', 0, 0, 0, 0, -1, 0);

/* The constraint-parameter collection "Демо.ОграниченияЗаявок" over the
   layer "Бюджет.Заявки": its cache gets the layer's alias under "Слой" and
   three parameters on the layer's fields, made by their component names:
   "$Layer.Номер" (no value), "$Layer.Состояние" (no value) and
   "$Layer.Организация" (the value 10102 from its description).
   Identifiers 8610700-8610799. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8610700, 8610500, 8610700, 'Демо.ОграниченияЗаявок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8610710, 8610510, 8610710, 'Демо.ОграниченияЗаявок.Номер', '$Layer.Номер', 'Номер заявки', 0, 0, 0, 0, -1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8610711, 8610510, 8610711, 'Демо.ОграниченияЗаявок.Состояние', '$Layer.Состояние', 'Состояние заявки', 0, 0, 0, 0, -1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField05)
  VALUES (8610712, 8610510, 8610712, 'Демо.ОграниченияЗаявок.Организация', '$Layer.Организация', 'Организация', 0, 0, 0, -1, -1, 1, '10102');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610720, 37032, 8610720, 8610700, 'Слой', 'Бюджет.Заявки', 40, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610721, 37032, 8610721, 8610700, '$Layer.Номер', '"Демо.ОграниченияЗаявок.Номер"', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610722, 37032, 8610722, 8610700, '$Layer.Состояние', '"Демо.ОграниченияЗаявок.Состояние"', 20, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610723, 37032, 8610723, 8610700, '$Layer.Организация', '"Демо.ОграниченияЗаявок.Организация"', 10, 1, 'Фабрика');

/* Constraint parameters from a layer's fields: the descriptions "…Параметр.Заголовок"
   (a read-only header row of a layer's register parameters) and
   "…Параметр.ЗаголовокЗнач" (a header with a check box: a register
   dimension). Identifiers 8697000-8697099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8697000, 8610510, 8697000, 'Платформа.ПараметрыОграничений.Параметр.Заголовок', 'Заголовок', 'Заголовок', 0, -1, 0, 0, -1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8697001, 8610510, 8697001, 'Платформа.ПараметрыОграничений.Параметр.ЗаголовокЗнач', 'ЗаголовокЗнач', 'Заголовок со значением', 0, -1, 0, 0, -1, 5);

/* "Демо.ОграниченияЗаявок" gains the layer parameter "СтрокиЗаявок" over the
   request lines (the layer's identifier 1110): initialised, and again when
   its row is expanded, it gets one parameter per key and non-key field of
   the lines under the prefix "$Строки" (the kind of expense a classifier
   over its handbook, the expense code a classifier-like integer, the
   quantity and the sum fractions); its own result is only its children's.
   The classifier parameters get their buttons and texts: the edit button
   "…ВызватьСправочникДляКлассификатора", the typed text
   "…УстановитьЗначениеДляКлассификатора" and the shown text
   "…ПолучитьЗначениеДляКлассификатора". Identifiers 8697010-8697099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField04, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField05)
  VALUES (8697010, 8610510, 8697010, 'Демо.ОграниченияЗаявок.СтрокиЗаявок', 'СтрокиЗаявок', 'Строки заявок', '"Строки бюджетной заявки=1110"', 0, 0, 0, 0, -1, 1, '1110');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8697011, 37032, 8697011, 8610700, 'СтрокиЗаявок', '"Демо.ОграниченияЗаявок.СтрокиЗаявок"', 4, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8697020, 99000300, 8697020, 'Платформа.ПараметрыОграничений.Параметр.ДобавитьПараметрыПоСлою', 0, 0, '8697020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8697021, 99000301, 8697021, 8697020, 'Параметр', 'Object', 0, 1, '8697021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8697022, 99000301, 8697022, 8697020, 'ИмяПрефикса', 'String', 0, 0, '8697022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8697023, 99000301, 8697023, 8697020, 'ДобавитьНеКлючи', 'Boolean', 0, 0, '8697023');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8697025, 99000300, 8697025, 'Платформа.ПараметрыОграничений.Параметр.СлойПолучитьРезультат', 0, 0, '8697025');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8697026, 99000301, 8697026, 8697025, 'Параметр', 'Object', 0, 1, '8697026');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8697027, 99000301, 8697027, 8697025, 'НеВозрСобствЗначение', 'Boolean', 0, 0, '8697027');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8697028, 99000301, 8697028, 8697025, 'Результат', 'Object', 1, 0, '8697028');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8697030, 8150000, 8697030, 8697010, '', 'ПослеИнициализации', 8697020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697031, 8240000, 8697031, 8697030, 8697021, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697032, 8240000, 8697032, 8697030, 8697022, 'Константа', '$Строки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697033, 8240000, 8697033, 8697030, 8697023, 'Константа', '1', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8697035, 8150000, 8697035, 8697010, '', 'СвернутьРазвернутьПараметры', 8697020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697036, 8240000, 8697036, 8697035, 8697021, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697037, 8240000, 8697037, 8697035, 8697022, 'Константа', '$Строки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697038, 8240000, 8697038, 8697035, 8697023, 'Константа', '1', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8697040, 8150000, 8697040, 8697010, '', 'ПолучитьРезультат', 8697025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697041, 8240000, 8697041, 8697040, 8697026, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697042, 8240000, 8697042, 8697040, 8697027, 'Константа', '1', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8697043, 8240000, 8697043, 8697040, 8697028, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8697050, 99000300, 8697050, 'Платформа.ПараметрыОграничений.Параметр.ВызватьСправочникДляКлассификатора', 0, 0, '8697050');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8697051, 99000300, 8697051, 'Платформа.ПараметрыОграничений.Параметр.УстановитьЗначениеДляКлассификатора', 0, 0, '8697051');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8697052, 99000300, 8697052, 'Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначениеДляКлассификатора', 0, 0, '8697052');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8697055, 8150000, 8697055, 8612101, '', 'ВызватьСправочник', 8697050);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8697056, 8150000, 8697056, 8612101, '', 'УстановитьЗначение', 8697051);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8697057, 8150000, 8697057, 8612101, '', 'ПолучитьЗначение', 8697052);

/* The parameter panel (system data): parameter assemblies (one per panel),
   the parameter records of each assembly (by "ИДСборки") and the edit
   styles the records point to (by "КодСтиля"); the templates assembly with
   one record per panel value type, and the demo panel "Демо.ПараметрыЗаявок"
   over the layer "Бюджет.Заявки" (number, date, organisation, state as an enumeration of
   "СостоянияЗаявки", sum).
   Flags are stored as -1. Identifiers 8640000-8640299. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8640000, 'Сборки параметров панели', 99000000, 'LayerData', 0, 0, 'Платформа.ПанельПараметров.СборкаПараметров', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640001, 8640000, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640002, 8640000, 'Название', 'Название', 'StrField00', 3, 0, 255, 20, 40, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8640010, 'Параметры панели', 99000000, 'LayerData', 0, 0, 'Платформа.ПанельПараметров.ПараметрыОграничений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640011, 8640010, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640012, 8640010, 'ИДСборки', 'Сборка', 'IntField01', 1, 0, 20, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640013, 8640010, 'Заголовок', 'Заголовок', 'StrField00', 3, 0, 255, 30, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640014, 8640010, 'Имя', 'Имя', 'StrField01', 3, 0, 255, 40, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640015, 8640010, 'Значение', 'Значение', 'StrField02', 3, 0, 255, 50, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640016, 8640010, 'ТипЗначения', 'Тип значения', 'IntField02', 1, 0, 60, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640017, 8640010, 'Уровень', 'Уровень', 'IntField03', 1, 0, 70, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640018, 8640010, 'Маска', 'Маска', 'StrField03', 3, 0, 255, 80, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640019, 8640010, 'Позиция', 'Позиция', 'IntField04', 1, 0, 90, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640020, 8640010, 'ВключитьОтключить', 'Включён', 'IntField05', 1, 0, 100, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640021, 8640010, 'Видимость', 'Видимость', 'IntField06', 1, 0, 110, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640022, 8640010, 'Редактирование', 'Только чтение', 'IntField07', 1, 0, 120, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640023, 8640010, 'Тэг', 'Тэг', 'IntField08', 1, 0, 130, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640024, 8640010, 'СписокЗначений', 'Список значений', 'StrField04', 3, 0, 255, 140, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640025, 8640010, 'КодСтиля', 'Стиль', 'IntField09', 1, 0, 150, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640026, 8640010, 'ТипОграничения', 'Тип ограничения', 'StrField05', 3, 0, 255, 160, 20, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8640040, 'Стили параметров панели', 99000000, 'LayerData', 0, 0, 'Платформа.ПанельПараметров.СтилиПараметров', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8640041, 8640040, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640042, 8640040, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640043, 8640040, 'СтильРедватирования', 'Стиль редактирования', 'StrField01', 3, 0, 255, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8640044, 8640040, 'Опции', 'Опции', 'StrField02', 3, 0, 255, 40, 30, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640050, 8640040, 8640050, 'Справочник', 'ebsEllipsis', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640051, 8640040, 8640051, 'Список', 'ebsPickList', 'poPickListNames');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640052, 8640040, 8640052, 'Флаг', 'ebsCheck', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640053, 8640040, 8640053, 'Дата', 'ebsCalendar', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640054, 8640040, 8640054, 'Число', 'ebsUpDown', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640055, 8640040, 8640055, 'Слой', 'ebsEllipsis,ebsPickList', 'poPickListNames');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8640056, 8640040, 8640056, 'СписокФлагов', 'ebsCheckList', 'poMarkable');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8640100, 8640000, 8640100, 'Платформа.ПанельПараметров.СистемныеШаблоныПараметров');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640110, 8640010, 8640110, 8640100, 'Справочник', 'Шаблон.Справочник', NULL, 0, 0, '', 10, -1, -1, 0, 0, '', 8640050);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640111, 8640010, 8640111, 8640100, 'Целое', 'Шаблон.Целое', NULL, 1, 0, '', 20, -1, -1, 0, 0, '', 8640054);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640112, 8640010, 8640112, 8640100, 'Дробное', 'Шаблон.Дробное', NULL, 2, 0, '', 30, -1, -1, 0, 0, '', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640113, 8640010, 8640113, 8640100, 'Строка', 'Шаблон.Строка', NULL, 3, 0, '', 40, -1, -1, 0, 0, '', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640114, 8640010, 8640114, 8640100, 'Сумма', 'Шаблон.Сумма', NULL, 4, 0, '', 50, -1, -1, 0, 0, '', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640115, 8640010, 8640115, 8640100, 'Дата', 'Шаблон.Дата', NULL, 5, 0, '', 60, -1, -1, 0, 0, '', 8640053);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640116, 8640010, 8640116, 8640100, 'Классификатор', 'Шаблон.Классификатор', NULL, 6, 0, '', 70, -1, -1, 0, 0, '', 8640050);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640117, 8640010, 8640117, 8640100, 'Флаг', 'Шаблон.Флаг', NULL, 7, 0, '', 80, -1, -1, 0, 0, '', 8640052);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640118, 8640010, 8640118, 8640100, 'Перечисление', 'Шаблон.Перечисление', NULL, 8, 0, '', 90, -1, -1, 0, 0, '', 8640056);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640119, 8640010, 8640119, 8640100, 'Ссылка', 'Шаблон.Ссылка', NULL, 9, 0, '', 100, -1, -1, 0, 0, '', 8640050);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640120, 8640010, 8640120, 8640100, 'СписокРасш', 'Шаблон.СписокРасш', NULL, 13, 0, '', 110, -1, -1, 0, 0, '', 8640051);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640121, 8640010, 8640121, 8640100, 'ФлагРасш', 'Шаблон.ФлагРасш', NULL, 14, 0, '', 120, -1, -1, 0, 0, '', 8640051);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640122, 8640010, 8640122, 8640100, 'Слой', 'Шаблон.Слой', NULL, 15, 0, '', 130, -1, -1, 0, 0, '', 8640055);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640123, 8640010, 8640123, 8640100, 'КлассификаторСтрока', 'Шаблон.КлассификаторСтрока', NULL, 22, 0, '', 140, -1, -1, 0, 0, '', 8640050);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8640200, 8640000, 8640200, 'Демо.ПараметрыЗаявок');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640210, 8640010, 8640210, 8640200, 'Номер заявки', '$Layer.Номер', NULL, 3, 0, '', 10, -1, -1, 0, 0, '', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640211, 8640010, 8640211, 8640200, 'Дата заявки', '$Layer.Дата', NULL, 5, 0, '', 20, -1, -1, 0, 0, '', 8640053);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640212, 8640010, 8640212, 8640200, 'Организация', '$Layer.Организация', NULL, 9, 0, '', 30, -1, -1, 0, 0, '', 8640050);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640213, 8640010, 8640213, 8640200, 'Состояние', '$Layer.Состояние', NULL, 8, 0, '', 40, -1, -1, 0, 0, '3000', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8640214, 8640010, 8640214, 8640200, 'Сумма', '$Layer.Сумма', NULL, 4, 0, '', 50, -1, -1, 0, 0, '', NULL);

/* The parameter panel on screen. The descriptions of the panel's
   controllers that binds and screens connect; the bind kind of a row and
   its parameter ("Представление", "Модель") and the eight bind
   definitions a row is tied to its parameter by (the row's events relayed
   to the parameter, the parameter's changes carried to the row: value,
   caption, position, availability, operator, pick list; an enumeration
   row answers its parameter's value with the values of its ticked flag
   rows); the main bind "Платформа.ПанельПараметров.СвязьПредставленияСМоделью"
   whose cache keeps the child binds. Identifiers 8745000-8745999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745001, 99000300, 8745001, 'Платформа.ПанельПараметров.ПеренаправляющийОбработчик', 0, 0, '8745001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745002, 99000301, 8745002, 8745001, 'Модель', 'Object', 0, 1, '8745002');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745003, 99000301, 8745003, 8745001, 'Представление', 'Object', 0, 1, '8745003');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745004, 99000301, 8745004, 8745001, 'ИмяСобытия', 'String', 0, 0, '8745004');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745005, 99000301, 8745005, 8745001, 'ИмяПараметра', 'Variant', 0, 0, '8745005');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745006, 99000301, 8745006, 8745001, 'Результат', 'Variant', 2, 0, '8745006');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745007, 99000300, 8745007, 'Платформа.ПанельПараметров.Параметр.МодельОбработчикУстановитьЗначение', 0, 0, '8745007');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745008, 99000301, 8745008, 8745007, 'Модель', 'Object', 0, 1, '8745008');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745009, 99000301, 8745009, 8745007, 'Текст', 'String', 0, 1, '8745009');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745010, 99000300, 8745010, 'Платформа.ПанельПараметров.Параметр.Ограничение.МодельОбработчикУстановитьТипОграниченияПараметра', 0, 0, '8745010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745011, 99000301, 8745011, 8745010, 'Модель', 'Object', 0, 1, '8745011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745012, 99000301, 8745012, 8745010, 'Текст', 'String', 0, 1, '8745012');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745013, 99000300, 8745013, 'Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьЗначение', 0, 0, '8745013');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745014, 99000301, 8745014, 8745013, 'Представление', 'Object', 0, 1, '8745014');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745015, 99000301, 8745015, 8745013, 'Текст', 'String', 0, 1, '8745015');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745016, 99000300, 8745016, 'Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьЗаголовок', 0, 0, '8745016');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745017, 99000301, 8745017, 8745016, 'Представление', 'Object', 0, 1, '8745017');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745018, 99000301, 8745018, 8745016, 'Текст', 'String', 0, 1, '8745018');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745019, 99000300, 8745019, 'Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьТипОграничения', 0, 0, '8745019');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745020, 99000301, 8745020, 8745019, 'Представление', 'Object', 0, 1, '8745020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745021, 99000301, 8745021, 8745019, 'ТипОграничения', 'String', 0, 1, '8745021');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745022, 99000300, 8745022, 'Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьПозицию', 0, 0, '8745022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745023, 99000301, 8745023, 8745022, 'Позиция', 'Integer', 0, 1, '8745023');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745024, 99000301, 8745024, 8745022, 'Параметр', 'Object', 0, 1, '8745024');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745025, 99000300, 8745025, 'Платформа.ПанельПараметров.Параметр.ПредставлениеРазблокировать', 0, 0, '8745025');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745026, 99000301, 8745026, 8745025, 'Параметр', 'Object', 0, 1, '8745026');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745027, 99000301, 8745027, 8745025, 'Значение', 'Boolean', 0, 1, '8745027');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745028, 99000300, 8745028, 'Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьСписокЗначений', 0, 0, '8745028');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745029, 99000301, 8745029, 8745028, 'Параметр', 'Object', 0, 1, '8745029');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745030, 99000301, 8745030, 8745028, 'СписокЗначений', 'String', 0, 1, '8745030');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745031, 99000300, 8745031, 'Платформа.ПанельПараметров.Параметр.Перечисление.МодельПолучитьЗначениеПараметраИзПредст', 0, 0, '8745031');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745032, 99000301, 8745032, 8745031, 'Представление', 'Object', 0, 1, '8745032');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745033, 99000301, 8745033, 8745031, 'Результат', 'Variant', 2, 1, '8745033');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8745034, 8150020, 8745034, 'Платформа.ПанельПараметров.ПредставлениеИМодель');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8745035, 8150040, 8745035, 8745034, 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8745036, 8150040, 8745036, 8745034, 'Модель');
/* The value row of a parameter. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745037, 37038, 8745037, 8745034, 'Платформа.ПанельПараметров.Параметр.СвязьСМоделью', 'Строка параметра и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745038, 8150000, 8745038, 8745037, 'Представление', 'УстановитьЗначение', 8745001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745039, 8240000, 8745039, 8745038, 8745002, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745040, 8240000, 8745040, 8745038, 8745003, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745041, 8240000, 8745041, 8745038, 8745004, 'Константа', 'УстановитьЗначение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745042, 8240000, 8745042, 8745038, 8745005, 'Параметры', 'ИмяПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745043, 8150000, 8745043, 8745037, 'Модель', 'УстановитьЗначениеПараметра', 8745013);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745044, 8240000, 8745044, 8745043, 8745014, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745045, 8240000, 8745045, 8745043, 8745015, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745046, 8150000, 8745046, 8745037, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745047, 8240000, 8745047, 8745046, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745048, 8240000, 8745048, 8745046, 8745018, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745049, 8150000, 8745049, 8745037, 'Модель', 'Разблокировать', 8745025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745050, 8240000, 8745050, 8745049, 8745026, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745051, 8240000, 8745051, 8745049, 8745027, 'Параметры', 'Значение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745052, 8150000, 8745052, 8745037, 'Модель', 'УстановитьПозицию', 8745022);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745053, 8240000, 8745053, 8745052, 8745023, 'Параметры', 'Позиция', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745054, 8240000, 8745054, 8745052, 8745024, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745055, 8150000, 8745055, 8745037, 'Модель', 'УстановитьТипОграниченияПараметра', 8745019);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745056, 8240000, 8745056, 8745055, 8745020, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745057, 8240000, 8745057, 8745055, 8745021, 'Параметры', 'ТипОграничения', 0);
/* The operator row: its chosen caption becomes the operator of the parameter. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745058, 37038, 8745058, 8745034, 'Платформа.ПанельПараметров.Параметр.Ограничение.СвязьСМоделью', 'Строка типа ограничения и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745059, 8150000, 8745059, 8745058, 'Представление', 'УстановитьЗначение', 8745010);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745060, 8240000, 8745060, 8745059, 8745011, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745061, 8240000, 8745061, 8745059, 8745012, 'Параметры', 'ИмяПараметра', 0);
/* Classifier and layer rows. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745062, 37038, 8745062, 8745034, 'Платформа.ПанельПараметров.Параметр.Классификатор.СвязьСМоделью', 'Строка классификатора и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745063, 8150000, 8745063, 8745062, 'Представление', 'УстановитьЗначение', 8745001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745064, 8240000, 8745064, 8745063, 8745002, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745065, 8240000, 8745065, 8745063, 8745003, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745066, 8240000, 8745066, 8745063, 8745004, 'Константа', 'УстановитьЗначение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745067, 8240000, 8745067, 8745063, 8745005, 'Параметры', 'ИмяПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745068, 8150000, 8745068, 8745062, 'Модель', 'УстановитьЗначениеПараметра', 8745013);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745069, 8240000, 8745069, 8745068, 8745014, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745070, 8240000, 8745070, 8745068, 8745015, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745071, 8150000, 8745071, 8745062, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745072, 8240000, 8745072, 8745071, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745073, 8240000, 8745073, 8745071, 8745018, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745074, 8150000, 8745074, 8745062, 'Модель', 'Разблокировать', 8745025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745075, 8240000, 8745075, 8745074, 8745026, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745076, 8240000, 8745076, 8745074, 8745027, 'Параметры', 'Значение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745077, 37038, 8745077, 8745034, 'Платформа.ПанельПараметров.Параметр.Слой.СвязьСМоделью', 'Строка слоя и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745078, 8150000, 8745078, 8745077, 'Представление', 'УстановитьЗначение', 8745001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745079, 8240000, 8745079, 8745078, 8745002, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745080, 8240000, 8745080, 8745078, 8745003, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745081, 8240000, 8745081, 8745078, 8745004, 'Константа', 'УстановитьЗначение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745082, 8240000, 8745082, 8745078, 8745005, 'Параметры', 'ИмяПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745083, 8150000, 8745083, 8745077, 'Модель', 'УстановитьЗначениеПараметра', 8745013);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745084, 8240000, 8745084, 8745083, 8745014, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745085, 8240000, 8745085, 8745083, 8745015, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745086, 8150000, 8745086, 8745077, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745087, 8240000, 8745087, 8745086, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745088, 8240000, 8745088, 8745086, 8745018, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745089, 8150000, 8745089, 8745077, 'Модель', 'Разблокировать', 8745025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745090, 8240000, 8745090, 8745089, 8745026, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745091, 8240000, 8745091, 8745089, 8745027, 'Параметры', 'Значение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745092, 8150000, 8745092, 8745077, 'Модель', 'УстановитьСписокЗначенийПараметра', 8745028);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745093, 8240000, 8745093, 8745092, 8745029, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745094, 8240000, 8745094, 8745092, 8745030, 'Параметры', 'СписокЗначений', 0);
/* The enumeration row: its flag rows tick the value of the parameter. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745095, 37038, 8745095, 8745034, 'Платформа.ПанельПараметров.Параметр.Перечисление.СвязьСМоделью', 'Строка перечисления и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745096, 8150000, 8745096, 8745095, 'Модель', 'ПолучитьЗначениеПараметра', 8745031);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745097, 8240000, 8745097, 8745096, 8745032, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745098, 8240000, 8745098, 8745096, 8745033, 'Параметры', 'Результат', 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745099, 8150000, 8745099, 8745095, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745100, 8240000, 8745100, 8745099, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745101, 8240000, 8745101, 8745099, 8745018, 'Параметры', 'Текст', 0);
/* Flag rows, extended flags and extended pick lists. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745102, 37038, 8745102, 8745034, 'Платформа.ПанельПараметров.Параметр.ФлагРасш.СвязьСМоделью', 'Строка расширенного флага и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745103, 8150000, 8745103, 8745102, 'Представление', 'УстановитьЗначение', 8745001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745104, 8240000, 8745104, 8745103, 8745002, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745105, 8240000, 8745105, 8745103, 8745003, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745106, 8240000, 8745106, 8745103, 8745004, 'Константа', 'УстановитьЗначение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745107, 8240000, 8745107, 8745103, 8745005, 'Параметры', 'ИмяПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745108, 8150000, 8745108, 8745102, 'Модель', 'УстановитьЗначениеПараметра', 8745013);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745109, 8240000, 8745109, 8745108, 8745014, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745110, 8240000, 8745110, 8745108, 8745015, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745111, 8150000, 8745111, 8745102, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745112, 8240000, 8745112, 8745111, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745113, 8240000, 8745113, 8745111, 8745018, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745114, 8150000, 8745114, 8745102, 'Модель', 'Разблокировать', 8745025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745115, 8240000, 8745115, 8745114, 8745026, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745116, 8240000, 8745116, 8745114, 8745027, 'Параметры', 'Значение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745117, 8150000, 8745117, 8745102, 'Модель', 'УстановитьСписокЗначенийПараметра', 8745028);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745118, 8240000, 8745118, 8745117, 8745029, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745119, 8240000, 8745119, 8745117, 8745030, 'Параметры', 'СписокЗначений', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745120, 37038, 8745120, 8745034, 'Платформа.ПанельПараметров.Параметр.Флаг.СвязьСМоделью', 'Строка флага и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745121, 8150000, 8745121, 8745120, 'Представление', 'УстановитьСостояниеЧек', 8745001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745122, 8240000, 8745122, 8745121, 8745002, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745123, 8240000, 8745123, 8745121, 8745003, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745124, 8240000, 8745124, 8745121, 8745004, 'Константа', 'УстановитьСостояниеЧек', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745125, 8240000, 8745125, 8745121, 8745005, 'Параметры', 'ИмяПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745126, 8150000, 8745126, 8745120, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745127, 8240000, 8745127, 8745126, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745128, 8240000, 8745128, 8745126, 8745018, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745129, 8150000, 8745129, 8745120, 'Модель', 'Разблокировать', 8745025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745130, 8240000, 8745130, 8745129, 8745026, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745131, 8240000, 8745131, 8745129, 8745027, 'Параметры', 'Значение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745132, 37038, 8745132, 8745034, 'Платформа.ПанельПараметров.Параметр.ПикЛистРасш.СвязьСМоделью', 'Строка расширенного списка и параметр');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745133, 8150000, 8745133, 8745132, 'Представление', 'УстановитьЗначение', 8745001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745134, 8240000, 8745134, 8745133, 8745002, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745135, 8240000, 8745135, 8745133, 8745003, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745136, 8240000, 8745136, 8745133, 8745004, 'Константа', 'УстановитьЗначение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745137, 8240000, 8745137, 8745133, 8745005, 'Параметры', 'ИмяПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745138, 8150000, 8745138, 8745132, 'Модель', 'УстановитьЗначениеПараметра', 8745013);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745139, 8240000, 8745139, 8745138, 8745014, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745140, 8240000, 8745140, 8745138, 8745015, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745141, 8150000, 8745141, 8745132, 'Модель', 'УстановитьЗаголовокПараметра', 8745016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745142, 8240000, 8745142, 8745141, 8745017, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745143, 8240000, 8745143, 8745141, 8745018, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745144, 8150000, 8745144, 8745132, 'Модель', 'Разблокировать', 8745025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745145, 8240000, 8745145, 8745144, 8745026, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745146, 8240000, 8745146, 8745144, 8745027, 'Параметры', 'Значение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745147, 8150000, 8745147, 8745132, 'Модель', 'УстановитьСписокЗначенийПараметра', 8745028);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745148, 8240000, 8745148, 8745147, 8745029, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745149, 8240000, 8745149, 8745147, 8745030, 'Параметры', 'СписокЗначений', 0);
/* The own handler of the parameter records: the text a row sends becomes
   the value of the parameter (the records of the templates assembly, so that every
   parameter made from a template has it, and those of "Демо.ПараметрыЗаявок"
   but its enumeration, whose value its flag rows give). */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745150, 8150000, 8745150, 8640110, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745151, 8240000, 8745151, 8745150, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745152, 8240000, 8745152, 8745150, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745153, 8150000, 8745153, 8640111, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745154, 8240000, 8745154, 8745153, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745155, 8240000, 8745155, 8745153, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745156, 8150000, 8745156, 8640112, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745157, 8240000, 8745157, 8745156, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745158, 8240000, 8745158, 8745156, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745159, 8150000, 8745159, 8640113, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745160, 8240000, 8745160, 8745159, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745161, 8240000, 8745161, 8745159, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745162, 8150000, 8745162, 8640114, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745163, 8240000, 8745163, 8745162, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745164, 8240000, 8745164, 8745162, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745165, 8150000, 8745165, 8640115, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745166, 8240000, 8745166, 8745165, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745167, 8240000, 8745167, 8745165, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745168, 8150000, 8745168, 8640116, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745169, 8240000, 8745169, 8745168, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745170, 8240000, 8745170, 8745168, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745171, 8150000, 8745171, 8640119, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745172, 8240000, 8745172, 8745171, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745173, 8240000, 8745173, 8745171, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745174, 8150000, 8745174, 8640120, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745175, 8240000, 8745175, 8745174, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745176, 8240000, 8745176, 8745174, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745177, 8150000, 8745177, 8640121, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745178, 8240000, 8745178, 8745177, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745179, 8240000, 8745179, 8745177, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745180, 8150000, 8745180, 8640122, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745181, 8240000, 8745181, 8745180, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745182, 8240000, 8745182, 8745180, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745183, 8150000, 8745183, 8640123, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745184, 8240000, 8745184, 8745183, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745185, 8240000, 8745185, 8745183, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745186, 8150000, 8745186, 8640210, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745187, 8240000, 8745187, 8745186, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745188, 8240000, 8745188, 8745186, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745189, 8150000, 8745189, 8640211, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745190, 8240000, 8745190, 8745189, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745191, 8240000, 8745191, 8745189, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745192, 8150000, 8745192, 8640212, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745193, 8240000, 8745193, 8745192, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745194, 8240000, 8745194, 8745192, 8745009, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745195, 8150000, 8745195, 8640214, '', 'УстановитьЗначение', 8745007);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745196, 8240000, 8745196, 8745195, 8745008, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745197, 8240000, 8745197, 8745195, 8745009, 'Параметры', 'Текст', 0);
/* The main bind of a panel and its model. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745198, 37038, 8745198, 8745034, 'Платформа.ПанельПараметров.СвязьПредставленияСМоделью', 'Панель параметров и её модель');
/* The screen "Демо.ПанельЗаявок": on the left the parameter panel
   "ПанельПараметров" over the panel model "Демо.ПараметрыЗаявок"
   ("МодельПараметров") and the button "Применить" below it, the grid of
   "Бюджет.Заявки" on the right. Its init pipeline opens the layer, hands
   it to the grid and builds the rows of the panel from the model: the add events
   of the panel run the row controllers by kind (the operator row of a
   numeric or string parameter first, then its value row), tie each row to
   its parameter in the main bind "СвязьПанели", and expand an enumeration
   into its flag rows. "Применить" reads the panel into constraint-result
   variables and reopens the layer with them. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8745199, 37001, 8745199, 'Платформа.Представления.ПанельПараметров', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8745200, 37021, 8745200, 'Демо.ПанельЗаявок.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8745201, 37021, 8745201, 'Демо.ПанельЗаявок.Слева', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8745202, 37001, 8745202, 'Демо.ПанельЗаявок.Представление', 1, 8745200, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8745203, 37004, 8745203, 'Слева', 8745202, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8745204, 37004, 8745204, 'ПанельПараметров', 8745202, 8745199, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8745205, 37004, 8745205, 'Применить', 8745202, 8260001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8745206, 37004, 8745206, 'grid', 8745202, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8745207, 37005, 8745207, 8745205, 8260013, 'Применить');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01)
  VALUES (8745208, 37003, 8745208, 'РазмерРазделителя', 8745199, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8745209, 37005, 8745209, 8745204, 8745208, '150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (8745210, 37022, 8745210, 8745200, 'Слева', 1, '', 'Представление', 8745201, 38008, 280);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8745211, 37022, 8745211, 8745200, 'grid', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8745212, 37022, 8745212, 8745201, 'ПанельПараметров', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8745213, 37022, 8745213, 8745201, 'Применить', 0, '', 'Представление', NULL, 38006, 28);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8745214, 37031, 8745214, 'Демо.ПанельЗаявок', 8745202);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8745215, 37032, 8745215, 8745214, 'Слой', '"Бюджет.Заявки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8745216, 37032, 8745216, 8745214, 'МодельПараметров', '"System.ParamsConstraint"."Демо.ПараметрыЗаявок".Объект', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8745217, 37032, 8745217, 8745214, 'СвязьПанели', '"System.ObjectBinds"."Платформа.ПанельПараметров.СвязьПредставленияСМоделью"', 20, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8745218, 37033, 8745218, 8745214, 'Заголовок', 'Заявки: панель параметров');
/* The row controllers of the add events of the panel and the tie of a row. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745219, 99000300, 8745219, 'Платформа.ПанельПараметров.ДобавитьПараметрЦелое', 0, 0, '8745219');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745220, 99000301, 8745220, 8745219, 'Представление', 'Object', 0, 1, '8745220');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745221, 99000301, 8745221, 8745219, 'МодельПараметра', 'Object', 0, 1, '8745221');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745222, 99000301, 8745222, 8745219, 'Результат', 'Object', 1, 0, '8745222');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745223, 99000300, 8745223, 'Платформа.ПанельПараметров.ДобавитьПараметрДробное', 0, 0, '8745223');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745224, 99000301, 8745224, 8745223, 'Представление', 'Object', 0, 1, '8745224');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745225, 99000301, 8745225, 8745223, 'МодельПараметра', 'Object', 0, 1, '8745225');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745226, 99000301, 8745226, 8745223, 'Результат', 'Object', 1, 0, '8745226');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745227, 99000300, 8745227, 'Платформа.ПанельПараметров.ДобавитьПараметрСтрока', 0, 0, '8745227');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745228, 99000301, 8745228, 8745227, 'Представление', 'Object', 0, 1, '8745228');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745229, 99000301, 8745229, 8745227, 'МодельПараметра', 'Object', 0, 1, '8745229');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745230, 99000301, 8745230, 8745227, 'Результат', 'Object', 1, 0, '8745230');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745231, 99000300, 8745231, 'Платформа.ПанельПараметров.ДобавитьПараметрДата', 0, 0, '8745231');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745232, 99000301, 8745232, 8745231, 'Представление', 'Object', 0, 1, '8745232');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745233, 99000301, 8745233, 8745231, 'МодельПараметра', 'Object', 0, 1, '8745233');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745234, 99000301, 8745234, 8745231, 'Результат', 'Object', 1, 0, '8745234');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745235, 99000300, 8745235, 'Платформа.ПанельПараметров.ДобавитьПараметрКлассификатор', 0, 0, '8745235');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745236, 99000301, 8745236, 8745235, 'Представление', 'Object', 0, 1, '8745236');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745237, 99000301, 8745237, 8745235, 'МодельПараметра', 'Object', 0, 1, '8745237');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745238, 99000301, 8745238, 8745235, 'Результат', 'Object', 1, 0, '8745238');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745239, 99000300, 8745239, 'Платформа.ПанельПараметров.ДобавитьПараметрФлаг', 0, 0, '8745239');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745240, 99000301, 8745240, 8745239, 'Представление', 'Object', 0, 1, '8745240');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745241, 99000301, 8745241, 8745239, 'МодельПараметра', 'Object', 0, 1, '8745241');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745242, 99000301, 8745242, 8745239, 'Результат', 'Object', 1, 0, '8745242');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745243, 99000300, 8745243, 'Платформа.ПанельПараметров.ДобавитьПараметрФлагРасш', 0, 0, '8745243');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745244, 99000301, 8745244, 8745243, 'Представление', 'Object', 0, 1, '8745244');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745245, 99000301, 8745245, 8745243, 'МодельПараметра', 'Object', 0, 1, '8745245');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745246, 99000301, 8745246, 8745243, 'Результат', 'Object', 1, 0, '8745246');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745247, 99000300, 8745247, 'Платформа.ПанельПараметров.ДобавитьПараметрСписок', 0, 0, '8745247');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745248, 99000301, 8745248, 8745247, 'Представление', 'Object', 0, 1, '8745248');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745249, 99000301, 8745249, 8745247, 'МодельПараметра', 'Object', 0, 1, '8745249');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745250, 99000301, 8745250, 8745247, 'Результат', 'Object', 1, 0, '8745250');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745251, 99000300, 8745251, 'Платформа.ПанельПараметров.ДобавитьПараметрПеречисление', 0, 0, '8745251');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745252, 99000301, 8745252, 8745251, 'Представление', 'Object', 0, 1, '8745252');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745253, 99000301, 8745253, 8745251, 'МодельПараметра', 'Object', 0, 1, '8745253');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745254, 99000301, 8745254, 8745251, 'Результат', 'Object', 1, 0, '8745254');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745255, 99000300, 8745255, 'Платформа.ПанельПараметров.ДобавитьПараметрСлой', 0, 0, '8745255');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745256, 99000301, 8745256, 8745255, 'Представление', 'Object', 0, 1, '8745256');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745257, 99000301, 8745257, 8745255, 'МодельПараметра', 'Object', 0, 1, '8745257');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745258, 99000301, 8745258, 8745255, 'Результат', 'Object', 1, 0, '8745258');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745259, 99000300, 8745259, 'Платформа.ПанельПараметров.ДобавитьПараметрОграничение', 0, 0, '8745259');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745260, 99000301, 8745260, 8745259, 'Представление', 'Object', 0, 1, '8745260');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745261, 99000301, 8745261, 8745259, 'МодельПараметра', 'Object', 0, 1, '8745261');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745262, 99000301, 8745262, 8745259, 'Результат', 'Object', 1, 0, '8745262');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745263, 99000300, 8745263, 'Платформа.ПанельПараметров.Параметр.Перечисление.ПостроитьПараметрыПеречисления', 0, 0, '8745263');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745264, 99000301, 8745264, 8745263, 'МодельПараметра', 'Object', 0, 1, '8745264');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745265, 99000301, 8745265, 8745263, 'Представление', 'Object', 0, 1, '8745265');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745266, 99000300, 8745266, 'Платформа.ПанельПараметров.СоединитьПодчиненнуюСвзяьСГлавной', 0, 0, '8745266');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745267, 99000301, 8745267, 8745266, 'Модель', 'Object', 0, 1, '8745267');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745268, 99000301, 8745268, 8745266, 'Представление', 'Object', 0, 1, '8745268');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745269, 99000301, 8745269, 8745266, 'Связь', 'Object', 0, 1, '8745269');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745270, 99000300, 8745270, 'Платформа.ПанельПараметров.ПредставлениеПостроитьПараметрыПоМодели', 0, 0, '8745270');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745271, 99000301, 8745271, 8745270, 'Модель', 'Object', 0, 1, '8745271');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745272, 99000301, 8745272, 8745270, 'Представление', 'Object', 0, 1, '8745272');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745273, 99000300, 8745273, 'Платформа.ПанельПараметров.СчитатьОграничения', 0, 0, '8745273');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745274, 99000301, 8745274, 8745273, 'Представление', 'Object', 0, 1, '8745274');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745275, 99000301, 8745275, 8745273, 'Модель', 'Object', 0, 1, '8745275');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745276, 99000301, 8745276, 8745273, 'Параметры', 'Object', 1, 0, '8745276');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745277, 8150000, 8745277, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраЦелое', 8745259, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745278, 8240000, 8745278, 8745277, 8745260, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745279, 8240000, 8745279, 8745277, 8745261, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745280, 8240000, 8745280, 8745277, 8745262, 'Параметры', 'ПараметрОграничения', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745281, 8150000, 8745281, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраЦелое', 8745219, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745282, 8240000, 8745282, 8745281, 8745220, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745283, 8240000, 8745283, 8745281, 8745221, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745284, 8240000, 8745284, 8745281, 8745222, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745285, 8150000, 8745285, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраЦелое', 8745266, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745286, 8240000, 8745286, 8745285, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745287, 8240000, 8745287, 8745285, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745288, 8240000, 8745288, 8745285, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745289, 8150000, 8745289, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДробное', 8745259, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745290, 8240000, 8745290, 8745289, 8745260, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745291, 8240000, 8745291, 8745289, 8745261, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745292, 8240000, 8745292, 8745289, 8745262, 'Параметры', 'ПараметрОграничения', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745293, 8150000, 8745293, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДробное', 8745223, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745294, 8240000, 8745294, 8745293, 8745224, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745295, 8240000, 8745295, 8745293, 8745225, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745296, 8240000, 8745296, 8745293, 8745226, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745297, 8150000, 8745297, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДробное', 8745266, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745298, 8240000, 8745298, 8745297, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745299, 8240000, 8745299, 8745297, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745300, 8240000, 8745300, 8745297, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745301, 8150000, 8745301, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСтрока', 8745259, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745302, 8240000, 8745302, 8745301, 8745260, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745303, 8240000, 8745303, 8745301, 8745261, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745304, 8240000, 8745304, 8745301, 8745262, 'Параметры', 'ПараметрОграничения', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745305, 8150000, 8745305, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСтрока', 8745227, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745306, 8240000, 8745306, 8745305, 8745228, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745307, 8240000, 8745307, 8745305, 8745229, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745308, 8240000, 8745308, 8745305, 8745230, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745309, 8150000, 8745309, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСтрока', 8745266, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745310, 8240000, 8745310, 8745309, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745311, 8240000, 8745311, 8745309, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745312, 8240000, 8745312, 8745309, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745313, 8150000, 8745313, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДата', 8745231, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745314, 8240000, 8745314, 8745313, 8745232, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745315, 8240000, 8745315, 8745313, 8745233, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745316, 8240000, 8745316, 8745313, 8745234, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745317, 8150000, 8745317, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДата', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745318, 8240000, 8745318, 8745317, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745319, 8240000, 8745319, 8745317, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745320, 8240000, 8745320, 8745317, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745321, 8150000, 8745321, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраКлассификатор', 8745235, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745322, 8240000, 8745322, 8745321, 8745236, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745323, 8240000, 8745323, 8745321, 8745237, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745324, 8240000, 8745324, 8745321, 8745238, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745325, 8150000, 8745325, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраКлассификатор', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745326, 8240000, 8745326, 8745325, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745327, 8240000, 8745327, 8745325, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745328, 8240000, 8745328, 8745325, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745329, 8150000, 8745329, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлаг', 8745239, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745330, 8240000, 8745330, 8745329, 8745240, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745331, 8240000, 8745331, 8745329, 8745241, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745332, 8240000, 8745332, 8745329, 8745242, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745333, 8150000, 8745333, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлаг', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745334, 8240000, 8745334, 8745333, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745335, 8240000, 8745335, 8745333, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745336, 8240000, 8745336, 8745333, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745337, 8150000, 8745337, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлагРасш', 8745243, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745338, 8240000, 8745338, 8745337, 8745244, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745339, 8240000, 8745339, 8745337, 8745245, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745340, 8240000, 8745340, 8745337, 8745246, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745341, 8150000, 8745341, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлагРасш', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745342, 8240000, 8745342, 8745341, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745343, 8240000, 8745343, 8745341, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745344, 8240000, 8745344, 8745341, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745345, 8150000, 8745345, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраПикЛистРасш', 8745247, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745346, 8240000, 8745346, 8745345, 8745248, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745347, 8240000, 8745347, 8745345, 8745249, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745348, 8240000, 8745348, 8745345, 8745250, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745349, 8150000, 8745349, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраПикЛистРасш', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745350, 8240000, 8745350, 8745349, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745351, 8240000, 8745351, 8745349, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745352, 8240000, 8745352, 8745349, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745353, 8150000, 8745353, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСлой', 8745255, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745354, 8240000, 8745354, 8745353, 8745256, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745355, 8240000, 8745355, 8745353, 8745257, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745356, 8240000, 8745356, 8745353, 8745258, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745357, 8150000, 8745357, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСлой', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745358, 8240000, 8745358, 8745357, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745359, 8240000, 8745359, 8745357, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745360, 8240000, 8745360, 8745357, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745361, 8150000, 8745361, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметра', 8745251, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745362, 8240000, 8745362, 8745361, 8745252, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745363, 8240000, 8745363, 8745361, 8745253, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745364, 8240000, 8745364, 8745361, 8745254, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745365, 8150000, 8745365, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметра', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745366, 8240000, 8745366, 8745365, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745367, 8240000, 8745367, 8745365, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745368, 8240000, 8745368, 8745365, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8745369, 8150000, 8745369, 8745214, 'Представление.ПанельПараметров', 'ДобавлениеПараметра', 8745263, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745370, 8240000, 8745370, 8745369, 8745265, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745371, 8240000, 8745371, 8745369, 8745264, 'Параметры', 'МодельПараметра', 0);
/* The init pipeline: the layer opened and given to the grid, then the rows of the panel. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8745372, 99000302, 8745372, 8745214, 8350001, 'ОткрытьСлой', 50, '8745372');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745373, 99000303, 8745373, 8745372, 8350002, 'Контейнер', 'Слой', 0, '8745373');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8745374, 99000302, 8745374, 8745214, 8350003, 'ДанныеВГрид', 40, '8745374');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745375, 99000303, 8745375, 8745374, 8350004, 'Контейнер', 'Представление.grid', 0, '8745375');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745376, 99000303, 8745376, 8745374, 8350005, 'Контейнер', 'Слой', 0, '8745376');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8745377, 99000302, 8745377, 8745214, 8745270, 'ПостроитьПанель', 30, '8745377');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745378, 99000303, 8745378, 8745377, 8745271, 'Контейнер', 'МодельПараметров', 0, '8745378');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745379, 99000303, 8745379, 8745377, 8745272, 'Контейнер', 'Представление.ПанельПараметров', 0, '8745379');
/* "Применить": the panel read, the layer reopened with what it gave. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8745380, 99000300, 8745380, 'Демо.ПанельЗаявок.Применить', 1, 0, '8745380');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745381, 99000301, 8745381, 8745380, 'Модель', 'Object', 0, 1, '8745381');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745382, 99000301, 8745382, 8745380, 'Представление', 'Object', 0, 1, '8745382');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8745383, 99000301, 8745383, 8745380, 'Слой', 'Object', 0, 1, '8745383');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8745384, 99000302, 8745384, 8745380, 8745273, 'СчитатьПанель', 20, '8745384');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745385, 99000303, 8745385, 8745384, 8745274, 'Параметры', 'Представление', 0, '8745385');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745386, 99000303, 8745386, 8745384, 8745275, 'Параметры', 'Модель', 0, '8745386');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745387, 99000303, 8745387, 8745384, 8745276, 'Параметры', 'Параметры', 1, '8745387');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8745388, 99000302, 8745388, 8745380, 8480008, 'ОткрытьСлой', 10, '8745388');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745389, 99000303, 8745389, 8745388, 8480009, 'Параметры', 'Слой', 0, '8745389');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8745390, 99000303, 8745390, 8745388, 8480016, 'Параметры', 'Параметры', 0, '8745390');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8745391, 8150000, 8745391, 8745214, 'Представление.Применить', 'Клик', 8745380);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745392, 8240000, 8745392, 8745391, 8745381, 'Контейнер', 'МодельПараметров', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745393, 8240000, 8745393, 8745391, 8745382, 'Контейнер', 'Представление.ПанельПараметров', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8745394, 8240000, 8745394, 8745391, 8745383, 'Контейнер', 'Слой', 0);

/* The demo wizard "Демо.МастерВыгрузки": one step, the screen
   "Демо.ЭкранВыгрузки", whose parameter model "МодельПараметров" (the
   collection "Демо.ПараметрыВыгрузки") gets, by the screen's init pipeline,
   the parameters Целое, Дата, Флаг, Папка and Файл and is then tied to the
   panel "ПанельПараметров" by the bind "СвязьПараметров".
   Identifiers 8610600-8610699. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8610600, 8610500, 8610600, 'Демо.ПараметрыВыгрузки');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8610601, 8150020, 8610601, 'Демо.ПанельИМодельПараметров');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8610602, 8150040, 8610602, 8610601, 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8610603, 8150040, 8610603, 8610601, 'Модель');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8610604, 37038, 8610604, 8610601, 'Демо.СвязьПараметровВыгрузки', 'Панель параметров выгрузки и её модель');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610610, 37001, 8610610, 'Платформа.Представления.ПанельПараметровНовая', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610620, 37021, 8610620, 'Демо.ШагВыгрузки.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8610621, 37022, 8610621, 8610620, 'Пояснение', 0, '', 'Представление', NULL, 38005, 32);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8610622, 37022, 8610622, 8610620, 'ПанельПараметров', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610630, 37001, 8610630, 'Демо.ШагВыгрузки', 1, 8610620, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610631, 37004, 8610631, 'Пояснение', 8610630, 38012, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8610632, 37005, 8610632, 8610631, 38021, 'Укажите, что выгрузить и куда.');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8610633, 37004, 8610633, 'ПанельПараметров', 8610630, 8610610, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8610640, 37031, 8610640, 'Демо.ЭкранВыгрузки', 8610630);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610641, 37032, 8610641, 8610640, 'МодельПараметров', '"Демо.ПараметрыВыгрузки"', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8610642, 37032, 8610642, 8610640, 'СвязьПараметров', '"Демо.СвязьПараметровВыгрузки"', 20, 1, 'Фабрика');
/* The two controllers of the screen's init pipeline. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610650, 99000300, 8610650, 'Платформа.ПараметрыОграничений.Параметр.ДобавитьПараметрВМодель', 0, 0, '8610650');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610651, 99000301, 8610651, 8610650, 'Представление', 'Object', 0, 1, '8610651');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610652, 99000301, 8610652, 8610650, 'Имя', 'String', 0, 1, '8610652');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610653, 99000301, 8610653, 8610650, 'Идентификатор', 'String', 0, 1, '8610653');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610654, 99000301, 8610654, 8610650, 'Тип', 'String', 0, 0, '8610654');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610655, 99000301, 8610655, 8610650, 'Расширение', 'String', 0, 0, '8610655');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8610656, 99000300, 8610656, 'Платформа.ПараметрыОграничений.ИнициализацияИСвязьМоделиИПредставленияПараметров', 0, 0, '8610656');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8610657, 99000301, 8610657, 8610656, 'Представление', 'Object', 0, 1, '8610657');
/* The init pipeline of the screen: the five parameters, then the tie. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610660, 99000302, 8610660, 8610640, 8610650, 'ПараметрСтрок', 90, '8610660');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610661, 99000303, 8610661, 8610660, 8610651, 'Контейнер', 'Интерфейс', 0, '8610661');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610662, 99000303, 8610662, 8610660, 8610652, 'Константа', 'Количество строк', 0, '8610662');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610663, 99000303, 8610663, 8610660, 8610653, 'Константа', 'Строк', 0, '8610663');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610664, 99000303, 8610664, 8610660, 8610654, 'Константа', 'Целое', 0, '8610664');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610665, 99000302, 8610665, 8610640, 8610650, 'ПараметрДата', 80, '8610665');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610666, 99000303, 8610666, 8610665, 8610651, 'Контейнер', 'Интерфейс', 0, '8610666');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610667, 99000303, 8610667, 8610665, 8610652, 'Константа', 'Дата выгрузки', 0, '8610667');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610668, 99000303, 8610668, 8610665, 8610653, 'Константа', 'Дата', 0, '8610668');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610669, 99000303, 8610669, 8610665, 8610654, 'Константа', 'Дата', 0, '8610669');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610670, 99000302, 8610670, 8610640, 8610650, 'ПараметрТолькоУтвержденные', 70, '8610670');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610671, 99000303, 8610671, 8610670, 8610651, 'Контейнер', 'Интерфейс', 0, '8610671');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610672, 99000303, 8610672, 8610670, 8610652, 'Константа', 'Только утверждённые', 0, '8610672');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610673, 99000303, 8610673, 8610670, 8610653, 'Константа', 'ТолькоУтвержденные', 0, '8610673');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610674, 99000303, 8610674, 8610670, 8610654, 'Константа', 'Флаг', 0, '8610674');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610675, 99000302, 8610675, 8610640, 8610650, 'ПараметрПапка', 60, '8610675');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610676, 99000303, 8610676, 8610675, 8610651, 'Контейнер', 'Интерфейс', 0, '8610676');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610677, 99000303, 8610677, 8610675, 8610652, 'Константа', 'Папка выгрузки', 0, '8610677');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610678, 99000303, 8610678, 8610675, 8610653, 'Константа', 'Папка', 0, '8610678');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610679, 99000303, 8610679, 8610675, 8610654, 'Константа', 'Папка', 0, '8610679');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610680, 99000302, 8610680, 8610640, 8610650, 'ПараметрСхема', 50, '8610680');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610681, 99000303, 8610681, 8610680, 8610651, 'Контейнер', 'Интерфейс', 0, '8610681');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610682, 99000303, 8610682, 8610680, 8610652, 'Константа', 'Файл схемы', 0, '8610682');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610683, 99000303, 8610683, 8610680, 8610653, 'Константа', 'Схема', 0, '8610683');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610684, 99000303, 8610684, 8610680, 8610654, 'Константа', 'Файл', 0, '8610684');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610685, 99000303, 8610685, 8610680, 8610655, 'Константа', 'Схемы выгрузки (*.xml)|*.xml', 0, '8610685');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8610686, 99000302, 8610686, 8610640, 8610656, 'СвязьСПанелью', 10, '8610686');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8610687, 99000303, 8610687, 8610686, 8610657, 'Контейнер', 'Интерфейс', 0, '8610687');
/* The wizard. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, IntField03)
  VALUES (8610690, 37047, 8610690, 'Демо.МастерВыгрузки', 'Выгрузка: мастер', 360, 520, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8610691, 8610010, 8610691, 8610690, 8610640, 1, 'Параметры', 'Задайте параметры выгрузки и нажмите «Ок».');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8610692, 8150000, 8610692, 8610690, '', 'ДобавлениеСистемныхКнопок', 8610130);

/* Control relations. The request lines are checked by three rules: a
   line's sum must not pass 100 000 (hard), its quantity not pass 10 and its
   note must be filled (both soft); "vantor check Бюджет.Заявки.Строки"
   prints what each line gets. The control layer
   "Демо.Контроль.РасходыПоВидам" sums the lines by kind of expenses and
   holds a kind's sum to 150 000 (hard); it is registered as the control of
   the lines. Identifiers 8630000-8639999. */
INSERT INTO LayerControlRules (ID, RecordIndex, ControlRule, ControlMessage, SoftControl)
  VALUES (8630001, 1110, 'Сумма <= 100000', 'Сумма строки больше 100 000', 0);
INSERT INTO LayerControlRules (ID, RecordIndex, ControlRule, ControlMessage, SoftControl)
  VALUES (8630002, 1110, 'Количество <= 10', 'Количество больше 10', 1);
INSERT INTO LayerControlRules (ID, RecordIndex, ControlRule, ControlMessage, SoftControl)
  VALUES (8630003, 1110, 'Примечание <> ''''', 'Не заполнено примечание', 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8630100, 'Контроль расходов по видам', 1, 'CalcData', 0, 0, 'Демо.Контроль.РасходыПоВидам', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8630101, 8630100, 'ВидРасходов', 'Вид расходов', 'IntField00', 1, 1, NULL, NULL, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, Formula1, FieldPosition, Width)
  VALUES (8630102, 8630100, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, NULL,
          'ВзятьИз("Бюджет.Заявки.Строки","Сумма","ВидРасходов",да)', 20, 15);
INSERT INTO LayerControlRules (ID, RecordIndex, ControlRule, ControlMessage, SoftControl)
  VALUES (8630111, 8630100, 'Сумма <= 150000', 'Сумма по виду расходов больше 150 000', 0);
INSERT INTO LayerNeedControl (ID, LayerRef, ControlRef) VALUES (8630121, 1110, 8630100);
/* A demo accounting register: "Демо.РегистрРасходов" keeps the sums of
   requests by kind of expense and organization as delta records of its
   storage layer (accounting date REG_DATE as yyyymmdd, register state in
   DocStateRef, each dimension with an index field). Its import scheme takes
   the lines of "Бюджет.Заявки": a draft (or a request without a state)
   counts in state 1, an approved request in state 2. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1200, 'Регистр расходов (хранение)', 2, 'LayerData', 0, 0, 'Демо.РегистрРасходов.Хранение', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2201, 1200, 'REG_DATE', 'Учётная дата', 'IntField00', 1, 0, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2202, 1200, 'ВидРасходов', 'Вид расходов', 'IntField01', 1, 0, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2203, 1200, 'Организация', 'Организация', 'IntField02', 1, 0, 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2204, 1200, 'ИндексВида', 'Индекс вида', 'IntField03', 1, 0, 40, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2205, 1200, 'ИндексОрганизации', 'Индекс организации', 'IntField04', 1, 0, 50, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (2206, 1200, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 60, 15);
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22)
  VALUES (19201, 99000104, 10, 'Демо.РегистрРасходов', 'Демо.РегистрРасходов.Хранение', 'Сумма');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22)
  VALUES (19202, 99000105, 10, 10, 'Вид', 'ИндексВида', 'ВидРасходов', 1);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22)
  VALUES (19203, 99000105, 11, 10, 'Организация', 'ИндексОрганизации', 'Организация', 1);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20)
  VALUES (19204, 99000106, 10, 10, 1, 'Черновик');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20)
  VALUES (19205, 99000106, 11, 10, 2, 'Утверждено');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19206, 99000107, 10, 10, 'Бюджет.Заявки', 'Организация=Организация');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19207, 99000108, 10, 10, 'Черновик', '1');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19208, 99000108, 11, 10, 'Утверждён', '2');
/* A request not yet in a workflow (no state) counts as a draft. */
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21)
  VALUES (19210, 99000108, 12, 10, '', '1');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, IntField22, StrField22, StrField23)
  VALUES (19209, 99000109, 10, 10, 'Строки', 'ВидРасходов=ВидРасходов', 1, NULL, '$Register.Dim.*');
/* Its journal: three deltas over two combinations. */
INSERT INTO LayerData (ID, LayerRef, DocStateRef, IntField00, IntField01, IntField02, IntField03, IntField04, FloatField00)
  VALUES (19211, 1200, 2, 20240115, 10001, 10102, 1, 1, 100000.00);
INSERT INTO LayerData (ID, LayerRef, DocStateRef, IntField00, IntField01, IntField02, IntField03, IntField04, FloatField00)
  VALUES (19212, 1200, 2, 20240201, 10001, 10102, 1, 1, 50000.00);
INSERT INTO LayerData (ID, LayerRef, DocStateRef, IntField00, IntField01, IntField02, IntField03, IntField04, FloatField00)
  VALUES (19213, 1200, 1, 20240201, 10004, 10103, 2, 2, 42000.00);

/* The storage of the register "Демо.Регистр" (its journal is empty): the
   accounting date, the two dimensions' fields, the index of the request
   dimension and the fields its import schemes fill. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (1210, 'Регистр заявок (хранение)', 2, 'LayerData', 0, 0, 'Демо.Регистр.Хранение', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2211, 1210, 'REG_DATE', 'Учётная дата', 'IntField00', 1, 0, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2212, 1210, 'ВидРасходов', 'Вид расходов', 'IntField01', 1, 0, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2213, 1210, 'Заявка', 'Заявка', 'IntField02', 1, 0, 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (2214, 1210, 'ИндексЗаявки', 'Индекс заявки', 'IntField03', 1, 0, 40, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (2215, 1210, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 50, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, FieldPosition, Width)
  VALUES (2216, 1210, 'Количество', 'Количество', 'FloatField01', 2, 2, 'sum', 60, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (2217, 1210, 'Единица', 'Единица', 'StrField00', 3, 0, 32, 70, 8);

/* Sums of a layer's money fields: "Демо.СметыПоСтатьям" has the column
   group "Расходы" (position 1000) over the money fields "Оплата труда"
   (1230) and "Закупки" (1240), and a hidden money field. Identifiers
   8876000-8876999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8876000, 'Сметы по статьям', 1, 'LayerData', 0, 0, 'Демо.СметыПоСтатьям', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876001, 8876000, 'Учреждение', 'Учреждение', 'StrField00', 3, 1, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876002, 8876000, 'Расходы', 'Расходы', 'StrField01', 3, 2, 20, 1000, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8876003, 8876000, 'ОплатаТруда', 'Оплата труда', 'FloatField00', 4, 2, 1230, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8876004, 8876000, 'Закупки', 'Закупки', 'FloatField01', 4, 2, 1240, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Hidden)
  VALUES (8876005, 8876000, 'Резерв', 'Резерв', 'FloatField02', 4, 2, 2000, 15, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, FloatField00, FloatField01, FloatField02) VALUES (8876101, 8876000, 'Управление казначейства', 300000.00, 45000.50, 1.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, FloatField00, FloatField01, FloatField02) VALUES (8876102, 8876000, 'Отдел учёта', 90000.00, 12500.25, 1.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, FloatField00, FloatField01, FloatField02) VALUES (8876103, 8876000, 'Школа № 1', 610000.00, 98000.00, 1.00);
/* The export and import schemes the layer view offers for a layer: "Код",
   "Наименование", the layer's alias ("СлойДанных", empty for every layer)
   and "Разрешить". */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8876200, 'Схемы экспорта слоёв', 1, 'LayerData', 0, 0, 'Платформа.Слои.ЭкспортИмпорт.КонфигурацияЭкспорта', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876201, 8876200, 'Код', 'Код', 'IntField00', 1, 0, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876202, 8876200, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876203, 8876200, 'СлойДанных', 'СлойДанных', 'StrField01', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876204, 8876200, 'Разрешить', 'Разрешить', 'IntField01', 1, 0, NULL, 40, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8876300, 'Схемы импорта слоёв', 1, 'LayerData', 0, 0, 'Платформа.Слои.ЭкспортИмпорт.КонфигурацияИмпорта', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876301, 8876300, 'Код', 'Код', 'IntField00', 1, 0, NULL, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876302, 8876300, 'Наименование', 'Наименование', 'StrField00', 3, 0, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876303, 8876300, 'СлойДанных', 'СлойДанных', 'StrField01', 3, 0, 255, 30, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8876304, 8876300, 'Разрешить', 'Разрешить', 'IntField01', 1, 0, NULL, 40, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01) VALUES (8876201, 8876200, 1, 'Сметы в XML', 'Демо.СметыПоСтатьям', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01) VALUES (8876202, 8876200, 2, 'Сметы в таблицу', 'Демо.СметыПоСтатьям', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01) VALUES (8876203, 8876200, 3, 'Отключённая схема', 'Демо.СметыПоСтатьям', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01) VALUES (8876204, 8876200, 9, 'Любой слой в XML', '', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01) VALUES (8876301, 8876300, 1, 'Сметы из XML', 'Демо.СметыПоСтатьям', 1);

/* The screen "Демо.ЗаявкиПоСостояниям": the requests grouped by their
   state. The view of the request lines (a table editor with its grid); the
   init pipeline opens the layer, hands its dataset to the grid, asks for a
   grouping manager on the grid (kept in the screen as
   "МенеджерГруппировки") and gives it the grouping columns "Состояние".
   Identifiers 8877000-8877999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8877000, 37031, 8877000, 'Демо.ЗаявкиПоСостояниям', 8250004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8877001, 37032, 8877001, 8877000, 'Слой', '"Бюджет.Заявки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8877002, 37033, 8877002, 8877000, 'Заголовок', 'Заявки по состояниям');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8877010, 99000300, 8877010, 'Платформа.Представления.Грид.Группировка.СоздатьМенеджерГруппировок', 0, 0, '8877010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8877011, 99000301, 8877011, 8877010, 'Грид', 'Object', 0, 1, '8877011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8877012, 99000301, 8877012, 8877010, 'МенеджерГруппировки', 'Object', 1, 0, '8877012');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8877020, 99000302, 8877020, 8877000, 8350001, 'ОткрытьСлой', 40, '8877020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877021, 99000303, 8877021, 8877020, 8350002, 'Контейнер', 'Слой', 0, '8877021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8877030, 99000302, 8877030, 8877000, 8350003, 'ДанныеВГрид', 30, '8877030');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877031, 99000303, 8877031, 8877030, 8350004, 'Контейнер', 'Представление.grid', 0, '8877031');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877032, 99000303, 8877032, 8877030, 8350005, 'Контейнер', 'Слой', 0, '8877032');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8877040, 99000302, 8877040, 8877000, 8877010, 'МенеджерГруппировки', 20, '8877040');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877041, 99000303, 8877041, 8877040, 8877011, 'Контейнер', 'Представление.grid', 0, '8877041');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877042, 99000303, 8877042, 8877040, 8877012, 'Контейнер', 'МенеджерГруппировки', 1, '8877042');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8877050, 99000302, 8877050, 8877000, 8250080, 'Группировка', 10, '8877050');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877051, 99000303, 8877051, 8877050, 8250081, 'Контейнер', 'МенеджерГруппировки', 0, '8877051');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877052, 99000303, 8877052, 8877050, 8250082, 'Константа', 'ПоляГруппировки', 0, '8877052');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877053, 99000303, 8877053, 8877050, 8250083, 'Константа', 'Состояние', 0, '8877053');

/* Links to a document. The system layer "Платформа.Слои.ОписанияПолей"
   shows the field descriptions of every layer (the table LayerFields): the
   search for the records that refer to a document reads which layers point
   at the document's layer. "Демо.ЛимитыПоВидам" points at the kinds of
   expenses twice: its reference "Вид" (its mapped field КодВида takes the
   kind's Код) and its detail declaration "Виды" (the kinds whose Код is
   the limit's КодВида). So the kind with Код 1 has a link of code 0 and one
   of code 1. All the columns of the field descriptions are stored ones
   (role 1); the layer-description editor edits them. Identifiers 99000117 (layer) and 8877000-8877999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (99000117, 'Описания полей', 99000000, 'LayerFields', 0, 0, 'Платформа.Слои.ОписанияПолей', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877001, 99000117, 'СлойИД', 'СлойИД', 'RecordIndex', 1, 1, NULL, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877002, 99000117, 'ИмяПоля', 'ИмяПоля', 'FieldName', 3, 1, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877003, 99000117, 'ТипПоля', 'ТипПоля', 'FieldType', 1, 1, NULL, 30, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877004, 99000117, 'РольПоля', 'РольПоля', 'FieldRole', 1, 1, NULL, 40, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877005, 99000117, 'ИмяСубТипа', 'ИмяСубТипа', 'ClsName', 3, 1, 255, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877006, 99000117, 'ТипРазыменовки', 'ТипРазыменовки', 'LinkedName', 3, 1, 255, 60, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877007, 99000117, 'ГлавноеПолеИД', 'ГлавноеПолеИД', 'LinkedField', 1, 1, NULL, 70, 10);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8877100, 'Лимиты по видам расходов', 1, 'LayerData', 0, 0, 'Демо.ЛимитыПоВидам', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, Hidden)
  VALUES (8877101, 8877100, 'Вид', 'Вид расходов', NULL, 13, 5, 'НСИ.ВидыРасходов', 10, 20, 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, LinkedField, LinkedName, FieldPosition, Width, Required, NaturalKey)
  VALUES (8877102, 8877100, 'КодВида', 'Код вида расходов', 'IntField00', 1, 1, 8877101, 'Код', 20, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8877103, 8877100, 'Лимит', 'Лимит, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, FieldPosition, Hidden)
  VALUES (8877104, 8877100, 'Виды', 'Виды расходов лимита', NULL, 14, 5, 'НСИ.ВидыРасходов', 'Код=КодВида', 40, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey) VALUES (8877201, 8877100, 1, 500000.00, '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey) VALUES (8877202, 8877100, 4, 20000.00, '4');

/* The links window "Демо.СсылкиНаДокумент" (caption "Ссылки на
   документ"): the view of the table editor with its grid over the links
   layer "Демо.СсылкиНаДокумент.Линки"; its init pipeline writes the links
   it is given ("Линки") into the layer
   ("Платформа.Слои.ЛинкиКДокументу.ЗаписатьЛинкиВСлой", first) and hands
   the layer's dataset to the grid. "vantor show doc-links" opens it through
   "Платформа.Слои.ЛинкиКДокументу.ПоказМодальногоОкна". */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8877300, 'Ссылки на документ', 1, 'LayerData', 0, 0, 'Демо.СсылкиНаДокумент.Линки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877301, 8877300, 'ВидДокумента', 'Вид документа', 'StrField00', 3, 1, 255, 10, 25);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877302, 8877300, 'ПутьКДокументу', 'Документ', 'StrField01', 3, 1, 1000, 20, 40);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877303, 8877300, 'ВидСвязи', 'Вид связи', 'StrField02', 3, 1, 50, 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877304, 8877300, 'КодВидСвязи', 'Код связи', 'IntField00', 1, 1, NULL, 40, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8877305, 8877300, 'Версия', 'Версия', 'IntField01', 1, 1, NULL, 50, 6);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8877310, 37031, 8877310, 'Демо.СсылкиНаДокумент', 8250004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8877311, 37032, 8877311, 8877310, 'Слой', '"Демо.СсылкиНаДокумент.Линки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8877312, 37033, 8877312, 8877310, 'Заголовок', 'Ссылки на документ');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8877313, 37033, 8877313, 8877310, 'Представление.Выравнивание', 'alClient');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8877320, 99000300, 8877320, 'Платформа.Слои.ЛинкиКДокументу.ЗаписатьЛинкиВСлой', 0, 0, '8877320');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8877321, 99000301, 8877321, 8877320, 'Линки', 'Object', 0, 1, '8877321');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8877322, 99000301, 8877322, 8877320, 'Слой', 'Object', 0, 1, '8877322');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8877330, 99000302, 8877330, 8877310, 8877320, 'ЗаписатьЛинки', 50, '8877330');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877331, 99000303, 8877331, 8877330, 8877321, 'Контейнер', 'Линки', 0, '8877331');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877332, 99000303, 8877332, 8877330, 8877322, 'Контейнер', 'Слой', 0, '8877332');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8877335, 99000302, 8877335, 8877310, 8350003, 'ДанныеВГрид', 30, '8877335');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877336, 99000303, 8877336, 8877335, 8350004, 'Контейнер', 'Представление.grid', 0, '8877336');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8877337, 99000303, 8877337, 8877335, 8350005, 'Контейнер', 'Слой', 0, '8877337');
/* Draft limits grouped into the approved ones: "Демо.ЛимитыПроект" and
   "Демо.ЛимитыУтвержденные" keep sums by kind of expense (natural key
   "Код"); "Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя" moves the
   draft's changed rows (or all of them) into the approved limits and saves
   them. Identifiers 8677000-8677099. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8677000, 'Проект лимитов', 1, 'LayerData', 0, 0, 'Демо.ЛимитыПроект', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8677001, 8677000, 'Код', 'Вид расходов', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8677002, 8677000, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 20, 15);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8677010, 'Утверждённые лимиты', 1, 'LayerData', 0, 0, 'Демо.ЛимитыУтвержденные', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8677011, 8677010, 'Код', 'Вид расходов', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8677012, 8677010, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 20, 15);
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey) VALUES (8677101, 8677000, 10001, 120000.00, '10001');
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey) VALUES (8677102, 8677000, 10004, 30000.00, '10004');
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey) VALUES (8677111, 8677010, 10001, 100000.00, '10001');

/* A coded handbook shown as a tree in the handbook selection form: the code
   "Код" with the mask "0.00" (a level per group of digits) and the field
   "Name" (both key fields, so both are searched and the long name may be
   edited in the text editor of a grid). The group 100 has no record of its own (the form inserts a
   fictive node for it); 200 has one. Identifiers 8950000-8950099. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8950000, 'Статьи расходов', 1, 'LayerData', 0, 0, 'Демо.СтатьиРасходов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Mask, FieldPosition, Width, Required, NaturalKey)
  VALUES (8950001, 8950000, 'Код', 'Код статьи', 'StrField00', 3, 1, 10, '0.00', 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8950002, 8950000, 'Name', 'Наименование', 'StrField01', 3, 1, 255, 20, 40);
/* The months of the year an item is paid in: a multi-number value (type 20)
   edited in its own dialog from a grid's edit button. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8950003, 8950000, 'Месяцы', 'Месяцы оплаты', 'StrField02', 20, 1, 100, 30, 12);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8950011, 8950000, '101', 'Оплата труда', '101');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8950012, 8950000, '102', 'Начисления "на" оплату', '102');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8950013, 8950000, '200', 'Закупки', '200');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey) VALUES (8950014, 8950000, '201', 'Услуги связи', '1, 4,9', '201');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8950015, 8950000, '202', 'Транспорт', '202');

/* Record links of request З-002: it came from the previous version of
   request З-001 (type 2), it was changed by an amendment of its
   organisation (type 6), and line 11103 was produced from it (type 3);
   the organisation is in turn linked to the request's line 11104 (type 1),
   one level further down in the links window. Identifiers 8877100-8877199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04, IntField06, CreateDate, CreaterUser)
  VALUES (8877101, 99000020, 11002, 1100, 11001, 1100, 2, '2024-02-01 09:00:00', 'ivanov');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04, IntField06, CreateDate, CreaterUser)
  VALUES (8877102, 99000020, 11002, 1100, 10103, 1010, 6, '2024-02-02 09:00:00', 'ivanov');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04, IntField06, CreateDate, CreaterUser)
  VALUES (8877103, 99000020, 11103, 1110, 11002, 1100, 3, '2024-02-03 09:00:00', 'ivanov');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04, IntField06, CreateDate, CreaterUser)
  VALUES (8877104, 99000020, 10103, 1010, 11104, 1110, 1, '2024-02-04 09:00:00', 'ivanov');

/* The workplace's reference books: organisations, their accounts and
   banks, a few classifiers and the workplace setting 85 (organisations of
   type 20600 are offered too while it is 0). */
INSERT INTO Organizations (ID, INN, INN20, NAME, ShortName, ORGTYPECLS, Org_Type, CITY, FUID) VALUES (1, 7701000001, '770101001', 'Управление казначейства', 'УК', 1, 20100, 'Москва', 501);
INSERT INTO Organizations (ID, INN, INN20, NAME, ShortName, ORGTYPECLS, Org_Type, CITY, FUID) VALUES (2, 7701000002, '770101002', 'Школа № 1', 'Школа 1', 2, 20600, 'Москва', 502);
INSERT INTO Organizations (ID, INN, INN20, NAME, ShortName, ORGTYPECLS, Org_Type, CITY, FUID) VALUES (3, 7701000002, '770102002', 'Школа № 1, филиал', 'Филиал', 2, 20600, 'Тверь', 503);
INSERT INTO Organizations (ID, INN, INN20, NAME, ShortName, ORGTYPECLS, Org_Type, CITY, FUID) VALUES (4, 5001000004, NULL, 'Больница № 4', 'Больница', 3, 20100, 'Химки', 504);
INSERT INTO Banks (ID, BankName, MFO, Cor) VALUES (1, 'ГРКЦ ГУ Банка России', '044525000', '30101810000000000000');
INSERT INTO Banks (ID, BankName, MFO, Cor) VALUES (2, 'Отделение Тверь', '042809001', '30101810100000000679');
INSERT INTO Accounts (ID, Org_Ref, Acc, Bank_Ref, BankName, BankDepNumber, FacialCode) VALUES (11, 1, '40201810000000000001', 1, 'ГРКЦ ГУ Банка России', '001', '01100001');
INSERT INTO Accounts (ID, Org_Ref, Acc, Bank_Ref, BankName, BankDepNumber, FacialCode) VALUES (12, 2, '40201810000000000002', 2, 'Отделение Тверь', '002', '01100002');
INSERT INTO Accounts (ID, Org_Ref, Acc, Bank_Ref, BankName, BankDepNumber, FacialCode) VALUES (13, 2, '40201810000000000003', NULL, NULL, '003', '01100003');
INSERT INTO FinType (ID, Code, Name) VALUES (1, '1', 'Бюджетные средства');
INSERT INTO FinType (ID, Code, Name) VALUES (2, '2', 'Внебюджетные средства');
INSERT INTO MeansType (ID, Code, Name) VALUES (1, '01', 'Собственные средства');
INSERT INTO NotifyTypes (ID, Code, Name) VALUES (1, '10', 'Уведомление о бюджетных ассигнованиях');
INSERT INTO NotifyTypes (ID, Code, Name) VALUES (2, '20', 'Уведомление о лимитах');
INSERT INTO KESRSubCode (ID, Code, Name) VALUES (1, '211', 'Заработная плата');
INSERT INTO KESRSubCode (ID, Code, Name) VALUES (2, '213', 'Начисления на оплату труда');
INSERT INTO KD (ID, KDValue, Name) VALUES (1, '10102010010000110', 'Налог на доходы физических лиц');
INSERT INTO KD (ID, KDValue, Name) VALUES (2, '11105010040000120', 'Арендная плата за землю');
INSERT INTO HostSettings (ObjectID, SettingNo, SettingValue) VALUES (-1, 85, '0');

/* The budget-classification tree: one record per combination of
   classifier codes; the structure list names the tree's key columns in
   order (the other classifier columns are hidden); the binding layer binds
   tree records to personal accounts. "Демо.РасходыПоБК" takes its codes
   from the tree. Identifiers 8960000-8960999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8960000, 'Дерево БК', 1, 'LayerData', 0, 0, 'Классификаторы.СтруктураБК.ДеревоБК', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8960100, 'Список полей дерева БК', 1, 'LayerData', 0, 0, 'Классификаторы.СтруктураБК.СписокПолей', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8960200, 'Привязка БК к лицевым счетам', 1, 'LayerData', 0, 0, 'Классификаторы.СтруктураБК.ПривязкаБКкЛицевымСчетам', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8960300, 'Расходы по БК', 1, 'LayerData', 0, 0, 'Демо.РасходыПоБК', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Mask)
  VALUES (8960001, 8960000, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 6, '0000');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Mask)
  VALUES (8960002, 8960000, 'ЦелеваяСтатья', 'Целевая статья', 'IntField01', 1, 1, 20, 10, '0000000');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Mask)
  VALUES (8960003, 8960000, 'ВидРасходов', 'Вид расходов', 'IntField02', 1, 1, 30, 6, '000');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Mask)
  VALUES (8960004, 8960000, 'КОСГУ', 'КОСГУ', 'IntField03', 1, 1, 40, 6, '000');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, DefaultValue)
  VALUES (8960005, 8960000, 'ДопКласс', 'Доп. класс', 'IntField04', 1, 1, 50, 6, '0');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, Formula1)
  VALUES (8960006, 8960000, '_Name', 'Наименование', 'StrField00', 3, 2, 60, 40, 255, '@Раздел=НаимРаздела;ЦелеваяСтатья=НаимЦС');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8960007, 8960000, 'НаимРаздела', 'Наименование раздела', 'StrField01', 3, 2, 70, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8960008, 8960000, 'НаимЦС', 'Наименование целевой статьи', 'StrField02', 3, 2, 80, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8960101, 8960100, 'ИмяПоля', 'Имя поля', 'StrField00', 3, 1, 10, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960102, 8960100, 'Порядок', 'Порядок', 'IntField00', 1, 2, 20, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960201, 8960200, 'ЛицевойСчет', 'Лицевой счет', 'IntField00', 1, 1, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960202, 8960200, 'БК', 'БК', 'IntField01', 1, 1, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, HandlerName, Formula1)
  VALUES (8960301, 8960300, 'БК', 'БК', 'IntField00', 1, 2, 10, 10, 'ClsTree', '@Классификаторы.СтруктураБК.ДеревоБК;Раздел=Раздел,ЦС=ЦелеваяСтатья,ВР=ВидРасходов,Косгу=КОСГУ,Счет=ЛицевойСчет');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960302, 8960300, 'Раздел', 'Раздел', 'IntField01', 1, 2, 20, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960303, 8960300, 'ЦС', 'Целевая статья', 'IntField02', 1, 2, 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960304, 8960300, 'ВР', 'Вид расходов', 'IntField03', 1, 2, 40, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960305, 8960300, 'Косгу', 'КОСГУ', 'IntField04', 1, 2, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8960306, 8960300, 'Счет', 'Лицевой счет', 'IntField05', 1, 2, 60, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02) VALUES (8960501, 8960000, 100, 0, 0, NULL, 0, NULL, 'Общегосударственные вопросы', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02) VALUES (8960502, 8960000, 104, 1020000, 121, 211, 0, NULL, 'Функционирование правительства', 'Руководство и управление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02) VALUES (8960503, 8960000, 104, 1020000, 121, 213, 0, NULL, 'Функционирование правительства', 'Руководство и управление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02) VALUES (8960504, 8960000, 709, 4210000, 0, NULL, 0, NULL, 'Образование', 'Учреждения образования');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02) VALUES (8960505, 8960000, 0, 0, 0, NULL, 0, 'Итого', NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8960601, 8960100, 'Раздел', 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8960602, 8960100, 'Целевая статья', 2);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8960603, 8960100, 'Вид расходов', 3);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8960701, 8960200, 501, 8960502);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8960702, 8960200, 501, 8960503);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8960703, 8960200, 502, 8960503);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8960704, 8960200, 503, 8960504);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, IntField05) VALUES (8960801, 8960300, NULL, 104, 1020000, 121, NULL, 501);

/* Call conditions of handler connections: the layers-handbook record of
   "НСИ.Организации" (1010) connects "Платформа.ЗаписатьОбъект" twice to the
   layer's "ПолучитьРасширенныйКонтекстСлоя"; each writes the context text
   "ВидОрганизации" only when its condition on the current record holds:
   "управление" for a name that holds "Управление", "департамент" for one
   that holds "Департамент" ("<<": one text inside the other). Identifiers
   8730000-8739999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, StrField02)
  VALUES (8730001, 8150000, 8730001, 1010, '', 'ПолучитьРасширенныйКонтекстСлоя', 8250080,
          '%Параметры:Слой.Поле.Наименование << ''Управление''');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8730002, 8240000, 8730002, 8730001, 8250081, 'Параметры', 'ПараметрыКонтекста', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8730003, 8240000, 8730003, 8730001, 8250082, 'Константа', 'ВидОрганизации', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8730004, 8240000, 8730004, 8730001, 8250083, 'Константа', 'управление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, StrField02)
  VALUES (8730011, 8150000, 8730011, 1010, '', 'ПолучитьРасширенныйКонтекстСлоя', 8250080,
          '%Параметры:Слой.Поле.Наименование << ''Департамент''');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8730012, 8240000, 8730012, 8730011, 8250081, 'Параметры', 'ПараметрыКонтекста', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8730013, 8240000, 8730013, 8730011, 8250082, 'Константа', 'ВидОрганизации', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8730014, 8240000, 8730014, 8730011, 8250083, 'Константа', 'департамент', 0);
/* A fixed-line layer: its lines come from the kinds of expenses (the
   take-from formula of Наименование inserts a line for every kind), the
   user fills in the sums, and only the lines the user touched are saved.
   The calculation gives the lines not saved yet identifiers not above 0;
   lines may not be inserted by hand, and only unsaved ones may be deleted.
   One line (kind 1) is saved. Identifiers 8740000-8740999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8740000, 'Расходы по видам (фиксированные строки)', 1, 'LayerData', 0, 0, 'Демо.ФиксированныеСтроки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Formula1, FieldPosition, Width, NaturalKey)
  VALUES (8740001, 8740000, 'Код', 'Код вида', 'IntField00', 1, 1, NULL, NULL, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Formula1, FieldPosition, Width, NaturalKey)
  VALUES (8740002, 8740000, 'Наименование', 'Наименование вида', 'StrField00', 3, 0, 255,
          'ВзятьИз("НСИ.ВидыРасходов","Наименование","Код",да)', 20, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, Formula1, FieldPosition, Width, NaturalKey)
  VALUES (8740003, 8740000, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, NULL, NULL, 30, 15, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) VALUES (8740101, 8740000, 1, 'Оплата труда', 1000, '1');
/* The level view of a document editor,
   "Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня" (the layer
   visualizer chooses it for a layer with shown details): a split pane
   "РазделительДетализации" with the level's table editor "РедакторТаблицы"
   (the navigator "Навигатор" over the grid "Грид") on top and, below, the
   main part "ПанельДетализации": the detail tabs "ПанельЗакладок" over the
   editor of the current detail "РедакторДетали" ("НавигаторДетали" over
   "ГридДетали"). The level bind fills the tabs and binds the grids.
   Identifiers 8680000-8680099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8680015, 37024, 8680015, 'TOP');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8680016, 37024, 8680016, 'BOTTOM_MAIN');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680010, 37021, 8680010, 'Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680011, 37021, 8680011, 'Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня.Разделитель', 38003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680012, 37021, 8680012, 'Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня.РедакторТаблицы', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680013, 37021, 8680013, 'Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня.ПанельДетализации', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680014, 37021, 8680014, 'Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня.РедакторДетали', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680001, 37001, 8680001, 'Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня', 1, 8680010);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680020, 37004, 8680020, 'РазделительДетализации', 8680001, 8140001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680021, 37004, 8680021, 'РедакторТаблицы', 8680001, 38011);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680022, 37004, 8680022, 'Навигатор', 8680001, 8260003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680023, 37004, 8680023, 'Грид', 8680001, 38017);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680024, 37004, 8680024, 'ПанельДетализации', 8680001, 38011);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680025, 37004, 8680025, 'ПанельЗакладок', 8680001, 38020);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680026, 37004, 8680026, 'РедакторДетали', 8680001, 38011);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680027, 37004, 8680027, 'НавигаторДетали', 8680001, 8260003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680028, 37004, 8680028, 'ГридДетали', 8680001, 38017);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680030, 37022, 8680030, 8680010, 'РазделительДетализации', 1, '', 'Представление', 8680011, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField06, IntField10)
  VALUES (8680031, 37022, 8680031, 8680011, 'РедакторТаблицы', 1, '', 'Представление', 8680012, 8680015, 60, 190);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680032, 37022, 8680032, 8680011, 'ПанельДетализации', 1, '', 'Представление', 8680013, 8680016);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8680033, 37022, 8680033, 8680012, 'Навигатор', 0, '', 'Представление', NULL, 38005, 25);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680034, 37022, 8680034, 8680012, 'Грид', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8680035, 37022, 8680035, 8680013, 'ПанельЗакладок', 0, '', 'Представление', NULL, 38005, 26);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680036, 37022, 8680036, 8680013, 'РедакторДетали', 1, '', 'Представление', 8680014, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8680037, 37022, 8680037, 8680014, 'НавигаторДетали', 0, '', 'Представление', NULL, 38005, 25);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680038, 37022, 8680038, 8680014, 'ГридДетали', 0, '', 'Представление', NULL, 38009);

/* The record-links window's screen "Платформа.Слои.ИнтерфейсСвязиЗаписей":
   its model "Модель" is the layer "Платформа.Слои.ИнтерфейсСвязиЗаписей.Модель"
   (a record of the web of links: the record "ID", the record it was reached
   through "ParentID", its layer, version, the link's type, date, user and
   direction; "UpdateGroupIndex" marks the pointed records; the window fills
   it and never saves it); its view holds the root element "КорневойЭлемент"
   with the table editor "РедакторТаблицы" (navigator and grid "Грид"), the
   window shows the model there as a tree. Identifiers 8680100-8680199. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8680100, 'Связи записей (дерево)', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.ИнтерфейсСвязиЗаписей.Модель', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680101, 8680100, 'ID', 'Запись', 'ID', 1, 1, NULL, 10, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680102, 8680100, 'ParentID', 'Через запись', 'IntField00', 1, 1, NULL, 20, 8, 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680103, 8680100, 'ИДСлоя', 'Слой', 'IntField01', 1, 1, NULL, 30, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680104, 8680100, 'Версия', 'Версия', 'IntField02', 1, 1, NULL, 40, 5, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680105, 8680100, 'ТипСвязи', 'Тип связи', 'IntField03', 1, 1, NULL, 50, 17, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680106, 8680100, 'Дата', 'Дата', 'DateField00', 5, 1, NULL, 60, 9, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680107, 8680100, 'Пользователь', 'Пользователь', 'StrField00', 3, 1, 31, 70, 9, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680108, 8680100, 'Направление', 'Направление', 'StrField01', 3, 1, 20, 80, 10, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8680109, 8680100, 'UpdateGroupIndex', 'UpdateGroupIndex', 'UpdateGroupIndex', 1, 1, NULL, 90, 8, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680120, 37001, 8680120, 'Платформа.Представления.РедакторТаблицы', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680110, 37021, 8680110, 'Платформа.Слои.ИнтерфейсСвязиЗаписей.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680111, 37021, 8680111, 'Платформа.Слои.ИнтерфейсСвязиЗаписей.КорневойЭлемент.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680121, 37001, 8680121, 'Платформа.Слои.ИнтерфейсСвязиЗаписей.КорневойЭлемент', 1, 8680111);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680122, 37001, 8680122, 'Платформа.Слои.ИнтерфейсСвязиЗаписей.Представление', 1, 8680110);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680123, 37004, 8680123, 'РедакторТаблицы', 8680121, 8680120);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680124, 37004, 8680124, 'КорневойЭлемент', 8680122, 8680121);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680125, 37022, 8680125, 8680111, 'РедакторТаблицы', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680126, 37022, 8680126, 8680110, 'КорневойЭлемент', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680130, 37031, 8680130, 'Платформа.Слои.ИнтерфейсСвязиЗаписей', 8680122);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8680131, 37032, 8680131, 8680130, 'Модель', '"Платформа.Слои.ИнтерфейсСвязиЗаписей.Модель"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8680132, 37033, 8680132, 8680130, 'Заголовок', 'Связи записей');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8680133, 37033, 8680133, 8680130, 'Представление.Выравнивание', 'alClient');

/* A workplace with its interfaces, "Демо.РабочиеМеста": a workplace ("Имя",
   "Наименование") with the detail "Интерфейсы" (the interface records: the
   interface, its parent interface, the position among its siblings, the
   caption and the name of the user interface shown). The screen
   "Демо.РабочееМесто" shows the workplace's interfaces as blocks
   ("Селектор", filled by "Платформа.Интерфейсы.РабочиеМеста.ЗаполнитьБлоки")
   beside the area "Подложка", where the pipeline
   "Демо.РабочееМесто.ПоказатьИнтерфейс" puts the user interface of the
   current block (its name by
   "Платформа.Интерфейсы.РабочиеМеста.ПолучитьИмяТекущегоИнтерфейса", made
   by "Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени", put into the area by
   "Платформа.Интерфейсы.РедакторДокументов.ВыложитьИнтерфейсКакДеталь",
   which takes the one shown before away) on a click on a block.
   Identifiers 8680200-8680399. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8680200, 'Рабочие места', 2, 'LayerData', 0, 0, 'Демо.РабочиеМеста', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680201, 8680200, 'Имя', 'Имя', 'StrField00', 3, 1, 100, 10, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680202, 8680200, 'Наименование', 'Наименование', 'StrField01', 3, 1, 255, 20, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8680203, 8680200, 'Интерфейсы', 'Интерфейсы', NULL, 14, 3, 'Демо.РабочиеМеста.Интерфейсы', 'РабочееМесто', 2, 30, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8680210, 'Интерфейсы рабочего места', 3, 'LayerData', 0, 0, 'Демо.РабочиеМеста.Интерфейсы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8680211, 8680210, 'РабочееМесто', 'Рабочее место', 'IntField00', 13, 1, 'Демо.РабочиеМеста', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680212, 8680210, 'ИДИнтерфейса', 'Интерфейс', 'IntField01', 1, 1, NULL, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680213, 8680210, 'ИДЗаглавногоИнтерфейса', 'Заглавный интерфейс', 'IntField02', 1, 1, NULL, 30, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680214, 8680210, 'Позиция', 'Позиция', 'IntField03', 1, 1, NULL, 40, 6, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680215, 8680210, 'Заголовок', 'Заголовок', 'StrField00', 3, 1, 255, 50, 25, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8680216, 8680210, 'ИмяИнтерфейса', 'Имя интерфейса', 'StrField01', 3, 1, 255, 60, 30, 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (8680250, 8680200, 'Экономист', 'Рабочее место экономиста');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8680251, 8680210, 8680250, 1, 0, 1, 'Заявки', 'Демо.Заявки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8680252, 8680210, 8680250, 2, 1, 1, 'Заявки по состояниям', 'Демо.ЗаявкиПоСостояниям');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8680253, 8680210, 8680250, 3, 0, 2, 'Справочники', 'Демо.ВидыРасходов');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01)
  VALUES (8680254, 8680210, 8680250, 4, 3, 1, 'Виды расходов', 'Демо.ВидыРасходов');
/* The registered controllers the screen runs and the pipeline of showing the current block's interface. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8680300, 99000300, 8680300, 'Платформа.Интерфейсы.РабочиеМеста.ЗаполнитьБлоки', 0, 0, '8680300');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680301, 99000301, 8680301, 8680300, 'Модель', 'Object', 0, 1, '8680301');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680302, 99000301, 8680302, 8680300, 'Селектор', 'Object', 0, 1, '8680302');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8680305, 99000300, 8680305, 'Платформа.Интерфейсы.РабочиеМеста.ПолучитьИмяТекущегоИнтерфейса', 0, 0, '8680305');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680306, 99000301, 8680306, 8680305, 'Модель', 'Object', 0, 1, '8680306');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680307, 99000301, 8680307, 8680305, 'Блок', 'Object', 0, 1, '8680307');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680308, 99000301, 8680308, 8680305, 'ИмяИнтерфейса', 'String', 1, 0, '8680308');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8680310, 99000300, 8680310, 'Платформа.Интерфейсы.РедакторДокументов.ВыложитьИнтерфейсКакДеталь', 0, 0, '8680310');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680311, 99000301, 8680311, 8680310, 'Кэш', 'Object', 0, 1, '8680311');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680312, 99000301, 8680312, 8680310, 'ПутьВКэше', 'String', 0, 1, '8680312');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680313, 99000301, 8680313, 8680310, 'Подложка', 'Object', 0, 1, '8680313');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680314, 99000301, 8680314, 8680310, 'Интерфейс', 'Object', 0, 0, '8680314');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680315, 99000301, 8680315, 8680310, 'СвойстваРаскладки', 'String', 0, 0, '8680315');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8680320, 99000300, 8680320, 'Демо.РабочееМесто.ПоказатьИнтерфейс', 1, 0, '8680320');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680321, 99000301, 8680321, 8680320, 'Модель', 'Object', 0, 1, '8680321');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680322, 99000301, 8680322, 8680320, 'Блок', 'Object', 0, 1, '8680322');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680323, 99000301, 8680323, 8680320, 'Кэш', 'Object', 0, 1, '8680323');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8680324, 99000301, 8680324, 8680320, 'Подложка', 'Object', 0, 1, '8680324');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680330, 99000302, 8680330, 8680320, 8680305, 'Имя', 30, '8680330');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680331, 99000303, 8680331, 8680330, 8680306, 'Параметры', 'Модель', 0, '8680331');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680332, 99000303, 8680332, 8680330, 8680307, 'Параметры', 'Блок', 0, '8680332');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680335, 99000302, 8680335, 8680320, 8530010, 'Интерфейс', 20, '8680335');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680336, 99000303, 8680336, 8680335, 8530011, 'Имя', 'ИмяИнтерфейса', 0, '8680336');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680340, 99000302, 8680340, 8680320, 8680310, 'Выкладка', 10, '8680340');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680341, 99000303, 8680341, 8680340, 8680311, 'Параметры', 'Кэш', 0, '8680341');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680342, 99000303, 8680342, 8680340, 8680312, 'Константа', 'ПоказанныйИнтерфейс', 0, '8680342');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680343, 99000303, 8680343, 8680340, 8680313, 'Параметры', 'Подложка', 0, '8680343');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680344, 99000303, 8680344, 8680340, 8680314, 'Интерфейс', 'Представление', 0, '8680344');
/* The screen: the blocks on the left of a split pane, the area as its main part. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680260, 37021, 8680260, 'Демо.РабочееМесто.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680261, 37021, 8680261, 'Демо.РабочееМесто.Разделитель', 38003);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680262, 37021, 8680262, 'Демо.РабочееМесто.Подложка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680265, 37001, 8680265, 'Демо.РабочееМесто.Представление', 1, 8680260);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680266, 37004, 8680266, 'Разделитель', 8680265, 8140001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680267, 37004, 8680267, 'Селектор', 8680265, 8140009);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8680268, 37004, 8680268, 'Подложка', 8680265, 38011);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680270, 37022, 8680270, 8680260, 'Разделитель', 1, '', 'Представление', 8680261, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField04, IntField05, IntField09)
  VALUES (8680271, 37022, 8680271, 8680261, 'Селектор', 0, '', 'Представление', 8140035, 80, 120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8680272, 37022, 8680272, 8680261, 'Подложка', 1, '', 'Представление', 8680262, 8140036);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8680280, 37031, 8680280, 'Демо.РабочееМесто', 8680265);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8680281, 37032, 8680281, 8680280, 'Слой', '"Демо.РабочиеМеста"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8680282, 37033, 8680282, 8680280, 'Заголовок', 'Рабочее место');
/* Its init pipeline: the workplace opened, its blocks, and the requests'
   screen in the area until a block is clicked. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680284, 99000302, 8680284, 8680280, 8350001, 'ОткрытьСлой', 30, '8680284');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680285, 99000303, 8680285, 8680284, 8350002, 'Контейнер', 'Слой', 0, '8680285');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680286, 99000302, 8680286, 8680280, 8680300, 'Блоки', 20, '8680286');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680287, 99000303, 8680287, 8680286, 8680301, 'Контейнер', 'Слой', 0, '8680287');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680288, 99000303, 8680288, 8680286, 8680302, 'Контейнер', 'Представление.Селектор', 0, '8680288');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680289, 99000302, 8680289, 8680280, 8530010, 'НачальныйИнтерфейс', 10, '8680289');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680290, 99000303, 8680290, 8680289, 8530011, 'Константа', 'Демо.Заявки', 0, '8680290');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8680275, 99000302, 8680275, 8680280, 8680310, 'Выкладка', 5, '8680275');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680291, 99000303, 8680291, 8680275, 8680311, 'Контейнер', '', 0, '8680291');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680292, 99000303, 8680292, 8680275, 8680312, 'Константа', 'ПоказанныйИнтерфейс', 0, '8680292');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680293, 99000303, 8680293, 8680275, 8680313, 'Контейнер', 'Представление.Подложка', 0, '8680293');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8680276, 99000303, 8680276, 8680275, 8680314, 'НачальныйИнтерфейс', 'Представление', 0, '8680276');
/* A click on a block shows its interface. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8680295, 8150000, 8680295, 8680280, 'Представление.Селектор', 'Клик', 8680320);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8680296, 8240000, 8680296, 8680295, 8680321, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8680297, 8240000, 8680297, 8680295, 8680322, 'Параметры', 'Блок', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8680298, 8240000, 8680298, 8680295, 8680323, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8680299, 8240000, 8680299, 8680295, 8680324, 'Контейнер', 'Представление.Подложка', 0);
/* Payments of organisations: the organisation with its account, a
   subcode of expenses and an income code, each taken from the workplace's
   own reference books by the links "Organization", "Cls" and "KD" (their
   edit buttons open the workplace's selection dialogs). Identifiers
   8960400-8960499. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8960400, 'Платежи организаций', 1, 'LayerData', 0, 0, 'Демо.ПлатежиОрганизаций', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, HandlerName)
  VALUES (8960401, 8960400, 'Организация', 'Организация', 'IntField00', 1, 1, 10, 8, 'Organization');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, LinkedField, LinkedName)
  VALUES (8960402, 8960400, 'НаимОрганизации', 'Наименование организации', 'StrField00', 3, 1, 20, 24, 255, 8960401, 'NAME');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, LinkedField, LinkedName)
  VALUES (8960403, 8960400, 'Счет', 'Счет', 'IntField01', 1, 1, 30, 6, 8960401, 'AccRef');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, LinkedField, LinkedName)
  VALUES (8960404, 8960400, 'НомерСчета', 'Номер счета', 'StrField01', 3, 1, 40, 20, 30, 8960401, 'Acc');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, HandlerName)
  VALUES (8960405, 8960400, 'КЭСР', 'Подстатья КЭСР', 'IntField02', 6, 1, 'SubKESR', 50, 6, 'Cls');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, LinkedField, LinkedName)
  VALUES (8960406, 8960400, 'НаимКЭСР', 'Наименование подстатьи', 'StrField02', 3, 1, 60, 20, 255, 8960405, 'Name');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, HandlerName)
  VALUES (8960407, 8960400, 'КД', 'Код дохода', 'IntField03', 6, 1, 'KD', 70, 6, 'KD');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, LinkedField, LinkedName)
  VALUES (8960408, 8960400, 'ЗначениеКД', 'Значение кода дохода', 'StrField03', 3, 1, 80, 22, 30, 8960407, 'KDValue');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01, IntField02, StrField02, IntField03, StrField03)
  VALUES (8960451, 8960400, 1, 'Управление казначейства', 11, '40201810000000000001', 1, 'Заработная плата', 1, '1 01 02010 01 0000 110');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01, IntField02, StrField02, IntField03, StrField03)
  VALUES (8960452, 8960400, 4, 'Больница № 4', NULL, NULL, NULL, NULL, NULL, NULL);

/* The group parameter (system data): the descriptions "…Параметр.Группировка"
   (the group row "$GroupClause", checked, its result computed by
   "…Группировка.ПолучитьРезультат") and "…Параметр.ГруппировкаПоле" (one
   row per field: a pick list of the function words). Identifiers
   8693000-8693099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8693000, 8610510, 8693000, 'Платформа.ПараметрыОграничений.Параметр.Группировка', '$GroupClause', 'Группировка', 1, -1, 0, 0, -1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8693001, 8610510, 8693001, 'Платформа.ПараметрыОграничений.Параметр.ГруппировкаПоле', '$GroupClause.Поле', 'Поле', 0, 0, -1, 0, -1, 0,
          '"Не группировать=","Ключ=Ключ","Сумма=Сумма","Среднее=Среднее","Максимум=Максимум","Минимум=Минимум","Первое=Первое","Последнее=Последнее","Счетчик=Счетчик","Произведение=Произведение","Через запятую=ЧерезЗапятую"');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693010, 99000300, 8693010, 'Платформа.ПараметрыОграничений.Параметр.Группировка.ПолучитьРезультат', 0, 0, '8693010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693011, 8150000, 8693011, 8693000, '', 'ПолучитьРезультат', 8693010);

/* The budget-classification parameter of input forms (system data): the
   description "…Параметр.ФормаВводаКБК" (the row "$BudgetClsFilter"; its
   children are built by "…ФормыВвода.ИнициализироватьПеречень" when the row
   is opened, its result is "…ФормыВвода.ПолучитьРезультат"), the
   classification fields offered per form context
   ("…ФормыВвода.ПоляФильтрации": the form "Демо.Заявки" filters requests by
   the quantity of their lines) and the names those fields
   have in the detail layers ("…ФормыВвода.ПоляВИсточниках": a row with an
   empty context serves every form; the row of the form "Демо.Сметы" does not
   apply to requests). Identifiers 8693100-8693199. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8693100, 'Поля фильтрации форм ввода', 99000000, 'LayerData', 0, 0, 'Платформа.ПараметрыОграничений.ФормыВвода.ПоляФильтрации', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8693101, 8693100, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693102, 8693100, 'Контекст', 'Контекст формы', 'StrField00', 3, 0, 255, 20, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693103, 8693100, 'АлиасСлоя', 'Слой', 'StrField01', 3, 0, 255, 30, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693104, 8693100, 'ИмяПоля', 'Поле', 'StrField02', 3, 0, 255, 40, 20, 1);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8693110, 'Поля форм ввода в источниках', 99000000, 'LayerData', 0, 0, 'Платформа.ПараметрыОграничений.ФормыВвода.ПоляВИсточниках', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8693111, 8693110, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693112, 8693110, 'АлиасСлоя', 'Слой', 'StrField00', 3, 0, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693113, 8693110, 'ИмяПоля', 'Поле', 'StrField01', 3, 0, 255, 30, 20, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693114, 8693110, 'ИмяПоляЗам', 'Поле в слое', 'StrField02', 3, 0, 255, 40, 20, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8693115, 8693110, 'Контекст', 'Контекст формы', 'StrField03', 3, 0, 255, 50, 20, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02)
  VALUES (8693120, 8693100, 8693120, 'Демо.Заявки', 'Бюджет.Заявки.Строки', 'Количество');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03)
  VALUES (8693130, 8693110, 8693130, 'Бюджет.Заявки.Строки', 'Количество', '', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03)
  VALUES (8693132, 8693110, 8693132, 'Бюджет.Заявки.Строки', 'Количество', '-', 'Демо.Сметы');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8693140, 8610510, 8693140, 'Платформа.ПараметрыОграничений.Параметр.ФормаВводаКБК', '$BudgetClsFilter', 'Бюджетная классификация', 1, -1, 0, 0, -1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693150, 99000300, 8693150, 'Платформа.ПараметрыОграничений.ФормыВвода.ПолучитьРезультат', 0, 0, '8693150');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693151, 99000300, 8693151, 'Платформа.ПараметрыОграничений.ФормыВвода.ИнициализироватьПеречень', 0, 0, '8693151');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693152, 8150000, 8693152, 8693140, '', 'ПолучитьРезультат', 8693150);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693153, 8150000, 8693153, 8693140, '', 'РаскрытьСписок', 8693151);
/* The parameter a fraction field of the lines becomes. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8693160, 8610510, 8693160, 'Платформа.ПараметрыОграничений.Параметр.Дробное', 'Дробное', 'Дробное', 0, 0, 0, 0, -1, 2);

/* "Демо.ОграниченияЗаявок" groups and filters its requests: its cache gets
   the layer parameter "СлойЗаявок" (the requests' layer, 1100), and its init
   pipeline adds the group parameter "$GroupClause" over that layer (a child
   per field of the requests), then the input-form parameter
   "$BudgetClsFilter" of the form "Демо.Заявки" over the detail "Строки", and
   builds its children ("$BudgetClsField.Количество").
   Identifiers 8693200-8693299. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField05)
  VALUES (8693200, 8610510, 8693200, 'Демо.ОграниченияЗаявок.СлойЗаявок', 'СлойЗаявок', 'Слой заявок', 0, -1, 0, 0, -1, 0, '1100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8693201, 37032, 8693201, 8610700, 'СлойЗаявок', '"Демо.ОграниченияЗаявок.СлойЗаявок"', 50, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693210, 99000300, 8693210, 'Платформа.ПараметрыОграничений.Параметр.Группировка.ДобавитьПараметр', 0, 0, '8693210');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693211, 99000301, 8693211, 8693210, 'ПараметрСлой', 'Object', 0, 1, '8693211');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693212, 99000301, 8693212, 8693210, 'КоллекцияПараметров', 'Object', 0, 1, '8693212');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693213, 99000301, 8693213, 8693210, 'Представление', 'String', 0, 1, '8693213');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693220, 99000300, 8693220, 'Платформа.ПараметрыОграничений.ДобавитьПараметрФормыВвода', 0, 0, '8693220');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693221, 99000301, 8693221, 8693220, 'КоллекцияПараметров', 'Object', 0, 1, '8693221');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693222, 99000301, 8693222, 8693220, 'ПутьКДетализации', 'String', 0, 1, '8693222');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693223, 99000301, 8693223, 8693220, 'Контекст', 'String', 0, 0, '8693223');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693231, 99000301, 8693231, 8693151, 'Параметр', 'Object', 0, 1, '8693231');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8693240, 99000302, 8693240, 8610700, 8693210, 'Группировка', 30, '8693240');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693241, 99000303, 8693241, 8693240, 8693211, 'Контейнер', 'СлойЗаявок', 0, '8693241');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693242, 99000303, 8693242, 8693240, 8693212, 'Контейнер', '', 0, '8693242');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693243, 99000303, 8693243, 8693240, 8693213, 'Константа', '', 0, '8693243');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8693250, 99000302, 8693250, 8610700, 8693220, 'ФормаВвода', 20, '8693250');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693251, 99000303, 8693251, 8693250, 8693221, 'Контейнер', '', 0, '8693251');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693252, 99000303, 8693252, 8693250, 8693222, 'Константа', 'Строки', 0, '8693252');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693253, 99000303, 8693253, 8693250, 8693223, 'Константа', 'Демо.Заявки', 0, '8693253');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8693260, 99000302, 8693260, 8610700, 8693151, 'ПереченьФормыВвода', 10, '8693260');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8693261, 99000303, 8693261, 8693260, 8693231, 'Контейнер', '$BudgetClsFilter', 0, '8693261');

/* The bind of a constraint parameter and its inspector row
   "Платформа.ПараметрыОграничений.Параметр.СвязьПредставленияСМоделью":
   its kind (ends "Модель", the parameter, and "Представление", the row
   adapter) and the six connections of the row's events to the row
   controllers of the parameter (value, edit button, drop-down list, check
   states). Identifiers 8690000-8690199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8690000, 8150020, 8690000, 'Платформа.ПараметрыОграничений.ПараметрИСтрока');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8690001, 8150040, 8690001, 8690000, 'Модель');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8690002, 8150040, 8690002, 8690000, 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8690010, 37038, 8690010, 8690000, 'Платформа.ПараметрыОграничений.Параметр.СвязьПредставленияСМоделью', 'Параметр ограничения и его строка в инспекторе');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690020, 99000300, 8690020, 'Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначение', 0, 0, '8690020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690021, 99000301, 8690021, 8690020, 'Объект', 'Object', 0, 1, '8690021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690022, 99000301, 8690022, 8690020, 'Параметр', 'Object', 0, 1, '8690022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690023, 99000301, 8690023, 8690020, 'Текст', 'String', 1, 0, '8690023');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690030, 8150000, 8690030, 8690010, 'Представление', 'ПолучитьЗначение', 8690020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690031, 8240000, 8690031, 8690030, 8690021, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690032, 8240000, 8690032, 8690030, 8690022, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690033, 8240000, 8690033, 8690030, 8690023, 'Параметры', 'Текст', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690040, 99000300, 8690040, 'Платформа.ПараметрыОграничений.Параметр.УстановитьЗначение', 0, 0, '8690040');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690041, 99000301, 8690041, 8690040, 'Объект', 'Object', 0, 1, '8690041');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690042, 99000301, 8690042, 8690040, 'Текст', 'String', 0, 1, '8690042');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690043, 99000301, 8690043, 8690040, 'Параметр', 'Object', 0, 1, '8690043');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690050, 8150000, 8690050, 8690010, 'Представление', 'УстановитьЗначение', 8690040);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690051, 8240000, 8690051, 8690050, 8690041, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690052, 8240000, 8690052, 8690050, 8690042, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690053, 8240000, 8690053, 8690050, 8690043, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690060, 99000300, 8690060, 'Платформа.ПараметрыОграничений.Параметр.ВызватьСправочник', 0, 0, '8690060');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690061, 99000301, 8690061, 8690060, 'Параметр', 'Object', 0, 1, '8690061');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690062, 99000301, 8690062, 8690060, 'Объект', 'Object', 0, 1, '8690062');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690070, 8150000, 8690070, 8690010, 'Представление', 'РедактироватьПоКлику', 8690060);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690071, 8240000, 8690071, 8690070, 8690061, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690072, 8240000, 8690072, 8690070, 8690062, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690080, 99000300, 8690080, 'Платформа.ПараметрыОграничений.Параметр.РаскрытьВыпадающийСписок', 0, 0, '8690080');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690081, 99000301, 8690081, 8690080, 'Параметр', 'Object', 0, 1, '8690081');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690082, 99000301, 8690082, 8690080, 'Список', 'Object', 0, 1, '8690082');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690090, 8150000, 8690090, 8690010, 'Представление', 'РаскрытьСписок', 8690080);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690091, 8240000, 8690091, 8690090, 8690081, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690092, 8240000, 8690092, 8690090, 8690082, 'Параметры', 'Список', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690100, 99000300, 8690100, 'Платформа.ПараметрыОграничений.Параметр.ПолучитьСостояниеЧек', 0, 0, '8690100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690101, 99000301, 8690101, 8690100, 'Объект', 'Object', 0, 1, '8690101');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690102, 99000301, 8690102, 8690100, 'Параметр', 'Object', 0, 1, '8690102');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690103, 99000301, 8690103, 8690100, 'Состояние', 'Integer', 2, 1, '8690103');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690110, 8150000, 8690110, 8690010, 'Представление', 'ПолучитьСостояниеЧек', 8690100);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690111, 8240000, 8690111, 8690110, 8690101, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690112, 8240000, 8690112, 8690110, 8690102, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690113, 8240000, 8690113, 8690110, 8690103, 'Параметры', 'Состояние', 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690120, 99000300, 8690120, 'Платформа.ПараметрыОграничений.Параметр.УстановитьСостояниеЧек', 0, 0, '8690120');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690121, 99000301, 8690121, 8690120, 'Состояние', 'Integer', 0, 1, '8690121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690122, 99000301, 8690122, 8690120, 'Параметр', 'Object', 0, 1, '8690122');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690123, 99000301, 8690123, 8690120, 'Объект', 'Object', 0, 0, '8690123');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690130, 8150000, 8690130, 8690010, 'Представление', 'УстановитьСостояниеЧек', 8690120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690131, 8240000, 8690131, 8690130, 8690121, 'Параметры', 'Состояние', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690132, 8240000, 8690132, 8690130, 8690122, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690133, 8240000, 8690133, 8690130, 8690123, 'Параметры', 'Объект', 0);

/* The bind's connections on its parameter end: a child parameter added to
   the parameter gets its row just below the parameter's and its bind in the
   bind's own cache; a child taken away has its bind disconnected. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690150, 99000300, 8690150, 'Платформа.ПараметрыОграничений.Параметр.ДобавитьПодчиненныйПараметрВПредставление', 0, 0, '8690150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690151, 99000301, 8690151, 8690150, 'Параметр', 'Object', 0, 1, '8690151');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690152, 99000301, 8690152, 8690150, 'Владелец', 'Object', 0, 1, '8690152');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690153, 99000301, 8690153, 8690150, 'Представление', 'Object', 0, 1, '8690153');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690154, 99000301, 8690154, 8690150, 'Кэш', 'Object', 0, 1, '8690154');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690160, 8150000, 8690160, 8690010, 'Модель', 'ДобавлениеПодчиненногоПараметра', 8690150);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690161, 8240000, 8690161, 8690160, 8690151, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690162, 8240000, 8690162, 8690160, 8690152, 'Параметры', 'Владелец', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690163, 8240000, 8690163, 8690160, 8690153, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690164, 8240000, 8690164, 8690160, 8690154, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690170, 99000300, 8690170, 'Платформа.ПараметрыОграничений.Параметр.РазорватьСвязьДляПодчиненногоПараметра', 0, 0, '8690170');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690171, 99000301, 8690171, 8690170, 'Параметр', 'Object', 0, 1, '8690171');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690172, 99000301, 8690172, 8690170, 'Владелец', 'Object', 0, 1, '8690172');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690173, 99000301, 8690173, 8690170, 'Кэш', 'Object', 0, 1, '8690173');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690180, 8150000, 8690180, 8690010, 'Модель', 'УдалениеПодчиненногоПараметра', 8690170);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690181, 8240000, 8690181, 8690180, 8690171, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690182, 8240000, 8690182, 8690180, 8690172, 'Параметры', 'Владелец', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690183, 8240000, 8690183, 8690180, 8690173, 'Контейнер', 'Кэш', 0);
/* Constraint-parameter kinds (system data): the descriptions "…Параметр.Строка",
   "Целое", "Дробное", "Дата", "ДатаСИнтервалом", "Перечисление" and
   "ВыпадающийСписок", each with its initialiser on "ПослеИнициализации"
   (condition type for text and numbers, condition type and second date for
   an interval, one flag per item for an enumeration) or its pick-list pair
   on its value events; the controller descriptions they use.
   Identifiers 8690200-8690499. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690200, 99000300, 8690200, 'Платформа.ПараметрыОграничений.Параметр.ИнициализироватьПараметрСтрока', 0, 0, '8690200');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690201, 99000301, 8690201, 8690200, 'Параметр', 'Object', 0, 1, '8690201');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690203, 99000300, 8690203, 'Платформа.ПараметрыОграничений.Параметр.ИнициализироватьПараметрДробное', 0, 0, '8690203');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690204, 99000301, 8690204, 8690203, 'Параметр', 'Object', 0, 1, '8690204');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690206, 99000300, 8690206, 'Платформа.ПараметрыОграничений.Параметр.ИнициализироватьПараметрДатаИнтервал', 0, 0, '8690206');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690207, 99000301, 8690207, 8690206, 'Параметр', 'Object', 0, 1, '8690207');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690209, 99000300, 8690209, 'Платформа.ПараметрыОграничений.Параметр.ИнициализироватьПараметрПеречисление', 0, 0, '8690209');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690210, 99000301, 8690210, 8690209, 'Параметр', 'Object', 0, 1, '8690210');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690212, 99000300, 8690212, 'Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначениеПоВыпадющемуСписку', 0, 0, '8690212');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690213, 99000301, 8690213, 8690212, 'Параметр', 'Object', 0, 1, '8690213');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690214, 99000301, 8690214, 8690212, 'Текст', 'String', 1, 0, '8690214');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690216, 99000300, 8690216, 'Платформа.ПараметрыОграничений.Параметр.УстановитьЗначениеПоВыпадющемуСписку', 0, 0, '8690216');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690217, 99000301, 8690217, 8690216, 'Параметр', 'Object', 0, 1, '8690217');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690218, 99000301, 8690218, 8690216, 'Текст', 'String', 0, 1, '8690218');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690219, 99000301, 8690219, 8690216, 'Результат', 'Boolean', 1, 0, '8690219');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690400, 8610510, 8690400, 'Платформа.ПараметрыОграничений.Параметр.Строка', 'Строка', 'Строка', 0, 0, 0, 0, -1, 0, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690230, 8150000, 8690230, 8690400, '', 'ПослеИнициализации', 8690200);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690231, 8240000, 8690231, 8690230, 8690201, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690401, 8610510, 8690401, 'Платформа.ПараметрыОграничений.Параметр.Целое', 'Целое', 'Целое', 0, 0, 0, 0, -1, 1, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690232, 8150000, 8690232, 8690401, '', 'ПослеИнициализации', 8690203);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690233, 8240000, 8690233, 8690232, 8690204, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690402, 8610510, 8690402, 'Платформа.ПараметрыОграничений.Параметр.Дробное', 'Дробное', 'Дробное', 0, 0, 0, 0, -1, 2, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690234, 8150000, 8690234, 8690402, '', 'ПослеИнициализации', 8690203);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690235, 8240000, 8690235, 8690234, 8690204, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690403, 8610510, 8690403, 'Платформа.ПараметрыОграничений.Параметр.Дата', 'Дата', 'Дата', 0, 0, 0, 0, -1, 4, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690404, 8610510, 8690404, 'Платформа.ПараметрыОграничений.Параметр.ДатаСИнтервалом', 'ДатаСИнтервалом', 'Дата', 0, 0, 0, 0, -1, 4, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690236, 8150000, 8690236, 8690404, '', 'ПослеИнициализации', 8690206);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690237, 8240000, 8690237, 8690236, 8690207, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690405, 8610510, 8690405, 'Платформа.ПараметрыОграничений.Параметр.Перечисление', 'Перечисление', 'Перечисление', 0, 0, 0, 0, -1, 0, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690238, 8150000, 8690238, 8690405, '', 'ПослеИнициализации', 8690209);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690239, 8240000, 8690239, 8690238, 8690210, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690406, 8610510, 8690406, 'Платформа.ПараметрыОграничений.Параметр.ВыпадающийСписок', 'ВыпадающийСписок', 'Список', 0, 0, -1, 0, -1, 0, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690240, 8150000, 8690240, 8690406, '', 'ПолучитьЗначение', 8690212);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690241, 8240000, 8690241, 8690240, 8690213, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690242, 8240000, 8690242, 8690240, 8690214, 'Параметры', 'Текст', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690243, 8150000, 8690243, 8690406, '', 'УстановитьЗначение', 8690216);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690244, 8240000, 8690244, 8690243, 8690217, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690245, 8240000, 8690245, 8690243, 8690218, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690246, 8240000, 8690246, 8690243, 8690219, 'Параметры', 'Результат', 1);

/* The screen "Демо.ПараметрыОграничений": the extended parameter inspector
   over the collection "Демо.ОграниченияЗаявок", which gets here (by the
   collection's structure) five parameters of the kinds above: the date
   with an interval, the sum with its comparison, the request kind (three
   flags), the "own requests only" flag and the order of the list (a pick
   list), all without values; the sum's result carries the comparison
   chosen. The screen's init pipeline makes the bind
   cache "СвязиПараметров", initialises the collection and builds its rows
   and binds. Identifiers 8690500-8690699. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690500, 8610510, 8690500, 'Демо.ОграниченияЗаявок.Дата', '$Layer.Дата', 'Дата заявки', 0, 0, 0, 0, -1, 4, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690520, 8150000, 8690520, 8690500, '', 'ПослеИнициализации', 8690206);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690521, 8240000, 8690521, 8690520, 8690207, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690501, 8610510, 8690501, 'Демо.ОграниченияЗаявок.Сумма', '$Layer.Сумма', 'Сумма заявки', 0, 0, 0, 0, -1, 2, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690522, 8150000, 8690522, 8690501, '', 'ПослеИнициализации', 8690203);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690523, 8240000, 8690523, 8690522, 8690204, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690533, 99000300, 8690533, 'Платформа.ПараметрыОграничений.Параметр.СтрокаПолучитьРезультат', 0, 0, '8690533');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690534, 8150000, 8690534, 8690501, '', 'ПолучитьРезультат', 8690533);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690502, 8610510, 8690502, 'Демо.ОграниченияЗаявок.ВидЗаявки', 'ВидЗаявки', 'Вид заявки', 0, 0, 0, 0, -1, 0, '"Обычная=1","Срочная=2","Плановая=3"');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690524, 8150000, 8690524, 8690502, '', 'ПослеИнициализации', 8690209);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690525, 8240000, 8690525, 8690524, 8690210, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690503, 8610510, 8690503, 'Демо.ОграниченияЗаявок.ТолькоСвои', 'ТолькоСвои', 'Только свои заявки', 0, 0, 0, 0, -1, 5, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07, StrField04)
  VALUES (8690504, 8610510, 8690504, 'Демо.ОграниченияЗаявок.Порядок', 'Порядок', 'Порядок списка', 0, 0, -1, 0, -1, 0, '"По номеру=Номер","По дате=Дата"');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690526, 8150000, 8690526, 8690504, '', 'ПолучитьЗначение', 8690212);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690527, 8240000, 8690527, 8690526, 8690213, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690528, 8240000, 8690528, 8690526, 8690214, 'Параметры', 'Текст', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8690529, 8150000, 8690529, 8690504, '', 'УстановитьЗначение', 8690216);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690530, 8240000, 8690530, 8690529, 8690217, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690531, 8240000, 8690531, 8690529, 8690218, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8690532, 8240000, 8690532, 8690529, 8690219, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8690580, 37032, 8690580, 8610700, '$Layer.Дата', '"Демо.ОграниченияЗаявок.Дата"', 9, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8690581, 37032, 8690581, 8610700, '$Layer.Сумма', '"Демо.ОграниченияЗаявок.Сумма"', 8, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8690582, 37032, 8690582, 8610700, 'ВидЗаявки', '"Демо.ОграниченияЗаявок.ВидЗаявки"', 7, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8690583, 37032, 8690583, 8610700, 'ТолькоСвои', '"Демо.ОграниченияЗаявок.ТолькоСвои"', 6, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8690584, 37032, 8690584, 8610700, 'Порядок', '"Демо.ОграниченияЗаявок.Порядок"', 5, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8690600, 37031, 8690600, 'Демо.ПараметрыОграничений', 8610610);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8690601, 37032, 8690601, 8690600, 'Параметры', '"Демо.ОграниченияЗаявок"', 10, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690610, 99000300, 8690610, 'Платформа.ПараметрыОграничений.ИнициализацияПараметров', 0, 0, '8690610');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690611, 99000301, 8690611, 8690610, 'ПараметрыОграничений', 'Object', 0, 1, '8690611');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8690615, 99000300, 8690615, 'Платформа.ПараметрыОграничений.ПостроитьПараметрыДляПредставления', 0, 0, '8690615');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690616, 99000301, 8690616, 8690615, 'ПараметрыОграничений', 'Object', 0, 1, '8690616');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690617, 99000301, 8690617, 8690615, 'Представление', 'Object', 0, 1, '8690617');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8690618, 99000301, 8690618, 8690615, 'Кэш', 'Object', 0, 0, '8690618');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8690620, 99000302, 8690620, 8690600, 8151100, 'КэшСвязей', 30, '8690620');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8690621, 99000303, 8690621, 8690620, 8151101, 'Контейнер', '', 0, '8690621');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8690622, 99000303, 8690622, 8690620, 8151102, 'Константа', 'СвязиПараметров', 0, '8690622');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8690625, 99000302, 8690625, 8690600, 8690610, 'Инициализация', 20, '8690625');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8690626, 99000303, 8690626, 8690625, 8690611, 'Контейнер', 'Параметры', 0, '8690626');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8690630, 99000302, 8690630, 8690600, 8690615, 'Строки', 10, '8690630');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8690631, 99000303, 8690631, 8690630, 8690616, 'Контейнер', 'Параметры', 0, '8690631');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8690632, 99000303, 8690632, 8690630, 8690617, 'Контейнер', 'Представление', 0, '8690632');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8690633, 99000303, 8690633, 8690630, 8690618, 'Контейнер', 'СвязиПараметров', 0, '8690633');

/* The two layer parameters of "Демо.ОграниченияЗаявок" ("СлойЗаявок" and
   "СтрокиЗаявок") hold the layer's identifier and show the layer by its
   name: each has the pick-list item "name=identifier", its shown text comes
   from "…ПолучитьЗначениеПоВыпадющемуСписку" and a typed name is stored as
   the identifier by "…УстановитьЗначениеДляСлоя" (a new layer drops the
   parameter's children). Identifiers 8699400-8699499. */
UPDATE LayerData SET StrField04 = '"Бюджетные заявки=1100"' WHERE ID = 8693200;
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8699400, 99000300, 8699400, 'Платформа.ПараметрыОграничений.Параметр.УстановитьЗначениеДляСлоя', 0, 0, '8699400');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8699401, 99000301, 8699401, 8699400, 'Параметр', 'Object', 0, 1, '8699401');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8699402, 99000301, 8699402, 8699400, 'Текст', 'String', 0, 1, '8699402');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8699403, 99000301, 8699403, 8699400, 'Объект', 'Object', 0, 0, '8699403');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8699404, 99000301, 8699404, 8699400, 'Результат', 'Boolean', 1, 0, '8699404');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8699410, 8150000, 8699410, 8693200, '', 'ПолучитьЗначение', 8690212);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699411, 8240000, 8699411, 8699410, 8690213, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699412, 8240000, 8699412, 8699410, 8690214, 'Параметры', 'Текст', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8699415, 8150000, 8699415, 8693200, '', 'УстановитьЗначение', 8699400);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699416, 8240000, 8699416, 8699415, 8699401, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699417, 8240000, 8699417, 8699415, 8699402, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699418, 8240000, 8699418, 8699415, 8699403, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699419, 8240000, 8699419, 8699415, 8699404, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8699430, 8150000, 8699430, 8697010, '', 'ПолучитьЗначение', 8690212);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699431, 8240000, 8699431, 8699430, 8690213, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699432, 8240000, 8699432, 8699430, 8690214, 'Параметры', 'Текст', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8699435, 8150000, 8699435, 8697010, '', 'УстановитьЗначение', 8699400);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699436, 8240000, 8699436, 8699435, 8699401, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699437, 8240000, 8699437, 8699435, 8699402, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699438, 8240000, 8699438, 8699435, 8699403, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8699439, 8240000, 8699439, 8699435, 8699404, 'Параметры', 'Результат', 1);

/* Amendment rows. "Демо.Расходы" holds expenditures by section and article
   (two key fields) over the three plan years ("Сумма", "Сумма1",
   "Сумма2"). Beside its three base rows the table holds the amendment rows
   of the operations of the amendment register (their identifiers in
   UpdateGroupIndex): operation 8661101 raises the sums of section 1
   article 1 (a modified copy, UpdateStatus 1) and adds section 3 article 1
   (an inserted row, 2); operation 8661102 deletes section 1 article 2 (a
   deletion marker, 3) and lowers section 2 article 1. "vantor open
   Демо.Расходы" reads the base rows, "--operation 8661101,8661102" lays
   the operations on them by keys. Identifiers 8990000-8990099. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8990000, 'Расходы', 1, 'LayerData', 0, 0, 'Демо.Расходы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8990001, 8990000, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8990002, 8990000, 'Статья', 'Статья', 'IntField01', 1, 1, 20, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8990003, 8990000, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30, 14);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8990004, 8990000, 'Сумма1', 'Сумма (год 1)', 'FloatField01', 2, 2, 'sum', '# ##0.00', 40, 14);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8990005, 8990000, 'Сумма2', 'Сумма (год 2)', 'FloatField02', 2, 2, 'sum', '# ##0.00', 50, 14);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02)
  VALUES (8990011, 8990000, 1, 1, 1000, 1100, 1200);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02)
  VALUES (8990012, 8990000, 1, 2, 500, 550, 600);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02)
  VALUES (8990013, 8990000, 2, 1, 300, 300, 300);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, UpdateStatus, UpdateGroupIndex)
  VALUES (8990021, 8990000, 1, 1, 1500, 1600, 1700, 1, 8661101);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, UpdateStatus, UpdateGroupIndex)
  VALUES (8990022, 8990000, 3, 1, 200, 250, 300, 2, 8661101);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, UpdateStatus, UpdateGroupIndex)
  VALUES (8990031, 8990000, 1, 2, 500, 550, 600, 3, 8661102);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, UpdateStatus, UpdateGroupIndex)
  VALUES (8990032, 8990000, 2, 1, 250, 250, 250, 1, 8661102);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, UpdateStatus, UpdateGroupIndex)
  VALUES (8990051, 8990000, 2, 2, 900, 900, 900, 2, 8661104);

/* The amendment register. A bill of "Закон.Данные.ПроектыЗаконов" (with
   its version build) has amendments ("РеестрПоправок.ПоправкиКЗакону.Поправки"),
   an amendment has requests ("…Заявки", detail "Операции"), a request has
   operations ("…Операции": detail "ОписаниеОперации", the rows of the
   operation in the layer its "СлойОписания" names, linked by
   UpdateGroupIndex = ИД; detail "Свойства", named values of the
   operation). An operation's identifier is the UpdateGroupIndex of its
   amendment rows in "Демо.Расходы". The demo bill 8664001 has two
   amendments: 8664111 with the request 8664211 (operation 8661101, type 1)
   and 8664112 with the live request 8664212 (operations 8661102, type 2, and
   8661103, type 4, a note without rows) and the rejected request 8664213
   (operation 8661104, with an inserted row; a rejected request is never
   applied). "vantor open РеестрПоправок.ПоправкиКЗакону.Заявки --where
   Поправка_ИД=8664112" lists the second amendment's requests with their
   operations, each with its amendment rows. The operations also carry the system
   fields "РеестрПоправок.ПоправкиКЗакону.ЗаполнитьСистемныеПоляНовойОперации"
   fills: type name, initial state (from the record's DocStateRef) and
   author. Operation types, their bindings to layers (two bindings of
   type 1 to "Демо.Расходы") with the key and sum mappings, element types
   of law texts and their subordination, and the register's settings.
   Identifiers 8664000-8664999 and 8661101-8661199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, NaturalKey)
  VALUES (8664001, 8612180, 8664001, 'Закон о бюджете на 2027 год', 1, '8664001');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8612183, 8612180, 'Сборка_Код', 'Сборка', 'IntField01', 1, 0, 30, 8);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664100, 'Поправки к закону', 2, 'LayerData', 0, 0, 'РеестрПоправок.ПоправкиКЗакону.Поправки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8664101, 8664100, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664102, 8664100, 'Проект_ИД', 'Проект', 'IntField01', 1, 2, 20, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664103, 8664100, 'Номер', 'Номер', 'IntField02', 1, 2, 30, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664104, 8664100, 'Имя', 'Поправка', 'StrField00', 3, 2, 40, 40, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, NaturalKey)
  VALUES (8664111, 8664100, 8664111, 8664001, 1, 'Поправка 1: рост расходов', '8664111');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, NaturalKey)
  VALUES (8664112, 8664100, 8664112, 8664001, 2, 'Поправка 2: перераспределение', '8664112');

/* The amendment parameter reads a project's number, name and year, and an
   amendment's number, title and the dates it was accepted and rejected:
   the demo bill is project 1 of 2027; its first amendment is accepted, the
   second still open. The parameter's children are made from the
   descriptions "…Параметр.ИсходныеДанные" (a flag) and the project
   document "…Параметр.ПоправкиКЗакону" (a pick list); the collection
   "Демо.Поправки" holds the amendment parameter over the bills.
   Identifiers 8668000-8668099. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8668001, 8612180, 'НомерПроекта', 'Номер проекта', 'StrField01', 3, 0, 32, 40, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8668002, 8612180, 'Наименование', 'Наименование', 'StrField02', 3, 0, 255, 50, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8668003, 8612180, 'Документ_Год', 'Год', 'IntField02', 1, 0, 60, 6);
UPDATE LayerData SET StrField01 = '1', StrField02 = 'О бюджете', IntField02 = 2027 WHERE ID = 8664001;
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8668011, 8664100, 'НомерПоправки', 'Номер поправки', 'IntField03', 1, 2, 50, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8668012, 8664100, 'ИмяПоправки', 'Имя поправки', 'StrField01', 3, 2, 60, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8668013, 8664100, 'AcceptDate', 'Принята', 'DateField00', 5, 2, 70, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8668014, 8664100, 'RejectDate', 'Отклонена', 'DateField01', 5, 2, 80, 10, 'max');
UPDATE LayerData SET IntField03 = 1, StrField01 = 'Рост расходов', DateField00 = '2026-10-06' WHERE ID = 8664111;
UPDATE LayerData SET IntField03 = 2, StrField01 = 'Перераспределение' WHERE ID = 8664112;
/* An amendment belongs to the build of its bill: the demo bill's build 1,
   as its requests. The next version of the amendments table takes the
   accepted amendments of a build by this field. Identifier 8679150. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8679150, 8664100, 'Сборка_Код', 'Сборка', 'IntField04', 1, 2, 90, 6, 'max');
UPDATE LayerData SET IntField04 = 1 WHERE ID IN (8664111, 8664112);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8668020, 8610510, 8668020, 'Платформа.ПараметрыОграничений.Параметр.ИсходныеДанные', 'ИсходныеДанные', 'Исходные данные', 0, 0, 0, 0, -1, 5);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8668030, 99000300, 8668030, 'Платформа.ПараметрыОграничений.Параметр.ФлагПолучитьРезультат', 0, 0, '8668030');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8668031, 8150000, 8668031, 8668020, '', 'ПолучитьРезультат', 8668030);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05, IntField06, IntField07)
  VALUES (8668040, 8610510, 8668040, 'Платформа.ПараметрыОграничений.Параметр.ПоправкиКЗакону', '$Modifications.DocumentID', 'Поправки к закону', 0, 0, -1, 0, -1, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8668041, 99000300, 8668041, 'Платформа.ПараметрыОграничений.Параметр.Поправки.ИнициализироватьПараметр', 0, 0, '8668041');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8668042, 99000300, 8668042, 'Платформа.ПараметрыОграничений.Параметр.НаИзменениеЗначения', 0, 0, '8668042');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8668043, 99000300, 8668043, 'Платформа.ПараметрыОграничений.Параметр.Поправки.ПолучитьРезультат', 0, 0, '8668043');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8668044, 99000301, 8668044, 8668042, 'Параметр', 'Object', 0, 0, '8668044');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8668045, 99000301, 8668045, 8668042, 'Текст', 'String', 0, 0, '8668045');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8668046, 99000301, 8668046, 8668042, 'Объект', 'Integer', 0, 0, '8668046');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8668047, 99000301, 8668047, 8668042, 'УстановитьЗначение', 'String', 0, 0, '8668047');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8668048, 99000301, 8668048, 8668042, 'НаИзменениеЗначения', 'String', 0, 0, '8668048');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8668049, 99000301, 8668049, 8668042, 'Результат', 'Boolean', 1, 0, '8668049');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8668050, 8150000, 8668050, 8668040, '', 'ПослеИнициализации', 8668041);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8668051, 8150000, 8668051, 8668040, '', 'УстановитьЗначение', 8668042);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8668052, 8150000, 8668052, 8668040, '', 'ПолучитьРезультат', 8668043);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8668053, 8240000, 8668053, 8668051, 8668044, 'Параметры', 'Параметр', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8668054, 8240000, 8668054, 8668051, 8668045, 'Параметры', 'Текст', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8668055, 8240000, 8668055, 8668051, 8668046, 'Параметры', 'Объект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8668056, 8240000, 8668056, 8668051, 8668047, 'Константа', 'Платформа.ПараметрыОграничений.Параметр.УстановитьЗначениеПоВыпадющемуСписку', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8668057, 8240000, 8668057, 8668051, 8668048, 'Константа', 'Платформа.ПараметрыОграничений.Параметр.Поправки.УстановитьЗначение', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8668058, 8240000, 8668058, 8668051, 8668049, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8668060, 8610500, 8668060, 'Демо.Поправки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8668061, 37032, 8668061, 8668060, '$Modifications.DocumentID', '"Платформа.ПараметрыОграничений.Параметр.ПоправкиКЗакону"', 1, 1, 'Фабрика');
/* A flag answers its check state under its name (1 ticked, 0 not): the
   amendment parameter's "Сгруппировать данные" reaches the result as
   "Поправки.СвернутьПоправки". Identifiers 8668100-8668199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8668101, 8150000, 8668101, 8610530, '', 'ПолучитьРезультат', 8668030);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664200, 'Заявки поправок', 2, 'LayerData', 0, 0, 'РеестрПоправок.ПоправкиКЗакону.Заявки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8664201, 8664200, 'ИД', 'ИД', 'IntField00', 15, 1, 10, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664202, 8664200, 'Поправка_ИД', 'Поправка', 'IntField01', 1, 2, 20, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664203, 8664200, 'Номер', 'Номер', 'IntField02', 1, 2, 30, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664204, 8664200, 'Основание', 'Основание', 'StrField00', 3, 2, 40, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664205, 8664200, 'Приоритет', 'Приоритет', 'IntField03', 1, 2, 50, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664206, 8664200, 'FacialAccCls', 'Лицевой счёт', 'IntField04', 1, 2, 60, 8, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664207, 8664200, 'AcceptDate', 'Утверждена', 'DateField00', 5, 2, 70, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664208, 8664200, 'RejectDate', 'Отклонена', 'DateField01', 5, 2, 80, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664209, 8664200, 'Сборка_Код', 'Сборка', 'IntField05', 1, 2, 90, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664210, 8664200, 'ДатаСоздания', 'Создана', 'DateField02', 5, 2, 100, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664211, 8664200, 'Поправка_Имя', 'Поправка', 'StrField01', 3, 2, 110, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, ClsName, LinkedName, AggregationType)
  VALUES (8664212, 8664200, 'Операции', 'Операции', NULL, 14, 3, 120, 0, 'РеестрПоправок.ПоправкиКЗакону.Операции', 'Заявка_ИД=ИД', 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8664211, 8664200, 8664211, 8664111, 1, 'Письмо ГРБС', 1, '2026-10-05', NULL, 1, '2026-10-01', 'Поправка 1: рост расходов', '8664211');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8664212, 8664200, 8664212, 8664112, 1, 'Решение комиссии', 1, NULL, NULL, 1, '2026-10-01', 'Поправка 2: перераспределение', '8664212');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8664213, 8664200, 8664213, 8664112, 2, 'Отозвано', 2, NULL, '2026-10-03', 1, '2026-10-01', 'Поправка 2: перераспределение', '8664213');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664300, 'Операции поправок', 2, 'LayerData', 0, 0, 'РеестрПоправок.ПоправкиКЗакону.Операции', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8664301, 8664300, 'ИД', 'ИД', 'IntField00', 15, 1, 10, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664302, 8664300, 'Заявка_ИД', 'Заявка', 'IntField01', 1, 2, 20, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664303, 8664300, 'ТипОперации', 'Тип', 'IntField02', 1, 2, 30, 5, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664304, 8664300, 'ПодТипОперации', 'Подтип', 'IntField03', 1, 2, 40, 5, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664305, 8664300, 'НомерОперации', 'Номер', 'IntField04', 1, 2, 50, 5, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664306, 8664300, 'ИмяОперации', 'Операция', 'StrField00', 3, 2, 60, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664307, 8664300, 'Слой_Алиас', 'Слой', 'StrField01', 3, 2, 70, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664308, 8664300, 'СлойОписания', 'Слой описания', 'StrField02', 3, 2, 80, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664309, 8664300, 'ТипОперации_Имя', 'Вид операции', 'StrField03', 3, 2, 90, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664310, 8664300, 'НачальноеСостояние', 'Начальное состояние', 'IntField05', 1, 2, 100, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664311, 8664300, 'Автор', 'Автор', 'StrField04', 3, 2, 110, 16, 64, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, ClsName, LinkedName, AggregationType)
  VALUES (8664312, 8664300, 'ОписаниеОперации', 'Описание операции', NULL, 19, 3, 120, 0, 'СлойОписания', '"UpdateGroupIndex=ИД"', 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, ClsName, LinkedName, AggregationType)
  VALUES (8664313, 8664300, 'Свойства', 'Свойства', NULL, 14, 3, 130, 0, 'РеестрПоправок.ПоправкиКЗакону.Операции.Свойства', 'Операция_ИД=ИД', 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8661101, 8664300, 8661101, 8664211, 1, 0, 1, 'Рост расходов раздела 1', 'Демо.Расходы', 'Демо.Расходы', 3, '8661101');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8661102, 8664300, 8661102, 8664212, 2, 0, 1, 'Перераспределение разделов 1 и 2', 'Демо.Расходы', 'Демо.Расходы', 5, '8661102');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8661103, 8664300, 8661103, 8664212, 4, 0, 2, 'Примечание к перераспределению', 'Демо.Расходы', 'Демо.Расходы', NULL, '8661103');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8661104, 8664300, 8661104, 8664213, 1, 0, 1, 'Отозванное изменение', 'Демо.Расходы', 'Демо.Расходы', NULL, '8661104');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664400, 'Свойства операций поправок', 3, 'LayerData', 0, 0, 'РеестрПоправок.ПоправкиКЗакону.Операции.Свойства', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8664401, 8664400, 'Операция_ИД', 'Операция', 'IntField00', 1, 1, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8664402, 8664400, 'Имя', 'Имя', 'StrField00', 3, 1, 20, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664403, 8664400, 'Значение', 'Значение', 'StrField01', 3, 2, 30, 40, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8664411, 8664400, 8661103, 'Примечание', 'Перераспределение по решению комиссии');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664500, 'Типы операций поправок', 1, 'LayerData', 0, 0, 'Платформа.Поправки.Операции.Типы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8664501, 8664500, 'Код', 'Код', 'IntField00', 1, 1, 10, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664502, 8664500, 'Name', 'Наименование', 'StrField00', 3, 2, 20, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664503, 8664500, 'Обработчик', 'Обработчик', 'StrField01', 3, 2, 30, 40, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664504, 8664500, 'Инкрементность', 'Инкрементность', 'IntField01', 1, 2, 40, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664505, 8664500, 'ИнформационнаяОперация', 'Информационная', 'IntField02', 1, 2, 50, 6, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, NaturalKey)
  VALUES (8664511, 8664500, 1, 'Изменение сумм', 'Платформа.Поправки.Операции.ОтносительныеИзменения', 1, 0, '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, NaturalKey)
  VALUES (8664512, 8664500, 2, 'Индексирование', 'Платформа.Поправки.Операции.Индексирование', 1, 0, '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, NaturalKey)
  VALUES (8664514, 8664500, 4, 'Примечание', 'Платформа.Поправки.Операции.Примечание', 0, 1, '4');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664600, 'Привязка операций к слоям', 1, 'LayerData', 0, 0, 'Платформа.Поправки.Операции.ПривязкаКСлоям', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8664601, 8664600, 'КодЗаписи', 'Код', 'IntField00', 1, 1, 10, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664602, 8664600, 'ТипОперации', 'Тип операции', 'IntField01', 1, 2, 20, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664603, 8664600, 'АлиасСлоя', 'Слой', 'StrField00', 3, 2, 30, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664604, 8664600, 'СлойОписания', 'Слой описания', 'StrField01', 3, 2, 40, 30, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8664611, 8664600, 1, 1, 'Демо.Расходы', 'Демо.Расходы', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8664612, 8664600, 2, 2, 'Демо.Расходы', 'Демо.Расходы', '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8664613, 8664600, 3, 4, 'Демо.Расходы', 'Демо.Расходы', '3');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8664614, 8664600, 4, 1, 'Демо.Расходы', 'Демо.Расходы', '4');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664700, 'Параметры привязки операций', 1, 'LayerData', 0, 0, 'Платформа.Поправки.Операции.ПараметрыПоСлоям', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8664701, 8664700, 'Привязка_КодЗаписи', 'Привязка', 'IntField00', 1, 1, 10, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664702, 8664700, 'Привязка_ТипОперации', 'Тип операции', 'IntField01', 1, 2, 20, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664703, 8664700, 'Привязка_АлиасСлоя', 'Слой', 'StrField00', 3, 2, 30, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8664704, 8664700, 'ИмяПараметра', 'Параметр', 'StrField01', 3, 1, 40, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664705, 8664700, 'ЗначениеПараметра', 'Значение', 'StrField02', 3, 2, 50, 40, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664711, 8664700, 1, 1, 'Демо.Расходы', 'Маппинг.Ключи', 'Раздел=Раздел,Статья=Статья');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664712, 8664700, 1, 1, 'Демо.Расходы', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664713, 8664700, 2, 2, 'Демо.Расходы', 'Маппинг.Ключи', 'Раздел=Раздел,Статья=Статья');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664714, 8664700, 2, 2, 'Демо.Расходы', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664715, 8664700, 3, 4, 'Демо.Расходы', 'Маппинг.Ключи', 'Раздел=Раздел,Статья=Статья');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664716, 8664700, 4, 1, 'Демо.Расходы', 'Маппинг.Ключи', 'Раздел=Раздел,Статья=Статья');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8664717, 8664700, 4, 1, 'Демо.Расходы', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664800, 'Типы элементов текстов законов', 1, 'LayerData', 0, 0, 'Закон.ТекстыДокументов.ТипыЭлементов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8664802, 8664800, 'ИД', 'ИД', 'IntField00', 1, 1, 5, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664801, 8664800, 'Наименование', 'Наименование', 'StrField00', 3, 2, 10, 30, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey)
  VALUES (8664811, 8664800, 1, 'Статья', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey)
  VALUES (8664812, 8664800, 2, 'Часть', '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey)
  VALUES (8664813, 8664800, 3, 'Пункт', '3');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664900, 'Подчиненность типов элементов', 1, 'LayerData', 0, 0, 'Закон.ТекстыДокументов.ТипыЭлементовПодчиненность', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8664901, 8664900, 'ИДЗаглавногоЭлемента', 'Заглавный', 'IntField00', 1, 1, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8664902, 8664900, 'ИДПодчиненногоЭлемента', 'Подчинённый', 'IntField01', 1, 1, 20, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8664903, 8664900, 'ИД', 'ИД', 'IntField02', 1, 2, 5, 8, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02)
  VALUES (8664911, 8664900, NULL, 1, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02)
  VALUES (8664912, 8664900, 1, 2, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02)
  VALUES (8664913, 8664900, 2, 3, 3);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664950, 'Настройки реестра поправок', 1, 'LayerData', 0, 0, 'РеестрПоправок.Настройки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, NaturalKey)
  VALUES (8664951, 8664950, 'Ключ', 'Ключ', 'StrField00', 3, 1, 10, 40, 255, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664952, 8664950, 'Значение', 'Значение', 'StrField01', 3, 2, 20, 20, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey)
  VALUES (8664961, 8664950, 'ТаблицаРезания.ПрименятьТолькоУтвержденныеПоправки', '0', 'ТаблицаРезания.ПрименятьТолькоУтвержденныеПоправки');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey)
  VALUES (8664962, 8664950, 'ТаблицаБалансировкиПоправок.ПрименятьТолькоУтвержденныеПоправки', '1', 'ТаблицаБалансировкиПоправок.ПрименятьТолькоУтвержденныеПоправки');

/* The amendments table ("РеестрПоправок.ТаблицаПоправок.ПодготовитьСлой"
   and the host's "fields ALIAS --amendment-table A") over "Демо.Расходы".
   The bindings of operation types to layers get their detail "Параметры"
   (the parameters of "…ПараметрыПоСлоям" by "Привязка_КодЗаписи"). The
   amendment 8669010 (of no bill of the demo) has four requests: 8669020
   (number 1, priority 2, approved) with the operations 8669031 (type 2,
   money, first) and 8669032 (type 1, percent, second); 8669021 (number 2,
   priority 1) with 8669033 (type 2); the rejected 8669022 (priority 3) with
   8669034; 8669023 (number 4, priority 1) with only a note (type 4). The
   table shows two blocks: 8669020, then 8669021. The operations have no
   content rows. Identifiers 8669000-8669099. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, ClsName, LinkedName, AggregationType)
  VALUES (8669001, 8664600, 'Параметры', 'Параметры', NULL, 14, 3, 50, 0, 'Платформа.Поправки.Операции.ПараметрыПоСлоям', 'Привязка_КодЗаписи=КодЗаписи', 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, StrField01, IntField04, NaturalKey)
  VALUES (8669010, 8664100, 8669010, 8669001, 3, 'Поправка 3: таблица поправок', 3, 'Таблица поправок', 1, '8669010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669020, 8664200, 8669020, 8669010, 1, 'Письмо министерства', 2, '2026-11-02', NULL, 1, '2026-11-01', 'Поправка 3: таблица поправок', '8669020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669021, 8664200, 8669021, 8669010, 2, 'Решение комиссии', 1, NULL, NULL, 1, '2026-11-01', 'Поправка 3: таблица поправок', '8669021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669022, 8664200, 8669022, 8669010, 3, 'Отозвано', 3, NULL, '2026-11-03', 1, '2026-11-01', 'Поправка 3: таблица поправок', '8669022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669023, 8664200, 8669023, 8669010, 4, 'Пояснение', 1, NULL, NULL, 1, '2026-11-01', 'Поправка 3: таблица поправок', '8669023');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8669032, 8664300, 8669032, 8669020, 1, 0, 2, 'Индексация', 'Демо.Расходы', 'Демо.Расходы', NULL, '8669032');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8669031, 8664300, 8669031, 8669020, 2, 0, 1, 'Рост на сумму', 'Демо.Расходы', 'Демо.Расходы', NULL, '8669031');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8669033, 8664300, 8669033, 8669021, 2, 0, 1, 'Перенос', 'Демо.Расходы', 'Демо.Расходы', NULL, '8669033');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8669034, 8664300, 8669034, 8669022, 2, 0, 1, 'Отозванный перенос', 'Демо.Расходы', 'Демо.Расходы', NULL, '8669034');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8669035, 8664300, 8669035, 8669023, 4, 0, 1, 'Пояснение к заявке', 'Демо.Расходы', 'Демо.Расходы', NULL, '8669035');

/* Editing the amendments table. The operation types get their detail
   "ПривязкаКСлоям" (the bindings of the type: "ТипОперации" = "Код"); the
   personal-accounts handbook shows its closing date "DATECLOSE", and the
   account 3000000 is closed (keyed by its code, as the handbook's rows
   are). The amendment 8669100 (of no bill of the
   demo) has four requests of priority 0: 8669110 (number 1) with three
   money changes 8669121-8669123 numbered 1-3; 8669111 (number 2) with
   8669124; 8669112 (number 3) whose only operation 8669125 changes
   another layer; 8669113 (number 4) with 8669126. Identifiers
   8669100-8669149. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, ClsName, LinkedName, AggregationType)
  VALUES (8669101, 8664500, 'ПривязкаКСлоям', 'Привязка к слоям', NULL, 14, 3, 60, 0, 'Платформа.Поправки.Операции.ПривязкаКСлоям', 'ТипОперации=Код', 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8669102, 8840010, 'DATECLOSE', 'Дата закрытия', 'DateClose', 5, 0, 40, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, DateClose) VALUES (3000000, 8840010, 3000000, 'Упразднённое учреждение', NULL, '2026-01-01');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, StrField01, IntField04, NaturalKey)
  VALUES (8669100, 8664100, 8669100, 8669001, 4, 'Поправка 4: правка таблицы поправок', 4, 'Правка таблицы поправок', 1, '8669100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669110, 8664200, 8669110, 8669100, 1, 'Первая', 0, 1, '2026-11-05', 'Поправка 4: правка таблицы поправок', '8669110');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669111, 8664200, 8669111, 8669100, 2, 'Вторая', 0, 1, '2026-11-05', 'Поправка 4: правка таблицы поправок', '8669111');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669112, 8664200, 8669112, 8669100, 3, 'Другой слой', 0, 1, '2026-11-05', 'Поправка 4: правка таблицы поправок', '8669112');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8669113, 8664200, 8669113, 8669100, 4, 'Четвёртая', 0, 1, '2026-11-05', 'Поправка 4: правка таблицы поправок', '8669113');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8669121, 8664300, 8669121, 8669110, 2, 0, 1, 'Первая правка', 'Демо.Расходы', 'Демо.Расходы', '8669121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8669122, 8664300, 8669122, 8669110, 2, 0, 2, 'Вторая правка', 'Демо.Расходы', 'Демо.Расходы', '8669122');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8669123, 8664300, 8669123, 8669110, 2, 0, 3, 'Третья правка', 'Демо.Расходы', 'Демо.Расходы', '8669123');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8669124, 8664300, 8669124, 8669111, 2, 0, 1, 'Правка второй', 'Демо.Расходы', 'Демо.Расходы', '8669124');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8669125, 8664300, 8669125, 8669112, 2, 0, 1, 'Правка другого слоя', 'Демо.Сметы', 'Демо.Сметы', '8669125');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8669126, 8664300, 8669126, 8669113, 2, 0, 1, 'Правка четвёртой', 'Демо.Расходы', 'Демо.Расходы', '8669126');

/* The two controllers that lay amendments and requests of the register
   onto a layer are described here as script controllers; their scripts
   are the macros "РеестрПоправок\ПоправкиКЗакону\ПрименитьПоправки" and
   "…\ПрименитьЗаявки" of db/demo-config.xml. The layer answered by
   "ПрименитьЗаявки" comes back under "Слой". Identifiers 8664980-8664999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8664981, 99000300, 8664981, 'РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки', 2, 0, '8664981');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8664982, 99000300, 8664982, 'РеестрПоправок.ПоправкиКЗакону.ПрименитьЗаявки', 2, 0, '8664982');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664985, 99000301, 8664985, 8664981, 'Слой', 'Object', 0, 1, '8664985');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664986, 99000301, 8664986, 8664981, 'Документ.ИД', 'Integer', 0, 0, '8664986');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664987, 99000301, 8664987, 8664981, 'Поправки.Список', 'String', 0, 0, '8664987');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664988, 99000301, 8664988, 8664981, 'Заявки.Список', 'String', 0, 0, '8664988');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664989, 99000301, 8664989, 8664981, 'ПараметрыОграниченийЗаявок', 'Object', 0, 0, '8664989');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664990, 99000301, 8664990, 8664982, 'Слой', 'Object', 2, 0, '8664990');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664991, 99000301, 8664991, 8664982, 'Заявка.ИД', 'Integer', 0, 0, '8664991');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664992, 99000301, 8664992, 8664982, 'Заявки.Список', 'String', 0, 0, '8664992');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664993, 99000301, 8664993, 8664982, 'ВыбратьТолькоЗаявки', 'Boolean', 0, 0, '8664993');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8664994, 99000301, 8664994, 8664982, 'Слой.Алиас', 'String', 0, 0, '8664994');

/* Edit rules of the amendments table. Three lock descriptions the table's
   controllers build their rules from (order 1000, ahead of the demo locks):
   "…РазблокироватьРедактируемостьКлючей" (key fields, entries added by
   "…РазблокироватьКлючи"; in force while "…МожноРедактироватьКлючи" says
   the record was inserted by the table), "…РазблокироватьПоляПоправки"
   (the columns of editable request blocks, entries added by
   "…РазблокироватьПоляПоправок") and "…РазблокироватьВставку" (inserting
   records is allowed). The described pipeline
   "…РазблокироватьРедактируемостьКлючейИВставку" runs "…РазблокироватьКлючи"
   and "…РазблокироватьВставкуВБазис" on the caller's "Слой" and
   "СхемаБлокировок". The aspect "РеестрПоправок.ПоправкиКЗакону.АспектПримененияПоправок"
   (which the layer open attaches when its context asks,
   "Поправки.ПодключитьАспект" = 1) connects the script controller
   "…ПрименитьПоправкиПриОткрытии" to "ПослеОткрытияДанныхСлоя" of the
   layer: it lays the amendments "Поправки.Список" of the bill "Документ.ИД"
   of the layer's context onto the layer through
   "РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки". Identifiers
   8704000-8704099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8704001, 8810000, 8704001, NULL, 1000, NULL, 'РеестрПоправок.ТаблицаПоправок.РазблокироватьРедактируемостьКлючей', 'Ключевые поля записи, вставленной таблицей поправок, изменяются', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8704002, 8810000, 8704002, NULL, 1000, NULL, 'РеестрПоправок.ТаблицаПоправок.РазблокироватьПоляПоправки', 'Колонки открытых для правки заявок изменяются', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8704003, 8810000, 8704003, NULL, 1000, NULL, 'РеестрПоправок.ТаблицаПоправок.РазблокироватьВставку', 'Записи в таблицу поправок вставляются', NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
  VALUES (8704011, 8810020, 8704011, 8704003, 1, 2, '');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8704031, 99000300, 8704031, 'РеестрПоправок.ТаблицаПоправок.МожноРедактироватьКлючи', 0, 0, '8704031');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8704032, 99000300, 8704032, 'РеестрПоправок.ТаблицаПоправок.РазблокироватьКлючи', 0, 0, '8704032');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8704033, 99000300, 8704033, 'РеестрПоправок.ТаблицаПоправок.РазблокироватьВставкуВБазис', 0, 0, '8704033');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8704034, 99000300, 8704034, 'РеестрПоправок.ТаблицаПоправок.РазблокироватьРедактируемостьКлючейИВставку', 1, 0, '8704034');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8704042, 99000301, 8704042, 8704032, 'Слой', 'Object', 0, 1, '8704042');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8704043, 99000301, 8704043, 8704032, 'СхемаБлокировок', 'Object', 0, 1, '8704043');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8704044, 99000301, 8704044, 8704033, 'СхемаБлокировок', 'Object', 0, 1, '8704044');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8704051, 99000302, 8704051, 8704034, 8704032, 'Ключи', 10, '8704051');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8704052, 99000302, 8704052, 8704034, 8704033, 'Вставка', 20, '8704052');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8704061, 99000303, 8704061, 8704051, 8704042, 'Параметры', 'Слой', 0, '8704061');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8704062, 99000303, 8704062, 8704051, 8704043, 'Параметры', 'СхемаБлокировок', 0, '8704062');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8704063, 99000303, 8704063, 8704052, 8704044, 'Параметры', 'СхемаБлокировок', 0, '8704063');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8704021, 8150000, 8704021, 8704001, '', 'БлокировкаСработала', 8704031);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8704022, 8150000, 8704022, 8704002, '', 'БлокировкаСработала', 8810601);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8704023, 8150000, 8704023, 8704003, '', 'БлокировкаСработала', 8810601);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8704070, 8150020, 8704070, 'РеестрПоправок.ПоправкиКЗакону.СвязьСоСлоем');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8704071, 8150040, 8704071, 8704070, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8704072, 37038, 8704072, 8704070, 'РеестрПоправок.ПоправкиКЗакону.АспектПримененияПоправок', 'Другие поправки проекта применяются к слою при открытии');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8704073, 99000300, 8704073, 'РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправкиПриОткрытии', 2, 0, '8704073');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8704074, 99000301, 8704074, 8704073, 'Слой', 'Object', 0, 1, '8704074');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8704075, 8150000, 8704075, 8704072, 'Объект', 'ПослеОткрытияДанныхСлоя', 8704073);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8704076, 8240000, 8704076, 8704075, 8704074, 'Параметры', 'Слой', 0);

/* The stored natural keys of the records the blocks above insert. */
UPDATE LayerData SET NaturalKey = '1' WHERE ID = 1;
UPDATE LayerData SET NaturalKey = '2' WHERE ID = 2;
UPDATE LayerData SET NaturalKey = '3' WHERE ID = 3;

/* The amendment editor "Демо.ИсправленияКДанным" (and "Демо.ДанныеСборки",
   the same grid for the data of one version build): the view of the request
   lines with its grid over the layer the screen is given ("Слой"), or made
   from "АлиасСлоя" ("Демо.Расходы" when none is given) and opened with
   "ПараметрыСлоя". The side-picture schema
   "Демо.ПоправкиСтрок" marks amendment rows with pictures 5, 6 and 7 of the
   collection "Демо" through "Платформа.Поправки.ПолучениеИндексаКартинкиПоправки";
   the layer's "МожноРедактироватьПоле" is answered by
   "Платформа.Поправки.ЗапретРедактированияКлючевыхПолей". Identifiers
   8665000-8665199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8665010, 37046, 8665010, 'Демо.ПоправкиСтрок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (8665011, 37049, 8665011, 'Поправка', 10, 8665010);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8665012, 8150000, 8665012, 8665011, '', 'ПолучитьКоллекциюКартинок', 8151072);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665013, 8240000, 8665013, 8665012, 8151073, 'Константа', '%root%\Ресурсы\Наборы картинок\Демо', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665014, 8240000, 8665014, 8665012, 8151074, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8665020, 99000300, 8665020, 'Платформа.Поправки.ПолучениеИндексаКартинкиПоправки', 0, 0, '8665020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665021, 99000301, 8665021, 8665020, 'Слой', 'Object', 0, 1, '8665021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665022, 99000301, 8665022, 8665020, 'Индекс', 'Integer', 1, 0, '8665022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665023, 99000301, 8665023, 8665020, 'Хинт', 'String', 1, 0, '8665023');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8665025, 99000300, 8665025, 'Платформа.Поправки.ЗапретРедактированияКлючевыхПолей', 0, 0, '8665025');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665026, 99000301, 8665026, 8665025, 'Слой', 'Object', 0, 1, '8665026');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665027, 99000301, 8665027, 8665025, 'ИмяПоля', 'String', 0, 1, '8665027');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665028, 99000301, 8665028, 8665025, 'Результат', 'Boolean', 1, 0, '8665028');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665029, 99000301, 8665029, 8350001, 'Параметры', 'Object', 0, 0, '8665029');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8665000, 37031, 8665000, 'Демо.ИсправленияКДанным', 8250004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8665001, 37032, 8665001, 8665000, 'Слой', '"%АлиасСлоя%"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8665006, 37032, 8665006, 8665000, 'АлиасСлоя', 'Демо.Расходы', 10, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8665002, 8150000, 8665002, 8665001, '', 'МожноРедактироватьПоле', 8665025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665003, 8240000, 8665003, 8665002, 8665026, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665004, 8240000, 8665004, 8665002, 8665027, 'Параметры', 'ИмяПоля', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665005, 8240000, 8665005, 8665002, 8665028, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8665030, 37032, 8665030, 8665000, 'БоковыеКартинки', '"БоковыеКартинки.Демо.ПоправкиСтрок"', 0, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8665031, 8150000, 8665031, 8665030, 'Поправка', 'ПолучитьИндексКартинки', 8665020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665032, 8240000, 8665032, 8665031, 8665021, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665033, 8240000, 8665033, 8665031, 8665022, 'Параметры', 'Индекс', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665034, 8240000, 8665034, 8665031, 8665023, 'Параметры', 'Хинт', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665040, 99000302, 8665040, 8665000, 8350001, 'ОткрытьСлой', 40, '8665040');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665041, 99000303, 8665041, 8665040, 8350002, 'Контейнер', 'Слой', 0, '8665041');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665042, 99000303, 8665042, 8665040, 8665029, 'Контейнер', 'ПараметрыСлоя', 0, '8665042');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665050, 99000302, 8665050, 8665000, 8350003, 'ДанныеВГрид', 30, '8665050');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665051, 99000303, 8665051, 8665050, 8350004, 'Контейнер', 'Представление.grid', 0, '8665051');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665052, 99000303, 8665052, 8665050, 8350005, 'Контейнер', 'Слой', 0, '8665052');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665060, 99000302, 8665060, 8665000, 8151100, 'КэшБоковыхКартинок', 8, '8665060');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665061, 99000303, 8665061, 8665060, 8151101, 'Контейнер', '', 0, '8665061');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665062, 99000303, 8665062, 8665060, 8151102, 'Константа', 'КэшБоковыхКартинок', 0, '8665062');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665070, 99000302, 8665070, 8665000, 8151105, 'БоковыеКартинкиНаГрид', 7, '8665070');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665071, 99000303, 8665071, 8665070, 8151106, 'Контейнер', 'БоковыеКартинки', 0, '8665071');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665072, 99000303, 8665072, 8665070, 8151107, 'Контейнер', 'Представление.grid', 0, '8665072');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665073, 99000303, 8665073, 8665070, 8151108, 'Контейнер', 'КэшБоковыхКартинок', 0, '8665073');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8665100, 37031, 8665100, 'Демо.ДанныеСборки', 8250004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8665101, 37032, 8665101, 8665100, 'Слой', '"%АлиасСлоя%"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8665106, 37032, 8665106, 8665100, 'АлиасСлоя', 'Демо.Расходы', 10, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8665102, 8150000, 8665102, 8665101, '', 'МожноРедактироватьПоле', 8665025);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665103, 8240000, 8665103, 8665102, 8665026, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665104, 8240000, 8665104, 8665102, 8665027, 'Параметры', 'ИмяПоля', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665105, 8240000, 8665105, 8665102, 8665028, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8665130, 37032, 8665130, 8665100, 'БоковыеКартинки', '"БоковыеКартинки.Демо.ПоправкиСтрок"', 0, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8665131, 8150000, 8665131, 8665130, 'Поправка', 'ПолучитьИндексКартинки', 8665020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665132, 8240000, 8665132, 8665131, 8665021, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665133, 8240000, 8665133, 8665131, 8665022, 'Параметры', 'Индекс', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665134, 8240000, 8665134, 8665131, 8665023, 'Параметры', 'Хинт', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665140, 99000302, 8665140, 8665100, 8350001, 'ОткрытьСлой', 40, '8665140');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665141, 99000303, 8665141, 8665140, 8350002, 'Контейнер', 'Слой', 0, '8665141');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665142, 99000303, 8665142, 8665140, 8665029, 'Контейнер', 'ПараметрыСлоя', 0, '8665142');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665150, 99000302, 8665150, 8665100, 8350003, 'ДанныеВГрид', 30, '8665150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665151, 99000303, 8665151, 8665150, 8350004, 'Контейнер', 'Представление.grid', 0, '8665151');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665152, 99000303, 8665152, 8665150, 8350005, 'Контейнер', 'Слой', 0, '8665152');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665160, 99000302, 8665160, 8665100, 8151100, 'КэшБоковыхКартинок', 8, '8665160');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665161, 99000303, 8665161, 8665160, 8151101, 'Контейнер', '', 0, '8665161');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665162, 99000303, 8665162, 8665160, 8151102, 'Константа', 'КэшБоковыхКартинок', 0, '8665162');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8665170, 99000302, 8665170, 8665100, 8151105, 'БоковыеКартинкиНаГрид', 7, '8665170');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665171, 99000303, 8665171, 8665170, 8151106, 'Контейнер', 'БоковыеКартинки', 0, '8665171');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665172, 99000303, 8665172, 8665170, 8151107, 'Контейнер', 'Представление.grid', 0, '8665172');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8665173, 99000303, 8665173, 8665170, 8151108, 'Контейнер', 'КэшБоковыхКартинок', 0, '8665173');

/* Amendment rows of "Демо.Расходы" keep their keys apart from the base
   rows: the bind "Демо.Поправки.АспектКСлою", an aspect of the layer's
   layers-handbook record (in the two workplace editions, which register
   the amendment controllers), connects
   "Платформа.Поправки.ПроверитьУникальностьКлючей" to the layer's
   "ДоПринятияИзменений", so that a row added under an operation whose keys
   a base row already has is refused on every road that posts it.
   Identifiers 8665200-8665229. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8665201, 8150020, 8665201, 'Демо.Поправки.СвязьСоСлоем');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8665202, 8150040, 8665202, 8665201, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8665203, 37038, 8665203, 8665201, 'Демо.Поправки.АспектКСлою', 'Проверка ключей строк поправок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8665204, 99000300, 8665204, 'Платформа.Поправки.ПроверитьУникальностьКлючей', 0, 0, '8665204');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8665205, 99000301, 8665205, 8665204, 'Слой', 'Object', 0, 1, '8665205');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8665206, 8150000, 8665206, 8665203, 'Объект', 'ДоПринятияИзменений', 8665204);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8665207, 8240000, 8665207, 8665206, 8665205, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04)
  VALUES (8665208, 37035, 8665208, 8990000, 8665203, 'ТипСистемы=Толвар', 0, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04)
  VALUES (8665209, 37035, 8665209, 8990000, 8665203, 'ТипСистемы=Кельв', 0, 1);

/* Summary forms. Three system layers describe them: the forms
   ("Платформа.СводныеФормы.ОписаниеСводныхФорм"), their sources with the
   key, sum, context and parameter mappings ("…ОписаниеФормирования") and
   the primary forms behind a calculated source ("…ОписаниеПервичныхФорм").
   The demo form "Демо.Свод" (keys КодБК and Год, the source's designation
   in Ист, sums Сумма and Сумма1) has two plain sources: "Демо.Свод.ИсточникА"
   (token А; its КодИсточника goes into Код by the parameter mapping) and
   "Демо.Свод.ИсточникБ" (token Б; only approved rows, "Утвержден=1"; the
   form's Год passed on as its Год); and the calculated source
   "Демо.Свод.ИсточникВ" (token В) over the primary forms
   "Демо.Свод.ПервичнаяА" and "Демо.Свод.ПервичнаяБ" (a foreign form).
   "vantor calc 'Демо.Свод.$Calc'" computes the form from its sources.
   Identifiers 8670000-8670086. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670000, 'Описание сводных форм', 1, 'LayerData', 0, 0, 'Платформа.СводныеФормы.ОписаниеСводныхФорм', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670001, 8670000, 'АлиасСлоя', 'Сводная форма', 'StrField00', 3, 1, 10, 30, 255, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670002, 8670000, 'ИмяПоляСОбозначениемИсточника', 'Поле источника', 'StrField01', 3, 2, 20, 20, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670003, 8670000, 'МягкаяПроверка', 'Мягкая проверка', 'IntField00', 1, 2, 30, 6, NULL, 'max', NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670010, 'Описание формирования сводных форм', 1, 'LayerData', 0, 0, 'Платформа.СводныеФормы.ОписаниеФормирования', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670011, 8670010, 'АлиасСлоя', 'Сводная форма', 'StrField00', 3, 1, 10, 30, 255, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670012, 8670010, 'АлиасИсточника', 'Источник', 'StrField01', 3, 1, 20, 30, 255, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670013, 8670010, 'ОбозначениеИсточника', 'Обозначение', 'StrField02', 3, 2, 30, 10, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670014, 8670010, 'МаппингКлючей', 'Маппинг ключей', 'StrField03', 3, 2, 40, 30, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670015, 8670010, 'МаппингСумм', 'Маппинг сумм', 'StrField04', 3, 2, 50, 30, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670016, 8670010, 'ЭтоВычислимыйИсточник', 'Вычислимый', 'IntField00', 1, 2, 60, 6, NULL, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670017, 8670010, 'Фильтр', 'Фильтр', 'StrField05', 3, 2, 70, 30, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670018, 8670010, 'МаппингКонтекста', 'Маппинг контекста', 'StrField06', 3, 2, 80, 30, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670019, 8670010, 'ВнешняяФорма', 'Внешняя форма', 'IntField01', 1, 2, 90, 6, NULL, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670020, 8670010, 'МаппингПараметров', 'Маппинг параметров', 'StrField07', 3, 2, 100, 30, 255, 'max', NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670030, 'Описание первичных форм сводных форм', 1, 'LayerData', 0, 0, 'Платформа.СводныеФормы.ОписаниеПервичныхФорм', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670031, 8670030, 'АлиасСводнойФормы', 'Сводная форма', 'StrField00', 3, 1, 10, 30, 255, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670032, 8670030, 'АлиасИсточника', 'Источник', 'StrField01', 3, 1, 20, 30, 255, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670033, 8670030, 'АлиасПервичнойФормы', 'Первичная форма', 'StrField02', 3, 1, 30, 30, 255, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670034, 8670030, 'МаппингКлючей', 'Маппинг ключей', 'StrField03', 3, 2, 40, 30, 255, 'max', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670035, 8670030, 'ВнешняяФорма', 'Внешняя форма', 'IntField00', 1, 2, 50, 6, NULL, 'max', NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670040, 'Свод расходов', 1, 'LayerData', 0, 0, 'Демо.Свод', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670041, 8670040, 'КодБК', 'Код БК', 'StrField00', 3, 1, 10, 20, 20, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670042, 8670040, 'Год', 'Год', 'IntField00', 1, 1, 20, 6, NULL, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670043, 8670040, 'Ист', 'Источник', 'StrField01', 3, 1, 30, 6, 10, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670044, 8670040, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 40, 14, NULL, 'sum', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670045, 8670040, 'Сумма1', 'Сумма (год 1)', 'FloatField01', 2, 2, 50, 14, NULL, 'sum', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670046, 8670040, 'Код', 'Код источника', 'IntField01', 1, 0, 60, 8, NULL, NULL, NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670047, 'Свод: источник А', 1, 'LayerData', 0, 0, 'Демо.Свод.ИсточникА', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670048, 8670047, 'КодБК', 'Код БК', 'StrField00', 3, 1, 10, 20, 20, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670049, 8670047, 'Год', 'Год', 'IntField00', 1, 1, 20, 6, NULL, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670050, 8670047, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, NULL, 'sum', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670051, 8670047, 'Сумма1', 'Сумма (год 1)', 'FloatField01', 2, 2, 40, 14, NULL, 'sum', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670052, 8670047, 'КодИсточника', 'Код источника', 'IntField01', 1, 2, 50, 8, NULL, 'max', NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670053, 'Свод: источник Б', 1, 'LayerData', 0, 0, 'Демо.Свод.ИсточникБ', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670054, 8670053, 'КБК', 'Код БК', 'StrField00', 3, 1, 10, 20, 20, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670055, 8670053, 'Год', 'Год', 'IntField00', 1, 1, 20, 6, NULL, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670056, 8670053, 'Объем', 'Объём', 'FloatField00', 2, 2, 30, 14, NULL, 'sum', NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670057, 8670053, 'Утвержден', 'Утверждён', 'IntField01', 1, 2, 40, 6, NULL, 'max', NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670058, 'Свод: источник В', 1, 'CalcData', 0, 0, 'Демо.Свод.ИсточникВ', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670059, 8670058, 'КодБК', 'Код БК', 'StrField00', 3, 1, 10, 20, 20, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670060, 8670058, 'Год', 'Год', 'IntField00', 1, 1, 20, 6, NULL, NULL, NULL, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670061, 8670058, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, NULL, 'sum', NULL, 'П1 + П2');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670062, 8670058, 'П1', 'Первичная А', 'FloatField01', 4, 3, 40, 14, NULL, 'sum', NULL, 'ВзятьИз("Демо.Свод.ПервичнаяА","Сумма","КодБК,Год",да)');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670063, 8670058, 'П2', 'Первичная Б', 'FloatField02', 4, 3, 50, 14, NULL, 'sum', NULL, 'ВзятьИз("Демо.Свод.ПервичнаяБ","Сумма","КодБК,Год",да)');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670064, 'Свод: первичная форма А', 1, 'LayerData', 0, 0, 'Демо.Свод.ПервичнаяА', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670065, 8670064, 'КодБК', 'Код БК', 'StrField00', 3, 1, 10, 20, 20, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670066, 8670064, 'Год', 'Год', 'IntField00', 1, 1, 20, 6, NULL, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670067, 8670064, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, NULL, 'sum', NULL, NULL);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8670068, 'Свод: первичная форма Б', 1, 'LayerData', 0, 0, 'Демо.Свод.ПервичнаяБ', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670069, 8670068, 'КодБК', 'Код БК', 'StrField00', 3, 1, 10, 20, 20, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670070, 8670068, 'Год', 'Год', 'IntField00', 1, 1, 20, 6, NULL, NULL, 1, NULL);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc, NaturalKey, Formula1)
  VALUES (8670071, 8670068, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, NULL, 'sum', NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, NaturalKey)
  VALUES (8670072, 8670000, 'Демо.Свод', 'Ист', 0, 'Демо.Свод');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04, IntField00, StrField05, StrField06, IntField01, StrField07)
  VALUES (8670073, 8670010, 'Демо.Свод', 'Демо.Свод.ИсточникА', 'А', 'КодБК,Год', 'Сумма=Сумма,Сумма1=Сумма1', 0, NULL, NULL, 0, 'Код=КодИсточника');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04, IntField00, StrField05, StrField06, IntField01, StrField07)
  VALUES (8670074, 8670010, 'Демо.Свод', 'Демо.Свод.ИсточникБ', 'Б', 'КодБК=КБК,Год', 'Сумма=Объем', 0, 'Утвержден=1', 'Год=Год', 0, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04, IntField00, StrField05, StrField06, IntField01, StrField07)
  VALUES (8670075, 8670010, 'Демо.Свод', 'Демо.Свод.ИсточникВ', 'В', 'КодБК,Год', 'Сумма=Сумма', 1, NULL, NULL, 0, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, IntField00)
  VALUES (8670076, 8670030, 'Демо.Свод', 'Демо.Свод.ИсточникВ', 'Демо.Свод.ПервичнаяА', 'КодБК=КодБК Год=Год', 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, IntField00)
  VALUES (8670077, 8670030, 'Демо.Свод', 'Демо.Свод.ИсточникВ', 'Демо.Свод.ПервичнаяБ', 'КодБК=КодБК Год=Год', 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8670078, 8670047, '0101', 2025, 100, 110, 11, '0101,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8670079, 8670047, '0101', 2026, 200, 210, 12, '0101,2026');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8670080, 8670047, '0102', 2025, 50, 55, 13, '0102,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01, NaturalKey)
  VALUES (8670081, 8670053, '0101', 2025, 30, 1, '0101,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01, NaturalKey)
  VALUES (8670082, 8670053, '0102', 2025, 40, 0, '0102,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01, NaturalKey)
  VALUES (8670083, 8670053, '0103', 2025, 70, 1, '0103,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, NaturalKey)
  VALUES (8670084, 8670064, '0101', 2025, 5, '0101,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, NaturalKey)
  VALUES (8670085, 8670064, '0104', 2025, 8, '0104,2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, NaturalKey)
  VALUES (8670086, 8670068, '0101', 2025, 7, '0101,2025');

/* The demo form "Демо.Свод" as its last refill left it: one row per key
   and source. Source Б has changed since (0103/2025 now gives 70, not 75),
   so "vantor check Демо.Свод --summary" finds that row and
   "vantor calc Демо.Свод --save" (or "--source Демо.Свод.ИсточникБ")
   brings it up to date. Identifiers 8676000-8676006. */
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676000, 8670040, '0101', 2025, 'А', 100, 110, 11, '0101,2025,А');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676001, 8670040, '0101', 2026, 'А', 200, 210, 12, '0101,2026,А');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676002, 8670040, '0102', 2025, 'А', 50, 55, 13, '0102,2025,А');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676003, 8670040, '0101', 2025, 'Б', 30, NULL, NULL, '0101,2025,Б');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676004, 8670040, '0103', 2025, 'Б', 75, NULL, NULL, '0103,2025,Б');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676005, 8670040, '0101', 2025, 'В', 12, NULL, NULL, '0101,2025,В');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01, IntField01, NaturalKey)
  VALUES (8676006, 8670040, '0104', 2025, 'В', 8, NULL, NULL, '0104,2025,В');

/* The amendment balancing table. The cursor layer
   "РеестрПоправок.ТаблицаБалансировкиПоправок.КурсорПоБазисам" holds the
   chains of bases, one per basis type (the enumeration
   "РеестрПоправок.ТаблицаБалансировкиПоправок.Типбазиса": 0 expenditures,
   1 revenues, 2 sources), ordered by "Уровень": expenditures
   "Демо.Расходы.ГРБС" (by section) above "Демо.Расходы" (by section and
   article); revenues "Демо.Доходы"; sources "Демо.Источники". Every basis
   has its type-2 and type-4 bindings; "Демо.Расходы.ГРБС" names its basis
   keys apart ("Маппинг.КлючиБазиса"). The link between an upper and a
   lower basis is the bind "…СвязьВерхнегоБазисаСНижнимБазисом" (its
   controllers come later). The demo request 8671150 (amendment 8671140,
   of no bill) has an operation on each expenditure basis and a note.
   "vantor open Демо.Расходы --balancing-request 8671150" shows the chain.
   Identifiers 8671000-8671199. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8671000, 'Курсор по базисам', 99000000, 'LayerData', 0, 0, 'РеестрПоправок.ТаблицаБалансировкиПоправок.КурсорПоБазисам', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8671001, 8671000, 'Уровень', 'Уровень', 'IntField00', 1, 1, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8671002, 8671000, 'ТипБазиса', 'Тип базиса', 'IntField01', 1, 1, 20, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8671003, 8671000, 'СлойАлиас', 'Базис', 'StrField00', 3, 0, 30, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8671004, 8671000, 'МаппингКлючей', 'Маппинг ключей', 'StrField01', 3, 0, 40, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8671005, 8671000, 'МаппингСумм', 'Маппинг сумм', 'StrField02', 3, 0, 50, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8671006, 8671000, 'СкрытыеКлючи', 'Скрытые ключи', 'StrField03', 3, 0, 60, 30, 255);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03)
  VALUES (8671011, 8671000, 1, 0, 'Демо.Расходы.ГРБС', 'Раздел=Раздел', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03)
  VALUES (8671012, 8671000, 2, 0, 'Демо.Расходы', 'Раздел=Раздел,Статья=Статья', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03)
  VALUES (8671013, 8671000, 1, 1, 'Демо.Доходы', 'КодДохода=КодДохода', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2', '');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, StrField03)
  VALUES (8671014, 8671000, 1, 2, 'Демо.Источники', 'КодИсточника=КодИсточника', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2', '');
INSERT INTO Enums (ID, Name) VALUES (8671020, 'РеестрПоправок.ТаблицаБалансировкиПоправок.Типбазиса');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8671021, 8671020, 0, 'Расходы');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8671022, 8671020, 1, 'Доходы');
INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8671023, 8671020, 2, 'Источники');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8671030, 8150020, 8671030, 'РеестрПоправок.ТаблицаБалансировкиПоправок.ВерхнийИНижнийБазис');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8671031, 8150040, 8671031, 8671030, 'Базис');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8671032, 8150040, 8671032, 8671030, 'ВерхнийБазис');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8671033, 8150040, 8671033, 8671030, 'МаппингКлючи');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8671034, 8150040, 8671034, 8671030, 'МаппингПараметры');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8671035, 37038, 8671035, 8671030, 'РеестрПоправок.ТаблицаБалансировкиПоправок.СвязьВерхнегоБазисаСНижнимБазисом', 'Верхний и нижний базис');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8671040, 'Расходы по ГРБС', 1, 'LayerData', 0, 0, 'Демо.Расходы.ГРБС', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8671041, 8671040, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671042, 8671040, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671043, 8671040, 'Сумма1', 'Сумма (год 1)', 'FloatField01', 2, 2, 40, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671044, 8671040, 'Сумма2', 'Сумма (год 2)', 'FloatField02', 2, 2, 50, 14, 'sum', '# ##0.00');
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02)
  VALUES (8671045, 8671040, 1, 1500, 1650, 1800);
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02)
  VALUES (8671046, 8671040, 2, 300, 300, 300);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8671050, 'Доходы', 1, 'LayerData', 0, 0, 'Демо.Доходы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8671051, 8671050, 'КодДохода', 'Код дохода', 'IntField00', 1, 1, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671052, 8671050, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671053, 8671050, 'Сумма1', 'Сумма (год 1)', 'FloatField01', 2, 2, 40, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671054, 8671050, 'Сумма2', 'Сумма (год 2)', 'FloatField02', 2, 2, 50, 14, 'sum', '# ##0.00');
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02)
  VALUES (8671055, 8671050, 101, 1200, 1300, 1400);
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02)
  VALUES (8671056, 8671050, 102, 600, 650, 700);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8671060, 'Источники финансирования', 1, 'LayerData', 0, 0, 'Демо.Источники', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8671061, 8671060, 'КодИсточника', 'Код источника', 'IntField00', 1, 1, 10, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671062, 8671060, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671063, 8671060, 'Сумма1', 'Сумма (год 1)', 'FloatField01', 2, 2, 40, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8671064, 8671060, 'Сумма2', 'Сумма (год 2)', 'FloatField02', 2, 2, 50, 14, 'sum', '# ##0.00');
INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02)
  VALUES (8671065, 8671060, 1, 0, 0, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8671070, 8664600, 8671070, 2, 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', '8671070');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671080, 8664700, 8671070, 2, 'Демо.Расходы.ГРБС', 'Маппинг.Ключи', 'Раздел=Раздел,Статья=Статья');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671081, 8664700, 8671070, 2, 'Демо.Расходы.ГРБС', 'Маппинг.КлючиБазиса', 'Раздел=Раздел');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671082, 8664700, 8671070, 2, 'Демо.Расходы.ГРБС', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8671071, 8664600, 8671071, 4, 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', '8671071');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671083, 8664700, 8671071, 4, 'Демо.Расходы.ГРБС', 'Маппинг.Ключи', 'Раздел=Раздел');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8671072, 8664600, 8671072, 2, 'Демо.Доходы', 'Демо.Доходы', '8671072');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671084, 8664700, 8671072, 2, 'Демо.Доходы', 'Маппинг.Ключи', 'КодДохода=КодДохода');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671085, 8664700, 8671072, 2, 'Демо.Доходы', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8671073, 8664600, 8671073, 4, 'Демо.Доходы', 'Демо.Доходы', '8671073');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671086, 8664700, 8671073, 4, 'Демо.Доходы', 'Маппинг.Ключи', 'КодДохода=КодДохода');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8671074, 8664600, 8671074, 2, 'Демо.Источники', 'Демо.Источники', '8671074');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671087, 8664700, 8671074, 2, 'Демо.Источники', 'Маппинг.Ключи', 'КодИсточника=КодИсточника');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671088, 8664700, 8671074, 2, 'Демо.Источники', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey)
  VALUES (8671075, 8664600, 8671075, 4, 'Демо.Источники', 'Демо.Источники', '8671075');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02)
  VALUES (8671089, 8664700, 8671075, 4, 'Демо.Источники', 'Маппинг.Ключи', 'КодИсточника=КодИсточника');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField04, NaturalKey)
  VALUES (8671140, 8664100, 8671140, 8671001, 4, 'Поправка 4: балансировка', 1, '8671140');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8671150, 8664200, 8671150, 8671140, 1, 'Письмо ГРБС о балансировке', 1, NULL, NULL, 1, '2026-11-10', 'Поправка 4: балансировка', '8671150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8671160, 8664300, 8671160, 8671150, 2, 0, 1, 'Рост по разделу 1', 'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', NULL, '8671160');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8671161, 8664300, 8671161, 8671150, 2, 0, 2, 'Распределение по статьям', 'Демо.Расходы', 'Демо.Расходы', NULL, '8671161');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, DocStateRef, NaturalKey)
  VALUES (8671162, 8664300, 8671162, 8671150, 4, 0, 3, 'Пояснение', 'Демо.Расходы', 'Демо.Расходы', NULL, '8671162');

/* Change requests of controlled handbooks: the handbook of budget
   programmes "НСИ.ГосПрограммы" with its detail handbook of activities
   "НСИ.ГосПрограммы.Мероприятия" (an activity is found within its programme by
   its budget code and its own code, the context fields of aggregation
   type 4), both listed in "НСИ.Настройки.ПереченьСправочников", so that
   their edits are kept as requests; the three request layers (header with
   the change records "Изменения" and the handbook under the request
   "Редактор", named by "АлиасСлоя"; change records with their field rows
   "Детализация", tied to their change record by its identifier, so that
   the rows of a change not saved yet are written with it) and two requests: № 1 of the education ministry's account
   renames programme 02 and adds activity 01.3 to programme 01 (the
   programme carries the generated change of its owner record); № 2, made
   by an author without a personal account, deletes programme 03. The
   economists view and change requests. Identifiers 8672000-8672199. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8672000, 'Государственные программы', 1, 'LayerData', 0, 0, 'НСИ.ГосПрограммы', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8672010, 'Мероприятия программ', 3, 'LayerData', 0, 0, 'НСИ.ГосПрограммы.Мероприятия', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8672020, 'Заявки на изменение НСИ', 99000000, 'LayerData', 0, 0, 'НСИ.Заявки.Заголовок', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8672030, 'Изменения записей НСИ', 99000000, 'LayerData', 0, 0, 'НСИ.Заявки.Изменения', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8672050, 'Изменения полей НСИ', 99000000, 'LayerData', 0, 0, 'НСИ.Заявки.Изменения.Поля', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8672070, 'Справочники под заявками', 99000000, 'LayerData', 0, 0, 'НСИ.Настройки.ПереченьСправочников', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (8672001, 8672000, 'Код', 'Код', 'StrField00', 3, 1, 20, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8672002, 8672000, 'Наименование', 'Наименование', 'StrField01', 3, 2, 255, 20, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672003, 8672000, 'Ответственный', 'Ответственный исполнитель', 'StrField02', 3, 2, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8672004, 8672000, 'Мероприятия', 'Мероприятия', NULL, 14, 3, 'НСИ.ГосПрограммы.Мероприятия', 'Программа', 2, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, AggregationType, FieldPosition, Hidden, Required)
  VALUES (8672011, 8672010, 'Программа', 'Программа', 'IntField00', 13, 1, 'НСИ.ГосПрограммы', 3, 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, AggregationType, FieldPosition, Width, Required)
  VALUES (8672012, 8672010, 'КодБК', 'Код бюджетной классификации', 'StrField01', 3, 2, 20, 4, 15, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, AggregationType, FieldPosition, Width, Required, NaturalKey)
  VALUES (8672013, 8672010, 'Код', 'Код', 'StrField00', 3, 1, 20, 4, 20, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8672014, 8672010, 'Наименование', 'Наименование', 'StrField02', 3, 2, 255, 30, 40, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8672015, 8672010, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 40, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8672021, 8672020, 'НомерЗаявки', 'Номер заявки', 'IntField00', 1, 1, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8672022, 8672020, 'АлиасСлоя', 'Справочник', 'StrField00', 3, 2, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672023, 8672020, 'НомерВерсии', 'Версия справочника', 'IntField01', 1, 2, 30, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8672024, 8672020, 'Изменения', 'Изменения', NULL, 14, 3, 'НСИ.Заявки.Изменения', 'Заявка', 2, 40, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, AggregationType, FieldPosition, Hidden)
  VALUES (8672025, 8672020, 'Редактор', 'Справочник под заявкой', NULL, 19, 3, 'АлиасСлоя', 2, 50, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden, Required)
  VALUES (8672031, 8672030, 'Заявка', 'Заявка', 'IntField00', 13, 1, 'НСИ.Заявки.Заголовок', 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672032, 8672030, 'Алиас', 'Справочник', 'StrField00', 3, 2, 255, 20, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672033, 8672030, 'НатуральныйКлюч', 'Ключ записи', 'StrField01', 3, 2, 255, 30, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672034, 8672030, 'НатуральныйКлючЗаголовка', 'Ключ владельца', 'StrField02', 3, 2, 255, 40, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672035, 8672030, 'АлиасЗаголовка', 'Справочник владельца', 'StrField03', 3, 2, 255, 50, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672036, 8672030, 'КонтекстЗаголовка', 'Контекст', 'StrField04', 3, 2, 255, 60, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672037, 8672030, 'СтатусИД', 'Вид изменения', 'IntField01', 1, 2, 70, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672038, 8672030, 'Состояние', 'Решение', 'IntField02', 1, 2, 80, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672039, 8672030, 'КоличествоИзмененныхЗаписейДетали', 'Изменено в детализации', 'IntField03', 1, 2, 90, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672040, 8672030, 'ПримечаниеАвтора', 'Примечание автора', 'StrField05', 3, 2, 255, 100, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672041, 8672030, 'ПримечаниеАдминистратора', 'Резолюция', 'StrField06', 3, 2, 255, 110, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672042, 8672030, 'НомерЗаявки', 'Номер заявки', 'IntField04', 1, 2, 120, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672043, 8672030, 'КодЗаписи', 'Код записи', 'StrField07', 3, 2, 255, 130, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8672044, 8672030, 'Детализация', 'Изменённые поля', NULL, 14, 3, 'НСИ.Заявки.Изменения.Поля', 'Изменение=ID', 2, 140, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Hidden, Required)
  VALUES (8672051, 8672050, 'Изменение', 'Изменение', 'IntField00', 1, 1, 10, 2, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672052, 8672050, 'ИмяПоля', 'Поле', 'StrField00', 3, 2, 255, 20, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672053, 8672050, 'Значение', 'Новое значение', 'StrField01', 3, 2, 255, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672054, 8672050, 'СтароеЗначение', 'Прежнее значение', 'StrField02', 3, 2, 255, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672055, 8672050, 'СтатусИД', 'Вид изменения', 'IntField01', 1, 2, 50, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672056, 8672050, 'Алиас', 'Справочник', 'StrField03', 3, 2, 255, 60, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672057, 8672050, 'НатуральныйКлюч', 'Ключ записи', 'StrField04', 3, 2, 255, 70, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672058, 8672050, 'НатуральныйКлючЗаголовка', 'Ключ владельца', 'StrField05', 3, 2, 255, 80, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672059, 8672050, 'КонтекстЗаголовка', 'Контекст', 'StrField06', 3, 2, 255, 90, 12);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8672060, 8672050, 'НомерЗаявки', 'Номер заявки', 'IntField02', 1, 2, 100, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required, NaturalKey)
  VALUES (8672071, 8672070, 'ИД', 'ИД', 'IntField00', 1, 1, 10, 6, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8672072, 8672070, 'АлиасСлоя', 'Справочник', 'StrField00', 3, 2, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8672073, 8672070, 'ИмяСхемыБлокировок', 'Схема блокировок', 'StrField01', 3, 2, 255, 30, 40);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8672100, 8672000, '01', 'Развитие образования', 'Министерство образования', '01');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8672101, 8672000, '02', 'Развитие здравоохранения', 'Министерство здравоохранения', '02');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8672102, 8672000, '03', 'Охрана окружающей среды', NULL, '03');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, FloatField00, NaturalKey)
  VALUES (8672110, 8672010, 8672100, '01.1', '0702', 'Общее образование', 1500000.00, '01.1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, FloatField00, NaturalKey)
  VALUES (8672111, 8672010, 8672100, '01.2', '0704', 'Среднее профессиональное образование', 800000.00, '01.2');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, FloatField00, NaturalKey)
  VALUES (8672112, 8672010, 8672101, '02.1', '0901', 'Стационарная медицинская помощь', 2000000.00, '02.1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8672120, 8672070, 1, 'НСИ.ГосПрограммы', 'Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8672121, 8672070, 2, 'НСИ.ГосПрограммы.Мероприятия', 'Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок', '2');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey)
  VALUES (8672130, 8672020, 2000000, 1, 'НСИ.ГосПрограммы', 1, '1');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey)
  VALUES (8672131, 8672020, NULL, 2, 'НСИ.ГосПрограммы', 1, '2');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8672140, 8672030, 2000000, 1, 8672130, 'НСИ.ГосПрограммы', '02', '', '', '', 2, 0, 'Программа объединена со спортом', NULL, 1, '02');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8672141, 8672030, 2000000, 1, 8672130, 'НСИ.ГосПрограммы', '01', '', '', '', 2, 1, NULL, 'generated record', 1, '01');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8672142, 8672030, 2000000, 1, 8672130, 'НСИ.ГосПрограммы.Мероприятия', '01.3', '01', 'НСИ.ГосПрограммы', '0705,01.3', 3, 0, 'Дополнительное образование детей', NULL, 1, '01.3');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8672143, 8672030, NULL, 1, 8672131, 'НСИ.ГосПрограммы', '03', '', '', '', 1, 0, 'Программа завершена', NULL, 2, '03');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672150, 8672050, 2000000, 8672140, 'Наименование', 'Развитие здравоохранения и спорта', 'Развитие здравоохранения', 2, 'НСИ.ГосПрограммы', '02', '', '', 1);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672151, 8672050, 2000000, 8672142, 'Код', '01.3', NULL, 3, 'НСИ.ГосПрограммы.Мероприятия', '01.3', '01', '0705,01.3', 1);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672152, 8672050, 2000000, 8672142, 'КодБК', '0705', NULL, 3, 'НСИ.ГосПрограммы.Мероприятия', '01.3', '01', '0705,01.3', 1);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672153, 8672050, 2000000, 8672142, 'Наименование', 'Дополнительное образование детей', NULL, 3, 'НСИ.ГосПрограммы.Мероприятия', '01.3', '01', '0705,01.3', 1);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672154, 8672050, 2000000, 8672142, 'Сумма', '350000', NULL, 3, 'НСИ.ГосПрограммы.Мероприятия', '01.3', '01', '0705,01.3', 1);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672155, 8672050, NULL, 8672143, 'Код', NULL, '03', 1, 'НСИ.ГосПрограммы', '03', '', '', 2);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8672156, 8672050, NULL, 8672143, 'Наименование', NULL, 'Охрана окружающей среды', 1, 'НСИ.ГосПрограммы', '03', '', '', 2);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8672190, 8239110, 'НСИ.Заявки.Заголовок', 'Экономисты', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8672191, 8239110, 'НСИ.Заявки.Изменения', 'Экономисты', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8672192, 8239110, 'НСИ.Заявки.Изменения.Поля', 'Экономисты', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8672193, 8239110, 'НСИ.ГосПрограммы', 'Экономисты', 1, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8672194, 8239110, 'НСИ.ГосПрограммы.Мероприятия', 'Экономисты', 1, 1);

/* The rights the database keeps (DBRights, UsersRights, GroupsRights):
   right 6 (managing a layer's tasks) and right 7 (changing a layer's data)
   on layers (kind 14000000). sidorova may change "НСИ.ВидыРасходов" (1000);
   the economists (ivanov, petrov) may change "НСИ.Организации" (1010);
   the administrators (ivanov) manage the tasks of every layer.
   Identifiers 8674000-8674199. */
INSERT INTO DBRights (ID, RightNo, ObjectKind, Name) VALUES (8674001, 6, 14000000, 'Управление задачами слоя');
INSERT INTO DBRights (ID, RightNo, ObjectKind, Name) VALUES (8674002, 7, 14000000, 'Изменение данных слоя');
INSERT INTO UsersRights (ID, UserRef, RightRef, ObjectID) VALUES (8674011, 8780103, 8674002, 1000);
INSERT INTO GroupsRights (ID, GroupRef, RightRef, ObjectID) VALUES (8674021, 8780201, 8674002, 1010);
INSERT INTO GroupsRights (ID, GroupRef, RightRef, ObjectID) VALUES (8674022, 8780202, 8674001, 0);

/* A third controlled handbook, the types of institutions, and request № 4 on
   it by an author without a personal account: it adds the unitary
   enterprise, renames the budget institution and deletes the autonomous one, so that the request's screen ("vantor show
   request --layer НСИ.Заявки.Заголовок --where НомерЗаявки=4") shows an
   added, a modified and a deleted record. Identifiers 8678100-8678199. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8678100, 'Типы учреждений', 1, 'LayerData', 0, 0, 'НСИ.ТипыУчреждений', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required, NaturalKey)
  VALUES (8678101, 8678100, 'Код', 'Код', 'StrField00', 3, 1, 10, 10, 8, 1, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8678102, 8678100, 'Наименование', 'Наименование', 'StrField01', 3, 2, 255, 20, 30, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8678103, 8678100, 'Сокращение', 'Сокращение', 'StrField02', 3, 2, 20, 30, 12);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8678110, 8678100, '10', 'Казённое учреждение', 'КУ', '10');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8678111, 8678100, '20', 'Бюджетное', 'БУ', '20');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey)
  VALUES (8678112, 8678100, '30', 'Автономное учреждение', 'АУ', '30');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8678113, 8672070, 3, 'НСИ.ТипыУчреждений', 'Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок', '3');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey)
  VALUES (8678120, 8672020, NULL, 4, 'НСИ.ТипыУчреждений', 1, '4');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8678121, 8672030, NULL, 1, 8678120, 'НСИ.ТипыУчреждений', '40', '', '', '', 3, 0, 'Предприятия учредителя', NULL, 4, '40');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8678122, 8672030, NULL, 1, 8678120, 'НСИ.ТипыУчреждений', '20', '', '', '', 2, 0, 'Полное наименование', NULL, 4, '20');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, LayerVersion, IntField00, StrField00, StrField01, StrField02, StrField03, StrField04, IntField01, IntField03, StrField05, StrField06, IntField04, StrField07)
  VALUES (8678123, 8672030, NULL, 1, 8678120, 'НСИ.ТипыУчреждений', '30', '', '', '', 1, 0, 'Не используется', NULL, 4, '30');
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8678130, 8672050, NULL, 8678121, 'Код', '40', NULL, 3, 'НСИ.ТипыУчреждений', '40', '', '', 4);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8678131, 8672050, NULL, 8678121, 'Наименование', 'Унитарное предприятие', NULL, 3, 'НСИ.ТипыУчреждений', '40', '', '', 4);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8678132, 8672050, NULL, 8678121, 'Сокращение', 'УП', NULL, 3, 'НСИ.ТипыУчреждений', '40', '', '', 4);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8678133, 8672050, NULL, 8678122, 'Наименование', 'Бюджетное учреждение', 'Бюджетное', 2, 'НСИ.ТипыУчреждений', '20', '', '', 4);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8678134, 8672050, NULL, 8678123, 'Код', NULL, '30', 1, 'НСИ.ТипыУчреждений', '30', '', '', 4);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, StrField03, StrField04, StrField05, StrField06, IntField02)
  VALUES (8678135, 8672050, NULL, 8678123, 'Наименование', NULL, 'Автономное учреждение', 1, 'НСИ.ТипыУчреждений', '30', '', '', 4);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (8678140, 8239110, 'НСИ.ТипыУчреждений', 'Экономисты', 1, 1);

/* New identifiers start above the demo's (every engineer's block lies
   below 10000000). */
SET GENERATOR G_Shared TO 10000000;

/* The grid-to-layer link (system data) and the operations panel's demo.
   "Платформа.Представления.Грид.СвязьСоСлоем" joins "Модель" (a layer)
   and "Представление" (a grid view): once both ends are connected it binds
   the grid to the layer ("Платформа.Слои.Грид.СвязатьСлойСГридом",
   "Модель" as "Слой", "Представление" as "Грид"), and before it is
   disconnected it unbinds them ("…ОтвязатьСлойОтГрида"). The register's
   operations carry the panel's fields: the shown flag, a comment, a number
   and the subtype's handbook link "ПодТипОперацииПоправки" to
   "РеестрПоправок.ПоправкиКЗакону.ПодТипыОпераций", whose rows name their
   pictures in the collection "ТестовыеКартинки" (code 4 names a picture
   the collection lacks). Request 8675100 (no amendment of its own) has
   five operations in the order 8675102, 8675101, 8675103, 8675105,
   8675104. Identifiers 8675000-8675199. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8675001, 8150020, 8675001, 'Платформа.Представления.Грид.МодельИПредставление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8675002, 8150040, 8675002, 8675001, 'Модель');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8675003, 8150040, 8675003, 8675001, 'Представление');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8675004, 37038, 8675004, 8675001, 'Платформа.Представления.Грид.СвязьСоСлоем', 'Грид показывает данные слоя');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8675005, 99000300, 8675005, 'Платформа.Слои.Грид.СвязатьСлойСГридом', 0, 0, '8675005');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8675006, 99000301, 8675006, 8675005, 'Грид', 'Object', 0, 1, '8675006');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8675007, 99000301, 8675007, 8675005, 'Слой', 'Object', 0, 1, '8675007');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8675008, 99000300, 8675008, 'Платформа.Слои.Грид.ОтвязатьСлойОтГрида', 0, 0, '8675008');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8675009, 99000301, 8675009, 8675008, 'Грид', 'Object', 0, 1, '8675009');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8675010, 99000301, 8675010, 8675008, 'Слой', 'Object', 0, 1, '8675010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8675011, 8150000, 8675011, 8675004, '', 'ПослеСоединения', 8675005);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8675012, 8240000, 8675012, 8675011, 8675006, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8675013, 8240000, 8675013, 8675011, 8675007, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8675014, 8150000, 8675014, 8675004, '', 'ПередРазъединением', 8675008);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8675015, 8240000, 8675015, 8675014, 8675009, 'Контейнер', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8675016, 8240000, 8675016, 8675014, 8675010, 'Контейнер', 'Модель', 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8675040, 'Подтипы операций поправок', 1, 'LayerData', 0, 0, 'РеестрПоправок.ПоправкиКЗакону.ПодТипыОпераций', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8675041, 8675040, 'Код', 'Код', 'IntField00', 1, 1, 10, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8675042, 8675040, 'Наименование', 'Наименование', 'StrField00', 3, 2, 20, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8675043, 8675040, 'КартинкаИмя', 'Картинка', 'StrField01', 3, 2, 30, 20, 255, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8675045, 8675040, 1, 'Рост', 'Принят', '1');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8675046, 8675040, 2, 'Сокращение', 'Отклонен', '2');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8675047, 8675040, 3, 'Уточнение', 'Изменен', '3');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, NaturalKey)
  VALUES (8675048, 8675040, 4, 'Без картинки', 'НетТакойКартинки', '4');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8675030, 8664300, 'Показать_Скрыть', 'Показана', 'IntField06', 1, 2, 140, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8675031, 8664300, 'Комментарий', 'Комментарий', 'StrField05', 3, 2, 150, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8675032, 8664300, 'Номер', 'Номер в заявке', 'IntField07', 1, 2, 160, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Hidden)
  VALUES (8675033, 8664300, 'ПодТипОперацииПоправки', 'Подтип операции', 'IntField08', 13, 2, 'РеестрПоправок.ПоправкиКЗакону.ПодТипыОпераций', 170, 2);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, DateField01, IntField05, DateField02, StrField01, NaturalKey)
  VALUES (8675100, 8664200, 8675100, 8675099, 1, 'Панель операций', 1, NULL, NULL, 1, '2026-11-01', 'Поправка к панели операций', '8675100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, IntField06, StrField05, IntField07, NaturalKey)
  VALUES (8675101, 8664300, 8675101, 8675100, 2, 1, 2, 'Образование', 'Демо.Расходы', 'Демо.Расходы', 1, 'Увеличение расходов на образование', 101, '8675101');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, IntField06, StrField05, IntField07, NaturalKey)
  VALUES (8675102, 8664300, 8675102, 8675100, 1, 2, 1, 'Передвижка', 'Демо.Расходы', 'Демо.Расходы', 1, 'Передвижка между программами', 102, '8675102');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, IntField06, StrField05, IntField07, NaturalKey)
  VALUES (8675103, 8664300, 8675103, 8675100, 1, 3, 3, 'Резервный фонд', 'Демо.Расходы', 'Демо.Расходы', 0, 'Уменьшение резервного фонда', 103, '8675103');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, IntField06, StrField05, IntField07, NaturalKey)
  VALUES (8675104, 8664300, 8675104, 8675100, 2, 4, 5, 'Дорожный фонд', 'Демо.Расходы', 'Демо.Расходы', 1, 'Увеличение дорожного фонда', 104, '8675104');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, StrField01, StrField02, IntField06, StrField05, IntField07, NaturalKey)
  VALUES (8675105, 8664300, 8675105, 8675100, 1, 9, 4, 'Внутри программы', 'Демо.Расходы', 'Демо.Расходы', 0, 'Передвижка внутри программы', 105, '8675105');

/* The balancing table of summary forms over "Демо.Свод". The controller
   "Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьИменаПолейСуммСводнойФормы"
   is described here as a script controller (its macro is in
   db/demo-config.xml): it answers "ПоляСумм" from the screen's settings
   "НастройкиСвФорм". "Демо.БалансировкаСвода.Источники" lists the sources
   of the form as the balancing screen shows them: the designation
   (ОбозначениеИсточника, the form's Ист), the source's alias, whether it is
   calculated and how the form's keys map onto its fields; the detail
   "ПервичныеФормы" names the primary forms of a calculated source and how
   the source's keys map onto theirs. Identifiers 8684000-8684099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684000, 99000300, 8684000, 'Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьИменаПолейСуммСводнойФормы', 2, 0, '8684000');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684001, 99000301, 8684001, 8684000, 'НастройкиСвФорм', 'Object', 0, 1, '8684001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684002, 99000301, 8684002, 8684000, 'ПоляСумм', 'String', 1, 0, '8684002');
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8684010, 'Источники свода для балансировки', 2, 'LayerData', 0, 0, 'Демо.БалансировкаСвода.Источники', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, NaturalKey)
  VALUES (8684011, 8684010, 'ОбозначениеИсточника', 'Обозначение', 'StrField00', 3, 1, 10, 6, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, NaturalKey)
  VALUES (8684012, 8684010, 'АлиасИсточника', 'Источник', 'StrField01', 3, 2, 20, 30, 255, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, NaturalKey)
  VALUES (8684013, 8684010, 'ЭтоВычислимыйИсточник', 'Вычислимый', 'IntField00', 1, 2, 30, 6, NULL, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, NaturalKey)
  VALUES (8684014, 8684010, 'МаппингКлючей', 'Маппинг ключей', 'StrField02', 3, 2, 40, 30, 255, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, AggregationType, FieldPosition, Hidden)
  VALUES (8684015, 8684010, 'ПервичныеФормы', 'Первичные формы', NULL, 14, 3, 'Демо.БалансировкаСвода.Источники.ПервичныеФормы', 'Источник', 2, 50, 0);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8684020, 'Первичные формы источника свода', 3, 'LayerData', 0, 0, 'Демо.БалансировкаСвода.Источники.ПервичныеФормы', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, FieldSize, Hidden)
  VALUES (8684021, 8684020, 'Источник', 'Источник', 'IntField00', 13, 1, 'Демо.БалансировкаСвода.Источники', 10, 8, NULL, 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, FieldSize, Hidden)
  VALUES (8684022, 8684020, 'АлиасПервичнойФормы', 'Первичная форма', 'StrField00', 3, 1, NULL, 20, 30, 255, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, FieldPosition, Width, FieldSize, Hidden)
  VALUES (8684023, 8684020, 'МаппингКлючей', 'Маппинг ключей', 'StrField01', 3, 2, NULL, 30, 30, 255, 0);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, NaturalKey)
  VALUES (8684030, 8684010, 'А', 'Демо.Свод.ИсточникА', 0, 'КодБК=КодБК,Год=Год', 'А');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, NaturalKey)
  VALUES (8684031, 8684010, 'Б', 'Демо.Свод.ИсточникБ', 0, 'КодБК=КБК,Год=Год', 'Б');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, NaturalKey)
  VALUES (8684032, 8684010, 'В', 'Демо.Свод.ИсточникВ', 1, 'КодБК=КодБК,Год=Год', 'В');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8684033, 8684020, 8684032, 'Демо.Свод.ПервичнаяА', 'КодБК=КодБК,Год=Год');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01)
  VALUES (8684034, 8684020, 8684032, 'Демо.Свод.ПервичнаяБ', 'КодБК=КодБК,Год=Год');

/* The screen "Демо.БалансировкаСвода": the balancing table of "Демо.Свод"
   in a window of its own (the form view, wide enough for both blocks of
   sums) holding the document editor's level view "Балансировка": the
   table on top with its
   distributed ("Распределенная сумма") and not distributed ("Не
   распределенная сумма") sums of Сумма and Сумма1, below the tabs of the
   input forms of the current row's source and, under the selected tab,
   that form filtered to the row's keys. The screen keeps the sources
   "Источники", the summed fields "ПоляСумм" and its form list
   "СписокФорм" (made by the script controller
   "Демо.БалансировкаСвода.СписокФорм") with its flat form
   "СписокФормЛинейный" that the tabs read; the screen itself is the settings
   "НастройкиСвФорм" its controllers read. Its init pipeline opens the
   layers, makes the list, prepares and recalculates the table, binds the
   grid, fills the tabs and shows the first tab's form; a switch of the tab
   runs "Демо.БалансировкаСвода.ПоказатьФорму". It needs --config
   db/demo-config.xml (the scripts). Identifiers 8684100-8684299. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684110, 99000300, 8684110, 'Платформа.СводныеФормы.БалансировкаСводныхФорм.ПодготовитьТаблицуБалансировки', 0, 0, '8684110');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684111, 99000301, 8684111, 8684110, 'Таблица', 'Object', 0, 1, '8684111');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684112, 99000301, 8684112, 8684110, 'ПоляСумм', 'String', 0, 1, '8684112');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684120, 99000300, 8684120, 'Платформа.СводныеФормы.БалансировкаСводныхФорм.ПересчитатьРаспределенныеСуммыВСводнойФОрме', 0, 0, '8684120');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684121, 99000301, 8684121, 8684120, 'СводныйСлой', 'Object', 0, 1, '8684121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684122, 99000301, 8684122, 8684120, 'НастройкиСвФорм', 'Object', 0, 1, '8684122');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684123, 99000301, 8684123, 8684120, 'СписокФорм', 'Object', 0, 1, '8684123');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684124, 99000301, 8684124, 8684120, 'КлючиГруппировки', 'String', 0, 1, '8684124');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684125, 99000301, 8684125, 8684120, 'СводныйСлойИсх', 'Object', 0, 0, '8684125');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684130, 99000300, 8684130, 'Платформа.СводныеФормы.БалансировкаСводныхФорм.ЗаполнитьТабыДетализаций', 0, 0, '8684130');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684131, 99000301, 8684131, 8684130, 'ПанельЗакладок', 'Object', 0, 1, '8684131');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684132, 99000301, 8684132, 8684130, 'Слой', 'Object', 0, 1, '8684132');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684133, 99000301, 8684133, 8684130, 'Источники', 'Object', 0, 1, '8684133');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684134, 99000301, 8684134, 8684130, 'СписокФорм', 'Object', 0, 1, '8684134');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684135, 99000301, 8684135, 8684130, 'Создать', 'Boolean', 0, 1, '8684135');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684140, 99000300, 8684140, 'Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьСлойПоАлиасуИзСпискаФорм', 0, 0, '8684140');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684141, 99000301, 8684141, 8684140, 'Алиас', 'Variant', 0, 0, '8684141');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684142, 99000301, 8684142, 8684140, 'СписокФорм', 'Object', 0, 0, '8684142');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684143, 99000301, 8684143, 8684140, 'НастройкиСвФорм', 'Object', 0, 0, '8684143');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684144, 99000301, 8684144, 8684140, 'СвоФорма', 'Object', 0, 0, '8684144');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684145, 99000301, 8684145, 8684140, 'Слой', 'Object', 1, 0, '8684145');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684150, 99000300, 8684150, 'Демо.БалансировкаСвода.СписокФорм', 2, 0, '8684150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684151, 99000301, 8684151, 8684150, 'ИсточникА', 'Object', 0, 1, '8684151');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684152, 99000301, 8684152, 8684150, 'ИсточникБ', 'Object', 0, 1, '8684152');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684153, 99000301, 8684153, 8684150, 'ПервичнаяА', 'Object', 0, 1, '8684153');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684154, 99000301, 8684154, 8684150, 'ПервичнаяБ', 'Object', 0, 1, '8684154');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684155, 99000301, 8684155, 8684150, 'СписокФорм', 'Object', 1, 0, '8684155');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684160, 99000300, 8684160, 'Демо.БалансировкаСвода.ПоказатьФорму', 1, 0, '8684160');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684161, 99000301, 8684161, 8684160, 'Алиас', 'Variant', 0, 0, '8684161');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684162, 99000301, 8684162, 8684160, 'СписокФорм', 'Object', 0, 0, '8684162');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684163, 99000301, 8684163, 8684160, 'НастройкиСвФорм', 'Object', 0, 0, '8684163');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684164, 99000301, 8684164, 8684160, 'СвоФорма', 'Object', 0, 0, '8684164');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684165, 99000301, 8684165, 8684160, 'Грид', 'Object', 0, 0, '8684165');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684166, 99000302, 8684166, 8684160, 8684140, 'Форма', 20, '8684166');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684167, 99000303, 8684167, 8684166, 8684141, 'Параметры', 'Алиас', 0, '8684167');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684168, 99000303, 8684168, 8684166, 8684142, 'Параметры', 'СписокФорм', 0, '8684168');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684169, 99000303, 8684169, 8684166, 8684143, 'Параметры', 'НастройкиСвФорм', 0, '8684169');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684170, 99000303, 8684170, 8684166, 8684144, 'Параметры', 'СвоФорма', 0, '8684170');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684171, 99000302, 8684171, 8684160, 8350003, 'ВГрид', 10, '8684171');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684172, 99000303, 8684172, 8684171, 8350004, 'Параметры', 'Грид', 0, '8684172');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684173, 99000303, 8684173, 8684171, 8350005, 'Форма', 'Слой', 0, '8684173');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8684100, 37031, 8684100, 'Демо.БалансировкаСвода', 8520001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684101, 37032, 8684101, 8684100, 'Слой', '"Демо.Свод"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684102, 37032, 8684102, 8684100, 'Источники', '"Демо.БалансировкаСвода.Источники"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684103, 37032, 8684103, 8684100, 'ИсточникА', '"Демо.Свод.ИсточникА"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684104, 37032, 8684104, 8684100, 'ИсточникБ', '"Демо.Свод.ИсточникБ"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684105, 37032, 8684105, 8684100, 'ПервичнаяА', '"Демо.Свод.ПервичнаяА"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684106, 37032, 8684106, 8684100, 'ПервичнаяБ', '"Демо.Свод.ПервичнаяБ"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684107, 37032, 8684107, 8684100, 'ПоляСумм', 'Сумма,Сумма1', 10, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8684108, 37033, 8684108, 8684100, 'Заголовок', 'Балансировка свода');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684180, 99000302, 8684180, 8684100, 8350001, 'ОткрытьСлой', 100, '8684180');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684181, 99000303, 8684181, 8684180, 8350002, 'Контейнер', 'Слой', 0, '8684181');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684182, 99000302, 8684182, 8684100, 8350001, 'ОткрытьИсточники', 95, '8684182');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684183, 99000303, 8684183, 8684182, 8350002, 'Контейнер', 'Источники', 0, '8684183');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684184, 99000302, 8684184, 8684100, 8350001, 'ОткрытьИсточникА', 94, '8684184');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684185, 99000303, 8684185, 8684184, 8350002, 'Контейнер', 'ИсточникА', 0, '8684185');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684186, 99000302, 8684186, 8684100, 8350001, 'ОткрытьИсточникБ', 93, '8684186');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684187, 99000303, 8684187, 8684186, 8350002, 'Контейнер', 'ИсточникБ', 0, '8684187');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684188, 99000302, 8684188, 8684100, 8350001, 'ОткрытьПервичнаяА', 92, '8684188');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684189, 99000303, 8684189, 8684188, 8350002, 'Контейнер', 'ПервичнаяА', 0, '8684189');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684190, 99000302, 8684190, 8684100, 8350001, 'ОткрытьПервичнаяБ', 91, '8684190');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684191, 99000303, 8684191, 8684190, 8350002, 'Контейнер', 'ПервичнаяБ', 0, '8684191');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684200, 99000302, 8684200, 8684100, 8684150, 'СписокФорм', 80, '8684200');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684201, 99000303, 8684201, 8684200, 8684151, 'Контейнер', 'ИсточникА', 0, '8684201');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684202, 99000303, 8684202, 8684200, 8684152, 'Контейнер', 'ИсточникБ', 0, '8684202');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684203, 99000303, 8684203, 8684200, 8684153, 'Контейнер', 'ПервичнаяА', 0, '8684203');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684204, 99000303, 8684204, 8684200, 8684154, 'Контейнер', 'ПервичнаяБ', 0, '8684204');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684205, 99000303, 8684205, 8684200, 8684155, 'Контейнер', 'СписокФорм', 1, '8684205');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684210, 99000302, 8684210, 8684100, 8684110, 'Подготовить', 70, '8684210');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684211, 99000303, 8684211, 8684210, 8684111, 'Контейнер', 'Слой', 0, '8684211');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684212, 99000303, 8684212, 8684210, 8684112, 'Контейнер', 'ПоляСумм', 0, '8684212');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684215, 99000302, 8684215, 8684100, 8684120, 'Пересчитать', 60, '8684215');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684216, 99000303, 8684216, 8684215, 8684121, 'Контейнер', 'Слой', 0, '8684216');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684217, 99000303, 8684217, 8684215, 8684122, 'Контейнер', '', 0, '8684217');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684218, 99000303, 8684218, 8684215, 8684123, 'Контейнер', 'СписокФорм', 0, '8684218');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684219, 99000303, 8684219, 8684215, 8684124, 'Константа', 'КодБК,Год,Ист', 0, '8684219');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684220, 99000303, 8684220, 8684215, 8684125, 'Контейнер', 'Слой', 0, '8684220');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684225, 99000302, 8684225, 8684100, 8350003, 'ДанныеВГрид', 50, '8684225');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684226, 99000303, 8684226, 8684225, 8350004, 'Контейнер', 'Балансировка.Грид', 0, '8684226');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684227, 99000303, 8684227, 8684225, 8350005, 'Контейнер', 'Слой', 0, '8684227');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684230, 99000302, 8684230, 8684100, 8684130, 'Закладки', 40, '8684230');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684231, 99000303, 8684231, 8684230, 8684131, 'Контейнер', 'Балансировка.ПанельЗакладок', 0, '8684231');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684232, 99000303, 8684232, 8684230, 8684132, 'Контейнер', 'Слой', 0, '8684232');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684233, 99000303, 8684233, 8684230, 8684133, 'Контейнер', 'Источники', 0, '8684233');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684234, 99000303, 8684234, 8684230, 8684134, 'Контейнер', 'СписокФормЛинейный', 0, '8684234');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684235, 99000303, 8684235, 8684230, 8684135, 'Константа', '1', 0, '8684235');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684240, 99000302, 8684240, 8684100, 8684160, 'ФормаЗакладки', 30, '8684240');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684241, 99000303, 8684241, 8684240, 8684161, 'Контейнер', 'Балансировка.ПанельЗакладок.ТекущийОбъект', 0, '8684241');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684242, 99000303, 8684242, 8684240, 8684162, 'Контейнер', 'СписокФормЛинейный', 0, '8684242');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684243, 99000303, 8684243, 8684240, 8684163, 'Контейнер', '', 0, '8684243');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684244, 99000303, 8684244, 8684240, 8684164, 'Контейнер', 'Слой', 0, '8684244');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684245, 99000303, 8684245, 8684240, 8684165, 'Контейнер', 'Балансировка.ГридДетали', 0, '8684245');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8684250, 8150000, 8684250, 8684100, 'Балансировка.ПанельЗакладок', 'ПереключениеЗакладки', 8684160);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684251, 8240000, 8684251, 8684250, 8684161, 'Контейнер', 'Балансировка.ПанельЗакладок.ТекущийОбъект', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684252, 8240000, 8684252, 8684250, 8684162, 'Контейнер', 'СписокФормЛинейный', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684253, 8240000, 8684253, 8684250, 8684163, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684254, 8240000, 8684254, 8684250, 8684164, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684255, 8240000, 8684255, 8684250, 8684165, 'Контейнер', 'Балансировка.ГридДетали', 0);

INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8684270, 37032, 8684270, 8684100, 'Балансировка', '"Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня"', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8684271, 37033, 8684271, 8684100, 'Представление.Заголовок', 'Балансировка свода');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8684272, 37033, 8684272, 8684100, 'Представление.Ширина', '1900');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8684273, 37033, 8684273, 8684100, 'Представление.Высота', '600');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8684274, 37033, 8684274, 8684100, 'Представление.ПозицияНаЭкране', 'ЦентрЭкрана');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8684275, 37033, 8684275, 8684100, 'Балансировка.Выравнивание', 'alClient');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684276, 99000302, 8684276, 8684100, 8250080, 'Содержимое', 110, '8684276');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684277, 99000303, 8684277, 8684276, 8250081, 'Контейнер', 'Представление', 0, '8684277');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684278, 99000303, 8684278, 8684276, 8250082, 'Константа', 'Представление', 0, '8684278');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684279, 99000303, 8684279, 8684276, 8250083, 'Контейнер', 'Балансировка', 0, '8684279');

INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684174, 99000300, 8684174, 'Платформа.СводныеФормы.БалансировкаСводныхФорм.ПолучитьСписокФормВЛинейномВиде', 0, 0, '8684174');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684175, 99000301, 8684175, 8684174, 'СписокФорм', 'Object', 0, 1, '8684175');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684176, 99000301, 8684176, 8684174, 'СписокФормЛинейный', 'Object', 1, 0, '8684176');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684192, 99000302, 8684192, 8684100, 8684174, 'ПлоскийСписок', 75, '8684192');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684193, 99000303, 8684193, 8684192, 8684175, 'Контейнер', 'СписокФорм', 0, '8684193');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684194, 99000303, 8684194, 8684192, 8684176, 'Контейнер', 'СписокФормЛинейный', 1, '8684194');
/* A move of the table's cursor fills the tabs of the new row and shows
   the first tab's form (once the screen has made its form list). */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684280, 99000300, 8684280, 'Демо.БалансировкаСвода.ОбновитьЗакладки', 1, 0, '8684280');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684281, 99000301, 8684281, 8684280, 'ПанельЗакладок', 'Object', 0, 0, '8684281');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684282, 99000301, 8684282, 8684280, 'Слой', 'Object', 0, 0, '8684282');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684283, 99000301, 8684283, 8684280, 'Источники', 'Object', 0, 0, '8684283');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684284, 99000301, 8684284, 8684280, 'СписокФорм', 'Object', 0, 0, '8684284');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684285, 99000301, 8684285, 8684280, 'Настройки', 'Object', 0, 0, '8684285');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684286, 99000301, 8684286, 8684280, 'Грид', 'Object', 0, 0, '8684286');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684287, 99000302, 8684287, 8684280, 8684130, 'Закладки', 20, '8684287');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684288, 99000303, 8684288, 8684287, 8684131, 'Параметры', 'ПанельЗакладок', 0, '8684288');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684289, 99000303, 8684289, 8684287, 8684132, 'Параметры', 'Слой', 0, '8684289');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684290, 99000303, 8684290, 8684287, 8684133, 'Параметры', 'Источники', 0, '8684290');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684291, 99000303, 8684291, 8684287, 8684134, 'Параметры', 'СписокФорм', 0, '8684291');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684292, 99000303, 8684292, 8684287, 8684135, 'Константа', '1', 0, '8684292');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684293, 99000302, 8684293, 8684280, 8684160, 'Форма', 10, '8684293');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684294, 99000303, 8684294, 8684293, 8684161, 'Параметры', 'ПанельЗакладок.ТекущийОбъект', 0, '8684294');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684295, 99000303, 8684295, 8684293, 8684162, 'Параметры', 'СписокФорм', 0, '8684295');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684296, 99000303, 8684296, 8684293, 8684163, 'Параметры', 'Настройки', 0, '8684296');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684297, 99000303, 8684297, 8684293, 8684164, 'Параметры', 'Слой', 0, '8684297');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684298, 99000303, 8684298, 8684293, 8684165, 'Параметры', 'Грид', 0, '8684298');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, StrField02)
  VALUES (8684256, 8150000, 8684256, 8684100, 'Слой', 'СмещениеКурсора', 8684280, 'не (%СписокФормЛинейный = null)');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684310, 8240000, 8684310, 8684256, 8684281, 'Контейнер', 'Балансировка.ПанельЗакладок', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684311, 8240000, 8684311, 8684256, 8684282, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684312, 8240000, 8684312, 8684256, 8684283, 'Контейнер', 'Источники', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684313, 8240000, 8684313, 8684256, 8684284, 'Контейнер', 'СписокФормЛинейный', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684314, 8240000, 8684314, 8684256, 8684285, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8684315, 8240000, 8684315, 8684256, 8684286, 'Контейнер', 'Балансировка.ГридДетали', 0);

/* The plan years of the demo (contextual properties of the demo block):
   the titles "<Квилл.ПлановыйГод> год" … of generated columns read
   "2025 год", "2026 год", "2027 год". Identifiers 8684300-8684302. */
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8684300, 8150200, 'Квилл.ПлановыйГод', '2025');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8684301, 8150200, 'Квилл.ПлановыйГод1', '2026');
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8684302, 8150200, 'Квилл.ПлановыйГод2', '2027');
/* The balancing screen puts the years into its grid's titles. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8684260, 99000300, 8684260, 'Платформа.Слои.Грид.ПодставитьКонстантыВЗаголовкиКолонок', 0, 0, '8684260');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684261, 99000301, 8684261, 8684260, 'Грид', 'Object', 0, 1, '8684261');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8684262, 99000301, 8684262, 8684260, 'Слой', 'Object', 0, 1, '8684262');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8684263, 99000302, 8684263, 8684100, 8684260, 'Годы', 45, '8684263');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684264, 99000303, 8684264, 8684263, 8684261, 'Контейнер', 'Балансировка.Грид', 0, '8684264');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8684265, 99000303, 8684265, 8684263, 8684262, 'Контейнер', 'Слой', 0, '8684265');
/* The layer-description editor over "Платформа.Слои.ОписанияПолей": the
   columns its lock checks, clearing and column hooks read and write
   ("ТипВключения", "ИмяХранимогоСправочника", "Перечисление",
   "Редактируемость", "Обязательное", "ОбработчикРазыменовок"). The layer
   "Демо.ОписанияПолейТолькоЧтение" shows the same table read only (a
   write into it is refused on every road). Identifiers 8700000-8700099. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700001, 99000117, 'ТипВключения', 'ТипВключения', 'AggregationType', 1, 1, NULL, 190, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700002, 99000117, 'ИмяХранимогоСправочника', 'ИмяХранимогоСправочника', 'ClsStoredName', 3, 1, 255, 200, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700003, 99000117, 'Перечисление', 'Перечисление', 'EnumRef', 1, 1, NULL, 210, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700004, 99000117, 'Редактируемость', 'Редактируемость', 'ReadOnly', 1, 1, NULL, 220, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700005, 99000117, 'Обязательное', 'Обязательное', 'Required', 1, 1, NULL, 230, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700006, 99000117, 'ОбработчикРазыменовок', 'ОбработчикРазыменовок', 'HandlerName', 3, 1, 255, 240, 20);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8700010, 'Описания полей (только чтение)', 99000000, 'LayerFields', 1, 0, 'Демо.ОписанияПолейТолькоЧтение', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8700011, 8700010, 'ИмяПоля', 'ИмяПоля', 'FieldName', 3, 1, 255, 10, 20);

/* The administration dialogs over field descriptions. The layer
   "Платформа.Слои.ОписанияПолей" also shows the columns the formula
   editors, the natural-key window and the take-from editor read and write:
   "Формула", "НатуральныйКлюч", "НазваниеКолонки", "ИмяПоляБД",
   "ЗначениеПоУмолчанию", "РазмерПоля", "ПрикладнойТипИД", "Маска",
   "Позиция", "ШиринаКолонки", "АгрегирующаяФункция". The layer
   "Демо.ВзятьИзЛимитов" takes two of its fields from "Демо.ЛимитыПоВидам"
   by the kind's code ("vantor show take-from --layer
   Платформа.Слои.ОписанияПолей --where СлойИД=8686100"), its key is
   "КодВида" and its "Группа" holds a conditional-group formula.
   Identifiers 8686000-8686199. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686001, 99000117, 'Формула', 'Формула', 'Formula1', 3, 1, 512, 80, 40);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686002, 99000117, 'НатуральныйКлюч', 'НатуральныйКлюч', 'NaturalKey', 1, 1, NULL, 90, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686003, 99000117, 'НазваниеКолонки', 'НазваниеКолонки', 'DisplayLabel', 3, 1, 255, 100, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686004, 99000117, 'ИмяПоляБД', 'ИмяПоляБД', 'DBName', 3, 1, 255, 110, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686005, 99000117, 'ЗначениеПоУмолчанию', 'ЗначениеПоУмолчанию', 'DefaultValue', 3, 1, 255, 120, 15);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686006, 99000117, 'РазмерПоля', 'РазмерПоля', 'FieldSize', 1, 1, NULL, 130, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686007, 99000117, 'ПрикладнойТипИД', 'ПрикладнойТипИД', 'FieldTypeRef', 1, 1, NULL, 140, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686008, 99000117, 'Маска', 'Маска', 'Mask', 3, 1, 255, 150, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686009, 99000117, 'Позиция', 'Позиция', 'FieldPosition', 1, 1, NULL, 160, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686010, 99000117, 'ШиринаКолонки', 'ШиринаКолонки', 'Width', 1, 1, NULL, 170, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686011, 99000117, 'АгрегирующаяФункция', 'АгрегирующаяФункция', 'AggregateFunc', 3, 1, 255, 180, 10);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8686100, 'Лимиты из другого слоя', 1, 'LayerData', 0, 0, 'Демо.ВзятьИзЛимитов', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, NaturalKey)
  VALUES (8686101, 8686100, 'КодВида', 'Код вида расходов', 'IntField00', 1, 1, 10, 8, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, FieldPosition, Width, Formula1)
  VALUES (8686102, 8686100, 'Лимит', 'Лимит, руб.', 'FloatField00', 2, 2, '# ##0.00', 20, 15, 'ВзятьИз("Демо.ЛимитыПоВидам","Лимит","КодВида",нет)');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, FieldPosition, Width, AggregateFunc, Formula1)
  VALUES (8686103, 8686100, 'НаибольшийЛимит', 'Наибольший лимит, руб.', 'FloatField01', 2, 2, '# ##0.00', 30, 15, 'MAX', 'ВзятьИз("Демо.ЛимитыПоВидам","Лимит","КодВида",нет)');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Formula1)
  VALUES (8686104, 8686100, 'Группа', 'Группа', 'StrField00', 3, 3, 50, 40, 20, '"(''Прочие'') + ((КодВида>1)?(''Крупные''):(''Мелкие''))"');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8686105, 8686100, 'Примечание', 'Примечание', 'StrField01', 3, 2, 255, 50, 30);

/* The layer attribute tree "Платформа.Интерфейсы.ДеревоПолей.Интерфейс": a
   form with the tree "Дерево" and the buttons "ОК" and "Отмена" below it.
   Its init pipeline places the three views on the form, then fills the tree
   ("…КонтроллерПостроенияДереваАтрибутов") from the values it was made
   with: "АлиасСлоя", "ПоказыватьПоля", "МаксУровень". A screen opened over
   a layer alone ("Слой", as vantor show --layer gives it) takes the layer's
   alias, the fields and ten levels. "ОК" writes the chosen node's path into
   "Путь" and "Выполнено" true, "Отмена" empties "Путь".
   The described controller "…КонтроллерПоказаДереваАтрибутов" makes the
   screen "ИмяИнтерфейса" with its bag, shows it modally, answers
   "Результат" (the path) and "Выполнено" ("…ПолучитьРезультат") and
   finalizes the screen. Identifiers 8686300-8686499. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8686300, 37031, 8686300, 'Платформа.Интерфейсы.ДеревоПолей.Интерфейс', 8520001);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8686301, 37032, 8686301, 8686300, 'Дерево', '"Платформа.Представления.Дерево"', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8686302, 37032, 8686302, 8686300, 'Ок', '"Платформа.Представления.Кнопка"', 20, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8686303, 37032, 8686303, 8686300, 'Отмена', '"Платформа.Представления.Кнопка"', 10, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686304, 37033, 8686304, 8686300, 'Представление.Заголовок', 'Выбор поля слоя');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686305, 37033, 8686305, 8686300, 'Представление.Ширина', '420');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686306, 37033, 8686306, 8686300, 'Представление.Высота', '480');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686307, 37033, 8686307, 8686300, 'Представление.ПозицияНаЭкране', 'ЦентрЭкрана');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686308, 37033, 8686308, 8686300, 'Дерево.Выравнивание', 'alClient');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686309, 37033, 8686309, 8686300, 'Ок.Подпись', 'ОК');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686310, 37033, 8686310, 8686300, 'Ок.МодальныйРезультат', 'ОК');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686311, 37033, 8686311, 8686300, 'Ок.Выравнивание', 'alBottom');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686312, 37033, 8686312, 8686300, 'Отмена.Подпись', 'Отмена');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686313, 37033, 8686313, 8686300, 'Отмена.МодальныйРезультат', 'Отмена');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8686314, 37033, 8686314, 8686300, 'Отмена.Выравнивание', 'alBottom');
/* The registered controllers of the tree and their parameters. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8686320, 99000300, 8686320, 'Платформа.Интерфейсы.ДеревоПолей.КонтроллерПостроенияДереваАтрибутов', 0, 0, '8686320');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686321, 99000301, 8686321, 8686320, 'АлиасСлоя', 'String', 0, 1, '8686321');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686322, 99000301, 8686322, 8686320, 'Дерево', 'Object', 0, 1, '8686322');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686323, 99000301, 8686323, 8686320, 'ПоказыватьПоля', 'Boolean', 0, 1, '8686323');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686324, 99000301, 8686324, 8686320, 'МаксУровень', 'Integer', 0, 1, '8686324');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686325, 99000301, 8686325, 8686320, 'Интерфейс', 'Object', 0, 1, '8686325');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8686330, 99000300, 8686330, 'Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОк', 0, 0, '8686330');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686331, 99000301, 8686331, 8686330, 'Дерево', 'Object', 0, 1, '8686331');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686332, 99000301, 8686332, 8686330, 'Интерфейс', 'Object', 0, 1, '8686332');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8686335, 99000300, 8686335, 'Платформа.Интерфейсы.ДеревоПолей.КонтроллерКнопкаОтмена', 0, 0, '8686335');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686336, 99000301, 8686336, 8686335, 'Дерево', 'Object', 0, 1, '8686336');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686337, 99000301, 8686337, 8686335, 'Интерфейс', 'Object', 0, 1, '8686337');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8686340, 99000300, 8686340, 'Платформа.Интерфейсы.ДеревоПолей.ПолучитьРезультат', 0, 0, '8686340');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686341, 99000301, 8686341, 8686340, 'Интерфейс', 'Object', 0, 1, '8686341');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686342, 99000301, 8686342, 8686340, 'Результат', 'String', 1, 0, '8686342');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686343, 99000301, 8686343, 8686340, 'Выполнено', 'Boolean', 1, 0, '8686343');
/* The init pipeline of the screen: the views on the form, the values of a
   screen opened over a layer alone, the tree. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686350, 99000302, 8686350, 8686300, 8250080, 'СодержимоеДерево', 50, '8686350');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686351, 99000303, 8686351, 8686350, 8250081, 'Контейнер', 'Представление', 0, '8686351');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686352, 99000303, 8686352, 8686350, 8250082, 'Константа', 'Представление', 0, '8686352');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686353, 99000303, 8686353, 8686350, 8250083, 'Контейнер', 'Дерево', 0, '8686353');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686355, 99000302, 8686355, 8686300, 8250080, 'СодержимоеОк', 48, '8686355');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686356, 99000303, 8686356, 8686355, 8250081, 'Контейнер', 'Представление', 0, '8686356');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686357, 99000303, 8686357, 8686355, 8250082, 'Константа', 'Представление', 0, '8686357');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686358, 99000303, 8686358, 8686355, 8250083, 'Контейнер', 'Ок', 0, '8686358');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686360, 99000302, 8686360, 8686300, 8250080, 'СодержимоеОтмена', 49, '8686360');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686361, 99000303, 8686361, 8686360, 8250081, 'Контейнер', 'Представление', 0, '8686361');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686362, 99000303, 8686362, 8686360, 8250082, 'Константа', 'Представление', 0, '8686362');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686363, 99000303, 8686363, 8686360, 8250083, 'Контейнер', 'Отмена', 0, '8686363');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, StrField01, NaturalKey)
  VALUES (8686365, 99000302, 8686365, 8686300, 8250080, 'ПоУмолчаниюПоля', 40, 'не %Контейнер:АлиасСлоя', '8686365');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686366, 99000303, 8686366, 8686365, 8250081, 'Контейнер', '', 0, '8686366');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686367, 99000303, 8686367, 8686365, 8250082, 'Константа', 'ПоказыватьПоля', 0, '8686367');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686368, 99000303, 8686368, 8686365, 8250083, 'Константа', '1', 0, '8686368');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, StrField01, NaturalKey)
  VALUES (8686370, 99000302, 8686370, 8686300, 8250080, 'ПоУмолчаниюУровень', 39, 'не %Контейнер:АлиасСлоя', '8686370');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686371, 99000303, 8686371, 8686370, 8250081, 'Контейнер', '', 0, '8686371');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686372, 99000303, 8686372, 8686370, 8250082, 'Константа', 'МаксУровень', 0, '8686372');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686373, 99000303, 8686373, 8686370, 8250083, 'Константа', '10', 0, '8686373');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, StrField01, NaturalKey)
  VALUES (8686375, 99000302, 8686375, 8686300, 8250080, 'ПоУмолчаниюАлиас', 38, 'не %Контейнер:АлиасСлоя', '8686375');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686376, 99000303, 8686376, 8686375, 8250081, 'Контейнер', '', 0, '8686376');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686377, 99000303, 8686377, 8686375, 8250082, 'Константа', 'АлиасСлоя', 0, '8686377');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686378, 99000303, 8686378, 8686375, 8250083, 'Контейнер', 'Слой.Алиас', 0, '8686378');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686380, 99000302, 8686380, 8686300, 8686320, 'ПостроитьДерево', 30, '8686380');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686381, 99000303, 8686381, 8686380, 8686321, 'Контейнер', 'АлиасСлоя', 0, '8686381');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686382, 99000303, 8686382, 8686380, 8686322, 'Контейнер', 'Дерево', 0, '8686382');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686383, 99000303, 8686383, 8686380, 8686323, 'Контейнер', 'ПоказыватьПоля', 0, '8686383');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686384, 99000303, 8686384, 8686380, 8686324, 'Контейнер', 'МаксУровень', 0, '8686384');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686385, 99000303, 8686385, 8686380, 8686325, 'Контейнер', '', 0, '8686385');
/* The buttons: a click on "ОК" or "Отмена" runs its controller over the tree
   and the screen. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8686390, 8150000, 8686390, 8686300, 'Ок', 'Клик', 8686330);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8686391, 8240000, 8686391, 8686390, 8686331, 'Контейнер', 'Дерево', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8686392, 8240000, 8686392, 8686390, 8686332, 'Контейнер', '', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8686395, 8150000, 8686395, 8686300, 'Отмена', 'Клик', 8686335);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8686396, 8240000, 8686396, 8686395, 8686336, 'Контейнер', 'Дерево', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8686397, 8240000, 8686397, 8686395, 8686337, 'Контейнер', '', 0);
/* The described controller that shows the tree and reads its result. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8686400, 99000300, 8686400, 'Платформа.Интерфейсы.ДеревоПолей.КонтроллерПоказаДереваАтрибутов', 1, 0, '8686400');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686401, 99000301, 8686401, 8686400, 'АлиасСлоя', 'String', 0, 1, '8686401');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686402, 99000301, 8686402, 8686400, 'ИмяИнтерфейса', 'String', 0, 1, '8686402');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686403, 99000301, 8686403, 8686400, 'ПоказыватьПоля', 'Boolean', 0, 0, '8686403');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686404, 99000301, 8686404, 8686400, 'МаксУровень', 'Integer', 0, 0, '8686404');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686405, 99000301, 8686405, 8686400, 'Результат', 'String', 1, 0, '8686405');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8686406, 99000301, 8686406, 8686400, 'Выполнено', 'Boolean', 1, 0, '8686406');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686410, 99000302, 8686410, 8686400, 8530010, 'Интерфейс', 40, '8686410');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686411, 99000303, 8686411, 8686410, 8530011, 'Параметры', 'ИмяИнтерфейса', 0, '8686411');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686412, 99000303, 8686412, 8686410, 8530012, 'Параметры', '', 0, '8686412');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686415, 99000302, 8686415, 8686400, 8530040, 'Показ', 30, '8686415');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686416, 99000303, 8686416, 8686415, 8530041, 'Интерфейс', 'Представление', 0, '8686416');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686420, 99000302, 8686420, 8686400, 8686340, 'Результат', 20, '8686420');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686421, 99000303, 8686421, 8686420, 8686341, 'Интерфейс', 'Представление', 0, '8686421');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686422, 99000303, 8686422, 8686420, 8686342, 'Параметры', 'Результат', 1, '8686422');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686423, 99000303, 8686423, 8686420, 8686343, 'Параметры', 'Выполнено', 1, '8686423');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8686425, 99000302, 8686425, 8686400, 8530060, 'Финализация', 10, '8686425');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8686426, 99000303, 8686426, 8686425, 8530061, 'Интерфейс', 'Представление', 0, '8686426');
/* Numbered request lines: every line carries its number within its
   request ("НомерСтроки"), given on save to the lines that have none by
   "Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя" (the largest number
   of the request in the database or among the unsaved lines, plus one),
   connected to the lines' "ДоСохраненияИзменений" from the layers handbook.
   Identifiers 8687000-8687099. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8687001, 1110, 'НомерСтроки', 'Номер строки', 'IntField05', 1, 0, 80, 6, 'max');
UPDATE LayerData SET IntField05 = 1 WHERE ID IN (11101, 11103);
UPDATE LayerData SET IntField05 = 2 WHERE ID IN (11102, 11104);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8687011, 99000300, 8687011, 'Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя', 0, 0, '8687011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8687012, 99000301, 8687012, 8687011, 'Слой', 'Object', 0, 1, '8687012');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8687013, 99000301, 8687013, 8687011, 'ИмяПоля', 'String', 0, 1, '8687013');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8687014, 99000301, 8687014, 8687011, 'ПоляОграничений', 'String', 0, 0, '8687014');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8687015, 99000301, 8687015, 8687011, 'ПроверитьВсеЗаписи', 'Boolean', 0, 0, '8687015');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8687020, 8150000, 8687020, 1110, '', 'ДоСохраненияИзменений', 8687011);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8687021, 8240000, 8687021, 8687020, 8687012, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8687022, 8240000, 8687022, 8687020, 8687013, 'Константа', 'НомерСтроки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8687023, 8240000, 8687023, 8687020, 8687014, 'Константа', 'Заявка', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8687024, 8240000, 8687024, 8687020, 8687015, 'Константа', 'true', 0);

/* Values and totals: a small layer whose records have a code, a year and a
   group (the keys), a number within the group, two money amounts summed in
   total lines and a third one that is not, and opening and closing dates
   (the value checks).
   Identifiers 8687100-8687199. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8687100, 'Значения и итоги', 1, 'LayerData', 0, 0, 'Демо.ЗначенияИИтоги', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Required)
  VALUES (8687101, 8687100, 'Код', 'Код', 'IntField00', 1, 1, 10, 6, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8687102, 8687100, 'Год', 'Год', 'IntField01', 1, 1, 20, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8687103, 8687100, 'Группа', 'Группа', 'StrField00', 3, 1, 50, 30, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8687104, 8687100, 'Номер', 'Номер', 'IntField02', 1, 2, 40, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8687105, 8687100, 'A', 'Сумма A', 'FloatField00', 4, 2, 50, 12, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8687106, 8687100, 'B', 'Сумма B', 'FloatField01', 4, 2, 60, 12, 'Sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8687107, 8687100, 'C', 'Наибольшая C', 'FloatField02', 4, 2, 70, 12, 'max', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8687108, 8687100, 'ДатаОтчета', 'Дата отчёта', 'DateField00', 5, 2, 80, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, AggregateFunc, Hidden)
  VALUES (8687109, 8687100, 'Заметка', 'Заметка', 'StrField01', 3, 2, 100, 90, 20, 'max', 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8687120, 8687100, 'DateOpen', 'Дата открытия', 'DateOpen', 5, 0, 100, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8687121, 8687100, 'DateClose', 'Дата закрытия', 'DateClose', 5, 0, 110, 10, 'max');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, FloatField00, FloatField01, FloatField02)
  VALUES (8687110, 8687100, 1, 2026, 'А', 5, 10, 1, 7);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, FloatField00, FloatField01, FloatField02)
  VALUES (8687111, 8687100, 2, 2026, 'Б', 3, 20, 2, 8);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, FloatField00, FloatField01, FloatField02)
  VALUES (8687112, 8687100, 3, 2027, 'А', 4, 30, NULL, 9);
/* Block extensions, the registry export and the users' passwords.
   The block descriptors say where their scripts are exported
   ("ОбластьПрименения": 1 a customer's block, exported under "_Клиенты");
   a component extension is a record of "…РасширенияКомпонентов" whose
   detail "ПодключениеОбработчиков" holds the handler connections it adds
   (the demo block "Демо" adds a disabled one to the layer "Демо.Расходы");
   a layer extension of the block renames its settings layer. The export
   root of component descriptions is "out/components" (relative to the
   working folder). A user's password is kept as its salted slow hash
   ("Платформа.ЗадатьПарольПользователю"), never as typed.
   Identifiers 8690700-8690799. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Required)
  VALUES (8690700, 8150100, 'ОбластьПрименения', 'ОбластьПрименения', 'IntField01', 1, 0, NULL, 50, 8, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, LinkedName, FieldPosition, Hidden)
  VALUES (8690701, 8150140, 'ПодключениеОбработчиков', 'Подключения обработчиков', NULL, 14, 5, 'Платформа.Компоненты.ОписаниеПодключенийОбработчиков', 'ИДЗаголовка=ИД', 60, 2);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8690702, 8780000, 'Пароль', 'Пароль', 'StrField02', 3, 0, 255, 30, 16, 1);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, IntField01)
  VALUES (8690710, 8150220, 'Демо.Настройки', 'Настройки демонстрационного блока (расширение «Демо»)', 0, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8690711, 8150140, 8690711, 'Демо.Расходы');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, IntField04, IntField05)
  VALUES (8690712, 8150000, 8690712, 8690711, '', 'ПослеОткрытияДанныхСлоя', NULL, 1, 1, 100);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01)
  VALUES (8690720, 99000010, 'Платформа.Разработка.ПутьЭкспортаОписанийКомпонентов', 'out/components');
/* The layer "Демо.СлойПанели" that the layer parameter of the screen
   "Демо.ПанельСлоя" picks: an integer code, a hidden integer (no panel
   parameter), a name and a date as key fields, kept in two data versions
   (1 current). Identifiers 8691000-8691999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8691000, 'Слой панели', 1, 'LayerData', 0, 1, 'Демо.СлойПанели', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Hidden)
  VALUES (8691001, 8691000, 'Код', 'Код', 'IntField00', 1, 1, 10, 10, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Hidden)
  VALUES (8691002, 8691000, 'Служебный', 'Служебный', 'IntField01', 1, 1, 20, 10, 1);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden)
  VALUES (8691003, 8691000, 'Имя', 'Наименование', 'StrField00', 3, 1, 100, 30, 30, 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, Hidden)
  VALUES (8691004, 8691000, 'Дата', 'Дата', 'DateField00', 5, 1, 40, 10, 0);
/* A hidden field whose link names a field the layer does not have. */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width, Hidden, LinkedField, LinkedName)
  VALUES (8691005, 8691000, 'БезСвязи', 'Без связи', 'StrField01', 3, 0, 100, 50, 10, 1, 8691998, 'NAME');
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22, StrField22)
  VALUES (8691010, 99000112, 'Демо.СлойПанели', 1, 'Основная', 1, NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22, StrField22)
  VALUES (8691011, 99000112, 'Демо.СлойПанели', 2, 'Черновик', 0, NULL, NULL);

/* The screen "Демо.ПанельСлоя": the parameter panel of "Демо.ПанельЗаявок"
   over the model "Демо.ПараметрыСлоя" (the data version
   "$Version.ВерсияДанных", "$Version.ВыбратьБезОграничений" and the layer
   parameter "$Layer"), beside the grid of the screen's layer. Its init
   pipeline opens the layer handbook for the layer parameter (answered with
   --answer ok,pick=ID), builds the parameters of the chosen layer's fields
   and fills the version parameters, and then builds the rows of the panel.
   Identifiers 8691100-8691399. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8691100, 8640000, 8691100, 'Демо.ПараметрыСлоя');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8691101, 8640010, 8691101, 8691100, 'Версия данных', '$Version.ВерсияДанных', NULL, 13, 0, '', 0, -1, -1, 0, 0, '', 8640051);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8691102, 8640010, 8691102, 8691100, 'Все версии', '$Version.ВыбратьБезОграничений', NULL, 7, 0, '', 1, -1, -1, 0, 0, '', 8640052);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, StrField03, IntField04, IntField05, IntField06, IntField07, IntField08, StrField04, IntField09)
  VALUES (8691103, 8640010, 8691103, 8691100, 'Слой', '$Layer', NULL, 15, 0, '', 2, -1, -1, 0, 0, '', 8640055);
/* The layer choice, the parameters of its fields and the versions. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8691110, 99000300, 8691110, 'Платформа.ПанельПараметров.Параметр.Слой.ОбработчикХэндбук', 0, 0, '8691110');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8691111, 99000301, 8691111, 8691110, 'Модель', 'Object', 0, 1, '8691111');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8691112, 99000300, 8691112, 'Платформа.ПанельПараметров.Параметр.Слой.МодельПостроитьПараметрыПоСлою', 0, 0, '8691112');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8691113, 99000301, 8691113, 8691112, 'ПараметрСлой', 'Object', 0, 1, '8691113');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8691114, 99000300, 8691114, 'Платформа.ПанельПараметров.Параметр.МодельСкрытьПоказатьПараметрВерсия', 0, 0, '8691114');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8691115, 99000301, 8691115, 8691114, 'ПараметрСлой', 'Object', 0, 1, '8691115');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8691120, 99000302, 8691120, 8691213, 8691110, 'ВыбратьСлой', 36, '8691120');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691121, 99000303, 8691121, 8691120, 8691111, 'Контейнер', 'МодельПараметров.$Layer', 0, '8691121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8691122, 99000302, 8691122, 8691213, 8691112, 'ПараметрыПоСлою', 34, '8691122');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691123, 99000303, 8691123, 8691122, 8691113, 'Контейнер', 'МодельПараметров.$Layer', 0, '8691123');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8691124, 99000302, 8691124, 8691213, 8691114, 'ВерсииСлоя', 32, '8691124');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691125, 99000303, 8691125, 8691124, 8691115, 'Контейнер', 'МодельПараметров.$Layer', 0, '8691125');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8691200, 37021, 8691200, 'Демо.ПанельСлоя.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8691201, 37021, 8691201, 'Демо.ПанельСлоя.Слева', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8691202, 37001, 8691202, 'Демо.ПанельСлоя.Представление', 1, 8691200, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8691203, 37004, 8691203, 'Слева', 8691202, 38011, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8691204, 37004, 8691204, 'ПанельПараметров', 8691202, 8745199, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8691205, 37004, 8691205, 'Применить', 8691202, 8260001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8691206, 37004, 8691206, 'grid', 8691202, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8691207, 37005, 8691207, 8691205, 8260013, 'Применить');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8691208, 37005, 8691208, 8691204, 8745208, '150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09)
  VALUES (8691209, 37022, 8691209, 8691200, 'Слева', 1, '', 'Представление', 8691201, 38008, 280);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8691210, 37022, 8691210, 8691200, 'grid', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04)
  VALUES (8691211, 37022, 8691211, 8691201, 'ПанельПараметров', 0, '', 'Представление', NULL, 38009);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10)
  VALUES (8691212, 37022, 8691212, 8691201, 'Применить', 0, '', 'Представление', NULL, 38006, 28);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8691213, 37031, 8691213, 'Демо.ПанельСлоя', 8691202);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8691214, 37032, 8691214, 8691213, 'Слой', '"Бюджет.Заявки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8691215, 37032, 8691215, 8691213, 'МодельПараметров', '"System.ParamsConstraint"."Демо.ПараметрыСлоя".Объект', 30, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8691216, 37032, 8691216, 8691213, 'СвязьПанели', '"System.ObjectBinds"."Платформа.ПанельПараметров.СвязьПредставленияСМоделью"', 20, 1, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8691217, 37033, 8691217, 8691213, 'Заголовок', 'Слой: панель параметров');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691218, 8150000, 8691218, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраЦелое', 8745259, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691219, 8240000, 8691219, 8691218, 8745260, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691220, 8240000, 8691220, 8691218, 8745261, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691221, 8240000, 8691221, 8691218, 8745262, 'Параметры', 'ПараметрОграничения', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691222, 8150000, 8691222, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраЦелое', 8745219, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691223, 8240000, 8691223, 8691222, 8745220, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691224, 8240000, 8691224, 8691222, 8745221, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691225, 8240000, 8691225, 8691222, 8745222, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691226, 8150000, 8691226, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраЦелое', 8745266, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691227, 8240000, 8691227, 8691226, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691228, 8240000, 8691228, 8691226, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691229, 8240000, 8691229, 8691226, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691230, 8150000, 8691230, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДробное', 8745259, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691231, 8240000, 8691231, 8691230, 8745260, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691232, 8240000, 8691232, 8691230, 8745261, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691233, 8240000, 8691233, 8691230, 8745262, 'Параметры', 'ПараметрОграничения', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691234, 8150000, 8691234, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДробное', 8745223, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691235, 8240000, 8691235, 8691234, 8745224, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691236, 8240000, 8691236, 8691234, 8745225, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691237, 8240000, 8691237, 8691234, 8745226, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691238, 8150000, 8691238, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДробное', 8745266, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691239, 8240000, 8691239, 8691238, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691240, 8240000, 8691240, 8691238, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691241, 8240000, 8691241, 8691238, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691242, 8150000, 8691242, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСтрока', 8745259, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691243, 8240000, 8691243, 8691242, 8745260, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691244, 8240000, 8691244, 8691242, 8745261, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691245, 8240000, 8691245, 8691242, 8745262, 'Параметры', 'ПараметрОграничения', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691246, 8150000, 8691246, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСтрока', 8745227, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691247, 8240000, 8691247, 8691246, 8745228, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691248, 8240000, 8691248, 8691246, 8745229, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691249, 8240000, 8691249, 8691246, 8745230, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691250, 8150000, 8691250, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСтрока', 8745266, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691251, 8240000, 8691251, 8691250, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691252, 8240000, 8691252, 8691250, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691253, 8240000, 8691253, 8691250, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691254, 8150000, 8691254, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДата', 8745231, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691255, 8240000, 8691255, 8691254, 8745232, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691256, 8240000, 8691256, 8691254, 8745233, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691257, 8240000, 8691257, 8691254, 8745234, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691258, 8150000, 8691258, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраДата', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691259, 8240000, 8691259, 8691258, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691260, 8240000, 8691260, 8691258, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691261, 8240000, 8691261, 8691258, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691262, 8150000, 8691262, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраКлассификатор', 8745235, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691263, 8240000, 8691263, 8691262, 8745236, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691264, 8240000, 8691264, 8691262, 8745237, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691265, 8240000, 8691265, 8691262, 8745238, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691266, 8150000, 8691266, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраКлассификатор', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691267, 8240000, 8691267, 8691266, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691268, 8240000, 8691268, 8691266, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691269, 8240000, 8691269, 8691266, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691270, 8150000, 8691270, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлаг', 8745239, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691271, 8240000, 8691271, 8691270, 8745240, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691272, 8240000, 8691272, 8691270, 8745241, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691273, 8240000, 8691273, 8691270, 8745242, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691274, 8150000, 8691274, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлаг', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691275, 8240000, 8691275, 8691274, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691276, 8240000, 8691276, 8691274, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691277, 8240000, 8691277, 8691274, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691278, 8150000, 8691278, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлагРасш', 8745243, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691279, 8240000, 8691279, 8691278, 8745244, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691280, 8240000, 8691280, 8691278, 8745245, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691281, 8240000, 8691281, 8691278, 8745246, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691282, 8150000, 8691282, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраФлагРасш', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691283, 8240000, 8691283, 8691282, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691284, 8240000, 8691284, 8691282, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691285, 8240000, 8691285, 8691282, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691286, 8150000, 8691286, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраПикЛистРасш', 8745247, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691287, 8240000, 8691287, 8691286, 8745248, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691288, 8240000, 8691288, 8691286, 8745249, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691289, 8240000, 8691289, 8691286, 8745250, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691290, 8150000, 8691290, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраПикЛистРасш', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691291, 8240000, 8691291, 8691290, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691292, 8240000, 8691292, 8691290, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691293, 8240000, 8691293, 8691290, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691294, 8150000, 8691294, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСлой', 8745255, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691295, 8240000, 8691295, 8691294, 8745256, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691296, 8240000, 8691296, 8691294, 8745257, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691297, 8240000, 8691297, 8691294, 8745258, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691298, 8150000, 8691298, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметраСлой', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691299, 8240000, 8691299, 8691298, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691300, 8240000, 8691300, 8691298, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691301, 8240000, 8691301, 8691298, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691302, 8150000, 8691302, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметра', 8745251, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691303, 8240000, 8691303, 8691302, 8745252, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691304, 8240000, 8691304, 8691302, 8745253, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691305, 8240000, 8691305, 8691302, 8745254, 'Параметры', 'ПараметрПредставления', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691306, 8150000, 8691306, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметра', 8745266, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691307, 8240000, 8691307, 8691306, 8745267, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691308, 8240000, 8691308, 8691306, 8745268, 'Параметры', 'ПараметрПредставления', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691309, 8240000, 8691309, 8691306, 8745269, 'Контейнер', 'СвязьПанели', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField05)
  VALUES (8691310, 8150000, 8691310, 8691213, 'Представление.ПанельПараметров', 'ДобавлениеПараметра', 8745263, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691311, 8240000, 8691311, 8691310, 8745265, 'Параметры', 'Представление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691312, 8240000, 8691312, 8691310, 8745264, 'Параметры', 'МодельПараметра', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8691313, 99000302, 8691313, 8691213, 8350001, 'ОткрытьСлой', 50, '8691313');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691314, 99000303, 8691314, 8691313, 8350002, 'Контейнер', 'Слой', 0, '8691314');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8691315, 99000302, 8691315, 8691213, 8350003, 'ДанныеВГрид', 40, '8691315');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691316, 99000303, 8691316, 8691315, 8350004, 'Контейнер', 'Представление.grid', 0, '8691316');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691317, 99000303, 8691317, 8691315, 8350005, 'Контейнер', 'Слой', 0, '8691317');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8691318, 99000302, 8691318, 8691213, 8745270, 'ПостроитьПанель', 30, '8691318');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691319, 99000303, 8691319, 8691318, 8745271, 'Контейнер', 'МодельПараметров', 0, '8691319');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8691320, 99000303, 8691320, 8691318, 8745272, 'Контейнер', 'Представление.ПанельПараметров', 0, '8691320');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8691321, 8150000, 8691321, 8691213, 'Представление.Применить', 'Клик', 8745380);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691322, 8240000, 8691322, 8691321, 8745381, 'Контейнер', 'МодельПараметров', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691323, 8240000, 8691323, 8691321, 8745382, 'Контейнер', 'Представление.ПанельПараметров', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8691324, 8240000, 8691324, 8691321, 8745383, 'Контейнер', 'Слой', 0);

/* Lock schemas on layers. The bind "Платформа.Блокировки.АспектКСлою" ties a
   layer ("Объект") to a lock schema ("Модель"), its path from the main layer
   ("Путь") and the main layer ("ГлавныйСлой"); once the layer is customized
   its handler prepares it ("Платформа.Блокировки.ПодготовкаСлоя"): the
   layer's edit check asks the schema field by field. "Бюджет.Заявки" carries
   the bind as an aspect of its layers-handbook record with the schema
   "Демо.БлокировкиЗаявокВРаботе": the organization of a request stays as it
   was entered, everything else is free. The bind's other handlers answer
   the layer's insert and delete questions, empty the record's cache when a
   field changes, repaint the grids after a post and give each detail the
   layer creates a bind of its own with the longer path.
   Identifiers 8693500-8693699. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01, StrField02)
  VALUES (8693520, 8810000, 8693520, 1100, 200, NULL, 'Демо.Блокировки.ОрганизацияЗаявки', 'Организация заявки не изменяется', 'Бюджет.Заявки');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8693521, 8810010, 8693521, 8693520, 1, 'Организация');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693522, 8150000, 8693522, 8693520, '', 'БлокировкаСработала', 8810601);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8693523, 8810030, 8693523, 'Демо.БлокировкиЗаявокВРаботе');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8693524, 8810040, 8693524, 8693520, 8693523, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03)
  VALUES (8693525, 8810040, 8693525, 8810101, 8693523, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8693530, 8150020, 8693530, 'Платформа.Блокировки.СвязьСхемыСоСлоем');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8693531, 8150040, 8693531, 8693530, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8693532, 8150040, 8693532, 8693530, 'Модель');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8693533, 8150040, 8693533, 8693530, 'Путь');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8693534, 8150040, 8693534, 8693530, 'ГлавныйСлой');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8693535, 37038, 8693535, 8693530, 'Платформа.Блокировки.АспектКСлою', 'Ответы схемы блокировок слою и его детализациям');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693540, 99000300, 8693540, 'Платформа.Блокировки.ПодготовкаСлоя', 0, 0, '8693540');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693541, 99000301, 8693541, 8693540, 'Слой', 'Object', 0, 0, '8693541');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693542, 99000301, 8693542, 8693540, 'Модель', 'Object', 0, 0, '8693542');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693543, 99000301, 8693543, 8693540, 'Кэш', 'Object', 0, 0, '8693543');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693544, 8150000, 8693544, 8693535, 'Объект', 'ПослеНастройкиСлоя', 8693540);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693545, 8240000, 8693545, 8693544, 8693541, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693546, 8240000, 8693546, 8693544, 8693542, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693547, 8240000, 8693547, 8693544, 8693543, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04)
  VALUES (8693551, 37035, 8693551, 1100, 8693535, '', 0, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8693552, 37033, 8693552, 8693551, 'Модель', '>Фабрика:Демо.БлокировкиЗаявокВРаботе');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693560, 99000300, 8693560, 'Платформа.Блокировки.ОбработкаВставкиЗаписи', 0, 0, '8693560');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693561, 99000301, 8693561, 8693560, 'Слой', 'Object', 0, 1, '8693561');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693562, 99000301, 8693562, 8693560, 'Модель', 'Object', 0, 1, '8693562');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693563, 99000301, 8693563, 8693560, 'Путь', 'Object', 0, 0, '8693563');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693564, 99000301, 8693564, 8693560, 'ГлавныйСлой', 'Object', 0, 0, '8693564');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693565, 99000301, 8693565, 8693560, 'ВставкаРазрешена', 'Boolean', 1, 0, '8693565');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693566, 8150000, 8693566, 8693535, 'Объект', 'МожноВставить', 8693560);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693567, 8240000, 8693567, 8693566, 8693561, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693568, 8240000, 8693568, 8693566, 8693562, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693569, 8240000, 8693569, 8693566, 8693563, 'Контейнер', 'Путь', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693660, 8240000, 8693660, 8693566, 8693564, 'Контейнер', 'ГлавныйСлой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693661, 8240000, 8693661, 8693566, 8693565, 'Параметры', 'ВставкаРазрешена', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693570, 99000300, 8693570, 'Платформа.Блокировки.ОбработкаУдаленияЗаписи', 0, 0, '8693570');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693571, 99000301, 8693571, 8693570, 'Слой', 'Object', 0, 1, '8693571');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693572, 99000301, 8693572, 8693570, 'Модель', 'Object', 0, 1, '8693572');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693573, 99000301, 8693573, 8693570, 'Путь', 'Object', 0, 0, '8693573');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693574, 99000301, 8693574, 8693570, 'ГлавныйСлой', 'Object', 0, 0, '8693574');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693575, 99000301, 8693575, 8693570, 'УдалениеРазрешено', 'Boolean', 1, 0, '8693575');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693576, 8150000, 8693576, 8693535, 'Объект', 'МожноУдалить', 8693570);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693577, 8240000, 8693577, 8693576, 8693571, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693578, 8240000, 8693578, 8693576, 8693572, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693579, 8240000, 8693579, 8693576, 8693573, 'Контейнер', 'Путь', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693670, 8240000, 8693670, 8693576, 8693574, 'Контейнер', 'ГлавныйСлой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693671, 8240000, 8693671, 8693576, 8693575, 'Параметры', 'УдалениеРазрешено', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693580, 99000300, 8693580, 'Платформа.Блокировки.ОбновлениеБлокировокПоИзменению', 0, 0, '8693580');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693581, 99000301, 8693581, 8693580, 'Слой', 'Object', 0, 1, '8693581');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693582, 8150000, 8693582, 8693535, 'Объект', 'ИзменениеЗначенияВПоле', 8693580);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693583, 8240000, 8693583, 8693582, 8693581, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693584, 99000300, 8693584, 'Платформа.Блокировки.ПослеПоста', 0, 0, '8693584');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693585, 99000301, 8693585, 8693584, 'Слой', 'Object', 0, 1, '8693585');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693586, 8150000, 8693586, 8693535, 'Объект', 'ПослеПринятияИзменений', 8693584);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693587, 8240000, 8693587, 8693586, 8693585, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8693590, 99000300, 8693590, 'Платформа.Блокировки.КонтроллерНаСозданиеДетализации', 0, 0, '8693590');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693591, 99000301, 8693591, 8693590, 'Слой', 'Object', 0, 1, '8693591');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693592, 99000301, 8693592, 8693590, 'Детализация', 'Object', 0, 1, '8693592');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693593, 99000301, 8693593, 8693590, 'Модель', 'Object', 0, 1, '8693593');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693594, 99000301, 8693594, 8693590, 'Кэш', 'Object', 0, 1, '8693594');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693595, 99000301, 8693595, 8693590, 'ГлавныйСлой', 'Object', 0, 0, '8693595');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8693596, 99000301, 8693596, 8693590, 'Путь', 'Object', 0, 0, '8693596');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8693597, 8150000, 8693597, 8693535, 'Объект', 'СозданиеДетализации', 8693590);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693610, 8240000, 8693610, 8693597, 8693591, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693611, 8240000, 8693611, 8693597, 8693592, 'Параметры', 'Детализация', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693612, 8240000, 8693612, 8693597, 8693593, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693613, 8240000, 8693613, 8693597, 8693594, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693614, 8240000, 8693614, 8693597, 8693595, 'Контейнер', 'ГлавныйСлой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8693615, 8240000, 8693615, 8693597, 8693596, 'Контейнер', 'Путь', 0);

/* The layer-description editor ("vantor show layer-descriptions --layer
   Платформа.Слои.ОписанияСлоев --where АлиасСлоя=ALIAS"): the editor binds
   "Платформа.Слои.Интерфейс.АспектКСлою" to its fields detail ("Объект",
   the field descriptions of "Платформа.Слои.ОписанияПолей", and
   "ГлавныйСлой", the layer records) through
   "Платформа.Слои.Интерфейс.ПодключитьАспектКДетализации". The bind's
   handlers tune the field grid once it is set up (the check box of the
   natural key, the drop-downs of the database columns, classifiers,
   dereference handlers, dereferenced fields and inclusion types, the paste
   handling), clear the attributes a changed role or type locks and fill the
   mask and the applied-type code as fields change, and check the natural
   keys and the main fields before the descriptions are saved. Only the
   editor's fields detail carries the bind: other roads over the field
   descriptions are left alone. Identifiers 8708000-8708999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8708001, 8150020, 8708001, 'Платформа.Слои.Интерфейс.СвязьОписанийПолейСоСлоем');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8708002, 8150040, 8708002, 8708001, 'Объект');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00)
  VALUES (8708003, 8150040, 8708003, 8708001, 'ГлавныйСлой');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8708010, 37038, 8708010, 8708001, 'Платформа.Слои.Интерфейс.АспектКСлою', 'Настройка и проверки описаний полей в редакторе описаний слоёв');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708100, 99000300, 8708100, 'Платформа.Слои.Интерфейс.НастроитьПолеНатуральныйКлюч', 0, 0, '8708100');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708101, 99000301, 8708101, 8708100, 'Грид', 'Object', 0, 1, '8708101');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708110, 99000300, 8708110, 'Платформа.Слои.Интерфейс.НастроитьПолеИмениСубТипа', 0, 0, '8708110');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708111, 99000301, 8708111, 8708110, 'Грид', 'Object', 0, 1, '8708111');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708120, 99000300, 8708120, 'Платформа.Слои.Интерфейс.НастроитьПолеОбработчикаРазыменовок', 0, 0, '8708120');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708121, 99000301, 8708121, 8708120, 'Грид', 'Object', 0, 1, '8708121');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708130, 99000300, 8708130, 'Платформа.Слои.Интерфейс.НастроитьПолеТипРазыменовок', 0, 0, '8708130');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708131, 99000301, 8708131, 8708130, 'Грид', 'Object', 0, 1, '8708131');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708140, 99000300, 8708140, 'Платформа.Слои.Интерфейс.НастроитьПолеТипВключения', 0, 0, '8708140');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708141, 99000301, 8708141, 8708140, 'Грид', 'Object', 0, 1, '8708141');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708150, 99000300, 8708150, 'Платформа.Слои.Интерфейс.НастроитьГридДляПолейСлоя', 0, 0, '8708150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708151, 99000301, 8708151, 8708150, 'Грид', 'Object', 0, 1, '8708151');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708160, 99000300, 8708160, 'Платформа.Слои.Интерфейс.НастроитьСписокИменПолейБД', 0, 0, '8708160');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708161, 99000301, 8708161, 8708160, 'Грид', 'Object', 0, 1, '8708161');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708162, 99000301, 8708162, 8708160, 'Слой', 'Object', 0, 1, '8708162');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708163, 99000301, 8708163, 8708160, 'ГлавныйСлой', 'Object', 0, 1, '8708163');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708164, 99000301, 8708164, 8708160, 'Кэш', 'Object', 0, 0, '8708164');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708170, 99000300, 8708170, 'Платформа.Слои.Интерфейс.ОчиститьНередактируемыеПоля', 0, 0, '8708170');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708171, 99000301, 8708171, 8708170, 'Слой', 'Object', 0, 1, '8708171');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708172, 99000301, 8708172, 8708170, 'ИмяПоля', 'String', 0, 1, '8708172');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708180, 99000300, 8708180, 'Платформа.Слои.Интерфейс.УстановитьМаскуПоКлассификатору', 0, 0, '8708180');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708181, 99000301, 8708181, 8708180, 'Слой', 'Object', 0, 1, '8708181');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708182, 99000301, 8708182, 8708180, 'Поле', 'Object', 0, 1, '8708182');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708183, 99000301, 8708183, 8708180, 'ИмяПоля', 'String', 0, 1, '8708183');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708190, 99000300, 8708190, 'Платформа.Слои.Интерфейс.УстановитьЗначениеПользовательскогоТипа', 0, 0, '8708190');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708191, 99000301, 8708191, 8708190, 'Слой', 'Object', 0, 1, '8708191');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708192, 99000301, 8708192, 8708190, 'Поле', 'Object', 0, 1, '8708192');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708193, 99000301, 8708193, 8708190, 'ИмяПоля', 'String', 0, 1, '8708193');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708200, 99000300, 8708200, 'Платформа.Слои.Интерфейс.ПроверитьУникатьностьНатуральныхКлючей', 0, 0, '8708200');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708201, 99000301, 8708201, 8708200, 'Слой', 'Object', 0, 1, '8708201');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8708210, 99000300, 8708210, 'Платформа.Слои.Интерфейс.ПроверитьГлавноеПоле', 0, 0, '8708210');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8708211, 99000301, 8708211, 8708210, 'Слой', 'Object', 0, 1, '8708211');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708300, 8150000, 8708300, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708100);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708301, 8240000, 8708301, 8708300, 8708101, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708310, 8150000, 8708310, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708110);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708311, 8240000, 8708311, 8708310, 8708111, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708320, 8150000, 8708320, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708321, 8240000, 8708321, 8708320, 8708121, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708330, 8150000, 8708330, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708130);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708331, 8240000, 8708331, 8708330, 8708131, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708340, 8150000, 8708340, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708140);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708341, 8240000, 8708341, 8708340, 8708141, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708350, 8150000, 8708350, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708150);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708351, 8240000, 8708351, 8708350, 8708151, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708360, 8150000, 8708360, 8708010, 'Объект', 'ПослеНастройкиГрида', 8708160);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708361, 8240000, 8708361, 8708360, 8708161, 'Параметры', 'Грид', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708362, 8240000, 8708362, 8708360, 8708162, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708363, 8240000, 8708363, 8708360, 8708163, 'Контейнер', 'ГлавныйСлой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708364, 8240000, 8708364, 8708360, 8708164, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708370, 8150000, 8708370, 8708010, 'Объект', 'ИзменениеЗначенияВПоле', 8708170);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708371, 8240000, 8708371, 8708370, 8708171, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708372, 8240000, 8708372, 8708370, 8708172, 'Параметры', 'ИмяПоля', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708380, 8150000, 8708380, 8708010, 'Объект', 'ИзменениеЗначенияВПоле', 8708180);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708381, 8240000, 8708381, 8708380, 8708181, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708382, 8240000, 8708382, 8708380, 8708182, 'Параметры', 'Поле', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708383, 8240000, 8708383, 8708380, 8708183, 'Параметры', 'ИмяПоля', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708390, 8150000, 8708390, 8708010, 'Объект', 'ИзменениеЗначенияВПоле', 8708190);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708391, 8240000, 8708391, 8708390, 8708191, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708392, 8240000, 8708392, 8708390, 8708192, 'Параметры', 'Поле', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708393, 8240000, 8708393, 8708390, 8708193, 'Параметры', 'ИмяПоля', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708400, 8150000, 8708400, 8708010, 'Объект', 'ДоСохраненияИзменений', 8708200);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708401, 8240000, 8708401, 8708400, 8708201, 'Параметры', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8708410, 8150000, 8708410, 8708010, 'Объект', 'ДоСохраненияИзменений', 8708210);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8708411, 8240000, 8708411, 8708410, 8708211, 'Параметры', 'Слой', 0);
/* Layer balancing (splitting). "Платформа.Балансировка.Настройки" holds one
   row per source layer: the sum mapping, the classification mapping and the
   splitting fields (splitting field = source field). The demo source
   "Демо.Расщепление.Источник" has two classification fields (Раздел,
   Статья) and two sums; "Демо.Расщепление.Строки" splits them by
   recipient (Получатель). The screen "Демо.Расщепление" (the table editor
   with its grid) opens both layers, hands the splitting layer to the grid
   and runs "Платформа.Балансировка.ИнициализироватьИнтерфейс" with the
   schema "Демо.Расщепление.СхемаБлокировок"; the splitting layer's events
   run the balancing controllers: a post turns a fictive row into a new one,
   a move of the cursor keeps the current row, an insert first leaves a
   header row and then takes its group from the row that was current.
   Identifiers 8712000-8712999. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8712000, 'Настройки балансировки слоев', 99000000, 'LayerData', 0, 0, 'Платформа.Балансировка.Настройки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712001, 8712000, 'АлиасИсточника', 'Слой-источник', 'StrField00', 3, 1, 255, 10, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712002, 8712000, 'МаппингСумм', 'Маппинг сумм', 'StrField01', 3, 0, 1000, 20, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712003, 8712000, 'МаппингКлассификации', 'Маппинг классификации', 'StrField02', 3, 0, 1000, 30, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712004, 8712000, 'ПоляРасщепления', 'Поля расщепления', 'StrField03', 3, 0, 1000, 40, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712005, 8712000, 'ПримерРасщепления', 'Слой-пример', 'StrField04', 3, 0, 255, 50, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712006, 8712000, 'ПоляРасщепленияИсточник', 'Поля расщепления примера', 'StrField05', 3, 0, 1000, 60, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712007, 8712000, 'МаппингСуммИсточник', 'Маппинг сумм примера', 'StrField06', 3, 0, 1000, 70, 30);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712008, 8712000, 'МаппингКлассификацииИсточник', 'Маппинг классификации примера', 'StrField07', 3, 0, 1000, 80, 30);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8712100, 'Суммы к расщеплению', 1, 'LayerData', 0, 0, 'Демо.Расщепление.Источник', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712101, 8712100, 'Раздел', 'Раздел', 'StrField00', 3, 1, 100, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712102, 8712100, 'Статья', 'Статья', 'IntField00', 1, 1, NULL, 20, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8712103, 8712100, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 30, 14);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8712104, 8712100, 'Сумма1', 'Сумма на второй год, руб.', 'FloatField01', 2, 2, 'sum', '# ##0.00', 40, 14);
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8712200, 'Расщепление сумм по получателям', 1, 'LayerData', 0, 0, 'Демо.Расщепление.Строки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712201, 8712200, 'Раздел', 'Раздел', 'StrField00', 3, 1, 100, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712202, 8712200, 'Статья', 'Статья', 'IntField00', 1, 1, NULL, 20, 8);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (8712203, 8712200, 'Получатель', 'Получатель', 'StrField01', 3, 1, 255, 30, 24);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8712204, 8712200, 'Сумма', 'Сумма, руб.', 'FloatField00', 2, 2, 'sum', '# ##0.00', 40, 14);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, AggregateFunc, Mask, FieldPosition, Width)
  VALUES (8712205, 8712200, 'Сумма1', 'Сумма на второй год, руб.', 'FloatField01', 2, 2, 'sum', '# ##0.00', 50, 14);
INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, NaturalKey)
  VALUES (8712010, 8712000, 'Демо.Расщепление.Источник', 'Сумма=Сумма;Сумма1=Сумма1', 'Раздел=Раздел;Статья=Статья', 'Получатель', 'Демо.Расщепление.Источник');
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01)
  VALUES (8712111, 8712100, 'Образование', 1, 1000.00, 1200.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01)
  VALUES (8712112, 8712100, 'Образование', 2, 500.00, 500.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01)
  VALUES (8712113, 8712100, 'Здравоохранение', 1, 800.00, 900.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01)
  VALUES (8712211, 8712200, 'Образование', 1, 'Школа № 1', 400.00, 600.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01)
  VALUES (8712212, 8712200, 'Образование', 1, 'Школа № 2', 350.00, 600.00);
INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00, FloatField01)
  VALUES (8712213, 8712200, 'Здравоохранение', 1, 'Поликлиника', 800.00, 850.00);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00)
  VALUES (8712300, 8810030, 8712300, 'Демо.Расщепление.СхемаБлокировок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8712400, 37031, 8712400, 'Демо.Расщепление', 8250004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8712401, 37032, 8712401, 8712400, 'Слой', '"Демо.Расщепление.Источник"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8712402, 37032, 8712402, 8712400, 'Расщепление', '"Демо.Расщепление.Строки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8712403, 37032, 8712403, 8712400, 'СхемаБлокировок', '"System.LockSchemas"."Демо.Расщепление.СхемаБлокировок"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8712404, 37033, 8712404, 8712400, 'Заголовок', 'Расщепление сумм по получателям');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8712410, 99000300, 8712410, 'Платформа.Балансировка.ИнициализироватьИнтерфейс', 0, 0, '8712410');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712411, 99000301, 8712411, 8712410, 'Слой', 'Object', 0, 1, '8712411');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712412, 99000301, 8712412, 8712410, 'Расщепление', 'Object', 0, 1, '8712412');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712413, 99000301, 8712413, 8712410, 'Грид', 'Object', 0, 0, '8712413');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712414, 99000301, 8712414, 8712410, 'СхемаБлокировок', 'Object', 0, 0, '8712414');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712415, 99000301, 8712415, 8712410, 'ТипСобытия', 'Integer', 0, 0, '8712415');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8712420, 99000300, 8712420, 'Платформа.Балансировка.ПослеПоста', 0, 0, '8712420');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712421, 99000301, 8712421, 8712420, 'Слой', 'Object', 0, 1, '8712421');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8712425, 99000300, 8712425, 'Платформа.Балансировка.ОбработатьСмещениеКурсора', 0, 0, '8712425');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712426, 99000301, 8712426, 8712425, 'Слой', 'Object', 0, 1, '8712426');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8712430, 99000300, 8712430, 'Платформа.Балансировка.ОбработатьСобытие', 0, 0, '8712430');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8712431, 99000301, 8712431, 8712430, 'Слой', 'Object', 0, 1, '8712431');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8712440, 99000302, 8712440, 8712400, 8350001, 'ОткрытьСлой', 40, '8712440');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712441, 99000303, 8712441, 8712440, 8350002, 'Контейнер', 'Слой', 0, '8712441');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8712442, 99000302, 8712442, 8712400, 8350001, 'ОткрытьРасщепление', 35, '8712442');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712443, 99000303, 8712443, 8712442, 8350002, 'Контейнер', 'Расщепление', 0, '8712443');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8712444, 99000302, 8712444, 8712400, 8350003, 'ДанныеВГрид', 30, '8712444');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712445, 99000303, 8712445, 8712444, 8350004, 'Контейнер', 'Представление.grid', 0, '8712445');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712446, 99000303, 8712446, 8712444, 8350005, 'Контейнер', 'Расщепление', 0, '8712446');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8712447, 99000302, 8712447, 8712400, 8712410, 'Расщепление', 20, '8712447');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712448, 99000303, 8712448, 8712447, 8712411, 'Контейнер', 'Слой', 0, '8712448');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712449, 99000303, 8712449, 8712447, 8712412, 'Контейнер', 'Расщепление', 0, '8712449');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712450, 99000303, 8712450, 8712447, 8712413, 'Контейнер', 'Представление.grid', 0, '8712450');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8712451, 99000303, 8712451, 8712447, 8712414, 'Контейнер', 'СхемаБлокировок', 0, '8712451');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8712460, 8150000, 8712460, 8712400, 'Расщепление', 'ПослеПринятияИзменений', 8712420);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8712461, 8240000, 8712461, 8712460, 8712421, 'Контейнер', 'Расщепление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8712462, 8150000, 8712462, 8712400, 'Расщепление', 'СмещениеКурсора', 8712425);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8712463, 8240000, 8712463, 8712462, 8712426, 'Контейнер', 'Расщепление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8712464, 8150000, 8712464, 8712400, 'Расщепление', 'ДоВставкиЗаписи', 8712430);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8712465, 8240000, 8712465, 8712464, 8712431, 'Контейнер', 'Расщепление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8712466, 8150000, 8712466, 8712400, 'Расщепление', 'ПослеВставкиЗаписи', 8712410);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8712467, 8240000, 8712467, 8712466, 8712411, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8712468, 8240000, 8712468, 8712466, 8712412, 'Контейнер', 'Расщепление', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8712469, 8240000, 8712469, 8712466, 8712415, 'Константа', '2', 0);
/* The locks on the jumps of "Демо.СогласованиеЗаявок" join the lock schema
   of "Бюджет.Заявки": its lock bind (the aspect of the layer's record in the
   layers handbook) keeps the scheme in its cache ("Кэш.СхемаСостояний") and,
   once the layer is customized, connects the rights on the scheme's jumps
   for the layer ("Платформа.Состояния.Права.ПодключитьОбработчики") and
   then adds the locks of the jumps to the bind's schema, the one its details
   share ("Платформа.Состояния.ДобавитьБлокировкиКСхеме"). A lock is added
   as its disposition says for the user of the run, and is in force while
   the request stands in its jump's start state. Identifiers 8707000-8707099. */
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8707001, 37033, 8707001, 8693551, 'Кэш.СхемаСостояний', '>Фабрика:Демо.СогласованиеЗаявок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8707010, 99000300, 8707010, 'Платформа.Состояния.Права.ПодключитьОбработчики', 0, 0, '8707010');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707011, 99000301, 8707011, 8707010, 'Кэш', 'Object', 0, 1, '8707011');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707012, 99000301, 8707012, 8707010, 'СхемаСостояний', 'Object', 0, 1, '8707012');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707013, 99000301, 8707013, 8707010, 'АлиасСлоя', 'String', 0, 1, '8707013');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8707020, 99000300, 8707020, 'Платформа.Состояния.ДобавитьБлокировкиКСхеме', 0, 0, '8707020');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707021, 99000301, 8707021, 8707020, 'СхемаСостояний', 'Object', 0, 1, '8707021');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707022, 99000301, 8707022, 8707020, 'СхемаБлокировок', 'Object', 0, 1, '8707022');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707023, 99000301, 8707023, 8707020, 'Алиас', 'String', 0, 1, '8707023');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707024, 99000301, 8707024, 8707020, 'Кэш', 'Object', 0, 1, '8707024');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8707025, 99000301, 8707025, 8707020, 'Слой', 'Object', 0, 1, '8707025');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8707030, 8150000, 8707030, 8693551, 'Объект', 'ПослеНастройкиСлоя', 8707010);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707031, 8240000, 8707031, 8707030, 8707011, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707032, 8240000, 8707032, 8707030, 8707012, 'Контейнер', 'Кэш.СхемаСостояний', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707033, 8240000, 8707033, 8707030, 8707013, 'Константа', 'Бюджет.Заявки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8707040, 8150000, 8707040, 8693551, 'Объект', 'ПослеНастройкиСлоя', 8707020);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707041, 8240000, 8707041, 8707040, 8707021, 'Контейнер', 'Кэш.СхемаСостояний', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707042, 8240000, 8707042, 8707040, 8707022, 'Контейнер', 'Модель', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707043, 8240000, 8707043, 8707040, 8707023, 'Константа', 'Бюджет.Заявки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707044, 8240000, 8707044, 8707040, 8707024, 'Контейнер', 'Кэш', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8707045, 8240000, 8707045, 8707040, 8707025, 'Параметры', 'Слой', 0);
/* The general limits beside the amendments table: the layer
   "Демо.ОбщиеОстатки" keeps per plan year the incomes, the financing
   sources, the expenses and the balance; the screen fills it in memory
   (nothing is stored). Identifiers 8711000-8711009. */
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8711000, 'Общие остатки', 1, 'LayerData', 0, 0, 'Демо.ОбщиеОстатки', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8711001, 8711000, 'Год', 'Год', 'IntField00', 1, 1, 10, 6);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8711002, 8711000, 'Доходы', 'Доходы', 'FloatField00', 2, 2, 20, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8711003, 8711000, 'Источники', 'Источники', 'FloatField01', 2, 2, 30, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8711004, 8711000, 'Расходы', 'Расходы', 'FloatField02', 2, 2, 40, 14, 'sum', '# ##0.00');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc, Mask)
  VALUES (8711005, 8711000, 'Остаток', 'Остаток', 'FloatField03', 2, 2, 50, 14, 'sum', '# ##0.00');

/* The screen "Демо.ТаблицаПоправок": the amendments table of "Демо.Расходы"
   for the requests of one amendment (the screen's --layer
   "РеестрПоправок.ПоправкиКЗакону.Заявки" on "Поправка_ИД"). On top the tool
   bar with the seventeen buttons of the set "Демо.ТаблицаПоправок.Кнопки",
   the year selector ("ВыборГода", the sum fields as a check list) and the
   area "ОбластьКнопок" for the buttons of the limits; in the middle the
   grid, under it the area "ОстаткиОбласть" of the limits grid. The init
   pipeline opens the table, the bindings and the limits layer, fills the
   year selector, prepares the table for the requests, lays the operations
   into the blocks, binds the grid, dresses its titles and totals and adds
   the limits grid with its two buttons; a change of the grid's column
   refreshes the buttons. Identifiers 8711010-8711399. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8711010, 37021, 8711010, 'Демо.ТаблицаПоправок.Раскладка', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8711011, 37021, 8711011, 'Демо.ТаблицаПоправок.Верх', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8711012, 37021, 8711012, 'Демо.ТаблицаПоправок.Инструменты', 38001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8711030, 37001, 8711030, 'Демо.ТаблицаПоправок.Представление', 1, 8711010, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8711031, 37004, 8711031, 'grid', 8711030, 38017, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8711032, 37004, 8711032, 'ВыборГода', 8711030, 8550001, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, IntField03)
  VALUES (8711033, 37004, 8711033, 'Инструменты', 8711030, 38018, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00)
  VALUES (8711034, 37005, 8711034, 8711032, 8550003, ',списокчек,');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09, IntField10, IntField11)
  VALUES (8711020, 37022, 8711020, 8711010, 'Верх', 1, 'TPanel', 'Фабрика', 8711011, 38005, NULL, 56, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09, IntField10, IntField11)
  VALUES (8711021, 37022, 8711021, 8711010, 'grid', 0, '', 'Представление', NULL, 38009, 1400, 420, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09, IntField10, IntField11)
  VALUES (8711022, 37022, 8711022, 8711010, 'ОстаткиОбласть', 2, '', '', NULL, 38006, NULL, NULL, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09, IntField10, IntField11)
  VALUES (8711023, 37022, 8711023, 8711011, 'Инструменты', 1, '', 'Представление', 8711012, 38009, NULL, NULL, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09, IntField10, IntField11)
  VALUES (8711024, 37022, 8711024, 8711011, 'ВыборГода', 0, '', 'Представление', NULL, 38005, NULL, 24, NULL);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField09, IntField10, IntField11)
  VALUES (8711025, 37022, 8711025, 8711011, 'ОбластьКнопок', 2, '', '', NULL, 38007, 180, NULL, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8711050, 37043, 8711050, 'Демо.ТаблицаПоправок.Кнопки', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711051, 37044, 8711051, 8711050, 'Кнопка_ДобавитьПоправку', '+З', 'Добавить заявку', -1, 0, 0, 10);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711052, 37044, 8711052, 8711050, 'Кнопка_УдалитьПоправку', '−З', 'Удалить заявку', -1, 0, 0, 20);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711053, 37044, 8711053, 8711050, 'Кнопка_ПоправкаВлево', '◀З', 'Переместить заявку влево', -1, 0, 0, 30);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711054, 37044, 8711054, 8711050, 'Кнопка_ПоправкаВправо', 'З▶', 'Переместить заявку вправо', -1, 0, 0, 40);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711055, 37044, 8711055, 8711050, 'Кнопка_ПринятьПоправку', '✓П', 'Принять поправку', -1, 0, 0, 50);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711056, 37044, 8711056, 8711050, 'Кнопка_ОтменитьПоправку', '✗П', 'Отменить принятие поправки', -1, 0, 0, 60);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711057, 37044, 8711057, 8711050, 'Кнопка_ДобавитьОперацию', '+О', 'Добавить операцию', -1, 0, 0, 70);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711058, 37044, 8711058, 8711050, 'Кнопка_ДобавитьОперациюИндексации', '+И', 'Добавить операцию индексации', -1, 0, 0, 80);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711059, 37044, 8711059, 8711050, 'Кнопка_ОперацияИндексации', '%', 'Пересчитать операцию индексации', -1, 0, 0, 90);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711060, 37044, 8711060, 8711050, 'Кнопка_УдалитьОперацию', '−О', 'Удалить операцию', -1, 0, 0, 100);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711061, 37044, 8711061, 8711050, 'Кнопка_ОперацияВлево', '◀О', 'Переместить операцию влево', -1, 0, 0, 110);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711062, 37044, 8711062, 8711050, 'Кнопка_ОперацияВправо', 'О▶', 'Переместить операцию вправо', -1, 0, 0, 120);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711063, 37044, 8711063, 8711050, 'Кнопка_ОбновитьДанныеОперации', '↻', 'Обновить данные операции', -1, 0, 0, 130);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711064, 37044, 8711064, 8711050, 'Кнопка_ДетализацияВниз', '▼', 'Детализация вниз', -1, 0, 0, 140);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711065, 37044, 8711065, 8711050, 'Кнопка_ДетализацияВверх', '▲', 'Детализация вверх', -1, 0, 0, 150);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711066, 37044, 8711066, 8711050, 'Кнопка_ПринятьЗаявку', '✓З', 'Утвердить заявку', -1, 0, 0, 160);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, IntField03, IntField04, IntField05)
  VALUES (8711067, 37044, 8711067, 8711050, 'Кнопка_ОтменитьЗаявку', '✗З', 'Отменить утверждение заявки', -1, 0, 0, 170);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01)
  VALUES (8711040, 37031, 8711040, 'Демо.ТаблицаПоправок', 8711030);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8711100, 37032, 8711100, 8711040, 'Таблица', '"Демо.Расходы"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8711101, 37032, 8711101, 8711040, 'Операции', '"Платформа.Поправки.Операции.ПривязкаКСлоям"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8711102, 37032, 8711102, 8711040, 'ОбщиеОстатки', '"Демо.ОбщиеОстатки"', 0, 0, 'Фабрика');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8711103, 37032, 8711103, 8711040, 'ПоляСумм', 'Сумма,Сумма1,Сумма2', 10, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02)
  VALUES (8711104, 37032, 8711104, 8711040, 'СкрытыеПоля', '', 10, 0, 'Константа');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01)
  VALUES (8711110, 37033, 8711110, 8711040, 'Заголовок', 'Таблица поправок');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711120, 99000300, 8711120, 'РеестрПоправок.ТаблицаПоправок.УстановитьСелекторГода', 0, 0, '8711120');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711121, 99000301, 8711121, 8711120, 'БазовыйГод', 'Variant', 0, 1, '8711121');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711122, 99000301, 8711122, 8711120, 'КоличествоЛетПланирования', 'Variant', 0, 1, '8711122');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711123, 99000301, 8711123, 8711120, 'ГодПланирования', 'Variant', 0, 1, '8711123');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711124, 99000301, 8711124, 8711120, 'ОбъектВыбора', 'Object', 0, 1, '8711124');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711125, 99000301, 8711125, 8711120, 'Слой', 'Object', 0, 1, '8711125');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711126, 99000301, 8711126, 8711120, 'ПоляСумм', 'String', 0, 1, '8711126');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711127, 99000301, 8711127, 8711120, 'ПолеСуммы', 'String', 1, 0, '8711127');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711130, 99000300, 8711130, 'РеестрПоправок.ТаблицаПоправок.ПодготовитьСлой', 0, 0, '8711130');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711131, 99000301, 8711131, 8711130, 'Поправки', 'Object', 0, 1, '8711131');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711132, 99000301, 8711132, 8711130, 'Таблица', 'Object', 0, 1, '8711132');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711133, 99000301, 8711133, 8711130, 'ПолеСуммы', 'String', 0, 1, '8711133');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711134, 99000301, 8711134, 8711130, 'ПоляСумм', 'String', 0, 1, '8711134');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711140, 99000300, 8711140, 'РеестрПоправок.ТаблицаПоправок.ПрименитьПоправки', 0, 0, '8711140');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711141, 99000301, 8711141, 8711140, 'Поправки', 'Object', 0, 1, '8711141');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711142, 99000301, 8711142, 8711140, 'Таблица', 'Object', 0, 1, '8711142');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711143, 99000301, 8711143, 8711140, 'ОписанияОпераций', 'Object', 0, 1, '8711143');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711144, 99000301, 8711144, 8711140, 'ПолеСуммы', 'String', 0, 1, '8711144');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711145, 99000301, 8711145, 8711140, 'СкрытыеПоля', 'String', 0, 1, '8711145');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711150, 99000300, 8711150, 'РеестрПоправок.ТаблицаПоправок.ПодготовитьГрид', 0, 0, '8711150');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711151, 99000301, 8711151, 8711150, 'Грид', 'Object', 0, 1, '8711151');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711152, 99000301, 8711152, 8711150, 'Таблица', 'Object', 0, 1, '8711152');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711153, 99000301, 8711153, 8711150, 'Поправки', 'Object', 0, 1, '8711153');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711154, 99000301, 8711154, 8711150, 'ОписанияОпераций', 'Object', 0, 1, '8711154');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711155, 99000301, 8711155, 8711150, 'ПолеСуммы', 'String', 0, 1, '8711155');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711160, 99000300, 8711160, 'РеестрПоправок.ТаблицаПоправок.УстановитьПодсветкуИтогов', 0, 0, '8711160');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711161, 99000301, 8711161, 8711160, 'Грид', 'Object', 0, 1, '8711161');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711170, 99000300, 8711170, 'РеестрПоправок.ТаблицаПоправок.ДобавитьГрилПоОстаткам', 0, 0, '8711170');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711171, 99000301, 8711171, 8711170, 'Представление', 'Object', 0, 1, '8711171');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711172, 99000301, 8711172, 8711170, 'Поправки', 'Object', 0, 1, '8711172');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711173, 99000301, 8711173, 8711170, 'Таблица', 'Object', 0, 1, '8711173');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711174, 99000301, 8711174, 8711170, 'ОбщиеОстатки', 'Object', 0, 1, '8711174');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711175, 99000301, 8711175, 8711170, 'Операции', 'Object', 0, 1, '8711175');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711176, 99000301, 8711176, 8711170, 'ОстаткиГрид', 'Object', 1, 0, '8711176');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8711180, 99000300, 8711180, 'РеестрПоправок.ТаблицаПоправок.ОбновитьКнопки', 0, 0, '8711180');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711181, 99000301, 8711181, 8711180, 'Таблица', 'Object', 0, 1, '8711181');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711182, 99000301, 8711182, 8711180, 'ИмяПоля', 'String', 0, 1, '8711182');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711183, 99000301, 8711183, 8711180, 'ВерсияДокумента', 'Object', 0, 0, '8711183');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711184, 99000301, 8711184, 8711180, 'Кнопка_ДобавитьПоправку', 'Object', 0, 0, '8711184');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711185, 99000301, 8711185, 8711180, 'Кнопка_УдалитьПоправку', 'Object', 0, 0, '8711185');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711186, 99000301, 8711186, 8711180, 'Кнопка_ПоправкаВлево', 'Object', 0, 0, '8711186');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711187, 99000301, 8711187, 8711180, 'Кнопка_ПоправкаВправо', 'Object', 0, 0, '8711187');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711188, 99000301, 8711188, 8711180, 'Кнопка_ПринятьПоправку', 'Object', 0, 0, '8711188');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711189, 99000301, 8711189, 8711180, 'Кнопка_ОтменитьПоправку', 'Object', 0, 0, '8711189');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711190, 99000301, 8711190, 8711180, 'Кнопка_ДобавитьОперацию', 'Object', 0, 0, '8711190');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711191, 99000301, 8711191, 8711180, 'Кнопка_ДобавитьОперациюИндексации', 'Object', 0, 0, '8711191');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711192, 99000301, 8711192, 8711180, 'Кнопка_ОперацияИндексации', 'Object', 0, 0, '8711192');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711193, 99000301, 8711193, 8711180, 'Кнопка_УдалитьОперацию', 'Object', 0, 0, '8711193');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711194, 99000301, 8711194, 8711180, 'Кнопка_ОперацияВлево', 'Object', 0, 0, '8711194');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711195, 99000301, 8711195, 8711180, 'Кнопка_ОперацияВправо', 'Object', 0, 0, '8711195');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711196, 99000301, 8711196, 8711180, 'Кнопка_ОбновитьДанныеОперации', 'Object', 0, 0, '8711196');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711197, 99000301, 8711197, 8711180, 'Кнопка_ДетализацияВниз', 'Object', 0, 0, '8711197');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711198, 99000301, 8711198, 8711180, 'Кнопка_ДетализацияВверх', 'Object', 0, 0, '8711198');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711199, 99000301, 8711199, 8711180, 'Кнопка_ПринятьЗаявку', 'Object', 0, 0, '8711199');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, NaturalKey)
  VALUES (8711200, 99000301, 8711200, 8711180, 'Кнопка_ОтменитьЗаявку', 'Object', 0, 0, '8711200');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711220, 99000302, 8711220, 8711040, 8350001, 'ОткрытьЗаявки', 210, '8711220');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711221, 99000303, 8711221, 8711220, 8350002, 'Контейнер', 'Слой', 0, '8711221');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711222, 99000302, 8711222, 8711040, 8350001, 'ОткрытьТаблицу', 200, '8711222');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711223, 99000303, 8711223, 8711222, 8350002, 'Контейнер', 'Таблица', 0, '8711223');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711224, 99000302, 8711224, 8711040, 8350001, 'ОткрытьОперации', 195, '8711224');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711225, 99000303, 8711225, 8711224, 8350002, 'Контейнер', 'Операции', 0, '8711225');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711226, 99000302, 8711226, 8711040, 8350001, 'ОткрытьОстатки', 190, '8711226');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711227, 99000303, 8711227, 8711226, 8350002, 'Контейнер', 'ОбщиеОстатки', 0, '8711227');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711228, 99000302, 8711228, 8711040, 8711120, 'СелекторГода', 180, '8711228');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711229, 99000303, 8711229, 8711228, 8711121, 'Константа', '2025', 0, '8711229');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711230, 99000303, 8711230, 8711228, 8711122, 'Константа', '3', 0, '8711230');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711231, 99000303, 8711231, 8711228, 8711123, 'Константа', '2025', 0, '8711231');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711232, 99000303, 8711232, 8711228, 8711124, 'Контейнер', 'Представление.ВыборГода', 0, '8711232');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711233, 99000303, 8711233, 8711228, 8711125, 'Контейнер', 'Таблица', 0, '8711233');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711234, 99000303, 8711234, 8711228, 8711126, 'Контейнер', 'ПоляСумм', 0, '8711234');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711235, 99000303, 8711235, 8711228, 8711127, 'Контейнер', 'ПолеСуммы', 1, '8711235');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711236, 99000302, 8711236, 8711040, 8711130, 'ПодготовитьСлой', 170, '8711236');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711237, 99000303, 8711237, 8711236, 8711131, 'Контейнер', 'Слой', 0, '8711237');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711238, 99000303, 8711238, 8711236, 8711132, 'Контейнер', 'Таблица', 0, '8711238');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711239, 99000303, 8711239, 8711236, 8711133, 'Контейнер', 'ПолеСуммы', 0, '8711239');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711240, 99000303, 8711240, 8711236, 8711134, 'Контейнер', 'ПоляСумм', 0, '8711240');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711241, 99000302, 8711241, 8711040, 8711140, 'ПрименитьПоправки', 160, '8711241');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711242, 99000303, 8711242, 8711241, 8711141, 'Контейнер', 'Слой', 0, '8711242');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711243, 99000303, 8711243, 8711241, 8711142, 'Контейнер', 'Таблица', 0, '8711243');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711244, 99000303, 8711244, 8711241, 8711143, 'Контейнер', 'Операции', 0, '8711244');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711245, 99000303, 8711245, 8711241, 8711144, 'Контейнер', 'ПолеСуммы', 0, '8711245');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711246, 99000303, 8711246, 8711241, 8711145, 'Контейнер', 'СкрытыеПоля', 0, '8711246');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711247, 99000302, 8711247, 8711040, 8675005, 'ТаблицаВГрид', 150, '8711247');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711248, 99000303, 8711248, 8711247, 8675006, 'Контейнер', 'Представление.grid', 0, '8711248');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711249, 99000303, 8711249, 8711247, 8675007, 'Контейнер', 'Таблица', 0, '8711249');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711250, 99000302, 8711250, 8711040, 8711150, 'ПодготовитьГрид', 140, '8711250');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711251, 99000303, 8711251, 8711250, 8711151, 'Контейнер', 'Представление.grid', 0, '8711251');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711252, 99000303, 8711252, 8711250, 8711152, 'Контейнер', 'Таблица', 0, '8711252');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711253, 99000303, 8711253, 8711250, 8711153, 'Контейнер', 'Слой', 0, '8711253');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711254, 99000303, 8711254, 8711250, 8711154, 'Контейнер', 'Операции', 0, '8711254');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711255, 99000303, 8711255, 8711250, 8711155, 'Контейнер', 'ПолеСуммы', 0, '8711255');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711256, 99000302, 8711256, 8711040, 8711160, 'Итоги', 130, '8711256');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711257, 99000303, 8711257, 8711256, 8711161, 'Контейнер', 'Представление.grid', 0, '8711257');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711258, 99000302, 8711258, 8711040, 8450330, 'Кнопки', 175, '8711258');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711259, 99000303, 8711259, 8711258, 8450331, 'Фабрика', '"System.ToolBars.Демо.ТаблицаПоправок.Кнопки"', 0, '8711259');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711260, 99000303, 8711260, 8711258, 8450332, 'Контейнер', 'Представление.Инструменты', 0, '8711260');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711261, 99000302, 8711261, 8711040, 8711170, 'Остатки', 110, '8711261');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711262, 99000303, 8711262, 8711261, 8711171, 'Контейнер', 'Представление', 0, '8711262');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711263, 99000303, 8711263, 8711261, 8711172, 'Контейнер', 'Слой', 0, '8711263');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711264, 99000303, 8711264, 8711261, 8711173, 'Контейнер', 'Таблица', 0, '8711264');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711265, 99000303, 8711265, 8711261, 8711174, 'Контейнер', 'ОбщиеОстатки', 0, '8711265');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711266, 99000303, 8711266, 8711261, 8711175, 'Контейнер', 'Операции', 0, '8711266');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711267, 99000303, 8711267, 8711261, 8711176, 'Контейнер', 'ОстаткиГрид', 1, '8711267');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711268, 99000302, 8711268, 8711040, 8675005, 'ОстаткиВГрид', 100, '8711268');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711269, 99000303, 8711269, 8711268, 8675006, 'Контейнер', 'ОстаткиГрид', 0, '8711269');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711270, 99000303, 8711270, 8711268, 8675007, 'Контейнер', 'ОбщиеОстатки', 0, '8711270');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, NaturalKey)
  VALUES (8711271, 99000302, 8711271, 8711040, 8711180, 'ОбновитьКнопки', 90, '8711271');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711272, 99000303, 8711272, 8711271, 8711181, 'Контейнер', 'Таблица', 0, '8711272');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711273, 99000303, 8711273, 8711271, 8711182, 'Контейнер', 'Представление.grid.ИмяВыделеннойКолонки', 0, '8711273');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711274, 99000303, 8711274, 8711271, 8711183, 'Контейнер', 'Слой', 0, '8711274');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711275, 99000303, 8711275, 8711271, 8711184, 'Контейнер', 'Представление.Инструменты.Кнопка_ДобавитьПоправку', 0, '8711275');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711276, 99000303, 8711276, 8711271, 8711185, 'Контейнер', 'Представление.Инструменты.Кнопка_УдалитьПоправку', 0, '8711276');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711277, 99000303, 8711277, 8711271, 8711186, 'Контейнер', 'Представление.Инструменты.Кнопка_ПоправкаВлево', 0, '8711277');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711278, 99000303, 8711278, 8711271, 8711187, 'Контейнер', 'Представление.Инструменты.Кнопка_ПоправкаВправо', 0, '8711278');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711279, 99000303, 8711279, 8711271, 8711188, 'Контейнер', 'Представление.Инструменты.Кнопка_ПринятьПоправку', 0, '8711279');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711280, 99000303, 8711280, 8711271, 8711189, 'Контейнер', 'Представление.Инструменты.Кнопка_ОтменитьПоправку', 0, '8711280');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711281, 99000303, 8711281, 8711271, 8711190, 'Контейнер', 'Представление.Инструменты.Кнопка_ДобавитьОперацию', 0, '8711281');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711282, 99000303, 8711282, 8711271, 8711191, 'Контейнер', 'Представление.Инструменты.Кнопка_ДобавитьОперациюИндексации', 0, '8711282');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711283, 99000303, 8711283, 8711271, 8711192, 'Контейнер', 'Представление.Инструменты.Кнопка_ОперацияИндексации', 0, '8711283');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711284, 99000303, 8711284, 8711271, 8711193, 'Контейнер', 'Представление.Инструменты.Кнопка_УдалитьОперацию', 0, '8711284');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711285, 99000303, 8711285, 8711271, 8711194, 'Контейнер', 'Представление.Инструменты.Кнопка_ОперацияВлево', 0, '8711285');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711286, 99000303, 8711286, 8711271, 8711195, 'Контейнер', 'Представление.Инструменты.Кнопка_ОперацияВправо', 0, '8711286');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711287, 99000303, 8711287, 8711271, 8711196, 'Контейнер', 'Представление.Инструменты.Кнопка_ОбновитьДанныеОперации', 0, '8711287');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711288, 99000303, 8711288, 8711271, 8711197, 'Контейнер', 'Представление.Инструменты.Кнопка_ДетализацияВниз', 0, '8711288');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711289, 99000303, 8711289, 8711271, 8711198, 'Контейнер', 'Представление.Инструменты.Кнопка_ДетализацияВверх', 0, '8711289');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711290, 99000303, 8711290, 8711271, 8711199, 'Контейнер', 'Представление.Инструменты.Кнопка_ПринятьЗаявку', 0, '8711290');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03, NaturalKey)
  VALUES (8711291, 99000303, 8711291, 8711271, 8711200, 'Контейнер', 'Представление.Инструменты.Кнопка_ОтменитьЗаявку', 0, '8711291');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8711350, 8150000, 8711350, 8711040, 'Представление.grid', 'ИзменениеНастроекКолонок', 8711180);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711351, 8240000, 8711351, 8711350, 8711181, 'Контейнер', 'Таблица', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711352, 8240000, 8711352, 8711350, 8711182, 'Контейнер', 'Представление.grid.ИмяВыделеннойКолонки', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711353, 8240000, 8711353, 8711350, 8711183, 'Контейнер', 'Слой', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711354, 8240000, 8711354, 8711350, 8711184, 'Контейнер', 'Представление.Инструменты.Кнопка_ДобавитьПоправку', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711355, 8240000, 8711355, 8711350, 8711185, 'Контейнер', 'Представление.Инструменты.Кнопка_УдалитьПоправку', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711356, 8240000, 8711356, 8711350, 8711186, 'Контейнер', 'Представление.Инструменты.Кнопка_ПоправкаВлево', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711357, 8240000, 8711357, 8711350, 8711187, 'Контейнер', 'Представление.Инструменты.Кнопка_ПоправкаВправо', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711358, 8240000, 8711358, 8711350, 8711188, 'Контейнер', 'Представление.Инструменты.Кнопка_ПринятьПоправку', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711359, 8240000, 8711359, 8711350, 8711189, 'Контейнер', 'Представление.Инструменты.Кнопка_ОтменитьПоправку', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711360, 8240000, 8711360, 8711350, 8711190, 'Контейнер', 'Представление.Инструменты.Кнопка_ДобавитьОперацию', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711361, 8240000, 8711361, 8711350, 8711191, 'Контейнер', 'Представление.Инструменты.Кнопка_ДобавитьОперациюИндексации', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711362, 8240000, 8711362, 8711350, 8711192, 'Контейнер', 'Представление.Инструменты.Кнопка_ОперацияИндексации', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711363, 8240000, 8711363, 8711350, 8711193, 'Контейнер', 'Представление.Инструменты.Кнопка_УдалитьОперацию', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711364, 8240000, 8711364, 8711350, 8711194, 'Контейнер', 'Представление.Инструменты.Кнопка_ОперацияВлево', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711365, 8240000, 8711365, 8711350, 8711195, 'Контейнер', 'Представление.Инструменты.Кнопка_ОперацияВправо', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711366, 8240000, 8711366, 8711350, 8711196, 'Контейнер', 'Представление.Инструменты.Кнопка_ОбновитьДанныеОперации', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711367, 8240000, 8711367, 8711350, 8711197, 'Контейнер', 'Представление.Инструменты.Кнопка_ДетализацияВниз', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711368, 8240000, 8711368, 8711350, 8711198, 'Контейнер', 'Представление.Инструменты.Кнопка_ДетализацияВверх', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711369, 8240000, 8711369, 8711350, 8711199, 'Контейнер', 'Представление.Инструменты.Кнопка_ПринятьЗаявку', 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (8711370, 8240000, 8711370, 8711350, 8711200, 'Контейнер', 'Представление.Инструменты.Кнопка_ОтменитьЗаявку', 0);
/* The request's editor. The header "НСИ.Заявки.Заголовок" prepares its detail
   "Редактор" (the handbook under the request) through
   "НСИ.Заявки.ИнициализироватьИнтерфейсПользователя" on its detail
   creation: the request columns, the request's controllers on the editor's
   events (its save writes change records), the lock schema that follows the
   request's state. Request № 5 (no account) on the types of institutions
   was accepted on 15.01.2026: its editor takes no insertion, deletion or
   change. Identifiers 8703000-8703999. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02, NaturalKey)
  VALUES (8703001, 99000300, 8703001, 'НСИ.Заявки.ИнициализироватьИнтерфейсПользователя', 0, 0, '8703001');
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (8703002, 8150000, 8703002, 8672020, '', 'СозданиеДетализации', 8703001);
INSERT INTO LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, IntField01, NaturalKey, AcceptDate)
  VALUES (8703010, 8672020, NULL, 5, 'НСИ.ТипыУчреждений', 1, '5', '2026-01-15');
