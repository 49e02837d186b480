#pragma once

// The frame's settings and run-time state: what the frame window, its dialogs, the device window
// and the project files read and change while the program runs. GetRegSettings fills it from the
// registry; the setters that persist a value write it back under the program key.

#include "interfaces/resourcetext.h"
#include "platform/readablefile.h"
#include "platform/regfunctions.h"

#include <QString>
#include <functional>
#include <optional>

class FrameState {
public:
    // The program key below the hives (text 8 of object "Filename").
    const QString& REGISTRY_SUBKEY() const { return m_registrySubkey; }
    void setREGISTRY_SUBKEY(const QString& key) { m_registrySubkey = key; }

    // 1 breaker, 2 interface device, 0 until the device-mode chooser has set it.
    qint32 DeviceMode() const { return m_deviceMode; }
    void setDeviceMode(qint32 mode) { m_deviceMode = mode; }

    // The project file of the current device mode; setting it also remembers it in the registry
    // ("Kyr-Data" or "Ixo-Data"). Empty and ignored in any other mode.
    QString SaveFileName() const;
    void setSaveFileName(const QString& file);

    // One flag per device mode; false and ignored in any other mode.
    bool SavedIntoXML() const;
    void setSavedIntoXML(bool saved);

    // One value per device mode (0 start, 1 online, 2 offline after a link or a load, 3 connecting
    // or COM error); 0 and ignored in any other mode.
    qint32 ProgramState() const;
    void setProgramState(qint32 state);

    // The stored (hashed) form of the program password; empty when none is set. Check an entry
    // with password::verify.
    const QString& Password() const { return m_password; }
    void setPassword(const QString& stored) { m_password = stored; }

    qint16 ComPort() const { return m_comPort; }
    void setComPort(qint16 port) { m_comPort = port; }
    qint16 ComPort2() const { return m_comPort2; }
    void setComPort2(qint16 port) { m_comPort2 = port; }

    // Position (from 1) of the selected language in the language file's list; 0 before any match.
    qint16 iLanguage() const { return m_iLanguage; }
    void setiLanguage(qint16 position) { m_iLanguage = position; }

    const QString& HexFileName() const { return m_hexFileName; }
    void setHexFileName(const QString& file) { m_hexFileName = file; }

    const QString& strStylesheet() const { return m_stylesheet; }
    void setstrStylesheet(const QString& path) { m_stylesheet = path; }

    // The language-text object (not owned); nullptr while there is none.
    IResourceText* obKyrResText() const { return m_texts.get(); }
    // The settings functions report an unwritable settings file, and the file loaders a file
    // they refuse, in this object's language.
    void setobKyrResText(IResourceText* texts) { m_texts.set(texts); }

    bool Demomode() const { return m_demomode; }
    void setDemomode(bool on) { m_demomode = on; }

    bool bFW_Update() const { return m_fwUpdate; }
    void setbFW_Update(bool running) { m_fwUpdate = running; }
    bool bFW_Version() const { return m_fwVersion; }
    void setbFW_Version(bool arrived) { m_fwVersion = arrived; }

    // Branding variant: selects the splash and about pictures and the about box's address texts.
    qint16 Model() const { return m_model; }
    void setModel(qint16 model) { m_model = model; }

    // The language identifier (for example 1033) and the number of languages of the text object.
    qint32 LanguageID() const { return m_languageId; }
    void setLanguageID(qint32 id) { m_languageId = id; }
    qint16 LanguageCount() const { return m_languageCount; }
    void setLanguageCount(qint16 count) { m_languageCount = count; }

    // The frame caption without a file name.
    const QString& CaptionBase() const { return m_captionBase; }

    // The text object of the device window's interface-device data layer: std::nullopt while the
    // device window holds no such data layer, otherwise its text object (which may be nullptr).
    using IxoTextsSource = std::function<std::optional<ITextLookup*>()>;
    void setIxoTextsSource(IxoTextsSource source) { m_ixoTexts = std::move(source); }
    std::optional<ITextLookup*> IxoDataLayerTexts() const;

    // Reads the settings from the program key, writing the defaults of missing values back.
    void GetRegSettings();

private:
    int modeSlot() const;  // 0 breaker, 1 interface device, -1 otherwise

    QString m_registrySubkey;
    qint32 m_deviceMode = 0;
    QString m_saveFileName[2];
    bool m_savedIntoXml[2] = {false, false};
    qint32 m_programState[2] = {0, 0};
    QString m_password;
    qint16 m_comPort = 0;
    qint16 m_comPort2 = 0;
    qint16 m_iLanguage = 0;
    QString m_hexFileName;
    QString m_stylesheet;
    // The text object, handed on to the platform's reports whenever it changes, also when the
    // whole state is replaced: none of them keeps an object that may be gone.
    class SharedTexts {
    public:
        SharedTexts() = default;
        SharedTexts(const SharedTexts& other) = default;
        SharedTexts& operator=(const SharedTexts& other)
        {
            set(other.m_texts);
            return *this;
        }
        void set(IResourceText* texts)
        {
            m_texts = texts;
            SetRegTextObject(texts);
            readablefile::setTextObject(texts);
        }
        IResourceText* get() const { return m_texts; }

    private:
        IResourceText* m_texts = nullptr;
    };
    SharedTexts m_texts;
    bool m_demomode = false;
    bool m_fwUpdate = false;
    bool m_fwVersion = false;
    qint16 m_model = 0;
    qint32 m_languageId = 0;
    qint16 m_languageCount = 0;
    QString m_captionBase;
    IxoTextsSource m_ixoTexts;
};

// The frame of this process.
FrameState& frmMain();
