/* The second demo database: made beside the first by "vantor create-demo-db"
   from schema.sql and this script. It holds the rows of the handbook
   "Демо.Валюты" (described in the first database, table
   "ДемоВторая.LayerData"), reached through the multi-database pool, and
   the system data of the amendment register that every store holds. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8170501, 8170100, 643, 'Российский рубль');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8170502, 8170100, 840, 'Доллар США');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8170503, 8170100, 978, 'Евро');
/* System data of the amendment register, as every store holds it: the
   descriptions of the register layers (amendments, requests with their
   detail "Операции", operations with "ОписаниеОперации" and "Свойства",
   the operations' properties), of the operation types with their rows, of
   the bindings of operation types to layers and their parameters (the
   bindings themselves name layers of the main store and stay there), of
   the element types of law texts with their rows and of the register's
   settings with their keys. The same rows as in demo.sql. */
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
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8668011, 8664100, 'НомерПоправки', 'Номер поправки', 'IntField03', 1, 2, 50, 6, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8668012, 8664100, 'ИмяПоправки', 'Имя поправки', 'StrField01', 3, 2, 60, 30, 255, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8668013, 8664100, 'AcceptDate', 'Принята', 'DateField00', 5, 2, 70, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8668014, 8664100, 'RejectDate', 'Отклонена', 'DateField01', 5, 2, 80, 10, 'max');
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, AggregateFunc)
  VALUES (8679150, 8664100, 'Сборка_Код', 'Сборка', 'IntField04', 1, 2, 90, 6, 'max');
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
INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget)
  VALUES (8664400, 'Свойства операций поправок', 3, 'LayerData', 0, 0, 'РеестрПоправок.ПоправкиКЗакону.Операции.Свойства', 0);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width)
  VALUES (8664401, 8664400, 'Операция_ИД', 'Операция', 'IntField00', 1, 1, 10, 10);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize)
  VALUES (8664402, 8664400, 'Имя', 'Имя', 'StrField00', 3, 1, 20, 30, 255);
INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, Width, FieldSize, AggregateFunc)
  VALUES (8664403, 8664400, 'Значение', 'Значение', 'StrField01', 3, 2, 30, 40, 255, 'max');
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
/* New identifiers start above every row of this store. */
SET GENERATOR G_Shared TO 10000000;
