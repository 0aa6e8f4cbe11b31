#pragma once

#include <QIcon>
#include <QList>
#include <QString>

/// The main image list: image numbers are object type codes and the command images the windows
/// name. Pictures are compiled into the program (resources/icons), never taken from the
/// desktop's theme. Interface thread only (QIcon).

/// Resource base name (without size folder and extension) of image Index; empty when the list
/// has no picture for it.
QString ImageName(int Index);
/// Every image number that has a picture, ascending.
QList<int> ImageIndexes();
/// Image Index at every size the resources hold; a null icon for a number without a picture.
QIcon ImageIcon(int Index);
/// The symbol of a message box: Kind is "information", "question", "warning" or "error";
/// null for any other text.
QIcon MessageBoxIcon(const QString& Kind);
