// The start-up benchmark's probe, loaded into the measured program with LD_PRELOAD so that the
// program itself needs no measuring code. It answers the start dialogs at once, the same way on
// every run, and tells the benchmark when the measured window has been painted for the first time.
//
// Environment:
//   KESTAVO_PROBE_FD      the descriptor to write "shown\n" to once the window is on screen
//   KESTAVO_PROBE_WINDOW  the objectName of the top-level window to wait for
//
// Dialogs answered: the splash window "frmStart" closes as soon as it is painted (as when the user
// holds Shift at start), and the device-mode chooser "frmProgMode" is confirmed with its OK button
// on the preselected mode once painted (as when the user presses Enter).

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {

class ShownProbe : public QObject {
public:
    ShownProbe(int fd, QString window, QObject* parent)
        : QObject(parent)
        , m_fd(fd)
        , m_window(std::move(window))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || !widget->isWindow())
            return false;
        // A window is painted from the event loop that shows it, so a dialog's own loop runs.
        answerDialog(widget);
        if (!m_reported && widget->objectName() == m_window) {
            m_reported = true;
            // Once this paint is done and the window's contents are flushed.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    static void answerDialog(QWidget* widget)
    {
        const QString name = widget->objectName();
        if (name == QLatin1String("frmStart")) {
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                QTimer::singleShot(0, dialog, [dialog = QPointer<QDialog>(dialog)] {
                    if (dialog)
                        dialog->accept();
                });
        } else if (name == QLatin1String("frmProgMode")) {
            if (auto* ok = widget->findChild<QAbstractButton*>(QStringLiteral("OKButton")))
                QTimer::singleShot(0, ok, [ok = QPointer<QAbstractButton>(ok)] {
                    if (ok)
                        ok->click();
                });
        }
    }

    void report() const
    {
        static const char line[] = "shown\n";
        ssize_t written;
        do {
            written = ::write(m_fd, line, sizeof line - 1);
        } while (written < 0 && errno == EINTR);
        ::close(m_fd);
    }

    int m_fd;
    QString m_window;
    bool m_reported = false;
};

void installProbe()
{
    const QByteArray fdText = qgetenv("KESTAVO_PROBE_FD");
    bool ok = false;
    const int fd = fdText.toInt(&ok);
    if (!ok || fd < 0)
        return;
    auto* probe = new ShownProbe(fd, QString::fromLocal8Bit(qgetenv("KESTAVO_PROBE_WINDOW")),
                                 QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
