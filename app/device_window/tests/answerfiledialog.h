#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace devicewindowtest {

// Answers the next file dialog of the frame with `file`, as the user picks it there. The timer
// that waits for the dialog is returned: deleted, it answers none.
inline QPointer<QTimer> answerFileDialog(const QString& file)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        // The file chosen in place of the one the dialog proposed, and the whole path in the name
        // box: the dialog takes it whatever folder it still shows.
        dialog->selectFile(file);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start();
    return poll;
}

} // namespace devicewindowtest
