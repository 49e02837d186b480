// The breaker project file: byte-exact documents, reading them back and every failure of a load.

#include "app/project/breakerproject.h"
#include "app/project/projecttext.h"
#include "platform/xmldocument.h"
#include "projectfixture.h"

#include <QSignalSpy>

#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStringEncoder>
using namespace project;

class BreakerProjectTest : public ProjectTest {
protected:
    QString save(const QString& name)
    {
        const QString p = path(name);
        EXPECT_TRUE(files.DatenSpeichern(p));
        return p;
    }
    bool load(const QString& p) { return files.DatenLaden(p, false); }
    // The 4-pole document with one piece of text changed.
    QString variant(const QString& from, const QString& to)
    {
        QString text = golden(QStringLiteral("breaker4.xml"));
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        return writeUnicode(QStringLiteral("variant.xml"), text);
    }
};

TEST_F(BreakerProjectTest, GoldenDocuments)
{
    struct Case {
        const char* golden;
        bool fourPoles;
    };
    const Case cases[] = {{"breaker3.xml", false}, {"breaker4.xml", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        c.fourPoles ? fillFourPole() : fillThreePole();
        const QString p = save(QLatin1String(c.golden));
        const QByteArray b = bytes(p);
        ASSERT_GE(b.size(), 2);
        EXPECT_EQ(b.left(2), QByteArray("\xFF\xFE", 2));
        EXPECT_EQ(unicodeText(p), golden(QLatin1String(c.golden)));
        EXPECT_EQ(messages.count(), 0);
    }
}

TEST_F(BreakerProjectTest, RoundTripGivesTheSameFileExceptTheTimeStamp)
{
    for (bool fourPoles : {false, true}) {
        fourPoles ? fillFourPole() : fillThreePole();
        const QString first = save(QStringLiteral("first.xml"));
        // Another moment and other data in between: all of it comes from the file.
        clock.advance(3600 * 1000);
        CDataLayer other;
        dl.setDeviceData(DeviceDataType{});
        dl.setComments(CommentType{});
        dl.setDiagnose(DiagnoseType{});
        control.setbRelativeTrendValues(!control.bRelativeTrendValues());
        control.setiSamplingRate(QStringLiteral("1"));
        QSignalSpy loaded(&dl, &CDataLayer::OnLoadData);
        ASSERT_TRUE(load(first));
        EXPECT_EQ(loaded.count(), 1);
        const QString second = save(QStringLiteral("second.xml"));
        EXPECT_NE(unicodeText(first), unicodeText(second));
        EXPECT_EQ(withoutStamp(unicodeText(first)), withoutStamp(unicodeText(second)));
        EXPECT_EQ(messages.count(), 0);
    }
    // Markup characters and line breaks of the comment survive.
    const CommentType c = dl.Comments();
    EXPECT_EQ(c.Bezeichnung, QStringLiteral("Pump <P1> & \"Main\""));
    EXPECT_EQ(c.Anlagenkennzeichen, QStringLiteral("O'Neill's"));
    EXPECT_EQ(c.Benutzerinformation, QStringLiteral("line one\r\nline two\r\n\tindented"));
    EXPECT_EQ(c.Datum, QStringLiteral("2 & 3 March"));
    EXPECT_EQ(dl.DeviceData().strGeraet, QStringLiteral("HR <630> & Co"));
    EXPECT_EQ(dl.AktDatenVal().Status_Val.Phase1, QStringLiteral("L1 & N"));
    EXPECT_EQ(dl.DiagnoseVal().Nr[2].Status_Val.Phase1, QStringLiteral("P1 <2>"));
    EXPECT_EQ(dl.AktDaten().Uhrzeit, QStringLiteral("9:05:07"));
    EXPECT_TRUE(control.bRelativeTrendValues());
    EXPECT_EQ(control.iSamplingRate(), 60);
}

// Each trip flag, set alone in the live values and in a diagnosis record, is read back from the
// element the writer put it in, and only that flag.
TEST_F(BreakerProjectTest, EachTripFlagReadsBackFromItsElement)
{
    struct Case {
        const char* element;
        bool StatusValType::*field;
    };
    const Case cases[] = {
        {"Ii", &StatusValType::bIi},   {"Ir", &StatusValType::bIr},     {"Idn", &StatusValType::bIdn},
        {"Com", &StatusValType::Com},  {"Temp", &StatusValType::Temp},  {"Mot", &StatusValType::HWErr},
    };
    const auto onlyFlag = [](StatusValType s, bool StatusValType::*field) {
        for (bool StatusValType::*f : {&StatusValType::bIi, &StatusValType::bIsd, &StatusValType::bI2T,
                                       &StatusValType::bIr, &StatusValType::bIdn, &StatusValType::Com,
                                       &StatusValType::Temp, &StatusValType::HWErr})
            s.*f = f == field;
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        fillFourPole();
        LS_DataValType live = dl.AktDatenVal();
        live.Status_Val = onlyFlag(live.Status_Val, c.field);
        dl.setAktDatenVal(live);
        DiagnoseValType records = dl.DiagnoseVal();
        records.Nr[2].Status_Val = onlyFlag(records.Nr[2].Status_Val, c.field);
        records.Nr[5].Status_Val = onlyFlag(records.Nr[5].Status_Val, nullptr);
        dl.setDiagnoseVal(records);
        const QString p = save(QStringLiteral("flags.xml"));
        EXPECT_EQ(unicodeText(p).count(QStringLiteral("<%1 Wert=\"1\"/>").arg(QLatin1String(c.element))), 2);

        dl.setAktDatenVal(LS_DataValType{});
        dl.setDiagnoseVal(DiagnoseValType{});
        ASSERT_TRUE(load(p));
        EXPECT_EQ(dl.AktDatenVal().Status_Val, onlyFlag(dl.AktDatenVal().Status_Val, c.field));
        EXPECT_EQ(dl.DiagnoseVal().Nr[2].Status_Val, onlyFlag(dl.DiagnoseVal().Nr[2].Status_Val, c.field));
        EXPECT_EQ(messages.count(), 0);
    }
}

TEST_F(BreakerProjectTest, ReadingRules)
{
    fillFourPole();
    // A 3-pole device with neither module: the nodes it does not have are not read, defaults stay.
    QString text = golden(QStringLiteral("breaker3.xml"));
    text.replace(QStringLiteral("<Ir Wert=\"1\"/>"), QStringLiteral("<Ir Wert=\"true\"/>"));
    text.replace(QStringLiteral("<TrendValues Wert=\"ABS\"/>"), QStringLiteral("<TrendValues Wert=\"rel\"/>"));
    text.replace(QStringLiteral("<Phase3 Wert=\"trip\"/>"), QStringLiteral("<Phase3 Wert=\"trip\"/><Phase4 Wert=\"x\"/>"));
    control.setbRelativeTrendValues(true);
    ASSERT_TRUE(load(writeUnicode(QStringLiteral("three.xml"), text)));
    EXPECT_FALSE(dl.AktDatenVal().Status_Val.bIr);  // only "1" is a set flag
    EXPECT_FALSE(control.bRelativeTrendValues());
    EXPECT_EQ(dl.AktDatenVal().Status_Val.Phase4, QString());
    EXPECT_FLOAT_EQ(dl.SollParamVal().Idn, 0.2f);
    EXPECT_EQ(dl.SollParamVal().Tvdn, 0);
    EXPECT_FALSE(dl.AktParamVal().Asym);  // equal relative currents
    for (int k = 0; k <= 9; ++k)
        EXPECT_FALSE(dl.Diagnose().Nr[k].DatenVorhanden) << k;
    EXPECT_EQ(messages.count(), 0);

    // Without trend settings the control's settings stay; a record without a number is skipped and
    // a later record of the same number wins.
    control.setiSamplingRate(QStringLiteral("17"));
    text = golden(QStringLiteral("breaker4.xml"));
    const int from = text.indexOf(QStringLiteral("<Trendsettings>"));
    text.remove(from, text.indexOf(QStringLiteral("</Trendsettings>")) + 16 - from);
    text.replace(QStringLiteral("<DiagnoseSatz Nr=\"5\""), QStringLiteral("<DiagnoseSatz Nr=\"2\""));
    const int first = text.indexOf(QStringLiteral("<DiagnoseSatz"));
    text.insert(first, QStringLiteral("<DiagnoseSatz Datum=\"\" Uhrzeit=\"\" ></DiagnoseSatz>\r\n"));
    ASSERT_TRUE(load(writeUnicode(QStringLiteral("four.xml"), text)));
    EXPECT_EQ(control.iSamplingRate(), 17);
    EXPECT_FALSE(control.bRelativeTrendValues());  // as the file before left it
    EXPECT_TRUE(dl.Diagnose().Nr[2].DatenVorhanden);
    EXPECT_FALSE(dl.Diagnose().Nr[5].DatenVorhanden);
    EXPECT_EQ(dl.DiagnoseVal().Nr[2].Status_Val.Phase1, QStringLiteral("P1 <5>"));
    EXPECT_TRUE(dl.AktParamVal().Asym);
    EXPECT_EQ(messages.count(), 0);
}

// A reported setting at a position its type's list does not have, or at no number, loads as not
// available and saves back with no value: at the position the file held (the breaker reported it
// so), or at the index that means none for a position that is no number, never at a position the
// file did not hold; the relative currents, which need Ir, are saved without a value.
TEST_F(BreakerProjectTest, ReportedSettingsOutsideTheirListsLoadAsNotAvailable)
{
    for (const auto& [idx, written] : {std::pair{"20", "20"}, {"NaN", "255"}}) {
        SCOPED_TRACE(idx);
        fillFourPole();
        QString text = golden(QStringLiteral("breaker4.xml"));
        const int block = text.indexOf(QStringLiteral("<Parameter>"), text.indexOf(QStringLiteral("<AktuelleWerte")));
        const QString from = QStringLiteral("<Ir Idx=\"2\" Wert=\"1\"");
        const int ir = text.indexOf(from, block);
        ASSERT_GT(ir, block);
        text.replace(ir, from.size(), QStringLiteral("<Ir Idx=\"%1\" Wert=\"1\"").arg(QLatin1String(idx)));
        ASSERT_TRUE(load(writeUnicode(QStringLiteral("outside.xml"), text)));
        EXPECT_EQ(dl.settings()[Setting::Ir].state, SettingState::OutsideList);
        EXPECT_FALSE(dl.settings().value(Setting::Ir).has_value());
        EXPECT_TRUE(dl.settings().value(Setting::Tsd).has_value());
        EXPECT_FALSE(dl.settings().relativeKnown(Setting::Ir));

        const QString saved = unicodeText(save(QStringLiteral("back.xml")));
        const int live = saved.indexOf(QStringLiteral("<AktuelleWerte"));
        const QString current = saved.mid(live, saved.indexOf(QStringLiteral("</AktuelleWerte>")) - live);
        EXPECT_TRUE(current.contains(QStringLiteral("<Ir Idx=\"%1\" Wert=\"undef\"").arg(QLatin1String(written))))
            << current.toStdString();
        EXPECT_TRUE(current.contains(QStringLiteral("<IEff1rel Wert=\"\"/>"))) << current.toStdString();
        // Read back, the file says the same.
        ASSERT_TRUE(load(path(QStringLiteral("back.xml"))));
        EXPECT_EQ(dl.settings()[Setting::Ir].state, SettingState::OutsideList);
    }
}

// A setting at a position outside its type's list (or at the position that means no value), in
// each block that holds settings: the opened project keeps the position the file holds rather
// than one worked out from the value, shows the setting as not available, and saves the file
// again as it was.
TEST_F(BreakerProjectTest, APositionOutsideItsListIsKeptInEveryBlockAndSavedAgainAsItWas)
{
    struct Case {
        const char* block;  // the element that opens the block
        QString from, to;
    };
    const Case cases[] = {
        {"<Schaltereinstellungen>", QStringLiteral("<Ir Idx=\"2\" Wert=\"1\""), QStringLiteral("<Ir Idx=\"20\" Wert=\"undef\"")},
        {"<Schaltereinstellungen>", QStringLiteral("<Ii Idx=\"0\" Wert=\"2\""), QStringLiteral("<Ii Idx=\"255\" Wert=\"undef\"")},
        {"<Sollwerte>", QStringLiteral("<Ir Idx=\"0\" Wert=\"0.5\""), QStringLiteral("<Ir Idx=\"20\" Wert=\"undef\"")},
        {"<Sollwerte>", QStringLiteral("<Tr Idx=\"0\" Wert=\"2\""), QStringLiteral("<Tr Idx=\"255\" Wert=\"undef\"")},
        {"<DiagnoseSatz Nr=\"2\"", QStringLiteral("<Ir Idx=\"1\" Wert=\"0.8\""), QStringLiteral("<Ir Idx=\"20\" Wert=\"undef\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.toStdString() + " in " + c.block);
        fillFourPole();
        QString text = golden(QStringLiteral("breaker4.xml"));
        const int block = text.indexOf(QLatin1String(c.block));
        ASSERT_GE(block, 0);
        const int at = text.indexOf(c.from, block);
        ASSERT_GT(at, block);
        text.replace(at, c.from.size(), c.to);
        const QString file = writeUnicode(QStringLiteral("outside.xml"), text);
        // Other data in between: the positions come from the file.
        fillThreePole();
        ASSERT_TRUE(load(file));
        clock.advance(60 * 1000);
        EXPECT_EQ(withoutStamp(unicodeText(save(QStringLiteral("again.xml")))), withoutStamp(text));
        for (const auto& m : messages.messages())
            ADD_FAILURE() << "box: " << m.text.toStdString();
        messages.clear();
    }
}

// Files opened one after the other in one run: each file's reported settings are its own. A file
// whose reported block holds no value at all has no settings, whatever the file before held, and
// each file with a position outside its list says so with the position the file holds.
TEST_F(BreakerProjectTest, EachOpenedFileShowsItsOwnReportedSettingsAndNamesItsOwnPositions)
{
    fillFourPole();
    const QString text = golden(QStringLiteral("breaker4.xml"));
    const int block = text.indexOf(QStringLiteral("<Parameter>"), text.indexOf(QStringLiteral("<AktuelleWerte")));
    const int end = text.indexOf(QStringLiteral("</Parameter>"), block);
    // The reported block with setting `name`'s position replaced, or with every position none.
    const auto reported = [&](const QString& name, const QString& idx) {
        QString t = text;
        QString part = t.mid(block, end - block);
        static const QRegularExpression position(QStringLiteral("Idx=\"[^\"]*\""));
        if (name.isEmpty()) {
            part.replace(position, QStringLiteral("Idx=\"255\""));
        } else {
            const int at = part.indexOf(QLatin1Char('<') + name + QStringLiteral(" Idx=\""));
            EXPECT_GE(at, 0) << name.toStdString();
            const int from = at + name.size() + 7;
            part.replace(from, part.indexOf(QLatin1Char('"'), from) - from, idx);
        }
        t.replace(block, end - block, part);
        return t;
    };
    struct Case {
        const char* what;
        QString file;
        bool irAvailable, trAvailable;
        const char* told;  // the position the box names; none: no box
    };
    const Case cases[] = {
        {"a healthy file", text, true, true, nullptr},
        {"a file without reported settings", reported(QString(), QString()), false, false, nullptr},
        {"Ir at 20", reported(settingName(Setting::Ir), QStringLiteral("20")), false, true, "Ir: 20"},
        {"Ir at no number", reported(settingName(Setting::Ir), QStringLiteral("NaN")), false, true, "Ir: NaN"},
        {"a file without reported settings again", reported(QString(), QString()), false, false, nullptr},
        {"the healthy file again", text, true, true, nullptr},
    };
    // The data layer's boxes, as the device window shows them.
    QStringList boxes;
    QObject::connect(&dl, &CDataLayer::Message, &dl, [&](const QString& m) { boxes << m; });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = boxes.size();
        ASSERT_TRUE(load(writeUnicode(QStringLiteral("file%1.xml").arg(++n), c.file)));
        EXPECT_EQ(dl.settings().value(Setting::Ir).has_value(), c.irAvailable);
        EXPECT_EQ(dl.settings().value(Setting::Tr).has_value(), c.trAvailable);
        EXPECT_EQ(dl.settings().relativeKnown(Setting::Ir), c.irAvailable);
        if (!c.told) {
            EXPECT_EQ(boxes.size(), before);
            continue;
        }
        ASSERT_EQ(boxes.size(), before + 1);
        const QString box = boxes.back();
        EXPECT_TRUE(box.contains(QLatin1String(c.told))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("255"))) << box.toStdString();
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(BreakerProjectTest, RecordsBeyondTheTenTheFormatHoldsAreNotRead)
{
    // Ten records, numbered 0 to 9, then two the format does not hold: one that would overwrite
    // record 3 and one without a place.
    QString text = golden(QStringLiteral("breaker4.xml"));
    const int from = text.indexOf(QStringLiteral("<DiagnoseSatz Nr=\"2\""));
    const int to = text.indexOf(QStringLiteral("</DiagnoseSatz>"), from) + 15;
    const QString record = text.mid(from, to - from);
    QString records;
    for (int k = 0; k <= 9; ++k)
        records += QString(record).replace(QStringLiteral("Nr=\"2\""), QStringLiteral("Nr=\"%1\"").arg(k)) + QStringLiteral("\r\n");
    records += QString(record).replace(QStringLiteral("Nr=\"2\" Datum=\"2025-12-31\""), QStringLiteral("Nr=\"3\" Datum=\"2099-01-01\"")) + QStringLiteral("\r\n");
    records += QString(record).replace(QStringLiteral("Nr=\"2\""), QStringLiteral("Nr=\"12\""));
    const int diagFrom = text.indexOf(QStringLiteral("<DiagnoseSatz"));
    const int diagTo = text.indexOf(QStringLiteral("</Diagnose>"));
    text.replace(diagFrom, diagTo - diagFrom, records + QStringLiteral("\r\n"));
    ASSERT_TRUE(load(writeUnicode(QStringLiteral("twelve.xml"), text)));
    EXPECT_EQ(messages.count(), 0);
    for (int k = 0; k <= 9; ++k) {
        EXPECT_TRUE(dl.Diagnose().Nr[k].DatenVorhanden) << k;
        EXPECT_EQ(dl.Diagnose().Nr[k].Datum, QStringLiteral("2025-12-31")) << k;
    }
}

TEST_F(BreakerProjectTest, AFailedLoadChangesNothingAndRestoresTheFirmwareSelection)
{
    fillFourPole();
    const QString p = save(QStringLiteral("before.xml"));
    const QString before = unicodeText(p);
    const QString file = path(QStringLiteral("variant.xml"));
    struct Case {
        const char* what;
        QString from, to;
        QString message;  // the one box shown; "%1" the file
    };
    const Case cases[] = {
        {"missing live date", QStringLiteral("<AktuelleWerte Datum"), QStringLiteral("<AktuelleWerte Dat"),
         QStringLiteral("Rahmen 206\r\nRahmen 218")},
        {"unknown device (check A)", QStringLiteral("Baugroesse=\"LS4\""), QStringLiteral("Baugroesse=\"LS9\""),
         QStringLiteral("Rahmen 217 LS9")},
        {"firmware outside the device's ranges (check B)", QStringLiteral("SW-Version=\"1.3.1\" Modul"),
         QStringLiteral("SW-Version=\"2.1.0\" Modul"), QStringLiteral("Rahmen 224\r\nLS4Version 2.1.0")},
        {"missing setting", QStringLiteral("<Tsd Idx=\"0\" Wert=\"50\" Unit=\"ms\" Depends=\"\"/>"), QString(),
         QStringLiteral("Rahmen 206\r\nRahmen 218")},
        // Values the records cannot hold, each named with its place.
        {"serial number beyond 32 bits", QStringLiteral("Seriennr=\"7654321\""), QStringLiteral("Seriennr=\"99999999999\""),
         QStringLiteral("%1: <LS Seriennr=\"99999999999\"> line 6 outside -2147483648..2147483647")},
        {"pole count beyond 16 bits", QStringLiteral("Polzahl=\"4\""), QStringLiteral("Polzahl=\"40000\""),
         QStringLiteral("%1: <LS Polzahl=\"40000\"> line 6 outside -32768..32767")},
        {"rated current beyond any number", QStringLiteral("Nennstrom=\"630\""), QStringLiteral("Nennstrom=\"&amp;HFFFFFFFFFFFFFFFFFFFF\""),
         QStringLiteral("%1: <LS Nennstrom=\"&HFFFFFFFFFFFFFFFFFFFF\"> line 6 outside -32768..32767")},
        {"current beyond the float range", QStringLiteral("<IEff1abs Wert=\"12.5\"/>"), QStringLiteral("<IEff1abs Wert=\"1e39\"/>"),
         QStringLiteral("%1: <IEff1abs Wert=\"1e39\"> line 61 outside -3.402823e+38..3.402823e+38")},
        {"live time that is no time", QStringLiteral("Uhrzeit=\"09:05:07\""), QStringLiteral("Uhrzeit=\"25:99\""),
         QStringLiteral("%1: <AktuelleWerte Uhrzeit=\"25:99\"> line 32 not a time")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        db.SetTUVersion(QStringLiteral("1.0.4"));
        ASSERT_EQ(variant(c.from, c.to), file);
        QSignalSpy loaded(&dl, &CDataLayer::OnLoadData);
        EXPECT_FALSE(load(file));
        EXPECT_EQ(loaded.count(), 0);
        ASSERT_EQ(messages.count(), 1);
        const QString expected = c.message.contains(QLatin1String("%1")) ? c.message.arg(file) : c.message;
        EXPECT_EQ(messages.messages()[0].text.left(expected.size()), expected);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Kestavo"));
        EXPECT_EQ(db.selectedVersion(), QStringLiteral("1.0.4"));
        EXPECT_TRUE(db.isVersionFixed());
        ASSERT_TRUE(files.DatenSpeichern(path(QStringLiteral("after.xml"))));
        EXPECT_EQ(unicodeText(path(QStringLiteral("after.xml"))), before);
    }
    // No selection before: none after.
    messages.clear();
    db.SetTUVersion(QString());
    EXPECT_FALSE(load(variant(QStringLiteral("SW-Version=\"1.3.1\" Modul"), QStringLiteral("SW-Version=\"2.1.0\" Modul"))));
    EXPECT_FALSE(db.isVersionFixed());
}

TEST_F(BreakerProjectTest, ABadDiagnosisRecordStopsAfterTheLiveData)
{
    fillFourPole();
    const QString file = path(QStringLiteral("variant.xml"));
    struct Case {
        const char* what;
        QString from, to;
        QString message;  // "%1" the file
    };
    const Case cases[] = {
        {"record number 10", QStringLiteral("<DiagnoseSatz Nr=\"5\""), QStringLiteral("<DiagnoseSatz Nr=\"10\""),
         QStringLiteral("%1: <DiagnoseSatz Nr=\"10\"> line 125 outside 0..9")},
        {"record number -1", QStringLiteral("<DiagnoseSatz Nr=\"2\""), QStringLiteral("<DiagnoseSatz Nr=\"-1\""),
         QStringLiteral("%1: <DiagnoseSatz Nr=\"-1\"> line 87 outside 0..9")},
        {"record time that is no time", QStringLiteral("Uhrzeit=\"23:59:58\""), QStringLiteral("Uhrzeit=\"x\""),
         QStringLiteral("%1: <DiagnoseSatz Uhrzeit=\"x\"> line 87 not a time")},
        {"record without a node", QStringLiteral("<Lastwarnung Wert=\"0\"/>"), QStringLiteral("<Lastwarnun Wert=\"0\"/>"),
         QStringLiteral("%1: <DiagnoseSatz> line 87 lacks Alarme/Lastwarnung/@Wert")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        control.setiSamplingRate(QStringLiteral("3"));
        dl.setComments(CommentType{});
        QSignalSpy loaded(&dl, &CDataLayer::OnLoadData);
        ASSERT_EQ(variant(c.from, c.to), file);
        EXPECT_FALSE(load(file));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Kestavo"));
        EXPECT_EQ(messages.messages()[0].text, c.message.arg(file));
        EXPECT_EQ(dl.Comments().Autor, QStringLiteral("A & B"));  // the live data was handed over
        EXPECT_EQ(control.iSamplingRate(), 3);                    // the trend settings were not
        EXPECT_EQ(loaded.count(), 0);
    }
}

TEST_F(BreakerProjectTest, AnElementWithMoreAttributesThanAnyProjectIsRefusedBeforeParsing)
{
    fillFourPole();
    texts.replaced[{QStringLiteral("Rahmen"), 10300}] = QStringLiteral("line %1, <%2>, more than %3");
    const QString before = unicodeText(save(QStringLiteral("before.xml")));
    // The project of just under 2 MB whose root line carries 175,000 attributes, written in UTF-8,
    // and the same in the UTF-16 of the writer with as many as fit (two-letter names).
    QByteArray utf8;
    for (int i = 0; i < 175000; ++i)
        utf8 += " a" + QByteArray::number(i) + "=\"\"";
    QString utf16;
    for (char16_t first = u'\u0100'; first < u'\u0180'; ++first)
        for (char16_t second = u'\u0100'; second < u'\u0180' && utf16.size() < 900000; ++second)
            utf16 += QLatin1Char(' ') + QChar(first) + QChar(second) + QStringLiteral("=\"\"");
    const QString wide = golden(QStringLiteral("breaker4.xml")).replace(QStringLiteral("<Kyr "), QLatin1String("<Kyr") + utf16 + u' ');
    const QByteArray narrow = golden(QStringLiteral("breaker4.xml"))
                                  .toUtf8()
                                  .replace("encoding=\"UTF-16\"", "encoding=\"UTF-8\"")
                                  .replace("<Kyr ", "<Kyr" + utf8 + ' ');
    ASSERT_LT(narrow.size(), 2 * 1024 * 1024);
    const QString written[] = {writeUtf8(QStringLiteral("wide8.xml"), narrow), writeUnicode(QStringLiteral("wide16.xml"), wide)};
    for (const QString& file : written) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_LT(QFileInfo(file).size(), 2 * 1024 * 1024);
        messages.clear();
        const qint64 runs = XmlDocument::parserRuns();
        QSignalSpy loaded(&dl, &CDataLayer::OnLoadData);
        EXPECT_FALSE(load(file));
        EXPECT_EQ(XmlDocument::parserRuns(), runs);  // the parser never saw the file
        EXPECT_EQ(loaded.count(), 0);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("line 3, <Kyr>, more than 256\r\n") + file);
        ASSERT_TRUE(files.DatenSpeichern(path(QStringLiteral("after.xml"))));
        EXPECT_EQ(unicodeText(path(QStringLiteral("after.xml"))), before);
    }
}

TEST_F(BreakerProjectTest, AProjectInUtf32IsNamedAsSuch)
{
    texts.replaced[{QStringLiteral("Rahmen"), 10302}] = QStringLiteral("written in %1");
    QStringEncoder utf32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
    const QString file = writeUtf8(QStringLiteral("utf32.xml"), utf32.encode(golden(QStringLiteral("breaker4.xml"))));
    EXPECT_FALSE(load(file));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("written in UTF-32\r\n") + file);
}
