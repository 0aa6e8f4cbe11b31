/* The same cells as export_bench xlsx, written by libxlsxwriter alone: every row of the
 * statement streamed by the client library (each row written as it comes, none kept), numbers
 * as number cells, the rest as text cells, titles in the first row, constant-memory mode.
 *   export_xlsx_peer FILE     (server and statement from the environment, as export_bench) */
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

static const char* env(const char* name, const char* def)
{
    const char* v = getenv(name);
    return v && *v ? v : def;
}

static int is_number(enum enum_field_types t)
{
    switch (t) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: case MYSQL_TYPE_YEAR:
        return 1;
    default:
        return 0;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    MYSQL* m = mysql_init(NULL);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const char* sock = getenv("VLM_TEST_SOCKET");
    if (!mysql_real_connect(m, env("VLM_TEST_HOST", "127.0.0.1"), env("VLM_TEST_USER", "root"),
                            env("VLM_TEST_PASSWORD", ""), env("VLM_BENCH_DB", ""),
                            (unsigned)atoi(env("VLM_TEST_PORT", "0")), sock && *sock ? sock : NULL, 0)) {
        fprintf(stderr, "%s\n", mysql_error(m));
        return 1;
    }
    if (mysql_query(m, env("VLM_BENCH_SQL", "select * from b"))) {
        fprintf(stderr, "%s\n", mysql_error(m));
        return 1;
    }
    MYSQL_RES* res = mysql_use_result(m);
    if (!res) {
        fprintf(stderr, "%s\n", mysql_error(m));
        return 1;
    }
    unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* f = mysql_fetch_fields(res);
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(argv[1], &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, NULL);
    for (unsigned i = 0; i < n; ++i)
        worksheet_write_string(ws, 0, (lxw_col_t)i, f[i].name, NULL);
    MYSQL_ROW row;
    lxw_row_t r = 1;
    while ((row = mysql_fetch_row(res))) {
        for (unsigned i = 0; i < n; ++i) {
            if (!row[i])
                continue;
            if (is_number(f[i].type))
                worksheet_write_number(ws, r, (lxw_col_t)i, atof(row[i]), NULL);
            else
                worksheet_write_string(ws, r, (lxw_col_t)i, row[i], NULL);
        }
        ++r;
    }
    const int failed = mysql_errno(m) != 0;
    if (failed)
        fprintf(stderr, "%s\n", mysql_error(m));
    mysql_free_result(res);
    mysql_close(m);
    return workbook_close(wb) == LXW_NO_ERROR && !failed ? 0 : 1;
}
