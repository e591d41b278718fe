/* SELECTs of one row by key and INSERTs over one connection through the driver manager, as the odbc script
   does them: a statement for each, run directly, its field read as text.
   Usage: odbc SOURCE USER PASSWORD ROWS SELECTS INSERTS */
#include <sql.h>
#include <sqlext.h>

#include "timing.h"

/* Success with information counts as success too. For other codes the first diagnostic record is
   read from the handle, so `type` must be the kind of handle that `handle` is. */
static void check(SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (SQL_SUCCEEDED(code)) return;
    /* Both start empty, so fail() still gets a terminated text if there is no record to read. */
    SQLCHAR state[6] = "", text[SQL_MAX_MESSAGE_LENGTH] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    fail(what, (const char*)text);
}

/* Gives a new statement that the caller must free. A failed allocation is looked up on the
   connection, since there is no statement yet that could hold the diagnosis. */
static SQLHSTMT run(SQLHDBC link, const char* query) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, link, &statement), SQL_HANDLE_DBC, link, "SQLAllocHandle");
    check(SQLExecDirect(statement, (SQLCHAR*)query, SQL_NTS), SQL_HANDLE_STMT, statement, query);
    return statement;
}

int main(int argc, char** argv) {
    if (argc != 7) fail("odbc", "SOURCE USER PASSWORD ROWS SELECTS INSERTS");
    const long rows = atol(argv[4]), selects = atol(argv[5]), inserts = atol(argv[6]);
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC link = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    /* The version has to be set before a connection handle can be allocated from the environment. */
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &link);
    check(
        SQLConnect(link, (SQLCHAR*)argv[1], SQL_NTS, (SQLCHAR*)argv[2], SQL_NTS, (SQLCHAR*)argv[3], SQL_NTS),
        SQL_HANDLE_DBC, link, "SQLConnect");
    char query[200], value[32];

    long long sum = 0;
    double start = now();
    for (long n = 0; n < selects; n++) {
        snprintf(query, sizeof query, "SELECT name, value FROM items WHERE id = %ld", n % rows + 1);
        SQLHSTMT statement = run(link, query);
        SQLLEN length = 0;
        check(SQLFetch(statement), SQL_HANDLE_STMT, statement, "SQLFetch");
        /* ODBC counts columns from 1, so 2 is `value`, fetched as text and turned into a number
           below. */
        check(SQLGetData(statement, 2, SQL_C_CHAR, value, sizeof value, &length), SQL_HANDLE_STMT, statement,
              "SQLGetData");
        sum += atol(value);
        /* Freeing the statement also closes its cursor, so none stays open on the connection for
           the next round. */
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    report("select", start, sum);

    sum = 0;
    start = now();
    for (long n = 0; n < inserts; n++) {
        snprintf(query, sizeof query, "INSERT INTO entries VALUES (%ld, 'entry %ld')", n, n);
        SQLHSTMT statement = run(link, query);
        SQLLEN count = 0;
        SQLRowCount(statement, &count);
        sum += count;
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    report("insert", start, sum);
    /* The order is fixed: a connection is freed only once disconnected, and the environment only
       after its connections. */
    SQLDisconnect(link);
    SQLFreeHandle(SQL_HANDLE_DBC, link);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return 0;
}
