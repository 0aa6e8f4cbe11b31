#include "platform/xlsxworkbook.h"

#include "platform/xlsxref.h"
#include "platform/xlsxsheet.h"
#include "platform/xlsxxml.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#ifndef VLM_ZIP_LIBRARY
#error "VLM_ZIP_LIBRARY (the zip library's file name) is set by src/platform/CMakeLists.txt"
#endif

namespace platform {

using namespace xlsxxml;

namespace {

// ---- the zip library, opened at the first workbook (it brings a crypto library along) ----------

#define VLM_ZIP_FUNCTIONS(X)                                                                       \
    X(zip_open) X(zip_close) X(zip_discard) X(zip_get_num_entries) X(zip_get_name) X(zip_stat_index) \
    X(zip_fopen_index) X(zip_fread) X(zip_fclose) X(zip_file_strerror) X(zip_source_buffer)         \
    X(zip_source_free) X(zip_file_add) X(zip_set_file_compression) X(zip_strerror)                  \
    X(zip_error_init_with_code) X(zip_error_strerror) X(zip_error_fini) X(zip_stat_init) X(zip_source_file)   \
    X(zip_fdopen)

struct ZipApi {
#define VLM_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    VLM_ZIP_FUNCTIONS(VLM_ZIP_MEMBER)
#undef VLM_ZIP_MEMBER
    QString error;
};

const ZipApi& zipApi()
{
    static const ZipApi api = [] {
        ZipApi a;
        void* handle = ::dlopen(VLM_ZIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            a.error = QString::fromLocal8Bit(::dlerror());
            return a;
        }
#define VLM_ZIP_ENTRY(name)                                                                        \
    a.name = reinterpret_cast<decltype(a.name)>(::dlsym(handle, #name));                           \
    if (!a.name && a.error.isEmpty())                                                              \
        a.error = QStringLiteral(VLM_ZIP_LIBRARY ": " #name " がありません");
        VLM_ZIP_FUNCTIONS(VLM_ZIP_ENTRY)
#undef VLM_ZIP_ENTRY
        return a;
    }();
    return api;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

std::string utf8(const QString& Text)
{
    const QByteArray b = Text.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// ---- namespaces ---------------------------------------------------------------------------------
// Parts are read with namespace processing off (xlsxxml.h), so the declarations are attributes:
// what the workbook writes anew resolves its prefixes from them.

using Declarations = std::vector<std::pair<QString, QString>>;  // prefix, URI

// The prefixed namespace declarations of the reader's current start element.
Declarations declarationsOf(const QXmlStreamReader& Reader)
{
    Declarations out;
    for (const QXmlStreamAttribute& a : Reader.attributes())
        if (a.qualifiedName().startsWith(u"xmlns:"))
            out.emplace_back(a.qualifiedName().mid(6).toString(), a.value().toString());
    return out;
}

// The URI Prefix stands for, the innermost scope first; empty when it is bound nowhere.
QString namespaceOf(const QString& Prefix, std::initializer_list<const Declarations*> Scopes)
{
    for (const Declarations* scope : Scopes)
        for (const auto& [prefix, uri] : *scope)
            if (prefix == Prefix)
                return uri;
    return QString();
}

// A prefix the scope binds to Uri; empty when none.
QString prefixOf(const QString& Uri, const Declarations& Scope)
{
    for (const auto& [prefix, uri] : Scope)
        if (uri == Uri)
            return prefix;
    return QString();
}

// Why Xml is no namespace-well-formed document, as a namespace-aware reader (as every
// spreadsheet program's is) finds it; empty when it is one.
QString namespaceError(const QByteArray& Xml)
{
    QXmlStreamReader r(Xml);
    r.setNamespaceProcessing(true);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString()) : QString();
}

// ---- package paths ------------------------------------------------------------------------------

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString fileOf(const QString& part)
{
    return part.mid(part.lastIndexOf(u'/') + 1);
}

QString relsPartOf(const QString& part)
{
    return folderOf(part) + QStringLiteral("_rels/") + fileOf(part) + QStringLiteral(".rels");
}

// The part a relationship of Source names ("../drawings/drawing1.xml" from a sheet).
QString resolveTarget(const QString& source, const QString& target)
{
    QString path = target.startsWith(u'/') ? target.mid(1) : folderOf(source) + target;
    QStringList out;
    for (const QString& s : path.split(u'/')) {
        if (s == QLatin1String(".."))
            out.removeLast();
        else if (!s.isEmpty() && s != QLatin1String("."))
            out += s;
    }
    return out.join(u'/');
}

// ---- relationships and content types ------------------------------------------------------------

struct Relationship {
    QString id;
    QString type;
    QString target;
    bool external = false;
    std::string attributes;  // others than Id, Type and Target, as written
};

bool typeIs(const QString& type, const char* last)
{
    return type.endsWith(u'/' + QLatin1String(last));
}

bool parseRels(const QByteArray& xml, std::vector<Relationship>* out, QString* error)
{
    QXmlStreamReader r(xml);
    prepareReader(r);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && isElement(r, u"Relationship")) {
            const QXmlStreamAttributes a = r.attributes();
            Relationship rel;
            rel.id = a.value(QLatin1String("Id")).toString();
            rel.type = a.value(QLatin1String("Type")).toString();
            rel.target = a.value(QLatin1String("Target")).toString();
            rel.external = a.value(QLatin1String("TargetMode")) == u"External";
            rel.attributes = attributesText(r, {u"Id", u"Type", u"Target"});
            out->push_back(std::move(rel));
        }
    }
    if (r.hasError()) {
        setError(error, readerError(r));
        return false;
    }
    return true;
}

QByteArray writeRels(const std::vector<Relationship>& rels)
{
    std::string out = Declaration;
    out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Relationship& rel : rels) {
        out += "<Relationship Id=\"";
        appendEscaped(out, rel.id);
        out += "\" Type=\"";
        appendEscaped(out, rel.type);
        out += "\" Target=\"";
        appendEscaped(out, rel.target);
        out += '"' + rel.attributes + "/>";
    }
    out += "</Relationships>";
    return QByteArray::fromStdString(out);
}

QString newRelationshipId(const std::vector<Relationship>& rels)
{
    for (int n = int(rels.size()) + 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (std::none_of(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; }))
            return id;
    }
}

const char* const WorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char* const WorksheetContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

}  // namespace

// ---- the workbook's state -----------------------------------------------------------------------

namespace detail {

struct SheetEntry {
    QString name;
    int sheetId = 0;
    QString relId;
    QString part;
    std::string attributes;  // of <sheet>, others than name, sheetId and the relationship id
    // The namespaces the <sheet> element declares itself (prefix, URI), as openpyxl declares the
    // relationships' namespace on each sheet rather than on the workbook.
    std::vector<std::pair<QString, QString>> declarations;
    std::unique_ptr<XlsxSheet> model;  // null until the sheet is first edited
    int selectedRow = -1;
    int selectedColumn = -1;
};

struct DefinedName {
    std::string attributes;  // as written, without localSheetId
    const SheetEntry* local = nullptr;
    QString text;
};

struct XlsxWorkbookData {
    std::map<QString, QByteArray> parts;
    std::set<QString> reachableAtOpen;
    std::vector<std::pair<QString, QString>> defaults;   // extension, content type
    std::vector<std::pair<QString, QString>> overrides;  // part, content type
    QString workbookPart;
    std::string workbookRoot;
    std::string workbookRootName;
    std::vector<std::pair<std::string, std::string>> workbookItems;  // local name, text
    // The namespaces the workbook element declares (prefix, URI), and the one of the sheets'
    // relationship ids as the package names it.
    std::vector<std::pair<QString, QString>> rootDeclarations;
    QString relNamespace = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    std::vector<Relationship> workbookRels;
    std::vector<std::unique_ptr<SheetEntry>> sheets;
    std::vector<DefinedName> names;
    const SheetEntry* active = nullptr;
    QString pendingError;  // a sheet that could not be read when first edited

    QString contentType(const QString& part) const
    {
        for (const auto& [p, t] : overrides)
            if (p == part)
                return t;
        return QString();
    }
    int indexOf(const SheetEntry* s) const
    {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].get() == s)
                return int(i);
        return -1;
    }
    QString uniquePart(const QString& like) const
    {
        const QString folder = folderOf(like);
        QString stem = fileOf(like);
        const qsizetype dot = stem.lastIndexOf(u'.');
        const QString ext = dot < 0 ? QString() : stem.mid(dot);
        stem = stem.left(dot < 0 ? stem.size() : dot);
        while (!stem.isEmpty() && stem.back().isDigit())
            stem.chop(1);
        for (int n = 1;; ++n) {
            const QString name = folder + stem + QString::number(n) + ext;
            if (!parts.count(name))
                return name;
        }
    }
    std::set<QString> reachable() const;
    void insertSheet(std::unique_ptr<SheetEntry> sheet, int position);
    QString clonePart(const QString& part);
    bool parseWorkbook(QString* error);
    QByteArray writeWorkbook() const;
    QByteArray writeContentTypes() const;
};

std::set<QString> XlsxWorkbookData::reachable() const
{
    std::set<QString> seen;
    std::vector<QString> todo{QString()};
    while (!todo.empty()) {
        const QString part = todo.back();
        todo.pop_back();
        const QString relsPart = part.isEmpty() ? QStringLiteral("_rels/.rels") : relsPartOf(part);
        std::vector<Relationship> rels;
        if (part == workbookPart) {
            rels = workbookRels;
        } else {
            const auto it = parts.find(relsPart);
            if (it == parts.end() || !parseRels(it->second, &rels, nullptr))
                continue;
        }
        for (const Relationship& rel : rels) {
            if (rel.external)
                continue;
            const QString target = resolveTarget(part, rel.target);
            if (seen.insert(target).second)
                todo.push_back(target);
        }
    }
    return seen;
}

// Gives a new sheet (its part already in place) an id, a relationship and its tab.
void XlsxWorkbookData::insertSheet(std::unique_ptr<SheetEntry> sheet, int position)
{
    int id = 0;
    for (const auto& o : sheets)
        id = std::max(id, o->sheetId);
    sheet->sheetId = id + 1;
    sheet->relId = newRelationshipId(workbookRels);
    Relationship rel;
    rel.id = sheet->relId;
    rel.type = QLatin1String(WorksheetType);
    // Relative to the workbook part's folder, as the other sheets are.
    rel.target = sheet->part.mid(folderOf(workbookPart).size());
    workbookRels.push_back(rel);
    sheets.insert(sheets.begin() + position, std::move(sheet));
}

QString XlsxWorkbookData::clonePart(const QString& part)
{
    const QString copy = uniquePart(part);
    parts[copy] = parts.count(part) ? parts.at(part) : QByteArray();
    const QString type = contentType(part);
    if (!type.isEmpty())
        overrides.emplace_back(copy, type);
    const auto relsIt = parts.find(relsPartOf(part));
    if (relsIt != parts.end()) {
        std::vector<Relationship> rels;
        parseRels(relsIt->second, &rels, nullptr);
        for (Relationship& rel : rels) {
            // Pictures are shared; drawings, charts, comments and printer settings belong to
            // one sheet each.
            if (rel.external || typeIs(rel.type, "image") || typeIs(rel.type, "hyperlink"))
                continue;
            const QString target = resolveTarget(part, rel.target);
            if (!parts.count(target))
                continue;
            const QString cloned = clonePart(target);
            rel.target = rel.target.left(rel.target.lastIndexOf(u'/') + 1) + fileOf(cloned);
        }
        parts[relsPartOf(copy)] = writeRels(rels);
    }
    return copy;
}

bool XlsxWorkbookData::parseWorkbook(QString* error)
{
    QXmlStreamReader r(parts[workbookPart]);
    prepareReader(r);
    int depth = 0;
    // The workbook's views come before its sheets: the active tab is looked up once both are read.
    int activeTab = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            --depth;
            continue;
        }
        if (!r.isStartElement())
            continue;
        ++depth;
        // Its own string: the name is still needed after echoElement has read past the element.
        const QString name = elementName(r);
        if (depth == 1) {
            if (name != u"workbook")
                break;
            workbookRootName = utf8(r.qualifiedName().toString());
            appendStartTag(r, workbookRoot);
            rootDeclarations = declarationsOf(r);
            continue;
        }
        if (name == u"sheets") {
            workbookItems.emplace_back("sheets", std::string());
            while (r.readNextStartElement()) {
                auto s = std::make_unique<SheetEntry>();
                s->declarations = declarationsOf(r);
                QString relAttribute;
                for (const QXmlStreamAttribute& a : r.attributes()) {
                    if (a.qualifiedName() == u"name")
                        s->name = a.value().toString();
                    else if (a.qualifiedName() == u"sheetId")
                        s->sheetId = a.value().toInt();
                    else if (localName(a.qualifiedName()) == u"id" && a.qualifiedName().contains(u':')) {
                        s->relId = a.value().toString();
                        relAttribute = a.qualifiedName().toString();
                        const QString prefix = relAttribute.section(u':', 0, 0);
                        if (const QString uri = namespaceOf(prefix, {&s->declarations, &rootDeclarations}); !uri.isEmpty())
                            relNamespace = uri;
                    }
                }
                s->attributes = attributesText(r, {u"name", u"sheetId", QStringView(relAttribute)});
                for (const Relationship& rel : workbookRels)
                    if (rel.id == s->relId)
                        s->part = resolveTarget(workbookPart, rel.target);
                if (s->part.isEmpty() || !parts.count(s->part)) {
                    setError(error, QStringLiteral("シート「%1」の中身がありません").arg(s->name));
                    return false;
                }
                sheets.push_back(std::move(s));
                r.skipCurrentElement();
            }
            --depth;
        } else if (name == u"definedNames") {
            workbookItems.emplace_back("definedNames", std::string());
            while (r.readNextStartElement()) {
                DefinedName n;
                const QString local = r.attributes().value(QLatin1String("localSheetId")).toString();
                const int localId = local.isEmpty() ? -1 : local.toInt();
                n.local = localId >= 0 && localId < int(sheets.size()) ? sheets[size_t(localId)].get() : nullptr;
                n.attributes = attributesText(r, {u"localSheetId"});
                n.text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                names.push_back(std::move(n));
            }
            --depth;
        } else {
            std::string text;
            echoElement(r, text);
            --depth;
            if (name == u"bookViews") {
                QXmlStreamReader v(QByteArray::fromStdString(text));
                prepareReader(v);
                while (v.readNextStartElement()) {
                    if (isElement(v, u"workbookView")) {
                        activeTab = v.attributes().value(QLatin1String("activeTab")).toInt();
                        break;
                    }
                }
            }
            workbookItems.emplace_back(utf8(name), std::move(text));
        }
    }
    if (r.hasError()) {
        setError(error, QStringLiteral("%1: %2").arg(workbookPart, readerError(r)));
        return false;
    }
    if (workbookRoot.empty() || sheets.empty()) {
        setError(error, QStringLiteral("Excel ブックではありません (シートがありません)"));
        return false;
    }
    active = activeTab >= 0 && activeTab < int(sheets.size()) ? sheets[size_t(activeTab)].get() : sheets.front().get();
    return true;
}

QByteArray XlsxWorkbookData::writeWorkbook() const
{
    std::string out = Declaration;
    out += workbookRoot + '>';
    const int activeTab = std::max(0, indexOf(active));
    auto bookViews = [&] {
        return "<bookViews><workbookView activeTab=\"" + std::to_string(activeTab) + "\"/></bookViews>";
    };
    const bool hasViews = std::any_of(workbookItems.begin(), workbookItems.end(),
                                      [](const auto& i) { return i.first == "bookViews"; });
    bool calcDone = false;
    static const std::set<std::string> afterCalc{"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                                                 "smartTagTypes", "webPublishing", "fileRecoveryPr",
                                                 "webPublishObjects", "extLst"};
    for (const auto& [name, text] : workbookItems) {
        if (!calcDone && afterCalc.count(name)) {
            out += "<calcPr fullCalcOnLoad=\"1\"/>";
            calcDone = true;
        }
        if (name == "sheets") {
            if (!hasViews)
                out += bookViews();
            out += "<sheets>";
            for (const auto& s : sheets) {
                out += "<sheet name=\"";
                appendEscaped(out, s->name);
                out += "\" sheetId=\"" + std::to_string(s->sheetId) + '"' + s->attributes;
                // The relationship id under a prefix bound to its namespace where the element
                // stands: its own declaration, else the workbook's; a sheet that has neither (one
                // added to a workbook whose sheets declare it each) declares it itself.
                QString prefix = prefixOf(relNamespace, s->declarations);
                if (prefix.isEmpty()) {
                    prefix = prefixOf(relNamespace, rootDeclarations);
                    if (!prefix.isEmpty() && namespaceOf(prefix, {&s->declarations}) != QString())
                        prefix.clear();  // the sheet binds that prefix to something else
                }
                if (prefix.isEmpty()) {
                    prefix = QStringLiteral("r");
                    for (int n = 1; !namespaceOf(prefix, {&s->declarations}).isEmpty(); ++n)
                        prefix = QStringLiteral("r%1").arg(n);
                    out += " xmlns:" + utf8(prefix) + "=\"";
                    appendEscaped(out, relNamespace);
                    out += '"';
                }
                out += ' ' + utf8(prefix) + ":id=\"";
                appendEscaped(out, s->relId);
                out += "\"/>";
            }
            out += "</sheets>";
        } else if (name == "definedNames") {
            if (names.empty())
                continue;
            out += "<definedNames>";
            for (const DefinedName& n : names) {
                out += "<definedName" + n.attributes;
                if (n.local)
                    out += " localSheetId=\"" + std::to_string(indexOf(n.local)) + '"';
                out += '>';
                appendEscaped(out, n.text);
                out += "</definedName>";
            }
            out += "</definedNames>";
        } else if (name == "bookViews") {
            // The first view shows the active sheet; the first tab shown must exist.
            QXmlStreamReader r(QByteArray::fromStdString(text));
            prepareReader(r);
            std::string views;
            bool first = true;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    views += '<' + utf8(r.qualifiedName().toString());
                    if (isElement(r, u"workbookView") && first) {
                        views += attributesText(r, {u"activeTab", u"firstSheet"});
                        views += " activeTab=\"" + std::to_string(activeTab) + '"';
                        first = false;
                    } else {
                        views += attributesText(r);
                    }
                    views += '>';
                } else if (r.isEndElement()) {
                    views += "</" + utf8(r.qualifiedName().toString()) + '>';
                }
            }
            out += views;
        } else if (name == "calcPr") {
            QXmlStreamReader r(QByteArray::fromStdString(text));
            prepareReader(r);
            r.readNextStartElement();
            out += '<' + utf8(r.qualifiedName().toString()) + attributesText(r, {u"fullCalcOnLoad"})
                + " fullCalcOnLoad=\"1\"/>";
            calcDone = true;
        } else {
            out += text;
        }
    }
    if (!calcDone)
        out += "<calcPr fullCalcOnLoad=\"1\"/>";
    out += "</" + workbookRootName + '>';
    return QByteArray::fromStdString(out);
}

QByteArray XlsxWorkbookData::writeContentTypes() const
{
    std::string out = Declaration;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& [ext, type] : defaults) {
        out += "<Default Extension=\"";
        appendEscaped(out, ext);
        out += "\" ContentType=\"";
        appendEscaped(out, type);
        out += "\"/>";
    }
    for (const auto& [part, type] : overrides) {
        if (!parts.count(part))
            continue;
        out += "<Override PartName=\"/";
        appendEscaped(out, part);
        out += "\" ContentType=\"";
        appendEscaped(out, type);
        out += "\"/>";
    }
    out += "</Types>";
    return QByteArray::fromStdString(out);
}

}  // namespace detail

using detail::SheetEntry;

// ---- opening ------------------------------------------------------------------------------------

XlsxWorkbook::XlsxWorkbook() : d(std::make_unique<detail::XlsxWorkbookData>()) {}
XlsxWorkbook::~XlsxWorkbook() = default;

static bool readPackage(const QString& fileName, std::map<QString, QByteArray>* parts, QString* error)
{
    const ZipApi& z = zipApi();
    if (!z.error.isEmpty()) {
        setError(error, z.error);
        return false;
    }
    // Opened once, without waiting: a FIFO or a device named as a workbook would block the
    // reader until something wrote to it, and what is checked here is what is read below.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QStringLiteral("ファイルを開けません: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("ファイルを開けません: 通常のファイルではありません"));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char magic[8] = {};
    const ssize_t got = ::pread(fd, magic, sizeof magic, 0);
    if ((got == ssize_t(sizeof magic) && std::memcmp(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", sizeof magic) == 0)
        || fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
        ::close(fd);
        setError(error, QStringLiteral("Excel 97-2003 形式 (.xls) のブックは扱えません。.xlsx 形式で保存し直して下さい。"));
        return false;
    }
    int code = 0;
    zip_t* zip = z.zip_fdopen(fd, ZIP_CHECKCONS, &code);
    if (!zip) {
        ::close(fd);
        zip_error_t e;
        z.zip_error_init_with_code(&e, code);
        setError(error, QStringLiteral("Excel ブックではありません (%1)").arg(QString::fromLocal8Bit(z.zip_error_strerror(&e))));
        z.zip_error_fini(&e);
        return false;
    }
    const zip_int64_t count = z.zip_get_num_entries(zip, 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = z.zip_get_name(zip, zip_uint64_t(i), 0);
        zip_stat_t st;
        z.zip_stat_init(&st);
        if (!name || z.zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0) {
            setError(error, QStringLiteral("ブックが壊れています: %1").arg(QString::fromLocal8Bit(z.zip_strerror(zip))));
            z.zip_discard(zip);
            return false;
        }
        QString part = QString::fromUtf8(name);
        if (part.endsWith(u'/'))
            continue;
        // The sizes are the directory's word: a part that inflates beyond its stated size fails
        // its read below, so no more than is checked here is ever held.
        const bool sized = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE);
        const qint64 size = sized ? qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 62)) : 0;
        total += size;
        QString refused;
        if (!sized)
            refused = QStringLiteral("ブックが壊れています: %1: 大きさが分かりません").arg(part);
        else if (size > XlsxWorkbook::MaxPartBytes)
            refused = QStringLiteral("ブックの中の %1 は展開すると %2 MB になるため、開けません (上限 %3 MB)。")
                          .arg(part)
                          .arg(size >> 20)
                          .arg(XlsxWorkbook::MaxPartBytes >> 20);
        else if (total > XlsxWorkbook::MaxPackageBytes)
            refused = QStringLiteral("ブックの中身は展開すると %1 MB を超えるため、開けません。")
                          .arg(XlsxWorkbook::MaxPackageBytes >> 20);
        else if (size > (qint64(1) << 20) && size / XlsxWorkbook::MaxExpansion > qint64(st.comp_size))
            refused = QStringLiteral("ブックの中の %1 は圧縮された %2 バイトが %3 MB に展開される不自然な圧縮のため、"
                                     "開けません。")
                          .arg(part)
                          .arg(qint64(st.comp_size))
                          .arg(size >> 20);
        if (!refused.isEmpty()) {
            setError(error, refused);
            z.zip_discard(zip);
            return false;
        }
        QByteArray data;
        data.resize(qsizetype(st.size));
        zip_file_t* f = z.zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_int64_t got = f ? z.zip_fread(f, data.data(), st.size) : -1;
        // The check value is compared once the end has been read.
        char extra;
        if (f && got == zip_int64_t(st.size) && z.zip_fread(f, &extra, 1) != 0)
            got = -1;
        if (!f || got != zip_int64_t(st.size)) {
            setError(error, QStringLiteral("ブックが壊れています: %1: %2")
                                .arg(part, QString::fromLocal8Bit(f ? z.zip_file_strerror(f) : z.zip_strerror(zip))));
            if (f)
                z.zip_fclose(f);
            z.zip_discard(zip);
            return false;
        }
        z.zip_fclose(f);
        (*parts)[part] = std::move(data);
    }
    z.zip_discard(zip);
    return true;
}

static bool parseContentTypes(const QByteArray& xml, detail::XlsxWorkbookData* d, QString* error)
{
    QXmlStreamReader r(xml);
    prepareReader(r);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (isElement(r, u"Default"))
            d->defaults.emplace_back(a.value(QLatin1String("Extension")).toString(),
                                     a.value(QLatin1String("ContentType")).toString());
        else if (isElement(r, u"Override"))
            d->overrides.emplace_back(a.value(QLatin1String("PartName")).toString().mid(1),
                                      a.value(QLatin1String("ContentType")).toString());
    }
    if (r.hasError()) {
        setError(error, QStringLiteral("[Content_Types].xml: %1").arg(readerError(r)));
        return false;
    }
    return true;
}

static bool loadParts(std::map<QString, QByteArray> parts, detail::XlsxWorkbookData* d, QString* error)
{
    const QString notBook = QStringLiteral("Excel ブックではありません");
    d->parts = std::move(parts);
    if (!d->parts.count(QStringLiteral("[Content_Types].xml")) || !d->parts.count(QStringLiteral("_rels/.rels"))) {
        setError(error, notBook);
        return false;
    }
    if (!parseContentTypes(d->parts[QStringLiteral("[Content_Types].xml")], d, error))
        return false;
    std::vector<Relationship> root;
    if (!parseRels(d->parts[QStringLiteral("_rels/.rels")], &root, error))
        return false;
    for (const Relationship& rel : root)
        if (typeIs(rel.type, "officeDocument"))
            d->workbookPart = resolveTarget(QString(), rel.target);
    if (d->workbookPart.isEmpty() || !d->parts.count(d->workbookPart)) {
        setError(error, notBook);
        return false;
    }
    const QString relsPart = relsPartOf(d->workbookPart);
    if (d->parts.count(relsPart) && !parseRels(d->parts[relsPart], &d->workbookRels, error))
        return false;
    if (!d->parseWorkbook(error))
        return false;
    // The calculation chain names cells by position; copies and writes make it wrong, and a
    // spreadsheet rebuilds it (with a full recalculation) when it is missing.
    std::erase_if(d->workbookRels, [](const Relationship& r) { return typeIs(r.type, "calcChain"); });
    d->reachableAtOpen = d->reachable();
    d->reachableAtOpen.insert(d->workbookPart);
    return true;
}

bool XlsxWorkbook::open(const QString& fileName, QString* error)
{
    std::map<QString, QByteArray> parts;
    if (!readPackage(fileName, &parts, error))
        return false;
    auto data = std::make_unique<detail::XlsxWorkbookData>();
    if (!loadParts(std::move(parts), data.get(), error))
        return false;
    d = std::move(data);
    return true;
}

void XlsxWorkbook::createNew(const QString& sheetName)
{
    const QString name = sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName;
    std::string sheetNameXml;
    appendEscaped(sheetNameXml, name);
    const std::string ns = "http://schemas.openxmlformats.org/";
    std::map<QString, QByteArray> parts;
    auto put = [&](const char* part, const std::string& xml) {
        parts[QLatin1String(part)] = QByteArray::fromStdString(Declaration + xml);
    };
    put("[Content_Types].xml",
        "<Types xmlns=\"" + ns + "package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + WorksheetContentType + "\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>");
    put("_rels/.rels",
        "<Relationships xmlns=\"" + ns + "package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + ns + "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>");
    put("xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"" + ns + "package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + WorksheetType + "\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + ns + "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "</Relationships>");
    put("xl/workbook.xml",
        "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns + "officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
        "<sheets><sheet name=\"" + sheetNameXml + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
        "<calcPr fullCalcOnLoad=\"1\"/></workbook>");
    put("xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns + "officeDocument/2006/relationships\">"
        "<dimension ref=\"A1\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/></worksheet>");
    put("xl/styles.xml",
        "<styleSheet xmlns=\"" + ns + "spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>");
    auto data = std::make_unique<detail::XlsxWorkbookData>();
    QString error;
    loadParts(std::move(parts), data.get(), &error);
    Q_ASSERT(error.isEmpty());
    d = std::move(data);
}

// ---- sheets -------------------------------------------------------------------------------------

int XlsxWorkbook::sheetCount() const
{
    return int(d->sheets.size());
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const auto& s : d->sheets)
        names += s->name;
    return names;
}

int XlsxWorkbook::sheetIndex(const QString& name) const
{
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString XlsxWorkbook::sheetNameError(const QString& name, int except) const
{
    if (name.isEmpty())
        return QStringLiteral("シート名を入力して下さい。");
    if (name.size() > MaxSheetName)
        return QStringLiteral("シート名「%1」は %2 文字を超えています。").arg(name).arg(MaxSheetName);
    for (const QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            return QStringLiteral("シート名「%1」には次の文字を使えません: [ ] : * ? / \\").arg(name);
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("シート名「%1」の先頭と末尾には ' を使えません。").arg(name);
    const int other = sheetIndex(name);
    if (other >= 0 && other != except)
        return QStringLiteral("シート名「%1」は既にあります。").arg(name);
    return QString();
}

bool XlsxWorkbook::loadSheet(int index, QString* error)
{
    SheetEntry& s = *d->sheets[size_t(index)];
    if (s.model)
        return true;
    auto model = std::make_unique<detail::XlsxSheet>();
    QString e;
    if (!model->read(d->parts[s.part], &e)) {
        e = QStringLiteral("シート「%1」を読めません: %2").arg(s.name, e);
        if (d->pendingError.isEmpty())
            d->pendingError = e;
        setError(error, e);
        return false;
    }
    s.model = std::move(model);
    return true;
}

static bool validIndex(const std::vector<std::unique_ptr<SheetEntry>>& sheets, int i, QString* error)
{
    if (i >= 0 && i < int(sheets.size()))
        return true;
    setError(error, QStringLiteral("シート番号 %1 はありません。").arg(i));
    return false;
}

bool XlsxWorkbook::addSheet(int position, const QString& name, QString* error)
{
    if (const QString e = sheetNameError(name); !e.isEmpty()) {
        setError(error, e);
        return false;
    }
    position = std::clamp(position, 0, sheetCount());
    auto s = std::make_unique<SheetEntry>();
    s->name = name;
    s->part = d->uniquePart(QStringLiteral("xl/worksheets/sheet1.xml"));
    d->parts[s->part] = QByteArray(Declaration)
        + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
          "<sheetData/></worksheet>";
    d->overrides.emplace_back(s->part, QLatin1String(WorksheetContentType));
    d->insertSheet(std::move(s), position);
    return true;
}

bool XlsxWorkbook::copySheet(int from, int position, const QString& name, QString* error)
{
    if (!validIndex(d->sheets, from, error))
        return false;
    if (const QString e = sheetNameError(name); !e.isEmpty()) {
        setError(error, e);
        return false;
    }
    if (!loadSheet(from, error))
        return false;
    const SheetEntry& source = *d->sheets[size_t(from)];
    position = std::clamp(position, 0, sheetCount());
    auto s = std::make_unique<SheetEntry>();
    s->name = name;
    s->part = d->clonePart(source.part);
    s->model = std::make_unique<detail::XlsxSheet>(*source.model);
    s->attributes = source.attributes;
    s->declarations = source.declarations;
    s->selectedRow = source.selectedRow;
    s->selectedColumn = source.selectedColumn;
    // Names of the sheet (its print area, print titles, filters) come along, naming the copy.
    std::vector<detail::DefinedName> copies;
    for (const detail::DefinedName& n : d->names) {
        if (n.local != &source)
            continue;
        detail::DefinedName c = n;
        c.local = s.get();
        c.text = xlsxref::renameSheetInFormula(n.text, source.name, xlsxref::quotedSheetName(name));
        copies.push_back(std::move(c));
    }
    d->names.insert(d->names.end(), copies.begin(), copies.end());
    d->insertSheet(std::move(s), position);
    return true;
}

bool XlsxWorkbook::deleteSheet(int index, QString* error)
{
    if (!validIndex(d->sheets, index, error))
        return false;
    if (sheetCount() == 1) {
        setError(error, QStringLiteral("ブックの最後のシートは削除できません。"));
        return false;
    }
    const SheetEntry* s = d->sheets[size_t(index)].get();
    const QString name = s->name;
    std::erase_if(d->names, [&](const detail::DefinedName& n) { return n.local == s; });
    for (detail::DefinedName& n : d->names)
        n.text = xlsxref::renameSheetInFormula(n.text, name, QStringLiteral("#REF"));
    std::erase_if(d->workbookRels, [&](const Relationship& r) { return r.id == s->relId; });
    if (d->active == s)
        d->active = d->sheets[size_t(index == 0 ? 1 : index - 1)].get();
    d->sheets.erase(d->sheets.begin() + index);
    return true;
}

bool XlsxWorkbook::renameSheet(int index, const QString& name, QString* error)
{
    if (!validIndex(d->sheets, index, error))
        return false;
    if (const QString e = sheetNameError(name, index); !e.isEmpty()) {
        setError(error, e);
        return false;
    }
    SheetEntry& s = *d->sheets[size_t(index)];
    for (detail::DefinedName& n : d->names)
        n.text = xlsxref::renameSheetInFormula(n.text, s.name, xlsxref::quotedSheetName(name));
    s.name = name;
    return true;
}

int XlsxWorkbook::activeSheet() const
{
    return d->indexOf(d->active);
}

void XlsxWorkbook::setActiveSheet(int index)
{
    if (index >= 0 && index < sheetCount())
        d->active = d->sheets[size_t(index)].get();
}

void XlsxWorkbook::setSelectedCell(int sheet, int row, int column)
{
    if (sheet < 0 || sheet >= sheetCount())
        return;
    d->sheets[size_t(sheet)]->selectedRow = row;
    d->sheets[size_t(sheet)]->selectedColumn = column;
}

// ---- cells --------------------------------------------------------------------------------------

bool XlsxWorkbook::copyBlock(int sheet, int top, int left, int rows, int columns, int row, int column, QString* error)
{
    if (!validIndex(d->sheets, sheet, error))
        return false;
    const auto inside = [](int r, int c) { return r >= 0 && c >= 0 && r < MaxRows && c < MaxColumns; };
    if (rows < 1 || columns < 1 || !inside(top, left) || !inside(top + rows - 1, left + columns - 1)
        || !inside(row, column) || !inside(row + rows - 1, column + columns - 1)) {
        setError(error, QStringLiteral("コピーする範囲がシートの外にはみ出します。"));
        return false;
    }
    if (!loadSheet(sheet, error))
        return false;
    d->sheets[size_t(sheet)]->model->copyBlock({top, left, top + rows - 1, left + columns - 1}, row, column);
    return true;
}

// Text cut to XlsxWorkbook::MaxCellText, never between the halves of a surrogate pair.
static QString cellText(const QString& text)
{
    if (text.size() <= XlsxWorkbook::MaxCellText)
        return text;
    QString value = text.left(XlsxWorkbook::MaxCellText);
    if (value.back().isHighSurrogate())
        value.chop(1);
    return value;
}

bool XlsxWorkbook::writeText(int sheet, int row, int column, const QString& text)
{
    if (sheet < 0 || sheet >= sheetCount() || !loadSheet(sheet, nullptr))
        return false;
    d->sheets[size_t(sheet)]->model->setText(row, column, cellText(text));
    return text.size() > MaxCellText;
}

void XlsxWorkbook::writeNumber(int sheet, int row, int column, double value)
{
    if (sheet < 0 || sheet >= sheetCount() || !loadSheet(sheet, nullptr))
        return;
    d->sheets[size_t(sheet)]->model->setNumber(row, column, value);
}

bool XlsxWorkbook::writeBlock(int sheet, int top, int left, int rows, int columns,
                              const std::vector<XlsxValue>& values, QString* error)
{
    if (!validIndex(d->sheets, sheet, error))
        return false;
    if (rows < 1 || columns < 1 || top < 0 || left < 0 || top + rows > MaxRows || left + columns > MaxColumns) {
        setError(error, QStringLiteral("書き込む範囲がシートの外にはみ出します。"));
        return false;
    }
    if (!loadSheet(sheet, error))
        return false;
    detail::XlsxSheet& s = *d->sheets[size_t(sheet)]->model;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t i = size_t(r) * size_t(columns) + size_t(c);
            const XlsxValue& v = i < values.size() ? values[i] : XlsxValue();
            if (const double* n = std::get_if<double>(&v))
                s.setNumber(top + r, left + c, *n);
            else if (const QString* t = std::get_if<QString>(&v))
                s.setText(top + r, left + c, cellText(*t));
            else
                s.setBlank(top + r, left + c);
        }
    }
    return true;
}

void XlsxWorkbook::setColumnWidth(int sheet, int column, double width)
{
    if (sheet < 0 || sheet >= sheetCount() || column < 0 || column >= MaxColumns || !loadSheet(sheet, nullptr))
        return;
    d->sheets[size_t(sheet)]->model->setColumnWidth(column, width);
}

// ---- saving -------------------------------------------------------------------------------------

bool XlsxWorkbook::save(const QString& fileName, QString* error)
{
    if (!d->pendingError.isEmpty()) {
        setError(error, d->pendingError);
        return false;
    }
    const ZipApi& z = zipApi();
    if (!z.error.isEmpty()) {
        setError(error, z.error);
        return false;
    }
    // A sheet is written anew when it was edited, or when its tab selection must change. Its
    // text goes to a temporary file that the zip library reads while it writes the package.
    std::map<QString, std::unique_ptr<QTemporaryFile>> sheetXml;
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        SheetEntry& s = *d->sheets[i];
        const bool active = d->active == &s;
        if (!s.model) {
            const QByteArray& raw = d->parts[s.part];
            const bool selected = raw.contains("tabSelected=\"1\"") || raw.contains("tabSelected=\"true\"");
            if (selected == active && s.selectedRow < 0)
                continue;
            if (!loadSheet(int(i), error))
                return false;
        }
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open()) {
            setError(error, QStringLiteral("ブックを保存できません: %1").arg(file->errorString()));
            return false;
        }
        const bool written = s.model->write(active, s.selectedRow, s.selectedColumn, [&](std::string& Text) {
            return file->write(Text.data(), qint64(Text.size())) == qint64(Text.size());
        });
        if (!written || !file->flush()) {
            setError(error, QStringLiteral("ブックを保存できません: %1").arg(file->errorString()));
            return false;
        }
        sheetXml[s.part] = std::move(file);
    }
    d->parts[d->workbookPart] = d->writeWorkbook();
    d->parts[relsPartOf(d->workbookPart)] = writeRels(d->workbookRels);

    // Parts that only the deleted sheets or the calculation chain used go; parts that nothing
    // named when the package was opened stay, as every other part does.
    const std::set<QString> now = d->reachable();
    std::set<QString> dropped;
    for (const QString& p : d->reachableAtOpen) {
        if (!now.count(p) && p != d->workbookPart) {
            dropped.insert(p);
            dropped.insert(relsPartOf(p));
        }
    }
    const QByteArray contentTypes = [&] {
        for (const QString& p : dropped)
            d->parts.erase(p);
        return d->writeContentTypes();
    }();
    // What the workbook wrote anew is read back as a spreadsheet program reads it before a byte
    // of the file is written: a part that reader refuses fails the save, never a workbook that
    // will not open reported as written.
    for (const QString& part : {d->workbookPart, relsPartOf(d->workbookPart)}) {
        if (const QString why = namespaceError(d->parts[part]); !why.isEmpty()) {
            setError(error, QStringLiteral("ブックを保存できません: %1 (%2)").arg(part, why));
            return false;
        }
    }
    if (const QString why = namespaceError(contentTypes); !why.isEmpty()) {
        setError(error, QStringLiteral("ブックを保存できません: [Content_Types].xml (%1)").arg(why));
        return false;
    }

    const QFileInfo target(fileName);
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    int code = 0;
    zip_t* zip = nullptr;
    auto failed = [&](const QString& why) {
        setError(error, QStringLiteral("ブックを保存できません: %1").arg(why));
        if (zip)
            z.zip_discard(zip);
        QFile::remove(temp);
        return false;
    };
    // A workbook of the user's data is the owner's alone from its first byte. libzip writes into
    // a file of its own beside the archive, made with the umask's mode when the archive does not
    // exist yet and with the archive's mode when it does: the archive is made first, 0600, and
    // libzip truncates it.
    {
        const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // Not ours to remove.
            setError(error, QStringLiteral("ブックを保存できません: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        const bool owned = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        if (!owned)
            return failed(QString::fromLocal8Bit(std::strerror(errno)));
    }
    zip = z.zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t e;
        z.zip_error_init_with_code(&e, code);
        const QString why = QString::fromLocal8Bit(z.zip_error_strerror(&e));
        z.zip_error_fini(&e);
        return failed(why);
    }
    auto add = [&](const QString& name, const char* data, size_t size) {
        zip_source_t* src = z.zip_source_buffer(zip, data, size, 0);
        const zip_int64_t index = src ? z.zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                z.zip_source_free(src);
            return false;
        }
        z.zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
        return true;
    };
    bool ok = add(QStringLiteral("[Content_Types].xml"), contentTypes.constData(), size_t(contentTypes.size()));
    for (const auto& [name, data] : d->parts) {
        if (name == QLatin1String("[Content_Types].xml"))
            continue;
        const auto written = sheetXml.find(name);
        if (written == sheetXml.end()) {
            ok = ok && add(name, data.constData(), size_t(data.size()));
            continue;
        }
        zip_source_t* src = z.zip_source_file(zip, QFile::encodeName(written->second->fileName()).constData(), 0, -1);
        const zip_int64_t index = src ? z.zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && src)
            z.zip_source_free(src);
        ok = ok && index >= 0 && z.zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) == 0;
    }
    if (!ok)
        return failed(QString::fromLocal8Bit(z.zip_strerror(zip)));
    if (z.zip_close(zip) != 0)
        return failed(QString::fromLocal8Bit(z.zip_strerror(zip)));
    zip = nullptr;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

}  // namespace platform
