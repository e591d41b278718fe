/* SELECTs of one row by key and INSERTs over one link, as the mysql script does them.
   Usage: mysql PORT USER PASSWORD DATABASE ROWS SELECTS INSERTS */
#include <mysql.h>

#include "timing.h"

/* Returns only after the query was accepted: a nonzero code goes to fail(), which exits the
   process. */
static void run(MYSQL* link, const char* query) {
    if (mysql_query(link, query) != 0) fail(query, mysql_error(link));
}

int main(int argc, char** argv) {
    if (argc != 8) fail("mysql", "PORT USER PASSWORD DATABASE ROWS SELECTS INSERTS");
    const long rows = atol(argv[5]), selects = atol(argv[6]), inserts = atol(argv[7]);
    MYSQL* link = mysql_init(NULL);
    if (!mysql_real_connect(link, "127.0.0.1", argv[2], argv[3], argv[4], (unsigned)atoi(argv[1]), NULL, 0))
        fail("mysql_real_connect", mysql_error(link));
    char query[200];

    long long sum = 0;
    double start = now();
    for (long n = 0; n < selects; n++) {
        /* The remainder keeps the ids within 1 to ROWS: with 3 rows, n = 0, 1, 2, 3 asks for 1, 2,
           3, 1. ROWS must not be 0 when there are SELECTs. */
        snprintf(query, sizeof query, "SELECT name, value FROM items WHERE id = %ld", n % rows + 1);
        run(link, query);
        /* Reads the whole result to the client, which the link needs before it takes another
           query. */
        MYSQL_RES* result = mysql_store_result(link);
        MYSQL_ROW row = mysql_fetch_row(result);
        sum += atol(row[1]);
        mysql_free_result(result);
    }
    report("select", start, sum);

    sum = 0;
    start = now();
    for (long n = 0; n < inserts; n++) {
        snprintf(query, sizeof query, "INSERT INTO entries VALUES (%ld, 'entry %ld')", n, n);
        run(link, query);
        /* Each one-row INSERT adds 1, so the sum ends equal to INSERTS. */
        sum += (long long)mysql_affected_rows(link);
    }
    report("insert", start, sum);
    mysql_close(link);
    return 0;
}
