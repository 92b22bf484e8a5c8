-- Stand-in Aspen LIMS source database (file ASPEN.db), SQLite 3.
-- Run once on a new file: sqlite3 DIR/ASPEN.db < lims.sql
-- Types follow the SQL Server LIMS; date-times are TEXT
-- 'yyyy-mm-dd hh:mm:ss' (declared DATETIME), so the reader's date literals
-- compare as text. "LAB#", "LIMS#" and "NOTE" are quoted as the reader quotes
-- them (SQLite matches identifiers without regard to case).

BEGIN;

-- One row per sample. SAMPLEID is the sampling point (the location code).
CREATE TABLE SAMPLES (
    "LIMS#"      INTEGER      NOT NULL PRIMARY KEY,
    "LAB#"       VARCHAR(20),
    SAMPLEID     VARCHAR(40),
    COLLECT_DATE DATETIME,
    "NOTE"       VARCHAR(2000),
    STATUS       VARCHAR(10)
);
CREATE INDEX samples_collect_date ON SAMPLES (COLLECT_DATE);

-- One row per test of a sample. TESTID is the test code; REPORTEDRESULT the
-- result as reported (a number or a word such as ND); FLAG a prefix such as <.
CREATE TABLE TESTS (
    "TEST#"        INTEGER      PRIMARY KEY,
    "LIMS#"        INTEGER      NOT NULL,
    TESTID         VARCHAR(40),
    REPORTEDRESULT VARCHAR(50),
    UNITS          VARCHAR(20),
    FLAG           VARCHAR(5),
    DATA_QUALIFIER VARCHAR(20),
    TESTCOMMENT    VARCHAR(2000),
    APPROVEDDATE   DATETIME,
    STATUS         VARCHAR(10)
);
CREATE INDEX tests_lims ON TESTS ("LIMS#");
CREATE INDEX tests_approveddate ON TESTS (APPROVEDDATE);

COMMIT;
