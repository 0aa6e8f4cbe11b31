#pragma once

#include <QString>

#include <string>

/// Cell references of the A1 style and the texts that hold them (formulas, defined names).
/// Rows and columns here are 0-based; the texts are 1-based as a spreadsheet writes them.
namespace platform::xlsxref {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

/// "A" for 0, "Z" for 25, "AA" for 26, "XFD" for 16383.
std::string columnName(int Column);
/// "B10" for (9, 1).
std::string cellName(int Row, int Column);
/// Reads "B10" (no "$") into Row and Column; false for anything else.
bool parseCell(std::string_view Text, int* Row, int* Column);
/// Parses a "B10:C12" range or one cell into its corners.
bool parseRange(std::string_view Text, int* Top, int* Left, int* Bottom, int* Right);

/// The formula Formula (without "=") as a spreadsheet shifts it when the cell holding it is
/// copied DeltaRows down and DeltaColumns across: relative parts of cell, row and column
/// references move, "$" parts stay, string literals and names are left alone; a reference moved
/// off the sheet becomes #REF!.
std::string shiftFormula(const std::string& Formula, int DeltaRows, int DeltaColumns);

/// Sheet as a formula names it: quoted with inner quotes doubled unless it is a plain name.
QString quotedSheetName(const QString& Sheet);
/// Formula with every reference to the sheet OldName (in any letter case, quoted or not) made to
/// name Replacement instead ("#REF" marks a reference to a deleted sheet).
QString renameSheetInFormula(const QString& Formula, const QString& OldName, const QString& Replacement);

}  // namespace platform::xlsxref
