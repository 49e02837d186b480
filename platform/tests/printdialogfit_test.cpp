// The program's print dialog against print servers on the loopback address that send long printer
// descriptions and names: the dialog fits the screen, whatever the server sends. Each case runs in
// a child process of its own (the print system's state is the process's).

#include "platform/printerlist.h"
#include "platform/printerlistmodel.h"
#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/writtenfile.h"

#include "shippedtexts.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::FakePrintServer;

void paintLine(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Kestavo"));
}

// A print whose dialog `poll` looks at while it is open, the printers asked for and known before
// it opens, as at every print after the first: `result` as the look left it, 9 where the printers
// never came.
int printWithPrintersKnown(QTimer& poll, const int& result)
{
    printsystem::ask();
    if (!testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 60000))
        return 9;
    poll.start(20);
    printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintLine);
    return result;
}

// Whether the widget lies wholly on the screen.
bool onScreen(const QWidget* widget, const QRect& screen)
{
    return widget && widget->isVisible() && screen.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// The tool tip Qt shows (none: null).
QLabel* tipShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && label->inherits("QTipLabel") && label->isVisible())
            return label;
    return nullptr;
}

} // namespace

// A printer whose description is 300 characters long, and one whose name is 10,000 letters long:
// the dialog is no wider than the screen and OK, Cancel and Choose… are on it (the dialog was
// 1,873 px and 3,682 px wide on a screen of 1,280 px); the long entries are elided, each whole as
// its tool tip, as plain text, and the tip Qt shows is no wider than the screen (it was one line
// of 400 characters); once chosen, the closed box has the entry's tool tip (it had none).
TEST(PrintDialog, LongPrinterNamesNeverMakeTheDialogWiderThanTheScreen)
{
    struct Case {
        const char* what;
        QString name;
    };
    const std::vector<Case> cases{
        {"a description of 300 characters", QStringLiteral("Desk ") + QString(293, QLatin1Char('d'))},
        {"a name of 10,000 letters", QString(10000, QLatin1Char('n'))},
        {"a name that looks like markup", QStringLiteral("<b>bold</b><img src=\"x\">") + QString(400, QLatin1Char('m'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakePrintServer server({}, {QStringLiteral("Office"), c.name});
        ASSERT_FALSE(server.address().isEmpty());
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            printstep::setDialogs({});
            int result = -1;
            QElapsedTimer clock;
            clock.start();
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
                if (!printers || (printers->count() < 3 && clock.elapsed() < 60000))
                    return;
                poll.stop();
                // Some turns of the loop, as a user sees it.
                testsupport::spin(100);
                const QRect screen = dialog->screen()->availableGeometry();
                const int row = printers->findData(c.name);
                const QString shown = printers->itemText(row);
                const QString tip = printers->itemData(row, Qt::ToolTipRole).toString();
                std::fprintf(stderr, "dialog %d px wide on a screen of %d px; entry %lld characters, %d px; tip %lld characters\n",
                             dialog->frameGeometry().width(), screen.width(), qlonglong(shown.size()),
                             printers->fontMetrics().horizontalAdvance(shown), qlonglong(tip.size()));
                if (const QByteArray folder = qgetenv("KESTAVO_SAVE_PICTURES"); !folder.isEmpty() && row >= 0) {
                    printers->setCurrentIndex(row);
                    dialog->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("printdialog-%1.png").arg(c.name.size())));
                }
                if (row < 0)
                    result = 1;
                else if (dialog->frameGeometry().width() > screen.width() || !screen.contains(dialog->frameGeometry()))
                    result = 2;
                else if (!onScreen(dialog->findChild<QPushButton*>(QStringLiteral("ok")), screen)
                         || !onScreen(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), screen)
                         || !onScreen(dialog->findChild<QPushButton*>(QStringLiteral("chooseFile")), screen))
                    result = 3;
                else if (!shown.contains(QChar(0x2026)) || printers->fontMetrics().horizontalAdvance(shown) > screen.width() / 2)
                    result = 4;
                // The whole entry (bounded), shown literally: a tip that looks like markup comes
                // as markup that shows the text as it is.
                else if (Qt::mightBeRichText(c.name) ? !tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"))
                                                     : !QString(tip).remove(QLatin1Char('\n')).contains(c.name.left(300)) || tip.size() > 1000)
                    result = 5;
                else {
                    // The entry's tip as the list shows it: on the screen.
                    const QPoint middle = printers->rect().center();
                    QToolTip::showText(printers->mapToGlobal(middle), tip, printers);
                    const QLabel* shownTip = tipShown();
                    std::fprintf(stderr, "tip shown %d px wide, %d px high\n", shownTip ? shownTip->width() : -1,
                                 shownTip ? shownTip->height() : -1);
                    if (!shownTip || shownTip->width() > screen.width() || shownTip->height() > screen.height())
                        result = 6;
                    else {
                        // The user chooses the long entry: the closed box shows it fitted, and
                        // the whole entry where the mouse rests on it.
                        printers->setCurrentIndex(row);
                        QHelpEvent help(QEvent::ToolTip, middle, printers->mapToGlobal(middle));
                        QApplication::sendEvent(printers, &help);
                        shownTip = tipShown();
                        std::fprintf(stderr, "closed box's tip %lld characters\n", qlonglong(printers->toolTip().size()));
                        result = printers->toolTip() == tip && shownTip && shownTip->text() == tip ? 0 : 7;
                    }
                }
                dialog->reject();
            });
            // The printers known before the dialog opens, as at every print after the first.
            return printWithPrintersKnown(poll, result);
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

namespace {

// How far the dialog's buttons stand below what is shown above them (the last row of the line
// about the server, or the form where the line is hidden), beyond the layout's spacing; and how
// much higher the dialog is than its layout needs at its width.
struct Fit {
    int band = -1;
    int extra = -1;
};
Fit fitOf(QDialog& dialog)
{
    const auto* state = dialog.findChild<QLabel*>(QStringLiteral("printServerState"));
    const auto* buttons = dialog.findChild<QWidget*>(QStringLiteral("buttons"));
    const auto* copies = dialog.findChild<QWidget*>(QStringLiteral("copies"));
    if (!state || !buttons || !copies || !dialog.layout())
        return {};
    // The line's rows as they are drawn in it, from its top.
    const QRect text = state->contentsRect();
    const int rows = state->fontMetrics()
                         .boundingRect(QRect(0, 0, text.width(), 1 << 20), int(state->alignment()) | Qt::TextWordWrap, state->text())
                         .height();
    const int above = state->isVisible() ? state->geometry().top() + text.top() + rows - 1
                                         : copies->mapTo(&dialog, QPoint(0, copies->height() - 1)).y();
    Fit fit;
    fit.band = buttons->geometry().top() - above - 1 - dialog.layout()->spacing();
    const QLayout& layout = *dialog.layout();
    fit.extra = dialog.height()
                - (layout.hasHeightForWidth() ? layout.totalHeightForWidth(dialog.width()) : layout.totalMinimumSize().height());
    return fit;
}

} // namespace

// The dialog fits what it shows each time, as it opens and as the line about the server comes
// and goes while it is open: after a dialog that said the print system's client settings are not
// read (a long line), the next one, with printers and no line, kept the height of a line with an
// empty band above OK, and one whose line went when the printers came kept its height too.
TEST(PrintDialog, TheDialogFitsWhatItShowsEachTime)
{
    // The printers are sent once the dialog was looked at while the server is asked: they arrive
    // while it is open (its line goes then).
    QTemporaryDir dir;
    const QByteArray letGo = QFile::encodeName(dir.filePath(QStringLiteral("let-go")));
    const FakePrintServer server({.answerOnceThere = letGo}, {QStringLiteral("Office"), QStringLiteral("Lab")});
    ASSERT_FALSE(server.address().isEmpty());
    const FakePrintServer refusing({.refuse = true});
    ASSERT_FALSE(refusing.address().isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home/.cups"))) && QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
    const QByteArray settings = QFile::encodeName(dir.filePath(QStringLiteral("home/.cups/client.conf")));
    ASSERT_EQ(::mkfifo(settings.constData(), 0600), 0);
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ::setenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))).constData(), 1);
        ::setenv("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))).constData(), 1);
        printstep::setDialogs({});
        testsupport_print::ShippedTexts texts("1033");
        const printstep::Job job{QStringLiteral("job"), nullptr, &texts, QPageLayout::Portrait};
        // Each dialog is looked at once it shows what `ready` waits for, some turns of the loop
        // later, as a user sees it.
        struct Look {
            const char* what;
            std::function<bool(QDialog&)> ready;
        };
        const auto line = [](QDialog& d) { return d.findChild<QLabel*>(QStringLiteral("printServerState")); };
        const auto printers = [](QDialog& d) { return d.findChild<QComboBox*>(QStringLiteral("printers")); };
        const std::vector<Look> looks{
            {"the settings not read", [&](QDialog& d) { return line(d)->isVisible() && line(d)->text().contains(QStringLiteral("client.conf")); }},
            {"the server asked", [&](QDialog& d) { return line(d)->isVisible() && printers(d)->count() == 1; }},
            {"the printers arrived while open", [&](QDialog& d) { return !line(d)->isVisible() && printers(d)->count() == 3; }},
            {"the printers known as it opens", [&](QDialog& d) { return !line(d)->isVisible() && printers(d)->count() == 3; }},
            {"the server not reached, said while open", [&](QDialog& d) { return line(d)->isVisible() && line(d)->text().contains(QStringLiteral("cannot be reached")); }},
        };
        std::size_t look = 0;
        int turns = -1;
        int result = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !line(*dialog) || look >= looks.size())
                return;
            if (getenv("DBG")) std::fprintf(stderr, "look %zu visible %d count %d h %d text %s\n", look, line(*dialog)->isVisible(), printers(*dialog)->count(), dialog->height(), qPrintable(line(*dialog)->text().left(60)));
            if (turns < 0 && looks[look].ready(*dialog))
                turns = 0;
            if (turns < 0 || ++turns < 5)
                return;
            const Fit fit = fitOf(*dialog);
            std::fprintf(stderr, "%s: dialog %d px high, band %d px, %d px more than needed\n", looks[look].what, dialog->height(),
                         fit.band, fit.extra);
            if (const QByteArray folder = qgetenv("KESTAVO_SAVE_PICTURES"); !folder.isEmpty())
                dialog->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("printdialog-fit-%1.png").arg(look)));
            if (result == 0 && (fit.band < 0 || fit.band > 2 || fit.extra < 0 || fit.extra > 2))
                result = int(look) + 1;
            turns = -1;
            // The second look is in the same dialog as the third, once the answer is let go.
            if (++look == 2)
                result = testsupport::writeWholeFile(QFile::decodeName(letGo), "") ? result : 13;
            else
                dialog->reject();
        });
        poll.start(20);
        printstep::print(job, paintLine);
        // The settings a regular file: the next print asks the server, which answers while the
        // dialog is open.
        ::unlink(settings.constData());
        if (!testsupport::writeWholeFile(QFile::decodeName(settings), "# nothing set\n"))
            return 10;
        printstep::print(job, paintLine);
        // The printers known before the next one opens.
        if (!testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 60000))
            return 11;
        printstep::print(job, paintLine);
        // A server that cannot be reached: the dialog opens while it is asked (a longer line), and
        // says so once the question ended, while it is open.
        ::setenv("CUPS_SERVER", refusing.address().constData(), 1);
        printstep::print(job, paintLine);
        return look == looks.size() ? result : 12;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// The printer box's list of a server that offers 50,000 printers opens making only the entries it
// shows (it made, and measured, the line of every printer before it showed, which held the window
// for most of a second), and every printer is reached in it: the last entry (the PDF file) and the
// first printer, chosen from the keyboard.
TEST(PrintDialog, TheListOfFiftyThousandPrintersOpensMakingOnlyTheEntriesItShows)
{
    QStringList names;
    for (std::size_t i = 0; i < printerlist::kMostPrinters; ++i)
        names << QStringLiteral("Printer-%1").arg(i, 5, 10, QLatin1Char('0'));
    const FakePrintServer server({.fewAttributes = true}, names);
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(2048, 90, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printstep::setDialogs({});
        int result = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
            if (!printers || !dialog->isVisible() || printers->count() != int(printerlist::kMostPrinters) + 1)
                return;
            poll.stop();
            const PrinterListModel& entries = PrinterListModel::shared();
            const int before = entries.linesMade();
            // Opened, an entry chosen with the keyboard, as a user does.
            int made = -1;
            const auto chooseFromTheList = [&](Qt::Key key) {
                printers->showPopup();
                const bool shown = printers->view()->isVisible();
                // Drawn as the user sees it.
                const QPixmap picture = printers->view()->window()->grab();
                if (made < 0) {
                    made = entries.linesMade() - before;
                    if (const QByteArray folder = qgetenv("KESTAVO_SAVE_PICTURES"); !folder.isEmpty()) {
                        picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("printerlist-open.png")));
                        dialog->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("printerlist-dialog.png")));
                    }
                }
                QTest::keyClick(printers->view(), key);
                QTest::keyClick(printers->view(), Qt::Key_Return);
                return shown && !printers->view()->isVisible();
            };
            const bool opened = chooseFromTheList(Qt::Key_End);
            const QString last = printers->currentData().toString();
            const bool openedAgain = chooseFromTheList(Qt::Key_Home);
            const QString first = printers->currentData().toString();
            std::fprintf(stderr, "%d lines made as the list opened; chosen: '%s', then '%s'\n", made, qPrintable(last), qPrintable(first));
            if (!opened || !openedAgain)
                result = 1;
            else if (made < 1 || made > 200)
                result = 2;
            else
                result = last.isEmpty() && first == names.front() ? 0 : 3;
            dialog->reject();
        });
        return printWithPrintersKnown(poll, result);
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}
