/* The cells of xlsxtemplate_bench fill, written by libxlsxwriter alone into a new workbook:
 * the two title rows, then two rows of 25 cells per object, text and numbers alternating, in
 * constant-memory mode.
 *   xlsxtemplate_peer FILE     (VLM_BENCH_OBJECTS objects, 5,000) */
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* n = getenv("VLM_BENCH_OBJECTS");
    const int objects = n && *n ? atoi(n) : 5000;
    const int top = 2, columns = 25;
    lxw_workbook_options o = {0};
    o.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(argv[1], &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "定義書");
    char text[64];
    worksheet_write_string(ws, 0, 0, "オブジェクト一覧", NULL);
    for (int c = 0; c < columns; ++c) {
        snprintf(text, sizeof text, "項目%d", c + 1);
        worksheet_write_string(ws, 1, (lxw_col_t)c, text, NULL);
    }
    for (int k = 0; k < objects; ++k) {
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < columns; ++c) {
                const lxw_row_t row = (lxw_row_t)(top + 2 * k + r);
                if (c % 2 == 0) {
                    snprintf(text, sizeof text, "値%d_%d_%d", k, r, c);
                    worksheet_write_string(ws, row, (lxw_col_t)c, text, NULL);
                } else {
                    worksheet_write_number(ws, row, (lxw_col_t)c, k * 100.0 + r * 10 + c, NULL);
                }
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
