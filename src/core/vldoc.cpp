/*
 * Stores and checks small XML documents, each one element inside a versioned envelope, in one
 * folder per kind. Writing checks the name, makes the folder, turns the element tree into bytes
 * and replaces the file at the end. Reading checks the name, opens the file, parses the entire XML
 * into the same kind of tree and returns the element asked for. Both directions find their path
 * through one lookup that tolerates other letter case, so a document is rewritten under the
 * spelling it already has.
 */
#include "core/vldoc.h"

#include "core/vlfileutil.h"
#include "core/vlsub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

static const QString kRoot = QStringLiteral("VLDOC");
static const QString kVersion = QStringLiteral("VLDOC-VERSION");

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added later; DataGen leaves the switch and meets the final return.
QString VLDocKindElement(TVLDocKind Kind)
{
    switch (Kind) {
    case TVLDocKind::XlsDef:
        return QStringLiteral("XLSDEF");
    case TVLDocKind::UserCmd:
        return QStringLiteral("USERCMD");
    case TVLDocKind::DataGen:
        break;
    }
    return QStringLiteral("DATAGEN");
}

QString VLDocFolderName(TVLDocKind Kind)
{
    return Kind == TVLDocKind::XlsDef ? QStringLiteral("xlsdef") : VLDocKindElement(Kind);
}

QString VLDocExtension(TVLDocKind Kind)
{
    switch (Kind) {
    case TVLDocKind::XlsDef:
        return QStringLiteral(".def");
    case TVLDocKind::UserCmd:
        return QStringLiteral(".cmd");
    case TVLDocKind::DataGen:
        break;
    }
    return QStringLiteral(".prm");
}

EVLDocVersion::EVLDocVersion()
    : std::runtime_error(QStringLiteral("このバージョンのファイルには対応していません。").toStdString())
{
}

EVLDocFormat::EVLDocFormat()
    : std::runtime_error(QStringLiteral("指定されたファイルの形式を認識できません。").toStdString())
{
}

// Attributes go out before the children because the stream writer accepts them only directly after
// a start element.
static void WriteElement(QXmlStreamWriter& Writer, const TVLDocElement& Element)
{
    Writer.writeStartElement(Element.Name);
    for (const auto& [name, value] : Element.Attributes)
        Writer.writeAttribute(name, value);
    for (const TVLDocElement& child : Element.Children)
        WriteElement(Writer, child);
    Writer.writeEndElement();
}

QByteArray VLDocBytes(const TVLDocElement& Content)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartElement(kRoot);
    writer.writeAttribute(kVersion, QString::number(2));
    WriteElement(writer, Content);
    writer.writeEndElement();
    return bytes;
}

// Blanks around the number are allowed, other text beside it is not: " 12 " gives 12, while "12px"
// and a number too large for int give 0.
int VLDocInt(const QString& Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString TVLDocElement::Attribute(const QString& AttributeName) const
{
    for (const auto& [name, value] : Attributes) {
        if (name == AttributeName)
            return value;
    }
    return QString();
}

// The element the reader stands on, with its attributes and child elements, up to its end.
// Names are taken as written (prefix included): the documents use no namespaces.
static TVLDocElement ReadElement(QXmlStreamReader& Reader)
{
    TVLDocElement e{Reader.qualifiedName().toString(), {}, {}};
    for (const QXmlStreamAttribute& a : Reader.attributes())
        e.Attributes.append({a.qualifiedName().toString(), a.value().toString()});
    // Each nested call consumes its child up to the child's end, so the loop goes on with the next
    // sibling and stops at this element's own end. It also stops on a parse error, which leaves a
    // partial tree; ParseVLDoc tests for that afterwards.
    while (Reader.readNextStartElement())
        e.Children.append(ReadElement(Reader));
    return e;
}

std::optional<TVLDocElement> ParseVLDoc(const QByteArray& Bytes, const QString& KindElement,
                                        TVLDocMissingVersion Missing, double* Version)
{
    // The whole document is read before the envelope is looked at, so that a malformed one
    // is a format error whatever its root.
    QXmlStreamReader reader(Bytes);
    reader.setNamespaceProcessing(false);
    std::optional<TVLDocElement> root;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            root = ReadElement(reader);
    }
    if (reader.hasError() || !root)
        throw EVLDocFormat();
    if (root->Name != kRoot)
        throw EVLDocVersion();
    bool number = false;
    double version = root->Attribute(kVersion).toDouble(&number);
    if (!number)
        version = Missing == TVLDocMissingVersion::Accepted ? 0.0 : 99.9;
    if (!(version <= 2.0))
        throw EVLDocVersion();
    // Set only for an accepted envelope, but also when the kind's element then turns out to be
    // missing.
    if (Version)
        *Version = version;
    for (const TVLDocElement& child : root->Children) {
        if (child.Name == KindElement)
            return child;
    }
    return std::nullopt;
}

// The entry of Folder named Name in other letter case, exact spelling first; Name itself when
// there is none. Filters choose folders or files.
static QString FindNoCase(const QString& Folder, const QString& Name, QDir::Filters Filters)
{
    const QDir dir(Folder);
    // An exact match of whatever type wins, since Filters apply only to the listing below.
    if (QFileInfo::exists(dir.filePath(Name)))
        return Name;
    // Sorting by name keeps the choice stable when several entries differ only in letter case.
    const QStringList entries = dir.entryList(Filters | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(Name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return Name;
}

QString VLDocFolder(TVLDocKind Kind)
{
    // The parts are joined without a separator, so G_sDataDir has to end with one.
    return G_sDataDir + FindNoCase(G_sDataDir, VLDocFolderName(Kind), QDir::Dirs) + QLatin1Char('/');
}

QString VLDocPath(TVLDocKind Kind, const QString& Name)
{
    const QString folder = VLDocFolder(Kind);
    return folder + FindNoCase(folder, Name + VLDocExtension(Kind), QDir::Files);
}

static const QString kNoFile = QStringLiteral("ファイルではありません。");

QStringList ListVLDocs(TVLDocKind Kind, QStringList* NotFiles)
{
    const QString extension = VLDocExtension(Kind);
    QStringList names;
    QDir::Filters filter = QDir::Files;
    if (NotFiles)
        filter |= QDir::Dirs | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfoList files = QDir(VLDocFolder(Kind)).entryInfoList(filter, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // A name that is nothing but the extension leaves no document name, hence the size test.
        if (name.size() <= extension.size() || !name.endsWith(extension, Qt::CaseInsensitive))
            continue;
        if (file.isFile())
            names << name.chopped(extension.size());
        else if (NotFiles)
            *NotFiles << name + QStringLiteral(": ") + kNoFile;
    }
    return names;
}

// Refusing a leading dot covers ".." and also hidden files, which ListVLDocs would not show.
bool IsValidVLDocName(const QString& Name)
{
    return !Name.isEmpty() && !Name.startsWith(QLatin1Char('.')) && !Name.contains(QLatin1Char('/'))
           && !Name.contains(QLatin1Char('\\')) && !Name.contains(QChar(0));
}

// A name that would leave the folder or name no file is refused as the system refuses an
// invalid file name.
static EFileError InvalidNameError(TVLDocKind Kind, const QString& Name)
{
    return EFileError(QStringLiteral("%1: ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。")
                          .arg(VLDocFolder(Kind) + Name + VLDocExtension(Kind)));
}

std::optional<TVLDocElement> LoadVLDoc(TVLDocKind Kind, const QString& Name, TVLDocMissingVersion Missing)
{
    if (!IsValidVLDocName(Name))
        throw InvalidNameError(Kind, Name);
    QFile file(VLDocPath(Kind, Name));
    // A missing file passes this test and fails in open, which supplies the system's reason.
    if (!QFileInfo(file.fileName()).isFile() && QFileInfo::exists(file.fileName()))
        throw EFileError(QStringLiteral("%1: %2").arg(file.fileName(), kNoFile));
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    return ParseVLDoc(file.readAll(), VLDocKindElement(Kind), Missing);
}

void WriteVLDoc(TVLDocKind Kind, const QString& Name, const TVLDocElement& Content)
{
    if (!IsValidVLDocName(Name))
        throw InvalidNameError(Kind, Name);
    const QString folder = VLDocFolder(Kind);
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("%1: フォルダを作成できません。").arg(folder));
    // The bytes go to a temporary file that replaces the old one only in commit, so a failed write
    // leaves the old document as it was.
    QSaveFile file(VLDocPath(Kind, Name));
    if (!file.open(QIODevice::WriteOnly) || file.write(VLDocBytes(Content)) < 0 || !file.commit())
        throw EFileError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
}
