#include "core/imagelist.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QImage Picture(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool HasVisiblePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

TEST(ImageList, EveryNumberLoadsAPictureAtListAndToolBarSizes)
{
    const QList<int> indexes = ImageIndexes();
    ASSERT_FALSE(indexes.isEmpty());
    for (int index : indexes) {
        SCOPED_TRACE(index);
        const QIcon icon = ImageIcon(index);
        ASSERT_FALSE(icon.isNull());
        // 16 for list rows, tree nodes and menus, 20 for the tool bars.
        for (int size : {16, 20}) {
            const QImage image = Picture(icon, size);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(size, size));
            EXPECT_TRUE(HasVisiblePixels(image));
        }
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    }
}

TEST(ImageList, NumbersTheWindowsUseAreThereAndKindsLookApart)
{
    // Object type codes and the images the main window, the connection window, the logon
    // dialog and the SSH dialog name.
    const int used[] = {0,  1,  2,  4,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15,  16,  17,  18,
                        19, 20, 21, 22, 23, 24, 25, 26, 27, 28,  29,  36,  37,  42,  46,  47,  48,
                        52, 53, 58, 67, 70, 76, 77, 89, 92, 95,  96,  99,  106, 107, 108, 120, 121,
                        131, 139, 143, 151, 158, 180, 181};
    for (int index : used) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(ImageName(index).isEmpty());
    }
    // Object kinds side by side in a list or the tree must not share a picture: the database
    // kinds (login and other), the server, the seven object types and the column.
    const int kinds[] = {1, 2, 46, 47, 48, 52, 53, 58, 67, 116, 139, 180};
    for (int a : kinds)
        for (int b : kinds)
            if (a < b) {
                SCOPED_TRACE(QStringLiteral("%1 / %2").arg(a).arg(b).toStdString());
                EXPECT_NE(Picture(ImageIcon(a), 16), Picture(ImageIcon(b), 16));
            }
}

// --- every image number the sources use ---------------------------------------------------------

QString WithoutComments(const QString& Text)
{
    static const QRegularExpression line(QStringLiteral("//[^\n]*"));
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString s = Text;
    s.remove(block);
    s.remove(line);
    return s;
}

// The arguments of the call whose "(" ends just before From, split at top-level commas.
QStringList CallArguments(const QString& Text, qsizetype From)
{
    QStringList out;
    QString current;
    int depth = 0;
    for (qsizetype i = From; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < Text.size() && Text.at(j) != u'"')
                j += Text.at(j) == u'\\' ? 2 : 1;
            current += Text.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0) {
                out.append(current.trimmed());
                return out;
            }
            --depth;
        } else if (c == u',' && depth == 0) {
            out.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    return out;
}

// Image numbers in an expression: its literal numbers and the object type codes it names.
void AddNumbers(const QString& Expression, const QHash<QString, int>& TypeCodes, const QString& Where,
                QHash<int, QString>& Used)
{
    static const QRegularExpression token(QStringLiteral("\\b(?:\\d+|ot[A-Z]\\w*)\\b"));
    for (const QRegularExpressionMatch& m : token.globalMatch(Expression)) {
        const QString t = m.captured();
        const int n = t.front().isDigit() ? t.toInt() : TypeCodes.value(t, -1);
        if (n >= 0 && !Used.contains(n))
            Used.insert(n, Where);
    }
}

// Every image number a control, action or node of the program is given: arguments of the
// functions, lambdas and macros that take an image number (found by their parameter's name), of
// ImageIcon, ImageRole data, image constants and the {"name", image} rows of image tables.
QHash<int, QString> ImageNumbersInSources(const QString& Root)
{
    QHash<QString, QString> files;
    QDirIterator it(Root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(path.mid(Root.size() + 1), WithoutComments(QString::fromUtf8(f.readAll())));
    }
    QHash<QString, int> typeCodes;
    static const QRegularExpression typeCode(QStringLiteral("\\b(ot\\w+)\\s*=\\s*(\\d+)"));
    for (const QRegularExpressionMatch& m : typeCode.globalMatch(files.value(QStringLiteral("core/vlconst.h"))))
        typeCodes.insert(m.captured(1), m.captured(2).toInt());

    // name -> positions of its image parameter
    QHash<QString, QSet<int>> takers{{QStringLiteral("ImageIcon"), {0}}, {QStringLiteral("imgMain"), {0}},
                                     {QStringLiteral("VL_ACTION"), {4}}};
    static const QRegularExpression declaration(QStringLiteral(
        "\\b(\\w+)\\s*(?:=\\s*\\[[^\\]]*\\]\\s*)?\\(([^()]*)\\)\\s*(?:const\\s*)?(?:override\\s*)?[{;]"));
    static const QRegularExpression imageParameter(
        QStringLiteral("^int\\s+(?:Image|image|ImageIndex)(?:\\s*=\\s*-?\\d+)?$"));
    for (const QString& text : std::as_const(files))
        for (const QRegularExpressionMatch& m : declaration.globalMatch(text)) {
            const QStringList parameters = m.captured(2).split(u',');
            for (int i = 0; i < parameters.size(); ++i)
                if (imageParameter.match(parameters[i].trimmed()).hasMatch())
                    takers[m.captured(1)].insert(i);
        }
    EXPECT_GE(takers.size(), 10);

    QHash<int, QString> used;
    static const QRegularExpression constant(QStringLiteral("\\b(?:img\\w+|C_\\w*IMA?GE?\\w*)\\s*=\\s*(\\d+)"));
    static const QRegularExpression roleData(QStringLiteral("ImageRole\\s*,\\s*([^;)]*)"));
    static const QRegularExpression imageMember(QStringLiteral("\\bint\\s+Image\\w*\\s*;"));
    static const QRegularExpression tableRow(QStringLiteral("\\{\\s*\"[^\"]*\"\\s*,\\s*([^{}]*?)\\}"));
    // One pattern for every taker's call, made once: a pattern per taker and file, each compiled
    // afresh, was most of the test's time.
    QStringList names = takers.keys();
    for (QString& name : names)
        name = QRegularExpression::escape(name);
    const QRegularExpression call(QStringLiteral("\\b(%1)\\s*\\(").arg(names.join(u'|')));
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        const QString& text = f.value();
        for (const QRegularExpressionMatch& m : call.globalMatch(text)) {
            const QStringList args = CallArguments(text, m.capturedEnd());
            for (int position : takers.value(m.captured(1)))
                if (position < args.size())
                    AddNumbers(args[position], typeCodes, f.key(), used);
        }
        for (const QRegularExpressionMatch& m : constant.globalMatch(text))
            AddNumbers(m.captured(1), typeCodes, f.key(), used);
        for (const QRegularExpressionMatch& m : roleData.globalMatch(text))
            AddNumbers(m.captured(1), typeCodes, f.key(), used);
        if (imageMember.match(text).hasMatch())
            for (const QRegularExpressionMatch& m : tableRow.globalMatch(text))
                AddNumbers(m.captured(1).section(u',', -1), typeCodes, f.key(), used);
    }
    used.remove(0);  // also "no image" in several tables; the program's own picture is checked below
    return used;
}

TEST(ImageList, EveryImageNumberTheSourcesUseHasAPicture)
{
    const QHash<int, QString> used = ImageNumbersInSources(QStringLiteral(VLM_SOURCE_DIR));
    // The scan must see the program's images, or it proves nothing: a few it has to find.
    for (int known : {29, 38, 45, 80, 116, 174})
        EXPECT_TRUE(used.contains(known)) << known;
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        SCOPED_TRACE(QStringLiteral("image %1 (%2)").arg(it.key()).arg(it.value()).toStdString());
        const QIcon icon = ImageIcon(it.key());
        // Every missing picture is listed, not only the first.
        if (icon.isNull()) {
            ADD_FAILURE() << "no picture";
            continue;
        }
        EXPECT_TRUE(HasVisiblePixels(Picture(icon, 16)));
    }
    EXPECT_FALSE(ImageIcon(0).isNull());
}

TEST(ImageList, NumbersWithoutAPictureGiveANullIcon)
{
    for (int index : {-1, 5, 71, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(ImageName(index).isEmpty());
        EXPECT_TRUE(ImageIcon(index).isNull());
    }
}

TEST(ImageList, MessageBoxSymbolsAreDistinctPictures)
{
    const QString kinds[] = {QStringLiteral("information"), QStringLiteral("question"),
                             QStringLiteral("warning"), QStringLiteral("error")};
    QList<QImage> seen;
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        const QImage image = Picture(MessageBoxIcon(kind), 32);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(HasVisiblePixels(image));
        EXPECT_FALSE(seen.contains(image));
        seen.append(image);
    }
    EXPECT_TRUE(MessageBoxIcon(QStringLiteral("stop")).isNull());
}

}  // namespace
