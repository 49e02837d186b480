#pragma once

// A small device database for the Ixo tests: "Out" codes equal their global indices 0..31 and
// motor functions 100..103 have codes 40..43; "Display" codes equal their global indices 0..30;
// setting indices 0..15; supported Ixo versions 1.0.0 to 1.7.7.

#include "testsupport/nulldevicelookup.h"

class FakeIxoDb : public testsupport::NullDeviceLookup {
public:
    int32_t TransIxoGlobalSpec(const QString& typ, const QString&, int32_t glob) override
    {
        if (typ == QLatin1String("Out")) {
            if (glob >= 100 && glob <= 103)
                return glob - 60;
            return glob >= 0 && glob <= 31 ? glob : -1;
        }
        return glob >= 0 && glob <= 30 ? glob : -1;
    }
    int32_t TransIxoSpecGlobal(const QString& typ, const QString&, int32_t spec) override
    {
        if (typ == QLatin1String("Out")) {
            if (spec >= 40 && spec <= 43)
                return spec + 60;
            return spec >= 0 && spec <= 31 ? spec : -1;
        }
        return spec >= 0 && spec <= 30 ? spec : -1;
    }
    int32_t TransIxoGetEnd(const QString& typ, const QString&) override { return typ == QLatin1String("Out") ? 31 : 30; }
    QString GetMinVersion(const QString&) override { return minVersion; }
    QString GetMaxVersion(const QString&) override { return QStringLiteral("1.7.7"); }
    QString GetMin(const QString&, const QString&) override { return QStringLiteral("0"); }
    QString GetMax(const QString&, const QString&) override { return QStringLiteral("15"); }

    QString minVersion = QStringLiteral("1.0.0");
};
