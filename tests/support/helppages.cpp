#include "support/helppages.h"

#include <QDesktopServices>
#include <QFileInfo>

HelpPages::HelpPages()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

HelpPages::~HelpPages()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QStringList HelpPages::Names() const
{
    QStringList names;
    for (const QUrl& url : Opened)
        names << QFileInfo(url.toLocalFile()).fileName();
    return names;
}

void HelpPages::open(const QUrl& Url)
{
    Opened << Url;
}
