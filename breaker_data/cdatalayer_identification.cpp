// Device identification: the type, transformer and module bytes of blocks 14 and 15 turned into
// the identification record with the help of the device database.

#include "breaker_data/cdatalayer.h"
#include "breaker_data/cdatalayer_common.h"

#include "platform/messageservice.h"
#include "platform/vb.h"

// The result stays false unless the identification runs through to the end, or the expanded key
// equals m_cachedTexts[4].
bool CDataLayer::ErmittleVariante(uint8_t wandlerByte, uint8_t typeByte, uint8_t moduleByte, int32_t& variantNumber)
{
    bool known = false;
    guarded("ErmittleVariante", [&] {
        // 1. The variant number is sent only now and then: remember the last one seen.
        if (variantNumber == 0)
            variantNumber = m_lVariantNumber;
        else
            m_lVariantNumber = variantNumber;
        // Cleared before any lookup, so every early return below leaves the device unknown; it is
        // set again only in step 11.
        m_bDeviceKnown = false;

        IDeviceLookup& db = datalayer::database(m_obKyrInfo);
        DeviceDataType& dev = m_DeviceData;

        // 2. Type key and neutral rating of the type byte.
        const QString typeKey = QStringLiteral("typ_") + QString::number(typeByte);
        // The two answers for the type key are the type template, which may hold a '#', and the
        // neutral text used in step 6; typeByte 37, for example, asks for "typ_37".
        dev.strBaugruppe = db.GetMinVersion(typeKey);
        const QString neutralText = db.GetMaxVersion(typeKey);
        // Bit 5 of the type byte marks the North-American variant: 0x25 sets it, 0x05 does not.
        m_bNAVariant = (typeByte & 0x20) == 0x20;

        // 3.
        debug(QStringLiteral("Baugr='") + dev.strBaugruppe + QStringLiteral("', typ_") + QString::number(typeByte));

        // 4. Current transformer: its rating text and the frame size it belongs to.
        dev.iWandlertyp = static_cast<int16_t>(wandlerByte & 15);
        // Only the low nibble of the transformer byte counts, 0 to 15: 0x3A gives 10 and the key
        // "wandler_10".
        const QString wandlerKey = QStringLiteral("wandler_") + QString::number(dev.iWandlertyp);
        const QString wandlerText = db.GetMinVersion(wandlerKey);
        // The second answer for the transformer key is the frame size; a zero frame size rejects
        // the device in step 5.
        dev.Baugroesse = vb::CInt(vb::Val(db.GetMaxVersion(wandlerKey)));

        // 5.
        if (dev.strBaugruppe.isEmpty() || dev.Baugroesse == 0) {
            // An empty type template or a zero frame size resets the records, and the device name
            // is taken from the record as InitRecords leaves it.
            InitRecords(false);
            m_strDeviceName = m_DeviceData.strBaugruppe;
            return;
        }

        // 6. Neutral conductor.
        QString neutralSuffix;
        // Only the texts "100", "60" and "0" count as a neutral rating. "100" adds nothing to the
        // key, while the other two add "/60" or "/0".
        dev.bNullstrom = true;
        if (neutralText == QLatin1String("100")) {
            dev.strNullstrom = m_cachedTexts[1];
        } else if (neutralText == QLatin1String("60")) {
            dev.strNullstrom = m_cachedTexts[2];
            neutralSuffix = QStringLiteral("/") + neutralText;
        } else if (neutralText == QLatin1String("0")) {
            dev.strNullstrom = m_cachedTexts[3];
            neutralSuffix = QStringLiteral("/") + neutralText;
        } else {
            dev.strNullstrom = QStringLiteral("-");
            dev.bNullstrom = false;
        }

        // 7. North-American variants carry their variant number in the name.
        QString variantSuffix;
        if (m_bNAVariant
            && (dev.strBaugruppe.contains(QLatin1String("QPX")) || dev.strBaugruppe.contains(QLatin1String("QJX"))
                || dev.strBaugruppe.contains(QLatin1String("QW"))))
            variantSuffix = QStringLiteral("-") + QString::number(variantNumber);

        // 8. The expanded type key.
        QString key = dev.strBaugruppe;
        // With wandlerText "250" and neutral text "60", a template "QK#" becomes "QK250/60", and a
        // variant suffix such as "-3" is then appended.
        key.replace(QLatin1Char('#'), wandlerText + neutralSuffix);
        key += variantSuffix;
        dev.strBaugruppe = key;
        m_strDeviceName = key;
        // This key ends the identification early with a true result, but without device
        // properties, m_bDeviceKnown or the identification flags.
        if (key == m_cachedTexts[4]) {
            known = true;
            return;
        }

        // 9. Model family.
        if (key.contains(QLatin1String("QJ")))
            dev.strGeraetetyp = m_modelTexts[0];
        else if (key.contains(QLatin1String("QK")))
            dev.strGeraetetyp = m_modelTexts[1];
        else if (key.contains(QLatin1String("QP")))
            dev.strGeraetetyp = m_modelTexts[2];
        else if (key.contains(QLatin1String("QW")))
            dev.strGeraetetyp = m_modelTexts[3];
        else {
            // A key of no known family is marked "-1" before the records are reset, and the result
            // stays false.
            dev.strGeraetetyp = QStringLiteral("-1");
            InitRecords(false);
            return;
        }

        // 10. Device name.
        const QString name = db.GetDevTypeStr(key);
        // A key the database has no device name for resets the records and leaves the result
        // false.
        if (name.isEmpty()) {
            InitRecords(false);
            return;
        }
        // From here on the type field holds the database's device name, and the settings lookups
        // use this field as the type.
        dev.strBaugruppe = name;

        // 11. Device properties.
        m_strDeviceName = name;
        m_bDeviceKnown = true;
        dev.Iu = vb::CInt(vb::Val(db.GetDevParam(name, QStringLiteral("Nennstrom"))));
        dev.RelativStrom = vb::CSng(vb::Val(db.GetDevParam(name, QStringLiteral("Wandlerstrom"))));
        dev.Polzahl = vb::CInt(vb::Val(db.GetDevParam(name, QStringLiteral("Pole"))));
        dev.strGeraet = db.GetDevParam(name, QStringLiteral("Norm"));
        // Bits 3 to 5 of the type byte give 0 to 7: 0x25 & 0x38 is 0x20, divided by 8 that is 4.
        dev.iGeraetetyp = static_cast<int16_t>((typeByte & 0x38) / 8);
        if (dev.Baugroesse == BG3 || dev.Baugroesse == BG4) {
            // Only frame sizes BG3 and BG4 take a module. The bytes 0 and 0xFF mean no module, and
            // a high nibble of 1 marks the Idn module, so 0x12 sets both flags.
            dev.bMitModul = moduleByte != 0 && moduleByte != 0xFF;
            dev.bMitIdnModul = (moduleByte & 0xF0) == 0x10;
        } else {
            dev.bMitModul = false;
            dev.bMitIdnModul = false;
        }

        // 12.
        m_identificationData = true;
        m_identificationAwaited = false;
        m_reported.identificationReported();
        known = true;
    });
    return known;
}
