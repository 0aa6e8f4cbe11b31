#include "core/imagelist.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

struct TImageEntry {
    int Index;
    const char* Name;
};

// Image number -> picture. The numbers are fixed by the windows and by the object type codes
// (46 table, 47 index and primary-key column, 48 view, 52 procedure, 53 function, 58 trigger,
// 67 constraint, 139 column); the pictures are free to change.
static constexpr TImageEntry C_IMAGES[] = {
    {0, "network-server-database"},     // program
    {1, "server-database-login"},       // login database
    {2, "server-database"},             // database
    {3, "im-user"},                     // account
    {4, "system-users"},                // accounts
    {6, "view-process-users"},          // sessions
    {7, "object-locked"},               // locks
    {8, "document-export"},             // export
    {9, "document-import"},             // import
    {10, "document-open-data"},         // load
    {11, "text-x-sql"},                 // SQL, keyword
    {12, "text-x-script"},              // script
    {13, "view-form"},                  // tables and columns
    {14, "network-connect"},            // log on
    {15, "network-disconnect"},         // log off
    {16, "dialog-ok-apply"},            // commit, compile
    {17, "document-revert"},            // roll back
    {18, "document-open"},              // open
    {19, "document-save-as"},           // save as, script output
    {20, "edit-undo"},
    {21, "edit-cut"},
    {22, "edit-copy"},
    {23, "edit-paste"},
    {24, "edit-find"},                  // name search
    {25, "system-search"},              // full-text search
    {26, "window-duplicate"},           // cascade
    {27, "view-split-top-bottom"},      // tile one above the other
    {28, "view-split-left-right"},      // tile side by side
    {29, "system-run"},                 // execute
    {30, "go-previous"},                // previous history entry, previous page
    {31, "go-next"},                    // next history entry, next page
    {32, "arrow-right-double"},         // add every column to the right-hand list
    {33, "arrow-right"},                // add the selected columns
    {34, "arrow-left"},                 // take the selected columns back
    {35, "arrow-left-double"},          // take every column back
    {36, "arrow-up"},
    {37, "arrow-down"},
    {38, "go-top"},                     // first record
    {39, "go-bottom"},                  // last record
    {40, "edit-table-insert-row-above"}, // insert a column (a row of the column grid)
    {41, "edit-table-delete-row"},      // delete a column
    {42, "edit-delete"},
    {43, "application-exit"},           // close the window
    {44, "view-statistics"},            // measure a plan's cost
    {45, "application-vnd.ms-excel"},   // workbook output
    {46, "view-form-table"},            // table
    {47, "dialog-password"},            // index, primary-key column
    {48, "document-preview"},           // view
    {52, "code-context"},               // procedure
    {53, "code-function"},              // function
    {58, "quickopen-function"},         // trigger
    {65, "network-connect"},            // database link: test the link
    {67, "security-medium"},            // constraint
    {70, "drive-harddisk"},             // tablespace
    {72, "document-open-data"},         // a tablespace's data file
    {73, "folder"},                     // template category
    {76, "view-list-tree"},             // databases, then object types
    {77, "view-sidetree"},              // object types, then databases
    {80, "go-jump"},                    // a function's return value
    {81, "go-next-view"},               // IN parameter
    {82, "go-previous-view"},           // OUT parameter
    {83, "object-flip-horizontal"},     // INOUT parameter
    {84, "debug-step-over"},            // debugger: next line
    {85, "debug-step-into"},            // debugger: into any call
    {86, "debug-step-out"},             // debugger: back to the caller
    {87, "view-history"},               // statement history, large-value viewer
    {88, "view-pim-notes"},             // comment check
    {89, "view-pim-notes"},
    {90, "view-process-tree"},          // execution plan
    {91, "view-statistics"},            // statistics
    {92, "user-properties"},            // privileges
    {93, "code-class"},                 // cross reference
    {94, "text-plain"},                 // template
    {95, "view-list-details"},          // object list, its connection window
    {96, "view-multiple-objects"},      // dependent objects
    {97, "view-filter"},                // conditions and sort order
    {99, "document-print"},
    {100, "document-print-preview"},
    {101, "zoom-in"},                   // enlarge the preview
    {102, "zoom-out"},                  // reduce the preview
    {104, "list-add"},                  // generate data, register a favourite
    {106, "view-process-all"},          // statement capture
    {107, "view-grid"},                 // table access matrix
    {108, "utilities-system-monitor"},  // performance
    {109, "media-playback-start"},      // start a capture or replication
    {110, "media-playback-stop"},       // stop a capture or replication
    {111, "insert-table"},              // SQL builder
    {116, "dialog-password-hidden"},    // invisible index
    {118, "edit-clear-list"},           // clear conditions and sort order
    {119, "emblem-new"},
    {120, "document-swap"},             // object comparison
    {121, "help-hint"},                 // index adviser
    {124, "im-ban-user"},               // locked account
    {131, "resource-group"},
    {132, "resource-group"},            // one resource group; 131 is their list
    {134, "edit-find-replace"},         // replace
    {135, "go-down-search"},            // find next
    {136, "go-up-search"},              // find previous
    {137, "edit-clear"},                // clear the search
    {138, "edit-redo"},
    {139, "view-file-columns"},         // column
    {140, "format-justify-left"},       // format SQL
    {142, "code-block"},                // comment lines in or out
    {143, "accessories-text-editor"},   // editor options
    {144, "edit-select-all"},
    {145, "select-rectangular"},        // box selection
    {146, "format-indent-more"},
    {147, "format-indent-less"},
    {148, "media-playback-start"},      // run the key macro
    {149, "media-record"},              // record a key macro
    {150, "media-playback-stop"},       // end the recording
    {151, "configure"},                 // options
    {152, "go-jump"},                   // line jump
    {153, "go-jump-definition"},        // jump to definition
    {154, "zoom-out"},                  // to half width
    {155, "format-font-size-less"},     // to lower case
    {156, "format-font-size-more"},     // to upper case
    {157, "zoom-in"},                   // to full width
    {158, "document-new-from-template"}, // template window
    {159, "document-save"},             // save the key macro
    {160, "document-open"},             // open a key macro file
    {174, "text-csv"},                  // CSV output
    {180, "network-server"},            // server
    {181, "folder-sync"},               // replication
    {182, "configure"},                 // replication source settings
};

static constexpr int C_SIZES[] = {16, 22, 32, 48};

// The pictures are compiled into the static library; referencing the initialiser keeps them in
// every program that links it.
static void InitIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

QString ImageName(int Index)
{
    for (const TImageEntry& e : C_IMAGES)
        if (e.Index == Index)
            return QString::fromLatin1(e.Name);
    return QString();
}

QList<int> ImageIndexes()
{
    QList<int> list;
    for (const TImageEntry& e : C_IMAGES)
        list.append(e.Index);
    return list;
}

// Pictures are read when first drawn, not when an icon is made: the main window alone makes
// icons for some forty commands at start-up, and reading every size of each up front cost tens
// of milliseconds. Drawn pixmaps, per size and mode, stay in QPixmapCache.
class TvlImageEngine : public QIconEngine {
public:
    TvlImageEngine(const QString& Name, const QList<int>& Sizes) : FName(Name), FSizes(Sizes) {}

    QIconEngine* clone() const override { return new TvlImageEngine(FName, FSizes); }
    QString key() const override { return QStringLiteral("vlimage"); }
    bool isNull() override { return FSizes.isEmpty(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int s : FSizes)
            sizes.append(QSize(s, s));
        return sizes;
    }

    QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override
    {
        const int held = FileSize(Size);
        return held == 0 ? QSize() : QSize(held, held).boundedTo(Size);
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) override
    {
        const int held = FileSize(Size);
        if (held == 0 || Size.isEmpty())
            return QPixmap();
        const QSize target = QSize(held, held).boundedTo(Size);
        const QString cacheKey = QStringLiteral("vlimage:%1:%2x%3:%4")
                                     .arg(FName)
                                     .arg(target.width())
                                     .arg(target.height())
                                     .arg(int(Mode));
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm))
            return pm;
        // Named as PNG and not probed: a probe makes Qt load every image-format plugin first.
        QImageReader reader(FileName(held), "png");
        reader.setAutoDetectImageFormat(false);
        pm = QPixmap::fromImage(reader.read());
        if (pm.size() != target)
            pm = pm.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (Mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(Mode, pm, &option);
            if (!generated.isNull())
                pm = generated;
        }
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(Rect.size() * ratio, Mode, State);
        if (pm.isNull())
            return;
        pm.setDevicePixelRatio(ratio);
        const QSize shown = pm.size() / ratio;
        Painter->drawPixmap(QRect(Rect.center() - QPoint(shown.width() / 2, shown.height() / 2), shown), pm);
    }

    static QString FileName(const QString& Name, int Size)
    {
        return QStringLiteral(":/icons/%1/%2.png").arg(Size).arg(Name);
    }

private:
    QString FileName(int Size) const { return FileName(FName, Size); }

    // The smallest size held that covers the request, else the largest; 0 when none is held.
    int FileSize(const QSize& Size) const
    {
        const int wanted = std::max(Size.width(), Size.height());
        for (int s : FSizes)
            if (s >= wanted)
                return s;
        return FSizes.isEmpty() ? 0 : FSizes.last();
    }

    QString FName;
    QList<int> FSizes;
};

static QIcon NamedIcon(const QString& Name)
{
    InitIconResources();
    QList<int> sizes;
    if (!Name.isEmpty())
        for (int size : C_SIZES)
            if (QFile::exists(TvlImageEngine::FileName(Name, size)))
                sizes.append(size);
    if (sizes.isEmpty())
        return QIcon();
    return QIcon(new TvlImageEngine(Name, sizes));
}

QIcon ImageIcon(int Index)
{
    // One QIcon per number, so every list row and node of a kind shares the same pixmaps.
    static QHash<int, QIcon> cache;
    const auto it = cache.constFind(Index);
    if (it != cache.constEnd())
        return *it;
    return *cache.insert(Index, NamedIcon(ImageName(Index)));
}

QIcon MessageBoxIcon(const QString& Kind)
{
    static const QStringList kinds = {QStringLiteral("information"), QStringLiteral("question"),
                                      QStringLiteral("warning"), QStringLiteral("error")};
    if (!kinds.contains(Kind))
        return QIcon();
    return NamedIcon(QStringLiteral("dialog-") + Kind);
}
