// The Ixo records' start values and the firmware version byte.

#include "interfaces/ixorecords.h"
#include "ixo/ixoversion.h"

#include <gtest/gtest.h>

using namespace ixo;

// initIxoParameter overwrites every field with its start value but leaves the six clock fields as
// they were, so the record is compared against a default record that carries only the same clock.
TEST(IxoRecords, InitialisingWritesTheStartValuesAndKeepsTheClock)
{
    Ixo_ParameterType p;
    p.Uebernahme = -1;
    p.HWVersion = 3;
    p.SWVersion = 40;
    p.ProfibusProfil = 2;
    p.Passwort = 1234;
    p.IR = 5;
    p.Motorfunktion = 101;
    p.Ausgangbedingung = {1, 2, 3, 4, 5, 6};
    p.Zeile = {7, 7, 7, 7, 7, 7};
    p.Seriennr_Start = 99;
    p.Sekunden = 1;
    p.Minuten = 2;
    p.Stunden = 3;
    p.Tag = 4;
    p.Monat = 5;
    p.Jahr = 26;

    initIxoParameter(p);

    Ixo_ParameterType expected;
    expected.Sekunden = 1;
    expected.Minuten = 2;
    expected.Stunden = 3;
    expected.Tag = 4;
    expected.Monat = 5;
    expected.Jahr = 26;
    // Equality with a default record plus the clock shows that every non-clock field now equals
    // its default. The checks below pin the start values the default uses.
    EXPECT_EQ(p, expected);
    EXPECT_EQ(p.Uebernahme, 0);
    EXPECT_EQ(p.HWVersion, 255);
    EXPECT_EQ(p.SWVersion, 88);
    EXPECT_EQ(p.ProfibusProfil, 7);
    EXPECT_EQ(p.AnlaufHalt, 1);
    EXPECT_EQ(p.Umschaltzeit, 1);
    EXPECT_EQ(p.Motorfunktion, 99);
    // Each of the six output conditions starts at 15.
    for (uint8_t a : p.Ausgangbedingung)
        EXPECT_EQ(a, 15);
    EXPECT_EQ(p.IR, 0);
    EXPECT_EQ(p.Passwort, 0);
    // A record never written holds 0 in its clock.
    EXPECT_EQ(Ixo_ParameterType{}.Tag, 0);
}

TEST(IxoVersion, ByteTextsAndBands)
{
    struct Case {
        uint8_t byte;
        const char* dotted;
        const char* key;
        Band band;
    };
    // Each byte must give its dotted text, its zero-padded key and its band, and both texts must
    // parse back to the same byte. Band11 starts at 72 and Band12 at 80. Every case fits major*64
    // + minor*8 + patch: 1*64 + 3*8 + 0 = 88, and 3*64 + 7*8 + 7 = 255.
    const Case cases[] = {
        {0, "0.0.0", "000.000.000", Band::Before11},
        {71, "1.0.7", "001.000.007", Band::Before11},
        {72, "1.1.0", "001.001.000", Band::Band11},
        {79, "1.1.7", "001.001.007", Band::Band11},
        {80, "1.2.0", "001.002.000", Band::Band12},
        {88, "1.3.0", "001.003.000", Band::Band12},
        {255, "3.7.7", "003.007.007", Band::Band12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(FWByteToString(c.byte), QLatin1String(c.dotted));
        EXPECT_EQ(FWByteToFormatedString(c.byte), QLatin1String(c.key));
        EXPECT_EQ(band(c.byte), c.band);
        EXPECT_EQ(FWStringToByte(QLatin1String(c.dotted)), c.byte);
        EXPECT_EQ(FWStringToByte(QLatin1String(c.key)), c.byte);
    }
    EXPECT_EQ(versionByte(1, 3, 0), 88);
}

TEST(IxoVersion, TextsThatAreNoVersion)
{
    // An empty text parses to 0, not nullopt. A text with two parts, a major above 3 or a negative
    // number yields nullopt.
    EXPECT_EQ(FWStringToByte(QString()), uint8_t(0));
    EXPECT_EQ(FWStringToByte(QStringLiteral("1.3")), std::nullopt);
    EXPECT_EQ(FWStringToByte(QStringLiteral("4.0.0")), std::nullopt);
    EXPECT_EQ(FWStringToByte(QStringLiteral("-1.0.0")), std::nullopt);
}
