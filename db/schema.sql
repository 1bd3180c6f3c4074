/* Layer store: the tables of layer descriptions, fields, applied types,
   enumerations, layer data and tasks. Firebird 3, dialect 3, UTF8.
   Run by TDatabase::CreateFromScript (statements split at ";", SET TERM
   honoured). */

CREATE GENERATOR G_Shared;

/* One-row table for selects that need no table. */
CREATE TABLE Single (
  ID INTEGER DEFAULT 1 NOT NULL,
  CONSTRAINT PK_Single PRIMARY KEY (ID),
  CONSTRAINT CK_Single_OneRow CHECK (ID = 1)
);
INSERT INTO Single (ID) VALUES (1);

/* Layers. */
CREATE TABLE Vozadi (
  ID INTEGER NOT NULL,
  Name VARCHAR(255),
  LayerType INTEGER,
  TableName VARCHAR(255),
  ReadOnly INTEGER DEFAULT 0,
  UseVersions INTEGER DEFAULT 0,
  MacrosName VARCHAR(255),
  FacialAccCls INTEGER,
  Alias VARCHAR(255),
  Version VARCHAR(255),
  Note VARCHAR(1024),
  IsMultiBudget INTEGER DEFAULT 0,
  SenderID INTEGER,
  SenderRecordID INTEGER,
  CryptoStatus INTEGER,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  /* Written when the layer descriptions are saved as a layer of their own
     ("Платформа.Слои.ОписанияСлоев" and its fields detail). */
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  LayerRef INTEGER,
  NaturalKey VARCHAR(1024),
  CONSTRAINT PK_Vozadi PRIMARY KEY (ID)
);
CREATE INDEX IX_Vozadi_Alias ON Vozadi (Alias);
/* Layers are looked up by their alias in any letter case. */
CREATE INDEX IX_Vozadi_UpperAlias ON Vozadi COMPUTED BY (Upper(Alias));

/* Layer types: the classifier of Vozadi.LayerType (ID the type's code,
   shown with the mask 99.99.99.99). */
CREATE TABLE LayerTypes (
  ID INTEGER NOT NULL,
  Name VARCHAR(255),
  TableName VARCHAR(255),
  ReadOnly INTEGER DEFAULT 0,
  UseVersions INTEGER DEFAULT 0,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  CONSTRAINT PK_LayerTypes PRIMARY KEY (ID)
);

/* Field descriptions of layers (RecordIndex: the layer). */
CREATE TABLE LayerFields (
  ID INTEGER NOT NULL,
  RecordIndex INTEGER,
  ProgIndex INTEGER,
  FieldName VARCHAR(255),
  DisplayLabel VARCHAR(255),
  DBName VARCHAR(255),
  FieldType INTEGER,
  FieldRole INTEGER,
  DefaultValue VARCHAR(255),
  ReadOnly INTEGER DEFAULT 0,
  Required INTEGER DEFAULT 0,
  Hidden INTEGER DEFAULT 0,
  FieldSize INTEGER,
  Mask VARCHAR(255),
  ClsName VARCHAR(255),
  ClsStoredName VARCHAR(255),
  EnumRef INTEGER,
  HandlerName VARCHAR(255),
  LinkedField INTEGER,
  LinkedName VARCHAR(255),
  AggregateFunc VARCHAR(255),
  Formula1 VARCHAR(512),
  Formula2 VARCHAR(512),
  FieldPosition INTEGER,
  Width INTEGER,
  ValidateValues INTEGER DEFAULT 0,
  AggregationType INTEGER,
  NaturalKey INTEGER,
  FieldTypeRef INTEGER,
  SenderID INTEGER,
  SenderRecordID INTEGER,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  LayerRef INTEGER,
  CONSTRAINT PK_LayerFields PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerFields_RecordIndex ON LayerFields (RecordIndex);

/* Controls a layer needs (ControlRef: the control layer). */
CREATE TABLE LayerNeedControl (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  ControlRef INTEGER,
  SoftControl INTEGER DEFAULT 0,
  TaskRef INTEGER,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  CONSTRAINT PK_LayerNeedControl PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerNeedControl_LayerRef ON LayerNeedControl (LayerRef);

/* Control relations of layers (RecordIndex: the layer): a rule is an
   expression over a record's fields that must give 1; SoftControl non-zero
   makes a broken rule a warning. Rules are evaluated in ascending ID. */
CREATE TABLE LayerControlRules (
  ID INTEGER NOT NULL,
  RecordIndex INTEGER,
  ControlRule VARCHAR(2048),
  ControlMessage VARCHAR(1024),
  SoftControl INTEGER DEFAULT 0,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  CONSTRAINT PK_LayerControlRules PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerControlRules_Layer ON LayerControlRules (RecordIndex);

/* Blob values of records (notes of layers and fields, blob fields). Kept as
   the bytes given (character set NONE), so that a binary value such as a
   macro archive travels unchanged; texts are stored as their UTF-8 bytes. */
CREATE TABLE LayerBlobs (
  RecordID INTEGER NOT NULL,
  ValueIndex INTEGER NOT NULL,
  ValueData BLOB SUB_TYPE TEXT CHARACTER SET NONE,
  CONSTRAINT PK_LayerBlobs PRIMARY KEY (RecordID, ValueIndex)
);

/* Applied types of fields and their variants per context. */
CREATE TABLE LayerFieldTypes (
  ID INTEGER NOT NULL,
  Alias VARCHAR(255),
  RecommendedField VARCHAR(63),
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  LayerRef INTEGER,
  NaturalKey VARCHAR(1024),
  CONSTRAINT PK_LayerFieldTypes PRIMARY KEY (ID)
);

CREATE TABLE LayerFieldTypesDetail (
  ID INTEGER NOT NULL,
  RecordIndex INTEGER,
  Alias VARCHAR(255),
  Mask VARCHAR(255),
  FieldSize INTEGER,
  RegExp VARCHAR(2048),
  MasterFieldType INTEGER,
  Note VARCHAR(1024),
  Context VARCHAR(255),
  ErrorMessage VARCHAR(1024),
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  LayerRef INTEGER,
  NaturalKey VARCHAR(1024),
  CONSTRAINT PK_LayerFieldTypesDetail PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerFieldTypesDetail_RecIdx ON LayerFieldTypesDetail (RecordIndex);

/* Enumerations and their values. */
CREATE TABLE Enums (
  ID INTEGER NOT NULL,
  Name VARCHAR(255),
  FacialAccCls INTEGER,
  SenderID INTEGER,
  SenderRecordID INTEGER,
  CryptoStatus INTEGER,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  CONSTRAINT PK_Enums PRIMARY KEY (ID)
);

CREATE TABLE EnumValues (
  ID INTEGER NOT NULL,
  EnumRef INTEGER,
  Val INTEGER,
  Name VARCHAR(255),
  SenderID INTEGER,
  SenderRecordID INTEGER,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  CONSTRAINT PK_EnumValues PRIMARY KEY (ID)
);
CREATE INDEX IX_EnumValues_EnumRef ON EnumValues (EnumRef, Val);

/* Tasks on layers: a user is asked to fill or change one layer's data. */
CREATE TABLE LayerTasks (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  LayerVersion INTEGER,
  TaskNumber INTEGER,
  StrTaskNumber VARCHAR(255),
  OwnerUser INTEGER,
  ExecuterUser INTEGER,
  FacialAccCls INTEGER,
  DocStateRef INTEGER,
  AcceptDate DATE,
  RejectDate DATE,
  RejectCls INTEGER,
  RejectCause VARCHAR(1024),
  DateOpen DATE,
  DateClose DATE,
  CreateDate TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CreaterUser VARCHAR(31) DEFAULT CURRENT_USER,
  UpdateDate TIMESTAMP,
  UpdaterUser VARCHAR(31),
  CONSTRAINT PK_LayerTasks PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerTasks_LayerRef ON LayerTasks (LayerRef);

/* LayerData: rows of layers; system columns, then the data columns that
   LayerFields.DBName names. */
CREATE TABLE LayerData (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  TaskRef INTEGER,
  LayerVersion INTEGER,
  FacialAccCls INTEGER,
  OwnerUser INTEGER,
  ExecuterUser INTEGER,
  RVersion INTEGER,
  DocStateRef INTEGER,
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  UpdateStatus INTEGER,
  UpdateGroupIndex INTEGER,
  AcceptDate DATE,
  RejectDate DATE,
  DateOpen DATE,
  DateClose DATE,
  NaturalKey VARCHAR(1024),
  BudgetRef INTEGER,
  Author VARCHAR(255),
  CreateDate TIMESTAMP,
  UpdateDate TIMESTAMP,
  CreaterUser VARCHAR(31),
  UpdaterUser VARCHAR(31),
  CryptoStatus INTEGER,
  SenderID INTEGER,
  SenderRecordID INTEGER,
  SenderID_forCheck INTEGER,
  RejectCause VARCHAR(255),
  LockStatus INTEGER,
  LockInfo VARCHAR(255),
  IntField00 INTEGER,
  IntField01 INTEGER,
  IntField02 INTEGER,
  IntField03 INTEGER,
  IntField04 INTEGER,
  IntField05 INTEGER,
  IntField06 INTEGER,
  IntField07 INTEGER,
  IntField08 INTEGER,
  IntField09 INTEGER,
  IntField10 INTEGER,
  IntField11 INTEGER,
  IntField12 INTEGER,
  IntField13 INTEGER,
  IntField14 INTEGER,
  IntField15 INTEGER,
  IntField16 INTEGER,
  IntField17 INTEGER,
  IntField18 INTEGER,
  IntField19 INTEGER,
  IntField20 INTEGER,
  IntField21 INTEGER,
  IntField22 INTEGER,
  IntField23 INTEGER,
  IntField24 INTEGER,
  IntField25 INTEGER,
  IntField26 INTEGER,
  IntField27 INTEGER,
  IntField28 INTEGER,
  IntField29 INTEGER,
  IntField30 INTEGER,
  IntField31 INTEGER,
  IntField32 INTEGER,
  IntField33 INTEGER,
  IntField34 INTEGER,
  IntField35 INTEGER,
  IntField36 INTEGER,
  IntField37 INTEGER,
  IntField38 INTEGER,
  IntField39 INTEGER,
  StrField00 VARCHAR(255),
  StrField01 VARCHAR(255),
  StrField02 VARCHAR(255),
  StrField03 VARCHAR(255),
  StrField04 VARCHAR(255),
  StrField05 VARCHAR(255),
  StrField06 VARCHAR(255),
  StrField07 VARCHAR(255),
  StrField08 VARCHAR(255),
  StrField09 VARCHAR(255),
  StrField10 VARCHAR(255),
  StrField11 VARCHAR(255),
  StrField12 VARCHAR(255),
  StrField13 VARCHAR(255),
  StrField14 VARCHAR(255),
  StrField15 VARCHAR(255),
  StrField16 VARCHAR(255),
  StrField17 VARCHAR(255),
  StrField18 VARCHAR(255),
  StrField19 VARCHAR(255),
  StrField20 VARCHAR(255),
  StrField21 VARCHAR(255),
  StrField22 VARCHAR(255),
  StrField23 VARCHAR(255),
  StrField24 VARCHAR(255),
  StrField25 VARCHAR(255),
  StrField26 VARCHAR(255),
  StrField27 VARCHAR(255),
  StrField28 VARCHAR(255),
  StrField29 VARCHAR(255),
  FloatField00 DOUBLE PRECISION,
  FloatField01 DOUBLE PRECISION,
  FloatField02 DOUBLE PRECISION,
  FloatField03 DOUBLE PRECISION,
  FloatField04 DOUBLE PRECISION,
  FloatField05 DOUBLE PRECISION,
  FloatField06 DOUBLE PRECISION,
  FloatField07 DOUBLE PRECISION,
  FloatField08 DOUBLE PRECISION,
  FloatField09 DOUBLE PRECISION,
  FloatField10 DOUBLE PRECISION,
  FloatField11 DOUBLE PRECISION,
  FloatField12 DOUBLE PRECISION,
  FloatField13 DOUBLE PRECISION,
  FloatField14 DOUBLE PRECISION,
  FloatField15 DOUBLE PRECISION,
  FloatField16 DOUBLE PRECISION,
  FloatField17 DOUBLE PRECISION,
  FloatField18 DOUBLE PRECISION,
  FloatField19 DOUBLE PRECISION,
  DateField00 TIMESTAMP,
  DateField01 TIMESTAMP,
  DateField02 TIMESTAMP,
  DateField03 TIMESTAMP,
  DateField04 TIMESTAMP,
  DateField05 TIMESTAMP,
  DateField06 TIMESTAMP,
  DateField07 TIMESTAMP,
  DateField08 TIMESTAMP,
  DateField09 TIMESTAMP,
  CONSTRAINT PK_LayerData PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerData_LayerRef ON LayerData (LayerRef);
/* The save checks of a layer (natural-key uniqueness, references from
   other layers) look up one layer's rows by the value of a data column:
   the first columns the layers' keys and reference fields take. */
CREATE INDEX IX_LayerData_Ref_Int00 ON LayerData (LayerRef, IntField00);
CREATE INDEX IX_LayerData_Ref_Int01 ON LayerData (LayerRef, IntField01);
CREATE INDEX IX_LayerData_Ref_Int02 ON LayerData (LayerRef, IntField02);
CREATE INDEX IX_LayerData_Ref_Str00 ON LayerData (LayerRef, StrField00);
CREATE INDEX IX_LayerData_Ref_Str01 ON LayerData (LayerRef, StrField01);

/* CalcData: rows of layers; system columns, then the data columns that
   LayerFields.DBName names. */
CREATE TABLE CalcData (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  TaskRef INTEGER,
  LayerVersion INTEGER,
  FacialAccCls INTEGER,
  OwnerUser INTEGER,
  ExecuterUser INTEGER,
  RVersion INTEGER,
  DocStateRef INTEGER,
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  UpdateStatus INTEGER,
  UpdateGroupIndex INTEGER,
  AcceptDate DATE,
  RejectDate DATE,
  DateOpen DATE,
  DateClose DATE,
  NaturalKey VARCHAR(1024),
  BudgetRef INTEGER,
  IntField00 INTEGER,
  IntField01 INTEGER,
  IntField02 INTEGER,
  IntField03 INTEGER,
  IntField04 INTEGER,
  IntField05 INTEGER,
  IntField06 INTEGER,
  IntField07 INTEGER,
  IntField08 INTEGER,
  IntField09 INTEGER,
  IntField10 INTEGER,
  IntField11 INTEGER,
  IntField12 INTEGER,
  IntField13 INTEGER,
  IntField14 INTEGER,
  IntField15 INTEGER,
  IntField16 INTEGER,
  IntField17 INTEGER,
  IntField18 INTEGER,
  IntField19 INTEGER,
  IntField20 INTEGER,
  IntField21 INTEGER,
  IntField22 INTEGER,
  IntField23 INTEGER,
  IntField24 INTEGER,
  IntField25 INTEGER,
  IntField26 INTEGER,
  IntField27 INTEGER,
  IntField28 INTEGER,
  IntField29 INTEGER,
  IntField30 INTEGER,
  IntField31 INTEGER,
  IntField32 INTEGER,
  IntField33 INTEGER,
  IntField34 INTEGER,
  IntField35 INTEGER,
  IntField36 INTEGER,
  IntField37 INTEGER,
  IntField38 INTEGER,
  IntField39 INTEGER,
  StrField00 VARCHAR(255),
  StrField01 VARCHAR(255),
  StrField02 VARCHAR(255),
  StrField03 VARCHAR(255),
  StrField04 VARCHAR(255),
  StrField05 VARCHAR(255),
  StrField06 VARCHAR(255),
  StrField07 VARCHAR(255),
  StrField08 VARCHAR(255),
  StrField09 VARCHAR(255),
  StrField10 VARCHAR(255),
  StrField11 VARCHAR(255),
  StrField12 VARCHAR(255),
  StrField13 VARCHAR(255),
  StrField14 VARCHAR(255),
  StrField15 VARCHAR(255),
  StrField16 VARCHAR(255),
  StrField17 VARCHAR(255),
  StrField18 VARCHAR(255),
  StrField19 VARCHAR(255),
  StrField20 VARCHAR(255),
  StrField21 VARCHAR(255),
  StrField22 VARCHAR(255),
  StrField23 VARCHAR(255),
  StrField24 VARCHAR(255),
  StrField25 VARCHAR(255),
  StrField26 VARCHAR(255),
  StrField27 VARCHAR(255),
  StrField28 VARCHAR(255),
  StrField29 VARCHAR(255),
  FloatField00 DOUBLE PRECISION,
  FloatField01 DOUBLE PRECISION,
  FloatField02 DOUBLE PRECISION,
  FloatField03 DOUBLE PRECISION,
  FloatField04 DOUBLE PRECISION,
  FloatField05 DOUBLE PRECISION,
  FloatField06 DOUBLE PRECISION,
  FloatField07 DOUBLE PRECISION,
  FloatField08 DOUBLE PRECISION,
  FloatField09 DOUBLE PRECISION,
  FloatField10 DOUBLE PRECISION,
  FloatField11 DOUBLE PRECISION,
  FloatField12 DOUBLE PRECISION,
  FloatField13 DOUBLE PRECISION,
  FloatField14 DOUBLE PRECISION,
  FloatField15 DOUBLE PRECISION,
  FloatField16 DOUBLE PRECISION,
  FloatField17 DOUBLE PRECISION,
  FloatField18 DOUBLE PRECISION,
  FloatField19 DOUBLE PRECISION,
  DateField00 TIMESTAMP,
  DateField01 TIMESTAMP,
  DateField02 TIMESTAMP,
  DateField03 TIMESTAMP,
  DateField04 TIMESTAMP,
  DateField05 TIMESTAMP,
  DateField06 TIMESTAMP,
  DateField07 TIMESTAMP,
  DateField08 TIMESTAMP,
  DateField09 TIMESTAMP,
  CONSTRAINT PK_CalcData PRIMARY KEY (ID)
);
CREATE INDEX IX_CalcData_LayerRef ON CalcData (LayerRef);

/* The database keeps the bookkeeping columns of layer data: the author and
   date of creation and of the last change, and the row version, which
   changes whenever the row is written. The author is the login the program
   bound its connection to (the session's VANTOR_LOGIN), else the database
   user. */
SET TERM ^ ;

CREATE TRIGGER LayerData_BI FOR LayerData ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  NEW.CreateDate = CURRENT_TIMESTAMP;
  NEW.CreaterUser = COALESCE(LEFT(RDB$GET_CONTEXT('USER_SESSION', 'VANTOR_LOGIN'), 31), CURRENT_USER);
  NEW.UpdateDate = CURRENT_TIMESTAMP;
  NEW.UpdaterUser = COALESCE(LEFT(RDB$GET_CONTEXT('USER_SESSION', 'VANTOR_LOGIN'), 31), CURRENT_USER);
END^

CREATE TRIGGER LayerData_BU FOR LayerData ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  NEW.CreateDate = OLD.CreateDate;
  NEW.CreaterUser = OLD.CreaterUser;
  NEW.UpdateDate = CURRENT_TIMESTAMP;
  NEW.UpdaterUser = COALESCE(LEFT(RDB$GET_CONTEXT('USER_SESSION', 'VANTOR_LOGIN'), 31), CURRENT_USER);
  NEW.RVersion = COALESCE(OLD.RVersion, 0) + 1;
END^

CREATE TRIGGER CalcData_BU FOR CalcData ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  NEW.RVersion = COALESCE(OLD.RVersion, 0) + 1;
END^

SET TERM ; ^

/* Cascade options kept with a field: the bits of the field flags that make
   a modify or delete of the referenced value update, clear or delete the
   references (16, 32, 64, 1024 on modify; 128, 256, 512, 4096 on delete). */
ALTER TABLE LayerFields ADD FieldFlags INTEGER DEFAULT 0;

/* Reference books the workplace keeps beside the layers and offers through
   its handbook collection: organisations with their bank accounts and
   banks, the classifiers (one table each: "ID", a code and "Name") and the
   workplace's numbered settings per object. */
CREATE TABLE Organizations (
  ID INTEGER NOT NULL PRIMARY KEY,
  INN BIGINT,
  INN20 VARCHAR(20),
  NAME VARCHAR(255),
  ShortName VARCHAR(100),
  ORGTYPECLS INTEGER,
  Org_Type INTEGER,
  CITY VARCHAR(100),
  FUID INTEGER,
  Deleted INTEGER DEFAULT 0
);

CREATE TABLE Banks (
  ID INTEGER NOT NULL PRIMARY KEY,
  BankName VARCHAR(255),
  MFO VARCHAR(20),
  Cor VARCHAR(30)
);

CREATE TABLE Accounts (
  ID INTEGER NOT NULL PRIMARY KEY,
  Org_Ref INTEGER,
  Acc VARCHAR(30),
  Bank_Ref INTEGER,
  BankName VARCHAR(255),
  BankDepNumber VARCHAR(20),
  FacialCode VARCHAR(30),
  Closed INTEGER DEFAULT 0
);

CREATE TABLE FinType (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE MeansType (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE NotifyTypes (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE KESRSubCode (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE KD (ID INTEGER NOT NULL PRIMARY KEY, KDValue VARCHAR(30), Name VARCHAR(255));

/* The budget classifiers (one table each, as the others: "ID", a code and
   "Name"), the budgets, the budget-classification tree of the workplace
   (its levels by classifier number, its nodes by the identifiers of the
   levels' records from the first level), the yardsticks with their
   demands (ConditionRef the yardstick a demand belongs to), the document
   types with their document states, the accounting operations and the
   operations each interface (document class) and detail offers. */
CREATE TABLE KFSR (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE KVSR (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE KCSR (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE KVR (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE KESR (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE Budgets (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255));
CREATE TABLE BudgetTreeLevels (ID INTEGER NOT NULL PRIMARY KEY, LevelNo INTEGER NOT NULL, ClsNumber INTEGER NOT NULL);
CREATE TABLE BudgetTreeNodes (ID INTEGER NOT NULL PRIMARY KEY, Path VARCHAR(250), Name VARCHAR(255));
CREATE TABLE YardSticks (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(255),
  YardType INTEGER,
  ConditionRef INTEGER
);
CREATE TABLE DocumentTypes (ID INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(255), StateWork INTEGER DEFAULT 0,
  NeedEDS INTEGER DEFAULT 0);
CREATE TABLE State_DocStates (ID INTEGER NOT NULL PRIMARY KEY, DocTypeRef INTEGER, Name VARCHAR(255),
  StateKind INTEGER DEFAULT 0, IsBegin INTEGER DEFAULT 0);
/* The names a document's fields may be changed under in a state, by the
   detail number of the form's level (0 the caption). */
CREATE TABLE State_ModifiableNames (ID INTEGER NOT NULL PRIMARY KEY, StateRef INTEGER NOT NULL,
  DetNumber INTEGER DEFAULT 0 NOT NULL, Name VARCHAR(255) NOT NULL);
/* The closed periods of the documents: a document dated on or before
   LockDate is no longer changed in the workplace's forms (administrators
   excepted). BudgetRef and DocClass (DocumentTypes.ID) null: every budget,
   every class. */
CREATE TABLE ClosedPeriods (ID INTEGER NOT NULL PRIMARY KEY, BudgetRef INTEGER, DocClass INTEGER,
  LockDate DATE NOT NULL);
CREATE TABLE BuhOperations (ID INTEGER NOT NULL PRIMARY KEY, BuhOperationCls INTEGER NOT NULL, Name VARCHAR(255));
CREATE TABLE InterfacesBuhOp (
  ID INTEGER NOT NULL PRIMARY KEY,
  InterfaceCls INTEGER NOT NULL,
  DetailNumber INTEGER,
  BuhOperationCls INTEGER NOT NULL,
  BuhOperationPriority INTEGER
);

CREATE TABLE HostSettings (
  ObjectID INTEGER NOT NULL,
  SettingNo INTEGER NOT NULL,
  SettingValue VARCHAR(255),
  PRIMARY KEY (ObjectID, SettingNo)
);

/* The rights the host keeps in the database: the rights known (a right's
   number on a kind of object, 14000000 a layer), and who has them: a user
   (UserRef, his record in the users layer "Платформа.Права.Пользователи")
   or a group (GroupRef, its record in "Платформа.Права.Группы"), on one
   object of the kind (ObjectID) or on every one (0). */
CREATE TABLE DBRights (
  ID INTEGER NOT NULL PRIMARY KEY,
  RightNo INTEGER NOT NULL,
  ObjectKind INTEGER NOT NULL,
  Name VARCHAR(255)
);
CREATE TABLE UsersRights (
  ID INTEGER NOT NULL PRIMARY KEY,
  UserRef INTEGER NOT NULL,
  RightRef INTEGER NOT NULL REFERENCES DBRights (ID),
  ObjectID INTEGER DEFAULT 0 NOT NULL
);
CREATE TABLE GroupsRights (
  ID INTEGER NOT NULL PRIMARY KEY,
  GroupRef INTEGER NOT NULL,
  RightRef INTEGER NOT NULL REFERENCES DBRights (ID),
  ObjectID INTEGER DEFAULT 0 NOT NULL
);
/* A user's row with IsReject = 1 excludes him from the right that his
   groups give him on that object. */
ALTER TABLE UsersRights ADD IsReject INTEGER DEFAULT 0;
/* The client codes of the remote workplaces and their organisations. */
CREATE TABLE RemoteClient (
  ID INTEGER NOT NULL PRIMARY KEY,
  ClientID VARCHAR(30),
  Organization INTEGER
);
CREATE INDEX UsersRights_User ON UsersRights (UserRef);
CREATE INDEX GroupsRights_Group ON GroupsRights (GroupRef);

/* Lock rows of record numbering: a save that numbers records of a layer's
   group first writes the group's row here, in its own transaction, so that
   a second save numbering the same group waits until the first has ended. */
CREATE TABLE LayerNumberLocks (
  LayerRef INTEGER NOT NULL,
  FieldName VARCHAR(63) NOT NULL,
  GroupKey VARCHAR(250) NOT NULL,
  TakenAt TIMESTAMP,
  PRIMARY KEY (LayerRef, FieldName, GroupKey)
);

/* Messages of the data transfer on changes of layer descriptions (the log
   layer "Платформа.Синхронизация.События"): one row per message. */
CREATE TABLE SyncEvents (
  ID INTEGER NOT NULL,
  EventTime VARCHAR(8),
  EventText VARCHAR(4096),
  CONSTRAINT PK_SyncEvents PRIMARY KEY (ID)
);

/* Records deleted from layer tables (TABLEID names the table: 174 the
   layer-data table); cleaned up when a layer's rows leave the table. */
CREATE TABLE DelRecIndexes (
  ID INTEGER NOT NULL,
  TABLEID INTEGER,
  RECORDID INTEGER,
  CONSTRAINT PK_DelRecIndexes PRIMARY KEY (ID)
);

/* SUBSTR(text, start, length): the part of a text, as the statements of
   the data transfer split one column over several. */
SET TERM ^ ;
CREATE FUNCTION SUBSTR (S VARCHAR(8191), P INTEGER, L INTEGER) RETURNS VARCHAR(8191)
AS
BEGIN
  RETURN SUBSTRING(S FROM P FOR L);
END^
SET TERM ; ^

/* LayerData_Backup: the rows of every backup copy of layers. A row keeps
   the identifier of its source row (SourceID), of its copy (DocumentID) and
   of the backup layer that reads it (LayerRef); the source layer's fields
   lie in the columns of the same names, or in free generic columns when
   the source table's own columns are not here or are reserved. The
   database gives a new row its ID. G_LD_BACKUP gives the identifiers of
   backup layers. */
CREATE GENERATOR G_LD_BACKUP;
SET GENERATOR G_LD_BACKUP TO 8719500;
CREATE GENERATOR G_LD_BACKUP_ROW;
CREATE TABLE LayerData_Backup (
  ID INTEGER NOT NULL,
  SourceID INTEGER,
  DocumentID INTEGER,
  LayerRef INTEGER,
  OwnerUser INTEGER,
  BackupDate VARCHAR(30),
  NaturalKey VARCHAR(1024),
  UPDATEDRECORDINDEX INTEGER,
  PRODUCTREF INTEGER,
  TaskRef INTEGER,
  LayerVersion INTEGER,
  FacialAccCls INTEGER,
  ExecuterUser INTEGER,
  RVersion INTEGER,
  DocStateRef INTEGER,
  UpdateStatus INTEGER,
  UpdateGroupIndex INTEGER,
  AcceptDate DATE,
  RejectDate DATE,
  DateOpen DATE,
  DateClose DATE,
  BudgetRef INTEGER,
  CreateDate TIMESTAMP,
  UpdateDate TIMESTAMP,
  CreaterUser VARCHAR(31),
  UpdaterUser VARCHAR(31),
  CryptoStatus INTEGER,
  SenderID INTEGER,
  SenderRecordID INTEGER,
  SenderID_forCheck INTEGER,
  RejectCause VARCHAR(255),
  LockStatus INTEGER,
  LockInfo VARCHAR(255),
  IntField00 INTEGER,
  IntField01 INTEGER,
  IntField02 INTEGER,
  IntField03 INTEGER,
  IntField04 INTEGER,
  IntField05 INTEGER,
  IntField06 INTEGER,
  IntField07 INTEGER,
  IntField08 INTEGER,
  IntField09 INTEGER,
  IntField10 INTEGER,
  IntField11 INTEGER,
  IntField12 INTEGER,
  IntField13 INTEGER,
  IntField14 INTEGER,
  IntField15 INTEGER,
  IntField16 INTEGER,
  IntField17 INTEGER,
  IntField18 INTEGER,
  IntField19 INTEGER,
  IntField20 INTEGER,
  IntField21 INTEGER,
  IntField22 INTEGER,
  IntField23 INTEGER,
  IntField24 INTEGER,
  IntField25 INTEGER,
  IntField26 INTEGER,
  IntField27 INTEGER,
  IntField28 INTEGER,
  IntField29 INTEGER,
  IntField30 INTEGER,
  IntField31 INTEGER,
  IntField32 INTEGER,
  IntField33 INTEGER,
  IntField34 INTEGER,
  IntField35 INTEGER,
  IntField36 INTEGER,
  IntField37 INTEGER,
  IntField38 INTEGER,
  IntField39 INTEGER,
  StrField00 VARCHAR(255),
  StrField01 VARCHAR(255),
  StrField02 VARCHAR(255),
  StrField03 VARCHAR(255),
  StrField04 VARCHAR(255),
  StrField05 VARCHAR(255),
  StrField06 VARCHAR(255),
  StrField07 VARCHAR(255),
  StrField08 VARCHAR(255),
  StrField09 VARCHAR(255),
  StrField10 VARCHAR(255),
  StrField11 VARCHAR(255),
  StrField12 VARCHAR(255),
  StrField13 VARCHAR(255),
  StrField14 VARCHAR(255),
  StrField15 VARCHAR(255),
  StrField16 VARCHAR(255),
  StrField17 VARCHAR(255),
  StrField18 VARCHAR(255),
  StrField19 VARCHAR(255),
  StrField20 VARCHAR(255),
  StrField21 VARCHAR(255),
  StrField22 VARCHAR(255),
  StrField23 VARCHAR(255),
  StrField24 VARCHAR(255),
  StrField25 VARCHAR(255),
  StrField26 VARCHAR(255),
  StrField27 VARCHAR(255),
  StrField28 VARCHAR(255),
  StrField29 VARCHAR(255),
  FloatField00 DOUBLE PRECISION,
  FloatField01 DOUBLE PRECISION,
  FloatField02 DOUBLE PRECISION,
  FloatField03 DOUBLE PRECISION,
  FloatField04 DOUBLE PRECISION,
  FloatField05 DOUBLE PRECISION,
  FloatField06 DOUBLE PRECISION,
  FloatField07 DOUBLE PRECISION,
  FloatField08 DOUBLE PRECISION,
  FloatField09 DOUBLE PRECISION,
  FloatField10 DOUBLE PRECISION,
  FloatField11 DOUBLE PRECISION,
  FloatField12 DOUBLE PRECISION,
  FloatField13 DOUBLE PRECISION,
  FloatField14 DOUBLE PRECISION,
  FloatField15 DOUBLE PRECISION,
  FloatField16 DOUBLE PRECISION,
  FloatField17 DOUBLE PRECISION,
  FloatField18 DOUBLE PRECISION,
  FloatField19 DOUBLE PRECISION,
  DateField00 TIMESTAMP,
  DateField01 TIMESTAMP,
  DateField02 TIMESTAMP,
  DateField03 TIMESTAMP,
  DateField04 TIMESTAMP,
  DateField05 TIMESTAMP,
  DateField06 TIMESTAMP,
  DateField07 TIMESTAMP,
  DateField08 TIMESTAMP,
  DateField09 TIMESTAMP,
  IntField40 INTEGER,
  IntField41 INTEGER,
  IntField42 INTEGER,
  IntField43 INTEGER,
  IntField44 INTEGER,
  IntField45 INTEGER,
  IntField46 INTEGER,
  IntField47 INTEGER,
  IntField48 INTEGER,
  IntField49 INTEGER,
  IntField50 INTEGER,
  IntField51 INTEGER,
  IntField52 INTEGER,
  IntField53 INTEGER,
  IntField54 INTEGER,
  IntField55 INTEGER,
  IntField56 INTEGER,
  IntField57 INTEGER,
  IntField58 INTEGER,
  IntField59 INTEGER,
  FloatField20 DOUBLE PRECISION,
  FloatField21 DOUBLE PRECISION,
  FloatField22 DOUBLE PRECISION,
  FloatField23 DOUBLE PRECISION,
  FloatField24 DOUBLE PRECISION,
  FloatField25 DOUBLE PRECISION,
  FloatField26 DOUBLE PRECISION,
  FloatField27 DOUBLE PRECISION,
  FloatField28 DOUBLE PRECISION,
  FloatField29 DOUBLE PRECISION,
  StrField30 VARCHAR(255),
  StrField31 VARCHAR(255),
  StrField32 VARCHAR(255),
  StrField33 VARCHAR(255),
  StrField34 VARCHAR(255),
  StrField35 VARCHAR(255),
  StrField36 VARCHAR(255),
  StrField37 VARCHAR(255),
  StrField38 VARCHAR(255),
  StrField39 VARCHAR(255),
  StrField40 VARCHAR(255),
  StrField41 VARCHAR(255),
  StrField42 VARCHAR(255),
  StrField43 VARCHAR(255),
  StrField44 VARCHAR(255),
  StrField45 VARCHAR(255),
  StrField46 VARCHAR(255),
  StrField47 VARCHAR(255),
  StrField48 VARCHAR(255),
  StrField49 VARCHAR(255),
  DateField10 TIMESTAMP,
  DateField11 TIMESTAMP,
  DateField12 TIMESTAMP,
  DateField13 TIMESTAMP,
  DateField14 TIMESTAMP,
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  Author VARCHAR(255),
  CONSTRAINT PK_LayerData_Backup PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerData_Backup_Copy ON LayerData_Backup (LayerRef, DocumentID);

/* The catalogue of backup copies ("Платформа.РезервноеКопирование.
   КопииЗаголовок"): one row per copy. */
CREATE TABLE LayerBackups (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  OwnerUser INTEGER,
  Name VARCHAR(255),
  BackupDate TIMESTAMP,
  BackupType INTEGER,
  Options VARCHAR(1024),
  NaturalKey VARCHAR(1024),
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  CONSTRAINT PK_LayerBackups PRIMARY KEY (ID)
);

/* The stored field lists of the backup layers of every copy
   ("Платформа.РезервноеКопирование.СлоиВКопии"): a row is one field of a
   backup layer's description as it was when the layer entered the copy
   (RecordIndex: the backup layer; NaturalKey: the field's name;
   NaturalKeyPos: its natural-key position). */
CREATE TABLE LayerBackupFields (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  OwnerUser INTEGER,
  DocumentID INTEGER,
  LayerAlias VARCHAR(255),
  RecordIndex INTEGER,
  IsCaption INTEGER,
  NaturalKey VARCHAR(255),
  NaturalKeyPos INTEGER,
  MainFieldName VARCHAR(255),
  AppTypeAlias VARCHAR(255),
  FieldName VARCHAR(255),
  DisplayLabel VARCHAR(255),
  DBName VARCHAR(255),
  FieldType INTEGER,
  FieldRole INTEGER,
  DefaultValue VARCHAR(255),
  ReadOnly INTEGER,
  Required INTEGER,
  Hidden INTEGER,
  FieldSize INTEGER,
  Mask VARCHAR(255),
  ClsName VARCHAR(255),
  ClsStoredName VARCHAR(255),
  EnumRef INTEGER,
  HandlerName VARCHAR(255),
  LinkedName VARCHAR(255),
  AggregateFunc VARCHAR(255),
  Formula1 VARCHAR(512),
  Formula2 VARCHAR(512),
  FieldPosition INTEGER,
  Width INTEGER,
  ValidateValues INTEGER,
  AggregationType INTEGER,
  SaveIntoDB INTEGER,
  RegExpress VARCHAR(255),
  FieldFlags INTEGER,
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  CONSTRAINT PK_LayerBackupFields PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerBackupFields_Copy ON LayerBackupFields (DocumentID, LayerAlias);

SET TERM ^ ;
CREATE TRIGGER LayerData_Backup_BI FOR LayerData_Backup ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID <= 0) THEN NEW.ID = GEN_ID(G_LD_BACKUP_ROW, 1);
END^
CREATE TRIGGER LayerBackupFields_BI FOR LayerBackupFields ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID <= 0) THEN NEW.ID = GEN_ID(G_Shared, 1);
END^
SET TERM ; ^

/* The audit of system-data saves ("Платформа.РезервноеКопирование.
   АудитИзменений"): one row per record a save of a system layer changed
   (Action: 1 modified, 2 inserted, 3 deleted), with the changed layer, the
   record, its caption record, its natural key and who saved it from which
   computer. The database stamps the row's date. */
CREATE TABLE LayerChangesAudit (
  ID INTEGER NOT NULL,
  LayerRef INTEGER,
  OwnerUser INTEGER,
  NaturalKey VARCHAR(1024),
  Action INTEGER,
  RecordID INTEGER,
  CaptionID INTEGER,
  ChangedLayerID INTEGER,
  RecordKey VARCHAR(1024),
  OSUser VARCHAR(50),
  Computer VARCHAR(50),
  UserLogin VARCHAR(255),
  CreateDate TIMESTAMP,
  UpdateDate TIMESTAMP,
  CreaterUser VARCHAR(31),
  UpdaterUser VARCHAR(31),
  ControlResult INTEGER,
  ControlMessage VARCHAR(255),
  CONSTRAINT PK_LayerChangesAudit PRIMARY KEY (ID)
);
CREATE INDEX IX_LayerChangesAudit_Date ON LayerChangesAudit (UpdateDate);
CREATE INDEX IX_LayerChangesAudit_Layer ON LayerChangesAudit (ChangedLayerID);

SET TERM ^ ;
CREATE TRIGGER LayerChangesAudit_BI FOR LayerChangesAudit ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID <= 0) THEN NEW.ID = GEN_ID(G_Shared, 1);
  NEW.CreateDate = CURRENT_TIMESTAMP;
  NEW.UpdateDate = CURRENT_TIMESTAMP;
  NEW.CreaterUser = COALESCE(LEFT(RDB$GET_CONTEXT('USER_SESSION', 'VANTOR_LOGIN'), 31), CURRENT_USER);
  NEW.UpdaterUser = NEW.CreaterUser;
END^
SET TERM ; ^

/* Attached files of documents: a file is a packet (datapacket) linked to
   its document record by a row of LinkRecords (parent the record's ID,
   child the packet's id) of a link type (linktype) whose parent class is
   439900 (documents kept in layers) and child class 490200 (file packets).
   The database numbers new links and packets from G_Shared. */
CREATE TABLE linktype (
  id INTEGER NOT NULL,
  name VARCHAR(255),
  parentdoccls INTEGER,
  childdoccls INTEGER,
  CONSTRAINT PK_linktype PRIMARY KEY (id)
);

CREATE TABLE LinkRecords (
  id INTEGER NOT NULL,
  linktyperef INTEGER,
  parentid INTEGER,
  childid INTEGER,
  createruser VARCHAR(31),
  createdate TIMESTAMP,
  senderid INTEGER,
  senderrecordid INTEGER,
  isrejected INTEGER,
  updatedate TIMESTAMP,
  updateruser VARCHAR(31),
  CONSTRAINT PK_LinkRecords PRIMARY KEY (id)
);
CREATE INDEX IX_LinkRecords_Parent ON LinkRecords (parentid);
CREATE INDEX IX_LinkRecords_Child ON LinkRecords (childid);

CREATE TABLE datapacket (
  id INTEGER NOT NULL,
  clientcode INTEGER,
  packetid VARCHAR(50),
  recipientcode INTEGER,
  packetcreatedate TIMESTAMP,
  rejectdate TIMESTAMP,
  packetdeliverydate TIMESTAMP,
  rejectdeliverydate TIMESTAMP,
  createdate TIMESTAMP,
  updatedate TIMESTAMP,
  createruser VARCHAR(31),
  updateruser VARCHAR(31),
  primarydocref INTEGER,
  note VARCHAR(1024),
  rversion INTEGER,
  progindex INTEGER,
  cryptostatus INTEGER,
  documentdata BLOB SUB_TYPE 0,
  signdata BLOB SUB_TYPE 0,
  packetstate INTEGER,
  docstateref INTEGER,
  archivedoctype INTEGER,
  name VARCHAR(255),
  docparams VARCHAR(1024),
  binarydocdata BLOB SUB_TYPE 0,
  budgetref INTEGER,
  rsfo INTEGER,
  docnumber VARCHAR(50),
  rejectcause VARCHAR(1024),
  binarydatasize INTEGER,
  datalocation INTEGER,
  packettypecls INTEGER,
  facialacc_cls INTEGER,
  reportdate DATE,
  CONSTRAINT PK_datapacket PRIMARY KEY (id)
);

SET TERM ^ ;
CREATE TRIGGER LinkRecords_BI FOR LinkRecords ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.id IS NULL OR NEW.id <= 0) THEN NEW.id = GEN_ID(G_Shared, 1);
END^
CREATE TRIGGER datapacket_BI FOR datapacket ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.id IS NULL OR NEW.id <= 0) THEN NEW.id = GEN_ID(G_Shared, 1);
END^
SET TERM ; ^
