#pragma once

// The program's start: language texts, settings, the single-instance check, the splash window,
// the device-mode chooser and finally the frame.

#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class frmMainWindow;
class IDeviceWindow;
class IProjectFiles;
class InstanceLock;

class TerminationWatch;
namespace printfolders {
class Sweep;
}

class KestavoProgram {
public:
    // What the start asks of the desktop; each empty member uses the real thing.
    struct Hooks {
        QString lockFile;                                        // the single-instance lock
        std::function<Qt::KeyboardModifiers()> keyboardModifiers;  // held keys at start
        std::function<void()> showSplash;                        // the splash window, modal
        std::function<bool()> showChooser;                       // the chooser; false: cancelled
        // The device window the frame hosts (the frame's central widget owns it); empty: a
        // window that only loads the device database.
        std::function<IDeviceWindow*(frmMainWindow&)> makeDeviceWindow;
        // The project files of the frame's file and print commands, made before the frame; they
        // reach the device window the frame hosts through the function given (nullptr until it
        // hosts one). Empty: the frame has no project files and its file commands fail.
        std::function<std::unique_ptr<IProjectFiles>(std::function<IDeviceWindow*()> hostedWindow)>
            makeProjectFiles;
    };

    explicit KestavoProgram(Hooks hooks = {});
    ~KestavoProgram();

    // The start-up sequence. True when the frame is shown (run the event loop); false when the
    // program ends (second instance, chooser cancelled).
    bool Main();

    // Runs the event loop of a program whose Main() returned true and then ends the program: the
    // frame's end without its questions when the loop was left by a request from outside
    // (SIGTERM), nothing more after a closed window; the settings are written. Returns the loop's
    // result.
    int exec();
    // The end after the event loop (exec() calls it).
    void End();

    // The frame once shown; nullptr otherwise.
    frmMainWindow* frame() const { return m_frame.get(); }
    // Whether the print folders killed runs left have been swept (it begins once the event loop
    // runs after the frame was shown).
    bool leftoverPrintFoldersSwept() const;

    // The default lock file: beside the settings it guards (~/.config/Kestavo/kestavo.lock), whose
    // folder it makes where it is missing; whatever the session's runtime and cache folders.
    // Empty where the settings have no file (no home the program can name).
    static QString DefaultLockFile(int* folderError = nullptr);

private:
    // Alone: this copy holds the lock. AnotherRuns: a live process holds it. Unguarded: no lock
    // can be made (m_lockProblem says where and why); the program runs without the guard.
    enum class InstanceCheck { Alone, AnotherRuns, Unguarded };
    InstanceCheck checkSingleInstance();
    QString m_lockProblem;
    // AnotherRuns on another computer sharing the home: which one, and the lock file.
    QString m_otherHost;
    // The start's box about the home has said already that there is no lock.
    bool m_noLockReported = false;

    struct Services;
    Hooks m_hooks;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<frmMainWindow> m_frame;
    std::unique_ptr<TerminationWatch> m_termination;
    std::unique_ptr<printfolders::Sweep> m_printFolderSweep;
};

// At the very first start (no settings of the program yet) the program starts in demo mode, so
// that it can be tried without hardware.
void SeedFirstStartSettings();
