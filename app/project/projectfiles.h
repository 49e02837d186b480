#pragma once

// The project files of both device modes: save and load by the frame's device mode, and the
// firmware version of an Ixo project file.

#include "app/project/breakerproject.h"
#include "app/project/ixoproject.h"
#include "interfaces/projectfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <vector>

class IDeviceWindow;
class XmlDocument;

class ProjectFiles : public IProjectFiles {
public:
    // The objects a project is read from and written to; asked for anew on every call.
    struct Objects {
        project::BreakerProjectObjects breaker;
        project::IxoProjectObjects ixo;
    };
    using ObjectsSource = std::function<Objects()>;

    explicit ProjectFiles(ObjectsSource source);

    // Builds the project text of the frame's DeviceMode and writes it. False for an empty name,
    // after a writer that stopped (the old file stays) and after a failed write. A project whose
    // user information is longer than kMaxUserInformation, or whose file would be larger than
    // project files are opened, is not written: a box names the file and the cause (for the
    // print, the cause only).
    bool DatenSpeichern(const QString& file, ProjectUse use = ProjectUse::Save) override;
    // Parses the file and applies it through the reader of the frame's DeviceMode.
    bool DatenLaden(const QString& file, bool upload) override;
    // Makes the print page of the project file beside it (see app/project/printpage.h). The page
    // of a print tells whether the project changed since its file was saved, as the print's
    // DatenSpeichern found it.
    bool Create_HTMLPage(const QString& file, ProjectUse use = ProjectUse::Save) override;
    void PreparePrintPage() override;

    // The firmware version an Ixo project file names; empty when the file does not parse (after
    // a box with the reason), outside Ixo mode or when the file names none.
    QString GetProjectFirmwareVersion(const QString& file);

private:
    // A project file this program wrote or opened: the moment its root names as its saving, and
    // a digest of what it holds (the document without its first three lines, which carry that
    // moment, and without the comment lines, which are language texts).
    struct KnownFile {
        QString file;
        QDateTime savedOn;
        QByteArray content;
    };
    static QByteArray contentDigest(const QString& text);
    // The digest of what the project written as `text` holds, apart from the program's language:
    // an Ixo project names its display language and holds the input and output texts its control
    // functions fix in that language, so it is written once more without them.
    static QByteArray projectDigest(const QString& text, qint32 mode, Objects objects);
    void remember(KnownFile known);
    const KnownFile* known(const QString& file) const;
    // A project file just opened, with what a save would write from the data it brought.
    void rememberOpened(const QString& file, const XmlDocument& doc);
    // The project text of the frame's DeviceMode from these objects; false for no device mode.
    static bool writeText(QString& text, qint32 mode, const Objects& objects);

    ObjectsSource m_source;
    // The files of the last few saves and opens, newest last; the print looks up the project's.
    std::vector<KnownFile> m_known;
    // The last print's project differs from what its file holds.
    bool m_printChanged = false;
};

// The objects of a device window: its main control, the control's data layers and the window's
// device database. Members the window does not have yet are nullptr.
ProjectFiles::Objects DeviceWindowObjects(IDeviceWindow* window);
