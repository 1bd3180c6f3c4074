/* Demo data of the layer store: three handbooks, a document (requests)
   with its lines as a detail, an enumeration, and the system layer of
   installation properties. Run after schema.sql by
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
   FieldRole: 1 key, 2 summed data, 0 ordinary. */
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
  VALUES (2106, 1100, 'Строки', 'Строки заявки', NULL, 14, 0, 'Бюджет.Заявки.Строки', 'Заявка', 2, 60, 0);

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
  VALUES (99000103, 'Описания слоев', 99000000, 'LayerData', 0, 0, 'Платформа.Слои.ОписанияСлоев', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29104, 99000103, 'Наименование', 'Наименование', 'StrField20', 3, 0, 255, 10, 20);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)
  VALUES (29105, 99000103, 'АлиасСлоя', 'АлиасСлоя', 'StrField21', 3, 1, 255, 20, 20);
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
INSERT INTO LayerData (ID, LayerRef, StrField20, StrField21)
  VALUES (19102, 99000103, 'Организации', 'НСИ.Организации');
INSERT INTO LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22)
  VALUES (19103, 99000104, 1, 'Демо.Регистр', 'Бюджет.Заявки.Строки', 'Сумма');
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22)
  VALUES (19104, 99000105, 1, 1, 'ВидРасходов', NULL, 'ВидРасходов', 1);
INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22)
  VALUES (19105, 99000105, 2, 1, 'Заявка', 'Заявка', 'Заявка,ВидРасходов', 0);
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
   the field ИНН of the organizations takes it. */
INSERT INTO LayerFieldTypes (ID, Alias) VALUES (4000, 'ИНН');
INSERT INTO LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, RegExp, MasterFieldType, Note, Context)
  VALUES (4001, 4000, 'ИНН', NULL, 12, 'Символы[[0..9]]', 3, 'ИНН организации', NULL);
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

/* New identifiers start above the demo's. */
SET GENERATOR G_Shared TO 100000;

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
  VALUES (19101, 99000020, 11001, 1100, 10102, 1010, 1, '2024-01-15 10:00:00');

/* The price of a request line; its sum is the product of the quantity and
   the price (linked-field rule "Multiply"). */
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, FieldPosition, Width, LinkedField, LinkedName)
  VALUES (2117, 1110, 'Цена', 'Цена, руб.', 'FloatField02', 2, 2, '# ##0.00', 45, 12, 2115, 'Цена');
UPDATE LayerFields SET LinkedField = 2115, LinkedName = 'Количество' WHERE ID = 2113;
UPDATE LayerFields SET HandlerName = 'Multiply' WHERE ID = 2115;
UPDATE LayerData SET FloatField02 = 120000.00 WHERE ID = 11101;
UPDATE LayerData SET FloatField02 = 2500.00 WHERE ID = 11102;
UPDATE LayerData SET FloatField02 = 30000.00 WHERE ID = 11103;
UPDATE LayerData SET FloatField02 = 6000.00 WHERE ID = 11104;
