#pragma once

// The project files of both device modes: save and load by the frame's device mode, and the
// firmware version of an Ixo project file.

#include "app/project/breakerproject.h"
#include "app/project/ixoproject.h"
#include "interfaces/projectfiles.h"

#include <functional>

class IDeviceWindow;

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
    // project files are opened, is not written: a box names the file and the cause.
    bool DatenSpeichern(const QString& file) override;
    // Parses the file and applies it through the reader of the frame's DeviceMode.
    bool DatenLaden(const QString& file, bool upload) override;
    // Makes the print page of the project file beside it (see app/project/printpage.h).
    bool Create_HTMLPage(const QString& file) override;
    void PreparePrintPage() override;

    // The firmware version an Ixo project file names; empty when the file does not parse (after
    // a box with the reason), outside Ixo mode or when the file names none.
    QString GetProjectFirmwareVersion(const QString& file);

private:
    ObjectsSource m_source;
};

// The objects of a device window: its main control, the control's data layers and the window's
// device database. Members the window does not have yet are nullptr.
ProjectFiles::Objects DeviceWindowObjects(IDeviceWindow* window);
