#pragma once

#include <QPointer>
#include <QStatusBar>

class QLabel;

/// The status bar of the main window and the data generator. Unlike a plain status bar it is
/// never filled with action and control hints: the status tips sent to its window are dropped,
/// and the windows set its panels themselves.
class TvlStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TvlStatusBar(QWidget* parent = nullptr);

    /// Adds a panel of Width pixels (0: it takes the free room) and returns its index.
    int AddPanel(int Width);
    int PanelCount() const { return int(FPanels.size()); }
    void SetPanelText(int Index, const QString& Text);
    QString PanelText(int Index) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void WatchWindow();

    QList<QLabel*> FPanels;
    QPointer<QWidget> FWatched;
};
