#pragma once

#include <functional>

class QComboBox;
class QSize;
class QToolButton;
class QVBoxLayout;
class TvlForm;

/// The bar of the windows that run a client program: 実行, 終了 and the connection combo.
struct TToolWindowBar {
    QToolButton* Exec = nullptr;
    QToolButton* Exit = nullptr;
    QComboBox* DBName = nullptr;
};

/// Adds the bar to Layout: 実行 runs OnExec and a chosen connection OnDBName, each showing what
/// they throw; 終了 runs OnExit.
TToolWindowBar AddToolWindowBar(TvlForm* Form, QVBoxLayout* Layout, const std::function<void()>& OnExec,
                                const std::function<void()>& OnDBName, const std::function<void()>& OnExit);

/// Puts Form into the main window's work area as a child window of Size, deleted when closed.
void AddToolWindowFrame(TvlForm* Form, const QSize& Size);
