/*
 * Runs the bootloader dialogue of a firmware update as a step machine driven by the host's
 * received data and receive timer. start checks the file, reads it into m_image and sends the echo
 * probe. feed collects the answers and, once it has the echo or a line ending in CRLF, hands over
 * to judge, which checks the answer for the current step, chooses the next step and has sendStep
 * send that step's record with its timeout. Records repeats until the image gives no more, then
 * Close and Check follow; a confirmed check ends in finish, a bad answer in fail, and silence in
 * receiveTimeout. m_active is checked after each letEventsRun, so a dialogue that ended in the
 * meantime goes no further.
 */
#include "ixo/firmwareloader.h"

#include "interfaces/textlookup.h"
#include "ixo/ixolog.h"
#include "ixo/ixotexts.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/vb.h"

#include <QFile>
#include <QFileInfo>

namespace ixo {

const QByteArray FirmwareLoader::RecHello = QByteArrayLiteral(":020000050000F9");
const QByteArray FirmwareLoader::RecErase1 = QByteArrayLiteral(":020000050001F8");
const QByteArray FirmwareLoader::RecErase2 = QByteArrayLiteral(":020000050002F7");
const QByteArray FirmwareLoader::RecMode = QByteArrayLiteral(":020000050800F1");
const QByteArray FirmwareLoader::RecModeVariant = QByteArrayLiteral(":020000050F00EA");
const QByteArray FirmwareLoader::RecStart = QByteArrayLiteral(":0100000307F5");
const QByteArray FirmwareLoader::RecClose = QByteArrayLiteral(":03000003060000F4");
const QByteArray FirmwareLoader::RecCheck = QByteArrayLiteral(":020000050701F1");
const QByteArray FirmwareLoader::CheckAnswer = QByteArrayLiteral(":020000050701F100.");

FirmwareLoader::FirmwareLoader(Host& host) : m_host(host) {}

QString FirmwareLoader::text(int number)
{
    return lookupText(m_host.texts(), kTextSection, number);
}

void FirmwareLoader::trace(const QString& t)
{
    if (m_host.traceWanted())
        m_host.debugMessage(t);
}

// Characters 4 to 6 of the file name are tested: only "110", "120" and "121" fail. A name shorter
// than five characters yields no such digits and passes.
bool FirmwareLoader::Check_FWFileName(const QString& fileName)
{
    const QString digits = fileName.mid(4, 3);
    return !(digits == QLatin1String("110") || digits == QLatin1String("120") || digits == QLatin1String("121"));
}

void FirmwareLoader::start(const QString& path)
{
    trace(QStringLiteral("SendProgram"));
    m_fileName = QFileInfo(path).fileName();
    m_active = true;
    // Each update starts from the echo step with every flag and counter of the previous dialogue
    // cleared.
    m_step = Echo;
    m_rx.clear();
    m_misses = 0;
    m_skipped = false;
    m_variant = false;
    m_first = false;
    m_bootloaderSilent = false;
    {
        // Only a regular file of a firmware file's size is opened: a pipe would wait for a writer.
        QFile test;
        if (const FileReadError refusal = readablefile::open(test, path, FirmwareImage::MaxFileBytes)) {
            qCWarning(lcIxo) << "firmware file cannot be opened:" << path;
            MsgBox(refusal.text(m_host.texts()), vb::vbCritical, QStringLiteral("SendProgramm"));
            m_active = false;
            m_host.closePort(false);
            return;
        }
    }
    m_host.letEventsRun();
    // ReadHexFile shows its own boxes; true means the file was rejected.
    if (m_image.ReadHexFile(path, m_host.texts())) {
        m_active = false;
        m_step = Echo;
        m_host.closePort(false);
        return;
    }
    m_host.letEventsRun();
    // While events ran, the dialogue may have been ended or the application may be terminating.
    if (!m_active || m_host.terminating())
        return;
    send(TxtEcho, QByteArrayLiteral("U"), EchoMs);
}

// Text 0 sends without a monitor line (the data records). Every send arms the receive timer, so a
// record that gets no answer ends in receiveTimeout.
void FirmwareLoader::send(int monitorText, const QByteArray& record, int ms)
{
    if (monitorText > 0)
        m_host.textToMonitor(text(monitorText));
    m_host.sendText(record);
    m_host.startReceiveTimer(ms);
}

void FirmwareLoader::sendStep()
{
    trace(QStringLiteral("SendUpdate iUpdateState=%1").arg(m_step));
    switch (m_step) {
    case Hello:
        send(TxtHello, RecHello, ShortMs);
        break;
    case Erase1:
        send(TxtErase1, RecErase1, LongMs);
        break;
    case Erase2:
        send(TxtErase2, RecErase2, LongMs);
        break;
    case Mode:
        send(TxtMode, m_variant ? RecModeVariant : RecMode, LongMs);
        break;
    case Start:
        send(TxtStart, RecStart, LongMs);
        break;
    case Records: {
        // m_first is true only on the first Records call after Hello, so the image walk and the
        // progress start once per update.
        const QString record = m_image.GetNextRecord(m_first);
        m_first = false;
        // An empty record means that data, checksum and end record have all gone out, so Close is
        // sent at once.
        if (record.isEmpty()) {
            m_step = Close;
            sendStep();
            return;
        }
        send(0, record.toLatin1(), RecordMs);
        break;
    }
    case Close:
    case SkipClose:
        send(TxtClose, RecClose, ShortMs);
        break;
    case Check:
        send(TxtCheck, RecCheck, ShortMs);
        break;
    default:
        break;
    }
}

void FirmwareLoader::feed(const QByteArray& received)
{
    if (!m_active)
        return;
    trace(QStringLiteral("Update"));
    // m_variant holds only from judge's Erase2 case to the Mode record sendStep sends within the
    // same call.
    m_variant = false;
    m_rx += received;
    // The echo is judged on each chunk as it arrives: exactly "U" or "u" goes on, an empty chunk
    // waits, anything else ends the dialogue without a box.
    if (m_step == Echo) {
        if (received.isEmpty())
            return;
        if (received == "U" || received == "u") {
            m_host.stopReceiveTimer();
            m_host.letEventsRun();
            if (!m_active)
                return;
            m_rx.clear();
            m_step = Hello;
            sendStep();
        } else {
            fail(0, true);
        }
        return;
    }
    // The other steps gather chunks until a CRLF arrives.
    if (!m_rx.contains("\r\n"))
        return;
    m_host.stopReceiveTimer();
    m_host.letEventsRun();
    if (!m_active)
        return;
    judge();
}

void FirmwareLoader::judge()
{
    const QByteArray& a = m_rx;
    // An answer without a dot is refused at any step.
    if (!a.contains('.')) {
        if (m_step == Erase1) {
            // Only the box here: the window stays and the monitor is not told.
            MsgBox(text(TxtBadAnswer), vb::vbCritical, kBoxTitle);
            fail(0, true);
        } else {
            fail(TxtBadAnswer);
        }
        return;
    }
    int next = m_step;
    switch (m_step) {
    case Hello:
        // Hello's acceptance reports the link Online and primes the image walk for the Records
        // step.
        if (!(a.contains("58.") || a.contains("FF.")))
            return fail(TxtNoBootloader);
        m_host.linkState(Online);
        m_first = true;
        next = Erase1;
        break;
    case Erase1:
        if (!(a.contains("D7.") || a.contains("FF.")))
            return fail(TxtNotErased);
        next = Erase2;
        break;
    case Erase2:
        // The variant answer also counts as erased. With it, a file name that fails
        // Check_FWFileName skips the image: SkipClose goes straight to closing and checking, and
        // finish reports the skip.
        if (a.contains("EC."))
            m_variant = true;
        if (!(a.contains("FC.") || a.contains("FF.") || m_variant))
            return fail(TxtNotErased);
        if (m_variant && !Check_FWFileName(m_fileName)) {
            m_host.textToMonitor(text(TxtSkipped));
            MsgBox(text(TxtSkipped), vb::vbCritical, kBoxTitle);
            m_skipped = true;
            next = SkipClose;
        } else {
            next = Mode;
        }
        break;
    case Mode:
        next = Start;
        break;
    case Start:
    // Answers to Start and to the data records are not checked beyond the dot and the CRLF; each
    // one leads to the next record.
    case Records:
        next = Records;
        break;
    case Close:
    case SkipClose:
        next = Check;
        break;
    case Check:
        // An unconfirmed check re-sends Close and then Check, until MaxCheckMisses misses end the
        // update.
        if (a.contains(CheckAnswer))
            return finish();
        if (++m_misses >= MaxCheckMisses)
            return fail(TxtNotChecked);
        next = Close;
        break;
    default:
        return fail(TxtBadAnswer);
    }
    // The buffer is cleared so the next answer is judged on its own.
    m_rx.clear();
    m_step = next;
    sendStep();
}

void FirmwareLoader::fail(int number, bool quiet)
{
    // A quiet failure leaves the progress window, the monitor and the box alone; it is used for
    // the echo and after Erase1's own box.
    if (!quiet) {
        m_host.hideProgress();
        m_host.textToMonitor(text(number));
        MsgBox(text(number), vb::vbCritical, kBoxTitle);
    }
    qCWarning(lcIxo) << "firmware update failed in step" << m_step << "answer" << m_rx.left(64);
    m_host.stopReceiveTimer();
    m_active = false;
    m_host.closePort(false);
}

void FirmwareLoader::finish()
{
    m_rx.clear();
    m_active = false;
    m_host.closePort(false);
    m_step = Echo;
    const bool skipped = m_skipped;
    m_skipped = false;
    // A skipped update reports TxtTimeout1 in place of TxtUpdated and passes the skip to
    // fwUpdated; the flag is cleared first for the next update.
    const QString first = text(skipped ? TxtTimeout1 : TxtUpdated);
    m_host.textToMonitor(first);
    m_host.textToMonitor(text(TxtRestart));
    MsgBox(first + QStringLiteral("\r\n") + text(TxtRestart), vb::vbInformation, kBoxTitle);
    m_host.fwUpdated(skipped);
}

void FirmwareLoader::receiveTimeout()
{
    if (!m_active)
        return;
    m_host.hideProgress();
    // Without the echo the bootloader never ran: either nothing is connected or the device still
    // runs its firmware, which must be deleted before an update. The cable is not the only cause.
    m_bootloaderSilent = m_step == Echo;
    // The second monitor line names the silent bootloader when the timeout came during the echo
    // step.
    const int second = m_bootloaderSilent ? TxtNoBootloaderStarted : TxtTimeout2;
    for (int n : {int(TxtTimeout1), second, int(TxtTimeout3), int(TxtTimeout4), int(TxtTimeout5), int(TxtTimeout6)})
        m_host.textToMonitor(text(n));
    qCWarning(lcIxo) << "firmware update: no answer in step" << m_step;
    m_active = false;
    m_host.closePort(true);
}

} // namespace ixo
