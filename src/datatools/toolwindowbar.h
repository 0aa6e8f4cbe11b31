#pragma once

#include <functional>

class QComboBox;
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
