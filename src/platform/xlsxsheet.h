#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::detail {

struct XlsxFormula {
    std::string Text;        // without "=", not escaped
    std::string Attributes;  // of <f>, shared-formula ones left out (an array formula's t and ref)
};

/// One cell as the engine keeps it: small, because a filled sheet holds hundreds of thousands.
struct XlsxCell {
    enum Kind : unsigned char {
        Blank,         // no value, maybe a style
        Number,        // Value: the number's text
        SharedString,  // Value: the index into the shared strings
        Boolean,
        Error,
        FormulaString, // Value: the cached text result of a formula
        Text,          // Value: the text itself (written as an inline string)
        RawInline,     // Value: the <is> element as written (rich text)
    };
    int Column = 0;
    int Style = -1;  // -1: no "s" attribute
    Kind Type = Blank;
    std::string Value;
    /// The formula, or null; shared between copies until one of them changes.
    std::shared_ptr<const XlsxFormula> Formula;
};

struct XlsxRow {
    std::string Attributes;  // as written, without r and spans (height, style, hidden ...)
    std::vector<XlsxCell> Cells;  // ascending by column
};

struct XlsxColumns {
    int Min = 0;  // 0-based, inclusive
    int Max = 0;
    std::string Attributes;  // without min and max
};

struct XlsxRange {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool intersects(const XlsxRange& O) const
    {
        return Top <= O.Bottom && O.Top <= Bottom && Left <= O.Right && O.Left <= Right;
    }
    bool contains(const XlsxRange& O) const
    {
        return Top <= O.Top && O.Bottom <= Bottom && Left <= O.Left && O.Right <= Right;
    }
};

/// One worksheet part read into rows and cells. Elements the engine does not edit are kept as
/// the text they were written as and put back in their place.
class XlsxSheet {
public:
    /// Reads the part; false with *Error for XML that is not a worksheet.
    bool read(const QByteArray& Xml, QString* Error);
    /// Writes the part. Active: this is the workbook's active sheet; Selection: the selected cell
    /// (row, column) or (-1, -1) to keep the selections as they are.
    /// The text goes to Flush in pieces of about a megabyte (and the rest at the end), so that a
    /// large sheet is never held as one string; Flush returns false to stop.
    bool write(bool Active, int SelectedRow, int SelectedColumn, const std::function<bool(std::string&)>& Flush) const;

    /// Copies the cells of Block (values, formulas shifted, styles), the heights of its rows when
    /// it moves down or up, the widths of its columns when it moves across, and the merged
    /// ranges inside it, so that its top left corner lands on (Row, Column). Cells of the target
    /// area the block has no cell for are removed.
    void copyBlock(const XlsxRange& Block, int Row, int Column);
    /// Writes a cell, keeping its style; a new cell takes its row's or column's style.
    /// Text must already be checked for length.
    void setText(int Row, int Column, const QString& Text);
    void setNumber(int Row, int Column, double Value);
    void setBlank(int Row, int Column);
    void setColumnWidth(int Column, double Width);
    /// The cell at (Row, Column) or null.
    const XlsxCell* cell(int Row, int Column) const;
    const std::vector<XlsxRange>& merges() const { return m_merges; }

private:
    XlsxCell& cellAt(int Row, int Column);
    int defaultStyle(int Row, int Column) const;
    void setColumnAttributes(int Column, const std::string& Attributes);
    static std::string withoutWidth(const std::string& Attributes);

    std::string m_declaration;
    std::string m_root;  // the root's start tag without ">"
    std::string m_rootName;
    // Elements before <sheetData> and after it, each with its local name, as written.
    std::vector<std::pair<std::string, std::string>> m_head;
    std::vector<std::pair<std::string, std::string>> m_tail;
    std::string m_sheetDataTag;  // the <sheetData> start tag without ">"
    std::vector<XlsxColumns> m_columns;
    bool m_hadColumns = false;
    std::map<int, XlsxRow> m_rows;
    std::vector<XlsxRange> m_merges;
    bool m_hadMerges = false;
};

}  // namespace platform::detail
