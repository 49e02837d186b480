#pragma once

#include <functional>

// The frame window on a temporary registry with fakes for everything it drives: a language text
// object with two languages whose texts name their language and number, a port list, file
// dialogs with scripted answers, a project-file writer and reader, and a device window with its
// data layers and main control.

#include "app/frame/comports.h"
#include "app/frame/filedialogs.h"
#include "app/frame/frmmain.h"
#include "fixture.h"
#include "interfaces/devicewindow.h"
#include "interfaces/maincontrol.h"
#include "interfaces/projectfiles.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

// Texts "En _<n>" or "De _<n>" by the selected language ("En _<n>(%1|%2)" for those that name a
// file that is not read); file names are real names.
class LanguageTexts : public IResourceText {
public:
    QStringList ids{QStringLiteral("1033"), QStringLiteral("1031")};
    QStringList names{QStringLiteral("English"), QStringLiteral("Deutsch")};
    QString selected = QStringLiteral("1033");

    QString GetResourceText(const QString& object, int number) override;
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return ids.size(); }
    QString GetLanguageName(int n) override { return n >= 1 && n <= names.size() ? names[n - 1] : QString(); }
    QString GetLanguageID(int n) override { return n >= 1 && n <= ids.size() ? ids[n - 1] : QString(); }
    void SelectLanguage2(const QString& id) override { selected = id; }
};

class FakePorts : public IComPorts {
public:
    QList<int> ports;
    int reported = -1;  // the count the listing reports; -1: ports.size()
    int looks = 0;      // how often the system's ports were looked at
    qint32 GetNumberOfComPorts() override;
    qint32 GetAvailableComPorts(qint32& number, QString& name) override;

private:
    int m_next = 0;
};

class FakeDialogs : public IFileDialogs {
public:
    std::deque<std::optional<QString>> answers;  // nullopt: cancelled
    QList<FileDialogSetup> opened, saved;
    std::optional<QString> ShowOpen(QWidget*, const FileDialogSetup& s) override;
    std::optional<QString> ShowSave(QWidget*, const FileDialogSetup& s) override;

private:
    std::optional<QString> next();
};

class FakeProjectFiles : public IProjectFiles {
public:
    bool writes = true;
    bool reads = true;
    bool writeFolderInstead = false;  // the "file" written is a non-empty folder
    bool makesPages = true;
    QStringList calls;
    bool DatenSpeichern(const QString& file, ProjectUse use = ProjectUse::Save) override;
    bool DatenLaden(const QString& file, bool upload) override;
    bool Create_HTMLPage(const QString& file, ProjectUse use = ProjectUse::Save) override;
};

class FakeMainControl : public IMainControl {
public:
    QStringList calls;
    void setDemoMode(bool on) override { calls << QStringLiteral("DemoMode=%1").arg(on); }
    void SetFocus() override {}
    void SaveTrend(const QString& name) override { calls << QStringLiteral("SaveTrend ") + name; }
    void LoadTrend(const QString& name) override { calls << QStringLiteral("LoadTrend ") + name; }
    QString TrendFileName(const QString& name) const override { return name.chopped(4) + QStringLiteral(".trnd"); }
    bool ApplyTypedCommentFirst() override { return true; }
};

class FakeDataLayer : public IFrameDataLayer {
public:
    std::optional<bool> demo;
    void setDemoMode(bool on) override { demo = on; }
};

class FakeDataLayerIxo : public IFrameDataLayerIxo {
public:
    std::optional<bool> demo;
    ITextLookup* texts = nullptr;
    void setDemoMode(bool on) override { demo = on; }
    ITextLookup* obKyrResText() const override { return texts; }
};

class FakeDeviceWindow : public IDeviceWindow {
public:
    QStringList calls;
    bool refuse = false;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    FakeMainControl control;

    QWidget* widget() override { return nullptr; }
    void Form_Load() override { calls << QStringLiteral("Form_Load"); }
    bool Form_QueryUnload() override { return !refuse; }
    void Form_Unload() override { calls << QStringLiteral("Form_Unload"); }
    void Form_EndWithoutQuestions() override
    {
        calls << QStringLiteral("Form_EndWithoutQuestions");
        Form_Unload();
    }
    void Connect() override { calls << QStringLiteral("Connect"); }
    void Disconnect() override { calls << QStringLiteral("Disconnect"); }
    void Upload() override { calls << QStringLiteral("Upload"); }
    void Download() override
    {
        calls << QStringLiteral("Download");
        if (downloadBox)
            downloadBox();
    }
    std::function<void()> downloadBox;  // what the download shows (a box), when set
    void SendCommand(qint32 c) override { calls << QStringLiteral("SendCommand %1").arg(c); }
    void Change_Mode() override { calls << QStringLiteral("Change_Mode"); }
    void Change_Language() override { calls << QStringLiteral("Change_Language"); }
    void Firmware_Update(qint32 m) override { calls << QStringLiteral("Firmware_Update %1").arg(m); }
    void ShowEventProtocol() override { calls << QStringLiteral("ShowEventProtocol"); }
    void ShowCurrentProtocol() override { calls << QStringLiteral("ShowCurrentProtocol"); }
    IFrameDataLayer* obDataLayer() override { return &layer; }
    IFrameDataLayerIxo* obDataLayerIxo() override { return &ixo; }
    IDeviceLookup* obKyrDevInfo() override { return nullptr; }
    IMainControl* KyrControl() override { return &control; }
    void Navigate(const QString& address, qint32 mode) override { calls << QStringLiteral("Navigate %1 %2").arg(address).arg(mode); }
};

class FrameWindowTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new frame on the fakes, not yet loaded.
    void makeFrame();
    // A loaded frame in this device mode.
    frmMainWindow& loadFrame(int deviceMode = 1);
    QString userValue(const QString& name) const;

    LanguageTexts languages;
    FakePorts ports;
    FakeDialogs dialogs;
    FakeProjectFiles files;
    FakeDeviceWindow device;
    std::unique_ptr<frmMainWindow> frame;
};
