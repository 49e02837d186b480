#pragma once

// What both project-file fuzzers share: the frame state with a text object, the device database
// fixture, the breaker data layer and main control, an Ixo data layer that keeps what it is given,
// and a recorder for every box.

#include "app/frame/framestate.h"
#include "interfaces/resourcetext.h"
#include "app/project/projectfiles.h"
#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/ixoprojectdata.h"
#include "main_control/marvent.h"
#include "platform/vb.h"
#include "testsupport/fuzzinput.h"
#include "testsupport/messagerecorder.h"

#include <QApplication>
#include <array>
#include <cstdio>

namespace projectfuzz {

class Texts : public IResourceText {
public:
    QString GetResourceText(const QString& object, int number) override { return object + QString::number(number); }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 1; }
    QString GetLanguageName(int) override { return QStringLiteral("English"); }
    QString GetLanguageID(int) override { return QStringLiteral("1033"); }
    void SelectLanguage2(const QString&) override {}
};

class IxoData : public IIxoProjectData {
public:
    Ixo_ParameterType param;
    CommentTypeIxo comments;
    IxoDeviceDataType device;
    std::array<QString, 6> inputs, outputs;

    Ixo_ParameterType NewIxoParam() const override { return param; }
    void setAktIxoParam(const Ixo_ParameterType& v) override { param = v; }
    CommentTypeIxo Comments() const override { return comments; }
    void setComments(const CommentTypeIxo& v) override { comments = v; }
    IxoDeviceDataType DeviceData() const override { return device; }
    void setDeviceData(const IxoDeviceDataType& v) override { device = v; }
    QString Sprache(int i) const override { return i >= 0 && i <= 5 ? QStringLiteral("L%1").arg(i) : throw vb::VbError::standard(9); }
    QString IxoInputs(int i) const override { return inputs.at(check(i)); }
    void setIxoInputs(int i, const QString& t) override { inputs.at(check(i)) = t; }
    QString IxoOutputs(int i) const override { return outputs.at(check(i)); }
    void setIxoOutputs(int i, const QString& t) override { outputs.at(check(i)) = t; }
    bool IsAusgangsbedingungEnabled(int16_t, int) const override { return true; }
    void LoadData() override {}

private:
    static int check(int i)
    {
        if (i < 0 || i > 5)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        return i;
    }
};

// One bench for the whole run; every input is loaded into it and then saved again, so that what
// a file handed over also goes through the writer.
// The main control is a widget: one offscreen application for the whole run.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "project_fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

struct ApplicationFirst {
    ApplicationFirst() { ensureApplication(); }
};

struct Bench : ApplicationFirst {
    Texts texts;
    KyrDevInfo db;
    CDataLayer dl;
    Marvent control;
    IxoData ixo;
    ProjectFiles files{[this] {
        ProjectFiles::Objects o;
        o.breaker = {&dl, &db, &control};
        o.ixo.ixo = &ixo;
        o.ixo.devInfo = &db;
        return o;
    }};

    explicit Bench(int mode)
    {
        frmMain().setobKyrResText(&texts);
        frmMain().setDeviceMode(mode);
        db.LoadData(QStringLiteral(KESTAVO_PROJECT_FUZZ_DEVICES));
        dl.setobKyrInfo(&db);
    }

    // Loads and saves a good file once, so that what the first load sets up for good (the
    // main control's pages, the font caches below them) is in place before any input runs.
    // A warm-up file that does not load leaves the set-up undone: false, and the reason on stderr.
    bool warmUp(const char* file, const QString& savePath)
    {
        testsupport::MessageRecorder boxes;
        if (files.DatenLaden(QString::fromUtf8(file), false) && boxes.count() == 0) {
            files.DatenSpeichern(savePath);
            return true;
        }
        std::fprintf(stderr, "warm-up file %s did not load: %s\n", file,
                     boxes.count() ? qPrintable(boxes.messages()[0].text) : "no message");
        return false;
    }

    void run(const uint8_t* data, size_t size, const QString& savePath)
    {
        testsupport::MessageRecorder boxes;
        testsupport::FuzzFile file(data, size);
        if (files.DatenLaden(file.path(), size > 0 && (data[0] & 1)))
            files.DatenSpeichern(savePath);
    }
};

} // namespace projectfuzz
