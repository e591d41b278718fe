// The catalog functions: eleven calls that open a result set on a new statement, and differ only in their
// arguments.
#include <array>

#include "engine/core/errors.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/statement_watch.h"

namespace kiv {
namespace {

// A text argument that was given goes NUL-terminated; one that was not goes as a null pointer of length 0.
struct CatalogText {
    std::optional<String> text;

    SQLCHAR* pointer() const { return text ? cli_text(text->view()) : nullptr; }
    SQLSMALLINT length() const { return text ? SQL_NTS : 0; }
};

// The arguments after the link, as the call wants them.
struct CatalogArguments {
    const Call& call;

    CatalogText text(size_t position) const {
        return {call.has(position) ? std::optional(call.string(position)) : std::nullopt};
    }
    SQLUSMALLINT number(size_t position, Long absent = 0) const {
        return static_cast<SQLUSMALLINT>(call.integer_or(position, absent));
    }
};

// The argument counts allowed, the link included, as a set of bits.
constexpr unsigned counts(std::initializer_list<unsigned> allowed) {
    unsigned bits = 0;
    for (const unsigned count : allowed) bits |= 1U << count;
    return bits;
}

// `run` converts the arguments, since the counts are checked first, and makes the call on the statement.
template <class Run>
void catalog(Call& call, unsigned allowed, const char* library_call, Run run) {
    if (call.count() >= 32 || (allowed & (1U << call.count())) == 0) return call.wrong_arg_count();
    const CatalogArguments arguments{call};
    auto converted = run.convert(arguments);
    const Resource<OdbcLink> link = odbc_link_argument(call, 0);
    if (!link) return;
    const std::shared_ptr<OdbcResult> result = odbc_new_statement(call, link, true);
    if (!result) return;
    const SQLHSTMT handle = result->statement();
    if (watched(handle, [&] { return run.call(handle, converted); }) == SQL_ERROR) {
        odbc_sql_error(&link->connection(), handle, library_call);
        return call.returns(false);
    }
    if (result->ended()) return call.returns(false);
    result->bind_columns();
    call.returns(odbc_add_result(result));
}

// A family member: how it converts its arguments, and the call it makes with them.
template <class Convert, class Make>
struct Member {
    Convert convert;
    Make call;
};

template <class Convert, class Make>
Member(Convert, Make) -> Member<Convert, Make>;

using Texts4 = std::array<CatalogText, 4>;

Texts4 texts_from(const CatalogArguments& arguments, size_t first, size_t count) {
    Texts4 texts;
    for (size_t index = 0; index < count; ++index) texts[index] = arguments.text(first + index);
    return texts;
}

}  // namespace

// An empty owner goes as none when a name is given that is not empty.
void fn_odbc_tables(Call& call) {
    catalog(
        call, counts({1, 2, 3, 4, 5}), "SQLTables",
        Member{[](const CatalogArguments& arguments) {
                   Texts4 texts = texts_from(arguments, 1, 4);
                   if (texts[2].text && !texts[2].text->empty() && texts[1].text && texts[1].text->empty())
                       texts[1].text.reset();
                   return texts;
               },
               [](SQLHSTMT statement, const Texts4& t) {
                   return SQLTables(statement, t[0].pointer(), t[0].length(), t[1].pointer(), t[1].length(),
                                    t[2].pointer(), t[2].length(), t[3].pointer(), t[3].length());
               }});
}

void fn_odbc_columns(Call& call) {
    catalog(call, counts({1, 2, 3, 4, 5}), "SQLColumns",
            Member{[](const CatalogArguments& arguments) { return texts_from(arguments, 1, 4); },
                   [](SQLHSTMT statement, const Texts4& t) {
                       return SQLColumns(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                         t[1].length(), t[2].pointer(), t[2].length(), t[3].pointer(),
                                         t[3].length());
                   }});
}

void fn_odbc_columnprivileges(Call& call) {
    catalog(call, counts({5}), "SQLColumnPrivileges",
            Member{[](const CatalogArguments& arguments) { return texts_from(arguments, 1, 4); },
                   [](SQLHSTMT statement, const Texts4& t) {
                       return SQLColumnPrivileges(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                                  t[1].length(), t[2].pointer(), t[2].length(),
                                                  t[3].pointer(), t[3].length());
                   }});
}

void fn_odbc_tableprivileges(Call& call) {
    catalog(call, counts({4}), "SQLTablePrivileges",
            Member{[](const CatalogArguments& arguments) { return texts_from(arguments, 1, 3); },
                   [](SQLHSTMT statement, const Texts4& t) {
                       return SQLTablePrivileges(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                                 t[1].length(), t[2].pointer(), t[2].length());
                   }});
}

void fn_odbc_primarykeys(Call& call) {
    catalog(call, counts({4}), "SQLPrimaryKeys",
            Member{[](const CatalogArguments& arguments) { return texts_from(arguments, 1, 3); },
                   [](SQLHSTMT statement, const Texts4& t) {
                       return SQLPrimaryKeys(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                             t[1].length(), t[2].pointer(), t[2].length());
                   }});
}

void fn_odbc_foreignkeys(Call& call) {
    using Texts6 = std::array<CatalogText, 6>;
    catalog(call, counts({7}), "SQLForeignKeys",
            Member{[](const CatalogArguments& arguments) {
                       Texts6 texts;
                       for (size_t index = 0; index < texts.size(); ++index)
                           texts[index] = arguments.text(index + 1);
                       return texts;
                   },
                   [](SQLHSTMT statement, const Texts6& t) {
                       return SQLForeignKeys(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                             t[1].length(), t[2].pointer(), t[2].length(), t[3].pointer(),
                                             t[3].length(), t[4].pointer(), t[4].length(), t[5].pointer(),
                                             t[5].length());
                   }});
}

void fn_odbc_procedures(Call& call) {
    catalog(call, counts({1, 4}), "SQLProcedures",
            Member{[](const CatalogArguments& arguments) { return texts_from(arguments, 1, 3); },
                   [](SQLHSTMT statement, const Texts4& t) {
                       return SQLProcedures(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                            t[1].length(), t[2].pointer(), t[2].length());
                   }});
}

void fn_odbc_procedurecolumns(Call& call) {
    catalog(call, counts({1, 5}), "SQLProcedureColumns",
            Member{[](const CatalogArguments& arguments) { return texts_from(arguments, 1, 4); },
                   [](SQLHSTMT statement, const Texts4& t) {
                       return SQLProcedureColumns(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                                  t[1].length(), t[2].pointer(), t[2].length(),
                                                  t[3].pointer(), t[3].length());
                   }});
}

namespace {

// The texts and then the numbers of a call that takes both.
struct Mixed {
    Texts4 texts;
    std::array<SQLUSMALLINT, 3> numbers;
};

}  // namespace

void fn_odbc_specialcolumns(Call& call) {
    catalog(call, counts({7}), "SQLSpecialColumns",
            Member{[](const CatalogArguments& arguments) {
                       const SQLUSMALLINT type = arguments.number(1);
                       Texts4 texts = texts_from(arguments, 2, 3);
                       return Mixed{texts, {type, arguments.number(5), arguments.number(6)}};
                   },
                   [](SQLHSTMT statement, const Mixed& m) {
                       const Texts4& t = m.texts;
                       return SQLSpecialColumns(statement, m.numbers[0], t[0].pointer(), t[0].length(),
                                                t[1].pointer(), t[1].length(), t[2].pointer(), t[2].length(),
                                                m.numbers[1], m.numbers[2]);
                   }});
}

void fn_odbc_statistics(Call& call) {
    catalog(call, counts({6}), "SQLStatistics",
            Member{[](const CatalogArguments& arguments) {
                       Texts4 texts = texts_from(arguments, 1, 3);
                       return Mixed{texts, {arguments.number(4), arguments.number(5), 0}};
                   },
                   [](SQLHSTMT statement, const Mixed& m) {
                       const Texts4& t = m.texts;
                       return SQLStatistics(statement, t[0].pointer(), t[0].length(), t[1].pointer(),
                                            t[1].length(), t[2].pointer(), t[2].length(), m.numbers[0],
                                            m.numbers[1]);
                   }});
}

// Without a type, all types (0).
void fn_odbc_gettypeinfo(Call& call) {
    catalog(call, counts({1, 2}), "SQLGetTypeInfo",
            Member{[](const CatalogArguments& arguments) {
                       return static_cast<SQLSMALLINT>(arguments.number(1));
                   },
                   [](SQLHSTMT statement, SQLSMALLINT type) { return SQLGetTypeInfo(statement, type); }});
}

}  // namespace kiv
