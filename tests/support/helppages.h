#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

/// Stands in for the desktop's browser while it exists: records the local pages the program
/// asks it to open instead of opening them.
class HelpPages : public QObject {
    Q_OBJECT
public:
    HelpPages();
    ~HelpPages() override;

    QList<QUrl> Opened;
    /// The file names of the opened pages, in order.
    QStringList Names() const;

public slots:
    void open(const QUrl& Url);
};
