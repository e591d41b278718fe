// Rows and the values of columns read on demand, as the fetching functions share them.
#pragma once

#include "ext/odbc/resources.h"

namespace kiv {

enum class Row { came, none, failed };

// The next row, or row `number` when it is above 0 and the driver fetches by number. A failure has been
// reported; the end of the rows is no failure.
Row odbc_fetch(OdbcResult& result, Long number = 0);

// What a read on demand gave.
struct ColumnRead {
    enum class Status { value, null, no_data, failed } status;
    String bytes;
};

// Reads at most `limit` bytes of the column, of buffer type SQL_C_CHAR or SQL_C_BINARY, in pieces that grow
// with what the driver delivers, so that a long-read length far above the value's size costs nothing. A
// failure has been reported.
ColumnRead odbc_read_column(OdbcResult& result, SQLUSMALLINT number, SQLSMALLINT buffer_type, size_t limit);

// Writes the column to the output in pieces of 4095 bytes. False when it was NULL or had nothing left, or
// after a reported failure.
bool odbc_pass_column_through(OdbcResult& result, SQLUSMALLINT number, SQLSMALLINT buffer_type);

}  // namespace kiv
