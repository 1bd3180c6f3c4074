/* The second demo database: made beside the first by "vantor create-demo-db"
   from schema.sql and this script. It holds the rows of the handbook
   "Демо.Валюты" (described in the first database, table
   "ДемоВторая.LayerData"), reached through the multi-database pool. */
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8170501, 8170100, 643, 'Российский рубль');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8170502, 8170100, 840, 'Доллар США');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8170503, 8170100, 978, 'Евро');
SET GENERATOR G_Shared TO 8170600;
