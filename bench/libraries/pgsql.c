/* SELECTs of one row by key and INSERTs over one connection, as the pgsql script does them.
   Usage: pgsql CONNINFO ROWS SELECTS INSERTS */
#include <libpq-fe.h>

#include "timing.h"

/* The wanted status differs by query: rows for a SELECT, plain completion for an INSERT. A null
   result reads as a fatal error in libpq, so it ends the program as well. The caller must clear
   what it gets. */
static PGresult* run(PGconn* link, const char* query, ExecStatusType wanted) {
    PGresult* result = PQexec(link, query);
    if (PQresultStatus(result) != wanted) fail(query, PQerrorMessage(link));
    return result;
}

int main(int argc, char** argv) {
    if (argc != 5) fail("pgsql", "CONNINFO ROWS SELECTS INSERTS");
    const long rows = atol(argv[2]), selects = atol(argv[3]), inserts = atol(argv[4]);
    PGconn* link = PQconnectdb(argv[1]);
    if (PQstatus(link) != CONNECTION_OK) fail("PQconnectdb", PQerrorMessage(link));
    char query[200];

    long long sum = 0;
    double start = now();
    for (long n = 0; n < selects; n++) {
        snprintf(query, sizeof query, "SELECT name, value FROM items WHERE id = %ld", n % rows + 1);
        PGresult* result = run(link, query, PGRES_TUPLES_OK);
        /* libpq counts rows and columns from 0, so this is `value` in the first row. */
        sum += atol(PQgetvalue(result, 0, 1));
        PQclear(result);
    }
    report("select", start, sum);

    sum = 0;
    start = now();
    for (long n = 0; n < inserts; n++) {
        snprintf(query, sizeof query, "INSERT INTO entries VALUES (%ld, 'entry %ld')", n, n);
        PGresult* result = run(link, query, PGRES_COMMAND_OK);
        /* The count comes as text, "1" for an INSERT of one row, and belongs to the result, so it
           is read before PQclear. */
        sum += atol(PQcmdTuples(result));
        PQclear(result);
    }
    report("insert", start, sum);
    PQfinish(link);
    return 0;
}
