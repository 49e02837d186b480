#pragma once

// Small stand-ins for the device database and the language texts, and a probe that opens the
// data layer's internal services to the tests.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "testsupport/nulldevicelookup.h"
#include "interfaces/textlookup.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace selvanetest {

// A device database with one breaker: value lists per setting, depends texts, types and device
// properties. Counts the value lookups so tests can see that none was made.
class FakeDevInfo : public testsupport::NullDeviceLookup {
public:
    FakeDevInfo()
    {
        values[QStringLiteral("Ir")] = {"0.4", "0.45", "0.5", "0.55", "0.6", "0.65", "0.7", "0.75", "0.8", "0.85", "0.9", "0.95", "1"};
        values[QStringLiteral("Ii")] = {"2", "3", "4", "5", "6", "7", "8", "10", "12"};
        values[QStringLiteral("Isd")] = {"1.5", "2", "2.5", "3", "4", "5", "6", "8", "10"};
        values[QStringLiteral("Idn")] = {"0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"};
        values[QStringLiteral("Tr")] = {"o.Bi.", "2", "4", "", "10", "12.5", "15", "20", "30"};
        values[QStringLiteral("Tsd")] = {"0", "50", "100", "150", "200", "250", "300", "400", "500"};
        values[QStringLiteral("Tvdn")] = {"0", "100", "200", "300", "400", "500", "600", "700", "800"};
        depends[QStringLiteral("Ir")] = QStringLiteral("In");
        depends[QStringLiteral("Ii")] = QStringLiteral("In");
        depends[QStringLiteral("Isd")] = QStringLiteral("Ir");
        depends[QStringLiteral("Idn")] = QStringLiteral("In");
        types[QStringLiteral("Ir")] = QStringLiteral("Kyr");
        // The trip unit the end-to-end tests simulate: type byte 8, transformer code 2.
        keys[QStringLiteral("typ_8")] = {QStringLiteral("QK2-#-3P"), QStringLiteral("-")};
        keys[QStringLiteral("wandler_2")] = {QStringLiteral("160"), QStringLiteral("2")};
        deviceNames[QStringLiteral("QK2-160-3P")] = QStringLiteral("QK2 160A-QK");
    }

    QMap<QString, QStringList> values;
    // Value lists of one device type where they differ from `values`.
    QMap<QString, QMap<QString, QStringList>> typeValues;
    QMap<QString, QString> depends;
    QMap<QString, QString> types;
    QMap<QString, QString> devParams;
    QMap<QString, QPair<QString, QString>> keys;  // typ_/wandler_ keys: min and max text
    QMap<QString, QString> deviceNames;           // hardware type key -> device name
    int valueLookups = 0;

    QString GetValue(const QString& type, const QString& name, const QString& index) override
    {
        ++valueLookups;
        const auto typed = typeValues.constFind(type);
        if (typed != typeValues.constEnd() && typed->contains(name))
            return typed->value(name).value(index.toInt());
        return values.value(name).value(index.toInt());
    }

    QString GetDepends(const QString&, const QString& name) override { return depends.value(name); }
    QString GetType(const QString&, const QString& name) override { return types.value(name); }
    QString GetDevParam(const QString&, const QString& name) override { return devParams.value(name); }

    QString GetDevTypeStr(const QString& hwtyp) override { return deviceNames.value(hwtyp); }
    bool CheckParamFWVersion(const QString&, const QString&) override { return true; }
    QString GetMinVersion(const QString& key) override { return keys.value(key).first; }
    QString GetMaxVersion(const QString& key) override { return keys.value(key).second; }
};

// Texts "DL<n>" for section "DataLayer"; counts lookups.
class FakeTexts : public ITextLookup {
public:
    int lookups = 0;
    QString GetResourceText(const QString& objectName, int number) override
    {
        ++lookups;
        if (objectName == QLatin1String("DataLayer"))
            return QStringLiteral("DL%1").arg(number);
        return QStringLiteral("%1 %2").arg(objectName).arg(number);
    }
};

class DataLayerProbe : public CDataLayer {
public:
    using CDataLayer::Sendedaten;
    using CDataLayer::setSendedaten;
    using CDataLayer::Empfangsdaten;
    using CDataLayer::setEmpfangsdaten;
    using CDataLayer::mSchnittstelle_Datenuebernahme;
    using CDataLayer::mSchnittstelle_KommandoErteilt;
    using CDataLayer::mSchnittstelle_DatenUebergeben;
    using CDataLayer::InitRecords;
    using CDataLayer::SetDevData;
    using CDataLayer::FWByteToString;
    using CDataLayer::SetParamVals;
    using CDataLayer::SetStatusVals;
    using CDataLayer::SetAktDatenVals;
    using CDataLayer::SetDiagnoseVals;
    using CDataLayer::SetParams;
    using CDataLayer::SetStatus;
    using CDataLayer::SetAktDaten;
    using CDataLayer::mPageCommand;
    using CDataLayer::m_reportedMode;
    using CDataLayer::m_reportedPage;

    // A receive cycle in which the given blocks arrived with the given data bytes.
    static ReceiveMatrix cycle(std::initializer_list<int> blocks)
    {
        ReceiveMatrix m{};
        for (int b : blocks)
            m[b] = {static_cast<uint8_t>(0x80 | b), static_cast<uint8_t>(b), 2, 3, 4};
        return m;
    }
};

} // namespace selvanetest
