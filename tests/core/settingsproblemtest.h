#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

/// A folder whose files stay readable while writing into it fails, as on a read-only or a full
/// disk. As root it is a small tmpfs mounted over the folder (remounted read-only, or filled up);
/// without root the folder loses its write permission, and a full disk becomes a file-size
/// limit of the process. Unblock() and the destructor undo it.
class UnwritableFolder {
public:
    enum Mode { ReadOnly, Full };

    explicit UnwritableFolder(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        if (geteuid() == 0)
            m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0,
                                "size=512k,mode=0700") == 0;
    }
    ~UnwritableFolder()
    {
        Unblock();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    /// False when this machine cannot make the folder so (root without mount rights cannot be
    /// refused a write by permissions).
    bool Block(Mode mode)
    {
        Unblock();
        const QByteArray p = QFile::encodeName(m_path);
        if (mode == ReadOnly) {
            if (m_mounted)
                m_blocked = ::mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            else if (geteuid() != 0)
                m_blocked = QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        } else if (m_mounted) {
            QFile filler(m_path + QStringLiteral("/.filler"));
            m_blocked = filler.open(QIODevice::WriteOnly);
            const QByteArray chunk(4096, 'f');
            while (m_blocked && filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        } else {
            getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = m_oldLimit;
            lim.rlim_cur = 1;
            m_blocked = m_limited = setrlimit(RLIMIT_FSIZE, &lim) == 0;
        }
        m_mode = mode;
        return m_blocked;
    }

    void Unblock()
    {
        if (!m_blocked)
            return;
        m_blocked = false;
        const QByteArray p = QFile::encodeName(m_path);
        if (m_limited) {
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
            m_limited = false;
        } else if (m_mode == ReadOnly && m_mounted) {
            ::mount(nullptr, p.constData(), nullptr, MS_REMOUNT, nullptr);
        } else if (m_mode == ReadOnly) {
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            QFile::remove(m_path + QStringLiteral("/.filler"));
        }
    }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_blocked = false;
    bool m_limited = false;
    Mode m_mode = ReadOnly;
    struct rlimit m_oldLimit {};
    void (*m_oldHandler)(int) = SIG_DFL;
};

/// Answers every message box that comes up while it lives and keeps their texts.
class MessageBoxWatcher {
public:
    MessageBoxWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            auto* text = w && w->isVisible() ? w->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
            if (!text)
                return;
            Texts << text->text();
            if (auto* button = w->findChild<QPushButton*>())
                button->click();
        });
        m_timer.start();
    }

    QStringList Texts;

private:
    QTimer m_timer;
};

}  // namespace testsupport
