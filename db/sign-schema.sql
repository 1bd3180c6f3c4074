/* The signature database: the signed copies of documents and their
   signatures, apart from the budget data. One row per signature: the text
   exactly as it was signed (windows-1251), the detached signature over it,
   the document's ID (FUID), the document's state when it was signed and
   the validity flag (0 or 1 live, 3 invalidated by a jump). The database
   fills ID, UniqueNumber (the order of a document's signatures) and
   CreateDate. The last four columns are those of attached-file packets.
   Run by TDatabase::CreateFromScript beside the demo database. */
CREATE GENERATOR G_SignDocRecords;

CREATE TABLE SignDocRecords (
  ID INTEGER NOT NULL PRIMARY KEY,
  DocumentData BLOB SUB_TYPE 0,
  SignData BLOB SUB_TYPE 0,
  FUID INTEGER,
  UniqueNumber INTEGER,
  DocumentType INTEGER,
  State INTEGER,
  Flag INTEGER,
  SenderId INTEGER,
  BeginState INTEGER,
  CreaterUser VARCHAR(15),
  CreateDate TIMESTAMP,
  PrevData BLOB SUB_TYPE 0,
  BinaryDocDataRef INTEGER,
  FormatType INTEGER,
  CompressionFlags INTEGER,
  UUID VARCHAR(50)
);

CREATE INDEX SignDocRecords_Doc ON SignDocRecords (DocumentType, FUID, UniqueNumber);
CREATE UNIQUE INDEX SignDocRecords_UUID ON SignDocRecords (UUID);

SET TERM ^ ;
CREATE TRIGGER SignDocRecords_BI FOR SignDocRecords ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID <= 0) THEN NEW.ID = GEN_ID(G_SignDocRecords, 1);
  IF (NEW.UniqueNumber IS NULL) THEN NEW.UniqueNumber = NEW.ID;
  IF (NEW.CreateDate IS NULL) THEN NEW.CreateDate = CURRENT_TIMESTAMP;
END^
SET TERM ; ^
