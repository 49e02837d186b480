#pragma once

// A simulated breaker for the panels: a data layer in demo mode over a small fake device
// database, a stepped clock and a message recorder.

#include "breaker_data/cdatalayer.h"
#include "interfaces/textlookup.h"
#include "platform/clock.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/nulldevicelookup.h"

#include <QStringList>
#include <map>

namespace simtest {

// Answers the lookups the panels make from small per-setting tables.
class FakeDevices : public testsupport::NullDeviceLookup {
public:
    std::map<QString, QString> devParam;          // GetDevParam by name
    std::map<QString, QString> fixValue;          // GetFixValue by name
    std::map<QString, QString> type;              // GetType by name
    std::map<QString, QString> maxValue;          // GetMax by name
    std::map<QString, QString> depends;           // GetDepends by name
    std::map<QString, QStringList> values;        // GetValue by name and index
    std::map<QString, int> devParamAsked;         // how often GetDevParam was asked, by name

    QString GetDevParam(const QString&, const QString& name) override
    {
        ++devParamAsked[name];
        return at(devParam, name);
    }
    QString GetFixValue(const QString&, const QString& name) override { return at(fixValue, name); }
    QString GetType(const QString&, const QString& name) override { return at(type, name); }
    QString GetMax(const QString&, const QString& name) override { return at(maxValue, name); }
    QString GetDepends(const QString&, const QString& name) override { return at(depends, name); }
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        const auto it = values.find(name);
        bool ok = false;
        const int i = index.toInt(&ok);
        if (it == values.end() || !ok || i < 0 || i >= it->second.size())
            return {};
        return it->second[i];
    }

private:
    static QString at(const std::map<QString, QString>& m, const QString& key)
    {
        const auto it = m.find(key);
        return it == m.end() ? QString() : it->second;
    }
};

// Exposes the simulated currents the panels hand to the data layer.
class DemoLayer : public CDataLayer {
public:
    float demoCurrent(int phase) const { return demo().demoCurrents()[size_t(phase - 1)]; }
    void setReportedMode(Betriebsart mode) { m_reportedMode = mode; }
};

class Texts : public ITextLookup {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        return objectName + QLatin1Char(' ') + QString::number(number);
    }
};

struct SimulatedBreaker {
    FakeDevices devices;
    DemoLayer layer;
    ManualClock clock;
    Clock* previousClock = nullptr;
    testsupport::MessageRecorder messages;

    // Tr index 0 = 10 s, 1 = 30 s, 2 = no delay; Tsd index 0 = 0 ms, 1 = 100 ms; Ir 1.0 of 400 A.
    SimulatedBreaker()
    {
        previousClock = Clock::install(&clock);
        devices.values[QStringLiteral("Tr")] = {QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("o.Bi.")};
        devices.values[QStringLiteral("Tsd")] = {QStringLiteral("0"), QStringLiteral("100")};
        devices.values[QStringLiteral("Ir")] = {QStringLiteral("1.0"), QStringLiteral("0.5")};
        devices.fixValue[QStringLiteral("Isd")] = QStringLiteral("free");
        devices.type[QStringLiteral("Isd")] = QStringLiteral("Isd");
        layer.setobKyrInfo(&devices);
        layer.setDemoMode(true);
        DeviceDataType dev;
        dev.strBaugruppe = QStringLiteral("LS-A");
        dev.Iu = 400;
        layer.demo().setDemoDeviceData(dev);
        layer.setDeviceData(dev);
        ParameterType p;
        p.Ir = 0;
        p.Tr = 0;
        p.Tsd = 0;
        layer.demo().setDemoAktParam(p);
    }
    ~SimulatedBreaker() { Clock::install(previousClock); }

    void setTr(uint8_t index)
    {
        ParameterType p = layer.demo().DemoAktParam();
        p.Tr = index;
        layer.demo().setDemoAktParam(p);
    }
    void setTsd(uint8_t index)
    {
        ParameterType p = layer.demo().DemoAktParam();
        p.Tsd = index;
        layer.demo().setDemoAktParam(p);
    }
};

} // namespace simtest
