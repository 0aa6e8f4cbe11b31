#include "connections/fobject.h"

#include "core/imagelist.h"
#include "core/vlconst.h"

#include <QAction>
#include <QToolButton>

// Images of the object-list commands; the new-object commands carry the object type code they
// create.
static const struct {
    const char* Name;
    int Image;
} C_ACTION_IMAGES[] = {
    {"actNewTable", otTable},     {"actNewIndex", otIndex},     {"actNewView", otView},
    {"actNewProc", otProcedure},  {"actNewFunc", otFunction},   {"actNewTrigger", otTrigger},
    {"actNewConst", otConstraint}, {"actOpen", 18},             {"actOpenDefine", 18},
    {"actExec", 29},    {"actScript", 19},  {"actPrint", 99},   {"actGrant", 92},
    {"actComment", 89}, {"actDelete", 42},  {"actGrep", 25},    {"actExport", 8},
    {"actLoad", 10},    {"actCopy", 22},    {"actPaste", 23},   {"actLogon", 14},
    {"actUser", otUserAccount}, {"actStorage", otTablespace}, {"actSession", 6}, {"actLock", 7},
    {"actDatabase", otLoginDatabase}, {"actDBExport", 8},
};

void TfrmObject::SetImages()
{
    setWindowIcon(ImageIcon(95));
    for (const auto& entry : C_ACTION_IMAGES) {
        if (QAction* a = FActions.value(QLatin1String(entry.Name))) {
            a->setIcon(ImageIcon(entry.Image));
            a->setProperty("ImageIndex", entry.Image);
        }
    }
    if (btnWhere)
        btnWhere->setIcon(ImageIcon(24));
}
