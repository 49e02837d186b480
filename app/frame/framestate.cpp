#include "app/frame/framestate.h"

#include "app/frame/basregistry.h"
#include "app/frame/passwordhash.h"
#include "platform/registry.h"
#include "platform/vb.h"

#include <limits>

FrameState& frmMain()
{
    static FrameState frame;
    return frame;
}

int FrameState::modeSlot() const
{
    return m_deviceMode == 1 ? 0 : m_deviceMode == 2 ? 1 : -1;
}

QString FrameState::SaveFileName() const
{
    const int slot = modeSlot();
    return slot < 0 ? QString() : m_saveFileName[slot];
}

void FrameState::setSaveFileName(const QString& file)
{
    const int slot = modeSlot();
    if (slot < 0)
        return;
    m_saveFileName[slot] = file;
    WriteRegString(HKEY_CURRENT_USER_IDX, m_registrySubkey,
                   slot == 0 ? QStringLiteral("Kyr-Data") : QStringLiteral("Ixo-Data"), file);
}

bool FrameState::SavedIntoXML() const
{
    const int slot = modeSlot();
    return slot >= 0 && m_savedIntoXml[slot];
}

void FrameState::setSavedIntoXML(bool saved)
{
    const int slot = modeSlot();
    if (slot >= 0)
        m_savedIntoXml[slot] = saved;
}

qint32 FrameState::ProgramState() const
{
    const int slot = modeSlot();
    return slot < 0 ? 0 : m_programState[slot];
}

void FrameState::setProgramState(qint32 state)
{
    const int slot = modeSlot();
    if (slot >= 0)
        m_programState[slot] = state;
}

std::optional<ITextLookup*> FrameState::IxoDataLayerTexts() const
{
    if (!m_ixoTexts)
        return std::nullopt;
    return m_ixoTexts();
}

void FrameState::GetRegSettings()
{
    const QString& key = m_registrySubkey;
    constexpr int HKCU = HKEY_CURRENT_USER_IDX;
    constexpr int HKLM = HKEY_LOCAL_MACHINE_IDX;

    // 1. Branding variant from the installation; a value that is no 16-bit number is ignored.
    const QString model = ReadRegValue(HKLM, key, QStringLiteral("MODEL"));
    if (!model.isEmpty())
        if (const auto m = vb::tryWholeVal<qint16>(model))
            m_model = *m;

    // 2. Language identifier: the user's, else the installation's, else 1033 written back.
    QString language = ReadRegValue(HKCU, key, QStringLiteral("Language"));
    if (language.isEmpty())
        language = ReadRegValue(HKLM, key, QStringLiteral("Language"));
    if (!language.isEmpty()) {
        m_languageId = vb::tryWholeVal<qint32>(language).value_or(0);
    } else {
        WriteRegString(HKCU, key, QStringLiteral("Language"), QStringLiteral("1033"));
        m_languageId = 1033;
    }

    // 3. Position of that language in the text object's list; unchanged when none matches.
    if (m_texts.get()) {
        for (int pos = 1; pos <= m_languageCount; ++pos) {
            if (vb::tryWholeVal<qint32>(m_texts.get()->GetLanguageID(pos)).value_or(0) == m_languageId) {
                m_iLanguage = static_cast<qint16>(pos);
                break;
            }
        }
    }

    // 4, 5. Ports; a missing or unusable value becomes port 1, written back.
    const auto readPort = [&](const QString& name) -> qint16 {
        const QString text = ReadRegValue(HKCU, key, name);
        if (!text.isEmpty())
            if (const auto port = vb::tryWholeVal<qint16>(text))
                return *port;
        WriteRegString(HKCU, key, name, QStringLiteral("1"));
        return 1;
    };
    m_comPort = readPort(QStringLiteral("PortNr"));
    m_comPort2 = readPort(QStringLiteral("PortNr2"));

    // 6. Password. A value in the clear is replaced by its stored form at once.
    const QString check = ReadRegValue(HKCU, key, QStringLiteral("Check"));
    if (check.isEmpty() || password::isHashed(check)) {
        m_password = check;
    } else {
        m_password = password::hash(check);
        WriteRegString(HKCU, key, QStringLiteral("Check"), m_password);
    }

    // 7. Last project files, taken as they are.
    m_saveFileName[0] = ReadRegValue(HKCU, key, QStringLiteral("Kyr-Data"));
    m_saveFileName[1] = ReadRegValue(HKCU, key, QStringLiteral("Ixo-Data"));

    // 8. Last firmware file, else the default name.
    m_hexFileName = ReadRegValue(HKCU, key, QStringLiteral("Ixo-FW"));
    if (m_hexFileName.isEmpty())
        m_hexFileName = lookupText(m_texts.get(), QStringLiteral("Filename"), 7);

    // 9. Caption base and demo mode (exactly "true").
    m_captionBase = ProgramTitle();
    m_demomode = ReadRegValue(HKCU, key, QStringLiteral("Demomode")) == QLatin1String("true");
}
