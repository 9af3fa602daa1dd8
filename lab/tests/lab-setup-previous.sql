-- The set-up script of the release before the server graded runs: the upgrade test sets a
-- server up with it, stores rows as that release did, then runs the current script over it.

-- Sets up a PostgreSQL database as the results server of a computer lab.
--
-- Run it once as a superuser (or the database's owner with the right to create roles), on the
-- database made for the lab's results, for example:
--
--   createdb results
--   psql -d results -v store_role=lab_store -v read_role=lab_teacher -f lab-setup.sql
--
-- The script asks for the two roles' passwords when they are not given as the variables
-- store_password and read_password (asking keeps them out of the shell's history). Running it
-- again keeps every stored row and sets the passwords and rights anew.
--
-- The storing role may only add rows (its password is written into each PC's Data/lab.conf);
-- the reading role may only read them (its password is kept by the teacher, never on a PC);
-- nobody else gets any right on the tables.

\set ON_ERROR_STOP on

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

SELECT :'store_role' = :'read_role' AS same_role \gset
\if :same_role
DO $$ BEGIN RAISE EXCEPTION 'The storing and the reading role must be two different roles.'; END $$;
\endif

BEGIN;

-- The roles, made when missing; their passwords are set on every run.
SELECT format('CREATE ROLE %I LOGIN', :'store_role')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'store_role') \gexec
SELECT format('CREATE ROLE %I LOGIN', :'read_role')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'read_role') \gexec
ALTER ROLE :"store_role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD :'store_password';
ALTER ROLE :"read_role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD :'read_password';

-- One row per stored test result: the seven fields of the results database Base.mdb in their
-- order and meaning, then the id the PC made for the run (sending it twice stores it once) and the
-- server's own key, which grows with every row as SQLite's rowid does in Base.mdb and carries its
-- name, so the statistics window pages both alike.
CREATE TABLE IF NOT EXISTS "Statistics" (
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

-- The answer to each question of a run: Choice and Key 1 to 5 for A to E, NULL for none.
CREATE TABLE IF NOT EXISTS "Answers" (
    "RunId" uuid NOT NULL REFERENCES "Statistics" ("RunId"),
    "Question" smallint NOT NULL,
    "Choice" smallint,
    "Key" smallint,
    PRIMARY KEY ("RunId", "Question")
);

REVOKE ALL ON TABLE "Statistics", "Answers" FROM PUBLIC;
REVOKE ALL ON SEQUENCE "Statistics_rowid_seq" FROM PUBLIC;
REVOKE ALL ON TABLE "Statistics", "Answers" FROM :"store_role", :"read_role";
REVOKE ALL ON SEQUENCE "Statistics_rowid_seq" FROM :"store_role", :"read_role";

GRANT INSERT ON TABLE "Statistics", "Answers" TO :"store_role";
GRANT USAGE ON SEQUENCE "Statistics_rowid_seq" TO :"store_role";
GRANT SELECT ON TABLE "Statistics", "Answers" TO :"read_role";

COMMIT;

\echo 'The lab''s results server is ready.'
