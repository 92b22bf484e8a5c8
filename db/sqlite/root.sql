-- Stand-in Tidewell schema-owner database (catalog RIROZIR), SQLite 3.
-- Run once on a new file: sqlite3 DIR/RIROZIR.db < root.sql
-- Date-times are TEXT 'yyyy-mm-dd hh:mm:ss' (declared DATETIME), local time.
-- Flags are -1 (true) or 0 (false). No foreign keys: tests store odd rows on
-- purpose (a collector without a time zone, duplicate last-run rows).

-- Write-ahead log: readers (a viewer) never block the import's writes, and a commit
-- appends to the log instead of creating and deleting a journal file. Kept in the file.
PRAGMA journal_mode = WAL;

BEGIN;

-- Facilities. filename is the facility key (the program upper-cases it) and
-- the catalog (file name) of the facility's own database; directory is the
-- data source used when data-source replacement is on.
CREATE TABLE Facility (
    filename  VARCHAR(50)  NOT NULL PRIMARY KEY,
    name      VARCHAR(100),
    directory VARCHAR(255)
);

-- Collectors: configured instances of a server-side interface.
CREATE TABLE r7_server (
    interface_id            INTEGER      NOT NULL PRIMARY KEY,
    lu_id                   INTEGER      NOT NULL,
    lu_version              VARCHAR(20),
    name                    VARCHAR(100),
    description             VARCHAR(255),
    enabled                 SMALLINT     DEFAULT -1,
    override_audituser      VARCHAR(50),
    audituser               VARCHAR(50),
    audittimestamp          DATETIME,
    collector_dateadjust    DOUBLE       DEFAULT 0,
    collector_zumtimezoneid INTEGER
);
CREATE INDEX r7_server_lu_id ON r7_server (lu_id);

-- Last-run date per collector and facility, found by (interface_id,
-- FileName); no unique constraint, because a duplicate row is a state the
-- program must survive. ID is for the database client only.
CREATE TABLE r7_server_run (
    ID             INTEGER      PRIMARY KEY,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    interface_id   INTEGER      NOT NULL,
    FileName       VARCHAR(50)  NOT NULL,
    LASTRUN        DATETIME,
    WorkStation    VARCHAR(255),
    NetUser        VARCHAR(255),
    IP             VARCHAR(255),
    LOCALPATH      VARCHAR(1024)
);
CREATE INDEX r7_server_run_key ON r7_server_run (interface_id, FileName);

-- Recalculation requests.
CREATE TABLE CALCQUEUE (
    ID             INTEGER      PRIMARY KEY AUTOINCREMENT,
    status         SMALLINT     NOT NULL DEFAULT 0,
    vlist          VARCHAR(4000),
    datestart      DATETIME,
    dateend        DATETIME,
    facility       VARCHAR(50),
    audituser      VARCHAR(50),
    audittimestamp DATETIME     DEFAULT (datetime('now', 'localtime'))
);

-- Stored files, addressed by upper-case folder and file name.
CREATE TABLE FILES (
    ID             INTEGER      PRIMARY KEY AUTOINCREMENT,
    DIRNAME        VARCHAR(255) NOT NULL,
    FILENAME       VARCHAR(255) NOT NULL,
    AUDITUSER      VARCHAR(50),
    AUDITTIMESTAMP DATETIME,
    FILEDATA       BLOB,
    CONSTRAINT files_dir_file UNIQUE (DIRNAME, FILENAME)
);

-- Interface catalogue: one row per collector type, version and locale.
CREATE TABLE r7_server_lu (
    LU_ID                        VARCHAR(20)  NOT NULL,
    LU_VERSION                   VARCHAR(20)  NOT NULL,
    LU_LOCALE_ID                 VARCHAR(20)  NOT NULL,
    QUICK_DESC                   VARCHAR(255),
    COLLECTOR_CONTEXT            VARCHAR(255),
    COLLECTOR_TYPE               VARCHAR(255),
    COLLECTOR_COM                VARCHAR(255),
    BROWSER_IMPLEMENTED          SMALLINT,
    CHM_FILE_ID                  INTEGER,
    UD_REQ1                      SMALLINT,
    UD_REQ2                      SMALLINT,
    UD_REQ3                      SMALLINT,
    UD_REQ4                      SMALLINT,
    UD_REQ5                      SMALLINT,
    UD_CAPTION1                  VARCHAR(255),
    UD_CAPTION2                  VARCHAR(255),
    UD_CAPTION3                  VARCHAR(255),
    UD_CAPTION4                  VARCHAR(255),
    UD_CAPTION5                  VARCHAR(255),
    BROWSER_PLUGIN_FILE_ID       INTEGER,
    BROWSER_CHM_ARTICLE_ID       VARCHAR(50),
    BROWSER_REQ1                 SMALLINT,
    BROWSER_REQ2                 SMALLINT,
    BROWSER_REQ3                 SMALLINT,
    BROWSER_REQ4                 SMALLINT,
    BROWSER_REQ5                 SMALLINT,
    BROWSER_CAPTION1             VARCHAR(255),
    BROWSER_CAPTION2             VARCHAR(255),
    BROWSER_CAPTION3             VARCHAR(255),
    BROWSER_CAPTION4             VARCHAR(255),
    BROWSER_CAPTION5             VARCHAR(255),
    COLLECTOR_DATEADJUST_IMP     SMALLINT,
    COLLECTOR_DATEADJUST_CAPTION VARCHAR(255),
    PRIMARY KEY (LU_ID, LU_VERSION, LU_LOCALE_ID)
);

-- Feature settings of a catalogue entry.
CREATE TABLE r7_lu_f_lu (
    LU_ID        VARCHAR(20)  NOT NULL,
    LU_VERSION   VARCHAR(20)  NOT NULL,
    LU_LOCALE_ID VARCHAR(20)  NOT NULL,
    KEYVALUE     VARCHAR(255),
    CURVALUE     VARCHAR(2000),
    KEY_DESC     VARCHAR(2000)
);
CREATE INDEX r7_lu_f_lu_key ON r7_lu_f_lu (LU_ID, LU_VERSION, LU_LOCALE_ID);

-- Tidewell users. Password is kept in Tidewell's scrambled form;
-- usertype 'Super' marks a super user.
CREATE TABLE "USER" (
    USERNAME VARCHAR(50)  NOT NULL PRIMARY KEY,
    Password VARCHAR(100),
    usertype VARCHAR(20),
    fullname VARCHAR(100)
);

-- Time zones and their yearly biases (minutes, UTC minus local).
CREATE TABLE ZUMTIMEZONE (
    ZUMTIMEZONEID INTEGER      NOT NULL PRIMARY KEY,
    TIMEZONENAME  VARCHAR(100) NOT NULL
);

CREATE TABLE zumtimezone_bias (
    zumtimezoneid  INTEGER NOT NULL,
    yearid         INTEGER NOT NULL,
    bias_standard  INTEGER NOT NULL DEFAULT 0,
    bias_daylight  INTEGER NOT NULL DEFAULT 0,
    start_standard DATETIME,
    start_daylight DATETIME,
    PRIMARY KEY (zumtimezoneid, yearid)
);

-- Result symbols; a symbol's position is its order in the table (SymbolID).
CREATE TABLE Symbols (
    SymbolID     INTEGER      PRIMARY KEY,
    Symbol       VARCHAR(20),
    AllowNumeric SMALLINT,
    Description  VARCHAR(100)
);

INSERT INTO ZUMTIMEZONE (ZUMTIMEZONEID, TIMEZONENAME) VALUES
    (1, 'UTC'),
    (2, 'Eastern Standard Time'),
    (3, 'Central Standard Time'),
    (4, 'Mountain Standard Time'),
    (5, 'Pacific Standard Time'),
    (6, 'GMT Standard Time'),
    (7, 'W. Europe Standard Time');

-- Two users (passwords in the stand-in scramble of db/README.md): SUPERVISOR, a
-- super user whose password is TIDEWELL, and OPERATOR, an Admin user whose
-- password is SHIFT 2.
INSERT INTO "USER" (USERNAME, Password, usertype, fullname) VALUES
    ('SUPERVISOR', '{%xst(t{{}', 'Super', 'Plant Supervisor'),
    ('OPERATOR', '{$wxu% a}', 'Admin', 'Shift Operator');

COMMIT;

-- Stored procedures (see db/README.md).
CREATE TABLE zum_procedures (
    name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    body TEXT NOT NULL
);

-- The present local time of the machine that runs the program, whole seconds.
INSERT INTO zum_procedures (name, body) VALUES ('GETSERVERTIME',
'SELECT datetime(''now'', ''localtime'') AS date_out');
