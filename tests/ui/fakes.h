#pragma once

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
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
    QWidget* OpenObject(int, const QString&, const QString&, TOpenMode, bool, int, const QString&) override { return nullptr; }
    void ShowTree() override {}
    void SetOptionKeepAlive() override {}

private:
    int FHandle;
    QString FLogin;
};

// A main window with the task bar, the connection combo and an MDI area, which it changes as
// the program's main window does on each request.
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
    IConnectionWindow* CurrentForm() override
    {
        const int i = Combo->currentIndex();
        return i < 0 ? nullptr : Combo->itemData(i).value<IConnectionWindow*>();
    }
    QIcon imgMain(int Index)
    {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv((Index * 37) % 360, 200, 200));
        return QIcon(p);
    }
    QFont EditorFont() override { return QFont(QStringLiteral("Noto Sans Mono CJK JP"), 11); }

    QMdiSubWindow* AddWindow(QWidget* Window) override { return Mdi->addSubWindow(Window); }
    QList<QWidget*> Windows() const override
    {
        QList<QWidget*> list;
        for (QMdiSubWindow* sub : Mdi->subWindowList())
            list << sub->widget();
        return list;
    }
    QWidget* FindWindow(const QMetaObject& Class, const QString& Caption, bool) const override
    {
        for (QWidget* w : Windows())
            if (Class.cast(w) && w->windowTitle() == Caption)
                return w;
        return nullptr;
    }

    int TabOf(int FormID) const
    {
        for (int i = Bar->count() - 1; i >= 0; --i)
            if (Bar->tabData(i).toInt() == FormID)
                return i;
        return -1;
    }
    void AddTaskTab(int FormID, const QString& Caption, const QString& Hint, int Image) override
    {
        const int i = Bar->addTab(Caption);
        Bar->setTabData(i, FormID);
        Bar->setTabToolTip(i, Hint);
        if (Image >= 0)
            Bar->setTabIcon(i, imgMain(Image));
        Bar->setCurrentIndex(i);
    }
    void RemoveTaskTab(int FormID) override
    {
        if (TabOf(FormID) >= 0)
            Bar->removeTab(TabOf(FormID));
    }
    void SelectTaskTab(int FormID) override
    {
        if (TabOf(FormID) >= 0)
            Bar->setCurrentIndex(TabOf(FormID));
    }
    void SetTaskTabCaption(int FormID, const QString& Caption) override
    {
        if (TabOf(FormID) >= 0)
            Bar->setTabText(TabOf(FormID), Caption);
    }
    void SetTaskTabHint(int FormID, const QString& Hint) override
    {
        if (TabOf(FormID) >= 0)
            Bar->setTabToolTip(TabOf(FormID), Hint);
    }
    void SetTaskTabImage(int FormID, int Image) override
    {
        if (TabOf(FormID) >= 0)
            Bar->setTabIcon(TabOf(FormID), imgMain(Image));
    }
    void RecolourTaskTab(int FormID) override { Recoloured << FormID; }

    int ConnectionItemCount() const override { return Combo->count(); }
    QList<QPair<QString, IConnectionWindow*>> ConnectionItems() const override
    {
        QList<QPair<QString, IConnectionWindow*>> items;
        for (int i = 0; i < Combo->count(); ++i)
            items.append({Combo->itemText(i), Combo->itemData(i).value<IConnectionWindow*>()});
        return items;
    }
    void AddConnectionItem(const QString& Text, IConnectionWindow* Connection) override
    {
        AddConnection(Connection, Text);
        Combo->setCurrentIndex(Combo->count() - 1);
    }
    void RemoveConnectionItem(IConnectionWindow* Connection) override
    {
        Combo->removeItem(Combo->findData(QVariant::fromValue(Connection)));
    }
    void SelectConnectionItem(IConnectionWindow* Connection) override
    {
        const int i = Combo->findData(QVariant::fromValue(Connection));
        if (i >= 0)
            Combo->setCurrentIndex(i);
    }
    void ConnectionActivated(IConnectionWindow* Connection) override { SelectConnectionItem(Connection); }

    void SetStatusPanelText(int, const QString& Text) override { Status = Text; }
    void SetDefMessage() override {}
    void SetLoopMessage(int NowCount, int MaxCount) override
    {
        Status = QString::number(NowCount) + QLatin1Char('/') + QString::number(MaxCount);
    }
    void ShowWorkSpace(IConnectionWindow*) override {}
    bool IsDispListChecked() const override { return false; }
    // The commands a test gives the main window: actions named as the main window's own.
    QAction* FindAction(const QString& Name) const override { return findChild<QAction*>(Name); }

    QComboBox* Combo;
    QMdiArea* Mdi;
    QTabBar* Bar;
    QList<int> Recoloured;
    QString Status;
};
