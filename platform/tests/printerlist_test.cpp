// The reader of the print server's list of printers, from answers built here by the format's
// rules: what it takes of each printer, that an answer is whole only with its end (cut anywhere,
// taken piece by piece), and what it does with damaged answers and with very many printers.

#include "platform/printerlist.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray twoBytes(qsizetype n)
{
    char b[2];
    qToBigEndian<quint16>(quint16(n), b);
    return QByteArray(b, 2);
}

QByteArray attribute(char tag, const QByteArray& name, const QByteArray& value)
{
    return QByteArray(1, tag) + twoBytes(name.size()) + name + twoBytes(value.size()) + value;
}

QByteArray withLanguage(const QByteArray& text)
{
    return twoBytes(2) + "de" + twoBytes(text.size()) + text;
}

QByteArray answerHead(quint16 status = 0)
{
    char head[8];
    qToBigEndian<quint16>(0x0200, head);
    qToBigEndian<quint16>(status, head + 2);
    qToBigEndian<quint32>(7, head + 4);
    return QByteArray(head, 8) + '\x01' + attribute(0x47, "attributes-charset", "utf-8")
           + attribute(0x48, "attributes-natural-language", "en");
}

QByteArray printerGroup(const QByteArray& name, bool isDefault = false)
{
    char type[4];
    qToBigEndian<quint32>(0x100c | (isDefault ? 0x20000 : 0), type);
    return '\x04' + attribute(0x42, "printer-name", name) + attribute(0x41, "printer-info", name + " printer")
           + attribute(0x41, "printer-location", "Room 2") + attribute(0x23, "printer-type", QByteArray(type, 4))
           + attribute(0x44, "media-default", "iso_a4_210x297mm");
}

// Two printers: the first the default one with a second paper value and a collection after its
// paper; the second with its name and description in a language of their own.
QByteArray twoPrinters()
{
    return answerHead() + printerGroup("Office", true) + attribute(0x44, "", "na_letter_8.5x11in")
           + attribute(0x34, "media-col-default", "") + attribute(0x4a, "", "printer-name") + attribute(0x37, "", "") + '\x04'
           + attribute(0x36, "printer-name", withLanguage("Lab")) + attribute(0x35, "printer-info", withLanguage("Fr\xc3\xbchst\xc3\xbc""ck"))
           + '\x03';
}

} // namespace

TEST(PrinterList, TakesEachPrintersNameTextsPaperAndTheDefaultMark)
{
    const printerlist::List list = printerlist::read(twoPrinters());
    ASSERT_TRUE(list.whole);
    EXPECT_EQ(list.status, 0);
    ASSERT_EQ(list.printers.size(), 2u);
    const printerlist::Printer office{QStringLiteral("Office"), QStringLiteral("Office printer"), QStringLiteral("Room 2"),
                                      QStringLiteral("iso_a4_210x297mm"), true};
    EXPECT_EQ(list.printers[0], office);
    const printerlist::Printer lab{QStringLiteral("Lab"), QStringLiteral("Frühstück"), QString(), QString(), false};
    EXPECT_EQ(list.printers[1], lab);
}

// Cut anywhere, the answer is whole only with its last byte, whether taken piece by piece (every
// cut into two pieces, and byte by byte) or read at once.
TEST(PrinterList, IsWholeOnlyWithItsEndHoweverItArrives)
{
    const QByteArray answer = twoPrinters();
    for (qsizetype cut = 0; cut <= answer.size(); ++cut) {
        SCOPED_TRACE(cut);
        printerlist::Arrival arrival;
        printerlist::arrived(QByteArrayView(answer).first(cut), arrival);
        EXPECT_EQ(arrival.whole, cut == answer.size());
        printerlist::arrived(answer, arrival);
        EXPECT_TRUE(arrival.whole);
        EXPECT_EQ(arrival.next, answer.size());
        const printerlist::List part = printerlist::read(QByteArrayView(answer).first(cut));
        EXPECT_EQ(part.whole, cut == answer.size());
        EXPECT_EQ(part.printers.size(), cut == answer.size() ? 2u : 0u);
    }
    printerlist::Arrival byByte;
    for (qsizetype end = 1; end <= answer.size(); ++end) {
        printerlist::arrived(QByteArrayView(answer).first(end), byByte);
        ASSERT_EQ(byByte.whole, end == answer.size()) << end;
    }
}

TEST(PrinterList, DamagedAnswersGiveNoPrinterOrOnlyWhatTheyHold)
{
    struct Case {
        const char* what;
        QByteArray answer;
        bool whole;
        QStringList names;
    };
    QByteArray longerThanThere = answerHead() + printerGroup("Office") + '\x03';
    longerThanThere[longerThanThere.indexOf("printer-info") + 12] = char(0xff);  // the value's length past the end
    const std::vector<Case> cases{
        {"no head", QByteArray("\x02\x00\x00", 3), false, {}},
        {"no end", answerHead() + printerGroup("Office"), false, {}},
        {"a length past the end", longerThanThere, false, {}},
        {"none, the server says", answerHead(0x0406) + '\x03', true, {}},
        {"a printer without a name", answerHead() + '\x04' + attribute(0x41, "printer-info", "x") + printerGroup("Lab") + '\x03',
         true, {QStringLiteral("Lab")}},
        {"a text whose language does not add up",
         answerHead() + printerGroup("Lab") + attribute(0x35, "printer-location", twoBytes(40) + "de") + '\x03', true,
         {QStringLiteral("Lab")}},
        {"printers outside a printer group", answerHead() + '\x02' + attribute(0x42, "printer-name", "Job") + '\x03', true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const printerlist::List list = printerlist::read(c.answer);
        EXPECT_EQ(list.whole, c.whole);
        QStringList names;
        for (const printerlist::Printer& p : list.printers)
            names << p.name;
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(printerlist::read(answerHead(0x0406) + '\x03').status, 0x0406);
}

// At most the most printers are taken, and it is said where there were more; the server's default
// printer is among them wherever it stands in the answer (beyond the most, it was missing).
TEST(PrinterList, TakesAtMostTheMostPrintersTheDefaultAmongThem)
{
    struct Case {
        const char* what;
        std::size_t printers;
        std::size_t defaultAt;  // where the default printer stands (past the printers: none)
        bool more;
        std::size_t defaultTakenAt;
    };
    const std::size_t most = printerlist::kMostPrinters;
    const std::vector<Case> cases{
        {"as many as the most", most, 3, false, 3},
        {"one more, the default among the first", most + 1, 3, true, 3},
        {"one more, the default the last", most + 1, most, true, most - 1},
        {"two more, the default the last", most + 2, most + 1, true, most - 1},
        {"two more, no default", most + 2, most + 2, true, most + 2},
    };
    const QByteArray one = '\x04' + attribute(0x42, "printer-name", "P");
    const QByteArray marked = '\x04' + attribute(0x42, "printer-name", "D") + attribute(0x23, "printer-type", QByteArray("\x00\x02\x00\x00", 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray answer = answerHead();
        answer.reserve(answer.size() + marked.size() * qsizetype(c.printers) + 1);
        for (std::size_t i = 0; i < c.printers; ++i)
            answer += i == c.defaultAt ? marked : one;
        answer += '\x03';
        const printerlist::List list = printerlist::read(answer);
        EXPECT_TRUE(list.whole);
        EXPECT_EQ(list.printers.size(), std::min(c.printers, most));
        EXPECT_EQ(list.more, c.more);
        for (std::size_t i = 0; i < list.printers.size(); ++i)
            if (list.printers[i].isDefault != (i == c.defaultTakenAt) || (list.printers[i].name == QStringLiteral("D")) != (i == c.defaultTakenAt))
                ADD_FAILURE() << "printer " << i << " " << list.printers[i].name.toStdString();
    }
}
