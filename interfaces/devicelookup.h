#pragma once

#include <QLocale>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <cstdint>

// Device knowledge from the device database: device types, firmware ranges, setting value lists,
// units, device properties, keyed texts and the Ixo index tables. One object is shared by all
// components; it keeps a selected firmware version that picks the parameter range of a device.
// While no fixed version is set (SetTUVersion with the empty text), every lookup that takes a
// device name moves the selected version: to the upper bound of a display name
// ("name  V1.1.0-V1.7.7"), or to the upper bound of the device's range "1" for a plain name.
//
// Failures (no database loaded, a broken database) are thrown as vb::VbError; nothing is shown
// except the parse-error box of LoadData.
class IDeviceLookup {
public:
    virtual ~IDeviceLookup() = default;

    // Ixo tables ("Display", "Out") for an Ixo firmware key; -1 when no table or row fits.
    virtual int32_t TransIxoGlobalSpec(const QString& typ, const QString& fw, int32_t glob) = 0;
    virtual int32_t TransIxoSpecGlobal(const QString& typ, const QString& fw, int32_t spec) = 0;
    virtual int32_t TransIxoGetStart(const QString& typ, const QString& fw) = 0;
    virtual int32_t TransIxoGetEnd(const QString& typ, const QString& fw) = 0;
    virtual int32_t TransIxoGetEndDisplay(const QString& typ, const QString& fw) = 0;

    // The current name of an old name of kind typ ("name" for devices), or old unchanged.
    virtual QString Translate(const QString& typ, const QString& old) = 0;
    // The display name of a device for firmware fw (the plain name for a single-range device).
    virtual QString getLongTypeStr(const QString& name, const QString& fw) = 0;
    virtual QString getMaxFW(const QString& nam) = 0;
    virtual QString getMinFW(const QString& name2) = 0;

    // Loads the database file (full path); the empty text does nothing. A file that does not
    // load is reported in a message box and leaves an empty database.
    virtual void LoadData(const QString& name) = 0;

    // Display names in database order ("unknown" left out).
    virtual QStringList GetDevices() = 0;
    // "<Devices>\n<dev id='0' name='...'/>...\n</Devices>\n" (the \n are the two characters).
    virtual QString GetXMLDevices() = 0;

    virtual QString GetDevTypeStr(const QString& hwtyp) = 0;
    virtual QString GetDevHWTypeStr(const QString& typ) = 0;
    virtual QString GetDevParam(const QString& typ, const QString& name) = 0;
    virtual bool DevExists(const QString& typ) = 0;
    virtual QString GetType(const QString& typ, const QString& name) = 0;
    virtual bool CheckParamFWVersion(const QString& typ, const QString& fw) = 0;
    virtual QString GetFileVersion() = 0;

    // The two texts of a key: "BG2".."BG4NA", "Ixo", "typ_<n>", "wandler_<n>".
    virtual QString GetMinVersion(const QString& typ) = 0;
    virtual QString GetMaxVersion(const QString& typ) = 0;

    // Setting lookups in the device's selected range.
    virtual QString GetMin(const QString& typ2, const QString& name) = 0;
    virtual QString GetMax(const QString& typ2, const QString& name) = 0;
    virtual QString GetFixValue(const QString& typ2, const QString& name) = 0;
    // The value of an index, "undef" outside min..max, empty when the list lacks it.
    virtual QString GetValue(const QString& typ2, const QString& name, const QString& index) = 0;
    virtual QString GetIndex(const QString& typ2, const QString& name, const QString& value) = 0;
    virtual QString GetDepends(const QString& typ2, const QString& name) = 0;
    virtual QString GetUnit(const QString& typ2, const QString& name) = 0;

    // A non-empty text fixes the selected version; the empty text releases it. Always 0.
    virtual int32_t SetTUVersion(const QString& vers) = 0;
    // A number that moves whenever the same question may get another answer (another database
    // loaded, the selected version fixed at another one or released), so that a caller may keep
    // what it was told for as long as the number stays. Between two moves a setting lookup's
    // answer depends only on the question.
    virtual quint64 answersRevision() const = 0;

    // "version;date" per supported Ixo firmware, the newest last.
    virtual QStringList GetSupportedIxoVersions() = 0;
    virtual int32_t TransIxoGlobalIdx(const QString& typ, const QString& fw, int32_t glob) = 0;
    virtual int32_t TransIxoIdxGlobal(const QString& typ, const QString& fw, int32_t idx) = 0;
};

// A value text of the device database as the program shows it. The database writes numbers with
// a decimal point ("0.65"); shown, a number takes the decimal sign of the program's locale
// ("0,65" in German). Words ("o.Bi.", "undef") and the empty text stay as they are.
inline QString ShownValue(const QString& text)
{
    bool number = false;
    QLocale::c().toDouble(text, &number);
    if (!number)
        return text;
    QString shown = text;
    shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return shown;
}
