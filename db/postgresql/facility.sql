-- Stand-in Tidewell facility database (one per facility; database = facility
-- key in lower case), PostgreSQL 15.
-- Run once on an empty database: psql -v ON_ERROR_STOP=1 -d plant1 -f facility.sql
-- Identifiers are unquoted (folded to lower case) so that the program's
-- unquoted SQL texts match. Date-times are timestamp without time zone, local
-- time of the plant.

SET client_min_messages = warning;

-- Variables. vartype is the one-character type code; flags (allowsymbol,
-- limit_to_list, R7_Enabled) are -1 (true) or 0 (false); list holds the
-- allowed texts of a text variable, separated by tabs.
CREATE TABLE vardesc (
    varid               integer      NOT NULL PRIMARY KEY,
    varnum              integer,
    name                varchar(100),
    vartype             varchar(1)   NOT NULL DEFAULT 'P',
    units               varchar(20),
    decplaces           smallint,
    description         varchar(255),
    locid               integer,
    SOURCE_CNN_APPROVAL integer,
    lims_loc            varchar(50),
    lims_test           varchar(50),
    lims_ud1            varchar(50),
    lims_ud2            varchar(50),
    lims_ud3            varchar(50),
    allowsymbol         smallint     DEFAULT 0,
    limit_to_list       smallint     DEFAULT 0,
    list                varchar(4000),
    symbolrule1         smallint,
    symbolrule2         smallint,
    symbolrule3         smallint,
    symbolrule4         smallint,
    symbolrule5         smallint,
    symbolrule6         smallint,
    symbolrule7         smallint,
    symbolrule8         smallint,
    symbolrule9         smallint,
    symbolrule10        smallint,
    symbolfactor1       double precision,
    symbolfactor2       double precision,
    symbolfactor3       double precision,
    symbolfactor4       double precision,
    symbolfactor5       double precision,
    symbolfactor6       double precision,
    symbolfactor7       double precision,
    symbolfactor8       double precision,
    symbolfactor9       double precision,
    symbolfactor10      double precision,
    R7_Interface_ID     integer,
    R7_Enabled          smallint     DEFAULT 0
);
CREATE INDEX vardesc_r7 ON vardesc (R7_Interface_ID, R7_Enabled);

-- Facility settings as text; 'LockDate' holds 'yyyy-mm-dd hh:mm:ss'.
CREATE TABLE Settings (
    Setting     varchar(50)  NOT NULL PRIMARY KEY,
    curvalue    varchar(255),
    description varchar(255)
);

-- Approval levels (a value's status is one of these ids).
CREATE TABLE approvalini (
    id          integer      NOT NULL PRIMARY KEY,
    name        varchar(50)  NOT NULL,
    description varchar(255)
);
INSERT INTO approvalini (id, name, description) VALUES
    (0, 'None', 'Not approved'),
    (1, 'Entered', 'Entered or imported'),
    (2, 'Reviewed', 'Reviewed by an operator'),
    (3, 'Approved', 'Approved by a supervisor'),
    (4, 'Final', 'Reported; changes need a supervisor');

-- Location tree of the facility.
CREATE TABLE LOCATION (
    LOCID    integer      NOT NULL PRIMARY KEY,
    LOCATION varchar(100) NOT NULL,
    PARENTID integer
);

-- Value tables: DATATBL (daily, DATESTAMP at midnight) and the interval
-- family DATADD<s>, s = 4 (4 hours), H (hour), 3 (30 min), F (15 min),
-- 5 (5 min), 1 (minute), X (second). One row per variable and slot, dated
-- within its slot. Each has a comment store <table>_C and an additional-info
-- table <table>_I keyed like the values.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['DATATBL', 'DATADD4', 'DATADDH', 'DATADD3', 'DATADDF',
                             'DATADD5', 'DATADD1', 'DATADDX'] LOOP
        EXECUTE format($ddl$
            CREATE TABLE %1$s (
                DATESTAMP      timestamp    NOT NULL,
                VARID          integer      NOT NULL,
                CURVALUE       double precision,
                TEXTVALUE      varchar(255),
                STATUS         integer      NOT NULL DEFAULT 0,
                FORCED         integer      NOT NULL DEFAULT 0,
                AUDITUSER      varchar(50),
                AUDITTIMESTAMP timestamp,
                PRIMARY KEY (VARID, DATESTAMP)
            );
            CREATE TABLE %1$s_C (
                DATESTAMP      timestamp    NOT NULL,
                VARID          integer      NOT NULL,
                COMMENTS       varchar(2000),
                AUDITUSER      varchar(50),
                AUDITTIMESTAMP timestamp,
                PRIMARY KEY (VARID, DATESTAMP)
            );
            CREATE TABLE %1$s_I (
                DATESTAMP      timestamp    NOT NULL,
                VARID          integer      NOT NULL,
                AUDITUSER      varchar(50),
                AUDITTIMESTAMP timestamp,
                SAMPLE_NOTE    varchar(255),
                TEST_COMMENT   varchar(255),
                DATA_QUALIFIER varchar(50),
                LAB_NUMBER     varchar(50),
                APPROVED_DATE  varchar(50),
                PRIMARY KEY (VARID, DATESTAMP)
            );
        $ddl$, t);
    END LOOP;
END
$$;

-- Daily values (DATATBL). Dates are taken to their day.

CREATE FUNCTION seekddatevarid(
    datestamp_1        timestamp,
    varid_2            integer,
    OUT curvalue_3     double precision,
    OUT textvalue_4    varchar,
    OUT varid_5        integer,
    OUT audituser      varchar,
    OUT audittimestamp timestamp,
    OUT forced         integer,
    OUT status         integer)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    SELECT d.CURVALUE, d.TEXTVALUE, d.VARID, d.AUDITUSER, d.AUDITTIMESTAMP, d.FORCED, d.STATUS
      INTO seekddatevarid.curvalue_3, seekddatevarid.textvalue_4, seekddatevarid.varid_5,
           seekddatevarid.audituser, seekddatevarid.audittimestamp,
           seekddatevarid.forced, seekddatevarid.status
      FROM DATATBL d
     WHERE d.VARID = seekddatevarid.varid_2
       AND d.DATESTAMP = date_trunc('day', seekddatevarid.datestamp_1);
END
$$;

-- Replaces the day's value; a stored forced flag is kept.
CREATE FUNCTION writedtbl(
    date      timestamp,
    varid     integer,
    value     double precision,
    textvalue varchar,
    audituser varchar,
    status    integer)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    INSERT INTO DATATBL (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS, FORCED, AUDITUSER, AUDITTIMESTAMP)
    VALUES (date_trunc('day', writedtbl.date), writedtbl.varid, writedtbl.value, writedtbl.textvalue,
            COALESCE(writedtbl.status, 0), 0, writedtbl.audituser, date_trunc('second', localtimestamp))
    ON CONFLICT (VARID, DATESTAMP) DO UPDATE
       SET CURVALUE = EXCLUDED.CURVALUE, TEXTVALUE = EXCLUDED.TEXTVALUE, STATUS = EXCLUDED.STATUS,
           AUDITUSER = EXCLUDED.AUDITUSER, AUDITTIMESTAMP = EXCLUDED.AUDITTIMESTAMP;
END
$$;

CREATE FUNCTION deletedtbl(
    date      timestamp,
    varid     integer,
    audituser varchar)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    DELETE FROM DATATBL d
     WHERE d.VARID = deletedtbl.varid
       AND d.DATESTAMP = date_trunc('day', deletedtbl.date);
END
$$;

-- Sets the forced flag of an existing value; a missing value stays missing.
CREATE FUNCTION SETFORCED(
    date      timestamp,
    varid     integer,
    audituser varchar,
    forced    integer)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    UPDATE DATATBL d
       SET FORCED = COALESCE(setforced.forced, 0), AUDITUSER = setforced.audituser,
           AUDITTIMESTAMP = date_trunc('second', localtimestamp)
     WHERE d.VARID = setforced.varid
       AND d.DATESTAMP = date_trunc('day', setforced.date);
END
$$;

-- Daily comments (DATATBL_C). The audit-user parameter of WRITETBL_C is
-- spelled audittuser, as the program binds it.
CREATE FUNCTION WRITETBL_C(
    date       timestamp,
    varId      integer,
    comment_in varchar,
    audittuser varchar)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    INSERT INTO DATATBL_C (DATESTAMP, VARID, COMMENTS, AUDITUSER, AUDITTIMESTAMP)
    VALUES (date_trunc('day', writetbl_c.date), writetbl_c.varid, writetbl_c.comment_in,
            writetbl_c.audittuser, date_trunc('second', localtimestamp))
    ON CONFLICT (VARID, DATESTAMP) DO UPDATE
       SET COMMENTS = EXCLUDED.COMMENTS, AUDITUSER = EXCLUDED.AUDITUSER,
           AUDITTIMESTAMP = EXCLUDED.AUDITTIMESTAMP;
END
$$;

CREATE FUNCTION deletecmts(
    date      timestamp,
    varId     integer,
    audituser varchar)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    DELETE FROM DATATBL_C c
     WHERE c.VARID = deletecmts.varid
       AND c.DATESTAMP = date_trunc('day', deletecmts.date);
END
$$;

-- Interval values and comments: one family of eight functions per suffix.
-- A slot is [slotstarttime, slotendtime); the row of a slot is the one whose
-- DATESTAMP lies in it.
DO $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['4', 'H', '3', 'F', '5', '1'] LOOP
        EXECUTE format($fn$
            -- Replaces the value of the slot: the row moves to the new date
            -- stamp, keeps its forced flag, and no other row stays in the slot.
            CREATE FUNCTION WRITEDD%1$s(
                date          timestamp,
                varid         integer,
                value         double precision,
                textvalue     varchar,
                audituser     varchar,
                slotstarttime timestamp,
                slotendtime   timestamp,
                status        integer)
            RETURNS void
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            DECLARE
                kept integer;
            BEGIN
                SELECT d.FORCED INTO kept
                  FROM DATADD%1$s d
                 WHERE d.VARID = writedd%1$s.varid
                   AND d.DATESTAMP >= writedd%1$s.slotstarttime AND d.DATESTAMP < writedd%1$s.slotendtime
                 ORDER BY d.DATESTAMP
                 LIMIT 1;
                DELETE FROM DATADD%1$s d
                 WHERE d.VARID = writedd%1$s.varid
                   AND d.DATESTAMP >= writedd%1$s.slotstarttime AND d.DATESTAMP < writedd%1$s.slotendtime
                   AND d.DATESTAMP <> writedd%1$s.date;
                INSERT INTO DATADD%1$s (DATESTAMP, VARID, CURVALUE, TEXTVALUE, STATUS, FORCED, AUDITUSER, AUDITTIMESTAMP)
                VALUES (writedd%1$s.date, writedd%1$s.varid, writedd%1$s.value, writedd%1$s.textvalue,
                        COALESCE(writedd%1$s.status, 0), COALESCE(kept, 0), writedd%1$s.audituser, date_trunc('second', localtimestamp))
                ON CONFLICT (VARID, DATESTAMP) DO UPDATE
                   SET CURVALUE = EXCLUDED.CURVALUE, TEXTVALUE = EXCLUDED.TEXTVALUE, STATUS = EXCLUDED.STATUS,
                       AUDITUSER = EXCLUDED.AUDITUSER, AUDITTIMESTAMP = EXCLUDED.AUDITTIMESTAMP;
            END
            $body$;

            CREATE FUNCTION SEEKFDD%1$s(
                datestamp_1        timestamp,
                varid_2            integer,
                OUT curvalue_3     double precision,
                OUT textvalue_4    varchar,
                OUT varid_5        integer,
                OUT audituser      varchar,
                OUT audittimestamp timestamp,
                OUT datestamp_out  timestamp,
                slotstarttime      timestamp,
                slotendtime        timestamp,
                OUT status         integer,
                OUT forced         integer)
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                SELECT d.CURVALUE, d.TEXTVALUE, d.VARID, d.AUDITUSER, d.AUDITTIMESTAMP, d.DATESTAMP, d.STATUS, d.FORCED
                  INTO seekfdd%1$s.curvalue_3, seekfdd%1$s.textvalue_4, seekfdd%1$s.varid_5,
                       seekfdd%1$s.audituser, seekfdd%1$s.audittimestamp, seekfdd%1$s.datestamp_out,
                       seekfdd%1$s.status, seekfdd%1$s.forced
                  FROM DATADD%1$s d
                 WHERE d.VARID = seekfdd%1$s.varid_2
                   AND d.DATESTAMP >= seekfdd%1$s.slotstarttime AND d.DATESTAMP < seekfdd%1$s.slotendtime
                 ORDER BY d.DATESTAMP
                 LIMIT 1;
            END
            $body$;

            -- The topnum_in-th value (1 when below 1) at or after slotstart_in
            -- and before slotend_in, in date order.
            CREATE FUNCTION SEEKNEXTDD%1$s(
                varid_in               integer,
                slotstart_in           timestamp,
                slotend_in             timestamp,
                topnum_in              integer,
                OUT varid_out          integer,
                OUT datestamp_out      timestamp,
                OUT curvalue_out       double precision,
                OUT textvalue_out      varchar,
                OUT audituser_out      varchar,
                OUT audittimestamp_out timestamp,
                OUT status_out         integer,
                OUT forced_out         integer)
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                SELECT d.VARID, d.DATESTAMP, d.CURVALUE, d.TEXTVALUE, d.AUDITUSER, d.AUDITTIMESTAMP, d.STATUS, d.FORCED
                  INTO seeknextdd%1$s.varid_out, seeknextdd%1$s.datestamp_out, seeknextdd%1$s.curvalue_out,
                       seeknextdd%1$s.textvalue_out, seeknextdd%1$s.audituser_out,
                       seeknextdd%1$s.audittimestamp_out, seeknextdd%1$s.status_out, seeknextdd%1$s.forced_out
                  FROM DATADD%1$s d
                 WHERE d.VARID = seeknextdd%1$s.varid_in
                   AND d.DATESTAMP >= seeknextdd%1$s.slotstart_in AND d.DATESTAMP < seeknextdd%1$s.slotend_in
                 ORDER BY d.DATESTAMP
                 OFFSET greatest(COALESCE(seeknextdd%1$s.topnum_in, 1), 1) - 1
                 LIMIT 1;
            END
            $body$;

            CREATE FUNCTION DELETEDD%1$s(
                slotstarttime timestamp,
                varid         integer,
                audituser     varchar,
                slotendtime   timestamp)
            RETURNS void
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                DELETE FROM DATADD%1$s d
                 WHERE d.VARID = deletedd%1$s.varid
                   AND d.DATESTAMP >= deletedd%1$s.slotstarttime AND d.DATESTAMP < deletedd%1$s.slotendtime;
            END
            $body$;

            -- Sets the forced flag of the slot's value; a missing value stays missing.
            CREATE FUNCTION SETFDD%1$s(
                slotstarttime timestamp,
                slotendtime   timestamp,
                varid         integer,
                audituser     varchar,
                forced        integer)
            RETURNS void
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                UPDATE DATADD%1$s d
                   SET FORCED = COALESCE(setfdd%1$s.forced, 0), AUDITUSER = setfdd%1$s.audituser,
                       AUDITTIMESTAMP = date_trunc('second', localtimestamp)
                 WHERE d.VARID = setfdd%1$s.varid
                   AND d.DATESTAMP >= setfdd%1$s.slotstarttime AND d.DATESTAMP < setfdd%1$s.slotendtime;
            END
            $body$;

            CREATE FUNCTION SEEKDD%1$s_C(
                varid_in           integer,
                OUT comment_out    varchar,
                OUT audituser      varchar,
                OUT audittimestamp timestamp,
                slotstarttime      timestamp,
                slotendtime        timestamp)
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                SELECT c.COMMENTS, c.AUDITUSER, c.AUDITTIMESTAMP
                  INTO seekdd%1$s_c.comment_out, seekdd%1$s_c.audituser, seekdd%1$s_c.audittimestamp
                  FROM DATADD%1$s_C c
                 WHERE c.VARID = seekdd%1$s_c.varid_in
                   AND c.DATESTAMP >= seekdd%1$s_c.slotstarttime AND c.DATESTAMP < seekdd%1$s_c.slotendtime
                 ORDER BY c.DATESTAMP
                 LIMIT 1;
            END
            $body$;

            -- Replaces the comment of the slot, dated datestamp_1.
            CREATE FUNCTION WRITEDD%1$s_C(
                datestamp_1   timestamp,
                varid_2       integer,
                comment_in    varchar,
                audituser     varchar,
                slotstarttime timestamp,
                slotendtime   timestamp)
            RETURNS void
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                DELETE FROM DATADD%1$s_C c
                 WHERE c.VARID = writedd%1$s_c.varid_2
                   AND c.DATESTAMP >= writedd%1$s_c.slotstarttime AND c.DATESTAMP < writedd%1$s_c.slotendtime
                   AND c.DATESTAMP <> writedd%1$s_c.datestamp_1;
                INSERT INTO DATADD%1$s_C (DATESTAMP, VARID, COMMENTS, AUDITUSER, AUDITTIMESTAMP)
                VALUES (writedd%1$s_c.datestamp_1, writedd%1$s_c.varid_2, writedd%1$s_c.comment_in,
                        writedd%1$s_c.audituser, date_trunc('second', localtimestamp))
                ON CONFLICT (VARID, DATESTAMP) DO UPDATE
                   SET COMMENTS = EXCLUDED.COMMENTS, AUDITUSER = EXCLUDED.AUDITUSER,
                       AUDITTIMESTAMP = EXCLUDED.AUDITTIMESTAMP;
            END
            $body$;

            CREATE FUNCTION DELETEDD%1$s_C(
                slotstarttime timestamp,
                varid_2       integer,
                slotendtime   timestamp,
                audituser     varchar)
            RETURNS void
            LANGUAGE plpgsql AS $body$
            #variable_conflict use_column
            BEGIN
                DELETE FROM DATADD%1$s_C c
                 WHERE c.VARID = deletedd%1$s_c.varid_2
                   AND c.DATESTAMP >= deletedd%1$s_c.slotstarttime AND c.DATESTAMP < deletedd%1$s_c.slotendtime;
            END
            $body$;
        $fn$, s);
    END LOOP;
END
$$;
