#pragma once

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"

#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

// A connection window without a server: the fields the window base reads, nothing else.
class FakeConnection : public QWidget, public IConnectionWindow {
public:
    FakeConnection(int Handle, const QString& Login) : FHandle(Handle), FLogin(Login) {}

    QWidget* Widget() override { return this; }
    int MYSID() const override { return FHandle; }
    QString SID() const override { return FLogin + QStringLiteral("/sandbox:3306"); }
    int DBVer() const override { return 800; }
    int DBVerEx() const override { return 80036; }
    bool DBAMODE() const override { return false; }
    bool IsTiDB() const override { return false; }
    QString LoginDatabase() const override { return FLogin; }
    db::Connection& dbsMain() override { throw std::logic_error("fake connection window"); }
    void ExecuteSQL(const QString&) override { throw std::logic_error("fake connection window"); }
    void ExecuteSQL(const QStringList&, bool) override { throw std::logic_error("fake connection window"); }
    db::DataSet& OpenSQL(const QString&) override { throw std::logic_error("fake connection window"); }
    db::DataSet& OpenSQL(const QString&, const QStringList&) override { throw std::logic_error("fake connection window"); }
    void GetDatabase(QStringList&) override {}
    void GetObject(QStringList&, const QString&, const QString&, const QString&) override {}
    void OpenObject(int, const QString&, const QString&, TOpenMode, bool, int, const QString&) override {}
    void ShowTree() override {}
    void SetOptionKeepAlive() override {}

private:
    int FHandle;
    QString FLogin;
};

// A main window with the task bar, the connection combo and an MDI area.
class FakeMainWindow : public QMainWindow, public IMainWindow {
public:
    FakeMainWindow()
    {
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        Combo = new QComboBox(central);
        Mdi = new QMdiArea(central);
        Bar = new QTabBar(central);
        layout->addWidget(Combo);
        layout->addWidget(Mdi, 1);
        layout->addWidget(Bar);
        setCentralWidget(central);
        resize(900, 700);
        SetMainWindow(this);
    }
    ~FakeMainWindow() override
    {
        if (MainWindow() == this)
            SetMainWindow(nullptr);
    }

    void AddConnection(IConnectionWindow* c, const QString& text)
    {
        Combo->addItem(text, QVariant::fromValue(c));
    }

    QWidget* Widget() override { return this; }
    QTabBar* pagTaskBar() override { return Bar; }
    QComboBox* cmbDBName() override { return Combo; }
    IConnectionWindow* CurrentForm() override
    {
        const int i = Combo->currentIndex();
        return i < 0 ? nullptr : Combo->itemData(i).value<IConnectionWindow*>();
    }
    QIcon imgMain(int Index) override
    {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv((Index * 37) % 360, 200, 200));
        return QIcon(p);
    }
    QFont EditorFont() override { return QFont(QStringLiteral("Noto Sans Mono CJK JP"), 11); }

    QComboBox* Combo;
    QMdiArea* Mdi;
    QTabBar* Bar;
};
