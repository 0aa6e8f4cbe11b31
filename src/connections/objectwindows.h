#pragma once

#include "core/vloption.h"

#include <QString>

#include <QList>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QWidget;
class TfrmObject;
namespace platform {
class XlsxWorkbook;
}

// The object windows plug into the connection window's factory here: each window class
// registers, under its class name, how it is created and how it writes an object's script.
// The factory maps type codes to class names and hands every class only the arguments that
// class takes. A code whose class has not registered opens nothing and writes nothing.

/// What the factory passes a window class's constructor; fields the class does not take stay
/// empty (a trigger never gets its table, only tables and views get DefTopRecord).
struct TObjectWindowArgs {
    int ObjectType = 0;
    QString Database;
    /// Empty for the window of a new object.
    QString ObjectName;
    TOpenMode OpenMode = omDefine;
    int DefTopRecord = 0;
    QString TableName;
};

/// What the factory passes a class's script writer, filled in the same way.
struct TObjectScriptArgs {
    int ObjectType = 0;
    QString Database;
    QString ObjectName;
    /// Tables and views: the script's schema and name instead of the object's. Indexes: the
    /// schema and table the script puts the index on, for a table's copy or re-creation.
    /// Empty keeps them.
    QString NewDatabase;
    QString NewObjectName;
    QString TableName;
    /// Tables only: the script option Index (the table's indexes go with it).
    bool Index = false;
};

struct TObjectWindowClass {
    /// Creates and shows the window, owned by Owner. Throws to refuse; a window whose caption
    /// is already open is brought to the front and the constructor throws as well, so a
    /// second call returns no window.
    std::function<QWidget*(TfrmObject& Owner, const TObjectWindowArgs& Args)> Create;
    /// Appends the object's DDL to Stream through WriteScriptText. May throw; what was written
    /// before stays in the stream.
    std::function<void(TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream)> GetScript;
    /// Definition reports (tables and views): writes the object's workbook with definition
    /// RepName into folder Path under the object's name made unique, with extension Ext; fills
    /// sheet Sheet of Book. An object that cannot be loaded gives nothing; failures throw.
    std::function<void(TfrmObject& Owner, const QString& RepName, const QString& Database, const QString& ObjectName,
                       const QString& Path, const QString& Ext)>
        GetExcelFile;
    std::function<void(TfrmObject& Owner, const QString& RepName, const QString& Database, const QString& ObjectName,
                       platform::XlsxWorkbook& Book, int Sheet)>
        GetExcelSheet;
};

/// Readies a class's GetScript for many objects at once (a writer that reads the catalog object
/// by object reads it once for all). GetScript profits while the returned holder lives and
/// works as before without it. May throw.
using TObjectScriptPreparer =
    std::function<std::shared_ptr<void>(TfrmObject& Owner, const QList<TObjectScriptArgs>& Objects)>;
/// The schemas (Database) holding two or more of Objects, in order of first appearance: where a
/// preparer's whole-schema read pays. An object without a name stands for all of its schema's.
QStringList SchemasWithSeveral(const QList<TObjectScriptArgs>& Objects);

/// Registers (or replaces) the preparer of a class ("TfrmSource"); a class needs none.
void RegisterObjectScriptPreparer(const QString& ClassName, const TObjectScriptPreparer& Preparer);

/// Registers (or replaces) the entries of a class ("TfrmTable"). Interface thread only.
void RegisterObjectWindowClass(const QString& ClassName, const TObjectWindowClass& Class);
void UnregisterObjectWindowClass(const QString& ClassName);
/// Null when the class has not registered.
const TObjectWindowClass* FindObjectWindowClass(const QString& ClassName);
/// True for the silent abort of a window's Create (the object's window was already open and
/// has been brought forward): each window class throws its own EAbort, whose text is "aborted".
bool IsWindowAbort(const std::exception& E);

/// Lets the script writers of the objects' classes prepare the scripts of all of them before
/// OutputScript is called for each (see TObjectScriptPreparer); Objects name only ObjectType,
/// Database, ObjectName and TableName. Keep the result while writing; failures are swallowed
/// (the writers then read object by object).
std::vector<std::shared_ptr<void>> PrepareObjectScripts(TfrmObject& Owner, const QList<TObjectScriptArgs>& Objects);

/// The class whose window OpenObject creates for a type code; empty for codes without one.
QString ObjectWindowClassName(int ObjectType);
/// The class whose script writer OutputScript calls for a type code; empty for codes without one.
QString ObjectScriptClassName(int ObjectType);

/// Writes Text as script writers do: into a memory stream (QBuffer) as UTF-16LE, into any
/// other stream in the encoding of the option Encoding; never a byte-order mark. Line ends are
/// the caller's (CR LF).
void WriteScriptText(QIODevice& Stream, const QString& Text);
