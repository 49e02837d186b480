// The user's and the machine's options for a printer, read from the print system's options files
// without asking a print server.

#include "platform/lpoptions.h"
#include "testsupport/scopedenv.h"
#include "testsupport/writtenfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace {

// Options split at spaces, each name=value (the tests' own reading; the program's is the print
// system's).
QString valueOf(const QByteArray& options, const QByteArray& option)
{
    QString value;
    for (const QByteArray& o : options.split(' '))
        if (o.startsWith(option + '='))
            value = QString::fromUtf8(o.mid(option.size() + 1));
    return value;
}

// The machine's options file (etc/lpoptions) and the user's (home/.cups/lpoptions) in `dir`; a
// null `user` puts a pipe nobody writes in the user's file's place (a reader that opened it would
// wait for ever).
void writeOptionsFiles(const QTemporaryDir& dir, const QByteArray& machine, const QByteArray& user)
{
    ASSERT_TRUE(testsupport::writeWholeFile(dir.filePath(QStringLiteral("etc/lpoptions")), machine));
    if (user.isNull()) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home/.cups"))));
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("home/.cups/lpoptions"))).constData(), 0600), 0);
    } else {
        ASSERT_TRUE(testsupport::writeWholeFile(dir.filePath(QStringLiteral("home/.cups/lpoptions")), user));
    }
}

} // namespace

TEST(LpOptions, TakesThePrintersOwnLineAsThePrintSystemReadsIt)
{
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray options;  // of printer "Lab"
    };
    const std::vector<Case> cases{
        {"a Dest line", "Dest Office media=A4\nDest Lab media=Letter\n", "media=Letter"},
        {"a Default line", "Default Lab sides=two-sided-long-edge media=A5", "sides=two-sided-long-edge media=A5"},
        {"words and names in any case", "DEST lab media=A4\n", "media=A4"},
        {"spaces, tabs and CR LF", "  Dest\tLab    media=A4  \r\n", "media=A4"},
        {"an instance's line is not the printer's", "Dest Lab/draft media=A5\nDest Lab media=A4\n", "media=A4"},
        {"the first line that names it", "Dest Lab media=A4\nDefault Lab media=A5\n", "media=A4"},
        {"the first line names no option", "Default Lab\nDest Lab media=A5\n", ""},
        {"comments", "# Dest Lab media=A3\nDest Lab media=A4 # was A3\n", "media=A4"},
        {"a # behind a backslash", "Dest Lab media=a\\#b\n", "media=a#b"},
        {"another printer only", "Dest Office media=A4\nDest Labor media=A4\nDest LabX/Lab media=A4\n", ""},
        {"words that are not Dest or Default", "Destination Lab media=A4\nLab media=A4\nDefaultLab media=A4\n", ""},
        {"no name", "Dest\nDest  \n", ""},
        {"an empty file", "", ""},
        {"no line end at the end", "Dest Lab media=A4", "media=A4"},
        {"a NUL in a line", QByteArray("Dest Lab media=A4\0x\n", 20), QByteArray("media=A4\0x", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lpoptions::optionsOf(c.file, "Lab"), c.options);
    }
}

// The user's choice is laid over the machine's; the files are the ones the print system's library
// reads (CUPS_SERVERROOT, else /etc/cups; HOME); a file larger than the most read is read up to it.
TEST(LpOptions, TheUsersChoiceOverTheMachines)
{
    struct Case {
        const char* what;
        QByteArray machine;
        QByteArray user;
        QString media;
    };
    const QByteArray pastTheMost = QByteArray(lpoptions::kMostFileBytes, '#') + "\nDest Lab media=A3\n";
    const std::vector<Case> cases{
        {"the user's over the machine's", "Dest Lab media=A4\n", "Dest Lab media=Letter\n", QStringLiteral("Letter")},
        {"the machine's where the user names none", "Dest Lab media=A4\n", "Dest Lab sides=one-sided\n", QStringLiteral("A4")},
        {"the user's alone", "", "Default Lab media=Letter\n", QStringLiteral("Letter")},
        {"neither", "Dest Office media=A4\n", "", QString()},
        {"a line past the most read", "", pastTheMost, QString()},
        {"a pipe in the user's file's place", "Dest Lab media=A4\n", QByteArray(), QStringLiteral("A4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(writeOptionsFiles(dir, c.machine, c.user));
        const testsupport::ScopedEnv root("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))));
        const testsupport::ScopedEnv home("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        EXPECT_EQ(lpoptions::chosenFor("Lab", "media", valueOf), c.media);
    }
}

// The default printer the user's print settings name, as the print system's library finds it:
// LPDEST, else PRINTER (but "lp"), else the first Default line of the user's options file, else
// of the machine's; of an instance ("name/instance"), its printer. A file that is not a regular
// file is not read.
TEST(LpOptions, TheDefaultPrinterIsTheOneTheSettingsName)
{
    struct Case {
        const char* what;
        QByteArray lpdest;
        QByteArray printer;
        QByteArray user;  // null: a pipe nobody writes
        QByteArray machine;
        QByteArray chosen;
    };
    const std::vector<Case> cases{
        {"none named", "", "", "Dest Lab media=A4\n", "", ""},
        {"the user's Default line", "", "", "Dest Office\nDefault Lab media=A4\n", "", "Lab"},
        {"an instance's printer", "", "", "Default Lab/draft sides=two-sided-long-edge\n", "", "Lab"},
        {"the first Default line", "", "", "Default Lab\nDefault Office\n", "", "Lab"},
        {"words in any case, tabs and CR LF", "", "", "  dEfAuLt\tLab  \r\n", "", "Lab"},
        {"comments", "", "", "# Default Office\nDefault Lab # not Office\n", "", "Lab"},
        {"a Default line without a name", "", "", "Default\nDefault Lab\n", "", "Lab"},
        {"the machine's where the user's names none", "", "", "Dest Lab media=A4\n", "Default Office\n", "Office"},
        {"the user's over the machine's", "", "", "Default Lab\n", "Default Office\n", "Lab"},
        {"LPDEST over the files", "Office", "", "Default Lab\n", "", "Office"},
        {"LPDEST naming an instance", "Office/draft", "", "", "", "Office"},
        {"PRINTER where LPDEST names none", "", "Office", "Default Lab\n", "", "Office"},
        {"LPDEST over PRINTER", "Lab", "Office", "", "", "Lab"},
        {"PRINTER lp names none", "", "lp", "Default Lab\n", "", "Lab"},
        {"a pipe in the user's file's place", "", "", QByteArray(), "Default Office\n", "Office"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(writeOptionsFiles(dir, c.machine, c.user));
        const testsupport::ScopedEnv root("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))));
        const testsupport::ScopedEnv home("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        const testsupport::ScopedEnv lpdest("LPDEST", c.lpdest);
        const testsupport::ScopedEnv printer("PRINTER", c.printer);
        EXPECT_EQ(lpoptions::defaultPrinter(), c.chosen);
    }
}
