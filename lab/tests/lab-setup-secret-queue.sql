-- The set-up script of the release whose submit_run told the grade and whose PCs queued the
-- run's secret: the upgrade test sets a server up with it, stores a run as that release did,
-- then runs the current script over it.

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
-- late; 3 hours when first set up); left out on a later run, they keep their values.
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

-- The lab's limits, one row.
CREATE TABLE IF NOT EXISTS lab.settings (
    one boolean PRIMARY KEY DEFAULT true CHECK (one),
    runs_per_hour integer NOT NULL CHECK (runs_per_hour > 0),
    late_after interval NOT NULL CHECK (late_after > interval '0')
);
INSERT INTO lab.settings (runs_per_hour, late_after) VALUES (6, interval '3 hours')
ON CONFLICT (one) DO NOTHING;
UPDATE lab.settings SET runs_per_hour = NULLIF(:'runs_per_hour', '')::integer
WHERE NULLIF(:'runs_per_hour', '') IS NOT NULL;
UPDATE lab.settings SET late_after = NULLIF(:'late_after', '')::interval
WHERE NULLIF(:'late_after', '') IS NOT NULL;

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
CREATE INDEX IF NOT EXISTS runs_by_address ON lab.runs (client_addr, started_at);

-- Starts refused for too many runs from one address in an hour.
CREATE TABLE IF NOT EXISTS lab.refusals (
    id bigserial PRIMARY KEY,
    fio varchar(50),
    client_addr inet,
    refused_at timestamptz NOT NULL DEFAULT now(),
    reason text NOT NULL
);

-- start_run(fio): a new run for this caller, its secret (only its hash stays here) and the
-- question titles in their order, without keys. Over the address's runs of the last hour it
-- records a refusal and returns a row of NULLs with a warning, since an error would take the
-- refusal's record back with it.
CREATE OR REPLACE FUNCTION lab.start_run(fio text)
RETURNS TABLE (run_id uuid, secret text, titles text[])
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, lab, pg_temp
AS $fn$
DECLARE
    who varchar(50) := left(coalesce(fio, ''), 50);
    addr inet := pg_catalog.inet_client_addr();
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
    SELECT pg_catalog.count(*) INTO recent FROM lab.runs r
    WHERE r.client_addr IS NOT DISTINCT FROM addr AND r.started_at > pg_catalog.now() - interval '1 hour';
    IF recent >= coalesce(cap, 6) THEN
        INSERT INTO lab.refusals (fio, client_addr, reason)
        VALUES (who, addr, pg_catalog.format('%s runs started in the last hour', recent));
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

-- submit_run(run_id, secret, choices): grades the run by the keys of its start, with the test
-- program's rule, and stores its Statistics row and Answers in the caller's one transaction.
-- choices holds one value per question, 1 to 5 for A to E, NULL for none.
CREATE OR REPLACE FUNCTION lab.submit_run(run_id uuid, secret text, choices smallint[])
RETURNS TABLE (prav integer, neprav integer, ocenka integer)
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, lab, pg_temp
AS $fn$
DECLARE
    run lab.runs%ROWTYPE;
    given_hash bytea;
    correct integer := 0;
    grade integer;
    late boolean;
    i integer;
BEGIN
    SELECT * INTO run FROM lab.runs r WHERE r.run_id = submit_run.run_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such run' USING ERRCODE = 'LB001';
    END IF;
    -- Hashes are compared, never the secret itself, so the time the comparison takes tells
    -- nothing about the secret.
    given_hash := pg_catalog.sha256(pg_catalog.convert_to(coalesce(secret, ''), 'UTF8'));
    IF given_hash IS DISTINCT FROM run.secret_hash THEN
        RAISE EXCEPTION 'wrong secret for this run' USING ERRCODE = 'LB002';
    END IF;
    IF run.submitted_at IS NOT NULL THEN
        RAISE EXCEPTION 'this run was submitted already' USING ERRCODE = 'LB003';
    END IF;
    IF choices IS NULL OR pg_catalog.array_ndims(choices) IS DISTINCT FROM 1
       OR pg_catalog.cardinality(choices) <> pg_catalog.cardinality(run.keys) THEN
        RAISE EXCEPTION 'the run has % questions, % choices were given', pg_catalog.cardinality(run.keys),
            coalesce(pg_catalog.cardinality(choices), 0) USING ERRCODE = 'LB004';
    END IF;
    FOR i IN 1 .. pg_catalog.cardinality(choices) LOOP
        IF choices[pg_catalog.array_lower(choices, 1) + i - 1] NOT BETWEEN 1 AND 5 THEN
            RAISE EXCEPTION 'choice % is not 1 to 5', i USING ERRCODE = 'LB004';
        END IF;
        IF choices[pg_catalog.array_lower(choices, 1) + i - 1] = run.keys[i] THEN
            correct := correct + 1;
        END IF;
    END LOOP;
    -- The test program's grade: 2 below 15, 3 up to 30, 4 up to 45, 5 above (the lower band
    -- wins where two meet).
    grade := CASE WHEN correct < 15 THEN 2 WHEN correct <= 30 THEN 3 WHEN correct <= 45 THEN 4 ELSE 5 END;
    late := pg_catalog.now() - run.started_at > (SELECT s.late_after FROM lab.settings s);
    UPDATE lab.runs r SET submitted_at = pg_catalog.now() WHERE r.run_id = submit_run.run_id;
    INSERT INTO public."Statistics" ("FIO", "Prav", "NePrav", "Ocenka", "Data", "RunId", "Late")
    VALUES (run.fio, correct, 50 - correct, grade, pg_catalog.date_trunc('day', run.started_at::timestamp),
            run.run_id, late);
    INSERT INTO public."Answers" ("RunId", "Question", "Choice", "Key")
    SELECT run.run_id, n, choices[pg_catalog.array_lower(choices, 1) + n - 1], run.keys[n]
    FROM pg_catalog.generate_series(1, pg_catalog.cardinality(run.keys)) AS n;
    RETURN QUERY SELECT correct, 50 - correct, grade;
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
ALTER FUNCTION lab.start_run(text) OWNER TO :"grader_role";
ALTER FUNCTION lab.submit_run(uuid, text, smallint[]) OWNER TO :"grader_role";

REVOKE ALL ON ALL TABLES IN SCHEMA public, lab FROM PUBLIC, :"store_role", :"read_role";
REVOKE ALL ON ALL SEQUENCES IN SCHEMA public, lab FROM PUBLIC, :"store_role", :"read_role";
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA lab FROM PUBLIC, :"store_role", :"read_role";
REVOKE ALL ON SCHEMA lab FROM PUBLIC, :"store_role", :"read_role";

GRANT USAGE ON SCHEMA lab TO :"store_role", :"read_role";
GRANT EXECUTE ON FUNCTION lab.start_run(text), lab.submit_run(uuid, text, smallint[]) TO :"store_role";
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
