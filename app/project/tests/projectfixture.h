#pragma once

// A project-file test bench: the frame state with a small text object, a fixed clock, the device
// database fixture, a real breaker data layer and main control, a fake Ixo data layer and a
// message recorder.

#include "app/frame/framestate.h"
#include "interfaces/resourcetext.h"
#include "app/project/projectfiles.h"
#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/ixoprojectdata.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "testsupport/messagerecorder.h"

#include <QMap>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Texts "<object> <number>"; "Rahmen" comment texts read "c<number>"; a text set in `replaced`
// reads as given there.
class ProjectTexts : public IResourceText {
public:
    QMap<std::pair<QString, int>, QString> replaced;
    QString GetResourceText(const QString& object, int number) override;
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 1; }
    QString GetLanguageName(int) override { return QStringLiteral("English"); }
    QString GetLanguageID(int) override { return QStringLiteral("1033"); }
    void SelectLanguage2(const QString&) override {}
};

class FakeIxoData : public IIxoProjectData {
public:
    Ixo_ParameterType newParam;
    Ixo_ParameterType aktParam;
    CommentTypeIxo comments;
    IxoDeviceDataType device;
    std::array<QString, 6> languages;
    std::array<QString, 6> inputs, outputs;
    int loads = 0;

    Ixo_ParameterType NewIxoParam() const override { return newParam; }
    void setAktIxoParam(const Ixo_ParameterType& v) override { aktParam = v; }
    CommentTypeIxo Comments() const override { return comments; }
    void setComments(const CommentTypeIxo& v) override { comments = v; }
    IxoDeviceDataType DeviceData() const override { return device; }
    void setDeviceData(const IxoDeviceDataType& v) override { device = v; }
    QString Sprache(int i) const override { return languages.at(check(i)); }
    QString IxoInputs(int i) const override { return inputs.at(check(i)); }
    void setIxoInputs(int i, const QString& t) override { inputs.at(check(i)) = t; }
    QString IxoOutputs(int i) const override { return outputs.at(check(i)); }
    void setIxoOutputs(int i, const QString& t) override { outputs.at(check(i)) = t; }
    // Outputs 0 and 1 are taken by motor functions 100 and above.
    bool IsAusgangsbedingungEnabled(int16_t f, int i) const override { return f < 100 || i >= 2; }
    void LoadData() override { ++loads; }

private:
    static int check(int i);
};

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ProjectFiles::Objects objects();
    ProjectFiles files{[this] { return objects(); }};

    // The bytes of a file, and its text read back from UTF-16 after the byte-order mark.
    static QByteArray bytes(const QString& path);
    static QString unicodeText(const QString& path);
    // A fixture file of tests/data as text, its LF line breaks as CR LF.
    static QString golden(const QString& name);
    static QString dataPath(const QString& name);
    QString path(const QString& name) const { return dir.filePath(name); }
    // A file of the given text in UTF-16 with its byte-order mark.
    QString writeUnicode(const QString& name, const QString& text) const;
    QString writeUtf8(const QString& name, const QByteArray& text) const;

    // The text of a document with the time stamp of its root line blanked.
    static QString withoutStamp(QString text);

    // Breaker records: a 3-pole breaker without modules, or a 4-pole motor breaker with module
    // and earth-fault module and diagnosis records 2 and 5.
    void fillThreePole();
    void fillFourPole();
    // An Ixo record for a firmware byte, with or without a breaker type.
    void fillIxo(uint8_t firmware, bool withType);

    QTemporaryDir dir;
    ProjectTexts texts;
    ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
    Clock* previousClock = nullptr;
    KyrDevInfo db;
    CDataLayer dl;
    Marvent control;
    FakeIxoData ixo;
    testsupport::MessageRecorder messages;
};
