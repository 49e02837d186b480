// The shipped device database and language file identify every trip unit a type key of the
// database can describe.

#include "datalayerfixture.h"

#include "device_db/kyrdevinfo.h"
#include "texts/resourcetext.h"
#include "testsupport/messagerecorder.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

// Probe makes the protected ErmittleVariante and ValidVersion callable from the test.
class Probe : public DataLayerProbe {
public:
    using CDataLayer::ErmittleVariante;
    using CDataLayer::ValidVersion;
};

// The frame size a type key is written for: its first digit ("QJX2-#-3P" is frame 2).
int keyFrame(const QString& key)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d")).match(key);
    // With no digit the result is -1, which no transformer frame equals, so such a key is never
    // tested.
    return m.hasMatch() ? m.captured().toInt() : -1;
}

} // namespace

// Every type byte with a type key is identified together with every transformer code of the key's
// frame, and the device found must agree with the database on frame, current, poles and name.
TEST(ShippedIdentification, EveryTypeKeyWithEveryTransformerOfItsFrameIsAKnownDevice)
{
    // Records any message box raised during the run; the final check expects none.
    testsupport::MessageRecorder boxes;
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    CResourceText texts;
    texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
    texts.GetSupportedLanguages();
    texts.SelectLanguage2(QStringLiteral("1033"));
    Probe dl;
    dl.setDebugmessage(false);
    dl.setobKyrInfo(&db);
    dl.setobKyrResText(&texts);
    dl.setiLanguage(1);

    QSet<int> geraetetypen;
    QSet<int> frames;
    int identified = 0;
    for (int type = 0; type <= 255; ++type) {
        // The min-version field of "typ_<n>" holds the type key; an empty key means the byte has
        // no type.
        const QString key = db.GetMinVersion(QStringLiteral("typ_%1").arg(type));
        if (key.isEmpty())
            continue;
        for (int code = 0; code <= 15; ++code) {
            // A transformer's frame comes from the max-version field of "wandler_<code>" and its
            // current from the min-version field. Frame 0, or a frame other than the key's, skips
            // the code.
            const int frame = vb::CInt(vb::Val(db.GetMaxVersion(QStringLiteral("wandler_%1").arg(code))));
            if (frame == 0 || frame != keyFrame(key))
                continue;
            SCOPED_TRACE(QStringLiteral("typ_%1 (%2), wandler_%3").arg(type).arg(key).arg(code).toStdString());
            db.SetTUVersion(QString());
            int32_t variant = 1;  // the north-American variants in the catalogue are variant 1
            // ASSERT stops the test at the first combination that cannot be identified.
            ASSERT_TRUE(dl.ErmittleVariante(static_cast<uint8_t>(code), static_cast<uint8_t>(type), 0x12, variant));
            const DeviceDataType dev = dl.DeviceData();
            EXPECT_TRUE(db.DevExists(dev.strBaugruppe)) << dev.strBaugruppe.toStdString();
            EXPECT_EQ(dev.Baugroesse, frame);
            EXPECT_EQ(vb::CInt(vb::Val(db.GetDevParam(dev.strBaugruppe, QStringLiteral("Baugroesse")))), frame);
            EXPECT_EQ(vb::CInt(vb::Val(db.GetMinVersion(QStringLiteral("wandler_%1").arg(code)))), dev.Iu);
            EXPECT_GT(dev.RelativStrom, 0.0f);
            EXPECT_TRUE(dev.Polzahl == 3 || dev.Polzahl == 4) << dev.Polzahl;
            EXPECT_FALSE(dev.strGeraet.isEmpty());
            EXPECT_NE(dev.strGeraetetyp, "-1");

            // The lowest firmware of the device's frame (north-American frames have their own)
            // is accepted.
            const QString bg = QStringLiteral("BG%1%2").arg(frame).arg((type & 0x20) ? QStringLiteral("NA") : QString());
            const QString lowest = db.GetMinVersion(bg);
            ASSERT_FALSE(lowest.isEmpty()) << bg.toStdString();
            EXPECT_TRUE(dl.ValidVersion(dl.FWStringToByte(lowest))) << lowest.toStdString();
            geraetetypen.insert(dev.iGeraetetyp);
            frames.insert(frame);
            ++identified;
        }
    }
    // More than 40 identifications are required, covering frames 2, 3 and 4 and each of the six
    // device types.
    EXPECT_GT(identified, 40);
    EXPECT_EQ(frames, (QSet<int>{2, 3, 4}));
    for (int t : {IEC_HR, IEC_HRK, IEC_HRP, UL_CSA_HR_T_NA, UL_CSA_HR_P_NA, UL_CSA_HR_WC_NA})
        EXPECT_TRUE(geraetetypen.contains(t)) << t;
    // On failure, the title and text of the first box are printed.
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? (boxes.messages()[0].title + QStringLiteral(": ") + boxes.messages()[0].text).toStdString() : std::string());
}
