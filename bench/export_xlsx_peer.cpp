/* The same cells as export_bench xlsx, written by libxlsxwriter alone: every row of the
 * statement streamed by the client library (each row written as it comes, none kept), numbers
 * as number cells, the rest as text cells under a text ("@") format, as the program writes them
 * (its columns of text are formatted "@" and so are their cells), empty texts as no cell, titles
 * in the first row, constant-memory mode; a number of more than 15 significant digits as text.
 * VLM_BENCH_PEER_PLAIN=1 leaves the format and those texts out (the peer as first written).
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

/* More than 15 significant digits: a number cell would not give the value back, so the program
 * writes the server's digits as text (BIGINT UNSIGNED's top, long DECIMALs); so does the peer. */
static int too_long(const char* v)
{
    int digits = 0, started = 0, zeros = 0, point = 0;
    for (; *v; ++v) {
        if (*v == '.') {
            point = 1;
        } else if (*v >= '0' && *v <= '9') {
            if (*v == '0' && !started)
                continue;
            started = 1;
            if (*v == '0' && point) {
                ++zeros;
            } else {
                digits += zeros + 1;
                zeros = 0;
            }
        } else if (*v != '-' && *v != '+') {
            return 0;
        }
    }
    return digits + (point ? 0 : zeros) > 15;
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
    lxw_format* text = NULL;
    if (atoi(env("VLM_BENCH_PEER_PLAIN", "0")) == 0) {
        text = workbook_add_format(wb);
        format_set_num_format(text, "@");
        for (unsigned i = 0; i < n; ++i)
            if (!is_number(f[i].type))
                worksheet_set_column(ws, (lxw_col_t)i, (lxw_col_t)i, LXW_DEF_COL_WIDTH, text);
    }
    for (unsigned i = 0; i < n; ++i)
        worksheet_write_string(ws, 0, (lxw_col_t)i, f[i].name, text);
    MYSQL_ROW row;
    lxw_row_t r = 1;
    while ((row = mysql_fetch_row(res))) {
        for (unsigned i = 0; i < n; ++i) {
            if (!row[i])
                continue;
            if (is_number(f[i].type) && text && f[i].type != MYSQL_TYPE_FLOAT && f[i].type != MYSQL_TYPE_DOUBLE
                && too_long(row[i]))
                worksheet_write_string(ws, r, (lxw_col_t)i, row[i], text);
            else if (is_number(f[i].type))
                worksheet_write_number(ws, r, (lxw_col_t)i, atof(row[i]), NULL);
            else if (*row[i])
                worksheet_write_string(ws, r, (lxw_col_t)i, row[i], text);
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
