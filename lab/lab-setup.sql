-- Sets up a PostgreSQL database as the results server of a computer lab.
--
-- Run it as a superuser, on the database made for the lab's results, for example:
--
--   createdb results
--   psql -d results -v store_role=lab_store -v read_role=lab_teacher -f lab-setup.sql
--
-- The script asks for the two roles' passwords when they are not given as the variables
-- store_password and read_password (asking keeps them out of the shell's history). Optional:
-- -v runs_per_hour=N (runs one client address may start in an hour, 6 when first set up) and
-- -v late_after='3 hours' (a run submitted later than this after its start is stored but marked
-- late; 3 hours when first set up), -v time_zone=ZONE (the zone of the lab's own dates, the
-- server's zone when first set up); left out on a later run, they keep their values.
-- -v store_connections=N: the connections the storing role may hold at once (every PC holds one
-- while it starts or submits a run); by default all but 10 of the server's max_connections less
-- those kept for superusers, so the teacher's reading role and the administrator always find
-- slots free. Given on every run (the default is worked out anew each time).
--
-- Running it again keeps every stored row, sets the passwords and rights anew, and takes away
-- rights an earlier set-up gave (the storing role's INSERT on the tables).
--
-- The server keeps the questions with their keys and grades every run itself. The storing role
-- (its password is in each PC's Data/lab.conf) may do nothing but call lab.start_run and
-- lab.submit_run; the reading role (the teacher's, never on a PC) may read the results, the
-- answers, the questions with their keys and the refused starts.

\set ON_ERROR_STOP on
SET client_min_messages = warning;

\if :{?store_role}
\else
DO $$ BEGIN RAISE EXCEPTION 'Give the storing role: -v store_role=NAME'; END $$;
\endif
\if :{?read_role}
\else
DO $$ BEGIN RAISE EXCEPTION 'Give the reading role: -v read_role=NAME'; END $$;
\endif
\if :{?store_password}
\else
\prompt 'Password of the storing role: ' store_password
\endif
\if :{?read_password}
\else
\prompt 'Password of the reading role (the teacher''s): ' read_password
\endif
\if :{?runs_per_hour}
\else
\set runs_per_hour ''
\endif
\if :{?late_after}
\else
\set late_after ''
\endif
\if :{?time_zone}
\else
\set time_zone ''
\endif
\if :{?store_connections}
\else
\set store_connections ''
\endif

SELECT :'store_role' = :'read_role' AS same_role \gset
\if :same_role
DO $$ BEGIN RAISE EXCEPTION 'The storing and the reading role must be two different roles.'; END $$;
\endif
-- The owner of the two functions and of the lab's own tables: it logs in never, and holds only
-- the rights the two functions need.
SELECT :'store_role' || '_grader' AS grader_role \gset

BEGIN;

-- The roles, made when missing; their passwords are set on every run.
SELECT format('CREATE ROLE %I LOGIN', :'store_role')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'store_role') \gexec
SELECT format('CREATE ROLE %I LOGIN', :'read_role')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'read_role') \gexec
SELECT format('CREATE ROLE %I NOLOGIN', :'grader_role')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'grader_role') \gexec
ALTER ROLE :"store_role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS
    PASSWORD :'store_password';
ALTER ROLE :"read_role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS
    PASSWORD :'read_password';
-- The storing role may hold only so many connections that the reading role and the administrator
-- always find free slots, whatever one PC opens.
SELECT coalesce(NULLIF(:'store_connections', '')::integer,
                greatest(1, current_setting('max_connections')::integer
                            - current_setting('superuser_reserved_connections')::integer - 10))
       AS store_connection_limit \gset
ALTER ROLE :"store_role" CONNECTION LIMIT :store_connection_limit;
ALTER ROLE :"grader_role" NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
-- Session settings a holder of the storing role's password may have given the role: the
-- programs set what they rely on at connect anyway, this only tidies up.
ALTER ROLE :"store_role" RESET ALL;
SELECT format('ALTER ROLE %I IN DATABASE %I RESET ALL', :'store_role', current_database()) \gexec

-- Nobody but the set-up makes objects here: no temporary tables, nothing in public.
SELECT format('REVOKE TEMPORARY, CREATE ON DATABASE %I FROM PUBLIC', current_database()) \gexec
SELECT format('REVOKE ALL ON DATABASE %I FROM %I', current_database(), :'store_role') \gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO %I, %I', current_database(), :'store_role',
              :'read_role') \gexec
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- One row per stored test result: the seven fields of the results database Base.mdb in their
-- order and meaning, then the id of the run, unique, and the server's own key, which grows with
-- every row as SQLite's rowid does in Base.mdb and carries its name, so the statistics window
-- pages both alike. Late marks a run submitted later than the set limit after its start.
CREATE TABLE IF NOT EXISTS public."Statistics" (
    "FIO" varchar(50),
    "Spec" varchar(20),
    "Kurs" smallint,
    "Prav" smallint,
    "NePrav" smallint,
    "Ocenka" smallint,
    "Data" timestamp(0) without time zone,
    "RunId" uuid NOT NULL UNIQUE,
    rowid bigserial PRIMARY KEY
);
ALTER TABLE public."Statistics" ADD COLUMN IF NOT EXISTS "Late" boolean NOT NULL DEFAULT false;

-- The answer to each question of a run: Choice and Key 1 to 5 for A to E, NULL for none.
CREATE TABLE IF NOT EXISTS public."Answers" (
    "RunId" uuid NOT NULL REFERENCES public."Statistics" ("RunId"),
    "Question" smallint NOT NULL,
    "Choice" smallint,
    "Key" smallint,
    PRIMARY KEY ("RunId", "Question")
);

CREATE SCHEMA IF NOT EXISTS lab;

-- The questions of the test in their order, with their keys (loaded by coursebook-lab
-- load-questions from the test program's question file).
CREATE TABLE IF NOT EXISTS lab.questions (
    number smallint PRIMARY KEY CHECK (number BETWEEN 1 AND 50),
    title text NOT NULL,
    extra text NOT NULL DEFAULT '',
    choices text[] NOT NULL DEFAULT '{}',
    key smallint NOT NULL CHECK (key BETWEEN 1 AND 5)
);

-- The lab's limits, one row, and the time zone of its dates (a run's Data is the day it started
-- there, whatever zone a session of any role runs in).
CREATE TABLE IF NOT EXISTS lab.settings (
    one boolean PRIMARY KEY DEFAULT true CHECK (one),
    runs_per_hour integer NOT NULL CHECK (runs_per_hour > 0),
    late_after interval NOT NULL CHECK (late_after > interval '0')
);
ALTER TABLE lab.settings ADD COLUMN IF NOT EXISTS time_zone text;
INSERT INTO lab.settings (runs_per_hour, late_after, time_zone)
VALUES (6, interval '3 hours', current_setting('TimeZone'))
ON CONFLICT (one) DO NOTHING;
UPDATE lab.settings SET runs_per_hour = NULLIF(:'runs_per_hour', '')::integer
WHERE NULLIF(:'runs_per_hour', '') IS NOT NULL;
UPDATE lab.settings SET late_after = NULLIF(:'late_after', '')::interval
WHERE NULLIF(:'late_after', '') IS NOT NULL;
UPDATE lab.settings SET time_zone = coalesce(NULLIF(:'time_zone', ''), time_zone, current_setting('TimeZone'));
-- A zone the server does not know fails here, not at the first submitted run.
SELECT (now() AT TIME ZONE time_zone) IS NOT NULL AS zone_known FROM lab.settings \gset
ALTER TABLE lab.settings ALTER COLUMN time_zone SET NOT NULL;

-- Every run started: who, from where, when, the hash of its secret, the keys it is graded by
-- (those of its start, so loading new questions meanwhile changes nothing for it), and when it
-- was submitted.
CREATE TABLE IF NOT EXISTS lab.runs (
    run_id uuid PRIMARY KEY,
    fio varchar(50),
    client_addr inet,
    started_at timestamptz NOT NULL,
    secret_hash bytea NOT NULL,
    keys smallint[] NOT NULL,
    submitted_at timestamptz
);
-- The transaction that submitted the run: its grade is told only once that one has committed.
ALTER TABLE lab.runs ADD COLUMN IF NOT EXISTS submitted_xact xid8;
CREATE INDEX IF NOT EXISTS runs_by_address ON lab.runs (client_addr, started_at);

-- Starts refused for too many runs from one address in an hour: one row per address and hour
-- (hour, the hour it began), counting them (refused), with the last name tried and its time.
-- Rows an earlier set-up made, one per refused start, keep hour NULL and refused 1.
CREATE TABLE IF NOT EXISTS lab.refusals (
    id bigserial PRIMARY KEY,
    fio varchar(50),
    client_addr inet,
    refused_at timestamptz NOT NULL DEFAULT now(),
    reason text NOT NULL
);
ALTER TABLE lab.refusals ADD COLUMN IF NOT EXISTS hour timestamptz;
ALTER TABLE lab.refusals ADD COLUMN IF NOT EXISTS refused integer NOT NULL DEFAULT 1;
CREATE INDEX IF NOT EXISTS refusals_by_hour ON lab.refusals (hour, client_addr);

-- The submit of an earlier set-up told the grade in the submitting transaction: gone.
DROP FUNCTION IF EXISTS lab.submit_run(uuid, text, smallint[]);

-- Every function below fixes, in its own definition, each session setting it could depend on:
-- a role may give itself defaults (ALTER ROLE ... SET) and a session may set anything, and
-- neither may change what a function does, how it reads its names or what it stores.

-- hmac_sha256(key, message): HMAC with SHA-256 (RFC 2104), from the server's own sha256.
CREATE OR REPLACE FUNCTION lab.hmac_sha256(key bytea, message bytea)
RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog, pg_temp
SET plpgsql.extra_errors = 'none'
SET plpgsql.extra_warnings = 'none' SET exit_on_error = off
AS $fn$
DECLARE
    k bytea := key;
    inner_pad bytea;
    outer_pad bytea;
    i integer;
BEGIN
    IF pg_catalog.length(k) > 64 THEN
        k := pg_catalog.sha256(k);
    END IF;
    k := k || pg_catalog.decode(pg_catalog.repeat('00', 64 - pg_catalog.length(k)), 'hex');
    inner_pad := k;
    outer_pad := k;
    FOR i IN 0 .. 63 LOOP
        inner_pad := pg_catalog.set_byte(inner_pad, i, pg_catalog.get_byte(k, i) # 54);
        outer_pad := pg_catalog.set_byte(outer_pad, i, pg_catalog.get_byte(k, i) # 92);
    END LOOP;
    RETURN pg_catalog.sha256(outer_pad || pg_catalog.sha256(inner_pad || message));
END
$fn$;

-- run_tag(run, key, choices): the tag that vouches for a run answered with these choices (as
-- submit_run takes them): hex of HMAC-SHA256 over "<run id>:<choices>", keyed by the SHA-256 of
-- the run's secret. The PC makes it while Test holds the secret and keeps only the tag, so what
-- it keeps can send the run as it was answered and in no other way.
CREATE OR REPLACE FUNCTION lab.run_tag(run_id uuid, key bytea, choices text)
RETURNS text
LANGUAGE sql IMMUTABLE STRICT
SET search_path = pg_catalog, pg_temp
AS $fn$
    SELECT pg_catalog.encode(lab.hmac_sha256(key, pg_catalog.convert_to(run_id::text || ':' || choices, 'UTF8')),
                             'hex')
$fn$;

-- start_run(fio): a new run for this caller, its secret (only its hash stays here) and the
-- question titles in their order, without keys. Over the address's runs of the last hour it
-- counts a refusal (one row per address and hour) and returns a row of NULLs with a warning,
-- since an error would take the refusal's count back with it.
CREATE OR REPLACE FUNCTION lab.start_run(fio text)
RETURNS TABLE (run_id uuid, secret text, titles text[])
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, lab, pg_temp
SET TimeZone = 'UTC' SET DateStyle = 'ISO, YMD' SET IntervalStyle = 'postgres'
SET array_nulls = on SET transform_null_equals = off SET standard_conforming_strings = on
SET plpgsql.extra_errors = 'none'
SET plpgsql.extra_warnings = 'none' SET exit_on_error = off
AS $fn$
DECLARE
    who varchar(50) := pg_catalog.left(coalesce(fio, ''), 50);
    addr inet := pg_catalog.inet_client_addr();
    this_hour timestamptz := pg_catalog.date_trunc('hour', pg_catalog.now());
    cap integer;
    recent integer;
    new_secret text;
    new_id uuid;
    all_titles text[];
    all_keys smallint[];
BEGIN
    SELECT s.runs_per_hour INTO cap FROM lab.settings s;
    SELECT pg_catalog.array_agg(q.title ORDER BY q.number), pg_catalog.array_agg(q.key ORDER BY q.number)
    INTO all_titles, all_keys FROM lab.questions q;
    IF all_titles IS NULL THEN
        RAISE EXCEPTION 'no questions are loaded on the server' USING ERRCODE = 'LB005';
    END IF;
    -- One address at a time, so that two starts at once cannot both slip under the cap.
    PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(coalesce(addr::text, 'local')));
    -- Two forms, so that each is a range of runs_by_address and none reads the whole table.
    IF addr IS NULL THEN
        SELECT pg_catalog.count(*) INTO recent FROM lab.runs r
        WHERE r.client_addr IS NULL AND r.started_at > pg_catalog.now() - interval '1 hour';
    ELSE
        SELECT pg_catalog.count(*) INTO recent FROM lab.runs r
        WHERE r.client_addr = addr AND r.started_at > pg_catalog.now() - interval '1 hour';
    END IF;
    IF recent >= coalesce(cap, 6) THEN
        UPDATE lab.refusals f
        SET refused = f.refused + 1, fio = who, refused_at = pg_catalog.now(),
            reason = pg_catalog.format('%s runs started in the last hour', recent)
        WHERE f.hour = this_hour AND f.client_addr IS NOT DISTINCT FROM addr;
        IF NOT FOUND THEN
            INSERT INTO lab.refusals (fio, client_addr, refused_at, reason, hour, refused)
            VALUES (who, addr, pg_catalog.now(), pg_catalog.format('%s runs started in the last hour', recent),
                    this_hour, 1);
        END IF;
        RAISE WARNING 'too many runs from this address in an hour (%)', recent USING ERRCODE = 'LB006';
        RETURN QUERY SELECT NULL::uuid, NULL::text, NULL::text[];
        RETURN;
    END IF;
    new_id := pg_catalog.gen_random_uuid();
    new_secret := pg_catalog.replace(pg_catalog.gen_random_uuid()::text || pg_catalog.gen_random_uuid()::text,
                                     '-', '');
    INSERT INTO lab.runs (run_id, fio, client_addr, started_at, secret_hash, keys)
    VALUES (new_id, who, addr, pg_catalog.now(), pg_catalog.sha256(pg_catalog.convert_to(new_secret, 'UTF8')),
            all_keys);
    RETURN QUERY SELECT new_id, new_secret, all_titles;
END
$fn$;

-- The road of a run's answers, and why no sequence of calls learns a key from them:
--
-- submit_run(run_id, choices, tag) stores the run's one submission and tells nothing that
-- depends on the keys (no count, no grade; its refusals depend only on the run, the tag and the
-- form of the choices). run_grade(run_id, tag) tells the grade, and only of a submission made by
-- a transaction that has committed: it refuses one made by the caller's own transaction, still
-- open. A caller that submits and then rolls back (the whole transaction, a savepoint, a later
-- statement of a multi-statement query or of a pipeline failing) learns nothing, since in that
-- same transaction the grade is refused; and another connection does not see a submission that
-- is not committed. What can be learnt is thus only the grade of a run durably stored, once.
--
-- choices: one digit per question, comma-separated ("1,0,3,..."), 1 to 5 for A to E, 0 for none.
-- tag: run_tag() of the run with these choices.
CREATE OR REPLACE FUNCTION lab.submit_run(run_id uuid, choices text, tag text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, lab, pg_temp
SET TimeZone = 'UTC' SET DateStyle = 'ISO, YMD' SET IntervalStyle = 'postgres'
SET array_nulls = on SET transform_null_equals = off SET standard_conforming_strings = on
SET plpgsql.extra_errors = 'none'
SET plpgsql.extra_warnings = 'none' SET exit_on_error = off
AS $fn$
DECLARE
    run lab.runs%ROWTYPE;
    given smallint[];
    correct integer := 0;
    grade integer;
    late boolean;
    zone text;
    i integer;
BEGIN
    SELECT * INTO run FROM lab.runs r WHERE r.run_id = submit_run.run_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such run' USING ERRCODE = 'LB001';
    END IF;
    -- Hashes of the two tags are compared, so the time the comparison takes tells nothing of the
    -- right one.
    IF pg_catalog.sha256(pg_catalog.convert_to(coalesce(pg_catalog.lower(tag), ''), 'UTF8'))
       IS DISTINCT FROM pg_catalog.sha256(pg_catalog.convert_to(
           coalesce(lab.run_tag(run.run_id, run.secret_hash, choices), 'none'), 'UTF8')) THEN
        RAISE EXCEPTION 'wrong tag for this run and these choices' USING ERRCODE = 'LB002';
    END IF;
    IF run.submitted_at IS NOT NULL THEN
        RAISE EXCEPTION 'this run was submitted already' USING ERRCODE = 'LB003';
    END IF;
    IF pg_catalog.length(choices) > 1000 OR choices !~ '^[0-5](,[0-5])*$' THEN
        RAISE EXCEPTION 'choices are not digits 0 to 5 separated by commas' USING ERRCODE = 'LB004';
    END IF;
    given := pg_catalog.string_to_array(choices, ',')::smallint[];
    IF pg_catalog.cardinality(given) <> pg_catalog.cardinality(run.keys) THEN
        RAISE EXCEPTION 'the run has % questions, % choices were given', pg_catalog.cardinality(run.keys),
            pg_catalog.cardinality(given) USING ERRCODE = 'LB004';
    END IF;
    FOR i IN 1 .. pg_catalog.cardinality(given) LOOP
        IF given[i] = run.keys[i] THEN
            correct := correct + 1;
        END IF;
    END LOOP;
    -- The test program's grade: 2 below 15, 3 up to 30, 4 up to 45, 5 above (the lower band
    -- wins where two meet).
    grade := CASE WHEN correct < 15 THEN 2 WHEN correct <= 30 THEN 3 WHEN correct <= 45 THEN 4 ELSE 5 END;
    SELECT pg_catalog.now() - run.started_at > s.late_after, s.time_zone INTO late, zone FROM lab.settings s;
    UPDATE lab.runs r SET submitted_at = pg_catalog.now(), submitted_xact = pg_catalog.pg_current_xact_id()
    WHERE r.run_id = submit_run.run_id;
    -- Data: the day the run started, in the lab's own time zone.
    INSERT INTO public."Statistics" ("FIO", "Prav", "NePrav", "Ocenka", "Data", "RunId", "Late")
    VALUES (run.fio, correct, 50 - correct, grade, (run.started_at AT TIME ZONE zone)::date::timestamp,
            run.run_id, late);
    INSERT INTO public."Answers" ("RunId", "Question", "Choice", "Key")
    SELECT run.run_id, n, NULLIF(given[n], 0), run.keys[n]
    FROM pg_catalog.generate_series(1, pg_catalog.cardinality(run.keys)) AS n;
END
$fn$;

-- run_grade(run_id, tag): the count and grade of a run whose submission has committed, for the
-- holder of its tag (see above). A submission made in the caller's own transaction, still open,
-- is refused (LB007); a run not submitted, or whose submission another transaction has not yet
-- committed, is refused as not submitted (LB008).
CREATE OR REPLACE FUNCTION lab.run_grade(run_id uuid, tag text)
RETURNS TABLE (prav integer, neprav integer, ocenka integer)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, lab, pg_temp
SET TimeZone = 'UTC' SET DateStyle = 'ISO, YMD' SET IntervalStyle = 'postgres'
SET array_nulls = on SET transform_null_equals = off SET standard_conforming_strings = on
SET plpgsql.extra_errors = 'none'
SET plpgsql.extra_warnings = 'none' SET exit_on_error = off
AS $fn$
DECLARE
    run lab.runs%ROWTYPE;
    answered text;
BEGIN
    SELECT * INTO run FROM lab.runs r WHERE r.run_id = run_grade.run_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such run' USING ERRCODE = 'LB001';
    END IF;
    IF run.submitted_at IS NULL THEN
        RAISE EXCEPTION 'this run was not submitted' USING ERRCODE = 'LB008';
    END IF;
    -- Before anything is read of what was stored: the caller's own open transaction made it (a
    -- submission this session can see that is still in progress can only be its own; one rolled
    -- back is not seen at all; a transaction too old for the server to tell has long committed).
    IF run.submitted_xact IS NOT NULL
       AND pg_catalog.pg_xact_status(run.submitted_xact) = 'in progress' THEN
        RAISE EXCEPTION 'the grade is told only once the submission has committed' USING ERRCODE = 'LB007';
    END IF;
    SELECT pg_catalog.string_agg(coalesce(a."Choice", 0)::text, ',' ORDER BY a."Question") INTO answered
    FROM public."Answers" a WHERE a."RunId" = run.run_id;
    IF pg_catalog.sha256(pg_catalog.convert_to(coalesce(pg_catalog.lower(tag), ''), 'UTF8'))
       IS DISTINCT FROM pg_catalog.sha256(pg_catalog.convert_to(
           coalesce(lab.run_tag(run.run_id, run.secret_hash, answered), 'none'), 'UTF8')) THEN
        RAISE EXCEPTION 'wrong tag for this run' USING ERRCODE = 'LB002';
    END IF;
    RETURN QUERY SELECT s."Prav"::integer, s."NePrav"::integer, s."Ocenka"::integer
    FROM public."Statistics" s WHERE s."RunId" = run.run_id;
END
$fn$;

-- Rights: the tables belong to the grader; everyone's old rights go, then each role gets what
-- it is for.
ALTER TABLE public."Statistics" OWNER TO :"grader_role";
ALTER TABLE public."Answers" OWNER TO :"grader_role";
ALTER SCHEMA lab OWNER TO :"grader_role";
ALTER TABLE lab.questions OWNER TO :"grader_role";
ALTER TABLE lab.settings OWNER TO :"grader_role";
ALTER TABLE lab.runs OWNER TO :"grader_role";
ALTER TABLE lab.refusals OWNER TO :"grader_role";
ALTER FUNCTION lab.hmac_sha256(bytea, bytea) OWNER TO :"grader_role";
ALTER FUNCTION lab.run_tag(uuid, bytea, text) OWNER TO :"grader_role";
ALTER FUNCTION lab.start_run(text) OWNER TO :"grader_role";
ALTER FUNCTION lab.submit_run(uuid, text, text) OWNER TO :"grader_role";
ALTER FUNCTION lab.run_grade(uuid, text) OWNER TO :"grader_role";

REVOKE ALL ON ALL TABLES IN SCHEMA public, lab FROM PUBLIC, :"store_role", :"read_role";
REVOKE ALL ON ALL SEQUENCES IN SCHEMA public, lab FROM PUBLIC, :"store_role", :"read_role";
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA lab FROM PUBLIC, :"store_role", :"read_role";
REVOKE ALL ON SCHEMA lab FROM PUBLIC, :"store_role", :"read_role";

GRANT USAGE ON SCHEMA lab TO :"store_role", :"read_role";
GRANT EXECUTE ON FUNCTION lab.start_run(text), lab.submit_run(uuid, text, text), lab.run_grade(uuid, text)
    TO :"store_role";
GRANT SELECT ON TABLE public."Statistics", public."Answers", lab.questions, lab.refusals, lab.settings
    TO :"read_role";

-- Large objects: anyone may make them by default; here nobody but a superuser.
-- Signals: a role may cancel or end its own other sessions, so one PC could cut the others off.
DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['pg_catalog.lo_creat(integer)', 'pg_catalog.lo_create(oid)',
                             'pg_catalog.lo_from_bytea(oid, bytea)', 'pg_catalog.lo_import(text)',
                             'pg_catalog.lo_import(text, oid)', 'pg_catalog.lo_open(oid, integer)',
                             'pg_catalog.lo_put(oid, bigint, bytea)',
                             'pg_catalog.pg_cancel_backend(integer)',
                             'pg_catalog.pg_terminate_backend(integer, bigint)'] LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
END
$$;

COMMIT;

\echo 'The lab''s results server is ready.'
