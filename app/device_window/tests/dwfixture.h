#pragma once

// The device window on a temporary settings store, with a frame that records what the window
// writes to it and texts that name their section and number ("Rahmen 72").

#include "app/device_window/frmdialog.h"
#include "app/frame/framestate.h"
#include "interfaces/resourcetext.h"
#include "interfaces/framewindow.h"
#include "testsupport/messagerecorder.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace dwtest {

// The program's settings key in the tests' settings store.
inline const QString kKey = QStringLiteral("Software\\Kestavo\\Test");

class Texts : public IResourceText {
public:
    QMap<QPair<QString, int>, QString> overrides;
    void set(const QString& object, int number, const QString& text) { overrides[{object, number}] = text; }
    QString GetResourceText(const QString& object, int number) override
    {
        const auto it = overrides.constFind({object, number});
        return it != overrides.cend() ? *it : QStringLiteral("%1 %2").arg(object).arg(number);
    }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 1; }
    QString GetLanguageName(int) override { return QStringLiteral("English"); }
    QString GetLanguageID(int) override { return QStringLiteral("1033"); }
    void SelectLanguage2(const QString&) override {}
};

// A frame that records its status bar (mode → last text) and menu passes.
class Frame : public IFrameWindow {
public:
    QMap<int, QString> status;
    QStringList statusLog;  // "mode:text" in order
    int configMenu = 0;
    QWidget top;
    void StatusUpdate(qint32 mode, const QString& message) override
    {
        status[mode] = message;
        statusLog << QStringLiteral("%1:%2").arg(mode).arg(message);
    }
    void Config_Menu() override { ++configMenu; }
    void SetMainCaption(bool, const QString&) override {}
    void setSaveEnabled(bool) override {}
    QString HelpFile() const override { return QString(); }
    QString FirmwareFolder() const override { return QStringLiteral("/frame/firmware"); }
    QWidget* frameWidget() override { return &top; }
};

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the window in breaker mode with the shipped device database (or the given one).
    frmDialog& load(const QString& database = QString());
    QString userValue(const QString& subkey, const QString& name) const;

    // One text object for the whole run: the main control keeps the last one it was given.
    static Texts& sharedTexts();

    QTemporaryDir dir;
    Texts& texts = sharedTexts();
    testsupport::MessageRecorder boxes;
    Frame frame;
    std::unique_ptr<frmDialog> window;
};

}  // namespace dwtest
