/*
 * Converts the data generator's run settings and column rules to an element tree for saving, and
 * applies a saved document to the caller's columns. Saving builds the tree and hands it to
 * WriteVLDoc under a name derived from the table; loading parses the bytes, fills the run settings
 * first and then walks the child elements, writing into the matching columns in place. Both
 * directions must agree on attribute names and text forms, because a text attribute that is
 * missing ends the reading. A failed save is swallowed, and a failed parse comes back with both
 * flags false.
 */
#include "datatools/datagensettings.h"

#include "core/vldoc.h"
#include "core/vlfileutil.h"

#include <QDate>
#include <QTime>

#include <exception>
#include <optional>

// Saving and DataGenSettingsPath both go through this function, so they arrive at the same file.
// The underscore is added only to a name that is refused: an empty one becomes "_".
QString DataGenSettingsName(const QString& Table)
{
    QString name = SanitizeFileName(Table);
    // A name left beginning with "." (from "../x") or empty would be a hidden file or none.
    if (!IsValidVLDocName(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

QString DataGenSettingsPath(const QString& Table)
{
    return VLDocPath(TVLDocKind::DataGen, DataGenSettingsName(Table));
}

// Qt::ISODate writes whole seconds, so milliseconds are lost on saving: 08:30:00.250 comes back as
// 08:30:00.
QString DataGenDateText(const QDateTime& Value)
{
    return Value.isValid() ? Value.toString(Qt::ISODate) : QString();
}

QDateTime DataGenDateValue(const QString& Text)
{
    const QString text = Text.trimmed();
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Each further format is tried only while the value is still invalid. The single H takes
    // "8:05:00" as well as "18:05:00".
    for (const char* format : {"yyyy/MM/dd H:mm:ss", "yyyy/MM/dd"}) {
        if (value.isValid())
            break;
        value = QDateTime::fromString(text, QLatin1String(format));
    }
    if (!value.isValid())
        return QDateTime();
    // The zero date of the files' date type: "no date".
    if (value.date() == QDate(1899, 12, 30) && value.time() == QTime(0, 0))
        return QDateTime();
    // Written in local time; a zone in the text is taken into it.
    return value.toLocalTime();
}

static QString Number(qint64 Value)
{
    return QString::number(Value);
}

TVLDocElement DataGenSettingsElement(const TDataGenRunSettings& Settings, const std::vector<TColParams>& Columns)
{
    TVLDocElement e;
    e.Name = QStringLiteral("DATAGEN");
    // The enumerations are stored as their numbers, so renumbering TGenMode or TSetType would
    // change the meaning of files already saved.
    e.Attributes = {
        {QStringLiteral("MODE"), Number(int(Settings.Mode))},
        {QStringLiteral("COUNT"), Number(Settings.Count)},
        {QStringLiteral("MASTOWNER"), Settings.MasterOwner},
        {QStringLiteral("MASTTABLE"), Settings.MasterTable},
        {QStringLiteral("COUNTF"), Number(Settings.CountFrom)},
        {QStringLiteral("COUNTT"), Number(Settings.CountTo)},
        {QStringLiteral("UPDWHERE"), Settings.UpdateWhere.join(QStringLiteral("\r\n"))},
    };
    for (size_t i = 0; i < Columns.size(); ++i) {
        const TColParams& c = Columns[i];
        QString variable;
        // Each line gets its own break, the last one too, and Lines drops just the empty piece
        // after the final break. So "a" and an empty line are written as a, break, break and come
        // back as two lines.
        for (const QString& line : c.Variable)
            variable += line + QStringLiteral("\r\n");
        TVLDocElement col;
        // The number is only the position in Columns. From version 2 on the reader finds the
        // column by NAME, so reordered columns still get their own rules.
        col.Name = QStringLiteral("COL") + Number(qint64(i));
        // STRFULL is written as 1 or 0 but FLGPREFIX as true or false; FlagValue reads both forms.
        col.Attributes = {
            {QStringLiteral("NAME"), c.ColumnName},
            {QStringLiteral("SETTYPE"), Number(int(c.SetType))},
            {QStringLiteral("NULLPAR"), Number(c.NullPar)},
            {QStringLiteral("NUMFROM"), c.NumFrom},
            {QStringLiteral("NUMTO"), c.NumTo},
            {QStringLiteral("MARUME"), c.Marume},
            {QStringLiteral("STRTYPE"), Number(c.StrType)},
            {QStringLiteral("STRFULL"), c.StrFull ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("FLGPREFIX"), c.FlgPrefix ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("STRPREFIX"), c.StrPrefix},
            {QStringLiteral("STRDIGIT"), c.StrDigit},
            {QStringLiteral("DATETYPE"), Number(c.DateType)},
            {QStringLiteral("DATEFROM"), DataGenDateText(c.DateFrom)},
            {QStringLiteral("DATETO"), DataGenDateText(c.DateTo)},
            {QStringLiteral("VARIABLE"), variable},
            {QStringLiteral("TEMP1"), c.TemplateName1},
            {QStringLiteral("TEMP2"), c.TemplateName2},
            {QStringLiteral("TEMPSEP"), c.TemplateSep},
            {QStringLiteral("LINKOWNER"), c.LinkOwner},
            {QStringLiteral("LINKTABLE"), c.LinkTable},
            {QStringLiteral("LINKCOLUMN"), c.LinkColumn},
        };
        e.Children.append(col);
    }
    return e;
}

void SaveDataGenSettings(const QString& Table, const TDataGenRunSettings& Settings,
                         const std::vector<TColParams>& Columns)
{
    try {
        WriteVLDoc(TVLDocKind::DataGen, DataGenSettingsName(Table), DataGenSettingsElement(Settings, Columns));
    } catch (const std::exception&) {
        // The run that saves goes on whether or not its settings could be kept.
    }
}

// A missing, unreadable or overflowing number becomes 0. Unlike a missing text attribute, it does
// not end the reading.
static qint64 IntegerValue(const QString& Text)
{
    bool ok = false;
    const qint64 n = Text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// "TRUE", "1" and "-1" all count as set; "0", an empty text or any other word does not.
static bool FlagValue(const QString& Text)
{
    return Text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || IntegerValue(Text) != 0;
}

static QStringList Lines(const QString& Text)
{
    QString text = Text;
    // The pairs must be replaced first; otherwise the next step would turn each "\r\n" into two
    // breaks and add empty lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text ended by a line break has no line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads one column element into its record; false when a text attribute is missing, which
// ends the reading.
static bool ReadColumn(const TVLDocElement& Element, double Version, std::vector<TColParams>& Columns)
{
    const QString name = Version < 2 ? Element.Name : Element.Attribute(QStringLiteral("NAME"));
    if (name.isNull())
        return false;
    // The match points into Columns, so the rules are written in place. An element for a column
    // the table does not have is passed over with true, and the reading goes on.
    TColParams* c = nullptr;
    for (TColParams& candidate : Columns) {
        if (candidate.ColumnName == name) {
            c = &candidate;
            break;
        }
    }
    if (!c)
        return true;
    // A missing attribute leaves the target as it was and reports false. Fields already set for
    // this column stay set: without TEMP1, the type, ranges and Variable have been replaced but
    // the templates have not.
    const auto text = [&Element](const char* Attribute, QString& Into) {
        const QString value = Element.Attribute(QLatin1String(Attribute));
        if (value.isNull())
            return false;
        Into = value;
        return true;
    };
    const auto integer = [&Element](const char* Attribute) {
        return IntegerValue(Element.Attribute(QLatin1String(Attribute)));
    };
    const qint64 kind = integer("SETTYPE");
    // The number is compared in 64 bits before the cast, so an unknown kind becomes stNone. This
    // needs the enumerators to run without gaps from stNone to stMaster.
    c->SetType = kind >= stNone && kind <= stMaster ? TSetType(kind) : stNone;
    c->NullPar = int(integer("NULLPAR"));
    if (!text("NUMFROM", c->NumFrom) || !text("NUMTO", c->NumTo) || !text("MARUME", c->Marume))
        return false;
    c->StrType = int(integer("STRTYPE"));
    c->StrFull = FlagValue(Element.Attribute(QStringLiteral("STRFULL")));
    c->FlgPrefix = FlagValue(Element.Attribute(QStringLiteral("FLGPREFIX")));
    if (!text("STRPREFIX", c->StrPrefix) || !text("STRDIGIT", c->StrDigit))
        return false;
    c->DateType = int(integer("DATETYPE"));
    c->DateFrom = DataGenDateValue(Element.Attribute(QStringLiteral("DATEFROM")));
    c->DateTo = DataGenDateValue(Element.Attribute(QStringLiteral("DATETO")));
    QString variable;
    if (!text("VARIABLE", variable))
        return false;
    c->Variable = Lines(variable);
    if (!text("TEMP1", c->TemplateName1) || !text("TEMP2", c->TemplateName2) || !text("TEMPSEP", c->TemplateSep)
        || !text("LINKOWNER", c->LinkOwner) || !text("LINKTABLE", c->LinkTable)
        || !text("LINKCOLUMN", c->LinkColumn))
        return false;
    // The column's present NotNull wins over the file: a saved share of 30 becomes 0, so the NULL
    // draw cannot hit such a column.
    if (c->SetType == stVar || c->NotNull)
        c->NullPar = 0;
    return true;
}

TDataGenSettingsRead ApplyDataGenSettings(const QByteArray& Bytes, std::vector<TColParams>& Columns)
{
    TDataGenSettingsRead read;
    double version = 0;
    std::optional<TVLDocElement> e;
    try {
        e = ParseVLDoc(Bytes, QStringLiteral("DATAGEN"), TVLDocMissingVersion::Refused, &version);
    } catch (const std::exception&) {
        return read;
    }
    if (!e)
        return read;
    TDataGenRunSettings& s = read.Settings;
    s.Count = IntegerValue(e->Attribute(QStringLiteral("COUNT")));
    s.MasterOwner = e->Attribute(QStringLiteral("MASTOWNER"));
    s.MasterTable = e->Attribute(QStringLiteral("MASTTABLE"));
    s.CountFrom = IntegerValue(e->Attribute(QStringLiteral("COUNTF")));
    s.CountTo = IntegerValue(e->Attribute(QStringLiteral("COUNTT")));
    s.UpdateWhere = Lines(e->Attribute(QStringLiteral("UPDWHERE")));
    // Set before the columns are read, so the run settings count even when a column element ends
    // the loop early.
    read.HasSettings = true;
    for (const TVLDocElement& child : e->Children) {
        if (!ReadColumn(child, version, Columns))
            return read;
    }
    read.HasMode = true;
    // The number goes into read.Mode unchecked, while Settings.Mode keeps its default. The caller
    // has to check the range before using it as a mode.
    read.Mode = IntegerValue(e->Attribute(QStringLiteral("MODE")));
    return read;
}
