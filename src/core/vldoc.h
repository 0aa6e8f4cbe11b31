#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Program documents: the small XML files the program keeps in the data folder (report
// definitions, user-defined commands, test-data generator settings). Every one is the envelope
// <VLDOC VLDOC-VERSION="2"> around one element naming its kind. One writer and one checker
// serve all kinds. Interface thread only (they read G_sDataDir).

enum class TVLDocKind { XlsDef, UserCmd, DataGen };

/// The kind's element name: "XLSDEF", "USERCMD", "DATAGEN".
QString VLDocKindElement(TVLDocKind Kind);
/// The kind's folder under the data folder as this program writes it: "xlsdef", "USERCMD",
/// "DATAGEN".
QString VLDocFolderName(TVLDocKind Kind);
/// The kind's file extension with its dot: ".def", ".cmd", ".prm".
QString VLDocExtension(TVLDocKind Kind);

/// The two failures of a check, each carrying its message.
class EVLDocVersion : public std::runtime_error {
public:
    EVLDocVersion();
};
class EVLDocFormat : public std::runtime_error {
public:
    EVLDocFormat();
};

/// How a check reads a missing or non-numeric VLDOC-VERSION: as 99.9 (refused) everywhere,
/// except in the menu builders, which read it as 0 (accepted).
enum class TVLDocMissingVersion { Refused, Accepted };

/// An element of a document: name, attributes in their order, child elements in their order
/// (text between elements is not kept).
struct TVLDocElement {
    QString Name;
    QList<QPair<QString, QString>> Attributes;
    QList<TVLDocElement> Children;
    /// The attribute's value; a null string when the element has none of that name.
    QString Attribute(const QString& AttributeName) const;
};

/// The integer of an attribute: 0 when missing or not a number.
int VLDocInt(const QString& Text);

/// The envelope around Content as file bytes: UTF-8, no XML declaration, attributes in order.
QByteArray VLDocBytes(const TVLDocElement& Content);
/// Parses Bytes (EVLDocFormat when the XML parser refuses them) and checks the envelope: root
/// `VLDOC` (names compared with case), version at most 2, else EVLDocVersion. Returns the first
/// child element named KindElement; none when the root has no such child. Version, when given,
/// receives the version read (older documents of some kinds name things differently).
std::optional<TVLDocElement> ParseVLDoc(const QByteArray& Bytes, const QString& KindElement,
                                        TVLDocMissingVersion Missing, double* Version = nullptr);

/// The kind's folder under the data folder: an existing folder whose name differs only in
/// letter case (documents copied from another installation) is found; otherwise the canonical
/// spelling. Ends with "/".
QString VLDocFolder(TVLDocKind Kind);
/// The file of document Name of that kind: an existing file whose name differs only in letter
/// case (of the name or the extension) is found; otherwise folder + Name + extension.
QString VLDocPath(TVLDocKind Kind, const QString& Name);
/// The names (file names without their extension) of the kind's documents, in the folder's
/// order; files only, hidden ones left out. Empty when the folder is missing. With NotFiles, an
/// entry of the kind's name that is no file (a folder, a link leading nowhere, a pipe) is named
/// there ("name.ext: why") instead of passing unseen.
QStringList ListVLDocs(TVLDocKind Kind, QStringList* NotFiles = nullptr);
/// True when Name makes one file inside the kind's folder: not empty, no "/" or "\", no NUL,
/// not beginning with ".".
bool IsValidVLDocName(const QString& Name);

/// Loads and checks document Name. Throws EFileError (with the system's reason) when the file
/// cannot be read or is no file (a pipe is never opened: it would wait for a writer),
/// EVLDocFormat and EVLDocVersion as ParseVLDoc.
std::optional<TVLDocElement> LoadVLDoc(TVLDocKind Kind, const QString& Name, TVLDocMissingVersion Missing);
/// Writes Content in the envelope as document Name, creating the folder (and its parents) when
/// missing and replacing an existing file of that name. Throws EFileError for a name that is
/// not a file name inside the folder (IsValidVLDocName) and when writing fails.
void WriteVLDoc(TVLDocKind Kind, const QString& Name, const TVLDocElement& Content);
