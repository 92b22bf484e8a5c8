-- Stand-in Tidewell facility database (one per facility; file
-- <FACILITY KEY>.db), SQLite 3.
-- Run once on a new file: sqlite3 DIR/PLANT1.db < facility.sql
-- Date-times are TEXT 'yyyy-mm-dd hh:mm:ss' (declared DATETIME), local time of
-- the plant. Flags are -1 (true) or 0 (false).

-- Write-ahead log: readers (a viewer) never block the import's writes, and a commit
-- appends to the log instead of creating and deleting a journal file. Kept in the file.
PRAGMA journal_mode = WAL;

BEGIN;

-- Variables. vartype is the one-character type code; list holds the allowed
-- texts of a text variable, separated by tabs.
CREATE TABLE vardesc (
    varid               INTEGER      NOT NULL PRIMARY KEY,
    varnum              INTEGER,
    name                VARCHAR(100),
    vartype             VARCHAR(1)   NOT NULL DEFAULT 'P',
    units               VARCHAR(20),
    decplaces           SMALLINT,
    description         VARCHAR(255),
    locid               INTEGER,
    SOURCE_CNN_APPROVAL INTEGER,
    lims_loc            VARCHAR(50),
    lims_test           VARCHAR(50),
    lims_ud1            VARCHAR(50),
    lims_ud2            VARCHAR(50),
    lims_ud3            VARCHAR(50),
    allowsymbol         SMALLINT     DEFAULT 0,
    limit_to_list       SMALLINT     DEFAULT 0,
    list                VARCHAR(4000),
    symbolrule1         SMALLINT,
    symbolrule2         SMALLINT,
    symbolrule3         SMALLINT,
    symbolrule4         SMALLINT,
    symbolrule5         SMALLINT,
    symbolrule6         SMALLINT,
    symbolrule7         SMALLINT,
    symbolrule8         SMALLINT,
    symbolrule9         SMALLINT,
    symbolrule10        SMALLINT,
    symbolfactor1       DOUBLE,
    symbolfactor2       DOUBLE,
    symbolfactor3       DOUBLE,
    symbolfactor4       DOUBLE,
    symbolfactor5       DOUBLE,
    symbolfactor6       DOUBLE,
    symbolfactor7       DOUBLE,
    symbolfactor8       DOUBLE,
    symbolfactor9       DOUBLE,
    symbolfactor10      DOUBLE,
    R7_Interface_ID     INTEGER,
    R7_Enabled          SMALLINT     DEFAULT 0
);
CREATE INDEX vardesc_r7 ON vardesc (R7_Interface_ID, R7_Enabled);

-- Facility settings as text; 'LockDate' holds 'yyyy-mm-dd hh:mm:ss'.
CREATE TABLE Settings (
    Setting     VARCHAR(50)  NOT NULL PRIMARY KEY,
    curvalue    VARCHAR(255),
    description VARCHAR(255)
);

-- Approval levels (a value's status is one of these ids).
CREATE TABLE approvalini (
    id          INTEGER      NOT NULL PRIMARY KEY,
    name        VARCHAR(50)  NOT NULL,
    description VARCHAR(255)
);
INSERT INTO approvalini (id, name, description) VALUES
    (0, 'None', 'Not approved'),
    (1, 'Entered', 'Entered or imported'),
    (2, 'Reviewed', 'Reviewed by an operator'),
    (3, 'Approved', 'Approved by a supervisor'),
    (4, 'Final', 'Reported; changes need a supervisor');

-- Location tree of the facility.
CREATE TABLE LOCATION (
    LOCID    INTEGER      NOT NULL PRIMARY KEY,
    LOCATION VARCHAR(100) NOT NULL,
    PARENTID INTEGER
);

-- Value tables: DATATBL (daily, DATESTAMP at midnight) and the interval
-- family DATADD<s>, s = 4 (4 hours), H (hour), 3 (30 min), F (15 min),
-- 5 (5 min), 1 (minute), X (second). One row per variable and slot, dated
-- within its slot. Each has a comment store <table>_C and an additional-info
-- table <table>_I keyed like the values.
-- TEXTVALUE refuses more than 255 characters, as the product's column does.

CREATE TABLE DATATBL (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATATBL_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATATBL_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADD4 (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD4_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD4_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADDH (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADDH_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADDH_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADD3 (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD3_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD3_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADDF (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADDF_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADDF_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADD5 (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD5_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD5_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADD1 (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD1_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADD1_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

CREATE TABLE DATADDX (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    CURVALUE       DOUBLE,
    TEXTVALUE      VARCHAR(255) CHECK (length(TEXTVALUE) <= 255),
    STATUS         INTEGER      NOT NULL DEFAULT 0,
    FORCED         INTEGER      NOT NULL DEFAULT 0,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADDX_C (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    COMMENTS       VARCHAR(2000),
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    PRIMARY KEY (VARID, DATESTAMP)
);
CREATE TABLE DATADDX_I (
    DATESTAMP      DATETIME     NOT NULL,
    VARID          INTEGER      NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    SAMPLE_NOTE    VARCHAR(255),
    TEST_COMMENT   VARCHAR(255),
    DATA_QUALIFIER VARCHAR(50),
    LAB_NUMBER     VARCHAR(50),
    APPROVED_DATE  VARCHAR(50),
    PRIMARY KEY (VARID, DATESTAMP)
);

COMMIT;

-- Stored procedures (see db/README.md).
CREATE TABLE zum_procedures (
    name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    body TEXT NOT NULL
);

BEGIN;

-- Daily values (DATATBL) and comments (DATATBL_C). Dates are taken to their
-- day. writedtbl keeps a stored forced flag; SETFORCED leaves a missing value
-- missing. The audit-user parameter of WRITETBL_C is spelled audittuser.
INSERT INTO zum_procedures (name, body) VALUES
('seekddatevarid',
'SELECT d.CURVALUE AS curvalue_3, d.TEXTVALUE AS textvalue_4, d.VARID AS varid_5,
       d.AUDITUSER AS audituser, d.AUDITTIMESTAMP AS audittimestamp,
       d.FORCED AS forced, d.STATUS AS status
  FROM (SELECT 1) AS one
  LEFT JOIN DATATBL AS d
    ON d.VARID = :varid_2 AND d.DATESTAMP = datetime(:datestamp_1, ''start of day'')'),

('writedtbl',
'INSERT INTO DATATBL (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS, FORCED, AUDITUSER, AUDITTIMESTAMP)
VALUES (datetime(:date, ''start of day''), :varid, :value, :textvalue, COALESCE(:status, 0), 0,
        :audituser, datetime(''now'', ''localtime''))
ON CONFLICT (VARID, DATESTAMP) DO UPDATE
   SET CURVALUE = excluded.CURVALUE, TEXTVALUE = excluded.TEXTVALUE, STATUS = excluded.STATUS,
       AUDITUSER = excluded.AUDITUSER, AUDITTIMESTAMP = excluded.AUDITTIMESTAMP'),

('deletedtbl',
'DELETE FROM DATATBL
 WHERE VARID = :varid AND DATESTAMP = datetime(:date, ''start of day'')'),

('SETFORCED',
'UPDATE DATATBL
   SET FORCED = COALESCE(:forced, 0), AUDITUSER = :audituser,
       AUDITTIMESTAMP = datetime(''now'', ''localtime'')
 WHERE VARID = :varid AND DATESTAMP = datetime(:date, ''start of day'')'),

('WRITETBL_C',
'INSERT INTO DATATBL_C (DATESTAMP, VARID, COMMENTS, AUDITUSER, AUDITTIMESTAMP)
VALUES (datetime(:date, ''start of day''), :varid, :comment_in, :audittuser,
        datetime(''now'', ''localtime''))
ON CONFLICT (VARID, DATESTAMP) DO UPDATE
   SET COMMENTS = excluded.COMMENTS, AUDITUSER = excluded.AUDITUSER,
       AUDITTIMESTAMP = excluded.AUDITTIMESTAMP'),

('deletecmts',
'DELETE FROM DATATBL_C
 WHERE VARID = :varid AND DATESTAMP = datetime(:date, ''start of day'')');

-- Interval values and comments: one family of eight procedures per suffix,
-- made from the templates below ({S} = suffix, {T} = data table). A slot is
-- [slotstarttime, slotendtime); the row of a slot is the one whose DATESTAMP
-- lies in it.
CREATE TEMP TABLE proc_template (name TEXT NOT NULL, body TEXT NOT NULL);
INSERT INTO proc_template (name, body) VALUES

-- Replaces the value of the slot: the row moves to the new date stamp, keeps
-- its forced flag, and no other row stays in the slot.
('WRITEDD{S}',
'INSERT INTO {T} (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS, FORCED, AUDITUSER, AUDITTIMESTAMP)
VALUES (datetime(:date), :varid, :value, :textvalue, COALESCE(:status, 0),
        COALESCE((SELECT d.FORCED FROM {T} AS d
                   WHERE d.VARID = :varid
                     AND d.DATESTAMP >= datetime(:slotstarttime) AND d.DATESTAMP < datetime(:slotendtime)
                   ORDER BY d.DATESTAMP LIMIT 1), 0),
        :audituser, datetime(''now'', ''localtime''))
ON CONFLICT (VARID, DATESTAMP) DO UPDATE
   SET CURVALUE = excluded.CURVALUE, TEXTVALUE = excluded.TEXTVALUE, STATUS = excluded.STATUS,
       AUDITUSER = excluded.AUDITUSER, AUDITTIMESTAMP = excluded.AUDITTIMESTAMP
;;
DELETE FROM {T}
 WHERE VARID = :varid
   AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)
   AND DATESTAMP <> datetime(:date)'),

('SEEKFDD{S}',
'SELECT d.CURVALUE AS curvalue_3, d.TEXTVALUE AS textvalue_4, d.VARID AS varid_5,
       d.AUDITUSER AS audituser, d.AUDITTIMESTAMP AS audittimestamp,
       d.DATESTAMP AS datestamp_out, d.STATUS AS status, d.FORCED AS forced
  FROM (SELECT 1) AS one
  LEFT JOIN (SELECT * FROM {T}
              WHERE VARID = :varid_2
                AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)
              ORDER BY DATESTAMP LIMIT 1) AS d ON 1'),

-- The topnum_in-th value (1 when below 1) at or after slotstart_in and
-- before slotend_in, in date order.
('SEEKNEXTDD{S}',
'SELECT d.VARID AS varid_out, d.DATESTAMP AS datestamp_out, d.CURVALUE AS curvalue_out,
       d.TEXTVALUE AS textvalue_out, d.AUDITUSER AS audituser_out,
       d.AUDITTIMESTAMP AS audittimestamp_out, d.STATUS AS status_out, d.FORCED AS forced_out
  FROM (SELECT 1) AS one
  LEFT JOIN (SELECT * FROM {T}
              WHERE VARID = :varid_in
                AND DATESTAMP >= datetime(:slotstart_in) AND DATESTAMP < datetime(:slotend_in)
              ORDER BY DATESTAMP
              LIMIT 1 OFFSET max(COALESCE(CAST(:topnum_in AS INTEGER), 1), 1) - 1) AS d ON 1'),

('DELETEDD{S}',
'DELETE FROM {T}
 WHERE VARID = :varid
   AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)'),

-- Sets the forced flag of the slot's value; a missing value stays missing.
('SETFDD{S}',
'UPDATE {T}
   SET FORCED = COALESCE(:forced, 0), AUDITUSER = :audituser,
       AUDITTIMESTAMP = datetime(''now'', ''localtime'')
 WHERE VARID = :varid
   AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)'),

('SEEKDD{S}_C',
'SELECT c.COMMENTS AS comment_out, c.AUDITUSER AS audituser, c.AUDITTIMESTAMP AS audittimestamp
  FROM (SELECT 1) AS one
  LEFT JOIN (SELECT * FROM {T}_C
              WHERE VARID = :varid_in
                AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)
              ORDER BY DATESTAMP LIMIT 1) AS c ON 1'),

-- Replaces the comment of the slot, dated datestamp_1.
('WRITEDD{S}_C',
'DELETE FROM {T}_C
 WHERE VARID = :varid_2
   AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)
   AND DATESTAMP <> datetime(:datestamp_1)
;;
INSERT INTO {T}_C (DATESTAMP, VARID, COMMENTS, AUDITUSER, AUDITTIMESTAMP)
VALUES (datetime(:datestamp_1), :varid_2, :comment_in, :audituser, datetime(''now'', ''localtime''))
ON CONFLICT (VARID, DATESTAMP) DO UPDATE
   SET COMMENTS = excluded.COMMENTS, AUDITUSER = excluded.AUDITUSER,
       AUDITTIMESTAMP = excluded.AUDITTIMESTAMP'),

('DELETEDD{S}_C',
'DELETE FROM {T}_C
 WHERE VARID = :varid_2
   AND DATESTAMP >= datetime(:slotstarttime) AND DATESTAMP < datetime(:slotendtime)');

WITH suffix (s) AS (VALUES ('4'), ('H'), ('3'), ('F'), ('5'), ('1'))
INSERT INTO zum_procedures (name, body)
SELECT replace(p.name, '{S}', suffix.s), replace(p.body, '{T}', 'DATADD' || suffix.s)
  FROM proc_template AS p, suffix;

DROP TABLE proc_template;

COMMIT;
