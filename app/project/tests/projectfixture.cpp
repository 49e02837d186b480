/*
 * Sets up and tears down the shared state for the project-file tests and supplies their file and
 * record helpers. SetUp points the settings store at the test's temporary folder, installs the
 * text object with raw error texts, swaps in the manual clock, loads the device database fixture
 * and links it to the breaker data layer. TearDown flushes the store, points it at the same folder
 * again, and restores the clock, text object and device mode. objects() builds the collaborator
 * set that the ProjectFiles member reaches through its lambda. The helpers read and write UTF-16LE
 * with a byte-order mark and golden files with CR LF breaks, and the fill methods load fixed
 * breaker and Ixo records.
 */
#include "projectfixture.h"

#include "platform/registry.h"

#include "app/frame/basglobalsandinits.h"

#include "app/project/projecttext.h"

#include <QFile>
#include <QRegularExpression>

// Lookup order: a text in `replaced` wins, then "Rahmen" 231..255 read "c<number>", else "<object>
// <number>". For example ("Rahmen", 240) gives "c240" and ("Rahmen", 9402) gives "Rahmen 9402",
// the form the tests compare against. An entry in `replaced` wins even inside 231..255.
QString ProjectTexts::GetResourceText(const QString& object, int number)
{
    if (const auto it = replaced.find({object, number}); it != replaced.end())
        return *it;
    // Both bounds are inclusive, so 230 and 256 fall through to the generic form.
    if (object == QLatin1String("Rahmen") && number >= 231 && number <= 255)
        return QStringLiteral("c%1").arg(number);
    return object + QLatin1Char(' ') + QString::number(number);
}

// Only 0..5 pass, matching the six-element arrays. Because check runs before array::at, a bad
// index throws the VB subscript error rather than std::out_of_range.
int FakeIxoData::check(int i)
{
    if (i < 0 || i > 5)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return i;
}

namespace {
// The settings store on the test's own files (a frame's print or save writes the project folder).
void pointStoreAt(const QTemporaryDir& dir)
{
    // The file names are fixed, so tests stay apart only because each fixture has its own
    // QTemporaryDir.
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), dir.filePath(QStringLiteral("user.ini")),
                                       dir.filePath(QStringLiteral("machine.ini")));
}
} // namespace

void ProjectTest::SetUp()
{
    // A fatal failure here ends SetUp before the store, clock or texts are touched.
    ASSERT_TRUE(dir.isValid());
    pointStoreAt(dir);
    // Only a pointer is handed over, so filling `texts.replaced` afterwards still takes effect.
    frmMain().setobKyrResText(&texts);
    // The refusals of a value, every part of them in sight.
    const QString where = QStringLiteral("%1: <%4 %3=\"%2\"> line %5 ");
    // The texts keep their numbered placeholders, and %4 comes before %3 and %2, so whatever
    // arguments are filled in later show up in full in the message a test compares.
    texts.replaced[{QStringLiteral("Rahmen"), 10330}] = where + QStringLiteral("outside %6..%7");
    texts.replaced[{QStringLiteral("Rahmen"), 10331}] = where + QStringLiteral("not a number");
    texts.replaced[{QStringLiteral("Rahmen"), 10332}] = where + QStringLiteral("not a date");
    texts.replaced[{QStringLiteral("Rahmen"), 10333}] = where + QStringLiteral("not a time");
    // Text 10334 has its own shape, with four placeholders and no range part.
    texts.replaced[{QStringLiteral("Rahmen"), 10334}] = QStringLiteral("%1: <%2> line %3 lacks %4");
    // Device mode 1 here is set back to 0 in TearDown.
    frmMain().setDeviceMode(1);
    frmMain().setDemomode(false);
    // The clock that was installed before is kept, and TearDown installs it again.
    previousClock = Clock::install(&clock);
    // The file version check makes SetUp stop if the device fixture is not the expected one.
    db.LoadData(dataPath(QStringLiteral("devices.xml")));
    ASSERT_EQ(db.GetFileVersion(), QStringLiteral("1.2.10"));
    dl.setobKyrInfo(&db);
    // The load-error text number is a global that a test may set, as NodeReading sets 218, so it
    // is reset for every test.
    project::LoadErrorTextNr() = 0;
    // Three named languages and three empty slots fill the six entries; the fake copies them so
    // Sprache(i) returns the same names.
    IxoLanguageNames() = {QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Francais"), QString(), QString(), QString()};
    ixo.languages = IxoLanguageNames();
}

void ProjectTest::TearDown()
{
    // What the store holds goes to this test's files now: pointed elsewhere later, it would make
    // this folder again for them once it is gone.
    RegistryStore::instance().sync();
    pointStoreAt(dir);
    Clock::install(previousClock);
    // Clears the frame's pointer before the `texts` member is destroyed with the fixture.
    frmMain().setobKyrResText(nullptr);
    frmMain().setDeviceMode(0);
}

// Every pointer refers to a fixture member, so the returned set is only valid while the fixture
// lives. The device database serves both the breaker and the Ixo group.
ProjectFiles::Objects ProjectTest::objects()
{
    ProjectFiles::Objects o;
    o.breaker = {&dl, &db, &control};
    o.ixo.ixo = &ixo;
    o.ixo.devInfo = &db;
    return o;
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray ProjectTest::bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Requires the FF FE mark and an even size; otherwise it returns a marker text that matches no
// expected string. For example, FF FE 41 00 42 00 gives "AB", and the bare mark gives an empty
// string.
QString ProjectTest::unicodeText(const QString& path)
{
    const QByteArray b = bytes(path);
    if (b.size() < 2 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xFE || b.size() % 2 != 0)
        return QStringLiteral("<not UTF-16LE with its mark>");
    return QString(reinterpret_cast<const QChar*>(b.constData() + 2), (b.size() - 2) / 2);
}

QString ProjectTest::dataPath(const QString& name)
{
    return QStringLiteral(KESTAVO_TEST_DATA_DIR "/") + name;
}

// Drops one final LF, then turns each LF into CR LF, so "a\nb\n" becomes "a\r\nb". A fixture that
// already uses CR LF would come out as CR CR LF.
QString ProjectTest::golden(const QString& name)
{
    QFile f(dataPath(name));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing fixture>");
    QString s = QString::fromUtf8(f.readAll());
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

// The mark is followed by the code units as stored in memory, so "A" becomes FF FE 41 00 on a
// little-endian host.
QString ProjectTest::writeUnicode(const QString& name, const QString& text) const
{
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return writeUtf8(name, b);
}

// The bytes are written unchanged. An open failure is silent, and the path is returned either way.
QString ProjectTest::writeUtf8(const QString& name, const QByteArray& text) const
{
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path(name);
}

// Touches only the root line, found as the first CR LF followed by '<' after the first
// "stylesheet". The text must contain both for the cut to land on that line.
QString ProjectTest::withoutStamp(QString text)
{
    // Either value may be empty: ` Datum="" Uhrzeit="" devicelistversion` also becomes `
    // devicelistversion`.
    static const QRegularExpression stamp(QStringLiteral(" Datum=\"[0-9-]*\" Uhrzeit=\"[0-9:]*\" devicelistversion"));
    const int root = text.indexOf(QStringLiteral("\r\n<"), text.indexOf(QStringLiteral("stylesheet")));
    // The cut runs from the break before the root line up to the next break, so both breaks
    // survive the rejoin.
    const int end = text.indexOf(QStringLiteral("\r\n"), root + 2);
    QString line = text.mid(root, end - root);
    line.replace(stamp, QStringLiteral(" devicelistversion"));
    return text.left(root) + line + text.mid(end);
}

// A 3-pole breaker with no module flags set, a zeroed date for the current data, and three equal
// phase currents.
void ProjectTest::fillThreePole()
{
    DeviceDataType d;
    d.strBaugruppe = QStringLiteral("LS3");
    d.strGeraetetyp = QStringLiteral("0");
    d.strGeraet = QStringLiteral("HR 250");
    d.Seriennummer = 1234567;
    d.VersionLS_SW = QStringLiteral("1.2.0");
    d.Polzahl = 3;
    d.strNullstrom = QStringLiteral("-");
    d.Iu = 250;
    dl.setDeviceData(d);
    CommentType c;
    c.Bezeichnung = QStringLiteral("Feeder 7");
    c.Anlagenkennzeichen = QStringLiteral("=A1+B2");
    c.Autor = QStringLiteral("M. Keller");
    c.Datum = QStringLiteral("2026-03-01");
    c.Uhrzeit = QStringLiteral("10:11:12");
    c.Benutzerinformation = QStringLiteral("checked");
    dl.setComments(c);
    LS_DataType akt;
    akt.Datum = QStringLiteral("0000-00-00");
    akt.Uhrzeit = QStringLiteral("0:00:00");
    akt.HW = ParameterType{1, 2, 1, 1, 2, 0, 0, 0};  // Ir 0.8, Ii 6, Tr 4, Isd 3, Tsd 200
    dl.setAktDaten(akt);
    LS_DataValType v;
    v.IEff1abs = 100.5f;
    v.IEff2abs = 100.5f;
    v.IEff3abs = 100.5f;
    v.Imaxabs = 101;
    v.IEff1rel = 50.25f;
    v.IEff2rel = 50.25f;
    v.IEff3rel = 50.25f;
    v.Imaxrel = 50.5f;
    v.HW_Val = ParameterValType{0.8f, 6, 4, 3, 200, 0, 0, false, false};
    v.Status_Val.bIr = true;
    v.Status_Val.Phase1 = QStringLiteral("ok");
    v.Status_Val.Phase2 = QStringLiteral("ok");
    v.Status_Val.Phase3 = QStringLiteral("trip");
    dl.setAktDatenVal(v);
    // Target parameters differ from the current ones, in both the value record and the index
    // record.
    dl.setSollParamVal(ParameterValType{1, 4, 8, 5, 100, 0, 0, false, true});
    dl.setSollParam(ParameterType{2, 1, 2, 2, 1, 0, 0, 1});
    dl.setAktParamVal(ParameterValType{0.8f, 6, 4, 3, 200, 0, 0, false, false});
    dl.setAktParam(ParameterType{1, 2, 1, 1, 2, 0, 0, 0});
    control.setbRelativeTrendValues(false);
    control.setiSamplingRate(QStringLiteral("5"));
}

// The texts carry &, <, >, quotes, apostrophes, CR LF and tab so that saving must escape them.
// According to EscapingAndUnescaping, XmlAttr writes CR LF and tab as &#13;&#10; and &#9;.
void ProjectTest::fillFourPole()
{
    DeviceDataType d;
    d.strBaugruppe = QStringLiteral("LS4");
    d.strGeraetetyp = QStringLiteral("2");
    d.strGeraet = QStringLiteral("HR <630> & Co");
    d.Seriennummer = 7654321;
    d.VersionLS_SW = QStringLiteral("1.3.1");
    d.Polzahl = 4;
    d.strNullstrom = QStringLiteral("100");
    d.Iu = 630;
    d.bMitModul = true;
    d.bMitIdnModul = true;
    d.ModulTyp = QStringLiteral("COM");
    d.VersionModul_HW = QStringLiteral("2");
    d.VersionModul_SW = QStringLiteral("1.1");
    dl.setDeviceData(d);
    CommentType c;
    c.Bezeichnung = QStringLiteral("Pump <P1> & \"Main\"");
    c.Anlagenkennzeichen = QStringLiteral("O'Neill's");
    c.Autor = QStringLiteral("A & B");
    c.Datum = QStringLiteral("2 & 3 March");
    c.Uhrzeit = QStringLiteral("8:09:10");
    c.Benutzerinformation = QStringLiteral("line one\r\nline two\r\n\tindented");
    dl.setComments(c);
    LS_DataType akt;
    akt.Datum = QStringLiteral("2026-03-03");
    akt.Uhrzeit = QStringLiteral("9:05:07");
    akt.HW = ParameterType{2, 0, 0, 0, 0, 1, 1, 1};  // Ir 1, Ii 2, Tr 2, Isd 1.5, Tsd 50, Idn 0.5, Tvdn 300
    dl.setAktDaten(akt);
    LS_DataValType v;
    v.IEff1abs = 12.5f;
    v.IEff2abs = 13;
    v.IEff3abs = 0;
    v.IEff4abs = 1.25f;
    v.IdnEffabs = 0.5f;
    v.Imaxabs = 13;
    v.IEff1rel = 2;
    v.IEff2rel = 2.0625f;
    v.IEff3rel = 0;
    v.IEff4rel = 0.25f;
    v.IdnEffrel = 10;
    v.Imaxrel = 2.0625f;
    v.HW_Val = ParameterValType{1, 2, 2, 1.5f, 50, 0.5f, 300, false, true};
    v.Status_Val.bIsd = true;
    v.Status_Val.HWErr = true;
    v.Status_Val.Unsymm = true;
    v.Status_Val.Lastwng = true;
    v.Status_Val.Phase1 = QStringLiteral("L1 & N");
    v.Status_Val.Phase2 = QStringLiteral("ok");
    v.Status_Val.Phase3 = QStringLiteral("ok");
    v.Status_Val.Phase4 = QStringLiteral("high");
    dl.setAktDatenVal(v);
    dl.setSollParamVal(ParameterValType{0.5f, 2, 2, 1.5f, 50, 0.2f, 100, false, false});
    dl.setSollParam(ParameterType{0, 0, 0, 0, 0, 0, 0, 0});
    dl.setAktParamVal(ParameterValType{1, 2, 2, 1.5f, 50, 0.5f, 300, true, true});
    dl.setAktParam(ParameterType{2, 0, 0, 0, 0, 1, 1, 3});
    DiagnoseType diag;
    DiagnoseValType diagVal;
    // Only diagnosis records 2 and 5 are filled; the others keep their defaults. Record 2 has a
    // real date, and record 5 has a zero date and HWErr set.
    for (int k : {2, 5}) {
        diag.Nr[k].DatenVorhanden = true;
        diag.Nr[k].Datum = k == 2 ? QStringLiteral("2025-12-31") : QStringLiteral("0000-00-00");
        diag.Nr[k].Uhrzeit = QStringLiteral("23:59:58");
        // The uint8_t casts are needed because a non-constant int from the conditional would be a
        // narrowing conversion inside braces.
        diag.Nr[k].Params = ParameterType{uint8_t(k == 2 ? 1 : 0), 1, 2, 2, 1, 0, 1, uint8_t(k == 2 ? 1 : 0)};
        diagVal.Nr[k].Params_Val = ParameterValType{k == 2 ? 0.8f : 0.5f, 4, 8, 5, 100, 0.2f, 300, false, k == 2};
        diagVal.Nr[k].Status_Val.bIsd = true;
        diagVal.Nr[k].Status_Val.HWErr = k == 5;
        diagVal.Nr[k].Status_Val.Phase1 = QStringLiteral("P1 <%1>").arg(k);
        diagVal.Nr[k].Status_Val.Phase2 = QStringLiteral("ok");
        diagVal.Nr[k].Status_Val.Phase3 = QStringLiteral("ok");
        diagVal.Nr[k].Status_Val.Phase4 = QStringLiteral("ok");
    }
    dl.setDiagnose(diag);
    dl.setDiagnoseVal(diagVal);
    control.setbRelativeTrendValues(true);
    control.setiSamplingRate(QStringLiteral("60"));
}

// Fills only newParam, so aktParam keeps whatever setAktIxoParam last stored.
void ProjectTest::fillIxo(uint8_t firmware, bool withType)
{
    Ixo_ParameterType& p = ixo.newParam;
    p.SWVersion = firmware;
    p.HWVersion = 3;
    p.Seriennr_Start = 4711;
    p.LanguageID = 1;
    p.ProfibusProfil = 2;
    p.DarstellungAbsolut = 1;
    p.AnlaufHalt = 0;
    p.Sommerzeit = 1;
    p.Passwort = 0;
    // 101 is not below 100, so the fake's IsAusgangsbedingungEnabled(101, i) is false for outputs
    // 0 and 1.
    p.Motorfunktion = 101;
    p.SchaltelementTyp = 2;
    p.Umschaltzeit = 25;
    p.SelektEingaenge = 0;
    p.Ausgangbedingung = {0, 1, 101, 120, 0, 1};
    p.Zeile = {4, 5, 6, 0, 0, 0};
    p.IR = 2;
    p.II = 1;
    p.ISD = 15;  // outside its range: written as "-"
    p.IDN = 0;
    p.TR = 1;
    p.TSD = 2;
    p.TVDN = 1;
    p.ParamByte = 3;
    ixo.comments = CommentTypeIxo{QStringLiteral("Motor M1 & M2"), QStringLiteral("=K1"), QStringLiteral("J. <Doe>"),
                                  QStringLiteral("2026-03-01"), QStringLiteral("7:08:09"), QStringLiteral("first\r\nsecond")};
    IxoDeviceDataType& d = ixo.device;
    // The reset makes a call without a type clear what an earlier call with a type left behind.
    d = IxoDeviceDataType{};
    if (withType) {
        d.strBaugruppe = QStringLiteral("LS4");
        d.strGeraetetyp = QStringLiteral("LSIG");
        d.strGeraet = QStringLiteral("HR 630");
        d.Seriennummer = 99;
        d.VersionLS_SW = QStringLiteral("1.3.1");
        d.Polzahl = 4;
        d.strNullstrom = QStringLiteral("100");
        d.Iu = 630;
        d.bMitModul = true;
        d.bMitIdnModul = true;
        d.ModulTyp = QStringLiteral("COM");
        d.VersionModul_HW = QStringLiteral("2");
        d.VersionModul_SW = QStringLiteral("1.1");
    }
    for (int i = 0; i < 6; ++i) {
        ixo.inputs[i] = QStringLiteral("In %1").arg(i);
        ixo.outputs[i] = QStringLiteral("Out %1").arg(i);
    }
    // Overwritten after the loop so one input needs escaping.
    ixo.inputs[2] = QStringLiteral("Stop & <hold>");
}
