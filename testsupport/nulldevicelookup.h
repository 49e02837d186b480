/*
 * Implements every IDeviceLookup call with a fixed neutral answer, so a test fake need override
 * only what it checks. Index translations give -1 and text lookups give an empty string, except
 * Translate and getLongTypeStr, which hand back an argument. Checks give false and loading does
 * nothing. The only state is a revision counter that a fake raises when it changes its answers.
 */
#pragma once

// A device database that knows nothing: every lookup answers empty, -1 or the name it was given.
// Test fakes derive from it and override the few lookups they answer. A fake answers the same
// until the test changes its answers and says so (answersChanged), as a database does between
// two loads.

#include "interfaces/devicelookup.h"

namespace testsupport {

class NullDeviceLookup : public IDeviceLookup {
public:
    // -1 for every index translation and range bound, whatever the arguments.
    int32_t TransIxoGlobalSpec(const QString&, const QString&, int32_t) override { return -1; }
    int32_t TransIxoSpecGlobal(const QString&, const QString&, int32_t) override { return -1; }
    int32_t TransIxoGetStart(const QString&, const QString&) override { return -1; }
    int32_t TransIxoGetEnd(const QString&, const QString&) override { return -1; }
    int32_t TransIxoGetEndDisplay(const QString&, const QString&) override { return -1; }
    // Returns the second argument unchanged, so a caller sees its own text back.
    QString Translate(const QString&, const QString& old) override { return old; }
    // Returns the name itself as its long form; the second argument is ignored.
    QString getLongTypeStr(const QString& name, const QString&) override { return name; }
    QString getMaxFW(const QString&) override { return {}; }
    QString getMinFW(const QString&) override { return {}; }
    // No-op: nothing is loaded and answersRevision does not move.
    void LoadData(const QString&) override {}
    QStringList GetDevices() override { return {}; }
    QString GetXMLDevices() override { return {}; }
    QString GetDevTypeStr(const QString&) override { return {}; }
    QString GetDevHWTypeStr(const QString&) override { return {}; }
    QString GetDevParam(const QString&, const QString&) override { return {}; }
    bool DevExists(const QString&) override { return false; }
    QString GetType(const QString&, const QString&) override { return {}; }
    bool CheckParamFWVersion(const QString&, const QString&) override { return false; }
    QString GetFileVersion() override { return {}; }
    QString GetMinVersion(const QString&) override { return {}; }
    QString GetMaxVersion(const QString&) override { return {}; }
    QString GetMin(const QString&, const QString&) override { return {}; }
    QString GetMax(const QString&, const QString&) override { return {}; }
    QString GetFixValue(const QString&, const QString&) override { return {}; }
    QString GetValue(const QString&, const QString&, const QString&) override { return {}; }
    QString GetIndex(const QString&, const QString&, const QString&) override { return {}; }
    QString GetDepends(const QString&, const QString&) override { return {}; }
    QString GetUnit(const QString&, const QString&) override { return {}; }
    int32_t SetTUVersion(const QString&) override { return 0; }
    // Starts at 0 and only answersChanged raises it, so a caller comparing two readings sees a
    // change only after a fake has called it.
    quint64 answersRevision() const override { return m_answersRevision; }
    // Call this after changing a fake's answers; without it the revision stays the same.
    void answersChanged() { ++m_answersRevision; }
    QStringList GetSupportedIxoVersions() override { return {}; }
    int32_t TransIxoGlobalIdx(const QString&, const QString&, int32_t) override { return -1; }
    int32_t TransIxoIdxGlobal(const QString&, const QString&, int32_t) override { return -1; }

private:
    quint64 m_answersRevision = 0;
};

} // namespace testsupport
