/*
 * Drives a serial line on a terminal device. Settings of the form "baud,parity,data bits,stop
 * bits" are parsed into termios. The device is opened non-blocking under an exclusive flock and
 * TIOCEXCL. Whatever is waiting is read each time a QSocketNotifier wakes the port, and OnComm is
 * emitted for parity errors, breaks, received data at a threshold, and a lost device. The line
 * marks errors and breaks inside the byte stream, and ParityMarkDecoder takes those marks out. It
 * keeps its state between reads, so a mark split across two reads is still found. PortTable maps
 * COM numbers to device paths stored as values under the user's registry key. Failures throw
 * vb::VbError. m_openCount changes on every open and close, so code running after an event handler
 * can tell whether the port was closed or reopened meanwhile.
 */
#include "platform/serialport.h"

#include "platform/fdwrite.h"
#include "platform/platformlog.h"
#include "platform/registry.h"
#include "platform/vb.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// ParityMarkDecoder

ParityMarkDecoder::Decoded ParityMarkDecoder::feed(const QByteArray& raw)
{
    Decoded out;
    // Each input byte yields at most one output byte, so raw.size() is enough.
    out.bytes.reserve(raw.size());
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        // With PARMRK the driver sends a literal 0xFF as FF FF, a byte x with a parity or framing
        // error as FF 00 x, and a break as FF 00 00. A trailing FF or FF 00 stays in m_state until
        // the next feed.
        switch (m_state) {
        case Idle:
            if (c == 0xFF)
                m_state = SawFF;
            else
                out.bytes.append(ch);
            break;
        case SawFF:
            if (c == 0xFF) {
                out.bytes.append(char(0xFF));
                m_state = Idle;
            } else if (c == 0x00) {
                m_state = SawFF00;
            } else {
                // Not a mark the driver produces; keep both bytes as they came.
                out.bytes.append(char(0xFF));
                out.bytes.append(ch);
                m_state = Idle;
            }
            break;
        case SawFF00:
            if (c == 0x00) {
                // A break adds no byte; its mark records the output position. For example, 41 FF
                // 00 00 42 gives bytes 41 42 and a Break at 1.
                out.marks.append({out.bytes.size(), Break});
            } else {
                // The faulty byte is kept and marked at its own position. For example, 41 FF 00 5A
                // gives bytes 41 5A and a ParityError at 1.
                out.marks.append({out.bytes.size(), ParityError});
                out.bytes.append(ch);
            }
            m_state = Idle;
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Settings

namespace {

struct BaudEntry {
    int baud;
    speed_t code;
};

// The only rates accepted. A rate that is not listed is refused by parseSettings rather than
// rounded to a near one.
constexpr BaudEntry kBauds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
};

// On false, *code is left as it was, so callers keep their default.
bool baudCode(int baud, speed_t* code)
{
    for (const BaudEntry& e : kBauds) {
        if (e.baud == baud) {
            *code = e.code;
            return true;
        }
    }
    return false;
}

// A number of 1 to maxDigits decimal digits and nothing else.
bool readDigits(QStringView text, int maxDigits, int* value)
{
    // Signs, spaces and empty text are refused. Nine digits at most keeps the value below INT_MAX:
    // 999999999 fits, ten digits could overflow.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    int v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    *value = v;
    return true;
}

bool parseField(const QString& text, int* value)
{
    return readDigits(text, 9, value);
}

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Every failure leaves by this exception, so no code after a call to fail runs.
[[noreturn]] void fail(int number, const QString& text)
{
    throw vb::VbError(number, text);
}

} // namespace

// Any out-pointer may be null, which lets setSettings only validate. For example, " 19200 , e , 8
// , 1 " is accepted with parity 'E' (fields are trimmed and upper-cased). "19200,N,8" is refused
// because it has three fields, and "19201,N,8,1" because that rate is not in kBauds.
bool SerialPort::parseSettings(const QString& settings, int* baud, char* parity, int* dataBits, int* stopBits)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int b = 0, d = 0, s = 0;
    speed_t code;
    if (!parseField(parts[0].trimmed(), &b) || !baudCode(b, &code))
        return false;
    const QString p = parts[1].trimmed().toUpper();
    // One letter of NEOMS: none, even, odd, mark or space, as applySettings reads them.
    if (p.size() != 1 || !QStringLiteral("NEOMS").contains(p[0]))
        return false;
    if (!parseField(parts[2].trimmed(), &d) || d < 5 || d > 8)
        return false;
    if (!parseField(parts[3].trimmed(), &s) || (s != 1 && s != 2))
        return false;
    if (baud)
        *baud = b;
    if (parity)
        *parity = p[0].toLatin1();
    if (dataBits)
        *dataBits = d;
    if (stopBits)
        *stopBits = s;
    return true;
}

// EWOULDBLOCK is what flock with LOCK_NB reports when another holder has the lock.
PortOpenFailure portOpenFailureOf(int err)
{
    switch (err) {
    case 0: return PortOpenFailure::None;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    // Opening a terminal that hung up (its adapter unplugged, the other end of a pty closed) while
    // its node is still there.
    case EIO: return PortOpenFailure::NotPresent;
    case EBUSY:
    case EWOULDBLOCK: return PortOpenFailure::Busy;
    case EACCES:
    case EPERM: return PortOpenFailure::NoPermission;
    default: return PortOpenFailure::Other;
    }
}

QString portOpenFailureMessage(int portNumber, const QString& devicePath, PortOpenFailure failure,
                               const QString& reason, const std::function<QString(int)>& text)
{
    // Texts of the serial link: not present, busy and what to do, no permission, cannot be opened.
    constexpr int kNotPresent = 9300;
    constexpr int kBusy = 9301;
    constexpr int kBusyAdvice = 9302;
    constexpr int kNoPermission = 9303;
    constexpr int kCannotOpen = 9304;
    // For example, port 3 on /dev/ttyUSB0 gives "COM3 (/dev/ttyUSB0): ", followed by the text for
    // the failure. For Busy, the advice follows on a second line.
    QString port = QStringLiteral("COM%1").arg(portNumber);
    if (!devicePath.isEmpty())
        port += QStringLiteral(" (%1)").arg(devicePath);
    port += QStringLiteral(": ");
    switch (failure) {
    case PortOpenFailure::None: return QString();
    case PortOpenFailure::NotPresent: return port + text(kNotPresent);
    case PortOpenFailure::Busy: return port + text(kBusy) + QStringLiteral("\r\n") + text(kBusyAdvice);
    case PortOpenFailure::NoPermission: return port + text(kNoPermission);
    case PortOpenFailure::Other: break;
    }
    // The system's reason is appended only here, for a failure outside the known kinds.
    return port + text(kCannotOpen) + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
}

// ---------------------------------------------------------------------------------------------
// SerialPort

QString SerialPort::openFailureMessage(const std::function<QString(int)>& text) const
{
    return portOpenFailureMessage(m_commPort, m_triedPath, m_openFailure, m_openReason, text);
}

SerialPort::SerialPort(QObject* parent)
    : QObject(parent)
{
}

SerialPort::~SerialPort()
{
    closeFd();
}

void SerialPort::setCommPort(int number)
{
    // The last open failure is forgotten first, even when the call then throws.
    m_openFailure = PortOpenFailure::None;
    if (number < 1)
        fail(comInvalidPortNumber, QStringLiteral("Invalid port number %1").arg(number));
    if (PortOpen())
        fail(comPortAlreadyOpen, QStringLiteral("Port already open (%1)").arg(m_openPath));
    m_commPort = number;
}

QString SerialPort::devicePath() const
{
    // A path set explicitly wins. Otherwise PortTable looks the number up and may refresh its
    // table to find it.
    if (!m_devicePath.isEmpty())
        return m_devicePath;
    return PortTable::instance().findPath(m_commPort);
}

void SerialPort::setSettings(const QString& settings)
{
    m_openFailure = PortOpenFailure::None;
    if (!parseSettings(settings, nullptr, nullptr, nullptr, nullptr))
        fail(comInvalidSettings,
             QStringLiteral("Invalid port settings \"%1\" (expected baud,parity,data bits,stop bits, e.g. \"19200,E,8,1\")")
                 .arg(settings));
    // If the open line refuses the new settings, the old string is put back, so a refused setting
    // never stays stored.
    const QString previous = m_settings;
    m_settings = settings;
    if (PortOpen()) {
        try {
            applySettings(m_fd, m_openPath);
        } catch (...) {
            m_settings = previous;
            throw;
        }
    }
}

void SerialPort::setInputLen(int n)
{
    if (n < 0)
        fail(comInvalidSettings, QStringLiteral("Invalid InputLen %1").arg(n));
    // 0 makes Input return everything buffered.
    m_inputLen = n;
}

void SerialPort::applySettings(int fd, const QString& path)
{
    int baud = 0, dataBits = 8, stopBits = 1;
    char parity = 'N';
    // Where parsing fails, baud stays 0, the lookup below leaves B9600, and 8 data bits, parity N
    // and 1 stop bit stand.
    parseSettings(m_settings, &baud, &parity, &dataBits, &stopBits);  // validated when set
    speed_t code = B9600;
    baudCode(baud, &code);

    termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        fail(comPortOpenError, QStringLiteral("Cannot read the line settings of %1: %2").arg(path, reason(errno)));
    // Raw mode: no echo, no line editing and no output processing. The frame bits are then set
    // from the settings.
    cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines; CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // Every frame bit is cleared before it is set, so nothing from the device's previous state
    // remains. Clearing CRTSCTS turns off hardware flow control.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    switch (parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    // With CMSPAR the parity bit is fixed: PARODD makes it always 1 (mark), and without PARODD it
    // is always 0 (space).
    case 'M': tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // Errors and breaks are marked in the byte stream (see ParityMarkDecoder); nothing is dropped,
    // stripped or translated, and there is no software flow control.
    tio.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_iflag |= PARMRK;
    // INPCK makes the driver check parity, and only then can a parity error be marked.
    if (parity != 'N')
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~INPCK;
    // With O_NONBLOCK: an empty line reads as EAGAIN, so a read of 0 means the line hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, code);
    cfsetospeed(&tio, code);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        // A pseudo-terminal takes the call but drops the parity and character-size bits, and the C
        // library then reports EINVAL although everything else was set. Only the bits the driver
        // does not drop decide whether the call reached the line.
        termios now {};
        // cflag is not compared because that is exactly what a pseudo-terminal drops. The input
        // mode, local mode, output speed and VMIN show whether the rest was applied.
        const bool applied = err == EINVAL && tcgetattr(fd, &now) == 0 && now.c_iflag == tio.c_iflag
            && now.c_lflag == tio.c_lflag && cfgetospeed(&now) == code && now.c_cc[VMIN] == tio.c_cc[VMIN];
        if (!applied)
            fail(comPortOpenError, QStringLiteral("Cannot set \"%1\" on %2: %3").arg(m_settings, path, reason(err)));
    }
}

void SerialPort::failOpen(PortOpenFailure failure, int number, const QString& reason, const QString& text)
{
    // The cause is kept for openFailureMessage before fail throws. This function never returns.
    m_openFailure = failure;
    m_openReason = reason;
    fail(number, text);
}

void SerialPort::setPortOpen(bool open)
{
    if (!open) {
        // Closing an already closed port does nothing (closeFd checks).
        closeFd();
        return;
    }
    m_openFailure = PortOpenFailure::None;
    m_openReason.clear();
    if (PortOpen()) {
        // The path reported for a second open is the one already open.
        m_triedPath = m_openPath;
        failOpen(PortOpenFailure::Busy, comPortAlreadyOpen, QString(),
                 QStringLiteral("Port already open (%1)").arg(m_openPath));
    }
    const QString path = devicePath();
    m_triedPath = path;
    if (path.isEmpty())
        failOpen(PortOpenFailure::NotPresent, comInvalidPortNumber, QString(),
                 QStringLiteral("No device is assigned to port COM%1").arg(m_commPort));

    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting for carrier and makes an empty line read as EAGAIN.
    // O_NOCTTY keeps the device from becoming the process's controlling terminal. O_CLOEXEC keeps
    // the descriptor out of started programs.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // Each case throws through failOpen, so no case falls through to the next.
        switch (portOpenFailureOf(err)) {
        case PortOpenFailure::NotPresent:
            failOpen(PortOpenFailure::NotPresent, comInvalidPortNumber, reason(err),
                     QStringLiteral("Cannot open %1: the device is not present (%2)").arg(path, reason(err)));
        case PortOpenFailure::Busy:
            failOpen(PortOpenFailure::Busy, comPortAlreadyOpen, reason(err),
                     QStringLiteral("Cannot open %1: the device is busy (%2)").arg(path, reason(err)));
        case PortOpenFailure::NoPermission:
            failOpen(PortOpenFailure::NoPermission, comPortOpenError, reason(err),
                     QStringLiteral("Cannot open %1: no permission to use it (%2)").arg(path, reason(err)));
        default:
            failOpen(PortOpenFailure::Other, comPortOpenError, reason(err),
                     QStringLiteral("Cannot open %1: %2").arg(path, reason(err)));
        }
    }
    // Until m_fd is set, closeFd does not know this descriptor, so every failure from here on must
    // close it itself before throwing.
    auto closeAndFail = [&](PortOpenFailure failure, int number, const QString& why, const QString& text) {
        ::close(fd);
        failOpen(failure, number, why, text);
    };
    if (!::isatty(fd))
        closeAndFail(PortOpenFailure::Other, comPortOpenError, QStringLiteral("not a terminal"),
                     QStringLiteral("Cannot open %1: it is not a serial port (not a terminal)").arg(path));
    // One user at a time: the lock keeps other programs (and other ports of this one) out even
    // when the process may ignore TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        closeAndFail(PortOpenFailure::Busy, comPortAlreadyOpen, reason(err),
                     QStringLiteral("Cannot open %1: the device is busy (%2)").arg(path, reason(err)));
    }
    ::ioctl(fd, TIOCEXCL);

    // On a refused setting, exclusive mode is cleared and the descriptor closed. The error's
    // description becomes the reason shown later.
    try {
        applySettings(fd, path);
    } catch (const vb::VbError& e) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        m_openFailure = PortOpenFailure::Other;
        m_openReason = e.description();
        throw;
    } catch (...) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        m_openFailure = PortOpenFailure::Other;
        throw;
    }

    // Low latency on real UARTs and USB adapters; a pseudo-terminal refuses, which is fine.
    serial_struct ser {};
    // A pseudo-terminal already refuses TIOCGSERIAL, so low latency is tried only where the flags
    // can be read.
    if (::ioctl(fd, TIOCGSERIAL, &ser) == 0) {
        ser.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd, TIOCSSERIAL, &ser) != 0)
            qCInfo(lcPlatform) << "low latency refused on" << path << ":" << reason(errno);
    }

    // The port counts as open only after every check has passed. The count starts a new generation
    // for deliver.
    m_fd = fd;
    m_openPath = path;
    ++m_openCount;
    // Nothing from an earlier opening carries over, not even half a mark in the decoder.
    m_inBuffer.clear();
    m_decoder.reset();
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SerialPort::onReadable);
}

void SerialPort::closeFd()
{
    // The notifier is disabled and disconnected first, so no further onReadable arrives for a
    // closed descriptor.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->disconnect(this);
        // Inside onReadable the notifier is the sender of the running slot: delete it later.
        if (m_readDepth > 0)
            m_notifier.release()->deleteLater();
        else
            m_notifier.reset();
    }
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
        // Counting closes as well lets deliver notice a close made by an OnComm handler.
        ++m_openCount;
    }
}

void SerialPort::InBufferClear()
{
    // TCIFLUSH drops what the driver holds unread; the decoder reset drops a half-seen mark.
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
    m_inBuffer.clear();
    m_decoder.reset();
}

QByteArray SerialPort::Input()
{
    // For example, with 10 bytes buffered and InputLen 4, the first 4 are returned and 6 remain.
    // With InputLen 0, or 10 and above, all 10 are returned and the buffer is left empty.
    if (m_inputLen <= 0 || m_inputLen >= m_inBuffer.size()) {
        QByteArray out;
        out.swap(m_inBuffer);
        return out;
    }
    QByteArray out = m_inBuffer.left(m_inputLen);
    m_inBuffer.remove(0, m_inputLen);
    return out;
}

void SerialPort::Output(const QByteArray& bytes)
{
    if (!PortOpen())
        fail(comPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    // The whole buffer must leave within 1000 ms; the timeout message reports how far it got.
    const FdWriteResult r = writeAllWithin(m_fd, bytes, 1000);
    switch (r.status) {
    case FdWriteResult::Written:
        return;
    case FdWriteResult::Failed:
        fail(comWriteError, QStringLiteral("Cannot write to %1: %2").arg(m_openPath, reason(r.error)));
        return;
    case FdWriteResult::HungUp:
        fail(comWriteError, QStringLiteral("Cannot write to %1: the device hung up").arg(m_openPath));
        return;
    case FdWriteResult::TimedOut:
        fail(comWriteError, QStringLiteral("Cannot write to %1: the device took no data for 1 s (%2 of %3 bytes sent)")
                                .arg(m_openPath).arg(r.written).arg(bytes.size()));
        return;
    }
}

int SerialPort::OutBufferCount() const
{
    int n = 0;
    // TIOCOUTQ gives the bytes still queued to send. A closed port or a failed ioctl counts as 0.
    if (m_fd < 0 || ::ioctl(m_fd, TIOCOUTQ, &n) != 0)
        return 0;
    return n;
}

void SerialPort::raise(int event)
{
    // The event is stored before the signal, so a handler can read which event it is.
    m_commEvent = event;
    emit OnComm();
}

void SerialPort::lost()
{
    // Reported once only: after closeFd, later calls return here. The port is closed before the
    // event, so handlers already see it closed.
    if (m_fd < 0)
        return;
    closeFd();
    raise(comEventPortLost);
}

void SerialPort::onReadable()
{
    // Counts every wake-up from the notifier.
    ++m_wakeups;
    readWaiting();
}

void SerialPort::readNow()
{
    // Not while a read is running: a handler calling this would otherwise read again inside that
    // read.
    if (m_readDepth > 0)
        return;
    readWaiting();
}

void SerialPort::readWaiting()
{
    if (m_fd < 0)
        return;

    QPointer<SerialPort> self(this);
    ++m_readDepth;
    // The OnComm handlers run inside this call and may close the port (closeFd must then not
    // delete the notifier that is calling us), open nested event loops that call onReadable
    // again, or delete this object (then there is nothing to restore).
    const auto depth = qScopeGuard([&] {
        if (self)
            --m_readDepth;
    });

    Received r;
    // Take what is waiting now, bounded so a flooding device cannot starve the event loop.
    char chunk[4096];
    // At most 16 reads of 4096 bytes, 64 KiB per wake. What is left wakes the notifier again. A
    // short read means the driver has nothing more.
    for (int i = 0; i < 16; ++i) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            // fromRawData does not copy. The decoder builds its own array, so chunk can be reused
            // on the next pass.
            take(QByteArray::fromRawData(chunk, n), r);
            if (n < qsizetype(sizeof chunk))
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Woken with nothing to read: a driver that reports a hang-up or an error this
            // way would wake us again at once; treat it as the device being gone.
            if (i == 0) {
                pollfd p {m_fd, POLLIN, 0};
                if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                    r.hungUp = true;
            }
            break;
        }
        // 0: the line hung up (the other end of a pty closed); EIO and the rest: the device is gone.
        if (n < 0)
            qCInfo(lcPlatform) << "reading" << m_openPath << "failed:" << reason(errno);
        r.hungUp = true;
        break;
    }
    // Called even without bytes, so that a hang-up is still reported.
    deliver(r);
}

void SerialPort::take(const QByteArray& raw, Received& r)
{
    // Parity and break flags are only set, never counted; bytes counts the payload left after the
    // marks are taken out.
    ParityMarkDecoder::Decoded d = m_decoder.feed(raw);
    for (const auto& m : d.marks)
        (m.kind == ParityMarkDecoder::Break ? r.brk : r.parity) = true;
    r.bytes += d.bytes.size();
    m_inBuffer.append(d.bytes);
}

void SerialPort::deliver(const Received& r)
{
    QPointer<SerialPort> self(this);
    const quint64 generation = m_openCount;
    // A handler may delete the object, or close and reopen the port. In either case the remaining
    // events belong to an opening that is gone, so delivery stops.
    auto stillHere = [&] { return self && m_openCount == generation; };
    if (r.parity) {
        raise(comEventRxParity);
        if (!stillHere())
            return;
    }
    if (r.brk) {
        raise(comEventBreak);
        if (!stillHere())
            return;
    }
    // For example, with a threshold of 8 and 5 bytes already buffered, 4 new bytes make 9 and
    // raise the receive event. A threshold of 0 raises no receive event at all.
    if (r.bytes > 0 && m_rThreshold > 0 && m_inBuffer.size() >= m_rThreshold) {
        raise(comEvReceive);
        if (!stillHere())
            return;
    }
    // The hang-up comes last, so data and marks read before it are reported first.
    if (r.hungUp) {
        qCInfo(lcPlatform) << "the device" << m_openPath << "went away";
        lost();
    }
}

void SerialPort::receiveMarkedBytes(const QByteArray& raw)
{
    // Raw bytes in the PARMRK form go through the same decoding and events as bytes read from the
    // device. While closed they are dropped.
    if (m_fd < 0)
        return;
    Received r;
    take(raw, r);
    deliver(r);
}

// ---------------------------------------------------------------------------------------------
// PortTable

namespace {

const QString kPortsKey = QStringLiteral("Software\\Kestavo\\Ports");

bool isLegacyUart(const QString& path, int* index)
{
    const QLatin1String prefix("/dev/ttyS");
    // "/dev/ttyS" followed by one to four digits; the number is returned in index.
    return path.startsWith(prefix) && readDigits(QStringView(path).mid(prefix.size()), 4, index);
}

// Name order with the trailing number compared as a number: ttyUSB2 before ttyUSB10.
bool nameLess(const QString& a, const QString& b)
{
    // The name before its trailing digits, and those digits.
    auto split = [](const QString& name) {
        // For example, "ttyUSB10" splits into "ttyUSB" and "10". A name without trailing digits
        // gives empty digits, which toULongLong reads as 0.
        qsizetype i = name.size();
        while (i > 0 && name[i - 1] >= QLatin1Char('0') && name[i - 1] <= QLatin1Char('9'))
            --i;
        return std::pair<QStringView, QStringView>(QStringView(name).left(i), QStringView(name).mid(i));
    };
    const auto [pa, da] = split(a);
    const auto [pb, db] = split(b);
    if (pa != pb)
        return pa < pb;
    const qulonglong na = da.toULongLong(), nb = db.toULongLong();
    if (na != nb)
        return na < nb;
    // Equal prefix and number, as with "ttyUSB02" and "ttyUSB2", fall back to plain order, so two
    // different names never compare equal.
    return a < b;
}

bool isCharDevice(const QString& path)
{
    struct stat st {};
    // stat follows links, so a link to a character device counts as one.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

QStringList systemPorts()
{
    QStringList out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.append(info.systemLocation());
    return out;
}

} // namespace

PortTable& PortTable::instance()
{
    // Made on first use; every caller shares the one table.
    static PortTable table;
    return table;
}

QMap<int, QString> PortTable::entries() const
{
    QMap<int, QString> out;
    RegistryStore& store = RegistryStore::instance();
    for (const QString& name : store.valueNames(HKEY_CURRENT_USER_IDX, kPortsKey)) {
        int number = 0;
        // Only values named "COM" (any case) followed by one to four digits are taken. COM0,
        // non-strings and empty paths are skipped.
        if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)
            || !readDigits(QStringView(name).mid(3), 4, &number))
            continue;
        const auto value = store.readValue(HKEY_CURRENT_USER_IDX, kPortsKey, name);
        if (number >= 1 && value && value->type == RegValue::String && !value->text.isEmpty())
            out.insert(number, value->text);
    }
    return out;
}

QString PortTable::path(int number) const
{
    return entries().value(number);
}

QString PortTable::findPath(int number)
{
    QString p = path(number);
    if (p.isEmpty()) {
        // The system is asked again only when the number is unknown, which also stores numbers for
        // devices not seen before.
        refresh();
        p = path(number);
    }
    return p;
}

void PortTable::setPath(int number, const QString& path)
{
    RegistryStore& store = RegistryStore::instance();
    // The key is created first, and sync writes the store out at once.
    store.createKey(HKEY_CURRENT_USER_IDX, kPortsKey);
    store.writeString(HKEY_CURRENT_USER_IDX, kPortsKey, QStringLiteral("COM%1").arg(number), path);
    store.sync();
}

void PortTable::remove(int number)
{
    RegistryStore& store = RegistryStore::instance();
    store.deleteValue(HKEY_CURRENT_USER_IDX, kPortsKey, QStringLiteral("COM%1").arg(number));
    store.sync();
}

QMap<int, QString> PortTable::assignNumbers(const QMap<int, QString>& stored, const QStringList& present)
{
    // Stored numbers are kept even for devices that are gone, so a device keeps its number when it
    // comes back.
    QMap<int, QString> table = stored;
    QSet<QString> known;
    for (const QString& p : stored)
        known.insert(p);

    QStringList fresh;
    for (const QString& p : present)
        if (!known.contains(p) && !fresh.contains(p))
            fresh.append(p);

    QStringList others;
    for (const QString& p : std::as_const(fresh)) {
        int index = 0;
        // /dev/ttySn takes COMn+1 when that number is free. Otherwise it is numbered with the
        // rest.
        if (isLegacyUart(p, &index) && !table.contains(index + 1))
            table.insert(index + 1, p);
        else
            others.append(p);
    }
    // For example, with {1: /dev/ttyUSB0} stored and ttyS0, ttyUSB1 and ttyUSB0 present, ttyS0
    // finds 1 taken. Sorted, ttyS0 comes before ttyUSB1, so ttyS0 gets 2 and ttyUSB1 gets 3.
    std::sort(others.begin(), others.end(), nameLess);
    int next = 1;
    for (const QString& p : std::as_const(others)) {
        while (table.contains(next))
            ++next;
        table.insert(next, p);
    }
    return table;
}

QList<int> PortTable::refresh()
{
    const QStringList sys = systemPorts();
    const QMap<int, QString> stored = entries();
    const QMap<int, QString> table = assignNumbers(stored, sys);
    // Only new or changed entries are written back to the registry.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (stored.value(it.key()) != it.value())
            setPath(it.key(), it.value());

    // Present: listed by the system now, or an entry whose device node exists. The legacy
    // /dev/ttyS nodes exist whether or not there is a UART behind them, so only the system's
    // listing counts for those.
    const QSet<QString> listed(sys.cbegin(), sys.cend());
    QList<int> present;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        int index = 0;
        if (listed.contains(it.value()) || (!isLegacyUart(it.value(), &index) && isCharDevice(it.value())))
            present.append(it.key());
    }
    return present;  // QMap iterates in key order
}

QList<int> PortTable::availablePorts(int limit)
{
    QList<int> ports = refresh();
    // A negative limit caps nothing. Otherwise the lowest numbers are kept, in key order.
    if (limit >= 0 && ports.size() > limit)
        ports.resize(limit);
    return ports;
}

int PortTable::numberOfPorts()
{
    // Counts the ports present now, not all stored entries. Like every refresh, it may write new
    // numbers to the registry.
    return refresh().size();
}
