#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;

/// "印刷プレビュー": the pages of the print document (PrintData()) on a sheet, one at a time,
/// zoomed from 0.5 to 2.0 in steps of 0.25. It takes the main window's place while it shows.
/// Interface thread only.
class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    /// Shows the preview modally; true when the user chose Print.
    static bool ShowWindow();

    explicit TfrmPreview(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildUi();
    void UpdateActions();
    void DrawPreview();

    int FPage = 1;
    double FRate = 1.0;
    bool FShown = false;

    QToolBar* tolCmd = nullptr;
    QScrollArea* scrPreview = nullptr;
    QLabel* imgPreview = nullptr;
    QAction* actPrint = nullptr;
    QAction* actPrevPage = nullptr;
    QAction* actNextPage = nullptr;
    QAction* actZoomUp = nullptr;
    QAction* actZoomDown = nullptr;
    QAction* actExit = nullptr;
};
